// Graphic objects drawn on a plot window with the mouse after a run, as a person does it:
// the drawing tools and polygons, texts through the "Analysis Text" sheet, measuring and
// point tags that snap to the curves, and Select mode with moves, edits and the Edit menu.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "plot_fixture.h"
#include "plots/histogram_window.h"
#include "plots/surface_window.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"

namespace {

using namespace ob7;
using platform::MouseAction;
using platform::Point;
using platform::automation::ClickItem;
using platform::automation::QueueModalScript;
using platform::automation::SendKey;
using platform::automation::SendMouse;
using platform::automation::SendTextToItem;

// Sheet controls: the text, Absolute, Relative and the graph list.
constexpr int kText = 10, kAbsolute = 201, kRelative = 202, kGraphList = 1146, kOk = 1, kCancel = 2;
// Change Object: the graph list, the Alias lists of tags, Lock, Font, and a polygon's rows.
constexpr int kPlacementGraph = 18813, kAlias = 18813, kAlias2 = 18814, kLock = 111, kFont = 18022,
              kInsertPoint = 17511, kDeletePoint = 17520, kPointX = 17530, kPointY = 17550, kBackground = 17560;

class PlotObjects : public PlotRun {
public:
    void SetUp() override {
        PlotRun::SetUp();
        view.data.curves = {MakeCurve("V(IN)", "T", 1, 12, 'T'), MakeCurve("V(OUT)", "T", 1, 9, 'T'),
                            MakeCurve("I(R1)", "T", 2, 2, 'T')};
        RunRcPulse(view, 10e-6, 501, 800, 600);
        // The buttons of the 2-D window's own tool bar.
        view.toolButtons = {kModeSelect,     kModeGraphics, kModeLine,         kModeEllipse,     kModeRectangle,
                            kModeDiamond,    kModeArc,      kModePie,          kModePolygon,     kModeScale,
                            kModeCursor,     kModeHorizontalTag, kModeVerticalTag, kModePointTag, kModeText};
        view.Invalidate();
        view.Update();
    }
    const GraphRecord& Pane(int c) const { return view.data.curves[c]; }
    // A point of the upper pane (fractions of its width and height).
    Point At(int curve, double fx, double fy) const {
        const platform::Rect& r = Pane(curve).plot;
        return Point{r.left + static_cast<int>(r.Width() * fx), r.top + static_cast<int>(r.Height() * fy)};
    }
    void Click(Point p, int flags = 0) {
        SendMouse(view, MouseAction::LeftDown, p, platform::kLeftButton | flags);
        SendMouse(view, MouseAction::LeftUp, p, flags);
    }
    void DoubleClick(Point p) {
        Click(p);
        SendMouse(view, MouseAction::LeftDouble, p, platform::kLeftButton);
        SendMouse(view, MouseAction::LeftUp, p, 0);
    }
    void Drag(Point a, Point b, int flags = 0) {
        SendMouse(view, MouseAction::LeftDown, a, platform::kLeftButton | flags);
        SendMouse(view, MouseAction::Move, b, platform::kLeftButton | flags);
        SendMouse(view, MouseAction::LeftUp, b, flags);
    }
    void Mode(int mode) {
        platform::CommandUI ui(mode);
        ASSERT_TRUE(view.RouteUpdate(ui));
        ASSERT_TRUE(ui.Enabled()) << mode;
        ASSERT_TRUE(view.ExecuteCommand(mode));
        ASSERT_EQ(view.currentMode, mode);
    }
    int Count() { return static_cast<int>(view.objects.Objects().size()); }
    GraphicObject& Newest() { return view.objects.Objects().front(); }
    // Where a data point of a graph lies on the screen.
    Point Pixel(int graph, double x, double y) const {
        return Point{static_cast<int>(std::lround(ValueToPixelDouble(Pane(graph), kXAxis, x))),
                     static_cast<int>(std::lround(ValueToPixelDouble(Pane(graph), kYAxis, y)))};
    }
    // The stored point of the curves of a pane nearest to a pixel, by brute force: its
    // squared pixel distance.
    double NearestStoredDistance(int group, Point p) {
        double best = std::numeric_limits<double>::max();
        for (int c = 0; c < view.data.plottedCount; ++c) {
            if (Pane(c).plotGroup != group) continue;
            for (int i = 0; i <= view.data.storeCurves[c].pointCount; ++i) {
                const double dx = ValueToPixelDouble(Pane(c), kXAxis, view.data.X(c, i)) - p.x;
                const double dy = ValueToPixelDouble(Pane(c), kYAxis, view.data.Y(c, i)) - p.y;
                best = std::min(best, dx * dx + dy * dy);
            }
        }
        return best;
    }
    // The pixel distance from a point to the nearest segment of the curves of a pane.
    double DistanceToCurves(int group, double px, double py) {
        double best = std::numeric_limits<double>::max();
        for (int c = 0; c < view.data.plottedCount; ++c) {
            if (Pane(c).plotGroup != group) continue;
            for (int i = 1; i <= view.data.storeCurves[c].pointCount; ++i) {
                const double ax = ValueToPixelDouble(Pane(c), kXAxis, view.data.X(c, i - 1));
                const double ay = ValueToPixelDouble(Pane(c), kYAxis, view.data.Y(c, i - 1));
                const double bx = ValueToPixelDouble(Pane(c), kXAxis, view.data.X(c, i));
                const double by = ValueToPixelDouble(Pane(c), kYAxis, view.data.Y(c, i));
                const double len = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
                double t = len > 0 ? ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len : 0;
                t = std::clamp(t, 0.0, 1.0);
                best = std::min(best, std::hypot(ax + t * (bx - ax) - px, ay + t * (by - ay) - py));
            }
        }
        return best;
    }
    CAPDraw view;
};

// Each drawing tool: a band shows while the button is held, the object is made on release
// over the press and release points of the graph under the press, with its "Add" undo.
TEST_F(PlotObjects, DrawingToolsMakeTheirObjectOnRelease) {
    struct Tool {
        int mode, kind;
        const char* undo;
        double fx, fy;  // where the drag starts in the upper pane
    } const tools[] = {
        {kModeLine, kGraphicLine, "Add Line", 0.05, 0.10},       {kModeEllipse, kGraphicEllipse, "Add Ellipse", 0.20, 0.10},
        {kModeRectangle, kGraphicRectangle, "Add Rectangle", 0.35, 0.10},
        {kModeDiamond, kGraphicDiamond, "Add Diamond", 0.50, 0.10}, {kModeArc, kGraphicArc, "Add Arc", 0.65, 0.10},
        {kModePie, kGraphicPie, "Add Pie", 0.80, 0.10},
    };
    const platform::Image blank = view.Grab();
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.undo);
        Mode(t.mode);
        const Point a = At(0, t.fx, t.fy), b = At(0, t.fx + 0.12, t.fy + 0.3);
        const int before = Count();
        SendMouse(view, MouseAction::LeftDown, a, platform::kLeftButton);
        const platform::Image plain = view.Grab();
        SendMouse(view, MouseAction::Move, b, platform::kLeftButton);
        const platform::Image band = view.Grab();
        int changed = 0;
        for (int x = a.x; x <= b.x; ++x)
            for (int y = a.y; y <= b.y; ++y) changed += band.Pixel(x, y) != plain.Pixel(x, y);
        EXPECT_GT(changed, 20);  // the band shows
        EXPECT_EQ(Count(), before);  // nothing yet
        SendMouse(view, MouseAction::LeftUp, b, 0);
        ASSERT_EQ(Count(), before + 1);
        const GraphicObject& o = Newest();
        EXPECT_EQ(o.Kind(), t.kind);
        EXPECT_EQ(o.graph, view.GraphIndexAtPoint(a));
        EXPECT_EQ(Pane(o.graph).plotGroup, 1);
        EXPECT_EQ(o.analysis, 1);  // the transient's
        // Attached to the graph: its corners are the data values under the press and release.
        EXPECT_EQ(Pixel(o.graph, o.x1, o.y1), a);
        EXPECT_EQ(Pixel(o.graph, o.x2, o.y2), b);
        ASSERT_NE(view.CurrentUndo(), nullptr);
        EXPECT_EQ(view.CurrentUndo()->label, t.undo);
    }
    view.Invalidate();
    view.Update();
    const platform::Image drawn = view.Grab();
    EXPECT_TRUE(drawn.SavePng(PngPath("plot_objects_tools.png")));
    // The rectangle's top edge is drawn over the graph.
    const GraphicObject& rect = *std::next(view.objects.Objects().begin(), 3);
    ASSERT_EQ(rect.Kind(), kGraphicRectangle);
    const Point corner = Pixel(rect.graph, rect.x1, rect.y1);
    int onEdge = 0;
    for (int x = corner.x + 2; x < corner.x + 30; ++x) onEdge += drawn.Pixel(x, corner.y) != blank.Pixel(x, corner.y);
    EXPECT_GT(onEdge, 20);
    // A click without a drag makes nothing.
    Mode(kModeEllipse);
    Click(At(0, 0.5, 0.8));
    EXPECT_EQ(Count(), 6);
    // Undo takes the newest away; redo brings it back.
    ASSERT_TRUE(view.ExecuteCommand(kCmdUndo));
    EXPECT_EQ(Count(), 5);
    EXPECT_EQ(Newest().Kind(), kGraphicArc);
    ASSERT_TRUE(view.ExecuteCommand(kCmdRedo));
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(Newest().Kind(), kGraphicPie);
}

