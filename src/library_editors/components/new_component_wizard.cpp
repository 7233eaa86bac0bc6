/*
 * Collects the description of one new component over a row of wizard pages and hands it to the
 * caller, adding nothing to a library itself. The pages write into one shared NewComponentResult,
 * each storing its part when the user presses Next. The type chosen early steers the rest: it
 * decides whether the file and name assignment pages are visited, which shapes are offered and
 * which display boxes are enabled. Pages that depend on it refresh themselves on activation, since
 * the user can go back and change it. The result counts only when RunNewComponentWizard returns
 * true.
 */
#include "library_editors/components/new_component_wizard.h"

#include "libraries/attribute_ids.h"
#include "foundation/file_safety.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "library_editors/components/import_wizard.h"
#include "libraries/library_text.h"
#include "libraries/shape.h"
#include "netlist/subckt_library_scan.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

enum : int { kMsgNeedName = 12617, kMsgNameTaken = 13621 };
// Positions of the pages in the order RunNewComponentWizard adds them; the two must change
// together. OnWizardNext and OnWizardBack return them to jump. 0 means the neighbouring page in
// order, so kName cannot be a jump target.
enum Page : int { kName, kDefinition, kFile, kShape, kMemo, kPalette, kDisplay, kAssign, kFinish };
// The row number is what gets stored in the component's palette bits, so the order of the names
// matters.
constexpr const char* kWizardPaletteNames[10] = {"None", "Analog Primitives", "Analog Library", "Digital Primitives",
                                           "Digital Library", "Animation", "Filters", "User 1", "User 2", "User 3"};

// The file name last entered, offered again the next time the wizard runs.
std::string LastWizardFile;
RememberedPosition WizardPosition;

// Gives an empty string for id 0 and for an id without a name, which lets the callers choose their
// own fallback caption.
std::string WizardAttrName(int id) {
    const char* name = id ? AttributeIdName(id) : nullptr;
    return name ? name : "";
}

platform::DialogTemplate PageTemplate(int id, const char* caption, std::vector<platform::ControlSpec> controls) {
    return {id, caption, {300, 130}, std::move(controls)};
}

// Base of the pages. It holds only a reference to the caller's result, so a value stored by one
// page is at once visible to the others.
class CNewPage : public CPropertyPage2 {
public:
    CNewPage(platform::DialogTemplate t, NewComponentResult& r) : CPropertyPage2(std::move(t)), r_(r) {}

protected:
    ComponentDef& Def() { return r_.def; }
    // Asked anew at each use, because the type may have changed since the page was last shown.
    bool NeedsFile() const { return TypeNeedsFile(r_.def.type); }
    NewComponentResult& r_;
};

class CNameWizardPage : public CNewPage {
public:
    explicit CNameWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12601, "Name", {
              {ControlKind::Static, 100, "The name of the new component:", Rect{8, 8, 292, 18}},
              {ControlKind::Edit, kNwName, "", Rect{8, 20, 200, 32}}}), r) {}
    // An empty or taken name keeps the user here. The file page later looks for a subcircuit of
    // exactly this name, apart from letter case.
    int OnWizardNext() override {
        const std::string name = Trimmed(ItemText(kNwName));
        const int refusal = name.empty() ? kMsgNeedName : FindComponentByName(name, nullptr, false) ? kMsgNameTaken : 0;
        if (refusal) {
            ReportMessage("PE", static_cast<platform::Window*>(this), refusal);
            FocusItem(kNwName);
            return -1;
        }
        Def().name = name;
        return 0;
    }
};

