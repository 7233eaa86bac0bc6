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
    view.CommitInPlaceEdit();
    if (view.IsCreated())
        view.SetCapture();
}

void DragTracker::Move(platform::Point grid, bool constrain)
{
    if (!view_)
        return;
    const bool wire = kind_ == kTrackBentWire || kind_ == kTrackStraightWire;
    int32_t x = std::max(0, grid.x), y = std::max(0, grid.y);
    if (!wire && (x == x0_ || y == y0_))
        return;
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
    view_ = nullptr;
    result = {x0_, y0_, x1_, y1_};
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
    default:
        line = {at(x0_, y0_), at(x1_, y1_)};
        break;
    }
    // One polyline: an inverting pen drawn twice over a corner would leave it as it was.
    dc->Polyline(line);
    dc->Restore();
}

}  // namespace ob7
