/*
 * Drives dialogs, property sheets and a popup menu with scripted input and compares what they
 * report with what was typed, clicked or drawn. A test queues a script before it calls DoModal;
 * the script runs inside that call, works the controls by id, and its return value becomes the
 * result only if nothing in the script has ended the dialog already. The controls are gone once
 * DoModal returns, so handlers and scripts copy what the later checks need into members and
 * locals. The dialogs without a script end by a timer or are shown modeless.
 */
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/draw_context.h"
#include "platform/frame.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/property_sheet.h"
#include "qt_app.h"

using namespace platform;

namespace {

// The template, the handlers and the scripts share these ids. OK and Cancel use 1 and 2 instead,
// which are also the results DoModal gives for them.
enum : int {
    kName = 17131, kNotes = 17132, kApply = 17133, kSound = 17134, kAnalog = 17135, kDigital = 17136,
    kFrame = 17137, kFormat = 17138, kUnit = 17139, kModels = 17140, kPins = 17141, kColours = 17142,
    kParams = 17143, kTree = 17144, kTabs = 17145, kSteps = 17146, kProgress = 17147, kScroll = 17148,
    kLabel = 17149
};

// The order of the entries matters: the label takes no focus, so the name field gets it first and
// Tab goes on to the notes field, as the first test expects.
DialogTemplate EveryKind() {
    return DialogTemplate{4242, "Properties", Size{300, 260}, {
        {ControlKind::Static, kLabel, "&Name:", Rect{5, 5, 40, 15}},
        {ControlKind::Edit, kName, "", Rect{45, 5, 150, 17}},
        {ControlKind::MultiLineEdit, kNotes, "", Rect{155, 5, 295, 40}},
        {ControlKind::PushButton, kApply, "Apply", Rect{5, 22, 50, 36}},
        {ControlKind::CheckBox, kSound, "Sound", Rect{55, 22, 110, 34}},
        {ControlKind::GroupBox, kFrame, "Kind", Rect{5, 40, 120, 70}},
        {ControlKind::RadioButton, kAnalog, "Analog", Rect{10, 50, 60, 62}, kCtlGroup},
        {ControlKind::RadioButton, kDigital, "Digital", Rect{62, 50, 115, 62}},
        {ControlKind::ComboList, kFormat, "", Rect{125, 45, 200, 100}},
        {ControlKind::ComboDropDown, kUnit, "", Rect{205, 45, 295, 100}, kCtlSorted},
        {ControlKind::ListBox, kModels, "", Rect{5, 75, 95, 130}, kCtlSorted},
        {ControlKind::MultiListBox, kPins, "", Rect{100, 75, 190, 130}},
        {ControlKind::OwnerDrawListBox, kColours, "", Rect{195, 75, 295, 130}},
        {ControlKind::ReportList, kParams, "", Rect{5, 135, 150, 200}},
        {ControlKind::TreeView, kTree, "", Rect{155, 135, 295, 200}},
        {ControlKind::TabControl, kTabs, "", Rect{5, 205, 150, 220}},
        {ControlKind::UpDown, kSteps, "", Rect{155, 205, 200, 220}},
        {ControlKind::ProgressBar, kProgress, "", Rect{205, 205, 295, 220}},
        {ControlKind::ScrollBar, kScroll, "", Rect{5, 225, 150, 235}},
        {ControlKind::DefPushButton, 1, "OK", Rect{180, 240, 230, 255}},
        {ControlKind::PushButton, 2, "Cancel", Rect{240, 240, 290, 255}},
    }};
}

// The numbers start at -1 so that a field OnOK never filled cannot pass for an unchecked button or
// a position of 0.
struct Values {
    std::string name, notes, format, unit, model, tree, cell;
    int sound = -1, digital = -1, steps = -1, progress = -1, scroll = -1, tab = -1;
    std::vector<int> pins;
};

// OnInitDialog fills the controls and OnOK copies them into v, which stays readable after the
// dialog has closed. The handlers in between only count or log what reaches them.
class PropertiesDialog : public Dialog {
public:
    PropertiesDialog() : Dialog(EveryKind()) {
        // A click on Apply is taken here as a command, so it raises applied and leaves no Clicked
        // entry in notes.
        OnCommand(kApply, [this](int) { ++applied; });
    }

