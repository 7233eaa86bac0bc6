// The Shape Editor's drawing area: units and zoom, grid and snap, painting the edit list
// with its handles, and the mouse drags of the sixteen modes (creating objects through
// an inverting outline, polygons, selecting, moving, resizing, panning).

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/font_record.h"
#include "foundation/messages.h"
#include "libraries/byte_io.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "platform/draw_context.h"
#include "schematic/part_painting.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"

namespace ob7 {

namespace {

// Drag state bits.
enum DragBits : int {
    // The bits combine: a new pin block runs as DRAG_CREATE with DRAG_BLOCK, a circle as
    // DRAG_CREATE with DRAG_CIRCLE, and zero means that no drag runs. The dialog's methods further
    // down write 0x002, 0x008 and 0x100 as plain numbers, so these values must change together
    // with them.
    DRAG_CIRCLE = 0x001, DRAG_MOVE = 0x002, DRAG_POLYGON = 0x008, DRAG_BAND = 0x010, DRAG_CREATE = 0x080,
    DRAG_RESIZE = 0x100, DRAG_PAN = 0x400, DRAG_BLOCK = 0x800,
};
constexpr int kObjectColour = 0, kSelectedColour = 12, kBackgroundSlot = 64;

// Tells which objects must not have their corners sorted. A line from (0, 10) to (10, 0) would
// become (0, 0) to (10, 10) after NormalizeRect, which is the other diagonal, and its start and
// end would be lost.
bool KeepsDirection(int code)
{
    return code == SO_CURRENT || code == SO_SWITCH || code == SO_ARC || code == SO_LINE;
}

// The result is a half size in pixels. The painter spans a handle from p - k to p + 2k, so a
// square one is 3, 6 or 9 pixels wide; round ones use a k that is one larger.
int HandleSize(double z) { return z < 1 ? 1 : z <= 8 ? 2 : 3; }

// Some nodes carry their own body bytes and others just a rectangle. For the latter a plain
// rectangle body is built on the spot, so that DrawNode can hand over bytes in both cases.
std::vector<uint8_t> NodeBody(const ShapeEditNode& n)
{
    if (!n.data.empty())
        return n.data;
    return MakeRectBody(n.rect.left, n.rect.top, n.rect.right, n.rect.bottom);
}

// Texts placed by a point take the rectangle of their words at zoom 1, as drawn.
void MeasureText(platform::DrawContext& dc, ShapeEditNode& n)
{
    // A rectangle of zero height marks a text that has not been measured yet. Measuring gives it a
    // height of at least one, so later paints leave it alone until EditTextNode makes it flat
    // again.
    if (n.code != SO_TEXT || n.rect.bottom != n.rect.top || n.data.size() <= static_cast<size_t>(kTextStringOffset))
        return;
    FontRecord record;
    record.height = GetI16(n.data.data() + 16);
    record.face = static_cast<uint16_t>(GetI16(n.data.data() + 18));
    record.style = n.data[20];
    const char* text = reinterpret_cast<const char*>(n.data.data() + kTextStringOffset);
    dc.SetFont(CreateFontFromRecord(record));
    const platform::Size size = dc.TextExtent(std::string(text, strnlen(text, n.data.size() - kTextStringOffset)));
    // The point is the bottom-left of the words. With words of 40 by 12 placed at (50, 100), the
    // rectangle becomes 50, 88, 92, 101. EditTextNode relies on the extra unit at the bottom when
    // it takes bottom - 1 to get the point back.
    n.rect = {n.rect.left, n.rect.top - size.cy, n.rect.left + size.cx + 2, n.rect.top + 1};
    // The first 16 bytes of the body hold the same rectangle and must agree with it, since drawing
    // receives both.
    PutI32(n.data.data(), n.rect.left);
    PutI32(n.data.data() + 4, n.rect.top);
    PutI32(n.data.data() + 8, n.rect.right);
    PutI32(n.data.data() + 12, n.rect.bottom);
}

void DrawNode(ShapeDrawContext& c, const ShapeEditNode& n, bool selected)
{
    c.colour = selected ? kSelectedColour : kObjectColour;
    if (n.code == SO_ROOT) {
        // An included shape passes its own selection on to its children, so it lights up as a
        // whole whatever their own flags say.
        for (const auto& child : n.children)
            DrawNode(c, *child, selected);
        return;
    }
    std::vector<uint8_t> body = NodeBody(n);
    // For a block the rectangle comes from GetObjectRect and not from the stored one; the handles
    // and StartResize do the same, so the three agree.
    const Rect32 rect = n.code == SO_BLOCK ? GetObjectRect(n) : n.rect;
    DrawShapeObject(c, rect, n.code, n.style & ~SS_SELECTED, body.data(), static_cast<int>(body.size()), 0, 0, 0,
                    SDF_OBJECT);
}

}  // namespace

// Scroll offsets are in pixels, so they are added before dividing by the zoom. At zoom 2 with a
// scroll of 100, pixel 21 is 121 / 2, cut to unit 60.
Point32 CShapeArea::ToUnits(platform::Point p) const
{
    const double z = owner_.Zoom();
    return {static_cast<int32_t>((p.x + owner_.scrollX_) / z), static_cast<int32_t>((p.y + owner_.scrollY_) / z)};
}

// The inverse of ToUnits up to rounding: unit 60 at zoom 2 with a scroll of 100 is pixel 20, the
// first of the two pixels that the unit covers.
platform::Point CShapeArea::ToPixel(int32_t x, int32_t y) const
{
    const double z = owner_.Zoom();
    return {static_cast<int>(x * z) - owner_.scrollX_, static_cast<int>(y * z) - owner_.scrollY_};
}

// Rounds v to a multiple of s, which must not be zero. With s = 8, 13 gives 8 + 8 * (9 / 8) = 16
// and 11 gives 8 + 8 * (7 / 8) = 8. Values from 0 to 3 also give 8, because the division cuts a
// small negative number to 0.
int CShapeArea::SnapPixels(int v, int s)
{
    return s + s * ((s / 2 + v - s) / s);
}

// Snapping is done in scrolled pixels, before the division by the zoom. The ordinary step is 8
// pixels, while a pin block uses 8 units at every zoom and ignores the snap setting. At zoom 2,
// scrolled pixel 37 snaps to 40, unit 20, but for a block to 32, unit 16.
Point32 CShapeArea::SnappedUnits(platform::Point p, bool block) const
{
    const double z = owner_.Zoom();
    const bool snap = (owner_.DisplayFlags() & kDisplaySnap) != 0;
    int x = p.x + owner_.scrollX_, y = p.y + owner_.scrollY_;
    if (block || snap) {
        const int s = block ? static_cast<int>(8 * z) : 8;
        x = SnapPixels(x, s);
        y = SnapPixels(y, s);
    }
    return {static_cast<int32_t>(x / z), static_cast<int32_t>(y / z)};
}

void CShapeArea::OnPaint(platform::DrawContext& dc)
{
    PaintShapeArea(dc);
}

// The whole area: background, grid, origin mark, the objects with the handles of the
// selected ones, the polygon being drawn and the outline being dragged.
void CShapeArea::PaintShapeArea(platform::DrawContext& dc)
{
    CDrawContext target(&dc);
    const platform::Rect client = ClientRect();
    dc.FillRect(client, SlotBrush(target, kBackgroundSlot));
    const double z = owner_.Zoom();
    // Grid: crosses every 8 units when zoomed in, dots every 8 pixels.
    if (z >= 1 && (owner_.DisplayFlags() & kDisplayGrid)) {
        // The grid colour falls back to slot 15 when slot 0 equals the background, where the
        // crosses would be invisible.
        const platform::Color grid = Slot(0).colour == Slot(kBackgroundSlot).colour ? Slot(15).colour : Slot(0).colour;
        const platform::Color dots = platform::Rgb(160, 160, 160);
        // The dots stay on multiples of 8 in scrolled pixels, the same positions that ordinary
        // snapping uses. With a scroll of 13 the first dot is at (8 - 5) % 8 = 3, and 3 + 13 = 16.
        for (int py = (8 - owner_.scrollY_ % 8) % 8; py < client.bottom; py += 8)
            for (int px = (8 - owner_.scrollX_ % 8) % 8; px < client.right; px += 8)
                dc.SetPixel({px, py}, dots);
        if (z > 1) {
            platform::Pen pen;
            pen.color = grid;
            dc.SetPen(pen);
            // The loops start from the visible corner rounded down to a multiple of 8, so a first
            // unit of 21 starts at 16 and a cross cut by the edge is still drawn.
            const Point32 first = ToUnits({0, 0});
            const Point32 last = ToUnits({client.right, client.bottom});
            for (int32_t uy = first.y / 8 * 8; uy <= last.y; uy += 8)
                for (int32_t ux = first.x / 8 * 8; ux <= last.x; ux += 8) {
                    const platform::Point p = ToPixel(ux, uy);
                    dc.MoveTo({p.x - 1, p.y});
                    dc.LineTo({p.x + 3, p.y});
                    dc.MoveTo({p.x, p.y - 1});
                    dc.LineTo({p.x, p.y + 3});
                }
        }
    }
    // The shape's origin.
    {
        platform::Pen pen;
        pen.color = Slot(kSelectedColour).colour;
        dc.SetPen(pen);
        dc.SetBrush(platform::Brush::Null());
        const platform::Point o = ToPixel(kShapeOriginOffset, kShapeOriginOffset);
        dc.Ellipse({o.x - 4, o.y - 4, o.x + 5, o.y + 5});
        dc.MoveTo({o.x - 4, o.y});
        dc.LineTo({o.x + 6, o.y});
        dc.MoveTo({o.x, o.y - 4});
        dc.LineTo({o.x, o.y + 6});
    }
    ShapeDrawContext c;
    ShapeDrawContext::Init(c, &target, 0);
    // Scale is the inverse of the zoom and the offset is the negative scroll, matching ToPixel.
    // DrawTracked sets the same two values; if they differed, the dragged outline would not lie
    // over the finished object.
    c.scale = 1.0 / z;
    c.paneOffset = {-owner_.scrollX_, -owner_.scrollY_};
    // Measuring comes before drawing, so that a text just added or edited already has its full
    // rectangle when this same paint draws it and places its handles.
    for (auto& node : owner_.list_)
        MeasureText(dc, *node);
    // Drawn as a schematic draws parts, so that a shape looks the same in both.
    dc.SetSmoothing(true);
    dc.SetBkOpaque(false);
    // Objects are painted in list order, so a later one covers an earlier one.
    for (const auto& node : owner_.list_)
        DrawNode(c, *node, (node->style & SS_SELECTED) != 0);
    dc.SetSmoothing(false);
    // Handles of the selected objects.
    const int s = HandleSize(z);
    dc.SetPen(platform::Pen{});
    dc.SetBrush(platform::Brush::Solid(platform::Rgb(0, 0, 0)));
    for (const auto& node : owner_.list_) {
        if (!(node->style & SS_SELECTED))
            continue;
        Rect32 r = node->code == SO_BLOCK ? GetObjectRect(*node) : node->rect;
        if (node->code == SO_ROOT) {
            --r.right;
            --r.bottom;
        }
        auto handle = [&](int32_t x, int32_t y, bool round) {
            const platform::Point p = ToPixel(x, y);
            const int k = round ? s + 1 : s;
            const platform::Rect h{p.x - k, p.y - k, p.x + 2 * k, p.y + 2 * k};
            if (round)
                dc.Ellipse(h);
            else
                dc.Rectangle(h);
        };
        // The rectangle of a line holds its two ends rather than a box, so these two points are
        // the ones that can be pulled.
        if (node->code == SO_LINE || node->code == SO_CURRENT) {
            handle(r.left, r.top, false);
            handle(r.right, r.bottom, false);
            continue;
        }
        if (node->code == SO_TEXT) {
            for (auto [x, y] : {std::pair{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}})
                handle(x, y, false);
            continue;
        }
        // An arc's body has its box in bytes 0 to 15, its start point in 16 to 23 and its end
        // point in 24 to 31. The two points get round handles, to tell them from the box handles
        // that follow; a shorter body gets the box handles alone.
        if (node->code == SO_ARC && node->data.size() >= 32) {
            handle(GetI32(node->data.data() + 16), GetI32(node->data.data() + 20), true);
            handle(GetI32(node->data.data() + 24), GetI32(node->data.data() + 28), true);
        }
        const int32_t mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        for (auto [x, y] : {std::pair{r.left, r.top}, {mx, r.top}, {r.right, r.top}, {r.right, my}, {r.right, r.bottom},
                            {mx, r.bottom}, {r.left, r.bottom}, {r.left, my}})
            handle(x, y, false);
    }
    // The polygon being drawn.
    if (owner_.polygon_.size() >= 2) {
        std::vector<platform::Point> points;
        for (const Point32& p : owner_.polygon_)
            points.push_back(ToPixel(p.x, p.y));
        platform::Pen pen = SlotPen(target, kObjectColour);
        // The pen grows with the zoom but keeps at least one pixel: zoom 2.4 gives 2, and zoom
        // 0.25 rounds to 0 and is raised to 1.
        pen.width = std::max(1, static_cast<int>(std::lround(z)));
        dc.SetPen(pen);
        dc.Polyline(points);
    }
    // The background fill has wiped whatever was inverted on screen, so both flags are cleared.
    // Left set, they would make the next mouse move erase an outline that is not there, which
    // would draw it instead. A running outline is then drawn afresh; the polygon's loose line
    // waits for the next move.
    owner_.trackedShown_ = false;
    owner_.rubberShown_ = false;
    if (owner_.drag_ & (DRAG_CREATE | DRAG_RESIZE | DRAG_BAND)) {
        DrawTracked(dc);
        owner_.trackedShown_ = true;
    }
}

// The outline of the object being created or resized (or the selection frame), in
// inverting mode so that drawing it twice takes it away.
void CShapeArea::DrawTracked(platform::DrawContext& dc)
{
    CDrawContext target(&dc);
    dc.SetRasterOp(platform::RasterOp::Xor);
    platform::Pen pen;
    pen.color = platform::Rgb(255, 255, 255);
    dc.SetPen(pen);
    dc.SetBrush(platform::Brush::Null());
    Rect32 r = owner_.tracked_;
    // The frame may be dragged in any direction, so its corners are sorted in pixels here and
    // tracked_ keeps them as dragged.
    if (owner_.drag_ & DRAG_BAND) {
        const platform::Point a = ToPixel(r.left, r.top), b = ToPixel(r.right, r.bottom);
        dc.Rectangle({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
    } else {
        int code = owner_.trackedCode_;
        if (!KeepsDirection(code))
            r = NormalizeRect(r);
        std::vector<uint8_t> body = MakeRectBody(r.left, r.top, r.right, r.bottom);
        // An arc needs its box and its two end points, which a plain rectangle body does not
        // carry.
        if (code == SO_ARC)
            body = MakeArcBody(NormalizeRect(r), owner_.arcStart_, owner_.arcEnd_);
        // These kinds cannot be drawn from two corners alone, so a plain rectangle stands for them
        // during the drag.
        if (code == SO_TEXT || code == SO_BLOCK || code == SO_POLY_CLOSED || code == SO_POLY_OPEN || code == SO_ROOT)
            code = SO_RECTANGLE;
        ShapeDrawContext c;
        ShapeDrawContext::Init(c, &target, 2);
        c.scale = 1.0 / owner_.Zoom();
        c.paneOffset = {-owner_.scrollX_, -owner_.scrollY_};
        c.colour = 15;
        DrawShapeObject(c, code == SO_ARC ? NormalizeRect(r) : r, code, 0, body.data(), static_cast<int>(body.size()),
                        0, 0, 0, SDF_OBJECT);
    }
    // Copy mode is put back because the caller's context may be the one of a running paint, where
    // later drawing would otherwise invert too.
    dc.SetRasterOp(platform::RasterOp::Copy);
}

// Toggles the outline on screen. Callers that change tracked_, trackedCode_ or the arc ends must
// call it before the change, to erase with the old geometry, and again after it. Without a drawing
// context the flag stays as it was, since nothing was drawn.
void CShapeArea::XorTracked()
{
    if (auto dc = GetDC()) {
        DrawTracked(*dc);
        owner_.trackedShown_ = !owner_.trackedShown_;
    }
    Invalidate(platform::Rect{0, 0, 0, 0});
}

void CShapeArea::OnKeyDown(const platform::KeyEvent& e)
{
    namespace key = platform::key;
    const bool ctrl = e.modifiers & platform::kCtrlDown, shift = e.modifiers & platform::kShiftDown;
    const bool alt = e.modifiers & platform::kAltDown;
    // Zero means that no command matched. The order of the tests matters: Insert with both Shift
    // and Ctrl pastes, because the Shift test comes first.
    int command = 0;
    if (e.key == key::kSpace && !ctrl) command = kCmdToggleMode;
    else if (e.key == key::kDelete) command = shift ? kCmdShapeCut : kCmdShapeClear;
    else if (e.key == key::kInsert && shift) command = kCmdShapePaste;
    else if (e.key == key::kInsert && ctrl) command = kCmdShapeCopy;
    else if (ctrl && e.key == 'C') command = kCmdShapeCopy;
    else if (ctrl && e.key == 'V') command = kCmdShapePaste;
    else if (ctrl && e.key == 'X') command = kCmdShapeCut;
    else if ((ctrl && e.key == 'Z') || (alt && e.key == key::kBack)) command = kCmdShapeUndo;
    else if (ctrl && e.key == 'A') command = kCmdShapeSelectAll;
    else if (ctrl && e.key == 'E') command = kCmdSelectModeKey;
    else if (ctrl && e.key == 'N') command = kCmdNewShapeFile;
    else if (ctrl && e.key == 'O') command = kCmdOpenShapeFile;
    else if (ctrl && e.key == key::kHome) command = kCmdShapeScrollHome;
    else if (ctrl && e.key == key::kEnd) command = kCmdShapeScrollEnd;
    else if (ctrl && e.key == key::kAdd) command = kCmdShapeZoomIn;
    else if (ctrl && e.key == key::kSubtract) command = kCmdShapeZoomOut;
    if (command)
        owner_.OnEditorCommand(command);
}

// A resting mouse sends no move events, so the timer keeps the area scrolling while a drag is held
// at the edge.
void CShapeArea::OnTimer(int)
{
    if (owner_.drag_ && !owner_.closing_) {
        const platform::Point p = ScreenToClientPoint();
        AutoScroll(p);
    }
}

// Gives the present cursor position in client coordinates, by subtracting the screen position of
// the client corner; the timer has no mouse event to take it from.
platform::Point CShapeArea::ScreenToClientPoint() const
{
    const platform::Point cursor = platform::Window::CursorPos();
    const platform::Point origin = ClientToScreen({0, 0});
    return {cursor.x - origin.x, cursor.y - origin.y};
}

void CShapeArea::AutoScroll(platform::Point p)
{
    const platform::Rect r = ClientRect();
    // One step is 8 units in pixels, so 16 at zoom 2. The two axes are tested apart, and a cursor
    // in a corner scrolls both ways at once.
    const int line = static_cast<int>(8 * owner_.Zoom());
    int dx = p.x < r.left + 1 ? -line : p.x >= r.right - 1 ? line : 0;
    int dy = p.y < r.top + 1 ? -line : p.y >= r.bottom - 1 ? line : 0;
    if (dx || dy)
        owner_.ScrollTo(owner_.scrollX_ + dx, owner_.scrollY_ + dy);
}

void CShapeArea::OnMouse(const platform::MouseEvent& e)
{
    switch (e.action) {
    // Both buttons share LeftDown, which tells them apart by the action.
    case platform::MouseAction::LeftDown: case platform::MouseAction::RightDown: LeftDown(e); break;
    case platform::MouseAction::Move: MouseMove(e); break;
    case platform::MouseAction::LeftUp: LeftUp(e); break;
    case platform::MouseAction::RightUp:
        if (owner_.drag_ & DRAG_PAN)
            owner_.drag_ = 0;
        // The capture is kept while the other button is still held, as its drag still needs the
        // mouse. LeftUp makes the mirrored test.
        if (!(e.flags & platform::kLeftButton))
            ReleaseCapture();
        break;
    case platform::MouseAction::LeftDouble: DoubleClick(e); break;
    default: break;
    }
}

void CShapeArea::LeftDown(const platform::MouseEvent& e)
{
    CShapeEditorDlg& d = owner_;
    const bool right = e.action == platform::MouseAction::RightDown;
    d.pasteCount_ = 0;
    d.down_ = d.last_ = e.point;
    const platform::Rect client = ClientRect();
    // A press outside the client area ends a polygon being drawn. With no polygon running,
    // FinishPolygon returns at once, so the press does nothing.
    if (e.point.x < 0 || e.point.y < 0 || e.point.x >= client.right || e.point.y >= client.bottom) {
        d.FinishPolygon();
        return;
    }
    if (right) {
        if (d.drag_ & (DRAG_CREATE | DRAG_RESIZE)) {
            // The arc's ends change places.
            if (d.trackedCode_ == SO_ARC) {
                XorTracked();
                std::swap(d.arcStart_, d.arcEnd_);
                // arcDrag_ is 0x10000 for the start and 0x20000 for the end. It changes along with
                // the swapped points, so a resize goes on pulling the same point under its new
                // role.
                d.arcDrag_ = d.arcDrag_ == 0x10000 ? 0x20000 : d.arcDrag_ == 0x20000 ? 0x10000 : 0;
                XorTracked();
            }
            return;
        }
        if (d.drag_ & DRAG_POLYGON) {
            // A right click places the last corner and ends the polygon in one step.
            d.polygon_.push_back(SnappedUnits(e.point, false));
            d.FinishPolygon();
            return;
        }
        if (d.drag_)
            return;
        // With no drag running, the right button pans in every mode, even when no shape is open.
        d.pending_ = true;
        d.drag_ = DRAG_PAN;
        SetCapture();
        return;
    }
    // Another press must not disturb a running drag. The polygon is let through because it spans
    // many clicks.
    if ((d.drag_ & ~DRAG_POLYGON) || !d.CurrentShape())
        return;
    SetFocus();
    SetCapture();
    d.pending_ = true;
    // The modifier keys are kept as they were at the press, since the drag itself starts at the
    // first move, when the keys may already be up.
    d.downFlags_ = e.flags;
    const bool ctrl = e.flags & platform::kMouseCtrl, shift = e.flags & platform::kMouseShift;
    // Ctrl turns any mode into selecting for this press, as code 0 leads to the selection branch
    // below.
    int code = ctrl ? 0 : kShapeModes[d.mode_].code;
    const Point32 u = ToUnits(e.point);
    // Polygon corners are added when the button is released, in LeftUp, so the press has nothing
    // more to do.
    if (d.drag_ & DRAG_POLYGON)
        return;
    if (code == SO_TEXT) {
        // The pending press and the capture are given up before the text dialog opens, so that the
        // dialog gets the mouse and no drag starts once it closes.
        d.pending_ = false;
        ReleaseCapture();
        d.AddTextObject(u);
        return;
    }
    if (code == 0) {
        const int command = (shift || ctrl) ? kCmdSelectMode : d.CurrentModeCommand();
        if (command == kCmdSelectMode) {
            // The press only changes the selection. Moving, resizing or the selection frame start
            // in MouseMove, which calls SelectAt again with dragging set.
            d.SelectAt(u, false, e.flags);
        } else if (command == kCmdPanMode) {
            d.drag_ = DRAG_PAN;
        } else if (command == kCmdIncludedShapeMode) {
            d.pending_ = false;
            ReleaseCapture();
            const ShapeLibrary& lib = ShapeLibraryTable()[static_cast<size_t>(d.CurrentLibrary())];
            Shape* chosen = nullptr;
            // The shape being edited is refused, because a shape that includes itself would have
            // no end.
            if (lib.shapes.size() > 1 && ChooseRootShape(&d, lib, chosen) && chosen && chosen != d.CurrentShape()) {
                std::vector<uint8_t> body = MakeRootBody(chosen->name, u.x, u.y, 0);
                // The included shape's box is placed with its top-left corner at the point.
                PutI32(body.data(), u.x);
                PutI32(body.data() + 4, u.y);
                d.AddObjectLinked(body, chosen);
            }
        }
        return;
    }
    const bool block = code == SO_BLOCK;
    const Point32 p = SnappedUnits(e.point, block);
    if (code == SO_POLY_CLOSED || code == SO_POLY_OPEN) {
        // The polygon starts with one corner, which MouseMove needs for the loose line; the
        // release of this same click is recognised in LeftUp and adds no second one.
        d.polygon_ = {p};
        d.drag_ = DRAG_POLYGON;
        d.rubberEnd_ = ToPixel(p.x, p.y);
        return;
    }
    d.drag_ = DRAG_CREATE | (block ? DRAG_BLOCK : 0) | (code == SO_ELLIPSE && shift ? DRAG_CIRCLE : 0);
    d.anchor_ = p;
    d.tracked_ = {p.x, p.y, p.x, p.y};
    // A block is outlined as a rectangle, so trackedCode_ no longer tells what is being made.
    // LeftUp takes the real code from the mode instead.
    d.trackedCode_ = block ? SO_RECTANGLE : code;
    d.arcStart_ = d.arcEnd_ = p;
    d.arcDrag_ = 0x20000;
    // The bits name the sides that follow the mouse: 0x100 left, 0x200 right, 0x400 top, 0x800
    // bottom. A new object keeps its left and top at the anchor, even when it is dragged up or to
    // the left.
    d.resizeBits_ = 0x200 | 0x800;
    d.trackMoved_ = false;
}

void CShapeArea::MouseMove(const platform::MouseEvent& e)
{
    CShapeEditorDlg& d = owner_;
    const Point32 position = ToUnits(e.point);
    d.ShowCursorPosition(position);
    if (!d.drag_ && !d.pending_)
        return;
    const platform::Rect client = ClientRect();
    platform::Point p = e.point;
    const bool outside = p.x < 1 || p.y < 1 || p.x >= client.right - 1 || p.y >= client.bottom - 1;
    // Panning is left out because it scrolls by itself.
    if (d.drag_ && !(d.drag_ & DRAG_PAN) && outside)
        AutoScroll(p);
    if (d.drag_ & DRAG_CIRCLE) {
        int dx = p.x - d.down_.x, dy = p.y - d.down_.y;
        // Both distances take the longer one and keep their own signs: a drag of (30, -12) becomes
        // (30, -30). This happens in pixels, before snapping.
        const int m = std::max(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -m : m;
        dy = dy < 0 ? -m : m;
        p = {d.down_.x + dx, d.down_.y + dy};
    }
    if (d.drag_ & (DRAG_CREATE | DRAG_RESIZE | DRAG_BAND)) {
        Point32 u = (d.drag_ & DRAG_BAND) ? ToUnits(p) : SnappedUnits(p, (d.drag_ & DRAG_BLOCK) != 0);
        // The point is held inside the drawable extent, so an outline pulled past the edge stops
        // there.
        u.x = std::clamp(u.x, 0, kShapeExtent);
        u.y = std::clamp(u.y, 0, kShapeExtent);
        if (d.drag_ & DRAG_BLOCK) {
            // The longer side of a pin block is a whole number of pin steps.
            const int32_t dx = u.x - d.anchor_.x, dy = u.y - d.anchor_.y;
            if (std::abs(dx) >= std::abs(dy) && dx % 16 != 0)
                u.x += dx > 0 ? 8 : -8;
            else if (std::abs(dy) > std::abs(dx) && dy % 16 != 0)
                u.y += dy > 0 ? 8 : -8;
        }
        // The old outline must be erased before tracked_ changes; afterwards its old position
        // would be lost and its traces would stay on screen.
        if (d.trackedShown_)
            XorTracked();
        d.trackMoved_ = true;
        if (d.drag_ & DRAG_BAND) {
            d.tracked_.right = u.x;
            d.tracked_.bottom = u.y;
        } else if (d.trackedCode_ == SO_ARC && (d.arcDrag_ == 0x10000 || d.arcDrag_ == 0x20000) &&
                   (d.drag_ & DRAG_RESIZE) && !d.resizeBits_) {
            (d.arcDrag_ == 0x10000 ? d.arcStart_ : d.arcEnd_) = u;
        } else {
            // While a box is being created, a coordinate equal to the anchor is not taken over.
            // With the anchor at 40 and the right side at 48, moving back to 40 leaves 48, so the
            // box does not collapse. Lines are exempt, since they must be able to run level or
            // upright.
            const bool pair = d.trackedCode_ == SO_LINE || d.trackedCode_ == SO_CURRENT;
            if (d.resizeBits_ & 0x100) d.tracked_.left = u.x;
            if (d.resizeBits_ & 0x200 && (u.x != d.anchor_.x || pair || (d.drag_ & DRAG_RESIZE))) d.tracked_.right = u.x;
            if (d.resizeBits_ & 0x400) d.tracked_.top = u.y;
            if (d.resizeBits_ & 0x800 && (u.y != d.anchor_.y || pair || (d.drag_ & DRAG_RESIZE))) d.tracked_.bottom = u.y;
            // While an arc is created, its end point follows the mouse together with the corner of
            // its box, and its start stays at the anchor.
            if ((d.drag_ & DRAG_CREATE) && d.trackedCode_ == SO_ARC)
                d.arcEnd_ = u;
        }
        XorTracked();
    } else if (d.drag_ & DRAG_MOVE) {
        d.MoveSelection(p);
    } else if (d.drag_ & DRAG_PAN) {
        // The drawing follows the hand.
        d.ScrollTo(d.scrollX_ + d.last_.x - p.x, d.scrollY_ + d.last_.y - p.y);
        // The last position moves on with each step, because the scroll change is the distance
        // from the previous event, not from the press.
        d.last_ = p;
    } else if (d.drag_ & DRAG_POLYGON) {
        if (auto dc = GetDC()) {
            dc->SetRasterOp(platform::RasterOp::Xor);
            platform::Pen pen;
            pen.color = platform::Rgb(255, 255, 255);
            dc->SetPen(pen);
            const platform::Point from = ToPixel(d.polygon_.back().x, d.polygon_.back().y);
            // The loose line is inverted, so drawing it again from the same corner to rubberEnd_
            // removes it before the new one is drawn.
            if (d.rubberShown_) {
                dc->MoveTo(from);
                dc->LineTo(d.rubberEnd_);
            }
            d.rubberEnd_ = p;
            dc->MoveTo(from);
            dc->LineTo(p);
            d.rubberShown_ = true;
            dc->SetRasterOp(platform::RasterOp::Copy);
        }
        Invalidate(platform::Rect{0, 0, 0, 0});
    } else if (d.pending_ && !d.drag_ && !outside && (e.flags & platform::kLeftButton)) {
        // Cleared at once, so that the choice of drag is made one time per press.
        d.pending_ = false;
        const Point32 u0 = SnappedUnits(d.down_, false);
        const bool select = d.mode_ == 0 || (d.downFlags_ & (platform::kMouseShift | platform::kMouseCtrl));
        // The test uses the place of the press and not the present one, since the mouse may
        // already have left a small handle.
        if (select)
            d.SelectAt(ToUnits(d.down_), true, d.downFlags_);
        if (!d.drag_ && select) {
            // Nothing was there to move or resize, so a selection frame starts. Without Shift the
            // old selection goes first; with Shift it is not cleared here.
            if (!(d.downFlags_ & platform::kMouseShift) && SetEditNodeFlags(d.list_, 0))
                d.SelectionChanged();
            d.drag_ = DRAG_BAND;
            d.tracked_ = {u0.x, u0.y, u0.x, u0.y};
            d.trackMoved_ = false;
            d.Repaint();
        }
        // The same event is run again so that the new drag takes this first movement. It goes one
        // level deep, as drag_ is now set and this branch needs it to be zero.
        if (d.drag_)
            MouseMove(e);
    }
}

void CShapeArea::LeftUp(const platform::MouseEvent& e)
{
    CShapeEditorDlg& d = owner_;
    if (!(e.flags & platform::kRightButton))
        ReleaseCapture();
    d.pending_ = false;
    if (d.drag_ & DRAG_POLYGON) {
        const Point32 p = SnappedUnits(e.point, false);
        const auto& poly = d.polygon_;
        // This is the release of the click that placed the first corner; adding it would double
        // that corner.
        if (poly.size() == 1 && poly.front() == p)
            return;
        // A click within one unit of the first corner closes the polygon without adding another
        // point.
        if (poly.size() >= 2 && std::abs(p.x - poly.front().x) <= 1 && std::abs(p.y - poly.front().y) <= 1) {
            d.FinishPolygon();
            return;
        }
        d.polygon_.push_back(p);
        // The repaint draws the new edge and wipes the loose line. Since the last corner has
        // changed, erasing from it later would leave marks.
        d.rubberShown_ = false;
        d.Repaint();
        return;
    }
    // The drag is cleared before anything repaints, so the outline is not drawn again; the copy
    // tells which drag has ended.
    const int drag = d.drag_;
    d.drag_ = 0;
    if (drag & (DRAG_CREATE | DRAG_RESIZE | DRAG_BAND)) {
        Rect32 r = d.tracked_;
        // A press without movement, or a box of no size, makes no object and no selection.
        const bool click = !d.trackMoved_ || (r.left == r.right && r.top == r.bottom &&
                                              !(d.trackedCode_ == SO_ARC && (drag & DRAG_RESIZE)));
        if (drag & DRAG_BAND) {
            if (!click) {
                r = NormalizeRect(r);
                SelectEditNodesInRect(d.list_, r, false);
                d.SelectionChanged();
            }
        } else if (drag & DRAG_CREATE) {
            const int code = kShapeModes[d.mode_].code;
            if (!click) {
                if (!KeepsDirection(code))
                    r = NormalizeRect(r);
                std::vector<uint8_t> body;
                if (code == SO_ARC)
                    body = MakeArcBody(NormalizeRect(r), d.arcStart_, d.arcEnd_);
                else if (code == SO_BLOCK)
                    body = BuildBlockLines(NormalizeRect(r), nullptr, 16, -1);
                else
                    body = MakeRectBody(r.left, r.top, r.right, r.bottom);
                // An empty body means that no block lines came out of the drag, so nothing is
                // added.
                if (!body.empty())
                    d.AddObject(body, code, 0);
            }
        } else if (d.resized_ && d.trackMoved_) {
            ShapeEditNode& node = *d.resized_;
            // No side bits means that one of the arc's end points was pulled, so just those 16
            // bytes are written and the box stays as it was.
            if (node.code == SO_ARC && !d.resizeBits_) {
                PutI32(node.data.data() + 16, d.arcStart_.x);
                PutI32(node.data.data() + 20, d.arcStart_.y);
                PutI32(node.data.data() + 24, d.arcEnd_.x);
                PutI32(node.data.data() + 28, d.arcEnd_.y);
            } else {
                if (!KeepsDirection(node.code))
                    r = NormalizeRect(r);
                if (node.code == SO_LINE || node.code == SO_CURRENT)
                    node.rect = r;
                else
                    SetEditNodeRect(r, node);
            }
            d.RecordUndo(UNDO_RESIZED);
        }
    } else if (drag & DRAG_MOVE) {
        if (d.totalMove_.x || d.totalMove_.y) {
            // The undo shift is the whole move reversed: a drag by (16, -8) stores (-16, 8). A
            // drag that ends where it began records nothing.
            d.undoShift_ = {-d.totalMove_.x, -d.totalMove_.y};
            d.RecordUndo(UNDO_MOVED);
        }
    }
    d.Repaint();
    d.RefreshTools();
}

void CShapeArea::DoubleClick(const platform::MouseEvent& e)
{
    CShapeEditorDlg& d = owner_;
    if (d.drag_ & DRAG_POLYGON) {
        d.FinishPolygon();
        return;
    }
    if (!d.CurrentShape())
        return;
    int handle = 0;
    ShapeEditNode* node = HitTestEditObjects(d.list_, ToUnits(e.point), &handle, 2);
    // The object must already be selected, which the first click of the pair normally does.
    if (!node || !(node->style & SS_SELECTED))
        return;
    d.drag_ = 0;
    if (node->code == SO_TEXT) {
        d.EditTextNode(*node);
        return;
    }
    if (d.RunObjectEditor(node))
        d.MarkChanged();
    d.Repaint();
}

// ---- drags that change the objects ----

void CShapeEditorDlg::SelectAt(Point32 point, bool dragging, int mouseFlags)
{
    int handle = 0;
    // Six pixels turned into units, so that the reach on screen stays about the same: 3 units at
    // zoom 2, and at zoom 8 the 0 is raised to 1.
    const int tolerance = std::max(1, static_cast<int>(6 / Zoom()));
    ShapeEditNode* node = HitTestEditObjects(list_, point, &handle, tolerance);
    if (!node) {
        if (!dragging && SetEditNodeFlags(list_, 0)) {
            SelectionChanged();
            Repaint();
            RefreshTools();
        }
        return;
    }
    const bool selected = node->style & SS_SELECTED;
    if (dragging && handle) {
        StartResize(node, handle);
        return;
    }
    if (dragging) {
        // Leaving drag_ at zero lets MouseMove start a selection frame instead.
        if (!selected)
            return;
        drag_ = 0x002;
        totalMove_ = {0, 0};
        firstMoveStep_ = true;
        // Ctrl copies the selected objects into the same list at no offset before the move begins.
        if (mouseFlags & platform::kMouseCtrl)
            CopySelectedEditNodes(list_, list_, {0, 0}, 0);
        return;
    }
    // Shift toggles one object. A plain press on an object already selected changes nothing, so
    // that a group can be dragged by any of its members.
    if (mouseFlags & platform::kMouseShift) {
        node->style ^= SS_SELECTED;
        SelectionChanged();
    } else if (!selected) {
        SetEditNodeFlags(list_, 0);
        node->style |= SS_SELECTED;
        SelectionChanged();
    }
    RefreshTools();
    Repaint();
}

void CShapeEditorDlg::StartResize(ShapeEditNode* node, int handle)
{
    drag_ = 0x100;
    // The pointer is borrowed from list_, so the node must stay in the list until LeftUp has used
    // it.
    resized_ = node;
    savedRect_ = node->code == SO_BLOCK ? GetObjectRect(*node) : node->rect;
    savedArc_ = node->data;
    tracked_ = savedRect_;
    trackedCode_ = node->code;
    trackMoved_ = false;
    // The handle value packs two choices: 0x30000 picks an arc's end points and 0xF00 the sides of
    // the box.
    arcDrag_ = handle & 0x30000;
    resizeBits_ = handle & 0xF00;
    if (node->code == SO_ARC && node->data.size() >= 32) {
        arcStart_ = {GetI32(node->data.data() + 16), GetI32(node->data.data() + 20)};
        arcEnd_ = {GetI32(node->data.data() + 24), GetI32(node->data.data() + 28)};
        tracked_ = {GetI32(node->data.data()), GetI32(node->data.data() + 4), GetI32(node->data.data() + 8),
                    GetI32(node->data.data() + 12)};
    }
    // The anchor is the corner opposite the moving sides. Handle 0x500, left and top, puts it at
    // the right and bottom.
    anchor_ = {(resizeBits_ & 0x100) ? tracked_.right : tracked_.left,
               (resizeBits_ & 0x400) ? tracked_.bottom : tracked_.top};
}

void CShapeEditorDlg::MoveSelection(platform::Point point)
{
    const double z = Zoom();
    // The distance is counted from down_, which moves on by what has been applied, so this is the
    // part still to be done.
    int dxp = point.x - down_.x, dyp = point.y - down_.y;
    if (firstMoveStep_) {
        Rect32 b;
        EditListBounds(list_, b, SS_SELECTED);
        moveBounds_ = {b.left + 3, b.top + 3, b.right - 4, b.bottom - 4};
    }
    if ((DisplayFlags() & 0x40) && z > 0.5 && z < 8) {
        if (firstMoveStep_) {
            // The first step also brings the selection's edge onto the 8 pixel grid: with the left
            // at 13, zoom 1 and a drag of 10, 23 % 8 = 7 is taken off and the edge lands on 16.
            // Later steps need just multiples of 8 to stay there.
            dxp -= (static_cast<int>(moveBounds_.left * z) + dxp) % 8;
            dyp -= (static_cast<int>(moveBounds_.top * z) + dyp) % 8;
        } else {
            dxp -= dxp % 8;
            dyp -= dyp % 8;
        }
    }
    int32_t dx = static_cast<int32_t>(dxp / z), dy = static_cast<int32_t>(dyp / z);
    // Less than one unit is not lost: down_ is unchanged, so the distance grows until a unit is
    // reached.
    if (!dx && !dy)
        return;
    // The selection stays within the drawable extent.
    dx = std::clamp(dx, -moveBounds_.left, kShapeExtent - moveBounds_.right);
    dy = std::clamp(dy, -moveBounds_.top, kShapeExtent - moveBounds_.bottom);
    if (!dx && !dy)
        return;
    firstMoveStep_ = false;
    totalMove_.x += dx;
    totalMove_.y += dy;
    // Only the applied part is used up. Of 13 pixels at zoom 1 with snapping, 8 are moved and 5
    // remain for the next event.
    down_.x += static_cast<int>(dx * z);
    down_.y += static_cast<int>(dy * z);
    moveBounds_ = {moveBounds_.left + dx, moveBounds_.top + dy, moveBounds_.right + dx, moveBounds_.bottom + dy};
    for (auto& node : list_)
        if (node->style & SS_SELECTED)
            MoveEditNode(*node, dx, dy);
    Repaint();
}

void CShapeEditorDlg::FinishPolygon()
{
    // The test allows calls in any state, as LeftDown makes one for a press outside without
    // looking at the drag.
    if (!(drag_ & 0x008))
        return;
    // Cleared first, because AddObject repaints and may change the mode.
    drag_ = 0;
    std::vector<Point32> points = std::move(polygon_);
    polygon_.clear();
    if (points.size() >= 2) {
        const int code = kShapeModes[mode_].code == SO_POLY_OPEN ? SO_POLY_OPEN : SO_POLY_CLOSED;
        AddObject(MakePolyBody(points), code, 0);
    } else {
        Repaint();
    }
}

// The new object is created in list_, then selected and recorded for undo by SelectAddedObject.
// The mode goes back to selecting only after success, so a failed attempt keeps the tool.
ShapeEditNode* CShapeEditorDlg::AddObject(const std::vector<uint8_t>& body, int code, int style)
{
    ShapeEditNode* node = SelectAddedObject(CreateEditObject(list_, body.data(), static_cast<int>(body.size()), 0, 0,
                                                             code, ApplyFillChoice(code, style, FillChoice()),
                                                             EOF_KEEP_UNLINKED_ROOT));
    if (node && RevertsToSelect())
        SetMode(kCmdSelectMode);
    return node;
}

// Passes the chosen shape along as the link of the new SO_ROOT node. Unlike AddObject it leaves
// the mode alone.
ShapeEditNode* CShapeEditorDlg::AddObjectLinked(const std::vector<uint8_t>& body, Shape* link)
{
    return SelectAddedObject(CreateEditObject(list_, body.data(), static_cast<int>(body.size()), 0, 0, SO_ROOT, 0,
                                              EOF_KEEP_UNLINKED_ROOT, link));
}

ShapeEditNode* CShapeEditorDlg::SelectAddedObject(ShapeEditNode* node)
{
    if (!node)
        return nullptr;
    // The new object becomes the sole selection before the undo record is made. A null node never
    // gets here, so a failed creation leaves the selection and the undo record untouched.
    SetEditNodeFlags(list_, 0);
    node->style |= SS_SELECTED;
    RecordUndo(UNDO_ADDED);
    Repaint();
    RefreshTools();
    return node;
}

bool CShapeEditorDlg::AddTextObject(Point32 at)
{
    std::string text;
    FontRecord font = DefaultShapeTextFont();
    if (!EditShapeText(this, text, font) || text.empty())
        return false;
    // The rectangle is the bare point with no height. The repaint that follows lets MeasureText
    // give it its size.
    std::vector<uint8_t> body = MakeTextBody({at.x, at.y, at.x, at.y}, font.height, font.face, font.style, font.color,
                                             FaceName(font.face), text);
    body.resize(body.size() + 2, 0);
    // The font becomes the default for the next text once the dialog has been accepted; a
    // cancelled one leaves the default alone.
    DefaultShapeTextFont() = font;
    return AddObject(body, SO_TEXT, 0) != nullptr;
}

void CShapeEditorDlg::EditTextNode(ShapeEditNode& node)
{
    if (node.data.size() <= static_cast<size_t>(kTextStringOffset))
        return;
    const char* p = reinterpret_cast<const char*>(node.data.data() + kTextStringOffset);
    std::string text(p, strnlen(p, node.data.size() - kTextStringOffset));
    FontRecord font;
    font.height = GetI16(node.data.data() + 16);
    font.face = static_cast<uint16_t>(GetI16(node.data.data() + 18));
    font.style = node.data[20];
    font.color = node.data[21];
    if (!EditShapeText(this, text, font))
        return;
    // Recorded before the change, while the node still holds its old text and place.
    RecordUndo(UNDO_TEXT);
    if (text.empty()) {
        // Emptying the text deletes the object. The reference node is dead after this, so nothing
        // below may use it.
        std::erase_if(list_, [&](const std::unique_ptr<ShapeEditNode>& n) { return n.get() == &node; });
    } else {
        // The text is anchored at the bottom-left of its old place.
        std::vector<uint8_t> body = MakeTextBody({node.rect.left, node.rect.bottom - 1, node.rect.left,
                                                  node.rect.bottom - 1},
                                                 font.height, font.face, font.style, font.color, FaceName(font.face), text);
        body.resize(body.size() + 2, 0);
        node.data = std::move(body);
        // Flat again, so that the next paint measures the new words. A text placed at height 100
        // has its bottom at 101, and 101 - 1 gives back the same anchor, so repeated edits do not
        // make it drift.
        node.rect = {node.rect.left, node.rect.bottom - 1, node.rect.left, node.rect.bottom - 1};
        DefaultShapeTextFont() = font;
    }
    Repaint();
    RefreshTools();
}

}  // namespace ob7
