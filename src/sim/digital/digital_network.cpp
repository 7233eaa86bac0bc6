#include "sim/digital/digital_network.h"

#include <cmath>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "sim/digital/constraint.h"
#include "sim/digital/device_memory.h"
#include "sim/digital/interfaces.h"
#include "sim/digital/pin_delay.h"
#include "sim/digital/primitive_eval.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

DigitalNetwork DigitalNet;
DigitalRunState DigitalRun;

namespace {

// How far ahead blocks are asked for: readers of one node, events of one tick.
constexpr int kPrefetchReaders = 8;
constexpr size_t kPrefetchEvents = 8;

// Position at which each node was last appended to the changed-node list (kNotListed:
// never). 32 bits: half the memory to touch, and a list of 2^32 nodes would take 16 GB.
constexpr uint32_t kNotListed = 0xffffffffu;
std::vector<uint32_t> ListedAt;

int DriverCount(int node) { return DigitalNet.driver_begin[node + 1] - DigitalNet.driver_begin[node]; }

[[gnu::always_inline]] inline int DriverStrength(int primitive, int node, DigitalState value) {
    const Primitive& p = DigitalNet.prims[primitive];
    if (p.type == kCtPinDly) return PinDelayOutputStrength(primitive, node, value);
    return DigitalFinalLevel(LevelOf(value)) != kLvl0 ? p.high : p.low;
}

// In line: every applied change of a transient is logged.
[[gnu::always_inline]] inline void LogTransition(int node, int primitive, DigitalState state, uint32_t tick) {
    auto& log = DigitalRun.transitions;
    const size_t size = log.size();
    const int32_t last = DigitalNet.last_logged[node];
    if (last >= 0 && static_cast<size_t>(last) < size) {
        const DigitalTransition& t = log[last];
        if (t.node == node && t.primitive == primitive && t.tick == tick && t.state == state) return;
    }
    DigitalNet.last_logged[node] = static_cast<int32_t>(size);
    log.push_back({node, primitive, state, DigitalNet.present[node], DigitalNet.pending[node], tick,
                   DigitalRun.log_order++});
}


// A driver's output or strengths about to change in a transient point: what a rejected
// point gives back.
[[gnu::always_inline]] inline void KeepDriver(int slot, const Primitive& p, int primitive, DigitalState state, int low,
                                              int high) {
    const DigitalState present = slot >= 0 ? DigitalNet.Slot(slot).present : state;
    if (present != state || p.low != low || p.high != high)
        DigitalRun.drivers.push_back({slot, primitive, present, p.low, p.high});
}

bool IsFlipFlop(int model_type) { return model_type == kMtUeff || model_type == kMtUgff; }

// The value that goes into the queue: a rise onto a node already heading high (or a fall
// onto one heading low) cannot be placed in time and becomes a bare X.
[[gnu::always_inline]] inline DigitalState HazardAdjusted(DigitalState value, int node) {
    const int pl = LevelOf(DigitalNet.pending[node]);
    const int l = LevelOf(value);
    if (l == kLvlR && (pl == kLvlF || pl == kLvl1 || pl == kLvlX)) return kLvlX;
    if (l == kLvlF && (pl == kLvl0 || pl == kLvlR || pl == kLvlX)) return kLvlX;
    return value;
}

// After events of a driver were removed: the pending value and tick of the first one
// that remains (none: the present value).
void RefreshPending(int node, int slot, const DigitalEvent* remaining) {
    if (!remaining) {
        DigitalNet.pending[node] = DigitalNet.present[node];
        DigitalNet.Slot(slot).pending_tick = 0;
        return;
    }
    DigitalNet.pending[node] = remaining->state;
    DigitalNet.Slot(slot).pending = remaining->state;
    DigitalNet.Slot(slot).pending_tick = remaining->tick;
}

// Removes every future event of the driver on the node; with `reduce`, only from its
// first one up to the first whose state is the node's present state, which stays and is
// returned (null when nothing of the driver remains).
const DigitalEvent* RemovePendingEvents(int node, int primitive, bool reduce, DigitalState pending_before,
                                        const OutputSlotState& slot_before) {
    DigitalNetwork& n = DigitalNet;
    DigitalEventQueue& q = DigitalRun.queue;
    const int slot = OutputSlot(primitive, node);
    // One queued event, the one scheduled last: disable it in place.
    if (n.Slot(slot).queued == 1 && n.Slot(slot).pending_tick > DigitalRun.now) {
        DigitalEvent* e = q.At(n.Slot(slot).pending_tick, n.Slot(slot).event_index);
        if (e && e->node == node && e->primitive == primitive) {
            KeepQueuedEvent(3, n.Slot(slot).pending_tick, n.Slot(slot).event_index, *e, pending_before, slot_before);
            e->node = 0;
            n.Slot(slot).queued = 0;
            n.Slot(slot).last_tick = 0;
            return nullptr;
        }
    }
    const DigitalState present = n.present[node];
    const uint32_t last = n.Slot(slot).last_tick;
    bool first = true;
    for (auto it = q.From(DigitalRun.now + 1); it != q.End() && it->first <= last; ++it) {
        for (size_t i = 0; i < it->second.size(); ++i) {
            DigitalEvent& e = it->second[i];
            if (e.node != node || e.primitive != primitive) continue;
            if (reduce && !first && e.state == present) return &e;
            first = false;
            KeepQueuedEvent(3, it->first, i, e, pending_before, slot_before);
            e.node = 0;
            if (n.Slot(slot).queued > 0) --n.Slot(slot).queued;
        }
    }
    n.Slot(slot).queued = 0;
    n.Slot(slot).last_tick = 0;
    return nullptr;
}

void MakePendingEventUnknown(int node, int primitive, int slot) {
    const uint32_t t = DigitalNet.Slot(slot).pending_tick;
    auto it = DigitalRun.queue.From(t);
    if (it == DigitalRun.queue.End() || it->first != t) return;
    for (size_t i = 0; i < it->second.size(); ++i) {
        DigitalEvent& e = it->second[i];
        if (e.node != node || e.primitive != primitive) continue;
        KeepQueuedEvent(4, t, i, e, DigitalNet.pending[node], DigitalNet.Slot(slot));
        e.state = static_cast<DigitalState>((e.state & kStrengthMask) | kLvlX);
        return;
    }
}

// Inertial cancellation: a new output value `value` (queued as *v) of a driver with an
// event still ahead on the node takes back the events it overrides; *v and *changed are
// made again when it does. The tests of CancelOverriddenEvents passed.
[[gnu::noinline]] void CancelOverridden(const Primitive& p, int primitive, int node, int slot, bool multi,
                                        DigitalState value, DigitalState* v, bool* changed) {
    DigitalNetwork& n = DigitalNet;
    const int u = LevelOf(value);
    const DigitalState P = multi ? n.Slot(slot).present : n.present[node];
    const DigitalState Q = multi ? n.Slot(slot).pending : n.pending[node];
    if (u == kLvlX) {
        MakePendingEventUnknown(node, primitive, slot);
        return;
    }
    const bool cancel = LevelOf(P) == kLvlX ||
                        (StrengthOf(value) > 0 && DigitalFinalLevel(u) != DigitalFinalLevel(LevelOf(Q))) ||
                        (p.timing_mode != 4 && ((u == kLvlF && LevelOf(P) != kLvl1) ||
                                                (u == kLvlR && LevelOf(P) == kLvl0))) ||
                        (StrengthOf(value) == 0 && StrengthOf(P) == 0);
    if (!cancel) return;
    const DigitalState pending_before = n.pending[node];
    const OutputSlotState slot_before = n.Slot(slot);
    n.pending[node] = n.present[node];
    if (multi) n.Slot(slot).pending = P;
    RefreshPending(node, slot, RemovePendingEvents(node, primitive, u == LevelOf(P), pending_before, slot_before));
    *v = HazardAdjusted(value, node);
    *changed = multi ? *v != n.Slot(slot).pending || *v != n.pending[node] : *v != n.pending[node];
}

// In line: every evaluation of a transient passes here, and few go on.
[[gnu::always_inline]] inline void CancelOverriddenEvents(const Primitive& p, int primitive, int node, int slot,
                                                          bool multi, DigitalState value, DigitalState* v,
                                                          bool* changed) {
    const DigitalRunState& r = DigitalRun;
    if (!(*changed || (p.timing_mode == 4 && LevelOf(value) == kLvlX))) return;
    if (r.recording && p.model_type != kMtUdly && r.inertial_cancellation && slot >= 0 &&
        DigitalNet.Slot(slot).pending_tick > r.now)
        CancelOverridden(p, primitive, node, slot, multi, value, v, changed);
}

// A driver's change at `tick` supersedes its events on the node that lie after it (an
// older change with a longer delay): they are taken back, else the older value would
// follow the newer one. Out of line: a change rarely comes before the driver's last event.
[[gnu::noinline]] void DropLaterEvents(int slot, uint32_t tick, int node, int primitive) {
    DigitalNetwork& n = DigitalNet;
    DigitalEventQueue& q = DigitalRun.queue;
    OutputSlotState& s = n.Slot(slot);
    const OutputSlotState before = s;
    for (auto it = q.From(tick + 1); it != q.End() && it->first <= before.last_tick; ++it)
        for (size_t i = 0; i < it->second.size(); ++i) {
            DigitalEvent& e = it->second[i];
            if (e.node != node || e.primitive != primitive) continue;
            KeepQueuedEvent(3, it->first, i, e, n.pending[node], before);
            e.node = 0;
            if (s.queued > 0) --s.queued;
        }
    if (s.pending_tick > tick) s.pending_tick = 0;
}

// The end of QueueSlotChange: a change after `now`, while recording, into the queue. In
// line: nearly every evaluation of a transient that changes an output comes here.
[[gnu::always_inline]] inline void QueueFutureChange(int slot, uint32_t tick, int low, int high, int node,
                                                     int primitive, DigitalState state) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    // A tick already held stays as it is (Snap); its events then take the new one
    // unsearched unless the driver may have one there already (Add).
    DigitalEventQueue::Bucket* held = r.queue.HeldBucket(tick);
    if (!held)
        if (const uint32_t snapped = r.queue.Snap(tick); snapped > r.now) tick = snapped;
    if (slot >= 0 && n.Slot(slot).last_tick > tick && n.Slot(slot).queued > 0) DropLaterEvents(slot, tick, node, primitive);
    const Primitive& p = n.prims[primitive];
    r.changes.push_back({tick, node, primitive, 0, n.present[node], n.pending[node], n.previous[node], p.low, p.high,
                         r.log_order++, 0, slot >= 0 ? n.Slot(slot).pending : DigitalState{0},
                         slot >= 0 ? n.Slot(slot).pending_tick : 0});
    const bool may_replace = slot < 0 || tick <= n.Slot(slot).last_tick;
    size_t index = 0;
    bool replaced = false;
    const DigitalEvent event{tick, node, primitive, state, static_cast<uint8_t>(low), static_cast<uint8_t>(high)};
    // An event of the driver already at that tick takes the new state: undone, it gets its
    // own back (kind 4) instead of going.
    DigitalEvent former{};
    if (may_replace)
        if (const DigitalEvent* e = r.queue.Find(tick, node, primitive)) former = *e;
    if (held && !may_replace && tick <= r.queue.horizon) {
        index = r.queue.Append(*held, event);
    } else if (!r.queue.Add(event, may_replace, &index, &replaced)) {
        r.changes.pop_back();
        return;
    }
    if (replaced) {
        DigitalChange& c = r.changes.back();
        c.kind = 4;
        c.state = former.state;
        c.low = former.low;
        c.high = former.high;
        c.index = static_cast<uint32_t>(index);
    }
    n.pending[node] = state;
    if (slot >= 0) {
        n.Slot(slot).pending = state;
        n.Slot(slot).pending_tick = tick;
        n.Slot(slot).last_tick = std::max(n.Slot(slot).last_tick, tick);
        n.Slot(slot).event_index = static_cast<uint32_t>(index);
        if (!replaced) ++n.Slot(slot).queued;
    }
}

