#include "app/result_windows.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "analysis/circuit_expression_context.h"
#include "app/circuit_analysis.h"
#include "app/main_frame.h"
#include "circuit/analysis_setup.h"
#include "analysis/numeric_output.h"
#include "circuit/views/text_window.h"
#include "ui/framework/io_frame.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "plots/histogram_window.h"
#include "plots/performance_curves.h"
#include "plots/performance_functions.h"
#include "plots/performance_window.h"
#include "plots/surface_window.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

std::vector<std::unique_ptr<CPMFrame>>& PerformanceWindows() {
    static std::vector<std::unique_ptr<CPMFrame>> windows;
    return windows;
}

// A call of the first performance function on the analysis window's first curve, with
// the function's default arguments.
std::string DefaultPerformanceCall(const CAPDraw& view) {
    const PerformanceFunctionRow& row = PerformanceFunctionTable[kPerfRiseTime];
    std::string call = std::string(row.name) + "(" + (view.data.plottedCount ? view.data.curves[0].caption : "?") + ",1";
    // After the curve and the condition, the numbers the function takes.
    for (int k = 0; k < GetPerformanceFunctionField(kPerfRiseTime) - 2; ++k) call += "," + std::to_string(row.defaults[k]);
    return call + ")";
}

std::vector<std::unique_ptr<CMCFrame>>& HistogramWindows() {
    static std::vector<std::unique_ptr<CMCFrame>> windows;
    return windows;
}

// The window's drawing hooks on the active analysis.
template <class View>
void ConnectToAnalysis(View& view, CAPDraw* source) {
    view.source = source;
    view.setup = [] { return static_cast<const AnalysisSetup*>(ActiveAnalysisSetup()); };
    view.context = []() -> ExpressionContext* { return ActiveAnalysisContext(); };
    view.curves = ActiveAnalysisCurves();
    view.flags |= kDrawCloseOnAnalysisEnd;
}

bool MonteCarloRan() {
    CAPDraw* view = ActiveAnalysisView();
    const AnalysisSetup* setup = ActiveAnalysisSetup();
    return view && setup && view->HasGraphs() && !Shell.runInProgress && (setup->monteCarloFlags & kMonteCarloOn) &&
           view->data.runs.runCount > 1;
}

void AddHistogram() {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame || !MonteCarloRan()) return;
    auto owned = std::make_unique<CMCFrame>();
    CMCFrame& frame = *owned;
    CMCDraw& view = frame.view;
    ConnectToAnalysis(view, source);
    view.expression = DefaultPerformanceCall(*source);
    // The values take the measured curve's Y value format.
    const int measured = FindCurveOfPerfText(source->data, view.expression);
    if (measured >= 0) view.format = source->data.curves[measured].axis[kYAxis].valueFormat.spec;
    if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return;
    HistogramWindows().push_back(std::move(owned));
    view.PrepareDataPoints();
    frame.Activate();
    if (ShowHistogramDialog(view, &frame) != 1) frame.Destroy();
}

// The histogram of the active window, if that is one.
CMCDraw* ActiveHistogram() {
    if (!MainFrame) return nullptr;
    for (auto& w : HistogramWindows())
        if (w->IsCreated() && MainFrame->ActiveChild() == w.get()) return &w->view;
    return nullptr;
}

// Statistics: the histogram's values into the circuit's Monte Carlo report, shown in its
// text window.
void WriteStatistics() {
    CMCDraw* view = ActiveHistogram();
    if (!view || Shell.runInProgress || !view->source) return;
    const std::string circuit = view->source->titleSource ? view->source->titleSource().circuitFile : std::string();
    std::string path = NumericOutputPath(circuit.empty() ? "untitled.cir" : circuit, ActiveAnalysisKind());
    path.replace(path.size() - 2, 2, "MC");
    static const char* const kTitles[] = {"Transient Analysis", "AC Analysis", "DC Analysis"};
    std::string header;
    for (const std::string& line : LayoutAnalysisHeader(view->source->numericOutputHeader, 80,
                                                        kTitles[std::clamp(ActiveAnalysisKind(), 0, 2)], circuit))
        header += line + "\n";
    if (int code = view->WriteMonteCarloStatistics(path, header)) {
        ReportMessage("EM", code, "File", path.c_str());
        return;
    }
    auto* shown = dynamic_cast<CTxtDraw*>(FindOpenDocumentByPath(path));
    if (!shown) {
        CTxtFrame* created = CreateTextWindow(path);
        if (!created) return;
        shown = &created->view;
        shown->flags |= kDrawCloseOnAnalysisEnd;
    }
    ReloadTextFromFile(*shown);
    if (auto* frame = dynamic_cast<CMDIFrame*>(shown->frame)) frame->Activate();
}

