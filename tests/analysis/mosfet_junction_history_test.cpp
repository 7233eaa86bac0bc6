// Level-1 CMOS inverters where one device alone has bulk junction capacitances (AD, AS on
// MN2): the time loop moves the junction charges' history only while some MOSFET has such
// a capacitance, and that must not depend on where the device stands in the list. Listed
// last or first, the same circuit gives the same waveform; a decision taken from the first
// records alone would integrate MN2's charges from a history that never moved.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class MosfetJunctionHistory : public DeckTextRuns {
protected:
    // V(3) at the run's points (times in *t).
    std::vector<double> Output(const std::string& devices, std::vector<double>* t = nullptr) {
        const std::string deck =
            "Two inverters\nVDD vdd 0 5\nVIN 1 0 PULSE(0 5 1n 1n 1n 4n 10n)\n" + devices +
            "C2 3 0 20f\n"
            ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
            ".TRAN 0.1n 30n\n.PRINT TRAN V(3)\n.END\n";
        EXPECT_EQ(Run(deck, 0), 0) << AllReports();
        const int k = Curve("V(3)");
        EXPECT_GE(k, 0);
        if (k < 0) return {};
        if (t) *t = Column(k, -1);
        return Column(k, kAxisY);
    }
};

TEST_F(MosfetJunctionHistory, TheDeviceWithJunctionsCountsWhereverItIsListed) {
    const std::string others = "MP1 2 1 vdd vdd P1 L=1u W=4u\nMN1 2 1 0 0 N1 L=1u W=2u\nMP2 3 2 vdd vdd P1 L=1u W=4u\n";
    const std::string junctions = "MN2 3 2 0 0 N1 L=1u W=2u AD=8p AS=8p\n";
    std::vector<double> t;
    const std::vector<double> last = Output(others + junctions, &t), first = Output(junctions + others);
    // Without the junctions the steps fall elsewhere: that run is read at these times.
    const std::vector<double> none = Output(others + "MN2 3 2 0 0 N1 L=1u W=2u\n");
    const int curve = Curve("V(3)");
    ASSERT_GT(last.size(), 100u);
    ASSERT_EQ(first.size(), last.size());
    ASSERT_GT(none.size(), 100u);
    double order_gap = 0, junction_gap = 0;
    for (size_t i = 0; i < last.size(); ++i) {
        order_gap = std::max(order_gap, std::fabs(first[i] - last[i]));
        junction_gap = std::max(junction_gap, std::fabs(At(curve, t[i]) - last[i]));
    }
    // The junctions show (by some 0.05 V on the edges); the list order does not.
    EXPECT_GT(junction_gap, 0.02);
    EXPECT_LT(order_gap, 1e-6);
}

}  // namespace
}  // namespace ob7
