/*
 * Edits the attributes of one schematic part in a modal dialog that can step from part to part.
 * LoadPart copies the part into copy_, the controls change that copy, and WriteBack moves it into
 * the circuit on OK or before stepping on. selected_ is an index into copy_.attrs, while list box
 * lines skip unlisted attributes, so SelectedAttr and ListLineOfAttr convert between them. Code
 * that fills controls raises filling_, which keeps OnControlNotify from taking its own changes for
 * the user's. RunAttributeDialog wraps the run in one undo step, which anything but OK drops.
 */
#include "schematic/attribute_dialog.h"

#include "foundation/text_functions.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "schematic/attribute_layout.h"
#include "schematic/part_naming.h"
#include "schematic/schematic_view.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/report_dialog.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/fonts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The ".define" code in attribute_defines.cpp reaches box 3039 through its own constant,
// kIdDefinition; the two must stay equal.
constexpr int kIdOpenDefinition = 3039, kIdSyntax = 3030, kIdNewModel = 1226;
constexpr int kIdBrowse = 3059;
// The Help Bar switch: the dialog opens with the help line the user left it with.
bool AttributeHelpBar = false;
constexpr int kChangeTemplate = 138;
// The first limit cuts just the text of a list line, the second cuts the stored model name itself.
constexpr size_t kListTextLimit = 300, kModelNameLimit = 49;
// The parameter grid: eight rows of three pairs under the list; a transmission line's
// Ideal and Lossy buttons push it down by a row of their own.
const platform::Rect kGridArea{6, 176, 446, 288};
// In dialog units, like kGridArea; GridArea adds it to both top and bottom.
constexpr int kLineButtonsHeight = 14;

// Bits of an attribute's display flags the dialog leaves out of its list.
constexpr uint16_t kAttrUnlisted = 0x100;

// These three attributes name a model. Their values are filtered and clipped, picked from the
// model list, and decide which model the parameter grid shows.
bool IsModelAttr(int id) { return id == ATTR_MODEL || id == ATTR_TIMING_MODEL || id == ATTR_IO_MODEL; }

// The value box takes the focus with its whole text selected, so that typing replaces the
// value shown rather than adding to it.
void FocusValueBox(platform::Dialog& d) {
    d.FocusItem(kIdAttrValue);
    d.SetEditSel(kIdAttrValue, 0, -1);
}

// Coordinates are dialog units. ContentBottom walks the controls of this template, so one added
// here counts towards the dialog's height whenever it is visible.
platform::DialogTemplate AttributeTemplate()
{
    constexpr int W = 452, BW = 46, BH = 14;
    auto button = [&](int id, const char* text, int x, int y, int style = 0) {
        return platform::ControlSpec{ControlKind::PushButton, id, text, Rect{x, y, x + BW, y + BH}, style};
    };
    platform::DialogTemplate t{kAttrDlgTemplate, "Attributes", {W, 308}, {
        {ControlKind::GroupBox, 3061, "Name", Rect{6, 2, 150, 30}},
        {ControlKind::Edit, kIdAttrName, "", Rect{12, 13, 108, 25}},
        {ControlKind::CheckBox, kIdShowName, "Show", Rect{112, 14, 146, 24}},
        {ControlKind::GroupBox, 3062, "Value", Rect{156, 2, 392, 30}},
        {ControlKind::ComboDropDown, kIdAttrValue, "", Rect{162, 12, 348, 26}, platform::kCtlSorted},
        {ControlKind::CheckBox, kIdShowValue, "Show", Rect{352, 14, 388, 24}},
        {ControlKind::DefPushButton, 1, "&OK", Rect{398, 4, 398 + BW, 4 + BH}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{398, 20, 398 + BW, 20 + BH}},
        {ControlKind::ListBox, kIdAttrList, "", Rect{6, 36, 240, 132}},
        {ControlKind::ListBox, kIdModelList, "", Rect{246, 36, 340, 132}, platform::kCtlSorted},
        button(kIdAttrFont, "&Font...", 346, 36),
        button(kIdAddAttr, "&Add", 398, 36),
        button(kIdDeleteAttr, "&Delete", 346, 52),
        button(kIdExpand, "Expand...", 398, 52),
        button(kIdChangeAll, "Change", 346, 68),
        button(kIdBrowse, "Browse...", 398, 68),
        button(kIdNewModel, "New", 346, 84),
        button(kIdSyntax, "Syntax...", 398, 84),
        button(kIdHelpBar, "Help Bar", 346, 100),
        button(kIdHelp, "&Help...", 398, 100),
        {ControlKind::PushButton, kIdPriorPart, "<", Rect{346, 118, 366, 132}},
        {ControlKind::PushButton, kIdNextPart, ">", Rect{370, 118, 390, 132}},
        {ControlKind::PushButton, kIdPriorType, "^", Rect{400, 118, 420, 132}},
        {ControlKind::PushButton, kIdNextType, "V", Rect{424, 118, 444, 132}},
        {ControlKind::GroupBox, 3063, "Display", Rect{6, 136, 240, 172}},
        {ControlKind::CheckBox, kIdPinNumbers, "Pin Numbers", Rect{12, 146, 86, 156}},
        {ControlKind::CheckBox, kIdPinMarkers, "Pin Markers", Rect{88, 146, 162, 156}},
        {ControlKind::CheckBox, kIdPinNames, "Pin Names", Rect{164, 146, 236, 156}},
        {ControlKind::CheckBox, kIdCurrents, "Current", Rect{12, 158, 86, 168}},
        {ControlKind::CheckBox, kIdPowers, "Power", Rect{88, 158, 162, 168}},
        {ControlKind::CheckBox, kIdCondition, "Condition", Rect{164, 158, 236, 168}},
        {ControlKind::PushButton, kIdPlot, "Plot", Rect{246, 140, 280, 154}, platform::kCtlDisabled},
        {ControlKind::ComboList, kIdPlotType, "", Rect{284, 140, 444, 154}, platform::kCtlDisabled},
        {ControlKind::Static, kIdSource, "", Rect{246, 160, 444, 170}},
        {ControlKind::MultiLineEdit, kIdOpenDefinition, "", Rect{6, 176, 446, 288}, platform::kCtlHidden},
        {ControlKind::RadioButton, kIdIdealLine, "Ideal", Rect{12, 178, 60, 188}, platform::kCtlGroup | platform::kCtlHidden},
        {ControlKind::RadioButton, kIdLossyLine, "Lossy", Rect{64, 178, 112, 188}, platform::kCtlHidden},
    }};
    CAttributeDlg::AddSourceControls(t);
    return t;
}

