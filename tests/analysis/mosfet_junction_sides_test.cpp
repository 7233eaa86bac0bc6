// A level-1 MOSFET's drain junction (node 2) charged through 200 kohm: the bottom (AD) and the
// sidewall (PD) capacitances, of gradings 0.4 and 0.3, alone and together. A side without
// capacitance takes no share of the charge, whatever its grading; the waveforms are
// ngspice 39's (RELTOL 1e-6, 0.01 ns steps).

#include <gtest/gtest.h>

#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class MosfetJunctionSides : public DeckTextRuns {};

TEST_F(MosfetJunctionSides, EachSideChargesAsNgspicesAloneAndTogether) {
    struct Case {
        const char* geometry;
        double v2n, v4n, v8n, v12n;  // V(2) at 2, 4, 8 and 12 ns
    };
    const Case cases[] = {
        {"AD=0 AS=0 PD=40u PS=40u", 0.6297900, 2.848865, 4.608768, 4.934969},
        {"AD=20p AS=20p", 1.590172, 4.712255, 4.998825, 4.999994},
        {"AD=20p AS=20p PD=40u PS=40u", 0.4539948, 2.220129, 4.181665, 4.783204},
    };
    for (const Case& c : cases) {
        const std::string deck = std::string("Junction sides\nVP 1 0 PULSE(0 5 1n 1n 1n 20n 50n)\nR1 1 2 200k\n") +
                                 "M1 2 0 0 0 NM L=1u W=10u " + c.geometry +
                                 "\n.MODEL NM NMOS(LEVEL=1 VTO=0.7 KP=60u CJ=0.4m MJ=0.4 CJSW=0.5n MJSW=0.3 PB=0.8)\n"
                                 ".TRAN 0.1n 20n 0 0.01n\n.OPTIONS RELTOL=1e-6\n.PRINT TRAN V(2)\n.END\n";
        ASSERT_EQ(Run(deck, 0), 0) << c.geometry << AllReports();
        const int k = Curve("V(2)");
        ASSERT_GE(k, 0);
        EXPECT_NEAR(At(k, 2e-9), c.v2n, 2e-5) << c.geometry;
        EXPECT_NEAR(At(k, 4e-9), c.v4n, 2e-5) << c.geometry;
        EXPECT_NEAR(At(k, 8e-9), c.v8n, 2e-5) << c.geometry;
        EXPECT_NEAR(At(k, 12e-9), c.v12n, 2e-5) << c.geometry;
    }
}

}  // namespace
}  // namespace ob7
