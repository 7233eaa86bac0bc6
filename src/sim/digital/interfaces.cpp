/*
 * Joins the analog solution to the digital node states in both directions: A-to-D interfaces and
 * A/D converters read voltages, D-to-A interfaces and D/A converters turn node levels into
 * resistances and branch voltages. During Newton the load functions compare the solution with the
 * state last taken over and only flag changes or ask for a shorter step; the update functions then
 * make the change, start ramps or queue events. At an operating point there are no ramps: states
 * are taken over at once, and NonConvergedCount keeps the iteration going while the D-to-A side
 * still moves. Results pass through Interfaces and DigitalRun, and Interfaces.present_time must be
 * set before the functions that schedule or start switchings.
 */
#include "sim/digital/interfaces.h"

#include <algorithm>
#include <cmath>

#include "sim/digital/device_memory.h"
#include "sim/digital/digital_messages.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/timing_checks.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

InterfaceOutputs Interfaces;

namespace {

// Node 0, a negative node and an index past the end of the vector all read as 0 V, so a solution
// not yet sized can be read too.
double Voltage(const std::vector<double>& x, int node) {
    return node > 0 && static_cast<size_t>(node) < x.size() ? x[node] : 0.0;
}

bool ValidStateChar(char c) { return c == '0' || c == 'R' || c == 'F' || c == '1' || c == 'X' || c == 'Z'; }

int FindNamed(const std::vector<InterfaceState>& states, char name) {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// The first letter of the model text in upper case, or 0 when the entry is absent; the callers
// take 0 as the end of the state list or as no between state.
char StateName(const DigitalModelValues& m, const std::string& key) {
    const std::string t = m.Text(key);
    return t.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
}

int IllegalStateChar(const AtoDInterface& r) {
    for (const InterfaceState& s : r.states)
        if (!ValidStateChar(s.name)) return kMsgIllegalStateChar;
    if (r.between.name && !ValidStateChar(r.between.name)) return kMsgIllegalStateChar;
    return 0;
}

// An index equal to the number of states stands for the between state. Present and pending are
// written together because the level takes effect at once, without an event in the queue.
void DriveAtoDNode(AtoDInterface& r, int s) {
    const InterfaceState& st = s < static_cast<int>(r.states.size()) ? r.states[s] : r.between;
    const DigitalState v = MakeState(DigitalLevelOfLetter(st.name), 63);
    DigitalNet.present[r.digital_node] = DigitalNet.pending[r.digital_node] = v;
}

char AtoDName(const AtoDInterface& r, int s) {
    return s < static_cast<int>(r.states.size()) ? r.states[s].name : r.between.name;
}

}  // namespace

int NewAtoDInterface(const DigitalPartDesc& part, int primitive) {
    auto* r = new (kAtoDInterfaceList) AtoDInterface;
    r->part = part.name;
    r->shown = part.ShownName();
    r->analog_name = part.analog_node_name.empty() ? std::to_string(part.analog_node) : part.analog_node_name;
    r->primitive = primitive;
    r->digital_node = part.pins.empty() ? 0 : part.pins[0];
    r->analog_node = part.analog_node;
    r->reference_node = part.reference_node;
    r->model_name = part.timing.name;
    r->model_file = part.timing.library_file;
    const DigitalModelValues& m = part.timing;
    bool any = false;
    // The list ends at the first missing name: with S0NAME, S1NAME and S3NAME given, only S0 and
    // S1 are read.
    for (int i = 0; i < 20; ++i) {
        const std::string n = "S" + std::to_string(i);
        const char name = StateName(m, n + "NAME");
        if (!name) break;
        any = true;
        InterfaceState s;
        s.name = name;
        s.vlo = m.Get(n + "VLO", 0);
        s.vhi = m.Get(n + "VHI", 0);
        r->states.push_back(s);
    }
    // A model without named states gets two adjoining bands. As lower edges belong to a band and
    // upper edges do not, exactly 0.8 V reads as '1'.
    if (!any) {
        InterfaceState s0, s1;
        s0.name = '0'; s0.vlo = 0; s0.vhi = 0.8;
        s1.name = '1'; s1.vlo = 0.8; s1.vhi = 10;
        r->states = {s0, s1};
    }
    r->between.name = StateName(m, "SXNAME");
    AddDevice(kAtoDInterfaceList, r);
    return 0;
}

int NewDtoAInterface(const DigitalPartDesc& part, int primitive) {
    auto* r = new (kDtoAInterfaceList) DtoAInterface;
    r->part = part.name;
    r->primitive = primitive;
    r->digital_node = part.pins.empty() ? 0 : part.pins[0];
    r->analog_node = part.analog_node;
    r->low_node = part.low_node;
    r->high_node = part.high_node;
    const DigitalModelValues& m = part.timing;
    for (int i = 0; i < 20; ++i) {
        const std::string n = "S" + std::to_string(i);
        const char name = StateName(m, n + "NAME");
        if (!name) break;
        InterfaceState s;
        s.name = name;
        s.tsw = m.Get(n + "TSW", 0);
        s.rlo = m.Get(n + "RLO", 1);
        s.rhi = m.Get(n + "RHI", 1);
        r->states.push_back(s);
    }
    // Without named states the defaults are a strong pull to the low supply for '0' (7.13 against
    // 389 ohms) and a weaker one to the high supply for '1' (200 against 467 ohms).
    if (r->states.empty()) {
        InterfaceState s0, s1;
        s0.name = '0'; s0.tsw = 3.5e-9; s0.rlo = 7.13; s0.rhi = 389;
        s1.name = '1'; s1.tsw = 5.5e-9; s1.rlo = 467; s1.rhi = 200;
        r->states = {s0, s1};
    }
    AddDevice(kDtoAInterfaceList, r);
    return 0;
}

int NewAdcDevice(const DigitalPartDesc& part, int primitive) {
    // At least four pins are needed: convert, status, over-range and one data bit. The check comes
    // before the allocation, so a failure leaves no device behind.
    if (part.pins.size() < 4) return DigitalSetupFail(11902, part.name, "", 0, "pins", "Nothing");
    auto* r = new (kAdcList) AdcDevice;
    r->part = part.name;
    r->primitive = primitive;
    r->in = part.adc_in;
    r->ref = part.adc_ref;
    r->gnd = part.adc_gnd;
    r->convert = part.pins[0];
    r->status = part.pins[1];
    r->over = part.pins[2];
    // Stored from the last pin backwards, so that bits[k] has weight 2^k: with six pins, bits
    // holds pins 5, 4 and 3.
    for (size_t i = part.pins.size(); i-- > 3;) r->bits.push_back(part.pins[i]);  // LSB is the last pin
    AddDevice(kAdcList, r);
    return 0;
}

int NewDacDevice(const DigitalPartDesc& part, int primitive) {
    auto* r = new (kDacList) DacDevice;
    r->part = part.name;
    r->primitive = primitive;
    r->out = part.dac_out;
    r->ref = part.dac_ref;
    r->gnd = part.dac_gnd;
    // Kept in pin order, highest weight first, unlike the bits of the A/D converter; DacSum turns
    // the index round.
    r->bits = part.pins;
    AddDevice(kDacList, r);
    return 0;
}

// Finds the state for the present solution and stores it in current; previous is left to the
// caller, since Newton may call this many times before a state is taken over. With report set, a
// voltage outside all bands is written as a hazard, once until the voltage is inside a band again.
int FindAtoDState(AtoDInterface& r, bool report) {
    double v = Voltage(Solution, r.analog_node) - Voltage(Solution, r.reference_node);
    v = std::clamp(v, -100.0, 100.0);
    const int n = static_cast<int>(r.states.size());
    // The search begins at the state held, which gives overlapping bands hysteresis: with '0' from
    // 0 to 2 V and '1' from 0.8 to 5 V, 1.5 V stays '0' coming from '0' and '1' coming from '1'.
    // From the between state it begins at 0.
    const int start = r.previous < n ? r.previous : 0;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        if (r.states[i].vlo <= v && v < r.states[i].vhi) {
            if (report) r.hazard_reported = false;
            r.current = i;
            return i;
        }
    }
    int result;
    if (r.between.name) {
        result = n;
    } else {
        // Without a between state the nearest band centre decides. With the default bands the
        // centres are 0.4 and 5.4 V, so -0.3 V gives '0' and 12 V gives '1'.
        result = 0;
        double best = 1e300;
        for (int i = 0; i < n; ++i) {
            const double d = std::fabs(v - 0.5 * (r.states[i].vlo + r.states[i].vhi));
            if (d < best) { best = d; result = i; }
        }
    }
    if (report && !r.hazard_reported) {
        r.hazard_reported = true;
        WriteAtoDHazard(r.shown, r.analog_name, v, Interfaces.present_time);
    }
    r.current = result;
    return result;
}

