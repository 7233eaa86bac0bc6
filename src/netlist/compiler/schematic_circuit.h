#pragma once
// The schematic road into the compiler: a schematic document's statements are read like a
// deck, then its numbered nodes and its drawn parts join the read circuit, so that the
// same compile builds their devices. The schematic window and the batch both take it.

#include <string>

#include "circuit/circuit_document.h"
#include "netlist/netlist_circuit.h"

namespace ob7 {

// What the netlist reader reads of a schematic: a title line (its file name), the text
// area, then every grid text that is a statement (begins with '.').
std::string SchematicStatementText(const CircuitDocument& doc);

// Numbers the schematic's nodes (always), gives every node its name in the circuit's
// node table (its number, and the node-name texts that touch it) and adds every drawn
// part that has nodes as a part of the circuit, with its pins' nodes. Call after the
// statements were read into `c`. 0, or 15055 after the report (a hidden node that is
// missing), or 15002.
int PrepareSchematicParts(CircuitDocument& doc, NetlistCircuit& c);

}  // namespace ob7
