#pragma once
// CCirDraw: the drawing window of a schematic circuit window. It paints the page a pane
// shows: parts through their shapes, pin markers, wires and connection dots, node labels,
// grid texts and attribute texts, at the pane's scale and scroll position, which a newly
// shown circuit gets so that its page fits.

#include "circuit/views/cct_draw.h"
#include "circuit/operating_point_values.h"
#include "libraries/shape.h"
#include "schematic/value_texts.h"

#include <vector>

namespace ob7 {

// Options/View switches of a schematic view.
enum SchematicViewFlags : int {
    kViewNodeNumbers = 1, kViewNodeVoltages = 2, kViewPinConnections = 4, kViewGridText = 0x10,
    kViewAttributeText = 0x20, kViewCrossHair = 0x200, kViewGrid = 0x400,
};

class CCirDraw : public CCTDraw {
public:
    CCirDraw();

    // The pane that shows a drawing while the window is not split.
    static constexpr int kMainPane = 3;

    // Numbers the nodes, hides the text area and fits the active page into the pane.
    void OnDocumentShown() override;
    void OnSize(int width, int height) override;
    void OnSetFocus() override {}
    void OnPaint(platform::DrawContext& dc) override;

    // The pane's rectangle in client pixels.
    platform::Rect PaneRect(int pane) const;
    // Chooses the largest scale of the zoom table at which the page's drawing fits the
    // pane, and centres the drawing.
    void FitPageToPane(int pane);
    // Draws the pane's page.
    void PaintPane(CDrawContext& context, int pane);

    // Zoom-In (17504) and Zoom-Out (17505): the next step of the zoom table for the
    // active pane, keeping the centre of what it showed of the drawing.
    void ZoomStep(int command) override;
    // Scrolls a pane to the positions (world units; -1 keeps a direction), limited to the
    // page's scroll range. False when nothing moved.
    bool ScrollPane(int pane, int32_t h, int32_t v);
    // The wheel scrolls the pane one line; with Ctrl it zooms.
    void OnMouse(const platform::MouseEvent& event) override;
    // The page a pane shows, or null.
    PageRecord* PanePageRecord(int pane);

    // Operating-point texts (value_texts.cpp). After a run: rebuilds the value table from
    // the run's values, keeping the offsets the user gave, and the node voltages.
    void CollectOperatingPointValues(const SchematicOperatingPoint& op);
    // The topmost value text of the pane's page under a client point, or -1.
    int HitTestValueText(platform::Point client);
    // Moves the text's top-left corner to the client point and keeps the offset with the
    // circuit.
    void DragValueText(int entry, platform::Point client);
    // The mouse hook of the view: a press on a value text drags it; true when used.
    bool ValueTextMouse(const platform::MouseEvent& event);

    std::vector<OperatingPointEntry> values;
    // Options/View/Current, Power and Condition.
    bool showCurrents = false, showPower = false, showConditions = false;
    // The number format of voltages, currents and powers on the drawing.
    int valueDigits = 3, valueStyle = 0;

    double lastZoom = 1.0;

    int activePane = kMainPane;
    int panePage[4] = {};
    // A new view shows grid texts, attribute texts and connection dots.
    int viewOptions = kViewGridText | kViewAttributeText | kViewPinConnections;

private:
    int draggedValue_ = -1;
    // Until the user zooms or scrolls, the page is fitted again whenever the pane's size
    // changes (the window is shown at one size, then maximised).
    bool keepFitted_ = false;
};

// The drawing extents of a page in drawing units; false when the page is empty.
bool PageDrawingExtents(const CircuitDocument& doc, int page, Rect32& extents);

// Start-up: schematic frames hold this view.
void InstallSchematicView();

}  // namespace ob7
