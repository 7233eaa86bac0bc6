/*
 * Places the two cursors of a plot and moves them to points, extremes and crossings. A position is
 * found as a point index within one run, and SetCursorRun stores it in the cursor as run and
 * offset, which CursorPointIndex turns back into an index. FindNextCursorPoint picks the target
 * index, and PlaceCursor then carries its X over to the other curves through FindBracket,
 * interpolating Y. Reads go through SearchX and SearchY, so polar and Smith curves can be searched
 * by their sweep.
 */
#include "plots/data_cursors.h"

#include <algorithm>
#include <cmath>

#include "plots/analysis_view.h"

namespace ob7 {

namespace {

double Safe(double v) { return std::log10(std::max(std::fabs(v), 1e-50)); }

int RunLastOf(const PlotData& data, int curve, int run) {
    // Both ends of a run are inclusive, and pointCount serves as the highest usable index, not as
    // one past it.
    return std::min(data.storeCurves[curve].runLast[run], data.storeCurves[curve].pointCount);
}

// A polar or Smith curve keeps the point's real and imaginary parts as its X and Y; its
// cursors go by the sweep (column 3, the frequency) and the Y expression's value
// (column 4) instead.
bool BySweep(const PlotData& data, int curve) {
    return !data.curves[curve].IsRectangular() && data.storeCurves[curve].columns[3] != 0;
}
double SearchX(PlotData& data, int curve, int i) {
    return BySweep(data, curve) ? data.store.GetPointValue(data.storeCurves[curve].columns[3], i) : data.X(curve, i);
}
double SearchY(PlotData& data, int curve, int i) {
    return BySweep(data, curve) ? data.store.GetPointValue(data.storeCurves[curve].columns[4], i) : data.Y(curve, i);
}

// Where the searched X of the run that holds start reaches x: points i and j = i + 1 with
// the fraction f of the way from i to j (log on a log axis); outside the run its end on
// the side of x, with j = i.
struct Bracket {
    int i = 0, j = 0;
    double f = 0;
};
Bracket FindBracket(PlotData& data, int curve, double x, int start) {
    const StoreCurve& sc = data.storeCurves[curve];
    const GraphRecord& g = data.curves[curve];
    // start serves only to choose the run; if it lies in none, the last run is searched.
    int run = FindRunOfIndex(sc, data.runs, start);
    if (run < 0) run = std::max(data.runs.runCount - 1, 0);
    int first = sc.runFirst.empty() ? 0 : sc.runFirst[run];
    int last = sc.runFirst.empty() ? sc.pointCount : RunLastOf(data, curve, run);
    bool xLog = !g.axis[kXAxis].linear;
    for (int i = first; i < last; ++i) {
        double a = SearchX(data, curve, i), b = SearchX(data, curve, i + 1);
        // Tests both directions, so falling X works as well as rising X.
        if ((x >= a && x <= b) || (x <= a && x >= b)) {
            // A digital curve holds its value until the next point: with points at 1 and 2, x =
            // 1.5 yields the first and x = 2 the second. Equal X values must not reach the
            // division below.
            if (g.digital || a == b) return x == b && a != b ? Bracket{i + 1, i + 1, 0} : Bracket{i, i, 0};
            // On a linear axis x = 3 between 2 and 6 gives 0.25; on a log axis x = 10 between 1
            // and 100 gives 0.5.
            return {i, i + 1, xLog ? (Safe(x) - Safe(a)) / (Safe(b) - Safe(a)) : (x - a) / (b - a)};
        }
    }
    bool ascending = SearchX(data, curve, last) >= SearchX(data, curve, first);
    // For X rising from 1 to 5, x = 0 picks the first point. For X falling from 5 to 1, x = 0
    // picks the last and x = 9 the first.
    int at = (x < SearchX(data, curve, first)) == ascending ? first : last;
    return {at, at, 0};
}

// Curve `to`'s searched X where curve g's is x, across their columns at the same point
// indexes (every curve of a view is stored at every index): a chart's frequency from a
// rectangular curve's X, or the other way round.
double AcrossCharts(PlotData& data, int g, int to, double x, int start) {
    const Bracket b = FindBracket(data, g, x, start);
    const double a = SearchX(data, g, b.i), c = SearchX(data, g, b.j);
    // The fraction is computed again on plain values, because b.f is logarithmic on a log axis.
    // Outside the run both indexes are equal and the end point's X is used.
    const double f = c == a ? 0 : (x - a) / (c - a);
    return SearchX(data, to, b.i) + f * (SearchX(data, to, b.j) - SearchX(data, to, b.i));
}

// The search of Peak, Valley and Inflection from a along the run in direction h.
int SearchExtremum(PlotData& data, int a, int h, int g, int kind, int d) {
    const StoreCurve& sc = data.storeCurves[g];
    int first = sc.runFirst[d], last = RunLastOf(data, g, d);
    // Peak and Valley follow Y itself; Inflection follows the steepness between neighbouring
    // points and so looks for its maximum.
    auto figure = [&](int t, int previous) {
        if (kind != kCursorInflection) return SearchY(data, g, t);
        double dx = SearchX(data, g, previous) - SearchX(data, g, t);
        return dx == 0 ? 0.0 : std::fabs((SearchY(data, g, previous) - SearchY(data, g, t)) / dx);
    };
    // A turn is reported when the trend reverses, one step late, hence previous is returned. For Y
    // values 1, 3, 5, 4 searched to the right from the first, the fall to 4 returns the index of
    // 5. Equal values leave the trend alone, so a plateau yields its last point in search
    // direction.
    enum { kUndecided, kRising, kFalling } trend = kUndecided;
    bool wrapped = false;
    int previous = -1;
    double previousFigure = 0;
    int seen = 0;
    int t = a;
    for (;;) {
        t += h;
        bool atEnd = h > 0 ? t > last : t < first;
        if (atEnd) {
            // On the first pass, the end of the run counts as a turn if the trend still leads
            // towards it. Otherwise the search starts again once from the other end with its state
            // cleared; wrapped is what makes the loop finish.
            if (!wrapped) {
                if (trend == kFalling && kind == kCursorValley) return previous;
                if (trend == kRising && (kind == kCursorPeak || kind == kCursorInflection)) return previous;
            }
            if (wrapped) return a;
            wrapped = true;
            trend = kUndecided;
            seen = 0;
            t = h > 0 ? first + 1 : last - 1;
            t -= h;
            previous = -1;
            continue;
        }
        // Back at the starting point without a turn, Peak and Valley settle for the highest or
        // lowest point of the run, while Inflection stays where it was.
        if (wrapped && t == a) {
            if (kind == kCursorPeak) return FindNextCursorPoint(data, a, h > 0 ? kCursorRight : kCursorLeft, g, kCursorHigh);
            if (kind == kCursorValley) return FindNextCursorPoint(data, a, h > 0 ? kCursorRight : kCursorLeft, g, kCursorLow);
            return a;
        }
        int from = previous < 0 ? t - h : previous;
        if (kind == kCursorInflection && (from < first || from > last)) from = t;
        double f = figure(t, from);
        ++seen;
        // Inflection waits for a third figure before comparing, Peak and Valley for a second.
        bool compare = kind == kCursorInflection ? seen >= 3 : seen >= 2;
        if (compare) {
            if (f < previousFigure) {
                if (trend == kRising && (kind == kCursorPeak || kind == kCursorInflection)) return previous;
                trend = kFalling;
            } else if (f > previousFigure) {
                if (trend == kFalling && kind == kCursorValley) return previous;
                trend = kRising;
            }
        }
        previousFigure = f;
        previous = t;
    }
}

}  // namespace

int CursorPointIndex(const PlotData& data, int curve, int cursor) {
    const CursorRecord& c = data.curves[curve].cursor[cursor];
    const StoreCurve& sc = data.storeCurves[curve];
    // Without a valid run the offset is taken as the index itself. Otherwise a run starting at 100
    // and an offset of 30 give point 130.
    if (c.run < 0 || c.run >= static_cast<int>(sc.runFirst.size())) return c.offset;
    return sc.runFirst[c.run] + c.offset;
}

int SetCursorRun(PlotData& data, int curve, int cursor, int index) {
    int run = FindRunOfIndex(data.storeCurves[curve], data.runs, index);
    // An index outside all runs leaves the cursor as it was, and the negative run is returned.
    if (run >= 0) {
        data.curves[curve].cursor[cursor].run = run;
        data.curves[curve].cursor[cursor].offset = index - data.storeCurves[curve].runFirst[run];
    }
    return run;
}

int FindNextCursorPoint(PlotData& data, int a, int direction, int g, int kind) {
    // Left and right move along the run through h, up and down change the run through v; at most
    // one of them is not 0.
    int h = direction == kCursorLeft ? -1 : direction == kCursorRight ? 1 : 0;
    int v = direction == kCursorUp ? 1 : direction == kCursorDown ? -1 : 0;
    const StoreCurve& sc = data.storeCurves[g];
    int d = FindRunOfIndex(sc, data.runs, a);
    if (d < 0) return -1;
    int runs = data.runs.runCount;
    switch (kind) {
    case kCursorNextPoint:
        if (v != 0) {
            // Adding runs before the second remainder keeps the result from going negative: going
            // down from run 0 of 3 gives -1, then 2.
            int e = ((d + v) % runs + runs) % runs;
            double x0 = SearchX(data, g, a);
            int first = sc.runFirst[e], last = RunLastOf(data, g, e);
            for (int i = first; i < last; ++i) {
                double xi = SearchX(data, g, i), xj = SearchX(data, g, i + 1);
                // Of the two points around the old X the nearer one is taken, and the earlier one
                // on a tie.
                if ((x0 >= xi && x0 <= xj) || (x0 <= xi && x0 >= xj))
                    return std::fabs(xj - x0) < std::fabs(xi - x0) ? i + 1 : i;
            }
            return x0 < SearchX(data, g, first) ? first : last;
        } else {
            int n = a + h;
            int low = sc.runFirst[d] + data.curves[g].firstDrawnPoint;
            // Stepping past an end goes round to the other end of the same run, where the left end
            // is the first drawn point.
            if (n > RunLastOf(data, g, d)) n = low;
            else if (n < low) n = RunLastOf(data, g, d);
            return n;
        }
    case kCursorPeak:
    case kCursorValley:
    case kCursorInflection:
        if (v != 0) {
            // Changes the run first, then steps one point left so that the search to the right
            // begins with the point it landed on.
            int n = FindNextCursorPoint(data, a, direction, g, kCursorNextPoint);
            n = FindNextCursorPoint(data, n, kCursorLeft, g, kCursorNextPoint);
            return FindNextCursorPoint(data, n, kCursorRight, g, kind);
        }
        if (h != 0) return SearchExtremum(data, a, h, g, kind, d);
        return 0;
    case kCursorHigh:
    case kCursorLow: {
        // Up and down first move to the neighbouring run; left and right stay in the current one.
        // The strict comparison below keeps the first of equal extremes.
        int run = v != 0 ? FindRunOfIndex(sc, data.runs, FindNextCursorPoint(data, a, direction, g, kCursorNextPoint)) : d;
        if (run < 0) return -1;
        double best = kind == kCursorHigh ? -1e38 : 1e38;
        int at = sc.runFirst[run];
        for (int i = sc.runFirst[run]; i <= RunLastOf(data, g, run); ++i) {
            double y = SearchY(data, g, i);
            if (kind == kCursorHigh ? y > best : y < best) best = y, at = i;
        }
        return at;
    }
    case kCursorGlobalHigh:
    case kCursorGlobalLow: {
        double hi = SearchY(data, g, 0), lo = hi;
        int atHi = 0, atLo = 0;
        // Covers the points of all runs, unlike High and Low, which stay within one.
        for (int i = data.curves[g].firstDrawnPoint; i <= sc.pointCount; ++i) {
            double y = SearchY(data, g, i);
            if (y > hi) hi = y, atHi = i;
            if (y < lo) lo = y, atLo = i;
        }
        return kind == kCursorGlobalHigh ? atHi : atLo;
    }
    default:
        return 0;
    }
}

int CurveValueAtX(PlotData& data, int curve, double x, int start, double* y) {
    const Bracket b = FindBracket(data, curve, x, start);
    const double ya = SearchY(data, curve, b.i), yb = SearchY(data, curve, b.j);
    if (b.j == b.i) {
        *y = ya;
        return b.i;
    }
    // On a log Y axis the value follows the straight line seen on screen: halfway between 1 and
    // 100 it is 10, not 50.5. If either end is not positive, plain interpolation is used.
    const bool yLog = !data.curves[curve].axis[kYAxis].linear;
    *y = yLog && ya > 0 && yb > 0 ? std::pow(10.0, Safe(ya) + b.f * (Safe(yb) - Safe(ya))) : ya + b.f * (yb - ya);
    // Returns the nearer point, the left one at exactly one half, while y holds the interpolated
    // value.
    return b.f > 0.5 ? b.j : b.i;
}

int FindValueCrossing(PlotData& data, int curve, double value, int column, int offset, int run, double* xOut) {
    const StoreCurve& sc = data.storeCurves[curve];
    if (run < 0 || run >= data.runs.runCount) return -1;
    int first = sc.runFirst[run], last = RunLastOf(data, curve, run);
    auto read = [&](int i) { return column == 0 ? SearchX(data, curve, i) : SearchY(data, curve, i); };
    auto test = [&](int i) -> bool {
        double a = read(i), b = read(i + 1);
        // A falling step leaves out its starting value, which belongs to the step before it; a
        // rising or flat step includes both ends.
        return (a > value && value >= b) || (a <= value && value <= b);
    };
    auto found = [&](int i) {
        if (column == 0) {
            *xOut = value;
        } else {
            // With Y going from 1 to 5 and X from 10 to 14, the value 2 is crossed at X = 11. A
            // flat step gives its left X.
            double a = read(i), b = read(i + 1);
            double xa = SearchX(data, curve, i), xb = SearchX(data, curve, i + 1);
            *xOut = b == a ? xa : xa + (value - a) / (b - a) * (xb - xa);
        }
        return i;
    };
    // The search begins offset points into the run and then goes round to the points before that.
    // If nothing is found, xOut stays untouched and the result is -1.
    for (int i = first + offset; i < last; ++i)
        if (test(i)) return found(i);
    for (int i = first; i < std::min(first + offset, last); ++i)
        if (test(i)) return found(i);
    return -1;
}

double CursorPlaceValue(PlotData& data, int curve, int cursor) {
    const CursorRecord& k = data.curves[curve].cursor[cursor];
    return BySweep(data, curve) ? k.sweep : k.x;
}

int PlaceCursor(PlotData& data, int g, int c, int n, const double* value, bool alignAll) {
    // value allows a position between points; without it the cursor sits on the X of point n. In
    // both cases n decides the run.
    double x = value ? *value : SearchX(data, g, n);
    SetCursorRun(data, g, c, n);
    // Overwritten by each curve placed, so the result is the index on the last one handled, which
    // need not be g.
    int last = n;
    for (int i = 0; i < data.plottedCount; ++i) {
        GraphRecord& gi = data.curves[i];
        if (!alignAll && gi.plotGroup != data.curves[g].plotGroup) continue;
        const StoreCurve& sc = data.storeCurves[i];
        const bool chart = BySweep(data, i);
        // A chart's frequency and a rectangular curve's X meet at the same point index.
        const double xi = chart != BySweep(data, g) && data.PointCount(g) >= 1 ? AcrossCharts(data, g, i, x, n) : x;
        if (chart) {
            // The point at that frequency, its real and imaginary parts interpolated; off
            // the run's frequencies the run's end.
            const Bracket b = sc.pointCount >= 1 ? FindBracket(data, i, xi, i == g ? n : RunFirstIndexOf(sc, data.runs, n))
                                                 : Bracket{};
            // Between two points the cursor keeps the requested sweep; on a point or past an end
            // it takes the stored one. The fraction found from the sweep is then applied to X and
            // Y alike.
            gi.cursor[c].sweep = b.j == b.i ? SearchX(data, i, b.i) : xi;
            gi.cursor[c].x = data.X(i, b.i) + b.f * (data.X(i, b.j) - data.X(i, b.i));
            gi.cursor[c].y = data.Y(i, b.i) + b.f * (data.Y(i, b.j) - data.Y(i, b.i));
            last = b.f > 0.5 ? b.j : b.i;
            SetCursorRun(data, i, c, last);
            continue;
        }
        gi.cursor[c].x = xi;
        int index = 0;
        double y;
        if (sc.pointCount >= 1) {
            // Both starts lie in the run of n, and the search uses them only to find that run.
            int start = (i == g && !gi.digital) ? n : RunFirstIndexOf(sc, data.runs, n);
            index = CurveValueAtX(data, i, xi, start, &y);
        } else {
            y = data.Y(i, 0);
        }
        if (!gi.digital) gi.cursor[c].y = y;
        if (sc.pointCount >= 0) {
            // The cursor cannot leave the curve's data range: X is set to the limit and Y to the
            // stored value at the index found. The comparisons with 1e200 skip limits of extreme
            // size.
            if (xi > gi.axis[kXAxis].dataMax && gi.axis[kXAxis].dataMax > -1e200) {
                gi.cursor[c].x = gi.axis[kXAxis].dataMax;
                index = std::min(index, sc.pointCount);
                gi.cursor[c].y = data.Y(i, index);
            } else if (xi < gi.axis[kXAxis].dataMin && gi.axis[kXAxis].dataMin < 1e200) {
                gi.cursor[c].x = gi.axis[kXAxis].dataMin;
                gi.cursor[c].y = data.Y(i, index);
            }
        }
        // A digital state must not be interpolated, so Y is read from the stored point once the
        // index is final.
        if (gi.digital) gi.cursor[c].y = data.Y(i, index);
        SetCursorRun(data, i, c, index);
        last = index;
    }
    return last;
}

void PlaceAllCursors(PlotData& data) {
    for (int group = 1; group <= data.GroupCount(); ++group) {
        const int g = data.FirstShownCurve(group);
        if (g < 0) continue;
        const GraphRecord& gr = data.curves[g];
        const StoreCurve& sc = data.storeCurves[g];
        // pointCount is the highest index, so 0 still means one point. runFirst must not be empty,
        // because run 0 is read next.
        if (sc.pointCount < 0 || sc.runFirst.empty()) continue;
        // Each group is placed on its own: cursor 0 on the first drawn point of run 0, cursor 1 on
        // the last point of that run.
        PlaceCursor(data, g, 0, sc.runFirst[0] + gr.firstDrawnPoint, nullptr, false);
        PlaceCursor(data, g, 1, RunLastOf(data, g, 0), nullptr, false);
    }
}

}  // namespace ob7
