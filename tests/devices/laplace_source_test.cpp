// Laplace sources: an RC low-pass given as 1 / (1 + S RC) equals the RC circuit at the
// operating point, in a transient (through the impulse response) and in AC.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "devices/device_checks.h"
#include "expression/compiler.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/sampled_sources.h"
#include "sim/devices/resistor.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace {

using LaplaceSources = DeviceCircuit;

constexpr double kTau = 1e-3;

ExpressionToken Token(int16_t opcode, double number = 0, int16_t pushes = 0) {
    ExpressionToken t;
    t.opcode = opcode;
    t.pushes = pushes;
    t.value.number = number;
    return t;
}

// 1 / (1 + S * tau) in postfix.
void LowPass(LaplaceSource* s) {
    constexpr int16_t kConstant = kOpConstant, kS = 29, kMultiply = 100, kAdd = 102, kDivide = 101;
    s->transfer.tokens = {Token(kConstant, 1, 1), Token(kConstant, 1, 1), Token(kS, 0, 1), Token(kConstant, kTau, 1),
                          Token(kMultiply),       Token(kAdd),            Token(kDivide)};
    s->transfer.run = &ob7::Run;
}

// A 1 V step at 1 ms on node 1 drives R = 1k, C = 1 uF (node 2) and the Laplace E source
// (node 3, loaded by 1k).
TEST_F(LaplaceSources, LowPassFollowsTheRcCircuit) {
    SpiceSource* step = AddSpiceSource(1, 0, kSpiceVoltageSource, 0);
    step->spec_kind = kSourcePulse;
    const double p[7] = {0.5, 1.5, 1e-3, 1e-6, 1e-6, 1, 2};
    std::copy(p, p + 7, step->p);
    AddResistor(1, 2, 1e3);
    AddCapacitor(2, 0, 1e-6);
    LaplaceSource* s = AddLaplaceSource(kLaplaceE, 1, 0, 3, 0);
    AddResistor(3, 0, 1e3);
    LowPass(s);
    ob7::Run.tmin = 0, ob7::Run.tmax = 8e-3;
    ob7::Run.analysis_kind = 0;  // a transient: S carries the damping of the impulse computation
    SampledSourceCount = 4096;
    ResetSampledSourceState();
    ASSERT_EQ(Prepare(3), 0);
    ASSERT_EQ(SolveOperatingPoint(), 0);
    EXPECT_NEAR(V(3), 0.5, 1e-9);  // unit gain at DC
    // The transient driver keeps the step within the sample interval 2 TMAX / N.
    const double h = 2 * 8e-3 / 4096;
    ASSERT_EQ(BeginTransient(h), 0);
    double worst = 0;
    while (ob7::Run.time < 6e-3) {
        ASSERT_EQ(Step(h), 0) << ob7::Run.time;
        worst = std::max(worst, std::fabs(V(3) - V(2)));
    }
    EXPECT_LT(worst, 2e-3);  // 0.2% of the step
    EXPECT_NEAR(V(3), 1.5 - std::exp(-5.0), 0.01);
    ResetSampledSourceState();
    ob7::Run.analysis_kind = -1;
}

TEST_F(LaplaceSources, AcGainIsTheTransferFunction) {
    LaplaceSource* s = AddLaplaceSource(kLaplaceG, 1, 0, 2, 0);
    AddResistor(1, 0, 1);
    AddResistor(2, 0, 1);
    ASSERT_EQ(Prepare(2), 0);
    LowPass(s);
    for (double f : {10.0, 159.15494309189535, 1e4}) {
        SetAcFrequency(f);
        AllocateAcVectors();
        ASSERT_EQ(CreateCircuitMatrix(&AcMatrix, 1e-3, 1e-13), 0);
        MatrixElementTrail trail;
        AcTrail = &trail;
        AcFirstLoad = 1;
        ASSERT_EQ(AcLoadLaplaceSources(), 0);
        const MatrixElement* e = GetMatrixElement(AcMatrix, 2, 1);
        const std::complex<double> expected = 1.0 / std::complex<double>(1, 2 * std::numbers::pi * f * kTau);
        EXPECT_NEAR(e->real, expected.real(), 1e-12) << f;
        EXPECT_NEAR(e->imag, expected.imag(), 1e-12) << f;
        DestroyCircuitMatrix(AcMatrix);
        AcMatrix = nullptr;
        AcTrail = nullptr;
        FreeAcVectors();
    }
}

