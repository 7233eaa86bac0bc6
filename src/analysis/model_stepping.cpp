/*
 * Decides how a stepped model parameter reaches the circuit. StepChangeNeedsCompile tells from the
 * model type, the parameter and the two values whether a new compile is needed.
 * ApplySteppedModelValues writes a list of stepped values into a model record and asks
 * ModelRecordFollows, for each of them, whether the record takes its parameter from the stepped
 * model.
 */
#include "analysis/model_stepping.h"

#include <strings.h>

#include <cstring>

#include "netlist/circuit_tables.h"
#include "netlist/define_table.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"

namespace ob7 {

namespace {

// An exact, case sensitive match, unlike the model names further down, which are compared without
// regard to case.
bool Named(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

bool IsMos(int type) {
    return type == kModelNmos || type == kModelPmos || type == kModelNmos4 || type == kModelPmos4 ||
           type == kModelNmos5 || type == kModelPmos5 || type == kModelNmos8 || type == kModelPmos8;
}

}  // namespace

int StepChangeNeedsCompile(int type, int index, bool levelChanges, double oldValue, double newValue) {
    if (type < 0 || type >= ModelTypeCount) return 0;
    const ModelTypeInfo& row = ModelTypeRow(type);
    if (index < 0 || index >= row.paramCount) return 0;
    const ModelParamInfo& p = row.params[index];
    // A parameter that is not a real number needs a compile on any change, whatever its name.
    if (p.kind != kParamReal) return 1;
    // A series resistance made or dropped: the compile makes its inner node or not.
    const bool zeroChange = oldValue != newValue && (oldValue == 0 || newValue == 0);
    const char* name = p.name;
    switch (type) {
    case kModelOpamp: return Named(name, {"LEVEL", "TYPE"});
    case kModelDiode: return (levelChanges && Named(name, {"LEVEL"})) || (zeroChange && Named(name, {"RS"}));
    case kModelNpn:
    case kModelPnp: return zeroChange && Named(name, {"RE", "RB", "RC"});
    case kModelNjf:
    case kModelPjf: return zeroChange && Named(name, {"RD", "RS"});
    case kModelTrn: return Named(name, {"F", "NL"});
    case kModelGasfet: return (levelChanges && Named(name, {"LEVEL"})) || (zeroChange && Named(name, {"RD", "RS"}));
    default: break;
    }
    // For MOSFETs LEVEL counts whatever levelChanges says.
    if (IsMos(type)) return Named(name, {"LEVEL"}) || (zeroChange && Named(name, {"RD", "RS", "RG", "RB"}));
    return 0;
}

bool ModelRecordFollows(const NetlistCircuitTables& tables, const ModelParams& record, const std::string& model, int k,
                        bool throughAko) {
    // A record with a parent is judged by the parent's name and statement.
    const ModelParams& named = record.parent ? *record.parent : record;
    if (strcasecmp(named.scopedName.c_str(), model.c_str()) == 0) return true;
    if (!throughAko) return false;
    const auto& statements = tables.models;
    int s = named.statement;
    // Each step goes one AKO base further; a chain is never longer than the list.
    for (size_t steps = 0; s >= 0 && s < static_cast<int>(statements.size()) && steps < statements.size(); ++steps) {
        const ModelStatement& m = statements[static_cast<size_t>(s)];
        // A model that gives the parameter itself cuts the inheritance. With C AKO B AKO A and A
        // stepped, a record of C follows only if neither C nor B gives parameter k. A's own entry
        // is not tested, since the name match returns first.
        if (k >= 0 && k < static_cast<int>(m.given.size()) && m.given[static_cast<size_t>(k)]) return false;
        s = m.akoIndex;
        if (s < 0 || s >= static_cast<int>(statements.size())) return false;
        const ModelStatement& base = statements[static_cast<size_t>(s)];
        if (strcasecmp(MakeScopedName(tables, base.name, base.scope).c_str(), model.c_str()) == 0) return true;
    }
    return false;
}

void ApplySteppedModelValues(const NetlistCircuitTables& tables, const std::vector<SteppedModelValue>& values,
                             ModelParams& record) {
    for (const SteppedModelValue& v : values) {
        // The index is looked up for this record's type, so one list can serve records of
        // different types. If two entries set the same parameter, the later one wins.
        const int k = FindModelParam(record.modelType, v.param.c_str());
        if (k >= 0 && k < record.values.Size() && ModelRecordFollows(tables, record, v.model, k, v.throughAko))
            record.values[k].real = v.value;
    }
}

}  // namespace ob7
