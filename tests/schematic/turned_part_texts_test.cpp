// The texts of turned and mirrored parts in a schematic window opened by File/Open: the
// text of a part's shape and the names of its pins lie where their rectangles turn with
// the part, in fonts turned to read along it.
#include <gtest/gtest.h>

#include "libraries/package.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "circuit/document_files.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "schematic/schematic_view.h"
#include "ui/framework/fonts.h"
#include "diode_divider.h"
#include "marked_resistor.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace turned_part_texts {

constexpr double kZoom = 2.0 / 3.0;  // drawing units a pixel
constexpr int16_t kPinTextHeight = 10;

struct TurnedPartTexts : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7turned");
        AddMarkedResistorShape();
        frame.Show(true);
    }
};

// The pin texts are blue, the shape's text magenta; antialiased edges on the white page
// keep their hue (blue over the dark red of a part's lines is neither).
bool Blue(platform::Color c) {
    const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
    return b > r + 60 && b > g + 60;
}
bool Magenta(platform::Color c) {
    const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
    return r > 200 && b > 200 && g + 60 < std::min(r, b);
}

platform::Rect Inflated(platform::Rect r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The bounding box of the pixels of a hue inside a window; empty (left > right) when none.
platform::Rect InkBox(const platform::Image& image, platform::Rect window, bool (*hue)(platform::Color)) {
    platform::Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = std::max(0, window.top); y < std::min(image.Height(), window.bottom); ++y)
        for (int x = std::max(0, window.left); x < std::min(image.Width(), window.right); ++x)
            if (hue(image.Pixel(x, y))) {
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
            }
    return box;
}

// The text's extent in pixels at the pane's zoom.
platform::Size TextPixels(const FontRecord& record, const std::string& text) {
    platform::Image scratch(8, 8);
    platform::DrawContext dc(scratch);
    platform::Font font = CreateFontFromRecord(record);
    font.height = static_cast<int>(std::lround(font.height / kZoom));
    dc.SetFont(font);
    return dc.TextExtent(text);
}

platform::Rect Normal(platform::Point a, platform::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The ink near the expected rectangle lies in it (a pixel or two of rounding and
// antialiasing aside) and runs along most of the text's length.
void ExpectInkIn(const platform::Image& image, platform::Rect expected, platform::Size text, bool (*hue)(platform::Color)) {
    const platform::Rect ink = InkBox(image, Inflated(expected, text.cy), hue);
    ASSERT_LE(ink.left, ink.right) << "no ink";
    EXPECT_GE(ink.left, expected.left - 2);
    EXPECT_GE(ink.top, expected.top - 2);
    EXPECT_LE(ink.right, expected.right + 2);
    EXPECT_LE(ink.bottom, expected.bottom + 2);
    EXPECT_GE(std::max(ink.right - ink.left, ink.bottom - ink.top), text.cx / 2);
}


// The marked resistor at each rotation and mirror, its pin names shown. The shape's text
// "AB" in a rectangle turned by the part's rotation is drawn in a font turned with it:
// down (270 degrees) for rotations 1 and 7, upside down for 2 and 6, up (90 degrees) for
// 3 and 5, starting from the turned rectangle's right edge (1, 2, 6, 7) and bottom edge
// (2, 3, 5, 6). A pin name of w by h units at offset (tx, ty) lies in the rectangle from
// P + turn(tx, ty - h) to P + turn(tx + w + 3, ty), upright for rotations 0, 2, 4 and 6.
TEST_F(TurnedPartTexts, ShapeTextsAndPinNamesTurnWithThePart) {
    CCirDraw* view = SaveAndOpen("turned_texts.cir", [](CircuitDocument& doc) {
        Looks(doc);
        doc.appearance.pinConnection.height = kPinTextHeight;
        for (int r = 0; r < 8; ++r) {
            CircuitObject& part = PlaceMarkedResistor(doc, {8 + 18 * (r % 4), 14 + 24 * (r / 4)}, r, "R");
            part.styleWord |= SW_SHOW_PIN_TEXT;
        }
        PageRecord& page = doc.pages.at(0);
        page.zoom[CCirDraw::kMainPane] = kZoom;
        page.scrollX[CCirDraw::kMainPane] = page.scrollY[CCirDraw::kMainPane] = 0;
        page.hasView[CCirDraw::kMainPane] = true;
    });
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->document->pages.at(0).zoom[CCirDraw::kMainPane], kZoom);
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_turned_part_texts.png")));
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    auto pixel = [&](Point32 world) {
        return platform::Point{pane.left + static_cast<int>(world.x / kZoom), pane.top + static_cast<int>(world.y / kZoom)};
    };

    FontRecord textFont;
    textFont.height = kShapeTextHeight;
    textFont.face = static_cast<uint16_t>(LibraryFontFaceIndex("Arial"));
    const platform::Size text = TextPixels(textFont, "AB");
    const FontRecord& pinFont = view->document->appearance.pinConnection;
    int parts = 0;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_COMPONENT) continue;
        ++parts;
        const int r = o->rotation;
        SCOPED_TRACE("rotation " + std::to_string(r));
        ASSERT_NE(o->def, nullptr);
        ASSERT_EQ(o->def->name, kMarkedResistor);
        const Point32 origin{o->coords[0] * 8, o->coords[1] * 8};

        // The shape's text: the corner its turned font starts from, and the cell the text
        // covers from there.
        const Point32 a = OrientAndOffsetPoint(r, kMarkText.left, kMarkText.top, origin.x, origin.y);
        const Point32 b = OrientAndOffsetPoint(r, kMarkText.right, kMarkText.bottom, origin.x, origin.y);
        const bool fromRight = r == 1 || r == 2 || r == 6 || r == 7, fromBottom = r == 2 || r == 3 || r == 5 || r == 6;
        const platform::Point at = pixel({fromRight ? std::max(a.x, b.x) : std::min(a.x, b.x),
                                          fromBottom ? std::max(a.y, b.y) : std::min(a.y, b.y)});
        platform::Rect cell{at.x, at.y, at.x + text.cx, at.y + text.cy};          // upright
        if (r == 1 || r == 7) cell = {at.x - text.cy, at.y, at.x, at.y + text.cx};  // turned down
        if (r == 2 || r == 6) cell = {at.x - text.cx, at.y - text.cy, at.x, at.y};  // upside down
        if (r == 3 || r == 5) cell = {at.x, at.y - text.cx, at.x + text.cy, at.y};  // turned up
        ASSERT_TRUE(cell.left >= pane.left && cell.right <= pane.right && cell.top >= pane.top && cell.bottom <= pane.bottom);
        {
            SCOPED_TRACE("shape text");
            ExpectInkIn(image, cell, text, Magenta);
        }

        // The pin names.
        for (int pin = 0; pin < o->def->PinCount(); ++pin) {
            const std::string name = GetPinName(*o->def, pin);
            SCOPED_TRACE("pin " + name);
            ASSERT_FALSE(name.empty());
            const platform::Size size = TextPixels(pinFont, name);
            const int32_t w = static_cast<int32_t>(size.cx * kZoom), h = static_cast<int32_t>(size.cy * kZoom);
            const ComponentPin& record = o->def->pins[static_cast<size_t>(pin)];
            const Point32 p{PinAt(*o, pin).x * 8, PinAt(*o, pin).y * 8};
            const Point32 c = OrientAndOffsetPoint(r, record.nameDx, record.nameDy - h, p.x, p.y);
            const Point32 d = OrientAndOffsetPoint(r, record.nameDx + w + 3, record.nameDy, p.x, p.y);
            ExpectInkIn(image, Normal(pixel(c), pixel(d)), size, Blue);
        }
    }
    EXPECT_EQ(parts, 8);
}

