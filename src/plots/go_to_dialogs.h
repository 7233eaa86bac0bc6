#pragma once
// Go To X, Go To Y and Go To Branch: the data cursors move to a point the user describes
// instead of pointing at it. Each command opens a modal sheet with a Left and a Right
// button; every press moves that cursor of the current curve to the next point where its
// X (or Y) reaches the value, searching on from the cursor and wrapping within the run,
// and the sheet stays open for the next press. Go To Branch keeps the cursor's X and
// moves it to another run, chosen by its temperature, stepped values or Monte Carlo case.

#include <string>
#include <vector>

#include "plots/plot_page.h"
#include "plots/run_case_combos.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CAPDraw;

enum GoToCommand : int { kCmdGoToX = 17182, kCmdGoToY = 17183, kCmdGoToBranch = 17194 };
enum GoToControl : int { kGoToValueEdit = 10, kGoToLeft = 105 };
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
    // command: kCmdGoToX, kCmdGoToY or kCmdGoToBranch.
    GoToSheet(CAPDraw& view, int command);
    bool OnInitDialog() override;
    // OK is Right: the sheet stays open. Cancel is Close.
    void OnOK() override;
    void OnCancel() override;
    // Left (0) or Right (1): moves that cursor; false when it did not move (a beep).
    bool Press(int cursor);

    GoToValuePage valuePage;
    GoToCasesPage casesPage;
    bool hasCases = false;

private:
    CAPDraw& view_;
    int command_;
};

// The commands' handler on a view: brings its frame to the front, switches Go To X and Y
// to Cursor mode and runs the sheet.
void RunGoToCommand(CAPDraw& view, int command);

}  // namespace ob7
