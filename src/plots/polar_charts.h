#pragma once
// Polar and Smith charts: a plot group whose curves are polar (chart kind 1) or Smith
// (kind 2) is drawn in a circle instead of rectangular axes. A point's X and Y are the
// real and imaginary parts of the curve's complex value; the circle's rim stands for the
// rim magnitude (1 on a Smith chart, where the value is a reflection coefficient and the
// grid shows circles of constant normalised resistance and arcs of constant reactance of
// z = (1 + reflection) / (1 - reflection)).

#include <string>

#include "platform/draw_context.h"
#include "plots/graph_record.h"

namespace ob7 {

// The Smith chart's resistance circles and reactance arcs, the polar chart's angle lines.
inline constexpr double kSmithResistances[] = {0, 0.2, 0.5, 1, 2, 5, 10};
inline constexpr double kSmithReactances[] = {0.2, 0.5, 1, 2, 3, 4, 5, 10};
inline constexpr int kPolarAngleStep = 30;

// The chart circle's bounding rectangle.
platform::Rect ChartCircleRect(const GraphRecord& g);
// The bounding rectangle of the circle of constant normalised resistance r (r >= 0).
platform::Rect ResistanceCircle(const GraphRecord& g, double r);

// The circle of constant normalised reactance x (not 0) and the ends of its arc inside
// the chart, drawn counter-clockwise from start to end.
struct ReactanceArcShape {
    platform::Rect rect;
    platform::Point start, end;
    platform::Point crossing;  // where it meets the chart circle
};
ReactanceArcShape ReactanceArc(const GraphRecord& g, double x);

// The pane's circle: the centre is the pane's middle, the radius half its smaller side,
// and both axes map value to pixel linearly with the rim magnitude at the radius.
void SetChartTransform(GraphRecord& g, double rimMagnitude);

// Rewrites the X and Y the curve draws from its AC values for its chart kind (the real
// and imaginary parts of Y on a chart, the clamped X and Y on rectangular axes), with its
// data extremes and scales; the polar rim is taken from the points again.
void ShowValuesForChart(PlotData& data, int curve);

// A point of a chart (its real and imaginary parts) as the user reads it, in the curve's
// Y value format: "re+imj" (a Smith chart's reflection), "r+xj" (the normalised impedance
// the reflection stands for), and "magnitude angle°" (the polar reading).
std::string ReflectionText(const GraphRecord& g, double re, double im);
std::string ImpedanceText(const GraphRecord& g, double re, double im);
std::string MagnitudeAngleText(const GraphRecord& g, double re, double im);

// Draws a text beside a point: left of x unless placement has bit 2, above y unless it
// has bit 8.
void DrawChartLabel(platform::DrawContext& dc, int x, int y, int lineHeight, const std::string& text, int placement);

}  // namespace ob7
