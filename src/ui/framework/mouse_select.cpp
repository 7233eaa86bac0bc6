// Mouse selection of drawing windows: clicks and drags with the left button (select,
// extend, drag the selection, resize an object, rubber band), the right button, and the
// start of placing a new graphic object. The drag tracker and the object lists are the
// views'; the base decides what happens and with which codes.

#include "platform/desktop.h"
#include "platform/input.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/graphic_objects.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

// Right and bottom edges are outside, so a box of zero width or height holds no point.
bool Inside(const platform::Rect& r, platform::Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Changes bit 0 only and keeps the other state bits. A hit without a state pointer is left alone.
void SetSelectedBit(HitRecord& hit, bool on) {
    if (!hit.state) return;
    if (on) *hit.state |= 1;
    else *hit.state &= ~1;
}

}  // namespace

// Tries the cases in a fixed order: a drag inside the selection box, a drag that resizes an
// object, a click or drag on an object, and last the empty background. Each case that applies
// returns, so moving one changes which gesture wins.
void CDraw::MouseSelect(bool extend, platform::Point point, bool dragging, int keyFlags) {
    const bool schematic = drawType == kDrawSchematic;
    platform::Point test = point;
    if (schematic) {
        // In a schematic, hit tests and the selection box use page coordinates, while track
        // requests also carry the untranslated window point.
        test = PagePointAt(point);
        if (dragging && AnalysisActive() && !Shell.dynamicDC) return;
    }

    // A drag that starts inside the selection box moves the selection.
    if (!extend && dragging && HasSelectionBox() && Inside(selectionBox, test)) {
        // Further calls during the same drag find trackState at 2 and do not start the drag again.
        if (trackState == 0) StartSelectionDrag(1, keyFlags);
        trackState = 2;
        return;
    }

    if (dragging) {
        HitRecord hit = HitTest(test, extend ? 2 : 3);
        if (hit.family == kHitGraphicObject) {
            trackState = 256;
            resizing = hit.object;
            int kind = hit.objectKind;
            // Text and polygons stop here with trackState and resizing already set, but without an
            // undo step or a track.
            if (kind == kGraphicText || kind == kGraphicPolygon) return;
            BeginObjectUndo(hit.object, "Resize");
            dragRect = hit.bounds;
            TrackRequest request;
            // The code is a sum: the base, the flags of the grabbed handle and, for closed kinds,
            // one more flag.
            request.code = kTrackResizeObject + hit.handleFlags + (GraphicKindClosed(kind) ? kTrackClosedShape : 0);
            request.kind = kind;
            request.point = point;
            request.graph = GraphAtPoint(point);
            request.rect = hit.bounds;
            if (kind == kGraphicMeasureV || kind == kGraphicMeasureH) {
                request.hasAnchor = true;
                request.anchor = hit.anchor;
            }
            if (kind == kGraphicMeasureV || kind == kGraphicTag || kind == kGraphicMeasureH) request.font = hit.font;
            BeginTrack(request);
            return;
        }
        if (hit.family == kHitSchematicObject) {
            // The view opens the part's "Resize" step: what is wired to it changes too.
            if (hit.objectKind == kHitComponent && hit.resizableComponent) {
                trackState = 256;
                BeginComponentResize(hit);
                return;
            }
            if (hit.objectKind == kHitDrawing || hit.objectKind == kHitWire) {
                bool wire = hit.objectKind == kHitWire;
                BeginObjectUndo(hit.object, wire ? "Wire change" : "Resize");
                trackState = 256;
                resizing = hit.object;
                TrackRequest request;
                request.point = point;
                request.pagePoint = test;
                if (wire) {
                    request.code = kTrackDragWire + hit.handleFlags;
                } else {
                    request.code = kTrackResizeDrawing + hit.handleFlags + (hit.closed ? kTrackClosedShape : 0);
                    request.kind = hit.graphicKind;
                    request.text = hit.attributeText;
                }
                BeginTrack(request);
                return;
            }
        } else if (hit.family != kHitNone) {
            // A drag on any other family ends here. Schematic objects that matched no resize case
            // go on to the second hit test below.
            return;
        }
    }

    // A click, or a drag that found no object to resize.
    HitRecord hit = HitTest(test, extend ? 0 : 1);
    if (hit.family != kHitNone) {
        // With analysisKind 0, a hit in a schematic never alters the selection: a component goes
        // to ToggleDigitalSwitchDuringRun and other hits are ignored.
        if (schematic && Shell.analysisKind == 0) {
            if (hit.family == kHitSchematicObject && hit.objectKind == kHitComponent) ToggleDigitalSwitchDuringRun(hit);
            return;
        }
        const bool closed = schematic && hit.family == kHitSchematicObject && hit.closed;
        if (extend) {
            // Typed text is not combined with other objects: hitting text clears the selection
            // first, and hitting something else drops the current text.
            if (hit.family == kHitTypedText) {
                ClearSelection();
                currentText = hit.object;
            } else if (currentText) {
                currentText = nullptr;
                Refresh(8);
            }
            bool nowSelected = !hit.Selected();
            SetSelectedBit(hit, nowSelected);
            if (!nowSelected) {
                RedrawChangedObject(hit, 2);
                Refresh(8);
            } else if (closed) {
                Refresh(536);
            } else {
                InvalidateObject(hit);
            }
            if (schematic) MarkObjectsForRedraw();
            // Only an object that this call has just selected starts a drag; one that was toggled
            // off does not.
            if (nowSelected && dragging) {
                trackState = 2;
                StartSelectionDrag(1, keyFlags);
            }
            return;
        }
        // Alt with a click on a wire selects that wire alone and highlights its node. It is tested
        // before the selected check, so it also works on a wire already selected.
        if (!dragging && schematic && hit.family == kHitSchematicObject && hit.objectKind == kHitWire &&
            (platform::desktop::ModifierKeys() & platform::kAltDown)) {
            ClearSelection();
            SetSelectedBit(hit, true);
            HighlightNode(hit);
            Refresh(8);
            return;
        }
        // Pressing on a selected object keeps the whole selection, so several objects can be
        // dragged together. An open in-place edit is committed before the drag starts.
        if (hit.Selected()) {
            if (dragging) {
                CommitInPlaceEdit();
                trackState = 2;
                if (currentText) StartSelectionDrag(3, 0);
                else StartSelectionDrag(1, keyFlags);
            }
            return;
        }
        // Without extend, a drag on an unselected object does nothing; a plain click has to select
        // it first.
        if (dragging) return;
        if (closed) ClearSelection();
        else SetAllSelected(0);
        if (hit.family == kHitTypedText) currentText = hit.object;
        SetSelectedBit(hit, true);
        if (closed) Refresh(536);
        else InvalidateObject(hit);
        return;
    }

    // Nothing under the point.
    if (schematic && AnalysisActive()) return;
    if (!extend) {
        if (HasSelectionBox() && Inside(selectionBox, test)) {
            if (trackState == 0) StartSelectionDrag(1, keyFlags);
            trackState = 2;
            return;
        }
        SetAllSelected(0);
    } else if (HasSelectionBox()) {
        // The first Refresh runs while selectionBox still holds the old box. Only then is the box
        // reset, and the second Refresh paints without it.
        paintMode = 4;
        Refresh(10760);
        paintMode = 0;
        selectionBox = platform::Rect{-1, -1, -1, -1};
        Refresh(24);
    }
    // The rubber band starts once per drag, as a box of zero size at the page point. A trackState
    // other than 0 means another track is already running.
    if (dragging && trackState == 0) {
        trackState = 16;
        selectionBox = platform::Rect{test.x, test.y, test.x, test.y};
        TrackRequest request;
        request.code = (flags & kDrawObjectMode) ? kTrackRubberBandObjects : kTrackRubberBand;
        request.point = point;
        request.pagePoint = test;
        BeginTrack(request);
    }
}

