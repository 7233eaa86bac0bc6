// Probe mode through the main frame: Probe Transient runs the example schematics once,
// then clicks sent to the schematic view plot what is under them from the saved data:
// a wire its node's voltage, a part its current (a transistor the pin nearest the
// click), a Shift click and a second click the voltage between two nodes. The curves
// are the ones the same expressions give in a plain Transient run of the Limits dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/probe_mode.h"
#include "app/settings_profile.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/txt_edit.h"
#include "libraries/attribute_ids.h"
#include "circuit/node_numbering.h"
#include "circuit/operating_point_values.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "plots/axis_transform.h"
#include "plots/plot_view.h"
#include "schematic/attribute_dialog.h"
#include "schematic/schematic_view.h"
#include "schematic/value_texts.h"
#include "sim/analysis/simulation_data_file.h"
#include "text_circuit_frame.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace automation = platform::automation;

namespace {

using Curve = std::vector<std::pair<double, double>>;

struct ProbeRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7proberoad", platform::Rect{0, 0, 1100, 760});
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        InstallProbeCommands(frame);
        for (ProbeSettings& s : ProbeSettingsTable) s = ProbeSettings{};  // the choices outlive a run
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        automation::ClearAnswers();
        CloseFrame();
    }
    CCirDraw* OpenExample(const char* name) {
        const std::filesystem::path path = folder / name;
        std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic" / name, path);
        // The macro a circuit calls lies beside it.
        std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/divider.mac", folder / "divider.mac",
                                   std::filesystem::copy_options::skip_existing);
        automation::QueueFileDialogAnswer({path.string()});
        EXPECT_TRUE(frame.ExecuteCommand(57601));  // File/Open
        auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        return window ? dynamic_cast<CCirDraw*>(window->draw) : nullptr;
    }
    // The curves of the last run by their captions.
    // The names of the plotted curves (their Y expressions), in the order they were picked.
    static std::vector<std::string> ProbeCurveTexts() {
        std::vector<std::string> names;
        if (CAPDraw* view = ActiveAnalysisView())
            for (int c = 0; c < view->data.plottedCount; ++c) names.push_back(view->data.curves[c].caption);
        return names;
    }
    static std::map<std::string, Curve> Curves() {
        std::map<std::string, Curve> out;
        CAPDraw* view = ActiveAnalysisView();
        if (!view) return out;
        for (int c = 0; c < view->data.plottedCount; ++c) {
            Curve& curve = out[view->data.curves[c].caption];
            for (int i = 0; i <= view->data.PointCount(c); ++i) curve.emplace_back(view->data.X(c, i), view->data.Y(c, i));
        }
        return out;
    }
    // A plain run (Transient 17600, AC 17601) with the curves of the circuit's Limits dialog.
    std::map<std::string, Curve> PlainRun(int command = 17600) {
        EXPECT_TRUE(frame.ExecuteCommand(command));
        CG2DFrame* plot = ActiveAnalysisWindow();
        EXPECT_NE(plot, nullptr);
        if (!plot) return {};
        EXPECT_TRUE(plot->ExecuteCommand(kCmdRunAnalysis));
        std::map<std::string, Curve> curves = Curves();
        EndCircuitAnalysis();
        platform::Application::PumpMessages();
        return curves;
    }
    // Clicks the view at a grid point of its drawing pane.
    static void ClickGrid(CCirDraw& view, int gx, int gy, int keys = 0) {
        const platform::Point p = view.GridToPixel(CCirDraw::kMainPane, gx, gy);
        const platform::Rect r = view.PaneRect(CCirDraw::kMainPane);
        const platform::Point client{p.x + r.left, p.y + r.top};
        automation::SendMouse(view, platform::MouseAction::LeftDown, client, platform::kLeftButton | keys);
        automation::SendMouse(view, platform::MouseAction::LeftUp, client, keys);
    }
    // The middle of the longest wire of a node named by its text.
    static void ClickWireOf(CCirDraw& view, const std::string& node, int keys = 0) {
        const CircuitObject* best = nullptr;
        auto length = [](const CircuitObject& w) {
            return std::abs(w.coords[2] - w.coords[0]) + std::abs(w.coords[3] - w.coords[1]);
        };
        for (const auto& o : view.document->objects)
            if (o->kind == OK_WIRE && o->page == view.panePage[CCirDraw::kMainPane] && !o->pinNodes.empty() && o->pinNodes[0] >= 0 &&
                NodeLabelText(*view.document, o->pinNodes[0]) == node && (!best || length(*o) > length(*best)))
                best = o.get();
        ASSERT_NE(best, nullptr) << node;
        ClickGrid(view, (best->coords[0] + best->coords[2]) / 2, (best->coords[1] + best->coords[3]) / 2, keys);
    }
    static const CircuitObject* Part(CCirDraw& view, const std::string& name) {
        for (const auto& o : view.document->objects)
            if (o->kind == OK_COMPONENT)
                if (const AttrNode* a = o->FindAttr(ATTR_PART); a && a->value == name) return o.get();
        return nullptr;
    }
    static void ExpectSame(const Curve& probed, const Curve& plain, const std::string& what) {
        ASSERT_GT(plain.size(), 20u) << what;
        ASSERT_EQ(probed.size(), plain.size()) << what;
        for (size_t i = 0; i < plain.size(); ++i) {
            EXPECT_DOUBLE_EQ(probed[i].first, plain[i].first) << what << " point " << i;
            EXPECT_NEAR(probed[i].second, plain[i].second, 1e-12 + 1e-9 * std::fabs(plain[i].second)) << what << i;
        }
    }
    // The times a digital curve takes a new level, with that level.
    static std::vector<std::pair<double, int>> Transitions(const Curve& curve) {
        std::vector<std::pair<double, int>> edges;
        for (const auto& [x, y] : curve) {
            const int level = DigitalLevelOf(DigitalStateOf(y));
            if (edges.empty() || edges.back().second != level) edges.emplace_back(x, level);
        }
        return edges;
    }
    static void Command(int id) { ASSERT_TRUE(MainFrame->ExecuteCommand(id)); }
    // A click at a point of the text area, and the point of a character found by
    // clicking until the caret lands on it.
    static void Click(CTxtEdit& edit, platform::Point p, int keys = 0) {
        automation::SendMouse(edit, platform::MouseAction::LeftDown, p, platform::kLeftButton | keys);
        automation::SendMouse(edit, platform::MouseAction::LeftUp, p, keys);
    }
    static platform::Point PointOfChar(CTxtEdit& edit, int pos) {
        const int line = edit.LineFromChar(pos);
        for (int y = 1; y < 600; ++y) {
            Click(edit, {40, y});
            if (edit.LineFromChar(edit.Caret()) != line) continue;
            for (int x = 0; x < 800; ++x) {
                Click(edit, {x, y});
                if (edit.Caret() == pos) return {x, y};
            }
        }
        ADD_FAILURE() << "no point for " << pos;
        return {};
    }
    // The flags of a Probe menu item as the user sees it with the menu open.
    int MenuFlags(int id) {
        platform::Menu& bar = frame.MainMenu();
        for (int i = 0; i < bar.Count(); ++i)
            if (bar.At(i).text == "&Probe" && bar.At(i).popup) {
                platform::Menu& probe = *bar.At(i).popup;
                frame.OnInitMenuPopup(probe, i);
                frame.UpdateMenuItems(probe);
                for (int k = 0; k < probe.Count(); ++k)
                    if (probe.At(k).popup) frame.UpdateMenuItems(*probe.At(k).popup);
                if (platform::Menu::Item* item = probe.FindItem(id)) return item->flags;
            }
        ADD_FAILURE() << "no Probe menu item " << id;
        return 0;
    }
    // The plot group of each plotted curve, by caption.
    static std::map<std::string, int> Groups() {
        std::map<std::string, int> out;
        if (CAPDraw* view = ActiveAnalysisView())
            for (int c = 0; c < view->data.plottedCount; ++c) out[view->data.curves[c].caption] = view->data.curves[c].plotGroup;
        return out;
    }
    // Answers the next list-choice dialog: its caption and items are kept, the items
    // whose text starts with one of `pick` are chosen, and a PNG is written when named.
    struct ListAnswer {
        std::string caption;
        std::vector<std::string> items;
    };
    static void AnswerList(ListAnswer& seen, std::vector<std::string> pick, std::string png = {}) {
        automation::QueueModalScript([&seen, pick, png](platform::Dialog& d) {
            seen.caption = d.Text();
            for (int i = 0; i < d.ItemCount(kIdChoiceList); ++i) seen.items.push_back(d.ItemString(kIdChoiceList, i));
            for (int i = 0; i < d.ItemCount(kIdChoiceList); ++i) d.SetSel(kIdChoiceList, i, false);
            for (int i = 0; i < d.ItemCount(kIdChoiceList); ++i)
                for (const std::string& p : pick)
                    if (seen.items[static_cast<size_t>(i)] == p) d.SetSel(kIdChoiceList, i, true);
            if (!png.empty()) { EXPECT_TRUE(d.Grab().SavePng(PngPath(png))); }
            automation::ClickItem(d, 1);
            return 1;
        });
    }
};