// A two-input gate without enable, with delay mode 1 to 3, driving its node alone (see
// IsLeanGate), during a transient: what EvaluatePrimitive and ScheduleGateOutputInSlot do
// for it, without their tests and calls. Most evaluations of a large gate circuit are these.
[[gnu::always_inline]] inline int EvaluateLeanGate(const Primitive& p, int primitive, const int32_t* pins, uint32_t tick) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    const int node = pins[2];
    const int low = p.default_low, high = p.default_high;
    const int level = TwoInputGateLevel(p.type - kCtAnd, pins, n.present.data());
    const DigitalState value = MakeState(level, ByFinalLevel(level, low, high));
    const int slot = SlotOfOutput(p, 1);
    DigitalState v = HazardAdjusted(value, node);
    bool changed = v != n.pending[node];
    CancelOverriddenEvents(p, primitive, node, slot, false, value, &v, &changed);
    if (!changed) return 0;
    // The change starts from the level the output has when it takes effect.
    const OutputSlotState& s = n.Slot(slot);
    int from = LevelOf(s.pending_tick > tick ? s.pending : s.present), to = LevelOf(v);
    if (from == kLvlZ) from = kLvlX;
    if (to == kLvlZ) to = kLvlX;
    uint32_t at = tick + SelectTransitionDelay(from, to, p.timing_mode, p.gate_delays);
    // The loading delay as ScheduleSlotChange adds it, chosen without a branch: the levels
    // of a large gate circuit are random.
    const uint32_t up = (0xFAu >> (LevelOf(v) & 7)) & 1u;
    if (at > r.now) at += s.load_fall + ((s.load_rise - s.load_fall) & (0u - up));
    const DigitalState queued = MakeState(LevelOf(v), up ? high : low);
    if (at > r.now) {
        QueueFutureChange(slot, at, low, high, node, primitive, queued);
        return r.error;
    }
    const int err = QueueSlotChange(slot, at, low, high, node, primitive, queued, changed);
    if (err && !r.error) r.error = err;
    return r.error;
}

