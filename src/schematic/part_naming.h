#pragma once
// Placement of new parts: what a new part takes over from the parts of the circuit, and
// its attributes with the circuit's attribute font.

#include "circuit/circuit_document.h"

#include <string>

namespace ob7 {

struct ComponentDef;

// What a new part takes from the circuit's other parts (the last match wins).
struct PlacementDefaults {
    std::string powerNode, groundNode, value, model, ioModel;
    uint8_t showPackagePins = 0, showPinMarkers = 0;
    CircuitObject* packageSource = nullptr;  // a part of the same component with a package
};

// The rotation a new part of the component starts with: the last one a part of it was
// turned to, else the one its definition gives (bits 8-10 of its mask). Kept beside the
// definition, whose record the library and the circuit files carry unchanged.
int PlacementRotation(const ComponentDef& def);
void RememberPlacementRotation(const ComponentDef& def, int rotation);
// Forgets every remembered rotation: the component records they belong to are freed.
void ForgetPlacementRotations();

// Sets an attribute of a part; a node it adds takes the circuit's attribute font.
AttrNode& SetPartAttr(const CircuitDocument& doc, CircuitObject& part, int id, const std::string& value);

}  // namespace ob7
