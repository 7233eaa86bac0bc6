// The Change Object dialog of a plot window's drawings and tags: the look of every shape,
// and what only plot objects have. A drawing lies on the window (Absolute) or on a graph
// (Relative) and keeps its place on the screen when that changes; a tag measures the
// curves its Alias lists name, is locked or free, and has its label's font; a polygon's
// points are typed in rows, and "Background" paints it beneath the curves.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text_functions.h"
#include "plots/plot_view.h"
#include "ui/framework/change_object_dialog.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"

namespace ob7 {

using platform::ControlKind;
using platform::Point;
using platform::Rect;

namespace {

// The four point ids are bases to which the row number 0 to 8 is added. They leave room for nine
// rows only: a tenth would make kInsertPoint + 9 equal kDeletePoint, and kPointY + 9 equal
// kPointScroll.
enum : int {
    kLock = 111, kFont = 18022, kAlias = 18813, kAlias2 = 18814, kAbsolute = 201, kRelative = 202,
    kAliasLabel = 120, kAlias2Label = 121, kPlacement = 122, kPointsGroup = 123, kXHeader = 124, kYHeader = 125,
    kInsertPoint = 17511, kDeletePoint = 17520, kPointX = 17530, kPointY = 17550, kPointScroll = 17559,
    kBackground = 17560,
};
// Row tops run from 30 in steps of 15, so the ninth row starts at 150.
constexpr int kRows = 9, kRowPitch = 15, kRowsTop = 30, kPointsWidth = 160;
constexpr int kIllegalNumber = 10922;  // "Illegal number '%s'."
constexpr size_t kMinPolygonPoints = 3;

// A point coordinate as the rows show it: beyond either end of the axis "MIN" or "MAX".
std::string PointText(double value, int state) {
    if (state == 1) return "MIN";
    if (state == 2) return "MAX";
    return FormatNumberText(value, -1, 0, 0);
}

// Point values are kept as typed, upper-cased.
std::string UpperCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Reads what PointText writes: state 1 for MIN, 2 for MAX, otherwise 0 with the number in value.
// Case and surrounding blanks do not matter, so " min " is accepted. Returns false for empty text
// or when ParseNumber reports an error.
bool ParsePointText(const std::string& typed, double& value, int& state) {
    const std::string text = UpperCase(Trimmed(typed));
    value = 0;
    state = text == "MIN" ? 1 : text == "MAX" ? 2 : 0;
    if (state) return true;
    int error = 0;
    value = ParseNumber(text.c_str(), &error);
    return !text.empty() && !error;
}

// Enlarges the common template by extra and adds the plot controls in the space gained. Tags
// return early with their alias lists, Lock and Font; other shapes get the Placement box, and a
// polygon also gets Lock, Background and the point rows in a column on the right.
platform::DialogTemplate PlotObjectTemplate(int shape) {
    const bool polygon = shape == kGraphicPolygon;
    // Beside the narrow border group of open shapes the graph list takes a row of its own.
    const bool narrow = ChangeObjectGroupsRight(shape) < 200 && !IsTagKind(shape);
    // A measure tag has a second alias list and a narrow shape a separate row for its graph list,
    // so both need 56 units of extra height instead of 42.
    const platform::Size extra{polygon ? kPointsWidth : 0, IsMeasureKind(shape) || narrow ? 56 : 42};
    platform::DialogTemplate t = ChangeObjectTemplate(shape, true, extra);
    const int right = ChangeObjectGroupsRight(shape) + extra.cx - 7, y = kChangeObjectGroupsBottom + 6;
    auto add = [&t](ControlKind kind, int id, const char* text, Rect r, int style = 0) {
        t.controls.push_back({kind, id, text, r, style});
    };
    if (IsTagKind(shape)) {
        add(ControlKind::Static, kAliasLabel, "&Alias:", Rect{7, y + 2, 40, y + 12});
        add(ControlKind::ComboList, kAlias, "", Rect{42, y, 118, y + 14});
        if (IsMeasureKind(shape)) {
            add(ControlKind::Static, kAlias2Label, "Alias&2:", Rect{7, y + 18, 40, y + 28});
            add(ControlKind::ComboList, kAlias2, "", Rect{42, y + 16, 118, y + 30});
        }
        const int row = IsMeasureKind(shape) ? y + 34 : y + 18;
        add(ControlKind::CheckBox, kLock, "Lock", Rect{7, row + 2, 50, row + 12});
        add(ControlKind::PushButton, kFont, "&Font...", Rect{60, row, 118, row + 14});
        return t;
    }
    // For a polygon, right also spans the points column; the limit of 232 stops the Placement box
    // from stretching beneath it, and Lock and Background go to the right of the box.
    const int placementRight = std::min(right, 232);
    add(ControlKind::GroupBox, kPlacement, "Placement", Rect{7, y - 2, placementRight, y + (narrow ? 48 : 34)});
    add(ControlKind::RadioButton, kAbsolute, "A&bsolute", Rect{14, y + 9, 70, y + 19}, platform::kCtlGroup);
    add(ControlKind::RadioButton, kRelative, "Re&lative", Rect{14, y + 21, 70, y + 31});
    add(ControlKind::ComboList, kAlias, "",
        narrow ? Rect{24, y + 33, placementRight - 7, y + 47} : Rect{72, y + 19, placementRight - 7, y + 33});
    if (!polygon) return t;
    add(ControlKind::CheckBox, kLock, "Lock", Rect{placementRight + 8, y + 9, placementRight + 60, y + 19});
    add(ControlKind::CheckBox, kBackground, "Background", Rect{placementRight + 8, y + 21, right, y + 31});
    const int x0 = ChangeObjectGroupsRight(shape);
    add(ControlKind::GroupBox, kPointsGroup, "Points", Rect{x0, 6, right, kChangeObjectGroupsBottom});
    add(ControlKind::Static, kXHeader, "X", Rect{x0 + 38, kRowsTop - 10, x0 + 86, kRowsTop - 2});
    add(ControlKind::Static, kYHeader, "Y", Rect{x0 + 90, kRowsTop - 10, x0 + 138, kRowsTop - 2});
    for (int r = 0; r < kRows; ++r) {
        const int top = kRowsTop + r * kRowPitch;
        add(ControlKind::PushButton, kInsertPoint + r, "+", Rect{x0 + 6, top, x0 + 19, top + 12});
        add(ControlKind::PushButton, kDeletePoint + r, "-", Rect{x0 + 21, top, x0 + 34, top + 12});
        add(ControlKind::Edit, kPointX + r, "", Rect{x0 + 38, top, x0 + 86, top + 12});
        add(ControlKind::Edit, kPointY + r, "", Rect{x0 + 90, top, x0 + 138, top + 12});
    }
    add(ControlKind::ScrollBar, kPointScroll, "", Rect{x0 + 142, kRowsTop, right - 6, kRowsTop + kRows * kRowPitch - 3},
        platform::kCtlVertical);
    return t;
}

// Works on edited, a copy of the object, which the caller reads back together with look once the
// dialog closes with OK. A polygon's points are held as text in points_ while the dialog is open,
// so half-typed values survive scrolling, and become vertices only in OnOK.
class CPlotObjectDlg : public CChangeObjectDlg {
public:
    CPlotObjectDlg(CAPDraw& view, const GraphicObject& object, const ObjectLook& look)
        : CChangeObjectDlg(PlotObjectTemplate(object.Kind()), object.Kind(), look, &view), edited(object),
          view_(view) {
        OnCommand(kFont, [this](int) { RunFontSheet(this, edited.font, kEditFont | kEditColour); });
        OnCommandRange(kInsertPoint, kInsertPoint + kRows - 1, [this](int id) { InsertPoint(id - kInsertPoint); });
        OnCommandRange(kDeletePoint, kDeletePoint + kRows - 1, [this](int id) { DeletePoint(id - kDeletePoint); });
    }

