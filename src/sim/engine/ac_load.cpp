#include "sim/engine/ac_load.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "expression/math_error.h"
#include "foundation/four_a_turn.h"
#include "foundation/message_codes.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

double AcOmega = 2 * std::numbers::pi * 1e-6;
double AcFrequency = 1e-6;
std::vector<double> AcRightHandSide;
std::vector<double> AcSolution;
std::vector<double> AcPreviousIterate;
std::vector<double> SavedExcitation;
int AcFirstLoad = 0;
int AcIterationNeeded = 0;
SparseMatrix* AcMatrix = nullptr;
MatrixElementTrail* AcTrail = nullptr;
MatrixElement** AcCursor = nullptr;
AcPart AcLoadPart = AcPart::Whole;
int AcExcitationLow = std::numeric_limits<int>::max();
int AcExcitationHigh = -1;

namespace {

// The stretch of SavedExcitation that may hold other than +0, as AcExcitationLow/High are
// the right-hand side's.
int SavedExcitationLow = std::numeric_limits<int>::max();
int SavedExcitationHigh = -1;

void ForgetExcitationStretches() {
    AcExcitationLow = SavedExcitationLow = std::numeric_limits<int>::max();
    AcExcitationHigh = SavedExcitationHigh = -1;
}

// Sets the right-hand side to +0 by clearing ground and the stretch written since it last
// was: a frequency point excites a few equations of thousands.
void ClearRightHandSide() {
    if (AcRightHandSide.size() >= 2) AcRightHandSide[0] = AcRightHandSide[1] = 0;
    if (AcExcitationLow <= AcExcitationHigh) {
        const size_t end = std::min(AcRightHandSide.size(), 2 * static_cast<size_t>(AcExcitationHigh) + 2);
        const size_t begin = std::min(end, 2 * static_cast<size_t>(AcExcitationLow));
        std::fill(AcRightHandSide.begin() + static_cast<std::ptrdiff_t>(begin),
                  AcRightHandSide.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
    }
    AcExcitationLow = std::numeric_limits<int>::max();
    AcExcitationHigh = -1;
}

std::vector<const AcKindHandler*>& AcHandlers() {
    static std::vector<const AcKindHandler*> handlers;
    return handlers;
}

// The handlers with a pass of their own, sorted by that pass's rank.
template <class Rank, class Has>
std::vector<const AcKindHandler*> RankedHandlers(Rank AcKindHandler::*rank, Has has) {
    std::vector<const AcKindHandler*> ranked;
    for (const AcKindHandler* h : AcHandlers())
        if (has(*h)) ranked.push_back(h);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [rank](const AcKindHandler* a, const AcKindHandler* b) { return a->*rank < b->*rank; });
    return ranked;
}

}  // namespace

void RegisterAcKind(const AcKindHandler* handler) {
    auto& handlers = AcHandlers();
    if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end()) return;
    auto place = std::upper_bound(handlers.begin(), handlers.end(), handler,
                                  [](const AcKindHandler* a, const AcKindHandler* b) {
                                      if (a->stage != b->stage) return a->stage < b->stage;
                                      return a->order_in_stage < b->order_in_stage;
                                  });
    handlers.insert(place, handler);
}

void SetAcFrequency(double f) {
    AcFrequency = f;
    AcOmega = 2 * std::numbers::pi * (f > 0 ? f : 1e-6);
    Run.frequency = f;
    ForgetOutputNoise();  // a new point's solution follows
}

void AllocateAcVectors() {
    const size_t n = static_cast<size_t>(EquationCount + 1) * 2;
    for (std::vector<double>* v : {&AcRightHandSide, &AcSolution}) v->assign(n, 0.0);
    for (std::vector<double>* v : {&AcPreviousIterate, &SavedExcitation}) std::vector<double>().swap(*v);
    ForgetExcitationStretches();
    ForgetOutputNoise();
}

