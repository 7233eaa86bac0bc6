#include "sim/engine/load_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "expression/math_error.h"
#include "foundation/memory.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/integration.h"
#include "sim/engine/large_blocks.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

MatrixSlot OperatingPointSlot;
MatrixSlot TransientSlot;
SparseMatrix* CurrentMatrix = nullptr;
MatrixElementTrail* CurrentTrail = nullptr;
MatrixElement** TrailCursor = nullptr;
bool TrailLayoutStale = false;
MatrixElement GroundSinks[kGroundSinkCount];
static int NextGroundSink = 0;

std::vector<InitialCondition> InitialConditionTable;
int HasNodeSets = 0;
int HasInitialConditions = 0;

DigitalCoupling Digital;
RunStateHooks RunState;
int DigitalPhase = 0;
int DigitalSettle = 0;
double LastAcceptedTime = 0;

namespace {

// Registered kinds, kept in pass order.
std::vector<const DeviceKindHandler*>& Handlers() {
    static std::vector<const DeviceKindHandler*> handlers;
    return handlers;
}

struct KindRecords {
    const DeviceKindHandler* handler;
    int device_list;
};
std::vector<KindRecords>& RecordLists() {
    static std::vector<KindRecords> lists;
    return lists;
}

int RecordListOf(const DeviceKindHandler* handler) {
    for (const KindRecords& k : RecordLists())
        if (k.handler == handler) return k.device_list;
    return -1;
}

constexpr double kTieConductance = 1e6;     // a node set or .IC holds its node with this
constexpr double kIdleTieConductance = 1e-20;
constexpr uint16_t kFullStrength = 0x1F8;

void ForceDigitalState(const InitialCondition& ic) {
    if (Digital.force_node_state) Digital.force_node_state(ic.node1, ic.digital_state | kFullStrength);
}

// Opens the next stretch of the trail for a kind during the set-up pass.
void BeginStretch(const DeviceKindHandler* handler) {
    const size_t at = CurrentTrail->elements.size();
    CurrentTrail->stretches.push_back({handler, at, at});
}
void EndStretch() { CurrentTrail->stretches.back().end = CurrentTrail->elements.size(); }

bool LoadedBeforeSetUpDone(LoadStage stage) {
    return stage != LoadStage::LaplaceSources && stage != LoadStage::FreqTableSources;
}

void EnsureRunVectors() {
    const size_t needed = static_cast<size_t>(EquationCount) + 1;
    for (const std::vector<double>* v : {&Solution, &RightHandSide, &PreviousIterate, &BackupSolution})
        if (v->size() < needed) return AllocateRunVectors();
}

}  // namespace

void RegisterDeviceKind(const DeviceKindHandler* handler) {
    auto& handlers = Handlers();
    if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end()) return;
    auto place = std::upper_bound(handlers.begin(), handlers.end(), handler,
                                  [](const DeviceKindHandler* a, const DeviceKindHandler* b) {
                                      if (a->stage != b->stage) return a->stage < b->stage;
                                      return a->order_in_stage < b->order_in_stage;
                                  });
    handlers.insert(place, handler);
}

void SetKindRecordList(const DeviceKindHandler* handler, int device_list) {
    for (KindRecords& k : RecordLists())
        if (k.handler == handler) {
            k.device_list = device_list;
            return;
        }
    RecordLists().push_back({handler, device_list});
}

void DeriveLoadFlags() {
    const int m = AnalysisMode, s = AnalysisSubMode, i = InitMode, u = UseInitialConditions;
    int* f = LoadFlags;
    f[1] = ((m == kModeDc && i == kInitJunction) || (u && i == kInitTransient)) ? 0 : 1;
    f[2] = (m == kModeTransient || m == kModeTransientPhase) ? 1 : 0;
    // Only the transient's operating point: its time points integrate their charges.
    f[3] = (m == kModeDc && s == kSubModeTransient && u) ? 1 : 0;
    f[4] = (m == kModeTransient || s == kSubModeTransient || i == kInitSmallSignal) ? 1 : 0;
    f[5] = (i == kInitTransient && u) ? 1 : 0;
    f[6] = (i == kInitTransient || i == kInitPredict) ? 1 : 0;
    f[7] = (f[2] || f[3] || i == kInitSmallSignal) ? 1 : 0;
}

