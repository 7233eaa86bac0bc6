// The Model Default Editor and the Preferences, Global Settings and Color Preferences
// dialogs, offscreen through the frame's Options commands: values edited, OK keeps them
// and the settings file written at exit holds them, Cancel changes nothing.

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/message_codes.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/program/model_default_editor.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/model_preferences.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

using platform::automation::ClickItem;
using platform::automation::QueueModalScript;

// Drives the Options dialogs of a model frame and checks the globals they edit and the text of the
// settings file. Each dialog test first queues a script, then runs the command or key that opens
// the dialog; the script works the controls while the dialog is modal, and the checks after the
// command see what OK or Cancel left behind. Control 1 is OK and 2 is Cancel. The edited state
// lives in globals such as ModelDefaults, Preferences and Tolerances, so values set before the
// command are what the dialog shows. Two tests without the fixture check the colour lookups.
constexpr int kDiode = 0, kBjt = 1, kJfet = 3;

// The document window is a member, so it lasts for the whole test and is destroyed before the
// inherited frame.
class OptionsDialogsTest : public test::ProgramFrameTest {
protected:
    // The Options commands need a document window.
    void OpenDocumentWindow() { ASSERT_TRUE(document.CreateChild(frame, "/data/one.MDL")); }
    // The file is written by the Exit command, so this goes after the last use of the frame in a
    // test.
    std::string SavedSettings() {
        EXPECT_TRUE(frame.ExecuteCommand(kCommandExit));
        return test::ReadText(SettingsFile());
    }
    platform::MdiChildFrame document;
};

// Finds the position of a parameter by its exact name. The same number subscripts
// ModelDefaults[type] and, less the scroll position, gives the row of the editor.
int Index(int type, const char* name) {
    const ModelKindRow& kind = ModelKindTable(DefaultsKind(type));
    for (int i = 0; i < kind.ParamCount; ++i)
        if (std::string(kind.params[i].name) == name) return i;
    // Callers use the result directly as a subscript or control offset, so the name passed has to
    // exist in the kind.
    return -1;
}

