#include "analysis/text_circuit_analysis.h"

#include "analysis/proposed_limits.h"
#include "analysis/user_source_run.h"
#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "netlist/compiler/node_names.h"
#include "netlist/parameter_limit_warnings.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/circuit_expression_context.h"
#include "analysis/curve_rows.h"
#include "analysis/operating_point_report.h"
#include "analysis/schematic_operating_point.h"
#include "analysis/model_stepping.h"
#include "analysis/mosfet_stepping.h"
#include "analysis/source_stepping.h"
#include "analysis/state_variables.h"
#include "analysis/tline_stepping.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/message_codes.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/report_sink.h"
#include "foundation/numbers.h"
#include "netlist/define_table.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"
#include "netlist/compiler/compile_error_source.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_reader.h"
#include "netlist/netlist_report.h"
#include "netlist/netlist_text_page.h"
#include "netlist/param_statements.h"
#include "sim/engine/device_lists.h"
#include "sim/analysis/ac_analysis.h"
#include "sim/analysis/transient.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/resistor.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/newton.h"
#include "sim/engine/run_control.h"
#include "sim/engine/run_helpers.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

// Calls `found` on the sine, pulse and user sources in turn until it returns true.
template <class F>
bool FindWaveformSource(F found) {
    for (auto* s : DevicesOf<SineSource>(kSineSourceList))
        if (found(s)) return true;
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList))
        if (found(s)) return true;
    for (auto* s : DevicesOf<UserSource>(kUserSourceList))
        if (found(s)) return true;
    return false;
}

constexpr int kLimitFieldKind = 1;
constexpr int kMsgSourceNotFound = 13530;  // "%ESource not found."
constexpr int kMsgSpiceStepping = 13278;  // "%EError in SPICE stepping."
constexpr int kMsgUnknownModelParameter = 13584;  // "%EUnknown model parameter."
constexpr int kMsgMissingParenthesis = 13582;  // "%EMissing ')'."
constexpr int kMsgSweepFormat = 13583;  // "%EFormat error."
constexpr int kMsgIllegalNodeName = 13561;  // "%EIllegal node name."
constexpr int kNoFieldKind = 3;

// The DC sweep method of a set-up word.
SweepMethod SweepMethodOf(int method) {
    switch (method & kStepMask) {
    case kStepLinear: return SweepMethod::Linear;
    case kStepLog: return SweepMethod::Log;
    case kStepList: return SweepMethod::List;
    default: return SweepMethod::Auto;
    }
}

AcStepMethod AcMethodOf(int flags) {
    switch (flags & kStepMask) {
    case kStepLinear: return AcStepMethod::Linear;
    case kStepLog: return AcStepMethod::Log;
    case kStepList: return AcStepMethod::List;
    default: return AcStepMethod::Auto;
    }
}

std::string Upper(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// NMOS and PMOS models come in four parameter sets each; a model named by its type is
// searched in all of them.
bool SameModelFamily(int t, int type) {
    auto family = [](int m) {
        if (m == kModelNmos || m == kModelNmos4 || m == kModelNmos5 || m == kModelNmos8) return -2;
        if (m == kModelPmos || m == kModelPmos4 || m == kModelPmos5 || m == kModelPmos8) return -3;
        return m;
    };
    return family(t) == family(type);
}

// A limit text as a number (empty: fallback). false after reporting the field.
bool LimitValue(const std::string& text, int field, double fallback, double* value) {
    if (text.empty()) {
        *value = fallback;
        return true;
    }
    int code = 0;
    *value = EvalNumberOrExpression(text.c_str(), &code);
    if (code) ReportRunError(kLimitFieldKind, field, -1, text.c_str(), code);
    return code == 0;
}

// The deck's .OPTIONS statements: each option of the table goes into a working copy of
// the values, which then becomes the option texts, parsed and clamped to their limits.
class DeckOptions : public OptionTargets {
public:
    DeckOptions() : values_(Options) { method = Method; }
    bool Find(const std::string& name, OptionTarget* target) override {
        const int row = FindOption(name);
        if (row < 0) return false;
        const SimulationOptionRow& r = SimulationOptionTable[row];
        target->type = r.type;  // 1 integer, 2 real, 3 flag in both tables
        target->real = r.real ? &(values_.*r.real) : nullptr;
        target->integer = r.integer ? &(values_.*r.integer) : nullptr;
        rows_.push_back(row);
        return true;
    }
    void Apply() const {
        for (int row : rows_) {
            const SimulationOptionRow& r = SimulationOptionTable[row];
            char text[40];
            if (r.real) std::snprintf(text, sizeof text, "%.17g", values_.*r.real);
            else std::snprintf(text, sizeof text, "%d", static_cast<int>(values_.*r.integer));
            OptionTexts[row] = text;
        }
        Method = method;
        ParseSimulationOptions(true);
    }

private:
    SimulationOptionValues values_;
    std::vector<int> rows_;
};

// The circuit whose run names the devices and nodes that failed to converge.
const NetlistCircuit* NamingCircuit = nullptr;

std::string NonConvergentPartName(const void* part) {
    return NamingCircuit && part ? GetScopedPartName(NamingCircuit->tables, *static_cast<const NetlistPart*>(part))
                                 : std::string();
}

constexpr int kMsgNoParts = 10832;  // "The circuit has no parts to simulate."

// A device record's part while the circuit runs: its scoped name, and the file and line of
// its card (a drawn part has no line).
bool RunPartPlace(const void* part, std::string* name, std::string* file, int* line) {
    if (!NamingCircuit) return false;
    const auto& parts = NamingCircuit->parts;
    const auto* p = static_cast<const NetlistPart*>(part);
    if (std::none_of(parts.begin(), parts.end(), [p](const NetlistPart& q) { return &q == p; })) return false;
    *name = GetScopedPartName(NamingCircuit->tables, *p);
    if (p->includeFile >= 0) *file = PartIncludeFile(*NamingCircuit, *p);
    else if (p->scope <= 1) *file = NamingCircuit->page->Title();
    else *file = ScopeFileName(NamingCircuit->tables, p->scope);
    *line = p->object.page >= 0 ? -1 : p->line;
    return !name->empty();
}

// The circuit's own name of the node (a drawn node's label before its number), else the
// first name any scope gives it.
std::string NonConvergentNodeName(int node) {
    if (NamingCircuit) {
        std::string name = GetNodeNameAtPin(*NamingCircuit, node, 0, 1, true);
        if (name.empty()) name = GetNodeNameAtPin2(*NamingCircuit, node, 0, -1, true);
        if (!name.empty()) return name;
    }
    return std::to_string(node);
}

}  // namespace

