/*
 * Turns data extremes and sweep limits into axis ranges that end on round values. The autoMark of
 * each axis drives the work: AutoScaleAxis sets it, ApplyDataExtremes loads the extremes of the
 * stored points into marked axes, UnifyGroupRanges gives the curves of a plot group one common
 * range, and ComputeNiceRanges rounds the result. ComputeNiceRanges also clears the marks when no
 * run is active, so the extremes must be applied before it. An axis swept by the analysis takes
 * the sweep range instead of a rounded one. Zooming uses RoundZoomRange, which works on bare
 * numbers and touches no curve.
 */
#include "plots/auto_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "plots/axis_transform.h"

namespace ob7 {

namespace {

// Steps are 1, 2 or 5 times a power of ten: labels read as round numbers.
constexpr double kRoundMantissas[] = {1, 2, 5};
// The floor of the change test: far below any plotted magnitude.
constexpr double kChangeFloor = 1e-30;

// Works on the magnitude and stops at 1e-50, so a zero limit gives -50 instead of minus infinity.
double ScaleLog10(double v) { return std::log10(std::max(std::fabs(v), 1e-50)); }

// v times 10^p; a power of ten up to 1e22 is exact, so a mantissa scaled to its decade
// is the nearest double to the round step.
double ScaleByDecades(double v, int p) { return p >= 0 ? v * std::pow(10.0, p) : v / std::pow(10.0, -p); }

bool IsMarked(const AxisScaleRecord& a) { return a.autoMark == kAutoScaleByRange || a.autoMark == kAutoScaleCommand; }

}  // namespace

// This is the highest group number in use, not a count of distinct groups: curves in groups 1 and
// 4 give 4. Hidden curves count too, and no curves give 0.
int PlotData::GroupCount() const {
    int n = 0;
    for (int i = 0; i < plottedCount; ++i) n = std::max(n, curves[i].plotGroup);
    return n;
}

int PlotData::FirstShownCurve(int group) const {
    for (int i = 0; i < plottedCount; ++i)
        if (curves[i].plotGroup == group && !curves[i].hidden) return i;
    return -1;
}

// Tries steps from fine to coarse and takes the first that fits. With 10 divisions and data 0 to
// 9.3, step 1 needs 10 divisions plus one of headroom and fails; step 2 needs 5 plus one, giving 0
// to 12. Limits passed in reverse order come back in reverse order.
int NiceScale(int divisions, double* highOut, double high, double low, double* lowOut, double* step) {
    bool swapped = false;
    if (high < low) {
        std::swap(high, low);
        swapped = true;
    }
    // A single value needs some width to be divided: 5 becomes 5 to 5.5, and 0 becomes 0 to 1.
    if (high == low) high = low != 0 ? low + 0.1 * std::fabs(low) : 1;
    bool negated = false;
    // Data with nothing above zero is mirrored, so the spare division lands on the side away from
    // zero: -9.3 to 0 gives -12 to 0 rather than a range reaching above zero.
    if (high <= 0) {
        double h = -low, l = -high;
        high = h, low = l;
        negated = true;
    }
    const int N = std::max(divisions, 2);
    const double span = high - low;
    // Written as a negated test so that a NaN span is refused as well.
    if (!(span > 0) || !std::isfinite(span)) return -1;
    // The finest 1-2-5 step whose divisions over the data, plus one of headroom, fit in N.
    for (int p = static_cast<int>(std::floor(std::log10(span / N))) - 1, guard = 0; guard < 8; ++p, ++guard) {
        for (double m : kRoundMantissas) {
            const double s = ScaleByDecades(m, p);
            // The small tolerance keeps a limit that already lies on a step, but divides to just
            // under a whole number, from being pushed out by one more division.
            const double start = std::floor(low / s + 1e-9) * s;
            const int used = static_cast<int>(std::ceil((high - start) / s - 1e-9));
            if (used + 1 > N) continue;
            double lo = negated ? -(start + (used + 1) * s) : start;
            double hi = lo + (used + 1) * s;
            if (std::fabs(lo) < 1e-9 * s) lo = 0;
            if (std::fabs(hi) < 1e-9 * s) hi = 0;
            if (swapped) std::swap(lo, hi);
            *lowOut = lo;
            *highOut = hi;
            *step = s;
            return 0;
        }
    }
    return -1;
}

// Returns 0 for an empty or non-finite span, and the sign of the span does not matter. A span of
// 20 in 10 divisions gives 2, since step 1 would need 20 divisions.
double RoundTickStep(double span, int divisions) {
    span = std::fabs(span);
    divisions = std::max(divisions, 1);
    if (!(span > 0) || !std::isfinite(span)) return 0;
    for (int p = static_cast<int>(std::floor(std::log10(span / divisions))) - 1, guard = 0; guard < 8; ++p, ++guard)
        for (double m : kRoundMantissas) {
            const double s = ScaleByDecades(m, p);
            if (span / s <= divisions * (1 + 1e-9)) return s;
        }
    return span / divisions;
}

namespace {

// The nearest multiples of a 1-2-5 step of the span; a range never collapses.
double RoundToTickStep(int divisions, double* low, double* high) {
    // With 10 divisions, 0.13 to 9.8 has step 1 and becomes 0 to 10. Rounding goes to the nearest
    // multiple, so a limit can also move inwards.
    const double step = RoundTickStep(*high - *low, divisions);
    if (!(step > 0)) return step;
    double lo = std::round(*low / step) * step, hi = std::round(*high / step) * step;
    if (std::fabs(lo) < 1e-9 * step) lo = 0;
    if (std::fabs(hi) < 1e-9 * step) hi = 0;
    if (hi <= lo) hi = lo + step;
    *low = lo, *high = hi;
    return step;
}

// The 1-2-5 value nearest to 10^e, measured in decades; as a decade exponent.
double NearestRoundDecade(double e) {
    // Distance is measured on the log scale, so 3.3 goes to 5 although 2 is nearer in plain
    // numbers. The decade above is searched too, because 8 is nearest to 10.
    const double decade = std::floor(e);
    double best = decade, distance = 2;
    for (double d : {decade, decade + 1})
        for (double m : kRoundMantissas) {
            const double r = d + std::log10(m);
            if (std::fabs(r - e) < distance) best = r, distance = std::fabs(r - e);
        }
    return best;
}

// The next 1-2-5 value above 10^e, as a decade exponent.
double NextRoundDecade(double e) {
    // The tolerance makes the result strictly greater: starting from 2 it gives 5, not 2 again
    // through a rounding error.
    for (double d = std::floor(e);; d += 1)
        for (double m : kRoundMantissas)
            if (d + std::log10(m) > e + 1e-9) return d + std::log10(m);
}

// 10^e with a whole mantissa written exactly.
double RoundDecadeValue(double e) {
    const double decade = std::floor(e + 1e-9);
    return ScaleByDecades(std::round(std::pow(10.0, e - decade)), static_cast<int>(decade));
}

}  // namespace

// The limits are read and replaced in place, and they are left untouched whenever the result is
// false.
bool RoundZoomRange(bool linear, int divisions, double dataLow, double dataHigh, double* low, double* high) {
    if (!(*high > *low) || !std::isfinite(*low) || !std::isfinite(*high)) return false;
    divisions = std::max(divisions, 2);
    if (linear) {
        RoundToTickStep(divisions, low, high);
        return true;
    }
    if (!(*low > 0)) return false;
    double lo = std::log10(*low), hi = std::log10(*high);
    // A zoom out stops three decades beyond the data.
    if (dataLow > 0 && dataHigh >= dataLow) {
        // Data from 3 to 2000 lies within the decades 1 to 10000, so the limits are held between
        // 0.001 and 1e7. A range wholly outside those bounds ends up empty and is refused. Data
        // that is not positive sets no bound.
        lo = std::max(lo, std::floor(std::log10(dataLow) + 1e-9) - 3);
        hi = std::min(hi, std::ceil(std::log10(dataHigh) - 1e-9) + 3);
        if (!(hi > lo)) return false;
    }
    // Below one decade the 1-2-5 values are too sparse to follow the zoom, so the limits are
    // rounded as on a linear axis.
    if (hi - lo < 1) {
        double l = std::pow(10.0, lo), h = std::pow(10.0, hi);
        const double step = RoundToTickStep(divisions, &l, &h);
        // Rounding may bring the lower limit to zero, which a log axis cannot show. With 2
        // divisions, 1 to 9 has step 5 and rounds to 0 to 10, which becomes 5 to 10 here.
        if (!(l > 0)) l = step, h = std::max(h, 2 * step);
        *low = l, *high = h;
        return true;
    }
    const double rl = NearestRoundDecade(lo);
    double rh = NearestRoundDecade(hi);
    // Both limits can round to the same value; the upper one then moves on to the next round value
    // so the range keeps a width.
    if (rh <= rl + 1e-9) rh = NextRoundDecade(rl);
    *low = RoundDecadeValue(rl), *high = RoundDecadeValue(rh);
    return true;
}

// Matches the axis to the sweep by its mark and the analysis kind, or for a DC sweep by the name
// of the swept source, ignoring case. The axis is left unchanged when the result is false. A sweep
// that runs downwards gives a min above max and a negative span.
bool AxisSweepRange(PlotData& data, int curve, int axis) {
    GraphRecord& g = data.curves[curve];
    AxisScaleRecord& a = g.axis[axis];
    const SweepRanges& s = data.sweep;
    bool given = false;
    double lo = 0, hi = 0;
    if (a.sweepMark == 'F' && s.analysisKind == 1) {
        // The list need not be sorted, so its smallest and largest entries are searched for.
        if (!s.acList.empty()) {
            lo = *std::min_element(s.acList.begin(), s.acList.end());
            hi = *std::max_element(s.acList.begin(), s.acList.end());
        } else {
            lo = s.acStart, hi = s.acStop;
        }
        given = true;
    } else if (a.sweepMark == 'T' && s.analysisKind == 0) {
        lo = s.transientStart, hi = s.transientStop;
        given = true;
    } else if (axis == kXAxis && s.analysisKind == 2 && !s.dcSweepName.empty() &&
               curve < static_cast<int>(data.xRangeTexts.size())) {
        std::string v = "V(" + s.dcSweepName + ")", i = "I(" + s.dcSweepName + ")";
        // The swept source named by the row's X range, or plotted as the X expression
        // (DCINPUT1 reads as it).
        auto sweeps = [&](const std::string& t) {
            return strcasecmp(t.c_str(), v.c_str()) == 0 || strcasecmp(t.c_str(), i.c_str()) == 0;
        };
        if (sweeps(data.xRangeTexts[curve]) || sweeps(g.xCaption)) {
            lo = s.dcInitial, hi = s.dcFinal;
            given = true;
        }
    }
    if (!given) return false;
    a.min = lo;
    a.max = hi;
    if (!a.linear && !(a.min > 0)) a.min = 1e-9;
    if (data.numberOfGrids != 0) {
        a.span = a.max - a.min;
        a.gridStep = RoundTickStep(a.span, data.numberOfGrids);
    }
    return true;
}

// The placeholder, -10 to 10 or 1 to 10 on a log axis, stands until ApplyDataExtremes finds stored
// points. The mark set here is what makes the later passes pick up the axis.
void AutoScaleAxis(PlotData& data, int curve, int axis) {
    AxisScaleRecord& a = data.curves[curve].axis[axis];
    a.autoMark = kAutoScaleByRange;
    a.max = 10;
    if (AxisSweepRange(data, curve, axis)) return;
    if (a.linear) {
        a.min = -10;
        a.span = 20;
        a.gridStep = data.numberOfGrids ? 20.0 / data.numberOfGrids : 0;
    } else {
        a.min = 1;
        a.span = 9;
        a.gridStep = 0;
    }
}

// The visible extremes of one axis count only the points inside the current range of the other, so
// they depend on the ranges at the time of the call. If no point qualifies, the starting values
// remain and min is greater than max, which callers can test.
void UpdateDataExtremes(PlotData& data, int curve) {
    GraphRecord& g = data.curves[curve];
    const StoreCurve& sc = data.storeCurves[curve];
    AxisScaleRecord& ax = g.axis[kXAxis];
    AxisScaleRecord& ay = g.axis[kYAxis];
    ax.dataMax = ay.dataMax = ax.visibleMax = ay.visibleMax = -1e200;
    ax.dataMin = ay.dataMin = ax.visibleMin = ay.visibleMin = 1e200;
    double xlo = std::min(ax.min, ax.max), xhi = std::max(ax.min, ax.max);
    double ylo = std::min(ay.min, ay.max), yhi = std::max(ay.min, ay.max);
    // pointCount is the index of the last point, hence the inclusive bound; a negative value means
    // there are no points.
    for (int i = 0; i <= sc.pointCount; ++i) {
        double x = data.store.GetPointValue(sc.columns[0], i);
        double y = data.store.GetPointValue(sc.columns[1], i);
        ax.dataMax = std::max(ax.dataMax, x);
        ax.dataMin = std::min(ax.dataMin, x);
        ay.dataMax = std::max(ay.dataMax, y);
        ay.dataMin = std::min(ay.dataMin, y);
        if (x >= xlo && x <= xhi) {
            ay.visibleMax = std::max(ay.visibleMax, y);
            ay.visibleMin = std::min(ay.visibleMin, y);
        }
        if (y >= ylo && y <= yhi) {
            ax.visibleMax = std::max(ax.visibleMax, x);
            ax.visibleMin = std::min(ax.visibleMin, x);
        }
    }
}

void ApplyDataExtremes(PlotData& data) {
    for (int c = 0; c < data.CurveCount(); ++c) {
        GraphRecord& g = data.curves[c];
        if (g.hidden || data.storeCurves[c].pointCount < 0) continue;
        // While a run is active only the Y axes follow the data; X keeps its range.
        for (int axis = data.runActive ? kYAxis : kXAxis; axis <= kYAxis; ++axis) {
            if (axis == kYAxis && g.digital) continue;
            AxisScaleRecord& a = g.axis[axis];
            const AxisScaleRecord& other = g.axis[1 - axis];
            double lo, hi;
            // With the other axis fixed, this one fits just the part of the curve that can be
            // seen: with X held at 0 to 1, Y ignores peaks beyond X = 1.
            if (a.autoMark == kAutoScaleByRange && other.autoMark == kNoAutoScale) {
                UpdateDataExtremes(data, c);
                lo = a.visibleMin, hi = a.visibleMax;
            } else if (a.autoMark == kAutoScaleCommand || a.autoMark == kAutoScaleByRange) {
                lo = a.dataMin, hi = a.dataMax;
            } else {
                continue;
            }
            if (lo > hi) continue;  // no point inside the other range
            // A flat curve gets a range around its value: 5 gives 2.5 to 10, 0 gives -1 to 1. For
            // -5 the scaling gives -2.5 and -10, so the limits are swapped.
            if (lo == hi) {
                if (lo != 0) lo = lo * 0.5, hi = hi * 2;
                else lo = -1, hi = 1;
                if (lo > hi) std::swap(lo, hi);
            }
            a.min = lo;
            a.max = hi;
            a.span = hi - lo;
        }
    }
}

// Takes the union of the ranges and the largest grid step in each group: 0 to 5 and -2 to 3 become
// -2 to 5. Hidden curves do not contribute but still receive the result, and digital curves are
// left out on Y.
void UnifyGroupRanges(PlotData& data, int firstAxis, int lastAxis) {
    for (int group = 1; group <= 9; ++group) {
        for (int axis = firstAxis; axis <= lastAxis; ++axis) {
            int first = -1;
            double lo = 0, hi = 0, step = 0;
            for (int c = 0; c < data.plottedCount; ++c) {
                const GraphRecord& g = data.curves[c];
                if (g.plotGroup != group || g.hidden) continue;
                if (axis == kYAxis && g.digital) continue;
                const AxisScaleRecord& a = g.axis[axis];
                double mn = std::min(a.min, a.max), mx = std::max(a.min, a.max);
                if (first < 0) {
                    first = c, lo = mn, hi = mx, step = a.gridStep;
                } else {
                    lo = std::min(lo, mn), hi = std::max(hi, mx), step = std::max(step, a.gridStep);
                }
            }
            if (first < 0) continue;
            // The first shown curve decides the direction for its whole group, so a reversed axis
            // stays reversed.
            bool descending = data.curves[first].axis[axis].min > data.curves[first].axis[axis].max;
            for (int c = 0; c < data.plottedCount; ++c) {
                GraphRecord& g = data.curves[c];
                if (g.plotGroup != group) continue;
                if (axis == kYAxis && g.digital) continue;
                AxisScaleRecord& a = g.axis[axis];
                a.min = descending ? hi : lo;
                a.max = descending ? lo : hi;
                a.span = a.max - a.min;
                a.gridStep = step;
            }
        }
    }
}

// Works in two passes: the first rounds the ranges and lists the marked axes, the second repairs
// limits, saves them and drops the marks. Scale ownership is decided between them because it
// compares the rounded ranges.
bool ComputeNiceRanges(PlotData& data, bool rescale) {
    // A shown curve without points stops the work before any axis is altered, so the marks stay
    // for a later call.
    for (int c = 0; c < data.plottedCount; ++c)
        if (!data.curves[c].hidden && data.storeCurves[c].pointCount < 0) return false;
    bool changed = false;
    std::vector<std::pair<int, int>> marked;
    for (int c = 0; c < data.CurveCount(); ++c) {
        GraphRecord& g = data.curves[c];
        if (g.hidden) continue;
        for (int axis = kXAxis; axis <= kYAxis; ++axis) {
            AxisScaleRecord& a = g.axis[axis];
            if (!IsMarked(a)) continue;
            marked.push_back({c, axis});
            if (axis == kYAxis && g.digital) continue;
            double oldMin = a.min, oldMax = a.max;
            if (AxisSweepRange(data, c, axis)) {
                changed = changed || oldMin != a.min || oldMax != a.max;
                continue;
            }
            if (a.min == a.max) continue;
            double hi = a.max, lo = a.min;
            // A log axis is rounded in exponents. With 10 grids, 3 to 2000 is about 0.48 to 3.30,
            // which NiceScale widens to 0 to 4, so the axis runs from 1 to 10000.
            if (!a.linear) hi = ScaleLog10(hi), lo = ScaleLog10(lo);
            double nlo, nhi, step;
            if (NiceScale(data.numberOfGrids, &nhi, hi, lo, &nlo, &step) == 0) {
                if (a.linear) {
                    a.min = nlo, a.max = nhi, a.gridStep = step;
                } else {
                    // A log axis ends on whole decades, whatever its step.
                    a.min = std::pow(10.0, std::floor(nlo + 1e-9)), a.max = std::pow(10.0, std::ceil(nhi - 1e-9));
                }
            }
            if (axis == kXAxis && (g.flags & kGraphFft)) a.max *= 0.5;
            a.span = a.max - a.min;
            auto moved = [](double n, double o) {
                // A limit counts as moved when it shifts by more than a millionth of the larger
                // value. The floor keeps the divisor positive when neither limit is above zero.
                return std::fabs(n - o) / std::max({n, o, kChangeFloor}) > 1e-6;
            };
            if (moved(a.min, oldMin) || moved(a.max, oldMax)) changed = true;
        }
    }
    DecideYScaleOwners(data);
    for (auto [c, axis] : marked) {
        GraphRecord& g = data.curves[c];
        AxisScaleRecord& a = g.axis[axis];
        if (a.autoMark == kAutoScaleByRange) {
            // A log axis needs positive, ascending limits. A min of zero or less is placed five
            // decades below max, so a max of 10 gives 0.0001.
            if (!a.linear) {
                if (!(a.max > 0)) a.max = 0.0001;
                if (!(a.min > 0)) a.min = a.max * 0.00001;
                if (a.min > a.max) std::swap(a.min, a.max);
            }
            if (a.min == a.max) a.min -= 1, a.max += 1;
            a.span = a.max - a.min;
            // An axis marked by the Auto Scale command does not trigger this save, but the save
            // covers both axes of the curve.
            SaveLimitScales(g);
        }
        if (rescale) UpdateAxisScale(g, axis);
        // During a run the mark stays, so the next call can adjust the axis again; otherwise this
        // scaling happens once.
        if (!data.runActive) a.autoMark = kNoAutoScale;
    }
    return changed;
}

// Curves must be visited in ascending order, since each decision reads the results of earlier
// curves in the group. A curve gives up its scale when an earlier visible analog one has the same
// limits and number format, or when sameYScales is set, unless no earlier curve of the group shows
// one.
void DecideYScaleOwners(PlotData& data) {
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.hidden || g.digital) {
            g.showsYScale = 0;
            continue;
        }
        if (g.indexInGroup == 0) {
            g.showsYScale = 1;
            continue;
        }
        bool shows = !data.sameYScales;
        bool anyShown = false;
        for (int e = 0; e < c; ++e) {
            const GraphRecord& o = data.curves[e];
            if (o.plotGroup != g.plotGroup) continue;
            if (o.showsYScale) anyShown = true;
            if (!o.digital && !o.hidden && o.axis[kYAxis].min == g.axis[kYAxis].min &&
                o.axis[kYAxis].max == g.axis[kYAxis].max &&
                std::strcmp(o.axis[kYAxis].scaleFormat.spec.text, g.axis[kYAxis].scaleFormat.spec.text) == 0)
                shows = false;
        }
        g.showsYScale = shows || !anyShown ? 1 : 0;
    }
}

void SaveLimitScales(GraphRecord& g) {
    for (AxisScaleRecord& a : g.axis) {
        a.savedMin = a.min;
        a.savedMax = a.max;
        a.savedGridStep = a.gridStep;
        a.savedMinorStep = a.minorStep;
    }
}

}  // namespace ob7
