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

// Where a value box without a user offset stands: its offset from its anchor, and the
// size it was placed for (a larger box is placed again).
struct ValuePlace {
    bool placed = false;
    Point32 offset{};
    int32_t width = 0, height = 0;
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
    // Without a user offset the box stands at the nearest free place around the anchor.
    ValuePlace placement;
};

// A boxed value of a run on the drawing: a node label, the voltage below a node's name or
// a part's value text, world units.
struct ValueBox {
    Point32 origin{};             // its top-left corner before it is moved clear
    int32_t w = 0, h = 0;
    int32_t node = -1;            // a node's value may lie over that node's wires
    ValuePlace* place = nullptr;  // null: it stays at its origin, where the user put it
    Rect32 at{};                  // where it stands
};

// What a value keeps clear of: a part, a text, a pin or a wire (with its node; -1 for
// the others).
struct ValueObstacle {
    Rect32 r{};
    int32_t node = -1;
};

// Stands every box: first those the user put, then those whose kept place still fits,
// then the others in order, each at the nearest place around its origin on the half-grid
// where it covers no obstacle and no box already standing. A box finds no free place
// only farther than any reader would look; it then stays at its origin.
void PlaceValueBoxes(std::vector<ValueBox>& boxes, const std::vector<ValueObstacle>& obstacles);

// The text of an entry with the view's switches: the absolute current, or the powers
// ("pg=", "pd=", "ps=") and the region name on lines of their own (CR LF). Empty when the
// entry shows nothing.
std::string ValueEntryText(const OperatingPointEntry& e, bool currents, bool power, bool conditions,
                           int digits, int style);

}  // namespace ob7
