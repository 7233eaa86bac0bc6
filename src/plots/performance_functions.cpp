/*
 * Measures one stored curve over one run: rise times, widths, peaks, levels, ranges and the phase
 * margin. Evaluate checks the curve and the run, offers digital curves to EvaluateDigital first,
 * and otherwise builds the function from a few searches: FindEvent for the n-th event, FindExtreme
 * for the highest or lowest point, and TwoEvents, BandSearch and PhaseMargin for compound
 * measurements. The searches leave their findings in shared members such as index1, x1 and value
 * and clear them at the start, so a caller saves what it needs before the next search. A return
 * code of 0 means success.
 */
#include "plots/performance_functions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "analysis/numeric_output.h"
#include "expression/complex_math.h"
#include "expression/expression.h"
#include "foundation/messages.h"
#include "plots/graph_record.h"
#include "sim/digital/digital_state.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

constexpr int kNothingFound = 15055;
constexpr int kMsgPartnerNotPlotted = 5450;
constexpr int kMsgNotDbOrPh = 5451;

// Zero gives 0 instead of minus infinity, and the sign is dropped, so -100 gives 2. This keeps the
// interpolation finite on a logarithmic axis.
double Log10Abs(double v) { return v == 0.0 ? 0.0 : std::log10(std::fabs(v)); }

std::string Squeezed(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The number a digital state's letter stands for in the searches.
double DigitalLetterNumber(double stored) {
    // Gives the states an order that a level search can use: 0, R, 1 becomes 0, 50, 100, a rise
    // through 50.
    switch (DigitalStateChar(static_cast<DigitalState>(stored))) {
    case '0': return 0;
    case '1': return 100;
    case 'R': case 'F': return 50;
    default: return 1;
    }
}

}  // namespace

// For Rise_Time(V(1),1,1,2) the first pair holds V(1),1,1,2, whose first argument V(1) is compared
// with the captions. Without a match the search goes on from the next opening parenthesis, nested
// ones included, and ends with -1.
int FindCurveOfPerfText(const PlotData& data, std::string_view text) {
    // Every parenthesis pair, from left to right by its opening.
    for (size_t open = 0; open < text.size(); ++open) {
        if (text[open] != '(') continue;
        int depth = 0;
        for (size_t close = open; close < text.size(); ++close) {
            if (text[close] == '(') ++depth;
            if (text[close] == ')' && --depth == 0) {
                // The pair's text, or its first argument (a call's curve).
                const std::string inside = Squeezed(text.substr(open + 1, close - open - 1));
                std::string head = inside;
                // Commas inside nested parentheses do not split: for V(1,2),3 the first argument
                // is V(1,2).
                for (size_t k = 0, nest = 0; k < inside.size(); ++k) {
                    if (inside[k] == '(') ++nest;
                    if (inside[k] == ')') --nest;
                    if (inside[k] == ',' && nest == 0) {
                        head = inside.substr(0, k);
                        break;
                    }
                }
                for (int c = 0; c < data.plottedCount; ++c)
                    if (Squeezed(data.curves[c].caption) == inside || Squeezed(data.curves[c].caption) == head) return c;
                break;
            }
        }
    }
    return -1;
}

// Returns the index of the curve that completes the pair: DB(V(2)) looks for PH(V(2)) among the
// plotted curves, and the reverse. curve must be a valid index. The result is -1 without a
// partner, and report decides whether a message is given.
int CheckPhaseMarginArgs(PlotData& data, int curve, bool report) {
    const std::string caption = Squeezed(data.curves[curve].caption);
    const bool db = caption.rfind("DB(", 0) == 0, ph = caption.rfind("PH(", 0) == 0;
    if (!db && !ph) {
        if (report) ReportMessage("E", kMsgNotDbOrPh);
        return -1;
    }
    const std::string partner = std::string(db ? "PH" : "DB") + caption.substr(2);
    for (int c = 0; c < data.plottedCount; ++c)
        if (c != curve && Squeezed(data.curves[c].caption) == partner) return c;
    if (report) ReportMessage("E", kMsgPartnerNotPlotted, partner.c_str());
    return -1;
}

