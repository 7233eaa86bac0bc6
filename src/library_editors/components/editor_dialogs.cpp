/*
 * Runs the Sort, Move Parts and Parts List dialogs and carries out the work of the last two. Sort
 * only edits the shared settings behind CurrentSortSettings(). Move Parts changes the component
 * library table while it is open, so its caller learns of changes from a flag and not from how the
 * dialog closed. Parts List works in two steps: OnOK stores the choices and the file name, then a
 * separate call to Write builds the whole text in memory, saves it and shows it.
 */
#include "library_editors/components/editor_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "libraries/library_text.h"
#include "libraries/component_types.h"
#include "library_editors/components/component_editor.h"
#include "libraries/shape.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// One position for each dialog, handed by address to the CDialog2 constructor. They sit at file
// scope because they must outlive the dialog objects, which exist for one run only.
RememberedPosition SortPosition, MovePosition, PartsListPosition;

// ---- Sort ----

platform::DialogTemplate SortTemplate() {
    // Rect gives left, top, right, bottom: the group box ending at 194 in a dialog 200 wide leaves
    // the same margin of 6 as on its left. kCtlGroup on the first radio button of a box starts a
    // new group, so choosing a scope does not clear the chosen order.
    return {kSortTemplate, "Sort", {200, 122}, {
        {ControlKind::GroupBox, 100, "Order", Rect{6, 4, 194, 40}},
        {ControlKind::RadioButton, kSortAlpha, "Alphanumeric", Rect{14, 14, 120, 24}, platform::kCtlGroup},
        {ControlKind::RadioButton, kSortNatural, "Alphanumeric Plus", Rect{14, 26, 120, 36}},
        {ControlKind::GroupBox, 101, "Scope", Rect{6, 44, 194, 80}},
        {ControlKind::RadioButton, kSortLocal, "Local Group Only", Rect{14, 54, 120, 64}, platform::kCtlGroup},
        {ControlKind::RadioButton, kSortChildren, "Group And Children", Rect{14, 66, 120, 76}},
        {ControlKind::CheckBox, kSortPartNames, "Part Names", Rect{14, 86, 90, 96}},
        {ControlKind::CheckBox, kSortGroupNames, "Group Names", Rect{100, 86, 180, 96}},
        {ControlKind::DefPushButton, 1, "OK", Rect{86, 102, 136, 116}},
        {ControlKind::PushButton, 2, "Cancel", Rect{142, 102, 192, 116}},
    }};
}

class CSortDlg : public CDialog2 {
public:
    explicit CSortDlg(platform::Window* owner) : CDialog2(SortTemplate(), &SortPosition, owner) {}
    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        const SortSettings& s = CurrentSortSettings();
        CheckRadioButton(kSortAlpha, kSortNatural, s.by);
        CheckRadioButton(kSortLocal, kSortChildren, s.what);
        CheckButton(kSortPartNames, s.partNames ? 1 : 0);
        CheckButton(kSortGroupNames, s.groupNames ? 1 : 0);
        return true;
    }
    // Writes through the reference into the shared settings, and only here, so leaving by Cancel
    // keeps the earlier choice. Each radio pair is read from one button: if the first is not
    // checked, the second is taken.
    void OnOK() override {
        SortSettings& s = CurrentSortSettings();
        s.by = IsButtonChecked(kSortAlpha) ? kSortAlpha : kSortNatural;
        s.what = IsButtonChecked(kSortLocal) ? kSortLocal : kSortChildren;
        s.partNames = IsButtonChecked(kSortPartNames) != 0;
        s.groupNames = IsButtonChecked(kSortGroupNames) != 0;
        EndDialogSavePos(1);
    }
};

// ---- Move Parts ----

platform::DialogTemplate MoveTemplate() {
    constexpr int w = 340, h = 200;
    return {kMoveTemplate, "Move Parts", {w, h}, {
        {ControlKind::Static, 100, "From:", Rect{6, 4, 160, 14}},
        {ControlKind::ReportList, kMoveList, "", Rect{6, 16, 166, h - 24}, platform::kCtlMultiSelect | platform::kCtlReadOnly},
        {ControlKind::Static, 101, "To:", Rect{172, 4, w - 6, 14}},
        {ControlKind::TreeView, kMoveTree, "", Rect{172, 16, w - 6, h - 24}},
        {ControlKind::PushButton, kMoveButton, "&Move", Rect{w - 168, h - 19, w - 118, h - 5}},
        {ControlKind::PushButton, kMoveAddGroup, "&Add Group", Rect{w - 112, h - 19, w - 62, h - 5}},
        {ControlKind::PushButton, kMoveClose, "Close", Rect{w - 56, h - 19, w - 6, h - 5}},
    }};
}

