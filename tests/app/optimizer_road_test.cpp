// The optimizer from the analysis window's menu: an RC low-pass whose corner is moved to
// 1 kHz by R1 (the closed form 1/(2 pi R C)), Apply writing the value into the deck and a
// new run showing it; a BJT stage's gain maximised over two resistors, checked against a
// grid search of the same deck; Esc stopping a search and leaving the circuit as it was;
// the dialogs' pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/text_circuit_analysis.h"
#include "analysis_ui/optimize_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/performance_functions.h"
#include "plots/plot_view.h"
#include "program_frame.h"

using namespace ob7;
using platform::automation::ClickItem;

namespace optimizer {
namespace {

constexpr double kC = 100e-9;
const double kCornerLevel = 10 * std::log10(0.5);  // -3.0103 dB: |H| = 1/sqrt(2) at 1/(2 pi R C)

constexpr const char* kRcDeck =
    "rc corner\r\nV1 IN 0 AC 1\r\nR1 IN OUT 500\r\nC1 OUT 0 100N\r\n.AC DEC 200 100 10K\r\n"
    ".PLOT AC DB(V(OUT))\r\n.END\r\n";

// A common-emitter stage: the gain at 1 kHz depends on RC and on R2's bias.
std::string BjtDeck(const std::string& rc, const std::string& r2) {
    return "ce stage\r\nVS VCC 0 12\r\nVIN IN 0 AC 1\r\nC1 IN B 10U\r\nR1 VCC B 100K\r\nR2 B 0 " + r2 +
           "\r\nRC VCC C " + rc +
           "\r\nRE E 0 1K\r\nCE E 0 1M\r\nQ1 C B E QN\r\n.MODEL QN NPN (BF=100 IS=1E-14 VAF=100)\r\n"
           ".AC LIN 1 1K 1K\r\n.PLOT AC DB(V(C))\r\n.END\r\n";
}

struct OptimizerRoad : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7optroad", platform::Rect{0, 0, 1100, 760}); }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    // Each test its own circuit file: the optimizer's set-up stays with the file.
    CAPDraw* Start(const char* name, const std::string& deck, int kind) {
        if (!OpenDeck(name, deck) || !StartCircuitAnalysis(kind)) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // The Optimize command with the script inside the dialog; the dialog closes after it.
    void Optimize(std::function<void(COptimizeDlg&)> script) {
        platform::automation::QueueModalScript([script](platform::Dialog& d) {
            script(dynamic_cast<COptimizeDlg&>(d));
            ClickItem(d, kOptClose);
            return 0;
        });
        platform::CommandUI ui(kCmdOptimizeDialog);
        ASSERT_TRUE(ActiveAnalysisWindow()->RouteUpdate(ui));
        ASSERT_TRUE(ui.Enabled());
        ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdOptimizeDialog));
    }
    static void Type(platform::Dialog& d, int id, const std::string& text) { d.SetItemText(id, text); }
    static void Choose(platform::Dialog& d, int id, int item) {
        d.SetCurSel(id, item);
        d.OnControlNotify(id, platform::Notify::SelChange);
    }
    static double Number(const std::string& text) {
        int error = 0;
        return ParseNumber(text.c_str(), &error);
    }
    // The -3.0103 dB frequency of the view's newest run.
    static double Corner(CAPDraw& view) {
        CPerfCalc calc;
        calc.data = &view.data;
        calc.curve = 0;
        calc.run = view.data.runs.runCount - 1;
        const double args[3] = {1, kCornerLevel, 0};
        EXPECT_EQ(calc.Evaluate(kPerfXLevel, args), 0);
        return calc.value;
    }
    std::string DeckText() {
        CCTDraw* view = ActiveAnalysisCircuitView();
        return view ? view->document->text : "";
    }
};

