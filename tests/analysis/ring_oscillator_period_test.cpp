// Eleven level-1 CMOS inverters in a ring, started from rest by a current kick, run for
// 400 ns at the default tolerances. The reference period, 2.5931 ns, is ngspice 39's at
// RELTOL=1e-5 and a 10 ps maximum step (ours at those settings: 2.5933 ns). At the
// default tolerances the truncation-error control must keep the period near it for the
// whole run, not let the steps grow and the period drift as the oscillation goes on.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bsim3_models.h"
#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace ring_oscillator_period {

constexpr double kReferencePeriod = 2.5931e-9;

constexpr const char* kModels =
    ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
    ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n";

std::string RingDeck(const char* models = kModels, const char* tran = ".TRAN 0.1n 400n 0 0.1n UIC\n") {
    std::ostringstream deck;
    deck << "Ring oscillator 11\nVDD vdd 0 PULSE(0 5 0 1n 1n 1 2)\nIKICK 0 1 PULSE(0 100u 0 0.1n 0.1n 1n 1)\n";
    for (int k = 1; k <= 11; ++k) {
        const int out = k % 11 + 1;
        deck << "MP" << k << " " << out << " " << k << " vdd vdd P1 L=1u W=4u\n"
             << "MN" << k << " " << out << " " << k << " 0 0 N1 L=1u W=2u\n"
             << "C" << k << " " << out << " 0 10f\n";
    }
    deck << models << tran << ".PRINT TRAN V(1)\n.END\n";
    return deck.str();
}

class RingOscillatorPeriod : public DeckTextRuns {
protected:
    // The times V(1) rises through 2.5 V.
    std::vector<double> Rising() {
        const int v1 = Curve("V(1)");
        if (v1 < 0) return {};
        const std::vector<double> t = Column(v1, -1), v = Column(v1, kAxisY);
        std::vector<double> rising;
        for (size_t i = 1; i < t.size(); ++i)
            if (v[i - 1] < 2.5 && v[i] >= 2.5)
                rising.push_back(t[i - 1] + (2.5 - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]));
        return rising;
    }
};

// Without TOX the level-1 transistors have no gate capacitance: the 10 fF loads alone
// hold charge. ngspice 39 (RELTOL=1e-5, 10 ps steps) gives the period from the 10th to
// the 30th rise: 0.95586 ns.
TEST_F(RingOscillatorPeriod, RingWithoutGateOxide) {
    ASSERT_EQ(Run(RingDeck(".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02)\n"
                           ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03)\n",
                           ".TRAN 0.1n 40n 0 0.1n UIC\n"),
                  0),
              0)
        << AllReports();
    const std::vector<double> rising = Rising();
    ASSERT_GE(rising.size(), 31u);
    EXPECT_NEAR((rising[29] - rising[9]) / 20, 0.95586e-9, 0.035 * 0.95586e-9);
    // From its operating point, every node at the inverters' switching point, the ring
    // runs to the end (a zero pivot on the way is recovered from by ordering again).
    std::string rest = RingDeck(".MODEL N1 NMOS(LEVEL=1 VTO=0.7)\n.MODEL P1 PMOS(LEVEL=1 VTO=-0.7)\n",
                                ".TRAN 0.1n 20n\n");
    rest.replace(rest.find("PULSE(0 5 0 1n 1n 1 2)"), 22, "DC 5");
    rest.replace(rest.find("PULSE(0 100u 0 0.1n 0.1n 1n 1)"), 30, "DC 0");
    ASSERT_EQ(Run(rest, 0), 0) << AllReports();
    const int v1 = Curve("V(1)");
    ASSERT_GE(v1, 0);
    EXPECT_NEAR(Column(v1, -1).back(), 20e-9, 1e-15);
}

TEST_F(RingOscillatorPeriod, StaysNearTheTightReferenceForTheWholeRun) {
    RunAccounting = {.enabled = true};
    const int result = Run(RingDeck(), 0);
    const long orderings = RunAccounting.orderings;
    RunAccounting.enabled = false;
    ASSERT_EQ(result, 0) << AllReports();
    // A time step near 346 ns runs out of iterations and tries again, shorter, from the
    // last accepted point in the order the first factorisation chose: no pivot fails, so
    // the whole run orders once.
    EXPECT_EQ(orderings, 1);
    const int v1 = Curve("V(1)");
    ASSERT_GE(v1, 0);
    const std::vector<double> t = Column(v1, -1), v = Column(v1, kAxisY);
    std::vector<double> rising;  // the times V(1) rises through 2.5 V
    for (size_t i = 1; i < t.size(); ++i)
        if (v[i - 1] < 2.5 && v[i] >= 2.5) rising.push_back(t[i - 1] + (2.5 - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]));
    // 400 ns hold about 150 periods; the first five are the start-up.
    ASSERT_GE(rising.size(), 140u);
    const auto mean_period = [&](size_t first) { return (rising[first + 20] - rising[first]) / 20; };
    const double early = mean_period(5), late = mean_period(rising.size() - 21);
    EXPECT_NEAR(early, kReferencePeriod, 0.035 * kReferencePeriod);
    EXPECT_NEAR(late, kReferencePeriod, 0.035 * kReferencePeriod);
    EXPECT_LT(std::fabs(late - kReferencePeriod), std::fabs(early - kReferencePeriod) + 0.015 * kReferencePeriod);
}

