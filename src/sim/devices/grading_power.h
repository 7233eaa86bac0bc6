#pragma once
// log(1 - x) and expm1(y): the two halves of a junction grading's power
// (1 - x)^(1 - m) = 1 + expm1((1 - m) log(1 - x)), each within about two units of its
// last place. The C library's log1p and expm1 wait on a division each; the depletion
// charge of every graded junction takes both at every iteration, where they cost a
// diode's load as much as the rest of it. Both keep their relative accuracy near zero,
// where the charge is small: written as differences of numbers near 1, the charge would
// move in steps of eps * cj0 * pb there.

#include <cmath>

namespace ob7 {

// log(1 - x) for x below 1: the logarithm of 1 - x as rounded, and the first-order term
// of what the rounding left off (taken exactly, as a two-term sum).
inline double LogOneMinus(double x) {
    const double u = 1 - x;
    const double b = u - 1;
    const double lost = (1 - (u - b)) + (-x - b);
    return std::log(u) + lost / u;
}

// expm1(y): below a quarter in magnitude from its series to the 12th power (the 13th
// term is under 0.1 unit), elsewhere exp(y) - 1, where the subtraction costs at most two
// units.
inline double ExpMinusOne(double y) {
    if (!(std::fabs(y) < 0.25)) return std::exp(y) - 1;
    // 1 / (k + 2)! for k = 0 .. 10, evaluated in Estrin's scheme for a short chain.
    constexpr double c0 = 1.0 / 2, c1 = 1.0 / 6, c2 = 1.0 / 24, c3 = 1.0 / 120, c4 = 1.0 / 720,
                     c5 = 1.0 / 5040, c6 = 1.0 / 40320, c7 = 1.0 / 362880, c8 = 1.0 / 3628800,
                     c9 = 1.0 / 39916800, c10 = 1.0 / 479001600;
    const double y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
    const double q0 = (c0 + c1 * y) + (c2 + c3 * y) * y2;
    const double q1 = (c4 + c5 * y) + (c6 + c7 * y) * y2;
    const double q2 = (c8 + c9 * y) + c10 * y2;
    return y + y2 * ((q0 + q1 * y4) + q2 * y8);
}

}  // namespace ob7
