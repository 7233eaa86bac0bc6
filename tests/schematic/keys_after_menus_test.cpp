// The program's keys after a menu: a menu of the menu bar opened with a click and closed
// with Escape gives the keyboard back to the window that had it, and Ctrl+Z acts at once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/program_accelerators.h"
#include "platform/qt_app.h"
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
        UseProgramKeys();
    }
    // The keys as the keyboard gives them: to whatever has the focus now.
    void Press(int key, int modifiers = 0) {
        platform::automation::PressKey(key, modifiers);
        // The user's next key comes a moment later: what the program queued is done.
        platform::Application::PumpMessages();
        platform::Application::PumpMessages();
    }
    int R1Row() { return Part("R1")->coords[1]; }
    // R1's row as saved in the circuit's file.
    std::string Saved() { return schematic_test::ReadAll(view->document->path); }
    // F3 with no find before it asks what to find: the dialog opened, answered Cancel.
    bool F3AsksWhatToFind() {
        bool asked = false;
        platform::automation::QueueModalScript([&asked](platform::Dialog&) {
            asked = true;
            return 2;
        });
        Press(platform::key::F(3));
        if (!asked) platform::automation::ClearAnswers();
        return asked;
    }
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

// Ctrl+S and F3 too, each after a menu closed with Escape.
TEST_F(KeysAfterMenus, CtrlSAndF3ActAfterAMenuClosedWithEscape) {
    const std::string before = Saved();
    Drag({{17, 8}, {17, 7}, {17, 5}});
    ASSERT_TRUE(view->document->modified);
    ASSERT_TRUE(platform::automation::ClickMenuTitle(frame, "&File"));
    Press(platform::key::kEscape);
    Press('S', platform::kCtrlDown);
    EXPECT_FALSE(view->document->modified) << "Ctrl+S after the menu";
    EXPECT_NE(Saved(), before) << "R1 saved where it was dragged";
    ASSERT_TRUE(platform::automation::ClickMenuTitle(frame, "&Edit"));
    Press(platform::key::kEscape);
    EXPECT_TRUE(F3AsksWhatToFind()) << "F3 after the menu";
}

// The Limits dialog closed with its close box: F3 reaches the analysis' window at once
// and ends the analysis; Ctrl+Z and Ctrl+S then act on the schematic, without a click.
TEST_F(KeysAfterMenus, KeysActAfterTheLimitsDialogClosedWithItsCloseBox) {
    Drag({{17, 8}, {17, 7}, {17, 5}});
    Drag({{17, 5}, {17, 7}, {17, 8}});  // back onto its wires
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
    platform::Application::PumpMessages();
    ASSERT_NE(ActiveAnalysisWindow(), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    AnalysisLimitsDialog->FocusItem(kLimField0);
    AnalysisLimitsDialog->Close();  // its close box
    platform::Application::PumpMessages();
    ASSERT_EQ(AnalysisLimitsDialog, nullptr);
    EXPECT_EQ(platform::Window::FocusWindow(), ActiveAnalysisView());
    Press(platform::key::F(3));
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr) << "F3 after the close box";
    Press('Z', platform::kCtrlDown);
    EXPECT_EQ(R1Row(), 5) << "Ctrl+Z after the analysis";
    fs::remove(view->document->path);
    Press('S', platform::kCtrlDown);
    EXPECT_TRUE(fs::exists(view->document->path)) << "Ctrl+S after the analysis";
    EXPECT_FALSE(view->document->modified);
}

}  // namespace
