/*
 * Ties the names used in circuit expressions (nodes, parts with their pins, digital states,
 * magnetic cores, noise) to the places where the running simulation keeps the values. Binding
 * comes first: PartQuantity finds a part's device record, builds a reader closure for the quantity
 * and stores it as a slot, while NodeVoltage hands out an address in a private array of node
 * values. Evaluation then reads through those addresses, so Refresh has to run after a new
 * solution and before expressions are evaluated against it. Readers keep pointers into device
 * records and positions in the device lists, so the lists must be built before binding and stay
 * unchanged while the slots are in use. Requests about plotted curves are passed on to
 * plottedCurves when it is set.
 */
#include "analysis/circuit_expression_context.h"

#include <complex>
#include <cstring>
#include <initializer_list>

#include "expression/operator_table.h"
#include "netlist/define_table.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_reader.h"
#include "sim/analysis/ac_solution_reads.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/bsim3.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/dependent_source.h"
#include "sim/devices/diode.h"
#include "sim/devices/freq_table_source.h"
#include "sim/devices/function_source.h"
#include "sim/devices/gaasfet.h"
#include "sim/devices/jfet.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/magnetic_core.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/poly_source.h"
#include "sim/devices/tline.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/resistor.h"
#include "sim/devices/table_source.h"
#include "sim/devices/time_breakpoints.h"
#include "sim/digital/digital_network.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/integration.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

// The code PartQuantity returns when the part has no device record or its kind does not offer the
// requested quantity; success is 0.
constexpr int kMsgNoSuchQuantity = 10416;
// Opcodes arrive as plain ints, so these numbers must agree with those the callers pass.
// PartQuantity has no case for kOpFluxDensity and rejects it; only CoreValue tests for it.
enum : int {
    kOpVoltage = 11, kOpCurrent = 12, kOpFluxDensity = 13, kOpCharge = 15, kOpCapacitance = 16, kOpFlux = 17,
    kOpInductance = 18, kOpResistance = 19, kOpPower = 20
};

// Pairs a list with the bits that describe its devices. DeviceOfPart walks the lists in table
// order, and FindPart and FindDeviceBetweenNodes look up the bits here, so a device list without a
// row cannot be reached by part name.
struct ListKind {
    DeviceListKind list;
    int32_t kind;
};
// The device lists a part's record can sit in, with the kind bits the compiler checks.
constexpr ListKind kPartLists[] = {
    {kResistorList, kDevResistor | kDevTwoTerminal},   {kCapacitorList, kDevCapacitor | kDevTwoTerminal},
    {kInductorList, kDevInductor | kDevTwoTerminal},   {kSpiceSourceList, kDevSpiceSource | kDevTwoTerminal},
    {kDiodeList, kDevDiode | kDevTwoTerminal},         {kBjtList, kDevBipolar},
    {kMosfetList, kDevMosfet},                         {kJfetList, kDevJfet},
    {kGaasfetList, kDevGaAsFet},                       {kPolySourceList, kDevDependent},
    {kLinearDependentSourceList, kDevDependent},       {kFunctionSourceList, kDevDependent | kDevTwoTerminal},
    {kLaplaceSourceList, kDevDependent},               {kTableSourceList, kDevDependent},
    {kLaplaceTableSourceList, kDevDependent},          {kSineSourceList, kDevSine | kDevTwoTerminal},
    {kPulseSourceList, kDevPulse | kDevTwoTerminal},   {kUserSourceList, kDevUserSource | kDevTwoTerminal},
    {kLosslessLineList, kDevTransmissionLine},         {kOpampList, kDevOpAmp},
};

bool AcRun() { return AnalysisKind == 1; }

// The real or AC value of a solution entry; 0 when the run has not sized the vectors yet.
ComplexValue EntryValue(int equation) {
    // Entry 0 is ground and negative numbers mean no entry; both read as zero, which lets callers
    // pass a grounded pin without a special case.
    if (equation <= 0) return {};
    if (AcRun()) {
        // An AC entry takes two doubles, real and imaginary, hence the doubled bound: equation 3
        // needs at least 8 elements. The read is reported through NoteAcSolutionRead only once the
        // size has been found sufficient.
        if (AcSolution.size() < static_cast<size_t>(2 * equation + 2)) return {};
        NoteAcSolutionRead(equation);
        const std::complex<double> v = AcNodeValue(equation);
        return {v.real(), v.imag()};
    }
    if (Solution.size() <= static_cast<size_t>(equation)) return {};
    return {Solution[equation], 0.0};
}

// Finds the device by the address of its netlist part, so the pointer must be the element of
// circuit_.parts itself and not a copy. This is a linear walk over the listed device lists, meant
// for binding and not for each evaluation. *list is written only when a device is found.
DeviceInstance* DeviceOfPart(const NetlistPart* part, DeviceListKind* list) {
    for (const ListKind& k : kPartLists)
        for (DeviceInstance* d = DeviceListTable[k.list].first; d; d = d->next)
            if (d->owning_part == part) {
                *list = k.list;
                return d;
            }
    return nullptr;
}

}  // namespace

