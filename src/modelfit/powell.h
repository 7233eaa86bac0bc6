#pragma once
// Powell's direction-set minimizer with Brent line searches, as the fit runs it: the
// objective is a device curve's error over the fit vector p[1..n], the stopping tests
// are the fractional tolerance of the objective, the percent error after an iteration
// and its change between iterations, with at most 100 iterations and Esc to stop.

#include "foundation/line_search.h"

namespace ob7::modelfit {

// The fit vector and the direction set are indexed from 1 (entry 0 unused), up to 16
// fitted parameters.
inline constexpr int kMaxFitParams = 16;
inline constexpr int kFitVectorSize = kMaxFitParams + 1;
struct DirectionSet {
    double m[kFitVectorSize + 1][kFitVectorSize + 1] = {};
    double* operator[](int i) { return m[i]; }
};

// The code a fit returns when the user stopped it with Esc.
inline constexpr int kFitStoppedCode = 15056;
inline constexpr int kMaxPowellIterations = 100;

// What the minimizer works on.
class FitProblem {
public:
    virtual ~FitProblem() = default;
    // The objective at p[1..n]; it may move p back into the parameters' limits (and
    // then returns 1e30).
    virtual double Evaluate(double* p) = 0;
    // Called after each iteration with the point reached (the window redraws its curve):
    // the percent error of the fit at that point.
    virtual double PercentErrorAfterIteration(const double* p) = 0;
    // Whether the user asked to stop (Esc); polled after every line search.
    virtual bool StopRequested() = 0;
};

// The three stopping settings: TOL, PERCENTTOL and RELPERCENTTOL.
struct FitTolerances {
    double tol = 1e-6;
    double percentTol = 1;
    double relPercentTol = 1e-3;
};

// Minimizes problem over p[1..n] from the directions xi[1..n][1..n] (columns are the
// directions; they are changed). iterations counts the iterations made (from 1). 0, or
// kFitStoppedCode when stopped; p holds the best point reached either way.
int Powell(FitProblem& problem, double* p, DirectionSet& xi, int n, const FitTolerances& tolerances,
           int& iterations);

// Set by a line search that used up Brent's iterations; the fit then stops.
extern bool LinePrecisionLost;

// Brent's minimization of f over the bracket (ax, bx, cx) with fractional tolerance
// tol: the minimum value, its abscissa in *xmin; sets LinePrecisionLost when its
// iterations run out.
double BrentMinimize(double ax, double bx, double cx, double (*f)(double), double tol, double* xmin);
// The bracketing of the line search (foundation/line_search.h).
using ob7::BracketMinimum;

}  // namespace ob7::modelfit
