/*
 * Lists what a text circuit lets a sensitivity calculation vary, and runs that calculation.
 * Lookups run inside deck.WithCompiledCircuit, because parts, model records and symbols are
 * searched in the compiled circuit. For a run, SensitivityCircuit binds the output expressions and
 * variables to that circuit and hands RunSensitivity callbacks that read, write, evaluate,
 * recompile and restore. Component and model variables are written straight through their step
 * variable, while a symbolic write is just recorded until the compile hook applies it and binds
 * everything again. The callbacks point back into the SensitivityCircuit, so it has to outlive the
 * run.
 */
#include "analysis/text_circuit_sensitivity.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "analysis/circuit_expression_context.h"
#include "analysis/source_stepping.h"
#include "analysis/stepping.h"
#include "analysis/text_circuit_analysis.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "netlist/define_table.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_reader.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/independent_sources.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

namespace {

constexpr int kTransientKind = 0;
constexpr int32_t kComponent = 8, kModel = 4, kSymbolic = 0x20;
constexpr int kMsgMissingDefine = 10882;  // "%EMissing identifier in define."

// A symbolic choice also comes out as a component step. SensitivityCircuit keeps that entry as an
// unresolved placeholder, so that steps and choices share one index.
StepVariable StepFor(const SensitivityChoice& c) {
    StepVariable v;
    v.name = c.name;
    v.param = c.parameter;
    v.settings = (c.flags & kModel) ? kStepBitModel : kStepBitComponent;
    return v;
}

// The record that names a model (a device's private copy names its parent's).
const ModelParams* Named(const ModelParams* m) { return m->parent ? m->parent : m; }

// The circuit's analog model records named `name`, with their type; null when none.
const ModelParams* FindNamedModel(const std::string& name, int* type) {
    for (int t = 0; t < ModelTypeCount; ++t) {
        if (ModelTypeRow(t).typeClass != 0) continue;
        for (ModelParams* m : CircuitModels[t])
            if (!Named(m)->scopedName.empty() && strcasecmp(Named(m)->scopedName.c_str(), name.c_str()) == 0) {
                *type = t;
                // The parent is returned rather than the device's private copy, so the caller
                // reads the values of the named record itself.
                return Named(m);
            }
    }
    return nullptr;
}

// An empty limit text means 27 degrees. Otherwise atof takes the leading number, so text that does
// not start with one gives 0.
double AnalysisTemperature(TextCircuitAnalysis& deck) {
    const std::string& text = deck.Setup().limits[TemperatureLimitField(kTransientKind)];
    return text.empty() ? 27.0 : std::atof(text.c_str());
}

// An output expression compiled against the circuit, evaluated at the present solution.
struct CompiledOutput {
    // The compiler keeps a pointer to this expression, which is why Bind holds the struct through
    // a unique_ptr: its address stays put while the vector grows.
    CompiledExpression expression;
    CompiledOutput() { InitCompiledExpression(&expression); }
    ~CompiledOutput() { FreeExpression(&expression); }
};

// The circuit's symbol of that name that a sensitivity can vary: a .DEFINE or .PARAM of
// the circuit (not of a subcircuit) with a value and no arguments. Null when none.
const DefineEntry* SymbolicVariable(const NetlistCircuit& circuit, const std::string& name) {
    const DefineEntry* e = FindDefineByName(circuit.tables, name);
    return e && !e->value.empty() && !e->macroParam ? e : nullptr;
}

}  // namespace

