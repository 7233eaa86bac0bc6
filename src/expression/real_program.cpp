/*
 * Turns a set of compiled formulas into one flat list of steps on real doubles and runs it in a
 * single pass. Building walks each formula's postfix tokens with a stack of slot numbers, sharing
 * equal inputs, constants and steps between formulas and folding steps of constants. A run copies
 * changed inputs into their slots and recomputes the steps only if something changed. Folding and
 * running go through the same Apply, so both give the same number. After a run returns false the
 * result slots may be partly updated and must not be read.
 */
#include "expression/real_program.h"

#include <bit>
#include <cfenv>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "expression/complex_math.h"
#include "expression/evaluator.h"
#include "expression/expression.h"
#include "expression/math_error.h"
#include "expression/operator_table.h"

namespace ob7 {

namespace {

// The order matters: Arity compares against kTrig and kCompare, so the one-operand ops come first,
// then those with two, then those with three. A new op has to go inside its own group.
enum Op : uint8_t {
    kNeg, kAbs, kExp, kNot, kLog10, kDb, kSqrt, kSign, kLn, kSin, kCos, kTan, kSinh, kCosh, kTanh, kSech, kCsch, kTrig,
    kMul, kDiv, kSafeDiv, kAdd, kSub, kPow, kPowAny, kPowSigned, kMod, kIntDiv, kAtan2, kMin, kMax, kCompare,
    kIf, kLimit,
};

// How many operands an op takes.
int Arity(Op op) { return op <= kTrig ? 1 : op <= kCompare ? 2 : 3; }

// The op of an expression opcode; false for the opcodes the program leaves to the
// evaluator.
bool OpOf(int opcode, Op* op) {
    switch (opcode) {
    case kOpUnaryMinus: *op = kNeg; return true;
    case 37: case 73: *op = kAbs; return true;
    case 71: *op = kLn; return true;
    case 72: *op = kExp; return true;
    case 74: *op = kNot; return true;
    case 75: *op = kLog10; return true;
    case 76: *op = kDb; return true;
    case 77: *op = kSqrt; return true;
    case 78: *op = kSign; return true;
    case 580: *op = kSin; return true;
    case 581: *op = kCos; return true;
    case 582: *op = kTan; return true;
    case 592: *op = kSinh; return true;
    case 593: *op = kCosh; return true;
    case 594: *op = kTanh; return true;
    case 596: *op = kSech; return true;
    case 597: *op = kCsch; return true;
    case 100: *op = kMul; return true;
    case 101: *op = kDiv; return true;
    case kOpSafeDivide: *op = kSafeDiv; return true;
    case 102: *op = kAdd; return true;
    case 103: *op = kSub; return true;
    case 68: case 106: *op = kPow; return true;  // 106 is XOR only between digital states
    case 159: *op = kPowAny; return true;
    case 160: *op = kPowSigned; return true;
    case 69: *op = kMod; return true;
    case 70: *op = kIntDiv; return true;
    case 152: *op = kAtan2; return true;
    case 153: *op = kMin; return true;
    case 154: *op = kMax; return true;
    case 91: case 92: case 93: case 94: case 95: case 96: case 80: case 81: case 82: case 115: case 116:
        *op = kCompare;
        return true;
    case 155: *op = kIf; return true;
    case 156: *op = kLimit; return true;
    default:
        // The rest of the range keeps its own opcode in the step, which ApplyTrigFunction then
        // reads. For example 595 has no case above and becomes kTrig, while 596 is already kSech.
        if (opcode >= 580 && opcode <= 603) {
            *op = kTrig;
            return true;
        }
        return false;
    }
}

// The argument of the real hyperbolic functions, clamped as the evaluator clamps it.
inline double Hyperbolic(double x) {
    return x < -HyperbolicClamp ? -HyperbolicClamp : (x > HyperbolicClamp ? HyperbolicClamp : x);
}

// The complex reciprocal of a real value.
inline double Reciprocal(double x) { return x == 0.0 ? HugeValue : 1.0 / x; }

// One step, as the evaluator computes it for real operands. False where the evaluator
// would note a fault or reach a complex value.
inline bool Apply(const RealProgram::Step& st, const double* s, double* out) {
    // Unused operands name slot 0.
    const double a = s[st.a], b = s[st.b], c = s[st.c];
    switch (Op(st.op)) {
    case kNeg: *out = -a; return true;
    case kAbs: *out = ComplexAbs(ComplexValue{a, 0.0}); return true;
    case kExp: *out = ExpClamped(a); return true;
    case kNot: *out = a == 0.0 ? 1.0 : 0.0; return true;
    case kLog10: *out = Log10Floored(a); return true;
    case kDb: *out = 20.0 * Log10Floored(ComplexAbs(ComplexValue{a, 0.0})); return true;
    case kSqrt: *out = std::sqrt(std::fabs(a)); return true;
    case kSign: *out = SignOf(a); return true;
    case kLn:
        if (a > 0.0) *out = std::log(a);
        else if (a == 0.0) *out = -HugeValue;
        else return false;  // a complex logarithm, or NaN
        return true;
    case kSin: *out = std::sin(std::min(a, SineClamp)); return true;
    case kCos: *out = std::cos(a); return true;
    case kTan: *out = std::tan(a); return true;
    case kSinh: *out = std::sinh(Hyperbolic(a)); return true;
    case kCosh: *out = std::cosh(Hyperbolic(a)); return true;
    case kTanh: *out = std::tanh(a); return true;
    case kSech: *out = Reciprocal(std::cosh(Hyperbolic(a))); return true;
    case kCsch: *out = Reciprocal(std::sinh(Hyperbolic(a))); return true;
    case kTrig: {
        ComplexValue z{a, 0.0};
        // The function works on a complex number; a result off the real line has a nonzero
        // imaginary part and fails the step.
        ApplyTrigFunction(st.opcode, z);
        *out = z.re;
        return z.im == 0.0;
    }
    case kMul: *out = a * b; return true;
    // A zero divisor gives a multiple of HugeValue with the dividend's sign instead of a fault:
    // -3/0 is -3 * HugeValue.
    case kDiv: *out = b == 0.0 ? a * HugeValue : a / b; return true;
    case kSafeDiv: {
        if (b == 0.0) {
            *out = 0.0;
            return true;
        }
        ComplexValue x{a, 0.0};
        ComplexDivAssign(x, ComplexValue{b, 0.0});
        *out = x.re;
        return x.im == 0.0;
    }
    case kAdd: *out = a + b; return true;
    case kSub: *out = a - b; return true;
    // The three powers differ for a negative base with a fractional exponent. For -4 and 0.5 this
    // one gives 0, kPowAny fails the step, and kPowSigned takes the power of the magnitude and
    // negates it, about -2.
    case kPow: *out = (a >= 0.0 || IsIntegerValue(b)) ? SafePow(a, b) : 0.0; return true;
    case kPowAny:
        if (a < 0.0 && std::trunc(b) != b) return false;  // a domain error
        *out = SafePow(a, b);
        return true;
    case kPowSigned: *out = a <= 0.0 ? -SafePow(-a, b) : SafePow(a, b); return true;
    case kMod:
        if (b == 0.0) return false;
        *out = std::fmod(a, b);
        return true;
    // Rounds toward zero, so -7 and 2 give -3, not -4.
    case kIntDiv: *out = std::trunc(b == 0.0 ? a * HugeValue : a / b); return true;
    case kAtan2: *out = std::atan2(a, b); return true;
    case kMin:
        // fmin and fmax ignore a NaN operand and return the other one, which would hide it, so NaN
        // is refused first.
        if (std::isnan(a) || std::isnan(b)) return false;
        *out = std::fmin(a, b);
        return true;
    case kMax:
        if (std::isnan(a) || std::isnan(b)) return false;
        *out = std::fmax(a, b);
        return true;
    case kCompare:
        *out = CompareReal(st.opcode, a, b) ? 1.0 : 0.0;
        return true;
    // Both branches are steps of their own and have been computed by now, so a fault in the branch
    // not chosen still fails the run. A NaN condition compares unequal to zero and would silently
    // pick b.
    case kIf:
        if (std::isnan(a)) return false;
        *out = a != 0.0 ? b : c;
        return true;
    // The bounds may come in either order: limiting 7 to 5 and 1 swaps them to 1 and 5 and gives
    // 5.
    case kLimit: {
        double lo = b, hi = c;
        if (hi < lo) std::swap(lo, hi);
        *out = a < lo ? lo : (a > hi ? hi : a);
        return true;
    }
    }
    return false;
}

// Hands out the slots and steps of one program. Inputs, constants and step results take slots in
// order of first use, and constant_ gets one entry for each, so the two must grow together. Slot
// numbers are provisional until PlaceResultsLast, which is called once, after the last formula's
// output is recorded.
class Builder {
public:
    explicit Builder(RealProgram* p) : p_(p) {}

