#pragma once
// The geometry of editing drawn elements: the eight resize handles of a rectangle (which
// of them a point hits is HitTestHandles of the shape editor's geometry), and a wire cut
// where it crosses a box.

#include "circuit/circuit_objects.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"

namespace ob7 {

// Handle masks (which handles are offered) and the drag modes they start: bits of the
// moving edges, 0x100 left, 0x200 right, 0x400 top, 0x800 bottom.
enum HandleMask : int {
    kHandleLeftTop = 0x01, kHandleLeft = 0x02, kHandleLeftBottom = 0x04, kHandleTop = 0x08, kHandleBottom = 0x10,
    kHandleRightTop = 0x20, kHandleRight = 0x40, kHandleRightBottom = 0x80, kHandleAll = 0xFF,
    kHandleWidenEdges = 0x100,  // the edges pushed outward by half the tolerance
};
enum EdgeMode : int { kEdgeLeft = 0x100, kEdgeRight = 0x200, kEdgeTop = 0x400, kEdgeBottom = 0x800 };

// The point of each handle of a rectangle, in the order HitTestHandles tries them
// (left-top first, clockwise), with its mask bit and drag mode.
struct HandlePoint {
    Point32 at;
    int mask = 0;
    int mode = 0;
};
void RectangleHandles(const Rect32& r, HandlePoint out[8]);

// Cuts a wire at a box (grid units, edges inclusive). 0: both ends inside; -1: the wire
// does not cross the box; else the number of crossings (1 or 2) with the pieces: for one,
// piece 0 outside and piece 1 inside; for two, pieces 0 and 2 outside, 1 between.
int ClipWireToBox(const CircuitObject& wire, const Rect32& box, Point32 starts[3], Point32 ends[3]);

}  // namespace ob7