    bool OnInitDialog() override {
        SetItemText(kName, "R1");
        SetEditLimit(kName, 8);
        // The first two ids bound the radio group and the third is the one checked. Digital thus
        // starts off, and a later 1 can only come from the script's click.
        CheckRadioButton(kAnalog, kDigital, kAnalog);
        for (const char* f : {"Engineering", "Scientific", "Fixed"}) AddString(kFormat, f);
        SetCurSel(kFormat, 0);
        for (const char* u : {"ohm", "V", "A"}) AddString(kUnit, u);
        for (const char* m : {"2N2222", "1N4148", "BC547"}) SetItemData(kModels, AddString(kModels, m), 70 + ItemCount(kModels));
        for (const char* p : {"A", "B", "C", "D"}) AddString(kPins, p);
        for (const char* c : {"red", "green"}) AddString(kColours, c);
        InsertColumn(kParams, 0, "Name", 60);
        InsertColumn(kParams, 1, "Value", 60);
        // Row -1 appends, so BF is row 0 and IS row 1. The returned row index goes straight into
        // SetCellText, which fills column 1.
        SetCellText(kParams, InsertRow(kParams, -1, "BF"), 1, "100");
        SetCellText(kParams, InsertRow(kParams, -1, "IS"), 1, "1e-14");
        // Parent 0 puts the item at the top level, and each returned id is the parent for the
        // next. The script later selects id 3 and expects NPN, the third item inserted.
        int root = InsertTreeItem(kTree, 0, "Analog");
        InsertTreeItem(kTree, InsertTreeItem(kTree, root, "Transistors"), "NPN");
        AddString(kTabs, "General");
        AddString(kTabs, "Font");
        // Both the range and the position lie above 32767, so a position cut to 16 signed bits
        // would not come back as 40001 after one step up.
        SetRange(kSteps, 0, 100000);
        SetPos(kSteps, 40000);
        SetRange(kProgress, 0, 10);
        SetRange(kScroll, 0, 70000);  // ranges above 32767
        // Drops whatever filling the controls may have logged, so that the checks see only what
        // happens after the set-up.
        notes.clear();
        return true;
    }

    // The controls are read first because the base call at the end closes the dialog.
    void OnOK() override {
        v.name = ItemText(kName);
        v.notes = ItemText(kNotes);
        v.sound = IsButtonChecked(kSound);
        v.digital = IsButtonChecked(kDigital);
        v.format = ItemString(kFormat, CurSel(kFormat));
        // The unit is read as text and not by index, since the user may type one that is not in
        // the list, as the script does with mV.
        v.unit = ItemText(kUnit);
        // A negative CurSel means nothing is selected; asking for that item's string is avoided
        // and the model stays empty.
        v.model = CurSel(kModels) >= 0 ? ItemString(kModels, CurSel(kModels)) : "";
        v.pins = SelectedItems(kPins);
        v.cell = CellText(kParams, 0, 1);
        v.tree = TreeItemText(kTree, SelectedTreeItem(kTree));
        v.steps = Pos(kSteps);
        v.progress = Pos(kProgress);
        v.scroll = Pos(kScroll);
        v.tab = CurSel(kTabs);
        Dialog::OnOK();
    }

    // Keeps only the four codes that report an edit, a selection or a click; others are dropped.
    void OnControlNotify(int id, Notify code) override {
        if (code == Notify::Changed || code == Notify::SelChange || code == Notify::Clicked || code == Notify::ItemEdited)
            notes.push_back({id, code});
    }

    void OnDrawItem(DrawContext& dc, const DrawItemInfo& item) override {
        ++drawn;
        // Item 0 is painted red and the others green, so the test can find this handler's work by
        // counting red pixels in the grabbed image.
        dc.FillRect(item.rect, Brush::Solid(item.item == 0 ? Rgb(255, 0, 0) : Rgb(0, 255, 0)));
    }

