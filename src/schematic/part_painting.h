#pragma once
// Drawing shape objects and placed parts: every part of a schematic is drawn through its
// component's shape, object by object, turned by the part's orientation and moved to its
// place. Coordinates are drawing units (8 to a grid step); the context maps them to the
// pane's pixels by its scroll position and scale.

#include "circuit/circuit_document.h"
#include "libraries/shape.h"
#include "platform/geometry.h"
#include "schematic/value_texts.h"

#include <cstdint>
#include <vector>

namespace ob7 {

class CDrawContext;

// Texts smaller on the screen than this many pixels are left out: nobody can read them,
// and on a zoomed-out page they are most of the drawing time.
constexpr int kSmallestTextPixels = 5;

// Draw flags.
enum ShapeDrawFlags : int { SDF_OBJECT = 0x20, SDF_HANDLES = 0x80, SDF_DEVICE = 0x100, SDF_LIVE = 0x800 };

struct ShapeDrawContext {
    int mode = 0;                               // 2 XOR tracking, 4 outlines, else normal
    CDrawContext* target = nullptr;
    const CircuitDocument* document = nullptr;
    const CircuitObject* part = nullptr;
    // Live drawing: the colour slot of the part (its selection or component colour); -1
    // takes the circuit's component colour.
    int colour = -1;
    // Live drawing: the run's value table while the view shows currents, else null; the
    // current arrows of parts show the currents it holds.
    const std::vector<OperatingPointEntry>* currents = nullptr;
    // Live drawing: the run's digital node states by the drawing's node number (-1 for
    // an analog node), while an analysis shows them, else null; LEDs and seven-segment
    // displays light by them.
    const std::vector<int>* digitalStates = nullptr;
    // Drawing units to pane pixels: pixel = (unit - origin) / scale.
    double scale = 1.0;
    int32_t originX = 0, originY = 0;
    platform::Point paneOffset;

    static void Init(ShapeDrawContext& context, CDrawContext* target, int mode);
    platform::Point ToPixel(int32_t x, int32_t y) const;
};

// Draws one stored object: its rectangle and body, turned by the orientation and moved
// by (dx, dy) drawing units.
void DrawShapeObject(ShapeDrawContext& context, const Rect32& rect, int code, int style, const uint8_t* data,
                     int length, int orientation, int32_t dx, int32_t dy, int flags);

// Draws the stored objects of a shape at (x, y) turned by the orientation, descending
// into included shapes. 0 when there is no shape or it has no object block.
int DrawShapeObjects(ShapeDrawContext& context, const Shape* shape, int orientation, int32_t x, int32_t y,
                     int flags);

// The outline of a part whose component uses the automatic macro shape: the box its
// definition keeps, turned and moved with the part.
void DrawPartOutline(ShapeDrawContext& painter, const CircuitObject& part);
// That box in world units from the part's origin, unturned.
Rect32 MacroOutlineBox(const ComponentDef& def);

// The level a digital state shows: its low three bits when it has a strength, else Z.
int DigitalStateLevel(int state);
// The circuit's colour slot of a digital state's level; '?' (no colour of its own) shows
// in the X colour.
int DigitalColourSlot(const CircuitDocument& document, int state);

namespace PartPainter {
// Draws a placed part through its component's shape; 0 when it has none to draw (the
// caller draws a stand-in).
int SetPart(ShapeDrawContext& painter, const CircuitObject& part);
}  // namespace PartPainter

}  // namespace ob7
