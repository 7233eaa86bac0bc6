// The File Open dialog as a newcomer meets it: large enough that its detail list shows
// every column (name, size, type, date) whole, and, once the user gives it a size, the
// next open or save dialog of the run comes back at that size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/paths.h"
#include "platform/automation.h"
#include "program_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace file_dialog_size {

constexpr int kFileOpen = 57601;

struct FileDialogSize : ProgramFrame {
    void SetUp() override {
        OpenProgramFrame("ob7filedialogsize");
        const fs::path circuits = folder / "circuits";
        fs::create_directories(circuits / "older designs");
        for (const char* name : {"rc_filter.cir", "bjt_amplifier.cir"})
            fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples/schematic" / name, circuits / name);
        std::ofstream(circuits / "band-pass filter with gain.cir") << "* band-pass\n.END\n";
        SetDefaultPath(kDataPath, circuits.string() + "/");
    }
};

TEST_F(FileDialogSize, TheFirstOpenShowsEveryColumnWhole) {
    bool ran = false;
    automation::QueueFileDialogUser([&](automation::FileDialogUser& user) {
        ran = true;
        EXPECT_EQ(user.VisibleFiles().size(), 4u);
        EXPECT_EQ(user.ClippedTexts(), std::vector<std::string>{});
        fs::create_directories("png");
        EXPECT_TRUE(user.GrabOverOwner().SavePng((fs::current_path() / "png" / "file_open_size.png").string()));
        user.Cancel();
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFileOpen));
    EXPECT_TRUE(ran);
}

TEST_F(FileDialogSize, TheSizeTheUserGivesItHoldsForTheNextDialog) {
    const platform::Size chosen{700, 470};
    automation::QueueFileDialogUser([&](automation::FileDialogUser& user) {
        ASSERT_NE(user.DialogSize(), chosen);
        user.ResizeDialog(chosen);
        user.Cancel();
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFileOpen));
    platform::Size again{};
    automation::QueueFileDialogUser([&](automation::FileDialogUser& user) {
        again = user.DialogSize();
        user.Cancel();
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFileOpen));
    EXPECT_EQ(again, chosen);
}

}  // namespace file_dialog_size