// The left list shows the editor's current group, the right tree shows the groups of each library.
// Moves and new groups are applied at once; there is no Cancel that would take them back.
class CMovePartsDlg : public CDialog2 {
public:
    explicit CMovePartsDlg(CComponentEditorDlg& editor)
        : CDialog2(MoveTemplate(), &MovePosition, &editor), editor_(editor) {
        OnCommand(kMoveButton, [this](int) { OnMove(); });
        OnCommand(kMoveAddGroup, [this](int) { OnAddGroup(); });
        OnCommand(kMoveClose, [this](int) { EndDialogSavePos(1); });
    }

    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        // The Name column gets a third of the width and Memo the rest. At a width of 300 that is
        // 100 and 200; subtracting instead of dividing again leaves no gap from rounding.
        const int quarter = ListWidth() / 3;
        InsertColumn(kMoveList, 0, "Name", quarter);
        InsertColumn(kMoveList, 1, "Memo", ListWidth() - quarter);
        FillList();
        FillTree(editor_.CurrentGroupLibrary(), editor_.CurrentGroupNumber());
        // Sets the first state of the buttons, after both the list and the tree have their
        // selections.
        UpdateMove();
        return true;
    }
    void OnControlNotify(int id, platform::Notify code) override {
        if ((id == kMoveList || id == kMoveTree) && code == platform::Notify::SelChange) UpdateMove();
    }

    bool changed = false;

