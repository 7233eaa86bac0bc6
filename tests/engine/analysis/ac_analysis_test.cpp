// The AC analysis: frequency stepping, the small-signal stamps of the devices against
// closed forms and the reference simulator, and the noise mode.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "engine/analysis/analysis_fixture.h"
#include "engine/analysis/raw_reference.h"
#include "expression/expression.h"
#include "sim/analysis/ac_analysis.h"
#include "sim/analysis/dc_sweep.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/diode.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/resistor.h"
#include "sim/engine/large_blocks.h"
#include "sim/engine/run_control.h"

namespace ob7 {
namespace {

class AcRun : public AnalysisCircuit {
protected:
    SpiceSource* AcSource(int p, int n, double dc, double magnitude, double phase = 0) {
        SpiceSource* s = AddSpiceSource(p, n, kSpiceVoltageSource, dc);
        s->ac_magnitude = magnitude;
        s->ac_phase = phase;
        return s;
    }
};

::testing::AssertionResult ComplexNear(std::complex<double> ours, std::complex<double> ref, double rel, double abs) {
    const double tol = rel * std::abs(ref) + abs;
    if (std::abs(ours - ref) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ours << " vs " << ref << " (tolerance " << tol << ")";
}

TEST_F(AcRun, NoiseCurvesExcludeOtherCurves) {
    constexpr uint32_t kF = 0x2000, kNoise = 0x8000, kV1 = 0x4;
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> curves;
        int noise, reports;
    } cases[] = {
        {{{kF, kNoise}}, 1, 0},
        {{{kF, kNoise | kF}}, 1, 0},
        {{{kF, kNoise}, {kF, kV1}}, 1, 1},
        {{{kF, kV1}, {kF, kNoise}}, 1, 1},
        {{{kF, kV1}, {kF, kV1}}, 0, 0},
        {{{kF, kNoise | kV1}}, 1, 1},
    };
    for (const Case& c : cases) {
        int reports = -1;
        EXPECT_EQ(CheckNoiseCurves(c.curves, &reports), c.noise);
        EXPECT_EQ(reports, c.reports);
    }
    EXPECT_EQ(reported.ids, (std::vector<int>{13575, 13575, 13575}));
}

// The frequencies each stepping method gives, and the limit errors.
TEST_F(AcRun, FrequencySteppingByMethod) {
    struct Case {
        const char* range;
        AcStepMethod method;
        int points;
        int result;
        std::vector<double> expected;
    } cases[] = {
        {"1e6", AcStepMethod::Log, 50, 0, {1e6}},
        {"1e8,1e6", AcStepMethod::Log, 5, 0, {1e6, 3.1622776601683795e6, 1e7, 3.1622776601683795e7, 1e8}},
        {"1e8,0", AcStepMethod::Log, 5, 15055, {}},
        {"1e8,0", AcStepMethod::Linear, 5, 0, {0, 2.5e7, 5e7, 7.5e7, 1e8}},
        {"1e6,1e8", AcStepMethod::Log, 5, 15055, {}},
        {"1e30,1", AcStepMethod::Log, 5, 15055, {}},
        {"5k,1k,2k", AcStepMethod::List, 5, 0, {1e3, 2e3, 5e3}},
        {"100,10", AcStepMethod::Linear, 3, 0, {10, 32.5, 55, 77.5, 100}},
    };
    for (const Case& c : cases) {
        AcSource(1, 0, 0, 1);
        AddResistor(1, 0, 1e3);
        NodeCount = 1;
        RecordingSink sink;
        AcSettings s;
        s.frequency_range = c.range;
        s.method = c.method;
        s.points = c.points;
        EXPECT_EQ(RunAcAnalysis(s, sink), c.result) << c.range;
        ASSERT_EQ(sink.x.size(), c.expected.size()) << c.range;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(sink.x[i], c.expected[i], 1e-9 * c.expected.back()) << c.range;
        FreeSimulationState();
    }
}

// 1 kohm and 1 uF: H = 1 / (1 + j w R C), magnitude and phase within 1e-9. Again with an
// AC value expression of 3k on the resistor: the loads after the first start from the
// kept constant part and redo the varying part by stretch of its trail, the capacitor's
// from its kept capacitances and the resistor's through its load, with the couplings'
// stretch (a kind that does not split) between them. Run it under valgrind or a sanitizer
// too: a look-up past the kept capacitances reads memory nothing wrote.
TEST_F(AcRun, RcLowPassMagnitudeAndPhase) {
    static double r_ac = 3e3;
    for (const bool ac_value : {false, true}) {
        AcSource(1, 0, 0, 1);
        Resistor* r = AddResistor(1, 2, 1e3);
        AddCapacitor(2, 0, 1e-6);
        if (ac_value) {
            ExpressionToken token;
            token.opcode = kOpRealPointer;
            token.pushes = 1;
            token.value.real = &r_ac;
            MakeExpression(r->ac_value_expression)->tokens = {token};
        }
        NodeCount = 2;
        RecordingSink sink;
        sink.probe = [] { return std::vector<double>{std::abs(Vac(2)), std::arg(Vac(2))}; };
        AcSettings s;
        s.frequency_range = "1e6,1";
        s.points = 61;
        ASSERT_EQ(RunAcAnalysis(s, sink), 0);
        ASSERT_EQ(sink.x.size(), 61u);
        const double rc = ac_value ? 3e-3 : 1e-3;
        for (size_t i = 0; i < sink.x.size(); ++i) {
            const std::complex<double> h = 1.0 / std::complex<double>(1, 2 * std::numbers::pi * sink.x[i] * rc);
            EXPECT_NEAR(sink.values[i][0], std::abs(h), 1e-9) << ac_value << " " << sink.x[i];
            EXPECT_NEAR(sink.values[i][1], std::arg(h), 1e-9) << ac_value << " " << sink.x[i];
        }
        FreeSimulationState();
    }
}

// A coupled pair, 50 ohms driving L1 and L2 loaded by 200 ohms, against its closed form
// at every frequency: k a plain number, the same circuit run again with another k (the
// operating point kept, the terms recorded anew), and k an expression read at each load.
TEST_F(AcRun, CoupledPairFollowsItsClosedForm) {
    static double k_read = 0.3;
    AcSource(1, 0, 0, 1);
    AddResistor(1, 2, 50);
    Inductor* l1 = AddInductor(2, 0, 10e-6);
    Inductor* l2 = AddInductor(3, 0, 40e-6);
    AddResistor(3, 0, 200);
    Coupling* c = AddCoupling(l1, l2, 0.5);
    NodeCount = 3;
    ResetAcAnalysisState();
    for (const double k : {0.5, 0.9, 0.3}) {
        c->value = k;
        if (k == k_read) {
            ExpressionToken token;
            token.opcode = kOpRealPointer;
            token.pushes = 1;
            token.value.real = &k_read;
            c->value_expression = new CompiledExpression;
            c->value_expression->tokens = {token};
            c->value = 0.99;  // the expression's value stands
        }
        RecordingSink sink;
        sink.probe = [] { return std::vector<double>{Vac(3).real(), Vac(3).imag()}; };
        AcSettings s;
        s.frequency_range = "1e7,1e4";
        s.points = 13;
        ASSERT_EQ(RunAcAnalysis(s, sink), 0);
        ASSERT_EQ(sink.x.size(), 13u);
        for (size_t i = 0; i < sink.x.size(); ++i) {
            // V3 = a I1 - j w L2 V3 / 200 and 1 = (50 + j w L1) I1 - a V3 / 200, a = j w M.
            const std::complex<double> jw(0, 2 * std::numbers::pi * sink.x[i]);
            const std::complex<double> a = jw * k * std::sqrt(10e-6 * 40e-6);
            const std::complex<double> v3 = 1.0 / ((50.0 + jw * 10e-6) * (1.0 + jw * 40e-6 / 200.0) / a - a / 200.0);
            EXPECT_TRUE(ComplexNear({sink.values[i][0], sink.values[i][1]}, v3, 1e-9, 1e-12)) << k << " " << sink.x[i];
        }
    }
}

// rlc_bandpass_ac.cir against the reference: V(out) and the inductor current.
TEST_F(AcRun, RlcBandPassMatchesReference) {
    AcSource(1, 0, 0, 1);          // in
    AddResistor(1, 2, 50);         // a
    AddInductor(2, 3, 10e-6);      // b
    AddCapacitor(3, 4, 1e-9);      // out
    AddResistor(4, 0, 1e3);
    NodeCount = 4;
    RecordingSink sink;
    std::vector<std::complex<double>> out, il;
    sink.probe = [&] {
        out.push_back(Vac(4));
        il.push_back(Vac(NodeCount + 1));
        return std::vector<double>{};
    };
    AcSettings s;
    s.frequency_range = "100MEG,100k";
    s.points = 151;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    const RawReference ref = ReadRawReference("rlc_bandpass_ac.ac.raw");
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(out.size(), ref.points.size());
    const auto ref_f = ref.Complex("frequency");
    const auto ref_out = ref.Complex("v(out)");
    const auto ref_il = ref.Complex("i(l1)");
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(sink.x[i], ref_f[i].real(), 1e-9 * ref_f[i].real());
        EXPECT_TRUE(ComplexNear(out[i], ref_out[i], 1e-6, 1e-9)) << sink.x[i];
        EXPECT_TRUE(ComplexNear(il[i], ref_il[i], 1e-6, 1e-9)) << sink.x[i];
    }
}

// A 1 kohm resistor alone at the noise output, 27 C: 4.07e-9 V/sqrt(Hz) at every
// frequency; fed by a 1 A AC current source, whose input noise is then 4.07e-12 A/sqrt(Hz).
TEST_F(AcRun, ResistorOutputNoise) {
    SpiceSource* in = AddSpiceSource(0, 1, 11, 0);
    in->ac_magnitude = 1;
    AddResistor(1, 0, 1e3)->kind = 1;
    NodeCount = 1;
    RecordingSink sink;
    sink.probe = [] { return std::vector<double>{OutputNoise(), InputNoise()}; };
    AcSettings s;
    s.frequency_range = "1e3,1";
    s.points = 7;
    s.noise = true;
    s.noise_output_plus = 1;
    s.noise_input_plus = 0;
    s.noise_input_minus = 1;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    ASSERT_EQ(sink.x.size(), 7u);
    const double expected = std::sqrt(4 * 1.3806226e-23 * 300.15 * 1e3);
    for (const auto& v : sink.values) {
        EXPECT_NEAR(v[0], 4.07e-9, 0.005e-9);
        EXPECT_NEAR(v[0], expected, 1e-9 * expected);
        EXPECT_NEAR(v[1], expected / 1e3, 1e-9 * expected / 1e3);
    }
}

// Input noise refers the output noise to the named input source alone: a second source
// carrying AC into the same output does not add to the gain. V1 -1k- out -1k- V2, both AC 1:
// the gain from V1 is 1/2, so the input noise is twice the output noise of 500 ohms.
TEST_F(AcRun, InputNoiseUsesTheNamedSourceOnly) {
    AcSource(1, 0, 0, 1);
    AddResistor(1, 2, 1e3)->kind = 1;
    AddResistor(2, 3, 1e3)->kind = 1;
    AcSource(3, 0, 0, 1);
    NodeCount = 3;
    RecordingSink sink;
    sink.probe = [] { return std::vector<double>{OutputNoise(), InputNoise()}; };
    AcSettings s;
    s.frequency_range = "1e3,1";
    s.points = 3;
    s.noise = true;
    s.noise_output_plus = 2;
    s.noise_input_plus = 1;
    s.noise_input_minus = 0;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    const double output = std::sqrt(4 * 1.3806226e-23 * 300.15 * 500);
    for (const auto& v : sink.values) {
        EXPECT_NEAR(v[0], output, 1e-9 * output);
        EXPECT_NEAR(v[1], 2 * output, 2e-9 * output);
    }
}

// Resistor noise is white, and a run keeps its sources from point to point: a run at
// another temperature, and a resistor whose AC value moves from one point to the next,
// still give the density of the moment (sqrt(4kTR) for a resistor alone at the output).
TEST_F(AcRun, ResistorNoiseFollowsTemperatureAndValue) {
    static double r_ac = 1e3;
    AddSpiceSource(0, 1, 11, 0)->ac_magnitude = 1;
    Resistor* r = AddResistor(1, 0, 1e3);
    r->kind = 1;
    NodeCount = 1;
    AcSettings s;
    s.frequency_range = "1e3,1";
    s.points = 5;
    s.noise = true;
    s.noise_output_plus = 1;
    s.noise_input_plus = 0;
    s.noise_input_minus = 1;
    for (double celsius : {27.0, 127.0, 27.0}) {
        RecordingSink sink;
        sink.probe = [] { return std::vector<double>{OutputNoise()}; };
        s.temperature = celsius;
        ASSERT_EQ(RunAcAnalysis(s, sink), 0);
        const double expected = std::sqrt(4 * 1.3806226e-23 * (celsius + 273.15) * 1e3);
        ASSERT_EQ(sink.values.size(), 5u);
        for (const auto& v : sink.values) EXPECT_NEAR(v[0], expected, 1e-9 * expected) << celsius;
    }

    ExpressionToken token;
    token.opcode = kOpRealPointer;
    token.pushes = 1;
    token.value.real = &r_ac;
    MakeExpression(r->ac_value_expression)->tokens = {token};
    RecordingSink sink;
    std::vector<double> values;
    sink.probe = [&] {
        values.push_back(r_ac);
        const double noise = OutputNoise();
        r_ac *= 4;  // the next point's resistance
        return std::vector<double>{noise};
    };
    s.temperature = 27;
    s.circuit_changed = true;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    ASSERT_EQ(sink.values.size(), 5u);
    for (size_t i = 0; i < values.size(); ++i) {
        const double expected = std::sqrt(4 * 1.3806226e-23 * 300.15 * values[i]);
        EXPECT_NEAR(sink.values[i][0], expected, 1e-9 * expected) << i;
    }
}

// The current-mode pass: the capacitor's current equals the resistor's (jwC V(2) = (V(1) -
// V(2)) / R), and a transistor's four terminal currents sum to nothing.
TEST_F(AcRun, CurrentModeFollowsKirchhoff) {
    ModelParams* qn = Model(kModelNpn, {{"IS", 1e-16}, {"BF", 100}, {"RB", 100}, {"RC", 10}, {"RE", 1},
                                        {"CJE", 1e-12}, {"CJC", 1e-12}, {"CJS", 1e-12}, {"TF", 1e-9}});
    AcSource(1, 0, 0, 1);
    AddResistor(1, 2, 1e3);
    Capacitor* c = AddCapacitor(2, 0, 1e-9);
    AcSource(3, 0, 5, 0);
    AddResistor(3, 4, 1e3);
    AddResistor(1, 5, 10e3);
    AcSource(6, 0, 0.75, 0);
    AddResistor(6, 5, 10e3);
    Bjt* q = AddBjt(qn, 4, 5, 0, 7);
    q->collector_i = 8, q->base_i = 9, q->emitter_i = 10;
    AcSource(7, 0, -1, 0);
    NodeCount = 10;
    DeviceMarkUnion = 2;  // the mark of an output that reads device values
    RecordingSink sink;
    sink.probe = [&] {
        const std::complex<double> ir = (Vac(1) - Vac(2)) / 1e3;
        const std::complex<double> sum = q->ac_currents[0] + q->ac_currents[1] + q->ac_currents[2] + q->ac_currents[3];
        return std::vector<double>{std::abs(c->ac_current - ir) / std::abs(ir), std::abs(sum) / std::abs(q->ac_currents[0])};
    };
    AcSettings s;
    s.frequency_range = "1e9,1e3";
    s.points = 13;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    DeviceMarkUnion = 0;
    for (const auto& v : sink.values) {
        EXPECT_LT(v[0], 1e-12);
        EXPECT_LT(v[1], 1e-9);
    }
}

// "Auto" stepping follows the response: fine steps across a resonance, the step doubled
// where the response is flat.
// The mark of the operating point's kept values asks for DC values: with it alone, no
// point of the run computes the devices' AC currents, and the solution is the same.
TEST_F(AcRun, OperatingPointValueMarkComputesNoAcCurrents) {
    AcSource(1, 0, 0, 1);
    AddResistor(1, 2, 1e3);
    Capacitor* c = AddCapacitor(2, 0, 1e-9);
    NodeCount = 2;
    std::vector<std::vector<double>> runs[2];
    for (const uint32_t mark : {2u, static_cast<uint32_t>(kOperatingPointValuesMark)}) {
        c->ac_current = 0;
        DeviceMarkUnion = mark;
        RecordingSink sink;
        sink.probe = [&] { return std::vector<double>{Vac(2).real(), Vac(2).imag(), std::abs(c->ac_current)}; };
        AcSettings s;
        s.frequency_range = "1e6,1e3";
        s.points = 5;
        ASSERT_EQ(RunAcAnalysis(s, sink), 0);
        DeviceMarkUnion = 0;
        runs[mark == 2 ? 0 : 1] = sink.values;
    }
    ASSERT_EQ(runs[0].size(), 5u);
    ASSERT_EQ(runs[1].size(), runs[0].size());
    for (size_t k = 0; k < runs[0].size(); ++k) {
        EXPECT_GT(runs[0][k][2], 0.0);
        EXPECT_EQ(runs[1][k][2], 0.0);
        EXPECT_EQ(runs[1][k][0], runs[0][k][0]);
        EXPECT_EQ(runs[1][k][1], runs[0][k][1]);
    }
}

TEST_F(AcRun, AutoStepsFollowTheCurve) {
    AcSource(1, 0, 0, 1);
    AddResistor(1, 2, 10);
    AddInductor(2, 3, 1e-3);
    AddCapacitor(3, 0, 1e-6);  // resonance at 5.03 kHz, Q = 3.2
    NodeCount = 3;
    RecordingSink sink;
    AcSettings s;
    s.frequency_range = "20k,100";
    s.method = AcStepMethod::Auto;
    s.max_change_percent = 2;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    ASSERT_GT(sink.x.size(), 20u);
    EXPECT_DOUBLE_EQ(sink.x.back(), 20e3);
    double near_peak = 1e30, far = 0;
    for (size_t i = 1; i < sink.x.size(); ++i) {
        const double step = sink.x[i] - sink.x[i - 1];
        if (std::fabs(sink.x[i] - 5033) < 300) near_peak = std::min(near_peak, step);
        if (sink.x[i] > 15e3) far = std::max(far, step);
    }
    EXPECT_LT(near_peak * 4, far);
    EXPECT_TRUE(std::is_sorted(sink.x.begin(), sink.x.end()));
}

// The operating point's matrix goes before the frequencies' complex one is built, and the
// blocks its orderings kept go with it: of a real matrix's sizes, they would lie idle
// beside the complex ordering's arrays. What the complex ordering left goes back once its
// layout's first refactorisation is done, so that at the first frequency nothing is kept,
// and a new epoch has nothing to give back. A ladder long enough that its arrays are
// mapped blocks.
TEST_F(AcRun, TheOperatingPointsKeptBlocksGoBeforeTheComplexOrdering) {
    constexpr int kSections = 3000;
    AcSource(1, 0, 1, 1);
    for (int k = 1; k <= kSections; ++k) {
        AddResistor(k, k + 1, 1e3);
        AddCapacitor(k + 1, 0, 1e-9);
    }
    NodeCount = kSections + 1;
    ReleaseLargeBlocks();
    std::size_t kept = 0, keptAfterEpoch = 0;
    RecordingSink sink;
    sink.after_point = [&](int points) {
        if (points == 1) {
            kept = KeptLargeBlockBytes();
            StartLargeBlockEpoch();
            keptAfterEpoch = KeptLargeBlockBytes();
        }
        return 0;
    };
    AcSettings s;
    s.frequency_range = "1e3,1e2";
    s.points = 2;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    EXPECT_EQ(kept, 0u);
    EXPECT_EQ(keptAfterEpoch, 0u);
    ReleaseLargeBlocks();
}

// A second run with nothing changed reuses the operating point and the AC matrix; a
// temperature 0.002 degrees away, the noise mode or a changed circuit solve it again.
TEST_F(AcRun, OperatingPointIsReusedWhileNothingChanged) {
    ModelParams* d = Model(kModelDiode, {{"IS", 1e-14}, {"CJO", 1e-12}});
    AcSource(1, 0, 1, 1);
    AddResistor(1, 2, 1e3)->kind = 1;
    AddDiode(d, 2, 0);
    NodeCount = 2;
    ResetAcAnalysisState();
    struct Case {
        double temperature;
        bool noise, changed, solves;
    } cases[] = {
        {27, false, false, true},  {27, false, false, false}, {27.0005, false, false, false},
        {27.002, false, false, true}, {27.002, true, false, true}, {27.002, true, false, false},
        {27.002, true, true, true},
    };
    std::vector<double> first;
    for (const Case& c : cases) {
        RecordingSink sink;
        sink.probe = [] { return std::vector<double>{std::abs(Vac(2))}; };
        AcSettings s;
        s.frequency_range = "1e6,1e3";
        s.points = 7;
        s.temperature = c.temperature;
        s.noise = c.noise;
        s.noise_output_plus = 2;
        s.noise_input_plus = 1;
        s.circuit_changed = c.changed;
        TotalIterations = 0;
        ASSERT_EQ(RunAcAnalysis(s, sink), 0);
        EXPECT_EQ(TotalIterations > 0, c.solves) << c.temperature << " " << c.noise << " " << c.changed;
        if (first.empty()) first = sink.Column(0);
        if (c.temperature == 27 && !c.noise) {
            EXPECT_EQ(sink.Column(0), first);
        }
    }
}

// A resistor with an AC value expression (one reading a double, as the compiler makes
// for a parameter) takes that value in the AC load, and the driver iterates the load and
// solve until the solution settles: the divider of 1k and 3k gives 3/4, while the
// operating point saw the resistor's own 1k.
TEST_F(AcRun, AcValueExpressionIsIterated) {
    static double r_ac = 3e3;
    AcSource(1, 0, 1, 1);
    AddResistor(1, 2, 1e3);
    Resistor* r = AddResistor(2, 0, 1e3);
    ExpressionToken token;
    token.opcode = kOpRealPointer;
    token.pushes = 1;
    token.value.real = &r_ac;
    MakeExpression(r->ac_value_expression)->tokens = {token};
    NodeCount = 2;
    RecordingSink sink;
    double dc = 0;
    sink.probe = [&] {
        dc = V(2);
        return std::vector<double>{std::abs(Vac(2))};
    };
    AcSettings s;
    s.frequency_range = "1e3,10";
    s.points = 5;
    ASSERT_EQ(RunAcAnalysis(s, sink), 0);
    EXPECT_NEAR(dc, 0.5, 1e-9);
    for (const auto& v : sink.values) EXPECT_NEAR(v[0], 0.75, 1e-12);
    EXPECT_EQ(r->effective_resistance, 3e3);

    // The next case starts from the nominal value again (as every case of a run does): its
    // loads give the resistor its own 1k back, although the value read is the one the
    // last plain load saw, and the operating point divides by 2 again.
    SaveNominalRLCValues();
    DcSweepSettings sweep;
    static double unused = 0;
    sweep.variable1 = {&unused, false, SweepMethod::Linear, 0, 0, 1, {}};
    sweep.variable2.method = SweepMethod::None;
    RecordingSink dc_sink;
    std::vector<double> seen;
    dc_sink.probe = [&] {
        seen.push_back(r->effective_resistance);
        return std::vector<double>{V(2)};
    };
    ASSERT_EQ(RunDcSweep(sweep, dc_sink), 0);
    ASSERT_FALSE(seen.empty());
    for (double R : seen) EXPECT_EQ(R, 1e3);
    for (const auto& v : dc_sink.values) EXPECT_NEAR(v[0], 0.5, 1e-9);
}

// Esc during AC and DC runs: 15056, the points so far handed over, no hang.
TEST_F(AcRun, EscStopsAcAndDcRuns) {
    SpiceSource* v = AcSource(1, 0, 0, 1);
    AddResistor(1, 2, 1e3);
    AddCapacitor(2, 0, 1e-9);
    NodeCount = 2;
    RecordingSink sink;
    sink.after_point = [](int count) {
        if (count == 5) RunControl.pending_key = 27;
        return 0;
    };
    AcSettings ac;
    ac.frequency_range = "1e9,1";
    ac.points = 100;
    EXPECT_EQ(RunAcAnalysis(ac, sink), 15056);
    EXPECT_EQ(sink.x.size(), 5u);
    sink.x.clear();
    DcSweepSettings dc;
    dc.variable1 = {&v->dc_value, false, SweepMethod::Linear, 10, 0, 0.01, {}};
    dc.variable2.method = SweepMethod::None;
    EXPECT_EQ(RunDcSweep(dc, sink), 15056);
    EXPECT_EQ(sink.x.size(), 5u);
}

}  // namespace
}  // namespace ob7
