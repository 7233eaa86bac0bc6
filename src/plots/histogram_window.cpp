/*
 * Draws a child window that shows how one performance expression spreads over the Monte Carlo runs
 * of one temperature, and writes the same numbers to a text report. PrepareDataPoints compiles the
 * expression, evaluates it run by run and leaves the results in values and valueRuns, with the
 * range reset to their extremes. Painting, the range edits and the report work from those stored
 * vectors and do not evaluate again, so PrepareDataPoints has to run first, and again after the
 * expression or temperature changes. ApplyRangeEdit changes intervals, low and high, and the next
 * repaint rebuilds the bins from them.
 */
#include "plots/histogram_window.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "analysis/monte_carlo.h"
#include "circuit/analysis_setup.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/numbers.h"
#include "foundation/textfile.h"
#include "platform/dialog.h"
#include "plots/histogram_sheet.h"
#include "plots/performance_curves.h"
#include "ui/framework/fonts.h"
#include "ui/framework/print_layout.h"
#include "plots/plot_view.h"
#include "plots/result_window_looks.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/title_block.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

// Two passes: the extremes and the sum first, then the squared distances from the finished mean,
// divided by the count itself. Values 1 and 3 give mean 2 and sigma 1. An empty vector returns
// zeros before any division.
HistogramStatistics ComputeStatistics(const std::vector<double>& values) {
    HistogramStatistics s;
    if (values.empty()) return s;
    s.low = 1e18, s.high = -1e18;
    double sum = 0;
    for (double v : values) {
        s.low = std::min(s.low, v);
        s.high = std::max(s.high, v);
        sum += v;
    }
    s.mean = sum / values.size();
    double squares = 0;
    for (double v : values) squares += (s.mean - v) * (s.mean - v);
    s.sigma = std::sqrt(squares / values.size());
    return s;
}

std::vector<int> CountHistogramBins(const std::vector<double>& values, double low, double high, int intervals) {
    std::vector<int> counts(std::max(intervals, 0), 0);
    // Dividing by intervals - 1 puts the start of the last bin at high: a range of 0 to 10 with 11
    // intervals gives w = 1, and the value 10 falls in bin 10. Fewer than two intervals or an
    // empty range leave w at 0, and the counts are returned as zeros before the division by w.
    const double w = intervals > 1 ? (high - low) / (intervals - 1) : 0;
    if (w <= 0) return counts;
    for (double v : values) {
        const double u = (v - low) / w;
        // The hundredth absorbs rounding in u at both ends. It also means that the last bin takes
        // values at high and not a full width beyond it. The clamp keeps the index inside counts.
        if (u >= -0.01 && u <= (intervals - 1) + 0.01) ++counts[std::clamp(static_cast<int>(u), 0, intervals - 1)];
    }
    return counts;
}

// The 0.09 gives headroom, so the top stands at least 4 percentage points above the tallest bar:
// 30 of 100 gives (0.30 + 0.09) * 10 = 3.9, rounded to 4, a scale up to 40 percent.
int HistogramScaleTenths(int largest, int count) {
    return count > 0 ? static_cast<int>(std::lround((static_cast<double>(largest) / count + 0.09) * 10)) : 0;
}

CMCDraw::CMCDraw() {
    drawType = kDrawHistogram;
    flags |= kDrawPreviewable;
    font.face = "Sans Serif";
    format.Set("3");
    // CMCDraw has a backgroundColour of its own that hides the base's, so the qualifier is needed
    // to set the base member. The chart area is filled with the class's own one.
    CDraw::backgroundColour = 15;
    DisableObjectModes();
    TakeInstalledLook(*this);
}

RunQuantities CMCDraw::Quantities() const {
    RunQuantities q;
    q.source = source ? &source->data : nullptr;
    q.setup = setup ? setup() : nullptr;
    return q;
}

// The window font's face and style; the sizes are the chart's own.
platform::Font CMCDraw::ChartFont() const {
    if (windowFont.face == 0) return font;
    platform::Font f = CreateFontFromRecord(windowFont);
    f.height = font.height;
    return f;
}

bool CMCDraw::HasGraphs() { return source && source->HasGraphs(); }

std::string CMCDraw::Format(double v) const { return FormatNumberText(v, format.digits, format.style, kNumLowerCase); }

