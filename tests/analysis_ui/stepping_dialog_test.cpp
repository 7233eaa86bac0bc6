// The Stepping dialog on the offscreen platform: its pages over the 20 step records, the
// List rule, the parameter types, and OK writing the records back.

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis_ui/stepping_dialog.h"
#include "platform/automation.h"
#include "platform/frame.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "qt_app.h"
#include "png_path.h"

namespace {

using namespace ob7;
using platform::Dialog;
using platform::Notify;
namespace automation = platform::automation;

// A circuit with R1, C1 and Q1 (model NPN Q2N2222), and symbols when asked.
StepChoices Circuit(bool symbols) {
    // These callbacks stand in for a circuit: the dialog asks them for names by step type, then
    // for the parameters of a chosen name.
    StepChoices c;
    // The flag is captured by value because the callback is used after this function has returned.
    c.names = [symbols](int type) -> std::vector<std::string> {
        if (type == SF_COMPONENT) return {"C1", "Q1", "R1"};
        if (type == SF_MODEL) return {"NPN Q2N2222"};
        // Any other type counts as symbolic. An empty list here is what makes the dialog grey its
        // Symbolic button.
        return symbols ? std::vector<std::string>{"GAIN", "RLOAD"} : std::vector<std::string>{};
    };
    c.parameters = [](int type, const std::string& name) -> std::vector<std::string> {
        // The comparison is exact, so a typed "r1" gets its parameter only once the dialog has
        // turned it into the listed "R1".
        if (type == SF_COMPONENT && (name == "R1" || name == "C1")) return {"Value"};
        // The type is not looked at, so Q1 has its three parameters whatever type is asked for.
        if (name == "Q1" || name == "NPN Q2N2222") return {"BF", "IS", "VAF"};
        return {};
    };
    return c;
}

TEST(SteppingDialog, ANewCircuitOpensOnItsFirstTab) {
    TestApp();
    AnalysisSetup setup;
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.ItemCount(kStepTabs), 20);
        EXPECT_EQ(d.CurSel(kStepTabs), 0);
        // An empty record shows just its number and a colon; the name and parameter are added once
        // they are set.
        EXPECT_EQ(d.ItemString(kStepTabs, 0), "1:");
        EXPECT_EQ(d.IsButtonChecked(kStepComponent), 1);
        EXPECT_EQ(d.IsButtonChecked(kStepLinearButton), 1);
        EXPECT_EQ(d.IsButtonChecked(kStepNo), 1);
        EXPECT_EQ(d.IsButtonChecked(kStepNested), 1);
        EXPECT_FALSE(d.IsItemEnabled(kStepSymbolic));  // the circuit has no symbols
        EXPECT_EQ(d.ItemCount(kStepName), 3);
        // Nothing is clicked; the returned 2 ends the dialog like Cancel.
        return 2;
    });
    EXPECT_EQ(ShowSteppingDialog(setup, 0, Circuit(false), nullptr), 2);
    // No script is queued, as the dialog must not open for a negative kind.
    EXPECT_EQ(ShowSteppingDialog(setup, -1, Circuit(false), nullptr), -1);  // no analysis
}

