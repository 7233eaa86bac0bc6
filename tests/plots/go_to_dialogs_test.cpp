// Go To X, Go To Y and Go To Branch on a view of three runs of sin(2 pi t) at three
// temperatures: the commands open their sheets, Left and Right move the cursors to the
// crossings the stored points give (computed here from them), step on to the next one
// and wrap; Go To Branch keeps the X and changes the run; pictures of the sheets.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/automation.h"
#include "platform/image.h"
#include "plot_fixture.h"
#include "plots/go_to_dialogs.h"
#include "ui/framework/shell_state.h"

namespace go_to_dialogs {

using namespace ob7;
using platform::automation::ClickItem;
using platform::automation::QueueModalScript;

constexpr double kPi = 3.14159265358979323846;

struct GoToTest : ::testing::Test {
    CAPDraw view;
    void SetUp() override {
        PlotTestApp();
        view.viewKind = 0;
        view.drawType = kDraw2DPlot;
        view.data.curves = {MakeCurve("V(OUT)", "T", 1, 12, 0)};
        view.data.plottedCount = 1;
        view.Create(nullptr, platform::Rect{0, 0, 600, 400});
        ASSERT_EQ(view.PrepareCurves(3), 0);
        for (double temperature : {0.0, 27.0, 100.0}) {
            RunStartValues start;
            start.temperature = temperature;
            view.BeginRun(start);
            // 2 periods in 101 points; the amplitude grows with the run.
            for (int i = 0; i <= 100; ++i) {
                const double t = i / 50.0, xy[2] = {t, (1 + temperature / 100) * std::sin(2 * kPi * t)};
                view.StoreRunPoint(xy);
            }
        }
        view.EndRun();
    }
    // Runs a command's sheet with the script; the script's presses happen inside it.
    void Command(int command, std::function<void(GoToSheet&)> script) {
        QueueModalScript([script](platform::Dialog& d) {
            script(dynamic_cast<GoToSheet&>(d));
            ClickItem(d, 2);  // Close
            return 0;
        });
        ASSERT_TRUE(view.ExecuteCommand(command));
    }
    // The X values where the first run's Y crosses y, by the stored points.
    std::vector<double> Crossings(double y) {
        std::vector<double> xs;
        const StoreCurve& sc = view.data.storeCurves[0];
        for (int i = sc.runFirst[0]; i < sc.runLast[0]; ++i) {
            const double y0 = view.data.Y(0, i), y1 = view.data.Y(0, i + 1);
            if ((y0 - y) * (y1 - y) <= 0 && y0 != y1 && y1 != y)
                xs.push_back(view.data.X(0, i) + (y - y0) / (y1 - y0) * (view.data.X(0, i + 1) - view.data.X(0, i)));
        }
        return xs;
    }
    const CursorRecord& Cursor(int c) { return view.data.curves[0].cursor[c]; }
};

TEST_F(GoToTest, GoToYStepsThroughTheCrossingsAndWraps) {
    const std::vector<double> xs = Crossings(0.5);
    ASSERT_EQ(xs.size(), 4u);  // two periods
    Command(kCmdGoToY, [&](GoToSheet& sheet) {
        EXPECT_EQ(sheet.ItemText(1), "Right");
        EXPECT_EQ(sheet.ItemText(2), "Close");
        EXPECT_EQ(sheet.ItemText(kGoToLeft), "Left");
        EXPECT_TRUE(sheet.hasCases);
        sheet.valuePage.SetItemText(kGoToValueEdit, "0.5");
        for (double x : {xs[0], xs[1], xs[2], xs[3], xs[0]}) {
            ClickItem(sheet, 1);  // Right
            EXPECT_NEAR(Cursor(1).x, x, 1e-12);
            EXPECT_NEAR(Cursor(1).y, 0.5, 1e-9);
        }
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(Cursor(0).x, xs[0], 1e-12);
        EXPECT_TRUE(sheet.Grab().SavePng(PngPath("go_to_y.png")));
        // A value the curve never reaches leaves the cursor.
        sheet.valuePage.SetItemText(kGoToValueEdit, "7");
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(Cursor(0).x, xs[0], 1e-12);
    });
    EXPECT_EQ(view.currentMode, kModeCursor);
    // The value is remembered for the next time.
    Command(kCmdGoToY, [](GoToSheet& sheet) { EXPECT_EQ(sheet.valuePage.ItemText(kGoToValueEdit), "7"); });
}

TEST_F(GoToTest, GoToXTakesExpressionsAndBranchChangesTheRun) {
    Command(kCmdGoToX, [&](GoToSheet& sheet) {
        sheet.valuePage.SetItemText(kGoToValueEdit, "0.3");
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(Cursor(0).x, 0.3, 1e-12);
        sheet.valuePage.SetItemText(kGoToValueEdit, "1.5/2");  // an expression: 0.75
        ClickItem(sheet, 1);
        // Between the stored points at 0.74 and 0.76, the Y between theirs.
        EXPECT_NEAR(Cursor(1).x, 0.75, 1e-12);
        EXPECT_NEAR(Cursor(1).y, (view.data.Y(0, 37) + view.data.Y(0, 38)) / 2, 1e-9);
        // On the Cases page the third run (100 degrees) is chosen: the search goes there.
        sheet.SetActivePage(1);
        sheet.casesPage.SetCurSel(kPlotTemperatureCombo, 2);
        ClickItem(sheet, 1);
        EXPECT_EQ(Cursor(1).run, 2);
        EXPECT_NEAR(Cursor(1).y, (view.data.Y(0, 202 + 37) + view.data.Y(0, 202 + 38)) / 2, 1e-9);
    });
    Command(kCmdGoToBranch, [&](GoToSheet& sheet) {
        // The page shows the left cursor's run; the Left press keeps its X.
        EXPECT_EQ(sheet.casesPage.CurSel(kPlotTemperatureCombo), std::max(Cursor(0).run, 0));
        EXPECT_EQ(sheet.casesPage.ItemString(kPlotTemperatureCombo, 1), "27");
        const double x = Cursor(0).x;
        sheet.casesPage.SetCurSel(kPlotTemperatureCombo, 1);
        ClickItem(sheet, kGoToLeft);
        EXPECT_EQ(Cursor(0).run, 1);
        EXPECT_NEAR(Cursor(0).x, x, 1e-12);
        EXPECT_NEAR(x, 0.3, 1e-12);
        EXPECT_NEAR(Cursor(0).y, view.data.Y(0, 101 + 15), 1e-9);  // the stored point at 0.3
        EXPECT_TRUE(sheet.Grab().SavePng(PngPath("go_to_branch.png")));
    });
}

}  // namespace go_to_dialogs
