// A first start as a new user meets it: the default font size taken from the desktop, the
// settings profile missing, File/New Schematic and a resistor placed from the Component
// menu. The part's name, the node numbers and grid texts of the new schematic must be
// readable at the page's first zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

#include "app/display_fonts.h"
#include "app/settings_profile.h"
#include "platform/image.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "ui/framework/fonts.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

constexpr int kViewAttributeTextCommand = 17400;
// Letters whose capitals are fewer pixels high than this cannot be read without a lens.
constexpr int kReadableInk = 6;

// Rows holding a pixel that differs between the two pictures: first and last + 1.
std::pair<int, int> ChangedRows(const platform::Image& a, const platform::Image& b) {
    int top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y < std::min(a.Height(), b.Height()); ++y)
        for (int x = 0; x < std::min(a.Width(), b.Width()); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    return {top, bottom};
}

// The height in pixels of the ink of "R1" drawn in a font record at zoom 1.
int InkHeight(const FontRecord& record) {
    platform::Image blank(80, 80), inked(80, 80);
    for (platform::Image* image : {&blank, &inked}) {
        platform::DrawContext dc(*image);
        dc.FillRect({0, 0, 80, 80}, platform::Brush::Solid(platform::Rgb(255, 255, 255)));
        if (image == &inked) {
            dc.SetFont(CreateFontFromRecord(record));
            dc.SetTextColor(platform::Rgb(0, 0, 0));
            dc.TextOut({4, 4}, "R1");
        }
    }
    const auto [top, bottom] = ChangedRows(blank, inked);
    return bottom - top;
}

class NewSchematicTextSizes : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        savedSize = DefaultFontSize;
        savedProfile = ProfileFile.path;
        // The program's start-up on a first run: sizes from the desktop, then no profile.
        TakeScreenFontDefaults();
        ProfileFile.path = (folder / "no_such_profile.dat").string();
        LoadProfile();
    }
    void TearDown() override {
        DefaultFontSize = savedSize;
        ProfileFile.path = savedProfile;
        SetDefaultDisplayFonts();
        SchematicEditor::TearDown();
    }
    int16_t savedSize = 0;
    std::string savedProfile;
};

TEST_F(NewSchematicTextSizes, PartNamesOfANewSchematicAreDrawnReadably) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 14, 6);
    ASSERT_NE(Part("R1"), nullptr);
    SelectMode();
    Click(40, 30);  // nothing selected
    ASSERT_EQ(view->document->objects.size(), 1u);
    const PageRecord& page = view->document->pages[0];
    ASSERT_EQ(page.zoom[CCirDraw::kMainPane], 1.0);
    // The name as the window paints it: the rows that change when View/Attribute Text
    // hides it are the text's ink.
    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image shown = view->Grab();
    EXPECT_TRUE(shown.SavePng(PngPath("new_schematic_part_name.png")));
    Menu(kViewAttributeTextCommand);
    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image hidden = view->Grab();
    Menu(kViewAttributeTextCommand);
    const auto [top, bottom] = ChangedRows(shown, hidden);
    ASSERT_LT(top, bottom) << "no attribute text drawn";
    EXPECT_GE(bottom - top, kReadableInk) << "the part's name is " << bottom - top << " pixels high";
    // Grid texts and node numbers of the new schematic are no smaller.
    const CircuitAppearance& looks = view->document->appearance;
    EXPECT_GE(InkHeight(looks.gridText), kReadableInk);
    EXPECT_GE(InkHeight(looks.nodeNumber), kReadableInk);
    EXPECT_EQ(looks.nodeNumber.height, DisplayFontTable[8].height);  // "Node Number"
}

}  // namespace
