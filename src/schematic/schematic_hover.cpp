// What the status bar says about the point under the mouse in a schematic: the grid
// position, and the part or node there, or which part of the window it is; the cursor
// that shows what a press does, and the cross-hair through the grid point nearest the
// mouse.
#include "schematic/schematic_view.h"

#include "circuit/node_numbering.h"
#include "foundation/string_table.h"
#include "libraries/component_def.h"
#include "platform/draw_context.h"
#include "schematic/object_bounds.h"
#include "schematic/page_tab_bar.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace ob7 {

namespace {

// The node at a grid point of a page: of a wire end or a part pin there; -1 none.
int NodeAtPoint(const CircuitDocument& doc, int page, int32_t x, int32_t y)
{
    for (const auto& o : doc.objects) {
        if (o->page != page || o->pinNodes.empty())
            continue;
        if (o->kind == OK_WIRE) {
            if ((o->coords[0] == x && o->coords[1] == y) || (o->coords[2] == x && o->coords[3] == y))
                return o->pinNodes[0];
        } else if (o->kind == OK_COMPONENT && o->def) {
            for (int pin = 0; pin < o->def->PinCount() && pin < static_cast<int>(o->pinNodes.size()); ++pin) {
                int32_t px = 0, py = 0;
                GetPinPosition(*o, pin, px, py);
                if (px == x && py == y)
                    return o->pinNodes[static_cast<size_t>(pin)];
            }
        }
    }
    return -1;
}

// " Node= n" and the node-name texts and flags of the node, each text once.
std::string NodeText(const CircuitDocument& doc, int node)
{
    std::string text = " Node= " + std::to_string(node) + " ";
    std::set<std::string> shown;
    bool first = true;
    for (const auto& t : doc.gridTexts) {
        if (!(t->textFlags & (GT_FLAG | GT_NODE_NAME)) || t->text.empty())
            continue;
        if (NodeAtPoint(doc, t->page, t->x, t->y) != node || !shown.insert(t->text).second)
            continue;
        if (!first)
            text += " ";
        text += t->text;
        first = false;
    }
    return text;
}

}  // namespace

std::string CCirDraw::HintForCursor()
{
    constexpr int kTextArea = 17886, kDrawingArea = 17887, kSplitter = 17889, kScrollBar = 17894;
    constexpr int kTabBar = 12363, kFirstTabButton = 19200;
    if (!IsCreated() || !IsVisible())
        return {};
    const platform::Point mouse = platform::Window::CursorPos();
    // The mouse in a window's client pixels, when it lies on the shown window.
    auto at = [&mouse](const platform::Window& w, platform::Point& p) {
        if (!w.IsCreated() || !w.IsVisible())
            return false;
        const platform::Point origin = w.ClientToScreen({0, 0});
        const platform::Rect r = w.ClientRect();
        p = {mouse.x - origin.x, mouse.y - origin.y};
        return p.x >= 0 && p.y >= 0 && p.x < r.Width() && p.y < r.Height();
    };
    auto text = [](int id) {
        const char* prompt = FindResString(id);
        return std::string(prompt ? prompt : "");
    };
    platform::Point p;
    if (!at(*this, p))
        return {};
    platform::Point local;
    if (at(textArea, local))
        return text(kTextArea);
    for (int pane = 0; pane < 4; ++pane) {
        if (at(hScrollBars[pane], local) || at(vScrollBars[pane], local))
            return text(kScrollBar);
        if (const auto& bar = tabBars[static_cast<size_t>(pane)]; bar && at(*bar, local)) {
            const int button = bar->ButtonAt(local);
            return text(button ? kFirstTabButton + button - 1 : kTabBar);
        }
    }
    if (SplitHitTest(p))
        return text(kSplitter);
    return PaneFromPoint(p) >= 0 ? text(kDrawingArea) : std::string();
}

