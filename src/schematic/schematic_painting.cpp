#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "foundation/font_record.h"
#include "libraries/component_def.h"
#include "libraries/shape_edit.h"
#include "platform/draw_context.h"
#include "schematic/part_painting.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ob7 {

namespace {

// Radius of connection dots and pin markers in drawing units.
constexpr int kJunctionRadius = 3;
constexpr int kPinMarkerRadius = 2;

platform::Font ScaledFont(const FontRecord& record, double scale)
{
    platform::Font font = CreateFontFromRecord(record);
    font.height = static_cast<int>(std::lround(font.height / scale));
    if (font.height == 0)
        font.height = -1;
    return font;
}

// The text an attribute shows: its name, its value, or "name=value".
std::string AttributeText(const AttrNode& a)
{
    const bool name = a.flags & AF_SHOW_NAME, value = a.flags & AF_SHOW_VALUE;
    if (name && value)
        return a.Name() + "=" + a.value;
    return name ? a.Name() : a.value;
}

void Dot(platform::DrawContext& dc, platform::Point p, int radius)
{
    dc.Ellipse({p.x - radius, p.y - radius, p.x + radius + 1, p.y + radius + 1});
}

}  // namespace

void CCirDraw::PaintPane(CDrawContext& context, int pane)
{
    const int page = panePage[pane];
    if (!document || page < 0 || page >= static_cast<int>(document->pages.size()))
        return;
    const PageRecord& record = document->pages[static_cast<size_t>(page)];
    const CircuitAppearance& look = document->appearance;
    platform::DrawContext& dc = *context.Dc();
    const platform::Rect rect = PaneRect(pane);
    dc.FillRect(rect, SlotBrush(context, look.background));
    dc.SetSmoothing(true);
    dc.SetBkOpaque(false);

    ShapeDrawContext painter;
    ShapeDrawContext::Init(painter, &context, 0);
    painter.document = document.get();
    painter.scale = record.zoom[pane] > 0 ? record.zoom[pane] : 1.0;
    painter.originX = record.scrollX[pane];
    painter.originY = record.scrollY[pane];
    painter.paneOffset = {rect.left, rect.top};
    const double s = painter.scale;
    auto grid = [&](int32_t x, int32_t y) { return painter.ToPixel(x * 8, y * 8); };
    const int weight = std::max(1, static_cast<int>(std::lround(1.0 / s)));

    // Wires and graphic lines under the parts.
    for (const auto& o : document->objects) {
        if (o->page != page || o->kind == OK_COMPONENT)
            continue;
        const int colour = o->kind == OK_WIRE ? look.wireColour
                           : o->style.colour != kNoColor ? o->style.colour : look.objectDefault.color;
        dc.SetPen(platform::Pen::Solid(SlotPen(context, colour).color, weight * std::max<int>(1, o->style.weight)));
        dc.SetBrush(platform::Brush::Null());
        const platform::Point a = grid(o->coords[0], o->coords[1]), b = grid(o->coords[2], o->coords[3]);
        const bool closed = o->kind == OK_GRAPHIC && GraphicKindIsClosed(o->GraphicKind());
        if (closed)
            dc.Rectangle({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
        else {
            dc.MoveTo(a);
            dc.LineTo(b);
        }
    }

    // Parts through their shapes, then their pin markers; a part without a shape is
    // drawn as a box over its pins.
    const platform::Pen pinPen = SlotPen(context, look.pinConnection.color);
    for (const auto& o : document->objects) {
        if (o->page != page || o->kind != OK_COMPONENT)
            continue;
        if (!PartPainter::SetPart(painter, *o)) {
            dc.SetPen(SlotPen(context, look.componentColour));
            dc.SetBrush(platform::Brush::Null());
            const platform::Point p = grid(o->coords[0], o->coords[1]);
            const int half = static_cast<int>(16 / s);
            dc.Rectangle({p.x - half, p.y - half, p.x + half, p.y + half});
        }
        dc.SetPen(pinPen);
        dc.SetBrush(platform::Brush::Solid(pinPen.color));
        for (int pin = 0; o->def && pin < o->def->PinCount(); ++pin) {
            int32_t px = 0, py = 0;
            GetPinPosition(*o, pin, px, py);
            Dot(dc, grid(px, py), std::max(1, static_cast<int>(kPinMarkerRadius / s)));
        }
    }

    // Connection dots where three or more pins and wire ends meet.
    const platform::Pen wirePen = SlotPen(context, look.wireColour);
    dc.SetPen(wirePen);
    dc.SetBrush(platform::Brush::Solid(wirePen.color));
    for (const NodeMark& m : document->nodeMarks)
        if (m.page == page && m.junction == 1)
            Dot(dc, grid(m.x, m.y), std::max(2, static_cast<int>(kJunctionRadius / s)));

    // Attribute texts at their offsets from the part.
    if (viewOptions & 16) {
        for (const auto& o : document->objects) {
            if (o->page != page || o->kind != OK_COMPONENT)
                continue;
            for (const AttrNode& a : o->attrs) {
                if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN))
                    continue;
                const std::string text = AttributeText(a);
                if (text.empty())
                    continue;
                FontRecord font = ToFontRecord(a.font);
                dc.SetFont(ScaledFont(font, s));
                dc.SetTextColor(SlotPen(context, font.color).color);
                dc.TextOut(painter.ToPixel(o->coords[0] * 8 + a.dx, o->coords[1] * 8 + a.dy), text);
            }
        }
    }

    // Grid texts and node labels.
    if (viewOptions & 32) {
        for (const auto& t : document->gridTexts) {
            if (t->page != page || t->text.empty())
                continue;
            FontRecord font = ToFontRecord(t->font);
            dc.SetFont(ScaledFont(font, s));
            dc.SetTextColor(SlotPen(context, font.color).color);
            dc.TextOut(grid(t->x, t->y), t->text);
        }
    }
}

}  // namespace ob7
