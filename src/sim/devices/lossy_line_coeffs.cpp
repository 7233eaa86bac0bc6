#include "sim/devices/lossy_line_coeffs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "foundation/avx2_clones.h"
#include "sim/devices/lossy_line_math.h"

namespace ob7 {

namespace {

// Accepted times only grow, so every interval is positive; the floor only keeps the
// division defined. (A floor near the smallest steps, a picosecond, would misweigh the
// short steps after breakpoints, and the error would add up over a run of small steps.)
constexpr double kSmallestInterval = 1e-30;

double Span(double a, double b) { return std::max(b - a, kSmallestInterval); }

// A response weight this small (an RC line's early diffusion tail, an exponential
// clamped at -350) moves no port current by anything a tolerance can see; kept, its
// products with the history and in the matrix would underflow, which the run reports as
// a floating-point fault.
constexpr double kNegligibleWeight = 1e-100;

double Weight(double w) { return std::fabs(w) < kNegligibleWeight ? 0.0 : w; }

// For a history linear between its points, the convolution with a response whose twice
// integral is H weighs point j by the response convolved with its hat function:
// [H(t - t(j-1)) - H(t - t(j))] / (t(j) - t(j-1)) - [H(t - t(j)) - H(t - t(j+1))] / (t(j+1) - t(j)).
// The present point has only the first half, which is the first coefficient. `w` holds
// H(t - t(j)) for every point and is turned into the weights in place (no second array
// of the history's length); `span` holds the intervals (span[j] ends at point j, span[n]
// at t).
[[gnu::always_inline]] inline double HatWeights(const double* span, size_t n, std::vector<double>& w) {
    double* out = w.data();
    const double first = out[n - 1] / span[n];
    // The divided differences first, from the newest back so that each H is read before
    // it goes (w[j] then holds that of the interval before point j), then the weights
    // from them, each before its successor goes.
    for (size_t j = n - 1; j >= 1; --j) out[j] = (out[j - 1] - out[j]) / span[j];
    out[0] = 0;
    for (size_t j = 1; j + 1 < n; ++j) out[j] = Weight(out[j] - out[j + 1]);
    if (n > 1) out[n - 1] = Weight(out[n - 1] - first);
    return Weight(first);
}

// Every point's lag t - t(j). (Inlined, so that it runs in the callers' AVX2 copies.)
[[gnu::always_inline]] inline void FormLags(const std::vector<LossyLinePoint>& h, double t, LossyCoefficients& c) {
    c.lag.resize(h.size());
    double* lag = c.lag.data();
    for (size_t j = 0; j < h.size(); ++j) lag[j] = t - h[j].t;
}

// The intervals the hat weights divide by: span[j] ends at point j (j >= 1), span[n] at t.
[[gnu::always_inline]] inline void FormSpans(const std::vector<LossyLinePoint>& h, double t, LossyCoefficients& c) {
    const size_t n = h.size();
    c.span.resize(n + 1);
    double* span = c.span.data();
    span[0] = 0;
    for (size_t j = 1; j < n; ++j) span[j] = Span(h[j - 1].t, h[j].t);
    span[n] = Span(h[n - 1].t, t);
}

// exp(-beta lag) at the lags under 3.75 / beta, where the RLC responses take it (NaN
// elsewhere): the product of exp(-beta (t - t0)) and each point's exp(beta (t(j) - t0)),
// which is kept from time point to time point, so that a time point forms one
// exponential and not one a lag. The reference t0 moves up to t once beta (t - t0)
// exceeds 1, so that neither argument carries more than a little round-off, and the
// points in the window form their factors again (a few a time point on average).
void FormDecays(const std::vector<LossyLinePoint>& h, double t, double beta, LossyCoefficients& c) {
    const size_t n = h.size();
    const double no_value = std::nan("");
    if (!(beta > 0)) {
        c.decay.assign(n, no_value);
        return;
    }
    if (c.growth.empty() || beta * (t - c.growth_from) > 1) {
        c.growth_from = t;
        c.growth.clear();
        c.growth_time.clear();
    }
    // Only the recent points change: compaction replaces the newest two.
    c.growth.resize(n, no_value);
    c.growth_time.resize(n, no_value);
    c.decay.resize(n);
    const double now = std::exp(-beta * (t - c.growth_from));
    for (size_t j = 0; j < n; ++j) {
        const double lag = c.lag[j];
        if (!(lag > 0 && beta * lag < 3.75)) {
            c.decay[j] = no_value;
            continue;
        }
        if (c.growth_time[j] != h[j].t) {
            c.growth[j] = std::exp(beta * (h[j].t - c.growth_from));
            c.growth_time[j] = h[j].t;
        }
        c.decay[j] = now * c.growth[j];
    }
}

}  // namespace

void LocateDelayedPoint(double* x, const std::vector<LossyLinePoint>& h, double t, LossyCoefficients& c) {
    const double end = t - x[kLossyTd];
    c.delayed = end > h.front().t;
    if (!c.delayed) return;
    int i = static_cast<int>(h.size()) - 1;
    while (i > 0 && h[i].t >= end) --i;
    x[kLossyAuxIndex] = i;
    const int n = static_cast<int>(h.size());
    if (i + 1 >= n) return;  // the step outgrew the delay: the newest point serves
    double* q = x + kLossyQuadWeights;
    double* l = x + kLossyLinearWeights;
    c.quadratic = i > 0 && QuadraticInterpCoeffs(end, h[i - 1].t, h[i].t, h[i + 1].t, q, q + 1, q + 2) == 0;
    if (LinearInterpCoeffs(end, h[i].t, h[i + 1].t, l, l + 1) != 0) l[0] = 0, l[1] = 1;
}

double DelayedValue(const double* x, const LossyCoefficients& c, const std::vector<LossyLinePoint>& h,
                    double LossyLinePoint::*value) {
    if (!c.delayed) return h.front().*value;
    const int i = static_cast<int>(x[kLossyAuxIndex]);
    if (i + 1 >= static_cast<int>(h.size())) return h.back().*value;
    const double* l = x + kLossyLinearWeights;
    const double linear = l[0] * (h[i].*value) + l[1] * (h[i + 1].*value);
    const int mode = static_cast<int>(x[kLossyInterpMode]);
    if (mode == kLossyInterpLinear || !c.quadratic) return linear;
    const double* q = x + kLossyQuadWeights;
    const double a = h[i - 1].*value, b = h[i].*value, d = h[i + 1].*value;
    const double quadratic = q[0] * a + q[1] * b + q[2] * d;
    if (mode == kLossyInterpMixed && (quadratic > std::max({a, b, d}) || quadratic < std::min({a, b, d})))
        return linear;
    return quadratic;
}

// The lags, the intervals and the three responses and their weights at every point, each
// in a loop over plain arrays, which the AVX2 build pairs four at a time (the same
// operations, so the same results).
OB7_AVX2_CLONES void SetupRcCoefficients(double* x, const std::vector<LossyLinePoint>& h, double t,
                                         LossyCoefficients& c) {
    const double cbyr = x[kLossyCbyR], rcl = x[kLossyRclsqr];
    const size_t n = h.size();
    FormLags(h, t, c);
    FormSpans(h, t, c);
    const double* lag = c.lag.data();
    const double* span = c.span.data();
    // The three responses at every lag, then their weights in place.
    c.h1.resize(n), c.h2.resize(n), c.h3.resize(n);
    RcResponsesAt(lag, n, cbyr, rcl, c.h1.data(), c.h2.data(), c.h3.data());
    x[kLossyFirstH1] = HatWeights(span, n, c.h1);
    x[kLossyFirstH2] = HatWeights(span, n, c.h2);
    x[kLossyFirstH3] = HatWeights(span, n, c.h3);
    x[kLossyCoeffSize] = static_cast<double>(c.h1.size());
    c.h2_delayed = 0;
    c.delayed = false;
    c.time = t;
}

OB7_AVX2_CLONES void SetupRlcCoefficients(double* x, const std::vector<LossyLinePoint>& h, double t, LossyCoefficients& c) {
    const double beta = x[kLossyBeta], T = x[kLossyTd], alpha = x[kLossyAlpha];
    const size_t n = h.size();
    // Every point's lag and h1' there, with exp(-beta lag), which h2 and h3' share.
    c.h1.resize(n);
    FormLags(h, t, c);
    FormDecays(h, t, beta, c);
    LossyH1dashTwiceIntAt(c.lag.data(), c.decay.data(), n, beta, c.h1.data());
    FormSpans(h, t, c);
    x[kLossyFirstH1] = HatWeights(c.span.data(), n, c.h1);
    x[kLossyFirstH2] = x[kLossyFirstH3] = 0;  // h2 and h3' begin only at TD
    x[kLossyCoeffSize] = static_cast<double>(c.h1.size());
    // Only the points up to t - TD carry h2 and h3' weights: the arrays end after them
    // (every entry is written below, so none is cleared first).
    c.h2_delayed = 0;
    c.time = t;
    LocateDelayedPoint(x, h, t, c);
    if (!c.delayed) {
        c.h2.clear();
        c.h3.clear();
        return;
    }
    // The intervals up to t - TD; the last one ends there. h3' through its integral G
    // (the history's slope times the trapezoid of G), h2 by the trapezoid of the product
    // with the history, whose value at t - TD is the delayed one. Both trapezoids hold
    // over the safe step, so an interval longer than that (compaction leaves them) is
    // taken in pieces, along which the history is linear.
    const double end = t - T;
    const double safe = x[kLossySafeStep] > 0 ? x[kLossySafeStep] : T;
    const size_t m = std::min(static_cast<size_t>(x[kLossyAuxIndex]) + 1, n - 1);
    const double decay_T = ClampedExp(-beta * T);
    // G and h2 at the points' own lags; a piece that ends elsewhere forms its own.
    std::vector<double>&g = c.response[0], &r = c.response[1];
    g.resize(m + 1);
    r.resize(m + 1);
    LossyDelayedResponsesAt(c.lag.data(), c.decay.data(), m + 1, T, alpha, beta, decay_T, g.data(), r.data());
    c.h2.resize(m + 1);
    c.h3.resize(m + 1);
    c.h2[0] = c.h3[0] = 0;
    double g_at = g[0], h2_at = r[0];
    double h3_before = 0, h2_before = 0;  // the weights of point k - 1 so far
    for (size_t k = 1; k <= m; ++k) {
        const double a = h[k - 1].t, b = std::min(h[k].t, end), span = Span(a, h[k].t);
        const int pieces = b - a <= safe ? 1 : std::max(1, static_cast<int>(std::ceil((b - a) / safe - 1e-9)));
        double h3_here = 0, h2_here = 0;  // those of point k
        double u0 = a;
        for (int p = 1; p <= pieces; ++p) {
            const double u1 = p == pieces ? b : a + (b - a) * p / pieces, half = (u1 - u0) / 2;
            double g_b, h2_b;
            if (u1 == h[k].t) {
                g_b = g[k], h2_b = r[k];
            } else {
                LossyDelayedResponses(t - u1, T, alpha, beta, std::nan(""), decay_T, &g_b, &h2_b);
            }
            const double w = (g_at + g_b) * half / span;  // the slope's weight
            h3_here += w;
            h3_before -= w;
            // A piece that starts or ends on a point has the weights 0 and 1 there, exactly.
            const double l0 = u0 == a ? 0 : (u0 - a) / span;
            h2_before += half * h2_at * (1 - l0);
            h2_here += half * h2_at * l0;
            if (k == m && p == pieces) {
                c.h2_delayed = half * h2_b;
            } else {
                const double l1 = u1 - a == span ? 1 : (u1 - a) / span;
                h2_before += half * h2_b * (1 - l1);
                h2_here += half * h2_b * l1;
            }
            g_at = g_b, h2_at = h2_b, u0 = u1;
        }
        if (k > 1) c.h3[k - 1] = Weight(h3_before), c.h2[k - 1] = Weight(h2_before);
        h3_before = h3_here, h2_before = h2_here;
    }
    c.h3[m] = Weight(h3_before), c.h2[m] = Weight(h2_before);
    c.h2_delayed = Weight(c.h2_delayed);
}

// The port values of a point lie side by side (v1, i1, v2, i2), so the sums run four
// lanes wide: h1' and h2 in one vector ([h1' dv1, h2 di1, h1' dv2, h2 di2]), h3' in
// another with zero weights on the currents. Each lane adds its products in the order of
// the points, as a sum of its own would: the same results as six scalar sums.
OB7_AVX2_CLONES LossyHistorySums WeightedHistorySums(const LossyCoefficients& c,
                                                     const std::vector<LossyLinePoint>& h) {
    using Lanes = double __attribute__((vector_size(32)));
    static_assert(offsetof(LossyLinePoint, i1) == offsetof(LossyLinePoint, v1) + sizeof(double) &&
                  offsetof(LossyLinePoint, v2) == offsetof(LossyLinePoint, v1) + 2 * sizeof(double) &&
                  offsetof(LossyLinePoint, i2) == offsetof(LossyLinePoint, v1) + 3 * sizeof(double));
    const LossyLinePoint& p0 = h.front();
    Lanes initial;
    std::memcpy(&initial, &p0.v1, sizeof initial);
    const size_t n = h.size(), delayed_end = std::min(n, c.h2.size());
    const double *h1 = c.h1.data(), *h2 = c.h2.data(), *h3 = c.h3.data();
    Lanes own = {0, 0, 0, 0}, far = {0, 0, 0, 0};
    size_t j = 1;
    for (; j < delayed_end; ++j) {
        Lanes d;
        std::memcpy(&d, &h[j].v1, sizeof d);
        d -= initial;
        const Lanes w = {h1[j], h2[j], h1[j], h2[j]}, w3 = {h3[j], 0, h3[j], 0};
        own += w * d;
        far += w3 * d;
    }
    LossyHistorySums s;
    s.h1_v1 = own[0], s.h2_i1 = own[1], s.h1_v2 = own[2], s.h2_i2 = own[3];
    s.h3_v1 = far[0], s.h3_v2 = far[2];
    // Past the h2 and h3' weights their terms are zeros, which leave a sum as it is.
    for (; j < n; ++j) {
        s.h1_v1 += h1[j] * (h[j].v1 - p0.v1);
        s.h1_v2 += h1[j] * (h[j].v2 - p0.v2);
    }
    return s;
}

}  // namespace ob7
