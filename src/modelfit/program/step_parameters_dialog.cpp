// The Step Parameters dialog and the stepping run.

#include "modelfit/program/step_parameters_dialog.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_numbers.h"
#include "modelfit/program/dialog_position.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_help.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/system_services.h"

namespace ob7::modelfit {

// Kept between openings: OnInitDialog shows these values, OnOK replaces them and
// StepParametersCommand reads the range from here. Only a name found in the graph's list replaces
// the range.
StepChoices StepSettings;

namespace {

DialogPosition StepPosition;

platform::DialogTemplate StepTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = 8901;
    t.caption = "Step Parameters";
    t.size = {196, 96};
    const char* const labels[4] = {"Step What:", "Step From", "Step To:", "Step Value"};
    for (int k = 0; k < 4; ++k) {
        const int top = 8 + 16 * k;
        t.controls.push_back({ControlKind::Static, -1 - k, labels[k], {8, top + 2, 52, top + 11}});
        // The edit ids run on from kStepWhatEdit, so the four edit ids must stay consecutive and
        // in label order: k = 3 gives 105 + 3 = 108, kStepValueEdit.
        t.controls.push_back({ControlKind::Edit, kStepWhatEdit + k, "", {54, top, 112, top + 12}});
    }
    t.controls.push_back({ControlKind::GroupBox, 109, "Method", {120, 4, 188, 40}});
    t.controls.push_back({ControlKind::RadioButton, kStepLogRadio, "Log", {128, 14, 180, 24}, platform::kCtlGroup});
    t.controls.push_back({ControlKind::RadioButton, kStepLinearRadio, "Linear", {128, 26, 180, 36}});
    t.controls.push_back({ControlKind::DefPushButton, 1, "&OK", {8, 76, 58, 90}});
    t.controls.push_back({ControlKind::PushButton, 2, "&Cancel", {72, 76, 122, 90}});
    t.controls.push_back({ControlKind::PushButton, kDialogHelpButton, "&Help...", {138, 76, 188, 90}});
    return t;
}

// Goes from position i in the graph's FitList to a parameter index, then to its name. An index
// outside the kind's table gives an empty name, but i itself is not checked.
const char* FittedName(const ModelDataPart& part, int graph, int i) {
    const int index = GraphTable(part.DeviceType, graph).FitList[i];
    const ModelKindRow& kind = ModelKindTable(ModelKind(part));
    return index >= 0 && index < kind.ParamCount ? kind.params[index].name : "";
}

// The next key pressed (Esc without a window system, where no key can come). The watch
// takes every key while the windows keep painting, so none reaches a window instead.
int WaitForKey() {
    if (!platform::Application::Instance()) return platform::key::kEscape;
    int key = 0;
    platform::Application::SetKeyWatch([&key](const platform::KeyEvent& event) {
        // The first key wins. Later ones are still swallowed but do not replace it.
        if (!key) key = event.key;
        return true;
    });
    // A key can arrive through the watch or through PollKey, and both end in the same variable.
    // The pump is restarted until one has come.
    while (!platform::Application::PumpUntil([&key] { return key || (key = platform::Services().PollKey()); }, 100)) {
    }
    // The watch refers to the local key, so it must be gone before this function returns.
    platform::Application::SetKeyWatch(nullptr);
    return key;
}

}  // namespace

// The part is held by reference and must outlive the dialog.
StepParametersDialog::StepParametersDialog(const ModelDataPart& part, int graph, int paramCount)
    : Dialog(StepTemplate()), part_(part), graph_(graph), paramCount_(paramCount) {
    ConnectHelpButton(*this, Template().id);
}

bool StepParametersDialog::OnInitDialog() {
    PlaceDialog(*this, StepPosition);
    CheckRadioButton(kStepLogRadio, kStepLinearRadio, StepSettings.linear ? kStepLinearRadio : kStepLogRadio);
    SetItemText(kStepWhatEdit, StepSettings.name);
    SetItemText(kStepFromEdit, FormatG(StepSettings.from));
    SetItemText(kStepToEdit, FormatG(StepSettings.to));
    SetItemText(kStepValueEdit, FormatG(StepSettings.step));
    FocusItem(kStepWhatEdit);
    return false;
}