// The state of a node with several drivers, `primitive` now driving `state`: the
// strongest driver wins unless the next one is within DIGOVRDRV of it and differs. Out of
// line: the common node has one driver, and this loop would cost every call its registers.
[[gnu::noinline]] DigitalState ResolveDrivers(int node, int primitive, DigitalState state) {
    DigitalNetwork& n = DigitalNet;
    // Ties start from the first driver in list order, not from the caller: a node that no
    // driver drives (all at strength 0) would otherwise take the level of whichever driver
    // was evaluated last, and two drivers left with different levels would never settle.
    int s1 = 0, l1 = LevelOf(state), s2 = 0, l2 = LevelOf(state);
    bool first = true;
    for (int d = n.driver_begin[node]; d < n.driver_begin[node + 1]; ++d) {
        const int q = n.drivers[d];
        if (q <= 0) continue;
        DigitalState v;
        if (q == primitive) {
            v = state;
        } else {
            const int qs = OutputSlot(q, node);
            v = qs >= 0 ? n.Slot(qs).present : 0;
        }
        if (first) {
            l1 = l2 = LevelOf(v);
            first = false;
        }
        const int s = DriverStrength(q, node, v);
        if (s > s1) {
            s2 = s1; l2 = l1;
            s1 = s; l1 = LevelOf(v);
        } else if (s > s2) {
            s2 = s; l2 = LevelOf(v);
        }
    }
    int level = l1;
    if (!(s2 < s1 - Options.digovrdrv) && l1 != l2) level = kLvlX;
    return MakeState(level, s1);
}

