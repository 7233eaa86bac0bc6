/*
 * Keeps a linked list of time points, as integer ticks in ascending order, which the run reads at
 * its head and pops one by one. SetTickTimeBase must come first, since the conversions between
 * seconds and ticks use its origin and tick length. CollectTimeBreakpoints then empties the list
 * and fills it from the run's limits, sample-and-holds, sources, imports and expressions, with
 * nearby ticks merged on insertion. A shared insertion hint shortens the search during collection
 * and is reset afterwards.
 */
#include "sim/analysis/time_breakpoints.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "expression/waveform_run_hooks.h"
#include "sim/analysis/import_events.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/function_source.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/resistor.h"
#include "sim/devices/sample_hold.h"
#include "sim/engine/run_control.h"
#include "sim/engine/run_helpers.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

TickTimeBase Ticks;
int AtBreakpoint = 0;

namespace {

constexpr uint32_t kNearTicks = 10;
constexpr int kMsgManyPeriods = 13554;         // "%WThis run will require %g periods of at least one Pulse source! ..."
constexpr int kMsgManyPeriodsRefused = 13558;  // "%EThis run would require %g periods ... a batch run does not ..."

// The last insertion point, used while the collection adds ascending ticks.
TimeBreakpoint* InsertionHint = nullptr;
int Collecting = 0;

DeviceList& List() { return DeviceListTable[kBreakpointList]; }
TimeBreakpoint* Next(DeviceInstance* d) { return static_cast<TimeBreakpoint*>(d); }
// The larger value comes first because an unsigned difference wraps: 3 - 5 would give a huge
// distance instead of 2.
uint32_t Distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// A null previous puts the entry at the head. The list owns the entry from here on, and
// PopTimeBreakpoint deletes it.
void LinkAfter(TimeBreakpoint* previous, TimeBreakpoint* entry) {
    DeviceList& list = List();
    entry->next = previous ? previous->next : list.first;
    if (!entry->next) list.last = entry;
    if (previous) previous->next = entry;
    else list.first = entry;
    ++list.count;
}

}  // namespace

void SetTickTimeBase(double tmax, double tmin) {
    // The tick depends on tmax alone, not on the range, and tmax must be positive because the
    // conversions divide by the tick. A tmax of 1e-3 gives ticks of 1e-12 seconds.
    Ticks.tick_length = tmax * 1e-9;
    Ticks.origin = tmin;
    Ticks.start_tick = static_cast<uint32_t>(tmin / Ticks.tick_length);
    Run.tick_length = Ticks.tick_length;
}

uint32_t TickCeiling(double t) {
    const double x = std::ceil((t - Ticks.origin) / Ticks.tick_length);
    // The limits are applied before the cast, since converting a double outside the range of
    // uint32_t is undefined. A time 2.5 ticks after the origin gives 3 here and 2 in
    // TickTruncated.
    return x <= 0 ? 0u : x >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(x);
}

uint32_t TickTruncated(double t) {
    const double x = std::floor((t - Ticks.origin) / Ticks.tick_length);
    return x <= 0 ? 0u : x >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(x);
}

double TickTime(uint32_t tick) { return Ticks.origin + tick * Ticks.tick_length; }

