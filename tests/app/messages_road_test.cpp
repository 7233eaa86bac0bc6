// Messages that must not stand in the user's way: the hint that a part and a node share a
// name is said once in the status bar, not in a box at each start; and the Windows
// menu's items can each be reached by a letter of their own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "circuit/views/text_window.h"
#include "plots/analysis_window.h"
#include "platform/automation.h"
#include "platform/menu.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace messages {

constexpr int kCmdOpen = 57601;

struct MessagesRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7messages", platform::Rect{0, 0, 1000, 700});
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        frame.CreateStatusBar(true);
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        automation::ClearAnswers();
        CloseFrame();
    }
};


// A deck whose part V1 drives a node named V1: the analysis starts without a box, the
// status bar names the part, file and line; the next start says nothing more.
TEST_F(MessagesRoad, PartAndNodeOfOneNameAreSaidOnceInTheStatusBar) {
    const fs::path deck = folder / "clash.cir";
    std::ofstream(deck, std::ios::binary) << "CLASH\nV1 V1 0 DC 1\nR1 V1 2 1k\nC1 2 0 1u\n.TRAN 10u 1m\n.END\n";
    automation::QueueFileDialogAnswer({deck.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        frame.SetPromptText("");
        ASSERT_TRUE(frame.ExecuteCommand(17600));
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
        const std::string prompt = frame.GetPromptText();
        if (start == 0) EXPECT_EQ(prompt, "Warning: part V1 and a node have the same name (clash.cir, line 2).");
        else EXPECT_EQ(prompt.find("same name"), std::string::npos) << prompt;
        automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
        EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
        ASSERT_NE(ActiveAnalysisWindow(), nullptr);
        ActiveAnalysisWindow()->Close();
        platform::Application::PumpMessages();
    }
}

// Alt and a letter reach one item of the Windows menu: no two items share their letter.
TEST_F(MessagesRoad, EveryItemOfTheWindowsMenuHasALetterOfItsOwn) {
    platform::Menu& bar = frame.MainMenu();
    platform::Menu* windows = nullptr;
    for (int i = 0; i < bar.Count(); ++i)
        if (bar.At(i).text == "&Windows") windows = bar.SubMenu(i);
    ASSERT_NE(windows, nullptr);
    std::map<char, std::string> taken;
    for (int i = 0; i < windows->Count(); ++i) {
        const std::string& text = windows->At(i).text;
        const size_t amp = text.find('&');
        if (amp == std::string::npos || amp + 1 >= text.size()) continue;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1])));
        const auto [at, fresh] = taken.emplace(letter, text);
        EXPECT_TRUE(fresh) << "'" << letter << "': " << at->second << " and " << text;
    }
    EXPECT_GE(taken.size(), 10u);
}

}  // namespace messages