TEST_F(OptionsDialogsTest, GreyedWithoutADocument) {
    for (int id : {kCommandPreferences, kCommandGlobalSettings, kCommandModelDefaults, kCommandColorPreferences}) {
        EXPECT_FALSE(Enabled(id)) << id;
        // No script is queued here to answer a dialog, so the command has to refuse by returning
        // false without opening one.
        EXPECT_FALSE(frame.ExecuteCommand(id)) << id;
    }
    OpenDocumentWindow();
    for (int id : {kCommandPreferences, kCommandGlobalSettings, kCommandModelDefaults, kCommandColorPreferences})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(OptionsDialogsTest, ModelDefaultsEditedKeptByOkAndSaved) {
    OpenDocumentWindow();
    // While the editor is unscrolled, row and parameter index agree; the assertion below keeps IS
    // within the visible rows.
    const int is = Index(kDiode, "IS"), tnom = Index(kDiode, "T_MEASURED");
    ASSERT_LT(is, kDefaultsRows);
    // The lambda captures locals by reference, which holds because it runs inside the
    // ExecuteCommand call below, before they go out of scope.
    QueueModalScript([&](platform::Dialog& dialog) {
        auto& d = static_cast<ModelDefaultEditor&>(dialog);
        EXPECT_EQ(d.Text(), "Model Default Editor");
        EXPECT_EQ(d.ItemCount(kDefaultsTypeList), 6);
        EXPECT_EQ(d.ItemString(kDefaultsTypeList, 5), "CORE");
        EXPECT_EQ(d.ShownType(), kDiode);  // the first time
        EXPECT_EQ(d.ItemText(kDefaultsNameRow + is), "IS");
        EXPECT_EQ(d.ItemText(kDefaultsMinRow + is), "1.00000e-35");  // below the scaled range
        EXPECT_EQ(d.ItemText(kDefaultsInitialRow + is), "10F");
        // A value and a range of a limited parameter.
        d.SetItemText(kDefaultsInitialRow + is, "2.5p");
        // The loss of focus is what commits a field: the text is parsed, stored and written back
        // in the editor's own form, here "2.5p" as "2.5P".
        d.OnControlNotify(kDefaultsInitialRow + is, platform::Notify::KillFocus);
        EXPECT_EQ(d.ItemText(kDefaultsInitialRow + is), "2.5P");
        d.SetItemText(kDefaultsMinRow + is, "1e-20");
        d.OnControlNotify(kDefaultsMinRow + is, platform::Notify::KillFocus);
        d.SetItemText(kDefaultsMaxRow + is, "N/A");  // on a limited parameter: 0
        d.OnControlNotify(kDefaultsMaxRow + is, platform::Notify::KillFocus);
        EXPECT_EQ(d.ItemText(kDefaultsMaxRow + is), "0");
        // Replaces the 0 just stored, so the entry ends with the range 1e-20 to 1e-6.
        d.SetItemText(kDefaultsMaxRow + is, "1u");
        d.OnControlNotify(kDefaultsMaxRow + is, platform::Notify::KillFocus);
        // Texts that are no numbers become 0.
        const int n = Index(kDiode, "N");
        d.SetItemText(kDefaultsInitialRow + n, "abc");
        d.OnControlNotify(kDefaultsInitialRow + n, platform::Notify::KillFocus);
        EXPECT_EQ(d.ItemText(kDefaultsInitialRow + n), "0");
        // Scrolled to T_MEASURED (no built-in default): "undefined" stays undefined and
        // its unlimited range is read-only "N/A".
        d.SetPos(kDefaultsScrollBar, tnom);
        // Setting the thumb position is followed by the Changed notification, on which the editor
        // shows other parameters in the same row controls.
        d.OnControlNotify(kDefaultsScrollBar, platform::Notify::Changed);
        // Scrolling stops once the last parameter reaches the bottom row, so T_MEASURED may sit
        // below row 0; its row is its index less the position actually reached.
        const int row = tnom - d.ScrollPosition();
        EXPECT_GE(row, 0);
        EXPECT_EQ(d.ItemText(kDefaultsNameRow + row), "T_MEASURED");
        EXPECT_EQ(d.ItemText(kDefaultsInitialRow + row), "undefined");
        EXPECT_EQ(d.ItemText(kDefaultsMinRow + row), "N/A");
        EXPECT_TRUE(d.IsEditReadOnly(kDefaultsMinRow + row));
        d.SetItemText(kDefaultsInitialRow + row, "27");
        // No KillFocus is sent by hand for this field, so the 27 checked later depends on OK
        // taking the text of the focused edit.
        d.FocusItem(kDefaultsInitialRow + row);
        SavePicture(d, "model_default_editor.png");
        ClickItem(d, 1);  // OK commits the field being edited
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandModelDefaults));
    // Zero shows that the script was used up; had no dialog opened, the expectations inside it
    // would have been skipped silently.
    EXPECT_EQ(platform::automation::PendingAnswers(), 0);
    const ModelDefault& entry = ModelDefaults[kDiode][is];
    EXPECT_DOUBLE_EQ(entry.Initial, 2.5e-12);
    EXPECT_DOUBLE_EQ(entry.Minimum, 1e-20);
    EXPECT_DOUBLE_EQ(entry.Maximum, 1e-6);
    EXPECT_EQ(ModelDefaults[kDiode][Index(kDiode, "N")].Initial, 0);
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][tnom].Initial, 27);
    const std::string saved = SavedSettings();
    // The order is minimum, initial, maximum. The minimum is in exponent form because 1e-20 lies
    // below the scaled suffixes.
    EXPECT_NE(saved.find("DIODE IS=1.00000e-20,2.5P,1U"), std::string::npos) << saved;
    EXPECT_NE(saved.find("DIODE T_MEASURED=N/A,27,N/A"), std::string::npos);
    // The next start reads the edited table back.
    ResetModelDefaults();
    // The table in memory was reset just before, so the edited values below can only come from the
    // file.
    LoadSettings();
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][is].Initial, 2.5e-12);
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][is].Minimum, 1e-20);
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][tnom].Initial, 27);
}

