// A DC sweep point whose Newton iterates run away (a long chain of gain stages from the
// junctions' start values, until the matrix looks singular) goes to the operating
// point's fall-backs as one out of iterations does, and the sweep goes on.

#include <gtest/gtest.h>

#include <sstream>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

// 20 emitter-coupled pairs, each pair's collectors driving the next pair's bases.
std::string DiffPairChainDeck() {
    std::ostringstream d;
    d << "Differential pair chain\nVCC vcc 0 5\nVREF p0 0 4.7502\nVIN m0 0 DC 4.75\n";
    for (int k = 1; k <= 20; ++k)
        d << "Q" << k << "A p" << k << " p" << k - 1 << " e" << k << " QN\nQ" << k << "B m" << k << " m" << k - 1
          << " e" << k << " QN\nRA" << k << " vcc p" << k << " 500\nRB" << k << " vcc m" << k << " 500\nRE" << k
          << " e" << k << " 0 4k\n";
    d << ".MODEL QN NPN(IS=1e-16 BF=120 BR=2 VAF=60 RB=100 RC=10 RE=1 CJE=0.3p CJC=0.2p CJS=0.3p TF=20p TR=2n "
         "IKF=20m NE=1.5 ISE=1e-15)\n.DC VIN 4.5 5 0.05\n.PRINT DC V(p1) V(p3) V(e20)\n.END\n";
    return d.str();
}

class DcSweepRunaway : public DeckTextRuns {};

TEST_F(DcSweepRunaway, ChainOfGainStagesSweepsEveryPoint) {
    ASSERT_EQ(Run(DiffPairChainDeck(), 2), 0) << AllReports();
    // ngspice 39 on the same deck.
    const struct {
        double vin, p1, p3;
    } expected[] = {
        {4.50, 4.507955, 4.477866}, {4.65, 4.519167, 4.477866}, {4.70, 4.574576, 4.477866},
        {4.75, 4.749640, 4.692184}, {4.80, 4.926226, 4.995113}, {5.00, 4.995074, 4.995113},
    };
    const int p1 = Curve("V(P1)"), p3 = Curve("V(P3)"), e20 = Curve("V(E20)");
    ASSERT_GE(p1, 0);
    ASSERT_GE(p3, 0);
    ASSERT_GE(e20, 0);
    EXPECT_EQ(Column(p1, -1).size(), 11u);
    for (const auto& e : expected) {
        EXPECT_NEAR(At(p1, e.vin), e.p1, 2e-4) << e.vin;
        EXPECT_NEAR(At(p3, e.vin), e.p3, 2e-4) << e.vin;
        EXPECT_NEAR(At(e20, e.vin), 4.216172, 2e-4) << e.vin;
    }
}

}  // namespace
}  // namespace ob7
