// Monte Carlo and stepped cases through the run cycle on compiled decks: dividers whose
// output is known in closed form for every sampled or stepped value.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <set>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "foundation/report_sink.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class CompiledCases : public TextCircuitHome {
protected:
    // V(2) of every run of a worst-case Monte Carlo DC run of the divider R1 (1-2), R2
    // (2-0), both of model RMOD with the given tolerance.
    std::vector<double> Divider(const std::string& tolerance, int runs, int* result) {
        const std::string deck = "Divider\nV1 1 0 DC 1\nR1 1 2 RMOD 1k\nR2 2 0 RMOD 1k\n.MODEL RMOD RES(R=1 " +
                                 tolerance + ")\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
        std::ofstream(home / "divider.cir") << deck;
        EXPECT_EQ(OpenDeckFile(circuit_, (home / "divider.cir").string()), 0);
        circuit_.prepareRun = [runs](AnalysisRun& run) {
            run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
            run.setup.monteCarloRuns = std::to_string(runs);
        };
        *result = circuit_.RunAnalysis(2);
        std::vector<double> out;
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        for (int r = 0; r < plot.runs.runCount; ++r) out.push_back(plot.RunPointValue(0, r, 0, kAxisY));
        return out;
    }
    void TearDown() override {
        circuit_.Close();
        TextCircuitHome::TearDown();
    }
    // Runs the open circuit stepped and as a Monte Carlo run, twice each: V(2) differs
    // from case to case and from run to run.
    void RandomCases();
    TextCircuitAnalysis circuit_;
};

TEST_F(CompiledCases, LotIsSharedByTheDevicesOfAModel) {
    int result = -1;
    const std::vector<double> v = Divider("LOT=10%", 12, &result);
    ASSERT_EQ(result, 0) << AllReports();
    ASSERT_EQ(v.size(), 12u);
    for (double x : v) EXPECT_NEAR(x, 0.5, 1e-12);  // both resistors move together
}

TEST_F(CompiledCases, DevVariesEachDeviceOnItsOwn) {
    int result = -1;
    const std::vector<double> v = Divider("DEV=10%", 40, &result);
    ASSERT_EQ(result, 0) << AllReports();
    ASSERT_EQ(v.size(), 40u);
    // Worst case: each resistor at 0.9k or 1.1k, so V(2) = R2 / (R1 + R2).
    std::set<long> seen;
    for (double x : v) {
        const bool known = std::fabs(x - 0.5) < 1e-9 || std::fabs(x - 0.55) < 1e-9 || std::fabs(x - 0.45) < 1e-9;
        EXPECT_TRUE(known) << x;
        seen.insert(std::lround(x * 100));
    }
    EXPECT_EQ(seen, (std::set<long>{45, 50, 55}));
    EXPECT_EQ(circuit_.LastRun()->plot.runs.records[39].caseNumber, 40);
}

// Models without tolerances share one empty table: a model written before the one with a
// DEV (and one after it) keeps its value in every case. Worst case, R1 at 0.9k or 1.1k.
TEST_F(CompiledCases, OnlyTheModelWithAToleranceVaries) {
    std::ofstream(home / "mixed.cir") << "Mixed\nV1 1 0 DC 1\nR1 1 2 RTOL 1k\nR2 2 3 RFIX 500\nR3 3 0 RLAST 500\n"
                                         ".MODEL RFIX RES(R=1)\n.MODEL RTOL RES(R=1 DEV=10%)\n.MODEL RLAST RES(R=1)\n"
                                         ".DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "mixed.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
        run.setup.monteCarloRuns = "20";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 20);
    std::set<long> seen;
    for (int r = 0; r < plot.runs.runCount; ++r) {
        const double x = plot.RunPointValue(0, r, 0, kAxisY);
        const bool known = std::fabs(x - 1 / 1.9) < 1e-9 || std::fabs(x - 1 / 2.1) < 1e-9 || std::fabs(x - 0.5) < 1e-9;
        EXPECT_TRUE(known) << x;
        seen.insert(std::lround(x * 1000));
    }
    EXPECT_TRUE(seen.count(476) && seen.count(526)) << seen.size();
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// Stepping on a compiled divider: a symbolic variable (a .PARAM the circuit is compiled
// again for) nested with a component variable; V(2) = R2 / (RB + R2) in every case.
TEST_F(CompiledCases, SymbolicAndComponentSteppingOnACompiledDivider) {
    std::ofstream(home / "stepped.cir") << "Stepped divider\nV1 1 0 DC 1\nR1 1 2 {RB}\nR2 2 0 1k\n.PARAM RB=1k\n"
                                           ".DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "stepped.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        StepRecord& rb = run.setup.steps[0];
        rb.flags = SF_ENABLED | SF_SYMBOLIC | SF_LINEAR;
        rb.texts[0] = "RB";
        rb.texts[2] = "1k", rb.texts[3] = "3k", rb.texts[4] = "1k";
        StepRecord& r2 = run.setup.steps[1];
        r2.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
        r2.texts[0] = "R2";
        r2.texts[1] = "Value";
        r2.texts[2] = "500, 2k";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 6);
    const double rb[6] = {1e3, 1e3, 2e3, 2e3, 3e3, 3e3}, r2[6] = {500, 2e3, 500, 2e3, 500, 2e3};
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(plot.runs.records[r].stepValues[0], rb[r]);
        EXPECT_EQ(plot.runs.records[r].stepValues[1], r2[r]);
        EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), r2[r] / (rb[r] + r2[r]), 1e-12);
    }
}

