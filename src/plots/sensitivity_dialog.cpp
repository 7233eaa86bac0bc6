/*
 * Runs a sensitivity analysis from a dialog that edits the circuit's settings in place, so closing
 * it discards nothing. The kind radio fills the name list, the selected name fills two parameter
 * lists, and SyncChosen writes a selection made there back into settings.variables. OnCalculate
 * reads the output cells, calls the link's calculation, then either shows the first result row in
 * the grid or writes a report file and ends the dialog. The link's settings pointer must be set
 * and must outlive the dialog, because nearly every step goes through it.
 */
#include "plots/sensitivity_dialog.h"

#include <strings.h>

#include <algorithm>

#include "foundation/messages.h"
#include "foundation/report_sink.h"
#include "foundation/safe_save.h"
#include "ui/framework/dialog_templates.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;
using SensitivityDlg = CSensitivityDlg;

// Lives as long as the program, so the position can carry over from one opening of the dialog to
// the next.
RememberedPosition sensitivityPosition;

// kParameter and kParameters share one rectangle and take turns being visible, for one choice or
// several. The name list is sorted, so a name's position there says nothing about its place in
// link_.names; lookups go by text.
platform::DialogTemplate SensitivityTemplate() {
    return platform::DialogTemplate{SensitivityDlg::kTemplate, "Sensitivity Analysis", {330, 222}, {
        {ControlKind::ReportList, SensitivityDlg::kOutputs, "", Rect{8, 6, 268, 96}},
        {ControlKind::GroupBox, -1, "Input Variable", Rect{8, 100, 100, 146}},
        {ControlKind::RadioButton, SensitivityDlg::kComponent, "Component", Rect{14, 110, 96, 120}, platform::kCtlGroup},
        {ControlKind::RadioButton, SensitivityDlg::kModel, "Model", Rect{14, 122, 96, 132}},
        {ControlKind::RadioButton, SensitivityDlg::kSymbolic, "Symbolic", Rect{14, 134, 96, 144}},
        {ControlKind::GroupBox, -1, "Parameters", Rect{8, 150, 100, 184}},
        {ControlKind::RadioButton, SensitivityDlg::kOne, "One", Rect{14, 160, 96, 170}, platform::kCtlGroup},
        {ControlKind::RadioButton, SensitivityDlg::kMultiple, "Multiple", Rect{14, 172, 96, 182}},
        {ControlKind::ListBox, SensitivityDlg::kNames, "", Rect{106, 100, 186, 214}, platform::kCtlSorted},
        {ControlKind::ListBox, SensitivityDlg::kParameter, "", Rect{190, 100, 268, 214}},
        {ControlKind::MultiListBox, SensitivityDlg::kParameters, "", Rect{190, 100, 268, 214}, platform::kCtlHidden},
        {ControlKind::PushButton, SensitivityDlg::kAllOn, "All On", Rect{276, 100, 322, 114}},
        {ControlKind::PushButton, SensitivityDlg::kDefault, "&Default", Rect{276, 118, 322, 132}},
        {ControlKind::PushButton, SensitivityDlg::kAllOff, "All Off", Rect{276, 136, 322, 150}},
        {ControlKind::DefPushButton, SensitivityDlg::kCalculate, "Calculate", Rect{276, 6, 322, 20}},
        {ControlKind::PushButton, SensitivityDlg::kClose, "&Close", Rect{276, 24, 322, 38}},
        {ControlKind::PushButton, kIdHelp, "&Help...", Rect{276, 42, 322, 56}},
    }};
}

// Ignores case, so a stored "r1" still matches a listed "R1".
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// While a report file is being made, the messages of the calculation also become its
// lines, so the file says what went wrong beside the numbers.
struct ReportFileLog : ReportSink {
    std::string lines;
    int Deliver(const ReportDelivery& report) override {
        lines += report.logLine;
        return 0;
    }
};

}  // namespace

