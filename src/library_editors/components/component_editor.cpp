/*
 * Runs the component editor dialog: a tree of libraries, groups and components, fields for the
 * selected component, and three drawn panes. Edits go straight into the library records; PushUndo
 * keeps a copy of the selected component, and modified_ makes OnClose ask whether to save. The
 * selection is either selected_ or a library index with a group number, and UpdateControls shows
 * whichever holds. Parts in open schematics point at these records, so MarkPlacedParts notes their
 * component names at opening and, after changes, binds them again by name at closing.
 * RunComponentEditor is the way in.
 */
#include "library_editors/components/component_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "circuit/attribute_ids.h"
#include "circuit/part_outline.h"
#include "circuit/views/cct_draw.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "libraries/component_types.h"
#include "libraries/library_text.h"
#include "library_editors/components/component_info.h"
#include "library_editors/components/find_component.h"
#include "library_editors/components/import_wizard.h"
#include "library_editors/components/new_component_wizard.h"
#include "libraries/package.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "netlist/component_def_cache.h"
#include "platform/draw_context.h"
#include "platform/input.h"
#include "schematic/attribute_layout.h"
#include "schematic/object_transfer.h"
#include "schematic/part_painting.h"
#include "schematic/schematic_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/fonts.h"

namespace ob7 {

CComponentEditorDlg* OpenComponentEditor = nullptr;

// A static inside the function, so a copied component outlives the dialog and can be pasted after
// the editor is opened again. Paste and Replace compare kind with kComponentDefKind before using
// it, which makes kind 0 the mark of an empty template.
ComponentDef& ComponentTemplate() {
    static ComponentDef def = [] {
        ComponentDef d;
        d.kind = 0;  // holds nothing
        return d;
    }();
    return def;
}

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

enum : int {
    kMsgNameUsed = 13621, kMsgUsedInCircuit = 13622, kMsgGroupInUse = 13623, kMsgStimNodes = 13624,
    kMsgPinNamesFixed = 13625, kMsgSaveChanges = 13626, kMsgIllegalInput = 13627, kMsgIllegalOutput = 13628,
    kMsgClearPalettes = 13090, kEditorTemplate = 17306, kGroupTemplate = 208, kGroupEdit = 12620,
    kPinTemplate = 3109, kPinName = 10, kPinName2 = 205, kPinOutput = 206, kPinHidden = 3120, kPinKind0 = 3121, kPinDelete = 25,
};
constexpr int kNameLimit = 64;
constexpr const char* kCheckMemo = "Should check for right shape";
constexpr const char* kPaletteNames[10] = {"None", "Analog Primitives", "Analog Library", "Digital Primitives",
                                           "Digital Library", "Animation", "Filters", "User 1", "User 2", "User 3"};
// Scale is drawing units per pixel, so a smaller number gives a larger picture: at 0.125 one unit
// takes eight pixels, at 2.0 two units share one pixel.
constexpr double kMinScale = 0.125, kMaxScale = 2.0;

RememberedPosition EditorPosition;
// The kind letter of the next new pin.
char LastPinKind = 'i';

// The command buttons along the top: id and caption.
struct BarButton {
    int id;
    const char* text;
};
constexpr BarButton kBar[] = {
    {kCeNew, "New"}, {kCeOpen, "Open"}, {kCeMerge, "Merge"}, {kCeImportWizard, "Import"}, {kCeExportOb6, "Export"},
    {kCePartsList, "Parts List"}, {kCeAddPartWizard, "Wizard"}, {kCeAddPart, "Add Part"}, {kCeAddGroup, "Add Group"},
    {kCeCopy, "Copy"}, {kCePaste, "Paste"}, {kCeReplace, "Replace"}, {kCeDelete, "Delete"}, {kCeMoveParts, "Move Parts"},
    {kCeUndo, "Undo"}, {kCeRedo, "Redo"}, {kCeFind, "Find"}, {kCeZoomIn, "Zoom +"}, {kCeZoomOut, "Zoom -"},
    {kCeInfo, "Info"}, {kCeSort, "Sort"}, {kCeClearPalettes, "Clear Pal."}, {kCeClose, "Close"},
};

// Laid out first as if the buttons filled one row. "New" is 4 * 3 + 10 = 22 units wide, so it
// spans 4 to 26 and the next button starts at 27. Each wrapped row adds 15 to y, and the loop at
// the end adds the same amount to the controls from index bar on and to the dialog's height.
platform::DialogTemplate EditorTemplate() {
    constexpr int w = 660, h = 360, right = 176;
    platform::DialogTemplate t{kEditorTemplate, "Component Editor", {w, h}, {}};
    auto add = [&t](ControlKind kind, int id, const char* text, Rect r, int style = 0) {
        t.controls.push_back({kind, id, text, r, style});
    };
    int x = 4, y = 4;
    for (const BarButton& b : kBar) {
        // As wide as its caption: four dialog units a character; a full row wraps.
        const int width = 4 * static_cast<int>(std::string(b.text).size()) + 10;
        if (x + width > w - 4) {
            x = 4;
            y += 15;
        }
        add(ControlKind::PushButton, b.id, b.text, Rect{x, y, x + width, y + 14});
        x += width + 1;
    }
    const size_t bar = t.controls.size();
    add(ControlKind::TreeView, kCeTree, "", Rect{4, 24, right - 6, h - 18});
    add(ControlKind::Static, kCeTotal, "", Rect{4, h - 14, right - 6, h - 4});
    const int lx = right, ex = right + 40;
    add(ControlKind::Static, kCeNameLabel, "&Name", Rect{lx, 26, ex - 2, 36});
    add(ControlKind::Edit, kCeName, "", Rect{ex, 24, ex + 150, 36});
    add(ControlKind::Static, 12321, "&Shape", Rect{ex + 156, 26, ex + 184, 36});
    add(ControlKind::ComboList, kCeShape, "", Rect{ex + 186, 24, w - 46, 36}, platform::kCtlSorted);
    add(ControlKind::PushButton, kCeEditShape, "Edit...", Rect{w - 44, 24, w - 6, 36});
    add(ControlKind::Static, 12322, "Definition", Rect{lx, 42, ex - 2, 52});
    add(ControlKind::ComboList, kCeDefinition, "", Rect{ex, 40, ex + 150, 52}, platform::kCtlSorted);
    add(ControlKind::Static, kCeData1Label, "Inputs", Rect{ex + 156, 42, ex + 184, 52});
    add(ControlKind::Edit, kCeData1, "", Rect{ex + 186, 40, ex + 236, 52});
    add(ControlKind::Static, kCeData2Label, "Outputs", Rect{ex + 242, 42, ex + 274, 52});
    add(ControlKind::Edit, kCeData2, "", Rect{ex + 276, 40, w - 6, 52});
    add(ControlKind::Static, 12343, "Cost", Rect{lx, 58, ex - 2, 68});
    add(ControlKind::Edit, kCeCost, "", Rect{ex, 56, ex + 60, 68});
    add(ControlKind::Static, 12345, "Power", Rect{ex + 66, 58, ex + 92, 68});
    add(ControlKind::Edit, kCePower, "", Rect{ex + 94, 56, ex + 150, 68});
    add(ControlKind::Static, 12316, "Palette", Rect{ex + 156, 58, ex + 184, 68});
    add(ControlKind::ComboList, kCePalette, "", Rect{ex + 186, 56, w - 6, 68});
    add(ControlKind::Static, 12326, "&Memo", Rect{lx, 74, ex - 2, 84});
    add(ControlKind::Edit, kCeMemo, "", Rect{ex, 72, w - 6, 84});
    const int half = (lx + w) / 2;
    add(ControlKind::CheckBox, kCeAssignName, "Assign Component Name", Rect{lx, 88, half, 98});
    add(ControlKind::CheckBox, kCeShowPart, "Display PART Attribute.", Rect{half + 2, 88, w - 6, 98});
    add(ControlKind::CheckBox, kCeShowFirstAttr, "Display Attribute.", Rect{lx, 100, half, 110});
    add(ControlKind::CheckBox, kCeShowModel, "Display Attribute.", Rect{half + 2, 100, w - 6, 110});
    add(ControlKind::CheckBox, kCeShowPinNames, "Display Pin Names", Rect{lx, 112, half, 122});
    add(ControlKind::CheckBox, kCeShowPinNumbers, "Display Pin Numbers", Rect{half + 2, 112, w - 6, 122});
    // The pin pane takes the wider half, the two text panes share the other.
    const int split = lx + (w - lx) * 11 / 20, mid = (128 + h - 4) / 2;
    // With w = 660 and h = 360 the split falls at 176 + 484 * 11 / 20 = 442 and the middle at 242.
    // The pin pane then spans 176 to 440 across, and the text panes 444 to 654.
    add(ControlKind::OwnerDrawStatic, kCePinPane, "", Rect{lx, 128, split - 2, h - 4});
    add(ControlKind::OwnerDrawStatic, kCeTextPane0, "", Rect{split + 2, 128, w - 6, mid - 1});
    add(ControlKind::OwnerDrawStatic, kCeTextPane1, "", Rect{split + 2, mid + 1, w - 6, h - 4});
    // Everything below the bar moves down by the bar's further rows.
    const int dy = y - 4;
    for (size_t i = bar; i < t.controls.size(); ++i) {
        t.controls[i].rect.top += dy;
        t.controls[i].rect.bottom += dy;
    }
    t.size.cy += dy;
    return t;
}

// Rounds half away from zero to the grid.
int SnapToGrid(int v) { return v >= 0 ? (v + 4) / 8 : (v - 4) / 8; }

// Decides whether clicks in the pin pane may add, rename or delete pins; for other types a double
// click only reports that the names are fixed. The range test comes first because type is the
// index into the table.
bool HasUserPinNames(int type) {
    return IsValidComponentType(type) && ComponentTypeTable[type].pinNameBase == PNB_USER;
}

std::string AttrName(int id) {
    const char* name = id ? AttributeIdName(id) : nullptr;
    return name ? name : "";
}

std::string FormatG8(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.8g", v);
    return text;
}

// Every part record the editor must bind again afterwards: the open schematics' objects
// and undo steps, and the internal clipboard.
template <class F>
void ForEachPlacedPart(F f) {
    // Parts without a definition are passed over, so f can use o.def without a test. Undo steps
    // are walked too, since an undo in the schematic could otherwise bring back a part that points
    // at a record no longer there.
    auto list = [&f](std::vector<std::unique_ptr<CircuitObject>>& objects) {
        for (auto& o : objects)
            if (o && o->kind == OK_COMPONENT && o->def) f(*o);
    };
    list(EditClipboard().objects);
    for (CDraw* draw : ViewList()) {
        auto* view = dynamic_cast<CCirDraw*>(draw);
        if (!view || !view->document) continue;
        list(view->document->objects);
        for (const auto& entry : view->UndoList()) {
            auto* step = dynamic_cast<SchematicUndoEntry*>(entry.get());
            if (!step) continue;
            list(step->snapshot.objects);
            if (step->objectCopy && step->objectCopy->kind == OK_COMPONENT && step->objectCopy->def)
                f(*step->objectCopy);
        }
    }
}

// The small dialogs of the editor.
platform::DialogTemplate GroupTemplate() {
    return {kGroupTemplate, "Add Group", {180, 60}, {
        {ControlKind::Static, 100, "Enter a Group Name", Rect{8, 8, 172, 18}},
        {ControlKind::Edit, kGroupEdit, "", Rect{8, 20, 172, 32}},
        {ControlKind::DefPushButton, 1, "OK", Rect{66, 40, 116, 54}},
        {ControlKind::PushButton, 2, "Cancel", Rect{122, 40, 172, 54}},
    }};
}

class CGroupNameDlg : public CDialog2 {
public:
    explicit CGroupNameDlg(platform::Window* owner) : CDialog2(GroupTemplate(), nullptr, owner) {}
    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        FocusItem(kGroupEdit);
        return false;
    }
    void OnOK() override {
        name = Trimmed(ItemText(kGroupEdit));
        EndDialog(1);
    }
    std::string name;
};

// The pin dialog: a name, for Macro and Subckt a second name with "Hidden pin", and the
// pin's kind among the letters the type allows.
// The pair form of PINDLY paths names an input and its output pin: kind 'p' answers it.
struct PinAnswer {
    // Carries values both ways: RunPinDialog fills it, the dialog shows it and writes it back on
    // OK. After Cancel or Delete it still holds what was passed in.
    std::string name, second, output;
    bool hidden = false;
    char kind = 0;
};

