/*
 * Turns mouse input in an analysis window into cursor moves, zoom boxes and pans, and supplies
 * text helpers for slopes, scales and fitted labels. A press picks the curve and the gesture,
 * moves update the zoom box or the cursor, and the release ends the drag and calls the virtual
 * operation that a plot view overrides. The press point, the press flags and the two drag flags
 * carry the gesture from one event to the next.
 */
#include "plots/analysis_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/numbers.h"
#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "ui/framework/draw_context.h"
#include "plots/graph_record.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

int AnalysisFlags[3] = {kViewHorizontalGrids | kViewVerticalGrids, kViewHorizontalGrids | kViewVerticalGrids,
                         kViewHorizontalGrids | kViewVerticalGrids};
int AnalysisPlusMark[3] = {0, 0, 0};
int AnalysisHorizontalCursor[3] = {0, 0, 0};

// The title and placement are read while the native window still exists; Destroy removes it and
// leaves this object with the saved values.
void CANFrame::CloseKeepFrame() {
    closed = 1;
    closedTitle = GetTitle();
    placement = GetTopFramePlacement(*this);
    placementSet = true;
    Destroy();
}

void CANFrame::CloseBoxKeepsFrame() {
    if (Shell.digitalPathDialogOpen) return;
    CloseKeepFrame();
}

CANDraw::CANDraw() { currentMode = kModeSelect; }

std::string CANDraw::ExpandTitleMacros(const std::string& text, bool) {
    return titleSource ? ExpandBaseTitleMacros(text, titleSource()) : text;
}

CANDraw::~CANDraw() { ClearUndoList(); }

bool CANDraw::InputBlocked() const { return RunActive(); }

// A running drag gives -1, which matches no mode. Otherwise Ctrl in Cursor mode on a plot view
// gives Scale, even with Shift held as well, and Shift alone gives Select.
int CANDraw::ModeForKeys(int mouseFlags) const {
    if (CaptureWindow() == this && (zoomDrag_ || panDrag_)) return -1;
    if (mouseFlags & (platform::kMouseShift | platform::kMouseCtrl)) {
        // Ctrl in Cursor mode of a plot view gives Scale; otherwise the keys select.
        if ((mouseFlags & platform::kMouseCtrl) && IsPlotView() && currentMode == kModeCursor) return kModeScale;
        return kModeSelect;
    }
    return currentMode;
}

void CANDraw::SetMode(int mode) {
    if (mode == kModeCursor && IsPlotView() && !HasGraphs()) return;  // nothing to put cursors on
    CDraw::SetMode(mode);
    if (IsCreated()) Invalidate();
}

void CANDraw::OnMouse(const platform::MouseEvent& event) {
    using platform::MouseAction;
    // The base class and OnRButtonDown receive the event even while a run draws or no graph
    // exists; only the gestures below are held back.
    CDraw::OnMouse(event);
    if (event.action == MouseAction::RightDown) OnRButtonDown(event.point);
    if (InputBlocked() || !HasGraphs()) return;
    switch (event.action) {
    case MouseAction::LeftDown:
    case MouseAction::RightDown: {
        // A right-button drag pans, and the pan opens its own scale undo step: a click
        // that moves nothing leaves the last step as it was.
        SetFocus();
        if (IsPlotView()) {
            int hit = GraphIndexAtPoint(event.point);
            if (hit >= 0 && hit != currentCurve) SelectCurve(hit);
        }
        pressPoint_ = event.point;
        pressFlags_ = event.flags;
        lastMovePoint_ = event.point;
        int mode = ModeForKeys(event.flags);
        // In Cursor mode a plain right press moves a cursor instead. With Shift held ModeForKeys
        // returns Select, so the same press pans.
        if (event.action == MouseAction::RightDown && mode != kModeCursor) {
            panDrag_ = true;
            SetCapture();
            return;
        }
        if (mode == kModeScale) {
            scaleCurve = GraphIndexAtPoint(event.point);
            if (scaleCurve >= 0) {
                zoomDrag_ = true;
                SetCapture();
            } else {
                // GraphIndexAtPoint gives -1 outside the graphs; scaleCurve goes back to 0 so that
                // it stays usable as a curve index.
                scaleCurve = 0;
            }
        } else if (mode == kModeCursor) {
            MoveCursorToPoint(event.flags, event.point);
        }
        break;
    }
    case MouseAction::Move:
        // The press stores its own point in lastMovePoint_, so a move event without real movement
        // draws no zoom box.
        if ((event.flags & platform::kLeftButton) && event.point == lastMovePoint_) return;
        if (zoomDrag_ && (event.flags & platform::kLeftButton)) DrawZoomBand(event.point);
        // The flags of the press decide, not those of the move: a drag begun with Shift leaves the
        // cursors alone even if Shift is let go on the way.
        if (currentMode == kModeCursor && !zoomDrag_ && !panDrag_ && !(pressFlags_ & platform::kMouseShift) &&
            (event.flags & (platform::kLeftButton | platform::kRightButton)))
            MoveCursorToPoint(event.flags, event.point);
        lastMovePoint_ = event.point;
        break;
    case MouseAction::LeftUp:
    case MouseAction::RightUp:
        if (zoomDrag_ && event.action == MouseAction::LeftUp) {
            // The box has to go before the zoom changes the picture, because drawing it again
            // removes it only over the pixels it was drawn on. A release at the press point zooms
            // nothing.
            EraseZoomBand();
            zoomDrag_ = false;
            ReleaseCapture();
            if (event.point != pressPoint_) ZoomToRectangle(scaleCurve, pressPoint_, event.point);
        } else if (panDrag_ && event.action == MouseAction::RightUp) {
            panDrag_ = false;
            ReleaseCapture();
            PanByDrag(pressPoint_, event.point);
        }
        break;
    default:
        break;
    }
}