private:
    // The floor of 60 keeps both columns visible (20 and 40) even if the viewport reports a tiny
    // or zero width.
    int ListWidth() const { return std::max(60, ListViewportWidth(kMoveList)); }

    // The components of the editor's current group, in list order.
    void FillList() {
        // rows_ runs parallel to the list: the component shown in row n is rows_[n]. Whatever adds
        // or deletes a row must do the same to rows_, or OnMove will take the wrong component.
        rows_.clear();
        const int library = editor_.CurrentGroupLibrary();
        auto& table = ComponentLibraryTable();
        if (library < 0 || library >= static_cast<int>(table.size())) return;
        const int group = editor_.CurrentGroupNumber();
        ComponentDef* selected = editor_.SelectedComponent();
        for (auto& d : table[static_cast<size_t>(library)].components)
            if (d->group == group) {
                const int row = InsertRow(kMoveList, RowCount(kMoveList), d->name);
                SetCellText(kMoveList, row, 1, d->memo);
                rows_.push_back(d.get());
                // With no component selected in the editor the whole group starts selected;
                // otherwise only the editor's own selection does.
                if (!selected || d.get() == selected) SetSel(kMoveList, row, true);
            }
    }

    // Adds a group and then, by recursion, its children beneath it. Only a group without a parent
    // is expanded, so each library opens to its first level and deeper groups start folded.
    void InsertGroups(int library, const ComponentGroup& group, int parent, int selectLibrary, int selectGroup) {
        const int item = InsertTreeItem(kMoveTree, parent, group.name);
        targets_.push_back({library, group.number});
        // The item data is the index in targets_ plus one, since the entry has just been pushed:
        // the first group gets 1, the third gets 3 and is read back as targets_[2]. That leaves 0
        // free to mean no group, which Target() relies on.
        SetTreeItemData(kMoveTree, item, static_cast<long long>(targets_.size()));
        for (const ComponentGroup& child : group.children) InsertGroups(library, child, item, selectLibrary, selectGroup);
        if (!group.children.empty()) ExpandTreeItem(kMoveTree, item, !group.parent);
        if (library == selectLibrary && group.number == selectGroup) SelectTreeItem(kMoveTree, item);
    }

    void FillTree(int selectLibrary, int selectGroup) {
        // Item 0 stands for the top level of the tree. The items and targets_ have to be emptied
        // together, because the numbers stored in the old items would point into the new table.
        for (int item : TreeChildren(kMoveTree, 0)) DeleteTreeItem(kMoveTree, item);
        targets_.clear();
        auto& table = ComponentLibraryTable();
        for (size_t i = 0; i < table.size(); ++i)
            InsertGroups(static_cast<int>(i), table[i].root, 0, selectLibrary, selectGroup);
    }

    // The selected tree item's library and group; library -1 for none.
    std::pair<int, int> Target() const {
        // Data of 0 or beyond the table gives {-1, -1}, which the callers test before they index
        // the library table.
        const long long data = TreeItemData(kMoveTree, SelectedTreeItem(kMoveTree));
        if (data <= 0 || data > static_cast<long long>(targets_.size())) return {-1, -1};
        return targets_[static_cast<size_t>(data - 1)];
    }

    void UpdateMove() {
        const auto [library, group] = Target();
        // Move needs a selected row as well as a target, while Add Group needs only a place in the
        // tree.
        EnableItem(kMoveButton, !SelectedItems(kMoveList).empty() && library >= 0 && group >= 0);
        EnableItem(kMoveAddGroup, library >= 0);
    }

    // Each selected component goes to the end of the target group's library, in that
    // group; from another library it leaves its own.
    void OnMove() {
        const auto [library, group] = Target();
        const std::vector<int> selectedRows = SelectedItems(kMoveList);
        if (library < 0 || group < 0 || selectedRows.empty()) return;
        auto& table = ComponentLibraryTable();
        ComponentLibrary& target = table[static_cast<size_t>(library)];
        for (int row : selectedRows) {
            // Rows still match rows_ throughout this loop, because nothing is deleted from the
            // list until the moves are done.
            ComponentDef* def = rows_[static_cast<size_t>(row)];
            ComponentLibrary* own = FindLibraryOfComponent(def);
            if (!own) continue;
            // The editor is first pointed at the component's own library and group, and after the
            // move at the target, so it ends up on the group the parts went to. The difference of
            // the pointers is the index of the library in the table.
            editor_.SetCurrentGroup(static_cast<int>(own - table.data()), def->group);
            // To the end of the target's library: within its own, or taken out of it.
            editor_.MoveComponent(target, def, nullptr);
            // The group number is set after the move through the same pointer, so MoveComponent
            // has to pass on the object itself and not a copy.
            def->group = static_cast<int16_t>(group);
            changed = true;
            editor_.SetCurrentGroup(library, group);
        }
        // Deleted from the back so that the row numbers still to come stay valid. With rows 1 and
        // 3 selected, 3 goes first and 1 is still the right row; the other way round, old row 3
        // would have become 2.
        for (auto it = selectedRows.rbegin(); it != selectedRows.rend(); ++it) {
            DeleteString(kMoveList, *it);
            rows_.erase(rows_.begin() + *it);
        }
        UpdateMove();
    }

    // Adds a child under the selected group and rebuilds the tree with the new group selected,
    // ready as a target for Move. An empty name ends it with nothing changed.
    void OnAddGroup() {
        const auto [library, group] = Target();
        if (library < 0) return;
        const std::string name = AskGroupName(this);
        if (name.empty()) return;
        ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(library)];
        ComponentGroup* parent = lib.root.FindByNumber(group);
        ComponentGroup* child = parent ? parent->InsertChild(true, -1, &lib.root) : nullptr;
        if (!child) return;
        child->name = name;
        const int number = child->number;
        editor_.SetCurrentGroup(library, number);
        // A new group counts as a change too, so RunMovePartsDialog can return true though no
        // component was moved.
        changed = true;
        FillTree(library, number);
        UpdateMove();
    }

    CComponentEditorDlg& editor_;
    // Plain pointers to components that the library table owns.
    std::vector<ComponentDef*> rows_;
    // Library index and group number of each tree item, in the order of insertion.
    std::vector<std::pair<int, int>> targets_;
};

// ---- Parts List ----

struct PartsListSettings {
    int delimiter = kPlSpaces;
    int qualifier = kPlDouble;
    int scope = kPlAll;
    bool memo = false, definition = false, shape = false, cost = false, power = false;
};

// One set of choices for the whole run of the program. OnOK fills it, the Write methods read it,
// and the next dialog starts from it.
PartsListSettings& PartsList() {
    static PartsListSettings settings;
    return settings;
}

