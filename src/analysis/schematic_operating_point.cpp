#include "analysis/schematic_operating_point.h"

#include "netlist/netlist_circuit.h"
#include "libraries/component_types.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/dependent_source.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/diode.h"
#include "sim/devices/freq_table_source.h"
#include "sim/devices/function_source.h"
#include "sim/devices/gaasfet.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/jfet.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/lossy_line.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/opamp.h"
#include "sim/devices/poly_source.h"
#include "sim/devices/resistor.h"
#include "sim/devices/sample_hold.h"
#include "sim/devices/switch.h"
#include "sim/devices/table_source.h"
#include "sim/devices/tline.h"
#include "sim/digital/digital_network.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/integration.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

double SolutionAt(int equation) {
    return equation > 0 && equation < static_cast<int>(Solution.size()) ? Solution[equation] : 0.0;
}

// Whether parts of the type show what devices of this list hold: a part's own devices,
// not those it builds for another (a transformer's windings, an opamp's insides). A
// transmission line is lossless or lossy by its model.
bool TypeShowsList(int type, DeviceListKind list) {
    if (!IsValidComponentType(type)) return false;
    if (type == CT_TLINE && list == kLossyLineList) return true;
    return ComponentTypeTable[type].deviceList == list;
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
        if (!part || !TypeShowsList(part->type, list)) continue;
        PartOperatingValues v;
        v.object = part->line;
        fill(*d, v);
        // A part's helper devices come before its own one (a function source's integrals).
        if (!op.parts.empty() && op.parts.back().object == v.object) op.parts.back() = std::move(v);
        else op.parts.push_back(std::move(v));
    }
}

// A source: the current through it and the power it delivers into the circuit.
void SourceValues(PartOperatingValues& v, double current, double generated) {
    v.twoTerminalCurrent = true;
    v.current = current;
    v.flags = PV_GENERATED;
    v.power = generated;
}

void SourceValues(PartOperatingValues& v, int positive, int negative, double current) {
    SourceValues(v, current, -(SolutionAt(positive) - SolutionAt(negative)) * current);
}

// A controlled source's output current: a voltage output's from its branch equation (the
// second of two for a current-controlled one), a current output's as the device keeps it.
double OutputCurrent(bool voltageOutput, bool currentControlled, int branch, double kept) {
    if (!voltageOutput) return kept;
    return SolutionAt(currentControlled ? branch + 1 : branch);
}

// Sources of the four kinds E, F, G, H: the E and H forms drive a voltage through their
// branch, the others keep the current they give.
template <typename S>
void AddControlledSources(SchematicOperatingPoint& op, const NetlistCircuit& circuit, DeviceListKind list, int eForm,
                          int hForm, double S::*kept) {
    AddParts<S>(op, circuit, list, [=](S& s, PartOperatingValues& v) {
        SourceValues(v, OutputCurrent(s.form == eForm || s.form == hForm, s.form == hForm, s.branch, s.*kept), s.power);
    });
}

// A semiconductor: its dissipated and stored powers and its region.
void Semiconductor(PartOperatingValues& v, double dissipated, double stored, int region) {
    v.flags = PV_DISSIPATED | PV_STORED | PV_REGION;
    v.power = dissipated;
    v.stored = stored;
    v.region = region;
}

// A capacitor's current is the time derivative of its charge, kept with its state; an
// operating point has none.
double CapacitorCurrent(const Capacitor& c) {
    if (AnalysisMode != kModeTransient) return 0.0;
    const size_t s =
        static_cast<size_t>(FirstStateIndex(kCapacitorStates) + (c.list_position - 1) * kHistorySlots);
    return s < StateDerivatives.size() ? StateDerivatives[s] : 0.0;
}

// The compile makes a transformer's windings inductors, the first (pins 2 and 3) before
// the second (pins 0 and 1).
void AddTransformers(SchematicOperatingPoint& op, const NetlistCircuit& circuit) {
    for (Inductor* l : DevicesOf<Inductor>(kInductorList)) {
        const NetlistPart* part = DrawnPart(circuit, l);
        if (!part || part->type != CT_TRANSFORMER) continue;
        if (op.parts.empty() || op.parts.back().object != part->line) {
            PartOperatingValues& v = op.parts.emplace_back();
            v.object = part->line;
        }
        PartOperatingValues& v = op.parts.back();
        const bool first = v.windings.empty();
        v.windings.push_back({first ? 2 : 0, first ? 3 : 1, SolutionAt(l->Branch()), l->power});
    }
}

}  // namespace