// The RC filter: the OUT wire gives V(OUT), R1 with Current gives I(R1), both as the
// Limits dialog's curves; Shift on IN then OUT gives V(IN,OUT) = V(IN) - V(OUT); a click
// on a plotted node takes its curve away again.
TEST_F(ProbeRoad, RcFilterWiresPartsAndNodePairs) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("V(OUT)") && plain.count("I(R1)"));

    ASSERT_TRUE(frame.ExecuteCommand(17603));  // Probe Transient
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_TRUE(Shell.activeViewProbeMode);
    EXPECT_TRUE(std::filesystem::exists(SimulationDataFileName((folder / "rc_filter.cir").string(), 0, false)));
    EXPECT_EQ(ActiveAnalysisView()->data.plottedCount, 0);  // no curves until a click
    view->frame->Activate();
    platform::Application::PumpMessages();

    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT)");

    Command(16009);  // Current
    const CircuitObject* r1 = Part(*view, "R1");
    ASSERT_NE(r1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*r1, 0, ax, ay);
    GetPinPosition(*r1, 1, bx, by);
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(R1)"}));
    ExpectSame(Curves()["I(R1)"], plain["I(R1)"], "I(R1)");
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT) with I(R1)");

    Command(16008);  // Voltage
    ClickWireOf(*view, "IN");
    ClickWireOf(*view, "IN", platform::kMouseShift);
    EXPECT_EQ(ProbeCurveTexts().size(), 3u);  // the first node of a pair waits
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(R1)", "V(IN)", "V(IN,OUT)"}));
    std::map<std::string, Curve> probed = Curves();
    const Curve& difference = probed["V(IN,OUT)"];
    ASSERT_EQ(difference.size(), plain["V(OUT)"].size());
    for (size_t i = 0; i < difference.size(); ++i)
        EXPECT_NEAR(difference[i].second, probed["V(IN)"][i].second - plain["V(OUT)"][i].second, 1e-9);

    ClickWireOf(*view, "OUT");  // plotted already: removed
    EXPECT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"I(R1)", "V(IN)", "V(IN,OUT)"}));
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("probe_rc_filter.png")));

    Command(16002);  // Delete All Curves
    EXPECT_TRUE(ProbeCurveTexts().empty());
    EXPECT_EQ(ActiveAnalysisView()->data.plottedCount, 0);

    // One Curve: each click replaces the curve.
    Command(16004);
    ClickWireOf(*view, "IN");
    ClickWireOf(*view, "OUT");
    EXPECT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});

    EndCircuitAnalysis();
    EXPECT_FALSE(Shell.activeViewProbeMode);
}

