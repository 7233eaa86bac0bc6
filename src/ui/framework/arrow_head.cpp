/*
 * Turns a line's direction into the three corners of an arrow head, then draws them as a closed
 * polygon or as an open polyline.
 */
#include "ui/framework/arrow_head.h"

#include <cmath>

namespace ob7 {

void DrawArrowHead(platform::DrawContext& dc, platform::Point from, platform::Point tip, bool filled, double size)
{
    double dx = tip.x - from.x, dy = tip.y - from.y;
    double length = std::hypot(dx, dy);
    // A line of no length points nowhere in particular; its head still shows.
    if (length == 0)
        length = 1e-22;
    dx /= length;
    dy /= length;
    const double bx = tip.x - 2 * size * dx, by = tip.y - 2 * size * dy;
    // From (0,0) to (10,0) with size 2, the base centre is (6,0) and the corners are (6,2) and
    // (6,-2).
    const platform::Point left{static_cast<int>(std::lround(bx - size * dy)), static_cast<int>(std::lround(by + size * dx))};
    const platform::Point right{static_cast<int>(std::lround(bx + size * dy)), static_cast<int>(std::lround(by - size * dx))};
    if (filled)
        dc.Polygon({left, tip, right});
    else
        dc.Polyline({left, tip, right});
}

}  // namespace ob7
