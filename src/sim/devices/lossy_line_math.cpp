#include "sim/devices/lossy_line_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/avx2_clones.h"

namespace ob7 {

double ClampedExp(double x) { return std::exp(std::clamp(x, -350.0, 350.0)); }

int QuadraticInterpCoeffs(double t, double t1, double t2, double t3, double* c1, double* c2, double* c3) {
    if (t1 == t2 || t2 == t3 || t1 == t3) return 1;
    if (t == t1) return *c1 = 1, *c2 = 0, *c3 = 0, 0;
    if (t == t2) return *c1 = 0, *c2 = 1, *c3 = 0, 0;
    if (t == t3) return *c1 = 0, *c2 = 0, *c3 = 1, 0;
    *c1 = (t - t2) * (t - t3) / ((t1 - t2) * (t1 - t3));
    *c2 = (t - t1) * (t - t3) / ((t2 - t1) * (t2 - t3));
    *c3 = (t - t1) * (t - t2) / ((t3 - t1) * (t3 - t2));
    return 0;
}

int LinearInterpCoeffs(double t, double t1, double t2, double* c1, double* c2) {
    if (t1 == t2) return 1;
    if (t == t1) return *c1 = 1, *c2 = 0, 0;
    if (t == t2) return *c1 = 0, *c2 = 1, 0;
    const double x = (t - t1) / (t2 - t1);
    *c1 = 1 - x, *c2 = x;
    return 0;
}

namespace {

// Polynomials in (x/3.75)^2 below 3.75 (I0, and I1/x) and in 3.75/|x| above (the
// scaled forms times sqrt(|x|)).
double SmallI0(double x) {
    const double t = (x / 3.75) * (x / 3.75);
    return 1 + t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))));
}

double SmallI1OverX(double x) {
    const double t = (x / 3.75) * (x / 3.75);
    return 0.5 + t * (0.87890594 + t * (0.51498869 + t * (0.15084934 + t * (0.02658733 + t * (0.00301532 + t * 0.00032411)))));
}

double LargeScaledI0(double ax) {
    const double t = 3.75 / ax;
    return (0.39894228 + t * (0.01328592 + t * (0.00225319 + t * (-0.00157565 + t * (0.00916281 + t * (-0.02057706 + t * (0.02635537 + t * (-0.01647633 + t * 0.00392377)))))))) /
           std::sqrt(ax);
}

double LargeScaledI1(double ax) {
    const double t = 3.75 / ax;
    return (0.39894228 + t * (-0.03988024 + t * (-0.00362018 + t * (0.00163801 + t * (-0.01031555 + t * (0.02282967 + t * (-0.02895312 + t * (0.01787654 - t * 0.00420059)))))))) /
           std::sqrt(ax);
}

}  // namespace

double ScaledBesselI0(double x) {
    const double ax = std::fabs(x);
    return ax < 3.75 ? SmallI0(x) * std::exp(-ax) : LargeScaledI0(ax);
}

double ScaledBesselI1(double x) {
    const double ax = std::fabs(x);
    return ax < 3.75 ? x * SmallI1OverX(x) * std::exp(-ax) : std::copysign(LargeScaledI1(ax), x);
}

namespace {

// erfc(x) exp(x^2) for x >= 0 in terms of t = 1 / (1 + p x).
inline double ErfcScaledPolynomial(double t) {
    return t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
}

}  // namespace

double ComplementaryErrorFunction(double x) {
    const double ax = std::fabs(x);
    const double tail = ErfcScaledPolynomial(1 / (1 + 0.3275911 * ax)) * ClampedExp(-ax * ax);
    return x >= 0 ? tail : 2 - tail;
}

double LossyH2Response(double t, double T, double alpha, double beta) {
    if (alpha == 0 || t < T) return 0;
    const double x = alpha * std::sqrt(t * t - T * T);
    // exp(-beta t) I1(x) / x, with I1 kept scaled: x never exceeds beta t.
    const double i1_over_x = x < 3.75 ? SmallI1OverX(x) * ClampedExp(-beta * t) : LargeScaledI1(x) / x * ClampedExp(x - beta * t);
    return alpha * alpha * T * i1_over_x;
}