// The array is sized once, for the larger of the two node counts plus ground: highest 7 with
// NodeCount 5 gives 8 values, indices 0 to 7. It must not be resized later, because NodeVoltage
// gives out addresses of its elements. nodeRead_ takes its size from nodeValues_, so nodeValues_
// has to be declared before it in the class.
CircuitExpressionContext::CircuitExpressionContext(NetlistCircuit& circuit)
    : circuit_(circuit),
      nodeValues_(static_cast<size_t>(std::max(circuit.nodes.highest, NodeCount)) + 1, 0.0),
      nodeRead_(nodeValues_.size(), 0) {}

// Brings each bound address up to date in place, so compiled expressions keep their pointers from
// one solution to the next.
void CircuitExpressionContext::Refresh() {
    const bool ac = AcRun();
    // Only nodes that NodeVoltage has handed out are copied. In an AC run they are set to 0, since
    // a single double cannot hold a complex voltage; complex values are read through the slots or
    // SolutionValue.
    for (int n : readNodes_) nodeValues_[n] = !ac && static_cast<size_t>(n) < Solution.size() ? Solution[n] : 0.0;
    for (Slot& s : slots_) s.value = s.read();
}

// The qualifier is needed because the method's own name hides the global Run inside the class.
const RunValues& CircuitExpressionContext::Run() const { return ob7::Run; }

// Converts a tick count to run time, counted from tmin: with tmin 1e-6 and tick_length 1e-9, tick
// 500 asks for a breakpoint at 1.5e-6. With no RequestTimeBreakpoint hook installed nothing is
// requested and the result is 0.
int CircuitExpressionContext::AddTimeBreakpoint(long long tick) {
    return RequestTimeBreakpoint ? RequestTimeBreakpoint(ob7::Run.tmin + tick * ob7::Run.tick_length) : 0;
}

// Analog and digital nodes are numbered apart, so a name must be looked up by kind: the
// number of a node of the other kind would read an unrelated node.
int CircuitExpressionContext::FindNode(std::string_view name, int scope) const {
    // Ground is matched by its literal name before any table lookup, so it resolves in each scope.
    if (name == "0") return 0;
    const int e = FindNodeIndexByName(circuit_, std::string(name), scope);
    // Kind 1 marks a digital entry. A name with no entry at all passes this test and is left to
    // FindNodeByName to answer.
    if (e >= 0 && circuit_.nodes.entries[e].kind == 1) return -1;
    return FindNodeByName(circuit_, std::string(name), scope);
}

// A node that joins analog and digital parts was split in two: its name stays with the
// analog side and the digital side is named with the interface's direction after it.
int CircuitExpressionContext::FindDigitalNode(std::string_view name, int scope) const {
    const std::string text(name);
    // The bare name is tried first, so a purely digital node is found directly. For a split node
    // "out" the bare entry is analog and fails the kind test, and the search goes on to "out$DTOA"
    // and then "out$ATOD".
    for (const char* suffix : {"", "$DTOA", "$ATOD"}) {
        const int e = FindNodeIndexByName(circuit_, text + suffix, scope);
        if (e >= 0 && circuit_.nodes.entries[e].kind == 1) return circuit_.nodes.entries[e].number;
    }
    return -1;
}

int CircuitExpressionContext::AnalogNodeCount() const { return circuit_.analogNodeCount; }

// Returns an address that Refresh keeps current, or null for ground and for numbers outside the
// array. The first request only registers the node: its value stays 0.0 until the next Refresh,
// unlike a slot, which is read as soon as it is added.
const double* CircuitExpressionContext::NodeVoltage(int node) const {
    if (node <= 0 || static_cast<size_t>(node) >= nodeValues_.size()) return nullptr;
    // The flag keeps each node in readNodes_ once, however many expressions name it, so Refresh
    // copies it once.
    if (!nodeRead_[node]) {
        nodeRead_[node] = 1;
        readNodes_.push_back(node);
    }
    return &nodeValues_[node];
}

// Tells a pointer given out by NodeVoltage from other operands by its address. Slot values live
// outside this array and give false.
bool CircuitExpressionContext::IsSolutionEntry(const double* p) const {
    return !nodeValues_.empty() && p >= nodeValues_.data() && p < nodeValues_.data() + nodeValues_.size();
}

// Reads the solution at the moment of the call, without a slot and without waiting for Refresh.
ComplexValue CircuitExpressionContext::SolutionValue(int equation) const { return EntryValue(equation); }

// Succeeds only if the part is in the netlist and also has a device in one of the searched lists;
// on failure *part is left untouched. The handle is the address of the element in circuit_.parts,
// so a PartRef is valid only while that container does not move its elements.
bool CircuitExpressionContext::FindPart(std::string_view name, int scope, PartRef* part) const {
    const int index = FindPartByName(circuit_, std::string(name), scope);
    if (index < 0) return false;
    const NetlistPart* p = &circuit_.parts[index];
    DeviceListKind list{};
    if (!DeviceOfPart(p, &list)) return false;
    part->handle = p;
    part->device_kind = 0;
    for (const ListKind& k : kPartLists)
        if (k.list == list) part->device_kind = k.kind;
    // The list is tested before the cast, because only records of the inductor list may be viewed
    // as Inductor.
    part->has_core = list == kInductorList && static_cast<const Inductor*>(DeviceOfPart(p, &list))->core;
    return true;
}