// A model parameter stepped by list: every resistor of the model follows it.
TEST_F(CompiledCases, ModelSteppingChangesEveryDeviceOfTheModel) {
    std::ofstream(home / "model.cir") << "Model stepped\nV1 1 0 DC 1\nR1 1 2 RMOD 1k\nR2 2 0 1k\nR3 2 0 RMOD 2k\n"
                                         ".MODEL RMOD RES(R=1)\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "model.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        StepRecord& r = run.setup.steps[0];
        r.flags = SF_ENABLED | SF_MODEL | SF_LIST;
        r.texts[0] = "RMOD";
        r.texts[1] = "R";
        r.texts[2] = "1, 2, 4";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 3);
    for (int r = 0; r < 3; ++r) {
        const double k = plot.runs.records[r].stepValues[0];
        EXPECT_EQ(k, r == 0 ? 1 : r == 1 ? 2 : 4);
        const double lower = 1 / (1 / 1e3 + 1 / (2e3 * k));  // R2 parallel to R3
        EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), lower / (1e3 * k + lower), 1e-12) << k;
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// The length of a lossy line's model stepped: at DC each line is its series resistance
// R*LEN, so V(2) = 1k / (1k + 10*LEN); the line that gives its own LEN keeps it.
TEST_F(CompiledCases, SteppedLineModelReachesTheLinesWithoutTheirOwnValue) {
    std::ofstream(home / "line.cir") << "Line stepped\nV1 1 0 DC 1\nT1 1 0 2 0 LT\nR2 2 0 1k\nT2 1 0 3 0 LT LEN=20\n"
                                        "R3 3 0 1k\n.MODEL LT TRN(R=10 L=250n C=100p LEN=10)\n.DC V1 1 1 1\n"
                                        ".PRINT DC V(2) V(3)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "line.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        StepRecord& r = run.setup.steps[0];
        r.flags = SF_ENABLED | SF_MODEL | SF_LIST;
        r.texts[0] = "LT";
        r.texts[1] = "LEN";
        r.texts[2] = "10, 50";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 2);
    for (int r = 0; r < 2; ++r) {
        const double len = r == 0 ? 10 : 50;
        EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), 1e3 / (1e3 + 10 * len), 1e-9) << len;
        EXPECT_NEAR(plot.RunPointValue(1, r, 0, kAxisY), 1e3 / (1e3 + 200), 1e-9) << len;
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// A LOT tolerance on a line model's R is one deviation for every line of the model (their
// records are copies of the model's): V(2) = V(3) = 1k / (1k + 10*R) with R at 5 or 15 in
// each worst-case run.
TEST_F(CompiledCases, LotOfALineModelIsSharedByItsLines) {
    std::ofstream(home / "lines.cir") << "Lines\nV1 1 0 DC 1\nT1 1 0 2 0 LT\nR2 2 0 1k\nT2 1 0 3 0 LT\nR3 3 0 1k\n"
                                         ".MODEL LT TRN(R=10 LOT=50% L=250n C=100p LEN=10)\n.DC V1 1 1 1\n"
                                         ".PRINT DC V(2) V(3)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "lines.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
        run.setup.monteCarloRuns = "8";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 8);
    std::set<long> seen;
    for (int r = 0; r < 8; ++r) {
        const double v2 = plot.RunPointValue(0, r, 0, kAxisY), v3 = plot.RunPointValue(1, r, 0, kAxisY);
        EXPECT_NEAR(v2, v3, 1e-12) << r;
        const bool known = std::fabs(v2 - 1e3 / 1050) < 1e-9 || std::fabs(v2 - 1e3 / 1150) < 1e-9;
        EXPECT_TRUE(known) << v2;
        seen.insert(std::lround(v2 * 1e4));
    }
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// SPICE source parameters stepped in nested loops: a voltage source's sine amplitude and
// a current source's (named with "i"); every point of every run is the stepped sine.
TEST_F(CompiledCases, SpiceSourceParametersAreStepped) {
    std::ofstream(home / "sources.cir") << "Sources\nV1 1 0 SIN(0 1 1k)\nR1 1 0 1k\nI1 0 2 SIN(0 1m 1k)\nR2 2 0 2k\n"
                                           ".TRAN 20u 1m\n.PRINT TRAN V(1) V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "sources.cir").string()), 0);
    const auto step = [](StepRecord& r, const char* name, const char* param, const char* list) {
        r.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
        r.texts[0] = name;
        r.texts[1] = param;
        r.texts[2] = list;
    };
    circuit_.prepareRun = [&step](AnalysisRun& run) {
        step(run.setup.steps[0], "V1", "SIN.VA", "2, 3");
        step(run.setup.steps[1], "I1", "sin.ia", "1m, 4m");
    };
    ASSERT_EQ(circuit_.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 4);
    ASSERT_GE(plot.curves.size(), 2u);
    const double va[4] = {2, 2, 3, 3}, ia[4] = {1e-3, 4e-3, 1e-3, 4e-3};
    const double pi = 3.14159265358979323846;
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const int n = plot.RunPointCount(0, r);
        ASSERT_GT(n, 20);
        for (int i = 0; i < n; i += 7) {
            const double t = plot.RunPointValue(0, r, i, kAxisX);
            EXPECT_NEAR(plot.RunPointValue(0, r, i, kAxisY), va[r] * std::sin(2 * pi * 1e3 * t), 1e-6) << t;
            EXPECT_NEAR(plot.RunPointValue(1, r, i, kAxisY), ia[r] * 2e3 * std::sin(2 * pi * 1e3 * t), 1e-6) << t;
        }
    }
    // A parameter the statement left out (the delay) or a name of another waveform is
    // refused before the run.
    for (const char* param : {"sin.td", "pulse.v2", "sin.va"}) {
        circuit_.prepareRun = [&step, param](AnalysisRun& run) { step(run.setup.steps[0], "I1", param, "1m"); };
        reports.clear();
        RunControl.error_shown = 0;
        EXPECT_EQ(circuit_.RunAnalysis(0), kMsgRunStopped) << param;
        EXPECT_NE(AllReports().find("Error in SPICE stepping."), std::string::npos) << param << AllReports();
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

void StepList(StepRecord& r, const char* name, const char* param, const char* list) {
    r.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
    r.texts[0] = name;
    r.texts[1] = param;
    r.texts[2] = list;
}

// A level-1 MOSFET in saturation behind a 1k drain resistor: with LAMBDA 0 the square law
// gives Id = KP/2 * W/L * (VGS - VTO)^2 and V(2) = 5 - 1k * Id. W and L step in nested
// loops; after the run the sizes are the netlist's again.
TEST_F(CompiledCases, MosfetSizesAreStepped) {
    std::ofstream(home / "mos.cir") << "Mos\nVDD 1 0 DC 5\nRD 1 2 1k\nVG 3 0 DC 3\nM1 2 3 0 0 NM L=10u W=10u\n"
                                       ".MODEL NM NMOS(LEVEL=1 VTO=1 KP=20u)\n.DC VDD 5 5 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "mos.cir").string()), 0);
    const auto v2 = [](double w, double l) { return 5 - 1e3 * 10e-6 * w / l * 4; };
    circuit_.prepareRun = [](AnalysisRun& run) {
        StepList(run.setup.steps[0], "M1", "VALUE.W", "10u, 40u");
        StepList(run.setup.steps[1], "M1", "value.l", "10u, 20u");
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 4);
    const double w[4] = {10e-6, 10e-6, 40e-6, 40e-6}, l[4] = {10e-6, 20e-6, 10e-6, 20e-6};
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), v2(w[r], l[r]), 1e-6) << r;

    // M scales the width the same way; the sizes stepped before are back to 10u.
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "M1", "value.m", "1, 3"); };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& m = circuit_.LastRun()->plot;
    ASSERT_EQ(m.runs.runCount, 2);
    EXPECT_NEAR(m.RunPointValue(0, 0, 0, kAxisY), v2(10e-6, 10e-6), 1e-6);
    EXPECT_NEAR(m.RunPointValue(0, 1, 0, kAxisY), v2(30e-6, 10e-6), 1e-6);
}

