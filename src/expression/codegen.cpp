// The passes after the scan: hidden state slots, the order check, the postfix conversion
// by binding level, and constant folding.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "expression/compiler.h"
#include "expression/compiler_internal.h"
#include "expression/waveform_operators.h"
#include "expression/complex_math.h"
#include "expression/math_error.h"
#include "expression/operator_table.h"
#include "expression/vector_eval.h"

namespace ob7 {

namespace {

// ToPostfix refuses an item once 149 are waiting, so the array is not overrun.
constexpr int kPostfixStackSize = 150;

// The class number is also the binding level in ToPostfix, where the greater number binds tighter.
bool IsBinaryClass(int cls) { return cls >= 2 && cls <= 13 && cls != kClassUnary; }

// The operator rows (and the safe division the compiler inserts) that take two operands.
bool IsBinaryOpcode(int opcode) {
    // The lookup table is filled from the operator rows on the first call. The mask keeps every
    // row's index inside the array, and an opcode outside 0 to 1023 is answered with false.
    static bool binary[1024];
    static bool built = false;
    if (!built) {
        const OperatorRow* rows = OperatorTableRows();
        for (int i = 0; i < OperatorTableSize(); ++i) {
            if (rows[i].syntax == kSynOperator && IsBinaryClass(rows[i].cls)) binary[rows[i].opcode & 1023] = true;
        }
        binary[kOpSafeDivide] = true;
        built = true;
    }
    return opcode >= 0 && opcode < 1024 && binary[opcode];
}

// The closing ')' of the function item at index i (its '(' follows it), or items.size().
size_t MatchingClose(const std::vector<InfixItem>& items, size_t i) {
    // The function's own '(' brings the level to 1, so a nested pair goes to 2 and back, and the
    // ')' that reaches 0 is the one sought.
    int level = 0;
    for (size_t k = i + 1; k < items.size(); ++k) {
        if (items[k].opcode == kOpOpenParen) ++level;
        else if (items[k].opcode == kOpCloseParen && --level == 0) return k;
    }
    return items.size();
}

// Inserts the hidden state operands of every stateful operator before its ')'.
void InsertStateSlots(std::vector<InfixItem>& items) {
    // Runs from the back, so an insertion shifts only items behind i and the indexes still to
    // visit stay right. Inner functions get their slots first, and the outer ')' is then looked up
    // in its new place.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        if (items[i].cls != kClassFunction) continue;
        const int slots = WaveformSlotCount(items[i].opcode);
        if (!slots || i + 1 >= int(items.size()) || items[i + 1].opcode != kOpOpenParen) continue;
        const size_t close = MatchingClose(items, size_t(i));
        // An unclosed function is left alone; CheckOrder fails on it later.
        if (close >= items.size()) continue;
        std::vector<InfixItem> extra;
        for (int s = 0; s < slots; ++s) {
            InfixItem comma;
            comma.opcode = kOpComma;
            comma.cls = kClassComma;
            comma.text = ",";
            comma.inserted = 1;
            comma.position = items[close].position;
            InfixItem slot;
            slot.opcode = kOpStateSlot;
            slot.cls = kClassOperand;
            slot.text = "0.0";
            slot.inserted = 1;
            slot.position = items[close].position;
            extra.push_back(comma);
            extra.push_back(slot);
        }
        items.insert(items.begin() + long(close), extra.begin(), extra.end());
        // The count must include the slots, because it says how many stack entries the function
        // takes. One argument and two slots turn f(x) into f(x,0.0,0.0) with a count of 3.
        items[i].arg_count += slots;
    }
}

// For a vector evaluation, RE, IM, MAG, PH, SUM, DEL, RMS and AVG over a vector operator
// take their vector forms; returns the deepest nesting of those forms.
int MakeVectorForms(std::vector<InfixItem>& items) {
    struct Form {
        int from, to;
    } const forms[] = {{35, 58}, {36, 59}, {37, 60}, {38, 61}, {43, 62}, {44, 63}, {45, 64}, {46, 65}};
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].cls != kClassFunction) continue;
        for (const Form& f : forms) {
            if (items[i].opcode != f.from) continue;
            const size_t close = MatchingClose(items, i);
            // One vector operator anywhere inside the argument is enough, however deeply nested.
            // The new opcode is in no from column, so the remaining forms cannot match the item
            // again.
            for (size_t k = i + 1; k < close; ++k) {
                if (items[k].cls == kClassFunction && IsVectorOpcode(items[k].opcode)) {
                    items[i].opcode = f.to;
                    ranges.push_back({i, close});
                    break;
                }
            }
        }
    }
    int deepest = 0;
    for (const auto& r : ranges) {
        int depth = 0;
        // Each range encloses itself, so a lone form has depth 1 and a form inside another has
        // depth 2; without forms the result is 0.
        for (const auto& outer : ranges) depth += outer.first <= r.first && r.second <= outer.second;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// Operand and operator order, and parenthesis balance.
int CheckOrder(ExpressionCompiler& c, std::vector<InfixItem>& items, const char* source) {
    if (items.empty()) return CompileError(c, 10403, 0, source);
    // The check is a two-state walk: an operand clears the flag, a binary operator or a comma sets
    // it. In "a + b" it goes true, false, true, false, and a flag still set at the end means a
    // missing operand.
    bool operand_expected = true;
    int depth = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        InfixItem& item = items[i];
        const int pos = item.position;
        if (item.cls == kClassOperand) {
            if (!operand_expected) return CompileError(c, 10407, pos, source);
            operand_expected = false;
        } else if (item.cls == kClassFunction) {
            // The flag stays set, so that the '(' after the name is accepted and the argument
            // supplies the operand.
            if (!operand_expected) return CompileError(c, 10407, pos, source);
        } else if (item.opcode == kOpOpenParen) {
            if (!operand_expected) return CompileError(c, 10407, pos, source);
            ++depth;
        } else if (item.opcode == kOpCloseParen) {
            if (--depth < 0) return CompileError(c, 10405, pos, source);
            // Catches "()" as well as "(a+)", since in both the ')' comes while an operand is due.
            if (operand_expected) return CompileError(c, 10403, pos, source);
        } else if (item.cls == kClassComma) {
            if (operand_expected) return CompileError(c, 10403, pos, source);
            operand_expected = true;
        } else if (item.cls == kClassUnary) {
            if (!operand_expected) return CompileError(c, 10407, pos, source);
            if (i + 1 >= items.size() || items[i + 1].opcode == kOpCloseParen) return CompileError(c, 10403, pos, source);
        } else if (IsBinaryClass(item.cls)) {
            if (operand_expected) {
                // A minus where an operand is due becomes the unary one, and the item is rewritten
                // because ToPostfix goes by its class. "a - -b" passes, as the first minus is
                // binary; "- -b" is refused, as the minus before is already unary.
                bool after_minus = i > 0 && items[i - 1].opcode == kOpUnaryMinus;
                if (item.opcode != 103 || after_minus) return CompileError(c, 10403, pos, source);
                item.opcode = kOpUnaryMinus;
                item.cls = kClassUnary;
                if (i + 1 >= items.size() || items[i + 1].opcode == kOpCloseParen)
                    return CompileError(c, 10403, pos, source);
            } else {
                operand_expected = true;
            }
        }
    }
    if (operand_expected) return CompileError(c, 10403, items.back().position, source);
    if (depth != 0) return CompileError(c, 10406, items.back().position, source);
    return 0;
}

