// The digital parts of a compiled circuit handed to the digital simulator: one
// description per part (its digital pin nodes, models, attributes and, for the
// interfaces and converters, its analog nodes), then the digital primitives are set up
// and the engine's passes are coupled to them.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "libraries/attribute_ids.h"

#include "foundation/text_functions.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/compiler/compiler_internal.h"
#include "netlist/compiler/node_names.h"
#include "netlist/define_table.h"
#include "netlist/model_statements.h"
#include "netlist/model_values.h"
#include "netlist/netlist_line_source.h"
#include "netlist/netlist_reader.h"
#include "netlist/netlist_report.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/digital_setup.h"

namespace ob7 {

bool IsDigitalPart(const NetlistPart& p) {
    return IsValidComponentType(p.type) && ComponentTypeTable[p.type].domain == 1;
}

namespace {

std::string Unquoted(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

// The values of a model record by parameter name: numbers that were given or have a
// default, state letters and texts.
DigitalModelValues ModelValuesOf(const ModelParams& m, const std::string& name) {
    DigitalModelValues out;
    out.name = name;
    const ModelTypeInfo& row = ModelTypeRow(m.modelType);
    for (int i = 0; i < row.paramCount && i < m.values.Size(); ++i) {
        const ModelParamInfo& info = row.params[i];
        const ModelValueSlot& v = m.values[i];
        if (info.kind == kParamReal) {
            if (v.real != ParamNotGiven) out.values[info.name] = v.real;
        } else if (info.kind == kParamState) {
            if (v.state[0] && v.state[0] != ' ') out.texts[info.name] = std::string(1, v.state[0]);
        } else if (v.text && *v.text) {
            out.texts[info.name] = Unquoted(Trimmed(v.text));
        }
    }
    return out;
}

IoModelValues IoValuesOf(const ModelParams& m) {
    // The parameters' places in the UIO row, found once.
    static const struct Places {
        int inld, outld, drvh, drvl, tswlh[4], tswhl[4];
        Places() {
            inld = FindModelParam(kModelUio, "INLD"), outld = FindModelParam(kModelUio, "OUTLD");
            drvh = FindModelParam(kModelUio, "DRVH"), drvl = FindModelParam(kModelUio, "DRVL");
            for (int k = 0; k < 4; ++k) {
                tswlh[k] = FindModelParam(kModelUio, ("TSWLH" + std::to_string(k + 1)).c_str());
                tswhl[k] = FindModelParam(kModelUio, ("TSWHL" + std::to_string(k + 1)).c_str());
            }
        }
    } at;
    auto real = [&m](int i, double fallback) {
        if (i < 0 || i >= m.values.Size() || m.values[i].real == ParamNotGiven) return fallback;
        return m.values[i].real;
    };
    IoModelValues io;
    io.inld = real(at.inld, 0);
    io.outld = real(at.outld, 0);
    io.drvh = real(at.drvh, 50);
    io.drvl = real(at.drvl, 50);
    for (int k = 0; k < 4; ++k) {
        io.tswlh[k] = real(at.tswlh[k], 0);
        io.tswhl[k] = real(at.tswhl[k], 0);
    }
    return io;
}

// A numeric attribute (MNTYMXDLY, IO_LEVEL): 0 when empty, so the option stands in.
int NumericAttribute(CompileContext& cc, int part, int attrId, int* value) {
    *value = 0;
    const std::string text = Trimmed(PartAttr(cc.Part(part), attrId));
    if (text.empty()) return 0;
    double v = 0;
    if (int code = EvalPartValue(cc, part, text, &v)) return code;
    *value = v > 0 && v < 100 ? static_cast<int>(v) : 0;
    return 0;
}

class DigitalDescBuilder {
public:
    explicit DigitalDescBuilder(CompileContext& cc) : cc_(cc) {}

    // The network is built part by part: one description at a time, its memory reused by
    // the next (holding them all costs a large circuit megabytes of fresh pages).
    int Build(bool* any) {
        NetlistCircuit& c = cc_.c;
        DigitalCircuitDesc nodes;
        nodes.node_count = c.digitalNodeCount;
        nodes.node_names.assign(static_cast<size_t>(nodes.node_count) + 1, std::string());
        for (const NodeEntry& e : c.nodes.entries)
            if (e.kind == 1 && e.number > 0 && e.number <= nodes.node_count && nodes.node_names[e.number].empty())
                nodes.node_names[e.number] = e.name;
        nodes.hi_node = c.digitalHighNode;
        nodes.lo_node = c.digitalLowNode;
        nodes.x_node = c.digitalUnknownNode;
        BeginDigitalSetup(std::move(nodes), std::count_if(c.parts.begin(), c.parts.end(), IsDigitalPart));
        *any = false;
        DigitalPartDesc d;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            if (!IsDigitalPart(c.parts[i])) continue;
            // A fresh description but for its timing values: those of one model stay from
            // part to part (see Describe).
            DigitalModelValues timing = std::move(d.timing);
            d = DigitalPartDesc{};
            d.timing = std::move(timing);
            if (int code = Describe(static_cast<int>(i), &d)) {
                FreeDigitalNetwork();
                return code;
            }
            if (int code = AddDigitalPart(d)) {
                // The set-up reported its message naming the part: the part is the error's place.
                if (!LastDigitalSetupError.part.empty()) MarkPartErrorSource(cc_.c, static_cast<int>(i));
                return code == kMsgInsufficientMemory ? code : kMsgReported;
            }
            *any = true;
        }
        FinishDigitalSetup();
        return 0;
    }

private:
    // The model a digital part names in an attribute, searched as the given model type.
    // Null after a reported error (the part is the error source). The statements found
    // are kept by scope, type and text: the parts of a large circuit name a few models.
    // (The model itself is asked for each part: a part may get a copy of its own.)
    const ModelParams* PartModel(int part, int modelType, int attrId, int lookUpAttr, std::string* name) {
        NetlistPart& p = cc_.Part(part);
        const std::string text = PartAttr(p, attrId);
        *name = Trimmed(text);
        auto key = std::make_tuple(p.scope, modelType, lookUpAttr, text);
        auto known = statements_.find(key);
        const int statement = known != statements_.end()
                                  ? known->second
                                  : LookUpPartModel(cc_.c.tables, &p.object, p.scope, modelType, lookUpAttr, text);
        const ModelParams* model = statement >= 0 ? FindModel(cc_.c.tables, -1, statement) : nullptr;
        if (!model) {
            MarkPartErrorSource(cc_.c, part);
            return nullptr;
        }
        if (known == statements_.end()) statements_.emplace(std::move(key), statement);
        return model;
    }

    // The name the output gives an analog node: its first name in the main circuit that is
    // not a drawn node's number, else its first name. The names of all nodes are gathered
    // in one walk of the node entries, at the first interface that asks.
    std::string AnalogNodeName(int node) {
        if (!analogNamesGathered_) {
            analogNamesGathered_ = true;
            const std::vector<NodeEntry>& entries = cc_.c.nodes.entries;
            const auto drawn = [&entries](int k) { return std::isdigit(static_cast<unsigned char>(entries[k].name[0])) != 0; };
            for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
                const NodeEntry& e = entries[k];
                if (e.number < 0 || e.kind == 1 || e.scope != 1 || e.name.empty()) continue;
                const size_t n = static_cast<size_t>(e.number);
                if (n >= analogNames_.size()) analogNames_.resize(n + 1, -1);
                int& kept = analogNames_[n];
                if (kept < 0 || (drawn(kept) && !drawn(k))) kept = k;
            }
        }
        const size_t n = static_cast<size_t>(node);
        if (node >= 0 && n < analogNames_.size() && analogNames_[n] >= 0) return cc_.c.nodes.entries[analogNames_[n]].name.str();
        return GetNodeNameAtPin2(cc_.c, node, 0, -1, true);
    }