// A width not given in the netlist takes the model's; stepping gives it, and the run
// after the stepped one is back at the model's width.
TEST_F(CompiledCases, SteppedMosfetWidthReturnsToTheModelWidth) {
    std::ofstream(home / "mosw.cir") << "Mos\nVDD 1 0 DC 5\nRD 1 2 1k\nVG 3 0 DC 3\nM1 2 3 0 0 NM L=10u\n"
                                        ".MODEL NM NMOS(LEVEL=1 VTO=1 KP=20u W=20u)\n.DC VDD 5 5 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "mosw.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "M1", "value.w", "5u"); };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    EXPECT_NEAR(circuit_.LastRun()->plot.RunPointValue(0, 0, 0, kAxisY), 5 - 1e3 * 10e-6 * 0.5 * 4, 1e-6);
    circuit_.prepareRun = nullptr;
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    EXPECT_NEAR(circuit_.LastRun()->plot.RunPointValue(0, 0, 0, kAxisY), 5 - 1e3 * 10e-6 * 2 * 4, 1e-6);
}

// Level 8 keeps values that depend on W and L: a stepped run gives every point of the
// gate sweep that separately compiled decks with the width written in give.
TEST_F(CompiledCases, SteppedBsim3WidthMatchesDecksWithTheWidthWritten) {
    const auto deck = [this](const std::string& w) {
        std::ofstream(home / "bsim3.cir") << "Bsim3\nVDD 1 0 DC 3\nRD 1 2 10k\nVG 3 0 DC 0\nM1 2 3 0 0 N8 L=1u W=" << w
                                          << "\n.MODEL N8 NMOS(LEVEL=8)\n.DC VG 0 3 0.5\n.PRINT DC V(2)\n.END\n";
        EXPECT_EQ(OpenDeckFile(circuit_, (home / "bsim3.cir").string()), 0);
    };
    const auto points = [this](int run) {
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        std::vector<double> out;
        for (int i = 0; i < plot.RunPointCount(0, run); ++i) out.push_back(plot.RunPointValue(0, run, i, kAxisY));
        return out;
    };
    std::vector<double> written[2];
    const char* widths[2] = {"2u", "20u"};
    for (int i = 0; i < 2; ++i) {
        deck(widths[i]);
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        written[i] = points(0);
        ASSERT_EQ(written[i].size(), 7u);
    }
    ASSERT_GT(std::fabs(written[0].back() - written[1].back()), 0.1);  // the width matters
    deck("5u");
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "M1", "value.w", "2u, 20u"); };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    ASSERT_EQ(circuit_.LastRun()->plot.runs.runCount, 2);
    for (int r = 0; r < 2; ++r) {
        const std::vector<double> stepped = points(r);
        ASSERT_EQ(stepped.size(), written[r].size());
        for (size_t i = 0; i < stepped.size(); ++i) EXPECT_NEAR(stepped[i], written[r][i], 1e-9) << r << " " << i;
    }
}

