// The watch window and the breakpoints of an analysis, through the main frame's keys and
// commands: expressions typed into the watch list, sorted by a click on its header,
// deleted with Del, the column divider dragged; a breakpoint typed into the Breakpoints
// dialog pauses the transient at the first point where it holds, with the watch values
// of that point, and once switched off the run finishes as a run without it does.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <functional>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/program_accelerators.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "plots/data_point_reduction.h"
#include "plots/plot_view.h"
#include "plots/thumbnail_window.h"
#include "plots/watch_window.h"
#include "sim/engine/run_control.h"
#include "plots/animate_options_dialog.h"
#include "sim/analysis/animate.h"
#include "program_frame.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace automation = platform::automation;

namespace watch_window {

// 1 V step into 1 kohm and 1 uF: V(OUT) = 1 - exp(-t / 1 ms), 0.5 at 0.693 ms.
constexpr const char* kDeck =
    "RC step\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\nC1 out 0 1u\r\n.TRAN 10u 3m\r\n.END\r\n";

double NumberOf(const std::string& text) { return ParseNumber(text.c_str(), nullptr); }

struct WatchRoad : ProgramFrame {
    void SetUp() override {
        OpenProgramFrame("ob7watchroad");
        deck = OpenDeck("rc.cir", kDeck);
        ASSERT_NE(deck, nullptr);
        ASSERT_TRUE(frame.ExecuteCommand(17600));
        ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    }
    WatchSettings& Lists() { return dynamic_cast<CCTDraw&>(*deck->draw).document->watch; }
    CWatchList& List() { return WatchWindow()->view.list; }
    // Types an expression on the selected row of the watch list, as the user does.
    void Type(const std::string& text) {
        automation::SendKeyToItem(List(), CWatchList::kList, text[0]);
        automation::SendTextToItem(List(), CWatchList::kList, text.substr(1));
        automation::SendKeyToItem(List(), CWatchList::kList, platform::key::kReturn);
        // The editor commits through the queue, and the list takes the text after that.
        platform::Application::PumpMessages();
        platform::Application::PumpMessages();
    }
    std::string Cell(int row, int column) { return List().CellText(CWatchList::kList, row, column); }
    int OutCurve() {
        CAPDraw* view = ActiveAnalysisView();
        for (int c = 0; c < view->data.plottedCount; ++c)
            if (view->data.curves[c].caption.find("OUT") != std::string::npos) return c;
        return -1;
    }
    CTxtFrame* deck = nullptr;
};

// A comment "watch(V(OUT))" in the deck shows its value in red once the run has ended,
// the value of the run's last point: 1 - exp(-3).
struct DeckWatches : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7deckwatch"); }
};

TEST_F(DeckWatches, AWatchCommentShowsItsValueAfterTheRun) {
    std::string deckText = kDeck;
    deckText.replace(deckText.find("C1 out 0 1u"), 11, "C1 out 0 1u ; watch(V(OUT))");
    CTxtFrame* deck = OpenDeck("rcw.cir", deckText);
    ASSERT_NE(deck, nullptr);
    CTxtEdit& text = dynamic_cast<CCTDraw&>(*deck->draw).textArea;
    auto redPixels = [&] {
        platform::Application::PumpMessages();
        const platform::Image shot = text.Grab();
        int red = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x) red += shot.Pixel(x, y) == platform::Rgb(255, 0, 0);
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    EXPECT_GT(redPixels(), 10);
    std::vector<WatchPiece> pieces;
    ASSERT_TRUE(ExpandWatchComment("; watch(V(OUT))", pieces));
    ASSERT_EQ(pieces.size(), 2u);
    const std::string shown = pieces[1].text;
    ASSERT_EQ(shown.rfind("V(OUT)=", 0), 0u) << shown;
    EXPECT_NEAR(NumberOf(shown.substr(7)), 1 - std::exp(-3.0), 2e-3);
    EXPECT_TRUE(text.Grab().SavePng(PngPath("deck_watch_comment.png")));
}

