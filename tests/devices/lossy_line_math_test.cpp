// The lossy line's numerical routines against outside values: the standard library's
// exact Bessel functions and erfc, tabulated values, and the defining integrals of the
// responses evaluated by quadrature.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "sim/devices/lossy_line_math.h"

namespace ob7 {
namespace {

// Simpson's rule over [a, b] with n (even) intervals.
double Simpson(const std::function<double(double)>& f, double a, double b, int n = 2000) {
    const double h = (b - a) / n;
    double s = f(a) + f(b);
    for (int k = 1; k < n; ++k) s += f(a + k * h) * (k % 2 ? 4 : 2);
    return s * h / 3;
}

TEST(LossyLineMath, ScaledBesselFunctionsMatchTheExactOnes) {
    // The library's exact functions across the switch at 3.75 and far beyond it (the
    // approximations hold to about 1e-6).
    for (double x : {0.3, 1.0, 2.0, 3.7499, 3.75, 4.0, 5.0, 12.0, 80.0}) {
        const double i0 = std::cyl_bessel_i(0.0, x) * std::exp(-x), i1 = std::cyl_bessel_i(1.0, x) * std::exp(-x);
        EXPECT_NEAR(ScaledBesselI0(x) / i0, 1, 1e-6) << x;
        EXPECT_NEAR(ScaledBesselI0(-x) / i0, 1, 1e-6) << x;
        EXPECT_NEAR(ScaledBesselI1(x) / i1, 1, 1e-6) << x;
        EXPECT_NEAR(ScaledBesselI1(-x) / -i1, 1, 1e-6) << x;
    }
    EXPECT_EQ(ScaledBesselI0(0), 1);
    EXPECT_EQ(ScaledBesselI1(0), 0);
    // They stay finite where exp(x) would overflow.
    EXPECT_NEAR(ScaledBesselI0(1e6), 1 / std::sqrt(2 * std::numbers::pi * 1e6), 1e-9);
    EXPECT_TRUE(std::isfinite(ScaledBesselI1(-1e6)));
}

TEST(LossyLineMath, ComplementaryErrorFunction) {
    for (double x : {-3.0, -0.5, 0.0, 0.5, 1.0, 2.0, 6.0, 40.0})
        EXPECT_NEAR(ComplementaryErrorFunction(x), std::erfc(x), 2e-7) << x;
}

TEST(LossyLineMath, Interpolation) {
    double a, b, c;
    ASSERT_EQ(QuadraticInterpCoeffs(2.5, 1, 2, 4, &a, &b, &c), 0);
    // Exact for a parabola.
    const auto p = [](double t) { return 3 - 2 * t + 0.5 * t * t; };
    EXPECT_NEAR(a * p(1) + b * p(2) + c * p(4), p(2.5), 1e-14);
    ASSERT_EQ(QuadraticInterpCoeffs(4, 1, 2, 4, &a, &b, &c), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(QuadraticInterpCoeffs(2.5, 1, 2, 2, &a, &b, &c), 1);
    EXPECT_EQ(QuadraticInterpCoeffs(2.5, 1, 2, 1, &a, &b, &c), 1);

    ASSERT_EQ(LinearInterpCoeffs(1.25, 1, 2, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a, 0.75);
    EXPECT_DOUBLE_EQ(b, 0.25);
    ASSERT_EQ(LinearInterpCoeffs(2, 1, 2, &a, &b), 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(LinearInterpCoeffs(2, 1, 1, &a, &b), 1);
}

TEST(LossyLineMath, RcResponsesIntegrateTheirImpulseResponses) {
    const double cbyr = 2e-3, rclsqr = 1e-6;  // C/R, R C LEN^2
    // h1' once integrated is sqrt(C/R) / sqrt(pi t), h2 is the diffusion kernel
    // sqrt(a) / (2 sqrt(pi t^3)) exp(-a / 4t), h3' once integrated is
    // sqrt(C/R) exp(-a / 4t) / sqrt(pi t); each twice-integrated form is the integral of
    // (t - s) times the response (of the once-integrated form for h1' and h3').
    const double t = 3e-6;
    const auto h1_once = [&](double s) { return std::sqrt(cbyr / (std::numbers::pi * s)); };
    const auto h2 = [&](double s) {
        return s <= 0 ? 0 : std::sqrt(rclsqr) / (2 * std::sqrt(std::numbers::pi * s * s * s)) * std::exp(-rclsqr / (4 * s));
    };
    const auto h3_once = [&](double s) { return s <= 0 ? 0 : std::sqrt(cbyr) * std::exp(-rclsqr / (4 * s)) / std::sqrt(std::numbers::pi * s); };
    // The 1/sqrt(s) singularity: substitute s = u^2.
    EXPECT_NEAR(RcH1dashTwiceInt(t, cbyr), Simpson([&](double u) { return 2 * u * h1_once(u * u); }, 1e-12, std::sqrt(t)), 1e-9);
    EXPECT_NEAR(RcH2TwiceInt(t, rclsqr), Simpson([&](double s) { return (t - s) * h2(s); }, 0, t, 20000), 1e-12);
    EXPECT_NEAR(RcH3dashTwiceInt(t, cbyr, rclsqr), Simpson(h3_once, 0, t, 20000), 1e-9);
    EXPECT_EQ(RcH2TwiceInt(0, rclsqr), 0);
    EXPECT_EQ(RcH3dashTwiceInt(-1, cbyr, rclsqr), 0);
}

TEST(LossyLineMath, RlcResponses) {
    const double T = 1e-9, beta = 2e8, alpha = 2e8;
    // h2 against the exact Bessel function; 0 before the delay and without loss.
    for (double t : {1e-9, 1.5e-9, 4e-9, 30e-9}) {
        const double x = alpha * std::sqrt(t * t - T * T);
        const double exact = x == 0 ? alpha * alpha * T * 0.5 * std::exp(-beta * t)
                                    : alpha * alpha * T * std::exp(-beta * t) * std::cyl_bessel_i(1.0, x) / x;
        EXPECT_NEAR(LossyH2Response(t, T, alpha, beta) / exact, 1, 1e-6) << t;
    }
    EXPECT_EQ(LossyH2Response(0.5e-9, T, alpha, beta), 0);
    EXPECT_EQ(LossyH2Response(2e-9, T, 0, beta), 0);
    EXPECT_TRUE(std::isfinite(LossyH2Response(1e-3, T, alpha, beta)));

    // h1' = -beta exp(-beta t) (I0(beta t) - I1(beta t)), integrated twice.
    const double t = 6e-9;
    const auto h1 = [&](double s) {
        return -beta * std::exp(-beta * s) * (std::cyl_bessel_i(0.0, beta * s) - std::cyl_bessel_i(1.0, beta * s));
    };
    EXPECT_NEAR(LossyH1dashTwiceInt(t, beta), Simpson([&](double s) { return (t - s) * h1(s); }, 0, t), 1e-15);
    EXPECT_EQ(LossyH1dashTwiceInt(t, 0), 0);
    // h3' integrated from the delay: against the exact Bessel function, 0 up to T.
    const double exact = std::exp(-beta * t) * std::cyl_bessel_i(0.0, beta * std::sqrt(t * t - T * T)) - std::exp(-beta * T);
    EXPECT_NEAR(LossyH3dashInt(t, T, beta), exact, 1e-7);
    EXPECT_EQ(LossyH3dashInt(T, T, beta), 0);
    // Far beyond exp's range both stay finite and tend to their limits.
    EXPECT_NEAR(LossyH3dashInt(1e-3, T, beta), -std::exp(-beta * T), 1e-3);
    EXPECT_TRUE(std::isfinite(LossyH1dashTwiceInt(1e-3, beta)));
}

TEST(LossyLineMath, SharedFormsOfTheRlcResponsesEqualThePlainOnes) {
    // The coefficient set-up forms exp(-beta t) once a lag for all three responses: h1'
    // and h2 must not move by a bit, h3' (one product where the plain form has two) only
    // by round-off. The many-lag forms equal the single-lag ones exactly. Lags before, at
    // and just past the delay, Bessel arguments on both sides of 3.75, one past exp's range.
    const double T = 1e-9, beta = 2e8, decay_T = ClampedExp(-beta * T);
    const std::vector<double> lags{0.0, 0.3e-9, 1e-9, 1.000001e-9, 1.2e-9, 1.8e-9, 2e-9, 5e-9, 30e-9, 3e-6};
    const size_t n = lags.size();
    std::vector<double> h1(n), decay(n), h3(n), h2(n);
    for (size_t j = 0; j < n; ++j)
        decay[j] = lags[j] > 0 && beta * lags[j] < 3.75 ? ClampedExp(-beta * lags[j]) : std::nan("");
    LossyH1dashTwiceIntAt(lags.data(), decay.data(), n, beta, h1.data());
    LossyDelayedResponsesAt(lags.data(), decay.data(), n, T, beta, beta, decay_T, h3.data(), h2.data());
    for (size_t j = 0; j < n; ++j) {
        const double t = lags[j], d = ClampedExp(-beta * t);
        EXPECT_EQ(h1[j], LossyH1dashTwiceInt(t, beta)) << t;
        for (double given : {d, std::nan("")}) {
            double one3 = -1, one2 = -1;
            LossyDelayedResponses(t, T, beta, beta, given, decay_T, &one3, &one2);
            EXPECT_EQ(one2, LossyH2Response(t, T, beta, beta)) << t;
            // h3' is a difference of terms the size of exp(-beta T): its round-off is theirs.
            EXPECT_NEAR(one3, LossyH3dashInt(t, T, beta), 2e-15 * decay_T) << t;
            EXPECT_EQ(one3, h3[j]) << t;
            EXPECT_EQ(one2, h2[j]) << t;
        }
    }
}

TEST(LossyLineMath, RcResponsesAtManyLagsEqualTheSingleForms) {
    // The same to round-off of their terms' size. Lags from deep in the diffusion delay
    // to long after it, and one at 0, which gives zeros.
    const double cbyr = 2e-12, rclsqr = 5e-9;
    const std::vector<double> lags{0.0, 1e-12, 1e-10, 1e-9, 5e-9, 2e-8, 1e-6};
    const size_t n = lags.size();
    std::vector<double> h1(n), h2(n), h3(n);
    RcResponsesAt(lags.data(), n, cbyr, rclsqr, h1.data(), h2.data(), h3.data());
    for (size_t j = 0; j < n; ++j) {
        const double t = lags[j];
        EXPECT_NEAR(h1[j], RcH1dashTwiceInt(t, cbyr), 1e-15 * RcH1dashTwiceInt(t, cbyr)) << t;
        EXPECT_NEAR(h2[j], RcH2TwiceInt(t, rclsqr), 1e-15 * (t + rclsqr)) << t;
        EXPECT_NEAR(h3[j], RcH3dashTwiceInt(t, cbyr, rclsqr), 1e-15 * std::sqrt(cbyr * (t + rclsqr))) << t;
    }
}

TEST(LossyLineMath, StraightLineCheck) {
    // Points on a line pass; a kink fails unless the tolerance takes it.
    EXPECT_TRUE(StraightLineCheck(3, 6, 2, 4, 1, 2, 1e-3, 1e-12));
    EXPECT_FALSE(StraightLineCheck(3, 6, 2, 5, 1, 2, 1e-3, 1e-12));
    EXPECT_TRUE(StraightLineCheck(3, 6, 2, 5, 1, 2, 1e-3, 1.0));
    // A negative waveform is judged by the size of its area.
    EXPECT_TRUE(StraightLineCheck(3, -6, 2, -4.001, 1, -2, 1e-3, 0));
}

}  // namespace
}  // namespace ob7