    Values v;
    int applied = 0;
    int drawn = 0;
    // Control id and code in order of arrival; v.notes, by contrast, is the text of the notes
    // field.
    std::vector<std::pair<int, Notify>> notes;
};

// Looks for at least one entry with both the id and the code; how often it came and in what order
// plays no part.
bool Noted(const PropertiesDialog& d, int id, Notify code) {
    for (const auto& n : d.notes)
        if (n.first == id && n.second == code) return true;
    return false;
}

}  // namespace

TEST(Dialog, EveryControlKindFilledEditedByKeysAndReadBackById) {
    TestApp();
    PropertiesDialog dlg;
    Image looks;
    // Starts at a depth no loop can have, so the later check for 1 also fails if the script never
    // ran.
    int depthInside = -1;
    automation::QueueModalScript([&](Dialog& d) {
        depthInside = Application::ModalLoopDepth();
        EXPECT_EQ(d.ItemText(kName), "R1");
        EXPECT_EQ(d.FocusedItem(), kName);  // the first control that takes the focus
        automation::SendKeyToItem(d, kName, key::kTab);
        EXPECT_EQ(d.FocusedItem(), kNotes);
        automation::SendKeyToItem(d, kNotes, key::kTab, kShiftDown);
        EXPECT_EQ(d.FocusedItem(), kName);
        // End puts the caret behind "R1" and Back removes the 1. The R left over and the first
        // seven characters of "load9912" fill the limit of 8, which gives "Rload991".
        automation::SendKeyToItem(d, kName, key::kEnd);
        automation::SendKeyToItem(d, kName, key::kBack);
        automation::SendTextToItem(d, kName, "load9912");  // limit 8 characters
        automation::SendTextToItem(d, kNotes, "bias");
        automation::ClickItem(d, kSound);
        automation::ClickItem(d, kDigital);
        automation::ClickItem(d, kApply);
        // The match ignores case and needs only the beginning: "sci" finds "Scientific". The
        // program makes this selection, so no SelChange is expected for it.
        d.SelectString(kFormat, "sci");
        automation::SendTextToItem(d, kUnit, "mV");
        automation::SendKeyToItem(d, kModels, key::kDown);  // from no selection to the first
        // Selections in the multiple list add up, so items 1 and 3 are both read back.
        d.SetSel(kPins, 1, true);
        d.SetSel(kPins, 3, true);
        // Opens an editor on the value of row 0, which holds "100". End moves behind it, the typed
        // 0 makes "1000", and Return closes the editor.
        d.EditCell(kParams, 0, 1);
        automation::SendKeyToItem(d, kParams, key::kEnd);
        automation::SendTextToItem(d, kParams, "0");
        automation::SendKeyToItem(d, kParams, key::kReturn);
        Application::PumpMessages();  // the editor commits through the queue
        d.SelectTreeItem(kTree, 3);
        d.SetCurSel(kTabs, 1);
        automation::SendKeyToItem(d, kSteps, key::kUp);
        d.SetPos(kProgress, 7);
        d.SetPos(kScroll, 65000);
        d.SetItemColors(kLabel, Rgb(0, 0, 0), Rgb(255, 255, 0));
        // Taken before the click on OK, while the controls are still there, and after the label
        // got its yellow background.
        looks = d.Grab();
        automation::ClickItem(d, 1);
        return 99;  // not used: OK ended the dialog
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(Application::ModalLoopDepth(), 0);
    // DoModal has taken the window down by now, so everything below reads the copies in dlg.v and
    // the counters.
    EXPECT_FALSE(dlg.IsCreated());

    EXPECT_EQ(dlg.v.name, "Rload991");
    EXPECT_EQ(dlg.v.notes, "bias");
    EXPECT_EQ(dlg.v.sound, 1);
    EXPECT_EQ(dlg.v.digital, 1);
    EXPECT_EQ(dlg.applied, 1);
    EXPECT_EQ(dlg.v.format, "Scientific");
    EXPECT_EQ(dlg.v.unit, "mV");
    EXPECT_EQ(dlg.v.model, "1N4148");  // sorted list: 1N4148, 2N2222, BC547
    EXPECT_EQ(dlg.v.pins, (std::vector<int>{1, 3}));
    EXPECT_EQ(dlg.v.cell, "1000");
    EXPECT_EQ(dlg.v.tree, "NPN");
    EXPECT_EQ(dlg.v.tab, 1);
    EXPECT_EQ(dlg.v.steps, 40001);
    EXPECT_EQ(dlg.v.progress, 7);
    EXPECT_EQ(dlg.v.scroll, 65000);

    // Notifications arrive by control id from user input, not from the program's own
    // list changes.
    EXPECT_TRUE(Noted(dlg, kName, Notify::Changed));
    EXPECT_TRUE(Noted(dlg, kSound, Notify::Clicked));
    EXPECT_TRUE(Noted(dlg, kModels, Notify::SelChange));
    EXPECT_TRUE(Noted(dlg, kParams, Notify::ItemEdited));
    // The format was chosen through SelectString and not by a key or a click.
    EXPECT_FALSE(Noted(dlg, kFormat, Notify::SelChange));
    EXPECT_FALSE(Noted(dlg, kApply, Notify::Clicked));  // handled as a command

    // The owner-drawn list painted its items.
    EXPECT_GT(dlg.drawn, 0);
    // Stops here on a null image, which would otherwise only show up as two colour counts of zero.
    ASSERT_FALSE(looks.IsNull());
    int red = 0, yellow = 0;
    for (int y = 0; y < looks.Height(); ++y) {
        for (int x = 0; x < looks.Width(); ++x) {
            // Each comparison adds 1 for a match and 0 otherwise.
            red += looks.Pixel(x, y) == Rgb(255, 0, 0);
            yellow += looks.Pixel(x, y) == Rgb(255, 255, 0);  // the coloured label
        }
    }
    // Only a lower bound is asked for, because the exact number of pixels depends on how the
    // dialog is laid out and on the text drawn over the label.
    EXPECT_GT(red, 50);
    EXPECT_GT(yellow, 50);
}

// A destroyed dialog's controls are deleted later by the event loop; focus that reaches
// them before then must not call into the dialog, which may be gone by that time.
TEST(Dialog, DestroyedDialogHearsNothingFromItsControls) {
    Application& app = TestApp();
    struct Recording : Dialog {
        Recording() : Dialog(DialogTemplate{77, "Limits", Size{120, 40}, {
            {ControlKind::Edit, 101, "1u", Rect{5, 5, 100, 17}},
            {ControlKind::PushButton, 2, "Close", Rect{5, 20, 60, 35}},
        }}) {}
        // Records every code without a filter, so that focus changes count as well as edits and
        // clicks.
        void OnControlNotify(int, Notify code) override { heard.push_back(code); }
        std::vector<Notify> heard;
    };
    FrameWindow main;
    ASSERT_TRUE(main.CreateFrame("Main", Rect{0, 0, 300, 200}));
    app.SetMainWindow(&main);
    main.Show(true);
    Recording d;
    ASSERT_TRUE(d.CreateModeless(&main));
    // Lets the events from showing the dialog arrive first; the clear that follows then removes
    // them, and anything heard later comes from after that point.
    Application::PumpMessages();
    d.heard.clear();
    d.Destroy();
    FrameWindow other;  // showing it moves the focus while the old controls still exist
    ASSERT_TRUE(other.CreateFrame("Other", Rect{20, 20, 300, 200}));
    other.Show(true);
    // Delivers the focus change and the pending deletions while d is still alive to record a stray
    // notification.
    Application::PumpMessages();
    EXPECT_TRUE(d.heard.empty()) << d.heard.size() << " notifications after Destroy";
    // main is a local about to go out of scope, so the application must not keep it as its main
    // window.
    app.SetMainWindow(nullptr);
}

// Alt with a letter no label or button claims types nothing into a field (the field's
// text stays), while the letter alone and with Shift is typed.
TEST(Dialog, AnUnclaimedAltLetterTypesNothingIntoAField) {
    TestApp();
    PropertiesDialog dlg;
    std::string afterAlt, afterLetters;
    automation::QueueModalScript([&](Dialog& d) {
        // With the caret at the end, any letter that is typed shows up behind "R1".
        automation::SendKeyToItem(d, kName, key::kEnd);
        automation::SendKeyToItem(d, kName, 'Q', kAltDown);
        automation::SendKeyToItem(d, kName, 'Q', kAltDown | kShiftDown);
        afterAlt = d.ItemText(kName);
        // The key code is the same capital Q in both calls; Shift alone decides the case, so the
        // field gains q and then Q.
        automation::SendKeyToItem(d, kName, 'Q');
        automation::SendKeyToItem(d, kName, 'Q', kShiftDown);
        afterLetters = d.ItemText(kName);
        return 2;
    });
    dlg.DoModal();
    EXPECT_EQ(afterAlt, "R1");
    EXPECT_EQ(afterLetters, "R1qQ");
}

TEST(Dialog, EscapeCancelsAndScriptResultEndsAnOpenDialog) {
    TestApp();
    PropertiesDialog esc;
    automation::QueueModalScript([](Dialog& d) {
        // Escape ends the dialog with 2, the Cancel id, so the 5 returned afterwards has no
        // effect.
        automation::SendKeyToItem(d, kName, key::kEscape);
        return 5;
    });
    EXPECT_EQ(esc.DoModal(), 2);
    EXPECT_TRUE(esc.v.name.empty());  // OnOK never ran

    PropertiesDialog open;
    // Nothing in this script closes the dialog, so its return value does and becomes the result of
    // DoModal.
    automation::QueueModalScript([](Dialog&) { return 4; });  // e.g. "reopen"
    EXPECT_EQ(open.DoModal(), 4);

    // A modal dialog opened from a script runs its own nested loop.
    PropertiesDialog outer;
    int innerResult = 0;
    automation::QueueModalScript([&](Dialog&) {
        PropertiesDialog inner;
        // The outer script is already running, so the one queued here goes to the inner dialog
        // when its DoModal starts.
        automation::QueueModalScript([](Dialog& d) {
            EXPECT_EQ(Application::ModalLoopDepth(), 2);
            // Return in the field presses OK, so the inner dialog ends with 1 and not with the
            // script's 0.
            automation::SendKeyToItem(d, kName, key::kReturn);  // the default button
            return 0;
        });
        innerResult = inner.DoModal();
        return 2;
    });
    EXPECT_EQ(outer.DoModal(), 2);
    EXPECT_EQ(innerResult, 1);
}

// A main frame destroyed outside the loop quits (as tests do): later modal dialogs
// still run their own loop, and the next Run ends at once with the code.
TEST(Dialog, QuitOutsideTheLoopLeavesLaterModalDialogsRunning) {
    TestApplication& app = TestApp();
    // No loop is running yet, so the quit stays pending with its code 7.
    app.Quit(7);
    PropertiesDialog later;
    bool scriptRan = false;
    automation::QueueModalScript([&](Dialog&) {
        scriptRan = true;
        return 4;
    });
    // The result is the script's 4; a pending quit that reached the modal loop would have ended it
    // early.
    EXPECT_EQ(later.DoModal(), 4);
    EXPECT_TRUE(scriptRan);
    // The modal loop must leave the quit pending, or Run would have no code 7 to return.
    EXPECT_EQ(app.Run(), 7);
}

TEST(Dialog, ContextMenuTakesScriptedAnswerAfterUpdateHandlers) {
    TestApp();
    Window view;
    ASSERT_TRUE(view.Create(nullptr, Rect{0, 0, 100, 100}));
    // The range covers Line and Rectangle but not 17585, and that decides which items are enabled:
    // an item without a handler is greyed.
    view.OnCommandRange(17568, 17572, [](int) {});
    view.OnUpdate(17570, [](CommandUI& ui) { ui.SetCheck(1); });
    Menu graphics;
    graphics.Append(17568, "&Line");
    EXPECT_TRUE(graphics.SetItemPicture(17568, std::make_shared<Image>(16, 16, Rgb(255, 0, 0))));
    graphics.Append(17570, "&Rectangle");
    graphics.Append(17585, "Pic&ture");
    // Must be queued before the call below, which otherwise waits for a user to choose.
    automation::QueuePopupMenuAnswer(17570);
    EXPECT_EQ(view.TrackPopupMenu(graphics, view.ClientToScreen(Point{10, 10})), 17570);
    // TrackPopupMenu writes the state into the menu it was given, so the flags are read from
    // graphics after the call.
    EXPECT_FALSE(graphics.At(0).flags & kMenuGrayed);
    EXPECT_TRUE(graphics.At(1).flags & kMenuChecked);
    EXPECT_TRUE(graphics.At(2).flags & kMenuGrayed);  // nobody handles it
}

namespace {

// A page with one field that counts the calls it gets and refuses the first vetoesLeft applies.
// Its value lives in the object and not in the control, so it outlasts the window and fills the
// field when the page is created again.
struct CountingPage : PropertyPage {
    CountingPage(int tmplId, const char* caption, int vetoes)
        : PropertyPage(DialogTemplate{tmplId, caption, Size{120, 60},
                                      {{ControlKind::Static, 100, "Value:", Rect{5, 5, 40, 15}},
                                       {ControlKind::Edit, 101, "", Rect{45, 5, 110, 17}}}}),
          vetoesLeft(vetoes) {}
    bool OnInitDialog() override {
        SetItemText(101, value);
        return true;
    }
    void OnControlNotify(int id, Notify code) override {
        // Filling the field in OnInitDialog may report a change too; the flag, first set when the
        // page becomes active, keeps that from marking the page modified.
        if (id == 101 && code == Notify::Changed && initialised) SetModified();
    }
    bool OnSetActive() override {
        initialised = true;
        ++activations;
        return true;
    }
    // A refused apply is counted but leaves value alone. With vetoesLeft at 1, the first call
    // returns false and the second stores the text.
    bool OnApply() override {
        ++applies;
        if (vetoesLeft > 0) {
            --vetoesLeft;
            return false;
        }
        value = ItemText(101);
        return true;
    }
    void OnReset() override { ++resets; }
    std::string value = "1";
    bool initialised = false;
    int vetoesLeft, activations = 0, applies = 0, resets = 0;
};

}  // namespace

TEST(PropertySheet, PagesAreCreatedWhenShownAppliedInOrderAndMayVeto) {
    TestApp();
    CountingPage general(4111, "General", 0), colours(4112, "Colours", 1), fonts(4113, "Fonts", 0);
    PropertySheet sheet("Preferences");
    sheet.AddPage(general);
    sheet.AddPage(colours);
    sheet.AddPage(fonts);
    bool vetoKeptOpen = false;
    automation::QueueModalScript([&](Dialog& d) {
        EXPECT_TRUE(general.IsCreated());
        // Pages get their windows on first being shown; at the start only page 0 has one.
        EXPECT_FALSE(colours.IsCreated());
        EXPECT_FALSE(d.IsItemEnabled(PropertySheet::kApply));
        // The field holds "1", so typing makes it "10". The change marks the page modified, which
        // enables Apply.
        automation::SendTextToItem(general, 101, "0");
        EXPECT_TRUE(d.IsItemEnabled(PropertySheet::kApply));
        EXPECT_TRUE(sheet.SetActivePage(1));
        automation::SendTextToItem(colours, 101, "2");
        automation::ClickItem(d, 1);  // the colours page vetoes once
        // Sampled between the two clicks on OK, when the veto must have left the sheet running.
        vetoKeptOpen = sheet.IsModalRunning() && sheet.IsCreated();
        automation::ClickItem(d, 1);
        return 0;
    });
    EXPECT_EQ(sheet.DoModal(), 1);
    EXPECT_TRUE(vetoKeptOpen);
    EXPECT_EQ(general.value, "10");
    EXPECT_EQ(colours.value, "12");
    EXPECT_EQ(fonts.applies, 0);  // never shown, never created
    // The first OK applies general and is then stopped by colours; the second applies both. Each
    // page therefore counts 2, although general never refused.
    EXPECT_EQ(general.applies, 2);
    EXPECT_EQ(colours.applies, 2);

    // Esc in a page's field cancels the whole sheet; only created pages are reset.
    PropertySheet again("Preferences", 2);
    again.AddPage(general);
    again.AddPage(colours);
    again.AddPage(fonts);
    automation::QueueModalScript([&](Dialog&) {
        // The second sheet opens on page 2, so fonts is the only page created in it.
        EXPECT_EQ(again.ActiveIndex(), 2);
        automation::SendKeyToItem(fonts, 101, key::kEscape);
        return 0;
    });
    EXPECT_EQ(again.DoModal(), 2);
    EXPECT_EQ(fonts.resets, 1);
    // general had a window in the first sheet but none in this one, so cancelling does not reach
    // it.
    EXPECT_EQ(general.resets, 0);
}

TEST(Dialog, TimedNoticeClosesItselfByItsTimer) {
    TestApp();
    struct Notice : Dialog {
        Notice() : Dialog(DialogTemplate{3890, "Notice", Size{100, 40}, {{ControlKind::Static, 101, "", Rect{5, 5, 95, 20}},
                                                                          {ControlKind::DefPushButton, 1, "OK", Rect{30, 22, 70, 36}}}}) {}
        bool OnInitDialog() override {
            SetItemText(101, "Saved.");
            // The timer has to start here, as nothing else will close the notice. The result of
            // SetTimer is also the result of OnInitDialog.
            return SetTimer(500, 20);
        }
        void OnTimer(int id) override {
            // Stopped before the dialog ends, so it cannot fire again in between.
            KillTimer(id);
            EndDialog(1);
        }
    } notice;
    EXPECT_EQ(notice.DoModal(), 1);  // no script: only the timer ends it
}

TEST(Dialog, ColourGridOfOwnerDrawnButtonsBuiltAtRunTime) {
    TestApp();
    // Static because the member functions of a local class cannot use the automatic variables of
    // the function around it.
    static const Color kSwatches[] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
    struct Grid : Dialog {
        Grid() : Dialog(DialogTemplate{4300, "Colour", Size{100, 60}, {{ControlKind::DefPushButton, 1, "OK", Rect{5, 40, 45, 54}}}}) {}
        bool OnInitDialog() override {
            // Each swatch is 18 units wide and starts 20 after the last. For i = 2 the id is 1002
            // and the box runs from 45 to 63, the rectangle looked up at the end of the test.
            for (int i = 0; i < 4; ++i)
                AddControl({ControlKind::OwnerDrawButton, 1000 + i, "", Rect{5 + 20 * i, 5, 23 + 20 * i, 20}});
            return true;
        }
        void OnDrawItem(DrawContext& dc, const DrawItemInfo& item) override {
            dc.FillRect(item.rect, Brush::Solid(kSwatches[item.controlId - 1000]));
        }
        void OnControlNotify(int id, Notify code) override {
            // The bound keeps the OK button, id 1, from being taken for a swatch.
            if (code == Notify::Clicked && id >= 1000) chosen = id - 1000;
        }
        int chosen = -1;
    } grid;
    Image looks;
    automation::QueueModalScript([&](Dialog& d) {
        EXPECT_EQ(d.ItemCount(1000), -1);  // a button has no items
        EXPECT_TRUE(d.HasItem(1003));
        looks = d.Grab();
        automation::ClickItem(d, 1002);
        return 1;
    });
    EXPECT_EQ(grid.DoModal(), 1);
    EXPECT_EQ(grid.chosen, 2);
    // Turns the third swatch's box from dialog units into pixels; its centre is then sampled, well
    // away from the edges.
    Rect blue = grid.MapDialogRect(Rect{45, 5, 63, 20});
    EXPECT_EQ(looks.Pixel((blue.left + blue.right) / 2, (blue.top + blue.bottom) / 2), Rgb(0, 0, 255));
}

// Drawing on an owner-drawn control: presses, releases and moves with a button held
// reach the dialog in the control's pixels; a move with no button held does not.
TEST(Dialog, MouseOverAControlReachesTheDialogInItsPixels) {
    TestApp();
    struct Pad : Dialog {
        Pad() : Dialog(DialogTemplate{4301, "Pad", Size{100, 80}, {
            {ControlKind::OwnerDrawButton, 1000, "", Rect{10, 10, 60, 50}},
            {ControlKind::DefPushButton, 1, "OK", Rect{5, 60, 45, 74}}}}) {}
        void OnControlMouse(int id, const MouseEvent& event) override {
            heard.push_back({id, event.action, event.point, event.flags});
        }
        struct Heard {
            int id;
            MouseAction action;
            Point point;
            int flags;
        };
        std::vector<Heard> heard;
    } pad;
    automation::QueueModalScript([](Dialog& d) {
        automation::SendMouseToItem(d, 1000, MouseAction::LeftDown, Point{3, 4});
        automation::SendMouseToItem(d, 1000, MouseAction::Move, Point{7, 9}, kLeftButton | kMouseShift);
        automation::SendMouseToItem(d, 1000, MouseAction::Move, Point{200, 9}, kLeftButton);  // past the edge
        automation::SendMouseToItem(d, 1000, MouseAction::LeftUp, Point{8, 9});
        automation::SendMouseToItem(d, 1000, MouseAction::Move, Point{9, 9});  // no button: not heard
        return 1;
    });
    EXPECT_EQ(pad.DoModal(), 1);
    // Asserted and not just expected, because the lines below index the first four entries. The
    // fifth event, a move without a button, must be missing.
    ASSERT_EQ(pad.heard.size(), 4u);
    EXPECT_EQ(pad.heard[0].id, 1000);
    EXPECT_EQ(pad.heard[0].action, MouseAction::LeftDown);
    EXPECT_EQ(pad.heard[0].point, (Point{3, 4}));
    // The script passed no flags for the press, yet the event reports the left button as held. The
    // release further down reports none.
    EXPECT_EQ(pad.heard[0].flags, kLeftButton);
    EXPECT_EQ(pad.heard[1].action, MouseAction::Move);
    EXPECT_EQ(pad.heard[1].point, (Point{7, 9}));
    EXPECT_EQ(pad.heard[1].flags, kLeftButton | kMouseShift);
    // Past the control's right edge the point is neither clipped nor dropped while the button is
    // held.
    EXPECT_EQ(pad.heard[2].point, (Point{200, 9}));
    EXPECT_EQ(pad.heard[3].action, MouseAction::LeftUp);
    EXPECT_EQ(pad.heard[3].flags, 0);
}

// A change of the system colours reaches dialogs on screen, top-level and child ones.
TEST(Dialog, SystemColourChangeReachesDialogs) {
    TestApp();
    struct Listener : Dialog {
        Listener() : Dialog(DialogTemplate{4302, "Colours", Size{100, 60}, {}}) {}
        void OnSysColorChange() override { ++heard; }
        int heard = 0;
    } outer, inner;
    // Kept so that the script can put the colour back, both as the second change and for the tests
    // that run afterwards.
    const Color face = desktop::GetSystemColor(desktop::SystemColor::ButtonFace);
    automation::QueueModalScript([&](Dialog& d) {
        // Created inside the script because the parent's window exists only while DoModal runs.
        EXPECT_TRUE(inner.CreateAsChild(d, Rect{0, 0, 50, 30}));
        automation::SetSystemColor(desktop::SystemColor::ButtonFace, Rgb(200, 10, 20));
        EXPECT_EQ(desktop::GetSystemColor(desktop::SystemColor::ButtonFace), Rgb(200, 10, 20));
        automation::SetSystemColor(desktop::SystemColor::ButtonFace, face);
        inner.Destroy();
        return 1;
    });
    EXPECT_EQ(outer.DoModal(), 1);
    // Setting the colour and restoring it are two changes, and each dialog hears both.
    EXPECT_EQ(outer.heard, 2);
    EXPECT_EQ(inner.heard, 2);
}
