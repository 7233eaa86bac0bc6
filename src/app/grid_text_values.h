#pragma once
// The "=" grid texts of a schematic: each shows the value of the formula after its "=",
// with the circuit's .DEFINE symbols substituted, formatted as the calculator formats
// its results.

namespace ob7 {

class CCirDraw;
struct NetlistCircuit;

// Evaluates the "=" grid texts of the view's schematic; a text without "=" loses its
// value. `symbols` is the circuit an active analysis of the view has read; without it
// the schematic's statements are read for their symbols alone, and only when a text
// needs them. The view is repainted when a value changed.
void EvalTextDefinitions(CCirDraw& view, NetlistCircuit* symbols = nullptr);

// Every open schematic window evaluates its texts again and is repainted.
void EvalAllTextDefinitions();

}  // namespace ob7