ExpressionToken ToToken(const InfixItem& item) {
    ExpressionToken t;
    t.opcode = int16_t(item.opcode);
    t.value = item.value;
    t.text = item.text;
    t.inserted = item.inserted;
    // A function token carries its argument count here; CheckDigitalOperands pops that many
    // entries.
    if (item.cls == kClassFunction) t.value.index = item.arg_count;
    return t;
}

// Orders the items by binding level into the target's token list.
int ToPostfix(ExpressionCompiler& c, const std::vector<InfixItem>& items, const char* source) {
    std::vector<ExpressionToken>& out = c.target->tokens;
    out.reserve(items.size());
    // Holds indexes of items still waiting, operands included; an item leaves when one that binds
    // more loosely arrives. For a+b*c, '+' sends out a, '*' sends out b but not '+', and the end
    // empties the rest, giving a b c * +.
    int stack[kPostfixStackSize];
    int top = 0;
    auto emit = [&](int index) { out.push_back(ToToken(items[index])); };
    for (size_t i = 0; i < items.size(); ++i) {
        const InfixItem& item = items[i];
        // Everything back to the '(' is sent out. A function name lies below that '(' and follows
        // its arguments later, when the next operator or the end pops it.
        if (item.opcode == kOpCloseParen) {
            while (top > 0 && items[stack[top - 1]].opcode != kOpOpenParen) emit(stack[--top]);
            if (top > 0) --top;  // drop the '('
            continue;
        }
        if (item.opcode != kOpOpenParen) {
            const int k = item.cls;
            while (top > 0) {
                const InfixItem& t = items[stack[top - 1]];
                if (t.opcode == kOpOpenParen) break;
                // The power must wait for its right operand. Popping it here would send it out
                // with only the 2 before it; staying, it yields 2 3 - **.
                if (item.opcode == kOpUnaryMinus && t.cls == 13) break;  // 2**-3
                // Equal levels are sent out at once, which makes operators group from the left:
                // a-b-c becomes a b - c -. Unary operators are excepted, since the earlier one
                // still waits for its operand.
                if (t.cls > k || (t.cls == k && !(k == kClassUnary))) emit(stack[--top]);
                else break;
            }
            // The comma's work is done once it has flushed the argument before it; it yields no
            // token.
            if (item.cls == kClassComma) continue;
        }
        if (top >= kPostfixStackSize - 1) return CompileError(c, 10431, item.position, source);
        stack[top++] = int(i);
    }
    while (top > 0) {
        int index = stack[--top];
        if (items[index].opcode != kOpOpenParen) emit(index);
    }
    return 0;
}

