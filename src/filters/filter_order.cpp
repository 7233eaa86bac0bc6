/*
 * Estimates the lowest filter order that meets given band and loss requirements.
 * EstimateFilterOrder selects by approximation: closed formulas serve Butterworth, both Chebyshev
 * kinds and elliptic, and their real-valued results pass through OrderOf, which rounds up or keeps
 * the previous order. Bessel has no such formula here, so its orders are tried upwards through
 * BesselResponseAt.
 */
#include "filters/filter_order.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "filters/filter_poles.h"

namespace ob7::filters {

namespace {

// The -3 dB frequency of the delay-normalised Bessel polynomial of orders 2 to 9.
constexpr double kBesselCutoff[8] = {1.359, 1.753, 2.111, 2.424, 2.699, 2.947, 3.174, 3.386};

// Computed in double because BesselResponseAt needs up to 17! (n = 9, i = 1), which overflows a
// 32-bit int but is still exact in a double.
double Factorial(int n) {
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// ln(q + 2q^5 + 15q^9)/π: the refined logarithm of an elliptic nome.
double EllipticNomeLog(double q) {
    return std::log(q + 2 * std::pow(q, 5) + 15 * std::pow(q, 9)) / std::numbers::pi;
}

}  // namespace

BesselPoint BesselResponseAt(int n, double omega) {
    double d[kMaxBesselOrder + 1];
    // The table starts at order 2 and has eight entries, so n must be 2 to 9.
    double w = kBesselCutoff[n - 2];
    double a0 = 1;
    for (int i = 1; i <= 2 * n - 1; i += 2) a0 *= i;
    for (int i = 0; i <= n; ++i) {
        double a = i == n ? 1 : i == 0 ? a0
                                       : Factorial(2 * n - i) / (std::ldexp(1.0, n - i) * Factorial(i) * Factorial(n - i));
        d[i] = a * std::pow(w, i) / a0;
    }
    double re = 0, im = 0, dre = 0, dim = 0;
    for (int i = 0; i <= n; ++i) {
        // Powers of j run 1, j, -1, -j: even i feed the real part, odd i the imaginary part, and
        // the sign changes every two terms.
        double sign = (i / 2) % 2 == 0 ? 1 : -1;
        double term = sign * d[i] * std::pow(omega, i);
        // The constant term is handled apart, since 0 * pow(0, -1) would give NaN at omega 0.
        double slope = i == 0 ? 0 : sign * d[i] * i * std::pow(omega, i - 1);
        if (i % 2 == 0) {
            re += term;
            dre += slope;
        } else {
            im += term;
            dim += slope;
        }
    }
    double mag2 = re * re + im * im;
    // 4.343 is 10/ln 10, which turns the natural logarithm into dB. For n = 2 and omega 1, re =
    // 0.384 and im = 1.359, so mag2 = 1.995 and the result is 3.0 dB. The delay is the derivative
    // of atan(im/re).
    return {4.343 * std::log(mag2), (dim * re - im * dre) / mag2};
}

int EstimateBesselOrder(double attenuationDb, double ratio) {
    for (int n = 2; n <= 9; ++n)
        if (BesselResponseAt(n, ratio).attenuationDb > attenuationDb) return n;
    return 10;
}

namespace {

// An estimate as an order: one that is no number (bands or losses that allow no filter)
// leaves the order as it was; a huge one stops at a bound the design then refuses.
int OrderOf(double estimate, int previousOrder) {
    if (!std::isfinite(estimate)) return previousOrder;
    // The clamp must precede the cast, as converting a double outside the range of int is
    // undefined.
    return static_cast<int>(std::ceil(std::clamp(estimate, -1e6, 1e6)));
}

}  // namespace

int EstimateEllipticOrder(double rippleDb, double f1, double attenuationDb, double f2, int previousOrder) {
    double k = f1 / f2;
    double d2 = (std::pow(10.0, attenuationDb / 10) - 1) / (std::pow(10.0, rippleDb / 10) - 1);
    // q1 approximates the nome for the modulus 1/D, q2 below the one for the complement of k. With
    // 1 dB ripple, 40 dB attenuation and f2 = 2·f1, the two logarithms are -4.244 and -0.782;
    // their product 3.32 gives order 4. If f1 ≥ f2, q2 is not positive, the result is not finite
    // and the previous order stays.
    double q1 = (1 + 1 / (2 * d2)) / (16 * d2);
    double r = std::sqrt(1 / k);
    double q2 = (r - 1) / (2 * (r + 1));
    return OrderOf(EllipticNomeLog(q1) * EllipticNomeLog(q2), previousOrder);
}

int EstimateFilterOrder(int approximation, double ratio, double discrimination, double rippleDb,
                        double attenuationDb, double lower, double upper, int previousOrder) {
    switch (approximation) {
    case kButterworth:
        if (ratio != 0 && discrimination != 0 && std::log(ratio) != 0)
            return OrderOf(std::log(discrimination) / std::log(ratio), previousOrder);
        return previousOrder;
    case kChebyshev:
    case kInverseChebyshev: {
        // acosh is undefined below 1, and at a ratio of 1 it is 0; the two limits keep the
        // quotient finite. A ratio of 2 and a discrimination of 196.5 give 5.97/1.317 = 4.54,
        // hence order 5.
        double d = std::acosh(ratio < 1 ? 1 : ratio);
        if (d < 0.001) d = 0.001;
        return OrderOf(std::acosh(discrimination < 1 ? 1 : discrimination) / d, previousOrder);
    }
    case kBessel: return EstimateBesselOrder(attenuationDb, ratio);
    case kElliptic: return EstimateEllipticOrder(rippleDb, lower, attenuationDb, upper, previousOrder);
    default: return previousOrder;
    }
}

}  // namespace ob7::filters
