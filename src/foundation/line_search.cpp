/*
 * Finds a minimum of a function of one variable in two stages. BracketMinimum walks downhill from
 * two starting points until the middle of three is no higher than its neighbours, and
 * BrentMinimize then shrinks such an interval by parabolic steps, or golden-section steps where a
 * parabola cannot be trusted. The bracketing can also end early, on huge values or a stop request,
 * and its three points then need not enclose a minimum.
 */
#include "foundation/line_search.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace ob7 {

namespace {

constexpr double kGold = 1.618034;
constexpr double kGrowthLimit = 100;
constexpr double kTiny = 1e-20;
constexpr double kHuge = 1e30;
constexpr int kBrentIterations = 100;
constexpr double kGoldenSection = 0.381966;
constexpr double kZeroEps = 1e-10;

double SignLike(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

bool AnyHuge(std::initializer_list<double> values) {
    for (double v : values)
        if (!(std::fabs(v) < kHuge)) return true;  // a NaN gives up as well
    return false;
}

}  // namespace

void BracketMinimum(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc, const LineObjective& f,
                    const LineStop& stop) {
    fa = f(ax);
    fb = f(bx);
    // Orders the points so that going from ax to bx leads downhill, which the steps beyond bx rely
    // on.
    if (fb > fa) {
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    cx = bx + kGold * (bx - ax);
    fc = f(cx);
    while (fb > fc) {
        if (AnyHuge({ax, bx, cx, fa, fb, fc})) return;
        const double r = (bx - ax) * (fb - fc);
        const double q = (bx - cx) * (fb - fa);
        // The lowest point of the parabola through the three points; kTiny keeps the divisor from
        // zero. Points 0, 1, 2 with values 9, 4, 1 give r = 3, q = 5 and u = 3.
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2 * SignLike(std::max(std::fabs(q - r), kTiny), q - r));
        const double ulim = bx + kGrowthLimit * (cx - bx);
        if (AnyHuge({r, q, u, ulim})) return;
        double fu;
        // Here u lies between bx and cx: a value below fc brackets with bx and cx as ends, one
        // above fb makes u the new far end. Otherwise the parabola did not help and a golden step
        // follows.
        if ((bx - u) * (u - cx) > 0) {
            fu = f(u);
            if (fu < fc) {
                ax = bx;
                bx = u;
                fa = fb;
                fb = fu;
                return;
            }
            if (fu > fb) {
                cx = u;
                fc = fu;
                return;
            }
            u = cx + kGold * (cx - bx);
            fu = f(u);
        } else if ((cx - u) * (u - ulim) > 0) {
            fu = f(u);
            if (fu < fc) {
                bx = cx;
                cx = u;
                // Uses the bx and cx just shifted, so the step grows from the newest interval.
                u = cx + kGold * (cx - bx);
                fb = fc;
                fc = fu;
                fu = f(u);
            }
        } else if ((u - ulim) * (ulim - cx) >= 0) {
            u = ulim;
            fu = f(u);
        } else {
            u = cx + kGold * (cx - bx);
            fu = f(u);
        }
        // Drops the oldest point, so the three stay in order along the walk.
        ax = bx;
        bx = cx;
        cx = u;
        fa = fb;
        fb = fc;
        fc = fu;
        if (stop && stop()) return;
    }
}

double BrentMinimize(double ax, double bx, double cx, const LineObjective& f, double tol, double* xmin,
                     bool* exhausted, const LineStop& stop) {
    // The bracket may run in either direction, so its ends are sorted first.
    double a = std::min(ax, cx), b = std::max(ax, cx);
    // x is the best point so far, w the second best and v the former w; all three coincide at the
    // start.
    double x = bx, w = bx, v = bx;
    double fx = f(x), fw = fx, fv = fx;
    double d = 0, e = 0;
    for (int iter = 1; iter <= kBrentIterations; ++iter) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::fabs(x) + kZeroEps;
        const double tol2 = 2 * tol1;
        // True once the farther end of [a, b] is within tol2 of x.
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a) || (stop && stop())) {
            *xmin = x;
            return fx;
        }
        // e holds the step before last; it starts at 0, so the first pass takes a golden-section
        // step.
        if (std::fabs(e) > tol1) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0) p = -p;
            q = std::fabs(q);
            const double etemp = e;
            e = d;
            // The parabola's step must be under half the step before last and land strictly inside
            // (a, b), or the larger side is cut by golden section instead.
            if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x)) {
                e = x >= xm ? a - x : b - x;
                d = kGoldenSection * e;
            } else {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = SignLike(tol1, xm - x);
            }
        } else {
            e = x >= xm ? a - x : b - x;
            d = kGoldenSection * e;
        }
        // Never samples closer to x than tol1, where differences in f could drown in rounding.
        const double u = std::fabs(d) >= tol1 ? x + d : x + SignLike(tol1, d);
        const double fu = f(u);
        if (fu <= fx) {
            (u >= x ? a : b) = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            (u < x ? a : b) = u;
            // The equality tests let u replace duplicates left from the start, so that a parabola
            // gets distinct points.
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    // Set only here and never cleared, so the caller must start it at false; the best point found
    // is still returned.
    if (exhausted) *exhausted = true;
    *xmin = x;
    return fx;
}

}  // namespace ob7
