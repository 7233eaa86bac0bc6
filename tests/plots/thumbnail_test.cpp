// The Thumb Nail Plot over a plot of two panes: the command opens and closes it, it shows
// the current curve's group with the frame of what the plot shows; zooming the plot
// shrinks the frame, a box dragged in the thumbnail zooms the plot there, a right drag
// pans it keeping the spans; reopened, it comes back where it was closed.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "plot_fixture.h"
#include "plots/thumbnail_window.h"

namespace {

using namespace ob7;
using platform::MouseAction;
using platform::Point;
using platform::automation::SendMouse;

struct ThumbnailTest : ::testing::Test {
    CAPDraw view;
    void SetUp() override {
        PlotTestApp();
        view.viewKind = 0;
        view.data.curves = {MakeCurve("V(OUT)", "T", 1, 12, 'T'), MakeCurve("I(R1)", "T", 2, 9, 'T')};
        view.data.plottedCount = 2;
        view.data.sweep.transientStop = 1e-3;  // the time axis follows the run's limits
        view.Create(nullptr, platform::Rect{0, 0, 700, 500});
        ASSERT_EQ(view.PrepareCurves(1), 0);
        view.BeginRun(RunStartValues{});
        for (int i = 0; i <= 1000; ++i) {
            const double t = i * 1e-6, xy[4] = {t, std::sin(2 * 3.14159265358979 * t / 250e-6), t, 1e-3 * t / 1e-3};
            view.StoreRunPoint(xy);
        }
        view.EndRun();
        view.AutoScale(true);
        platform::Application::PumpMessages();
    }
    void TearDown() override {
        if (ThumbnailWindow()) { ASSERT_TRUE(view.ExecuteCommand(kCmdThumbNailPlot)); }
        platform::Application::PumpMessages();
    }
    CThumbNailDraw& Open() {
        EXPECT_TRUE(view.ExecuteCommand(kCmdThumbNailPlot));
        CThumbNailDraw* t = ThumbnailWindow();
        EXPECT_NE(t, nullptr);
        platform::Application::PumpMessages();  // placed and sized
        t->Update();
        return *t;
    }
    const AxisScaleRecord& X() { return view.data.curves[0].axis[kXAxis]; }
};

TEST_F(ThumbnailTest, FollowsZoomAndZoomsAndPansTheSource) {
    CThumbNailDraw& thumb = Open();
    // Only the current curve's group, named in the caption.
    EXPECT_EQ(thumb.data.plottedCount, 1);
    EXPECT_EQ(ThumbnailHost()->Text(), "V(OUT)");
    const platform::Rect whole = thumb.GetFrameRect();
    EXPECT_TRUE(ThumbnailHost()->Grab().SavePng(PngPath("thumbnail.png")));
    // The plot zoomed in to its middle half: the frame's edges stand at its new X range
    // (within a thumbnail pixel), half as far apart.
    view.ZoomIn();
    thumb.Update();
    const platform::Rect half = thumb.GetFrameRect();
    const GraphRecord& c0 = thumb.data.curves[0];
    const double pixel = std::fabs(PixelToValue(c0, kXAxis, 1) - PixelToValue(c0, kXAxis, 0));
    EXPECT_NEAR(PixelToValue(c0, kXAxis, half.left), X().min, pixel);
    EXPECT_NEAR(PixelToValue(c0, kXAxis, half.right), X().max, pixel);
    EXPECT_NEAR(half.Width(), whole.Width() / 2.0, 0.05 * whole.Width());
    EXPECT_TRUE(thumb.Grab().SavePng(PngPath("thumbnail_zoomed.png")));

    // A box from right to left over the thumbnail's pane: the plot shows its X span,
    // still ascending.
    const GraphRecord& copy = thumb.data.curves[0];
    const Point a{copy.plot.left + copy.plot.Width() * 3 / 4, copy.plot.top + 10};
    const Point b{copy.plot.left + copy.plot.Width() / 4, copy.plot.bottom - 10};
    SendMouse(thumb, MouseAction::LeftDown, a, platform::kLeftButton);
    SendMouse(thumb, MouseAction::Move, b, platform::kLeftButton);
    SendMouse(thumb, MouseAction::LeftUp, b, 0);
    EXPECT_NEAR(X().min, PixelToValue(copy, kXAxis, b.x), 1e-12);
    EXPECT_NEAR(X().max, PixelToValue(copy, kXAxis, a.x), 1e-12);
    EXPECT_LT(X().min, X().max);

    // A right drag by 40 pixels moves the frame: the span stays, both ends move by
    // 40 pixels' worth.
    thumb.Update();
    const double span = X().max - X().min, low = X().min;
    const double step = PixelToValue(thumb.data.curves[0], kXAxis, 140) - PixelToValue(thumb.data.curves[0], kXAxis, 100);
    const Point from{(a.x + b.x) / 2, (a.y + b.y) / 2}, to{from.x + 40, from.y};
    SendMouse(thumb, MouseAction::RightDown, from, platform::kRightButton);
    SendMouse(thumb, MouseAction::RightUp, to, 0);
    EXPECT_NEAR(X().max - X().min, span, span * 1e-9);
    EXPECT_NEAR(X().min, low + step, std::fabs(step) * 0.05);

    // Closed and opened again: where it was.
    const platform::Rect place = ThumbnailHost()->WindowRect();
    ASSERT_TRUE(view.ExecuteCommand(kCmdThumbNailPlot));
    platform::Application::PumpMessages();
    EXPECT_EQ(ThumbnailWindow(), nullptr);
    Open();
    EXPECT_EQ(ThumbnailHost()->WindowRect(), place);
}

}  // namespace
