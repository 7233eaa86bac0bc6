// The DSP Parameters dialog on the offscreen platform: the defaults of empty texts, the
// AC form without a lower limit, OK writing the trimmed texts and the status back, and
// the analysis window's command.

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis_ui/dsp_parameters_dialog.h"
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

// True needs both parts: RouteUpdate must return true and the command must come out enabled. A
// false result alone therefore does not say which of the two failed.
bool Enabled(CG2DFrame& frame, int id) {
    platform::CommandUI ui(id);
    return frame.RouteUpdate(ui) && ui.Enabled();
}

// Index 0 in the settings' arrays is the analysis kind passed to ShowDspParameters, here the one
// with time limits. The range text supplies the limits only where the stored texts are empty.
TEST(DspParametersDialog, EmptyTextsStartFromTheRangeAndOkWritesThemBack) {
    TestApp();
    DspSettings dsp;
    int changed = 0;
    // The script is queued before the call that opens the dialog, because ShowDspParameters
    // returns only once the dialog has ended. Queued afterwards, it would come too late to answer
    // it.
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.Template().id, 17142);
        EXPECT_EQ(d.ItemText(kDspUpperLabel), "Upper Time Limit");
        EXPECT_EQ(d.ItemText(kDspLowerLabel), "Lower Time Limit");
        // The range text "4m, 1m" is split at its comma with the upper limit first, so 4m goes to
        // Upper and 1m, without its blank, to Lower.
        EXPECT_EQ(d.ItemText(kDspUpper), "4m");
        EXPECT_EQ(d.ItemText(kDspLower), "1m");
        EXPECT_EQ(d.ItemText(kDspPoints), "1024");
        EXPECT_EQ(d.IsButtonChecked(kDspOff), 1);
        EXPECT_TRUE(d.IsItemEnabled(kDspLower));
        // The blanks are deliberate: " 3m " and "256 " must come back below as "3m" and "256". The
        // lower limit is left alone, so its default 1m is stored as if it had been typed.
        d.SetItemText(kDspUpper, " 3m ");
        d.SetItemText(kDspPoints, "256 ");
        automation::ClickItem(d, kDspOn);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("dsp_parameters_dialog.png")));
        automation::ClickItem(d, 1);
        return 0;
    });
    // The result is the id of the button that closed the dialog, 1 for OK and 2 for Cancel. The
    // script's own 0 does not replace it.
    EXPECT_EQ(ShowDspParameters(dsp, 0, "4m, 1m", [&] { ++changed; }), 1);
    EXPECT_EQ(dsp.status[0], 1);
    EXPECT_EQ(dsp.max[0], "3m");
    EXPECT_EQ(dsp.min[0], "1m");
    EXPECT_EQ(dsp.points[0], "256");
    EXPECT_EQ(dsp.status[1], 0);  // the AC's settings are its own
    // One OK makes one call, although the status and several texts changed together.
    EXPECT_EQ(changed, 1);

    // Texts already set are shown as they are; a range without a comma has no lower part.
    automation::QueueModalScript([](Dialog& d) {
        // The stored 3m wins over the 10m passed as the range this time.
        EXPECT_EQ(d.ItemText(kDspUpper), "3m");
        EXPECT_EQ(d.ItemText(kDspPoints), "256");
        EXPECT_EQ(d.IsButtonChecked(kDspOn), 1);
        // No button is clicked here; a nonzero return from the script ends the dialog with that
        // value, so the call gives 2.
        return 2;
    });
    EXPECT_EQ(ShowDspParameters(dsp, 0, "10m", nullptr), 2);
    // Fresh settings are needed to see the range's defaults again, as dsp now holds texts of its
    // own.
    DspSettings fresh;
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.ItemText(kDspUpper), "10m");
        EXPECT_EQ(d.ItemText(kDspLower), "");
        return 2;
    });
    EXPECT_EQ(ShowDspParameters(fresh, 0, "10m", nullptr), 2);
}

