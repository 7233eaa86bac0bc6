#pragma once
// The state of a drag of the schematic selection (selection_drag.cpp).

#include "circuit/circuit_document.h"
#include "libraries/shape.h"
#include "platform/geometry.h"

#include <map>
#include <tuple>
#include <vector>

namespace ob7 {

class CCirDraw;

// A point where a dragged object meets something that stays: the wire whose end follows
// the drag there.
struct ConnectionPointEntry {
    int32_t x = 0, y = 0;
    int page = 0;
    CircuitObject* wire = nullptr;
    bool newWire = false;     // a new wire must be made at the point
    bool ownWire = false;     // the entry of a selected wire itself
    uint8_t savedState = 0;
    int end = 0;              // the wire end that moves: 0 first, 1 second
    bool xFixed = false, yFixed = false;
    int otherEnd = -1;        // the wire's other end when it moves by the full step
    const CircuitObject* part = nullptr;  // the moving part whose pin the end stays on
    int pin = -1;
};

// What lies at each grid point of a page before the drag: unselected pins and wire ends.
struct PointItem {
    CircuitObject* object = nullptr;
    int end = -1;  // a wire's end at the point (0 first, 1 second); -1 a pin
};
using PinPointIndex = std::map<std::tuple<int, int32_t, int32_t>, std::vector<PointItem>>;

// Moving images (a dragged selection, the preview of a part to place) are drawn with XOR,
// so that drawing them again takes them away; over the page they show as the page's
// colour XOR the pen's. The palette slot whose XOR shows nearest the slot's own colour on
// the page's background (blue on white rather than its XOR, yellow).
int XorSlotShowing(const CircuitDocument& doc, int slot);

struct SelectionDrag {
    bool active = false;
    int pane = -1, page = 0;
    platform::Point start, last;  // grid
    int32_t lockX = -10000, lockY = 0;
    bool constrain = false;
    bool rubber = false;
    bool wiresStayPrompt = false;  // the status bar says how to take the wires along
    bool hasBounds = false;
    Rect32 bounds;                // of the selection, grid units
    std::vector<ConnectionPointEntry> table;

    // The connection points of the selection (Rubberbanding); new wires are made where
    // a moving pin meets more than one thing.
    void BuildConnectionTable(CCirDraw& view);
    void AddPoint(const PinPointIndex& index, int32_t x, int32_t y, int page, CircuitObject* selectedWire,
                  int wireEnd, const CircuitObject* part = nullptr, int pin = -1);
    // The table's wire ends follow a step of the selection.
    void StretchWires(int32_t dx, int32_t dy);
    // The wire ends on the pins of the dragged parts go where a turn put the pins.
    void FollowTurnedPins();
};

}  // namespace ob7
