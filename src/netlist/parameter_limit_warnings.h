#pragma once
// The warnings of model parameters outside the limits of their model type (the model
// parameter limits of the program folder and the user): a compiled circuit collects
// them with its other compile warnings, and the numeric output lists them.

#include <functional>
#include <string>

namespace ob7 {

struct NetlistCircuitTables;
struct ModelParams;

struct ParameterBounds {
    bool noMin = true, noMax = true;
    double min = 0, max = 0;
};
// The limits of a parameter of a model type; installed by the program with its limits
// table. Unset, no model is checked.
extern std::function<ParameterBounds(int modelType, int param)> ModelParameterBounds;

// Adds a warning for every given real parameter of the statement's values below its
// type's minimum or above its maximum.
void CheckParameterLimits(NetlistCircuitTables& tables, int statement, const ModelParams& values);

// The limit of a warning's parameter as the numeric output names it: min or max with 15
// significant digits, "None" when the type has none.
std::string ParameterLimitText(int modelType, int param, bool upper);

}  // namespace ob7
