// Curves with DSP functions, run end to end: the spectra of known waveforms against their
// hand-computed bins, the curves beside them sampled at the same positions, the
// transformed numeric output table, and what the set-up refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

#include "analysis/text_circuit_analysis.h"
#include "numeric_output_reader.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace dsp_curves {

constexpr double kPi = 3.14159265358979323846;

// 1 kHz of amplitude 2 over four whole periods; steps of 1u give about 4000 points, so
// N = 4096 and the bins lie 250 Hz apart (1 kHz in bin 4).
constexpr const char* kSine =
    "dsp sine\n"
    "V1 1 0 SIN(0 2 1k)\n"
    "R1 1 0 1k\n"
    ".TRAN 1u 4m 0 1u\n"
    ".PRINT TRAN V(1)\n"
    ".END\n";

// A 1 kHz fundamental of 1 V with 10 % third and 5 % fifth harmonic.
constexpr const char* kHarmonics =
    "dsp harmonics\n"
    "V1 1 2 SIN(0 1 1k)\n"
    "V3 2 3 SIN(0 0.1 3k)\n"
    "V5 3 0 SIN(0 0.05 5k)\n"
    "R1 1 0 1k\n"
    ".TRAN 1u 4m 0 1u\n"
    ".PRINT TRAN V(1)\n"
    ".END\n";

class DspCurves : public TextCircuitHome {
protected:
    struct Curve {
        const char* x;
        const char* y;
        bool listed = false;
        char group = '1';  // curves of one pane share their X
        int chart = 0;     // 1 polar, 2 Smith (AC)
    };
    // Runs the analysis of the deck with the given curves (and for a transient the table
    // rows). 0 or the run's code.
    int Run(const char* deck, std::initializer_list<Curve> curves, const char* points = "51", int kind = 0) {
        path_ = (home / "dsp.cir").string();
        deck_.OpenText(path_, deck);
        if (int code = deck_.Compile(kind)) return code;
        AnalysisSetup& s = deck_.Setup();
        if (points) s.limits[2] = points;
        s.rows.clear();
        for (const Curve& c : curves) {
            CurveRowRecord row;
            row.plotGroup = c.group;
            row.xExpression = c.x;
            row.yExpression = c.y;
            row.xRange = row.yRange = "Auto";
            row.options = CO_LINEARX | CO_LINEARY | (c.listed ? CO_OUTPUT : 0);
            row.chartType = c.chart;
            s.rows.push_back(row);
        }
        deck_.keepSetup = true;
        if (configure) deck_.prepareRun = configure;
        return deck_.RunAnalysis(kind);
    }
    AnalysisPlot& Plot() { return deck_.LastRun()->plot; }
    double Y(int curve, int i) { return Plot().RunPointValue(curve, 0, i, kAxisY); }
    double X(int curve, int i) { return Plot().RunPointValue(curve, 0, i, kAxisX); }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
    std::string path_;
    std::function<void(AnalysisRun&)> configure;
};

TEST_F(DspCurves, HarmonicsOfASineShowItsAmplitudeInItsBin) {
    ASSERT_EQ(Run(kSine, {{"F", "HARM(V(1))"}, {"F", "2*HARM(V(1))+1"}, {"T", "V(1)", false, '2'}}), 0) << AllReports();
    ASSERT_EQ(Plot().RunPointCount(0, 0), 4096);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(X(0, i), 250.0 * i, 1e-9);
        const double expected = i == 4 ? 2.0 : 0.0;
        EXPECT_NEAR(Y(0, i), expected, 2e-3);
        EXPECT_NEAR(Y(1, i), 2 * expected + 1, 4e-3);
    }
    EXPECT_NEAR(Y(0, 12), 0.0, 2e-3);
    // The curve without DSP functions now holds the same 4096 positions of the window.
    ASSERT_EQ(Plot().RunPointCount(2, 0), 4096);
    for (int i : {0, 100, 1000, 4095}) {
        const double t = i * 4e-3 / 4096;
        EXPECT_NEAR(X(2, i), t, 1e-15);
        EXPECT_NEAR(Y(2, i), 2 * std::sin(2 * kPi * 1e3 * t), 1e-4);
    }
    EXPECT_NEAR(Plot().curves[0].dataHigh[kAxisY], 2.0, 2e-3);
}

