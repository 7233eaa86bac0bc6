// The numeric output window and the deck around an analysis, through the main frame's
// commands and keys: F5 shows the last run's numbers, also after a second run with other
// limits; the deck cannot be edited while it is analysed and is not marked modified by a
// run that left its text as it was; F3 from the numeric output window ends the analysis
// and shows the deck from its top; quitting with the analysis window open closes it first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/display_fonts.h"
#include "app/preferences.h"
#include "app/program_accelerators.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "text_circuit_frame.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::key::F;

namespace numeric_output_window {

constexpr const char* kDeck = "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\n"
                              "C1 out 0 1u\r\n.TRAN 100u 10m\r\n.PLOT TRAN V(IN) V(OUT)\r\n.END\r\n";

// The quit question answered Yes, everything else OK.
struct YesReports : ReportContext {
    std::vector<std::string> texts;
    int ShowReportDialog(ReportDelivery& report) override {
        texts.push_back(std::to_string(report.id) + ": " + report.text);
        return 6;
    }
};

// A file as the text area shows it: each line ending in CR LF.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
        text += bytes[i];
    }
    return text;
}

struct NumericOutputWindow : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7numwin", platform::Rect{0, 0, 1000, 700});
        SetDefaultDisplayFonts();
        InstallAnalysisCommands(frame);
        frame.Show(true);
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        EndCircuitAnalysis();
        CloseFrame();
    }
    CTxtFrame* NumericWindow() {
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* t = dynamic_cast<CTxtFrame*>(child); t && (t->view.flags & kDrawNumericOutput)) return t;
        return nullptr;
    }
    // A run from the Limits dialog with the time range given.
    void RunWithTimeRange(const std::string& range) {
        CG2DFrame* window = ActiveAnalysisWindow();
        ASSERT_NE(window, nullptr);
        if (!AnalysisLimitsDialog) { ASSERT_TRUE(window->ExecuteCommand(kCmdAnalysisLimits)); }
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        AnalysisLimitsDialog->SetItemText(kLimField0, range);
        automation::SendKeyToItem(*AnalysisLimitsDialog, kLimField0, platform::key::kReturn);
        automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
    }
};


TEST_F(NumericOutputWindow, F5ShowsTheLastRunAndF3ShowsTheDeckFromItsTop) {
    CTxtFrame* deck = OpenDeck("rc.cir", kDeck);
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    // The deck is read-only while it is analysed.
    EXPECT_TRUE(deck->view.textArea.IsReadOnly());
    RunWithTimeRange("10m");
    const fs::path tno = folder / "rc.TNO";
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    window->Activate();
    automation::SendKey(*window->draw, F(5));
    platform::Application::PumpMessages();
    CTxtFrame* numeric = NumericWindow();
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(frame.ActiveChild(), numeric);
    EXPECT_EQ(numeric->view.flags & 0x34, 0x34);
    EXPECT_EQ(numeric->view.textArea.GetText(), ReadAll(tno));
    const std::string first = numeric->view.textArea.GetText();
    EXPECT_NE(first.find("Transient Analysis"), std::string::npos);

    // A second run with another time range: the old window goes as the run starts, F5
    // shows the new numbers.
    RunWithTimeRange("4m");
    EXPECT_EQ(NumericWindow(), nullptr);
    window->Activate();
    automation::SendKey(*window->draw, F(5));
    platform::Application::PumpMessages();
    numeric = NumericWindow();
    ASSERT_NE(numeric, nullptr);
    const std::string second = numeric->view.textArea.GetText();
    EXPECT_EQ(second, ReadAll(tno));
    EXPECT_NE(second, first);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("numeric_output_window.png")));

    // A window of that file opened otherwise is read again after a run.
    numeric->Destroy();
    int code = 0;
    CTxtFrame* opened = OpenTextWindow(tno.string(), 0x800, code);
    ASSERT_NE(opened, nullptr);
    RunWithTimeRange("10m");
    EXPECT_EQ(opened->view.textArea.GetText(), ReadAll(tno));
    EXPECT_NE(opened->view.textArea.GetText(), second);
    opened->Destroy();

    // F3 from the numeric output window ends the analysis; the deck shows from its top,
    // in its window's full size, and can be edited again.
    window->Activate();
    automation::SendKey(*window->draw, F(5));
    platform::Application::PumpMessages();
    numeric = NumericWindow();
    ASSERT_NE(numeric, nullptr);
    numeric->view.textArea.SetFocus();
    automation::SendKey(numeric->view.textArea, F(3));
    platform::Application::PumpMessages();
    EXPECT_EQ(Shell.analysisKind, -1);
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
    EXPECT_EQ(NumericWindow(), nullptr);  // it closes with the analysis
    EXPECT_EQ(frame.ActiveChild(), deck);
    EXPECT_EQ(deck->State(), platform::ShowState::Maximized);
    EXPECT_EQ(deck->view.textArea.GetFirstVisibleLine(), 0);
    EXPECT_FALSE(deck->view.textArea.IsReadOnly());
    EXPECT_TRUE(deck->view.textArea.HasFocus());
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("deck_after_exit_analysis.png")));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