platform::DialogTemplate PartsListTemplate() {
    constexpr int w = 250, h = 178;
    return {kPlTemplate, "Parts List", {w, h}, {
        {ControlKind::Static, 100, "File", Rect{6, 8, 26, 18}},
        {ControlKind::Edit, kPlFile, "", Rect{28, 6, w - 60, 18}},
        {ControlKind::PushButton, kPlBrowse, "&Browse...", Rect{w - 56, 5, w - 6, 19}},
        {ControlKind::GroupBox, 101, "Delimiter", Rect{6, 24, 120, 86}},
        {ControlKind::RadioButton, kPlTabs, "Tabs", Rect{14, 34, 110, 44}, platform::kCtlGroup},
        {ControlKind::RadioButton, kPlSemicolon, "Semicolon", Rect{14, 46, 110, 56}},
        {ControlKind::RadioButton, kPlCommas, "Commas", Rect{14, 58, 110, 68}},
        {ControlKind::RadioButton, kPlSpaces, "Spaces", Rect{14, 70, 110, 80}},
        {ControlKind::GroupBox, 102, "Text Qualifier", Rect{126, 24, w - 6, 74}},
        {ControlKind::RadioButton, kPlDouble, "Double Quotes", Rect{134, 34, w - 12, 44}, platform::kCtlGroup},
        {ControlKind::RadioButton, kPlSingle, "Single Quotes", Rect{134, 46, w - 12, 56}},
        {ControlKind::RadioButton, kPlNone, "None", Rect{134, 58, w - 12, 68}},
        {ControlKind::GroupBox, 103, "Parts", Rect{6, 90, 120, 128}},
        {ControlKind::RadioButton, kPlAll, "All Parts", Rect{14, 100, 110, 110}, platform::kCtlGroup},
        {ControlKind::RadioButton, kPlGroupOnly, "Selected Group Only", Rect{14, 112, 116, 122}},
        {ControlKind::GroupBox, 104, "Fields", Rect{126, 78, w - 6, 152}},
        {ControlKind::CheckBox, kPlMemo, "Memo", Rect{134, 88, w - 12, 98}},
        {ControlKind::CheckBox, kPlDefinition, "Definition", Rect{134, 100, w - 12, 110}},
        {ControlKind::CheckBox, kPlShape, "Shape", Rect{134, 112, w - 12, 122}},
        {ControlKind::CheckBox, kPlCost, "Cost", Rect{134, 124, w - 12, 134}},
        {ControlKind::CheckBox, kPlPower, "Power", Rect{134, 136, w - 12, 146}},
        {ControlKind::DefPushButton, 1, "OK", Rect{w - 112, h - 20, w - 62, h - 6}},
        {ControlKind::PushButton, 2, "Cancel", Rect{w - 56, h - 20, w - 6, h - 6}},
    }};
}

// Gives up to six significant digits without trailing zeros: 0.05 stays 0.05, and 1500000 becomes
// 1.5e+06.
std::string FormatG(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

SortSettings& CurrentSortSettings() {
    static SortSettings settings;
    return settings;
}

bool RunSortDialog(platform::Window* owner) {
    CSortDlg dialog(owner);
    return dialog.DoModal() == 1;
}

bool RunMovePartsDialog(CComponentEditorDlg& editor) {
    CMovePartsDlg dialog(editor);
    dialog.DoModal();
    return dialog.changed;
}

// Keeps a reference to the library, which therefore has to outlive the dialog. The file name
// offered is the library's own with the extension TXT. Browse changes only the edit field; file_
// follows in OnOK.
CPartsListDlg::CPartsListDlg(platform::Window* owner, ComponentLibrary& library)
    : CDialog2(PartsListTemplate(), &PartsListPosition, owner), library_(library) {
    file_ = library.fileName;
    ReplaceFileExtension(file_, "TXT");
    OnCommand(kPlBrowse, [this](int) {
        std::string path = ItemText(kPlFile);
        if (FileSaveDialog(this, UserFilePath(""), path, 10125, "Parts List", nullptr) == 1 && !path.empty())
            SetItemText(kPlFile, path);
    });
}

bool CPartsListDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    const PartsListSettings& s = PartsList();
    SetItemText(kPlFile, file_);
    CheckRadioButton(kPlTabs, kPlSpaces, s.delimiter);
    CheckRadioButton(kPlDouble, kPlNone, s.qualifier);
    CheckRadioButton(kPlAll, kPlGroupOnly, s.scope);
    CheckButton(kPlMemo, s.memo);
    CheckButton(kPlDefinition, s.definition);
    CheckButton(kPlShape, s.shape);
    CheckButton(kPlCost, s.cost);
    CheckButton(kPlPower, s.power);
    return true;
}

