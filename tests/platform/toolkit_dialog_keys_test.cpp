// A dialog of the toolkit's own (here the file dialog) keeps the keys typed into it: Ctrl+A
// selects its name field's text and does not reach the program's keys or the frame behind,
// which take the same key when the frame has the keyboard.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/automation.h"
#include "platform/file_dialog.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "qt_app.h"

using namespace platform;

namespace {

bool IsCtrlA(const KeyEvent& e) { return e.key == 'A' && (e.modifiers & kCtrlDown); }

// A frame whose own key step takes Ctrl+A.
struct KeyedFrame : FrameWindow {
    int frameKeys = 0;
    bool PreTranslateKey(const KeyEvent& e) override {
        if (!IsCtrlA(e)) return false;
        ++frameKeys;
        return true;
    }
};

}  // namespace

TEST(ToolkitDialogKeys, CtrlAInTheFileDialogStaysInIt) {
    TestApplication& app = TestApp();
    KeyedFrame frame;
    ASSERT_TRUE(frame.CreateFrame("Ombrelic", Rect{0, 0, 640, 480}));
    frame.Show(true);
    int programKeys = 0;
    app.preTranslate = [&programKeys](const KeyEvent& e) {
        if (!IsCtrlA(e)) return false;
        ++programKeys;
        return true;
    };
    // The frame has the keyboard: the program's step takes the key.
    automation::SendKey(frame, 'A', kCtrlDown);
    EXPECT_EQ(programKeys, 1);

    // At the dialog the user types a name, selects it all with Ctrl+A and types over it
    // the name of a file that is there: the dialog opens that file only if Ctrl+A
    // selected the field's text.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ob7_ctrl_a";
    std::filesystem::create_directories(folder);
    const std::filesystem::path there = folder / "there.cir";
    { std::ofstream(there) << "* there\n"; }
    automation::QueueFileDialogUser([](automation::FileDialogUser& user) {
        user.TypeName("typed first");
        automation::PressKey('A', kCtrlDown);
        user.TypeName("there.cir");
        user.Accept();
    });
    FileDialogOptions options;
    options.title = "Open";
    options.folder = folder.string();
    const std::vector<std::string> chosen = RunOpenFileDialog(&frame, options);
    app.preTranslate = nullptr;
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(std::filesystem::path(chosen[0]).filename(), "there.cir");
    std::filesystem::remove_all(folder);
    EXPECT_EQ(programKeys, 1);
    EXPECT_EQ(frame.frameKeys, 0);
}