class CPinNameDlg : public CDialog2 {
public:
    // Build is static and takes its input as parameters because it runs for the base class, before
    // kinds_ exists. kinds_ is a copy, but answer_ is a reference, so the caller's object must
    // outlive the dialog. Delete closes with its own result code and leaves the fields unread.
    CPinNameDlg(platform::Window* owner, const std::vector<std::pair<char, const char*>>& kinds, bool hiddenPin,
                bool canDelete, bool pair, PinAnswer& answer)
        : CDialog2(Build(kinds, hiddenPin, canDelete, pair), nullptr, owner), kinds_(kinds), answer_(answer) {
        OnCommand(kPinDelete, [this](int) { EndDialog(kPinDelete); });
    }
    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        SetItemText(kPinName, answer_.name);
        SetItemText(kPinName2, answer_.second);
        SetItemText(kPinOutput, answer_.output);
        CheckButton(kPinHidden, answer_.hidden ? 1 : 0);
        for (size_t i = 0; i < kinds_.size(); ++i)
            if (kinds_[i].first == answer_.kind) CheckButton(kPinKind0 + static_cast<int>(i), 1);
        FocusItem(kPinName);
        SetEditSel(kPinName, 0, -1);
        return false;
    }
    void OnOK() override {
        answer_.name = Trimmed(ItemText(kPinName));
        answer_.second = Trimmed(ItemText(kPinName2));
        answer_.output = Trimmed(ItemText(kPinOutput));
        answer_.hidden = IsButtonChecked(kPinHidden) != 0;
        // The radio buttons are numbered from kPinKind0 in the order of kinds_. When the list is
        // empty or no button is checked, the kind passed in stays as it was.
        for (size_t i = 0; i < kinds_.size(); ++i)
            if (IsButtonChecked(kPinKind0 + static_cast<int>(i))) answer_.kind = kinds_[i].first;
        EndDialog(1);
    }

private:
    static platform::DialogTemplate Build(const std::vector<std::pair<char, const char*>>& kinds, bool hiddenPin,
                                          bool canDelete, bool pair) {
        platform::DialogTemplate t{kPinTemplate, "Pin Name", {200, 0}, {}};
        t.controls.push_back({ControlKind::Static, 100, pair ? "Input" : "Name", Rect{8, 10, 40, 20}});
        t.controls.push_back({ControlKind::Edit, kPinName, "", Rect{42, 8, 192, 20}});
        // y runs down the dialog as rows are added. For a pair with three kinds and no hidden pin,
        // the radio buttons sit at 44, the push buttons at 44 + 14 + 4 = 62, and the height
        // becomes 82.
        int y = 26;
        if (pair) {
            t.controls.push_back({ControlKind::Static, 102, "Output", Rect{8, 28, 40, 38}});
            t.controls.push_back({ControlKind::Edit, kPinOutput, "", Rect{42, 26, 192, 38}});
            y = 44;
        }
        int x = 8;
        for (size_t i = 0; i < kinds.size(); ++i) {
            t.controls.push_back({ControlKind::RadioButton, kPinKind0 + static_cast<int>(i), kinds[i].second,
                                  Rect{x, y, x + 56, y + 10}, i == 0 ? platform::kCtlGroup : 0});
            x += 60;
        }
        if (!kinds.empty()) y += 14;
        if (hiddenPin) {
            t.controls.push_back({ControlKind::CheckBox, kPinHidden, "Hidden pin", Rect{8, y, 80, y + 10}});
            y += 14;
            t.controls.push_back({ControlKind::Static, 101, "Connect pin to node", Rect{8, y + 2, 86, y + 12}});
            t.controls.push_back({ControlKind::Edit, kPinName2, "", Rect{88, y, 192, y + 12}});
            y += 16;
        }
        y += 4;
        t.controls.push_back({ControlKind::DefPushButton, 1, "OK", Rect{28, y, 76, y + 14}});
        t.controls.push_back({ControlKind::PushButton, 2, "Cancel", Rect{82, y, 130, y + 14}});
        if (canDelete) t.controls.push_back({ControlKind::PushButton, kPinDelete, "Delete", Rect{136, y, 184, y + 14}});
        t.size.cy = y + 20;
        return t;
    }
    std::vector<std::pair<char, const char*>> kinds_;
    PinAnswer& answer_;
};

}  // namespace

// An empty result stands for Cancel as well as for a name of blanks, so the caller has one case to
// test.
std::string AskGroupName(platform::Window* owner) {
    CGroupNameDlg dialog(owner);
    return dialog.DoModal() == 1 ? dialog.name : std::string();
}

// ---- opening ----

CComponentEditorDlg::CComponentEditorDlg() : CDialog2(EditorTemplate(), &EditorPosition) {
    // Close is kept out of the shared handler; OnCommandId has no case for it.
    for (const BarButton& b : kBar)
        if (b.id != kCeClose) OnCommand(b.id, [this](int id) { OnCommandId(id); });
    OnCommand(kCeEditShape, [this](int) { OnEditShape(); });
}

CComponentEditorDlg::~CComponentEditorDlg() {
    if (OpenComponentEditor == this) {
        OpenComponentEditor = nullptr;
        SetComponentEditorOpen(false);
    }
}

bool CComponentEditorDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    // Remembered by name because closing without saving loads the records again, and the pointer
    // held now would be stale. OnClose looks the name up at the end.
    if (CurrentComponent) rememberedName_ = CurrentComponent->name;
    auto& table = ComponentLibraryTable();
    if (table.empty()) AddLibrary(DefaultLibraryName(), true);
    for (ComponentLibrary& lib : table) {
        // While the editor runs, the root shows the library's file name; OnClose puts "Component"
        // back before anything is written. The file name is kept aside as well, because answering
        // No has to return to it after a library was renamed.
        lib.root.name = GetFileNameAndExtension(lib.fileName);
        lib.fileNameBeforeEditing = lib.fileName;
        lib.FreeIndex();
    }
    if (!table.empty()) table.front().root.expanded = 1;
    // Reset only after the default library may have been added, since AddLibrary sets the flag and
    // an untouched editor would then ask to save. OpenComponentEditor is set after that call too,
    // so a successful AddLibrary does not rebuild the tree here.
    modified_ = false;
    OpenComponentEditor = this;
    SetComponentEditorOpen(true);
    // One part in a private document serves all three panes; BindPreview points it at the selected
    // component before a pane is drawn. "XX" and "YY" are sample texts, made visible so that the
    // panes have something to place.
    previewPart_ = &preview_.AddPart(nullptr, 0, 0);
    AttrNode& part = previewPart_->SetAttr(ATTR_PART, "XX");
    part.flags = (part.flags | AF_SHOW_VALUE) & ~AF_HIDDEN;
    AttrNode& value = previewPart_->SetAttr(ATTR_VALUE, "YY");
    value.flags = (value.flags | AF_SHOW_VALUE) & ~AF_HIDDEN;
    EnsureCurrentComponent();
    if (CurrentComponent) {
        selected_ = CurrentComponent;
    } else if (!table.empty()) {
        groupLibrary_ = 0;
        groupNumber_ = table.front().root.number;
    }
    // The template may still hold a component from an earlier run of the editor, so its shape
    // pointer is renewed before a paste can use it.
    RelinkTemplateShape();
    helpLine_.CreateHelpLine(*this);
    SetEditLimit(kCeName, kNameLimit);
    FillChoices();
    // Has to come before the first edit: it notes the names the placed parts have now, and closing
    // finds the components again by these names.
    MarkPlacedParts(1);
    // The used-in-circuit mark: set on the components of the parts in open schematics.
    for (ComponentLibrary& lib : table)
        for (auto& d : lib.components) d->mask &= ~CM_WRITTEN;
    // OnDelete refuses a component that carries this mark. Only parts in open documents set it;
    // parts in the clipboard or in undo steps do not, so closing has a fallback for a part whose
    // component is gone.
    for (CDraw* draw : ViewList())
        if (auto* view = dynamic_cast<CCirDraw*>(draw); view && view->document)
            for (auto& o : view->document->objects)
                if (o->kind == OK_COMPONENT && o->def && o->def != &MissingComponentPlaceholder())
                    o->def->mask |= CM_WRITTEN;
    RebuildTree(true);
    UpdateControls();
    return false;
}

void CComponentEditorDlg::FillChoices() {
    // The rows carry shape pointers as item data, so the list is stale once shapes are deleted or
    // read again; OnEditShape fills it anew for that reason. When several libraries hold a shape
    // of the same name, the first one is listed.
    ResetContent(kCeShape);
    controls.ComboAddStringData(kCeShape, kAutoMacroName, reinterpret_cast<long long>(AutoMacroShape));
    controls.ComboAddStringData(kCeShape, kDefaultShapeName, reinterpret_cast<long long>(&DefaultShape()));
    for (ShapeLibrary& lib : ShapeLibraryTable())
        for (auto& s : lib.shapes)
            if (s->name.find('.') == std::string::npos && FindStringExact(kCeShape, s->name) < 0)
                controls.ComboAddStringData(kCeShape, s->name, reinterpret_cast<long long>(s.get()));
    ResetContent(kCeDefinition);
    for (int type = 0; type < kComponentTypeCount; ++type) {
        const ComponentTypeRow& row = ComponentTypeTable[type];
        // The list is sorted by name, so a row number says nothing about the type. The type goes
        // into the item data, where UpdateControls and OnDefinitionChange look for it.
        if (row.definitionName && *row.definitionName && !(row.pinSchemeFlags & PSF_ARRAYED_GATE))
            controls.ComboAddStringData(kCeDefinition, row.definitionName, type);
    }
    ResetContent(kCePalette);
    for (int i = 0; i < 10; ++i) {
        // This list is not sorted: the row is the palette number itself and is compared directly
        // with the CM_PALETTE bits of mask. Rows 7 to 9 take the user's names 0 to 2 when those
        // are not empty.
        std::string name = kPaletteNames[i];
        if (i >= 7 && !UserPaletteNames()[static_cast<size_t>(i - 7)].empty())
            name = UserPaletteNames()[static_cast<size_t>(i - 7)];
        controls.ComboAddStringData(kCePalette, name, i);
    }
}

// ---- the tree ----

std::string CComponentEditorDlg::EntryText(const TreeEntry& e) {
    // The notes in brackets depend on the shape and the memo, which is why CommitField and
    // OnShapeChange rebuild the tree when a change could switch a note on or off.
    if (!e.def) {
        ComponentGroup* g = ComponentLibraryTable()[static_cast<size_t>(e.library)].root.FindByNumber(e.groupNumber);
        return g ? g->name + " (" + std::to_string(g->TotalCount()) + ")" : std::string();
    }
    if (e.def->shape == &DefaultShape()) return e.def->name + " [Needs Work]";
    if (EqualNoCase(e.def->memo, kCheckMemo)) return e.def->name + " [" + e.def->memo + "]";
    return e.def->name;
}

void CComponentEditorDlg::InsertGroupItems(int library, const ComponentGroup& group, int parentItem) {
    ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(library)];
    // entries_ and entryItems_ grow together, so one index serves both. An item's data is its
    // index plus one: the first entry has index 0 and data 1, which leaves 0 to mean no entry.
    entries_.push_back({library, group.number, nullptr});
    const int item = InsertTreeItem(kCeTree, parentItem, EntryText(entries_.back()));
    SetTreeItemData(kCeTree, item, static_cast<long long>(entries_.size()));
    entryItems_.push_back(item);
    for (const ComponentGroup& child : group.children) InsertGroupItems(library, child, item);
    // Components come after the subgroups, in library order. The test on group.parent leaves out
    // components filed directly under a root; AddPartCore likewise adds none there.
    for (auto& d : lib.components)
        if (d->group == group.number && group.parent) {
            entries_.push_back({library, group.number, d.get()});
            const int c = InsertTreeItem(kCeTree, item, EntryText(entries_.back()));
            SetTreeItemData(kCeTree, c, static_cast<long long>(entries_.size()));
            entryItems_.push_back(c);
        }
    if (group.expanded) ExpandTreeItem(kCeTree, item, true);
}

void CComponentEditorDlg::RebuildTree(bool select) {
    // The flag stops OnTreeSelection from taking the selection changes of a rebuild for clicks by
    // the user, which would clear the undo list and change the selection halfway through.
    rebuilding_ = true;
    auto& table = ComponentLibraryTable();
    // The group counts are counted afresh from the components, so the code that adds, moves or
    // deletes one need not keep them up to date. The index is dropped as well; OnClose builds it
    // again.
    for (ComponentLibrary& lib : table) {
        lib.FreeIndex();
        lib.root.ClearCounts();
        for (auto& d : lib.components)
            if (ComponentGroup* g = lib.root.FindByNumber(d->group)) ++g->count;
    }
    for (int item : TreeChildren(kCeTree, 0)) DeleteTreeItem(kCeTree, item);
    entries_.clear();
    entryItems_.clear();
    for (size_t i = 0; i < table.size(); ++i) InsertGroupItems(static_cast<int>(i), table[i].root, 0);
    rebuilding_ = false;
    if (select) SelectCurrentItem();
}

