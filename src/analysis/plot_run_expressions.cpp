/*
 * Passes the run-expression hooks' calls straight to the plot, using the graph number as curve
 * index and the newest run for points. To thin a run, MovePoint copies the kept points within it
 * and SetPointCount then cuts its end.
 */
#include "analysis/plot_run_expressions.h"

#include "analysis/output_points.h"
#include "foundation/report_sink.h"

namespace ob7 {

int PlotRunExpressions::GraphCount() const { return static_cast<int>(plot_.curves.size()); }

CompiledExpression* PlotRunExpressions::GraphExpression(int graph, int axis) {
    return plot_.curves[graph].expression[axis].get();
}

std::string PlotRunExpressions::GraphExpressionText(int graph, int axis) const { return plot_.curves[graph].text[axis]; }

// -1 before the first run; MovePoint and SetPointCount index with it unchecked, so they need a
// run.
int PlotRunExpressions::LatestRun() const { return plot_.runs.runCount - 1; }

int PlotRunExpressions::PointCount(int graph) const { return plot_.RunPointCount(graph, LatestRun()); }

double PlotRunExpressions::PointValue(int graph, int axis, int point) const {
    return plot_.RunPointValue(graph, LatestRun(), point, axis);
}

// The curve's own X and Y columns; thinning walks digital curves, whose X column is theirs.
void PlotRunExpressions::MovePoint(int graph, int from, int to) {
    const StoreCurve& s = plot_.storeCurves[graph];
    const int first = s.runFirst[LatestRun()];
    for (int axis = 0; axis < 2; ++axis)
        plot_.store.SetPointValue(s.columns[axis], first + to, plot_.store.GetPointValue(s.columns[axis], first + from));
}

void PlotRunExpressions::SetPointCount(int graph, int count) {
    StoreCurve& s = plot_.storeCurves[graph];
    const int run = LatestRun();
    // Holds the last point's index, not a count: a run starting at 100 with 40 points gives 139.
    s.pointCount = s.runFirst[run] + count - 1;
    s.runLast[run] = s.pointCount;
}

// Without ob7:: the member would call itself.
bool PlotRunExpressions::AnalysisLogOpen() const { return ob7::AnalysisLogOpen(); }

void PlotRunExpressions::WriteAnalysisLog(const std::string& line) { ob7::WriteAnalysisLog(line); }

}  // namespace ob7
