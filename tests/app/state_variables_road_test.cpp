// The State Variables editor from the analysis window's menu (F12): after a transient run
// it shows the nodes' voltages; a value typed into a cell goes into the state; Write,
// Clear and Read give the values back; .IC puts statements into the deck, and the next
// run starts from them exactly as the same deck with those lines typed does.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/state_variables.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/stimulus.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/state_variables_dialog.h"
#include "app/circuit_analysis.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "netlist/netlist_circuit.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "program_frame.h"

using namespace ob7;
using platform::automation::ClickItem;

namespace state_variables {
namespace {

constexpr const char* kDeck =
    "state variables\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nR2 OUT 0 1K\r\nC1 OUT 0 1U\r\n"
    ".TRAN 10u 2m 0 5u\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

struct StateVariablesRoad : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7stateroad", platform::Rect{0, 0, 1000, 700}); }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    CAPDraw* Run(const char* name, const std::string& deck) {
        if (!OpenDeck(name, deck) || !StartCircuitAnalysis(0)) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    static void TypeCell(CStateVariablesDlg& d, int id, const std::string& text) {
        d.SetItemText(id, text);
        d.OnControlNotify(id, platform::Notify::KillFocus);
    }
    // V(OUT) of the view's curve: its points.
    static std::vector<std::pair<double, double>> Points(CAPDraw& view) {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i <= view.data.PointCount(0); ++i) points.emplace_back(view.data.X(0, i), view.data.Y(0, i));
        return points;
    }
};

TEST_F(StateVariablesRoad, EditWriteClearReadAndIcStatements) {
    CAPDraw* view = Run("sv.cir", kDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    platform::CommandUI ui(kCmdStateVariablesEditor);
    ASSERT_TRUE(ActiveAnalysisWindow()->RouteUpdate(ui));
    EXPECT_TRUE(ui.Enabled());
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdStateVariablesEditor));
    CStateVariablesDlg* d = CStateVariablesDlg::Open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Rows(), 2);
    EXPECT_EQ(d->ItemText(kSvNodeName), "IN");
    EXPECT_EQ(d->ItemText(kSvNodeName + 1), "OUT");
    EXPECT_FALSE(d->IsItemVisible(kSvScroll));
    EXPECT_FALSE(d->IsItemVisible(kSvNodeValue + 2));
    EXPECT_NE(d->ItemText(kSvTitle).find("Time ="), std::string::npos);
    // At 2 ms the divider's capacitor has charged to 0.5 (1 - exp(-2ms / 0.5ms)).
    EXPECT_NEAR(std::atof(d->ItemText(kSvNodeValue + 1).c_str()), 0.5 * (1 - std::exp(-4.0)), 2e-3);
    TypeCell(*d, kSvNodeValue + 1, "0.25");
    TypeCell(*d, kSvNodeValue, "1m*0");
    EXPECT_EQ(d->ItemText(kSvNodeValue + 1), "+2.50000e-01");
    EXPECT_EQ(d->ItemText(kSvNodeValue), "+0.00000e+00");
    platform::Application::PumpMessages();
    EXPECT_TRUE(d->Grab().SavePng("png/state_variables_editor.png"));

    // Write, Clear, Read: the typed values come back.
    const std::string top = (folder / "sv.TOP").string();
    platform::automation::QueueFileDialogAnswer({top});
    ClickItem(*d, kSvWrite);
    ASSERT_TRUE(std::filesystem::exists(top));
    ClickItem(*d, kSvClear);
    EXPECT_EQ(d->ItemText(kSvNodeValue + 1), "+0.00000e+00");
    platform::automation::QueueFileDialogAnswer({top});
    ClickItem(*d, kSvRead);
    EXPECT_EQ(d->ItemText(kSvNodeValue + 1), "+2.50000e-01");
    EXPECT_EQ(d->ItemText(kSvNodeValue), "+0.00000e+00");
    ASSERT_TRUE(reports.texts.empty()) << First();

    // Print: the values in a text file beside the circuit.
    ClickItem(*d, kSvPrint);
    std::ifstream printed(folder / "sv.SVV");
    std::stringstream text;
    text << printed.rdbuf();
    EXPECT_NE(text.str().find(" OUT           +2.50000e-01"), std::string::npos) << text.str();
    // Saved as every file is: a read-only print is refused by name, and stays as it was.
    std::ofstream(folder / "sv.SVV", std::ios::trunc) << "kept";
    std::filesystem::permissions(folder / "sv.SVV", std::filesystem::perms::owner_read);
    ClickItem(*d, kSvPrint);
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find((folder / "sv.SVV").string()), std::string::npos) << First();
    std::ifstream kept(folder / "sv.SVV");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    reports.texts.clear();

    // .IC: the statements go into the deck before its .END.
    platform::automation::QueueMessageBoxAnswer(6);
    ClickItem(*d, kSvIc);
    const std::string deck = ActiveAnalysisCircuitView()->document->text;
    EXPECT_NE(deck.find(".IC V(IN)=0 V(OUT)=0.25\r\n.END"), std::string::npos) << deck;
    ClickItem(*d, kSvClose);
    EXPECT_EQ(CStateVariablesDlg::Open(), nullptr);

    // The next run starts from them: the same as the deck with the lines typed.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    const auto fromEditor = Points(*ActiveAnalysisView());
    ASSERT_GT(fromEditor.size(), 10u);
    EXPECT_NEAR(fromEditor.front().second, 0.25, 1e-6);
    EndCircuitAnalysis();
    std::string typed = kDeck;
    typed.insert(typed.find(".END"), ".IC V(IN)=0 V(OUT)=0.25\r\n");
    CAPDraw* typedView = Run("typed.cir", typed);
    ASSERT_NE(typedView, nullptr);
    const auto fromTyped = Points(*typedView);
    ASSERT_EQ(fromTyped.size(), fromEditor.size());
    for (size_t i = 0; i < fromTyped.size(); ++i) {
        EXPECT_DOUBLE_EQ(fromTyped[i].first, fromEditor[i].first);
        EXPECT_DOUBLE_EQ(fromTyped[i].second, fromEditor[i].second);
    }
}

