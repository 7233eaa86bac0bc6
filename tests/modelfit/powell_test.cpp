// Powell's minimizer on closed-form functions: the Rosenbrock valley from the usual
// start, its three stopping tests and Esc.

#include <gtest/gtest.h>

#include <cmath>

#include "modelfit/powell.h"

namespace ob7::modelfit {
namespace {

// f(x, y) = 100 (y - x^2)^2 + (1 - x)^2, minimum 0 at (1, 1).
class Rosenbrock : public FitProblem {
public:
    double Evaluate(double* p) override {
        ++evaluations;
        const double a = p[2] - p[1] * p[1], b = 1 - p[1];
        return 100 * a * a + b * b;
    }
    double PercentErrorAfterIteration(const double* p) override {
        ++iterations;
        return percent(p);
    }
    bool StopRequested() override { return stopAfter >= 0 && evaluations >= stopAfter; }

    double (*percent)(const double*) = [](const double*) { return 100.0; };
    int evaluations = 0;
    int iterations = 0;
    int stopAfter = -1;
};

void UnitDirections(DirectionSet& xi, int n) {
    for (int i = 0; i <= kFitVectorSize; ++i)
        for (int j = 0; j <= kFitVectorSize; ++j) xi[i][j] = i == j && i <= n ? 1 : 0;
}

TEST(Powell, RosenbrockFromTheUsualStartReachesTheMinimumWithinTol) {
    for (double tol : {1e-6, 1e-10}) {
        SCOPED_TRACE(tol);
        Rosenbrock f;
        double p[kFitVectorSize] = {0, -1.2, 1};
        DirectionSet xi;
        UnitDirections(xi, 2);
        int iterations = 0;
        FitTolerances t;
        t.tol = tol;
        t.relPercentTol = 0;  // only the fractional test stops it
        EXPECT_EQ(Powell(f, p, xi, 2, t, iterations), 0);
        EXPECT_LT(iterations, kMaxPowellIterations);
        // Near the minimum f ~ |d|^2 scaled; the objective reached lies within TOL of 0
        // in the sense of the test: the last iteration gained less than tol of f.
        double q[kFitVectorSize] = {0, p[1], p[2]};
        const double fmin = f.Evaluate(q);
        EXPECT_LT(fmin, 1e-8);
        EXPECT_NEAR(p[1], 1, 1e-3);
        EXPECT_NEAR(p[2], 1, 2e-3);
    }
}

TEST(Powell, StopsOnThePercentErrorTests) {
    // The percent error below PERCENTTOL stops after the first iteration.
    {
        Rosenbrock f;
        f.percent = [](const double*) { return 0.5; };
        double p[kFitVectorSize] = {0, -1.2, 1};
        DirectionSet xi;
        UnitDirections(xi, 2);
        int iterations = 0;
        EXPECT_EQ(Powell(f, p, xi, 2, FitTolerances{1e-30, 1, 0}, iterations), 0);
        EXPECT_EQ(f.iterations, 1);
    }
    // An unchanging percent error stops on RELPERCENTTOL at the second iteration, never
    // the first (the previous error starts at -1).
    {
        Rosenbrock f;
        f.percent = [](const double*) { return 0.0005; };
        double p[kFitVectorSize] = {0, -1.2, 1};
        DirectionSet xi;
        UnitDirections(xi, 2);
        int iterations = 0;
        EXPECT_EQ(Powell(f, p, xi, 2, FitTolerances{1e-30, 0, 1e-3}, iterations), 0);
        EXPECT_EQ(f.iterations, 2);
    }
    // With every test off the iteration limit ends it.
    {
        Rosenbrock f;
        static int calls;
        calls = 0;
        f.percent = [](const double*) { return 1000.0 + ++calls; };
        double p[kFitVectorSize] = {0, -1.2, 1};
        DirectionSet xi;
        UnitDirections(xi, 2);
        int iterations = 0;
        EXPECT_EQ(Powell(f, p, xi, 2, FitTolerances{-1, 0, 0}, iterations), 0);
        EXPECT_EQ(iterations, kMaxPowellIterations + 1);
    }
}

TEST(Powell, EscStopsBetweenLineSearchesAndKeepsThePointReached) {
    Rosenbrock f;
    f.stopAfter = 40;
    double p[kFitVectorSize] = {0, -1.2, 1};
    DirectionSet xi;
    UnitDirections(xi, 2);
    int iterations = 0;
    EXPECT_EQ(Powell(f, p, xi, 2, FitTolerances{}, iterations), kFitStoppedCode);
    double start[kFitVectorSize] = {0, -1.2, 1};
    EXPECT_LT(f.Evaluate(p), f.Evaluate(start));
}

TEST(Powell, BrentFindsAParabolaMinimumInsideItsBracket) {
    double ax = 0, bx = 1, cx = 0, fa, fb, fc;
    const auto f = [](double x) { return (x - 3.7) * (x - 3.7) + 2; };
    BracketMinimum(ax, bx, cx, fa, fb, fc, f);
    EXPECT_LE(std::min(ax, cx), 3.7);
    EXPECT_GE(std::max(ax, cx), 3.7);
    double xmin = 0;
    LinePrecisionLost = false;
    EXPECT_NEAR(BrentMinimize(ax, bx, cx, f, 1e-8, &xmin), 2, 1e-12);
    EXPECT_NEAR(xmin, 3.7, 1e-6);
    EXPECT_FALSE(LinePrecisionLost);
}

TEST(Powell, BracketingGivesUpOnAnObjectiveThatReturnsTheClampValue) {
    double ax = 0, bx = 1, cx = 0, fa, fb, fc;
    // Falling until x = 5, then 1e30 (a parameter pushed over its limit).
    const auto f = [](double x) { return x < 5 ? -x : 1e30; };
    BracketMinimum(ax, bx, cx, fa, fb, fc, f);
    EXPECT_TRUE(std::isfinite(ax) && std::isfinite(bx) && std::isfinite(cx));
    EXPECT_LT(fb, 1e30);
}

}  // namespace
}  // namespace ob7::modelfit
