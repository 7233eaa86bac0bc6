// The sample schematics of examples/schematic/ as a user runs them: each opened with
// File/Open, every analysis it sets up chosen from the Analysis menu and run. The numbers
// each prints equal, to the last printed digit, those of the same circuit written here as
// a deck and run from a text window, and agree with ngspice 39.
//
// The ngspice numbers are those of the decks below. The transients ran with RELTOL=1e-6,
// ABSTOL=1e-15, VNTOL=1e-9, CHGTOL=1e-18, TRTOL=1 and a maximum step a twentieth of the
// print step, so they stand for the exact curves; AC and DC at ngspice's default options.
// Currents came from a 0 V source in series (I(R1) by Ohm's law). The samples run at their
// own default options (RELTOL 1e-3), so the tolerances are those options' and not the
// 1e-6 of the tight reference decks:
// - transient: 1% of the curve's span. The steps follow the local truncation error at
//   RELTOL 1e-3, and an edge (the inverters) or a diode's turn-on (the rectifier) moves by
//   a part of a step: 0.62% of the span at most here; ngspice at its own defaults strays
//   from its tight curves by up to 5% of the span on the inverter pair.
// - AC and DC: 1e-3 of the value and 1e-4 of the curve's span. The printed numbers keep
//   four digits (5e-4 of the value); an operating point or DC sweep point is converged to
//   RELTOL (the rectifier's I(D1) and V(OUT)/1k differ by 7e-4 where the diode turns on),
//   so the amplifier's gain, which follows its collector current, differs from ngspice's
//   by 1.9e-4 (1.6e-3 dB); the thermal voltage's k/q differs by 2.8e-5 besides.
// The mixed-signal sample has no ngspice numbers: its gates are this program's digital
// primitives with their timing and I/O models from its own library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis_road.h"
#include "netlist/netlist_circuit.h"
#include "schematic/schematic_view.h"
#include "ui/framework/io_frame.h"
#include "platform/application.h"
#include "platform/automation.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace sample_schematic_roads {

constexpr int kCmdOpen = 57601;

// ngspice 39 at the sweep value x: one number for each printed column.
struct Reference {
    double x;
    std::vector<double> y;
};

struct SampleAnalysis {
    int kind;
    std::vector<Reference> ngspice;
};

struct Sample {
    const char* name;  // the file examples/schematic/<name>.cir
    const char* deck;
    std::vector<SampleAnalysis> analyses;
};

