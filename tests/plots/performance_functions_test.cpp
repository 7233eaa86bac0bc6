// The 22 performance functions on curves whose answers are known in closed form: a
// first-order step's rise and fall times (RC ln 9), a sine's period, frequency, peaks,
// valleys and level crossings, a pulse's width either way up, a ramp's ranges, an open
// loop's phase margin, a digital clock; and what each gives where it has no value.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/report_sink.h"
#include "plots/graph_record.h"
#include "plots/performance_functions.h"
#include "sim/digital/digital_state.h"
#include "sim/engine/simulation_options.h"

namespace performance_functions {

using namespace ob7;

constexpr double kPi = 3.14159265358979323846;

struct Captured : ReportContext {
    std::vector<std::string> texts;
    int ShowReportDialog(ReportDelivery& report) override {
        texts.push_back(std::to_string(report.id) + ": " + report.text);
        return 1;
    }
};

// A plot whose curves hold one run of points each, made as a run stores them.
struct StoredCurves {
    PlotData data;
    // Each curve: caption, X caption, log X, and its points.
    void Add(const std::string& caption, const std::string& xCaption, bool logX = false) {
        GraphRecord g;
        g.caption = caption;
        g.xCaption = xCaption;
        g.axis[kXAxis].linear = logX ? 0 : 1;
        data.curves.push_back(g);
    }
    void Fill(const std::vector<std::vector<std::pair<double, double>>>& points) {
        data.plottedCount = data.CurveCount();
        data.storeCurves.assign(data.curves.size(), StoreCurve{});
        ASSERT_EQ(PrepareDataColumns(data.store, data.storeCurves, data.runs, 1, false), 0);
        data.store.Reset();
        BeginRun(data.storeCurves, data.runs, RunStartValues{});
        for (size_t c = 0; c < points.size(); ++c)
            for (auto [x, y] : points[c]) {
                ASSERT_EQ(CountStoredPoint(data.store, data.storeCurves[c], data.runs), 1);
                const int at = data.storeCurves[c].pointCount;
                data.store.SetPointValue(data.storeCurves[c].columns[0], at, x);
                data.store.SetPointValue(data.storeCurves[c].columns[1], at, y);
            }
    }
    // One curve over several runs, as a stepped analysis stores them one after the other.
    void FillRuns(const std::vector<std::vector<std::pair<double, double>>>& runs) {
        data.plottedCount = data.CurveCount();
        data.storeCurves.assign(data.curves.size(), StoreCurve{});
        ASSERT_EQ(PrepareDataColumns(data.store, data.storeCurves, data.runs, int(runs.size()), false), 0);
        data.store.Reset();
        for (const auto& points : runs) {
            BeginRun(data.storeCurves, data.runs, RunStartValues{});
            for (auto [x, y] : points) {
                ASSERT_EQ(CountStoredPoint(data.store, data.storeCurves[0], data.runs), 1);
                const int at = data.storeCurves[0].pointCount;
                data.store.SetPointValue(data.storeCurves[0].columns[0], at, x);
                data.store.SetPointValue(data.storeCurves[0].columns[1], at, y);
            }
        }
    }
    // code(n, level1, level2) on curve c: its result code and value.
    int Measure(int code, double n, double a = 0, double b = 0, int c = 0, double* value = nullptr,
                CompiledExpression* condition = nullptr, int run = 0) {
        CPerfCalc calc;
        calc.data = &data;
        calc.curve = c;
        calc.run = run;
        calc.condition = condition;
        const double args[3] = {n, a, b};
        const int r = calc.Evaluate(code, args);
        if (value) *value = calc.value;
        last = calc;
        return r;
    }
    double Value(int code, double n, double a = 0, double b = 0, int c = 0) {
        double v = NAN;
        EXPECT_EQ(Measure(code, n, a, b, c, &v), 0) << PerformanceFunctionTable[code].name;
        return v;
    }
    CPerfCalc last;
};

std::vector<std::pair<double, double>> Sampled(double from, double to, int count, const std::function<double(double)>& f) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < count; ++i) {
        const double x = from + (to - from) * i / (count - 1);
        out.emplace_back(x, f(x));
    }
    return out;
}

