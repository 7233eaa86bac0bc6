#include "analysis/schematic_operating_point.h"

#include "netlist/netlist_circuit.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/diode.h"
#include "sim/devices/gaasfet.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/jfet.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/opamp.h"
#include "sim/devices/resistor.h"
#include "sim/devices/switch.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {


double SolutionAt(int equation) {
    return equation > 0 && equation < static_cast<int>(Solution.size()) ? Solution[equation] : 0.0;
}

// The drawn part a device was built for: only parts of the main circuit drawn on the
// schematic (not cards of the text area, not the insides of macros).
const NetlistPart* DrawnPart(const NetlistCircuit& circuit, const DeviceInstance* d) {
    const auto* part = static_cast<const NetlistPart*>(d->owning_part);
    if (!circuit.schematic || !part || part->scope != 1 || part->object.page < 0) return nullptr;
    return part;
}

template <typename T, typename Fill>
void AddParts(SchematicOperatingPoint& op, const NetlistCircuit& circuit, DeviceListKind list, Fill fill) {
    for (T* d : DevicesOf<T>(list)) {
        const NetlistPart* part = DrawnPart(circuit, d);
        if (!part) continue;
        PartOperatingValues v;
        v.object = part->line;
        fill(*d, v);
        op.parts.push_back(std::move(v));
    }
}

// A source: the current through it and the power it delivers into the circuit.
void SourceValues(PartOperatingValues& v, int positive, int negative, double current) {
    v.twoTerminalCurrent = true;
    v.current = current;
    v.flags = PV_GENERATED;
    v.power = -(SolutionAt(positive) - SolutionAt(negative)) * current;
}

// A semiconductor: its dissipated and stored powers and its region.
void Semiconductor(PartOperatingValues& v, double dissipated, double stored, int region) {
    v.flags = PV_DISSIPATED | PV_STORED | PV_REGION;
    v.power = dissipated;
    v.stored = stored;
    v.region = region;
}

}  // namespace

SchematicOperatingPoint CollectSchematicOperatingPoint(const NetlistCircuit& circuit) {
    SchematicOperatingPoint op;
    if (!circuit.schematic) return op;
    op.nodeVoltages.assign(static_cast<size_t>(circuit.analogNodeCount) + 1, 0.0);
    for (int n = 1; n <= circuit.analogNodeCount; ++n) op.nodeVoltages[static_cast<size_t>(n)] = SolutionAt(n);

    AddParts<SpiceSource>(op, circuit, kSpiceSourceList, [](SpiceSource& s, PartOperatingValues& v) {
        SourceValues(v, s.positive, s.negative, s.IsVoltage() ? SolutionAt(s.branch) : s.value);
    });
    AddParts<SineSource>(op, circuit, kSineSourceList, [](SineSource& s, PartOperatingValues& v) {
        SourceValues(v, s.positive, s.negative, SolutionAt(s.branch));
    });
    AddParts<PulseSource>(op, circuit, kPulseSourceList, [](PulseSource& s, PartOperatingValues& v) {
        SourceValues(v, s.positive, s.negative, SolutionAt(s.branch));
    });
    AddParts<UserSource>(op, circuit, kUserSourceList, [](UserSource& s, PartOperatingValues& v) {
        SourceValues(v, s.positive, s.negative, SolutionAt(s.branch));
    });
    AddParts<Resistor>(op, circuit, kResistorList, [](Resistor& r, PartOperatingValues& v) {
        const double R = r.effective_resistance;
        const double current = R != 0 ? (SolutionAt(r.a) - SolutionAt(r.b)) / R : 0.0;
        // A zero resistance shows no current, only its power.
        v.twoTerminalCurrent = R != 0;
        v.current = current;
        v.flags = PV_DISSIPATED;
        v.power = current * current * R;
    });
    AddParts<Capacitor>(op, circuit, kCapacitorList, [](Capacitor& c, PartOperatingValues& v) {
        // No current flows through a capacitor at the operating point.
        v.twoTerminalCurrent = true;
        v.flags = PV_STORED;
        v.stored = c.stored_power;
    });
    AddParts<Inductor>(op, circuit, kInductorList, [](Inductor& l, PartOperatingValues& v) {
        v.twoTerminalCurrent = true;
        v.current = SolutionAt(l.Branch());
        v.flags = PV_STORED;
        v.stored = l.power;
    });
    AddParts<Diode>(op, circuit, kDiodeList, [](Diode& d, PartOperatingValues& v) {
        v.twoTerminalCurrent = true;
        v.current = d.current;
        Semiconductor(v, d.power_dissipated, d.power_stored, d.region);
    });
    // Pin currents in the order base, collector, emitter (substrate): pins 1, 0, 2, 3.
    AddParts<Bjt>(op, circuit, kBjtList, [](Bjt& q, PartOperatingValues& v) {
        v.pinCurrents = {{1, q.base_current}, {0, q.collector_current}, {2, q.emitter_current}};
        if (q.substrate != 0) v.pinCurrents.insert(v.pinCurrents.begin(), {3, q.substrate_current});
        Semiconductor(v, q.power_dissipated, q.power_stored, q.region);
    });
    AddParts<Jfet>(op, circuit, kJfetList, [](Jfet& j, PartOperatingValues& v) {
        v.pinCurrents = {{1, j.gate_current}, {0, j.drain_current}, {2, j.source_current}};
        Semiconductor(v, j.power_dissipated, j.power_stored, j.region);
    });
    AddParts<Gaasfet>(op, circuit, kGaasfetList, [](Gaasfet& g, PartOperatingValues& v) {
        v.pinCurrents = {{1, g.gate_current}, {0, g.drain_current}, {2, g.source_current}};
        Semiconductor(v, g.power_dissipated, g.power_stored, g.region);
    });
    AddParts<MosfetInstance>(op, circuit, kMosfetList, [](MosfetInstance& m, PartOperatingValues& v) {
        v.pinCurrents = {{1, m.Ig}, {0, m.Id}, {2, m.Is}, {3, m.Ib}};
        Semiconductor(v, m.power_dissipated, m.power_stored, m.region);
    });
    auto switchValues = [](double current, double power, int state, PartOperatingValues& v) {
        v.twoTerminalCurrent = true;
        v.current = current;
        v.flags = PV_DISSIPATED | PV_REGION;
        v.power = power;
        v.region = state ? kRegionOn : kRegionOff;
    };
    AddParts<VSwitch>(op, circuit, kVSwitchList, [&](VSwitch& w, PartOperatingValues& v) {
        switchValues(w.current, w.power, w.state, v);
    });
    AddParts<ISwitch>(op, circuit, kISwitchList, [&](ISwitch& w, PartOperatingValues& v) {
        switchValues(w.current, w.power, w.state, v);
    });
    AddParts<SwitchComponent>(op, circuit, kSwitchList, [&](SwitchComponent& w, PartOperatingValues& v) {
        switchValues(w.current, w.power, w.state, v);
    });
    AddParts<Opamp>(op, circuit, kOpampList, [](Opamp& o, PartOperatingValues& v) {
        v.flags = PV_REGION;
        v.region = o.output_state;
    });
    return op;
}

}  // namespace ob7