void CComponentEditorDlg::SelectCurrentItem() {
    // Guarded in the same way as a rebuild, because selecting an item in code must not run
    // OnTreeSelection. The match is on the component pointer if there is one, otherwise on library
    // and group number.
    rebuilding_ = true;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const TreeEntry& e = entries_[i];
        const bool match = selected_ ? e.def == selected_
                                     : (!e.def && e.library == groupLibrary_ && e.groupNumber == groupNumber_);
        if (!match) continue;
        // Opening the groups above the item shows it.
        ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(e.library)];
        for (ComponentGroup* g = lib.root.FindByNumber(e.groupNumber); g; g = g->parent) g->expanded = 1;
        // Goes over the library's group entries and opens those whose group is marked expanded,
        // which now includes the groups above the selected item.
        for (size_t j = 0; j < entries_.size(); ++j)
            if (!entries_[j].def && entries_[j].library == e.library) {
                ComponentGroup* g = lib.root.FindByNumber(entries_[j].groupNumber);
                if (g && g->expanded) ExpandTreeItem(kCeTree, entryItems_[j], true);
            }
        SelectTreeItem(kCeTree, entryItems_[i]);
        break;
    }
    rebuilding_ = false;
}

void CComponentEditorDlg::OnTreeSelection() {
    if (rebuilding_) return;
    const int item = SelectedTreeItem(kCeTree);
    const long long data = TreeItemData(kCeTree, item);
    // Data 0 means no entry, and a number beyond the list would belong to an item of an earlier
    // tree.
    if (data <= 0 || data > static_cast<long long>(entries_.size())) return;
    // The undo list holds copies of one component, and OnUndo swaps them into whatever is
    // selected. Carried over to another component, it would overwrite that one with foreign
    // contents.
    ClearUndo();
    const TreeEntry& e = entries_[static_cast<size_t>(data - 1)];
    scale_ = 0.5;
    pan_ = {0, 0};
    if (e.def) {
        selected_ = e.def;
        CurrentComponent = e.def;
        // An index of -1 says that no group is selected; SelectedGroup and SelectedLibraryIndex
        // rely on selected_ and this index never both being in force.
        groupLibrary_ = -1;
    } else {
        selected_ = nullptr;
        groupLibrary_ = e.library;
        groupNumber_ = e.groupNumber;
        ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(e.library)];
        if (ComponentGroup* g = lib.root.FindByNumber(e.groupNumber)) g->expanded = 1;
    }
    UpdateControls();
    ShowInfo();
}

ComponentGroup* CComponentEditorDlg::SelectedGroup() const {
    // The group is kept as a number and looked up each time, because a pointer into the tree of
    // groups may not survive adding or removing a group. The result is good only until the next
    // such change.
    if (selected_ || groupLibrary_ < 0 || groupLibrary_ >= static_cast<int>(ComponentLibraryTable().size()))
        return nullptr;
    return ComponentLibraryTable()[static_cast<size_t>(groupLibrary_)].root.FindByNumber(groupNumber_);
}

int CComponentEditorDlg::SelectedLibraryIndex() const {
    auto& table = ComponentLibraryTable();
    // A component does not know its library, so the table is searched for its pointer. A component
    // that is in no library gives -1.
    if (selected_) {
        for (size_t i = 0; i < table.size(); ++i)
            for (auto& d : table[i].components)
                if (d.get() == selected_) return static_cast<int>(i);
        return -1;
    }
    return groupLibrary_;
}

ComponentLibrary* CComponentEditorDlg::SelectedLibrary() {
    const int n = SelectedLibraryIndex();
    return n >= 0 && n < static_cast<int>(ComponentLibraryTable().size()) ? &ComponentLibraryTable()[static_cast<size_t>(n)]
                                                                           : nullptr;
}

void CComponentEditorDlg::SelectComponent(ComponentDef* def) {
    // Components outside the loaded libraries are refused, since the tree has no item for them.
    // SelectCurrentItem moves the tree selection silently, so the fields and the Info window are
    // brought up to date here.
    if (!def || !FindLibraryOfComponent(def)) return;
    ClearUndo();
    selected_ = def;
    CurrentComponent = def;
    groupLibrary_ = -1;
    scale_ = 0.5;
    pan_ = {0, 0};
    SelectCurrentItem();
    UpdateControls();
    ShowInfo();
}

// ---- fields ----

void CComponentEditorDlg::UpdateButtons() {
    ComponentGroup* group = SelectedGroup();
    const bool any = selected_ || group;
    // notRoot is true for a component or a group below a root. New components need such a group to
    // belong to, so Add Part, Paste and both wizards depend on it.
    const bool notRoot = selected_ || (group && group->parent);
    const bool holds = ComponentTemplate().kind == kComponentDefKind;
    // A library root deletes its library from the list; the last one stays.
    EnableItem(kCeDelete, notRoot || (group && ComponentLibraryTable().size() > 1));
    EnableItem(kCeCopy, selected_ != nullptr);
    EnableItem(kCePaste, holds && notRoot);
    EnableItem(kCeReplace, holds && selected_);
    EnableItem(kCeAddPart, notRoot);
    EnableItem(kCeImportWizard, notRoot);
    EnableItem(kCeAddPartWizard, notRoot);
    EnableItem(kCeAddGroup, group && group->depth < kMaxGroupDepth);
    EnableItem(kCeZoomIn, selected_ != nullptr);
    EnableItem(kCeZoomOut, selected_ != nullptr);
    EnableItem(kCeEditShape, selected_ && IsLibraryShape(selected_->shape));
    EnableItem(kCeClearPalettes, any);
    EnableItem(kCeMerge, any);
    EnableItem(kCeSort, any);
    EnableItem(kCePartsList, any);
    EnableItem(kCeMoveParts, notRoot);
    // undoPos_ is the index of the step Undo takes next, -1 when there is none; the steps above it
    // are those Redo can take.
    EnableItem(kCeUndo, selected_ && undoPos_ >= 0);
    EnableItem(kCeRedo, selected_ && undoPos_ < static_cast<int>(undo_.size()) - 1);
}

// Shows the whole selection and also brings the record into line: it recounts derived pin numbers,
// replaces an unusable shape and drops display flags the type cannot have. Commands therefore
// change the record first and call this last. With a group selected, only the name field and its
// label are shown.
void CComponentEditorDlg::UpdateControls() {
    UpdateButtons();
    SetItemText(kCeTotal, "Total Components " + std::to_string(TotalComponentCount()));
    static const int kFields[] = {kCeShape, 12321, kCeEditShape, kCeDefinition, 12322, kCeData1Label, kCeData1,
                                  kCeData2Label, kCeData2, kCeCost, 12343, kCePower, 12345, kCePalette, 12316, kCeMemo, 12326,
                                  kCeAssignName, kCeShowPart, kCeShowFirstAttr, kCeShowModel, kCeShowPinNames,
                                  kCeShowPinNumbers, kCeTextPane0, kCeTextPane1, kCePinPane};
    ComponentGroup* group = SelectedGroup();
    const bool component = selected_ != nullptr;
    ShowItem(kCeNameLabel, component || group);
    ShowItem(kCeName, component || group);
    for (int id : kFields) ShowItem(id, component);
    if (!component) {
        if (group) {
            SetItemText(kCeNameLabel, group->parent ? "&Group" : "&File");
            SetItemText(kCeName, group->name);
        }
        return;
    }
    ComponentDef& d = *selected_;
    rememberedName_ = d.name;
    SetItemText(kCeNameLabel, "&Name");
    const int type = d.type;
    // For these types the counts follow from the pins, so they are recounted at each showing and
    // the field is read-only. CommitData returns early for the same types.
    if (type == CT_LOGICEXP || type == CT_PINDLY) {
        d.data1 = static_cast<int16_t>(CountPinsOfKind(d, 'i'));
        d.data2 = static_cast<int16_t>(CountPinsOfKind(d, 'o'));
    } else if (type == CT_CONSTRAINT) {
        d.data1 = static_cast<int16_t>(d.PinCount());
        d.data2 = 0;
    }
    // May replace the shape and the pins, so it runs before any control is filled from them.
    FixComponentShape(d);
    EnableItem(kCeEditShape, IsLibraryShape(d.shape));  // a part just added has only now got its shape
    // Selecting a row in code could reach OnDefinitionChange or OnShapeChange, which would take it
    // for a choice by the user and push an undo step. A counter rather than a flag lets guarded
    // stretches nest.
    ++comboGuard_;
    SetCurSel(kCeShape, FindStringExact(kCeShape, d.shape == AutoMacroShape ? kAutoMacroName
                                                   : d.shape ? d.shape->name : kDefaultShapeName));
    const int flags = IsValidComponentType(type) ? ComponentTypeTable[type].pinSchemeFlags : 0;
    char text[64];
    bool show1 = true, show2 = true, readOnly1 = false;
    if (type == CT_LOGICEXP || type == CT_PINDLY) {
        SetItemText(kCeData1Label, "Pins");
        // A PINDLY with 4 inputs, 1 enable and 1 reference pin reads "(4,1,1)". A LOGICEXP with 3
        // inputs and 2 outputs reads "(3,2)".
        if (type == CT_PINDLY)
            std::snprintf(text, sizeof text, "(%d,%d,%d)", d.data1, CountPinsOfKind(d, 'e'), CountPinsOfKind(d, 'r'));
        else
            std::snprintf(text, sizeof text, "(%d,%d)", d.data1, d.data2);
        SetItemText(kCeData1, text);
        readOnly1 = true;
        show2 = false;
    } else if (type == CT_CONSTRAINT) {
        SetItemText(kCeData1Label, "Pins");
        std::snprintf(text, sizeof text, "(%d)", d.PinCount());
        SetItemText(kCeData1, text);
        readOnly1 = true;
        show2 = false;
    } else {
        // The first flag that applies names the field, in the order address, inputs, bits. A type
        // with none of them has no use for the number, and the field is hidden.
        const char* label = (flags & PSF_DATA1_ADDRESS) ? "Address" : (flags & PSF_DATA1_INPUTS) ? "Inputs"
                          : (flags & PSF_DATA1_BITS) ? "Bits" : nullptr;
        show1 = label != nullptr;
        if (label) {
            SetItemText(kCeData1Label, label);
            SetItemText(kCeData1, std::to_string(d.data1));
        }
        const char* label2 = (flags & (PSF_DATA2_OUTPUTS_B | PSF_DATA2_OUTPUTS)) ? "Outputs"
                           : (flags & PSF_DATA2_WIDTH) ? "Width" : nullptr;
        show2 = label2 != nullptr;
        if (label2) {
            SetItemText(kCeData2Label, label2);
            SetItemText(kCeData2, std::to_string(d.data2));
        }
    }
    ShowItem(kCeData1Label, show1);
    ShowItem(kCeData1, show1);
    SetEditReadOnly(kCeData1, readOnly1);
    ShowItem(kCeData2Label, show2);
    ShowItem(kCeData2, show2);
    for (int i = 0; i < ItemCount(kCeDefinition); ++i)
        if (ItemData(kCeDefinition, i) == type) SetCurSel(kCeDefinition, i);
    SetItemText(kCeName, d.name);
    SetItemText(kCeMemo, d.memo);
    SetItemText(kCeCost, FormatG8(d.cost));
    SetItemText(kCePower, FormatG8(d.power));
    SetCurSel(kCePalette, d.mask & CM_PALETTE);
    --comboGuard_;
    // The display boxes: named after the type's attributes, off where the type has none.
    const std::string assign = AttrName(TypeAssignNameAttrId(type));
    SetItemText(kCeAssignName, assign.empty() ? "N/A" : "Assign Component Name to " + assign + ".");
    EnableItem(kCeAssignName, !assign.empty());
    if (assign.empty()) d.mask &= ~CM_ASSIGN_NAME;
    EnableItem(kCeShowPart, TypeCanShowPart(type));
    if (!TypeCanShowPart(type)) d.mask &= ~CM_SHOW_PART;
    const std::string first = AttrName(TypeFirstAttrId(type));
    SetItemText(kCeShowFirstAttr, first.empty() ? "N/A" : "Display " + first + " Attribute.");
    EnableItem(kCeShowFirstAttr, TypeCanShowFirstAttr(type));
    if (!TypeCanShowFirstAttr(type)) d.mask &= ~CM_SHOW_FIRST_ATTR;
    const std::string model = AttrName(TypeModelAttrId(type));
    SetItemText(kCeShowModel, model.empty() ? "N/A" : "Display " + model + " Attribute.");
    EnableItem(kCeShowModel, TypeHasModel(type));
    if (!TypeHasModel(type)) d.mask &= ~CM_SHOW_MODEL;
    CheckButton(kCeAssignName, (d.mask & CM_ASSIGN_NAME) ? 1 : 0);
    CheckButton(kCeShowPart, (d.mask & CM_SHOW_PART) ? 1 : 0);
    CheckButton(kCeShowFirstAttr, (d.mask & CM_SHOW_FIRST_ATTR) ? 1 : 0);
    CheckButton(kCeShowModel, (d.mask & CM_SHOW_MODEL) ? 1 : 0);
    CheckButton(kCeShowPinNames, (d.mask & CM_SHOW_PIN_NAMES) ? 1 : 0);
    CheckButton(kCeShowPinNumbers, (d.mask & CM_SHOW_PIN_NUMBERS) ? 1 : 0);
    RepaintPanes();
}

