// The Library page of Options/Default Properties For New Circuits...: the colours and
// font of the model library window's name list and edits, kept in the profile and taken
// by the library windows opened after OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/default_properties.h"
#include "app/settings_profile.h"
#include "library_editors/models/library_form.h"
#include "library_editors/models/model_library_window.h"
#include "platform/automation.h"
#include "program_frame.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace library_defaults {

constexpr int kDefaultProperties = 18419, kFileNew = 11400, kNewLibraryChoice = 11403;
constexpr int kObjects = 20201, kFirstColourButton = 19800;
// Indexes into the colour slots, used both for the button to click (19800 + 14 = 19814 for cyan)
// and for the value expected in the profile.
constexpr int kCyan = 14, kBlue = 12;

// The profile path and the settings are global, so each test runs on a profile in its own folder
// and starts from the defaults.
struct LibraryDefaults : ProgramFrame {
    std::string savedProfile;
    void SetUp() override {
        OpenProgramFrame("ob7libdefaults");
        savedProfile = ProfileFile.path;
        ProfileFile.path = (folder / "ombr.dat").string();
        SetProfileDefaults(false);
    }
    void TearDown() override {
        // The path goes back before the defaults are set again, so the looks chosen in a test do
        // not reach the tests after it.
        ProfileFile.path = savedProfile;
        SetProfileDefaults(false);
        ProgramFrame::TearDown();
    }
    // File/New, Library.
    CLBRFrame* NewLibraryWindow() {
        // The script is queued first because the New dialog is modal: ExecuteCommand returns only
        // once the dialog has closed.
        automation::QueueModalScript([](platform::Dialog& d) {
            d.CheckRadioButton(kNewLibraryChoice - 2, kNewLibraryChoice, kNewLibraryChoice);
            automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kFileNew));
        // Returns the first library window found, so an older one still open could be returned in
        // place of the new one.
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* library = dynamic_cast<CLBRFrame*>(child)) return library;
        return nullptr;
    }
    // A model added with Add; the colour inside its (empty) memo edit.
    platform::Color EditBackground(CLBRFrame& window) {
        LibraryForm& form = window.view.Form();
        automation::ClickItem(form, kLbrAdd);
        const platform::Rect memo = form.ItemRect(kLbrMemoEdit);
        // Sampled 8 pixels in from the right edge at half height, past the border; with the memo
        // empty, no text can cover the background there.
        return form.Grab().Pixel(memo.right - 8, (memo.top + memo.bottom) / 2);
    }
};

// An entry that is not in the list leaves the selection as it was. The change is notified by hand
// before the click, so that the colour goes to the entry just selected.
void Choose(platform::Dialog& page, const std::string& entry, int colour) {
    for (int i = 0; i < page.ItemCount(kObjects); ++i)
        if (page.ItemString(kObjects, i) == entry) page.SetCurSel(kObjects, i);
    page.OnControlNotify(kObjects, platform::Notify::SelChange);
    automation::ClickItem(page, kFirstColourButton + colour);
}


TEST_F(LibraryDefaults, ColoursChosenOnTheLibraryPageGoToNewLibraryWindowsAndTheProfile) {
    CLBRFrame* before = NewLibraryWindow();
    ASSERT_NE(before, nullptr);
    const platform::Color white = EditBackground(*before);
    // Slot 15 is the default background, the same index the reset at the end expects.
    EXPECT_EQ(white, Slot(15).colour);

    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = static_cast<CPreferencesDefaultSheet&>(d);
        EXPECT_EQ(sheet.Page(2), &sheet.library);
        EXPECT_EQ(sheet.library.Template().caption, "Library");
        sheet.SetActivePage(2);
        platform::Application::PumpMessages();
        EXPECT_EQ(sheet.library.EntryCount(), 2);
        Choose(sheet.library, "Background", kCyan);
        Choose(sheet.library, "Text", kBlue);
        fs::create_directories("png");
        EXPECT_TRUE(d.Grab().SavePng("png/default_properties_library.png"));
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kDefaultProperties));

    // The old windows go first, so that the search in NewLibraryWindow can find only the one
    // opened after OK.
    CLBRFrame* after = nullptr;
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    after = NewLibraryWindow();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(EditBackground(*after), Slot(kCyan).colour);
    EXPECT_TRUE(after->view.Form().Grab().SavePng("png/library_window_new_looks.png"));

    // Kept in the profile: a new start reads them back.
    const std::string profile = ReadAll(ProfileFile.path);
    EXPECT_NE(profile.find("Library Background=14"), std::string::npos);
    // Back to 15 in memory first: otherwise the 14 left by the dialog would pass the check even if
    // LoadProfile read nothing.
    SetProfileDefaults(false);
    EXPECT_EQ(NewLibraryLooks.background, 15);
    LoadProfile();
    EXPECT_EQ(NewLibraryLooks.background, kCyan);
    // The text colour is checked only here, since the pixel taken from the empty memo shows just
    // the background.
    EXPECT_EQ(NewLibraryLooks.text.color, kBlue);
}

}  // namespace library_defaults
