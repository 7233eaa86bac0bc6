/*
 * Follows one mouse drag with a rubber band and turns its end into a rectangle, a wire or a
 * drawing. Dispatch is the way in: Begin sets the kind, edges, flags and anchor, and Attach then
 * supplies the window, without which Move, Draw and End do nothing. The band is inverted onto the
 * window, so a change of corner or bend sits between two Draw calls, the first erasing the old
 * band and the second showing the new one. End erases the band, lets the window go and only then
 * delivers the result.
 */
#include "schematic/drag_tracker.h"

#include "platform/draw_context.h"
#include "schematic/schematic_view.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ob7 {

namespace {

// The one tracker: there is one mouse.
DragTracker tracker;

// A split-bar guide is as thick as the bar.
constexpr int kGuideThickness = 5;

bool MovesX(int mode) { return mode & (kDragLeft | kDragRight); }
bool MovesY(int mode) { return mode & (kDragTop | kDragBottom); }

}  // namespace

const DragTracker& TheDragTracker() { return tracker; }

int32_t DragTracker::Dispatch(DragArgument argument, int32_t op)
{
    // Only bits 4 to 7 choose the operation. An argument of the wrong type or a null pointer skips
    // the work, yet the answer is still 1.
    switch (op & 0xF0) {
    case kDragBegin:
        if (Rect32* const* start = std::get_if<Rect32*>(&argument); start && *start)
            tracker.Begin(**start, op);
        return 1;
    case kDragMove:
        if (const platform::Point* point = std::get_if<platform::Point>(&argument))
            tracker.Move(*point, op);
        return 1;
    case kDragEnd: {
        // Without a rectangle to fill, the drag still ends; only the copy out is left out.
        Rect32* const* out = std::get_if<Rect32*>(&argument);
        return tracker.End(out ? *out : nullptr);
    }
    case kDragFlipElbow:
        tracker.FlipElbow();
        return 1;
    case kDragDraw:
        if (platform::DrawContext* const* dc = std::get_if<platform::DrawContext*>(&argument); dc && *dc)
            tracker.Draw(*dc);
        return 1;
    case kDragSetPane:
        if (const int32_t* pane = std::get_if<int32_t>(&argument))
            tracker.Pane = *pane;
        return 1;
    case kDragSetObjectKind:
        if (const int32_t* code = std::get_if<int32_t>(&argument))
            tracker.SetObjectKind(*code);
        return 1;
    case kDragAttach:
        if (CCirDraw* const* view = std::get_if<CCirDraw*>(&argument); view && *view)
            tracker.Attach(**view);
        return 1;
    default:
        return 1;
    }
}

void DragTracker::Begin(const Rect32& start, int32_t op)
{
    Kind = op & 0xF;
    Mode = op & 0x1F00;
    Flags = op;
    // Wires and split-bar guides may lie along their anchor's row or column.
    if (Kind <= kTrackGuides || Kind == kTrackBentWire || Kind == kTrackStraightWire)
        Flags |= kDragAnyPoint;
    Rect = start;
    // Nothing is on the window yet, so the first Draw of the first Move must not try to erase.
    Drawn = false;
    ObjectKindCode = 0;
    Elbow = DrawnElbow = -1;
    // The anchor is the corner that stays.
    X0 = (Mode & kDragLeft) ? start.right : start.left;
    // With a start of left 10, right 50 and kDragLeft set, X0 is 50 and X1 is 10.
    X1 = (Mode & kDragLeft) ? start.left : start.right;
    Y0 = (Mode & kDragTop) ? start.bottom : start.top;
    Y1 = (Mode & kDragTop) ? start.top : start.bottom;
}

void DragTracker::SetObjectKind(int code)
{
    // Has to come after Begin, which clears the kind word and overwrites Flags.
    ObjectKindCode = code;
    // Lines and the drawings placed with a click may be as small as a point.
    switch (code & 0xF00) {
    case 0x100: case 0x800: case 0x900: case 0xA00: case 0xC00:
        if (Kind == kTrackGraphic)
            Flags |= kDragAnyPoint;
        break;
    default:
        break;
    }
}

void DragTracker::Attach(CCirDraw& view)
{
    View = &view;
    view.CommitInPlaceEdit();
    view.HoldCrosshair(true);
    if (!view.IsCreated())
        return;
    view.SetCapture();
    // Reads Flags, so Begin must have run before. Bands in client pixels never scroll a pane and
    // need no timer.
    if (!(Flags & kDragPixels))
        view.SetTimer(CCirDraw::kAutoScrollTimer, 500);
}