// A missing shape, or one whose name holds '.', becomes the first plain shape of the
// first shape library; the pins then follow the type again.
void CComponentEditorDlg::FixComponentShape(ComponentDef& d) {
    if (d.shape && (d.shape == AutoMacroShape || d.shape == &DefaultShape() || d.shape->name.find('.') == std::string::npos))
        return;
    // Without a first library holding shapes there is nothing to choose from, and the component
    // stays as it is. If every name in that library has a '.', its first shape is taken after all.
    if (ShapeLibraryTable().empty() || ShapeLibraryTable().front().shapes.empty()) return;
    ShapeLibrary& lib = ShapeLibraryTable().front();
    Shape* choice = lib.shapes.front().get();
    for (auto& s : lib.shapes)
        if (s->name.find('.') == std::string::npos) {
            choice = s.get();
            break;
        }
    SetComponentShape(d, choice);
    // The old counts and pins belonged to the old shape. With both cleared, SetPinCountFromType
    // starts from nothing.
    d.data1 = d.data2 = 0;
    d.pins.clear();
    SetPinCountFromType(d, true);
    modified_ = true;
}

// Borrows pin positions and names from the first component with the same type, shape and number of
// pins, so that a changed component does not have to be laid out by hand. Without such a twin the
// pins stay as they are.
void CComponentEditorDlg::CopyPinsFromTwin(ComponentDef& d) {
    for (ComponentLibrary& lib : ComponentLibraryTable())
        for (auto& other : lib.components)
            if (other.get() != &d && other->type == d.type && other->PinCount() == d.PinCount() && other->shape == d.shape) {
                d.pins = other->pins;
                return;
            }
}

// A command can arrive while an edit field still has the focus, for instance from a key. The typed
// text is committed first, so the command works on what the user sees.
void CComponentEditorDlg::CommitFocusedEdit() {
    const int id = FocusedItem();
    if (id == kCeName || id == kCeMemo || id == kCeCost || id == kCePower || id == kCeData1 || id == kCeData2)
        CommitField(id);
}

void CComponentEditorDlg::CommitField(int id) {
    if (id == kCeName) {
        CommitName();
        return;
    }
    if (!selected_) return;
    ComponentDef& d = *selected_;
    if (id == kCeMemo) {
        const std::string memo = ItemText(kCeMemo);
        if (memo == d.memo) return;
        PushUndo();
        // The tree shows this one memo text in brackets, so the tree is rebuilt when the memo
        // changes to it or away from it; other memos leave the tree as it is.
        const bool retext = EqualNoCase(memo, kCheckMemo) || EqualNoCase(d.memo, kCheckMemo);
        d.memo = memo;
        modified_ = true;
        if (retext) RebuildTree(true);
    } else if (id == kCeCost || id == kCePower) {
        int error = 0;
        const double v = controls.GetDlgItemValue(id, &error);
        double& field = id == kCeCost ? d.cost : d.power;
        if (!error && v != field) {
            PushUndo();
            field = v;
            modified_ = true;
        }
        // Written back in every case: a valid number appears in its normal form, and text that is
        // no number gives way to the stored value.
        SetItemText(id, FormatG8(field));
    } else if (id == kCeData1 || id == kCeData2) {
        CommitData(id);
    }
}

void CComponentEditorDlg::CommitName() {
    std::string text = Trimmed(ItemText(kCeName));
    if (selected_) {
        ComponentDef& d = *selected_;
        if (text.empty() || text == d.name) {
            SetItemText(kCeName, d.name);
            return;
        }
        // Component names must be unique over the loaded libraries, since placed parts find their
        // component by name at closing. The component itself is excluded from the search, so a
        // change of case alone is not refused.
        if (FindComponentByName(text, &d, false)) {
            ReportMessage("PE", static_cast<platform::Window*>(this), kMsgNameUsed);
            SetItemText(kCeName, d.name);
            FocusItem(kCeName);
            return;
        }
        // The order matters: the snapshot needs the old name, and the placed parts must be noted
        // with the new one.
        PushUndo();
        d.name = text;
        NoteRenamedParts(d);
        modified_ = true;
        rememberedName_ = text;
        RebuildTree(true);
        ShowInfo();
        return;
    }
    ComponentGroup* g = SelectedGroup();
    if (!g) return;
    if (text.empty() || text == g->name) {
        SetItemText(kCeName, g->name);
        return;
    }
    if (!g->parent) {
        // A library root names the library's file.
        text = NormalizeLibraryFileName(text);
        if (text.empty() || IsLibraryNameInUse(text)) {
            SetItemText(kCeName, g->name);
            return;
        }
        // Only the name in memory changes here, and the path is put in the user folder. Closing
        // with No brings back fileNameBeforeEditing.
        ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(groupLibrary_)];
        lib.fileName = UserFilePath(text);
    }
    g->name = text;
    modified_ = true;
    RebuildTree(true);
    SetItemText(kCeName, text);
}

void CComponentEditorDlg::CommitData(int id) {
    ComponentDef& d = *selected_;
    if (d.type == CT_LOGICEXP || d.type == CT_PINDLY || d.type == CT_CONSTRAINT) return;
    int16_t& field = id == kCeData1 ? d.data1 : d.data2;
    const long value = std::strtol(Trimmed(ItemText(id)).c_str(), nullptr, 10);
    if (value == field) return;
    // A full copy, because SetPinCountFromType may already have changed counts and pins by the
    // time it reports an error.
    ComponentDef before = d;
    // The cast wraps a number that is too large, and the comparison below catches it: 70000
    // becomes 4464, which differs from 70000, so the entry is refused and the old state returns.
    field = static_cast<int16_t>(value);
    // A number the field cannot hold is no count, not the count it wraps to.
    if (value != field || SetPinCountFromType(d, false) != 0) {
        d = before;
        SetItemText(id, std::to_string(field));
        ReportMessage("PE", static_cast<platform::Window*>(this),
                      id == kCeData1 ? kMsgIllegalInput : d.type == CT_STIM ? kMsgStimNodes : kMsgIllegalOutput);
        return;
    }
    CopyPinsFromTwin(d);
    // The snapshot is the state before the change.
    std::swap(d, before);
    // PushUndo copies whatever selected_ holds. The swap above puts the old state there for the
    // moment of the copy, and the swap below brings the new one back. The copy comes this late so
    // that a refused number leaves no undo step.
    PushUndo();
    std::swap(d, before);
    modified_ = true;
    UpdateControls();
}

void CComponentEditorDlg::OnDefinitionChange() {
    if (comboGuard_ || !selected_) return;
    const int row = CurSel(kCeDefinition);
    if (row < 0) return;
    const int type = static_cast<int>(ItemData(kCeDefinition, row));
    ComponentDef& d = *selected_;
    if (type == d.type) return;
    // Counts and pins of the old type mean nothing to the new one, so they are cleared before the
    // type changes and then set from the type. A twin, if there is one, replaces the pins with
    // placed ones.
    PushUndo();
    ++comboGuard_;
    d.data1 = d.data2 = 0;
    d.pins.clear();
    d.type = type;
    SetPinCountFromType(d, true);
    CopyPinsFromTwin(d);
    modified_ = true;
    --comboGuard_;
    UpdateControls();
}

void CComponentEditorDlg::OnShapeChange() {
    if (comboGuard_ || !selected_) return;
    const int row = CurSel(kCeShape);
    if (row < 0) return;
    auto* shape = reinterpret_cast<Shape*>(ItemData(kCeShape, row));
    ComponentDef& d = *selected_;
    if (shape == d.shape) return;
    PushUndo();
    const bool retext = shape == &DefaultShape() || d.shape == &DefaultShape();
    SetComponentShape(d, shape);
    // The user picked this shape, so it no longer stands in for another one.
    d.shapeStandIn = false;
    modified_ = true;
    if (retext) RebuildTree(true);
    UpdateControls();
}

// ---- commands ----

void CComponentEditorDlg::OnCommandId(int id) {
    switch (id) {
    // The part and its fields are separate steps because Paste and the New Component wizard also
    // call AddPartCore, fill the new record, and only then show it.
    case kCeAddPart:
        ClearUndo();
        if (AddPartCore()) UpdateControls();
        break;
    case kCeAddGroup: OnAddGroup(); break;
    case kCeCopy: OnCopy(); break;
    case kCePaste: OnPaste(); break;
    case kCeReplace: OnReplace(); break;
    case kCeDelete: OnDelete(); break;
    case kCeUndo: OnUndo(); break;
    case kCeRedo: OnRedo(); break;
    case kCeFind: OnFind(); break;
    case kCeZoomIn:
    case kCeZoomOut:
        if (!selected_) break;
        // Zooming in halves the units per pixel. From the starting 0.5, two steps in reach 0.125
        // and two steps out reach 2.0; further steps change nothing.
        scale_ = std::clamp(id == kCeZoomIn ? scale_ / 2 : scale_ * 2, kMinScale, kMaxScale);
        RepaintPanes();
        break;
    case kCeInfo: OnInfo(); break;
    case kCeAddPartWizard: OnAddPartWizard(); break;
    case kCeImportWizard: OnImportWizard(); break;
    case kCeClearPalettes: OnClearPalettes(); break;
    case kCeExportOb6: OnExportOb6(); break;
    case kCeSort: OnSort(); break;
    case kCeMoveParts: OnMoveParts(); break;
    case kCePartsList: OnPartsList(); break;
    case kCeMerge: OnMerge(); break;
    case kCeNew:
    case kCeOpen: {
        ClearUndo();
        std::string path;
        const bool open = id == kCeOpen;
        const int ok = open ? FileOpenDialog(this, UserFilePath(""), path, 10127, "Open Component Library")
                            : FileSaveDialog(this, UserFilePath(""), path, 10127, "New Component Library", nullptr);
        if (ok == 1 && !path.empty()) AddLibrary(path, open);
        break;
    }
    default: break;
    }
}

// The Shape Editor on the selected component's shape. It may change, rename, delete or
// reload shapes; the components are linked to their shapes by name again when it closes,
// and the editor shows them from there.
void CComponentEditorDlg::OnEditShape() {
    ClearUndo();
    CommitFocusedEdit();
    if (!selected_ || !IsLibraryShape(selected_->shape)) return;
    SetEditorShape(selected_->shape);
    RunShapeEditor(this, false);
    // The order follows the data: the template's shape first, then the list with its new pointers,
    // then the tree, whose notes depend on the shapes, and the fields last.
    RelinkTemplateShape();
    FillChoices();
    RebuildTree(true);
    UpdateControls();
}

// The template outlives the editor, but not the shapes it was linked to: the Shape Editor
// may have read their library again or removed it. It is linked again by the shape's name.
void CComponentEditorDlg::RelinkTemplateShape() {
    ComponentDef& copied = ComponentTemplate();
    if (copied.kind == kComponentDefKind) copied.shape = FindShapeByName(copied.shapeName);
}

ComponentDef* CComponentEditorDlg::AddPartCore() {
    CommitFocusedEdit();
    ComponentGroup* group = SelectedGroup();
    ComponentLibrary* lib = SelectedLibrary();
    // A component needs a group below a root, so nothing is added with a library root selected.
    // The callers take the null result as a sign to stop.
    if (!lib || (!selected_ && (!group || !group->parent))) return nullptr;
    auto fresh = std::make_unique<ComponentDef>();
    ComponentDef* d = fresh.get();
    d->mask = CM_SHOW_PART;
    // Tries new_1, new_2 and so on until a name is free in all the loaded libraries: with new_1
    // and new_2 taken, the part becomes new_3.
    for (int n = 1;; ++n) {
        d->name = "new_" + std::to_string(n);
        if (!FindComponentByName(d->name, nullptr, false)) break;
    }
    if (selected_) {
        d->group = selected_->group;
        auto at = std::find_if(lib->components.begin(), lib->components.end(),
                               [this](const auto& p) { return p.get() == selected_; });
        // Placed right behind the selected component so that it appears below it in the tree. The
        // vector moves only owning pointers, so d and the other component pointers stay valid.
        lib->components.insert(at == lib->components.end() ? at : at + 1, std::move(fresh));
    } else {
        d->group = group->number;
        lib->components.push_back(std::move(fresh));
    }
    scale_ = 0.5;
    pan_ = {0, 0};
    selected_ = d;
    groupLibrary_ = -1;
    CurrentComponent = d;
    modified_ = true;
    RebuildTree(true);
    return d;
}

void CComponentEditorDlg::OnAddGroup() {
    ClearUndo();
    CommitFocusedEdit();
    ComponentGroup* group = SelectedGroup();
    if (!group) return;
    const std::string name = AskGroupName(this);
    // The pointer from before the modal dialog is not used again; the group is looked up by its
    // number.
    group = SelectedGroup();  // the dialog may have let the tree change nothing, but be safe
    if (name.empty() || !group) return;
    ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(groupLibrary_)];
    ComponentGroup* child = group->InsertChild(true, -1, &lib.root);
    if (!child) {
        ReportMessage("PE", static_cast<platform::Window*>(this), kMsgInsufficientMemory);
        return;
    }
    child->name = name;
    group->expanded = 1;
    // The selection moves to the new group by number, so Add Part works there at once.
    groupNumber_ = child->number;
    modified_ = true;
    RebuildTree(true);
    UpdateControls();
}

