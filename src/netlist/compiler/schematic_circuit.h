#pragma once
// The schematic road into the compiler: a schematic document's statements are read like a
// deck, then its numbered nodes and its drawn parts join the read circuit, so that the
// same compile builds their devices. The schematic window and the batch both take it.

#include <string>
#include <vector>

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

// The node each grid text touches (a pin or a wire end of the numbered drawing), -1 for
// none, in grid-text order.
std::vector<int> NodesOfNodeNameTexts(const CircuitDocument& doc);

// The whole read of a schematic into `c` (whose page holds SchematicStatementText): the
// statements and the global include file, the drawn parts on their nodes, the macros
// and subcircuits expanded, the mixed-signal interfaces, the nodes renumbered into
// analog and digital numbers. With `options` the .OPTIONS statements of the circuit go
// there before the expansion and those of the macros and subcircuits after it. 0, or a
// message code (15055 once reported).
int ReadSchematicCircuit(CircuitDocument& doc, NetlistCircuit& c, OptionTargets* options = nullptr);

// The light read of a schematic for its symbols (what the evaluation of "=" grid texts
// needs): the global include file and the statements of `c`'s page, without parts,
// macros, models or devices. 0, or a message code (15055 once reported).
int PrepareCircuitMode2(NetlistCircuit& c);

}  // namespace ob7
