// Data point reduction through its dialog: "Now" thins the stored points of three runs
// to every 7th index and the run ends, each kept point keeping its values and the run
// tables pointing at the moved ends; "Run Time" keeps both factors for the next run; a
// picture of both dialogs.

#include <gtest/gtest.h>

#include <set>

#include "platform/automation.h"
#include "platform/image.h"
#include "plot_fixture.h"
#include "plots/data_point_reduction.h"

namespace data_point_reduction {

using namespace ob7;
using Dlg = DataPointReductionDlg;
using platform::automation::ClickItem;
using platform::automation::QueueModalScript;

// Three runs of 1000 points each: X = index, Y = index squared, and a digital curve.
struct ReductionTest : ::testing::Test {
    CAPDraw view;
    void SetUp() override {
        PlotTestApp();
        view.viewKind = 0;
        view.data.curves = {MakeCurve("V(OUT)", "T", 1, 12, 0), MakeCurve("D(Q)", "T", 2, 9, 0)};
        view.data.curves[1].digital = 1;
        view.data.plottedCount = 2;
        view.Create(nullptr, platform::Rect{0, 0, 500, 300});
        ASSERT_EQ(view.PrepareCurves(3), 0);
        for (int run = 0; run < 3; ++run) {
            view.BeginRun(RunStartValues{});
            for (int i = 0; i < 1000; ++i) {
                const double n = run * 1000 + i, xy[4] = {n, n * n, n, double(i % 2)};
                view.StoreRunPoint(xy);
            }
        }
        view.EndRun();
    }
    // Opens the dialog as the menu command does; the script answers it.
    void Command(std::function<void(platform::Dialog&)> script) {
        QueueModalScript([script](platform::Dialog& d) {
            script(d);
            return 0;
        });
        RunReduceDataPointsCommand(view);
    }
};

TEST_F(ReductionTest, NowKeepsEverySeventhIndexAndTheRunEnds) {
    Command([](platform::Dialog& d) {
        EXPECT_TRUE(d.IsButtonChecked(Dlg::kNow));
        EXPECT_FALSE(d.IsItemEnabled(Dlg::kSaveEvery));  // thinning now saves nothing
        EXPECT_EQ(d.ItemText(Dlg::kDisplayEvery), "1st");
        EXPECT_EQ(d.ItemString(Dlg::kDisplayEvery, 20), "1000th");
        d.SetCurSel(Dlg::kDisplayEvery, 6);  // "7th"
        EXPECT_TRUE(d.Grab().SavePng(PngPath("data_point_reduction.png")));
        ClickItem(d, 1);
    });
    std::vector<int> kept;
    for (int i = 0; i < 3000; ++i)
        if (i % 7 == 0 || i == 999 || i == 1000 || i == 1999 || i == 2000 || i == 2999) kept.push_back(i);
    const StoreCurve& sc = view.data.storeCurves[0];
    ASSERT_EQ(sc.pointCount + 1, static_cast<int>(kept.size()));
    for (size_t k = 0; k < kept.size(); ++k) {
        ASSERT_EQ(view.data.X(0, static_cast<int>(k)), kept[k]) << k;
        ASSERT_EQ(view.data.Y(0, static_cast<int>(k)), double(kept[k]) * kept[k]) << k;
    }
    // Every run begins and ends at its old first and last point.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(view.data.X(0, sc.runFirst[run]), run * 1000);
        EXPECT_EQ(view.data.X(0, sc.runLast[run]), run * 1000 + 999);
    }
    EXPECT_EQ(view.data.curves[0].axis[kYAxis].dataMax, 2999.0 * 2999);
    // The digital curve keeps every point; the Display-every factor goes back to 1.
    EXPECT_EQ(view.data.storeCurves[1].pointCount, 2999);
    EXPECT_EQ(view.plotEveryN[0], 1);
}

TEST_F(ReductionTest, RunTimeKeepsTheFactorsAndCancelChangesNothing) {
    Command([](platform::Dialog& d) {
        ClickItem(d, Dlg::kRunTime);
        EXPECT_TRUE(d.IsItemEnabled(Dlg::kSaveEvery));
        d.SetItemText(Dlg::kSaveEvery, "25");  // not in the list: typed
        d.SetCurSel(Dlg::kDisplayEvery, 15);   // "100th"
        ClickItem(d, 1);
    });
    EXPECT_EQ(view.plotEveryN[0], 100);
    EXPECT_EQ(view.saveEveryN[0], 25);
    EXPECT_EQ(view.data.storeCurves[0].pointCount, 2999);
    // A factor not in the list shows as its ordinal in the edit field.
    Command([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(Dlg::kSaveEvery), "25th");
        d.SetCurSel(Dlg::kDisplayEvery, 1);
        ClickItem(d, 2);
    });
    EXPECT_EQ(view.plotEveryN[0], 100);
}

// The end-of-run warning: a curve of more than a million points raises it, with the sum
// of all analog points in its message and a factor of the largest count / 1e6.
TEST(ExcessivePointsWarning, OffersTheFactorAndKeepsThePreference) {
    PlotTestApp();
    CAPDraw view;
    view.viewKind = 0;
    view.data.curves = {MakeCurve("V(A)", "T", 1, 12, 0), MakeCurve("V(B)", "T", 1, 9, 0)};
    view.data.plottedCount = 2;
    ASSERT_EQ(view.PrepareCurves(1), 0);
    view.BeginRun(RunStartValues{});
    for (int i = 0; i <= 2499999; ++i) {
        const double xy[4] = {double(i), 1.0, double(i), 2.0};
        view.StoreRunPoint(xy);
    }
    int warn = 1;
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(Dlg::kMessage), "There are 4999998 data points.");
        EXPECT_EQ(d.ItemText(Dlg::kDisplayEvery), "2nd");
        EXPECT_FALSE(d.IsButtonChecked(Dlg::kDontWarn));
        EXPECT_TRUE(d.Grab().SavePng(PngPath("excessive_data_points.png")));
        ClickItem(d, Dlg::kDontWarn);
        ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(view.PromptExcessiveDataPoints(warn), 1);
    EXPECT_EQ(warn, 0);
    // Every 2nd index of 0 .. 2499999 and the run's last: 1250001 points.
    EXPECT_EQ(view.data.storeCurves[0].pointCount, 1250000);
    // Off, the warning is not shown again.
    EXPECT_EQ(view.PromptExcessiveDataPoints(warn), 0);
}

}  // namespace data_point_reduction
