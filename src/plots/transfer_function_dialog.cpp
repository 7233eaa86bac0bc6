/*
 * Runs the transfer function dialog and manages the result text it can place on a schematic.
 * Calculate stores the choices in the circuit's settings, calls the linked solver, shows the three
 * results and, if asked, passes the composed text on for placing. The dialog reaches its circuit
 * through the callbacks of TfCircuitLink, while PlaceTfText works on the document itself. On Close
 * the statement is compared with the one taken at opening, to decide whether the circuit text
 * needs rewriting.
 */
#include "plots/transfer_function_dialog.h"

#include <strings.h>

#include <algorithm>

#include "circuit/circuit_document.h"
#include "ui/framework/dialog_templates.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;
using TransferDlg = CTransferFunctionDlg;

constexpr size_t kOutputChars = 100, kSourceChars = 50;
// ComposeTfText writes this prefix and IsTfResultText looks for it, so the two must share it: with
// another wording, results already placed would no longer be found and replaced.
constexpr const char* kResultPrefix = "Output Expression =";

// Shared by successive dialogs, so the next one can open where the last one was.
RememberedPosition transferPosition;

platform::DialogTemplate TransferTemplate() {
    return platform::DialogTemplate{TransferDlg::kTemplate, "Transfer Function", {262, 122}, {
        {ControlKind::Static, -1, "Output Expression", Rect{8, 8, 90, 18}},
        {ControlKind::ComboDropDown, TransferDlg::kOutput, "", Rect{92, 6, 200, 19}},
        {ControlKind::Static, -1, "Input Source Name", Rect{8, 26, 90, 36}},
        {ControlKind::ComboDropDown, TransferDlg::kSource, "", Rect{92, 24, 200, 37}},
        {ControlKind::Static, -1, "Transfer Function", Rect{8, 48, 90, 58}},
        {ControlKind::Edit, TransferDlg::kTransfer, "", Rect{92, 46, 200, 58}, platform::kCtlReadOnly},
        {ControlKind::Static, -1, "Input Impedance", Rect{8, 66, 90, 76}},
        {ControlKind::Edit, TransferDlg::kInputImpedance, "", Rect{92, 64, 200, 76}, platform::kCtlReadOnly},
        {ControlKind::Static, -1, "Output Impedance", Rect{8, 84, 90, 94}},
        {ControlKind::Edit, TransferDlg::kOutputImpedance, "", Rect{92, 82, 200, 94}, platform::kCtlReadOnly},
        {ControlKind::CheckBox, TransferDlg::kPlaceText, "Place Text", Rect{92, 102, 200, 112}},
        {ControlKind::DefPushButton, TransferDlg::kCalculate, "Calculate", Rect{208, 6, 254, 20}},
        {ControlKind::PushButton, TransferDlg::kClose, "&Close", Rect{208, 24, 254, 38}},
        {ControlKind::PushButton, kIdHelp, "&Help...", Rect{208, 42, 254, 56}},
    }};
}

}  // namespace

std::string ComposeTfText(const std::string& output, const std::string& source, const TfResult& r) {
    std::string text = std::string(kResultPrefix) + output + "\r\nInput Source Name =" + source;
    if (!r.transfer_function_text.empty()) text += "\r\nTransfer Function =" + r.transfer_function_text;
    if (!r.input_impedance_text.empty()) text += "\r\nInput Impedance =" + r.input_impedance_text;
    if (!r.output_impedance_text.empty()) text += "\r\nOutput Impedance =" + r.output_impedance_text;
    return text;
}

bool IsTfResultText(const std::string& text) {
    const size_t n = std::char_traits<char>::length(kResultPrefix);
    // Shorter texts are ruled out first; the rest is compared over the prefix length alone,
    // ignoring case.
    return text.size() >= n && strncasecmp(text.c_str(), kResultPrefix, n) == 0;
}

// An existing result keeps its position and page; the page argument counts only for a new text.
// The document owns the text returned.
GridText& PlaceTfText(CircuitDocument& doc, const std::string& text, int page) {
    for (const auto& t : doc.gridTexts)
        if (!(t->textFlags & GT_FLAG) && IsTfResultText(t->text)) {
            t->text = text;
            // The label flag depends on the text, so it is brought up to date after the change.
            UpdateNodeLabelFlag(*t);
            doc.MarkModified();
            return *t;
        }
    GridText& placed = doc.AddGridText(text, 2, 13, page);
    doc.MarkModified();
    return placed;
}

