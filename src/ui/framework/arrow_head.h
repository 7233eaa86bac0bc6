#pragma once
// The arrow heads of lines and measuring tags, on schematics and plots, and of the
// current arrows of parts.

#include "platform/draw_context.h"

namespace ob7 {

// An arrow head at the tip of the line from `from`: its base centre lies 2 × size pixels
// back along the line, its base corners size pixels either side of it. Filled, it is a
// triangle in the current pen and brush; open, two strokes through the tip.
void DrawArrowHead(platform::DrawContext& dc, platform::Point from, platform::Point tip, bool filled, double size);

}  // namespace ob7
