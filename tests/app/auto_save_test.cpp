// The periodic auto-save: whole minutes since the last save, the conditions that hold it
// back, and what it writes (a document with a file under its title; an untitled one
// after asking for a name).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/auto_save.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/settings_profile.h"
#include "foundation/report_sink.h"
#include "circuit/views/circuit_window.h"
#include "circuit/views/text_window.h"
#include "platform/automation.h"
#include "platform/qt_app.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(AutoSave, MinutesConditionsAndWhatIsWritten) {
    TestApp();
    CreateProgramPalette();
    CreateColourSlots();
    CMainFrame frame;
    ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1024, 700}));
    TestApp().SetMainWindow(&frame);
    const fs::path folder = fs::temp_directory_path() / ("ob7_autosave_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "deck.ckt") << "* old\n";
    int code = 0;
    CTxtFrame* window = OpenTextWindow((folder / "deck.ckt").string(), 0, code);
    ASSERT_NE(window, nullptr);
    window->view.textArea.SetText("* new\r\n");
    window->view.SetModified(1);

    Preferences = FramePreferences{};
    AutoSaveClock clock;
    EXPECT_FALSE(clock.Pass(100000));  // "AutoSaveEvery" is off by default
    Preferences.autoSaveEvery = 1;
    Preferences.autoSaveMin = 2;
    Shell.demoPlaying = true;
    EXPECT_FALSE(clock.Pass(100000));
    Shell.demoPlaying = false;
    Shell.runInProgress = true;
    EXPECT_FALSE(clock.Pass(100000));
    Shell.runPaused = true;  // a paused run does not hold it back
    // Counted from 0: the first allowed pass after the interval saves at once.
    EXPECT_TRUE(clock.Pass(100000));
    Shell.runInProgress = Shell.runPaused = false;
    EXPECT_NE(Read(folder / "deck.ckt").find("* new"), std::string::npos);
    EXPECT_FALSE(clock.Pass(100000 + 119));  // one whole minute only
    EXPECT_TRUE(clock.Pass(100000 + 120));

    // An untitled document asks for its name; a cancelled question saves nothing and is
    // not asked again at every pass, until the user saves it by hand.
    ResetUntitledCounters();
    std::string name;
    UntitledDocumentName(name, 2);
    CTxtFrame* untitled = CreateTextWindow(name);
    ASSERT_NE(untitled, nullptr);
    untitled->view.textArea.SetText("* untitled\r\n");
    untitled->view.SetModified(1);
    const int pending = platform::automation::PendingAnswers();
    platform::automation::QueueFileDialogAnswer({});
    platform::automation::QueueFileDialogAnswer({});
    SaveModifiedDocuments();
    SaveModifiedDocuments();
    ASSERT_EQ(platform::automation::PendingAnswers(), pending + 1);  // asked once
    EXPECT_TRUE(untitled->view.IsModified());
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save by hand, cancelled once more
    EXPECT_FALSE(fs::exists(folder / "named.ckt"));
    platform::automation::QueueFileDialogAnswer({(folder / "named.ckt").string()});
    ASSERT_TRUE(frame.ExecuteCommand(57603));
    EXPECT_NE(Read(folder / "named.ckt").find("* untitled"), std::string::npos);

    window->view.SetModified(0);
    untitled->view.SetModified(0);
    untitled->Destroy();
    window->Destroy();
    frame.Destroy();
    Preferences = FramePreferences{};
    fs::remove_all(folder);
}

// A document whose file cannot be written is told once, however many passes fail; it
// stays modified; a save that succeeds again makes the next failure heard again.
TEST(AutoSave, AFailingSaveIsToldOnceAndTheDocumentStaysModified) {
    TestApp();
    CreateProgramPalette();
    CreateColourSlots();
    struct Reports : ReportContext {
        std::vector<std::string> texts;
        int ShowReportDialog(ReportDelivery& report) override {
            texts.push_back(std::to_string(report.id) + ": " + report.text);
            return 1;
        }
    } reports;
    SetReportContext(&reports);
    CMainFrame frame;
    ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1024, 700}));
    TestApp().SetMainWindow(&frame);
    const fs::path folder = fs::temp_directory_path() / ("ob7_autosave_fail_" + std::to_string(::getpid()));
    const fs::path gone = folder / "gone";
    fs::create_directories(gone);
    std::ofstream(gone / "deck.ckt", std::ios::binary) << "* old\r\n";
    int code = 0;
    CTxtFrame* window = OpenTextWindow((gone / "deck.ckt").string(), 0, code);
    ASSERT_NE(window, nullptr);
    CTxtEdit& text = window->view.textArea;
    text.SetFocus();
    text.SetSel(0, 0);
    platform::automation::SendText(text, "* new\r");
    ASSERT_TRUE(window->view.IsModified());

    Preferences = FramePreferences{};
    Preferences.autoSaveEvery = 1;
    Preferences.autoSaveMin = 1;
    AutoSaveClock clock;
    fs::remove_all(gone);  // the folder of the file went away: every save fails
    for (long long now : {100000LL, 100060LL, 100120LL}) EXPECT_TRUE(clock.Pass(now));
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("deck.ckt"), std::string::npos) << reports.texts[0];
    EXPECT_TRUE(window->view.IsModified());
    EXPECT_NE(text.GetText().find("* new"), std::string::npos);

    fs::create_directories(gone);
    EXPECT_TRUE(clock.Pass(100180));
    EXPECT_FALSE(window->view.IsModified());
    EXPECT_EQ(Read(gone / "deck.ckt"), "* new\r\n* old\r\n");
    EXPECT_EQ(reports.texts.size(), 1u);

    platform::automation::SendText(text, "* again\r");
    fs::remove_all(gone);
    EXPECT_TRUE(clock.Pass(100240));
    EXPECT_TRUE(clock.Pass(100300));
    EXPECT_EQ(reports.texts.size(), 2u);
    EXPECT_TRUE(window->view.IsModified());

    window->view.SetModified(0);
    window->Destroy();
    frame.Destroy();
    SetReportContext(nullptr);
    Preferences = FramePreferences{};
    fs::remove_all(folder);
}

