// The Options/View commands of a schematic window through the main frame, and the
// operating point a Transient run from the Analysis menu leaves on the drawing: node
// voltages, currents, powers and conditions switched on by their commands, painted, given
// by the status bar for what lies under the mouse, and agreeing with ngspice 39; a failed
// start switches them off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/track_pane.h"
#include "circuit/document_files.h"
#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "schematic/object_bounds.h"
#include "schematic/schematic_view.h"
#include "diode_divider.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdTransient = 17600;

struct SchematicViewOptions : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7viewopt");
        frame.Show(true);
    }
    platform::CommandUI Update(int id) {
        platform::CommandUI ui(id);
        frame.RouteUpdate(ui);
        return ui;
    }
    // The diode divider saved and opened by File/Open: its window's frame.
    CMDIFrame* OpenDivider() {
        CMDIFrame* window = nullptr;
        SaveAndOpen("divider.cir", DrawDiodeDivider, &window);
        return window;
    }
    // A command of the schematic window through the main frame: enabled, and its check
    // mark afterwards.
    int Toggle(int command) {
        EXPECT_TRUE(Update(command).Enabled()) << command;
        EXPECT_TRUE(frame.ExecuteCommand(command)) << command;
        platform::Application::PumpMessages();
        return Update(command).Checked();
    }
};

// The pixel of a world point in the view's main pane.
platform::Point PanePixel(CCirDraw& view, int32_t x, int32_t y) {
    const PageRecord& page = view.document->pages.at(0);
    const int pane = CCirDraw::kMainPane;
    return {static_cast<int>((x - page.scrollX[pane]) / page.zoom[pane]),
            static_cast<int>((y - page.scrollY[pane]) / page.zoom[pane])};
}

// The prompt of the status bar with the mouse over a world point of the view's main pane.
std::string HoverAt(CMainFrame& frame, CCirDraw& view, Point32 world) {
    platform::Window::SetCursorPos(view.ClientToScreen(PanePixel(view, world.x, world.y)));
    UpdateTrackPane(frame);
    return frame.PaneText(kPanePrompt);
}

// A value of the hover text, "label=number".
struct HoverValue {
    const char* label;
    double value;
};