struct PerformanceFunctions : ::testing::Test {
    void SetUp() override { Options.perform_m = 2; }
};

TEST_F(PerformanceFunctions, TableNamesAndAliases) {
    EXPECT_EQ(std::string(PerformanceFunctionTable[kPerfRiseTime].name), "Rise_Time");
    EXPECT_EQ(std::string(PerformanceFunctionTable[kPerfPhaseMargin].name), "Phase_Margin");
    EXPECT_EQ(GetPerformanceFunctionField(kPerfRiseTime), 5);
    EXPECT_EQ(GetPerformanceFunctionField(kPerfHighY), 2);
    EXPECT_EQ(GetPerformanceFunctionField(kPerfPhaseMargin), 1);
    EXPECT_EQ(ParsePerfFunctionName("Peak"), kPerfPeakY);
    EXPECT_EQ(ParsePerfFunctionName("low"), kPerfLowY);
    EXPECT_EQ(ParsePerfFunctionName("HIGH"), kPerfHighY);
    EXPECT_EQ(ParsePerfFunctionName("Valley"), kPerfValleyY);
    EXPECT_EQ(ParsePerfFunctionName("x_range"), kPerfXRange);
    EXPECT_EQ(ParsePerfFunctionName("Rise"), -1);
}

TEST_F(PerformanceFunctions, FirstOrderStepRiseAndFallTimesAreRcLnNine) {
    const double tau = 1e-3;
    StoredCurves s;
    s.Add("V(OUT)", "T");
    s.Add("V(DOWN)", "T");
    s.Fill({Sampled(0, 10e-3, 4001, [&](double t) { return 1 - std::exp(-t / tau); }),
            Sampled(0, 10e-3, 4001, [&](double t) { return std::exp(-t / tau); })});
    EXPECT_NEAR(s.Value(kPerfRiseTime, 1, 0.1, 0.9), 2.1972 * tau, 2e-6);
    // The marked points lie on the two levels.
    EXPECT_NEAR(s.last.x1, tau * std::log(1 / 0.9), 1e-6);
    EXPECT_DOUBLE_EQ(s.last.y2, 0.9);
    EXPECT_NEAR(s.Value(kPerfFallTime, 1, 0.1, 0.9, 1), 2.1972 * tau, 2e-6);
    // One step only: no second rise.
    EXPECT_EQ(s.Measure(kPerfRiseTime, 2, 0.1, 0.9), 15055);
    EXPECT_EQ(s.Measure(kPerfFallTime, 1, 0.1, 0.9), 15055);
    // Monotonic: no local peak; the highest point stands in for N = 1 only.
    EXPECT_NEAR(s.Value(kPerfPeakY, 1), 1 - std::exp(-10.0), 1e-12);
    EXPECT_NEAR(s.Value(kPerfPeakX, 1), 10e-3, 1e-12);
    EXPECT_EQ(s.Measure(kPerfPeakY, 2), 15055);
    EXPECT_EQ(s.Measure(kPerfPeriod, 1), 15055);
}