// A polygon takes a vertex per click and is closed by the right button, a double click,
// Esc or another mode; the next press starts a new one.
TEST_F(PlotObjects, PolygonClicksAddVerticesUntilClosed) {
    struct Closer {
        const char* name;
        std::function<void(PlotObjects&, Point)> close;
    } const closers[] = {
        {"right button", [](PlotObjects& t, Point p) { SendMouse(t.view, MouseAction::RightDown, p, platform::kRightButton);
                                                        SendMouse(t.view, MouseAction::RightUp, p, 0); }},
        {"double click", [](PlotObjects& t, Point p) {
             t.Click(p);
             SendMouse(t.view, MouseAction::LeftDouble, p, platform::kLeftButton);
             SendMouse(t.view, MouseAction::LeftUp, p, 0);
         }},
        {"Esc", [](PlotObjects& t, Point) { SendKey(t.view, platform::key::kEscape); }},
        {"mode change", [](PlotObjects& t, Point) { t.Mode(kModeSelect); }},
    };
    int made = 0;
    double fx = 0.1;
    for (const Closer& c : closers) {
        SCOPED_TRACE(c.name);
        Mode(kModePolygon);
        const Point p[] = {At(0, fx, 0.2), At(0, fx + 0.15, 0.3), At(0, fx + 0.05, 0.6)};
        for (Point q : p) Click(q);
        ASSERT_EQ(Count(), made + 1);  // one polygon, growing
        EXPECT_TRUE(view.objects.IsPolygonInProgress());
        c.close(*this, p[2]);
        EXPECT_FALSE(view.objects.IsPolygonInProgress());
        const GraphicObject& o = Newest();
        ASSERT_EQ(o.Kind(), kGraphicPolygon);
        EXPECT_EQ(view.CurrentUndo()->label, "Add Poly");
        // Its three vertices, and the first again to close it.
        ASSERT_EQ(o.vertices.size(), 4u);
        const CDrawContext none;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(view.objects.GetVertexPixel(none, o, i), p[i]);
        EXPECT_EQ(view.objects.GetVertexPixel(none, o, 3), p[0]);
        ++made;
        fx += 0.2;
    }
    // A press after closing starts another polygon instead of growing the last.
    Mode(kModePolygon);
    Click(At(0, 0.9, 0.5));
    EXPECT_EQ(Count(), made + 1);
    EXPECT_EQ(Newest().vertices.size(), 1u);
    SendKey(view, platform::key::kEscape);
    view.Invalidate();
    view.Update();
    EXPECT_TRUE(view.Grab().SavePng(PngPath("plot_objects_polygons.png")));
}

// Text mode: the sheet's text becomes a text object on the graph under the click
// (Relative) or on the window (Absolute); an empty text or Cancel adds nothing. A double
// click in Select mode edits it again, with its undo.
TEST_F(PlotObjects, TextModePlacesAndEditsTexts) {
    struct Case {
        const char* text;
        int placement, button;
        bool added;
    } const cases[] = {
        {"Rise", kRelative, kOk, true}, {"Title note", kAbsolute, kOk, true}, {"", kRelative, kOk, false},
        {"Dropped", kRelative, kCancel, false},
    };
    Mode(kModeText);
    double fy = 0.2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Point at = At(0, 0.3, fy);
        fy += 0.15;
        const int before = Count();
        bool shown = false;
        QueueModalScript([&](platform::Dialog& d) {
            // The list names the curves of the pane under the click, that one chosen.
            shown = d.ItemText(kText).empty() && d.IsButtonChecked(kRelative) &&
                    d.ItemText(kGraphList) == view.data.curves[view.GraphIndexAtPoint(at)].caption;
            SendTextToItem(d, kText, c.text);
            ClickItem(d, c.placement);
            if (&c == &cases[0]) {
                EXPECT_TRUE(d.Grab().SavePng(PngPath("analysis_text_sheet.png")));
            }
            ClickItem(d, c.button);
            return 0;
        });
        Click(at);
        EXPECT_TRUE(shown);
        ASSERT_EQ(Count(), before + (c.added ? 1 : 0));
        if (!c.added) continue;
        const GraphicObject& o = Newest();
        EXPECT_EQ(o.Kind(), kGraphicText);
        EXPECT_EQ(o.text, c.text);
        const CDrawContext none;
        EXPECT_EQ(view.objects.MapPointToPixels(none, o.graph, o.x1, o.y1), at);
        EXPECT_EQ(o.graph, c.placement == kRelative ? view.GraphIndexAtPoint(at) : -1);
    }
    view.Invalidate();
    view.Update();
    EXPECT_TRUE(view.Grab().SavePng(PngPath("plot_objects_texts.png")));

    // Double click on the relative text in Select mode: the sheet shows it; OK with a new text.
    Mode(kModeSelect);
    GraphicObject* rise = nullptr;
    for (GraphicObject& o : view.objects.Objects())
        if (o.text == "Rise") rise = &o;
    ASSERT_NE(rise, nullptr);
    const CDrawContext none;
    const platform::Rect box = view.objects.GetObjectBoundingRect(none, *rise);
    const Point inside{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    std::string seen;
    QueueModalScript([&](platform::Dialog& d) {
        seen = d.ItemText(kText);
        d.SetItemText(kText, "Rise time");
        ClickItem(d, kOk);
        return 0;
    });
    Click(inside);
    SendMouse(view, MouseAction::LeftDouble, inside, platform::kLeftButton);
    SendMouse(view, MouseAction::LeftUp, inside, 0);
    EXPECT_EQ(seen, "Rise");
    rise = nullptr;
    for (GraphicObject& o : view.objects.Objects())
        if (o.text == "Rise time") rise = &o;
    ASSERT_NE(rise, nullptr);
    EXPECT_EQ(view.CurrentUndo()->label, "Text change");
    ASSERT_TRUE(view.ExecuteCommand(kCmdUndo));
    int old = 0;
    for (GraphicObject& o : view.objects.Objects()) old += o.text == "Rise";
    EXPECT_EQ(old, 1);
}

