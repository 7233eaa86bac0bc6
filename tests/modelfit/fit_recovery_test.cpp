// Recovery from synthetic data: each graph's rows are made from known parameters by the
// model's own curve, the parameters are put back to the Model Defaults, and Initialize
// and Optimize must find them again within 1 % (or, where the curve cannot tell two
// parameters apart, meet the curve within 1 %). Each fit prints its error and time.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "modelfit/fit.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_settings.h"
#include "modelfit/percent_error.h"
#include "modelfit/powell.h"
#include "modelfit_test_parts.h"

namespace ob7::modelfit {
namespace {

using Values = std::initializer_list<std::pair<const char*, double>>;

class FitRecovery : public test::PartsFixture {
protected:
    void SetUp() override {
        PartsFixture::SetUp();
        // Tighter than the shipped settings, so the fit goes on to the parameters.
        TOL = 1e-10, PERCENTTOL = 0, RELPERCENTTOL = 1e-9;
    }
    void TearDown() override {
        SetDefaultSettings();
        ConvertTolerances();
    }

    // Rows at the inputs given; the modelled column (Y, or X for graphs fitted on X)
    // comes from the curve at the part's present parameters.
    void Synthesize(int graph, const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& z = {}) {
        ModelDataPart& part = *doc_.CurrentPart;
        doc_.CurrentGraph[part.DeviceType] = graph;
        const int n = static_cast<int>(std::max(x.size(), y.size()));
        part.PointCount[graph] = n;
        AllocateColumns(part);
        for (int i = 0; i < n; ++i) {
            if (i < static_cast<int>(x.size())) part.ColumnX[graph][i] = x[i];
            if (i < static_cast<int>(y.size())) part.ColumnY[graph][i] = y[i];
            if (i < static_cast<int>(z.size())) part.ColumnZ[graph][i] = z[i];
        }
        LoadFitVector(part, graph, true, doc_.FitVector);
        LastPoint = n - 1;
        Recompute = true;
        FitObjective(doc_, doc_.FitVector);
        const bool onX = GraphTable(part.DeviceType, graph).FitOnX == 1;
        for (int i = 0; i < n; ++i) (onX ? part.ColumnX : part.ColumnY)[graph][i] = onX ? ModelX[i] : ModelY[i];
    }
    // The parameters of the graph back at their defaults, then the two Run commands as
    // the menu gives them. The percent error reached.
    double Fit(const char* what) {
        ModelDataPart& part = *doc_.CurrentPart;
        const int graph = doc_.CurrentGraph[part.DeviceType];
        const GraphInfo& g = GraphTable(part.DeviceType, graph);
        for (int k = 0; k < MaxFitList && g.FitList[k] != -1; ++k)
            part.Params[g.FitList[k]] = ModelDefaults[part.DeviceType][g.FitList[k]].Initial;
        const auto start = std::chrono::steady_clock::now();
        Initialize(doc_);
        OptimizeCommand(doc_);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double error = ComputePercentError(doc_);
        std::printf("[ fit      ] %-28s error %.4f %%  time %.1f ms  iterations %d\n", what, error, seconds * 1e3,
                    IterationCount);
        return error;
    }
    // Largest relative difference between the data rows and the model at them.
    double WorstCurveDeviation() {
        ModelDataPart& part = *doc_.CurrentPart;
        const int graph = doc_.CurrentGraph[part.DeviceType];
        ComputePercentError(doc_);
        const bool onX = GraphTable(part.DeviceType, graph).FitOnX == 1;
        double worst = 0;
        for (int i = 0; i < part.PointCount[graph]; ++i) {
            const double d = (onX ? part.ColumnX : part.ColumnY)[graph][i], m = onX ? ModelX[i] : ModelY[i];
            if (d != 0) worst = std::max(worst, std::fabs(m - d) / std::fabs(d));
        }
        return worst;
    }
    void ExpectWithinPercent(Values truth, double percent = 1) {
        for (const auto& [name, v] : truth) EXPECT_NEAR(Get(name) / v, 1, percent / 100) << name << " " << Get(name);
    }

};

std::vector<double> LogSpaced(double lo, double hi, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(lo * std::pow(hi / lo, double(i) / (n - 1)));
    return v;
}
std::vector<double> LinSpaced(double lo, double hi, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(lo + (hi - lo) * i / (n - 1));
    return v;
}

TEST_F(FitRecovery, DiodeForwardCurveGivesBackIsNAndRs) {
    Add(kDiode);
    const Values truth = {{"IS", 2e-13}, {"N", 1.3}, {"RS", 0.4}};
    Set(truth);
    Synthesize(0, {}, LogSpaced(1e-8, 1, 12));
    EXPECT_LT(Fit("diode If vs. Vf"), 0.05);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, DiodeCapacitanceGivesBackCjoMAndVj) {
    Add(kDiode);
    const Values truth = {{"CJO", 20e-12}, {"M", 0.4}, {"VJ", 0.9}};
    Set(truth);
    Synthesize(1, LinSpaced(0, 50, 12), {});
    EXPECT_LT(Fit("diode Cj vs. Vr"), 0.05);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, DiodeRecoveryTimeGivesBackTt) {
    Add(kDiode);
    const Values truth = {{"TT", 7e-9}};
    Set(truth);
    Synthesize(3, LogSpaced(0.1, 10, 6), {});
    EXPECT_LT(Fit("diode Trr vs. Ir/If"), 0.05);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, NpnBaseEmitterVoltageGivesBackReNfAndIs) {
    Add(kBjt);
    const Values truth = {{"RE", 0.3}, {"NF", 1.1}, {"IS", 5e-14}};
    Set(truth);
    Synthesize(0, LogSpaced(1e-6, 1, 10), {});
    EXPECT_LT(Fit("NPN Vbe vs. Ic"), 0.05);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, NpnBetaGivesBackNeIseBfAndIkf) {
    // Down to 10 nA, where the leakage diode sets the slope that tells NE from ISE.
    Add(kBjt);
    const Values truth = {{"NE", 1.8}, {"ISE", 5e-13}, {"BF", 250}, {"IKF", 0.3}};
    Set(truth);
    Synthesize(2, LogSpaced(1e-8, 1, 14), {});
    EXPECT_LT(Fit("NPN Beta vs. Ic"), 0.05);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, NpnSaturationMeetsItsCurve) {
    Add(kBjt);
    Set({{"RC", 0.4}, {"BR", 2}, {"NC", 2}, {"ISC", 1e-12}, {"IKR", 0.2}});
    Synthesize(3, LogSpaced(1e-3, 1, 8), {});
    Fit("NPN Vce vs. Ic (saturation)");
    EXPECT_LT(WorstCurveDeviation(), 0.01);
}

TEST_F(FitRecovery, NmosOutputCharacteristicsMeetTheirCurves) {
    // RS starts from its default 0, which gives it no direction to move in: the rows are
    // made without it.
    Add(kMosfet);
    const Values truth = {{"W", 0.5}, {"VTO", 2.5}, {"LAMBDA", 0.02}, {"RD", 0.2}};
    Set(truth);
    Set({{"RS", 0}});
    std::vector<double> x, z;
    for (double vgs : {4.0, 5.0, 6.0})
        for (double vds : {0.5, 1.0, 2.0, 5.0, 10.0}) x.push_back(vds), z.push_back(vgs);
    Synthesize(2, x, std::vector<double>(x.size()), z);
    Fit("NMOS Ids vs. Vds");
    EXPECT_LT(WorstCurveDeviation(), 0.01);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, NjfTransferCurveGivesBackBetaVtoAndRs) {
    Add(kJfet);
    const Values truth = {{"BETA", 1.5e-3}, {"VTO", -2.5}, {"RS", 20}};
    Set(truth);
    Synthesize(0, {}, LogSpaced(1e-5, 8e-3, 10));
    EXPECT_LT(Fit("NJF Id vs. Vgs"), 0.05);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, CoreLoopMeetsItsCurve) {
    Add(kCore);
    const Values truth = {{"MS", 3e5}, {"A", 20}, {"C", 0.2}, {"K", 30}};
    Set(truth);
    std::vector<double> h, z;
    for (double x : LinSpaced(0.2, 2, 6)) h.push_back(x), z.push_back(1);
    for (double x : LinSpaced(1.8, -1.8, 7)) h.push_back(x), z.push_back(2);
    Synthesize(0, h, std::vector<double>(h.size()), z);
    Fit("CORE B vs. H");
    EXPECT_LT(WorstCurveDeviation(), 0.01);
    ExpectWithinPercent(truth);
}

TEST_F(FitRecovery, MoreGraphsOfEachDevice) {
    // (type, graph, parameters, rows at X); where two parameters trade against each
    // other along the rows the curve is met instead.
    struct Case {
        const char* what;
        int type, graph;
        Values truth;
        std::vector<double> x;
        bool parameters;
    };
    const Case cases[] = {
        {"NPN Cib vs. Veb", kBjt, 5, {{"CJE", 25e-12}, {"MJE", 0.35}, {"VJE", 0.8}}, LinSpaced(0.1, 5, 10),
         false},
        {"NPN FT vs. Ic", kBjt, 7, {{"TF", 4e-10}, {"ITF", 0.05}, {"XTF", 3}, {"VTF", 4}}, LogSpaced(1e-4, 0.2, 10),
         false},
        {"NJF Ciss vs. Vgs", kJfet, 3, {{"CGS", 6e-12}}, LinSpaced(0, 10, 6), true},
        {"NJF Gos vs. Id", kJfet, 1, {{"LAMBDA", 0.02}}, LogSpaced(1e-4, 1e-2, 6), true},
        // RS starts from its default 0, a zero direction: the rows are made without it.
        {"NMOS Gfs vs. Ids", kMosfet, 0, {{"W", 0.4}}, LogSpaced(0.1, 10, 8), true},
        {"NMOS Ron vs. Id", kMosfet, 1, {{"RD", 0.3}}, LogSpaced(0.1, 10, 6), true},
        {"NMOS Idss vs. Vds", kMosfet, 3, {{"RDS", 5e6}}, LinSpaced(10, 100, 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc_.Parts.clear();
        Add(c.type);
        Set(c.truth);
        Synthesize(c.graph, c.x, {});
        const double error = Fit(c.what);
        if (c.parameters) {
            EXPECT_LT(error, 0.05);
            ExpectWithinPercent(c.truth);
        } else {
            EXPECT_LT(WorstCurveDeviation(), 0.01);
        }
    }
}

TEST_F(FitRecovery, EscStopsTheFitBetweenLineSearchesAndKeepsItsParameters) {
    Add(kDiode);
    Set({{"IS", 2e-13}, {"N", 1.3}, {"RS", 0.4}});
    Synthesize(0, {}, LogSpaced(1e-8, 1, 12));
    Set({{"IS", 1e-14}, {"N", 1}, {"RS", 0.001}});
    static int polls;
    polls = 0;
    TheFitHooks.escapeDown = [] { return ++polls >= 2; };
    EXPECT_EQ(OptimizeCommand(doc_), kFitStoppedCode);
    TheFitHooks.escapeDown = nullptr;
    EXPECT_EQ(polls, 2);  // one fit, stopped after its second line search
    EXPECT_NE(Get("N"), 1);  // the parameters reached are kept
}

TEST_F(FitRecovery, OpampParametersStayAsTypedAndAreChecked) {
    ModelDataPart& part = Add(kOpamp);
    Set({{"GBW", 2e6}, {"SRP", 1e6}, {"SRN", 1e6}});
    OptimizeCommand(doc_);
    EXPECT_EQ(Get("GBW"), 2e6);
    EXPECT_EQ(Get("LEVEL"), 3);
    EXPECT_EQ(part.Params.size(), 24u);
}

}  // namespace
}  // namespace ob7::modelfit