// The BJT amplifier: the OUT wire as the Limits dialog's V(OUT); with Current a click on
// Q1 near a pin plots the current into that pin, and the three add up to nothing.
TEST_F(ProbeRoad, BjtAmplifierNodeAndTransistorPins) {
    CCirDraw* view = OpenExample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("V(OUT)"));

    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT)");

    Command(16009);  // Current
    const CircuitObject* q1 = Part(*view, "Q1");
    ASSERT_NE(q1, nullptr);
    int32_t x[3], y[3];
    for (int pin = 0; pin < 3; ++pin) GetPinPosition(*q1, pin, x[pin], y[pin]);
    // A quarter of the way from each pin towards the next one: that pin is the nearer.
    for (int pin = 0; pin < 3; ++pin) {
        const int next = (pin + 1) % 3;
        ClickGrid(*view, x[pin] + (x[next] - x[pin]) / 4, y[pin] + (y[next] - y[pin]) / 4);
    }
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "IC(Q1)", "IB(Q1)", "IE(Q1)"}));
    std::map<std::string, Curve> probed = Curves();
    const Curve& ic = probed["IC(Q1)"];
    ASSERT_GT(ic.size(), 20u);
    for (size_t i = 0; i < ic.size(); ++i)
        EXPECT_NEAR(ic[i].second + probed["IB(Q1)"][i].second + probed["IE(Q1)"][i].second, 0,
                    1e-9 + 1e-6 * std::fabs(ic[i].second));
    EXPECT_GT(ic[ic.size() / 2].second, 1e-5);  // an active transistor's collector current
    // The input's sine swings the collector current with it (the saved run kept it at each point).
    const auto [low, high] = std::minmax_element(ic.begin(), ic.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_GT(high->second - low->second, 0.1 * ic[ic.size() / 2].second);
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("probe_bjt_amplifier.png")));
}

// A probe click replays the saved voltages and currents without solving: the schematic
// keeps the transistor's region from the run that wrote the file (LIN, as a plain run
// shows it), not one worked out from junction voltages the file does not hold (it showed
// OFF for the conducting transistor).
TEST_F(ProbeRoad, APickKeepsTheRegionsOfTheSavedRun) {
    CCirDraw* view = OpenExample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    auto region = [&] {
        const CircuitObject* q1 = Part(*view, "Q1");
        for (const OperatingPointEntry& e : view->Values())
            if (view->ValueTextPart(e) == q1 && (e.flags & VE_REGION)) return std::string(GetRegionName(e.region));
        return std::string("none");
    };
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_EQ(region(), "LIN");
    EndCircuitAnalysis();
    ASSERT_TRUE(frame.ExecuteCommand(17603));  // Save V and I Only, the default
    EXPECT_EQ(region(), "LIN");
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
    EXPECT_EQ(region(), "LIN");
}

// Probe AC on the BJT amplifier: the OUT wire plots its gain in dB over frequency, as the
// Limits dialog's DB(V(OUT)) does.
TEST_F(ProbeRoad, BjtAmplifierAcGain) {
    CCirDraw* view = OpenExample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun(17601);
    ASSERT_TRUE(plain.count("DB(V(OUT))"));
    ASSERT_TRUE(frame.ExecuteCommand(17604));  // Probe AC
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"DB(V(OUT))"});
    ExpectSame(Curves()["DB(V(OUT))"], plain["DB(V(OUT))"], "DB(V(OUT))");
}


// The AC quantity menus: the form chosen in the Vertical menu wraps what a click picks.
// Phase equals the Limits dialog's PH(V(OUT)), Magnitude its DB(V(OUT)) turned back into
// a ratio; the frequency axis stays fixed while the group has curves.
TEST_F(ProbeRoad, QuantityMenusChooseWhatAClickPlots) {
    CCirDraw* view = OpenExample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun(17601);
    ASSERT_TRUE(plain.count("PH(V(OUT))"));
    ASSERT_TRUE(plain.count("DB(V(OUT))"));
    ASSERT_TRUE(frame.ExecuteCommand(17604));  // Probe AC
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    // The defaults: voltage in dB over a logarithmic frequency axis.
    for (int id : {16032, 16038, 16047, 16048, 16062, 16065}) EXPECT_TRUE(MenuFlags(id) & platform::kMenuChecked) << id;
    for (int id : {16033, 16039, 16063, 16064}) EXPECT_FALSE(MenuFlags(id) & platform::kMenuChecked) << id;
    EXPECT_FALSE(MenuFlags(16047) & platform::kMenuGrayed);
    EXPECT_TRUE(MenuFlags(16006) & platform::kMenuGrayed);  // AC keeps voltages and currents only

    Command(16039);  // Vertical/Phase
    EXPECT_TRUE(MenuFlags(16039) & platform::kMenuChecked);
    EXPECT_FALSE(MenuFlags(16038) & platform::kMenuChecked);
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"PH(V(OUT))"});
    ExpectSame(Curves()["PH(V(OUT))"], plain["PH(V(OUT))"], "PH(V(OUT))");
    EXPECT_TRUE(MenuFlags(16047) & platform::kMenuGrayed);  // the group's X axis is in use
    EXPECT_FALSE(frame.ExecuteCommand(16043));

    Command(16037);  // Vertical/Magnitude
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"PH(V(OUT))", "MAG(V(OUT))"}));
    Curve ratio = plain["DB(V(OUT))"];
    for (auto& p : ratio) p.second = std::pow(10.0, p.second / 20);
    const Curve magnitude = Curves()["MAG(V(OUT))"];
    ASSERT_EQ(magnitude.size(), ratio.size());
    for (size_t i = 0; i < ratio.size(); ++i) EXPECT_NEAR(magnitude[i].second, ratio[i].second, 1e-9 * ratio[i].second) << i;
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("probe_quantity_menus.png")));
}

// A Horizontal quantity of the pick's own: with Current there, a click on R1 plots its
// voltage over its current, the X points being the Limits dialog's I(R1).
TEST_F(ProbeRoad, HorizontalQuantityFromTheSameClick) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("I(R1)"));
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_TRUE(MenuFlags(16031) & platform::kMenuChecked);  // Time by default
    Command(16021);                                         // Horizontal/Current
    EXPECT_TRUE(MenuFlags(16021) & platform::kMenuChecked);
    EXPECT_FALSE(MenuFlags(16031) & platform::kMenuChecked);
    const CircuitObject* r1 = Part(*view, "R1");
    ASSERT_NE(r1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*r1, 0, ax, ay);
    GetPinPosition(*r1, 1, bx, by);
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(R1)"});
    const Curve probed = Curves()["V(R1)"];
    const Curve& current = plain["I(R1)"];
    ASSERT_EQ(probed.size(), current.size());
    for (size_t i = 0; i < current.size(); ++i)
        EXPECT_NEAR(probed[i].first, current[i].second, 1e-12 + 1e-9 * std::fabs(current[i].second)) << i;
    EXPECT_TRUE(MenuFlags(16020) & platform::kMenuGrayed);  // the group's X is taken
}

