// A CMOS inverter's transfer curve swept in 1 mV steps: at the knees the extrapolation
// that starts each point lies off the curve, and one solve from it can meet the current
// tests while the output still stands millivolts from the point's solution. A transistor
// whose voltages moved off the extrapolated ones takes a second solve, as in a time step;
// the curve is then ngspice 39's (.DC VIN 0 5 0.001, default tolerances).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class MosfetDcSweepKnee : public DeckTextRuns {};

TEST_F(MosfetDcSweepKnee, EveryPointOfTheKneesIsNgspices) {
    const std::string deck =
        "CMOS inverter transfer\nVDD 3 0 3\nVIN 1 0 0\nMP 2 1 3 3 PM L=1u W=20u\nMN 2 1 0 0 NM L=1u W=4u\n"
        ".MODEL NM NMOS(LEVEL=1 VTO=0.7 KP=110u LAMBDA=0.04 GAMMA=0.4 PHI=0.7)\n"
        ".MODEL PM PMOS(LEVEL=1 VTO=-0.7 KP=50u LAMBDA=0.05 GAMMA=0.5 PHI=0.7)\n"
        ".DC VIN 0 5 0.001\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const int k = Curve("V(2)");
    ASSERT_GE(k, 0);
    const std::vector<double> vin = Column(k, -1), out = Column(k, kAxisY);
    ASSERT_EQ(out.size(), 5001u);
    const struct {
        size_t point;
        double out;
    } reference[] = {{1650, 2.377804}, {1651, 2.337765}, {1652, 2.276715}, {1674, 0.9350153}, {1675, 0.9086588}};
    // Within a tenth of the 3 V swing's thousandth: one solve left 5.3 mV at 1.651 V.
    for (const auto& r : reference) EXPECT_NEAR(out[r.point], r.out, 3e-4) << vin[r.point];
}

}  // namespace
}  // namespace ob7
