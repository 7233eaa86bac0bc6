// A matrix loaded with the very values it was last factored from keeps its factors: a
// linear circuit at an unchanged step factors once, and its answers are those of a
// factorisation at every step. A value that moves (a resistance given as a function of
// time, a diode) is factored afresh.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

class KeptFactors : public DeckTextRuns {
protected:
    // Runs the transient with accounting on; the factorisations made and those kept.
    void RunCounted(const std::string& deck) {
        RunAccounting = {.enabled = true};
        const int result = Run(deck, 0);
        solves_ = RunAccounting.real_solves, kept_ = RunAccounting.factors_kept;
        RunAccounting.enabled = false;
        ASSERT_EQ(result, 0) << AllReports();
    }
    long solves_ = 0, kept_ = 0;
};

// An RC low-pass stepped at t = 0 and run at a step ceiling far below its time constant:
// wherever two steps are the same, so is the matrix.
TEST_F(KeptFactors, FixedStepLinearCircuitFactorsOnce) {
    RunCounted("RC\nV1 1 0 PULSE(0 1 0 1p 1p 1 2)\nR1 1 2 1k\nC1 2 0 1n\n.TRAN 10n 5u 0 10n\n.PRINT TRAN V(2)\n.END\n");
    EXPECT_GT(kept_, solves_ / 3) << kept_ << " of " << solves_;
    const int k = Curve("V(2)");
    ASSERT_GE(k, 0);
    for (double t : {0.5e-6, 1e-6, 3e-6}) EXPECT_NEAR(At(k, t), 1 - std::exp(-t / 1e-6), 2e-4) << t;
}

// The divider's lower resistance grows with time: every step's matrix is new, and the
// output follows R2 / (R1 + R2) at each point.
TEST_F(KeptFactors, ResistanceThatMovesIsFactoredAfresh) {
    RunCounted("Divider\nV1 1 0 1\nR1 1 2 1k\nR2 2 0 {1k+1e9*T}\n.TRAN 10n 1u 0 10n\n.PRINT TRAN V(2)\n.END\n");
    const int k = Curve("V(2)");
    ASSERT_GE(k, 0);
    for (double t : {0.2e-6, 0.5e-6, 1e-6}) {
        const double r2 = 1e3 + 1e9 * t;
        EXPECT_NEAR(At(k, t), r2 / (1e3 + r2), 1e-5) << t;  // a stale factorisation is 1e-3 off
    }
    EXPECT_LT(kept_, solves_ / 2) << kept_ << " of " << solves_;
}

}  // namespace
}  // namespace ob7
