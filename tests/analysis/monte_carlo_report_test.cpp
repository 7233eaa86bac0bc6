// The Monte Carlo failure report (Report When) and the end of the Monte Carlo runs, on a
// compiled divider deck: V(2) = R2 / (R1 + R2) with each resistor drawn at its worst case.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class MonteCarloReport : public TextCircuitHome {
protected:
    void TearDown() override {
        circuit_.Close();
        TextCircuitHome::TearDown();
    }
    // Runs the divider's transient with worst-case DEV tolerances and the condition given;
    // returns the numeric output's text.
    std::string Run(const std::string& condition, int runs, int kind = 0) {
        std::ofstream(home / "divider.cir")
            << "Divider\nV1 1 0 DC 1\nR1 1 2 RMOD 1k\nR2 2 0 RMOD 1k\n.MODEL RMOD RES(R=1 DEV=10%)\n"
               ".TRAN 1u 1u\n.AC DEC 1 1k 1k\n.PRINT TRAN V(2)\n.PRINT AC V(2)\n.END\n";
        EXPECT_EQ(OpenDeckFile(circuit_, (home / "divider.cir").string()), 0);
        // What the Monte Carlo Options dialog stores.
        circuit_.prepareRun = [condition, runs](AnalysisRun& run) {
            run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
            run.setup.monteCarloRuns = std::to_string(runs);
            run.setup.monteCarloPerformance = condition;
        };
        result = circuit_.RunAnalysis(kind);
        std::ifstream in(home / (kind == 0 ? "divider.TNO" : "divider.ANO"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    TextCircuitAnalysis circuit_;
    int result = -1;
};

TEST_F(MonteCarloReport, RunsWhoseConditionHoldsNameTheirDrawnModels) {
    const std::string text = Run("V(2)>0.52", 40);
    ASSERT_EQ(result, 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 40);
    // V(2) > 0.52 only with R1 at 0.9k and R2 at 1.1k: V(2) = 1.1 / 2 = 0.55.
    int high = 0;
    for (int r = 0; r < 40; ++r) {
        const double v = plot.RunPointValue(0, r, 0, kAxisY);
        if (v > 0.52) {
            EXPECT_NEAR(v, 0.55, 1e-9);
            ++high;
        }
    }
    ASSERT_GT(high, 0);
    EXPECT_EQ(Count(text, "V(2)>0.52 occurred for the following parameters:\n"), high) << text;
    // Each report names both per-device draws: R1's model at 0.9, R2's at 1.1.
    EXPECT_EQ(Count(text, "model for:R1 \n.MODEL RMOD RES (R=900M"), high) << text;
    EXPECT_EQ(Count(text, "model for:R2 \n.MODEL RMOD RES (R=1.1"), high) << text;
}

TEST_F(MonteCarloReport, ConditionThatNeverHoldsWritesNoReport) {
    const std::string text = Run("V(2)>1", 12);
    ASSERT_EQ(result, 0) << AllReports();
    EXPECT_EQ(Count(text, "occurred for the following parameters"), 0) << text;
    EXPECT_NE(text.find("Report When          V(2)>1"), std::string::npos) << text;
}

TEST_F(MonteCarloReport, AcRunsReportToo) {
    const std::string text = Run("V(2)<0.48", 30, 1);
    ASSERT_EQ(result, 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    int low = 0;
    for (int r = 0; r < plot.runs.runCount; ++r) low += plot.RunPointValue(0, r, 0, kAxisY) < 0.48;
    ASSERT_GT(low, 0);
    EXPECT_EQ(Count(text, "V(2)<0.48 occurred for the following parameters:\n"), low) << text;
}

TEST_F(MonteCarloReport, ConditionThatDoesNotCompileStopsTheRun) {
    Run("V(2)>>", 5);
    EXPECT_EQ(result, 15055);
    EXPECT_FALSE(reports.empty());
}

TEST_F(MonteCarloReport, RunStoppedByTheUserIsNotCounted) {
    std::ofstream(home / "divider.cir") << "Divider\nV1 1 0 DC 1\nR1 1 2 RMOD 1k\nR2 2 0 RMOD 1k\n"
                                           ".MODEL RMOD RES(R=1 DEV=10%)\n.TRAN 1u 1u\n.PRINT TRAN V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "divider.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        run.setup.monteCarloFlags = kMcOn | kMcGauss;
        run.setup.monteCarloRuns = "10";
        run.pollAbort = [&run] { return run.caseCounter == 3; };
    };
    EXPECT_EQ(circuit_.RunAnalysis(0), 15056);
    // Two whole runs; the third, stopped, does not count; the models are nominal again.
    EXPECT_EQ(circuit_.LastRun()->runCounter, 2);
    for (Resistor* r : DevicesOf<Resistor>(kResistorList)) EXPECT_EQ(r->model->values[0].real, 1.0);
}


// Node 3 takes a current of a * sgn(V(3) + 1m) from a = (V(2) - threshold) * 1000 into 1
// ohm: V(3) = |a| when a < 0, and no solution when a > 0 (Newton swings V(3) between -a
// and a). With the threshold 0.52, only R1 drawn at 0.9k and R2 at 1.1k (V(2) = 0.55) fail.
std::string FailingWhenHigh(const std::string& threshold) {
    return "Divider\nV1 1 0 DC 1 AC 1\nR1 1 2 RMOD 1k\nR2 2 0 RMOD 1k\nG1 3 0 VALUE={(V(2)-" + threshold +
           ")*1k*SGN(V(3)+1m)}\nR3 3 0 1\n.MODEL RMOD RES(R=1 DEV=10%)\n.AC DEC 1 1k 1k\n.PRINT AC V(2)\n.END\n";
}

// An AC Monte Carlo run whose operating point does not converge is made again with new
// tolerances: every run kept is one that converged, and the count is the one asked for.
TEST_F(MonteCarloReport, AcRunWhoseOperatingPointFailsIsMadeAgain) {
    std::ofstream(home / "fails.cir") << FailingWhenHigh("0.52");
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "fails.cir").string()), 0);
    int begun = 0;
    circuit_.prepareRun = [&begun](AnalysisRun& run) {
        run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
        run.setup.monteCarloRuns = "24";
        run.beginCase = [&begun](const RunCase&) { ++begun; };
    };
    ASSERT_EQ(circuit_.RunAnalysis(1), 0) << AllReports();
    EXPECT_TRUE(reports.empty()) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 24);
    for (int r = 0; r < 24; ++r) {
        const double v = plot.RunPointValue(0, r, 0, kAxisY);
        // R2 / (R1 + R2) at the worst cases that converge: 0.45 or 0.5.
        EXPECT_TRUE(std::fabs(v - 0.45) < 1e-9 || std::fabs(v - 0.5) < 1e-9) << r << " " << v;
    }
    // One case in four draws 0.9k and 1.1k: 24 runs kept need some made again.
    EXPECT_GT(begun, 24);
}

// Without Monte Carlo, or when every draw fails, the run ends with its report.
TEST_F(MonteCarloReport, OperatingPointThatNeverConvergesEndsTheRun) {
    std::ofstream(home / "fails.cir") << FailingWhenHigh("0.4");
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "fails.cir").string()), 0);
    for (const char* runs : {"", "6"}) {
        SCOPED_TRACE(runs);
        reports.clear();
        circuit_.prepareRun = [runs](AnalysisRun& run) {
            if (*runs) run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
            run.setup.monteCarloRuns = runs;
        };
        EXPECT_EQ(circuit_.RunAnalysis(1), 15055);
        ASSERT_EQ(reports.size(), 1u) << AllReports();
        EXPECT_NE(reports[0].find("Failed to converge during dc operating point."), std::string::npos) << reports[0];
    }
}

}  // namespace
}  // namespace ob7
