#pragma once
// The values of the watch window and the breakpoints of a running analysis: expressions
// compiled against the circuit's present solution (.DEFINE symbols substituted, sign
// runs simplified) for the analysis that runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "expression/expression.h"
#include "foundation/number_format.h"

namespace ob7 {

class ExpressionContext;

// The value of a watch expression as the list shows it: a number in the format's digits
// and style (lower-case suffixes), a digital state for a digital result, "error" when
// the text does not substitute, compile or evaluate. refresh brings the context's values
// up to date first (may be empty).
std::string EvaluateWatchText(ExpressionContext* context, int analysisKind, const std::string& text,
                              const NumberFormatSpec& format, const std::function<void()>& refresh = {});

// The compiled breakpoints of a run: one per breakpoint, disabled ones left uncompiled.
class CompiledBreakpoints {
public:
    // Frees the old set and compiles every enabled breakpoint. A breakpoint that does not
    // compile is disabled (its flag cleared) and reported with its text; 15055 is then
    // returned, which stops the run's start. 0 with no breakpoints.
    int Compile(const std::vector<std::string>& texts, std::vector<uint8_t>& enabled, ExpressionContext* context,
                int analysisKind);
    // True when any compiled breakpoint evaluates without error to a non-zero value.
    bool Evaluate();
    void Free() {
        compiled_.clear();
        context_ = nullptr;
    }
    bool Empty() const;
    // The circuit they were compiled against.
    const ExpressionContext* Context() const { return context_; }

private:
    struct Freed {
        void operator()(CompiledExpression* e) const;
    };
    std::vector<std::unique_ptr<CompiledExpression, Freed>> compiled_;
    const ExpressionContext* context_ = nullptr;
};

}  // namespace ob7