// "amp.ckt" becomes "amp.sen", and "amp.sen" becomes "amp.OUT" so that the report does not
// overwrite its own circuit. A dot counts only after the last slash: "/a.b/amp" has no extension
// and becomes "/a.b/amp.sen".
std::string SensitivityReportPath(const std::string& circuitPath) {
    const size_t slash = circuitPath.find_last_of('/');
    const size_t dot = circuitPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? circuitPath.substr(0, dot) : circuitPath;
    const bool own = hasExtension && SameText(circuitPath.substr(dot), ".SEN");
    return stem + (own ? ".OUT" : ".sen");
}

std::string SensitivityReportText(const std::vector<SensitivityChoice>& variables,
                                  const std::string (&outputs)[kSensitivityOutputs],
                                  const std::vector<SensitivityRow>& rows) {
    std::vector<SensitivityVariable> v;
    for (const SensitivityChoice& c : variables) v.push_back({c.name, c.parameter});
    // The outputs carry just their expressions, with the second member left empty; the figures
    // come from rows.
    std::vector<SensitivityOutput> o;
    for (const std::string& text : outputs) o.push_back({text, {}});
    return FormatSensitivityReport(v, o, rows);
}

// Components come first, then models, then symbolic variables, and this is also the order of the
// rows in a report. Both link.names and link.parameters must be set, as calling an empty
// std::function throws.
std::vector<SensitivityChoice> AllSensitivityVariables(const SensitivityCircuitLink& link, bool all) {
    std::vector<SensitivityChoice> chosen;
    for (int32_t kind : {kSensComponent, kSensModel}) {
        for (const std::string& name : link.names(kind))
            for (const std::string& p : link.parameters(kind, name, all))
                chosen.push_back({name, p, kind | kSensVariableBits});
    }
    // Symbolic variables are left out of the default set. Each gets the single parameter "Value",
    // and FillParameters shows it as chosen only if link.parameters lists that same word.
    if (all)
        for (const std::string& name : link.names(kSensSymbolic))
            chosen.push_back({name, "Value", kSensSymbolic | kSensVariableBits});
    return chosen;
}

CSensitivityDlg::CSensitivityDlg(SensitivityCircuitLink link, platform::Window* parent)
    : CDialog2(SensitivityTemplate(), &sensitivityPosition, parent), link_(std::move(link)) {}

bool CSensitivityDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    const SensitivitySettings& s = *link_.settings;
    openedStatement_ = SensStatementText(s.outputs);
    // The three columns split the list's 260 dialog units after conversion to pixels, rounded
    // down: 455 pixels give 151 each.
    const int width = MapDialogRect(Rect{0, 0, 260, 8}).right / 3;
    InsertColumn(kOutputs, 0, "Output", width);
    InsertColumn(kOutputs, 1, "Sensitivity", width);
    InsertColumn(kOutputs, 2, "Sensitivity (%/%)", width);
    for (int row = 0; row < kSensitivityOutputs; ++row) {
        InsertRow(kOutputs, row, s.outputs[row]);
        SetCellEditable(kOutputs, row, 1, false);
        SetCellEditable(kOutputs, row, 2, false);
    }
    // Any stored type other than model or symbolic falls back to Component.
    CheckRadioButton(kComponent, kSymbolic,
                     s.parameterType == kSensModel ? kModel : s.parameterType == kSensSymbolic ? kSymbolic : kComponent);
    CheckRadioButton(kOne, kMultiple, s.multiple ? kMultiple : kOne);
    for (int id : {kComponent, kModel, kSymbolic}) OnCommand(id, [this](int i) { OnParameterType(i); });
    for (int id : {kOne, kMultiple}) OnCommand(id, [this](int i) { OnOneMultiple(i); });
    OnCommand(kAllOn, [this](int) { SelectAll(true); });
    OnCommand(kDefault, [this](int) { SelectAll(false); });
    // All Off drops the choices of every name and kind, not just those on screen; FillParameters
    // then redraws the lists from the empty vector.
    OnCommand(kAllOff, [this](int) {
        link_.settings->variables.clear();
        FillParameters();
    });
    OnCommand(kCalculate, [this](int) { OnCalculate(); });
    OnCommand(kClose, [this](int) { OnCancel(); });
    ShowItem(kParameter, !s.multiple);
    ShowItem(kParameters, s.multiple != 0);
    for (int id : {kAllOn, kDefault, kAllOff}) EnableItem(id, s.multiple != 0);
    // This already selects the first name, so the loop below only has to move the selection when a
    // stored variable is found.
    FillNames();
    // The stored variable of the chosen kind is shown selected.
    for (const SensitivityChoice& c : s.variables)
        if (const int i = FindStringExact(kNames, c.name); (c.flags & ~kSensVariableBits) == s.parameterType && i >= 0) {
            // The first stored variable of this kind whose name is still listed wins. The
            // parameter lists depend on the selected name, so they are filled again.
            SetCurSel(kNames, i);
            FillParameters();
            break;
        }
    return true;
}