class CDefinitionWizardPage : public CNewPage {
public:
    explicit CDefinitionWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12600, "Definition", {
              {ControlKind::Static, 100, "The definition (type) of the component:", Rect{8, 8, 292, 18}},
              {ControlKind::ListBox, kNwDefinition, "", Rect{8, 20, 200, 124}, platform::kCtlSorted}}), r) {}
    bool OnInitDialog() override {
        CNewPage::OnInitDialog();
        for (int type = 0; type < kComponentTypeCount; ++type) {
            const ComponentTypeRow& row = ComponentTypeTable[type];
            // Types without a definition name cannot be shown, and arrayed gates are left out of
            // the choice.
            if (!row.definitionName || !*row.definitionName || (row.pinSchemeFlags & PSF_ARRAYED_GATE)) continue;
            // The list is sorted, so a row number says nothing about the type; the type number
            // travels with the row as item data.
            SetItemData(kNwDefinition, AddString(kNwDefinition, row.definitionName), type);
        }
        return true;
    }
    // Selects the row of the current type: on the first visit the subcircuit type set by
    // RunNewComponentWizard, later the user's own choice.
    bool OnSetActive() override {
        for (int i = 0; i < ItemCount(kNwDefinition); ++i)
            if (ItemData(kNwDefinition, i) == Def().type) SetCurSel(kNwDefinition, i);
        return true;
    }
    int OnWizardNext() override {
        const int row = CurSel(kNwDefinition);
        // With no row selected the type stays as it was.
        if (row >= 0) Def().type = static_cast<int>(ItemData(kNwDefinition, row));
        // Forgets a shape picked on an earlier visit, so the shape page does not preselect one
        // that belonged to another type.
        Def().shape = nullptr;
        // Types that need no file go straight to the shapes; OnWizardBack of the shape page takes
        // the same shortcut in return.
        return NeedsFile() ? kFile : kShape;
    }
};

class CFileWizardPage : public CNewPage {
public:
    explicit CFileWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12608, "File", {
              {ControlKind::Static, kNwFilePrompt, "", Rect{8, 8, 292, 18}},
              {ControlKind::Edit, kNwFile, "", Rect{8, 20, 236, 32}},
              {ControlKind::PushButton, kNwBrowse, "Browse...", Rect{240, 19, 292, 33}},
              {ControlKind::CheckBox, kNwCopy, "Copy the above file to the library directory", Rect{8, 42, 292, 64}}}),
                   r) {
        OnCommand(kNwBrowse, [this](int) {
            std::string chosen = ItemText(kNwFile);
            if (FileOpenDialog(this, FirstDefaultFolder(kLibraryPath), chosen, 10122, "Component File") == 1 &&
                !chosen.empty())
                SetItemText(kNwFile, chosen);
        });
    }
    bool OnInitDialog() override {
        CNewPage::OnInitDialog();
        SetEditLimit(kNwFile, 260);
        SetItemText(kNwFile, LastWizardFile);
        SetItemText(kNwCopy, "Copy the above file to the library directory " + LibraryCopyFolder());
        // The copy box starts ticked in each run; unlike the file name it is not remembered.
        CheckButton(kNwCopy, 1);
        return true;
    }
    // The prompt depends on the type, so it is set on each activation and not once in
    // OnInitDialog.
    bool OnSetActive() override {
        const int type = Def().type;
        SetItemText(kNwFilePrompt, type == CT_SUBCKT   ? "Enter the name of the file containing the subckt."
                                   : type == CT_MACRO  ? "Enter the name of the macro file"
                                   : TypeHasModel(type) ? "Enter the name of the file containing the model statement."
                                                        : "");
        return true;
    }
    void OnControlNotify(int id, platform::Notify code) override {
        // With no file named there is nothing to copy, so the box is enabled only while the field
        // holds more than blanks.
        if (id == kNwFile && code == platform::Notify::Changed) EnableItem(kNwCopy, !Trimmed(ItemText(kNwFile)).empty());
    }
    int OnWizardNext() override {
        const std::string name = Trimmed(ItemText(kNwFile));
        // Remembered before any check, so even a name that is then refused comes back in the next
        // run.
        LastWizardFile = name;
        r_.file = name;
        r_.copy = IsButtonChecked(kNwCopy) != 0;
        ComponentDef& d = Def();
        // Drops what an earlier pass through this page left, so pins from a previously named file
        // cannot remain.
        d.data1 = d.data2 = 0;
        d.pins.clear();
        // The file is optional. A subcircuit then goes on without pins, and the shape page
        // compares it as such.
        if (name.empty()) return 0;
        std::string path = name;
        if (int code = ResolveFilePath(path, kLibraryPath)) {
            SetPendingMessageText(name.c_str());
            ReportMessage("PE", static_cast<platform::Window*>(this), code);
            return -1;
        }
        // Only a subcircuit takes its pins from the file; for a model or macro it is enough that
        // the file is found.
        if (d.type != CT_SUBCKT) return 0;
        // The subcircuit of the component's name gives the pins.
        std::string text;
        ReadTextFileWhole(path, text);
        // The loop keeps the temporary scan alive until it ends, so copying the pins out of it
        // here is valid.
        for (const ComponentDef& sub : ScanSpiceLibrary(text).subckts)
            if (EqualNoCase(sub.name, d.name)) {
                // These pins decide on the next page which existing components count as similar.
                d.pins = sub.pins;
                return 0;
            }
        // Without a subcircuit of that name the user stays here and can name another file or go
        // back to change the component's name.
        ReportMessage("PFs", static_cast<platform::Window*>(this), "Subckt %s not found in %s.", 'E', d.name.c_str(),
                      path.c_str());
        return -1;
    }
};

