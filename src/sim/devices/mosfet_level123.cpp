// MOSFET levels 1 to 3: matrix set-up and the Newton load. One skeleton for the three
// levels: voltages, limiting and bypass, bulk junctions, the level's channel current,
// Meyer gate capacitances and junction charges, then 32 fixed stamps.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <type_traits>
#include <utility>

#include "foundation/avx2_clones.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/bsim3.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/junction_limits.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_preparation.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/sparse_matrix.h"

namespace ob7 {

int MosfetInstance::NonConvergenceValues(int kind, double* values) const {
    switch (kind) {
    case kNcMosfetPn:
        values[0] = vbs, values[1] = vbd, values[2] = vcritS, values[3] = vcritD;
        return 4;
    case kNcMosfetId: values[0] = cd; return 1;
    case kNcMosfetDrain: values[0] = cd; return 1;  // level 8: the drain terminal current
    case kNcMosfetIb: values[0] = cbs + cbd; return 1;
    default: return 0;
    }
}

namespace {
// What the load of levels 1 to 3 changes in record r: the evaluation's thresholds and
// terminal currents, the junction capacitances, the block from the reversal count to the
// powers (voltages, currents, conductances, gate capacitances), the zero states' mark and
// the Meyer halves; the memos of the junction currents, the body effect and levels 2 and
// 3's functions of vbs.
template <class Record>
LoadedBytes Level123LoadedBytes(const Record& r) {
    LoadedBytesOf b(&r, sizeof(Record));
    b.Stretch(&r.vdsat, &r.von + 1);
    b.Stretch(&r.Ig, &r.ID + 1);
    b.Stretch(&r.capbd, &r.capbs + 1);
    b.Stretch(&r.flipCount, &r.power_stored + 1);
    b.Stretch(&r.junction_states_zero, &r.junction_states_zero + 1);
    b.Stretch(&r.m123.capgs, &r.m123.capgb + 1);
    b.Memo(&r.m123.source_exp, &r.m123.body + 1);
    if constexpr (std::is_same_v<Record, Mos23Instance>) b.Memo(&r.m23.source_roots, r.m23.MemoEnd());
    return b;
}
}  // namespace

const LoadedBytes* MosfetInstance::LoadChangedBytes() const {
    if (level == 1) {
        static const LoadedBytes bytes = Level123LoadedBytes(Level123(*this));
        return &bytes;
    }
    if (level == 2 || level == 3) {
        static const LoadedBytes bytes = Level123LoadedBytes(Level23(*this));
        return &bytes;
    }
    return nullptr;
}

namespace {
// What the Meyer halves take from phi and cox: the fractions are exact functions of them,
// so keeping them from a temperature update gives the same halves as taking them here.
struct MeyerConstants {
    double phi, half_phi, two_phi, one_and_half_phi, cox, cox_half, cox_third;
};
MeyerConstants MakeMeyerConstants(double phi, double cox) {
    return {phi, phi / 2, 2 * phi, 1.5 * phi, cox, cox / 2, cox / 3};
}

struct MeyerHalfValues {
    double capgs, capgd, capgb;
};
[[gnu::always_inline]] inline MeyerHalfValues MeyerHalvesOf(double vgs, double vgd, double von, double vdsat,
                                                             const MeyerConstants& k) {
    const double vgst = vgs - von;
    const double cox = k.cox;
    if (vgst <= -k.phi) return {0, 0, k.cox_half};
    if (vgst <= -k.half_phi) return {0, 0, -vgst * cox / k.two_phi};
    if (vgst <= 0) return {vgst * cox / k.one_and_half_phi + k.cox_third, 0, -vgst * cox / k.two_phi};
    const double vds = vgs - vgd;
    if (vdsat <= vds) return {k.cox_third, 0, 0};
    const double d = 2 * vdsat - vds;
    return {cox * (1 - (vdsat - vds) * (vdsat - vds) / (d * d)) / 3, cox * (1 - vdsat * vdsat / (d * d)) / 3, 0};
}

}  // namespace

void MeyerCapacitances(double vgs, double vgd, double von, double vdsat, double phi, double cox, double* capgs,
                       double* capgd, double* capgb) {
    const MeyerHalfValues h = MeyerHalvesOf(vgs, vgd, von, vdsat, MakeMeyerConstants(phi, cox));
    *capgs = h.capgs, *capgd = h.capgd, *capgb = h.capgb;
}

void KeepMeyerConstants(Mos123Values& e) {
    e.cox_third = MakeMeyerConstants(e.tPhi, e.OxideCap).cox_third;
}

// --- Set-up ------------------------------------------------------------------------------

namespace {
// The record of a device of the level: each level keeps only what it reads.
MosfetInstance* NewMosfetRecord(int level) {
    if (level == 2 || level == 3) return new (kMosfetList) Mos23Instance;
    if (level <= 3) return new (kMosfetList) Mos123Instance;
    if (level == 8) return new (kMosfetList) Bsim3Instance;
    if (level == 4 || level == 5) return new (kMosfetList) Bsim12Instance;
    return new (kMosfetList) MosfetInstance;
}
}  // namespace

MosfetInstance* AddMosfet(ModelParams* model, int drain, int gate, int source, int bulk, double w, double l) {
    const double given_level = model->Real(kMosLevel);
    const int level = IsGiven(given_level) && given_level != 0 ? static_cast<int>(given_level) : 1;
    MosfetInstance* m = NewMosfetRecord(level);
    m->model = model;
    m->level = level;
    m->drain = m->drain_i = drain;
    m->gate = m->gate_i = gate;
    m->source = m->source_i = source;
    m->bulk = m->bulk_i = bulk;
    m->parsed_W = w, m->parsed_W_given = w != 0;
    m->parsed_L = l, m->parsed_L_given = l != 0;
    AddDevice(kMosfetList, m);
    return m;
}

namespace {
// The 32 entries of a MOSFET in the order the matrix is asked for them.
std::array<std::pair<int, int>, 32> MosfetEntries(const MosfetInstance& m) {
    const int G = m.gate, D = m.drain, S = m.source, B = m.bulk;
    const int Gp = m.gate_i, Dp = m.drain_i, Sp = m.source_i, Bp = m.bulk_i;
    return {{{Dp, Sp}, {Sp, Dp}, {Dp, Dp}, {Sp, Sp}, {D, D},   {Gp, Gp}, {Gp, G},   {G, Gp},
             {G, G},   {S, S},   {Bp, Bp}, {Bp, B},  {B, Bp},  {B, B},   {Dp, Dp},  {Sp, Sp},
             {D, Dp},  {Gp, Bp}, {Gp, Dp}, {Gp, Sp}, {S, Sp},  {Bp, Dp}, {Bp, Sp},  {Dp, Sp},
             {Dp, D},  {Bp, Gp}, {Dp, Gp}, {Sp, Gp}, {Sp, S},  {Dp, Bp}, {Sp, Bp},  {Sp, Dp}}};
}

}  // namespace

// The elements are made in the common order first: the matrix numbers its rows and
// columns as they are first asked for, and that numbering (with it the pivots) stays the
// one of every other way of asking. The trail then takes them in its own order, as many
// as the device's load reads (TrailEntriesOf): the first sixteen when its stamps leave out
// the series and shunt conductances, the first four when source and bulk are ground too.
// A later temperature update that changes that count (a swept resistance through zero)
// has the trail laid out again.
int AllocMosfetTrailEntries(MosfetInstance& m) {
    const auto entries = MosfetEntries(m);
    // Kept as found: the trail's entries need no second search down the columns.
    std::array<MatrixElement*, std::tuple_size_v<decltype(entries)>> found;
    for (size_t k = 0; k < entries.size(); ++k)
        if (!(found[k] = GetMatrixElement(CurrentMatrix, entries[k].first, entries[k].second)))
            return MatrixError(CurrentMatrix);
    m.trail_entries = TrailEntriesOf(m.stamps);
    for (int slot = 0; slot < m.trail_entries; ++slot) {
        const int k = kTrailOrder[slot];
        if (int error = AllocFoundMatrixEntry(found[k], entries[k].first, entries[k].second)) return error;
    }
    return 0;
}

// Level 1-3 records of the list at its last set-up: a circuit of other levels alone has
// no list walk to make at every load.
int level123_count = 0;
// The list's first charge state at its last set-up (the device counts before it are
// those of the set-up's circuit).
static int first_mosfet_state = 0;

namespace {
// An accepted point's shift of the history of records all of levels 1 to 3, left to the
// next load, which makes it device by device while it has the record in hand: a walk of
// its own just before would fetch every record twice. Transient also moves the gate
// capacitance halves.
enum class PendingShift : uint8_t { kNone, kVoltages, kTransient };
PendingShift pending_shift = PendingShift::kNone;

[[gnu::always_inline]] inline void ShiftVoltages(MosfetInstance& m) {
    m.vbs2 = m.vbs1, m.vgs2 = m.vgs1, m.vds2 = m.vds1;
    m.vbs1 = m.vbs, m.vgs1 = m.vgs, m.vds1 = m.vds;
}

// A record of levels 1 to 3: the voltages, and in a transient the gate capacitance halves.
[[gnu::always_inline]] inline void ShiftLevel123History(MosfetInstance& m, bool transient) {
    ShiftVoltages(m);
    if (transient) {
        Mos123Values& e = Level123(m).m123;
        e.capgs_prev = e.capgs, e.capgd_prev = e.capgd, e.capgb_prev = e.capgb;
    }
}

void ShiftHistory(MosfetInstance& m, bool transient) {
    if (m.level <= 3) return ShiftLevel123History(m, transient);
    ShiftVoltages(m);
    if (transient && (m.level == 4 || m.level == 5)) AcceptBsim12Point(m);
}

void ShiftEveryRecord(bool transient) {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) ShiftHistory(*m, transient);
}
}  // namespace