void FreeAcVectors() {
    for (std::vector<double>* v : {&AcRightHandSide, &AcSolution, &AcPreviousIterate, &SavedExcitation})
        std::vector<double>().swap(*v);
    ReleaseAcLoadParts();
}

namespace {
// The rows being summed while a device's currents are captured.
struct RowCapture {
    const int* rows;
    int count;
    std::complex<double>* sums;
};
RowCapture* Capture = nullptr;
int NextAcGroundSink = 0;

// The elements found while a load records, by (row, column): a device stamps most of its
// places twice (real and imaginary parts), the parts' two recordings stamp them again, and
// the walk down a column of a node many devices share is long. Held only while a
// recording runs (PlacesScope), when no element is dropped or moved.
class RecordedPlaces {
  public:
    void Begin(SparseMatrix* m) {
        matrix_ = m;
        used_ = 0;
        keys_.assign(kFirstSlots, 0);
        elements_.assign(kFirstSlots, nullptr);
    }
    bool Active() const { return !keys_.empty(); }
    void End() {
        matrix_ = nullptr;
        std::vector<uint32_t>().swap(keys_);
        std::vector<MatrixElement*>().swap(elements_);
    }
    MatrixElement* Find(SparseMatrix* m, int row, int column) {
        // A place's row and column share one word: a matrix beyond it looks each one up.
        if (m != matrix_ || row <= 0 || column <= 0 || row > 0xffff || column > 0xffff)
            return GetMatrixElement(m, row, column);
        const uint32_t key = (static_cast<uint32_t>(row) << 16) | static_cast<uint32_t>(column);
        const size_t mask = keys_.size() - 1;
        size_t i = Hash(key) & mask;
        for (; elements_[i]; i = (i + 1) & mask)
            if (keys_[i] == key) return elements_[i];
        MatrixElement* e = GetMatrixElement(m, row, column);
        if (!e) return nullptr;
        keys_[i] = key;
        elements_[i] = e;
        // Three quarters full at most: 12 bytes a slot keep the index small beside the trail.
        if (4 * ++used_ > 3 * keys_.size()) Grow();
        return e;
    }

  private:
    static constexpr size_t kFirstSlots = 512;
    // The product's high bits: the row sits in the key's high half, and the low bits of a
    // 32-bit product (masked) took it in hardly at all, so a column's places collided.
    static size_t Hash(uint32_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32); }
    void Grow() {
        std::vector<uint32_t> keys(2 * keys_.size(), 0);
        std::vector<MatrixElement*> elements(2 * elements_.size(), nullptr);
        keys.swap(keys_);
        elements.swap(elements_);
        const size_t mask = keys_.size() - 1;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (!elements[k]) continue;
            size_t i = Hash(keys[k]) & mask;
            while (elements_[i]) i = (i + 1) & mask;
            keys_[i] = keys[k];
            elements_[i] = elements[k];
        }
    }
    SparseMatrix* matrix_ = nullptr;
    size_t used_ = 0;
    std::vector<uint32_t> keys_;
    std::vector<MatrixElement*> elements_;
};
RecordedPlaces Places;

struct PlacesScope {
    // A scope within another leaves the outer one's index alone.
    explicit PlacesScope(bool record) : recording(record && !Places.Active()) {
        if (recording) Places.Begin(AcMatrix);
    }
    ~PlacesScope() {
        if (recording) Places.End();
    }
    const bool recording;
    PlacesScope(const PlacesScope&) = delete;
    PlacesScope& operator=(const PlacesScope&) = delete;
};
}  // namespace

