// Newton's junction limiting bounds reverse steps as well as forward ones: from the
// junctions' start values the iterates of a long chain of gain stages otherwise throw
// junctions far into reverse, where a transistor's base charge collapses, and the
// operating point runs out of every fall-back.

#include <gtest/gtest.h>

#include <sstream>

#include "deck_text_runs.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace reverse_junction_limit {

// 100 emitter-coupled pairs, each pair's collectors driving the next pair's bases,
// the first pair 50 mV off balance at the start.
std::string DiffPairChainDeck() {
    std::ostringstream d;
    d << "Differential pair chain\nVCC vcc 0 5\nVREF p0 0 4.7\nVIN m0 0 SIN(4.75 0.2 20meg)\n";
    for (int k = 1; k <= 100; ++k)
        d << "Q" << k << "A p" << k << " p" << k - 1 << " e" << k << " QN\nQ" << k << "B m" << k << " m" << k - 1
          << " e" << k << " QN\nRA" << k << " vcc p" << k << " 500\nRB" << k << " vcc m" << k << " 500\nRE" << k
          << " e" << k << " 0 4k\n";
    d << ".MODEL QN NPN(IS=1e-16 BF=120 BR=2 VAF=60 RB=100 RC=10 RE=1 CJE=0.3p CJC=0.2p CJS=0.3p TF=20p TR=2n "
         "IKF=20m NE=1.5 ISE=1e-15)\n.TRAN 0.1n 1n 0 0.1n\n.PRINT TRAN V(p1) V(p2) V(p100) V(e100)\n.END\n";
    return d.str();
}

class ReverseJunctionLimit : public DeckTextRuns {};

TEST_F(ReverseJunctionLimit, ChainOfGainStagesFindsItsOperatingPoint) {
    const long before = TotalIterations;
    ASSERT_EQ(Run(DiffPairChainDeck(), 0), 0) << AllReports();
    // The operating point may need a fall-back (ngspice 39 steps gmin on this deck too;
    // which way the iterates go turns on the last bits of the loads), but the whole run
    // stays within a thousand iterations.
    EXPECT_LT(TotalIterations - before, 1000);
    // ngspice 39 on the same deck: the operating point, then 1 ns on.
    const struct {
        const char* curve;
        double at0, at1n;
    } expected[] = {
        {"V(P1)", 4.927583, 4.949174},
        {"V(P2)", 4.486141, 4.480759},
        {"V(P100)", 4.477866, 4.477866},
        {"V(E100)", 4.216172, 4.216172},
    };
    for (const auto& e : expected) {
        const int c = Curve(e.curve);
        ASSERT_GE(c, 0) << e.curve;
        EXPECT_NEAR(At(c, 0), e.at0, 1e-4) << e.curve;
        EXPECT_NEAR(At(c, 1e-9), e.at1n, 1e-4) << e.curve;
    }
}

}  // namespace reverse_junction_limit
}  // namespace ob7
