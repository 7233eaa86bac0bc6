/*
 * Draws the strip of page tabs that belongs to one pane and turns mouse input on it into calls of
 * the view. Four scroll buttons stand at the left, the tabs follow, and a grip at the right
 * changes the width. Tab 0 comes before the pages, so tab n shows page n - 1. Tab positions are
 * not stored: painting, hit testing and the fit test work them out from the bar's height, the
 * measured names and the view's first tab, and must use the same spacing. A press sets the state
 * that later moves and the release act on.
 */
#include "schematic/page_tab_bar.h"

#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "schematic/schematic_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <cstdlib>

namespace ob7 {

namespace {

constexpr int kGrip = 5;        // the grip at the right end
constexpr int kMinimumWidth = 4;

using platform::desktop::SystemColor;
platform::Color System(SystemColor c) { return platform::desktop::GetSystemColor(c); }
// The lightness of a colour, 0 to 255, as the eye weighs red, green and blue.
int Lightness(platform::Color c) {
    // The weights add up to 1000, so white gives 255 and black 0; full green gives 149 and full
    // blue only 29.
    return (299 * platform::RedOf(c) + 587 * platform::GreenOf(c) + 114 * platform::BlueOf(c)) / 1000;
}

platform::Font TabFont(int height, bool bold)
{
    platform::Font font;
    font.face = "Arial";
    // A bar 17 high gives -13; the lower limit keeps the size from reaching 0 on a very low bar.
    font.height = -std::max(1, height - 4);
    font.weight = bold ? 700 : 400;
    return font;
}

}  // namespace

// The handlers read menuTab_ and menuIndex_, which OnMouse sets before it opens the menu.
CPageTabBar::CPageTabBar(CCirDraw& view, int pane) : view_(view), pane_(pane)
{
    // The menu's items are enabled as the view's page commands of the same ids are; what
    // they do belongs to the tab the menu was opened on.
    OnUpdateRange(kCmdAddPage, kCmdRenamePage, [this](platform::CommandUI& ui) {
        if (!view_.RouteUpdate(ui))
            ui.Enable(false);
    });
    OnCommand(kCmdAddPage, [this](int) { view_.AddPage(menuIndex_, ""); });
    OnCommand(kCmdDeletePage, [this](int) {
        // The undo step must be opened before the page is deleted, because it copies the drawing
        // as it stands at that moment.
        view_.BeginEditUndo("Delete Page");
        if (view_.DeletePage(menuTab_ - 1))
            view_.AfterPagesDeleted();
    });
    OnCommand(kCmdRenamePage, [this](int) { view_.RenamePage(menuTab_ - 1); });
}

int CPageTabBar::BarHeight() const
{
    // A bar that has no height yet is taken to be as high as a scroll bar is wide, so widths can
    // be worked out before it is laid out.
    const int h = ClientRect().Height();
    return h > 0 ? h : platform::desktop::ScrollBarWidth();
}

int CPageTabBar::TextWidth(const std::string& text) const
{
    // Widths are measured with the bold font, so that the current tab fits as well.
    platform::Image scratch(1, 1);
    // The image is never shown; it only provides a context to measure with.
    platform::DrawContext dc(scratch);
    dc.SetFont(TabFont(BarHeight(), true));
    return dc.TextExtent(text).cx;
}

int CPageTabBar::TabWidth(int tab) const
{
    const int h = BarHeight();
    // This is the distance to the next tab, not the full width. At height 18 a text of 40 gives 8
    // + 40 + 2 = 50, while the tab itself reaches 18 + 40 = 58, so neighbours overlap by 8.
    return (h - 2) / 2 + TextWidth(view_.PageTabName(tab)) + 2;
}

std::vector<CPageTabBar::Tab> CPageTabBar::LayoutTabs() const
{
    const int h = BarHeight();
    const int pages = view_.document ? static_cast<int>(view_.document->pages.size()) : 0;
    std::vector<Tab> tabs;
    // The tabs begin where the fourth button ends: at height 18 the buttons start at -1, 16, 33
    // and 50, and the last one ends at 68.
    int x = 4 * h - 4;
    // The stored first tab may exceed the number of pages once pages have been deleted.
    const int first = std::clamp(view_.paneFirstTab[pane_], 0, pages);
    // The tab before the first is drawn cut off by the tab area's start.
    if (first > 0) {
        const int t = TextWidth(view_.PageTabName(first - 1));
        tabs.push_back({first - 1, x - ((h - 2) / 2 + t + 2), t});
    }
    // The last index is the page count itself, because tab 0 is not a page. Tabs beyond the right
    // edge are listed too; painting clips them and TabAt rejects points there.
    for (int tab = first; tab <= pages; ++tab) {
        const int t = TextWidth(view_.PageTabName(tab));
        tabs.push_back({tab, x, t});
        x += (h - 2) / 2 + t + 2;
    }
    return tabs;
}

int CPageTabBar::TabAt(platform::Point p) const
{
    const int h = BarHeight(), w = ClientRect().Width();
    if (p.x < 4 * h - 4 || p.x >= w - kGrip || p.y < 0 || p.y >= h)
        return -1;
    // Neighbouring tabs overlap: the later one lies under the earlier's right slant, so
    // the last tab whose start lies left of the point wins.
    int found = -1;
    for (const Tab& t : LayoutTabs())
        if (p.x >= t.x && p.x < t.x + h + t.textWidth)
            found = t.tab;
    return found;
}

int CPageTabBar::ButtonAt(platform::Point p) const
{
    const int h = BarHeight();
    if (p.y < 0 || p.y >= h)
        return 0;
    for (int i = 1; i <= 4; ++i) {
        // Neighbouring buttons share one pixel column, and the left one gets it: at height 18, x =
        // 16 belongs to button 1 and x = 17 to button 2.
        const int x = (i - 1) * (h - 1) - 1;
        if (p.x >= x && p.x < x + h)
            return i;
    }
    return 0;
}

bool CPageTabBar::TabsFit(int first, int last) const
{
    const int h = BarHeight();
    int x = 4 * h - 4;
    const int end = ClientRect().Width() - kGrip;
    for (int tab = first; tab <= last; ++tab) {
        const int t = TextWidth(view_.PageTabName(tab));
        // The test uses the tab's full width with its right slant, the step below only the
        // spacing. In a bar 200 wide and 18 high, tabs with 40 wide texts end at 126, 176 and 226;
        // the limit is 195, so two fit.
        if (x + h + t > end)
            return false;
        x += (h - 2) / 2 + t + 2;
    }
    return true;
}

int CPageTabBar::LastFirstTab() const
{
    const int pages = view_.document ? static_cast<int>(view_.document->pages.size()) : 0;
    int first = 0;
    // Finds the smallest first tab from which the rest fits, the furthest the bar needs to scroll.
    // It stops at the last tab even if that one alone is too wide.
    while (first < pages && !TabsFit(first, pages))
        ++first;
    return first;
}

int CPageTabBar::NaturalWidth() const
{
    const int h = BarHeight();
    const int pages = view_.document ? static_cast<int>(view_.document->pages.size()) : 0;
    int width = 4 * h - 4;
    for (int tab = 0; tab <= pages; ++tab)
        width += TabWidth(tab);
    // The spacings leave out the last tab's right slant, which h / 2 makes room for.
    return width + h / 2 + kGrip;
}

void CPageTabBar::DrawButton(platform::DrawContext& dc, int button, bool pressed) const
{
    const int h = BarHeight();
    // The first button starts at -1, so its left edge falls outside the bar.
    const int x = (button - 1) * (h - 1) - 1;
    const platform::Rect r{x, 0, x + h, h};
    dc.SetPen(platform::Pen::Solid(System(SystemColor::WindowText)));
    dc.SetBrush(platform::Brush::Solid(System(SystemColor::ButtonFace)));
    dc.Rectangle(r);
    const platform::Color light = System(SystemColor::ButtonHighlight), dark = System(SystemColor::ButtonShadow);
    // Light edges at the top left and dark ones at the bottom right make the button look raised;
    // exchanging them makes it look pressed, and the arrow moves by one pixel with it.
    dc.SetPen(platform::Pen::Solid(pressed ? dark : light));
    dc.MoveTo({r.left + 1, r.bottom - 2});
    dc.LineTo({r.left + 1, r.top + 1});
    dc.LineTo({r.right - 1, r.top + 1});
    dc.SetPen(platform::Pen::Solid(pressed ? light : dark));
    dc.MoveTo({r.left + 1, r.bottom - 2});
    dc.LineTo({r.right - 2, r.bottom - 2});
    dc.LineTo({r.right - 2, r.top + 1});
    // The arrow: vertical lines shrinking by two a column, with a bar at the outer end of
    // the first and last buttons.
    const bool left = button <= 2;
    const int shift = pressed ? 1 : 0;
    const int size = std::max(2, (h - 6) / 2);
    const int cx = x + h / 2 + shift, cy = h / 2 + shift;
    dc.SetPen(platform::Pen::Solid(System(SystemColor::ButtonText)));
    for (int i = 0; i < size; ++i) {
        // Column 0 is the arrow's tip, at the left for the first two buttons and at the right for
        // the others. At height 18 there are 6 columns.
        const int column = left ? cx - size / 2 + i : cx + size / 2 - i;
        dc.MoveTo({column, cy - i});
        dc.LineTo({column, cy + i + 1});
    }
    if (button == 1 || button == 4) {
        const int column = left ? cx - size / 2 - 2 : cx + size / 2 + 2;
        dc.MoveTo({column, cy - size + 1});
        dc.LineTo({column, cy + size});
    }
}

void CPageTabBar::OnPaint(platform::DrawContext& screen)
{
    const platform::Rect client = ClientRect();
    const int w = client.Width(), h = client.Height();
    if (w <= 0 || h <= 0 || !view_.document)
        return;
    // Drawn into a bitmap and copied at once: the bar never flickers.
    platform::Image picture(w, h);
    platform::DrawContext dc(picture);
    CDrawContext context(&dc);
    const platform::Color face = System(SystemColor::ButtonFace), shadow = System(SystemColor::ButtonShadow);
    const platform::Color darkEdge = System(SystemColor::WindowText);
    dc.FillRect(client, platform::Brush::Solid(face));
    dc.SetPen(platform::Pen::Solid(darkEdge));
    dc.MoveTo({0, h - 1});
    dc.LineTo({w, h - 1});
    for (int button = 1; button <= 4; ++button)
        DrawButton(dc, button, pressedButton_ == button);

    const int areaLeft = 4 * h - 4, areaRight = w - kGrip;
    const int current = view_.CurrentTab(pane_);
    // The clip keeps the cut-off tab before the first from covering the buttons, and long rows
    // from covering the grip.
    dc.ClipToRect({areaLeft, 0, areaRight, h});
    dc.SetBkOpaque(false);
    const std::vector<Tab> tabs = LayoutTabs();
    int currentLeft = -1, currentRight = -1;
    auto drawTab = [&](const Tab& t, bool isCurrent) {
        const int slant = (h - 2) / 2;
        // The tab is wide at the top and narrow at the bottom: at x = 68, height 18 and text width
        // 40 the corners are (68,0), (76,16), (118,16) and (126,0).
        const std::vector<platform::Point> corners{
            {t.x, 0}, {t.x + slant, h - 2}, {t.x + slant + t.textWidth + 2, h - 2}, {t.x + h + t.textWidth, 0}};
        // The current tab takes the background colour of what it shows, one for tab 0 and another
        // for pages.
        const int fillSlot = isCurrent ? (t.tab == 0 ? view_.document->backgroundColour : view_.document->appearance.background)
                                       : 69;
        const platform::Brush fill = SlotBrush(context, fillSlot);
        // The shape is filled without an outline because its edges need different colours and the
        // top edge must stay open.
        dc.SetPen(platform::Pen::Null());
        dc.SetBrush(fill);
        dc.Polygon(corners);
        dc.SetPen(platform::Pen::Solid(darkEdge));
        dc.MoveTo(corners[0]);
        dc.LineTo(corners[1]);
        dc.SetPen(platform::Pen::Solid(shadow));
        dc.LineTo(corners[2]);
        dc.SetPen(platform::Pen::Solid(darkEdge));
        dc.LineTo(corners[3]);
        if (!isCurrent) {
            dc.SetPen(platform::Pen::Solid(shadow));
            dc.MoveTo({corners[3].x - 1, 0});
            dc.LineTo({corners[2].x - 1, h - 2});
        }
        // The text colour stands out from the fill: compared as the colours shown, and
        // where the two are alike, black on a light fill and white on a dark one.
        const platform::Color shownFill = dc.ResolveColor(fill.color);
        platform::Color text = dc.ResolveColor(SlotPen(context, 67).color);
        // For text of lightness 0 on a fill of 60 the difference is 60, so the text turns white.
        // The replacement differs from the fill by at least 128.
        if (std::abs(Lightness(text) - Lightness(shownFill)) < 96)
            text = Lightness(shownFill) >= 128 ? platform::Rgb(0, 0, 0) : platform::Rgb(255, 255, 255);
        dc.SetTextColor(text);
        dc.SetFont(TabFont(h, isCurrent));
        platform::Rect box{t.x + slant / 2, 0, t.x + h + t.textWidth - slant / 2, h - 2};
        dc.DrawText(view_.PageTabName(t.tab), box, platform::kDtCenter | platform::kDtVCenter | platform::kDtSingleLine | platform::kDtNoPrefix);
        if (isCurrent) {
            currentLeft = t.x;
            currentRight = t.x + h + t.textWidth;
        }
    };
    // The other tabs go first, so that the current one, drawn last, covers the slants of both its
    // neighbours.
    for (const Tab& t : tabs)
        if (t.tab != current)
            drawTab(t, false);
    for (const Tab& t : tabs)
        if (t.tab == current)
            drawTab(t, true);
    dc.ResetClip();
    // The top line joins the current tab to the pane above it.
    dc.SetPen(platform::Pen::Solid(darkEdge));
    if (currentLeft < 0) {
        dc.MoveTo({areaLeft, 0});
        dc.LineTo({areaRight, 0});
    } else {
        dc.MoveTo({areaLeft, 0});
        // The clip has been reset by now, so the ends are held within the tab area here, in case
        // the current tab is partly cut off.
        dc.LineTo({std::max(areaLeft, currentLeft), 0});
        dc.MoveTo({std::min(areaRight, currentRight), 0});
        dc.LineTo({areaRight, 0});
    }
    // The grip.
    dc.MoveTo({w - kGrip, 0});
    dc.LineTo({w - kGrip, h});
    // One dividing line and four columns fill the grip's 5 pixels: in a bar 100 wide the line is
    // at 95 and the columns at 96 to 99.
    const platform::Color grip[4] = {face, System(SystemColor::ButtonHighlight), face, shadow};
    for (int i = 0; i < 4; ++i) {
        dc.SetPen(platform::Pen::Solid(grip[i]));
        dc.MoveTo({w - 4 + i, 1});
        dc.LineTo({w - 4 + i, h - 1});
    }
    screen.BitBlt({0, 0}, picture, client);
}

void CPageTabBar::OnMouse(const platform::MouseEvent& event)
{
    using platform::MouseAction;
    const platform::Point p = event.point;
    const int w = ClientRect().Width();
    switch (event.action) {
    case MouseAction::LeftDown:
    case MouseAction::RightDown: {
        // A text still being edited is committed first, as the press may show another page or
        // delete one.
        view_.CommitInPlaceEdit();
        view_.activePane = pane_;
        if (event.action == MouseAction::LeftDown && p.x >= w - kGrip) {
            gripDrag_ = true;
            gripX_ = p.x;
            // With the mouse captured, moves and the release still arrive when the pointer leaves
            // the narrow grip.
            SetCapture();
            return;
        }
        // Only the left button presses a scroll button; a right press there goes on to the menu.
        // The scrolling itself waits for the release.
        if (const int button = ButtonAt(p); button && event.action == MouseAction::LeftDown) {
            pressedButton_ = button;
            SetCapture();
            Invalidate();
            return;
        }
        const int tab = TabAt(p);
        if (tab >= 0 && event.action == MouseAction::LeftDown) {
            // Scrolls just far enough to show the clicked tab whole; the loop ends at the latest
            // when that tab is the first.
            if (tab < view_.paneFirstTab[pane_])
                view_.paneFirstTab[pane_] = tab;
            else
                while (view_.paneFirstTab[pane_] < tab && !TabsFit(view_.paneFirstTab[pane_], tab))
                    ++view_.paneFirstTab[pane_];
            if (tab != view_.CurrentTab(pane_))
                view_.ShowTab(pane_, tab - 1);
            view_.activePane = view_.GetActivePane();
            view_.KeepPaneSettings();
            Invalidate();
            return;
        }
        // Anywhere else, and a right press on a tab: the pages' menu.
        if (Shell.analysisKind != -1)
            return;
        platform::Menu menu;
        menu.Append(kCmdAddPage, "Add Page");
        const int pages = view_.document ? static_cast<int>(view_.document->pages.size()) : 0;
        // Tab 0 is not a page, and the only page left cannot be deleted from here.
        if (tab >= 1 && pages > 1)
            menu.Append(kCmdDeletePage, "Delete '" + view_.PageTabName(tab) + "'");
        if (tab >= 1)
            menu.Append(kCmdRenamePage, "Rename...");
        menuTab_ = tab;
        // From a page's tab, a new page goes to the end of the list.
        menuIndex_ = pages;
        if (tab < 1) {
            // Elsewhere the nearest page tab to the left is searched for in steps of 3 pixels.
            // Finding tab 2, which is page 1, gives index 2, the place after it; finding none
            // gives 0.
            menuIndex_ = 0;
            for (int x = p.x; x > 3; x -= 3)
                if (const int left = TabAt({x, p.y}); left >= 1) {
                    menuIndex_ = left;
                    break;
                }
        }
        // A result of 0 means that nothing was chosen; otherwise the handler set up in the
        // constructor runs.
        if (const int chosen = TrackPopupMenu(menu, ClientToScreen({p.x + 4, p.y - 5})))
            ExecuteCommand(chosen);
        Invalidate();
        return;
    }
    case MouseAction::LeftDouble:
        if (const int tab = TabAt(p); tab >= 1)
            view_.RenamePage(tab - 1);
        return;
    case MouseAction::Move:
        if (gripDrag_) {
            // Each move adds only the distance since the last one, which is why gripX_ is updated:
            // from 100 to 107 adds 7, and going on to 110 adds 3.
            view_.paneTabWidth[pane_] = std::max(kMinimumWidth, view_.paneTabWidth[pane_] + p.x - gripX_);
            gripX_ = p.x;
            view_.LayoutPaneWindows(true);
            view_.KeepPaneSettings();
        }
        SetCursor(gripDrag_ || p.x >= w - kGrip ? platform::Cursor::SizeWE : platform::Cursor::Arrow);
        return;
    case MouseAction::LeftUp:
    case MouseAction::RightUp:
        ReleaseCapture();
        if (gripDrag_) {
            // A release that ends a grip drag does nothing more, since the width was already
            // stored during the moves.
            gripDrag_ = false;
            return;
        }
        if (pressedButton_) {
            int& first = view_.paneFirstTab[pane_];
            const int last = LastFirstTab();
            switch (pressedButton_) {
            case 1: first = 0; break;
            case 2: first = std::max(0, first - 1); break;
            case 3: first = first + 1; break;
            default: first = last; break;
            }
            // Stops the third button at the last useful position, and also pulls back a first tab
            // left too far on after the bar was widened.
            first = std::min(first, last);
            pressedButton_ = 0;
            view_.KeepPaneSettings();
            Invalidate();
        }
        return;
    default:
        return;
    }
}

}  // namespace ob7
