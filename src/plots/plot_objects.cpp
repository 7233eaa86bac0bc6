// Graphic objects of the plot windows by mouse and keys: the drawing tools (a rubber band
// while the button is held, the object made on release), polygons built click by click,
// texts placed through the "Analysis Text" sheet, measuring and point tags that snap to
// the curves, and Select mode with its moves, double click and the Edit menu.

#include <algorithm>
#include <memory>

#include "platform/draw_context.h"
#include "platform/input.h"
#include "plots/plot_view.h"
#include "ui/framework/change_object_dialog.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

// The tool of a mode: the kind it makes.
int ToolKind(int mode) {
    // The result 0 stands for a mode that draws no object by dragging. ObjectMouse handles text
    // and Select mode before it tests for 0, and leaves presses in the other such modes to its
    // caller.
    switch (mode) {
    case kModeLine: return kGraphicLine;
    case kModeEllipse: return kGraphicEllipse;
    case kModeRectangle: return kGraphicRectangle;
    case kModeDiamond: return kGraphicDiamond;
    case kModeArc: return kGraphicArc;
    case kModePie: return kGraphicPie;
    case kModePolygon: return kGraphicPolygon;
    case kModeHorizontalTag: return kGraphicMeasureH;
    case kModeVerticalTag: return kGraphicMeasureV;
    case kModePointTag: return kGraphicTag;
    default: return 0;
    }
}

// Objects copied with Copy or Cut, for Paste into any plot window.
std::list<GraphicObject>& PlotClipboard() {
    // One list serves every plot window and lasts until the program ends. It holds copies of the
    // objects, so deleting the originals does not change what Paste finds.
    static std::list<GraphicObject> list;
    return list;
}

// Where a pasted copy lands: this far down and right of the original, so that it shows.
constexpr int kPasteOffset = 10;

// The "Analysis Text" sheet: the text, and whether it lies on the window (Absolute) or
// on a graph (Relative, the graph from the list).
class CAnalysisTextSheet : public CDialog2 {
public:
    // The label has an id of its own: its mnemonic finds the field through it.
    enum : int { kTextLabel = 9, kText = 10, kAbsolute = 201, kRelative = 202, kGraphList = 1146 };

    // The sheet writes straight into `object` on OK, so RunTextObjectSheet hands it a copy that
    // outlives the sheet.
    CAnalysisTextSheet(CAPDraw& view, GraphicObject& object)
        : CDialog2(Template(), &Position(), &view), view_(view), object_(object) {}

    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        SetItemText(kText, object_.text);
        const CDrawContext dc(nullptr);
        const Point at = view_.objects.MapPointToPixels(dc, object_.graph, object_.x1, object_.y1);
        pixel_ = at;
        // The graph the text belongs to or, for a text on the window, the one beneath it. It
        // decides which group fills the list and is what Relative falls back on.
        underPoint_ = object_.graph >= 0 ? object_.graph : view_.GraphIndexAtPoint(at);
        const int group = underPoint_ >= 0 ? view_.GraphGroup(underPoint_) : -1;
        view_.objects.FillGraphCombo(*this, kGraphList, group);
        CheckRadioButton(kAbsolute, kRelative, object_.graph >= 0 ? kRelative : kAbsolute);
        SelectGraph(object_.graph);
        EnableItem(kGraphList, object_.graph >= 0);
        // With no graph to offer, neither button can be used and the text stays Absolute.
        if (underPoint_ < 0) {
            EnableItem(kAbsolute, false);
            EnableItem(kRelative, false);
        }
        FocusItem(kText);
        return false;
    }

    void OnControlNotify(int id, platform::Notify code) override {
        if (code != platform::Notify::Clicked) return;
        if (id == kAbsolute) {
            EnableItem(kGraphList, false);
            // With the list's choice cleared, SelectedGraph gives -1, so a later change to
            // Relative starts from the graph under the text.
            SetCurSel(kGraphList, -1);
        } else if (id == kRelative) {
            EnableItem(kGraphList, true);
            int graph = SelectedGraph();
            // The list's own choice comes first, then the graph under the text, then graph 0.
            SelectGraph(graph >= 0 ? graph : underPoint_ >= 0 ? underPoint_ : 0);
        }
    }

    void OnOK() override {
        object_.text = ItemText(kText);
        // -1 means that the text lies on the window. Relative with nothing chosen in the list
        // gives the same.
        int graph = IsButtonChecked(kRelative) ? SelectedGraph() : -1;
        if (graph != object_.graph) {
            // The text stays where it is on the screen, now in the new graph's terms.
            const CDrawContext dc(nullptr);
            // The new graph has to be in the object before the pixel is converted, because the
            // call below gets the graph from nowhere else.
            object_.graph = object_.graph2 = graph;
            object_.graphKey = object_.graphKey2 = view_.objects.GetGraphKey(graph);
            view_.objects.SetObjectFromPixels(dc, Rect{pixel_.x, pixel_.y, pixel_.x, pixel_.y}, object_);
        }
        CDialog2::OnOK();
    }