TEST_F(DspCurves, DistortionOfKnownHarmonics) {
    ASSERT_EQ(Run(kHarmonics, {{"F", "THD(V(1),1k)"}, {"F", "IHD(V(1),1k)"}, {"F", "THD(V(1),1.1k)"},
                               {"F", "FFT(V(1))"}}),
              0)
        << AllReports();
    // Cumulative: nothing up to the fundamental, 10 % from the third harmonic on, then
    // sqrt(10^2 + 5^2) % from the fifth; IHD shows each harmonic alone.
    const double thd[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 11.18034};
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Y(0, i), thd[i], 0.01);
        EXPECT_NEAR(Y(1, i), i == 12 ? 10.0 : i == 20 ? 5.0 : 0.0, 0.01);
    }
    EXPECT_EQ(Y(0, 2048 + 12), 0.0);  // bins above N/2 are cleared
    // A fundamental that matches no bin takes bin 1: the sums of |X_k|^2 from bin 2 on,
    // against the FFT's own magnitudes.
    const double x1 = Y(3, 1);
    double sum = 0;
    for (int k = 2; k <= 24; ++k) {
        sum += Y(3, k) * Y(3, k);
        EXPECT_NEAR(Y(2, k), std::sqrt(sum) / (0.01 * x1), 1e-6 * std::sqrt(sum) / (0.01 * x1)) << k;
    }
    EXPECT_NEAR(Y(3, 4), 4096 / 2.0, 2.0);  // the fundamental: amplitude x N/2
}

TEST_F(DspCurves, TransformedCurvesGetATableOfTheirOwn) {
    ASSERT_EQ(Run(kSine, {{"T", "V(1)", true, '2'}, {"F", "HARM(V(1))", true}}, "8"), 0) << AllReports();
    const auto tables = ReadPrintedTables((home / "dsp.TNO").string());
    ASSERT_EQ(tables.size(), 2u);
    // The ordinary table samples V(1) over the time positions 0 .. 4m - 4m/4096.
    EXPECT_EQ(tables[0].headings, (std::vector<std::string>{"T", "V(1)"}));
    ASSERT_EQ(tables[0].rows.size(), 8u);
    // The transformed one prints the first stored bins as they are.
    EXPECT_EQ(tables[1].headings, (std::vector<std::string>{"F", "HARM(V(1))"}));
    ASSERT_EQ(tables[1].rows.size(), 8u);
    const std::vector<double> f = tables[1].Values(0), h = tables[1].Values(1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(f[i], 250.0 * i, 1e-6) << i;
        EXPECT_NEAR(h[i], i == 4 ? 2.0 : 0.0, 2e-3) << i;
    }
}

TEST_F(DspCurves, AnAcResponseTransformsIntoTime) {
    // A flat response of 1 over 101 frequencies: N = 128 samples from 0 over the span
    // 1k - 1 = 999 Hz; its inverse transform is a unit impulse at t = 0, with t_i = i / 999.
    const char* flat =
        "dsp ac\n"
        "V1 1 0 AC 1\n"
        "R1 1 0 1k\n"
        ".AC LIN 100 1 1k\n"
        ".PRINT AC V(1)\n"
        ".END\n";
    ASSERT_EQ(Run(flat, {{"T", "IFT(V(1))", true}, {"F", "V(1)", false, '2'}}, nullptr, 1), 0) << AllReports();
    ASSERT_EQ(Plot().RunPointCount(0, 0), 128);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(X(0, i), i / 999.0, 1e-12) << i;
        EXPECT_NEAR(Y(0, i), i == 0 ? 1.0 : 0.0, 1e-9) << i;
    }
    // The other curve lies on the frequency positions.
    EXPECT_NEAR(X(1, 64), 64 * 999.0 / 128, 1e-9);
    EXPECT_NEAR(Y(1, 64), 1.0, 1e-12);
    const auto tables = ReadPrintedTables((home / "dsp.ANO").string());
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].headings, (std::vector<std::string>{"T", "IFT(V(1))"}));
    EXPECT_EQ(tables[0].rows.size(), 101u);  // the AC's Number of Points, of the 128 stored
}

