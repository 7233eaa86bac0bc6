#pragma once
// Refresh Models of a text circuit: the models and subcircuits that its parts take from
// the model libraries are copied into its text page (before ".END"), each after a
// comment naming the library file; with "Update", local copies are replaced by the
// libraries' current text.

#include <functional>
#include <string>

#include "netlist/netlist_circuit.h"

namespace ob7 {

struct RefreshChoice {
    bool modelStatements = true;
    bool subcircuits = true;
    bool update = true;  // false: "Add" (missing ones only)
};

// Reads and expands a circuit without building devices (a text circuit by its page, or
// with `read`, the reader of a drawn circuit); with kExpandResolveModels every part's
// model (its TIMING MODEL for digital parts) is then looked up, so that the library
// models the parts use join the circuit's list. 0, or the first message code (reported).
enum ExpandCircuitFlags : int { kExpandResolveModels = 0x01 };
using CircuitRead = std::function<int(NetlistCircuit& c)>;
int ExpandCircuit(NetlistCircuit& c, int flags, const CircuitRead& read = {});

// 0 or the message code of the preparation (reported); nothing is changed on failure.
// A drawn circuit (`read` given) refreshes its own parts, not those of its subcircuits.
int RefreshModels(NetlistCircuit& c, const RefreshChoice& choice, const CircuitRead& read = {});
// Inserts the model's statement text before the page's ".END" line and makes the
// statement local to the circuit.
void InsertModelText(NetlistCircuit& c, const std::string& name, int kind);
// Adds count to the line of every statement of the page that lies after `line`.
void ShiftTextLineRefs(NetlistCircuit& c, int line, int count);

}  // namespace ob7
