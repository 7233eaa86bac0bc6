// The Animate Options dialog on the offscreen platform.

#include <gtest/gtest.h>

#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "plot_fixture.h"
#include "plots/animate_options_dialog.h"

namespace animate_options_dialog {

using namespace ob7;
using Dlg = CAnimateOptionsDlg;

// The delay shows in seconds and is enabled only with its mode; OK keeps the choice and
// the delay in milliseconds.
TEST(AnimateOptionsDialog, ShowsTheModeAndKeepsTheChoice) {
    PlotTestApp();
    AnimateSettings settings;
    settings.mode = AnimateMode::WaitForTimeDelay;
    // 1500 ms is what the edit field must show as "1.5".
    settings.delay_ms = 1500;
    {
        Dlg dialog(settings);
        // DoModal returns only once the dialog has closed, so the script that answers it has to be
        // queued first.
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            EXPECT_EQ(d.ItemText(Dlg::kDelayEdit), "1.5");
            EXPECT_TRUE(d.IsButtonChecked(Dlg::kWaitForTimeDelay));
            EXPECT_TRUE(d.IsItemEnabled(Dlg::kDelayEdit));
            EXPECT_TRUE(d.Grab().SavePng(PngPath("animate_options.png")));
            platform::automation::ClickItem(d, Dlg::kWaitForKeyPress);
            EXPECT_FALSE(d.IsItemEnabled(Dlg::kDelayEdit));
            EXPECT_FALSE(d.IsItemEnabled(Dlg::kDelayLabel));
            // Going back to the delay mode enables the field again before the new delay is typed;
            // 0.25 s is stored as 250 ms.
            platform::automation::ClickItem(d, Dlg::kWaitForTimeDelay);
            d.SetItemText(Dlg::kDelayEdit, "0.25");
            // Item 1 is OK, and DoModal returns the same number.
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_EQ(dialog.DoModal(), 1);
    }
    EXPECT_EQ(settings.mode, AnimateMode::WaitForTimeDelay);
    EXPECT_EQ(settings.delay_ms, 250);
    {
        // Starts from the settings the first dialog wrote back: the delay mode with 250 ms.
        Dlg dialog(settings);
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            platform::automation::ClickItem(d, Dlg::kDontWait);
            platform::automation::ClickItem(d, 2);  // Cancel keeps the settings
            return 2;
        });
        EXPECT_EQ(dialog.DoModal(), 2);
    }
    // Don't Wait was clicked before Cancel, so the old mode here shows that a click alone does not
    // reach the settings.
    EXPECT_EQ(settings.mode, AnimateMode::WaitForTimeDelay);
    {
        // The same click as before, now closed with OK, so the closing button alone accounts for
        // the changed mode.
        Dlg dialog(settings);
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            platform::automation::ClickItem(d, Dlg::kDontWait);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        dialog.DoModal();
    }
    EXPECT_EQ(settings.mode, AnimateMode::DontWait);
}

}  // namespace animate_options_dialog
