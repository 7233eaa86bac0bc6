/*
 * Draws a part by walking the packed records of its component's shape and turning them into lines,
 * figures or text on the target. PartPainter::SetPart notes the part and picks the automatic box
 * outline or DrawShapeObjects, which follows included shapes and passes the other records to
 * DrawShapeObject. Coordinates are turned and shifted in drawing units first and become pixels
 * last, in ShapeDrawContext::ToPixel. With SDF_LIVE set, displays and current arrows also read the
 * run's states and currents through the context, so its part, document and result pointers have to
 * be in place before drawing. Init clears them and must come first.
 */
#include "schematic/part_painting.h"

#include "circuit/part_outline.h"

#include "foundation/font_record.h"
#include "libraries/byte_io.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "libraries/shape_edit.h"
#include "platform/draw_context.h"
#include "ui/framework/arrow_head.h"
#include "sim/digital/digital_state.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ob7 {

namespace {

// Included shapes nest at most this deep; the libraries already cut cycles, this keeps a
// damaged link from recursing without end.
constexpr int kMaxShapeIncludeDepth = 16;
// The first 4 bytes hold the count and the next 16 the stored rectangle; the entries of a list
// start right after them.
constexpr size_t kListHeader = 20;

Rect32 ReadRect(const uint8_t* p)
{
    return {GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

// The stored rectangle of an object: lists keep it after their count.
bool StoredRect(int code, const uint8_t* body, int length, Rect32& rect)
{
    const bool list = code == SO_POLY_CLOSED || code == SO_POLY_OPEN || code == SO_BLOCK;
    const int at = list ? 4 : 0;
    if (length < at + 16)
        return false;
    rect = ReadRect(body + at);
    return true;
}

platform::Point Place(const ShapeDrawContext& c, int orientation, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    Point32 p = OrientAndOffsetPoint(orientation, x, y, dx, dy);
    return c.ToPixel(p.x, p.y);
}

// A turn can swap the corners: orientation 2 takes {0, 0, 40, 20} to corners (0, 0) and (-40,
// -20), so the smaller and larger values are sorted out again after placing.
platform::Rect PlaceRect(const ShapeDrawContext& c, const Rect32& r, int orientation, int32_t dx, int32_t dy)
{
    platform::Point a = Place(c, orientation, r.left, r.top, dx, dy);
    platform::Point b = Place(c, orientation, r.right, r.bottom, dx, dy);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Draws the box and, for each entry with a decoration, a lead to its pin point. An entry takes 12
// bytes: the decoration as 16 bits, then x at offset 4 and y at offset 8.
void DrawBlock(ShapeDrawContext& c, const uint8_t* body, int length, const Rect32& box, int orientation,
               int32_t dx, int32_t dy)
{
    platform::DrawContext& dc = *c.target->Dc();
    dc.Rectangle(PlaceRect(c, box, orientation, dx, dy));
    const int count = std::max(0, static_cast<int>(GetI16(body)));
    // The count is cut to what the record can hold: a count of 10 in a 56-byte record gives (56 -
    // 20) / 12 = 3 entries.
    const int stored = std::min(count, (length - static_cast<int>(kListHeader)) / 12);
    // A box wider than tall has its leads at the top and bottom, any other, a square included, at
    // the left and right.
    const bool horizontal = box.bottom - box.top < box.right - box.left;
    for (int i = 0; i < stored; ++i) {
        const uint8_t* p = body + kListHeader + 12 * i;
        const int decoration = GetI16(p);
        if (decoration == 0)
            continue;
        const int32_t x = GetI32(p + 4), y = GetI32(p + 8);
        // The first half, rounded up, belongs to the top or left side: of 5 entries, 0 to 2 do,
        // while 3 and 4 lie opposite.
        const bool first = i < (stored + 1) / 2;
        int32_t ix = x, iy = y;
        // The flag 2 keeps 8 units free for the inversion circle: with the box top at 40 the lead
        // ends at 32 and the circle fills 32 to 40.
        int32_t out = (decoration & 2) ? 8 : 0;
        if (horizontal)
            iy = first ? box.top - out : box.bottom + out;
        else
            ix = first ? box.left - out : box.right + out;
        dc.MoveTo(Place(c, orientation, ix, iy, dx, dy));
        dc.LineTo(Place(c, orientation, x, y, dx, dy));
        if (decoration & 2) {
            // The inversion circle between the box edge and the line's inner end.
            Rect32 ring = horizontal ? Rect32{x - 4, first ? box.top - 8 : box.bottom, x + 4, first ? box.top : box.bottom + 8}
                                     : Rect32{first ? box.left - 8 : box.right, y - 4, first ? box.left : box.right + 8, y + 4};
            dc.Ellipse(PlaceRect(c, ring, orientation, dx, dy));
        }
        if (decoration & 1) {
            // The clock wedge inside the box.
            std::vector<platform::Point> wedge;
            if (horizontal) {
                const int32_t edge = first ? box.top : box.bottom, tip = first ? box.top + 8 : box.bottom - 8;
                wedge = {Place(c, orientation, x - 4, edge, dx, dy), Place(c, orientation, x, tip, dx, dy),
                         Place(c, orientation, x + 4, edge, dx, dy)};
            } else {
                const int32_t edge = first ? box.left : box.right, tip = first ? box.left + 8 : box.right - 8;
                wedge = {Place(c, orientation, edge, y - 4, dx, dy), Place(c, orientation, tip, y, dx, dy),
                         Place(c, orientation, edge, y + 4, dx, dy)};
            }
            dc.Polyline(wedge);
        }
    }
}

void DrawPoly(ShapeDrawContext& c, int code, const uint8_t* body, int length, bool filled, int orientation,
              int32_t dx, int32_t dy)
{
    const int count = std::max(0, static_cast<int>(GetI16(body)));
    const int stored = std::min(count, (length - static_cast<int>(kListHeader)) / 8);
    if (stored < 2)
        return;
    std::vector<platform::Point> points;
    points.reserve(static_cast<size_t>(stored) + 1);
    for (int i = 0; i < stored; ++i) {
        const uint8_t* p = body + kListHeader + 8 * i;
        points.push_back(Place(c, orientation, GetI32(p), GetI32(p + 4), dx, dy));
    }
    platform::DrawContext& dc = *c.target->Dc();
    if (code == SO_POLY_CLOSED) {
        points.push_back(points.front());
        if (filled) {
            dc.Polygon(points);
            return;
        }
    }
    dc.Polyline(points);
}

// The turn of a text's font in a part of this orientation: texts follow the turns of
// their shape but are never drawn mirrored.
uint8_t TextTurn(int orientation)
{
    // Orientations 4 to 7 flip y after the quarter turns, so 5, a turn of 1 then flipped, runs
    // text upwards like 3, and 7 runs it downwards like 1.
    switch (orientation) {
    case 1: case 7: return kFontRotate270;
    case 2: case 6: return kFontRotate180;
    case 3: case 5: return kFontRotate90;
    default: return 0;
    }
}

void DrawShapeText(ShapeDrawContext& c, const uint8_t* body, int length, const Rect32& stored, int orientation,
                   int32_t dx, int32_t dy)
{
    if (length <= static_cast<int>(kTextStringOffset))
        return;
    const char* start = reinterpret_cast<const char*>(body + kTextStringOffset);
    // strnlen stops at the end of the record, so a text without a closing zero byte can't be read
    // past it.
    const std::string text(start, strnlen(start, static_cast<size_t>(length) - kTextStringOffset));
    FontRecord record;
    record.height = GetI16(body + 16);
    record.face = static_cast<uint16_t>(GetI16(body + 18));
    record.style = body[20];
    record.color = body[21];
    // Only a turn other than 0 replaces the rotation bits of the record; otherwise the text keeps
    // the rotation it was stored with.
    if (const uint8_t turn = TextTurn(orientation))
        record.style = static_cast<uint8_t>((record.style & ~(kFontRotate90 | kFontRotate180 | kFontRotate270)) | turn);
    platform::Font font = CreateFontFromRecord(record);
    platform::DrawContext& dc = *c.target->Dc();
    Rect32 rect = stored;
    if (rect.bottom == rect.top) {
        // Not measured yet: the stored corner is the text's bottom-left, in units at zoom 1.
        dc.SetFont(font);
        const platform::Size size = dc.TextExtent(text);
        // A stored corner (10, 50) and a size of 30 by 12 give {10, 38, 42, 51}. The size has to
        // be taken before the font is scaled below, as the rectangle is in drawing units.
        rect = {rect.left, rect.top - size.cy, rect.left + size.cx + 2, rect.top + 1};
    }
    // scale counts drawing units per pixel, so a font 12 high at scale 2 is drawn 6 high. Heights
    // may be negative, hence the absolute value in the size test.
    font.height = static_cast<int>(std::lround(font.height / c.scale));
    if (std::abs(font.height) < kSmallestTextPixels)
        return;
    // The text starts at the corner of the turned rectangle where its turned font begins:
    // the right edge for texts turned down or upside down, the bottom edge for texts
    // turned up or upside down.
    const Point32 a = OrientAndOffsetPoint(orientation, rect.left, rect.top, dx, dy);
    const Point32 b = OrientAndOffsetPoint(orientation, rect.right, rect.bottom, dx, dy);
    // Orientation 1 takes (x, y) to (-y, x), which puts the text's start at the right and top of
    // the turned rectangle, so only fromRight is set. Orientation 4 flips the box but not the
    // text, which still starts at the top left.
    const bool fromRight = orientation == 1 || orientation == 2 || orientation == 6 || orientation == 7;
    const bool fromBottom = orientation == 2 || orientation == 3 || orientation == 5 || orientation == 6;
    const int32_t x = fromRight ? std::max(a.x, b.x) : std::min(a.x, b.x);
    const int32_t y = fromBottom ? std::max(a.y, b.y) : std::min(a.y, b.y);
    dc.SetFont(font);
    dc.SetBkOpaque(false);
    dc.SetTextAlign(platform::kAlignLeft | platform::kAlignTop);
    dc.TextOut(c.ToPixel(x, y), text);
}

// The run's state of the node at a pin of the part being drawn; -1 when none is known.
int PinState(const ShapeDrawContext& c, int pin)
{
    if (!c.digitalStates || !c.part || pin < 0 || pin >= static_cast<int>(c.part->pinNodes.size()))
        return -1;
    const int node = c.part->pinNodes[static_cast<size_t>(pin)];
    return node > 0 && node < static_cast<int>(c.digitalStates->size()) ? (*c.digitalStates)[static_cast<size_t>(node)]
                                                                        : -1;
}

constexpr int kLitSegmentSlot = 9, kDarkSegmentSlot = 0;

// Mode 4 shows the frame alone. In the other modes the segments are drawn, but they follow the
// pins only when live is set and the mode is 0.
void DrawSevenSegment(ShapeDrawContext& c, const Rect32& r, int orientation, int32_t dx, int32_t dy, bool live)
{
    platform::DrawContext& dc = *c.target->Dc();
    dc.SetBrush(platform::Brush::Null());
    dc.Rectangle(PlaceRect(c, r, orientation, dx, dy));
    if (c.mode == 4)
        return;
    // The segment thickness is a sixteenth of the larger side, at least 3. A display of 80 by 128
    // gives t = 8 and k = 4.
    const int32_t t = std::max({std::abs(r.right - r.left) / 16, std::abs(r.bottom - r.top) / 16, 3});
    const int32_t x1 = r.left + t, x2 = r.right - t, y1 = r.top + t, y2 = r.bottom - t, ym = y1 + (y2 - y1) / 2;
    const int32_t segments[7][4] = {{x1, y1, x2, y1}, {x2, y1, x2, ym}, {x2, ym, x2, y2}, {x1, y2, x2, y2},
                                    {x1, ym, x1, y2}, {x1, y1, x1, ym}, {x1, ym, x2, ym}};
    // Segment n (a to g) lights while the node of pin n is at logic 1.
    const int32_t k = t / 2;
    for (int n = 0; n < 7; ++n) {
        const auto& s = segments[n];
        const int state = live && c.mode == 0 ? PinState(c, n) : -1;
        // Only the level in the low three bits counts, whatever the strength; any other level or
        // an absent state gives a dark segment, which is still painted.
        dc.SetBrush(SlotBrush(*c.target, state >= 0 && (state & 7) == kLvl1 ? kLitSegmentSlot : kDarkSegmentSlot));
        std::vector<Point32> hexagon;
        if (s[1] == s[3]) {
            // A bar with pointed ends. With t = 8 the tips lie k - 1 = 3 units in from the corner
            // and the full width starts at t - 1 = 7, so two segments that share a corner don't
            // touch.
            const int32_t l = std::min(s[0], s[2]), rr = std::max(s[0], s[2]), y = s[1];
            hexagon = {{l + k - 1, y}, {l + t - 1, y - k}, {rr - t + 1, y - k}, {rr - k + 1, y},
                       {rr - t + 1, y + k}, {l + t - 1, y + k}, {l + k - 1, y}};
        } else {
            const int32_t tp = std::min(s[1], s[3]), b = std::max(s[1], s[3]), x = s[0];
            hexagon = {{x, tp + k - 1}, {x - k, tp + t - 1}, {x - k, b - t + 1}, {x, b - k + 1},
                       {x + k, b - t + 1}, {x + k, tp + t - 1}, {x, tp + k - 1}};
        }
        std::vector<platform::Point> points;
        for (const Point32& p : hexagon)
            points.push_back(Place(c, orientation, p.x, p.y, dx, dy));
        dc.Polygon(points);
    }
}

void DrawSwitch(ShapeDrawContext& c, const Rect32& r, int orientation, int32_t dx, int32_t dy)
{
    platform::DrawContext& dc = *c.target->Dc();
    // A closed switch's blade ends at the top lead, an open one's at the bottom lead.
    const bool closed = c.part && (c.part->switchState & 1);
    // The leads end a third in from each side: at a width of 90, g lies 30 and e 60 units from the
    // left. The blade runs from the chosen left lead to the single right one at mid height.
    const int32_t w = r.right - r.left, ym = r.top + (r.bottom - r.top) / 2, g = r.left + w / 3, e = r.right - w / 3;
    const int32_t f = closed ? r.top : r.bottom;
    auto line = [&](int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
        dc.MoveTo(Place(c, orientation, xa, ya, dx, dy));
        dc.LineTo(Place(c, orientation, xb, yb, dx, dy));
    };
    line(g, f, e, ym);
    line(r.left, r.top, g, r.top);
    line(e, ym, r.right, ym);
    line(r.left, r.bottom, g, r.bottom);
    // The control: a short stroke down from the top lead and a dot above the bottom one.
    const int32_t p = w / 9, q = (r.bottom - r.top) / 9, size = std::min(p, q), t = std::max(p, q);
    line(r.left + p, r.top + t + 2, r.left + p, r.top + 2);
    dc.Ellipse(PlaceRect(c, {r.left + p - size / 2, r.bottom - t - 2, r.left + p - size / 2 + size, r.bottom - 2},
                         orientation, dx, dy));
    dc.Ellipse(PlaceRect(c, {e - 2, ym - 2, e + 4, ym + 4}, orientation, dx, dy));
}

// Parts with a current at each of several pins: their arrows show the nearest one.
bool HasSeveralCurrents(int type)
{
    switch (type) {
    case CT_NPN: case CT_PNP: case CT_PMOS: case CT_NMOS: case CT_TRANSFORMER: case CT_TLINE:
    case CT_PJFET: case CT_NJFET: case CT_NPN4: case CT_PNP4: case CT_GAASFET: return true;
    default: return false;
    }
}

// The part's current that an arrow with its point `near` shows; false when the run left
// none, or its text is hidden (a duplicate of a series part's, or switched off).
bool ArrowCurrent(const ShapeDrawContext& c, Point32 near, double& current)
{
    if (!c.currents || !c.part || !c.part->def || !c.document)
        return false;
    const bool several = HasSeveralCurrents(c.part->def->type);
    const auto& objects = c.document->objects;
    const OperatingPointEntry* found = nullptr;
    int32_t best = 10000;
    int records = 0;
    for (const OperatingPointEntry& e : *c.currents) {
        if (!(e.flags & VE_CURRENT) || e.object < 0 || e.object >= static_cast<int32_t>(objects.size()) ||
            objects[static_cast<size_t>(e.object)].get() != c.part)
            continue;
        if (!several) {
            found = &e;
            break;
        }
        // Distance is |dx| + |dy|: from (10, 10), a record at (12, 10) is 2 away and one at (10,
        // 40) is 30, so the first is chosen. A tie keeps the earlier record.
        const int32_t distance = std::abs(e.x - near.x) + std::abs(e.y - near.y);
        if (distance < best) {
            best = distance;
            found = &e;
        }
        if (++records == 4)
            break;
    }
    // Tested on the chosen record only: a hidden nearest current hides the arrow rather than
    // passing it to the next nearest one.
    if (!found || (found->flags & (VE_DUPLICATE | VE_POWER_OFF | VE_CURRENT_OFF | VE_REGION_OFF)))
        return false;
    current = found->a;
    return true;
}

// A current arrow: on a schematic only while the view shows currents, turned against
// its drawn direction when the part's current is negative.
void DrawCurrentArrow(ShapeDrawContext& c, const Rect32& r, int orientation, int32_t dx, int32_t dy, bool live)
{
    Point32 start = OrientAndOffsetPoint(orientation, r.left, r.top, dx, dy);
    Point32 end = OrientAndOffsetPoint(orientation, r.right, r.bottom, dx, dy);
    if (live) {
        double current = 0;
        // Both ends are already turned and shifted here, to be compared with the records'
        // positions. For a level arrow the point passed is its tip; for an upright one it is the
        // tail.
        if (!ArrowCurrent(c, {end.x, start.y}, current))
            return;
        if (current < 0)
            std::swap(start, end);
    }
    platform::DrawContext& dc = *c.target->Dc();
    const platform::Point from = c.ToPixel(start.x, start.y), tip = c.ToPixel(end.x, end.y);
    dc.MoveTo(from);
    dc.LineTo(tip);
    DrawArrowHead(dc, from, tip, true, 2.0 / c.scale);
}

}  // namespace

// Without strength bits the node is not driven, so the level bits are ignored and it reads as Z.
int DigitalStateLevel(int state) { return (state & kStrengthMask) ? state & 7 : kLvlZ; }

int DigitalColourSlot(const CircuitDocument& document, int state)
{
    const int level = DigitalStateLevel(state);
    return document.appearance.digitalColours[level < 6 ? level : kLvlX];
}

void ShapeDrawContext::Init(ShapeDrawContext& context, CDrawContext* target, int mode)
{
    // Assigning a fresh context drops everything set before, so origin, scale, part, document and
    // results must be filled in after Init.
    context = ShapeDrawContext{};
    context.target = target;
    context.mode = mode;
}

// At scale 2 with originX 100 and paneOffset.x 10, x = 140 lands on pixel 10 + 40 / 2 = 30. The
// cast cuts towards zero.
platform::Point ShapeDrawContext::ToPixel(int32_t x, int32_t y) const
{
    return {paneOffset.x + static_cast<int>((x - originX) / scale),
            paneOffset.y + static_cast<int>((y - originY) / scale)};
}

// data is the whole record body, stored rectangle included, so offsets such as 16 for an arc's
// start count from its beginning; rect is passed separately. dx and dy shift the turned object in
// drawing units.
void DrawShapeObject(ShapeDrawContext& c, const Rect32& rect, int code, int style, const uint8_t* data, int length,
                     int orientation, int32_t dx, int32_t dy, int flags)
{
    if (!(flags & SDF_OBJECT) || !c.target || !c.target->Dc())
        return;
    platform::DrawContext& dc = *c.target->Dc();
    const int colour = c.colour >= 0 ? c.colour : c.document ? c.document->appearance.componentColour : 0;
    const bool live = (flags & SDF_LIVE) != 0;
    int slot = (style & SS_SELECTED) && c.document ? c.document->appearance.selectColour : colour;
    if (code == SO_CURRENT && live && c.document && c.mode != 2 && c.mode != 4)
        slot = c.document->appearance.current.color;
    // Lines keep their weight in drawing units as the view zooms in.
    platform::Pen pen = SlotPen(*c.target, slot);
    // At scale 0.25 the pen is 4 pixels wide; at scale 4 the result rounds to 0 and is raised to
    // 1.
    pen.width = std::max(1, static_cast<int>(std::lround(1.0 / c.scale)));
    dc.SetPen(pen);
    bool filled = (style & SS_FILLED) != 0;
    if (code == SO_SEVEN_SEGMENT || code == SO_LED || code == SO_SWITCH || code == SO_CURRENT)
        filled = true;
    // Mode 2 empties the brush set here, so filled figures go through the same calls but show only
    // their outlines. The seven-segment display sets its own brushes later.
    dc.SetBrush(filled && c.mode != 2 ? SlotBrush(*c.target, slot) : platform::Brush::Null());
    switch (code) {
    case SO_LINE:
        dc.MoveTo(Place(c, orientation, rect.left, rect.top, dx, dy));
        dc.LineTo(Place(c, orientation, rect.right, rect.bottom, dx, dy));
        break;
    case SO_RECTANGLE: dc.Rectangle(PlaceRect(c, rect, orientation, dx, dy)); break;
    case SO_ELLIPSE: dc.Ellipse(PlaceRect(c, rect, orientation, dx, dy)); break;
    case SO_DIAMOND: {
        const int32_t cx = rect.left + (rect.right - rect.left) / 2, cy = rect.top + (rect.bottom - rect.top) / 2;
        std::vector<platform::Point> points = {
            Place(c, orientation, cx, rect.top, dx, dy), Place(c, orientation, rect.right, cy, dx, dy),
            Place(c, orientation, cx, rect.bottom, dx, dy), Place(c, orientation, rect.left, cy, dx, dy),
            Place(c, orientation, cx, rect.top, dx, dy)};
        if (filled)
            dc.Polygon(points);
        else
            dc.Polyline(points);
        break;
    }
    case SO_ARC: {
        if (length < 32)
            break;
        platform::Point start = Place(c, orientation, GetI32(data + 16), GetI32(data + 20), dx, dy);
        platform::Point end = Place(c, orientation, GetI32(data + 24), GetI32(data + 28), dx, dy);
        // A mirror reverses the sense of the arc.
        if (orientation >= 4)
            std::swap(start, end);
        dc.Arc(PlaceRect(c, rect, orientation, dx, dy), start, end);
        break;
    }
    case SO_BLOCK:
        if (length >= static_cast<int>(kListHeader))
            DrawBlock(c, data, length, rect, orientation, dx, dy);
        break;
    case SO_POLY_CLOSED:
    case SO_POLY_OPEN:
        if (length >= static_cast<int>(kListHeader))
            DrawPoly(c, code, data, length, filled, orientation, dx, dy);
        break;
    case SO_TEXT:
        dc.SetTextColor(SlotPen(*c.target, length > 21 ? data[21] : colour).color);
        if (c.mode == 2 || c.mode == 4)
            dc.Rectangle(PlaceRect(c, rect, orientation, dx, dy));
        else
            DrawShapeText(c, data, length, rect, orientation, dx, dy);
        break;
    case SO_SEVEN_SEGMENT: DrawSevenSegment(c, rect, orientation, dx, dy, live); break;
    case SO_LED: {
        // Lit in the colour of its node's level.
        const int state = live && c.mode == 0 && c.document ? PinState(c, 0) : -1;
        if (state >= 0)
            dc.SetBrush(SlotBrush(*c.target, DigitalColourSlot(*c.document, state)));
        dc.RoundRect(PlaceRect(c, rect, orientation, dx, dy),
                     {static_cast<int>(4 / c.scale) + 1, static_cast<int>(4 / c.scale) + 1});
        break;
    }
    case SO_SWITCH: DrawSwitch(c, rect, orientation, dx, dy); break;
    case SO_CURRENT: DrawCurrentArrow(c, rect, orientation, dx, dy, live); break;
    default: break;
    }
}

namespace {

// Draws one shape and, by calling itself, the shapes it includes; o, x and y are the turn and
// shift so far. The result is 0 only for a missing shape or a block under 2 bytes, so 1 doesn't
// mean that anything was painted.
int DrawShapeObjectsAt(ShapeDrawContext& c, const Shape* shape, int o, int32_t x, int32_t y, int flags, int depth)
{
    if (!shape || shape->block.size() < 2)
        return 0;
    ForEachStoredObject(shape->block, [&](int code, int style, const uint8_t* body, int length, int root) {
        if (code == SO_ROOT) {
            const Shape* included = root >= 0 && root < static_cast<int>(shape->rootLinks.size())
                                        ? shape->rootLinks[static_cast<size_t>(root)] : nullptr;
            // Leaves out only this record, as the return ends the callback and not the walk. The
            // 10 bytes are two 32-bit coordinates and a 16-bit orientation.
            if (!included || length < 10 || depth >= kMaxShapeIncludeDepth)
                return;
            const int32_t X = GetI32(body), Y = GetI32(body + 4);
            const int l = GetI16(body + 8) & 7;
            const Rect32& b = included->box;
            // (X, Y) is where the top left corner of the included shape's turned box goes, and
            // each row makes up for where its turn puts that corner. For l = 1 and a box {0, 0,
            // 40, 20}, the turned box spans x -20 to 0 and y 0 to 40, so the offset is (X + 20,
            // Y).
            const int32_t offsets[8][2] = {{X - b.left, Y - b.top},     {X + b.bottom, Y - b.left},
                                           {X + b.right, Y + b.bottom}, {X - b.top, Y + b.right},
                                           {X - b.left, Y + b.bottom},  {X + b.bottom, Y + b.right},
                                           {X + b.right, Y - b.top},    {X - b.top, Y - b.left}};
            // The offset is given in the including shape's own axes, so it is turned by o before
            // it is added. The include's own turn l applies first, then o.
            Point32 turned = RotateOffset(o, offsets[l][0], offsets[l][1]);
            DrawShapeObjectsAt(c, included, ComposeOrientation(l, o), x + turned.x, y + turned.y, flags, depth + 1);
            return;
        }
        Rect32 rect;
        if (StoredRect(code, body, length, rect))
            DrawShapeObject(c, rect, code, style, body, length, o, x, y, flags);
    });
    return 1;
}

}  // namespace

// Builds the outline from the definition alone, through a temporary part, so a size given to a
// placed part by dragging has no effect here. Outlines count grid steps of 8 units: an edge at 5
// becomes 40. An empty rectangle means no outline.
Rect32 MacroOutlineBox(const ComponentDef& def)
{
    CircuitObject part;
    part.def = const_cast<ComponentDef*>(&def);
    PartOutline outline;
    if (!BuildPartOutline(part, outline))
        return {};
    const int32_t* b = outline.box;
    return {b[0] * 8, b[1] * 8, b[2] * 8, b[3] * 8};
}

void DrawPartOutline(ShapeDrawContext& c, const CircuitObject& part)
{
    PartOutline outline;
    if (!c.target || !c.target->Dc() || !GetPartOutline(part, outline))
        return;
    const int slot = c.colour >= 0 ? c.colour : c.document ? c.document->appearance.componentColour : 0;
    platform::DrawContext& dc = *c.target->Dc();
    platform::Pen pen = SlotPen(*c.target, slot);
    pen.width = std::max(1, static_cast<int>(std::lround(1.0 / c.scale)));
    dc.SetPen(pen);
    dc.SetBrush(platform::Brush::Null());
    const int32_t* b = outline.box;
    const int32_t x = part.coords[0] * 8, y = part.coords[1] * 8;
    dc.Rectangle(PlaceRect(c, {b[0] * 8, b[1] * 8, b[2] * 8, b[3] * 8}, part.rotation, x, y));
    // Each pin's stub, from the pin point to the box.
    Rect32 stub;
    for (int n = 0; GetOutlinePinRect(outline, stub, n); ++n) {
        dc.MoveTo(Place(c, part.rotation, stub.left * 8, stub.top * 8, x, y));
        dc.LineTo(Place(c, part.rotation, stub.right * 8, stub.bottom * 8, x, y));
    }
}

int DrawShapeObjects(ShapeDrawContext& context, const Shape* shape, int orientation, int32_t x, int32_t y, int flags)
{
    return DrawShapeObjectsAt(context, shape, orientation & 7, x, y, flags, 0);
}

// Sets the part first, because PinState, DrawSwitch and ArrowCurrent read it while the shape is
// drawn. The pointer stays in the painter afterwards, so the part must outlive its use there.
// Returns 0 when there is no shape to draw.
int PartPainter::SetPart(ShapeDrawContext& painter, const CircuitObject& part)
{
    painter.part = &part;
    const Shape* shape = part.def ? part.def->shape : nullptr;
    if (shape && shape == AutoMacroShape) {
        DrawPartOutline(painter, part);
        return 1;
    }
    if (!shape)
        return 0;
    return DrawShapeObjects(painter, shape, part.rotation, part.coords[0] * 8, part.coords[1] * 8,
                            SDF_OBJECT | SDF_DEVICE | SDF_LIVE);
}

}  // namespace ob7
