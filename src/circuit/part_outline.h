#pragma once
// The outline of a part drawn with the automatic macro shape: its box and pin points,
// taken from the part's definition, and the stub from each pin to the box. Painting,
// bounds and hit tests of such parts measure it through these routines.

#include "circuit/circuit_objects.h"
#include "libraries/shape.h"

#include <vector>

namespace ob7 {

struct PartOutline {
    int32_t box[4] = {};     // left, top, right, bottom: grid units from the part's origin
    int32_t bounds[4] = {};  // the box and every pin point, drawing units (times 8)
    struct Pin {
        int16_t x = 0, y = 0;  // grid units from the part's origin
    };
    std::vector<Pin> pins;
};

// Sizes the outline for that many pins, zeroed; false for a count out of range.
bool AllocPartOutline(PartOutline& outline, int pins);
// The outline of a part whose definition uses the automatic macro shape: the
// definition's box and pin points, with its bounds computed. False for any other part.
bool BuildPartOutline(const CircuitObject& part, PartOutline& outline);
// Stores and returns the rectangle holding the box and every pin point, times 8.
Rect32 ComputeOutlineBounds(PartOutline& outline);
// The outline's box turned by the part's orientation and moved to its position,
// normalised: grid units, or drawing units (times 8) when grid is false.
Rect32 GetOutlineScreenRect(const CircuitObject& part, const PartOutline& outline, bool grid);
// Pin n's stub, unturned, grid units from the part's origin: from the pin point
// (left, top) to the nearest point of the box (right, bottom). False for a bad pin.
bool GetOutlinePinRect(const PartOutline& outline, Rect32& rect, int n);

}  // namespace ob7