// The list and shapes_ run in parallel: the shape of list row n is shapes_[n]. Rows are added and
// removed only through Row and Clear, which keep the two in step.
class CShapeWizardPage : public CNewPage {
public:
    explicit CShapeWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12602, "Shape", {
              {ControlKind::ReportList, kNwShapes, "", Rect{8, 8, 292, 106}},
              {ControlKind::PushButton, kNwShowAll, "Show All", Rect{242, 110, 292, 124}}}), r) {
        OnCommand(kNwShowAll, [this](int) { ShowAll(); });
    }
    bool OnInitDialog() override {
        CNewPage::OnInitDialog();
        const int width = ListViewportWidth(kNwShapes);
        InsertColumn(kNwShapes, 0, "Shape", width / 4);
        InsertColumn(kNwShapes, 1, "Component Name", width / 4);
        InsertColumn(kNwShapes, 2, "Memo", width - width / 2);
        return true;
    }
    // Each shape once, through the first component like the new one.
    bool OnSetActive() override {
        Clear();
        ComponentDef& d = Def();
        ClearMarks();
        // Becomes the first row listed, unless the shape chosen on an earlier visit appears; then
        // that row takes over. Definition clears the shape, so this keeps a choice only when
        // coming back from a later page.
        int preselect = -1;
        for (ComponentLibrary& lib : ComponentLibraryTable())
            for (auto& c : lib.components) {
                if (!c->shape || c->shape == AutoMacroShape || c->shape->usedMark) continue;
                // For a subcircuit the type alone says little, so the pin names must agree as
                // well; for other types the type is enough.
                const bool similar = d.type == CT_SUBCKT ? c->type == CT_SUBCKT && c->SamePinNames(d) : c->type == d.type;
                if (!similar) continue;
                c->shape->usedMark = 1;
                const int row = Row(c->shape, c->name, c->memo);
                if (c->shape == d.shape || preselect < 0) preselect = row;
            }
        ClearMarks();
        // With nothing similar an empty list would leave no choice, so every shape is shown at
        // once.
        if (RowCount(kNwShapes) == 0) ShowAll();
        else SetCurSel(kNwShapes, preselect);
        return true;
    }
    int OnWizardBack() override { return NeedsFile() ? kFile : kDefinition; }
    int OnWizardNext() override {
        ComponentDef& d = Def();
        const int row = CurSel(kNwShapes);
        // No selected row, or one beyond the list, falls back to the default shape.
        Shape* shape = row >= 0 && row < static_cast<int>(shapes_.size()) ? shapes_[static_cast<size_t>(row)] : &DefaultShape();
        SetComponentShape(d, shape);
        // Takes over the pins and label offsets of the first component in the first library with
        // this shape and the same pin names. It comes after SetComponentShape so that these values
        // are the ones that stay.
        if (d.type == CT_SUBCKT && !ComponentLibraryTable().empty())
            for (auto& c : ComponentLibraryTable().front().components)
                if (c->type == CT_SUBCKT && c->shape == shape && c->SamePinNames(d)) {
                    d.pins = c->pins;
                    std::copy(std::begin(c->labelOffsets), std::end(c->labelOffsets), d.labelOffsets);
                    break;
                }
        return 0;
    }

