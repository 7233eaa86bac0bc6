// The State Variables editor from the analysis window's menu (F12): after a transient run
// it shows the nodes' voltages; a value typed into a cell goes into the state; Write,
// Clear and Read give the values back; .IC puts statements into the deck, and the next
// run starts from them exactly as the same deck with those lines typed does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/state_variables.h"
#include "analysis_ui/state_variables_dialog.h"
#include "app/circuit_analysis.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "text_circuit_frame.h"

using namespace ob7;
using platform::automation::ClickItem;

namespace {

constexpr const char* kDeck =
    "state variables\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nR2 OUT 0 1K\r\nC1 OUT 0 1U\r\n"
    ".TRAN 10u 2m 0 5u\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

struct StateVariablesRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7stateroad", platform::Rect{0, 0, 1000, 700});
        InstallAnalysisCommands(frame);
        frame.Show(true);
        std::filesystem::create_directories("png");
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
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