TEST_F(OptionsDialogsTest, ModelDefaultsCancelRestoresAndDefaultResets) {
    OpenDocumentWindow();
    const int vto = Index(kJfet, "VTO");
    // -3 differs from every value the script produces: 0 from "undefined", -2 from Default and 7
    // from the late edit. Whichever of them survived Cancel would show.
    ModelDefaults[kJfet][vto].Initial = -3;
    // Cancel after edits and after Default: the table as it was.
    QueueModalScript([&](platform::Dialog& dialog) {
        auto& d = static_cast<ModelDefaultEditor&>(dialog);
        d.SetCurSel(kDefaultsTypeList, kJfet);
        d.OnControlNotify(kDefaultsTypeList, platform::Notify::SelChange);
        EXPECT_EQ(d.ItemText(kDefaultsNameRow + vto), "VTO");
        EXPECT_EQ(d.ItemText(kDefaultsInitialRow + vto), "-3");
        d.SetItemText(kDefaultsInitialRow + vto, "undefined");  // built-in -2: stores 0
        d.OnControlNotify(kDefaultsInitialRow + vto, platform::Notify::KillFocus);
        // The edit reaches the global table while the dialog is still open, so Cancel has to put
        // the earlier values back, not merely drop the texts.
        EXPECT_EQ(ModelDefaults[kJfet][vto].Initial, 0);
        ClickItem(d, kDefaultsResetButton);
        EXPECT_EQ(d.ItemText(kDefaultsInitialRow + vto), "-2");
        EXPECT_EQ(d.ShownType(), kJfet);
        // A field left as the dialog goes does not write behind Cancel.
        d.SetItemText(kDefaultsInitialRow + vto, "7");
        ClickItem(d, 2);
        d.OnControlNotify(kDefaultsInitialRow + vto, platform::Notify::KillFocus);
        return 0;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandModelDefaults));
    EXPECT_EQ(ModelDefaults[kJfet][vto].Initial, -3);
    // The 52 BJT parameters scroll to 44 at most; the type chosen last comes back.
    QueueModalScript([&](platform::Dialog& dialog) {
        auto& d = static_cast<ModelDefaultEditor&>(dialog);
        // Cancel restored the values but not the choice of type, which carries over to the next
        // opening.
        EXPECT_EQ(d.ShownType(), kJfet);
        d.SetCurSel(kDefaultsTypeList, kBjt);
        d.OnControlNotify(kDefaultsTypeList, platform::Notify::SelChange);
        EXPECT_EQ(ModelDefaults[kBjt].size(), 52u);
        // 60 is past the end: with 8 rows the highest position is 52 - 8 = 44, and row 7 then
        // shows parameter 44 + 7 = 51, the last one.
        d.SetPos(kDefaultsScrollBar, 60);
        d.OnControlNotify(kDefaultsScrollBar, platform::Notify::Changed);
        EXPECT_EQ(d.ScrollPosition(), 44);
        EXPECT_EQ(d.ItemText(kDefaultsNameRow + 7),
                  ModelKindTable(DefaultsKind(kBjt)).params[51].name);
        ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandModelDefaults));
}

