// The measuring tags and point tags of plot windows: where their lines, arrows and label
// lie (one layout that both the painter and the hit region use), and their label texts.
#include <algorithm>
#include <cmath>

#include "foundation/number_format.h"
#include "foundation/numbers.h"
#include "platform/draw_context.h"
#include "ui/framework/arrow_head.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/fonts.h"
#include "ui/framework/graphic_objects.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

constexpr int kArrowSize = 4;

int RoundToPixel(double v) { return static_cast<int>(std::lround(v)); }

Rect Inflated(Rect r, int by) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return Rect{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

Rect Segment(Point a, Point b) { return Rect{a.x, a.y, b.x, b.y}; }

}  // namespace

platform::Size GraphicObjectList::LabelSize(const CDrawContext& dc, const FontRecord& font, const std::string& text) {
    if (!dc.Dc()) return platform::Size{static_cast<int>(text.size()) * 7, 14};
    dc.Dc()->Save();
    dc.Dc()->SetFont(CreateFontFromRecord(font));
    platform::Size size = dc.Dc()->TextExtent(text.empty() ? std::string("X") : text);
    if (text.empty()) size.cx = 0;
    dc.Dc()->Restore();
    return size;
}

std::string FormatTagValue(double value) {
    const NumberFormatSpec spec = Shell.tagFormat ? *Shell.tagFormat : NumberFormatSpec{};
    return FormatNumberText(value, spec.digits, spec.style, kNumLowerCase | kNumTidyExponent);
}

std::string GraphHost::PointTagText(int, double x, double y) const {
    return FormatTagValue(x) + "," + FormatTagValue(y);
}

TagLayout GraphicObjectList::LayOutTag(const CDrawContext& dc, const GraphicObject& o) const {
    TagLayout t;
    const bool arrows = (o.typeWord & 3) != 0;
    if (o.Kind() == kGraphicTag) {
        // A callout: the label, underlined, at the second point; a leader from the
        // label's far end to the tagged point.
        const int graph = std::max(o.graph, 0);
        const Point p = MapPointToPixels(dc, graph, o.x1, o.y1);
        const Point corner = MapPointToPixels(dc, graph, o.x2, o.y2);
        t.text = host_.PointTagText(graph, o.x1, o.y1);
        const platform::Size size = LabelSize(dc, o.font, t.text);
        // The label runs from the corner towards the point's side, below the corner
        // when the point lies below it. It keeps the text's whole width, so that the
        // value stays readable however near the point the corner was put.
        const int left = p.x < corner.x ? corner.x - size.cx : corner.x;
        const bool below = p.y > corner.y;
        const int top = below ? corner.y : corner.y - size.cy;
        t.textBox = Rect{left, top, left + size.cx, top + size.cy};
        const int farX = p.x < corner.x ? t.textBox.left : t.textBox.right;
        const Point leaderStart{farX, below ? t.textBox.bottom : t.textBox.top};
        t.solid.push_back({leaderStart, p});
        t.solid.push_back({Point{t.textBox.left, t.textBox.bottom}, Point{t.textBox.right, t.textBox.bottom}});
        if (arrows) t.arrows.push_back({leaderStart, p});
        return t;
    }
    // A dimension: extension lines from the two measured points to the dimension line,
    // which lies at the anchor (an x value for vertical measures, a y value for
    // horizontal ones), with leaders from its ends towards the value between them.
    const bool vertical = o.Kind() == kGraphicMeasureV;
    const Point a = MapPointToPixels(dc, o.graph, o.x1, o.y1);
    const Point b = MapPointToPixels(dc, o.graph2 >= 0 ? o.graph2 : o.graph, o.x2, o.y2);
    const int at = RoundToPixel(ObjectCoordToPixel(dc, o.graph, o.anchor, vertical ? 0 : 1));
    t.text = FormatTagValue(vertical ? std::fabs(o.y1 - o.y2) : std::fabs(o.x1 - o.x2));
    const platform::Size size = LabelSize(dc, o.font, t.text);
    const Point endA = vertical ? Point{at, a.y} : Point{a.x, at};
    const Point endB = vertical ? Point{at, b.y} : Point{b.x, at};
    t.dotted.push_back({a, endA});
    t.dotted.push_back({b, endB});
    // The leaders stop short of the value's box.
    const int span = vertical ? std::abs(b.y - a.y) : std::abs(b.x - a.x);
    const int leader = std::max(0, (span - (vertical ? size.cy : size.cx)) / 2 - 2);
    auto inwards = [&](Point from, Point towards) {
        Point q = from;
        if (vertical) q.y += towards.y > from.y ? leader : -leader;
        else q.x += towards.x > from.x ? leader : -leader;
        return q;
    };
    const Point innerA = inwards(endA, endB), innerB = inwards(endB, endA);
    t.solid.push_back({endA, innerA});
    t.solid.push_back({endB, innerB});
    if (arrows) {
        // An arrow needs a direction: a leader of no length points it along the line.
        t.arrows.push_back({leader > 0 ? innerA : endB, endA});
        t.arrows.push_back({leader > 0 ? innerB : endA, endB});
    }
    const Point middle{(endA.x + endB.x) / 2, (endA.y + endB.y) / 2};
    t.textBox = Rect{middle.x - size.cx / 2, middle.y - size.cy / 2, middle.x - size.cx / 2 + size.cx,
                     middle.y - size.cy / 2 + size.cy};
    return t;
}

