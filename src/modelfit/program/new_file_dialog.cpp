// The New File dialog.

#include "modelfit/program/new_file_dialog.h"

#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_settings.h"
#include "modelfit/program/dialog_position.h"
#include "modelfit/program/model_help.h"

namespace ob7::modelfit {
namespace {

// Asks for the name of a new data file and the kind of its first part. The constructor keeps the
// proposed name, OnInitDialog shows it and checks the kind held in LastAddPartChoice, and OnOK
// writes both back before ending with 1. Cancel ends with 0 and changes neither. The order of
// these names must match the radio button ids, because the index into this table is also the value
// kept in LastAddPartChoice.
const char* const kKindNames[9] = {"DIODE", "NPN", "PNP", "NMOS", "PMOS", "NJFET", "PJFET", "OPAMP", "CORE"};
DialogPosition Position;

platform::DialogTemplate NewFileTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kNewFileDialogId;
    t.caption = "New File";
    t.size = {200, 128};
    t.controls.push_back({ControlKind::Static, -1, "File &name:", {8, 8, 60, 18}});
    t.controls.push_back({ControlKind::Edit, kNewFileNameEdit, "", {8, 20, 192, 32}});
    t.controls.push_back({ControlKind::GroupBox, -2, "First part", {8, 38, 136, 122}});
    for (int k = 0; k < 9; ++k) {
        // Five kinds fill the first column and four the second: k = 6 (PJFET) gives x = 16 + 60 =
        // 76 and y = 50 + 14 = 64.
        const int x = 16 + (k / 5) * 60, y = 50 + (k % 5) * 14;
        t.controls.push_back({ControlKind::RadioButton, kNewFileFirstKind + k, kKindNames[k], {x, y, x + 56, y + 12},
                              k == 0 ? platform::kCtlGroup : 0});
    }
    t.controls.push_back({ControlKind::DefPushButton, 1, "&OK", {150, 40, 192, 54}});
    t.controls.push_back({ControlKind::PushButton, 2, "&Cancel", {150, 58, 192, 72}});
    t.controls.push_back({ControlKind::PushButton, kDialogHelpButton, "&Help...", {150, 76, 192, 90}});
    return t;
}

}  // namespace

NewFileDialog::NewFileDialog(std::string name) : Dialog(NewFileTemplate()), name_(std::move(name)) {
    ConnectHelpButton(*this, kNewFileDialogId);
}

bool NewFileDialog::OnInitDialog() {
    PlaceDialog(*this, Position);
    SetEditLimit(kNewFileNameEdit, 260);
    SetItemText(kNewFileNameEdit, name_);
    // A remembered choice outside 0 to 8 has no radio button here, so the first kind is checked
    // instead.
    const int kind = LastAddPartChoice >= 0 && LastAddPartChoice < 9 ? LastAddPartChoice : 0;
    CheckRadioButton(kNewFileFirstKind, kNewFileFirstKind + 8, kNewFileFirstKind + kind);
    FocusItem(kNewFileNameEdit);
    SetEditSel(kNewFileNameEdit, 0, -1);
    return false;
}

void NewFileDialog::OnOK() {
    std::string name = Trimmed(ItemText(kNewFileNameEdit).substr(0, 260));
    if (name.empty()) return;
    // Only a name without either kind of slash counts as bare; one with a folder is kept as typed,
    // extension included.
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
        ReplaceFileExtension(name, "MDL");
        ResolveBareFileName(name, kLibraryPath);
    }
    name_ = name;
    for (int k = 0; k < 9; ++k)
        if (IsButtonChecked(kNewFileFirstKind + k)) LastAddPartChoice = k;
    EndDialogRemember(*this, 1, Position);
}

void NewFileDialog::OnCancel() { EndDialogRemember(*this, 0, Position); }

}  // namespace ob7::modelfit
