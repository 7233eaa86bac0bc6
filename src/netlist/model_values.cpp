#include "netlist/model_values.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "foundation/char_classes.h"
#include "foundation/numbers.h"
#include "foundation/owned_strings.h"
#include "netlist/circuit_tables.h"
#include "netlist/model_text.h"
#include "netlist/netlist_messages.h"
#include "netlist/netlist_report.h"

namespace ob7 {

// A parse that no scope changes, kept for the other statements of the same text (each
// call of a subcircuit has its own statement): what the parse left in the record and
// its statement, and the warnings it added, in order.
struct ParsedModelText {
    std::shared_ptr<ModelValueArray> nominal;
    std::shared_ptr<ModelValueArray> values;  // storedCount slots
    std::vector<uint8_t> given;
    std::vector<CompileWarning> warnings;
};

// By type, flags and text (ParsedTextKey).
struct ParsedModelTexts {
    std::unordered_map<std::string, ParsedModelText> byKey;
};

void FreeParsedModelTexts::operator()(ParsedModelTexts* texts) const { delete texts; }

namespace {

constexpr int kMsgTemperatureParams = 11854;
constexpr int kMsgPulseOrder = 11851;
constexpr int kMsgGaAsVmax = 11856;
constexpr int kMsgAkoMissing = 11858;
constexpr int kMsgAkoRecursive = 11857;

bool IsWhite(char c) { return c && HasClass(c, kCcWhite); }

int ClassOf(int t) {
    const int c = ModelTypeRow(t).typeClass;
    return c == 2 ? 1 : c;
}

// Length of the value token at p: up to white space outside ( ) and { } groups.
size_t ValueTokenLength(const std::string& s, size_t p) {
    int round = 0, curly = 0;
    size_t i = p;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(') ++round;
        else if (c == ')' && round > 0) --round;
        else if (c == '{') ++curly;
        else if (c == '}' && curly > 0) --curly;
        else if (round == 0 && curly == 0 && (IsWhite(c) || c == ')' || c == '}')) break;  // a bracket never opened
    }
    return i - p;
}

// Reports a model error with labelled lines and the statement's header as the text.
template <class... Args>
int ReportModel(const NetlistCircuitTables& tables, const ModelStatement& st, const std::string& header,
                const char* label, const std::string& value, int code, Args... args) {
    const std::string file = ScopeFileName(tables, st.scope);
    ReportMessage("dMMtE", tables.services->ReportOwner(), "File:", file.c_str(), label, value.c_str(),
                  header.c_str(), code, args...);
    return kMsgReported;
}

// Line feeds, the '+' that continues a line, '*' comment lines and ';' comments of
// statement text that kept its line layout become blanks.
void BlankLineMarks(std::string& text) {
    bool lineStart = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char& c = text[i];
        if (c == '\n' || c == '\r') {
            c = ' ';
            lineStart = true;
        } else if (c == ';' || (lineStart && c == '*')) {
            while (i < text.size() && text[i] != '\n') text[i++] = ' ';
            --i;
        } else if (lineStart && c == '+') {
            c = ' ';
            lineStart = false;
        } else if (c != ' ' && c != '\t') {
            lineStart = false;
        }
    }
}

void RemoveRecord(NetlistCircuitTables& tables, ModelParams* record) {
    const int type = record->modelType;
    auto& list = tables.modelValues[type];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == record) {
            list.erase(it);
            ForgetModelRecords(tables, type);
            return;
        }
}

uint64_t RecordKey(int t, int statement) {
    return static_cast<uint64_t>(static_cast<uint32_t>(t)) << 32 | static_cast<uint32_t>(statement);
}

// The first record of statement S in type T's list, or null.
ModelParams* FirstRecordOf(NetlistCircuitTables& tables, int T, int S) {
    auto& list = tables.modelValues[T];
    // A short list is walked sooner than indexed.
    constexpr size_t kIndexedFrom = 16;
    if (list.size() < kIndexedFrom) {
        for (auto& r : list)
            if (r->statement == S) return r.get();
        return nullptr;
    }
    ModelRecordIndex& index = tables.recordIndex;
    if (index.indexed[T] > list.size()) ForgetModelRecords(tables, T);
    for (; index.indexed[T] < list.size(); ++index.indexed[T]) {
        const ModelParams& r = *list[index.indexed[T]];
        if (r.statement >= 0) index.first.emplace(RecordKey(T, r.statement), index.indexed[T]);
    }
    const auto it = index.first.find(RecordKey(T, S));
    return it == index.first.end() ? nullptr : list[it->second].get();
}

}  // namespace

