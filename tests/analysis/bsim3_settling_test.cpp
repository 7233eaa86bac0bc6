// A chain of BSIM3 inverters after one input edge: at any time a few stages switch and
// the rest rest at a rail or settle towards one, within VNTOL of where they were last
// computed. Those keep their evaluation (moved along its
// partials) instead of being computed afresh in each load. The crossings are ngspice
// 39's (the same deck, .TRAN 2p 3n 0 2p, MEAS ... WHEN V(x)=0.9): 109.471 ps (a1
// falling), 462.214 ps (a12 rising) and 837.928 ps (a24 rising); a12 is 1.555427 V at
// 500 ps.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "deck_text_runs.h"
#include "devices/bsim3_cards.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

constexpr int kStages = 24;

std::string Card(const char* name, const char* type, const bsim3_cards::Params& params) {
    std::ostringstream card;
    card << ".model " << name << " " << type << " LEVEL=8";
    for (const auto& [key, value] : params) card << " " << key << "=" << value;
    return card.str() + "\n";
}

std::string InverterChain() {
    std::ostringstream deck;
    deck << "BSIM3 inverter chain\n"
         << Card("bn", "nmos", bsim3_cards::kNmosCard) << Card("bp", "pmos", bsim3_cards::kPmosCard)
         << "VDD vdd 0 1.8\nVIN a0 0 PWL(0 0 50p 0 100p 1.8)\n";
    for (int k = 1; k <= kStages; ++k)
        deck << "MN" << k << " a" << k << " a" << k - 1 << " 0 0 bn W=" << 0.4 * (1 + k % 3) << "u L=0.18u\n"
             << "MP" << k << " a" << k << " a" << k - 1 << " vdd vdd bp W=" << (1 + k % 3) << "u L=0.18u\n"
             << "CL" << k << " a" << k << " 0 " << 1 + k % 2 << "f\n";
    deck << ".TRAN 2p 3n 0 2p\n.PRINT TRAN V(a1) V(a12) V(a24)\n.END\n";
    return deck.str();
}

using Bsim3Settling = DeckTextRuns;

TEST_F(Bsim3Settling, SettledStagesAreNotComputedAfresh) {
    struct Accounting {
        Accounting() { RunAccounting = {.enabled = true}; }
        ~Accounting() { RunAccounting.enabled = false; }
    } accounting;
    ASSERT_EQ(Run(InverterChain(), 0), 0) << AllReports();
    const double device_points = 2.0 * kStages * deck_.AcceptedPoints();
    ASSERT_GT(device_points, 0);
    // Every device computed afresh in the first two loads of a point would be 2 a point;
    // kept only where the solver's rounding alone moved them, 0.8; with the moves 0.36.
    EXPECT_LT(RunAccounting.bsim3_evaluations / device_points, 0.5);

    // The first time the curve crosses 0.9 V, linear between its points.
    const auto crossing = [&](const char* y) {
        const int curve = Curve(y);
        const std::vector<double> t = Column(curve, -1), v = Column(curve, kAxisY);
        for (size_t i = 1; i < t.size(); ++i)
            if ((v[i - 1] - 0.9) * (v[i] - 0.9) <= 0 && v[i] != v[i - 1])
                return t[i - 1] + (t[i] - t[i - 1]) * (0.9 - v[i - 1]) / (v[i] - v[i - 1]);
        return -1.0;
    };
    EXPECT_NEAR(crossing("V(A1)"), 109.471e-12, 0.5e-12);
    EXPECT_NEAR(crossing("V(A12)"), 462.214e-12, 0.5e-12);
    EXPECT_NEAR(crossing("V(A24)"), 837.928e-12, 0.5e-12);
    EXPECT_NEAR(At(Curve("V(A12)"), 500e-12), 1.555427, 5e-3);
}

}  // namespace
}  // namespace ob7
