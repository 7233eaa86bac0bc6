// Scrolling a pane while the tracker's band is dragged beyond its edge.

#include "schematic/schematic_view.h"

#include "platform/desktop.h"
#include "schematic/drag_tracker.h"

namespace ob7 {

namespace {


// Inside the pane less its outer pixel.
bool WellInside(const platform::Rect& r, platform::Point p)
{
    // The right and bottom edges are exclusive: in a pane from 0 to 100, x from 1 to 98 counts as
    // inside, while 0 and 99 do not.
    return p.x >= r.left + 1 && p.x < r.right - 1 && p.y >= r.top + 1 && p.y < r.bottom - 1;
}

}  // namespace

bool CCirDraw::AutoScroll(platform::Point client, int pane)
{
    const PageRecord* record = PanePageRecord(pane);
    const platform::Rect r = PaneRect(pane);
    if (!record || IsTextPane(pane) || WellInside(r, client))
        return false;
    // Uses the same border as WellInside, so a point that failed that test moves at least one
    // axis: from 0 to 100, a v of 0 steps back and 99 steps forward.
    auto step = [](int v, int from, int to) { return v < from + 1 ? -kScrollLine : v >= to - 1 ? kScrollLine : 0; };
    return ScrollPane(pane, record->scrollX[pane] + step(client.x, r.left, r.right),
                      record->scrollY[pane] + step(client.y, r.top, r.bottom));
}

void CCirDraw::OnTimer(int id)
{
    const DragTracker& tracker = TheDragTracker();
    // End clears the tracker's View, so a tick that arrives after the drag is ignored.
    if (id != kAutoScrollTimer || tracker.View != this)
        return;
    const platform::Point screen = platform::Window::CursorPos(), origin = ClientToScreen({0, 0});
    const platform::Point p{screen.x - origin.x, screen.y - origin.y};
    if (WellInside(PaneRect(tracker.Pane), p))
        return;
    // A pointer held still beyond the edge sends no moves, so each tick makes one.
    platform::MouseEvent move;
    move.point = p;
    move.flags = platform::kLeftButton | ((platform::desktop::ModifierKeys() & platform::kShiftDown) ? platform::kMouseShift : 0);
    OnMouse(move);
}

}  // namespace ob7
