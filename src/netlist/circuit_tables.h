#pragma once
// The netlist tables of one circuit: scopes, defines, model statements, the model value
// records of each model type, the compile warnings and the two library lists. The
// circuit document owns one and clears parts of it between compiles.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "netlist/circuit_services.h"
#include "netlist/define_table.h"
#include "netlist/library_index.h"
#include "netlist/model_statements.h"
#include "netlist/model_values.h"

namespace ob7 {

// What ClearCompiledTables frees.
enum CompiledTableBits : int {
    kClearLibraries = 0x01,
    kClearDefines = 0x02,
    kClearModels = 0x40,  // statements, value records and compile warnings
};

struct ParsedModelTexts;
// Frees them where they are known, so that the tables' users keep a small destructor.
struct FreeParsedModelTexts {
    void operator()(ParsedModelTexts* texts) const;
};

struct NetlistCircuitTables {
    explicit NetlistCircuitTables(NetlistCircuitServices& circuit);

    NetlistCircuitServices* services;
    std::vector<ScopeEntry> scopes;
    ScopePrefixIndex scopePrefixes;  // of scopes
    // The scopes' owner parameter lists, each once; cleared with the scopes.
    std::set<std::vector<std::string>> ownerParamLists;
    // The list a name added to a list makes: every call of a subcircuit adds its header's
    // names in the same order. Keyed by the list before and the name as the list after
    // holds it; cleared with the lists.
    std::map<std::pair<const std::vector<std::string>*, std::string_view>, const std::vector<std::string>*>
        ownerParamSteps;
    DefineTable defines;
    std::vector<ModelStatement> models;
    // The statements that may carry their resolving mark (the resolution clears them
    // before it starts).
    std::vector<int> markedModels;
    mutable ModelStatementIndex modelIndex;  // while devices are built
    std::vector<std::unique_ptr<ModelParams>> modelValues[ModelTypeCount];
    ModelRecordIndex recordIndex;  // of modelValues
    std::vector<CompileWarning> warnings;
    // Parses of statement texts without symbols (model_values.cpp), made when first used.
    std::unique_ptr<ParsedModelTexts, FreeParsedModelTexts> parsedModels;
    std::vector<LibraryEntry> libraries[2];

    void Clear(int bits);
};

}  // namespace ob7
