#include "app/circuit_optimizer.h"

#include <cstdio>
#include <memory>

#include <strings.h>

#include "analysis/circuit_expression_context.h"
#include "analysis/optimizer.h"
#include "analysis/optimizer_apply.h"
#include "analysis/text_circuit_analysis.h"
#include "analysis_ui/circuit_choices.h"
#include "analysis_ui/optimize_dialog.h"
#include "app/circuit_analysis.h"
#include "app/settings_profile.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/profile.h"
#include "foundation/text_functions.h"
#include "netlist/netlist_circuit.h"
#include "platform/application.h"
#include "plots/analysis_window.h"
#include "plots/go_to_dialogs.h"
#include "plots/performance_functions.h"
#include "plots/plot_view.h"

namespace ob7 {

namespace {

// Compiles a goal or constraint against the circuit of the last compile: performance
// functions measure the plotted curves of the run just made.
int CompileRunExpression(const std::string& text, CompiledExpression* e, int kind) {
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    if (!circuit || !circuit->Context()) return 15055;
    std::string simplified = text;
    SimplifySigns(simplified);
    ExpressionCompiler compiler;
    InitExpressionCompiler(&compiler, simplified, e, (1 << kind) | 0x10 | 0x20, kKindFlagsCurve);
    compiler.context = circuit->Context();
    return CompileExpression(&compiler);
}

// The value of an expression after the run; false when it does not compile or evaluate.
bool EvaluateRunExpression(const std::string& text, int kind, double& value) {
    CompiledExpression e;
    InitCompiledExpression(&e);
    bool ok = CompileRunExpression(text, &e, kind) == 0;
    if (ok) {
        if (AnalysisRun* run = ActiveAnalysisCircuit()->LastRun(); run && run->plot.refreshValues) run->plot.refreshValues();
        ComplexValue v{};
        ok = EvaluateExpression(&e, &v) == 0;
        value = v.re;
    }
    FreeExpression(&e);
    return ok;
}

// The analysis state a search changes: its stepping and Monte Carlo set-up.
struct SavedAnalysisState {
    StepRecord steps[kStepRecords];
    int32_t simultaneous = 0, monteCarloFlags = 0;
    // AC: the frequency range and the flag word with its step method.
    std::string frequencyRange;
    int32_t options = 0;
};

// The X level of a goal that measures a curve at one constant X: "Y_Level(curve, condition,
// N, X)" compiled to exactly its five tokens. False for any other goal.
bool ConstantYLevel(const CompiledExpression& e, double& x) {
    if (e.tokens.size() != 5 || strcasecmp(e.tokens[4].text.c_str(), "Y_Level") != 0) return false;
    const ExpressionToken& level = e.tokens[3];
    if (level.opcode != kOpConstant) return false;
    x = level.value.number;
    return true;
}

// In AC, goals that all read curves at constant X levels need the curves at those
// frequencies only: the Frequency Range becomes their list. "" when they do not.
std::string YLevelFrequencies(const OptimizerSettings& s, int kind) {
    std::string list;
    for (const OptimizerGoalRow& g : s.goals) {
        if (g.method == kGoalNone) continue;
        CompiledExpression e;
        InitCompiledExpression(&e);
        double x = 0;
        const bool constant = CompileRunExpression(g.function, &e, kind) == 0 && ConstantYLevel(e, x);
        FreeExpression(&e);
        if (!constant) return "";
        char number[40];
        std::snprintf(number, sizeof number, "%.16g", x);
        list += (list.empty() ? "" : ",") + std::string(number);
    }
    return list;
}

// The constraints as the last compile of the circuit made them: a search evaluates these
// after each run. Compiled again after every compile of the circuit, whose node values
// and symbols they point at.
struct CompiledConstraints {
    CompiledExpression expression[kOptimizerConstraints];
    bool used[kOptimizerConstraints] = {};
    CompiledConstraints() {
        for (CompiledExpression& e : expression) InitCompiledExpression(&e);
    }
    ~CompiledConstraints() { Free(); }
    void Free() {
        for (int i = 0; i < kOptimizerConstraints; ++i) {
            FreeExpression(&expression[i]);
            used[i] = false;
        }
    }
};

CompiledConstraints& TheConstraints() {
    static CompiledConstraints constraints;
    return constraints;
}

// Compiles every goal that is not None and every constraint against the circuit of the last
// compile; the compiler's message is reported. A constraint is an analysis-time value: its
// .DEFINE and .PARAM names are expanded first. 0, or the field of the first failure: goal
// i + 1, or -(constraint i + 1).
int CompileOptimizerGoals(const OptimizerSettings& s, int kind) {
    auto compiles = [kind](const std::string& text) {
        CompiledExpression e;
        InitCompiledExpression(&e);
        const int code = CompileRunExpression(text, &e, kind);
        FreeExpression(&e);
        if (code) ReportMessage("E", code);
        return code == 0;
    };
    for (int i = 0; i < static_cast<int>(s.goals.size()); ++i) {
        const OptimizerGoalRow& g = s.goals[i];
        if (g.method != kGoalNone && !Trimmed(g.function).empty() && !compiles(g.function)) return i + 1;
    }
    CompiledConstraints& constraints = TheConstraints();
    constraints.Free();
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    for (int i = 0; i < kOptimizerConstraints; ++i) {
        if (Trimmed(s.constraints[i]).empty()) continue;
        if (!circuit || !circuit->Context() ||
            CompileAnalysisExpressionPlain(&constraints.expression[i], s.constraints[i], circuit->Context(), nullptr)) {
            constraints.Free();
            return -(i + 1);
        }
        constraints.used[i] = true;
    }
    return 0;
}

// False when a constraint evaluates without error to 0 after the run just made.
bool ConstraintsHold() {
    CompiledConstraints& constraints = TheConstraints();
    if (TextCircuitAnalysis* circuit = ActiveAnalysisCircuit())
        if (AnalysisRun* run = circuit->LastRun(); run && run->plot.refreshValues) run->plot.refreshValues();
    for (int i = 0; i < kOptimizerConstraints; ++i) {
        if (!constraints.used[i]) continue;
        ComplexValue v{};
        if (EvaluateExpression(&constraints.expression[i], &v) == 0 && v.re == 0) return false;
    }
    return true;
}

// After each compile of the circuit a search makes: the goals and constraints must still
// compile against it; a failure stops the search.
int CheckOptimizerExpressions(const OptimizerSettings& s, int kind) {
    return CompileOptimizerGoals(s, kind) ? 15055 : 0;
}

// --- Apply -------------------------------------------------------------------------------

// False when the circuit does not compile with the values: the compiler reported why, and
// the analysis window closes once the dialog has.
bool ApplyResults(OptimizerSettings& s) {
    CCTDraw* view = ActiveAnalysisCircuitView();
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    if (!view || !circuit || !circuit->Circuit()) return true;
    CircuitDocument& doc = *view->document;
    view->BeginWholeTextUndo("Optimize");
    std::vector<std::string> unwritten;
    const bool changed = ApplyOptimizerResults(s, doc, *circuit->Circuit(), doc.optimizer.format, &unwritten);
    for (const std::string& part : unwritten)
        ReportMessage("sF", 'W', "Apply left the value of %s as it is: the circuit text gives it as an expression, not a number.",
                      part.c_str());
    if (!changed) return true;
    view->OnDocumentChanged();
    if (ReloadActiveAnalysisCircuit() == 0) return true;
    if (platform::Application* app = platform::Application::Instance())
        app->Post([] {
            if (CG2DFrame* window = ActiveAnalysisWindow()) window->OnClose();
        });
    return false;
}

// The call of the performance function the Go To Performance sheet was left on.
std::string PerformanceCall() {
    const PerfFunctionSpec& f = ThePerfFunctionSpec;
    if (f.function < 0 || f.function >= kPerformanceFunctionCount || f.expression.empty()) return "";
    const PerformanceFunctionRow& row = PerformanceFunctionTable[f.function];
    std::string call = std::string(row.name) + "(" + f.expression + "," + (f.condition.empty() ? "1" : f.condition);
    for (int k = 0; k < row.args - 2 && k < 3; ++k) {
        char number[32];
        std::snprintf(number, sizeof number, ",%g", f.args[k]);
        call += number;
    }
    return call + ")";
}

OptimizeDialogHost MakeOptimizeHost(int kind) {
    OptimizeDialogHost host;
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    AnalysisSetup* setup = ActiveAnalysisSetup();
    CCTDraw* view = ActiveAnalysisCircuitView();
    if (!circuit || !setup || !view) return host;
    CircuitDocument* doc = view->document.get();
    host.settings = &doc->optimizer.analyses[kind];
    host.format = &doc->optimizer.format;
    host.documentChanged = [doc, view] {
        doc->modified = true;
        // A schematic saves the set-up in its file, so closing it must ask; a text page
        // keeps it only while it is open.
        if (doc->kind == DOC_SCHEMATIC) view->SetModified(1);
    };
    if (NetlistCircuit* c = circuit->Circuit()) host.choices = MakeStepChoices(ReadCircuitChoices(*c));
    auto saved = std::make_shared<SavedAnalysisState>();
    host.beginSearch = [kind, setup, saved](OptimizerSettings& s) -> int {
        // Every goal and constraint must compile before anything runs.
        if (const int failed = CompileOptimizerGoals(s, kind)) return failed;
        // Stepping and Monte Carlo stay off while the optimizer steps the values itself.
        std::copy(std::begin(setup->steps), std::end(setup->steps), saved->steps);
        saved->simultaneous = setup->simultaneous;
        saved->monteCarloFlags = setup->monteCarloFlags;
        saved->frequencyRange = setup->limits[0];
        saved->options = setup->options;
        if (kind == kAc)
            if (const std::string levels = YLevelFrequencies(s, kind); !levels.empty()) {
                setup->limits[0] = levels;
                setup->options = (setup->options & ~kStepMask) | kStepList;
            }
        setup->simultaneous = 0;
        setup->monteCarloFlags &= ~kMonteCarloOn;
        for (StepRecord& r : setup->steps) r.flags &= ~SF_ENABLED;
        return 0;
    };
    host.endSearch = [kind, setup, saved] {
        TheConstraints().Free();
        std::copy(std::begin(saved->steps), std::end(saved->steps), setup->steps);
        if (kind == kAc) {
            setup->limits[0] = saved->frequencyRange;
            setup->options = saved->options;
        }
        setup->simultaneous = saved->simultaneous;
        setup->monteCarloFlags = saved->monteCarloFlags;
        EndQuietRuns();
    };
    host.searchHost = [kind, setup](OptimizerSettings& s) {
        Optimizer::Host h;
        h.run = [kind, setup, &s](const std::vector<double>& values) {
            size_t k = 0;
            for (int i = 0; i < static_cast<int>(s.params.size()) && i < kStepRecords; ++i) {
                if (!s.params[i].active || k >= values.size()) continue;
                StepVariable v;
                ParseOptimizerParamText(s.params[i].find, v);
                char number[40];
                std::snprintf(number, sizeof number, "%.16g", values[k++]);
                StepRecord& r = setup->steps[i];
                r.flags = static_cast<int32_t>(v.settings & kStepTypeBits) | SF_ENABLED | SF_LIST;
                r.texts[0] = v.name;
                r.texts[1] = v.param;
                r.texts[2] = number;
                r.texts[3] = r.texts[4] = "";
            }
            if (const int code = QuietRunActiveAnalysis()) return code;
            return CheckOptimizerExpressions(s, kind);
        };
        h.goal = [kind, &s](int goal, double& value) { return EvaluateRunExpression(s.goals[goal].function, kind, value); };
        h.constraintsHold = ConstraintsHold;
        return h;
    };
    host.apply = ApplyResults;
    host.pickPerformance = [] {
        CAPDraw* view = ActiveAnalysisView();
        if (!view || !view->HasGraphs()) return std::string();
        GoToSheet sheet(*view, kCmdGoToPerformance);
        if (sheet.DoModal() < 0) return std::string();
        return PerformanceCall();
    };
    return host;
}

}  // namespace

int SerializeOptimizerTolerances(Profile& profile) {
    if (profile.mode == 1) {
        profile.WriteString("TOL", OptimizerTols.tol.c_str());
        profile.WriteString("PERCENTTOL", OptimizerTols.percentTol.c_str());
    } else {
        std::string entry, key, value;
        while (profile.NextEntry(entry)) {
            SplitKeyValue(entry.c_str(), key, value);
            if (strcasecmp(key.c_str(), "TOL") == 0) OptimizerTols.tol = Trimmed(value);
            else if (strcasecmp(key.c_str(), "PERCENTTOL") == 0) OptimizerTols.percentTol = Trimmed(value);
        }
    }
    LoadOptimizerTolerances();
    return 0;
}

void ConnectCircuitOptimizer(CG2DFrame& frame) {
    ConnectOptimizeDialog(frame, [](int kind) { return MakeOptimizeHost(kind); });
}

}  // namespace ob7
