// The digital display of a schematic after a transient run, as a user sees it: digital
// wires in the colour of their node's level, node labels and hover texts giving the level
// letter, LEDs lit in their level's colour, seven-segment displays lighting the segments
// whose inputs are high, and a digital switch that a click flips during the analysis,
// its blade drawn closed, its output high in the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "netlist/netlist_circuit.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/animate_options_dialog.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "schematic/part_painting.h"
#include "schematic/schematic_view.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "sim/analysis/animate.h"
#include "sim/digital/digital_state.h"
#include "sim/analysis/transient.h"
#include "sim/engine/solver_state.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace digital_display {

platform::Image Repainted(CCirDraw& view) {
    view.Invalidate();
    platform::Application::PumpMessages();
    return view.Grab();
}

// The client pixel of a world point (grid x 8) in the main pane.
platform::Point Pixel(CCirDraw& view, int32_t x, int32_t y) {
    const PageRecord& page = view.document->pages.at(0);
    const int pane = CCirDraw::kMainPane;
    const platform::Rect r = view.PaneRect(pane);
    return {r.left + static_cast<int>((x - page.scrollX[pane]) / page.zoom[pane]),
            r.top + static_cast<int>((y - page.scrollY[pane]) / page.zoom[pane])};
}

platform::Color LevelColour(const CircuitDocument& doc, int state) {
    return DefaultPaletteColor(DigitalColourSlot(doc, state));
}

struct DigitalDisplay : SchematicEditor {};


// The mixed-signal sample after Transient and Run from the main frame: every wire of a
// digital node is drawn in the colour of its node's level (the analog ones in the wire
// colour), the node labels of Node Voltages / States carry the level letters, and the
// hover text of a digital wire names its state.
TEST_F(DigitalDisplay, MixedSampleShowsItsLevelsAfterARun) {
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "mixed_signal.cir", folder / "mixed_signal.cir");
    CMDIFrame* window = OpenWithFileOpen(folder / "mixed_signal.cir");
    ASSERT_NE(window, nullptr);
    view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    // Before a run no state is known.
    EXPECT_FALSE(view->DigitalStatesShown());
    RunTransient(*window);
    ASSERT_TRUE(view->DigitalStatesShown());
    // The wires without node labels over them, then with Node Voltages / States on.
    if (view->viewOptions & kViewNodeVoltages) { ASSERT_TRUE(frame.ExecuteCommand(kCmdViewNodeVoltages)); }
    ASSERT_FALSE(view->viewOptions & kViewNodeVoltages);
    const platform::Image image = Repainted(*view);

    // The wires of the digital nodes (between the inverters, and from the second one to
    // the resistor): the compile knows them digital.
    int digitalWires = 0;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_WIRE) continue;
        // A pixel of the wire between its ends (away from the pins' dots).
        const platform::Point a = Pixel(*view, o->coords[0] * 8, o->coords[1] * 8);
        const platform::Point b = Pixel(*view, o->coords[2] * 8, o->coords[3] * 8);
        const platform::Point mid{(3 * a.x + b.x) / 4, (3 * a.y + b.y) / 4};
        const int state = view->DigitalNodeState(o->pinNodes.at(0));
        if (state < 0) {
            EXPECT_EQ(image.Pixel(mid.x, mid.y), DefaultPaletteColor(view->document->appearance.wireColour));
            continue;
        }
        ++digitalWires;
        bool found = false;
        for (int d = -1; d <= 1 && !found; ++d)
            found = image.Pixel(mid.x + (a.y == b.y ? 0 : d), mid.y + (a.y == b.y ? d : 0)) ==
                    LevelColour(*view->document, state);
        EXPECT_TRUE(found) << "wire at " << o->coords[0] << "," << o->coords[1];
        // Its hover text says the state.
        const std::string hover = view->OnToolTip(mid);
        EXPECT_NE(hover.find(std::string("State=") + kLevelLetters[DigitalStateLevel(state)]), std::string::npos)
            << hover;
    }
    EXPECT_GE(digitalWires, 2);

    // The node labels: the digital nodes' letters beside the analog voltages.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdViewNodeVoltages));
    ASSERT_TRUE(view->viewOptions & kViewNodeVoltages);
    EXPECT_TRUE(Repainted(*view).SavePng(PngPath("schematic_digital_levels.png")));

    // Leaving the analysis leaves no levels on the drawing.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    EXPECT_FALSE(view->DigitalStatesShown());
}

