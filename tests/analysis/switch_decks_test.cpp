// The voltage-controlled switch between its on and off controls: every sweep point and
// time point takes the resistance of its own control, not that of the point before.

#include <gtest/gtest.h>

#include <cmath>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class SwitchDecks : public DeckTextRuns {};

// RON = 1, ROFF = 1 Meg, VON = 1, VOFF = 0: ln R is the cubic through ln RON and ln ROFF
// with zero slopes at the controls. 1 V through the switch into 1 ohm.
double LoadVoltage(double control) {
    const double ron = 1, roff = 1e6, d = 1, y = control - 0.5;
    double r = roff;
    if (control >= 1) r = ron;
    else if (control > 0) {
        const double lr = std::log(ron / roff);
        r = std::exp(std::log(std::sqrt(ron * roff)) + 3 * lr * y / (2 * d) - 2 * lr * y * y * y / (d * d * d));
    }
    return 1 / (r + 1);
}

const char* const kSwitch = "VS s 0 DC 1\nS1 s o c 0 SW\nRL o 0 1\n.MODEL SW VSWITCH(RON=1 ROFF=1MEG VON=1 VOFF=0)\n";

TEST_F(SwitchDecks, EverySweepPointTakesItsOwnResistance) {
    const std::string deck = std::string("switch sweep\nVC c 0 DC 0\n") + kSwitch + ".DC VC 0 1 0.05\n.PRINT DC V(o)\n";
    ASSERT_EQ(Run(deck + ".END\n", 2), 0) << AllReports();
    const int k = Curve("V(O)");
    ASSERT_GE(k, 0);
    const std::vector<double> x = Column(k, -1), v = Column(k, kAxisY);
    ASSERT_EQ(v.size(), 21u);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], LoadVoltage(x[i]), 1e-3 * LoadVoltage(x[i])) << x[i];
}

TEST_F(SwitchDecks, EveryTimePointTakesItsOwnResistance) {
    const std::string deck = std::string("switch ramp\nVC c 0 PWL(0 0 1u 1)\n") + kSwitch + ".TRAN 10n 1u\n";
    ASSERT_EQ(Run(deck + ".PRINT TRAN V(o) V(c)\n.END\n", 0), 0) << AllReports();
    const int k = Curve("V(O)"), c = Curve("V(C)");
    ASSERT_GE(k, 0);
    ASSERT_GE(c, 0);
    const std::vector<double> control = Column(c, kAxisY), v = Column(k, kAxisY);
    ASSERT_GT(v.size(), 50u);
    for (size_t i = 0; i < v.size(); ++i)
        EXPECT_NEAR(v[i], LoadVoltage(control[i]), 1e-3 * LoadVoltage(control[i])) << control[i];
}

// A switch whose control is its own current: RON = 100, ROFF = 10k, on at 1 mA, off at 0,
// in series with 10k. The current i at each source voltage solves V = i (10k + R(i)), found
// here by bisection (i (10k + R(i)) rises with i for these values).
double OwnCurrent(double v) {
    auto resistance = [](double i) {
        if (i >= 1e-3) return 100.0;
        if (i <= 0) return 1e4;
        const double lr = std::log(100.0 / 1e4), d = 1e-3, y = i - 0.5e-3;
        return std::exp(std::log(std::sqrt(100.0 * 1e4)) + 3 * lr * y / (2 * d) - 2 * lr * y * y * y / (d * d * d));
    };
    double lo = 0, hi = v / 1e4;
    for (int k = 0; k < 200; ++k) {
        const double i = (lo + hi) / 2;
        (i * (1e4 + resistance(i)) < v ? lo : hi) = i;
    }
    return (lo + hi) / 2;
}

// The current switch with its own sense source, and the voltage switch sensing the drop
// across its own series resistor (1k: 1 V at 1 mA): Newton converges at every sweep point.
TEST_F(SwitchDecks, ASwitchControlledByItsOwnCurrentConverges) {
    const char* const decks[] = {
        "current switch\nV1 1 0 DC 0\nR1 1 2 10K\nVS 2 3 0\nW1 3 0 VS SW\n"
        ".MODEL SW ISWITCH(RON=100 ROFF=10K ION=1M IOFF=0)\n.DC V1 0 15 0.25\n.PRINT DC I(R1)\n.END\n",
        "voltage switch\nV1 1 0 DC 0\nR1 1 2 9K\nRS 2 3 1K\nS1 3 0 2 3 SW\n"
        ".MODEL SW VSWITCH(RON=100 ROFF=10K VON=1 VOFF=0)\n.DC V1 0 15 0.25\n.PRINT DC I(R1)\n.END\n",
    };
    for (const char* deck : decks) {
        SCOPED_TRACE(deck);
        ASSERT_EQ(Run(deck, 2), 0) << AllReports();
        EXPECT_TRUE(AllReports().empty()) << AllReports();
        const int k = Curve("I(R1)");
        ASSERT_GE(k, 0);
        const std::vector<double> x = Column(k, -1), i = Column(k, kAxisY);
        ASSERT_EQ(i.size(), 61u);
        for (size_t n = 0; n < i.size(); ++n) EXPECT_NEAR(i[n], OwnCurrent(x[n]), 1e-4 * OwnCurrent(x[n]) + 1e-12) << x[n];
    }
}

}  // namespace
}  // namespace ob7
