/*
 * Gives a 2-D analysis its menus, its plot titles and its run commands. EnterAnalysis creates the
 * plot frame and then swaps the analysis menus into the main frame's bar; OnDestroy swaps the old
 * ones back. The commands steer a run through the Shell flags and RunControl's pending key, and
 * reach dialogs through callbacks that may be unset. Closing during a run only asks the run to
 * end, and RunEnded finishes the close afterwards.
 */
#include "plots/analysis_window.h"

#include <algorithm>

#include "foundation/paths.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "plots/data_point_reduction.h"
#include "plots/go_to_dialogs.h"
#include "plots/histogram_window.h"
#include "plots/performance_window.h"
#include "plots/surface_window.h"
#include "plots/point_labels.h"
#include "plots/thumbnail_window.h"
#include "sim/engine/run_control.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

constexpr const char* kKindNames[3] = {"Transient", "AC", "DC"};
constexpr const char* kKindMenus[3] = {"&Transient", "&AC", "&DC"};

// A kind outside 0 to 2 counts as transient, so the three-entry tables are never read out of
// range: -1 and 3 both give 0.
int Clamp(int kind) { return kind < 0 || kind > 2 ? 0 : kind; }

}  // namespace

std::string AnalysisWindowTitle(int kind) { return std::string(kKindNames[Clamp(kind)]) + " Analysis"; }
std::string AnalysisMenuTitle(int kind) { return kKindMenus[Clamp(kind)]; }

// The menu is emptied first, so building it again does not double the items. The mode and cursor
// function items use the mode and step kind values themselves as command ids, so changing one of
// those constants changes the command too.
void BuildScopeMenu(platform::Menu& m, int kind) {
    m.Clear();
    m.Append(kCmdAutoScale, "&Auto Scale\tF6");
    m.Append(kCmdRestoreLimitScales, "&Restore Limit Scales\tCtrl+Home");
    m.Append(kCmdZoomIn, "Zoom-&In\tCtrl+Num+");
    m.Append(kCmdZoomOut, "Zoom-&Out\tCtrl+Num-");
    m.AppendSeparator();
    m.Append(kModeScale, "&Scale Mode\tF7");
    m.Append(kModeCursor, "&Cursor Mode\tF8");
    platform::Menu& functions = m.AppendPopup("Cursor &Functions");
    functions.Append(kCursorNextPoint, "&Next Simulation Data Point");
    functions.Append(kCursorNextInterpolated, "Next Interpolated Data Point");
    functions.Append(kCursorPeak, "&Peak");
    functions.Append(kCursorValley, "&Valley");
    functions.Append(kCursorHigh, "&High");
    functions.Append(kCursorLow, "&Low");
    functions.Append(kCursorInflection, "&Inflection");
    functions.Append(kCursorGlobalHigh, "Global High");
    functions.Append(kCursorGlobalLow, "Global Low");
    functions.Append(kCursorTop, "Top\tAlt+Home");
    functions.Append(kCursorBottom, "Bottom\tAlt+End");
    m.Append(kCmdGoToX, "Go to &X...\tShift+Ctrl+X");
    m.Append(kCmdGoToY, "Go to &Y...\tShift+Ctrl+Y");
    m.Append(kCmdGoToPerformance, "Go to &Performance...");
    m.Append(kCmdGoToBranch, "Go to Branch...");
    m.Append(kCmdLabelBranches, "Label &Branches...");
    m.Append(kCmdLabelDataPoints, LabelDataPointsMenuText(kind));
    m.Append(kCmdNormalizeAtCursor, "&Normalize At Cursor\tCtrl+N");
    m.Append(kCmdSameYScales, "Same &Y Scales");
    m.Append(kCmdAlignCursors, "A&lign Cursors");
    m.Append(kCmdKeepSameBranch, "Keep Cursors on Same Branch");
    m.AppendSeparator();
    platform::Menu& view = m.AppendPopup("&View");
    // The offset from kCmdViewFirst identifies a view option, not its place in the menu; an item
    // that moves has to keep its offset.
    view.Append(kCmdViewFirst + 0, "&Data Points");
    view.Append(kCmdViewFirst + 1, "&Ruler");
    view.Append(kCmdViewFirst + 2, "&Tokens");
    view.Append(kCmdViewFirst + 3, "&Horizontal Axis Grids");
    view.Append(kCmdViewFirst + 4, "&Vertical Axis Grids");
    view.Append(kCmdViewFirst + 5, "&Minor Log Grids");
    view.Append(kCmdViewFirst + 6, "&Baseline");
    view.Append(kCmdPlusMark, "&Plus Mark");
    view.Append(kCmdHorizontalCursor, "Horizontal &Cursor");
    platform::Menu& trackers = m.AppendPopup("&Trackers");
    trackers.Append(kCmdTrackCursor, "&Cursor\tCtrl+Shift+C");
    trackers.Append(kCmdTrackIntercept, "&Intercept\tCtrl+I");
    trackers.Append(kCmdTrackMouse, "&Mouse\tCtrl+M");
    m.Append(kCmdThumbNailPlot, "T&humb Nail Plot");
    m.Append(kCmdChangeFont, "Change &Font...");
}