// Add Curve takes a typed expression into the plot group chosen in the Probe menu; Delete
// Curves takes the chosen ones away again. The typed curve equals the Limits dialog's
// I(R1) scaled, and each group gets its own pane.
TEST_F(ProbeRoad, AddCurveDeleteCurvesAndPlotGroups) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("I(R1)") && plain.count("V(OUT)"));
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_TRUE(MenuFlags(16087) & platform::kMenuGrayed);  // no curves to delete yet

    ClickWireOf(*view, "OUT");
    Command(16078);  // Plot Group/2
    EXPECT_TRUE(MenuFlags(16078) & platform::kMenuChecked);
    EXPECT_FALSE(MenuFlags(16077) & platform::kMenuChecked);
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Add Expression");
        automation::SendTextToItem(d, kIdField, "I(R1)*1K");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("probe_add_expression.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    Command(16088);  // Add Curve
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(R1)*1K"}));
    EXPECT_EQ(Groups(), (std::map<std::string, int>{{"V(OUT)", 1}, {"I(R1)*1K", 2}}));
    Curve scaled = plain["I(R1)"];
    for (auto& p : scaled) p.second *= 1000;
    ExpectSame(Curves()["I(R1)*1K"], scaled, "I(R1)*1K");
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT) beside I(R1)*1k");

    // An expression the circuit cannot plot adds nothing.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::SendTextToItem(d, kIdField, "V(NOSUCHNODE)");
        automation::ClickItem(d, 1);
        return 1;
    });
    Command(16088);
    EXPECT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(R1)*1K"}));
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("probe_plot_groups.png")));

    ListAnswer seen;
    AnswerList(seen, {"V(OUT)"}, "probe_delete_curves.png");
    Command(16087);  // Delete Curves...
    EXPECT_EQ(seen.caption, "Delete Probe plot");
    EXPECT_EQ(seen.items, (std::vector<std::string>{"V(OUT)", "I(R1)*1K"}));
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"I(R1)*1K"});
    ExpectSame(Curves()["I(R1)*1K"], scaled, "I(R1)*1k alone");
}

// A click on a digital part offers its pins' nodes; the chosen ones are plotted as the
// Limits dialog's curves of the same names are.
TEST_F(ProbeRoad, DigitalPartOffersItsPins) {
    CCirDraw* view = OpenExample("mixed_signal.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("D(MID)") && plain.count("V(IN)"));
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    const CircuitObject* u1 = Part(*view, "U1");
    ASSERT_NE(u1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*u1, 0, ax, ay);
    GetPinPosition(*u1, 1, bx, by);
    ListAnswer seen;
    AnswerList(seen, {"Out\tMID"}, "probe_select_variables.png");
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    EXPECT_EQ(seen.caption, "Select Variables");
    // Its input lies on the digital side of the analog-to-digital interface at IN.
    EXPECT_EQ(seen.items, (std::vector<std::string>{"In\tIN$ATOD", "Out\tMID"}));
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"D(MID)"});
    Command(16004);  // One Curve: a pick replaces the curve, a cancelled one adds nothing...
    automation::QueueModalScript([](platform::Dialog&) { return 2; });
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    EXPECT_EQ(ProbeCurveTexts(), std::vector<std::string>{"D(MID)"});
    // ... and with Ctrl a picked wire's voltage comes beside it.
    ClickWireOf(*view, "IN", platform::kMouseCtrl);
    EXPECT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"D(MID)", "V(IN)"}));
    // Separate Analog and Digital puts the digital curve into a pane of its own.
    EXPECT_EQ(Groups(), (std::map<std::string, int>{{"D(MID)", 1}, {"V(IN)", 1}}));
    Command(16003);
    EXPECT_EQ(Groups(), (std::map<std::string, int>{{"D(MID)", 1}, {"V(IN)", 2}}));
    EXPECT_TRUE(MenuFlags(16003) & platform::kMenuChecked);
    std::map<std::string, Curve> probed = Curves();
    ASSERT_TRUE(probed.count("D(MID)")) << ProbeCurveTexts().size();
    // The digital curve is replayed at the plain run's points with the plain run's node
    // states: the same levels, changing at the same times.
    ASSERT_EQ(probed["D(MID)"].size(), plain["D(MID)"].size());
    const std::vector<std::pair<double, int>> edges = Transitions(plain["D(MID)"]);
    EXPECT_GE(edges.size(), 3u);  // out of X, then both ways at least once
    EXPECT_EQ(Transitions(probed["D(MID)"]), edges);
    for (size_t i = 0; i < plain["D(MID)"].size(); ++i) {
        EXPECT_DOUBLE_EQ(probed["D(MID)"][i].first, plain["D(MID)"][i].first) << i;
        EXPECT_EQ(DigitalStateOf(probed["D(MID)"][i].second), DigitalStateOf(plain["D(MID)"][i].second)) << i;
    }
    ExpectSame(probed["V(IN)"], plain["V(IN)"], "V(IN)");
}

// A subcircuit's variables: the nodes of its pins, its inside nodes and the parts inside
// that have the quantity.
TEST_F(ProbeRoad, SubcircuitOffersItsInside) {
    CCirDraw* view = OpenExample("macro_subckt.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("V(OUT)"));
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    const CircuitObject* x1 = Part(*view, "X1");
    ASSERT_NE(x1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*x1, 0, ax, ay);
    GetPinPosition(*x1, 1, bx, by);
    ListAnswer seen;
    AnswerList(seen, {"OUT\tOUT"});
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2 + 1);
    ASSERT_GE(seen.items.size(), 2u);
    EXPECT_EQ(seen.items[0], "IN\tHALF");
    EXPECT_EQ(seen.items[1], "OUT\tOUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT)");

    Command(16009);  // Current: the parts inside that carry one
    ListAnswer currents;
    AnswerList(currents, {});
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2 + 1);
    bool r1 = false;
    for (const std::string& item : currents.items) r1 = r1 || item.find("R1") != std::string::npos;
    EXPECT_TRUE(r1) << (currents.items.empty() ? std::string("none") : currents.items[0]);
    automation::ClearAnswers();
}


