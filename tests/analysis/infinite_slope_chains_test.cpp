// Chains of function sources whose formulas have an infinite slope at 0 (a square root of
// the input's magnitude), which the inputs reach: at every point of a DC sweep through 0
// and along a sine through 0. The slope there is no linearisation; the runs stopped with a
// singular matrix, an invalid operation or no convergence. ngspice 39 runs them all.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

using InfiniteSlopeChains = DeckTextRuns;

constexpr int kRootChainStages = 12;

// The function's text with V(x<k-1>) for every X.
std::string StageFormula(const std::string& function, int k) {
    std::string f = function;
    const std::string in = "V(x" + std::to_string(k - 1) + ")";
    for (size_t at = f.find('X'); at != std::string::npos; at = f.find('X', at + in.size())) f.replace(at, 1, in);
    return f;
}

TEST_F(InfiniteSlopeChains, DcSweepThroughTheRoot) {
    struct Case {
        const char* function;
        double (*stage)(double);
    } cases[] = {{"sqrt(abs(X))", [](double x) { return std::sqrt(std::fabs(x)); }},
                 {"0.5*X+0.1*sqrt(abs(X))", [](double x) { return 0.5 * x + 0.1 * std::sqrt(std::fabs(x)); }},
                 {"X*X/(1+abs(X))+0.2*sqrt(abs(X))",
                  [](double x) { return x * x / (1 + std::fabs(x)) + 0.2 * std::sqrt(std::fabs(x)); }},
                 // A real square root is of the magnitude; its slope below 0 is the
                 // derivative's division by zero, which swamped the value (0 came out).
                 {"sqrt(X)", [](double x) { return std::sqrt(std::fabs(x)); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        std::ostringstream deck;
        deck << "Chain through a root\nVIN x0 0 DC 0\n";
        for (int k = 1; k <= kRootChainStages; ++k)
            deck << "E" << k << " x" << k << " 0 VALUE={" << StageFormula(c.function, k) << "}\nR" << k << " x" << k
                 << " 0 1k\n";
        deck << ".DC VIN -1 1 0.25\n.PRINT DC V(x" << kRootChainStages << ")\n.END\n";
        ASSERT_EQ(Run(deck.str(), 2, "dc"), 0) << AllReports();
        const int out = Curve("V(X" + std::to_string(kRootChainStages) + ")");
        ASSERT_GE(out, 0);
        const std::vector<double> in = Column(out, -1), v = Column(out, kAxisY);
        ASSERT_EQ(v.size(), 9u);
        for (size_t i = 0; i < v.size(); ++i) {
            double expected = in[i];
            for (int k = 0; k < kRootChainStages; ++k) expected = c.stage(expected);
            EXPECT_NEAR(v[i], expected, 1e-4) << "VIN=" << in[i];
        }
    }
}

TEST_F(InfiniteSlopeChains, SineThroughTheRoot) {
    std::ostringstream deck;
    deck << "Chain through a root\nVIN x0 0 SIN(0 1 5k)\n";
    for (int k = 1; k <= 20; ++k)
        deck << "B" << k << " y" << k << " 0 V=" << StageFormula("0.5*X+0.1*sqrt(abs(X))", k) << "\nR" << k << " y" << k
             << " x" << k << " 1k\nC" << k << " x" << k << " 0 1n\n";
    deck << ".TRAN 0.2u 400u 0 0.2u\n.PRINT TRAN V(x2) V(x20)\n.END\n";
    ASSERT_EQ(Run(deck.str(), 0, "tran"), 0) << AllReports();
    // ngspice's values at 0.25 ms.
    const int x2 = Curve("V(X2)"), x20 = Curve("V(X20)");
    ASSERT_GE(x2, 0);
    ASSERT_GE(x20, 0);
    EXPECT_NEAR(At(x2, 0.25e-3), 0.3765404, 1e-3);
    EXPECT_NEAR(At(x20, 0.25e-3), 0.0406879, 1e-4);
}

}  // namespace
}  // namespace ob7
