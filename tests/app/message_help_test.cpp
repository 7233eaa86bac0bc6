// The message boxes' Help... and Syntax... buttons as the program installs them at its
// start: Help... unfolds the message's text from the shipped "help.ob7", Syntax... opens
// the help topic of its message, or says plainly that there is no help on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/message_help.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/report_dialog.h"

using namespace ob7;
namespace automation = platform::automation;

namespace {

struct MessageHelp : ::testing::Test {
    void SetUp() override {
        TestApp();
        CreateProgramPalette();
        CreateColourSlots();
        if (const char* home = std::getenv("OB7_HOME")) savedHome = home;
        ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        GetModuleFolder();
        InstallMessageHelp();
        SetReportContext(&context);
    }
    void TearDown() override {
        SetReportContext(nullptr);
        SetExtendedHelpFile("");
        SetHelpTopicHandler(nullptr);
        platform::help::Close();
        automation::ClearAnswers();
        if (savedHome.empty()) ::unsetenv("OB7_HOME");
        else ::setenv("OB7_HOME", savedHome.c_str(), 1);
        GetModuleFolder();
    }
    // Reports the message; the script presses the buttons given (if shown) and then OK,
    // noting the buttons the box had and the help text it unfolded.
    void Report(int id, const std::vector<int>& press) {
        buttons.clear();
        helpText.clear();
        helpShown = false;
        automation::QueueModalScript([this, id, press](platform::Dialog& d) {
            for (int button : {1, 21, 34})
                if (d.HasItem(button)) buttons.push_back(button);
            for (int button : press) {
                if (!d.HasItem(button)) continue;
                automation::ClickItem(d, button);
                if (button == 21) {
                    helpShown = d.IsItemVisible(10);
                    helpText = d.ItemText(10);
                    std::filesystem::create_directories("png");
                    d.Grab().SavePng("png/message_help_" + std::to_string(id) + ".png");
                }
            }
            automation::ClickItem(d, 1);
            return 1;
        });
        ReportMessage("E", id);
        EXPECT_EQ(automation::PendingAnswers(), 0);
    }
    DialogReportContext context;
    std::string savedHome;
    std::vector<int> buttons;
    std::string helpText;
    bool helpShown = false;
};

}  // namespace

// A transmission line's parameter error has both: Help... unfolds the shipped text, and
// Syntax... shows the help topic of transmission lines.
TEST_F(MessageHelp, HelpUnfoldsTheTextAndSyntaxShowsTheTopic) {
    Report(10859, {21, 34});
    EXPECT_EQ(buttons, (std::vector<int>{1, 21, 34}));
    EXPECT_TRUE(helpShown);
    EXPECT_NE(helpText.find("Example: T1 IN 0 OUT 0 Z0=50 TD=10n"), std::string::npos) << helpText;
    ASSERT_TRUE(platform::help::IsOpen());
    EXPECT_EQ(platform::help::CurrentTitle(), "T: transmission line");
}

// A file stimulus' message has Syntax... alone, which shows the part's topic; a topic the
// help does not hold says so in the help window rather than doing nothing; a message
// without extended help has no Help... button; one with neither has OK alone.
TEST_F(MessageHelp, MissingTopicSaysSoAndButtonsFollowTheHelpThereIs) {
    Report(13258, {34});
    EXPECT_EQ(buttons, (std::vector<int>{1, 34}));
    ASSERT_TRUE(platform::help::IsOpen());
    EXPECT_EQ(platform::help::CurrentTitle(), "U: file stimulus");
    ShowHelpTopic(99999);
    EXPECT_EQ(platform::help::CurrentText(),
              "There is no help on this subject (topic 99999) in this version of the program.");
    Report(15022, {21});
    EXPECT_EQ(buttons, (std::vector<int>{1, 21}));
    EXPECT_NE(helpText.find("Paths dialog"), std::string::npos) << helpText;
    Report(15003, {});
    EXPECT_EQ(buttons, (std::vector<int>{1}));
}