std::string CMCDraw::Title() const {
    if (!autoTitle) return title;
    std::string text = expression;
    if (source) {
        // The temperature of the chosen block, when temperatures vary.
        const RunBook& runs = source->data.runs;
        bool varies = false;
        for (int r = 1; r < runs.runCount; ++r) varies |= runs.records[r].temperature != runs.records[0].temperature;
        if (varies) {
            const AnalysisSetup* s = setup ? setup() : nullptr;
            const int n = s ? MonteCarloRunCount(s->monteCarloRuns) : runs.runCount;
            // The runs are stored temperature by temperature, n to a block: with 5 runs per
            // temperature, case 2 starts at run 10. The min keeps the index valid while fewer runs
            // are stored than the setup asks for.
            const int run = std::min(n * temperatureCase, runs.runCount - 1);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, ": Temperature=%g", runs.records[run].temperature);
            text += buffer;
        }
    }
    return text;
}

void CMCDraw::PrepareDataPoints() {
    // Cleared before the checks, so that a missing graph, expression or setup leaves an empty
    // window and not the former results.
    values.clear();
    valueRuns.clear();
    if (frame) frame->SetTitle(("Monte Carlo:" + Title()).substr(0, 500));
    const AnalysisSetup* s = setup ? setup() : nullptr;
    if (!HasGraphs() || expression.empty() || !s || !(s->monteCarloFlags & kMonteCarloOn) || !curves || !context) {
        Invalidate();
        return;
    }
    const int runCount = source->data.runs.runCount;
    const int n = MonteCarloRunCount(s->monteCarloRuns);
    // With 5 runs per temperature and temperatureCase 1, the block is runs 5 to 9; with 8 runs
    // stored, last is min(10, 8) - 1 = 7.
    const int first = temperatureCase * n;
    const int last = std::min(first + n, runCount) - 1;
    CompiledExpression e;
    InitCompiledExpression(&e);
    if (first < runCount && CompileAnalysisExpression(&e, expression, context(), this) == 0) {
        // EvaluatePerformance measures the run named by curves->run. The window does not own that
        // object, so the former choice is put back after the loop.
        const int keep = curves->run;
        for (int r = first; r <= last; ++r) {
            curves->run = r;
            ComplexValue v{};
            // A run whose evaluation fails adds nothing, so positions in values are not run
            // numbers. valueRuns keeps the number within the block: run 7 of a block that starts
            // at 5 is stored as 3.
            if (EvaluateExpression(&e, &v) == 0) {
                values.push_back(v.re);
                valueRuns.push_back(r - first + 1);
            }
        }
        curves->run = keep;
    }
    // Reached after a failed compilation too, since the expression was initialised either way.
    FreeExpression(&e);
    const HistogramStatistics st = ComputeStatistics(values);
    // The displayed range starts again at the full extent of the data, which drops a range typed
    // earlier. Without values both ends become 0.
    low = st.low, high = st.high;
    ShowRangeEdits();
    Invalidate();
}

// Writes what the last PrepareDataPoints stored, over all the values and not just the displayed
// range. A failed open returns its code before anything is written; otherwise the result is that
// of Close.
int CMCDraw::WriteMonteCarloStatistics(const std::string& path, const std::string& header) {
    TextFile file;
    if (int code = file.OpenWrite(path.c_str())) return code;
    constexpr int kWidth = 80;
    auto centred = [&](const std::string& text) {
        const int pad = std::max(0, (kWidth - static_cast<int>(text.size())) / 2);
        file.Printf("%*s%s\n", pad, "", text.c_str());
    };
    file.WriteText(header.c_str());
    centred(std::to_string(values.size()) + " Runs");
    file.Printf("\n\n");
    centred("Summary");
    const HistogramStatistics st = ComputeStatistics(values);
    file.Printf(" %s\n", expression.c_str());
    file.Printf(" Low=%s Mean=%s High=%s Standard Deviation=%s\n", Format(st.low).c_str(), Format(st.mean).c_str(),
                Format(st.high).c_str(), Format(st.sigma).c_str());
    file.Printf("\n\n");
    centred("Individual run statistics");
    for (size_t i = 0; i < values.size(); ++i) file.Printf(" %-6d%s\n", valueRuns[i], Format(values[i]).c_str());
    return file.Close();
}

