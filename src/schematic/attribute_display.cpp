// Edit/Change/Attributes...: the display of the common attributes and of the pin and
// value information switched on or off for every part of the circuit at once, as one
// undo step.

#include "schematic/attribute_dialog.h"

#include "libraries/component_def.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// Keep comes first, so its value is zero and the zero-initialised array of changes in the dialog
// starts out as "don't change" for each row.
enum class DisplayChange { Keep, On, Off };

// One row of the dialog: its radio buttons (don't change, on, off) and what it switches.
struct DisplayRow {
    // For rows whose attrId is 0 this text is also the key by which OnAttributeDisplay picks the
    // flag to write. A label changed here must be changed there too, because an unmatched one
    // falls through to showPower.
    const char* label;
    int keep, on, off;
    int attrId;  // an attribute's shown value, or 0 for one of the part's flags
};

// The columns follow keep, on, off, not the order of the numbers: the attribute rows have their
// "off" id below their "on" id (PART: 11503 on, 11502 off), while the flag rows count straight up.
constexpr DisplayRow kRows[] = {
    {"PART", 11501, 11503, 11502, ATTR_PART},
    {"VALUE", 11504, 11506, 11505, ATTR_VALUE},
    {"MODEL", 11507, 11509, 11508, ATTR_MODEL},
    {"TIMING MODEL", 11510, 11512, 11511, ATTR_TIMING_MODEL},
    {"I/O MODEL", 11513, 11515, 11514, ATTR_IO_MODEL},
    {"Pin Markers", 11531, 11532, 11533, 0},
    {"Pin Names", 11516, 11517, 11518, 0},
    {"Pin Numbers", 11519, 11520, 11521, 0},
    {"Current", 11522, 11523, 11524, 0},
    {"Condition", 11525, 11526, 11527, 0},
    {"Power", 11528, 11529, 11530, 0},
};
constexpr int kRowCount = static_cast<int>(std::size(kRows));

// The height follows from the row count, so a new entry in kRows needs no change here. With the
// present 11 rows the buttons start at 18 + 11 * 13 + 6 = 167 and the dialog is 18 + 143 + 26 =
// 187 units high.
platform::DialogTemplate AttributeDisplayTemplate()
{
    constexpr int top = 18, step = 13, W = 250;
    platform::DialogTemplate t{kAttributeDisplayCommand, "Attribute Display", {W, top + kRowCount * step + 26}, {
        {ControlKind::Static, 11540, "Don't Change", Rect{96, 6, 146, 16}},
        {ControlKind::Static, 11541, "Turn On", Rect{152, 6, 192, 16}},
        {ControlKind::Static, 11542, "Turn Off", Rect{198, 6, 244, 16}},
    }};
    for (int r = 0; r < kRowCount; ++r) {
        const int y = top + r * step;
        t.controls.push_back({ControlKind::Static, 11560 + r, kRows[r].label, Rect{8, y + 1, 92, y + 11}});
        // The group mark on the first button of a row keeps its three choices apart from those of
        // the row above.
        t.controls.push_back({ControlKind::RadioButton, kRows[r].keep, "", Rect{112, y, 124, y + 10}, platform::kCtlGroup});
        t.controls.push_back({ControlKind::RadioButton, kRows[r].on, "", Rect{166, y, 178, y + 10}});
        t.controls.push_back({ControlKind::RadioButton, kRows[r].off, "", Rect{214, y, 226, y + 10}});
    }
    const int y = top + kRowCount * step + 6;
    t.controls.push_back({ControlKind::DefPushButton, 1, "OK", Rect{W - 112, y, W - 62, y + 14}});
    t.controls.push_back({ControlKind::PushButton, 2, "Cancel", Rect{W - 56, y, W - 6, y + 14}});
    return t;
}

// Collects one DisplayChange per row. The caller reads them from the changes array after DoModal
// has returned, so OnOK has to copy the button states before it ends the dialog.
class CAttributeDisplayDlg : public CDialog2 {
public:
    explicit CAttributeDisplayDlg(platform::Window* parent) : CDialog2(AttributeDisplayTemplate(), nullptr, parent) {}
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        // Starting on "don't change" lets the user switch one row without disturbing the others.
        for (const DisplayRow& row : kRows)
            CheckButton(row.keep, 1);
        return true;
    }
    void OnOK() override
    {
        for (int r = 0; r < kRowCount; ++r)
            changes[r] = IsButtonChecked(kRows[r].on) ? DisplayChange::On
                         : IsButtonChecked(kRows[r].off) ? DisplayChange::Off
                                                          : DisplayChange::Keep;
        EndDialogSavePos(1);
    }
    DisplayChange changes[kRowCount] = {};
};

// Writes 1 or 0 for a flag kept as a byte, and leaves the byte as it stands for Keep.
void SetByte(uint8_t& flag, DisplayChange change)
{
    if (change != DisplayChange::Keep)
        flag = change == DisplayChange::On ? 1 : 0;
}

}  // namespace

// Cancel leaves before the undo step is begun, so it records nothing. After OK the step is begun
// ahead of the first write, which lets one undo take back the change to all components.
void CCirDraw::OnAttributeDisplay()
{
    if (!document)
        return;
    CAttributeDisplayDlg dialog(this);
    if (dialog.DoModal() != 1)
        return;
    BeginEditUndo("");
    for (const auto& o : document->objects) {
        if (o->kind != OK_COMPONENT)
            continue;
        CircuitObject& part = *o;
        // Copied before any row is applied, since LayoutChangedAttrTexts compares the old display
        // state with the new one.
        const std::vector<AttrNode> before = part.attrs;
        bool relayout = false;
        for (int r = 0; r < kRowCount; ++r) {
            const DisplayChange change = dialog.changes[r];
            if (change == DisplayChange::Keep)
                continue;
            // A part that lacks the attribute is passed over; none is added to it. Only the value
            // bit is touched, so the name bit keeps its setting.
            if (kRows[r].attrId) {
                if (AttrNode* a = part.FindAttr(kRows[r].attrId)) {
                    a->flags = change == DisplayChange::On ? (a->flags | AF_SHOW_VALUE) : (a->flags & ~AF_SHOW_VALUE);
                    relayout = true;
                }
                continue;
            }
            const std::string label = kRows[r].label;
            if (label == "Pin Names")
                part.styleWord = change == DisplayChange::On ? (part.styleWord | SW_SHOW_PIN_TEXT) : (part.styleWord & ~SW_SHOW_PIN_TEXT);
            else if (label == "Pin Markers")
                SetByte(part.showPinMarkers, change);
            else if (label == "Pin Numbers")
                SetByte(part.showPackagePins, change);
            else if (label == "Current")
                SetByte(part.showCurrent, change);
            else if (label == "Condition")
                SetByte(part.showCondition, change);
            else
                SetByte(part.showPower, change);
        }
        // Laid out once after all rows, so that several attributes switched together are compared
        // with the same starting state.
        if (relayout)
            LayoutChangedAttrTexts(part, before);
    }
    ++document->changeCount;
    OnDocumentChanged();
    Invalidate();
}

void InstallAttributeCommands(CCirDraw& view)
{
    view.OnCommand(kAttributeDisplayCommand, [&view](int) { view.OnAttributeDisplay(); });
    view.OnUpdate(kAttributeDisplayCommand, [&view](platform::CommandUI& ui) {
        ui.Enable(view.document && view.EditingAllowed() && !Shell.digitalPathDialogOpen);
    });
}

}  // namespace ob7