// Probe mode asks nothing of a circuit whose limits and curves are complete: no Limits
// dialog opens, though F9 still shows it. A deck that names no curves gets its defaults and
// shows them in the probe layout: the limit fields without Number of Points, no curve grid,
// no Run, curve buttons, Run Options or Auto Scale, and a Close button that closes it.
TEST_F(ProbeRoad, LimitsDialogInProbeMode) {
    // The RC filter with its transient curves complete: X, ranges, formats and ids.
    std::ifstream in(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    int alias = 0;
    for (const char* y : {"V(OUT)", "I(R1)"}) {
        const std::string row = std::string("AliasID=-1\nPlt=1\nYExp=") + y + "\n";
        const size_t at = text.find(row);
        ASSERT_NE(at, std::string::npos) << y;
        text.replace(at, row.size(), "AliasID=" + std::to_string(++alias) + "\nPlt=1\nXExp=T\nYExp=" + y +
                                         "\nXRng=Auto\nYRng=Auto\nVFmtX=3\nVFmtY=3\nSFmtX=3\nSFmtY=3\n");
    }
    std::ofstream((folder / "rc_complete.cir").string(), std::ios::binary) << text;
    automation::QueueFileDialogAnswer({(folder / "rc_complete.cir").string()});
    ASSERT_TRUE(frame.ExecuteCommand(57601));  // File/Open
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_TRUE(Shell.activeViewProbeMode);
    EXPECT_EQ(AnalysisLimitsDialog, nullptr);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdAnalysisLimits));
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    EXPECT_EQ(AnalysisLimitsDialog->Template().id, 16074);
    EndCircuitAnalysis();
    platform::Application::PumpMessages();

    CTxtFrame* deck = OpenDeck("rc.cir", "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\n"
                                         "C1 out 0 1u\r\n.TRAN 10u 10m\r\n.END\r\n");
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_TRUE(Shell.activeViewProbeMode);
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Template().id, 16074);
    EXPECT_EQ(d->ItemText(kLimField0), "10M");
    EXPECT_TRUE(d->HasItem(kLimField0 + 1));  // Maximum Time Step
    EXPECT_TRUE(d->HasItem(kLimField0 + 3));  // Temperature
    for (int absent : std::initializer_list<int>{kLimField0 + 2, kLimRun, kLimAdd, kLimDelete, kLimExpand, kLimProperties, kLimRunOptions,
                       kLimAutoScale, kLimHeader0, CAnalysisLimitsDlg::CellId(0, 1)})
        EXPECT_FALSE(d->HasItem(absent)) << absent;
    EXPECT_TRUE(d->Grab().SavePng(PngPath("probe_limits.png")));
    automation::ClickItem(*d, kLimClose);
    platform::Application::PumpMessages();
    EXPECT_EQ(AnalysisLimitsDialog, nullptr);
    EXPECT_TRUE(Shell.activeViewProbeMode);  // the probe goes on
}

// A SPICE text window in probe mode: a click on a node word of a statement plots that
// node's voltage, a click on a part's name the part's quantity of the chosen letter,
// both as the plain run of the same expressions gives them.
TEST_F(ProbeRoad, TextWindowWords) {
    CTxtFrame* deck = OpenDeck("rc.cir",
                               "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\nC1 out 0 1u\r\n"
                               ".TRAN 10u 10m\r\n.PLOT TRAN V(OUT) I(R1)\r\n.END\r\n");
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    CTxtEdit& edit = deck->view.textArea;
    const std::string text = edit.GetText();
    // Where the words lie on screen, found by clicks while no probe listens.
    const platform::Point out = PointOfChar(edit, static_cast<int>(text.find("out 0 1u")) + 1);
    const platform::Point r1 = PointOfChar(edit, static_cast<int>(text.find("R1 in")) + 1);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("V(OUT)") && plain.count("I(R1)")) << plain.size();

    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    Click(edit, out);
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT)");
    Command(16009);  // Current: a resistor has one
    Click(edit, r1);
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(R1)"}));
    ExpectSame(Curves()["I(R1)"], plain["I(R1)"], "I(R1)");
}

// The probe choices of each analysis outlive the program in its profile.
TEST_F(ProbeRoad, ChoicesKeptInProfile) {
    ASSERT_NE(OpenExample("mixed_signal.cir"), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17603));  // Probe Transient
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    Command(16004);  // One Curve
    Command(16079);  // Plot Group/3
    Command(16003);  // Separate Analog and Digital
    EndCircuitAnalysis();
    ProfileFile.path = (folder / "ombr.dat").string();
    ASSERT_EQ(SaveProfile(), 0);
    std::ifstream in(ProfileFile.path);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("[Probe]\nAnalysis=Transient\nTrace=One\nSave=VandI\nSeparate=True\nGraph Group=3\n"
                       "\n[Probe]\nAnalysis=AC\nTrace=Many\n"),
              std::string::npos)
        << all;
    const ProbeSettings chosen{kProbeOneCurve, kProbeSaveVAndI, 1, 3};
    EXPECT_EQ(ProbeSettingsTable[0], chosen);
    ProbeSettingsTable[0] = ProbeSettings{};
    LoadProfile();
    EXPECT_EQ(ProbeSettingsTable[0], chosen);
    EXPECT_EQ(ProbeSettingsTable[1], ProbeSettings{});
    EXPECT_EQ(ProbeSettingsTable[2], ProbeSettings{});
    ProfileFile.path.clear();
}

// Probe mode on a circuit whose data file a run of the same circuit left takes the file
// as it is; a circuit file newer than its data file is simulated again.
TEST_F(ProbeRoad, UnchangedCircuitReusesItsDataFile) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    EndCircuitAnalysis();
    const std::filesystem::path circuit = folder / "rc_filter.cir";
    const std::filesystem::path data = SimulationDataFileName(circuit.string(), 0, false);
    ASSERT_TRUE(std::filesystem::exists(data));
    const auto stamp = std::filesystem::last_write_time(circuit) + std::chrono::seconds(5);
    std::filesystem::last_write_time(data, stamp);

    ASSERT_TRUE(frame.ExecuteCommand(17603));
    EXPECT_EQ(std::filesystem::last_write_time(data), stamp);  // not simulated again
    ClickWireOf(*view, "OUT");
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT) from the kept file");
    EndCircuitAnalysis();

    std::filesystem::last_write_time(circuit, stamp + std::chrono::seconds(5));
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    EXPECT_NE(std::filesystem::last_write_time(data), stamp);  // simulated again
}


