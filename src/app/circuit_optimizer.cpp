#include "app/circuit_optimizer.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include <strings.h>

#include "analysis/circuit_expression_context.h"
#include "analysis/optimizer.h"
#include "analysis/text_circuit_analysis.h"
#include "analysis_ui/circuit_choices.h"
#include "analysis_ui/optimize_dialog.h"
#include "app/circuit_analysis.h"
#include "app/settings_profile.h"
#include "circuit/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/profile.h"
#include "foundation/text_functions.h"
#include "netlist/netlist_circuit.h"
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

std::string FormatValue(const CircuitDocument& doc, double v) {
    const NumberFormatSpec& f = doc.optimizer.format;
    return Trimmed(FormatNumberText(v, f.digits, f.style, 0));
}

// The analysis state a search changes: its stepping and Monte Carlo set-up.
struct SavedAnalysisState {
    StepRecord steps[kStepRecords];
    int32_t simultaneous = 0, monteCarloFlags = 0;
};

// --- Apply -------------------------------------------------------------------------------

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The value text with its first value replaced. Sources keep "DC" ("DC=value rest"); a
// text that does not begin with a number or a braced expression gets the value in front.
std::string ReplaceFirstValue(const std::string& text, const std::string& value, bool source) {
    std::string rest = Trimmed(text);
    if (!source) {
        const size_t blank = rest.find(' ');
        return blank == std::string::npos ? value : value + " " + Trimmed(rest.substr(blank + 1));
    }
    bool dc = false;
    if (rest.size() >= 2 && strncasecmp(rest.c_str(), "DC", 2) == 0) {
        dc = true;
        rest = Trimmed(rest.substr(2));
        if (!rest.empty() && rest[0] == '=') rest = Trimmed(rest.substr(1));
    }
    if (!rest.empty() && rest[0] == '{') {
        const size_t close = rest.find('}');
        rest = close == std::string::npos ? "" : Trimmed(rest.substr(close + 1));
    } else if (!rest.empty() && (std::isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '+' || rest[0] == '-' || rest[0] == '.')) {
        const size_t blank = rest.find(' ');
        rest = blank == std::string::npos ? "" : Trimmed(rest.substr(blank + 1));
    }
    std::string out = (dc ? "DC=" : "") + value;
    return rest.empty() ? out : out + " " + rest;
}

// A deck's part line with its value replaced: the name, two nodes, then the value text.
// False when the part is not a two-node part of a value (R, C, L, V, I).
bool ApplyDeckValue(std::string& text, const std::string& part, const std::string& value) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        const std::vector<std::string> w = Words(line);
        if (!w.empty() && strcasecmp(w[0].c_str(), part.c_str()) == 0) {
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
            if (std::string("RCLVI").find(letter) == std::string::npos || w.size() < 3) return false;
            std::string valueText;
            for (size_t k = 3; k < w.size(); ++k) valueText += (k > 3 ? " " : "") + w[k];
            const std::string replaced = w[0] + " " + w[1] + " " + w[2] + " " +
                                         ReplaceFirstValue(valueText, value, letter == 'V' || letter == 'I');
            text.replace(start, line.size(), replaced);
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A .DEFINE of the symbol is commented out; the new definition goes at the end.
bool ApplyDefine(std::string& text, const std::string& name, const std::string& value) {
    size_t start = 0;
    bool found = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> w = Words(text.substr(start, end - start));
        if (w.size() >= 2 && strcasecmp(w[0].c_str(), ".DEFINE") == 0 && strcasecmp(w[1].c_str(), name.c_str()) == 0) {
            const size_t first = text.find_first_not_of(" \t", start);
            text[first] = '*';
            found = true;
        }
        start = end + 1;
    }
    if (!found) return false;
    AppendLineToText(text, ".define " + name + " " + value);
    return true;
}