SchematicOperatingPoint CollectSchematicOperatingPoint(const NetlistCircuit& circuit) {
    SchematicOperatingPoint op;
    if (!circuit.schematic) return op;
    // The compile renumbers the nodes (digital ones apart, ties of macro pins, nodes only
    // calls touch): each drawn node's entry gives its analog number now.
    op.nodeVoltages.assign(circuit.drawnNodeEntries.size(), 0.0);
    for (size_t n = 1; n < circuit.drawnNodeEntries.size(); ++n) {
        const int entry = circuit.drawnNodeEntries[n];
        if (entry < 0 || entry >= static_cast<int>(circuit.nodes.entries.size())) continue;
        const NodeEntry& node = circuit.nodes.entries[static_cast<size_t>(entry)];
        if (node.kind == 0) op.nodeVoltages[n] = SolutionAt(node.number);
    }
    // The digital nodes' present states.
    if (circuit.digitalNodeCount > 0) {
        op.nodeStates.assign(circuit.drawnNodeEntries.size(), -1);
        for (size_t n = 1; n < circuit.drawnNodeEntries.size(); ++n) {
            const int entry = circuit.drawnNodeEntries[n];
            if (entry < 0 || entry >= static_cast<int>(circuit.nodes.entries.size())) continue;
            const NodeEntry& node = circuit.nodes.entries[static_cast<size_t>(entry)];
            if (node.kind == 1 && node.number > 0 && node.number < static_cast<int>(DigitalNet.present.size()))
                op.nodeStates[n] = DigitalNet.present[static_cast<size_t>(node.number)];
        }
    }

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
    AddParts<SampleHold>(op, circuit, kSampleHoldList, [](SampleHold& s, PartOperatingValues& v) {
        SourceValues(v, SolutionAt(s.branch), s.power);
    });
    AddControlledSources<DependentSource>(op, circuit, kLinearDependentSourceList, kFormE, kFormH,
                                          &DependentSource::output_current);
    AddControlledSources<LaplaceSource>(op, circuit, kLaplaceSourceList, kLaplaceE, kLaplaceH, &LaplaceSource::output);
    AddControlledSources<TableSource>(op, circuit, kTableSourceList, kTableE, kTableH, &TableSource::output);
    AddControlledSources<FreqTableSource>(op, circuit, kLaplaceTableSourceList, kFreqTableE, kFreqTableH,
                                          &FreqTableSource::output);
    AddParts<FunctionSource>(op, circuit, kFunctionSourceList, [](FunctionSource& s, PartOperatingValues& v) {
        SourceValues(v, OutputCurrent(s.form == kFunctionVoltage, false, s.branch, s.value), s.power);
    });
    // The polynomial E and H have one branch, their output.
    AddParts<PolySource>(op, circuit, kPolySourceList, [](PolySource& s, PartOperatingValues& v) {
        SourceValues(v, OutputCurrent(s.form == kPolyE || s.form == kPolyH, false, s.branch, s.y), s.power);
    });
    // A line's port currents at its pins 0 and 2. At an operating point it passes on all
    // it takes: it generates nothing.
    AddParts<TLine>(op, circuit, kLosslessLineList, [](TLine& t, PartOperatingValues& v) {
        v.pinCurrents = {{0, SolutionAt(t.branch1)}, {2, SolutionAt(t.branch2)}};
        v.flags = PV_GENERATED;
    });
    AddParts<LossyLine>(op, circuit, kLossyLineList, [](LossyLine& t, PartOperatingValues& v) {
        v.pinCurrents = {{0, SolutionAt(t.branch1)}, {2, SolutionAt(t.branch2)}};
        v.flags = PV_GENERATED;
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
        v.twoTerminalCurrent = true;
        v.current = CapacitorCurrent(c);
        v.flags = PV_STORED;
        v.stored = c.stored_power;
    });
    AddParts<Inductor>(op, circuit, kInductorList, [](Inductor& l, PartOperatingValues& v) {
        v.twoTerminalCurrent = true;
        v.current = SolutionAt(l.Branch());
        v.flags = PV_STORED;
        v.stored = l.power;
    });
    AddTransformers(op, circuit);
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