// A DSP curve on a polar or Smith chart is stored as the chart's curves are: its X and Y
// are the real and imaginary parts of its value, the further AC columns the frequency and
// the magnitude. CONJ of a low-pass response beside the response itself (both sampled at
// the same 128 frequencies from 0 over the span) is its mirror image about the real axis.
// An AC sweep over a list of frequencies spans its lowest to its highest: a flat response
// over 1k .. 5k (listed out of order) gives N = 8 samples 500 Hz apart from 0, and its
// inverse transform is a unit impulse at t = 0 with t_i = i / 4k.
TEST_F(DspCurves, AnAcListSweepSpansItsFrequencies) {
    const char* flat =
        "dsp ac list\n"
        "V1 1 0 AC 1\n"
        "R1 1 0 1k\n"
        ".AC LIN 100 1 1k\n"
        ".PRINT AC V(1)\n"
        ".END\n";
    configure = [](AnalysisRun& run) {
        run.setup.options = (run.setup.options & ~kStepMask) | kStepList;
        run.setup.limits[0] = "1k, 2k, 5k, 3k, 4k";
    };
    ASSERT_EQ(Run(flat, {{"T", "IFT(V(1))"}}, nullptr, 1), 0);
    ASSERT_TRUE(reports.empty()) << AllReports();
    ASSERT_EQ(Plot().RunPointCount(0, 0), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(X(0, i), i / 4e3, 1e-15) << i;
        EXPECT_NEAR(Y(0, i), i == 0 ? 1.0 : 0.0, 1e-12) << i;
    }
}

TEST_F(DspCurves, ChartCurvesHoldTheRealAndImaginaryParts) {
    const char* lowPass =
        "dsp chart\n"
        "V1 1 0 AC 1\n"
        "R1 1 2 1k\n"
        "C1 2 0 1u\n"
        ".AC LIN 101 1 1k\n"
        ".PRINT AC V(2)\n"
        ".END\n";
    for (int chart : {1, 2}) {
        SCOPED_TRACE(chart);
        ASSERT_EQ(Run(lowPass, {{"F", "CONJ(V(2))", false, '1', chart}, {"F", "V(2)", false, '1', chart}}, nullptr, 1), 0)
            << AllReports();
        ASSERT_EQ(Plot().RunPointCount(0, 0), 128);
        for (int i : {0, 1, 20, 64, 127}) {
            SCOPED_TRACE(i);
            auto at = [&](int curve, int column) { return Plot().RunPointValue(curve, 0, i, column); };
            const double f = i * 999.0 / 128;
            // The response between its sweep points, from its closed form 1 / (1 + j f / fc).
            const std::complex<double> h = 1.0 / std::complex<double>(1, 2 * kPi * std::max(f, 1.0) * 1e-3);
            EXPECT_NEAR(at(1, 0), h.real(), 1e-3);
            EXPECT_NEAR(at(1, 1), h.imag(), 1e-3);
            EXPECT_NEAR(at(0, 0), at(1, 0), 1e-12);
            EXPECT_NEAR(at(0, 1), -at(1, 1), 1e-12);
            EXPECT_NEAR(at(0, 3), f, 1e-9);
            EXPECT_NEAR(at(0, 4), std::hypot(at(1, 0), at(1, 1)), 1e-12);
            EXPECT_NEAR(at(0, 6), at(1, 6), 1e-12);
            EXPECT_NEAR(at(0, 7), -at(1, 7), 1e-12);
        }
    }
}