TEST_F(PerformanceFunctions, SinePeriodPeaksValleysAndCrossings) {
    const double f = 1e3, w = 2 * kPi * f;
    StoredCurves s;
    s.Add("V(S)", "T");
    s.Fill({Sampled(0, 5e-3, 5001, [&](double t) { return std::sin(w * t); })});
    EXPECT_NEAR(s.Value(kPerfPeriod, 1), 1e-3, 1e-8);
    EXPECT_NEAR(s.Value(kPerfPeriod, 3), 1e-3, 1e-8);
    EXPECT_NEAR(s.Value(kPerfFrequency, 1), 1e3, 1e-2);
    EXPECT_NEAR(s.Value(kPerfPeakY, 1), 1, 1e-12);
    EXPECT_NEAR(s.Value(kPerfPeakX, 1), 0.25e-3, 1e-12);
    EXPECT_NEAR(s.Value(kPerfPeakX, 2), 1.25e-3, 1e-12);
    EXPECT_NEAR(s.Value(kPerfValleyY, 1), -1, 1e-12);
    EXPECT_NEAR(s.Value(kPerfValleyX, 3), 2.75e-3, 1e-12);
    EXPECT_NEAR(s.Value(kPerfPeakValley, 1), 2, 1e-12);
    EXPECT_NEAR(s.Value(kPerfHighY, 0), 1, 1e-12);
    EXPECT_NEAR(s.Value(kPerfHighX, 0), 0.25e-3, 1e-12);
    EXPECT_NEAR(s.Value(kPerfLowY, 0), -1, 1e-12);
    EXPECT_NEAR(s.Value(kPerfLowX, 0), 0.75e-3, 1e-12);
    // Crossings of 0.5, either way: t = 1/12 ms, then 5/12 ms.
    EXPECT_NEAR(s.Value(kPerfXLevel, 1, 0.5), 1e-3 / 12, 1e-8);
    EXPECT_NEAR(s.Value(kPerfXLevel, 2, 0.5), 5e-3 / 12, 1e-8);
    EXPECT_NEAR(s.Value(kPerfYLevel, 1, 0.1e-3), std::sin(0.2 * kPi), 1e-5);
    // X_Delta is signed, Y_Delta absolute.
    EXPECT_NEAR(s.Value(kPerfXDelta, 1, 0.5, 0), -1e-3 / 12, 1e-8);
    EXPECT_NEAR(s.Value(kPerfYDelta, 1, 0.2e-3, 0.1e-3), std::sin(0.4 * kPi) - std::sin(0.2 * kPi), 1e-5);
    // The slope where the sine falls through zero.
    EXPECT_NEAR(s.Value(kPerfSlope, 1, 0.5e-3), -w, w * 1e-4);
    EXPECT_EQ(s.Measure(kPerfXLevel, 11, 0.5), 15055);
}

TEST_F(PerformanceFunctions, PulseWidthEitherWayUpAndRampRanges) {
    auto pulse = [](double t) { return t < 1e-3 ? 0.0 : t < 1.01e-3 ? (t - 1e-3) / 1e-5 : t < 3e-3 ? 1.0 : t < 3.01e-3 ? 1 - (t - 3e-3) / 1e-5 : 0.0; };
    StoredCurves s;
    s.Add("V(P)", "T");
    s.Add("V(N)", "T");
    s.Add("V(R)", "T");
    s.Fill({Sampled(0, 5e-3, 5001, pulse), Sampled(0, 5e-3, 5001, [&](double t) { return 1 - pulse(t); }),
            Sampled(0, 1e-3, 101, [](double t) { return t / 1e-3; })});
    EXPECT_NEAR(s.Value(kPerfWidth, 1, 0.5), 2e-3, 1e-9);
    EXPECT_NEAR(s.Value(kPerfWidth, 1, 0.5, 0, 1), 2e-3, 1e-9);  // falling first
    EXPECT_NEAR(s.Value(kPerfXRange, 1, 0.2, 0.8, 2), 0.6e-3, 1e-12);
    EXPECT_NEAR(s.Value(kPerfYRange, 1, 0.2e-3, 0.8e-3, 2), 0.6, 1e-12);
    EXPECT_NEAR(s.Value(kPerfXDelta, 1, 0.2, 0.8, 2), 0.6e-3, 1e-12);
    EXPECT_EQ(s.Measure(kPerfWidth, 2, 0.5), 15055);
}

