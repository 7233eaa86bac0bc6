// Dynamic DC as the user reaches it: Analysis/Dynamic DC (Alt+4) on the amplifier shows
// its bias point; the Down arrow on a selected resistor steps its value by its slider's
// step as one "Slider change" undo step, and every edit (keys, undo, the attribute
// dialog) solves again. The voltages are ngspice 39's operating points of the same
// circuit with each value ("V2 VCC 0 12; R1 VCC BASE r; R2 BASE 0 10k; Q1 COLL BASE
// EMIT QN; RC VCC COLL 4.7k; RE EMIT 0 1k; .op").
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/settings_profile.h"
#include "app/track_pane.h"
#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "platform/image.h"
#include "foundation/numbers.h"
#include "schematic/object_bounds.h"
#include "schematic/value_texts.h"
#include "schematic_drawing.h"
#include "sample_schematic.h"

using namespace ob7;
using platform::MouseAction;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdDynamicDC = 17607;

struct Bias {
    double base, coll, emit;
};
constexpr Bias kR1At47k{2.050235, 5.509783, 1.387571};
constexpr Bias kR1At46k9{2.053806, 5.493413, 1.391072};
constexpr Bias kR1At33k{2.712650, 2.464190, 2.039066};

class DynamicDC : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        OpenSample("bjt_amplifier.cir");
        if (HasFatalFailure()) return;
        SelectMode();
    }
    void TearDown() override {
        if (Shell.dynamicDC) frame.ExecuteCommand(kCmdDynamicDC);
        Preferences.showSlider = 0;
        SchematicEditor::TearDown();
    }
    double NodeVolts(const char* label) {
        for (const auto& t : view->document->gridTexts)
            if (t->text == label)
                for (const NodeTableEntry& n : view->document->nodeTable)
                    if (n.node == t->node && n.kind == 0) return n.value;
        return std::nan("");
    }
    void ExpectBias(const Bias& b, const char* when) {
        EXPECT_NEAR(NodeVolts("BASE"), b.base, 1e-4 * b.base) << when;
        EXPECT_NEAR(NodeVolts("COLL"), b.coll, 1e-4 * b.coll) << when;
        EXPECT_NEAR(NodeVolts("EMIT"), b.emit, 1e-4 * b.emit) << when;
    }
    std::string Value(const char* part) {
        const AttrNode* a = const_cast<CircuitObject*>(Part(part))->FindAttr(ATTR_VALUE);
        return a ? a->value : "<none>";
    }
    std::string PngPath(const std::string& name) {
        fs::create_directories("png");
        return (fs::current_path() / "png" / name).string();
    }
};

TEST_F(DynamicDC, MenuShowsTheBiasPointAndEveryEditSolvesAgain) {
    ASSERT_FALSE(Shell.dynamicDC);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    EXPECT_TRUE(Shell.dynamicDC);
    platform::CommandUI ui(kCmdDynamicDC);
    frame.RouteUpdate(ui);
    EXPECT_EQ(ui.Checked(), 1);
    EXPECT_TRUE(view->viewOptions & kViewNodeVoltages);
    ExpectBias(kR1At47k, "on");

    // R1 selected: its slider runs 0..47k (no limits of its own: the value is the top), so
    // Up changes nothing and Down steps by 100.
    Click(26, 8);
    ASSERT_TRUE(Part("R1")->state & 1);
    Key(platform::key::kUp);
    EXPECT_EQ(Value("R1"), "47k");
    Key(platform::key::kDown);
    EXPECT_EQ(Value("R1"), "46900");
    EXPECT_EQ(view->CurrentUndo()->label, "Slider change");
    ExpectBias(kR1At46k9, "after Down");
    Menu(kCmdUndoMenu);
    platform::Application::PumpMessages();
    EXPECT_EQ(Value("R1"), "47k");
    ExpectBias(kR1At47k, "after Undo");

    // The attribute dialog's OK is an edit like any other.
    SetValue(26, 8, "33k");
    platform::Application::PumpMessages();
    ExpectBias(kR1At33k, "after the dialog");

    // Off: the values go; the arrows change nothing.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    EXPECT_FALSE(Shell.dynamicDC);
    EXPECT_FALSE(view->viewOptions & kViewNodeVoltages);
    Click(26, 8);
    Key(platform::key::kUp);
    EXPECT_EQ(Value("R1"), "33k");
}

