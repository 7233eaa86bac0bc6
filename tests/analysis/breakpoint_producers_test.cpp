// The time points a transient run takes from outside the sources: STP in a device's
// value expression and in a curve expression (each must be a time point of the run,
// exactly), and the events of a waveform imported on a digital axis.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "analysis/curve_rows.h"
#include "analysis/text_circuit_analysis.h"
#include "sim/analysis/transient.h"
#include "one_curve_transient.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

// E1 steps from 1 V to 2 V at 1.37 us into R1 over R2: node 2 from 0.5 V to 1 V.
const char* const kSteppedSource =
    "stepped source\n"
    "E1 1 0 VALUE={1+STP(1.37U)}\n"
    "R1 1 2 1K\n"
    "R2 2 0 1K\n"
    ".TRAN 0.1U 10U\n"
    ".END\n";

class BreakpointProducers : public TextCircuitHome {
protected:
    // Runs the transient of the deck with one curve of that Y expression. 0 or the run's
    // code.
    int Run(const char* y) {
        deck_.OpenText((home / "stp.cir").string(), kSteppedSource);
        if (int code = deck_.Compile(0)) return code;
        return RunTransientWithOneCurve(deck_, y);
    }
    // Whether some point of the run lies at t (within one tick of the 10 us run).
    bool HasPointAt(double t) {
        AnalysisPlot& plot = deck_.LastRun()->plot;
        for (int i = 0; i < plot.RunPointCount(0, 0); ++i)
            if (std::fabs(plot.RunPointValue(0, 0, i, kAxisX) - t) <= 1e-14) return true;
        return false;
    }
    double YAt(double t) {
        AnalysisPlot& plot = deck_.LastRun()->plot;
        for (int i = 0; i < plot.RunPointCount(0, 0); ++i)
            if (plot.RunPointValue(0, 0, i, kAxisX) >= t) return plot.RunPointValue(0, 0, i, kAxisY);
        return NAN;
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

TEST_F(BreakpointProducers, StpOfADeviceAndOfACurveAreTimePoints) {
    ASSERT_EQ(Run("V(2)+STP(4.21U)"), 0) << AllReports();
    EXPECT_TRUE(HasPointAt(1.37e-6));
    EXPECT_TRUE(HasPointAt(4.21e-6));
    EXPECT_NEAR(YAt(1e-6), 0.5, 1e-9);
    EXPECT_NEAR(YAt(2e-6), 1.0, 1e-9);
    EXPECT_NEAR(YAt(5e-6), 2.0, 1e-9);
}

// A waveform imported by its digital name D(Q) is a digital curve: each of its points is
// an event of the run, a point of the curve at its own instant with the state from there
// on; it ends no time step (the steps and points of the run are otherwise those of an
// analog curve of the same deck). A point past the run's end is none.
TEST_F(BreakpointProducers, ImportedDigitalWaveformsAreEventsOfTheRun) {
    deck_.OpenText((home / "events.cir").string(),
                   "imported events\nV1 1 0 PULSE(0 1 1U 1U 1U 3U 10U)\nR1 1 0 1K\n"
                   "U1 STIM(1,1) $G_DPWR $G_DGND Q IO_STD TIMESTEP=1US 0S 0\n.TRAN 0.1U 10U\n.END\n");
    std::ofstream(home / "q.tno") << "TEMPERATURE = 27\n  T        D(Q)\n  0        0\n  2.53E-6  1\n"
                                     "  6.71E-6  0\n  12E-6    1\n";
    ASSERT_EQ(deck_.Compile(0), 0) << AllReports();
    ASSERT_EQ(RunTransientWithOneCurve(deck_, "V(1)"), 0) << AllReports();
    const int analogSteps = Transient.steps;
    ASSERT_EQ(RunTransientWithOneCurve(deck_, "IMPORT(q.tno, D(Q))"), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_TRUE(plot.curves[0].digital);
    EXPECT_EQ(Transient.steps, analogSteps);
    EXPECT_TRUE(HasPointAt(2.53e-6));
    EXPECT_TRUE(HasPointAt(6.71e-6));
    // The states as the letters' places in 0RF1XZ?: '1' is 3.
    // The curve keeps its changes: a point before each with the state until then.
    const std::vector<std::pair<double, double>> expected = {
        {0, 0}, {2.53e-6, 3}, {6.71e-6, 0}, {10e-6, 0}};
    for (const auto& [t, state] : expected) EXPECT_EQ(YAt(t), state) << t;
    EXPECT_EQ(plot.RunPointValue(0, 0, 1, kAxisY), 0);
    EXPECT_LT(plot.RunPointValue(0, 0, 1, kAxisX), 2.53e-6);
}

}  // namespace
}  // namespace ob7