// Stores a reader together with its first value and returns the address of that value, which
// Refresh later overwrites. Since the address is kept in operands, slots_ must be a container that
// does not move its elements when it grows.
const ComplexValue* CircuitExpressionContext::AddSlot(std::function<ComplexValue()> read) const {
    // Braced initialisers are evaluated left to right, so the reader is called before it is moved
    // from; the order of Slot's two fields matters here.
    slots_.push_back({read(), std::move(read)});
    return &slots_.back().value;
}

namespace {

using Reader = std::function<ComplexValue()>;

// Widens a real quantity to the complex form that slots hold, with a zero imaginary part.
ComplexValue RealValue(double v) { return {v, 0.0}; }

// A value of a device record; in an AC run its complex counterpart when it has one.
Reader RecordValue(const double* dc, const std::complex<double>* ac = nullptr) {
    // The closure keeps the two addresses, not the values, so the record must outlive the slot.
    // Without an AC counterpart, as for capacitances and powers, the record's real value is given
    // in AC runs too.
    return [dc, ac] { return AcRun() && ac ? ComplexValue{ac->real(), ac->imag()} : RealValue(*dc); };
}

// The equation number is captured when the reader is built, so nodes and branches must already
// have their final numbers at binding time.
Reader EntryReader(int equation) {
    return [equation] { return EntryValue(equation); };
}

// The level-0 value of a charge state: `offset` values into the block of the device's kind.
Reader StateReader(StateBlock block, int offset) {
    // The start of the block is looked up at each read, while the offset into it is fixed at
    // binding. A state vector that is still too short reads as 0.
    return [block, offset] {
        const size_t s = static_cast<size_t>(FirstStateIndex(block) + offset);
        return RealValue(s < StateValues.size() ? StateValues[s] : 0.0);
    };
}

// Zero-based position of the device in its list, used to locate its states. It is counted once, at
// binding, so inserting or removing an earlier device afterwards would make the reader point at a
// neighbour's states. A device that is not in the list yields the list's length.
int ListPosition(DeviceListKind list, const DeviceInstance* device) {
    int position = 0;
    for (const DeviceInstance* d = DeviceListTable[list].first; d && d != device; d = d->next) ++position;
    return position;
}

// The node of a transistor's or op-amp's pin letter; false when the kind has no such pin.
bool PinNode(DeviceListKind list, const DeviceInstance* d, const NetlistPart& part, char pin, int* node) {
    // Matches one lower-case letter against the kind's pins and writes *node only on a match. JFET
    // and GaAsFET rows have no bulk or substrate letter, so such a request fails here.
    auto pick = [&](std::initializer_list<std::pair<char, int>> pins) {
        for (const auto& [letter, n] : pins)
            if (letter == pin) {
                *node = n;
                return true;
            }
        return false;
    };
    switch (list) {
    case kBjtList: {
        const auto* q = static_cast<const Bjt*>(d);
        return pick({{'b', q->base}, {'c', q->collector}, {'e', q->emitter}, {'s', q->substrate}});
    }
    case kMosfetList: {
        const auto* m = static_cast<const MosfetInstance*>(d);
        return pick({{'b', m->bulk}, {'d', m->drain}, {'g', m->gate}, {'s', m->source}});
    }
    case kJfetList: {
        const auto* j = static_cast<const Jfet*>(d);
        return pick({{'d', j->drain}, {'g', j->gate}, {'s', j->source}});
    }
    case kGaasfetList: {
        const auto* f = static_cast<const Gaasfet*>(d);
        return pick({{'d', f->drain}, {'g', f->gate}, {'s', f->source}});
    }
    case kOpampList: {
        // Pins in the part's order: +, -, VEE, output, VCC.
        if (part.pinNodes.size() < 5) return false;
        const PinNodeList& p = part.pinNodes;
        return pick({{'p', p[0]}, {'m', p[1]}, {'e', p[2]}, {'o', p[3]}, {'c', p[4]}});
    }
    default: return false;
    }
}

// The two nodes a voltage row reads (second 0 for a single node); false when none.
bool VoltageNodes(DeviceListKind list, const DeviceInstance* d, const NetlistPart& part, int32_t kind, char pin1,
                  char pin2, int* n1, int* n2) {
    *n2 = 0;
    // A blank first pin means that no pin was named. The first two pins of the part are taken,
    // which for a dependent source are its output and not its controlling nodes.
    if (pin1 == ' ') {  // V(P): across a two-terminal part, or a dependent source's output
        if (!(kind & (kDevTwoTerminal | kDevDependent)) || part.pinNodes.size() < 2) return false;
        *n1 = part.pinNodes[0];
        *n2 = part.pinNodes[1];
        return true;
    }
    if (list == kLosslessLineList) {  // VA, VB across a port; VAP, VAM, VBP, VBM its ends
        const auto* t = static_cast<const TLine*>(d);
        // Letter a selects the first port and b the second. A blank second letter then gives the
        // voltage across the port, while p or m gives just its plus or minus end.
        if (pin1 != 'a' && pin1 != 'b') return false;
        const int plus = pin1 == 'a' ? t->p1p : t->p2p, minus = pin1 == 'a' ? t->p1n : t->p2n;
        if (pin2 == ' ') *n1 = plus, *n2 = minus;
        else if (pin2 == 'p' || pin2 == 'm') *n1 = pin2 == 'p' ? plus : minus;
        else return false;
        return true;
    }
    // For a transistor, pins b and e give the base and emitter nodes as a pair. For an op-amp, c
    // followed by c names the supply pin alone, and a first letter o accepts whatever follows it;
    // in both cases *n2 stays 0.
    if (!PinNode(list, d, part, pin1, n1)) return false;
    // VCC, VEE and VOUT of an op-amp name one pin.
    const bool single = pin2 == ' ' || (list == kOpampList && (pin2 == pin1 || pin1 == 'o'));
    return single || PinNode(list, d, part, pin2, n2);
}

// I(P) and the pin currents; a null reader when the kind has no such current.
Reader CurrentReader(DeviceListKind list, DeviceInstance* device, char pin) {
    // A blank pin asks for the current through the whole part, which only kinds with one main
    // current can answer; transistors and transmission lines need a pin letter and op-amps have no
    // current here.
    if (pin == ' ') {
        switch (list) {
        case kResistorList: {
            auto* r = static_cast<Resistor*>(device);
            return [r] {
                // No current is taken from the resistor's record, so it is computed from the two
                // node voltages at each read. An effective resistance of 0 falls back to
                // base_value: 5 V and 3 V across 1000 ohms give 2 mA, positive from a to b.
                const ComplexValue v1 = EntryValue(r->a), v2 = EntryValue(r->b);
                const double ohms = r->effective_resistance != 0 ? r->effective_resistance : r->base_value;
                return ComplexValue{(v1.re - v2.re) / ohms, (v1.im - v2.im) / ohms};
            };
        }
        case kSpiceSourceList: {
            auto* s = static_cast<SpiceSource*>(device);
            return [s] {
                // A voltage source's current is an unknown of the equations and is read from its
                // branch entry. A current source has its own value as its current, or the recorded
                // phasor in an AC run.
                if (s->IsVoltage()) return EntryValue(s->branch);
                if (AcRun()) return ComplexValue{s->ac_current.real(), s->ac_current.imag()};
                return RealValue(s->value);
            };
        }
        case kInductorList: return EntryReader(static_cast<Inductor*>(device)->Branch());
        case kSineSourceList: return EntryReader(static_cast<SineSource*>(device)->branch);
        case kPulseSourceList: return EntryReader(static_cast<PulseSource*>(device)->branch);
        case kUserSourceList: return EntryReader(static_cast<UserSource*>(device)->branch);
        case kCapacitorList: {
            auto* c = static_cast<Capacitor*>(device);
            // The charge's time derivative in a transient run; open at an operating point.
            return [c] {
                if (AcRun()) return ComplexValue{c->ac_current.real(), c->ac_current.imag()};
                // The stored derivative is used only in transient mode; in other non-AC modes the
                // current is zero. list_position counts from 1, so the third capacitor starts 2 *
                // kHistorySlots entries into the block.
                if (AnalysisMode != kModeTransient) return ComplexValue{};
                const size_t s = static_cast<size_t>(FirstStateIndex(kCapacitorStates) +
                                                     (c->list_position - 1) * kHistorySlots);
                return RealValue(s < StateDerivatives.size() ? StateDerivatives[s] : 0.0);
            };
        }
        case kDiodeList: {
            auto* d = static_cast<Diode*>(device);
            return RecordValue(&d->current, &d->ac_current);
        }
        case kLinearDependentSourceList: {
            auto* s = static_cast<DependentSource*>(device);
            // E reads its own branch row and H the row after it. The remaining forms have their
            // output current taken from the device record.
            if (s->form == kFormE) return EntryReader(s->branch);
            if (s->form == kFormH) return EntryReader(s->branch + 1);
            return RecordValue(&s->output_current, &s->ac_output_current);
        }
        case kPolySourceList: {
            auto* s = static_cast<PolySource*>(device);
            // Unlike the linear source above, both the E and the H form read the current at branch
            // itself.
            if (s->form == kPolyE || s->form == kPolyH) return EntryReader(s->branch);
            return RecordValue(&s->y, &s->ac_current);
        }
        case kFunctionSourceList: {
            auto* s = static_cast<FunctionSource*>(device);
            if (s->form == kFunctionVoltage) return EntryReader(s->branch);
            return RecordValue(&s->value, &s->ac_current);
        }
        // Laplace, table and frequency-table sources: E the branch, H the second of its
        // two, G and F the output current of the last load.
        case kLaplaceSourceList: {
            auto* s = static_cast<LaplaceSource*>(device);
            // The comparison adds 0 or 1 to the row: with branch 12, form E reads entry 12 and
            // form H entry 13. The table and frequency-table cases below use the same step.
            if (s->form == kLaplaceE || s->form == kLaplaceH) return EntryReader(s->branch + (s->form == kLaplaceH));
            return RecordValue(&s->output, &s->ac_current);
        }
        case kTableSourceList: {
            auto* s = static_cast<TableSource*>(device);
            if (s->form == kTableE || s->form == kTableH) return EntryReader(s->branch + (s->form == kTableH));
            return RecordValue(&s->output, &s->ac_current);
        }
        case kLaplaceTableSourceList: {
            auto* s = static_cast<FreqTableSource*>(device);
            if (s->form == kFreqTableE || s->form == kFreqTableH)
                return EntryReader(s->branch + (s->form == kFreqTableH));
            return RecordValue(&s->output, &s->ac_current);
        }
        default: return nullptr;
        }
    }
    switch (list) {
    case kBjtList: {
        auto* q = static_cast<Bjt*>(device);
        // The index k selects from both dc and ac_currents, so the letters, the dc array and the
        // record's ac_currents must share the order c, b, e, s. Only the chosen address goes into
        // the reader, so the local array may go out of scope.
        const int k = pin == 'c' ? 0 : pin == 'b' ? 1 : pin == 'e' ? 2 : pin == 's' ? 3 : -1;
        const double* dc[] = {&q->collector_current, &q->base_current, &q->emitter_current, &q->substrate_current};
        return k < 0 ? nullptr : RecordValue(dc[k], &q->ac_currents[k]);
    }
    case kMosfetList: {
        auto* m = static_cast<MosfetInstance*>(device);
        // Here the shared order is d, g, s, b, which differs from the bipolar case; changing it in
        // one place would pair one pin's DC current with another pin's AC current.
        const int k = pin == 'd' ? 0 : pin == 'g' ? 1 : pin == 's' ? 2 : pin == 'b' ? 3 : -1;
        const double* dc[] = {&m->Id, &m->Ig, &m->Is, &m->Ib};
        return k < 0 ? nullptr : RecordValue(dc[k], &m->Extras().ac_currents[k]);
    }
    case kJfetList: {
        auto* j = static_cast<Jfet*>(device);
        if (pin == 'd') return RecordValue(&j->drain_current, &j->Extras().ac_drain);
        if (pin == 'g') return RecordValue(&j->gate_current, &j->Extras().ac_gate);
        if (pin == 's') return RecordValue(&j->source_current, &j->Extras().ac_source);
        return nullptr;
    }
    case kGaasfetList: {
        auto* f = static_cast<Gaasfet*>(device);
        if (pin == 'd') return RecordValue(&f->drain_current, &f->ac_drain);
        if (pin == 'g') return RecordValue(&f->gate_current, &f->ac_gate);
        if (pin == 's') return RecordValue(&f->source_current, &f->ac_source);
        return nullptr;
    }
    case kLosslessLineList: {
        auto* t = static_cast<TLine*>(device);
        // The current of a port is the line's branch unknown for that port; a second letter is not
        // considered.
        if (pin == 'a' || pin == 'b') return EntryReader(pin == 'a' ? t->branch1 : t->branch2);
        return nullptr;
    }
    default: return nullptr;
    }
}

// The charge models of levels 4, 5 and 8 keep the terminal charges of G', D' and B' with
// their partials; null before the device's first preparation.
bool TerminalCharges(const MosfetInstance& m, const MosDual** qg, const MosDual** qb, const MosDual** qd) {
    // The out pointers are set only when the result is true. For level 8 without a bsim3 record
    // the check falls through to Bsim12KeptOf, whose null result means there are no charges to
    // read.
    if (m.level == 8 && m.bsim3) {
        *qg = &m.bsim3->qg, *qb = &m.bsim3->qb, *qd = &m.bsim3->qd;
        return true;
    }
    if (const Bsim12Kept* kept = Bsim12KeptOf(m)) {
        *qg = &kept->qg, *qb = &kept->qb, *qd = &kept->qd;
        return true;
    }
    return false;
}

// The capacitance C(x,y) of a terminal-charge model is minus the partial of x's charge by
// y's voltage, so that CGS is the gate-source capacitance with its overlap and CBD the
// bulk-drain one with its junction.
Reader TerminalCapacitance(const MosfetInstance* m, char pin1, char pin2) {
    static constexpr char kPins[] = "gdsb";
    const char* a = std::strchr(kPins, pin1);
    const char* b = std::strchr(kPins, pin2);
    // Both pins must be named and must differ, so a self-capacitance such as that of gate to gate
    // is refused.
    if (pin1 == ' ' || pin2 == ' ' || !a || !b || a == b) return nullptr;
    // The positions in "gdsb" index the charge array and select the partial below, so the string,
    // the array and the tests on node must keep one order: g 0, d 1, s 2, b 3.
    const int charge = static_cast<int>(a - kPins), node = static_cast<int>(b - kPins);
    return [m, charge, node] {
        const MosDual *qg = nullptr, *qb = nullptr, *qd = nullptr;
        // The charges are fetched at each read and not at binding, since an expression can be
        // bound before the model has been prepared; until then the capacitance reads 0.
        if (!TerminalCharges(*m, &qg, &qb, &qd)) return RealValue(0.0);
        // The four terminal charges sum to zero, so the source's charge follows from the other
        // three and needs no record of its own.
        const MosDual qs = -(*qg + *qb + *qd);
        const MosDual* q[4] = {qg, qd, &qs, qb};
        // Partials by (vgs, vds, vbs); the source's is minus their sum.
        const double* d = q[charge]->d;
        // Voltages are relative to the source, so raising the source alone lowers vgs, vds and vbs
        // together; hence the negated sum. For CGS with gate partials 3, -1 and -0.5 the partial
        // by the source is -1.5, and the capacitance returned is 1.5.
        const double partial = node == 0 ? d[0] : node == 1 ? d[1] : node == 3 ? d[2] : -(d[0] + d[1] + d[2]);
        return RealValue(-partial);
    };
}

// Q (charge) and C (capacitance) between two pins; *negate for the pins named the other
// way round. A null reader when the kind has no such charge.
Reader ChargeReader(DeviceListKind list, DeviceInstance* device, bool charge, char pin1, char pin2, bool* negate) {
    *negate = false;
    // The charge slot and the capacitance of each pin pair, by kind.
    struct PinPair {
        // The order of the two letters sets the sign of the stored charge: a request for b, a gets
        // the charge of a, b with *negate set.
        char a, b;
        int slot;  // states from the device's first
        const double* capacitance;
    };
    // Finds the row for the two pins in either order. Capacitances are the same both ways, so
    // *negate is set only for a charge.
    auto pairs = [&](std::initializer_list<PinPair> rows, StateBlock block, int groups) -> Reader {
        for (const PinPair& p : rows) {
            const bool forward = p.a == pin1 && p.b == pin2, backward = p.a == pin2 && p.b == pin1;
            if (!forward && !backward) continue;
            *negate = backward && charge;
            if (!charge) return RecordValue(p.capacitance);
            // Each device owns `groups` consecutive charge groups of kHistorySlots entries. For
            // the third JFET (position 2, 2 groups) the gate-drain charge in slot 1 starts at (2 *
            // 2 + 1) * kHistorySlots, which is 5 groups into the block.
            return StateReader(block, (ListPosition(list, device) * groups + p.slot) * kHistorySlots);
        }
        return nullptr;
    };
    switch (list) {
    case kCapacitorList: {
        auto* c = static_cast<Capacitor*>(device);
        // A two-terminal part has just one charge, so naming a pin is an error. The state offset
        // comes from the one-based list_position, and the diode below uses the zero-based
        // ListPosition instead.
        if (pin1 != ' ') return nullptr;
        return charge ? StateReader(kCapacitorStates, (c->list_position - 1) * kHistorySlots)
                      : RecordValue(&c->effective_capacitance);
    }
    case kDiodeList: {
        auto* d = static_cast<Diode*>(device);
        if (pin1 != ' ') return nullptr;
        return charge ? StateReader(kDiodeStates, ListPosition(list, device) * kHistorySlots)
                      : RecordValue(&d->capacitance);
    }
    case kBjtList: {
        auto* q = static_cast<Bjt*>(device);
        return pairs({{'b', 'e', 0, &q->capbe}, {'b', 'c', 1, &q->capbc}, {'c', 's', 2, &q->capcs}}, kBjtStates,
                     kBjtBlockGroups);
    }
    case kMosfetList: {
        auto* m = static_cast<MosfetInstance*>(device);
        // Levels 1 to 3 keep a charge per pin pair; the charge models of the others keep
        // terminal charges, which no pair names.
        if ((m->level == 4 || m->level == 5 || m->level == 8) && !charge) return TerminalCapacitance(m, pin1, pin2);
        // Reached by charge requests at levels 4, 5 and 8, and by charge and capacitance requests
        // alike at other levels above 3; none of these has a pair in the table below.
        if (m->level > 3) return nullptr;
        return pairs({{'g', 's', 0, &m->capgs},
                      {'g', 'd', 1, &m->capgd},
                      {'g', 'b', 2, &m->capgb},
                      {'b', 'd', 3, &m->capbd},
                      {'b', 's', 4, &m->capbs}},
                     kMosfetStates, kMosfetBlockGroups);
    }
    case kJfetList: {
        auto* j = static_cast<Jfet*>(device);
        return pairs({{'g', 's', 0, &j->capgs}, {'g', 'd', 1, &j->capgd}}, kJfetStates, 2);
    }
    case kGaasfetList: {
        auto* f = static_cast<Gaasfet*>(device);
        // The stride is 3 groups although only two pairs can be named; using 2 here would shift
        // the states of each GaAsFET after the first.
        return pairs({{'g', 's', 0, &f->capgs}, {'g', 'd', 1, &f->capgd}}, kGaasfetStates, 3);
    }
    default: return nullptr;
    }
}

// PD, PG, PS: the dissipated, generated or stored power the device record keeps.
const double* PowerField(DeviceListKind list, DeviceInstance* d, char which) {
    // These kinds keep a single power, so just one letter is valid for each: d for a resistor, s
    // for a capacitor or inductor, g for the sources. Every listed case returns, and only the
    // other kinds go on to the second switch.
    switch (list) {
    case kResistorList: return which == 'd' ? &static_cast<Resistor*>(d)->power : nullptr;
    case kCapacitorList: return which == 's' ? &static_cast<Capacitor*>(d)->stored_power : nullptr;
    case kInductorList: return which == 's' ? &static_cast<Inductor*>(d)->power : nullptr;
    case kSpiceSourceList: return which == 'g' ? &static_cast<SpiceSource*>(d)->power : nullptr;
    case kSineSourceList: return which == 'g' ? &static_cast<SineSource*>(d)->power : nullptr;
    case kPulseSourceList: return which == 'g' ? &static_cast<PulseSource*>(d)->power : nullptr;
    case kUserSourceList: return which == 'g' ? &static_cast<UserSource*>(d)->power : nullptr;
    case kLinearDependentSourceList: return which == 'g' ? &static_cast<DependentSource*>(d)->power : nullptr;
    case kPolySourceList: return which == 'g' ? &static_cast<PolySource*>(d)->power : nullptr;
    case kFunctionSourceList: return which == 'g' ? &static_cast<FunctionSource*>(d)->power : nullptr;
    case kLaplaceSourceList: return which == 'g' ? &static_cast<LaplaceSource*>(d)->power : nullptr;
    case kTableSourceList: return which == 'g' ? &static_cast<TableSource*>(d)->power : nullptr;
    case kLaplaceTableSourceList: return which == 'g' ? &static_cast<FreqTableSource*>(d)->power : nullptr;
    default: break;
    }
    // Semiconductors keep a dissipated and a stored power but no generated one, so g gives null.
    auto pick = [which](double* dissipated, double* stored) {
        return which == 'd' ? dissipated : which == 's' ? stored : nullptr;
    };
    switch (list) {
    case kDiodeList: {
        auto* x = static_cast<Diode*>(d);
        return pick(&x->power_dissipated, &x->power_stored);
    }
    case kBjtList: {
        auto* x = static_cast<Bjt*>(d);
        return pick(&x->power_dissipated, &x->power_stored);
    }
    case kMosfetList: {
        auto* x = static_cast<MosfetInstance*>(d);
        return pick(&x->power_dissipated, &x->power_stored);
    }
    case kJfetList: {
        auto* x = static_cast<Jfet*>(d);
        return pick(&x->power_dissipated, &x->power_stored);
    }
    case kGaasfetList: {
        auto* x = static_cast<Gaasfet*>(d);
        return pick(&x->power_dissipated, &x->power_stored);
    }
    default: return nullptr;
    }
}

}  // namespace