// In Dynamic DC the status bar says over the drawing how values change: by the sliders,
// or with a resistor or battery selected by the arrow keys; outside it, "Drawing area".
TEST_F(DynamicDC, ThePromptOverTheDrawingSaysHowValuesChange) {
    frame.CreateStatusBar(true);
    const auto hover = [this](int gx, int gy) {
        platform::Window::SetCursorPos(view->ClientToScreen(At(gx, gy)));
        UpdateTrackPane(frame);
        return frame.PaneText(kPanePrompt);
    };
    EXPECT_EQ(hover(2, 2), "Drawing area");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    EXPECT_EQ(hover(2, 2), "Use the sliders to change the part value, or select a battery or resistor and use cursor keys.");
    Click(26, 8);  // R1
    ASSERT_TRUE(Part("R1")->state & 1);
    EXPECT_EQ(hover(2, 2), "Use the cursor Up Arrow and Down Arrow keys to increment the part value.");
}

// With Current, Power and Condition switched on in Dynamic DC, the transistor shows its
// three pin currents, the power it dissipates and its region, as after a run. ngspice 39
// (the deck above with R1 47k, .op): @q1[ib] = 6.676665u, @q1[ic] = 1.381531m,
// @q1[ie] = -1.38821m, @q1[p] = 5.699387m; Vbe 0.66 V and Vbc -3.46 V: forward active.
TEST_F(DynamicDC, TheTransistorShowsItsCurrentsPowerAndRegion) {
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    for (int option : {219, 220, 222}) ASSERT_TRUE(frame.ExecuteCommand(option)) << option;  // Options/View
    platform::Application::PumpMessages();
    const CircuitObject* q1 = Part("Q1");
    ASSERT_NE(q1, nullptr);
    std::vector<std::string> texts;
    for (const OperatingPointEntry& e : view->Values())
        if (view->ValueTextPart(e) == q1)
            texts.push_back(ValueEntryText(e, true, true, true, view->valueDigits, view->valueStyle));
    ASSERT_EQ(texts.size(), 4u);
    const double currents[] = {6.676665e-6, 1.381531e-3, 1.38821e-3};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(ParseNumber(texts[static_cast<size_t>(k)].c_str(), nullptr), currents[k], 2e-3 * currents[k])
            << texts[static_cast<size_t>(k)];
    const std::string& power = texts[3];
    ASSERT_EQ(power.rfind("pd=", 0), 0u) << power;
    EXPECT_NEAR(ParseNumber(power.c_str() + 3, nullptr), 5.699387e-3, 2e-3 * 5.699387e-3) << power;
    EXPECT_EQ(power.substr(power.find("\r\n") + 2), "LIN") << power;
    EXPECT_TRUE(view->Grab().SavePng(PngPath("dynamic_dc_transistor_values.png")));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// R1's current hidden with the Current box of its attribute dialog comes back at once
// with Edit/Change/Reset Node Positions, which shows every part's values again:
// (12 - 2.050235) / 47k = 211.697u.
TEST_F(DynamicDC, ResetNodePositionsShowsAHiddenCurrentAgain) {
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    ASSERT_TRUE(frame.ExecuteCommand(219));  // Options/View/Current
    platform::Application::PumpMessages();
    auto r1Current = [&] {
        for (const OperatingPointEntry& e : view->Values())
            if (view->ValueTextPart(e) == Part("R1") && (e.flags & VE_CURRENT))
                return ValueEntryText(e, true, true, true, view->valueDigits, view->valueStyle);
        return std::string("<none>");
    };
    EXPECT_NEAR(ParseNumber(r1Current().c_str(), nullptr), 211.697e-6, 1e-3 * 211.697e-6) << r1Current();
    bool opened = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        opened = d.Template().id == kAttrDlgTemplate;
        EXPECT_EQ(d.IsButtonChecked(kIdCurrents), 1);
        automation::ClickItem(d, kIdCurrents);
        automation::ClickItem(d, 1);
        return 1;
    });
    DoubleClick(26, 8);
    ASSERT_TRUE(opened);
    platform::Application::PumpMessages();
    EXPECT_EQ(r1Current(), "");
    ASSERT_TRUE(frame.ExecuteCommand(17456));  // Edit/Change/Reset Node Positions
    platform::Application::PumpMessages();
    EXPECT_TRUE(Part("R1")->showCurrent);
    EXPECT_NEAR(ParseNumber(r1Current().c_str(), nullptr), 211.697e-6, 1e-3 * 211.697e-6) << r1Current();
}

