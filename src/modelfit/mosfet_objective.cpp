// The power MOSFET's seven curves on the fit vector and the part's parameters.

#include <algorithm>
#include <cmath>

#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"
#include "modelfit/mosfet_curves.h"

namespace ob7::modelfit {

namespace {

// Positions of the MOSFET's parameters by name. The functions below hold it in a static, so the
// lookups run once, on first use.
struct MosIndex {
    int VTO = FindParam(3, "VTO"), KP = FindParam(3, "KP"), L = FindParam(3, "L"), W = FindParam(3, "W");
    int GAMMA = FindParam(3, "GAMMA"), PHI = FindParam(3, "PHI"), LAMBDA = FindParam(3, "LAMBDA");
    int RD = FindParam(3, "RD"), RS = FindParam(3, "RS"), RDS = FindParam(3, "RDS");
    int CGSO = FindParam(3, "CGSO"), CGDO = FindParam(3, "CGDO");
};

// NaN also takes the fallback, because it fails the comparison.
double Positive(double v, double fallback) { return v > 0 ? v : fallback; }
double Given(double v, double fallback) { return v == ParamNotGiven ? fallback : v; }

// The level-1 device of the part's parameters (KP, L and W defaulted when not positive).
MosLevel1 MosLevel1FromParams(const ModelDataPart& part) {
    static const MosIndex ix;
    const std::vector<double>& P = part.Params;
    MosLevel1 m;
    // A positive L also keeps the W / L ratio finite in the circuits.
    m.KP = Positive(P[ix.KP], 2e-5);
    m.L = Positive(P[ix.L], 2e-6);
    m.W = Positive(P[ix.W], 0.75);
    // A P-channel VTO of -3 becomes +3, since the circuits work with N-channel signs.
    m.vto = (part.Polarity == kNType ? 1 : -1) * Given(P[ix.VTO], 0);
    m.PHI = Positive(Given(P[ix.PHI], 0.6), 0.6);
    m.GAMMA = Given(P[ix.GAMMA], 0);
    m.LAMBDA = P[ix.LAMBDA];
    m.RS = P[ix.RS], m.RD = P[ix.RD], m.RDS = P[ix.RDS];
    m.CGSO = P[ix.CGSO], m.CGDO = P[ix.CGDO];
    return m;
}

// The gate-charge table and the two charge errors of its last evaluation.
GateChargeTable GateCharge;

}  // namespace

// Signed sum of the two gate-charge errors; unlike the returned root of squares, opposite errors
// cancel here.
double GateChargeErrorSum = 0;

// Evaluates the current graph for fit vector p, which counts from 1 and whose elements mean
// something different on each graph. Most graphs store one model value per row and return the root
// mean square error; 1e30 marks a vector to be rejected. Some branches also write to p, so the
// caller's vector can change.
double MosfetObjective(MdlDocument& doc, double* p) {
    static const MosIndex ix;
    ModelDataPart& part = CurrentPartOf(doc);
    const int graph = CurrentGraphOf(doc);
    const int last = EvaluationLast(LastPoint);
    if (last >= 0 && ClampedWhileFitting(part, graph, p)) return 1e30;
    const double s = part.Polarity == kNType ? 1 : -1;
    // With a single data row in initialization, some graphs take a starting value straight from
    // that row or from the part.
    const bool single = InitMode && part.PointCount[graph] == 1;
    const int rows = part.PointCount[graph];
    const double x0 = part.ColumnX[graph].empty() ? 0 : part.ColumnX[graph][0];
    const double y0 = part.ColumnY[graph].empty() ? 0 : part.ColumnY[graph][0];
    MosLevel1 m = MosLevel1FromParams(part);

    if (graph == 2 && !PlotMode) {
        // The threshold may not lie above the gate voltage of the first conducting row.
        for (int j = 0; j < rows; ++j)
            if (std::fabs(part.ColumnX[2][j]) > 0 && std::fabs(part.ColumnY[2][j]) > 0) {
                // Column Z is compared with the sign-corrected threshold: for a P-channel p[2] of
                // -4 and a gate value of 3, 3 < 4 moves p[2] to -3 and rejects this evaluation.
                if (part.ColumnZ[2][j] < s * p[2]) {
                    p[2] = s * part.ColumnZ[2][j];
                    return 1e30;
                }
                break;
            }
    }
    if (graph == 5) {
        // One data row: the charges at the start and end of the Miller plateau.
        m.CGSO = p[1], m.CGDO = p[2];
        // The table is rebuilt only when Recompute is set; otherwise the charges of the last sweep
        // are used, even if p has changed.
        if (Recompute) {
            GateChargeCurve(m, std::fabs(part.Cond1[5]), std::fabs(part.Cond2[5]), GateCharge);
            Recompute = false;
        }
        // A row of two zeros counts as no data and gives no error.
        if (!PlotMode && x0 == 0 && y0 == 0) return 0;
        const double e1 = x0 - GateCharge.q1, e2 = y0 - GateCharge.q2;
        GateChargeErrorSum = e1 + e2;
        if (PlotMode) {
            for (int i = 0; i <= last; ++i)
                StoreModelX(i, TableInterpolate(GateCharge.g, GateCharge.q, GateCharge.count, std::fabs(WorkY[i])));
        }
        // Errors of 3 nC and 4 nC return 5 nC, while GateChargeErrorSum holds 7 nC.
        return std::sqrt(e1 * e1 + e2 * e2);
    }
    if (graph == 6) {
        const double vdd = std::fabs(part.Cond1[6]), id = std::fabs(part.Cond2[6]);
        Recompute = true;
        // One transient serves every row, as the fall time depends only on p[1] and the graph's
        // conditions.
        const double tf = p[1] > 0 ? SwitchingFallTime(m, p[1], vdd, id) : 0;
        Recompute = false;
        for (int i = 0; i <= last; ++i) StoreModelX(i, tf);
        return RootMeanSquareError(part, graph, last);
    }
    for (int i = 0; i <= last; ++i) {
        if (PlotMode) ZeroTinyResistances(kMosfet, graph, p);
        const bool init = single && i == 0;
        switch (graph) {
            case 0: {
                const double ids = std::fabs(InputX(part, graph, i, 0.01));
                const double w = p[1] > 0 ? p[1] : 0.75;
                // The saturation transconductance, then reduced by the source resistance p[2]:
                // with KP * w / L of 2 and 4 A, g is 4, and 0.25 ohm brings it to 4 / 2 = 2.
                const double g = std::sqrt(2 * ids * m.KP * w / m.L);
                StoreModelY(i, g / (p[2] * g + 1));
                break;
            }
            case 1: {
                if (init) p[1] = part.Params[ix.RS];
                const double vgs = std::fabs(part.Cond1[1]), id = std::fabs(InputX(part, graph, i, 0.01));
                const double beta = m.W * m.KP / m.L;
                const double vov = vgs - m.vto - m.RS * id;
                // Solves the linear-region equation for the channel voltage. With beta 2, vov 3
                // and id 5, d is 4 and vd is 1; the channel's slope resistance is then 1 / (2 * 2)
                // = 0.25 ohm, to which p[1] and RS are added.
                const double d = vov * vov - 2 * id / beta;
                bool stored = false;
                if (d >= 0 && id >= 0 && vov >= 0) {
                    double vd = vov - std::sqrt(d);
                    // When d is 0 the channel is at the edge of saturation; staying just below vov
                    // keeps the division finite.
                    if (vd >= vov) vd = 0.9999 * vov;
                    if (vov - vd > 0) {
                        const double ron = 1 / ((vov - vd) * beta) + p[1] + m.RS;
                        if (ron >= 0)
                            StoreModelY(i, ron);
                        else
                            Excluded[i] = 1;
                        stored = true;
                    }
                }
                // The gate voltage cannot carry this current in the linear region, so the row gets
                // a placeholder and is excluded.
                if (!stored) {
                    StoreModelY(i, 10000);
                    Excluded[i] = 1;
                }
                break;
            }
            case 2: {
                MosLevel1 d = m;
                d.W = p[1], d.vto = s * p[2], d.LAMBDA = p[3], d.RS = p[4], d.RD = p[5];
                const double vgs = InputZ(part, graph, i, 10), vds = std::fabs(InputX(part, graph, i, 10));
                bool fail = false;
                // Rows are solved in order, each starting from the node voltages the previous one
                // left.
                const double id = MosDrainCurrent(d, vgs, vds, &fail);
                // While fitting, a failed solve does not stop the loop: its current of 0 enters
                // the error.
                if (fail && PlotMode) {
                    Excluded[i] = 1;
                    return 1e30;
                }
                StoreModelY(i, id);
                break;
            }
            case 3:
                // The starting resistance puts the line through the only data point; a zero
                // current would divide by zero.
                if (init && y0 != 0) p[1] = std::fabs(x0 / y0);
                StoreModelY(i, std::fabs(InputX(part, graph, i, 1)) / p[1]);
                break;
            case 4: {
                // Rows are (Ciss, Coss, Crss) at the condition's drain voltage.
                if (i == 0 && rows > 0) {
                    const double coss = part.ColumnY[4][0], crss = part.ColumnZ[4].empty() ? 0 : part.ColumnZ[4][0];
                    // p[1] is derived rather than fitted: the measured Coss - Crss is scaled back
                    // to zero bias on each evaluation. With 400 pF at 2.4 V, p[2] 0.8 and p[3]
                    // 0.5, it is 400 * sqrt(4) = 800 pF.
                    p[1] = (coss - crss) * std::pow(1 + std::fabs(part.Cond1[4]) / std::max(p[2], 0.1), p[3]);
                }
                StoreModelY(i, JunctionCapacitance(-std::fabs(WorkX[i]), p[1], p[2], p[3], p[4]));
                break;
            }
            default: break;
        }
    }
    return RootMeanSquareError(part, graph, last);
}

}  // namespace ob7::modelfit
