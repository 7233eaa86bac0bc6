// The one-call compile functions around the compiler: analysis-time expressions and
// numeric fields.

#include <cstring>
#include <string>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression/expression_context.h"
#include "expression/plain_arithmetic.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"

namespace ob7 {

namespace {

// Maps the analysis kind to a mask bit: kind 0 gives 1 and kind 2 gives 4. The & 31 keeps the
// shift in range when the kind is negative, which stands for no analysis.
int AnalysisBit(const ExpressionContext& context) {
    int kind = int(context.Run().analysis_kind);
    return 1 << (kind & 31);
}

// Errors from the compiler and from the present-value check are collected in r and shown at a
// single place near the end. The caller therefore sees just 0 or kMsgReported and must not report
// again.
int CompileForAnalysis(CompiledExpression* e, std::string_view text, ExpressionContext* context, void* owner,
                       int32_t extra_mask, bool check_variables) {
    if (!context) context = &NoCircuitContext();
    std::string expanded;
    if (int r = context->SubstituteDefines(text, 1, &expanded)) {
        // A define error (recursion, too complex, too long) has been shown already.
        if (r != kMsgReported) ReportMessage("PE", owner, kMsgInsufficientMemory);
        return kMsgReported;
    }
    SimplifySigns(expanded);
    ExpressionCompiler c;
    InitExpressionCompiler(&c, expanded, e, AnalysisBit(*context) | extra_mask, kKindFlagsAnalog5State);
    c.context = context;
    c.owner_window = owner;
    // Makes CompileError store its message and return kMsgPending, so that the ReportMessage below
    // shows it once, with the owner given here.
    c.pending_mode = 1;
    int r = CompileExpression(&c);
    if (!r && check_variables) {
        if (const ExpressionToken* t = FindPresentValueToken(e->tokens, *context)) {
            // The message quotes the text as the caller gave it, before define expansion, since
            // that is what the user typed.
            SetPendingMessage(13781, t->text.c_str(), std::string(text).c_str());
            r = kMsgPending;
        }
    }
    if (r) {
        ReportMessage("PE", owner, r);
        return kMsgReported;
    }
    return 0;
}

}  // namespace

const ExpressionToken* FindPresentValueToken(const std::vector<ExpressionToken>& tokens, ExpressionContext& context) {
    const RunValues& run = context.Run();
    for (const ExpressionToken& t : tokens) {
        // Pointer operands carry no name, so their address decides: a solution entry counts as a
        // node, and the addresses of time, temp and frequency count as variables.
        const bool node = t.opcode == kOpEquation || (t.opcode == kOpRealPointer && context.IsSolutionEntry(t.value.real));
        const bool variable = t.opcode == kOpRealPointer &&
                              (t.value.real == &run.time || t.value.real == &run.temp || t.value.real == &run.frequency);
        if (node || variable) return &t;
    }
    return nullptr;
}

int CompileAnalysisExpression(CompiledExpression* e, std::string_view text, ExpressionContext* context,
                              void* owner_window) {
    return CompileForAnalysis(e, text, context, owner_window, 0x20, true);
}

int CompileAnalysisExpressionPlain(CompiledExpression* e, std::string_view text, ExpressionContext* context,
                                   void* owner_window) {
    return CompileForAnalysis(e, text, context, owner_window, 0x8, false);
}

int EvaluateNumericText(const char* text, int analysis_mask, int kind_flags, double* value,
                        int* depends_on_variables) {
    // Shortcut for plain numbers and arithmetic: no compilation is run and no variable can be
    // involved. A null text or other kind flags take the full route below.
    if (kind_flags == kKindFlagsAnalog && text && EvaluatePlainArithmetic(text, value)) {
        if (depends_on_variables) *depends_on_variables = 0;
        return 0;
    }
    CompiledExpression e;
    InitCompiledExpression(&e);
    ExpressionCompiler c;
    InitExpressionCompiler(&c, text ? text : "", &e, analysis_mask, kind_flags);
    c.pending_mode = 1;
    int r = CompileExpression(&c);
    ComplexValue v{};
    // From here r holds either the compile or the evaluation error, and both give the value 0.0.
    if (!r) r = EvaluateExpression(&e, &v);
    *value = r ? 0.0 : v.re;
    // Must be read before FreeExpression; the parser collects these upper flag bits from the
    // operator rows it accepted.
    if (depends_on_variables) *depends_on_variables = (e.flags & 0x10000) ? 1 : 0;
    FreeExpression(&e);
    return r;
}

void InstallNumericExpressionEvaluator() { SetNumericExpressionEvaluator(&EvaluateNumericText); }

namespace {

// Numeric fields of the foundation evaluate their expressions here.
const bool kNumericEvaluatorInstalled = [] {
    // Runs during static initialization, so the hook is set without a call from elsewhere.
    InstallNumericExpressionEvaluator();
    return true;
}();

}  // namespace

}  // namespace ob7