// A mixed deck whose inverter output changes 15 ns after the end of the run: the change
// is written with the state, and read back it waits 15 ns from the start of the next run.
TEST_F(StateVariablesRoad, PendingDigitalEventsGoThroughTheStateFile) {
    const std::string deck =
        "mixed state\r\nU1 STIM(1,1) $G_DPWR $G_DGND A IO_STD TIMESTEP=10NS 0S 0 100NS 1 995NS 0\r\n"
        "U2 INV $G_DPWR $G_DGND A B DLY IO_STD\r\n.MODEL DLY UGATE (TPLHTY=20N TPHLTY=20N)\r\nR1 B 0 1K\r\n"
        ".TRAN 10N 1U\r\n.PLOT TRAN V(B)\r\n.END\r\n";
    ASSERT_NE(Run("mixed.cir", deck), nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    // The queue's events: (ticks, node, primitive, state), ticks counted from `origin`.
    auto events = [](uint32_t origin) {
        std::vector<std::array<int64_t, 4>> list;
        DigitalEventQueue& queue = DigitalRun.queue;
        for (auto at = queue.From(0); at != queue.End(); ++at)
            for (const DigitalEvent& e : at->second)
                if (e.node != 0) list.push_back({int64_t(e.tick) - origin, e.node, e.primitive, e.state});
        return list;
    };
    const auto pending = events(DigitalRun.end_tick);
    ASSERT_FALSE(pending.empty());
    // The inverter's rise, 20 ns after the input fell at 995 ns.
    EXPECT_EQ(pending.front()[0], 15000000);
    std::vector<long long> counters;
    for (const StimulusProgram& p : StimulusProgramTable)
        for (const StimulusCommand& c : p.commands) counters.push_back(c.counter);

    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdStateVariablesEditor));
    CStateVariablesDlg* d = CStateVariablesDlg::Open();
    ASSERT_NE(d, nullptr);
    const std::string top = (folder / "mixed.TOP").string();
    platform::automation::QueueFileDialogAnswer({top});
    ClickItem(*d, kSvWrite);
    ClickItem(*d, kSvClear);
    platform::automation::QueueFileDialogAnswer({top});
    ClickItem(*d, kSvRead);
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_EQ(events(0), pending);
    std::vector<long long> read;
    for (const StimulusProgram& p : StimulusProgramTable)
        for (const StimulusCommand& c : p.commands) read.push_back(c.counter);
    EXPECT_EQ(read, counters);
    ClickItem(*d, kSvClose);

    // A run that reads its state from the file, without an operating point, goes on from
    // it: B is still low and rises when the pending event comes due 15 ns in (a fresh
    // start has B high from time 0).
    auto runWith = [&](int stateVariables) {
        if (!AnalysisLimitsDialog) {
            ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdAnalysisLimits));
        }
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        AnalysisLimitsDialog->SetCurSel(kLimStateVariables, stateVariables);
        AnalysisLimitsDialog->OnControlNotify(kLimStateVariables, platform::Notify::SelChange);
        const bool operatingPoint = stateVariables == kStateVariablesZero;
        if (AnalysisLimitsDialog->IsButtonChecked(kLimOperatingPoint) != operatingPoint)
            ClickItem(*AnalysisLimitsDialog, kLimOperatingPoint);
        ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
        ASSERT_TRUE(reports.texts.empty()) << First();
    };
    auto expectPendingRise = [&](const char* mode) {
        const auto b = Points(*ActiveAnalysisView());
        ASSERT_GT(b.size(), 10u) << mode;
        for (const auto& [t, v] : b) {
            if (t <= 14e-9) { EXPECT_LT(v, 0.5) << mode << " at " << t; }
            if (t >= 40e-9) { EXPECT_GT(v, 2.0) << mode << " at " << t; }
        }
    };
    runWith(kStateVariablesRead);
    expectPendingRise("Read");
    runWith(kStateVariablesZero);
    EXPECT_GT(Points(*ActiveAnalysisView()).front().second, 2.0);

    // Another circuit's state file (no digital parts) is refused.
    EndCircuitAnalysis();
    ASSERT_NE(Run("analog.cir", kDeck), nullptr);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdStateVariablesEditor));
    d = CStateVariablesDlg::Open();
    ASSERT_NE(d, nullptr);
    platform::automation::QueueFileDialogAnswer({top});
    ClickItem(*d, kSvRead);
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.front().find("Obsolete state variables file."), std::string::npos) << First();
    ClickItem(*d, kSvClose);
}

