/*
 * Collects the names an analysis dialog can offer from a compiled circuit: parts, models, step
 * parameters and symbols. ReadCircuitChoices gathers them in one pass each over the parts, the
 * model records and the define table, and FillLimitsChoices then copies what the limits dialog
 * needs into its host. ModelStepParameters works from the model type table alone and needs no
 * circuit. Device lists and CircuitModels are shared program state, not members of the circuit
 * argument, so they must already hold the devices and models of that same circuit when it is read.
 */
#include "analysis_ui/circuit_choices.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

#include "analysis/mosfet_stepping.h"
#include "analysis/source_stepping.h"
#include "analysis/tline_stepping.h"
#include "foundation/text_functions.h"
#include "libraries/attribute_ids.h"
#include "foundation/numbers.h"
#include "netlist/compiler/circuit_compiler.h"
#include "netlist/define_table.h"
#include "sim/devices/model_types.h"
#include "netlist/netlist_circuit.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

namespace {

// Owners are kept as bare addresses and later compared with the addresses of elements in
// circuit.parts, so that vector must not be reallocated between building the devices and reading
// the choices.
template <class Device>
void MarkOwners(DeviceListKind list, std::vector<const void*>& owners) {
    for (auto* d : DevicesOf<Device>(list)) owners.push_back(d->owning_part);
}

bool Contains(const std::vector<const void*>& v, const void* p) { return std::find(v.begin(), v.end(), p) != v.end(); }

// The type name of the model record a part names, or null when the circuit holds none.
const char* PartModelType(NetlistCircuit& circuit, const NetlistPart& part) {
    std::string model = PartAttr(part, ATTR_MODEL);
    const size_t first = model.find_first_not_of(' ');
    if (first == std::string::npos) return nullptr;
    // Only outer spaces go: " nfet " has first 1 and last 4, giving the four characters "nfet". A
    // blank attribute has already returned null.
    model = model.substr(first, model.find_last_not_of(' ') - first + 1);
    const std::string scoped = MakeScopedName(circuit.tables, UpperCased(model), part.scope);
    for (int t = 0; t < ModelTypeCount; ++t)
        for (const ModelParams* m : CircuitModels[t]) {
            // A record with a parent is matched by the parent's name, since that is the name the
            // part's attribute is compared with.
            const ModelParams* named = m->parent ? m->parent : m;
            if (strcasecmp(named->scopedName.c_str(), scoped.c_str()) == 0) return ModelTypeRow(t).typeName;
        }
    return nullptr;
}

}  // namespace

