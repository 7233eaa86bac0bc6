#pragma once
// The numerical routines of the lossy transmission line: interpolation at a delayed
// time, the modified Bessel functions and erfc the impulse responses are built from, the
// analytic integrals of those responses, exact integrals of a linearly interpolated
// history, and the straight-line test of compaction and the safe-step search.
// Every exponential argument is clamped to [-350, 350].

#include <cstddef>

namespace ob7 {

// exp with its argument clamped to [-350, 350].
double ClampedExp(double x);

// Lagrange coefficients of t over three points; an exact hit gives a unit vector.
// Returns 1 (coefficients untouched) when two of the points coincide, else 0.
int QuadraticInterpCoeffs(double t, double t1, double t2, double t3, double* c1, double* c2, double* c3);
// 1 - x and x with x = (t - t1) / (t2 - t1); 1 when t1 = t2.
int LinearInterpCoeffs(double t, double t1, double t2, double* c1, double* c2);

// Modified Bessel functions of the first kind times exp(-|x|), which stay finite for any
// argument (polynomial approximations switching at |x| = 3.75).
double ScaledBesselI0(double x);
double ScaledBesselI1(double x);

double ComplementaryErrorFunction(double x);

// The RLC line's far-end response to an impulse of current after the delay T:
// alpha^2 T exp(-beta t) I1(x)/x with x = alpha sqrt(t^2 - T^2); 0 before T and for
// alpha = 0.
double LossyH2Response(double t, double T, double alpha, double beta);


// The integrated impulse responses (all 0 at t <= 0, or before the delay T).
// RC line, cbyr = C/R and rclsqr = R C LEN^2, each integrated twice:
double RcH1dashTwiceInt(double t, double cbyr);                  // sqrt(4 cbyr t / pi)
double RcH2TwiceInt(double t, double rclsqr);                    // the erfc form
double RcH3dashTwiceInt(double t, double cbyr, double rclsqr);
// All three at n lags at once, as the forms above to round-off: their roots and
// quotients from one 1/sqrt(t) a lag, erfc's factor exp(-sqrt(q)^2) as exp(-q).
void RcResponsesAt(const double* lag, size_t n, double cbyr, double rclsqr, double* h1, double* h2, double* h3);
// RLC line: h3' integrated once, h1' integrated twice.
double LossyH3dashInt(double t, double T, double beta);
double LossyH1dashTwiceInt(double t, double beta);
// The coefficient set-up evaluates all three RLC responses at every history point's lag,
// at every time point. h3' integrated and h2 at one lag, from what they share with h1'
// there: `decay` = exp(-beta t) (NaN when the caller has not formed it) and `decay_T` =
// exp(-beta T). They share their Bessel argument too, as alpha = beta on an RLC line;
// h2 equals the plain form to the last bit, and h3' takes I0(x) exp(-beta t) as one
// product below x = 3.75 where the plain form multiplies exp(-x) by exp(x - beta t).
void LossyDelayedResponses(double t, double T, double alpha, double beta, double decay, double decay_T,
                           double* h3dash_int, double* h2);
// The same at n lags at once, the form the set-up's inner loops take. `decay` is
// exp(-beta lag) where lag > 0, beta > 0 and beta lag < 3.75 (where the responses'
// small-argument forms take it), NaN elsewhere; with exp's own values h1' is the plain
// form's to the last bit.
void LossyH1dashTwiceIntAt(const double* lag, const double* decay, size_t n, double beta, double* out);
void LossyDelayedResponsesAt(const double* lag, const double* decay, size_t n, double T, double alpha, double beta,
                             double decay_T, double* h3dash_int, double* h2);

// True when the trapezoid area over (x3, x1) differs from the areas over (x3, x2) and
// (x2, x1) together by less than rel * |their sum| + abs: the three points lie close
// enough to a straight line.
bool StraightLineCheck(double x1, double y1, double x2, double y2, double x3, double y3, double rel, double abs);

}  // namespace ob7