// The source line's room, in characters of the dialog's font.
constexpr size_t kSourceLineChars = 52;

// The large editor of "Expand...": the value on several lines.
platform::DialogTemplate ExpandTemplate(const std::string& label)
{
    // Control 10 is the text box that CExpandDlg fills and reads back.
    return platform::DialogTemplate{3019, label, {300, 150}, {
        {ControlKind::MultiLineEdit, 10, "", Rect{6, 6, 294, 122}},
        {ControlKind::DefPushButton, 1, "OK", Rect{190, 128, 240, 142}},
        {ControlKind::PushButton, 2, "Cancel", Rect{244, 128, 294, 142}},
    }};
}

// The help line texts of the controls.
const char* ControlHelp(int id)
{
    switch (id) {
    case kIdNewModel: return "Adds a new model to the list.";
    case kIdAttrName: return "The attribute name.";
    case kIdAttrValue: return "The attribute value. The drop-down list shows other selectable values from the schematic.";
    case kIdShowName: return "Displays the name of the attribute on the schematic.";
    case kIdShowValue: return "Displays the value of the attribute on the schematic.";
    case kIdModelList: return "Available model names. Click to select.";
    case kIdPinNames: return "Shows the pin names for the part on the schematic.";
    case kIdIdealLine: return "Selects an ideal transmission line.";
    case kIdLossyLine: return "Selects an lossy transmission line.";
    case kIdPriorPart: return "Displays the prior part of the current electrical type.";
    case kIdNextPart: return "Displays the next part of the current electrical type.";
    case kIdSource: return "Shows the source location of the model statement or subckt.";
    case kIdAddAttr: return "Adds a new user-defined attribute.";
    case kIdDeleteAttr: return "Deletes the selected attribute.";
    case kIdAttrFont: return "Controls the font characteristics for attributes.";
    case kIdExpand: return "Expands the typing box for attributes with a lot of text.";
    case kIdPlotType: return "Selects one of the characteristic curves for this part.";
    case kIdPlot: return "Plots the selected characteristic curve.";
    case kIdCurrents: return "Shows calculated current values for the part on the schematic.";
    case kIdPowers: return "Shows calculated power values for the part on the schematic.";
    case kIdCondition: return "Shows calculated condition values for the part on the schematic.";
    case kIdPriorType: return "Displays the first part of the prior electrical type.";
    case kIdNextType: return "Displays the first part of the next electrical type.";
    case kIdChangeAll:
        return "Changes the attribute value of all parts of the current electrical type to the attribute value shown.";
    case kIdHelpBar: return "Shows or hides this help bar.";
    case kIdPinNumbers: return "Shows the package pin numbers for the part on the schematic.";
    case kIdPinMarkers: return "Shows the pin markers for the part on the schematic.";
    case kIdBrowse: return "Browses for the file named by the FILE attribute.";
    case 1: return "Accepts the changes and closes the dialog.";
    case 2: return "Discards the changes and closes the dialog.";
    // Controls without a text of their own clear the help line.
    default: return "";
    }
}

// A part without a definition counts as type 0.
int TypeOf(const CircuitObject& part) { return part.def ? part.def->type : 0; }

// Types for which this holds are passed over when stepping from type to type.
bool SkippedType(int type) { return ComponentTypeTable[type].pinNameBase == PNB_PIN_LETTER; }

bool SameNoCase(const std::string& a, const std::string& b)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which
    // characters above 127 may have as plain char.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

bool StartsNoCase(const std::string& text, const char* prefix)
{
    const std::string p = prefix;
    return text.size() >= p.size() && SameNoCase(text.substr(0, p.size()), p);
}

// The smallest "%s%d" from 1 that no attribute of the part bears (ignoring case).
std::string FreeAttrName(const CircuitObject& part, const std::string& base, const AttrNode* except = nullptr)
{
    // Ends because a part has finitely many attributes: with USER1 and USER2 taken it returns
    // USER3. The attribute passed as except does not block a name by bearing it.
    for (int n = 1;; ++n) {
        const std::string name = base + std::to_string(n);
        if (std::none_of(part.attrs.begin(), part.attrs.end(),
                         [&](const AttrNode& a) { return &a != except && SameNoCase(a.Name(), name); }))
            return name;
    }
}

}  // namespace

// Places the texts of attributes that became visible without moving those that already were.
// before is the attribute list as it stood ahead of the edit, and its offsets are the ones
// restored.
void LayoutChangedAttrTexts(CircuitObject& part, const std::vector<AttrNode>& before)
{
    // Finds the old, visible counterpart of an attribute. Built-in ones match by id; user
    // attributes share id 0, so they match by name. One that was switched off or had no text
    // counts as not shown.
    const auto wasShown = [&](const AttrNode& a) -> const AttrNode* {
        for (const AttrNode& b : before)
            if (b.id == a.id && (a.id || SameNoCase(b.Name(), a.Name())) && (b.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) &&
                !AttrDisplayText(b).empty())
                return &b;
        return nullptr;
    };
    // True as soon as one attribute shows text now and did not before. Without such a text the
    // layout is not run and the offsets stay as they are.
    bool fresh = false;
    for (const AttrNode& a : part.attrs)
        fresh = fresh || ((a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) && !AttrDisplayText(a).empty() && !wasShown(a));
    if (fresh) {
        // New texts take their lines; those that stood already keep their places.
        LayoutAttrTexts(part);
        // The layout may have moved texts that were already on the page, so each gets its old
        // offset back.
        for (AttrNode& a : part.attrs)
            if (const AttrNode* b = wasShown(a))
                a.SetOffset(b->dx, b->dy);
    }
    part.attrsChanged = 1;
}

// A model name is cut to 49 characters. A GATE value becomes one capital letter: "b2" gives "B",
// "7" gives "A", and an empty value stays empty.
std::string ClipAttrValue(int id, std::string value)
{
    if (IsModelAttr(id) && value.size() > kModelNameLimit)
        value.resize(kModelNameLimit);
    if (id == ATTR_GATE && !value.empty()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
        value = std::string(1, c >= 'A' && c <= 'Z' ? c : 'A');
    }
    return value;
}