// A ring of the level-1 inverters on a steady 5 V supply, without a kick, with .IC on
// some of its nodes: the operating point holds those nodes (the others follow along the
// chain of inverters) and the transient starts from there.
std::string IcRingDeck(int stages, const std::vector<int>& ic_nodes, const char* tran) {
    std::ostringstream deck;
    deck << "Ring oscillator with .IC\nVDD vdd 0 5\n";
    for (int k = 1; k <= stages; ++k) {
        const int out = k % stages + 1;
        deck << "MP" << k << " " << out << " " << k << " vdd vdd P1 L=1u W=4u\n"
             << "MN" << k << " " << out << " " << k << " 0 0 N1 L=1u W=2u\n"
             << "C" << k << " " << out << " 0 10f\n";
    }
    deck << kModels << ".IC";
    for (size_t i = 0; i < ic_nodes.size(); ++i) deck << " V(" << ic_nodes[i] << ")=" << (i % 2 ? 0 : 5);
    deck << "\n" << tran << ".PRINT TRAN V(1)\n.END\n";
    return deck.str();
}

// Rings with .IC on a few nodes and no UIC run from their operating point, a long chain
// of inverters that Newton alone cannot solve (its iterates overflowed, and the run
// stopped with "Floating point 'overflow'."). 31 stages: ngspice 39 (.TRAN 0.1n 80n 0
// 0.1n) has V(1) rise through 2.5 V for the 4th and the 8th time at 26.1494 and 55.9315 ns
// with .IC on nodes 1 and 2, at 27.6038 and 57.3619 ns with .IC on nodes 5, 6 and 20. 301
// stages with .IC on two nodes run to the end. At 501 stages V(1) falls at once (node 501
// drives it low) and rises when that edge has run round the ring, half a period later:
// at 60.2403 ns in ngspice 39 (.TRAN 0.1n 70n). (There GMIN stepping put its conductance
// on the pivots the last ordering took off the diagonal and stalled on solutions of
// another circuit until the iterates ran away.)
TEST_F(RingOscillatorPeriod, RingsWithInitialConditionsOnSomeNodes) {
    const struct {
        int stages;
        std::vector<int> ic_nodes;
        double fourth, eighth;  // ngspice's rises, ns
        double first;           // ngspice's first rise, ns, without the 4th and 8th
    } cases[] = {{31, {1, 2}, 26.1494, 55.9315, 0},
                 {31, {5, 6, 20}, 27.6038, 57.3619, 0},
                 {301, {1, 2}, 0, 0, 0},
                 {501, {1, 2}, 0, 0, 60.2403}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stages << " stages, .IC on " << c.ic_nodes.size() << " nodes");
        const bool timed = c.fourth > 0;
        const char* tran = timed ? ".TRAN 0.1n 80n 0 0.1n\n" : c.first > 0 ? ".TRAN 0.1n 62n\n" : ".TRAN 0.1n 10n\n";
        const double end = timed ? 80e-9 : c.first > 0 ? 62e-9 : 10e-9;
        ASSERT_EQ(Run(IcRingDeck(c.stages, c.ic_nodes, tran), 0), 0) << AllReports();
        const std::vector<double> rising = Rising();
        const int v1 = Curve("V(1)");
        ASSERT_GE(v1, 0);
        EXPECT_NEAR(Column(v1, -1).back(), end, 1e-15);
        if (c.first > 0) {
            ASSERT_EQ(rising.size(), 1u);
            EXPECT_NEAR(rising[0], c.first * 1e-9, 0.003 * c.first * 1e-9);
        }
        if (!timed) continue;
        ASSERT_GE(rising.size(), 8u);
        EXPECT_NEAR((rising[7] - rising[3]) / 4, (c.eighth - c.fourth) / 4 * 1e-9, 0.005 * (c.eighth - c.fourth) / 4 * 1e-9);
        EXPECT_NEAR(rising[3], c.fourth * 1e-9, 0.1e-9);
    }
}

