/*
 * Turns the solved circuit into the data the numeric report prints: node values, inductor
 * currents, device tables, and the lines for model and temperature warnings. Node and inductor
 * values are copied at once from the global solver state, while each device table is only a recipe
 * that reads the device records when its make function is called. The records, the solution and
 * the circuit must therefore still stand as they should be printed when the writer asks for the
 * tables. Small per-device fills choose the rows, and one shared routine packs them into pieces.
 */
#include "analysis/operating_point_report.h"

#include <cctype>
#include <cmath>

#include "libraries/attribute_ids.h"
#include "netlist/define_table.h"
#include "netlist/model_statements.h"
#include "netlist/model_text.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_report.h"
#include "netlist/parameter_limit_warnings.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/dependent_source.h"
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
#include "sim/devices/mosfet_preparation.h"
#include "sim/devices/opamp.h"
#include "sim/devices/poly_source.h"
#include "sim/devices/resistor.h"
#include "sim/devices/sample_hold.h"
#include "sim/devices/switch.h"
#include "sim/devices/table_source.h"
#include "sim/devices/tline.h"
#include "sim/digital/digital_network.h"
#include "sim/digital/digital_state.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

// Turns gm over capacitance into a frequency in hertz for the bipolar table.
constexpr double kTwoPi = 6.283185307179586;

// A zero conductance gives 0 instead of infinity, so a device that does not conduct prints a plain
// number. The resistor fill uses it on a resistance, with the same result for zero.
double Inverse(double g) { return g != 0 ? 1.0 / g : 0.0; }

// Index 0 and anything outside the solution vector read as 0.0, so a voltage difference against
// node 0, or a branch that was never assigned, needs no special case at the callers.
double SolutionAt(int equation) {
    return equation > 0 && equation < static_cast<int>(Solution.size()) ? Solution[equation] : 0.0;
}

// A source's current: its branch current when it has a branch, else its own value.
double SourceCurrent(int branch, double own) { return branch > 0 ? SolutionAt(branch) : own; }

// The texts are literals, so the pointer may be kept in a table column without a copy.
const char* SwitchOnOff(int state) { return state ? "ON" : "OFF"; }

// A model that has a parent is reported under the parent's name. A null model gives an empty name,
// which the table stores with size 0, its mark for a device without a model.
std::string ModelName(const ModelParams* m) {
    if (!m) return {};
    return m->parent ? m->parent->scopedName : m->scopedName;
}

// What a table's fill gives of one device; the table then stores it.
struct ColumnFill {
    // Stays empty for kinds whose fill sets no model.
    std::string model;
    // Must follow the layout's row order: value rows, then power rows, then pin currents. Rows are
    // found by position alone, so one value left out shifts all rows after it.
    std::vector<double> values;
    // Only the pointer is carried on into the table, so the text must outlive the piece.
    const char* state = "";
};

