// The Monte Carlo Options dialog on the offscreen platform: the settings shown, OK writing
// them back (On switching stepping off), Cancel keeping them, and the analysis window's
// command.

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis_ui/monte_carlo_options_dialog.h"
#include "platform/automation.h"
#include "platform/frame.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "qt_app.h"
#include "png_path.h"

namespace {

using namespace ob7;
using platform::Dialog;
namespace automation = platform::automation;

// The flags hold two things: the low bits choose the distribution (1 Gauss, 2 uniform, 3 worst
// case) and 0x1000 means on. The test changes both and checks that neither disturbs the other.
TEST(MonteCarloOptionsDialog, OkWritesTheSettingsAndSwitchesSteppingOff) {
    TestApp();
    AnalysisSetup setup;
    setup.monteCarloRuns = "10";
    setup.monteCarloFlags = 1;  // Gauss, off
    // Two records that are not neighbours are enabled, so switching off only the first one would
    // be noticed. Their type and method bits differ to show that those survive.
    setup.steps[0].flags = SF_ENABLED | SF_COMPONENT | SF_LINEAR;
    setup.steps[3].flags = SF_ENABLED | SF_MODEL | SF_LIST;
    int changed = 0;
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.Template().id, 17145);
        EXPECT_EQ(d.ItemText(kMcoRuns), "10");
        EXPECT_EQ(d.IsButtonChecked(kMcoGauss), 1);
        EXPECT_EQ(d.IsButtonChecked(kMcoOff), 1);
        // The blanks around 25 must be gone when OK stores the text.
        d.SetItemText(kMcoRuns, " 25 ");
        d.SetItemText(kMcoReportWhen, "V(2)>0.5");
        automation::ClickItem(d, kMcoWorstCase);
        automation::ClickItem(d, kMcoOn);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("monte_carlo_options_dialog.png")));
        automation::ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(ShowMonteCarloOptions(setup, [&] { ++changed; }), 1);
    EXPECT_EQ(setup.monteCarloRuns, "25");
    EXPECT_EQ(setup.monteCarloPerformance, "V(2)>0.5");
    // Worst case replaces the low 1 with 3 and On adds 0x1000, so the flags go from 1 to 0x1003.
    EXPECT_EQ(setup.monteCarloFlags, 0x1000 | 3);
    // Only SF_ENABLED is removed. The rest of the record stays, so the step can be enabled again
    // without being set up anew.
    EXPECT_EQ(setup.steps[0].flags, SF_COMPONENT | SF_LINEAR);
    EXPECT_EQ(setup.steps[3].flags, SF_MODEL | SF_LIST);
    EXPECT_EQ(changed, 1);

    // Shown as stored; Cancel leaves everything; Off keeps the distribution.
    const AnalysisSetup before = setup;
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kMcoWorstCase), 1);
        EXPECT_EQ(d.IsButtonChecked(kMcoOn), 1);
        EXPECT_EQ(d.ItemText(kMcoReportWhen), "V(2)>0.5");
        automation::ClickItem(d, kMcoOff);
        // Off was clicked just before, so a Cancel that wrote back would lose the 0x1000 bit and
        // fail the comparison with the copy.
        automation::ClickItem(d, 2);
        return 0;
    });
    EXPECT_EQ(ShowMonteCarloOptions(setup, nullptr), 2);
    EXPECT_EQ(setup, before);
    // This starts from 0x1003: Uniform turns the low 3 into 2 and Off takes 0x1000 away, which
    // leaves exactly 2.
    automation::QueueModalScript([](Dialog& d) {
        automation::ClickItem(d, kMcoUniform);
        automation::ClickItem(d, kMcoOff);
        automation::ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(ShowMonteCarloOptions(setup, nullptr), 1);
    EXPECT_EQ(setup.monteCarloFlags, 2);
}

TEST(MonteCarloOptionsDialog, TheAnalysisWindowsCommandRunsItOverItsSetUp) {
    TestApp();
    platform::Menu bar;
    // The position of each title counts, because the command is looked up in SubMenu(4), the fifth
    // popup.
    for (const char* title : {"&File", "&Edit", "&Component", "&Windows", "&Options", "&Analysis", "&Design", "&Help"})
        bar.AppendPopup(title).Append(100, title);
    platform::FrameWindow main;
    main.CreateFrame("Main", platform::Rect{0, 0, 900, 640});
    main.SetMenu(&bar);
    CAPDraw view;
    CG2DFrame frame;
    ASSERT_TRUE(frame.EnterAnalysis(main, view, 1));
    const int position = bar.SubMenu(4)->FindPosition(kCmdMonteCarloOptions);
    ASSERT_GE(position, 0);
    EXPECT_EQ(bar.SubMenu(4)->At(position).text, "&Monte Carlo Options...");
    // One set-up for each analysis kind, indexed 0 to 2 by the number the frame passes to the
    // callback.
    AnalysisSetup setups[3];
    // -1 is no analysis kind, so the later check for 1 also proves that the callback was called at
    // all.
    int asked = -1;
    ConnectMonteCarloOptions(
        frame,
        [&](int kind) {
            asked = kind;
            // The dialog writes through this pointer, so the array has to outlive the command. OK
            // then changes setups[1] itself and not a copy.
            return &setups[kind];
        },
        nullptr);
    automation::QueueModalScript([](Dialog& d) {
        automation::ClickItem(d, kMcoOn);
        automation::ClickItem(d, 1);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdMonteCarloOptions));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(setups[1].monteCarloFlags & 0x1000);
    // Another kind's set-up must stay off, which shows that the window edits only the one for the
    // analysis it entered with.
    EXPECT_FALSE(setups[0].monteCarloFlags & 0x1000);
    frame.Destroy();
}

}  // namespace