private:
    // The marks sit on the shapes themselves, and the import wizard uses them too. They are
    // cleared before use and again afterwards.
    static void ClearMarks() {
        for (ShapeLibrary& lib : ShapeLibraryTable())
            for (auto& s : lib.shapes) s->usedMark = 0;
    }
    void Clear() {
        while (RowCount(kNwShapes) > 0) ResetContent(kNwShapes);
        shapes_.clear();
    }
    int Row(Shape* shape, const std::string& component, const std::string& memo) {
        const int row = RowCount(kNwShapes);
        InsertRow(kNwShapes, row, shape->name);
        SetCellText(kNwShapes, row, 1, component);
        SetCellText(kNwShapes, row, 2, memo);
        for (int c = 0; c < 3; ++c) SetCellEditable(kNwShapes, row, c, false);
        // Appended at the same moment as the list row; the index of both is the returned row.
        shapes_.push_back(shape);
        return row;
    }
    // Every shape a component uses, through its first component, then the others.
    void ShowAll() {
        // Replaces the similar components' rows, and the selection goes back to the first row.
        Clear();
        ClearMarks();
        for (ComponentLibrary& lib : ComponentLibraryTable())
            for (auto& c : lib.components)
                if (c->shape && c->shape != AutoMacroShape && c->shape != &DefaultShape() && !c->shape->usedMark) {
                    c->shape->usedMark = 1;
                    Row(c->shape, c->name, c->memo);
                }
        // The marks set in the loop above show which shapes are already listed. The rest get empty
        // component and memo cells; names containing a dot are left out.
        for (ShapeLibrary& lib : ShapeLibraryTable())
            for (auto& s : lib.shapes)
                if (!s->usedMark && s->name.find('.') == std::string::npos) Row(s.get(), "", "");
        ClearMarks();
        SetCurSel(kNwShapes, 0);
    }
    // Borrowed pointers; the shapes belong to the shape libraries.
    std::vector<Shape*> shapes_;
};

class CMemoWizardPage : public CNewPage {
public:
    explicit CMemoWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12603, "Memo", {
              {ControlKind::Static, 100, "A short description of the component:", Rect{8, 8, 292, 18}},
              {ControlKind::Edit, kNwMemo, "", Rect{8, 20, 292, 32}}}), r) {}
    int OnWizardNext() override {
        // An empty memo is accepted, but such a component is never used as a template by the
        // import wizard, which asks for a memo.
        Def().memo = Trimmed(ItemText(kNwMemo));
        return 0;
    }
};

class CPaletteWizardPage : public CNewPage {
public:
    explicit CPaletteWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12604, "Palette", {
              {ControlKind::Static, 100, "The component palette that lists it:", Rect{8, 8, 292, 18}},
              {ControlKind::ListBox, kNwPalette, "", Rect{8, 20, 160, 124}}}), r) {}
    bool OnInitDialog() override {
        CNewPage::OnInitDialog();
        for (const char* name : kWizardPaletteNames) AddString(kNwPalette, name);
        SetCurSel(kNwPalette, 0);
        return true;
    }
    int OnWizardNext() override {
        // No selection counts as row 0, "None".
        const int row = std::max(0, CurSel(kNwPalette));
        // Replaces the palette number and leaves the other flags alone: "Analog Library" is row 2,
        // so the palette bits become 2 and a set CM_SHOW_PART stays set.
        Def().mask = static_cast<uint16_t>((Def().mask & ~CM_PALETTE) | row);
        return 0;
    }
};

class CDisplayWizardPage : public CNewPage {
public:
    explicit CDisplayWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12605, "Display", {
              {ControlKind::CheckBox, kNwShowModel, "Display MODEL Attribute.", Rect{8, 8, 292, 20}},
              {ControlKind::CheckBox, kNwShowPart, "Display PART Attribute.", Rect{8, 24, 292, 36}},
              {ControlKind::CheckBox, kNwShowFirst, "Display Attribute.", Rect{8, 40, 292, 52}},
              {ControlKind::CheckBox, kNwPinNames, "Display Pin Names", Rect{8, 56, 292, 68}},
              {ControlKind::CheckBox, kNwPinNumbers, "Display Pin Numbers", Rect{8, 72, 292, 84}}}), r) {}
    bool OnInitDialog() override {
        CNewPage::OnInitDialog();
        // Matches the CM_SHOW_PART that RunNewComponentWizard puts into the mask at the start.
        CheckButton(kNwShowPart, 1);
        return true;
    }
    // Captions and enabled boxes follow the type. A type without a model attribute of its own
    // shows "MODEL", and one without a first attribute shows "N/A".
    bool OnSetActive() override {
        const int type = Def().type;
        const std::string model = TypeModelAttrId(type) ? WizardAttrName(TypeModelAttrId(type)) : "MODEL";
        SetItemText(kNwShowModel, "Display " + model + " Attribute.");
        EnableItem(kNwShowModel, TypeHasModel(type));
        EnableItem(kNwShowPart, TypeCanShowPart(type));
        const std::string first = WizardAttrName(TypeFirstAttrId(type));
        SetItemText(kNwShowFirst, first.empty() ? "N/A" : "Display " + first + " Attribute.");
        EnableItem(kNwShowFirst, TypeCanShowFirstAttr(type));
        return true;
    }
    int OnWizardNext() override {
        const std::pair<int, uint16_t> boxes[] = {{kNwShowModel, CM_SHOW_MODEL}, {kNwShowPart, CM_SHOW_PART},
                                                  {kNwShowFirst, CM_SHOW_FIRST_ATTR}, {kNwPinNames, CM_SHOW_PIN_NAMES},
                                                  {kNwPinNumbers, CM_SHOW_PIN_NUMBERS}};
        for (const auto& [id, bit] : boxes) {
            // Each bit is set or cleared explicitly, so a box unticked after going back takes its
            // flag away again.
            if (IsButtonChecked(id)) Def().mask |= bit;
            else Def().mask &= static_cast<uint16_t>(~bit);
        }
        // Assigning the component name concerns only types with a file; the others jump to the
        // last page.
        return NeedsFile() ? kAssign : kFinish;
    }
};

