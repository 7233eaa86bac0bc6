// Eleven level-1 CMOS inverters in a ring, started from rest by a current kick, run for
// 400 ns at the default tolerances. The reference period, 2.5931 ns, is ngspice 39's at
// RELTOL=1e-5 and a 10 ps maximum step (ours at those settings: 2.5933 ns). At the
// default tolerances the truncation-error control must keep the period near it for the
// whole run, not let the steps grow and the period drift as the oscillation goes on.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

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
    RunAccounting.enabled = true;
    ResetRunAccounting();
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

}  // namespace
}  // namespace ob7
