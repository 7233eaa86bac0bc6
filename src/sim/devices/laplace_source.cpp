/*
 * Loads controlled sources whose gain is a transfer expression. The operating point uses the gain
 * at 1e-9 Hz; the first transient load samples the expression over frequency, turns the samples
 * into impulse responses and keeps them in Buffers, and transient loads convolve the input history
 * with them. AC loads evaluate the expression directly. Rows of Buffers are matched to sources by
 * position alone, so the device list must keep its order between building and loading. The
 * expression sees its frequency through the Run globals, which are set around evaluations and put
 * back.
 */
#include "sim/devices/laplace_source.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numbers>

#include "expression/complex_math.h"
#include "expression/evaluator.h"
#include "expression/math_error.h"

#include "sim/devices/controlled_convergence.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/freq_table_source.h"
#include "sim/devices/sampled_sources.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

SampledSourceSet Buffers;

// Gives out branch numbers from next and returns the first one left free. Starting at 10, the
// forms E, G, H get 10, 0 and 11 (with 12 as H's output branch), and 13 is returned.
int NumberLaplaceBranches(int next) {
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList)) {
        s->branch = 0;
        if (s->form == kLaplaceG) continue;
        s->branch = next;
        next += s->form == kLaplaceH ? 2 : 1;
    }
    return next;
}

int EvaluateTransfer(LaplaceSource& s, ComplexValue* h) { return EvaluateExpression(&s.transfer, h); }

double InputOf(const LaplaceSource& s) {
    return s.form == kLaplaceF || s.form == kLaplaceH ? Solution[s.branch] : Solution[s.a] - Solution[s.b];
}

// Which input InputOf reads: sources of one key share their history and fold.
long long InputKey(const LaplaceSource& s) {
    // Branch keys are negative (branch 0 gives -1) and node-pair keys are not, as long as node
    // numbers are not negative, so the two kinds cannot collide. Nodes 3 and 2 give 3 * 2^32 + 2.
    return s.form == kLaplaceF || s.form == kLaplaceH ? -1 - s.branch : (static_cast<long long>(s.a) << 32) | s.b;
}

double OutputQuantity(const LaplaceSource& s) {
    switch (s.form) {
    case kLaplaceE: return Solution[s.c] - Solution[s.d];
    case kLaplaceH: return Solution[s.c] - Solution[s.d];
    default: return Solution[s.branch];
    }
}

// The frequencies evaluated together, and the deepest stack run so.
constexpr int kLanes = 64, kBatchDepth = 12;

// Whether every token is one the batch runs, its stack within kBatchDepth.
bool BatchRuns(const CompiledExpression& e) {
    if (!e.sub_expressions.empty() || e.tokens.empty()) return false;
    int depth = 0, deepest = 0;
    for (const ExpressionToken& t : e.tokens) {
        if (t.digital) return false;
        switch (t.opcode) {
        case kOpConstant:
        case kOpDelayConstant:
        case kOpRealPointer:
        case 29:   // S
        case 161:  // J
            if (t.pushes != 1) return false;
            deepest = std::max(deepest, ++depth);
            break;
        case kOpUnaryMinus:
        case 71:  // LN
        case 72:  // EXP
        case 77:  // SQRT
            if (t.pushes != 0 || depth < 1) return false;
            break;
        case 100:
        case 101:
        case 102:
        case 103:
        case kOpSafeDivide:
        case 68:   // power
        case 106:  // ^: a power of analog operands
            if (t.pushes != 0 || depth < 2) return false;
            --depth;
            break;
        default: return false;
        }
    }
    return depth == 1 && deepest <= kBatchDepth;
}

}  // namespace

