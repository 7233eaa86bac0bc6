// Newton iterations a transient spends on each accepted point, against ngspice 39's on
// the same decks (its "Transient iterations" over its "Accepted timepoints", .options
// acct, one thread). Ours count loads: the last one of a point finds it converged.
//  - eleven level-1 inverters in a ring started from .IC values, 100 ns: ngspice
//    10634 / 1754 = 6.06. The first solution of a step may put a drain-source voltage
//    on the other side of 0 than the step's extrapolation: that is taken at once, not
//    held back an iteration as a reversal between two solutions is.
//  - twenty op-amp macro models (input resistance, transconductance into a gain node with
//    its pole, a buffered output: linear E and G sources) as inverting amplifiers, 2 ms of
//    a 1 kHz sine: ngspice 436 / 218 = 2.00, two solves a point. A linear controlled
//    source stamps the same whatever its controls: the circuit is linear and every point
//    is found at its first solve, its next load confirming it (the first step and a
//    rejected one add a few loads to the run).
//  - a DC sweep of twenty level-1 CMOS inverters in a chain, 0 to 3.3 V in 2 mV steps:
//    ngspice 3399 / 1651 = 2.06. A sweep point's first pass moves every device a little
//    off the extrapolation; one bypassed there would keep the extrapolated evaluation, and
//    the outputs at the rails (a few nV) would come out a microvolt off, which the next
//    point's extrapolation doubles past VNTOL: every point took a third load (3.02 a
//    point). Now a few points near the stages' switching take one more than ngspice's.
//  - twenty behavioural stages (a source of a function of the node before, through an
//    RC), 400 us of a 5 kHz sine; the functions are 0 at 0 with a kink there (abs, max),
//    so that the later stages settle on the kink at round-off: ngspice 2.04-2.09 solves a
//    point and no step rejected. A slope that flipped with the input's sign counted as
//    unconverged: every step ran out of iterations, a third of them were rejected.

#include <gtest/gtest.h>

#include <sstream>

#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

std::string RingWithIc() {
    std::ostringstream deck;
    deck << "Ring oscillator with .IC 11\nVDD vdd 0 5\n";
    for (int k = 1; k <= 11; ++k) {
        const int out = k % 11 + 1;
        deck << "MP" << k << " " << out << " " << k << " vdd vdd P1 L=1u W=4u\n"
             << "MN" << k << " " << out << " " << k << " 0 0 N1 L=1u W=2u\n"
             << "C" << k << " " << out << " 0 10f\n";
    }
    deck << ".IC";
    for (int k = 1; k <= 11; ++k) deck << " V(" << k << ")=" << (k % 2 ? 0 : 5);
    deck << "\n.MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
            ".TRAN 0.1n 100n\n.PRINT TRAN V(1)\n.END\n";
    return deck.str();
}

std::string LinearOpampChain() {
    std::ostringstream deck;
    deck << "Op-amp macro models 20\n.SUBCKT OPA inp inn out vcc vee\nRIN inp inn 2meg\nG1 0 g inp inn 1m\n"
            "RG g 0 100meg\nCG g 0 30p\nE1 o 0 g 0 1\nRO o out 75\n.ENDS\n"
            "VCC vcc 0 15\nVEE vee 0 -15\nVIN x0 0 SIN(0 1 1k)\n";
    for (int k = 1; k <= 20; ++k)
        deck << "RI" << k << " x" << k - 1 << " m" << k << " 10k\nRF" << k << " m" << k << " x" << k << " 10k\n"
             << "XA" << k << " 0 m" << k << " x" << k << " vcc vee OPA\n";
    deck << ".TRAN 5u 2m 0 10u\n.PRINT TRAN V(x20)\n.END\n";
    return deck.str();
}

std::string InverterChainSweep() {
    std::ostringstream deck;
    deck << "Inverter chain DC 20\nVDD vdd 0 3.3\nVIN i0 0 0\n"
            ".MODEL N1 NMOS(LEVEL=1 VTO=0.6 KP=120u GAMMA=0.4 LAMBDA=0.05 PHI=0.7)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.6 KP=40u GAMMA=0.4 LAMBDA=0.06 PHI=0.7)\n";
    for (int k = 1; k <= 20; ++k)
        deck << "MP" << k << " i" << k << " i" << k - 1 << " vdd vdd P1 L=0.5u W=3u\nMN" << k << " i" << k << " i"
             << k - 1 << " 0 0 N1 L=0.5u W=1u\n";
    deck << ".DC VIN 0 3.3 2m\n.PRINT DC V(i1) V(i20)\n.END\n";
    return deck.str();
}