// The tag modes: a drag over a pane makes a measuring tag (along one line for the two
// measuring kinds) or a point tag; on release its points snap to the nearest curve points
// of the pane. A press outside the panes makes none.
TEST_F(PlotObjects, TagModesSnapToTheCurves) {
    struct Case {
        int mode, kind;
    } const cases[] = {{kModeHorizontalTag, kGraphicMeasureH}, {kModeVerticalTag, kGraphicMeasureV},
                       {kModePointTag, kGraphicTag}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Mode(c.mode);
        const Point a = At(0, 0.25, 0.45), b = At(0, 0.6, 0.7);
        SendMouse(view, MouseAction::LeftDown, a, platform::kLeftButton);
        const platform::Image plain = view.Grab();
        SendMouse(view, MouseAction::Move, b, platform::kLeftButton);
        const platform::Image band = view.Grab();
        int changed = 0;
        for (int x = 0; x < band.Width(); ++x)
            for (int y = 0; y < band.Height(); ++y) changed += band.Pixel(x, y) != plain.Pixel(x, y);
        EXPECT_GT(changed, 10);
        SendMouse(view, MouseAction::LeftUp, b, 0);
        const GraphicObject& o = Newest();
        ASSERT_EQ(o.Kind(), c.kind);
        EXPECT_EQ(view.CurrentUndo()->label, std::string("Add ") + GraphicKindLabel(c.kind));
        const int group = Pane(o.graph).plotGroup;
        EXPECT_EQ(group, 1);
        // The first point lies on a curve of the pane, as near to the press as any stored point.
        const double px = ValueToPixelDouble(Pane(o.graph), kXAxis, o.x1);
        const double py = ValueToPixelDouble(Pane(o.graph), kYAxis, o.y1);
        EXPECT_LT(DistanceToCurves(group, px, py), 1.0);
        const double snapped = (px - a.x) * (px - a.x) + (py - a.y) * (py - a.y);
        EXPECT_LE(snapped, NearestStoredDistance(group, a) + 1.0);
        if (c.kind != kGraphicTag) {
            // The second end too, from where the band ended: across for the horizontal
            // tag, down for the vertical one.
            const Point end = c.kind == kGraphicMeasureH ? Point{b.x, a.y} : Point{a.x, b.y};
            const double qx = ValueToPixelDouble(Pane(o.graph2), kXAxis, o.x2);
            const double qy = ValueToPixelDouble(Pane(o.graph2), kYAxis, o.y2);
            EXPECT_LT(DistanceToCurves(group, qx, qy), 1.0);
            EXPECT_LE((qx - end.x) * (qx - end.x) + (qy - end.y) * (qy - end.y),
                      NearestStoredDistance(group, end) + 1.0);
        } else {
            EXPECT_EQ(Pixel(o.graph, o.x2, o.y2), b);  // the label stays where it was put
        }
    }
    const int before = Count();
    Mode(kModePointTag);
    Drag(Point{2, 2}, Point{40, 40});  // off the panes
    EXPECT_EQ(Count(), before);
    view.Invalidate();
    view.Update();
    EXPECT_TRUE(view.Grab().SavePng(PngPath("plot_objects_tags.png")));
}

