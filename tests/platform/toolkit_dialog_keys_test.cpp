// A dialog of the toolkit's own (here the file dialog) keeps the keys typed into it: Ctrl+A
// selects its name field's text and does not reach the program's keys or the frame behind,
// which take the same key when the frame has the keyboard.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/automation.h"
#include "platform/file_dialog.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "qt_app.h"

using namespace platform;

namespace {

bool IsCtrlA(const KeyEvent& e) { return e.key == 'A' && (e.modifiers & kCtrlDown); }

// A frame whose own key step takes Ctrl+A; its timer types into whatever has the keyboard.
struct KeyedFrame : FrameWindow {
    int frameKeys = 0;
    bool PreTranslateKey(const KeyEvent& e) override {
        if (!IsCtrlA(e)) return false;
        ++frameKeys;
        return true;
    }
    void OnTimer(int id) override {
        KillTimer(id);
        automation::PressKey('A', kCtrlDown);
        automation::PressKey(key::kEscape);  // closes the dialog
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

    ASSERT_TRUE(frame.SetTimer(1, 100));
    FileDialogOptions options;
    options.title = "Open";
    options.folder = std::filesystem::temp_directory_path().string();
    const std::vector<std::string> chosen = RunOpenFileDialog(&frame, options);
    app.preTranslate = nullptr;
    EXPECT_TRUE(chosen.empty());  // Escape closed it
    EXPECT_EQ(programKeys, 1);
    EXPECT_EQ(frame.frameKeys, 0);
}