using NewtonIterations = DeckTextRuns;

TEST_F(NewtonIterations, NoMoreAPointThanNgspice) {
    // Counts the solves (factor and solve) of the runs.
    struct Accounting {
        Accounting() { RunAccounting.enabled = true; }
        ~Accounting() { RunAccounting.enabled = false; }
    } accounting;
    ASSERT_EQ(Run(RingWithIc(), 0, "ring"), 0) << AllReports();
    ASSERT_GT(deck_.AcceptedPoints(), 0);
    EXPECT_LE(static_cast<double>(deck_.Iterations()) / deck_.AcceptedPoints(), 10634.0 / 1754);

    RunAccounting = {.enabled = true};
    ASSERT_EQ(Run(LinearOpampChain(), 0, "opamps"), 0) << AllReports();
    const double points = static_cast<double>(deck_.AcceptedPoints());
    ASSERT_GT(points, 0);
    EXPECT_LE(deck_.Iterations() / points, 2.05);
    EXPECT_LE(RunAccounting.real_solves / points, 1.05);
    // The chain's output is the input sine through twenty inversions of gain -1.
    const int out = Curve("V(X20)");
    ASSERT_GE(out, 0);
    EXPECT_NEAR(At(out, 0.25e-3), 1.0, 1e-3);
    EXPECT_NEAR(At(out, 0.75e-3), -1.0, 1e-3);
}

TEST_F(NewtonIterations, SweepOfCmosGatesTwoLoadsAPoint) {
    ASSERT_EQ(Run(InverterChainSweep(), 2, "inverters"), 0) << AllReports();
    EXPECT_LE(static_cast<double>(deck_.Iterations()) / 1651, 2.2);
    // The first stage's output is at the supply below its switching point and at 0 above.
    const int first = Curve("V(I1)");
    ASSERT_GE(first, 0);
    EXPECT_NEAR(At(first, 0.5), 3.3, 1e-3);
    EXPECT_NEAR(At(first, 3.0), 0.0, 1e-3);
}

std::string BehaviouralChain(const std::string& function) {
    std::ostringstream deck;
    deck << "Behavioural chain on a kink\nVIN x0 0 SIN(0 1 5k)\n";
    for (int k = 1; k <= 20; ++k) {
        std::string f = function;
        const std::string in = "V(x" + std::to_string(k - 1) + ")";
        for (size_t at = f.find('X'); at != std::string::npos; at = f.find('X', at + in.size())) f.replace(at, 1, in);
        deck << "B" << k << " y" << k << " 0 V=" << f << "\nR" << k << " y" << k << " x" << k << " 1k\nC" << k << " x"
             << k << " 0 1n\n";
    }
    deck << ".TRAN 0.2u 400u 0 0.2u\n.PRINT TRAN V(x2)\n.END\n";
    return deck.str();
}

TEST_F(NewtonIterations, BehaviouralStagesSettlingOnAKink) {
    struct Case {
        const char* function;
        double x2;  // ngspice's V(x2) at 0.25 ms
    } cases[] = {{"0.5*sin(X)+0.3*exp(-X*X)+0.1*sqrt(abs(X)+1)-0.4", 0.1258264},
                 {"0.5*sin(X)+0.3*exp(-X*X)+0.1*abs(X)-0.3", 0.1643393},
                 {"0.5*sin(X)+0.3*exp(-X*X)+0.1*max(X,0)-0.3", 0.1643393}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ASSERT_EQ(Run(BehaviouralChain(c.function), 0, "kink"), 0) << AllReports();
        EXPECT_EQ(deck_.RejectedSteps(), 0);
        // ngspice's solves and our last load, which finds the point converged.
        EXPECT_LE(static_cast<double>(deck_.Iterations()) / deck_.AcceptedPoints(), 3.1);
        const int x2 = Curve("V(X2)");
        ASSERT_GE(x2, 0);
        EXPECT_NEAR(At(x2, 0.25e-3), c.x2, 1e-3);
    }
}

}  // namespace
}  // namespace ob7