// The prompt over the middle of a part: its memo, name and component, then its values in
// turn, each within the relative tolerance, then the rest (the region).
void ExpectPartHover(CMainFrame& frame, CCirDraw& view, const char* name, const std::vector<HoverValue>& values,
                     const std::string& rest, double tolerance) {
    SCOPED_TRACE(name);
    const CircuitObject* part = PartNamed(*view.document, name);
    ASSERT_NE(part, nullptr);
    const Rect32 b = ObjectBounds(*part);
    const std::string text = HoverAt(frame, view, {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    const std::string head = part->def->memo + ":" + name + " " + part->def->name + " ";
    ASSERT_EQ(text.rfind(head, 0), 0u) << text;
    std::istringstream words(text.substr(head.size()));
    for (const HoverValue& v : values) {
        std::string word;
        words >> word;
        const size_t equals = word.find('=');
        ASSERT_EQ(word.substr(0, equals), v.label) << text;
        EXPECT_NEAR(ParseNumber(word.substr(equals + 1).c_str(), nullptr), v.value, tolerance * v.value) << text;
    }
    std::string left;
    std::getline(words, left);
    EXPECT_EQ(left, rest) << text;
}

}  // namespace

TEST_F(SchematicViewOptions, TransientRunShowsItsOperatingPointThroughTheViewCommands) {
    CMDIFrame* window = OpenDivider();
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);

    // No values before an analysis: their switches are greyed.
    for (int command : {kCmdViewNodeVoltages, kCmdShowCurrents, kCmdShowPower, kCmdShowConditions})
        EXPECT_FALSE(Update(command).Enabled()) << command;

    // Transient from the Analysis menu, Run in its window.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdTransient));
    CG2DFrame* analysis = ActiveAnalysisWindow();
    ASSERT_NE(analysis, nullptr);
    ASSERT_TRUE(analysis->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    ASSERT_FALSE(view->values.empty());

    // The schematic window active again, each switch goes on with its check mark.
    window->Activate();
    platform::Application::PumpMessages();
    for (int command : {kCmdViewNodeVoltages, kCmdShowCurrents, kCmdShowPower, kCmdShowConditions}) {
        EXPECT_EQ(Update(command).Checked(), 0) << command;
        EXPECT_EQ(Toggle(command), 1) << command;
    }
    EXPECT_TRUE(view->viewOptions & kViewNodeVoltages);
    EXPECT_TRUE(view->showCurrents && view->showPower && view->showConditions);
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_view_options_op.png")));

    // ngspice 39 (op): V(2) = 0.6907459, i(v1) = -4.30925m, @r1[i] = 4.309254m,
    // @r2[i] = 345.3729u, @r1[p] = 18.56967m, @r2[p] = 238.5649u. The diode's current by
    // the node's balance, 3.963881m (its @d1[id] is that of the iteration before the last),
    // its power V(2) times that, and the source's 5 V times its current. R1 shares a node
    // of two pins with V1, which shows the current.
    struct Shown {
        const char* part;
        bool current;
        const char* prefix;
        double value;
    } const shown[] = {
        {"V1", true, "", 4.309254e-3},     {"R2", true, "", 3.453729e-4},    {"D1", true, "", 3.963881e-3},
        {"V1", false, "pg=", 21.54627e-3}, {"R1", false, "pd=", 18.56967e-3}, {"R2", false, "pd=", 2.385649e-4},
        {"D1", false, "pd=", 2.738107e-3},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(std::string(s.part) + (s.current ? " current" : " power"));
        const CircuitObject* part = PartNamed(*view->document, s.part);
        const auto e = std::find_if(view->values.begin(), view->values.end(), [&](const OperatingPointEntry& v) {
            return view->ValueTextPart(v) == part && ((v.flags & VE_CURRENT) != 0) == s.current;
        });
        ASSERT_NE(e, view->values.end());
        const std::string text = ValueEntryText(*e, true, true, true, view->valueDigits, view->valueStyle);
        ASSERT_EQ(text.rfind(s.prefix, 0), 0u) << text;
            EXPECT_NEAR(ParseNumber(text.substr(std::string(s.prefix).size()).c_str(), nullptr), s.value, 5e-3 * s.value)
            << text;
        // Painted: its box was drawn, framed in its font's colour unless a box drawn later
        // (the diode's powers over its current) covers the corner.
        ASSERT_GT(e->rect.right, e->rect.left);
        const bool covered = std::any_of(e + 1, view->values.end(), [&](const OperatingPointEntry& later) {
            return later.rect.left <= e->rect.left && e->rect.left <= later.rect.right &&
                   later.rect.top <= e->rect.top && e->rect.top <= later.rect.bottom;
        });
        const platform::Point corner = PanePixel(*view, e->rect.left, e->rect.top);
        int framed = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                framed += image.Pixel(corner.x + dx, corner.y + dy) ==
                          DefaultPaletteColor(s.current ? kCurrentSlot : kPowerSlot);
        EXPECT_EQ(framed > 0, !covered);
        if (std::string(s.part) == "D1" && !s.current) {
            EXPECT_NE(text.find("\r\nON"), std::string::npos) << text;
        }
    }
    const auto r1 = std::find_if(view->values.begin(), view->values.end(), [&](const OperatingPointEntry& v) {
        return view->ValueTextPart(v) == PartNamed(*view->document, "R1") && (v.flags & VE_CURRENT);
    });
    ASSERT_NE(r1, view->values.end());
    EXPECT_TRUE(r1->flags & VE_DUPLICATE);
    bool mid = false;
    for (const NodeTableEntry& n : view->document->nodeTable)
        mid = mid || (n.node > 0 && std::fabs(n.value - 0.6907459) < 1e-4);
    EXPECT_TRUE(mid);

    // Currents off: their boxes go at the next painting, the powers stay.
    EXPECT_EQ(Toggle(kCmdShowCurrents), 0);
    view->Grab();
    for (const OperatingPointEntry& e : view->values)
        EXPECT_EQ(e.rect.right > e.rect.left, !(e.flags & VE_CURRENT) && !(e.flags & VE_POWER_OFF)) << e.flags;

    // The analysis ended, the values' switches are greyed again.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    window->Activate();
    for (int command : {kCmdViewNodeVoltages, kCmdShowCurrents, kCmdShowPower, kCmdShowConditions})
        EXPECT_FALSE(Update(command).Enabled()) << command;
}

TEST_F(SchematicViewOptions, EachViewCommandFlipsItsOptionWithItsCheckMark) {
    CMDIFrame* window = OpenDivider();
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    CircuitDocument& doc = *view->document;
    struct Option {
        int command;
        int bit;            // of viewOptions; 0 for the title block's
        int32_t* titleBlock;
    } const options[] = {
        {kCmdViewNodeNumbers, kViewNodeNumbers, nullptr}, {kCmdViewGrid, kViewGrid, nullptr},
        {kCmdViewAttributeText, kViewAttributeText, nullptr}, {kCmdViewGridText, kViewGridText, nullptr},
        {kCmdViewPinConnections, kViewPinConnections, nullptr}, {kCmdCrossHair, kViewCrossHair, nullptr},
        {kCmdViewBorder, 0, &doc.titleBlock.border}, {kCmdViewTitle, 0, &doc.titleBlock.show},
    };
    auto isOn = [&](const Option& o) { return o.titleBlock ? *o.titleBlock != 0 : (view->viewOptions & o.bit) != 0; };
    for (const Option& o : options) {
        SCOPED_TRACE(o.command);
        const bool before = isOn(o);
        EXPECT_EQ(Update(o.command).Checked(), before ? 1 : 0);
        view->modified = 0;
        EXPECT_EQ(Toggle(o.command), before ? 0 : 1);
        EXPECT_EQ(isOn(o), !before);
        EXPECT_TRUE(view->modified);
        EXPECT_EQ(Toggle(o.command), before ? 1 : 0);
        EXPECT_EQ(isOn(o), before);
    }
    // Node numbers and the grid on: the page painted with them.
    Toggle(kCmdViewNodeNumbers);
    Toggle(kCmdViewGrid);
    EXPECT_EQ(view->viewOptions & (kViewNodeNumbers | kViewGrid), kViewNodeNumbers | kViewGrid);
    EXPECT_TRUE(view->Grab().SavePng(PngPath("schematic_view_options_grid.png")));
}

// Grid texts that begin with "=" show the value of their formula, the circuit's .DEFINE
// symbols substituted, from the moment the file opens; a node's name shows the node's
// voltage below it once a run has solved it and node voltages are switched on.
TEST_F(SchematicViewOptions, FormulaTextsShowTheirValueAndANodeNameItsVoltage) {
    CMDIFrame* window = nullptr;
    CCirDraw* view = SaveAndOpen("formulas.cir", [](CircuitDocument& doc) {
        DrawDiodeDivider(doc);
        doc.text += ".DEFINE RLOAD 2k\r\n";
        doc.AddGridText("=RLOAD/1k+1", 10, 20);
        doc.AddGridText("=(1+", 10, 24);
        doc.AddGridText("RLOAD", 10, 28);
    }, &window);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    auto text = [&](const char* content) -> const GridText& {
        for (const auto& t : view->document->gridTexts)
            if (t->text == content) return *t;
        ADD_FAILURE() << content;
        return *view->document->gridTexts.front();
    };
    const GridText& sum = text("=RLOAD/1k+1");
    EXPECT_EQ(std::strtod(sum.value.c_str(), nullptr), 3.0) << sum.value;
    EXPECT_EQ(ShownGridText(sum), "RLOAD/1k+1=" + sum.value);
    // A formula that does not compile shows why.
    const GridText& broken = text("=(1+");
    EXPECT_FALSE(broken.value.empty());
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(broken.value[0]))) << broken.value;
    EXPECT_TRUE(text("RLOAD").value.empty());
    EXPECT_TRUE(view->Grab().SavePng(PngPath("schematic_formula_texts.png")));

    // Below the node's name, node voltages on after a run: a label in the voltage colour.
    const GridText& name = text("MID");
    EXPECT_GT(name.node, 0);
    const Rect32 bounds = GridTextBounds(name);
    const platform::Point below = PanePixel(*view, bounds.left, bounds.bottom);
    const platform::Point right = PanePixel(*view, bounds.right, bounds.bottom);
    auto voltageInk = [&](const platform::Image& image) {
        int ink = 0;
        for (int y = below.y; y < below.y + 24; ++y)
            for (int x = below.x - 20; x < right.x + 20; ++x)
                ink += image.Pixel(x, y) == DefaultPaletteColor(view->document->appearance.nodeVoltageColour);
        return ink;
    };
    EXPECT_EQ(voltageInk(view->Grab()), 0);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_EQ(Toggle(kCmdViewNodeVoltages), 1);
    const platform::Image image = view->Grab();
    EXPECT_GT(voltageInk(image), 20);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_node_name_voltage.png")));
    // The run's symbols give the same value.
    EXPECT_EQ(std::strtod(sum.value.c_str(), nullptr), 3.0) << sum.value;
}