platform::Region GraphicObjectList::GetTagRegion(const CDrawContext& dc, const GraphicObject& o) const {
    const TagLayout t = LayOutTag(dc, o);
    platform::Region region = platform::Region::FromRect(Inflated(t.textBox, 4));
    auto add = [&](const platform::Region& r) { region = region.Combined(r, platform::RegionOp::Or); };
    if (o.Kind() == kGraphicTag) {
        // A band five pixels either side of the leader.
        const Point s = t.solid[0].first, e = t.solid[0].second;
        const double length = std::hypot(e.x - s.x, e.y - s.y);
        const double nx = length > 0 ? -(e.y - s.y) / length * 5 : 5, ny = length > 0 ? (e.x - s.x) / length * 5 : 0;
        add(platform::Region::FromPolygon({Point{RoundToPixel(s.x + nx), RoundToPixel(s.y + ny)}, Point{RoundToPixel(e.x + nx), RoundToPixel(e.y + ny)},
                                           Point{RoundToPixel(e.x - nx), RoundToPixel(e.y - ny)}, Point{RoundToPixel(s.x - nx), RoundToPixel(s.y - ny)}}));
        return region;
    }
    for (const auto& line : t.dotted) add(platform::Region::FromRect(Inflated(Segment(line.first, line.second), 4)));
    add(platform::Region::FromRect(Inflated(Segment(t.solid[0].first, t.solid[1].first), 4)));
    return region;
}

void GraphicObjectList::DrawTag(CDrawContext& dc, const GraphicObject& o, int pen, int textColour) {
    platform::DrawContext& d = *dc.Dc();
    const TagLayout t = LayOutTag(dc, o);
    if (pen != kNoColor) {
        platform::Pen dotted = SlotPen(dc, pen);
        dotted.style = platform::PenStyle::Dot;
        dotted.width = 1;
        dotted.geometric = false;
        d.SetPen(dotted);
        for (const auto& line : t.dotted) {
            d.MoveTo(line.first);
            d.LineTo(line.second);
        }
        platform::Pen solid = SlotPen(dc, pen);
        solid.width = ScalePenWidthForDevice(dc, o.lineWidth);
        solid.geometric = solid.width > 1;
        d.SetPen(solid);
        for (const auto& line : t.solid) {
            d.MoveTo(line.first);
            d.LineTo(line.second);
        }
        const bool filled = (o.typeWord & 1) != 0;
        d.SetBrush(SlotBrush(dc, filled ? pen : kNoColor));
        for (const auto& arrow : t.arrows) DrawArrowHead(d, arrow.first, arrow.second, filled, kArrowSize);
    }
    d.SetFont(CreateFontFromRecord(o.font));
    d.SetTextColor(GetColourFromSlot(dc, textColour));
    d.SetBkOpaque(false);
    d.SetTextAlign(platform::kAlignLeft | platform::kAlignTop);
    d.TextOut(Point{t.textBox.left, t.textBox.top}, t.text);
}

}  // namespace ob7
