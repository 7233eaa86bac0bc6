#pragma once
// Go To X, Go To Y and Go To Branch: the data cursors move to a point the user describes
// instead of pointing at it. Each command opens a modal sheet with a Left and a Right
// button; every press moves that cursor of the current curve to the next point where its
// X (or Y) reaches the value, searching on from the cursor and wrapping within the run,
// and the sheet stays open for the next press. Go To Branch keeps the cursor's X and
// moves it to another run, chosen by its temperature, stepped values or Monte Carlo case.
// Go To Performance moves the cursors onto the point or points a performance function
// finds on the curve (the two crossings of a rise time, the next peak) and shows its value.

#include <functional>
#include <string>
#include <vector>

#include "plots/plot_page.h"
#include "plots/run_case_combos.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CAPDraw;

enum GoToCommand : int { kCmdGoToX = 17182, kCmdGoToY = 17183, kCmdGoToPerformance = 17190, kCmdGoToBranch = 17194 };
enum GoToControl : int { kGoToValueEdit = 10, kGoToLeft = 105 };
enum GoToPerformanceControl : int {
    kPerfFunctionCombo = 20544, kPerfExpressionCombo = 20545, kPerfConditionEdit = 20546, kPerfArgEdit = 20547,
    kPerfArgLabel = 101, kPerfResult = 20554, kPerfDefaultParameters = 1270
};

// The last choice of the Go To Performance page: function code, curve, the curve's
// expression, the condition and the arguments (occurrence, first level, second level).
struct PerfFunctionSpec {
    int function = 0;
    int curve = 0;
    std::string expression;
    std::string condition = "1";
    double args[3] = {1.0, 1.0, 2.0};
};
extern PerfFunctionSpec ThePerfFunctionSpec;
// The most run-selector combos of the Cases page: the temperature's and five stepped
// variables' (or the Monte Carlo case).
constexpr int kGoToCaseCombos = 5;

// Value page: the edit labelled "Value".
class GoToValuePage : public CPropertyPage2 {
public:
    GoToValuePage();
    bool OnInitDialog() override;
    std::string text;
};

// Performance page: the function, the curve it measures, the condition that keeps points,
// the function's arguments and the value found.
class GoToPerformancePage : public CPropertyPage2 {
public:
    explicit GoToPerformancePage(CAPDraw& view);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // Reads the controls into the spec; false when an argument is no number.
    bool ReadPage();
    // Shows the labels and remembered arguments of the chosen function.
    void ShowFunction();
    // Fills the level arguments from the chosen curve's extremes.
    void OnDefaultParameters();
    std::function<void()> functionChanged;

private:
    CAPDraw& view_;
    int shownFunction_ = -1;
};

// Cases page: one combo per quantity the runs differ in; together they name a run.
class GoToCasesPage : public CPlotPage {
public:
    explicit GoToCasesPage(CAPDraw& view);
    bool OnInitDialog() override;
    // The first run with the chosen values, -1 when none has them all.
    int ChosenRun() const;
    // Selects the values of the run in the combos.
    void ShowRun(int run);

private:
    CAPDraw& view_;
    std::vector<RunCaseAxis> axes_;
};

class GoToSheet : public CPropertySheet2 {
public:
    // command: kCmdGoToX, kCmdGoToY, kCmdGoToPerformance or kCmdGoToBranch.
    GoToSheet(CAPDraw& view, int command);
    bool OnInitDialog() override;
    // OK is Right: the sheet stays open. Cancel is Close.
    void OnOK() override;
    void OnCancel() override;
    // Left (0) or Right (1): moves that cursor; false when it did not move (a beep).
    bool Press(int cursor);

    GoToValuePage valuePage;
    GoToPerformancePage performancePage;
    GoToCasesPage casesPage;
    bool hasCases = false;

private:
    bool PressPerformance(int cursor, int run);
    // Go To for functions that mark two points (Right off), else Left and Right.
    void UpdatePerformanceButtons();
    CAPDraw& view_;
    int command_;
};

// The performance function chooser of the Get buttons (plot pages, Monte Carlo options):
// the Performance page alone; on OK the call it describes, as a performance plot or a
// Report When reads it. False on Cancel.
bool RunGoToPerformance(CAPDraw& view, std::string& call, platform::Window* parent = nullptr);
// The call the chooser holds now: its function, condition and arguments on the curve it
// names when the view plots that curve, else on the first curve, else on "?".
std::string DefaultPerformanceCall(const CAPDraw& view);

// The commands' handler on a view: brings its frame to the front, switches Go To X and Y
// to Cursor mode and runs the sheet.
void RunGoToCommand(CAPDraw& view, int command);

}  // namespace ob7