// Fits words and a path into 52 characters by dropping leading folders behind "...". The file name
// is kept whole, so a very long one can still exceed the limit.
std::string SourceLineText(const std::string& words, const std::string& where)
{
    if (words.size() + where.size() <= kSourceLineChars)
        return words + where;
    const size_t slash = where.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t room = kSourceLineChars > words.size() + 3 ? kSourceLineChars - words.size() - 3 : 0;
    // With 7 characters of words there is room for 42. A path of 60 whose file name takes the last
    // 10 starts at 18, and the next line moves that on to the following separator. That search
    // succeeds, as a separator stands just before the name.
    size_t start = where.size() - std::min(std::max(room, where.size() - nameStart), where.size());
    // Whole folders only: the kept part starts at a separator.
    if (start > 0 && start < nameStart)
        start = where.find_first_of("/\\", start);
    return words + "..." + where.substr(start);
}

void CAttributeDlg::ShowSource(const std::string& words, const std::string& where)
{
    SetItemText(kIdSource, SourceLineText(words, where));
}

// The line begins with the attribute's name, which SelectInitialAttr relies on when it looks for a
// prefix.
std::string AttrListText(const AttrNode& node)
{
    std::string text = node.Name() + "=" + node.value;
    if (text.size() > kListTextLimit)
        text.resize(kListTextLimit);
    return text;
}

// Decides deletion and also whether the name may be edited. Of two attributes with the same
// identity the later may go, even a second PART. Otherwise PART and the type's default attributes
// stay, and user attributes may go.
bool IsAttrDeletable(const CircuitObject& part, size_t index)
{
    const AttrNode& node = part.attrs[index];
    for (size_t k = 0; k < index; ++k)
        if (part.attrs[k].id == node.id && (node.id || SameNoCase(part.attrs[k].Name(), node.Name())))
            return true;
    return node.id != ATTR_PART && (node.id == 0 || !TypeHasDefaultAttr(TypeOf(part), node.id));
}

// Steps through the parts of the same type in document order and wraps at either end. With such
// parts at 2, 5 and 9, back from 2 gives 9. Returns from itself when there is no other, or when it
// is not in the document.
CircuitObject* NextPartOfType(CircuitDocument& doc, CircuitObject& from, bool forward)
{
    const auto& list = doc.objects;
    const auto same = [&](const std::unique_ptr<CircuitObject>& o) {
        return o.get() != &from && o->kind == OK_COMPONENT && o->def && TypeOf(*o) == TypeOf(from);
    };
    const auto at = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.get() == &from; });
    if (at == list.end())
        return &from;
    if (forward) {
        auto it = std::find_if(at + 1, list.end(), same);
        if (it == list.end())
            it = std::find_if(list.begin(), at, same);
        // The wrapped search stops at the starting part, so ending there means nothing was found.
        return it == at ? &from : it->get();
    }
    // A reverse iterator refers to the element before its base, so this starts just ahead of the
    // part and runs to the front.
    auto rit = std::find_if(std::make_reverse_iterator(at), list.rend(), same);
    if (rit == list.rend())
        rit = std::find_if(list.rbegin(), std::make_reverse_iterator(at + 1), same);
    // The base at + 1 refers to the starting part itself, which marks a failed search here.
    return rit == std::make_reverse_iterator(at + 1) ? &from : rit->get();
}

// Walks the types in a circle from 1 to the last and returns the first part, in document order, of
// the first type that has one.
CircuitObject* FirstPartOfNextType(CircuitDocument& doc, CircuitObject& from, bool forward)
{
    constexpr int kLast = kComponentTypeCount - 1;
    int type = TypeOf(from);
    for (int step = 0; step < kLast; ++step) {
        // Type 0 is left out of the circle: forward from the last type comes 1, and back from 1
        // comes the last.
        type = forward ? (type >= kLast ? 1 : type + 1) : (type <= 1 ? kLast : type - 1);
        if (SkippedType(type))
            continue;
        // For a valid starting type the last step arrives at that type again. If no other type has
        // a part, the result is the first part of the same type, which need not be from.
        for (const auto& o : doc.objects)
            if (o->kind == OK_COMPONENT && o->def && TypeOf(*o) == type)
                return o.get();
    }
    return &from;
}

// Finds the shown attribute text under a point. *part is set on a hit alone, so callers must test
// the result before reading it.
AttrNode* ShownAttrTextAt(CircuitDocument& doc, int page, Point32 at, CircuitObject** part)
{
    // Nothing is drawn; the one-pixel image gives a context in which text can be measured.
    platform::Image scratch(1, 1);
    platform::DrawContext dc(scratch);
    // Runs backwards, so where the texts of two parts overlap the later object wins; within one
    // part the first matching attribute does.
    for (auto it = doc.objects.rbegin(); it != doc.objects.rend(); ++it) {
        CircuitObject& o = **it;
        if (o.kind != OK_COMPONENT || o.page != page)
            continue;
        for (AttrNode& a : o.attrs) {
            // User attributes, which have id 0, are not found here, nor are hidden ones.
            if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN) || a.id == 0)
                continue;
            const std::string text = AttrDisplayText(a);
            if (text.empty())
                continue;
            dc.SetFont(CreateFontFromRecord(ToFontRecord(a.font)));
            const platform::Size size = dc.TextExtent(text);
            // Part coordinates are in grid steps of 8 and text offsets are added unscaled: a
            // coordinate of 10 with an offset of 5 gives 85. The right and bottom edges lie
            // outside the box.
            const int32_t x = o.coords[0] * 8 + a.dx, y = o.coords[1] * 8 + a.dy;
            if (at.x >= x && at.x < x + size.cx && at.y >= y && at.y < y + size.cy) {
                *part = &o;
                return &a;
            }
        }
    }
    return nullptr;
}