[[gnu::noinline]] void GrowListedAt(int node) { ListedAt.resize(node + 1, kNotListed); }

// In line: every applied change of a node comes here.
[[gnu::always_inline]] inline void ListChangedNode(int node) {
    auto& list = DigitalRun.changed_nodes;
    if (ListedAt.size() <= static_cast<size_t>(node)) GrowListedAt(node);
    const uint32_t at = ListedAt[node];
    if (at != kNotListed && at < list.size() && at >= DigitalRun.cursor && list[at] == node) return;
    ListedAt[node] = static_cast<uint32_t>(list.size());
    list.push_back(node);
}

// SetSlotDrive of an event of a lean gate (IsLeanGate) on its output: the only driver of
// the node, neither a pin delay nor a pull-up or pull-down. In line: every applied event
// of a large gate circuit comes here.
[[gnu::always_inline]] inline void DriveLeanOutput(Primitive& p, const DigitalEvent& e, uint32_t tick) {
    DigitalNetwork& n = DigitalNet;
    // Not kept for a roll-back: the output is its node's state (see RollBackDigitalChanges).
    p.low = e.low;
    p.high = e.high;
    n.Slot(SlotOfOutput(p, 1)).present = e.state;
    const int level = LevelOf(e.state);
    const DigitalState resolved = MakeState(level, DigitalFinalLevel(level) != kLvl0 ? e.high : e.low);
    if (resolved == n.present[e.node]) return;
    DigitalRun.stable = false;
    if (DigitalRun.transient) {
        ListChangedNode(e.node);
        LogTransition(e.node, e.primitive, resolved, tick);
    }
    n.present[e.node] = resolved;
}

// Whether an event is one of a lean gate on its output (see DriveLeanOutput).
[[gnu::always_inline]] inline bool LeanOutputEvent(const Primitive& p, const DigitalEvent& e) {
    return p.lean && *DigitalNet.prims.Pins(p.pin_begin + 2) == e.node;
}

// The tick's events are applied twice: before the passes without delay, and again when
// they are recorded. When no pass ran, the second application of an event changes
// nothing unless another event of the tick met the same node (or another driver's
// strengths moved), so it is made only then. AppliedIn marks, by node, the application
// round that last met it.
std::vector<uint32_t> AppliedIn;
uint32_t ApplicationRound = 0;

void StartApplicationRound(int node_count) {
    if (AppliedIn.size() <= static_cast<size_t>(node_count)) AppliedIn.assign(node_count + 1, 0);
    if (++ApplicationRound == 0) {
        std::fill(AppliedIn.begin(), AppliedIn.end(), 0);
        ApplicationRound = 1;
    }
}

// Whether the node was met before in this round; marks it.
// Whether a settling pass has work on the node (see DigitalNetwork::pass_work); every
// node before the delays are known.
[[gnu::always_inline]] inline bool PassWorksOn(int node) {
    const std::vector<uint8_t>& work = DigitalNet.pass_work;
    return static_cast<size_t>(node) >= work.size() || work[node];
}

bool MetAgain(int node) {
    if (static_cast<size_t>(node) >= AppliedIn.size()) return true;
    const bool again = AppliedIn[node] == ApplicationRound;
    AppliedIn[node] = ApplicationRound;
    return again;
}

}  // namespace

void AddChangedNode(int node) { ListChangedNode(node); }

void KeepQueuedEvent(int kind, uint32_t tick, size_t index, const DigitalEvent& event, DigitalState pending,
                     const OutputSlotState& slot) {
    DigitalRunState& r = DigitalRun;
    if (!r.recording || event.node <= 0) return;
    r.changes.push_back({tick, event.node, event.primitive, static_cast<int16_t>(kind), event.state, pending, 0,
                         event.low, event.high, r.log_order++, static_cast<uint32_t>(index), slot.pending,
                         slot.pending_tick});
}

bool IsLeanGate(int primitive) {
    const Primitive& p = DigitalNet.prims[primitive];
    if (!(static_cast<unsigned>(p.type - kCtAnd) < 6 && p.pin_count == 3 && p.outputs == 1 &&
          p.model_type == kMtUgate && p.timing_mode != 4))
        return false;
    const int node = PinsOf(primitive)[2];
    return node > 0 && DriverCount(node) == 1;
}

DigitalState SetSlotDrive(int slot, int low, int high, int node, int primitive, DigitalState state, uint32_t tick) {
    if (node <= 0) return 0;
    DigitalNetwork& n = DigitalNet;
    Primitive& p = n.prims[primitive];
    const bool keeps_output = slot >= 0 && p.type != kCtPullup && p.type != kCtPulldn;
    if (DigitalRun.transient) KeepDriver(keeps_output ? slot : -1, p, primitive, state, low, high);
    p.low = static_cast<uint8_t>(low);
    p.high = static_cast<uint8_t>(high);
    if (keeps_output) n.Slot(slot).present = state;

    const DigitalState resolved = DriverCount(node) == 1
                                      ? MakeState(LevelOf(state), DriverStrength(primitive, node, state))
                                      : ResolveDrivers(node, primitive, state);
    if (resolved == n.present[node]) return resolved;
    DigitalRun.stable = false;
    if (DigitalRun.transient) {
        ListChangedNode(node);
        LogTransition(node, primitive, resolved, tick);
    }
    n.present[node] = resolved;
    return resolved;
}