// The new spelling wins: adding "v(2)" to V(1), V(2) gives v(2), V(1). The output must not refer
// to an entry of the list itself, since the erase would disturb it before the insert. Beyond
// kTransferOutputSlots the oldest entries drop off.
void AddRecentTfOutput(TransferFunctionSettings& s, const std::string& output) {
    if (output.empty()) return;
    std::erase_if(s.outputs, [&](const std::string& o) { return strcasecmp(o.c_str(), output.c_str()) == 0; });
    s.outputs.insert(s.outputs.begin(), output);
    if (s.outputs.size() > static_cast<size_t>(kTransferOutputSlots)) s.outputs.resize(kTransferOutputSlots);
}

// link_.settings is used without a null check, so it must be set and must outlive the dialog.
CTransferFunctionDlg::CTransferFunctionDlg(TfCircuitLink link, platform::Window* parent)
    : CDialog2(TransferTemplate(), &transferPosition, parent), link_(std::move(link)) {}

bool CTransferFunctionDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    // Taken before Calculate can change the settings, as the reference for OnCancel.
    openedStatement_ = TfStatementText(*link_.settings);
    SetEditLimit(kOutput, static_cast<int>(kOutputChars));
    // The source field accepts 49 characters, the output field the full 100; OnCalculate cuts its
    // texts to the same lengths.
    SetEditLimit(kSource, static_cast<int>(kSourceChars) - 1);
    FillOutputs();
    for (const std::string& name : link_.sourceNames) AddString(kSource, name);
    SetItemText(kSource, link_.settings->inputSource);
    CheckButton(kPlaceText, link_.schematic && link_.settings->placeText ? 1 : 0);
    EnableItem(kPlaceText, link_.schematic);
    OnCommand(kCalculate, [this](int) { OnCalculate(); });
    OnCommand(kClose, [this](int) { OnCancel(); });
    return true;
}

void CTransferFunctionDlg::FillOutputs() {
    // Read before the list is reset, so that what the user typed survives the refill. An empty
    // field takes the most recent output, if there is one.
    const std::string text = ItemText(kOutput);
    ResetContent(kOutput);
    for (const std::string& o : link_.settings->outputs) AddString(kOutput, o);
    SetItemText(kOutput, !text.empty() || link_.settings->outputs.empty() ? text : link_.settings->outputs.front());
}

// Settings are written by Calculate alone, so entries typed after the last calculation are dropped
// here.
void CTransferFunctionDlg::OnCancel() {
    EndDialogSavePos(2);
    // The text changes only when the request did.
    const std::string statement = TfStatementText(*link_.settings);
    if (link_.updateStatement && statement != openedStatement_) link_.updateStatement(AnalysisStatement::Tf, statement);
}

void CTransferFunctionDlg::OnCalculate() {
    TransferFunctionSettings& s = *link_.settings;
    // Without a schematic the box is disabled, and the stored choice stays as it was.
    if (link_.schematic) s.placeText = IsButtonChecked(kPlaceText);
    if (link_.markModified) link_.markModified();
    const std::string output = ItemText(kOutput).substr(0, kOutputChars);
    s.inputSource = ItemText(kSource).substr(0, kSourceChars - 1);
    // Starts empty for each calculation, so a field the solver leaves unfilled clears the earlier
    // result on screen.
    TfResult result;
    // Without a solver the code is 0, which counts as success with empty results.
    const int code = link_.calculate ? link_.calculate(output, s.inputSource, &result) : 0;
    SetItemText(kTransfer, result.transfer_function_text);
    SetItemText(kInputImpedance, result.input_impedance_text);
    SetItemText(kOutputImpedance, result.output_impedance_text);
    SetItemText(kOutput, output);
    // This comes before the failure test, so a failed calculation also places its text, with the
    // lines of empty fields left out.
    if (link_.schematic && s.placeText && link_.placeText)
        link_.placeText(ComposeTfText(output, s.inputSource, result));
    if (code) {
        // A failure ends the dialog with 4, and the output does not enter the recent list.
        EndDialogSavePos(4);
        return;
    }
    AddRecentTfOutput(s, output);
    // Refills the list so that the output just used stands at the top.
    FillOutputs();
}

}  // namespace ob7