// --- The range edits --------------------------------------------------------------------

namespace {

platform::DialogTemplate RangeEditsTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t{0, "", {60, 30}, {}};
    for (int id : {kHistIntervals, kHistLow, kHistHigh})
        t.controls.push_back({ControlKind::Edit, id, "", Rect{0, 0, 60, 10}});
    return t;
}

// The statistics' font: the window font's face at a fixed size.
platform::Font StatisticsFont(const CMCDraw& v) {
    platform::Font f = v.ChartFont();
    f.height = -12;
    return f;
}

// kEditLeft is read by OnSize and PaintWindow, so that numbers painted as text stand where the
// edits stand in the window.
constexpr int kEditLeft = 297, kEditWidth = 120, kListWidth = 120;

}  // namespace

CMCRangeEdits::CMCRangeEdits(CMCDraw& owner) : platform::Dialog(RangeEditsTemplate()), owner_(owner) {}

void CMCRangeEdits::OnControlNotify(int id, platform::Notify code) {
    if (code == platform::Notify::KillFocus) owner_.ApplyRangeEdit(id, ItemText(id));
}

bool CMCRangeEdits::OnControlKey(int id, const platform::KeyEvent& event) {
    namespace key = platform::key;
    int step = 0;
    if (event.key == key::kTab) step = (event.modifiers & platform::kShiftDown) ? -1 : 1;
    else if (event.key == key::kDown) step = 1;
    else if (event.key == key::kUp) step = -1;
    if (!step || id < kHistIntervals || id > kHistHigh) return false;
    // The three ids must be consecutive, in the order intervals, low, high. Adding 3 keeps the
    // remainder from going negative: Up from the first edit gives (0 - 1 + 3) % 3 = 2, the high
    // edit.
    const int next = kHistIntervals + (id - kHistIntervals + step + 3) % 3;
    // Moving the focus also makes the edit that was left report KillFocus, and so its text is
    // taken.
    FocusItem(next);
    SetEditSel(next, 0, -1);
    return true;
}

// Takes the text of an edit that lost the focus. Whatever becomes of it, the edits are rewritten
// at the end, so refused text gives way to the values in force.
void CMCDraw::ApplyRangeEdit(int id, const std::string& text) {
    const auto trim = [](const std::string& t) {
        const size_t first = t.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of(' ') - first + 1);
    };
    const std::string trimmed = trim(text);
    if (id == kHistIntervals) {
        // atoi yields 0 for text without a leading number, which the lower bound of 2 refuses.
        const int n = std::atoi(trimmed.c_str());
        if (n >= 2 && n <= 200 && n != intervals) {
            intervals = n;
            Invalidate();
        }
    } else if ((id == kHistLow || id == kHistHigh) && HasGraphs() && !values.empty()) {
        double& end = id == kHistLow ? low : high;
        int error = 0;
        // An edit left untouched must not change the range. Format may round, so a low of 1.23456
        // shown as 1.23 would lose its other digits if it were read back; the texts are therefore
        // compared before the number is used.
        const double typed = ParseNumber(trimmed.c_str(), &error);
        // The formatted number ends in a blank where a unit letter would stand.
        if (strcasecmp(trimmed.c_str(), trim(Format(end)).c_str()) != 0 && !error) {
            end = typed;
            // Swapped before clamping: a low of 8 typed against a high of 5 gives the range 5 to
            // 8. There are values here, so st.low <= st.high holds, as clamp requires.
            if (low > high) std::swap(low, high);
            const HistogramStatistics st = ComputeStatistics(values);
            low = std::clamp(low, st.low, st.high);
            high = std::clamp(high, st.low, st.high);
            Invalidate();
        }
    }
    ShowRangeEdits();
}

void CMCDraw::ShowRangeEdits() {
    if (!rangeEdits.IsCreated()) return;
    rangeEdits.SetItemText(kHistIntervals, std::to_string(intervals));
    rangeEdits.SetItemText(kHistLow, values.empty() ? "" : Format(low));
    rangeEdits.SetItemText(kHistHigh, values.empty() ? "" : Format(high));
}