// A device load must stamp what its set-up requested: one more or one fewer puts every
// later value of the pass on another element. Checked after every kind's load in every
// build (one comparison a kind), so that such a fault ends the run with a message
// instead of a wrong result.
int TrailMismatch(const char* pass, int stage, std::ptrdiff_t stamped, std::size_t requested) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%%EThe %sload of device stage %d stamped %td matrix entries of the %zu requested.", pass, stage,
                  stamped, requested);
    SetPendingMessageText(text);
    return kMsgPending;
}

TrailElements::~TrailElements() { std::free(data_); }

TrailElements& TrailElements::operator=(TrailElements&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        present_ = std::exchange(other.present_, 0);
    }
    return *this;
}

bool TrailElements::Resize(std::size_t capacity) {
    if (capacity > std::size_t(-1) / sizeof(MatrixElement*)) return false;
    if (capacity == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = present_ = 0;
        return true;
    }
    // The pointers are plain values: realloc may move them, and moves a large block by
    // remapping its pages rather than copying them into fresh ones.
    void* grown = std::realloc(data_, capacity * sizeof(MatrixElement*));
    if (!grown) return false;
    // Moved, only the pointers copied are surely present.
    if (grown != data_) present_ = size_;
    data_ = static_cast<MatrixElement**>(grown);
    capacity_ = capacity;
    present_ = std::min(present_, capacity_);
    return true;
}

void TrailElements::FillPagesAhead() noexcept {
    constexpr std::size_t kBytes = sizeof(MatrixElement*);
    present_ = FillAhead(data_, (size_ + 1) * kBytes, present_ * kBytes, capacity_ * kBytes) / kBytes;
}

bool TrailElements::Grow(std::size_t needed) {
    constexpr std::size_t kFirstCapacity = 64;
    return Resize(std::max({needed, 2 * capacity_, kFirstCapacity}));
}

void TrailElements::push_back(MatrixElement* element) {
    if (!TryPush(element)) throw std::bad_alloc();
}

void TrailElements::reserve(std::size_t n) {
    if (n > capacity_ && !Resize(n)) throw std::bad_alloc();
}

void TrailElements::shrink_to_fit() {
    if (size_ < capacity_) Resize(size_);  // a failed shrink keeps the larger block
}

int AllocMatrixEntry(int row, int column) {
    MatrixElement* element = GetMatrixElement(CurrentMatrix, row, column);
    if (!element) return MatrixError(CurrentMatrix);  // out of memory
    return AllocFoundMatrixEntry(element, row, column);
}

int AllocFoundMatrixEntry(MatrixElement* element, int row, int column) {
    if (row == 0 || column == 0) {
        element = &GroundSinks[NextGroundSink];
        NextGroundSink = (NextGroundSink + 1) % kGroundSinkCount;
    }
    if (!CurrentTrail->elements.TryPush(element)) return kMsgInsufficientMemory;
    TrailCursor = CurrentTrail->elements.data() + CurrentTrail->elements.size();
    return 0;
}

int MakeMatrixElement(int row, int column) {
    return GetMatrixElement(CurrentMatrix, row, column) ? 0 : MatrixError(CurrentMatrix);  // out of memory
}

int AllocConductanceEntries(int a, int b) {
    int error = AllocMatrixEntry(a, b);
    if (!error) error = AllocMatrixEntry(b, a);
    if (!error) error = AllocMatrixEntry(a, a);
    if (!error) error = AllocMatrixEntry(b, b);
    return error;
}

namespace {

// Zeroes n values a vector at a time. A circuit's right-hand side is mostly a few
// kilobytes, for which the library's fill takes a string store, whose start costs about as
// much as these stores; a longer one pays for it.
void ZeroValues(double* values, size_t n) {
    if (n > 8192) {
        std::fill_n(values, n, 0.0);
        return;
    }
    size_t i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_pd(values + i, zero);
        _mm_storeu_pd(values + i + 2, zero);
        _mm_storeu_pd(values + i + 4, zero);
        _mm_storeu_pd(values + i + 6, zero);
    }
    for (; i + 2 <= n; i += 2) _mm_storeu_pd(values + i, zero);
#endif
    for (; i < n; ++i) values[i] = 0.0;
}

}  // namespace