void CComponentEditorDlg::OnImportWizard() {
    ClearUndo();
    CommitFocusedEdit();
    const int library = SelectedLibraryIndex();
    // With a component selected, the import goes into its group; otherwise into the selected
    // group.
    const int group = selected_ ? selected_->group : groupNumber_;
    if (library >= 0 && RunImportWizard(this, library, group)) {
        modified_ = true;
        RebuildTree(true);
        UpdateControls();
    }
}

void CComponentEditorDlg::OnDelete() {
    ClearUndo();
    CommitFocusedEdit();
    if (selected_) {
        // A component that open schematics use cannot be deleted, as its parts would lose it.
        if (selected_->mask & CM_WRITTEN) {
            ReportMessage("PE", static_cast<platform::Window*>(this), kMsgUsedInCircuit);
            return;
        }
        ComponentLibrary* lib = SelectedLibrary();
        if (!lib) return;
        // The next selection: the component above in its group, else below, else the group.
        auto& list = lib->components;
        auto at = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == selected_; });
        ComponentDef* next = nullptr;
        // Searches upwards for a component of the same group, since neighbours in the list may
        // belong to other groups. In a list A1, B1, A2, A3, deleting A2 selects A1, and deleting
        // A1 selects A2 through the loop below.
        for (auto it = at; it != list.begin();) {
            --it;
            if ((*it)->group == selected_->group) {
                next = it->get();
                break;
            }
        }
        for (auto it = at + 1; !next && it != list.end(); ++it)
            if ((*it)->group == selected_->group) next = it->get();
        // Library and group are read before the erase, which destroys the component that selected_
        // points at. CurrentComponent is cleared first for the same reason, and
        // EnsureCurrentComponent then finds another.
        const int libIndex = SelectedLibraryIndex();
        const int group = selected_->group;
        if (CurrentComponent == selected_) CurrentComponent = nullptr;
        list.erase(at);
        selected_ = next;
        if (!next) {
            groupLibrary_ = libIndex;
            groupNumber_ = group;
        }
        modified_ = true;
        RebuildTree(true);
        EnsureCurrentComponent();
        UpdateControls();
        return;
    }
    ComponentGroup* g = SelectedGroup();
    if (!g) return;
    if (!g->parent) {
        RemoveLibrary(groupLibrary_);
        return;
    }
    ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(groupLibrary_)];
    // Only an empty group may go: a component whose group number no longer exists would have no
    // place in the tree.
    const bool used = std::any_of(lib.components.begin(), lib.components.end(),
                                  [g](const auto& d) { return d->group == g->number; });
    if (!g->children.empty() || used) {
        ReportMessage("PE", static_cast<platform::Window*>(this), kMsgGroupInUse);
        return;
    }
    ComponentGroup* parent = g->parent;
    // The number is taken now because g is gone after RemoveChildAt. The parent becomes the new
    // selection.
    const int parentNumber = parent->number;
    for (int i = 0; i < parent->ChildCount(); ++i)
        if (&parent->children[static_cast<size_t>(i)] == g) {
            parent->RemoveChildAt(i);
            break;
        }
    groupNumber_ = parentNumber;
    modified_ = true;
    RebuildTree(true);
    CurrentComponent = nullptr;
    EnsureCurrentComponent();
    UpdateControls();
}

void CComponentEditorDlg::OnCopy() {
    CommitFocusedEdit();
    if (!selected_) return;
    // Copies the record, not a pointer to it, so later edits or the deletion of the source do not
    // reach the template.
    ComponentTemplate().CopyFrom(*selected_);
    UpdateButtons();
}

void CComponentEditorDlg::OnPaste() {
    ClearUndo();
    CommitFocusedEdit();
    if (ComponentTemplate().kind != kComponentDefKind) return;
    ComponentDef* d = AddPartCore();
    if (!d) return;
    d->ReplaceKeepName(ComponentTemplate());
    // The copied component may have been in use by a circuit; the new one is not, and with the
    // mark set it could not be deleted again.
    d->mask &= ~CM_WRITTEN;
    RebuildTree(true);
    UpdateControls();
}

void CComponentEditorDlg::OnReplace() {
    CommitFocusedEdit();
    if (!selected_ || ComponentTemplate().kind != kComponentDefKind) return;
    PushUndo();
    // The used mark belongs to the record being replaced, not to the contents pasted over it. It
    // is saved here and put back, so a component in use stays protected from deletion.
    const uint16_t used = selected_->mask & CM_WRITTEN;
    selected_->ReplaceKeepName(ComponentTemplate());
    selected_->mask = static_cast<uint16_t>((selected_->mask & ~CM_WRITTEN) | used);
    modified_ = true;
    RebuildTree(true);
    UpdateControls();
}

void CComponentEditorDlg::OnFind() {
    ClearUndo();
    CommitFocusedEdit();
    if (ComponentDef* found = RunFindComponent(this, false)) SelectComponent(found);
}

void CComponentEditorDlg::OnClearPalettes() {
    CommitFocusedEdit();
    const int answer = ReportMessage("PSE", static_cast<platform::Window*>(this), kStyleYesNo | kIconExclamation,
                                     kMsgClearPalettes);
    if (answer != kButtonYes) return;
    // Reaches the components of all libraries, whatever is selected in the tree. modified_ is set
    // only when a bit was in fact cleared.
    for (ComponentLibrary& lib : ComponentLibraryTable())
        for (auto& d : lib.components)
            if (d->mask & CM_PALETTE) {
                d->mask &= ~CM_PALETTE;
                modified_ = true;
            }
    SetCurSel(kCePalette, 0);
}

void CComponentEditorDlg::OnExportOb6() {
    CommitFocusedEdit();
    ComponentLibrary* lib = SelectedLibrary();
    if (!lib) return;
    std::string path = lib->fileName;
    if (FileSaveDialog(this, UserFilePath(""), path, 10127, "Save As OB6 Library", nullptr) != 1 || path.empty())
        return;
    // The library is written under another name for one call and then gets its own file name, file
    // state and time back, so a later save still goes to its own file. The root's name is swapped
    // too, because the editor keeps the file name there.
    const std::string kept = lib->fileName;
    const bool backed = lib->backedByFile;
    const int64_t time = lib->fileTime;
    lib->fileName = path;
    const std::string rootName = lib->root.name;
    lib->root.name = "Component";
    const int code = lib->Write(kComponentFileVersionOld);
    lib->root.name = rootName;
    lib->fileName = kept;
    lib->backedByFile = backed;
    lib->fileTime = time;
    if (code) {
        SetPendingMessageText(path.c_str());
        ReportMessage("PE", static_cast<platform::Window*>(this), code);
    }
}

void CComponentEditorDlg::AddLibrary(const std::string& name, bool open) {
    if (name.empty()) return;
    auto& table = ComponentLibraryTable();
    const size_t before = table.size();
    const int n = AddComponentLibrary(name);
    if (open) {
        // Only a library that is new to the table is loaded. Opening one that is already there
        // skips the load and just selects it, so edits made to it are not lost to the file's
        // contents.
        if (table.size() > before && LoadComponentLibrary(n) != 0) {
            if (!selected_ && groupLibrary_ < 0 && !table.empty()) {
                groupLibrary_ = 0;
                groupNumber_ = table.front().root.number;
            }
            RebuildTree(true);
            UpdateControls();
            return;
        }
    } else {
        // A name already loaded gives way to "new1.cmp", "new2.cmp", ...
        int number = n;
        // The table grows only when a name was new, so its size tells when to stop. If the chosen
        // name and new1.cmp are both loaded, new2.cmp is the next to be tried.
        for (int i = 1; table.size() == before; ++i)
            number = AddComponentLibrary(UserFilePath("new" + std::to_string(i) + ".cmp"));
        ComponentLibrary& lib = table[static_cast<size_t>(number)];
        // A new library is written when the editor saves.
        lib.backedByFile = true;
        if (ComponentGroup* g = lib.root.InsertChild(true, -1, &lib.root)) g->name = "New Group";
    }
    const int index = open ? n : static_cast<int>(table.size()) - 1;
    ComponentLibrary& lib = table[static_cast<size_t>(index)];
    lib.FreeIndex();
    lib.root.name = GetFileNameAndExtension(lib.fileName);
    lib.root.expanded = 1;
    selected_ = nullptr;
    groupLibrary_ = index;
    // A new library opens with its first group selected, because a root takes no components and
    // Add Part would be disabled. An opened library shows its root.
    groupNumber_ = open || lib.root.children.empty() ? lib.root.number : lib.root.children.front().number;
    modified_ = true;
    if (OpenComponentEditor == this) {
        RebuildTree(true);
        UpdateControls();
    }
}

// The New Component wizard's component, added where Add Part adds one.
void CComponentEditorDlg::OnAddPartWizard() {
    CommitFocusedEdit();
    NewComponentResult result;
    if (!RunNewComponentWizard(this, result)) return;
    ClearUndo();
    ComponentDef* d = AddPartCore();
    if (!d) return;
    // CopyFrom overwrites the group that AddPartCore gave the component, so the number is kept
    // across the copy.
    const int16_t group = d->group;
    d->CopyFrom(result.def);
    d->group = group;
    d->kind = kComponentDefKind;
    // Without pins: those of a component of the first library on the same shape.
    if (d->pins.empty() && !ComponentLibraryTable().empty())
        for (auto& other : ComponentLibraryTable().front().components) {
            if (other.get() == d || other->shape != d->shape || other->pins.empty()) continue;
            // A type with a fixed number of pins gets exactly that many: with 2 fixed and 5
            // borrowed, the last three are dropped. A negative number leaves the borrowed pins as
            // they are.
            const int fixed = IsValidComponentType(d->type) ? ComponentTypeTable[d->type].fixedPinCount : -1;
            d->pins = other->pins;
            if (fixed >= 0) d->pins.resize(static_cast<size_t>(fixed));
            std::copy(std::begin(other->labelOffsets), std::end(other->labelOffsets), d->labelOffsets);
            break;
        }
    // No component with that shape had pins to lend, so they come from the type alone.
    if (d->pins.empty()) SetPinCountFromType(*d, true);
    if (d->type == CT_STIM) d->data2 = static_cast<int16_t>(d->PinCount());
    RebuildTree(true);
    UpdateControls();
    if (TypeNeedsFile(d->type) && !result.file.empty()) CopyToLibraryAndReference(result.file, result.copy);
}

// ---- undo and the template ----

void CComponentEditorDlg::PushUndo() {
    // Call this before the change, since it copies the selected component as it is now. Steps
    // above undoPos_ are dropped first: after an undo, a new edit makes the undone steps
    // unreachable.
    if (!selected_) return;
    if (undoPos_ < 0) undo_.clear();
    else undo_.resize(static_cast<size_t>(undoPos_) + 1);
    undo_.push_back(*selected_);
    undoPos_ = static_cast<int>(undo_.size()) - 1;
    UpdateButtons();
}

void CComponentEditorDlg::ClearUndo() {
    undo_.clear();
    undoPos_ = -1;
    UpdateButtons();
}

void CComponentEditorDlg::OnUndo() {
    if (!selected_ || undoPos_ < 0) return;
    // Swapping lets one list serve both directions. After edits from S0 to S1 to S2 the list is
    // S0, S1 with undoPos_ 1. An undo puts S1 in the component, leaves S2 in slot 1 and sets
    // undoPos_ to 0. A redo moves back to slot 1 and swaps S2 in again.
    selected_->Swap(undo_[static_cast<size_t>(undoPos_)]);
    // The swap may have changed the name, and the placed parts must follow the name the component
    // has now.
    NoteRenamedParts(*selected_);
    --undoPos_;
    modified_ = true;
    RebuildTree(true);
    UpdateControls();
}

void CComponentEditorDlg::OnRedo() {
    if (!selected_ || undoPos_ >= static_cast<int>(undo_.size()) - 1) return;
    // Moves up before the swap, whereas OnUndo moves down after it; the same slot is thus used for
    // undoing and redoing one step.
    ++undoPos_;
    selected_->Swap(undo_[static_cast<size_t>(undoPos_)]);
    NoteRenamedParts(*selected_);
    modified_ = true;
    RebuildTree(true);
    UpdateControls();
}

// ---- notifications ----