TEST_F(OptimizerRoad, TheRcCornerMovesToOneKilohertzAndApplyWritesR1) {
    CAPDraw* view = Start("rc.cir", kRcDeck, 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_NEAR(Corner(*view), 1 / (2 * M_PI * 500 * kC), 5);
    const double wantedR = 1 / (2 * M_PI * 1e3 * kC);  // 1591.55
    bool picturedDuringSearch = false;
    Optimize([&](COptimizeDlg& d) {
        EXPECT_EQ(d.Template().id, 18900);
        EXPECT_FALSE(d.IsItemEnabled(kOptApply));
        EXPECT_FALSE(d.IsItemEnabled(kOptOptimize));  // every goal is None
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        Choose(d, kOptThat, kGoalEquates);
        EXPECT_TRUE(d.IsItemEnabled(kOptTo));
        EXPECT_TRUE(d.IsItemEnabled(kOptOptimize));
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        d.onProgress = [&](COptimizeDlg& running) {
            if (picturedDuringSearch || running.ItemText(kOptCurrent).empty()) return;
            picturedDuringSearch = true;
            EXPECT_TRUE(running.IsItemEnabled(kOptStop));
            EXPECT_FALSE(running.IsItemEnabled(kOptParam));
            EXPECT_TRUE(running.Grab().SavePng("png/optimize_dialog_searching.png"));
        };
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        EXPECT_FALSE(d.IsItemEnabled(kOptStop));
        EXPECT_TRUE(d.IsItemEnabled(kOptApply));
        // The corner of the optimised circuit is 1 kHz: R1 = 1/(2 pi 1k C).
        EXPECT_NEAR(Number(d.ItemText(kOptOptimized)), wantedR, wantedR * 1e-3);
        EXPECT_NEAR(Number(d.ItemText(kOptGoalOptimized)), 1000, 0.5);
        EXPECT_FALSE(d.ItemText(kOptRms).empty());
        EXPECT_TRUE(d.Grab().SavePng("png/optimize_dialog_results.png"));
        ClickItem(d, kOptApply);
    });
    EXPECT_TRUE(picturedDuringSearch);
    ASSERT_TRUE(reports.texts.empty()) << First();
    // Apply wrote the value into the deck, which the next run uses.
    const std::string deck = DeckText();
    const size_t at = deck.find("R1 IN OUT ");
    ASSERT_NE(at, std::string::npos) << deck;
    const double written = Number(deck.substr(at + 10, deck.find('\r', at) - at - 10));
    EXPECT_NEAR(written, wantedR, wantedR * 1e-3) << deck;
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    view = ActiveAnalysisView();
    EXPECT_NEAR(Corner(*view), 1 / (2 * M_PI * written * kC), 0.5);
    EXPECT_NEAR(Corner(*view), 1000, 1.5);
}

TEST_F(OptimizerRoad, BjtGainMaximisedOverTwoResistorsAgreesWithAGridSearch) {
    // The grid: the same deck at every pair of values, run on its own.
    double gridBest = -1e9;
    for (double rc = 1e3; rc <= 20e3 + 1; rc += 1e3)
        for (double r2 = 5e3; r2 <= 40e3 + 1; r2 += 2.5e3) {
            TextCircuitAnalysis a;
            a.OpenText((folder / "grid.cir").string(), BjtDeck(std::to_string(rc), std::to_string(r2)));
            ASSERT_EQ(a.RunAnalysis(1), 0);
            AnalysisPlot& plot = a.LastRun()->plot;
            gridBest = std::max(gridBest, plot.RunPointValue(0, 0, 0, 1));
        }
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = Start("bjt.cir", BjtDeck("4.7K", "22K"), 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    double best = 0, rc = 0, r2 = 0;
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "RC");
        Type(d, kOptLow, "1k");
        Type(d, kOptHigh, "20k");
        Type(d, kOptParam + 1, "R2");
        Type(d, kOptLow + 1, "5k");
        Type(d, kOptHigh + 1, "40k");
        Choose(d, kOptThat, kGoalMaximizes);
        Type(d, kOptFunction, "High_Y(DB(V(C)),1)");
        // The best gain lies on the edge of saturation, a curved ridge: a tight tolerance
        // lets the search follow it to its end.
        platform::automation::QueueModalScript([](platform::Dialog& s) {
            s.SetItemText(kOptTol, "1e-9");
            ClickItem(s, 1);
            return 0;
        });
        ClickItem(d, kOptSettings);
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        best = Number(d.ItemText(kOptGoalOptimized));
        rc = Number(d.ItemText(kOptOptimized));
        r2 = Number(d.ItemText(kOptOptimized + 1));
    });
    OptimizerTols = OptimizerTolerances{};
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_GE(rc, 1e3);
    EXPECT_LE(rc, 20e3);
    EXPECT_GE(r2, 5e3);
    EXPECT_LE(r2, 40e3);
    // Between grid points the search may do a little better, never worse.
    EXPECT_GT(best, gridBest - 0.05);
    EXPECT_LT(best, gridBest + 1.0);
    // The search left the deck as it was.
    EXPECT_NE(DeckText().find("RC VCC C 4.7K"), std::string::npos);
}