TEST_F(WatchRoad, ExpressionsTypedSortedDeletedAndEvaluated) {
    EXPECT_EQ(WatchWindow(), nullptr);
    automation::SendKey(frame, 'W', platform::kCtrlDown);
    ASSERT_NE(WatchWindow(), nullptr);
    EXPECT_EQ(WatchWindow()->GetTitle(), "Watch");
    EXPECT_EQ(List().RowCount(CWatchList::kList), 1);  // the empty row to type on

    Type("V(OUT)");
    Type("T");
    Type("ABS(-2.5)");
    EXPECT_EQ(Lists().expressions[0], (std::vector<std::string>{"V(OUT)", "T", "ABS(-2.5)"}));
    EXPECT_EQ(List().RowCount(CWatchList::kList), 4);
    EXPECT_EQ(List().CurSel(CWatchList::kList), 3);
    // Before a run only a constant has a value.
    EXPECT_EQ(Cell(0, 1), "error");
    EXPECT_EQ(Cell(2, 1), "2.5");

    automation::ClickColumnHeader(List(), CWatchList::kList, 0);
    EXPECT_EQ(Lists().expressions[0], (std::vector<std::string>{"ABS(-2.5)", "T", "V(OUT)"}));
    EXPECT_EQ(Cell(0, 0), "ABS(-2.5)");
    List().SetCurSel(CWatchList::kList, 0);
    automation::SendKeyToItem(List(), CWatchList::kList, platform::key::kDelete);
    EXPECT_EQ(Lists().expressions[0], (std::vector<std::string>{"T", "V(OUT)"}));
    EXPECT_EQ(List().RowCount(CWatchList::kList), 3);
    // Del on the empty row deletes nothing.
    List().SetCurSel(CWatchList::kList, 2);
    automation::SendKeyToItem(List(), CWatchList::kList, platform::key::kDelete);
    EXPECT_EQ(Lists().expressions[0].size(), 2u);

    // The divider dragged to a third of the list's width: the percent follows.
    const int width = List().ListViewportWidth(CWatchList::kList);
    automation::DragColumnDivider(List(), CWatchList::kList, 0, width / 3);
    EXPECT_NEAR(Lists().exprPercent[0], 33, 1);
    EXPECT_NEAR(List().ColumnWidth(CWatchList::kList, 0) + List().ColumnWidth(CWatchList::kList, 1), width, 1);

    // After the run the values are those of its last point.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    const int out = OutCurve();
    ASSERT_GE(out, 0);
    CAPDraw* view = ActiveAnalysisView();
    const int last = view->data.PointCount(out);
    EXPECT_NEAR(NumberOf(Cell(0, 1)), view->data.X(out, last), 1e-3 * view->data.X(out, last));
    EXPECT_NEAR(NumberOf(Cell(1, 1)), view->data.Y(out, last), 1e-3 * view->data.Y(out, last));
    EXPECT_NEAR(view->data.Y(out, last), 1 - std::exp(-3.0), 2e-3);
    platform::Application::PumpMessages();
    EXPECT_TRUE(WatchWindow()->Grab().SavePng(PngPath("watch_window.png")));

    // F10: the values' number format, here scientific with 5 digits.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, CNumFormatGroup::kScientific);
        d.SetItemText(CNumFormatGroup::kDigits, "5");
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::SendKey(WatchWindow()->view, platform::key::F(10));
    EXPECT_EQ(automation::PendingAnswers(), 0);
    EXPECT_STREQ(Lists().format.text, "5E");
    char expected[kNumberTextSize];
    const double lastValue = view->data.Y(out, last);
    FormatNumber(expected, &lastValue, 5, 'E', kNumLowerCase);
    EXPECT_EQ(Cell(1, 1), std::string(expected));


}

