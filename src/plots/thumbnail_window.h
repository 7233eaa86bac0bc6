#pragma once
// The Thumb Nail Plot: a small window that shows the whole extent of the curves of the
// current plot group of an analysis plot, with a rectangle marking the part the plot
// window shows. Dragging a new rectangle in it zooms the plot there; dragging with the
// right button moves the rectangle, which pans the plot. It holds no data of its own
// beyond a copy of the source's points, taken anew at every paint; at most one exists.

#include "plots/plot_view.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

enum : int { kCmdThumbNailPlot = 24101 };

class CThumbNailDraw : public CAPDraw {
public:
    explicit CThumbNailDraw(CAPDraw& source);
    CAPDraw& source;

    // The source's curves of its current group, in one pane, with ranges over their data.
    void CopySourceCurves();
    // The part the source shows, in thumbnail pixels.
    platform::Rect GetFrameRect();
    // Sets the source's ranges from a rectangle in thumbnail pixels; keepSpans moves the
    // shown part without changing its size.
    void ApplyFrameRect(platform::Point first, platform::Point second, bool keepSpans);

    void PaintContents(CDrawContext& dc) override;
    void ZoomToRectangle(int curve, platform::Point corner, platform::Point other) override;
    void PanByDrag(platform::Point from, platform::Point to) override;

private:
    std::vector<int> copied_;  // the source curve of each copy
};

// The small modeless window around the view: its caption names the current curve; Esc
// and the close box close it, Enter does nothing.
class CThumbNailDlg : public CDialog2 {
public:
    explicit CThumbNailDlg(CAPDraw& source);
    CThumbNailDraw view;
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void OnOK() override {}
    void OnCancel() override { Close(); }
    void OnClose() override { Close(); }
    // Remembers the place with the source, then goes.
    void Close();
};

// The open thumbnail's view and its window, or null.
CThumbNailDraw* ThumbnailWindow();
CThumbNailDlg* ThumbnailHost();
// Command 24101 of a plot view: closes the open thumbnail, or opens one over the view.
void ToggleThumbnail(CAPDraw& source);
// The source changed (a repaint, a run's end): the thumbnail paints anew.
void RefreshThumbnail(const CAPDraw& source);
// The source goes away: so does its thumbnail.
void CloseThumbnailOf(const CAPDraw& source);

}  // namespace ob7
