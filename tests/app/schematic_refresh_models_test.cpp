// Refresh Models on a schematic: the library models its drawn parts use go into its text
// area, as one undo step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/document_openers.h"
#include "app/main_frame.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "netlist/views/circuit_view_commands.h"
#include "platform/automation.h"
#include "platform/command.h"
#include "schematic_drawing.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace automation = platform::automation;

namespace {

struct SchematicRefreshModels : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7schrefresh", platform::Rect{0, 0, 900, 640});
        InstallDocumentOpeners();
        InstallCircuitViewCommands();  // as the program does at its start
        frame.Show(true);
    }
    void TearDown() override { CloseFrame(); }
};

TEST_F(SchematicRefreshModels, TheDiodesLibraryModelGoesIntoTheTextArea) {
    // The rectifier's diode takes DGEN of the default library instead of its own model.
    std::string text =
        schematic_test::ReadAll(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/diode_rectifier.cir");
    const size_t at = text.find("MODEL,DR\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 8, "MODEL,DGEN");
    const std::filesystem::path path = folder / "rectifier.cir";
    std::ofstream(path, std::ios::binary) << text;
    int code = 0;
    ASSERT_NE(OpenCircuitFile(path.string(), 1, 0, code), nullptr);
    reports.texts.clear();  // the note of the shapes the file brought
    auto* view = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
    ASSERT_NE(view, nullptr);
    const std::string before = view->textArea.GetText();
    ASSERT_EQ(before.find("DGEN"), std::string::npos);

    platform::CommandUI ui(kCmdRefreshModels);
    ASSERT_TRUE(view->RouteUpdate(ui));
    EXPECT_TRUE(ui.Enabled());
    automation::QueueModalScript([](platform::Dialog&) { return 1; });  // Add and Update as offered
    ASSERT_TRUE(view->ExecuteCommand(kCmdRefreshModels));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const std::string after = view->textArea.GetText();
    EXPECT_NE(after.find(".MODEL DGEN D (IS=1E-14 N=1 RS=0.1 CJO=2P TT=5N BV=100 IBV=100U)"), std::string::npos)
        << after;
    EXPECT_NE(after.find("*** From file"), std::string::npos) << after;
    // The circuit's own model stays.
    EXPECT_NE(after.find(".MODEL DR D(IS=1e-14 N=1.5 RS=2 CJO=5p)"), std::string::npos) << after;
    EXPECT_EQ(view->document->text, after);
    EXPECT_TRUE(view->IsModified());
    ASSERT_NE(view->CurrentUndo(), nullptr);
    EXPECT_EQ(view->CurrentUndo()->label, "Refresh Models");
    view->UndoStep();
    EXPECT_EQ(view->textArea.GetText(), before);
}

}  // namespace
