#pragma once
// The run-expression hooks' view of an analysis plot: its curves are the graphs whose X
// and Y expressions the hooks walk, and the points of each curve's latest run are the
// points they read and thin.

#include <string>

#include "expression/waveform_run_hooks.h"

namespace ob7 {

class AnalysisPlot;

class PlotRunExpressions final : public RunExpressionOwners {
public:
    PlotRunExpressions(AnalysisPlot& plot, const std::string& circuitName) : plot_(plot), circuitName_(circuitName) {}

    int GraphCount() const override;
    CompiledExpression* GraphExpression(int graph, int axis) override;
    std::string GraphExpressionText(int graph, int axis) const override;
    int PointCount(int graph) const override;
    double PointValue(int graph, int axis, int point) const override;
    void MovePoint(int graph, int from, int to) override;
    void SetPointCount(int graph, int count) override;

    // The circuit's own expressions take their RND values, STP and IMPULSE times when it
    // is compiled: a case that needs new values compiles it again, which also keeps a
    // function source's derivatives and a part's AC value on the same draw (a redraw in
    // place would set them apart). So the device lists offer no expressions here.
    bool ListHoldsExpressions(ExpressionDeviceList) const override { return false; }
    int DeviceCount(ExpressionDeviceList) const override { return 0; }
    CompiledExpression* DeviceExpression(ExpressionDeviceList, int) override { return nullptr; }

    bool AnalysisLogOpen() const override;
    void WriteAnalysisLog(const std::string& line) override;
    std::string CircuitName() const override { return circuitName_; }

private:
    int LatestRun() const;
    AnalysisPlot& plot_;
    const std::string& circuitName_;
};

}  // namespace ob7
