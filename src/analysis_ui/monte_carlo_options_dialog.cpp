/*
 * Edits the Monte Carlo settings of one AnalysisSetup in a modal dialog. OnInitDialog copies the
 * settings into the controls, and OnOK writes them back, so Cancel leaves the set-up as it was.
 * The dialog holds the set-up by reference, which must therefore outlive DoModal.
 * ConnectMonteCarloOptions stores a handler in the frame that looks up the set-up for an analysis
 * kind and runs the dialog over it.
 */
#include "analysis_ui/monte_carlo_options_dialog.h"

#include "foundation/text_functions.h"

#include "plots/analysis_window.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kRunsLimit = 12;
// The values also serve as offsets from kMcoRuns to the radio button ids, so ids and values must
// keep the same order.
constexpr int kDistributionMask = 0x3;  // 1 Gauss, 2 Uniform, 3 Worst Case
constexpr int kOnBit = 0x1000;

platform::DialogTemplate MonteCarloOptionsTemplate() {
    platform::DialogTemplate t{kCmdMonteCarloOptions, "Monte Carlo Options", {250, 118}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Number of Runs", Rect{8, 10, 70, 20}});
    c.push_back({ControlKind::Edit, kMcoRuns, "", Rect{74, 8, 130, 20}});
    c.push_back({ControlKind::GroupBox, 0, "Distribution", Rect{8, 26, 130, 76}});
    c.push_back({ControlKind::RadioButton, kMcoGauss, "Gaussian", Rect{14, 38, 124, 48}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kMcoUniform, "Uniform", Rect{14, 50, 124, 60}});
    c.push_back({ControlKind::RadioButton, kMcoWorstCase, "Worst Case", Rect{14, 62, 124, 72}});
    c.push_back({ControlKind::GroupBox, 0, "Status", Rect{138, 4, 242, 48}});
    c.push_back({ControlKind::RadioButton, kMcoOn, "On", Rect{144, 18, 236, 28}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kMcoOff, "Off", Rect{144, 32, 236, 42}});
    c.push_back({ControlKind::Static, 0, "Report When", Rect{8, 82, 70, 92}});
    c.push_back({ControlKind::Edit, kMcoReportWhen, "", Rect{74, 80, 242, 92}});
    c.push_back({ControlKind::DefPushButton, 1, "OK", Rect{138, 56, 188, 70}});
    c.push_back({ControlKind::PushButton, 2, "Cancel", Rect{192, 56, 242, 70}});
    return t;
}

}  // namespace

CMonteCarloOptionsDlg::CMonteCarloOptionsDlg(AnalysisSetup& setup, platform::Window* parent)
    : CRunDialog(MonteCarloOptionsTemplate(), nullptr, parent), setup_(setup) {}

bool CMonteCarloOptionsDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    SetEditLimit(kMcoRuns, kRunsLimit);
    SetItemText(kMcoRuns, setup_.monteCarloRuns.substr(0, kRunsLimit));
    SetItemText(kMcoReportWhen, setup_.monteCarloPerformance);
    // An unset distribution reads as Gauss.
    const int distribution = setup_.monteCarloFlags & kDistributionMask;
    // Relies on the three button ids following kMcoRuns: Uniform is 2, and 17146 + 2 = 17148 =
    // kMcoUniform.
    CheckRadioButton(kMcoGauss, kMcoWorstCase, kMcoRuns + (distribution ? distribution : 1));
    CheckRadioButton(kMcoOn, kMcoOff, setup_.monteCarloFlags & kOnBit ? kMcoOn : kMcoOff);
    return true;
}

void CMonteCarloOptionsDlg::OnOK() {
    setup_.monteCarloRuns = Trimmed(ItemText(kMcoRuns)).substr(0, kRunsLimit);
    setup_.monteCarloPerformance = Trimmed(ItemText(kMcoReportWhen));
    // The flags are built afresh from the buttons: Worst Case with On gives 0x1003.
    int flags = IsButtonChecked(kMcoUniform) ? 2 : IsButtonChecked(kMcoWorstCase) ? 3 : 1;
    if (IsButtonChecked(kMcoOn)) {
        flags |= kOnBit;
        // Just the enabled bit is cleared, so each step keeps its other settings. Choosing Off
        // later does not enable the steps again.
        for (StepRecord& step : setup_.steps) step.flags &= ~SF_ENABLED;
    }
    setup_.monteCarloFlags = flags;
    if (documentChanged) documentChanged();
    CDialog2::OnOK();
}

int ShowMonteCarloOptions(AnalysisSetup& setup, std::function<void()> documentChanged) {
    CMonteCarloOptionsDlg dialog(setup);
    dialog.documentChanged = std::move(documentChanged);
    return dialog.DoModal();
}

void ConnectMonteCarloOptions(CG2DFrame& frame, std::function<AnalysisSetup*(int kind)> setupOf,
                              std::function<void()> documentChanged) {
    frame.openMonteCarloOptions = [setupOf = std::move(setupOf),
                                   documentChanged = std::move(documentChanged)](int kind) {
        // The set-up is looked up at each opening; without one the handler gives -1 and no dialog
        // appears.
        AnalysisSetup* setup = setupOf ? setupOf(kind) : nullptr;
        return setup ? ShowMonteCarloOptions(*setup, documentChanged) : -1;
    };
}

}  // namespace ob7
