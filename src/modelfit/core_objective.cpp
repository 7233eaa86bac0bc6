// The magnetic core's B-H loop: a 200-step walk of the hysteresis model up the initial
// curve to the largest field of the data, down the descending branch and up again,
// interpolated at each data point on the branch its region names.

#include <algorithm>
#include <cmath>

#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"

namespace ob7::modelfit {

namespace {

constexpr int kLoopSteps = 200;
constexpr double kOerstedToAmperePerMetre = 79.5774715459476738;
// Reciprocal of the constant above, so a field of 1 Oe enters as 79.577 A/m and leaves as 1.
// Applied to H + M in A/m it gives B in gauss.
constexpr double kFieldToGauss = 4 * M_PI / 1000;

struct LoopTable {
    double b[kLoopSteps] = {};
    double h[kLoopSteps] = {};
    int branch[kLoopSteps] = {};
};
LoopTable Loop;

void BuildLoop(const ModelDataPart& part, int graph, const double* p, int last) {
    const double ms = std::max(p[1], 1e-10), a = std::max(p[3], 1e-10);
    const double c = std::max(p[4], 0.0), k = std::max(p[5], 1e-10);
    double hmax = -1e30;
    if (PlotMode) {
        for (int i = 0; i <= last; ++i) hmax = std::max(hmax, WorkX[i]);
    } else {
        for (int i = 0; i < part.PointCount[graph]; ++i) hmax = std::max(hmax, part.ColumnX[graph][i]);
    }
    hmax *= kOerstedToAmperePerMetre;
    // Steps of hmax / 40 take about 40 entries up the initial curve, 80 down and 80 up again,
    // which fills the 200 of the table. Changing either number alone cuts the loop short or
    // overruns it.
    double h = 0, m = 0, step = 0.025 * hmax;
    int branch = 1;
    for (int s = 0; s < kLoopSteps; ++s) {
        const double delta = SignOf(step) * (c + 1) * k;
        const double man = ms * h / (std::fabs(h) + a);
        const double dman = c / (c + 1) * ms * (1 / (std::fabs(h) + a) - SignOf(h) * h / ((std::fabs(h) + a) * (std::fabs(h) + a)));
        // Solves next = m + step * ((man - next) / delta + dman) for next, which stands on both
        // sides. If man - next then points against the direction of the sweep, the following line
        // drops that term and keeps only dman * step.
        double next = ((man + delta * dman) * step + delta * m) / (delta + step);
        if ((man - next) / delta < 0) next = m + dman * step;
        // The turning point itself already carries the new branch number; the reversed step first
        // acts on the entry after it.
        if (branch == 1 && h >= hmax) {
            step = -step;
            branch = 2;
            if (h <= -hmax) step = -step, branch = 3;
        } else if (branch == 2 && h <= -hmax) {
            step = -step;
            branch = 3;
        }
        Loop.b[s] = (h + next) * kFieldToGauss;
        Loop.h[s] = h * kFieldToGauss;
        Loop.branch[s] = branch;
        h += step;
        m = next;
    }
}

double LoopInterpolate(double h, int region) {
    int i = 1;
    for (; i <= kLoopSteps - 2; ++i) {
        if (Loop.branch[i] != region) continue;
        const double lo = std::min(Loop.h[i - 1], Loop.h[i]), hi = std::max(Loop.h[i - 1], Loop.h[i]);
        if (h >= lo && h <= hi) break;
    }
    // When no segment of the region holds h, the last segment of the table is extended in a
    // straight line.
    if (i > kLoopSteps - 2) i = kLoopSteps - 1;
    if (Loop.h[i] == Loop.h[i - 1]) return 0.5 * (Loop.b[i] + Loop.b[i - 1]);
    return Loop.b[i - 1] + (h - Loop.h[i - 1]) * (Loop.b[i] - Loop.b[i - 1]) / (Loop.h[i] - Loop.h[i - 1]);
}

}  // namespace

double CoreObjective(MdlDocument& doc, double* p) {
    ModelDataPart& part = CurrentPartOf(doc);
    const int graph = CurrentGraphOf(doc);
    const int last = EvaluationLast(LastPoint);
    if (last >= 0 && ClampedWhileFitting(part, graph, p)) return 1e30;
    // The loop depends on p, so GraphProblem::Evaluate sets Recompute for each trial vector. The
    // early return above leaves the flag set, and the next call that gets past it builds the loop.
    if (Recompute) {
        BuildLoop(part, graph, p, last);
        Recompute = false;
    }
    for (int i = 0; i <= last; ++i)
        StoreModelY(i, LoopInterpolate(InputX(part, graph, i), static_cast<int>(InputZ(part, graph, i))));
    return RootMeanSquareError(part, graph, last);
}

}  // namespace ob7::modelfit