// Makes a shift left pending, before anything but a load reads or writes the history.
void FlushMosfetHistoryShift() {
    if (pending_shift == PendingShift::kNone) return;
    const bool transient = pending_shift == PendingShift::kTransient;
    pending_shift = PendingShift::kNone;
    ShiftEveryRecord(transient);
}

int SetupMosfets() {
    FlushMosfetHistoryShift();
    level123_count = 0;
    first_mosfet_state = FirstStateIndex(kMosfetStates);
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList))
        if (m->level <= 3) {
            if (int error = AllocMosfetTrailEntries(*m)) return error;
            ++level123_count;
        }
    return 0;
}

// --- Load ----------------------------------------------------------------------------------

bool MosfetBypassAllowed = true;

MosfetBypass MosfetBypassInThisPass() {
    if (!MosfetBypassAllowed || InitMode == kInitPredict) return MosfetBypass::kNever;
    const bool extrapolated = InTransient() || AnalysisSubMode == kSubModeDcSweep;
    return extrapolated && IterationCount == 1 ? MosfetBypass::kIfPredictionStill : MosfetBypass::kAlways;
}

namespace {

// |v| within [1e-10, 1e10], from its bits: one unsigned comparison.
constexpr uint64_t kGuardLow = std::bit_cast<uint64_t>(1e-10), kGuardHigh = std::bit_cast<uint64_t>(1e10);
inline uint64_t GuardOffset(double v) { return (std::bit_cast<uint64_t>(v) & ~(uint64_t(1) << 63)) - kGuardLow; }

double GuardRange(double v) {
    if (GuardOffset(v) <= kGuardHigh - kGuardLow) return v;
    if (v == 0) return 1e-10;
    if (std::fabs(v) > 1e10) return v > 0 ? 1e10 : -1e10;
    if (std::fabs(v) < 1e-10) return v > 0 ? 1e-10 : -1e-10;
    return v;
}

// The three voltages guarded; nearly always all three are within range, which one test
// finds.
[[gnu::always_inline]] inline void GuardRanges(double& vbs, double& vgs, double& vds) {
    // A NaN fails both comparisons, as it fails the guard's own test.
    const auto in_range = [](double v) {
        const double a = std::fabs(v);
        return a >= 1e-10 && a <= 1e10;
    };
    if (in_range(vbs) && in_range(vgs) && in_range(vds)) return;
    vbs = GuardRange(vbs), vgs = GuardRange(vgs), vds = GuardRange(vds);
}

// What every device of one load pass reads from the engine's modes and options, taken
// once for the pass.
struct MosPass {
    int init_mode;
    bool new_time_point, transient, charges, op_phase;
    MosfetBypass bypass;        // whether bypass may be tried
    bool bypass_capacitances;   // a bypassed device rebuilds its gate capacitances
    bool doubled_halves;        // gate capacitances from the present halves alone
    bool integrate_junctions;   // the junction charges are integrated
    bool gate_companions;       // the gate charges are integrated
    bool first_solve;           // the voltages are a time point's or a sweep point's first solve
    bool predicted_pass_judged;  // a predicted pass's convergence tests are read
    double r, bypass_tol, reltol, abstol, vntol, gmin;
    const double* solution;
    double* rhs;
    double* q;
    double* dq;
    ChargeFormula integration;
    double power_dissipated, power_stored;  // the running sums of the pass
};

[[gnu::always_inline]] inline MosPass ReadMosPass() {
    MosPass pass;
    pass.init_mode = InitMode;
    pass.new_time_point = NewTimePoint();
    pass.transient = InTransient();
    pass.charges = ChargesNeeded();
    pass.op_phase = OperatingPointPhase != 0;
    pass.bypass = pass.new_time_point || InitMode == kInitSmallSignal ? MosfetBypass::kNever : MosfetBypassInThisPass();
    pass.bypass_capacitances = pass.transient || AnalysisSubMode == kSubModeTransient;
    // The transient's operating point has no previous time point: its halves count twice.
    // The time steps keep the sub-mode, so the analysis mode tells them apart.
    pass.doubled_halves = (AnalysisMode == kModeDc && AnalysisSubMode == kSubModeTransient) || InitMode == kInitSmallSignal;
    pass.integrate_junctions = pass.transient || (InitMode == kInitTransient && !UseInitialConditions);
    pass.gate_companions = InitMode != kInitTransient && pass.transient;
    pass.first_solve =
        (pass.transient || AnalysisSubMode == kSubModeDcSweep) && InitMode == kInitFloat && IterationCount == 1;
    pass.predicted_pass_judged = PredictedPassJudged != 0;
    pass.r = PredictorRatio;
    pass.bypass_tol = BypassTolerance;
    pass.reltol = Options.reltol, pass.abstol = Options.abstol, pass.vntol = Options.vntol;
    pass.gmin = Options.gmin;
    pass.solution = Solution.data();
    pass.rhs = RightHandSide.data();
    pass.q = StateValues.data();
    pass.dq = StateDerivatives.data();
    pass.integration = PresentChargeFormula();
    pass.power_dissipated = Run.power_dissipated;
    pass.power_stored = Run.power_stored;
    return pass;
}

// The tables below of values last taken hold 256 entries each, a key's slot picked by
// its bits (Fibonacci hashing spreads nearby doubles over the table).
constexpr int kKeptTableBits = 8;
[[gnu::always_inline]] inline uint64_t KeptSlot(double key) {
    return (std::bit_cast<uint64_t>(key) * 0x9E3779B97F4A7C15u) >> (64 - kKeptTableBits);
}

// Exponentials last taken, by argument: junctions in parallel, and junctions of one node,
// often take the same argument in one pass, which gives the same exponential again
// without the call. The keys start as NaN, equal to nothing.
struct KeptExpEntry {
    double x = std::numeric_limits<double>::quiet_NaN(), value = 0;
};
KeptExpEntry kept_exps[1 << kKeptTableBits];

[[gnu::always_inline]] inline double KeptExp(double x) {
    KeptExpEntry& kept = kept_exps[KeptSlot(x)];
    if (kept.x != x) kept = {x, std::exp(x)};
    return kept.value;
}

// Bulk junction current and conductance, GMIN included; g0 is Is / NVt. The terms of the
// last forward voltage are kept.
[[gnu::always_inline]] inline void BulkJunction(double v, double is, double nvt, double g0, double gmin,
                                                BulkJunctionMemo& memo, double& i, double& g) {
    if (v > 0) {
        if (v != memo.last.v) {
            if (v == memo.before.v) {
                std::swap(memo.last, memo.before);
            } else {
                const double ev = KeptExp(std::clamp(v / nvt, -350.0, 300.0));
                memo.before = memo.last;
                memo.last = {v, is * ev / nvt, is * (ev - 1)};
            }
        }
        g = memo.last.g + gmin;
        i = memo.last.i + gmin * v;
    } else {
        g = g0 + gmin;
        i = g * v;
    }
    if (std::fabs(i) <= 1e-100) i = i < 0 ? -1e-100 : 1e-100;
}

// Level 1: the square law with channel-length modulation.
template <bool Simple>
[[gnu::always_inline]] inline double EvaluateMos1Current(MosfetInstance& m, const MosVoltages& v) {
    Mos123Values& e = Level123(m).m123;
    const double p = m.polarity, gamma = m.gamma, lambda = m.lambda;
    const auto device_kelvin = [&m] { return ModelReals(*m.model)[kMosDeviceTemp] + kKelvin; };
    const bool normal = m.mode > 0;
    const double vbx = normal ? v.vbs : v.vbd;
    double sarg, arg;
    if (Simple || m.no_body_effect) {
        // GAMMA * sarg and GAMMA / (2 sarg) are +0 whatever sarg is.
        sarg = arg = 0;
    } else if (vbx == e.body.vbx) {
        sarg = e.body.sarg, arg = e.body.arg;
    } else {
        // A guarded square root warns: its results are not kept, so it warns every time.
        bool keep = true;
        if (vbx > 0) {
            keep = e.tPhi > 0;
            // Forward bias is rare: the root is taken here, not kept in every record.
            const double sqphi = keep ? std::sqrt(e.tPhi) : GuardedSqrt(m.model, e.tPhi, device_kelvin());
            sarg = std::max(sqphi - vbx / (2 * sqphi), 0.0);
        } else {
            const double phibs = e.tPhi - vbx;
            keep = phibs > 0;
            sarg = keep ? std::sqrt(phibs) : GuardedSqrt(m.model, phibs, device_kelvin());
        }
        arg = sarg > 0 ? gamma / (2 * sarg) : 0.0;
        if (keep) e.body = {vbx, sarg, arg};
    }
    const double von = p * e.tVbi + gamma * sarg;
    const double vgst = (normal ? v.vgs : v.vgd) - von;
    const double vdsat = std::max(vgst, 0.0);
    double current;
    if (vgst <= 0) {
        current = m.gm = m.gds = 0;
        m.region = kRegionOff;
    } else {
        const double vds = v.vds;
        const double betap = e.Beta * (1 + lambda * vds);
        if (vgst <= vds) {
            current = betap * vgst * vgst / 2;
            m.gm = betap * vgst;
            m.gds = lambda * e.Beta * vgst * vgst / 2;
            m.region = kRegionSat;
        } else {
            current = betap * vds * (vgst - vds / 2);
            m.gm = betap * vds;
            m.gds = betap * (vgst - vds) + lambda * e.Beta * vds * (vgst - vds / 2);
            m.region = kRegionLin;
        }
    }
    m.gmbs = m.gm * arg;
    m.von = p * von;
    m.vdsat = p * vdsat;
    return current;
}

// A grading's capacitance factor (1 - x)^-grading and charge factor, for x below 1. One
// power (1 - x)^(1 - grading) serves both: the capacitance is it over 1 - x; the charge
// takes its difference from 1, where the power lies near 1 from ExpMinusOne, elsewhere
// from exp. Out of line: the load around it then keeps its registers over one call, not
// over the library calls here.
struct GradingPowerTerms {
    double value, charge;
};

// The terms last taken, by x and grading, in a table like the exponentials' (KeptSlot): devices
// in parallel, and junctions of one node, often take the same x at once (two pull-ups of
// a gate's output share their drain junction's voltage), and a pure function of its
// arguments gives the same terms again without the logarithm and the exponential. The
// keys start as NaN, equal to nothing.
struct GradingPowerEntry {
    double x = std::numeric_limits<double>::quiet_NaN(), grading = 0;
    GradingPowerTerms terms{};
};
GradingPowerEntry grading_powers[1 << kKeptTableBits];

[[gnu::noinline]] OB7_AVX2_CLONES GradingPowerTerms TakeGradingPower(double x, double grading,
                                                                    GradingPowerEntry& kept) {
    const double arg = 1 - x;
    const double exponent = (1 - grading) * LogOneMinus(x);
    GradingPowerTerms terms;
    if (std::fabs(exponent) < 0.5) {
        const double power_m1 = ExpMinusOne(exponent);
        terms = {(1 + power_m1) / arg, -power_m1 / (1 - grading)};
    } else {
        const double power = std::exp(exponent);
        terms = {power / arg, (1 - power) / (1 - grading)};
    }
    kept = {x, grading, terms};
    return terms;
}
// The kept terms are looked up in the load: one found takes no call, around which the
// load would save its registers.
[[gnu::always_inline]] inline GradingPowerTerms GradingPower(double x, double grading) {
    GradingPowerEntry& kept = grading_powers[KeptSlot(x)];
    if (kept.x == x && kept.grading == grading) return kept.terms;
    return TakeGradingPower(x, grading, kept);
}

// The depletion charge and capacitance of one bulk junction side below its knee, bottom
// and sidewall.
[[gnu::always_inline]] inline JunctionMemo::Entry DepletionEntry(double v, double pb, double cj, double cjsw,
                                                     const Mos123JunctionShape& j, double mj, double mjsw) {
    const double x = v / pb;
    const double arg = 1 - x;
    const auto terms = [&](GradingForm form, double grading, double& value, double& charge)
                           __attribute__((always_inline)) {
        if (form == GradingForm::kRoot && x < 1) {
            // One root serves both: 1 - x is arg.
            const double root = std::sqrt(arg);
            value = 1 / root;
            charge = 2 * x / (1 + root);
        } else if (form == GradingForm::kPower && x < 1) {
            const GradingPowerTerms power = GradingPower(x, grading);
            value = power.value, charge = power.charge;
        } else {
            value = grading == 0.5 ? 1 / std::sqrt(std::fabs(arg)) : std::exp(-grading * std::log(arg));
            charge = DepletionChargeFactor(x, grading);
        }
    };
    // A side without capacitance takes no power: its factors stay zeros, as its zero
    // capacitance would have made of any.
    double value = 0, charge = 0, value_sw = 0, charge_sw = 0;
    if (cj != 0) terms(j.bottom, mj, value, charge);
    if (cjsw != 0) {
        if (cj != 0 && j.one_grading) value_sw = value, charge_sw = charge;
        else terms(j.sidewall, mjsw, value_sw, charge_sw);
    }
    return {v, pb * (cj * charge + cjsw * charge_sw), cj * value + cjsw * value_sw};
}

// The depletion charge and capacitance of one bulk junction (bottom and sidewall), the
// terms of the last two voltages below dep_cap kept; zeros for a side without capacitance.
[[gnu::always_inline]] inline void JunctionSideDepletion(double v, double cj, double cjsw, bool charged, double f2,
                                                         double f3, double f4, const Mos123JunctionShape& j, double pb,
                                                         double mj, double mjsw, JunctionMemo& memo, double& q,
                                                         double& cap) {
    if (!charged) {
        q = cap = 0;
        return;
    }
    if (v >= j.tDepCap) {
        q = f4 + v * (f2 + v * f3 / 2);
        cap = f2 + f3 * v;
    } else {
        if (v != memo.last.v) {
            if (v == memo.before.v) {
                std::swap(memo.last, memo.before);
            } else {
                memo.before = memo.last;
                memo.last = DepletionEntry(v, pb, cj, cjsw, j, mj, mjsw);
            }
        }
        q = memo.last.q;
        cap = memo.last.cap;
    }
}

// The transit-time terms added to a side's depletion charge and capacitance: tt times the
// junction's current and conductance.
[[gnu::always_inline]] inline void AddJunctionTransit(bool charged, double tt, double i, double g, double& q,
                                                      double& cap) {
    if (!charged) return;
    q += tt * i;
    cap += tt * g;
}

// The 32 stamps. A device without series or shunt conductances has exact zeros in
// entries 1 to 5, 7 to 10, 12 to 14, 17, 21, 25 and 29, which leave their elements as
// they are: only the other sixteen are added, without a zero test (adding a zero to an
// element changes nothing: a cleared element is +0 and sums never make -0). When its
// source and bulk are also ground, twelve of those sixteen are entries of the ground row
// or column, which nothing reads: the trail holds only the four of gate and drain.
struct MosStampInputs {
    double gm, gds, gmbs, gbd, gbs, gcgs, gcgd, gcgb;
    double grds, gdrain, gsource, ggate, gbulk;
    double xnrm, xrev;
};
//
// With NoGate (a DC pass: no gate charge companions) gcgs, gcgd and gcgb are zeros, and
// the entries that are sums of them alone (5, 17, 18, 19 and 25) are zeros too, which
// leave their elements as they are: they are not added.
template <MosStamps Kind, bool NoGate = false>
[[gnu::always_inline]] inline void StampMosfet(const MosStampInputs& in) {
    const auto [gm, gds, gmbs, gbd, gbs, gcgs, gcgd, gcgb, grds, gdrain, gsource, ggate, gbulk, xnrm, xrev] = in;
    const double xd = xnrm - xrev;
    // The entry at place k of MosfetEntries, through its slot in the trail.
    MatrixElement* const* const trail = TrailCursor;
    const auto c = [trail](int k) { return trail[kTrailSlot[k]]; };
    if constexpr (Kind == MosStamps::kAll) {
        const double v[] = {-grds, -grds, grds, grds, gdrain, ggate + gcgb + gcgs + gcgd, -ggate, -ggate, ggate,
                            gsource, gbs + gbulk + gcgb + gbd, -gbulk, -gbulk, gbulk,
                            xrev * (gm + gmbs) + gds + gdrain + gcgd + gbd,
                            xnrm * (gm + gmbs) + gbs + gds + gcgs + gsource, -gdrain, -gcgb, -gcgd, -gcgs,
                            -gsource, -gbd, -gbs, -gds - xnrm * (gm + gmbs), -gdrain, -gcgb, xd * gm - gcgd,
                            -xd * gm - gcgs, -gsource, xd * gmbs - gbd, -gbs - xd * gmbs,
                            -gds - xrev * (gm + gmbs)};
        // In the entries' order: where two are one element, its sums come out the same.
        for (int k = 0; k < 32; ++k)
            if (v[k] != 0.0) c(k)->real += v[k];
        TrailCursor += 32;
        return;
    }
    // The series and shunt conductances are zeros here, and adding a zero to the others
    // leaves them as they are: they are left out.
    const double v5 = gcgb + gcgs + gcgd, v14 = xrev * (gm + gmbs) + gds + gcgd + gbd, v18 = -gcgd,
                 v26 = xd * gm - gcgd;
    if constexpr (Kind == MosStamps::kPlain) {
        const double v10 = gbs + gcgb + gbd, v15 = xnrm * (gm + gmbs) + gbs + gds + gcgs, v17 = -gcgb, v19 = -gcgs,
                     v21 = -gbd, v22 = -gbs, v23 = -gds - xnrm * (gm + gmbs), v25 = -gcgb, v27 = -xd * gm - gcgs,
                     v29 = xd * gmbs - gbd, v30 = -gbs - xd * gmbs, v31 = -gds - xrev * (gm + gmbs);
        if constexpr (!NoGate) c(5)->real += v5, c(17)->real += v17, c(18)->real += v18, c(19)->real += v19;
        c(10)->real += v10, c(14)->real += v14, c(15)->real += v15, c(21)->real += v21;
        c(22)->real += v22, c(23)->real += v23, c(26)->real += v26;
        if constexpr (!NoGate) c(25)->real += v25;
        c(27)->real += v27, c(29)->real += v29, c(30)->real += v30, c(31)->real += v31;
    } else if constexpr (Kind == MosStamps::kPlainBulkOnSource) {
        // Bulk' is source': c(10), c(15), c(22) and c(30) are one element, and so are
        // c(17) and c(19), c(21) and c(31), c(23) and c(29), c(25) and c(27). Each element
        // takes its values in the order of the trail, as the plain stamps would add them,
        // but in one load and one store.
        const double v10 = gbs + gcgb + gbd, v15 = xnrm * (gm + gmbs) + gbs + gds + gcgs, v17 = -gcgb, v19 = -gcgs,
                     v21 = -gbd, v22 = -gbs, v23 = -gds - xnrm * (gm + gmbs), v25 = -gcgb, v27 = -xd * gm - gcgs,
                     v29 = xd * gmbs - gbd, v30 = -gbs - xd * gmbs, v31 = -gds - xrev * (gm + gmbs);
        if constexpr (!NoGate) c(5)->real += v5, c(18)->real += v18;
        c(14)->real += v14, c(26)->real += v26;
        c(10)->real = c(10)->real + v10 + v15 + v22 + v30;
        if constexpr (!NoGate) c(17)->real = c(17)->real + v17 + v19;
        c(21)->real = c(21)->real + v21 + v31;
        c(23)->real = c(23)->real + v23 + v29;
        if constexpr (NoGate) c(25)->real = c(25)->real + v27;
        else c(25)->real = c(25)->real + v25 + v27;
    } else {
        if constexpr (!NoGate) c(5)->real += v5, c(18)->real += v18;
        c(14)->real += v14, c(26)->real += v26;
    }
    TrailCursor += TrailEntriesOf(Kind);
}

// The load of one device. Kind is the integration formula's kind when the pass is an
// ordinary transient iteration (voltages from the solution, bypass as the pass allows,
// charges and gate companions integrated, gate capacitances from the present and previous
// halves) or, with Predict, the first pass of a transient time point (voltages
// extrapolated, no bypass, the rest as an iteration): its modes are then constants.
// kAnyPass reads them all.
constexpr int kAnyPass = -1;
// kDcPass is a pass of an operating point or a DC sweep point: no charges, no companions,
// no reversal hold; with Predict a sweep point's first (extrapolated) pass.
constexpr int kDcPass = -2;
//
// Simple is a device of level 1 without body effect, junction capacitances, series or
// shunt conductances, with a gate capacitance (MosfetInstance::simple): those tests are
// then constants.
template <int Kind, bool Predict, bool Simple>
[[gnu::always_inline]] inline void LoadMosfet(MosfetInstance& m, int s, MosPass& pass) {
    constexpr bool kDc = Kind == kDcPass;
    constexpr bool kModes = Kind != kAnyPass;  // the pass's modes are constants
    constexpr bool kFixed = kModes && !kDc;     // a transient pass of a known formula
    constexpr bool kIteration = kModes && !Predict;
    static_assert(!Predict || kModes);
    const int init_mode = kIteration ? kInitFloat : Predict ? kInitPredict : pass.init_mode;
    const bool new_time_point = Predict || (!kModes && pass.new_time_point);
    const bool op_phase = kDc || (!kModes && pass.op_phase);
    const bool try_bypass = !Predict && MosfetMayBypass(pass.bypass, m);
    const bool transient = kFixed || (!kDc && pass.transient);
    const bool charges = kFixed || (!kDc && pass.charges);
    const bool bypass_capacitances = kFixed || (!kDc && pass.bypass_capacitances);
    const bool doubled_halves = !kModes && pass.doubled_halves;
    const bool integrate_junctions = kFixed || (!kDc && pass.integrate_junctions);
    const bool gate_companions = kFixed || (!kDc && pass.gate_companions);
    const ChargeFormula& f = pass.integration;
    const bool usable = kFixed || f.Usable();
    const auto derivative = [&f](const double* q, const double* i) {
        if constexpr (Kind == ChargeFormula::kTrapezoidal1) return f.ag[0] * q[0] + f.ag[1] * q[1];
        else if constexpr (Kind == ChargeFormula::kTrapezoidal2) return f.ag[0] * (q[0] - q[1]) - f.ag[1] * i[1];
        else return f.Derivative(q, i);
    };

    Mos123Values& e = Level123(m).m123;
    const bool junction_charges = !Simple && m.junction_charges;
    const double p = m.polarity;
    double* sv = pass.q;
    double* sd = pass.dq;
    const int G = m.gate_i, D = m.drain_i, S = m.source_i, B = m.bulk_i;
    m.limited = 0;
    bool bypassed = false;

    double vbs, vgs, vds;
    bool predicted_path = true;  // the voltages went through the guards, bypass and limiting
    // The first time point has no two accepted points to extrapolate from: it starts from
    // the operating point, whose junction charges become the charge history.
    const double r = init_mode == kInitTransient ? 0.0 : pass.r;
    if (init_mode == kInitSmallSignal) {
        vbs = m.vbs, vgs = m.vgs, vds = m.vds;
    } else if (new_time_point) {
        m.vbs = m.vbs1, m.vgs = m.vgs1, m.vds = m.vds1;
        m.vbd = m.vbs1 - m.vds1;
        // The reversal hold damps vds swinging about 0 from one solution to the next. A
        // sign that the step's first solution gives against this extrapolation is no such
        // swing (the extrapolation overshoots 0 wherever vds comes to rest near it), and
        // holding it would cost the step an iteration: it is taken at once.
        m.flipCount = 1;
        vbs = (1 + r) * m.vbs1 - r * m.vbs2;
        vgs = (1 + r) * m.vgs1 - r * m.vgs2;
        vds = (1 + r) * m.vds1 - r * m.vds2;
    } else if (init_mode == kInitFloat || (init_mode == kInitFix && !m.off)) {
        const double* solution = pass.solution;
        // A bulk on its source has vbs = p * 0, a zero, which the range guard makes 1e-10.
        vbs = B == S ? 1e-10 : p * (solution[B] - solution[S]);
        vgs = p * (solution[G] - solution[S]);
        vds = p * (solution[D] - solution[S]);
        if (!op_phase) {
            // A change of the sign of vds is held back for one iteration.
            if (vds * m.vds >= 0 || m.flipCount > 0) {
                m.flipCount = 0;
            } else {
                vbs = m.vbs, vgs = m.vgs, vds = m.vds;
                ++m.flipCount;
            }
        }
    } else {
        predicted_path = false;
        vbs = vgs = vds = 0;
        if (init_mode == kInitJunction && !m.off) {
            vds = p * m.InitialVds(), vgs = p * m.InitialVgs(), vbs = p * m.InitialVbs();
            if (vds == 0 && vgs == 0 && vbs == 0 &&
                (transient || AnalysisSubMode == kSubModeOperatingPoint || AnalysisSubMode == kSubModeDcSweep ||
                 !UseInitialConditions)) {
                vbs = -1;
                vgs = p * m.tVto;
                vds = 0;
            }
        }
    }

    // Whether the convergence tests below are read: not in a predicted pass, unless the
    // solve's iteration limit ends it there (its record of what failed is then the report).
    const bool judged = init_mode != kInitPredict || pass.predicted_pass_judged;
    double cdhat = 0, cbhat = 0;
    double rounding_bd = 0, rounding_bs = 0;  // of the integrated junction charges' currents
    if (predicted_path) {
        GuardRanges(vbs, vgs, vds);
        double vbd = vbs - vds, vgd = vgs - vds;
        const double stored_vgd = m.vgs - m.vds;
        const double delvbs = vbs - m.vbs, delvbd = vbd - m.vbd, delvgs = vgs - m.vgs, delvds = vds - m.vds;
        const double delvgd = vgd - stored_vgd;
        if (judged || try_bypass) {
            if (m.mode >= 0)
                cdhat = m.cd - m.gbd * delvbd + m.gmbs * delvbs + m.gm * delvgs + m.gds * delvds;
            else  // exchanged: the channel current follows vbd through gmbs as the junction's does
                cdhat = m.cd - (m.gbd + m.gmbs) * delvbd - m.gm * delvgd + m.gds * delvds;
            cbhat = m.cbs + m.cbd + m.gbd * delvbd + m.gbs * delvbs;
        }

        if (try_bypass && BypassLeavesHistory(pass.bypass, delvgs, delvds, delvbs)) {
            const double t = pass.bypass_tol, abstol = pass.abstol, vntol = pass.vntol;
            const double cb = m.cbs + m.cbd;
            bypassed = std::fabs(cbhat - cb) < (std::max(std::fabs(cbhat), std::fabs(cb)) + abstol) * t &&
                       std::fabs(delvbs) < t * std::max(std::fabs(vbs), std::fabs(m.vbs)) + vntol &&
                       std::fabs(delvbd) < t * std::max(std::fabs(vbd), std::fabs(m.vbd)) + vntol &&
                       std::fabs(delvgs) < t * std::max(std::fabs(vgs), std::fabs(m.vgs)) + vntol &&
                       std::fabs(delvds) < t * std::max(std::fabs(vds), std::fabs(m.vds)) + vntol &&
                       std::fabs(cdhat - m.cd) < t * std::max(std::fabs(cdhat), std::fabs(m.cd)) + abstol;
        }
        if (!bypassed) {
            const double von = p * m.von, vgs_in = vgs, vds_in = vds;
            if (m.vds >= 0) {
                vgs = LimitFetVoltage(vgs, m.vgs, von);
                vds = LimitVds(vgs - vgd, m.vds);
                vgd = vgs - vds;
            } else {
                vgd = LimitFetVoltage(vgd, stored_vgd, von);
                vds = -LimitVds(-(vgs - vgd), -m.vds);
                vgs = vgd + vds;
            }
            int limited = 0;
            if (vds >= 0) {
                vbs = LimitJunctionVoltage(vbs, m.vbs, m.NVt, m.vcritS, &limited);
            } else {
                vbd = LimitJunctionVoltage(vbd, m.vbd, m.NVt, m.vcritD, &limited);
                vbs = vbd + vds;
            }
            if (judged) m.limited = limited | FetLimitingMoved(vgs, vgs_in, vds, vds_in);
        }
    }

    double cdrain;
    double vbd, vgd, vgb;
    if (bypassed) {
        vbs = m.vbs, vgs = m.vgs, vds = m.vds, vbd = m.vbd;
        vgd = vgs - vds;
        vgb = vgs - vbs;
        cdrain = m.mode * (m.cd + m.cbd);
        if (bypass_capacitances) {
            m.capgs = e.capgs + e.capgs_prev + m.CGSOVL;
            m.capgd = e.capgd + e.capgd_prev + m.CGDOVL;
            m.capgb = e.capgb + e.capgb_prev + m.CGBOVL;
        }
    } else {
        vbd = vbs - vds, vgd = vgs - vds, vgb = vgs - vbs;
        // The depletion parts of the junction charges come first: around the call of a
        // power not kept the load saves every value it holds in a register, and here it
        // holds few (in the AVX-512 build, a level-2 ring's run and a NAND chain's about
        // 2 % faster). Their transit-time parts follow the junction currents; a charge is
        // the depletion part plus the transit part either way.
        const bool junction_depletion = charges && junction_charges;
        if (junction_depletion) {
            const double* x = ModelReals(*m.model);
            const double pb = x[kMosPb], mj = x[kMosMj], mjsw = x[kMosMjsw];
            Mos123Instance& r = Level123(m);
            Mos123JunctionCharges& memos = r.j123 ? *r.j123 : MakeJunctionCharges(r);
            const Mos123JunctionShape& j = *memos.shape;
            JunctionSideDepletion(vbd, m.Cbd, m.Cbdsw, j.drain_charged, j.f2d, j.f3d, j.f4d, j, pb, mj, mjsw,
                                  memos.drain_power, sv[s + 12], m.capbd);
            JunctionSideDepletion(vbs, m.Cbs, m.Cbssw, j.source_charged, j.f2s, j.f3s, j.f4s, j, pb, mj, mjsw,
                                  memos.source_power, sv[s + 16], m.capbs);
        }
        BulkJunction(vbs, m.IsS, m.NVt, e.source_g0, pass.gmin, e.source_exp, m.cbs, m.gbs);
        BulkJunction(vbd, m.IsD, m.NVt, e.drain_g0, pass.gmin, e.drain_exp, m.cbd, m.gbd);
        m.mode = vds >= 0 ? 1 : -1;
        // Each kernel takes voltages of its own: level 1's, inlined, then stay in registers.
        const double vds_mode = vds * m.mode;
        const int level = Simple ? 1 : m.level;
        if (level == 2) cdrain = EvaluateMos2Current(m, {vgs, vgd, vbs, vbd, vds_mode});
        else if (level == 3) cdrain = EvaluateMos3Current(m, {vgs, vgd, vbs, vbd, vds_mode});
        else cdrain = EvaluateMos1Current<Simple>(m, {vgs, vgd, vbs, vbd, vds_mode});
        m.cd = m.mode * cdrain - m.cbd;

        if (charges) {
            if (junction_depletion) {
                const double tt = ModelReals(*m.model)[kMosTt];
                const Mos123JunctionShape& j = *Level123(m).j123->shape;
                AddJunctionTransit(j.drain_charged, tt, m.cbd, m.gbd, sv[s + 12], m.capbd);
                AddJunctionTransit(j.source_charged, tt, m.cbs, m.gbs, sv[s + 16], m.capbs);
            } else if (!kFixed || !m.junction_states_zero) {
                // Without junction capacitances these stay zeros until the next
                // temperature update: a transient step writes them once.
                sv[s + 12] = sv[s + 16] = 0;
                m.capbd = m.capbs = 0;
                if constexpr (kFixed) sd[s + 12] = sd[s + 16] = 0, m.junction_states_zero = true;
            }
            if (integrate_junctions && !junction_charges) {
                // Charges that are zeros at every level have derivatives of zero: the
                // junctions' conductances and currents stay as they are.
                if constexpr (!kFixed) {
                    if (init_mode == kInitTransient)
                        for (int k = 1; k <= 3; ++k) sv[s + 12 + k] = sv[s + 16 + k] = 0;
                    if (usable) sd[s + 12] = sd[s + 16] = 0;
                }
            } else if (integrate_junctions) {
                if (init_mode == kInitTransient)
                    for (int k = 1; k <= 3; ++k) sv[s + 12 + k] = sv[s + 12], sv[s + 16 + k] = sv[s + 16];
                double geq = 0;
                if (usable) sd[s + 12] = derivative(sv + s + 12, sd + s + 12), geq = f.ag[0] * m.capbd;
                m.gbd += geq;
                m.cbd += sd[s + 12];
                m.cd -= sd[s + 12];
                geq = 0;
                if (usable) sd[s + 16] = derivative(sv + s + 16, sd + s + 16), geq = f.ag[0] * m.capbs;
                m.gbs += geq;
                m.cbs += sd[s + 16];
                if (judged) {
                    rounding_bd = ChargeRoundingCurrent(sv[s + 12]);
                    rounding_bs = ChargeRoundingCurrent(sv[s + 16]);
                }
            }

            MeyerHalfValues h = {0, 0, 0};
            if (Simple || e.OxideCap > 0) {
                const double von = p * m.von, vdsat = p * m.vdsat;
                // Halves and doubles are exact, and 1.5 phi is taken as the update took it: the
                // record keeps only the third, whose division is the one that costs.
                const MeyerConstants k = {e.tPhi,     e.tPhi / 2,     2 * e.tPhi, 1.5 * e.tPhi,
                                          e.OxideCap, e.OxideCap / 2, e.cox_third};
                if (m.mode > 0) {
                    h = MeyerHalvesOf(vgs, vgd, von, vdsat, k);
                } else {
                    h = MeyerHalvesOf(vgd, vgs, von, vdsat, k);
                    std::swap(h.capgs, h.capgd);
                }
            }
            e.capgs = h.capgs, e.capgd = h.capgd, e.capgb = h.capgb;
            const double capgs = doubled_halves ? 2 * h.capgs + m.CGSOVL : h.capgs + e.capgs_prev + m.CGSOVL;
            const double capgd = doubled_halves ? 2 * h.capgd + m.CGDOVL : h.capgd + e.capgd_prev + m.CGDOVL;
            const double capgb = doubled_halves ? 2 * h.capgb + m.CGBOVL : h.capgb + e.capgb_prev + m.CGBOVL;
            m.capgs = capgs, m.capgd = capgd, m.capgb = capgb;
            if (new_time_point) {
                for (int k : {0, 4, 8}) sv[s + k] = (1 + r) * sv[s + k + 1] - r * sv[s + k + 2];
            } else if (transient) {
                sv[s] = (vgs - m.vgs1) * capgs + sv[s + 1];
                sv[s + 4] = (vgd - (m.vgs1 - m.vds1)) * capgd + sv[s + 5];
                sv[s + 8] = (vgb - (m.vgs1 - m.vbs1)) * capgb + sv[s + 9];
            } else {
                sv[s] = vgs * capgs;
                sv[s + 4] = vgd * capgd;
                sv[s + 8] = vgb * capgb;
            }
        }
    }

    // Gate charge companions.
    double gcgs = 0, gcgd = 0, gcgb = 0, ceqgs = 0, ceqgd = 0, ceqgb = 0;
    if (gate_companions) {
        const double ag0 = f.ag[0];
        const auto companion = [&](double cap, double v, int k, double& g, double& ceq) {
            const double q = sv[s + k];
            if (usable) {
                const double i = derivative(sv + s + k, sd + s + k);
                sd[s + k] = i;
                g = ag0 * cap;
                ceq = i - ag0 * q;
            } else if (cap == 0) {
                sd[s + k] = 0;
            }
            ceq = ceq - g * v + ag0 * q;
        };
        companion(m.capgs, vgs, 0, gcgs, ceqgs);
        companion(m.capgd, vgd, 4, gcgd, ceqgd);
        companion(m.capgb, vgb, 8, gcgb, ceqgb);
    }
    if (init_mode == kInitTransient)
        for (int k : {0, 4, 8})
            for (int level = 1; level <= 3; ++level) sd[s + k + level] = sd[s + k];

    // Companion currents and the right-hand side.
    const double gm = m.gm, gds = m.gds, gmbs = m.gmbs, gbd = m.gbd, gbs = m.gbs;
    const double ceqbs = p * (m.cbs - gbs * vbs);
    const double ceqbd = p * (m.cbd - gbd * vbd);
    const bool normal = m.mode > 0;
    const double xnrm = normal ? 1 : 0, xrev = normal ? 0 : 1;
    const double cdreq = normal ? p * (cdrain - gds * vds - gm * vgs - gmbs * vbs)
                                : -p * (cdrain + gds * vds - gm * vgd - gmbs * vbd);
    // The right-hand side's ground entry is cleared after the loads: a device with source
    // and bulk at ground leaves it alone.
    const bool grounded = S == 0 && B == 0;
    double* rhs = pass.rhs;
    rhs[G] -= p * (ceqgs + ceqgb + ceqgd);
    if (!grounded) rhs[B] -= ceqbs + ceqbd - p * ceqgb;
    rhs[D] += ceqbd - cdreq + p * ceqgd;
    if (!grounded) rhs[S] += cdreq + ceqbs + p * ceqgs;

    // The series and shunt conductances are read only by a device that has them.
    const bool series = !Simple && m.stamps == MosStamps::kAll;
    switch (m.stamps) {
    case MosStamps::kPlainGrounded:
        StampMosfet<MosStamps::kPlainGrounded, kDc>({gm, gds, gmbs, gbd, gbs, gcgs, gcgd, gcgb, 0, 0, 0, 0, 0, xnrm, xrev});
        break;
    case MosStamps::kPlain:
        StampMosfet<MosStamps::kPlain, kDc>({gm, gds, gmbs, gbd, gbs, gcgs, gcgd, gcgb, 0, 0, 0, 0, 0, xnrm, xrev});
        break;
    case MosStamps::kPlainBulkOnSource:
        StampMosfet<MosStamps::kPlainBulkOnSource, kDc>(
            {gm, gds, gmbs, gbd, gbs, gcgs, gcgd, gcgb, 0, 0, 0, 0, 0, xnrm, xrev});
        break;
    default:
        if constexpr (Simple) break;
        StampMosfet<MosStamps::kAll>({gm, gds, gmbs, gbd, gbs, gcgs, gcgd, gcgb, m.grds, m.gdrain, m.gsource, m.ggate,
                                      m.gbulk, xnrm, xrev});
        break;
    }

    if (!bypassed) {
        // Convergence: a device set without prediction has nothing to compare with. One set
        // from its starting values has not settled, OFF or not: the engine then goes on with
        // the pass that holds OFF devices at zero, so that OFF can pick a circuit's state.
        if (init_mode == kInitJunction) {
            ++NonConvergedCount;
            RecordNonConvergentDevice(&m, kNcMosfetPn, 0);
        } else if (judged && predicted_path && !(m.off && (init_mode == kInitFix || init_mode == kInitSmallSignal))) {
            const double reltol = pass.reltol, abstol = pass.abstol;
            const double cb = m.cbs + m.cbd;
            if (m.limited) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&m, kNcMosfetPn, 0);
            } else if (std::fabs(cdhat - m.cd) >=
                       reltol * std::max(std::fabs(cdhat), std::fabs(m.cd)) + abstol + rounding_bd) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&m, kNcMosfetId, cdhat);
            } else if (std::fabs(cbhat - cb) >
                       reltol * std::max(std::fabs(cbhat), std::fabs(cb)) + abstol + rounding_bd + rounding_bs) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&m, kNcMosfetIb, cbhat);
            } else if (pass.first_solve && (Simple || e.OxideCap > 0 || !pass.transient) &&
                       !(VoltageConverged(vgs, m.vgs) && VoltageConverged(vds, m.vds) &&
                         VoltageConverged(vbs, m.vbs))) {
                // The step's first solve came from the predictor's companions, and the
                // tests above check the channel and the junctions against it, not the
                // gate charges: their Meyer halves move with the voltages, which the
                // companions leave out. Where the solve moved the voltages off the
                // predicted ones, one more solve takes them in (its node test then
                // judges the point); a gate charge has no code of its own. A DC sweep
                // point's first solve is accepted without a node test too: where the
                // extrapolation missed a knee of the curve, the current tests alone let
                // the output stand millivolts off the point's solution.
                ++NonConvergedCount;
            }
        }
        m.vbs = vbs, m.vgs = vgs, m.vds = vds, m.vbd = vbd;

        // Without series or shunt conductances their terms below are zeros, which leave
        // the sums as they are.
        const double grds = series ? m.grds : 0.0;
        // A DC pass integrates no charges: their derivatives are the zeros the run's start
        // wrote, not read (a read would make the pages a DC sweep gave back present again).
        const bool no_charges = kDc || (!kModes && op_phase && !pass.transient && !charges && !integrate_junctions &&
                                        !gate_companions);
        const double cqgs = no_charges ? 0.0 : sd[s], cqgd = no_charges ? 0.0 : sd[s + 4],
                     cqgb = no_charges ? 0.0 : sd[s + 8];
        // A transient step without junction capacitances has left their derivatives zeros.
        const bool junction_zeros = no_charges || (kFixed && !junction_charges);
        const double cqbd = junction_zeros ? 0.0 : sd[s + 12], cqbs = junction_zeros ? 0.0 : sd[s + 16];
        const double ig = p * (cqgs + cqgb + cqgd);
        const double id = p * (series ? m.cd - cqgd + grds * vds : m.cd - cqgd);
        const double ib = p * (m.cbd + m.cbs - cqgb);
        const double is = -ig - id - ib;
        m.Ig = ig, m.Id = m.ID = id, m.Ib = ib, m.Is = is;
        // Zero times the guarded (finite) vds squared adds nothing to the channel's term.
        const double channel_pd = std::fabs(vds * cdrain);
        double pd = (series ? grds * vds * vds + channel_pd : channel_pd) + std::fabs((m.cbs - cqbs) * vbs) +
                    std::fabs((m.cbd - cqbd) * vbd);
        if (series) {
            if (m.gdrain != 0) pd += id * id / m.gdrain;
            if (m.gsource != 0) pd += is * is / m.gsource;
            if (m.ggate != 0) pd += ig * ig / m.ggate;
            if (m.gbulk != 0) pd += ib * ib / m.gbulk;
        }
        m.power_dissipated = pd;
        m.power_stored = vgs * cqgs + vgd * cqgd + vgb * cqgb + vbs * cqbs + vbd * cqbd;
        if (pd > 0.1) m.region = kRegionHot;
    }
    pass.power_dissipated += std::fabs(m.power_dissipated);
    pass.power_stored += m.power_stored;
}

