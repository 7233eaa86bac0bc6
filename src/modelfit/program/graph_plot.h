#pragma once
// The graphs of a part: the data points typed in and the model curve sampled from the
// current parameters, with axis ranges chosen automatically or set by hand, and their
// drawing into a graph cell (axes, grid, labels, markers, curve runs).

#include <string>
#include <vector>

#include "modelfit/model_data.h"
#include "platform/draw_context.h"

namespace ob7::modelfit {

// The axis texts of every graph slot, shared by all documents: Low X, High X, Low Y,
// High Y as last drawn (or typed), and whether the graph uses them as fixed ranges.
struct ScaleEntry {
    std::string texts[4];
    bool manual = false;
};
extern ScaleEntry ScaleTexts[DeviceTypeCount][GraphSlots];
constexpr int kScaleTextMax = 19;
// Every entry back to the default ranges, automatic.
void ResetScaleTexts();

// Bit 2: the graph's X axis is logarithmic; bit 1: its Y axis is.
constexpr int kLogX = 2, kLogY = 1;
int LogAxes(int deviceType, int graph);
// X minimum, X maximum, Y minimum, Y maximum of a graph's default ranges.
const double* DefaultRange(int deviceType, int graph);

// Round axis limits around lo..hi for `divisions` divisions (lo, hi and the result as
// log10 values on a logarithmic axis); failed when no span could be made.
struct AxisLimits {
    double lo = 0, hi = 0;
    bool failed = false;
};
AxisLimits NiceScale(bool log, double lo, double hi, int divisions);
// v rounded down or up to its leading digit's unit (1 for v <= 0).
double RoundForAxis(bool up, double v);
// The value whose magnitude the engineering suffix of an axis is chosen by.
double ReferenceMagnitude(double a, double b);

// A point in axis units (log10 of the value on a logarithmic axis).
struct PlotPoint {
    double x = 0, y = 0;
};
using PlotRun = std::vector<PlotPoint>;

// One stepped curve: the runs drawn for one value of the stepped parameter.
struct StepCurve {
    std::vector<PlotRun> runs;
    std::string label;
};

// What one graph cell shows.
struct GraphPlot {
    bool computed = false;
    bool hasAxes = false;      // false: the cell shows its title only
    bool logX = false, logY = false;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;  // axis units
    int signX = 1, signY = 1;  // the signs the labels show values with
    std::vector<PlotPoint> points;
    std::vector<PlotRun> runs;  // the model curve, a new run per group or branch
    std::vector<StepCurve> family;
    std::string title;         // "<title> Error=<percent>%"
    double percentError = 0;
};

// Computes graph `graph` of the current part from its parameters (the current graph's
// fit vector is stored into the part first) and writes the drawn limits into the scale
// texts. The model's working state is left as it was found, so a fit may plot between
// its iterations.
GraphPlot PlotGraph(MdlDocument& doc, int graph);

// The ticks of axis 0 (X) or 1 (Y) of a plot: every tick gets a grid line, those with a
// label text also a label.
struct AxisTick {
    double at = 0;  // axis units
    std::string label;
};
std::vector<AxisTick> AxisTicks(const GraphPlot& plot, int axis);

// The plot rectangle inside a graph cell: margins for the labels left and below.
platform::Rect PlotArea(const platform::Rect& cell);
// Draws a plot into its cell: background, grid and labels, data markers, stepped curves
// and the model curve, in the colours of the Color Preferences.
void DrawGraphPlot(platform::DrawContext& dc, const platform::Rect& cell, const GraphPlot& plot);
// The value (sign-corrected as the data table shows it) at a pixel of a drawn plot, on
// axis 0 (X) or 1 (Y).
double PixelToValue(const GraphPlot& plot, const platform::Rect& area, int pixel, int axis);
// The pixel of a value in axis units on axis 0 (X) or 1 (Y).
int ValueToPixel(const GraphPlot& plot, const platform::Rect& area, double value, int axis);
// A sign-corrected value (as PixelToValue gives) in axis units.
double PlotUnits(const GraphPlot& plot, double value, int axis);

}  // namespace ob7::modelfit
