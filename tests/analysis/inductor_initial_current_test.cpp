// Inductors with an initial current in a transient: the operating point holds the current,
// and the time steps, which load the operating point's matrix, stamp the inductor's
// entries there (they once ran past the end of its element trail and crashed).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class InductorInitialCurrent : public TextCircuitHome {};

// 1 V through 1 kOhm into 1 mH that starts at 0.2 mA: i(t) = 1 mA - 0.8 mA exp(-t / 1 us).
TEST_F(InductorInitialCurrent, RlStepFollowsItsClosedForm) {
    TextCircuitAnalysis deck;
    deck.OpenText((home / "rl.cir").string(),
                  "rl\nV1 1 0 1\nR1 1 2 1K\nL1 2 0 1M IC=0.2M\n.TRAN 0.1U 5U\n.PLOT TRAN I(L1)\n.END\n");
    ASSERT_EQ(deck.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = deck.LastRun()->plot;
    const int n = plot.RunPointCount(0, 0);
    ASSERT_GT(n, 20);
    EXPECT_NEAR(plot.RunPointValue(0, 0, 0, kAxisY), 0.2e-3, 1e-12);
    for (int i = 0; i < n; ++i) {
        const double t = plot.RunPointValue(0, 0, i, kAxisX);
        SCOPED_TRACE(t);
        EXPECT_NEAR(plot.RunPointValue(0, 0, i, kAxisY), 1e-3 - 0.8e-3 * std::exp(-t / 1e-6), 5e-6);
    }
}

// The 13-byte deck a fuzzer found: one inductor with an initial current into a node that
// nothing else touches. Held at that current in the operating point, the inductor leaves
// the node without a path to ground: the compile says so instead of crashing.
TEST_F(InductorInitialCurrent, LoneInductorWithInitialCurrentIsReported) {
    TextCircuitAnalysis deck;
    deck.OpenText((home / "deck.cir").string(), "\nL 2 0 1 IC=5");
    EXPECT_EQ(deck.RunAnalysis(0), 15055);
    ASSERT_EQ(reports.size(), 1u) << AllReports();
    EXPECT_NE(reports[0].find("Node 2 has no DC path to ground."), std::string::npos) << reports[0];
}

}  // namespace
}  // namespace ob7
