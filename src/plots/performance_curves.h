#pragma once
// The plotted curves of a plot view as performance functions see them: a performance
// expression names curves by their expressions; after compiling, each run of tokens that
// spells a plotted curve's X or Y expression becomes one curve token, and the functions
// then measure the stored points of that curve in one run.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/circuit_expression_context.h"

namespace ob7 {

struct PlotData;

inline constexpr int kMsgVariableRefused = 13781;  // "Can't use '%s' variable in '%s'."

class PlotPerformanceCurves : public PlottedCurves {
public:
    PlotPerformanceCurves(PlotData& data, int analysisKind) : data_(&data), kind_(analysisKind) {}

    int ResolveCurveReferences(ExpressionContext& context, CompiledExpression* expression, int mode) override;
    double CurveValue(int reference, int point) const override;
    bool CheckPhaseMarginCurve(int reference) override;
    int EvaluatePerformance(int opcode, int reference, CompiledExpression* condition, const double* args, int count,
                            double* result) override;

    // The run the functions measure; -1 the newest.
    int run = -1;
    // Called before a function measures (a run's window copies its newest points).
    std::function<void()> beforeEvaluate;
    // Before a run has made the view's curves: the X and Y expressions of the curves it
    // will plot, so that an expression can be checked before the run starts.
    std::function<std::vector<std::pair<std::string, std::string>>()> curvesBeforeRun;
    // The text of the token the last ResolveCurveReferences refused (13781).
    std::string refusedToken;

private:
    PlotData* data_;
    int kind_;
};

}  // namespace ob7
