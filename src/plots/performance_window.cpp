/*
 * Turns the runs of a varied analysis into the curves of the performance plots and writes the same
 * points out as text tables. PreparePerformance is the centre: it sorts the runs into families,
 * makes one graph per plot, compiles the expressions and evaluates them run by run into the data
 * store. The plots, graphs, store curves and compiled expressions share one index, so a plot that
 * is hidden or in error keeps its place. The table writer relies on that index and on the family
 * numbers, so it needs a rebuild first.
 */
#include "plots/performance_window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "circuit/analysis_setup.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/messages.h"
#include "foundation/text_functions.h"
#include "foundation/textfile.h"
#include "platform/dialog.h"
#include "plots/performance_curves.h"
#include "plots/performance_sheet.h"
#include "plots/plot_colour_page.h"
#include "plots/performance_functions.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

constexpr int kMsgIllegalPlotExpression = 15052;

}  // namespace

// --- The window -------------------------------------------------------------------------

CPMDraw::CPMDraw() {
    drawType = kDrawPerformance;
    TakeStyles(CurrentPlotStyles(kDrawPerformance));
    data.store.SetSwapFileName("graph6p.tmp");
    OnCommand(kCmdPerformanceNumericOutput, [this](int) {
        if (numericOutput && !Shell.runInProgress && data.plottedCount > 0) numericOutput();
    });
    OnUpdate(kCmdPerformanceNumericOutput, [this](platform::CommandUI& ui) {
        ui.Enable(numericOutput && !Shell.runInProgress && !Shell.runPaused && data.plottedCount > 0);
    });
}

int CPMDraw::WriteNumericOutput(const std::string& path, const std::string& header) {
    TextFile file;
    if (int code = file.OpenWrite(path.c_str())) return code;
    file.Printf("%s%s\n\n", header.c_str(), GetPlotTitle(false, false).c_str());
    // Both limits are needed: the plot list is public and can change between rebuilds, while the
    // graphs stay as the last rebuild left them.
    for (int m = 0; m < data.plottedCount && m < static_cast<int>(plots.size()); ++m) {
        const GraphRecord& g = data.curves[m];
        const StoreCurve& sc = data.storeCurves[m];
        if (g.hidden || plots[m].error) continue;
        file.Printf(" %s\n", g.caption.c_str());
        for (size_t h = 0; h < sc.runFirst.size(); ++h) {
            if (sc.runFirst[h] > sc.runLast[h]) continue;
            if (h < familyNames.size() && !familyNames[h].empty()) file.Printf(" %s\n", familyNames[h].c_str());
            // Columns as wide as their widest text.
            std::vector<std::pair<std::string, std::string>> rows{{g.xCaption, g.caption}};
            for (int i = sc.runFirst[h]; i <= sc.runLast[h]; ++i)
                rows.emplace_back(g.axis[kXAxis].valueFormat.Format(data.X(m, i), true),
                                  g.axis[kYAxis].valueFormat.Format(data.Y(m, i), true));
            // The heading row is already in the list, so it counts in the widths. Texts are padded
            // on the left: with a heading of four characters and a longest value of seven, the
            // heading gets three extra spaces.
            size_t wx = 0, wy = 0;
            for (const auto& [x, y] : rows) wx = std::max(wx, x.size()), wy = std::max(wy, y.size());
            for (const auto& [x, y] : rows)
                file.Printf(" %*s%c%*s\n", static_cast<int>(wx), x.c_str(), source ? source->numericOutputDelimiter : ' ',
                            static_cast<int>(wy), y.c_str());
            file.Printf("\n");
        }
        file.Printf("\n");
    }
    return file.Close();
}

CPMDraw::~CPMDraw() { ClearPlotData(); }

RunQuantities CPMDraw::Quantities() const {
    RunQuantities q;
    q.source = source ? &source->data : nullptr;
    q.setup = setup ? setup() : nullptr;
    return q;
}

PerfPlotDef CPMDraw::NewPlot(const std::string& expression, const std::vector<PerfPlotDef>* others) const {
    PerfPlotDef p;
    p.selection.expression = expression;
    const std::vector<int> varying = Quantities().Varying();
    p.selection.xChoice = varying.empty() ? kAxisTemperature : varying.front();
    const int n = static_cast<int>(others ? others->size() : plots.size());
    // When others is given, its length is counted in place of the window's own list, so a plot
    // added to a working copy gets the next style; past the last style the count wraps round.
    p.style = CurrentPlotStyles(kDrawPerformance).curves[n % kCurveStyleCount];
    // The smallest key no other plot uses.
    auto used = [&](const std::vector<PerfPlotDef>& list) {
        return std::any_of(list.begin(), list.end(), [&](const PerfPlotDef& o) { return o.key == p.key; });
    };
    // The lambda reads the key by reference, so each step tests the new number: with keys 1, 2 and
    // 4 in use the loop stops at 3.
    for (p.key = 1; used(plots) || (others && used(*others)); ++p.key) {
    }
    return p;
}

