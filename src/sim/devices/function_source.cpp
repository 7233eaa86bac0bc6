/*
 * Loads sources whose value is an expression of the circuit's unknowns into the Newton matrix, the
 * AC matrix and the noise list. Set-up allocates matrix entries in the order in which the load
 * later stamps them, so the two must change together. The load takes value and slopes from a
 * compiled program, derivative expressions or trial steps, and keeps the slopes. The AC load
 * reuses them unless the source has an AC expression, which it differentiates at the present AC
 * solution.
 */
#include "sim/devices/function_source.h"

#include <algorithm>
#include <cmath>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/devices/controlled_convergence.h"
#include "sim/devices/device_contract.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

// A voltage form needs one more equation, for its branch current. With next = 12, a voltage, a
// current and a voltage source get 12, 0 and 13, and 14 is returned.
int NumberFunctionBranches(int next) {
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList))
        s->branch = s->form == kFunctionVoltage ? next++ : 0;
    return next;
}

bool IsBranch(int equation) { return equation > NodeCount; }

// The largest slope a load stamps. Beyond it a formula's slope is a division by zero (a
// square root at zero) or an overflow, which no Newton step can follow.
constexpr double kSlopeLimit = 1e30;

// The expression's real part, or its error.
int Evaluate(CompiledExpression& e, double* value) {
    ComplexValue result{};
    if (int error = EvaluateExpression(&e, &result)) return error;
    *value = result.re;
    return 0;
}

// dF/dx by trial steps growing from 1e-7 until F moves by more than rounding.
int NumericDerivative(FunctionSource& s, int e, double f, double* g) {
    // The expression reads its inputs from Solution, so the trial value has to be written there,
    // and both exits must restore the saved one.
    const double at = Solution[e];
    const double x = at != 0 && std::fabs(at) <= 1e-20 ? std::copysign(1e-20, at) : at;
    const bool relative = std::fabs(x) >= 1e-12;
    double step = 1e-7;
    *g = 1e-20;
    for (int trial = 0; trial < 5; ++trial) {
        step *= 10;
        // From 1e-12 upwards in magnitude the step is proportional: at x = 2 the first h is 2e-6
        // and the fifth 2e-2. Below that it is absolute, since a fraction of almost nothing would
        // not move F.
        const double h = relative ? x * step : step;
        Solution[e] = x + h;
        double f2 = 0;
        if (int error = Evaluate(s.value_expression, &f2)) {
            Solution[e] = at;
            return error;
        }
        const double d = f2 - f;
        *g = d == 0 ? 1e-20 : d / h;
        // A relative change below 1e-14 is lost in double rounding, so the step grows tenfold and
        // F is tried again. The 1e-50 keeps the quotient defined when both values are zero.
        if (std::fabs(d) / std::max({std::fabs(f2), std::fabs(f), 1e-50}) >= 1e-14) break;
    }
    const double m = std::clamp(std::fabs(*g), 1e-20, kSlopeLimit);
    *g = std::copysign(m, *g);
    Solution[e] = at;  // the input as it was, not its floor
    return 0;
}

}  // namespace

const DeviceKindHandler kFunctionSourceKind{LoadStage::FunctionSources, 0, SetupFunctionSources, LoadFunctionSources,
                                            BranchRank::FunctionSources, NumberFunctionBranches};
const AcKindHandler kFunctionSourceAcKind{AcStage::FunctionSources,   0, AcLoadFunctionSources,
                                          AcCurrentRank::FunctionSources, ComputeFunctionSourceAcCurrents,
                                          NoiseRank::FunctionSources,  AddFunctionSourceNoise};

FunctionSource* AddFunctionSource(int form, int a, int b) {
    auto* s = new (kFunctionSourceList) FunctionSource;
    s->form = form, s->a = a, s->b = b;
    AddDevice(kFunctionSourceList, s);
    return s;
}