private:
    // A single position shared by all sheets of this class, which outlives each of them.
    static RememberedPosition& Position() {
        static RememberedPosition position;
        return position;
    }
    static platform::DialogTemplate Template() {
        using platform::ControlKind;
        return platform::DialogTemplate{3200, "Analysis Text", {236, 118}, {
            {ControlKind::Static, kTextLabel, "&Text:", Rect{8, 8, 60, 18}},
            {ControlKind::MultiLineEdit, kText, "", Rect{8, 20, 176, 60}},
            {ControlKind::GroupBox, -1, "Placement", Rect{8, 66, 176, 110}},
            {ControlKind::RadioButton, kAbsolute, "&Absolute", Rect{14, 78, 80, 88}, platform::kCtlGroup},
            {ControlKind::RadioButton, kRelative, "&Relative", Rect{14, 92, 80, 102}},
            {ControlKind::ComboList, kGraphList, "", Rect{84, 90, 172, 103}},
            {ControlKind::DefPushButton, 1, "OK", Rect{184, 8, 228, 22}},
            {ControlKind::PushButton, 2, "Cancel", Rect{184, 26, 228, 40}},
        }};
    }
    // The graph index is the data of the list entry, not its place in the list, so both this
    // method and SelectGraph go through ItemData.
    int SelectedGraph() const {
        int sel = CurSel(kGraphList);
        return sel >= 0 ? static_cast<int>(ItemData(kGraphList, sel)) : -1;
    }
    void SelectGraph(int graph) {
        // Clearing first means that -1, or a graph that is not in the list, leaves nothing chosen.
        SetCurSel(kGraphList, -1);
        for (int i = 0; i < ItemCount(kGraphList); ++i)
            if (ItemData(kGraphList, i) == graph) SetCurSel(kGraphList, i);
    }

    CAPDraw& view_;
    GraphicObject& object_;
    Point pixel_;
    int underPoint_ = -1;
};

}  // namespace

// An object's analysis counts from 1 and viewKind from 0, with a negative viewKind taken as 0:
// viewKind 1 owns analysis 2, while -1 and 0 both own analysis 1. An object on the window has
// graph -1 and passes the last test; with three plotted graphs, graph 2 passes and graph 3 does
// not.
bool CAPDraw::IsOwnObject(const GraphicObject& o) const {
    return o.analysis - 1 == (viewKind < 0 ? 0 : viewKind) && !o.Hidden() && o.graph < data.plottedCount;
}

// The search runs from the front of the list, which is painted last, so where objects overlap the
// topmost one is found.
GraphicObject* CAPDraw::ObjectAt(Point p) {
    const CDrawContext dc(nullptr);
    for (GraphicObject& o : objects.Objects())
        if (IsOwnObject(o) && objects.HitTestGraphicObject(dc, o, p)) return &o;
    return nullptr;
}

