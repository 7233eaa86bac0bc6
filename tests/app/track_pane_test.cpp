// The status bar's track pane as the idle pass of the program writes it: the caret's
// line and column in a text window, the data values under the mouse in a plot.
#include <gtest/gtest.h>

#include <cmath>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/file_new_dialog.h"
#include "app/track_pane.h"
#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/plot_properties.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "ui/framework/io_frame.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

struct TrackPane : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7trackpane", platform::Rect{0, 0, 900, 600});
        frame.CreateStatusBar(true);  // as the start-up makes it
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
};

TEST_F(TrackPane, ShowsTheCaretsLineAndColumnInATextWindow) {
    const std::string text = "Track\r\nR1 a 0 1k\r\nC1 a 0 1u\r\n.END\r\n";
    CTxtFrame* deck = OpenDeck("t.cir", text);
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    struct Case {
        size_t at;         // the caret's character index
        const char* pane;  // line and column counted from 1
    };
    const Case cases[] = {
        {0, "Ln 1,Col 1"},
        {text.find("1k"), "Ln 2,Col 8"},
        {text.find("C1"), "Ln 3,Col 1"},
        {text.find(".END") + 4, "Ln 4,Col 5"},
    };
    for (const Case& c : cases) {
        deck->view.textArea.SetSel(static_cast<int>(c.at), static_cast<int>(c.at));
        UpdateTrackPane(frame);
        EXPECT_EQ(frame.PaneText(kPaneTrack), c.pane) << c.at;
    }
    // The pane has grown to the text.
    EXPECT_GE(frame.PaneWidth(kPaneTrack), frame.StatusTextWidth("Ln 4,Col 5"));
    // With no window the pane is empty.
    deck->Destroy();
    UpdateTrackPane(frame);
    EXPECT_EQ(frame.PaneText(kPaneTrack), "");
}

// The prompt a schematic gives for what lies under the mouse goes when the mouse moves on
// over a text window, which has no drawing area.
TEST_F(TrackPane, ASchematicsPromptGoesOverATextWindow) {
    // Each window made by File/New as a user makes it; the mouse moved to the middle of its
    // view, then the idle pass.
    const auto newWindow = [](int choice) {
        NewDialogState.choice = choice;
        platform::automation::QueueModalScript([](platform::Dialog& d) {
            static_cast<CNewDlg&>(d).OnOK();
            return 1;
        });
        return RunFileNew();
    };
    const auto moveOver = [this](platform::Window& view) {
        platform::Application::PumpMessages();
        const platform::Rect r = view.ClientRect();
        const platform::Point middle{r.Width() / 2, r.Height() / 2};
        platform::Window::SetCursorPos(view.ClientToScreen(middle));
        platform::automation::SendMouse(view, platform::MouseAction::Move, middle);
        UpdateTrackPane(frame);
    };
    InstallDocumentOpeners();  // as the program's start does
    CMDIFrame* schematic = newWindow(11401);  // Schematic
    ASSERT_NE(schematic, nullptr);
    moveOver(*schematic->View());
    ASSERT_EQ(frame.GetPromptText(), "Drawing area");
    auto* deck = dynamic_cast<CTxtFrame*>(newWindow(11402));  // SPICE/Text
    ASSERT_NE(deck, nullptr);
    moveOver(deck->view.textArea);
    EXPECT_EQ(frame.GetPromptText(), "");
}