void FillModelDefaults(ModelParams& r, int t, bool display) {
    const ModelTypeInfo& row = ModelTypeRow(t);
    for (int i = 0; i < row.valueCount && i < r.values.Size(); ++i) {
        const ModelParamInfo& p = row.params[i];
        if (p.kind == kParamText) r.values.SetText(i, p.defaultValue.text);
        else if (row.defaultOff && !display) r.values[i].real = -1.0;
        else r.values[i] = p.defaultValue;
    }
    if (!r.display.empty())
        for (int i = 0; i < row.valueCount; ++i) r.display[i] = FormatModelParamText(r.values.data(), i, t);
}

std::unique_ptr<ModelParams> MakeModelParams(int t) {
    const ModelTypeInfo& row = ModelTypeRow(t);
    auto r = std::make_unique<ModelParams>();
    r->modelType = t;
    r->values.Reset(t, row.storedCount);
    FillModelDefaults(*r, t, false);
    r->nominal = std::make_shared<ModelValueArray>(t, row.valueCount);
    r->nominal->CopyFrom(r->values, row.valueCount);
    return r;
}

bool SetModelParam(ModelParams& r, const char* name, double value) {
    const int i = FindModelParam(r.modelType, name);
    if (i < 0 || ModelTypeRow(r.modelType).params[i].kind != kParamReal) return false;
    r.values[i].real = value;
    if (r.nominal && i < r.nominal->Size()) (*r.nominal)[i].real = value;
    return true;
}

void AddParamWarning(NetlistCircuitTables& tables, int statement, const std::string& name, int kind) {
    CompileWarning w;
    w.text = name;
    w.statement = statement;
    w.kind = kind;
    tables.warnings.push_back(std::move(w));
}