// Bit 4 of the mask stands for the graphic objects; without it the count is 0.
int CAPDraw::CountSelected(int mask) {
    if (!(mask & 4)) return 0;
    return static_cast<int>(std::count_if(objects.Objects().begin(), objects.Objects().end(),
                                          [this](const GraphicObject& o) { return IsOwnObject(o) && o.Selected(); }));
}

int CAPDraw::SetSelection(int mask, int select) {
    if (!(mask & 4)) return 0;
    int changed = 0;
    for (GraphicObject& o : objects.Objects()) {
        // Objects already in the wanted state are passed over, so the result counts real changes
        // and nothing is repainted when there are none.
        if (!IsOwnObject(o) || o.Selected() == (select != 0)) continue;
        o.state = select ? (o.state | 1) : (o.state & ~1);
        ++changed;
    }
    if (changed) RepaintAll();
    return changed;
}

void CAPDraw::ArrangeSelected(int where) {
    // The list is painted from its end: the front is on top.
    auto& list = objects.Objects();
    // The first selected object counted from the top is the one that moves; 2 brings it to the
    // front and other values send it to the back.
    auto it = std::find_if(list.begin(), list.end(), [this](const GraphicObject& o) { return IsOwnObject(o) && o.Selected(); });
    if (it == list.end()) return;
    // Splicing relinks the list node without copying it, so pointers to the object stay valid.
    list.splice(where == 2 ? list.begin() : list.end(), list, it);
    RepaintAll();
}

// The undo step holds a copy of the whole object list as it is at this moment, so callers must
// begin it before they change an object.
UndoEntry* CAPDraw::BeginEditUndo(const std::string& label) {
    UndoEntry* entry = CANDraw::BeginEditUndo(label);
    if (auto* e = dynamic_cast<ScaleUndoEntry*>(entry)) e->objects = objects.Objects();
    return entry;
}

// Swapping leaves the list that was on screen in the undo entry, so restoring the same entry again
// would bring it back. A polygon still being drawn is closed first, while it is in the current
// list.
void CAPDraw::RestoreEditState() {
    if (auto* e = dynamic_cast<ScaleUndoEntry*>(CurrentUndo())) {
        ClosePolygon();
        objects.Objects().swap(e->objects);
    }
    CANDraw::RestoreEditState();
    RepaintAll();
}

// The earlier contents go even when nothing is selected. Copies are kept in list order, so a later
// Paste stacks them as the originals were.
void CAPDraw::Copy() {
    std::list<GraphicObject>& clip = PlotClipboard();
    clip.clear();
    for (const GraphicObject& o : objects.Objects())
        if (IsOwnObject(o) && o.Selected()) clip.push_back(o);
}

void CAPDraw::DeleteSelectedObjects(const std::string& undoLabel) {
    // Without a selection no undo step is made, so Undo does not meet an empty one.
    if (!CountSelected(4)) return;
    BeginEditUndo(undoLabel);
    objects.Objects().remove_if([this](const GraphicObject& o) { return IsOwnObject(o) && o.Selected(); });
    OnDocumentChanged();
    RepaintAll();
}

void CAPDraw::Clear() { DeleteSelectedObjects("Clear"); }

// The test comes before Copy so that Cut with nothing selected leaves the clipboard alone. Copy
// must run before the deletion, which destroys the objects.
void CAPDraw::Cut(int) {
    if (!CountSelected(4)) return;
    Copy();
    DeleteSelectedObjects("Cut");
}

bool CAPDraw::InternalClipboardHasObjects() { return !PlotClipboard().empty(); }

