// The pivot orders of a transient on a lumped RLGC line (a chain: series resistor and
// inductor, shunt conductance and capacitor a section): the operating point's, and the
// time steps' own, chosen again from their first values. An order from the chain's ends
// fills in nowhere, though the searches meet many ties of larger products before them;
// a ring of inverters' fresh orderings, from its own entries, fill in little.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

class TransientOrdering : public DeckTextRuns {};

TEST_F(TransientOrdering, LumpedLineOrdersWithoutFillIn) {
    constexpr int kSections = 100;
    std::ostringstream deck;
    deck << "Lumped RLGC line\nVIN in 0 PULSE(0 1 1n 2n 2n 100n 200n)\nRD in w0 50\n";
    for (int k = 1; k <= kSections; ++k)
        deck << "R" << k << " w" << k - 1 << " h" << k << " 0.1\nL" << k << " h" << k << " w" << k << " 2.5n\n"
             << "RG" << k << " w" << k << " 0 1meg\nC" << k << " w" << k << " 0 1p\n";
    deck << "RL w" << kSections << " 0 50\n.TRAN 0.1n 60n 0 0.1n\n.PRINT TRAN V(w" << kSections << ")\n.END\n";
    RunAccounting = {.enabled = true};
    const int result = Run(deck.str(), 0);
    const long fillIns = RunAccounting.fill_ins, orderings = RunAccounting.orderings;
    RunAccounting.enabled = false;
    ASSERT_EQ(result, 0) << AllReports();
    EXPECT_GE(orderings, 2);  // the operating point's and the time steps' own
    EXPECT_EQ(fillIns, 0);
    // Settled, the line is a resistive divider: the driver's 50 ohm, the sections' series
    // resistances, their shunt conductances and the 50 ohm load.
    std::vector<double> towardsLoad(kSections + 1);  // resistance from w_k on, shunt included
    towardsLoad[kSections] = 1.0 / (1.0 / 50.0 + 1e-6);
    for (int k = kSections; k >= 2; --k) towardsLoad[k - 1] = 1.0 / (1.0 / (0.1 + towardsLoad[k]) + 1e-6);
    double v = (0.1 + towardsLoad[1]) / (50.0 + 0.1 + towardsLoad[1]);  // at w0
    for (int k = 1; k <= kSections; ++k) v *= towardsLoad[k] / (0.1 + towardsLoad[k]);
    const int out = Curve("V(W100)");
    ASSERT_GE(out, 0);
    EXPECT_NEAR(Column(out, kAxisY).back(), v, 1e-4 * v);
}

// A chain of 50 bipolar differential stages (each pair's emitters joined, its collectors
// driving the next pair's bases), ordered at the operating point, again within its Newton
// attempts, and at the time steps' start. Each stage couples
// only to its neighbours; an approximate minimum degree order (SuiteSparse AMD, with the
// block triangular form) fills 980 entries on this matrix, and each of our orderings stays
// within 15 % of that. (The orderings after the first took each pivot as the largest of
// its column: 1,584 and 1,250 fill-ins.)
TEST_F(TransientOrdering, DifferentialChainOrdersNearTheLeastFill) {
    constexpr int kStages = 50;
    std::ostringstream deck;
    deck << "Differential pair chain\nVCC vcc 0 5\nVREF p0 0 4.7\nVIN m0 0 SIN(4.75 0.2 20meg)\n";
    for (int k = 1; k <= kStages; ++k)
        deck << "Q" << k << "A p" << k << " p" << k - 1 << " e" << k << " QN\nQ" << k << "B m" << k << " m" << k - 1
             << " e" << k << " QN\nRA" << k << " vcc p" << k << " 500\nRB" << k << " vcc m" << k << " 500\nRE" << k
             << " e" << k << " 0 4k\n";
    deck << ".MODEL QN NPN(IS=1e-16 BF=120 BR=2 VAF=60 RB=100 RC=10 RE=1 CJE=0.3p CJC=0.2p CJS=0.3p TF=20p TR=2n "
            "IKF=20m NE=1.5 ISE=1e-15)\n.TRAN 0.1n 20n 0 0.04n\n.PRINT TRAN V(p1)\n.END\n";
    RunAccounting = {.enabled = true};
    const int result = Run(deck.str(), 0);
    const long fillIns = RunAccounting.fill_ins, orderings = RunAccounting.orderings;
    RunAccounting.enabled = false;
    ASSERT_EQ(result, 0) << AllReports();
    EXPECT_GE(orderings, 2);
    EXPECT_LE(fillIns, orderings * 1127);
    // ngspice 39: V(p1) at the operating point and at 20 ns.
    const int p1 = Curve("V(P1)");
    ASSERT_GE(p1, 0);
    EXPECT_NEAR(Column(p1, kAxisY).front(), 4.927583, 1e-3);
    EXPECT_NEAR(Column(p1, kAxisY).back(), 4.994487, 1e-3);
}

// A ring of 501 level-1 inverters with .IC on two nodes: GMIN stepping and the failed
// solves order the pivots afresh, each time from the values of the moment. Each such
// ordering closes the ring with about two fill-ins an equation. (Kept from ordering to
// ordering, the fill-ins grew to factors almost full: some 30,000 an ordering.) The
// operating point holds the two nodes and the chain alternates from there.
TEST_F(TransientOrdering, RingOrderingsStartFromTheCircuitsOwnEntries) {
    constexpr int kStages = 501;
    std::ostringstream deck;
    deck << "Ring oscillator with .IC\nVDD vdd 0 5\n";
    for (int k = 1; k <= kStages; ++k)
        deck << "MP" << k << " " << k % kStages + 1 << " " << k << " vdd vdd P1 L=1u W=4u\nMN" << k << " "
             << k % kStages + 1 << " " << k << " 0 0 N1 L=1u W=2u\nC" << k << " " << k % kStages + 1 << " 0 10f\n";
    deck << ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
            ".IC V(1)=5 V(2)=0\n.TRAN 0.1n 0.2n\n.PRINT TRAN V(1) V(100) V(101)\n.END\n";
    RunAccounting = {.enabled = true};
    const int result = Run(deck.str(), 0);
    const long fillIns = RunAccounting.fill_ins, orderings = RunAccounting.orderings;
    RunAccounting.enabled = false;
    ASSERT_EQ(result, 0) << AllReports();
    ASSERT_GE(orderings, 2);
    const long equations = kStages + 2;  // the nodes, the supply and its branch
    EXPECT_LE(fillIns, 3 * equations * orderings);
    const struct {
        const char* curve;
        double volts;
    } start[] = {{"V(1)", 5.0}, {"V(100)", 0.0}, {"V(101)", 5.0}};
    for (const auto& c : start) {
        const int curve = Curve(c.curve);
        ASSERT_GE(curve, 0) << c.curve;
        EXPECT_NEAR(Column(curve, kAxisY).front(), c.volts, 0.01) << c.curve;
    }
}

}  // namespace
}  // namespace ob7
