// The Search and Replace dialogs' texts outlive the program: the Find and Replace
// commands of a text window fill the histories, the profile keeps them, and after the
// profile is read again the Search dialog offers them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/settings_profile.h"
#include "circuit/text_find.h"
#include "circuit/views/find_dialog.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "ui/framework/dialog_templates.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace automation = platform::automation;

namespace {

struct TextSearchHistory : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7searchhistory", platform::Rect{0, 0, 900, 600});
        ProfileFile.path = (folder / "ombr.dat").string();
        ProfileFile.fatalStartup = false;
        ForgetTexts();
    }
    // The histories and texts as a new start of the program has them.
    static void ForgetTexts() {
        SearchHistory = CRecentList(10, "SEARCHTEXT_");
        ReplaceHistory = CRecentList(10, "REPLACETEXT_");
        TextSearch = TextSearchState();
    }
    void TearDown() override {
        automation::ClearAnswers();
        if (deck) deck->view.modified = 0;
        CloseFrame();
    }
    std::string ProfileText() {
        std::ifstream in(ProfileFile.path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    CTxtFrame* deck = nullptr;
};

TEST_F(TextSearchHistory, FindAndReplaceTextsAreSavedAndOfferedAfterReading) {
    deck = OpenDeck("h.cir", "History\r\nR1 a 0 1k\r\nC1 a 0 1u\r\nR2 a b 2k\r\n.END\r\n");
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    // Find "C1", then Replace "R2" by "R3".
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().caption, "Search");
        d.SetItemText(kIdField, "C1");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFind));
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().caption, "Replace");
        d.SetItemText(kIdField, "R2");
        d.SetItemText(kIdField2, "R3");
        automation::ClickItem(d, kIdFindNext);
        automation::ClickItem(d, kIdCloseFind);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdReplace));
    ASSERT_EQ(SaveProfile(), 0);
    const std::string saved = ProfileText();
    EXPECT_NE(saved.find("[Last Used Text Area Search Text]\nMax=10\nSEARCHTEXT_1=R2\nSEARCHTEXT_2=C1\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[Last Used Text Area Replace Text]\nMax=10\nREPLACETEXT_1=R3\n"), std::string::npos)
        << saved;

    // A new start reads the profile: the Search dialog lists both texts, newest first.
    ForgetTexts();
    LoadProfile();
    std::vector<std::string> offered, offeredReplacements;
    automation::QueueModalScript([&](platform::Dialog& d) {
        for (int i = 0; i < d.ItemCount(kIdField); ++i) offered.push_back(d.ItemString(kIdField, i));
        for (int i = 0; i < d.ItemCount(kIdField2); ++i) offeredReplacements.push_back(d.ItemString(kIdField2, i));
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdReplace));
    EXPECT_EQ(offered, (std::vector<std::string>{"R2", "C1"}));
    EXPECT_EQ(offeredReplacements, (std::vector<std::string>{"R3"}));
}

// Replace is on the Edit menu, enabled in a text window: the menu item opens the Replace
// dialog, whose Replace All changes every match of the deck.
TEST_F(TextSearchHistory, EditMenuReplacesInTheTextWindow) {
    deck = OpenDeck("r.cir", "Replace\r\nR1 a 0 1k\r\nR2 a b 2k\r\n.END\r\n");
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    platform::Menu& edit = *frame.MainMenu().SubMenu(1);
    const int position = edit.FindPosition(kCmdReplace);
    ASSERT_GE(position, 0);
    EXPECT_EQ(edit.At(position).text, "R&eplace...");
    platform::CommandUI ui(kCmdReplace);
    ASSERT_TRUE(frame.RouteUpdate(ui));
    EXPECT_TRUE(ui.Enabled());
    std::string status;
    automation::QueueModalScript([&](platform::Dialog& d) {
        d.SetItemText(kIdField, "a");
        d.SetItemText(kIdField2, "n1");
        automation::ClickItem(d, kIdReplaceAll);
        status = d.ItemText(kIdFindStatus);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(edit.At(position).id));
    EXPECT_EQ(status, "3 occurrences changed.");
    EXPECT_EQ(deck->view.textArea.GetText(), "Repln1ce\r\nR1 n1 0 1k\r\nR2 n1 b 2k\r\n.END\r\n");
}

}  // namespace