TEST_F(OptionsDialogsTest, PreferencesStoreExactlyTheCheckedBits) {
    OpenDocumentWindow();
    // The three low bits are set, plus 0x40, which no checked box stands for; OK must drop it, as
    // the result is built from the boxes alone.
    Preferences = 7 | 0x40;
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Preferences");
        EXPECT_EQ(d.IsButtonChecked(kPrefFirstBox), 1);
        EXPECT_EQ(d.IsButtonChecked(kPrefFirstBox + 3), 0);
        ClickItem(d, kPrefFirstBox + 1);  // Sound off
        ClickItem(d, kPrefFirstBox + 2);  // Quit Warning off
        ClickItem(d, kPrefFirstBox + 4);  // Date Stamp on
        SavePicture(d, "model_preferences.png");
        const platform::Rect r = d.WindowRect();
        // Moves the window to (40, 30) and keeps its size by adding the old width and height to
        // the new corner.
        d.Move({40, 30, 40 + r.right - r.left, 30 + r.bottom - r.top});
        ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandPreferences));
    EXPECT_EQ(Preferences, kPrefFileWarning | kPrefDateStamp);
    QueueModalScript([&](platform::Dialog& d) {
        // It opens where it was left.
        EXPECT_EQ(d.WindowRect().left, 40);
        EXPECT_EQ(d.WindowRect().top, 30);
        // This would clear the file warning if it were kept; the Cancel that follows must leave
        // Preferences alone.
        ClickItem(d, kPrefFirstBox);
        ClickItem(d, 2);
        return 0;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandPreferences));
    EXPECT_EQ(Preferences, kPrefFileWarning | kPrefDateStamp);
    // 4098 is 4096 + 2, the two flags still set, written as a decimal number.
    EXPECT_NE(SavedSettings().find("Operational Options=4098"), std::string::npos);
}

TEST_F(OptionsDialogsTest, GlobalSettingsToleranceKeptByOkNotByCancel) {
    OpenDocumentWindow();
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Global Settings");
        EXPECT_EQ(d.ItemText(kToleranceEdit), "1u");
        // Default, then Cancel: the previous tolerances stay.
        d.SetItemText(kToleranceEdit + 2, "5");
        ClickItem(d, kGlobalDefaultButton);
        EXPECT_EQ(d.ItemText(kToleranceEdit + 2), "1");
        ClickItem(d, 2);
        return 0;
    });
    // Set after the script is queued but before it runs, so the dialog opens with "2". The script
    // turns the field into "5" and then "1", and Cancel must leave "2".
    Tolerances[2] = "2";
    EXPECT_TRUE(frame.ExecuteCommand(kCommandGlobalSettings));
    EXPECT_EQ(Tolerances[2], "2");
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kToleranceEdit + 2), "2");
        // The blanks around the text are stripped before it is stored, as the "10n" below shows.
        d.SetItemText(kToleranceEdit, " 10n ");
        d.SetItemText(kToleranceEdit + 1, "");  // empty: its default
        SavePicture(d, "model_global_settings.png");
        ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandGlobalSettings));
    EXPECT_EQ(Tolerances[0], "10n");
    // OK also turns the texts into numbers: "10n" gives 1e-8, the default "1m" gives 1e-3, and the
    // untouched third field stays 2.
    EXPECT_DOUBLE_EQ(TOL, 1e-8);
    EXPECT_EQ(Tolerances[1], "1m");
    EXPECT_DOUBLE_EQ(RELPERCENTTOL, 1e-3);
    EXPECT_DOUBLE_EQ(PERCENTTOL, 2);
    EXPECT_NE(SavedSettings().find("TOL=10n"), std::string::npos);
}