void CPartsListDlg::OnOK() {
    PartsListSettings& s = PartsList();
    // The loops need the ids of a radio group to be consecutive, as 1153 to 1156 are here. The
    // scope buttons, 1170 and 1173, are not, so they are tested by name below.
    for (int id = kPlTabs; id <= kPlSpaces; ++id)
        if (IsButtonChecked(id)) s.delimiter = id;
    for (int id = kPlDouble; id <= kPlNone; ++id)
        if (IsButtonChecked(id)) s.qualifier = id;
    s.scope = IsButtonChecked(kPlGroupOnly) ? kPlGroupOnly : kPlAll;
    s.memo = IsButtonChecked(kPlMemo);
    s.definition = IsButtonChecked(kPlDefinition);
    s.shape = IsButtonChecked(kPlShape);
    s.cost = IsButtonChecked(kPlCost);
    s.power = IsButtonChecked(kPlPower);
    file_ = Trimmed(ItemText(kPlFile));
    EndDialogSavePos(1);
}

// Puts the chosen mark on both sides of the text; with None the text passes through as it is.
std::string CPartsListDlg::Qualified(const std::string& text) const {
    const int q = PartsList().qualifier;
    const char* mark = q == kPlDouble ? "\"" : q == kPlSingle ? "'" : "";
    return mark + text + mark;
}

// Appends one line. The order of the fields (name, shape, definition, cost, power, memo) must stay
// the same as in the header row built by Write, or the columns no longer match their titles. With
// spaces, double quotes and only Cost on, a part X costing 0.05 gives "X" 0.05.
void CPartsListDlg::WriteRow(std::string& out, const ComponentDef& def) const {
    const PartsListSettings& s = PartsList();
    const char delimiter = s.delimiter == kPlTabs ? '\t' : s.delimiter == kPlSemicolon ? ';'
                         : s.delimiter == kPlCommas ? ',' : ' ';
    out += Qualified(def.name);
    // AutoMacroShape is a marker value, so it is compared before the pointer is followed. A
    // component whose shape pointer is null is listed under its stored shapeName.
    if (s.shape)
        out += delimiter + Qualified(def.shape == AutoMacroShape ? kAutoMacroName : def.shape ? def.shape->name : def.shapeName);
    if (s.definition) {
        // The type is checked before it indexes the table. An invalid type or a missing name gives
        // an empty field, which keeps the later columns in place.
        const char* name = IsValidComponentType(def.type) ? ComponentTypeTable[def.type].definitionName : nullptr;
        out += delimiter + Qualified(name ? name : "");
    }
    if (s.cost) out += delimiter + FormatG(def.cost);
    if (s.power) out += delimiter + FormatG(def.power);
    if (s.memo) out += delimiter + Qualified(def.memo);
    out += '\n';
}

// Writes a blank line and the group's path as a heading, then its components in library order,
// then each child group in the same way. A group with an empty path gets no heading, but its
// components are still listed.
void CPartsListDlg::WriteGroup(std::string& out, const ComponentGroup& group) const {
    const std::string path = group.GetPath();
    if (!path.empty()) out += "\n" + Qualified(path) + "\n";
    for (const auto& d : library_.components)
        if (d->group == group.number) WriteRow(out, *d);
    for (const ComponentGroup& child : group.children) WriteGroup(out, child);
}

bool CPartsListDlg::Write(const ComponentGroup* group, platform::Window* owner) {
    const PartsListSettings& s = PartsList();
    // The header row: the field names, qualified as texts are (Cost and Power are numbers).
    std::string out = Qualified("Name");
    const char delimiter = s.delimiter == kPlTabs ? '\t' : s.delimiter == kPlSemicolon ? ';'
                         : s.delimiter == kPlCommas ? ',' : ' ';
    if (s.shape) out += delimiter + Qualified("Shape");
    if (s.definition) out += delimiter + Qualified("Definition");
    // The std::string is needed: a char added to a plain literal would be pointer arithmetic, not
    // joined text.
    if (s.cost) out += delimiter + std::string("Cost");
    if (s.power) out += delimiter + std::string("Power");
    if (s.memo) out += delimiter + Qualified("Memo");
    out += '\n';
    // Without a group the full list is written, even if the scope asks for the selected group.
    if (s.scope == kPlAll || !group) {
        std::vector<const ComponentDef*> sorted;
        for (const auto& d : library_.components) sorted.push_back(d.get());
        // Sorts pointers, so the library keeps its own order. Names that differ only in case count
        // as equal and stay in library order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const ComponentDef* a, const ComponentDef* b) { return CompareNoCase(a->name, b->name) < 0; });
        for (const ComponentDef* d : sorted) WriteRow(out, *d);
    } else {
        WriteGroup(out, *group);
    }
    // Saved as every file is: a stop in the middle leaves the list before.
    if (const int code = SaveFileBytes(file_, out)) {
        ReportMessage("PE", owner, code);
        return false;
    }
    CreateTextWindow(file_);
    return true;
}

}  // namespace ob7