int AcRecordEntry(int row, int column, double value, bool imaginary) {
    if (Capture) {
        for (int i = 0; i < Capture->count; ++i) {
            if (Capture->rows[i] != row) continue;
            const std::complex<double> y = imaginary ? std::complex<double>(0, value) : std::complex<double>(value, 0);
            Capture->sums[i] += y * AcNodeValue(column);
            break;
        }
        return 0;
    }
    if (Noise.flag) std::swap(row, column);
    MatrixElement* element = Places.Find(AcMatrix, row, column);
    if (!element) return MatrixError(AcMatrix);  // out of memory
    // Ground entries go round the sinks, as in the real load: adds into one element
    // would wait on each other.
    if (row == 0 || column == 0) {
        element = &GroundSinks[NextAcGroundSink];
        NextAcGroundSink = (NextAcGroundSink + 1) % kGroundSinkCount;
    }
    AcTrail->elements.push_back(element);
    AcCursor = AcTrail->elements.data() + AcTrail->elements.size();
    (imaginary ? element->imag : element->real) += value;
    return 0;
}

int AcStampConductance(int a, int b, double g) {
    int error = AcAddReal(a, a, g);
    if (!error) error = AcAddReal(b, b, g);
    if (!error) error = AcAddReal(a, b, -g);
    if (!error) error = AcAddReal(b, a, -g);
    return error;
}

int AcStampSusceptance(int a, int b, double susceptance) {
    int error = AcAddImag(a, a, susceptance);
    if (!error) error = AcAddImag(b, b, susceptance);
    if (!error) error = AcAddImag(a, b, -susceptance);
    if (!error) error = AcAddImag(b, a, -susceptance);
    return error;
}

namespace {
// The capacitances of the kind whose Varying part is being recorded.
std::vector<double>* RecordedCapacitances = nullptr;
}  // namespace

int AcAddCapacitive(int row, int column, double capacitance) {
    if (AcFirstLoad && RecordedCapacitances) RecordedCapacitances->push_back(capacitance);
    return AcAddImag(row, column, AcOmega * capacitance);
}

// omega (-C) is -(omega C) to the bit: the same values as a susceptance stamp of omega C.
int AcStampCapacitance(int a, int b, double capacitance) {
    int error = AcAddCapacitive(a, a, capacitance);
    if (!error) error = AcAddCapacitive(b, b, capacitance);
    if (!error) error = AcAddCapacitive(a, b, -capacitance);
    if (!error) error = AcAddCapacitive(b, a, -capacitance);
    return error;
}

int AcStampBranchIncidence(int k, int p, int m) {
    int error = AcAddReal(k, p, 1.0);
    if (!error) error = AcAddReal(k, m, -1.0);
    if (!error) error = AcAddReal(p, k, 1.0);
    if (!error) error = AcAddReal(m, k, -1.0);
    return error;
}

int AcStampVoltageSource(int k, int p, int m, double re, double im) {
    AcAddExcitation(k, re, im);
    return AcStampBranchIncidence(k, p, m);
}

int AcStampRealTransconductance(int cp, int cm, int op, int om, double g) {
    int error = AcAddReal(op, cp, g);
    if (!error) error = AcAddReal(op, cm, -g);
    if (!error) error = AcAddReal(om, cp, -g);
    if (!error) error = AcAddReal(om, cm, g);
    return error;
}

int AcStampTransconductance(int cp, int cm, int op, int om, double gr, double gi) {
    int error = AcStampRealTransconductance(cp, cm, op, om, gr);
    if (!error) error = AcAddImag(op, cp, gi);
    if (!error) error = AcAddImag(op, cm, -gi);
    if (!error) error = AcAddImag(om, cp, -gi);
    if (!error) error = AcAddImag(om, cm, gi);
    return error;
}

namespace {
// g at (row, column) as a complex value.
int AcAddComplex(int row, int column, double gr, double gi) {
    int error = AcAddReal(row, column, gr);
    if (!error) error = AcAddImag(row, column, gi);
    return error;
}
}  // namespace