    bool OnInitDialog() override {
        CChangeObjectDlg::OnInitDialog();
        const CDrawContext dc(nullptr);
        const Rect bounds = view_.objects.GetObjectBounds(dc, edited);
        const Point centre{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
        // The reference graph is the object's own or, for an object on the window, the one beneath
        // the centre of its bounds. Its group is passed on when the graph lists are filled, -1 if
        // there is no graph.
        under_ = edited.graph >= 0 ? edited.graph : view_.GraphIndexAtPoint(centre);
        const int group = under_ >= 0 ? view_.GraphGroup(under_) : -1;
        if (IsTagKind(shape_)) {
            view_.objects.FillGraphCombo(*this, kAlias, group);
            SelectGraph(kAlias, edited.graph);
            if (IsMeasureKind(shape_)) {
                view_.objects.FillGraphCombo(*this, kAlias2, group);
                // A measure tag without a second graph starts with its first one in both lists.
                SelectGraph(kAlias2, edited.graph2 >= 0 ? edited.graph2 : edited.graph);
            }
            CheckButton(kLock, (edited.typeWord & kGraphicLocked) ? 1 : 0);
            return true;
        }
        view_.objects.FillGraphCombo(*this, kAlias, group);
        CheckRadioButton(kAbsolute, kRelative, edited.graph >= 0 ? kRelative : kAbsolute);
        SelectGraph(kAlias, edited.graph);
        EnableItem(kAlias, edited.graph >= 0);
        // With no graph to refer to, neither placement can be chosen. ChosenGraph recognises the
        // two disabled buttons and returns the object's own graph.
        if (under_ < 0) {
            EnableItem(kAbsolute, false);
            EnableItem(kRelative, false);
        }
        if (shape_ != kGraphicPolygon) return true;
        CheckButton(kLock, (edited.typeWord & kGraphicLocked) ? 1 : 0);
        CheckButton(kBackground, edited.layer == 1 ? 1 : 0);
        for (const PolygonVertex& v : edited.vertices) points_.push_back({PointText(v.x, v.xState), PointText(v.y, v.yState)});
        // From here on the rows' numbers are in this graph's terms, which ShowPointsInChosenGraph
        // needs as its starting point.
        shownGraph_ = edited.graph;
        ShowRows();
        return true;
    }

    void OnControlNotify(int id, platform::Notify code) override {
        if ((id == kAbsolute || id == kRelative) && code == platform::Notify::Clicked) {
            EnableItem(kAlias, id == kRelative);
            // Absolute leaves no graph selected. Relative needs one, so an empty selection is
            // filled with the graph under the object, or with graph 0 if there is none.
            if (id == kAbsolute) SetCurSel(kAlias, -1);
            else if (SelectedGraph(kAlias) < 0) SelectGraph(kAlias, under_ >= 0 ? under_ : 0);
            ShowPointsInChosenGraph();
        } else if (id == kAlias && code == platform::Notify::SelChange) {
            ShowPointsInChosenGraph();
        } else if (id == kPointScroll && code == platform::Notify::Changed) {
            // The rows must be stored before scroll_ moves, since KeepRows finds their points
            // through it. Scrolling from 0 to 3 first would write the top row's text into point 3
            // instead of point 0.
            KeepRows();
            scroll_ = std::max(0, Pos(kPointScroll));
            ShowRows();
        }
    }

    void OnOK() override {
        const CDrawContext dc(nullptr);
        if (shape_ == kGraphicPolygon) {
            KeepRows();
            std::vector<PolygonVertex> vertices;
            // A bad row keeps the dialog open, and edited has not been touched yet.
            if (!ReadPoints(vertices)) return;
            edited.vertices = std::move(vertices);
            edited.layer = IsButtonChecked(kBackground) ? 1 : 0;
            // No conversion through pixels is needed here, as ShowPointsInChosenGraph has already
            // restated the rows in the chosen graph's terms.
            SetGraph(edited, ChosenGraph(), edited.graph2);
        } else if (IsTagKind(shape_)) {
            MoveTag(dc);
        } else if (const int graph = ChosenGraph(); graph != edited.graph) {
            // The drawing stays where it is on the screen, now in the new graph's terms.
            const Rect pixels = view_.objects.GetObjectBounds(dc, edited);
            // The pixel bounds above are taken while edited still has its old graph; after this
            // call the same coordinates would be read against the new one.
            SetGraph(edited, graph, graph);
            view_.objects.SetObjectFromPixels(dc, pixels, edited);
        }
        if (shape_ == kGraphicPolygon || IsTagKind(shape_))
            edited.typeWord = IsButtonChecked(kLock) ? edited.typeWord | kGraphicLocked : edited.typeWord & ~kGraphicLocked;
        CChangeObjectDlg::OnOK();
    }

    GraphicObject edited;

private:
    // Gives the graph index stored with the selected entry, or -1 when nothing is selected.
    int SelectedGraph(int combo) const {
        const int sel = CurSel(combo);
        return sel >= 0 ? static_cast<int>(ItemData(combo, sel)) : -1;
    }
    void SelectGraph(int combo, int graph) {
        // Clearing first means that a graph missing from the list leaves nothing selected rather
        // than the previous entry.
        SetCurSel(combo, -1);
        for (int i = 0; i < ItemCount(combo); ++i)
            if (ItemData(combo, i) == graph) SetCurSel(combo, i);
    }
    int ChosenGraph() const {
        if (!IsItemEnabled(kRelative) && !IsItemEnabled(kAbsolute)) return edited.graph;
        return IsButtonChecked(kRelative) ? SelectedGraph(kAlias) : -1;
    }
    void SetGraph(GraphicObject& o, int graph, int graph2) const {
        o.graph = graph;
        o.graph2 = graph2;
        // The keys are fetched anew with the indices so that both name the same graphs.
        o.graphKey = view_.objects.GetGraphKey(graph);
        o.graphKey2 = view_.objects.GetGraphKey(graph2);
    }

    // A tag given other curves moves onto them where it was on the screen; its anchor
    // stays put.
    void MoveTag(const CDrawContext& dc) {
        const int graph = SelectedGraph(kAlias);
        const int graph2 = IsMeasureKind(shape_) ? SelectedGraph(kAlias2) : graph;
        // Without a selected graph, or with the same pair as before, the tag is left exactly as it
        // was.
        if (graph < 0 || (graph == edited.graph && graph2 == edited.graph2)) return;
        const Rect pixels = view_.objects.GetObjectBounds(dc, edited);
        const int axis = shape_ == kGraphicMeasureH ? 1 : 0;
        // Bounds and anchor are both measured in the old graph, before SetGraph. The anchor is
        // then put back last, after the tag has been moved and snapped to its new curve.
        const int anchorPixel = static_cast<int>(std::lround(view_.objects.ObjectCoordToPixel(dc, edited.graph, edited.anchor, axis)));
        SetGraph(edited, graph, graph2 >= 0 ? graph2 : graph);
        view_.objects.SetObjectFromPixels(dc, pixels, edited);
        view_.objects.SnapObjectToCurve(dc, edited, pixels, true);
        view_.objects.SetObjectAnchorFromPixel(dc, edited, anchorPixel);
    }

    // --- The polygon's point rows ---
    int PointCount() const { return static_cast<int>(points_.size()); }

    void ShowRows() {
        const int n = PointCount();
        // The range includes one blank row after the last point, used for inserting at the end.
        // With 12 points scroll_ can reach 12 + 1 - 9 = 4, which shows points 4 to 11 and the
        // blank row. Clamping here also corrects scroll_ after a deletion.
        scroll_ = std::clamp(scroll_, 0, std::max(0, n + 1 - kRows));
        SetRange(kPointScroll, 0, std::max(0, n + 1 - kRows));
        SetPageStep(kPointScroll, kRows);
        SetPos(kPointScroll, scroll_);
        for (int r = 0; r < kRows; ++r) {
            const int i = scroll_ + r;
            const bool point = i < n;
            SetItemText(kPointX + r, point ? points_[i].first : std::string());
            SetItemText(kPointY + r, point ? points_[i].second : std::string());
            EnableItem(kPointX + r, point);
            EnableItem(kPointY + r, point);
            // The row after the last point inserts at the end.
            EnableItem(kInsertPoint + r, i <= n);
            // At three points the delete buttons are disabled; DeletePoint repeats the test.
            EnableItem(kDeletePoint + r, point && n > static_cast<int>(kMinPolygonPoints));
        }
    }
    // What the visible rows hold, typed values upper-cased.
    void KeepRows() {
        // Must run before points_ or scroll_ changes, because ShowRows overwrites the edits from
        // points_ and typed text not stored by then is lost.
        for (int r = 0; r < kRows; ++r) {
            const int i = scroll_ + r;
            if (i >= PointCount()) break;
            points_[i] = {UpperCase(ItemText(kPointX + r)), UpperCase(ItemText(kPointY + r))};
        }
    }
    void InsertPoint(int row) {
        KeepRows();
        // The new point goes in front of the one shown in this row, or at the end from the blank
        // row. Both its texts start empty, and ReadPoints refuses them until they are filled in.
        const int i = std::min(scroll_ + row, PointCount());
        points_.insert(points_.begin() + i, {std::string(), std::string()});
        ShowRows();
        FocusItem(kPointX + (i - scroll_));
    }
    void DeletePoint(int row) {
        KeepRows();
        const int i = scroll_ + row;
        if (i >= PointCount() || points_.size() <= kMinPolygonPoints) return;
        points_.erase(points_.begin() + i);
        ShowRows();
    }
    // Every row read; the first that is no number is named and takes the focus.
    bool ReadPoints(std::vector<PolygonVertex>& vertices) {
        for (int i = 0; i < PointCount(); ++i) {
            PolygonVertex v;
            for (int axis = 0; axis < 2; ++axis) {
                const std::string& text = axis ? points_[i].second : points_[i].first;
                const bool ok = axis ? ParsePointText(text, v.y, v.yState) : ParsePointText(text, v.x, v.xState);
                if (ok) continue;
                // Brings the bad point to the middle row where possible. With 20 points, point 10
                // gives scroll_ 6 and lands in row 4; point 2 is clamped to scroll_ 0 and stays in
                // row 2. OnOK has already called KeepRows, so showing the rows again loses
                // nothing.
                scroll_ = std::clamp(i - kRows / 2, 0, std::max(0, PointCount() + 1 - kRows));
                ShowRows();
                FocusItem((axis ? kPointY : kPointX) + (i - scroll_));
                ReportMessage("PE", this, kIllegalNumber, text.c_str());
                return false;
            }
            vertices.push_back(v);
        }
        return true;
    }
    // After Absolute, Relative or the graph changed, the rows show the same places on the
    // screen in the new terms. Rows that are no number yet stay as typed.
    void ShowPointsInChosenGraph() {
        if (shape_ != kGraphicPolygon) return;
        const int graph = ChosenGraph();
        // Choosing the same graph again must not rewrite the typed text.
        if (graph == shownGraph_) return;
        KeepRows();
        const CDrawContext dc(nullptr);
        // Two scratch copies with a single vertex do the conversion: from reads a point in the old
        // graph's terms and gives its pixel, and to turns that pixel into the new graph's terms.
        // The object in edited is not changed.
        GraphicObject from = edited, to = edited;
        SetGraph(from, shownGraph_, shownGraph_);
        SetGraph(to, graph, graph);
        from.vertices.assign(1, {});
        to.vertices.assign(1, {});
        for (auto& [x, y] : points_) {
            PolygonVertex& v = from.vertices[0];
            // If either coordinate cannot be read, both texts of the row are kept, since a pixel
            // needs the pair.
            if (!ParsePointText(x, v.x, v.xState) || !ParsePointText(y, v.y, v.yState)) continue;
            const Point p = view_.objects.GetVertexPixel(dc, from, 0);
            view_.objects.SetVertexFromPixels(dc, to, 0, p.x, p.y);
            x = PointText(to.vertices[0].x, to.vertices[0].xState);
            y = PointText(to.vertices[0].y, to.vertices[0].yState);
        }
        shownGraph_ = graph;
        ShowRows();
    }

    CAPDraw& view_;
    // The object's own graph or the one beneath its centre, -1 for neither.
    int under_ = -1;
    // The graph in whose terms points_ is written, -1 for the window.
    int shownGraph_ = -1;
    // Index of the point in the top row.
    int scroll_ = 0;
    std::vector<std::pair<std::string, std::string>> points_;
};

}  // namespace

// Runs the dialog on a copy and writes to object only after OK with a real change. Returns true
// only in that case.
bool CAPDraw::EditObjectDialog(GraphicObject& object) {
    // The two lowest bits of typeWord hold the line ends; arcs and polygons pass 0 instead.
    const uint16_t ends = object.Kind() == kGraphicArc || object.Kind() == kGraphicPolygon ? 0 : object.typeWord & 3;
    const ObjectLook before{object.lineWidth, object.linePattern, object.penColour, object.fillColour,
                            object.fillPattern, ends};
    CPlotObjectDlg dialog(*this, object, before);
    if (dialog.DoModal() != 1) return false;
    GraphicObject edited = dialog.edited;
    const ObjectLook& look = dialog.look;
    // A weight of 0 is stored as 1. The test for changes below compares look with before, so this
    // adjustment alone does not count as an edit.
    edited.lineWidth = std::max<uint8_t>(1, look.weight);
    edited.linePattern = look.pattern;
    edited.penColour = look.colour;
    edited.fillColour = look.fillColour;
    edited.fillPattern = look.fillPattern;
    edited.typeWord = (edited.typeWord & ~3) | look.endBits;
    const auto sameVertices = [](const GraphicObject& a, const GraphicObject& b) {
        return std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(), b.vertices.end(),
                          [](const PolygonVertex& u, const PolygonVertex& v) {
                              return u.x == v.x && u.xState == v.xState && u.y == v.y && u.yState == v.yState;
                          });
    };
    // OK without a change starts no undo step and does not report the document as changed. A
    // drawing's coordinates need no test here, because OnOK moves it only when its graph changes.
    if (look == before && edited.typeWord == object.typeWord && edited.graph == object.graph &&
        edited.graph2 == object.graph2 && edited.layer == object.layer && edited.font == object.font &&
        sameVertices(edited, object))
        return false;
    // The undo step is opened while object still has its old values.
    BeginEditUndo("Change Object");
    object = edited;
    OnDocumentChanged();
    RepaintAll();
    return true;
}

}  // namespace ob7