std::vector<std::string> TextCircuitSensitivityNames(TextCircuitAnalysis& deck, int32_t kind) {
    std::vector<std::string> names;
    deck.WithCompiledCircuit(kTransientKind, [&] {
        if (kind == kComponent) {
            for (const NetlistPart& p : deck.Circuit()->parts) {
                if (p.scope != 1) continue;
                // A trial resolve decides the listing: a part appears if the step resolver accepts
                // its "Value" with code 0. The resolved variable is then discarded.
                StepVariable v = StepFor({PartAttr(p, ATTR_PART), "Value", kComponent});
                if (deck.ResolveStepTarget(v) == 0) names.push_back(v.name);
            }
        } else if (kind == kModel) {
            for (int t = 0; t < ModelTypeCount; ++t) {
                // The same filter as in FindNamedModel, so a name listed here can be found again
                // when its parameters are asked for.
                if (ModelTypeRow(t).typeClass != 0) continue;
                for (ModelParams* m : CircuitModels[t]) {
                    const std::string& name = Named(m)->scopedName;
                    if (name.empty()) continue;
                    bool seen = false;
                    // Several records can lead to one model name, as private copies share their
                    // parent's. Case is ignored and the first spelling met is kept, so QN followed
                    // by qn yields QN alone.
                    for (const std::string& n : names) seen = seen || strcasecmp(n.c_str(), name.c_str()) == 0;
                    if (!seen) names.push_back(name);
                }
            }
        } else if (kind == kSymbolic) {
            const NetlistCircuit& c = *deck.Circuit();
            for (const auto& row : c.tables.defines.rows)
                for (const DefineEntry& e : row)
                    if (SymbolicVariable(c, e.name) == &e) names.push_back(e.name);
        }
        return 0;
    });
    return names;
}

std::vector<std::string> TextCircuitSensitivityParameters(TextCircuitAnalysis& deck, int32_t kind,
                                                          const std::string& name, bool all) {
    std::vector<std::string> parameters;
    if (kind == kComponent) {
        // A SPICE source offers its own parameters, as for stepping: its "Value" is the DC
        // value, which the operating point does not use when the source has a waveform.
        // The default is the one that sets its level at the operating point.
        parameters = {"Value"};
        deck.WithCompiledCircuit(kTransientKind, [&] {
            const int part = FindPartByName(*deck.Circuit(), name, 1);
            if (part < 0) return 0;
            for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
                // Ownership is compared by address, so the part must be the element inside the
                // circuit's own vector, not a copy of it.
                if (s->owning_part != &deck.Circuit()->parts[static_cast<size_t>(part)]) continue;
                parameters = SpiceSourceStepNames(*s);
                // With four or more names the one at index 3 is the default; with exactly three, 3
                // > 3 fails and the first name, dc.value, is taken. When all is set the full list
                // stays.
                constexpr size_t kFirstWaveformName = 3;  // after dc.value, ac.magval, ac.phaseval
                if (!all)
                    parameters = {parameters.size() > kFirstWaveformName ? parameters[kFirstWaveformName]
                                                                         : parameters.front()};
            }
            return 0;
        });
        return parameters;
    }
    if (kind == kSymbolic) return {"Value"};
    if (kind != kModel) return parameters;
    deck.WithCompiledCircuit(kTransientKind, [&] {
        int type = 0;
        const ModelParams* m = FindNamedModel(name, &type);
        if (!m) return 0;
        const ModelTypeInfo& row = ModelTypeRow(type);
        // Bounded by both the type's table and the record's own value count, since k indexes the
        // two in parallel.
        for (int k = 0; k < row.paramCount && k < m->values.Size(); ++k) {
            const ModelParamInfo& p = row.params[k];
            if (p.kind != kParamReal) continue;
            const double x = m->values[k].real;
            // A parameter given explicitly at its default value is left out unless all is set,
            // because the test compares values as well as checking that one was given.
            if (all || (IsGiven(x) && x != p.defaultValue.real)) parameters.push_back(p.name);
        }
        return 0;
    });
    return parameters;
}

