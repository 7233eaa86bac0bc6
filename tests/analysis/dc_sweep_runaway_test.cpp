// A DC sweep point whose Newton iterates run away (a long chain of gain stages from the
// junctions' start values, until the matrix looks singular) goes to the operating
// point's fall-backs as one out of iterations does, and the sweep goes on from the
// point the fall-backs reached.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "deck_text_runs.h"
#include "sim/engine/solver_state.h"
#include "transistor_opamp_deck.h"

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

// n resistor-transistor inverters, each collector driving the next base.
std::string InverterChainDeck(int n) {
    std::ostringstream d;
    d << "RTL inverter chain\nVCC vcc 0 5\nVIN c0 0 DC 0\n.MODEL QN NPN(IS=1e-16 BF=100)\n";
    for (int k = 1; k <= n; ++k)
        d << "RB" << k << " c" << k - 1 << " b" << k << " 10k\nQ" << k << " c" << k << " b" << k << " 0 QN\nRC" << k
          << " vcc c" << k << " 1k\n";
    d << ".DC VIN 0 5 0.05\n.PRINT DC V(c1) V(c" << n << ")\n.END\n";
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

// n transistor-level op-amps, each a non-inverting stage of gain 2 driving the next, swept
// so that one stage after another saturates. At each such point Newton from the last
// point and the sweep's source stepping fail, and the point is solved from the start:
// by source stepping at the first, by GMIN stepping from then on. The later ones try
// GMIN stepping first (19,010 iterations in all when every one tried source stepping
// first; 13,099 now; ngspice 39 takes 3,245).
TEST_F(DcSweepRunaway, HardPointsTryFirstTheFallBackThatSolvedTheLastOne) {
    const long before = TotalIterations;
    const std::string deck =
        TransistorOpAmpChainDeck(10, ".DC VIN -0.05 -0.005 0.001\n.PRINT DC V(x1) V(x10)\n.END\n");
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const int x1 = Curve("V(X1)"), x10 = Curve("V(X10)");
    ASSERT_GE(x1, 0);
    ASSERT_GE(x10, 0);
    EXPECT_EQ(Column(x1, -1).size(), 46u);
    EXPECT_LT(TotalIterations - before, 15000);
    // ngspice 39 on the same deck.
    const struct {
        double vin, x1, x10;
    } expected[] = {{-0.05, -0.0987792, -13.7781}, {-0.03, -0.0587807, -13.7781}, {-0.015, -0.0287818, -13.7876},
                    {-0.01, -0.0187822, -8.99124}, {-0.005, -0.00878252, -3.87334}};
    for (const auto& e : expected) {
        EXPECT_NEAR(At(x1, e.vin), e.x1, 1e-3 * std::fabs(e.x1)) << e.vin;
        EXPECT_NEAR(At(x10, e.vin), e.x10, 1e-3 * std::fabs(e.x10)) << e.vin;
    }
}

// Chains swept through the threshold where their stages switch: at such points the
// last point's solution, source stepping and GMIN stepping from the start all stall, as
// they do for the operating point of a transient. The convergence assistance that
// solves that one (500 iterations a solve) solves these too; without it the sweep leaves
// them out. The values are ngspice 39's (its physical constants differ a little: within
// 2 mV of a 5 V span).
TEST_F(DcSweepRunaway, ChainsSweptThroughTheirSwitchingSolveEveryPoint) {
    struct Point {
        double vin, first, last;
    };
    const struct {
        const char* name;
        std::string deck;
        const char *first, *last;
        size_t points;
        std::vector<Point> ngspice;
    } cases[] = {
        {"sixty RTL inverters", InverterChainDeck(60), "V(C1)", "V(C60)", 101,
         {{0, 4.619879, 0.07356493}, {0.95, 3.137845, 0.07356493}, {1.2, 1.067859, 5.0}, {2.0, 0.1112310, 5.0},
          {2.75, 0.09318300, 5.0}, {5.0, 0.07111037, 5.0}}},
        {"a hundred differential pairs", DiffPairChainDeck(100, ".DC VIN 4.5 4.52 0.01"), "V(P1)", "V(E100)", 3,
         {{4.5, 4.507955, 4.216144}, {4.51, 4.507971, 4.216172}, {4.52, 4.507996, 4.216172}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        deck_.runPreferences.convergenceAssist = true;
        ASSERT_EQ(Run(c.deck, 2), 0) << AllReports();
        const int first = Curve(c.first), last = Curve(c.last);
        ASSERT_GE(first, 0);
        ASSERT_GE(last, 0);
        EXPECT_EQ(Column(first, -1).size(), c.points);
        for (const Point& p : c.ngspice) {
            EXPECT_NEAR(At(first, p.vin), p.first, 2e-3) << p.vin;
            EXPECT_NEAR(At(last, p.vin), p.last, 2e-3) << p.vin;
        }
        deck_.runPreferences.convergenceAssist = false;
        Run(c.deck, 2);
        EXPECT_LT(Column(Curve(c.first), -1).size(), c.points);
    }
}

}  // namespace dc_sweep_runaway
}  // namespace ob7
