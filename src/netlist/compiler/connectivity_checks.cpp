// The checks of a compiled circuit's topology: nodes with one connection, loops of
// voltage-defined branches (voltage sources and inductors), and nodes without a DC path
// to ground. The loop and path checks join nodes in a disjoint-set forest, so that
// their cost stays linear in the number of branches.

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "libraries/component_types.h"
#include "netlist/compiler/compiler_internal.h"
#include "netlist/compiler/node_names.h"
#include "netlist/netlist_reader.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/dependent_source.h"
#include "sim/devices/diode.h"
#include "sim/devices/freq_table_source.h"
#include "sim/devices/function_source.h"
#include "sim/devices/gaasfet.h"
#include "sim/devices/switch.h"
#include "sim/devices/lossy_line.h"
#include "sim/devices/tline.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/jfet.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/poly_source.h"
#include "sim/devices/resistor.h"
#include "sim/devices/sample_hold.h"
#include "sim/devices/table_source.h"
#include "sim/digital/interfaces.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

// The root of a set is its smallest node number. A node is thus connected to ground exactly when
// Find gives 0, which the DC path check relies on.
class NodeSets {
public:
    // One slot more than the highest node number, since ground is node 0. Find and Join do not
    // check their arguments, so node numbers must lie within 0 to nodes.
    explicit NodeSets(int nodes) : parent_(static_cast<size_t>(nodes) + 1) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    // Each step points a node at its grandparent, which shortens the path for later calls. With 3
    // under 2, 2 under 1 and 1 under 0, Find(3) moves 3 to under 1 and returns 0.
    int Find(int n) {
        while (parent_[n] != n) n = parent_[n] = parent_[parent_[n]];
        return n;
    }
    // False when a and b were already joined.
    bool Join(int a, int b) {
        a = Find(a), b = Find(b);
        if (a == b) return false;
        parent_[std::max(a, b)] = std::min(a, b);  // ground (0) stays a root
        return true;
    }

private:
    std::vector<int> parent_;
};

// The two nodes a device ties together, with the device kept so that an error can be traced to its
// part.
struct Branch {
    int a, b;
    const DeviceInstance* device;
};

// The voltage-defined branches in the order of their lists.
std::vector<Branch> VoltageBranches(bool skipInductors) {
    // The order decides who is blamed for a loop, as CheckVoltageLoops reports the branch that
    // closes it. Inductors come first, so in a loop of one inductor and one source the source is
    // reported.
    std::vector<Branch> out;
    if (!skipInductors)
        for (auto* l : DevicesOf<Inductor>(kInductorList)) out.push_back({l->a, l->b, l});
    for (auto* s : DevicesOf<SineSource>(kSineSourceList)) out.push_back({s->positive, s->negative, s});
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList)) out.push_back({s->positive, s->negative, s});
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (s->IsVoltage()) out.push_back({s->positive, s->negative, s});
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) out.push_back({s->positive, s->negative, s});
    // Only the E and H forms have a voltage output. Their output pair is c and d here, while a and
    // b are the pair CheckDCPathsToGround joins as the measuring branch.
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList))
        if (s->form == kFormE || s->form == kFormH) out.push_back({s->c, s->d, s});
    for (auto* s : DevicesOf<PolySource>(kPolySourceList))
        if (s->form == kPolyE || s->form == kPolyH) out.push_back({s->positive, s->negative, s});
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList))
        if (s->form == kLaplaceE || s->form == kLaplaceH) out.push_back({s->c, s->d, s});
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList))
        if (s->form == kFreqTableE || s->form == kFreqTableH) out.push_back({s->c, s->d, s});
    for (auto* s : DevicesOf<FunctionSource>(kFunctionSourceList))
        if (s->form == kFunctionVoltage) out.push_back({s->a, s->b, s});
    for (auto* s : DevicesOf<TableSource>(kTableSourceList))
        if (s->form == kTableE || s->form == kTableH) out.push_back({s->c, s->d, s});
    return out;
}

// Falls back from the circuit's name for the node to the internal node table, and then to the bare
// number, so that a message has something to show.
std::string NodeName(CompileContext& cc, int node) {
    const std::string name = GetNodeNameAtPin2(cc.c, node, 0, -1, true);
    if (!name.empty()) return name;
    // The table is keyed by name, so finding a number means walking it; this runs only while a
    // message is being made up.
    for (const auto& [name, number] : cc.c.nodes.internal)
        if (number == node) return name;
    return std::to_string(node);
}

}  // namespace