int AcStampControlledSource(bool incidence, bool first_control, int type, int k, int k2, int cp,
                            int cm, int op, int om, double gr, double gi) {
    int error = 0;
    switch (type) {
        case 0:
            return AcStampTransconductance(cp, cm, op, om, gr, gi);
        case 1:
            if (incidence) error = AcStampBranchIncidence(k, cp, cm);
            if (!error) error = AcAddComplex(op, k, gr, gi);
            if (!error) error = AcAddComplex(om, k, -gr, -gi);
            return error;
        case 2: {
            const int branch = incidence ? k : k2;
            error = AcAddComplex(branch, cp, -gr, -gi);
            if (!error) error = AcAddComplex(branch, cm, gr, gi);
            if (!error && first_control) error = AcStampBranchIncidence(branch, op, om);
            return error;
        }
        case 3:
            if (incidence) error = AcStampBranchIncidence(k, cp, cm);
            if (!error && first_control) error = AcStampBranchIncidence(k2, op, om);
            if (!error) error = AcAddComplex(k2, k, -gr, -gi);
            return error;
        default:
            return 0;
    }
}

int AcStampFet3(const Fet3Small& f) {
    struct Entry {
        int row, col;
        double value;
        bool imaginary;
    };
    const double gG = f.g_gate, gd = f.g_drain, gs = f.g_source;
    // Imaginary entries hold capacitances, stamped as omega C.
    const Entry entries[] = {
        {f.G, f.G, gG, false}, {f.G, f.Gp, -gG, false}, {f.Gp, f.G, -gG, false}, {f.D, f.D, gd, false},
        {f.Gp, f.Gp, gG + f.ggs + f.ggd, false}, {f.Gp, f.Gp, f.cgs + f.cgd, true}, {f.S, f.S, gs, false},
        {f.Dp, f.Dp, f.ggd + gd + f.gds, false}, {f.Dp, f.Dp, f.cgd + f.cds, true},
        {f.Sp, f.Sp, f.ggs + f.gds + gs + f.gm, false}, {f.Sp, f.Sp, f.cgs + f.cds, true},
        {f.D, f.Dp, -gd, false}, {f.Gp, f.Dp, -f.ggd, false}, {f.Gp, f.Dp, -f.cgd, true},
        {f.Gp, f.Sp, -f.ggs, false}, {f.Gp, f.Sp, -f.cgs, true},
        {f.S, f.Sp, -gs, false}, {f.Dp, f.D, -gd, false}, {f.Dp, f.Gp, f.gm - f.ggd, false},
        {f.Dp, f.Gp, -f.cgd, true}, {f.Dp, f.Sp, -f.gds - f.gm, false},
        {f.Sp, f.Gp, -f.ggs - f.gm, false}, {f.Sp, f.Gp, -f.cgs, true}, {f.Sp, f.S, -gs, false},
        {f.Sp, f.Dp, -f.gds, false}, {f.Sp, f.Dp, -f.cds, true}, {f.Dp, f.Sp, -f.cds, true},
    };
    for (const Entry& e : entries) {
        if (!AcStampsPart(e.imaginary)) continue;
        const int error = e.imaginary ? AcAddCapacitive(e.row, e.col, e.value) : AcAddReal(e.row, e.col, e.value);
        if (error) return error;
    }
    return 0;
}

std::complex<double> ConductanceCurrent(int a, int b, double g) {
    return g * (AcNodeValue(a) - AcNodeValue(b));
}

std::complex<double> SusceptanceCurrent(int a, int b, double susceptance) {
    return std::complex<double>(0, susceptance) * (AcNodeValue(a) - AcNodeValue(b));
}

std::complex<double> ScaledNodeValue(int k, double x) { return x * AcNodeValue(k); }

int CaptureAcRowCurrents(int (*stamp)(void* device), void* device, const int* rows, int count,
                         std::complex<double>* currents) {
    for (int i = 0; i < count; ++i) currents[i] = 0;
    RowCapture capture{rows, count, currents};
    const int first_load = AcFirstLoad;
    // The slow path of the stamps is the one that sees the capture.
    AcFirstLoad = 1;
    Capture = &capture;
    const int error = stamp(device);
    Capture = nullptr;
    AcFirstLoad = first_load;
    return error;
}