    // One slot for each distinct pointer, however many formulas read it. The pointer is read here
    // and again at each run, so it must be valid now and stay so as long as the program is run.
    int Input(const double* pointer) {
        auto [it, added] = inputs_.try_emplace(pointer, int(p_->slots.size()));
        if (added) {
            p_->inputs.push_back(pointer);
            p_->input_slots.push_back(int32_t(p_->slots.size()));
            p_->slots.push_back(*pointer);
            constant_.push_back(false);
        }
        return it->second;
    }

    int Constant(double value) {
        // Keyed by bit pattern: 0.0 and -0.0 stay apart, and a NaN, which has no order as a
        // double, still works as a map key.
        auto [it, added] = constants_.try_emplace(std::bit_cast<uint64_t>(value), int(p_->slots.size()));
        if (added) {
            p_->slots.push_back(value);
            constant_.push_back(true);
        }
        return it->second;
    }

    // The slot of a step, shared with an equal one; a step of constants is done now
    // unless it faults.
    int Step(Op op, int opcode, int a, int b, int c) {
        RealProgram::Step st;
        st.op = op, st.opcode = int16_t(opcode), st.a = a, st.b = b, st.c = c;
        const int n = Arity(op);
        // Only the operands the op really takes are tested; the unused ones name slot 0, which
        // says nothing about this step.
        if (constant_[size_t(a)] && (n < 2 || constant_[size_t(b)]) && (n < 3 || constant_[size_t(c)])) {
            double value = 0;
            // A step that faults on constants is kept as an ordinary step, so that the fault shows
            // up at each run that computes it.
            if (Fold(st, &value)) return Constant(value);
        }
        // The opcode is part of the key because kCompare and kTrig each stand for several: a < b
        // and a > b must not share a slot. Unused operands become -1 so that they play no part in
        // the match.
        const auto key = std::make_tuple(int(op), opcode, a, n >= 2 ? b : -1, n >= 3 ? c : -1);
        auto [it, added] = steps_.try_emplace(key, int(p_->slots.size()));
        if (added) {
            outs_.push_back(int32_t(p_->slots.size()));
            p_->slots.push_back(0.0);
            constant_.push_back(false);
            p_->steps.push_back(st);
        }
        return it->second;
    }