    int Describe(int index, DigitalPartDesc* d) {
        NetlistPart& p = cc_.Part(index);
        const int t = p.type;
        d->type = t;
        d->name = Trimmed(PartAttr(p, ATTR_PART));
        if (d->name.empty()) return ReportCompileError(cc_, index, 10841);
        d->shown_name = GetScopedPartName(cc_.c.tables, p);
        const PinNodeList& n = p.pinNodes;
        auto pin = [&n](size_t k) { return k < n.size() ? n[k] : 0; };
        // The analog pins of interfaces and converters stay with the engine's nodes.
        size_t first = 0;
        if (t == CT_DINPUT) {
            d->analog_node = pin(0), d->low_node = pin(1), d->high_node = pin(2);
            first = 3;
        } else if (t == CT_DOUTPUT) {
            d->analog_node = pin(0), d->reference_node = pin(1);
            d->analog_node_name = AnalogNodeName(d->analog_node);
            first = 2;
        } else if (t == CT_ADC) {
            d->adc_in = pin(0), d->adc_ref = pin(1), d->adc_gnd = pin(2);
            first = 3;
        } else if (t == CT_DAC) {
            d->dac_out = pin(0), d->dac_ref = pin(1), d->dac_gnd = pin(2);
            first = 3;
        }
        const ComponentDef* def = p.object.def;
        d->switch_closed = (p.object.switchState & 1) != 0;
        d->pins.assign(n.begin() + static_cast<std::ptrdiff_t>(std::min(first, n.size())), n.end());
        // Only the parts whose text names their pins read the names.
        if (t == CT_LOGICEXP || t == CT_PINDLY || t == CT_CONSTRAINT)
            for (size_t k = first; k < n.size(); ++k)
                d->pin_names.push_back(def ? GetPinName(*def, static_cast<int>(k)) : std::string());
        if (def) {
            if (t == CT_LOGICEXP || (t >= kCtPland && t <= kCtPlnxorc)) d->input_count = def->data1;
            if (t == CT_LOGICEXP || t == CT_PINDLY || (t >= kCtPland && t <= kCtPlnxorc)) d->output_count = def->data2;
            if (t >= kCtAo && t <= kCtOai) d->group_size = def->data1;
        }

        const int modelType = ComponentTypeTable[t].modelType;
        std::string name;
        if (modelType >= 0) {
            const int attr = t == CT_DINPUT || t == CT_DOUTPUT ? ATTR_MODEL : ATTR_TIMING_MODEL;
            const ModelParams* timing =
                PartModel(index, modelType, attr, attr == ATTR_MODEL ? kAttrModel : kAttrTimingModel, &name);
            if (!timing) return kMsgReported;
            // Parts of one model share its values: built once, copied to a part of another
            // model than the part before.
            if (timing != heldTiming_ || d->timing.name != name) {
                auto cached = timingValues_.find(timing);
                if (cached == timingValues_.end() || cached->second.name != name)
                    cached = timingValues_.insert_or_assign(timing, ModelValuesOf(*timing, name)).first;
                d->timing = cached->second;
                heldTiming_ = timing;
            }
        } else {
            d->timing = {};
            heldTiming_ = nullptr;
        }
        const ModelParams* io = PartModel(index, kModelUio, ATTR_IO_MODEL, kAttrIoModel, &name);
        if (!io) return kMsgReported;
        d->io = IoValuesOf(*io);
        if (int code = NumericAttribute(cc_, index, ATTR_MNTYMXDLY, &d->timing_mode)) return code;
        if (int code = NumericAttribute(cc_, index, ATTR_IO_LEVEL, &d->io_level)) return code;
        const PartAttrNode* isDtoA = p.object.FindAttrByName(" ISDTOA ");
        d->drives_dtoa = isDtoA && !isDtoA->value.empty() && std::toupper(static_cast<unsigned char>(isDtoA->value[0])) == 'T';
        return Attributes(index, d);
    }