void ApplyResults(OptimizerSettings& s) {
    CCTDraw* view = ActiveAnalysisCircuitView();
    if (!view) return;
    CircuitDocument& doc = *view->document;
    view->BeginWholeTextUndo("Optimize");
    bool changed = false;
    for (int i = 0; i < static_cast<int>(s.params.size()) && i < kOptimizerMaxParams; ++i) {
        const OptimizerParamRow& row = s.params[i];
        const std::string find = Trimmed(row.find);
        if (find.empty() || find[0] == '*') continue;
        StepVariable v;
        ParseOptimizerParamText(find, v);
        const std::string value = FormatValue(doc, row.current);
        if (value.empty()) continue;
        if (v.IsSymbolic()) {
            changed |= ApplyDefine(doc.text, v.name, value);
        } else if ((v.settings & kStepBitComponent) && strcasecmp(v.param.c_str(), "VALUE") == 0) {
            if (doc.kind == DOC_SCHEMATIC) {
                for (auto& object : doc.objects) {
                    AttrNode* name = object->FindAttr(ATTR_PART);
                    if (!name || strcasecmp(name->value.c_str(), v.name.c_str()) != 0) continue;
                    AttrNode* old = object->FindAttr(ATTR_VALUE);
                    const bool source = std::toupper(static_cast<unsigned char>(v.name[0])) == 'V' ||
                                        std::toupper(static_cast<unsigned char>(v.name[0])) == 'I';
                    object->SetAttr(ATTR_VALUE, ReplaceFirstValue(old ? old->value : "", value, source));
                    object->attrsChanged = 1;
                    ++doc.changeCount;
                    changed = true;
                }
            } else {
                changed |= ApplyDeckValue(doc.text, v.name, value);
            }
        } else {
            // Model parameters are not applied: the circuit's models stay as written.
            ReportMessage("PsF", nullptr, 'W', "%s",
                          ("The optimized value of '" + find + "' is not written into the circuit: only part values "
                           "and .DEFINE symbols are applied.").c_str());
        }
    }
    if (!changed) return;
    doc.modified = true;
    view->OnDocumentChanged();
    ReloadActiveAnalysisCircuit();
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

OptimizeDialogHost MakeHost(int kind) {
    OptimizeDialogHost host;
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    AnalysisSetup* setup = ActiveAnalysisSetup();
    CCTDraw* view = ActiveAnalysisCircuitView();
    if (!circuit || !setup || !view) return host;
    CircuitDocument* doc = view->document.get();
    host.settings = &doc->optimizer.analyses[kind];
    host.format = &doc->optimizer.format;
    host.documentChanged = [doc] { doc->modified = true; };
    if (NetlistCircuit* c = circuit->Circuit()) host.choices = MakeStepChoices(ReadCircuitChoices(*c));
    auto saved = std::make_shared<SavedAnalysisState>();
    host.beginSearch = [kind, setup, saved](OptimizerSettings& s) -> int {
        // Every goal and constraint must compile before anything runs.
        for (int i = 0; i < static_cast<int>(s.goals.size()); ++i) {
            const OptimizerGoalRow& g = s.goals[i];
            if (g.method == kGoalNone || Trimmed(g.function).empty()) continue;
            CompiledExpression e;
            InitCompiledExpression(&e);
            const int code = CompileRunExpression(g.function, &e, kind);
            FreeExpression(&e);
            if (code) {
                ReportMessage("E", code);
                return i + 1;
            }
        }
        for (int i = 0; i < kOptimizerConstraints; ++i) {
            if (Trimmed(s.constraints[i]).empty()) continue;
            CompiledExpression e;
            InitCompiledExpression(&e);
            const int code = CompileRunExpression(s.constraints[i], &e, kind);
            FreeExpression(&e);
            if (code) {
                ReportMessage("E", code);
                return -(i + 1);
            }
        }
        // Stepping and Monte Carlo stay off while the optimizer steps the values itself.
        std::copy(std::begin(setup->steps), std::end(setup->steps), saved->steps);
        saved->simultaneous = setup->simultaneous;
        saved->monteCarloFlags = setup->monteCarloFlags;
        setup->simultaneous = 0;
        setup->monteCarloFlags &= ~kMonteCarloOn;
        for (StepRecord& r : setup->steps) r.flags &= ~SF_ENABLED;
        return 0;
    };
    host.endSearch = [setup, saved] {
        std::copy(std::begin(saved->steps), std::end(saved->steps), setup->steps);
        setup->simultaneous = saved->simultaneous;
        setup->monteCarloFlags = saved->monteCarloFlags;
        EndQuietRuns();
    };
    host.searchHost = [kind, setup](OptimizerSettings& s) {
        Optimizer::Host h;
        h.run = [setup, &s](const std::vector<double>& values) {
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
            return QuietRunActiveAnalysis();
        };
        h.goal = [kind, &s](int goal, double& value) { return EvaluateRunExpression(s.goals[goal].function, kind, value); };
        h.constraintsHold = [kind, &s] {
            for (const std::string& c : s.constraints) {
                double value = 1;
                if (!Trimmed(c).empty() && EvaluateRunExpression(c, kind, value) && value == 0) return false;
            }
            return true;
        };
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

void AppendLineToText(std::string& text, const std::string& line) {
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    // The last line that is not blank: a deck's .END.
    size_t end = text.find_last_not_of(" \t\r\n");
    if (end != std::string::npos) {
        const size_t start = text.rfind('\n', end);
        const size_t first = start == std::string::npos ? 0 : start + 1;
        const std::vector<std::string> w = Words(text.substr(first, end + 1 - first));
        if (w.size() == 1 && strcasecmp(w[0].c_str(), ".END") == 0) {
            text.insert(first, line + "\r\n");
            return;
        }
    }
    text += line + "\r\n";
}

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
    ConnectOptimizeDialog(frame, [](int kind) { return MakeHost(kind); });
}

}  // namespace ob7