void BuildAnalysisRunMenu(platform::Menu& m, int kind) {
    m.Clear();
    m.Append(kCmdRunAnalysis, "&Run\tF2");
    m.Append(kCmdPauseRun, "&Pause\tPause");
    m.Append(kCmdStopRun, "&Stop");
    m.AppendSeparator();
    m.Append(kCmdAnalysisLimits, "&Limits...\tF9");
    m.Append(kCmdSteppingDialog, "&Stepping...\tF11");
    m.Append(kCmdDspParametersDialog, "&DSP Parameters...");
    m.Append(kCmdMonteCarloOptionsDialog, "&Monte Carlo Options...");
    m.Append(kCmdOptimizeDialog, "&Optimize...\tCtrl+F11");
    m.Append(kCmdStateVariablesEditor, "State &Variables Editor...\tF12");
    m.Append(kCmdNumericOutput, "&Numeric Output\tF5");
    m.Append(kCmdReduceDataPoints, "R&educe Data Points...");
    platform::Menu& performance = m.AppendPopup("&Performance Windows");
    performance.Append(kCmdAddPerformanceWindow, "&Add Performance Window...");
    performance.Append(kCmdDeletePerformanceWindow, "&Delete Performance Window...");
    platform::Menu& surfaces = m.AppendPopup("3&D Windows");
    surfaces.Append(kCmdAdd3DWindow, "&Add 3D Window...");
    surfaces.Append(kCmdDelete3DWindow, "&Delete 3D Window...");
    m.AppendSeparator();
    // The main frame's animation set-up, watch window and breakpoints: its Analysis menu,
    // where the animation set-up also stands, is off the bar while an analysis is on.
    m.Append(17177, "&Animate Options...");
    m.Append(17176, "&Watch\tCtrl+W");
    m.Append(17179, "&Breakpoints...\tAlt+F9");
    m.AppendSeparator();
    // The main frame's command, so that it works from every window.
    m.Append(kCmdExitAnalysis, "E&xit Analysis\tF3");
}

void BuildMonteCarloMenu(platform::Menu& m) {
    m.Clear();
    // Shares its id with the item in the run menu, so one handler and one update handler in
    // RegisterRunCommands serve both.
    m.Append(kCmdMonteCarloOptionsDialog, "&Options...");
    m.Append(kCmdAddHistogram, "&Add Histogram...");
    m.Append(kCmdDeleteHistogram, "&Delete Histogram...");
    m.Append(kCmdMonteCarloStatistics, "&Statistics");
}

namespace {

// Takes the popup at a position out of the bar.
platform::Menu::Item TakePopup(platform::Menu& bar, int position) {
    // The item is moved out before Remove, so its submenu lives on in the returned value.
    platform::Menu::Item item = std::move(bar.At(position));
    bar.Remove(position);
    return item;
}

// Inserts a popup with the saved text and flags, then moves the saved submenu into it. The item is
// reset afterwards, so it holds nothing stale when the next analysis saves into it.
void PutPopup(platform::Menu& bar, int position, platform::Menu::Item& item) {
    platform::Menu& inserted = bar.InsertPopup(position, item.text, item.flags);
    if (item.popup) inserted = std::move(*item.popup);
    item = platform::Menu::Item{};
}

}  // namespace

// Works only on a bar with "&Design" at position 6 and no switch already active; otherwise the bar
// stays as it is and false is returned. The popups are taken from right to left so that the lower
// positions still hold. After that the old items 3 and 4 stand at 2 and 3, the new menus go in at
// 4, 5 and 6, and an old item 7 is back at 7.
bool SwitchInAnalysisMenus(platform::Menu& bar, int kind, AnalysisMenuSwitch& saved) {
    // Positions in the bar's model: a maximised child adds no item of its own there.
    const int a = 0;
    if (saved.active || bar.Count() <= a + 6 || bar.At(a + 6).text != "&Design") return false;
    saved.design = TakePopup(bar, a + 6);
    saved.analysis = TakePopup(bar, a + 5);
    saved.component = TakePopup(bar, a + 2);
    BuildAnalysisRunMenu(bar.InsertPopup(a + 4, AnalysisMenuTitle(kind)), kind);
    BuildScopeMenu(bar.InsertPopup(a + 5, "&Scope"), kind);
    BuildMonteCarloMenu(bar.InsertPopup(a + 6, "&Monte Carlo"));
    saved.active = true;
    return true;
}