void StepParametersDialog::OnOK() {
    const std::string name = ItemText(kStepWhatEdit).substr(0, kStepNameMax);
    // Stored before the check, so a refused name is shown again at the next opening.
    StepSettings.name = name;
    const int index = ParamIndex(part_, name.c_str());
    for (int i = 0; i < paramCount_ && index >= 0; ++i) {
        // The dialog ends with the position in FitList, not the parameter index. With a list of 4,
        // 7, 2 and index 7 the result is 1.
        if (GraphTable(part_.DeviceType, graph_).FitList[i] != index) continue;
        StepSettings.from = ParseNumberText(ItemText(kStepFromEdit).c_str());
        StepSettings.to = ParseNumberText(ItemText(kStepToEdit).c_str());
        StepSettings.step = ParseNumberText(ItemText(kStepValueEdit).c_str());
        StepSettings.linear = IsButtonChecked(kStepLinearRadio) == 1;
        return EndDialogRemember(*this, i, StepPosition);
    }
    ReportMessage("SF", kStyleOk | kIconExclamation, "Illegal parameter %s", name.c_str());
    EndDialogRemember(*this, -1, StepPosition);
}

void StepParametersDialog::OnCancel() { EndDialogRemember(*this, -1, StepPosition); }

std::vector<double> StepParameter(DocumentView& view, int k, double from, double to, double step, bool linear) {
    MdlDocument& doc = view.Document();
    if (!doc.CurrentPart || doc.CurrentPart->DeviceType == kOpamp || k < 1 || k > MaxFitList) return {};
    if (from > to) std::swap(from, to);
    // Direction is dropped along with the sign: 10 to 2 by -4 draws 2, 6 and 10. A logarithmic
    // step is a factor and must be above 1, from a start above 0, because multiplying 0 never
    // moves it.
    step = std::fabs(step);
    // A step that does not move the value would never reach the end of the range.
    if (linear ? step == 0 : (step <= 1 || from <= 0)) {
        ReportMessage("SF", kStyleOk | kIconExclamation, "Step Value %g does not step from %g to %g", step, from, to);
        return {};
    }
    ModelDataPart& part = *doc.CurrentPart;
    const int graph = CurrentGraphOf(doc);
    double* p = doc.FitVector;
    // FitVector is counted from 1 here and FitList from 0, hence k for the value and k - 1 for the
    // name.
    const double saved = p[k];
    const std::string name = FittedName(part, graph, k - 1);
    std::vector<double> values;
    // Done after the checks, so a refused range leaves the earlier curves alone.
    view.ClearStepCurves();
    // The end is taken a hair wide: 1e-15 times 10 three times is a little above 1e-12.
    const double end = to + 1e-9 * std::fabs(to);
    // Linear 1 to 2 by 0.5 gives 1, 1.5, 2; logarithmic 1 to 1000 by 10 gives 1, 10, 100, 1000.
    for (double v = from; v <= end; v = linear ? v + step : v * step) {
        // The vector must hold the new value before LoadFitVector is called with it, and the
        // drawing must come before AddStepCurve labels the curve.
        p[k] = v;
        LoadFitVector(part, graph, false, p);
        Recompute = true;
        view.DrawGraphs(graph);
        char label[64];
        std::snprintf(label, sizeof label, "%s=%g", name.c_str(), v);
        view.AddStepCurve(label);
        values.push_back(v);
        char status[96];
        std::snprintf(status, sizeof status, "Press a key to continue..  %s", label);
        ShowStatus(status);
        // The value is already in the result, so Esc keeps the curve on show. Without a window
        // system WaitForKey returns Esc at once and only the first value is drawn.
        if (WaitForKey() == platform::key::kEscape) break;
    }
    // Esc leads here too, so the old value is put back through the same load and redraw as each
    // step.
    p[k] = saved;
    LoadFitVector(part, graph, false, p);
    Recompute = true;
    view.DrawGraphs(graph);
    ShowStatus("");
    return values;
}

void StepParametersCommand(DocumentView& view) {
    MdlDocument& doc = view.Document();
    if (!doc.CurrentPart) return;
    // The dialog's position counts from 0 and StepParameter's k from 1, hence i + 1 below. OnOK
    // has stored the range by the time DoModal returns.
    const int i = StepParametersDialog(*doc.CurrentPart, CurrentGraphOf(doc), view.ParamFieldCount()).DoModal(&view);
    if (i < 0) return;
    StepParameter(view, i + 1, StepSettings.from, StepSettings.to, StepSettings.step, StepSettings.linear);
}

}  // namespace ob7::modelfit