TEST_F(OptimizerRoad, EscapeStopsTheSearchAndLeavesTheCircuitAsItWas) {
    CAPDraw* view = Start("esc.cir", kRcDeck, 1);
    ASSERT_NE(view, nullptr);
    const std::string before = DeckText();
    const AnalysisSetup setupBefore = *ActiveAnalysisSetup();
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        int evaluations = 0;
        d.onProgress = [&](COptimizeDlg& running) {
            if (++evaluations == 3) platform::automation::PostKey(running, platform::key::kEscape);
        };
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 15056);
        EXPECT_LT(evaluations, 12);
        // The best so far stays, and Apply may write it.
        EXPECT_TRUE(d.IsItemEnabled(kOptApply));
        EXPECT_FALSE(d.ItemText(kOptOptimized).empty());
    });
    EXPECT_EQ(DeckText(), before);
    // Stepping is as it was: the next run is the circuit's own.
    EXPECT_EQ(*ActiveAnalysisSetup(), setupBefore);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    EXPECT_NEAR(Corner(*ActiveAnalysisView()), 1 / (2 * M_PI * 500 * kC), 5);
}

TEST_F(OptimizerRoad, TheDialogsItOpens) {
    ASSERT_NE(Start("dialogs.cir", kRcDeck, 1), nullptr);
    Optimize([&](COptimizeDlg& d) {
        // Parameter to Optimize on the row: the part and its value, Log.
        platform::automation::QueueModalScript([](platform::Dialog& p) {
            EXPECT_EQ(p.Template().caption, "Parameter to Optimize");
            EXPECT_GE(p.FindStringExact(kStepName, "R1"), 0);
            p.SetCurSel(kStepName, p.FindStringExact(kStepName, "C1"));
            p.OnControlNotify(kStepName, platform::Notify::SelChange);
            ClickItem(p, kStepLogButton);
            EXPECT_TRUE(p.Grab().SavePng("png/parameter_to_optimize_dialog.png"));
            ClickItem(p, 1);
            return 0;
        });
        ClickItem(d, kOptGetParam + 1);
        EXPECT_EQ(d.ItemText(kOptParam + 1), "DEC C1");
        // The settings: typed tolerances, then Defaults.
        platform::automation::QueueModalScript([](platform::Dialog& s) {
            EXPECT_EQ(s.ItemText(kOptTol), "1e-4");
            s.SetItemText(kOptPercentTol, "0.5");
            EXPECT_TRUE(s.Grab().SavePng("png/optimizer_settings_dialog.png"));
            ClickItem(s, 1);
            return 0;
        });
        ClickItem(d, kOptSettings);
        EXPECT_EQ(OptimizerTols.percentTolValue, 0.5);
        platform::automation::QueueModalScript([](platform::Dialog& s) {
            ClickItem(s, kOptDefaults);
            ClickItem(s, 1);
            return 0;
        });
        ClickItem(d, kOptSettings);
        EXPECT_EQ(OptimizerTols.percentTolValue, 0.1);
        // "+" copies a row, "-" keeps four.
        Type(d, kOptParam, "R1");
        ClickItem(d, kOptInsParam);
        EXPECT_EQ(d.ItemText(kOptParam + 1), "R1");
        ClickItem(d, kOptDelParam);
        ClickItem(d, kOptDelParam);
        EXPECT_EQ(d.ItemText(kOptParam), "DEC C1");
        EXPECT_EQ(d.ItemText(kOptParam + 3), "");
        // A goal that does not compile: its field takes the focus, nothing runs.
        Choose(d, kOptThat + 2, kGoalMinimizes);
        Type(d, kOptFunction + 2, "X_Level(DB(V(OUT)),1,1,");
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 15055);
        EXPECT_EQ(d.FocusedItem(), kOptFunction + 2);
        EXPECT_FALSE(d.IsItemEnabled(kOptApply));
    });
    EXPECT_FALSE(reports.texts.empty());
}

}  // namespace