class CAssignWizardPage : public CNewPage {
public:
    explicit CAssignWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12606, "Assign Component Name", {
              {ControlKind::CheckBox, kNwAssign, "Assign Component Name.", Rect{8, 8, 292, 20}}}), r) {}
    // Names the attribute that would receive the component name, with "MODEL" where the type gives
    // none.
    bool OnSetActive() override {
        const std::string name = WizardAttrName(TypeAssignNameAttrId(Def().type));
        SetItemText(kNwAssign, "Assign Component Name to " + (name.empty() ? std::string("MODEL") : name) + ".");
        return true;
    }
    int OnWizardNext() override {
        // Cleared as well as set, for the same reason as the display flags: the page can be passed
        // more than once.
        if (IsButtonChecked(kNwAssign)) Def().mask |= CM_ASSIGN_NAME;
        else Def().mask &= static_cast<uint16_t>(~CM_ASSIGN_NAME);
        return 0;
    }
};

class CFinishWizardPage : public CNewPage {
public:
    explicit CFinishWizardPage(NewComponentResult& r)
        : CNewPage(PageTemplate(12607, "Finish", {
              {ControlKind::Static, 100, "Finish adds the component to the selected group.", Rect{8, 8, 292, 30}}}),
                   r) {}
    // Mirrors the choice made on leaving the display page, so Back never shows an assignment page
    // that was skipped.
    int OnWizardBack() override { return NeedsFile() ? kAssign : kDisplay; }
};

}  // namespace

// The one rule behind the wizard's two routes. The definition, shape, display and finish pages all
// ask it, so forward and backward jumps agree.
bool TypeNeedsFile(int type) { return TypeHasModel(type) || type == CT_SUBCKT || type == CT_MACRO; }

// Starts from an empty result, whatever the caller passed in. The pages refer to it while the
// sheet runs. After Cancel it still holds what was entered so far, so a caller should use it only
// when true is returned.
bool RunNewComponentWizard(platform::Window* owner, NewComponentResult& result) {
    result = NewComponentResult();
    result.def.type = CT_SUBCKT;
    result.def.mask = CM_SHOW_PART;
    CPropertySheet2 sheet("Component Wizard", &WizardPosition, nullptr, owner);
    CNameWizardPage name(result);
    CDefinitionWizardPage definition(result);
    CFileWizardPage file(result);
    CShapeWizardPage shape(result);
    CMemoWizardPage memo(result);
    CPaletteWizardPage palette(result);
    CDisplayWizardPage display(result);
    CAssignWizardPage assign(result);
    CFinishWizardPage finish(result);
    // The order here gives the pages their positions and must equal the Page enum: finish, added
    // ninth, is kFinish with the value 8.
    for (CPropertyPage2* page : std::initializer_list<CPropertyPage2*>{&name, &definition, &file, &shape, &memo,
                                                                         &palette, &display, &assign, &finish})
        sheet.AddPage(*page);
    sheet.SetWizardMode();
    return sheet.DoModal() == 1;
}

}  // namespace ob7