// A delay of d samples, e^(-j 2 pi m d / N) at N = 8: the response is 1 / dt = N df at
// sample d and 0 elsewhere, and only samples 0 to N/2 + 1 come back.
TEST(SampledSources, DelayGivesOneImpulseSample) {
    constexpr int kN = 8;
    constexpr double kDf = 250;
    for (const int d : {0, 1, 2, 3}) {
        SCOPED_TRACE(d);
        std::vector<double> re(kN / 2 + 1, 0.0), im(kN / 2 + 1, 0.0);
        for (int m = 0; m <= kN / 2; ++m) {
            const double angle = -2 * std::numbers::pi * m * d / kN;
            re[static_cast<size_t>(m)] = std::cos(angle) * kN / 2;
            im[static_cast<size_t>(m)] = std::sin(angle) * kN / 2;
        }
        const std::vector<double> h = FrequencyToImpulse(re, im, kDf, 0);
        ASSERT_EQ(h.size(), static_cast<size_t>(kN / 2 + 2));
        for (int j = 0; j < kN / 2 + 2; ++j) EXPECT_NEAR(h[static_cast<size_t>(j)], j == d ? kN * kDf : 0, 1e-9);
    }
}

// Calls in the order a transient makes them, one kept prefix throughout: Newton iterating
// at one position rewrites slot j + 1 (or slot j when the time is on a sample), a new
// position or operating point sums afresh. h = 1, 1/2, 1/4, ...; the values worked by hand.
TEST(SampledSources, ConvolutionKeepsItsEarlierSamples) {
    std::vector<double> h = {1, 0.5, 0.25, 0.125, 0.0625, 0, 0, 0};
    SampledInput input;
    input.history = {1, 2, 3, 0, 0, 0, 0, 0};
    const int r = AddResponse(h, input);
    const struct {
        int j;
        double phi, op_input_dt, op_output;
        int slot;
        double u_dt, expected;
    } calls[] = {
        {2, 0.5, 0, 0, 3, 4, 5.1875},   // 0.1875 + 0.75 + 2.25 + 0.5 * 4
        {2, 0.5, 0, 0, 3, 6, 6.1875},   // the next iteration: only the present input moves
        {2, 0.5, 0, 1, 3, 6, 7.1875},   // a new operating-point output
        {2, 0.5, 1, 0, 3, 4, 3.375},    // inputs taken beyond 1: 0.375 + 1.5 + 0.5 * 3
        {2, 0, 0, 0, 2, 3, 4.25},       // on a sample: 0.25 + 1 + 3
        {2, 0, 0, 0, 2, 5, 6.25},       // whose own slot is rewritten
        {1, 0.5, 0, 0, 2, 5, 4.375},    // an earlier position: 0.375 + 0.75 * 2 + 0.5 * 5
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.expected);
        input.history[static_cast<size_t>(c.slot)] = c.u_dt;
        EXPECT_DOUBLE_EQ(ConvolveHistory(h, input, r, c.j, c.phi, c.u_dt, c.op_input_dt, c.op_output), c.expected);
    }
}

