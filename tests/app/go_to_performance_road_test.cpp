// Go To Performance on an RC charge run from the main frame: the sheet opened by the plot
// window's command measures the rise time between typed levels and between the levels
// Default Parameters takes from the curve, and moves both cursors onto the crossings of
// the closed form 1 - exp(-t/RC); a condition that reads a variable no curve plots is
// refused and leaves the cursors.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/circuit_analysis.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/go_to_dialogs.h"
#include "plots/performance_functions.h"
#include "plots/plot_view.h"
#include "program_frame.h"

using namespace ob7;
using platform::automation::ClickItem;

namespace go_to_performance {

constexpr double kRC = 1e-3;
constexpr const char* kDeck =
    "go to performance\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n"
    ".TRAN 5u 5m 0 5u\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

// Where the charge reaches the level.
double Crossing(double level) { return -kRC * std::log(1 - level); }

struct GoToPerformanceRoad : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7gotoperfroad", platform::Rect{0, 0, 1000, 700}); }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    CAPDraw* Run() {
        if (!OpenDeck("rc.cir", kDeck) || !StartCircuitAnalysis(0)) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // Runs Go To Performance with the script inside its sheet, then Close.
    void GoToPerformance(std::function<void(GoToSheet&)> script) {
        platform::automation::QueueModalScript([script](platform::Dialog& d) {
            script(dynamic_cast<GoToSheet&>(d));
            ClickItem(d, 2);
            return 0;
        });
        ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdGoToPerformance));
    }
    static void Type(CPropertyPage2& page, int id, const std::string& text) {
        page.SetItemText(id, text);
        page.OnControlNotify(id, platform::Notify::Changed);
    }
};

TEST_F(GoToPerformanceRoad, RiseTimeMovesBothCursorsOntoTheCrossings) {
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    platform::CommandUI ui(kCmdGoToPerformance);
    ASSERT_TRUE(frame.RouteUpdate(ui));
    EXPECT_TRUE(ui.Enabled());
    const CursorRecord* cursors = view->data.curves[0].cursor;

    GoToPerformance([&](GoToSheet& sheet) {
        GoToPerformancePage& page = sheet.performancePage;
        // A transient offers every function but the phase margin.
        EXPECT_EQ(page.ItemCount(kPerfFunctionCombo), kPerformanceFunctionCount - 1);
        EXPECT_EQ(page.ItemString(kPerfExpressionCombo, page.CurSel(kPerfExpressionCombo)), "V(OUT)");
        page.SetCurSel(kPerfFunctionCombo, kPerfRiseTime);
        page.OnControlNotify(kPerfFunctionCombo, platform::Notify::SelChange);
        // Rise_Time marks two points: Go To moves both cursors, Right is off.
        EXPECT_EQ(sheet.ItemText(kGoToLeft), "Go To");
        EXPECT_FALSE(sheet.IsItemEnabled(1));
        EXPECT_EQ(page.ItemText(kPerfArgLabel + 1), "Low");
        Type(page, kPerfArgEdit, "1");
        Type(page, kPerfArgEdit + 1, "0.1");
        Type(page, kPerfArgEdit + 2, "0.9");
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(cursors[0].x, Crossing(0.1), 2e-6);
        EXPECT_NEAR(cursors[1].x, Crossing(0.9), 2e-6);
        EXPECT_NEAR(std::atof(page.ItemText(kPerfResult).c_str()), kRC * std::log(9.0), 4e-6);
        EXPECT_EQ(page.ItemText(kPerfArgEdit), "2");
        // There is one rise: N = 2 finds none, goes back to 1 and finds it again.
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(std::atof(page.ItemText(kPerfResult).c_str()), kRC * std::log(9.0), 4e-6);
        EXPECT_EQ(page.ItemText(kPerfArgEdit), "2");
        EXPECT_TRUE(sheet.Grab().SavePng("png/plot_go_to_performance.png"));

        // Default Parameters: 20 % and 80 % of the curve's extent, 0 to 1 - exp(-5).
        ClickItem(page, kPerfDefaultParameters);
        const double top = 1 - std::exp(-5.0);
        EXPECT_NEAR(std::atof(page.ItemText(kPerfArgEdit + 1).c_str()), 0.2 * top, 1e-3);
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(cursors[0].x, Crossing(0.2 * top), 4e-6);
        EXPECT_NEAR(cursors[1].x, Crossing(0.8 * top), 4e-6);

        // Peak_X marks one point and has a Left and a Right.
        page.SetCurSel(kPerfFunctionCombo, kPerfHighX);
        page.OnControlNotify(kPerfFunctionCombo, platform::Notify::SelChange);
        EXPECT_EQ(sheet.ItemText(kGoToLeft), "Left");
        EXPECT_TRUE(sheet.IsItemEnabled(1));
        ClickItem(sheet, 1);
        EXPECT_NEAR(cursors[1].x, 5e-3, 1e-9);
    });
    ASSERT_TRUE(reports.texts.empty()) << First();
    // Closing keeps the choice for the next time.
    EXPECT_EQ(ThePerfFunctionSpec.function, kPerfHighX);
}

