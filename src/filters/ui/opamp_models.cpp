/*
 * Answers two questions about op-amp models, which names exist and how one model's statement
 * reads, by searching the tables of a circuit that has no text of its own. Each call prepares a
 * fresh circuit and drops it on return, so nothing is cached between calls. If preparation fails,
 * both answers are empty.
 */
#include "filters/ui/opamp_models.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "netlist/circuit_services.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/library_index.h"
#include "netlist/model_statement_text.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_text_page.h"

namespace ob7::filters {

namespace {

// An empty circuit read for its libraries alone.
class LookupServices final : public NetlistCircuitServices {
public:
    std::string Title() const override { return "Filter"; }
    bool IsSchematic() const override { return true; }
    bool IsModified() const override { return false; }
    bool PreparingQuietly() const override { return true; }
    int ApplyParamStatement(NetlistCircuitTables&, const std::string&, int, const std::string&, int) override {
        return 0;
    }
    void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}
};

// Member order matters: circuit is built from services and page, and the initializer of ready then
// prepares circuit. Members are initialized in declaration order, so moving one up would use an
// object not yet constructed.
struct LibraryLookup {
    LookupServices services;
    StringTextPage page{"Filter", ""};
    NetlistCircuit circuit{services, page};
    bool ready = PrepareCircuitMode2(circuit) == 0;
};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> OpampModelNames() {
    LibraryLookup lookup;
    if (!lookup.ready) return {};
    int error = 0;
    LibrarySearchResult listed;
    std::set<std::string> names;
    // The set sorts the names and merges those that differ only in case, since they are
    // upper-cased before insertion.
    if (FindModelOrSubckt(lookup.circuit.tables, kModelOpamp, "", kListModels, &error, &listed) >= 0)
        for (const std::string& n : listed.names) names.insert(Upper(n));
    return {names.begin(), names.end()};
}

std::string OpampModelStatement(const std::string& name) {
    if (name.empty()) return {};
    LibraryLookup lookup;
    if (!lookup.ready) return {};
    NetlistCircuitTables& tables = lookup.circuit.tables;
    int error = 0;
    if (FindModelStatement(tables, kModelOpamp, 1, Upper(name), &error) < 0) return {};
    std::string source, memo;
    std::string text = GetModelStatementText(tables, nullptr, kModelOpamp, -1, Upper(name), false, &source, &memo, nullptr);
    if (text.empty()) return {};
    std::string out;
    if (!memo.empty()) out += "*** " + memo + "\r\n";
    // Rewrites either line ending as CR LF: "a\nb" becomes "a\r\nb\r\n". A final line feed ends
    // the loop, so it adds no blank line.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line + "\r\n";
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

}  // namespace ob7::filters
