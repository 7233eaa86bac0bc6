// The frame of the fitting program, offscreen: its title and menu, which commands are
// enabled, a picture of it, and the quit sequence with the settings written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/message_codes.h"
#include "foundation/paths.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_settings.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/about_dialog.h"
#include "modelfit/program/model_help.h"
#include "modelfit/program/paths_dialog.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/help_viewer.h"
#include "modelfit/modelfit_test_files.h"
#include "program_fixture.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/qt_app.h"

namespace ob7::modelfit {
namespace {

class ModelFrameTest : public test::ProgramTest {};

TEST_F(ModelFrameTest, MenuOfEveryCommandWithOnlyBuiltOnesEnabled) {
    RecentFiles[0] = "/data/one.MDL";
    RecentFiles[2] = "/data/three.MDL";
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(frame.Text(), "Dezev 7.0.0");
    const char* popups[] = {"&File", "&Edit", "&Windows", "&Options", "&View", "&Run", "&Help"};
    ASSERT_EQ(frame.menu.Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(frame.menu.At(i).text, popups[i]);
    // Add Part is the Edit menu's item 10, after Change Polarity.
    platform::Menu* edit = frame.menu.SubMenu(1);
    EXPECT_EQ(edit->At(10).text, "Add Part");
    EXPECT_EQ(edit->SubMenu(10)->Count(), 9);
    // Recent files numbered over the slots in use, their ids keeping the slot.
    EXPECT_EQ(frame.menu.FindItem(3892)->text, "&1 /data/one.MDL");
    EXPECT_EQ(frame.menu.FindItem(3894)->text, "&2 /data/three.MDL");
    EXPECT_EQ(frame.menu.FindItem(3893), nullptr);
    // Commands whose windows are not built, and document commands without a document,
    // are greyed; New, Open, the recent files in use and Exit work.
    for (int id : {10203, 10350, 10500, 10600, 3893}) {
        platform::CommandUI ui(id);
        frame.RouteUpdate(ui);
        EXPECT_FALSE(ui.Enabled()) << id;
        EXPECT_FALSE(frame.ExecuteCommand(id)) << id;
    }
    for (int id : {kCommandExit, kCommandNew, kCommandOpen, 3892, 17800, 17801, 17802}) {
        platform::CommandUI ui(id);
        frame.RouteUpdate(ui);
        EXPECT_TRUE(ui.Enabled()) << id;
    }
    frame.ShowAs(platform::ShowState::Normal);
    SavePicture(frame, "model_frame.png");
}

#ifdef OB7_SHIPPED_DATA
// F1 shows the contents of the shipped help file, Product Support its topic; without the
// file the window says so.
TEST_F(ModelFrameTest, HelpContentsAndProductSupportShowTheShippedTopics) {
    setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
    GetModuleFolder();
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.ShowAs(platform::ShowState::Normal);
    platform::automation::SendKey(frame, platform::key::F(1));
    ASSERT_TRUE(platform::help::IsOpen());
    // The window leaves the frame's menu bar free.
    EXPECT_GE(platform::help::WindowRect().top, frame.WindowRect().top + platform::desktop::MenuHeight());
    EXPECT_EQ(platform::help::CurrentTitle(), "Fitting models to data sheets");
    const std::string contents = platform::help::CurrentText();
    // Paragraphs are joined lines, a blank line between them.
    EXPECT_EQ(contents.rfind("The fitting program finds the SPICE model parameters of a device from the curves of its "
                             "data sheet, ", 0), 0u) << contents;
    EXPECT_NE(contents.find("main program reads.\n\nData files\n\nA data file (.MDL)"), std::string::npos);
    EXPECT_EQ(contents.find('\r'), std::string::npos);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandProductSupport));
    EXPECT_EQ(platform::help::CurrentTitle(), "Product Support");
    EXPECT_NE(platform::help::CurrentText().find("About Model"), std::string::npos);

    setenv("OB7_HOME", folder.c_str(), 1);
    GetModuleFolder();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandHelpContents));
    EXPECT_EQ(platform::help::CurrentTitle(), "Help");
    EXPECT_NE(platform::help::CurrentText().find("\"model.hlp\" is missing"), std::string::npos);
    platform::help::Close();
    unsetenv("OB7_HOME");
    GetModuleFolder();
}
#endif

#ifdef OB7_SHIPPED_DATA
// Help in the file dialogs shows the topic of opening and saving files.
TEST_F(ModelFrameTest, TheFileDialogsHelpShowsItsTopic) {
    setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
    GetModuleFolder();
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.ShowAs(platform::ShowState::Normal);
    platform::help::Close();
    platform::automation::QueueFileDialogHelp();
    platform::automation::QueueFileDialogAnswer({});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
    ASSERT_TRUE(platform::help::IsOpen());
    EXPECT_EQ(platform::help::CurrentTitle(), "Opening and saving files");
    platform::help::Close();
    unsetenv("OB7_HOME");
    GetModuleFolder();
}
#endif

// A message beeps when the preference "Sound" is on, and only then.
TEST_F(ModelFrameTest, MessagesBeepWithSoundOn) {
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.ShowAs(platform::ShowState::Normal);
    // A data file that does not read is an error.
    const std::string damaged = folder + "/damaged.MDL";
    std::ofstream(damaged) << "not a data file\n";
    for (int sound : {0, 1}) {
        Preferences = sound ? kPrefSound : 0;
        const int beeps = platform::automation::BeepsGiven();
        const size_t shown = platform::automation::MessageBoxTexts().size();
        platform::automation::QueueFileDialogAnswer({damaged});
        platform::automation::QueueMessageBoxAnswer(kButtonOk);
        ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
        ASSERT_EQ(platform::automation::MessageBoxTexts().size(), shown + 1);
        EXPECT_EQ(platform::automation::BeepsGiven(), beeps + sound) << sound;
    }
}

