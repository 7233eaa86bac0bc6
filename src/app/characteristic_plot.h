#pragma once
// The characteristic plot window of the attribute dialog: a plot view in a modeless
// window beside the dialog, which simulates the part's test circuit and draws its curve.

#include "analysis/text_circuit_analysis.h"
#include "plots/analysis_window.h"
#include "schematic/attribute_dialog.h"
#include "ui/framework/dialogs.h"

#include <functional>

namespace ob7 {

class QuickLimitsDlg;
class CCharPlotDlg;

// The plot view of the window: F9, or Limits of its right-button menu, opens the quick
// limits of its analysis (command 16070 of the window); Properties of that menu is the
// plot view's own; other keys and clicks are the plot view's.
class CharPlotWindow final : public CG2DDraw {
public:
    CharPlotWindow(CCharPlotDlg& host, CAttributeDlg& owner) : host_(host), owner_(owner) {}

    // Runs a command of the window that holds the view.
    std::function<void(int command)> runCommand;
    void OnKeyDown(const platform::KeyEvent& event) override;
    void OnMouse(const platform::MouseEvent& event) override;
    // Properties (the curves' looks, which the next runs keep) while no run goes.
    void OnUpdateProperties(platform::CommandUI& ui) override;
    // Properties: the sheet, then the Y expressions typed there (by curve row) go to
    // the window, which plots them.
    void Properties() override;
    // Builds the test circuit of the selected plot type from the attribute dialog as it
    // stands and simulates it; nothing while a run of the window goes.
    void Run();
    // Runs the test circuit with the analysis kind (0 transient, 1 AC, 2 DC) and plots
    // its curves; false when the run gave no points.
    bool Simulate(int kind);
    // The quick Analysis Limits dialog of the analysis last plotted (command 16070, F9),
    // modal; its Plot runs again with the limits typed there.
    void OpenLimits();

    // The test circuit the window simulates, opened anew for each run.
    TextCircuitAnalysis testCircuit;

private:
    void YExpressionsEdited(const std::vector<std::pair<int, std::string>>& edited);

    CCharPlotDlg& host_;
    CAttributeDlg& owner_;
    bool running_ = false;
    // Per plot type: its default limits apply on the next run (always so while no quick
    // limits dialog is open), and the analysis it ran last (-1 none).
    static constexpr int kPlotTypes = 4;
    bool firstRun_[kPlotTypes] = {true, true, true, true};
    int lastKind_[kPlotTypes] = {-1, -1, -1, -1};
    int kind_ = -1;  // the analysis of the last run
    // Per plot type and curve row: the Y expression its test circuit gives and the one
    // plotted (the user's from Properties). The user's stands while the test circuit
    // gives the same expression (same part, same plot type).
    struct RememberedY {
        std::string built, plotted;
    };
    static constexpr int kRememberedRows = 10;
    RememberedY yExpressions_[kPlotTypes][kRememberedRows];
    // The limits of the three analyses as last run or typed in the quick limits dialog.
    AnalysisSetup limits_[3];
    QuickLimitsDlg* quick_ = nullptr;
};

// The window beside the attribute dialog: the plot view fills it. Each run builds the
// test circuit anew from the dialog as it stands and simulates it; the window is made
// again when the user closed it.
class CCharPlotDlg final : public CDialog2, public CharacteristicPlot {
public:
    explicit CCharPlotDlg(CAttributeDlg& owner);
    ~CCharPlotDlg() override;

    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void OnOK() override {}
    void OnCancel() override { Close(); }
    void OnClose() override { Close(); }
    // Makes the window when it is not there, then runs its plot.
    void Run() override;
    void OpenLimits() { view.OpenLimits(); }

    CharPlotWindow view;

private:
    void Close();
    void PlaceBesideOwner();

    CAttributeDlg& owner_;
};

// Where the plot window first opens beside the attribute dialog `owner` (screen
// coordinates) within the work area: on the side with more room, at the work area's left
// edge on the left side, as high as the dialog and at most as wide; a width cut below half
// of that by the work area's right edge is taken at its right end instead.
platform::Rect PlotPlaceBeside(const platform::Rect& work, const platform::Rect& owner);

// Gives the attribute dialogs their plot window and the opamp-supply preferences they
// follow (called at start-up).
void InstallCharacteristicPlots();

}  // namespace ob7
