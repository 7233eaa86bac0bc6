/*
 * Minimizes a FitProblem by line searches along each direction of a set in turn, replacing one
 * direction with the iteration's whole step when that promises more. LineMinimize puts the start
 * point and the direction into TheLine, because the bracketing and Brent routines take a plain
 * function pointer, and LineFunction turns their x back into a point. Only one search can
 * therefore run at a time. LinePrecisionLost carries the news of a used-up search back to Powell,
 * which clears it at the start.
 */
#include "modelfit/powell.h"

#include <cmath>

#include "foundation/line_search.h"

namespace ob7::modelfit {

bool LinePrecisionLost = false;

namespace {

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
    // The point is built in trial, so an Evaluate that moves its argument back into the limits
    // leaves base untouched.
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
    // The search's last trial need not be the minimum, so the problem is evaluated once more to
    // leave its state at p.
    problem.Evaluate(p);
}

}  // namespace

double BrentMinimize(double ax, double bx, double cx, double (*f)(double), double tol, double* xmin) {
    bool lost = false;
    const double fx = ob7::BrentMinimize(ax, bx, cx, f, tol, xmin, &lost);
    // The flag is only ever set here, so one lost search among many still reaches Powell's test.
    if (lost) LinePrecisionLost = true;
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
            // Remembers the direction with the largest drop, the candidate for replacement below.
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
            // Looks as far again beyond p as this iteration moved: from 1 to 3 gives a trial at 5
            // and a step of 2.
            ptt[j] = 2 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        const double fptt = problem.Evaluate(ptt);
        if (problem.StopRequested()) return kFitStoppedCode;
        if (fptt < fp) {
            // Negative when the whole step is worth keeping as a direction. With fp 10, fret 6,
            // fptt 3 and del 1 it is 2 * 1 * 9 - 49 = -31, so the direction is replaced.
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
        // Running out of iterations returns 0, the same as converging.
        if (++iterations > kMaxPowellIterations) return 0;
    }
}

}  // namespace ob7::modelfit