TEST_F(ModelFrameTest, ExitAsksWhenQuitWarningIsOnAndWritesTheSettings) {
    Preferences = kPrefQuitWarning;
    LastOpenFile = "/kept.MDL";
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    // No: the program goes on.
    platform::automation::QueueMessageBoxAnswer(kButtonNo);
    EXPECT_TRUE(frame.ExecuteCommand(kCommandExit));
    EXPECT_TRUE(frame.IsVisible() || frame.Text() == "Dezev 7.0.0");
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    ASSERT_FALSE(platform::automation::MessageBoxTexts().empty());
    EXPECT_NE(platform::automation::MessageBoxTexts().back().find("Quit Model?"), std::string::npos);
    // Yes: the settings are written and the frame goes.
    platform::automation::QueueMessageBoxAnswer(kButtonYes);
    EXPECT_TRUE(frame.ExecuteCommand(kCommandExit));
    EXPECT_NE(test::ReadText(SettingsFile()).find("Open=/kept.MDL"), std::string::npos);
}

TEST_F(ModelFrameTest, HelpBarTogglesShowsStatusTextsAndIsRemembered) {
    Preferences = 0;
    HelpBarSetting = true;
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_TRUE(frame.HelpBarShown());
    ShowStatus("Converting file /x.MDL");
    EXPECT_EQ(frame.PaneText(0), "Converting file /x.MDL");
    EXPECT_TRUE(frame.ExecuteCommand(kCommandHelpBar));
    EXPECT_FALSE(frame.HelpBarShown());
    platform::CommandUI ui(kCommandHelpBar);
    frame.RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    EXPECT_EQ(ui.Checked(), 0);
    EXPECT_TRUE(frame.ExecuteCommand(kCommandHelpBar));
    EXPECT_TRUE(frame.ExecuteCommand(kCommandHelpBar));
    // Hidden at exit: written so.
    EXPECT_TRUE(frame.ExecuteCommand(kCommandExit));
    EXPECT_NE(test::ReadText(SettingsFile()).find("Help Bar=No"), std::string::npos);
}

TEST_F(ModelFrameTest, AboutBoxShowsTheVersion) {
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kAboutVersionText), "Model Version 7.0.0");
        SavePicture(d, "model_about_box.png");
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandAbout));
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
}

TEST_F(ModelFrameTest, PathsDialogRefusesAMissingFolderAndKeepsAGoodList) {
    std::filesystem::create_directories(folder + "/a");
    std::filesystem::create_directories(folder + "/b");
    SetModelLibPath(folder + "/a");
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    platform::CommandUI ui(kCommandPaths);
    frame.RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    const std::string good = folder + "/a;" + folder + "/b";
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Paths");
        EXPECT_EQ(d.ItemText(kPathsEdit), folder + "/a");
        // A missing folder is named and the dialog stays.
        d.SetItemText(kPathsEdit, good + ";" + folder + "/none");
        platform::automation::QueueMessageBoxAnswer(kButtonOk);
        platform::automation::ClickItem(d, 1);
        EXPECT_TRUE(d.IsModalRunning());
        EXPECT_NE(platform::automation::MessageBoxTexts().back().find("Bad path '" + folder + "/none'."),
                  std::string::npos);
        d.SetItemText(kPathsEdit, good);
        SavePicture(d, "model_paths_dialog.png");
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandPaths));
    EXPECT_EQ(ModelLibPath(), good);
    // Cancel keeps the list; an empty list (no folder) is accepted.
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        d.SetItemText(kPathsEdit, "");
        platform::automation::ClickItem(d, 2);
        return 2;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandPaths));
    EXPECT_EQ(ModelLibPath(), good);
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        d.SetItemText(kPathsEdit, "");
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandPaths));
    EXPECT_EQ(ModelLibPath(), "");
}

TEST_F(ModelFrameTest, HelpBarShowsTheLineOfTheMenuItemUnderTheMouse) {
    HelpBarSetting = true;
    RecentFiles[2] = "/data/three.MDL";
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    struct Case { int id; const char* text; };
    const Case cases[] = {{10500, "List the parts of every open file"},
                          {10210, "Sort the parts of the active file by model name"},
                          {3894, "Load /data/three.MDL"},
                          {3893, ""},  // an empty recent-file slot
                          {0, ""}};    // off the items
    for (const Case& c : cases) {
        frame.OnMenuSelect(c.id);
        EXPECT_EQ(frame.PaneText(0), c.text) << c.id;
    }
    // While a long operation runs the bar says "Wait", whatever the mouse points at;
    // nested waits end with the last one.
    frame.BeginWait();
    frame.BeginWait();
    EXPECT_EQ(frame.PaneText(0), "Wait");
    frame.OnMenuSelect(10500);
    EXPECT_EQ(frame.PaneText(0), "Wait");
    frame.EndWait();
    EXPECT_TRUE(frame.HelpBarBusy());
    frame.EndWait();
    EXPECT_FALSE(frame.HelpBarBusy());
    EXPECT_EQ(frame.PaneText(0), "");
    frame.EndWait();  // one too many changes nothing
    EXPECT_FALSE(frame.HelpBarBusy());
    // A hidden bar keeps what it had.
    frame.OnMenuSelect(10500);
    frame.ShowHelpBar(false);
    frame.OnMenuSelect(10210);
    EXPECT_EQ(frame.PaneText(0), "List the parts of every open file");
}

}  // namespace
}  // namespace ob7::modelfit