int ParseModelParams(NetlistCircuitTables& tables, ModelParams& R, bool* sameInEveryScope) {
    const int S = R.statement;
    const int t = R.modelType;
    const ModelTypeInfo& row = ModelTypeRow(t);
    const bool displayRecord = !R.display.empty();
    std::string text = tables.models[S].paramText;
    if (tables.models[S].originKind != kOriginPartText) BlankLineMarks(text);
    const std::string header = ".model " + tables.models[S].name + " " +
                               ModelTypeRow(tables.models[S].modelType).typeName + "(...)";
    int previous = -1;
    size_t p = 0;
    bool substituted = false;  // the assignment at p already passed substitution
    for (;;) {
        const ModelStatement& st = tables.models[S];
        while (p < text.size() && IsWhite(text[p])) ++p;
        if (p >= text.size()) break;
        const size_t nameStart = p;
        while (p < text.size() && !IsWhite(text[p]) && text[p] != '=') ++p;
        const std::string name = text.substr(nameStart, p - nameStart);
        if (name.empty()) return ReportInScope(tables, st.scope, header, kMsgExpecting, "<parameter name>");
        if (name == ")") return ReportInScope(tables, st.scope, header, kMsgExtraText, ")");
        while (p < text.size() && IsWhite(text[p])) ++p;
        if (p >= text.size() || text[p] != '=') return ReportModel(tables, st, header, "Parameter:", name, kMsgExpecting, "=");
        ++p;
        while (p < text.size() && IsWhite(text[p])) ++p;
        const size_t valueStart = p;
        std::string value;
        if (p < text.size() && text[p] == '"') {
            const size_t close = text.find('"', p + 1);
            const size_t end = close == std::string::npos ? text.size() : close;
            value = displayRecord ? text.substr(p, std::min(text.size(), end + 1) - p) : text.substr(p + 1, end - p - 1);
            p = std::min(text.size(), end + 1);
        } else {
            p += ValueTokenLength(text, p);
            if (p < text.size() && text[p] == '%') ++p;
            value = text.substr(valueStart, p - valueStart);
        }
        while (!value.empty() && IsWhite(value.back())) value.pop_back();

        if (!displayRecord && !substituted && !value.empty() && text[valueStart] != '"') {
            if (sameInEveryScope && MayHoldSymbols(value)) *sameInEveryScope = false;
            std::string out;
            if (int r = SubstituteDefines(tables, out, st.scope, value, false)) return r;
            if (out != value) {
                // The substituted value may hold several items: parse it again from the name.
                text.replace(valueStart, p - valueStart, out + " ");
                p = nameStart;
                substituted = true;
                continue;
            }
        }
        substituted = false;

        bool lot = false, dev = false;
        uint8_t distribution = 0;
        char digits[12];
        const char* rest = R.tolerances ? ParseToleranceKeyword(name.c_str(), &lot, &dev, &distribution, digits) : "";
        if (lot || dev) {
            if (*rest) return ReportModel(tables, st, header, "Parameter:", name, kMsgExtraText, rest);
            if (previous < 0) return ReportInScope(tables, st.scope, header, kMsgIllegalUseOf, name.c_str());
            R.hasTolerances = true;
            if (displayRecord) {
                R.display[previous] += " " + name + "=" + value;
                continue;
            }
            // The table is made at the first tolerance: most models have none.
            if (R.tolerances->size() < static_cast<size_t>(row.valueCount))
                R.tolerances = std::make_shared<std::vector<ModelTolerance>>(row.valueCount);
            ModelTolerance& tol = (*R.tolerances)[previous];
            if (int r = SetModelTolerance(tol, R.values[previous].real, value.c_str(), lot, digits, distribution)) {
                const std::string file = ScopeFileName(tables, st.scope);
                ReportMessage("dMMMtE", tables.services->ReportOwner(), "Model:", st.name.c_str(), "Parameter:",
                              row.params[previous].name, lot ? "Lot #:" : "Dev #:", digits, header.c_str(), r,
                              lot ? "Lot" : "Dev");
                return kMsgReported;
            }
            continue;
        }

        const int i = FindModelParam(t, name.c_str());
        if (i < 0) {
            AddParamWarning(tables, S, name, kWarnUnknownParam);
            continue;
        }
        auto& given = tables.models[S].given;
        if (given[i]) AddParamWarning(tables, S, name, kWarnDuplicateParam);
        given[i] = 1;
        if (displayRecord) {
            R.display[i] = value;
        } else {
            switch (row.params[i].kind) {
            case kParamState:
                std::memset(R.values[i].state, 0, sizeof R.values[i].state);
                R.values[i].state[0] = value.empty() ? 0 : ToUpperMap(value[0]);
                break;
            case kParamText:
                R.values.SetText(i, value.c_str());
                break;
            default: {
                if (value.empty())
                    return ReportInScope(tables, st.scope, header, kMsgExpectingAfter, "<value>", row.params[i].name);
                double v = 0.0;
                int dependsOnVariables = 0;
                if (EvalNumberOrExpressionFlag(value.c_str(), &v, &dependsOnVariables))
                    return ReportInScope(tables, st.scope, header, kMsgBadValue, value.c_str(), row.params[i].name);
                if (dependsOnVariables) {
                    tables.services->NoteModelValueDependsOnVariables();
                    if (sameInEveryScope) *sameInEveryScope = false;
                }
                R.values[i].real = v;
                break;
            }
            }
        }
        previous = i;
    }

    if (displayRecord || tables.services->AnalysisKind() == -1) return 0;
    const ModelStatement& st = tables.models[S];
    for (int i = 0; i < row.valueCount; ++i) {
        if (row.params[i].kind == kParamText) continue;
        if (CheckModelParamValue(true, st.scope, i, t, &R.values[i], header.c_str(), false)) return kMsgReported;
    }
    if (row.tMeasured > 0) {
        int temperatures = 0;
        for (int k = 1; k <= 3; ++k) temperatures += R.values[row.tMeasured + k].real != ParamNotGiven;
        if (temperatures > 1) return ReportInScope(tables, st.scope, header, kMsgTemperatureParams);
    }
    if (t == kModelPulse && CheckModelValues(tables, R)) return kMsgReported;
    if (t == kModelGasfet && CheckGaAsFetValues(tables, R)) return kMsgReported;
    tables.services->CheckModelParameterLimits(tables, S, R);
    return 0;
}