// After a run the status bar gives, over a part, its memo, name and component and then
// its values in the order of its value texts, and over a wire the node's voltage before
// its number and names; over a node's name only while grid texts are shown. The values
// agree with ngspice 39 to the 1e-3 the operating point converges to (RELTOL).
TEST_F(SchematicViewOptions, HoverTextGivesTheRunValuesOfWhatLiesUnderTheMouse) {
    frame.CreateStatusBar(true);
    CMDIFrame* window = OpenDivider();
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    const CircuitDocument& doc = *view->document;
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    ExpectPartHover(frame, *view, "V1", {{"I", 4.309254e-3}, {"PG", 21.54627e-3}}, "", 1e-3);
    ExpectPartHover(frame, *view, "R1", {{"I", 4.309254e-3}, {"PD", 18.56967e-3}}, "", 1e-3);
    ExpectPartHover(frame, *view, "R2", {{"I", 3.453730e-4}, {"PD", 2.385649e-4}}, "", 1e-3);
    ExpectPartHover(frame, *view, "D1", {{"I", 3.963881e-3}, {"PD", 2.738107e-3}}, " ON", 1e-3);
    {
        // Where the pointer rests the same text shows as a tool tip.
        const Rect32 b = ObjectBounds(*PartNamed(doc, "D1"));
        const Point32 middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        const std::string status = HoverAt(frame, *view, middle);
        const std::string tip = view->OnToolTip(PanePixel(*view, middle.x, middle.y));
        EXPECT_FALSE(tip.empty());
        EXPECT_NE(status.find(tip), std::string::npos) << status << " / " << tip;
        EXPECT_EQ(view->OnToolTip(PanePixel(*view, 2, 2)), "");
    }

    // The wire into the node's name: its voltage, then its node and the name.
    const GridText* name = nullptr;
    for (const auto& t : doc.gridTexts)
        if (t->text == "MID") name = t.get();
    ASSERT_NE(name, nullptr);
    const CircuitObject* wire = nullptr;
    for (const auto& o : doc.objects)
        if (o->kind == OK_WIRE && o->coords[2] == name->x && o->coords[1] == name->y && o->coords[3] == name->y)
            wire = o.get();
    ASSERT_NE(wire, nullptr);
    const Point32 onWire{(wire->coords[0] + wire->coords[2]) * 4, wire->coords[1] * 8};
    const std::string node = " Node= " + std::to_string(wire->pinNodes.at(0)) + " MID";
    const std::string onWireText = HoverAt(frame, *view, onWire);
    ASSERT_EQ(onWireText.rfind(" Voltage=", 0), 0u) << onWireText;
    const size_t at = onWireText.find(node);
    EXPECT_EQ(at + node.size(), onWireText.size()) << onWireText;
    EXPECT_NEAR(ParseNumber(onWireText.substr(9, at - 9).c_str(), nullptr), 0.6907459, 1e-3 * 0.6907459) << onWireText;

    // Over the name itself, clear of every object: the node while grid texts are shown.
    const Rect32 label = GridTextBounds(*name);
    Point32 onName{};
    bool clear = false;
    for (int32_t y = label.top; y < label.bottom && !clear; ++y)
        for (int32_t x = label.left; x < label.right && !clear; ++x) {
            onName = {x, y};
            clear = std::none_of(doc.objects.begin(), doc.objects.end(),
                                 [&](const auto& o) { return ObjectHitTest(*o, onName); });
        }
    ASSERT_TRUE(clear);
    EXPECT_EQ(HoverAt(frame, *view, onName), node);
    EXPECT_EQ(Toggle(kCmdViewGridText), 0);
    EXPECT_EQ(HoverAt(frame, *view, onName), "Drawing area");
}

