#pragma once
// The performance plot window: each of its plots evaluates one performance expression
// (a performance function of a curve of the analysis window) once per run of a stepped,
// temperature or Monte Carlo analysis and draws the values against the varied quantity.
// Runs that differ in another varied quantity give further curves of the plot.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plots/plot_view.h"

namespace ob7 {

class ExpressionContext;
class PlotPerformanceCurves;
struct AnalysisSetup;

// Axis choices: 1 the temperature, 3 the Monte Carlo case, 1000 + i stepped variable i.
enum AxisChoiceValue : int { kAxisTemperature = 1, kAxisOwnX = 2, kAxisCase = 3, kAxisStepped = 1000 };
constexpr int kCmdAddPerformanceWindow = 14570;

struct PerfPlotDef {
    CurveStyle style;
    std::string expression;  // a performance call on a plotted curve
    int xChoice = kAxisTemperature;
    int plotGroup = 1;
    int hidden = 0;
    int error = 0;
    int key = 1;
};

// The runs of the analysis and what varies between them.
struct RunQuantities {
    const PlotData* source = nullptr;
    const AnalysisSetup* setup = nullptr;
    // The quantities that vary (temperature, case, stepped variables), as axis choices.
    std::vector<int> Varying() const;
    // The value of a quantity in a run.
    double Value(int choice, int run) const;
    // "Temperature", "Case" or the stepped variable's name.
    std::string Name(int choice) const;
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

    // A new plot: the given call over the first varying quantity, in the next style.
    PerfPlotDef NewPlot(const std::string& expression) const;
    // Rebuilds every curve from the runs; the number of graphs, or -1 when no quantity
    // varies.
    int PreparePerformance();
    void PrepareDataPoints() override { PreparePerformance(); }
    std::string GetPlotTitle(bool caption, bool showRanges) override;
    // F10 and a double click: the plot sheet.
    void Properties() override;
    RunQuantities Quantities() const;
};

class CPMFrame : public CAPFrame {
public:
    CPMDraw view;
    bool Open(platform::FrameWindow& main, int analysisKind);
    void OnDestroy() override;
};

// The dialog of a performance window's plots: the list of plots with Add and Delete, and
// for the selected one its performance expression, X axis and plot group. 1 on OK.
int ShowPerformancePlotDialog(CPMDraw& view, platform::Window* parent = nullptr);

enum PerformancePlotDialogControl : int {
    kPerfPlotList = 20202, kPerfPlotGroup = 20204, kPerfXAxis = 20543, kPerfExpression = 20556,
    kPerfAdd = 15715, kPerfDelete = 15716
};

}  // namespace ob7