int ScheduleOutputChange(uint32_t tick, int low, int high, int node, int primitive, DigitalState state, bool changed) {
    return ScheduleSlotChange(OutputSlot(primitive, node), tick, low, high, node, primitive, state, changed);
}

int ScheduleSlotChange(int slot, uint32_t tick, int low, int high, int node, int primitive, DigitalState state,
                       bool changed) {
    if (tick > DigitalRun.now && slot >= 0) {
        const OutputSlotState& s = DigitalNet.Slot(slot);
        tick += DigitalFinalLevel(LevelOf(state)) != kLvl0 ? s.load_rise : s.load_fall;
    }
    return QueueSlotChange(slot, tick, low, high, node, primitive, state, changed);
}

int QueueSlotChange(int slot, uint32_t tick, int low, int high, int node, int primitive, DigitalState state,
                    bool changed) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    if (r.path_analysis) return 0;
    if (tick <= r.now && r.transient) {
        if (r.recording && slot >= 0 && n.Slot(slot).last_tick > tick && n.Slot(slot).queued > 0)
            DropLaterEvents(slot, tick, node, primitive);
        const DigitalState before = n.present[node];
        const DigitalState pending_before = n.pending[node];
        const Primitive& p = n.prims[primitive];
        const uint8_t old_low = p.low, old_high = p.high;
        const DigitalState resolved = SetSlotDrive(slot, low, high, node, primitive, state, tick);
        if (r.recording) {
            r.changes.push_back({tick, node, primitive, 2, before, pending_before, n.previous[node], old_low, old_high,
                                 r.log_order++, 0, slot >= 0 ? n.Slot(slot).pending : DigitalState{0},
                                 slot >= 0 ? n.Slot(slot).pending_tick : 0});
            n.pending[node] = resolved;
            if (slot >= 0) n.Slot(slot).pending = state;
        }
        return 0;
    }
    if (!r.recording) return 0;
    if (state == n.pending[node] && !changed) return 0;
    QueueFutureChange(slot, tick, low, high, node, primitive, state);
    return 0;
}

int EvaluateFanout(uint32_t tick) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    // A loop of zero-delay primitives keeps appending nodes; past this many entries the
    // pass cannot settle.
    const size_t limit = static_cast<size_t>(std::max(1, Options.itl1)) * (n.node_count + 1) + 5000;
    // The evaluations do not change these: the lean gates' test, made once.
    const bool lean_pass = r.transient && r.recording && !r.path_analysis;
    for (r.cursor = 0; r.cursor < r.changed_nodes.size(); ++r.cursor) {
        if (r.changed_nodes.size() > limit) return kMsgDigitalNoConvergence;
        const int node = r.changed_nodes[r.cursor];
        if (node == 0) continue;
        // A settling pass evaluates only readers acting at once.
        if (!r.recording && !PassWorksOn(node)) continue;
        if (n.interface_flag[node]) {
            if (int e = UpdateDtoAForNode(node)) return e;
            EvaluateDacInputs();
        }
        // The readers of the node after the next one are asked for now: their blocks
        // arrive while these are evaluated.
        // A node with many readers (a clock) is left to the cache: asking for all of them
        // at once would push out what the nearer ones need.
        if (r.cursor + 2 < r.changed_nodes.size()) {
            const int ahead = r.changed_nodes[r.cursor + 2];
            const int end = std::min(n.fanout_begin[ahead + 1], n.fanout_begin[ahead] + kPrefetchReaders);
            for (int f = n.fanout_begin[ahead]; f < end; ++f) n.prims.Prefetch(n.fanout[f]);
        }
        for (int f = n.fanout_begin[node]; f < n.fanout_begin[node + 1]; ++f) {
            const int reader = n.fanout[f];
            if (reader == 0) continue;
            // Without recording only changes without delay can happen.
            if (!r.recording && !n.prims[reader].acts_at_once) continue;
            // EvaluatePrimitive of a lean gate, in line.
            const Primitive& p = n.prims[reader];
            if (lean_pass && p.lean) {
                const int32_t* pins = PinsOf(reader);
                if (pins[2] > 0) {
                    ++r.evaluations;
                    r.timing_mode = p.timing_mode;
                    r.changed_node = node;
                    if (int e = EvaluateLeanGate(p, reader, pins, tick)) return e;
                    continue;
                }
            }
            if (int e = EvaluatePrimitive(node, reader, tick)) return e;
        }
    }
    return 0;
}

