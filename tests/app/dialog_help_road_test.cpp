// The program's own help for a newcomer: the Help... button of the main dialogs, opened
// through their menu commands, shows a topic of the shipped help file (never the "no help"
// notice); every component type's help context (Help mode, Syntax...) has its topic; and
// Search for Help On finds the analyses by the words a user types.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/analysis_dialog_links.h"
#include "app/message_help.h"
#include "app/program_accelerators.h"
#include "libraries/component_types.h"
#include "netlist/text_help_topics.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
#include "platform/image.h"
#include "platform/property_sheet.h"
#include "text_circuit_frame.h"
#include "ui/framework/report_dialog.h"

using namespace ob7;
namespace automation = platform::automation;
namespace fs = std::filesystem;

namespace dialog_help {

constexpr int kHelpButton = 9, kCmdSearchForHelpOn = 17801;
constexpr int kTyped = 100, kKeywords = 101, kDisplay = 102;
constexpr const char* kNoHelp = "There is no help on this subject";

// V1 10 V into 2k over 3k.
constexpr const char* kDivider = "Divider\r\nV1 1 0 10\r\nR1 1 2 2k\r\nR2 2 0 3k\r\n.OP\r\n.END\r\n";

class DialogHelpRoad : public TextCircuitFrame {
protected:
    void SetUp() override {
        OpenFrame("ob7dlghelp", platform::Rect{0, 0, 1000, 700});
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / kHelpFileName, folder / kHelpFileName,
                      fs::copy_options::overwrite_existing);
        InstallMessageHelp();
        InstallAnalysisDialogLinks();
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        SetHelpTopicHandler(nullptr);
        automation::ClearAnswers();
        platform::help::Close();
        CloseFrame();
    }
};

// Each dialog opened by its command: Help... shows the dialog's own topic and leaves the
// dialog open; Cancel (or Close) then ends it.
TEST_F(DialogHelpRoad, HelpButtonsOfTheMainDialogsShowTheirTopics) {
    ASSERT_NE(OpenDeck("divider.cir", kDivider), nullptr);
    struct Case {
        int command;
        int close;  // the button that ends the dialog
        const char* title;
    };
    const Case cases[] = {
        {11400, 2, "New dialog"},
        {11100, 2, "Path dialog"},
        {18408, 2, "Global Settings dialog"},
        {17230, 23, "Transfer Function dialog"},
        {17250, 23, "Sensitivity Analysis dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        platform::help::Close();
        bool opened = false, stillOpen = false;
        std::string title, text;
        automation::QueueModalScript([&](platform::Dialog& d) {
            opened = d.Template().id == c.command;
            automation::ClickItem(d, kHelpButton);
            stillOpen = d.IsModalRunning();
            title = platform::help::IsOpen() ? platform::help::CurrentTitle() : "";
            text = platform::help::IsOpen() ? platform::help::CurrentText() : "";
            automation::ClickItem(d, c.close);
            return 2;
        });
        EXPECT_TRUE(frame.ExecuteCommand(c.command));
        EXPECT_EQ(automation::PendingAnswers(), 0);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(text.find(kNoHelp), std::string::npos) << text;
        EXPECT_GT(text.size(), 200u) << text;
    }
}

// A property sheet's Help shows the topic of the page in front, and follows the tabs.
TEST_F(DialogHelpRoad, SheetHelpShowsThePageInFront) {
    std::vector<std::string> titles;
    bool helpShown = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        helpShown = sheet.HasItem(platform::PropertySheet::kHelp) && sheet.IsItemVisible(platform::PropertySheet::kHelp);
        for (int page : {0, sheet.PageCount() - 1}) {
            sheet.SetActivePage(page);
            platform::help::Close();
            automation::ClickItem(sheet, platform::PropertySheet::kHelp);
            titles.push_back(platform::help::CurrentTitle());
        }
        fs::create_directories("png");
        EXPECT_TRUE(sheet.Grab().SavePng((fs::current_path() / "png" / "sheet_help_button.png").string()));
        automation::ClickItem(sheet, 2);
        return 2;
    });
    EXPECT_TRUE(frame.ExecuteCommand(18410));  // Options/Preferences...
    EXPECT_EQ(automation::PendingAnswers(), 0);
    EXPECT_TRUE(helpShown);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "Common Options page");
    EXPECT_FALSE(titles[1].empty());
    EXPECT_NE(titles[1], titles[0]);
    EXPECT_EQ(platform::help::CurrentText().find(kNoHelp), std::string::npos);
}

