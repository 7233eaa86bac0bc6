// Each analysis of a deck says in the status bar's prompt that it is running.

#include <gtest/gtest.h>

#include <algorithm>

#include "deck_text_runs.h"
#include "sim/engine/run_control.h"

namespace ob7 {
namespace {

// Kept at namespace scope so that the hook lambda in SetUp can append to it without a capture;
// since it outlives each test, it is emptied there and again before each case.
std::vector<std::string> Prompts;

class RunningPrompt : public DeckTextRuns {
protected:
    void SetUp() override {
        DeckTextRuns::SetUp();
        Prompts.clear();
        RunView.show_prompt = [](const std::string& text) { Prompts.push_back(text); };
    }
    void TearDown() override {
        // Unhooked before the base class tears down, so no later prompt is recorded.
        RunView.show_prompt = nullptr;
        DeckTextRuns::TearDown();
    }
};

TEST_F(RunningPrompt, EachAnalysisNamesItself) {
    const struct {
        int kind;
        const char* prompt;
    } cases[] = {{0, "Running Transient Analysis."}, {1, "Running AC Analysis."}, {2, "Running DC Analysis."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        Prompts.clear();
        // The deck holds all three analysis statements, so c.kind alone decides which prompt is
        // due.
        ASSERT_EQ(Run("rc\nV1 1 0 DC 1 AC 1\nR1 1 2 1k\nC1 2 0 1n\n.TRAN 0.1u 1u\n.AC DEC 2 1k 10k\n"
                      ".DC V1 0 1 0.5\n.PRINT TRAN V(2)\n.PRINT AC VM(2)\n.PRINT DC V(2)\n.END\n",
                      c.kind),
                  0)
            << AllReports();
        // A search, so other prompts may come before or after the expected one.
        EXPECT_NE(std::find(Prompts.begin(), Prompts.end(), c.prompt), Prompts.end());
    }
}

}  // namespace
}  // namespace ob7