void CAPDraw::Paste() {
    if (PlotClipboard().empty() || !HasGraphs()) return;
    // ObjectMouse takes an unfinished polygon from the front of the list, where the copies are
    // about to go, so it has to be closed first.
    ClosePolygon();
    BeginEditUndo("Paste");
    // The old selection is dropped here and each copy is marked selected below, so the final move
    // shifts the copies and not the originals.
    SetSelection(4, 0);
    const CDrawContext dc(nullptr);
    const int analysis = (viewKind < 0 ? 0 : viewKind) + 1;
    std::list<GraphicObject> pasted;
    // Each object is taken by value, which leaves the clipboard intact for further pastes.
    for (GraphicObject o : PlotClipboard()) {
        // A copy keeps its graph where this window has that graph, else lies on the window.
        if (o.graph >= data.plottedCount) o.graph = o.graph2 = -1, o.graphKey = o.graphKey2 = -1;
        // Only the second graph is missing here: with two plotted graphs, a copy with graph 1 and
        // graph2 3 gets 1 for both.
        if (o.graph2 >= data.plottedCount) o.graph2 = o.graph;
        if (IsTagKind(o.Kind()) && o.graph < 0) continue;  // a tag needs a curve
        o.analysis = analysis;
        o.state = 1;
        pasted.push_back(std::move(o));
    }
    // The copies go on top of the objects already there and keep their order among themselves.
    objects.Objects().splice(objects.Objects().begin(), pasted);
    // Offset so that the copies do not hide the originals.
    MoveSelectedObjects(kPasteOffset, kPasteOffset);
    OnDocumentChanged();
    RepaintAll();
}

// The shift is in pixels. Each position is mapped to the screen, moved there and mapped back, so
// an object follows the mouse by the same distance whatever the scales of its graph.
void CAPDraw::MoveSelectedObjects(int dx, int dy) {
    const CDrawContext dc(nullptr);
    for (GraphicObject& o : objects.Objects()) {
        if (!IsOwnObject(o) || !o.Selected()) continue;
        if (o.Kind() == kGraphicPolygon) {
            for (int i = 0; i < static_cast<int>(o.vertices.size()); ++i) {
                const Point v = objects.GetVertexPixel(dc, o, i);
                objects.SetVertexFromPixels(dc, o, i, v.x + dx, v.y + dy);
            }
            continue;
        }
        // The two ends of a measuring tag can lie on different graphs, so the second end is mapped
        // through graph2.
        const int second = o.Kind() == kGraphicMeasureH || o.Kind() == kGraphicMeasureV ? o.graph2 : o.graph;
        const Point a = objects.MapPointToPixels(dc, o.graph, o.x1, o.y1);
        const Point b = objects.MapPointToPixels(dc, second, o.x2, o.y2);
        const Rect moved{a.x + dx, a.y + dy, b.x + dx, b.y + dy};
        if (o.Kind() == kGraphicMeasureH || o.Kind() == kGraphicMeasureV) {
            const int axis = o.Kind() == kGraphicMeasureH ? 1 : 0;
            const double anchor = objects.ObjectCoordToPixel(dc, o.graph, o.anchor, axis);
            // The dimension line moves across its own direction only. A horizontal tag moved by 10
            // and 4 pixels shifts its line by 4, say from 120 to 124, and a vertical one would
            // shift it by 10.
            objects.SetObjectAnchorFromPixel(dc, o, static_cast<int>(anchor + (axis ? dy : dx)));
        }
        objects.SetObjectFromPixels(dc, moved, o);
        // A tag has to sit on its curve, so after the move its ends are snapped again and may not
        // land exactly where the mouse put them.
        if (IsTagKind(o.Kind())) objects.SnapObjectToCurve(dc, o, moved, false);
    }
}

// Can be called at any time, since it does nothing unless a polygon is being drawn. The band is
// erased before the repaint, while the screen still shows what it was drawn over.
void CAPDraw::ClosePolygon() {
    if (!objects.IsPolygonInProgress()) return;
    DrawObjectBand(false);
    gesture_ = ObjectGesture::None;
    objects.ClosePolygonObject();
    ReleaseCapture();
    OnDocumentChanged();
    RepaintAll();
    RevertToSelectMode();
}