// The worked example of the Transfer Function topic names the dialog's own fields, and
// the topic's window is written out to be looked at.
TEST_F(DialogHelpRoad, TransferFunctionTopicNamesTheFieldsOfTheDialog) {
    ASSERT_NE(OpenDeck("divider.cir", kDivider), nullptr);
    std::string text;
    automation::QueueModalScript([&](platform::Dialog& d) {
        automation::ClickItem(d, kHelpButton);
        text = platform::help::CurrentText();
        automation::ClickItem(d, 23);
        return 2;
    });
    EXPECT_TRUE(frame.ExecuteCommand(17230));
    for (const char* field : {"Output Expression", "Input Source Name", "Input Impedance", "Output Impedance",
                              "Place Text", "Calculate"})
        EXPECT_NE(text.find(field), std::string::npos) << field;
    ASSERT_TRUE(platform::help::IsOpen());
    fs::create_directories("png");
    EXPECT_TRUE(platform::help::Grab().SavePng((fs::current_path() / "png" / "help_transfer_function.png").string()));
}

// Help mode on a placed part, and Syntax... of its Attributes dialog, ask for the help
// context of the part's component type: every context of the table has its topic.
TEST_F(DialogHelpRoad, EveryComponentTypeHasItsTopic) {
    std::vector<int> missing;
    for (int type = 0; type < kComponentTypeCount; ++type) {
        const int context = ComponentTypeTable[type].helpContext;
        if (context && !FindTextHelpTopic(context)) missing.push_back(context);
    }
    EXPECT_TRUE(missing.empty()) << "first missing context " << missing.front() << " of " << missing.size();
}

// The template ids that the Help... buttons of the program's dialogs pass, the ones not
// opened above among them: each has its topic.
TEST_F(DialogHelpRoad, EveryDialogHelpContextHasItsTopic) {
    const int contexts[] = {161,   162,   333,   3001,  3201,  3202,  3203,  5400,  11100, 11400, 12511,
                            12514, 12515, 16600, 17207, 17208, 17213, 17214, 17218, 17224, 17226, 17230,
                            17250, 17309, 17314, 17360, 18300, 18408, 18700, 19600, 20498, 20600};
    for (int context : contexts) {
        const TextHelpTopic* topic = FindTextHelpTopic(context);
        ASSERT_NE(topic, nullptr) << context;
        EXPECT_GT(topic->text.size(), 150u) << context;
        EXPECT_FALSE(topic->keywords.empty()) << context;
    }
}

// The pages of the program's property sheets, whose help ids the sheets' Help button
// passes: each has its topic.
TEST_F(DialogHelpRoad, EveryPageHelpContextHasItsTopic) {
    const int contexts[] = {9900,  10187, 10188, 10189, 12800, 14588, 14589, 14590, 14591, 14592,
                            15681, 15682, 15684, 15685, 15686, 15687, 15690, 15700, 15712, 15713,
                            15900, 16101, 16450, 16451, 16452, 17168, 17175, 17182, 17190, 17192,
                            17220, 17227, 18200, 18201, 18203, 18208, 18413, 18420, 19700, 19732};
    for (int context : contexts) {
        const TextHelpTopic* topic = FindTextHelpTopic(context);
        ASSERT_NE(topic, nullptr) << context;
        EXPECT_GT(topic->text.size(), 60u) << context;
    }
}

// File/Open's Help button shows the topic of the Open dialog, which tells of the preview
// and the type-ahead.
TEST_F(DialogHelpRoad, OpenDialogHelpShowsItsTopic) {
    platform::help::Close();
    automation::QueueFileDialogHelp();
    automation::QueueFileDialogAnswer({});
    EXPECT_TRUE(frame.ExecuteCommand(57601));
    EXPECT_EQ(automation::PendingAnswers(), 0);
    ASSERT_TRUE(platform::help::IsOpen());
    EXPECT_EQ(platform::help::CurrentTitle(), "Open dialog");
    EXPECT_NE(platform::help::CurrentText().find("behind the dialog"), std::string::npos);
}

// Search for Help On: the words a user types for the analyses and tools list a keyword,
// and Display shows its topic.
TEST_F(DialogHelpRoad, SearchFindsTheAnalysesByTheirWords) {
    const char* words[] = {"sensitivity", "transfer function", "monte carlo", "stepping", "optimize",
                           "filter", "smith", "polar", "calculator", "global settings"};
    for (const char* word : words) {
        SCOPED_TRACE(word);
        platform::help::Close();
        int listed = 0;
        std::string shown;
        automation::QueueModalScript([&](platform::Dialog& d) {
            automation::SendTextToItem(d, kTyped, word);
            listed = d.ItemCount(kKeywords);
            automation::ClickItem(d, kDisplay);
            shown = platform::help::IsOpen() ? platform::help::CurrentText() : "";
            automation::ClickItem(d, 2);
            return 2;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kCmdSearchForHelpOn));
        EXPECT_GT(listed, 0);
        EXPECT_FALSE(shown.empty());
    }
}

}  // namespace dialog_help
