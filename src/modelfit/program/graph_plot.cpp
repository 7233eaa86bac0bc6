// The graphs of a part: ranges, curve sampling and drawing.

#include "modelfit/program/graph_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modelfit/model_eval.h"
#include "modelfit/model_math.h"
#include "modelfit/model_numbers.h"
#include "modelfit/model_settings.h"
#include "modelfit/percent_error.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_preferences.h"
#include "platform/image.h"

namespace ob7::modelfit {

// Turns a part's data rows and parameters into a GraphPlot and paints that plot into a cell.
// PlotGraph fixes the input axis first, samples the model over it through the shared work arrays,
// and only then settles the output axis from data and curve together. Limits, points and runs are
// held in axis units, that is without the display sign and as log10 on a logarithmic axis; signs
// and powers of ten return only in labels, scale texts and PixelToValue. Drawing and pixel
// conversion both depend on the same PlotArea rectangle. The scale texts are shared state: each
// successful plot rewrites them, and a manual entry is read back from them.
ScaleEntry ScaleTexts[DeviceTypeCount][GraphSlots];

namespace {

// An inverted range marks an axis that has no value yet: the first value passed to Widened
// replaces both ends, and MendRange rejects an axis still in this state.
constexpr double kEmptyLow = 1e30, kEmptyHigh = -1e30;
constexpr int kMaxSamples = 1001;

// Plain values, not logarithms, in the order X low, X high, Y low, Y high; AxisValue converts them
// where the axis is logarithmic. Slots without an entry are all zero.
const double kDefaultRanges[DeviceTypeCount][GraphSlots][4] = {
    {{0, 1, 1e-6, 0.1}, {0.1, 10, 1e-13, 1e-10}, {5, 55, 1e-9, 1e-6}, {0.1, 10, 1e-6, 1e-4}},
    {{1e-5, 1, 0, 0.5}, {1e-5, 1, 1e-6, 1e-5}, {1e-5, 1, 1, 300}, {1e-5, 10, 0, 0.5}, {0.1, 10, 1e-13, 1e-11},
     {0.1, 10, 1e-13, 1e-11}, {0.001, 0.1, 1e-10, 1e-7}, {0.001, 0.1, 5e7, 5e8}},
    {{0, 50, 0, 20}, {0, 10, 0, 5}, {0, 10, 0, 10}, {0, 10, 1, 10}, {1, 100, 0, 1e-8}, {0, 1e-7, 0, 20},
     {0, 10, 1, 10}},
    {{0, 5, 0, 0.1}, {1e-4, 0.01, 1e-7, 1e-5}, {0, 10, 1e-12, 1e-11}, {0, 10, 1e-12, 1e-11}, {0.01, 100, 1e-9, 1e-7}},
    {{0, 10, 0, 10}, {0, 10, 1, 10}, {0, 10, 1, 100}},
    {{-5, 5, -5000, 5000}},
};

// Each entry is a sum of kLogX and kLogY: 3 makes both axes logarithmic, 2 only X, 1 only Y.
// Omitted entries are 0, so linear.
const int kLogAxes[DeviceTypeCount][GraphSlots] = {
    {1, 3, 1, 3}, {2, 3, 3, 2, 3, 3, 3, 3}, {0, 0, 0, 0, 2, 0, 0}, {0, 3, 1, 1, 3}, {}, {}};

double AxisValue(double v, bool log) { return log ? SafeLog10(v) : v; }
double Widened(double& lo, double& hi, double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    return v;
}

// The distinct Z values of a graph's rows, ascending: one curve each.
std::vector<double> CurveGroups(const ModelDataPart& part, int graph, int rows) {
    std::vector<double> zs;
    const std::vector<double>& z = part.ColumnZ[graph];
    // Values are compared exactly, so two Z values that differ in the last digit give two curves.
    // A Z column shorter than the row count ends the search early.
    for (int r = 0; r < rows && r < static_cast<int>(z.size()); ++r)
        if (std::find(zs.begin(), zs.end(), z[r]) == zs.end()) zs.push_back(z[r]);
    std::sort(zs.begin(), zs.end());
    return zs;
}

// The inputs of the curve's samples into the work arrays; the sample count.
int SampleInputs(const ModelDataPart& part, int graph, const double lo[2], const double hi[2], const bool log[2],
                 int rows) {
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    int n = 0;
    // Writes the shared work arrays without a bounds check; the loop over Z below tests the room
    // before each curve. Clearing Excluded matters because PlotGraph skips samples marked there
    // after the evaluation.
    auto put = [&n](double x, double y, double z) {
        WorkX[n] = x, WorkY[n] = y, WorkZ[n] = z, Excluded[n] = 0;
        ++n;
    };
    if (part.DeviceType == kCore) {
        // The initial curve, then down and up again: the loop's three branches, each
        // starting where H turns, as the loop table counts them.
        const double xm = std::max(std::fabs(lo[0]), std::fabs(hi[0])), step = 0.025 * xm;
        // With xm = 4 the step is 0.1: 40 samples from 0 to 3.9, 80 from 4 down to -3.9, 81 from
        // -4 up to 4, 201 in all. The Z values 1, 2 and 3 tell the branches apart, and PlotGraph
        // starts a new run at each change.
        for (int k = 0; k < 40; ++k) put(k * step, 0, 1);
        for (int k = 0; k < 80; ++k) put(xm - k * step, 0, 2);
        for (int k = 0; k <= 80; ++k) put(-xm + k * step, 0, 3);
        return n;
    }
    std::vector<double> zs;
    if (g.GraphKind == kGraphXYZ) zs = CurveGroups(part, graph, rows);
    // A graph without groups still needs one curve, drawn with Z = 0.
    if (zs.empty()) zs.push_back(0);
    const int extra = static_cast<int>(zs.size()) - 1;
    // The sample budget is shared among the curves, a fifth of it except for one MOSFET graph. One
    // curve gets 0.2 * 1001 = 200 intervals; three curves get 0.2 * 999 / 3 = 66 each, so 67
    // samples per curve.
    int intervals = part.DeviceType == kMosfet && graph == 2 ? (kMaxSamples - extra) / (extra + 1)
                                                             : static_cast<int>(0.2 * (kMaxSamples - extra) / (extra + 1));
    intervals = std::max(intervals, 1);
    // The fitted quantity is the output, so a graph fitted on X is sampled along Y.
    const int in = g.FitOnX ? 1 : 0;
    for (double z : zs) {
        // Only whole curves are stored; when the next one would not fit, the remaining Z values
        // get none.
        if (n + intervals + 1 > kWorkPoints) break;
        for (int j = 0; j <= intervals; ++j) {
            // The limits are in axis units, so samples are spaced evenly on the drawn axis: from
            // -2 to 0 in 200 intervals, each step is a hundredth of a decade. The model takes
            // plain values, hence the power of ten below.
            double v = lo[in] + j * (hi[in] - lo[in]) / intervals;
            if (log[in]) v = std::pow(10.0, v);
            if (in == 0) put(v, 0, z);
            else put(0, v, z);
        }
    }
    return n;
}

// A sign-turned zero limit is written as 0, not -0.
void SetScaleText(std::string& text, double v) {
    text = FormatModelNumber(v == 0 ? 0.0 : v, "2", 2).substr(0, kScaleTextMax);
}

// Degenerate spans made drawable; false when the axis never got a range.
bool MendRange(double& lo, double& hi, bool log) {
    if (lo >= kEmptyLow || hi <= kEmptyHigh) return false;
    // A single value becomes a span: 3..3 turns into 3..6 and 0..0 into 0..1.
    if (hi == lo) hi = lo == 0 ? 1 : 2 * lo;
    if (hi == lo) return false;
    // A logarithmic axis loses its bottom, not its top, beyond eight decades: -30..2 becomes
    // -6..2.
    if (log && hi - lo > 8) lo = hi - 8;
    return true;
}

// The model's working state, kept across a plot so that a fit may plot between steps.
struct SavedEvaluation {
    // The initialisers take the snapshot, so the object must be created before anything it covers
    // is changed. WorkX, WorkY and WorkZ are not saved; the destructor raises Recompute instead.
    // PlotMode, ForceTableRebuild and the document's current graph are not covered either, and
    // PlotGraph resets those itself.
    int last = LastPoint, pairLast = PairLast;
    bool fit = FitMode, init = InitMode;
    std::vector<int> excluded{Excluded, Excluded + kWorkPoints};
    ~SavedEvaluation() {
        LastPoint = last, PairLast = pairLast, FitMode = fit, InitMode = init;
        std::copy(excluded.begin(), excluded.end(), Excluded);
        Recompute = true;
    }
};

}  // namespace

// Until this runs or a plot writes them, the texts are empty strings.
void ResetScaleTexts() {
    for (int t = 0; t < DeviceTypeCount; ++t)
        for (int g = 0; g < GraphSlots; ++g) {
            ScaleEntry& e = ScaleTexts[t][g];
            for (int k = 0; k < 4; ++k) e.texts[k] = FormatG(kDefaultRanges[t][g][k]);
            e.manual = false;
        }
}

int LogAxes(int deviceType, int graph) {
    if (deviceType < 0 || deviceType >= DeviceTypeCount || graph < 0 || graph >= GraphSlots) return 0;
    return kLogAxes[deviceType][graph];
}

const double* DefaultRange(int deviceType, int graph) {
    // A graph outside the table gets a usable 0..1 range, so callers can index the result without
    // a null test.
    static const double kNone[4] = {0, 1, 0, 1};
    if (deviceType < 0 || deviceType >= DeviceTypeCount || graph < 0 || graph >= GraphCount[deviceType]) return kNone;
    return kDefaultRanges[deviceType][graph];
}

double RoundForAxis(bool up, double v) {
    if (v <= 0) return 1;
    // The unit of the leading digit (0.1 for 0.35, 1e-6 for 3e-6).
    const double unit = std::pow(10.0, std::floor(SafeLog10(v) + 0.001));
    // For 0.35 the unit is 0.1, so up gives 0.4 and down 0.3. The slack keeps a value that is
    // already round, such as 0.3, in place when the division is slightly off.
    const double r = up ? unit * std::ceil(v / unit - 0.001) : unit * std::floor(v / unit + 0.001);
    return r > 0 ? r : 1;
}

AxisLimits NiceScale(bool log, double lo, double hi, int divisions) {
    // Too flat a span is opened to half the value on either side: 4..4 becomes 2..6, and -4..-4
    // becomes -6..-2. The zero test comes first because the ratio would be 0/0. In both branches
    // hi is set before lo, as it needs the old lo.
    if ((lo == 0 && hi == 0) || std::fabs(hi - lo) / std::max(std::fabs(lo), std::fabs(hi)) < 0.0001) {
        if (lo >= 0) hi = 1.5 * lo + 1e-12, lo = 0.5 * lo - 1e-12;
        else hi = 0.5 * lo + 1e-12, lo = 1.5 * lo - 1e-12;
    }
    double step = (hi - lo) / divisions;
    if (step <= 0) step = 0.001;
    // The cast cuts toward zero, so a step below 1 needs one more off: 0.03 has logarithm -1.52,
    // cut to -1, then -2, which gives the decade 0.01.
    int e = static_cast<int>(SafeLog10(step));
    if (step < 1) --e;
    const double decade = std::pow(10.0, e);
    // The search below stops at 10 at the latest, which an exact 0.1 needs because its decade
    // comes out as 0.01. The 20 is left as a reserve for the widening loop.
    static const double kFactors[] = {1, 2, 5, 10, 20};
    int f = 0;
    while (f < 3 && !(step / decade < kFactors[f] + 1e-12)) ++f;
    double c = 0, cells = 0, outLo = 0, outHi = 0;
    // Limits snapped outward to multiples of c can need more cells than allowed, and then the next
    // factor is tried. For 0.9..5.8 in 5 divisions, c = 1 gives 0..6, six cells; c = 2 gives 0..6
    // in three.
    for (;; ++f) {
        c = kFactors[f] * decade;
        const double qLo = lo / c, qHi = hi / c;
        double down = std::floor(qLo), upper = std::ceil(qHi);
        // A limit within 1e-12 of a multiple counts as lying on it; otherwise rounding noise would
        // cost a whole cell.
        if (down + 1 - qLo < 1e-12) down += 1;
        if (qHi - (upper - 1) < 1e-12) upper -= 1;
        outLo = c * down, outHi = c * upper, cells = upper - down;
        if (cells <= divisions || f == 4) break;
    }
    // Spare cells are split, the odd one going to the top. In the example 5 - 3 = 2 are left, so
    // one goes below and the axis becomes -2..8.
    const int left = divisions - static_cast<int>(std::lround(cells));
    if (left > 0) outLo = std::min(outLo - c * (left / 2), lo);
    outHi = std::max(outLo + c * divisions, hi);
    // Centring may not push a logarithmic axis past eight decades: the bottom would be
    // cut off, data and all.
    if (log) outHi = std::max(std::min(outHi, outLo + 8), hi);
    if (log) {
        // The ends of a logarithmic axis are rounded as plain values to one leading digit:
        // -0.5..2.5 is 0.316..316, which becomes 0.3..400. If both round to the same value the
        // unrounded ends stay.
        const double a = RoundForAxis(false, std::pow(10.0, outLo)), b = RoundForAxis(true, std::pow(10.0, outHi));
        if (a != b) outLo = std::log10(a), outHi = std::log10(b);
    }
    AxisLimits r{outLo, outHi, false};
    if (r.lo == 0 && r.hi == 0) r.hi = 1;
    if (r.lo == r.hi) {
        r.hi = 2 * r.lo;
        r.failed = r.lo == r.hi;
    }
    return r;
}

double ReferenceMagnitude(double a, double b) {
    // A zero limit has no logarithm and counts as exponent 0; the tests below then pick the other
    // limit, so 0 and 0.002 give 0.002. Limits four or more decades apart use their difference:
    // 1e-6 and 100 give about 100.
    const double la = a == 0 ? 0 : std::log10(std::fabs(a)), lb = b == 0 ? 0 : std::log10(std::fabs(b));
    if (std::abs(std::lround(la) - std::lround(lb)) < 4) return lb != 0 && (la <= lb || la == 0) ? b : a;
    return std::fabs(b - a);
}

GraphPlot PlotGraph(MdlDocument& doc, int graph) {
    GraphPlot plot;
    plot.computed = true;
    // The document must have a current part; there is no null test.
    ModelDataPart& part = *doc.CurrentPart;
    const int type = part.DeviceType;
    const GraphInfo& g = GraphTable(type, graph);
    const SavedEvaluation saved;
    int& current = doc.CurrentGraph[type];
    const int kept = current;
    // Stores the document's fit vector into the part before anything is read from it. When the
    // plotted graph is the current one, the curve would otherwise miss the latest parameters.
    LoadFitVector(part, kept, false, doc.FitVector);
    // The evaluation calls take the document, not a graph number, so the current graph is switched
    // for them. It is put back by hand at the end, so an early return added in between must do the
    // same.
    current = graph;
    FitMode = InitMode = false;
    PairLast = -1;

    const int rows = std::min(part.PointCount[graph], kWorkPoints);
    const bool noGraph = type == kOpamp || g.DirectGraph == 3;
    bool plottable = !noGraph;
    if (plottable) {
        const bool log[2] = {(LogAxes(type, graph) & kLogX) != 0, (LogAxes(type, graph) & kLogY) != 0};
        const int sign[2] = {AxisSign(type, part.Polarity, graph, 0), AxisSign(type, part.Polarity, graph, 1)};
        const int in = g.FitOnX ? 1 : 0, out = 1 - in;
        ScaleEntry& scale = ScaleTexts[type][graph];
        double lo[2] = {kEmptyLow, kEmptyLow}, hi[2] = {kEmptyHigh, kEmptyHigh};
        if (scale.manual) {
            // The texts hold values as displayed, so the sign is removed before the logarithm is
            // taken: -10 with sign -1 becomes 10, then 1.
            for (int a = 0; a < 2; ++a) {
                lo[a] = AxisValue(ParseNumberText(scale.texts[2 * a].c_str()) * sign[a], log[a]);
                hi[a] = AxisValue(ParseNumberText(scale.texts[2 * a + 1].c_str()) * sign[a], log[a]);
            }
        } else {
            const double* range = DefaultRange(type, graph);
            // With fewer than two rows the data cannot span the input axis. The output axis stays
            // empty here and is filled from the curve.
            if (rows < 2 || g.DirectGraph) {
                lo[in] = AxisValue(range[2 * in], log[in]);
                hi[in] = AxisValue(range[2 * in + 1], log[in]);
            }
        }
        // Every row is a point; direct graphs keep their default ranges.
        // A row's zero (a row begun in another field) has no place on a logarithmic axis:
        // it stays out of the range and off the graph.
        for (int r = 0; r < rows; ++r) {
            const double vx = part.ColumnX[graph][r], vy = part.ColumnY[graph][r];
            const double x = AxisValue(vx, log[0]), y = AxisValue(vy, log[1]);
            plot.points.push_back({x, y});
            const bool shown = (!log[0] || vx > 0) && (!log[1] || vy > 0);
            if (shown && !scale.manual && !g.DirectGraph) Widened(lo[0], hi[0], x), Widened(lo[1], hi[1], y);
        }
        // Sampling needs only the input axis; the output axis cannot be judged until the curve is
        // known.
        plottable = MendRange(lo[in], hi[in], log[in]);
        int samples = 0;
        if (plottable) {
            samples = SampleInputs(part, graph, lo, hi, log, rows);
            double p[FitVectorSize] = {};
            // The parameters go into a local vector, so the document's own is not used for the
            // evaluation.
            LoadFitVector(part, graph, true, p);
            LastPoint = samples - 1;
            PlotMode = ForceTableRebuild = Recompute = true;
            FitObjective(doc, p);
            // Cleared right after the evaluation, since SavedEvaluation does not restore these
            // two.
            PlotMode = ForceTableRebuild = false;
        }
        // The curve: its extent widens the model's axis, unless that is fixed.
        bool any = false;
        double runZ = 0;
        for (int i = 0; i < samples; ++i) {
            if (Excluded[i]) continue;
            const PlotPoint pt{AxisValue(WorkX[i], log[0]), AxisValue(WorkY[i], log[1])};
            // The first kept sample opens a run, so back() has one to return. Excluded samples do
            // not break a run; the line joins their neighbours.
            if (!any || WorkZ[i] != runZ) plot.runs.emplace_back();
            plot.runs.back().push_back(pt);
            any = true;
            runZ = WorkZ[i];
            // A model value of zero or below has no place on a logarithmic axis: it would
            // stretch the axis down to the 1e-30 that stands for it.
            const double value = out == 0 ? WorkX[i] : WorkY[i];
            if (!scale.manual && (!log[out] || value > 0)) Widened(lo[out], hi[out], out == 0 ? pt.x : pt.y);
        }
        if (plottable && !scale.manual) {
            // A curve with nothing a logarithmic axis can show gets the graph's usual range.
            if (any && lo[out] >= kEmptyLow && log[out]) {
                const double* range = DefaultRange(type, graph);
                lo[out] = AxisValue(range[2 * out], true);
                hi[out] = AxisValue(range[2 * out + 1], true);
            }
            // Without any curve sample the graph is still drawn if the data points gave the output
            // axis a range.
            if (!any && lo[out] >= kEmptyLow) plottable = false;
            else {
                // Only the output axis gets round limits; the input axis keeps its own, because
                // the curve was sampled exactly over it.
                const AxisLimits nice = NiceScale(log[out], lo[out], hi[out], 5);
                if (nice.failed) plottable = false;
                lo[out] = nice.lo, hi[out] = nice.hi;
            }
            if (type == kCore) {
                // Both core axes are made symmetric, which puts the origin in the middle: -2..8
                // becomes -8..8.
                const double xm = std::max(std::fabs(lo[0]), std::fabs(hi[0]));
                const double ym = std::max(std::fabs(lo[1]), std::fabs(hi[1]));
                lo[0] = -xm, hi[0] = xm, lo[1] = -ym, hi[1] = ym;
            }
        }
        // Repeated for both axes because the output range is new and rounding may have taken a
        // logarithmic axis past eight decades.
        plottable = plottable && MendRange(lo[0], hi[0], log[0]) && MendRange(lo[1], hi[1], log[1]);
        if (plottable) {
            plot.logX = log[0], plot.logY = log[1];
            plot.signX = sign[0], plot.signY = sign[1];
            plot.xMin = lo[0], plot.xMax = hi[0], plot.yMin = lo[1], plot.yMax = hi[1];
            const double limits[4] = {lo[0], hi[0], lo[1], hi[1]};
            // The inverse of the manual reading above: power of ten first, then the sign, so the
            // texts can serve as fixed limits in the next plot.
            for (int k = 0; k < 4; ++k)
                SetScaleText(scale.texts[k], (log[k / 2] ? std::pow(10.0, limits[k]) : limits[k]) * sign[k / 2]);
        } else {
            plot.runs.clear();
        }
        // A title of a single space suppresses the axes, though the curve and scale texts have
        // been worked out.
        plot.hasAxes = plottable && std::string(g.title) != " ";
    }
    // Must come before the current graph is put back, as the document alone tells it which graph
    // is meant.
    plot.percentError = type == kOpamp ? 0 : ComputePercentError(doc);
    const char* title = noGraph ? "This screen has no graph" : plottable ? g.title : "Can't plot model values";
    char line[120];
    std::snprintf(line, sizeof line, "%s Error=%.2g%%", title, plot.percentError);
    plot.title = line;
    current = kept;
    LoadFitVector(part, kept, true, doc.FitVector);
    return plot;
}

// --- Drawing ---------------------------------------------------------------------------

namespace {

using platform::Point;
using platform::Rect;

// Keeps the sign of a reversed range and is never zero for equal limits, so it can be divided by.
double Extent(double lo, double hi) { return hi == lo ? 1 : hi - lo; }

// A label whose digits are all zero reads as zero: a sign-turned axis (or a tick that
// sums to a hair below zero) would otherwise show "-0.00".
std::string UnsignedZero(std::string text) {
    if (!text.empty() && text[0] == '-' && text.find_first_of("123456789") == std::string::npos) text.erase(0, 1);
    return text;
}

std::vector<AxisTick> TicksOf(bool log, double lo, double hi, int sign) {
    std::vector<AxisTick> ticks;
    if (!log) {
        double factor = 1;
        // One factor and suffix serve the whole axis, so its labels can be compared directly.
        const char* suffix = EngineeringScale(factor, kFormatLowerSuffix, ReferenceMagnitude(lo * sign, hi * sign));
        // Five equal parts match the divisions PlotGraph asks of NiceScale: -2..8 gives ticks at
        // -2, 0, 2, 4, 6 and 8.
        for (int k = 0; k <= 5; ++k) {
            const double v = lo + k * 0.2 * (hi - lo);
            char text[40];
            std::snprintf(text, sizeof text, "%.2f%s", v * sign / factor, *suffix == ' ' ? "" : suffix);
            ticks.push_back({v, UnsignedZero(text)});
        }
        return ticks;
    }
    // The small excess keeps the top tick when the steps add up to slightly more than the limit.
    const double top = std::pow(10.0, std::max(lo, hi)) * 1.000001;
    double v = std::pow(10.0, std::min(lo, hi)), previous = 0;
    for (int guard = 0; v <= top && guard < 200; ++guard) {
        // The step is the unit of the value's leading digit. From 0.3 to 20 the ticks are 0.3 to
        // 0.9, 1 to 9, 10 and 20; labels go to 0.3, 1, 10 and 20, the first, each change of step
        // and the last.
        const double step = std::pow(10.0, std::floor(std::log10(v) + 1e-6));
        // Whole multiples of the step are kept exact: 1, not 0.999999 from adding up.
        double next = v + step;
        if (std::fabs(next / step - std::round(next / step)) < 1e-6) next = std::round(next / step) * step;
        const bool labelled = guard == 0 || std::fabs(step - previous) > 1e-6 * step || next > top;
        ticks.push_back({std::log10(v), labelled ? FormatModelNumber(v * sign, "2", kFormatLowerSuffix) : ""});
        previous = step;
        v = next;
    }
    return ticks;
}

platform::Color Colour(int choice) { return PaletteColour(choice); }

platform::Font AxisFont() {
    platform::Font font;
    font.height = -11;
    return font;
}

const platform::TextMetrics& AxisFontMetrics() {
    // Measured once on a one-pixel image, so PlotArea needs no drawing context and gives the same
    // rectangle to painting and to pixel conversion. Painting must use the same AxisFont or the
    // margins no longer fit.
    static const platform::TextMetrics metrics = [] {
        platform::Image probe(1, 1);
        platform::DrawContext dc(probe);
        dc.SetFont(AxisFont());
        return dc.GetTextMetrics();
    }();
    return metrics;
}

// The width of the widest label a linear axis draws: three digits, two decimals, a minus
// sign and a suffix.
int WidestAxisLabel() {
    static const int width = [] {
        platform::Image probe(1, 1);
        platform::DrawContext dc(probe);
        dc.SetFont(AxisFont());
        return dc.TextExtent("-888.88m").cx;
    }();
    return width;
}

}  // namespace

std::vector<AxisTick> AxisTicks(const GraphPlot& plot, int axis) {
    if (axis == 0) return TicksOf(plot.logX, plot.xMin, plot.xMax, plot.signX);
    return TicksOf(plot.logY, plot.yMin, plot.yMax, plot.signY);
}

Rect PlotArea(const Rect& cell) {
    // Half a text height above leaves room for the top label, which is centred on its tick, and
    // two characters on the right let the last X label overhang.
    const platform::TextMetrics& m = AxisFontMetrics();
    const int cw = std::max(m.averageCharWidth, 4);
    // The vertical axis labels end 4 pixels left of the frame, clear of it.
    return {cell.left + std::max(7 * cw, WidestAxisLabel() + 5), cell.top + m.height / 2 + 2, cell.right - 2 * cw, cell.bottom - m.height - 6};
}

int ValueToPixel(const GraphPlot& plot, const Rect& area, double value, int axis) {
    // The low limit falls on the first pixel and the high one on the last, hence the width less
    // one: on 201 pixels from 100, the value 5 of 0..10 lands on 200. Values off the axis are not
    // clamped.
    if (axis == 0) return area.left + static_cast<int>(std::lround((value - plot.xMin) * (area.Width() - 1) / Extent(plot.xMin, plot.xMax)));
    return area.bottom - 1 - static_cast<int>(std::lround((value - plot.yMin) * (area.Height() - 1) / Extent(plot.yMin, plot.yMax)));
}

double PixelToValue(const GraphPlot& plot, const Rect& area, int pixel, int axis) {
    double v;
    if (axis == 0) v = plot.xMin + (pixel - area.left) * Extent(plot.xMin, plot.xMax) / std::max(area.Width() - 1, 1);
    else v = plot.yMin + (area.bottom - 1 - pixel) * Extent(plot.yMin, plot.yMax) / std::max(area.Height() - 1, 1);
    // The power of ten comes before the sign, as a logarithmic axis holds positive values only.
    const bool log = axis == 0 ? plot.logX : plot.logY;
    return (log ? std::pow(10.0, v) : v) * (axis == 0 ? plot.signX : plot.signY);
}

double PlotUnits(const GraphPlot& plot, double value, int axis) {
    // Undoes the last step of PixelToValue: with sign -1 on a logarithmic axis, -100 becomes 2.
    return AxisValue(value * (axis == 0 ? plot.signX : plot.signY), axis == 0 ? plot.logX : plot.logY);
}

void DrawGraphPlot(platform::DrawContext& dc, const Rect& cell, const GraphPlot& plot) {
    if (!plot.hasAxes) return;
    dc.SetFont(AxisFont());
    const Rect area = PlotArea(cell);
    if (area.Width() < 8 || area.Height() < 8) return;
    dc.FillRect(area, platform::Brush::Solid(Colour(GraphBackgroundColor)));
    dc.SetBkOpaque(false);
    dc.SetTextColor(Colour(ScaleColor));

    // Grid lines inside the frame, labels outside it; a label that would touch the last
    // one drawn is left out.
    // Labelled values get solid grid lines, the multiples between them dotted ones.
    const platform::Pen major = platform::Pen::Solid(Colour(GridColor));
    platform::Pen minor = major;
    minor.style = platform::PenStyle::Dot;
    const std::vector<AxisTick> xs = AxisTicks(plot, 0);
    int lastRight = -100000;
    for (const AxisTick& t : xs) {
        const int x = ValueToPixel(plot, area, t.at, 0);
        // Ticks on the frame itself get no grid line, as the frame is drawn there later.
        if (x > area.left && x < area.right - 1) {
            dc.SetPen(t.label.empty() ? minor : major);
            dc.MoveTo({x, area.top});
            dc.LineTo({x, area.bottom});
        }
        if (t.label.empty()) continue;
        const platform::Size size = dc.TextExtent(t.label);
        // End labels are shifted to stay inside the cell, so they may sit off centre from their
        // tick.
        const int left = std::clamp(x - size.cx / 2, cell.left, cell.right - size.cx);
        if (left <= lastRight + 2) continue;
        dc.TextOut({left, area.bottom + 3}, t.label);
        lastRight = left + size.cx;
    }
    const std::vector<AxisTick> ys = AxisTicks(plot, 1);
    int lastTop = 100000;
    for (const AxisTick& t : ys) {
        const int y = ValueToPixel(plot, area, t.at, 1);
        if (y > area.top && y < area.bottom - 1) {
            dc.SetPen(t.label.empty() ? minor : major);
            dc.MoveTo({area.left, y});
            dc.LineTo({area.right, y});
        }
        if (t.label.empty()) continue;
        const platform::Size size = dc.TextExtent(t.label);
        const int top = std::clamp(y - size.cy / 2, cell.top, cell.bottom - size.cy);
        // Y ticks start at the low end, the bottom of the cell, so each label must end above the
        // top of the last one drawn.
        if (top + size.cy >= lastTop - 2) continue;
        dc.TextOut({std::max(cell.left, area.left - 4 - size.cx), top}, t.label);
        lastTop = top;
    }
    dc.SetPen(platform::Pen::Solid(Colour(ScaleColor)));
    dc.SetBrush(platform::Brush::Null());
    dc.Rectangle(area);

    auto pixel = [&](const PlotPoint& p) { return Point{ValueToPixel(plot, area, p.x, 0), ValueToPixel(plot, area, p.y, 1)}; };
    auto polyline = [&](const PlotRun& run) {
        std::vector<Point> points;
        for (const PlotPoint& p : run) points.push_back(pixel(p));
        // A run of one point is doubled, so the polyline has a start and an end.
        if (points.size() == 1) points.push_back(points.front());
        dc.Polyline(points);
    };
    dc.Save();
    // The clip is one pixel inside the frame, so curves running off the axes do not paint over it.
    dc.ClipToRect({area.left + 1, area.top + 1, area.right - 1, area.bottom - 1});
    dc.SetSmoothing(true);
    const platform::Color curve = Colour(CurveColor);
    dc.SetPen(platform::Pen::Solid(curve, 1));
    // Stepped curves come first and thin, so the model curve lies on top of them.
    for (const StepCurve& member : plot.family) {
        for (const PlotRun& run : member.runs) polyline(run);
        if (member.runs.empty() || member.runs.back().empty()) continue;
        // The stepped value at the curve's end, inside the frame.
        const Point end = pixel(member.runs.back().back());
        const platform::Size size = dc.TextExtent(member.label);
        dc.TextOut({std::clamp(end.x - size.cx - 3, area.left + 2, area.right - size.cx - 2),
                    std::clamp(end.y - size.cy - 1, area.top + 2, area.bottom - size.cy - 2)},
                   member.label);
    }
    dc.SetPen(platform::Pen::Solid(curve, 2));
    for (const PlotRun& run : plot.runs) polyline(run);
    dc.SetSmoothing(false);
    dc.Restore();
    // Markers on the frame's edge stay whole.
    dc.SetPen(platform::Pen::Solid(Colour(DataPointsColor)));
    dc.SetBrush(platform::Brush::Null());
    // The slack keeps points that lie exactly on a limit, and min and max allow for a reversed
    // axis.
    auto inside = [](double v, double a, double b) { return v >= std::min(a, b) - 1e-9 && v <= std::max(a, b) + 1e-9; };
    for (const PlotPoint& p : plot.points) {
        // A zero on a logarithmic axis lies decades below it.
        if ((plot.logX && !inside(p.x, plot.xMin, plot.xMax)) || (plot.logY && !inside(p.y, plot.yMin, plot.yMax))) continue;
        const Point c = pixel(p);
        // Right and bottom are exclusive, so the marker is a square of five pixels centred on the
        // point.
        dc.Rectangle({c.x - 2, c.y - 2, c.x + 3, c.y + 3});
    }
}

}  // namespace ob7::modelfit
