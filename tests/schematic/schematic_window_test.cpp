// The schematic window as a user meets it: a schematic circuit made by the program's own
// circuit document code and saved as a circuit file opens through the main frame's
// File/Open command in a schematic window, which paints its page at a scale that fits:
// parts through their library shapes, pin markers, wires with their connection dot,
// attribute texts, the node label and a grid text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/display_fonts.h"
#include "app/document_openers.h"
#include "app/startup_libraries.h"
#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "libraries/component_library.h"
#include "libraries/shape_edit.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/image.h"
#include "schematic/schematic_view.h"
#include "text_circuit_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace schematic_window {

constexpr int kCmdOpen = 57601;
constexpr double kZoomTable[] = {8.0, 4.0, 8.0 / 3.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5, 0.25};

struct Point {
    int32_t x, y;
};

Point PinPoint(const CircuitObject& part, int pin) {
    Point p{};
    GetPinPosition(part, pin, p.x, p.y);
    return p;
}

// A part placed so that its first pin lies on the point.
CircuitObject& PlaceAtPin(CircuitDocument& doc, const char* name, Point at, int rotation) {
    CircuitObject& part = doc.AddPart(FindComponentByName(name, nullptr, false), 0, 0);
    part.rotation = static_cast<int16_t>(rotation);
    const Point pin = PinPoint(part, 0);
    part.coords[0] = at.x - pin.x;
    part.coords[1] = at.y - pin.y;
    return part;
}

// The part's name and value shown right of its turned shape.
void ShowAttributes(const CircuitDocument& doc, CircuitObject& part, const char* name, int valueId,
                    const char* value) {
    const Rect32& box = part.def->shape->box;
    const Point32 a = RotateOffset(part.rotation, box.left, box.top), b = RotateOffset(part.rotation, box.right, box.bottom);
    const int32_t right = std::max(a.x, b.x) + 4, top = std::min(a.y, b.y);
    int line = 0;
    for (auto [id, text] : {std::pair<int, const char*>{ATTR_PART, name}, {valueId, value}}) {
        AttrNode& attr = part.SetAttr(id, text);
        attr.flags |= AF_SHOW_VALUE;
        attr.font = {doc.appearance.attributeText.height, doc.appearance.attributeText.face,
                     doc.appearance.attributeText.style, doc.appearance.attributeText.color};
        attr.dx = right;
        attr.dy = top + 14 * line++;
    }
}

// An RC low-pass filter fed by a sine source: the output node meets three wire ends
// (a connection dot) and carries the label "OUT".
void MakeRcFilter(CircuitDocument& doc) {
    CircuitObject& source = doc.AddPart(FindComponentByName("Sine Source", nullptr, false), 20, 30);
    const Point plus = PinPoint(source, 0), minus = PinPoint(source, 1);
    CircuitObject& r1 = PlaceAtPin(doc, "Resistor", {plus.x + 12, plus.y - 8}, 0);
    const Point r0 = PinPoint(r1, 0), rEnd = PinPoint(r1, 1);
    doc.AddWire(plus.x, plus.y, plus.x, r0.y);
    doc.AddWire(plus.x, r0.y, r0.x, r0.y);
    const Point node{rEnd.x + 8, rEnd.y};
    doc.AddWire(rEnd.x, rEnd.y, node.x, node.y);
    CircuitObject& c1 = PlaceAtPin(doc, "Capacitor", {node.x, node.y + 6}, 1);
    doc.AddWire(node.x, node.y, node.x, node.y + 6);
    doc.AddWire(node.x, node.y, node.x + 10, node.y);
    GridText& label = doc.AddGridText("OUT", node.x + 10, node.y);
    UpdateNodeLabelFlag(label);
    const Point cEnd = PinPoint(c1, 1);
    const int32_t groundY = std::max(cEnd.y, minus.y) + 4;
    doc.AddWire(cEnd.x, cEnd.y, cEnd.x, groundY);
    doc.AddWire(minus.x, minus.y, minus.x, groundY);
    PlaceAtPin(doc, "Ground", {cEnd.x, groundY}, 0);
    PlaceAtPin(doc, "Ground", {minus.x, groundY}, 0);
    doc.AddGridText("RC low-pass filter", plus.x - 4, r0.y - 12);
    ShowAttributes(doc, source, "V1", ATTR_MODEL, "1MHZ");
    ShowAttributes(doc, r1, "R1", ATTR_VALUE, "1K");
    ShowAttributes(doc, c1, "C1", ATTR_VALUE, "1N");
}

