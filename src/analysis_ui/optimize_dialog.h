#pragma once
// The Optimize dialog: the optimizer's parameter rows and goals of the current analysis,
// shown four at a time; it starts and stops a search, shows its progress and results,
// and applies them to the circuit. Beside it: "Parameter to Optimize", which builds a
// parameter row's find text from the circuit's lists, and the optimizer settings with
// the two tolerances.

#include <functional>
#include <string>
#include <vector>

#include "analysis/optimizer.h"
#include "analysis_ui/stepping_dialog.h"
#include "foundation/number_format.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

enum OptimizeControl : int {
    kOptGetParam = 18901, kOptParam = 18905, kOptLow = 18909, kOptHigh = 18913, kOptStep = 18917,
    kOptCurrent = 18921, kOptThat = 18925, kOptFunction = 18929, kOptGoalCurrent = 18933,
    kOptStandard = 18937, kOptStepping = 18938, kOptOptimize = 18939, kOptOptimized = 18940,
    kOptGoalOptimized = 18944, kOptGetGoal = 18948, kOptConstraint = 18952, kOptDelGoal = 18956,
    kOptInsGoal = 18960, kOptTo = 18964, kOptGoalScroll = 18968, kOptStop = 18969, kOptError = 18970,
    kOptRms = 18974, kOptApply = 18975, kOptFormat = 18976, kOptInsParam = 18977, kOptDelParam = 18981,
    kOptParamScroll = 18985, kOptSettings = 18986, kOptClose = 8, kOptHelpLine = 59393,
};
inline constexpr int kOptimizeRows = 4;
constexpr int kCmdOptimize = 18899;

// What the dialog needs of the program around it.
struct OptimizeDialogHost {
    OptimizerSettings* settings = nullptr;
    NumberFormatSpec* format = nullptr;
    // Before a search: the goals and constraints are compiled and the analysis state is
    // saved. 0; after a reported failure goal i + 1, or -(constraint i + 1), whose field
    // takes the focus. endSearch puts the analysis state back.
    std::function<int(OptimizerSettings&)> beginSearch;
    std::function<void()> endSearch;
    // The evaluations of a search (run, goal, constraints).
    std::function<Optimizer::Host(OptimizerSettings&)> searchHost;
    // Apply: the rows' current values into the circuit. False when the circuit no longer
    // compiles with them: the dialog closes, and so does the analysis.
    std::function<bool(OptimizerSettings&)> apply;
    // The lists of Parameter to Optimize.
    StepChoices choices;
    // The goal's Get: the call text of a performance function the user chose, "" none.
    std::function<std::string()> pickPerformance;
    std::function<void()> documentChanged;
};

class COptimizeDlg : public CDialog2 {
public:
    explicit COptimizeDlg(OptimizeDialogHost host, platform::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnControlHover(int id) override;
    bool OnControlKey(int id, const platform::KeyEvent& event) override;

    bool Running() const { return running_; }
    int lastResult = 0;  // of the last search: 0, 15055 or 15056
    // Called after every evaluation while a search runs (tests look at the dialog then).
    std::function<void(COptimizeDlg&)> onProgress;

private:
    void ShowParamRows();
    void ShowGoalRows();
    void ShowResults();
    void UpdateEnabling();
    void RunSearch();
    void Stop();
    void TakeMethodAndConstraints();
    void SetText(int id, const std::string& text);
    std::string Value(double v) const;
    void PickParameter(int row);
    void PickPerformance(int row);
    void SetThat(int row, int method);
    void ScrollTo(int table, int row);
    std::string UnmeasuredText() const;
    bool ApplyUnmeasuredAllowed();

    OptimizeDialogHost host_;
    OptimizerSettings& s_;
    int paramTop_ = 0, goalTop_ = 0;
    bool loading_ = false;
    bool running_ = false;
    bool stopRequested_ = false;
    bool searched_ = false;  // a search has started (the result columns mean something)
    double rmsError_ = 0;
    bool equatesMode_ = false;
    std::vector<int> unmeasured_;  // goals the last result could not evaluate
};

// "Parameter to Optimize": a parameter row's find text; OK gives the new text.
class CParameterToOptimizeDlg : public CDialog2 {
public:
    CParameterToOptimizeDlg(StepVariable& variable, StepChoices choices, platform::Window* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    int TypeBits() const;
    void FillNames(const std::string& selected);
    void FillParameters(const std::string& selected);
    StepVariable& v_;
    StepChoices choices_;
    bool loading_ = false;
};

enum OptimizerSettingsControl : int { kOptTol = 19901, kOptPercentTol = 19903, kOptDefaults = 1348 };

// The tolerances "TOL" and "PERCENTTOL"; OK stores both texts and evaluates them.
class COptimizerSettingsDlg : public CDialog2 {
public:
    explicit COptimizerSettingsDlg(platform::Window* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;
};

// Runs the Optimize dialog modally; its result.
int ShowOptimizeDialog(OptimizeDialogHost host);

class CG2DFrame;
// The analysis window's Optimize command runs the dialog with the host the owner makes
// for the analysis kind (no host: nothing).
void ConnectOptimizeDialog(CG2DFrame& frame, std::function<OptimizeDialogHost(int kind)> hostOf);

}  // namespace ob7