    // Moves the steps' results after the inputs and constants, in step order, so that a
    // step's place gives its result slot. Slot 0 is never a result: the unused operands
    // that name it keep naming it.
    void PlaceResultsLast() {
        const size_t n = p_->slots.size(), m = outs_.size();
        std::vector<int32_t> to(n, -1);
        // With slots x, 2, r1, 3, r2 there are n = 5 slots and m = 2 results: r1 moves to 3 and r2
        // to 4, and the others close up in their old order, x at 0, 2 at 1 and 3 at 2.
        for (size_t i = 0; i < m; ++i) to[size_t(outs_[i])] = int32_t(n - m + i);
        int32_t next = 0;
        for (int32_t& k : to)
            if (k < 0) k = next++;
        std::vector<double> slots(n);
        for (size_t k = 0; k < n; ++k) slots[size_t(to[k])] = p_->slots[k];
        p_->slots = std::move(slots);
        for (RealProgram::Step& st : p_->steps) {
            st.a = to[size_t(st.a)];
            st.b = to[size_t(st.b)];
            st.c = to[size_t(st.c)];
        }
        for (int32_t& k : p_->input_slots) k = to[size_t(k)];
        for (int32_t& k : p_->outputs) k = to[size_t(k)];
    }

private:
    bool Fold(const RealProgram::Step& st, double* value) {
        // The caller's floating-point flags are put back afterwards, so folding neither leaves its
        // own faults behind nor wipes out earlier ones.
        std::fexcept_t saved;
        std::fegetexceptflag(&saved, FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        const bool ok = Apply(st, p_->slots.data(), value) && !RaisedDoubleFaults();
        std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
        return ok;
    }

    RealProgram* p_;
    std::map<const double*, int> inputs_;
    std::map<uint64_t, int> constants_;
    std::map<std::tuple<int, int, int, int, int>, int> steps_;
    std::vector<bool> constant_;
    std::vector<int32_t> outs_;  // each step's result slot while building
};

// The formula's result slot, or -1 when it uses what the program does not cover.
int AddFormula(Builder& b, const CompiledExpression& e) {
    // A run skips the steps when no input changed, so a formula whose value can change by itself,
    // through RND or kept state, cannot be part of a program.
    if (e.uses_random || !e.sub_expressions.empty() || (e.flags & kFlagStateful)) return -1;
    if (e.tokens.empty()) return b.Constant(0.0);  // the evaluator's value of no formula
    // Holds slot numbers, not values. For x*2+1 the tokens x 2 * 1 + take it through [x], [x 2],
    // [r1], [r1 1] and [r2], and r2 is the formula's slot.
    std::vector<int> stack;
    for (const ExpressionToken& t : e.tokens) {
        if (t.digital) return -1;
        if (t.pushes) {
            if (t.opcode == kOpRealPointer) stack.push_back(b.Input(t.value.real));
            else if (t.opcode == kOpConstant || t.opcode == kOpDelayConstant)
                stack.push_back(b.Constant(t.value.number));
            else return -1;
            continue;
        }
        if (t.opcode == 35) {  // the real part of a real value
            if (stack.empty()) return -1;
            // The value on top is already real, so it stays in place and needs no step.
            continue;
        }
        Op op;
        if (!OpOf(t.opcode, &op)) return -1;
        const int n = Arity(op);
        // The functions of several arguments carry their count.
        if (n == 3 && t.value.index != 3) return -1;
        if (int(stack.size()) < n) return -1;
        const int base = int(stack.size()) - n;
        const int slot = b.Step(op, t.opcode, stack[size_t(base)], n >= 2 ? stack[size_t(base) + 1] : 0,
                                n >= 3 ? stack[size_t(base) + 2] : 0);
        stack.resize(size_t(base));
        stack.push_back(slot);
    }
    return stack.size() == 1 ? stack[0] : -1;
}

}  // namespace

// All or nothing: one formula that is not covered empties the program and returns false. On
// success outputs[i] is the result slot of formulas[i]; the entries must not be null.
bool BuildRealProgram(const std::vector<const CompiledExpression*>& formulas, RealProgram* program) {
    *program = RealProgram{};
    Builder b(program);
    for (const CompiledExpression* e : formulas) {
        const int slot = AddFormula(b, *e);
        if (slot < 0) {
            *program = RealProgram{};
            return false;
        }
        program->outputs.push_back(slot);
    }
    // Has to follow the last output, since it renumbers the outputs along with the operands.
    b.PlaceResultsLast();
    // Kept for the whole run: no room left over from the growth.
    program->inputs.shrink_to_fit();
    program->input_slots.shrink_to_fit();
    program->slots.shrink_to_fit();
    program->steps.shrink_to_fit();
    program->outputs.shrink_to_fit();
    return true;
}

bool RunRealProgram(RealProgram& p) {
    // Faults left by earlier work are not the formulas', as in the evaluator.
    if (RaisedDoubleFaults()) std::feclearexcept(FE_ALL_EXCEPT);
    double* s = p.slots.data();
    // The flag means that the result slots belong to the values now in the input slots.
    bool same = p.current;
    for (size_t i = 0, n = p.inputs.size(); i < n; ++i) {
        const double x = *p.inputs[i];
        double& slot = s[p.input_slots[i]];
        // Comparing bits lets an unchanged NaN count as the same, where != would force a new pass
        // each time, and still notices 0.0 turning into -0.0.
        if (std::bit_cast<uint64_t>(x) != std::bit_cast<uint64_t>(slot)) {
            slot = x;
            same = false;
        }
    }
    if (!same) {
        // Cleared before the first step: the input slots already hold the new values, so after a
        // failure halfway a second call with the same inputs would otherwise take the half-updated
        // results as good.
        p.current = false;
        // Results fill the last slots in step order: with 5 slots and 2 steps the first step
        // writes slot 3 and the second slot 4.
        double* out = s + (p.slots.size() - p.steps.size());
        // A step's operands are inputs, constants or results of earlier steps, so one forward pass
        // is enough and the steps must not be reordered freely.
        for (const RealProgram::Step& st : p.steps) {
            if (!Apply(st, s, out++)) return false;
        }
        // The floating-point flags stay set once raised, so one check after the loop covers all
        // the steps.
        if (RaisedDoubleFaults()) return false;
        p.current = true;
    }
    // Also reached when nothing was recomputed, so a true return leaves no pending error code in
    // either case.
    MathError().pending_code = 0;
    return true;
}

}  // namespace ob7