// The hazard message is armed again for every case, but the states are set only for the first one,
// to 'X' or else '0'. A model that has neither is an error.
int ResetAtoDInterfaces(bool first) {
    for (auto* r : DevicesOf<AtoDInterface>(kAtoDInterfaceList)) {
        r->hazard_reported = false;
        if (!first) continue;
        int s = FindNamed(r->states, 'X');
        if (s < 0) s = FindNamed(r->states, '0');
        if (s < 0) return kMsgNoAtoDStartState;
        r->current = r->previous = s;
    }
    return 0;
}

// Runs in each load pass. At an operating point it drives the digital nodes directly; in a
// transient it leaves them alone, flags the change and works out how far the step must be cut to
// land just past a threshold.
int LoadAtoDInterfaces() {
    Interfaces.atod_step_cut = false;
    Interfaces.atod_step_fraction = 1e30;
    DigitalRun.atod_changed = false;
    for (auto* r : DevicesOf<AtoDInterface>(kAtoDInterfaceList)) {
        if (IllegalStateChar(*r)) return kMsgIllegalStateChar;
        const int s = FindAtoDState(*r, false);
        if (!DigitalRun.transient) {
            DriveAtoDNode(*r, s);
            r->current = r->previous = s;
            continue;
        }
        // Names are compared, not indexes: moving between two bands with the same letter is no
        // change for the digital side.
        if (AtoDName(*r, s) == AtoDName(*r, r->previous)) continue;
        DigitalRun.atod_changed = true;
        // From here u is the voltage at the last accepted point and v the one now solved; the
        // crossing is placed on the straight line between them.
        const double u = Voltage(LastAcceptedSolution, r->analog_node) - Voltage(LastAcceptedSolution, r->reference_node);
        const double v = Voltage(Solution, r->analog_node) - Voltage(Solution, r->reference_node);
        const double dv = v - u;
        // The fraction below divides by dv; the change itself is already flagged.
        if (dv == 0) continue;
        // The threshold crossed: the edge of the band left, or, leaving the between state,
        // the edge of the band entered.
        const int bands = static_cast<int>(r->states.size());
        double l;
        if (r->previous < bands) l = dv > 0 ? r->states[r->previous].vhi : r->states[r->previous].vlo;
        else if (s < bands) l = dv > 0 ? r->states[s].vlo : r->states[s].vhi;
        else continue;
        // Between two bands of a model without a between state the nearer band centre
        // holds: the edge of the band left is behind the previous point, and the state
        // changes half way between the centres. Cutting towards the edge left could never
        // land past it; the steps shrank below the resolution of the time.
        if ((l - u) * dv <= 0 && r->previous < bands && s < bands)
            l = 0.25 * (r->states[r->previous].vlo + r->states[r->previous].vhi + r->states[s].vlo + r->states[s].vhi);
        // The fraction of the step that reaches the threshold, plus a little so that the next
        // solution lies past it. From 0 to 5 V with the threshold at 0.8 V and reltol 0.001 this
        // is 1.002 * 0.8 / 5 = 0.1603, which lands at about 0.8016 V. One cut goes no lower than
        // 0.01.
        const double h = std::max(0.01, (1 + 2 * Options.reltol) * (l - u) / dv);
        const double over = dv > 0 ? v - l : l - v;
        // An overshoot within reltol, taken relative to at least 1 V, is accepted; without this
        // the steps would be cut again for a crossing already met closely enough.
        if (h < 1 - Options.reltol && over / std::max(1.0, std::fabs(l)) > Options.reltol) {
            Interfaces.atod_step_cut = true;
            // The smallest fraction wins, so that the earliest of several crossings is not stepped
            // over.
            Interfaces.atod_step_fraction = std::min(Interfaces.atod_step_fraction, h);
        }
    }
    return 0;
}