// Turns one quantity of a part into slots in *t and returns 0, or kMsgNoSuchQuantity. t->plus and
// t->minus are written only on success. Each successful call adds new slots, even for a quantity
// that is already bound.
int CircuitExpressionContext::PartQuantity(const PartRef& ref, int opcode, char pin1, char pin2,
                                           QuantityTerms* t) const {
    const auto* part = static_cast<const NetlistPart*>(ref.handle);
    DeviceListKind list{};
    DeviceInstance* device = DeviceOfPart(part, &list);
    if (!device) return kMsgNoSuchQuantity;
    // Wraps a reader as a complex operand. AddSlot calls the reader at once, so the device record
    // and the solution vectors are already consulted during binding.
    auto slot = [&](Reader read) {
        QuantityOperand o;
        o.kind = QuantityOperand::Kind::Complex;
        o.complex = AddSlot(std::move(read));
        return o;
    };
    Reader read;
    switch (opcode) {
    case kOpVoltage: {
        int n1 = 0, n2 = 0;
        if (!VoltageNodes(list, device, *part, ref.device_kind, pin1, pin2, &n1, &n2)) return kMsgNoSuchQuantity;
        t->plus = slot(EntryReader(n1));
        // n2 is 0 both for a single node and for a second pin at ground. Either way there is
        // nothing to subtract, so t->minus stays unset.
        if (n2 > 0) t->minus = slot(EntryReader(n2));
        return 0;
    }
    case kOpCurrent: read = CurrentReader(list, device, pin1); break;
    case kOpCharge:
    case kOpCapacitance: read = ChargeReader(list, device, opcode == kOpCharge, pin1, pin2, &t->negate); break;
    case kOpFlux:
        // Flux is the inductor's stored state, one history group per device, so the position in
        // the list is enough to find it.
        if (list == kInductorList)
            read = StateReader(kInductorStates, ListPosition(list, device) * kHistorySlots);
        break;
    case kOpInductance:
        if (list == kInductorList) read = RecordValue(&static_cast<Inductor*>(device)->inductance);
        break;
    case kOpResistance:
        if (list == kResistorList) read = RecordValue(&static_cast<Resistor*>(device)->effective_resistance);
        break;
    case kOpPower:
        if (const double* p = PowerField(list, device, pin1)) read = RecordValue(p);
        break;
    default: break;
    }
    // An unknown opcode, a wrong kind of part and an unsuitable pin all leave the reader empty and
    // end here.
    if (!read) return kMsgNoSuchQuantity;
    t->plus = slot(std::move(read));
    return 0;
}