int CheckModelValues(NetlistCircuitTables& tables, ModelParams& R) {
    // VZERO, VONE, then the five times P1 .. P5.
    auto at = [&](int k) -> double& { return R.values[2 + k].real; };
    bool ok;
    if (at(1) >= 0 && at(3) >= 0) {
        for (int k = 1; k <= 4; ++k) {
            const double a = at(k - 1), b = at(k);
            if (std::fabs(b - a) < 1e-14 * std::max(std::fabs(a), std::fabs(b))) at(k) = a;
        }
        ok = at(0) <= at(1) && at(1) <= at(2) && at(2) <= at(3) && at(3) <= at(4);
    } else {
        ok = at(0) <= at(2) && at(2) <= at(4);
    }
    if (ok) return 0;
    const int scope = R.statement >= 0 ? tables.models[R.statement].scope : 1;
    ReportMessage("dME", tables.services->ReportOwner(), "File:", ScopeFileName(tables, scope).c_str(), kMsgPulseOrder);
    return kMsgReported;
}

int CheckGaAsFetValues(NetlistCircuitTables& tables, const ModelParams& R) {
    const int vmax = FindModelParam(kModelGasfet, "VMAX");
    const int vbi = FindModelParam(kModelGasfet, "VBI");
    if (vmax < 0 || vbi < 0 || R.values[vmax].real < R.values[vbi].real) return 0;
    const int scope = R.statement >= 0 ? tables.models[R.statement].scope : 1;
    ReportMessage("dME", tables.services->ReportOwner(), "File:", ScopeFileName(tables, scope).c_str(), kMsgGaAsVmax);
    return kMsgReported;
}

namespace {
// The tolerance table of an analog model without LOT or DEV: empty, one for all of them (a
// circuit of many subcircuit calls has a model statement for each). Its first tolerance
// gives a model a table of its own (ParseModelParams).
const std::shared_ptr<std::vector<ModelTolerance>>& NoTolerances() {
    static const auto none = std::make_shared<std::vector<ModelTolerance>>();
    return none;
}

// Equal parsed values, texts compared as texts and the other slots by their bits.
bool SameNominalValues(const ModelValueArray& a, const ModelValueArray& b, int type) {
    if (a.Size() != b.Size()) return false;
    const ModelTypeInfo& row = ModelTypeRow(type);
    for (int i = 0; i < a.Size(); ++i) {
        if (i < row.paramCount && row.params[i].kind == kParamText) {
            const char* x = a[i].text;
            const char* y = b[i].text;
            if (x != y && (!x || !y || std::strcmp(x, y) != 0)) return false;
        } else if (std::memcmp(&a[i], &b[i], sizeof(ModelValueSlot)) != 0) {
            return false;
        }
    }
    return true;
}

// Each call of a subcircuit has its own statements and records, mostly with the same
// values: a new statement record without tolerances takes the nominal array of a recent
// record of equal values (nothing writes a statement record's nominal values after its
// parse). The calls' records come one after another, so a short look back finds it.
void ShareEqualNominal(NetlistCircuitTables& tables, ModelParams& record) {
    const auto& list = tables.modelValues[record.modelType];
    int looked = 0;
    for (auto it = list.rbegin(); it != list.rend() && looked < 16; ++it, ++looked) {
        const ModelParams& other = **it;
        if (&other == &record || other.statement < 0 || other.parent || other.hasTolerances || !other.nominal ||
            !other.display.empty())
            continue;
        if (SameNominalValues(*other.nominal, *record.nominal, record.modelType)) {
            record.nominal = other.nominal;
            return;
        }
    }
}

// The key of a statement's parse in the circuit's kept parses: what besides the text
// decides what the parse makes. Empty for statements whose parse is not kept (an AKO base
// or a display record changes what it starts from; each line writes into its own).
std::string ParsedTextKey(const NetlistCircuitTables& tables, int S, int T, bool display) {
    const ModelStatement& st = tables.models[S];
    if (display || T == kModelTrn || !st.akoName.empty()) return std::string();
    const int flags = (st.originKind != kOriginPartText ? 1 : 0) | (NetlistTranslateMode ? 2 : 0) |
                      (tables.services->AnalysisKind() != -1 ? 4 : 0);
    std::string key(2, '\0');
    key[0] = static_cast<char>(T);
    key[1] = static_cast<char>(flags);
    return key + st.paramText;
}

// Repeats a kept parse for statement S: its values, given flags and warnings. The copy
// sets every slot, so the record needs no defaults first.
void ReuseParse(NetlistCircuitTables& tables, ModelParams& R, int S, const ParsedModelText& kept) {
    R.values.CopyFrom(*kept.values, kept.values->Size());
    R.nominal = kept.nominal;
    tables.models[S].given = kept.given;
    for (CompileWarning w : kept.warnings) {
        w.statement = S;
        tables.warnings.push_back(std::move(w));
    }
}

// Resistors, capacitors, inductors, diodes, bipolar transistors, JFETs, GaAsFETs and
// MOSFETs of levels 1 to 5 and 8 only read their model record outside the model and
// temperature passes (levels 4 and 5 bring each record to temperature once per pass; the
// passives' passes only fill coefficients not given with 0). (An op-amp macro's input
// pair writes into records of its own, made for each op-amp.)
bool DevicesLeaveModelAlone(int type) {
    switch (type) {
    case kModelRes:
    case kModelCap:
    case kModelInd:
    case kModelDiode:
    case kModelNpn:
    case kModelPnp:
    case kModelLpnp:
    case kModelNjf:
    case kModelPjf:
    case kModelGasfet:
    case kModelNmos:
    case kModelPmos:
    case kModelNmos4:
    case kModelPmos4:
    case kModelNmos5:
    case kModelPmos5:
    case kModelNmos8:
    case kModelPmos8: return true;
    default: return false;
    }
}
}  // namespace