// A transient run of 0 to 10 ms: the mouse in the middle of the plot reads about 5 ms,
// the curve nearest to it is named, off the graphs the pane is empty.
TEST_F(TrackPane, ShowsTheDataValuesUnderTheMouseInAPlot) {
    InstallAnalysisCommands(frame);
    ASSERT_NE(OpenDeck("rc.cir", "RC\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\nC1 out 0 1u\r\n"
                                 ".TRAN 10u 10m\r\n.END\r\n"),
              nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    const platform::Rect graph = view->GraphRect(0);
    const platform::Point middle{(graph.left + graph.right) / 2, (graph.top + graph.bottom) / 2};
    platform::Window::SetCursorPos(view->ClientToScreen(middle));
    UpdateTrackPane(frame);
    const std::string text = frame.PaneText(kPaneTrack);
    const size_t comma = text.find(" , ");
    ASSERT_NE(comma, std::string::npos) << text;
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), 5.0, 0.2) << text;  // ms
    EXPECT_EQ(text[comma - 1], 'm') << text;
    // The nearest curve is named: at 2 ms V(IN) is 1 and V(OUT) is 1 - exp(-2) = 0.865.
    struct Near {
        double volts;
        const char* curve;
    };
    for (const Near& n : {Near{1.0, "V(IN)"}, Near{0.88, "V(OUT)"}}) {
        const platform::Point at{static_cast<int>(view->ValueToPixel(0, kXAxis, 2e-3)),
                                 static_cast<int>(view->ValueToPixel(0, kYAxis, n.volts))};
        platform::Window::SetCursorPos(view->ClientToScreen(at));
        UpdateTrackPane(frame);
        const std::string named = frame.PaneText(kPaneTrack);
        EXPECT_EQ(named.substr(named.rfind(' ') + 1), n.curve) << named;
    }
    platform::Window::SetCursorPos(view->ClientToScreen({graph.left - 20, graph.bottom + 200}));
    UpdateTrackPane(frame);
    EXPECT_EQ(frame.PaneText(kPaneTrack), "");
}

// On a Smith chart the pane reads the point under the mouse as a reflection and the
// impedance it stands for: 50 ohm in series with 50 ohm of reactance, seen from 50 ohm,
// reflects 0.2 + 0.4j and is z = 1 + 1j.
TEST_F(TrackPane, ReadsReflectionAndImpedanceOnASmithChart) {
    InstallAnalysisCommands(frame);
    ASSERT_NE(OpenDeck("smith.cir", "smith\r\nV1 S 0 AC 2\r\nR0 S IN 50\r\nRL IN A 50\r\nLL A 0 7.957747M\r\n"
                                    "E1 X 0 IN 0 1\r\nV2 G X AC 1 180\r\n.AC DEC 10 10 1MEG\r\n.PLOT AC V(G)\r\n.END\r\n"),
              nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601));
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        CG2DPlotPage& page = *dynamic_cast<CG2DPropSheet&>(d).plotPage;
        page.SetCurSel(kPropPlotType, kChartSmith);
        page.OnControlNotify(kPropPlotType, platform::Notify::SelChange);
        platform::automation::ClickItem(d, 1);  // OK
        return 1;
    });
    ASSERT_TRUE(view->ExecuteCommand(kCmdProperties));
    platform::Application::PumpMessages();
    ASSERT_EQ(view->data.curves[0].chartKind, kChartSmith);
    const platform::Point at{static_cast<int>(std::lround(view->ValueToPixel(0, kXAxis, 0.2))),
                             static_cast<int>(std::lround(view->ValueToPixel(0, kYAxis, 0.4)))};
    platform::Window::SetCursorPos(view->ClientToScreen(at));
    UpdateTrackPane(frame);
    const std::string text = frame.PaneText(kPaneTrack);
    // "Reflection=<re>+<im>j Z=<r>+<x>j "
    auto complexAt = [&](const std::string& key) {
        const size_t from = text.find(key);
        EXPECT_NE(from, std::string::npos) << text;
        const std::string value = text.substr(from + key.size(), text.find('j', from) - from - key.size());
        const size_t plus = value.find('+', 1);
        EXPECT_NE(plus, std::string::npos) << text;
        return std::pair{EvalNumberOrExpressionNoErr(value.substr(0, plus).c_str()),
                         EvalNumberOrExpressionNoErr(value.substr(plus + 1).c_str())};
    };
    const auto reflection = complexAt("Reflection="), z = complexAt(" Z=");
    EXPECT_NEAR(reflection.first, 0.2, 0.01) << text;
    EXPECT_NEAR(reflection.second, 0.4, 0.01) << text;
    EXPECT_NEAR(z.first, 1, 0.05) << text;
    EXPECT_NEAR(z.second, 1, 0.05) << text;
}

}  // namespace
