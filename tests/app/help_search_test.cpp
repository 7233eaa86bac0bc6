// The Help menu of the main frame over the program's help file: Search for Help On (the
// keywords, narrowed as the user types), Contents (the topics' titles; F1) and Product
// Support (the topic on reporting problems). Display, a double click or Return shows the
// chosen line's topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/help_search.h"
#include "app/program_accelerators.h"
#include "circuit/views/text_window.h"
#include "netlist/views/circuit_view_commands.h"
#include "platform/input.h"
#include "netlist/text_help_topics.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
#include "platform/image.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace automation = platform::automation;
namespace fs = std::filesystem;

namespace help_search {

constexpr int kCmdContents = 17800, kCmdSearchForHelpOn = 17801, kCmdProductSupport = 17802;
constexpr int kTyped = 100, kKeywords = 101, kDisplay = 102;

class HelpSearch : public TextCircuitFrame {
protected:
    void SetUp() override {
        OpenFrame("ob7help", platform::Rect{0, 0, 900, 640});
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / kHelpFileName, folder / kHelpFileName,
                      fs::copy_options::overwrite_existing);
        // The program's accelerator step ahead of the windows, as the program has it.
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        automation::ClearAnswers();
        platform::help::Close();
        CloseFrame();
    }
    static std::vector<std::string> Listed(platform::Dialog& d) {
        std::vector<std::string> lines;
        for (int i = 0; i < d.ItemCount(kKeywords); ++i) lines.push_back(d.ItemString(kKeywords, i));
        return lines;
    }
    bool Enabled(int id) {
        platform::CommandUI ui(id);
        return frame.RouteUpdate(ui) && ui.Enabled();
    }
    // The title of the topic the help window shows, empty while it is closed.
    static std::string Shown() { return platform::help::IsOpen() ? platform::help::CurrentTitle() : ""; }
};