int CircuitExpressionContext::FindDeviceBetweenNodes(int n1, int n2, int32_t mask, PartRef* part,
                                                     bool* reversed) const {
    // The kinds in the order they are searched.
    static constexpr DeviceListKind kOrder[] = {kDiodeList,       kCapacitorList,  kInductorList,
                                                kResistorList,    kSpiceSourceList, kSineSourceList,
                                                kPulseSourceList, kUserSourceList,  kPolySourceList,
                                                kFunctionSourceList};
    // Matches are counted across all the lists searched, so a diode in parallel with a resistor is
    // ambiguous when the mask admits both kinds.
    int found = 0;
    for (DeviceListKind list : kOrder) {
        int32_t kind = 0;
        for (const ListKind& k : kPartLists)
            if (k.list == list) kind = k.kind;
        // One shared bit is enough: a mask with kDevTwoTerminal admits each kind in kOrder except
        // the polynomial source, which carries only kDevDependent.
        if (!(kind & mask)) continue;
        for (DeviceInstance* d = DeviceListTable[list].first; d; d = d->next) {
            const auto* p = static_cast<const NetlistPart*>(d->owning_part);
            if (!p || p->pinNodes.size() < 2) continue;
            // Only the first two pins are compared, in either order. A diode with pins 5 and 3
            // matches a request for nodes 3 and 5 and sets *reversed, because its first pin is not
            // n1.
            const int a = p->pinNodes[0], b = p->pinNodes[1];
            if (!((a == n1 && b == n2) || (a == n2 && b == n1))) continue;
            // A second match ends the search with 10414, and *part still describes the first one.
            // Callers must check the result before they use it.
            if (++found > 1) return 10414;
            part->handle = p;
            part->device_kind = kind;
            part->has_core = list == kInductorList && static_cast<Inductor*>(d)->core;
            *reversed = a != n1;
        }
    }
    // With no match the result is 10413 and neither *part nor *reversed has been written.
    return found ? 0 : 10413;
}