// Appends table `title`, made of the devices of one list a piece at a time. What it makes
// reads the records as they stand then, and the circuit for the part names.
template <typename T, typename Fill>
void AddTable(OperatingPointReport& op, const NetlistCircuit& circuit, const char* title, DeviceListKind list,
              Fill fill) {
    DeviceTableSource source;
    // The title must match a layout's title exactly: an unknown one yields index -1, which is no
    // valid element. The layout's address also serves as the sort key at the end of
    // CollectOperatingPoint.
    source.layout = &DeviceTableLayouts()[DeviceTableIndex(title)];
    // The circuit is held by reference and must outlive the report; the list kind and the fill are
    // copied. Nothing is read from the devices until the function is called, and each call walks
    // the list afresh.
    source.make = [&circuit, layout = source.layout, list, fill](
                      size_t n, const std::function<void(const DeviceTable&)>& piece) {
        // One table serves all pieces of a call. Clearing it between pieces keeps the room already
        // allocated, so memory follows the piece size and not the number of devices.
        DeviceTable table;
        table.layout = layout;
        table.devices.reserve(n);
        ColumnFill filled;
        for (T* d : DevicesOf<T>(list)) {
            // A fill sets only what its kind has: the opamps give no values, the resistors no
            // state. Without this reset the previous device's entries would show up in the next
            // column.
            filled.model.clear();
            filled.values.clear();
            filled.state = "";
            fill(*d, filled);
            DeviceColumn column;
            const std::string part = PartName(circuit, d);
            // Offsets are stored rather than pointers, because the shared text may move as it
            // grows. The offset has to be taken before the name is appended.
            column.part_first = static_cast<uint32_t>(table.names.size());
            column.part_size = static_cast<uint32_t>(part.size());
            table.names += part;
            // Devices of one model in a row share its name.
            const DeviceColumn* before = table.devices.empty() ? nullptr : &table.devices.back();
            // Only the device just before is compared, so the check stays cheap. With Q1 and Q2
            // both of model QN the text becomes "Q1QNQ2", and both columns have model_first 2 and
            // model_size 2. The first device of a piece has no predecessor and stores its model
            // name again.
            if (before && before->model_size == filled.model.size() &&
                table.names.compare(before->model_first, before->model_size, filled.model) == 0) {
                column.model_first = before->model_first;
            } else {
                column.model_first = static_cast<uint32_t>(table.names.size());
                table.names += filled.model;
            }
            column.model_size = static_cast<uint32_t>(filled.model.size());
            column.state = filled.state;
            // Taken before the values are appended. With two values per device the first column
            // gets first 0, the second first 2, and row 1 of the second is values[3].
            column.first = static_cast<uint32_t>(table.values.size());
            column.count = static_cast<uint32_t>(filled.values.size());
            table.values.insert(table.values.end(), filled.values.begin(), filled.values.end());
            table.devices.push_back(std::move(column));
            // The piece is passed by reference and emptied right after the call, so the receiver
            // must finish with it, including any views of its names, before returning. With n = 0
            // the sizes never match, and the whole list goes out as one piece at the end.
            if (table.devices.size() == n) {
                piece(table);
                table.devices.clear();
                table.values.clear();
                table.names.clear();
            }
        }
        // Hands over the remainder: five devices with n = 2 give pieces of 2, 2 and 1. With four
        // devices nothing is left, and an empty list never reaches the receiver.
        if (!table.devices.empty()) piece(table);
    };
    op.tables.push_back(std::move(source));
}

}  // namespace

// The cast is not checked, so owning_part must point to a NetlistPart or be null; null gives an
// empty name. A part without a name of its own gets the name built from its scope alone.
std::string PartName(const NetlistCircuit& circuit, const DeviceInstance* d) {
    const auto* part = static_cast<const NetlistPart*>(d->owning_part);
    if (!part) return {};
    std::string name = GetScopedPartName(circuit.tables, *part);
    return name.empty() ? MakeScopedName(circuit.tables, std::string(), part->scope) : name;
}