namespace {

// EvaluatePrimitive of every primitive but the lean gates. Out of line: the lean gates
// then need fewer registers saved.
[[gnu::noinline]] int EvaluateOtherPrimitive(int changed_node, int primitive, uint32_t tick) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    Primitive& p = n.prims[primitive];
    if (p.model_type == kMtUadc) {
        AdcConvertTrigger(primitive);
        return 0;
    }
    if (p.type == kCtConstraint) return r.recording ? EvaluateConstraint(changed_node, primitive, tick) : 0;
    const bool gate_like = p.model_type == kMtUgate || p.model_type == kMtUtgate || p.model_type == kMtUdly ||
                           p.model_type == kMtUpld || p.model_type == kMtNone;
    if (!gate_like && !IsFlipFlop(p.model_type)) return 0;
    const int32_t* pins = PinsOf(primitive);
    for (int out = 1; out <= p.outputs; ++out) {
        int node = pins[p.pin_count - out];
        int low = p.default_low, high = p.default_high, path = 0;
        DigitalState value;
        if (gate_like && static_cast<unsigned>(p.type - kCtAnd) < 6 && p.pin_count - p.outputs == 2) {
            // The common two-input gate, without the general evaluation's call and tests.
            const int level = TwoInputGateLevel(p.type - kCtAnd, pins, n.present.data());
            value = MakeState(level, ByFinalLevel(level, low, high));
        } else if (gate_like) {
            value = EvaluateGate(primitive, out, tick, &node, &low, &high);
        } else {
            value = EvaluateFlipFlop(changed_node, primitive, out, &path, tick, &low, &high);
            // Q and QB come from one evaluation: when it takes no path, neither changes.
            if (path == -1) break;
        }
        if (node <= 0) continue;
        // A single output's slot is known; of several, the first driving the node.
        const int slot = p.outputs == 1 ? SlotOfOutput(p, 1) : OutputSlot(primitive, node);
        if (!r.transient) {
            const DigitalState resolved = SetSlotDrive(slot, low, high, node, primitive, value, 0);
            if (n.interface_flag[node]) {
                if (int e = UpdateDtoAForNode(node)) return e;
            }
            n.pending[node] = resolved;
            if (slot >= 0) n.Slot(slot).pending = value;
            continue;
        }
        DigitalState v = HazardAdjusted(value, node);
        const bool multi = DriverCount(node) > 1;
        bool changed = multi ? (slot >= 0 && v != n.Slot(slot).pending) || v != n.pending[node] : v != n.pending[node];
        CancelOverriddenEvents(p, primitive, node, slot, multi, value, &v, &changed);
        if (r.recording && !changed) continue;
        if (gate_like) {
            if (p.type == kCtPinDly)
                SchedulePinDelayOutput(tick, low, high, node, primitive, v, changed);
            else
                ScheduleGateOutputInSlot(slot, tick, low, high, node, primitive, v, changed);
        } else {
            ScheduleFlipFlopOutputInSlot(slot, tick, low, high, node, primitive, v, path, changed);
        }
        if (r.error) return r.error;
    }
    return 0;
}

}  // namespace

int EvaluatePrimitive(int changed_node, int primitive, uint32_t tick) {
    DigitalRunState& r = DigitalRun;
    const Primitive& p = DigitalNet.prims[primitive];
    ++r.evaluations;
    r.timing_mode = p.timing_mode;
    r.changed_node = changed_node;
    if (p.lean && r.transient && r.recording && !r.path_analysis) {
        const int32_t* pins = PinsOf(primitive);
        if (pins[2] > 0) return EvaluateLeanGate(p, primitive, pins, tick);
    }
    return EvaluateOtherPrimitive(changed_node, primitive, tick);
}

int SettleDigitalStates() {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    if (n.node_count == 0) return 0;
    r.transient = false;
    r.now = 0;
    int passes = 0;
    do {
        if (++passes > Options.itl1) return kMsgDigitalNoConvergence;
        r.stable = true;
        for (int node = 1; node <= n.node_count; ++node) {
            if (n.interface_flag[node]) {
                if (int e = UpdateDtoAForNode(node)) return e;
            }
            for (int f = n.fanout_begin[node]; f < n.fanout_begin[node + 1]; ++f)
                if (n.fanout[f] != 0)
                    if (int e = EvaluatePrimitive(node, n.fanout[f], 0)) return e;
        }
    } while (!r.stable);
    for (int node = 1; node <= n.node_count; ++node) n.previous[node] = n.pending[node] = n.present[node];
    return 0;
}

