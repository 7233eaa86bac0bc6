// Parts drawn through their shapes: a part's objects move to its place (8 drawing units
// a grid step), an included shape turns by its inclusion's orientation with its box's
// top-left corner at the inclusion's position, and a shape without objects draws nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "libraries/component_def.h"
#include "libraries/shape_edit.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "schematic/part_painting.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

using namespace ob7;

namespace {

constexpr platform::Color kWhite = platform::Rgb(255, 255, 255);

Shape LineShape(const char* name, Rect32 line) {
    Shape s;
    s.name = name;
    AppendObject(s.block, MakeRectBody(line.left, line.top, line.right, line.bottom), SO_LINE, 0);
    s.box = ComputeShapeBox(s);
    return s;
}

struct PartPainting : ::testing::Test {
    void SetUp() override {
        TestApp();
        CreateProgramPalette();
        CreateColourSlots();
        doc.appearance.componentColour = 0;  // black
        ShapeDrawContext::Init(painter, &context, 0);
        painter.document = &doc;
    }
    bool Inked(int x, int y) const { return image.Pixel(x, y) != kWhite; }

    platform::Image image{200, 200};
    platform::DrawContext dc{image};
    CDrawContext context{&dc};
    CircuitDocument doc;
    ShapeDrawContext painter;
};

}  // namespace

TEST_F(PartPainting, APartDrawsItsShapeAtEightUnitsAGridStep) {
    Shape shape = LineShape("Bar", {0, 0, 10, 0});
    ComponentDef def;
    def.shape = &shape;
    CircuitObject part;
    part.def = &def;
    part.coords[0] = 10;
    part.coords[1] = 20;
    EXPECT_EQ(PartPainter::SetPart(painter, part), 1);
    EXPECT_EQ(painter.part, &part);
    for (int x = 80; x <= 88; x += 4) EXPECT_TRUE(Inked(x, 160)) << x;
    EXPECT_FALSE(Inked(5, 0));
    EXPECT_FALSE(Inked(80, 150));
}

TEST_F(PartPainting, AnIncludedShapeTurnsWithItsBoxCornerAtTheInclusion) {
    Shape inner = LineShape("Inner", {0, 0, 0, 10});
    Shape outer;
    outer.name = "Outer";
    AppendObject(outer.block, MakeRootBody("Inner", 20, 30, 1), SO_ROOT, 0);
    outer.rootLinks = {&inner};
    EXPECT_EQ(DrawShapeObjects(painter, &outer, 0, 0, 0, SDF_OBJECT | SDF_DEVICE | SDF_LIVE), 1);
    // The upright line lies flat from (20, 30) to (30, 30).
    for (int x = 21; x <= 29; x += 4) EXPECT_TRUE(Inked(x, 30)) << x;
    EXPECT_FALSE(Inked(20, 36));
    EXPECT_FALSE(Inked(0, 5));
}

TEST_F(PartPainting, NothingToDrawYieldsZero) {
    Shape empty;
    ComponentDef def;
    def.shape = &empty;
    CircuitObject part;
    part.def = &def;
    EXPECT_EQ(PartPainter::SetPart(painter, part), 0);
    EXPECT_EQ(DrawShapeObjects(painter, nullptr, 0, 0, 0, SDF_OBJECT), 0);
    for (int y = 0; y < 200; y += 10)
        for (int x = 0; x < 200; x += 10) ASSERT_FALSE(Inked(x, y));
}

// A macro drawn with the automatic shape is its definition's box, turned with the part;
// without a stored box, one grid step around its pins.
TEST_F(PartPainting, AnAutomaticMacroShapeDrawsItsOutline) {
    ComponentDef def;
    def.shape = AutoMacroShape;
    def.macroBox[0] = 0;
    def.macroBox[1] = 0;
    def.macroBox[2] = 4;
    def.macroBox[3] = 2;
    CircuitObject part;
    part.def = &def;
    part.coords[0] = 10;
    part.coords[1] = 10;
    part.rotation = 1;
    EXPECT_EQ(PartPainter::SetPart(painter, part), 1);
    // The box's corners turned by the part's rotation: its four edges are inked, its
    // middle is not.
    const Point32 a = OrientAndOffsetPoint(1, 0, 0, 80, 80), b = OrientAndOffsetPoint(1, 32, 16, 80, 80);
    const int l = std::min(a.x, b.x), r = std::max(a.x, b.x), t = std::min(a.y, b.y), u = std::max(a.y, b.y);
    EXPECT_EQ(r - l, 16);
    EXPECT_EQ(u - t, 32);
    EXPECT_TRUE(Inked(l, (t + u) / 2));
    EXPECT_TRUE(Inked(r - 1, (t + u) / 2));
    EXPECT_TRUE(Inked((l + r) / 2, t));
    EXPECT_TRUE(Inked((l + r) / 2, u - 1));
    EXPECT_FALSE(Inked((l + r) / 2, (t + u) / 2));

    ComponentDef pinned;
    pinned.shape = AutoMacroShape;
    pinned.pins = {{"aA", 0, 0}, {"bB", 4, 0}};
    CircuitObject macro;
    macro.def = &pinned;
    macro.coords[0] = 2;
    macro.coords[1] = 15;
    EXPECT_EQ(PartPainter::SetPart(painter, macro), 1);
    EXPECT_TRUE(Inked(8, 120));   // left edge at pin x - 8
    EXPECT_TRUE(Inked(55, 120));  // right edge at pin x + 8
}