double RcH1dashTwiceInt(double t, double cbyr) {
    if (t <= 0) return 0;
    return std::sqrt(4 * cbyr * t / std::numbers::pi);
}

double RcH2TwiceInt(double t, double rclsqr) {
    if (t <= 0) return 0;
    const double q = rclsqr / (4 * t);
    return ComplementaryErrorFunction(std::sqrt(q)) * (t + rclsqr / 2) - std::sqrt(t * rclsqr / std::numbers::pi) * ClampedExp(-q);
}

double RcH3dashTwiceInt(double t, double cbyr, double rclsqr) {
    if (t <= 0) return 0;
    const double q = rclsqr / (4 * t);
    return std::sqrt(cbyr) * (2 * std::sqrt(t / std::numbers::pi) * ClampedExp(-q) -
                              std::sqrt(rclsqr) * ComplementaryErrorFunction(std::sqrt(q)));
}

double LossyH3dashInt(double t, double T, double beta) {
    if (t <= T || beta == 0) return 0;
    const double x = beta * std::sqrt(t * t - T * T);
    return ScaledBesselI0(x) * ClampedExp(x - beta * t) - ClampedExp(-beta * T);
}

double LossyH1dashTwiceInt(double t, double beta) {
    if (t <= 0 || beta == 0) return 0;
    const double x = beta * t;
    return t * (ScaledBesselI0(x) + ScaledBesselI1(x)) - t;
}

void LossyDelayedResponses(double t, double T, double alpha, double beta, double decay, double decay_T,
                           double* h3dash_int, double* h2) {
    if (alpha != beta || beta <= 0) {
        *h3dash_int = LossyH3dashInt(t, T, beta);
        *h2 = LossyH2Response(t, T, alpha, beta);
        return;
    }
    if (t < T) {
        *h3dash_int = *h2 = 0;
        return;
    }
    const double x = beta * std::sqrt(t * t - T * T);
    if (x < 3.75) {
        // I(x) exp(-x) exp(x - beta t) is I(x) exp(-beta t): the decay serves both.
        const double d = std::isnan(decay) ? ClampedExp(-beta * t) : decay;
        *h3dash_int = t > T ? SmallI0(x) * d - decay_T : 0;
        *h2 = alpha * alpha * T * (SmallI1OverX(x) * d);
    } else {
        const double shifted = ClampedExp(x - beta * t);
        *h3dash_int = LargeScaledI0(x) * shifted - decay_T;
        *h2 = alpha * alpha * T * (LargeScaledI1(x) / x * shifted);
    }
}

// The many-lag forms run in passes: a scalar one where comparisons are needed, the
// small-argument form at every lag in a loop without branches or comparisons, which the
// compiler turns into vector operations (a lag it does not hold for has a NaN decay,
// which carries through to mark it, and the argument 0, which raises no floating-point
// fault: the run would report one), and the general form where that one does not hold.
OB7_AVX2_CLONES void LossyH1dashTwiceIntAt(const double* lag, const double* decay, size_t n, double beta, double* out) {
    for (size_t j = 0; j < n; ++j) out[j] = std::isnan(decay[j]) ? 0 : beta * lag[j];  // the argument
    for (size_t j = 0; j < n; ++j) {
        const double t = lag[j], x = out[j], e = decay[j];
        out[j] = t * (SmallI0(x) * e + x * SmallI1OverX(x) * e) - t;
    }
    for (size_t j = 0; j < n; ++j)
        if (std::isnan(decay[j])) out[j] = LossyH1dashTwiceInt(lag[j], beta);
}

