// Inductors with an initial current in a transient: it applies where the transient starts
// from the initial conditions (UIC); an operating point takes the inductor as a short, as
// other SPICE programs do. The time steps, which load the operating point's matrix, stamp
// the inductor's entries there (they once ran past the end of its element trail and
// crashed).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class InductorInitialCurrent : public TextCircuitHome {};

// 1 V through 1 kOhm into 1 mH that starts at 0.2 mA with UIC: i(t) = 1 mA - 0.8 mA
// exp(-t / 1 us). Without UIC the operating point's 1 mA stands (ngspice 39 alike).
TEST_F(InductorInitialCurrent, RlStepFollowsItsClosedForm) {
    for (bool uic : {true, false}) {
        SCOPED_TRACE(uic);
        TextCircuitAnalysis deck;
        deck.OpenText((home / "rl.cir").string(), std::string("rl\nV1 1 0 1\nR1 1 2 1K\nL1 2 0 1M IC=0.2M\n.TRAN 0.1U 5U") +
                                                       (uic ? " UIC" : "") + "\n.PLOT TRAN I(L1)\n.END\n");
        ASSERT_EQ(deck.RunAnalysis(0), 0) << AllReports();
        AnalysisPlot& plot = deck.LastRun()->plot;
        const int n = plot.RunPointCount(0, 0);
        ASSERT_GT(n, 20);
        // The operating point's row at 0 s (a run from the initial conditions has none).
        if (!uic) {
            EXPECT_EQ(plot.RunPointValue(0, 0, 0, kAxisX), 0.0);
        }
        EXPECT_NEAR(plot.RunPointValue(0, 0, 0, kAxisY), uic ? 0.2e-3 : 1e-3, uic ? 1e-6 : 1e-12);
        for (int i = 0; i < n; ++i) {
            const double t = plot.RunPointValue(0, 0, i, kAxisX);
            SCOPED_TRACE(t);
            EXPECT_NEAR(plot.RunPointValue(0, 0, i, kAxisY), uic ? 1e-3 - 0.8e-3 * std::exp(-t / 1e-6) : 1e-3, 5e-6);
        }
    }
}

// The 13-byte deck a fuzzer found: one inductor with an initial current into a node that
// nothing else touches. The inductor is the node's path to ground: the run goes through.
TEST_F(InductorInitialCurrent, LoneInductorWithInitialCurrentRuns) {
    TextCircuitAnalysis deck;
    deck.OpenText((home / "deck.cir").string(), "\nL 2 0 1 IC=5");
    EXPECT_EQ(deck.RunAnalysis(0), 0) << AllReports();
    EXPECT_TRUE(reports.empty()) << AllReports();
}

}  // namespace
}  // namespace ob7
