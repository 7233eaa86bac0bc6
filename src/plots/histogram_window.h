#pragma once
// The Monte Carlo histogram window: the distribution of one performance value over the
// Monte Carlo cases of one temperature, as bars with a 3-D look on a percent scale, with
// the statistics (low, mean, high, sigma), the percentage displayed and the list of every
// case's value. Statistics writes the values into the circuit's Monte Carlo report.

#include <functional>
#include <string>
#include <vector>

#include "foundation/number_format.h"
#include "platform/dialog.h"
#include "platform/draw_context.h"
#include "platform/input.h"
#include "plots/analysis_view.h"
#include "plots/case_selection.h"

namespace ob7 {

class ExpressionContext;
class PlotPerformanceCurves;
class CAPDraw;
struct AnalysisSetup;

constexpr int kCmdAddHistogram = 17144;
constexpr int kCmdDeleteHistogram = 17181;
constexpr int kCmdFirstHistogramItem = 17371;  // to 17380, one per window
constexpr int kCmdMonteCarloStatistics = 17160;

struct HistogramStatistics {
    double low = 0, mean = 0, high = 0, sigma = 0;  // sigma: population deviation
};
HistogramStatistics ComputeStatistics(const std::vector<double>& values);

// n bins of width w = (high - low)/(n - 1); bin k covers [low + k w, low + (k + 1) w). A
// value a hundredth of a bin below low counts in bin 0; values beyond are not counted.
std::vector<int> CountHistogramBins(const std::vector<double>& values, double low, double high, int intervals);
// The percent scale's top in tenths: the integer nearest to (largest / count + 0.09) * 10.
int HistogramScaleTenths(int largest, int count);

class CMCDraw;

// The window's edits of the number of intervals and of the displayed range, beside the
// statistics; each takes effect when it loses the focus.
class CMCRangeEdits : public platform::Dialog {
public:
    explicit CMCRangeEdits(CMCDraw& owner);
    void OnControlNotify(int id, platform::Notify code) override;
    // Tab and Down go to the next edit, Shift+Tab and Up to the one before, round the
    // three, with its text selected.
    bool OnControlKey(int id, const platform::KeyEvent& event) override;

private:
    CMCDraw& owner_;
};

class CMCDraw : public CANDraw {
public:
    CMCDraw();

    std::vector<double> values;  // one per case whose evaluation succeeded
    std::vector<int> valueRuns;  // the case (1 up) of each value
    std::string expression;      // the performance call
    int temperatureCase = 0;
    int intervals = 11;
    double low = 0, high = 0;
    NumberFormatSpec format;
    int backgroundColour = 15, gridColour = 0, foreColour = 9, shadowColour = 1;
    int selectBoxColour = 4;
    platform::Font font;

    // What the window reads of the active analysis.
    CAPDraw* source = nullptr;
    std::function<const AnalysisSetup*()> setup;
    std::function<ExpressionContext*()> context;
    PlotPerformanceCurves* curves = nullptr;

    // Evaluates the expression on every Monte Carlo case of the chosen temperature.
    void PrepareDataPoints() override;
    void SetPointValue(int, int, double) override {}
    bool HasGraphs() override;
    void Properties() override;
    std::string Format(double v) const;
    RunQuantities Quantities() const;
    platform::Font ChartFont() const;
    std::string Title() const;
    // The report of Statistics: header, summary and every run's value. 0 or the file's
    // error.
    int WriteMonteCarloStatistics(const std::string& path, const std::string& header);

    CMCRangeEdits rangeEdits{*this};
    // An edit's text taken: intervals from 2 to 200 (anything else keeps the present
    // number); a changed low or high end parsed, put in order and kept within the data.
    void ApplyRangeEdit(int id, const std::string& text);
    // The edits show the present intervals and range.
    void ShowRangeEdits();

    void OnCreate() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::DrawContext& dc) override;
    // The chart, the list and the statistics laid out for a rectangle; the numbers of the
    // range edits as texts unless the edits show them.
    void PaintWindow(platform::DrawContext& dc, const platform::Rect& client, bool editTexts = true);
    void OnEraseBackground(platform::DrawContext&) override {}
    void PaintHistogram(CDrawContext& context, platform::Rect area);
    // On the print layout's sheet: the window's chart, list and statistics in the
    // rectangle, as the window shows them.
    void DrawPrintLayoutItem(CDrawContext& context, const platform::Rect& rect, int item) override;
    // File/Print: the analysis' print layout with the window on it.
    void Print() override;
};

class CMCFrame : public CANFrame {
public:
    CMCDraw view;
    bool Open(platform::FrameWindow& main, int analysisKind);
    void OnClose() override { CloseBoxKeepsFrame(); }
};

}  // namespace ob7