void CComponentEditorDlg::OnControlNotify(int id, Notify code) {
    // Closing deletes tree items and clears the selection, and the notifications from that must
    // not reach the handlers.
    if (closing_) return;
    if (id == kCeTree && code == Notify::SelChange) {
        OnTreeSelection();
        return;
    }
    if (code == Notify::KillFocus &&
        (id == kCeName || id == kCeMemo || id == kCeCost || id == kCePower || id == kCeData1 || id == kCeData2)) {
        CommitField(id);
        return;
    }
    // The lists are handled on a new selection and again when they lose the focus. The second pass
    // does nothing, because each handler compares the row with the stored value before it pushes
    // an undo step.
    if (code == Notify::SelChange || code == Notify::KillFocus) {
        if (id == kCeDefinition) OnDefinitionChange();
        else if (id == kCeShape) OnShapeChange();
        else if (id == kCePalette && selected_ && !comboGuard_) {
            const int row = CurSel(kCePalette);
            if (row >= 0 && row != (selected_->mask & CM_PALETTE)) {
                PushUndo();
                selected_->mask = static_cast<uint16_t>((selected_->mask & ~CM_PALETTE) | row);
                modified_ = true;
            }
        }
        return;
    }
    if (code == Notify::Clicked && selected_) {
        static const std::pair<int, uint16_t> kChecks[] = {
            {kCeAssignName, CM_ASSIGN_NAME}, {kCeShowPart, CM_SHOW_PART}, {kCeShowFirstAttr, CM_SHOW_FIRST_ATTR},
            {kCeShowModel, CM_SHOW_MODEL}, {kCeShowPinNames, CM_SHOW_PIN_NAMES}, {kCeShowPinNumbers, CM_SHOW_PIN_NUMBERS}};
        // The table ties each box to its mask bit, so a new box needs only another row here
        // besides its treatment in UpdateControls.
        for (const auto& [check, bit] : kChecks)
            if (id == check) {
                PushUndo();
                if (IsButtonChecked(check)) selected_->mask |= bit;
                else selected_->mask &= static_cast<uint16_t>(~bit);
                modified_ = true;
                RepaintPanes();
            }
    }
}

bool CComponentEditorDlg::OnControlKey(int id, const platform::KeyEvent& event) {
    if (id == kCeTree && treeDragging_) {
        // Ctrl held while dragging copies.
        if (event.key == platform::key::kControl) dragCopy_ = true;
        return event.key == platform::key::kControl;
    }
    if (id == kCeTree && event.key == platform::key::kDelete) {
        OnDelete();
        return true;
    }
    if (event.modifiers & platform::kCtrlDown) {
        if (event.key == platform::key::kAdd) OnCommandId(kCeZoomIn);
        else if (event.key == platform::key::kSubtract) OnCommandId(kCeZoomOut);
        else if (event.key == 'O') OnCommandId(kCeOpen);
        else if (event.key == 'N') OnCommandId(kCeNew);
        else return false;
        return true;
    }
    return false;
}

void CComponentEditorDlg::OnControlHover(int id) {
    std::string text;
    if (id == kCePinPane) text = "Click to add a pin, drag a pin or its name, double click to rename; right drag pans.";
    else if (id == kCeTextPane0) text = "Click or drag to place the attribute texts of the unrotated part.";
    else if (id == kCeTextPane1) text = "Click or drag to place the attribute texts of the rotated part.";
    else if (id == kCeTree && selected_)
        text = GetPartDisplayName(selected_) + ": Shape=" + (selected_->shape == AutoMacroShape ? kAutoMacroName : selected_->shapeName);
    else if (const ComponentGroup* g = id == kCeTree ? SelectedGroup() : nullptr)
        text = (g->parent ? "Group=" : "File=") + g->name;
    if (!text.empty()) helpLine_.SetText(text);
}

// ---- the panes ----

platform::Rect CComponentEditorDlg::PaneRect(int id) const {
    const Rect r = ItemRect(id);
    // In the control's own coordinates, without the 2-pixel frame. A control 100 pixels wide gives
    // 2 to 98, and the lower limit keeps a tiny control from giving a negative size.
    return {2, 2, std::max(2, r.right - r.left - 2), std::max(2, r.bottom - r.top - 2)};
}

platform::Point CComponentEditorDlg::CalcPreviewOrigin(int id) const {
    if (!selected_ || !selected_->shape) return {0, 0};
    Rect32 box = selected_->shape == AutoMacroShape ? MacroOutlineBox(*selected_) : selected_->shape->box;
    if (id == kCeTextPane1) {
        // The rotated corners may change sides, so the smaller and larger values are sorted out
        // again before the box is used.
        const Point32 a = RotateOffset(1, box.left, box.top), b = RotateOffset(1, box.right, box.bottom);
        box = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
    const Rect r = PaneRect(id);
    const double s = ScaleOf(id);
    // Centres the box in the units the pane can show. A pane 200 pixels wide at scale 0.5 shows
    // 100 units; a box from -10 to 30 leaves 60 free, so x is 30 + 10 = 40 and the box appears
    // from 30 to 70. A box wider than the pane starts at the edge.
    int x = std::max(0, static_cast<int>(((r.right - r.left) * s - (box.right - box.left)) / 2) - box.left);
    int y = std::max(0, static_cast<int>(((r.bottom - r.top) * s - (box.bottom - box.top)) / 2) - box.top);
    if (id == kCePinPane) {
        x += pan_.x;
        y += pan_.y;
    }
    return {x, y};
}

platform::Point CComponentEditorDlg::PanePointToDrawing(int id, platform::Point pixel) const {
    // The inverse of the drawing: pixel 140 at scale 0.5 is unit 70, and with an origin of 40 it
    // becomes 30 in the shape. floor rounds down on both sides of zero, where a plain cast would
    // make the step around zero twice as wide.
    const platform::Point o = CalcPreviewOrigin(id);
    const double s = ScaleOf(id);
    return {static_cast<int>(std::floor(pixel.x * s)) - o.x, static_cast<int>(std::floor(pixel.y * s)) - o.y};
}

void CComponentEditorDlg::BindPreview(int rotation) {
    // The panes share one part, so the binding holds only until the next pane is drawn. Each
    // drawing has to call this first, or it shows the other pane's rotation and text places.
    previewPart_->def = selected_;
    previewPart_->rotation = static_cast<int16_t>(rotation);
    LayoutAttrTexts(*previewPart_);
}

void CComponentEditorDlg::RepaintPanes() {
    for (int id : {kCeTextPane0, kCeTextPane1, kCePinPane}) InvalidateItem(id);
}

void CComponentEditorDlg::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId == kCePinPane || item.controlId == kCeTextPane0 || item.controlId == kCeTextPane1) {
        DrawPane(dc, item.controlId, item.rect);
        return;
    }
    CDialog2::OnDrawItem(dc, item);
}

void CComponentEditorDlg::DrawPane(platform::DrawContext& dc, int id, const platform::Rect& rect) {
    // A sunken frame around the pane's own background.
    dc.SetPen(platform::Pen::Solid(platform::Rgb(128, 128, 128)));
    dc.SetBrush(platform::Brush::Solid(platform::Rgb(255, 255, 255)));
    dc.Rectangle(rect);
    if (!selected_) return;
    CDrawContext context(&dc);
    const platform::Rect inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    dc.ClipToRect(inner);
    const double s = ScaleOf(id);
    const platform::Point o = CalcPreviewOrigin(id);
    const int rotation = id == kCeTextPane1 ? 1 : 0;
    BindPreview(rotation);
    ComponentDef& d = *selected_;
    // A macro box without width or height could be neither seen nor grabbed, so it gets 6 grid
    // steps, which is 48 drawing units. This changes the component itself.
    if (d.shape == AutoMacroShape && (d.macroBox[0] == d.macroBox[2] || d.macroBox[1] == d.macroBox[3])) {
        if (d.macroBox[0] == d.macroBox[2]) d.macroBox[2] = static_cast<int16_t>(d.macroBox[0] + 6);
        if (d.macroBox[1] == d.macroBox[3]) d.macroBox[3] = static_cast<int16_t>(d.macroBox[1] + 6);
    }
    ShapeDrawContext painter;
    ShapeDrawContext::Init(painter, &context, 0);
    painter.document = &preview_;
    // The painter's origin has the opposite sign to CalcPreviewOrigin, which gives the shift added
    // to drawing coordinates.
    painter.scale = s;
    painter.originX = -o.x;
    painter.originY = -o.y;
    painter.paneOffset = {inner.left, inner.top};
    painter.colour = preview_.appearance.componentColour;
    dc.SetSmoothing(true);
    if (d.shape) PartPainter::SetPart(painter, *previewPart_);
    // Pins: a handle at each pin, with its name in the pin pane.
    const platform::Color pinColour = platform::Rgb(192, 0, 0);
    FontRecord pinFontRecord = preview_.appearance.pinConnection;
    platform::Font pinFont = CreateFontFromRecord(pinFontRecord);
    // Dividing by the scale makes the text grow with the picture: a height of 10 becomes 20 pixels
    // at scale 0.5.
    pinFont.height = static_cast<int>(std::lround(pinFont.height / s));
    dc.SetFont(pinFont);
    dc.SetBkOpaque(false);
    for (int pin = 0; pin < d.PinCount(); ++pin) {
        const ComponentPin& p = d.pins[static_cast<size_t>(pin)];
        // Pins are stored in grid steps of 8 drawing units, while name offsets are in drawing
        // units and are therefore added after the multiplication.
        int32_t px = p.x * 8, py = p.y * 8;
        if (rotation) {
            const Point32 r = RotateOffset(rotation, px, py);
            px = r.x;
            py = r.y;
        }
        const platform::Point c = painter.ToPixel(px, py);
        // Four drawing units to each side, the same reach HitPin uses, so the handle shows where a
        // click counts: 8 pixels at scale 0.5. Zoomed out, it never gets smaller than 2 pixels.
        const int half = std::max(2, static_cast<int>(std::lround(4 / s)));
        dc.SetPen(platform::Pen::Solid(pinColour));
        dc.SetBrush(platform::Brush::Null());
        dc.Rectangle({c.x - half, c.y - half, c.x + half + 1, c.y + half + 1});
        if (id == kCePinPane) {
            const std::string name = GetPinName(d, pin);
            const platform::Size size = dc.TextExtent(name);
            // The name's offset marks its lower left corner, so the text is drawn one text height
            // above that point. PinNameRect uses the same corner for hit tests.
            const platform::Point at = painter.ToPixel(px + p.nameDx, py + p.nameDy);
            dc.SetTextColor(platform::Rgb(0, 0, 160));
            dc.TextOut({at.x, at.y - size.cy}, name);
        }
    }
    // The attribute texts of the text panes, as a placed part shows them.
    const bool texts = id != kCePinPane && d.type != CT_SHORT && d.type != CT_GROUND && d.type != CT_JUMPER;
    if (texts)
        for (const AttrNode& a : previewPart_->attrs) {
            if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN)) continue;
            platform::Font font = CreateFontFromRecord(ToFontRecord(a.font));
            font.height = static_cast<int>(std::lround(font.height / s));
            // Rounding could leave a height of 0 for a small font in a zoomed-out picture.
            if (font.height == 0) font.height = -1;
            dc.SetFont(font);
            dc.SetTextColor(platform::Rgb(0, 0, 0));
            dc.TextOut(painter.ToPixel(a.dx, a.dy), AttrDisplayText(a));
        }
    dc.SetSmoothing(false);
    dc.ResetClip();
}

platform::Rect CComponentEditorDlg::PinNameRect(int pin) const {
    const ComponentDef& d = *selected_;
    const ComponentPin& p = d.pins[static_cast<size_t>(pin)];
    // Text can be measured only with a drawing context, and a mouse event has none, so a one-pixel
    // image lends one. The font is not divided by the scale here, because the result is in drawing
    // units.
    platform::Image scratch(1, 1);
    platform::DrawContext dc(scratch);
    dc.SetFont(CreateFontFromRecord(preview_.appearance.pinConnection));
    const platform::Size size = dc.TextExtent(GetPinName(d, pin));
    const int left = p.x * 8 + p.nameDx, bottom = p.y * 8 + p.nameDy;
    return {left, bottom - size.cy, left + size.cx, bottom};
}

int CComponentEditorDlg::HitPinName(platform::Point p) const {
    for (int pin = 0; pin < selected_->PinCount(); ++pin) {
        const Rect r = PinNameRect(pin);
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) return pin;
    }
    return -1;
}

int CComponentEditorDlg::HitPin(platform::Point p) const {
    // When handles overlap, the pin with the lowest number is found. The reach is 4 drawing units
    // each way, half a grid step.
    for (int pin = 0; pin < selected_->PinCount(); ++pin) {
        const ComponentPin& q = selected_->pins[static_cast<size_t>(pin)];
        if (std::abs(p.x - q.x * 8) <= 4 && std::abs(p.y - q.y * 8) <= 4) return pin;
    }
    return -1;
}

void CComponentEditorDlg::OnControlMouse(int id, const platform::MouseEvent& event) {
    if (closing_) return;
    // Tree events are passed on even with a group selected; the panes need a component, and their
    // handlers use selected_ without testing it.
    if (id == kCeTree) {
        OnTreeMouse(event);
        return;
    }
    if (!selected_) return;
    if (id == kCePinPane) OnPinPaneMouse(event);
    else if (id == kCeTextPane0 || id == kCeTextPane1) OnTextPaneMouse(id, event);
}