// Node voltages, currents, powers and conditions switched on after a run stay on after
// its analysis; an analysis that then fails to start, its circuit no longer compiling,
// switches them off.
TEST_F(SchematicViewOptions, AFailedStartSwitchesTheRunValuesOff) {
    CMDIFrame* window = OpenDivider();
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const int switches[] = {kCmdViewNodeVoltages, kCmdShowCurrents, kCmdShowPower, kCmdShowConditions};
    for (int command : switches) EXPECT_EQ(Toggle(command), 1) << command;
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    window->Activate();
    for (int command : switches) EXPECT_EQ(Update(command).Checked(), 1) << command;

    view->textArea.SetText(".MODEL DX D(IS=\r\n");
    frame.ExecuteCommand(kCmdTransient);
    platform::Application::PumpMessages();
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
    EXPECT_FALSE(reports.texts.empty());
    for (int command : switches) EXPECT_EQ(Update(command).Checked(), 0) << command;
}

// Over a transistor the currents go by its pins, base, collector and emitter, as
// magnitudes: the sample amplifier's operating point after a run, against ngspice 39 (op:
// @q1[ib], @q1[ic], @q1[ie], @q1[p]) to the 1e-3 its RELTOL converges to.
TEST_F(SchematicViewOptions, HoverTextNamesATransistorsCurrentsByItsPins) {
    frame.CreateStatusBar(true);
    const fs::path path = folder / "bjt_amplifier.cir";
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "bjt_amplifier.cir", path);
    CMDIFrame* window = OpenWithFileOpen(path);
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    ExpectPartHover(frame, *view, "Q1",
                    {{"Ib", 6.676665e-6}, {"Ic", 1.381531e-3}, {"Ie", 1.38821e-3}, {"PD", 5.699387e-3}}, " LIN", 1e-3);
}