template <int Kind, bool Predict = false>
[[gnu::always_inline]] inline void LoadMosfetList(MosPass& pass, PendingShift shift = PendingShift::kNone) {
    constexpr bool kIteration = Kind != kAnyPass && Kind != kDcPass && !Predict;
    int s = first_mosfet_state;
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (!kIteration && shift != PendingShift::kNone) ShiftLevel123History(*m, shift == PendingShift::kTransient);
        if (m->simple) LoadMosfet<Kind, Predict, true>(*m, s, pass);
        else if (m->level <= 3) LoadMosfet<Kind, Predict, false>(*m, s, pass);
        s += kMosfetBlockGroups * kHistorySlots;
    }
}

// The DC passes' walks, each a function of its own: inlined into the walk of every pass,
// they would share its register allocation, made for the transient's larger loads.
OB7_AVX512_CLONES [[gnu::noinline]] void LoadDcIteration(MosPass& pass, PendingShift shift) {
    LoadMosfetList<kDcPass>(pass, shift);
}
OB7_AVX512_CLONES [[gnu::noinline]] void LoadDcPrediction(MosPass& pass, PendingShift shift) {
    LoadMosfetList<kDcPass, true>(pass, shift);
}
// The walk of every other pass (an operating point's first modes, a transient's first
// point): apart from the transient's walks, so that a run without a transient touches
// few pages of them.
OB7_AVX512_CLONES [[gnu::noinline]] void LoadAnyPass(MosPass& pass, PendingShift shift) {
    LoadMosfetList<kAnyPass>(pass, shift);
}

