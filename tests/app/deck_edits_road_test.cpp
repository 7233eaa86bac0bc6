// A deck's text is the user's: runs of any analysis leave it as it was and unmodified
// (Exit asks nothing), and a character typed and undone leaves the document unmodified.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/program_accelerators.h"
#include "plots/analysis_window.h"
#include "circuit/views/text_window.h"
#include "platform/automation.h"
#include "program_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace deck_edits {

constexpr int kCmdOpen = 57601;

struct DeckEdits : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7deckedits"); }
    CTxtFrame* OpenByCommand(const fs::path& path) {
        automation::QueueFileDialogAnswer({path.string()});
        if (!frame.ExecuteCommand(kCmdOpen)) return nullptr;
        return dynamic_cast<CTxtFrame*>(frame.ActiveChild());
    }
    std::string Shown(CTxtFrame& window) {
        std::string shown = window.view.textArea.GetText();
        shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
        return shown;
    }
};


// The analysis the deck names and one it does not, each from the Analysis menu with the
// Limits dialog's proposal run as it stands: the text keeps every line, the window no
// modified mark.
TEST_F(DeckEdits, RunsLeaveTheDeckAsItWas) {
    struct Case {
        const char* name;
        const char* text;
        int command;
    };
    const Case cases[] = {
        {"tran.cir", "RC\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\nC1 out 0 1u\n.TRAN 10u 10m\n.END\n",
         17600},
        {"dc_none.cir", "RC\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 in out 1k\nC1 out 0 1u\n.TRAN 10u 10m\n.END\n",
         17602},
        {"ac_none.cir", "DIV\nV1 in 0 DC 10 AC 1\nR1 in mid 2k\nR2 mid 0 3k\n.OP\n.END\n", 17601},
        {"dc_own.cir", "DIV\nV1 in 0 DC 10\nR1 in mid 2k\nR2 mid 0 3k\n.DC V1 0 10 1\n.PRINT DC V(mid)\n.END\n", 17602},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path deck = folder / c.name;
        std::ofstream(deck, std::ios::binary) << c.text;
        CTxtFrame* window = OpenByCommand(deck);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(frame.ExecuteCommand(c.command)) << (reports.texts.empty() ? "" : reports.texts.back());
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
        // A DC sweep the deck does not name sweeps its first source.
        EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
        reports.texts.clear();
        ASSERT_NE(ActiveAnalysisWindow(), nullptr);
        ActiveAnalysisWindow()->Close();
        platform::Application::PumpMessages();
        EXPECT_EQ(Shown(*window), c.text);
        EXPECT_FALSE(window->view.IsModified());
        EXPECT_EQ(ReadAll(deck), c.text);
        window->Destroy();
    }
}

// A letter typed into the deck marks it modified; Ctrl+Z takes it back and the mark
// with it; Ctrl+Y brings both again.
TEST_F(DeckEdits, ATypedLetterUndoneLeavesTheDeckUnmodified) {
    const fs::path deck = folder / "typed.cir";
    const std::string text = "RC\nR1 1 0 1k\n.END\n";
    std::ofstream(deck, std::ios::binary) << text;
    CTxtFrame* window = OpenByCommand(deck);
    ASSERT_NE(window, nullptr);
    CTxtEdit& area = window->view.textArea;
    area.SetFocus();
    area.SetSel(4, 4);  // after "RC\r\n"
    automation::SendText(area, "x");
    platform::Application::PumpMessages();
    ASSERT_EQ(Shown(*window), "RC\nxR1 1 0 1k\n.END\n");
    EXPECT_TRUE(window->view.IsModified());
    automation::SendKey(area, 'Z', platform::kCtrlDown);
    platform::Application::PumpMessages();
    EXPECT_EQ(Shown(*window), text);
    EXPECT_FALSE(window->view.IsModified());
    automation::SendKey(area, 'Y', platform::kCtrlDown);
    platform::Application::PumpMessages();
    EXPECT_EQ(Shown(*window), "RC\nxR1 1 0 1k\n.END\n");
    EXPECT_TRUE(window->view.IsModified());

    // Saved with the letter, the saved text is the one an undo leaves modified.
    automation::SendKey(area, 'S', platform::kCtrlDown);
    platform::Application::PumpMessages();
    ASSERT_FALSE(window->view.IsModified());
    automation::SendKey(area, 'Z', platform::kCtrlDown);
    platform::Application::PumpMessages();
    EXPECT_EQ(Shown(*window), text);
    EXPECT_TRUE(window->view.IsModified());
}

}  // namespace deck_edits