// What a text circuit without a window answers the netlist reader.
class TextCircuitAnalysis::Services : public NetlistCircuitServices {
public:
    std::string title;
    int kind = -1;
    std::string Title() const override { return title; }
    bool IsSchematic() const override { return false; }
    bool IsModified() const override { return false; }
    int AnalysisKind() const override { return kind; }
    // While a run compiles the circuit again, stepped symbols take their case's value
    // and every other define keeps the value of the run's first compile.
    bool recompiling = false;
    std::map<std::string, double> stepped;           // upper-case name -> value
    std::map<std::pair<std::string, int>, double> kept;  // (name, row) -> evaluated value
    // Stepped model parameters: the records a run's compile makes take their case's value.
    std::vector<SteppedModelValue> steppedModels;
    bool RunInProgress() const override { return recompiling; }
    void ApplyRunCaseToModel(const NetlistCircuitTables& tables, ModelParams& record) override {
        ApplySteppedModelValues(tables, steppedModels, record);
    }
    bool RunCaseDefineValue(const std::string& name, int, std::string* value) const override {
        const auto it = stepped.find(name);
        if (it == stepped.end()) return false;
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", it->second);
        *value = text;
        return true;
    }
    bool RunCaseDefineNumber(const std::string& name, int row, double* value) const override {
        if (const auto it = stepped.find(name); it != stepped.end()) {
            *value = it->second;
            return true;
        }
        const auto it = kept.find({name, row});
        if (it == kept.end()) return false;
        *value = it->second;
        return true;
    }
    int ApplyParamStatement(NetlistCircuitTables& tables, const std::string& text, int scope, const std::string&,
                            int line) override {
        return ob7::ApplyParamStatement(tables, text, scope, StatementOrigin{nullptr, line}, 5);
    }
    void CheckModelParameterLimits(NetlistCircuitTables& tables, int statement, const ModelParams& values) override {
        CheckParameterLimits(tables, statement, values);
    }
};

// A define whose value draws RND: each compile of a run evaluates it again, so that each
// case has its own value.
bool DrawsRandom(const std::string& value) {
    const auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t at = value.find("RND"); at != std::string::npos; at = value.find("RND", at + 1))
        if ((at == 0 || !nameChar(value[at - 1])) && (at + 3 >= value.size() || !nameChar(value[at + 3]))) return true;
    return false;
}

AnalysisSetup AnalysisSetupFromNetlist(const NetlistCircuit& c, int kind) {
    AnalysisSetup s;
    const NetlistAnalysisSetup& a = c.analysis;
    switch (kind) {
    case kTransient: {
        const auto& t = a.transient;
        const std::string limits[] = {t.timeRange, t.maxTimeStep, t.numberOfPoints, t.temperature};
        std::copy(std::begin(limits), std::end(limits), s.limits);
        break;
    }
    case kAc: {
        const auto& ac = a.ac;
        const std::string limits[] = {ac.frequencyRange, ac.numberOfPoints, ac.temperature, "", ac.noiseInput,
                                      ac.noiseOutput};
        std::copy(std::begin(limits), std::end(limits), s.limits);
        break;
    }
    case kDc: {
        const auto& dc = a.dc;
        const std::string limits[] = {dc.range2, dc.name2, dc.range1, dc.name1, dc.numberOfPoints, dc.temperature, ""};
        std::copy(std::begin(limits), std::end(limits), s.limits);
        s.sweep[0] = dc.method1;
        s.sweep[1] = dc.name2.empty() ? 0 : dc.method2;
        break;
    }
    default: return s;
    }
    s.options = a.flags[kind];
    // A deck's transient starts from its operating point unless it asks for UIC.
    if (kind == kTransient && !c.useInitialConditions) s.options |= kFlagOperatingPoint;
    s.temperatureList = a.temperatureList[kind];
    for (const NetlistCurveRow& r : a.rows[kind]) {
        CurveRowRecord row = NewCurveRow();
        row.xExpression = r.x;
        row.yExpression = r.y;
        row.xRange = r.xRange;
        row.yRange = r.yRange;
        row.plotGroup = r.group;
        row.options = r.options;
        row.valueFormat[0] = r.formatX;
        row.valueFormat[1] = r.formatY;
        ApplyCurveStyle(row, DefaultCurveStyle(r.style));
        s.rows.push_back(row);
    }
    return s;
}

void OpenAcAnalysis(AnalysisSetup& setup) {
    ResetAcAnalysisState();
    if (setup.options == 0) setup.options = 120;
}

TextCircuitAnalysis::TextCircuitAnalysis() : services_(std::make_unique<Services>()) {}

TextCircuitAnalysis::~TextCircuitAnalysis() { Close(); }

void TextCircuitAnalysis::OpenText(const std::string& path, std::string text) {
    Close();
    text_ = std::move(text);
    path_ = path;
    services_->title = path;
}

void TextCircuitAnalysis::OpenSchematic(const std::string& path, std::unique_ptr<CircuitDocument> schematic) {
    OpenText(path, SchematicStatementText(*schematic));
    // A schematic keeps its DSP parameters in its file.
    dsp = schematic->dsp;
    schematic_ = std::move(schematic);
}

void TextCircuitAnalysis::TakeKeptDefineValues() {
    if (!keptPending_ || !circuit_) return;
    keptPending_ = false;
    services_->kept.clear();
    const auto& rows = circuit_->tables.defines.rows;
    for (size_t r = 0; r < rows.size(); ++r)
        for (const DefineEntry& e : rows[r])
            if (!DrawsRandom(e.value)) services_->kept[{e.name, static_cast<int>(r)}] = e.evaluated;
}