// Collects the quantities in three steps: names by node number, values copied from the solution,
// then one deferred table per device kind. Only the first two are fixed when this returns.
OperatingPointReport CollectOperatingPoint(const NetlistCircuit& circuit) {
    OperatingPointReport op;
    // Per node of the main circuit its first textual name, else its number. Analog and
    // digital nodes are numbered apart.
    // By node number (null: no such node): a tree of copied names cost ten times the room.
    std::vector<const KeptName*> analogNames, digitalNames;
    // Counts distinct analog numbers, not entries, since several names may stand for one node. It
    // gives the exact size to reserve below.
    size_t analogCount = 0;
    for (const NodeEntry& n : circuit.nodes.entries) {
        // Number 0 is left out, so the report's nodes start at 1.
        if (n.scope != 1 || n.number <= 0) continue;
        auto& names = n.kind == 1 ? digitalNames : analogNames;
        // Makes the number itself a valid index. Numbers skipped on the way stay null and are
        // passed over when the values are collected.
        if (names.size() <= static_cast<size_t>(n.number)) names.resize(n.number + 1, nullptr);
        const KeptName*& name = names[n.number];
        if (!name && n.kind != 1) ++analogCount;
        // Only the first character decides, so a name such as 2A counts as a number too.
        const bool numeric = !n.name.empty() && std::isdigit(static_cast<unsigned char>(n.name[0]));
        // A textual name replaces a numeric one, but not an earlier textual one. For a node
        // entered as "3", "OUT" and "VX" in that order, "3" is taken first, OUT replaces it, and
        // VX changes nothing. The pointers refer to the circuit's own entries, so no name is
        // copied until the report is filled.
        if (!name || name->empty() || (!numeric && std::isdigit(static_cast<unsigned char>((*name)[0])))) name = &n.name;
    }
    op.nodes.reserve(analogCount);
    // Walking by index lists the nodes in ascending number, whatever the order of the entries.
    for (size_t number = 0; number < analogNames.size(); ++number)
        if (analogNames[number]) op.nodes.push_back({analogNames[number]->str(), SolutionAt(static_cast<int>(number))});
    // A digital node numbered beyond the network's present states is left out, as there is no
    // state to read for it.
    for (size_t number = 0; number < digitalNames.size() && number < DigitalNet.present.size(); ++number)
        if (digitalNames[number]) op.digital.push_back({digitalNames[number]->str(), DigitalStateChar(DigitalNet.present[number])});
    for (Inductor* l : DevicesOf<Inductor>(kInductorList)) op.inductors.push_back({PartName(circuit, l), SolutionAt(l->Branch())});

    // The calls from here on may stand in any order, since the tables are sorted afterwards. The
    // diode current is given twice, first as a value row and last as the pin current.
    AddTable<Diode>(op, circuit, "Diodes", kDiodeList, [](Diode& d, ColumnFill& c) {
        c.model = ModelName(d.model);
        c.values = {d.current, d.vd, Inverse(d.gd), d.capacitance, d.power_dissipated, d.power_stored, d.current};
        c.state = GetRegionName(d.region);
    });
    AddTable<Bjt>(op, circuit, "Bipolar Junction Transistors", kBjtList, [](Bjt& q, ColumnFill& c) {
        c.model = ModelName(q.model);
        const double ib = q.base_current, ic = q.collector_current;
        // The substrate capacitance capcs is not part of this sum, though it has a row of its own.
        const double capacitance = q.capbe + q.capbc + q.capbx;
        // vbe - vbc is the collector-emitter voltage: 0.7 - (-4.3) = 5.0. The two gains are ic/ib
        // and gm/gpi, and the frequency is gm over 2 pi times the capacitance: 0.04 S with 10 pF
        // gives about 637 MHz. Each quotient falls back to 0 when its divisor is zero, as in a
        // transistor that carries no current.
        c.values = {ib,
                    ic,
                    q.vbe,
                    q.vbc,
                    q.vbe - q.vbc,
                    ib != 0 ? ic / ib : 0.0,
                    q.gm,
                    Inverse(q.gpi),
                    Inverse(q.gx),
                    Inverse(q.go),
                    q.capbe,
                    q.capbc,
                    q.capbx,
                    q.capcs,
                    q.gpi != 0 ? q.gm / q.gpi : 0.0,
                    capacitance > 0 ? q.gm / (kTwoPi * capacitance) : 0.0,
                    q.power_dissipated,
                    q.power_stored,
                    ib,
                    ic,
                    q.emitter_current,
                    q.substrate_current};
        c.state = GetRegionName(q.region);
    });
    AddTable<Jfet>(op, circuit, "JFET Devices", kJfetList, [](Jfet& j, ColumnFill& c) {
        c.model = ModelName(j.model);
        // vgs - vgd is the drain-source voltage: -1 - (-11) = 10. The drain current appears both
        // among the values and among the pin currents.
        c.values = {j.drain_current, j.vgs, j.vgs - j.vgd, j.gm, j.gds, j.capgs, j.capgd,
                    j.power_dissipated, j.power_stored, j.gate_current, j.drain_current, j.source_current};
        c.state = GetRegionName(j.region);
    });
    AddTable<MosfetInstance>(op, circuit, "MOSFET Devices", kMosfetList, [](MosfetInstance& m, ColumnFill& c) {
        c.model = ModelName(m.model);
        // The terminal voltages as the nodes have them, not the load's limited copies. The
        // levels 1 to 3 keep gate capacitances with the overlaps, which have rows of their
        // own; the other levels keep none here.
        const double vs = SolutionAt(m.source);
        const bool overlaps = m.level <= 3;
        // With capgs at 5 fF and CGSOVL at 2 fF, a level 3 device prints 3 fF beside the overlap's
        // own row, while a level above 3 prints the full 5 fF.
        c.values = {m.ID,
                    SolutionAt(m.gate) - vs,
                    SolutionAt(m.drain) - vs,
                    SolutionAt(m.bulk) - vs,
                    m.von,
                    m.vdsat,
                    m.gm,
                    m.gds,
                    m.gmbs,
                    m.capbd,
                    m.capbs,
                    m.CGSOVL,
                    m.CGDOVL,
                    m.CGBOVL,
                    overlaps ? m.capgs - m.CGSOVL : m.capgs,
                    overlaps ? m.capgd - m.CGDOVL : m.capgd,
                    overlaps ? m.capgb - m.CGBOVL : m.capgb,
                    m.power_dissipated,
                    m.power_stored,
                    m.Ig,
                    m.Id,
                    m.Is,
                    m.Ib};
        c.state = GetRegionName(m.region);
    });
    AddTable<Resistor>(op, circuit, "Resistor Devices", kResistorList, [](Resistor& r, ColumnFill& c) {
        c.model = ModelName(r.model);
        // Positive from a to b. 5 V across 1000 ohms gives 5 mA and 25 mW; a zero effective
        // resistance gives 0 for both through Inverse.
        const double current = (SolutionAt(r.a) - SolutionAt(r.b)) * Inverse(r.effective_resistance);
        c.values = {current * current * r.effective_resistance, current};
    });
    AddTable<TLine>(op, circuit, "TransmissionLine Devices", kLosslessLineList, [](TLine& t, ColumnFill& c) {
        c.model = ModelName(t.model);
        // A lossless line generates nothing; its port currents are those of its port branches.
        c.values = {0.0, SolutionAt(t.branch1), SolutionAt(t.branch2)};
    });
    AddTable<LossyLine>(op, circuit, "Ltra Devices", kLossyLineList, [](LossyLine& t, ColumnFill& c) {
        c.model = ModelName(t.model);
        // Like the lossless line, the table shows no generated power, only the port currents.
        c.values = {0.0, SolutionAt(t.branch1), SolutionAt(t.branch2)};
    });
    AddTable<Inductor>(op, circuit, "Inductor Devices", kInductorList, [](Inductor& l, ColumnFill& c) {
        c.model = ModelName(l.model);
        c.values = {l.power, SolutionAt(l.Branch())};
    });
    AddTable<Capacitor>(op, circuit, "Capacitor Devices", kCapacitorList, [](Capacitor& k, ColumnFill& c) {
        c.model = ModelName(k.model);
        c.values = {k.stored_power, 0.0};  // no current flows through a capacitor at the operating point
    });
    AddTable<SpiceSource>(op, circuit, "SPICE Source Devices", kSpiceSourceList, [](SpiceSource& s, ColumnFill& c) {
        // A voltage source's current is an unknown of the solution, while a current source's is
        // its own value. With 5 V across the source and a branch current of -2 mA, the power below
        // becomes -5 * -0.002 = +10 mW, positive because the source delivers it.
        const double current = s.IsVoltage() ? SolutionAt(s.branch) : s.value;
        const double voltage = SolutionAt(s.positive) - SolutionAt(s.negative);
        // Generated power: what the source delivers into the circuit.
        c.values = {-voltage * current, current};
    });
    AddTable<Gaasfet>(op, circuit, "GaAsFET Devices", kGaasfetList, [](Gaasfet& g, ColumnFill& c) {
        c.model = ModelName(g.model);
        c.values = {g.drain_current, g.vgs, g.vgs - g.vgd, g.gm, g.gds, g.capgs, g.capgd, g.capds,
                    g.power_dissipated, g.power_stored, g.gate_current, g.drain_current, g.source_current};
        c.state = GetRegionName(g.region);
    });
    // No values are set, so the column's count is 0 and only the model and the output state are
    // shown.
    AddTable<Opamp>(op, circuit, "Opamp Devices", kOpampList, [](Opamp& o, ColumnFill& c) {
        c.model = ModelName(o.model);
        c.state = GetRegionName(o.output_state);
    });
    // Without a branch the current is reported as 0, as for the sine and pulse sources below.
    AddTable<SampleHold>(op, circuit, "Sample and Hold Devices", kSampleHoldList, [](SampleHold& h, ColumnFill& c) {
        c.values = {h.power, SourceCurrent(h.branch, 0.0)};
    });
    // This kind sets no model, unlike the W and S switches that follow.
    AddTable<SwitchComponent>(op, circuit, "Switch Devices", kSwitchList, [](SwitchComponent& w, ColumnFill& c) {
        c.values = {w.power, w.current};
        c.state = SwitchOnOff(w.state);
    });
    AddTable<ISwitch>(op, circuit, "W Devices", kISwitchList, [](ISwitch& w, ColumnFill& c) {
        c.model = ModelName(w.model);
        c.values = {w.power, w.current};
        c.state = SwitchOnOff(w.state);
    });
    AddTable<VSwitch>(op, circuit, "S Devices", kVSwitchList, [](VSwitch& w, ColumnFill& c) {
        c.model = ModelName(w.model);
        c.values = {w.power, w.current};
        c.state = SwitchOnOff(w.state);
    });
    AddTable<SineSource>(op, circuit, "Sine Source Devices", kSineSourceList, [](SineSource& v, ColumnFill& c) {
        c.model = ModelName(v.model);
        c.values = {v.power, SourceCurrent(v.branch, 0.0)};
    });
    AddTable<PulseSource>(op, circuit, "Pulse Source Devices", kPulseSourceList, [](PulseSource& v, ColumnFill& c) {
        c.model = ModelName(v.model);
        c.values = {v.power, SourceCurrent(v.branch, 0.0)};
    });
    // Without a branch the source's own value stands in as its current. The dependent, function,
    // Laplace, poly and table sources below do the same with their own output fields.
    AddTable<UserSource>(op, circuit, "User Source Devices", kUserSourceList, [](UserSource& v, ColumnFill& c) {
        c.values = {v.power, SourceCurrent(v.branch, v.value)};
    });
    AddTable<DependentSource>(op, circuit, "Dependent Source Devices", kLinearDependentSourceList,
                              [](DependentSource& v, ColumnFill& c) {
                                  c.values = {v.power, SourceCurrent(v.branch, v.output_current)};
                              });
    AddTable<FunctionSource>(op, circuit, "Function Source Devices", kFunctionSourceList,
                             [](FunctionSource& v, ColumnFill& c) {
                                 c.values = {v.power, SourceCurrent(v.branch, v.value)};
                             });
    AddTable<LaplaceSource>(op, circuit, "Laplace Source Devices", kLaplaceSourceList,
                            [](LaplaceSource& v, ColumnFill& c) {
                                c.values = {v.power, SourceCurrent(v.branch, v.output)};
                            });
    AddTable<PolySource>(op, circuit, "SPICE Poly Devices", kPolySourceList, [](PolySource& v, ColumnFill& c) {
        c.values = {v.power, SourceCurrent(v.branch, v.y)};
    });
    AddTable<TableSource>(op, circuit, "Table Source Devices", kTableSourceList, [](TableSource& v, ColumnFill& c) {
        c.values = {v.power, SourceCurrent(v.branch, v.output)};
    });
    AddTable<FreqTableSource>(op, circuit, "CTable3 Source Devices", kLaplaceTableSourceList,
                              [](FreqTableSource& v, ColumnFill& c) {
                                  // The output current: an E form's branch, an H form's second
                                  // branch (its first is the controlling one), else its value.
                                  const double current = v.form == kFreqTableE   ? SolutionAt(v.branch)
                                                         : v.form == kFreqTableH ? SolutionAt(v.branch + 1)
                                                                                 : v.output;
                                  c.values = {v.power, current};
                              });
    // The report's order is the layouts' order: each table points into that one array.
    std::sort(op.tables.begin(), op.tables.end(),
              [](const DeviceTableSource& a, const DeviceTableSource& b) { return a.layout < b.layout; });
    // The tables are still unmade here; their sources read the devices when the writer calls them.
    return op;
}

