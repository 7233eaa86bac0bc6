// Edit/Change/Properties (F10) of a schematic through the main frame: the "Properties"
// sheet with its Color/Font, Title Block and Tool Bar pages. A colour chosen for an entry
// reaches the circuit on OK; Cancel leaves the circuit as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/property_sheet.h"
#include "schematic/circuit_properties.h"
#include "schematic/schematic_view.h"
#include "schematic_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdEditProperties = 15678, kIdObjects = 20201, kIdFirstColour = 19800;
constexpr int kIdField1 = 12802;

struct CircuitProperties : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7schemprops");
        frame.Show(true);
    }
    CCirDraw* OpenSample(const char* name) {
        fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / name, folder / name,
                      fs::copy_options::overwrite_existing);
        CMDIFrame* opened = OpenWithFileOpen(folder / name);
        return opened ? dynamic_cast<CCirDraw*>(opened->draw) : nullptr;
    }
    static void Picture(platform::Dialog& d, const std::string& name) {
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / name).string()));
    }
};

}  // namespace

// The pages in order, the list of what a schematic draws, a wire colour and a title line
// taken on OK.
TEST_F(CircuitProperties, OkTakesTheColoursAndTheTitleBlock) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    view->document->modified = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        EXPECT_EQ(d.Template().caption, "Properties");
        // Color/Font, Title Block, and the Tool Bar page where the program made tool bars.
        EXPECT_GE(sheet.PageCount(), 2);
        auto* page = dynamic_cast<CColorFontPage*>(sheet.Page(0));
        EXPECT_NE(page, nullptr);
        if (!page) return 2;
        EXPECT_EQ(page->ItemCount(kIdObjects), 24);
        EXPECT_EQ(page->ItemString(kIdObjects, 0), "Text Area");
        EXPECT_EQ(page->ItemString(kIdObjects, 23), "Digital Z");
        // "Wire" (colour only): the font controls are off; colour 4 chosen.
        const int wire = page->FindStringExact(kIdObjects, "Wire");
        page->SetCurSel(kIdObjects, wire);
        page->OnControlNotify(kIdObjects, platform::Notify::SelChange);
        EXPECT_FALSE(page->IsItemEnabled(1001));
        automation::ClickItem(*page, kIdFirstColour + 4);
        // "Node Number" has a font.
        const int node = page->FindStringExact(kIdObjects, "Node Number");
        page->SetCurSel(kIdObjects, node);
        page->OnControlNotify(kIdObjects, platform::Notify::SelChange);
        EXPECT_TRUE(page->IsItemEnabled(1001));
        Picture(d, "schematic_properties_colour_font.png");
        sheet.SetActivePage(1);
        platform::Dialog* title = sheet.Page(1);
        title->SetItemText(kIdField1, "Amplifier, checked");
        Picture(d, "schematic_properties_title_block.png");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdEditProperties));
    EXPECT_EQ(view->document->appearance.wireColour, 4);
    EXPECT_EQ(view->document->titleBlock.fields[0], "Amplifier, checked");
    EXPECT_TRUE(view->document->modified);
}

// Cancel after changing several colours leaves the circuit's looks exactly as they were.
TEST_F(CircuitProperties, CancelLeavesTheLooksAsTheyWere) {
    CCirDraw* view = OpenSample("mixed_signal.cir");
    ASSERT_NE(view, nullptr);
    const CircuitAppearance before = view->document->appearance;
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        auto* page = dynamic_cast<CColorFontPage*>(sheet.Page(0));
        if (!page) return 2;
        for (const char* name : {"Window Background", "Select", "Digital 1", "Current"}) {
            page->SetCurSel(kIdObjects, page->FindStringExact(kIdObjects, name));
            page->OnControlNotify(kIdObjects, platform::Notify::SelChange);
            automation::ClickItem(*page, kIdFirstColour + 9);
        }
        sheet.ApplyNow();
        EXPECT_EQ(view->document->appearance.selectColour, 9);
        automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdEditProperties));
    EXPECT_EQ(std::memcmp(&view->document->appearance.current, &before.current, sizeof before.current), 0);
    EXPECT_EQ(view->document->appearance.background, before.background);
    EXPECT_EQ(view->document->appearance.selectColour, before.selectColour);
    EXPECT_EQ(view->document->appearance.digitalColours[3], before.digitalColours[3]);
}
