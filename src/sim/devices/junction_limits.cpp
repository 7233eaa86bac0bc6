#include "sim/devices/junction_limits.h"

#include <algorithm>
#include <cmath>


namespace ob7 {

double LimitJunctionStep(double v_new, double v_old, double vt, double vcrit) {
    if (v_old > 0) {
        const double arg = 1 + (v_new - v_old) / vt;
        return arg > 0 ? v_old + vt * std::log(arg) : vcrit;
    }
    return vt * std::log(v_new / vt);
}

double DepletionChargeFactor(double x, double m) {
    // The common gradings of one half and zero need no logarithm: tested before one is taken.
    return DepletionChargeFactor(x, m, x < 1 && m != 0.5 && m != 0 ? LogOneMinus(x) : 0.0);
}

double DepletionChargeFactor(double x, double m, double log_one_minus_x) {
    // From x = 1 on (a knee at or past PB) 1 - x is taken as 1e-100, as the capacitance's is.
    if (m == 0.5 && x < 1) return 2 * x / (1 + std::sqrt(1 - x));
    // An ungraded junction's charge is linear: 1 - (1 - x) is x (and 1 - 1e-100 is 1).
    if (m == 0) return std::min(x, 1.0);
    const double log_arg = x < 1 ? log_one_minus_x : std::log(1e-100);
    if (m == 1) return -log_arg;
    return -ExpMinusOne((1 - m) * log_arg) / (1 - m);
}

}  // namespace ob7
