// Editing drawn elements of a schematic: the handles of selected wires and graphic objects
// and of the box, dragging them, new graphic objects drawn with the drawing tools, and
// editing a grid text's words.

#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "circuit/part_outline.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "platform/draw_context.h"
#include "schematic/drag_tracker.h"
#include "schematic/graphic_geometry.h"
#include "schematic/object_transfer.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/graphic_objects.h"
#include "ui/framework/shell_state.h"

#include <algorithm>

namespace ob7 {

namespace {

// Handles are hit within this many pixels, and drawn this many pixels wide.
constexpr int kHandleTolerance = 4;
// Odd, so that a handle has a middle pixel: halving in whole numbers gives 2 on each side of the
// corner it marks.
constexpr int kHandleSize = 5;
// The side of a picture placed with a click, grid units.
constexpr int32_t kClickedPictureSize = 20;

// The handles an element offers: a wire's or line's two ends, a diamond's edge middles,
// any other drawing's eight.
int HandleMaskOf(const CircuitObject& o)
{
    // For these two the left-top handle stands for the first end and the right-bottom handle for
    // the second, wherever the ends lie on the page.
    if (o.kind == OK_WIRE || o.GraphicKind() == kGraphicLine)
        return kHandleLeftTop | kHandleRightBottom;
    if (o.GraphicKind() == kGraphicDiamond)
        return kHandleTop | kHandleBottom | kHandleLeft | kHandleRight;
    return kHandleAll;
}

// Parts are left out because they get their handles from their outline instead, both in
// HitTestHandles and in PaintSelectionMarks.
bool HasHandles(const CircuitObject& o) { return o.kind == OK_WIRE || o.kind == OK_GRAPHIC; }

// An element's handle rectangle, world units: a wire's and line's ends as they are,
// other drawings normalised.
Rect32 HandleRect(const CircuitObject& o)
{
    const Rect32 r{o.coords[0] * 8, o.coords[1] * 8, o.coords[2] * 8, o.coords[3] * 8};
    // Normalising a line would put its handles on corners it does not touch. A line from grid (10,
    // 2) to (4, 6) keeps its left-top handle at (80, 16), its first end, while a rectangle with
    // those coordinates gets (32, 16).
    return HandleMaskOf(o) == (kHandleLeftTop | kHandleRightBottom) ? r : NormalizeRect(r);
}

}  // namespace

// Turns the pixel tolerance into page units, so that handles are as easy to hit at each zoom. Zoom
// is page units per pixel: at 2.0 the result is 8, at 0.5 it is 2. Without a page, or with a zoom
// that is not positive, 1.0 is used.
int CCirDraw::HandleTolerance() const
{
    const int pane = GetActivePane();
    const PageRecord* record = pane >= 0 && document && panePage[pane] < static_cast<int>(document->pages.size())
                                   ? &document->pages[static_cast<size_t>(panePage[pane])]
                                   : nullptr;
    const double zoom = record && record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    return static_cast<int>(kHandleTolerance * zoom);
}

int CCirDraw::HitTestSelectedHandles(const CircuitObject& o, Point32 p) const
{
    // Bit 0 of the state marks a selected element; the others offer no handles. A result of 0
    // means that nothing was hit.
    if (!(o.state & 1) || !HasHandles(o))
        return 0;
    // The namespace is spelled out because the member function HitTestHandles would otherwise hide
    // the free one.
    return ob7::HitTestHandles(HandleRect(o), p, HandleTolerance(), HandleMaskOf(o));
}

HitRecord CCirDraw::HitTestHandles(platform::Point pagePoint)
{
    HitRecord hit;
    if (!document)
        return hit;
    const int page = ActivePage();
    const Point32 p{pagePoint.x, pagePoint.y};
    // From the end of the list, so that where handles overlap the element drawn later wins, in the
    // same order as HitTest.
    for (auto it = document->objects.rbegin(); it != document->objects.rend(); ++it) {
        CircuitObject& o = **it;
        if (o.page != page)
            continue;
        if (const int mode = HitTestSelectedHandles(o, p)) {
            hit.family = kHitSchematicObject;
            hit.object = &o;
            hit.state = &o.state;
            hit.handleFlags = mode;
            hit.objectKind = o.kind == OK_WIRE ? kHitWire : kHitDrawing;
            hit.graphicKind = o.GraphicKind();
            hit.closed = o.kind == OK_GRAPHIC && GraphicKindIsClosed(o.GraphicKind());
            return hit;
        }
        // Reached by parts only after the handle test above, which gives 0 for them as HasHandles
        // excludes them.
        if (const int code = o.kind == OK_COMPONENT ? HitTestPartOutline(o, p) : 0) {
            hit.family = kHitSchematicObject;
            hit.object = &o;
            hit.state = &o.state;
            hit.handleFlags = code;
            hit.objectKind = kHitComponent;
            hit.resizableComponent = true;
            return hit;
        }
    }
    return hit;
}

// Starts dragging a handle of the selection box. EditMouse asks this before it looks at objects,
// so a box handle wins over what lies under it; on true it sets track state 16, and the release
// selects again with the new box.
bool CCirDraw::BeginResize(platform::Point grid, int pane)
{
    if (!HasBox() || pane < 0)
        return false;
    const Rect32 box = BoxGrid();
    // Box and point are both in grid units here, so the tolerance of HandleTolerance, which is in
    // page units, does not apply.
    const int mode = ob7::HitTestHandles(box, {grid.x, grid.y}, 0, kHandleAll);
    if (!mode)
        return false;
    // The handle bits go straight into the tracker's op word, so the handle masks and the
    // tracker's edge flags must keep the same values.
    StartTracker(box, kDragBegin | kTrackBox | kDragNormalise | mode, pane, 0);
    return true;
}

void CCirDraw::EndObjectTrack(const Rect32& grid)
{
    if (!document)
        return;
    auto* o = static_cast<CircuitObject*>(resizing);
    // Cleared before any of the exits below, so that no later drag finds a stale object.
    resizing = nullptr;
    if (!o)
        return;
    if (o->kind == OK_COMPONENT) {
        // An outline drag that changes nothing gives up its undo step instead of leaving an empty
        // one.
        if (!EndOutlineDrag(*o, grid)) {
            DropCurrentUndo(false);
            Invalidate();
            return;
        }
        ++document->changeCount;
        document->needsNumbering = true;
        OnDocumentChanged();
        NumberSchematicNodes(*document, false);
        Invalidate();
        return;
    }
    const int32_t now[4] = {grid.left, grid.top, grid.right, grid.bottom};
    // A handle pressed and released in place leaves the coordinates equal, and the document is
    // then not marked as changed.
    if (std::equal(now, now + 4, o->coords))
        return;
    std::copy(now, now + 4, o->coords);
    ++document->changeCount;
    document->needsNumbering = true;
    OnDocumentChanged();
    NumberSchematicNodes(*document, false);
    Invalidate();
}

// Makes a graphic object from a finished track in grid units and leaves it as the only selected
// one. Returns 1 when it was made and 0 when nothing remains of it.
int CCirDraw::CreateObjectFromTrack(int, int typeWord, const platform::Rect& track, int)
{
    if (!document)
        return 0;
    const int shape = typeWord & SW_GRAPHIC_KIND;
    Rect32 r{track.left, track.top, track.right, track.bottom};
    // A picture placed with a click is a square frame from the click.
    if (shape == kGraphicPicture && (r.left == r.right || r.top == r.bottom))
        r = {r.left, r.top, r.left + kClickedPictureSize, r.top + kClickedPictureSize};
    // A line needs only two different ends, other shapes need both width and height: (5, 5) to (9,
    // 5) is a line but no rectangle. This stands before BeginEditUndo, so a refused track leaves
    // no undo step.
    if (shape == kGraphicLine ? (r.left == r.right && r.top == r.bottom) : (r.left == r.right || r.top == r.bottom))
        return 0;
    BeginEditUndo(std::string("Add ") + GraphicKindName(shape));
    SetSelection(3, 0);
    CircuitObject& made = document->AddGraphic(shape, r.left, r.top, r.right, r.bottom, ActivePage());
    // Keeps bits 0 to 3 and 8 to 11 of the type word: 0x1234 becomes 0x0204.
    made.styleWord = static_cast<uint16_t>(typeWord & 0x0FFF & ~0xF0);
    made.state = 1;
    ApplyShapeLook(made);
    // Drawings lie beneath parts and wires: the new one goes to the head of the list.
    std::rotate(document->objects.begin(), document->objects.end() - 1, document->objects.end());
    ++document->changeCount;
    OnDocumentChanged();
    // A picture asks for its file at once, and goes again without one.
    if (shape == kGraphicPicture) {
        // The rotation above has put the new picture at the front.
        CircuitObject& picture = *document->objects.front();
        EditObjectDialog(picture);
        // Looked up after the dialog, since that is where the file name gets its value.
        const AttrNode* file = picture.FindAttr(ATTR_FILE);
        if (!file || file->value.empty()) {
            DropCurrentUndo(true);
            Invalidate();
            return 0;
        }
    }
    return 1;
}

platform::Rect CCirDraw::SelectionBoxPixels()
{
    // The box is kept in page units; the active pane shows it at its scroll and zoom.
    const int pane = GetActivePane();
    const PageRecord* record = PanePageRecord(pane);
    if (!record || !HasSelectionBox())
        return {};
    const platform::Rect paneRect = PaneRect(pane);
    const double zoom = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    auto pixel = [&](int32_t wx, int32_t wy) {
        return platform::Point{paneRect.left + static_cast<int>((wx - record->scrollX[pane]) / zoom),
                               paneRect.top + static_cast<int>((wy - record->scrollY[pane]) / zoom)};
    };
    // The corners may be stored in either order, so they are sorted before the conversion.
    const platform::Point a = pixel(std::min(selectionBox.left, selectionBox.right),
                                    std::min(selectionBox.top, selectionBox.bottom));
    const platform::Point b = pixel(std::max(selectionBox.left, selectionBox.right),
                                    std::max(selectionBox.top, selectionBox.bottom));
    // Cut to the pane. A box wholly outside it comes out with its left beyond its right, or its
    // top beyond its bottom.
    return {std::max(a.x, paneRect.left), std::max(a.y, paneRect.top), std::min(b.x, paneRect.right - 1),
            std::min(b.y, paneRect.bottom - 1)};
}

void CCirDraw::PaintSelectionMarks(platform::DrawContext& dc)
{
    if (!document)
        return;
    CDrawContext context(&dc);
    const int selectSlot = document->appearance.selectBoxColour;
    for (int pane = 0; pane < 4; ++pane) {
        const PageRecord* record = PanePageRecord(pane);
        if (!record || !IsPaneVisible(pane) || IsTextPane(pane))
            continue;
        const platform::Rect paneRect = PaneRect(pane);
        const double zoom = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
        // The reverse of PagePointAt: with zoom 2 and scroll 100, page position 300 lies 100
        // pixels into the pane.
        auto pixel = [&](int32_t wx, int32_t wy) {
            return platform::Point{paneRect.left + static_cast<int>((wx - record->scrollX[pane]) / zoom),
                                   paneRect.top + static_cast<int>((wy - record->scrollY[pane]) / zoom)};
        };
        // Paired with the Restore at the end of the loop, so that one pane's clipping, pen and
        // brush do not carry over to the next.
        dc.Save();
        dc.ClipToRect(paneRect);
        const platform::Brush handleBrush = SlotBrush(context, selectSlot);
        auto handles = [&](const Rect32& r, int mask) {
            HandlePoint points[8];
            RectangleHandles(r, points);
            for (const HandlePoint& h : points)
                if (mask & h.mask) {
                    const platform::Point c = pixel(h.at.x, h.at.y);
                    dc.FillRect({c.x - kHandleSize / 2, c.y - kHandleSize / 2, c.x + kHandleSize / 2 + 1, c.y + kHandleSize / 2 + 1},
                                handleBrush);
                }
        };
        // Panes can show different pages, so each draws only the marks of its own.
        const int page = panePage[pane];
        PartOutline outline;
        for (const auto& o : document->objects)
            if (o->page == page && (o->state & 1) && HasHandles(*o))
                handles(HandleRect(*o), HandleMaskOf(*o));
            else if (o->page == page && (o->state & 1) && GetPartOutline(*o, outline))
                handles(GetOutlineScreenRect(*o, outline, false), kHandleAll);
        // The box belongs to the active pane alone, which is also the one SelectionBoxPixels
        // measures in.
        if (HasSelectionBox() && pane == GetActivePane()) {
            const platform::Point a = pixel(selectionBox.left, selectionBox.top), b = pixel(selectionBox.right, selectionBox.bottom);
            platform::Pen pen = SlotPen(context, selectSlot);
            pen.style = platform::PenStyle::Dot;
            dc.SetPen(pen);
            // No fill, so the drawing inside the box stays visible.
            dc.SetBrush(platform::Brush::Null());
            dc.Rectangle({a.x, a.y, b.x + 1, b.y + 1});
            handles({selectionBox.left, selectionBox.top, selectionBox.right, selectionBox.bottom}, kHandleAll);
        }
        dc.Restore();
    }
}

}  // namespace ob7