namespace {

// The constant part of the AC matrix and right-hand side, and the trail of the varying
// part, for the loads of one matrix.
struct AcLoadPartsState {
    SparseMatrix* matrix = nullptr;  // null: every load is whole
    std::vector<std::pair<size_t, double>> constant_excitation;  // the entries not +0
    int excitation_low = std::numeric_limits<int>::max();  // their equations' stretch
    int excitation_high = -1;
    size_t excitation_size = 0;
    MatrixElementTrail varying;
    // By stretch of `varying`: for a kind whose stamps there are capacitances alone, each
    // stamp's element and signed capacitance, in stamp order, ground sinks left out. An
    // element that only these stamps write is not restored before the load: its first
    // stamp sets its imaginary part to the constant one plus omega C (the same sum), the
    // others add to it. Its real part the varying part never writes.
    struct Susceptance {
        MatrixElement* element;
        double capacitance;
    };
    struct FirstSusceptance {
        MatrixElement* element;
        double capacitance;
        double constant_imag;
    };
    struct Replay {
        bool replayed = false;
        std::vector<FirstSusceptance> firsts;  // set before the stretch's others add
        std::vector<Susceptance> stamps;
    };
    std::vector<Replay> replays;
    // The other elements the varying part stamps (ground sinks aside), each with its
    // constant value. No other element is written between loads of the parts, so every
    // other one keeps the constant value the preparation left in it, and a load restores
    // only these.
    struct KeptValue {
        MatrixElement* element;
        double real, imag;
    };
    std::vector<KeptValue> varying_constants;
    // The noise input source's excitation as the constant part's sources noted it.
    std::vector<std::pair<int, std::complex<double>>> constant_input_excitation;
};
AcLoadPartsState Parts;

bool IsGroundSink(const MatrixElement* e) {
    const std::less<const MatrixElement*> before;
    return !before(e, GroundSinks) && before(e, GroundSinks + kGroundSinkCount);
}

// The replay of a stretch whose every stamp is a capacitance's (AcAddCapacitive), ground
// sinks left out: nothing reads those.
AcLoadPartsState::Replay CapacitanceReplay(MatrixElement* const* elements, const std::vector<double>& capacitances) {
    AcLoadPartsState::Replay replay;
    replay.replayed = true;
    // A capacitance of zero (a transistor's absent junction) adds nothing at any frequency:
    // an element it alone would stamp stays constant.
    for (size_t i = 0; i < capacitances.size(); ++i)
        if (!IsGroundSink(elements[i]) && capacitances[i] != 0) replay.stamps.push_back({elements[i], capacitances[i]});
    replay.stamps.shrink_to_fit();
    return replay;
}

// omega C through each kept element, in stamp order: the sums of a whole load to the bit.
// An element's first stamp comes before its others, so the firsts may all go first.
void ReplayCapacitances(const AcLoadPartsState::Replay& replay) {
    const double omega = AcOmega;
    const AcLoadPartsState::FirstSusceptance* first = replay.firsts.data();
    const size_t firsts = replay.firsts.size();
    ForEachFourATurn(firsts, [&](size_t i) {
        first[i].element->imag = first[i].constant_imag + omega * first[i].capacitance;
    });
    const AcLoadPartsState::Susceptance* stamp = replay.stamps.data();
    ForEachFourATurn(replay.stamps.size(), [&](size_t k) { stamp[k].element->imag += omega * stamp[k].capacitance; });
}

// Runs the kinds' loads for one part, recording into *AcTrail on a first load, else
// replaying `trail`. A kind that does not split is left out of the constant part and
// loads whole in the varying one.
int LoadKinds(AcPart part, MatrixElementTrail& trail) {
    // Each kind stamps its own stretch of the trail, so one kind's fault never shifts the
    // stamps of the kinds after it. The stretches follow the handlers with a load.
    size_t stretch = 0;
    int error = 0;
    for (const AcKindHandler* kind : AcHandlers()) {
        if (!kind->load) continue;
        if (part == AcPart::Constant && !kind->splits_parts) continue;
        AcLoadPart = kind->splits_parts ? part : AcPart::Whole;
        const bool split_varying = part == AcPart::Varying && kind->splits_parts;
        if (AcFirstLoad) {
            const size_t begin = trail.elements.size();
            AcCursor = trail.elements.data() + begin;
            std::vector<double> capacitances;
            if (split_varying) RecordedCapacitances = &capacitances;
            error = kind->load();
            RecordedCapacitances = nullptr;
            trail.stretches.push_back({nullptr, begin, trail.elements.size()});
            // One entry for every stretch of the varying part, kinds that do not split
            // included: the later loads look them up by stretch.
            if (part == AcPart::Varying) {
                const bool replayed =
                    !capacitances.empty() && capacitances.size() == trail.elements.size() - begin;
                Parts.replays.push_back(replayed ? CapacitanceReplay(trail.elements.data() + begin, capacitances)
                                                 : AcLoadPartsState::Replay{});
            }
        } else {
            MatrixElement** const elements = trail.elements.data();
            const size_t own_stretch = stretch++;
            const MatrixElementTrail::Stretch& own = trail.stretches[own_stretch];
            // A split kind with capacitances alone needs no load; one with nothing varying
            // has nothing to do at this frequency.
            if (split_varying && Parts.replays[own_stretch].replayed) {
                ReplayCapacitances(Parts.replays[own_stretch]);
                continue;
            }
            if (split_varying && own.begin == own.end) continue;
            AcCursor = elements + own.begin;
            error = kind->load();
            if (!error && AcCursor != elements + own.end)
                error = TrailMismatch("AC ", static_cast<int>(kind->stage), AcCursor - elements - own.begin,
                                      own.end - own.begin);
        }
        if (error) break;
    }
    AcLoadPart = AcPart::Whole;
    return error;
}

}  // namespace