GraphRecord CPMDraw::SetupPerformanceGraph(PerfPlotDef& p) {
    const RunQuantities q = Quantities();
    GraphRecord g;
    g.style = p.style;
    g.hidden = p.hidden;
    g.plotGroup = std::clamp(p.plotGroup, 1, 9);
    g.caption = p.selection.expression;
    g.xCaption = q.Name(p.selection.xChoice);
    g.rowIndex = -1;
    g.flags = kGraphPlotted | kGraphListed;
    g.axis[kXAxis].autoMark = g.axis[kYAxis].autoMark = kAutoScaleByRange;
    if (p.keepsAxes) {
        // The plot's formats, grids and log switches; its range only where the user set
        // one, else the axis scales to the data.
        for (int a : {kXAxis, kYAxis}) {
            const AxisScaleRecord& kept = p.axis[a];
            AxisScaleRecord& axis = g.axis[a];
            // A range set by the user brings the whole axis record with it. Otherwise only the
            // fields below are copied and the automatic scaling set above stays in force.
            if (kept.autoMark == kNoAutoScale) axis = kept;
            axis.linear = kept.linear;
            axis.gridStep = kept.gridStep;
            axis.minorStep = kept.minorStep;
            axis.valueFormat = kept.valueFormat;
            axis.scaleFormat = kept.scaleFormat;
            // An inverted range means no data yet: a first stored value of 5 is below 1e200 and
            // above -1e200, so it becomes both minimum and maximum.
            axis.dataMin = 1e200, axis.dataMax = -1e200;
        }
        return g;
    }
    // A stepped X follows its method; a Y follows the measured curve.
    g.axis[kXAxis].linear = 1;
    const int x = p.selection.xChoice;
    // Choices from kAxisStepped upwards number the stepped quantities, so the difference is the
    // index into steps. Without a set-up the axis stays linear.
    if (x >= kAxisStepped && q.setup && (q.setup->steps[x - kAxisStepped].flags & SF_LOG)) g.axis[kXAxis].linear = 0;
    return g;
}