// Levels 4 and 5 keep values that depend on W and L: stepped in nested loops from a
// third size, the sizes the reference decks give (ngspice, RELTOL 1e-6) come out.
TEST_F(CompiledCases, SteppedBsim1AndBsim2SizesMatchTheReference) {
    struct Level {
        const char* model;
        double v2[2];  // W=10u L=2u, W=4u L=5u
    };
    const Level levels[2] = {
        {         ".model m1 nmos (level=4 tox=0.03 vdd=5 dl=0.8 dw=0.5 vfb=-1.0 lvfb=0.1 wvfb=-0.05 "
         "phi=0.8 k1=1.2 lk1=-0.1 wk1=0.05 k2=0.12 eta=0.005 x2e=-0.001 x3e=0.0005 muz=550 x2mz=8 "
         "mus=600 lmus=50 x2ms=5 x3ms=6 u0=0.05 lu0=0.02 x2u0=-0.005 u1=0.1 lu1=0.05 x2u1=-0.01 "
         "x3u1=0.005 n0=1.3 nb=0.4 nd=0.05)",
         {2.414873, 4.700178}},
        {         ".model m1 nmos (level=5 tox=0.02 dl=0.5 dw=0.3 vdd=5 vgg=5 vbb=-5 vfb=-0.9 lvfb=0.05 "
         "phi=0.8 k1=1.0 lk1=-0.1 wk1=0.05 k2=0.05 eta0=0.002 etab=-0.001 mu0=500 mu0b=5 mus0=600 "
         "wmus0=-20 musb=-5 mu20=1.5 lmu20=0.2 mu2b=0.1 mu2g=0.05 mu30=10 mu3b=-0.5 mu3g=-1 "
         "mu40=0.5 mu4g=-0.1 ua0=0.1 uab=-0.01 ub0=0.01 u10=0.1 lu10=0.05 u1b=0.01 u1d=0.5 n0=1.4 "
         "nb=0.5 nd=0.02 vof0=1.8 lvof0=0.1 vofb=-0.1 vofd=0.1 ai0=2 bi0=30 vghigh=0.2 "
         "vglow=-0.15)",
         {1.853428, 4.599864}},
    };
    for (const Level& level : levels) {
        std::ofstream(home / "bsim12.cir") << "Bsim\n" << level.model
                                           << "\nVDD 1 0 DC 5\nRD 1 2 10k\nVG 3 0 DC 2\nM1 2 3 0 0 m1 W=7u L=3u\n"
                                              ".OPTIONS RELTOL=1e-6\n.DC VDD 5 5 1\n.PRINT DC V(2)\n.END\n";
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "bsim12.cir").string()), 0);
        circuit_.prepareRun = [](AnalysisRun& run) {
            StepList(run.setup.steps[0], "M1", "value.w", "10u, 4u");
            StepList(run.setup.steps[1], "M1", "value.l", "2u, 5u");
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        ASSERT_EQ(plot.runs.runCount, 4);
        EXPECT_NEAR(plot.RunPointValue(0, 0, 0, kAxisY), level.v2[0], 1e-5) << level.model;
        EXPECT_NEAR(plot.RunPointValue(0, 3, 0, kAxisY), level.v2[1], 1e-5) << level.model;
    }
}

// Squares counts scale the sheet resistance: with RSH 1k the source resistance is 1k
// times NRS and the square law holds at VGS - Id*Rs, Id = k (2 - Id Rs)^2 (solved to a
// tight RELTOL so that it meets the closed form).
TEST_F(CompiledCases, SteppedSourceSquaresScaleTheSheetResistance) {
    std::ofstream(home / "mosr.cir") << "Mos\nVDD 1 0 DC 5\nRD 1 2 1k\nVG 3 0 DC 3\nM1 2 3 0 0 NM L=10u W=10u\n"
                                        ".MODEL NM NMOS(LEVEL=1 VTO=1 KP=20u RSH=1k)\n.OPTIONS RELTOL=1e-6\n.DC VDD 5 5 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "mosr.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "M1", "value.nrs", "1, 10"); };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 2);
    const double k = 1e-5;
    for (int r = 0; r < 2; ++r) {
        const double rs = r == 0 ? 1e3 : 1e4, b = 4 * k * rs + 1;
        const double id = (b - std::sqrt(b * b - 16 * k * k * rs * rs)) / (2 * k * rs * rs);
        EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), 5 - 1e3 * id, 1e-6) << r;
    }
}

// A name the table lacks stops the run without a message; a squares count of 0 left the
// terminal without a node for the sheet resistance, so it cannot be stepped.
TEST_F(CompiledCases, MosfetNamesThatCannotBeSteppedStopTheRun) {
    std::ofstream(home / "mosr.cir") << "Mos\nVDD 1 0 DC 5\nRD 1 2 1k\nVG 3 0 DC 3\nM1 2 3 0 0 NM L=10u W=10u NRD=0\n"
                                        ".MODEL NM NMOS(LEVEL=1 VTO=1 KP=20u RSH=10)\n.DC VDD 5 5 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "mosr.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "M1", "value.xyz", "1"); };
    EXPECT_EQ(circuit_.RunAnalysis(2), kMsgRunStopped);
    EXPECT_EQ(AllReports().find("step parameter"), std::string::npos) << AllReports();
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "M1", "value.nrd", "1, 2"); };
    reports.clear();
    RunControl.error_shown = 0;
    EXPECT_EQ(circuit_.RunAnalysis(2), kMsgRunStopped);
    EXPECT_NE(AllReports().find("Can't step parameter."), std::string::npos) << AllReports();
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// A lossy line's own length stepped: at DC the line is its series resistance R*LEN, so
// V(2) = 1k / (1k + 10*LEN); a run after the stepped one is back at the line's own LEN=20.
TEST_F(CompiledCases, SteppedLineLengthReachesItsLine) {
    std::ofstream(home / "len.cir") << "Line length\nV1 1 0 DC 1\nT1 1 0 2 0 LT LEN=20\nR2 2 0 1k\n"
                                       ".MODEL LT TRN(R=10 L=250n C=100p LEN=10)\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "len.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "T1", "VALUE.LEN", "5, 40"); };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 2);
    EXPECT_NEAR(plot.RunPointValue(0, 0, 0, kAxisY), 1e3 / (1e3 + 10 * 5), 1e-9);
    EXPECT_NEAR(plot.RunPointValue(0, 1, 0, kAxisY), 1e3 / (1e3 + 10 * 40), 1e-9);
    // Restore put back the line's own LEN and the model value it ran with.
    LineOwnValues line;
    ASSERT_TRUE(FindLineOwnValues(1, &line));
    EXPECT_EQ(line.values[8].given, 1);
    EXPECT_EQ(line.values[8].value, 20);
    EXPECT_EQ(line.model[8], 20);

    circuit_.prepareRun = nullptr;
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    EXPECT_NEAR(circuit_.LastRun()->plot.RunPointValue(0, 0, 0, kAxisY), 1e3 / (1e3 + 10 * 20), 1e-9);
}

