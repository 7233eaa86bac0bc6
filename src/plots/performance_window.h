#pragma once
// The performance plot window: each of its plots evaluates one performance expression
// (a performance function of a curve of the analysis window) once per run of a stepped,
// temperature or Monte Carlo analysis and draws the values against the varied quantity.
// Runs that differ in another varied quantity give further curves of the plot.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plots/case_selection.h"
#include "plots/plot_view.h"

namespace ob7 {

class ExpressionContext;
class PlotPerformanceCurves;
struct AnalysisSetup;

constexpr int kCmdAddPerformanceWindow = 14570;
constexpr int kCmdDeletePerformanceWindow = 14572;
constexpr int kCmdFirstPerformanceWindowItem = 14573;  // to 14582, one per window
constexpr int kCmdPerformanceNumericOutput = 17140;  // F5

struct PerfPlotDef {
    CurveStyle style;
    // The performance call on a plotted curve, the fixed cases (kAllCases: the plot draws
    // one curve per value of that quantity) and the X quantity.
    CaseSelection selection;
    int plotGroup = 1;
    int hidden = 0;
    int error = 0;
    int key = 1;
    // The scales and formats of the plot's axes as the property sheet left them; a new
    // plot scales itself.
    bool keepsAxes = false;
    AxisScaleRecord axis[2];
    // The circuit's curve definition the plot was made from: what the plot does not use
    // goes back into the circuit with it.
    PerfCurveRecord read;
};

class CPMDraw : public CAPDraw {
public:
    CPMDraw();
    ~CPMDraw() override;

    std::vector<PerfPlotDef> plots;
    // What the window reads of the active analysis: its view, set-up, expression context
    // and the curves its performance functions measure.
    CAPDraw* source = nullptr;
    std::function<const AnalysisSetup*()> setup;
    std::function<ExpressionContext*()> context;
    PlotPerformanceCurves* curves = nullptr;

    // A new plot: the given call over the first varying quantity, every other quantity at
    // its first value, in the next style, with a key no plot of the window or of `others`
    // uses.
    PerfPlotDef NewPlot(const std::string& expression, const std::vector<PerfPlotDef>* others = nullptr) const;
    // The plot's graph: its style, group, texts and axes (no points).
    GraphRecord SetupPerformanceGraph(PerfPlotDef& plot);
    // Rebuilds every curve from the runs; the number of graphs, or -1 when no quantity
    // varies.
    int PreparePerformance();
    void PrepareDataPoints() override { PreparePerformance(); }
    std::string GetPlotTitle(bool caption, bool showRanges) override;
    // F10 and a double click: the plot sheet.
    void Properties() override;
    // Numeric Output (F5): the table of every shown plot, one block of rows per curve,
    // written to `path` after the header lines. 0 or the file's error.
    int WriteNumericOutput(const std::string& path, const std::string& header);
    // What F5 does with the table: the file is written and shown (set by the program).
    std::function<void()> numericOutput;
    // Per curve of the plots (a family of runs): the cases it holds, as a title line.
    std::vector<std::string> familyNames;
    RunQuantities Quantities() const;
};

class CPMFrame : public CAPFrame {
public:
    CPMDraw view;
    bool Open(platform::FrameWindow& main, int analysisKind);
    void OnDestroy() override;
    void OnClose() override { CloseBoxKeepsFrame(); }
};

}  // namespace ob7
