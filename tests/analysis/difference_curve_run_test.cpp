// A DIFD curve of a deck's run: two inverters of one input, one 5 ns slower than the
// other, differ for 5 ns after every edge. A tolerance above that hides the differences
// (the run's points inside them are dropped); one below it keeps them.

#include <gtest/gtest.h>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class DifferenceCurveRun : public TextCircuitHome {
protected:
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    // The number of the run's points at which the curve shows the level 1.
    int PointsAtOne(const std::string& tolerance) {
        deck_.OpenText((home / "difd.cir").string(),
                       "Two inverters\n"
                       "V1 IN 0 PULSE(0 5 0 1N 1N 100N 200N)\n"
                       "U1 INV $G_DPWR $G_DGND IN A FAST IOM\n"
                       "U2 INV $G_DPWR $G_DGND IN B SLOW IOM\n"
                       ".MODEL FAST UGATE (TPLHTY=10N TPHLTY=10N)\n"
                       ".MODEL SLOW UGATE (TPLHTY=15N TPHLTY=15N)\n.MODEL IOM UIO\n"
                       ".TRAN 1N 400N 0 1N\n"
                       ".PRINT TRAN DIFD(D(A),D(B)," +
                           tolerance + ")\n.END\n");
        EXPECT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        EXPECT_EQ(plot.curves.size(), 1u);
        int ones = 0;
        for (int i = 0; i < plot.RunPointCount(0, 0); ++i)
            if ((static_cast<int>(plot.RunPointValue(0, 0, i, kAxisY)) & 7) == 3) ++ones;
        deck_.Close();
        return ones;
    }
    TextCircuitAnalysis deck_;
};

TEST_F(DifferenceCurveRun, DifferencesShorterThanTheToleranceVanish) {
    EXPECT_GT(PointsAtOne("1N"), 0);
    EXPECT_EQ(PointsAtOne("10N"), 0);
}

}  // namespace
}  // namespace ob7