void CComponentEditorDlg::OnTextPaneMouse(int id, const platform::MouseEvent& event) {
    using platform::MouseAction;
    const bool press = event.action == MouseAction::LeftDown;
    const bool drag = event.action == MouseAction::Move && (event.flags & platform::kLeftButton) && textDrag_;
    if (event.action == MouseAction::LeftUp) textDrag_ = false;
    if (!press && !drag) return;
    if (press) {
        // One step for the whole drag: the press saves the state, and the moves that follow only
        // change the offsets.
        PushUndo();
        textDrag_ = true;
    }
    // Removes the 2-pixel frame, so the point counts from the inner corner that the drawing starts
    // from.
    const platform::Point p = PanePointToDrawing(id, {event.point.x - 2, event.point.y - 2});
    // The first two values place the texts of the unrotated part, the next two those of the
    // rotated part, so the panes do not disturb each other.
    int16_t* offsets = selected_->labelOffsets + (id == kCeTextPane1 ? 2 : 0);
    offsets[0] = static_cast<int16_t>(std::clamp(p.x, -1000, 1000));
    offsets[1] = static_cast<int16_t>(std::clamp(p.y, -1000, 1000));
    modified_ = true;
    InvalidateItem(id);
}

void CComponentEditorDlg::OnPinPaneMouse(const platform::MouseEvent& event) {
    using platform::MouseAction;
    ComponentDef& d = *selected_;
    const platform::Point pixel{event.point.x - 2, event.point.y - 2};
    switch (event.action) {
    case MouseAction::RightDown:
        panning_ = true;
        // Stores where the pointer would be at zero pan, so each move can work out the pan afresh.
        // At scale 0.5 with a pan of 10, a press at 100 stores 80; moving to 120 gives (120 - 80)
        // * 0.5 = 20, a shift of 10 units for 20 pixels.
        panStart_ = {static_cast<int>(pixel.x - pan_.x / scale_), static_cast<int>(pixel.y - pan_.y / scale_)};
        return;
    case MouseAction::RightUp:
        panning_ = false;
        return;
    case MouseAction::LeftDown:
    case MouseAction::LeftDouble: {
        const platform::Point p = PanePointToDrawing(kCePinPane, pixel);
        dragPin_ = dragName_ = -1;
        // The undo step waits for the first real movement, so a plain click on a pin leaves
        // nothing to undo.
        firstMove_ = true;
        const int pin = HitPin(p), name = HitPinName(p);
        // A handle wins over a name lying on top of it, and both win over the sides of the macro
        // box, which are tested only when nothing else was hit.
        if (pin < 0 && name >= 0) {
            dragName_ = name;
            const Rect r = PinNameRect(name);
            // The distance from the pointer to the name's lower left corner, kept so that the name
            // does not jump to the pointer when the drag begins.
            nameGrab_ = {r.left - p.x, r.bottom - p.y};
        } else {
            dragPin_ = pin;
        }
        const int hit = pin >= 0 ? pin : name;
        outlineEdges_ = hit < 0 ? HitMacroBoxEdges(p) : 0;
        if (outlineEdges_) {
            // A side or corner of the macro's box: the drag resizes the box.
            PushUndo();
            firstMove_ = false;
            return;
        }
        if (hit < 0) {
            // Only the single press on an empty spot adds a pin; otherwise a double click there
            // would open the dialog a second time.
            if (HasUserPinNames(d.type) && event.action == MouseAction::LeftDown) RunPinDialog(-1, p);
            return;
        }
        if (event.action == MouseAction::LeftDouble) {
            // The dialog may delete or reorder pins, after which a remembered pin number could
            // mean another pin.
            dragPin_ = dragName_ = -1;
            if (HasUserPinNames(d.type)) RunPinDialog(hit, p);
            else ReportMessage("PE", static_cast<platform::Window*>(this), kMsgPinNamesFixed);
        }
        return;
    }
    case MouseAction::Move: {
        if (panning_ && (event.flags & platform::kRightButton)) {
            pan_ = {static_cast<int>((pixel.x - panStart_.x) * scale_), static_cast<int>((pixel.y - panStart_.y) * scale_)};
            InvalidateItem(kCePinPane);
            return;
        }
        if ((event.flags & platform::kLeftButton) && outlineEdges_) {
            DragMacroBox(PanePointToDrawing(kCePinPane, pixel));
            return;
        }
        if (!(event.flags & platform::kLeftButton) || (dragPin_ < 0 && dragName_ < 0)) return;
        const platform::Point p = PanePointToDrawing(kCePinPane, pixel);
        if (firstMove_) {
            PushUndo();
            firstMove_ = false;
        }
        if (dragPin_ >= 0) {
            ComponentPin& q = d.pins[static_cast<size_t>(dragPin_)];
            const int16_t oldX = q.x, oldY = q.y;
            // SnapToGrid gives grid steps, not drawing units: 11 becomes 1, 12 becomes 2 and -12
            // becomes -2.
            q.x = static_cast<int16_t>(SnapToGrid(p.x));
            q.y = static_cast<int16_t>(SnapToGrid(p.y));
            // A macro's pin must stay outside its box, or its line to the box has no length.
            if (d.shape == AutoMacroShape && q.x >= d.macroBox[0] && q.x <= d.macroBox[2] && q.y >= d.macroBox[1] &&
                q.y <= d.macroBox[3]) {
                q.x = oldX;
                q.y = oldY;
            }
        } else {
            ComponentPin& q = d.pins[static_cast<size_t>(dragName_)];
            // The pointer plus the stored distance gives the name's new corner; the offset is what
            // remains after the pin's own position, so the name later moves along with its pin.
            q.nameDx = static_cast<int16_t>(p.x + nameGrab_.x - q.x * 8);
            q.nameDy = static_cast<int16_t>(p.y + nameGrab_.y - q.y * 8);
        }
        modified_ = true;
        RepaintPanes();
        return;
    }
    case MouseAction::LeftUp:
        dragPin_ = dragName_ = -1;
        outlineEdges_ = 0;
        return;
    default: return;
    }
}

// The sides of the automatic macro box within reach of a drawing point (a corner gives
// two); 0 off the box's outline and for other shapes. The inside of the box is no side.
int CComponentEditorDlg::HitMacroBoxEdges(platform::Point p) const {
    const ComponentDef& d = *selected_;
    if (d.shape != AutoMacroShape) return 0;
    const int l = d.macroBox[0] * 8, t = d.macroBox[1] * 8, r = d.macroBox[2] * 8, b = d.macroBox[3] * 8;
    constexpr int reach = 4;
    // A box without width or height has no sides that could be told apart.
    if (l == r || t == b) return 0;
    if (p.x < l - reach || p.x > r + reach || p.y < t - reach || p.y > b + reach) return 0;
    int edges = 0;
    // For a box from 0 to 48 each way, the point (47, 2) lies within 4 of the right and the top
    // side, so both bits are set and the drag moves that corner.
    if (std::abs(p.x - l) <= reach) edges |= kEdgeLeft;
    if (std::abs(p.x - r) <= reach) edges |= kEdgeRight;
    if (std::abs(p.y - t) <= reach) edges |= kEdgeTop;
    if (std::abs(p.y - b) <= reach) edges |= kEdgeBottom;
    return edges;
}

// The grabbed sides follow the point on the grid, the box keeping at least one grid step
// each way; the pins beyond a moved side move with it, so their leads keep their length.
void CComponentEditorDlg::DragMacroBox(platform::Point p) {
    ComponentDef& d = *selected_;
    int16_t* box = d.macroBox;
    const int gx = SnapToGrid(p.x), gy = SnapToGrid(p.y);
    // The pins are compared with the sides as they were before this move. Compared with the new
    // ones, a pin that the moving side has just passed would count as lying within the box and be
    // left behind.
    const int16_t old[4] = {box[0], box[1], box[2], box[3]};
    // A side stops one step short of the opposite one: with the right side at 6, dragging the left
    // side to 9 leaves it at 5.
    if (outlineEdges_ & kEdgeLeft) box[0] = static_cast<int16_t>(std::min(gx, box[2] - 1));
    if (outlineEdges_ & kEdgeRight) box[2] = static_cast<int16_t>(std::max(gx, box[0] + 1));
    if (outlineEdges_ & kEdgeTop) box[1] = static_cast<int16_t>(std::min(gy, box[3] - 1));
    if (outlineEdges_ & kEdgeBottom) box[3] = static_cast<int16_t>(std::max(gy, box[1] + 1));
    for (ComponentPin& pin : d.pins) {
        // The pin moves by as much as its side. If the left side goes from 0 to -2, a pin at -3
        // goes to -5; a pin between the old sides keeps its x.
        if (pin.x < old[0]) pin.x = static_cast<int16_t>(pin.x + box[0] - old[0]);
        else if (pin.x > old[2]) pin.x = static_cast<int16_t>(pin.x + box[2] - old[2]);
        if (pin.y < old[1]) pin.y = static_cast<int16_t>(pin.y + box[1] - old[1]);
        else if (pin.y > old[3]) pin.y = static_cast<int16_t>(pin.y + box[3] - old[3]);
    }
    modified_ = true;
    RepaintPanes();
}

// The output pin that pairs with a PINDLY input pin (or the input of an output pin): the
// pins read inputs, reference, enable, then outputs, so input k pairs with output
// k + inputs + references + enables. -1 for a pin of no pair.
int CComponentEditorDlg::FindPinPair(int pin) const {
    const ComponentDef& d = *selected_;
    // With 3 inputs, 1 reference and 1 enable pin the distance is 5, so input 1 pairs with pin 6
    // and pin 6 with input 1. This holds only while the pins are in the order that GroupPinsByKind
    // makes.
    const int inputs = CountPinsOfKind(d, 'i'), skip = inputs + CountPinsOfKind(d, 'r') + CountPinsOfKind(d, 'e');
    const char kind = static_cast<char>(std::tolower(static_cast<unsigned char>(GetPinKind(d, pin))));
    const int other = kind == 'i' ? pin + skip : kind == 'o' ? pin - skip : -1;
    return other >= 0 && other < d.PinCount() ? other : -1;
}

// The pin dialog for a new pin (pin -1, at the click) or an existing one.
void CComponentEditorDlg::RunPinDialog(int pin, platform::Point click) {
    ComponentDef& d = *selected_;
    std::vector<std::pair<char, const char*>> kinds;
    const bool subckt = d.type == CT_MACRO || d.type == CT_SUBCKT;
    char kind = pin >= 0 ? static_cast<char>(std::tolower(static_cast<unsigned char>(GetPinKind(d, pin)))) : LastPinKind;
    bool pair = false;
    int partner = -1;  // the output pin of an existing pair
    if (subckt) {
        kinds = {{'a', "Analog"}, {'d', "Digital"}};
        // The last kind used may come from a component of another type; if its letter is not
        // offered here, the first kind of the list takes its place.
        if (kind != 'a' && kind != 'd') kind = 'a';
    } else if (d.type == CT_LOGICEXP) {
        kinds = {{'i', "Input"}, {'o', "Output"}};
        if (kind != 'i' && kind != 'o') kind = 'i';
    } else if (d.type == CT_PINDLY) {
        if (pin < 0) {
            // A new path (an input and its output), enable or reference pin.
            pair = true;
            kinds = {{'p', "Path"}, {'e', "Enable"}, {'r', "Reference"}};
            if (kind != 'e' && kind != 'r') kind = 'p';
        } else if (kind == 'i' || kind == 'o') {
            pair = true;
            partner = FindPinPair(pin);
            // From here on pin is the input and partner the output, whichever of the two was
            // clicked. An output without an input leaves pin at -1, which is why the tests below
            // look at both numbers.
            if (kind == 'o') std::swap(pin, partner);
        } else {
            kinds = {{'e', "Enable"}, {'r', "Reference"}};
        }
    }
    PinAnswer answer;
    answer.kind = kind;
    if (pin >= 0) {
        answer.name = GetPinName(d, pin);
        if (partner >= 0) answer.output = GetPinName(d, partner);
        if (subckt && PinHasSecondName(d, pin)) {
            answer.second = GetPinSecondName(d, pin);
            answer.hidden = true;
        }
    }
    const bool existingPair = pair && (pin >= 0 || partner >= 0);
    // The type decides the form of the dialog: the hidden pin fields for Macro and Subckt, the
    // second name for a path, and Delete only for a pin that exists.
    CPinNameDlg dialog(this, kinds, subckt, pin >= 0 || partner >= 0, pair, answer);
    const int result = dialog.DoModal();
    if (result == kPinDelete && (pin >= 0 || partner >= 0)) {
        PushUndo();
        // A path goes whole: its output, then its input.
        if (partner >= 0) d.pins.erase(d.pins.begin() + partner);
        // Erasing the output first moves the later pins down by one. With the output at 0 and the
        // input at 3, the input has to be erased at 2; with the output at 6 and the input at 1,
        // the 1 still holds.
        if (pin >= 0) d.pins.erase(d.pins.begin() + (partner >= 0 && partner < pin ? pin - 1 : pin));
        modified_ = true;
    } else if (result == 1 && existingPair) {
        PushUndo();
        // A name left empty keeps the old one, and input and output are treated separately, so one
        // of them can be renamed alone.
        if (!answer.name.empty() && pin >= 0) SetPinName(d, pin, 'i', answer.name, nullptr);
        if (!answer.output.empty() && partner >= 0) SetPinName(d, partner, 'o', answer.output, nullptr);
        modified_ = true;
    } else if (result == 1 && !answer.name.empty()) {
        PushUndo();
        // The second name counts only when the box is checked and the field is filled; otherwise a
        // null pointer tells SetPinName that there is none.
        const std::string* second = subckt && answer.hidden && !answer.second.empty() ? &answer.second : nullptr;
        if (pin < 0) {
            const int16_t gx = static_cast<int16_t>(SnapToGrid(click.x)), gy = static_cast<int16_t>(SnapToGrid(click.y));
            if (answer.kind == 'p') {
                // The output pin one grid step below the input.
                ComponentPin output;
                output.x = gx;
                output.y = static_cast<int16_t>(gy + 1);
                d.pins.push_back(output);
                // Without a name of its own the output takes the input's with "_O" added, so "A"
                // gives "A_O". Both pins go to the end of the list, and GroupPinsByKind then makes
                // each the last of its kind, which keeps them a pair.
                SetPinName(d, d.PinCount() - 1, 'o', answer.output.empty() ? answer.name + "_O" : answer.output, nullptr);
                answer.kind = 'i';
                LastPinKind = 'i';
            } else if (answer.kind) {
                LastPinKind = answer.kind;
            }
            ComponentPin fresh;
            fresh.x = gx;
            fresh.y = gy;
            d.pins.push_back(fresh);
            pin = d.PinCount() - 1;
        }
        SetPinName(d, pin, answer.kind, answer.name, second);
        modified_ = true;
    } else {
        return;
    }
    // Adding, deleting or renaming may have disturbed the order by kind, on which FindPinPair
    // depends, so the pins are grouped before the controls are shown.
    GroupPinsByKind();
    UpdateControls();
}