struct SchematicWindow : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7schem", platform::Rect{0, 0, 1000, 700});
        for (const char* name : {"Demo.cmp", "Standard.shp", "Demo.pkg"})
            fs::copy_file(fs::path(OB7_SHIPPED_DATA) / name, folder / name, fs::copy_options::overwrite_existing);
        BuildPlaceholderRecords();
        ASSERT_EQ(LoadStartupLibraries(), StartupLibraryResult::Loaded);
        InstallDocumentOpeners();
        frame.Show(true);
    }
    // The RC filter saved as a circuit file and opened by File/Open: its view.
    // The filter written as a file (its title block's fields given), opened with File/Open.
    CCirDraw* OpenRcFilterByCommand(std::vector<std::string> titleFields = {}) {
        const fs::path path = folder / "rc_filter.cir";
        {
            CircuitDocument doc;
            SetDefaultDisplayFonts();
            TakeNewDocumentLooks(doc);
            MakeRcFilter(doc);
            for (size_t i = 0; i < titleFields.size() && i < 5; ++i) doc.titleBlock.fields[i] = titleFields[i];
            if (SaveCircuitDocument(doc, path.string()) != 0) return nullptr;
        }
        automation::QueueFileDialogAnswer({path.string()});
        if (!frame.ExecuteCommand(kCmdOpen)) return nullptr;
        platform::Application::PumpMessages();
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        return child ? dynamic_cast<CCirDraw*>(child->draw) : nullptr;
    }
    void TearDown() override {
        automation::ClearAnswers();
        CloseFrame();
        FreeStartupLibraries();
    }
};


TEST_F(SchematicWindow, FileOpenShowsTheSchematicAndPaintsItsPage) {
    CCirDraw* view = OpenRcFilterByCommand();
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->kind, kDrawSchematic);
    EXPECT_EQ(child->GetTitle(), (folder / "rc_filter.cir").string());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->document, nullptr);
    const CircuitDocument& doc = *view->document;
    EXPECT_EQ(doc.objects.size(), 12u);  // 5 parts, 7 wires
    EXPECT_FALSE(view->textArea.IsVisible());

    // Every part found its library shape; the output node got its connection dot.
    for (const auto& o : doc.objects)
        if (o->kind == OK_COMPONENT) {
            ASSERT_NE(o->def, nullptr);
            EXPECT_NE(o->def->shape, &DefaultShape()) << o->def->name;
        }
    const auto dot = std::find_if(doc.nodeMarks.begin(), doc.nodeMarks.end(),
                                  [](const NodeMark& m) { return m.junction == 1; });
    ASSERT_NE(dot, doc.nodeMarks.end());
    EXPECT_EQ(std::count_if(doc.nodeMarks.begin(), doc.nodeMarks.end(), [](const NodeMark& m) { return m.junction == 1; }), 1);

    // The scale is a zoom step at which the whole drawing lies inside the pane.
    const PageRecord& page = doc.pages.at(0);
    const double scale = page.zoom[CCirDraw::kMainPane];
    EXPECT_NE(std::find(std::begin(kZoomTable), std::end(kZoomTable), scale), std::end(kZoomTable));
    Rect32 extents;
    ASSERT_TRUE(PageDrawingExtents(doc, 0, extents));
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    auto pixelX = [&](int32_t units) { return static_cast<int>((units - page.scrollX[3]) / scale); };
    auto pixelY = [&](int32_t units) { return static_cast<int>((units - page.scrollY[3]) / scale); };
    EXPECT_GE(pixelX(extents.left), 0);
    EXPECT_LE(pixelX(extents.right), pane.right);
    EXPECT_GE(pixelY(extents.top), 0);
    EXPECT_LE(pixelY(extents.bottom), pane.bottom);
    // Fitting takes the largest such step up to two pixels a unit: one step further in
    // would not fit, unless the drawing is small.
    const auto step = std::find(std::begin(kZoomTable), std::end(kZoomTable), scale) - std::begin(kZoomTable);
    if (step < 7) {
        const double closer = kZoomTable[step + 1];
        EXPECT_TRUE((extents.right - extents.left) / closer > pane.right - 32 ||
                    (extents.bottom - extents.top) / closer > pane.bottom - 32);
    }

    // The painted page: the connection dot in the wire colour on the background, and
    // ink of the parts and texts across the drawing.
    platform::Image image = view->Grab();
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_window.png")));
    EXPECT_TRUE(image.SavePng(PngPath("schematic_view.png")));
    const platform::Color background = image.Pixel(2, 2);
    const platform::Color dotColour = image.Pixel(pixelX(dot->x * 8), pixelY(dot->y * 8));
    EXPECT_NE(dotColour, background);
    int ink = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            ink += image.Pixel(x, y) != background;
    EXPECT_GT(ink, 2000);
}

