// The program's keys after a menu: a menu of the menu bar opened with a click and closed
// with Escape gives the keyboard back to the window that had it, and Ctrl+Z acts at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "schematic_drawing.h"
#include "sample_schematic.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

class KeysAfterMenus : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        if (Shell.operationalOptions) *Shell.operationalOptions &= ~kOptionRubberbanding;
        OpenSample("rc_filter.cir");
        if (HasFatalFailure()) return;
        SelectMode();
    }
    // The keys as the keyboard gives them: to whatever has the focus now.
    void Press(int key, int modifiers = 0) {
        platform::automation::PressKey(key, modifiers);
        // The user's next key comes a moment later: what the program queued is done.
        platform::Application::PumpMessages();
        platform::Application::PumpMessages();
    }
    int R1Row() { return Part("R1")->coords[1]; }
};

TEST_F(KeysAfterMenus, EscapeFromAMenuGivesTheKeysBackToTheSchematic) {
    Drag({{17, 8}, {17, 7}, {17, 5}});  // R1 three rows up
    ASSERT_EQ(R1Row(), 5);
    for (const char* title : {"&Edit", "&File"}) {
        ASSERT_TRUE(platform::automation::ClickMenuTitle(frame, title)) << title;
        Press(platform::key::kEscape);
    }
    Press('Z', platform::kCtrlDown);
    EXPECT_EQ(R1Row(), 8) << "Ctrl+Z after the menus";
    EXPECT_EQ(platform::Window::FocusWindow(), view);
}

}  // namespace