// The tags show what they measure: a measuring tag the difference between its two
// snapped ends (x for the horizontal tag, y for the vertical one), a point tag its point.
// The value is drawn on the window, and a click on it in Select mode selects the tag.
TEST_F(PlotObjects, TagsShowTheirValuesAndAClickOnTheValueSelectsThem) {
    struct Case {
        int mode;
        double fx1, fy1, fx2, fy2;
    } const cases[] = {{kModeHorizontalTag, 0.15, 0.5, 0.75, 0.5},
                       {kModeVerticalTag, 0.3, 0.1, 0.3, 0.9},
                       {kModePointTag, 0.6, 0.6, 0.8, 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        view.Invalidate();
        view.Update();
        const platform::Image before = view.Grab();
        Mode(c.mode);
        Drag(At(0, c.fx1, c.fy1), At(0, c.fx2, c.fy2));
        GraphicObject& o = Newest();
        auto dcp = view.GetDC();
        const CDrawContext context(dcp.get());
        const TagLayout t = view.objects.LayOutTag(context, o);
        int bad = 0;
        if (o.Kind() == kGraphicTag) {
            const size_t comma = t.text.find(',');
            ASSERT_NE(comma, std::string::npos) << t.text;
            EXPECT_NEAR(ParseNumber(t.text.substr(0, comma).c_str(), &bad), o.x1, 1e-3 * std::fabs(o.x1)) << t.text;
            EXPECT_NEAR(ParseNumber(t.text.substr(comma + 1).c_str(), &bad), o.y1, 1e-3 * std::fabs(o.y1)) << t.text;
        } else {
            const double measured = o.Kind() == kGraphicMeasureH ? std::fabs(o.x1 - o.x2) : std::fabs(o.y1 - o.y2);
            EXPECT_GT(measured, 0);
            EXPECT_NEAR(ParseNumber(t.text.c_str(), &bad), measured, 1e-3 * measured) << t.text;
        }
        EXPECT_EQ(bad, 0) << t.text;
        // The text is painted in its box: changed pixels on several rows of it, where a
        // line through the box changes one or two.
        view.Invalidate();
        view.Update();
        const platform::Image after = view.Grab();
        std::set<int> rows;
        for (int y = t.textBox.top; y < t.textBox.bottom; ++y)
            for (int x = t.textBox.left; x < t.textBox.right; ++x)
                if (after.Pixel(x, y) != before.Pixel(x, y)) rows.insert(y);
        EXPECT_GE(rows.size(), 5u) << t.text;
        Mode(kModeSelect);
        Click(Point{(t.textBox.left + t.textBox.right) / 2, (t.textBox.top + t.textBox.bottom) / 2});
        EXPECT_TRUE(o.Selected());
        Click(At(1, 0.95, 0.95));  // the lower pane: nothing there
        EXPECT_FALSE(o.Selected());
    }
    EXPECT_TRUE(view.Grab().SavePng(PngPath("plot_objects_tag_values.png")));

    // A horizontal tag pressed on V(OUT), which has a Y scale of its own in the pane: its
    // dimension line stays at the height of the drag in the curve's scale.
    const int i = view.data.storeCurves[1].pointCount * 3 / 10;
    const Point on = Pixel(1, view.data.X(1, i), view.data.Y(1, i));
    Mode(kModeHorizontalTag);
    Drag(on, Point{on.x + 150, on.y});
    const GraphicObject& h = Newest();
    ASSERT_EQ(h.Kind(), kGraphicMeasureH);
    EXPECT_NEAR(ValueToPixelDouble(Pane(h.graph), kYAxis, h.anchor), on.y, 1.0) << h.graph;
}

// A double click on a drawing in Select mode opens Change Object: a heavier dashed border,
// a hatched fill and round corners in one "Change Object" step, which undo takes back;
// the next rectangle drawn takes that look. Lines are drawn without arrows until the
// dialog gives them one, and a tag's arrows can be taken away.
TEST_F(PlotObjects, ChangeObjectEditsTheLookOfDrawingsAndTags) {
    Mode(kModeRectangle);
    Drag(At(0, 0.1, 0.1), At(0, 0.3, 0.4));
    Mode(kModeLine);
    Drag(At(0, 0.5, 0.1), At(0, 0.7, 0.4));
    GraphicObject& line = Newest();
    EXPECT_EQ(line.typeWord & 3, 0);  // a plain line
    GraphicObject& rect = *std::next(view.objects.Objects().begin());
    ASSERT_EQ(rect.Kind(), kGraphicRectangle);
    Mode(kModeSelect);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 18819);
        EXPECT_EQ(d.Template().caption, "Rectangle");
        d.SetCurSel(18811, 2);                // weight 3
        d.SetCurSel(18810, 1);                // dashed
        ClickItem(d, 19865 + 9);              // fill colour 9
        d.SetCurSel(18809, 4);                // cross hatch
        ClickItem(d, 18804);                  // round corners
        d.Invalidate();
        platform::Application::PumpMessages();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("plot_change_object_dialog.png")));
        ClickItem(d, kOk);
        return 1;
    });
    const platform::Image plain = view.Grab();
    DoubleClick(At(0, 0.2, 0.25));
    EXPECT_EQ(rect.lineWidth, 3);
    EXPECT_EQ(rect.linePattern, 1);
    EXPECT_EQ(rect.fillColour, 9);
    EXPECT_EQ(rect.fillPattern, 4);
    EXPECT_EQ(rect.typeWord & 2, 2);
    EXPECT_EQ(view.CurrentUndo()->label, "Change Object");
    view.Invalidate();
    view.Update();
    // The hatch shows inside the rectangle.
    const platform::Image hatched = view.Grab();
    int changed = 0;
    const Point inside = At(0, 0.2, 0.25);
    for (int x = inside.x - 10; x < inside.x + 10; ++x)
        for (int y = inside.y - 10; y < inside.y + 10; ++y) changed += hatched.Pixel(x, y) != plain.Pixel(x, y);
    EXPECT_GT(changed, 20);
    EXPECT_TRUE(hatched.SavePng(PngPath("plot_objects_changed_look.png")));
    ASSERT_TRUE(view.ExecuteCommand(kCmdUndo));
    EXPECT_EQ(Newest().Kind(), kGraphicLine);
    const GraphicObject& restored = *std::next(view.objects.Objects().begin());
    EXPECT_EQ(restored.lineWidth, 1);
    EXPECT_EQ(restored.fillColour, 74);

    // The next rectangle takes the look; Cancel changes nothing.
    Mode(kModeRectangle);
    Drag(At(0, 0.75, 0.6), At(0, 0.9, 0.9));
    EXPECT_EQ(Newest().lineWidth, 3);
    EXPECT_EQ(Newest().fillPattern, 4);
    Mode(kModeSelect);
    QueueModalScript([](platform::Dialog& d) {
        d.SetCurSel(18811, 7);
        ClickItem(d, kCancel);
        return 2;
    });
    DoubleClick(At(0, 0.8, 0.75));
    EXPECT_EQ(Newest().lineWidth, 3);

    // A point tag's filled arrow taken away through its Style.
    Mode(kModePointTag);
    Drag(At(0, 0.6, 0.6), At(0, 0.8, 0.3));
    GraphicObject& tag = Newest();
    ASSERT_EQ(tag.Kind(), kGraphicTag);
    EXPECT_EQ(tag.typeWord & 3, 1);
    Mode(kModeSelect);
    auto dcp = view.GetDC();
    const TagLayout layout = view.objects.LayOutTag(CDrawContext(dcp.get()), tag);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 18815);
        d.SetCurSel(18812, 0);  // no arrow
        ClickItem(d, kOk);
        return 1;
    });
    DoubleClick(Point{(layout.textBox.left + layout.textBox.right) / 2, (layout.textBox.top + layout.textBox.bottom) / 2});
    EXPECT_EQ(tag.typeWord & 3, 0);
}

// Change Object on a drawing: Absolute takes it off its graph and Relative puts it on the
// chosen one, each time where it lies on the screen; undo takes the change back.
TEST_F(PlotObjects, ChangeObjectPlacesADrawingOnTheWindowOrAGraph) {
    Mode(kModeLine);
    Drag(At(0, 0.1, 0.1), At(0, 0.3, 0.4));
    GraphicObject& line = Newest();
    const int graph = line.graph;
    ASSERT_GE(graph, 0);
    const CDrawContext none;
    const platform::Rect onGraph = view.objects.GetObjectBounds(none, line);
    Mode(kModeSelect);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_TRUE(d.IsButtonChecked(kRelative));
        ClickItem(d, kAbsolute);
        EXPECT_FALSE(d.IsItemEnabled(kPlacementGraph));
        EXPECT_TRUE(d.Grab().SavePng(PngPath("plot_change_object_line.png")));
        ClickItem(d, kOk);
        return 1;
    });
    DoubleClick(At(0, 0.2, 0.25));  // on the line, halfway
    EXPECT_EQ(line.graph, -1);
    EXPECT_EQ(line.graphKey, -1);
    const platform::Rect onWindow = view.objects.GetObjectBounds(none, line);
    EXPECT_NEAR(onWindow.left, onGraph.left, 1);
    EXPECT_NEAR(onWindow.bottom, onGraph.bottom, 1);
    EXPECT_EQ(view.CurrentUndo()->label, "Change Object");

    // Relative again, on the other curve of the pane, whose Y scale is its own.
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_TRUE(d.IsButtonChecked(kAbsolute));
        ClickItem(d, kRelative);
        for (int i = 0; i < d.ItemCount(kPlacementGraph); ++i)
            if (d.ItemData(kPlacementGraph, i) == 1) d.SetCurSel(kPlacementGraph, i);
        ClickItem(d, kOk);
        return 1;
    });
    DoubleClick(At(0, 0.2, 0.25));
    EXPECT_EQ(line.graph, 1);
    EXPECT_EQ(line.graphKey, view.objects.GetGraphKey(1));
    const platform::Rect onOther = view.objects.GetObjectBounds(none, line);
    EXPECT_NEAR(onOther.top, onGraph.top, 1);
    EXPECT_NEAR(onOther.right, onGraph.right, 1);
    ASSERT_TRUE(view.ExecuteCommand(kCmdUndo));
    EXPECT_EQ(Newest().graph, -1);
}

