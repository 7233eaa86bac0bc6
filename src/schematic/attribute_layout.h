#pragma once
// Where a part's attribute texts stand: laid out line by line beside the symbol, from
// the label offsets of the part's component, turned with the part.

#include "circuit/circuit_objects.h"

#include <string>

namespace ob7 {

// The text an attribute shows: its name, its value, or "name=value"; a node without
// display flags shows its value.
std::string AttrDisplayText(const AttrNode& node);

// Lays the shown attribute texts out one below another from the component's label
// offset for the part's rotation; a part without a component keeps its offsets.
void LayoutAttrTexts(CircuitObject& part);

// Takes the temporary attributes (display flag 0x8000) off a part.
void DropHiddenAttrs(CircuitObject& part);
constexpr uint16_t kAttrTemporary = 0x8000;

}  // namespace ob7
