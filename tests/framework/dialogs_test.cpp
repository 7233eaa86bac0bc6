/*
 * Drives modal dialogs, property sheets, wizards and their controls without a user. Each test
 * queues a script before it starts the dialog, and the modal loop runs it once the window exists;
 * the script edits items, sends clicks or keys and checks the state. A non-zero return from the
 * script ends the dialog with that code, while 0 leaves the result to a button or key already
 * used. What must be checked after closing is kept in local variables, dialog members or the
 * shared page log.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "expression/compiler.h"
#include "framework_fixture.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"

using namespace ob7;
using platform::ControlKind;
using platform::DialogTemplate;
using platform::Rect;
namespace automation = platform::automation;

namespace {

// Ids of the input fields in GainTemplate. OK and Cancel have the ids 1 and 2, which the scripts
// click by number.
enum : int { kGain = 501, kSteps = 502, kCount = 503 };

// Shared by GainDialog and by the tests that need nothing more than two edits and the usual
// buttons. The labels have ids of their own, 100 and 101, so the help test can tell a label from a
// field.
DialogTemplate GainTemplate() {
    return DialogTemplate{4711, "Gain", {160, 70}, {
        {ControlKind::Static, 100, "&Gain:", Rect{7, 9, 50, 19}},
        {ControlKind::Edit, kGain, "", Rect{52, 7, 153, 19}},
        {ControlKind::Static, 101, "&Steps:", Rect{7, 25, 50, 35}},
        {ControlKind::Edit, kSteps, "", Rect{52, 23, 153, 35}},
        {ControlKind::ComboList, kCount, "", Rect{52, 39, 153, 90}},
        {ControlKind::DefPushButton, 1, "OK", Rect{49, 49, 99, 63}},
        {ControlKind::PushButton, 2, "Cancel", Rect{103, 49, 153, 63}},
    }};
}

// A dialog that reads two bounded fields and refuses OK while one is out of range,
// with the focus on the bad field.
struct GainDialog : CDialog2 {
    // The position memory may be null, as in the combo test; nothing is then remembered between
    // runs.
    explicit GainDialog(RememberedPosition* memory) : CDialog2(GainTemplate(), memory) {}
    // These defaults are what OnInitDialog shows. The reads in OnOK write straight into them, so
    // they hold the accepted values once the dialog has ended with 1.
    double gain = 2.5;
    int steps = 10;
    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        controls.SetDlgItemDouble(kGain, gain);
        SetItemText(kSteps, std::to_string(steps));
        // Puts in three numbers and selects the second, counted from one. The script sees the same
        // choice as CurSel 1, which counts from zero.
        controls.ComboFillNumbers(kCount, 3, 2);
        return true;
    }
    void OnOK() override {
        // The fields are read in order, and the first refusal returns before the base OnOK, which
        // is what keeps the dialog open. A gain that passed is already stored when Steps is
        // refused, so a failed OK can still have changed one member.
        if (!controls.ReadDoubleInRange(kGain, gain, 0, 100)) {
            FocusItem(kGain);
            return;
        }
        if (!controls.ReadIntInRange(kSteps, steps, 1, 1000)) {
            FocusItem(kSteps);
            return;
        }
        CDialog2::OnOK();
    }
};

// Logs each apply and reset under its caption. The log is held by reference and must outlive the
// page; giving several pages the same log is what lets a test compare their order.
struct Page : CPropertyPage2 {
    Page(const char* caption, std::vector<std::string>& log, bool veto = false)
        : CPropertyPage2(DialogTemplate{0, caption, {180, 80}, {
              {ControlKind::CheckBox, 600, "&Enabled", Rect{7, 7, 120, 19}},
              {ControlKind::Edit, 601, "", Rect{7, 24, 120, 36}}}}),
          log_(log), veto_(veto) {}
    bool ApplyPage() override {
        // The entry is written before false is returned, so a veto also shows that the page was
        // asked.
        log_.push_back(Template().caption + (veto_ ? " veto" : " applied"));
        return !veto_;
    }
    void ResetPage() override { log_.push_back(Template().caption + " reset"); }
    std::vector<std::string>& log_;
    bool veto_;
};

}  // namespace

TEST(Dialogs, FieldsAreReadBoundedAndRefusedWithTheFocusOnTheBadField) {
    MainFrame();
    InstallNumericExpressionEvaluator();  // as the program does at start-up
    RememberedPosition memory{40, 30};
    GainDialog dialog(&memory);
    std::vector<int> focus;
    int depthInside = -1;
    automation::QueueModalScript([&](platform::Dialog& d) {
        depthInside = ModalDepth;
        EXPECT_EQ(CurrentDialog, &d);
        EXPECT_EQ(d.WindowRect().left, 40);
        EXPECT_EQ(d.ItemText(kGain), "2.5");
        EXPECT_EQ(d.CurSel(kCount), 1);
        // 1k counts as 1000 against an upper limit of 100. OnOK returns early, so the script goes
        // on in the same open dialog.
        d.SetItemText(kGain, "1k");  // out of range: refused, old value written back
        automation::ClickItem(d, 1);
        focus.push_back(d.FocusedItem());
        EXPECT_EQ(d.ItemText(kGain), "2.5");
        d.SetItemText(kGain, "2*(3+4)");  // an expression is taken
        // On this pass the gain is accepted and its edit is rewritten as the result, 2*(3+4)
        // becoming 14. OnOK then stops at Steps, which gets its old 10 back.
        d.SetItemText(kSteps, "");        // empty: refused
        automation::ClickItem(d, 1);
        focus.push_back(d.FocusedItem());
        EXPECT_EQ(d.ItemText(kGain), "14");
        EXPECT_EQ(d.ItemText(kSteps), "10");
        d.SetItemText(kSteps, "25");
        automation::ClickItem(d, 1);
        // The third click has already ended the dialog with 1, and returning 0 leaves that result
        // alone.
        return 0;
    });
    // The depth and the current dialog are global: 0 before, 1 while the script runs, then 0 and
    // null again once DoModal has returned.
    EXPECT_EQ(ModalDepth, 0);
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(ModalDepth, 0);
    EXPECT_EQ(CurrentDialog, nullptr);
    EXPECT_EQ(focus, (std::vector<int>{kGain, kSteps}));
    EXPECT_DOUBLE_EQ(dialog.gain, 14);
    EXPECT_EQ(dialog.steps, 25);
}

TEST(Dialogs, RememberedPositions) {
    MainFrame();
    platform::Size screen = platform::desktop::ScreenSize();
    // A left edge 19 from the right of the screen is too close: the dialog is centred and the
    // memory stays as it was. A top edge 20 from the bottom is still accepted. An x of -50 is
    // moved to 0 and stored so, while -1, -1 asks for centring and is kept.
    struct Case { RememberedPosition in; bool centred; RememberedPosition stored; } cases[] = {
        {{screen.cx - 19, 100}, true, {screen.cx - 19, 100}},
        {{100, screen.cy - 20}, false, {100, screen.cy - 20}},
        {{-50, 10}, false, {0, 10}},
        {{-1, -1}, true, {-1, -1}},
    };
    for (const Case& c : cases) {
        // The dialog writes through this pointer, as the case of -50 shows, so it gets a copy and
        // the table entry stays as given.
        RememberedPosition memory = c.in;
        GainDialog dialog(&memory);
        Rect where;
        automation::QueueModalScript([&](platform::Dialog& d) {
            where = d.WindowRect();
            return 2;
        });
        dialog.DoModal();
        if (c.centred) {
            // The tolerance is a whole dialog width, so this tells a centred dialog from one at
            // the edge but does not measure exact centring.
            EXPECT_NEAR(where.left + where.Width() / 2, screen.cx / 2, where.Width()) << c.in.x;
        } else {
            EXPECT_EQ(where.left, c.stored.x);
            EXPECT_EQ(where.top, c.stored.y);
        }
        EXPECT_EQ(memory.x, c.stored.x);
        EXPECT_EQ(memory.y, c.stored.y);
    }
    // Positions are saved on OK and Cancel, but not while a demo plays.
    RememberedPosition memory{200, 150};
    Shell.demoPlaying = true;
    {
        GainDialog dialog(&memory);
        automation::QueueModalScript([&](platform::Dialog& d) {
            // The dialog really moves, from 200, 150 to 300, 250. An unchanged memory after Cancel
            // therefore shows that the demo flag stopped the save.
            d.Move(Rect{300, 250, 300 + d.WindowRect().Width(), 250 + d.WindowRect().Height()});
            automation::ClickItem(d, 2);
            return 0;
        });
        dialog.DoModal();
    }
    EXPECT_EQ(memory.x, 200);
    // Shell is global and this test has no fixture to restore it, so the flag has to be cleared by
    // hand.
    Shell.demoPlaying = false;
}

TEST(Dialogs, ComboHelpersCountFromOne) {
    MainFrame();
    GainDialog dialog(nullptr);
    automation::QueueModalScript([&](platform::Dialog&) {
        DialogControls& c = dialog.controls;
        c.ComboSetSel1(kCount, 5);  // out of range: the first item
        EXPECT_EQ(c.ComboGetSel1(kCount), 1);
        c.ComboSetSel1(kCount, 3);
        EXPECT_EQ(c.ComboGetSel1(kCount), 3);
        // Unlike 5, which falls back to the first item, -1 clears the selection. Both getters then
        // report -1.
        c.ComboSetSel1(kCount, -1);
        EXPECT_EQ(c.ComboGetSel1(kCount), -1);
        EXPECT_EQ(c.ComboGetSelData(kCount), -1);
        // The returned index counts from zero, so it goes to SetCurSel and not to ComboSetSel1,
        // which would pick the item before it.
        int index = c.ComboAddStringData(kCount, "4", 44);
        dialog.SetCurSel(kCount, index);
        EXPECT_EQ(c.ComboGetSelData(kCount), 44);
        // Id 8 is not in the template, yet it has a help id of its own, 23. The edit and the OK
        // button below map to themselves.
        EXPECT_EQ(HelpIdOfControl(dialog, 8), 23);
        EXPECT_EQ(HelpIdOfControl(dialog, 100), 0);  // a label
        EXPECT_EQ(HelpIdOfControl(dialog, kGain), kGain);
        EXPECT_EQ(HelpIdOfControl(dialog, 1), 1);
        EXPECT_EQ(HelpIdOfControl(dialog, 0), 0);  // the dialog itself
        // Edit controls: select all, replace the selection as one undoable step.
        dialog.SetItemText(kGain, "12.5");
        EditSelectAllScroll(dialog, kGain);
        // Starting at -1 shows a call that left the variables alone. The end is exclusive: the
        // four characters of 12.5 give 0 to 4.
        int s = -1, e = -1;
        EXPECT_TRUE(dialog.EditSel(kGain, s, e));
        EXPECT_EQ(s, 0);
        EXPECT_EQ(e, 4);
        // Positions 2 and 3 are the point and the 5, so replacing them with k turns 12.5 into 12k.
        dialog.SetEditSel(kGain, 2, 4);
        dialog.ReplaceEditSel(kGain, "k");
        EXPECT_EQ(dialog.ItemText(kGain), "12k");
        EXPECT_TRUE(dialog.CanUndoEdit(kGain));
        return 2;
    });
    dialog.DoModal();
}

TEST(Dialogs, SheetAppliesPagesInOrderUntilAVeto) {
    MainFrame();
    std::vector<std::string> log;
    Page first("First", log), second("Second", log, true), third("Third", log);
    int pageMemory = 0;
    CPropertySheet2 sheet("Preferences", nullptr, &pageMemory);
    sheet.AddPage(first);
    sheet.AddPage(second);
    sheet.AddPage(third);
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& s = static_cast<CPropertySheet2&>(d);
        // Together with the first page, shown on opening, these two calls visit every page. That
        // matters for the log: a page that was never shown gets no reset, as Last in the nested
        // test.
        s.SetActivePage(2);
        s.SetActivePage(1);
        // Selecting the tab is followed by an explicit SelChange, the pair that a user's click on
        // the tab would bring. The sheet then writes the index of the new page to pageMemory.
        s.SetCurSel(CPropertySheet2::kTabs, 2);
        s.OnControlNotify(CPropertySheet2::kTabs, platform::Notify::SelChange);
        EXPECT_EQ(pageMemory, 2);
        automation::ClickItem(d, 1);  // OK: the second page vetoes, the third is not applied
        EXPECT_TRUE(d.IsCreated());
        automation::ClickItem(d, 2);
        return 0;
    });
    EXPECT_EQ(sheet.DoModal(), 2);
    // First was applied before Second refused, and Cancel still resets it. A page must therefore
    // cope with a reset after a successful apply.
    EXPECT_EQ(log, (std::vector<std::string>{"First applied", "Second veto", "First reset", "Second reset",
                                             "Third reset"}));
    EXPECT_EQ(first.created, 1);
}

TEST(Dialogs, FieldInputDialogLimitsItsTextAndReadsItBack) {
    MainFrame();
    FieldInputRecord record;
    record.templateId = 12202;
    record.text = "Page 1";
    record.textLimit = 9;  // at most 8 characters
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().caption, "Rename Page");
        EXPECT_EQ(d.ItemText(kIdField), "Page 1");
        // The old text is cleared first so that it does not use up part of the limit. Typing then
        // stops after 8 characters, which leaves Amplifie.
        d.SetItemText(kIdField, "");
        automation::SendTextToItem(d, kIdField, "Amplifier stage");
        automation::ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(RunFieldInputDialog(record), 1);
    EXPECT_EQ(record.text, "Amplifie");

    // Read-only: OK has the focus and the text is not read back.
    record.flags = 0x200;
    // The record is used again with the text and limit of the first run, and only the flag is new.
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.FocusedItem(), 1);
        EXPECT_FALSE(d.IsItemEnabled(kIdField));
        return 1;
    });
    EXPECT_EQ(RunFieldInputDialog(record), 1);
    EXPECT_EQ(record.text, "Amplifie");
}

TEST(Dialogs, ListChoiceAndTimedNotice) {
    MainFrame();
    CListChoiceDlg choice(3200);
    choice.caption = "Choose Pages";
    choice.items = {"Page 1\tMain", "Page 2\tFilter", "Page 3\tOutput"};
    choice.listFlags = 0x1 | 0x2;
    automation::QueueModalScript([](platform::Dialog& d) {
        // The caption set on choice does not change the template, which still says Select.
        EXPECT_EQ(d.Template().caption, "Select");
        automation::ClickItem(d, kIdSelectAllItems);
        // Handles what the click left waiting before the window is grabbed, so the picture shows
        // the selected items.
        platform::Application::PumpMessages();
        // The path is relative to the working directory. A folder that already exists is no error
        // here.
        std::filesystem::create_directories("png");
        d.Grab().SavePng("png/list_choice_tabs.png");
        // All three items were selected, and taking out index 1 leaves 0 and 2. The results are
        // zero-based positions in items, not texts.
        d.SetSel(kIdChoiceList, 1, false);
        automation::ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(choice.DoModal(), 1);
    EXPECT_EQ(choice.results, (std::vector<int>{0, 2}));

    // A time of 0 keeps the notice from appearing at all. The constructor does the showing, so
    // shown can be read as soon as it returns.
    CTimedNoticeDlg none(nullptr, 3210, "Saved.", 0);
    EXPECT_FALSE(none.shown);
    CTimedNoticeDlg notice(nullptr, 3210, "Saved.", 0.05);  // closes itself by its timer
    EXPECT_TRUE(notice.shown);
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

TEST(Dialogs, EscapeInAPageEditCancelsTheWholeSheet) {
    MainFrame();
    std::vector<std::string> log;
    Page first("First", log), second("Second", log);
    CPropertySheet2 sheet("Options");
    sheet.AddPage(first);
    sheet.AddPage(second);
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& s = static_cast<CPropertySheet2&>(d);
        s.SetActivePage(1);
        // The page is a dialog of its own, and Escape reaches its edit first. The sheet must still
        // end with 2 and reset both shown pages, rather than lose just the page.
        automation::SendKeyToItem(*s.Page(1), 601, platform::key::kEscape);
        return 0;
    });
    EXPECT_EQ(sheet.DoModal(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"First reset", "Second reset"}));
}

TEST(Dialogs, F2InARunDialogAcceptsAndPostsRun) {
    platform::FrameWindow& main = MainFrame();
    int runs = 0;
    main.OnCommand(CRunDialog::kCmdRun, [&](int) { ++runs; });
    struct Limits : CRunDialog {
        Limits() : CRunDialog(GainTemplate()) {}
        int accepted = 0;
        void OnOK() override {
            ++accepted;
            CRunDialog::OnOK();
        }
    } dialog;
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::SendKeyToItem(d, kGain, platform::key::F(2));
        return 0;
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.accepted, 1);  // the dialog's own OK read its fields
    // The run command is posted, not sent, so the main frame's handler sees it only when messages
    // are pumped after the dialog has closed.
    platform::Application::PumpMessages();
    EXPECT_EQ(runs, 1);

    // An OK that refuses a field keeps the dialog open, and nothing runs.
    struct Refusing : CRunDialog {
        Refusing() : CRunDialog(GainTemplate()) {}
        void OnOK() override {}
    } refusing;
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::SendKeyToItem(d, kGain, platform::key::F(2));
        EXPECT_FALSE(d.HasEnded());
        return 2;
    });
    EXPECT_EQ(refusing.DoModal(), 2);
    // Pumping again gives a wrongly posted command the chance to arrive; without it the unchanged
    // count would prove nothing.
    platform::Application::PumpMessages();
    EXPECT_EQ(runs, 1);
}

TEST(Dialogs, RightClickOnAControlReachesTheDialogWithTheFocusThere) {
    MainFrame();
    struct Menus : CDialog2 {
        Menus() : CDialog2(GainTemplate()) {}
        std::vector<int> clicked;
        void OnControlRightClick(int id) override { clicked.push_back(id); }
    } dialog;
    automation::QueueModalScript([&](platform::Dialog& d) {
        // One click has two effects to check: the focus moves to the control, and the dialog's
        // handler gets that control's id.
        automation::RightClickItem(d, kSteps);
        EXPECT_EQ(d.FocusedItem(), kSteps);
        return 2;
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.clicked, std::vector<int>{kSteps});
}

TEST(Dialogs, ANestedSheetIsAppliedAndCancelledWithItsPage) {
    MainFrame();
    std::vector<std::string> log;
    Page outer("Outer", log), inner1("Inner 1", log), inner2("Inner 2", log, true), last("Last", log);
    CPropertySheet2 sheet("Plot Properties");
    sheet.AddPage(outer);
    sheet.AddPage(last);
    CPropertySheet2 nested("Curves");
    nested.AddPage(inner1);
    nested.AddPage(inner2);
    automation::QueueModalScript([&](platform::Dialog& d) {
        // The nested sheet lives inside the window of outer, which exists only while the main
        // sheet is running, so it is created from the script and not before DoModal.
        EXPECT_TRUE(nested.CreateNested(outer));
        EXPECT_TRUE(nested.IsNested());
        // The nested sheet hides its own OK, as the buttons of the outer sheet act for both.
        EXPECT_FALSE(nested.IsItemVisible(1));
        nested.SetActivePage(1);
        automation::ClickItem(d, 1);  // OK: the nested sheet's second page vetoes first
        EXPECT_TRUE(d.IsCreated());
        EXPECT_TRUE(nested.IsCreated());
        automation::ClickItem(d, 2);
        return 0;
    });
    EXPECT_EQ(sheet.DoModal(), 2);
    // The nested pages come before their host, for apply and for reset alike. The veto inside the
    // nested sheet keeps Outer from being applied, and Last is missing because it was never shown.
    EXPECT_EQ(log, (std::vector<std::string>{"Inner 1 applied", "Inner 2 veto", "Inner 1 reset", "Inner 2 reset",
                                             "Outer reset"}));
}

TEST(Dialogs, WizardStepsWithBackNextAndFinish) {
    MainFrame();
    std::vector<std::string> log;
    struct Step : Page {
        using Page::Page;
        int stayOnce = 0;
        // Returns -1 to stay on the page and 0 to go on. With stayOnce at 1 the first Next gives
        // -1 and leaves 0; the second gives 0, and so do later ones, as the counter only falls.
        int OnWizardNext() override { return stayOnce-- > 0 ? -1 : 0; }
    };
    Step one("One", log), two("Two", log), three("Three", log);
    two.stayOnce = 1;  // the second step refuses to go on the first time
    CPropertySheet2 wizard("New Filter");
    wizard.AddPage(one);
    wizard.AddPage(two);
    wizard.AddPage(three);
    wizard.SetWizardMode();
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& s = static_cast<CPropertySheet2&>(d);
        // Wizard mode hides the tabs, leaving the buttons as the way through the pages; Back is
        // disabled on the first page.
        EXPECT_FALSE(d.IsItemVisible(CPropertySheet2::kTabs));
        EXPECT_FALSE(d.IsItemEnabled(CPropertySheet2::kBack));
        automation::ClickItem(d, CPropertySheet2::kNext);
        EXPECT_EQ(s.ActiveIndex(), 1);
        EXPECT_TRUE(d.IsItemEnabled(CPropertySheet2::kBack));
        automation::ClickItem(d, CPropertySheet2::kNext);
        EXPECT_EQ(s.ActiveIndex(), 1);  // stayed
        automation::ClickItem(d, CPropertySheet2::kNext);
        EXPECT_EQ(s.ActiveIndex(), 2);
        // On the last page Finish takes the place of Next.
        EXPECT_FALSE(d.IsItemVisible(CPropertySheet2::kNext));
        EXPECT_TRUE(d.IsItemVisible(CPropertySheet2::kFinish));
        // Step Two is left by Next a second time after this, yet the log holds it once: moving on
        // does not apply a page, Finish applies them all in order.
        automation::ClickItem(d, CPropertySheet2::kBack);
        EXPECT_EQ(s.ActiveIndex(), 1);
        automation::ClickItem(d, CPropertySheet2::kNext);
        automation::ClickItem(d, CPropertySheet2::kFinish);
        return 0;
    });
    EXPECT_EQ(wizard.DoModal(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"One applied", "Two applied", "Three applied"}));
}

TEST(Dialogs, AnEditOffersTheVariablesMenuOnItsRightButton) {
    MainFrame();
    int built = 0;
    SetVariablesMenu([&](platform::Menu& m) {
        ++built;
        m.Append(31001, "V(OUT)");
        m.Append(31002, "I(R1)");
    }, nullptr);
    CDialog2 dialog(GainTemplate());
    dialog.SetEditMenu(kGain);
    automation::QueueModalScript([&](platform::Dialog& d) {
        d.SetItemText(kGain, "");
        automation::QueuePopupMenuAnswer(31002);
        automation::RightClickItem(d, kGain);
        EXPECT_EQ(d.ItemText(kGain), "I(R1)");
        // The items must be enabled although this test registers no handler for either id.
        for (const automation::PopupMenuItem& item : automation::LastPopupMenu())
            EXPECT_TRUE(item.enabled) << item.text;
        automation::QueuePopupMenuAnswer(0);  // dismissed
        automation::RightClickItem(d, kGain);
        EXPECT_EQ(d.ItemText(kGain), "I(R1)");
        // No answer is queued for this click, because an edit that was not given to SetEditMenu
        // must not open the menu.
        automation::RightClickItem(d, kSteps);  // an edit without the menu
        return 2;
    });
    dialog.DoModal();
    // The menu opened twice on kGain, but the builder ran once: the second opening used the menu
    // already built.
    EXPECT_EQ(built, 1);
    EXPECT_EQ(automation::PendingAnswers(), 0);
    // The builder is held globally and refers to a local variable, so it has to be removed before
    // the test returns.
    SetVariablesMenu(nullptr, nullptr);
}

TEST(Dialogs, ToolBarInsideADialogSendsCommands) {
    MainFrame();
    struct WithBar : CDialog2 {
        WithBar() : CDialog2(GainTemplate()) {
            // The tool button's command is handled by the dialog itself, not by the main frame.
            OnCommand(17561, [this](int) { ++select; });
        }
        int select = 0;
        bool OnInitDialog() override {
            CDialog2::OnInitDialog();
            // The strip of 32 by 16 holds two pictures of 16 by 16, one for each of the two
            // buttons.
            platform::Image strip(32, 16, platform::Rgb(200, 200, 200));
            return AddToolBar(700, strip, platform::Size{16, 16},
                              {{17561, 0, 0, "Select"}, {0, 0, 0, ""}, {17568, 1, platform::kToolCheck, "Line"}},
                              Rect{7, 66, 100, 80});
        }
    } dialog;
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_TRUE(d.PressDialogToolButton(700, 17561));
        EXPECT_FALSE(d.PressDialogToolButton(700, 9999));
        EXPECT_FALSE(d.IsToolButtonChecked(700, 17568));
        d.PressDialogToolButton(700, 17568);  // a check button toggles
        EXPECT_TRUE(d.IsToolButtonChecked(700, 17568));
        return 2;
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.select, 1);
}

TEST(Dialogs, ControlsReportTheirKeysFirst) {
    MainFrame();
    struct Keys : CDialog2 {
        Keys() : CDialog2(GainTemplate()) {}
        std::vector<int> seen;
        bool OnControlKey(int id, const platform::KeyEvent& event) override {
            if (id != kSteps) return false;
            seen.push_back(event.key);
            // Returning true keeps the key from the edit, returning false lets it through. In
            // kSteps the X is recorded but not typed, while the 7 is recorded and typed.
            return event.key == platform::key::kDelete || event.key == 'X';  // eaten
        }
    } dialog;
    automation::QueueModalScript([&](platform::Dialog& d) {
        d.SetItemText(kSteps, "");
        automation::SendKeyToItem(d, kSteps, 'X');
        automation::SendKeyToItem(d, kSteps, '7');
        // This key is refused by the id test, so it is neither recorded nor eaten. The code names
        // the key and not the letter, and without Shift it types a small x.
        automation::SendKeyToItem(d, kGain, 'X');
        EXPECT_EQ(d.ItemText(kSteps), "7");
        EXPECT_EQ(d.ItemText(kGain), "x");
        return 2;
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.seen, (std::vector<int>{'X', '7'}));
}

TEST(Dialogs, TreeItemsCarryDataExpandAndGoWithTheirChildren) {
    MainFrame();
    CDialog2 dialog(platform::DialogTemplate{5300, "Models", {160, 120}, {
        {ControlKind::TreeView, 800, "", Rect{7, 7, 153, 113}},
    }});
    automation::QueueModalScript([](platform::Dialog& d) {
        // Parent 0 stands for the root, both when inserting and when asking for children. Other
        // items are addressed by the number that InsertTreeItem returns.
        int diodes = d.InsertTreeItem(800, 0, "Diodes");
        int d1 = d.InsertTreeItem(800, diodes, "1N4148");
        int d2 = d.InsertTreeItem(800, diodes, "1N914");
        int bjts = d.InsertTreeItem(800, 0, "Transistors");
        EXPECT_TRUE(d.SetTreeItemData(800, d2, 914));
        EXPECT_EQ(d.TreeItemData(800, d2), 914);
        EXPECT_TRUE(d.ExpandTreeItem(800, diodes, true));
        EXPECT_EQ(d.TreeChildren(800, 0), (std::vector<int>{diodes, bjts}));
        EXPECT_EQ(d.TreeChildren(800, diodes), (std::vector<int>{d1, d2}));
        EXPECT_TRUE(d.DeleteTreeItem(800, diodes));
        EXPECT_EQ(d.TreeChildren(800, 0), (std::vector<int>{bjts}));
        // The numbers d1 and d2 have outlived their items. Using them gives an empty text and a
        // false result, not a failure.
        EXPECT_EQ(d.TreeItemText(800, d1), "");  // gone with its parent
        EXPECT_FALSE(d.DeleteTreeItem(800, d2));
        return 2;
    });
    dialog.DoModal();
}
