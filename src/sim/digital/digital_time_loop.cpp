#include "sim/digital/digital_time_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "sim/digital/constraint.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/interfaces.h"
#include "sim/digital/pin_delay.h"
#include "sim/digital/stimulus.h"
#include "sim/digital/timing_checks.h"

namespace ob7 {

namespace {

bool HasDigitalParts() { return DigitalNet.prims.size() > 1; }

// Each logged change at its tick's time, never before `not_before`: a tick taken up from
// an analog time may still lie a rounding error before it.
// instants_only: the sink acts on the last change of each instant alone (it returns 0 for
// the others), so only those calls are made; a large circuit logs a hundred changes an
// instant.
int EmitTransitions(const DigitalChangeSink& sink, bool instants_only, double not_before = -1e300) {
    if (!sink) return 0;
    const auto& log = DigitalRun.transitions;
    DigitalState* const present = DigitalNet.present.data();
    for (auto t = log.rbegin(); t != log.rend(); ++t) present[t->node] = t->old_present;
    int result = 0;
    const size_t count = log.size();
    for (size_t k = 0; k < count; ++k) {
        const DigitalTransition& t = log[k];
        present[t.node] = t.state;
        const bool last_at_instant = k + 1 == count || log[k + 1].tick != t.tick;
        if (instants_only && !last_at_instant) continue;
        if (result == 0) result = sink(t.node, t.state, std::max(DigitalTickTime(t.tick), not_before), last_at_instant);
    }
    return result;
}

// What a state file gave survives the reset of the case: the node levels, the drivers'
// outputs at those levels and the pending events.
struct DigitalStartState {
    std::vector<DigitalState> present, previous;
    std::vector<DigitalEvent> events;
};

DigitalStartState TakeDigitalStartState() {
    DigitalStartState s{DigitalNet.present, DigitalNet.previous, {}};
    DigitalEventQueue& queue = DigitalRun.queue;
    for (auto at = queue.From(0); at != queue.End(); ++at)
        for (const DigitalEvent& e : at->second)
            if (e.node != 0) s.events.push_back(e);
    return s;
}

void RestoreDigitalStartState(const DigitalStartState& s) {
    DigitalNetwork& n = DigitalNet;
    if (s.present.size() != n.present.size()) return;
    n.present = s.present;
    n.pending = s.present;
    n.previous = s.previous;
    for (size_t i = 1; i < n.prims.size(); ++i) {
        const Primitive& p = n.prims[i];
        for (int k = 1; k <= p.outputs; ++k) {
            const int level = LevelOf(n.present[n.Pin(p.pin_begin + p.pin_count - k)]);
            OutputSlotState& slot = n.Slot(SlotOfOutput(p, k));
            slot.present = slot.pending = MakeState(level, level == kLvl1 ? p.high : p.low);
        }
    }
    // The events again, each with its driver's bookkeeping as scheduling keeps it.
    for (const DigitalEvent& e : s.events) {
        size_t index = 0;
        bool replaced = false;
        if (!DigitalRun.queue.Add(e, true, &index, &replaced)) continue;
        const int slot = OutputSlot(e.primitive, e.node);
        if (slot < 0) continue;
        OutputSlotState& out = n.Slot(slot);
        if (!replaced) ++out.queued;
        if (out.pending_tick == 0 || e.tick < out.pending_tick) {
            out.pending = e.state;
            out.pending_tick = e.tick;
            out.event_index = static_cast<uint32_t>(index);
            n.pending[e.node] = e.state;
        }
        out.last_tick = std::max(out.last_tick, e.tick);
    }
}

// What the last transient run ended with, for a run that leaves its state variables.
struct DigitalRunEnd {
    bool kept = false;
    double tick_length = 0;
    std::vector<DigitalState> present, previous;
    std::vector<std::pair<int64_t, DigitalEvent>> events;  // ticks after the run's end
    // Per stimulus command: its repeat counter, and the time it reached in ticks after the
    // end (0 when not later).
    std::vector<std::pair<long long, int64_t>> commands;
};
DigitalRunEnd KeptRunEnd;

// Ticks counted from the end of the kept run, in ticks of the present one.
uint32_t PresentTicksAfterStart(int64_t ticks) {
    const double t = std::ceil(KeptRunEnd.tick_length * static_cast<double>(ticks) / DigitalRun.tick_length);
    return t <= 0 ? 0u : t >= 4294967295.0 ? 0xffffffffu : static_cast<uint32_t>(t);
}

}  // namespace

void KeepDigitalRunEnd() {
    KeptRunEnd = {};
    if (!HasDigitalParts()) return;
    KeptRunEnd.kept = true;
    KeptRunEnd.tick_length = DigitalRun.tick_length;
    KeptRunEnd.present = DigitalNet.present;
    KeptRunEnd.previous = DigitalNet.previous;
    const int64_t end = DigitalRun.end_tick;
    DigitalEventQueue& queue = DigitalRun.queue;
    for (auto at = queue.From(0); at != queue.End(); ++at)
        for (const DigitalEvent& e : at->second)
            if (e.node != 0) KeptRunEnd.events.emplace_back(static_cast<int64_t>(e.tick) - end, e);
    const double endTime = DigitalTickTime(DigitalRun.end_tick);
    for (const StimulusProgram& p : StimulusProgramTable)
        for (const StimulusCommand& c : p.commands)
            KeptRunEnd.commands.emplace_back(
                c.counter,
                c.reached > endTime ? static_cast<int64_t>(std::ceil((c.reached - endTime) / DigitalRun.tick_length)) : 0);
}

bool StartFromDigitalRunEnd() {
    if (!HasDigitalParts() || !KeptRunEnd.kept || KeptRunEnd.present.size() != DigitalNet.present.size()) return false;
    size_t commands = 0;
    for (const StimulusProgram& p : StimulusProgramTable) commands += p.commands.size();
    if (commands != KeptRunEnd.commands.size()) return false;
    DigitalNet.present = KeptRunEnd.present;
    DigitalNet.previous = KeptRunEnd.previous;
    DigitalRun.queue.Clear();
    for (const auto& [ticks, kept] : KeptRunEnd.events) {
        DigitalEvent e = kept;
        e.tick = PresentTicksAfterStart(ticks);
        DigitalRun.queue.Add(e);
    }
    size_t k = 0;
    for (StimulusProgram& p : StimulusProgramTable)
        for (StimulusCommand& c : p.commands) {
            c.counter = KeptRunEnd.commands[k].first;
            c.reached = DigitalTickTime(PresentTicksAfterStart(KeptRunEnd.commands[k++].second));
        }
    return true;
}

void BeginDigitalRun(double tmin, double tmax) {
    if (!HasDigitalParts()) return;
    SetDigitalTickLength(tmin, tmax);
    ComputeDigitalPrimitiveDelays();
    Interfaces.present_time = Interfaces.previous_time = tmin;
}

int BeginDigitalCase(bool first, bool from_state) {
    if (!HasDigitalParts()) return 0;
    if (from_state) {
        // The stimuli's later events are among the pending ones: they go on, not again.
        const DigitalStartState kept = TakeDigitalStartState();
        if (int e = ResetDigitalCase(true)) return e;
        RestoreDigitalStartState(kept);
        RestDtoAInterfacesAtNodeLevels();
    } else {
        if (int e = ResetDigitalCase(first)) return e;
        if (int e = ScheduleStimulusEvents()) return e;
    }
    ApplyInitialDigitalEvents();
    // Applied; the operating point settles what they start. The steps go on from the
    // first later event.
    DigitalEventQueue& queue = DigitalRun.queue;
    if (!queue.Empty() && queue.HeadTick() == 0) queue.PopHead();
    return 0;
}

int BeginDigitalOperatingPoint() {
    KeptRunEnd = {};  // the network is reset: nothing is left for a next transient run
    if (!HasDigitalParts()) return 0;
    BeginDigitalRun(0, 1.0);
    if (int e = ResetDigitalCase(true)) return e;
    // Only the stimulus values of the start exist here; they are present at once, and the
    // operating point's settling passes carry them through the network.
    if (int e = ScheduleStimulusEventsFor(0, 1.0, true)) return e;
    ApplyInitialDigitalEvents();
    DigitalEventQueue& queue = DigitalRun.queue;
    if (!queue.Empty() && queue.HeadTick() == 0) queue.PopHead();
    return 0;
}

bool NextDigitalEventTime(double* time) {
    if (!HasDigitalParts()) return false;
    uint32_t tick = 0;
    if (!NextDigitalEventTick(&tick)) return false;
    *time = DigitalTickTime(tick);
    return true;
}

int DigitalBeforeNewton(double time, bool solved_again, const DigitalChangeSink& sink, bool instants_only) {
    if (!HasDigitalParts()) return 0;
    // From the first time step on, the interfaces and converters act as in a transient
    // (at the operating point they drive their nodes directly).
    DigitalRun.transient = true;
    Interfaces.present_time = time;
    int result = UpdateAtoDInterfaces();
    if (result == 0 && solved_again) result = DigitalUpdateEvents();
    // A gate without delay behind an input that has just changed band changes a D-to-A
    // output at once: it starts to switch at this point, not at the next one.
    if (result == 0) result = UpdateDtoAInterfaces();
    // What the interfaces changed belongs to the solution already accepted: it is shown
    // now and is not undone with a rejected step.
    const int emitted = EmitTransitions(sink, instants_only, time);
    // The next step compares with this point.
    AdvancePinDelays();
    AdvanceConstraintChecks();
    ClearDigitalChangeQueue();
    return result ? result : emitted;
}

DigitalStepAdvice DigitalStepLimits() {
    DigitalStepAdvice advice;
    if (!HasDigitalParts()) return advice;
    if (Interfaces.dtoa_limit_active) advice.max_step = Interfaces.dtoa_step_limit;
    advice.cut = Interfaces.atod_step_cut;
    advice.fraction = Interfaces.atod_step_fraction;
    advice.crossed = DigitalRun.atod_changed;
    return advice;
}

int DigitalAcceptPoint(const DigitalChangeSink& sink, bool instants_only) {
    if (!HasDigitalParts()) return 0;
    const int result = EmitTransitions(sink, instants_only);
    ClearDigitalChangeQueue();
    return result;
}

void DigitalRejectPoint(double time) {
    if (!HasDigitalParts()) return;
    RollBackDigitalChanges();
    ClearDigitalChangeQueue();
    RollBackDacOutputs(time);
}

}  // namespace ob7