void ReleaseAcLoadParts() { Parts = {}; }

namespace {
// The constant values of the elements the varying part stamps, from a matrix that holds
// the constant part alone: kept whole for the elements that stretches not replayed
// stamp, in the first replayed stamp of each other one.
void KeepVaryingConstants() {
    const MatrixElementTrail& trail = Parts.varying;
    std::vector<MatrixElement*> stamped;
    for (size_t i = 0; i < trail.stretches.size(); ++i)
        if (!Parts.replays[i].replayed)
            stamped.insert(stamped.end(), trail.elements.begin() + trail.stretches[i].begin,
                           trail.elements.begin() + trail.stretches[i].end);
    std::sort(stamped.begin(), stamped.end());
    stamped.erase(std::unique(stamped.begin(), stamped.end()), stamped.end());
    // Every replayed stamp by its element, then by its place in the load: the first of
    // each element not restored whole becomes a first.
    std::vector<std::pair<MatrixElement*, size_t>> order;
    for (const auto& replay : Parts.replays)
        for (const auto& stamp : replay.stamps) order.push_back({stamp.element, order.size()});
    std::sort(order.begin(), order.end());
    std::vector<bool> first(order.size(), false);
    for (size_t k = 0; k < order.size(); ++k)
        if ((k == 0 || order[k].first != order[k - 1].first) &&
            !std::binary_search(stamped.begin(), stamped.end(), order[k].first))
            first[order[k].second] = true;
    size_t place = 0;
    for (auto& replay : Parts.replays) {
        std::vector<AcLoadPartsState::Susceptance> others;
        for (const auto& stamp : replay.stamps) {
            if (first[place++]) replay.firsts.push_back({stamp.element, stamp.capacitance, stamp.element->imag});
            else others.push_back(stamp);
        }
        others.shrink_to_fit();
        replay.firsts.shrink_to_fit();
        replay.stamps = std::move(others);
    }
    // Counted first: grown by doubling, the list would pass through twice its size.
    Parts.varying_constants.reserve(
        static_cast<size_t>(std::count_if(stamped.begin(), stamped.end(), [](const MatrixElement* e) { return !IsGroundSink(e); })));
    for (MatrixElement* e : stamped)
        if (!IsGroundSink(e)) Parts.varying_constants.push_back({e, e->real, e->imag});
}

// The stretches replayed from their capacitances keep no elements in the trail.
void DropReplayedStamps() {
    MatrixElementTrail& trail = Parts.varying;
    size_t out = 0;
    for (size_t i = 0; i < trail.stretches.size(); ++i) {
        MatrixElementTrail::Stretch& stretch = trail.stretches[i];
        const size_t begin = out;
        if (!Parts.replays[i].replayed)
            for (size_t k = stretch.begin; k < stretch.end; ++k) trail.elements[out++] = trail.elements[k];
        stretch.begin = begin;
        stretch.end = out;
    }
    trail.elements.resize(out);
    trail.elements.shrink_to_fit();
}
}  // namespace