// Selecting another name only redraws the parameter lists and leaves the settings alone. In One
// mode the earlier variable therefore stays chosen until a parameter of the new name is picked.
void CSensitivityDlg::OnControlNotify(int id, platform::Notify code) {
    if (code != platform::Notify::SelChange) return;
    if (id == kNames) FillParameters();
    else if (id == kParameter || id == kParameters) SyncChosen();
}

std::string CSensitivityDlg::SelectedName() const {
    const int sel = CurSel(kNames);
    return sel < 0 ? std::string() : ItemString(kNames, sel);
}

void CSensitivityDlg::OnParameterType(int id) {
    // The variables already chosen are kept when the kind changes; their flags hold the kind, so
    // choices of several kinds can stand side by side in Multiple mode.
    link_.settings->parameterType = id == kModel ? kSensModel : id == kSymbolic ? kSensSymbolic : kSensComponent;
    if (link_.markModified) link_.markModified();
    FillNames();
}

void CSensitivityDlg::OnOneMultiple(int id) {
    const int32_t multiple = id == kMultiple ? 1 : 0;
    // Compared before the assignment below, since the old value is needed to see a change.
    if (multiple != link_.settings->multiple && link_.markModified) link_.markModified();
    link_.settings->multiple = multiple;
    ShowItem(kParameter, !multiple);
    ShowItem(kParameters, multiple != 0);
    for (int b : {kAllOn, kDefault, kAllOff}) EnableItem(b, multiple != 0);
    FillParameters();
    // In One mode a single variable may remain. If a, b and c were chosen for this name,
    // FillParameters leaves c, the last match, selected in the single list, and SyncChosen then
    // cuts the variables to c alone, dropping those of other names too.
    if (!multiple) SyncChosen();
}

void CSensitivityDlg::FillNames() {
    ResetContent(kNames);
    if (link_.names)
        for (const std::string& name : link_.names(link_.settings->parameterType)) AddString(kNames, name);
    // Selecting a name at once keeps the parameter lists from standing empty while there are names
    // to choose from.
    if (ItemCount(kNames) > 0 && CurSel(kNames) < 0) SetCurSel(kNames, 0);
    FillParameters();
}

// Both parameter lists show the selected name's parameters, the chosen ones selected.
void CSensitivityDlg::FillParameters() {
    const SensitivitySettings& s = *link_.settings;
    const std::string name = SelectedName();
    ResetContent(kParameter);
    ResetContent(kParameters);
    if (name.empty() || !link_.parameters) return;
    for (const std::string& p : link_.parameters(s.parameterType, name, true)) {
        // Both lists are unsorted and get the same strings in the same order, so the index from
        // the first also holds in the second.
        const int i = AddString(kParameter, p);
        AddString(kParameters, p);
        const bool chosen = std::any_of(s.variables.begin(), s.variables.end(), [&](const SensitivityChoice& c) {
            return SameText(c.name, name) && SameText(c.parameter, p) && (c.flags & ~kSensVariableBits) == s.parameterType;
        });
        if (chosen) {
            // The multiple list gathers every match, while in the single list each match replaces
            // the one before.
            SetSel(kParameters, i, true);
            SetCurSel(kParameter, i);
        }
    }
}

