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
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace current_arrows {

constexpr double kZoom = 0.5;  // drawing units a pixel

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

// An arrow of a part's shape, from its tail to its tip before turning, and whether the
// part's current runs against it.
struct ExpectedArrow {
    const char* part;
    Rect32 arrow;
    bool reversed;
};

// The arrow's filled head of size 2 (4 units long, 2 either side) stands at its tip, or
// at its tail when the current runs against it; or nothing is there when not shown.
void CheckArrow(CCirDraw& view, const platform::Image& image, const ExpectedArrow& a, bool shown) {
    SCOPED_TRACE(a.part);
    const CircuitObject* part = PartNamed(*view.document, a.part);
    ASSERT_NE(part, nullptr);
    const platform::Rect pane = view.PaneRect(CCirDraw::kMainPane);
    const Point32 origin{part->coords[0] * 8, part->coords[1] * 8};
    Point32 tail = OrientAndOffsetPoint(part->rotation, a.arrow.left, a.arrow.top, origin.x, origin.y);
    Point32 tip = OrientAndOffsetPoint(part->rotation, a.arrow.right, a.arrow.bottom, origin.x, origin.y);
    if (a.reversed) std::swap(tail, tip);
    const double length = std::hypot(tip.x - tail.x, tip.y - tail.y);
    const double ux = (tip.x - tail.x) / length, uy = (tip.y - tail.y) / length;
    // Three units back from the tip the head is 1.5 units either side of the line;
    // three units on from the tail only the line is there.
    auto inked = [&](Point32 from, double along, double across) {
        const double x = from.x + along * ux - across * uy, y = from.y + along * uy + across * ux;
        return Navy(image.Pixel(pane.left + static_cast<int>(std::lround(x / kZoom)),
                                pane.top + static_cast<int>(std::lround(y / kZoom))));
    };
    EXPECT_EQ(inked(tip, -3, 1), shown);
    EXPECT_EQ(inked(tip, -3, -1), shown);
    EXPECT_EQ(inked(tail, length / 2, 0), shown);
    EXPECT_FALSE(inked(tail, 3, 1));
    EXPECT_FALSE(inked(tail, 3, -1));
}

void KeepView(CircuitDocument& doc) {
    Looks(doc);
    PageRecord& page = doc.pages.at(0);
    page.zoom[CCirDraw::kMainPane] = kZoom;
    page.scrollX[CCirDraw::kMainPane] = page.scrollY[CCirDraw::kMainPane] = 0;
    page.hasView[CCirDraw::kMainPane] = true;
}

void AskForOnePoint(CircuitDocument& doc, const char* y) {
    AnalysisSetup& transient = doc.analyses[kTransient];
    transient.limits[0] = "1u";
    CurveRowRecord& row = transient.rows.emplace_back();
    row.xExpression = "T";
    row.yExpression = y;
    row.plotGroup = '1';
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
    AskForOnePoint(doc, "I(R1)");
    KeepView(doc);
}

// A transistor whose shape has an arrow into it beside its collector lead and one
// beside its emitter lead (clear of their current texts), biased into its active region from a 5 V source through 100k
// into its base and 1k into its collector.
constexpr Rect32 kCollectorArrow{76, 2, 76, 10}, kEmitterArrow{76, 30, 76, 22};
void DrawTransistorCircuit(CircuitDocument& doc) {
    auto shape = std::make_unique<Shape>(*FindShapeByName("NPN"));
    shape->name = "Marked NPN";
    for (const Rect32& a : {kCollectorArrow, kEmitterArrow})
        AppendObject(shape->block, MakeRectBody(a.left, a.top, a.right, a.bottom), SO_CURRENT, 0);
    shape->box = ComputeShapeBox(*shape);
    auto def = std::make_unique<ComponentDef>(*FindComponentByName("NPN", nullptr, false));
    def->name = def->shapeName = shape->name;
    def->shape = shape.get();
    ShapeLibraryTable().front().shapes.push_back(std::move(shape));
    doc.localDefinitions.push_back(std::move(def));

    CircuitObject& v1 = PlaceByPin(doc, "Voltage Source", {10, 12}, 0, "V1", "5");
    Ground(doc, PinAt(v1, 1));
    doc.AddWire(10, 12, 10, 4);
    doc.AddWire(10, 4, 21, 4);
    doc.AddWire(21, 4, 30, 4);
    doc.AddWire(21, 4, 21, 12);
    PlaceByPin(doc, "Resistor", {21, 12}, 0, "RB", "100k");
    PlaceByPin(doc, "Resistor", {30, 4}, 1, "RC", "1k");
    CircuitObject& q1 = PlaceOwnPart(doc, doc.localDefinitions.back().get(), {30, 10}, 0, "Q1", ATTR_MODEL, "QN");
    Ground(doc, PinAt(q1, 2));
    doc.text = ".MODEL QN NPN(BF=50)\r\n";
    AskForOnePoint(doc, "IC(Q1)");
    KeepView(doc);
}


// The arrow of the marked resistor runs from (12, -10) to (36, -10), first pin to
// second, turned with the part; it turns round when the part's current is negative.
TEST_F(CurrentArrows, ArrowsShowTheWayTheCurrentFlows) {
    CMDIFrame* window = nullptr;
    CCirDraw* view = SaveAndOpen("arrows.cir", DrawArrowCircuit, &window);
    ASSERT_NE(view, nullptr);
    const ExpectedArrow arrows[] = {{"R1", kMarkArrow, false}, {"R2", kMarkArrow, true}, {"R3", kMarkArrow, false}};
    auto check = [&](const platform::Image& image, bool shown) {
        for (const ExpectedArrow& a : arrows) CheckArrow(*view, image, a, shown);
    };

    // No arrows before a run.
    check(view->Grab(), false);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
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

// A part with a current at each pin: each arrow shows the current of the pin nearest
// its tip's x and its tail's y. The collector's current flows in, as its arrow points;
// the emitter's flows out, against its arrow.
TEST_F(CurrentArrows, ATransistorsArrowsShowTheirNearestPinsCurrents) {
    CMDIFrame* window = nullptr;
    CCirDraw* view = SaveAndOpen("transistor_arrows.cir", DrawTransistorCircuit, &window);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    // The pin currents of the run: into the collector, out of the emitter.
    const CircuitObject* q1 = PartNamed(*view->document, "Q1");
    ASSERT_NE(q1, nullptr);
    int pins = 0;
    for (const OperatingPointEntry& e : view->values) {
        if (view->ValueTextPart(e) != q1 || !(e.flags & VE_CURRENT)) continue;
        ++pins;
        if (e.x == PinAt(*q1, 0).x * 8 && e.y == PinAt(*q1, 0).y * 8) {
            EXPECT_GT(e.a, 1e-3);
        }
        if (e.x == PinAt(*q1, 2).x * 8 && e.y == PinAt(*q1, 2).y * 8) {
            EXPECT_LT(e.a, -1e-3);
        }
    }
    EXPECT_EQ(pins, 3);

    ASSERT_TRUE(Toggle(kCmdShowCurrents));
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_transistor_arrows.png")));
    CheckArrow(*view, image, {"Q1", kCollectorArrow, false}, true);
    CheckArrow(*view, image, {"Q1", kEmitterArrow, true}, true);
}

}  // namespace current_arrows