// Eleven BSIM3 (level 8, 0.18 um) inverters started from alternate levels by .IC, run
// for 20 ns at a 10 ps maximum step. ngspice 39 at the same step (RELTOL=1e-4) has V(r1)
// rise through 0.9 V at these times (ns) after the start-up's crossing; ours agree
// within a picosecond.
TEST_F(RingOscillatorPeriod, Bsim3RingCrossesWhereNgspiceDoes) {
    const double ngspice[] = {0.8907, 1.7574, 2.6241, 3.4908, 4.3576, 5.2243, 6.0910, 6.9578, 7.8244,
                              8.6912, 9.5579, 10.4246, 11.2913, 12.1581, 13.0248, 13.8915, 14.7583,
                              15.6250, 16.4917, 17.3584, 18.2252, 19.0918, 19.9586};
    std::ostringstream deck;
    deck << "BSIM3 ring oscillator 11\n" << kBsim3Models << "VDD vdd 0 1.8\n";
    for (int k = 1; k <= 11; ++k) {
        const int out = k % 11 + 1;
        deck << "MN" << k << " r" << out << " r" << k << " 0 0 bn W=0.5u L=0.18u AD=0.25p AS=0.25p PD=1.5u PS=1.5u\n"
             << "MP" << k << " r" << out << " r" << k << " vdd vdd bp W=1.2u L=0.18u AD=0.6p AS=0.6p PD=2.2u PS=2.2u\n"
             << "CW" << k << " r" << out << " 0 2f\n";
    }
    deck << ".IC";
    for (int k = 1; k <= 11; ++k) deck << " V(r" << k << ")=" << (k % 2 ? "0" : "1.8");
    deck << "\n.TRAN 10p 20n 0 10p\n.PRINT TRAN V(r1)\n.END\n";
    ASSERT_EQ(Run(deck.str(), 0), 0) << AllReports();
    const int v1 = Curve("V(R1)");
    ASSERT_GE(v1, 0);
    const std::vector<double> t = Column(v1, -1), v = Column(v1, kAxisY);
    std::vector<double> rising;
    for (size_t i = 1; i < t.size(); ++i)
        if (v[i - 1] < 0.9 && v[i] >= 0.9) rising.push_back(t[i - 1] + (0.9 - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]));
    ASSERT_EQ(rising.size(), std::size(ngspice) + 1);
    for (size_t k = 0; k < std::size(ngspice); ++k) EXPECT_NEAR(rising[k + 1] * 1e9, ngspice[k], 0.005) << k;
}

// Rings of 17 and 25 BSIM3 inverters closed through a 0.5 V source, started from their
// operating point (the stages at their switching points, the last few pulled off it by
// the source) with no kick: the rest is unstable and the ring must break out of it and
// oscillate to the end. ngspice 39 (.TRAN 10p 20n) has V(r1) rise through 0.9 V with
// these mean periods from its 3rd to its 11th rise: 1.36341 ns and 1.99373 ns. (The
// operating point's pivots at the first steps solved to garbage and the run stopped with
// "Internal time step too small"; a stage moved a little by the solution kept its last
// evaluation, so the ring never left its rest.)
TEST_F(RingOscillatorPeriod, Bsim3RingsLeaveTheirOperatingPoint) {
    const struct {
        int stages;
        double period;
    } cases[] = {{17, 1.36341e-9}, {25, 1.99373e-9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stages);
        std::ostringstream deck;
        deck << "BSIM3 ring with a source in the loop\n" << kBsim3Models << "VDD vdd 0 1.8\n";
        for (int k = 1; k <= c.stages; ++k) {
            const std::string out = k < c.stages ? "r" + std::to_string(k + 1) : std::string("rx");
            deck << "MN" << k << " " << out << " r" << k << " 0 0 bn W=0.5u L=0.18u AD=0.25p AS=0.25p PD=1.5u PS=1.5u\n"
                 << "MP" << k << " " << out << " r" << k
                 << " vdd vdd bp W=1.2u L=0.18u AD=0.6p AS=0.6p PD=2.2u PS=2.2u\n"
                 << "CW" << k << " " << out << " 0 2f\n";
        }
        deck << "VLOOP rx r1 0.5\n.TRAN 10p 20n 0 10p\n.PRINT TRAN V(r1)\n.END\n";
        ASSERT_EQ(Run(deck.str(), 0), 0) << AllReports();
        const int v1 = Curve("V(R1)");
        ASSERT_GE(v1, 0);
        const std::vector<double> t = Column(v1, -1), v = Column(v1, kAxisY);
        EXPECT_NEAR(t.back(), 20e-9, 1e-15);
        std::vector<double> rising;
        for (size_t i = 1; i < t.size(); ++i)
            if (v[i - 1] < 0.9 && v[i] >= 0.9)
                rising.push_back(t[i - 1] + (0.9 - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]));
        // The first rise is the start-up's; then eight periods.
        ASSERT_GE(rising.size(), 10u);
        EXPECT_NEAR((rising[9] - rising[1]) / 8, c.period, 0.002 * c.period);
    }
}

}  // namespace ring_oscillator_period
}  // namespace ob7
