#pragma once
// DragTracker: the rubber band of a schematic drag: the selection box, a new wire with
// one bend or a straight one. Its corners are grid points of one pane; the band is drawn
// with an inverting pen straight onto the window, so that drawing it again erases it and
// nothing else is repainted while the mouse moves.

#include "libraries/shape.h"
#include "platform/geometry.h"

namespace platform {
class DrawContext;
}

namespace ob7 {

class CCirDraw;

// What the band shows.
enum TrackKind : int { kTrackBox = 4, kTrackBentWire = 5, kTrackStraightWire = 6, kTrackGraphic = 7 };

class DragTracker {
public:
    // Starts at a grid point of the pane; the view gets the mouse.
    void Begin(CCirDraw& view, int pane, int kind, platform::Point grid);
    // Starts from a rectangle (grid units) whose edges in `edges` move (0x100 left, 0x200
    // right, 0x400 top, 0x800 bottom): the handles of a drawing or a wire's end, or a new
    // graphic object of the kind word (kind 7), drawn as its outline.
    void BeginEdges(CCirDraw& view, int pane, int kind, const Rect32& rect, int edges, int objectKind);
    // The moving corner goes to the grid point (constrain: Shift held). A box ignores a
    // point on its anchor's row or column.
    void Move(platform::Point grid, bool constrain);
    // Bent wires: the bend goes to the other side.
    void FlipElbow();
    // Ends the drag: the band is erased and the mouse released. The rectangle from the
    // anchor to the moving corner (normalised for a box); false for a box that never
    // grew, or when no drag ran.
    bool End(Rect32& result);
    int ObjectKind() const { return objectKind_; }
    int Edges() const { return edges_; }

    bool Active() const { return view_ != nullptr; }
    const CCirDraw* View() const { return view_; }
    int Kind() const { return kind_; }
    int Pane() const { return pane_; }
    // 1 horizontal first, 0 vertical first, -1 not decided yet.
    int Elbow() const { return elbow_; }

    // Draws the band again on a context the window is being painted with.
    void Paint(platform::DrawContext& dc);

private:
    void Draw();

    CCirDraw* view_ = nullptr;
    int pane_ = -1;
    int kind_ = 0;
    int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    int edges_ = 0;        // 0: the moving corner moves freely
    int objectKind_ = 0;   // kind 7: the graphic object's kind word
    int elbow_ = -1, drawnElbow_ = -1;
    bool drawn_ = false;
};

// The one tracker of the program: there is one mouse.
DragTracker& TheDragTracker();

}  // namespace ob7
