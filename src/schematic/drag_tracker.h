#pragma once
// DragTracker: the one rubber band of the schematic windows (there is one mouse): the
// selection box and its handles, new wires with one bend or straight, new drawings and their handles,
// the outline of a part drawn as a box, and the split bars of the schematic panes.
// It is driven through one entry, Dispatch(argument, op word): the op word carries the
// operation, the kind of band, which edges move and option flags. The band is drawn with
// an inverting pen straight onto the window, so that drawing it again erases it and
// nothing else is repainted while the mouse moves.

#include "libraries/shape.h"
#include "platform/geometry.h"

#include <cstdint>
#include <variant>

namespace platform {
class DrawContext;
}

namespace ob7 {

class CCirDraw;

// The parts of an op word are or-ed together: plain numbers, not enums of their own.
// What the band shows (op bits 0-3, Begin only).
constexpr int32_t kTrackHorizontalGuide = 1, kTrackVerticalGuide = 2, kTrackGuides = 3;  // split bars
constexpr int32_t kTrackBox = 4, kTrackBentWire = 5, kTrackStraightWire = 6, kTrackGraphic = 7;

// Operations (op bits 4-7).
constexpr int32_t kDragBegin = 0x10;          // rectangle: the start; the corners by the edge mode
constexpr int32_t kDragMove = 0x20;           // point: the moving corner goes there
constexpr int32_t kDragEnd = 0x30;            // rectangle out (or none): the band goes, wires or a drawing are made
constexpr int32_t kDragFlipElbow = 0x40;      // none: a bent wire's bend goes to the other side
constexpr int32_t kDragDraw = 0x50;           // draw context: the band again on a window being painted
constexpr int32_t kDragSetPane = 0x70;        // pane number
constexpr int32_t kDragSetObjectKind = 0x80;  // the kind word of the drawing a kind-7 band outlines
constexpr int32_t kDragAttach = 0xB0;         // view: the drag's window; it gets the mouse

// Edge mode (op bits 8-12) and flags.
constexpr int32_t kDragLeft = 0x100, kDragRight = 0x200, kDragTop = 0x400, kDragBottom = 0x800;  // the moving edges
constexpr int32_t kDragEdgeWise = 0x2000;    // the rectangle is written edge by edge; End makes nothing
constexpr int32_t kDragPixels = 0x4000;      // client pixels, not grid units of the pane
constexpr int32_t kDragNormalise = 0x8000;   // End orders the corners
constexpr int32_t kDragConstrain = 0x40000;  // Move: Shift held
constexpr int32_t kDragAnyPoint = 0x80000;   // points on the anchor's row or column, and point-sized results, count

// What an op takes: nothing, a rectangle, a point, a number, the view or a draw context.
using DragArgument = std::variant<std::monostate, Rect32*, platform::Point, int32_t, CCirDraw*, platform::DrawContext*>;

struct DragTracker {
    // Runs one op; End answers 1 when the drag delivered a rectangle (or made what it
    // draws), 0 when not; the other ops answer 1.
    static int32_t Dispatch(DragArgument argument, int32_t op);

    int32_t X0 = 0, Y0 = 0;  // the anchor corner
    int32_t X1 = 0, Y1 = 0;  // the moving corner
    bool Drawn = false;      // the band is on the window
    int Elbow = -1;          // bent wires: 1 horizontal first, 0 vertical first, -1 not decided
    int DrawnElbow = -1;     // the bend the band on the window was drawn with
    int Kind = 0;            // kTrack...
    int Mode = 0;            // the moving edges
    int32_t Flags = 0;       // the Begin op word
    Rect32 Rect;             // the rectangle the drag delivers
    int Pane = -1;
    int ObjectKindCode = 0;  // kind 7: the drawing's kind word
    CCirDraw* View = nullptr;  // the window of the drag under way, null when none

private:
    void Begin(const Rect32& start, int32_t op);
    void SetObjectKind(int code);
    void Attach(CCirDraw& view);
    void Move(platform::Point point, int32_t op);
    int32_t End(Rect32* out);
    void FlipElbow();
    void Apply();
    // Draws the band on the window, or on a context being painted.
    void Draw(platform::DrawContext* painting = nullptr);
};

// The tracker's state, to read.
const DragTracker& TheDragTracker();

}  // namespace ob7