int ApplyDigitalEventsAt(uint32_t tick) {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    DigitalEventQueue& q = r.queue;
    r.transient = true;
    // A tick of events is a time point of its own, also between two accepted analog
    // points: the pin value records compare with what the previous one left.
    AdvancePinDelays();
    AdvanceConstraintChecks();
    r.now = tick;
    r.error = 0;
    r.changed_nodes.clear();
    r.cursor = 0;
    // Whether the second application of an event may change something (see AppliedIn).
    bool apply_again = false;
    if (!q.Empty() && q.HeadTick() == tick) {
        StartApplicationRound(n.node_count);
        // Each event asks for the driver's block of the one a few places on.
        const DigitalEventQueue::Bucket& events = q.HeadEvents();
        for (size_t i = 0; i < events.size() && i < kPrefetchEvents; ++i) n.prims.Prefetch(events[i].primitive);
        for (size_t i = 0; i < events.size(); ++i) {
            if (i + kPrefetchEvents < events.size()) n.prims.Prefetch(events[i + kPrefetchEvents].primitive);
            const DigitalEvent& e = events[i];
            if (e.node <= 0) continue;
            if (MetAgain(e.node)) apply_again = true;
            Primitive& p = n.prims[e.primitive];
            if (LeanOutputEvent(p, e))
                DriveLeanOutput(p, e, tick);
            else
                SetSlotDrive(OutputSlot(e.primitive, e.node), e.low, e.high, e.node, e.primitive, e.state, tick);
        }
    }

    const size_t mark = r.changed_nodes.size();
    r.recording = false;
    int passes = 0;
    // Without a reader that can change an output at once, or with none met by the tick's
    // changes, the passes could change nothing; one that ran would leave the cursor at the
    // end of the list.
    const bool pass_works = n.readers_act_at_once && std::any_of(r.changed_nodes.begin(), r.changed_nodes.end(),
                                                                 [](int node) { return PassWorksOn(node); });
    if (n.readers_act_at_once && !pass_works) {
        r.stable = true;
        r.cursor = r.changed_nodes.size();
    }
    while (pass_works) {
        apply_again = true;
        if (++passes > Options.itl1) {
            r.recording = true;
            return kMsgDigitalNoConvergence;
        }
        r.stable = true;
        if (int e = EvaluateFanout(tick)) {
            r.recording = true;
            return e;
        }
        if (r.stable) break;
    }
    r.recording = true;
    for (size_t i = mark; i < r.changed_nodes.size(); ++i) {
        const int node = r.changed_nodes[i];
        if (node && n.pending[node] == n.present[node]) r.changed_nodes[i] = 0;
    }
    while (!q.Empty() && q.HeadTick() == tick) {
        const DigitalEventQueue::Bucket& events = q.HeadEvents();
        for (size_t i = 0; i < events.size(); ++i) {
            const DigitalEvent& e = events[i];
            if (e.node > 0) {
                ++r.applied_events;
                Primitive& p = n.prims[e.primitive];
                const OutputSlotState* es = nullptr;
                if (LeanOutputEvent(p, e)) {
                    OutputSlotState& s = n.Slot(SlotOfOutput(p, 1));
                    if (s.queued > 0) --s.queued;
                    if (apply_again) DriveLeanOutput(p, e, tick);
                    es = &s;
                } else {
                    const int slot = OutputSlot(e.primitive, e.node);
                    if (slot >= 0 && n.Slot(slot).queued > 0) --n.Slot(slot).queued;
                    if (apply_again || DriverCount(e.node) != 1)
                        SetSlotDrive(slot, e.low, e.high, e.node, e.primitive, e.state, tick);
                    if (slot >= 0) es = &n.Slot(slot);
                }
                r.changes.push_back({tick, e.node, e.primitive, 1, e.state, n.pending[e.node], n.previous[e.node],
                                     e.low, e.high, r.log_order++, static_cast<uint32_t>(i),
                                     es ? es->pending : DigitalState{0}, es ? es->pending_tick : 0});
            }
        }
        q.PopHead();
    }
    const int result = EvaluateFanout(tick);
    for (int node : r.changed_nodes)
        if (node) n.previous[node] = n.present[node];
    return result;
}

bool NextDigitalEventTick(uint32_t* tick) {
    if (DigitalRun.queue.Empty()) return false;
    *tick = DigitalRun.queue.HeadTick();
    return true;
}


uint32_t DigitalTimeTick(double time) {
    const double t = (time - DigitalRun.start_time) / DigitalRun.tick_length;
    if (t <= 0) return 0;
    if (t >= 4294967295.0) return 0xffffffffu;
    return static_cast<uint32_t>(t + 1e-6);
}

uint32_t DigitalPresentTick(double time) {
    const double t = std::ceil((time - DigitalRun.start_time) / DigitalRun.tick_length - 1e-6);
    if (t <= 0) return 0;
    if (t >= 4294967295.0) return 0xffffffffu;
    return static_cast<uint32_t>(t);
}

void SetDigitalTickLength(double tmin, double tmax) {
    DigitalRun.tick_length = tmax * 1e-9;
    if (DigitalRun.tick_length <= 0) DigitalRun.tick_length = 1e-15;
    DigitalRun.end_tick = 1000000000;
    DigitalRun.start_time = tmin;
    DigitalRun.queue.horizon = 2u * DigitalRun.end_tick;
}