void TextCircuitAnalysis::FreeCircuit() {
    TakeKeptDefineValues();
    run_.reset();
    context_.reset();
    FreeSimulationState();
    ClearCompiledDevices();
    if (ProcessEnding()) {
        // The exit gives the circuit's records back whole: freeing its many small blocks
        // one by one would only delay the end.
        static_cast<void>(circuit_.release());
        static_cast<void>(page_.release());
        return;
    }
    circuit_.reset();
    page_.reset();
}

void TextCircuitAnalysis::Close() {
    keptPending_ = false;  // no run of this text compiles again
    FreeCircuit();
    path_.clear();
    text_.clear();
    schematic_.reset();
}

int TextCircuitAnalysis::ReadAndCompile(int kind, bool recompile) {
    InstallNumericExpressionEvaluator();
    services_->kind = kind;
    page_ = std::make_unique<BorrowedTextPage>(path_, text_);
    circuit_ = std::make_unique<NetlistCircuit>(*services_, *page_);
    circuit_->statusPrompt = [](const std::string& text) { ShowPrompt(text); };
    circuit_->analysisKind = kind;
    circuit_->runRecompile = recompile;
    // The read applies the .OPTIONS statements: the main circuit's steer the expansion.
    DeckOptions options;
    ClearErrorSource();
    const unsigned long drawnBefore = RandomValuesDrawn();
    int code = schematic_ ? ReadSchematicCircuit(*schematic_, *circuit_, &options) : ReadTextCircuit(*circuit_, &options);
    if (code) {
        if (code != kMsgReported) ReportMessage("E", code);
        // The reader's error place is the line to show.
        MarkLineErrorSource(circuit_->errorFile, circuit_->errorLine);
        return kMsgReported;
    }
    options.Apply();
    optionMaxTimeStep_ = options.maxTimeStep;
    if (!recompile && !keepSetup && schematic_) {
        setup_ = schematic_->analyses[kind];
    } else if (!recompile && !keepSetup) {
        DefaultAnalysisTemperature(*circuit_, Options.tnom);
        ApplyNumberDigits(*circuit_, options.numberDigits);
        setup_ = AnalysisSetupFromNetlist(*circuit_, kind);
        // A deck that names no DC sweep sweeps its first voltage source: a run that
        // starts, where an empty name only stopped with an error.
        if (kind == kDc && setup_.limits[3].empty())
            for (const NetlistPart& p : circuit_->parts)
                if (p.scope == 1 && (p.type == CT_VSPICE || p.type == CT_BATTERY)) {
                    setup_.limits[3] = PartAttr(p, ATTR_PART);
                    break;
                }
        // .OPTIONS MAXTIMESTEP stands in for a missing maximum time step.
        if (kind == kTransient && setup_.limits[1].empty() && options.maxTimeStep > 0) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", options.maxTimeStep);
            setup_.limits[1] = text;
        }
    }
    CompactReadTables(*circuit_);
    compiled_ = {};
    CompileSettings settings = compileSettings;
    settings.smallSignalRequest = smallSignal_;
    if (CompileCircuit(*circuit_, settings, &compiled_)) return kMsgReported;
    if (!circuit_->compileNote.empty()) ShowPrompt(circuit_->compileNote);
    drawsRandom_ = RandomValuesDrawn() != drawnBefore;
    CompactReadTables(*circuit_);
    // Few names are looked up once the parts are built (outputs, sweeps): those build the
    // node trie again, and a run that looks up none does not hold it through the analysis.
    circuit_->nodes.DropTrie();
    // The reader's and the compiler's blocks are free now: given back, not left resident
    // through the run beside its own.
    ReturnFreeHeap();
    // Taken only when a recompile comes: a run that compiles once (a deck of thousands of
    // subcircuit calls has a define for each call's parameter) never holds them twice.
    if (!recompile) keptPending_ = true;
    NodeCount = compiled_.nodeCount;
    context_ = std::make_unique<CircuitExpressionContext>(*circuit_);
    // A transient that names no time range runs long enough to show what the parts do.
    if (!recompile && !keepSetup && kind == kTransient && setup_.limits[0].empty())
        setup_.limits[0] = ProposedTransientRange();
    // An AC run that names no frequencies sweeps around the circuit's corner.
    if (!recompile && !keepSetup && kind == kAc && setup_.limits[0].empty())
        setup_.limits[0] = ProposedFrequencyRange();
    return 0;
}