namespace {

TEST_F(OptimizerRoad, ASymbolIsSteppedAndAMissingPartEndsTheSearch) {
    const std::string deck =
        "param corner\r\n.PARAM RV=500\r\nV1 IN 0 AC 1\r\nR1 IN OUT {RV}\r\nC1 OUT 0 100N\r\n.AC DEC 200 100 10K\r\n"
        ".PLOT AC DB(V(OUT))\r\n.END\r\n";
    ASSERT_NE(Start("param.cir", deck, 1), nullptr) << First();
    ASSERT_TRUE(reports.texts.empty()) << First();
    Optimize([&](COptimizeDlg& d) {
        // A part the circuit does not have: the search ends at once, reported, nothing else opens.
        Type(d, kOptParam, "RX");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        ClickItem(d, kOptOptimize);
        EXPECT_NE(d.lastResult, 0);
        EXPECT_FALSE(reports.texts.empty());
        reports.texts.clear();
        Type(d, kOptParam, "PARAM RV");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        EXPECT_NEAR(Number(d.ItemText(kOptOptimized)), 1 / (2 * M_PI * 1e3 * kC), 2);
        // A .PARAM symbol keeps its definition: only .DEFINE lines are rewritten.
        ClickItem(d, kOptApply);
    });
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_EQ(DeckText(), deck);
}

}  // namespace

namespace {

// The optimizer's set-up is the circuit's: typed into the dialog, saved with the
// schematic by File/Save, and there again when the file is opened anew.
TEST_F(OptimizerRoad, TheSetUpIsSavedWithTheCircuitAndReadBack) {
    InstallDocumentOpeners();
    const std::filesystem::path path = folder / "rc_filter.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    auto open = [&] {
        platform::automation::QueueFileDialogAnswer({path.string()});
        EXPECT_TRUE(frame.ExecuteCommand(57601));  // File/Open
        auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(frame.ExecuteCommand(17600));  // Transient
        EXPECT_TRUE(ActiveAnalysisWindow() && ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        return window ? dynamic_cast<CCTDraw*>(window->draw) : nullptr;
    };
    CCTDraw* circuit = open();
    ASSERT_NE(circuit, nullptr);
    EXPECT_FALSE(circuit->document->modified);
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        Type(d, kOptParam + 2, "DEC C1");
        ClickItem(d, kOptStepping);
        Type(d, kOptStep + 2, "1u");
        Choose(d, kOptThat + 1, kGoalEquates);
        Type(d, kOptFunction + 1, "X_Level(V(OUT),1,1,0.5)");
        Type(d, kOptTo + 1, "1m");
        Type(d, kOptConstraint + 3, "V(OUT)<2");
    });
    EXPECT_TRUE(circuit->document->modified);
    EndCircuitAnalysis();  // back to the schematic, which File/Save saves
    EXPECT_TRUE(circuit->IsModified());  // so closing it would ask
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save
    const std::string saved = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(saved.find("[Optimize]\nAnalysis=Transient\nFind[0]=R1\nLow[0]=100\nHigh[0]=10k\n"
                         "Find[2]=DEC C1\nStep[2]=1u\nConstraint[3]=V(OUT)<2\nThat[1]=Equates\n"
                         "Function[1]=X_Level(V(OUT),1,1,0.5)\nTo[1]=1m\nMethod=Stepping_Powell\n"),
              std::string::npos)
        << saved;
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();

    ASSERT_NE(open(), nullptr);
    Optimize([&](COptimizeDlg& d) {
        EXPECT_EQ(d.ItemText(kOptParam), "R1");
        EXPECT_EQ(d.ItemText(kOptHigh), "10k");
        EXPECT_EQ(d.ItemText(kOptParam + 2), "DEC C1");
        EXPECT_EQ(d.ItemText(kOptStep + 2), "1u");
        EXPECT_TRUE(d.IsButtonChecked(kOptStepping));
        EXPECT_EQ(d.CurSel(kOptThat + 1), kGoalEquates);
        EXPECT_EQ(d.ItemText(kOptFunction + 1), "X_Level(V(OUT),1,1,0.5)");
        EXPECT_EQ(d.ItemText(kOptTo + 1), "1m");
        EXPECT_EQ(d.ItemText(kOptConstraint + 3), "V(OUT)<2");
    });
}

}  // namespace