// A whole run's calls against the plain sum over the history (long double): damped
// oscillating responses, a random input written as Newton does (slot j or j + 1, several
// iterations a time), a step back after a rejected point, and a slot far behind rewritten
// (a restart there), which drops what was folded, and a look far back with the history
// unchanged (behind the outputs the fold still holds). N = 128 sums all lags directly at
// first, 512 and 8192 fold their far lags in one and two block sizes. Each run once with
// one source on the input, once with two different responses sharing its history and
// fold, each called as the sources' loads call it, the shared slot stored by both.
TEST(SampledSources, FoldedConvolutionEqualsTheDirectSum) {
    for (const int n : {128, 512, 8192})
    for (const int sources : {1, 2}) {
        SCOPED_TRACE(n);
        SCOPED_TRACE(sources);
        const size_t length = static_cast<size_t>(n / 2 + 2);
        std::vector<std::vector<double>> h(static_cast<size_t>(sources), std::vector<double>(length));
        for (size_t i = 0; i < length; ++i) {
            h[0][i] = std::exp(-3.0 * i / length) * std::cos(40.0 * i / length) * 1e3 + (i == 0 ? 500 : 0);
            if (sources == 2) h[1][i] = -std::exp(-7.0 * i / length) * std::sin(90.0 * i / length) * 2e3;
        }
        const double op_input_dt = 0.25, op_output = -1.5;
        SampledInput input;
        input.history.assign(length, op_input_dt);
        std::vector<std::vector<double>> response = h;
        std::vector<int> index;
        for (std::vector<double>& r : response) {
            index.push_back(AddResponse(r, input));
            EXPECT_LT(r.size(), 40u);
        }
        uint64_t seed = 88172645463325252ull;
        const auto random = [&] {  // xorshift, in [0, 1)
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            return static_cast<double>(seed >> 11) / 9007199254740992.0;
        };
        const auto direct = [&](const std::vector<double>& hh, int j, double phi, double u_dt) {
            long double y = op_output;
            for (int m = 0; m <= j; ++m)
                y += (phi * static_cast<long double>(hh[static_cast<size_t>(j - m + 1)]) +
                      (1 - phi) * static_cast<long double>(hh[static_cast<size_t>(j - m)])) *
                     (input.history[static_cast<size_t>(m)] - op_input_dt);
            return static_cast<double>(y + phi * (u_dt - op_input_dt) * hh[0]);
        };
        double worst = 0, span = 0;
        const auto check = [&](double steps) {
            const int j = static_cast<int>(std::floor(steps)), k0 = HistorySlot(steps);
            const double phi = steps - j;
            for (int iteration = 0; iteration < 3; ++iteration) {
                const double u_dt = random() - 0.3;
                for (size_t s = 0; s < h.size(); ++s) {
                    StoreHistorySample(input, k0, u_dt);
                    const double expected = direct(h[s], j, phi, u_dt);
                    worst = std::max(worst, std::fabs(ConvolveHistory(response[s], input, index[s], j, phi, u_dt,
                                                                       op_input_dt, op_output) - expected));
                    span = std::max(span, std::fabs(expected));
                }
            }
        };
        const auto look_back = [&](double steps) {
            const int j = static_cast<int>(std::floor(steps)), k0 = HistorySlot(steps);
            const double phi = steps - j, u_dt = input.history[static_cast<size_t>(k0)];
            for (size_t s = 0; s < h.size(); ++s) {
                const double y = ConvolveHistory(response[s], input, index[s], j, phi, u_dt, op_input_dt, op_output);
                worst = std::max(worst, std::fabs(y - direct(h[s], j, phi, u_dt)));
            }
        };
        double steps = 0;
        while (steps < n / 2 - 1) {
            check(steps);
            if (random() < 0.1) check(steps - 0.5 * random());  // rejected: a shorter step
            if (steps > n / 4 && steps < n / 4 + 1) {
                StoreHistorySample(input, 3, 7.0);
                check(steps);
            }
            if (steps > 3 * n / 8 && steps < 3 * n / 8 + 1) look_back(std::max(0.0, steps - 300.5));
            steps += 0.3 + 0.7 * random();
        }
        EXPECT_LT(worst, 1e-13 * span);
    }
}

// The transfer evaluated along the impulse computation's frequencies in blocks equals,
// to the last bit, the expression evaluated one frequency at a time; a formula with a
// token the blocks do not run, or one that faults, is left to the one-by-one road.
TEST(LaplaceTransfer, BlocksEqualOneByOneEvaluation) {
    struct Case {
        const char* text;
        bool batched, faults;
    };
    const Case cases[] = {
        {"986960440/(S*S+44879.8951*S+986960440)", true, false},
        {"1/(1+S*1e-3)", true, false},
        {"-((S^2)-3*S)/((S^3)+2*(S^2)+5*S-7)", true, false},
        {"exp(-S*2e-6)/(1+S/6283)", true, false},
        {"sqrt(S)/(S+100)+ln(S+1)", true, false},
        {"(S-1)/(S*0)", true, false},
        {"(1e200*S)*(1e200*S)", false, true},  // overflows
        {"abs(S)/(S+1)", false, false},
    };
    const double sigma = 1300, f0 = 1e-9, df = 250;
    const int count = 203;  // three blocks and part of a fourth
    const double saved_frequency = ob7::Run.frequency, saved_sigma = ob7::Run.laplace_sigma;
    const int saved_kind = ob7::Run.analysis_kind;
    ob7::Run.analysis_kind = 0;
    ob7::Run.laplace_sigma = sigma;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CompiledExpression e;
        InitCompiledExpression(&e);
        ExpressionCompiler compiler;
        InitExpressionCompiler(&compiler, c.text, &e, 0x7, kKindFlagsAnalog);
        ASSERT_EQ(CompileExpression(&compiler), 0);
        e.run = &ob7::Run;
        std::vector<double> re(count), im(count);
        EXPECT_EQ(EvaluateTransferAlong(e, sigma, f0, df, count, re.data(), im.data()), c.batched);
        bool faulted = false;
        ob7::Run.frequency = f0;
        for (int m = 0; m < count; ++m, ob7::Run.frequency += df) {
            ComplexValue h{};
            faulted |= EvaluateExpression(&e, &h) != 0;
            if (!c.batched) continue;
            EXPECT_EQ(re[m], h.re) << m;
            EXPECT_EQ(im[m], h.im) << m;
        }
        EXPECT_EQ(faulted, c.faults);
        FreeExpression(&e);
    }
    ob7::Run.frequency = saved_frequency, ob7::Run.laplace_sigma = saved_sigma;
    ob7::Run.analysis_kind = saved_kind;
}

}  // namespace
}  // namespace ob7
