#pragma once
// Model values from statements: the records of sim/devices/model_params.h made from a
// statement (AKO base, parameter text with define substitution, LOT and DEV tolerances,
// checks) or from the type's defaults, shared by the devices that use the same model.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/devices/model_params.h"

namespace ob7 {

struct NetlistCircuitTables;

// Kinds of compile warnings.
enum CompileWarningKind : int {
    kWarnUnknownParam = 1, kWarnDuplicateParam = 2, kWarnNegativeJunction = 3,
    kWarnUnknownOption = 4, kWarnBelowLimit = 5, kWarnAboveLimit = 6,
};

struct CompileWarning {
    std::string text;
    int statement = -1;
    int kind = 0;
    double value = 0.0;
    int param = -1;
};

void AddParamWarning(NetlistCircuitTables& tables, int statement, const std::string& name, int kind);

// Where the first value record of each statement lies in its type's list, so that the
// records of many subcircuit calls are found in one step. It takes in records as the
// lists grow; whatever cuts a list or clears it forgets that list (ForgetModelRecords).
struct ModelRecordIndex {
    std::unordered_map<uint64_t, uint32_t> first;  // type and statement to position
    uint32_t indexed[ModelTypeCount] = {};
};
// Drops what the index knows of type t's list.
void ForgetModelRecords(NetlistCircuitTables& tables, int t);

// The model values of statement `index` (type -1), or a record of the defaults of a
// type (index -1). Null after a reported error.
ModelParams* FindModel(NetlistCircuitTables& tables, int type, int index);
// type -1: the statement's own type; -2 the same for AKO bases (keeps the cycle marks).
ModelParams* ResolveModelStatement(NetlistCircuitTables& tables, int type, int index, bool display,
                                   bool defaultsOnly);
// Parses the statement's parameter text into the record. 0 or 15055. `sameInEveryScope`,
// when given and true, is cleared when a value may name a symbol or depends on a variable.
int ParseModelParams(NetlistCircuitTables& tables, ModelParams& record, bool* sameInEveryScope = nullptr);

// The pulse and GaAsFET checks. 0 or 15055.
int CheckModelValues(NetlistCircuitTables& tables, ModelParams& record);
int CheckGaAsFetValues(NetlistCircuitTables& tables, const ModelParams& record);

// The defaults of type t into the record's working values (and display texts).
void FillModelDefaults(ModelParams& record, int t, bool display);

// A record of the defaults of type t that belongs to no circuit (its nominal values are
// its own), for models built in code rather than from a statement.
std::unique_ptr<ModelParams> MakeModelParams(int t);
// Gives a real parameter by name in the working and the nominal values. False when the
// type has no such parameter.
bool SetModelParam(ModelParams& record, const char* name, double value);

}  // namespace ob7