namespace {

// Model parameters are applied as copies: the part moves to "<model>_OPT1" with the
// optimised value, the model it used stays as written; a second Apply makes "_OPT2" from
// the same base, never "_OPT1_OPT1".
TEST_F(OptimizerRoad, AModelParameterIsAppliedToACopyOfTheModel) {
    const std::string deck = BjtDeck("4.7K", "22K");
    ASSERT_NE(Start("bf.cir", deck, 1), nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    std::string applied, gain;
    // The gain wanted lies below the range: the search ends on the low bound.
    auto optimizeBf = [&](const std::string& low) {
        Optimize([&](COptimizeDlg& d) {
            Type(d, kOptParam, "Q1(BF)");
            Type(d, kOptLow, low);
            Type(d, kOptHigh, "200");
            Choose(d, kOptThat, kGoalEquates);
            Type(d, kOptFunction, "High_Y(DB(V(C)),1)");
            Type(d, kOptTo, "40");
            ClickItem(d, kOptOptimize);
            EXPECT_EQ(d.lastResult, 0);
            applied = d.ItemText(kOptCurrent);
            gain = d.ItemText(kOptGoalCurrent);
            ClickItem(d, kOptApply);
        });
    };
    optimizeBf("20");
    ASSERT_TRUE(reports.texts.empty()) << First();
    std::string text = DeckText();
    EXPECT_NE(text.find(".MODEL QN NPN (BF=100 IS=1E-14 VAF=100)"), std::string::npos) << text;
    EXPECT_NE(text.find("Q1 C B E QN_OPT1\r\n"), std::string::npos) << text;
    const size_t copy = text.find(".MODEL QN_OPT1 NPN (");
    ASSERT_NE(copy, std::string::npos) << text;
    const std::string statement = text.substr(copy, text.find('\n', copy) - copy);
    EXPECT_NE(statement.find("BF=" + applied), std::string::npos) << statement;
    EXPECT_NE(statement.find("VAF=100"), std::string::npos) << statement;
    EXPECT_LT(copy, text.find(".END"));
    // The next run uses the copy: the gain the search reached.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    AnalysisPlot& plot = ActiveAnalysisCircuit()->LastRun()->plot;
    EXPECT_NEAR(plot.RunPointValue(0, 0, 0, 1), Number(gain), 0.05);

    optimizeBf("30");
    ASSERT_TRUE(reports.texts.empty()) << First();
    text = DeckText();
    EXPECT_NE(text.find("Q1 C B E QN_OPT2\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".MODEL QN_OPT1 NPN ("), std::string::npos) << text;
    EXPECT_NE(text.find(".MODEL QN_OPT2 NPN ("), std::string::npos) << text;
    EXPECT_EQ(text.find("_OPT1_OPT"), std::string::npos) << text;
}

// A Model row moves every part of that model to one copy, and its find text follows;
// MOSFET sizes go into the part's own W item. In AC, goals that read the curves at
// constant frequencies run the analysis at those frequencies only, and the frequency
// range comes back afterwards.
constexpr const char* kMosDeck =
    "cs stage\r\nVS VDD 0 5\r\nVIN G 0 DC 2 AC 1\r\nRD VDD D 10K\r\nRE VDD E 10K\r\n"
    "M1 D G 0 0 NM L=1U W=10U\r\nM2 E G 0 0 NM L=1U W=10U\r\n.MODEL NM NMOS (VTO=1 KP=20U)\r\n"
    ".AC DEC 10 100 100K\r\n.PLOT AC DB(V(D))\r\n.END\r\n";

TEST_F(OptimizerRoad, MosfetWidthAndAModelRowAreApplied) {
    ASSERT_NE(Start("mos.cir", kMosDeck, 1), nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    const std::string rangeBefore = ActiveAnalysisSetup()->limits[0];
    // gain = RD KP W/L (VGS - VTO): 12 dB at W = 10^(12/20) / (10k 20u 1) um.
    const double wantedW = std::pow(10.0, 12.0 / 20) / (10e3 * 20e-6) * 1e-6;
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "M1(value.W)");
        Type(d, kOptLow, "1u");
        Type(d, kOptHigh, "50u");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "Y_Level(DB(V(D)),1,1,1k)");
        Type(d, kOptTo, "12");
        Choose(d, kOptThat + 1, kGoalEquates);
        Type(d, kOptFunction + 1, "Y_Level(DB(V(D)),1,1,10k)");
        Type(d, kOptTo + 1, "12");
        int runs = 0;
        d.onProgress = [&](COptimizeDlg&) {
            TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
            // From the second call on, the last run is one of the search's.
            if (!circuit || !circuit->LastRun() || ++runs < 2 || runs > 4) return;
            EXPECT_EQ(ActiveAnalysisSetup()->limits[0], "1000,10000");
            AnalysisPlot& plot = circuit->LastRun()->plot;
            ASSERT_EQ(plot.RunPointCount(0, 0), 2);
            EXPECT_DOUBLE_EQ(plot.RunPointValue(0, 0, 0, 0), 1000);
            EXPECT_DOUBLE_EQ(plot.RunPointValue(0, 0, 1, 0), 10000);
        };
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        EXPECT_GT(runs, 0);
        EXPECT_NEAR(Number(d.ItemText(kOptOptimized)), wantedW, wantedW * 1e-2);
        ClickItem(d, kOptApply);
    });
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_EQ(ActiveAnalysisSetup()->limits[0], rangeBefore);
    std::string text = DeckText();
    const size_t card = text.find("M1 D G 0 0 NM L=1U W=");
    ASSERT_NE(card, std::string::npos) << text;
    EXPECT_NEAR(Number(text.substr(card + 21, text.find('\r', card) - card - 21)), wantedW, wantedW * 1e-2) << text;
    EXPECT_NE(text.find("M2 E G 0 0 NM L=1U W=10U"), std::string::npos) << text;

    // A Model row: both transistors move to the copy with the new KP.
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "NMOS NM(KP)");
        Type(d, kOptLow, "1u");
        Type(d, kOptHigh, "100u");
        Type(d, kOptTo, "14");
        Type(d, kOptTo + 1, "14");
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        ClickItem(d, kOptApply);
        // The find text is rebuilt from its words, the model name replaced.
        EXPECT_EQ(d.ItemText(kOptParam), "NMOS NM_OPT1( KP)");
    });
    ASSERT_TRUE(reports.texts.empty()) << First();
    text = DeckText();
    EXPECT_NE(text.find(" D G 0 0 NM_OPT1 "), std::string::npos) << text;
    EXPECT_NE(text.find("M2 E G 0 0 NM_OPT1 L=1U W=10U"), std::string::npos) << text;
    EXPECT_NE(text.find(".MODEL NM_OPT1 NMOS ("), std::string::npos) << text;
    EXPECT_NE(text.find(".MODEL NM NMOS (VTO=1 KP=20U)"), std::string::npos) << text;
}

}  // namespace

