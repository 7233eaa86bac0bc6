// The Model Default Editor.

#include "modelfit/program/model_default_editor.h"

#include <algorithm>

#include "modelfit/model_defaults.h"
#include "modelfit/program/dialog_position.h"
#include "modelfit/program/model_help.h"
#include "platform/desktop.h"

namespace ob7::modelfit {
namespace {

// Edits the Min, Initial and Max values of the model parameters of a device type, working directly
// on the shared ModelDefaults table. Eight rows of controls act as a window on the type's
// parameters: position_ is the parameter in the top row, and FillRows redraws the rows from the
// table. CommitField goes the other way, from a field into the table, when the field loses the
// focus or before the rows change their meaning. OnInitDialog copies the table first, so that
// OnCancel can put it back.
constexpr int kFieldTextMax = 100;
constexpr int kRowHeight = 14;  // dialog units
constexpr int kFirstRowTop = 30;

int LastType = 0;  // the type shown when the editor last closed
DialogPosition EditorPosition;

platform::DialogTemplate EditorTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kCommandModelDefaults;
    t.caption = "Model Default Editor";
    t.size = {356, 172};
    const int rowsBottom = kFirstRowTop + kDefaultsRows * kRowHeight;
    t.controls = {
        {ControlKind::GroupBox, -1, "Types", {6, 4, 72, rowsBottom + 4}},
        {ControlKind::ListBox, kDefaultsTypeList, "", {12, 16, 66, rowsBottom - 2}},
        {ControlKind::GroupBox, -1, "Parameter", {78, 4, 350, rowsBottom + 4}},
        {ControlKind::Static, -1, "Min", {142, 18, 204, 27}},
        {ControlKind::Static, -1, "Initial", {208, 18, 270, 27}},
        {ControlKind::Static, -1, "Max", {274, 18, 336, 27}},
        {ControlKind::ScrollBar, kDefaultsScrollBar, "", {340, kFirstRowTop, 348, rowsBottom - 2},
         platform::kCtlVertical},
    };
    for (int r = 0; r < kDefaultsRows; ++r) {
        const int top = kFirstRowTop + r * kRowHeight;
        t.controls.push_back({ControlKind::Static, kDefaultsNameRow + r, "", {84, top + 2, 138, top + 11}});
        t.controls.push_back({ControlKind::Edit, kDefaultsMinRow + r, "", {142, top, 204, top + 12}});
        t.controls.push_back({ControlKind::Edit, kDefaultsInitialRow + r, "", {208, top, 270, top + 12}});
        t.controls.push_back({ControlKind::Edit, kDefaultsMaxRow + r, "", {274, top, 336, top + 12}});
    }
    const int buttons = rowsBottom + 12;
    t.controls.push_back({ControlKind::DefPushButton, 1, "&OK", {122, buttons, 172, buttons + 14}});
    t.controls.push_back({ControlKind::PushButton, 2, "&Cancel", {178, buttons, 228, buttons + 14}});
    t.controls.push_back({ControlKind::PushButton, kDefaultsResetButton, "&Default", {234, buttons, 284, buttons + 14}});
    t.controls.push_back(
        {ControlKind::PushButton, kDialogHelpButton, "&Help...", {290, buttons, 340, buttons + 14}});
    return t;
}

// The ids run in hundreds per column with the row in the last digits, so the remainder must be
// checked too: 305 is row 5 of the Initial column, while 310 lies between two columns and is no
// field.
bool IsField(int id) { return id >= kDefaultsMinRow && id < kDefaultsMaxRow + kDefaultsRows && id % 100 < kDefaultsRows; }

}  // namespace

ModelDefaultEditor::ModelDefaultEditor(int deviceType) : Dialog(EditorTemplate()), requestedType_(deviceType) {
    ConnectHelpButton(*this, kCommandModelDefaults);
    // The reset changes the table at once, but the backup from OnInitDialog is untouched, so
    // Cancel undoes a reset as well.
    OnCommand(kDefaultsResetButton, [this](int) {
        ResetModelDefaults();
        FillRows();
    });
}

bool ModelDefaultEditor::OnInitDialog() {
    PlaceDialog(*this, EditorPosition);
    for (int t = 0; t < DeviceTypeCount; ++t) ModelDefaultsBackup[t] = ModelDefaults[t];
    for (const char* name : DeviceTypeNames) AddString(kDefaultsTypeList, name);
    for (int id = kDefaultsMinRow; id < kDefaultsMaxRow + kDefaultsRows; ++id)
        if (IsField(id)) SetEditLimit(id, kFieldTextMax);
    // A type outside the table, such as the -1 for no current part, falls back to the type shown
    // last.
    const int type = requestedType_ >= 0 && requestedType_ < DeviceTypeCount ? requestedType_ : LastType;
    SetCurSel(kDefaultsTypeList, type);
    ShowType(type);
    FocusItem(kDefaultsTypeList);
    return false;
}