int RollBackDigitalChanges() {
    DigitalNetwork& n = DigitalNet;
    DigitalRunState& r = DigitalRun;
    // The drivers' outputs and strengths as the point found them.
    for (auto it = r.drivers.rbegin(); it != r.drivers.rend(); ++it) {
        Primitive& p = n.prims[it->primitive];
        p.low = it->low;
        p.high = it->high;
        if (it->slot >= 0) n.Slot(it->slot).present = it->present;
    }
    // The changes and the transitions, undone together from the last to the first: the
    // node states that the first of them found are those of the point's start. (A point
    // may span several ticks of events; a change scheduled in one may be applied in
    // another.) Kept aside: events disabled in ticks applied since, and the first states
    // of events changed in ticks applied since.
    std::vector<DigitalChange> popped;
    std::map<std::tuple<uint32_t, int, int>, DigitalChange> first_state;
    auto undo_change = [&](const DigitalChange& c) {
        if (const int slot = OutputSlot(c.primitive, c.node); slot >= 0) {
            n.Slot(slot).pending = c.slot_pending;
            n.Slot(slot).pending_tick = c.slot_pending_tick;
        }
        switch (c.kind) {
        case 0: {
            n.present[c.node] = c.state;
            n.pending[c.node] = c.pending;
            n.previous[c.node] = c.previous;
            const int slot = OutputSlot(c.primitive, c.node);
            if (r.queue.Remove(c.tick, c.node, c.primitive) && slot >= 0 && n.Slot(slot).queued > 0) --n.Slot(slot).queued;
            break;
        }
        case 1:  // the event goes back into the queue below
            n.pending[c.node] = c.pending;
            n.previous[c.node] = c.previous;
            break;
        case 3:  // enabled again where it is; a tick applied since is rebuilt below
        case 4: {
            n.pending[c.node] = c.pending;
            DigitalEvent* e = r.queue.At(c.tick, c.index);
            const bool here = e && e->primitive == c.primitive && e->node == (c.kind == 3 ? 0 : c.node);
            if (!here) {
                if (c.kind == 3) popped.push_back(c);
                else first_state[{c.tick, c.node, c.primitive}] = c;
            } else if (c.kind == 4) {
                e->state = c.state;
                e->low = c.low;
                e->high = c.high;
            } else {
                e->node = c.node;
                const int slot = OutputSlot(c.primitive, c.node);
                if (slot >= 0) {
                    ++n.Slot(slot).queued;
                    n.Slot(slot).last_tick = std::max(n.Slot(slot).last_tick, c.tick);
                }
            }
            break;
        }
        default:
            n.present[c.node] = c.state;
            n.pending[c.node] = c.pending;
            break;
        }
    };
    // Between ticks a node's previous state is its present one; the end of a tick copied
    // the changed ones, those changed without delay within its passes too.
    auto undo_transition = [&](const DigitalTransition& t) {
        n.present[t.node] = t.old_present;
        n.pending[t.node] = t.old_pending;
        n.previous[t.node] = t.old_present;
    };
    for (size_t c = r.changes.size(), t = r.transitions.size(); c > 0 || t > 0;) {
        if (t == 0 || (c > 0 && r.changes[c - 1].order > r.transitions[t - 1].order)) undo_change(r.changes[--c]);
        else undo_transition(r.transitions[--t]);
    }
    // The ticks applied since are rebuilt with their events in their former order (the
    // disabled ones among them), so that a tick made again applies them as it did. Events
    // scheduled within the point are not put back: the point schedules them again.
    std::set<std::tuple<uint32_t, int, int>> scheduled;
    for (const DigitalChange& c : r.changes)
        if (c.kind == 0) scheduled.emplace(c.tick, c.node, c.primitive);
    std::vector<DigitalChange> back;
    for (const DigitalChange& c : r.changes)
        if (c.kind == 1) back.push_back(c);
    back.insert(back.end(), popped.begin(), popped.end());
    std::stable_sort(back.begin(), back.end(), [](const DigitalChange& a, const DigitalChange& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.index < b.index;
    });
    for (const DigitalChange& c : back) {
        if (scheduled.count({c.tick, c.node, c.primitive})) continue;
        const auto first = first_state.find({c.tick, c.node, c.primitive});
        const DigitalChange& was = first != first_state.end() ? first->second : c;
        size_t index = 0;
        bool replaced = false;
        r.queue.Add({c.tick, c.node, c.primitive, was.state, was.low, was.high}, true, &index, &replaced);
        const int slot = OutputSlot(c.primitive, c.node);
        if (slot >= 0) {
            n.Slot(slot).last_tick = std::max(n.Slot(slot).last_tick, c.tick);
            if (!replaced) ++n.Slot(slot).queued;
        }
    }
    // A lean gate drives its node alone with the strengths of its events: its output is
    // the node's state.
    for (const DigitalTransition& t : r.transitions) {
        if (t.primitive <= 0) continue;
        const Primitive& p = n.prims[t.primitive];
        if (p.lean && *n.prims.Pins(p.pin_begin + 2) == t.node) n.Slot(SlotOfOutput(p, 1)).present = n.present[t.node];
    }
    RestoreDeviceMemories();
    return 0;
}

void ClearDigitalChangeQueue() {
    DigitalRun.changes.clear();
    DigitalRun.transitions.clear();
    DigitalRun.drivers.clear();
    DigitalRun.log_order = 0;
    ForgetDeviceMemories();
}

void ApplyInitialDigitalEvents() {
    DigitalNetwork& n = DigitalNet;
    DigitalEventQueue& q = DigitalRun.queue;
    if (q.Empty() || q.HeadTick() != 0) return;
    for (const DigitalEvent& e : q.HeadEvents()) {
        if (e.node <= 0) continue;
        const DigitalState s = static_cast<DigitalState>(LevelOf(e.state) | kStrengthMask);
        n.present[e.node] = n.pending[e.node] = n.previous[e.node] = s;
        const int slot = OutputSlot(e.primitive, e.node);
        if (slot >= 0) n.Slot(slot).present = n.Slot(slot).pending = s;
    }
}

}  // namespace ob7
