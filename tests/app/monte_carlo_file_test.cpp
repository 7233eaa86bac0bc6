// File/Load MC File on the numeric output of a Monte Carlo transient of a text circuit:
// every run whose Report When condition held becomes a copy of the deck with the drawn
// models, and the copy simulates the failure again. A Report When that does not compile
// opens the Monte Carlo Options dialog again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "analysis_ui/monte_carlo_options_dialog.h"
#include "app/circuit_analysis.h"
#include "app/monte_carlo_file.h"
#include "platform/automation.h"
#include "platform/file_dialog.h"
#include "plots/analysis_window.h"
#include "text_circuit_frame.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace monte_carlo_file {

constexpr int kCmdLoadMonteCarloFile = 17106;

// V(2) = R2 / (R1 + R2) with each resistor drawn at its worst case: 0.55 when R1 is
// 0.9k and R2 1.1k, the only draw above 0.52.
constexpr const char* kDeck =
    "Divider\r\nV1 1 0 DC 1\r\nR1 1 2 RMOD 1k\r\nR2 2 0 RMOD 1k\r\n.MODEL RMOD RES(R=1 DEV=10%)\r\n"
    ".TRAN 1u 1u\r\n.PRINT TRAN V(2)\r\n.END\r\n";

struct MonteCarloFile : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7mcfile", platform::Rect{0, 0, 1000, 700});
        InstallAnalysisCommands(frame);
        InstallMonteCarloFileCommand(frame);
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    bool Enabled(int id) {
        platform::CommandUI ui(id);
        return frame.RouteUpdate(ui) && ui.Enabled();
    }
    // The Monte Carlo Options dialog of the analysis window, answered as the user would.
    void SetMonteCarlo(const std::string& runs, const std::string& reportWhen) {
        bool opened = false;
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            opened = d.Template().id == kCmdMonteCarloOptions;
            d.SetItemText(kMcoRuns, runs);
            d.SetItemText(kMcoReportWhen, reportWhen);
            platform::automation::ClickItem(d, kMcoWorstCase);
            platform::automation::ClickItem(d, kMcoOn);
            platform::automation::ClickItem(d, 1);
            return 0;
        });
        ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdMonteCarloOptionsDialog));
        ASSERT_TRUE(opened);
    }
    // Runs the deck's transient with Monte Carlo; the analysis ends.
    void RunMonteCarlo(const std::string& runs, const std::string& reportWhen) {
        ASSERT_NE(deck = OpenDeck("mcdivider.cir", kDeck), nullptr);
        ASSERT_TRUE(StartCircuitAnalysis(0)) << Reports();
        SetMonteCarlo(runs, reportWhen);
        ASSERT_EQ(RunActiveAnalysis(), 0) << Reports();
        EndCircuitAnalysis();
    }
    void LoadReport() {
        platform::automation::QueueFileDialogAnswer({(folder / "mcdivider.TNO").string()});
        ASSERT_TRUE(Enabled(kCmdLoadMonteCarloFile));
        ASSERT_TRUE(frame.ExecuteCommand(kCmdLoadMonteCarloFile));
    }
    CTxtFrame* deck = nullptr;
    std::string Reports() const { return reports.texts.empty() ? "" : reports.texts.front(); }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
    bool WindowShows(const fs::path& path) {
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* f = dynamic_cast<CTxtFrame*>(child); f && f->view.document && f->view.document->path == path)
                return true;
        return false;
    }
};

// The name of copy n of "mcdivider.cir": title and counter in 8 characters.
fs::path CopyName(const fs::path& folder, int n) {
    const std::string counter = std::to_string(n);
    return folder / (std::string("mcdivider").substr(0, 8 - counter.size()) + counter + ".CIR");
}

