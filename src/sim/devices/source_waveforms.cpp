/*
 * Evaluates the time-dependent waveforms of sources: pulse, damped or phase-modulated sine, double
 * exponential and piecewise linear, and looks up paired values in point tables. The first three
 * compute straight from their arguments. For piecewise linear, BuildPwlTables unrolls the entries
 * through WalkPwlEntries into times and values, and PwlTableValue then interpolates in those, so
 * the tables must be built before the first look-up. Both kinds of table look-up remember a
 * position between calls, which saves searching but does not alter the interpolated value.
 */
#include "sim/devices/source_waveforms.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "foundation/message_codes.h"
#include "foundation/numbers.h"

namespace ob7 {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Keeps the exponents given to std::exp within a range where the result neither overflows nor
// reaches zero.
double Clamp350(double x) { return std::clamp(x, -350.0, 350.0); }
}  // namespace

// p1 to p4 are corner times within one period p5, not durations, and are expected in ascending
// order. With vzero 0, vone 5, corners 1, 3, 6, 8 and period 10, time 12 folds to t = 2 and gives
// 0 + (2 - 1) * 5 / 2 = 2.5.
double PulseValue(double time, double vzero, double vone, double p1, double p2, double p3, double p4, double p5) {
    if (p5 == 0) return vzero;
    // A negative p1 shifts the folding, so that t runs from p1 up to p1 + p5 and the corners
    // before zero are still reached.
    const double x = p1 < 0 ? time - p1 : time;
    const double t = time - p5 * std::floor(x / p5);
    if (t <= p1 || time <= 0) return vzero;
    // Equal corners make a step without a division by zero: t is already past p1 here, so p2 == p1
    // cannot pass this test. The same holds for p3 and p4 below.
    if (t <= p2) return vzero + (t - p1) * (vone - vzero) / (p2 - p1);
    if (t <= p3) return vone;
    if (t <= p4) return vone + (vzero - vone) * (t - p3) / (p4 - p3);
    return vzero;
}

double SineValue(double time, int form, double offset, double frequency, double amplitude, double damping_time,
                 double period, double delay, double phase, double modulation_index, double signal_frequency) {
    double r = 1;
    // Without both a damping time and a period the amplitude stays constant. With no delay,
    // damping_time 2 and period 10, time 12 lies 2 into its period and r is exp(-1).
    if (damping_time != 0 && period != 0)
        r = std::exp(Clamp350(-((time - delay) - period * std::floor(time / period)) / damping_time));
    if (time < delay) return offset;
    const double u = time - delay;
    const double phase_term = form == 5 ? modulation_index * std::sin(2 * kPi * signal_frequency * u) : phase;
    const double arg = std::min(2 * kPi * frequency * u + phase_term, 1e8);
    return offset + amplitude * r * std::sin(arg);
}

// Holds v1 up to td1, then approaches v2 with time constant tau1. Past td2 the rise continues and
// a second exponential of height v1 - v2 is added to it, so the value is continuous at td2 when
// tau2 is positive and finally returns to v1. A time constant of zero or less turns its edge into
// a step.
double ExpValue(double time, double v1, double v2, double td1, double tau1, double td2, double tau2) {
    if (time <= td1) return v1;
    auto rising = [&](double t) { return tau1 <= 0 ? v2 : v1 + (v2 - v1) * (1 - std::exp(Clamp350((td1 - t) / tau1))); };
    if (time <= td2) return rising(time);
    const double u = rising(time);
    if (tau2 > 0) return u + (v1 - v2) * (1 - std::exp(Clamp350((td2 - time) / tau2)));
    return u + (v1 - v2);
}

void WalkPwlEntries(const PwlSpec& spec, int max_forever_loops,
                    const std::function<bool(const PwlEntry& point, double time)>& visit) {
    struct Level {
        int repeat_index;
        int remaining;
        double offset;
        double time_at_loop;  // the last point's time at the previous loop-back
    };
    // One level for each open repetition, innermost last. An inner block met again in a later pass
    // of the outer one gets a new level with its full count.
    std::vector<Level> levels;
    double offset = 0, last_time = 0;
    int forever_loops = 0;
    const int n = static_cast<int>(spec.entries.size());
    for (int i = 0; i < n; ++i) {
        const PwlEntry& e = spec.entries[i];
        if (e.type == kPwlRepeat) {
            // NAN compares unequal to everything, so the first loop-back is not taken for a pass
            // without progress.
            levels.push_back({i, e.count, 0, NAN});
        } else if (e.type == kPwlEndRepeat) {
            if (levels.empty()) continue;
            Level& level = levels.back();
            // A count of 3 goes 3, 2, 1, 0 with two loop-backs, hence three passes. A count of 0
            // or 1 gives a single pass, and -1 is left alone and loops on.
            if (level.remaining > 0) --level.remaining;
            if (level.remaining > 0 || level.remaining == -1) {
                if (level.remaining == -1) {
                    // A pass that adds no time would repeat for ever.
                    if (last_time == level.time_at_loop) return;
                    level.time_at_loop = last_time;
                    if (max_forever_loops && ++forever_loops >= max_forever_loops) return;
                }
                // The loop's ++i steps past the REPEAT entry, so the level is not pushed a second
                // time.
                i = level.repeat_index;
                // The next pass counts its times from the last point: points at 1 and 2 repeated
                // twice come out at 1, 2, 3, 4.
                level.offset = offset = last_time;
            } else {
                levels.pop_back();
                // Times after the block refer again to the start of the enclosing pass, or to zero
                // outside all blocks, and not to the end of the block.
                offset = levels.empty() ? 0 : levels.back().offset;
            }
        } else {
            last_time = offset + e.time;
            if (!visit(e, last_time)) return;
        }
    }
}