namespace {

// On a schematic Apply writes the part's value attribute: the RC filter's output crosses
// half the step at R C ln 2, so a crossing at 1.386 ms wants R1 = 2 kohm.
TEST_F(OptimizerRoad, ApplyWritesTheValueOfASchematicPart) {
    InstallDocumentOpeners();
    const std::filesystem::path path = folder / "rc_apply.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    platform::automation::QueueFileDialogAnswer({path.string()});
    ASSERT_TRUE(frame.ExecuteCommand(57601));  // File/Open
    auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr);
    auto* circuit = dynamic_cast<CCTDraw*>(window->draw);
    ASSERT_NE(circuit, nullptr);
    // The file's own shapes are noted as imported the first time a program sees them.
    reports.texts.clear();
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Transient
    ASSERT_TRUE(ActiveAnalysisWindow() && ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << First();
    const double wanted = 1.386e-3 / (1e-6 * std::log(2.0));
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(V(OUT),1,1,0.5)");
        Type(d, kOptTo, "1.386m");
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        EXPECT_NEAR(Number(d.ItemText(kOptOptimized)), wanted, wanted * 5e-3);
        ClickItem(d, kOptApply);
    });
    ASSERT_TRUE(reports.texts.empty()) << First();
    std::string r1, v1;
    for (auto& object : circuit->document->objects) {
        const AttrNode* part = object->FindAttr(ATTR_PART);
        const AttrNode* value = object->FindAttr(ATTR_VALUE);
        if (part && value && part->value == "R1") r1 = value->value;
        if (part && value && part->value == "V1") v1 = value->value;
    }
    EXPECT_NEAR(Number(r1), wanted, wanted * 5e-3) << r1;
    EXPECT_EQ(v1, "PULSE(0 1 0 1u 1u 5m 10m) AC 1");
    EXPECT_TRUE(circuit->document->modified);
}

}  // namespace

