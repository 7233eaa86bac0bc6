// What the mouse does in a schematic: in Select mode it selects, drags the selection or
// draws a selection box; in Component mode it places the current component and drags it
// until release; in the wire modes it draws wires; in Text and Flag mode it places grid
// texts. Shift or Ctrl held makes every mode act as Select mode. The right button turns
// what is being dragged, or moves the bend of the wire being drawn.

#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "platform/draw_context.h"
#include "schematic/attribute_dialog.h"
#include "schematic/drag_tracker.h"
#include "schematic/inplace_edit.h"
#include "schematic/object_bounds.h"
#include "schematic/object_transfer.h"
#include "schematic/part_painting.h"
#include "schematic/wires.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"
#include "ui/framework/graphic_objects.h"
#include "schematic/attribute_layout.h"
#include "libraries/component_types.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cmath>

namespace ob7 {

namespace {

// The in-place editor's smallest character height in pixels.
constexpr int kSmallestEditPixels = 12;

bool InsideRect(const Rect32& r, Point32 p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void CCirDraw::InstallEditCommands()
{
    OnCommand(kCmdRubberbanding, [](int) {
        if (Shell.operationalOptions)
            *Shell.operationalOptions ^= kOptionRubberbanding;
    });
    OnUpdate(kCmdRubberbanding, [](platform::CommandUI& ui) {
        ui.Enable(Shell.operationalOptions && !RunActive());
        ui.SetCheck(OptionOn(kOptionRubberbanding) ? 1 : 0);
    });
}

void CCirDraw::SetMode(int mode)
{
    DrawPlacementGhost(false);
    CommitInPlaceEdit();
    // A Point to Point start belongs to the mode it was clicked in.
    pathStartPart.clear();
    CCTDraw::SetMode(mode);
}

bool CCirDraw::EditingAllowed() const
{
    return Shell.analysisKind == -1 || Shell.dynamicDC;
}

platform::Point CCirDraw::GridAt(int pane, platform::Point client)
{
    const platform::Rect r = PaneRect(pane);
    return PixelToGrid(pane, {client.x - r.left, client.y - r.top});
}

platform::Point CCirDraw::PagePointAt(platform::Point p)
{
    const int pane = PaneFromPoint(p) >= 0 ? PaneFromPoint(p) : GetActivePane();
    const PageRecord* record = PanePageRecord(pane);
    if (!record)
        return p;
    const platform::Rect r = PaneRect(pane);
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    return {static_cast<int>((p.x - r.left) * s) + record->scrollX[pane],
            static_cast<int>((p.y - r.top) * s) + record->scrollY[pane]};
}

HitRecord CCirDraw::HitTest(platform::Point p, int hitMode)
{
    HitRecord hit;
    // Modes 2 and 3 look for the handles of selected wires and drawings.
    if (!document)
        return hit;
    if (hitMode >= 2)
        return HitTestHandles(p);
    const int page = ActivePage();
    const Point32 at{p.x, p.y};
    for (auto it = document->gridTexts.rbegin(); it != document->gridTexts.rend(); ++it)
        if ((*it)->page == page && InsideRect(GridTextBounds(**it), at)) {
            hit.family = kHitGridText;
            hit.object = it->get();
            hit.state = &(*it)->state;
            return hit;
        }
    // Selected objects first: a press on a selected part's edge finds the part, not the
    // wire that ends there.
    for (const bool selectedOnly : {true, false})
        for (auto it = document->objects.rbegin(); it != document->objects.rend(); ++it) {
            CircuitObject& o = **it;
            if (o.page != page || (selectedOnly && !(o.state & 1)) || !ObjectHitTest(o, at))
                continue;
            hit.family = kHitSchematicObject;
            hit.object = &o;
            hit.state = &o.state;
            hit.objectKind = o.kind == OK_COMPONENT ? kHitComponent : o.kind == OK_WIRE ? kHitWire : kHitDrawing;
            hit.graphicKind = o.GraphicKind();
            return hit;
        }
    return hit;
}

void CCirDraw::Refresh(int refreshFlags)
{
    (void)refreshFlags;
    if (IsCreated())
        Invalidate();
}

void CCirDraw::StartSelectionDrag(int mode, int keyFlags)
{
    (void)mode;
    trackState = 2;
    DragSelection(buttonDown, keyFlags | platform::kLeftButton, 1, 1);
}

void CCirDraw::BeginTrack(const TrackRequest& request)
{
    // The base's codes are the tracker's Begin op words; the schematic draws in grid units.
    int32_t op = request.code;
    if ((op & 0xF0) != kDragBegin || (op & kDragPixels) || !document)
        return;
    const int pane = PaneFromPoint(request.point) >= 0 ? PaneFromPoint(request.point) : GetActivePane();
    if (pane < 0)
        return;
    int objectKind = request.kind;
    const platform::Point at = GridAt(pane, request.point);
    Rect32 band{at.x, at.y, at.x, at.y};
    if (trackState == 256 && resizing) {
        // A handle of a selected drawing or an end of a wire.
        const auto* o = static_cast<const CircuitObject*>(resizing);
        band = {o->coords[0], o->coords[1], o->coords[2], o->coords[3]};
        objectKind = o->kind == OK_GRAPHIC ? o->GraphicKind() : 0;
    }
    // A line keeps its ends as drawn; other drawings keep left above right, top above bottom.
    if ((op & 0xF) == kTrackGraphic && (objectKind & SW_GRAPHIC_KIND) != kGraphicLine) {
        op |= kDragNormalise;
        band = NormalizeRect(band);
    }
    StartTracker(band, op, pane, objectKind);
}

void CCirDraw::StartTracker(Rect32 band, int32_t op, int pane, int objectKind)
{
    DragTracker::Dispatch(&band, op);
    DragTracker::Dispatch(pane, kDragSetPane);
    if (objectKind)
        DragTracker::Dispatch(objectKind, kDragSetObjectKind);
    DragTracker::Dispatch(this, kDragAttach);
}

void CCirDraw::FinishWireTrack(const Rect32& r, int kind, int elbow)
{
    if (!document)
        return;
    Point32 from{r.left, r.top}, to{r.right, r.bottom};
    if (OptionOn(kOptionNodeSnap)) {
        const Point32 drawn = to;
        SnapPointToConnection(*document, ActivePage(), from);
        SnapPointToConnection(*document, ActivePage(), to);
        if (to == from)
            to = drawn;
    }
    if (from == to)
        return;
    // The drawing's grid runs from 1: a band dragged to the pane's edge ends there.
    for (Point32* p : {&from, &to}) {
        p->x = std::clamp(p->x, 1, 32000);
        p->y = std::clamp(p->y, 1, 32000);
    }
    if (from == to)
        return;
    BeginEditUndo("Wire");
    SetSelection(3, 0);
    if (kind == kTrackStraightWire) {
        AddWire(from.x, from.y, to.x, to.y);
    } else if (elbow == 1) {
        AddWire(from.x, from.y, to.x, from.y);
        AddWire(to.x, from.y, to.x, to.y);
    } else {
        AddWire(from.x, from.y, from.x, to.y);
        AddWire(from.x, to.y, to.x, to.y);
    }
    Rewire(nullptr, false);
    NumberSchematicNodes(*document, false);
    Invalidate();
}

bool CCirDraw::EditMouse(const platform::MouseEvent& event)
{
    using platform::MouseAction;
    const platform::Point p = event.point;
    const bool shift = event.flags & platform::kMouseShift;
    const bool asSelect = (event.flags & (platform::kMouseShift | platform::kMouseCtrl)) || currentMode == kModeSelect ||
                          currentMode == 0;
    const DragTracker& tracker = TheDragTracker();
    switch (event.action) {
    case MouseAction::LeftDown: {
        if (Shell.digitalPathDialogOpen)
            return true;
        if (trackState)
            return true;
        const int pane = PaneFromPoint(p);
        if (pane < 0 || IsTextPane(pane))
            return false;
        DrawPlacementGhost(false);
        CommitInPlaceEdit();
        SetFocus();
        activePane = pane;
        // From the user's first press the pane's view is theirs: a new window size no
        // longer fits the page again, which would move the drawing from under the pointer.
        fitted_[pane] = false;
        SetCapture();
        buttonDown = lastMove = p;
        pressMoved_ = false;
        const platform::Point grid = GridAt(pane, p);
        if (BeginResize(grid, pane)) {
            trackState = 16;
            return true;
        }
        if (asSelect) {
            // A node label shown on the drawing moves with the mouse.
            if (const int node = HitTestNodeLabel(p)) {
                trackState = 8192;
                draggedNodeLabel_ = node;
                return true;
            }
            pendingDrag = 1;
            extendFlag = shift;
            MouseSelect(shift, p, false, event.flags);
            return true;
        }
        // Help mode answers during an analysis too; Info mode only without one.
        if (currentMode == kModeComponentHelp || currentMode == kModeInfo) {
            ReleaseCapture();
            const HitRecord hit = HitTest(PagePointAt(p), 1);
            if (currentMode == kModeComponentHelp)
                ShowComponentHelp(hit);
            else if (Shell.analysisKind == -1 && infoClick)
                infoClick(*this, hit);
            return true;
        }
        if (currentMode == kModePointToEnd || currentMode == kModePointToPoint) {
            ReleaseCapture();
            DigitalPathClick(HitTest(PagePointAt(p), 1));
            return true;
        }
        if (!EditingAllowed())
            return true;
        switch (currentMode) {
        case kModeComponent:
            SetSelection(3, 0);
            placed_ = NewComponentAt(grid.x, grid.y);
            if (placed_) {
                trackState = 1;
                Invalidate();
                DragSelection(p, platform::kLeftButton, 0, 1);
            }
            return true;
        case kModeOrthoWire:
        case kModeDiagonalWire:
            trackState = 8;
            StartTracker({grid.x, grid.y, grid.x, grid.y},
                         kDragBegin | (currentMode == kModeOrthoWire ? kTrackBentWire : kTrackStraightWire) | kDragLeft |
                             kDragTop | kDragAnyPoint,
                         pane, 0);
            return true;
        case kModeText:
        case kModeFlag:
            ReleaseCapture();
            AddGridText(grid, currentMode == kModeFlag);
            if (OptionOn(kOptionSelectMode))
                SetMode(kModeSelect);
            return true;
        case kModeLine:
        case kModeEllipse:
        case kModeRectangle:
        case kModeDiamond:
        case kModeArc:
        case kModePie:
            StartObjectTool(currentMode, p, PagePointAt(p));
            return true;
        case kModePicture:
            // A click places a picture too.
            StartPlacementTrack(kTrackGraphic | kDragNormalise | kDragAnyPoint, kGraphicPicture, p, PagePointAt(p));
            return true;
        default:
            return false;
        }
    }
    case MouseAction::Move:
        if (!(event.flags & platform::kLeftButton)) {
            if (!(event.flags & platform::kRightButton))
                UpdatePlacementGhost(p, event.flags);
            return false;
        }
        // The press itself is not a move.
        if (p == buttonDown && !pressMoved_)
            return true;
        pressMoved_ = true;
        if (trackState == 8192) {
            MoveNodeLabel(draggedNodeLabel_, p);
            return true;
        }
        if (pendingDrag) {
            pendingDrag = 0;
            // A Shift press toggled what lies under it: only a Shift drag from empty space
            // goes on, as a box that toggles.
            if (!extendFlag || HitTest(PagePointAt(buttonDown), 0).family == kHitNone)
                MouseSelect(extendFlag != 0, buttonDown, true, event.flags);
        }
        if (trackState == 1 || trackState == 2)
            DragSelection(p, event.flags, 0, 2);
        else if ((trackState == 8 || trackState == 16 || trackState == 128 || trackState == 256) && tracker.View == this)
            DragTracker::Dispatch(GridAt(tracker.Pane, p), kDragMove | (shift ? kDragConstrain : 0));
        lastMove = p;
        SetCursor(CursorForPoint(p, event.flags));
        return true;
    case MouseAction::LeftUp: {
        pendingDrag = 0;
        if (!(event.flags & (platform::kLeftButton | platform::kRightButton)))
            ReleaseCapture();
        if (Shell.digitalPathDialogOpen)
            return true;
        const int state = trackState;
        trackState = 0;
        draggedNodeLabel_ = 0;
        if (state == 8192)
            return true;
        if (state == 1 || state == 2) {
            DragSelection(p, event.flags | platform::kLeftButton, 0, 3);
            if (state == 1 && placed_) {
                CircuitObject* part = placed_;
                placed_ = nullptr;
                FinishPlacement(*part);
            }
            if (document)
                NumberSchematicNodes(*document, false);
            Invalidate();
        } else if (state == 8 || state == 128) {
            // The tracker makes the wires or the drawing.
            DragTracker::Dispatch({}, kDragEnd);
            if (state == 128)
                Invalidate();
        } else if (state == 16) {
            Rect32 r;
            if (DragTracker::Dispatch(&r, kDragEnd) && document) {
                // What the band catches is selected, or toggled; the band stays as the box.
                const Rect32 box = NormalizeRect(r);
                selectionBox = {box.left * 8, box.top * 8, box.right * 8, box.bottom * 8};
                SelectInBox(box, (extendFlag != 0 ? 4 : 2) | 8);
            }
        } else if (state == 256) {
            Rect32 r;
            if (DragTracker::Dispatch(&r, kDragEnd))
                EndObjectTrack(r);
            resizing = nullptr;
        } else if (state == 0 && !asSelect) {
            return true;
        }
        if (OptionOn(kOptionSelectMode) && currentMode != kModeSelect && state != 0)
            SetMode(kModeSelect);
        return true;
    }
    case MouseAction::LeftDouble: {
        if (!asSelect || !document)
            return false;
        const HitRecord hit = HitTest(PagePointAt(p), 1);
        if (!EditingAllowed())
            return true;
        // A shown attribute text is hit before the part under it; wires, drawings and
        // grid texts keep their own double click.
        CircuitObject* textPart = nullptr;
        const bool partOrNothing = hit.family == kHitNone || (hit.family == kHitSchematicObject && hit.objectKind == kHitComponent);
        if ((viewOptions & kViewAttributeText) && partOrNothing) {
            const platform::Point at = PagePointAt(p);
            if (AttrNode* node = ShownAttrTextAt(*document, ActivePage(), {at.x, at.y}, &textPart)) {
                OpenAttributeDialog(*textPart, node);
                return true;
            }
        }
        if (hit.family == kHitSchematicObject && hit.objectKind == kHitComponent) {
            auto* part = static_cast<CircuitObject*>(hit.object);
            if (!part->def || part->def->type == CT_GROUND || part->def->type == CT_JUMPER)
                return true;
            OpenAttributeDialog(*part, nullptr);
            return true;
        }
        if (hit.family == kHitGridText) {
            EditGridText(*static_cast<GridText*>(hit.object));
            return true;
        }
        if (hit.family == kHitSchematicObject && hit.objectKind == kHitDrawing) {
            EditObjectDialog(*static_cast<CircuitObject*>(hit.object));
            return true;
        }
        if (hit.family == kHitSchematicObject && hit.objectKind == kHitWire) {
            const int pane = PaneFromPoint(p);
            DefineWire(*static_cast<CircuitObject*>(hit.object), GridAt(pane >= 0 ? pane : GetActivePane(), p));
            return true;
        }
        if (hit.family == kHitNone)
            Properties();
        return true;
    }
    case MouseAction::RightDown:
    case MouseAction::RightDouble:
        DrawPlacementGhost(false);
        CommitInPlaceEdit();
        if (trackState == 1 || trackState == 2) {
            RotateDraggedSelection();
            return true;
        }
        if (trackState == 8) {
            DragTracker::Dispatch({}, kDragFlipElbow);
            return true;
        }
        if ((event.flags & platform::kLeftButton) && trackState == 0 && CountSelected(3) && EditingAllowed()) {
            pendingDrag = 0;
            trackState = 2;
            DragSelection(p, event.flags, 1, 1);
            RotateDraggedSelection();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CCirDraw::OpenAttributeDialog(CircuitObject& part, AttrNode* node)
{
    if (node) {
        StartInPlaceEdit(part, node->id);
        return;
    }
    if (RunAttributeDialog(*this, part, 2, false) != 1)
        return;
    OnDocumentChanged();
    Refresh(part.def && part.def->type == CT_TIE ? 1032 : 8);
}

void CCirDraw::StartInPlaceEdit(CircuitObject& part, int attrId)
{
    const int pane = GetActivePane();
    const PageRecord* record = PanePageRecord(pane);
    if (!document || !record)
        return;
    // Where the text stands, or would stand once it has a value.
    CircuitObject laid = part;
    AttrNode& shown = SetPartAttr(*document, laid, attrId, "W");
    if (!(shown.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)))
        shown.flags |= AF_SHOW_VALUE;
    if (!part.FindAttr(attrId) || part.FindAttr(attrId)->value.empty())
        LayoutAttrTexts(laid);
    const AttrNode& at = *laid.FindAttr(attrId);
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const platform::Rect r = PaneRect(pane);
    const int x = r.left + static_cast<int>((part.coords[0] * 8 + at.dx - record->scrollX[pane]) / s);
    const int y = r.top + static_cast<int>((part.coords[1] * 8 + at.dy - record->scrollY[pane]) / s);
    platform::Font font = CreateFontFromRecord(ToFontRecord(at.font));
    // Scaled with the pane, but never too small to read what is typed. The height keeps its
    // sign: a positive one is the cell height, a negative one the character height.
    const int pixels = std::max(static_cast<int>(std::lround(std::abs(font.height) / s)), kSmallestEditPixels);
    font.height = font.height < 0 ? -pixels : pixels;
    const int h = std::abs(font.height) + 8;
    if (!inPlace_)
        inPlace_ = std::make_unique<CInPlaceAttrEdit>(*this);
    inPlace_->Start(part, attrId, {x - h / 3, y - 3, x + 4 * h, y + h}, font);
}

void CCirDraw::CommitInPlaceEdit()
{
    if (inPlace_)
        inPlace_->Commit();
}

// --- Placement preview -------------------------------------------------------------------

void CCirDraw::UpdatePlacementGhost(platform::Point client, int keyFlags)
{
    if (!Shell.componentCursor || !*Shell.componentCursor)
        return;
    DrawPlacementGhost(false);
    const int pane = PaneFromPoint(client);
    if (currentMode != kModeComponent || (keyFlags & (platform::kMouseShift | platform::kMouseCtrl)) || pane < 0 ||
        IsTextPane(pane) || !CurrentComponent || !CurrentComponent->shape)
        return;
    ghostPane_ = pane;
    ghostGrid_ = GridAt(pane, client);
    DrawPlacementGhost(true);
}

void CCirDraw::DrawPlacementGhost(bool show)
{
    if (ghostPane_ < 0)
        return;
    if (std::unique_ptr<platform::DrawContext> dc = IsCreated() ? GetDC() : nullptr)
        PaintPlacementGhost(*dc);
    // Drawn once to show it and once more, at the same place, to take it away.
    if (!show)
        ghostPane_ = -1;
}

void CCirDraw::PaintPlacementGhost(platform::DrawContext& dc)
{
    const PageRecord* record = PanePageRecord(ghostPane_);
    if (ghostPane_ < 0 || !record || !document || !CurrentComponent)
        return;
    CircuitObject ghost;
    ghost.def = CurrentComponent;
    ghost.coords[0] = ghostGrid_.x;
    ghost.coords[1] = ghostGrid_.y;
    ghost.rotation = static_cast<int16_t>(PlacementRotation(*CurrentComponent));
    const platform::Rect r = PaneRect(ghostPane_);
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    dc.Save();
    dc.ClipToRect(r);
    dc.SetSmoothing(false);
    dc.SetRasterOp(platform::RasterOp::Xor);
    ShapeDrawContext painter;
    ShapeDrawContext::Init(painter, &context, 2);
    painter.document = document.get();
    painter.scale = record->zoom[ghostPane_] > 0 ? record->zoom[ghostPane_] : 1.0;
    painter.originX = record->scrollX[ghostPane_];
    painter.originY = record->scrollY[ghostPane_];
    painter.paneOffset = {r.left, r.top};
    painter.colour = XorSlotShowing(*document, document->appearance.componentColour);
    PartPainter::SetPart(painter, ghost);
    dc.Restore();
}

void CCirDraw::PaintTransientMarks(platform::DrawContext& dc)
{
    PaintPlacementGhost(dc);
    if (drag_.active)
        PaintDragImage(dc);
    if (TheDragTracker().View == this)
        DragTracker::Dispatch(&dc, kDragDraw);
}

}  // namespace ob7
