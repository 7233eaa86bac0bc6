// The current arrows of parts' shapes in a schematic window opened by File/Open: after a
// Transient run from the Analysis menu they show while Options/View/Current is on, each
// pointing the way its part's current flows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "circuit/document_files.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "schematic/schematic_view.h"
#include "diode_divider.h"
#include "marked_resistor.h"
#include "schematic_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdOpen = 57601, kCmdTransient = 17600;
constexpr double kZoom = 0.5;  // drawing units a pixel

std::string PngPath(const std::string& name) {
    fs::create_directories("png");
    return (fs::current_path() / "png" / name).string();
}

struct CurrentArrows : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7arrows");
        AddMarkedResistorShape();
        frame.Show(true);
    }
    bool Toggle(int command) {
        EXPECT_TRUE(frame.ExecuteCommand(command)) << command;
        platform::Application::PumpMessages();
        platform::CommandUI ui(command);
        frame.RouteUpdate(ui);
        return ui.Checked();
    }
};

// The arrows' colour, the current slot's navy, not its antialiased fringe.
bool Navy(platform::Color c) {
    const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
    return b > r + 80 && b > g + 80;
}

// A 5 V source feeding three marked resistors of 1k to ground: R1 from the source's node
// rightwards, R2 turned over with its first pin grounded (its current is negative), R3
// turned down. Their current texts stand clear of the arrows.
void DrawArrowCircuit(CircuitDocument& doc) {
    CircuitObject& v1 = PlaceByPin(doc, "Voltage Source", {10, 12}, 0, "V1", "5");
    Ground(doc, PinAt(v1, 1));
    doc.AddWire(10, 12, 10, 8);
    doc.AddWire(10, 8, 16, 8);
    doc.AddWire(16, 8, 16, 16);
    doc.AddWire(16, 16, 16, 20);
    struct Placed {
        const char* name;
        Point32 pin;
        int rotation;
        int16_t textX, textY;
    } const parts[] = {{"R1", {16, 8}, 0, 0, 12}, {"R2", {22, 16}, 2, -48, -24}, {"R3", {16, 20}, 1, -40, 16}};
    for (const Placed& p : parts) {
        CircuitObject& r = PlaceMarkedResistor(doc, p.pin, p.rotation, p.name);
        r.FindAttr(ATTR_VALUE)->SetOffset(p.textX, p.textY);
        Ground(doc, PinAt(r, p.rotation == 2 ? 0 : 1));
    }
    AnalysisSetup& transient = doc.analyses[kTransient];
    transient.limits[0] = "1u";
    CurveRowRecord& row = transient.rows.emplace_back();
    row.xExpression = "T";
    row.yExpression = "I(R1)";
    row.plotGroup = '1';
    Looks(doc);
    PageRecord& page = doc.pages.at(0);
    page.zoom[CCirDraw::kMainPane] = kZoom;
    page.scrollX[CCirDraw::kMainPane] = page.scrollY[CCirDraw::kMainPane] = 0;
    page.hasView[CCirDraw::kMainPane] = true;
}

}  // namespace

// The arrow of the shape runs from (12, -10) to (36, -10), first pin to second, turned
// with the part; its filled head of size 2 (4 units long, 2 either side) stands at its
// end, or at its start when the part's current is negative.
TEST_F(CurrentArrows, ArrowsShowTheWayTheCurrentFlows) {
    const fs::path path = folder / "arrows.cir";
    {
        CircuitDocument doc;
        DrawArrowCircuit(doc);
        ASSERT_EQ(SaveCircuitDocument(doc, path.string()), 0);
    }
    automation::QueueFileDialogAnswer({path.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    platform::Application::PumpMessages();
    auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    auto pixel = [&](double x, double y) {
        return platform::Point{pane.left + static_cast<int>(std::lround(x / kZoom)),
                               pane.top + static_cast<int>(std::lround(y / kZoom))};
    };

    // Where each arrow's head must be: at its tip, from its tail.
    struct Arrow {
        const char* part;
        bool reversed;  // the current runs against the drawn arrow
    } const arrows[] = {{"R1", false}, {"R2", true}, {"R3", false}};
    auto check = [&](const platform::Image& image, bool shown) {
        for (const Arrow& a : arrows) {
            SCOPED_TRACE(a.part);
            const CircuitObject* part = nullptr;
            for (const auto& o : view->document->objects)
                if (const AttrNode* n = o->FindAttr(ATTR_PART); n && n->value == a.part) part = o.get();
            ASSERT_NE(part, nullptr);
            const Point32 origin{part->coords[0] * 8, part->coords[1] * 8};
            Point32 tail = OrientAndOffsetPoint(part->rotation, kMarkArrow.left, kMarkArrow.top, origin.x, origin.y);
            Point32 tip = OrientAndOffsetPoint(part->rotation, kMarkArrow.right, kMarkArrow.bottom, origin.x, origin.y);
            if (a.reversed) std::swap(tail, tip);
            const double length = std::hypot(tip.x - tail.x, tip.y - tail.y);
            const double ux = (tip.x - tail.x) / length, uy = (tip.y - tail.y) / length;
            // Three units back from the tip the head is 1.5 units either side of the
            // line; three units on from the tail only the line is there.
            auto inked = [&](Point32 from, double along, double across) {
                const platform::Point p = pixel(from.x + along * ux - across * uy, from.y + along * uy + across * ux);
                return Navy(image.Pixel(p.x, p.y));
            };
            EXPECT_EQ(inked(tip, -3, 1), shown);
            EXPECT_EQ(inked(tip, -3, -1), shown);
            EXPECT_EQ(inked(tail, length / 2, 0), shown);
            EXPECT_FALSE(inked(tail, 3, 1));
            EXPECT_FALSE(inked(tail, 3, -1));
        }
    };

    // No arrows before a run.
    check(view->Grab(), false);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdTransient));
    CG2DFrame* analysis = ActiveAnalysisWindow();
    ASSERT_NE(analysis, nullptr);
    ASSERT_TRUE(analysis->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    window->Activate();
    platform::Application::PumpMessages();
    ASSERT_FALSE(view->values.empty());
    // The run's currents: 5 mA through each resistor, R2's counted from its grounded pin.
    for (const OperatingPointEntry& e : view->values) {
        const CircuitObject* part = view->ValueTextPart(e);
        const AttrNode* name = part ? const_cast<CircuitObject*>(part)->FindAttr(ATTR_PART) : nullptr;
        if (!(e.flags & VE_CURRENT) || !name || name->value[0] != 'R') continue;
        EXPECT_NEAR(e.a, name->value == "R2" ? -5e-3 : 5e-3, 1e-6) << name->value;
    }
    check(view->Grab(), false);

    ASSERT_TRUE(Toggle(kCmdShowCurrents));
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_current_arrows.png")));
    check(image, true);

    ASSERT_FALSE(Toggle(kCmdShowCurrents));
    check(view->Grab(), false);
}