TEST_F(MonteCarloFile, EveryFailureBecomesACopyOfTheCircuitWithItsDrawnModels) {
    // Files that already have the first names: the counter passes over them, and the
    // title is cut further for two digits.
    for (int n = 1; n <= 9; ++n) std::ofstream(CopyName(folder, n)) << "* taken\n";
    RunMonteCarlo("40", "V(2)>0.52");
    const std::string output = Read(folder / "mcdivider.TNO");
    const int failures = Count(output, "V(2)>0.52 occurred for the following parameters:");
    ASSERT_GT(failures, 0) << output;

    // The open circuit gives its present text, not the file's.
    std::string edited = kDeck;
    edited.replace(0, 7, "Divider edited");
    deck->view.textArea.SetText(edited);
    LoadReport();
    const platform::FileDialogOptions& asked = platform::automation::LastFileDialogOptions();
    EXPECT_EQ(asked.title, "Open MC");
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters[0].name, "Monte Carlo");
    EXPECT_EQ(asked.filters[0].patterns, "*.tno;*.ano;*.dno");
    EXPECT_TRUE(reports.texts.empty()) << Reports();

    EXPECT_EQ(Read(CopyName(folder, 1)), "* taken\n");
    EXPECT_EQ(CopyName(folder, 10).filename(), "mcdivi10.CIR");
    for (int n = 10; n < 10 + failures; ++n) {
        const fs::path copy = CopyName(folder, n);
        const std::string text = Read(copy);
        SCOPED_TRACE(copy.string());
        EXPECT_TRUE(WindowShows(copy));
        // The deck, its old model commented out, each part on its own drawn model, and
        // the failure's lines before .END.
        EXPECT_EQ(text.rfind("Divider edited\r\nV1 1 0 DC 1\r\nR1 1 2 RMOD_1 1k\r\nR2 2 0 RMOD_2 1k\r\n"
                             ";.MODEL RMOD RES(R=1 DEV=10%)\r\n.TRAN 1u 1u\r\n.PRINT TRAN V(2)\r\n"
                             ";****\r\n;Temperature=27 ",
                             0),
                  0u)
            << text;
        EXPECT_NE(text.find("\r\n;V(2)>0.52 occurred for the following parameters:\r\n.MODEL RMOD_1 RES (R=900M"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("\r\n.MODEL RMOD_2 RES (R=1.1"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - 6), ".END\r\n") << text;

        // The copy runs the failure again: V(2) = 1.1k / (0.9k + 1.1k).
        TextCircuitAnalysis circuit;
        ASSERT_EQ(OpenDeckFile(circuit, copy.string()), 0);
        ASSERT_EQ(circuit.RunAnalysis(0), 0) << Reports();
        EXPECT_NEAR(circuit.LastRun()->plot.RunPointValue(0, 0, 0, kAxisY), 0.55, 1e-9);
        circuit.Close();
    }
    EXPECT_FALSE(fs::exists(CopyName(folder, 10 + failures)));
}

TEST_F(MonteCarloFile, AReportWithoutFailuresSaysSo) {
    RunMonteCarlo("5", "V(2)>1");
    LoadReport();
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("13952: There were no Monte Carlo failures in the numeric output file for this circuit.", 0), 0u)
        << reports.texts[0];
    EXPECT_FALSE(fs::exists(CopyName(folder, 1)));
}

TEST_F(MonteCarloFile, NotWhileAnAnalysisIsActive) {
    ASSERT_NE(OpenDeck("mcdivider.cir", kDeck), nullptr);
    EXPECT_TRUE(Enabled(kCmdLoadMonteCarloFile));
    ASSERT_TRUE(StartCircuitAnalysis(0));
    EXPECT_FALSE(Enabled(kCmdLoadMonteCarloFile));
}

TEST_F(MonteCarloFile, AReportWhenThatDoesNotCompileOpensTheOptionsAgain) {
    ASSERT_NE(OpenDeck("mcdivider.cir", kDeck), nullptr);
    ASSERT_TRUE(StartCircuitAnalysis(0));
    SetMonteCarlo("5", "V(2)>>");
    EXPECT_EQ(RunActiveAnalysis(), 15055);
    bool opened = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        opened = d.Template().id == kCmdMonteCarloOptions;
        EXPECT_EQ(d.ItemText(kMcoReportWhen), "V(2)>>");
        return 2;
    });
    platform::Application::PumpMessages();
    EXPECT_TRUE(opened);
}

}  // namespace monte_carlo_file
