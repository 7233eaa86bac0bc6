// Help/Search for Help On from the main frame: the keywords of the program's help file,
// narrowed as the user types; Display shows the chosen keyword's topic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/help_search.h"
#include "netlist/text_help_topics.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
#include "platform/image.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace automation = platform::automation;
namespace fs = std::filesystem;

namespace {

constexpr int kCmdSearchForHelpOn = 17801, kTyped = 100, kKeywords = 101, kDisplay = 102;

class HelpSearch : public TextCircuitFrame {
protected:
    void SetUp() override {
        OpenFrame("ob7help", platform::Rect{0, 0, 900, 640});
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / kHelpFileName, folder / kHelpFileName,
                      fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        automation::ClearAnswers();
        platform::help::Close();
        CloseFrame();
    }
    static std::vector<std::string> Listed(platform::Dialog& d) {
        std::vector<std::string> lines;
        for (int i = 0; i < d.ItemCount(kKeywords); ++i) lines.push_back(d.ItemString(kKeywords, i));
        return lines;
    }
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
    EXPECT_EQ(tr, (std::vector<std::string>{"TR", "TRAN", "transformer", "transient", "transistor", "transmission"}));
    EXPECT_EQ(shown, ".TRAN: transient analysis");
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(displayWithNone);
}

}  // namespace
