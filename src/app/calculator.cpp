/*
 * Turns a formula into display text: a formatted number, a digital value or a derivative. The text
 * is cut and upper-cased, passes through the circuit's defines when a circuit is supplied, and
 * then goes either to the differentiator or through compiling, evaluation and formatting. The
 * result format and the history are shared with the calculator window.
 */
#include "app/calculator.h"

#include <cctype>

#include "expression/compiler.h"
#include "expression/derivative.h"
#include "expression/expression.h"
#include "expression/expression_context.h"
#include "expression/math_error.h"
#include "foundation/messages.h"
#include "foundation/number_format.h"
#include "foundation/numbers.h"
#include "foundation/profile.h"
#include "netlist/define_table.h"
#include "sim/engine/run_helpers.h"

namespace ob7 {

std::string CalculatorFormat = "16e";
std::function<CalculatorCircuit()> CalculatorCircuitSource;

// Built on the first call, so the profile code and the window get the same list whichever asks
// first.
CRecentList& CalculatorHistory() {
    static CRecentList history(10, "EXPRESSION_", "DERIVATIVE_", true);
    return history;
}

int SerializeCalculatorHistory(Profile& profile) { return CalculatorHistory().Serialize(profile); }

namespace {

// Used when there is no circuit: bit 3, clear of the bits 1, 2 and 4 that 1 << analysisKind gives
// for kinds 0 to 2.
constexpr int kAnalysisMaskNumeric = 8;

std::string MessageText(int code) {
    char buffer[2000];
    GetMessageText(buffer, sizeof buffer, &code);
    return buffer;
}

std::string FormatPart(double value, const NumberFormatSpec& format) {
    return FormatNumberText(value, format.digits, format.style, 0);
}

}  // namespace

int EvaluateCalculatorText(const std::string& formula, const std::string* variable, std::string& out) {
    out.clear();
    std::string text = formula.substr(0, 200);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ResetMathError();
    // After a run the formula reads the circuit's symbols and its solution.
    const CalculatorCircuit circuit = CalculatorCircuitSource ? CalculatorCircuitSource() : CalculatorCircuit{};
    // Done ahead of the branch below, so a derivative sees the substituted defines too; the
    // 200-character cut applies only to the text before substitution.
    if (circuit.context) {
        std::string substituted;
        if (int code = circuit.context->SubstituteDefines(text, kMainScope, &substituted)) {
            out = code == kMsgSilent ? std::string() : MessageText(code);
            return code;
        }
        text = substituted;
    }
    if (variable) {
        std::string name = *variable;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int code = DifferentiateText(text, &name, &out, nullptr);
        // Text the differentiator left in out wins over the general message for the code.
        if (code && out.empty()) out = code == kMsgSilent ? std::string() : MessageText(code);
        if (out.size() > 400) out.resize(400);
        return code;
    }
    CompiledExpression compiled;
    InitCompiledExpression(&compiled);
    ExpressionCompiler compiler;
    const bool digital = circuit.context && circuit.context->DigitalNodeCount() > 0;
    InitExpressionCompiler(&compiler, text, &compiled,
                           circuit.context ? 1 << circuit.analysisKind : kAnalysisMaskNumeric,
                           digital ? kKindFlagsWithBusFunctions : kKindFlagsAnalog);
    compiler.context = circuit.context;
    compiler.pending_mode = 1;
    int code = CompileExpression(&compiler);
    if (code) {
        out = code == kMsgSilent ? std::string() : MessageText(code);
        FreeExpression(&compiled);
        return code;
    }
    // The present solution must be in the context before the evaluation reads it.
    if (circuit.refresh) circuit.refresh();
    ComplexValue value;
    code = EvaluateExpression(&compiled, &value);
    // Both facts come from the compiled tokens, so they are taken before FreeExpression.
    const bool digitalResult = !compiled.tokens.empty() && compiled.tokens.back().digital != 0;
    const int width = digitalResult ? MaxCoreIndex(compiled) : 0;
    FreeExpression(&compiled);
    if (code) {
        out = MessageText(code);
        return code;
    }
    if (digitalResult) {
        out = FormatDigitalValue(0, static_cast<uint32_t>(value.re), width);
        return 0;
    }
    NumberFormatSpec format;
    format.Set(CalculatorFormat.c_str());
    out = FormatPart(value.re, format);
    if (value.im != 0.0) {
        // A negative imaginary part brings its own minus sign, so only the others need a "+" as
        // separator.
        if (value.im >= 0.0) out += "+";
        out += FormatPart(value.im, format) + "*j";
    }
    return 0;
}

}  // namespace ob7