// A file changed on disk since it was read: the auto-save asks before writing over it,
// and after a No it leaves the document alone instead of asking at every pass, until the
// user saves it by hand.
TEST(AutoSave, ANoToOverwritingAChangedFileIsAskedOnce) {
    TestApp();
    CreateProgramPalette();
    CreateColourSlots();
    struct Reports : ReportContext {
        int asked = 0;
        int answer = kButtonNo;
        int ShowReportDialog(ReportDelivery&) override {
            ++asked;
            return answer;
        }
    } reports;
    SetReportContext(&reports);
    CMainFrame frame;
    ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1024, 700}));
    TestApp().SetMainWindow(&frame);
    const fs::path folder = fs::temp_directory_path() / ("ob7_autosave_changed_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "deck.ckt";
    std::ofstream(file, std::ios::binary) << "* old\r\n";
    int code = 0;
    CTxtFrame* window = OpenTextWindow(file.string(), 0, code);
    ASSERT_NE(window, nullptr);
    CTxtEdit& text = window->view.textArea;
    text.SetFocus();
    text.SetSel(0, 0);
    platform::automation::SendText(text, "* mine\r");
    // Another program writes the file.
    std::ofstream(file, std::ios::binary) << "* theirs\r\n";
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));

    Preferences = FramePreferences{};
    Preferences.autoSaveEvery = 1;
    Preferences.autoSaveMin = 1;
    AutoSaveClock clock;
    for (long long now : {100000LL, 100060LL, 100120LL}) EXPECT_TRUE(clock.Pass(now));
    EXPECT_EQ(reports.asked, 1);
    EXPECT_EQ(Read(file), "* theirs\r\n");
    EXPECT_TRUE(window->view.IsModified());

    // Saved by hand with a Yes, the document is the auto-save's again.
    reports.answer = kButtonYes;
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save
    EXPECT_EQ(reports.asked, 2);
    EXPECT_EQ(Read(file), "* mine\r\n* old\r\n");
    platform::automation::SendText(text, "* more\r");
    EXPECT_TRUE(clock.Pass(100180));
    EXPECT_EQ(Read(file), "* mine\r\n* more\r\n* old\r\n");
    EXPECT_EQ(reports.asked, 2);

    window->view.SetModified(0);
    window->Destroy();
    frame.Destroy();
    SetReportContext(nullptr);
    Preferences = FramePreferences{};
    fs::remove_all(folder);
}

namespace {

struct AutoSaveSchematic : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7autosavecir", platform::Rect{0, 0, 1024, 700});
        InstallDocumentOpeners();
        frame.Show(true);
    }
    void TearDown() override {
        Preferences = FramePreferences{};
        CloseFrame();
    }
};

}  // namespace

// A schematic the user changed is kept by the periodic pass as a text window is.
TEST_F(AutoSaveSchematic, AChangedSchematicIsSaved) {
    const fs::path path = folder / "rc.cir";
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "rc_filter.cir", path);
    const std::string before = Read(path);
    int code = 0;
    CCTFrame* window = OpenCircuitFile(path.string(), kDrawSchematic, 0, code);
    ASSERT_NE(window, nullptr) << code;
    auto* view = dynamic_cast<CIODraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    // Everything selected and deleted, as Ctrl+A and Delete do.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSelectAll));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdClear));
    ASSERT_TRUE(view->IsModified());
    Preferences.autoSaveEvery = 1;
    Preferences.autoSaveMin = 1;
    AutoSaveClock clock;
    EXPECT_TRUE(clock.Pass(100000));
    EXPECT_FALSE(view->IsModified());
    EXPECT_NE(Read(path), before);
    EXPECT_EQ(Read(path).find("PART,R1"), std::string::npos);  // the parts went
}