TEST(SteppingDialog, PagesListRuleTypesAndOk) {
    TestApp();
    AnalysisSetup setup;
    // Monte Carlo starts on so that the OK below, with an enabled step, can be seen to switch it
    // off.
    setup.monteCarloFlags |= kMonteCarloOn;
    // In a record texts[0] is the name and texts[1] the parameter, and the tab joins them with a
    // dot after the page number. Record 1 is filled beforehand so that the second page has
    // something of its own to show.
    setup.steps[1].texts[0] = "Q1";
    setup.steps[1].texts[1] = "BF";
    setup.steps[1].flags = SF_COMPONENT | SF_LOG;
    int changed = 0;
    automation::QueueModalScript([](Dialog& d) {
        EXPECT_EQ(d.ItemString(kStepTabs, 1), "2:Q1.BF");
        // A typed part name that exists is selected and its parameters offered.
        d.SetItemText(kStepName, "r1");
        // The focus change is sent by hand after the text is set. On it the dialog matches the
        // name without regard to case, takes the list's spelling, refills the parameters and
        // renames the tab.
        d.OnControlNotify(kStepName, Notify::KillFocus);
        EXPECT_EQ(d.ItemText(kStepName), "R1");
        EXPECT_EQ(d.ItemCount(kStepParam), 1);
        // R1 has a single parameter, which is selected without being picked.
        EXPECT_EQ(d.ItemText(kStepParam), "Value");
        EXPECT_EQ(d.ItemString(kStepTabs, 0), "1:R1.Value");
        // The blanks must be gone in texts[2] after OK.
        d.SetItemText(kStepFrom, " 1k ");
        d.SetItemText(kStepTo, "10k");
        d.SetItemText(kStepValue, "1k");
        automation::ClickItem(d, kStepYes);
        // List: From becomes the list, To and Step Value are not used.
        automation::ClickItem(d, kStepListButton);
        EXPECT_EQ(d.ItemText(kStepFromLabel), "&List");
        EXPECT_FALSE(d.IsItemEnabled(kStepTo));
        EXPECT_FALSE(d.IsItemEnabled(kStepValue));
        // Going back to Linear has to undo what List did to the label and boxes. It also leaves
        // this record linear, as the flags checked after OK require.
        automation::ClickItem(d, kStepLinearButton);
        EXPECT_EQ(d.ItemText(kStepFromLabel), "&From");
        EXPECT_TRUE(d.IsItemEnabled(kStepTo));
        // The second page shows its own record.
        d.SetCurSel(kStepTabs, 1);
        // The page changes on this notification. What was entered on the first page must be kept
        // across the switch, since it is checked after OK.
        d.OnControlNotify(kStepTabs, Notify::SelChange);
        EXPECT_EQ(d.ItemText(kStepName), "Q1");
        EXPECT_EQ(d.ItemText(kStepParam), "BF");
        // The button follows the SF_LOG bit set in record 1 before the dialog opened.
        EXPECT_EQ(d.IsButtonChecked(kStepLogButton), 1);
        // Symbolic: the names are the symbols and there is no parameter.
        automation::ClickItem(d, kStepSymbolic);
        // Switching the type is enough to grey the parameter box; the name Q1 is still there.
        EXPECT_FALSE(d.IsItemEnabled(kStepParam));
        EXPECT_EQ(d.ItemCount(kStepName), 2);
        EXPECT_EQ(d.ItemText(kStepName), "Q1");  // kept while the list has no such name
        automation::ClickItem(d, kStepComponent);
        EXPECT_TRUE(d.IsItemEnabled(kStepParam));
        // The parameters of Q1 are BF, IS and VAF, so choosing the first gives BF and the same tab
        // text as at the start.
        EXPECT_EQ(d.ItemString(kStepTabs, 1), "2:Q1.BF");  // the first parameter again
        // This choice belongs to the whole set-up and not to the page it is clicked on, so it ends
        // up in setup.simultaneous.
        automation::ClickItem(d, kStepSimultaneous);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("stepping_dialog.png")));
        automation::ClickItem(d, 1);
        return 0;
    });
    // The circuit has symbols this time, because the script needs the Symbolic button enabled.
    EXPECT_EQ(ShowSteppingDialog(setup, 0, Circuit(true), [&] { ++changed; }), 1);
    EXPECT_EQ(setup.steps[0].texts[0], "R1");
    EXPECT_EQ(setup.steps[0].texts[1], "Value");
    EXPECT_EQ(setup.steps[0].texts[2], "1k");
    EXPECT_EQ(setup.steps[0].flags, SF_COMPONENT | SF_LINEAR | SF_ENABLED);
    // Yes was clicked on the first page only, so record 1 stays disabled. Its trip through
    // Symbolic and back leaves the flags as they began.
    EXPECT_EQ(setup.steps[1].flags, SF_COMPONENT | SF_LOG);
    EXPECT_EQ(setup.simultaneous, 1);
    EXPECT_EQ(setup.monteCarloFlags & kMonteCarloOn, 0);  // stepping switched Monte Carlo off
    EXPECT_EQ(changed, 1);
}

TEST(SteppingDialog, CancelKeepsTheRecords) {
    TestApp();
    AnalysisSetup setup;
    // The whole set-up is compared, so a change outside the step records would be caught too.
    const AnalysisSetup before = setup;
    automation::QueueModalScript([](Dialog& d) {
        d.SetItemText(kStepName, "C1");
        automation::ClickItem(d, kStepYes);
        automation::ClickItem(d, 2);
        return 0;
    });
    EXPECT_EQ(ShowSteppingDialog(setup, 1, Circuit(false), nullptr), 2);
    EXPECT_EQ(setup, before);
}

TEST(SteppingDialog, TheAnalysisWindowsSteppingCommandRunsIt) {
    TestApp();
    platform::Menu bar;
    for (const char* title : {"&File", "&Edit", "&Component", "&Windows", "&Options", "&Analysis", "&Design", "&Help"})
        bar.AppendPopup(title).Append(100, title);
    platform::FrameWindow main;
    main.CreateFrame("Main", platform::Rect{0, 0, 900, 640});
    main.SetMenu(&bar);
    AnalysisSetup setups[3];
    CAPDraw view;
    CG2DFrame frame;
    // Connected before the window enters an analysis, so the kind cannot be fixed here. The frame
    // passes it when the command runs, and the reference returned lets OK write into setups.
    ConnectSteppingDialog(frame, [&](int kind) -> AnalysisSetup& { return setups[kind]; },
                          [] { return Circuit(false); }, nullptr);
    ASSERT_TRUE(frame.EnterAnalysis(main, view, 1));
    EXPECT_GE(bar.SubMenu(4)->FindPosition(kCmdSteppingDialog), 0);
    // Starts false, so the check after the command also fails if no dialog opened and the script
    // never ran.
    bool ran = false;
    automation::QueueModalScript([&](Dialog& d) {
        // Confirms by its template id that the stepping dialog is the one that opened.
        ran = d.Template().id == 18100;
        automation::ClickItem(d, kStepYes);
        automation::ClickItem(d, 1);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSteppingDialog));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(setups[1].steps[0].flags & SF_ENABLED);  // the AC analysis's records
    frame.Destroy();
}

}  // namespace