TEST_F(DspCurves, DspParametersSetTheWindowAndTheCount) {
    configure = [](AnalysisRun& run) {
        run.dsp.status[0] = 1;
        run.dsp.points[0] = "256";
        run.dsp.max[0] = "3m";
        run.dsp.min[0] = "1m";  // two periods: 500 Hz bins, 1 kHz in bin 2
    };
    ASSERT_EQ(Run(kSine, {{"F", "HARM(V(1))"}}), 0) << AllReports();
    ASSERT_EQ(Plot().RunPointCount(0, 0), 256);
    EXPECT_NEAR(X(0, 2), 1000.0, 1e-9);
    EXPECT_NEAR(Y(0, 2), 2.0, 2e-3);
    EXPECT_NEAR(Y(0, 1), 0.0, 2e-3);

    reports.clear();
    configure = [](AnalysisRun& run) {
        run.dsp.status[0] = 1;
        run.dsp.points[0] = "1000";
        run.dsp.max[0] = "4m";
    };
    EXPECT_EQ(Run(kSine, {{"F", "HARM(V(1))"}}), 15055);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("power of 2"), std::string::npos) << reports[0];
}

// A square wave of +-1 V at 1 kHz with 1 us edges over four periods: HARM shows the odd
// harmonics 4 / (k pi) in bins 4, 12, 20, 28 and nothing in the even ones. The expected
// values are the DFT of the same trapezoid sampled at the 4096 positions, computed apart.
TEST_F(DspCurves, HarmonicsOfASquareWave) {
    const char* square =
        "dsp square\n"
        "V1 1 0 PULSE(-1 1 0 1u 1u 499u 1m)\n"
        "R1 1 0 1k\n"
        ".TRAN 1u 4m 0 1u\n"
        ".PRINT TRAN V(1)\n"
        ".END\n";
    ASSERT_EQ(Run(square, {{"F", "HARM(V(1))"}}), 0) << AllReports();
    ASSERT_EQ(Plot().RunPointCount(0, 0), 4096);
    struct Bin { int k; double amplitude; };
    const Bin bins[] = {{0, 0.0}, {4, 1.273240993514633}, {8, 0.0}, {12, 0.42441752798726534},
                        {16, 0.0}, {20, 0.2546551531966991}, {28, 0.1819015059763598}};
    for (const Bin& b : bins) EXPECT_NEAR(Y(0, b.k), b.amplitude, 1e-6) << b.k;
}

// Operands that hold running functions (SDT, DDT) are evaluated at every point of the run
// as any curve is: the integral and the derivative of 2 sin(2 pi 1k t) show 2 / w and 2 w
// in the fundamental's bin, the integral also 2 / w at 0 Hz. Stepped, each run starts
// afresh: with amplitude 3 the bins scale by 3.
TEST_F(DspCurves, RunningFunctionsInsideTheOperands) {
    const double w = 2 * kPi * 1e3;
    configure = [](AnalysisRun& run) {
        StepRecord& r = run.setup.steps[0];
        r.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
        r.texts[0] = "V1";
        r.texts[1] = "SIN.VA";
        r.texts[2] = "2, 6";
    };
    ASSERT_EQ(Run(kSine, {{"F", "HARM(SDT(V(1)))"}, {"F", "HARM(DDT(V(1)))"}}), 0) << AllReports();
    ASSERT_EQ(Plot().runs.runCount, 2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const double a = run == 0 ? 2 : 6;
        ASSERT_EQ(Plot().RunPointCount(0, run), 4096);
        auto y = [&](int curve, int i) { return Plot().RunPointValue(curve, run, i, kAxisY); };
        EXPECT_NEAR(y(0, 0), a / w, 1e-3 * a / w);
        EXPECT_NEAR(y(0, 4), a / w, 1e-3 * a / w);
        EXPECT_NEAR(y(0, 8), 0, 1e-3 * a / w);
        EXPECT_NEAR(y(1, 4), a * w, 2e-3 * a * w);
        EXPECT_NEAR(y(1, 0), 0, 2e-3 * a * w);
    }
}

TEST_F(DspCurves, OperatorsThatNeedTheRunAreRefusedOverDspResults) {
    EXPECT_EQ(Run(kSine, {{"F", "AVG(HARM(V(1)))"}}), 15055);
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].find("Can't use 'AVG'"), std::string::npos) << AllReports();
}

}  // namespace dsp_curves
}  // namespace ob7