// Pin Numbers shows each pin's name on the board, from the part's package, in the
// rectangle from P + turn(0, -h) to P + turn(w + 3, 0): here "K" and "A" of a package of
// the marked resistor, upright and upside down.
TEST_F(TurnedPartTexts, PackagePinNamesShowWithPinNumbersOn) {
    CCirDraw* view = SaveAndOpen("package_pins.cir", [](CircuitDocument& doc) {
        Looks(doc);
        doc.appearance.pinConnection.height = kPinTextHeight;
        for (int r : {0, 2}) PlaceMarkedResistor(doc, {8 + 30 * (r / 2), 14}, r, "R").showPackagePins = 1;
        PageRecord& page = doc.pages.at(0);
        page.zoom[CCirDraw::kMainPane] = kZoom;
        page.scrollX[CCirDraw::kMainPane] = page.scrollY[CCirDraw::kMainPane] = 0;
        page.hasView[CCirDraw::kMainPane] = true;
    });
    ASSERT_NE(view, nullptr);
    const CircuitObject* first = nullptr;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_COMPONENT && !first) first = o.get();
    ASSERT_TRUE(first && first->def && first->showPackagePins);
    Package package;
    package.name = "TST";
    package.component = first->def;
    package.pins = {{"K", 0, 0}, {"A", 1, 0}};
    PackageList().push_back(package);
    view->Invalidate();
    const platform::Image image = view->Grab();
    PackageList().pop_back();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_package_pins.png")));
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    auto pixel = [&](Point32 world) {
        return platform::Point{pane.left + static_cast<int>(world.x / kZoom), pane.top + static_cast<int>(world.y / kZoom)};
    };
    const FontRecord& pinFont = view->document->appearance.pinConnection;
    int parts = 0;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_COMPONENT) continue;
        ++parts;
        SCOPED_TRACE("rotation " + std::to_string(o->rotation));
        for (int pin = 0; pin < 2; ++pin) {
            const std::string name = pin ? "A" : "K";
            const platform::Size size = TextPixels(pinFont, name);
            const int32_t w = static_cast<int32_t>(size.cx * kZoom), h = static_cast<int32_t>(size.cy * kZoom);
            const Point32 p{PinAt(*o, pin).x * 8, PinAt(*o, pin).y * 8};
            const Point32 c = OrientAndOffsetPoint(o->rotation, 0, -h, p.x, p.y);
            const Point32 d = OrientAndOffsetPoint(o->rotation, w + 3, 0, p.x, p.y);
            ExpectInkIn(image, Normal(pixel(c), pixel(d)), size, Blue);
        }
    }
    EXPECT_EQ(parts, 2);
}

}  // namespace turned_part_texts