// Takes over the states of the last solution: changed interfaces drive their nodes and log the
// transition, then the readers are evaluated once, after all interfaces have moved, so that they
// see simultaneous changes together. Before the first solution every interface drives its node,
// changed or not.
int UpdateAtoDInterfaces() {
    DigitalRunState& run = DigitalRun;
    run.changed_nodes.clear();
    run.cursor = 0;
    // The present tick, also for what the A/D converters schedule after this: a rejected
    // point may have left a later one.
    const uint32_t tick = DigitalPresentTick(Interfaces.present_time);
    run.now = tick;
    for (auto* r : DevicesOf<AtoDInterface>(kAtoDInterfaceList)) {
        if (IllegalStateChar(*r)) return kMsgIllegalStateChar;
        const int s = FindAtoDState(*r, true);
        if (run.solution_count == 0 || AtoDName(*r, s) != AtoDName(*r, r->previous)) {
            AddChangedNode(r->digital_node);
            const int node = r->digital_node;
            const DigitalState before = DigitalNet.present[node], pending = DigitalNet.pending[node];
            DriveAtoDNode(*r, s);
            // Logged like any change, so that the time loop shows it as its own point.
            if (DigitalNet.present[node] != before)
                run.transitions.push_back({node, r->primitive, DigitalNet.present[node], before, pending, tick,
                                           run.log_order++});
        }
        // Also done when the name stayed the same, as the band index may have moved and the next
        // search starts from it.
        r->previous = r->current;
    }
    if (run.changed_nodes.empty()) return 0;
    run.transient = true;
    // Readers recognise an edge by comparing present with previous, so previous may catch up only
    // after this evaluation; otherwise the edge would be lost, and without the catching up it
    // would be seen again.
    const int result = EvaluateFanout(run.now);
    for (int node : run.changed_nodes)
        if (node) DigitalNet.previous[node] = DigitalNet.present[node];
    return result;
}