// AVX2 and AVX-512 builds of the load beside the plain one: the three-operand forms save
// about a tenth of the load's instructions, and AVX-512's 32 vector registers keep more of
// its values out of the stack (a level-1 NAND chain's run about 2 % faster). Everything
// the load calls on its ordinary paths is inlined into it.
OB7_AVX512_CLONES [[gnu::noinline]] int LoadLevel123Mosfets() {
    MosPass pass = ReadMosPass();
    const bool transient_step = !pass.op_phase && pass.transient && pass.charges && pass.bypass_capacitances &&
                                !pass.doubled_halves && pass.integrate_junctions && pass.gate_companions;
    const bool iteration = transient_step && pass.init_mode == kInitFloat && !pass.new_time_point;
    const bool predict = transient_step && pass.init_mode == kInitPredict && pass.new_time_point && pass.bypass == MosfetBypass::kNever;
    // A DC pass: the modes that leave out charges and companions, in an ordinary
    // iteration or a sweep point's first (extrapolated) pass.
    const bool dc_pass = pass.op_phase && !pass.transient && !pass.charges && !pass.bypass_capacitances &&
                         !pass.doubled_halves && !pass.integrate_junctions && !pass.gate_companions;
    const bool dc_iteration = dc_pass && pass.init_mode == kInitFloat && !pass.new_time_point;
    const bool dc_predict = dc_pass && pass.init_mode == kInitPredict && pass.new_time_point &&
                            pass.bypass == MosfetBypass::kNever;
    const int kind = pass.integration.kind;
    const bool trap2 = kind == ChargeFormula::kTrapezoidal2, trap1 = kind == ChargeFormula::kTrapezoidal1;
    // An iteration's own list walk has no shift to make: one left pending (never the
    // case after a new point's first load) is made first.
    if (iteration && (trap1 || trap2)) FlushMosfetHistoryShift();
    const PendingShift shift = std::exchange(pending_shift, PendingShift::kNone);
    if (iteration && trap2) LoadMosfetList<ChargeFormula::kTrapezoidal2>(pass);
    else if (iteration && trap1) LoadMosfetList<ChargeFormula::kTrapezoidal1>(pass);
    else if (predict && trap2) LoadMosfetList<ChargeFormula::kTrapezoidal2, true>(pass, shift);
    else if (predict && trap1) LoadMosfetList<ChargeFormula::kTrapezoidal1, true>(pass, shift);
    else if (dc_iteration) LoadDcIteration(pass, shift);
    else if (dc_predict) LoadDcPrediction(pass, shift);
    else LoadAnyPass(pass, shift);
    Run.power_dissipated = pass.power_dissipated;
    Run.power_stored = pass.power_stored;
    return 0;
}

}  // namespace

