#pragma once
// The operating-point texts of a schematic: after a run, each part's current, powers and
// operating region shown in a boxed text beside it. The view keeps one entry a text; an
// entry's user offset survives the next run and is saved with the circuit.

#include "circuit/circuit_document.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ob7 {

// Entry flags: which powers are present, a current text, a region, and why a text is hidden.
enum ValueEntryFlags : int {
    VE_STORED = 1, VE_GENERATED = 2, VE_DISSIPATED = 4, VE_CURRENT = 8, VE_REGION = 0x10,
    VE_DUPLICATE = 0x20, VE_POWER_OFF = 0x40, VE_CURRENT_OFF = 0x80, VE_REGION_OFF = 0x100,
};

struct OperatingPointEntry {
    int flags = 0;
    double a = 0;           // the current, or the generated or dissipated power
    double b = 0;           // the stored power
    int32_t x = 0, y = 0;   // anchor, world units (8 to a grid step)
    int32_t dx = 0, dy = 0; // the user's offset
    int sign = 0;           // 1 when a >= 0
    int region = 0;
    int32_t object = -1;    // the part's index in the document's objects
    Rect32 rect{};          // where the text was last drawn, world units
    // Without a user offset the box stands at the nearest free place around the anchor:
    // its offset, and the size it was placed for (a larger text is placed again).
    bool placed = false;
    Point32 place{};
    int32_t placedWidth = 0, placedHeight = 0;
};

// The offset from an anchor to the nearest place where a box of w by h world units
// covers none of the taken rectangles, looked for up to `reach` units away on the
// half-grid; {0, 0} when every place is taken.
Point32 FreeValuePlace(Point32 anchor, int32_t w, int32_t h, const std::vector<Rect32>& taken, int32_t reach);

// The text of an entry with the view's switches: the absolute current, or the powers
// ("pg=", "pd=", "ps=") and the region name on lines of their own (CR LF). Empty when the
// entry shows nothing.
std::string ValueEntryText(const OperatingPointEntry& e, bool currents, bool power, bool conditions,
                           int digits, int style);

}  // namespace ob7