namespace {

// The interface at rest in state s.
void RestDtoAInterface(DtoAInterface& r, int s) {
    r.current = s;
    r.applied = s;
    // The ramp divides by tsw, so a switching time of zero becomes 1e-11 s.
    r.tsw = r.states[s].tsw == 0 ? 1e-11 : r.states[s].tsw;
    r.rlo_new = r.rlo_old = r.rlo = r.states[s].rlo;
    r.rhi_new = r.rhi_old = r.rhi = r.states[s].rhi;
}

}  // namespace

// Only the first reset puts the interfaces to rest in 'X' or else '0'; later cases keep their
// states, and just the start time of the switching moves to the start of the run.
int ResetDtoAInterfaces(bool first) {
    for (auto* r : DevicesOf<DtoAInterface>(kDtoAInterfaceList)) {
        if (first) {
            int s = FindNamed(r->states, 'X');
            if (s < 0) s = FindNamed(r->states, '0');
            if (s < 0) return kMsgNoDtoAStartState;
            RestDtoAInterface(*r, s);
        }
        r->start = DigitalRun.start_time;
    }
    return 0;
}

// Takes the node levels as they stand without any ramp. An interface whose model has no state for
// the level keeps the one it had.
void RestDtoAInterfacesAtNodeLevels() {
    for (auto* r : DevicesOf<DtoAInterface>(kDtoAInterfaceList)) {
        const int s = FindNamed(r->states, DigitalStateChar(DigitalNet.present[r->digital_node]));
        if (s >= 0) RestDtoAInterface(*r, s);
    }
}

