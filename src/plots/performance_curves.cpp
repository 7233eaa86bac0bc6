/*
 * Connects performance expressions to the plotted curves of one plot. ResolveCurveReferences
 * rewrites a compiled expression so that tokens that spell a plotted expression become one token
 * holding a reference, graph * 2 + axis. CurveValue turns such a reference into a single stored
 * value, and EvaluatePerformance hands its curve and the chosen run to CPerfCalc for measuring.
 * The member run decides which run is measured, so a caller that steps through the runs sets it
 * before evaluating.
 */
#include "plots/performance_curves.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression/operator_table.h"
#include "foundation/messages.h"
#include "plots/graph_record.h"
#include "plots/performance_functions.h"

namespace ob7 {

namespace {

// Token by token: same opcode and same value (the private state of stateful operators
// left out, so that equal expressions compare equal).
bool SameToken(const ExpressionToken& a, const ExpressionToken& b) {
    if (a.opcode != b.opcode || a.digital != b.digital) return false;
    // State slots match whatever they hold. Other values are compared bit for bit, and the tokens'
    // texts play no part.
    if (a.opcode == kOpStateSlot) return true;
    return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

struct CurvePattern {
    std::vector<ExpressionToken> tokens;
    int reference = 0;  // graph * 2 + axis
};

}  // namespace

int PlotPerformanceCurves::ResolveCurveReferences(ExpressionContext& context, CompiledExpression* e, int mode) {
    // The plotted curves' expressions, longest first (then by graph, X before Y).
    std::vector<std::pair<std::string, std::string>> texts;
    for (int c = 0; c < data_->plottedCount; ++c) texts.emplace_back(data_->curves[c].xCaption, data_->curves[c].caption);
    if (texts.empty() && curvesBeforeRun) texts = curvesBeforeRun();
    std::vector<CurvePattern> patterns;
    for (int c = 0; c < static_cast<int>(texts.size()); ++c) {
        for (int axis = kXAxis; axis <= kYAxis; ++axis) {
            const std::string& text = axis == kXAxis ? texts[c].first : texts[c].second;
            if (text.empty()) continue;
            CompiledExpression compiled;
            InitCompiledExpression(&compiled);
            ExpressionCompiler cc;
            InitExpressionCompiler(&cc, text, &compiled, kMaskPlot | (1 << kind_), kKindFlagsCurve);
            cc.context = &context;
            cc.pending_mode = 1;
            if (CompileExpression(&cc) == 0 && !compiled.tokens.empty())
                patterns.push_back({compiled.tokens, c * 2 + axis});
            FreeExpression(&compiled);
        }
    }
    // The longer pattern has to go first: with V(1) and V(1)*I(R1) both plotted, replacing V(1)
    // first would break up the tokens of the product. The sort is stable, so of two equal
    // expressions the earlier curve wins.
    std::stable_sort(patterns.begin(), patterns.end(),
                     [](const CurvePattern& a, const CurvePattern& b) { return a.tokens.size() > b.tokens.size(); });
    std::vector<ExpressionToken>& tokens = e->tokens;
    for (const CurvePattern& p : patterns) {
        const size_t n = p.tokens.size();
        for (size_t at = 0; at + n <= tokens.size(); ++at) {
            bool match = true;
            for (size_t k = 0; k < n && match; ++k) match = SameToken(tokens[at + k], p.tokens[k]);
            if (!match) continue;
            std::string spelled;
            for (size_t k = 0; k < n; ++k) spelled += tokens[at + k].text;
            ExpressionToken curve;
            curve.opcode = static_cast<int16_t>(mode);
            curve.pushes = 1;
            curve.value.index = p.reference;
            curve.text = p.reference % 2 ? texts[p.reference / 2].second : texts[p.reference / 2].first;
            // The matched tokens shrink to one, and the scan goes on behind it: with n = 3 at
            // position 2, tokens 2 to 4 become token 2.
            tokens.erase(tokens.begin() + static_cast<long>(at), tokens.begin() + static_cast<long>(at + n));
            tokens.insert(tokens.begin() + static_cast<long>(at), std::move(curve));
        }
    }
    // What is left must not read the simulator's present values.
    if (const ExpressionToken* t = FindPresentValueToken(tokens, context)) {
        // The substitutions made above stay in e when it is refused.
        refusedToken = t->text;
        SetPendingMessage(kMsgVariableRefused, t->text.c_str(), "");
        return kMsgVariableRefused;
    }
    return 0;
}

double PlotPerformanceCurves::CurveValue(int reference, int point) const {
    // Reference 7 is graph 3 and column 1, its Y. A reference outside the present curves reads as
    // 0.
    const int graph = reference / 2;
    if (graph < 0 || graph >= data_->CurveCount()) return 0.0;
    return data_->store.GetPointValue(data_->storeCurves[graph].columns[reference % 2], point);
}

bool PlotPerformanceCurves::CheckPhaseMarginCurve(int reference) {
    const int graph = reference / 2;
    if (graph < 0 || graph >= data_->CurveCount()) return false;
    std::string x = data_->curves[graph].xCaption, y = data_->curves[graph].caption;
    for (char& ch : x) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : y) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Tests the form of this one curve; CheckPhaseMarginArgs looks for its partner when the margin
    // is measured.
    return x == "F" && (y.rfind("DB(", 0) == 0 || y.rfind("PH(", 0) == 0);
}

int PlotPerformanceCurves::EvaluatePerformance(int opcode, int reference, CompiledExpression* condition,
                                               const double* args, int count, double* result) {
    // Has to come first, since it may bring in the points and the run count read below.
    if (beforeEvaluate) beforeEvaluate();
    const int code = opcode - kPerfOpcodeFirst;
    if (code < 0 || code >= kPerformanceFunctionCount) return 15055;
    double numbers[3];
    // Arguments left out take the function's defaults from the table, and those past the third are
    // ignored.
    for (int k = 0; k < 3; ++k) numbers[k] = k < count ? args[k] : PerformanceFunctionTable[code].defaults[k];
    CPerfCalc calc;
    calc.data = data_;
    calc.curve = reference / 2;
    calc.condition = condition;
    // Without a stored run this gives -1, which Evaluate refuses.
    calc.run = run >= 0 ? run : data_->runs.runCount - 1;
    // The value is handed out whatever the code, so a caller must test the code first.
    const int r = calc.Evaluate(code, numbers);
    *result = calc.value;
    return r;
}

}  // namespace ob7