void ClearCircuitMatrix(bool keep_matrix) {
    if (!CurrentMatrix) return;
    // The live equations only: the vector may be longer after a compile of fewer ones.
    const size_t live = std::min(RightHandSide.size(), static_cast<size_t>(EquationCount) + 1);
    ZeroValues(RightHandSide.data(), live);
    TrailCursor = CurrentTrail->elements.data();
    if (!keep_matrix) {
        ClearMatrix(CurrentMatrix);
        // Unrolled: a clear comes before every load, and the loop's own steps outweigh the
        // stores.
#pragma GCC unroll 16
        for (MatrixElement& sink : GroundSinks) sink.real = sink.imag = 0.0;
    }
}

namespace {

// The idle ties' stamps as a list: a pass then adds them without telling the entries apart.
// An entry against ground has one element of the matrix (the other three are ground sinks,
// never read); x - g and x + (-g) round alike, so the list holds signed conductances.
void NoteIdleTies(MatrixElementTrail& trail) {
    MatrixElement* const* cursor = trail.elements.data() + trail.stretches.back().begin;
    for (const InitialCondition& ic : InitialConditionTable) {
        if (ic.letter != 'V') continue;
        if (ic.node2 == 0) {
            trail.idle_ties.push_back({cursor[2], kIdleTieConductance});
        } else {
            trail.idle_ties.push_back({cursor[0], -kIdleTieConductance});
            trail.idle_ties.push_back({cursor[1], -kIdleTieConductance});
            trail.idle_ties.push_back({cursor[2], kIdleTieConductance});
            trail.idle_ties.push_back({cursor[3], kIdleTieConductance});
        }
        cursor += 4;
    }
    trail.tie_entries = static_cast<std::size_t>(cursor - (trail.elements.data() + trail.stretches.back().begin));
}

}  // namespace

int SetupMatrix() {
    ClearCircuitMatrix(true);
    MatrixElementTrail& trail = *CurrentTrail;
    trail.elements.clear();
    trail.stretches.clear();
    trail.loads.clear();
    trail.idle_ties.clear();
    trail.tie_entries = 0;
    for (const DeviceKindHandler* handler : Handlers()) {
        BeginStretch(handler);
        const int error = handler->setup ? handler->setup() : 0;
        EndStretch();
        if (error) return error;
        const int records = RecordListOf(handler);
        if (handler->load && (records < 0 || !DeviceListTable[records].empty())) {
            const MatrixElementTrail::Stretch& stretch = trail.stretches.back();
            trail.loads.push_back({handler->load, handler->stage, stretch.begin, stretch.end});
        }
    }
    BeginStretch(nullptr);
    for (const InitialCondition& ic : InitialConditionTable) {
        if (ic.letter != 'V') continue;
        const int error = AllocConductanceEntries(ic.node1, ic.node2);
        if (error) return error;
    }
    EndStretch();
    NoteIdleTies(trail);
    return 0;
}

void LoadInitialConditions() {
    const bool apply =
        AnalysisMode == kModeDc &&
        ((HasInitialConditions && !UseInitialConditions) ||
         (HasNodeSets && (AnalysisKind == 2 || IterationCount == 0) &&
          (InitMode == kInitJunction || InitMode == kInitFix)));
    MatrixElement** cursor = TrailCursor;
    if (!apply) {
        // Every time point: the voltage entries' idle ties alone, listed at the set-up.
        for (const MatrixElementTrail::IdleTie& tie : CurrentTrail->idle_ties) tie.element->real += tie.conductance;
        cursor += CurrentTrail->tie_entries;
    } else {
        for (const InitialCondition& ic : InitialConditionTable) {
            if (ic.letter == 'V') {
                RightHandSide[ic.node1] += ic.value * kTieConductance;
                RightHandSide[ic.node2] -= ic.value * kTieConductance;
                cursor = StampConductanceAt(cursor, kTieConductance);
            } else if (ic.letter == 'I') {
                RightHandSide[ic.node1] -= ic.value;
                RightHandSide[ic.node2] += ic.value;
            } else if (ic.letter == 'D') {
                ForceDigitalState(ic);
            }
        }
    }
    TrailCursor = cursor;
    RightHandSide[0] = 0;
}

