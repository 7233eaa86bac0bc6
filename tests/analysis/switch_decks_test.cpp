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

}  // namespace
}  // namespace ob7
