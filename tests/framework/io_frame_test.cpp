/*
 * Checks how documents are named, saved, located, reverted and streamed while their frames are
 * open. Every case runs on a fresh folder tree that the fixture installs as the default data and
 * library paths, so expected names can be built from that root. Dialogs never wait for a user: a
 * case queues the answer first, then makes the call that consumes it, and an empty queue
 * afterwards shows that the dialog really appeared. Return codes separate a failure the user has
 * already been told about, kMsgReported, from one the caller still has to report.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/paths.h"
#include "foundation/recent_list.h"
#include "foundation/textfile.h"
#include "framework_fixture.h"
#include "foundation/message_codes.h"
#include "platform/automation.h"
#include "ui/framework/file_dialogs.h"

using namespace ob7;
namespace automation = platform::automation;
namespace fs = std::filesystem;

namespace {

struct Documents : ::testing::Test {
    // One folder per process: ctest runs the cases of this fixture side by side.
    fs::path root = fs::temp_directory_path() / ("ob7_io_frame_" + std::to_string(::getpid()));
    // Ends in a slash, so the cases append a bare file name to it.
    std::string data;
    void SetUp() override {
        // Clears what an aborted run with the same process id may have left; a folder that does
        // not exist is no error here.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "lib");
        data = (root / "data").string() + "/";
        SetDefaultPath(kDataPath, data);
        SetDefaultPath(kLibraryPath, (root / "lib").string() + "/");
        // The counters outlive a case. Without the reset, the numbers in the names would depend on
        // which cases ran earlier in the process.
        ResetUntitledCounters();
    }
    void TearDown() override {
        fs::remove_all(root);
        Shell = ShellState{};
        // Drops answers a failed case did not consume, which would otherwise be given to the next
        // case's dialogs.
        automation::ClearAnswers();
    }
};

}  // namespace

// Each kind has its own counter and extension: after circuit2.cir for kind 1, kind 2 starts again
// at circuit1.ckt. Kind 3 goes to the library folder instead of the data folder.
TEST_F(Documents, UntitledNamesCountPerKindInTheirFolders) {
    std::string name;
    UntitledDocumentName(name, 1);
    EXPECT_EQ(name, data + "circuit1.cir");
    UntitledDocumentName(name, 1);
    EXPECT_EQ(name, data + "circuit2.cir");
    UntitledDocumentName(name, 2);
    EXPECT_EQ(name, data + "circuit1.ckt");
    UntitledDocumentName(name, 3);
    EXPECT_EQ(name, (root / "lib" / "lib1.lbr").string());
    ResetUntitledCounters();
    UntitledDocumentName(name, 1);
    EXPECT_EQ(name, data + "circuit1.cir");
}

TEST_F(Documents, SavingAnUntitledDocumentAsksForANameFirst) {
    platform::FrameWindow& main = MainFrame();
    TextFrame f;
    std::string untitled;
    UntitledDocumentName(untitled, 2);
    ASSERT_TRUE(f.Open(main, untitled, "* new deck\r\n"));
    // Set by hand so that Save has to ask for a name; a successful Save must bring it back to 0.
    f.view.untitled = 1;
    f.view.SetModified(1);
    EXPECT_EQ(f.view.changedMark, 1);

    automation::QueueFileDialogAnswer({});  // the name dialog is cancelled
    // A cancelled name dialog must leave the document as it was: still modified, and with no path
    // recorded as saved.
    EXPECT_EQ(f.view.Save(), kMsgReported);
    EXPECT_EQ(f.view.modified, 1);
    EXPECT_TRUE(f.view.saved.empty());

    automation::QueueFileDialogAnswer({data + "deck.net"});
    EXPECT_EQ(f.view.Save(), 0);
    EXPECT_EQ(f.view.saved, data + "deck.net");
    EXPECT_EQ(f.GetTitle(), data + "deck.net");
    EXPECT_EQ(f.view.untitled, 0);
    EXPECT_EQ(f.view.modified, 0);

    // A failing write is reported once; the caller sees 15055 and the new title stays.
    f.view.saveCode = kMsgWriteError;
    automation::QueueMessageBoxAnswer(1);
    EXPECT_EQ(f.view.SaveFile(data + "other.ckt"), kMsgReported);
    EXPECT_EQ(f.GetTitle(), data + "other.ckt");
    // An empty queue proves that the message box was really shown and took the answer.
    EXPECT_EQ(automation::PendingAnswers(), 0);
    f.Destroy();
}

// A saved file goes to the top of the recent-file list, except during a batch run or a
// demo's playback.
TEST_F(Documents, SavingAddsToRecentFilesOutsideBatchAndDemo) {
    platform::FrameWindow& main = MainFrame();
    // The recent list is shared by the whole process and the fixture does not reset it, so this
    // case clears it before and after.
    FileMru().Clear();
    // Room for all three names, so a missing one was skipped and not pushed out by the size limit.
    FileMru().SetSize(8);
    TextFrame f;
    ASSERT_TRUE(f.Open(main, data + "deck.ckt", "*\r\n"));
    EXPECT_EQ(f.view.SaveFile(data + "one.ckt"), 0);
    Shell.batchMode = 1;
    EXPECT_EQ(f.view.SaveFile(data + "two.ckt"), 0);
    Shell.batchMode = 0;
    Shell.demoPlaying = true;
    EXPECT_EQ(f.view.SaveFile(data + "three.ckt"), 0);
    Shell.demoPlaying = false;
    EXPECT_EQ(FileMru().Name(0), data + "one.ckt");
    // An empty second entry shows that neither two.ckt nor three.ckt was added, even below the
    // first.
    EXPECT_EQ(FileMru().Name(1), "");
    f.Destroy();
    FileMru().Clear();
}

TEST_F(Documents, AnOpenFileIsFoundAgainAndItsNameRefusedToOthers) {
    platform::FrameWindow& main = MainFrame();
    std::ofstream(root / "data" / "amp.CIR") << "*\n";
    TextFrame f, g;
    f.kind = kDrawSchematic;
    ASSERT_TRUE(f.Open(main, data + "amp.CIR"));
    f.view.drawType = kDrawSchematic;
    ASSERT_TRUE(g.Open(main, data + "other.ckt"));
    // Puts the other frame in front, so that the lookup bringing f forward can be observed.
    g.Activate();

    std::string path;
    // Starts at a value that is not success, so the 0 below must have been written by the call.
    int code = -1;
    // The bare name "amp" with kind 1 is enough: the search supplies folder and extension, and
    // path returns the full name as the open document spells it.
    EXPECT_EQ(LocateDocumentToOpen(path, "amp", 0, 1, code), &f);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(path, data + "amp.CIR");
    EXPECT_EQ(main.ActiveChild(), &f);  // brought to the front

    // Open documents are matched without regard to case: AMP.cir finds amp.CIR.
    EXPECT_EQ(FindOpenDocumentByPath(data + "AMP.cir"), &f.view);
    automation::QueueMessageBoxAnswer(1);
    EXPECT_EQ(CheckNameNotOpen(&g, data + "amp.CIR"), kMsgReported);
    EXPECT_NE(automation::MessageBoxTexts().back().find("That file name is already in use."), std::string::npos);
    EXPECT_EQ(CheckNameNotOpen(&f, data + "amp.CIR"), 0);  // its own name

    // Not open: the caller opens it. Missing: reported unless quiet.
    std::ofstream(root / "data" / "free.ckt") << "*\n";
    EXPECT_EQ(LocateDocumentToOpen(path, data + "free.ckt", 0, 2, code), nullptr);
    EXPECT_EQ(code, 0);
    // Flag 0x80 is the quiet mode: the code is nonzero but not kMsgReported, so telling the user
    // is left to the caller. No answer is queued because no box may appear.
    EXPECT_EQ(LocateDocumentToOpen(path, data + "gone.ckt", 0x80, 2, code), nullptr);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, kMsgReported);
    automation::QueueMessageBoxAnswer(1);
    EXPECT_EQ(LocateDocumentToOpen(path, "", 0, 2, code), nullptr);
    EXPECT_EQ(code, kMsgReported);
    EXPECT_NE(automation::MessageBoxTexts().back().find("File not found"), std::string::npos);
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

TEST_F(Documents, RevertAsksAndHandsTheFlagsOn) {
    platform::FrameWindow& main = MainFrame();
    struct RevertView : TextView {
        int reverts = 0;
        CIODraw* Revert() override {
            ++reverts;
            return this;
        }
    };
    std::ofstream(root / "data" / "r.ckt") << "*\n";
    CIOFrame frame;
    RevertView view;
    // Frame and view are linked in both directions by hand before either window is created.
    frame.draw = &view;
    view.frame = &frame;
    ASSERT_TRUE(frame.CreateChildFrame(main, "ckt", data + "r.ckt"));
    ASSERT_TRUE(view.CreateInFrame(&frame));
    view.untitled = 0;
    automation::QueueMessageBoxAnswer(kButtonNo);
    // Answering No still counts as handling the command, so the result is true although nothing
    // was reverted.
    EXPECT_TRUE(view.ExecuteCommand(kCmdRevert));
    EXPECT_EQ(view.reverts, 0);
    EXPECT_EQ(automation::MessageBoxTexts().back().rfind("Revert to the disk version ?", 0), 0u);
    automation::QueueMessageBoxAnswer(kButtonYes);
    view.ExecuteCommand(kCmdRevert);
    EXPECT_EQ(view.reverts, 1);
    // Untitled documents cannot revert.
    view.untitled = 1;
    // No answer is queued here: the command is refused before any question is asked.
    EXPECT_FALSE(view.ExecuteCommand(kCmdRevert));
    frame.Destroy();
}

TEST_F(Documents, StreamsReadTheLiveTextOfAnOpenDocument) {
    platform::FrameWindow& main = MainFrame();
    std::string path = data + "live.ckt";
    // The text on disk differs from the text in the editor, so the first line read tells which
    // source was used.
    std::ofstream(path) << "* on disk\n";
    TextFrame f;
    ASSERT_TRUE(f.Open(main, path, "* being edited\r\nR1 1 0 1k\r\n"));
    InstallOpenDocumentTextSource();
    TextFile in;
    ASSERT_EQ(in.OpenReadPreferWindow(path.c_str()), 0);
    std::string line;
    in.ReadLine(line);
    EXPECT_EQ(line.rfind("* being edited", 0), 0u);
    in.Close();
    // The text source is a process-wide hook. It is removed before the frame it could read from is
    // destroyed.
    SetOpenDocumentTextSource(nullptr);
    f.Destroy();
}
