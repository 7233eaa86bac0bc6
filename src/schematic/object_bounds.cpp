/*
 * Works out the rectangles that schematic objects and texts cover, and uses them for hit testing
 * and for the extent of a page. Object coordinates are grid steps, multiplied by 8 to give the
 * finer units in which bounds, text sizes and hit points are compared. ObjectBounds is the common
 * base: ObjectHitTest rejects points outside it before looking at the shape, and PageBounds merges
 * it with the measured texts. Rectangles are half-open, so right and bottom lie just outside.
 */
#include "schematic/object_bounds.h"

#include "circuit/part_outline.h"

#include "circuit/node_numbering.h"
#include "schematic/attribute_layout.h"
#include "schematic/part_painting.h"
#include "libraries/component_def.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/fonts.h"

#include <algorithm>
#include <cstdlib>

namespace ob7 {

namespace {

constexpr int kLineSlack = 3;  // how near a line a point must lie
constexpr int kEdgeStrip = 4;  // the edges of an unfilled rectangle
constexpr int kLine = 0x100, kRectangle = 0x300, kDiamond = 0x400;

Rect32 Normalised(Rect32 r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

void Include(Rect32& r, int32_t x, int32_t y)
{
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x);
    r.bottom = std::max(r.bottom, y);
}

void Include(Rect32& r, const Rect32& o)
{
    Include(r, o.left, o.top);
    Include(r, o.right, o.bottom);
}

bool Contains(const Rect32& r, Point32 p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The point within kLineSlack of the line from a to b, stepped along it one unit at a
// time as a line is drawn.
bool NearLine(Point32 a, Point32 b, Point32 p)
{
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    const int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 0; i <= steps; ++i) {
        // Steps follow the longer axis: from (0,0) to (8,4), step 3 gives (3,1). The 64-bit
        // product keeps long lines from overflowing, and a line of no length tests its single
        // point.
        const int32_t x = steps ? a.x + static_cast<int32_t>(static_cast<int64_t>(dx) * i / steps) : a.x;
        const int32_t y = steps ? a.y + static_cast<int32_t>(static_cast<int64_t>(dy) * i / steps) : a.y;
        if (p.x >= x - kLineSlack && p.x <= x + kLineSlack && p.y >= y - kLineSlack && p.y <= y + kLineSlack)
            return true;
    }
    return false;
}

// A diagonal line through the object's bounds, from the first point's side to the
// second's.
bool NearDiagonal(const CircuitObject& o, const Rect32& b, Point32 p)
{
    // Bounds have lost the direction of the line, so the coordinates decide which pair of opposite
    // corners it joins.
    Point32 from{o.coords[0] <= o.coords[2] ? b.left : b.right, o.coords[1] <= o.coords[3] ? b.top : b.bottom};
    Point32 to{o.coords[0] <= o.coords[2] ? b.right : b.left, o.coords[1] <= o.coords[3] ? b.bottom : b.top};
    return NearLine(from, to, p);
}

// Whether the point lies inside the polygon (crossings).
bool InsidePolygon(const Point32 (&v)[4], Point32 p)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        // Only edges that cross the point's height count, which also keeps the division below from
        // having a zero divisor. An odd number of crossings to the right means inside.
        if ((v[i].y > p.y) != (v[j].y > p.y)) {
            const double x = v[j].x + static_cast<double>(v[i].x - v[j].x) * (p.y - v[j].y) / (v[i].y - v[j].y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

// Measures texts on one scratch context: a page's bounds measure every shown attribute,
// and opening a painter for each text was most of the time of a scroll or zoom step.
class ScratchMeasure {
public:
    Rect32 Text(const std::string& text, const FontRef& font, int32_t x, int32_t y)
    {
        if (text.empty())
            return {x, y, x, y};
        dc_.SetFont(CreateFontFromRecord(ToFontRecord(font)));
        const platform::Size size = dc_.TextExtent(text);
        return {x, y, x + size.cx, y + size.cy};
    }

private:
    // Must stay declared before dc_: members are built in this order, and the context is
    // constructed on the image.
    platform::Image scratch_{1, 1};
    platform::DrawContext dc_{scratch_};
};

Rect32 GridTextBoundsOn(ScratchMeasure& measure, const GridText& t)
{
    Rect32 r = Normalised(measure.Text(ShownGridText(t), t.font, t.x * 8, t.y * 8));
    // A selected text covers a margin around it as well; right and bottom get one more because
    // they are exclusive.
    if (t.state & 1)
        r = {r.left - 6, r.top - 6, r.right + 7, r.bottom + 7};
    return r;
}

}  // namespace

Rect32 ObjectBounds(const CircuitObject& o)
{
    Rect32 r;
    const Shape* shape = o.kind == OK_COMPONENT && o.def ? o.def->shape : nullptr;
    if (shape) {
        // A macro drawn as a box covers its box.
        const int32_t x = o.coords[0] * 8, y = o.coords[1] * 8;
        PartOutline outline;
        if (shape == AutoMacroShape && GetPartOutline(o, outline)) {
            r = GetOutlineScreenRect(o, outline, false);
        } else {
            // A macro without an outline gets an empty box, leaving its origin and pins to make up
            // the bounds.
            const Rect32 box = shape == AutoMacroShape ? Rect32{} : shape->box;
            const Point32 a = OrientAndOffsetPoint(o.rotation, box.left, box.top, x, y);
            const Point32 b = OrientAndOffsetPoint(o.rotation, box.right, box.bottom, x, y);
            // Rotation can swap the corners, so they are put back in order before anything is
            // included.
            r = Normalised({a.x, a.y, b.x, b.y});
        }
        Include(r, x, y);
        // Pins may lie outside the shape's box and still have to count as part of the object.
        for (int pin = 0; pin < o.def->PinCount(); ++pin) {
            int32_t px = 0, py = 0;
            GetPinPosition(o, pin, px, py);
            Include(r, px * 8, py * 8);
        }
    } else {
        r = Normalised({o.coords[0] * 8, o.coords[1] * 8, o.coords[2] * 8, o.coords[3] * 8});
        // A component without a shape is reduced to its origin; the padding at the end makes that
        // a 5 by 5 square.
        if (o.kind == OK_COMPONENT)
            r = {o.coords[0] * 8, o.coords[1] * 8, o.coords[0] * 8, o.coords[1] * 8};
        if (o.kind == OK_WIRE || o.kind == OK_GRAPHIC) {
            const int half = o.style.weight / 2;
            r = {r.left - half, r.top - half, r.right + half, r.bottom + half};
        }
    }
    r = Normalised(r);
    // The padding gives thin lines an area that can be hit: a horizontal wire of weight 1 at y =
    // 80 covers 78 to 82.
    return {r.left - 2, r.top - 2, r.right + 3, r.bottom + 3};
}

Rect32 GridTextBounds(const GridText& t)
{
    ScratchMeasure measure;
    return GridTextBoundsOn(measure, t);
}

bool ObjectHitTest(const CircuitObject& o, Point32 p)
{
    const Rect32 b = ObjectBounds(o);
    if (!Contains(b, p))
        return false;
    if (o.kind == OK_COMPONENT)
        return true;
    const bool straight = o.coords[0] == o.coords[2] || o.coords[1] == o.coords[3];
    // The bounds of a horizontal or vertical wire are already a narrow strip along it, so being
    // inside them is enough. A slanted wire leaves most of its bounds empty and needs the distance
    // test.
    if (o.kind == OK_WIRE)
        return straight || NearDiagonal(o, b, p);
    const bool filled = o.style.fillColour != kNoColor;
    switch (o.GraphicKind()) {
    case kLine:
        return NearDiagonal(o, b, p);
    case kRectangle:
        // Unfilled, only the border responds, so objects within the rectangle can still be
        // reached. The strip is measured from the padded bounds: with b.left at 78 it takes x from
        // 78 to 81.
        return filled || p.x < b.left + kEdgeStrip || p.x >= b.right - kEdgeStrip || p.y < b.top + kEdgeStrip ||
               p.y >= b.bottom - kEdgeStrip;
    case kDiamond: {
        const int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        // Corners are listed in order around the diamond, so each one and the next form an edge,
        // and the modulo closes the last edge back to the top.
        const Point32 corners[4] = {{cx, b.top}, {b.right, cy}, {cx, b.bottom}, {b.left, cy}};
        if (filled)
            return InsidePolygon(corners, p);
        for (int i = 0; i < 4; ++i)
            if (NearLine(corners[i], corners[(i + 1) % 4], p))
                return true;
        return false;
    }
    default:
        return true;
    }
}

bool PageBounds(const CircuitDocument& doc, int page, bool selectedOnly, Rect32& grid, Rect32* world)
{
    // Starts inside out, so that the first Include sets all four sides; this relies on coordinates
    // staying within 30000 either way.
    Rect32 r{30000, 30000, -30000, -30000};
    bool any = false;
    ScratchMeasure measure;
    for (const auto& o : doc.objects) {
        if (o->page != page || (selectedOnly && !(o->state & 1)))
            continue;
        Include(r, ObjectBounds(*o));
        any = true;
        for (const AttrNode& a : o->attrs) {
            if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN))
                continue;
            const std::string text = AttrDisplayText(a);
            // The attribute's offset is already in the finer units, so only the object's origin is
            // multiplied by 8.
            if (!text.empty())
                Include(r, measure.Text(text, a.font, o->coords[0] * 8 + a.dx, o->coords[1] * 8 + a.dy));
        }
    }
    for (const auto& t : doc.gridTexts) {
        if (t->page != page || (selectedOnly && !(t->state & 1)))
            continue;
        Include(r, GridTextBoundsOn(measure, *t));
        any = true;
    }
    // With nothing found, the inside-out start value must not reach the caller.
    if (!any)
        r = {};
    if (world)
        *world = r;
    // Back to grid steps, with one added at right and bottom to cover the part step lost in
    // division: 78 to 83 becomes 9 to 11.
    grid = any ? Rect32{r.left / 8, r.top / 8, r.right / 8 + 1, r.bottom / 8 + 1} : Rect32{};
    return any;
}

}  // namespace ob7