namespace {

// The deck's include file is changed on disk while the dialog is open, so that the
// circuit no longer compiles: Apply writes R1 and then closes the dialog and the analysis.
TEST_F(OptimizerRoad, ApplyThatBreaksTheCircuitClosesTheDialogAndTheAnalysis) {
    const std::filesystem::path include = folder / "rcvals.inc";
    std::ofstream(include) << "* values\r\n.PARAM CV=100N\r\n";
    const std::string deck =
        "rc include\r\n.INC rcvals.inc\r\nV1 IN 0 AC 1\r\nR1 IN OUT 500\r\nC1 OUT 0 {CV}\r\n"
        ".AC DEC 50 100 10K\r\n.PLOT AC DB(V(OUT))\r\n.END\r\n";
    ASSERT_NE(Start("inc.cir", deck, 1), nullptr) << First();
    ASSERT_TRUE(reports.texts.empty()) << First();
    bool closedByApply = false;
    platform::automation::QueueModalScript([&](platform::Dialog& dialog) {
        auto& d = dynamic_cast<COptimizeDlg&>(dialog);
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        std::ofstream(include) << "* values\r\nQ9 A B C NOSUCHMODEL\r\n";
        ClickItem(d, kOptApply);
        closedByApply = !d.IsVisible();
        if (!closedByApply) ClickItem(d, kOptClose);
        return 0;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdOptimizeDialog));
    EXPECT_TRUE(closedByApply);
    EXPECT_FALSE(reports.texts.empty());
    EXPECT_EQ(DeckText().find("R1 IN OUT 500"), std::string::npos) << DeckText();
    platform::Application::PumpMessages();
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
}

}  // namespace

// A deck card whose value is an expression cannot take the optimised number: Apply says so
// and leaves the card as it was.
TEST_F(OptimizerRoad, ApplyNamesAValueItCannotWrite) {
    const std::string deck =
        "rc corner\r\nV1 IN 0 AC 1\r\n.PARAM RV=500\r\nR1 IN OUT {RV*1}\r\nC1 OUT 0 100N\r\n"
        ".AC DEC 200 100 10K\r\n.PLOT AC DB(V(OUT))\r\n.END\r\n";
    ASSERT_NE(Start("rcexpr.cir", deck, 1), nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "100");
        Type(d, kOptHigh, "10k");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        ClickItem(d, kOptOptimize);
        EXPECT_EQ(d.lastResult, 0);
        ClickItem(d, kOptApply);
    });
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(First().find("Apply left the value of R1 as it is"), std::string::npos) << First();
    EXPECT_NE(DeckText().find("R1 IN OUT {RV*1}"), std::string::npos) << DeckText();
}

namespace {

// A Low, High, Step or To that does not read: reported with its label, nothing runs, and the
// field itself takes the focus (the fields are disabled while a search starts).
TEST_F(OptimizerRoad, ATextThatDoesNotReadTakesTheFocus) {
    CAPDraw* view = Start("illegal.cir", kRcDeck, 1);
    ASSERT_NE(view, nullptr);
    const int runs = view->data.runs.runCount;
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptParam + 1, "C1");
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        struct Case {
            int field;
            const char* text;
            bool stepped;
        };
        for (const Case& c : {Case{kOptLow, "abc", false}, Case{kOptHigh + 1, "1k+", false}, Case{kOptTo, "zz", false},
                              Case{kOptStep + 1, "q", true}}) {
            SCOPED_TRACE(c.text);
            Type(d, kOptLow, "100");
            Type(d, kOptHigh, "10k");
            Type(d, kOptLow + 1, "10n");
            Type(d, kOptHigh + 1, "1u");
            Type(d, kOptStep, "");
            Type(d, kOptStep + 1, "");
            Type(d, kOptTo, "1k");
            ClickItem(d, c.stepped ? kOptStepping : kOptStandard);
            Type(d, c.field, c.text);
            reports.texts.clear();
            ClickItem(d, kOptOptimize);
            EXPECT_EQ(d.lastResult, 15055);
            EXPECT_EQ(reports.texts.size(), 1u);
            EXPECT_EQ(d.FocusedItem(), c.field);
            EXPECT_FALSE(d.IsItemEnabled(kOptApply));
            EXPECT_TRUE(d.IsItemEnabled(c.field));
        }
    });
    EXPECT_EQ(ActiveAnalysisView()->data.runs.runCount, runs);
}

}  // namespace