void ModelDefaultEditor::ShowType(int deviceType) {
    type_ = deviceType;
    const int n = static_cast<int>(ModelDefaults[type_].size());
    // The largest position is the one that puts the last parameter in the bottom row: 20
    // parameters give 12, showing 12 to 19. With eight or fewer the range is 0 to 0.
    SetRange(kDefaultsScrollBar, 0, std::max(0, n - kDefaultsRows));
    SetPageStep(kDefaultsScrollBar, 7);
    position_ = 0;
    SetPos(kDefaultsScrollBar, 0);
    FillRows();
}

void ModelDefaultEditor::FillRows() {
    const ModelKindRow& kind = ModelKindTable(DefaultsKind(type_));
    const int n = static_cast<int>(ModelDefaults[type_].size());
    for (int r = 0; r < kDefaultsRows; ++r) {
        const int index = position_ + r;
        const bool shown = index < n;
        // Columns 1 to 4 are the name, Min, Initial and Max controls, so row 2 covers ids 102,
        // 202, 302 and 402. Rows past the last parameter are hidden, and they must be shown again
        // for a type with more parameters.
        for (int column = 1; column <= 4; ++column) ShowItem(column * 100 + r, shown);
        if (!shown) continue;
        SetItemText(kDefaultsNameRow + r, kind.params[index].name);
        SetItemText(kDefaultsMinRow + r, FormatDefault(type_, index, 0));
        SetItemText(kDefaultsInitialRow + r, FormatDefault(type_, index, 1));
        SetItemText(kDefaultsMaxRow + r, FormatDefault(type_, index, 2));
        const bool unlimited = ModelDefaults[type_][index].NoLimit != 0;
        // A bound that cannot be edited is shown on the dialog's face.
        using platform::desktop::GetSystemColor;
        using platform::desktop::SystemColor;
        const platform::Color text = GetSystemColor(SystemColor::WindowText);
        const platform::Color back = GetSystemColor(unlimited ? SystemColor::ButtonFace : SystemColor::Window);
        for (int id : {kDefaultsMinRow + r, kDefaultsMaxRow + r}) {
            SetEditReadOnly(id, unlimited);
            SetItemColors(id, text, back);
        }
    }
}

void ModelDefaultEditor::CommitField(int id) {
    // Id 305 gives which = 1, the initial value, and row 5; with position_ at 4 that is parameter
    // 9. The result depends on position_ and type_, so a commit has to come before either changes.
    const int which = id / 100 - 2;
    const int index = position_ + id % 100;
    if (index >= static_cast<int>(ModelDefaults[type_].size()) || IsEditReadOnly(id)) return;
    const std::string text = ItemText(id).substr(0, kFieldTextMax);
    // A field left unchanged keeps its value at full precision.
    if (text == FormatDefault(type_, index, which)) return;
    ParseDefault(text.c_str(), type_, index, which);
    // Shows the value as the table now holds it, which may differ from the text typed.
    SetItemText(id, FormatDefault(type_, index, which));
}

void ModelDefaultEditor::CommitFocusedField() {
    const int id = FocusedItem();
    if (IsField(id)) CommitField(id);
}

void ModelDefaultEditor::OnControlNotify(int id, platform::Notify code) {
    // A field losing the focus as the dialog goes must not undo Cancel.
    if (closed_) return;
    if (IsField(id) && code == platform::Notify::KillFocus) {
        CommitField(id);
    } else if (id == kDefaultsTypeList && code == platform::Notify::SelChange) {
        const int type = CurSel(kDefaultsTypeList);
        if (type < 0) return;
        CommitFocusedField();  // into the type it was typed for
        ShowType(type);
    } else if (id == kDefaultsScrollBar && code == platform::Notify::Changed) {
        const int n = static_cast<int>(ModelDefaults[type_].size());
        const int position = std::clamp(Pos(kDefaultsScrollBar), 0, std::max(0, n - kDefaultsRows));
        if (position == position_) return;
        // A field being edited belongs to the rows shown before the scroll.
        CommitFocusedField();
        // Taking the focus out of the field while position_ still has its old value keeps a late
        // focus loss from writing into a parameter of the new rows.
        FocusItem(kDefaultsScrollBar);
        position_ = position;
        FillRows();
    }
}

void ModelDefaultEditor::OnOK() {
    // Pressing Enter can close the dialog with the focus still in a field, so its text is stored
    // here, before closed_ shuts out further notifications.
    CommitFocusedField();
    closed_ = true;
    LastType = type_;
    EndDialogRemember(*this, 1, EditorPosition);
}

void ModelDefaultEditor::OnCancel() {
    // Set before the table is restored, so that a field losing the focus cannot write its text
    // over the restored values.
    closed_ = true;
    for (int t = 0; t < DeviceTypeCount; ++t) ModelDefaults[t] = ModelDefaultsBackup[t];
    LastType = type_;
    EndDialog(0);
}

}  // namespace ob7::modelfit