// A digital switch driving an LED and segment g of a seven-segment display. Open, its
// output is 0: the LED in the level-0 colour, segment g dark. A click on the switch during
// the analysis closes it (the blade is drawn up); the next run drives 1: the LED in the
// level-1 colour, segment g lit, the other segments (unconnected) dark.
TEST_F(DigitalDisplay, SwitchLedAndSevenSegmentFollowTheRun) {
    CMDIFrame* window = nullptr;
    view = SaveAndOpen("displays.cir", [](CircuitDocument& doc) {
        doc.pages.emplace_back();
        doc.pages.back().name = "Page 1";
        schematic_test::Place(doc, "Digital Switch", 10, 10, "S1").SetAttrByName("I/O MODEL", "IO_STD");
        schematic_test::Place(doc, "Digital LED", 20, 8, "D1");
        schematic_test::Place(doc, "Seven Segment", 30, 4, "DS1");
        doc.AddWire(14, 11, 21, 11);
        doc.AddWire(21, 11, 30, 11);
        // An analog side: a battery across a resistor.
        schematic_test::Place(doc, "Battery", 10, 20, "V1", "5");
        schematic_test::Place(doc, "Resistor", 10, 20, "R1", "1k");
        schematic_test::Place(doc, "Ground", 16, 20);
        schematic_test::Place(doc, "Ground", 10, 24);
        AnalysisSetup& transient = doc.analyses[kTransient];
        transient.limits[0] = "1u";
        CurveRowRecord& row = transient.rows.emplace_back();
        row.xExpression = "T";
        row.yExpression = "T";
        row.plotGroup = '1';
    }, &window);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(window, nullptr);
    const CircuitDocument& doc = *view->document;
    RunTransient(*window);
    ASSERT_TRUE(view->DigitalStatesShown()) << (reports.texts.empty() ? std::string() : reports.texts.front());

    // World points: the LED's middle, segment g's middle, segment a's middle.
    const platform::Point led = Pixel(*view, 168, 72), segmentG = Pixel(*view, 264, 64), segmentA = Pixel(*view, 264, 36);
    const int dark = 0, lit = 9;
    platform::Image image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_displays_open.png")));
    const CircuitObject* ledPart = PartNamed(doc, "D1");
    ASSERT_NE(ledPart, nullptr);
    const int open = view->DigitalNodeState(ledPart->pinNodes.at(0));
    EXPECT_EQ(DigitalStateLevel(open), kLvl0);
    EXPECT_EQ(image.Pixel(led.x, led.y), LevelColour(doc, open));
    EXPECT_EQ(image.Pixel(segmentG.x, segmentG.y), DefaultPaletteColor(dark));

    // A click on the switch while the analysis is on: it closes.
    const CircuitObject* switchPart = PartNamed(doc, "S1");
    ASSERT_NE(switchPart, nullptr);
    // The blade's middle: up to the top lead when closed, down to the bottom one when open.
    const platform::Point up = Pixel(*view, 10 * 8 + 12, 10 * 8 + 4), down = Pixel(*view, 10 * 8 + 12, 10 * 8 + 12);
    auto inkNear = [](const platform::Image& picture, platform::Point p) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const platform::Color c = picture.Pixel(p.x + dx, p.y + dy);
                if (platform::RedOf(c) + platform::GreenOf(c) + platform::BlueOf(c) < 3 * 160) return true;
            }
        return false;
    };
    EXPECT_FALSE(inkNear(image, up));
    EXPECT_TRUE(inkNear(image, down));
    Click(12, 11);
    EXPECT_EQ(switchPart->switchState & 1, 1);
    image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_displays_closed_switch.png")));
    EXPECT_TRUE(inkNear(image, up));
    EXPECT_FALSE(inkNear(image, down));
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    window->Activate();
    image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_displays_closed.png")));
    const int closed = view->DigitalNodeState(ledPart->pinNodes.at(0));
    EXPECT_EQ(DigitalStateLevel(closed), kLvl1);
    EXPECT_EQ(image.Pixel(led.x, led.y), LevelColour(doc, closed));
    EXPECT_EQ(image.Pixel(segmentG.x, segmentG.y), DefaultPaletteColor(lit));
    EXPECT_EQ(image.Pixel(segmentA.x, segmentA.y), DefaultPaletteColor(dark));
}