// Undoes the switch in mirror order: the three analysis menus go from right to left, then the
// saved ones return from left to right, each position counting those already back. Component at 2
// pushes the two items after it to 3 and 4, which makes 5 and 6 right for the others. This relies
// on the bar keeping its layout in between. Without an active switch it does nothing, so it can be
// called after a refused one.
void SwitchOutAnalysisMenus(platform::Menu& bar, AnalysisMenuSwitch& saved) {
    if (!saved.active) return;
    const int a = 0;
    bar.Remove(a + 6);
    bar.Remove(a + 5);
    bar.Remove(a + 4);
    PutPopup(bar, a + 2, saved.component);
    PutPopup(bar, a + 5, saved.analysis);
    PutPopup(bar, a + 6, saved.design);
    saved.active = false;
}

// Starts from the circuit's source, or an empty one when none is set, and overrides the run
// fields. The result points into this plot's data and must not outlive it. A cursor without a run,
// shown by a negative number, counts as run 0.
TitleMacroSource CG2DDraw::Source() const {
    TitleMacroSource s = titleSource ? titleSource() : TitleMacroSource{};
    // The runs are the ones this plot holds; the cursor's run is the one it shows.
    s.runs = &data.runs;
    if (currentCurve >= 0 && currentCurve < data.plottedCount) s.shownRun = std::max(data.curves[currentCurve].cursor[0].run, 0);
    return s;
}

std::string CG2DDraw::ExpandTitleMacros(const std::string& text, bool showRanges) {
    return ExpandAnalysisTitleMacros(text, showRanges, Source());
}

