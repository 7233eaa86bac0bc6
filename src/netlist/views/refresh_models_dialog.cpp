/*
 * Runs the Refresh Models command from the question to the refresh. OnRefreshModels makes a
 * default choice, the dialog shows it in its buttons and writes it back on OK through the
 * reference it holds, and the same choice then goes to RefreshModels.
 */
#include "netlist/views/refresh_models_dialog.h"

#include "foundation/string_table.h"
#include "netlist/circuit_services.h"

namespace ob7 {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::Rect;

namespace {

// Outlives each dialog, which gets only its address, so successive dialogs share one position.
RememberedPosition refreshPosition;

DialogTemplate RefreshModelsTemplate() {
    return DialogTemplate{kRefreshModelsTemplate, "Refresh Models", {186, 98}, {
        {ControlKind::GroupBox, 100, "Type", Rect{7, 5, 91, 50}},
        {ControlKind::CheckBox, kIdRefreshModelStatements, "Model Statements", Rect{13, 18, 88, 29}},
        {ControlKind::CheckBox, kIdRefreshSubcircuits, "Subcircuits ", Rect{13, 33, 88, 44}},
        {ControlKind::GroupBox, 101, "Action", Rect{96, 5, 179, 50}},
        {ControlKind::RadioButton, kIdRefreshAdd, "Add", Rect{102, 18, 175, 29}, platform::kCtlGroup},
        {ControlKind::RadioButton, kIdRefreshUpdate, "Update", Rect{102, 33, 175, 44}},
        {ControlKind::DefPushButton, 1, "OK", Rect{21, 56, 71, 70}},
        {ControlKind::PushButton, 2, "Cancel", Rect{75, 56, 125, 70}},
        {ControlKind::PushButton, 9, "&Help...", Rect{129, 56, 179, 70}},
        {ControlKind::Static, kIdRefreshPrompt, "", Rect{7, 75, 179, 94}},
    }};
}

}  // namespace

CRefreshModelsDlg::CRefreshModelsDlg(RefreshChoice& choice, platform::Window* parent)
    : CDialog2(RefreshModelsTemplate(), &refreshPosition, parent), choice_(choice) {}

bool CRefreshModelsDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    CheckButton(kIdRefreshModelStatements, choice_.modelStatements ? 1 : 0);
    CheckButton(kIdRefreshSubcircuits, choice_.subcircuits ? 1 : 0);
    // Clears the other button in the id range, so the Add and Update ids must stay adjacent.
    CheckRadioButton(kIdRefreshAdd, kIdRefreshUpdate, choice_.update ? kIdRefreshUpdate : kIdRefreshAdd);
    return true;
}

void CRefreshModelsDlg::OnOK() {
    // Only this handler writes the choice, so Cancel leaves the caller's values as they were.
    choice_.modelStatements = IsButtonChecked(kIdRefreshModelStatements) != 0;
    choice_.subcircuits = IsButtonChecked(kIdRefreshSubcircuits) != 0;
    choice_.update = IsButtonChecked(kIdRefreshUpdate) != 0;
    CDialog2::OnOK();
}

void CRefreshModelsDlg::OnControlHover(int id) {
    // Id 0, a control without help and a missing string all end in an empty text, which clears the
    // previous prompt.
    const int help = id ? HelpIdOfControl(*this, id) : 0;
    const char* prompt = help ? FindResString(help) : nullptr;
    SetItemText(kIdRefreshPrompt, prompt ? prompt : "");
}

bool AskRefreshModels(RefreshChoice& choice, platform::Window* parent) {
    CRefreshModelsDlg dialog(choice, parent);
    // 1 is the id of the template's OK button.
    return dialog.DoModal() == 1;
}

int OnRefreshModels(NetlistCircuit& c, platform::Window* parent, const std::function<void()>& beforeChange,
                    const CircuitRead& read) {
    if (c.tables.services->AnalysisKind() != -1) return 0;
    RefreshChoice choice;
    if (!AskRefreshModels(choice, parent)) return 0;
    // Runs only after OK, so a cancelled dialog opens no undo step; calling an empty std::function
    // would throw.
    if (beforeChange) beforeChange();
    return RefreshModels(c, choice, read);
}

}  // namespace ob7