// Each operator does per frequency what the one-by-one evaluation does, through the same
// functions, so the values are the same to the last bit.
bool EvaluateTransferAlong(const CompiledExpression& e, double s_re, double f0, double df, int count, double* re,
                           double* im) {
    if (!BatchRuns(e)) return false;
    // Floating-point flags are sticky: one left from earlier work would look like a fault of this
    // evaluation and force the slow path.
    if (RaisedDoubleFaults()) std::feclearexcept(FE_ALL_EXCEPT);
    MathErrorState& err = MathError();
    err.pending_code = 0;
    constexpr double kTwoPi = 6.283185307179586;
    // Damping enters S only for analysis kind 0; otherwise, or without a run, S is purely
    // imaginary.
    const double sigma = e.run && e.run->analysis_kind == 0 ? s_re : 0.0;
    ComplexValue stack[kBatchDepth][kLanes];
    double f = f0;
    for (int start = 0; start < count; start += kLanes) {
        const int lanes = std::min(kLanes, count - start);
        int top = -1;
        for (const ExpressionToken& t : e.tokens) {
            // Both pointers are taken before the token acts, and the index guards only keep them
            // inside the array while the stack is short. Binary operators take y as left and x as
            // right operand, leave the result in y and then drop the top.
            ComplexValue* x = stack[top < 0 ? 0 : top];  // the top entry
            ComplexValue* y = stack[top < 1 ? 0 : top - 1];  // the one below
            switch (t.opcode) {
            case kOpConstant:
            case kOpDelayConstant:
            case kOpRealPointer: {
                const double v = t.opcode == kOpRealPointer ? *t.value.real : t.value.number;
                ComplexValue* p = stack[++top];
                for (int i = 0; i < lanes; ++i) p[i] = ComplexValue{v, 0.0};
                break;
            }
            case 29: {
                ComplexValue* p = stack[++top];
                // A local copy of f, because S may occur several times in one expression; f itself
                // moves on only when the block is stored. Repeated addition gives the same
                // rounding as the caller's one-by-one loop, which f0 + i * df would not.
                double g = f;
                for (int i = 0; i < lanes; ++i, g += df) p[i] = ComplexValue{sigma, kTwoPi * g};
                break;
            }
            case 161: {
                ComplexValue* p = stack[++top];
                for (int i = 0; i < lanes; ++i) p[i] = ComplexValue{0.0, 1.0};
                break;
            }
            case kOpUnaryMinus:
                for (int i = 0; i < lanes; ++i) {
                    x[i].re = -x[i].re;
                    // A zero imaginary part is left alone, since negating it would give minus
                    // zero, which sign-sensitive functions such as atan2 tell apart from zero.
                    if (x[i].im != 0.0) x[i].im = -x[i].im;
                }
                break;
            case 71:
                for (int i = 0; i < lanes; ++i) ComplexLog(x[i]);
                break;
            case 72:
                for (int i = 0; i < lanes; ++i) {
                    if (x[i].im != 0.0) ComplexExp(x[i], x[i]);
                    else x[i].re = ExpClamped(x[i].re);
                }
                break;
            case 77:
                for (int i = 0; i < lanes; ++i) {
                    if (x[i].im != 0.0) ComplexSqrt(x[i], x[i]);
                    else x[i].re = std::sqrt(std::fabs(x[i].re));
                }
                break;
            case 100:
                for (int i = 0; i < lanes; ++i) {
                    if (y[i].im == 0.0 && x[i].im == 0.0) y[i].re *= x[i].re;
                    else ComplexMulAssign(y[i], x[i]);
                }
                --top;
                break;
            case 101:
                for (int i = 0; i < lanes; ++i) {
                    // A real division by zero multiplies by HugeValue instead, so it does not
                    // raise the divide-by-zero flag that would reject the whole batch.
                    if (y[i].im != 0.0 || x[i].im != 0.0) ComplexDivAssign(y[i], x[i]);
                    else y[i].re = x[i].re == 0.0 ? y[i].re * HugeValue : y[i].re / x[i].re;
                }
                --top;
                break;
            case kOpSafeDivide:
                for (int i = 0; i < lanes; ++i) {
                    // Unlike opcode 101, a zero divisor makes the result zero whatever the
                    // numerator is.
                    if (x[i].re == 0.0 && x[i].im == 0.0) y[i] = ComplexValue{};
                    else ComplexDivAssign(y[i], x[i]);
                }
                --top;
                break;
            case 102:
                for (int i = 0; i < lanes; ++i) y[i].re += x[i].re, y[i].im += x[i].im;
                --top;
                break;
            case 103:
                for (int i = 0; i < lanes; ++i) y[i].re -= x[i].re, y[i].im -= x[i].im;
                --top;
                break;
            case 68:
            case 106:
                for (int i = 0; i < lanes; ++i) {
                    // With a complex operand only the real part of the exponent counts. For real
                    // operands a negative base needs an integer exponent: (-2)^3 goes to SafePow,
                    // while (-2)^0.5 gives 0.
                    if (y[i].im != 0.0 || x[i].im != 0.0) {
                        ComplexPowReal(y[i], y[i], x[i].re);
                    } else {
                        const double a = y[i].re, b = x[i].re;
                        y[i].re = (a >= 0.0 || IsIntegerValue(b)) ? SafePow(a, b) : 0.0;
                    }
                }
                --top;
                break;
            // Not reached while BatchRuns accepts just the opcodes handled above; an opcode added
            // to one switch must be added to the other.
            default: return false;
            }
        }
        // A fault fails the one-by-one evaluation at that frequency: it then says which.
        if (err.pending_code || RaisedDoubleFaults()) {
            err.pending_code = 0;
            std::feclearexcept(FE_ALL_EXCEPT);
            return false;
        }
        for (int i = 0; i < lanes; ++i, f += df) re[start + i] = stack[0][i].re, im[start + i] = stack[0][i].im;
    }
    return true;
}