void CDraw::OnRButtonDown(platform::Point point) {
    // A window behind comes forward for the press, whatever the press goes on to do.
    if (frame) frame->BringToFront();
    // The press position is stored, and the capture keeps mouse messages coming when the pointer
    // leaves the window.
    buttonDown = point;
    SetCapture();
}

// Commands found in the table start an ordinary placement track with their style and kind. The
// polygon is handled apart, and any other command does nothing.
void CDraw::StartObjectTool(int command, platform::Point point, platform::Point pagePoint) {
    struct Tool {
        int command, kind, style;
    };
    static constexpr Tool tools[] = {
        {kModeLine, kGraphicLine, 7},         {kModeEllipse, kGraphicEllipse, 0x8007},
        {kModeRectangle, kGraphicRectangle, 0x8007}, {kModeDiamond, kGraphicDiamond, 0x8007},
        {kModeArc, kGraphicArc, 7},           {kModePie, kGraphicPie, 7},
    };
    for (const Tool& tool : tools)
        if (tool.command == command) {
            StartPlacementTrack(tool.style, tool.kind, point, pagePoint);
            return;
        }
    // A polygon starts at once with its first point; later clicks add the others.
    if (command == kModePolygon && trackState == 0) {
        // The track is begun and ended at once to place the first point. trackState is then set to
        // 128 again after EndTrack, so that placement stays active for the later points.
        StartPlacementTrack(7, kGraphicPolygon, point, pagePoint);
        EndTrack(kTrackEndPlacement);
        trackState = 128;
    }
}

void CDraw::StartPlacementTrack(int style, int kind, platform::Point point, platform::Point pagePoint) {
    ClearSelection();
    dragRect = platform::Rect{point.x, point.y, point.x, point.y};
    trackState = 128;
    TrackRequest request;
    // The base depends on the window type: a line in a schematic gives 7 + 0x510 = 0x517, an
    // ellipse elsewhere 0x8007 + 0x4510 = 0xC517.
    request.code = style + (drawType == kDrawSchematic ? 0x510 : 0x4510);
    request.kind = kind;
    request.point = point;
    request.rect = dragRect;
    if (drawType == kDrawSchematic) {
        request.pagePoint = pagePoint;
        MarkObjectsForRedraw();
    } else {
        request.graph = GraphAtPoint(point);
    }
    BeginTrack(request);
}

void CDraw::InvalidateObject(const HitRecord& hit) {
    paintMode = 0;
    switch (hit.family) {
    case kHitSchematicObject:
    case kHitGridText:
        // The redraw range must be set before Refresh; graphic objects and typed text are
        // refreshed without one.
        SetRedrawRange(hit);
        Refresh(5128);
        break;
    case kHitGraphicObject: Refresh(4616); break;
    case kHitTypedText: Refresh(5128); break;
    default: break;
    }
}

void CDraw::RedrawChangedObject(const HitRecord& hit, int mode) {
    if (hit.family == kHitGraphicObject) {
        RedrawGraphicObject(hit);
    } else {
        SetRedrawRange(hit);
        // paintMode is 4 for this one Refresh and must return to 0, or later paints would run in
        // the same mode.
        paintMode = 4;
        Refresh(4104);
        paintMode = 0;
    }
    if (mode == 1) {
        // In mode 1 the object is held back during one more Refresh and released directly after
        // it. The two calls must stay paired.
        KeepOutOfPainting(hit, true);
        Refresh(8);
        KeepOutOfPainting(hit, false);
    }
}

}  // namespace ob7