namespace {

// Sets current alone. A difference between current and applied is what tells the other functions
// that a switching has yet to start.
int CurrentDtoAState(DtoAInterface& r) {
    const int s = FindNamed(r.states, DigitalStateChar(DigitalNet.present[r.digital_node]));
    if (s < 0) return -1;
    r.current = s;
    return s;
}

// Makes the last target the start of the new ramp and the new state's resistances its target. The
// old values must be copied before the new ones are written.
void StartSwitching(DtoAInterface& r, double now) {
    const InterfaceState& s = r.states[r.current];
    r.rlo_old = r.rlo_new;
    r.rhi_old = r.rhi_new;
    r.start = now;
    r.tsw = s.tsw == 0 ? 1e-11 : s.tsw;
    r.rlo_new = s.rlo;
    r.rhi_new = s.rhi;
    r.applied = r.current;
}

}  // namespace

// Called for a node that changed. In a running transient it only flags the change, and
// UpdateDtoAInterfaces starts the ramp when the point is accepted; at an operating point or before
// the first solution the new resistances apply at once.
int UpdateDtoAForNode(int node) {
    for (auto* r : DevicesOf<DtoAInterface>(kDtoAInterfaceList)) {
        if (r->digital_node != node) continue;
        if (CurrentDtoAState(*r) < 0) return kMsgIllegalDtoAState;
        if (r->current != r->applied || !DigitalRun.transient) DigitalRun.dtoa_changed = true;
        if (!DigitalRun.transient || DigitalRun.solution_count == 0) {
            // At an operating point the matrix just loaded holds the old state's
            // resistances: the iteration goes on.
            if (!DigitalRun.transient && r->current != r->applied) ++NonConvergedCount;
            const InterfaceState& s = r->states[r->current];
            // The load takes them over (and so sees whether they changed).
            r->rlo_new = r->rlo_old = s.rlo;
            r->rhi_new = r->rhi_old = s.rhi;
            r->start = DigitalRun.start_time;
            r->applied = r->current;
        }
    }
    return 0;
}

// Starts the ramps of the interfaces whose state changed, at the time of the accepted point, and
// limits the next steps while any ramp is under way.
int UpdateDtoAInterfaces() {
    Interfaces.dtoa_step_limit = 1e30;
    Interfaces.dtoa_limit_active = false;
    const double now = Interfaces.present_time;
    // At least 20 steps per switching, more for a tighter tolerance: reltol 1e-3 gives 6 * 3 + 2 =
    // 20, reltol 1e-6 gives 38. A 3.5 ns switching at 20 limits the step to 0.175 ns.
    const double divisor = std::max(20.0, 6 * std::fabs(std::log10(Options.reltol)) + 2);
    for (auto* r : DevicesOf<DtoAInterface>(kDtoAInterfaceList)) {
        if (CurrentDtoAState(*r) < 0) return kMsgIllegalDtoAState;
        if (r->current != r->applied || !DigitalRun.transient || DigitalRun.solution_count == 0)
            StartSwitching(*r, now);
        if (now - r->start < r->tsw) {
            Interfaces.dtoa_step_limit = std::min(Interfaces.dtoa_step_limit, r->tsw / divisor);
            Interfaces.dtoa_limit_active = true;
        }
    }
    return 0;
}

