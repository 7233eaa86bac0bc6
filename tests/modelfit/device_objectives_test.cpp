// The device curves as the fit, the plot and the percent error evaluate them on a part:
// the diode and JFET curves against ngspice 39, the single-row starting values, the
// guards of each curve, the percent error and the op-amp checks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modelfit/fit.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"
#include "modelfit/model_output.h"
#include "modelfit/model_settings.h"
#include "modelfit/opamp_checks.h"
#include "modelfit/percent_error.h"
#include "modelfit_test_parts.h"

namespace ob7::modelfit {
namespace {

class Curves : public test::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        PlotMode = InitMode = FitMode = false;
    }
    // The curve at the data rows with the part's parameters.
    double Evaluate() {
        ModelDataPart& part = *doc_.CurrentPart;
        const int graph = doc_.CurrentGraph[part.DeviceType];
        LoadFitVector(part, graph, true, doc_.FitVector);
        LastPoint = part.PointCount[graph] - 1;
        for (int i = 0; i < kWorkPoints; ++i) Excluded[i] = 0;
        Recompute = true;
        return FitObjective(doc_, doc_.FitVector);
    }
};

TEST_F(Curves, DiodeForwardVoltageMatchesNgspice) {
    // I1 0 1 DC I, D1 1 0 DM, .model DM D(IS=1e-14 N=1.5 RS=2): V(1).
    Add(kDiode);
    Set({{"IS", 1e-14}, {"N", 1.5}, {"RS", 2}});
    const std::vector<double> v = {7.1467922670e-01, 8.9354260076e-01, 1.0920111702, 1.3613453661};
    Rows(0, v, {1e-6, 1e-4, 1e-2, 0.1});
    EXPECT_LT(Evaluate(), 1e-4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ModelX[i], v[i], 1e-4) << i;  // Vt 25.864 mV against 25.865
}

TEST_F(Curves, JfetGateVoltageMatchesNgspice) {
    // VG g 0, VD d 0 15, J1 d g 0 JM, .model JM NJF(VTO=-2 BETA=1e-3 LAMBDA=0.02 RS=5):
    // the magnitude of Vgs at the drain current.
    Add(kJfet);
    Set({{"VTO", -2}, {"BETA", 1e-3}, {"LAMBDA", 0.02}, {"RS", 5}});
    const std::vector<double> vgs = {1.5, 1, 0.5, 0};
    Rows(0, vgs, {3.228965572e-04, 1.283244671e-03, 2.868694753e-03, 5.067113698e-03});
    doc_.CurrentPart->Cond1[0] = 15;
    Evaluate();
    // The deck's channel sees 15 V less the drop across RS; the curve takes Vds as given.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ModelX[i], vgs[i], 5e-4) << i;
}

TEST_F(Curves, SingleRowsGiveTheirStartingValues) {
    const struct {
        int type, graph;
        double x, y;
        const char* param;
        double expected;
    } cases[] = {
        // The 1 mA through the starting RS of 1 milliohm leaves 0.699999 V on the junction.
        {kDiode, 0, 0.7, 1e-3, "IS", 1e-3 / (std::exp(0.699999 / 0.025864) - 1)},
        {kDiode, 0, 0.7, 1e-3, "N", 1},
        {kDiode, 1, 4, 10e-12, "CJO", 30e-12},
        {kDiode, 2, 100, 1e-7, "RL", 1e9},
        {kDiode, 3, 1, 5e-9, "TT", 5e-9 / std::log(2.0)},
        {kBjt, 1, 10e-3, 100e-6, "VAF", 90.7},
        {kBjt, 7, 1e-3, 3e8, "TF", 1 / (2 * M_PI * 3e8)},
        {kBjt, 4, 4, 10e-12, "CJC", 30e-12},
        {kMosfet, 3, 10, 1e-6, "RDS", 1e7},
        {kJfet, 1, 1e-3, 2e-6, "LAMBDA", 2e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.graph << " " << c.param);
        Add(c.type);
        Rows(c.graph, {c.x}, {c.y});
        Initialize(doc_);
        EXPECT_NEAR(Get(c.param) / c.expected, 1, 1e-9);
    }
}