OB7_AVX2_CLONES void LossyDelayedResponsesAt(const double* lag, const double* decay, size_t n, double T, double alpha, double beta,
                             double decay_T, double* h3dash_int, double* h2) {
    const double no_value = std::nan("");
    if (alpha == beta && beta > 0) {
        // The Bessel argument and the decay where the small-argument form holds (h3 and h2
        // hold them meanwhile), the argument 0 and no decay where it does not; then that
        // form at every lag, as in the h1' passes.
        for (size_t j = 0; j < n; ++j) {
            const double t = lag[j], d = decay[j];
            const double x = t > T ? beta * std::sqrt(t * t - T * T) : 0;
            const bool small = t > T && x < 3.75 && !std::isnan(d);
            h3dash_int[j] = small ? x : 0;
            h2[j] = small ? d : no_value;
        }
        for (size_t j = 0; j < n; ++j) {
            const double x = h3dash_int[j], d = h2[j];
            h3dash_int[j] = SmallI0(x) * d - decay_T;
            h2[j] = alpha * alpha * T * (SmallI1OverX(x) * d);
        }
    } else {
        std::fill(h2, h2 + n, no_value);
    }
    for (size_t j = 0; j < n; ++j)
        if (std::isnan(h2[j])) LossyDelayedResponses(lag[j], T, alpha, beta, decay[j], decay_T, h3dash_int + j, h2 + j);
}

OB7_AVX2_CLONES void RcResponsesAt(const double* lag, size_t n, double cbyr, double rclsqr, double* h1, double* h2, double* h3) {
    // Every root and quotient of the three forms comes from one 1/sqrt(t) a lag, and erfc's
    // factor exp(-sqrt(q)^2) is exp(-q), which h2 and h3' share (all round-off apart).
    // The passes: the lag (h1 holds it; a lag at or before 0 takes 1, which raises no
    // fault, and gets its zeros at the end), 1/sqrt(t) and -q (h2, h3), exp (the one
    // library call), then the rest; all but the first and the call run without branches
    // or comparisons, which the compiler pairs.
    const double pi = std::numbers::pi;
    const double root_cbyr = std::sqrt(cbyr), root_rclsqr = std::sqrt(rclsqr), root_q_t = root_rclsqr / 2;
    const double h1_per_root_t = std::sqrt(4 * cbyr / pi), h2_per_root_t = std::sqrt(rclsqr / pi);
    const double h3_per_root_t = 2 / std::sqrt(pi);
    for (size_t j = 0; j < n; ++j) h1[j] = lag[j] > 0 ? lag[j] : 1;
    for (size_t j = 0; j < n; ++j) {
        const double inverse_root_t = 1 / std::sqrt(h1[j]), root_q = root_q_t * inverse_root_t;
        h2[j] = inverse_root_t;
        h3[j] = -(root_q * root_q);
    }
    for (size_t j = 0; j < n; ++j) h3[j] = ClampedExp(h3[j]);
    for (size_t j = 0; j < n; ++j) {
        const double t = h1[j], root_t = t * h2[j], root_q = root_q_t * h2[j], e = h3[j];
        const double erfc = ErfcScaledPolynomial(1 / (1 + 0.3275911 * root_q)) * e;
        h1[j] = h1_per_root_t * root_t;
        h2[j] = erfc * (t + rclsqr / 2) - h2_per_root_t * root_t * e;
        h3[j] = root_cbyr * (h3_per_root_t * root_t * e - root_rclsqr * erfc);
    }
    for (size_t j = 0; j < n; ++j)
        if (lag[j] <= 0) h1[j] = h2[j] = h3[j] = 0;
}

bool StraightLineCheck(double x1, double y1, double x2, double y2, double x3, double y3, double rel, double abs) {
    const double whole = (x1 - x3) * (y1 + y3) / 2;
    const double parts = (x2 - x3) * (y2 + y3) / 2 + (x1 - x2) * (y1 + y2) / 2;
    return std::fabs(whole - parts) < rel * std::fabs(parts) + abs;
}

}  // namespace ob7
