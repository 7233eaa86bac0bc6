// A MOSFET under constant sources: the transient keeps every node at its operating point
// from the first time step on, at every level. The drain sits on 1 Gohm, so that any
// charge the first step injects would stay on the node.

#include <gtest/gtest.h>

#include <cmath>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class MosfetFirstStep : public DeckTextRuns {};

TEST_F(MosfetFirstStep, ConstantSourcesKeepTheOperatingPoint) {
    const struct {
        const char* level;
        double supply;
        const char* model;
    } cases[] = {
        {"1", 5, "LEVEL=1 VTO=1 CBD=1p CGDO=1n IS=1e-14"},
        {"2", 5, "LEVEL=2 VTO=1 TOX=1e-7 CBD=1p CGDO=1n IS=1e-14"},
        {"3", 5, "LEVEL=3 VTO=1 TOX=1e-7 CBD=1p CGDO=1n IS=1e-14"},
        {"4", 5,
         "LEVEL=4 TOX=0.03 VDD=5 DL=0.8 DW=0.5 VFB=-1.0 PHI=0.8 K1=1.2 K2=0.12 ETA=0.005 MUZ=550 MUS=600 U0=0.05 "
         "U1=0.1 N0=1.3 NB=0.4 ND=0.05 CGDO=1n CJ=1e-4"},
        // The drain's first Newton step overshoots to 64 V, and the limited step back
        // to 2 V must not be the operating point the transient starts from.
        {"8", 1.8, "LEVEL=8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        ASSERT_EQ(Run("off MOSFET on 1 Gohm\nV1 1 0 DC " + std::to_string(c.supply) +
                          "\nR1 1 2 1G\nM1 2 0 0 0 NM W=10u L=2u AD=20p\n.MODEL NM NMOS(" + c.model +
                          ")\n.TRAN 1n 100n\n.PRINT TRAN V(2)\n.END\n",
                      0),
                  0)
            << AllReports();
        const int k = Curve("V(2)");
        ASSERT_GE(k, 0);
        const std::vector<double> v = Column(k, kAxisY);
        ASSERT_GT(v.size(), 10u);
        // The off device leaks a few nA through the 1 Gohm: the node sits just below the supply.
        EXPECT_LT(v[0], c.supply);
        EXPECT_GT(v[0], c.supply - 0.02);
        for (size_t i = 1; i < v.size(); ++i) EXPECT_NEAR(v[i], v[0], 1e-6) << i;
    }
}

}  // namespace
}  // namespace ob7