// Merges by closeness. With an entry at 100, an analog tick of 108 is dropped and one of 111 gets
// its own entry. A digital tick of 108 is moved to 100 and marks the entry there as digital, but
// it still gets an entry of its own unless the node and driver match.
int AddTimeBreakpoint(uint32_t tick, int code_a, int code_b, int digital, int node, int driver, int state) {
    if (tick > 2 * kEndTick) {
        InsertionHint = nullptr;
        return 0;
    }
    TimeBreakpoint* at = Next(List().first);
    TimeBreakpoint* previous = nullptr;
    // Ascending ticks resume from the hint instead of the head. A tick at or below the hint's
    // needs the full search, because its place may lie earlier in the list.
    if (Collecting && InsertionHint && tick > InsertionHint->tick) {
        previous = InsertionHint;
        at = Next(InsertionHint->next);
    }
    for (; at; previous = at, at = Next(at->next)) {
        // The entry at the start tick does not absorb its neighbours, so a time just after the
        // start keeps its own entry.
        if (!digital && at->tick != Ticks.start_tick && Distance(at->tick, tick) <= kNearTicks) {
            InsertionHint = previous;
            return 0;
        }
        // From here previous is the last entry not later than the tick and at the first later one,
        // or null at the end. Linking between them keeps the order.
        if (at->tick > tick) break;
        if (digital && at->tick == tick && at->node == node && at->driver == driver) {
            at->state = state;
            return 0;
        }
    }
    TimeBreakpoint* next = at;
    // The earlier neighbour is preferred. Taking over a neighbour's exact tick makes both entries
    // fall on one time.
    if (digital && previous) {
        if (Distance(previous->tick, tick) <= kNearTicks) {
            tick = previous->tick;
            previous->digital = 1;
        } else if (next && Distance(next->tick, tick) <= kNearTicks) {
            tick = next->tick;
            next->digital = 1;
        }
        // An event of the same node and driver this close replaces the previous one, so the later
        // state wins and no second entry is made.
        if (previous->node == node && previous->driver == driver && Distance(previous->tick, tick) <= kNearTicks) {
            previous->tick = tick;
            previous->state = state;
            previous->code_a = static_cast<uint8_t>(code_a);
            previous->code_b = static_cast<uint8_t>(code_b);
            previous->digital = 1;
            InsertionHint = previous;
            return 0;
        }
    }
    auto* entry = new (std::nothrow) TimeBreakpoint;
    if (!entry) return kMsgInsufficientMemory;
    entry->kind = 1;
    entry->tick = tick;
    entry->code_a = static_cast<uint8_t>(code_a);
    entry->code_b = static_cast<uint8_t>(code_b);
    if (digital) {
        entry->node = node;
        entry->driver = driver;
        entry->state = state;
        entry->digital = 1;
    }
    LinkAfter(previous, entry);
    // The hint is the entry before the new one, not the new one itself, so the next ascending tick
    // is still compared with the entry just added.
    InsertionHint = previous;
    return 0;
}

void PopTimeBreakpoint() {
    AtBreakpoint = 0;
    DeviceList& list = List();
    DeviceInstance* head = list.first;
    if (!head) return;
    list.first = head->next;
    if (!list.first) list.last = nullptr;
    --list.count;
    // The hint would otherwise point to the entry deleted on the next line.
    if (InsertionHint == head) InsertionHint = nullptr;
    delete head;
}

const TimeBreakpoint* HeadBreakpoint() { return Next(List().first); }

void ClearTimeBreakpoints() {
    while (List().first) PopTimeBreakpoint();
    InsertionHint = nullptr;
}

void SetMissingSourceParam(SpiceSource& source, int position, double value) {
    // last_given_parameter is left as it is, so a later collection with another print step or end
    // time sets these defaults afresh.
    if (position > source.last_given_parameter) source.p[position] = value;
}

namespace {
// The defaults of the time parameters, set in this order before the source's breakpoints.
void SetSourceTimeDefaults(SpiceSource& s, double tstep, double tmax) {
    switch (s.spec_kind) {
    case kSourcePulse:
        for (int k : {2, 3, 4}) SetMissingSourceParam(s, k, tstep);
        for (int k : {5, 6}) SetMissingSourceParam(s, k, tmax);
        break;
    case kSourceSin: SetMissingSourceParam(s, 2, 1 / tmax); break;
    case kSourceExp:
        SetMissingSourceParam(s, 2, 0);
        SetMissingSourceParam(s, 3, tstep);
        // Uses p[2], which must have its default by now. A step of 1e-6 and a p[2] of 3e-6 give
        // 4e-6.
        SetMissingSourceParam(s, 4, tstep + s.p[2]);
        SetMissingSourceParam(s, 5, tstep);
        break;
    case kSourceSffm:
        // Carrier and signal frequencies default to one cycle over the run; a missing
        // modulation index stays 0 (defaulting it to 1/TMAX gave thousands of radians).
        for (int k : {2, 4}) SetMissingSourceParam(s, k, 1 / tmax);
        break;
    default: break;
    }
}
}  // namespace

