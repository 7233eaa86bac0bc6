// A transient of more than a million points run from the main frame: at its end the
// program offers to thin them, with the count in its message, and the chosen factor
// leaves every 10th point and the run's ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/circuit_analysis.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/data_point_reduction.h"
#include "plots/plot_view.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

constexpr const char* kLongDeck =
    "long run\r\nV1 IN 0 SIN(0 1 1K)\r\nR1 IN 0 1K\r\n.TRAN 1U 1.05 0 1U\r\n.PLOT TRAN V(IN)\r\n.END\r\n";

struct ReduceRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7reduceroad", platform::Rect{0, 0, 900, 600});
        InstallAnalysisCommands(frame);
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
};

TEST_F(ReduceRoad, AMillionPointRunOffersToThinIt) {
    ASSERT_NE(OpenDeck("long.cir", kLongDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    long long stored = 0;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        const std::string message = d.ItemText(DataPointReductionDlg::kMessage);
        stored = std::atoll(message.c_str() + std::string("There are ").size());
        EXPECT_EQ(d.ItemText(DataPointReductionDlg::kDisplayEvery), "1st");
        d.SetCurSel(DataPointReductionDlg::kDisplayEvery, 9);  // "10th"
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_GT(stored, 1000000);
    // Indices 0, 10, 20 ... of 0 .. stored, and the last.
    const CAPDraw* view = ActiveAnalysisView();
    const long long kept = stored / 10 + 1 + (stored % 10 != 0);
    EXPECT_EQ(view->data.storeCurves[0].pointCount + 1, kept);
    EXPECT_EQ(view->data.storeCurves[0].runLast[0], view->data.storeCurves[0].pointCount);
}

}  // namespace
