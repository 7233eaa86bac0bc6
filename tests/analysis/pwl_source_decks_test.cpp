// PWL sources in transient runs: long tables built from repeated blocks, followed at
// every time point. (Their cost per point is in the analysis runs bench.)

#include <gtest/gtest.h>

#include <cmath>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class PwlSourceDecks : public DeckTextRuns {};

// One period of the clock below: 0 to 1 in 1 ns, high until 5 ns, back to 0 at 6 ns, low
// until 10 ns.
double Clock(double t) {
    const double u = std::fmod(t, 10e-9) / 1e-9;
    if (u <= 1) return u;
    if (u <= 5) return 1;
    if (u <= 6) return 6 - u;
    return 0;
}

TEST_F(PwlSourceDecks, AClockRepeatedForEverOverManyPeriods) {
    // 4,000 periods: a table of 20,000 points, each a breakpoint of the run.
    const std::string deck =
        "pwl clock\n"
        "V1 a 0 PWL REPEAT FOREVER (0,0) (1n,1) (5n,1) (6n,0) (10n,0) ENDREPEAT\n"
        "R1 a 0 1k\n"
        ".TRAN 1u 40u 0 1u\n"
        ".PRINT TRAN V(a)\n"
        ".END\n";
    ASSERT_EQ(Run(deck, 0), 0) << AllReports();
    const int k = Curve("V(A)");
    ASSERT_GE(k, 0);
    const std::vector<double> t = Column(k, -1), v = Column(k, kAxisY);
    ASSERT_GT(t.size(), 10000u);
    EXPECT_NEAR(t.back(), 40e-6, 1e-12);
    int off = 0;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::fabs(v[i] - Clock(t[i])) > 1e-6 && ++off < 5) ADD_FAILURE() << t[i] << " " << v[i];
    EXPECT_EQ(off, 0);
}

}  // namespace
}  // namespace ob7