// A click on the digital switch while the run waits at an animation step: the LED's node
// takes the new level one maximum step after the time of that point, not at once, and the
// run goes on to its end.
TEST_F(DigitalDisplay, ASwitchClickedDuringTheRunActsOneMaximumStepLater) {
    CMDIFrame* window = nullptr;
    view = SaveAndOpen("switch_run.cir", [](CircuitDocument& doc) {
        doc.pages.emplace_back();
        doc.pages.back().name = "Page 1";
        schematic_test::Place(doc, "Digital Switch", 10, 10, "S1").SetAttrByName("I/O MODEL", "IO_STD");
        schematic_test::Place(doc, "Digital LED", 20, 8, "D1");
        doc.AddWire(14, 11, 21, 11);
        schematic_test::Place(doc, "Battery", 10, 20, "V1", "5");
        schematic_test::Place(doc, "Resistor", 10, 20, "R1", "1k");
        schematic_test::Place(doc, "Ground", 16, 20);
        schematic_test::Place(doc, "Ground", 10, 24);
        AnalysisSetup& transient = doc.analyses[kTransient];
        transient.limits[0] = "200n";
        CurveRowRecord& row = transient.rows.emplace_back();
        row.xExpression = "T";
        row.yExpression = "T";
        row.plotGroup = '1';
    }, &window);
    ASSERT_NE(view, nullptr);
    const CircuitObject* led = PartNamed(*view->document, "D1");
    ASSERT_NE(led, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        platform::automation::ClickItem(d, CAnimateOptionsDlg::kWaitForKeyPress);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(17177));  // Transient/Animate Options...

    struct Seen {
        double time;
        int level;
    };
    std::vector<Seen> seen;
    double clickedAt = -1, maxStep = 0;
    bool started = false;
    std::function<void()> step = [&] {
        if (Shell.runInProgress) started = true;
        else if (started) return;
        if (Shell.runInProgress && Shell.runPaused) {
            if (seen.size() > 1000) {  // never loop for ever
                ActiveAnalysisWindow()->ExecuteCommand(kCmdStopRun);
                return;
            }
            window->Activate();
            seen.push_back({ob7::Run.time, DigitalStateLevel(view->DigitalNodeState(led->pinNodes.at(0)))});
            if (clickedAt < 0 && ob7::Run.time > 50e-9) {
                clickedAt = ob7::Run.time;
                maxStep = Transient.max_step;
                Click(12, 11);  // the switch closes
            }
            frame.ExecuteCommand(kCmdResumeRun);  // Ctrl+SPACE
        }
        platform::Application::Instance()->Post(step);
    };
    platform::Application::Instance()->Post(step);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    Animate = {};
    ASSERT_GT(clickedAt, 0);
    ASSERT_GT(maxStep, 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_GT(seen.back().time, 190e-9);  // the run went on to its end
    for (const Seen& s : seen) {
        if (s.time < clickedAt + maxStep - 1e-12) {
            EXPECT_EQ(s.level, kLvl0) << s.time;
        }
        if (s.time > clickedAt + maxStep - 1e-12) {
            EXPECT_EQ(s.level, kLvl1) << s.time;
        }
    }
}

// Animation, as a user steps through a run: with "Wait for Key Press" the transient of the
// mixed-signal sample stops at every point and the schematic shows that point. The wire
// between the inverters takes the colour of its node's level at that point, which follows
// the sine at the input: near the sine's top (the input above 4 V) the middle node is 0,
// near its bottom (below 0.5 V) it is 1. Ctrl+SPACE goes on from point to point; Stop
// ends the run once both were seen.
TEST_F(DigitalDisplay, LevelsFollowTheAnimatedPoint) {
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "mixed_signal.cir", folder / "mixed_signal.cir");
    CMDIFrame* window = OpenWithFileOpen(folder / "mixed_signal.cir");
    ASSERT_NE(window, nullptr);
    view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    if (view->viewOptions & kViewNodeVoltages) { ASSERT_TRUE(frame.ExecuteCommand(kCmdViewNodeVoltages)); }
    const CircuitObject *input = nullptr, *middle = nullptr;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_WIRE) continue;
        if (o->coords[0] == 8 && o->coords[1] == 12 && o->coords[2] == 12) input = o.get();
        if (o->coords[0] == 23 && o->coords[1] == 12 && o->coords[2] == 27) middle = o.get();
    }
    ASSERT_TRUE(input && middle);

    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    // Animate Options stands in the analysis's own menu, the one on the bar now.
    platform::Menu::Item* item = nullptr;
    platform::Menu& bar = frame.MainMenu();
    for (int i = 0; i < bar.Count() && !item; ++i)
        if (bar.At(i).text == "&Transient" && bar.At(i).popup) {
            frame.OnInitMenuPopup(*bar.At(i).popup, i);
            frame.UpdateMenuItems(*bar.At(i).popup);
            item = bar.At(i).popup->FindItem(17177);
        }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "&Animate Options...");
    EXPECT_FALSE(item->flags & platform::kMenuGrayed);
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        platform::automation::ClickItem(d, CAnimateOptionsDlg::kWaitForKeyPress);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("animate_options_from_the_analysis_menu.png")));
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(item->id));
    ASSERT_EQ(Animate.mode, AnimateMode::WaitForKeyPress);

    struct Sample {
        double input = 0;
        int state = -1;
        bool colourShown = false;
    };
    std::vector<Sample> samples;
    bool top = false, bottom = false;
    bool started = false;
    // Posted again after each pass of the message loop until the run is over: it acts at
    // the run's waits as the user does.
    std::function<void()> step = [&] {
        if (Shell.runInProgress) started = true;
        else if (started) return;
        if (Shell.runInProgress && Shell.runPaused) {
            // The point the run waits at, as the schematic shows it.
            Sample s;
            for (const NodeTableEntry& n : view->document->nodeTable)
                if (n.node == input->pinNodes.at(0)) s.input = n.value;
            s.state = view->DigitalNodeState(middle->pinNodes.at(0));
            const bool atTop = s.input > 4 && !top, atBottom = s.input < 0.5 && !bottom;
            if (atTop || atBottom) {
                const platform::Image image = view->Grab();
                const platform::Point a = Pixel(*view, 23 * 8, 12 * 8), b = Pixel(*view, 27 * 8, 12 * 8);
                const platform::Point mid{(a.x + b.x) / 2, a.y};
                for (int d = -1; d <= 1 && s.state >= 0; ++d)
                    s.colourShown = s.colourShown || image.Pixel(mid.x, mid.y + d) == LevelColour(*view->document, s.state);
                EXPECT_TRUE(image.SavePng(PngPath(atTop ? "schematic_animation_top.png" : "schematic_animation_bottom.png")));
                top = top || atTop;
                bottom = bottom || atBottom;
                samples.push_back(s);
            }
            if (top && bottom) {
                ActiveAnalysisWindow()->ExecuteCommand(kCmdStopRun);
                return;
            }
            frame.ExecuteCommand(kCmdResumeRun);  // Ctrl+SPACE
        }
        platform::Application::Instance()->Post(step);
    };
    platform::Application::Instance()->Post(step);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    Animate = {};
    ASSERT_TRUE(top && bottom) << samples.size();
    for (const Sample& s : samples) {
        EXPECT_EQ(DigitalStateLevel(s.state), s.input > 4 ? kLvl0 : kLvl1) << s.input;
        EXPECT_TRUE(s.colourShown) << s.input;
    }
}

}  // namespace digital_display
