/*
 * Searches the component libraries in a modal dialog and returns the component picked, or null.
 * OnFind reads the controls, runs SearchComponents and fills the list, storing each component's
 * pointer as the data of its row; OnOK and OnMakeFile get the components back from there. The
 * dialog opens without its list and grows to full height at the first search. The search field and
 * the line-start choice live in file-scope variables shared by all runs, while the text is carried
 * over only when the caller asks for makeCurrent.
 */
#include "library_editors/components/find_component.h"

#include <algorithm>
#include <cstdio>

#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr const char* kNoItemsRow = "No items found.";
constexpr const char* kFindFileName = "Find.txt";

// Kept until the program ends.
int SearchField = kFcName;
bool FromStart = true;
// The text offered when a caller passes none; RunFindComponent updates it only with makeCurrent.
std::string LastSearch;
RememberedPosition FindPosition;

platform::DialogTemplate FindTemplate() {
    constexpr int w = 270, bw = 50, bh = 14;
    // Laid out at full height, list included; OnInitDialog shortens it. The radio ids from kFcName
    // to kFcAll must be consecutive and in this order, since OnFind turns them into an array
    // index.
    return {kFcTemplate, "Find Component", {w, 200}, {
        {ControlKind::Static, 100, "&Text:", Rect{8, 10, 34, 20}},
        {ControlKind::Edit, kFcText, "", Rect{36, 8, w - bw - 16, 20}},
        {ControlKind::DefPushButton, kFcFind, "&Find", Rect{w - bw - 8, 7, w - 8, 7 + bh}},
        {ControlKind::GroupBox, 101, "Search Fields", Rect{8, 26, 176, 64}},
        {ControlKind::RadioButton, kFcName, "&Name", Rect{14, 37, 58, 47}, platform::kCtlGroup},
        {ControlKind::RadioButton, kFcShape, "&Shape", Rect{60, 37, 104, 47}},
        {ControlKind::RadioButton, kFcDefinition, "&Definition", Rect{106, 37, 170, 47}},
        {ControlKind::RadioButton, kFcMemo, "&Memo", Rect{14, 50, 58, 60}},
        {ControlKind::RadioButton, kFcAll, "&All", Rect{60, 50, 104, 60}},
        {ControlKind::CheckBox, kFcFromStart, "&Beginning of line", Rect{184, 37, w - 8, 47}},
        {ControlKind::PushButton, 1, "&OK", Rect{w - 3 * bw - 16, 70, w - 2 * bw - 16, 70 + bh}},
        {ControlKind::PushButton, kFcMakeFile, "Make &File", Rect{w - 2 * bw - 12, 70, w - bw - 12, 70 + bh}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{w - bw - 8, 70, w - 8, 70 + bh}},
        {ControlKind::ListBox, kFcList, "", Rect{8, 90, w - 8, 192}, platform::kCtlSorted},
    }};
}