// Wires the buttons to their handlers; the part is not read until OnInitDialog calls LoadPart.
CAttributeDlg::CAttributeDlg(CCirDraw& view, CircuitObject& part, int mode, bool single)
    : CDialog2(AttributeTemplate(), nullptr, &view), view_(view), opened_(&part), mode_(mode), single_(single)
{
    for (int id : {kIdPriorPart, kIdNextPart, kIdPriorType, kIdNextType})
        OnCommand(id, [this, id](int) {
            if (!view_.document)
                return;
            CircuitDocument& doc = *view_.document;
            CircuitObject* target = id == kIdNextPart    ? NextPartOfType(doc, *opened_, true)
                                    : id == kIdPriorPart ? NextPartOfType(doc, *opened_, false)
                                                         : FirstPartOfNextType(doc, *opened_, id == kIdNextType);
            // When the model name is refused, WriteBack returns false and the dialog stays on this
            // part with its edits. After a success copy_ is emptied, so MoveTo has to follow and
            // load a part, even if the target is the same one.
            if (WriteBack())
                MoveTo(*target);
        });
    OnCommand(kIdAddAttr, [this](int) { AddAttribute(); });
    OnCommand(kIdBrowse, [this](int) { BrowseFile(); });
    OnCommand(kIdDeleteAttr, [this](int) { DeleteAttribute(); });
    OnCommand(kIdPlot, [this](int) { OpenPlot(); });
    OnCommand(kIdNewModel, [this](int) { NewModelName(); });
    OnCommand(kIdSyntax, [this](int) { ShowHelpTopic(ComponentTypeTable[type_].helpContext); });
    OnCommand(kIdAttrFont, [this](int) { ChooseFont(); });
    OnCommand(kIdExpand, [this](int) { ExpandValue(); });
    OnCommand(kIdChangeAll, [this](int) { ChangeForSeveralParts(); });
    OnCommand(kIdHelpBar, [this](int) {
        // Remembered outside the dialog, so the next one opened in this session starts the same
        // way.
        AttributeHelpBar = !helpLine_.IsShown();
        ShowHelpBar(AttributeHelpBar);
    });
    for (int id : {kIdShowName, kIdShowValue})
        OnCommand(id, [this, id](int) { ShowBoxClicked(id); });
    // Ideal or Lossy: only that group of the line's parameters is typed in, and the model
    // is written with the other group left out.
    for (int id : {kIdIdealLine, kIdLossyLine})
        OnCommand(id, [this](int) {
            modified_ = true;
            EnableGrid();
        });
    for (int id : {kIdPinNumbers, kIdPinMarkers, kIdPinNames, kIdCurrents, kIdPowers, kIdCondition})
        OnCommand(id, [this, id](int) { DisplayBoxClicked(id); });
}

bool CAttributeDlg::OnInitDialog()
{
    CDialog2::OnInitDialog();
    grid_.SetColumns(3);
    grid_.CreateIn(*this, MapDialogRect(kGridArea));
    // A transmission line's first four parameters (0 to 3) belong to the ideal model and those
    // from 4 on to the lossy one; just the chosen group accepts typing. Other types have no such
    // restriction.
    grid_.editable = [this](int index) { return !IsLine() || (LineIsLossy() ? index >= 4 : index < 4); };
    grid_.substituteDefines = [this](const std::string& text) { return SubstituteText(text); };
    grid_.onModified = [this] { ParameterEdited(); };
    // Enter in a parameter presses OK, as it does in the Value field.
    grid_.onEnter = [this] { OnOK(); };
    grid_.onPrompt = [this](const std::string& prompt) { helpLine_.SetText(prompt); };
    ShowGrid();
    // Comes after the grid exists and its callbacks are set, because loading a part also fits the
    // dialog to the grid's height.
    LoadPart();
    FocusValueBox(*this);
    return false;
}

// Sets type_ from the working copy, so copy_ must be filled first; the steps after it in LoadPart
// depend on the new type.
void CAttributeDlg::LayoutForType()
{
    type_ = TypeOf(copy_);
    for (int id : {kIdPriorPart, kIdNextPart, kIdPriorType, kIdNextType})
        ShowItem(id, !single_);
    // An I/O MODEL attribute brings up the model list even where the type itself has no model.
    const bool hasModel = TypeHasModel(type_) || copy_.FindAttr(ATTR_IO_MODEL);
    ShowItem(kIdModelList, hasModel);
    ShowItem(kIdSource, hasModel || type_ == CT_MACRO || type_ == CT_SUBCKT);
    // Syntax... opens the help topic of the component type, when it has one.
    EnableItem(kIdSyntax, ComponentTypeTable[type_].helpContext != 0);
    FillPlotTypes();
}

// Copies the opened part into the working copy and shows it.
void CAttributeDlg::LoadPart()
{
    copy_ = *opened_;
    // WriteBack takes over a fixed set of fields that does not include the pin nodes, so the part
    // keeps its own.
    copy_.pinNodes.clear();
    LayoutForType();
    SetText(GetPartDisplayName(copy_.def));
    // Setting the boxes must not come back as clicks or edits.
    ++filling_;
    CheckButton(kIdPinNumbers, copy_.showPackagePins ? 1 : 0);
    CheckButton(kIdPinMarkers, copy_.showPinMarkers ? 1 : 0);
    CheckButton(kIdPinNames, (copy_.styleWord & SW_SHOW_PIN_TEXT) ? 1 : 0);
    CheckButton(kIdCurrents, copy_.showCurrent ? 1 : 0);
    CheckButton(kIdPowers, copy_.showPower ? 1 : 0);
    CheckButton(kIdCondition, copy_.showCondition ? 1 : 0);
    --filling_;
    PrepareModels();
    ShowLineKind();
    ShowSourceControls();
    UpdateMacroParameters();
    ShowSubcktText();
    // The order matters: the list is filled, a line is chosen in it, and ShowSelectedAttr then
    // reads that line to set selected_.
    FillAttrList(false);
    SelectInitialAttr();
    ShowSelectedAttr();
    if (modelType_ >= 0)
        LoadModelParameters();
    // After the model: its source line gives way to the define's.
    ShowDefineText();
    EnableGrid();
    // Needs the final visibility of the controls, so it follows the calls that show or hide them.
    FitHeight();
    if (AttributeHelpBar)
        ShowHelpBar(true);
}

void CAttributeDlg::ShowHelpBar(bool shown)
{
    if (!shown) {
        helpLine_.Hide();  // the dialog shrinks by its height
        return;
    }
    helpLine_.CreateHelpLine(*this);  // the dialog grows by its height
    helpLine_.SetText(ControlHelp(kIdHelpBar));
}

// The dialog ends below its lowest shown control: a part without parameters or
// waveform fields gets a short dialog.
platform::Rect CAttributeDlg::GridArea() const
{
    // For a line the area 176 to 288 becomes 190 to 302, leaving room for the Ideal and Lossy
    // buttons.
    const int down = IsLine() ? kLineButtonsHeight : 0;
    return {kGridArea.left, kGridArea.top + down, kGridArea.right, kGridArea.bottom + down};
}

int CAttributeDlg::ContentBottom()
{
    int bottom = 0;
    // The help line's own control is left out because FitHeight adds its height separately.
    for (const platform::ControlSpec& c : Template().controls)
        if (c.id != CStatusLine::kBarId && IsItemVisible(c.id))
            bottom = std::max(bottom, ItemRect(c.id).bottom);
    // The grid ends below its last row of pairs.
    if (grid_.IsCreated() && grid_.IsVisible())
        bottom = std::max(bottom, MapDialogRect(GridArea()).top + grid_.UsedHeight());
    return bottom;
}