namespace {

// A goal that has no value at the result (the -3 dB point lies above the sweep for every R1
// of the range) is no match: the search says which goal it is, the result column shows it,
// and Apply asks before writing values that meet nothing.
TEST_F(OptimizerRoad, AGoalThatCannotBeMeasuredIsNamedAndApplyAsksFirst) {
    ASSERT_NE(Start("unmeasured.cir", kRcDeck, 1), nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "1");
        Type(d, kOptHigh, "10");  // corner 16 kHz at the most, the sweep ends at 10 kHz
        Choose(d, kOptThat, kGoalEquates);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptTo, "1k");
        ClickItem(d, kOptOptimize);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(First().find("The goal 1 (X_Level(DB(V(OUT)),1,1,-3.0103)) could not be measured"), std::string::npos)
            << First();
        for (int id : {kOptGoalCurrent, kOptGoalOptimized, kOptRms}) EXPECT_EQ(d.ItemText(id), "not measured") << id;
        EXPECT_EQ(d.ItemText(kOptError), "");
        EXPECT_TRUE(d.Grab().SavePng("png/optimize_dialog_unmeasured.png"));
        // No: the deck stays as it was.
        platform::automation::QueueMessageBoxAnswer(7);
        ClickItem(d, kOptApply);
        EXPECT_NE(DeckText().find("R1 IN OUT 500\r\n"), std::string::npos) << DeckText();
        // Yes: the values are written all the same.
        platform::automation::QueueMessageBoxAnswer(6);
        ClickItem(d, kOptApply);
    });
    EXPECT_EQ(DeckText().find("R1 IN OUT 500\r\n"), std::string::npos) << DeckText();
}

// Points where a goal has no value cost more than any measured point: minimising the corner
// over R1 from 10 to 1k ends at R1 = 1k, the corner 1/(2 pi 1k C) = 1591.5 Hz, instead of in
// the part of the range whose corner lies above the sweep.
TEST_F(OptimizerRoad, PointsWithoutAValueLoseToMeasuredOnes) {
    ASSERT_NE(Start("lowestcorner.cir", kRcDeck, 1), nullptr);
    for (int method : {kOptStandard, kOptStepping}) {
        SCOPED_TRACE(method);
        Optimize([&](COptimizeDlg& d) {
            Type(d, kOptParam, "R1");
            Type(d, kOptLow, "10");
            Type(d, kOptHigh, "1k");
            Type(d, kOptStep, "");
            ClickItem(d, method);
            Choose(d, kOptThat, kGoalMinimizes);
            Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
            reports.texts.clear();
            ClickItem(d, kOptOptimize);
            EXPECT_TRUE(reports.texts.empty()) << First();
            EXPECT_EQ(d.lastResult, 0);
            EXPECT_NEAR(Number(d.ItemText(kOptOptimized)), 1000, 10);
            EXPECT_NEAR(Number(d.ItemText(kOptGoalOptimized)), 1 / (2 * M_PI * 1e3 * kC), 16);
        });
    }
}

}  // namespace

namespace {

// A constraint is an analysis-time value: a .PARAM symbol in it is expanded. Minimising the
// corner over R1 from 10 to 1k while |V(OUT)| at 10 kHz stays above VMIN = 0.3 stops where
// 1/sqrt(1 + (2 pi 10k R1 C)^2) = 0.3, at R1 = sqrt(1/0.09 - 1)/(2 pi 10k C) = 506.1, not at 1k.
TEST_F(OptimizerRoad, AConstraintWithADefinedLimitBoundsTheSearch) {
    const std::string deck = std::string(kRcDeck).insert(std::string(kRcDeck).find(".AC"), ".PARAM VMIN=0.3\r\n");
    ASSERT_NE(Start("constrained.cir", deck, 1), nullptr) << First();
    ASSERT_TRUE(reports.texts.empty()) << First();
    const double bound = std::sqrt(1 / 0.09 - 1) / (2 * M_PI * 10e3 * kC);
    Optimize([&](COptimizeDlg& d) {
        Type(d, kOptParam, "R1");
        Type(d, kOptLow, "10");
        Type(d, kOptHigh, "1k");
        Choose(d, kOptThat, kGoalMinimizes);
        Type(d, kOptFunction, "X_Level(DB(V(OUT)),1,1,-3.0103)");
        Type(d, kOptConstraint, "V(OUT)>{VMIN}");
        reports.texts.clear();
        ClickItem(d, kOptOptimize);
        EXPECT_TRUE(reports.texts.empty()) << First();
        EXPECT_EQ(d.lastResult, 0);
        const double r1 = Number(d.ItemText(kOptOptimized));
        EXPECT_LE(r1, bound);
        EXPECT_GT(r1, bound * 0.95);
    });
}

}  // namespace

}  // namespace optimizer