// --- Point values -----------------------------------------------------------------------

double CPerfCalc::X(int i) const { return data->X(curve, i); }

double CPerfCalc::Y(int i) const {
    // The searches see the letter's number for a digital curve; code that needs the stored state
    // itself reads data->Y.
    const double v = data->Y(curve, i);
    return data->curves[curve].digital ? DigitalLetterNumber(v) : v;
}

// Both ends are store indices and belong to the run. Evaluate tests curve and run before these are
// used.
int CPerfCalc::RunFirst() const { return data->storeCurves[curve].runFirst[run]; }
int CPerfCalc::RunLast() const { return data->storeCurves[curve].runLast[run]; }

void CPerfCalc::ClearResult() {
    index1 = index2 = 0;
    value = value2 = x1 = x2 = y1 = y2 = 0;
}

// Three outcomes: 0 keeps the point, -1 leaves it out because the condition is 0 there, and a
// positive number is the error code of the evaluation.
int CPerfCalc::Excluded(int i) {
    if (!condition) return 0;
    condition->point_index = i;
    ComplexValue v{};
    const int code = EvaluateExpression(condition, &v);
    condition->ResetState(0);
    if (code) return code;
    return v.re == 0.0 ? -1 : 0;
}

// Interpolates in the coordinates of the axes, so a logarithmic axis is followed in decades: x
// from 10 to 1000 with y from 0 to 10 and level 5 gives the exponent 1 + 2 / 10 * 5 = 2, hence x =
// 100. A segment flat in y returns x0, which avoids a division by zero.
double CPerfCalc::InterpolateX(double level, double x0, double x1v, double y0, double y1v) const {
    const GraphRecord& g = data->curves[curve];
    const bool logX = g.axis[kXAxis].linear == 0, logY = g.axis[kYAxis].linear == 0;
    if (logX) x0 = Log10Abs(x0), x1v = Log10Abs(x1v);
    if (logY) y0 = Log10Abs(y0), y1v = Log10Abs(y1v), level = Log10Abs(level);
    const double x = y1v != y0 ? x0 + (x1v - x0) / (y1v - y0) * (level - y0) : x0;
    return logX ? Exp10Clamped(x) : x;
}

// The mirror of InterpolateX: here level is an X and the result a Y.
double CPerfCalc::InterpolateY(double level, double x0, double x1v, double y0, double y1v) const {
    const GraphRecord& g = data->curves[curve];
    const bool logX = g.axis[kXAxis].linear == 0, logY = g.axis[kYAxis].linear == 0;
    if (logY) y0 = Log10Abs(y0), y1v = Log10Abs(y1v);
    if (logX) x0 = Log10Abs(x0), x1v = Log10Abs(x1v), level = Log10Abs(level);
    const double y = x1v != x0 ? y0 + (y1v - y0) / (x1v - x0) * (level - x0) : y0;
    return logY ? Exp10Clamped(y) : y;
}

// --- The event search -----------------------------------------------------------------