// The test apart from the load: a circuit of other levels alone (BSIM3, level 4/5) then
// touches none of the load's large code, whose first page would map a window of its own.
int LoadMosfets() { return level123_count == 0 ? 0 : LoadLevel123Mosfets(); }

void ShiftMosfetVoltageHistory() {
    const bool transient = AnalysisKind == 0;
    // A shift already pending comes first: the two do not fold into one.
    FlushMosfetHistoryShift();
    // Other levels read their history in their own loads: their records shift now.
    if (level123_count == 0 || level123_count != DeviceListTable[kMosfetList].count) {
        ShiftEveryRecord(transient);
        return;
    }
    pending_shift = transient ? PendingShift::kTransient : PendingShift::kVoltages;
}

const DeviceKindHandler kMosfetKind = {LoadStage::Mosfets, 0, SetupMosfets, LoadMosfets};

void RegisterMosfetKind() {
    RegisterDeviceKind(&kMosfetKind);
    RegisterMos123Passes();
}

// --- AC and noise -------------------------------------------------------------------------
namespace {
// Meyer capacitances and the conductances of the operating point, in their fixed order.
// The capacitances alone vary with frequency, so the Varying part is replayed.
int AcStampMosfet(void* device) {
    const MosfetInstance& m = *static_cast<const MosfetInstance*>(device);
    const Mos123Values& e = Level123(m).m123;
    const int G = m.gate, D = m.drain, S = m.source, B = m.bulk;
    const int Gp = m.gate_i, Dp = m.drain_i, Sp = m.source_i, Bp = m.bulk_i;
    const double xnrm = m.mode >= 0 ? 1 : 0, xrev = 1 - xnrm, xd = xnrm - xrev;
    // The imaginary entries are capacitances, stamped as omega C.
    const double xgs = 2 * e.capgs + m.CGSOVL, xgd = 2 * e.capgd + m.CGDOVL;
    const double xgb = 2 * e.capgb + m.CGBOVL;
    const double xbd = m.capbd, xbs = m.capbs;
    const double gm = m.gm, gds = m.gds, gmbs = m.gmbs, gbd = m.gbd, gbs = m.gbs;
    const double gg = m.ggate, gdpr = m.gdrain, gspr = m.gsource, gb = m.gbulk;
    struct Entry {
        int row, col;
        double value;
        bool imaginary;
    };
    const Entry entries[] = {
        {Gp, Gp, xgs + xgd + xgb, true}, {Bp, Bp, xgb + xbd + xbs, true}, {Dp, Dp, xgd + xbd, true},
        {Sp, Sp, xgs + xbs, true},
        {Gp, Bp, -xgb, true}, {Gp, Dp, -xgd, true}, {Gp, Sp, -xgs, true}, {Bp, Gp, -xgb, true},
        {Bp, Dp, -xbd, true}, {Bp, Sp, -xbs, true}, {Dp, Gp, -xgd, true}, {Dp, Bp, -xbd, true},
        {Sp, Gp, -xgs, true}, {Sp, Bp, -xbs, true},
        {G, G, gg, false}, {Gp, Gp, gg, false}, {G, Gp, -gg, false}, {Gp, G, -gg, false}, {D, D, gdpr, false},
        {S, S, gspr, false},
        {Bp, Bp, gbd + gbs + gb, false}, {Bp, B, -gb, false}, {B, Bp, -gb, false}, {B, B, gb, false},
        {Dp, Dp, gdpr + gds + gbd + xrev * (gm + gmbs), false}, {Sp, Sp, gspr + gds + gbs + xnrm * (gm + gmbs), false},
        {D, Dp, -gdpr, false}, {S, Sp, -gspr, false}, {Bp, Dp, -gbd, false}, {Bp, Sp, -gbs, false},
        {Dp, D, -gdpr, false},
        {Dp, Gp, xd * gm, false}, {Dp, Bp, xd * gmbs - gbd, false}, {Dp, Sp, -gds - xnrm * (gm + gmbs), false},
        {Sp, Gp, -xd * gm, false}, {Sp, S, -gspr, false}, {Sp, Bp, -xd * gmbs - gbs, false},
        {Sp, Dp, -gds - xrev * (gm + gmbs), false},
    };
    // The conductances go to the constant part of the AC matrix, the susceptances to the
    // part that varies with frequency.
    for (const Entry& en : entries) {
        if (!AcStampsPart(en.imaginary)) continue;
        const int error = en.imaginary ? AcAddCapacitive(en.row, en.col, en.value) : AcAddReal(en.row, en.col, en.value);
        if (error) return error;
    }
    return 0;
}
}  // namespace

