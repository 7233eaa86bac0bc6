/*
 * Turns a node number into the name to show for it, by searching the circuit's node entries and
 * then shortening the stored, dot-separated name. Both lookups share one search and differ only in
 * the direction they walk the table, which decides the winner when several entries fit. Nothing
 * here changes the circuit.
 */
#include "netlist/compiler/node_names.h"

namespace ob7 {

namespace {

// A negative scope matches entries of every scope; 0 is compared like any other number.
bool InScope(const NodeEntry& e, int scope) { return scope < 0 || e.scope == scope; }

// The first entry of `order` (indexes into the entries) that matches node, kind and
// scope, else node and scope; -1 for none.
template <class Indexes>
int FindEntry(const NetlistCircuit& c, int node, int kind, int scope, const Indexes& order) {
    const auto& entries = c.nodes.entries;
    for (int i : order)
        if (entries[i].number == node && entries[i].kind == kind && InScope(entries[i], scope)) return i;
    // Kind is only a preference: this second pass starts over and accepts a node of another kind.
    for (int i : order)
        if (entries[i].number == node && InScope(entries[i], scope)) return i;
    return -1;
}

// Indexes first to last or last to first, without a copy of the table.
struct IndexRange {
    int first, last, step;
    struct It {
        int at, step;
        int operator*() const { return at; }
        It& operator++() {
            at += step;
            return *this;
        }
        bool operator!=(const It& o) const { return at != o.at; }
    };
    It begin() const { return {first, step}; }
    // One step past the last index, so an empty table gives no iterations: {-1, 0, -1} begins and
    // ends at -1.
    It end() const { return {last + step, step}; }
};

}  // namespace

std::string NodeNameText(const NetlistCircuit& c, const NodeEntry& entry, int scope, bool fullName) {
    const std::string name = entry.name.str();
    if (fullName && scope > 0 && !c.tables.scopes.empty()) {
        if (scope == 1 || scope >= static_cast<int>(c.tables.scopes.size())) return name;
        const std::string& prefix = c.tables.scopes[scope].scopeName;
        // Requiring the dot keeps scope "X1" from cutting "X10.N", while "X1.X2.N" becomes "X2.N".
        if (!prefix.empty() && name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name[prefix.size()] == '.')
            return name.substr(prefix.size() + 1);
        return name;
    }
    if (fullName && scope <= 0) return name;
    // Also reached for a full name with a positive scope when the scope table is empty.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string GetNodeNameAtPin(const NetlistCircuit& c, int node, int kind, int scope, bool fullName) {
    const int count = static_cast<int>(c.nodes.entries.size());
    const int i = FindEntry(c, node, kind, scope, IndexRange{count - 1, 0, -1});
    return i < 0 ? std::string() : NodeNameText(c, c.nodes.entries[i], scope, fullName);
}

// With duplicates the lowest index wins here, the highest in GetNodeNameAtPin.
std::string GetNodeNameAtPin2(const NetlistCircuit& c, int node, int kind, int scope, bool fullName) {
    const int count = static_cast<int>(c.nodes.entries.size());
    const int i = FindEntry(c, node, kind, scope, IndexRange{0, count - 1, 1});
    return i < 0 ? std::string() : NodeNameText(c, c.nodes.entries[i], scope, fullName);
}

}  // namespace ob7
