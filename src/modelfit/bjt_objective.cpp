// The bipolar transistor's eight curves on the fit vector and the part's parameters;
// the objective is the mean relative error in percent.

#include <cmath>

#include "modelfit/bjt_curves.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"

namespace ob7::modelfit {

namespace {

// Positions of the parameters in the part's Params vector, looked up by name. Each user keeps a
// static const instance, so the lookups run on its first call only.
struct BjtIndex {
    int IS = FindParam(2, "IS"), BF = FindParam(2, "BF"), NF = FindParam(2, "NF"), VAF = FindParam(2, "VAF");
    int IKF = FindParam(2, "IKF"), ISE = FindParam(2, "ISE"), NE = FindParam(2, "NE"), BR = FindParam(2, "BR");
    int NR = FindParam(2, "NR"), VAR = FindParam(2, "VAR"), IKR = FindParam(2, "IKR"), ISC = FindParam(2, "ISC");
    int NC = FindParam(2, "NC"), RE = FindParam(2, "RE"), RB = FindParam(2, "RB"), RC = FindParam(2, "RC");
    int CJE = FindParam(2, "CJE"), VJE = FindParam(2, "VJE"), MJE = FindParam(2, "MJE"), CJC = FindParam(2, "CJC");
    int VJC = FindParam(2, "VJC"), MJC = FindParam(2, "MJC"), FC = FindParam(2, "FC"), TF = FindParam(2, "TF");
    int XTF = FindParam(2, "XTF"), VTF = FindParam(2, "VTF"), ITF = FindParam(2, "ITF"), TR = FindParam(2, "TR");
};

// Starts from the part's stored parameters. BjtCurve then overwrites just the fields its graph
// fits with values from p, so the others stay fixed during a fit. The reads are unchecked: P must
// reach every index in BjtIndex.
GummelPoon GummelPoonFromParams(const std::vector<double>& P) {
    static const BjtIndex ix;
    GummelPoon m;
    m.IS = P[ix.IS], m.BF = P[ix.BF], m.NF = P[ix.NF], m.VAF = P[ix.VAF], m.IKF = P[ix.IKF], m.ISE = P[ix.ISE];
    m.NE = P[ix.NE], m.BR = P[ix.BR], m.NR = P[ix.NR], m.VAR = P[ix.VAR], m.IKR = P[ix.IKR], m.ISC = P[ix.ISC];
    m.NC = P[ix.NC], m.RE = P[ix.RE], m.RB = P[ix.RB], m.RC = P[ix.RC];
    m.CJE = P[ix.CJE], m.VJE = P[ix.VJE], m.MJE = P[ix.MJE], m.CJC = P[ix.CJC], m.VJC = P[ix.VJC];
    m.MJC = P[ix.MJC], m.FC = P[ix.FC], m.TF = P[ix.TF], m.XTF = P[ix.XTF], m.VTF = P[ix.VTF], m.ITF = P[ix.ITF];
    m.TR = P[ix.TR];
    return m;
}

// Storage time below zero (outside the model's range) continues the last two points'
// log-log slope.
double ContinueStorageTime(const ModelDataPart& part, int graph, int i, double ts) {
    // Row 0 has no predecessor to continue from, so a negative value there is returned as it is;
    // row 1 has just one and repeats it.
    if (ts >= 0 || i == 0) return ts;
    if (i == 1) return ModelY[0];
    // With currents 1, 10 and 100 and earlier times 100 and 50, the slope is -0.301 per decade, so
    // the third time becomes 10^(1.699 - 0.301) = 25. ModelY[i - 1] may itself be a continued
    // value, so rows must be computed in ascending order.
    const double l0 = SafeLog10(InputX(part, graph, i - 2, 0.01)), l1 = SafeLog10(InputX(part, graph, i - 1, 0.01));
    const double l2 = SafeLog10(InputX(part, graph, i, 0.01));
    if (l1 - l0 <= 0) return ModelY[i - 1];
    const double t1 = SafeLog10(ModelY[i - 1]), t0 = SafeLog10(ModelY[i - 2]);
    return SafeExp(kLn10 * (t1 + (l2 - l1) * (t1 - t0) / (l1 - l0)));
}

// Fills the model values or exclusion marks for rows 0 to last and returns the error. p counts
// from 1 in the order of the graph's names in kGraphRows, so p[1] on graph 0 is RE. For a single
// row in InitMode, starting values are first written into p and then evaluated by the same
// formulas.
double BjtCurve(MdlDocument& doc, double* p, int last, int graph) {
    static const BjtIndex ix;
    ModelDataPart& part = CurrentPartOf(doc);
    last = EvaluationLast(last);
    if (last >= 0 && ClampedWhileFitting(part, graph, p)) return 1e30;
    const bool single = InitMode && part.PointCount[graph] == 1;
    const double x0 = part.ColumnX[graph].empty() ? 0 : part.ColumnX[graph][0];
    const double y0 = part.ColumnY[graph].empty() ? 0 : part.ColumnY[graph][0];
    GummelPoon m = GummelPoonFromParams(part.Params);
    // NR is not among this graph's fitted parameters. It is set to 1 in the part as well as in the
    // local copy, so the change outlasts the call.
    if (graph == 6) part.Params[ix.NR] = m.NR = 1;
    if (PlotMode && graph == 3 && ForceTableRebuild) {
        ForgetSaturationTable();
        ForceTableRebuild = false;
    }
    for (int i = 0; i <= last; ++i) {
        if (PlotMode) ZeroTinyResistances(kBjt, graph, p);
        const bool init = single && i == 0;
        const bool capacitance = graph == 4 || graph == 5;
        // ContinueStorageTime repeats the 0.01 given here, and must, for its currents to be those
        // the times were computed at.
        const double x = InputX(part, graph, i, capacitance ? 10 : 0.01);
        switch (graph) {
            case 0:
                if (init) p[1] = 1, p[2] = 1, p[3] = 1e-14;
                if (x < 0 || x >= 1e30) {
                    Excluded[i] = 1;
                    break;
                }
                StoreModelY(i, x * p[1] + p[2] * kVt * SafeLn(x / p[3] + 1));
                break;
            case 1: {
                const double vce = part.Cond1[1];
                // Solves hoe = Ic / (Vce + VAF - 0.7) for VAF: 1 mA and 1e-5 at 10 V give 100 - 10
                // + 0.7 = 90.7.
                if (init) p[1] = y0 > 0 ? x0 / y0 - vce + 0.7 : 50;
                const double d = vce + p[1] - 0.7;
                if (d <= 0) {
                    Excluded[i] = 1;
                    break;
                }
                StoreModelY(i, x / d);
                break;
            }
            case 2:
                m.NE = p[1], m.ISE = p[2], m.BF = p[3], m.IKF = p[4];
                StoreModelY(i, ForwardBeta(m, part.Cond1[2], SafeLog10(x)));
                break;
            case 3: {
                m.RC = p[1], m.BR = p[2], m.NC = p[3], m.ISC = p[4], m.IKR = p[5];
                // A graph without rows is plotted over its own sample currents.
                const bool bare = PlotMode && part.PointCount[graph] == 0;
                const int rows = bare ? last + 1 : part.PointCount[graph];
                const double* currents = bare ? WorkX : rows > 0 ? part.ColumnX[graph].data() : nullptr;
                StoreModelY(i, SaturationVoltage(m, part.Cond1[3], currents, rows, PlotMode, x));
                break;
            }
            case 4:
                if (init) p[3] = 0.5, p[2] = 0.5, p[1] = ZeroBiasCapacitance(x0, y0, p[1]);
                StoreModelY(i, JunctionCapacitance(-x, p[1], p[3], p[2], p[4]));
                break;
            case 5:
                if (init) p[3] = 0.5, p[2] = 0.5, p[1] = ZeroBiasCapacitance(x0, y0, p[1]);
                StoreModelY(i, JunctionCapacitance(-x, p[1], p[3], p[2], m.FC));
                break;
            case 6: {
                m.TR = p[1];
                double a = 0;
                double ts = StorageTime(m, part.Cond1[6], part.Cond1[6], x, &a);
                // TR is estimated from the drive factor and the reverse gain. The 1e-30 keeps a
                // zero factor out of the division, and ts is computed again because its first
                // value used the old TR.
                if (init) {
                    if (a == 0) a = 1e-30, Excluded[0] = 1;
                    const double betaR = ReverseBeta(m, SafeLog10(x));
                    p[1] = m.TR = y0 / (betaR * a);
                    ts = StorageTime(m, part.Cond1[6], part.Cond1[6], x);
                }
                StoreModelY(i, ContinueStorageTime(part, graph, i, ts));
                break;
            }
            case 7: {
                if (init) {
                    // TF from one point is 1 / (2 pi FT): 100 MHz gives 1.59 ns. A frequency that
                    // is not positive yields no estimate, so the row is excluded.
                    if (y0 > 0)
                        p[1] = 1 / (2 * M_PI * y0);
                    else
                        Excluded[0] = 1;
                }
                m.TF = p[1], m.ITF = p[2], m.XTF = p[3], m.VTF = p[4];
                const double ft = TransitionFrequency(m, part.Cond1[7], x);
                if (ft == 0)
                    Excluded[i] = 1;
                else
                    StoreModelY(i, ft);
                break;
            }
            default: break;
        }
    }
    // Deviations are relative to the model value, not the measured one: 110 and 90 against a model
    // of 100 and 100 give 10 percent. A zero model value adds nothing to the sum, but its row
    // still counts in the divisor.
    double sum = 0;
    for (int i = 0; i <= last && i < part.PointCount[graph]; ++i)
        if (ModelY[i] != 0) sum += std::fabs(part.ColumnY[graph][i] - ModelY[i]) / std::fabs(ModelY[i]);
    return 100 * sum / (last + 1 > 0 ? last + 1 : 1);
}

}  // namespace

double BjtObjective(MdlDocument& doc, double* p) {
    const int graph = CurrentGraphOf(doc);
    double e = BjtCurve(doc, p, LastPoint, graph);
    const int pair = GraphTable(kBjt, graph).PairGraph;
    // The paired graph's parameters follow the first graph's in the vector. With a FitCount of 4,
    // its p[1] is p[5] here.
    if (PairLast >= 0 && pair >= 0) e += BjtCurve(doc, p + GraphTable(kBjt, graph).FitCount, PairLast, pair);
    return e;
}

}  // namespace ob7::modelfit