// The points of the stored curve, measured here: the highest point and where the curve
// first passes a level, by the same linear interpolation.
TEST_F(PerformanceFunctions, StoredCurveAgainstTheTestsOwnMeasure) {
    std::vector<std::pair<double, double>> pts;
    unsigned seed = 7;
    double y = 0;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        y += ((seed >> 16) % 1000) / 1000.0 - 0.45;
        pts.emplace_back(i * 1e-6, y);
    }
    StoredCurves s;
    s.Add("V(W)", "T");
    s.Fill({pts});
    size_t high = 0;
    for (size_t i = 1; i < pts.size(); ++i)
        if (pts[i].second > pts[high].second) high = i;
    EXPECT_DOUBLE_EQ(s.Value(kPerfHighY, 0), pts[high].second);
    EXPECT_DOUBLE_EQ(s.Value(kPerfHighX, 0), pts[high].first);
    const double level = pts[high].second / 2;
    for (size_t i = 1; i < pts.size(); ++i) {
        const auto [x0, y0] = pts[i - 1];
        const auto [x1, y1] = pts[i];
        if ((y0 <= level && level <= y1) || (y1 <= level && level <= y0)) {
            EXPECT_NEAR(s.Value(kPerfXLevel, 1, level), x0 + (x1 - x0) * (level - y0) / (y1 - y0), 1e-15);
            break;
        }
    }
}

TEST_F(PerformanceFunctions, PhaseMarginOfAnOpenLoop) {
    // L(s) = K / (s (1 + s/p)) with K chosen so that |L| = 1 at w = p: 45 degrees.
    const double p = 2 * kPi * 1e3, K = std::sqrt(2.0) * p;
    std::vector<std::pair<double, double>> db, ph;
    for (int i = 0; i <= 400; ++i) {
        const double f = 10 * std::pow(10.0, i / 100.0), w = 2 * kPi * f;
        db.emplace_back(f, 20 * std::log10(K / (w * std::sqrt(1 + (w / p) * (w / p)))));
        ph.emplace_back(f, -90 - std::atan(w / p) * 180 / kPi);
    }
    StoredCurves s;
    s.Add("DB(V(OUT))", "F", true);
    s.Add("PH(V(OUT))", "F", true);
    s.Fill({db, ph});
    EXPECT_NEAR(s.Value(kPerfPhaseMargin, 1), 45, 0.05);
    EXPECT_NEAR(s.last.x1, 1e3, 5);
    EXPECT_NEAR(s.Value(kPerfPhaseMargin, 1, 0, 0, 1), 45, 0.05);  // from the phase curve too
}

TEST_F(PerformanceFunctions, PhaseMarginNeedsBothCurves) {
    Captured reports;
    SetReportContext(&reports);
    StoredCurves s;
    s.Add("DB(V(OUT))", "F", true);
    s.Add("V(OUT)", "F", true);
    s.Fill({{{1, 1}, {2, -1}}, {{1, 1}, {2, 1}}});
    EXPECT_EQ(s.Measure(kPerfPhaseMargin, 1), 15055);
    EXPECT_EQ(s.Measure(kPerfPhaseMargin, 1, 0, 0, 1), 15055);
    SetReportContext(nullptr);
    ASSERT_EQ(reports.texts.size(), 2u);
    EXPECT_NE(reports.texts[0].find("also requires 'PH(V(OUT))' to be plotted"), std::string::npos) << reports.texts[0];
    EXPECT_NE(reports.texts[1].find("requires PH(expr) or DB(expr)"), std::string::npos) << reports.texts[1];
}

