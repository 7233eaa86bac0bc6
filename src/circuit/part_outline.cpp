/*
 * Supplies the box and pin outline of parts whose definition has the AutoMacroShape shape. A part
 * may hold its own outline; otherwise one is built from the definition when asked for.
 * GetPartOutline hands out a copy and leaves the part alone, while EnsurePartOutline stores the
 * built outline in the part and returns it for changing. Box and pins are in grid units and the
 * bounds in eighths of them, so code that changes box or pins must call ComputeOutlineBounds
 * again.
 */
#include "circuit/part_outline.h"

#include "libraries/component_def.h"

#include <algorithm>
#include <cstdint>

namespace ob7 {

OwnedOutline::OwnedOutline() = default;
// Copies the outline itself, so a copied part can change its own without touching the source.
OwnedOutline::OwnedOutline(const OwnedOutline& o)
    : outline_(o.outline_ ? std::make_unique<PartOutline>(*o.outline_) : nullptr) {}
OwnedOutline::OwnedOutline(OwnedOutline&&) noexcept = default;
OwnedOutline& OwnedOutline::operator=(const OwnedOutline& o)
{
    if (this != &o)
        outline_ = o.outline_ ? std::make_unique<PartOutline>(*o.outline_) : nullptr;
    return *this;
}
OwnedOutline& OwnedOutline::operator=(OwnedOutline&&) noexcept = default;
OwnedOutline::~OwnedOutline() = default;
void OwnedOutline::Set(const PartOutline& outline) { outline_ = std::make_unique<PartOutline>(outline); }

bool AllocPartOutline(PartOutline& outline, int pins)
{
    // The outline is reset even when the pin count is then refused.
    outline = PartOutline{};
    if (pins < 0 || pins > INT16_MAX)
        return false;
    outline.pins.resize(static_cast<size_t>(pins));
    return true;
}

bool BuildPartOutline(const CircuitObject& part, PartOutline& outline)
{
    if (part.kind != OK_COMPONENT || !part.def || part.def->shape != AutoMacroShape)
        return false;
    const ComponentDef& def = *part.def;
    if (!AllocPartOutline(outline, def.PinCount()))
        return false;
    std::copy(std::begin(def.macroBox), std::end(def.macroBox), outline.box);
    for (size_t i = 0; i < outline.pins.size(); ++i)
        outline.pins[i] = {def.pins[i].x, def.pins[i].y, def.pins[i].nameDx, def.pins[i].nameDy};
    // A definition that keeps no box gets one a grid step around its origin and pins.
    int32_t* b = outline.box;
    // Zero width or height counts as no box. Starting from the origin, pins at (0,0) and (4,2)
    // give the box -1,-1,5,3.
    if (b[0] == b[2] || b[1] == b[3]) {
        b[0] = b[1] = b[2] = b[3] = 0;
        for (const PartOutline::Pin& p : outline.pins) {
            b[0] = std::min<int32_t>(b[0], p.x), b[1] = std::min<int32_t>(b[1], p.y);
            b[2] = std::max<int32_t>(b[2], p.x), b[3] = std::max<int32_t>(b[3], p.y);
        }
        b[0] -= 1, b[1] -= 1, b[2] += 1, b[3] += 1;
    }
    ComputeOutlineBounds(outline);
    return true;
}

bool GetPartOutline(const CircuitObject& part, PartOutline& outline)
{
    if (part.kind != OK_COMPONENT || !part.def || part.def->shape != AutoMacroShape)
        return false;
    if (const PartOutline* own = part.outline.get()) {
        outline = *own;
        return true;
    }
    return BuildPartOutline(part, outline);
}

// The part owns the result, and the pointer holds until its outline is replaced or destroyed. A
// stored outline is returned as it is, without consulting the definition again.
PartOutline* EnsurePartOutline(CircuitObject& part)
{
    if (part.kind != OK_COMPONENT || !part.def || part.def->shape != AutoMacroShape)
        return nullptr;
    if (!part.outline) {
        PartOutline outline;
        if (!BuildPartOutline(part, outline))
            return nullptr;
        part.outline.Set(outline);
    }
    return part.outline.get();
}

Rect32 ComputeOutlineBounds(PartOutline& outline)
{
    const int32_t* b = outline.box;
    // The box corners may come in either order. Box 0,0,4,2 with a pin at (-1,1) gives the bounds
    // -8,0,32,16.
    Rect32 r{std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
    for (const PartOutline::Pin& p : outline.pins) {
        r.left = std::min<int32_t>(r.left, p.x);
        r.top = std::min<int32_t>(r.top, p.y);
        r.right = std::max<int32_t>(r.right, p.x);
        r.bottom = std::max<int32_t>(r.bottom, p.y);
    }
    outline.bounds[0] = r.left * 8, outline.bounds[1] = r.top * 8;
    outline.bounds[2] = r.right * 8, outline.bounds[3] = r.bottom * 8;
    return {outline.bounds[0], outline.bounds[1], outline.bounds[2], outline.bounds[3]};
}

Rect32 GetOutlineScreenRect(const CircuitObject& part, const PartOutline& outline, bool grid)
{
    const int32_t* b = outline.box;
    int32_t x1 = b[0], y1 = b[1], x2 = b[2], y2 = b[3];
    RotatePinOffset(part.rotation, x1, y1);
    RotatePinOffset(part.rotation, x2, y2);
    // Rotation can swap which corner is smaller, so the order is settled afterwards. Pins outside
    // the box are not included.
    const Rect32 r{part.coords[0] + std::min(x1, x2), part.coords[1] + std::min(y1, y2),
                   part.coords[0] + std::max(x1, x2), part.coords[1] + std::max(y1, y2)};
    return grid ? r : Rect32{r.left * 8, r.top * 8, r.right * 8, r.bottom * 8};
}

bool GetOutlinePinRect(const PartOutline& outline, Rect32& rect, int n)
{
    if (n < 0 || n >= static_cast<int>(outline.pins.size()))
        return false;
    const PartOutline::Pin& p = outline.pins[static_cast<size_t>(n)];
    const int32_t* b = outline.box;
    const int32_t left = std::min(b[0], b[2]), right = std::max(b[0], b[2]);
    const int32_t top = std::min(b[1], b[3]), bottom = std::max(b[1], b[3]);
    // Not a normalised rectangle but a line from the pin to the nearest point of the box,
    // unrotated and in grid units: a pin at (-1,1) beside box 0,0,4,2 gives -1,1,0,1. A pin inside
    // the box gives zero length.
    rect = {p.x, p.y, std::clamp<int32_t>(p.x, left, right), std::clamp<int32_t>(p.y, top, bottom)};
    return true;
}

}  // namespace ob7