void ApplyInitialConditions() {
    const bool apply = (AnalysisMode == kModeDc && HasNodeSets) ||
                       (HasInitialConditions && (AnalysisKind == 0 || AnalysisKind == 1));
    if (!apply) return;
    for (const InitialCondition& ic : InitialConditionTable) {
        if (ic.letter == 'I') Solution[NodeCount + ic.inductor_number] = ic.value;
        else if (ic.letter == 'D') ForceDigitalState(ic);
    }
    // A voltage between two nodes sets the difference: single-node entries first, so
    // that an entry against another node builds on that node's value.
    for (const InitialCondition& ic : InitialConditionTable)
        if (ic.letter == 'V' && ic.node2 == 0) Solution[ic.node1] = ic.value;
    for (const InitialCondition& ic : InitialConditionTable)
        if (ic.letter == 'V' && ic.node2 != 0) Solution[ic.node1] = Solution[ic.node2] + ic.value;
    Solution[0] = 0;
}

int LoadCircuit() {
    if (EquationCount == 0 || !CurrentMatrix) return 0;
    DeriveLoadFlags();
    Run.power_generated = Run.power_dissipated = Run.power_stored = 0;
    LoadAbort = 0;
    AtoDMinimum = 1.0;

    bool set_up_now = false;
    if (!MatrixSetUp || TrailLayoutStale) {
        TrailLayoutStale = false;
        const int error = SetupMatrix();
        if (error) return error;
        // A matrix set up again in the middle of a run still holds the last load's values.
        set_up_now = !MatrixSetUp;
    }
    ClearCircuitMatrix(set_up_now);

    MatrixElement** const trail = CurrentTrail->elements.data();
    bool abort_tested = false;
    for (const MatrixElementTrail::LoadStep& step : CurrentTrail->loads) {
        if (!abort_tested && step.stage > LoadStage::Bjts) {
            abort_tested = true;
            if (LoadAbort) return kMsgReported;
        }
        if (!MatrixSetUp && !LoadedBeforeSetUpDone(step.stage)) continue;
        TrailCursor = trail + step.begin;
        const int error = step.load();
        if (error) return error;  // a load that fails leaves its stretch unfinished
        if (TrailCursor != trail + step.end)
            return TrailMismatch("", static_cast<int>(step.stage), TrailCursor - trail - step.begin,
                                 step.end - step.begin);
    }
    if (!abort_tested && LoadAbort) return kMsgReported;
    if (OperatingPointPhase && Digital.update_events) {
        const int error = Digital.update_events();
        if (error) return error;
    }
    TrailCursor = trail + CurrentTrail->stretches.back().begin;
    LoadInitialConditions();
    return CheckLoadPassMathError();
}

int NumberBranchEquations() {
    int next = NodeCount + DeviceListTable[kInductorList].count + 1;
    std::vector<const DeviceKindHandler*> numbering;
    for (const DeviceKindHandler* h : Handlers())
        if (h->number_branches) numbering.push_back(h);
    std::stable_sort(numbering.begin(), numbering.end(),
                     [](const DeviceKindHandler* a, const DeviceKindHandler* b) {
                         return a->branch_rank < b->branch_rank;
                     });
    for (const DeviceKindHandler* h : numbering) next = h->number_branches(next);
    return next - 1;
}

void SaveNominalRLCValues() {
    for (const DeviceKindHandler* h : Handlers())
        if (h->save_nominal_values) h->save_nominal_values();
}