void CAttributeDlg::FitHeight()
{
    const int bottom = ContentBottom();
    const platform::Rect window = WindowRect(), client = ClientRect();
    if (bottom <= 0 || client.bottom <= 0)
        return;
    // What title bar and borders add to the client area. A window 330 high with a client height of
    // 300 has 30; contents ending at 250 without a help line then give 250 + 8 + 30 = 288.
    const int frame = (window.bottom - window.top) - client.bottom;
    Move({window.left, window.top, window.right, window.top + bottom + 8 + helpLine_.Height() + frame});
    // The help line follows the bottom edge that has just moved.
    if (helpLine_.IsShown())
        helpLine_.PlaceBar();
}

// Rebuilds the list box from copy_. keepSelection keeps the line number, not the attribute, so
// after adding or deleting one the caller must run ShowSelectedAttr to bring selected_ up to date.
void CAttributeDlg::FillAttrList(bool keepSelection)
{
    ++filling_;
    const int line = CurSel(kIdAttrList);
    ResetContent(kIdAttrList);
    for (const AttrNode& a : copy_.attrs)
        if (!(a.flags & kAttrUnlisted))
            AddString(kIdAttrList, AttrListText(a));
    const int count = ItemCount(kIdAttrList);
    // A line beyond a shortened list becomes the last one; an empty list gets no selection.
    SetCurSel(kIdAttrList, keepSelection && count ? std::clamp(line, 0, count - 1) : -1);
    --filling_;
}

int CAttributeDlg::SelectedAttr() const
{
    int line = CurSel(kIdAttrList);
    if (line < 0)
        return -1;
    for (size_t k = 0; k < copy_.attrs.size(); ++k)
        if (!(copy_.attrs[k].flags & kAttrUnlisted) && line-- == 0)
            return static_cast<int>(k);
    return -1;
}

int CAttributeDlg::ListLineOfAttr(int index) const
{
    int line = 0;
    for (int k = 0; k < index; ++k)
        if (!(copy_.attrs[static_cast<size_t>(k)].flags & kAttrUnlisted))
            ++line;
    return line;
}

// Chooses the line a newly loaded part opens on. A stimulus opens on COMMAND, a part with a model
// on MODEL unless its type puts the value first, and others on the second line.
void CAttributeDlg::SelectInitialAttr()
{
    const auto lineStarting = [&](const char* prefix) {
        for (int k = 0; k < ItemCount(kIdAttrList); ++k)
            if (StartsNoCase(ItemString(kIdAttrList, k), prefix))
                return k;
        return -1;
    };
    int line = -1;
    if (type_ == CT_STIM)
        line = lineStarting("COMMAND");
    else {
        if (TypeHasModel(type_) && !(ComponentTypeTable[type_].pinSchemeFlags & PSF_VALUE_PRINCIPAL))
            line = lineStarting("MODEL");
        // With one line in the list this gives 0, and with none it gives -1, no selection.
        if (line < 0)
            line = std::min(1, ItemCount(kIdAttrList) - 1);
    }
    ++filling_;
    SetCurSel(kIdAttrList, line);
    --filling_;
}

// Brings the name, value, boxes, grid and buttons in line with the selected list line. It is the
// place where selected_ is recomputed, so it has to run after changes to the list's order or
// length.
void CAttributeDlg::ShowSelectedAttr()
{
    selected_ = SelectedAttr();
    ++filling_;
    if (selected_ >= 0) {
        const AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
        FillValueDropDown(a);
        SetItemText(kIdAttrName, a.Name());
        SetItemText(kIdAttrValue, a.value);
        CheckButton(kIdShowName, (a.flags & AF_SHOW_NAME) ? 1 : 0);
        CheckButton(kIdShowValue, (a.flags & AF_SHOW_VALUE) ? 1 : 0);
        EnableItem(kIdModelList, IsModelAttr(a.id));
        // A model attribute of another kind (a digital part's I/O MODEL beside its TIMING
        // MODEL) brings its own names into the list and its model into the grid.
        if (IsModelAttr(a.id) && !a.value.empty() && modelType_ >= 0 && a.id != gridAttrId_) {
            // Written while gridAttrId_ still names the old attribute, so that the grid's edits go
            // to the model they were made for.
            WriteModelEdits();
            gridAttrId_ = a.id;
            // The empty name differs from the value, so the comparison below is sure to load the
            // new model.
            modelName_.clear();
            FillModelList();
        }
        if (IsModelAttr(a.id) && !a.value.empty() && modelType_ >= 0 && !SameNoCase(a.value.substr(0, kModelNameLimit), modelName_))
            LoadModelParameters();
    } else {
        ResetContent(kIdAttrValue);
        SetItemText(kIdAttrName, "");
        SetItemText(kIdAttrValue, "");
        CheckButton(kIdShowName, 0);
        CheckButton(kIdShowValue, 0);
    }
    --filling_;
    EnableGrid();
    ShowDefineBox();
    UpdateButtons();
}

// The drop-down of the value box: the values this attribute has on the parts of the
// same type (the names of ties for a tie's PART), sorted, each once, none empty.
void CAttributeDlg::FillValueDropDown(const AttrNode& node)
{
    ResetContent(kIdAttrValue);
    // A user attribute without a name has nothing to match by, and part names are offered for ties
    // alone.
    if (!view_.document || (node.id == 0 && node.userName.empty()) || (node.id == ATTR_PART && type_ != CT_TIE))
        return;
    // The set does both the sorting and the removal of repeats.
    std::set<std::string> values;
    for (const auto& o : view_.document->objects) {
        if (o->kind != OK_COMPONENT || TypeOf(*o) != type_)
            continue;
        const AttrNode* a = node.id ? o->FindAttr(node.id) : o->FindAttrByName(node.Name());
        // For the opened part the working copy counts, so the list offers the value as edited and
        // not the one still in the circuit.
        if (o.get() == opened_)
            a = node.id ? copy_.FindAttr(node.id) : copy_.FindAttrByName(node.Name());
        if (a && !a->value.empty())
            values.insert(a->value);
    }
    for (const std::string& v : values)
        AddString(kIdAttrValue, v);
}