int PrepareAcLoadParts(bool preorder) {
    ReleaseAcLoadParts();
    MatrixElementTrail* const whole = AcTrail;
    // The parts stamp what a whole load stamps: its count bounds each part's trail, so
    // neither grows by doubling. The whole trail goes first, so that it never lies beside
    // them (a whole load after a failure here records it again).
    const size_t stamps = whole->elements.size();
    *whole = {};
    MatrixElementTrail constant;
    constant.elements.reserve(stamps);
    // The constant part's values, kept only while the varying part is recorded: a copy of
    // every element would stay as large as the matrix itself for the whole run.
    std::vector<double> constant_values;
    AcFirstLoad = 1;
    int error = 0;
    {
        // Both parts' recordings find their elements in one index, given back once they are
        // done: kept on, it lay beside what the preorder and the kept values take.
        const PlacesScope places(true);
        ClearMatrix(AcMatrix);
        ClearRightHandSide();
        AcTrail = &constant;
        Noise.input_excitation.clear();
        error = LoadKinds(AcPart::Constant, constant);
        if (!error) {
            Parts.constant_input_excitation = Noise.input_excitation;
            SaveMatrixValues(AcMatrix, &constant_values);
            Parts.excitation_size = AcRightHandSide.size();
            for (size_t i = 0; i < AcRightHandSide.size(); ++i)
                if (AcRightHandSide[i] != 0 || std::signbit(AcRightHandSide[i])) {
                    Parts.constant_excitation.push_back({i, AcRightHandSide[i]});
                    const int k = static_cast<int>(i / 2);
                    if (k > 0) Parts.excitation_low = std::min(Parts.excitation_low, k);
                    Parts.excitation_high = k;
                }
            // Nothing reads the constant part's trail again.
            const size_t constant_stamps = constant.elements.size();
            constant = {};
            Parts.varying.elements.reserve(stamps > constant_stamps ? stamps - constant_stamps : 0);
            AcTrail = &Parts.varying;
            error = LoadKinds(AcPart::Varying, Parts.varying);
        }
    }
    // Both parts' values are in the matrix now, as a whole load's: what the preorder reads.
    if (!error && preorder) error = PreorderCircuitMatrix(AcMatrix);
    if (!error) {
        RestoreMatrixValues(AcMatrix, constant_values);
        // Given back before the kept values' lists are made, which then reuse its room.
        std::vector<double>().swap(constant_values);
        KeepVaryingConstants();
        DropReplayedStamps();
    }
    AcFirstLoad = 0;
    AcTrail = whole;
    if (!error) error = CheckEngineMathError();
    if (error) {
        ReleaseAcLoadParts();
        return error;
    }
    Parts.matrix = AcMatrix;
    // Every element a load of the varying part writes; the matrix keeps the factors that
    // depend on none of them from one frequency to the next.
    // Counted first: grown by doubling, the list would pass through twice its size.
    size_t count = Parts.varying_constants.size();
    for (const auto& replay : Parts.replays) count += replay.firsts.size() + replay.stamps.size();
    std::vector<MatrixElement*> varying;
    varying.reserve(count);
    for (const auto& kept : Parts.varying_constants) varying.push_back(kept.element);
    for (const auto& replay : Parts.replays) {
        for (const auto& first : replay.firsts) varying.push_back(first.element);
        for (const auto& stamp : replay.stamps) varying.push_back(stamp.element);
    }
    NoteVaryingElements(AcMatrix, std::move(varying));
    return 0;
}