// Strict reports an analog node with exactly one pin on it. Otherwise only a node touched by
// nothing but O devices is reported. Either way the lowest such node ends the check.
int CheckPinConnections(CompileContext& cc, bool strict) {
    const auto& parts = cc.c.parts;
    // Without the strict check only the analog nodes of O devices are looked at.
    if (!strict && std::none_of(parts.begin(), parts.end(), [](const NetlistPart& p) { return p.type == CT_DOUTPUT; }))
        return 0;
    std::vector<int> count(static_cast<size_t>(cc.circuitNodes) + 1, 0), last(count.size(), -1);
    for (size_t i = 0; i < parts.size(); ++i) {
        const NetlistPart& p = parts[i];
        // Pins of these parts would raise the count, and a node with a single device pin would
        // pass as having two.
        if (p.type == CT_SUBCKT || p.type == CT_MACRO) continue;
        for (size_t k = 0; k < p.pinNodes.size(); ++k) {
            const int n = p.pinNodes[k];
            // Ground needs no check, and the upper bound keeps the index inside both vectors.
            if (n <= 0 || n > cc.circuitNodes || IsDigitalPin(p, static_cast<int>(k))) continue;
            // Without strict, O devices are left out of the count but still recorded in last. A
            // count of 0 with last set therefore means that only O devices touch the node.
            if (strict || p.type != CT_DOUTPUT) ++count[n];
            last[n] = static_cast<int>(i);
        }
    }
    for (int n = 1; n <= cc.circuitNodes; ++n) {
        if (last[n] < 0) continue;
        // Pins are counted, not parts: a part with both pins on node 3 gives it a count of 2 and
        // passes.
        if (strict && count[n] == 1) return ReportCompileError(cc, last[n], 10842, NodeName(cc, n).c_str());
        if (!strict && count[n] == 0 && parts[static_cast<size_t>(last[n])].type == CT_DOUTPUT)
            return ReportCompileError(cc, last[n], 10855, NodeName(cc, n).c_str());
    }
    return 0;
}

// A branch whose ends are already joined closes a loop. Two sources from node 1 to ground are
// enough: the first joins 1 and 0, the second finds them joined and gives 10853. A source with
// both ends on one node fails at once.
int CheckVoltageLoops(CompileContext& cc, bool skipInductors) {
    // Sized by the last node given out, not by circuitNodes, because devices also sit on internal
    // nodes.
    NodeSets sets(cc.nextNode);
    for (const Branch& b : VoltageBranches(skipInductors)) {
        if (sets.Join(b.a, b.b)) continue;
        // A device without a part of this compile is reported without a part, and no error place
        // is recorded.
        const int part = cc.PartOf(b.device);
        if (part >= 0) return ReportCompileError(cc, part, 10853);
        ReportMessage("dE", cc.c.tables.services->ReportOwner(), 10853);
        return kMsgReported;
    }
    return 0;
}

