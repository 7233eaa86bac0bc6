#include "schematic/drag_tracker.h"

#include "platform/draw_context.h"
#include "schematic/schematic_view.h"

#include <algorithm>
#include <cstdlib>

namespace ob7 {

DragTracker& TheDragTracker()
{
    static DragTracker tracker;
    return tracker;
}

void DragTracker::Begin(CCirDraw& view, int pane, int kind, platform::Point grid)
{
    view_ = &view;
    pane_ = pane;
    kind_ = kind;
    x0_ = x1_ = grid.x;
    y0_ = y1_ = grid.y;
    elbow_ = drawnElbow_ = -1;
    drawn_ = false;
    edges_ = objectKind_ = 0;
    view.CommitInPlaceEdit();
    view.HoldCrosshair(true);
    if (view.IsCreated())
        view.SetCapture();
}

void DragTracker::BeginEdges(CCirDraw& view, int pane, int kind, const Rect32& rect, int edges, int objectKind)
{
    Begin(view, pane, kind, {rect.left, rect.top});
    edges_ = edges;
    objectKind_ = objectKind;
    // The anchor is the corner that stays.
    x0_ = (edges & 0x100) ? rect.right : rect.left;
    x1_ = (edges & 0x100) ? rect.left : rect.right;
    y0_ = (edges & 0x400) ? rect.bottom : rect.top;
    y1_ = (edges & 0x400) ? rect.top : rect.bottom;
}

void DragTracker::Move(platform::Point grid, bool constrain)
{
    if (!view_)
        return;
    const bool wire = kind_ == kTrackBentWire || kind_ == kTrackStraightWire;
    // Lines, and the ends of wires and handles that move one edge, may lie on the
    // anchor's row or column.
    const bool anyPoint = wire || edges_ || (objectKind_ & 0xF00) == 0x100;
    int32_t x = std::max(0, grid.x), y = std::max(0, grid.y);
    if (!anyPoint && (x == x0_ || y == y0_))
        return;
    if (edges_ && !(edges_ & 0x300))
        x = x1_;
    if (edges_ && !(edges_ & 0xC00))
        y = y1_;
    if (constrain && kind_ == kTrackGraphic && (edges_ & 0x300) && (edges_ & 0xC00)) {
        // A square: the larger displacement cut down to the smaller.
        const int32_t dx = x - x0_, dy = y - y0_, side = std::min(std::abs(dx), std::abs(dy));
        x = x0_ + (dx < 0 ? -side : side);
        y = y0_ + (dy < 0 ? -side : side);
    }
    if (constrain && wire) {
        if (std::abs(x0_ - x) > std::abs(y0_ - y))
            y = y0_;
        else
            x = x0_;
    }
    const int32_t dx = std::abs(x0_ - x), dy = std::abs(y0_ - y);
    if (elbow_ == -1 && dx + dy > 0)
        elbow_ = dx > dy ? 1 : 0;
    Draw();
    drawn_ = true;
    x1_ = x;
    y1_ = y;
    Draw();
}

void DragTracker::FlipElbow()
{
    if (!view_ || elbow_ == -1)
        return;
    Draw();
    elbow_ = 1 - elbow_;
    Draw();
}

bool DragTracker::End(Rect32& result)
{
    if (!view_)
        return false;
    Draw();
    drawn_ = false;
    if (view_->IsCreated())
        platform::Window::ReleaseCapture();
    view_->ReleaseCrosshair();
    view_ = nullptr;
    result = {x0_, y0_, x1_, y1_};
    if (edges_) {
        // The edges as they now lie; closed shapes normalised.
        result = {std::min(x0_, x1_), std::min(y0_, y1_), std::max(x0_, x1_), std::max(y0_, y1_)};
        if (kind_ != kTrackGraphic || (objectKind_ & 0xF00) == 0x100 || kind_ == kTrackStraightWire) {
            result = {(edges_ & 0x100) ? x1_ : x0_, (edges_ & 0x400) ? y1_ : y0_, (edges_ & 0x100) ? x0_ : x1_,
                      (edges_ & 0x400) ? y0_ : y1_};
        }
        return true;
    }
    if (kind_ == kTrackBox) {
        result = {std::min(x0_, x1_), std::min(y0_, y1_), std::max(x0_, x1_), std::max(y0_, y1_)};
        return result.left != result.right || result.top != result.bottom;
    }
    return true;
}

void DragTracker::Draw()
{
    if (!drawn_ || !view_ || !view_->IsCreated())
        return;
    if (std::unique_ptr<platform::DrawContext> dc = view_->GetDC())
        Paint(*dc);
}

void DragTracker::Paint(platform::DrawContext& context)
{
    if (!drawn_ || !view_)
        return;
    platform::DrawContext* dc = &context;
    dc->Save();
    const platform::Rect pane = view_->PaneRect(pane_);
    auto at = [&](int32_t gx, int32_t gy) {
        const platform::Point p = view_->GridToPixel(pane_, gx, gy);
        return platform::Point{p.x + pane.left, p.y + pane.top};
    };
    dc->ClipToRect(pane);
    dc->SetRasterOp(platform::RasterOp::Invert);
    dc->SetPen(platform::Pen::Solid(platform::Rgb(255, 255, 255)));
    std::vector<platform::Point> line;
    switch (kind_) {
    case kTrackBox:
        line = {at(x0_, y0_), at(x1_, y0_), at(x1_, y1_), at(x0_, y1_), at(x0_, y0_)};
        break;
    case kTrackBentWire:
        drawnElbow_ = elbow_;
        if (elbow_ == 1)
            line = {at(x0_, y0_), at(x1_, y0_), at(x1_, y1_)};
        else
            line = {at(x0_, y0_), at(x0_, y1_), at(x1_, y1_)};
        break;
    case kTrackGraphic: {
        const platform::Point a = at(std::min(x0_, x1_), std::min(y0_, y1_)), b = at(std::max(x0_, x1_), std::max(y0_, y1_));
        const int shape = objectKind_ & 0xF00;
        if (shape == 0x100) {
            line = {at(x0_, y0_), at(x1_, y1_)};
        } else if (shape == 0x200 || shape == 0x500 || shape == 0x600) {
            dc->SetBrush(platform::Brush::Null());
            dc->Ellipse({a.x, a.y, b.x, b.y});
        } else if (shape == 0x400) {
            const int mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
            line = {{mx, a.y}, {b.x, my}, {mx, b.y}, {a.x, my}, {mx, a.y}};
        } else {
            line = {a, {b.x, a.y}, b, {a.x, b.y}, a};
        }
        break;
    }
    default:
        line = {at(x0_, y0_), at(x1_, y1_)};
        break;
    }
    if (line.empty()) {
        dc->Restore();
        return;
    }
    // One polyline: an inverting pen drawn twice over a corner would leave it as it was.
    dc->Polyline(line);
    dc->Restore();
}

}  // namespace ob7
