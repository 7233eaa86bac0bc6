// The File/Open dialog as a user works in it: a circuit file clicked in the list shows in
// a window behind the dialog until another circuit is clicked or the dialog closes, and
// typing a name scrolls the list to the first file that begins with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "foundation/paths.h"
#include "platform/automation.h"
#include "program_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kFileOpen = 57601;

struct OpenPreview : ProgramFrame {
    fs::path circuits;
    void SetUp() override {
        OpenProgramFrame("ob7openpreview");
        circuits = folder / "circuits";
        fs::create_directories(circuits);
        for (const char* name : {"rc_filter.cir", "bjt_amplifier.cir"})
            fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples/schematic" / name, circuits / name);
        // File/Open starts in the data folder.
        SetDefaultPath(kDataPath, circuits.string() + "/");
    }
    // The file names of the open document windows.
    std::vector<std::string> Documents() {
        std::vector<std::string> out;
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* f = dynamic_cast<CMDIFrame*>(child); f && f->IsVisible())
                out.push_back(fs::path(f->GetTitle()).filename().string());
        return out;
    }
};

bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

TEST_F(OpenPreview, TheClickedCircuitShowsBehindTheDialogUntilItCloses) {
    std::vector<std::vector<std::string>> seen;
    automation::QueueFileDialogUser([&](automation::FileDialogUser& user) {
        ASSERT_TRUE(user.ClickFile("rc_filter.cir"));
        seen.push_back(Documents());
        ASSERT_TRUE(user.ClickFile("bjt_amplifier.cir"));
        seen.push_back(Documents());
        EXPECT_TRUE(user.GrabOverOwner().SavePng(PngPath("file_open_preview.png")));
        user.Cancel();
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFileOpen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::vector<std::string>{"rc_filter.cir"});
    EXPECT_EQ(seen[1], std::vector<std::string>{"bjt_amplifier.cir"});
    // Cancel: the preview goes with the dialog.
    EXPECT_TRUE(Documents().empty());

    // A circuit already open only comes to the front, and stays; one chosen with Open
    // opens once.
    OpenFileByKind((circuits / "bjt_amplifier.cir").string(), 1);
    automation::QueueFileDialogUser([&](automation::FileDialogUser& user) {
        ASSERT_TRUE(user.ClickFile("bjt_amplifier.cir"));
        EXPECT_EQ(Documents(), std::vector<std::string>{"bjt_amplifier.cir"});
        ASSERT_TRUE(user.ClickFile("rc_filter.cir"));
        EXPECT_EQ(Documents().size(), 2u);
        user.Accept();
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFileOpen));
    std::vector<std::string> open = Documents();
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<std::string>{"bjt_amplifier.cir", "rc_filter.cir"}));
}

TEST_F(OpenPreview, TypingANameScrollsTheListToTheFirstFileBeginningWithIt) {
    for (int i = 0; i < 300; ++i) std::ofstream(circuits / ("a" + std::to_string(1000 + i) + ".cir")) << "*\n";
    for (const char* name : {"zener.cir", "zoo.cir"}) std::ofstream(circuits / name) << "*\n";
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"zo", "zoo.cir"}, {"zqx", "zener.cir"}};  // no "zq": "z" is looked for
    for (const Case& c : cases) {
        automation::QueueFileDialogUser([&](automation::FileDialogUser& user) {
            EXPECT_FALSE(Holds(user.VisibleFiles(), c.shown)) << "the list starts at the top";
            user.TypeName(c.typed);
            EXPECT_TRUE(Holds(user.VisibleFiles(), c.shown)) << c.typed;
            user.Cancel();
        });
        ASSERT_TRUE(frame.ExecuteCommand(kFileOpen));
    }
}
