#pragma once
// Stepped model parameters: which changes the compiled circuit cannot follow by a new
// value alone (a series resistance that appears or vanishes makes or drops a node, a
// level picks other equations), and the stepped values a compile of a run case writes
// into the model records it makes, so that the devices are built from them.

#include <string>
#include <vector>

namespace ob7 {

struct ModelParams;
struct NetlistCircuitTables;

// 1 when changing parameter `index` of model type `type` from oldValue to newValue needs
// the circuit compiled again, else 0. levelChanges: a LEVEL of diodes and GaAsFETs counts
// too (Monte Carlo), not only of MOSFETs and opamps (stepping).
int StepChangeNeedsCompile(int type, int index, bool levelChanges, double oldValue, double newValue);

// Whether the record takes parameter k of its type from the model of that scoped name
// (upper case): it is a record of that model, or, throughAko, of a model AKO of it
// (directly or through other AKO models) that gives the parameter neither itself nor on
// the way.
bool ModelRecordFollows(const NetlistCircuitTables& tables, const ModelParams& record, const std::string& model, int k,
                        bool throughAko);

// One stepped value of a model: the records that follow the model in the parameter take
// the value (those of its AKO models too when the model itself is stepped, not a part's).
struct SteppedModelValue {
    std::string model;
    std::string param;
    double value = 0;
    bool throughAko = false;
};

// Writes the stepped values that concern the record into it.
void ApplySteppedModelValues(const NetlistCircuitTables& tables, const std::vector<SteppedModelValue>& values,
                             ModelParams& record);

}  // namespace ob7