int TextCircuitAnalysis::ResolveSweepVariable(const std::string& name, int field, SweepVariable& v) {
    v.target = nullptr;
    v.temperature = false;
    v.apply = nullptr;
    v.write = nullptr;
    if (strcasecmp(name.c_str(), "TEMP") == 0) {
        v.temperature = true;
        return 0;
    }
    // A blank name is of no accepted form; the field is pointed at, with no text to show.
    if (name.find_first_not_of(' ') == std::string::npos) {
        ReportRunError(kLimitFieldKind, field, -1, nullptr, kMsgSweepFormat);
        return kMsgReported;
    }
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const size_t open = upper.find('(');
    const size_t blank = upper.find(' ');
    // "PARAM name": a .PARAM symbol of the circuit; the circuit is compiled again for
    // every value.
    if (open == std::string::npos && upper.compare(0, blank, "PARAM") == 0 && blank != std::string::npos) {
        const std::string symbol = upper.substr(upper.find_first_not_of(' ', blank));
        for (const auto& row : circuit_->tables.defines.rows)
            for (const DefineEntry& e : row)
                if (e.name == symbol && !e.functionLike) {
                    v.apply = [this, symbol](double value, bool* rebuilt) {
                        return ApplySweptSymbol(symbol, value, rebuilt);
                    };
                    return 0;
                }
        ReportRunError(kLimitFieldKind, field, -1, name.c_str(), kMsgSourceNotFound);
        return kMsgReported;
    }
    // "TYPE model(parameter)": every record of the model takes the value.
    if (open != std::string::npos) {
        const size_t close = upper.find(')', open);
        if (close == std::string::npos) {
            ReportRunError(kLimitFieldKind, field, -1, name.c_str(), kMsgMissingParenthesis);
            return kMsgReported;
        }
        StepVariable model;
        model.settings = kStepBitModel;
        model.name = upper.substr(0, open);
        while (!model.name.empty() && model.name.back() == ' ') model.name.pop_back();
        model.param = upper.substr(open + 1, close - open - 1);
        const size_t first = model.param.find_first_not_of(' ');
        model.param = first == std::string::npos ? "" : model.param.substr(first, model.param.find_last_not_of(' ') - first + 1);
        if (int code = model.name.find(' ') == std::string::npos ? kMsgSweepFormat : ResolveStepTarget(model)) {
            // The sweep's own words for what the stepping resolver reports: a model of no
            // such type and name is no accepted form, a parameter it lacks is unknown.
            if (code == kMsgStepModelMissing) code = kMsgSweepFormat;
            if (code == kMsgStepParameterUnknown) code = kMsgUnknownModelParameter;
            ReportRunError(kLimitFieldKind, field, -1, name.c_str(), code);
            return kMsgReported;
        }
        v.write = model.write;
        return 0;
    }
    const int part = FindPartByName(*circuit_, name, 1);
    if (part >= 0) {
        const void* p = &circuit_->parts[part];
        for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
            if (s->owning_part == p) {
                v.target = &s->dc_value;
                return 0;
            }
        // The waveform sources stand at the swept value in place of their waveform.
        auto hold = [&](auto* s) {
            if (s->owning_part != p) return false;
            v.target = &s->value;
            return true;
        };
        if (FindWaveformSource(hold)) return 0;
    }
    ReportRunError(kLimitFieldKind, field, -1, name.c_str(), kMsgSourceNotFound);
    return kMsgReported;
}

// Limit field i as a run evaluates it: the circuit's .PARAM and .DEFINE symbols
// substituted. The names (AC noise input and output, DC sweep variables) stay as written.
std::string TextCircuitAnalysis::LimitFieldText(int kind, int field) {
    const std::string& text = setup_.limits[field];
    const bool name = (kind == kAc && field >= 4) || (kind == kDc && (field == 1 || field == 3));
    std::string out;
    if (name || !circuit_ || text.empty() || SubstituteDefines(circuit_->tables, out, 1, text, true)) return text;
    return out;
}

int TextCircuitAnalysis::ApplySweptSymbol(const std::string& name, double value, bool* rebuilt) {
    sweptSymbols_[name] = value;
    if (int code = run_->RecompileForCase()) return code;
    *rebuilt = true;
    // The other variable's source is a new record too: it takes its present value again.
    for (SweepVariable* v : {&sweep_.variable1, &sweep_.variable2}) {
        if (!v->target) continue;
        const std::string& other = v == &sweep_.variable1 ? setup_.limits[3] : setup_.limits[1];
        if (int code = ResolveSweepVariable(other, v == &sweep_.variable1 ? 3 : 1, *v)) return code;
        *v->target = v->value;
    }
    return ApplyTransmissionLineValues(*circuit_);
}

int TextCircuitAnalysis::PrepareNoise(AcSettings& s) {
    // A noise run when the curves read ONOISE or INOISE (and nothing that cannot go with them).
    std::vector<std::pair<uint32_t, uint32_t>> masks;
    for (const AnalysisCurve& c : run_->plot.curves)
        masks.push_back({static_cast<uint32_t>(AnalysisVariableMask(*c.expression[kAxisX])),
                         static_cast<uint32_t>(AnalysisVariableMask(*c.expression[kAxisY]))});
    int reports = 0;
    s.noise = CheckNoiseCurves(masks, &reports) != 0;
    if (reports) return kMsgReported;
    if (!s.noise) return 0;
    // "Noise Input": the input source; "Noise Output": a node, or two nodes "plus,minus".
    if (int code = ResolveNoiseInput(s)) return code;
    const std::string& output = setup_.limits[5];
    const size_t comma = output.find(',');
    // Each output name on its own, so that the message shows the one that is wrong.
    auto node = [&](const std::string& name) {
        const int n = FindNodeByName(*circuit_, name, 1);
        if (n < 0) ReportRunError(kNoFieldKind, 0, -1, name.c_str(), kMsgIllegalNodeName);
        return n;
    };
    const int plus = node(output.substr(0, comma));
    if (plus < 0) return kMsgReported;
    const int minus = comma == std::string::npos ? 0 : node(output.substr(comma + 1));
    if (minus < 0) return kMsgReported;
    s.noise_output_plus = plus;
    s.noise_output_minus = minus;
    return 0;
}

