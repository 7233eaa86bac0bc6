/*
 * Keeps the shapes, tags, texts and pictures drawn over a window: it creates them, converts their
 * coordinates, snaps them to curves, tests mouse hits and paints them. Coordinates are axis values
 * when an object belongs to a graph, and ten-thousandths of the drawing rectangle when it does
 * not, so nearly every method goes through ObjectCoordToPixel or its inverse. host_ supplies
 * graphs, curves and keys, and view_ the window state. New objects go to the front of the list and
 * painting runs from the back. A polygon is built in steps, from AddPolygonObject through
 * SetOrAppendVertex to ClosePolygonObject, with building_ and the view's trackState marking it as
 * unfinished.
 */
#include "ui/framework/graphic_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "platform/dialog.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/arrow_head.h"
#include "ui/framework/change_object_dialog.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

// One shape kind with its label and whether its outline encloses an area. Lookups compare against
// KindOf of the argument, so a type word that carries flag bits finds its row as well.
struct KindRow {
    int kind;
    const char* name;
    bool closed;
};
constexpr KindRow kKinds[] = {
    {0x100, "Line", false},     {0x200, "Ellipse", true},  {0x300, "Rectangle", true}, {0x400, "Diamond", true},
    {0x500, "Arc", false},      {0x600, "Pie", true},      {0x800, "MeasureV", false}, {0x900, "Tag", false},
    {0xA00, "MeasureH", false}, {0xB00, "Picture", true},  {0xC00, "Poly", true},      {0xF00, "Text", false},
};