// The sample amplifier after a run with currents, powers and conditions on: every value
// box stands clear of the other boxes, of the parts and of the parts' own texts, near the
// text it belongs to; Exit Analysis greys the View items and the values go with them.
TEST_F(SchematicViewOptions, TheAmplifiersValuesStandClearOfEachOtherAndOfThePartsTexts) {
    const fs::path path = folder / "bjt_amplifier.cir";
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "bjt_amplifier.cir", path);
    CMDIFrame* window = OpenWithFileOpen(path);
    ASSERT_NE(window, nullptr);
    auto* view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    for (int command : {kCmdViewNodeVoltages, kCmdShowCurrents, kCmdShowPower, kCmdShowConditions})
        EXPECT_EQ(Toggle(command), 1) << command;
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_bjt_values.png")));

    auto meets = [](const Rect32& a, const Rect32& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    std::vector<Rect32> boxes;
    for (const OperatingPointEntry& e : view->values)
        if (e.rect.right > e.rect.left) boxes.push_back(e.rect);
    ASSERT_GE(boxes.size(), 15u);
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(meets(boxes[i], boxes[j])) << i << " " << j;
        for (const auto& o : view->document->objects) {
            if (o->kind != OK_COMPONENT) continue;
            EXPECT_FALSE(meets(boxes[i], ObjectBounds(*o))) << i;
            // No shown text of a part begins under a box.
            for (const AttrNode& a : o->attrs) {
                if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN)) continue;
                const Rect32 start{o->coords[0] * 8 + a.dx + 1, o->coords[1] * 8 + a.dy + 2,
                                   o->coords[0] * 8 + a.dx + 3, o->coords[1] * 8 + a.dy + 4};
                EXPECT_FALSE(meets(boxes[i], start)) << i << " " << a.value;
            }
        }
    }
    // Each text stays within a few grid steps of the text it belongs to.
    for (const OperatingPointEntry& e : view->values)
        if (e.rect.right > e.rect.left) {
            EXPECT_LE(std::abs(e.rect.left - e.x), 96) << e.flags;
            EXPECT_LE(std::abs(e.rect.top - e.y), 96) << e.flags;
        }

    auto ink = [&](const platform::Image& shot, int slot) {
        int n = 0;
        for (int y = 0; y < shot.Height(); ++y)
            for (int x = 0; x < shot.Width(); ++x) n += shot.Pixel(x, y) == DefaultPaletteColor(slot);
        return n;
    };
    const int currentSlot = view->document->appearance.current.color;
    const int powerSlot = view->document->appearance.powerCondition.color;
    EXPECT_GT(ink(image, currentSlot), 200);
    EXPECT_GT(ink(image, powerSlot), 200);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    window->Activate();
    EXPECT_FALSE(Update(kCmdShowCurrents).Enabled());
    const platform::Image after = view->Grab();
    EXPECT_EQ(ink(after, currentSlot), 0);
    EXPECT_EQ(ink(after, powerSlot), 0);
    EXPECT_TRUE(after.SavePng(PngPath("schematic_bjt_after_exit.png")));
}
