// Rubberbanding as a user finds it: off on a first start, a checked item of the Options
// menu with its key, and while a part is dragged without it the status bar says how to
// take the wires along.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "schematic_drawing.h"
#include "app/track_pane.h"
#include "sample_schematic.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

constexpr int kCmdRubberbandingItem = 19710;
const char* const kDragPrompt = "Ctrl+Shift+R: drag with wires";

class RubberbandingMenu : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        frame.CreateStatusBar(true);  // as the program's start makes it
        if (Shell.operationalOptions) *Shell.operationalOptions &= ~kOptionRubberbanding;  // the preferences' default
        OpenSample("rc_filter.cir");
        if (HasFatalFailure()) return;
        SelectMode();
    }
    struct ShownItem {
        std::string text;
        int flags = 0;
    };
    // The Options menu's item as it shows when the menu opens.
    ShownItem OptionsItem() {
        platform::Menu& bar = frame.MainMenu();
        for (int i = 0; i < bar.Count(); ++i) {
            platform::Menu::Item& top = bar.At(i);
            if (!top.popup || top.text != "&Options") continue;
            frame.OnInitMenuPopup(*top.popup, i);
            frame.UpdateMenuItems(*top.popup);
            for (int k = 0; k < top.popup->Count(); ++k)
                if (top.popup->At(k).id == kCmdRubberbandingItem) return {top.popup->At(k).text, top.popup->At(k).flags};
        }
        ADD_FAILURE() << "no Rubberbanding item in the Options menu";
        return {};
    }
    bool Checked() { return (OptionsItem().flags & platform::kMenuChecked) != 0; }
    // R1 (pins at (14,y) and (20,y)) pressed on its body and dragged three rows up: the
    // prompts the status bar showed meanwhile.
    std::vector<std::string> DragResistorUp(int y = 8) {
        using platform::MouseAction;
        platform::automation::RecordPaneTexts(true);
        Mouse(MouseAction::LeftDown, At(17, y), platform::kLeftButton);
        for (int step = 1; step <= 3; ++step) {
            platform::Window::SetCursorPos(view->ClientToScreen(At(17, y - step)));
            Mouse(MouseAction::Move, At(17, y - step), platform::kLeftButton);
            UpdateTrackPane(frame);  // the program's idle turn: what lies under the mouse
        }
        promptWhileDragging = frame.GetPromptText();
        Mouse(MouseAction::LeftUp, At(17, y - 3), 0);
        platform::Application::PumpMessages();
        const std::vector<std::string> shown = platform::automation::RecordedPaneTexts();
        platform::automation::RecordPaneTexts(false);
        return shown;
    }
    bool WireEndsAt(int x, int y) {
        for (const auto& o : view->document->objects)
            if (o->kind == OK_WIRE && ((o->coords[0] == x && o->coords[1] == y) || (o->coords[2] == x && o->coords[3] == y)))
                return true;
        return false;
    }
    static bool Shows(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::string promptWhileDragging;
};

TEST_F(RubberbandingMenu, OffByDefaultTheDragSaysHowToTakeTheWires) {
    const ShownItem item = OptionsItem();
    EXPECT_EQ(item.text, "&Rubberbanding\tCtrl+Shift+R");
    EXPECT_FALSE(item.flags & platform::kMenuGrayed);
    EXPECT_FALSE(item.flags & platform::kMenuChecked);

    const auto netlist = Netlist();
    const std::vector<std::string> prompts = DragResistorUp();
    EXPECT_TRUE(Shows(prompts, kDragPrompt));
    EXPECT_EQ(promptWhileDragging, kDragPrompt);  // what lies under the mouse waits
    EXPECT_EQ(frame.GetPromptText(), "");  // said while dragging only
    // The wires stayed where they were: the resistor is off its nets.
    EXPECT_FALSE(WireEndsAt(14, 5));
    EXPECT_NE(Netlist(), netlist);
}

TEST_F(RubberbandingMenu, KeyAndMenuItemTurnItOnAndTheWiresFollow) {
    const auto netlist = Netlist();
    Key('R', platform::kCtrlDown | platform::kShiftDown);
    EXPECT_TRUE(Checked());

    const std::vector<std::string> prompts = DragResistorUp();
    EXPECT_FALSE(Shows(prompts, kDragPrompt));
    EXPECT_TRUE(WireEndsAt(14, 5));
    EXPECT_TRUE(WireEndsAt(20, 5));
    EXPECT_EQ(Netlist(), netlist);

    Menu(kCmdRubberbandingItem);
    EXPECT_FALSE(Checked());
    EXPECT_TRUE(Shows(DragResistorUp(5), kDragPrompt));
}

}  // namespace