// Without the option, or with no options loaded, the tool stays active for the next object.
void CAPDraw::RevertToSelectMode() {
    if (currentMode != kModeSelect && Shell.operationalOptions && (*Shell.operationalOptions & kOptionSelectMode))
        SetMode(kModeSelect);
}

// The band is drawn so that drawing it a second time removes it. Each call first repeats the band
// that is on screen and then, if asked to show, draws one for the current gesture.
void CAPDraw::DrawObjectBand(bool show) {
    if (!show && !bandShown_) return;
    std::unique_ptr<platform::DrawContext> dc = IsCreated() ? GetDC() : nullptr;
    if (!dc) return;
    auto draw = [&](Point from, Point to, ObjectGesture gesture) {
        if (gesture == ObjectGesture::Move) {
            // The selection's outline follows the mouse.
            const int dx = to.x - from.x, dy = to.y - from.y;
            dc->DrawFocusRect(Rect{moveBounds_.left + dx, moveBounds_.top + dy, moveBounds_.right + dx,
                                   moveBounds_.bottom + dy});
            return;
        }
        if (gesture == ObjectGesture::Resize) {
            // The reshaped outline: a line between the ends, else its box.
            const Rect r = ResizedRect(to);
            const int kind = resizeObject_ ? resizeObject_->Kind() : 0;
            if (kind == kGraphicLine || IsTagKind(kind)) {
                if (resizeMode_ == 0x1000) return;  // the dimension line shows on release
                // The ends of the reshaped line replace the mouse points, and the gesture becomes
                // Tag so that the code below draws a line instead of a box.
                from = Point{r.left, r.top}, to = Point{r.right, r.bottom};
                gesture = ObjectGesture::Tag;
            } else {
                dc->DrawFocusRect(Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) + 1,
                                       std::max(r.top, r.bottom) + 1});
                return;
            }
        }
        // Sorting the corners allows a drag in any direction, and the added 1 takes in the last
        // pixel: from 40,20 to 10,50 gives 10,20,41,51. A box without extent is 1 by 1 and is not
        // drawn.
        const Rect box{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                       std::max(from.y, to.y) + 1};
        const bool asLine = gesture == ObjectGesture::Tag || gesture == ObjectGesture::Polygon ||
                             (gesture == ObjectGesture::Shape && gestureKind_ == kGraphicLine);
        if (!asLine) {
            if (box.Width() > 1 || box.Height() > 1) dc->DrawFocusRect(box);
            return;
        }
        // Xor with white inverts the pixels beneath, so the same line drawn again restores them.
        dc->SetRasterOp(platform::RasterOp::Xor);
        dc->SetPen(platform::Pen::Solid(platform::Rgb(255, 255, 255)));
        dc->MoveTo(from);
        dc->LineTo(to);
        dc->SetRasterOp(platform::RasterOp::Copy);
    };
    if (bandShown_) draw(bandFrom_, bandTo_, bandGesture_);
    bandShown_ = false;
    if (show) {
        // What was drawn is remembered apart from the gesture, because gestureTo_ has already
        // moved on when the band must be erased.
        bandFrom_ = gestureFrom_, bandTo_ = gestureTo_, bandGesture_ = gesture_;
        draw(bandFrom_, bandTo_, bandGesture_);
        bandShown_ = true;
    }
}

// The text is built outside the list first, so Cancel or an empty text leaves the objects and the
// selection as they were.
void CAPDraw::PlaceTextObject(Point p, int graph) {
    GraphicObject text;
    text.typeWord = kGraphicText;
    text.font = objects.defaultFont;
    text.penColour = text.fillColour = 74;
    text.graph = text.graph2 = graph;
    text.graphKey = text.graphKey2 = objects.GetGraphKey(graph);
    // The object's own analysis counts from 1, while analysisKind, set below for AddGraphicObject,
    // counts from 0.
    text.analysis = (viewKind < 0 ? 0 : viewKind) + 1;
    const CDrawContext dc(nullptr);
    objects.SetObjectFromPixels(dc, Rect{p.x, p.y, p.x, p.y}, text);
    if (!RunTextObjectSheet(text, true) || text.text.empty()) return;
    SetSelection(4, 0);
    objects.analysisKind = viewKind < 0 ? 0 : viewKind;
    // The graph comes from the edited text, not from the parameter, because the sheet may have
    // changed it.
    GraphicObject* o = objects.AddGraphicObject(dc, kGraphicText, text.graph, p.x, p.y, p.x, p.y);
    if (!o) return;
    // The assignment below overwrites the whole object, so the state given to it by
    // AddGraphicObject is saved and put back.
    const uint8_t state = o->state;
    *o = text;
    o->state = state;
    OnDocumentChanged();
    RepaintAll();
}