// A matched lossless line driven by a 1 V step through 50 ohms: V(3) is 0 until TD after
// the step and 0.5 after it. TD stepped over 10n and 30n; a delay worked out from F and NL
// gives way to the stepped one. A name of the other kind of line stops the run.
TEST_F(CompiledCases, SteppedLineDelayReachesItsLine) {
    std::ofstream(home / "td.cir") << "Line delay\nV1 1 0 PULSE(0 1 0 1n 1n 1)\nRS 1 2 50\nT1 2 0 3 0 Z0=50 F=10MEG NL=0.2\n"
                                      "RL 3 0 50\n.TRAN 1n 40n 0 0.2n\n.PRINT TRAN V(3)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "td.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "T1", "value.td", "10n, 30n"); };
    ASSERT_EQ(circuit_.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 2);
    const double td[2] = {10e-9, 30e-9};
    for (int r = 0; r < 2; ++r) {
        int checked = 0;
        for (int i = 0; i < plot.RunPointCount(0, r); ++i) {
            const double t = plot.RunPointValue(0, r, i, kAxisX), v = plot.RunPointValue(0, r, i, kAxisY);
            if (t < td[r] - 0.5e-9) { EXPECT_NEAR(v, 0, 1e-6) << r << " " << t; }
            if (t > td[r] + 2.5e-9) { EXPECT_NEAR(v, 0.5, 1e-3) << r << " " << t; }
            ++checked;
        }
        EXPECT_GT(checked, 20) << r;
    }

    circuit_.prepareRun = [](AnalysisRun& run) { StepList(run.setup.steps[0], "T1", "value.len", "1, 2"); };
    EXPECT_NE(circuit_.RunAnalysis(0), 0);
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// V(2) of 1 V through 100 Ohm into D(IS=1e-14 RS=rs) at 27 C: the current I solves
// 1 - 100 I = Vt ln(1 + I/IS) + RS I, with the simulator's junction constants
// k = 1.3806226e-23 J/K and q = 1.6021918e-19 C. (The reference simulator, whose
// constants are CODATA's, gives 0.6848109, 0.7113928 and 0.8341052.)
double DiodeDividerVoltage(double rs) {
    const double vt = 1.3806226e-23 * 300.15 / 1.6021918e-19;
    double low = 0, high = 1e-2;
    for (int k = 0; k < 200; ++k) {
        const double i = (low + high) / 2;
        (1 - 100 * i > vt * std::log1p(i / 1e-14) + rs * i ? low : high) = i;
    }
    return 1 - 100 * (low + high) / 2;
}

// A diode's series resistance stepped from 0 makes the compile add its inner node: each
// case is compiled with its own RS.
TEST_F(CompiledCases, SteppedSeriesResistanceOfADiode) {
    std::ofstream(home / "rs.cir") << "diode RS\nV1 1 0 DC 1\nR1 1 2 100\nD1 2 0 DMOD\n.MODEL DMOD D(IS=1e-14 RS=0)\n"
                                      ".OPTIONS RELTOL=1E-9\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
    const double expected[3] = {DiodeDividerVoltage(0), DiodeDividerVoltage(10), DiodeDividerVoltage(100)};
    // The model named with its type, bare, and through the part that uses it.
    const struct {
        int flags;
        const char* name;
    } cases[] = {{SF_MODEL, "D DMOD"}, {SF_MODEL, "DMOD"}, {SF_COMPONENT, "D1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "rs.cir").string()), 0);
        circuit_.prepareRun = [&c](AnalysisRun& run) {
            StepRecord& r = run.setup.steps[0];
            r.flags = SF_ENABLED | SF_LIST | c.flags;
            r.texts[0] = c.name;
            r.texts[1] = "RS";
            r.texts[2] = "0, 10, 100";
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        ASSERT_EQ(plot.runs.runCount, 3);
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), expected[r], 1e-9) << r;
    }
}