// Digital constants and 2-state arguments may only feed '==', '!=' or '~'.
int CheckDigitalOperands(ExpressionCompiler& c, const char* source) {
    std::vector<ExpressionToken>& tokens = c.target->tokens;
    // The loop plays the evaluation through with one mark per stack entry, so each operator sees
    // what kind of operands would reach it.
    std::vector<char> digital;  // per stack entry: fed by a digital constant or argument
    digital.reserve(tokens.size());
    for (ExpressionToken& t : tokens) {
        if (t.opcode == kOpDigitalConst2) t.opcode = kOpDigitalConst;
        t.pushes = IsOperandOpcode(t.opcode) ? 1 : 0;
        t.digital = (t.opcode == kOpDigitalConst || t.opcode == kOpDigitalNode) ? 1 : 0;
        if (t.pushes) {
            digital.push_back(t.opcode == kOpDigitalConst || t.opcode == kOpArgument2State);
            continue;
        }
        int consumed;
        if (t.opcode == kOpUnaryMinus || t.opcode == 104 || t.opcode == 74) consumed = 1;
        else if (IsBinaryOpcode(t.opcode)) consumed = 2;
        else consumed = t.value.index;
        // Keeps the look back inside the stack when a token claims more operands than are there.
        if (consumed > int(digital.size())) consumed = int(digital.size());
        int count = 0;
        for (int k = 0; k < consumed; ++k) count += digital[digital.size() - 1 - k];
        if (count) {
            // Opcodes 95 and 96 need both operands marked, so a single marked one is refused; 104
            // takes its one operand and becomes the digital form.
            bool ok = ((t.opcode == 95 || t.opcode == 96) && count == 2) || t.opcode == 104;
            if (!ok) return CompileError(c, 10424, 0, source);
            if (t.opcode == 104) t.opcode = kOpDigitalNot;
        }
        digital.resize(digital.size() - consumed);
        // An operator's result is unmarked and may feed any other operator.
        digital.push_back(0);
    }
    return 0;
}

}  // namespace

// The opcodes that push a value and take none. CheckDigitalOperands sets pushes from this answer
// and GenerateCode counts operand arrays by it; an operand opcode missing here would be handled as
// a function and pop entries.
bool IsOperandOpcode(int opcode) {
    switch (opcode) {
    case 1: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 29: case 40: case 41: case 79:
    case 132: case 133: case 134: case 161: case 274: case 276: case 280: case 289: case 292: case 296:
    case 321: case 322: case 328: case 385: case 386: case 388: case 516: case 517: case 518: case 553:
    case 576:
        return true;
    default: return false;
    }
}

namespace {

// A folded constant's label, which only names the token: the texts of long folded chains
// are cut at 511 characters.
void SetLabel(ExpressionToken& t, std::string label) {
    constexpr size_t kLongestLabel = 511;
    if (label.size() > kLongestLabel) label.resize(kLongestLabel);
    t.text = label;
}

}  // namespace