int BuildPwlTables(PwlSpec& spec, double stop_time, bool plot_limit) {
    spec.times.clear();
    spec.values.clear();
    // The old count describes the table just cleared; kept, it would let a look-up halve through
    // times not yet known to ascend.
    spec.checked_points = 1;
    try {
        WalkPwlEntries(spec, plot_limit ? 3 : 0, [&](const PwlEntry& e, double time) {
            const double scaled = time * spec.time_scale;
            // The point is stored before the limits are tested, so the table reaches past
            // stop_time and a look-up up to there has a point on either side.
            spec.times.push_back(scaled);
            spec.values.push_back(EvalNumberOrExpressionNoErr(e.value_text.c_str()) * spec.value_scale + spec.value_offset);
            if (scaled > stop_time) return false;
            return !(plot_limit && spec.times.size() > 2000);
        });
        // The tables live as long as the run: without the spare room of their growth.
        spec.times.shrink_to_fit();
        spec.values.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        // A half-built table is dropped, so that times and values keep equal lengths.
        spec.times.clear();
        spec.values.clear();
        return kMsgInsufficientMemory;
    }
    return 0;
}

double PwlTableValue(const PwlSpec& spec, double x, bool* ascending) {
    *ascending = true;
    const auto& t = spec.times;
    const auto& v = spec.values;
    const size_t n = t.size();
    if (n == 0) return 0;
    if (x <= t[0]) return v[0];
    // Value on the interval ending at point i, for x in it; i must be at least 1.
    auto at = [&](size_t i) {
        // Two points at one time: their mean exactly at that time.
        if (x == t[i] && i + 1 < n && t[i + 1] == t[i]) return (v[i] + v[i + 1]) / 2;
        if (t[i] == t[i - 1]) return (v[i] + v[i - 1]) / 2;
        return v[i - 1] + (v[i] - v[i - 1]) * (x - t[i - 1]) / (t[i] - t[i - 1]);
    };
    size_t& checked = spec.checked_points;
    checked = std::clamp<size_t>(checked, 1, n);
    // Within the checked points the first time at or past x is the one a walk from the
    // start would stop at.
    if (x <= t[checked - 1]) return at(std::lower_bound(t.begin() + 1, t.begin() + checked, x) - t.begin());
    for (size_t i = checked; i < n; ++i) {
        // Only intervals the walk reaches are tested, so a fall-back further along goes unnoticed
        // until some x gets there. The checked count stays in front of it, and earlier times can
        // still be looked up.
        if (t[i] < t[i - 1]) {
            *ascending = false;
            return 0;
        }
        checked = i + 1;
        if (x <= t[i]) return at(i);
    }
    // Past the last point its value holds.
    return v[n - 1];
}

// Outside the table the nearest end's pair holds and the cursor stays put. Abscissas must ascend,
// or the searches stop at the wrong interval.
void LookupPointTable(PointTable& table, double x, double pair[2]) {
    const int n = static_cast<int>(table.abscissas.size());
    if (n == 0) {
        pair[0] = pair[1] = 0;
        return;
    }
    const auto& a = table.abscissas;
    const auto& v = table.values;
    if (x > a[n - 1]) {
        pair[0] = v[2 * (n - 1)], pair[1] = v[2 * (n - 1) + 1];
        return;
    }
    if (x <= a[0]) {
        pair[0] = v[0], pair[1] = v[1];
        return;
    }
    // Forward from the last interval, or from the first when x lies before it.
    int i = std::clamp(table.cursor + 1, 1, n - 1);
    // Restarting keeps the result independent of the cursor. The scan needs no bound, as x is at
    // most the last abscissa here.
    if (x <= a[i - 1]) i = 1;
    while (x > a[i]) ++i;
    const int lo = i - 1;
    table.cursor = lo;
    for (int k = 0; k < 2; ++k) {
        const double y0 = v[2 * lo + k], y1 = v[2 * i + k];
        pair[k] = a[i] == a[lo] ? y0 : y0 + (y1 - y0) * (x - a[lo]) / (a[i] - a[lo]);
    }
}

}  // namespace ob7