int TextCircuitAnalysis::ResolveNoiseInput(AcSettings& s) {
    const int part = FindPartByName(*circuit_, setup_.limits[4], 1);
    const void* p = part >= 0 ? static_cast<const void*>(&circuit_->parts[part]) : nullptr;
    for (auto* source : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (p && source->owning_part == p) {
            s.noise_input_plus = source->positive;
            s.noise_input_minus = source->negative;
            s.noise_input_magnitude = source->ac_magnitude != 0 ? source->ac_magnitude : 1.0;
            return 0;
        }
    // The waveform sources excite the AC run with 1.
    auto input = [&](auto* source) {
        if (!p || source->owning_part != p) return false;
        s.noise_input_plus = source->positive;
        s.noise_input_minus = source->negative;
        s.noise_input_magnitude = 1.0;
        return true;
    };
    if (FindWaveformSource(input)) return 0;
    ReportRunError(kLimitFieldKind, 4, -1, setup_.limits[4].c_str(), kMsgSourceNotFound);
    return kMsgReported;
}

namespace {

// Counts the points an AC or DC run hands over: its solutions, for the batch log.
class CountingSink : public PointSink {
public:
    CountingSink(PointSink& to, long* count) : to_(to), count_(count) {}
    int AcceptPoint(double x) override {
        ++*count_;
        return to_.AcceptPoint(x);
    }
    bool CurveValue(double* y, double* y_span) override { return to_.CurveValue(y, y_span); }

private:
    PointSink& to_;
    long* count_;
};

}  // namespace

namespace {
constexpr int kRunOptionShift = 8;
}  // namespace

void TextCircuitAnalysis::ApplyCommandLineDataMode() {
    const int mode = commandLineDataMode;
    if (!(mode & 11)) return;
    const int option = (mode & 2) ? 1 : (mode & 1) ? 2 : 0;  // Save, Retrieve, Normal
    setup_.options = (setup_.options & ~(3 << kRunOptionShift)) | (option << kRunOptionShift);
}

RunOption TextCircuitAnalysis::RunOptionOfSetup() const {
    const int option = (setup_.options >> kRunOptionShift) & 3;
    return option == 1 ? RunOption::Save : option == 2 ? RunOption::Retrieve : RunOption::Normal;
}

int TextCircuitAnalysis::OpenDataFile(int kind, int checkValue) {
    const RunOption option = RunOptionOfSetup();
    if (option == RunOption::Normal || dataFile_.open) return 0;
    // The record's layout follows the compiled circuit's equations.
    EquationCount = NumberBranchEquations();
    const std::string name = SimulationDataFileName(path_, kind, false);
    const bool probe = probeSaveType != 0;
    const int saveType = probe ? probeSaveType : kSaveAll;
    int code = OpenSimulationDataFile(dataFile_, name, option, kind, saveType, checkValue, probe);
    if (code == kMsgReported && option == RunOption::Retrieve) {
        // A file that does not fit: this run saves a new one.
        setup_.options = (setup_.options & ~(3 << kRunOptionShift)) | (1 << kRunOptionShift);
        code = OpenSimulationDataFile(dataFile_, name, RunOption::Save, kind, saveType, checkValue, probe);
    }
    // A saved run keeps every device's terminal currents, not only those its curves read:
    // a replay may plot any of them.
    if (!code && dataFile_.open && dataFile_.option == RunOption::Save) SetDeviceListFlags(2);
    return code;
}

int TextCircuitAnalysis::SolveCase(int kind, const RunCase& c, PointSink& out) {
    // Stepping and tolerances may have changed the lines' models: the lines' own values win.
    if (int code = ApplyTransmissionLineValues(*circuit_)) return code;
    ClearUserSourceData();
    if (int code = CheckUserSourceFiles(kind, setup_.limits[3], std::filesystem::path(path_).parent_path().string()))
        return code;
    CountingSink counted(out, &accepted_);
    PointSink& sink = kind == kTransient ? out : counted;
    std::string limits[7];
    for (int i = 0; i < 7; ++i) limits[i] = LimitFieldText(kind, i);
    // A count that does not evaluate is the user's to mend, not a default's to hide.
    const int countField = kind == kTransient ? 2 : kind == kAc ? 1 : 4;
    int countCode = 0;
    const int points = LimitCount(limits[countField].c_str(), &countCode);
    if (countCode) {
        ReportRunError(kLimitFieldKind, countField, -1, limits[countField].c_str(), countCode);
        return kMsgReported;
    }
    NodeCount = compiled_.nodeCount;
    UseInitialConditions = circuit_->useInitialConditions ? 1 : 0;
    int result = 0;
    if (kind == kTransient) {
        TransientSettings s;
        double tmax = 0, tmin = 0;
        int count = 0;
        if (int code = ParseLimitNumbers(limits[0].c_str(), &tmax, &tmin, nullptr, &count)) {
            ReportRunError(kLimitFieldKind, 0, -1, limits[0].c_str(), code);
            return kMsgReported;
        }
        s.tmax = tmax;
        s.tmin = tmin;
        if (!LimitValue(limits[1], 1, 0.0, &s.max_step)) return kMsgReported;
        s.option_max_step = optionMaxTimeStep_;
        s.points = points;
        s.temperature = c.temperature;
        s.operating_point = (setup_.options & kFlagOperatingPoint) != 0;
        s.operating_point_only = (setup_.options & kFlagOperatingPointOnly) != 0;
        s.gmin_stepping = runPreferences.gminStepping;
        s.convergence_assist = runPreferences.convergenceAssist;
        s.keep_state = StateVariablesOf(setup_.options) == kStateVariablesLeave;
        s.read_state = StateVariablesOf(setup_.options) == kStateVariablesRead;
        s.load_operating_point = circuit_->loadOperatingPoint;
        for (const TrEntry& e : circuit_->trTable) s.max_step_table.push_back({e.time, e.maxStep});
        if (int code = OpenDataFile(kind, 0)) return code;
        s.data_file = dataFile_.open ? &dataFile_ : nullptr;
        s.breakpoints.imports = [this] { return run_->plot.AddImportEvents(); };
        s.breakpoints.expressions = [this] { return run_->plot.AddExpressionBreakpoints(); };
        RewindUserSources();
        result = RunTransientAnalysis(s, sink);
        rejected_ += Transient.rejected;
        accepted_ += Transient.AcceptedPoints();
        transientIterations_ += Transient.iterations;  // the time steps' own Newton iterations
        assistStepTooSmall_ = assistStepTooSmall_ || Transient.step_too_small;
        assistLevel_ = std::max(assistLevel_, Transient.assist_level);
    } else if (kind == kAc) {
        AcSettings s;
        s.frequency_range = limits[0];
        s.points = points;
        s.temperature = c.temperature;
        s.method = AcMethodOf(setup_.options);
        if (!LimitValue(limits[3], 3, 0.0, &s.max_change_percent)) return kMsgReported;
        s.circuit_changed = true;
        s.retry_operating_point = run_ && run_->monteCarloActive;
        s.gmin_stepping = runPreferences.gminStepping;
        s.read_state = StateVariablesOf(setup_.options) == kStateVariablesRead;
        s.load_operating_point = circuit_->loadOperatingPoint;
        if (int code = PrepareNoise(s)) return code;
        if (int code = OpenDataFile(kind, s.noise ? 1 : 0)) return code;
        s.data_file = dataFile_.open ? &dataFile_ : nullptr;
        result = RunAcAnalysis(s, sink);
    } else {
        sweep_ = DcSweepSettings{};
        sweptSymbols_.clear();
        const int methods[2] = {setup_.sweep[0], setup_.sweep[1]};
        const std::string names[2] = {limits[3], limits[1]};
        const std::string ranges[2] = {limits[2], limits[0]};
        SweepVariable* vars[2] = {&sweep_.variable1, &sweep_.variable2};
        for (int i = 0; i < 2; ++i) {
            SweepVariable& v = *vars[i];
            if (i == 1 && (methods[1] == 0 || names[1].empty())) {
                v.method = SweepMethod::None;
                continue;
            }
            v.method = SweepMethodOf(methods[i]);
            if (ResolveSweepVariable(names[i], i == 0 ? 3 : 1, v)) return kMsgReported;
            const int field = i == 0 ? 2 : 0;
            if (v.method == SweepMethod::List) {
                int error = 0;
                v.list = ParseNumberArray(ranges[i].c_str(), &error);
                if (error) {
                    ReportRunError(kLimitFieldKind, field, -1, ranges[i].c_str(), error);
                    return kMsgReported;
                }
            } else if (int code = ParseLimitNumbers(ranges[i].c_str(), &v.to, &v.from, &v.step, nullptr)) {
                ReportRunError(kLimitFieldKind, field, -1, ranges[i].c_str(), code);
                return kMsgReported;
            }
        }
        sweep_.temperature = c.temperature;
        sweep_.gmin_stepping = runPreferences.gminStepping;
        sweep_.convergence_assist = runPreferences.convergenceAssist;
        if (!LimitValue(limits[6], 6, 1.0, &sweep_.max_change_percent)) return kMsgReported;
        if (int code = OpenDataFile(kind, 0)) return code;
        sweep_.data_file = dataFile_.open ? &dataFile_ : nullptr;
        result = RunDcSweep(sweep_, sink);
    }
    return result;
}

int TextCircuitAnalysis::CompileWithDefines(int kind, const std::map<std::string, double>& values,
                                            const std::vector<SteppedModelValue>& models) {
    TakeKeptDefineValues();
    services_->stepped = values;
    services_->steppedModels = models;
    FreeSimulationState();
    ClearCompiledDevices();
    context_.reset();
    circuit_.reset();
    page_.reset();
    services_->recompiling = true;
    const int code = ReadAndCompile(kind, true);
    services_->recompiling = false;
    return code;
}

int TextCircuitAnalysis::Recompile(int kind, const StepSet& steps) {
    std::map<std::string, double> stepped;
    std::vector<SteppedModelValue> models;
    for (const StepVariable& v : steps.variables) {
        if (v.active && !v.modelName.empty()) models.push_back({v.modelName, v.param, v.current, v.throughAko});
        if (!v.active || !v.IsSymbolic()) continue;
        std::string name = v.name;
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        stepped[name] = v.current;
    }
    for (const auto& [name, value] : sweptSymbols_) stepped[name] = value;
    // The curves keep reading the old circuit's slots until they are compiled again.
    std::unique_ptr<CircuitExpressionContext> previous = std::move(context_);
    if (int code = CompileWithDefines(kind, stepped, models)) return code;
    run_->plot.context = context_.get();
    return run_->plot.RecompileCurves();
}

int TextCircuitAnalysis::SampleSymbols(int kind, MonteCarloSampler& sampler) {
    // Around the values of the run's first compile: a run's compile takes the sample.
    TakeKeptDefineValues();
    std::map<std::string, double> sampled;
    const auto& rows = circuit_->tables.defines.rows;
    for (size_t r = 0; r < rows.size(); ++r)
        for (const DefineEntry& e : rows[r]) {
            const ModelTolerance& t = e.Tolerance();
            if (e.ToleranceText().empty() || t.lot == 0) continue;
            const auto nominal = services_->kept.find({e.name, static_cast<int>(r)});
            if (nominal == services_->kept.end()) continue;
            const int shared = t.lotSet == 0xFF ? -1 : t.lotSet;
            sampled[e.name] = sampler.Sample(nominal->second, t.lot, t.lotDistribution, shared, 0);
        }
    if (sampled.empty()) return 0;
    std::unique_ptr<CircuitExpressionContext> previous = std::move(context_);
    if (int code = CompileWithDefines(kind, sampled)) return code;
    run_->plot.context = context_.get();
    return run_->plot.RecompileCurves();
}

int TextCircuitAnalysis::ResolveModelStep(StepVariable& v, int type, const std::string& model, bool throughAko) {
    if (v.param.find_first_not_of(' ') == std::string::npos) return kMsgStepParameterMissing;
    // Every record that follows the model steps together: the model's own, the per-device
    // copies made from it, and those of its AKO models that take the parameter from it.
    std::vector<double*> targets;
    bool modelFound = false;
    int steppedType = -1, index = -1;
    for (int t = 0; t < ModelTypeCount; ++t) {
        if (type >= 0 && !SameModelFamily(t, type)) continue;
        for (ModelParams* m : CircuitModels[t]) {
            const ModelParams* named = m->parent ? m->parent : m;
            modelFound = modelFound || strcasecmp(named->scopedName.c_str(), model.c_str()) == 0;
            const int k = FindModelParam(t, v.param.c_str());
            if (k < 0 || k >= m->values.Size() || !ModelRecordFollows(circuit_->tables, *m, model, k, throughAko))
                continue;
            if (ModelTypeRow(t).params[k].kind != kParamReal) return kMsgStepNotSteppable;
            targets.push_back(&m->values[k].real);
            steppedType = t, index = k;
        }
    }
    // A model that no part uses itself may still lend its values through AKO.
    for (const ModelStatement& m : circuit_->tables.models) {
        const std::string name = MakeScopedName(circuit_->tables, m.name, m.scope);
        modelFound = modelFound || strcasecmp(name.c_str(), model.c_str()) == 0;
    }
    if (!modelFound) return kMsgStepModelMissing;
    if (targets.empty()) return kMsgStepParameterUnknown;
    v.modelName = Upper(model);
    v.throughAko = throughAko;
    v.read = [targets] { return *targets.front(); };
    v.write = [targets](double x) {
        for (double* p : targets) *p = x;
    };
    v.needsCompile = [steppedType, index](double oldValue, double newValue) {
        return StepChangeNeedsCompile(steppedType, index, false, oldValue, newValue);
    };
    return 0;
}

int TextCircuitAnalysis::ResolveStepTarget(StepVariable& v) {
    v.modelName.clear();
    if (v.IsSymbolic()) {
        const std::string name = Upper(v.name);
        for (const auto& row : circuit_->tables.defines.rows)
            for (const DefineEntry& e : row)
                if (e.name == name) return 0;
        return kMsgStepDefineMissing;
    }
    if (v.settings & kStepBitModel) {
        // The name is "TYPE model" as the Stepping dialog lists it, or the bare model name.
        const size_t blank = v.name.find(' ');
        const int type = blank == std::string::npos ? -1 : FindModelType(Upper(v.name.substr(0, blank)).c_str());
        return ResolveModelStep(v, type, type < 0 ? v.name : v.name.substr(blank + 1), true);
    }
    const int part = FindPartByName(*circuit_, v.name, 1);
    if (part < 0) return kMsgStepComponentMissing;
    // A model parameter of the part's model.
    const NetlistPart& named = circuit_->parts[part];
    const std::string model = PartAttr(named, ATTR_MODEL);
    const bool modelParam = !v.param.empty() && strcasecmp(v.param.c_str(), "Value") != 0 &&
                            strncasecmp(v.param.c_str(), "value.", 6) != 0;
    if (modelParam && model.find_first_not_of(' ') != std::string::npos)
        return ResolveModelStep(v, -1, MakeScopedName(circuit_->tables, Upper(model), named.scope), false);
    const bool value = v.param.empty() || strcasecmp(v.param.c_str(), "Value") == 0;
    const NetlistPart* p = &named;
    double* target = nullptr;
    if (p && !value) {
        // A MOSFET's instance parameters ("value.w", ...) and a transmission line's own
        // values ("value.td", "value.len", ...).
        if (strncasecmp(v.param.c_str(), "value.", 6) == 0) {
            for (auto* m : DevicesOf<MosfetInstance>(kMosfetList))
                if (m->owning_part == p) return ResolveMosfetStep(*m, v);
            if (LineOwnValues line; FindLineOwnValues(part, &line)) return ResolveLineStep(part, v);
        }
        // A SPICE source's own parameters: "dc.value", "ac.magval", its waveform's.
        for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
            if (s->owning_part == p) {
                target = SpiceSourceStepTarget(*s, v.param);
                if (!target) return kMsgSpiceStepping;
            }
        p = nullptr;
    }
    for (auto* r : DevicesOf<Resistor>(kResistorList))
        if (p && r->owning_part == p) target = &r->working_value;
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList))
        if (p && c->owning_part == p) target = &c->working_value;
    for (auto* l : DevicesOf<Inductor>(kInductorList))
        if (p && l->owning_part == p) target = &l->nominal;
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (p && s->owning_part == p) target = &s->dc_value;
    if (!target) return kMsgStepComponentMissing;
    v.target = target;
    v.read = [target] { return *target; };
    v.write = [target](double x) { *target = x; };
    return 0;
}

