#pragma once
// Names of the compiled circuit's nodes, as pins, hover texts and messages show them: a
// node answers to every name the compile gave it (its schematic number, node labels,
// the names inside macros and subcircuits), each in its scope.

#include <string>

#include "netlist/netlist_circuit.h"

namespace ob7 {

// The text of a node entry: with `fullName`, scope 1 (or any scope when `scope` is not
// above 0) gives the whole scoped name and another scope the name without that scope's
// prefix; without it, the text after the last '.'.
std::string NodeNameText(const NetlistCircuit& c, const NodeEntry& entry, int scope, bool fullName);

// The name of compiled node `node` of kind `kind` (0 analog, 1 digital) in `scope` (-1:
// any): the newest entry of that node, kind and scope, else the newest of that node and
// scope; empty when there is none. Labels are entered after the numbers, so a labelled
// node gives its label.
std::string GetNodeNameAtPin(const NetlistCircuit& c, int node, int kind, int scope, bool fullName);
// The same, searched from the oldest entry: the node's first name.
std::string GetNodeNameAtPin2(const NetlistCircuit& c, int node, int kind, int scope, bool fullName);

}  // namespace ob7
