#pragma once
// Macro parts of a schematic: each placed Macro part is replaced by the parts of the
// schematic file it names, in a scope of its own. Its pins bind to the node labels of
// that schematic that carry the pins' names; its .PARAMETERS take the part's values.
// Macros inside macros are reached by the same walk over the growing part list.

#include <string>
#include <vector>

#include "netlist/netlist_circuit.h"

namespace ob7 {

// Expands every Macro part of the circuit (only `onlyPart` when it is not -1), nested
// ones too. 0, or 15055 after the report.
int ExpandMacros(NetlistCircuit& c, int onlyPart = -1);

// One Macro part (an index into the circuit's parts). 0, or 15055 after the report.
int ExpandMacroPart(NetlistCircuit& c, int part);

// Splits the argument list that follows a "(": arguments end at a "," outside inner
// parentheses or at the closing ")"; each is trimmed and loses the blanks before "=".
// The count, or -1 when the ")" is missing or text follows it.
int NextMacroArgument(std::vector<std::string>& arguments, const std::string& text);

// The macro file a reference names: a name without extension is tried as .MAC, then as
// .CIR, in `folder` (the calling circuit's) and then along the data and library paths.
// Empty when there is none.
std::string ResolveMacroFileName(const std::string& name, const std::string& folder);

}  // namespace ob7
