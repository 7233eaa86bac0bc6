// A lossless line carries the corners of a wave to its far port TD later: each is a time
// point there (a breakpoint), so that the far port's curve turns at the corner and does not
// cut it along the chord between two time points.

#include <gtest/gtest.h>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class LineCorners : public DeckTextRuns {};

// 1 V through 25 ohm into a 50 ohm, 3 ns line ending in 200 ohm. The first wave is
// 50/75 of the pulse, the load takes it (1 + 150/250) times: V(b) ramps from 0 at 4 ns to
// 16/15 V at 4.1 ns (the pulse's edges take 0.1 ns) and back to 0 from 9.1 ns; the part
// the load reflects comes back from the source end times -1/3 at 10 ns.
TEST_F(LineCorners, FarPortTurnsAtTheWavesCorners) {
    ASSERT_EQ(Run("Lossless line, mismatched load\nV1 in 0 PULSE(0 1 1n 0.1n 0.1n 5n 40n)\nRS in a 25\n"
                  "T1 a 0 b 0 Z0=50 TD=3n\nRL b 0 200\n.TRAN 0.05n 12n\n.PRINT TRAN V(b)\n.END\n",
                  0),
              0)
        << AllReports();
    const int b = Curve("V(B)");
    ASSERT_GE(b, 0);
    const double top = 16.0 / 15, back = -2.0 / 3 * 0.6 / 3 * 1.6;
    const struct {
        double t, v;
    } expected[] = {{4.0e-9, 0},    {4.05e-9, top / 2}, {4.1e-9, top},   {9.1e-9, top}, {9.15e-9, top / 2},
                    {9.2e-9, 0},    {10.0e-9, 0},       {10.1e-9, back}, {11.5e-9, back}};
    for (const auto& e : expected) EXPECT_NEAR(At(b, e.t), e.v, 1e-3) << e.t;
}

}  // namespace
}  // namespace ob7
