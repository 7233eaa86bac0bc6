#include "sim/devices/junction_limits.h"

#include <algorithm>
#include <cmath>

#include "sim/engine/integration.h"

namespace ob7 {

double LimitJunctionStep(double v_new, double v_old, double vt, double vcrit) {
    if (v_old > 0) {
        const double arg = 1 + (v_new - v_old) / vt;
        return arg > 0 ? v_old + vt * std::log(arg) : vcrit;
    }
    return vt * std::log(v_new / vt);
}

void LimitJunctionVoltageInPlace(double& v, int& limited, double v_old, double vt, double vcrit) {
    int did = 0;
    v = LimitJunctionVoltage(v, v_old, vt, vcrit, &did);
    if (!did) limited = 0;
}

void LimitFetVoltageInPlace(double& v, double v_old, double vto) { v = LimitFetVoltage(v, v_old, vto); }

double DepletionChargeFactor(double x, double m) {
    // The common gradings of one half and zero need no logarithm: tested before one is taken.
    return DepletionChargeFactor(x, m, x < 1 && m != 0.5 && m != 0 ? std::log1p(-x) : 0.0);
}

double DepletionChargeFactor(double x, double m, double log1p_minus_x) {
    // From x = 1 on (a knee at or past PB) 1 - x is taken as 1e-100, as the capacitance's is.
    if (m == 0.5 && x < 1) return 2 * x / (1 + std::sqrt(1 - x));
    // An ungraded junction's charge is linear: 1 - (1 - x) is x (and 1 - 1e-100 is 1).
    if (m == 0) return std::min(x, 1.0);
    const double log_arg = x < 1 ? log1p_minus_x : std::log(1e-100);
    if (m == 1) return -log_arg;
    return -std::expm1((1 - m) * log_arg) / (1 - m);
}

void JunctionChargeAndCapacitance(const double* coefficients, int fc_index, int forward_index, int state,
                                  double v, double pb, double mj, double tt, double current, double cj0,
                                  double conductance, double* capacitance, int accumulate) {
    double q = 0, c = 0;
    if (tt > 0) {
        q = tt * current;
        c = tt * conductance;
    }
    if (cj0 > 0) {
        const double fc = coefficients[fc_index];
        if (v < fc) {
            const double x = v / pb;
            double arg = 1 - x;
            if (mj == 0.5 && arg > 0) {
                // The common grading of one half: one root serves the capacitance and the charge.
                const double root = std::sqrt(arg);
                q += cj0 * pb * (2 * x / (1 + root));
                c += cj0 * (1 / root);
            } else {
                double s;
                if (x < 1 && mj != 0 && mj != 0.5 && mj != 1) {
                    // One power (1 - x)^(1 - mj) serves the charge and, over 1 - x, the
                    // capacitance (1 - x)^-mj.
                    const double power_m1 = std::expm1((1 - mj) * std::log1p(-x));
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
    if (accumulate) {
        StateValues[state] += q;
        *capacitance += c;
    } else {
        StateValues[state] = q;
        *capacitance = c;
    }
}

}  // namespace ob7