// Works on postfix order, so only constants standing next to each other fold. 2*3+1 arrives as 2 3
// * 1 + and shrinks to 6 1 + and then 7; 2*3*x becomes 6 x *, while x*2*3 stays whole because an
// operator separates its constants.
void FoldConstants(CompiledExpression* e) {
    // One pass with the folds made at the tail of the output: a fold result can only
    // combine with what follows it, so this reaches what repeated passes would.
    std::vector<ExpressionToken>& in = e->tokens;
    std::vector<ExpressionToken> out;
    out.reserve(in.size());
    for (ExpressionToken& token : in) {
        out.push_back(std::move(token));
        while (true) {
            const size_t n = out.size();
            if (n >= 2 && out[n - 2].opcode == kOpConstant) {
                const int op = out[n - 1].opcode;
                if (op == 72 || op == 75 || op == 77 || op == kOpUnaryMinus) {
                    // The result replaces the constant in place and the operator is dropped, so
                    // the token keeps its other fields, pushes among them.
                    ExpressionToken& c = out[n - 2];
                    const double x = c.value.number;
                    double v;
                    if (op == 72) v = ExpClamped(x);
                    else if (op == 75) v = Log10Floored(x);  // as the evaluator: no log|x|
                    else if (op == 77) v = std::sqrt(std::fabs(x));
                    else v = -x;
                    SetLabel(c, op == kOpUnaryMinus ? "-" + c.text.str()
                                                    : std::string(OperatorNameByOpcode(op)) + "(" + c.text.str() + ")");
                    c.value.number = v;
                    out.pop_back();
                    continue;
                }
            }
            if (n >= 3 && out[n - 3].opcode == kOpConstant && out[n - 2].opcode == kOpConstant) {
                const int op = out[n - 1].opcode;
                if (op == 68 || op == 100 || op == 101 || op == 102 || op == 103) {
                    ExpressionToken& a = out[n - 3];
                    const double x = a.value.number, y = out[n - 2].value.number;
                    double v;
                    switch (op) {
                    case 68:
                        // A negative base with a fractional exponent has no real power, so it
                        // gives 0 instead of a NaN: (-8)**0.5 folds to 0, while (-2)**3 folds to
                        // -8. The exponent counts as whole only up to 2147483647 in size.
                        if (x < 0.0 && !(std::trunc(y) == y && std::fabs(y) <= 2147483647.0)) v = 0.0;
                        else v = std::pow(x, y);
                        break;
                    case 100: v = x * y; break;
                    case 101: v = x / y; break;
                    case 102: v = x + y; break;
                    default: v = x - y; break;
                    }
                    SetLabel(a, "(" + a.text.str() + out[n - 1].text.str() + out[n - 2].text.str() + ")");
                    a.value.number = v;
                    // Removes the second operand and the operator; the result stays in the first
                    // operand's token.
                    out.resize(n - 2);
                    continue;
                }
            }
            break;
        }
    }
    // The list is kept as long as the expression: no room left over from the folds.
    out.shrink_to_fit();
    in = std::move(out);
}

// The order of the passes matters. The slots go in before the order check and the conversion, so
// they pass through both like written arguments. The digital check comes before folding because it
// sets pushes, which the array count at the end relies on. The first nonzero code ends the work.
int GenerateCode(ExpressionCompiler& c, std::vector<InfixItem>& items) {
    const std::string source(c.source);
    if (c.vector_context && (c.target->flags & kFlagVector)) c.target->stateful_depth = MakeVectorForms(items);
    InsertStateSlots(items);
    if (int r = CheckOrder(c, items, source.c_str())) return r;
    if (int r = ToPostfix(c, items, source.c_str())) return r;
    if (int r = CheckDigitalOperands(c, source.c_str())) return r;
    for (ExpressionToken& t : c.target->tokens) {
        // Each state operand starts from zero.
        if (t.opcode == kOpStateSlot) t.value.slot = ComplexValue{};
    }
    // Only faults of the folding itself count here.
    ResetMathError();
    FoldConstants(c.target);
    if (int r = CheckMathError()) {
        c.error_id = 15003;
        c.error_position = 0;
        return r;
    }
    // A vector evaluation keeps one operand array per pushing token.
    if (c.target->flags & kFlagVector) {
        // Counted after folding, so constants that were merged need no array: 2*3+x has two
        // pushing tokens left.
        bool vector = false;
        int pushing = 0;
        for (const ExpressionToken& t : c.target->tokens) {
            vector |= IsVectorOpcode(t.opcode);
            pushing += t.pushes;
        }
        if (c.vector_context && vector) {
            c.vector_context->operand_array_count = pushing;
            // Cleared before resizing, so no array keeps values from an earlier expression.
            c.vector_context->operand_arrays.clear();
            c.vector_context->operand_arrays.resize(size_t(pushing) + 1);
        } else {
            // Without a vector operator or a context the flag is taken back, and the expression no
            // longer counts as a vector evaluation.
            c.target->flags &= ~kFlagVector;
        }
    }
    return 0;
}

}  // namespace ob7
