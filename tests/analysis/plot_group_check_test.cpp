// The curves that share a pane must agree with its first curve: a run whose curve rows
// disagree stops before it simulates, with the message of the first disagreement at the
// offending row. Checked in the order chart kind, log/linear, X expression.

#include <gtest/gtest.h>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace plot_group_check {

// Compiles one small netlist, replaces its curve rows with those of a test case and starts the
// analysis, to see whether it runs or stops. Run does these steps and returns the first nonzero
// code; the test compares that code, the collected reports and the run count with the case table.
// The deck and RunControl outlive a single case, so the loop closes the one and resets the other
// before the next.
constexpr const char* kDeck =
    "groups\n"
    "V1 1 0 SIN(0 1 1k)\n"
    "R1 1 0 1k\n"
    ".TRAN 10u 1m\n"
    ".END\n";

struct Row {
    char group;
    const char* x;
    int options;
    int chart;
};

class PlotGroupCheck : public TextCircuitHome {
protected:
    int Run(std::initializer_list<Row> rows) {
        deck_.OpenText((home / "groups.cir").string(), kDeck);
        if (int code = deck_.Compile(0)) return code;
        AnalysisSetup& s = deck_.Setup();
        // Cleared after Compile, so that only the rows of the case take part.
        s.rows.clear();
        for (const Row& r : rows) {
            CurveRowRecord row;
            row.plotGroup = r.group;
            row.xExpression = r.x;
            // The same Y for every row, leaving only group, X, options and chart kind to differ.
            row.yExpression = "V(1)";
            row.xRange = row.yRange = "Auto";
            row.options = r.options;
            row.chartType = r.chart;
            s.rows.push_back(row);
        }
        deck_.keepSetup = true;
        return deck_.RunAnalysis(0);
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

constexpr int kLin = CO_LINEARX | CO_LINEARY;

TEST_F(PlotGroupCheck, AGroupThatDisagreesStopsTheRunWithItsMessage) {
    struct Case {
        const char* name;
        std::initializer_list<Row> rows;
        const char* message;  // empty: the run goes
    };
    // The last two cases also prove the order of the checks: the log Y row differs in X too, and
    // the polar row differs in all three, yet each expects only the earliest message.
    const Case cases[] = {
        {"same X, blanks and case aside", {{'1', "T", kLin, 0}, {'1', " t ", kLin, 0}}, ""},
        {"other X in another pane", {{'1', "T", kLin, 0}, {'2', "2*T", kLin, 0}}, ""},
        {"other X in one pane", {{'1', "T", kLin, 0}, {'1', "2*T", kLin, 0}}, "Different X expressions for the same graph."},
        {"log Y beside linear Y", {{'1', "T", kLin, 0}, {'1', "2*T", CO_LINEARX, 0}},
         "Waveforms in the same graph must have the same log/linear option."},
        {"polar beside rectangular", {{'1', "T", kLin, 0}, {'1', "2*T", CO_LINEARX, 1}},
         "Waveforms in same graph must have the same Plot Type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const int code = Run(c.rows);
        if (*c.message == 0) {
            EXPECT_EQ(code, 0) << AllReports();
            EXPECT_TRUE(reports.empty()) << AllReports();
        } else {
            // The three disagreements share one code, so only the message text tells them apart.
            EXPECT_EQ(code, 15055);
            ASSERT_EQ(reports.size(), 1u) << AllReports();
            EXPECT_NE(reports[0].find(c.message), std::string::npos) << reports[0];
            // Nothing was simulated.
            EXPECT_EQ(deck_.LastRun()->plot.runs.runCount, 0);
        }
        deck_.Close();
        RunControl.error_shown = 0;
    }
}

}  // namespace plot_group_check
}  // namespace ob7
