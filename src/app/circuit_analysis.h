#pragma once
// The analyses of the main frame's Analysis menu on the circuit of a text window: the
// first circuit window becomes the active circuit, its text is compiled, and the
// analysis window opens with its Limits dialog. Run in that window runs the analysis
// through the run cycle and draws its curves; closing the window ends the analysis.

#include <functional>

namespace ob7 {

struct CircuitDocument;
class CMainFrame;
class CircuitExpressionContext;
class PlotPerformanceCurves;
struct AnalysisSetup;
class CAPDraw;
class CG2DFrame;
class CCTDraw;
class TextCircuitAnalysis;

// Transient (17600), AC (17601) and DC (17602) of the main frame start an analysis on
// the first circuit window unless one is active; the runs' animation wait gets the
// program's message pump.
void InstallAnalysisCommands(CMainFrame& frame);
// What the animation wait of a run borrows from the program: the batch and probe states,
// the mode indicator, the message pump (its pause is the run's Pause) and the clock.
void InstallAnimateViewHooks();
// The watch window (Ctrl+W, 17176) and the Breakpoints dialog (Alt+F9, 17179) on the
// lists of the active circuit; the breakpoints pause its runs.
void InstallWatchCommands(CMainFrame& frame);

// Told of every analysis whose window opens: the circuit's document, the analysis kind
// and its plot view (the filter designer adds the tolerance polygon of what it drew).
void SetAnalysisOpenedHook(std::function<void(const CircuitDocument&, int kind, CAPDraw& view)> hook);
// Starts analysis 0 (transient), 1 (AC) or 2 (DC) on the first circuit window. False
// when none started: no circuit window, an analysis already active, or a failed compile
// (reported). A probe start takes its curves from clicks and is told of no compile warnings.
bool StartCircuitAnalysis(int kind, bool probe = false);
// Runs the active analysis (the window's Run). 0, 15055 after a reported failure, or
// 15056 when stopped.
int RunActiveAnalysis();
// A quiet run of the active analysis (the optimizer's): nothing drawn, no numeric
// output; the points go into the view's store. Same results as RunActiveAnalysis.
int QuietRunActiveAnalysis();
// After quiet runs: the view scales, places its cursors and repaints the last run, and
// the schematic shows its values.
void EndQuietRuns();
// The circuit window the active analysis runs on, and its compiled circuit; null when none.
CCTDraw* ActiveAnalysisCircuitView();
TextCircuitAnalysis* ActiveAnalysisCircuit();
// The circuit's text or drawing changed during the analysis (Apply, .IC): the text area
// shows it and the analysis compiles it again, keeping its set-up. 0, or the compile's
// code after its report.
int ReloadActiveAnalysisCircuit();
// The window and the plot view of the active analysis, or null.
CG2DFrame* ActiveAnalysisWindow();
CAPDraw* ActiveAnalysisView();
// The active analysis' kind (-1 none), set-up, the circuit its expressions read, and the
// curves its performance functions measure (the view's); null when none is active.
int ActiveAnalysisKind();
AnalysisSetup* ActiveAnalysisSetup();
CircuitExpressionContext* ActiveAnalysisContext();
PlotPerformanceCurves* ActiveAnalysisCurves();
// What the Statistics list shows of the active analysis: the set-up (compile) and run
// times in seconds, the nodes of the compiled circuit, the last run's counters and the
// number of its equations.
struct AnalysisStatistics {
    double setupSeconds = 0, runSeconds = 0;
    int analogNodes = 0, digitalNodes = 0, equations = 0;
    long iterations = 0, rejectedSolutions = 0, totalSolutions = 0;
};
// False when no analysis is active.
bool ActiveAnalysisStatistics(AnalysisStatistics& out);
// Ends the active analysis: its window closes and its run data is freed. Not from inside
// the analysis window (its own close ends the analysis).
void EndCircuitAnalysis();

}  // namespace ob7