// A variable that names nothing of the circuit stops the run with what it missed.
TEST_F(CompiledCases, SteppingNamesWhatItCannotFind) {
    std::ofstream(home / "miss.cir") << "missing\nV1 1 0 DC 1\nR1 1 2 100\nD1 2 0 DMOD\n.MODEL DMOD D(IS=1e-14)\n"
                                        ".PARAM K=1\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
    const struct {
        int flags;
        const char *name, *param, *message;
    } cases[] = {
        {SF_COMPONENT, "d9", "Value", "Can't find a component named 'D9'."},
        {SF_MODEL, "D NOPE", "RS", "Can't find a model named 'D NOPE'."},
        {SF_MODEL, "D DMOD", "XYZ", "Can't find a model parameter named 'XYZ'."},
        {SF_MODEL, "D DMOD", "", "Missing a model parameter."},
        {SF_COMPONENT, "D1", "XYZ", "Can't find a model parameter named 'XYZ'."},
        {SF_SYMBOLIC, "nosuch", "", "Can't find a define named 'NOSUCH'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        reports.clear();
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "miss.cir").string()), 0);
        circuit_.prepareRun = [&c](AnalysisRun& run) {
            StepRecord& r = run.setup.steps[0];
            r.flags = SF_ENABLED | SF_LIST | c.flags;
            r.texts[0] = c.name;
            r.texts[1] = c.param;
            r.texts[2] = "1, 2";
        };
        EXPECT_NE(circuit_.RunAnalysis(2), 0);
        EXPECT_NE(AllReports().find(c.message), std::string::npos) << AllReports();
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// A stepped model reaches the models AKO of it that take the parameter from it, and not
// the one that gives its own: D1 (DAKO) follows DBASE's RS, D2 (DOWN, RS=5) keeps 5.
TEST_F(CompiledCases, SteppedModelReachesItsAkoModels) {
    std::ofstream(home / "ako.cir") << "AKO\nV1 1 0 DC 1\nR1 1 2 100\nD1 2 0 DAKO\nR2 1 3 100\nD2 3 0 DOWN\n"
                                       ".MODEL DBASE D(IS=1e-14)\n.MODEL DAKO AKO:DBASE D()\n"
                                       ".MODEL DOWN AKO:DBASE D(RS=5)\n.OPTIONS RELTOL=1E-9\n.DC V1 1 1 1\n"
                                       ".PRINT DC V(2) V(3)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "ako.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        StepRecord& r = run.setup.steps[0];
        r.flags = SF_ENABLED | SF_LIST | SF_MODEL;
        r.texts[0] = "D DBASE";
        r.texts[1] = "RS";
        r.texts[2] = "0, 10, 100";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 3);
    const double rs[3] = {0, 10, 100};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(plot.RunPointValue(0, r, 0, kAxisY), DiodeDividerVoltage(rs[r]), 1e-9);
        EXPECT_NEAR(plot.RunPointValue(1, r, 0, kAxisY), DiodeDividerVoltage(5), 1e-9);
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// A toleranced symbol varies from run to run: the global include's RB (LOT=10%) makes R1
// 0.9k or 1.1k in a worst-case run, so V(2) = 1k / (R1 + 1k) is 1/1.9 or 1/2.1.
TEST_F(CompiledCases, ToleranceOfASymbolIsSampled) {
    std::ofstream(home / "OMBR.INC") << ".DEFINE {LOT=10%} RB 1k\n";
    std::ofstream(home / "symbol.cir") << "Symbol\nV1 1 0 DC 1\nR1 1 2 {RB}\nR2 2 0 1k\n.DC V1 1 1 1\n.PRINT DC V(2)\n"
                                          ".END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "symbol.cir").string()), 0);
    circuit_.prepareRun = [](AnalysisRun& run) {
        run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
        run.setup.monteCarloRuns = "12";
    };
    ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = circuit_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 12);
    std::set<long> seen;
    for (int r = 0; r < 12; ++r) {
        const double v = plot.RunPointValue(0, r, 0, kAxisY);
        EXPECT_TRUE(std::fabs(v - 1 / 1.9) < 1e-9 || std::fabs(v - 1 / 2.1) < 1e-9) << v;
        seen.insert(std::lround(v * 1000));
    }
    EXPECT_EQ(seen, (std::set<long>{476, 526}));
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// Two equal branches, each an NMOS pulling a resistor down from VDD, both of model N8:
// their devices share one model record unless a tolerance varies it per device. The same
// for level 1 (threshold VTO) and level 8 (threshold VTH0).
struct MosLevel {
    const char* level;
    const char* threshold;
};
constexpr MosLevel kSharedMosLevels[] = {{"1", "VTO"}, {"8", "VTH0"}};

class SharedMosModelCases : public CompiledCases {
protected:
    void Deck(const MosLevel& mos, const std::string& model) {
        std::ofstream(home / "pair.cir") << "Pair\nVDD 1 0 DC 3\nVG 3 0 DC 1\nR1 1 2 10k\nM1 2 3 0 0 N8 L=1u W=2u\n"
                                            "R2 1 4 10k\nM2 4 3 0 0 N8 L=1u W=2u\n.MODEL N8 NMOS(LEVEL="
                                         << mos.level << " " << model
                                         << ")\n.DC VG 1 1 1\n.PRINT DC V(2) V(4)\n.END\n";
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "pair.cir").string()), 0);
    }
    std::string Threshold(const MosLevel& mos, const char* value) { return std::string(mos.threshold) + "=" + value; }
    // V(2) and V(4) of each run.
    std::vector<std::pair<double, double>> Runs() {
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        std::vector<std::pair<double, double>> out;
        for (int r = 0; r < plot.runs.runCount; ++r)
            out.push_back({plot.RunPointValue(0, r, 0, kAxisY), plot.RunPointValue(1, r, 0, kAxisY)});
        return out;
    }
};