void CMCDraw::OnCreate() {
    rangeEdits.CreateAsChild(*this, Rect{0, 0, kEditWidth, 60});
    ShowRangeEdits();
}

// The edits stand in three rows above the bottom, beside their painted labels.
void CMCDraw::OnSize(int, int height) {
    if (!rangeEdits.IsCreated()) return;
    int a = 16;
    if (std::unique_ptr<platform::DrawContext> dc = GetDC()) {
        dc->SetFont(StatisticsFont(*this));
        a = dc->TextExtent("Xg").cy + 2;
    }
    // The same arithmetic places the label rows in PaintWindow, and the two must change together.
    // With a = 16 and a height of 400 the rows start at 400 - 54 - 16 = 330, then 348 and 366.
    const int top = height - 3 * (a + 2) - a;
    rangeEdits.Move(Rect{kEditLeft, top, kEditLeft + kEditWidth, top + 3 * (a + 2)});
    for (int k = 0; k < 3; ++k)
        rangeEdits.MoveItem(kHistIntervals + k, Rect{0, k * (a + 2), kEditWidth, (k + 1) * (a + 2)});
}

// --- Painting ---------------------------------------------------------------------------

void CMCDraw::OnPaint(platform::DrawContext& dc) {
    // Values typed and not yet taken stay in the edit that has the focus.
    if (rangeEdits.IsCreated() && !rangeEdits.FocusedItem()) ShowRangeEdits();
    PaintWindow(dc, ClientRect(), !rangeEdits.IsCreated());
}

void CMCDraw::DrawPrintLayoutItem(CDrawContext& context, const Rect& rect, int) {
    DrawAtScreenSize(context, rect, [this](platform::DrawContext& dc, const Rect& area) { PaintWindow(dc, area); });
}

void CMCDraw::Print() { PrintWindowLayout(*this); }

void CMCDraw::PaintWindow(platform::DrawContext& dc, const Rect& client, bool editTexts) {
    CDrawContext context(&dc);
    // On paper (and its preview) the window's background only with Print Background.
    dc.FillRect(client, platform::Brush::Solid(GetColourFromSlot(context, GetBackgroundColor(context))));
    const platform::Font small = StatisticsFont(*this);
    dc.SetFont(small);
    dc.SetBkOpaque(false);
    dc.SetTextColor(GetColourFromSlot(context, windowFont.color));
    const int lineHeight = dc.TextExtent("Xg").cy;
    const int a = lineHeight + 2;
    // With a = 16 and a client of 640 by 400 the chart spans 16 to 472 across and 16 to 304 down,
    // which leaves room for the list on the right and the text rows below. The maxima keep it at
    // least one pixel wide and high in a tiny window.
    const Rect chart{a, a, std::max(a + 1, client.right - 3 * a - kListWidth), std::max(a + 1, client.bottom - 6 * a)};
    if (!values.empty()) PaintHistogram(context, chart);
    // PaintHistogram leaves its own font and alignment in dc, so the text settings are made again.
    dc.SetFont(small);
    dc.SetTextColor(GetColourFromSlot(context, windowFont.color));
    dc.SetTextAlign(platform::kAlignLeft);
    // The list of every case's value beside the chart.
    const Rect list{chart.right + a, a, chart.right + a + kListWidth, chart.bottom};
    // Fails in a window too narrow for the list, where the chart's minimum width pushes the list
    // past the edge.
    if (list.right <= client.right) {
        dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, 8)));
        dc.SetBrush(platform::Brush::Solid(GetColourFromSlot(context, 15)));
        dc.Rectangle(list);
        int y = list.top + 2;
        for (size_t i = 0; i < values.size() && y + lineHeight < list.bottom; ++i, y += lineHeight)
            dc.TextOut({list.left + 4, y}, Format(values[i]));
    }
    // The statistics and the displayed range below it.
    const HistogramStatistics st = ComputeStatistics(values);
    const char* labels[4] = {"Low", "Mean", "High", "Sigma"};
    const double numbers[4] = {st.low, st.mean, st.high, st.sigma};
    for (int k = 0; k < 4; ++k) {
        const int y = client.bottom - (4 - k) * a;
        dc.TextOut({a, y}, labels[k]);
        dc.TextOut({a + 55, y}, values.empty() ? "" : Format(numbers[k]));
    }
    // Values outside the range fall in no bin, so the sum of the counts is the number displayed:
    // 95 of 100 values give 95.00.
    const std::vector<int> counts = CountHistogramBins(values, low, high, intervals);
    int shown = 0;
    for (int c : counts) shown += c;
    char percent[48];
    std::snprintf(percent, sizeof percent, "Percent displayed %6.2f", values.empty() ? 0.0 : 100.0 * shown / values.size());
    dc.TextOut({a, client.bottom - 5 * a}, percent);
    const std::string edits[3][2] = {
        {"Intervals", std::to_string(intervals)}, {"Low", Format(low)}, {"High", Format(high)}};
    for (int k = 0; k < 3; ++k) {
        const int y = client.bottom - (3 - k) * (a + 2) - a;
        dc.TextOut({215, y + 1}, edits[k][0]);
        if (editTexts) dc.TextOut({kEditLeft + 2, y + 1}, edits[k][1]);
    }
}

