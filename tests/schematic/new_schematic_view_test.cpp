// A new schematic is drawn at the scale and place it first shows; once the user has put
// parts on it, a change of the window's size (Windows/Tile, Cascade) leaves that view as it
// is, so that the parts stay under the pointer where the user put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/image.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "png_path.h"

using namespace ob7;

namespace {

constexpr int kCmdCascade = 57650, kCmdTileHorizontal = 57651, kCmdTileVertical = 57652;

class NewSchematicView : public SchematicEditor {};

}  // namespace

TEST_F(NewSchematicView, ResizingTheWindowKeepsTheScaleAndPlaceTheUserDrewAt) {
    for (int command : {kCmdTileVertical, kCmdTileHorizontal, kCmdCascade}) {
        SCOPED_TRACE(command);
        ASSERT_NE(NewSchematic(), nullptr);
        const int pane = CCirDraw::kMainPane;
        const PageRecord& page = view->document->pages.at(0);
        EXPECT_EQ(page.zoom[pane], 1.0);
        PlaceAt("Resistor", 40, 30);
        PlaceAt("Capacitor", 60, 30);
        ASSERT_NE(Part("C1"), nullptr);
        const double zoom = page.zoom[pane];
        const int32_t x = page.scrollX[pane], y = page.scrollY[pane];
        const platform::Point resistor = At(40, 30);
        const platform::Rect before = view->ClientRect();
        Menu(command);
        ASSERT_NE(view->ClientRect().Width() * 1000 + view->ClientRect().Height(),
                  before.Width() * 1000 + before.Height());  // the window did change its size
        EXPECT_EQ(page.zoom[pane], zoom);
        EXPECT_EQ(page.scrollX[pane], x);
        EXPECT_EQ(page.scrollY[pane], y);
        EXPECT_EQ(At(40, 30).x, resistor.x);
        EXPECT_EQ(At(40, 30).y, resistor.y);
        if (command == kCmdTileVertical) {
            EXPECT_TRUE(frame.Grab().SavePng(PngPath("new_schematic_tiled.png")));
        }
    }
}