// A node label dragged aside keeps its place through the solves that follow each edit;
// a second schematic brought to the top is the one solved after its edits; leaving
// Dynamic DC takes the values off both. A model library window is disabled meanwhile.
TEST_F(DynamicDC, LabelsKeepTheirPlacesAndLeavingClearsEverySchematic) {
    fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "SAMPLE.LBR", folder / "models.LBR");
    CMDIFrame* library = OpenWithFileOpen(folder / "models.LBR");
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(library->kind, kDrawModelLibrary);
    EXPECT_TRUE(library->IsEnabled());
    view->frame->Activate();
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    EXPECT_FALSE(library->IsEnabled());
    platform::Application::PumpMessages();
    view->Invalidate();
    platform::Application::PumpMessages();
    // Every node of the amplifier has a name, which shows its voltage: the labels that
    // can be dragged are those of Options/View/Node Numbers.
    ASSERT_TRUE(frame.ExecuteCommand(17403));
    view->Invalidate();
    platform::Application::PumpMessages();
    const auto dragged = std::find_if(view->nodeLabelBoxes.begin(), view->nodeLabelBoxes.end(),
                                      [](const NodeLabelBox& b) { return !b.belowName; });
    ASSERT_NE(dragged, view->nodeLabelBoxes.end());
    const NodeLabelBox label = *dragged;
    // The middle of the label where it is drawn, clear of the pin at its node's point.
    const platform::Point origin = At(0, 0);
    const double zoom = view->document->pages.at(0).zoom[CCirDraw::kMainPane];
    const platform::Point middle{origin.x + static_cast<int>((label.box.left + label.box.right) / 2 / zoom),
                                 origin.y + static_cast<int>((label.box.top + label.box.bottom) / 2 / zoom)};
    ASSERT_EQ(view->HitTestNodeLabel(middle), label.node);
    Mouse(MouseAction::LeftDown, middle, platform::kLeftButton);
    Mouse(MouseAction::Move, {middle.x + 20, middle.y + 30}, platform::kLeftButton);
    Mouse(MouseAction::LeftUp, {middle.x + 20, middle.y + 30}, 0);
    platform::Application::PumpMessages();
    const NodeTableEntry moved = view->document->nodeTable[static_cast<size_t>(label.node)];
    EXPECT_NE(moved.dx, 0);
    Click(26, 8);
    Key(platform::key::kDown);
    EXPECT_EQ(Value("R1"), "46900");
    ExpectBias(kR1At46k9, "after Down");
    EXPECT_EQ(view->document->nodeTable[static_cast<size_t>(label.node)].dx, moved.dx);
    EXPECT_EQ(view->document->nodeTable[static_cast<size_t>(label.node)].dy, moved.dy);

    CCirDraw* first = view;
    CMDIFrame* second = OpenWithFileOpen(folder / "samples" / "rc_filter.cir");
    ASSERT_NE(second, nullptr);
    view = dynamic_cast<CCirDraw*>(second->draw);
    ASSERT_NE(view, nullptr);
    SelectMode();
    // An edit there (Undo of nothing, then a value through the dialog) solves it.
    const CircuitObject* r = nullptr;
    for (const auto& o : view->document->objects)
        if (o->def && o->def->type == CT_RESISTOR) r = o.get();
    ASSERT_NE(r, nullptr);
    const Rect32 b = ObjectBounds(*r);
    SetValue((b.left + b.right) / 16, (b.top + b.bottom) / 16, "2k");
    platform::Application::PumpMessages();
    EXPECT_FALSE(view->Values().empty());
    EXPECT_FALSE(first->Values().empty());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    EXPECT_FALSE(Shell.dynamicDC);
    for (CCirDraw* v : {first, view}) {
        EXPECT_TRUE(v->Values().empty());
        EXPECT_FALSE(v->viewOptions & kViewNodeVoltages);
    }
    EXPECT_TRUE(library->IsEnabled());
}

// On a desktop the windowing and font libraries leave floating-point status flags raised
// (an invalid operation of their own arithmetic) while schematics are opened and drawn.
// The first solve of Dynamic DC after that is the circuit's alone: the amplifier, opened
// after the inverters, shows its own bias point at once, with no message.
TEST_F(DynamicDC, FirstSolveIgnoresFaultsLeftByTheDesktop) {
    ASSERT_NE(OpenWithFileOpen(folder / "samples" / "cmos_inverters.cir"), nullptr);
    std::feraiseexcept(FE_INVALID);  // what the desktop leaves behind between the opens
    CMDIFrame* amplifier = OpenWithFileOpen(folder / "samples" / "bjt_amplifier.cir");
    ASSERT_EQ(amplifier, view->frame);
    std::feraiseexcept(FE_INVALID);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    ExpectBias(kR1At47k, "first solve");
    EXPECT_FALSE(view->Values().empty());
}