int AcLoadMosfets() {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList))
        if (m->level < 4)
            if (int error = AcStampMosfet(m)) return error;
    return 0;
}

int ComputeMosfetAcCurrents() {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (m->level >= 4) continue;
        const int rows[4] = {m->drain, m->gate, m->source, m->bulk};
        if (int error = CaptureAcRowCurrents(AcStampMosfet, m, rows, 4, m->Extras().ac_currents)) return error;
    }
    return 0;
}

// Thermal noise of the four series conductances and the channel, with flicker noise by
// the model's noise level (NLEV, 2 when not given).
int AddMosfetNoiseSources(double f) {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (m->level >= 4) continue;
        const double* x = ModelReals(*m->model);
        const double T = x[kMosDeviceTemp] + kZeroCelsius;
        const double t = std::sqrt(4 * kNoiseBoltzmann * T);
        AddNoiseSource(m->drain_i, m->drain, std::sqrt(m->gdrain) * t);
        AddNoiseSource(m->source_i, m->source, std::sqrt(m->gsource) * t);
        AddNoiseSource(m->gate_i, m->gate, std::sqrt(m->ggate) * t);
        AddNoiseSource(m->bulk_i, m->bulk, std::sqrt(m->gbulk) * t);
        const int nlev = IsGiven(x[kMosNlev]) ? static_cast<int>(x[kMosNlev]) : 2;
        double thermal = 8.0 / 3.0 * kNoiseBoltzmann * T * std::fabs(m->gm);
        if (nlev == 3) {
            const double vds = m->vds, vdsat = m->vdsat;
            const double alpha = std::fabs(vds) <= std::fabs(vdsat) && vdsat != 0 ? 1 - std::fabs(vds / vdsat) : 0;
            thermal = std::fabs((m->vgs - m->von) * Level123(*m).m123.Beta) * (1 + alpha + alpha * alpha) / (1 + alpha) *
                      (8.0 / 3.0) * kNoiseBoltzmann * T * x[kMosGdsnoi];
        }
        const double af = x[kMosAf], id = std::fabs(m->cd);
        const double area = nlev == 0 ? m->Leff * m->Leff : m->Weff * m->Leff;
        const double flicker_x = nlev <= 1 ? FlickerPower(id, af) : m->gm * m->gm;
        const double exponent = nlev <= 1 ? 1.0 : af;
        const double cox = x[kMosTox];
        const double coefficient = cox > 0 && area > 0 ? x[kMosKf] / (cox * area) : 0.0;
        AddShotFlickerNoise(m->drain_i, m->source_i, thermal, coefficient, flicker_x, f, exponent);
    }
    return 0;
}

const AcKindHandler kMosfetAcKind{AcStage::Mosfets, 0, AcLoadMosfets, AcCurrentRank::Mosfets,
                                  ComputeMosfetAcCurrents, NoiseRank::Mosfets, AddMosfetNoiseSources, true};

}  // namespace ob7
