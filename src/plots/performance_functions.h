#pragma once
// The 22 performance functions: each measures one property of one plotted curve within
// one run (a rise time, a peak, a period, a width, a level crossing, a slope, a phase
// margin). Most are built on one event search over the run's points; a condition
// expression can leave points out. Their names and arguments are PerformanceFunctionTable.

#include <cstdint>
#include <string>
#include <string_view>

#include "circuit/performance_function_table.h"

namespace ob7 {

struct CompiledExpression;
struct PlotData;

// The plotted curve whose Y expression equals (case ignored) the text inside one of the
// parenthesis pairs of a performance call, tried from left to right; -1 when none.
int FindCurveOfPerfText(const PlotData& data, std::string_view text);

// The partner of a phase-margin curve: the plotted curve of the other kind (PH for DB,
// DB for PH) of the same argument. -1 after showing why (5450, 5451).
int CheckPhaseMarginArgs(PlotData& data, int curve, bool report = true);

// The context of one evaluation: the caller sets data, curve, condition and run; the
// search fills the result fields.
class CPerfCalc {
public:
    enum EventKind : int { kRising, kFalling, kPeak, kValley, kXLevel, kCrossing, kCrossingRange, kPeakValley };

    PlotData* data = nullptr;
    int curve = 0;
    CompiledExpression* condition = nullptr;
    int run = 0;
    int32_t index1 = 0, index2 = 0;
    double value = 0, value2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // args: occurrence, first level, second level. 0, 15055 when the function finds
    // nothing, or the error code of the condition.
    int Evaluate(int code, const double* args);

    int FindEvent(int n, int m, int kind, double level, int start);
    int FindHigh(bool byY, bool giveY);
    int FindLow(bool byY, bool giveY);
    int FindDigitalState(int n, char letter, int start, bool equal);

    double X(int i) const;
    double Y(int i) const;

private:
    void ClearResult();
    int RunFirst() const;
    int RunLast() const;
    // -1 when the condition leaves the point out, 0 when it takes it, else its error.
    int Excluded(int i);
    double InterpolateX(double level, double x0, double x1, double y0, double y1) const;
    double InterpolateY(double level, double x0, double x1, double y0, double y1) const;
    int FindExtreme(bool byY, bool giveY, bool high);
    int TwoEvents(int n, int kind1, double level1, int kind2, double level2);
    int BandSearch(int n, double low, double high, bool onX);
    int PhaseMargin();
    int EvaluateDigital(int code, int n, const double* args, bool* handled);
};

}  // namespace ob7