namespace {

// The deck's options hold for its own runs; the global settings come back after.
// The options Convergence Assist changed, as their texts: ITL4 after a time step that
// became too small, ITL1 at the first level, ITL1, PIVREL and GMIN at the second.
std::vector<OptionValueText> AssistedOptionTexts(bool stepTooSmall, int level) {
    std::vector<const char*> names;
    if (stepTooSmall) names.push_back("ITL4");
    if (level >= 1) names.push_back("ITL1");
    if (level >= 2) {
        names.push_back("PIVREL");
        names.push_back("GMIN");
    }
    std::vector<OptionValueText> texts;
    for (const char* name : names) {
        const SimulationOptionRow& row = SimulationOptionTable[FindOption(name)];
        char value[40];
        if (row.type == kOptionReal) std::snprintf(value, sizeof value, "%g", Options.*row.real);
        else std::snprintf(value, sizeof value, "%d", static_cast<int>(Options.*row.integer));
        texts.push_back({name, value});
    }
    return texts;
}

struct RestoreOptions {
    std::vector<std::string> texts{std::begin(OptionTexts), std::end(OptionTexts)};
    int32_t method = Method;
    ~RestoreOptions() {
        std::copy(texts.begin(), texts.end(), std::begin(OptionTexts));
        Method = method;
        ParseSimulationOptions(true);
    }
};

}  // namespace

