#pragma once
// Wires of a schematic: the connection points of parts and wires, snapping onto them,
// and rewiring, which keeps the wires in a standard form before nodes are numbered:
// ends ordered, no zero-length wires, split where a pin, a wire end or a node name
// touches their inside, collinear pieces merged unless they meet at a junction.

#include "circuit/circuit_document.h"
#include "libraries/shape_edit.h"

#include <vector>

namespace ob7 {

// The grid points where an object connects: a part's pins; every grid point of a
// horizontal or vertical wire; the two ends of a slanted one.
std::vector<Point32> GetObjectConnectionPoints(const CircuitObject& object);

// Moves the point onto the nearest connection point of a part or wire of the page that
// lies within one grid step in x and y; false when none does.
bool SnapPointToConnection(const CircuitDocument& doc, int page, Point32& point);
// Moves a part's origin (a wire's first end) so that its nearest connection point lands
// on another object's; true when it moved.
bool SnapObjectToConnection(const CircuitDocument& doc, CircuitObject& object);
bool SnapGridTextToConnection(const CircuitDocument& doc, GridText& text);

// Rewires the document: around one object (a placed part, or a wire), or, with null,
// around every object; with splitAlong, horizontal and vertical wires split every wire
// they cross. True when a wire changed.
bool RewireDocument(CircuitDocument& doc, const CircuitObject* around, bool splitAlong);

}  // namespace ob7