// Options/View/Title shows the title block; at a zoom that shows it whole each of its
// lines of text is inked at least half the desktop text's height (capitals and digits).
TEST_F(SchematicWindow, TitleBlockIsReadableWhereItIsShownWhole) {
    CCirDraw* view = OpenRcFilterByCommand({"RC FILTER", "PAGE 1", "DRAWN 2026"});
    ASSERT_NE(view, nullptr);
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    if (!view->document->titleBlock.show) {
        ASSERT_TRUE(frame.ExecuteCommand(kCmdViewTitle));
    }
    ASSERT_EQ(view->document->titleBlock.show, 1);
    // The block's pixels: what Title adds to the picture.
    struct Box { int left, top, right, bottom; };
    platform::Image image;
    const auto block = [&] {
        image = view->Grab();
        EXPECT_TRUE(frame.ExecuteCommand(kCmdViewTitle));
        const platform::Image plain = view->Grab();
        EXPECT_TRUE(frame.ExecuteCommand(kCmdViewTitle));
        Box b{pane.right, pane.bottom, -1, -1};
        for (int y = pane.top; y < pane.bottom; ++y)
            for (int x = pane.left; x < pane.right; ++x)
                if (image.Pixel(x, y) != plain.Pixel(x, y))
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
        return b;
    };
    Box b = block();
    for (int out = 0; out < 8 && (b.right < 0 || b.right >= pane.right - 2 || b.bottom >= pane.bottom - 2); ++out) {
        ASSERT_TRUE(frame.ExecuteCommand(17505));  // Zoom-Out until the block is whole
        b = block();
    }
    ASSERT_GE(b.right, 0) << "no title block drawn";
    ASSERT_LT(b.bottom, pane.bottom - 2);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_title_block.png")));
    const platform::Color paper = image.Pixel(b.left + 2, b.top + 2);
    const int width = b.right - b.left - 1, least = platform::desktop::SystemFontHeight();
    std::vector<int> runs;
    int run = 0;
    for (int y = b.top + 1; y < b.bottom; ++y) {
        int ink = 0;
        for (int x = b.left + 1; x < b.right; ++x) ink += image.Pixel(x, y) != paper;
        const bool text = ink > 0 && ink < width * 4 / 5;  // a rule crosses the whole block
        if (text)
            ++run;
        if ((!text || y + 1 == b.bottom) && run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_GE(runs.size(), 2u) << "the block's lines of text";
    for (int height : runs)
        EXPECT_GE(height, least / 2);
}

// Ctrl and the wheel zoom about the pointer: the point of the drawing under it stays
// under it, a notch towards the user zooming in and one away zooming out, as in the plots.
TEST_F(SchematicWindow, WheelZoomKeepsThePointUnderThePointer) {
    CCirDraw* view = OpenRcFilterByCommand();
    ASSERT_NE(view, nullptr);
    const PageRecord& page = view->document->pages.at(0);
    const int pane = CCirDraw::kMainPane;
    const platform::Rect r = view->PaneRect(pane);
    const platform::Point pointer{r.left + (r.right - r.left) * 3 / 4, r.top + (r.bottom - r.top) * 2 / 3};
    const auto under = [&] {
        return std::pair<double, double>{page.scrollX[pane] + (pointer.x - r.left) * page.zoom[pane],
                                         page.scrollY[pane] + (pointer.y - r.top) * page.zoom[pane]};
    };
    ASSERT_TRUE(frame.ExecuteCommand(17505));  // Zoom-Out twice: room to zoom in twice
    ASSERT_TRUE(frame.ExecuteCommand(17505));
    const double fitted = page.zoom[pane];
    const auto step = std::find(std::begin(kZoomTable), std::end(kZoomTable), fitted) - std::begin(kZoomTable);
    ASSERT_LT(step, 7);
    const auto before = under();
    const platform::Image wide = view->Grab();
    automation::SendMouse(*view, platform::MouseAction::Wheel, pointer, platform::kMouseCtrl, -120);
    EXPECT_EQ(page.zoom[pane], kZoomTable[step + 1]);
    EXPECT_NEAR(under().first, before.first, 1 + fitted);
    EXPECT_NEAR(under().second, before.second, 1 + fitted);
    automation::SendMouse(*view, platform::MouseAction::Wheel, pointer, platform::kMouseCtrl, -120);
    EXPECT_EQ(page.zoom[pane], kZoomTable[step + 2]);
    EXPECT_NEAR(under().first, before.first, 1 + fitted);
    EXPECT_NEAR(under().second, before.second, 1 + fitted);
    EXPECT_TRUE(view->Grab().SavePng(PngPath("schematic_wheel_zoomed.png")));
    automation::SendMouse(*view, platform::MouseAction::Wheel, pointer, platform::kMouseCtrl, 120);
    automation::SendMouse(*view, platform::MouseAction::Wheel, pointer, platform::kMouseCtrl, 120);
    EXPECT_EQ(page.zoom[pane], fitted);
    EXPECT_NEAR(under().first, before.first, 1 + fitted);
    EXPECT_NEAR(under().second, before.second, 1 + fitted);
    // Back where it began, the picture is the one it began with.
    const platform::Image back = view->Grab();
    int changed = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) changed += back.Pixel(x, y) != wide.Pixel(x, y);
    EXPECT_LT(changed, 50);
}

// Zoom-In and Zoom-Out from the main frame step through the zoom table and keep the
// middle of the drawing in the middle of the pane; the wheel scrolls a line, and with
// Ctrl zooms.
TEST_F(SchematicWindow, ZoomCommandsAndTheWheelMoveThePane) {
    CCirDraw* view = OpenRcFilterByCommand();
    ASSERT_NE(view, nullptr);
    const PageRecord& page = view->document->pages.at(0);
    const int pane = CCirDraw::kMainPane;
    const platform::Rect r = view->PaneRect(pane);
    auto centreX = [&] { return page.scrollX[pane] + static_cast<int>(page.zoom[pane] * 0.5 * r.right); };
    const double fitted = page.zoom[pane];
    const int fittedCentre = centreX();
    const auto step = std::find(std::begin(kZoomTable), std::end(kZoomTable), fitted) - std::begin(kZoomTable);
    ASSERT_LT(step, 8);

    ASSERT_TRUE(frame.ExecuteCommand(17504));  // Zoom-In
    EXPECT_EQ(page.zoom[pane], kZoomTable[step + 1]);
    EXPECT_NEAR(centreX(), fittedCentre, 8);
    EXPECT_EQ(view->modified, 0);  // looking closer changes nothing in the circuit
    EXPECT_TRUE(view->Grab().SavePng(PngPath("schematic_zoomed_in.png")));
    ASSERT_TRUE(frame.ExecuteCommand(17505));  // Zoom-Out
    EXPECT_EQ(page.zoom[pane], fitted);
    EXPECT_NEAR(centreX(), fittedCentre, 8);

    // A notch towards the user scrolls one line down, away from the user one line up.
    const int top = page.scrollY[pane];
    automation::SendMouse(*view, platform::MouseAction::Wheel, {100, 100}, 0, -120);
    EXPECT_EQ(page.scrollY[pane], top + 48);
    automation::SendMouse(*view, platform::MouseAction::Wheel, {100, 100}, 0, 120);
    EXPECT_EQ(page.scrollY[pane], top);
    // Ctrl and the wheel towards the user zooms in.
    automation::SendMouse(*view, platform::MouseAction::Wheel, {100, 100}, platform::kMouseCtrl, -120);
    EXPECT_EQ(page.zoom[pane], kZoomTable[step + 1]);
}

}  // namespace schematic_window
