// Once a run has solved an operating point, the MOSFETs keep their mode (which of drain
// and source acts as the source) when the device temperatures are prepared again, as a
// DC temperature sweep does between its points; a run starts without a solved point.

#include <gtest/gtest.h>

#include <sstream>

#include "deck_text_runs.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace {

class OperatingPointSolvedRuns : public DeckTextRuns {};

// A source follower and the same circuit with the transistor's drain and source pins
// swapped (a level-1 MOSFET is symmetric): the swapped one runs in reverse mode, and
// both sweeps over temperature give the same source voltages.
std::string Follower(const char* pins) {
    return std::string("follower\nVDD d 0 DC 5\nVG g 0 DC 3\nM1 ") + pins +
           " 0 NM L=1u W=10u\nRS s 0 10k\n.MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=60u GAMMA=0.4 PHI=0.7 LAMBDA=0.02)\n"
           ".DC TEMP 0 100 5\n.PRINT DC V(s)\n.END\n";
}

TEST_F(OperatingPointSolvedRuns, ATemperatureSweepKeepsTheModes) {
    const struct {
        const char* pins;
        double mode;
    } cases[] = {{"d g s", 1}, {"s g d", -1}};
    std::vector<double> vs[2];
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(cases[k].pins);
        ASSERT_EQ(Run(Follower(cases[k].pins), 2), 0) << AllReports();
        EXPECT_EQ(OperatingPointSolved, 1);
        const int c = Curve("V(S)");
        ASSERT_GE(c, 0);
        vs[k] = Column(c, kAxisY);
        ASSERT_EQ(vs[k].size(), 21u);
        // The preparation of a next temperature leaves the mode of the last point.
        const auto* m = static_cast<const MosfetInstance*>(DeviceListTable[kMosfetList].first);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->mode, cases[k].mode);
        ASSERT_EQ(UpdateModelTemperatures(50), 0);
        ASSERT_EQ(UpdateDeviceTemperatures(50), 0);
        EXPECT_EQ(m->mode, cases[k].mode);
    }
    for (size_t i = 0; i < vs[0].size(); ++i) EXPECT_NEAR(vs[1][i], vs[0][i], 1e-4) << i;
}

// A ring of inverters without its fall-backs solves no operating point: the flag stays
// clear, and a device preparation starts every MOSFET in normal mode.
TEST_F(OperatingPointSolvedRuns, AFailedOperatingPointLeavesItClear) {
    std::ostringstream ring;
    ring << "ring\nVSUP vdd 0 DC 5\n.MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=60u LAMBDA=0.02)\n"
            ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=25u LAMBDA=0.02)\n";
    for (int i = 0; i < 11; ++i) {
        ring << "MP" << i << " n" << (i + 1) % 11 << " n" << i << " vdd vdd PM W=4u L=1u\n";
        ring << "MN" << i << " n" << (i + 1) % 11 << " n" << i << " 0 0 NM W=2u L=1u\n";
    }
    ring << ".TRAN 0.1n 0.2n\n.PRINT TRAN V(n0)\n.END\n";
    ASSERT_EQ(Run(Follower("s g d"), 2), 0) << AllReports();
    ASSERT_EQ(OperatingPointSolved, 1);
    deck_.runPreferences.gminStepping = false;
    deck_.runPreferences.convergenceAssist = false;
    EXPECT_NE(Run(ring.str(), 0), 0);
    EXPECT_EQ(OperatingPointSolved, 0);
    ASSERT_EQ(UpdateModelTemperatures(27), 0);
    ASSERT_EQ(UpdateDeviceTemperatures(27), 0);
    for (auto* d = DeviceListTable[kMosfetList].first; d; d = d->next)
        EXPECT_EQ(static_cast<const MosfetInstance*>(d)->mode, 1);
}

}  // namespace
}  // namespace ob7