void CANDraw::DisableObjectModes() {
    for (int id : {kModeText, kModeLine, kModeEllipse, kModeRectangle, kModeDiamond, kModeArc, kModePie,
                   kModeHorizontalTag, kModeVerticalTag, kModePointTag, kModeGraphics, kModePicture, kModePolygon})
        OnUpdate(id, [](platform::CommandUI& ui) {
            ui.Enable(false);
            ui.SetCheck(0);
        });
}

// The far corner is kept inside the pane, and the right and bottom edges lie one past the last
// pixel. With limits 10 to 110 and a press at x = 20, a pointer at 150 is clamped to 109 and the
// box spans 20 to 110. The old box is erased first, while zoomBand_ still holds the rectangle last
// drawn.
void CANDraw::DrawZoomBand(platform::Point to) {
    EraseZoomBand();
    const platform::Rect limits = ZoomBoxLimits(scaleCurve);
    if (!limits.IsEmpty()) {
        to.x = std::clamp(to.x, limits.left, limits.right - 1);
        to.y = std::clamp(to.y, limits.top, limits.bottom - 1);
    }
    zoomBand_ = {std::min(pressPoint_.x, to.x), std::min(pressPoint_.y, to.y), std::max(pressPoint_.x, to.x) + 1,
                 std::max(pressPoint_.y, to.y) + 1};
    if (std::unique_ptr<platform::DrawContext> dc = IsCreated() ? GetDC() : nullptr) {
        dc->DrawFocusRect(zoomBand_);
        zoomBandShown_ = true;
    }
}

void CANDraw::EraseZoomBand() {
    if (!zoomBandShown_) return;
    zoomBandShown_ = false;
    if (std::unique_ptr<platform::DrawContext> dc = IsCreated() ? GetDC() : nullptr) dc->DrawFocusRect(zoomBand_);
}

void CANDraw::OnKeyDown(const platform::KeyEvent& event) {
    if (event.key == platform::key::kEscape) SetMode(kModeSelect);
}

// Method 0 is the plain slope dY / dX, method 1 the change per octave and any other the change per
// decade. From A = 100, B = 0 to A = 10000, B = -40 the ratio is 100 and d is 2, so a decade gives
// -20; an octave divides by 2 / 0.301 = 6.64 and gives about -6.02.
std::string CANDraw::SlopeText(double leftA, double rightA, double leftB, double rightB, bool sameAxis, int method) {
    double slope;
    if (sameAxis) {
        slope = 1.0;
    } else {
        double dX = rightA - leftA, dY = rightB - leftB;
        if (method == 0) {
            if (dX == 0) return "INF";
            slope = dY == dX ? 1.0 : dY / dX;
        } else {
            if (leftA == 0) return "INF";
            double ratio = rightA / leftA;
            double d = ratio == 0 ? 0 : std::log10(std::fabs(ratio));
            slope = method == 1 ? dY / (d / std::log10(2.0)) : dY / d;
        }
    }
    return FormatNumberText(slope, 3, 'E', kNumLowerCase | kNumTidyExponent);
}

std::string CANDraw::DrawFittedText(CDrawContext& dc, const std::string& text, platform::Rect rect, int format) {
    platform::DrawContext& d = *dc.Dc();
    std::string shown = d.TextExtent(text).cx > rect.Width() ? "#" : text;
    if (d.Kind() == platform::DeviceKind::Printer && (format & platform::kDtRight)) {
        // A page shows what lay under the box: clear the part left of the text.
        platform::Rect left = rect;
        left.right = rect.right - d.TextExtent(shown).cx;
        d.FillRect(left, platform::Brush::Solid(platform::Rgb(255, 255, 255)));
    }
    // kDtNoPrefix draws an ampersand as itself instead of underlining the letter after it.
    d.DrawText(shown, rect, format | platform::kDtSingleLine | platform::kDtNoPrefix);
    return shown;
}

// Returns one of the two values with its sign, or their distance when the rounded magnitudes
// differ by more than 3 decades: 0.001 and 1000 round to -3 and 3 and give 999.999. For 200 and 50
// the logarithms are 2.30 and 1.70, so 200 is returned. Zero counts as logarithm 0, and the extra
// zero tests pick the other value: 0.01 with 0 gives 0.01 in either order.
double CANDraw::ScaleReference(double a, double b) {
    double da = a == 0 ? 0 : std::log10(std::fabs(a));
    double db = b == 0 ? 0 : std::log10(std::fabs(b));
    if (std::fabs(std::round(da) - std::round(db)) > 3) return std::fabs(b - a);
    if ((da > db && da != 0) || db == 0) return a;
    return b;
}

}  // namespace ob7