// CoreValue casts this pointer straight to Inductor, so parts from other lists must give null. An
// inductor without a core is still returned, and CoreValue then reads 0 for it.
const void* CircuitExpressionContext::CoreDevice(const PartRef& part) const {
    DeviceListKind list{};
    DeviceInstance* d = DeviceOfPart(static_cast<const NetlistPart*>(part.handle), &list);
    return list == kInductorList ? d : nullptr;
}

// A null device or an inductor without a core gives 0. Every opcode other than kOpFluxDensity
// returns the field H.
double CircuitExpressionContext::CoreValue(const void* device, int opcode) const {
    const CoreState* core = device ? static_cast<const Inductor*>(device)->core : nullptr;
    if (!core) return 0.0;
    // The core works in A/m; B is shown in gauss and H in oersteds (1e4 mu0 of each).
    constexpr double kToCgs = 1e4 * kMu0;
    // The factor is about 0.012566, so h = 100 and m = 900 give an H of about 1.2566 oersteds and
    // a B of about 12.566 gauss.
    return opcode == kOpFluxDensity ? kToCgs * (core->h + core->m) : kToCgs * core->h;
}

// Marks the device record behind the part, where flag_byte 0 selects the first flag byte and any
// other value the second. Only the low 8 bits of `bits` are kept, and a part without a device is
// ignored.
void CircuitExpressionContext::MarkDeviceReference(const PartRef& part, int flag_byte, int bits) {
    DeviceListKind list{};
    DeviceInstance* d = DeviceOfPart(static_cast<const NetlistPart*>(part.handle), &list);
    if (!d) return;
    if (flag_byte == 0) SetDeviceFlagByte0(d, list, static_cast<uint8_t>(bits));
    else SetDeviceFlagByte1(d, list, static_cast<uint8_t>(bits));
}

