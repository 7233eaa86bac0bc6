// Probe mode through the main frame: Probe Transient runs the example schematics once,
// then clicks sent to the schematic view plot what is under them from the saved data:
// a wire its node's voltage, a part its current (a transistor the pin nearest the
// click), a Shift click and a second click the voltage between two nodes. The curves
// are the ones the same expressions give in a plain Transient run of the Limits dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/probe_mode.h"
#include "circuit/attribute_ids.h"
#include "circuit/node_numbering.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "schematic/schematic_view.h"
#include "sim/analysis/simulation_data_file.h"
#include "text_circuit_frame.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace automation = platform::automation;

namespace {

using Curve = std::vector<std::pair<double, double>>;

std::string PngPath(const std::string& name) {
    std::filesystem::create_directories("png");
    return (std::filesystem::current_path() / "png" / name).string();
}

struct ProbeRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7proberoad", platform::Rect{0, 0, 1100, 760});
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        InstallProbeCommands(frame);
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
    static void Command(int id) { ASSERT_TRUE(MainFrame->ExecuteCommand(id)); }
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

}  // namespace