void LoadDtoAResistances(double now) {
    for (auto* r : DevicesOf<DtoAInterface>(kDtoAInterfaceList)) {
        // The share of the old resistance, falling linearly from 1 at the start to 0 after tsw.
        // Half way from 467 to 7.13 ohms the result is 7.13 + 0.5 * 459.87 = 237.07 ohms. Outside
        // a transient the target holds at once.
        const double a = !DigitalRun.transient ? 0.0 : std::clamp(1 - (now - r->start) / r->tsw, 0.0, 1.0);
        const double rlo = r->rlo_new + a * (r->rlo_old - r->rlo_new);
        const double rhi = r->rhi_new + a * (r->rhi_old - r->rhi_new);
        // At an operating point the solution has not yet seen resistances that a new state
        // brought: a sweep point must not converge on the old ones.
        if (!DigitalRun.transient && (rlo != r->rlo || rhi != r->rhi)) ++NonConvergedCount;
        r->rlo = rlo;
        r->rhi = rhi;
    }
}

// A change of the convert pin from 0 to 1 only records a request here. The conversion waits for
// DigitalUpdateEvents, and adc_changed asks for another solution.
void AdcConvertTrigger(int primitive) {
    for (auto* r : DevicesOf<AdcDevice>(kAdcList)) {
        if (r->primitive != primitive) continue;
        const int now = DigitalFinalLevel(LevelOf(DigitalNet.present[r->convert]));
        const int before = DigitalFinalLevel(LevelOf(DigitalNet.previous[r->convert]));
        // A rejected time point takes its request back with its events.
        KeepAdcRequest(*r);
        r->request = now == kLvl1 && before == kLvl0;
        if (r->request) DigitalRun.adc_changed = true;
    }
}

namespace {

void AdcConvert(AdcDevice& r, bool code_changed, bool over) {
    const Primitive& p = DigitalNet.prims[r.primitive];
    const std::vector<int32_t>& delays = DigitalNet.info[r.primitive].delays;
    // The delays lie in groups of three, one entry per timing mode, and slot is the start of a
    // group: mode 2 with slot 3 reads entry 4. Mode 4 uses the third entry, and an entry that is
    // not there counts as 0.
    const int mode = p.timing_mode == 4 ? 3 : std::clamp<int>(p.timing_mode, 1, 3);
    auto delay = [&](int slot) {
        return slot + mode - 1 < static_cast<int>(delays.size()) ? static_cast<uint32_t>(delays[slot + mode - 1]) : 0u;
    };
    const int L = p.low, H = p.high;
    if (!DigitalRun.transient) {
        auto set = [&](int node, DigitalState s) {
            if (node > 0) DigitalNet.present[node] = DigitalNet.pending[node] = s;
        };
        set(r.status, MakeState(kLvl0, L));
        set(r.over, MakeState(kLvlX, H));
        if (delay(3) > 0)
            for (int b : r.bits) set(b, MakeState(kLvlX, H));
        return;
    }
    // With t = 100 and delays of 10, 20 and 5 ticks, status rises and the data turn to X at 110,
    // the data are valid at 130 and status falls at 135.
    const uint32_t t = DigitalTimeTick(Interfaces.present_time);
    const uint32_t tpcs = delay(0), tpsd = delay(3), tpds = delay(6);
    ScheduleOutputChange(t + tpcs, L, H, r.status, r.primitive, MakeState(kLvl1, H), true);
    uint32_t data_time = t + tpcs;
    if (tpsd > 0) {
        for (int b : r.bits) ScheduleOutputChange(t + tpcs, L, H, b, r.primitive, MakeState(kLvlX, H), true);
        ScheduleOutputChange(t + tpcs, L, H, r.over, r.primitive, MakeState(kLvlX, H), true);
        data_time += tpsd;
        // The pins have just been sent to X, so the data must be written again even when the code
        // is the same.
        code_changed = true;
    }
    if (code_changed) {
        for (size_t k = 0; k < r.bits.size(); ++k) {
            const bool set = (r.code >> k) & 1;
            ScheduleOutputChange(data_time, L, H, r.bits[k], r.primitive, set ? MakeState(kLvl1, H) : MakeState(kLvl0, L),
                                 true);
        }
        ScheduleOutputChange(data_time, L, H, r.over, r.primitive, MakeState(over ? kLvl1 : kLvl0, L), true);
    }
    ScheduleOutputChange(data_time + tpds, L, H, r.status, r.primitive, MakeState(kLvl0, L), true);
}

}  // namespace

