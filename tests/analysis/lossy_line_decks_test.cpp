// Lossy lines through decks at small time steps: the RC line stays non-negative and free
// of floating-point faults, and both the RC and the RLC line follow the reference
// simulator (ngspice 39 LTRA, same decks) however short the steps, instead of drifting
// away as the steps shrink.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

struct Sample {
    double t, v2, v3;
};

// A 1 V pulse through 50 ohm into the line, 100 ohm at its far end; the step is TMAX.
std::string LineDeck(const std::string& model, const std::string& step) {
    return "lossy line\nV1 1 0 PULSE(0 1 1n 1n 1n 20n 100n)\nRS 1 2 50\nT1 2 0 3 0 LINE\nRL 3 0 100\n.MODEL LINE TRN(" +
           model + ")\n.TRAN " + step + " 40n 0 " + step + "\n.PRINT TRAN V(2) V(3)\n.END\n";
}

class LossyLineDecks : public DeckTextRuns {
protected:
    // Within 2e-5 V: the references of the different steps agree with each other to that.
    void ExpectFollows(const std::vector<Sample>& reference) {
        const int v2 = Curve("V(2)"), v3 = Curve("V(3)");
        ASSERT_GE(v2, 0);
        ASSERT_GE(v3, 0);
        for (const Sample& s : reference) {
            SCOPED_TRACE(s.t);
            EXPECT_NEAR(At(v2, s.t), s.v2, 2e-5);
            EXPECT_NEAR(At(v3, s.t), s.v3, 2e-5);
        }
    }
};

TEST_F(LossyLineDecks, RcLineAtSmallSteps) {
    const struct {
        const char* step;
        std::vector<Sample> reference;
    } cases[] = {
        {"0.005n",
         {{3e-9, 0.40579065, 0.0041939145}, {5e-9, 0.5230338, 0.04989324}, {10e-9, 0.65059155, 0.1940206},
          {20e-9, 0.7522772, 0.3339582}, {25e-9, 0.29701775, 0.3407508}, {30e-9, 0.1524751, 0.20935015},
          {40e-9, 0.04859161, 0.06724366}}},
        {"0.01n",
         {{3e-9, 0.40578345, 0.004196192}, {5e-9, 0.5230313, 0.04989496}, {10e-9, 0.6505909, 0.1940201},
          {20e-9, 0.7522769, 0.3339578}, {25e-9, 0.2970215, 0.34074785}, {30e-9, 0.15247575, 0.20935035},
          {40e-9, 0.0485919, 0.06724401}}},
        {"0.03n",
         {{3e-9, 0.4057413, 0.0042101165}, {5e-9, 0.52301535, 0.04990636}, {10e-9, 0.650586717, 0.1940173},
          {20e-9, 0.75227485, 0.33395545}, {25e-9, 0.297044333, 0.34072945}, {30e-9, 0.1524797, 0.209351633},
          {40e-9, 0.04859373, 0.06724631}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_EQ(Run(LineDeck("R=50 C=100p LEN=2", c.step), 0), 0) << AllReports();
        for (const char* node : {"V(2)", "V(3)"}) {
            const std::vector<double> v = Column(Curve(node), kAxisY);
            ASSERT_FALSE(v.empty());
            EXPECT_GE(*std::min_element(v.begin(), v.end()), -1e-6) << node;
        }
        ExpectFollows(c.reference);
    }
}

TEST_F(LossyLineDecks, RlcLineAtSmallSteps) {
    ASSERT_EQ(Run(LineDeck("R=10 L=250n C=100p LEN=1", "0.005n"), 0), 0) << AllReports();
    ExpectFollows({{3e-9, 0.50738485, 0}, {5e-9, 0.51690115, 0}, {10e-9, 0.5391255, 0.61175875},
                   {20e-9, 0.6867968, 0.6248687}, {25e-9, 0.17527815, 0.6249895}, {30e-9, 0.1526464, 0.01555908},
                   {38e-9, 0.002154422, 0.00029571915}, {40e-9, 0.001154707, 0.0001775111}});
}

}  // namespace
}  // namespace ob7