// Works out the margins from the text sizes first, then the scale, the walls and the grid, and
// last the bars. It stops after the frame and the title when the area or the range is too small to
// draw.
void CMCDraw::PaintHistogram(CDrawContext& context, Rect area) {
    platform::DrawContext& dc = *context.Dc();
    dc.FillRect(area, platform::Brush::Solid(GetColourFromSlot(context, backgroundColour)));
    dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, 8)));
    dc.SetBrush(platform::Brush::Null());
    dc.Rectangle(area);
    area.right -= 5;
    // ChartFont supplies the face and style here; the height is replaced by one taken from the
    // width: 805 pixels give 800 * 16 / 1000 = 12.
    platform::Font f = ChartFont();
    // The font grows with the window, within legible bounds.
    f.height = -std::clamp((area.Width() - 5) * 16 / 1000, 9, 16);
    dc.SetFont(f);
    const int L = dc.TextExtent("Xg").cy, M = dc.TextExtent("W").cx;
    dc.SetTextColor(GetColourFromSlot(context, windowFont.color));
    dc.SetTextAlign(platform::kAlignCenter);
    dc.TextOut({(area.left + area.right) / 2, area.top + L / 14 + L}, Title());
    area.top += L;
    const int n = intervals;
    const double w = n > 1 ? (high - low) / (n - 1) : 0;
    // Edge labels at 45 degrees: their height decides the margins.
    int widest = 0;
    // n bins have n + 1 edges, the last at high + w.
    for (int k = 0; k <= n; ++k) widest = std::max(widest, static_cast<int>(dc.TextExtent(Format(low + k * w)).cx));
    // 0.7071 is the cosine of 45 degrees: a widest label of 40 pixels with L = 14 needs 28 + 9 =
    // 37 pixels below the axis.
    const int Q = static_cast<int>(0.7071 * L);
    const int h = static_cast<int>(0.7071 * widest) + Q;
    const int x0 = area.left + h + Q;
    const int axisY = area.bottom - h;
    const int plotTop = area.top + 3 * L + 2, plotRight = area.right - 2 * L - M - 1;
    const int d = (axisY - plotTop) / 5;
    // The comparison with high refuses a range so narrow that its edges would hardly differ. Past
    // this point w > 0, which also means n > 1, so counts has elements for max_element and the
    // divisor of scale is not zero.
    if (d <= 1 || w <= std::fabs(high) * 0.00001 || w <= 1e-18 || x0 + 2 * L >= area.right) return;
    const std::vector<int> counts = CountHistogramBins(values, low, high, n);
    const int C = static_cast<int>(values.size());
    const int largest = *std::max_element(counts.begin(), counts.end());
    const int smallest = *std::min_element(counts.begin(), counts.end());
    const int T = HistogramScaleTenths(largest, C);
    const double topCount = T * C * 0.1;
    // With T = 4 and 100 values topCount is 40, and s = 40 * 0.2 = 8, the step of the labels 0, 8,
    // 16 up to 40. The small addend keeps rounding from truncating s to 7.
    const int s = static_cast<int>((topCount / C * 100 + 0.0001) * 0.2);
    if (C == 0 || smallest == topCount) return;
    const platform::Pen grid = platform::Pen::Solid(GetColourFromSlot(context, gridColour));
    dc.SetPen(grid);
    dc.MoveTo({x0, axisY - 5 * d});
    dc.LineTo({x0, axisY});
    // The back wall is the front one shifted right and up by 2 * L, the depth of the 3-D look.
    dc.MoveTo({x0 + 2 * L, axisY - 5 * d - 2 * L});
    dc.LineTo({x0 + 2 * L, axisY - 2 * L});
    dc.MoveTo({area.right, axisY - 5 * d - 2 * L});
    dc.LineTo({area.right, axisY - 2 * L});
    dc.SetTextAlign(platform::kAlignRight);
    for (int k = 0; k <= 5; ++k) {
        const int row = axisY - 5 * d + k * d;
        dc.TextOut({x0 - 2, row - L / 2}, std::to_string((5 - k) * s));
        dc.MoveTo({x0 + 2 * L, row - 2 * L});
        dc.LineTo({area.right, row - 2 * L});
        dc.MoveTo({x0, row});
        dc.LineTo({x0 + 2 * L, row - 2 * L});
    }
    // The axis runs to high + w, because the last bin starts at high. A range of 0 to 10 in 11
    // bins over 440 pixels gives 440 / 11 = 40 pixels per unit.
    const double scale = (plotRight - x0) / (high + w - low);
    auto xOf = [&](double v) { return static_cast<int>(x0 - low * scale + v * scale); };
    const platform::Brush front = platform::Brush::Solid(GetColourFromSlot(context, foreColour));
    const platform::Brush shadow = platform::Brush::Solid(GetColourFromSlot(context, shadowColour));
    const int B = static_cast<int>(scale * w + 1);
    platform::Font slanted = f;
    slanted.escapement = 450;
    // The order from left to right matters: a bar's side face reaches 2 * L into its right
    // neighbour's place, and the neighbour's front is painted over it.
    for (int k = 0; k < n; ++k) {
        const int xa = xOf(low + k * w), xb = xOf(low + (k + 1) * w);
        const int top = static_cast<int>(axisY - counts[k] * (axisY - plotTop) / topCount);
        dc.SetPen(grid);
        dc.SetBrush(front);
        dc.Rectangle({xa, top, xb, axisY + 1});
        dc.SetBrush(shadow);
        dc.Polygon({{xa, top}, {xb, top}, {xb + 2 * L, top - 2 * L}, {xa + 2 * L, top - 2 * L}});
        // An empty bin has no height and so no side face; its top face lies flat on the floor.
        if (top < axisY) dc.Polygon({{xb, top}, {xb + 2 * L, top - 2 * L}, {xb + 2 * L, axisY - 2 * L}, {xb, axisY}});
        // Bars no wider than a text line is high go without percentages, as they go without edge
        // labels below.
        if (B <= L) continue;
        dc.SetFont(f);
        dc.SetTextAlign(platform::kAlignLeft);
        if (counts[k] > 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", 100.0 * counts[k] / C);
            std::string p = text;
            if (p.size() > 2 && p.compare(p.size() - 2, 2, ".0") == 0) p.erase(p.size() - 2);
            const int e = (2 * L - L / 2 - static_cast<int>(dc.TextExtent(p).cx)) / 2;
            dc.TextOut({xa + B / 2 + e, top - Q - 1 - e - L}, p);
        }
    }
    if (B > L) {
        dc.SetFont(slanted);
        dc.SetTextAlign(platform::kAlignRight);
        for (int k = 0; k <= n; ++k) dc.TextOut({xOf(low + k * w), axisY + 2}, Format(low + k * w));
    }
    dc.SetFont(f);
}

bool CMCFrame::Open(platform::FrameWindow& main, int analysisKind) {
    kind = kDrawHistogram;
    draw = &view;
    // The back pointer is set before the view is created, because PrepareDataPoints titles the
    // window through it. draw points at the member view, which lives as long as the frame.
    view.frame = this;
    view.viewKind = analysisKind;
    if (!CreateChildFrame(main, "MonteCarlo", "Monte Carlo:")) return false;
    return view.CreateInFrame(this);
}

void CMCDraw::Properties() {
    if (Shell.runInProgress) return;
    RunHistogramSheet(*this, 1);
}

}  // namespace ob7