// The drawing is not edited while an analysis is on: the user leaves probe mode, changes
// R1 from 1k to 10k (a double click opens its attribute dialog) and probes again. The new
// run replaces the data file, so V(OUT) at the end of the 5 ms pulse is
// 1 - exp(-5 ms / 10 ms) = 0.3935, no longer the 1 - exp(-5) = 0.9933 of the first run.
TEST_F(ProbeRoad, AValueChangedBetweenProbeRunsIsSimulatedAgain) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    auto atPulseEnd = [](const Curve& curve) {
        double best = 0, distance = 1e30;
        for (const auto& [x, y] : curve)
            if (std::fabs(x - 5e-3) < distance) distance = std::fabs(x - 5e-3), best = y;
        return best;
    };
    auto probeOut = [&] {
        EXPECT_TRUE(frame.ExecuteCommand(17603));
        view->frame->Activate();
        platform::Application::PumpMessages();
        ClickWireOf(*view, "OUT");
        EXPECT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(OUT)"});
        const double v = atPulseEnd(Curves()["V(OUT)"]);
        Command(17143);  // Exit Probe
        platform::Application::PumpMessages();
        return v;
    };
    EXPECT_NEAR(probeOut(), 1 - std::exp(-5.0), 2e-3);
    ASSERT_FALSE(Shell.activeViewProbeMode);

    const CircuitObject* r1 = Part(*view, "R1");
    ASSERT_NE(r1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*r1, 0, ax, ay);
    GetPinPosition(*r1, 1, bx, by);
    const platform::Point p = view->GridToPixel(CCirDraw::kMainPane, (ax + bx) / 2, (ay + by) / 2);
    const platform::Rect r = view->PaneRect(CCirDraw::kMainPane);
    const platform::Point client{p.x + r.left, p.y + r.top};
    bool edited = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        for (int line = 0; line < d.ItemCount(kIdAttrList); ++line)
            if (d.ItemString(kIdAttrList, line).rfind("VALUE=", 0) == 0) {
                d.SetCurSel(kIdAttrList, line);
                d.OnControlNotify(kIdAttrList, platform::Notify::SelChange);
                d.SetItemText(kIdAttrValue, "10k");
                edited = true;
            }
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::SendMouse(*view, platform::MouseAction::LeftDown, client, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, client, 0);
    automation::SendMouse(*view, platform::MouseAction::LeftDouble, client, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, client, 0);
    platform::Application::PumpMessages();
    ASSERT_TRUE(edited);
    ASSERT_EQ(r1->FindAttr(ATTR_VALUE)->value, "10k");
    EXPECT_NEAR(probeOut(), 1 - std::exp(-0.5), 2e-3);
    // Saved as it is now, and probed once more: the file of the 10k run serves.
    Command(57603);  // File/Save
    EXPECT_NEAR(probeOut(), 1 - std::exp(-0.5), 2e-3);
}

// Save V and I Only (the default) keeps a smaller file of voltages, currents and states:
// the clicks replay it as they do a Save All file, and equal the plain run. Choosing
// Save All simulates again at once into a complete file; choosing back does too.
TEST_F(ProbeRoad, SaveVAndIOnlyKeepsVoltagesAndCurrents) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("V(OUT)") && plain.count("I(R1)"));
    const std::string data = SimulationDataFileName((folder / "rc_filter.cir").string(), 0, false);
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_TRUE(MenuFlags(16007) & platform::kMenuChecked);
    EXPECT_EQ(SimulationDataFileSaveType(data, 0), kSaveVAndI);
    const auto smallSize = std::filesystem::file_size(data);

    ClickWireOf(*view, "OUT");
    Command(16009);  // Current
    for (const char* name : {"R1", "C1"}) {
        const CircuitObject* part = Part(*view, name);
        ASSERT_NE(part, nullptr);
        int32_t ax = 0, ay = 0, bx = 0, by = 0;
        GetPinPosition(*part, 0, ax, ay);
        GetPinPosition(*part, 1, bx, by);
        ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    }
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(R1)", "I(C1)"}));
    std::map<std::string, Curve> probed = Curves();
    ExpectSame(probed["V(OUT)"], plain["V(OUT)"], "V(OUT) from V and I");
    ExpectSame(probed["I(R1)"], plain["I(R1)"], "I(R1) from V and I");
    // Nothing else loads OUT: the capacitor takes the resistor's current.
    ExpectSame(probed["I(C1)"], plain["I(R1)"], "I(C1) from V and I");

    Command(16006);  // Save All: the file is made again, complete
    EXPECT_EQ(SimulationDataFileSaveType(data, 0), kSaveAll);
    EXPECT_GT(std::filesystem::file_size(data), smallSize);
    EXPECT_FALSE(MenuFlags(16011) & platform::kMenuGrayed);  // Power can be plotted now
    ExpectSame(Curves()["I(C1)"], plain["I(R1)"], "I(C1) from Save All");
    Command(16007);
    EXPECT_EQ(SimulationDataFileSaveType(data, 0), kSaveVAndI);
    EXPECT_EQ(std::filesystem::file_size(data), smallSize);
    EXPECT_TRUE(MenuFlags(16011) & platform::kMenuGrayed);
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT) after the choice came back");
    EndCircuitAnalysis();

    // A kept V and I file serves the next probe run as it is, and the choice follows it.
    ProbeSettingsTable[0].save = kProbeSaveAll;
    const auto stamp = std::filesystem::last_write_time(folder / "rc_filter.cir") + std::chrono::seconds(5);
    std::filesystem::last_write_time(data, stamp);
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    EXPECT_EQ(std::filesystem::last_write_time(data), stamp);
    EXPECT_TRUE(MenuFlags(16007) & platform::kMenuChecked);
    Command(16008);  // Voltage again: the choices outlive the run
    ClickWireOf(*view, "OUT");
    ExpectSame(Curves()["V(OUT)"], plain["V(OUT)"], "V(OUT) from the kept V and I file");
}