int CircuitExpressionContext::DigitalNodeCount() const { return circuit_.digitalNodeCount; }

// Gives the address of the live state, so no Refresh is needed, but the pointer holds only while
// DigitalNet.present is not resized. Node 0 and numbers outside the vector give null.
const uint16_t* CircuitExpressionContext::DigitalNodeState(int node) const {
    if (node <= 0 || static_cast<size_t>(node) >= DigitalNet.present.size()) return nullptr;
    return &DigitalNet.present[node];
}

double CircuitExpressionContext::NoiseValue(bool input_referred) const {
    return input_referred ? InputNoise() : OutputNoise();
}

int CircuitExpressionContext::SubstituteDefines(std::string_view text, int scope, std::string* out) const {
    // The namespace qualifier selects the free function; without it the name would find this
    // method.
    return ob7::SubstituteDefines(circuit_.tables, *out, scope, std::string(text), false);
}

// Without plottedCurves the base class gives its own answer, as in a context that has no circuit.
// With it, the context itself is passed along so that curve references can be resolved against
// this circuit.
int CircuitExpressionContext::ResolveCurveReferences(CompiledExpression* expression, int mode) {
    return plottedCurves ? plottedCurves->ResolveCurveReferences(*this, expression, mode)
                         : NoCircuitExpressionContext::ResolveCurveReferences(expression, mode);
}

// With no plotted curves each point reads as 0.
double CircuitExpressionContext::CurveValue(int reference, int point) const {
    return plottedCurves ? plottedCurves->CurveValue(reference, point) : 0.0;
}

bool CircuitExpressionContext::CheckPhaseMarginCurve(int reference) {
    return plottedCurves && plottedCurves->CheckPhaseMarginCurve(reference);
}

// Follows the same rule as ResolveCurveReferences: the base class answers when no curves are
// attached, and the arguments are passed on unchanged in both cases.
int CircuitExpressionContext::EvaluatePerformance(int opcode, int reference, CompiledExpression* condition,
                                                  const double* args, int count, double* result) {
    return plottedCurves ? plottedCurves->EvaluatePerformance(opcode, reference, condition, args, count, result)
                         : NoCircuitExpressionContext::EvaluatePerformance(opcode, reference, condition, args, count,
                                                                           result);
}

}  // namespace ob7