TEST_F(NumericOutputWindow, ARunThatKeepsTheDeckTextLeavesItUnmodified) {
    CTxtFrame* deck = OpenDeck("rc.cir", kDeck);
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    RunWithTimeRange("10m");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    EXPECT_EQ(Shell.analysisKind, -1);
    EXPECT_EQ(deck->view.textArea.GetText(), kDeck);
    EXPECT_FALSE(deck->view.IsModified());
    // Another time range is written into the deck, which is then modified.
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    RunWithTimeRange("4m");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    EXPECT_NE(deck->view.textArea.GetText().find(".TRAN"), std::string::npos);
    EXPECT_NE(deck->view.textArea.GetText(), kDeck);
    EXPECT_TRUE(deck->view.IsModified());
}

TEST_F(NumericOutputWindow, QuitWithTheAnalysisWindowOpenClosesItFirst) {
    CTxtFrame* deck = OpenDeck("rc.cir", kDeck);
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    RunWithTimeRange("10m");
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    Preferences.quitWarning = 1;
    YesReports yes;
    SetReportContext(&yes);
    bool destroyed = false;
    frame.onDestroyed = [&destroyed] { destroyed = true; };
    ASSERT_TRUE(frame.ExecuteCommand(12513));  // File/Exit
    platform::Application::PumpMessages();
    SetReportContext(&reports);
    frame.onDestroyed = nullptr;
    ASSERT_FALSE(yes.texts.empty());
    EXPECT_EQ(yes.texts.front().rfind("14063: ", 0), 0u) << yes.texts.front();
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
    EXPECT_EQ(Shell.analysisKind, -1);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(frame.IsCreated());
}

TEST_F(NumericOutputWindow, ALongCircuitNameKeepsABlankBeforeTheAnalysisName) {
    CTxtFrame* deck = OpenDeck("coupled_inductors_tran.cir", kDeck);
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    RunWithTimeRange("10m");
    std::ifstream in(folder / "coupled_inductors_tran.TNO");
    std::string head;
    ASSERT_TRUE(std::getline(in, head));
    EXPECT_EQ(head.rfind("Circuit: coupled_inductors_tran.cir Transient Analysis", 0), 0u) << head;
}

TEST_F(NumericOutputWindow, ADeckWithoutPlotLinesKeepsItsTextWhenTheAnalysisEnds) {
    constexpr const char* kNoPlot = "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\n"
                                    "C1 out 0 1u\r\n.TRAN 100u 10m\r\n.END\r\n";
    CTxtFrame* deck = OpenDeck("noplot.cir", kNoPlot);
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    RunWithTimeRange("10m");
    // The run itself leaves the deck alone.
    EXPECT_FALSE(deck->view.IsModified());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    // Closing the analysis window leaves the deck as the user wrote it: the curves the
    // window proposed are no change of the user's.
    const std::string text = deck->view.textArea.GetText();
    EXPECT_EQ(text, kNoPlot);
    EXPECT_FALSE(deck->view.IsModified());
}

}  // namespace numeric_output_window
