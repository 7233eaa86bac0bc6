#pragma once
// CPageTabBar: the bar below a schematic pane, left of its horizontal scroll bar, with a
// tab for the text area ("Text") and one per page, four buttons that scroll the tabs and
// a grip that sizes the bar.

#include "platform/window.h"

#include <string>
#include <vector>

namespace ob7 {

class CCirDraw;

class CPageTabBar : public platform::Window {
public:
    // A child of the view with id 12363 + pane; it has no window until the view lays out.
    CPageTabBar(CCirDraw& view, int pane);

    // The tab under a point of the bar (0 the text tab, k page k-1), else -1.
    int TabAt(platform::Point p) const;
    // The scroll button (1 first, 2 left, 3 right, 4 last) under a point, else 0.
    int ButtonAt(platform::Point p) const;
    // True when the tabs from `first` up to `last` fit into the tab area.
    bool TabsFit(int first, int last) const;
    // The smallest first tab from which every tab up to the last fits.
    int LastFirstTab() const;
    // The width of one tab in pixels (the overlap with its neighbour left out).
    int TabWidth(int tab) const;
    // The width a bar needs for the buttons, every tab and the grip.
    int NaturalWidth() const;

    void OnPaint(platform::DrawContext& dc) override;
    void OnEraseBackground(platform::DrawContext&) override {}
    void OnMouse(const platform::MouseEvent& event) override;

private:
    struct Tab {
        int tab, x, textWidth;
    };
    // The tabs laid out from the pane's first tab, starting at the tab area.
    std::vector<Tab> LayoutTabs() const;
    int BarHeight() const;
    int TextWidth(const std::string& text) const;
    void DrawButton(platform::DrawContext& dc, int button, bool pressed) const;

    CCirDraw& view_;
    int pane_;
    int pressedButton_ = 0;
    bool gripDrag_ = false;
    int gripX_ = 0;
    // Where the context menu was opened: the tab (-1 none) and the index Add Page uses.
    int menuTab_ = -1;
    int menuIndex_ = 0;
};

}  // namespace ob7
