#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "circuit/views/circuit_window.h"
#include "libraries/component_def.h"
#include "libraries/shape_edit.h"
#include "platform/draw_context.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace ob7 {

namespace {

// Scales in world units per pixel, from the most zoomed-out to the most zoomed-in.
constexpr double kZoomTable[9] = {8.0, 4.0, 8.0 / 3.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5, 0.25};
// A fitted page is never magnified beyond this entry (two pixels a drawing unit).
constexpr int kFitZoomLimit = 7;
// Pixels kept free around a fitted drawing.
constexpr int kFitMargin = 16;
// Every scroll range ends this far past the drawing (world units).
constexpr int kScrollSlack = 1600;
// One wheel notch or scroll-bar line (world units).
constexpr int kScrollLine = 48;

// The entry of a scale in the zoom table, by its hundredths; the entry of 1.0 when none.
int ZoomIndex(double scale)
{
    for (int i = 0; i < 9; ++i)
        if (static_cast<long>(kZoomTable[i] * 100) == static_cast<long>(scale * 100))
            return i;
    return 5;
}

void Widen(Rect32& r, bool& any, int32_t x, int32_t y)
{
    if (!any) {
        r = {x, y, x, y};
        any = true;
        return;
    }
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x);
    r.bottom = std::max(r.bottom, y);
}

}  // namespace

bool PageDrawingExtents(const CircuitDocument& doc, int page, Rect32& extents)
{
    bool any = false;
    for (const auto& o : doc.objects) {
        if (o->page != page)
            continue;
        if (o->kind == OK_COMPONENT) {
            const int32_t x = o->coords[0] * 8, y = o->coords[1] * 8;
            Widen(extents, any, x, y);
            const Shape* shape = o->def ? o->def->shape : nullptr;
            if (shape && shape != AutoMacroShape) {
                const Rect32& b = shape->box;
                for (Point32 corner : {Point32{b.left, b.top}, Point32{b.right, b.bottom}}) {
                    Point32 p = OrientAndOffsetPoint(o->rotation, corner.x, corner.y, x, y);
                    Widen(extents, any, p.x, p.y);
                }
            }
            for (int pin = 0; o->def && pin < o->def->PinCount(); ++pin) {
                int32_t px = 0, py = 0;
                GetPinPosition(*o, pin, px, py);
                Widen(extents, any, px * 8, py * 8);
            }
        } else {
            Widen(extents, any, o->coords[0] * 8, o->coords[1] * 8);
            Widen(extents, any, o->coords[2] * 8, o->coords[3] * 8);
        }
    }
    for (const auto& t : doc.gridTexts)
        if (t->page == page) {
            // Room for a line of text right of and below the anchor.
            Widen(extents, any, t->x * 8, t->y * 8);
            Widen(extents, any, t->x * 8 + 8 * static_cast<int32_t>(t->text.size()), t->y * 8 + 16);
        }
    return any;
}

CCirDraw::CCirDraw()
{
    drawType = kDrawSchematic;
}

void CCirDraw::OnDocumentShown()
{
    if (textArea.IsCreated())
        textArea.Show(false);
    if (!document)
        return;
    if (document->pages.empty()) {
        document->pages.emplace_back();
        document->pages.back().name = "Page 1";
    }
    for (int& page : panePage)
        page = 0;
    NumberSchematicNodes(*document, true);
    const platform::Rect pane = PaneRect(activePane);
    keepFitted_ = true;
    if (pane.right - pane.left > 0 && pane.bottom - pane.top > 0)
        FitPageToPane(activePane);
    Invalidate();
}

void CCirDraw::OnSize(int width, int height)
{
    if (textArea.IsCreated() && textArea.IsVisible())
        textArea.Show(false);
    if (keepFitted_ && width > 0 && height > 0) {
        FitPageToPane(activePane);
        Invalidate();
    }
}

platform::Rect CCirDraw::PaneRect(int pane) const
{
    // Without splits only the bottom-right pane exists and takes the client area.
    return pane == kMainPane ? ClientRect() : platform::Rect{};
}