const Sample kSamples[] = {
    {"rc_filter",
     "RC low-pass\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 10u 10m 0 10u\n"
     ".AC DEC 20 1 100k\n.PRINT TRAN V(OUT) I(R1)\n.PRINT AC VDB(OUT) VP(OUT)\n.END\n",
     {{kTransient,
       {
             {3e-05, {0.0290691, 0.0009709309}},
             {0.00166, {0.8097659, 0.0001902341}},
             {0.00333, {0.964189, 3.5811e-05}},
             {0.005, {0.9932587, 6.741316e-06}},
             {0.00666, {0.1891424, -0.0001891424}},
             {0.00833, {0.0356055, -3.56055e-05}},
             {0.01, {0.00670263, -6.70263e-06}},
       }},
      {kAc,
       {
             {6.309573445, {-0.006820292, -2.270258}},
             {44.66835922, {-0.3292878, -15.67728}},
             {89.12509381, {-1.184592, -29.24837}},
             {316.227766, {-6.944158, -63.28425}},
             {1995.262315, {-21.99114, -85.43938}},
             {14125.37545, {-38.96415, -89.35446}},
             {100000, {-55.96361, -89.90881}},
       }}}},
    {"diode_rectifier",
     "Rectifier\nV1 1 0 SIN(0 5 1k) AC 1\nD1 1 OUT DR\nC1 OUT 0 2u\nR1 OUT 0 {RLOAD}\n.PARAM RLOAD=1k\n"
     ".MODEL DR D(IS=1e-14 N=1.5 RS=2 CJO=5p)\n.TRAN 20u 3m 0 2u\n.AC DEC 10 10 1meg\n.DC V1 -5 5 0.25\n"
     ".PRINT TRAN V(OUT) I(D1)\n.PRINT AC VDB(OUT) VP(OUT)\n.PRINT DC V(OUT) I(D1)\n.END\n",
     {{kTransient,
       {
             {4e-05, {0.05907864, 0.03301397}},
             {0.0005, {3.517686, -6.977224e-08}},
             {0.001, {2.739578, 8.4764e-08}},
             {0.0015, {3.517686, -6.978151e-08}},
             {0.002, {2.739578, 8.475488e-08}},
             {0.0025, {3.517686, -6.983678e-08}},
             {0.003, {2.739578, 8.43734e-08}},
       }},
      {kAc,
       {
             {63.09573445, {-116.1753, 51.55323}},
             {398.1071705, {-112.2114, 11.29806}},
             {3162.27766, {-112.044, 1.440781}},
             {3981.071706, {-112.043, 1.144537}},
             {19952.62315, {-112.0413, 0.2283254}},
             {125892.5412, {-112.0412, 0.0357455}},
             {1000000, {-112.0412, 0.000957157}},
       }},
      {kDc,
       {
             {-3.5, {-3.51e-09, -3.509859e-12}},
             {-1.75, {-1.76e-09, -1.759926e-12}},
             {0, {9.695803e-28, 9.695803e-31}},
             {1.5, {0.5398899, 0.0005398899}},
             {2.5, {1.498611, 0.001498611}},
             {3.25, {2.23171, 0.00223171}},
             {5, {3.956055, 0.003956055}},
       }}}},
    {"bjt_amplifier",
     "Common-emitter amplifier\nV2 VCC 0 12\nR1 VCC BASE 47k\nR2 BASE 0 10k\nQ1 COLL BASE EMIT QN\n"
     "RC VCC COLL 4.7k\nRE EMIT 0 1k\nCE EMIT 0 100u\nV1 IN 0 SIN(0 10m 1k) AC 1\nC1 IN BASE 10u\n"
     "C2 COLL OUT 10u\nRL OUT 0 10k\n"
     ".MODEL QN NPN(IS=1e-14 BF=200 VAF=100 RB=10 CJE=8p CJC=4p TF=0.4n TR=50n)\n"
     ".TRAN 10u 5m 0 10u\n.AC DEC 10 10 10meg\n.DC V2 0 12 0.25\n.PRINT TRAN V(IN) V(OUT)\n"
     ".PRINT AC VDB(OUT) VP(OUT)\n.PRINT DC V(COLL) IC(Q1)\n.END\n",
     {{kTransient,
       {
             {0.00083, {-0.008763065, 1.278997}},
             {0.00166, {-0.008443276, 1.337817}},
             {0.0025, {3.068815e-12, 0.2736889}},
             {0.00333, {0.008763064, -1.374119}},
             {0.00416, {0.008443276, -1.508463}},
             {0.00423, {0.009921144, -1.746285}},
             {0.005, {-1.224647e-17, -0.0009320119}},
       }},
      {kAc,
       {
             {100, {41.79273, -138.0245}},
             {1000, {44.22746, -174.9255}},
             {1584.893192, {44.24735, -176.7972}},
             {10000, {44.26022, -179.5306}},
             {100000, {44.26036, 179.6537}},
             {1000000, {44.2407, 176.039}},
             {10000000, {42.62177, 144.9694}},
       }},
      {kDc,
       {
             {2, {1.999963, 7.919523e-09}},
             {4, {3.521291, 0.0001018529}},
             {4.75, {3.763528, 0.0002098877}},
             {6, {4.102914, 0.0004036354}},
             {8, {4.592404, 0.0007250204}},
             {10, {5.056924, 0.001051718}},
             {12, {5.50973, 0.001380908}},
       }}}},
    {"cmos_inverters",
     "CMOS inverter pair\nV2 VDD 0 5\nV1 IN 0 PULSE(0 5 2n 1n 1n 10n 20n)\nMP1 MID IN VDD VDD PM\n"
     "MN1 MID IN 0 0 NM\nMP2 OUT MID VDD VDD PM\nMN2 OUT MID 0 0 NM\nCL OUT 0 100f\n"
     ".MODEL NM NMOS(LEVEL=1 VTO=0.7 KP=110u LAMBDA=0.02 CGSO=0.2n CGDO=0.2n)\n"
     ".MODEL PM PMOS(LEVEL=1 VTO=-0.7 KP=50u LAMBDA=0.02 CGSO=0.2n CGDO=0.2n)\n"
     ".TRAN 0.1n 40n 0 0.1n\n.DC V1 0 5 0.1\n.PRINT TRAN V(IN) V(MID) V(OUT)\n.PRINT DC V(MID) V(OUT)\n.END\n",
     {{kTransient,
       {
             {2.9e-09, {4.5, 4.346181, -0.2048705}},
             {6.6e-09, {5, 0.03026597, 4.836517}},
             {1.33e-08, {3.5, -0.3310295, 4.92805}},
             {2e-08, {0, 4.997652, 0.000636702}},
             {2.66e-08, {5, 0.03026586, 4.836518}},
             {3.33e-08, {3.5, -0.3310339, 4.928049}},
             {4e-08, {0, 4.997652, 0.0006367013}},
       }},
      {kDc,
       {
             {0.8, {4.996543, 1.060048e-08}},
             {1.6, {4.614892, 1.163359e-08}},
             {2.1, {3.412714, 0.07334285}},
             {2.5, {0.5148837, 5}},
             {3.3, {0.09762509, 5}},
             {4.1, {0.002941714, 5}},
             {5, {1.059197e-08, 5}},
       }}}},
    {"two_pages",
     "Two pages\nV1 IN 0 SIN(0 1 1k) AC 1\nR1 IN MID 1k\nR2 MID 0 10k\nL1 MID OUT 10m\nC1 OUT 0 1u\n"
     "R3 OUT 0 100\n.TRAN 10u 5m 0 10u\n.AC DEC 10 10 100k\n.PRINT TRAN V(MID) V(OUT)\n"
     ".PRINT AC VDB(OUT) VP(OUT)\n.END\n",
     {{kTransient,
       {
             {1e-05, {0.03749994, 7.500314e-05}},
             {0.00083, {-0.05111459, -0.07823759}},
             {0.00166, {-0.06452762, -0.03244061}},
             {0.0025, {-0.01527411, 0.04294558}},
             {0.00333, {0.05111897, 0.07824143}},
             {0.00416, {0.06452762, 0.03244062}},
             {0.005, {0.01527412, -0.04294562}},
       }},
      {kAc,
       {
             {39.81071705, {-20.90864, -1.432976}},
             {125.8925412, {-20.92819, -4.525509}},
             {199.5262315, {-20.96086, -7.156696}},
             {1000, {-22.10584, -33.18071}},
             {3981.071706, {-28.96912, -81.3631}},
             {19952.62315, {-46.58376, -139.2998}},
             {100000, {-72.84398, -170.8531}},
       }}}},
    // The macro's parts are named after its part M1, the deck's after its call XM1.
    {"macro_subckt",
     "Macro and subcircuit\nV1 IN 0 PULSE(0 2 0 1u 1u 1m 2m) AC 1\nXM1 IN HALF DIVIDER\nX1 HALF OUT RCSECT\n"
     ".SUBCKT DIVIDER IN OUT\nR1 IN OUT 10k\nR2 OUT 0 10k\n.ENDS\n"
     ".SUBCKT RCSECT IN OUT\nR1 IN OUT 1k\nC1 OUT 0 100n\n.ENDS\n"
     ".TRAN 10u 4m 0 10u\n.AC DEC 10 10 100k\n.PRINT TRAN V(HALF) V(OUT)\n.PRINT AC VDB(OUT)\n.END\n",
     {{kTransient,
       {
             {2e-05, {0.1933145, 0.03197743}},
             {0.00066, {0.7223762, 0.6668514}},
             {0.00133, {0.3911086, 0.4693303}},
             {0.002, {0.1280369, 0.1536443}},
             {0.00266, {0.7649961, 0.7179953}},
             {0.00333, {0.4050614, 0.4860737}},
             {0.004, {0.1326046, 0.1591255}},
       }},
      {kAc,
       {
             {39.81071705, {-6.117339}},
             {79.43282347, {-6.393562}},
             {199.5262315, {-7.96796}},
             {1000, {-17.84253}},
             {3981.071706, {-29.56646}},
             {19952.62315, {-43.54799}},
             {100000, {-57.54725}},
       }}}},
    {"mixed_signal",
     "Mixed analog/digital\nV1 IN 0 SIN(2.5 2.5 1k)\nU1 INV $G_DPWR $G_DGND IN MID D0GATE IO_STD\n"
     "U2 INV $G_DPWR $G_DGND MID DOUT D0GATE IO_STD\nR1 DOUT OUT 1k\nC1 OUT 0 100n\n"
     ".TRAN 10u 3m 0 2u\n.PRINT TRAN V(IN) D(MID) V(OUT)\n.END\n",
     {{kTransient, {}}}},
};

