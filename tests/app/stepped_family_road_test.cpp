// A stepped family as a user makes it: a transient of an RC charge, R1 stepped over three
// values in the Stepping dialog, run with the Limits dialog's Run button. Each run is
// drawn in a colour of its own and the legend shows each case in its colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/stepping_dialog.h"
#include "app/circuit_analysis.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "plots/axis_transform.h"
#include "plots/plot_view.h"
#include "program_frame.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;

namespace stepped_family {

constexpr const char* kDeck =
    "stepped family\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n"
    ".TRAN 20u 5m\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

// How far a colour lies from grey: its largest channel less its smallest.
int Spread(platform::Color c) {
    const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
    return std::max({r, g, b}) - std::min({r, g, b});
}

bool Near(platform::Color a, platform::Color b) {
    return std::abs(platform::RedOf(a) - platform::RedOf(b)) + std::abs(platform::GreenOf(a) - platform::GreenOf(b)) +
               std::abs(platform::BlueOf(a) - platform::BlueOf(b)) <
           40;
}

struct SteppedFamily : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7stepfamily", platform::Rect{0, 0, 1000, 700}); }
};

TEST_F(SteppedFamily, OneColourPerCaseAndTheCasesInTheLegend) {
    ASSERT_NE(OpenDeck("family.cir", kDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    CAnalysisLimitsDlg* limits = AnalysisLimitsDialog;
    ASSERT_NE(limits, nullptr);
    QueueResistorStepping("R1");
    platform::automation::ClickItem(*limits, kLimStepping);
    platform::Application::PumpMessages();
    ASSERT_EQ(platform::automation::PendingAnswers(), 0) << "the Stepping dialog opened";
    // The Limits dialog gave way to the Stepping dialog: the plot's Limits command (F9)
    // opens it again.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdAnalysisLimits));
    limits = AnalysisLimitsDialog;
    ASSERT_NE(limits, nullptr);
    platform::automation::ClickItem(*limits, kLimRun);
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    ASSERT_EQ(view->data.runs.runCount, 3);

    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng("png/stepped_family_plot.png"));
    // Each run at 1 ms, on its own curve, in a colour of its own that is no grey, and its
    // case below the plot with a stroke of that colour.
    const GraphRecord& g = view->data.curves[0];
    std::set<platform::Color> colours;
    const StoreCurve& sc = view->data.storeCurves[0];
    auto found = [&](platform::Color c, int left, int top, int right, int bottom) {
        for (int y = std::max(top, 0); y < std::min(bottom, image.Height()); ++y)
            for (int x = std::max(left, 0); x < std::min(right, image.Width()); ++x)
                if (Near(image.Pixel(x, y), c)) return true;
        return false;
    };
    platform::Color run[3];
    for (int k = 0; k < 3; ++k) run[k] = PaletteColours()[static_cast<size_t>(view->RunSlot(g, k))];
    auto distance = [](platform::Color a, platform::Color b) {
        return std::abs(platform::RedOf(a) - platform::RedOf(b)) + std::abs(platform::GreenOf(a) - platform::GreenOf(b)) +
               std::abs(platform::BlueOf(a) - platform::BlueOf(b));
    };
    for (int k = 0; k < 3; ++k) {
        const platform::Color c = run[k];
        EXPECT_GT(Spread(c), 60) << "run " << k << " is grey, black or white";
        colours.insert(c);
        // The most coloured pixel where the curve passes (its edges are smoothed) is of
        // the run's colour rather than another's.
        int at = sc.runFirst[k];
        while (at < sc.runLast[k] && view->data.X(0, at) < 1e-3) ++at;
        const int px = ValueToPixel(g, kXAxis, view->data.X(0, at)), py = ValueToPixel(g, kYAxis, view->data.Y(0, at));
        platform::Color seen = image.Pixel(px, py);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (Spread(image.Pixel(px + dx, py + dy)) > Spread(seen)) seen = image.Pixel(px + dx, py + dy);
        for (int other = 0; other < 3; ++other)
            if (other != k) {
                EXPECT_LT(distance(seen, c), distance(seen, run[other])) << "run " << k << " on its curve";
            }
        EXPECT_TRUE(found(c, 0, g.plot.bottom + 1, image.Width(), image.Height())) << "run " << k << " in the legend";
    }
    EXPECT_EQ(colours.size(), 3u);
}

}  // namespace stepped_family