TEST_F(GoToPerformanceRoad, AConditionOnAnUnplottedVariableIsRefused) {
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    const double before = view->data.curves[0].cursor[0].x;
    GoToPerformance([&](GoToSheet& sheet) {
        GoToPerformancePage& page = sheet.performancePage;
        page.SetCurSel(kPerfFunctionCombo, kPerfXLevel);
        page.OnControlNotify(kPerfFunctionCombo, platform::Notify::SelChange);
        Type(page, kPerfArgEdit + 1, "0.5");
        Type(page, kPerfConditionEdit, "V(IN)>0.5");
        ClickItem(sheet, kGoToLeft);
        EXPECT_EQ(view->data.curves[0].cursor[0].x, before);
        // A condition on the plotted curve keeps the points where it holds.
        Type(page, kPerfConditionEdit, "V(OUT)>0.2");
        Type(page, kPerfArgEdit, "1");
        ClickItem(sheet, kGoToLeft);
        EXPECT_NEAR(view->data.curves[0].cursor[0].x, Crossing(0.5), 4e-6);
        Type(page, kPerfConditionEdit, "1");
    });
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("Can't use 'V(IN)' variable in 'V(IN)>0.5'"), std::string::npos) << reports.texts[0];
}


// Go To X as the keyboard does it: the sheet opens with the focus in its Value field, the
// time typed there and Enter move the right cursor onto it (Enter in the page is Right),
// Esc closes the sheet, and the next Go To X shows the value again.
TEST_F(GoToPerformanceRoad, GoToXTakesTheValueTypedAtOnceAndEnter) {
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    const CursorRecord* cursors = view->data.curves[0].cursor;
    std::string shownNextTime;
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        platform::Application::PumpMessages();
        for (char c : std::string("2m")) platform::automation::SendKey(d, std::toupper(c));
        platform::automation::SendKey(d, platform::key::kReturn);
        platform::automation::SendKey(d, platform::key::kEscape);
        return 2;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdGoToX));
    EXPECT_NEAR(cursors[1].x, 2e-3, 1e-9);
    platform::automation::QueueModalScript([&shownNextTime](platform::Dialog& d) {
        shownNextTime = dynamic_cast<GoToSheet&>(d).valuePage.ItemText(kGoToValueEdit);
        return 2;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdGoToX));
    EXPECT_EQ(shownNextTime, "2m");
    ASSERT_TRUE(reports.texts.empty()) << First();
}

// With the cursors on the second pane's curve, Go To Performance on the first pane's curve
// makes that one current and moves its cursor: the boxes and tags drawn afterwards are
// those a full repaint draws, with nothing left at the old places.
TEST_F(GoToPerformanceRoad, ChangingTheCurveLeavesNoStaleCursors) {
    constexpr const char* kTwoPanes =
        "two panes\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n"
        ".TRAN 5u 5m 0 5u\r\n.PLOT TRAN V(OUT)\r\n.PLOT TRAN I(C1)\r\n.END\r\n";
    ASSERT_NE(OpenDeck("panes.cir", kTwoPanes), nullptr);
    ASSERT_TRUE(StartCircuitAnalysis(0));
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.plottedCount, 2);
    ASSERT_NE(view->data.curves[0].plotGroup, view->data.curves[1].plotGroup);
    view->SetMode(kModeCursor);
    platform::Application::PumpMessages();

    // The curve chosen, X_Level at the N-th crossing of the level typed, Left. The current
    // rises to 1 mA at once: its fall through 0.2 mA is the second crossing.
    auto level = [](GoToSheet& sheet, int curve, const char* n, const char* at) {
        GoToPerformancePage& page = sheet.performancePage;
        page.SetCurSel(kPerfExpressionCombo, curve);
        page.OnControlNotify(kPerfExpressionCombo, platform::Notify::SelChange);
        page.SetCurSel(kPerfFunctionCombo, kPerfXLevel);
        page.OnControlNotify(kPerfFunctionCombo, platform::Notify::SelChange);
        Type(page, kPerfArgEdit, n);
        Type(page, kPerfArgEdit + 1, at);
        ClickItem(sheet, kGoToLeft);
    };
    GoToPerformance([&](GoToSheet& sheet) { level(sheet, 1, "2", "0.2m"); });
    ASSERT_EQ(view->currentCurve, 1);
    EXPECT_NEAR(view->data.curves[1].cursor[0].x, Crossing(0.8), 4e-6);
    GoToPerformance([&](GoToSheet& sheet) { level(sheet, 0, "1", "0.5"); });
    ASSERT_EQ(view->currentCurve, 0);
    EXPECT_NEAR(view->data.curves[0].cursor[0].x, Crossing(0.5), 4e-6);
    platform::Application::PumpMessages();

    const platform::Image drawn = view->Grab();
    view->RepaintAll();
    platform::Application::PumpMessages();
    const platform::Image repainted = view->Grab();
    EXPECT_TRUE(repainted.SavePng("png/plot_go_to_performance_other_pane.png"));
    ASSERT_EQ(drawn.Width(), repainted.Width());
    ASSERT_EQ(drawn.Height(), repainted.Height());
    // A box or tag left behind differs over neighbouring pixels of a row; a dotted cursor
    // line that the offscreen painter starts a dot out of step differs in its own column.
    auto differs = [&](int x, int y) { return drawn.Pixel(x, y) != repainted.Pixel(x, y); };
    int leftBehind = 0;
    for (int y = 0; y < drawn.Height(); ++y)
        for (int x = 1; x < drawn.Width(); ++x) leftBehind += differs(x, y) && differs(x - 1, y);
    EXPECT_EQ(leftBehind, 0);
    ASSERT_TRUE(reports.texts.empty()) << First();
}

}  // namespace go_to_performance