int ScheduleDeviceExpressionBreakpoints() {
    int error = 0;
    // The first error is kept and turns the remaining calls into no-ops, so the loops below need
    // no checks of their own.
    auto schedule = [&error](const CompiledExpression& e) {
        if (!error) error = ScheduleTokenBreakpoints(e);
    };
    auto schedule_passive = [&schedule](const OptionalExpression& e) {
        if (e) schedule(*e);
    };
    for (auto* r : DevicesOf<Resistor>(kResistorList)) schedule_passive(r->value_expression);
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList)) schedule_passive(c->value_expression);
    for (auto* l : DevicesOf<Inductor>(kInductorList)) schedule_passive(l->value_expression);
    for (auto* f : DevicesOf<FunctionSource>(kFunctionSourceList)) schedule(f->value_expression);
    return error;
}

int CollectTimeBreakpoints(double tmin, double tmax, double print_step, const BreakpointProducers& producers) {
    InsertionHint = nullptr;
    // Lets AddTimeBreakpoint use the hint. Every path out of the loops below reaches the end of
    // the function, where this is switched off again.
    Collecting = 1;
    ClearTimeBreakpoints();
    ClearImportEvents();
    const double range = tmax - tmin;
    int error = AddTimeBreakpoint(0);
    if (!error) error = AddTimeBreakpoint(kEndTick);
    if (!error) error = AddSampleHoldBreakpoints();

    auto add_all = [&](const std::vector<double>& times, bool ceiling) {
        for (double t : times) {
            const uint32_t tick = ceiling ? TickCeiling(t) : TickTruncated(t);
            // Stops at the first time past the end, so the producers must deliver their times in
            // ascending order.
            if (tick > kEndTick) break;
            if ((error = AddTimeBreakpoint(tick)) != 0) return;
        }
    };
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) {
        if (error) break;
        add_all(UserSourceBreakpoints(*s, tmin), false);
    }
    // A pulse with more than a million periods in the run is most likely a mistake in its
    // period or in the time range: the user is asked once before its edges are collected.
    bool asked = false;
    auto tooManyPeriods = [&](double period) {
        // A range of 1 s with a period of 1e-7 s makes 1e7 periods and asks; 1e-5 s makes 1e5 and
        // does not. A zero period is let through before the division. Once asked, later sources
        // pass without a question.
        if (asked || !(period > 0) || range / period <= 1e6) return false;
        asked = true;
        error = ConfirmLongRun(kMsgManyPeriods, kMsgManyPeriodsRefused, nullptr, range / period);
        return error != 0;
    };
    bool ended = false;  // Esc during the pulse edges
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList)) {
        if (error) break;
        // Esc leaves error at 0: the SpiceSource loop still runs, while imports and expressions
        // are left out.
        if (PollRunKeys(nullptr, 6) == 27) {
            ended = true;
            break;
        }
        if (tooManyPeriods(s->model ? s->model->Real(kPulP5) : 0)) break;
        add_all(PulseSourceBreakpoints(*s, tmax), true);
    }
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        if (error) break;
        // Must come before the period test and the breakpoints, as both read parameters that may
        // be filled in here.
        SetSourceTimeDefaults(*s, print_step, tmax);
        // The period is at least as long as p[3] + p[4] + p[5]: values 1, 1 and 5 with a p[6] of 6
        // count as 7.
        if (s->spec_kind == kSourcePulse && tooManyPeriods(std::max(s->p[6], s->p[3] + s->p[4] + s->p[5]))) break;
        // Pulse edges land by the ceiling, the other kinds' times truncated.
        add_all(SpiceSourceBreakpoints(*s, tmin, tmax), s->spec_kind == kSourcePulse);
    }
    if (!error && !ended) {
        // Expressions are scheduled even when the imports fail, but the import error is the one
        // returned. An unset producer counts as success.
        const int imports = producers.imports ? producers.imports() : 0;
        int expressions = ScheduleDeviceExpressionBreakpoints();
        if (!expressions && producers.expressions) expressions = producers.expressions();
        error = imports ? imports : expressions;
    }
    // Breakpoints added after the collection search from the head again.
    InsertionHint = nullptr;
    Collecting = 0;
    return error;
}

}  // namespace ob7