// A single capacitance row biased forward past the junction potential the estimate
// assumes (0.5 V, or PB) gives no zero-bias estimate: the capacitance keeps its starting
// value, and neither the fit nor the model text gets a value that is no number.
TEST_F(Curves, AForwardBiasedCapacitanceRowGivesNoEstimate) {
    const struct {
        int type, polarity, graph;
        const char* name;
        double x;
    } cases[] = {
        {kDiode, kNType, 1, "CJO", -0.8},  {kBjt, kNType, 4, "CJC", -0.8}, {kBjt, kPType, 5, "CJE", -2},
        {kJfet, kNType, 3, "CGS", -1.5},   {kJfet, kPType, 3, "CGS", -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc_.Parts.clear();
        Add(c.type, c.polarity).Texts[0] = "C1";
        Rows(c.graph, {c.x}, {5e-12});
        Initialize(doc_);
        EXPECT_EQ(Get(c.name), ModelDefaults[c.type][ParamIndex(*doc_.CurrentPart, c.name)].Initial);
        OptimizeCommand(doc_);
        for (double v : doc_.CurrentPart->Params) EXPECT_TRUE(std::isfinite(v));
        const std::string text = SpiceLibraryText(doc_.Parts, "C1.LIB");
        EXPECT_EQ(text.find("NAN"), std::string::npos) << text;
    }
}

TEST_F(Curves, DiodeSaturationCurrentStaysBelowTheLeakage) {
    Add(kDiode);
    Rows(2, {100}, {1e-9});
    Rows(0, {0.7}, {1e-3});
    double p[FitVectorSize] = {0, 1e-6, 1, 0};
    LastPoint = 0;
    EXPECT_EQ(FitObjective(doc_, p), 1e30);
    EXPECT_EQ(p[1], 1e-9);
}

TEST_F(Curves, GuardsOfTheCurves) {
    // Diode recovery at Ir/If = 0 counts as a ratio of 1.
    Add(kDiode);
    Set({{"TT", 1e-8}});
    Rows(3, {0}, {1e-8 * std::log(2.0)});
    EXPECT_NEAR(Evaluate(), 0, 1e-20);
    // A JFET transfer curve without a drain voltage takes 15 V into the part.
    ModelDataPart& j = Add(kJfet);
    j.Cond1[0] = 0;
    Rows(0, {1}, {1e-3});
    Evaluate();
    EXPECT_EQ(j.Cond1[0], 15);
    // A MOSFET's on resistance below threshold: 10000 and the point excluded.
    ModelDataPart& m = Add(kMosfet);
    Set({{"VTO", 3}});
    m.Cond1[1] = 2;
    Rows(1, {1}, {0.1});
    Evaluate();
    EXPECT_EQ(ModelY[0], 10000);
    EXPECT_EQ(Excluded[0], 1);
    // A P-channel part takes its threshold as -VTO.
    ModelDataPart& pm = Add(kMosfet, kPType);
    Set({{"VTO", -3}, {"RS", 0}});
    pm.Cond1[1] = 10;
    Rows(1, {1}, {0.1});
    Evaluate();
    EXPECT_LT(ModelY[0], 1);
    EXPECT_EQ(Excluded[0], 0);
    // Gate charge with the row (0, 0) while fitting is 0.
    Add(kMosfet);
    Rows(5, {0}, {0});
    EXPECT_EQ(Evaluate(), 0);
    // The threshold of the output curves moves to the first conducting row's gate voltage.
    Add(kMosfet);
    Rows(2, {5}, {1}, {2});
    double p[FitVectorSize] = {0, 0.75, 3, 0.01, 0, 0.1};
    LastPoint = 0;
    EXPECT_EQ(FitObjective(doc_, p), 1e30);
    EXPECT_EQ(p[2], 2);
}

TEST_F(Curves, StorageTimeSetsTheReverseEmissionCoefficient) {
    Add(kBjt);
    Set({{"NR", 1.7}, {"TR", 1e-8}});
    Rows(6, {1e-2, 2e-2}, {1e-7, 1e-7});
    Evaluate();
    EXPECT_EQ(Get("NR"), 1);
}

// A saturation graph without rows is plotted over its sample currents. With leakage,
// knee currents, Early voltages and resistances out of the way the transistor is the
// transport model, whose saturation voltage at the forced gain b is
// Vt ln((1 + (1 + b)/BR) / (1 - b/BF)).
TEST_F(Curves, SaturationVoltageWithoutRowsFollowsTheTransportModel) {
    Add(kBjt);
    Set({{"BF", 100}, {"BR", 1}, {"ISE", 0}, {"ISC", 1e-30}, {"IKF", 0}, {"IKR", 1e30}, {"VAF", 0}, {"VAR", 0},
         {"RE", 0}, {"RC", 0}, {"RB", 0}, {"NF", 1}, {"NR", 1}, {"NC", 2}});
    ModelDataPart& part = *doc_.CurrentPart;
    ASSERT_EQ(part.PointCount[3], 0);
    doc_.CurrentGraph[kBjt] = 3;
    struct Case { double gain, vce; };
    // Hand-worked: b 10 gives ln(12/0.9), b 50 ln(52/0.5), b 1 ln(3/0.99), Vt 25.864 mV.
    for (const Case c : {Case{10, 0.066995}, Case{50, 0.120123}, Case{1, 0.028674}}) {
        SCOPED_TRACE(c.gain);
        part.Cond1[3] = c.gain;
        double p[FitVectorSize] = {};
        LoadFitVector(part, 3, true, p);
        const int n = 21;
        for (int i = 0; i < n; ++i) {
            WorkX[i] = 1e-4 * std::pow(100.0, i / (n - 1.0));
            WorkY[i] = WorkZ[i] = 0;
            Excluded[i] = 0;
        }
        LastPoint = n - 1;
        PlotMode = ForceTableRebuild = Recompute = true;
        FitObjective(doc_, p);
        PlotMode = ForceTableRebuild = false;
        for (int i = 0; i < n; ++i) {
            EXPECT_FALSE(Excluded[i]) << i;
            EXPECT_NEAR(WorkY[i], c.vce, 2e-5) << WorkX[i];
        }
    }
}

TEST_F(Curves, CoreLoopOfTheRisingCurveOnly) {
    Add(kCore);
    Rows(0, {0.5, 1, 2}, {0, 0, 0}, {1, 1, 1});
    Evaluate();
    // The initial magnetization curve rises with H.
    EXPECT_GT(ModelY[0], 0);
    EXPECT_GT(ModelY[1], ModelY[0]);
    EXPECT_GT(ModelY[2], ModelY[1]);
}

TEST_F(Curves, PercentErrorIsTheMeanRelativeDifference) {
    Add(kDiode);
    Set({{"TT", 1e-8}});
    const double t1 = 1e-8 * std::log(2.0);
    // Rows: exact, 10 % high, and a data value of 0 (skipped but counted).
    Rows(3, {1, 1, 1}, {t1, t1 * 1.1, 0});
    const double expected = 100 * (0.1 / 1.1) / 3;
    EXPECT_NEAR(ComputePercentError(doc_), expected, 1e-9);
    // Agreement within 0.05 % shows as 0.
    Rows(3, {1}, {t1 * 1.0004});
    EXPECT_EQ(ComputePercentError(doc_), 0);
}

TEST_F(Curves, OpampChecks) {
    const struct {
        double type, srp, srn, ibias, ioff, gbw, routac, routdc, vee, vns, vcc, vps;
        int code;
    } cases[] = {
        {1, 5e5, 5e5, 1e-7, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 0},
        {1, 4.99e5, 5e5, 1e-7, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 15019},
        {2, 5e5, 4.99e5, 1e-7, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 15020},
        {1, 5e5, 5e5, 1e-9, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 15016},
        {1, 3.25e5, 3.25e5, 1e-7, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 15017},
        {1, 3.26e5, 3.26e5, 1e-7, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 0},
        {2, 3.25e5, 3.25e5, 1e-7, 1e-9, 1e6, 75, 125, -15, -13, 15, 13, 15027},
        {1, 5e5, 5e5, 1e-7, 1e-9, 1e6, 125, 125, -12, -13, 15, 13, 15029},
        {1, 5e5, 5e5, 1e-7, 1e-9, 1e6, 125, 125, -15, -13, 15, 13, 15018},
        {3, 1, 5e5, 0, 1e-9, 1e6, 75, 125, -15, -13, 12, 13, 15028},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Add(kOpamp);
        Set({{"TYPE", c.type}, {"SRP", c.srp}, {"SRN", c.srn}, {"IBIAS", c.ibias}, {"IOFF", c.ioff},
             {"GBW", c.gbw}, {"ROUTAC", c.routac}, {"ROUTDC", c.routdc}, {"VEE", c.vee}, {"VNS", c.vns},
             {"VCC", c.vcc}, {"VPS", c.vps}, {"LEVEL", 1}});
        std::FILE* report = std::tmpfile();
        EXPECT_EQ(CheckOpamp(doc_, report), c.code);
        std::fclose(report);
        EXPECT_EQ(Get("LEVEL"), 3);
    }
}

TEST_F(Curves, OptimizeAllWritesTheReport) {
    Add(kDiode).Texts[0] = "D1N4148";
    Set({{"TT", 1e-8}});
    const double t1 = 1e-8 * std::log(2.0);
    Rows(3, {1, 1, 1}, {t1, t1, t1});
    Rows(0, {0.6, 0.7, 0.8}, {1e-4, 1e-3, 1e-2});
    const std::string data = testing::TempDir() + "fit_report.mdl";
    ASSERT_EQ(OptimizeAllParts(doc_, true, data), 0);
    std::ifstream in(ReportPathFor(data));
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Percent Error Analaysis For " + data);
    EXPECT_EQ(lines[2], std::string(27, ' ') + "Graph Number");
    EXPECT_EQ(lines[3].substr(0, 17), "Part Name       0");
    EXPECT_EQ(lines[4].substr(0, 10), "D1N4148   ");
    EXPECT_EQ(lines[4].substr(17, 14), "    ...    ...");  // graphs 1 and 2 have no rows
    EXPECT_EQ(lines[5].substr(0, 10), "Average   ");
    std::remove(ReportPathFor(data).c_str());
}

TEST_F(Curves, ReportAveragesOverEveryPartAndOneRowGraphsWeighNothing) {
    // A: one row of the recovery-time graph only; B: three forward rows.
    Add(kDiode).Texts[0] = "A";
    Set({{"TT", 1e-8}});
    Rows(3, {1}, {1e-8 * std::log(2.0)});
    Add(kDiode).Texts[0] = "B";
    Rows(0, {0.6, 0.75, 0.8, 1.2}, {1e-4, 1e-3, 1e-2, 0.1});
    const std::string data = testing::TempDir() + "report_edges.mdl";
    ASSERT_EQ(OptimizeAllParts(doc_, true, data), 0);
    std::ifstream in(ReportPathFor(data));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 7u);
    const auto cell = [&](int line, int slot) { return lines[line].substr(10 + 7 * slot, 7); };
    EXPECT_EQ(lines[4].substr(0, 10), "A         ");
    EXPECT_EQ(cell(4, 0), "    ...");
    EXPECT_EQ(cell(4, 4), "    ...");  // All: a one-row graph has weight 0
    EXPECT_EQ(lines[5].substr(0, 10), "B         ");
    const double b = std::stod(cell(5, 0));
    EXPECT_GT(b, 0.5);  // rows no diode meets exactly
    // Graph 0's average counts both parts; the file's average only B's weighted rows.
    EXPECT_NEAR(std::stod(cell(6, 0)), b / 2, 0.051);
    EXPECT_NEAR(std::stod(cell(6, 10)), b, 0.051);
    std::remove(ReportPathFor(data).c_str());
}