TEST_F(OptionsDialogsTest, ColorPreferencesTestCancelAndOk) {
    OpenDocumentWindow();
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Color Preferences");
        EXPECT_EQ(d.ItemCount(kColorElementList), 5);
        EXPECT_EQ(d.CurSel(kColorElementList), 0);
        // Sixteen swatches on a 4 x 4 grid.
        const platform::Rect first = d.ItemRect(kFirstSwatch), last = d.ItemRect(kFirstSwatch + 15);
        // Swatch 15 is in row 3, column 3, so it lies exactly three widths and three heights from
        // the first, with no gaps between.
        EXPECT_EQ(last.left - first.left, 3 * (first.right - first.left));
        EXPECT_EQ(last.top - first.top, 3 * (first.bottom - first.top));
        ClickItem(d, kFirstSwatch + 12);  // curve blue
        ClickItem(d, kColorTestButton);
        // Test applies the choice while the dialog is still open, so Cancel has to restore the old
        // colour.
        EXPECT_EQ(CurveColor, 12);
        ClickItem(d, 2);
        return 0;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandColorPreferences));
    EXPECT_EQ(CurveColor, 4);  // Test then Cancel: as before
    QueueModalScript([&](platform::Dialog& d) {
        d.SetCurSel(kColorElementList, 3);  // Graph Background
        d.OnControlNotify(kColorElementList, platform::Notify::SelChange);
        ClickItem(d, kFirstSwatch + 4);  // the same as the curve: accepted
        SavePicture(d, "model_color_preferences.png");
        ClickItem(d, 1);
        return 1;
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCommandColorPreferences));
    EXPECT_EQ(GraphBackgroundColor, 4);
    EXPECT_EQ(CurveColor, 4);
    EXPECT_NE(SavedSettings().find("Graph Background Color=4"), std::string::npos);
}

TEST_F(OptionsDialogsTest, F10OpensColorPreferences) {
    OpenDocumentWindow();
    // Stays empty if F10 opens nothing, which makes the comparison at the end fail.
    std::string caption;
    QueueModalScript([&](platform::Dialog& d) {
        caption = d.Text();
        ClickItem(d, 2);
        return 0;
    });
    platform::automation::SendKey(frame, platform::key::F(10));
    EXPECT_EQ(caption, "Color Preferences");
}

TEST(ModelPalette, ColourSlotsArePaletteThenSystemColours) {
    TestApp();
    EXPECT_EQ(SlotColour(0), platform::Rgb(0, 0, 0));
    EXPECT_EQ(SlotColour(4), platform::Rgb(0, 0, 128));
    EXPECT_EQ(SlotColour(15), platform::Rgb(255, 255, 255));
    // The system slots follow the desktop when its colours change.
    struct Case { int slot; platform::desktop::SystemColor which; platform::Color colour; };
    // Slots 17 and 21 share the button face colour, so both rows change the same system colour.
    const Case cases[] = {{16, platform::desktop::SystemColor::Window, platform::Rgb(250, 240, 230)},
                          {17, platform::desktop::SystemColor::ButtonFace, platform::Rgb(200, 201, 202)},
                          {21, platform::desktop::SystemColor::ButtonFace, platform::Rgb(200, 201, 202)},
                          {19, platform::desktop::SystemColor::ButtonText, platform::Rgb(10, 20, 30)},
                          {22, platform::desktop::SystemColor::ButtonShadow, platform::Rgb(90, 91, 92)},
                          {23, platform::desktop::SystemColor::ButtonHighlight, platform::Rgb(254, 253, 252)}};
    for (const Case& c : cases) {
        // The system colours outlive this test, so each is put back after its check; EXPECT rather
        // than ASSERT lets the loop reach that step after a mismatch.
        const platform::Color before = platform::desktop::GetSystemColor(c.which);
        platform::automation::SetSystemColor(c.which, c.colour);
        // The slot has to give the new colour at once, so a value remembered from an earlier call
        // would fail here.
        EXPECT_EQ(SlotColour(c.slot), c.colour) << c.slot;
        platform::automation::SetSystemColor(c.which, before);
    }
}

// Spot checks of the fixed colours by index; 12 is the blue that the colour dialog test picks for
// the curve.
TEST(ModelPalette, SixteenFixedColours) {
    EXPECT_EQ(PaletteColour(7), platform::Rgb(192, 192, 192));
    EXPECT_EQ(PaletteColour(12), platform::Rgb(0, 0, 255));
    EXPECT_EQ(PaletteColour(15), platform::Rgb(255, 255, 255));
}

}  // namespace
}  // namespace ob7::modelfit
