// The failure reports of a Monte Carlo numeric output read back, and the deck copy each
// failure makes: what the report names is renamed, what it does not name stays.

#include <gtest/gtest.h>

#include "analysis/monte_carlo_circuits.h"

namespace ob7 {
namespace {

// Checks two halves of one path by exact text: numeric output is read into failure records, and a
// record is applied to a deck to give a changed copy. The first test feeds one output with several
// cases and inspects the records field by field. The second builds its records by hand, so it does
// not depend on the reader, and runs them over a table of decks. Spacing and line ends count in
// both.
TEST(MonteCarloCircuits, ReportsReadBackWithTheirTemperatureAndModels) {
    // Case 1 has no condition line and gives no failure; case 2 has one with models; case 3 has
    // one with nothing after it.
    const std::string output =
        "Temperature          27\n"
        "  Temperature=27 Case= 1\n   T   V(2)\n 0.000   0.500\n"
        "  Temperature=50 Case= 2\n   T   V(2)\n 0.000   0.550\n"
        "V(2)>0.52 occurred for the following parameters:\n"
        "model for:R1 \n.MODEL RMOD RES (R=900M\n+ TC1=1M)\n"
        "model for:Q1 Q2 +\n.MODEL QN AKO:Q2N NPN (BF=90)\n"
        ".MODEL LOOSE D (IS=1F)\n"  // a statement without parts is not a drawn model
        "  Temperature=50 Case= 3\nV(2)>0.52 occurred for the following parameters:\n";
    const std::vector<MonteCarloFailure> failures = ReadMonteCarloFailures(output);
    ASSERT_EQ(failures.size(), 2u);
    // The temperature line belonging to a failure is the last one before its condition, stored
    // without its indent.
    EXPECT_EQ(failures[0].temperatureLine, "Temperature=50 Case= 2");
    EXPECT_EQ(failures[0].conditionLine, "V(2)>0.52 occurred for the following parameters:");
    ASSERT_EQ(failures[0].models.size(), 2u);
    EXPECT_EQ(failures[0].models[0].parts, std::vector<std::string>{"R1"});
    // The line break before a continuation is kept, the one ending the statement is not.
    EXPECT_EQ(failures[0].models[0].statement, ".MODEL RMOD RES (R=900M\n+ TC1=1M)");
    // The + that ends the parts line is not taken as a part.
    EXPECT_EQ(failures[0].models[1].parts, (std::vector<std::string>{"Q1", "Q2"}));
    EXPECT_EQ(failures[1].temperatureLine, "Temperature=50 Case= 3");
    EXPECT_TRUE(failures[1].models.empty());
    EXPECT_TRUE(ReadMonteCarloFailures("Temperature=27 Case= 1\n 0 0.5\n").empty());
}

TEST(MonteCarloCircuits, EachFailureCopiesTheDeckWithItsDrawnModels) {
    // Expected just before .END, or at the end of a deck without one, with the new models after
    // it.
    const std::string caption = ";****\n;Temperature=27 Case= 4\n;C occurred for the following parameters:\n";
    struct Case {
        const char* what;
        std::string deck;
        std::vector<MonteCarloFailureModel> models;
        std::string copy;
    };
    // New names take the first free number: QN_1 exists, so Q1 gets QN_2, while its node QN stays.
    // The absent M9 uses up no number, so M1 gets NLIB_1. Part names match in either case, as r2
    // finds R2.
    const Case cases[] = {
        {"two parts, each its own draw: the old model goes",
         "T\nR1 1 2 RMOD 1k\nR2 2 0 RMOD 1k\n.MODEL RMOD RES(R=1\n+ DEV=10%)\n.END\n",
         {{{"R1"}, ".MODEL RMOD RES (R=900M)"}, {{"r2"}, ".MODEL RMOD RES (R=1.1)"}},
         "T\nR1 1 2 RMOD_1 1k\nR2 2 0 RMOD_2 1k\n;.MODEL RMOD RES(R=1\n;+ DEV=10%)\n" + caption +
             ".MODEL RMOD_1 RES (R=900M)\n.MODEL RMOD_2 RES (R=1.1)\n.END\n"},
        {"a part the report does not name keeps the old model",
         "T\nD1 1 0 DX\nD2 1 0 DX\n.MODEL DX D(IS=1F LOT=5%)\n.END\n",
         {{{"D1"}, ".MODEL DX D (IS=1.05F\n+ RS=0)"}},
         "T\nD1 1 0 DX_1\nD2 1 0 DX\n.MODEL DX D(IS=1F LOT=5%)\n" + caption + ".MODEL DX_1 D (IS=1.05F\n+ RS=0)\n.END\n"},
        {"a taken number, a node named as the model, a model on a continuation line",
         "T\nQ1 QN 2 0\n+ QN\n.MODEL QN NPN(BF=100 DEV=5%)\n.MODEL QN_1 NPN(BF=1)\n.end\n",
         {{{"Q1"}, ".MODEL QN AKO:QBASE NPN (BF=95)"}},
         "T\nQ1 QN 2 0\n+ QN_2\n.MODEL QN NPN(BF=100 DEV=5%)\n.MODEL QN_1 NPN(BF=1)\n" + caption +
             ".MODEL QN_2 AKO:QBASE NPN (BF=95)\n.end\n"},
        {"a model of a library, a deck without .END, a part not in the deck",
         "T\r\nM1 1 2 0 0 NLIB\r\n",
         {{{"M9"}, ".MODEL NLIB NMOS (VTO=1)"}, {{"M1"}, ".MODEL NLIB NMOS (VTO=1.1)"}},
         "T\r\nM1 1 2 0 0 NLIB_1\r\n;****\r\n;Temperature=27 Case= 4\r\n;C occurred for the following parameters:\r\n"
         ".MODEL NLIB_1 NMOS (VTO=1.1)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lines must agree with the caption above, which holds them as deck comments.
        MonteCarloFailure failure{"Temperature=27 Case= 4", "C occurred for the following parameters:", c.models};
        EXPECT_EQ(ApplyMonteCarloFailure(c.deck, failure), c.copy);
    }
}

}  // namespace
}  // namespace ob7
