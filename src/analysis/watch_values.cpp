/*
 * Turns the text of a watch expression into the string shown for it, and keeps a run's breakpoints
 * compiled so that they can be tested again and again. Both paths prepare and compile their text
 * through the same two helpers. A watch text is compiled, evaluated and freed within one call,
 * while breakpoints stay compiled until Free or the next Compile. Evaluate therefore tests only
 * what the last Compile left in the set.
 */
#include "analysis/watch_values.h"

#include <algorithm>

#include "expression/compiler.h"
#include "expression/expression_context.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "sim/engine/run_helpers.h"

namespace ob7 {

namespace {

// The text as the compiler takes it: .DEFINE symbols substituted, sign runs simplified.
// False when the substitution fails.
bool PrepareText(ExpressionContext* context, const std::string& source, std::string& text) {
    text = source;
    if (context) {
        std::string substituted;
        if (context->SubstituteDefines(text, 1, &substituted) != 0) return false;
        text = substituted;
    }
    SimplifySigns(text);
    return true;
}

// Compiles for the analysis, keeping the compiler's messages as the pending message.
int CompileWatchExpression(ExpressionContext* context, int analysisKind, const std::string& text,
                           CompiledExpression* e) {
    const bool digital = context && context->DigitalNodeCount() > 0;
    ExpressionCompiler compiler;
    // The analysis kind is passed as a single bit, so kind 2 gives the mask 4.
    InitExpressionCompiler(&compiler, text, e, 1 << analysisKind,
                           digital ? kKindFlagsWithBusFunctions : kKindFlagsAnalog);
    compiler.context = context;
    compiler.pending_mode = 1;
    return CompileExpression(&compiler);
}

// The last token decides. The empty test must come first, since back() on an empty vector is
// undefined.
bool IsDigitalResult(const CompiledExpression& e) { return !e.tokens.empty() && e.tokens.back().digital != 0; }

}  // namespace

std::string EvaluateWatchText(ExpressionContext* context, int analysisKind, const std::string& source,
                              const NumberFormatSpec& format, const std::function<void()>& refresh) {
    std::string text;
    if (!PrepareText(context, source, text)) return "error";
    CompiledExpression e;
    InitCompiledExpression(&e);
    std::string shown = "error";
    ComplexValue value{};
    if (CompileWatchExpression(context, analysisKind, text, &e) == 0) {
        // Runs after a successful compile and before evaluation, so a text that does not compile
        // costs no refresh.
        if (refresh) refresh();
        if (EvaluateExpression(&e, &value) == 0) {
            if (IsDigitalResult(e)) {
                shown = FormatDigitalValue(0, static_cast<uint32_t>(value.re), MaxCoreIndex(e));
            } else {
                char buffer[kNumberTextSize];
                FormatNumber(buffer, &value.re, format.digits, format.style, kNumLowerCase);
                shown = buffer;
                while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            }
        }
    }
    // The compiler's message was only kept pending; it is dropped here because the caller gets the
    // failure as the text "error".
    ClearPendingMessage();
    FreeExpression(&e);
    return shown;
}

void CompiledBreakpoints::Freed::operator()(CompiledExpression* e) const {
    FreeExpression(e);
    delete e;
}

// Looks at compiled entries, not slots: a set whose breakpoints are all disabled or blank still
// has slots but counts as empty.
bool CompiledBreakpoints::Empty() const {
    return std::none_of(compiled_.begin(), compiled_.end(), [](const auto& e) { return e != nullptr; });
}

int CompiledBreakpoints::Compile(const std::vector<std::string>& texts, std::vector<uint8_t>& enabled,
                                 ExpressionContext* context, int analysisKind) {
    Free();
    context_ = context;
    // Flags added here start at 0, so a text without a flag of its own is disabled. Both vectors
    // keep the index of texts.
    enabled.resize(texts.size());
    compiled_.resize(texts.size());
    int result = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!enabled[i] || texts[i].find_first_not_of(' ') == std::string::npos) continue;
        std::string text;
        if (!PrepareText(context, texts[i], text)) return kMsgInsufficientMemory;
        compiled_[i].reset(new CompiledExpression);
        InitCompiledExpression(compiled_[i].get());
        if (int code = CompileWatchExpression(context, analysisKind, text, compiled_[i].get())) {
            // The slot becomes null, which Evaluate skips, and the loop goes on so that later
            // breakpoints are still compiled.
            compiled_[i].reset();
            enabled[i] = 0;
            ReportMessage("nME", "Breakpoint:", texts[i].c_str(), code);
            ClearPendingMessage();
            result = kMsgReported;
        }
    }
    return result;
}

bool CompiledBreakpoints::Evaluate() {
    for (auto& e : compiled_) {
        if (!e) continue;
        ComplexValue value{};
        // Only the real part counts, and the first hit ends the loop, leaving later breakpoints
        // unevaluated in this call.
        if (EvaluateExpression(e.get(), &value) == 0 && value.re != 0) return true;
    }
    return false;
}

}  // namespace ob7
