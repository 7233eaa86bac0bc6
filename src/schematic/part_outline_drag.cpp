// Resizing a part drawn as a box (the automatic macro shape) by its outline: a press on
// a handle of a selected part's box drags that edge or corner, and the pins on the
// moved sides go with it; a press on one of its pins drags the pin. The wires that end
// on a moved pin keep their ends on it, and the whole change is one "Resize" undo step.

#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "circuit/part_outline.h"
#include "libraries/shape_edit.h"
#include "schematic/drag_tracker.h"
#include "schematic/graphic_geometry.h"
#include "ui/framework/graphic_objects.h"

#include <algorithm>
#include <cstdlib>

namespace ob7 {

namespace {

// A pin hit carries this bit with the pin's index; box handles are their drag modes.
constexpr int kOutlinePinHit = 0x10000000;

// A point of the drawing as an offset of the part's own (unturned) outline: the turn of
// the part undone.
Point32 UnturnedOffset(const CircuitObject& part, int32_t x, int32_t y)
{
    int32_t dx = x - part.coords[0], dy = y - part.coords[1];
    if (part.rotation & 4)
        dy = -dy;
    // Three more quarter turns bring a point back to where one turn took it from.
    for (int turn = (4 - (part.rotation & 3)) & 3; turn > 0; --turn)
        RotatePinOffset(1, dx, dy);
    return {dx, dy};
}

bool InsideOutline(const Rect32& r, Point32 p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

}  // namespace

int CCirDraw::HitTestPartOutline(const CircuitObject& part, Point32 p) const
{
    PartOutline outline;
    if (!(part.state & 1) || !GetPartOutline(part, outline))
        return 0;
    const int tolerance = HandleTolerance();
    if (const int mode = ob7::HitTestHandles(GetOutlineScreenRect(part, outline, false), p, tolerance, kHandleAll))
        return mode;
    for (int pin = 0; pin < static_cast<int>(outline.pins.size()) && pin < part.def->PinCount(); ++pin) {
        int32_t x = 0, y = 0;
        GetPinPosition(part, pin, x, y);
        if (std::abs(p.x - x * 8) <= tolerance && std::abs(p.y - y * 8) <= tolerance)
            return kOutlinePinHit + pin;
    }
    return 0;
}

void CCirDraw::BeginComponentResize(const HitRecord& hit)
{
    auto* part = static_cast<CircuitObject*>(hit.object);
    const int pane = PaneFromPoint(buttonDown) >= 0 ? PaneFromPoint(buttonDown) : GetActivePane();
    if (!document || !part || pane < 0 || !EnsurePartOutline(*part)) {
        trackState = 0;
        return;
    }
    // Wires that end on the part's pins change with it: the step keeps the whole drawing.
    BeginEditUndo("Resize");
    BeginOutlineDrag(*part, hit.handleFlags, pane);
}

void CCirDraw::BeginOutlineDrag(CircuitObject& part, int code, int pane)
{
    PartOutline outline;
    if (!GetPartOutline(part, outline))
        return;
    resizing = &part;
    outlineDragCode_ = code;
    if (code & kOutlinePinHit) {
        // A pin: a line from where it is to where it goes.
        int32_t x = 0, y = 0;
        GetPinPosition(part, code & ~kOutlinePinHit, x, y);
        StartTracker({x, y, x, y}, kDragBegin | kTrackStraightWire | kDragLeft | kDragTop | kDragEdgeWise | kDragAnyPoint,
                     pane, 0);
        return;
    }
    StartTracker(GetOutlineScreenRect(part, outline, true), kDragBegin | kTrackGraphic | kDragEdgeWise | kDragNormalise | code,
                 pane, kGraphicRectangle);
}

bool CCirDraw::EndOutlineDrag(CircuitObject& part, const Rect32& grid)
{
    const int code = outlineDragCode_;
    outlineDragCode_ = 0;
    PartOutline* outline = EnsurePartOutline(part);
    if (!outline)
        return false;
    const Rect32 was = GetOutlineScreenRect(part, *outline, true);
    const int pins = std::min(static_cast<int>(outline->pins.size()), part.def->PinCount());
    // Where each pin lies now and where it goes, grid points of the page.
    std::vector<Point32> from(static_cast<size_t>(pins)), to;
    for (int pin = 0; pin < pins; ++pin)
        GetPinPosition(part, pin, from[static_cast<size_t>(pin)].x, from[static_cast<size_t>(pin)].y);
    to = from;
    Rect32 box = was;
    if (code & kOutlinePinHit) {
        // The moving end comes first; a pin on or inside the box would have no stub.
        const int pin = code & ~kOutlinePinHit;
        const Point32 at{grid.left, grid.top};
        if (pin >= pins || InsideOutline(was, at))
            return false;
        to[static_cast<size_t>(pin)] = at;
    } else {
        box = grid;
        // Only the dragged edges may move, and the box keeps a width and a height.
        const bool kept = ((code & 0x100) || box.left == was.left) && ((code & 0x200) || box.right == was.right) &&
                          ((code & 0x400) || box.top == was.top) && ((code & 0x800) || box.bottom == was.bottom);
        if (!kept || box.left >= box.right || box.top >= box.bottom)
            return false;
        // The pins outside a moved edge go with it, keeping their stubs.
        for (Point32& p : to) {
            if ((code & 0x100) && p.x <= was.left)
                p.x += box.left - was.left;
            if ((code & 0x200) && p.x >= was.right)
                p.x += box.right - was.right;
            if ((code & 0x400) && p.y <= was.top)
                p.y += box.top - was.top;
            if ((code & 0x800) && p.y >= was.bottom)
                p.y += box.bottom - was.bottom;
        }
    }
    if (box == was && to == from)
        return false;
    const Point32 a = UnturnedOffset(part, box.left, box.top), b = UnturnedOffset(part, box.right, box.bottom);
    outline->box[0] = std::min(a.x, b.x), outline->box[1] = std::min(a.y, b.y);
    outline->box[2] = std::max(a.x, b.x), outline->box[3] = std::max(a.y, b.y);
    for (int pin = 0; pin < pins; ++pin) {
        const Point32 offset = UnturnedOffset(part, to[static_cast<size_t>(pin)].x, to[static_cast<size_t>(pin)].y);
        outline->pins[static_cast<size_t>(pin)].x = static_cast<int16_t>(offset.x);
        outline->pins[static_cast<size_t>(pin)].y = static_cast<int16_t>(offset.y);
    }
    ComputeOutlineBounds(*outline);
    // Wire ends on a pin that moved follow it.
    for (const auto& o : document->objects) {
        if (o->kind != OK_WIRE || o->page != part.page)
            continue;
        for (int end = 0; end < 4; end += 2)
            for (int pin = 0; pin < pins; ++pin)
                if (from[static_cast<size_t>(pin)] != to[static_cast<size_t>(pin)] &&
                    o->coords[end] == from[static_cast<size_t>(pin)].x &&
                    o->coords[end + 1] == from[static_cast<size_t>(pin)].y) {
                    o->coords[end] = to[static_cast<size_t>(pin)].x;
                    o->coords[end + 1] = to[static_cast<size_t>(pin)].y;
                    break;
                }
    }
    return true;
}

}  // namespace ob7