// Converts for each pending request, and for every converter at an operating point. Each request
// is cleared as it is served, so one edge gives one conversion.
int DigitalUpdateEvents() {
    if (!DigitalRun.transient) DigitalRun.changed_nodes.clear();
    for (auto* r : DevicesOf<AdcDevice>(kAdcList)) {
        if (!r->request && DigitalRun.transient) continue;
        r->request = false;
        const long long N = 1ll << r->bits.size();
        const double vin = Voltage(Solution, r->in), vref = Voltage(Solution, r->ref), vgnd = Voltage(Solution, r->gnd);
        // Rounds to the nearest code. With 8 bits and a 5 V reference 2.5 V gives 128, while 5 V
        // gives 256, which is limited to 255 with over set. Equal reference and ground would
        // divide by zero and give full scale instead.
        long long code = vref == vgnd ? N - 1 : static_cast<long long>(std::floor((vin - vgnd) * N / (vref - vgnd) + 0.5));
        bool over = false;
        if (code < 0) { code = 0; over = true; }
        if (code > N - 1) { code = N - 1; over = true; }
        r->code = static_cast<int>(code);
        AdcConvert(*r, r->code != r->previous_code, over);
        // The operating point writes no data: the first conversion after it writes them
        // whatever the code.
        r->previous_code = DigitalRun.transient ? r->code : kNoAdcData;
    }
    return 0;
}

namespace {

// Sums the bits at double weight, so that an X can count as half a bit in whole numbers. Pins 1,
// X, 0 give 8 + 2 + 0 = 10, which stands for 5.
long long DacSum(const DacDevice& r) {
    long long sum = 0;
    const int n = static_cast<int>(r.bits.size());
    for (int i = 0; i < n; ++i) {
        const int k = n - 1 - i;  // the last pin has weight 1
        const int l = LevelOf(DigitalNet.present[r.bits[i]]);
        if (l == kLvl1) sum += 2ll << k;
        else if (l == kLvlX) sum += 1ll << k;
    }
    return sum;
}

}  // namespace

// In a transient this only flags a difference. At an operating point the sum is taken over at
// once, with both sums equal so that no ramp remains, and the iteration goes on.
void EvaluateDacInputs() {
    for (auto* r : DevicesOf<DacDevice>(kDacList)) {
        const long long sum = DacSum(*r);
        if (sum != r->sum || !DigitalRun.transient) DigitalRun.dac_changed = true;
        if (!DigitalRun.transient && sum != r->sum) {
            r->previous_sum = r->sum = sum;
            ++NonConvergedCount;
        }
    }
}

