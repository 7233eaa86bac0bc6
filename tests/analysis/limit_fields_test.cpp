// The limit fields as a run reads them: symbols of the circuit, a count that does not
// evaluate, and a temperature range of 1e8 cases, each through the deck road.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class LimitFields : public TextCircuitHome {
protected:
    void Write(const std::string& lines) {
        std::ofstream(home / "limits.cir") << "limits\nV1 1 0 DC 1\nR1 1 2 1k\nC1 2 0 1n\n" << lines << ".END\n";
        ASSERT_EQ(OpenDeckFile(deck_, (home / "limits.cir").string()), 0);
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

// A .PARAM symbol names the stop time, bare or as a brace expression: the run ends there,
// and V(2) follows the RC charge from 0 V (UIC), 1 - exp(-t / 1 us).
TEST_F(LimitFields, SymbolsOfTheCircuitEvaluate) {
    const struct {
        const char *lines;
        double stop;
    } cases[] = {
        {".PARAM TSTOP=2u\n.TRAN 0.01u TSTOP UIC\n", 2e-6},
        {".PARAM TSTOP=2u\n.TRAN 0.01u {TSTOP} UIC\n", 2e-6},
        {".PARAM TSTOP=1u\n.TRAN 0.01u {TSTOP*3} UIC\n", 3e-6},
        {".PARAM TSTOP=2u TSTEP=0.01u\n.TRAN {TSTEP} {TSTOP} 0 {TSTEP} UIC\n", 2e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        deck_.Close();
        Write(std::string(c.lines) + ".PRINT TRAN V(2)\n");
        ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        const int last = plot.RunPointCount(0, 0) - 1;
        ASSERT_GT(last, 0);
        EXPECT_NEAR(plot.RunPointValue(0, 0, last, -1), c.stop, 1e-15);
        EXPECT_NEAR(plot.RunPointValue(0, 0, last, kAxisY), 1 - std::exp(-c.stop / 1e-6), 1e-3);
    }
}

// A negative maximum step in .TRAN is no limit, as a MAXTIMESTEP of 0 or below is none:
// the run charges the RC as without it. Before, its first step was negative and the run
// ended with "Internal time step too small in transient analysis."
TEST_F(LimitFields, ANegativeMaximumStepIsNoLimit) {
    Write(".TRAN 0.01u 2u 0 -1n UIC\n.PRINT TRAN V(2)\n");
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    const int last = plot.RunPointCount(0, 0) - 1;
    ASSERT_GT(last, 0);
    EXPECT_NEAR(plot.RunPointValue(0, 0, last, -1), 2e-6, 1e-15);
    EXPECT_NEAR(plot.RunPointValue(0, 0, last, kAxisY), 1 - std::exp(-2.0), 1e-3);
}

// .AC and .DC read their values as .TRAN does, numbers or brace expressions of .PARAM
// symbols: the run sweeps the count of points the statement asks for, up to its stop
// (X) with V(2) there (Y; in DC the capacitor is open, so V(2) = V1).
TEST_F(LimitFields, SweepValuesEvaluate) {
    const struct {
        int kind;
        const char *lines;
        int points;
        double x, y;
    } cases[] = {
        {1, ".PARAM FSTOP=1MEG\n.AC DEC 10 1 {FSTOP}\n", 61, 1e6, -1},
        {1, ".PARAM N=5 FSTOP=1MEG\n.AC DEC {N*2} {FSTOP/1MEG} {FSTOP}\n", 61, 1e6, -1},
        {1, ".AC OCT 10 1 1024\n", 101, 1024, -1},
        {1, ".PARAM FSTOP=1024\n.AC OCT 10 1 {FSTOP}\n", 101, 1024, -1},
        {1, ".PARAM N=10 FSTOP=1k\n.AC LIN {N} 100 {FSTOP}\n", 11, 1e3, -1},
        {2, ".PARAM VMAX=2\n.DC V1 0 {VMAX} {VMAX/10}\n", 11, 2, 2},
        {2, ".PARAM VMAX=2 VMIN=0.5\n.DC V1 {VMIN} {VMAX} 0.25\n", 7, 2, 2},
        {2, ".PARAM N=5\n.DC DEC V1 1 {N*20} {N}\n", 11, 100, 100},
    };
    const char* print[] = {"", ".PRINT AC VM(2)\n", ".PRINT DC V(2)\n"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        deck_.Close();
        Write(std::string(c.lines) + print[c.kind]);
        ASSERT_EQ(deck_.RunAnalysis(c.kind), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        const int last = plot.RunPointCount(0, 0) - 1;
        EXPECT_EQ(last + 1, c.points);
        ASSERT_GT(last, 0);
        EXPECT_NEAR(plot.RunPointValue(0, 0, last, -1), c.x, c.x * 1e-9);
        if (c.y >= 0) {
            EXPECT_NEAR(plot.RunPointValue(0, 0, last, kAxisY), c.y, 1e-9);
        }
    }
}

// "2OO1" (letters O for zeros) is reported against its field instead of running 5 points.
TEST_F(LimitFields, ACountThatDoesNotEvaluateIsReported) {
    Write(".TRAN 0.1u 2u\n.PRINT TRAN V(2)\n");
    ASSERT_EQ(deck_.Compile(0), 0) << AllReports();
    deck_.Setup().limits[2] = "2OO1";
    deck_.keepSetup = true;
    EXPECT_EQ(deck_.RunAnalysis(0), 15055);
    EXPECT_NE(AllReports().find("2OO1"), std::string::npos) << AllReports();
}

// 1e8 temperatures: the run tables for them are refused with "Insufficient memory." and
// the run goes on, case by case, until the user stops it.
TEST_F(LimitFields, RunTablesBeyondMemoryAreReportedAndTheRunGoesOn) {
    Write(".DC V1 0 1 0.5\n.PRINT DC V(2)\n");
    ASSERT_EQ(deck_.Compile(2), 0) << AllReports();
    deck_.Setup().limits[5] = "1e8,0,1";
    deck_.Setup().temperatureList = 0;
    deck_.keepSetup = true;
    int points = 0;
    deck_.prepareRun = [&points](AnalysisRun& run) { run.pollAbort = [&points] { return ++points >= 9; }; };
    EXPECT_EQ(deck_.RunAnalysis(2), 15056);
    EXPECT_NE(AllReports().find("Insufficient memory."), std::string::npos) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 3);
    EXPECT_EQ(plot.runs.records[2].temperature, 2);
    EXPECT_EQ(plot.RunPointCount(0, 2), 3);
}

}  // namespace
}  // namespace ob7