void DragTracker::Move(platform::Point point, int32_t op)
{
    if (!View)
        return;
    // Points left of or above the origin are pulled back to 0; there is no upper limit here.
    int32_t x = std::max(0, point.x), y = std::max(0, point.y);
    const bool movesX = MovesX(Mode), movesY = MovesY(Mode);
    // A box on its anchor's row or column would have no inside: such a point waits for
    // the next. Only the edges that move count, so one edge may pass the other's row.
    if (!(Flags & kDragAnyPoint) && ((movesX && x == X0) || (movesY && y == Y0)))
        return;
    // An edge that is not dragged keeps its coordinate, so pulling only the right edge ignores the
    // pointer's y.
    if (!movesX)
        x = X1;
    if (!movesY)
        y = Y1;
    if (op & kDragConstrain) {
        if (Kind == kTrackBentWire || Kind == kTrackStraightWire) {
            // Along the larger displacement only.
            if (std::abs(X0 - x) > std::abs(Y0 - y))
                y = Y0;
            else
                x = X0;
        } else if (Kind == kTrackGraphic && movesX && movesY) {
            // A square: the larger displacement cut down to the smaller.
            const int32_t dx = x - X0, dy = y - Y0, side = std::min(std::abs(dx), std::abs(dy));
            // From anchor (10, 10) to (30, 4), dx is 20, dy is -6 and side is 6, which gives (16,
            // 4): each axis keeps its own direction.
            x = X0 + (dx < 0 ? -side : side);
            y = Y0 + (dy < 0 ? -side : side);
        }
    }
    const int32_t dx = movesX ? std::abs(X0 - x) : 0, dy = movesY ? std::abs(Y0 - y) : 0;
    // The first displacement settles the bend, and later moves leave it alone; only FlipElbow
    // changes it. Equal distances give 0, vertical first.
    if (Elbow == -1 && dx + dy > 0)
        Elbow = dx > dy ? 1 : 0;
    // Erases with the old corner, so it must run before X1 and Y1 change.
    Draw();
    Drawn = true;
    X1 = x;
    Y1 = y;
    // A corner beyond the pane's edge brings the drawing along.
    if (!(Flags & kDragPixels) && View->IsCreated()) {
        // GridToPixel answers relative to the pane, while AutoScroll expects client coordinates.
        // The scroll happens while the band is off the window, so no inverted pixels are moved
        // along with the page.
        const platform::Point at = View->GridToPixel(Pane, x, y);
        const platform::Rect pane = View->PaneRect(Pane);
        View->AutoScroll({at.x + pane.left, at.y + pane.top}, Pane);
    }
    Draw();
}

void DragTracker::FlipElbow()
{
    // Until the first displacement there is no bend to flip, and 1 - Elbow would turn -1 into 2.
    if (!View || Elbow == -1)
        return;
    Draw();
    Elbow = 1 - Elbow;
    Draw();
}

int32_t DragTracker::End(Rect32* out)
{
    if (!View)
        return 0;
    CCirDraw& view = *View;
    // Erasing needs View, so it comes before View is cleared; the local reference serves the steps
    // after that.
    Draw();
    Drawn = false;
    // The view lets go before it makes anything: making a picture opens a dialog.
    View = nullptr;
    if (view.IsCreated()) {
        view.KillTimer(CCirDraw::kAutoScrollTimer);
        platform::Window::ReleaseCapture();
    }
    view.ReleaseCrosshair();
    Apply();
    if (Flags & kDragNormalise)
        Rect = {std::min(Rect.left, Rect.right), std::min(Rect.top, Rect.bottom), std::max(Rect.left, Rect.right),
                std::max(Rect.top, Rect.bottom)};
    if (out)
        *out = Rect;
    // A drag that ends on its anchor answers 0, although the caller's rectangle has already been
    // written.
    if (!(Flags & kDragAnyPoint) && Rect.left == Rect.right && Rect.top == Rect.bottom)
        return 0;
    if (Flags & kDragEdgeWise)
        return 1;
    // The corners go over as Apply left them, anchor first, unless kDragNormalise has sorted them.
    // A line therefore keeps its direction.
    if (Kind == kTrackGraphic)
        return view.CreateObjectFromTrack(2, ObjectKindCode, platform::Rect{Rect.left, Rect.top, Rect.right, Rect.bottom}, -1);
    if (Kind == kTrackBentWire || Kind == kTrackStraightWire)
        view.FinishWireTrack(Rect, Kind, Elbow);
    return 1;
}