// Depends on selected_ and, for New, on modelType_, so it runs after both are set. The delete and
// rename handlers repeat the deletable test themselves.
void CAttributeDlg::UpdateButtons()
{
    const bool deletable = selected_ >= 0 && IsAttrDeletable(copy_, static_cast<size_t>(selected_));
    SetEditReadOnly(kIdAttrName, !deletable);
    EnableItem(kIdDeleteAttr, deletable);
    EnableItem(kIdChangeAll, selected_ >= 0 && copy_.attrs[static_cast<size_t>(selected_)].id != ATTR_PART);
    EnableItem(kIdExpand, selected_ >= 0);
    EnableItem(kIdBrowse, selected_ >= 0 && copy_.attrs[static_cast<size_t>(selected_)].id == ATTR_FILE);
    EnableItem(kIdAttrFont, selected_ >= 0);
    EnableItem(kIdNewModel, modelType_ >= 0 && SelectedIsModelAttr());
}

void CAttributeDlg::OnControlNotify(int id, platform::Notify code)
{
    using platform::Notify;
    // Controls filled by the dialog also send notifications; handling them would write half-filled
    // boxes back into the attribute.
    if (filling_)
        return;
    if (id == kIdAttrList && code == Notify::SelChange) {
        ShowSelectedAttr();
        FocusValueBox(*this);
    } else if (id == kIdAttrList && code == Notify::DoubleClick) {
        ExpandValue();
    } else if (id == kIdAttrName && code == Notify::Changed) {
        NameTyped();
    } else if (id == kIdAttrName && code == Notify::KillFocus) {
        NameLeft();
    } else if (id == kIdAttrValue && code == Notify::Changed) {
        ApplyValue(ItemText(kIdAttrValue));
    } else if (id == kIdAttrValue && code == Notify::SelChange) {
        const int k = CurSel(kIdAttrValue);
        if (k >= 0)
            ApplyValue(ItemString(kIdAttrValue, k));
    } else if (id == kIdOpenDefinition && code == Notify::Changed) {
        DefinitionTyped();
    } else if (IsWaveformControl(id) && (code == Notify::Changed || code == Notify::SelChange || code == Notify::KillFocus)) {
        WriteValueFromFields(id == 3038);
    } else if (id == kIdAttrValue && code == Notify::KillFocus) {
        // Leaving a macro's FILE reads its parameters again.
        if (type_ == CT_MACRO && selected_ >= 0 && copy_.attrs[static_cast<size_t>(selected_)].id == ATTR_FILE) {
            // The parameters read may change the attributes, so the list is rebuilt and the
            // selection shown again.
            UpdateMacroParameters();
            FillAttrList(true);
            ShowSelectedAttr();
        }
    } else if (id == kIdModelList && code == Notify::SelChange && selected_ >= 0) {
        const int k = CurSel(kIdModelList);
        if (k >= 0 && IsModelAttr(copy_.attrs[static_cast<size_t>(selected_)].id)) {
            const std::string name = ItemString(kIdModelList, k);
            // The box is set quietly and ApplyValue called once by hand, so the choice is not
            // applied a second time through the box's own notification.
            ++filling_;
            SetItemText(kIdAttrValue, name);
            --filling_;
            ApplyValue(name);
        }
    } else if (id == kIdPlotType && code == Notify::SelChange) {
        RerunPlot();
    }
    // The plot follows an edit when its box is left or a choice is made.
    if (plotStale_ && (code == Notify::KillFocus || code == Notify::SelChange))
        RerunPlot();
}

void CAttributeDlg::OnControlHover(int id)
{
    if (!helpLine_.IsShown())
        return;
    std::string text = ControlHelp(id);
    // Over the list the help describes the selected attribute; ControlHelp has no text for the
    // list itself.
    if (id == kIdAttrList && selected_ >= 0)
        text = AttrHelp(copy_.attrs[static_cast<size_t>(selected_)]);
    helpLine_.SetText(text);
}

// Renames the attribute with each key typed. Names that clash are let through here, because typing
// USER10 passes through USER1; NameLeft settles them when the box is left.
void CAttributeDlg::NameTyped()
{
    if (selected_ < 0 || !IsAttrDeletable(copy_, static_cast<size_t>(selected_)))
        return;
    std::string name = Trimmed(ItemText(kIdAttrName));
    // List lines read name=value, so "=" is dropped from a name, and so are commas: "R=1,a"
    // becomes "R1a".
    std::erase_if(name, [](char c) { return c == ',' || c == '='; });
    AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
    // While the box is empty the attribute keeps its last name.
    if (name.empty() || name == a.Name())
        return;
    a.SetName(name);
    FillAttrList(true);
}

// Two attributes of one name: the later one takes the name with the first free number.
void CAttributeDlg::NameLeft()
{
    if (selected_ < 0)
        return;
    // Counts how many attributes bear the selected name and remembers the last. Two called GAIN
    // leave the first as it is and make the second GAIN1.
    const std::string name = copy_.attrs[static_cast<size_t>(selected_)].Name();
    AttrNode* last = nullptr;
    int count = 0;
    for (AttrNode& a : copy_.attrs)
        if (SameNoCase(a.Name(), name)) {
            ++count;
            last = &a;
        }
    if (count < 2)
        return;
    last->SetName(FreeAttrName(copy_, name, last));
    FillAttrList(true);
    // The renamed attribute may be the selected one, so its name box is refreshed.
    ShowSelectedAttr();
}

// The one way a typed, picked or browsed value enters the working copy. It cleans and clips the
// value, then brings the list, grid, waveform fields and model into line with it.
void CAttributeDlg::ApplyValue(const std::string& typed)
{
    if (selected_ < 0)
        return;
    AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
    std::string text = typed;
    // Model names keep letters, digits and the listed signs: "2N 2222,A" becomes "2N2222A".
    if (IsModelAttr(a.id))
        std::erase_if(text, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("$%*+-/_", c); });
    // Compared after the filtering, so typing a character that is dropped causes no further work.
    if (text == a.value)
        return;
    a.value = ClipAttrValue(a.id, text);
    // POWER and COST do not affect the plot. Other changes mark it stale, and OnControlNotify
    // reruns it once a box is left or a choice made.
    if (a.id != ATTR_POWER && a.id != ATTR_COST)
        plotStale_ = true;
    // Tested before the new model is loaded, while modelName_ still stands for the one in the
    // grid.
    const bool renamed = IsModelAttr(a.id) && !SameNoCase(a.value, modelName_);
    if (IsModelAttr(a.id)) {
        ++filling_;
        const int k = SelectString(kIdModelList, a.value);
        // A name that is not in the model list leaves no line selected.
        if (k < 0)
            SetCurSel(kIdModelList, -1);
        --filling_;
    }
    FillAttrList(true);
    EnableGrid();
    if (a.id == ATTR_VALUE)
        FillWaveformFields();
    // Text the user has typed into the definition box is not overwritten by the one the new name
    // would bring up.
    if (type_ == CT_SUBCKT && (a.id == ATTR_NAME || a.id == ATTR_FILE) && !definitionEdited_)
        ShowSubcktText();
    if (type_ == CT_STIM && a.id == ATTR_COMMAND && !definitionEdited_)
        ShowDefineText();
    // Another model name: the grid shows that model (the edits of the old one are kept
    // for it when it was edited).
    if (renamed && modelType_ >= 0 && !a.value.empty()) {
        // Comes first, since loading the other model replaces what the grid holds.
        WriteModelEdits();
        LoadModelParameters();
        // WriteBack reads this and gives the new name a model statement if it has none.
        nameTyped_ = true;
    }
}