// An edit that leaves the circuit unsolvable (R1 = "abc", an unknown name) is reported, and
// the drawing no longer shows the voltages of the solution before it; Undo solves again.
TEST_F(DynamicDC, AFailedSolveShowsNoOldVoltages) {
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    ExpectBias(kR1At47k, "on");
    // The BASE label's voltage box, beside its name: above or below it, as the font's
    // metrics leave room.
    const GridText* base = nullptr;
    for (const auto& t : view->document->gridTexts)
        if (t->text == "BASE") base = t.get();
    ASSERT_NE(base, nullptr);
    auto boxedBelowBase = [&](const platform::Image& image) {
        const PageRecord& page = view->document->pages.at(0);
        const platform::Rect r = view->PaneRect(CCirDraw::kMainPane);
        const int x = r.left + static_cast<int>((base->x * 8 - page.scrollX[CCirDraw::kMainPane]) / page.zoom[CCirDraw::kMainPane]);
        const int y = r.top + static_cast<int>((base->y * 8 - page.scrollY[CCirDraw::kMainPane]) / page.zoom[CCirDraw::kMainPane]);
        int red = 0;
        for (int dy = -40; dy < 40; ++dy)
            for (int dx = -10; dx < 60; ++dx) {
                const platform::Color c = image.Pixel(x + dx, y + dy);
                if (platform::RedOf(c) > 150 && platform::GreenOf(c) < 80 && platform::BlueOf(c) < 80) ++red;
            }
        return red;
    };
    view->Invalidate();
    platform::Application::PumpMessages();
    EXPECT_GT(boxedBelowBase(view->Grab()), 10);  // the red box of 2.05 V
    SetValue(26, 8, "abc");
    platform::Application::PumpMessages();
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.back().find("ABC"), std::string::npos) << reports.texts.back();
    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image failed = view->Grab();
    EXPECT_TRUE(failed.SavePng(PngPath("dynamic_dc_failed_solve.png")));
    EXPECT_EQ(boxedBelowBase(failed), 0);
    reports.texts.clear();
    Menu(kCmdUndoMenu);
    platform::Application::PumpMessages();
    ExpectBias(kR1At47k, "after Undo");
    view->Invalidate();
    platform::Application::PumpMessages();
    EXPECT_GT(boxedBelowBase(view->Grab()), 10);
}

// Dynamic DC solves the schematic in the front window; bringing another schematic to the
// front solves that one, so its values show without an edit first.
TEST_F(DynamicDC, TheSchematicBroughtToTheFrontIsSolved) {
    CMDIFrame* filter = OpenWithFileOpen(folder / "samples" / "rc_filter.cir");
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter, view->frame);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    EXPECT_TRUE(view->Values().empty());  // behind: not solved yet
    view->frame->Activate();
    platform::Application::PumpMessages();
    ExpectBias(kR1At47k, "brought to the front");
    EXPECT_FALSE(view->Values().empty());
}

// With Show Slider on, V2 (12 V, no limits: 0..12) carries a vertical slider; a click in
// the middle of its track sets about 6 V, in steps of 0.1, and the bias follows.
TEST_F(DynamicDC, AClickOnASliderSetsTheValueFromThePoint) {
    Preferences.showSlider = 1;
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    platform::Application::PumpMessages();
    CircuitObject* v2 = const_cast<CircuitObject*>(Part("V2"));
    ASSERT_NE(v2, nullptr);
    ASSERT_TRUE(view->ExecuteCommand(kCmdShowCurrents));  // View/Current: the currents too
    platform::Application::PumpMessages();
    const Rect32 area = view->SliderArea(*v2);
    ASSERT_LT(area.left, area.right);
    EXPECT_EQ(area.bottom - area.top, 48);
    EXPECT_TRUE(view->Grab().SavePng(PngPath("dynamic_dc_sliders.png")));
    const double baseBefore = NodeVolts("BASE");
    Click((area.left + area.right) / 16, (area.top + area.bottom) / 16);
    const double volts = std::stod(Value("V2"));
    EXPECT_NEAR(volts, 6, 0.3);
    EXPECT_NEAR(volts * 10, std::round(volts * 10), 1e-9);
    EXPECT_EQ(view->CurrentUndo()->label, "Slider change");
    // Half the supply, about half the base bias.
    EXPECT_NEAR(NodeVolts("BASE") / baseBefore, volts / 12, 0.05);
    EXPECT_TRUE(view->Grab().SavePng(PngPath("dynamic_dc_slider_moved.png")));
}

TEST(SliderStep, IsTheDecadeBelowTwoPercentOfTheRange) {
    const struct {
        double range, step;
    } cases[] = {{10, 0.1}, {1000, 10}, {47000, 100}, {12, 0.1}, {-10, -0.1}, {0, 0}, {1, 0.01}};
    for (const auto& c : cases) EXPECT_NEAR(SliderStep(c.range), c.step, 1e-12 * std::fabs(c.range)) << c.range;
}

}  // namespace
