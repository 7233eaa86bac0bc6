// Decks of the kind other simulators' example and test collections hold, in this dialect,
// read, compiled and run as the batch runs them: each against ngspice 39's results of the
// same deck (stored here) or a closed form.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class OtherSimulatorDecks : public DeckTextRuns {};

// Controlled-source gains and POLY coefficients given as parameters and subcircuit
// parameters, as op-amp and transformer macro models write them. With V1 = x:
// I(VS) = x/500, so V(2) = 2x, V(3) = x, V(5) = V(6) = 4x, V(7) = 2 + x and the
// subcircuit's output 5x.
TEST_F(OtherSimulatorDecks, ParametersAsControlledSourceGains) {
    const std::string deck =
        "parameters as gains\n.PARAM RATIO=2 GM=1m\nV1 1 0 DC 1.5\nR1 1 0 1k\n"
        "E1 2 0 1 0 {RATIO}\nR2 2 0 1k\nG1 0 3 1 0 {GM}\nR3 3 0 1k\nVS 1 4 DC 0\nR4 4 0 500\n"
        "F1 0 5 VS {RATIO}\nR5 5 0 1k\nH1 6 0 VS {RATIO*1k}\nR6 6 0 1k\n"
        "E2 7 0 POLY(1) 1 0 {RATIO} {GM*1k}\nR7 7 0 1k\n"
        ".SUBCKT AMP IN OUT PARAMS: GAIN=1\nEA OUT 0 IN 0 {GAIN}\n.ENDS\nX1 1 9 AMP PARAMS: GAIN=5\nR9 9 0 1k\n"
        ".DC V1 1 2 0.5\n.PRINT DC V(2) V(3) V(5) V(6) V(7) V(9)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const struct {
        const char* curve;
        double gain, offset;
    } cases[] = {{"V(2)", 2, 0}, {"V(3)", 1, 0}, {"V(5)", 4, 0}, {"V(6)", 4, 0},
                 {"V(7)", 1, 2}, {"V(9)", 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        const int k = Curve(c.curve);
        ASSERT_GE(k, 0);
        const std::vector<double> x = Column(k, -1), y = Column(k, kAxisY);
        ASSERT_EQ(y.size(), 3u);
        for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.gain * x[i] + c.offset, 1e-9);
    }
}

}  // namespace
}  // namespace ob7