void DropInvalidSensVariables(TextCircuitAnalysis& deck, std::vector<SensitivityChoice>& variables) {
    deck.WithCompiledCircuit(kTransientKind, [&] {
        // Going backwards means an erase shifts just the entries already checked. The test
        // precedes the decrement, so three entries are visited as 2, 1, 0 and the unsigned index
        // ends the loop without a wrapped access.
        for (size_t i = variables.size(); i-- > 0;) {
            StepVariable v = StepFor(variables[i]);
            // The component and model flags take precedence over the symbolic one. A choice with
            // none of the three is invalid and gets removed.
            const bool valid = (variables[i].flags & (kComponent | kModel))
                                   ? deck.ResolveStepTarget(v) == 0
                                   : (variables[i].flags & kSymbolic) && SymbolicVariable(*deck.Circuit(), v.name);
            if (!valid)
                variables.erase(variables.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return 0;
    });
}

namespace {

// The calculation's view of the circuit: outputs and variables that follow it through the
// compiles a symbolic variable needs, and the model values as compiled.
class SensitivityCircuit {
public:
    SensitivityCircuit(TextCircuitAnalysis& deck, const std::vector<SensitivityChoice>& variables)
        : deck_(deck), choices_(variables) {}

    // Compiles the outputs and resolves the variables against the present circuit. 0 or
    // a message code (after its report for a variable the circuit lacks).
    int Resolve(const std::string (&outputs)[kSensitivityOutputs]) {
        for (int j = 0; j < kSensitivityOutputs; ++j) texts_[j] = outputs[j];
        steps_.clear();
        for (const SensitivityChoice& c : choices_) steps_.push_back(StepFor(c));
        return Bind();
    }

    std::vector<SensitivityOutput> Outputs() {
        std::vector<SensitivityOutput> outs(kSensitivityOutputs);
        // Slot j of the result stays output j even when an earlier text is empty; an empty one
        // keeps its default entry. The callback carries the index instead of an expression
        // pointer, so it finds the new expression after a rebind.
        for (int j = 0; j < kSensitivityOutputs; ++j) {
            if (texts_[j].empty()) continue;
            outs[j].text = texts_[j];
            outs[j].value = [this, j] { return Evaluate(j); };
        }
        return outs;
    }

    std::vector<SensitivityVariable> Variables() {
        std::vector<SensitivityVariable> vars;
        for (size_t i = 0; i < choices_.size(); ++i) {
            SensitivityVariable v;
            v.name = choices_[i].name;
            v.parameter = choices_[i].parameter;
            if (IsSymbolic(choices_[i])) {
                const std::string name = UpperName(choices_[i].name);
                // Reads the override when one is set, otherwise the nominal value that Bind
                // evaluated.
                v.read = [this, name] { return symbols_.count(name) ? symbols_[name] : nominals_[name]; };
                v.write = [this, name](double x) {
                    // Writing the nominal value removes the override, so the circuit's own
                    // definition applies again. With a nominal of 5, writing 5.05 stores it and
                    // asks for a compile; writing 5 then erases it and asks again, since 5 differs
                    // from 5.05. The flag is or-ed so that an unchanged write cannot cancel a
                    // compile another symbol still needs.
                    const auto it = symbols_.find(name);
                    const double old = it != symbols_.end() ? it->second : nominals_[name];
                    if (x == nominals_[name]) symbols_.erase(name);
                    else symbols_[name] = x;
                    compile_ = compile_ || x != old;
                };
            } else {
                // The step is looked up at call time, so after Bind has resolved it again the
                // callback uses the new target.
                v.read = [this, i] { return steps_[i].read(); };
                v.write = [this, i](double x) { steps_[i].write(x); };
            }
            vars.push_back(std::move(v));
        }
        return vars;
    }

    SensitivityHooks Hooks() {
        SensitivityHooks h;
        h.compile = [this]() -> int {
            // Without a changed symbol the present circuit is kept. Otherwise all current
            // overrides are compiled in together, and Bind must follow because expressions, step
            // targets and saved model values belong to the previous compile.
            if (!compile_) return 0;
            compile_ = false;
            if (int code = deck_.CompileWithDefines(kTransientKind, symbols_)) return code;
            return Bind();
        };
        h.restore_model_values = [this] { RestoreModels(); };
        return h;
    }

private:
    static bool IsSymbolic(const SensitivityChoice& c) { return (c.flags & (kComponent | kModel)) == 0; }
    static std::string UpperName(std::string name) {
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return name;
    }

    int Bind() {
        outputs_.clear();
        context_ = std::make_unique<CircuitExpressionContext>(*deck_.Circuit());
        for (int j = 0; j < kSensitivityOutputs; ++j) {
            // An entry is added for an empty text too, which keeps outputs_[j] matched with
            // texts_[j].
            outputs_.push_back(std::make_unique<CompiledOutput>());
            if (texts_[j].empty()) continue;
            ExpressionCompiler compiler;
            InitExpressionCompiler(&compiler, texts_[j], &outputs_[j]->expression, (1 << kTransientKind) | 0x10,
                                   kKindFlagsCurve);
            compiler.context = context_.get();
            if (int code = CompileExpression(&compiler)) return code;
        }
        for (size_t i = 0; i < choices_.size(); ++i) {
            if (IsSymbolic(choices_[i])) {
                const std::string name = UpperName(choices_[i].name);
                // The nominal value is evaluated at the first Bind, before any override exists,
                // and kept through later ones. The symbol's write callback thus compares against a
                // fixed reference.
                if (!nominals_.count(name)) {
                    NetlistCircuit& c = *deck_.Circuit();
                    const DefineEntry* e = SymbolicVariable(c, name);
                    if (!e) {
                        ReportMessage("E", kMsgMissingDefine);
                        return kMsgReported;
                    }
                    // The value as the circuit's texts give it, other symbols substituted.
                    std::string text;
                    if (SubstituteDefines(c.tables, text, e->scope, e->value, true)) return kMsgReported;
                    int code = 0;
                    nominals_[name] = EvalNumberOrExpression(text.c_str(), &code);
                    if (code) {
                        ReportMessage("E", code);
                        return kMsgReported;
                    }
                }
                continue;
            }
            if (int code = deck_.ResolveStepTarget(steps_[i])) {
                ReportMessage("E", code, StepMessageName(steps_[i], code).c_str());
                return kMsgReported;
            }
        }
        // Taken after each successful bind, so the snapshot describes the records of the present
        // compile.
        SaveModels();
        return 0;
    }

    // The context is refreshed first so that the expression sees the present solution. A failed
    // evaluation gives NAN, and of a complex result just the real part is used.
    double Evaluate(int j) {
        context_->Refresh();
        ComplexValue v{};
        return EvaluateExpression(&outputs_[j]->expression, &v) ? NAN : v.re;
    }

    void SaveModels() {
        // The map is keyed by record address, so entries of an earlier compile must go before the
        // new records are stored.
        saved_.clear();
        for (int t = 0; t < ModelTypeCount; ++t)
            for (ModelParams* m : CircuitModels[t]) {
                std::vector<double>& v = saved_[m];
                for (int k = 0; k < m->values.Size(); ++k) v.push_back(m->values[k].real);
            }
    }
    void RestoreModels() {
        for (auto& [m, v] : saved_)
            for (int k = 0; k < m->values.Size() && k < static_cast<int>(v.size()); ++k) m->values[k].real = v[k];
    }

    TextCircuitAnalysis& deck_;
    std::vector<SensitivityChoice> choices_;
    std::string texts_[kSensitivityOutputs];
    std::unique_ptr<CircuitExpressionContext> context_;
    std::vector<std::unique_ptr<CompiledOutput>> outputs_;
    // Parallel to choices_; entries of symbolic choices are not resolved.
    std::vector<StepVariable> steps_;
    // Both maps are keyed by upper-case name, so Rload and RLOAD are one symbol. The first holds
    // nominal values, the second the overrides in force.
    std::map<std::string, double> nominals_, symbols_;
    bool compile_ = false;
    std::map<ModelParams*, std::vector<double>> saved_;
};

}  // namespace

int TextCircuitSensitivity(TextCircuitAnalysis& deck, const std::vector<SensitivityChoice>& variables,
                           const std::string (&outputs)[kSensitivityOutputs], std::vector<SensitivityRow>* rows) {
    // Cleared before compiling, so a failure leaves no rows from an earlier run.
    rows->clear();
    return deck.WithCompiledCircuit(kTransientKind, [&]() -> int {
        SensitivityCircuit circuit(deck, variables);
        if (int code = circuit.Resolve(outputs)) return code;
        return RunSensitivity(circuit.Variables(), circuit.Outputs(), AnalysisTemperature(deck), rows,
                              circuit.Hooks());
    });
}

}  // namespace ob7
