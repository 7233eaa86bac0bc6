#include "netlist/circuit_tables.h"

#include "expression/compiler.h"
#include "expression/operator_table.h"
#include "netlist/netlist_report.h"

namespace ob7 {

bool NetlistTranslateMode = false;

NetlistCircuitTables::NetlistCircuitTables(NetlistCircuitServices& circuit) : services(&circuit) {
    // Model values, defines and tolerances are numbers or expressions.
    InstallNumericExpressionEvaluator();
}

void NetlistCircuitTables::Clear(int bits) {
    if (bits & kClearLibraries) {
        libraries[0].clear();
        libraries[1].clear();
    }
    if (bits & kClearDefines) defines.Clear();
    if (bits & kClearModels) {
        models.clear();
        modelIndex.first.clear();
        modelIndex.indexed = 0;
        for (auto& list : modelValues) list.clear();
        recordIndex = {};
        warnings.clear();
        parsedModels.reset();
    }
}

std::string ScopeFileName(const NetlistCircuitTables& tables, int scope) {
    if (scope >= 0 && scope < static_cast<int>(tables.scopes.size())) return tables.scopes[scope].filePath;
    return tables.services->Title();
}

bool IsReservedName(const std::string& name, bool allRows) {
    // The answer for the last name asked, by row set: the operator table is searched row by
    // row, and a subcircuit's model statements ask the same name once per call.
    struct Last {
        std::string name;
        bool known = false, reserved = false;
    };
    thread_local Last last[2];
    Last& l = last[allRows ? 1 : 0];
    if (!l.known || l.name != name) {
        l.reserved = IsKnownFunctionChar(name, allRows);
        l.name = name;
        l.known = true;
    }
    return l.reserved;
}

}  // namespace ob7
