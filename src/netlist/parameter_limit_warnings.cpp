/*
 * Compares the given real parameters of a model statement with the bounds that the installed
 * ModelParameterBounds function returns, and appends a warning to the tables for each one outside
 * them. The bounds are not stored in the warning; ParameterLimitText asks for them again when the
 * text is needed.
 */
#include "netlist/parameter_limit_warnings.h"

#include "netlist/circuit_tables.h"
#include "netlist/model_text.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"

namespace ob7 {

std::function<ParameterBounds(int modelType, int param)> ModelParameterBounds;

void CheckParameterLimits(NetlistCircuitTables& tables, int statement, const ModelParams& values) {
    if (!ModelParameterBounds || statement < 0 || statement >= static_cast<int>(tables.models.size())) return;
    const int type = values.modelType;
    const ModelTypeInfo& row = ModelTypeRow(type);
    const std::vector<uint8_t>& given = tables.models[statement].given;
    for (int i = 0; i < row.paramCount && i < static_cast<int>(given.size()); ++i) {
        if (!given[i] || row.params[i].kind != kParamReal) continue;
        const double v = values.Real(i);
        if (v == ParamNotGiven) continue;
        const ParameterBounds bounds = ModelParameterBounds(type, i);
        int kind = 0;
        // A value equal to a limit passes. The maximum test is negated so that a NaN, for which
        // both comparisons are false, is still warned about when a maximum exists.
        if (!bounds.noMin && v < bounds.min) kind = kWarnBelowLimit;
        else if (!bounds.noMax && !(v <= bounds.max)) kind = kWarnAboveLimit;
        if (!kind) continue;
        CompileWarning w;
        w.text = row.params[i].name;
        w.statement = statement;
        w.kind = kind;
        w.value = v;
        w.param = i;
        tables.warnings.push_back(std::move(w));
    }
}

std::string ParameterLimitText(int modelType, int param, bool upper) {
    // With no function installed, the default bounds have neither limit and the text is "None".
    const ParameterBounds bounds = ModelParameterBounds ? ModelParameterBounds(modelType, param) : ParameterBounds{};
    if (upper ? bounds.noMax : bounds.noMin) return "None";
    return FormatModelValue(upper ? bounds.max : bounds.min);
}

}  // namespace ob7