// Takes the given run in place of the cursor's, so the text of any run can be had without moving a
// cursor. Trailing blanks are cut, and a text of blanks alone becomes empty.
std::string CG2DDraw::RunCaseText(int run) {
    TitleMacroSource s = Source();
    s.shownRun = run;
    std::string text = BuildStepCaptionKeys(false, false, s, s.caseCounter, s.stepping);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The title template counts only for a plot title with autoTitle off; a caption is always
// composed. File name "a.cir" with keys "K" gives "a.cir K", and without a file name the keys
// stand alone with no leading blank.
std::string CG2DDraw::GetPlotTitle(bool caption, bool showRanges) {
    if (!caption && !autoTitle) return ExpandTitleMacros(title, showRanges);
    const TitleMacroSource s = Source();
    std::string text = GetFileNameAndExtension(s.circuitFile);
    const std::string keys = BuildStepCaptionKeys(showRanges, true, s, s.caseCounter, s.stepping);
    if (!keys.empty()) text = text.empty() ? keys : text + " " + keys;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

CG2DFrame::CG2DFrame() { RegisterRunCommands(); }

CG2DFrame::~CG2DFrame() = default;

// A plot frame that cannot be created returns false before the menus are touched. From the swap
// on, menus_ holds the displaced popups until OnDestroy returns them, so the main frame must
// outlive this window.
bool CG2DFrame::EnterAnalysis(platform::FrameWindow& main, CAPDraw& view, int kind) {
    main_ = &main;
    analysisKind_ = Clamp(kind);
    closeAfterRun = 0;
    if (!CreatePlotFrame(main, view, AnalysisWindowTitle(kind), kind)) return false;
    view.drawType = kDraw2DPlot;
    if (platform::Menu* bar = main.GetMenu()) {
        if (SwitchInAnalysisMenus(*bar, kind, menus_)) main.SetMenu(bar);
    }
    view.SetMode(kModeSelect);
    return true;
}

// Called from the constructor, before an owner can have set the callbacks, so the handlers test
// each callback when the command arrives and not here.
void CG2DFrame::RegisterRunCommands() {
    using platform::CommandUI;
    OnCommand(kCmdRunAnalysis, [this](int) {
        // A run that is under way or paused blocks a new one, so runs do not nest through this
        // command.
        if (!Shell.runInProgress && !Shell.runPaused && runAnalysis) runAnalysis(analysisKind_);
    });
    OnUpdate(kCmdRunAnalysis, [](CommandUI& ui) { ui.Enable(!Shell.runInProgress && !Shell.runPaused); });
    OnCommand(kCmdPauseRun, [](int) {
        // The pause is tested first because a paused run is still in progress; in the other order
        // a second Pause would set the flag again instead of resuming.
        if (Shell.runPaused) Shell.runPaused = false;
        else if (Shell.runInProgress) Shell.runPaused = true;
    });
    OnUpdate(kCmdPauseRun, [](CommandUI& ui) {
        ui.Enable(Shell.runInProgress || Shell.runPaused);
        ui.SetCheck(Shell.runPaused ? 1 : 0);
    });
    OnCommand(kCmdResumeRun, [](int) { Shell.runPaused = false; });
    OnUpdate(kCmdResumeRun, [](CommandUI& ui) { ui.Enable(Shell.runPaused); });
    // Stop: the run ends at its next key poll as if Esc had been pressed.
    OnCommand(kCmdStopRun, [](int) {
        // Lifting the pause lets a waiting run go on to the poll that reads the key. The key is
        // left only when a run is there to take it.
        Shell.runPaused = false;
        if (Shell.runInProgress) RunControl.pending_key = platform::key::kEscape;
    });
    OnUpdate(kCmdStopRun, [](CommandUI& ui) { ui.Enable(Shell.runInProgress && !Shell.activeViewProbeMode); });
    OnCommand(kCmdNumericOutput, [this](int) {
        if (openNumericOutput) openNumericOutput(analysisKind_);
    });
    OnCommand(kCmdAnalysisLimits, [this](int) {
        if (openLimits) openLimits(analysisKind_);
    });
    OnCommand(kCmdSteppingDialog, [this](int) {
        if (openStepping) openStepping(analysisKind_);
    });
    OnCommand(kCmdDspParametersDialog, [this](int) {
        // Kind 2, DC, has no DSP parameters here; the command and its update handler both exclude
        // it.
        if (openDspParameters && analysisKind_ != 2) openDspParameters(analysisKind_);
    });
    OnUpdate(kCmdDspParametersDialog, [this](CommandUI& ui) { ui.Enable(openDspParameters && analysisKind_ != 2); });
    OnCommand(kCmdMonteCarloOptionsDialog, [this](int) {
        if (openMonteCarloOptions) openMonteCarloOptions(analysisKind_);
    });
    OnUpdate(kCmdMonteCarloOptionsDialog,
             [this](CommandUI& ui) { ui.Enable(static_cast<bool>(openMonteCarloOptions)); });
    OnCommand(kCmdOptimizeDialog, [this](int) {
        if (openOptimizer && !Shell.runInProgress && !Shell.runPaused) openOptimizer(analysisKind_);
    });
    OnUpdate(kCmdOptimizeDialog, [this](CommandUI& ui) {
        ui.Enable(openOptimizer && !Shell.runInProgress && !Shell.runPaused);
    });
    OnCommand(kCmdStateVariablesEditor, [this](int) {
        if (openStateVariables) openStateVariables(analysisKind_);
    });
    OnUpdate(kCmdStateVariablesEditor, [this](CommandUI& ui) {
        ui.Enable(static_cast<bool>(openStateVariables));
        ui.SetCheck(stateVariablesOpen && stateVariablesOpen() ? 1 : 0);
    });
    OnCommand(kCmdCloseAnalysisWindow, [this](int) { OnClose(); });
    OnCommand(kCmdReduceDataPoints, [this](int) {
        // The cast gives null both when there is no drawing window and when it is of another kind,
        // and the command then does nothing.
        if (auto* view = dynamic_cast<CAPDraw*>(draw)) RunReduceDataPointsCommand(*view);
    });
    OnUpdate(kCmdReduceDataPoints, [this](CommandUI& ui) {
        ui.Enable(draw && !Shell.dynamicDC && !Shell.runInProgress && !Shell.runPaused);
    });
}

// The close command of the menu takes this same route. Without a run the window closes at once;
// with one, this returns with the window still open and closeAfterRun set.
void CG2DFrame::OnClose() {
    if (Shell.runInProgress) {
        // The run lies on the stack below this message, a pause too (it waits inside the
        // run): Esc ends it, and the window goes once it has returned, not under it.
        Shell.runPaused = false;
        RunControl.pending_key = platform::key::kEscape;
        closeAfterRun = 1;
        return;
    }
    CAPFrame::OnClose();
}

// To be called once the run has returned. It does nothing unless a close was put off, and it
// clears the request first, so one request closes the window once. It calls the base OnClose
// directly and so does not test runInProgress again.
void CG2DFrame::RunEnded() {
    if (!closeAfterRun) return;
    closeAfterRun = 0;
    CAPFrame::OnClose();
}

// The limits dialog closes and the undo list is emptied before the base class handles the
// destruction. The main bar gets its popups back next, or stays as it is when EnterAnalysis never
// switched it. analysisEnded comes last, so its receiver finds the bar restored and the base class
// done; analysisKind_ tells it which analysis ended.
void CG2DFrame::OnDestroy() {
    if (closeLimits) closeLimits();
    if (draw) draw->ClearUndoList();
    if (main_) {
        if (platform::Menu* bar = main_->GetMenu()) {
            SwitchOutAnalysisMenus(*bar, menus_);
            main_->SetMenu(bar);
        }
    }
    CAPFrame::OnDestroy();
    if (analysisEnded) analysisEnded(analysisKind_);
}

}  // namespace ob7
