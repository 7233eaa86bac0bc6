// The Paths dialog.

#include "modelfit/program/paths_dialog.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "modelfit/model_settings.h"
#include "modelfit/program/model_help.h"

namespace ob7::modelfit {
namespace {

// Lets the user edit the list of model library folders. OnInitDialog loads the text from
// ModelLibPath, and OnOK stores it through SetModelLibPath only after FindMissingPathEntry has
// accepted the whole list.
platform::DialogTemplate PathsTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kCommandPaths;
    t.caption = "Paths";
    t.size = {260, 62};
    t.controls = {
        {ControlKind::Static, 100, "Model library folders (separated by ';'):", {8, 8, 252, 18}},
        {ControlKind::Edit, kPathsEdit, "", {8, 20, 252, 34}},
        {ControlKind::DefPushButton, 1, "OK", {88, 42, 138, 56}},
        {ControlKind::PushButton, 2, "Cancel", {144, 42, 194, 56}},
        {ControlKind::PushButton, kDialogHelpButton, "&Help...", {200, 42, 250, 56}},
    };
    return t;
}

}  // namespace

PathsDialog::PathsDialog() : Dialog(PathsTemplate()) { ConnectHelpButton(*this, kCommandPaths); }

bool PathsDialog::OnInitDialog() {
    SetItemText(kPathsEdit, ModelLibPath());
    FocusItem(kPathsEdit);
    return false;
}

void PathsDialog::OnOK() {
    const std::string list = ItemText(kPathsEdit);
    std::string missing;
    // A result of 0 means an entry was not found, and missing then holds it for the message. The
    // return keeps the dialog open with the typed text, and the stored list is unchanged.
    if (FindMissingPathEntry(list, missing) == 0) {
        ReportMessage("F", "Bad path '%s'.", missing.c_str());
        FocusItem(kPathsEdit);
        return;
    }
    SetModelLibPath(list);
    EndDialog(1);
}

}  // namespace ob7::modelfit
