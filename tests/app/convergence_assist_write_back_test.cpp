// Convergence Assist after a Run: the options it had to change go into the deck's
// .OPTIONS statements as one undo step, and the next Run reads them there.
#include <gtest/gtest.h>

#include "app/circuit_analysis.h"
#include "circuit/views/cct_draw.h"
#include "plots/analysis_window.h"
#include "platform/application.h"
#include "sim/engine/simulation_options.h"
#include "text_circuit_frame.h"
#include "ui/framework/shell_state.h"

using namespace ob7;

namespace {

struct ConvergenceAssistWriteBack : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7assist", platform::Rect{0, 0, 900, 640});
        InstallAnalysisCommands(frame);
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    // Opens the deck, starts its transient analysis and runs it once.
    CCTDraw* RunDeck(const std::string& text) {
        CTxtFrame* deck = OpenDeck("assist.cir", text);
        if (!deck || !frame.ExecuteCommand(17600) || !ActiveAnalysisWindow()) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return dynamic_cast<CCTDraw*>(deck->draw);
    }
};

// A diode driven from 5 V through 1 uohm: two Newton iterations reach neither the
// operating point nor a source step, 500 do.
std::string Deck(const std::string& options) {
    return "assist\r\nV1 1 0 5\r\nR1 1 2 1u\r\nD1 2 0 DX\r\n.MODEL DX D(IS=1E-14)\r\n" + options +
           ".TRAN 10u 1m\r\n.END\r\n";
}

TEST_F(ConvergenceAssistWriteBack, TheRaisedIterationLimitReplacesTheDecksValue) {
    const std::string deck = Deck(".options gmin=1e-12 itl1=2 ; too few\r\n");
    CCTDraw* view = RunDeck(deck);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const std::string written = view->textArea.GetText();
    EXPECT_EQ(written, Deck(".OPTIONS GMIN=1E-12 ITL1=500\r\n"));
    EXPECT_EQ(view->document->text, written);
    ASSERT_NE(view->CurrentUndo(), nullptr);
    EXPECT_EQ(view->CurrentUndo()->label, ".OPTIONS change");
    EXPECT_TRUE(view->IsModified());

    // The next Run reads ITL1 = 500 and needs no help: the text stays as it is.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(view->textArea.GetText(), written);

    // Closing the analysis window keeps the step; one undo gives the deck back as typed.
    EndCircuitAnalysis();
    ASSERT_NE(view->CurrentUndo(), nullptr);
    EXPECT_EQ(view->CurrentUndo()->label, ".OPTIONS change");
    view->UndoStep();
    EXPECT_EQ(view->textArea.GetText(), deck);
}

TEST_F(ConvergenceAssistWriteBack, WithoutAStatementANewLineGoesBeforeTheEnd) {
    // The limit of 2 is the Global Settings' own here: the deck names no option.
    const int row = FindOption("ITL1");
    const std::string globalText = OptionTexts[row];
    OptionTexts[row] = "2";
    ParseSimulationOptions(true);
    CCTDraw* view = RunDeck(Deck(""));
    OptionTexts[row] = globalText;
    ParseSimulationOptions(true);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(view->textArea.GetText(), Deck("").substr(0, Deck("").size() - 6) + ".OPTIONS ITL1=500\r\n.END\r\n");
}

}  // namespace