std::vector<std::unique_ptr<CG3DFrame>>& SurfaceWindows() {
    static std::vector<std::unique_ptr<CG3DFrame>> windows;
    return windows;
}

bool RunsVary();

void Add3DWindow() {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame || !RunsVary()) return;
    auto owned = std::make_unique<CG3DFrame>();
    CG3DFrame& frame = *owned;
    CG3DDraw& view = frame.view;
    view.source = source;
    view.setup = [] { return static_cast<const AnalysisSetup*>(ActiveAnalysisSetup()); };
    view.flags |= kDrawCloseOnAnalysisEnd;
    view.expression = source->data.curves[0].caption;
    view.zChoice = view.ZChoices().back();
    if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return;
    SurfaceWindows().push_back(std::move(owned));
    view.PrepareSurface();
    frame.Activate();
    if (Show3DPlotDialog(view, &frame) != 1) {
        frame.Destroy();
        return;
    }
    view.PrepareSurface();
}

bool RunsVary() {
    CAPDraw* view = ActiveAnalysisView();
    if (!view || !view->HasGraphs() || Shell.runInProgress) return false;
    RunQuantities q;
    q.source = &view->data;
    q.setup = ActiveAnalysisSetup();
    return !q.Varying().empty();
}

void AddPerformanceWindow() {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame || !RunsVary()) return;
    auto owned = std::make_unique<CPMFrame>();
    CPMFrame& frame = *owned;
    CPMDraw& view = frame.view;
    ConnectToAnalysis(view, source);
    if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return;
    PerformanceWindows().push_back(std::move(owned));
    view.plots.push_back(view.NewPlot(DefaultPerformanceCall(*source)));
    view.PreparePerformance();
    frame.Activate();
    // A window whose first plot the user does not confirm is not kept.
    if (ShowPerformancePlotDialog(view, &frame) != 1) {
        frame.Destroy();
        return;
    }
    view.PreparePerformance();
}

}  // namespace

void InstallResultWindowCommands(CMainFrame& frame) {
    frame.SetHandler(kCmdAddPerformanceWindow, [](int) { AddPerformanceWindow(); });
    frame.OnUpdate(kCmdAddPerformanceWindow, [](platform::CommandUI& ui) { ui.Enable(RunsVary()); });
    frame.SetHandler(kCmdAdd3DWindow, [](int) { Add3DWindow(); });
    frame.OnUpdate(kCmdAdd3DWindow, [](platform::CommandUI& ui) { ui.Enable(RunsVary()); });
    frame.SetHandler(kCmdAddHistogram, [](int) { AddHistogram(); });
    frame.OnUpdate(kCmdAddHistogram, [](platform::CommandUI& ui) { ui.Enable(MonteCarloRan()); });
    frame.SetHandler(kCmdMonteCarloStatistics, [](int) { WriteStatistics(); });
    frame.OnUpdate(kCmdMonteCarloStatistics, [](platform::CommandUI& ui) {
        ui.Enable(ActiveHistogram() != nullptr && !Shell.runInProgress);
    });
}

void UpdateResultWindows() {
    for (auto& w : PerformanceWindows())
        if (w->IsCreated()) w->view.PreparePerformance();
    for (auto& w : HistogramWindows())
        if (w->IsCreated()) w->view.PrepareDataPoints();
    for (auto& w : SurfaceWindows())
        if (w->IsCreated()) w->view.PrepareSurface();
}

void CloseResultWindows() {
    for (auto& w : PerformanceWindows())
        if (w->IsCreated()) w->Destroy();
    PerformanceWindows().clear();
    for (auto& w : HistogramWindows())
        if (w->IsCreated()) w->Destroy();
    HistogramWindows().clear();
    for (auto& w : SurfaceWindows())
        if (w->IsCreated()) w->Destroy();
    SurfaceWindows().clear();
}

}  // namespace ob7
