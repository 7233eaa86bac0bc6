#pragma once
// The outline of a part drawn with the automatic macro shape: its box and pin points,
// first taken from the part's definition and then the part's own (a drag of the box or
// of a pin resizes one part), and the stub from each pin to the box. Painting, bounds,
// pin positions and hit tests of such parts measure it through these routines.

#include "circuit/circuit_objects.h"
#include "libraries/shape.h"

#include <vector>

namespace ob7 {

struct PartOutline {
    int32_t box[4] = {};     // left, top, right, bottom: grid units from the part's origin
    int32_t bounds[4] = {};  // the box and every pin point, drawing units (times 8)
    struct Pin {
        int16_t x = 0, y = 0;            // grid units from the part's origin
        int16_t nameDx = 0, nameDy = 0;  // the pin name's offset, as the definition keeps it
    };
    std::vector<Pin> pins;
};

// Sizes the outline for that many pins, zeroed; false for a count out of range.
bool AllocPartOutline(PartOutline& outline, int pins);
// The outline of a part whose definition uses the automatic macro shape: the
// definition's box and pin points, with its bounds computed. False for any other part.
bool BuildPartOutline(const CircuitObject& part, PartOutline& outline);
// The part's outline: its own when it has one, else built from its definition. False
// for a part that is not drawn with the automatic macro shape.
bool GetPartOutline(const CircuitObject& part, PartOutline& outline);
// The part's own outline, made from its definition when it has none yet; null for a
// part not drawn with the automatic macro shape.
PartOutline* EnsurePartOutline(CircuitObject& part);
// Stores and returns the rectangle holding the box and every pin point, times 8.
Rect32 ComputeOutlineBounds(PartOutline& outline);
// The outline's box turned by the part's orientation and moved to its position,
// normalised: grid units, or drawing units (times 8) when grid is false.
Rect32 GetOutlineScreenRect(const CircuitObject& part, const PartOutline& outline, bool grid);
// Pin n's stub, unturned, grid units from the part's origin: from the pin point
// (left, top) to the nearest point of the box (right, bottom). False for a bad pin.
bool GetOutlinePinRect(const PartOutline& outline, Rect32& rect, int n);

}  // namespace ob7
