// The Help button of every dialog, offscreen: each dialog opened through its command
// shows its own topic of the shipped help file. Search for Help On lists the topics.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/find_part_dialog.h"
#include "modelfit/program/help_search_dialog.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/model_help.h"
#include "modelfit/program/parts_list_dialog.h"
#include "platform/automation.h"
#include "platform/help_viewer.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

#ifdef OB7_SHIPPED_DATA

using platform::automation::ClickItem;
using platform::automation::QueueModalScript;

// Each test reaches a dialog through the frame's own commands, presses Help in it and compares the
// title the help viewer then reports. A modal dialog holds the command until it ends, so its
// script is queued first and hands its findings back through captured locals, which are checked
// once the command returns. The Parts List is modeless and is driven directly after its command.
// The help viewer and OB7_HOME are shared by the whole process, so the fixture sets them up and
// clears them around each test.
class DialogHelpTest : public test::ProgramFrameTest {
protected:
    void SetUp() override {
        ProgramFrameTest::SetUp();
        setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        // Called for its effect, with the result dropped, after each change of OB7_HOME; keep the
        // two together when the variable is set elsewhere.
        GetModuleFolder();
        ASSERT_TRUE(NewDocument());
    }
    void TearDown() override {
        platform::help::Close();
        unsetenv("OB7_HOME");
        GetModuleFolder();
        ProgramFrameTest::TearDown();
    }
    // Presses the dialog's Help button and answers the title of the topic shown.
    static std::string PressHelp(platform::Dialog& d) {
        EXPECT_TRUE(d.IsItemEnabled(kDialogHelpButton)) << d.Text();
        // A topic left open by an earlier press would satisfy the checks below, so the viewer is
        // closed first and what it shows afterwards comes from this click.
        platform::help::Close();
        ClickItem(d, kDialogHelpButton);
        EXPECT_TRUE(platform::help::IsOpen()) << d.Text();
        EXPECT_FALSE(platform::help::CurrentText().empty()) << d.Text();
        return platform::help::CurrentTitle();
    }
};

TEST_F(DialogHelpTest, EachModalDialogShowsItsTopic) {
    struct Case { int command; const char* caption; const char* topic; };
    const Case cases[] = {
        {kCommandNew, "New File", "New File"},
        {10211, "Paths", "Paths"},
        {10407, "Preferences", "Preferences"},
        {10408, "Global Settings", "Global Settings"},
        {10000, "Model Default Editor", "Model Default Editor"},
        {10409, "Color Preferences", "Color Preferences"},
        {10411, "Manual Scale Ranges", "Manual Scale Ranges"},
        {10412, "Step Parameters", "Step Parameters"},
        {10501, "Find Part", "Find Part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        std::string caption, topic;
        // Queued before the command, which returns only when the dialog has ended; the locals
        // captured by reference are still alive then.
        QueueModalScript([&](platform::Dialog& d) {
            caption = d.Text();
            topic = PressHelp(d);
            // The topic leaves the dialog open; Cancel ends it.
            EXPECT_TRUE(d.IsModalRunning());
            ClickItem(d, 2);
            return 2;
        });
        EXPECT_TRUE(frame.ExecuteCommand(c.command));
        // Zero shows that the script was used up. A command that opened no dialog would leave it
        // waiting for the next case's dialog.
        EXPECT_EQ(platform::automation::PendingAnswers(), 0);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(topic, c.topic);
    }
}

TEST_F(DialogHelpTest, FindPartsListOfMatchesShowsTheFindPartTopic) {
    DocumentView& view = frame.ActiveDocument()->View();
    // The search needs two matches to reach the list: 2N2218 goes to the document's first part and
    // 2N2222 to the part added next, and "2N22*" fits both.
    view.SetItemText(kFirstTextField, "2N2218");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));
    view.SetItemText(kFirstTextField, "2N2222");
    // Setting the item text changes the field; this stores the name in the part before the search
    // runs.
    view.CommitFields();
    // Scripts are taken in the order queued: this one answers Find Part, the next one the list
    // that the same command opens after it.
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kFindPartEdit, "2N22*");
        ClickItem(d, 1);
        return 1;
    });
    std::string caption, topic;
    QueueModalScript([&](platform::Dialog& d) {
        // The expected sentence is read from item -1 of the dialog, not from its caption as in the
        // other tests.
        caption = d.ItemText(-1);
        topic = PressHelp(d);
        ClickItem(d, 2);
        return 2;
    });
    EXPECT_TRUE(frame.ExecuteCommand(10501));
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
    EXPECT_EQ(caption, "Multiple Parts Found. Select One.");
    EXPECT_EQ(topic, "Find Part");
}

TEST_F(DialogHelpTest, PartsListShowsItsTopic) {
    ASSERT_TRUE(frame.ExecuteCommand(10500));
    // The command has already returned with the dialog still open, so no script is needed and
    // Close must destroy it.
    PartsListDialog& list = frame.PartsList();
    ASSERT_TRUE(list.IsCreated());
    EXPECT_EQ(PressHelp(list), "Parts List");
    ClickItem(list, kPartsListClose);
    EXPECT_FALSE(list.IsCreated());
}

TEST_F(DialogHelpTest, SearchForHelpOnListsTheTopicsByTitleAndShowsThePickedOne) {
    std::vector<std::string> titles;
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Search for Help On");
        // Titles are gathered in list order, so the comparison below checks the alphabetical order
        // as well as the set.
        for (int i = 0; i < d.ItemCount(kHelpTopicList); ++i) titles.push_back(d.ItemString(kHelpTopicList, i));
        const int step = d.FindStringExact(kHelpTopicList, "Step Parameters");
        EXPECT_GE(step, 0);
        d.SetCurSel(kHelpTopicList, step);
        SavePicture(d, "model_help_search.png");
        ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandHelpSearch));
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
    EXPECT_EQ(platform::help::CurrentTitle(), "Step Parameters");
    // Every topic of the file, the contents and product support among them, by title.
    const std::vector<std::string> expected = {
        "Color Preferences", "Find Part", "Fitting models to data sheets", "Global Settings",
        "Manual Scale Ranges", "Model Default Editor", "New File", "Opening and saving files", "Parts List", "Paths",
        "Preferences",
        "Product Support", "Step Parameters"};
    EXPECT_EQ(titles, expected);
    // Cancel shows nothing new; without the help file the window says it is missing.
    QueueModalScript([](platform::Dialog& d) {
        ClickItem(d, 2);
        return 2;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandHelpSearch));
    // The viewer stays open between the two searches, so the title is still that of the topic
    // picked first.
    EXPECT_EQ(platform::help::CurrentTitle(), "Step Parameters");
    // The test's own folder holds no help file. No script is queued for the search that follows,
    // as the message appears in the help window and not in a dialog.
    setenv("OB7_HOME", folder.c_str(), 1);
    GetModuleFolder();
    EXPECT_TRUE(frame.ExecuteCommand(kCommandHelpSearch));
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
    EXPECT_EQ(platform::help::CurrentTitle(), "Help");
    EXPECT_NE(platform::help::CurrentText().find("\"model.hlp\" is missing"), std::string::npos);
}

#endif

}  // namespace
}  // namespace ob7::modelfit
