#pragma once
// The operating point of a compiled schematic as the drawing shows it: per drawn part the
// quantities its component type shows (a current through it or at each pin, its powers,
// its region), read from the device records and the engine's last solution.

#include "circuit/operating_point_values.h"

namespace ob7 {

struct NetlistCircuit;

// Empty for a circuit that was not compiled from a schematic.
SchematicOperatingPoint CollectSchematicOperatingPoint(const NetlistCircuit& circuit);

}  // namespace ob7