void CCirDraw::FitPageToPane(int pane)
{
    if (!document || pane < 0 || pane > 3)
        return;
    const int page = panePage[pane];
    if (page < 0 || page >= static_cast<int>(document->pages.size()))
        return;
    PageRecord& record = document->pages[static_cast<size_t>(page)];
    const platform::Rect r = PaneRect(pane);
    const int w = std::max(1, r.right - r.left - 2 * kFitMargin), h = std::max(1, r.bottom - r.top - 2 * kFitMargin);
    Rect32 e;
    if (!PageDrawingExtents(*document, page, e)) {
        record.zoom[pane] = 1.0;
        record.scrollX[pane] = record.scrollY[pane] = 0;
        return;
    }
    int chosen = 0;
    for (int i = kFitZoomLimit; i >= 0; --i)
        if ((e.right - e.left) / kZoomTable[i] <= w && (e.bottom - e.top) / kZoomTable[i] <= h) {
            chosen = i;
            break;
        }
    const double s = kZoomTable[chosen];
    record.zoom[pane] = s;
    const int32_t cx = e.left + (e.right - e.left) / 2, cy = e.top + (e.bottom - e.top) / 2;
    record.scrollX[pane] = std::clamp(cx - static_cast<int32_t>(s * 0.5 * (r.right - r.left)), 0,
                                      e.right + kScrollSlack);
    record.scrollY[pane] = std::clamp(cy - static_cast<int32_t>(s * 0.5 * (r.bottom - r.top)), 0,
                                      e.bottom + kScrollSlack);
}

PageRecord* CCirDraw::PanePageRecord(int pane)
{
    if (!document || pane < 0 || pane > 3)
        return nullptr;
    const int page = panePage[pane];
    if (page < 0 || page >= static_cast<int>(document->pages.size()))
        return nullptr;
    return &document->pages[static_cast<size_t>(page)];
}

bool CCirDraw::ScrollPane(int pane, int32_t h, int32_t v)
{
    PageRecord* record = PanePageRecord(pane);
    if (!record)
        return false;
    Rect32 e;
    if (!PageDrawingExtents(*document, panePage[pane], e))
        e = {};
    if (h == -1)
        h = record->scrollX[pane];
    if (v == -1)
        v = record->scrollY[pane];
    h = std::clamp(h, 0, std::max(0, e.right) + kScrollSlack);
    v = std::clamp(v, 0, std::max(0, e.bottom) + kScrollSlack);
    if (h == record->scrollX[pane] && v == record->scrollY[pane])
        return false;
    keepFitted_ = false;
    record->scrollX[pane] = h;
    record->scrollY[pane] = v;
    Invalidate(PaneRect(pane));
    return true;
}

void CCirDraw::ZoomStep(int command)
{
    const int pane = activePane;
    PageRecord* record = PanePageRecord(pane);
    const platform::Rect r = PaneRect(pane);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!record || w <= 0 || h <= 0)
        return;
    const double old = record->zoom[pane];
    const int index = std::clamp(ZoomIndex(old) + (command == kCmdZoomIn ? 1 : -1), 0, 8);
    const double scale = kZoomTable[index];
    if (scale == old)
        return;
    // The centre of the part of the drawing the pane shows stays in the centre.
    Rect32 shown{record->scrollX[pane], record->scrollY[pane], record->scrollX[pane] + static_cast<int32_t>(w * old),
                 record->scrollY[pane] + static_cast<int32_t>(h * old)};
    Rect32 e;
    if (PageDrawingExtents(*document, panePage[pane], e)) {
        shown.left = std::max(shown.left, e.left);
        shown.top = std::max(shown.top, e.top);
        shown.right = std::min(shown.right, e.right);
        shown.bottom = std::min(shown.bottom, e.bottom);
    }
    const int32_t cx = std::max(0, shown.left + (shown.right - shown.left) / 2);
    const int32_t cy = std::max(0, shown.top + (shown.bottom - shown.top) / 2);
    keepFitted_ = false;
    record->zoom[pane] = scale;
    record->scrollX[pane] = std::max(0, cx - static_cast<int32_t>(scale * 0.5 * w));
    record->scrollY[pane] = std::max(0, cy - static_cast<int32_t>(scale * 0.5 * h));
    lastZoom = scale;
    SetModified(1);
    Invalidate();
}

void CCirDraw::OnMouse(const platform::MouseEvent& event)
{
    if (ValueTextMouse(event))
        return;
    if (event.action != platform::MouseAction::Wheel) {
        CCTDraw::OnMouse(event);
        return;
    }
    if (event.flags & platform::kMouseCtrl) {
        ZoomStep(event.wheelDelta >= 0 ? kCmdZoomOut : kCmdZoomIn);
        return;
    }
    if (const PageRecord* record = PanePageRecord(activePane))
        ScrollPane(activePane, -1, record->scrollY[activePane] + (event.wheelDelta > 0 ? -kScrollLine : kScrollLine));
}

void CCirDraw::OnPaint(platform::DrawContext& dc)
{
    if (!document)
        return;
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    PaintPane(context, activePane);
}

void InstallSchematicView()
{
    SetSchematicViewMaker([]() -> std::unique_ptr<CCTDraw> { return std::make_unique<CCirDraw>(); });
}

}  // namespace ob7
