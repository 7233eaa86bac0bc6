// The panes of a schematic window: up to four, cut by a vertical and a horizontal split
// bar, each with its own scroll bars and page tab bar beside it, and the text area shown
// in at most one of them.
#include "schematic/schematic_view.h"

#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "schematic/page_tab_bar.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

#include <algorithm>
#include <cmath>

namespace ob7 {

namespace {

constexpr int kBarWidth = 5;        // a split bar
constexpr int kSplitBoxWidth = 4;
constexpr int kFirstHScrollId = 12351, kFirstVScrollId = 12355, kFirstTabBarId = 12363;
constexpr int kScrollSlack = 1600;  // every scroll range ends this far past the drawing

int Sb() { return platform::desktop::ScrollBarWidth(); }

bool Empty(const platform::Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The right and bottom edges lie outside, so a point on the first pixel of a split bar or scroll
// bar never counts as part of the pane before it.
bool InsidePane(const platform::Rect& r, platform::Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A split position as the panes use it: one too close to the far edge lies beyond it.
int Effective(int split, int size) { return split > size - Sb() - kBarWidth ? size + 1 : split; }

// Where a requested split position is stored.
int Stored(int v, int size)
{
    // Positions near either end snap to it. With a 17 pixel scroll bar and a size of 800, a
    // request of 30 is stored as 0 and one of 780 as 1600, while 400 stays 400.
    if (v < 2 * Sb())
        return 0;
    // Twice the size, not the size itself, keeps the split beyond the far edge while the window
    // grows: 1600 stored at a size of 800 is still beyond it for Effective up to a size of 1621.
    if (v > size - 2 * Sb())
        return 2 * size;
    return v;
}

}  // namespace

// Panes are numbered counter-clockwise from the upper right: 0 upper right, 1 upper left, 2 lower
// left, 3 lower right. The rectangle is the drawing area alone, without the strips for the bars to
// its right and below. An empty one means the pane is hidden, and IsPaneVisible and the layout go
// by that. It is worked out from the splits and the client size at each call, so no stored copy
// can go stale.
platform::Rect CCirDraw::PaneRect(int pane) const
{
    const platform::Rect client = ClientRect();
    const int w = client.Width(), h = client.Height();
    if (w <= 0 || h <= 0 || pane < 0 || pane > 3)
        return {};
    // Each of a and b is 0 for a split at the near edge, size + 1 for one past the far edge, else
    // the first pixel of the bar. The + 1 makes both ways of reaching the window's edge agree: at
    // a width of 800 and a 17 pixel scroll bar, pane 1 ends at 801 - 17 = 784 and pane 3 at 800 -
    // 17 + 1 = 784.
    const int a = Effective(splitX, w), b = Effective(splitY, h), sb = Sb();
    const int right = a == 0 ? 0 : a + kBarWidth, below = b == 0 ? 0 : b + kBarWidth;
    platform::Rect r;
    // With both splits at 0 only pane 3 passes its test, and it fills the window. With a past the
    // right edge only panes 1 and 2 can remain, with b past the bottom only 0 and 1.
    switch (pane) {
    case 0:
        if (a < w && b != 0)
            r = {right, 0, w - sb + 1, b - sb};
        break;
    case 1:
        if (a != 0 && b != 0)
            r = {0, 0, a - sb, b - sb};
        break;
    case 2:
        if (a != 0 && b < h)
            r = {0, below, a - sb, h - sb + 1};
        break;
    case 3:
        if (a < w && b < h)
            r = {right, below, w - sb + 1, h - sb + 1};
        break;
    }
    // In a small window the subtractions can leave a right edge before the left one; such a
    // rectangle is returned as the plain empty one.
    return Empty(r) ? platform::Rect{} : r;
}

bool CCirDraw::IsPaneVisible(int pane) const { return pane >= 0 && pane <= 3 && !Empty(PaneRect(pane)); }

// activePane can name a pane that a split has hidden since, so it is checked at each call and the
// lowest visible pane stands in for it. Callers must expect -1, as no pane is left in a very small
// window.
int CCirDraw::GetActivePane() const
{
    if (IsPaneVisible(activePane))
        return activePane;
    for (int pane = 0; pane < 4; ++pane)
        if (IsPaneVisible(pane))
            return pane;
    return -1;
}

int CCirDraw::PaneFromPoint(platform::Point p) const
{
    for (int pane = 0; pane < 4; ++pane) {
        const platform::Rect r = PaneRect(pane);
        if (!Empty(r) && InsidePane(r, p))
            return pane;
    }
    return -1;
}

// Finds the pane that reaches the lower right corner of the window, whose strips share their room
// with the split boxes. The order of the list matters: pane 3 is there whenever it is visible,
// pane 2 takes its place when the vertical split is past the right edge, pane 0 when the
// horizontal one is past the bottom, and pane 1 only when it is alone.
int CCirDraw::CornerPane() const
{
    for (int pane : {3, 2, 0, 1})
        if (IsPaneVisible(pane))
            return pane;
    return -1;
}

// Only the two numbers change here. The child windows follow at the next LayoutPaneWindows, and
// the document learns of them from KeepPaneSettings.
void CCirDraw::SetSplitPositions(int x, int y)
{
    const platform::Rect client = ClientRect();
    splitX = Stored(x, client.Width());
    splitY = Stored(y, client.Height());
}

// Brings the child windows in line with splitX, splitY and textPane, so it has to run after a
// change to one of them or to the window's size. The first run creates the bars of all four panes,
// hidden ones too, and later runs only move, show and hide them.
void CCirDraw::LayoutPaneWindows(bool repaint)
{
    if (!IsCreated())
        return;
    // A pane a split or the text area uncovers shows its page as it was last seen there,
    // or fitted.
    FitPanesWithoutView();
    const platform::Rect client = ClientRect();
    const int w = client.Width(), h = client.Height(), sb = Sb();
    const int a = Effective(splitX, w), b = Effective(splitY, h);
    const int corner = CornerPane();
    for (int pane = 0; pane < 4; ++pane) {
        platform::ScrollBarWindow& hBar = hScrollBars[pane];
        platform::ScrollBarWindow& vBar = vScrollBars[pane];
        if (!hBar.IsCreated()) {
            hBar.CreateBar(this, {}, platform::ScrollBarKind::Horizontal, kFirstHScrollId + pane);
            vBar.CreateBar(this, {}, platform::ScrollBarKind::Vertical, kFirstVScrollId + pane);
            tabBars[static_cast<size_t>(pane)] = std::make_unique<CPageTabBar>(*this, pane);
            tabBars[static_cast<size_t>(pane)]->Create(this, {}, platform::kVisible, kFirstTabBarId + pane);
        }
        CPageTabBar& tabs = *tabBars[static_cast<size_t>(pane)];
        const platform::Rect r = PaneRect(pane);
        if (Empty(r)) {
            hBar.Show(false);
            vBar.Show(false);
            tabs.Show(false);
            continue;
        }
        // The strip below the pane: the tab bar, then the horizontal scroll bar; the
        // corner pane leaves room for the split boxes.
        int left = r.left, right = r.right;
        // A split box takes four pixels at the end where its split went: the left end when a is 0,
        // the right end when a is past the edge. Five are kept free, which leaves a pixel between
        // box and bar.
        if (pane == corner && a == 0)
            left += kBarWidth;
        if (pane == corner && a > w)
            right -= kBarWidth;
        const int paneWidth = right - left;
        // Until the user sizes it, a bar is as wide as its tabs, up to half the pane.
        if (paneTabWidth[pane] <= 0)
            paneTabWidth[pane] = std::min(tabs.NaturalWidth(), paneWidth / 2);
        // The scroll bar keeps at least two button widths, at the cost of the tabs: in a pane 300
        // wide with tabs set to 280 and sb 17, it gets 34 and the tabs 266. paneTabWidth still
        // says 280, so the tabs regain their width when the pane grows. A pane narrower than 34 is
        // halved between the two.
        int barWidth = std::max(paneWidth - paneTabWidth[pane], 2 * sb);
        if (paneWidth < 2 * sb)
            barWidth = paneWidth / 2;
        const int tabWidth = paneWidth - barWidth;
        tabs.Move({left, r.bottom, left + tabWidth, r.bottom + sb});
        tabs.Show(tabWidth > 0);
        if (tabWidth > 0 && repaint)
            tabs.Invalidate();
        hBar.Move({left + tabWidth, r.bottom, right, r.bottom + sb});
        hBar.Show(true);
        // The scroll bar right of the pane.
        int top = r.top - 1, bottom = r.bottom + 1;
        if (pane == corner && b == 0)
            top += kBarWidth;
        if (pane == corner && b > h)
            bottom -= kBarWidth;
        vBar.Move({r.right, top, r.right + sb, bottom});
        vBar.Show(true);
    }
    // Before the text area moves, so that its new size goes to its new bars.
    ConnectPaneScrollBars();
    if (textArea.IsCreated()) {
        // The low twelve bits of textPane are a pane number and kNoTextPane is a flag beside them,
        // so the number is kept while the text area is hidden.
        const int pane = textPane & 0xfff;
        const bool shown = !(textPane & kNoTextPane) && IsPaneVisible(pane);
        if (shown)
            textArea.Move(PaneRect(pane));
        textArea.Show(shown);
    }
    if (repaint)
        Invalidate();
}

// Gives each pair of scroll bars its one listener: the text area in the pane that shows it,
// OnPaneScroll in the others. It has to run again when the text area changes panes, or the bars
// would go on scrolling what the pane showed before.
void CCirDraw::ConnectPaneScrollBars()
{
    bool textShown = false;
    for (int pane = 0; pane < 4; ++pane) {
        if (IsTextPane(pane) && IsPaneVisible(pane) && textArea.IsCreated()) {
            textArea.UseScrollBars(&hScrollBars[pane], &vScrollBars[pane]);
            textShown = true;
            continue;
        }
        // The pane number is captured by value, since the loop variable is gone by the time the
        // user scrolls.
        hScrollBars[pane].onScroll = [this, pane](platform::ScrollCode code, int position) {
            OnPaneScroll(pane, platform::ScrollBarKind::Horizontal, code, position);
        };
        vScrollBars[pane].onScroll = [this, pane](platform::ScrollCode code, int position) {
            OnPaneScroll(pane, platform::ScrollBarKind::Vertical, code, position);
        };
    }
    if (!textShown)
        textArea.UseScrollBars(nullptr, nullptr);
}

int CCirDraw::SplitHitTest(platform::Point p) const
{
    const platform::Rect client = ClientRect();
    const int w = client.Width(), h = client.Height(), sb = Sb();
    if (w <= 0 || h <= 0)
        return 0;
    const int a = Effective(splitX, w), b = Effective(splitY, h);
    const bool vertical = a > 0 && a < w, horizontal = b > 0 && b < h;
    auto within = [](int v, int from, int to) { return v >= from && v <= to; };
    // The crossing is tested first, because its points also lie on one of the bars and would
    // otherwise move that bar alone. Its zone is a cross that reaches about eight pixels from the
    // crossing along each bar.
    if (vertical && horizontal &&
        ((within(p.x, a - 8, a + 10) && within(p.y, b - 1, b + 3)) ||
         (within(p.x, a - 1, a + 3) && within(p.y, b - 8, b + 8))))
        return kSplitBoth;
    // The split boxes stand where a bar can be grabbed when there is none.
    const int hBoxY = horizontal ? b : (b == 0 ? 0 : h - sb - 3);
    const bool onHorizontal = horizontal ? within(p.y, b - 1, b + 3)
                                         : within(p.x, w - sb + 1, w + 1) && within(p.y, hBoxY, hBoxY + kSplitBoxWidth);
    if (onHorizontal)
        return kSplitHorizontal;
    int vBoxX = vertical ? a : (a == 0 ? 0 : w - sb - 3);
    // With the vertical split past the right edge, the corner pane is 2, or 1 when 2 is hidden.
    // The condition asks whether the text area is in that pane.
    if (!vertical && a != 0 && ((IsTextPane(1) && IsPaneVisible(1) && !IsPaneVisible(2)) ||
                                (IsTextPane(2) && IsPaneVisible(2))))
        --vBoxX;
    const bool onVertical = vertical ? within(p.x, a - 1, a + 3)
                                     : within(p.y, h - sb + 1, h + 1) && within(p.x, vBoxX, vBoxX + kSplitBoxWidth);
    return onVertical ? kSplitVertical : 0;
}

// A caller that already has the scroll limits passes them in; with null they come from
// ScrollLimits. Hidden panes and panes without a page are left alone, so they need another call
// once they show something.
void CCirDraw::UpdatePaneScrollBars(int pane, const Point32* limits)
{
    if (pane < 0 || pane > 3 || !hScrollBars[pane].IsCreated())
        return;
    const PageRecord* record = PanePageRecord(pane);
    const platform::Rect r = PaneRect(pane);
    if (IsTextPane(pane)) {
        // The text area sets the bars it scrolls with.
        if (!Empty(r))
            textArea.UpdateScrollBars();
        return;
    }
    if (!record || Empty(r))
        return;
    const Point32 limit = limits ? *limits : ScrollLimits(pane);
    hScrollBars[pane].SetRange(0, limit.x, r.Width());
    hScrollBars[pane].SetPos(record->scrollX[pane]);
    vScrollBars[pane].SetRange(0, limit.y, r.Height());
    vScrollBars[pane].SetPos(record->scrollY[pane]);
}

// The limits are in world units, eight to a grid step: a drawing whose right edge is at grid 100
// scrolls to 100 * 8 + 1600 = 2400. A pane number out of range gives the slack alone.
Point32 CCirDraw::ScrollLimits(int pane)
{
    const Rect32 grid = pane >= 0 && pane <= 3 ? CachedPageExtents(panePage[pane]).bounds : Rect32{};
    return {grid.right * 8 + kScrollSlack, grid.bottom * 8 + kScrollSlack};
}

void CCirDraw::UpdateAllPaneScrollBars()
{
    for (int pane = 0; pane < 4; ++pane)
        UpdatePaneScrollBars(pane);
}

void CCirDraw::OnPaneScroll(int pane, platform::ScrollBarKind bar, platform::ScrollCode code, int position)
{
    const PageRecord* record = PanePageRecord(pane);
    if (!record || IsTextPane(pane))
        return;
    const bool horizontal = bar == platform::ScrollBarKind::Horizontal;
    const platform::Rect r = PaneRect(pane);
    int v = horizontal ? record->scrollX[pane] : record->scrollY[pane];
    const int page = horizontal ? r.Width() : r.Height();
    using platform::ScrollCode;
    // Line and page steps start from the position stored in the page record, while a dragged thumb
    // brings its own. Other codes leave v as it is.
    switch (code) {
    case ScrollCode::LineUp: v -= kScrollLine; break;
    case ScrollCode::LineDown: v += kScrollLine; break;
    case ScrollCode::PageUp: v -= page; break;
    case ScrollCode::PageDown: v += page; break;
    case ScrollCode::Track:
    case ScrollCode::Position: v = position; break;
    default: break;
    }
    // The -1 stands for the axis that is not being scrolled.
    if (horizontal)
        ScrollPane(pane, v, -1);
    else
        ScrollPane(pane, -1, v);
}

void CCirDraw::SplitCommand(int command)
{
    const platform::Rect client = ClientRect();
    const int w = client.Width(), h = client.Height();
    switch (command) {
    case kCmdSplitHorizontal:
        // Twice the width puts the vertical split past the right edge, so panes 1 and 2 lie one
        // above the other and the text area goes into the lower one. The vertical command does the
        // same with the height, leaving panes 1 and 0 side by side with the text in the right one.
        splitX = 2 * w;
        splitY = Stored(h / 2, h);
        textPane = 2;
        break;
    case kCmdSplitVertical:
        splitX = Stored(w / 2, w);
        splitY = 2 * h;
        textPane = 0;
        break;
    default:
        splitX = splitY = 0;
        textPane = kNoTextPane | 3;
        ScrollPane(3, 0, 0);
        break;
    }
    // The order counts: the scroll bars must exist and have their places before their ranges are
    // set, and GetActivePane and KeepPaneSettings have to see the new splits.
    LayoutPaneWindows(true);
    UpdateAllPaneScrollBars();
    activePane = GetActivePane();
    KeepPaneSettings();
}

void CCirDraw::OnSetFocus()
{
    int visible = 0;
    for (int pane = 0; pane < 4; ++pane)
        visible += IsPaneVisible(pane);
    // Focus goes on to the text area only when its pane is the single visible one; beside a
    // drawing pane the view keeps it.
    if (visible == 1 && !(textPane & kNoTextPane) && IsPaneVisible(textPane) && textArea.IsCreated())
        textArea.SetFocus();
}

// Moves or toggles the text area; activePane itself is not changed. Naming the pane that shows the
// text hides it there, naming another pane moves it to that one. With the text in pane 2, a call
// with 2 sets kNoTextPane, and a second call with 2 no longer matches textPane and shows the text
// again.
void CCirDraw::SetActivePane(int pane, bool redraw)
{
    if (!IsPaneVisible(pane & 0xfff))
        pane = GetActivePane();
    if (pane < 0)
        return;
    const int previous = textPane;
    if (pane == textPane)
        textPane |= kNoTextPane;
    else
        textPane = pane;
    if (!(textPane & kNoTextPane) && !IsPaneVisible(textPane))
        textPane = GetActivePane();
    LayoutPaneWindows(true);
    // The pane the text has left shows a drawing again, so its bars need the ranges and positions
    // of its page.
    if (!(previous & kNoTextPane))
        UpdatePaneScrollBars(previous & 0xfff);
    UpdatePaneScrollBars(pane);
    if (redraw && tabBars[static_cast<size_t>(pane)])
        tabBars[static_cast<size_t>(pane)]->Invalidate();
    if (!(textPane & kNoTextPane) && textArea.IsCreated())
        textArea.SetFocus();
    KeepPaneSettings();
}

// The scroll position is in world units and the zoom is world units per pixel, so a larger zoom
// draws smaller. At scroll 80 and zoom 2, grid 50 is world 400 and lands on pixel (400 - 80) / 2 =
// 160; PixelToGrid takes 160 back to (160 * 2 + 80) / 8 = 50. A zoom of 0 or less counts as 1 in
// both.
platform::Point CCirDraw::GridToPixel(int pane, int32_t gx, int32_t gy)
{
    const PageRecord* record = PanePageRecord(pane);
    if (!record)
        return {};
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    return {static_cast<int>((gx * 8.0 - record->scrollX[pane]) / s),
            static_cast<int>((gy * 8.0 - record->scrollY[pane]) / s)};
}

platform::Point CCirDraw::PixelToGrid(int pane, platform::Point pixel)
{
    const PageRecord* record = PanePageRecord(pane);
    if (!record)
        return {};
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    // std::lround rounds half away from zero.
    return {static_cast<int>(std::lround((pixel.x * s + record->scrollX[pane]) / 8.0)),
            static_cast<int>(std::lround((pixel.y * s + record->scrollY[pane]) / 8.0))};
}

void CCirDraw::KeepPaneSettings()
{
    if (!document)
        return;
    SchematicSettings& s = document->schematic;
    for (int pane = 0; pane < 4; ++pane) {
        s.panePage[pane] = panePage[pane];
        s.firstTab[pane] = paneFirstTab[pane];
        s.tabSize[pane] = paneTabWidth[pane];
    }
    s.splitterX = splitX;
    s.splitterY = splitY;
    s.textQuad = textPane;
    s.viewBits = viewOptions;
    s.scale = lastZoom;
}

// The counterpart of KeepPaneSettings, with each value brought into range because it comes from a
// file. A page number past the last page becomes the last one, or 0 in a document without pages.
void CCirDraw::TakePaneSettings()
{
    if (!document)
        return;
    const SchematicSettings& s = document->schematic;
    const int pages = static_cast<int>(document->pages.size());
    for (int pane = 0; pane < 4; ++pane) {
        panePage[pane] = std::clamp(s.panePage[pane], 0, std::max(0, pages - 1));
        paneFirstTab[pane] = std::max(0, s.firstTab[pane]);
        paneTabWidth[pane] = std::max(0, s.tabSize[pane]);
    }
    // The splits are not passed through Stored; Effective judges them against the window's size
    // whenever they are used.
    splitX = std::max(0, s.splitterX);
    splitY = std::max(0, s.splitterY);
    // A word that names no pane (a damaged file) shows the text area in none.
    textPane = s.textQuad >= 0 && (s.textQuad & 0xfff) <= 3 ? s.textQuad : kTextInNoPane;
    // Node voltages need a solution, which a file does not carry.
    viewOptions = s.viewBits & ~(kViewFileBit | kViewNodeVoltages);
    lastZoom = s.scale;
}

void CCirDraw::PaintPaneFrames(platform::DrawContext& dc)
{
    const platform::Rect client = ClientRect();
    const int w = client.Width(), h = client.Height(), sb = Sb();
    const int a = Effective(splitX, w), b = Effective(splitY, h);
    using platform::desktop::SystemColor;
    const platform::Color edges[4] = {platform::desktop::GetSystemColor(SystemColor::ButtonFace),
                                      platform::desktop::GetSystemColor(SystemColor::ButtonHighlight),
                                      platform::desktop::GetSystemColor(SystemColor::ButtonShadow),
                                      platform::desktop::GetSystemColor(SystemColor::WindowText)};
    // The split bars: a raised strip of four lines and a dark line after them.
    if (b > 0 && b < h) {
        // Fills the strip under the upper panes, where their tab bars and scroll bars lie, up to
        // the split bar.
        dc.FillRect({0, b - sb, w - sb + 1, b}, platform::Brush::Solid(edges[0]));
        for (int i = 0; i < 4; ++i) {
            dc.SetPen(platform::Pen::Solid(edges[i]));
            dc.MoveTo({0, b + i});
            dc.LineTo({w - sb + 1, b + i});
        }
        // With the four lines above, this fifth one fills kBarWidth, and the panes after the bar
        // start at b + 5.
        dc.SetPen(platform::Pen::Solid(edges[3]));
        dc.MoveTo({0, b + 4});
        dc.LineTo({w - sb + 1, b + 4});
    }
    if (a > 0 && a < w) {
        for (int i = 0; i < 4; ++i) {
            dc.SetPen(platform::Pen::Solid(edges[i]));
            dc.MoveTo({a + i, 0});
            dc.LineTo({a + i, h - sb + 1});
        }
        dc.SetPen(platform::Pen::Solid(edges[3]));
        dc.MoveTo({a + 4, 0});
        dc.LineTo({a + 4, h - sb + 1});
    }
    // The split boxes where there is no bar.
    dc.SetPen(platform::Pen::Solid(edges[3]));
    dc.SetBrush(platform::Brush::Solid(edges[0]));
    // Must agree with SplitHitTest and with the room LayoutPaneWindows leaves, or the box would be
    // covered or could not be grabbed where it is seen.
    if (!(b > 0 && b < h)) {
        const int y = b == 0 ? 0 : h - sb - 3;
        dc.Rectangle({w - sb + 1, y, w + 1, y + kSplitBoxWidth});
    }
    if (!(a > 0 && a < w)) {
        const int x = a == 0 ? 0 : w - sb - 3;
        dc.Rectangle({x, h - sb + 1, x + kSplitBoxWidth, h + 1});
    }
    // The corner box of every pane, between its two scroll bars.
    CDrawContext context(&dc);
    for (int pane = 0; pane < 4; ++pane) {
        const platform::Rect r = PaneRect(pane);
        if (Empty(r))
            continue;
        dc.SetPen(platform::Pen::Solid(edges[2]));
        dc.SetBrush(SlotBrush(context, 69));
        dc.Rectangle({r.right, r.bottom, r.right + sb, r.bottom + sb});
    }
}

}  // namespace ob7