void CAttributeDlg::ShowBoxClicked(int id)
{
    if (selected_ < 0)
        return;
    AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
    const uint16_t bit = id == kIdShowName ? AF_SHOW_NAME : AF_SHOW_VALUE;
    // Changes the working copy alone; the text appears or goes when WriteBack lays out the part.
    a.flags = IsButtonChecked(id) ? (a.flags | bit) : (a.flags & ~bit);
}

void CAttributeDlg::DisplayBoxClicked(int id)
{
    // These switches are kept in copy_ and reach the part in WriteBack, so the drawing does not
    // follow at once.
    const uint8_t on = IsButtonChecked(id) ? 1 : 0;
    switch (id) {
    case kIdPinNumbers: copy_.showPackagePins = on; break;
    case kIdPinMarkers: copy_.showPinMarkers = on; break;
    case kIdCurrents: copy_.showCurrent = on; break;
    case kIdPowers: copy_.showPower = on; break;
    case kIdCondition: copy_.showCondition = on; break;
    case kIdPinNames:
        copy_.styleWord = on ? (copy_.styleWord | SW_SHOW_PIN_TEXT) : (copy_.styleWord & ~SW_SHOW_PIN_TEXT);
        break;
    default: break;
    }
}

void CAttributeDlg::AddAttribute()
{
    AttrNode node;
    node.SetName(FreeAttrName(copy_, "USER"));
    if (view_.document)
        node.font = ToFontRef(view_.document->appearance.attributeText);
    if (!copy_.attrs.empty()) {
        const AttrNode& last = copy_.attrs.back();
        // Puts the new text one line under the last one. The height may be negative, hence the
        // absolute value: an offset of 10 with height -12 gives 10 + 12 + 2 = 24.
        node.SetOffset(last.dx, last.dy + std::abs(ToFontRecord(last.font).height) + 2);
    }
    // Must follow the use of last, because growing the vector may move the attributes that
    // reference points to.
    copy_.attrs.push_back(std::move(node));
    FillAttrList(false);
    ++filling_;
    // The new attribute is the last one, but its line is lower than its index when unlisted
    // attributes come before it.
    SetCurSel(kIdAttrList, ListLineOfAttr(static_cast<int>(copy_.attrs.size()) - 1));
    --filling_;
    ShowSelectedAttr();
    FocusItem(kIdAttrName);
    EditSelectAllScroll(*this, kIdAttrName);
}

// "Browse...": a file chosen for the FILE attribute; its name becomes the value, as if
// typed, and the box is left (a macro reads its parameters again).
void CAttributeDlg::BrowseFile()
{
    if (selected_ < 0 || copy_.attrs[static_cast<size_t>(selected_)].id != ATTR_FILE)
        return;
    std::string path = copy_.attrs[static_cast<size_t>(selected_)].value;
    const int browsed = BrowseFileForAttribute(this, path, type_);
    if (browsed != 1 || path.empty())
        return;
    ++filling_;
    SetItemText(kIdAttrValue, path);
    --filling_;
    ApplyValue(path);
    OnControlNotify(kIdAttrValue, platform::Notify::KillFocus);
}

void CAttributeDlg::DeleteAttribute()
{
    if (selected_ < 0 || !IsAttrDeletable(copy_, static_cast<size_t>(selected_)))
        return;
    // selected_ is out of date from here until ShowSelectedAttr recomputes it; the same line then
    // shows the attribute that followed.
    copy_.attrs.erase(copy_.attrs.begin() + selected_);
    FillAttrList(true);
    ShowSelectedAttr();
}

void CAttributeDlg::ChooseFont()
{
    if (selected_ < 0)
        return;
    AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
    FontRecord record = ToFontRecord(a.font);
    // The sheet edits the text's colour with its font.
    if (RunFontSheet(this, record, kEditFont | kEditColour))
        a.font = ToFontRef(record);
}

void CAttributeDlg::ExpandValue()
{
    if (selected_ < 0)
        return;
    // text carries the value in and, after OK, out; it is read from the box before the dialog
    // ends, and on Cancel it is ignored.
    struct CExpandDlg : CDialog2 {
        CExpandDlg(const std::string& label, std::string text, platform::Window* parent)
            : CDialog2(ExpandTemplate(label), nullptr, parent), text(std::move(text))
        {
        }
        bool OnInitDialog() override
        {
            CDialog2::OnInitDialog();
            SetItemText(10, text);
            FocusItem(10);
            return false;
        }
        void OnOK() override
        {
            text = ItemText(10);
            EndDialogSavePos(1);
        }
        std::string text;
    };
    const AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
    CExpandDlg expand(a.Name(), ItemText(kIdAttrValue), this);
    if (expand.DoModal() != 1)
        return;
    std::string text = expand.text;
    // A value is a single line, so line breaks become spaces. Each character is replaced singly: a
    // break of carriage return and line feed leaves two spaces.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    ++filling_;
    SetItemText(kIdAttrValue, text);
    --filling_;
    ApplyValue(text);
    FocusItem(kIdAttrValue);
}