// Joins the nodes of everything that counts as conducting at DC, then looks for circuit nodes that
// did not end up with ground. These are reported as an error, or, with addDcPath set, tied to
// ground by resistors. A new device type that conducts at DC needs its join here, or its nodes are
// taken as floating.
int CheckDCPathsToGround(CompileContext& cc) {
    NodeSets sets(cc.nextNode);
    auto join = [&](int a, int b) { sets.Join(a, b); };
    // Every inductor is a short at the operating point, one given an initial current too.
    for (const Branch& b : VoltageBranches(false)) join(b.a, b.b);
    for (auto* r : DevicesOf<Resistor>(kResistorList)) join(r->a, r->b);
    for (auto* d : DevicesOf<Diode>(kDiodeList)) {
        join(d->anode, d->cathode);
        // An internal node of 0 means there is none. Joining it would tie the anode to ground and
        // hide a floating node.
        if (d->internal_anode) join(d->anode, d->internal_anode);
    }
    for (auto* q : DevicesOf<Bjt>(kBjtList)) {
        // Junctions count as conducting whatever their bias, so one grounded terminal grounds the
        // whole transistor.
        join(q->collector, q->collector_i), join(q->base, q->base_i), join(q->emitter, q->emitter_i);
        join(q->collector_i, q->base_i), join(q->base_i, q->emitter_i);
    }
    for (auto* j : DevicesOf<Jfet>(kJfetList)) {
        // Without an internal node the terminal stands in for it, and the join of a node with
        // itself does nothing.
        const int di = j->drain_i ? j->drain_i : j->drain, si = j->source_i ? j->source_i : j->source;
        join(j->drain, di), join(j->source, si), join(di, si), join(j->gate, di);
    }
    for (auto* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        // The gate is joined to its own internal node only. A MOSFET gate fed through nothing but
        // a capacitor is thus found floating, while the gate of a JFET has a path through its
        // junction.
        join(m->gate, m->gate_i), join(m->drain, m->drain_i), join(m->source, m->source_i), join(m->bulk, m->bulk_i);
        join(m->drain_i, m->source_i), join(m->source_i, m->bulk_i);
    }
    for (auto* z : DevicesOf<Gaasfet>(kGaasfetList)) {
        join(z->drain, z->source), join(z->gate, z->source);
        // Internal nodes of 0 are skipped here too, as they would join the terminal to ground.
        for (auto [t, i] : {std::pair{z->drain, z->drain_i}, {z->gate, z->gate_i}, {z->source, z->source_i}})
            if (i) join(t, i);
    }
    // Switches count as a path whatever their state, so an open one does not leave its far side
    // floating.
    for (auto* s : DevicesOf<VSwitch>(kVSwitchList)) join(s->a, s->b);
    for (auto* s : DevicesOf<ISwitch>(kISwitchList)) join(s->a, s->b);
    for (auto* s : DevicesOf<SwitchComponent>(kSwitchList)) join(s->a, s->b);
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) join(s->a, s->b);
    // A lossless port conducts to its internal node through ZO.
    for (auto* l : DevicesOf<TLine>(kLosslessLineList)) join(l->p1p, l->n1), join(l->p1n, l->n1), join(l->p2p, l->n2), join(l->p2n, l->n2);
    // A lossy line is at DC the series resistance from port to port.
    for (auto* l : DevicesOf<LossyLine>(kLossyLineList)) join(l->p1, l->p2);
    // The output pair of every POLY source conducts, current outputs too (E and H came in
    // with the voltage branches); so does the measuring branch of a current-controlled
    // source. Other current outputs, like capacitors, give no path.
    for (auto* s : DevicesOf<PolySource>(kPolySourceList)) join(s->positive, s->negative);
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList))
        if (s->form == kFormF || s->form == kFormH) join(s->a, s->b);
    for (auto* s : DevicesOf<LaplaceSource>(kLaplaceSourceList))
        if (s->form == kLaplaceF || s->form == kLaplaceH) join(s->a, s->b);
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList))
        if (s->form == kFreqTableF || s->form == kFreqTableH) join(s->a, s->b);
    for (auto* s : DevicesOf<TableSource>(kTableSourceList))
        if (s->form == kTableF || s->form == kTableH) join(s->a, s->b);
    // A D-to-A interface drives its output through resistors to its two level nodes.
    for (auto* d : DevicesOf<DtoAInterface>(kDtoAInterfaceList))
        join(d->analog_node, d->low_node), join(d->analog_node, d->high_node);

    // Internal nodes lie above circuitNodes: they serve as links between circuit nodes but are not
    // themselves checked.
    std::vector<int> floating;
    for (int n = 1; n <= cc.circuitNodes; ++n)
        if (sets.Find(n) != 0) floating.push_back(n);
    if (floating.empty()) return 0;

    std::string names;
    int part = -1;
    // At most nine names go into the message, while its singular or plural form follows the full
    // count. The part is looked up afresh for each name, so with 12 floating nodes it is the first
    // part with an analog pin on the ninth.
    for (size_t k = 0; k < floating.size() && k < 9; ++k) {
        if (k) names += ", ";
        names += NodeName(cc, floating[k]);
        part = -1;
        for (size_t i = 0; i < cc.c.parts.size() && part < 0; ++i) {
            const NetlistPart& p = cc.c.parts[i];
            for (size_t pin = 0; pin < p.pinNodes.size(); ++pin)
                if (p.pinNodes[pin] == floating[k] && !IsDigitalPin(p, static_cast<int>(pin))) part = static_cast<int>(i);
        }
    }
    const bool one = floating.size() == 1;
    if (cc.settings.addDcPath) {
        // A GMIN of zero or less would make the resistance infinite or negative, so 1e-12 takes
        // its place, giving 1e12 ohms.
        const double gmin = Options.gmin > 0 ? Options.gmin : 1e-12;
        // Every floating node gets its resistor, also those beyond the nine named. The compile
        // then goes on, and what follows is a warning.
        for (int n : floating) AddResistor(0, n, 1.0 / gmin);
        void* owner = cc.c.tables.services->ReportOwner();
        // With a warning setting given, the message appears only while its value is nonzero; with
        // none given it appears each time.
        if (int* warn = cc.settings.addDcPathWarning) {
            if (*warn) ReportMessage("dCE", owner, warn, one ? 10861 : 10862, names.c_str());
        } else {
            ReportMessage("dE", owner, one ? 10861 : 10862, names.c_str());
        }
        return 0;
    }
    // A floating node may have no part with an analog pin on it; the message then goes out without
    // a part or an error place.
    if (part >= 0) return ReportCompileError(cc, part, one ? 10856 : 10863, names.c_str());
    ReportMessage("dE", cc.c.tables.services->ReportOwner(), one ? 10856 : 10863, names.c_str());
    return kMsgReported;
}

}  // namespace ob7
