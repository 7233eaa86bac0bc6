#pragma once
// The rectangles schematic elements cover and the test whether a point lies on one, in
// world units (grid units times 8): used by hover information and hit testing, and by
// everything that repaints or centres on an element.

#include "circuit/circuit_document.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"

namespace ob7 {

// A part: its shape's rectangle turned with the part, its origin and its pins; any other
// object: its two points, wires and graphic objects widened by half their line weight.
// Grown by 2 left and top, 3 right and bottom.
Rect32 ObjectBounds(const CircuitObject& object);

// The rectangle of a grid text's drawn text at its point; a selected text keeps room
// for its selection frame.
Rect32 GridTextBounds(const GridText& text);

// True when the point lies on the object: anywhere in a part's bounds, on a wire or
// line within 3 units, on the edge strips of an unfilled rectangle or diamond.
bool ObjectHitTest(const CircuitObject& object, Point32 p);

// The union of the bounds of a page's objects, attribute texts and grid texts (only the
// selected ones with selectedOnly), in world and grid units. False for an empty page,
// whose rectangles are then zero.
bool PageBounds(const CircuitDocument& doc, int page, bool selectedOnly, Rect32& grid, Rect32* world);

// A page's extents as the view keeps them until the drawing changes.
struct PageExtents {
    bool any = false;  // the page holds something
    Rect32 drawing{};  // PageDrawingExtents
    Rect32 bounds{};   // PageBounds, grid units
};

}  // namespace ob7