int CPerfCalc::FindEvent(int n, int m, int kind, double level, int start) {
    // Walks the segments from point i - 1 to point i and stops at the n-th event, with i in
    // index1. A start of -1 means the beginning of the run; otherwise the first segment tested is
    // the one that leaves start. m is the number of neighbours a peak or valley must beat on each
    // side.
    ClearResult();
    const int runLast = RunLast();
    int last = runLast;
    const int first = start == -1 ? RunFirst() : start;
    // A single point is treated as a segment from that point to itself, so that a level equal to
    // it can still be found; at is held at runLast for this.
    if (last == first) last = first + 1;
    if (n < 1) return kNothingFound;
    if (condition) condition->ResetState(1);
    int count = 0, code = 0;
    for (int i = first + 1; i <= last; ++i) {
        const int excluded = Excluded(i);
        // A failing condition skips the point here, while FindExtreme and FindDigitalState return
        // the error at once.
        if (excluded > 0) {
            code = excluded;
            continue;
        }
        code = 0;
        if (excluded < 0) continue;
        const int at = i > runLast ? i - 1 : i;
        const double x0 = X(i - 1), y0 = Y(i - 1), xa = X(at), ya = Y(at);
        bool found = false;
        double v = 0;
        switch (kind) {
        case kRising:
            // Open at the start and closed at the end, so a level exactly on a sample counts once:
            // for 0, 1, 2 and level 1 the first segment matches and the second does not.
            found = y0 < level && level <= ya;
            if (found) v = InterpolateX(level, x0, xa, y0, ya);
            break;
        case kFalling:
            found = y0 > level && level >= ya;
            if (found) v = InterpolateX(level, x0, xa, y0, ya);
            break;
        case kCrossing: case kCrossingRange:
            // Closed at both ends, so a level equal to the first sample of the run is found as
            // well.
            found = (y0 <= level && level <= ya) || (ya <= level && level <= y0);
            if (found) v = InterpolateX(level, x0, xa, y0, ya);
            break;
        case kXLevel:
            found = (x0 <= level && level <= xa) || (xa <= level && level <= x0);
            if (found) v = InterpolateY(level, x0, xa, y0, ya);
            break;
        case kPeak: case kValley: case kPeakValley: {
            // Strictly above (below) M neighbours on each side, all inside the run: the
            // points past its end belong to the next run, or to nothing.
            auto extreme = [&](bool peak) {
                // i - m must lie beyond first, so with m = 2 and first = 0 the earliest candidate
                // is point 3.
                if (i > runLast - 1 || i + m > runLast || i - m <= first) return false;
                for (int k = 1; k <= m; ++k) {
                    const double a = Y(i - k), b = Y(i + k);
                    if (peak ? !(ya > a && ya > b) : !(ya < a && ya < b)) return false;
                }
                return true;
            };
            if (kind == kPeakValley) {
                const bool peak = extreme(true), valley = !peak && extreme(false);
                if (!peak && !valley) break;
                if (peak) index1 = i, x1 = xa, y1 = ya;
                else index2 = i, x2 = xa, y2 = ya;
                // The latest peak stays in index1 and the latest valley in index2, and counting
                // begins once both are known. With peak 5, valley 1, peak 4 the first pair gives 4
                // and the second 3.
                if (index1 > 0 && index2 > 0 && ++count >= n) {
                    if (index1 == index2) return kNothingFound;
                    value = std::fabs(y2 - y1);
                    return code;
                }
                break;
            }
            found = extreme(kind == kPeak);
            v = ya;
            break;
        }
        }
        if (!found || ++count < n) continue;
        index1 = index2 = i;
        if (kind == kPeak || kind == kValley) {
            value = ya, value2 = xa, x1 = xa, y1 = ya;
        } else if (kind == kXLevel) {
            value = v, value2 = level, x1 = level, y1 = v;
            // A digital curve keeps its state until the next point, so a level before xa belongs
            // to the earlier point.
            if (data->curves[curve].digital && level < xa) index1 = index2 = i - 1;
        } else {
            value = v, value2 = level, x1 = v, y1 = level;
        }
        return code;
    }
    return kNothingFound;
}

// byY picks the coordinate that is compared, and giveY the one returned in value. The comparison
// is strict, so of equal points the first is kept.
int CPerfCalc::FindExtreme(bool byY, bool giveY, bool high) {
    ClearResult();
    if (condition) condition->ResetState(1);
    bool any = false;
    double best = 0;
    for (int i = RunFirst(); i <= RunLast(); ++i) {
        const int excluded = Excluded(i);
        if (excluded > 0) return excluded;
        if (excluded < 0) continue;
        const double key = byY ? Y(i) : X(i);
        if (any && !(high ? key > best : key < best)) continue;
        any = true;
        best = key;
        index1 = index2 = i;
        x1 = x2 = X(i);
        y1 = y2 = Y(i);
        value = giveY ? y1 : x1;
    }
    return 0;
}