// Objects keep their two ends in the order they were dragged, so left may exceed right. Code that
// needs a proper rectangle sorts the edges here first.
Rect Normalised(Rect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// An unknown kind gives an empty label rather than null, so the result can go straight into a
// format string.
const char* GraphicKindLabel(int kind) {
    for (const KindRow& k : kKinds)
        if (k.kind == KindOf(kind)) return k.name;
    return "";
}

bool GraphicKindClosed(int kind) {
    for (const KindRow& k : kKinds)
        if (k.kind == KindOf(kind)) return k.closed;
    return false;
}

// --- Coordinates -------------------------------------------------------------------------

double GraphicObjectList::ObjectCoordToPixel(const CDrawContext& dc, int graph, double value, int axis) const {
    // No valid graph means a free object, placed relative to the drawing rectangle: 2500 on the x
    // axis of a rectangle 800 wide starting at 10 gives 10 + 800 * 0.25 = 210. It therefore moves
    // and scales with the window.
    if (graph < 0 || graph >= host_.GraphCount()) {
        Rect r = view_.GetDrawRect(dc);
        return axis == 0 ? r.left + r.Width() * value * 0.0001 : r.top + r.Height() * value * 0.0001;
    }
    return host_.ValueToPixel(graph, axis, value);
}

double GraphicObjectList::PixelToObjectCoord(const CDrawContext& dc, int graph, double pixel, int axis) const {
    if (graph < 0 || graph >= host_.GraphCount()) {
        Rect r = view_.GetDrawRect(dc);
        double size = axis == 0 ? r.Width() : r.Height();
        double origin = axis == 0 ? r.left : r.top;
        // The inverse of ObjectCoordToPixel: pixel 210 with origin 10 and size 800 gives 2500. A
        // rectangle without extent gives 0 instead of a division by zero.
        return size > 0 ? (pixel - origin) * 10000 / size : 0;
    }
    return host_.PixelToValue(graph, axis, pixel);
}

Point GraphicObjectList::MapPointToPixels(const CDrawContext& dc, int graph, double x, double y) const {
    return Point{Round(ObjectCoordToPixel(dc, graph, x, 0)), Round(ObjectCoordToPixel(dc, graph, y, 1))};
}

void GraphicObjectList::SetObjectFromPixels(const CDrawContext& dc, const Rect& pixels, GraphicObject& o, bool keep) {
    // A polygon has its position in its vertices, so the two corner points are left alone.
    if (keep || o.Kind() == kGraphicPolygon) return;
    o.x1 = PixelToObjectCoord(dc, o.graph, pixels.left, 0);
    o.y1 = PixelToObjectCoord(dc, o.graph, pixels.top, 1);
    // Text needs just its first point, since its extent is measured from the string whenever the
    // bounds are asked for.
    if (o.Kind() == kGraphicText) return;
    // A measure may end on another graph than it starts on, so its second point is converted with
    // the axes of graph2. A plain tag and the other shapes use one graph for both points.
    int second = IsTagKind(o.Kind()) && o.Kind() != kGraphicTag ? o.graph2 : o.graph;
    o.x2 = PixelToObjectCoord(dc, second, pixels.right, 0);
    o.y2 = PixelToObjectCoord(dc, second, pixels.bottom, 1);
}

void GraphicObjectList::SetObjectAnchorFromPixel(const CDrawContext& dc, GraphicObject& o, int pixel) {
    // The anchor of a horizontal measure is a y value and that of a vertical one an x value, hence
    // the crossed axis numbers. Other kinds have their anchor left unchanged.
    if (o.Kind() == kGraphicMeasureH) o.anchor = PixelToObjectCoord(dc, o.graph, pixel, 1);
    else if (o.Kind() == kGraphicMeasureV) o.anchor = PixelToObjectCoord(dc, o.graph, pixel, 0);
}

// --- Adding and removing -------------------------------------------------------------------

GraphicObject* GraphicObjectList::AddGraphicObject(const CDrawContext& dc, int typeWord, int graph, int x1, int y1,
                                                   int x2, int y2) {
    char label[64];
    std::snprintf(label, sizeof label, "Add %s", GraphicKindLabel(typeWord));
    // The undo step is opened before the list changes, under a label such as "Add Line".
    view_.BeginEditUndo(label);
    GraphicObject* o;
    try {
        // The front is the newest place: DrawObjects paints it last, and IsPolygonInProgress
        // expects the polygon being built to be there.
        objects_.emplace_front();
        o = &objects_.front();
    } catch (const std::bad_alloc&) {
        ReportMessage("PE", &view_, kMsgInsufficientMemory);
        return nullptr;
    }
    o->font = defaultFont;
    o->typeWord = typeWord;
    // Stored one higher than the analysis number, so a stored 0 belongs to no analysis.
    // Comparisons elsewhere add or subtract this 1.
    o->analysis = analysisKind + 1;
    o->graph = o->graph2 = graph;
    o->lineWidth = 1;
    // The look the Change Object dialog last gave this shape, line ends included.
    if (const auto& look = LastShapeLook(o->Kind())) {
        o->penColour = look->colour;
        o->fillColour = look->fillColour;
        o->fillPattern = look->fillPattern;
        // A remembered weight of 0 is raised to 1.
        o->lineWidth = std::max<uint8_t>(1, look->weight);
        // The low two bits of the type word hold the line ends, or for a rectangle the round
        // corners. They are replaced for these kinds alone; the other shapes keep the bits the
        // caller passed.
        if (o->Kind() == kGraphicLine || o->Kind() == kGraphicRectangle || IsTagKind(o->Kind()))
            o->typeWord = (o->typeWord & ~3) | look->endBits;
    }
    SetObjectFromPixels(dc, Rect{x1, y1, x2, y2}, *o);
    // The measure line starts halfway between the two ends: y values 2 and 6 put the anchor at 4.
    if (o->Kind() == kGraphicMeasureH) o->anchor = (o->y1 + o->y2) / 2;
    if (o->Kind() == kGraphicMeasureV) o->anchor = (o->x1 + o->x2) / 2;
    if (IsTagKind(o->Kind())) {
        o->typeWord |= kGraphicLocked;
        // The anchor stays where it was put on the screen when the snap takes the tag to
        // a curve of another scale.
        const int axis = o->Kind() == kGraphicMeasureH ? 1 : 0;
        // This has to come before the snap, which may change o->graph and with it the axis the
        // anchor is converted by.
        const int anchorPixel = Round(ObjectCoordToPixel(dc, o->graph, o->anchor, axis));
        SnapObjectToCurve(dc, *o, Rect{x1, y1, x2, y2}, false);
        SetObjectAnchorFromPixel(dc, *o, anchorPixel);
    }
    // Taken after the snap, so the keys name the graphs the object ended up on.
    // RelinkObjectsToGraphs later uses them to find the graphs again when their indices have
    // changed.
    if (view_.drawType == kDraw2DPlot || view_.drawType == kDrawPerformance) {
        o->graphKey = o->graph >= 0 && o->graph < host_.GraphCount() ? host_.GraphKey(o->graph) : -1;
        o->graphKey2 = o->graph2 >= 0 && o->graph2 < host_.GraphCount() ? host_.GraphKey(o->graph2) : -1;
    }
    return o;
}

// Takes object coordinates rather than pixels, opens no undo step and does not snap. A graph
// outside the valid range gets key -1, which means no key.
GraphicObject* GraphicObjectList::AddGraphTextObject(const std::string& text, double x, double y, int graph) {
    objects_.emplace_front();
    GraphicObject& o = objects_.front();
    o.typeWord = kGraphicText;
    o.analysis = analysisKind + 1;
    o.font = defaultFont;
    o.text = text;
    o.lineWidth = 1;
    o.penColour = kNoColor;
    o.fillColour = static_cast<uint8_t>(view_.backgroundColour);
    o.x1 = x;
    o.y1 = y;
    o.graph = o.graph2 = graph;
    o.graphKey = o.graphKey2 = graph >= 0 && graph < host_.GraphCount() ? host_.GraphKey(graph) : -1;
    return &o;
}

GraphicObject* GraphicObjectList::AddPolygonObject(const CDrawContext& dc, int analysis, int vertexCount, int graph) {
    // All corners are passed as 0 because SetObjectFromPixels skips polygons; the position comes
    // from the vertices set afterwards.
    GraphicObject* o = AddGraphicObject(dc, kGraphicPolygon, graph, 0, 0, 0, 0);
    if (!o) return nullptr;
    // A negative count is treated as 0, and the vertices are then added one by one through
    // SetOrAppendVertex.
    o->vertices.assign(std::max(0, vertexCount), PolygonVertex{});
    o->analysis = analysis + 1;
    // building_ and trackState 128 together mark the polygon as unfinished until
    // ClosePolygonObject resets both.
    building_ = o;
    view_.trackState = 128;
    return o;
}

// Besides the objects of the given analysis, this drops those whose number lies outside 0 to 2 and
// those without a kind. A stored analysis of 0 becomes -1 here and goes; a stored 3 becomes 2 and
// stays unless analysis 2 is being removed.
int GraphicObjectList::RemoveAnalysisObjects(int analysis) {
    int removed = 0;
    for (auto it = objects_.begin(); it != objects_.end();) {
        int a = it->analysis - 1;
        if (a == analysis || a < 0 || a > 2 || it->Kind() == 0) {
            // Cleared before the erase, since the pointer would otherwise refer to a destroyed
            // object.
            if (&*it == building_) building_ = nullptr;
            it = objects_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    // Nothing removed means no change notice and no repaint.
    if (removed) {
        view_.OnDocumentChanged();
        view_.Refresh(40);
    }
    return removed;
}

// Brings graph indices up to date after graphs were added, removed or reordered. The key
// identifies a graph and the index is merely its present position; objects of other analyses are
// skipped because the host's graphs are not theirs.
void GraphicObjectList::RelinkObjectsToGraphs() {
    for (GraphicObject& o : objects_) {
        if (o.analysis != analysisKind + 1) continue;
        if (o.graphKey != -1) {
            int g = FindGraphIndexByKey(o.graphKey);
            if (g < 0) {
                // The graph is gone: the object stays in the list with state bit 2 set and its old
                // index. A later call that finds the key again clears the bit.
                o.state |= 2;
            } else {
                o.state &= ~2;
                o.graph = g;
            }
        } else {
            // An object without a key takes one from the graph its index points at now, so that
            // later calls can follow it.
            o.graphKey = o.graph >= 0 && o.graph < host_.GraphCount() ? host_.GraphKey(o.graph) : -1;
        }
        if (o.graphKey2 != -1) {
            // A missing second graph leaves graph2 as it was and sets no state bit, unlike the
            // first graph.
            if (int g = FindGraphIndexByKey(o.graphKey2); g >= 0) o.graph2 = g;
        } else {
            o.graphKey2 = o.graph2 >= 0 && o.graph2 < host_.GraphCount() ? host_.GraphKey(o.graph2) : -1;
        }
    }
}

// --- Bounds and hits -------------------------------------------------------------------------

Rect GraphicObjectList::GetObjectBounds(const CDrawContext& dc, const GraphicObject& o) const {
    // Just an index past the end is refused; a negative one belongs to a free object and goes on.
    if (o.graph >= host_.GraphCount()) return Rect{};
    if (o.Kind() == kGraphicPolygon) {
        if (o.vertices.empty()) return Rect{};
        std::vector<Point> points;
        for (size_t i = 0; i < o.vertices.size(); ++i) points.push_back(GetVertexPixel(dc, o, static_cast<int>(i)));
        return platform::Region::FromPolygon(points).Bounds();
    }
    Point a = MapPointToPixels(dc, o.graph, o.x1, o.y1);
    if (o.Kind() == kGraphicText) {
        const platform::Size extent = LabelSize(dc, o.font, o.text);
        // Any of these style bits counts as rotated text. The extent is then swapped and runs
        // upwards from the point: a text 40 wide and 12 high at (100, 200) covers x 100 to 112 and
        // y 160 to 200.
        bool rotated = (o.font.style & 0x70) != 0;
        if (rotated) return Rect{a.x, a.y - extent.cx, a.x + extent.cy, a.y};
        return Rect{a.x, a.y, a.x + extent.cx, a.y + extent.cy};
    }
    int second = IsTagKind(o.Kind()) && o.Kind() != kGraphicTag ? o.graph2 : o.graph;
    Point b = MapPointToPixels(dc, second, o.x2, o.y2);
    // Deliberately left unsorted: DrawOne takes the direction of lines and the ends of arcs from
    // the order of these corners.
    return Rect{a.x, a.y, b.x, b.y};
}

Rect GraphicObjectList::GetObjectBoundingRect(const CDrawContext& dc, const GraphicObject& o) const {
    // An object without a kind gets a rectangle of -1 values. Tags attached to a valid graph are
    // measured by the region of their drawn parts, the rest by their sorted corners.
    if (o.Kind() == 0) return Rect{-1, -1, -1, -1};
    if (IsTagKind(o.Kind()) && o.graph >= 0 && o.graph < host_.GraphCount()) return GetTagRegion(dc, o).Bounds();
    return Normalised(GetObjectBounds(dc, o));
}

bool GraphicObjectList::HitTestGraphicObject(const CDrawContext& dc, const GraphicObject& o, Point p) const {
    if (o.Kind() == kGraphicPolygon) {
        std::vector<Point> points;
        for (size_t i = 0; i < o.vertices.size(); ++i) points.push_back(GetVertexPixel(dc, o, static_cast<int>(i)));
        // Fewer than three points enclose no area, so such a polygon cannot be hit.
        return points.size() > 2 && platform::Region::FromPolygon(points).Contains(p);
    }
    if (IsTagKind(o.Kind()) && o.graph >= 0 && o.graph < host_.GraphCount()) return GetTagRegion(dc, o).Contains(p);
    Rect r = GetObjectBoundingRect(dc, o);
    // A thin object would be almost impossible to click, so it is widened by 4 pixels on every
    // side: a horizontal line at y = 50 is hit from 46 to 54. The test uses the bounding
    // rectangle, so a slanted line is also hit beside its stroke.
    if (r.Width() < 4 || r.Height() < 4) {
        r = Rect{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4};
    } else if (o.Selected()) {
        r = Rect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
    }
    // The rectangle's right and bottom edges belong to the object.
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// --- Curves ----------------------------------------------------------------------------------

bool GraphicObjectList::FindNearestCurvePoint(const CDrawContext& dc, int px, int py, int graph, bool thisGraphOnly,
                                              CurvePoint& found, int& foundGraph) const {
    // Distances are compared as squared pixels, which saves the square root and keeps the order.
    double best = 1e20;
    bool any = false;
    // The search covers the graphs of the same plot group. With no valid start graph the group is
    // -1 and every graph is searched, unless thisGraphOnly is set, in which case none matches.
    int group = graph >= 0 && graph < host_.GraphCount() ? host_.GraphGroup(graph) : -1;
    for (int g = 0; g < host_.GraphCount(); ++g) {
        if (thisGraphOnly ? g != graph : (group >= 0 && host_.GraphGroup(g) != group)) continue;
        for (const std::vector<CurvePoint>& curve : host_.Curves(g)) {
            auto consider = [&](double d, double x, double y) {
                if (d < best) {
                    best = d;
                    found = CurvePoint{x, y};
                    foundGraph = g;
                    any = true;
                }
            };
            for (size_t i = 0; i < curve.size(); ++i) {
                double ax = host_.ValueToPixel(g, 0, curve[i].x), ay = host_.ValueToPixel(g, 1, curve[i].y);
                // Digital curves offer their stored points alone, with no values in between. The
                // last point of another curve has no segment after it and is tested as a point,
                // which also covers a curve of a single point.
                if (host_.IsDigital(g) || i + 1 == curve.size()) {
                    consider((ax - px) * (ax - px) + (ay - py) * (ay - py), curve[i].x, curve[i].y);
                    if (host_.IsDigital(g)) continue;
                    break;
                }
                double bx = host_.ValueToPixel(g, 0, curve[i + 1].x), by = host_.ValueToPixel(g, 1, curve[i + 1].y);
                double ex = bx - ax, ey = by - ay;
                double len2 = ex * ex + ey * ey;
                // Two points on the same pixel position would make the division below one by zero.
                if (len2 == 0) {
                    consider((ax - px) * (ax - px) + (ay - py) * (ay - py), curve[i].x, curve[i].y);
                } else {
                    // The foot of the perpendicular, when it lies on the segment; else the nearer end.
                    double t = ((px - ax) * ex + (py - ay) * ey) / len2;
                    if (t <= 0) {
                        consider((ax - px) * (ax - px) + (ay - py) * (ay - py), curve[i].x, curve[i].y);
                    } else if (t >= 1) {
                        consider((bx - px) * (bx - px) + (by - py) * (by - py), curve[i + 1].x, curve[i + 1].y);
                    } else {
                        // With ends at pixels (0, 0) and (10, 0) and the mouse at (3, 4), t is
                        // 0.3, the foot (3, 0) and the squared distance 16. The value returned
                        // lies at the same 30 percent between the two curve points.
                        double fx = ax + t * ex, fy = ay + t * ey;
                        consider((fx - px) * (fx - px) + (fy - py) * (fy - py),
                                 curve[i].x + t * (curve[i + 1].x - curve[i].x),
                                 curve[i].y + t * (curve[i + 1].y - curve[i].y));
                    }
                }
                // Nothing can be nearer than an exact hit, so the search stops.
                if (best == 0) return true;
            }
        }
    }
    return any;
}

void GraphicObjectList::SnapObjectToCurve(const CDrawContext& dc, GraphicObject& o, const Rect& pixels,
                                          bool thisGraphOnly) {
    // A free object has no curves to snap to.
    if (o.graph < 0) return;
    CurvePoint p;
    int g = -1;
    // A tag snaps with its first point alone. The second point keeps its pixel place, but must be
    // converted again because the graph found may have other axes.
    if (o.Kind() == kGraphicTag) {
        if (FindNearestCurvePoint(dc, pixels.left, pixels.top, o.graph, thisGraphOnly, p, g)) {
            o.graph = g;
            o.x1 = p.x;
            o.y1 = p.y;
            o.x2 = PixelToObjectCoord(dc, g, pixels.right, 0);
            o.y2 = PixelToObjectCoord(dc, g, pixels.bottom, 1);
        }
        return;
    }
    // When no curve is found, the end keeps the coordinates it had.
    if (FindNearestCurvePoint(dc, pixels.left, pixels.top, o.graph, thisGraphOnly, p, g)) {
        o.graph = g;
        o.x1 = p.x;
        o.y1 = p.y;
    }
    // The second end searches from its own graph: a measure may run between two curves.
    int g2 = -1;
    // Without a second graph the search starts from the first one, which the snap above may just
    // have changed.
    int start = o.graph2 >= 0 ? o.graph2 : o.graph;
    if (FindNearestCurvePoint(dc, pixels.right, pixels.bottom, start, thisGraphOnly, p, g2)) {
        o.graph2 = g2;
        o.x2 = p.x;
        o.y2 = p.y;
    }
}

// --- Polygons ---------------------------------------------------------------------------------

int GraphicObjectList::GrowVertexArray(GraphicObject& o, int index) {
    // Makes index valid: index 5 gives six vertices, the new ones with default values. Returns 0,
    // or the message code when memory runs out.
    if (index < static_cast<int>(o.vertices.size())) return 0;
    try {
        o.vertices.resize(index + 1);
    } catch (const std::bad_alloc&) {
        return kMsgInsufficientMemory;
    }
    return 0;
}

void GraphicObjectList::SetVertexFromPixels(const CDrawContext& dc, GraphicObject& o, int index, int px, int py) {
    if (index < 0 || index >= static_cast<int>(o.vertices.size())) return;
    PolygonVertex& v = o.vertices[index];
    // A coordinate with a state set lies beyond the axis and has no value of its own, so 0 is
    // stored and GetVertexPixel places it by the state.
    v.x = v.xState ? 0 : PixelToObjectCoord(dc, o.graph, px, 0);
    v.y = v.yState ? 0 : PixelToObjectCoord(dc, o.graph, py, 1);
}

int GraphicObjectList::SetOrAppendVertex(const CDrawContext& dc, GraphicObject& o, int index, int px, int py) {
    // A failed growth is passed on as its message code and no vertex is written.
    if (int code = GrowVertexArray(o, index)) return code;
    SetVertexFromPixels(dc, o, index, px, py);
    return 0;
}

Point GraphicObjectList::GetVertexPixel(const CDrawContext& dc, const GraphicObject& o, int index) const {
    if (index < 0 || index >= static_cast<int>(o.vertices.size())) return Point{};
    const PolygonVertex& v = o.vertices[index];
    Rect r = view_.GetDrawRect(dc);
    Point p = MapPointToPixels(dc, o.graph, v.x, v.y);
    // Ends beyond the axis lie 100 pixels outside the drawing rectangle.
    if (v.xState == 1) p.x = r.left - 100;
    if (v.xState == 2) p.x = r.right + 100;
    // State 1 is the low end of an axis and 2 the high end. Pixels grow downwards, so for y the
    // low end lies under the bottom edge, the reverse of the x case.
    if (v.yState == 1) p.y = r.bottom + 100;
    if (v.yState == 2) p.y = r.top - 100;
    return p;
}

void GraphicObjectList::ScaleObjectVertices(GraphicObject& o, double factor) {
    // A factor of 0 cannot be divided by and leaves the vertices as they are.
    if (factor == 0) return;
    for (PolygonVertex& v : o.vertices) {
        // With factor 2 a y of 6 becomes 3. Vertices beyond the axis have no value to divide, but
        // a negative factor turns the curve over, so low and high change places: 3 - 1 = 2 and 3 -
        // 2 = 1.
        if (v.yState == 0) v.y /= factor;
        else if (factor < 0) v.yState = 3 - v.yState;
    }
}

bool GraphicObjectList::IsPolygonInProgress() const {
    // The polygon must also still be the newest object; once another is added in front of it, it
    // no longer counts as in progress.
    return view_.trackState == 128 && building_ && !objects_.empty() && &objects_.front() == building_;
}

void GraphicObjectList::ClosePolygonObject() {
    if (!IsPolygonInProgress()) return;
    view_.trackState = 0;
    // The first vertex is repeated at the end, so three corners are stored as four points and an
    // unfilled outline closes as well.
    if (!building_->vertices.empty()) building_->vertices.push_back(building_->vertices.front());
    building_ = nullptr;
    view_.Refresh(8);
}

// --- Painting ----------------------------------------------------------------------------------

void GraphicObjectList::DrawObjects(CDrawContext& dc, int plotGroup, int layer) {
    if (!dc.Dc() || objects_.empty()) return;
    SelectAndRealizePalette(dc);
    // While a run is active, objects outside layer 1 are not painted.
    if (RunActive() && layer != 1) return;
    int probe = 0;
    // The returned flag is what matters here; the probe colour serves no further purpose.
    bool monochrome = view_.MapOutputColor(dc, probe) != 0;
    // Oldest first, so that newer objects lie on top.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        GraphicObject& o = *it;
        // An index past the last graph would ask the host for a graph it does not have.
        if (o.graph >= host_.GraphCount() || o.layer != layer || o.Hidden()) continue;
        if (plotGroup >= 0 && o.graph >= 0 && host_.GraphGroup(o.graph) != plotGroup) continue;
        if (o.analysis != analysisKind + 1) continue;
        // The view picks a subset by state bits: mask 1 with value 1 paints just the objects with
        // bit 1 set, and mask 0 with value 0 paints them all.
        if (!view_.ignoreObjectFlags && (o.state & view_.filterMask) != view_.filterValue) continue;
        // An attached object that has no key yet receives it on its first painting.
        if ((view_.drawType == kDraw2DPlot || view_.drawType == kDrawPerformance) && o.graph >= 0 && o.graphKey == -1)
            o.graphKey = host_.GraphKey(o.graph);
        if (o.graph >= 0) {
            Rect g = host_.GraphRect(o.graph);
            // One pixel is kept free on each side, so objects do not paint over the graph's frame.
            dc.Dc()->SetClip(platform::Region::FromRect(Rect{g.left + 1, g.top + 1, g.right - 1, g.bottom - 1}));
        }
        DrawOne(dc, o, monochrome);
        // The next object may be a free one, which must not inherit this clip.
        if (o.graph >= 0) dc.Dc()->ResetClip();
    }
}

// Colours are settled in a fixed order: first against the background, then for monochrome output,
// then for selection, so that the selection colour wins. Pen and brush are set before the switch,
// and the shapes draw with them unless a case chooses its own.
void GraphicObjectList::DrawOne(CDrawContext& dc, GraphicObject& o, bool monochrome) {
    platform::DrawContext& d = *dc.Dc();
    // A colour the same as the background it lies on (the window's, or the plot area's
    // for an attached object) is drawn inverted, so it shows.
    int background = view_.backgroundColour;
    if (o.graph >= 0 && host_.GraphBackground(o.graph) >= 0) background = host_.GraphBackground(o.graph);
    // The exclusive or with 15 gives the opposite slot, such as 12 for 3 or 15 for 0. It is
    // written into the object, not just into the local copy below.
    if (o.penColour != kNoColor && Slot(o.penColour).colour == Slot(background).colour) o.penColour ^= 15;
    if (Slot(o.font.color).colour == Slot(background).colour) o.font.color ^= 15;
    int pen = o.penColour, fill = o.fillColour, textColour = o.font.color;
    if (monochrome) {
        int mapped = pen;
        view_.MapOutputColor(dc, mapped);
        pen = mapped;
        // Monochrome text follows the mapped pen, or slot 0 when the object has no pen, and any
        // fill becomes slot 15.
        textColour = pen == kNoColor ? 0 : pen;
        if (fill != kNoColor) fill = 15;
    }
    if (o.Selected() && !view_.ignoreObjectFlags) {
        // A missing pen or fill stays missing, so selecting an unfilled shape does not fill it.
        if (pen != kNoColor) pen = view_.selectionColour;
        if (fill != kNoColor) fill = view_.selectionColour;
        textColour = view_.selectionColour;
    }
    platform::Pen p = SlotPen(dc, pen);
    // A null pen means no outline; giving it a width or pattern would make it visible.
    if (p.style != platform::PenStyle::Null) {
        p.width = ScalePenWidthForDevice(dc, o.lineWidth);
        p.geometric = p.width > 1;
        // Patterns 1 to 4 replace the pen style; other values keep the one SlotPen chose.
        if (o.linePattern >= 1 && o.linePattern <= 4) p.style = static_cast<platform::PenStyle>(o.linePattern);
    }
    d.SetPen(p);
    if (fill != kNoColor && o.fillPattern <= 5)
        d.SetBrush(platform::Brush::Hatched(o.fillPattern, GetColourFromSlot(dc, fill)));
    else
        d.SetBrush(SlotBrush(dc, fill));
    Rect r = GetObjectBounds(dc, o);
    switch (o.Kind()) {
    case kGraphicLine:
        d.MoveTo(Point{r.left, r.top});
        d.LineTo(Point{r.right, r.bottom});
        if (o.typeWord & 3) {
            // Bit 1 fills the arrow head with the line's colour; bit 2 alone leaves it hollow.
            d.SetBrush(SlotBrush(dc, (o.typeWord & 1) && pen != kNoColor ? pen : kNoColor));
            DrawArrowHead(d, Point{r.left, r.top}, Point{r.right, r.bottom}, (o.typeWord & 1) != 0, 4);
        }
        break;
    case kGraphicMeasureV:
    case kGraphicMeasureH:
    case kGraphicTag:
        if (o.graph >= 0) DrawTag(dc, o, pen, textColour);
        break;
    case kGraphicEllipse: d.Ellipse(Normalised(r)); break;
    case kGraphicRectangle:
        if (o.typeWord & 2) d.RoundRect(Normalised(r), platform::Size{24, 24});  // round corners
        else d.Rectangle(Normalised(r));
        break;
    case kGraphicPicture: DrawPictureObject(dc, o, Normalised(r)); break;
    case kGraphicDiamond: {
        Rect n = Normalised(r);
        int cx = (n.left + n.right) / 2, cy = (n.top + n.bottom) / 2;
        // The corners are the middles of the four edges: a box from (0, 0) to (20, 10) gives (10,
        // 0), (20, 5), (10, 10) and (0, 5).
        d.Polygon({{cx, n.top}, {n.right, cy}, {cx, n.bottom}, {n.left, cy}});
        break;
    }
    // The box is sorted but the start and end points come from the raw corners, so the direction
    // of the drag decides which part of the ellipse is drawn.
    case kGraphicArc: d.Arc(Normalised(r), Point{r.right, r.top}, Point{r.left, r.top}); break;
    case kGraphicPie: d.Pie(Normalised(r), Point{r.right, r.top}, Point{r.left, r.top}); break;
    case kGraphicPolygon: {
        std::vector<Point> points;
        for (size_t i = 0; i < o.vertices.size(); ++i) points.push_back(GetVertexPixel(dc, o, static_cast<int>(i)));
        // A filled polygon is closed here, while an unfilled one is drawn as an open line, so one
        // still being built shows no closing edge.
        if (fill != kNoColor && !points.empty()) {
            points.push_back(points.front());
            d.Polygon(points);
        } else {
            d.Polyline(points);
        }
        break;
    }
    case kGraphicText: {
        Rect n = Normalised(r);
        // The frame and fill of a text use the object's pen and brush, with a margin of 2 pixels
        // at the sides and 1 above and below.
        d.Rectangle(Rect{n.left - 2, n.top - 1, n.right + 2, n.bottom + 1});
        d.SetFont(CreateFontFromRecord(o.font));
        d.SetTextColor(GetColourFromSlot(dc, textColour));
        d.SetBkOpaque(false);
        d.TextOut(Point{n.left, n.top}, o.text);
        break;
    }
    default: break;
    }
}

void GraphicObjectList::DrawPictureObject(CDrawContext& dc, const GraphicObject& o, const Rect& r) {
    platform::DrawContext& d = *dc.Dc();
    // A box without area has nothing to show and gives the stretch no target.
    if (r.Width() == 0 || r.Height() == 0) return;
    const int black = 0;
    // The placement preview, highlight erasing and pictures of the window show a box.
    if (view_.paintMode == 2 || view_.paintMode == 4 || dc.technology == platform::DeviceKind::Picture) {
        Rect box = r;
        if (view_.paintMode == 4) {
            // The box reaches past the outline: a line width of 1 grows it by 3 pixels on every
            // side.
            int grow = o.lineWidth + 2;
            box = Rect{r.left - grow, r.top - grow, r.right + grow, r.bottom + grow};
        }
        if (dc.technology == platform::DeviceKind::Picture) {
            d.SetPen(SlotPen(dc, black));
            d.SetBrush(SlotBrush(dc, kNoColor));
        } else {
            d.SetPen(SlotPen(dc, kNoColor));
            d.SetBrush(SlotBrush(dc, black));
        }
        d.Rectangle(box);
        return;
    }
    if (o.fillColour != kNoColor) d.Rectangle(r);  // pen and fill chosen by the caller
    d.SetPen(SlotPen(dc, black));
    d.SetBrush(SlotBrush(dc, kNoColor));
    d.Rectangle(r);
    if (o.text.empty()) return;
    auto found = pictures_.find(o.text);
    // Images are kept by file name, so repeated painting does not read the file again. A failed
    // load is stored too, as a null image, and leaves just the frame.
    if (found == pictures_.end()) found = pictures_.emplace(o.text, platform::Image::Load(o.text)).first;
    const platform::Image& picture = found->second;
    if (!picture.IsNull())
        d.StretchBlt(r, picture, Rect{0, 0, picture.Width(), picture.Height()});
}

void GraphicObjectList::DrawGraphMarkers(CDrawContext& dc, int plotGroup) {
    if (!dc.Dc()) return;
    platform::DrawContext& d = *dc.Dc();
    FontRecord font = host_.MarkerFont();
    for (int g = 0; g < host_.GraphCount(); ++g) {
        if (plotGroup >= 0 && host_.GraphGroup(g) != plotGroup) continue;
        std::vector<GraphMarker> markers = host_.GraphMarkers(g);
        if (markers.empty()) continue;
        Rect area = host_.GraphRect(g);
        // Save and Restore enclose each graph, so its clip, font and text settings do not reach
        // the next one.
        d.Save();
        if (dc.technology != platform::DeviceKind::Picture)
            d.SetClip(platform::Region::FromRect(Rect{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1}));
        d.SetFont(CreateFontFromRecord(font));
        d.SetTextColor(GetColourFromSlot(dc, font.color));
        d.SetBkOpaque(false);
        d.SetTextAlign(platform::kAlignLeft | platform::kAlignTop);
        for (const GraphMarker& marker : markers) {
            platform::Size extent = d.TextExtent(marker.text);
            for (const CurvePoint& p : marker.points) {
                int x = Round(host_.ValueToPixel(g, 0, p.x)), y = Round(host_.ValueToPixel(g, 1, p.y));
                d.SetPen(SlotPen(dc, font.color));
                d.SetBrush(SlotBrush(dc, kNoColor));
                // The right and bottom edges are one further out than the left and top, to centre
                // the circle on the point.
                d.Ellipse(Rect{x - 4, y - 4, x + 5, y + 5});
                // The box below the point, or on the other side where the graph ends.
                Rect box{x, y + 6, x + extent.cx + 4, y + 6 + extent.cy + 2};
                // With y = 190, a text 12 high and the graph ending at 200, the box would span 196
                // to 210 and is moved to 170 to 184. The right edge is handled separately, so a
                // box in the corner moves both ways.
                if (box.bottom > area.bottom) box = Rect{box.left, y - 6 - extent.cy - 2, box.right, y - 6};
                if (box.right > area.right) box = Rect{x - extent.cx - 4, box.top, x, box.bottom};
                d.SetBrush(SlotBrush(dc, host_.MarkerFill()));
                d.Rectangle(box);
                d.TextOut(Point{box.left + 2, box.top + 1}, marker.text);
            }
        }
        d.Restore();
    }
}

void GraphicObjectList::DrawWindowAnnotations(CDrawContext& dc, int plotGroup) {
    // Markers come first, so objects lie on top of them.
    if (view_.drawType == kDraw2DPlot) DrawGraphMarkers(dc, plotGroup);
    DrawObjects(dc, plotGroup, 0);
    // The selection frame is a screen aid and is left out of printed and picture output.
    if (!dc.Dc() || dc.technology != platform::DeviceKind::Display || view_.printRegion) return;
    // When painting is split by state bit 1, the frame belongs to the pass for objects that have
    // it set; with the bit outside the mask, it needs a filter value of 0.
    if (!view_.selectionFrameShown || view_.filterValue != (view_.filterMask & 1) || !view_.HasSelectionBox()) return;
    platform::DrawContext& d = *dc.Dc();
    Rect box = Normalised(view_.selectionBox);
    platform::Pen pen = SlotPen(dc, view_.selectionColour);
    pen.style = platform::PenStyle::Dot;
    d.SetPen(pen);
    d.SetBrush(SlotBrush(dc, kNoColor));
    d.Rectangle(box);
    // Handles at the corners and the middles of the edges.
    d.SetPen(SlotPen(dc, kNoColor));
    d.SetBrush(SlotBrush(dc, view_.selectionColour));
    int xs[] = {box.left, (box.left + box.right) / 2, box.right};
    int ys[] = {box.top, (box.top + box.bottom) / 2, box.bottom};
    // The pair 1, 1 is the centre of the box and gets no handle, which leaves eight squares of 5
    // by 5 pixels.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) d.Rectangle(Rect{xs[i] - 2, ys[j] - 2, xs[i] + 3, ys[j] + 3});
}

Point GraphicObjectList::GetObjectLabelPoint(const CDrawContext& dc, const GraphicObject& o) const {
    Rect b = GetObjectBoundingRect(dc, o);
    // The label of a vertical measure sits 2 pixels left of its anchor line, at half height.
    if (o.Kind() == kGraphicMeasureV) {
        int x = Round(ObjectCoordToPixel(dc, o.graph, o.anchor, 0));
        return Point{x - 2, (b.top + b.bottom) / 2};
    }
    int y = o.Kind() == kGraphicMeasureH ? Round(ObjectCoordToPixel(dc, o.graph, o.anchor, 1)) : (b.top + b.bottom) / 2;
    // Stands in for the text height when there is no device to measure with.
    int textHeight = 14;
    if (dc.Dc()) {
        dc.Dc()->Save();
        dc.Dc()->SetFont(CreateFontFromRecord(view_.windowFont));
        textHeight = dc.Dc()->TextExtent("Xg").cy;
        dc.Dc()->Restore();
    }
    // Half a text height below the line or the middle of the object, centred between its sides.
    return Point{(b.left + b.right) / 2, y + textHeight / 2};
}

int GraphicObjectList::FindGraphIndexByKey(int key) const {
    // -1 means no key, so it must not match a graph whose own key is -1.
    if (key == -1) return -1;
    for (int g = 0; g < host_.GraphCount(); ++g)
        if (host_.GraphKey(g) == key) return g;
    return -1;
}

int GraphicObjectList::GetGraphKey(int graph) const {
    return graph >= 0 && graph < host_.GraphCount() ? host_.GraphKey(graph) : -1;
}

void GraphicObjectList::FillGraphCombo(platform::Dialog& dialog, int comboId, int plotGroup) const {
    dialog.ResetContent(comboId);
    for (int g = 0; g < host_.GraphCount(); ++g) {
        if (plotGroup >= 0 && host_.GraphGroup(g) != plotGroup) continue;
        int index = dialog.AddString(comboId, host_.GraphName(g));
        // The graph index is kept as item data because skipped groups shift the positions: if
        // graph 0 is left out, graph 1 may stand first. A negative index means the string was not
        // added.
        if (index >= 0) dialog.SetItemData(comboId, index, g);
    }
}

}  // namespace ob7