// A measuring tag's Alias lists choose the curves its ends measure: each end moves onto
// its curve where it was on the screen, the dimension line stays. Lock and the label's
// font and colour are kept with the tag.
TEST_F(PlotObjects, ChangeObjectPointsATagAtItsCurves) {
    Mode(kModeVerticalTag);
    Drag(At(0, 0.3, 0.1), At(0, 0.3, 0.9));
    GraphicObject& tag = Newest();
    ASSERT_EQ(tag.Kind(), kGraphicMeasureV);
    EXPECT_TRUE(tag.typeWord & 0x10);  // tags start locked
    const CDrawContext none;
    const double anchorPixel = view.objects.ObjectCoordToPixel(none, tag.graph, tag.anchor, 0);
    const TagLayout layout = view.objects.LayOutTag(none, tag);
    Mode(kModeSelect);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 18805);
        EXPECT_EQ(d.ItemCount(kAlias), 2);  // the curves of the upper pane
        for (int i = 0; i < 2; ++i) {
            if (d.ItemData(kAlias, i) == 1) d.SetCurSel(kAlias, i);
            if (d.ItemData(kAlias2, i) == 0) d.SetCurSel(kAlias2, i);
        }
        ClickItem(d, kLock);
        QueueModalScript([](platform::Dialog& sheet) {
            EXPECT_EQ(sheet.Template().caption, "Font And Color");
            static_cast<CFontProp&>(sheet).SetActivePage(1);
            ClickItem(static_cast<CFontProp&>(sheet).colourPage, 19812);
            ClickItem(sheet, kOk);
            return 1;
        });
        ClickItem(d, kFont);
        d.Invalidate();
        platform::Application::PumpMessages();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("plot_change_object_measure.png")));
        ClickItem(d, kOk);
        return 1;
    });
    const Point label{(layout.textBox.left + layout.textBox.right) / 2, (layout.textBox.top + layout.textBox.bottom) / 2};
    DoubleClick(label);
    EXPECT_EQ(tag.graph, 1);
    EXPECT_EQ(tag.graph2, 0);
    EXPECT_EQ(tag.graphKey2, view.objects.GetGraphKey(0));
    EXPECT_FALSE(tag.typeWord & 0x10);
    EXPECT_EQ(tag.font.color, 12);
    // Each end on its own curve: V(OUT) for the first, V(IN) for the second.
    const auto valueAt = [this](int curve, double x) {
        for (int i = 1; i <= view.data.storeCurves[curve].pointCount; ++i) {
            const double x0 = view.data.X(curve, i - 1), x1 = view.data.X(curve, i);
            if (x < x0 || x > x1) continue;
            const double t = x1 > x0 ? (x - x0) / (x1 - x0) : 0;
            return view.data.Y(curve, i - 1) + t * (view.data.Y(curve, i) - view.data.Y(curve, i - 1));
        }
        return std::numeric_limits<double>::quiet_NaN();
    };
    EXPECT_NEAR(tag.y1, valueAt(1, tag.x1), 1e-6);
    EXPECT_NEAR(tag.y2, valueAt(0, tag.x2), 1e-6);
    EXPECT_NEAR(view.objects.ObjectCoordToPixel(none, tag.graph, tag.anchor, 0), anchorPixel, 1.0);
}

// A polygon's points are typed in its rows: "+" inserts a point before a row, "-" takes
// one away, a text that is no number is named and keeps the dialog open. "Background"
// paints the polygon beneath the curves.
TEST_F(PlotObjects, ChangeObjectEditsAPolygonsPoints) {
    Mode(kModePolygon);
    for (Point q : {At(0, 0.05, 0.05), At(0, 0.6, 0.05), At(0, 0.6, 0.95)}) Click(q);
    SendKey(view, platform::key::kEscape);
    GraphicObject& poly = Newest();
    ASSERT_EQ(poly.Kind(), kGraphicPolygon);
    ASSERT_EQ(poly.vertices.size(), 4u);
    ASSERT_GE(poly.graph, 0);
    const std::vector<PolygonVertex> drawn = poly.vertices;
    Mode(kModeSelect);
    // A solid fill that hides what lies beneath it, on top of the curves first.
    const auto fillRed = [](platform::Dialog& d) {
        ClickItem(d, 19865 + 12);
        d.SetCurSel(18809, 6);
        ClickItem(d, kOk);
        return 1;
    };
    QueueModalScript(fillRed);
    DoubleClick(At(0, 0.5, 0.2));
    ASSERT_EQ(poly.fillColour, 12);
    const auto filled = [&] {
        view.Invalidate();
        view.Update();
        const platform::Image image = view.Grab();
        const platform::Rect box = view.objects.GetObjectBounds(CDrawContext(), poly);
        const auto fill = image.Pixel(box.right - 6, box.bottom - 6);  // inside, by the right angle
        int n = 0;
        for (int y = box.top + 2; y < box.bottom - 2; ++y)
            for (int x = box.left + 2; x < box.right - 2; ++x) n += image.Pixel(x, y) == fill;
        return n;
    };
    const int onTop = filled();

    const size_t reported = reports.reports.size();
    bool refused = false;
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 17510);
        // The four points, then a row that appends; three points are the least.
        double x = 0;
        int bad = 0;
        x = ParseNumber(d.ItemText(kPointX).c_str(), &bad);
        EXPECT_NEAR(x, drawn[0].x, 1e-3 * std::fabs(drawn[0].x));
        EXPECT_EQ(bad, 0) << d.ItemText(kPointX);
        EXPECT_TRUE(d.IsItemEnabled(kPointX + 3));
        EXPECT_FALSE(d.IsItemEnabled(kPointX + 4));
        EXPECT_TRUE(d.IsItemEnabled(kInsertPoint + 4));
        EXPECT_FALSE(d.IsItemEnabled(kInsertPoint + 5));
        ClickItem(d, kInsertPoint + 1);  // a new second point
        SendTextToItem(d, kPointX + 1, "3u");
        SendTextToItem(d, kPointY + 1, "abc");
        ClickItem(d, kBackground);
        ClickItem(d, kOk);
        refused = d.IsModalRunning();
        EXPECT_EQ(reports.reports.size(), reported + 1);
        if (reports.reports.size() > reported) {
            EXPECT_EQ(reports.reports.back().id, 10922);
            EXPECT_EQ(reports.reports.back().text.substr(0, 21), "Illegal number 'ABC'.");
        }
        d.SetItemText(kPointY + 1, "");
        SendTextToItem(d, kPointY + 1, "max");
        ClickItem(d, kDeletePoint + 2);  // the old second point
        d.Invalidate();
        platform::Application::PumpMessages();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("plot_change_object_polygon.png")));
        ClickItem(d, kOk);
        return 1;
    });
    DoubleClick(At(0, 0.5, 0.2));
    EXPECT_TRUE(refused);
    ASSERT_EQ(poly.vertices.size(), 4u);
    EXPECT_NEAR(poly.vertices[1].x, 3e-6, 1e-12);
    EXPECT_EQ(poly.vertices[1].yState, 2);  // the top of the axis
    EXPECT_NEAR(poly.vertices[2].x, drawn[2].x, 1e-3 * std::fabs(drawn[2].x));
    EXPECT_EQ(poly.layer, 1);
    EXPECT_EQ(view.CurrentUndo()->label, "Change Object");
    // Beneath the curves, less of the box shows the fill.
    EXPECT_LT(filled(), onTop);
    EXPECT_TRUE(view.Grab().SavePng(PngPath("plot_objects_background_polygon.png")));
}