TEST(DspParametersDialog, AcHasNoLowerLimitAndCancelKeepsTheSettings) {
    TestApp();
    DspSettings dsp;
    dsp.min[1] = "5";  // an AC window starts at 0 whatever the text says
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.ItemText(kDspUpperLabel), "Upper Frequency Limit");
        EXPECT_EQ(d.ItemText(kDspLowerLabel), "Lower Frequency Limit");
        EXPECT_EQ(d.ItemText(kDspUpper), "1Meg");
        EXPECT_FALSE(d.IsItemEnabled(kDspLower));
        // Neither the stored "5" nor the 1k in the range appears.
        EXPECT_EQ(d.ItemText(kDspLower), "");
        d.SetItemText(kDspPoints, "12345678901234567890123");  // kept to 19 characters
        EXPECT_TRUE(d.Grab().SavePng(PngPath("dsp_parameters_dialog_ac.png")));
        automation::ClickItem(d, 1);
        return 0;
    });
    // OK is pressed with no change callback, so a null one has to be accepted on this path too.
    EXPECT_EQ(ShowDspParameters(dsp, 1, "1Meg,1k", nullptr), 1);
    EXPECT_EQ(dsp.max[1], "1Meg");
    // OK writes the blank lower limit back, which replaces the "5" stored before.
    EXPECT_EQ(dsp.min[1], "");
    // This is only an upper bound: 23 digits were typed, and a result shorter than 19 would pass
    // as well.
    EXPECT_LE(dsp.points[1].size(), 19u);
    EXPECT_TRUE(dsp.max[0].empty());

    // The copy is taken after the first OK, so the comparison also covers the texts stored by it.
    // Had Cancel written anything, points would be "64" and the status on.
    const DspSettings before = dsp;
    automation::QueueModalScript([](Dialog& d) {
        d.SetItemText(kDspPoints, "64");
        automation::ClickItem(d, kDspOn);
        automation::ClickItem(d, 2);
        return 0;
    });
    EXPECT_EQ(ShowDspParameters(dsp, 1, "1Meg,1k", nullptr), 2);
    EXPECT_EQ(dsp, before);
    // No script is queued for these two calls, since -1 means that the dialog was refused before
    // opening.
    EXPECT_EQ(ShowDspParameters(dsp, 2, "", nullptr), -1);   // DC has no DSP functions
    EXPECT_EQ(ShowDspParameters(dsp, -1, "", nullptr), -1);  // no analysis
}

TEST(DspParametersDialog, TheAnalysisWindowsCommandRunsItOverItsSettings) {
    TestApp();
    platform::Menu bar;
    // The order of titles matters: SubMenu(4) below counts from 0 and so picks "&Options".
    for (const char* title : {"&File", "&Edit", "&Component", "&Windows", "&Options", "&Analysis", "&Design", "&Help"})
        bar.AppendPopup(title).Append(100, title);
    platform::FrameWindow main;
    main.CreateFrame("Main", platform::Rect{0, 0, 900, 640});
    main.SetMenu(&bar);
    CAPDraw view;
    CG2DFrame frame;
    ASSERT_TRUE(frame.EnterAnalysis(main, view, 0));
    // The bar was built with filler items only, so the command can be found here only after
    // EnterAnalysis has added it. The check that follows stops the test before a negative position
    // is used as an index.
    const int position = bar.SubMenu(4)->FindPosition(kCmdDspParameters);
    ASSERT_GE(position, 0);
    EXPECT_EQ(bar.SubMenu(4)->At(position).text, "&DSP Parameters...");
    EXPECT_FALSE(Enabled(frame, kCmdDspParameters));  // nothing to edit yet
    EXPECT_FALSE(frame.ExecuteCommand(kCmdDspParameters));
    DspSettings dsp;
    DspSettings* shown = &dsp;
    // The callbacks supply the settings and the range text when asked. The first captures a local
    // by reference, so shown and dsp must live as long as the frame may call it.
    ConnectDspParameters(frame, [&] { return shown; }, [] { return std::string("2m"); }, nullptr);
    EXPECT_TRUE(Enabled(frame, kCmdDspParameters));
    automation::QueueModalScript([](Dialog& d) {
        automation::ClickItem(d, kDspOn);
        automation::ClickItem(d, 1);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDspParameters));
    EXPECT_EQ(dsp.status[0], 1);
    EXPECT_EQ(dsp.max[0], "2m");
    EXPECT_EQ(dsp.points[0], "1024");
    // The next frame enters the same main window and view, so this one is taken down first.
    frame.Destroy();

    // A DC analysis has no DSP functions: greyed.
    CG2DFrame dc;
    ASSERT_TRUE(dc.EnterAnalysis(main, view, 2));
    // Settings are supplied here, unlike in the check before connecting above, so the greying is
    // not for want of them.
    ConnectDspParameters(dc, [&] { return shown; }, nullptr, nullptr);
    EXPECT_FALSE(Enabled(dc, kCmdDspParameters));
    dc.Destroy();
}

}  // namespace