// The order matters. X choices are repaired before the runs are grouped, because the grouping
// leaves out the X quantity, and the graphs exist before points are stored, because storing widens
// their data ranges. A result of 0 also stands for a missing source, curves or context and for
// columns that could not be prepared.
int CPMDraw::PreparePerformance() {
    ClearPlotData();
    data.curves.clear();
    data.storeCurves.clear();
    data.plottedCount = 0;
    const RunQuantities q = Quantities();
    const std::vector<int> varying = q.Varying();
    if (!source || !source->HasGraphs() || varying.empty() || !curves || !context) {
        Invalidate();
        return varying.empty() ? -1 : 0;
    }
    ExpressionContext* ctx = context();
    const int runCount = source->data.runs.runCount;
    // X choices that no longer vary fall back to the first that does.
    for (PerfPlotDef& p : plots)
        if (std::find(varying.begin(), varying.end(), p.selection.xChoice) == varying.end())
            p.selection.xChoice = varying.front();
    // The families: of the quantities set to all their values (plot 0's, which every plot
    // of the window shares), each combination of values makes one curve of each plot.
    const CaseSelection family = plots.empty() ? CaseSelection{} : plots.front().selection;
    // Families are numbered in order of first appearance; emplace leaves a known key alone and
    // returns its number. Take four runs with R at 1, 1, 2, 2 and temperature at 27, 50, 27, 50:
    // with temperature on X and R set to all values, the keys are 1, 1, 2, 2 and the families 0,
    // 0, 1, 1. When no quantity is set to all values, every key is empty and all runs fall into
    // family 0.
    std::map<std::vector<double>, int> familyOf;
    std::vector<int> runFamily(runCount);
    for (int r = 0; r < runCount; ++r) {
        std::vector<double> key;
        for (int choice : varying)
            if (choice != family.xChoice && family.CaseValue(choice) == kAllCases) key.push_back(q.Value(choice, r));
        runFamily[r] = familyOf.emplace(key, static_cast<int>(familyOf.size())).first->second;
    }
    const int families = static_cast<int>(familyOf.size());
    // Each family's cases, from its first run, for the numeric output.
    familyNames.assign(families, std::string());
    for (int r = 0; r < runCount; ++r) {
        std::string& name = familyNames[runFamily[r]];
        if (!name.empty()) continue;
        // In a copy of the selection, each quantity set to all values gets the index of this run's
        // value instead, so the text names one case. With values 1 and 2 and a run at 2, the index
        // is 1.
        CaseSelection fixed = family;
        for (int choice : varying)
            if (int* c = fixed.CaseOf(choice); c && *c == kAllCases) {
                const std::vector<double> values = q.Values(choice);
                *c = static_cast<int>(std::find(values.begin(), values.end(), q.Value(choice, r)) - values.begin());
            }
        name = Trimmed(q.DescribeRunCase(fixed, family.xChoice, 0));
    }
    // One graph per plot.
    for (PerfPlotDef& p : plots) {
        data.curves.push_back(SetupPerformanceGraph(p));
        p.error = 0;
        if (FindCurveOfPerfText(source->data, p.selection.expression) < 0) {
            p.error = 15055;
            if (!p.hidden) ReportMessage("PE", this, kMsgIllegalPlotExpression, p.selection.expression.c_str());
        }
    }
    data.plottedCount = static_cast<int>(data.curves.size());
    data.storeCurves.assign(data.curves.size(), StoreCurve{});
    if (PrepareDataColumns(data.store, data.storeCurves, data.runs, std::max(families, 1), false)) return 0;
    data.store.Reset();
    std::vector<std::unique_ptr<CompiledExpression>> compiled(plots.size());
    for (size_t m = 0; m < plots.size(); ++m) {
        if (plots[m].hidden || plots[m].error) continue;
        compiled[m] = std::make_unique<CompiledExpression>();
        InitCompiledExpression(compiled[m].get());
        // A nonzero result means failure. The expression is freed at once, and the empty pointer
        // makes the evaluating and freeing loops below pass the plot over.
        if (CompileAnalysisExpression(compiled[m].get(), plots[m].selection.expression, ctx, this)) {
            plots[m].error = 15055;
            FreeExpression(compiled[m].get());
            compiled[m].reset();
        }
    }
    // The evaluation below works on the run named in curves->run, which the loops change, so the
    // earlier value is put back afterwards.
    const int keepRun = curves->run;
    for (int h = 0; h < families; ++h) {
        RunStartValues start;
        // Each family is opened as one run of the store, which is why WriteNumericOutput can index
        // the run ranges and familyNames with the same number.
        ob7::BeginRun(data.storeCurves, data.runs, start);
        for (size_t m = 0; m < plots.size(); ++m) {
            StoreCurve& sc = data.storeCurves[m];
            GraphRecord& g = data.curves[m];
            const CaseSelection& sel = plots[m].selection;
            auto store = [&](double x, double y) {
                if (!CountStoredPoint(data.store, sc, data.runs)) return;
                data.store.SetPointValue(sc.columns[0], sc.pointCount, x);
                data.store.SetPointValue(sc.columns[1], sc.pointCount, y);
                g.axis[kXAxis].dataMin = std::min(g.axis[kXAxis].dataMin, x);
                g.axis[kXAxis].dataMax = std::max(g.axis[kXAxis].dataMax, x);
                g.axis[kYAxis].dataMin = std::min(g.axis[kYAxis].dataMin, y);
                g.axis[kYAxis].dataMax = std::max(g.axis[kYAxis].dataMax, y);
            };
            if (compiled[m])
                for (int r = 0; r < runCount; ++r) {
                    // The family settles the quantities set to all values and Matches the plot's
                    // fixed cases; a run must pass both tests to give a point.
                    if (runFamily[r] != h || !q.Matches(sel, r, sel.xChoice, 0)) continue;
                    curves->run = r;
                    ComplexValue v{};
                    // A run where the function finds nothing has no point.
                    if (EvaluateExpression(compiled[m].get(), &v) == 0) store(q.Value(sel.xChoice, r), v.re);
                }
            // A plot with no point at all still gets one, so that it has scales.
            if (sc.pointCount < 0) store(1e-5, 0);
        }
    }
    curves->run = keepRun;
    for (auto& e : compiled)
        if (e) FreeExpression(e.get());
    if (frame) frame->SetTitle("Performance:" + GetPlotTitle(true, true).substr(0, 360));
    if (IsCreated()) AutoScaleAfterRun(true);
    return data.plottedCount;
}

// Describes the first plot alone, even when the window holds several. The base class supplies the
// title only when caption is false and autoTitle is off, so the frame title, which asks with
// caption true, gets the built text.
std::string CPMDraw::GetPlotTitle(bool caption, bool showRanges) {
    if (!caption && !autoTitle) return CAPDraw::GetPlotTitle(caption, showRanges);
    if (plots.empty()) return "Blank";
    const CaseSelection& sel = plots.front().selection;
    const RunQuantities q = Quantities();
    std::string text = sel.expression + " vs " + q.Name(sel.xChoice);
    const std::string cases = q.DescribeRunCase(sel, sel.xChoice, 0);
    if (!cases.empty()) text += " :" + cases;
    return text;
}

void CPMDraw::Properties() {
    if (Shell.runInProgress) return;
    RunPerformanceSheet(*this, 1);
}

bool CPMFrame::Open(platform::FrameWindow& main, int analysisKind) {
    if (!CreatePlotFrame(main, view, "Performance", analysisKind)) return false;
    kind = kDrawPerformance;
    view.SetMode(17561);
    return true;
}

void CPMFrame::OnDestroy() {
    // ClearPlotData is called here and again in the view's destructor, so it has to bear being
    // called twice.
    view.ClearUndoList();
    view.ClearPlotData();
    CAPFrame::OnDestroy();
}

}  // namespace ob7
