// Resize handles of the selected drawings and tags of a plot window: small squares at the
// corners and edge middles of a shape, at the two ends of a line or tag, and at the middle
// of a measuring tag's dimension line. Dragging one in Select mode reshapes the object as
// one "Resize Object" undo step. A locked tag keeps its ends where they were snapped.

#include <algorithm>
#include <cmath>

#include "plots/plot_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

enum : int {
    kMoveLeft = 0x100, kMoveRight = 0x200, kMoveTop = 0x400, kMoveBottom = 0x800, kMoveLabel = 0x1000,
    kMoveStart = kMoveLeft | kMoveTop, kMoveEnd = kMoveRight | kMoveBottom,
};
constexpr int kHandleTolerance = 3;  // pixels either way
constexpr int kHandleHalf = 2;       // a handle is 5 pixels square

Rect Normalised(const Rect& r) {
    return Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

}  // namespace

std::vector<CAPDraw::ObjectHandle> CAPDraw::ObjectHandles(const GraphicObject& o) const {
    const CDrawContext dc(nullptr);
    const int kind = o.Kind();
    if (kind == kGraphicText || kind == 0) return {};
    Rect r = objects.GetObjectBounds(dc, o);
    const bool locked = (o.typeWord & kGraphicLocked) != 0;
    // Ends first: where they meet, the end is taken.
    if (kind == kGraphicLine || kind == kGraphicTag) {
        std::vector<ObjectHandle> ends{{Point{r.right, r.bottom}, kMoveEnd}};
        if (kind == kGraphicLine || !locked) ends.push_back({Point{r.left, r.top}, kMoveStart});
        return ends;
    }
    if (IsMeasureKind(kind)) {
        std::vector<ObjectHandle> handles;
        if (!locked) handles = {{Point{r.right, r.bottom}, kMoveEnd}, {Point{r.left, r.top}, kMoveStart}};
        // The dimension line moves by the handle on its label.
        handles.push_back({objects.GetObjectLabelPoint(dc, o), kMoveLabel});
        return handles;
    }
    const int mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
    return {{Point{r.left, r.top}, kMoveLeft | kMoveTop},     {Point{mx, r.top}, kMoveTop},
            {Point{r.right, r.top}, kMoveRight | kMoveTop},   {Point{r.right, my}, kMoveRight},
            {Point{r.right, r.bottom}, kMoveRight | kMoveBottom}, {Point{mx, r.bottom}, kMoveBottom},
            {Point{r.left, r.bottom}, kMoveLeft | kMoveBottom}, {Point{r.left, my}, kMoveLeft}};
}

int CAPDraw::HandleAt(Point p, GraphicObject*& object) {
    for (GraphicObject& o : objects.Objects()) {
        if (!IsOwnObject(o) || !o.Selected()) continue;
        for (const ObjectHandle& h : ObjectHandles(o)) {
            if (std::abs(p.x - h.at.x) > kHandleTolerance || std::abs(p.y - h.at.y) > kHandleTolerance) continue;
            object = &o;
            return h.mode;
        }
    }
    return 0;
}

void CAPDraw::DrawObjectHandles(CDrawContext& context) {
    platform::DrawContext* dc = context.Dc();
    if (!dc || ignoreObjectFlags || context.technology == platform::DeviceKind::Printer ||
        context.technology == platform::DeviceKind::Picture)
        return;
    const platform::Brush brush = SlotBrush(context, selectionColour);
    for (const GraphicObject& o : objects.Objects()) {
        if (!IsOwnObject(o) || !o.Selected()) continue;
        for (const ObjectHandle& h : ObjectHandles(o))
            dc->FillRect(Rect{h.at.x - kHandleHalf, h.at.y - kHandleHalf, h.at.x + kHandleHalf + 1, h.at.y + kHandleHalf + 1},
                         brush);
    }
}

Rect CAPDraw::ResizedRect(Point to) const {
    const int dx = to.x - gestureFrom_.x, dy = to.y - gestureFrom_.y;
    Rect r = resizeRect_;
    if (resizeMode_ & kMoveLeft) r.left += dx;
    if (resizeMode_ & kMoveRight) r.right += dx;
    if (resizeMode_ & kMoveTop) r.top += dy;
    if (resizeMode_ & kMoveBottom) r.bottom += dy;
    return r;
}

void CAPDraw::ResizeObject(Point to) {
    GraphicObject* object = resizeObject_;
    resizeObject_ = nullptr;
    if (!object || to == gestureFrom_) return;
    GraphicObject& o = *object;
    BeginEditUndo("Resize Object");
    const CDrawContext dc(nullptr);
    const Rect r = ResizedRect(to);
    const int axis = o.Kind() == kGraphicMeasureH ? 1 : 0;
    int line = IsMeasureKind(o.Kind()) ? static_cast<int>(std::lround(objects.ObjectCoordToPixel(dc, o.graph, o.anchor, axis))) : 0;
    if (resizeMode_ == kMoveLabel) {
        line += axis ? to.y - gestureFrom_.y : to.x - gestureFrom_.x;
    } else if (o.Kind() == kGraphicPolygon) {
        // The points keep their places within the box as it stretches.
        const Rect from = Normalised(resizeRect_);
        const auto scale = [](int v, int a0, int a1, int b0, int b1) {
            return a1 == a0 ? v - a0 + b0 : static_cast<int>(std::lround(b0 + double(v - a0) * (b1 - b0) / (a1 - a0)));
        };
        for (int i = 0; i < static_cast<int>(o.vertices.size()); ++i) {
            const Point v = objects.GetVertexPixel(dc, o, i);
            objects.SetVertexFromPixels(dc, o, i, scale(v.x, from.left, from.right, r.left, r.right),
                                        scale(v.y, from.top, from.bottom, r.top, r.bottom));
        }
    } else {
        objects.SetObjectFromPixels(dc, r, o);
        if (o.Kind() == kGraphicTag || IsMeasureKind(o.Kind())) objects.SnapObjectToCurve(dc, o, r, false);
    }
    if (IsMeasureKind(o.Kind())) objects.SetObjectAnchorFromPixel(dc, o, line);
    OnDocumentChanged();
    RepaintAll();
}

}  // namespace ob7