// Output characteristics no level-1 curve meets (the current falls as Vds rises) leave
// graph 2 at 50 % or more, so the MOSFET's graphs run once more from graph 0: its line
// still holds one cell per graph, and the averages count each graph once.
TEST_F(Curves, AMosfetThatStartsItsGraphsAgainReportsEachGraphOnce) {
    Add(kMosfet).Texts[0] = "M1";
    Rows(0, {1, 2, 5}, {2, 3, 4.5});
    Rows(1, {1, 2, 5}, {0.1, 0.11, 0.13});
    doc_.CurrentPart->Cond1[1] = 10;
    Rows(2, {1, 2, 4}, {100, 1, 0.01}, {10, 10, 10});
    const std::string data = testing::TempDir() + "mosfet_again.mdl";
    ASSERT_EQ(OptimizeAllParts(doc_, true, data), 0);
    std::ifstream in(ReportPathFor(data));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 6u);
    const auto cell = [&](int line, int slot) { return lines[line].substr(10 + 7 * slot, 7); };
    // Seven graphs and the All column.
    EXPECT_EQ(lines[4].size(), 10u + 7 * 8) << lines[4];
    EXPECT_GE(std::stod(cell(4, 2)), 50);
    for (int g = 3; g < 7; ++g) EXPECT_EQ(cell(4, g), "    ...") << g;
    // One part: each average is that part's cell; All weighs each graph by its rows less one.
    for (int g = 0; g < 3; ++g) EXPECT_EQ(cell(5, g), cell(4, g)) << g;
    const double all = (std::stod(cell(4, 0)) + std::stod(cell(4, 1)) + std::stod(cell(4, 2))) / 3;
    EXPECT_NEAR(std::stod(cell(4, 7)), all, 0.051);
    EXPECT_EQ(cell(5, 10), cell(4, 7));
    std::remove(ReportPathFor(data).c_str());
}

}  // namespace
}  // namespace ob7::modelfit