// Probe DC on the diode rectifier replays its V and I only file: the OUT wire and the
// diode's current over the swept source equal the Limits dialog's V(OUT) and I(D1).
TEST_F(ProbeRoad, DcSweepFromVAndIOnlyFile) {
    CCirDraw* view = OpenExample("diode_rectifier.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun(17602);
    ASSERT_TRUE(plain.count("V(OUT)") && plain.count("I(D1)"));
    ASSERT_TRUE(frame.ExecuteCommand(17605));  // Probe DC
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_EQ(SimulationDataFileSaveType(SimulationDataFileName((folder / "diode_rectifier.cir").string(), 2, false), 2),
              kSaveVAndI);
    EXPECT_TRUE(MenuFlags(16056) & platform::kMenuGrayed);  // Power needs Save All
    ClickWireOf(*view, "OUT");
    Command(16055);  // Current
    const CircuitObject* d1 = Part(*view, "D1");
    ASSERT_NE(d1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*d1, 0, ax, ay);
    GetPinPosition(*d1, 1, bx, by);
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(OUT)", "I(D1)"}));
    std::map<std::string, Curve> probed = Curves();
    ExpectSame(probed["V(OUT)"], plain["V(OUT)"], "DC V(OUT)");
    ExpectSame(probed["I(D1)"], plain["I(D1)"], "DC I(D1)");
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("probe_dc_v_and_i.png")));
}

// Horizontal Power: a click on R1 plots its voltage over its dissipated power, each point
// (i R, i^2 R) of the Limits dialog's I(R1). Horizontal Energy with Vertical Power on
// empty space asks twice, the X then the Y, each dialog at the click: the dissipated
// total (i^2 R again) over the dissipated energy, in the plot group chosen.
TEST_F(ProbeRoad, HorizontalPowerAndEnergyPicks) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    const Curve& current = plain["I(R1)"];
    ASSERT_GT(current.size(), 20u);
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_TRUE(MenuFlags(16023) & platform::kMenuGrayed);  // not in a V and I only file
    Command(16006);                                         // Save All
    Command(16023);                                         // Horizontal/Power
    EXPECT_TRUE(MenuFlags(16023) & platform::kMenuChecked);
    const CircuitObject* r1 = Part(*view, "R1");
    ASSERT_NE(r1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*r1, 0, ax, ay);
    GetPinPosition(*r1, 1, bx, by);
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);  // only dissipates: no dialog
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"V(R1)"});
    const Curve vr = Curves()["V(R1)"];
    ASSERT_EQ(vr.size(), current.size());
    for (size_t i = 0; i < vr.size(); ++i) {
        const double c = current[i].second;
        EXPECT_NEAR(vr[i].first, c * c * 1e3, 1e-12 + 1e-9 * c * c * 1e3) << i;
        EXPECT_NEAR(vr[i].second, c * 1e3, 1e-9 + 1e-9 * std::fabs(c) * 1e3) << i;
    }

    Command(16078);  // Plot Group/2: a group of its own X
    Command(16022);  // Horizontal/Energy
    Command(16011);  // Vertical/Power
    const int gx = (ax + bx) / 2, gy = (ay + by) / 2 + 2;  // below R1: no part there
    const platform::Point p = view->GridToPixel(CCirDraw::kMainPane, gx, gy);
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    const platform::Point at = view->ClientToScreen({p.x + pane.left, p.y + pane.top});
    const int rightEdge = view->ScreenRect().right;
    std::vector<ListAnswer> seen(2);
    for (int k = 0; k < 2; ++k)
        automation::QueueModalScript([&seen, k, at, rightEdge](platform::Dialog& d) {
            seen[k].caption = d.Text();
            for (int i = 0; i < d.ItemCount(kIdChoiceList); ++i) seen[k].items.push_back(d.ItemString(kIdChoiceList, i));
            const platform::Rect r = d.WindowRect();
            EXPECT_EQ(r.top, at.y);
            EXPECT_TRUE(r.left == at.x || (r.left < at.x && r.right <= rightEdge)) << r.left << " " << at.x;
            for (int i = 0; i < d.ItemCount(kIdChoiceList); ++i)
                d.SetSel(kIdChoiceList, i, seen[k].items[static_cast<size_t>(i)] == (k == 0 ? "EDT" : "PDT"));
            if (k == 0) { EXPECT_TRUE(d.Grab().SavePng(PngPath("probe_energy_horizontal.png"))); }
            automation::ClickItem(d, 1);
            return 1;
        });
    ClickGrid(*view, gx, gy);
    EXPECT_EQ(seen[0].caption, "Energy Horizontal");
    EXPECT_EQ(seen[0].items, (std::vector<std::string>{"EST", "EDT", "EGT"}));
    EXPECT_EQ(seen[1].caption, "Power Vertical");
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"V(R1)", "PDT"}));
    EXPECT_EQ(Groups()["PDT"], 2);
    const Curve pdt = Curves()["PDT"];
    ASSERT_EQ(pdt.size(), current.size());
    for (size_t i = 0; i < current.size(); ++i) {
        const double p1 = current[i].second * current[i].second * 1e3;
        EXPECT_NEAR(pdt[i].second, p1, 1e-12 + 1e-9 * p1) << i;
    }
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("probe_horizontal_power.png")));
}