TEST(StateVariableStatements, LongLinesGoOnWithPlus) {
    StateVariableNames names;
    for (int i = 1; i <= 200; ++i) names.nodes.emplace_back(0, "NODE" + std::to_string(i));
    const std::vector<std::string> lines = MakeIcStatements(names, 80);
    ASSERT_EQ(lines.size(), 1u);
    std::istringstream in(lines[0]);
    int count = 0;
    for (std::string line; std::getline(in, line); ++count) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_LE(line.size(), 80u) << line;
        EXPECT_EQ(line.rfind(count == 0 ? ".IC V(" : "+ V(", 0), 0u) << line;
    }
    EXPECT_GT(count, 20);
}

}  // namespace

namespace {

// A file too short to hold a state file's header and sizes is no state file at all: Read
// names it as not a recognizable format, not as an old state file.
TEST_F(StateVariablesRoad, AnEmptyOrShortFileIsNotAStateFile) {
    ASSERT_NE(Run("short.cir", kDeck), nullptr);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdStateVariablesEditor));
    CStateVariablesDlg* d = CStateVariablesDlg::Open();
    ASSERT_NE(d, nullptr);
    for (const std::string& content : {std::string(), std::string("TOP"), std::string(30, 'x')}) {
        SCOPED_TRACE(content.size());
        const std::string top = (folder / "short.TOP").string();
        std::ofstream(top, std::ios::binary) << content;
        reports.texts.clear();
        platform::automation::QueueFileDialogAnswer({top});
        ClickItem(*d, kSvRead);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(First().find("This File is not a recognizable format."), std::string::npos) << First();
    }
    ClickItem(*d, kSvClose);
}

// A toggle flip-flop clocked three times from 0 ends high. Run again with the state
// variables left as they were (and no operating point), it starts high and, its clock
// done, stays so; with Zero it starts from 0 again and toggles to high once more.
TEST_F(StateVariablesRoad, LeaveGoesOnFromTheDigitalStatesTheLastRunEndedWith) {
    const std::string deck =
        "leave toggle\r\nU1 STIM(1,1) $G_DPWR $G_DGND CK IO_STD TIMESTEP=10NS 0S 0 50NS 1 100NS 0 150NS 1 200NS 0"
        " 250NS 1 300NS 0\r\nU2 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI CK QB Q QB DM IO_STD\r\n"
        ".MODEL DM UEFF (TPCLKQLHTY=2N TPCLKQHLTY=2N)\r\nR1 Q 0 1K\r\n.OPTIONS DIGINITSTATE=0\r\n"
        ".TRAN 10N 400N\r\n.PLOT TRAN V(Q)\r\n.END\r\n";
    CAPDraw* view = Run("leave.cir", deck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    // Q low until the first clock edge, high at the end.
    auto expectToggles = [&](const char* mode) {
        const auto q = Points(*ActiveAnalysisView());
        ASSERT_GT(q.size(), 10u) << mode;
        for (const auto& [t, v] : q)
            if (t <= 45e-9) {
                EXPECT_LT(v, 0.5) << mode << " at " << t;
            }
        EXPECT_GT(q.back().second, 2.0) << mode;
    };
    expectToggles("first run");
    auto runWith = [&](int stateVariables) {
        if (!AnalysisLimitsDialog) {
            ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdAnalysisLimits));
        }
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        AnalysisLimitsDialog->SetCurSel(kLimStateVariables, stateVariables);
        AnalysisLimitsDialog->OnControlNotify(kLimStateVariables, platform::Notify::SelChange);
        const bool operatingPoint = stateVariables != kStateVariablesLeave;
        if (AnalysisLimitsDialog->IsButtonChecked(kLimOperatingPoint) != operatingPoint)
            ClickItem(*AnalysisLimitsDialog, kLimOperatingPoint);
        ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
        ASSERT_TRUE(reports.texts.empty()) << First();
    };
    for (int k = 0; k < 2; ++k) {
        runWith(kStateVariablesLeave);
        const auto q = Points(*ActiveAnalysisView());
        ASSERT_GT(q.size(), 10u);
        for (const auto& [t, v] : q) EXPECT_GT(v, 2.0) << "Leave run " << k << " at " << t;
    }
    runWith(kStateVariablesZero);
    expectToggles("Zero");
}

}  // namespace

}  // namespace state_variables