// A selected drawing shows its handles; dragging one reshapes it as one "Resize Object"
// step: a rectangle's corner, a line's start, a polygon's box (its points keep their
// places within it) and a measuring tag's dimension line.
TEST_F(PlotObjects, HandlesOfASelectedObjectResizeIt) {
    const CDrawContext none;
    Mode(kModeRectangle);
    Drag(At(0, 0.1, 0.1), At(0, 0.3, 0.4));
    GraphicObject& rect = Newest();
    const platform::Rect before = view.objects.GetObjectBounds(none, rect);
    Mode(kModeSelect);
    view.Invalidate();
    view.Update();
    const platform::Image plain = view.Grab();
    Click(At(0, 0.2, 0.25));
    ASSERT_TRUE(rect.Selected());
    view.Invalidate();
    view.Update();
    const platform::Image selected = view.Grab();
    // The handle's square reaches inside the corner, where the border does not.
    EXPECT_NE(selected.Pixel(before.right - 2, before.bottom - 2), plain.Pixel(before.right - 2, before.bottom - 2));
    EXPECT_TRUE(selected.SavePng(PngPath("plot_objects_handles.png")));
    Drag(Point{before.right + 1, before.bottom - 1}, Point{before.right + 41, before.bottom + 29});
    const platform::Rect after = view.objects.GetObjectBounds(none, rect);
    EXPECT_NEAR(after.right, before.right + 40, 1);
    EXPECT_NEAR(after.bottom, before.bottom + 30, 1);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(view.CurrentUndo()->label, "Resize Object");
    ASSERT_TRUE(view.ExecuteCommand(kCmdUndo));
    EXPECT_EQ(view.objects.GetObjectBounds(none, Newest()), before);

    // A line's start.
    Mode(kModeLine);
    Drag(At(0, 0.5, 0.1), At(0, 0.7, 0.4));
    GraphicObject& line = Newest();
    Mode(kModeSelect);
    Click(At(0, 0.6, 0.25));
    const platform::Rect ends = view.objects.GetObjectBounds(none, line);
    Drag(Point{ends.left, ends.top}, Point{ends.left - 20, ends.top + 10});
    const platform::Rect moved = view.objects.GetObjectBounds(none, line);
    EXPECT_NEAR(moved.left, ends.left - 20, 1);
    EXPECT_NEAR(moved.top, ends.top + 10, 1);
    EXPECT_EQ(Point(moved.right, moved.bottom), Point(ends.right, ends.bottom));

    // A polygon stretched by its bottom right handle.
    Mode(kModePolygon);
    for (Point q : {At(1, 0.1, 0.2), At(1, 0.3, 0.2), At(1, 0.2, 0.8)}) Click(q);
    SendKey(view, platform::key::kEscape);
    GraphicObject& poly = Newest();
    Mode(kModeSelect);
    Click(At(1, 0.2, 0.3));
    ASSERT_TRUE(poly.Selected());
    const platform::Rect box = view.objects.GetObjectBounds(none, poly);
    const Point first = view.objects.GetVertexPixel(none, poly, 0), apex = view.objects.GetVertexPixel(none, poly, 2);
    Drag(Point{box.right, box.bottom}, Point{box.right + 50, box.bottom + 20});
    EXPECT_EQ(view.objects.GetVertexPixel(none, poly, 0), first);  // at the box's fixed corner
    const Point stretched = view.objects.GetVertexPixel(none, poly, 2);
    EXPECT_NEAR(stretched.y, apex.y + 20, 1);
    EXPECT_NEAR(stretched.x, apex.x + 50.0 * (apex.x - box.left) / box.Width(), 1);

    // A vertical measuring tag's dimension line, dragged across; its ends stay.
    Mode(kModeVerticalTag);
    Drag(At(0, 0.3, 0.1), At(0, 0.3, 0.9));
    GraphicObject& tag = Newest();
    const GraphicObject snapped = tag;
    Mode(kModeSelect);
    const TagLayout layout = view.objects.LayOutTag(none, tag);
    Click(Point{(layout.textBox.left + layout.textBox.right) / 2, (layout.textBox.top + layout.textBox.bottom) / 2});
    ASSERT_TRUE(tag.Selected());
    const platform::Rect span = view.objects.GetObjectBounds(none, tag);
    const int line0 = static_cast<int>(std::lround(view.objects.ObjectCoordToPixel(none, tag.graph, tag.anchor, 0)));
    Drag(Point{line0, (span.top + span.bottom) / 2}, Point{line0 + 30, (span.top + span.bottom) / 2});
    EXPECT_NEAR(view.objects.ObjectCoordToPixel(none, tag.graph, tag.anchor, 0), line0 + 30, 1);
    EXPECT_EQ(tag.x1, snapped.x1);
    EXPECT_EQ(tag.y2, snapped.y2);
}