// Gives one line per warning of a known kind, in the order the warnings were recorded.
std::vector<std::string> ModelWarningLines(const NetlistCircuit& circuit) {
    std::vector<std::string> lines;
    for (const CompileWarning& w : circuit.tables.warnings) {
        // A statement index outside the model list gives an empty name, as a warning need not
        // belong to a model; the option warning does not use the name at all.
        const std::string model = w.statement >= 0 && w.statement < static_cast<int>(circuit.tables.models.size())
                                      ? circuit.tables.models[w.statement].name
                                      : std::string();
        switch (w.kind) {
        case kWarnUnknownParam: lines.push_back("Warning unknown parameter " + w.text + " in model " + model + "."); break;
        case kWarnDuplicateParam:
            lines.push_back("Warning duplicated parameter " + w.text + " in model " + model + ".");
            break;
        case kWarnUnknownOption: lines.push_back("Warning unknown .options parameter " + w.text + "."); break;
        case kWarnBelowLimit:
        case kWarnAboveLimit: {
            const ModelStatement& st = circuit.tables.models[w.statement];
            const bool big = w.kind == kWarnAboveLimit;
            // For NMOS and PMOS models the limits depend on the effective type. When that is 0,
            // and for all other models, the statement's own type is used.
            const int type = (st.modelType == kModelNmos || st.modelType == kModelPmos) && st.effectiveType
                                 ? st.effectiveType
                                 : st.modelType;
            std::string line = "Warning parameter " + w.text + "=" + FormatModelValue(w.value) + " is too " +
                               (big ? "big(max=" : "small(min=") + ParameterLimitText(type, w.param, big) +
                               ") in model " + model + ".";
            // A model of a library or include file names it; one of the circuit's own text does not.
            const bool fromFile = st.included || st.originKind == kOriginBinaryLibrary ||
                                  (st.originKind == kOriginTextFile && st.sourceName != ScopeFileName(circuit.tables, st.scope));
            // Goes after the sentence's full stop. A model from a text file gets this only if that
            // file differs from the one its scope belongs to, or if it is marked as included; one
            // from a binary library always gets it.
            if (fromFile) line += " From File " + st.sourceName;
            lines.push_back(std::move(line));
            break;
        }
        // Other kinds add no line, so the result may be shorter than the list of warnings.
        default: break;
        }
    }
    return lines;
}

// Copies names and temperatures out of the engine's array, so the result does not depend on how
// long that array lives. With no warnings the count is 0 and the list is empty.
std::vector<NamedValue> TemperatureWarnings() {
    std::vector<NamedValue> out;
    int count = 0;
    const NegativePotentialWarning* warnings = NegativePotentialWarnings(&count);
    for (int i = 0; i < count; ++i) out.push_back({ModelName(warnings[i].model), warnings[i].temperature});
    return out;
}

}  // namespace ob7
