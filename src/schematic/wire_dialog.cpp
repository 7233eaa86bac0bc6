// The Wire dialog: a double click on a wire sets its width and the names of its node.
// The list holds the node-name texts on the wire's node, its number, and " <add new>";
// the edit box below renames the chosen name or adds a new one at the clicked point.

#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "schematic/wires.h"
#include "ui/framework/dialogs.h"

#include <algorithm>

namespace ob7 {

namespace {

constexpr int kWireTemplate = 3300, kIdWidth = 3301, kIdNames = 3302, kIdName = 3303;
constexpr int kMaxWireWidth = 10;
const char* const kAddNew = " <add new>";

platform::DialogTemplate WireTemplate()
{
    using platform::ControlKind;
    using platform::Rect;
    return platform::DialogTemplate{kWireTemplate, "Wire", {170, 150}, {
        {ControlKind::Static, 100, "&Width", Rect{7, 9, 60, 19}},
        {ControlKind::ComboList, kIdWidth, "", Rect{62, 6, 110, 20}},
        {ControlKind::Static, 101, "&Node Name(s)", Rect{7, 27, 160, 37}},
        {ControlKind::ListBox, kIdNames, "", Rect{7, 39, 163, 99}},
        {ControlKind::Edit, kIdName, "", Rect{7, 103, 163, 115}},
        {ControlKind::DefPushButton, 1, "OK", Rect{33, 125, 83, 139}},
        {ControlKind::PushButton, 2, "Cancel", Rect{87, 125, 137, 139}},
    }};
}

// One line of the name list: a node-name text (its text as shown now), the node's number
// (text null, number true) or " <add new>" (text null).
struct NameLine {
    GridText* text = nullptr;
    bool number = false;
    std::string shown;
};

class CWireDlg : public CDialog2 {
public:
    CWireDlg(int width, std::vector<NameLine> lines, platform::Window* parent)
        : CDialog2(WireTemplate(), nullptr, parent), width(width), lines(std::move(lines))
    {
    }
    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        for (int w = 1; w <= kMaxWireWidth; ++w)
            AddString(kIdWidth, std::to_string(w));
        SetCurSel(kIdWidth, std::clamp(width, 1, kMaxWireWidth) - 1);
        // The list keeps its lines sorted by their text.
        std::stable_sort(lines.begin(), lines.end(), [](const NameLine& a, const NameLine& b) { return a.shown < b.shown; });
        for (const NameLine& line : lines)
            AddString(kIdNames, line.shown);
        SetCurSel(kIdNames, 0);
        Choose(0);
        FocusItem(kIdName);
        return false;
    }
    void OnControlNotify(int id, platform::Notify code) override
    {
        if (id == kIdNames && code == platform::Notify::SelChange)
            Choose(CurSel(kIdNames));
        else if (id == kIdName && code == platform::Notify::Changed)
            Edited();
    }
    void OnOK() override
    {
        width = CurSel(kIdWidth) + 1;
        EndDialogSavePos(1);
    }

    int width;
    std::vector<NameLine> lines;

private:
    void Choose(int index)
    {
        chosen_ = index;
        if (index < 0 || index >= static_cast<int>(lines.size()))
            return;
        const NameLine& line = lines[static_cast<size_t>(index)];
        EnableItem(kIdName, !line.number);
        SetItemText(kIdName, line.text ? line.shown : std::string());
    }
    void Edited()
    {
        if (chosen_ < 0 || chosen_ >= static_cast<int>(lines.size()))
            return;
        NameLine& line = lines[static_cast<size_t>(chosen_)];
        if (line.number)
            return;
        std::string text = ItemText(kIdName);
        // A name cannot be taken away here: an emptied box shows it again.
        if (text.empty() && line.text) {
            text = line.text->text;
            SetItemText(kIdName, text);
        }
        if (text.empty())
            text = kAddNew;
        if (text == line.shown)
            return;
        line.shown = text;
        DeleteString(kIdNames, chosen_);
        InsertString(kIdNames, chosen_, text);
        SetCurSel(kIdNames, chosen_);
    }
    int chosen_ = -1;
};

}  // namespace

void CCirDraw::DefineWire(CircuitObject& wire, platform::Point grid)
{
    if (!document)
        return;
    CircuitDocument& doc = *document;
    NumberSchematicNodes(doc, false);
    const int node = wire.pinNodes.empty() ? -1 : wire.pinNodes[0];
    std::vector<NameLine> lines;
    for (auto& t : doc.gridTexts)
        if ((t->textFlags & GT_NODE_NAME) && node > 0 && t->node == node)
            lines.push_back({t.get(), false, t->text});
    if (node >= 0)
        lines.push_back({nullptr, true, std::to_string(node)});
    lines.push_back({nullptr, false, kAddNew});
    CWireDlg dialog(wire.style.weight, std::move(lines), this);
    if (dialog.DoModal() != 1)
        return;
    const bool widthChanged = dialog.width != wire.style.weight;
    const bool namesChanged = std::any_of(dialog.lines.begin(), dialog.lines.end(), [](const NameLine& l) {
        return !l.number && !l.shown.empty() && l.shown != kAddNew && (!l.text || l.shown != l.text->text);
    });
    if (!widthChanged && !namesChanged)
        return;
    BeginEditUndo("Define Wire");
    wire.style.weight = static_cast<uint8_t>(dialog.width);
    for (const NameLine& l : dialog.lines) {
        if (l.number || l.shown.empty() || l.shown == kAddNew)
            continue;
        if (l.text) {
            l.text->text = l.shown;
            UpdateNodeLabelFlag(*l.text);
        } else {
            GridText& added = doc.AddGridText(l.shown, grid.x, grid.y, wire.page);
            UpdateNodeLabelFlag(added);
        }
    }
    OnDocumentChanged();
    Rewire(nullptr, false);
    NumberSchematicNodes(doc, true);
    Invalidate();
}

}  // namespace ob7
