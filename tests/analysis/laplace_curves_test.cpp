// AC curves that use the Laplace variable S: S is j*2*pi*F at every frequency of the sweep,
// so a transfer function written in S draws the response of the circuit it describes.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class LaplaceCurves : public DeckTextRuns {};

// RC low-pass, 1k and 1u: V(OUT) = 1/(1+S*R*C), the pole at 1/(2*pi*R*C) = 159.15 Hz.
double LowPassDb(double f) {
    const double w = 2 * std::numbers::pi * f * 1e3 * 1e-6;
    return -10 * std::log10(1 + w * w);
}

TEST_F(LaplaceCurves, ACurveInSDrawsTheResponseOfTheCircuit) {
    const std::string deck =
        "rc low-pass\nV1 IN 0 AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n"
        ".AC DEC 10 1 100k\n.PRINT AC DB(V(OUT)) DB(1/(1+S*1k*1u)) F\n.END\n";
    ASSERT_EQ(Run(deck, 1), 0) << AllReports();
    const int out = Curve("DB(V(OUT))"), direct = Curve("DB(1/(1+S*1K*1U))");
    ASSERT_GE(out, 0);
    ASSERT_GE(direct, 0);
    const std::vector<double> f = Column(out, -1), v = Column(out, kAxisY);
    const std::vector<double> s = Column(direct, kAxisY);
    ASSERT_EQ(f.size(), 51u);
    ASSERT_EQ(s.size(), f.size());
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_NEAR(s[i], v[i], 1e-6) << f[i];
        EXPECT_NEAR(s[i], LowPassDb(f[i]), 1e-9) << f[i];
    }
    // Closed form at a few frequencies of the sweep (every tenth point is a decade).
    const double expected[] = {-0.01711150434458182, -1.4450701162052872, -16.072235265805517, -35.964697308632864};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f[10 * (k + 1)], std::pow(10.0, k + 1), 1e-9);
        EXPECT_NEAR(s[10 * (k + 1)], expected[k], 1e-6) << f[10 * (k + 1)];
    }
}

}  // namespace
}  // namespace ob7