bool CCirDraw::BuildHoverText(std::string& track, std::string& information)
{
    track.clear();
    information.clear();
    if (!IsCreated() || !IsVisible() || !document)
        return false;
    const platform::Point origin = ClientToScreen({0, 0});
    const platform::Point mouse = platform::Window::CursorPos();
    const platform::Point p{mouse.x - origin.x, mouse.y - origin.y};
    const int pane = PaneFromPoint(p);
    if (pane < 0 || IsTextPane(pane))
        return false;
    const PageRecord* record = PanePageRecord(pane);
    if (!record)
        return false;
    const platform::Rect r = PaneRect(pane);
    const platform::Point pixel{p.x - r.left, p.y - r.top};
    const platform::Point grid = PixelToGrid(pane, pixel);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Grid %d,%d", grid.x, grid.y);
    track = buffer;

    // The element under the pointer, the topmost first: node labels, then the objects in
    // reverse drawing order.
    const int page = panePage[pane];
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const Point32 world{static_cast<int32_t>(std::lround(pixel.x * s + record->scrollX[pane])),
                        static_cast<int32_t>(std::lround(pixel.y * s + record->scrollY[pane]))};
    for (const auto& t : document->gridTexts) {
        if (t->page != page || !(t->textFlags & GT_NODE_NAME))
            continue;
        const Rect32 b = GridTextBounds(*t);
        if (world.x < b.left || world.x >= b.right || world.y < b.top || world.y >= b.bottom)
            continue;
        const int node = NodeAtPoint(*document, page, t->x, t->y);
        if (node >= 0)
            information = NodeText(*document, node);
        return true;
    }
    for (auto it = document->objects.rbegin(); it != document->objects.rend(); ++it) {
        const CircuitObject& o = **it;
        if (o.page != page || !ObjectHitTest(o, world))
            continue;
        if (o.kind == OK_COMPONENT && !o.pinNodes.empty() && o.def) {
            if (!o.def->memo.empty())
                information = o.def->memo + ":";
            for (const AttrNode& a : o.attrs)
                if (a.id == ATTR_PART) {
                    information += a.value;
                    break;
                }
            information += " " + o.def->name + " ";
            return true;
        }
        if (o.kind == OK_WIRE && !o.pinNodes.empty() && o.pinNodes[0] >= 0) {
            information = NodeText(*document, o.pinNodes[0]);
            return true;
        }
        if (o.kind != OK_COMPONENT || !o.pinNodes.empty())
            return true;
    }
    return true;
}

platform::Cursor CCirDraw::CursorForPoint(platform::Point p, int keyFlags) const
{
    if (Shell.runInProgress && Shell.activeViewProbeMode)
        return platform::Cursor::Wait;
    switch (SplitHitTest(p)) {
    case kSplitBoth: return platform::Cursor::SizeAll;
    case kSplitVertical: return platform::Cursor::SizeWE;
    case kSplitHorizontal: return platform::Cursor::SizeNS;
    default: break;
    }
    if (Shell.analysisKind != -1 || PaneFromPoint(p) < 0)
        return platform::Cursor::Arrow;
    if (keyFlags & (platform::kMouseShift | platform::kMouseCtrl))
        return platform::Cursor::Arrow;
    switch (currentMode) {
    case kModeText: return platform::Cursor::IBeam;
    case kModeComponentHelp: return platform::Cursor::Hand;
    case kModeSelect:
    case 0: return platform::Cursor::Arrow;
    default: return platform::Cursor::Cross;
    }
}

void CCirDraw::MoveCrosshair(platform::Point p)
{
    const int pane = (viewOptions & kViewCrossHair) ? PaneFromPoint(p) : -1;
    platform::Point at{};
    if (pane >= 0 && !IsTextPane(pane)) {
        // Through the grid point nearest the mouse.
        const platform::Rect r = PaneRect(pane);
        const platform::Point grid = PixelToGrid(pane, {p.x - r.left, p.y - r.top});
        const platform::Point pixel = GridToPixel(pane, grid.x, grid.y);
        at = {pixel.x + r.left, pixel.y + r.top};
    }
    if (pane == crosshairPane_ && (pane < 0 || at == crosshairPoint_))
        return;
    InvalidateCrosshair();
    crosshairPane_ = IsTextPane(pane) ? -1 : pane;
    crosshairPoint_ = at;
    InvalidateCrosshair();
}

void CCirDraw::InvalidateCrosshair()
{
    if (crosshairPane_ < 0)
        return;
    const platform::Rect r = PaneRect(crosshairPane_);
    Invalidate({r.left, crosshairPoint_.y - 1, r.right, crosshairPoint_.y + 2});
    Invalidate({crosshairPoint_.x - 1, r.top, crosshairPoint_.x + 2, r.bottom});
}

void CCirDraw::PaintCrosshair(platform::DrawContext& dc)
{
    if (crosshairPane_ < 0 || !(viewOptions & kViewCrossHair) || !IsPaneVisible(crosshairPane_))
        return;
    const platform::Rect r = PaneRect(crosshairPane_);
    CDrawContext context(&dc);
    // Slot 64 (slot 15 when it is the colour of slot 0) combined with the background as
    // an exclusive or, so that the lines show on any background.
    platform::Color pen = SlotPen(context, 64).color;
    if (pen == SlotPen(context, 0).color)
        pen = SlotPen(context, 15).color;
    const platform::Color background = document ? SlotPen(context, document->appearance.background).color : 0;
    platform::Color colour = (pen ^ background) & 0xffffff;
    if (colour == background)
        colour = ~background & 0xffffff;
    dc.ClipToRect(r);
    dc.SetPen(platform::Pen::Solid(colour));
    dc.MoveTo({r.left, crosshairPoint_.y});
    dc.LineTo({r.right, crosshairPoint_.y});
    dc.MoveTo({crosshairPoint_.x, r.top});
    dc.LineTo({crosshairPoint_.x, r.bottom});
    dc.ResetClip();
}

}  // namespace ob7