CircuitChoices ReadCircuitChoices(NetlistCircuit& circuit) {
    CircuitChoices out;
    // Three groups, because they lead to different lists: capacitors and inductors have a value
    // but do not enter sweepParts, while MOSFETs add step names of their own.
    std::vector<const void*> stored, swept, mosfets;
    MarkOwners<Capacitor>(kCapacitorList, stored);
    MarkOwners<Inductor>(kInductorList, stored);
    MarkOwners<Resistor>(kResistorList, swept);
    MarkOwners<SpiceSource>(kSpiceSourceList, swept);
    MarkOwners<MosfetInstance>(kMosfetList, mosfets);
    for (size_t i = 0; i < circuit.parts.size(); ++i) {
        const NetlistPart& part = circuit.parts[i];
        const bool sweeps = Contains(swept, &part), mosfet = Contains(mosfets, &part);
        LineOwnValues line;
        const bool isLine = FindLineOwnValues(static_cast<int>(i), &line);
        const bool valued = sweeps || mosfet || isLine || Contains(stored, &part);
        const char* modelType = PartModelType(circuit, part);
        // A part with only a model still enters stepParts and partModels, but stops before
        // valueParts.
        if (!valued && !modelType) continue;
        const std::string name = GetScopedPartName(circuit.tables, part);
        out.stepParts.push_back(name);
        if (modelType) out.partModels.push_back({name, modelType});
        if (!valued) continue;
        out.valueParts.push_back(name);
        if (sweeps) out.sweepParts.push_back(name);
        for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
            if (s->owning_part == &part) out.sourceParameters.push_back({name, SpiceSourceStepNames(*s)});
        if (mosfet) out.sourceParameters.push_back({name, MosfetStepNames()});
        if (isLine) out.sourceParameters.push_back({name, LineStepNames(line.lossless)});
    }
    for (int t = 0; t < ModelTypeCount; ++t) {
        const char* type = ModelTypeRow(t).typeName;
        for (const ModelParams* m : CircuitModels[t]) {
            const ModelParams* named = m->parent ? m->parent : m;
            if (named->scopedName.empty() || !type) continue;
            std::pair<std::string, std::string> entry{type, named->scopedName};
            // Several records can share one parent and would repeat its pair; the search keeps the
            // first and preserves the order.
            if (std::find(out.models.begin(), out.models.end(), entry) == out.models.end()) out.models.push_back(entry);
        }
    }
    const auto& scopes = circuit.tables.scopes;
    for (size_t r = 0; r < circuit.tables.defines.rows.size(); ++r) {
        // A scope's submenu is named as the scope (the circuit's by its file title).
        SymbolScope scope;
        // Row r of the define table belongs to scope r. The name falls back from scope name to
        // title to the row number, so a submenu is never nameless.
        if (r < scopes.size()) scope.name = scopes[r].scopeName.empty() ? scopes[r].title : scopes[r].scopeName;
        if (scope.name.empty()) scope.name = std::to_string(r);
        for (const DefineEntry& d : circuit.tables.defines.rows[r]) {
            std::string text = d.name;
            // A symbol F with arguments X and Y is listed as "F(X,Y)"; a function-like one without
            // arguments as "F()".
            if (d.functionLike || !d.Args().empty()) {
                text += "(";
                for (size_t a = 0; a < d.Args().size(); ++a) text += (a ? "," : "") + d.Args()[a];
                text += ")";
            }
            if (std::find(scope.symbols.begin(), scope.symbols.end(), text) == scope.symbols.end())
                scope.symbols.push_back(text);
            // The submenu above takes every define, but out.symbols only argument-free ones with a
            // value that belong to scope 1 or are marked global.
            if (d.functionLike || !d.Args().empty() || (d.scope != 1 && !d.globalFunction) || d.value.empty()) continue;
            int code = 0;
            // The number is discarded; only the error code matters, so a define whose text does
            // not evaluate stays out.
            EvalNumberOrExpression(d.value.c_str(), &code);
            if (code == 0 && std::find(out.symbols.begin(), out.symbols.end(), d.name) == out.symbols.end())
                out.symbols.push_back(d.name);
        }
        if (!scope.symbols.empty()) out.symbolScopes.push_back(std::move(scope));
    }
    return out;
}

// Appends to out without clearing it. False means an unknown type; true may still add nothing.
bool ModelStepParameters(const std::string& typeName, bool forParts, std::vector<std::string>& out) {
    const int t = FindModelType(UpperCased(typeName).c_str());
    if (t < 0) return false;
    const ModelTypeInfo& row = ModelTypeRow(t);
    if (t == kModelTrn) {
        // A line steps by its own parameters only.
        for (const char* p : {"ZO", "TD", "F", "NL", "R", "L", "G", "C", "LEN"})
            if (FindModelParam(t, p) >= 0) out.push_back(p);
        return true;
    }
    for (int i = 0; i < row.paramCount; ++i) {
        const ModelParamInfo& p = row.params[i];
        if (p.kind != kParamReal || !p.name || !*p.name) continue;
        // For parts, four consecutive entries are left out: with tMeasured 20, indices 20 to 23. A
        // tMeasured of 0 or less disables this.
        if (forParts && row.tMeasured > 0 && i >= row.tMeasured && i < row.tMeasured + 4) continue;
        out.push_back(p.name);
    }
    return true;
}

void FillLimitsChoices(const CircuitChoices& choices, LimitsDialogHost& host) {
    host.expressionParts = choices.valueParts;
    host.symbols = choices.symbolScopes;
    host.sweepParts = choices.sweepParts;
    // This list is appended to, so it must be emptied first or a second call would double it; the
    // others are assigned whole.
    host.models.clear();
    for (const auto& m : choices.models)
        if (strcasecmp(m.first.c_str(), "CAP") != 0 && strcasecmp(m.first.c_str(), "IND") != 0) host.models.push_back(m);
    host.params = choices.symbols;
    // Captures nothing, so the host may outlive choices.
    host.modelParameters = [](const std::string& type, std::vector<std::string>& parameters) {
        return ModelStepParameters(type, false, parameters);
    };
}

}  // namespace ob7