int SetupFunctionSources() {
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList)) {
        const bool voltage = s->form == kFunctionVoltage;
        if (voltage)
            if (int error = AllocVoltageBranchEntries(s->branch, s->a, s->b)) return error;
        // A variable takes one entry in the voltage form; in the current form it takes two for a
        // branch current and four for a node. The load fills them through StampNext, which is
        // given no position, so count and order must agree.
        for (const FunctionVariable& v : s->variables) {
            int error = 0;
            if (voltage) {
                error = AllocMatrixEntry(s->branch, v.equation);
            } else if (!IsBranch(v.equation)) {
                error = AllocTransconductanceEntries(v.equation, 0, s->a, s->b);
            } else if (!(error = AllocMatrixEntry(s->a, v.equation))) {
                error = AllocMatrixEntry(s->b, v.equation);
            }
            if (error) return error;
        }
    }
    return 0;
}

int LoadFunctionSources() {
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList)) {
        // The program computes what the expressions would, or leaves them to the evaluator.
        RealProgram* program = Options.numeric_derivative ? nullptr : s->program.get();
        // When the program is absent or cannot finish, the expressions are evaluated instead.
        // Value(0) is the function and Value(k + 1) the slope for variable k.
        const bool computed = program && RunRealProgram(*program);
        double formula = computed ? program->Value(0) : 0.0;
        if (!computed) {
            if (int error = Evaluate(s->value_expression, &formula)) {
                ReportMessage("EN", error, s->owning_part);
                return kMsgReported;
            }
        }
        // The numeric slopes below are given formula, not f: their trial values come without the
        // offset, which would otherwise appear as a change of F.
        const double f = formula + s->transfer_offset;
        s->value = f;
        const bool voltage = s->form == kFunctionVoltage;
        if (voltage) StampNext(1), StampNext(-1), StampNext(1), StampNext(-1);
        double rhs = f, predicted = s->previous_value;
        for (size_t k = 0; k < s->variables.size(); ++k) {
            FunctionVariable& v = s->variables[k];
            const int e = v.equation;
            double g = v.g;
            if (computed) {
                g = program->Value(k + 1);
            } else if (Options.numeric_derivative || !v.derivative) {
                if (int error = NumericDerivative(*s, e, formula, &g)) return error;
            } else {
                if (int error = Evaluate(*v.derivative, &g)) return error;
            }
            // An infinite or undefined slope where the value itself is exact: the secant
            // over a small step linearises there instead.
            if (!(std::fabs(g) <= kSlopeLimit))
                if (int error = NumericDerivative(*s, e, formula, &g)) return error;
            // The AC load stamps this kept slope, so it must be the one in force at the operating
            // point.
            v.g = v.last_derivative = g;
            const double x = Solution[e];
            rhs -= x * g;
            predicted += (x - PreviousIterate[e]) * g;
            if (voltage) {
                StampNext(-g);
            } else if (!IsBranch(e)) {
                StampNext(g), StampNext(-g), StampNext(-g), StampNext(g);
            } else {
                StampNext(g), StampNext(-g);
            }
        }
        // Converged when the value is what the last linearisation predicts. The slopes are
        // not tested: at a kink (abs at 0) an input at round-off flips them every iteration.
        if (ControlledOutputNotConverged(s->form, predicted, f)) RecordNonConvergentDevice(s, kNcFunction, f);
        s->previous_value = f;
        if (voltage) {
            RightHandSide[s->branch] = rhs;
        } else {
            // The current runs from a through the source to b, so the constant term leaves a and
            // enters b.
            RightHandSide[s->a] -= rhs;
            RightHandSide[s->b] += rhs;
        }
        if (s->flag_byte1) {
            // Positive means delivered: 1 A from a to b with b 5 V above a gives 5 W.
            const double i = voltage ? Solution[s->branch] : f;
            s->power = -(i * (Solution[s->a] - Solution[s->b]));
            Run.power_generated += s->power;
        }
    }
    return 0;
}

