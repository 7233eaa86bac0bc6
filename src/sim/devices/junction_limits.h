#pragma once
// Newton step limiting of junction and channel voltages, and the charge and capacitance
// of a pn junction. Shared by every junction and FET load (and by model fitting).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "sim/devices/grading_power.h"
#include "sim/devices/junction_grading.h"
#include "sim/devices/junction_power_memo.h"
#include "sim/engine/integration.h"

namespace ob7 {

// The limiting of a junction step that the test below lets through.
double LimitJunctionStep(double v_new, double v_old, double vt, double vcrit);

// The new junction voltage limited against the old one; *limited is 1 when it was.
// (Inline: most steps are below vcrit or small, and every junction load asks at every
// iteration.)
// A reverse step goes no further than twice the old reverse voltage and one volt more
// (from a forward voltage, than its mirror and one volt): unlimited, the iterates of a
// chain of gain stages throw junctions far into reverse, where a transistor's base
// charge collapses and the currents over it leave the double range.
inline double LimitJunctionVoltage(double v_new, double v_old, double vt, double vcrit, int* limited) {
    if (v_new > vcrit && std::fabs(v_new - v_old) > 2 * vt) {
        *limited = 1;
        return LimitJunctionStep(v_new, v_old, vt, vcrit);
    }
    const double reverse_floor = v_old > 0 ? -v_old - 1 : 2 * v_old - 1;
    if (v_new < 0 && v_new < reverse_floor) {
        *limited = 1;
        return reverse_floor;
    }
    *limited = 0;
    return v_new;
}
// The same in place: *limited (preset to 1 by the caller) is cleared when nothing was
// limited and left as it was otherwise.
inline void LimitJunctionVoltageInPlace(double& v, int& limited, double v_old, double vt, double vcrit) {
    int did = 0;
    v = LimitJunctionVoltage(v, v_old, vt, vcrit, &did);
    if (!did) limited = 0;
}

// The gate voltage of a FET limited against the old one, around the threshold vto.
// (Inline, as LimitVds: every FET load calls them at every iteration.) Written without a
// test of the step's sign, which is chance from one iteration to the next and so a
// mispredicted jump: between vto and vtox the two clamps of the rising and the falling
// step combine (a rise cannot fall below vto - 0.5, a fall from below vtox cannot pass
// vto + 4); fully on, a rise of at least high and a fall below vtox are each a rise or a
// fall by themselves; off, a fall beyond high, a rise past vto + 0.5 or beyond low too.
inline double LimitFetVoltage(double v_new, double v_old, double vto) {
    const double delta = v_new - v_old;
    const double high = std::fabs(2 * (v_old - vto)) + 2;
    const double low = high / 2 + 2;
    const double vtox = vto + 3.5;
    if (v_old >= vto) {
        if (v_old < vtox) return std::min(std::max(v_new, vto - 0.5), vto + 4);
        if (delta >= high) return v_old + high;
        if (v_new < vtox) return std::max(v_new, vto + 2);
        return v_new;
    }
    if (-delta > high) return v_old - high;
    if (v_new > vto + 0.5) return vto + 0.5;
    if (delta > low) return v_old + low;
    return v_new;
}
inline void LimitFetVoltageInPlace(double& v, double v_old, double vto) { v = LimitFetVoltage(v, v_old, vto); }

// The drain-source voltage limited against the old one: from an old voltage of 3.5 on, a
// rise stops at 3 v_old + 2 and a fall below 3.5 at 2; below it, a rise stops at 4 and a
// fall at -0.5. As above without a test of the step's sign: a fall stays below the cap
// and a rise above the floor, so the two clamps combine (below 3.5 while the old voltage
// is at least -0.5).
inline double LimitVds(double v_new, double v_old) {
    if (v_old >= 3.5) return std::max(std::min(v_new, 3 * v_old + 2), 2.0);
    if (v_old >= -0.5) return std::max(std::min(v_new, 4.0), -0.5);
    return v_new > v_old ? std::min(v_new, 4.0) : std::max(v_new, -0.5);
}

// 1 when the limiting moved the gate or drain voltage of a FET (beyond rounding): the
// device then holds voltages its solution does not have, so the point is not converged
// yet, or an operating point would keep them and start its transient from them.
inline int FetLimitingMoved(double vgs, double vgs_in, double vds, double vds_in) {
    const auto moved = [](double a, double b) {
        return std::fabs(a - b) > 1e-12 + 1e-9 * std::max(std::fabs(a), std::fabs(b));
    };
    // Mostly the limiting left both as they were, which one test finds; otherwise both
    // are tested, without a jump between: whether rounding moved them is chance.
    if (vgs == vgs_in && vds == vds_in) return 0;
    return (moved(vgs, vgs_in) | moved(vds, vds_in)) ? 1 : 0;
}

// The depletion charge of a junction below its knee over cj0 * pb, for x = v / pb below 1
// and grading m: (1 - (1 - x)^(1 - m)) / (1 - m), and -log(1 - x) for m = 1. Written with
// ExpMinusOne and LogOneMinus: the plain form subtracts two numbers near 1, so near zero
// bias the charge moves in steps of eps * cj0 * pb, which a short step turns into
// currents above a tight ABSTOL.
double DepletionChargeFactor(double x, double m);
// The same with LogOneMinus(x) taken by the caller (which may share it among junction
// parts at one potential); the log is read only when m is not one half or x is at least 1.
double DepletionChargeFactor(double x, double m, double log_one_minus_x);

// The charge q and capacitance c of a junction, arguments as below. Always inline: a load
// of one junction a device (the diode's) would otherwise call a copy built for no vector
// extension, and pass and spill its many values around the call.
struct JunctionChargeParts {
    double q, c;
};
template <bool kClassed>
[[gnu::always_inline]] inline JunctionChargeParts JunctionChargeOf(const double* coefficients, int fc_index,
                                                                   int forward_index, double v, double pb, double mj,
                                                                   double tt, double current, double cj0,
                                                                   double conductance, JunctionPowerMemo* memo,
                                                                   JunctionClass junction) {
    const JunctionGrading grading = junction.grading;
    double q = 0, c = 0;
    if (kClassed ? junction.transit : tt > 0) {
        q = tt * current;
        c = tt * conductance;
    }
    if (kClassed ? junction.depletion : cj0 > 0) {
        const double fc = coefficients[fc_index];
        if (v < fc) {
            const double x = v / pb;
            double arg = 1 - x;
            if ((kClassed ? grading == JunctionGrading::kHalf : mj == 0.5) && arg > 0) {
                // The common grading of one half: one root serves the capacitance and the charge.
                const double root = std::sqrt(arg);
                q += cj0 * pb * (2 * x / (1 + root));
                c += cj0 * (1 / root);
            } else {
                double s;
                if (x < 1 && (kClassed ? grading == JunctionGrading::kPower : mj != 0 && mj != 0.5 && mj != 1)) {
                    // One power (1 - x)^(1 - mj) serves the charge and, over 1 - x, the
                    // capacitance (1 - x)^-mj.
                    double power_m1;
                    const uint64_t x_bits = std::bit_cast<uint64_t>(x), m_bits = std::bit_cast<uint64_t>(mj);
                    if (memo && memo->x_bits == x_bits && memo->m_bits == m_bits) {
                        power_m1 = memo->power_m1;
                    } else {
                        power_m1 = ExpMinusOne((1 - mj) * LogOneMinus(x));
                        if (memo) *memo = {x_bits, m_bits, power_m1};
                    }
                    s = (1 + power_m1) / arg;
                    q += cj0 * pb * (-power_m1 / (1 - mj));
                } else {
                    if (arg <= 0) arg = 1e-100;
                    s = mj == 0 ? 1 : mj == 0.5 ? 1 / std::sqrt(arg) : std::pow(arg, -mj);
                    q += cj0 * pb * DepletionChargeFactor(std::min(x, 1.0), mj);
                }
                c += cj0 * s;
            }
        } else {
            const double c0 = coefficients[forward_index];
            const double c1 = coefficients[forward_index + 1];
            const double c2 = coefficients[forward_index + 2];
            c += cj0 * (c0 + c1 * v);
            q += cj0 * c2 + v * cj0 * (c0 + c1 * v / 2);
        }
    }
    return {q, c};
}

// Charge of a junction into level 0 of state `state` and its capacitance into *capacitance
// (both added to when `accumulate`). coefficients[fc_index] is the depletion threshold
// voltage, coefficients[forward_index .. +2] the three coefficients of the forward
// extension (DepletionCapacitanceCoefficients). tt the transit time, current and
// conductance those of the junction, cj0 the zero-bias capacitance; memo, when given, keeps
// the junction's last power of a grading other than 0, 1/2 and 1. (Inline: the junction
// loads call it for each of their charges at every iteration, mostly with constant tt and
// accumulate.)
// kClassed: the caller has classed the junction (ClassOf(tt, cj0, mj)), which the charge
// then reads for it.
template <bool kClassed>
inline void JunctionChargeAndCapacitanceOf(const double* coefficients, int fc_index, int forward_index, int state,
                                           double v, double pb, double mj, double tt, double current, double cj0,
                                           double conductance, double* capacitance, int accumulate,
                                           JunctionPowerMemo* memo, JunctionClass junction) {
    const auto [q, c] = JunctionChargeOf<kClassed>(coefficients, fc_index, forward_index, v, pb, mj, tt, current, cj0,
                                                   conductance, memo, junction);
    if (accumulate) {
        StateValues[state] += q;
        *capacitance += c;
    } else {
        StateValues[state] = q;
        *capacitance = c;
    }
}

inline void JunctionChargeAndCapacitance(const double* coefficients, int fc_index, int forward_index, int state,
                                         double v, double pb, double mj, double tt, double current, double cj0,
                                         double conductance, double* capacitance, int accumulate,
                                         JunctionPowerMemo* memo = nullptr) {
    JunctionChargeAndCapacitanceOf<false>(coefficients, fc_index, forward_index, state, v, pb, mj, tt, current, cj0,
                                          conductance, capacitance, accumulate, memo, JunctionClass{});
}
// The same with the junction classed by the caller.
inline void JunctionChargeAndCapacitance(const double* coefficients, int fc_index, int forward_index, int state,
                                         double v, double pb, double mj, double tt, double current, double cj0,
                                         double conductance, double* capacitance, int accumulate,
                                         JunctionPowerMemo* memo, JunctionClass junction) {
    JunctionChargeAndCapacitanceOf<true>(coefficients, fc_index, forward_index, state, v, pb, mj, tt, current, cj0,
                                         conductance, capacitance, accumulate, memo, junction);
}

// The current of a junction's charge from its history and its conductance (unwritten when
// the formula does not serve): IntegrateChargeGeqOnly with the formula read once a pass.
// kUsable: the caller knows the formula usable.
template <bool kUsable = false>
inline void IntegrateJunctionCharge(const ChargeFormula& f, double& geq, double capacitance, int state) {
    if (!kUsable && !f.Usable()) return;
    double* dq = StateDerivatives.data();
    dq[state] = f.Derivative(StateValues.data() + state, dq + state);
    geq = f.ag[0] * capacitance;
}

}  // namespace ob7
