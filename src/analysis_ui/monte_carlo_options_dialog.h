#pragma once
// The Monte Carlo Options dialog: how many runs an analysis makes, how the tolerances are
// distributed, when a run's failure report is written, and whether Monte Carlo is on.
// Turning it on switches stepping off: the two exclude each other.

#include <functional>

#include "circuit/analysis_setup.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

enum MonteCarloOptionsControl : int {
    kMcoRuns = 17146, kMcoGauss = 17147, kMcoUniform = 17148, kMcoWorstCase = 17149, kMcoReportWhen = 17150,
    kMcoOn = 17153, kMcoOff = 17154,
};

constexpr int kCmdMonteCarloOptions = 17145;

class CMonteCarloOptionsDlg : public CRunDialog {
public:
    explicit CMonteCarloOptionsDlg(AnalysisSetup& setup, platform::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // OK marks the circuit changed through this.
    std::function<void()> documentChanged;

private:
    AnalysisSetup& setup_;
};

// Runs the dialog over the Monte Carlo settings of an analysis; the dialog's result.
int ShowMonteCarloOptions(AnalysisSetup& setup, std::function<void()> documentChanged);

class CG2DFrame;
// The analysis window's Monte Carlo Options command runs the dialog over the set-up the
// owner gives for the analysis kind.
void ConnectMonteCarloOptions(CG2DFrame& frame, std::function<AnalysisSetup*(int kind)> setupOf,
                              std::function<void()> documentChanged);

}  // namespace ob7
