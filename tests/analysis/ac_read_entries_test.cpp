// An AC sweep whose outputs read a node or two solves each point after the first for the
// entries they read and those these depend on: the printed values are those of the whole
// solution.

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "all_pass_chain_deck.h"
#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

class AcReadEntries : public DeckTextRuns {
protected:
    void RunCounted(const std::string& deck) {
        RunAccounting = {.enabled = true};
        const int result = Run(deck, 1);
        partial_ = RunAccounting.partial_ac_solutions;
        RunAccounting.enabled = false;
        ASSERT_EQ(result, 0) << AllReports();
    }
    std::vector<double> Values(const std::string& y) {
        const int c = Curve(y);
        EXPECT_GE(c, 0) << y;
        return c < 0 ? std::vector<double>{} : Column(c, kAxisY);
    }
    long partial_ = 0;
};

// The output phasor is ngspice's.
TEST_F(AcReadEntries, PointsAfterTheFirstSolveForTheNodePrinted) {
    RunCounted(AllPassChainDeck("VR(x4) VI(x4)"));
    EXPECT_EQ(partial_, 8);
    const std::complex<double>* reference = kAllPassChainOutput;
    const std::vector<double> re = Values("RE(V(X4))"), im = Values("IM(V(X4))");
    ASSERT_EQ(re.size(), 9u);
    ASSERT_EQ(im.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(re[i], reference[i].real(), 1e-6) << i;
        EXPECT_NEAR(im[i], reference[i].imag(), 1e-6) << i;
    }
}

// Each node printed alone needs steps of its own: its values are those of a run that
// prints the four together, bit for bit.
TEST_F(AcReadEntries, NodePrintedAloneHasTheBitsOfTheNodesTogether) {
    RunCounted(AllPassChainDeck("VR(x1) VR(x2) VR(x3) VR(x4)"));
    std::vector<std::vector<double>> together;
    for (int k = 1; k <= 4; ++k) together.push_back(Values("RE(V(X" + std::to_string(k) + "))"));
    for (int k = 1; k <= 4; ++k) {
        const std::string x = "x" + std::to_string(k);
        RunCounted(AllPassChainDeck("VR(" + x + ")"));
        EXPECT_EQ(partial_, 8) << x;
        const std::vector<double> alone = Values("RE(V(X" + std::to_string(k) + "))");
        ASSERT_EQ(alone.size(), 9u) << x;
        ASSERT_EQ(together[size_t(k) - 1].size(), 9u) << x;
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i], together[size_t(k) - 1][i]) << x << " " << i;
    }
}

}  // namespace
}  // namespace ob7