const DeviceKindHandler kLaplaceSourceKind{LoadStage::LaplaceSources, 0, SetupLaplaceSources, LoadLaplaceSources,
                                           BranchRank::LaplaceSources, NumberLaplaceBranches};
const AcKindHandler kLaplaceSourceAcKind{AcStage::LaplaceSources, 0, AcLoadLaplaceSources,
                                         AcCurrentRank::LaplaceSources, ComputeLaplaceAcCurrents};

LaplaceSource* AddLaplaceSource(int form, int a, int b, int c, int d) {
    auto* s = new (kLaplaceSourceList) LaplaceSource;
    s->form = form, s->a = a, s->b = b, s->c = c, s->d = d;
    AddDevice(kLaplaceSourceList, s);
    return s;
}

void ResetSampledSourceState() {
    Buffers.Clear();
    ResetFreqTableState();
}

int ResetSampledSourceHistory(int flag) {
    if (flag) return 0;
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList)) s->op_input_dt = s->op_output = 0;
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList)) s->op_input_dt = s->op_output = 0;
    return 0;
}

int ComputeLaplaceImpulseResponses() {
    const int n = SampledSourceCount;
    // A spacing of 0.5 / tmax gives the inverse transform a period of 2 * tmax, twice the run. A
    // tmax of 1 ms gives 500 Hz.
    const double df = 0.5 / Run.tmax;
    const double saved_frequency = Run.frequency, saved_sigma = Run.laplace_sigma;
    // Over the period of 2 * tmax this damping amounts to exp(-13), about 2e-6, which keeps the
    // periodic copies of the response from folding back noticeably.
    const double sigma = 6.5 / Run.tmax;
    Buffers.Clear();
    std::vector<std::vector<double>> responses;
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList)) {
        std::vector<double> re(static_cast<size_t>(n / 2 + 1), 0.0), im(static_cast<size_t>(n / 2 + 1), 0.0);
        Run.frequency = 1e-9;
        Run.laplace_sigma = sigma;
        // The batch gets its frequencies as arguments; the fallback loop below reads them from Run
        // instead, which is why Run is set first in either case.
        const bool batched = EvaluateTransferAlong(s->transfer, sigma, 1e-9, df, n / 2 + 1, re.data(), im.data());
        for (int m = 0; m <= n / 2 && batched; ++m)
            re[static_cast<size_t>(m)] = re[static_cast<size_t>(m)] * n / 2,
            im[static_cast<size_t>(m)] = im[static_cast<size_t>(m)] * n / 2;
        for (int m = 0; m <= n / 2 && !batched; ++m) {
            ComplexValue h{};
            if (int error = EvaluateTransfer(*s, &h)) {
                // An error leaves before any row is added, with both globals back at the caller's
                // values.
                Run.frequency = saved_frequency, Run.laplace_sigma = saved_sigma;
                return error;
            }
            re[static_cast<size_t>(m)] = h.re * n / 2;
            im[static_cast<size_t>(m)] = h.im * n / 2;
            Run.frequency += df;
        }
        Run.frequency = saved_frequency;
        responses.push_back(FrequencyToImpulse(re, im, df, sigma));
    }
    // The transform's tables go before the folds are made, so that their sizes do not add.
    ReleaseImpulseTables();
    // This second walk must visit the sources in the order of the first, since responses are
    // paired with them by position. It also reads op_input_dt, so the operating point's load or a
    // history reset has to come before.
    size_t row = 0;
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList))
        Buffers.Add(std::move(responses[row++]), InputKey(*s), s->op_input_dt);
    Run.laplace_sigma = 0;
    return 0;
}

// Needs the branch numbers from NumberLaplaceBranches. Subtracting kLaplaceG turns the forms 31 to
// 34 into the indices 0 to 3 that the load and AC routines pass as well.
int SetupLaplaceSources() {
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList))
        if (int error = AllocControlledSourceEntries(s->form - kLaplaceG, s->branch, s->a, s->b, s->c, s->d))
            return error;
    return 0;
}