// A stepped threshold reaches both devices, as decks with the value written give.
TEST_F(SharedMosModelCases, SteppedParameterReachesEveryDevice) {
    for (const MosLevel& mos : kSharedMosLevels) {
        std::vector<double> written;
        for (const char* vth : {"0.4", "0.7"}) {
            Deck(mos, Threshold(mos, vth));
            ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
            written.push_back(Runs().at(0).first);
        }
        ASSERT_GT(std::fabs(written[0] - written[1]), 0.01) << mos.level;  // the threshold matters
        Deck(mos, Threshold(mos, "0.5"));
        circuit_.prepareRun = [&mos](AnalysisRun& run) {
            StepList(run.setup.steps[0], "N8", mos.threshold, "0.4, 0.7");
            run.setup.steps[0].flags = SF_ENABLED | SF_MODEL | SF_LIST;
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        circuit_.prepareRun = nullptr;
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 2u);
        for (size_t r = 0; r < 2; ++r) {
            EXPECT_EQ(runs[r].first, written[r]) << mos.level << " " << r;
            EXPECT_EQ(runs[r].first, runs[r].second) << mos.level << " " << r;
        }
    }
}

// Monte Carlo, worst case: a LOT moves both devices together, a DEV each on its own.
TEST_F(SharedMosModelCases, ToleranceVariesTheModelOrEachDevice) {
    for (const MosLevel& mos : kSharedMosLevels)
        for (const auto& [tolerance, apart_expected] : {std::pair{" LOT=20%", false}, std::pair{" DEV=20%", true}}) {
            const std::string model = Threshold(mos, "0.5") + tolerance;
            Deck(mos, model);
            circuit_.prepareRun = [](AnalysisRun& run) {
                run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
                run.setup.monteCarloRuns = "12";
            };
            ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
            circuit_.prepareRun = nullptr;
            std::set<long> levels;
            bool apart = false;
            for (auto [v2, v4] : Runs()) {
                levels.insert(std::lround(v2 * 1e6));
                apart = apart || v2 != v4;
            }
            EXPECT_EQ(apart, apart_expected) << mos.level << model;
            EXPECT_GE(levels.size(), 2u) << mos.level << model;  // the tolerance was applied
        }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// RND in a part's value or in a .PARAM takes a value of its own in every stepped and
// Monte Carlo case, and again in the next run: V(2) = 1k / (R1 + 1k), R1 = 1k (1 + RND).
TEST_F(CompiledCases, RandomValuesAreDrawnForEachCase) {
    for (const char* r1 : {"R1 1 2 {1k*(1+RND)}\n", "R1 1 2 {RA}\n.PARAM RA={1k*(1+RND)}\n"}) {
        SCOPED_TRACE(r1);
        std::ofstream(home / "random.cir") << "Random divider\nV1 1 0 DC 1\n" << r1
                                              << "R2 2 0 1k\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "random.cir").string()), 0);
        RandomCases();
    }
}

void CompiledCases::RandomCases() {
    const struct {
        const char* what;
        std::function<void(AnalysisRun&)> prepare;
    } cases[] = {
        {"stepped",
         [](AnalysisRun& run) {
             StepRecord& r2 = run.setup.steps[0];
             r2.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
             r2.texts[0] = "R2";
             r2.texts[1] = "Value";
             r2.texts[2] = "1k, 1k, 1k, 1k, 1k, 1k";
         }},
        {"Monte Carlo",
         [](AnalysisRun& run) {
             run.setup.monteCarloFlags = kMcOn;
             run.setup.monteCarloRuns = "6";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        circuit_.prepareRun = c.prepare;
        std::set<double> firstCases;
        for (int start = 0; start < 2; ++start) {
            ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
            AnalysisPlot& plot = circuit_.LastRun()->plot;
            ASSERT_EQ(plot.runs.runCount, 6);
            std::set<double> seen;
            for (int r = 0; r < 6; ++r) {
                const double v = plot.RunPointValue(0, r, 0, kAxisY);
                EXPECT_GE(v, 1.0 / 3 - 1e-12);
                EXPECT_LE(v, 0.5 + 1e-12);
                seen.insert(v);
            }
            EXPECT_GE(seen.size(), 5u);
            firstCases.insert(plot.RunPointValue(0, 0, 0, kAxisY));
        }
        EXPECT_EQ(firstCases.size(), 2u);
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// A curve that reads RND draws anew in every stepped and Monte Carlo case, though the
// circuit itself holds none: V(2) is 0.5 in every case, V(2)+RND lies in [0.5, 1.5].
TEST_F(CompiledCases, CurveRandomValuesAreDrawnForEachCase) {
    std::ofstream(home / "curve.cir") << "Plain divider\nV1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 1k\n.DC V1 1 1 1\n"
                                         ".PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(circuit_, (home / "curve.cir").string()), 0);
    const struct {
        const char* what;
        std::function<void(AnalysisRun&)> prepare;
    } cases[] = {
        {"stepped",
         [](AnalysisRun& run) {
             StepRecord& r2 = run.setup.steps[0];
             r2.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
             r2.texts[0] = "R2";
             r2.texts[1] = "Value";
             r2.texts[2] = "1k, 1k, 1k, 1k, 1k, 1k";
         }},
        {"Monte Carlo",
         [](AnalysisRun& run) {
             run.setup.monteCarloFlags = kMcOn;
             run.setup.monteCarloRuns = "6";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        circuit_.prepareRun = [&c](AnalysisRun& run) {
            c.prepare(run);
            ASSERT_FALSE(run.setup.rows.empty());
            run.setup.rows[0].yExpression = "V(2)+RND";  // as typed into the limits
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        ASSERT_EQ(plot.runs.runCount, 6);
        std::set<double> seen;
        for (int r = 0; r < 6; ++r) {
            const double v = plot.RunPointValue(0, r, 0, kAxisY);
            EXPECT_GE(v, 0.5);
            EXPECT_LE(v, 1.5);
            seen.insert(v);
        }
        EXPECT_GE(seen.size(), 5u);
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// A Gauss tolerance stands for the option SD's count of deviations: R1's 10 % LOT spreads
// with a deviation of 100 ohm x 0.9866 / SD (a unit normal cut at 3 deviations) and never
// beyond 3 x 100 / SD; R1 = 1k (1 / V(2) - 1) in the divider.
TEST_F(CompiledCases, GaussToleranceSpreadFollowsTheOptionSd) {
    for (const double sd : {1.0, 2.58, 5.0}) {
        SCOPED_TRACE(sd);
        std::ofstream(home / "sd.cir") << "SD\nV1 1 0 DC 1\nR1 1 2 RMOD 1k\nR2 2 0 1k\n.MODEL RMOD RES(R=1 LOT=10%)\n"
                                       << (sd == 2.58 ? "" : ".OPTIONS SD=" + std::to_string(sd) + "\n")
                                       << ".DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "sd.cir").string()), 0);
        circuit_.prepareRun = [](AnalysisRun& run) {
            run.setup.monteCarloFlags = kMcOn | kMcGauss;
            run.setup.monteCarloRuns = "400";
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        ASSERT_EQ(plot.runs.runCount, 400);
        double sum = 0, squares = 0, widest = 0;
        for (int r = 0; r < 400; ++r) {
            const double r1 = 1e3 * (1 / plot.RunPointValue(0, r, 0, kAxisY) - 1);
            sum += r1;
            squares += r1 * r1;
            widest = std::max(widest, std::fabs(r1 - 1e3));
        }
        const double mean = sum / 400, spread = std::sqrt(squares / 400 - mean * mean);
        EXPECT_NEAR(spread, 100 * 0.98658 / sd, 0.12 * 100 / sd);
        EXPECT_LE(widest, 3 * 100 / sd + 1e-6);
        EXPECT_GT(widest, 2 * 100 / sd);
        circuit_.Close();
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// Two calls of one subcircuit, a resistor pulling a diode of the subcircuit's own model DX
// up from 5 V: each call has its model XA.DX or XB.DX, equal in the text. A stepped
// parameter or a DEV tolerance of one call's model must leave the other call alone.
class SubcktModelCases : public CompiledCases {
protected:
    void Deck(const std::string& model) {
        std::ofstream(home / "legs.cir") << "Legs\nVDD 1 0 DC 5\nXA 1 2 LEG\nXB 1 3 LEG\n.SUBCKT LEG top out\n"
                                            "R1 top out 1k\nD1 out 0 DX\n.MODEL DX D("
                                         << model << ")\n.ENDS\n.DC VDD 5 5 1\n.PRINT DC V(2) V(3)\n.END\n";
        ASSERT_EQ(OpenDeckFile(circuit_, (home / "legs.cir").string()), 0);
    }
    // V(2) and V(3) of each run.
    std::vector<std::pair<double, double>> Runs() {
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        std::vector<std::pair<double, double>> out;
        for (int r = 0; r < plot.runs.runCount; ++r)
            out.push_back({plot.RunPointValue(0, r, 0, kAxisY), plot.RunPointValue(1, r, 0, kAxisY)});
        return out;
    }
    // V(2) of the deck with the model written so.
    double Written(const std::string& model) {
        Deck(model);
        EXPECT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        return Runs().at(0).first;
    }
};

// A parameter of XB.DX stepped moves V(3) as the value written would, and V(2) not at all;
// RS from 0 makes the compile add an inner node, the other road of a stepped model value.
TEST_F(SubcktModelCases, SteppedParameterOfOneCallLeavesTheOtherAlone) {
    struct Case {
        const char* param;
        const char* list;
        const char* first;
        const char* second;
    };
    for (const Case& c : {Case{"IS", "1e-14, 1e-12", "IS=1e-14", "IS=1e-12"},
                          Case{"RS", "0, 2k", "IS=1e-14 RS=0", "IS=1e-14 RS=2k"}}) {
        const double first = Written(c.first), second = Written(c.second);
        ASSERT_GT(std::fabs(first - second), 0.01) << c.param;  // the parameter matters
        Deck(c.first);
        circuit_.prepareRun = [&c](AnalysisRun& run) {
            StepList(run.setup.steps[0], "XB.DX", c.param, c.list);
            run.setup.steps[0].flags = SF_ENABLED | SF_MODEL | SF_LIST;
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        circuit_.prepareRun = nullptr;
        const auto runs = Runs();
        ASSERT_EQ(runs.size(), 2u) << c.param;
        // Equal to a few digits past the printed ones: a stepped case starts its Newton
        // iteration from the case before.
        EXPECT_NEAR(runs[0].first, first, 1e-9) << c.param;
        EXPECT_NEAR(runs[1].first, first, 1e-9) << c.param;
        EXPECT_NEAR(runs[0].second, first, 1e-9) << c.param;
        EXPECT_NEAR(runs[1].second, second, 1e-9) << c.param;
    }
}

// A DEV tolerance gives each call's diode a value of its own; without one both calls
// stay equal in every run.
TEST_F(SubcktModelCases, DevToleranceVariesEachCall) {
    for (const auto& [model, apart_expected] :
         {std::pair{"IS=1e-14 DEV=50%", true}, std::pair{"IS=1e-14", false}}) {
        Deck(model);
        circuit_.prepareRun = [](AnalysisRun& run) {
            run.setup.monteCarloFlags = kMcOn | kMcWorstCase;
            run.setup.monteCarloRuns = "12";
        };
        ASSERT_EQ(circuit_.RunAnalysis(2), 0) << AllReports();
        circuit_.prepareRun = nullptr;
        bool apart = false;
        for (auto [v2, v3] : Runs()) apart = apart || std::fabs(v2 - v3) > 1e-6;
        EXPECT_EQ(apart, apart_expected) << model;
    }
}

}  // namespace
}  // namespace ob7