    // The text attributes the primitives parse, defines substituted (the file name as
    // written: a path keeps its case).
    int Attributes(int index, DigitalPartDesc* d) {
        NetlistPart& p = cc_.Part(index);
        static const struct {
            int id;
            const char* key;
        } kTexts[] = {{ATTR_COMMAND, "COMMAND"},   {ATTR_FORMAT, "FORMAT"},         {ATTR_SIGNAMES, "SIGNAMES"},
                      {ATTR_DATA, "DATA"},         {ATTR_VALUE, "VALUE"},           {ATTR_LOGIC, "LOGIC"},
                      {ATTR_TIMESTEP, "TIMESTEP"}, {ATTR_PINDELAY, "PINDELAY"},     {ATTR_CONSTRAINT, "CONSTRAINT"}};
        // Digital names may hold '/': it separates no define tokens meanwhile.
        SetExpressionSeparators(false);
        // The ids the part carries, so that a gate (which has none of these) is not
        // searched nine times.
        uint64_t present = 0;
        for (const PartAttrNode& a : p.object.attrs)
            if (a.id > 0 && a.id < 64) present |= uint64_t{1} << a.id;
        int code = 0;
        for (const auto& a : kTexts) {
            if (a.id < 64 && !(present >> a.id & 1)) continue;
            const std::string text = PartAttr(p, a.id);
            if (text.empty()) continue;
            std::string out;
            if ((code = SubstituteDefines(cc_.c.tables, out, p.scope, text, false)) != 0) break;
            d->attributes[a.key] = out;
        }
        SetExpressionSeparators(true);
        if (code) {
            MarkPartErrorSource(cc_.c, index);
            return kMsgReported;
        }
        // A stimulus or fuse file is found as an include file is, from the file that
        // holds the part.
        std::string file = Trimmed(PartAttr(p, ATTR_FILE));
        file.erase(std::remove(file.begin(), file.end(), '"'), file.end());
        if (!file.empty())
            d->attributes["FILE"] =
                FindNamedFile(file, p.scope <= 1 ? cc_.c.page->Title() : ScopeFileName(cc_.c.tables, p.scope));
        return 0;
    }

    CompileContext& cc_;
    // Per node number, the node entry that names it for the output (see AnalogNodeName),
    // -1 for none; filled once.
    std::vector<int> analogNames_;
    bool analogNamesGathered_ = false;
    std::unordered_map<const ModelParams*, DigitalModelValues> timingValues_;
    const ModelParams* heldTiming_ = nullptr;  // whose values the description being built holds
    std::map<std::tuple<int, int, int, std::string>, int> statements_;
};

}  // namespace

int SetupCompiledDigitalParts(CompileContext& cc) {
    bool any = false;
    if (int code = DigitalDescBuilder(cc).Build(&any)) return code;
    if (any) InstallDigitalCoupling();
    return 0;
}

}  // namespace ob7
