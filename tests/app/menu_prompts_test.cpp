// A highlighted menu item or a tool button under the pointer shows its prompt on the
// status bar; what the bar said before comes back once the menu closes or the pointer
// leaves the bar.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_frame.h"
#include "foundation/string_table.h"
#include "frame_buttons_fixture.h"
#include "platform/automation.h"
#include "platform/input.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

std::string FirstLine(int id) {
    std::string text = FindResString(id);
    return text.substr(0, text.find('\n'));
}

}  // namespace

TEST(MenuPrompts, ShownWhileHighlightedThenTheOldTextReturns) {
    PrepareFrameButtons(0x30);
    CMainFrame frame;
    ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1024, 700}));
    ASSERT_TRUE(frame.CreateToolBars(16));
    frame.CreateStatusBar(true);
    frame.Show(true);
    automation::HoverStatusBar(frame);
    ASSERT_EQ(frame.GetPromptText(), "The Status Bar");

    // The keyboard walks the Options menu: its first item has no prompt and blanks the
    // bar; going up past the top, User Definitions, then Global Settings.
    ASSERT_TRUE(automation::ClickMenuTitle(frame, "&Options"));
    automation::PressKey(platform::key::kDown);
    EXPECT_EQ(frame.GetPromptText(), "");
    automation::PressKey(platform::key::kUp);
    automation::PressKey(platform::key::kUp);
    EXPECT_EQ(frame.GetPromptText(), FirstLine(18408));
    platform::Application::PumpMessages();
    fs::create_directories("png");
    EXPECT_TRUE(frame.Grab().SavePng("png/status_bar_menu_prompt.png"));
    automation::PressKey(platform::key::kEscape);
    platform::Application::PumpMessages();
    EXPECT_EQ(frame.GetPromptText(), "The Status Bar");

    // The pointer on the Global Settings button, then off the bar.
    const int options = CMainFrame::kFrameToolBarFirst + kGroupOptions;
    automation::HoverToolButton(frame, options, 18408);
    EXPECT_EQ(frame.GetPromptText(), FirstLine(18408));
    automation::HoverToolButton(frame, options, 0);
    EXPECT_EQ(frame.GetPromptText(), "The Status Bar");
    frame.Destroy();
}
