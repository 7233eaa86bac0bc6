#include "modelfit/powell.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ob7::modelfit {

bool LinePrecisionLost = false;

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

// The line of the current search: the objective along base + x * direction. Module
// state, so the line function is a plain function and the search allocates nothing.
struct Line {
    FitProblem* problem = nullptr;
    int n = 0;
    double base[kFitVectorSize] = {};
    double direction[kFitVectorSize] = {};
    double trial[kFitVectorSize] = {};
};
Line TheLine;

double LineFunction(double x) {
    for (int j = 1; j <= TheLine.n; ++j) TheLine.trial[j] = TheLine.base[j] + x * TheLine.direction[j];
    return TheLine.problem->Evaluate(TheLine.trial);
}

// Moves p to the minimum along xit (which becomes the step taken); the minimum in fret.
void LineMinimize(FitProblem& problem, double* p, double* xit, int n, double& fret) {
    TheLine.problem = &problem;
    TheLine.n = n;
    for (int j = 1; j <= n; ++j) {
        TheLine.base[j] = p[j];
        TheLine.direction[j] = xit[j];
    }
    double ax = 0, xx = 1, bx = 0, fa = 0, fx = 0, fb = 0;
    BracketMinimum(ax, xx, bx, fa, fx, fb, LineFunction);
    double xmin = 0;
    fret = BrentMinimize(ax, xx, bx, LineFunction, 0.01, &xmin);
    for (int j = 1; j <= n; ++j) {
        xit[j] *= xmin;
        p[j] += xit[j];
    }
    problem.Evaluate(p);
}

}  // namespace

void BracketMinimum(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc, double (*f)(double)) {
    fa = f(ax);
    fb = f(bx);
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
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2 * SignLike(std::max(std::fabs(q - r), kTiny), q - r));
        const double ulim = bx + kGrowthLimit * (cx - bx);
        if (AnyHuge({r, q, u, ulim})) return;
        double fu;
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
        ax = bx;
        bx = cx;
        cx = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
}

double BrentMinimize(double ax, double bx, double cx, double (*f)(double), double tol, double* xmin) {
    double a = std::min(ax, cx), b = std::max(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = f(x), fw = fx, fv = fx;
    double d = 0, e = 0;
    for (int iter = 1; iter <= kBrentIterations; ++iter) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::fabs(x) + kZeroEps;
        const double tol2 = 2 * tol1;
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
            *xmin = x;
            return fx;
        }
        if (std::fabs(e) > tol1) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2 * (q - r);
            if (q > 0) p = -p;
            q = std::fabs(q);
            const double etemp = e;
            e = d;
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
    LinePrecisionLost = true;
    *xmin = x;
    return fx;
}

int Powell(FitProblem& problem, double* p, DirectionSet& xi, int n, const FitTolerances& tolerances,
           int& iterations) {
    double pt[kFitVectorSize] = {}, ptt[kFitVectorSize] = {}, xit[kFitVectorSize] = {};
    LinePrecisionLost = false;
    double fret = problem.Evaluate(p);
    for (int j = 1; j <= n; ++j) pt[j] = p[j];
    iterations = 1;
    double previousPercent = -1;
    for (;;) {
        const double fp = fret;
        int ibig = 0;
        double del = 0;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) xit[j] = xi[j][i];
            const double fptt = fret;
            LineMinimize(problem, p, xit, n, fret);
            if (problem.StopRequested()) return kFitStoppedCode;
            if (std::fabs(fptt - fret) > del) {
                del = std::fabs(fptt - fret);
                ibig = i;
            }
        }
        if (LinePrecisionLost || 2 * std::fabs(fp - fret) <= tolerances.tol * (std::fabs(fp) + std::fabs(fret))) {
            problem.Evaluate(p);
            return 0;
        }
        for (int j = 1; j <= n; ++j) {
            ptt[j] = 2 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        const double fptt = problem.Evaluate(ptt);
        if (problem.StopRequested()) return kFitStoppedCode;
        if (fptt < fp) {
            const double t = 2 * (fp - 2 * fret + fptt) * (fp - fret - del) * (fp - fret - del) -
                             del * (fp - fptt) * (fp - fptt);
            if (t < 0) {
                LineMinimize(problem, p, xit, n, fret);
                if (ibig > 0)
                    for (int j = 1; j <= n; ++j) xi[j][ibig] = xit[j];
            }
        }
        const double percent = problem.PercentErrorAfterIteration(p);
        if (percent < tolerances.percentTol || std::fabs(previousPercent - percent) < tolerances.relPercentTol)
            return 0;
        previousPercent = percent;
        if (++iterations > kMaxPowellIterations) return 0;
    }
}

}  // namespace ob7::modelfit