// Typing on a row that holds an expression replaces it, as typing on the empty row adds one.
TEST_F(WatchRoad, TypingOverARowReplacesItsExpression) {
    automation::SendKey(frame, 'W', platform::kCtrlDown);
    ASSERT_NE(WatchWindow(), nullptr);
    Type("V(OUT)");
    Type("T");
    List().SetCurSel(CWatchList::kList, 0);
    Type("V(IN)");
    EXPECT_EQ(Lists().expressions[0], (std::vector<std::string>{"V(IN)", "T"}));
    EXPECT_EQ(Cell(0, 0), "V(IN)");
    EXPECT_EQ(List().CurSel(CWatchList::kList), 1);
    Type("ABS(-3)");
    EXPECT_EQ(Lists().expressions[0], (std::vector<std::string>{"V(IN)", "ABS(-3)"}));
    EXPECT_EQ(Cell(1, 1), "3");
}

TEST_F(WatchRoad, BreakpointPausesAtTheFirstPointWhereItHolds) {
    CG2DFrame* window = ActiveAnalysisWindow();
    // The run without a breakpoint.
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    const int out = OutCurve();
    ASSERT_GE(out, 0);
    std::vector<double> times, values;
    for (int i = 0; i <= ActiveAnalysisView()->data.PointCount(out); ++i) {
        times.push_back(ActiveAnalysisView()->data.X(out, i));
        values.push_back(ActiveAnalysisView()->data.Y(out, i));
    }
    size_t first = 0;
    while (first < values.size() && !(values[first] > 0.5)) ++first;
    ASSERT_LT(first, values.size());

    ASSERT_TRUE(frame.ExecuteCommand(kCmdWatchWindow));
    Type("T");
    Type("V(OUT)");
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemCount(CBreakpointDlg::kList), 1);  // the empty line
        automation::SendTextToItem(d, CBreakpointDlg::kExpression, "V(OUT)>0.5");
        EXPECT_EQ(d.ItemCount(CBreakpointDlg::kList), 2);
        EXPECT_EQ(d.ItemString(CBreakpointDlg::kList, 0), "V(OUT)>0.5");
        EXPECT_EQ(d.ItemCheck(CBreakpointDlg::kList, 0), 1);
        platform::Application::PumpMessages();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("breakpoints_dialog.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::SendKey(frame, platform::key::F(9), platform::kAltDown);
    EXPECT_EQ(automation::PendingAnswers(), 0);
    EXPECT_EQ(Lists().breakpoints[0], (std::vector<std::string>{"V(OUT)>0.5"}));
    EXPECT_EQ(Lists().enabled[0], (std::vector<uint8_t>{1}));

    // While paused: the watch values, a picture, the breakpoint switched off, Ctrl+SPACE.
    int pauses = 0;
    std::string pausedTime, pausedValue;
    double shownUpTo = -1;
    platform::Application* app = platform::Application::Instance();
    std::function<void()> watchForPause = [&] {
        if (!Shell.runPaused) {
            if (Shell.runInProgress) app->Post(watchForPause);
            return;
        }
        ++pauses;
        pausedTime = Cell(0, 1);
        pausedValue = Cell(1, 1);
        // The plot shows the curve up to the point the run waits at.
        if (CAPDraw* view = ActiveAnalysisView(); view && out < view->data.plottedCount && view->data.PointCount(out) >= 0)
            shownUpTo = view->data.X(out, view->data.PointCount(out));
        EXPECT_TRUE(frame.Grab().SavePng(PngPath("watch_paused_at_breakpoint.png")));
        automation::QueueModalScript([](platform::Dialog& d) {
            EXPECT_TRUE(d.ToggleItemCheck(CBreakpointDlg::kList, 0));
            automation::ClickItem(d, 1);
            return 1;
        });
        frame.ExecuteCommand(kCmdBreakpoints);
        // Ctrl+SPACE with the watch window on top.
        WatchWindow()->Activate();
        automation::SendKey(WatchWindow()->view, platform::key::kSpace, platform::kCtrlDown);
        if (Shell.runPaused) RunControl.pending_key = platform::key::kEscape;  // never hang here
    };
    app->Post(watchForPause);
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(Lists().enabled[0], (std::vector<uint8_t>{0}));
    EXPECT_NEAR(NumberOf(pausedTime), times[first], 1e-3 * times[first]);
    EXPECT_NEAR(NumberOf(pausedValue), values[first], 1e-3 * values[first]);
    EXPECT_NEAR(shownUpTo, times[first], 1e-3 * times[first]);
    EXPECT_GT(values[first], 0.5);
    EXPECT_LE(values[first - 1], 0.5);
    // The run went on to the same points as the run without the breakpoint.
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_EQ(view->data.PointCount(out) + 1, static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(view->data.X(out, static_cast<int>(i)), times[i]) << i;
        EXPECT_EQ(view->data.Y(out, static_cast<int>(i)), values[i]) << i;
    }
}

