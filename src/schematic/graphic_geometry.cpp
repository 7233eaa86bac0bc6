/*
 * Grid geometry that keeps no state between calls: one function lists the handle points of a
 * rectangle, the other splits a wire at a box's edges. The split puts the wire's ends in order,
 * collects at most two cut points and then writes the pieces. The output arrays are filled only
 * when the result is 1 or 2.
 */
#include "schematic/graphic_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ob7 {

void RectangleHandles(const Rect32& r, HandlePoint out[8])
{
    // With left 0 and right 5, mx is 2: an odd width rounds towards left.
    const int32_t mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
    out[0] = {{r.left, r.top}, kHandleLeftTop, kEdgeLeft | kEdgeTop};
    out[1] = {{mx, r.top}, kHandleTop, kEdgeTop};
    out[2] = {{r.right, r.top}, kHandleRightTop, kEdgeRight | kEdgeTop};
    out[3] = {{r.right, my}, kHandleRight, kEdgeRight};
    out[4] = {{r.right, r.bottom}, kHandleRightBottom, kEdgeRight | kEdgeBottom};
    out[5] = {{mx, r.bottom}, kHandleBottom, kEdgeBottom};
    out[6] = {{r.left, r.bottom}, kHandleLeftBottom, kEdgeLeft | kEdgeBottom};
    out[7] = {{r.left, my}, kHandleLeft, kEdgeLeft};
}

int ClipWireToBox(const CircuitObject& wire, const Rect32& box, Point32 starts[3], Point32 ends[3])
{
    Point32 a{wire.coords[0], wire.coords[1]}, b{wire.coords[2], wire.coords[3]};
    auto inside = [&box](Point32 p) { return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom; };
    if (inside(a) && inside(b))
        return 0;
    // From here a is the left end, or the upper one of a vertical wire, so the cuts do not depend
    // on the drawing direction. The wire test in add relies on a.x <= b.x; only y needs a minimum
    // and maximum.
    if (a.x > b.x || (a.x == b.x && a.y > b.y))
        std::swap(a, b);
    const int32_t minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
    auto roundHalfUp = [](double v) { return static_cast<int32_t>(std::floor(v + 0.5)); };
    Point32 cuts[2];
    int count = 0;
    auto add = [&](Point32 c) {
        const bool onEdge = c.x >= box.left && c.x <= box.right && c.y >= box.top && c.y <= box.bottom;
        const bool onWire = c.x >= a.x && c.x <= b.x && c.y >= minY && c.y <= maxY;
        // A cut at an end of the wire would leave a piece of no length, so it is dropped.
        if (!onEdge || !onWire || c == a || c == b || count == 2)
            return;
        // A wire through a corner meets two edges at one point, which counts once.
        if (count == 1 && cuts[0] == c)
            return;
        cuts[count++] = c;
    };
    // The left and right edges cross a wire that is not vertical, top and bottom one
    // that is not horizontal.
    for (int32_t x : {box.left, box.right})
        if (a.x != b.x)
            add({x, roundHalfUp(a.y + static_cast<double>(b.y - a.y) * (x - a.x) / (b.x - a.x))});
    for (int32_t y : {box.top, box.bottom})
        if (a.y != b.y)
            add({roundHalfUp(a.x + static_cast<double>(b.x - a.x) * (y - a.y) / (b.y - a.y)), y});
    if (count == 0)
        return -1;
    if (count == 2) {
        // In order along the wire, from a.
        auto along = [&](Point32 c) { return std::abs(c.x - a.x) + std::abs(c.y - a.y); };
        if (along(cuts[0]) > along(cuts[1]))
            std::swap(cuts[0], cuts[1]);
        starts[0] = a, ends[0] = cuts[0];
        starts[1] = cuts[0], ends[1] = cuts[1];
        starts[2] = cuts[1], ends[2] = b;
        return 2;
    }
    // With a box from 0 to 10 both ways, a wire from (5,5) to (15,5) is cut at (10,5): piece 0
    // runs from there to (15,5), piece 1 from (5,5) to the cut.
    if (inside(a)) {
        starts[0] = cuts[0], ends[0] = b;
        starts[1] = a, ends[1] = cuts[0];
    } else {
        starts[0] = a, ends[0] = cuts[0];
        starts[1] = cuts[0], ends[1] = b;
    }
    return 1;
}

}  // namespace ob7