// Probe AC on a SPICE text with a noise analysis: with Onoise or Inoise chosen, a click
// on any word plots the noise, which needs no part; its magnitude equals ngspice's
// spectral densities of the same deck.
TEST_F(ProbeRoad, TextWindowNoisePicks) {
    CTxtFrame* deck = OpenDeck("noise.cir",
                               "Output and input noise of a common-emitter stage\r\nVCC vcc 0 DC 10\r\n"
                               "VIN in 0 DC 0 AC 1\r\nRSRC in b0 600\r\nCIN b0 b 10u\r\nR1 vcc b 82k\r\n"
                               "R2 b 0 18k\r\nRC vcc c 5.6k\r\nRE e 0 1k\r\nCE e 0 100u\r\nQ1 c b e QN\r\n"
                               ".MODEL QN NPN(IS=2e-15 BF=180 VAF=90 RB=50 KF=1e-16 AF=1 CJE=5p CJC=2p TF=0.5n)\r\n"
                               ".NOISE V(c) VIN 10\r\n.AC DEC 10 10 10MEG\r\n.PLOT NOISE ONOISE INOISE\r\n.END\r\n");
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    CTxtEdit& edit = deck->view.textArea;
    const platform::Point word = PointOfChar(edit, static_cast<int>(edit.GetText().find("RSRC")) + 1);
    // ngspice 39's densities of this deck: frequency, input noise, output noise.
    std::ifstream raw(std::string(OB7_SOURCE_DIR) + "/tests/engine/data/noise_amp.noise.raw");
    std::string line;
    while (std::getline(raw, line) && line != "Values:") {}
    std::vector<std::array<double, 3>> reference;
    int index = 0;
    std::array<double, 3> row{};
    while (raw >> index >> row[0] >> row[1] >> row[2]) reference.push_back(row);
    ASSERT_EQ(reference.size(), 61u);

    ASSERT_TRUE(frame.ExecuteCommand(17604));  // Probe AC
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    Command(16037);  // Vertical/Magnitude
    Command(16035);  // Vertical/Onoise
    Click(edit, word);
    Command(16034);  // Vertical/Inoise
    Click(edit, word);
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"MAG(ONOISE)", "MAG(INOISE)"}));
    std::map<std::string, Curve> probed = Curves();
    for (const auto& [name, column] : {std::pair{"MAG(INOISE)", 1}, {"MAG(ONOISE)", 2}}) {
        const Curve& curve = probed[name];
        ASSERT_EQ(curve.size(), reference.size()) << name;
        for (size_t i = 0; i < curve.size(); ++i) {
            EXPECT_NEAR(curve[i].first, reference[i][0], 1e-9 * reference[i][0]) << name << i;
            EXPECT_NEAR(curve[i].second, reference[i][column], 1e-4 * reference[i][column]) << name << i;
        }
    }
}

// Power: the resistor only dissipates, so a click on it plots its dissipated power at
// once, I(R1)^2 R of the Limits dialog's current; a click on empty space offers the
// circuit's three totals, and the dissipated total is the resistor's.
TEST_F(ProbeRoad, PowerOfAPartAndTheTotals) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("I(R1)"));
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    EXPECT_TRUE(MenuFlags(16011) & platform::kMenuGrayed);  // voltages and currents only are kept
    Command(16006);                                         // Save All
    EXPECT_TRUE(MenuFlags(16006) & platform::kMenuChecked);
    EXPECT_FALSE(MenuFlags(16007) & platform::kMenuChecked);
    Command(16011);  // Power
    const CircuitObject* r1 = Part(*view, "R1");
    ASSERT_NE(r1, nullptr);
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
    GetPinPosition(*r1, 0, ax, ay);
    GetPinPosition(*r1, 1, bx, by);
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2);
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"PD(R1)"});
    Curve expected = plain["I(R1)"];
    for (auto& p : expected) p.second = p.second * p.second * 1e3;
    ExpectSame(Curves()["PD(R1)"], expected, "PD(R1)");

    ListAnswer seen;
    AnswerList(seen, {"PDT"}, "probe_power.png");
    ClickGrid(*view, (ax + bx) / 2, (ay + by) / 2 + 2);  // just below R1: no part there
    EXPECT_EQ(seen.caption, "Power Vertical");
    EXPECT_EQ(seen.items, (std::vector<std::string>{"PST", "PDT", "PGT"}));
    ASSERT_EQ(ProbeCurveTexts(), (std::vector<std::string>{"PD(R1)", "PDT"}));
    ExpectSame(Curves()["PDT"], expected, "PDT");
}


// A transistor named in a SPICE text has several voltages: the user picks from them, and
// the picked one equals the plain run's curve of the same name.
TEST_F(ProbeRoad, TextWindowTransistorFunctions) {
    CTxtFrame* deck = OpenDeck("q.cir",
                               "Common emitter\r\nQ1 c b 0 QN\r\nVCC vcc 0 5\r\nRC vcc c 1k\r\nRB vcc b 430k\r\n"
                               "VIN in 0 SIN(0 0.01 10k)\r\nCIN in b 10u\r\n.MODEL QN NPN(BF=100)\r\n.TRAN 1u 200u\r\n"
                               ".PLOT TRAN VBE(Q1)\r\n.END\r\n");
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    CTxtEdit& edit = deck->view.textArea;
    const platform::Point q1 = PointOfChar(edit, static_cast<int>(edit.GetText().find("Q1 c")) + 1);
    std::map<std::string, Curve> plain = PlainRun();
    ASSERT_TRUE(plain.count("VBE(Q1)")) << plain.size();
    ASSERT_TRUE(frame.ExecuteCommand(17603));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    ListAnswer seen;
    AnswerList(seen, {"VBE(Q1)"}, "probe_device_functions.png");
    Click(edit, q1);
    EXPECT_EQ(seen.caption, "Select Variables");
    EXPECT_NE(std::find(seen.items.begin(), seen.items.end(), "VCE(Q1)"), seen.items.end());
    ASSERT_EQ(ProbeCurveTexts(), std::vector<std::string>{"VBE(Q1)"});
    ExpectSame(Curves()["VBE(Q1)"], plain["VBE(Q1)"], "VBE(Q1)");
}

}  // namespace

// Maximize chosen on the circuit or the plot window during probe mode fills the MDI
// client with it instead, a normal window the user can still place beside the other;
// after probe mode the plot window maximises as usual.
TEST_F(ProbeRoad, MaximizeInProbeModeFillsTheClient) {
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17603));  // Probe Transient
    CG2DFrame* plot = ActiveAnalysisWindow();
    ASSERT_NE(plot, nullptr);
    ASSERT_TRUE(Shell.activeViewProbeMode);
    const platform::Rect client = frame.MdiClientRect();
    for (CMDIFrame* window : {static_cast<CMDIFrame*>(plot), dynamic_cast<CMDIFrame*>(view->frame)}) {
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->State(), platform::ShowState::Normal);
        automation::ChooseMaximize(*window);
        platform::Application::PumpMessages();
        EXPECT_EQ(window->State(), platform::ShowState::Normal);
        const platform::Rect r = window->WindowRect();
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.Width(), client.Width());
        EXPECT_EQ(r.Height(), client.Height());
    }
    EndCircuitAnalysis();
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Transient
    plot = ActiveAnalysisWindow();
    ASSERT_NE(plot, nullptr);
    plot->ShowAs(platform::ShowState::Normal);
    automation::ChooseMaximize(*plot);
    platform::Application::PumpMessages();
    EXPECT_EQ(plot->State(), platform::ShowState::Maximized);
}