// What a run printed from its temperature line on: the results, without the limits'
// echo that keeps each window's spelling of them ("3m" typed, "3M" read from a deck).
std::string Results(const std::string& text) {
    const size_t at = text.find("Temperature=");
    return at == std::string::npos ? std::string() : text.substr(at);
}

// The deck's part names of the macro call as the schematic gives them: "XM1.R1" right
// aligned in its column is " M1.R1".
std::string AsDrawn(std::string text) {
    for (size_t at = 0; (at = text.find("XM1.", at)) != std::string::npos;) text.replace(at, 1, " ");
    return text;
}


TEST_F(SchematicAnalysisRoad, EverySampleRunsFromTheAnalysisMenuAsItsDeckAndAgreesWithNgspice) {
    const fs::path samples = fs::path(OB7_SOURCE_DIR) / "examples" / "schematic";
    fs::copy(samples, folder / "samples", fs::copy_options::recursive);
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        const fs::path drawnPath = folder / "samples" / (std::string(sample.name) + ".cir");
        platform::automation::QueueFileDialogAnswer({drawnPath.string()});
        ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
        platform::Application::PumpMessages();
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        ASSERT_NE(child, nullptr);
        ASSERT_NE(dynamic_cast<CCirDraw*>(child->draw), nullptr);
        std::vector<std::string> drawn;
        for (const SampleAnalysis& a : sample.analyses) drawn.push_back(RunFromMenu(a.kind, drawnPath.string()));
        // Running a sample as it comes changes nothing in it: closing it asks nothing.
        auto* sampleView = dynamic_cast<CIODraw*>(child->draw);
        ASSERT_NE(sampleView, nullptr);
        EXPECT_EQ(sampleView->IsModified(), 0);

        const std::string deckName = std::string(sample.name) + "_deck.cir";
        CTxtFrame* deck = OpenDeck(deckName.c_str(), sample.deck);
        ASSERT_NE(deck, nullptr);
        deck->Activate();
        for (size_t i = 0; i < sample.analyses.size(); ++i) {
            const SampleAnalysis& a = sample.analyses[i];
            SCOPED_TRACE(a.kind);
            const std::string text = RunFromMenu(a.kind, (folder / deckName).string());
            const auto rows = Rows(Results(drawn[i]));
            ASSERT_FALSE(rows.empty()) << drawn[i];
            std::vector<bool> phase = PhaseColumns(Results(drawn[i]));
            phase.resize(rows.front().size());
            EXPECT_EQ(Results(drawn[i]), AsDrawn(Results(text)));

            for (const Reference& ref : a.ngspice) {
                const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<double>& r) {
                    return std::abs(r[0] - ref.x) <= 1e-3 * std::abs(ref.x);
                });
                ASSERT_NE(row, rows.end()) << ref.x;
                ASSERT_EQ(row->size(), ref.y.size() + 1);
                for (size_t c = 0; c < ref.y.size(); ++c) {
                    double low = (*row)[c + 1], high = low;
                    for (const auto& r : rows) low = std::min(low, r[c + 1]), high = std::max(high, r[c + 1]);
                    const double span = high - low;
                    const double tolerance =
                        a.kind == kTransient ? 1e-2 * span : 1e-3 * std::abs(ref.y[c]) + 1e-4 * span;
                    EXPECT_NEAR(FromReference((*row)[c + 1], ref.y[c], phase[c + 1]), 0.0, tolerance)
                        << "x " << ref.x << ", column " << c + 1 << ": " << (*row)[c + 1] << " against " << ref.y[c];
                }
            }
        }
        for (platform::MdiChildFrame* window : frame.Children()) window->Destroy();
        platform::Application::PumpMessages();
    }
    // Only the macro sample speaks: its components join the user's import library.
    for (const std::string& text : reports.texts)
        EXPECT_NE(text.find("Component(s) added to import.cmp"), std::string::npos) << text;
}