namespace {

std::complex<double> AcEquationValue(int e) { return {AcSolution[2 * e], AcSolution[2 * e + 1]}; }

int EvaluateAc(FunctionSource& s, std::complex<double>* value) {
    ComplexValue v{};
    if (int error = EvaluateExpression(&s.ac_expression, &v)) {
        ReportMessage("EN", error, s.owning_part);
        return kMsgReported;
    }
    *value = {v.re, v.im};
    return 0;
}

// The AC expression linearised at the present AC solution: for each equation it reads, the
// complex derivative by a step in the real part of that equation's value; the rest of the
// value is the excitation.
int AcLoadExpression(FunctionSource& s, bool voltage) {
    // The expression need not be linear in the AC solution, so one solve may not be enough and
    // another pass is requested.
    AcIterationNeeded = 1;
    std::complex<double> v;
    if (int error = EvaluateAc(s, &v)) return error;
    s.ac_value = v;
    std::complex<double> excitation = v;
    for (int e : s.ac_equations) {
        double& re = AcSolution[2 * e];
        const double x = re;
        double moved = x;
        if (x != 0 && std::fabs(x) < 1e-50) moved = std::copysign(1e-50, x);
        const double step = x == 0 ? 1e-6 : 1e-6 * std::fabs(moved);
        re = moved + step;
        std::complex<double> stepped;
        const int error = EvaluateAc(s, &stepped);
        // Restored before the error test, so that a failed evaluation does not leave the stepped
        // value in the AC solution.
        re = x;
        if (error) return error;
        const std::complex<double> d = (stepped - v) / step;
        // Removes the part the matrix entries will reproduce. A value of 5 with slope 2 at an
        // input of 2 leaves an excitation of 1.
        excitation -= d * AcEquationValue(e);
        int stamp = 0;
        if (voltage) {
            stamp = AcAddReal(s.branch, e, -d.real());
            if (!stamp) stamp = AcAddImag(s.branch, e, -d.imag());
        } else if (IsBranch(e)) {
            stamp = AcAddReal(s.a, e, d.real());
            if (!stamp) stamp = AcAddImag(s.a, e, d.imag());
            if (!stamp) stamp = AcAddReal(s.b, e, -d.real());
            if (!stamp) stamp = AcAddImag(s.b, e, -d.imag());
        } else {
            stamp = AcStampTransconductance(e, 0, s.a, s.b, d.real(), d.imag());
        }
        if (stamp) return stamp;
    }
    if (voltage) {
        AcAddExcitation(s.branch, excitation.real(), excitation.imag());
    } else {
        AcAddExcitation(s.a, -excitation.real(), -excitation.imag());
        AcAddExcitation(s.b, excitation.real(), excitation.imag());
    }
    return 0;
}

}  // namespace

int AcLoadFunctionSources() {
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList)) {
        const bool voltage = s->form == kFunctionVoltage;
        int error = voltage ? AcStampBranchIncidence(s->branch, s->a, s->b) : 0;
        // An AC expression replaces the operating point's slopes entirely; the branch incidence
        // above is needed either way.
        if (!s->ac_expression.tokens.empty()) {
            if (!error) error = AcLoadExpression(*s, voltage);
            if (error) return error;
            continue;
        }
        for (const FunctionVariable& v : s->variables) {
            if (error) break;
            const int e = v.equation;
            if (voltage) {
                error = AcAddReal(s->branch, e, -v.g);
            } else if (IsBranch(e)) {
                error = AcAddReal(s->a, e, v.g);
                if (!error) error = AcAddReal(s->b, e, -v.g);
            } else {
                error = AcStampRealTransconductance(e, 0, s->a, s->b, v.g);
            }
        }
        if (error) return error;
    }
    return 0;
}

int ComputeFunctionSourceAcCurrents() {
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList)) {
        s->ac_current = 0;
        if (!s->ac_expression.tokens.empty()) {
            // The voltage form reads its solved branch current; the current form has no such
            // unknown and returns the value found at the last AC load.
            s->ac_current = s->form == kFunctionVoltage ? AcEquationValue(s->branch) : s->ac_value;
            continue;
        }
        if (s->form == kFunctionVoltage) continue;
        for (const FunctionVariable& v : s->variables)
            if (!IsBranch(v.equation)) s->ac_current += v.g * AcNodeValue(v.equation);
    }
    return 0;
}

int AddFunctionSourceNoise(double) {
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList)) {
        // A source without a noise expression is skipped before evaluation, and a zero density
        // adds no noise source.
        if (s->noise_expression.tokens.empty()) continue;
        double density = 0;
        if (int error = Evaluate(s->noise_expression, &density)) {
            ReportMessage("EN", error, s->owning_part);
            return kMsgReported;
        }
        if (density != 0) AddNoiseSource(s->a, s->b, density);
    }
    return 0;
}

}  // namespace ob7