TEST_F(HelpSearch, TypingNarrowsTheKeywordsAndDisplayShowsTheTopic) {
    bool opened = false;
    std::vector<std::string> all, tr, none;
    bool displayWithNone = true;
    std::string shown;
    automation::QueueModalScript([&](platform::Dialog& d) {
        opened = d.Template().id == kHelpSearchTemplate;
        all = Listed(d);
        automation::SendTextToItem(d, kTyped, "tr");
        tr = Listed(d);
        d.SetCurSel(kKeywords, d.FindStringExact(kKeywords, "transient"));
        fs::create_directories("png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "help_search.png").string()));
        automation::ClickItem(d, kDisplay);
        shown = platform::help::IsOpen() ? platform::help::CurrentTitle() : "";
        automation::SendTextToItem(d, kTyped, "zz");
        none = Listed(d);
        displayWithNone = d.IsItemEnabled(kDisplay);
        automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSearchForHelpOn));
    ASSERT_TRUE(opened);
    // Every command and device word of the file, and the topics' own keywords, once each.
    EXPECT_GT(all.size(), 60u);
    for (const char* word : {"MODEL", "TRAN", "R", "resistor", "NPN", "MOSFET"})
        EXPECT_NE(std::find(all.begin(), all.end(), word), all.end()) << word;
    EXPECT_EQ(tr, (std::vector<std::string>{"TR", "TRAN", "transfer curve", "transfer function", "transformer",
                                            "transient", "transient analysis", "transistor", "translate",
                                            "transmission"}));
    EXPECT_EQ(shown, ".TRAN: transient analysis");
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(displayWithNone);
}

TEST_F(HelpSearch, ReturnShowsTheTopicFromTheWordAndFromTheList) {
    std::string fromWord, fromList;
    automation::QueueModalScript([&](platform::Dialog& d) {
        d.SetCurSel(kKeywords, d.FindStringExact(kKeywords, "MODEL"));
        automation::SendKeyToItem(d, kKeywords, platform::key::kReturn);
        fromList = Shown();
        platform::help::Close();
        automation::SendTextToItem(d, kTyped, "transient");
        automation::SendKeyToItem(d, kTyped, platform::key::kReturn);
        fromWord = Shown();
        automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSearchForHelpOn));
    EXPECT_EQ(fromWord, ".TRAN: transient analysis");
    EXPECT_EQ(fromList, ".MODEL: device model");
}

TEST_F(HelpSearch, ContentsListsTheTopicsAndF1OpensIt) {
    EXPECT_TRUE(Enabled(kCmdContents));
    bool opened = false;
    std::string caption, shown;
    std::vector<std::string> all, narrowed, tran;
    automation::QueueModalScript([&](platform::Dialog& d) {
        opened = d.Template().id == kHelpContentsTemplate;
        caption = d.Template().caption;
        all = Listed(d);
        automation::SendTextToItem(d, kTyped, "ANALYSIS");
        narrowed = Listed(d);
        d.SetItemText(kTyped, "");
        automation::SendTextToItem(d, kTyped, "tran");
        tran = Listed(d);
        d.SetItemText(kTyped, "");
        automation::SendTextToItem(d, kTyped, "ANALYSIS");
        d.SetCurSel(kKeywords, d.FindStringExact(kKeywords, ".AC: AC analysis"));
        fs::create_directories("png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "help_contents.png").string()));
        automation::SendKeyToItem(d, kKeywords, platform::key::kReturn);
        shown = Shown();
        automation::ClickItem(d, 2);
        return 2;
    });
    automation::SendKey(frame, platform::key::F(1));
    ASSERT_TRUE(opened);
    EXPECT_EQ(caption, "Help Topics");
    // Every topic of the file once, in the file's context order: the support topic first.
    std::ifstream in(folder / kHelpFileName, std::ios::binary);
    const TextHelpTopics file = ParseTextHelpTopics(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(all.size(), file.size());
    EXPECT_EQ(all.front(), file.begin()->second.title);
    EXPECT_EQ(all.front(), "Support: reporting problems");
    // Every title holding the word, in context order, case ignored.
    for (const char* title : {".AC: AC analysis", ".NOISE: noise analysis", ".TRAN: transient analysis",
                              "AC Analysis Limits", "Sensitivity Analysis dialog"})
        EXPECT_NE(std::find(narrowed.begin(), narrowed.end(), title), narrowed.end()) << title;
    for (const std::string& title : narrowed) EXPECT_NE(title.find("nalysis"), std::string::npos) << title;
    EXPECT_EQ(shown, ".AC: AC analysis");
    // The topics whose name begins with the typed text come before those that merely hold it.
    const auto begins = [](const std::string& title) {
        return title.rfind(".TRAN", 0) == 0 || title.rfind("Trans", 0) == 0;
    };
    ASSERT_GE(tran.size(), 3u);
    EXPECT_TRUE(std::is_partitioned(tran.begin(), tran.end(), begins));
    EXPECT_NE(std::find(tran.begin(), tran.end(), ".TRAN: transient analysis"), tran.end());
    EXPECT_NE(std::find(tran.begin(), tran.end(), "Transient Analysis Limits"), tran.end());
    EXPECT_FALSE(begins(tran.back()));
    EXPECT_NE(std::find(tran.begin(), tran.end(), "Q: bipolar transistor"), tran.end());
}

TEST_F(HelpSearch, ProductSupportShowsWhereToReportProblems) {
    EXPECT_TRUE(Enabled(kCmdProductSupport));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdProductSupport));
    EXPECT_EQ(Shown(), "Support: reporting problems");
    EXPECT_NE(platform::help::CurrentText().find("issue tracker"), std::string::npos);
}

// F1 typed in a circuit's text page opens the topic of the line at the caret (a dot
// command, a device card), not the list of topics; a line without a topic opens nothing.
TEST_F(HelpSearch, F1InATextPageShowsTheTopicOfTheCaretsLine) {
    InstallCircuitViewCommands();  // as the program does at its start
    frame.Show(true);
    const std::string deck = "T\r\n.tran 1u 10m\r\nQ1 3 2 0 MOD\r\n* a comment\r\n.END\r\n";
    CTxtFrame* window = OpenDeck("help.cir", deck);
    ASSERT_NE(window, nullptr);
    CTxtEdit& text = window->view.textArea;
    const struct {
        const char* at;
        const char* title;  // empty: nothing shown
    } cases[] = {{"* a", ""}, {"Q1", "Q: bipolar transistor"}};  // the help window then keeps the focus
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        platform::help::Close();
        bool contents = false;
        automation::QueueModalScript([&contents](platform::Dialog&) {
            contents = true;
            return 2;
        });
        text.SetFocus();
        platform::Application::PumpMessages();
        const int at = static_cast<int>(deck.find(c.at)) + 1;
        text.SetSel(at, at);
        automation::SendKey(text, platform::key::F(1));
        EXPECT_FALSE(contents);
        EXPECT_EQ(Shown(), c.title);
        automation::ClearAnswers();
    }
}

}  // namespace help_search