// Exit Analysis (F3) while the run waits, at a breakpoint or at an animation step that waits
// for a key: the run stops there and the window closes once it has returned (closing it
// under the waiting run crashed when the run went on).
TEST_F(WatchRoad, ExitAnalysisWhileTheRunWaitsStopsTheRunFirst) {
    for (const bool breakpoint : {true, false}) {
        SCOPED_TRACE(breakpoint ? "breakpoint" : "animation");
        if (!ActiveAnalysisWindow()) {
            ASSERT_TRUE(frame.ExecuteCommand(17600));
        }
        if (breakpoint) {
            automation::QueueModalScript([](platform::Dialog& d) {
                automation::SendTextToItem(d, CBreakpointDlg::kExpression, "T>1m");
                automation::ClickItem(d, 1);
                return 1;
            });
            automation::SendKey(frame, platform::key::F(9), platform::kAltDown);
        } else {
            automation::QueueModalScript([](platform::Dialog& d) {
                automation::ClickItem(d, CAnimateOptionsDlg::kWaitForKeyPress);
                automation::ClickItem(d, 1);
                return 1;
            });
            ASSERT_TRUE(frame.ExecuteCommand(17177));  // Transient/Animate Options...
            ASSERT_EQ(Animate.mode, AnimateMode::WaitForKeyPress);
        }
        ASSERT_EQ(automation::PendingAnswers(), 0);
        int pauses = 0;
        platform::Application* app = platform::Application::Instance();
        std::function<void()> exitWhenPaused = [&] {
            if (!Shell.runInProgress) return;
            if (!Shell.runPaused) {
                app->Post(exitWhenPaused);
                return;
            }
            ++pauses;
            automation::SendKey(frame, platform::key::F(3));  // Exit Analysis
            platform::Application::PumpMessages();
            if (Shell.runPaused) RunControl.pending_key = platform::key::kEscape;  // never hang here
        };
        app->Post(exitWhenPaused);
        ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        Animate = {};
        EXPECT_EQ(pauses, 1);
        EXPECT_FALSE(Shell.runInProgress);
        EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
        EXPECT_EQ(Shell.analysisKind, -1);
    }
}

// A breakpoint that does not compile is reported with its text and switched off, and the
// run does not start.
TEST_F(WatchRoad, ABreakpointThatDoesNotCompileStopsTheRunStart) {
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::SendTextToItem(d, CBreakpointDlg::kExpression, "V(NOWHERE)>1");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdBreakpoints));
    reports.texts.clear();
    ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis);
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.front().find("V(NOWHERE)>1"), std::string::npos) << reports.texts.front();
    EXPECT_EQ(Lists().enabled[0], (std::vector<uint8_t>{0}));
    CAPDraw* view = ActiveAnalysisView();
    EXPECT_TRUE(view->data.CurveCount() == 0 || view->data.PointCount(0) < 1);
}