// Select mode: a click selects the object under it, Shift adds another, a drag moves both;
// Delete removes them and undo brings them back; Copy and Paste make offset copies, Cut
// takes them away again.
TEST_F(PlotObjects, SelectMovesDeletesAndCopies) {
    Mode(kModeRectangle);
    Drag(At(0, 0.1, 0.1), At(0, 0.25, 0.3));
    Mode(kModeLine);
    Drag(At(0, 0.5, 0.1), At(0, 0.7, 0.4));
    Mode(kModeEllipse);
    Drag(At(0, 0.75, 0.6), At(0, 0.9, 0.9));
    ASSERT_EQ(Count(), 3);
    GraphicObject& ellipse = *std::next(view.objects.Objects().begin(), 0);
    GraphicObject& line = *std::next(view.objects.Objects().begin(), 1);
    GraphicObject& rect = *std::next(view.objects.Objects().begin(), 2);

    Mode(kModeSelect);
    platform::CommandUI clear(kCmdClear);
    view.RouteUpdate(clear);
    EXPECT_FALSE(clear.Enabled());  // nothing selected
    const Point onRect = At(0, 0.175, 0.2);
    Click(onRect);
    EXPECT_TRUE(rect.Selected());
    EXPECT_FALSE(line.Selected());
    const Point onLine = Pixel(line.graph, (line.x1 + line.x2) / 2, (line.y1 + line.y2) / 2);
    Click(onLine, platform::kMouseShift);
    EXPECT_TRUE(rect.Selected());
    EXPECT_TRUE(line.Selected());
    EXPECT_FALSE(ellipse.Selected());
    // A drag from one of them moves both by the mouse's offset.
    const Point rectCorner = Pixel(rect.graph, rect.x1, rect.y1), lineEnd = Pixel(line.graph, line.x2, line.y2);
    const Point ellipseCorner = Pixel(ellipse.graph, ellipse.x1, ellipse.y1);
    Drag(onRect, Point{onRect.x + 30, onRect.y + 20});
    EXPECT_EQ(Pixel(rect.graph, rect.x1, rect.y1), (Point{rectCorner.x + 30, rectCorner.y + 20}));
    EXPECT_EQ(Pixel(line.graph, line.x2, line.y2), (Point{lineEnd.x + 30, lineEnd.y + 20}));
    EXPECT_EQ(Pixel(ellipse.graph, ellipse.x1, ellipse.y1), ellipseCorner);
    EXPECT_EQ(view.CurrentUndo()->label, "Move");
    view.Invalidate();
    view.Update();
    EXPECT_TRUE(view.Grab().SavePng(PngPath("plot_objects_selected.png")));

    // A click on empty graph deselects; a click on the ellipse selects it alone.
    Click(At(0, 0.4, 0.9));
    EXPECT_FALSE(rect.Selected());
    Click(Pixel(ellipse.graph, ellipse.x1, (ellipse.y1 + ellipse.y2) / 2));
    EXPECT_TRUE(ellipse.Selected());
    view.RouteUpdate(clear);
    EXPECT_TRUE(clear.Enabled());
    SendKey(view, platform::key::kDelete);
    ASSERT_EQ(Count(), 2);
    for (const GraphicObject& o : view.objects.Objects()) EXPECT_NE(o.Kind(), kGraphicEllipse);
    ASSERT_TRUE(view.ExecuteCommand(kCmdUndo));
    ASSERT_EQ(Count(), 3);

    // Copy and Paste: copies of the selection, offset, selected in place of the originals.
    GraphicObject& back = *std::find_if(view.objects.Objects().begin(), view.objects.Objects().end(),
                                        [](const GraphicObject& o) { return o.Kind() == kGraphicEllipse; });
    for (GraphicObject& o : view.objects.Objects()) o.state &= ~1;
    back.state |= 1;
    const Point origin = Pixel(back.graph, back.x1, back.y1);
    ASSERT_TRUE(view.ExecuteCommand(kCmdCopy));
    platform::CommandUI paste(kCmdPaste);
    view.RouteUpdate(paste);
    EXPECT_TRUE(paste.Enabled());
    ASSERT_TRUE(view.ExecuteCommand(kCmdPaste));
    ASSERT_EQ(Count(), 4);
    const GraphicObject& copy = Newest();
    EXPECT_EQ(copy.Kind(), kGraphicEllipse);
    EXPECT_TRUE(copy.Selected());
    EXPECT_FALSE(back.Selected());
    EXPECT_EQ(Pixel(copy.graph, copy.x1, copy.y1), (Point{origin.x + 10, origin.y + 10}));
    ASSERT_TRUE(view.ExecuteCommand(kCmdCut));
    EXPECT_EQ(Count(), 3);
    // A box dragged over empty ground selects what lies wholly inside it; with Shift it adds.
    Drag(At(0, 0.72, 0.55), At(0, 0.95, 0.95));
    EXPECT_EQ(view.CountSelected(4), 1);
    EXPECT_TRUE(back.Selected());
    Drag(At(0, 0.02, 0.02), At(0, 0.35, 0.45), platform::kMouseShift);
    EXPECT_EQ(view.CountSelected(4), 2);
    for (const GraphicObject& o : view.objects.Objects()) EXPECT_EQ(o.Selected(), o.Kind() != kGraphicLine);
    // Select All takes every object of the window.
    ASSERT_TRUE(view.ExecuteCommand(kCmdSelectAll));
    EXPECT_EQ(view.CountSelected(4), 3);
}

// A box dragged in Select mode stays on the window, dotted with its handles, so that Copy
// Select Box Bitmap can take that part; the next press takes it away.
TEST_F(PlotObjects, SelectBoxStaysShownUntilTheNextPress) {
    Mode(kModeSelect);
    view.Invalidate();
    view.Update();
    const platform::Image plain = view.Grab();
    const Point a = At(1, 0.2, 0.2), b = At(1, 0.6, 0.7);
    Drag(a, b);
    view.Invalidate();
    view.Update();
    const platform::Image boxed = view.Grab();
    EXPECT_TRUE(boxed.SavePng(PngPath("plot_objects_select_box.png")));
    // Handles at the corners and the middles of the edges, in one colour.
    const Point handles[] = {a, b, Point{a.x, b.y}, Point{b.x, a.y}, Point{(a.x + b.x) / 2, a.y}, Point{a.x, (a.y + b.y) / 2}};
    for (Point h : handles) {
        EXPECT_NE(boxed.Pixel(h.x + 1, h.y + 1), plain.Pixel(h.x + 1, h.y + 1)) << h.x << "," << h.y;
        EXPECT_EQ(boxed.Pixel(h.x + 1, h.y + 1), boxed.Pixel(a.x + 1, a.y + 1));
    }
    platform::CommandUI copy(kCmdCopySelectBoxBmp);
    view.RouteUpdate(copy);
    EXPECT_TRUE(copy.Enabled());
    Click(At(1, 0.9, 0.9));
    view.Invalidate();
    view.Update();
    EXPECT_EQ(view.Grab().Pixel(b.x + 1, b.y + 1), plain.Pixel(b.x + 1, b.y + 1));
    view.RouteUpdate(copy);
    EXPECT_FALSE(copy.Enabled());
    // A drawing tool's press takes it away as well.
    Drag(a, b);
    ASSERT_TRUE(view.HasSelectionBox());
    Mode(kModeLine);
    Drag(At(1, 0.7, 0.8), At(1, 0.9, 0.9));
    EXPECT_FALSE(view.HasSelectionBox());
}

// A horizontal measuring tag carries the handle of its dimension line on its label: a
// drag from there moves the line, not the tag.
TEST_F(PlotObjects, AMeasuringTagsLabelHandleMovesItsLine) {
    const CDrawContext none;
    Mode(kModeHorizontalTag);
    Drag(At(0, 0.2, 0.5), At(0, 0.8, 0.5));
    GraphicObject& tag = Newest();
    ASSERT_EQ(tag.Kind(), kGraphicMeasureH);
    const GraphicObject placed = tag;
    Mode(kModeSelect);
    const TagLayout layout = view.objects.LayOutTag(none, tag);
    Click(Point{(layout.textBox.left + layout.textBox.right) / 2, (layout.textBox.top + layout.textBox.bottom) / 2});
    ASSERT_TRUE(tag.Selected());
    const int line = static_cast<int>(std::lround(view.objects.ObjectCoordToPixel(none, tag.graph, tag.anchor, 1)));
    // The label point: halfway across, half a line of the window's text below the line.
    const Point label = view.objects.GetObjectLabelPoint(none, tag);
    EXPECT_GT(label.y, line);
    EXPECT_NEAR(label.x, (layout.textBox.left + layout.textBox.right) / 2, 5);
    Drag(label, Point{label.x, label.y + 25});
    EXPECT_EQ(view.CurrentUndo()->label, "Resize Object");
    EXPECT_NEAR(view.objects.ObjectCoordToPixel(none, tag.graph, tag.anchor, 1), line + 25, 1);
    EXPECT_EQ(tag.x1, placed.x1);
    EXPECT_EQ(tag.x2, placed.x2);
}