// While the macro sample compiles and runs from the Analysis menu, the status bar's prompt
// pane tells what is being done, step by step.
TEST_F(SchematicAnalysisRoad, PromptPaneFollowsTheCompileAndTheRun) {
    const fs::path samples = fs::path(OB7_SOURCE_DIR) / "examples" / "schematic";
    fs::copy(samples, folder / "samples", fs::copy_options::recursive);
    const fs::path path = folder / "samples" / "macro_subckt.cir";
    frame.CreateStatusBar(true);  // as the start-up makes it
    platform::automation::QueueFileDialogAnswer({path.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    platform::Application::PumpMessages();
    platform::automation::RecordPaneTexts(true);
    RunFromMenu(kTransient, path.string());
    const std::vector<std::string> shown = platform::automation::RecordedPaneTexts();
    platform::automation::RecordPaneTexts(false);
    std::vector<size_t> at;
    for (const char* text : {"Processing macros.", "Processing subcircuits.", "Remapping nodes.",
                             "Running Transient Analysis."}) {
        const auto found = std::find(shown.begin(), shown.end(), text);
        ASSERT_NE(found, shown.end()) << text;
        at.push_back(static_cast<size_t>(found - shown.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(frame.GetPromptText(), "");  // the run and its analysis are over
}

}  // namespace sample_schematic_roads