// The reduction factors chosen in the Reduce Data Points dialog and the place of the
// Thumb Nail Plot stay with the schematic: saved in its file, and the next analysis of the
// circuit opened again starts with them.
TEST_F(WatchRoad, ReductionFactorsAndThumbnailPlaceAreSavedWithTheCircuit) {
    EndCircuitAnalysis();
    const std::filesystem::path path = folder / "rc_filter.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    automation::QueueFileDialogAnswer({path.string()});
    ASSERT_TRUE(frame.ExecuteCommand(57601));  // File/Open
    auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr);
    auto* circuit = dynamic_cast<CCTDraw*>(window->draw);
    ASSERT_NE(circuit, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    CG2DFrame* plot = ActiveAnalysisWindow();
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(plot->ExecuteCommand(kCmdRunAnalysis));
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, DataPointReductionDlg::kRunTime);
        d.SetCurSel(DataPointReductionDlg::kDisplayEvery, 4);  // "5th"
        d.SetCurSel(DataPointReductionDlg::kSaveEvery, 1);     // "2nd"
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(plot->ExecuteCommand(kCmdReduceDataPoints));
    ASSERT_TRUE(plot->draw->ExecuteCommand(kCmdThumbNailPlot));
    ASSERT_NE(ThumbnailHost(), nullptr);
    const platform::Rect place{120, 140, 420, 360};
    ThumbnailHost()->Move(place);  // where the user dragged it
    const platform::Rect moved = ThumbnailHost()->WindowRect();
    automation::SendKey(frame, platform::key::F(3));  // Exit Analysis
    platform::Application::PumpMessages();
    ASSERT_EQ(ActiveAnalysisWindow(), nullptr);
    const AnalysisWindowLook& look = circuit->document->analysisLook;
    EXPECT_EQ(look.reduceDisplay[0], 5);
    EXPECT_EQ(look.reduceSave[0], 2);
    EXPECT_EQ(look.thumbnail, (std::array<int32_t, 4>{moved.left, moved.top, moved.right, moved.bottom}));
    EXPECT_TRUE(circuit->document->modified);

    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save
    const std::string saved = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(saved.find("\nT.Reduce_Display=5\nT.Reduce_Save=2\n"), std::string::npos);
    EXPECT_NE(saved.find("\nThumbNail=" + std::to_string(moved.left) + "," + std::to_string(moved.top)),
              std::string::npos);
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();

    automation::QueueFileDialogAnswer({path.string()});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->plotEveryN[0], 5);
    EXPECT_EQ(view->saveEveryN[0], 2);
    EXPECT_EQ(view->thumbnailRect.left, moved.left);
    EXPECT_EQ(view->thumbnailRect.bottom, moved.bottom);
}

// The Breakpoints dialog of a schematic (whose file keeps the breakpoints) changes the
// circuit only by OK with changed lists: a Cancel, or an OK after an edit that was taken
// back, leaves it unmodified.
struct SchematicBreakpoints : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7breakpoints"); }
};

TEST_F(SchematicBreakpoints, DialogModifiesTheCircuitOnlyWhenOkKeepsAChange) {
    const std::filesystem::path path = folder / "rc.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    int code = 0;
    CCTFrame* window = OpenCircuitFile(path.string(), 1, 0, code);
    ASSERT_NE(window, nullptr);
    CIODraw& circuit = dynamic_cast<CIODraw&>(*window->draw);
    reports.texts.clear();
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << (reports.texts.empty() ? "" : reports.texts.front());
    ASSERT_FALSE(circuit.IsModified());
    const struct {
        const char* what;
        bool removeAgain;
        int button;
        bool modified;
    } cases[] = {
        {"typed, then Cancel", false, 2, false},
        {"typed and removed, then OK", true, 1, false},
        {"typed, then OK", false, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        automation::QueueModalScript([&c](platform::Dialog& d) {
            automation::SendTextToItem(d, CBreakpointDlg::kExpression, "T>1m");
            EXPECT_EQ(d.ItemCount(CBreakpointDlg::kList), 2);
            if (c.removeAgain) automation::ClickItem(d, CBreakpointDlg::kRemove);
            automation::ClickItem(d, c.button);
            return c.button;
        });
        automation::SendKey(frame, platform::key::F(9), platform::kAltDown);
        EXPECT_EQ(automation::PendingAnswers(), 0);
        EXPECT_EQ(circuit.IsModified() != 0, c.modified);
    }
    circuit.SetModified(0);
}

}  // namespace watch_window