ModelParams* ResolveModelStatement(NetlistCircuitTables& tables, int T, int S, bool display, bool defaultsOnly) {
    const bool byStatement = !defaultsOnly && (T == -2 || T == -1 || T == kModelCore || T == kModelUio);
    if (byStatement && (S < 0 || S >= static_cast<int>(tables.models.size()))) return nullptr;
    if (!byStatement && (T < 0 || T >= ModelTypeCount)) return nullptr;
    if (T != -2) {
        for (int marked : tables.markedModels)
            if (marked < static_cast<int>(tables.models.size())) tables.models[marked].resolving = false;
        tables.markedModels.clear();
    }
    NetlistCircuitServices& circuit = *tables.services;
    bool privateCopy = false;
    if (byStatement) {
        tables.models[S].resolving = true;
        tables.markedModels.push_back(S);
        T = tables.models[S].modelType;
        if (T != kModelTrn) {
            const int cls = ClassOf(T);
            privateCopy = (cls == 1 && circuit.PrivateDigital()) ||
                          (cls == 0 && (circuit.PrivateAnalog() || circuit.SensitivityOrTransferRunning()));
        }
        if ((T == kModelNmos || T == kModelPmos) && tables.models[S].effectiveType) T = tables.models[S].effectiveType;
    }
    const ModelTypeInfo& row = ModelTypeRow(T);
    const bool analog = ClassOf(T) == 0;

    ModelParams* found = nullptr;
    if (byStatement && T != kModelTrn) {
        found = FirstRecordOf(tables, T, S);
        if (found && analog && found->tolerances) {
            for (const ModelTolerance& tol : *found->tolerances)
                if (tol.dev != -1.0) privateCopy = true;
        }
        // Devices of these types write nothing of their own into their record (the model
        // and temperature passes work on each record once), so their copies would stay
        // equal to it: they share it, unless tolerances or a sensitivity run set its
        // values per device.
        if (found && privateCopy && DevicesLeaveModelAlone(T) && !found->hasTolerances &&
            !circuit.SensitivityOrTransferRunning())
            privateCopy = false;
        if (found && !privateCopy) return found;
    }
    // A new statement record whose text was parsed before takes that parse.
    std::string key;
    const ParsedModelText* kept = nullptr;
    if (byStatement && !found) {
        key = ParsedTextKey(tables, S, T, display);
        if (!key.empty() && tables.parsedModels) {
            const auto it = tables.parsedModels->byKey.find(key);
            if (it != tables.parsedModels->byKey.end()) kept = &it->second;
        }
    }

    auto owned = std::make_unique<ModelParams>();
    ModelParams* R = owned.get();
    R->modelType = T;
    R->statement = byStatement ? S : -1;
    R->values.Reset(T, row.storedCount);
    if (display) R->display.assign(row.valueCount, std::string());
    if (!found && row.valueCount) {
        if (!kept) R->nominal = std::make_shared<ModelValueArray>(T, row.valueCount);
        if (byStatement) {
            if (!kept) tables.models[S].given.assign(row.valueCount, 0);
            if (analog) R->tolerances = NoTolerances();
        }
    }
    if (byStatement) R->scopedName = MakeScopedName(tables, tables.models[S].name, tables.models[S].scope);
    tables.modelValues[T].push_back(std::move(owned));

    if (found) {
        R->nominal = found->nominal;
        R->values.CopyFrom(*found->nominal, row.valueCount);
        if (analog) {
            R->tolerances = found->tolerances;
            R->hasTolerances = found->hasTolerances;
        }
        R->parent = found;
        R->akoBase = found->akoBase;
    } else if (kept) {
        ReuseParse(tables, *R, S, *kept);
    } else {
        FillModelDefaults(*R, T, display);
        bool keep = false;
        if (byStatement) {
            const std::string ako = tables.models[S].akoName.str();
            if (!ako.empty()) {
                const int baseType = tables.models[S].modelType;
                const int scope = tables.models[S].scope;
                int error = 0;
                const int base = FindModelStatement(tables, baseType, scope, ako, &error);
                if (error) {
                    RemoveRecord(tables, R);
                    return nullptr;
                }
                if (base < 0 || tables.models[base].resolving) {
                    const std::string header = ".model " + tables.models[S].name;
                    ReportInScope(tables, scope, header, base < 0 ? kMsgAkoMissing : kMsgAkoRecursive,
                                  (base < 0 ? ako : tables.models[S].name).c_str());
                    RemoveRecord(tables, R);
                    return nullptr;
                }
                tables.models[S].akoIndex = base;
                ModelParams* baseValues = ResolveModelStatement(tables, -2, base, display, false);
                if (!baseValues) {
                    RemoveRecord(tables, R);
                    return nullptr;
                }
                tables.models[S].akoValues = baseValues;
                R->akoBase = baseValues;
                // The base's values over the defaults, except the temperatures of the base.
                const int firstTemp = row.tMeasured > 0 ? row.tMeasured : row.valueCount;
                for (int i = 0; i < row.valueCount && i < baseValues->values.Size(); ++i) {
                    if (i >= firstTemp && i < firstTemp + 4) continue;
                    if (row.params[i].kind == kParamText) R->values.SetText(i, baseValues->values[i].text);
                    else R->values[i] = baseValues->values[i];
                }
                if (display && !baseValues->display.empty()) R->display = baseValues->display;
            }
            const size_t firstWarning = tables.warnings.size();
            keep = !key.empty();
            if (ParseModelParams(tables, *R, &keep)) {
                RemoveRecord(tables, R);
                return nullptr;
            }
            keep = keep && !R->hasTolerances;
            if (keep) {
                if (!tables.parsedModels) tables.parsedModels.reset(new ParsedModelTexts);
                ParsedModelText& parsed = tables.parsedModels->byKey[key];
                parsed.values = std::make_shared<ModelValueArray>(T, R->values.Size());
                parsed.values->CopyFrom(R->values, R->values.Size());
                parsed.given = tables.models[S].given;
                parsed.warnings.assign(tables.warnings.begin() + static_cast<std::ptrdiff_t>(firstWarning),
                                       tables.warnings.end());
            }
        }
        if (R->nominal) R->nominal->CopyFrom(R->values, row.valueCount);
        if (byStatement && R->nominal && !R->hasTolerances && !display) ShareEqualNominal(tables, *R);
        if (keep) tables.parsedModels->byKey[key].nominal = R->nominal;
    }
    if (circuit.RunInProgress() && !R->scopedName.empty()) circuit.ApplyRunCaseToModel(tables, *R);
    return R;
}

void ForgetModelRecords(NetlistCircuitTables& tables, int t) {
    ModelRecordIndex& index = tables.recordIndex;
    std::erase_if(index.first, [t](const auto& entry) { return entry.first >> 32 == static_cast<uint32_t>(t); });
    index.indexed[t] = 0;
}

ModelParams* FindModel(NetlistCircuitTables& tables, int type, int index) {
    if (index < 0) return ResolveModelStatement(tables, type, -1, false, true);
    return ResolveModelStatement(tables, -1, index, false, false);
}

}  // namespace ob7