class CFindComponentDlg : public CDialog2 {
public:
    CFindComponentDlg(platform::Window* owner, std::string text)
        : CDialog2(FindTemplate(), &FindPosition, owner), text_(std::move(text)) {
        OnCommand(kFcFind, [this](int) { OnFind(); });
        OnCommand(kFcMakeFile, [this](int) { OnMakeFile(); });
    }

    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        CheckRadioButton(kFcName, kFcAll, SearchField);
        CheckButton(kFcFromStart, FromStart ? 1 : 0);
        SetItemText(kFcText, text_);
        // The list shows once there is something to show; until then the dialog ends
        // below its buttons with the margin it has below the list.
        ShowItem(kFcList, false);
        // Taken before the dialog is shortened, because OnFind restores the size from it.
        full_ = WindowRect();
        // In template units the list ends at 192 and the buttons at 84, so 108 is cut from 200.
        // The 92 left keep a margin of 8 below the buttons.
        const int hidden = ItemRect(kFcList).bottom - ItemRect(2).bottom;
        if (hidden > 0) Move(Rect{full_.left, full_.top, full_.right, full_.bottom - hidden});
        EnableItem(1, false);
        EnableItem(kFcMakeFile, false);
        FocusItem(kFcText);
        // Selects the whole text, so that typing replaces the earlier search.
        SetEditSel(kFcText, 0, -1);
        return false;
    }

    void OnControlNotify(int id, platform::Notify code) override {
        // A double click works as OK, but not on the "No items found." row, for which OK is
        // disabled.
        if (id == kFcList && code == platform::Notify::DoubleClick && IsItemEnabled(1)) OnOK();
    }

    void OnOK() override {
        const int row = CurSel(kFcList);
        if (!IsItemEnabled(1) || row < 0) return;
        result = reinterpret_cast<ComponentDef*>(ItemData(kFcList, row));
        TakeSettings();
        EndDialogSavePos(1);
    }
    // The search settings are kept on Cancel too. They are read first, while the dialog's controls
    // are still there.
    void OnCancel() override {
        TakeSettings();
        CDialog2::OnCancel();
    }

    void OnFind() {
        // Has to come first: the search below uses the values it stores.
        TakeSettings();
        ResetContent(kFcList);
        static const ComponentSearchField fields[] = {CSF_NAME, CSF_SHAPE, CSF_DEFINITION, CSF_MEMO, CSF_ALL};
        const std::vector<ComponentDef*> found =
            SearchComponents(text_, fields[SearchField - kFcName], FromStart);
        found_ = found;
        for (ComponentDef* def : found) {
            std::string row = def->name;
            if (!def->memo.empty()) row += "\t[" + def->memo + "]";
            // The list is sorted, so a row may land anywhere. The pointer must go to the position
            // AddString returns, not to the loop's count.
            const int at = AddString(kFcList, row);
            SetItemData(kFcList, at, reinterpret_cast<long long>(def));
        }
        // Grows to the full size at the dialog's present place, so a dialog the user has moved
        // does not jump back.
        const Rect now = WindowRect();
        Move(Rect{now.left, now.top, now.left + full_.Width(), now.top + full_.Height()});
        ShowItem(kFcList, true);
        if (found.empty()) {
            AddString(kFcList, kNoItemsRow);
        } else {
            size_t widest = 0;
            // Sets the tab stop past the longest name so that the memos line up: 10 characters
            // give 10 * 4 + 8 = 48.
            for (const ComponentDef* def : found) widest = std::max(widest, def->name.size());
            // Dialog units: four to a character of the average width, and a little room.
            SetTabStops(kFcList, {static_cast<int>(widest) * 4 + 8});
        }
        EnableItem(1, !found.empty());
        EnableItem(kFcMakeFile, !found.empty());
        // Selects the first row, so OK can be used at once after a successful search.
        SetCurSel(kFcList, 0);
    }

    // Writes the rows found, name and memo, to "Find.txt" in the user's folder and shows it.
    void OnMakeFile() {
        const std::string path = UserFilePath(kFindFileName);
        std::string out;
        // Follows the list, so the file has its sorted order. Rows without a component pointer are
        // skipped.
        for (int i = 0; i < ItemCount(kFcList); ++i) {
            auto* def = reinterpret_cast<const ComponentDef*>(ItemData(kFcList, i));
            if (def) out += def->name + ' ' + def->memo + '\n';
        }
        if (const int code = SaveFileBytes(path, out)) {
            ReportMessage("PE", static_cast<platform::Window*>(this), code);
            return;
        }
        CreateTextWindow(path);
    }

    ComponentDef* result = nullptr;
    std::string text_;

private:
    void TakeSettings() {
        text_ = Trimmed(ItemText(kFcText));
        // If no button is checked, SearchField keeps its earlier value.
        for (int id = kFcName; id <= kFcAll; ++id)
            if (IsButtonChecked(id)) SearchField = id;
        FromStart = IsButtonChecked(kFcFromStart) != 0;
    }
    std::vector<ComponentDef*> found_;
    Rect full_;  // the whole dialog, list included
};

}  // namespace

// A null initial means the last text searched. With makeCurrent the text is remembered even after
// Cancel, but CurrentComponent changes only if a component was picked. Without it both stay as
// they were, and the caller just gets the result.
ComponentDef* RunFindComponent(platform::Window* owner, bool makeCurrent, const std::string* initial) {
    CFindComponentDlg dialog(owner, initial ? *initial : LastSearch);
    dialog.DoModal();
    if (makeCurrent) {
        LastSearch = dialog.text_;
        if (dialog.result) CurrentComponent = dialog.result;
    }
    return dialog.result;
}

}  // namespace ob7