int InitSimulationState(bool clear_vectors, MatrixSlot& slot) {
    WorkRelTol = Options.reltol;
    WorkAbsTol = Options.abstol;
    WorkVnTol = Options.vntol;
    BypassTolerance = Options.reltol * 0.001;
    CoreRelTol = Options.reltol * 0.001;
    CoreTolerance = 0.08 * std::pow(2.0, std::log10(Options.reltol));
    AtoDMinimum = 1e30;
    LoadAbort = 0;
    OperatingPointSolved = 0;
    AcOperatingPointSolved = 0;

    // Nothing later may divide by these.
    for (double* value : {&DigitalTimeScale, &MaxTimeStep, &SweepStep, &TimeUnit})
        if (!(*value > 0)) *value = 1.0;
    Run.time = 0;
    PredictorRatio = 1.0;
    InitMode = kInitTransient;

    EquationCount = NumberBranchEquations();
    const DeviceList* lists = DeviceListTable;
    SimpleChargeSlots = kHistorySlots * (lists[kDiodeList].count + 3 * lists[kGaasfetList].count +
                                         2 * lists[kJfetList].count + lists[kInductorList].count +
                                         lists[kCapacitorList].count);
    BjtBlockCount = lists[kBjtList].count;
    MosfetBlockCount = lists[kMosfetList].count;

    CurrentMatrix = slot.matrix;
    CurrentTrail = &slot.trail;
    EnsureRunVectors();
    if (NodeCount == 0) {
        OperatingPointPhase = 0;
        return 0;
    }
    if (!CurrentMatrix) {
        const int error = CreateCircuitMatrix(&CurrentMatrix, Options.pivrel, Options.pivtol, EquationCount);
        if (error) return error;
        slot.matrix = CurrentMatrix;
    }
    if (clear_vectors) {
        for (std::vector<double>* v : {&Solution, &PreviousIterate, &LastAcceptedSolution, &EarlierAcceptedSolution})
            std::fill(v->begin(), v->end(), 0.0);
        AllocateChargeStates();
        if (RunState.setup_breakpoints) {
            const int error = RunState.setup_breakpoints();
            if (error) return error;
        }
    }
    MatrixSetUp = 0;
    const int result = LoadCircuit();
    if (result == 0) {
        const int error = PreorderCircuitMatrix(CurrentMatrix);
        if (error) return error;
    }
    return result;
}

void DestroyMatrixAndTrail(MatrixSlot& slot) {
    if (CurrentMatrix == slot.matrix) {
        CurrentMatrix = nullptr;
        TrailCursor = nullptr;
    }
    if (CurrentTrail == &slot.trail) CurrentTrail = nullptr;
    DestroyCircuitMatrix(slot.matrix);
    slot.matrix = nullptr;
    slot.trail = {};  // its room too: a large circuit's trail holds megabytes
    // Its blocks too: kept, they lay idle beside the next matrix's first ordering (an
    // operating point started again from scratch), whose arrays take few of their sizes.
    ReleaseLargeBlocks();
}

void ReleaseEngineMatrices() {
    DestroyMatrixAndTrail(OperatingPointSlot);
    DestroyMatrixAndTrail(TransientSlot);
}

void FreeSimulationState() {
    if (RunState.free_model_lists) RunState.free_model_lists();
    // The non-convergence list names devices by their records: it goes with them, or a
    // later run that fails before iterating would report freed records.
    NonConvergence.entries.clear();
    FreeDeviceLists();
    // The matrices' arrays and trails are megabytes in blocks of their own, each a flush of
    // its pages' translations to give back.
    if (!ProcessEnding()) ReleaseEngineMatrices();
    if (RunState.return_final_values) {
        const int size = std::min(EquationCount + 1, static_cast<int>(Solution.size()));
        RunState.return_final_values(Solution.empty() ? nullptr : Solution.data(), Solution.empty() ? 0 : size);
    }
    FreeRunVectors();
    FreeAcVectors();
    std::vector<double>().swap(StateValues);
    std::vector<double>().swap(StateDerivatives);
    MosfetShiftedGroups = kMosfetChargeGroups;  // the next circuit's update decides again
    InitialConditionTable.clear();
    HasNodeSets = HasInitialConditions = 0;
    MatrixSetUp = 0;
    EquationCount = 0;
    NodeCount = 0;
    // The next circuit's level-8 preparation must not keep this one's overlap capacitances.
    AcOperatingPointSolved = 0;
    if (RunState.free_run_buffers) RunState.free_run_buffers();
    ReleaseLargeBlocks();
    ReleaseDeviceChunks();
}

}  // namespace ob7