int TextCircuitAnalysis::CompileAndUse(int kind, bool smallSignal, const std::function<int()>& use) {
    RestoreOptions restore;
    // A solve borrowed outside the analysis' own runs (Dynamic DC, transfer function,
    // sensitivity) leaves the engine's analysis kind as it found it.
    struct KeepAnalysisKind {
        int32_t kind = AnalysisKind;
        ~KeepAnalysisKind() { AnalysisKind = kind; }
    } keepKind;
    FreeCircuit();
    struct Request {
        bool& flag;
        ~Request() { flag = false; }
    } request{smallSignal_};
    smallSignal_ = smallSignal;
    if (int code = ReadAndCompile(kind, false)) return code;
    return use();
}

int TextCircuitAnalysis::WithCompiledCircuit(int kind, const std::function<int()>& use) {
    return CompileAndUse(kind, true, use);
}

int TextCircuitAnalysis::Compile(int kind) {
    return CompileAndUse(kind, false, [] { return 0; });
}

int TextCircuitAnalysis::RunAnalysis(int kind) {
    iterations_ = rejected_ = accepted_ = transientIterations_ = 0;
    assistedOptions_.clear();
    assistStepTooSmall_ = false;
    assistLevel_ = 0;
    const long iterationsBefore = TotalIterations;
    RestoreOptions restore;
    FreeCircuit();
    if (int code = ReadAndCompile(kind, false)) return code;
    // A deck without parts and without a curve of its own (an empty file) has nothing to
    // run: that is the cause to name, not a curve left unchosen.
    const auto plotted = [](const CurveRowRecord& r) {
        return r.plotGroup >= '1' && r.plotGroup <= '9' && r.yExpression.find_first_not_of(' ') != std::string::npos;
    };
    if (circuit_->parts.empty() && std::none_of(setup_.rows.begin(), setup_.rows.end(), plotted)) {
        ReportMessage("dE", circuit_->tables.services->ReportOwner(), kMsgNoParts);
        return kMsgReported;
    }
    ApplyCommandLineDataMode();
    run_ = std::make_unique<AnalysisRun>(kind, setup_, context_.get());
    AnalysisRun& run = *run_;
    // A Gauss tolerance stands for SD deviations: the option as this deck sets it.
    run.toleranceDeviations = Options.sd;
    run.plot.refreshValues = [this] { context_->Refresh(); };
    run.plot.importFolder = std::filesystem::path(path_).parent_path().string();
    run.limitText = [this, kind](int field) { return LimitFieldText(kind, field); };
    // A one-word sweep name that names no part is the sweep's to report, "Source not
    // found." at its field; read into the X curve as V(name) it would fail first, as an
    // unknown label of a curve the user never wrote.
    const std::string& sweepName = setup_.limits[3];
    if (kind != kDc || sweepName.find_first_of(" (") != std::string::npos || strcasecmp(sweepName.c_str(), "TEMP") == 0 ||
        FindPartByName(*circuit_, sweepName, 1) >= 0)
        run.plot.dcSweepName = sweepName;
    run.plot.dcSweepIsCurrentSource = !setup_.limits[3].empty() && (setup_.limits[3][0] == 'I' || setup_.limits[3][0] == 'i');
    if (kind == kDc) run.secondSweepValue = &sweep_.variable2.value;
    // The default curves take the names of the main circuit's nodes.
    const auto isDefaultNode = [](const NodeEntry& n) { return n.scope == 1 && n.number > 0; };
    run.defaultNodes.reserve(std::count_if(circuit_->nodes.entries.begin(), circuit_->nodes.entries.end(), isDefaultNode));
    for (const NodeEntry& n : circuit_->nodes.entries)
        if (isDefaultNode(n)) run.defaultNodes.push_back({n.number, n.kind == 1, n.name.str()});
    run.outputNode = ProposedOutputNode(run.defaultNodes);
    run.solveCase = [this, kind](const RunCase& c, PointSink& sink) { return SolveCase(kind, c, sink); };
    run.resolveStepVariable = [this](StepVariable& v) { return ResolveStepTarget(v); };
    run.recompile = [this, kind](const StepSet& steps) { return Recompile(kind, steps); };
    run.circuitDrawsRandom = [this] { return drawsRandom_; };
    run.sampleSymbols = [this, kind](MonteCarloSampler& sampler) { return SampleSymbols(kind, sampler); };
    run.monteCarloFailureReport = [this](const std::string& condition, const std::vector<SampledModel>& models) {
        return MonteCarloFailureReport(*circuit_, condition, models, Options.width);
    };
    // The numeric output beside the circuit.
    run.numericOutputPath = NumericOutputPath(path_, kind);
    run.circuitName = std::filesystem::path(path_).filename().string();
    NumericOutputWriter& out = run.numericOutput;
    out.width = Options.width;
    out.operatingPointFormat = runPreferences.operatingPointFormat;
    out.modelWarnings = ModelWarningLines(*circuit_);
    out.operatingPoint = [this] { return CollectOperatingPoint(*circuit_); };
    out.temperatureWarnings = [] { return TemperatureWarnings(); };
    if (kind == kDc && setup_.sweep[1] && !setup_.limits[1].empty()) out.dcSource2Name = setup_.limits[1];
    run.dsp = dsp;
    schematicValues_ = {};
    if (schematic_) {
        run.keepsOperatingPointValues = true;
        run.operatingPoint = [this](const RunCase&) {
            // A replay of voltages and currents only restores no device state (junction
            // voltages, powers, regions): the schematic keeps what the run that wrote the
            // file showed.
            if (dataFile_.open && dataFile_.option == RunOption::Retrieve && dataFile_.save_type != kSaveAll) return;
            schematicValues_ = CollectSchematicOperatingPoint(*circuit_);
        };
    }
    if (prepareRun) prepareRun(run);
    NamingCircuit = circuit_.get();
    SetPartPlaceFunction(RunPartPlace);
    NonConvergencePartName = NonConvergentPartName;
    NonConvergenceNodeName = NonConvergentNodeName;
    // .LOADOP and the state variables "Read" start from the state file beside the circuit.
    ReadStateVariablesFile = [this] { return SerializeStateVariables(0, StateVariablesPath(path_)); };
    int result = run.RunAnalysisCore();
    ReadStateVariablesFile = nullptr;
    SetPartPlaceFunction(nullptr);
    NamingCircuit = nullptr;
    // A Save run whose file could not take its name has saved nothing: a later Retrieve
    // would replay an older file, or none.
    if (const int closed = CloseSimulationDataFile(dataFile_)) {
        SetPendingMessageText(SimulationDataFileName(path_, kind, false).c_str());
        ReportMessage("E", closed);
        if (!result) result = kMsgReported;
    }
    DeleteEmptyNumericOutput(run.numericOutputPath);
    iterations_ = TotalIterations - iterationsBefore + transientIterations_;
    // Read before the deck's options give way to the global settings again.
    assistedOptions_ = AssistedOptionTexts(assistStepTooSmall_, assistLevel_);
    return result;
}

}  // namespace ob7
