#pragma once
// A finished filter as a macro component: a two-pin definition "IN", "OUT" named after
// the macro file, kept in the component library "Filter.cmp" (group "Filters"), drawn as
// the automatic macro box; one part of it goes into the main circuit.

#include <string>

namespace ob7 {
struct CircuitDocument;
}

namespace ob7::filters {

// Finds or makes the definition for the macro file and places its part at (10, y) of
// the main circuit. 0, or 15055 after a message (the name belongs to another kind of
// part, or to a macro with other pins; an empty name).
int WriteFilterMacro(CircuitDocument& main, const std::string& macroPath, int y);

}  // namespace ob7::filters