int CPerfCalc::FindHigh(bool byY, bool giveY) { return FindExtreme(byY, giveY, true); }
int CPerfCalc::FindLow(bool byY, bool giveY) { return FindExtreme(byY, giveY, false); }

// Counts points, not changes of state: three successive points in the state count as three. start
// itself is tested, unlike in FindEvent, which begins with the segment after it. With equal false
// it looks for a point that is not in the state.
int CPerfCalc::FindDigitalState(int n, char letter, int start, bool equal) {
    ClearResult();
    if (condition) condition->ResetState(1);
    int count = 0;
    for (int i = start == -1 ? RunFirst() : start; i <= RunLast(); ++i) {
        const int excluded = Excluded(i);
        if (excluded > 0) return excluded;
        if (excluded < 0) continue;
        const double stored = data->Y(curve, i);
        const bool same = DigitalStateChar(static_cast<DigitalState>(stored)) == letter;
        if (same != equal || ++count < n) continue;
        index1 = index2 = i;
        value = x1 = X(i);
        y1 = stored;
        return 0;
    }
    return kNothingFound;
}

// e1 = N-th event of kind1 at level1; e2 = first event of kind2 at level2 after it;
// value = X(e2) - X(e1).
int CPerfCalc::TwoEvents(int n, int kind1, double level1, int kind2, double level2) {
    const int m = Options.perform_m;
    if (int r = FindEvent(n, m, kind1, level1, -1)) return r;
    // Saved because the next search clears the members.
    const int i1 = index1;
    const double a = value;
    // i1 is the end of the first event's segment, so the second event is looked for in later
    // segments.
    if (int r = FindEvent(1, m, kind2, level2, i1)) return r;
    const int i2 = index1;
    const double b = value;
    index1 = i1, index2 = i2;
    x1 = a, y1 = level1, x2 = b, y2 = level2;
    value = b - a;
    value2 = 0;
    return 0;
}