void ScheduleDacOutputs() {
    for (auto* r : DevicesOf<DacDevice>(kDacList)) {
        const long long sum = DacSum(*r);
        if (sum == r->sum && DigitalRun.transient) continue;
        const Primitive& p = DigitalNet.prims[r->primitive];
        const std::vector<int32_t>& delays = DigitalNet.info[r->primitive].delays;
        const int mode = p.timing_mode == 4 ? 3 : std::clamp<int>(p.timing_mode, 1, 3);
        r->tsw = delays.size() >= 3 ? delays[mode - 1] * DigitalRun.tick_length : 1e-8;
        DigitalRun.dac_changed = true;
        // The values before this switching, which RollBackDacOutputs restores when the point is
        // rejected; they must be saved before the lines below overwrite them.
        r->saved_change_time = r->change_time;
        r->saved_ramp_end = r->ramp_end;
        r->saved_sum = r->sum;
        r->saved_previous_sum = r->previous_sum;
        r->previous_change_time = r->change_time;
        r->previous_sum = r->sum;
        r->sum = sum;
        r->change_time = Interfaces.present_time;
        if (DigitalRun.transient) {
            r->ramp_end = DigitalRun.queue.Snap(DigitalTimeTick(r->change_time + r->tsw));
            // An event with node 0 changes no node; it makes the end of the ramp a time the step
            // lands on. Snap may join it to an event tick close by.
            DigitalRun.queue.Add({r->ramp_end, 0, 0, 0, 0, 0});
        }
    }
}

void RollBackDacOutputs(double time) {
    const uint32_t tick = DigitalTimeTick(time);
    for (auto* r : DevicesOf<DacDevice>(kDacList)) {
        // An exact comparison works because change_time is a copy of the time of the point, so
        // only switchings begun at this very point are undone.
        if (r->change_time == time) {
            r->sum = r->saved_sum;
            r->previous_sum = r->saved_previous_sum;
            r->change_time = r->saved_change_time;
            r->ramp_end = r->saved_ramp_end;
        }
        // A switching end the rejected point reached is to be reached again.
        if (r->ramp_end != 0 && r->ramp_end >= tick) DigitalRun.queue.Add({r->ramp_end, 0, 0, 0, 0, 0});
    }
}

double DacBranchVoltage(const DacDevice& r, double time, bool operating_point) {
    // Half the voltage of the lowest bit, matching the doubled sum: 3 bits and an 8 V reference
    // give 0.5 V, and a sum of 10 gives 5 V. The reference comes from the present solution, so the
    // output follows it during the iteration.
    const double step = (Voltage(Solution, r.ref) - Voltage(Solution, r.gnd)) * 0.5 / std::ldexp(1.0, static_cast<int>(r.bits.size()));
    const double now = r.sum * step, before = r.previous_sum * step;
    const double tsw = std::max(r.tsw, 1e-12);
    const double since = time - r.change_time;
    if (!operating_point && since <= tsw) return before + (now - before) * since / tsw;
    return now;
}

// Tick 0 is excluded because a ramp_end of 0 means that no ramp end is set.
bool DacRampEndsAt(uint32_t tick) {
    for (auto* r : DevicesOf<DacDevice>(kDacList))
        if (r->ramp_end == tick && tick != 0) return true;
    return false;
}

int ResetAdcDevices(bool first) {
    if (first)
        for (auto* r : DevicesOf<AdcDevice>(kAdcList)) {
            r->code = 0;
            r->previous_code = kNoAdcData;
        }
    return 0;
}

int ResetDacDevices(bool first) {
    const double tmin = DigitalRun.start_time, tmax = DigitalRun.tick_length * 1e9;
    for (auto* r : DevicesOf<DacDevice>(kDacList)) {
        r->ramp_end = r->saved_ramp_end = 0;  // the queue starts empty
        if (first) {
            r->sum = r->previous_sum = r->saved_sum = r->saved_previous_sum = 0;
            r->change_time = r->previous_change_time = tmin;
        } else if (r->change_time > tmin) {
            // Moves a change into the time scale of the new run, before its start, so the time
            // already spent on the ramp still counts: with a tick of 1e-15 s, a change at 0.99 us
            // becomes -0.01 us.
            r->change_time -= tmax;
            r->previous_change_time -= tmax;
        } else {
            r->change_time = r->previous_change_time = tmin;
        }
    }
    return 0;
}

}  // namespace ob7