TEST_F(PerformanceFunctions, EdgesWithoutAValue) {
    StoredCurves s;
    s.Add("V(A)", "T");
    s.Add("V(B)", "T");
    s.Add("V(C)", "T");
    // One point; two points at one X; a flat curve whose period is 0.
    s.Fill({{{0, 0.5}}, {{1e-3, 0}, {1e-3, 1}, {1e-3, 2}}, Sampled(0, 1, 11, [](double) { return 1.0; })});
    EXPECT_NEAR(s.Value(kPerfXLevel, 1, 0.5), 0, 0);  // the pair is the point with itself
    EXPECT_EQ(s.Measure(kPerfXLevel, 1, 0.4), 15055);
    EXPECT_EQ(s.Measure(kPerfSlope, 1, 1e-3, 0, 1), 15055);
    EXPECT_EQ(s.Measure(kPerfPeriod, 1, 0, 0, 2), 15055);
    // A peak needs M points each side inside the run: with M = 2 not before the fourth.
    StoredCurves q;
    q.Add("V(Q)", "T");
    q.Fill({{{0, 0}, {1, 0}, {2, 5}, {3, 1}, {4, 0}, {5, 0}, {6, 9}, {7, 0}, {8, 0}}});
    EXPECT_DOUBLE_EQ(q.Value(kPerfPeakX, 1), 6);
    Options.perform_m = 1;
    EXPECT_DOUBLE_EQ(q.Value(kPerfPeakX, 1), 2);
    // A condition that is 0 everywhere leaves every search with nothing.
    CompiledExpression zero;
    InitCompiledExpression(&zero);
    ExpressionCompiler c;
    InitExpressionCompiler(&c, "0*T", &zero, 0x11, kKindFlagsCurve);
    ASSERT_EQ(CompileExpression(&c), 0);
    EXPECT_EQ(q.Measure(kPerfPeakX, 2, 0, 0, 0, nullptr, &zero), 15055);
    EXPECT_EQ(q.Measure(kPerfXLevel, 1, 0.5, 0, 0, nullptr, &zero), 15055);
    FreeExpression(&zero);
}

// The M neighbours after a peak must lie in its own run: the point before a run's last
// one is no peak with M = 2, even where the next run starts lower, or nothing follows.
TEST_F(PerformanceFunctions, PeaksNearTheEndOfARunStayInsideIt) {
    StoredCurves s;
    s.Add("V(Q)", "T");
    const std::vector<std::pair<double, double>> run = {{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 1},
                                                        {5, 0}, {6, 0}, {7, 3}, {8, 2}};
    s.FillRuns({run, {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}}, run});
    for (int r : {0, 2}) {
        SCOPED_TRACE(r);
        double v = 0;
        ASSERT_EQ(s.Measure(kPerfPeakX, 1, 0, 0, 0, &v, nullptr, r), 0);
        EXPECT_DOUBLE_EQ(v, 3);
        EXPECT_EQ(s.Measure(kPerfPeakX, 2, 0, 0, 0, nullptr, nullptr, r), 15055);
    }
    Options.perform_m = 1;  // one neighbour each side: now it is a peak
    double v = 0;
    ASSERT_EQ(s.Measure(kPerfPeakX, 2, 0, 0, 0, &v, nullptr, 0), 0);
    EXPECT_DOUBLE_EQ(v, 7);
}

TEST_F(PerformanceFunctions, DigitalClock) {
    // 0 R 1 1 F 0 0 R 1 ... every microsecond.
    const char letters[] = "0R11F00R11F00";
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; letters[i]; ++i)
        pts.emplace_back(i * 1e-6, MakeState(DigitalLevelOfLetter(letters[i]), 63));
    StoredCurves s;
    s.Add("D(CLK)", "T");
    s.data.curves[0].digital = 1;
    s.Fill({pts});
    EXPECT_DOUBLE_EQ(s.Value(kPerfRiseTime, 1), 1e-6);
    EXPECT_DOUBLE_EQ(s.Value(kPerfWidth, 1), 3e-6);    // from the first 1 to the next 0
    EXPECT_DOUBLE_EQ(s.Value(kPerfPeriod, 1), 6e-6);
    EXPECT_DOUBLE_EQ(s.Value(kPerfXLevel, 2, MakeState(kLvl1, 63)), 3e-6);
    EXPECT_EQ(s.Measure(kPerfYDelta, 1, 0, 1e-6), 15055);
}

}  // namespace performance_functions