// "Change": the value shown goes into the same attribute of the chosen parts of this
// type, straight into the circuit under the dialog's undo step.
void CAttributeDlg::ChangeForSeveralParts()
{
    if (selected_ < 0 || !view_.document)
        return;
    const AttrNode& a = copy_.attrs[static_cast<size_t>(selected_)];
    if (a.id == ATTR_PART)
        return;
    std::vector<CircuitObject*> parts;
    std::vector<std::string> lines;
    for (const auto& o : view_.document->objects) {
        if (o->kind != OK_COMPONENT || TypeOf(*o) != type_)
            continue;
        // The opened part is read from the working copy, which holds its edits. Writing to the
        // circuit's object instead would be lost when WriteBack replaces its attributes.
        CircuitObject& source = o.get() == opened_ ? copy_ : *o;
        const AttrNode* same = a.id ? source.FindAttr(a.id) : source.FindAttrByName(a.Name());
        if (!same)
            continue;
        const AttrNode* name = source.FindAttr(ATTR_PART);
        char line[512];
        std::snprintf(line, sizeof line, "%s %.200s", name ? name->value.c_str() : "", same->value.c_str());
        // parts and lines grow together, so an index chosen in the list also picks the part.
        parts.push_back(o.get());
        lines.push_back(line);
    }
    if (parts.empty())
        return;
    CListChoiceDlg choice(kChangeTemplate, this);
    choice.caption = ("Change " + a.Name() + " Attribute To " + a.value + " for selected part names").substr(0, 99);
    choice.items = lines;
    choice.selectAll = true;
    if (choice.DoModal() != 1)
        return;
    // Copied out because a refers into copy_, which the loop may write to as well.
    const std::string value = a.value;
    const int id = a.id;
    const std::string attrName = a.Name();
    for (int k : choice.results) {
        if (k < 0 || k >= static_cast<int>(parts.size()))
            continue;
        CircuitObject& target = parts[static_cast<size_t>(k)] == opened_ ? copy_ : *parts[static_cast<size_t>(k)];
        AttrNode* node = id ? target.FindAttr(id) : target.FindAttrByName(attrName);
        if (node) {
            node->value = value;
            target.attrsChanged = 1;
        }
    }
    // Tells RunAttributeDialog that the circuit was changed even if the dialog is then cancelled.
    wrote_ = true;
    view_.OnDocumentChanged();
    view_.Refresh(56);
}

// Moves the working copy into the circuit. Returns false, with the part not yet replaced, when the
// model name is refused. After true, copy_ has no attributes and must be reloaded or the dialog
// closed.
bool CAttributeDlg::WriteBack()
{
    // Moving the focus to OK makes the box being edited lose it, so that its leaving handlers,
    // such as NameLeft, finish before the copy is taken.
    FocusItem(1);
    AddOpampSupplies();
    if (!CheckModelName())
        return false;
    // A model name that names no model yet gets a statement with the defaults shown,
    // else the run stops at the missing model.
    if (nameTyped_ && !hasStatement_ && !modelName_.empty())
        modified_ = true;
    // Follows the test above, whose modified_ mark is meant for this call.
    WriteModelEdits();
    nameTyped_ = false;
    WriteSubcktText();
    WriteDefineText();
    view_.NotePartName(copy_);
    // GATE and COMPNAME belong to a part that sits in a package.
    if (!copy_.FindAttr(ATTR_PACKAGE) || copy_.FindAttr(ATTR_PACKAGE)->value.empty())
        std::erase_if(copy_.attrs, [](const AttrNode& a) { return a.id == ATTR_GATE || a.id == ATTR_COMPNAME; });
    // The slider's range reaches the value.
    FitSliderRange(copy_);
    CircuitObject& part = *opened_;
    wrote_ = true;
    // The old attributes are kept for LayoutChangedAttrTexts, which needs them to tell new texts
    // from those already placed.
    const std::vector<AttrNode> before = std::move(part.attrs);
    part.attrs = std::move(copy_.attrs);
    // Fields not assigned here, such as the position and page, keep the part's own values.
    part.styleWord = copy_.styleWord;
    part.showCurrent = copy_.showCurrent;
    part.showPower = copy_.showPower;
    part.showCondition = copy_.showCondition;
    part.showPackagePins = copy_.showPackagePins;
    part.showPinMarkers = copy_.showPinMarkers;
    LayoutChangedAttrTexts(part, before);
    copy_.attrs.clear();
    if (view_.document) {
        ++view_.document->changeCount;
        // The edit may have changed what the numbering depends on, so it is requested anew.
        view_.document->needsNumbering = true;
    }
    if (!single_)
        view_.Invalidate();
    return true;
}

// Expects that WriteBack has just succeeded, because LoadPart overwrites copy_ and with it
// whatever was not stored.
void CAttributeDlg::MoveTo(CircuitObject& target)
{
    view_.Refresh(24);
    // Set before the calls below, which work on the opened part.
    opened_ = &target;
    LoadPart();
    ScrollViewToPart();
    RerunPlot();
}

// The part moved to is brought into the middle of the active pane, and selected.
void CAttributeDlg::ScrollViewToPart()
{
    const int pane = view_.GetActivePane();
    if (pane < 0)
        return;
    // The page is switched first, since the coordinates centred on belong to the part's own page.
    if (view_.panePage[pane] != opened_->page)
        view_.ShowTab(pane, opened_->page);
    view_.CentreOnPoint({opened_->coords[0], opened_->coords[1]}, pane);
    view_.SetSelection(1, 0);
    opened_->state |= 1;
    view_.Invalidate();
}

void CAttributeDlg::OnOK()
{
    // A refused model name keeps the dialog open for correction.
    if (!WriteBack())
        return;
    plot_.reset();
    EndDialogSavePos(1);
}

void CAttributeDlg::OnCancel()
{
    // Taking the focus off the edited box comes before copy_ is emptied: the leaving handlers
    // index copy_.attrs with selected_ and would otherwise find nothing there.
    FocusItem(2);
    plot_.reset();
    copy_.attrs.clear();
    if (mode_ == 1)
        view_.Invalidate();
    EndDialogSavePos(2);
}

// The dialog on a part: one "Attribute Change" undo step for the whole run (none when
// single), which Cancel takes back with whatever the dialog wrote.
int RunAttributeDialog(CCirDraw& view, CircuitObject& part, int mode, bool single)
{
    if (!single)
        view.BeginEditUndo("Attribute Change");
    int result = 0;
    bool wrote = false;
    {
        CAttributeDlg dialog(view, part, mode, single);
        // Raised after the undo step has been opened and lowered before it may be dropped, so
        // neither call runs under the lock.
        ++view.undoLock;
        view.HoldCrosshair(true);
        result = dialog.DoModal();
        view.ReleaseCrosshair();
        --view.undoLock;
        // Read while the dialog still exists; it is destroyed at the end of this block, ahead of
        // the decision about the undo step.
        wrote = dialog.WroteCircuit();
    }
    // Cancel takes back what the dialog wrote; when it wrote nothing the step just goes.
    if (result != 1 && !single)
        view.DropCurrentUndo(wrote);
    return result;
}

}  // namespace ob7