// Editing works on a copy, so Cancel changes nothing. For an existing object the undo step is
// begun before the copy is written back, while the list still holds the old text. A new object is
// not in the list yet, and its caller reports the change.
bool CAPDraw::RunTextObjectSheet(GraphicObject& object, bool isNew) {
    GraphicObject edited = object;
    CAnalysisTextSheet sheet(*this, edited);
    if (sheet.DoModal() != 1) return false;
    if (!isNew) {
        BeginEditUndo("Text change");
        OnDocumentChanged();
    }
    object = edited;
    if (!isNew) RepaintAll();
    return true;
}

// A horizontal tag started at 40,100 with the mouse at 90,130 ends at 90,100. Other kinds keep the
// point as it is.
Point CAPDraw::AlongTagLine(Point p) const {
    // The measuring tags run along one line: a horizontal one across, a vertical one down.
    if (gestureKind_ == kGraphicMeasureH) p.y = gestureFrom_.y;
    if (gestureKind_ == kGraphicMeasureV) p.x = gestureFrom_.x;
    return p;
}

// True means that the event has been used up here; false leaves it to the caller. A gesture starts
// at the press, is shown as a band during moves and takes effect at the release, except that a
// polygon runs on over many clicks until ClosePolygon ends it.
bool CAPDraw::ObjectMouse(const platform::MouseEvent& event) {
    using platform::MouseAction;
    // The thumbnail shows its source's curves only; a press there always zooms.
    if (drawType == kDrawThumbnail || InputBlocked() || !HasGraphs()) return false;
    const Point p = event.point;
    const CDrawContext none(nullptr);
    switch (event.action) {
    case MouseAction::LeftDown: {
        // The curve under the press becomes the current one, whatever the press does.
        if (const int curve = GraphIndexAtPoint(p); curve >= 0 && curve != currentCurve) SelectCurve(curve);
        if (objects.IsPolygonInProgress()) {
            // Each click adds a vertex; the band runs from it to the mouse.
            GraphicObject& poly = objects.Objects().front();
            const int n = static_cast<int>(poly.vertices.size());
            DrawObjectBand(false);
            // Index n is one past the last vertex, so this appends. A second click on the same
            // pixel adds no vertex.
            if (n == 0 || objects.GetVertexPixel(none, poly, n - 1) != p) objects.SetOrAppendVertex(none, poly, n, p.x, p.y);
            gestureFrom_ = gestureTo_ = p;
            RepaintAll();
            return true;
        }
        // The box of the last Select drag goes with the next press.
        if (HasSelectionBox()) {
            selectionBox = Rect{-1, -1, -1, -1};
            RepaintAll();
        }
        const int mode = ModeForKeys(event.flags);
        const int kind = ToolKind(mode);
        if (mode == kModeText) {
            SetFocus();
            PlaceTextObject(p, GraphIndexAtPoint(p));
            RevertToSelectMode();
            return true;
        }
        if (mode == kModeSelect) {
            SetFocus();
            // A handle of a selected object starts a resize.
            GraphicObject* handled = nullptr;
            // HandleAt gives 0 when no handle is near and sets `handled` only otherwise. Handles
            // are tried before the object itself, where the press would start a move. With Shift
            // they are skipped, so that the press changes the selection.
            if (!(event.flags & platform::kMouseShift) && (resizeMode_ = HandleAt(p, handled))) {
                resizeObject_ = handled;
                resizeRect_ = objects.GetObjectBounds(none, *handled);
                gesture_ = ObjectGesture::Resize;
                // Kind 0 keeps AlongTagLine from holding this drag to the line of a tag drawn
                // earlier.
                gestureKind_ = 0;
                gestureFrom_ = gestureTo_ = p;
                SetCapture();
                return true;
            }
            GraphicObject* hit = ObjectAt(p);
            if (event.flags & platform::kMouseShift) {
                if (hit) hit->state ^= 1;
                RepaintAll();
                // An object that Shift has just deselected does not start a move.
                if (hit && !hit->Selected()) return true;
            } else if (!hit || !hit->Selected()) {
                // Reached only when the press is on empty ground or on an unselected object. A
                // press on a selected one keeps the selection, so that several objects can be
                // dragged together.
                for (GraphicObject& o : objects.Objects()) o.state &= ~1;
                if (hit) hit->state |= 1;
                RepaintAll();
            }
            if (!hit) {
                // A drag over empty ground selects what its box takes in.
                gesture_ = ObjectGesture::Box;
                gestureKind_ = 0;
                gestureFrom_ = gestureTo_ = p;
                SetCapture();
            } else {
                // The bounds start inside out, with left beyond right and top beyond bottom, so
                // that the first object's rectangle sets all four sides.
                moveBounds_ = Rect{30000, 30000, -30000, -30000};
                for (const GraphicObject& o : objects.Objects()) {
                    if (!IsOwnObject(o) || !o.Selected()) continue;
                    const Rect b = objects.GetObjectBoundingRect(none, o);
                    ExtendBounds(moveBounds_, Rect{b.left, b.top, b.right + 1, b.bottom + 1});
                }
                gesture_ = ObjectGesture::Move;
                gestureKind_ = 0;
                gestureFrom_ = gestureTo_ = p;
                SetCapture();
            }
            return true;
        }
        if (!kind) return false;
        SetFocus();
        const int graph = GraphIndexAtPoint(p);
        if (IsTagKind(kind) && graph < 0) return true;  // tags belong on a curve's pane
        SetSelection(4, 0);
        gestureKind_ = kind;
        gestureGraph_ = graph;
        gestureFrom_ = gestureTo_ = p;
        // AddGraphicObject takes no analysis argument, so the list has to know it before the
        // release adds the object.
        objects.analysisKind = viewKind < 0 ? 0 : viewKind;
        if (kind == kGraphicPolygon) {
            GraphicObject* poly = objects.AddPolygonObject(none, objects.analysisKind, 0, graph);
            if (!poly) return true;
            poly->fillColour = 74;
            objects.SetOrAppendVertex(none, *poly, 0, p.x, p.y);
            gesture_ = ObjectGesture::Polygon;
            RepaintAll();
        } else {
            gesture_ = IsTagKind(kind) ? ObjectGesture::Tag : ObjectGesture::Shape;
        }
        // With the mouse captured, moves and the release still arrive when the pointer leaves the
        // window.
        SetCapture();
        return true;
    }
    case MouseAction::Move: {
        if (gesture_ == ObjectGesture::None) return false;
        // A polygon's band follows the mouse with the button up; other gestures need it held.
        if (gesture_ != ObjectGesture::Polygon && !(event.flags & platform::kLeftButton)) return true;
        gestureTo_ = AlongTagLine(p);
        DrawObjectBand(true);
        return true;
    }
    case MouseAction::LeftUp: {
        if (gesture_ == ObjectGesture::None) return false;
        if (gesture_ == ObjectGesture::Polygon) return true;  // it keeps drawing
        // This must come before ResizeObject, which clears resizeObject_: the band of a line or
        // tag is erased correctly only while its kind can still be read.
        DrawObjectBand(false);
        const ObjectGesture gesture = gesture_;
        gesture_ = ObjectGesture::None;
        ReleaseCapture();
        const Point to = AlongTagLine(p);
        if (gesture == ObjectGesture::Box) {
            const Rect box{std::min(gestureFrom_.x, to.x), std::min(gestureFrom_.y, to.y), std::max(gestureFrom_.x, to.x),
                           std::max(gestureFrom_.y, to.y)};
            // A plain click on empty ground ends here and leaves no box behind.
            if (box.Width() == 0 && box.Height() == 0) return true;
            for (GraphicObject& o : objects.Objects()) {
                if (!IsOwnObject(o)) continue;
                const Rect b = objects.GetObjectBoundingRect(none, o);
                // An object must lie wholly inside the box. The selection is only added to, so
                // what was selected before a drag with Shift stays selected.
                if (b.left >= box.left && b.right <= box.right && b.top >= box.top && b.bottom <= box.bottom) o.state |= 1;
            }
            // The box stays shown, for Copy Select Box Bitmap.
            selectionBox = box;
            RepaintAll();
            return true;
        }
        if (gesture == ObjectGesture::Resize) {
            ResizeObject(to);
            return true;
        }
        if (gesture == ObjectGesture::Move) {
            // A press and release on the same point only selects, and makes no undo step.
            if (to != gestureFrom_) {
                BeginEditUndo("Move");
                MoveSelectedObjects(to.x - gestureFrom_.x, to.y - gestureFrom_.y);
                OnDocumentChanged();
                RepaintAll();
            }
            return true;
        }
        // This return comes before the change back to Select mode, so the tool stays ready after a
        // stray click.
        if (to == gestureFrom_) return true;  // a click draws nothing
        // Tags carry filled arrows; the drawing tools' shapes start plain.
        const int typeWord = IsTagKind(gestureKind_) ? gestureKind_ | kLookFilledArrow : gestureKind_;
        GraphicObject* o = objects.AddGraphicObject(none, typeWord, gestureGraph_, gestureFrom_.x, gestureFrom_.y,
                                                    to.x, to.y);
        if (o) {
            OnDocumentChanged();
            RepaintAll();
        }
        RevertToSelectMode();
        return true;
    }
    case MouseAction::RightDown:
    case MouseAction::LeftDouble:
        if (!objects.IsPolygonInProgress()) {
            if (event.action != MouseAction::LeftDouble) return false;
            const int mode = ModeForKeys(event.flags);
            if (mode != kModeSelect) return false;
            GraphicObject* hit = ObjectAt(p);
            if (!hit) return false;
            for (GraphicObject& o : objects.Objects()) o.state &= ~1;
            hit->state |= 1;
            RepaintAll();
            // Texts have their own sheet; the other kinds share one dialog.
            if (hit->Kind() == kGraphicText) RunTextObjectSheet(*hit, false);
            else EditObjectDialog(*hit);
            return true;
        }
        ClosePolygon();
        return true;
    default:
        return false;
    }
}

void CAPDraw::OnKeyDown(const platform::KeyEvent& event) {
    // Escape finishes the polygon with the vertices it has and does not discard it. The key then
    // goes on to the base class.
    if (event.key == platform::key::kEscape) ClosePolygon();
    // Delete counts only without modifier keys and while no run is active; otherwise the base
    // class gets it.
    if (event.key == platform::key::kDelete && !event.modifiers && !RunActive()) {
        Clear();
        return;
    }
    CANDraw::OnKeyDown(event);
}

void CAPDraw::RegisterObjectCommands() {
    using platform::CommandUI;
    // The tag modes are this view's: they need curves to snap to.
    OnCommandRange(kModeHorizontalTag, kModePointTag, [this](int id) {
        // Closing a polygon may switch to Select mode, so it has to come before the new mode is
        // set or it would undo the choice.
        ClosePolygon();
        SetMode(id);
    });
    // Pictures are not placed on plots.
    OnUpdate(kModePicture, [](CommandUI& ui) { ui.Enable(false); });
}

}  // namespace ob7