// X_Range (onX false: a band of Y levels, measured in X) and Y_Range (onX true).
int CPerfCalc::BandSearch(int n, double low, double high, bool onX) {
    const int m = Options.perform_m;
    const int kind = onX ? kXLevel : kCrossingRange;
    // Finds the part of the run to examine. For n = 1, an end of the band that the curve does not
    // reach is replaced by the curve's own lowest or highest point in the band's coordinate.
    int r = FindEvent(n, m, kind, low, -1);
    if (r == kNothingFound && n == 1) r = FindLow(!onX, true);
    if (r) return r;
    const int e1 = index1;
    r = FindEvent(n, m, kind, high, -1);
    if (r == kNothingFound && n == 1) r = FindHigh(!onX, true);
    if (r) return r;
    const int e2 = index1;
    int g = std::min(e1, e2), h = std::max(e1, e2);
    // The crossing lies between the index found and the point before it, so the span is widened by
    // one point on both sides, as far as the run allows.
    if (g - 1 >= RunFirst()) --g;
    if (h + 1 <= RunLast()) ++h;
    if (g >= h) return kNothingFound;
    // The measured coordinate u and the band coordinate v of a point.
    auto u = [&](int i) { return onX ? Y(i) : X(i); };
    auto v = [&](int i) { return onX ? X(i) : Y(i); };
    auto reaches = [&](int j, double level, double* at) {
        // Segment j is tested from point j to j + 1: v from 2 to 6 and u from 10 to 20 meet level
        // 4 at u = 15. A segment flat in v gives the middle of its u.
        const double v0 = v(j), v1 = v(j + 1);
        if (!((v0 <= level && level <= v1) || (v1 <= level && level <= v0))) return false;
        *at = v0 == v1 ? (u(j) + u(j + 1)) / 2 : u(j) + (u(j + 1) - u(j)) * (level - v0) / (v1 - v0);
        return true;
    };
    const double lo = std::min(low, high), hi = std::max(low, high);
    bool any = false;
    double smallest = 0, largest = 0;
    ClearResult();
    for (int j = g; j < h; ++j) {
        double cu = 0, cv = 0;
        // A segment contributes one sample: where it meets high, else where it meets low, else its
        // starting point, which the next test drops when it lies outside the band.
        if (reaches(j, high, &cu)) cv = high;
        else if (reaches(j, low, &cu)) cv = low;
        else cu = u(j), cv = v(j);
        if (cv < lo || cv > hi) continue;
        if (!any || cu < smallest) {
            smallest = cu, index1 = j;
            (onX ? y1 : x1) = cu, (onX ? x1 : y1) = cv;
        }
        if (!any || cu > largest) {
            largest = cu, index2 = j;
            (onX ? y2 : x2) = cu, (onX ? x2 : y2) = cv;
        }
        any = true;
    }
    if (!any) return kNothingFound;
    // For Y_Range the marks were set by the smallest and largest Y, so they are put in order of
    // position here. The value does not depend on this.
    if (onX && index2 < index1) {
        std::swap(index1, index2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    value = std::fabs(largest - smallest);
    return 0;
}

// Finds the frequency where the gain curve is at 0 dB and reads the phase there: -135 degrees
// gives a margin of 45. It can start from either curve of the pair, since the partner supplies the
// other.
int CPerfCalc::PhaseMargin() {
    ClearResult();
    const int partner = CheckPhaseMarginArgs(*data, curve);
    if (partner < 0) return kNothingFound;
    const bool isDb = Squeezed(data->curves[curve].caption).rfind("DB(", 0) == 0;
    const int db = isDb ? curve : partner, ph = isDb ? partner : curve;
    // The points of one curve's run as arrays.
    auto points = [&](int c, std::vector<double>& xs, std::vector<double>& ys) {
        const StoreCurve& sc = data->storeCurves[c];
        for (int i = sc.runFirst[run]; i <= sc.runLast[run]; ++i) xs.push_back(data->X(c, i)), ys.push_back(data->Y(c, i));
    };
    std::vector<double> dbX, dbY, phX, phY;
    points(db, dbX, dbY);
    points(ph, phX, phY);
    if (dbX.empty() || phX.empty()) return kNothingFound;
    const GraphRecord& dg = data->curves[db];
    // Where the dB curve reaches 0: its Y searched, its X interpolated.
    int flags = (dg.axis[kYAxis].linear == 0 ? kSampleLogX : 0) | (dg.axis[kXAxis].linear == 0 ? kSampleLogY : 0);
    double f0 = 0;
    // The arrays go in the other way round, dbY searched and dbX interpolated, so the logarithm
    // flags above are exchanged as well. found is a position in these arrays; adding the run's
    // first point turns it into a store index.
    const int found = FindCurveValueAtX(0.0, dbY.data(), dbX.data(), int(dbY.size()), 0, flags, &f0);
    const GraphRecord& pg = data->curves[ph];
    flags = (pg.axis[kXAxis].linear == 0 ? kSampleLogX : 0) | (pg.axis[kYAxis].linear == 0 ? kSampleLogY : 0);
    double p = 0;
    FindCurveValueAtX(f0, phX.data(), phY.data(), int(phX.size()), 0, flags, &p);
    // The margin is how far the phase at unity gain stands above -180 degrees.
    value = 180 + p;
    index1 = index2 = data->storeCurves[db].runFirst[run] + found;
    x1 = x2 = f0;
    y1 = y2 = value;
    return 0;
}

// --- Digital curves ---------------------------------------------------------------------

int CPerfCalc::EvaluateDigital(int code, int n, const double* args, bool* handled) {
    *handled = true;
    // e1 = N-th point in a state; e2 = the first point from e1 in (or not in) another.
    auto between = [&](int nth, char a, char b, bool bEqual) {
        // The second search starts at the very point the first one found. With 0 at time 0, R at 5
        // and 1 at 8, the rise time looks for the first point from there that is not R and gives 8
        // - 5 = 3.
        if (int r = FindDigitalState(nth, a, -1, true)) return r;
        const int i1 = index1;
        const double xa = value;
        if (int r = FindDigitalState(1, b, i1, bEqual)) return r;
        const int i2 = index1;
        const double xb = value;
        ClearResult();
        index1 = i1, index2 = i2, x1 = xa, x2 = xb;
        value = xb - xa;
        return 0;
    };
    switch (code) {
    case kPerfRiseTime: case kPerfXDelta: case kPerfXRange: return between(n, 'R', 'R', false);
    case kPerfFallTime: return between(n, 'F', 'F', false);
    case kPerfWidth: return between(n, '1', '0', true);
    case kPerfPeriod: case kPerfFrequency: {
        // Measures from the first 1 over the following 0 to the next 1, whatever n is: 1 at 10, 0
        // at 15 and 1 at 30 give a period of 20 and a frequency of 0.05. The 0 in between keeps
        // repeated points in state 1 from ending the period.
        if (int r = FindDigitalState(1, '1', -1, true)) return r;
        const int i1 = index1;
        const double xa = value;
        if (int r = FindDigitalState(1, '0', i1, true)) return r;
        if (int r = FindDigitalState(1, '1', index1, true)) return r;
        const double period = value - xa;
        const int i3 = index1;
        ClearResult();
        index1 = i1, index2 = i3, x1 = xa, x2 = xa + period;
        value = code == kPerfPeriod ? period : period == 0 ? 0 : 1 / period;
        return 0;
    }
    case kPerfXLevel: {
        const char letter = DigitalStateChar(static_cast<DigitalState>(static_cast<int>(args[1])));
        return FindDigitalState(n, letter, -1, true);
    }
    case kPerfYLevel: case kPerfSlope: {
        // The level is an X position here, and value becomes the stored state at that point, not
        // the letter's number.
        if (int r = FindEvent(n, Options.perform_m, kXLevel, args[1], -1)) return r;
        value = data->Y(curve, index1);
        return 0;
    }
    case kPerfYDelta: case kPerfYRange: return kNothingFound;
    // Leaves the function to the analog code in Evaluate.
    default: *handled = false; return 0;
    }
}

// --- Dispatch ---------------------------------------------------------------------------

int CPerfCalc::Evaluate(int code, const double* args) {
    ClearResult();
    if (!data || curve < 0 || curve >= data->CurveCount() || run < 0 ||
        run >= static_cast<int>(data->storeCurves[curve].runFirst.size()) || data->storeCurves[curve].pointCount < 0)
        return kNothingFound;
    if (RunLast() < RunFirst()) return kNothingFound;
    const int n = static_cast<int>(args[0]);
    const int m = Options.perform_m;
    if (data->curves[curve].digital) {
        bool handled = false;
        const int r = EvaluateDigital(code, n, args, &handled);
        if (handled) return r;
    }
    switch (code) {
    case kPerfRiseTime: return TwoEvents(n, kRising, args[1], kRising, args[2]);
    // A fall passes the high level first, so the two level arguments change places.
    case kPerfFallTime: return TwoEvents(n, kFalling, args[2], kFalling, args[1]);
    case kPerfPeakX: case kPerfPeakY: case kPerfValleyX: case kPerfValleyY: {
        const bool peak = code == kPerfPeakX || code == kPerfPeakY;
        const bool giveY = code == kPerfPeakY || code == kPerfValleyY;
        int r = FindEvent(n, m, peak ? kPeak : kValley, 0, -1);
        // A curve without a point that beats its m neighbours, such as one that rises to the end,
        // still has a highest point, which then serves as the first peak.
        if (r == kNothingFound && n == 1) return peak ? FindHigh(true, giveY) : FindLow(true, giveY);
        if (r) return r;
        // FindEvent left the point's Y in value; its X is in x1.
        if (!giveY) value = x1;
        return 0;
    }
    case kPerfPeakValley: return FindEvent(n, m, kPeakValley, 0, -1);
    case kPerfPeriod: case kPerfFrequency: {
        // The mean of the run's points the condition keeps.
        if (condition) condition->ResetState(1);
        // The points count equally, however far apart they lie. A simple wave rises through its
        // mean once per cycle, so two successive passages are one period apart.
        double sum = 0;
        int count = 0;
        for (int i = RunFirst(); i <= RunLast(); ++i) {
            const int excluded = Excluded(i);
            if (excluded > 0) return excluded;
            if (excluded == 0) sum += Y(i), ++count;
        }
        if (count == 0) return kNothingFound;
        const double mean = sum / count;
        if (int r = TwoEvents(n, kRising, mean, kRising, mean)) return r;
        if (code == kPerfFrequency) value = value == 0 ? 0 : 1 / value;
        return 0;
    }
    case kPerfWidth:
        // An upward pulse is tried first; if that gives no result, a downward one at the same
        // level is measured.
        if (TwoEvents(n, kRising, args[1], kFalling, args[1]) == 0) return 0;
        return TwoEvents(n, kFalling, args[1], kRising, args[1]);
    case kPerfHighX: return FindHigh(true, false);
    case kPerfHighY: return FindHigh(true, true);
    case kPerfLowX: return FindLow(true, false);
    case kPerfLowY: return FindLow(true, true);
    case kPerfXLevel: return FindEvent(n, m, kCrossing, args[1], -1);
    case kPerfYLevel: return FindEvent(n, m, kXLevel, args[1], -1);
    case kPerfXDelta: {
        // Both searches start at the beginning of the run, so the difference keeps its sign: the
        // first level met at X = 5 and the second at X = 3 give -2.
        if (int r = FindEvent(n, m, kCrossingRange, args[1], -1)) return r;
        const int i1 = index1;
        const double a = value;
        if (int r = FindEvent(n, m, kCrossingRange, args[2], -1)) return r;
        const int i2 = index1;
        const double b = value;
        index1 = i1, index2 = i2, x1 = a, y1 = args[1], x2 = b, y2 = args[2];
        value = b - a;
        value2 = 0;
        return 0;
    }
    case kPerfYDelta: {
        if (int r = FindEvent(n, m, kXLevel, args[1], -1)) return r;
        const int i1 = index1;
        const double a = value;
        if (int r = FindEvent(n, m, kXLevel, args[2], -1)) return r;
        const int i2 = index1;
        const double b = value;
        index1 = i1, index2 = i2, x1 = args[1], y1 = a, x2 = args[2], y2 = b;
        // Unlike the X difference, this one is given without a sign.
        value = std::fabs(b - a);
        value2 = 0;
        return 0;
    }
    case kPerfXRange: return BandSearch(n, args[1], args[2], false);
    case kPerfYRange: return BandSearch(n, args[1], args[2], true);
    case kPerfSlope: {
        if (int r = FindEvent(n, m, kXLevel, args[1], -1)) return r;
        // The neighbours on both sides, kept inside the run at its ends.
        const int i = index1;
        const int a = std::max(i - 1, RunFirst()), b = std::min(i + 1, RunLast());
        if (a == b || X(b) == X(a)) return kNothingFound;
        ClearResult();
        // Y from 2 to 8 while X goes from 1 to 3 gives a slope of 3. The marks are moved to the
        // two points that were used.
        value = (Y(b) - Y(a)) / (X(b) - X(a));
        index1 = a, index2 = b, x1 = X(a), y1 = Y(a), x2 = X(b), y2 = Y(b);
        return 0;
    }
    case kPerfPhaseMargin: return PhaseMargin();
    default: return kNothingFound;
    }
}

}  // namespace ob7