int LoadLaplaceSources() {
    // Without sources there is no sample interval: t / 0 would raise the invalid flag.
    if (DeviceListTable[kLaplaceSourceList].empty()) return 0;
    const bool transient = AnalysisMode == kModeTransient && !OperatingPointPhase;
    // Built at the first transient load rather than at setup, because by then the operating
    // point's inputs are known. After an error ready stays unset, so a later load would try again.
    if (transient && !Buffers.ready) {
        if (int error = ComputeLaplaceImpulseResponses()) return error;
        Buffers.ready = true;
    }
    const int n = SampledSourceCount;
    const double dt = SampleInterval();
    const double t = Run.time;
    const double steps = dt > 0 ? t / dt : 0.0;
    const int k0 = HistorySlot(steps), j = static_cast<int>(std::floor(steps));
    // The time splits into whole samples j and a fraction phi: t = 2.3 us with dt = 1 us gives j =
    // 2 and phi = 0.3.
    const double phi = steps - j;
    size_t row = 0;
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList)) {
        const int form = s->form - kLaplaceG;
        double u = InputOf(*s);
        if (u == 0) u = 1e-9;
        // The output is g u + offset: in a transient the convolution's value and slope.
        double g = 1e-20, y = 0, offset = 0;
        if (OperatingPointPhase) {
            // Nearly DC: the gain at 1e-9 Hz without damping.
            const double saved_frequency = Run.frequency, saved_sigma = Run.laplace_sigma;
            Run.frequency = 1e-9, Run.laplace_sigma = 0;
            ComplexValue h{};
            const int error = EvaluateTransfer(*s, &h);
            Run.frequency = saved_frequency, Run.laplace_sigma = saved_sigma;
            if (error) return error;
            g = h.re;
            s->op_input_dt = u * dt;
            s->op_output = g * u;
        } else {
            // With initial conditions the output at the start time comes from the present solution
            // rather than from an operating point.
            if (UseInitialConditions && t == Run.tmin) s->op_output = OutputQuantity(*s);
            if (transient && Buffers.ready && j <= n / 2 && row < Buffers.rows.size()) {
                y = Buffers.Convolve(row, k0, j, phi, u, dt, s->op_input_dt, s->op_output, &g);
                // Makes g u + offset pass through y at the present input. For y = 2, g = 0.5 and u
                // = 1 the offset is 1.5, so an input of 1.2 in the next solution would give 2.1.
                offset = y - g * u;
            }
        }
        ++row;
        if (ControlledSourceNotConverged(form, s->output, y, u, s->input)) RecordNonConvergentDevice(s, kNcLaplace, 0);
        switch (s->form) {
        // E and H own their output's branch row and can assign it; G and F inject current into
        // node rows shared with other devices and must accumulate.
        case kLaplaceE: RightHandSide[s->branch] = offset; break;
        case kLaplaceH: RightHandSide[s->branch + 1] = offset; break;
        default:
            RightHandSide[s->c] -= offset;
            RightHandSide[s->d] += offset;
            break;
        }
        StampControlledSource(form, g);
        if (s->flag_byte1) {
            const double i = s->form == kLaplaceE ? Solution[s->branch]
                             : s->form == kLaplaceH ? Solution[s->branch + 1]
                                                    : s->output;
            // Current times the voltage from c to d is the power taken in, so the minus sign gives
            // power delivered: -2 A at 5 V counts as 10 W generated.
            s->power = -(i * (Solution[s->c] - Solution[s->d]));
            Run.power_generated += s->power;
        }
    }
    return 0;
}

int AcLoadLaplaceSources() {
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList)) {
        ComplexValue h{};
        if (int error = EvaluateTransfer(*s, &h)) return error;
        // branch + 1 is passed for every form, though NumberLaplaceBranches reserves it for H
        // alone.
        if (int error = AcStampControlledSource(true, true, s->form - kLaplaceG, s->branch, s->branch + 1, s->a, s->b,
                                                s->c, s->d, h.re, h.im))
            return error;
    }
    return 0;
}

// Must follow the AC solution, whose node values it reads. E and H are skipped because their
// output currents are branch unknowns already.
int ComputeLaplaceAcCurrents() {
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList)) {
        if (s->form != kLaplaceG && s->form != kLaplaceF) continue;
        ComplexValue h{};
        if (int error = EvaluateTransfer(*s, &h)) return error;
        const std::complex<double> gain(h.re, h.im);
        s->ac_current = gain * (s->form == kLaplaceG ? AcNodeValue(s->a) - AcNodeValue(s->b) : AcNodeValue(s->branch));
    }
    return 0;
}

}  // namespace ob7
