// The junction FET's five curves: transfer characteristic, output conductance, the two
// gate capacitances and the input noise voltage.

#include <algorithm>
#include <cmath>

#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"

namespace ob7::modelfit {

namespace {
// Scores a trial parameter vector p against the measured rows of the current graph. Each row goes
// through its graph's branch, which marks it in Excluded or stores a model value, and
// RootMeanSquareError then reduces the rows to the returned error. The slots of p change meaning
// from graph to graph, while the other parameters come from the part's Params through indices
// looked up by name. With InitMode on and a single point, the first row may also write starting
// values into p before it is evaluated.
struct JfetIndex {
    int VTO = FindParam(4, "VTO"), BETA = FindParam(4, "BETA"), LAMBDA = FindParam(4, "LAMBDA");
    int RS = FindParam(4, "RS"), CGD = FindParam(4, "CGD"), M = FindParam(4, "M"), PB = FindParam(4, "PB");
    int FC = FindParam(4, "FC");
};
}  // namespace

double JfetObjective(MdlDocument& doc, double* p) {
    static const JfetIndex ix;
    ModelDataPart& part = CurrentPartOf(doc);
    const int graph = CurrentGraphOf(doc);
    const int last = EvaluationLast(LastPoint);
    if (last >= 0 && ClampedWhileFitting(part, graph, p)) return 1e30;
    const std::vector<double>& P = part.Params;
    const bool single = InitMode && part.PointCount[graph] == 1;
    const double x0 = part.ColumnX[graph].empty() ? 0 : part.ColumnX[graph][0];
    const double y0 = part.ColumnY[graph].empty() ? 0 : part.ColumnY[graph][0];
    // A zero condition becomes 15 in the part itself, so the change outlasts this call.
    if (graph == 0 && part.Cond1[0] == 0) part.Cond1[0] = 15;
    for (int i = 0; i <= last; ++i) {
        if (PlotMode) ZeroTinyResistances(kJfet, graph, p);
        const bool init = single && i == 0;
        switch (graph) {
            case 0: {
                if (init) {
                    p[2] = P[ix.VTO], p[3] = 0;
                    // The curve below through the row: X0 = -(sqrt(Y0 / BETA) + VTO).
                    const double d = (x0 + p[2]) * (x0 + p[2]);
                    // With VTO = -2, x0 = 1 and y0 = 0.004, d is 1 and p[1] starts at 0.004; a
                    // zero d cannot be divided by, so 0.002 is used.
                    p[1] = d > 0 ? y0 / d : 0.002;
                }
                const double current = InputY(part, graph, i);
                if (current < 0 || current >= 1e30 || p[1] <= 0) {
                    Excluded[i] = 1;
                    break;
                }
                const double vds = part.Cond1[0];
                const double beta = (std::fabs(vds) * P[ix.LAMBDA] + 1) * p[1];
                // Solved for the voltage at the measured current, so the stored value is an X;
                // p[3] adds a drop proportional to the current.
                StoreModelX(i, -(std::fabs(current) * p[3] + std::sqrt(current / beta) + p[2]));
                break;
            }
            case 1:
                if (init && x0 != 0) p[1] = y0 / x0;
                StoreModelY(i, InputX(part, graph, i) * p[1]);
                break;
            case 2: {
                double v = -InputX(part, graph, i) - std::fabs(part.Cond1[2]);
                // Exactly zero would meet the v >= 0 test below; the tiny negative value keeps the
                // row in the fit.
                if (v == 0) v = -1e-30;
                if (init) {
                    p[2] = 1, p[3] = 0.5;
                    // v = -3 and y0 = 2e-12 give sqrt(4) * 2e-12 = 4e-12.
                    p[1] = 1 - v > 0 ? std::sqrt(1 - v) * y0 : 1e-12;
                }
                if (p[2] <= 0 || v >= 0) {
                    Excluded[i] = 1;
                    break;
                }
                StoreModelY(i, JunctionCapacitance(v, p[1], p[2], P[ix.M], P[ix.FC]));
                break;
            }
            case 3: {
                const double x = InputX(part, graph, i);
                double v = -x;
                if (v == 0) v = -1e-30;
                const double pb = P[ix.PB] > 0 ? P[ix.PB] : 1;
                const double crss = JunctionCapacitance(-std::fabs(part.Cond1[3]) - x, P[ix.CGD], pb, P[ix.M], P[ix.FC]);
                // A row biased forward past the junction potential gives no estimate.
                if (init && 1 - v / pb >= 0) {
                    const double scale = std::pow(1 - v / pb, P[ix.M]);
                    // Takes crss off first unless that leaves a negative rest: scale 2, y0 = 5e-12
                    // and crss = 1e-12 start p[1] at 8e-12.
                    p[1] = y0 - crss < 0 ? scale * y0 : scale * (y0 - crss);
                }
                if (v >= 0) {
                    Excluded[i] = 1;
                    break;
                }
                StoreModelY(i, JunctionCapacitance(v, p[1], pb, P[ix.M], P[ix.FC]) + crss);
                break;
            }
            case 4: {
                const double ids = std::fabs(part.Cond1[4]);
                const double beta = P[ix.BETA];
                // beta = 0.001, ids = 0.004 and RS = 0 give 2 * 0.001 * 2 = 0.004; the floor keeps
                // the later division by gm from dividing by zero.
                const double gm = std::max(1e-30, 2 * beta * (std::sqrt(beta > 0 ? ids / beta : 0) + P[ix.RS] * ids));
                const double f = InputX(part, graph, i);
                const double noise = p[1] * std::pow(ids, p[2]) / std::max(f, 1e-6) + 1.104e-20 * gm;
                StoreModelY(i, std::sqrt(std::max(1e-30, noise)) / gm);
                break;
            }
            default: break;
        }
    }
    return RootMeanSquareError(part, graph, last);
}

}  // namespace ob7::modelfit
