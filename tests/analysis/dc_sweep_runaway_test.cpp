// A DC sweep point whose Newton iterates run away (a long chain of gain stages from the
// junctions' start values, until the matrix looks singular) goes to the operating
// point's fall-backs as one out of iterations does, and the sweep goes on from the
// point the fall-backs reached.

#include <gtest/gtest.h>

#include <sstream>

#include "deck_text_runs.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace dc_sweep_runaway {

// n emitter-coupled pairs, each pair's collectors driving the next pair's bases.
std::string DiffPairChainDeck(int n, const char* sweep) {
    std::ostringstream d;
    d << "Differential pair chain\nVCC vcc 0 5\nVREF p0 0 4.7502\nVIN m0 0 DC 4.75\n";
    for (int k = 1; k <= n; ++k)
        d << "Q" << k << "A p" << k << " p" << k - 1 << " e" << k << " QN\nQ" << k << "B m" << k << " m" << k - 1
          << " e" << k << " QN\nRA" << k << " vcc p" << k << " 500\nRB" << k << " vcc m" << k << " 500\nRE" << k
          << " e" << k << " 0 4k\n";
    d << ".MODEL QN NPN(IS=1e-16 BF=120 BR=2 VAF=60 RB=100 RC=10 RE=1 CJE=0.3p CJC=0.2p CJS=0.3p TF=20p TR=2n "
         "IKF=20m NE=1.5 ISE=1e-15)\n"
      << sweep << "\n.PRINT DC V(p1) V(p3) V(e" << n << ")\n.END\n";
    return d.str();
}

class DcSweepRunaway : public DeckTextRuns {};

TEST_F(DcSweepRunaway, ChainOfGainStagesSweepsEveryPoint) {
    const long before = TotalIterations;
    ASSERT_EQ(Run(DiffPairChainDeck(20, ".DC VIN 4.5 5 0.01"), 2), 0) << AllReports();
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
    EXPECT_EQ(Column(p1, -1).size(), 51u);
    EXPECT_LT(TotalIterations - before, 1000);
    for (const auto& e : expected) {
        EXPECT_NEAR(At(p1, e.vin), e.p1, 2e-4) << e.vin;
        EXPECT_NEAR(At(p3, e.vin), e.p3, 2e-4) << e.vin;
        EXPECT_NEAR(At(e20, e.vin), 4.216172, 2e-4) << e.vin;
    }
}

// Only the first point of a longer chain takes the fall-backs: every later one starts
// from the point before and takes a few iterations.
TEST_F(DcSweepRunaway, LaterPointsStartFromTheFallBacksPoint) {
    const long before = TotalIterations;
    ASSERT_EQ(Run(DiffPairChainDeck(60, ".DC VIN 4.5 4.6 0.01"), 2), 0) << AllReports();
    EXPECT_LT(TotalIterations - before, 300);
    const int p1 = Curve("V(P1)"), p3 = Curve("V(P3)");
    ASSERT_GE(p1, 0);
    ASSERT_GE(p3, 0);
    ASSERT_EQ(Column(p1, -1).size(), 11u);
    // ngspice 39 on the same deck.
    const double expected[][2] = {{4.50, 4.507955}, {4.53, 4.508032}, {4.56, 4.508277}, {4.60, 4.509591}};
    for (const auto& e : expected) {
        EXPECT_NEAR(At(p1, e[0]), e[1], 2e-5) << e[0];
        EXPECT_NEAR(At(p3, e[0]), 4.477866, 2e-5) << e[0];
    }
}

}  // namespace dc_sweep_runaway
}  // namespace ob7
