// A transient whose deck names no time range proposes one from its parts: five of its
// largest RC or L/R time constants, at least two periods of its slowest source (a single
// pulse counts with its length), rounded up to a 1-2-5 step; a deck without either keeps
// the program's default.

#include <gtest/gtest.h>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class ProposedTimeRange : public TextCircuitHome {
protected:
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

TEST_F(ProposedTimeRange, FromTimeConstantsAndPeriods) {
    const struct {
        const char* parts;
        const char* range;
    } cases[] = {
        {"V1 in 0 DC 1\nR1 in out 1k\nC1 out 0 1u\n", "5m"},                          // 5 x 1 ms
        {"V1 in 0 DC 1\nR1 in out 4.7k\nC1 out 0 10n\n", "500u"},                     // 5 x 47 us, up to 500 us
        {"V1 in 0 SIN(0 1 1k)\nR1 in out 1k\nC1 out 0 1n\n", "2m"},                   // two periods of 1 ms
        {"V1 in 0 PULSE(0 1 0 1n 1n 1m)\nR1 in out 10\nL1 out 0 1m\n", "5m"},         // two pulse lengths, 2.000004 ms
        {"V1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 in out 100k\nC1 out 0 10u\n", "5"},  // 5 x 1 s: 250 periods
        {"V1 in 0 DC 1\nR1 in 0 1k\n", ""},                                           // nothing to go by
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        deck_.OpenText((home / "range.cir").string(), std::string("range\n") + c.parts + ".END\n");
        ASSERT_EQ(deck_.Compile(0), 0) << AllReports();
        EXPECT_EQ(deck_.Setup().limits[0], c.range);
        deck_.Close();
    }
}

// A deck's own time range stays.
TEST_F(ProposedTimeRange, ADecksOwnTimeRangeStays) {
    deck_.OpenText((home / "own.cir").string(), "own\nV1 in 0 DC 1\nR1 in out 1k\nC1 out 0 1u\n.TRAN 1u 20u\n.END\n");
    ASSERT_EQ(deck_.Compile(0), 0) << AllReports();
    EXPECT_EQ(deck_.Setup().limits[0], "20U");
}

// An AC run whose deck names no frequencies sweeps two decades either side of the corner of
// its largest time constant.
TEST_F(ProposedTimeRange, FrequencyRangeAroundTheCorner) {
    const struct {
        const char* parts;
        const char* range;
    } cases[] = {
        {"V1 in 0 AC 1\nR1 in out 1k\nC1 out 0 1u\n", "100K,1"},       // 159 Hz
        {"V1 in 0 AC 1\nR1 in out 10k\nC1 out 0 1p\n", "10G,100K"},    // 15.9 MHz
        {"V1 in 0 AC 1\nR1 in out 100\nL1 out 0 1m\n", "10MEG,100"},   // 15.9 kHz
        {"V1 in 0 AC 1\nR1 in 0 1k\n", ""},                              // nothing to go by
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        deck_.OpenText((home / "ac.cir").string(), std::string("ac\n") + c.parts + ".END\n");
        ASSERT_EQ(deck_.Compile(1), 0) << AllReports();
        EXPECT_EQ(deck_.Setup().limits[0], c.range);
        deck_.Close();
    }
}

}  // namespace
}  // namespace ob7