// Normalize At Cursor: the drawings on the normalised curve keep their places on it, their
// y values divided as the curve's are; a second time gives them back.
TEST_F(PlotObjects, DrawingsFollowTheirCurveWhenItIsNormalised) {
    const int curve = 2;  // I(R1), alone in its pane
    Mode(kModePolygon);
    for (Point q : {At(curve, 0.1, 0.2), At(curve, 0.3, 0.3), At(curve, 0.2, 0.6)}) Click(q);
    SendKey(view, platform::key::kEscape);
    const GraphicObject& poly = Newest();
    ASSERT_EQ(poly.graph, curve);
    const GraphicObject polyBefore = poly;
    Mode(kModeLine);
    Drag(At(curve, 0.5, 0.2), At(curve, 0.7, 0.8));
    const GraphicObject& line = Newest();
    ASSERT_EQ(line.graph, curve);
    const GraphicObject lineBefore = line;
    // The cursor on the curve's largest value.
    int peak = 0;
    for (int i = 0; i <= view.data.storeCurves[curve].pointCount; ++i)
        if (std::fabs(view.data.Y(curve, i)) > std::fabs(view.data.Y(curve, peak))) peak = i;
    Mode(kModeCursor);
    Click(Pixel(curve, view.data.X(curve, peak), view.data.Y(curve, peak)));
    ASSERT_EQ(view.currentCurve, curve);
    SendKey(view, 'N', platform::kCtrlDown);
    const double d = view.data.curves[curve].normaliseDivisor;
    ASSERT_NE(d, 0);
    ASSERT_EQ(poly.vertices.size(), polyBefore.vertices.size());
    for (size_t i = 0; i < poly.vertices.size(); ++i) {
        EXPECT_DOUBLE_EQ(poly.vertices[i].y, polyBefore.vertices[i].y / d);
        EXPECT_DOUBLE_EQ(poly.vertices[i].x, polyBefore.vertices[i].x);
    }
    EXPECT_DOUBLE_EQ(line.y1, lineBefore.y1 / d);
    EXPECT_DOUBLE_EQ(line.y2, lineBefore.y2 / d);
    EXPECT_DOUBLE_EQ(line.x1, lineBefore.x1);
    SendKey(view, 'N', platform::kCtrlDown);
    EXPECT_EQ(view.data.curves[curve].normaliseDivisor, 0);
    for (size_t i = 0; i < poly.vertices.size(); ++i)
        EXPECT_NEAR(poly.vertices[i].y, polyBefore.vertices[i].y, 1e-12 * std::fabs(polyBefore.vertices[i].y));
    EXPECT_NEAR(line.y1, lineBefore.y1, 1e-12 * std::fabs(lineBefore.y1));
}

// A printed page has more pixels to the inch than the screen: a drawing's line of weight 4
// prints as wide as it shows, not 4 of the page's finer pixels.
TEST_F(PlotObjects, PrintedDrawingsKeepTheirLineWidths) {
    Mode(kModeLine);
    Drag(At(2, 0.2, 0.5), At(2, 0.8, 0.5));
    GraphicObject& line = Newest();
    Mode(kModeSelect);
    QueueModalScript([](platform::Dialog& d) {
        d.SetCurSel(18811, 3);    // weight 4
        ClickItem(d, 19800 + 13);  // border colour 13
        ClickItem(d, kOk);
        return 1;
    });
    DoubleClick(At(2, 0.5, 0.5));
    ASSERT_EQ(line.lineWidth, 4);
    ASSERT_EQ(line.penColour, 13);
    Click(At(2, 0.5, 0.9));  // printed in its own colour
    ASSERT_FALSE(line.Selected());
    const std::string path = PngPath("plot_objects_printed_width.png");
    std::filesystem::remove(path);
    platform::automation::QueuePrintDialogAnswer([&](platform::PrintSettings& s) {
        s.outputFile = path;
        return true;
    });
    ASSERT_TRUE(view.ExecuteCommand(kCmdPrint));
    PrinterChoice.outputFile.clear();
    const platform::Image page = platform::Image::Load(path);
    ASSERT_FALSE(page.IsNull());
    // The line's thickness: its colour's run down the columns it crosses, in the lower
    // pane (the upper one's curves may share the colour).
    const platform::Color ink = GetColourFromSlot(CDrawContext(), 13);
    std::vector<int> runs;
    for (int x = 0; x < page.Width(); ++x) {
        int n = 0;
        for (int y = page.Height() / 2; y < page.Height(); ++y) n += page.Pixel(x, y) == ink;
        if (n > 0) runs.push_back(n);
    }
    ASSERT_GT(runs.size(), 50u);
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    const int printDpi = 150;  // pages printed into pictures
    EXPECT_NEAR(runs[runs.size() / 2], std::ceil(4.0 * printDpi / ScreenPixelsPerInch), 1);
}

// With the "Select Mode" preference an object placed returns the window to Select mode.
TEST_F(PlotObjects, SelectModePreferenceEndsTheTool) {
    int options = kOptionSelectMode;
    struct Restore {
        ~Restore() { Shell.operationalOptions = nullptr; }
    } restore;
    Shell.operationalOptions = &options;
    Mode(kModeDiamond);
    Drag(At(0, 0.2, 0.2), At(0, 0.4, 0.5));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(view.currentMode, kModeSelect);
    Mode(kModePolygon);
    Click(At(0, 0.5, 0.2));
    Click(At(0, 0.6, 0.5));
    SendMouse(view, MouseAction::RightDown, At(0, 0.6, 0.5), platform::kRightButton);
    EXPECT_EQ(Newest().vertices.size(), 3u);
    EXPECT_EQ(view.currentMode, kModeSelect);
}

// Windows that keep no graphic objects offer none of the tools: their buttons are grey.
TEST(PlotObjectTools, GreyWhereNoObjectsAreKept) {
    PlotTestApp();
    CMCDraw histogram;
    CG3DDraw surface;
    for (CDraw* view : {static_cast<CDraw*>(&histogram), static_cast<CDraw*>(&surface)})
        for (int id : {kModeText, kModeLine, kModePolygon, kModeGraphics, kModeHorizontalTag, kModePointTag}) {
            view->toolButtons = {id};
            platform::CommandUI ui(id);
            view->RouteUpdate(ui);
            EXPECT_FALSE(ui.Enabled()) << view->drawType << " " << id;
        }
}

}  // namespace