// Brings settings.variables into line with the visible parameter list, for the selected name and
// kind. In One mode the vector is emptied first, so at most one entry results. In Multiple mode
// the entries of other names and kinds are not touched.
void CSensitivityDlg::SyncChosen() {
    SensitivitySettings& s = *link_.settings;
    const std::string name = SelectedName();
    if (name.empty()) return;
    const int list = ParameterList();
    std::vector<int> selected = s.multiple ? SelectedItems(list) : std::vector<int>{};
    if (!s.multiple) {
        s.variables.clear();
        if (CurSel(list) >= 0) selected.push_back(CurSel(list));
    }
    const int32_t flags = s.parameterType | kSensVariableBits;
    for (int i = 0; i < ItemCount(list); ++i) {
        const std::string p = ItemString(list, i);
        auto same = [&](const SensitivityChoice& c) {
            return SameText(c.name, name) && SameText(c.parameter, p) && c.flags == flags;
        };
        const bool on = std::find(selected.begin(), selected.end(), i) != selected.end();
        const bool present = std::any_of(s.variables.begin(), s.variables.end(), same);
        // With a and b stored and b and c selected, a is erased, b keeps its place and c goes to
        // the end. The presence test prevents duplicates when a selection is reported again.
        if (on && !present) s.variables.push_back({name, p, flags});
        if (!on) std::erase_if(s.variables, same);
    }
}

void CSensitivityDlg::SelectAll(bool all) {
    link_.settings->variables = AllSensitivityVariables(link_, all);
    FillParameters();
}

// Typed expressions reach the settings only through this call, so it must come before any use of
// settings.outputs.
void CSensitivityDlg::ReadOutputs() {
    for (int row = 0; row < kSensitivityOutputs; ++row) link_.settings->outputs[row] = CellText(kOutputs, row, 0);
}

void CSensitivityDlg::OnCancel() {
    // Close has no effect during a calculation, which still works on the settings and on locals of
    // OnCalculate.
    if (calculating_) return;
    ReadOutputs();
    EndDialogSavePos(2);
    // The text changes only when the outputs did.
    const std::string statement = SensStatementText(link_.settings->outputs);
    if (link_.updateStatement && statement != openedStatement_) link_.updateStatement(AnalysisStatement::Sens, statement);
}

void CSensitivityDlg::OnCalculate() {
    if (calculating_) return;
    SensitivitySettings& s = *link_.settings;
    // The variables are checked before the outputs, so with both missing only the first message
    // appears; the focus moves to the control that needs attention.
    if (s.variables.empty()) {
        ReportMessage("E", kMsgNeedInputVariable);
        FocusItem(kNames);
        return;
    }
    ReadOutputs();
    if (std::all_of(std::begin(s.outputs), std::end(s.outputs), [](const std::string& o) { return o.empty(); })) {
        ReportMessage("E", kMsgNeedOutputExpression);
        FocusItem(kOutputs);
        return;
    }
    // While this is set, a second Calculate or a Close arriving from inside the calculation
    // returns at once.
    calculating_ = true;
    std::vector<SensitivityRow> rows;
    ReportFileLog log;
    // The sink is a local object, so it must be detached right after the calculation; otherwise
    // the log would keep a pointer to it after this method returns.
    if (s.multiple) SetAnalysisLogSink(&log);
    if (link_.calculate) link_.calculate(s.variables, s.outputs, &rows);
    if (s.multiple) SetAnalysisLogSink(nullptr);
    if (link_.markModified) link_.markModified();
    calculating_ = false;
    if (s.multiple) {
        const std::string path = SensitivityReportPath(link_.circuitPath);
        const int code = SaveFileBytes(path, SensitivityReportText(s.variables, s.outputs, rows) + log.lines);
        if (code)
            ReportMessage("E", code, path.c_str());
        // The dialog ends with 4 even when the file could not be written; the report is opened
        // only after a successful save.
        EndDialogSavePos(4);
        if (!code && link_.openReport) link_.openReport(path);
        return;
    }
    // One mode has a single variable, hence rows[0]. Outputs without a cell are blanked, so
    // figures of an earlier calculation do not stay on screen when this one gives no rows.
    for (int row = 0; row < kSensitivityOutputs; ++row) {
        const SensitivityCell* cell = !rows.empty() && row < static_cast<int>(rows[0].cells.size()) ? &rows[0].cells[row] : nullptr;
        SetCellText(kOutputs, row, 1, cell ? cell->sensitivity_text : std::string());
        SetCellText(kOutputs, row, 2, cell ? cell->relative_text : std::string());
    }
}

}  // namespace ob7
