// The diode's four curves: forward voltage, junction capacitance, reverse leakage and
// reverse recovery time.

#include <cmath>

#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"

namespace ob7::modelfit {

namespace {

struct DiodeIndex {
    int IS = FindParam(1, "IS");
};

double DiodeCurve(MdlDocument& doc, double* p, int last) {
    static const DiodeIndex ix;
    ModelDataPart& part = CurrentPartOf(doc);
    const int graph = CurrentGraphOf(doc);
    last = EvaluationLast(last);
    if (last >= 0 && ClampedWhileFitting(part, graph, p)) return 1e30;
    const bool single = InitMode && part.PointCount[graph] == 1;
    const double x0 = part.ColumnX[graph].empty() ? 0 : part.ColumnX[graph][0];
    const double y0 = part.ColumnY[graph].empty() ? 0 : part.ColumnY[graph][0];
    if (graph == 0) {
        // IS may not exceed the reverse current the leakage graph shows.
        const double reverse = part.PointCount[2] > 0 ? part.ColumnY[2][0] : 0;
        if (reverse > 0 && p[1] > reverse) {
            p[1] = reverse;
            // Outside plotting the capped value stays in p but the call returns 1e30; a plot goes
            // on and draws with the cap.
            if (!PlotMode) return 1e30;
        }
    }
    for (int i = 0; i <= last; ++i) {
        if (PlotMode) ZeroTinyResistances(kDiode, graph, p);
        if (single && i == 0) {
            switch (graph) {
                case 0: {
                    p[2] = 1, p[3] = 0.001;
                    // Inverts the forward voltage formula below for IS, with N = 1 and RS = 0.001.
                    // If the series drop leaves no positive voltage for the junction, d is not
                    // positive and IS falls back to 1e-14.
                    const double d = std::exp((x0 - 0.001 * y0) / kVt) - 1;
                    p[1] = d > 0 ? y0 / d : 1e-14;
                    break;
                }
                case 1: p[2] = 0.5, p[3] = 0.5, p[1] = ZeroBiasCapacitance(x0, y0, p[1]); break;
                case 2:
                    if (y0 > 0) p[1] = x0 / y0;
                    break;
                // Inverts trr = TT * ln(1 / ratio + 1): 100 ns at a ratio of 1 gives TT = 100 /
                // 0.693 = 144 ns.
                case 3: p[1] = x0 > 0 ? y0 / SafeLn(1 / x0 + 1) : 0; break;
                default: break;
            }
        }
        switch (graph) {
            case 0: {
                // Here the measured current is the input and the voltage is the model's result:
                // the voltage follows directly from the current, while solving for the current
                // would leave it on both sides because of RS.
                const double current = InputY(part, graph, i);
                if (current <= 0 || current >= 1e30) {
                    Excluded[i] = 1;
                    break;
                }
                StoreModelX(i, current * p[3] + p[2] * kVt * SafeLn(current / p[1] + 1));
                break;
            }
            case 1: {
                const double base = 1 + InputX(part, graph, i) / p[3];
                // A base of zero would divide by zero, and a negative one has no real fractional
                // power. With VJ = 0.5, M = 0.5 and 4 V the base is 9 and the result CJO / 3.
                if (base <= 0) {
                    Excluded[i] = 1;
                    break;
                }
                StoreModelY(i, p[1] / std::pow(base, p[2]));
                break;
            }
            // IS comes from the part, not from p, since this graph fits RL alone; a new fit of the
            // forward graph therefore shifts this curve.
            case 2: StoreModelY(i, InputX(part, graph, i) / p[1] + part.Params[ix.IS]); break;
            case 3: {
                double r = InputX(part, graph, i);
                if (r <= 0) r = 1;
                StoreModelY(i, p[1] * SafeLn(1 / r + 1));
                break;
            }
            default: break;
        }
    }
    return RootMeanSquareError(part, graph, last);
}

}  // namespace

double DiodeObjective(MdlDocument& doc, double* p) {
    double e = DiodeCurve(doc, p, LastPoint);
    if (PairLast >= 0) e += DiodeCurve(doc, p, PairLast);
    return e;
}

double OpampObjective(MdlDocument& doc, double* p) {
    // The op-amp's graphs are parameter pages: the page's parameters go into the vector.
    const ModelDataPart& part = CurrentPartOf(doc);
    const int page = CurrentGraphOf(doc);
    // Pages start at parameters 0, 7 and 14 and hold 7, 7 and 6 of them. A shorter Params ends the
    // copy early and leaves the rest of p as it was.
    const int first = page * 7, count = page == 2 ? 6 : 7;
    for (int k = 0; k < count && first + k < static_cast<int>(part.Params.size()); ++k) p[k + 1] = part.Params[first + k];
    return 0;
}

}  // namespace ob7::modelfit