int AcLoad() {
    AcIterationNeeded = 0;
    const bool parts = !AcFirstLoad && AcMatrix && Parts.matrix == AcMatrix &&
                       Parts.excitation_size == AcRightHandSide.size();
    // The sources of the constant part are not loaded again: what they noted stands.
    if (parts) Noise.input_excitation = Parts.constant_input_excitation;
    else Noise.input_excitation.clear();
    // A whole load after PrepareAcLoadParts let the trail go records it again; the
    // elements exist, so the matrix keeps its order.
    const bool record_again = !AcFirstLoad && !parts && AcTrail->stretches.empty();
    if (record_again) AcFirstLoad = 1;
    if (AcFirstLoad) {
        ReleaseAcLoadParts();
        AcTrail->elements.clear();
        AcTrail->stretches.clear();
    }
    ClearRightHandSide();
    if (parts && Parts.excitation_low <= Parts.excitation_high) {
        NoteAcExcitation(Parts.excitation_low);
        NoteAcExcitation(Parts.excitation_high);
    }
    if (parts) {
        for (const auto& kept : Parts.varying_constants) {
            kept.element->real = kept.real;
            kept.element->imag = kept.imag;
        }
        for (const auto& [i, value] : Parts.constant_excitation) AcRightHandSide[i] = value;
    } else if (!AcFirstLoad || record_again) {
        ClearMatrix(AcMatrix);
    }
    int load_error = 0;
    {
        const PlacesScope places(AcFirstLoad != 0);
        load_error = LoadKinds(parts ? AcPart::Varying : AcPart::Whole, parts ? Parts.varying : *AcTrail);
    }
    if (record_again) AcFirstLoad = 0;
    if (load_error) return load_error;
    if (Noise.flag) {
        // The excitation is kept by trading vectors; the one given back holds the last
        // point's, cleared by its stretch.
        if (SavedExcitation.size() != AcRightHandSide.size()) {
            SavedExcitation.assign(AcRightHandSide.size(), 0.0);
            SavedExcitationLow = std::numeric_limits<int>::max();
            SavedExcitationHigh = -1;
        }
        AcRightHandSide.swap(SavedExcitation);
        std::swap(AcExcitationLow, SavedExcitationLow);
        std::swap(AcExcitationHigh, SavedExcitationHigh);
        ClearRightHandSide();
        AcRightHandSide[2 * Noise.output_plus] -= 1.0;
        AcRightHandSide[2 * Noise.output_minus] += 1.0;
        NoteAcExcitation(Noise.output_plus);
        NoteAcExcitation(Noise.output_minus);
    }
    AcRightHandSide[0] = AcRightHandSide[1] = 0;
    return CheckEngineMathError();
}

int ComputeAcBranchCurrents() {
    if (Noise.flag) return 0;
    for (const AcKindHandler* kind : RankedHandlers(&AcKindHandler::current_rank,
                                                   [](const AcKindHandler& h) { return h.compute_currents != nullptr; }))
        if (int error = kind->compute_currents()) return error;
    return 0;
}

int AddDeviceNoiseSources(double frequency) {
    // Ranked once, not at every frequency: the kinds register before any run.
    static std::vector<const AcKindHandler*> ranked;
    static size_t ranked_of = 0;
    if (ranked_of != AcHandlers().size()) {
        ranked = RankedHandlers(&AcKindHandler::noise_rank,
                                [](const AcKindHandler& h) { return h.add_noise_sources != nullptr; });
        ranked_of = AcHandlers().size();
    }
    for (const AcKindHandler* kind : ranked)
        if (int error = kind->add_noise_sources(frequency)) return error;
    return 0;
}

}  // namespace ob7