void DragTracker::Apply()
{
    if (!(Flags & kDragEdgeWise)) {
        Rect = {X0, Y0, X1, Y1};
        return;
    }
    // Undoes the swap made in Begin. Dragging the left edge of 10 to 50 to 30 has X0 at 50 and X1
    // at 30, giving left 30 and right 50. Dragged on to 70, left exceeds right unless
    // kDragNormalise orders them.
    Rect.left = (Mode & kDragLeft) ? X1 : X0;
    Rect.right = (Mode & kDragLeft) ? X0 : X1;
    Rect.top = (Mode & kDragTop) ? Y1 : Y0;
    Rect.bottom = (Mode & kDragTop) ? Y0 : Y1;
}

void DragTracker::Draw(platform::DrawContext* painting)
{
    // A repaint before the first Move finds no band to restore.
    if (!Drawn || !View)
        return;
    Apply();
    // Holds the window's own context until the drawing is finished; a context passed in stays the
    // caller's.
    std::unique_ptr<platform::DrawContext> own;
    if (!painting) {
        if (!View->IsCreated() || !(own = View->GetDC()))
            return;
        painting = own.get();
    }
    platform::DrawContext& dc = *painting;
    // The clip, pen and raster op set below must not remain on a context that is still being
    // painted, so each way out restores it.
    dc.Save();
    if (Kind <= kTrackGuides) {
        // Across the whole client area, pixels.
        const platform::Rect client = View->ClientRect();
        // The two guide kinds are single bits, so kind 3 draws both bars.
        if (Kind & kTrackHorizontalGuide)
            dc.InvertRect({client.left, Y1, client.right, Y1 + kGuideThickness});
        if (Kind & kTrackVerticalGuide)
            dc.InvertRect({X1, client.top, X1 + kGuideThickness, client.bottom});
        DrawnElbow = Elbow;
        dc.Restore();
        return;
    }
    const platform::Rect pane = View->PaneRect(Pane);
    auto at = [&](int32_t gx, int32_t gy) {
        if (Flags & kDragPixels)
            return platform::Point{gx, gy};
        const platform::Point p = View->GridToPixel(Pane, gx, gy);
        return platform::Point{p.x + pane.left, p.y + pane.top};
    };
    dc.ClipToRect(pane);
    dc.SetRasterOp(platform::RasterOp::Invert);
    dc.SetPen(platform::Pen::Solid(platform::Rgb(255, 255, 255)));
    std::vector<platform::Point> line;
    switch (Kind) {
    case kTrackBox:
        line = {at(X0, Y0), at(X1, Y0), at(X1, Y1), at(X0, Y1), at(X0, Y0)};
        break;
    case kTrackBentWire:
        // From (10, 10) to (50, 30), a value of 1 bends at (50, 10) and 0 at (10, 30). An
        // undecided -1 is drawn like 0.
        if (Elbow == 1)
            line = {at(X0, Y0), at(X1, Y0), at(X1, Y1)};
        else
            line = {at(X0, Y0), at(X0, Y1), at(X1, Y1)};
        break;
    case kTrackGraphic: {
        const platform::Point a = at(std::min(X0, X1), std::min(Y0, Y1)), b = at(std::max(X0, X1), std::max(Y0, Y1));
        const int shape = ObjectKindCode & 0xF00;
        if (shape == 0x100 || shape == 0xC00) {
            // Uses the unsorted corners, because sorted ones would turn a line rising to the right
            // into a falling one.
            line = {at(X0, Y0), at(X1, Y1)};
        } else if (shape == 0x200 || shape == 0x500 || shape == 0x600) {
            // Without a brush only the outline is inverted and the inside stays as it is.
            dc.SetBrush(platform::Brush::Null());
            dc.Ellipse({a.x, a.y, b.x, b.y});
        } else if (shape == 0x400) {
            // A diamond through the middles of the sides: a box from (0, 0) to (40, 20) gives (20,
            // 0), (40, 10), (20, 20) and (0, 10).
            const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            line = {{mx, a.y}, {b.x, my}, {mx, b.y}, {a.x, my}, {mx, a.y}};
        } else {
            line = {a, {b.x, a.y}, b, {a.x, b.y}, a};
        }
        break;
    }
    default:
        line = {at(X0, Y0), at(X1, Y1)};
        break;
    }
    DrawnElbow = Elbow;
    // One polyline: an inverting pen drawn twice over a corner would leave it as it was.
    if (!line.empty())
        dc.Polyline(line);
    dc.Restore();
}

}  // namespace ob7