// LOGICEXP and PINDLY keep their pins by kind: inputs, then reference, enable and output
// pins, each kind in its own order.
void CComponentEditorDlg::GroupPinsByKind() {
    ComponentDef& d = *selected_;
    if (d.type != CT_LOGICEXP && d.type != CT_PINDLY) return;
    // Each pass moves one kind to the end and keeps the order within both parts. From o1 i1 e1 r1
    // i2 the passes give o1 i1 e1 i2 r1, then o1 i1 i2 r1 e1, then i1 i2 r1 e1 o1. The kind is the
    // first letter of the pin's text; a pin without text stays in front.
    for (char letter : {'r', 'e', 'o'}) {
        std::stable_partition(d.pins.begin(), d.pins.end(), [letter](const ComponentPin& p) {
            return p.text.empty() || std::tolower(static_cast<unsigned char>(p.text[0])) != letter;
        });
    }
}

// ---- Info ----

void CComponentEditorDlg::OnInfo() {
    OpenInfoWindow(this);
    ShowInfo();
}

// The Info window, when open, follows the selection.
void CComponentEditorDlg::ShowInfo() {
    // A component or a library root has something to show; any other group empties the window.
    if (!InfoWindow) return;
    if (selected_) {
        ShowComponentInfo(selected_);
    } else if (ComponentGroup* g = SelectedGroup(); g && !g->parent) {
        ShowLibraryInfo(ComponentLibraryTable()[static_cast<size_t>(groupLibrary_)]);
    } else {
        ShowComponentInfo(nullptr);
    }
}

// ---- closing ----

void CComponentEditorDlg::MarkPlacedParts(int step) {
    // Works in three steps that OnClose and OnInitDialog call in order. Step 1 notes the component
    // name in each part, step 2 finds the component again by that name, and step 3 removes the
    // notes. Step 2 runs only after changes, since without them the records are still the same.
    ForEachPlacedPart([this, step](CircuitObject& o) {
        if (step == 1) {
            AttrNode& a = o.SetAttr(ATTR_COMPTEMPNAME, o.def->name);
            a.flags = static_cast<uint16_t>(AF_HIDDEN | kAttrTemporary);
            if (const PartOutline* own = o.outline.get()) {
                // Only parts with a box of their own need the pin names: RebindBoxPins uses them
                // to tell which stored point belongs to which pin. The shorter of the two pin
                // lists sets the limit.
                std::vector<std::string>& names = boxPinNames_[&o];
                for (int pin = 0; pin < static_cast<int>(own->pins.size()) && pin < o.def->PinCount(); ++pin)
                    names.push_back(GetPinName(*o.def, pin));
            }
            return;
        }
        if (step == 3) {
            DropHiddenAttrs(o);
            return;
        }
        if (o.def == &MissingComponentPlaceholder()) return;
        const AttrNode* a = o.FindAttr(ATTR_COMPTEMPNAME);
        auto renamed = renamedParts_.find(&o);
        // A name noted by a rename goes before the one from the opening, which no component may
        // carry any more.
        const std::string* name = renamed != renamedParts_.end() ? &renamed->second : a ? &a->value : nullptr;
        ComponentDef* def = name ? FindComponentByName(*name, nullptr, true) : nullptr;
        // A part whose component is gone takes the current component, or the placeholder when
        // there is none, so that o.def is never left pointing at a deleted record.
        o.def = def ? def : CurrentComponent ? CurrentComponent : &MissingComponentPlaceholder();
        o.attrsChanged = 1;
        RebindBoxPins(o);
    });
    if (step == 3) {
        boxPinNames_.clear();
        renamedParts_.clear();
    }
}

// Parts that show the component now carry its new name (the libraries keep the record
// when the changes are saved; a deleted record is never renamed, so no part follows it).
void CComponentEditorDlg::NoteRenamedParts(const ComponentDef& def) {
    // Compares record addresses, which stay the same while the editor is open. A second rename
    // overwrites the first note, so the latest name counts.
    ForEachPlacedPart([this, &def](CircuitObject& o) {
        if (o.def == &def) renamedParts_[&o] = def.name;
    });
}

// A part with its own box takes the pins of its definition as they are now: a pin it had
// before keeps its point (found by name, as the circuit file reader finds it), a new pin
// comes where the definition has it; the box stays. Drawn with a shape, it has no box.
void CComponentEditorDlg::RebindBoxPins(CircuitObject& o) {
    const PartOutline* own = o.outline.get();
    if (!own) return;
    if (o.def->shape != AutoMacroShape) {
        o.outline = OwnedOutline();
        return;
    }
    // The new outline is built apart from the old one, because own points into o.outline and its
    // points are still being read until Set replaces them.
    PartOutline outline;
    if (!BuildPartOutline(o, outline)) return;
    const std::vector<std::string>& names = boxPinNames_[&o];
    std::copy(std::begin(own->box), std::end(own->box), outline.box);
    for (int pin = 0; pin < static_cast<int>(outline.pins.size()); ++pin) {
        const std::string name = GetPinName(*o.def, pin);
        // The same position is tried first, so two pins with the same name each keep their own
        // point; only then is the whole list searched. No match leaves -1, and the pin stays where
        // the definition put it.
        int was = pin < static_cast<int>(names.size()) && EqualNoCase(names[static_cast<size_t>(pin)], name) ? pin : -1;
        for (int i = 0; was < 0 && i < static_cast<int>(names.size()); ++i)
            if (EqualNoCase(names[static_cast<size_t>(i)], name)) was = i;
        if (was >= 0) outline.pins[static_cast<size_t>(pin)] = own->pins[static_cast<size_t>(was)];
    }
    // The box was copied over and points were exchanged after the outline was built, so its bounds
    // have to be worked out again.
    ComputeOutlineBounds(outline);
    o.outline.Set(outline);
}

void CComponentEditorDlg::EnsureCurrentComponent() {
    ComponentDef* c = CurrentComponent;
    if (c == &MissingComponentPlaceholder()) c = nullptr;
    // Keeps the current component only if it is still in a library, has a shape and is not a
    // CT_SHORT. Otherwise the first component that qualifies is taken, passing over libraries
    // without a file name. The result may be null; OnClose then falls back on the placeholder.
    if (!(c && c->shape && c->type != CT_SHORT && FindLibraryOfComponent(c))) {
        c = nullptr;
        for (ComponentLibrary& lib : ComponentLibraryTable()) {
            if (lib.fileName.empty()) continue;
            for (auto& d : lib.components)
                if (d->shape && d->type != CT_SHORT) {
                    c = d.get();
                    break;
                }
            if (c) break;
        }
        CurrentComponent = c;
    }
    // The Shape Editor opens next on the current component's shape.
    if (c && c->shape != AutoMacroShape) SetEditorShape(c->shape);
}

void CComponentEditorDlg::OnClose() {
    if (closing_) return;
    // Comes before the test of modified_, so that text typed just before closing counts as a
    // change.
    CommitFocusedEdit();
    int answer = 0;
    if (modified_) {
        answer = ReportMessage("PSE", static_cast<platform::Window*>(this), kStyleYesNoCancel | kIconQuestion,
                               kMsgSaveChanges);
        // Cancel leaves before anything has been taken apart, and the editor goes on as it was.
        // From the next line on there is no way back.
        if (answer != kButtonYes && answer != kButtonNo) return;
    }
    closing_ = true;
    rebuilding_ = true;
    // The Info window belongs to the editor's screen.
    CloseInfoWindow();
    for (int item : TreeChildren(kCeTree, 0)) DeleteTreeItem(kCeTree, item);
    entries_.clear();
    entryItems_.clear();
    // The selected component and the preview's link are dropped before the libraries are saved or
    // loaded again, as that may destroy the record they point at.
    selected_ = nullptr;
    previewPart_->def = nullptr;
    auto& table = ComponentLibraryTable();
    // Libraries removed from the list during the session come back first, so the loop below treats
    // them like the rest.
    if (answer == kButtonNo) RestoreRemovedLibraries();
    if (modified_) {
        // Keep a library that has a file name (Yes), or that had one when the editor opened (No).
        for (size_t i = 0; i < table.size();) {
            ComponentLibrary& lib = table[i];
            const bool keep = answer == kButtonYes ? !lib.fileName.empty() : !lib.fileNameBeforeEditing.empty();
            if (!keep) {
                // The index stays where it is after a removal, since the next library has moved
                // into this place.
                RemoveComponentLibrary(static_cast<int>(i));
                continue;
            }
            if (answer == kButtonNo) lib.fileName = lib.fileNameBeforeEditing;
            // Takes the place of the file name shown while editing, before the library is saved or
            // loaded.
            lib.root.name = "Component";
            ++i;
        }
        if (answer == kButtonYes) {
            SaveComponentLibraries();
            if (!CurrentComponent) CurrentComponent = &MissingComponentPlaceholder();
        } else {
            // Loading replaces the component records, so the old pointer must not be used in step
            // 2; the remembered name restores the choice further down.
            CurrentComponent = nullptr;
            // Reloaded: the names the files hold are those of the opening.
            renamedParts_.clear();
            LoadComponentLibraries();
        }
        // The cache may refer to the records as they were before, so it is emptied before the
        // parts are bound to the new ones.
        ClearComponentDefCache();
        MarkPlacedParts(2);
    } else {
        for (ComponentLibrary& lib : table) lib.root.name = "Component";
    }
    // During the session the mark meant that a circuit uses the component. That meaning ends with
    // the editor.
    ClearComponentWrittenMarks();
    // The editor dropped the indexes whenever it rebuilt the tree; they are built again now that
    // names and order are final.
    for (ComponentLibrary& lib : table) BuildComponentIndex(lib, -1, true);
    previewPart_ = nullptr;
    preview_.objects.clear();
    MarkPlacedParts(3);
    // Brings back the component chosen last, by name because its record may be a new one. If it no
    // longer exists, the next call settles on another.
    if (!rememberedName_.empty())
        if (ComponentDef* d = FindComponentByName(rememberedName_, nullptr, true)) CurrentComponent = d;
    EnsureCurrentComponent();
    if (!CurrentComponent) CurrentComponent = &MissingComponentPlaceholder();
    for (CDraw* draw : ViewList())
        if (auto* view = dynamic_cast<CCirDraw*>(draw)) view->Invalidate();
    EndDialogSavePos(1);
}

void RunComponentEditor() {
    // The package list is emptied before the editor runs and parsed again afterwards. The inner
    // braces destroy the dialog first, so nothing of it remains when the globals are reset and the
    // list is read.
    ClearPackageList();
    {
        CComponentEditorDlg editor;
        editor.DoModal();
    }
    OpenComponentEditor = nullptr;
    SetComponentEditorOpen(false);
    ParsePackageList(PackageList());
}

}  // namespace ob7
