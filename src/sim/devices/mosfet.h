#pragma once
// The MOSFET record shared by every level (device list 36), the model slots of the
// level-1-to-3 types (NMOS, PMOS) and the routines of those three levels: model and
// instance preparation (mosfet_level123_prep.cpp), set-up and load
// (mosfet_level123.cpp), and the level-2 and level-3 channel kernels.

#include <array>
#include <bit>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>

#include "sim/devices/diode.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

struct DeviceKindHandler;
struct AcKindHandler;
struct ModelParams;
struct Bsim3Values;

// Slots of the level-1-to-3 model values: the 58 parameters, then six derived values.
enum Mos123Slot : int {
    kMosLevel, kMosVto, kMosKp, kMosL, kMosW, kMosGamma, kMosPhi, kMosLambda, kMosRd, kMosRs,
    kMosCbd, kMosCbs, kMosIs, kMosPb, kMosCgso, kMosCgdo, kMosCgbo, kMosRsh, kMosCj, kMosMj,
    kMosCjsw, kMosMjsw, kMosJs, kMosTox, kMosNsub, kMosNss, kMosNfs, kMosTpg, kMosXj, kMosLd,
    kMosWd, kMosUo, kMosUcrit, kMosUexp, kMosUtra, kMosVmax, kMosNeff, kMosXqc, kMosKf, kMosAf,
    kMosFc, kMosDelta, kMosTheta, kMosEta, kMosKappa, kMosRg, kMosRb, kMosRds, kMosJssw, kMosN,
    kMosPbsw, kMosTt, kMosNlev, kMosGdsnoi, kMosTMeasured, kMosTAbs, kMosTRelGlobal, kMosTRelLocal,
    // derived
    kMosDeviceTemp, kMosVt, kMosPolarity, kMosUnused, kMosThresholdOffset, kMosDepletionFactor,
    kMos123SlotCount
};

// A depletion junction side's charge and capacitance below the knee (bottom and sidewall
// together, without the transit-time terms) at its last two voltages: a junction often
// sits at the same voltage iteration after iteration, as one whose bulk is tied to its
// source does at the range guard's 1e-10 V, away from it only in a time point's
// extrapolated first iteration. The keys start as NaN, equal to nothing; each temperature
// update, which fixes the gradings, PB and the capacitances, clears them.
struct JunctionMemo {
    struct Entry {
        double v = std::numeric_limits<double>::quiet_NaN();
        double q = 0, cap = 0;
    };
    Entry last, before;
};

// How a junction grading's powers are taken below the knee: one square root for one half;
// one power for the others but 0 and 1, which take the general forms.
enum class GradingForm : uint8_t { kRoot, kPower, kOther };
inline GradingForm FormOfGrading(double grading) {
    if (grading == 0.5) return GradingForm::kRoot;
    return grading != 0 && grading != 1 ? GradingForm::kPower : GradingForm::kOther;
}

// A bulk junction's terms at the last two forward voltages v, with x = v / NVt clamped:
// Is * e^x / NVt and Is * (e^x - 1). Two, because a bulk tied to its source sits at the
// range guard's 1e-10 V in every iteration but the first of a time point, whose
// extrapolated voltage differs from it in the last bits. Valid for one temperature
// update's Is and NVt, which clears it.
struct BulkJunctionMemo {
    struct Entry {
        double v = std::numeric_limits<double>::quiet_NaN();
        double g = 0, i = 0;
    };
    Entry last, before;
};

// The level-1 body effect at the last bulk voltage vbx: sqrt(tPhi - vbx) (or its linear
// continuation above 0) and GAMMA over twice it. Cleared by the temperature update.
struct BodyEffectMemo {
    double vbx = std::numeric_limits<double>::quiet_NaN();
    double sarg = 0, arg = 0;
};

// Level 2's source-side threshold roots at the last vbs, which a bulk on its source keeps
// at the range guard's value: sqrt(phi - vbs) as continued into forward bias and, for a
// short channel, the root of its share of the depletion charge. Once a channel that may
// conduct has taken them, also the dual forms (value, then the partial by vbs) of the
// terms that follow from them: functions of vbs alone, whose quotients, roots and products
// would otherwise be taken again at every evaluation. Cleared with the kernel's constants
// after each temperature update.
struct Mos2SourceRoots {
    double vbs = std::numeric_limits<double>::quiet_NaN();
    double sarg = 0, args = 0;
    bool duals = false;
    double sarg_dual[2] = {}, sarg_cubed[2] = {};
    double source_share[2] = {};  // 1 less the source junction's share of the depletion charge
    // With weak inversion: the source root's slope by vbs, and that over the share's root.
    double sarg_slope[2] = {}, sarg_slope_over_args[2] = {};
    // The last velocity-saturation root and its partials by the kernel's vgs, vds and vbs:
    // the next search starts from it moved along them, where the record's vdsat is still
    // that root.
    double root = std::numeric_limits<double>::quiet_NaN();
    double root_slopes[3] = {};
};

// Level 3's terms of the threshold that are functions of vbs alone, at the last vbs: the
// depletion charge over Cox in plain numbers and, once a channel that may conduct has
// taken them, the dual forms (value, then the partials by vgs, vds and vbs) of that
// charge, of 1 + the body factor and its half, and of the subthreshold slope. Cleared with
// the kernel's constants after each temperature update.
struct Mos3BodyTerms {
    double vbs = std::numeric_limits<double>::quiet_NaN();
    double qbonco = 0;
    bool plain = false, duals = false;
    double qbonco_dual[4] = {}, body_dual[4] = {}, half_body_dual[4] = {}, slope_dual[4] = {};
};

// Values of levels 1 to 3 beside the common record that every evaluation reads.
struct Mos123Values {
    double capgs = 0, capgs_prev = 0;  // halves of the Meyer gate capacitances
    double capgd = 0, capgd_prev = 0;
    double capgb = 0, capgb_prev = 0;
    double tVbi = 0, tPhi = 0;
    double OxideCap = 0;
    double Beta = 0;
    // OxideCap / 3 for the Meyer capacitances (their other fractions of phi and OxideCap
    // the load takes itself: a thousand-device chain keeps 60 KiB less).
    double cox_third = 0;
    double source_g0 = 0, drain_g0 = 0;      // Is / NVt of each bulk junction
    BulkJunctionMemo source_exp, drain_exp;  // the bulk junction currents
    BodyEffectMemo body;
};

// Constants of the model and the geometry that the level 2 and 3 kernels read, kept by
// KeepMos2Constants and KeepMos3Constants: the narrow-width factor; level 2's channel
// length left at punch-through, depletion width beyond velocity saturation, XJ / 2 Leff
// and 2 XD / XJ; level 3's static feedback ETA / Leff^3, LD / XJ and XJ / Leff.
struct Mos23Values {
    double narrow = 0, punch_width = 0, saturation_width = 0, half_depth = 0, depth_ratio = 0, feedback = 0;
    double lateral_over_depth = 0, depth_over_length = 0;
    // Quotients and products of constants that the kernels would otherwise take at every
    // load: 1 + q NFS / Cox (both levels); -GAMMA / 2 XD / Leff, VMAX Leff / U0, 1 / UCRIT
    // and 1 / Leff (level 2); Leff VMAX / U0, 1 / XJ, XD^2 / 2 Leff and KAPPA XD^2 (level 3).
    double slope_base = 0, depth_slope = 0, velocity_length = 0, inverse_depth = 0;
    double field_length = 0, kappa_area = 0, inverse_ucrit = 0, inverse_length = 0;
    // A device has one level, whose Keep function sets its memo afresh: the two share their
    // bytes (112 bytes less a device).
    union {
        Mos2SourceRoots source_roots;  // level 2's
        Mos3BodyTerms body_terms;      // level 3's
    };
    Mos23Values() : source_roots() {}
    // The memos' bytes, whichever level's.
    const void* MemoEnd() const { return reinterpret_cast<const char*>(&source_roots) + kMemoBytes; }
    static constexpr std::size_t kMemoBytes =
        sizeof(Mos2SourceRoots) > sizeof(Mos3BodyTerms) ? sizeof(Mos2SourceRoots) : sizeof(Mos3BodyTerms);
};

// What a device's bulk junction charges take of its model and size: the same for every
// device of one model with the same zero-bias capacitances, kept once for all of them by
// the temperature update (a chain's thousands of devices have a few).
struct Mos123JunctionShape {
    double f2d = 0, f3d = 0, f4d = 0;  // drain junction charge above tDepCap
    double f2s = 0, f3s = 0, f4s = 0;  // source junction
    double tDepCap = 0;
    GradingForm bottom = GradingForm::kOther, sidewall = GradingForm::kOther;  // MJ's and MJSW's
    bool one_grading = false;                         // MJ equals MJSW
    bool drain_charged = false, source_charged = false;  // a capacitance on the side
};

// Values of levels 1 to 3 that only a device with junction capacitances reads: the shared
// shape and the device's own memos of the charges below tDepCap.
struct Mos123JunctionCharges {
    const Mos123JunctionShape* shape = nullptr;
    JunctionMemo source_power, drain_power;
};

// Which of the 32 stamps of levels 1 to 5 can be nonzero: all; the intrinsic device's
// sixteen when there are no series or shunt conductances; those sixteen on nine elements
// when bulk is on source (not ground) and gate, drain and source are three nodes; the
// four of gate and drain when source and bulk are ground.
enum class MosStamps : uint8_t { kAll, kPlain, kPlainBulkOnSource, kPlainGrounded };

// What few devices or runs use, beside the record: the initial voltages VDS, VGS, VBS
// and the AC currents into the drain, gate, source and bulk terminals. From the shared
// arena, with no heap header.
struct MosfetExtras {
    static void* operator new(std::size_t bytes) { return AllocateDeviceRecord(bytes, kDeviceListCount); }
    static void operator delete(void* record) noexcept { FreeDeviceRecord(record); }
    double ic_vds = 0, ic_vgs = 0, ic_vbs = 0;
    std::complex<double> ac_currents[4];
};

struct MosfetInstance : DeviceInstance {
    int NonConvergenceValues(int kind, double* values) const override;
    const LoadedBytes* LoadChangedBytes() const override;  // levels 1 to 3

    // The side record, made on first use.
    MosfetExtras& Extras() {
        if (!extras) extras = std::make_unique<MosfetExtras>();
        return *extras;
    }
    // The initial voltage VDS, VGS or VBS (0 when not given).
    double InitialVds() const { return extras ? extras->ic_vds : 0; }
    double InitialVgs() const { return extras ? extras->ic_vgs : 0; }
    double InitialVbs() const { return extras ? extras->ic_vbs : 0; }

    // First what the loads seldom read. The four-byte and one-byte fields side by side,
    // leaving no padding between doubles.
    int gate = 0, drain = 0, source = 0, bulk = 0;
    int charge_node = 0;  // level 8 with NQSMOD 1: the node whose voltage is the charge deficit
    int32_t parsed_W_given = 0, parsed_L_given = 0;  // as parsed, with parsed_W and parsed_L
    bool L_given = false, W_given = false;
    double L = 0;
    double W = 0;
    double AD = 0, AS = 0, PD = 0, PS = 0;
    double NRD = -1, NRS = -1, NRG = 0;
    double M = 1;
    // As parsed; the working geometry is restored from them before every preparation.
    double parsed_W = 0;
    double parsed_L = 0;
    double parsed_AD = 0, parsed_AS = 0, parsed_PD = 0, parsed_PS = 0;
    double NRB = 0;
    double tVto = 0;
    double Leff = 0, Weff = 0;
    // Initial voltages and AC terminal currents, made when first set (most devices have
    // no initial voltages, and most runs no AC analysis).
    std::unique_ptr<MosfetExtras> extras;
    // Level 8: its values, in its own record (Bsim3Instance), set by its first temperature
    // update.
    Bsim3Values* bsim3 = nullptr;

    // Before them, what the evaluation of a device that is not bypassed reads and writes.
    double vdsat = 0, von = 0;
    double vgs1 = 0, vbs1 = 0, vds1 = 0;
    double vbs2 = 0, vgs2 = 0, vds2 = 0;
    double NVt = 0;
    double vcritS = 0, vcritD = 0;
    double IsS = 0, IsD = 0;
    double Ig = 0, Id = 0, Is = 0, Ib = 0, ID = 0;
    // What only a device with series or shunt conductances or junction capacitances
    // reads at every load: the commonest devices' loads never fetch these lines.
    double gdrain = 0, gsource = 0, ggate = 0, gbulk = 0, grds = 0;
    double Cbd = 0, Cbs = 0;
    double Cbdsw = 0, Cbssw = 0;
    double capbd = 0, capbs = 0;

    // The fields every Newton load reads, bypassed or not, come last and together, and
    // the level's own values (Mos123Instance, Bsim3Instance) follow them: a pass walks
    // hundreds of records, and these few cache lines are all a bypassed device needs.
    // (The order in memory is free; nothing stores the record as bytes.)
    ModelParams* model = nullptr;
    int gate_i = 0, drain_i = 0, source_i = 0, bulk_i = 0;  // internal terminals
    int level = 1;
    int32_t flipCount = 0;
    int32_t limited = 0;
    int32_t region = 0;
    double mode = 1;
    double vbs = 0, vgs = 0, vds = 0, vbd = 0;
    double cd = 0, cbs = 0, cbd = 0;
    double gm = 0, gds = 0, gmbs = 0, gbd = 0, gbs = 0;
    double capgb = 0, capgd = 0, capgs = 0;
    double CGSOVL = 0, CGDOVL = 0, CGBOVL = 0;
    double power_dissipated = 0, power_stored = 0;
    // Levels 1 to 3: the model values every load reads, copied by the temperature update,
    // and what that update found of the device's stamps and junction capacitances.
    double polarity = 1, gamma = 0, lambda = 0;
    MosStamps stamps = MosStamps::kAll;
    bool junction_charges = true;  // a bulk junction has a zero-bias capacitance
    // Without junction capacitances: their charges, derivatives and capacitances are
    // zeros, written since the last temperature update.
    bool junction_states_zero = false;
    // Level 1: GAMMA is +0 and tPhi positive, so the body effect adds nothing to the
    // threshold and gives no gmbs, and no square root can warn.
    bool no_body_effect = false;
    // Level 1 with no body effect, no junction capacitance, no series or shunt
    // conductance and a positive OxideCap: the load's commonest device, which it takes
    // without testing these.
    bool simple = false;
    // Levels 1 to 5: the entries the set-up put on the trail, as many as the stamps' kind
    // takes (TrailEntriesOf). An update that changes that count has the trail laid out again.
    uint8_t trail_entries = 32;
    bool off = false;  // OFF: the operating point starts with the device off
};

// The record of levels 1 to 3: the common record, then what only those levels keep. The
// records of other levels leave these out (level 8's is a third of a kilobyte smaller).
struct Mos123Instance : MosfetInstance {
    Mos123Values m123;
    // With a junction capacitance only (junction_charges), made by the device's first load
    // that takes charges (MakeJunctionCharges) and dropped by each temperature update: most
    // circuits' devices have none, and a DC sweep's take no charges.
    std::unique_ptr<Mos123JunctionCharges> j123;
};
// The record of levels 2 and 3: level 1's, which the commonest devices have, leaves out
// the constants of their kernels (a circuit of thousands of devices keeps hundreds of
// kilobytes less).
struct Mos23Instance final : Mos123Instance {
    Mos23Values m23;
};
// The level-1-to-3 record of a device of those levels.
inline Mos123Instance& Level123(MosfetInstance& m) { return static_cast<Mos123Instance&>(m); }
inline const Mos123Instance& Level123(const MosfetInstance& m) { return static_cast<const Mos123Instance&>(m); }
// The record of a device of level 2 or 3.
inline Mos23Instance& Level23(MosfetInstance& m) { return static_cast<Mos23Instance&>(m); }
inline const Mos23Instance& Level23(const MosfetInstance& m) { return static_cast<const Mos23Instance&>(m); }

// --- Model and instance preparation of levels 1 to 3 ---------------------------------
// Model pass at analysis temperature t (C), per model list of type NMOS or PMOS:
// process defaults (0 or 15055 after a reported error), clamps, unit conversions.
int PrepareMos123Models(int model_type, double t);
void ClampMos123ModelValues(int model_type);
void ConvertMos123ModelValues(int model_type);
// The same three steps on one model (the list routines walk these).
int PrepareMos123Model(ModelParams& model, double t);
void ClampMos123Model(ModelParams& model);
void ConvertMos123Model(ModelParams& model);
// Geometry of every MOSFET from its parsed values, with the defaults of levels 1 to 3.
void RestoreMosfetGeometry();
// Device pass of every level-1-to-3 record at analysis temperature t (C); 0, or 15055
// after reporting a channel without positive effective size.
int UpdateMos123InstanceTemperatures(double t);
// Registers the model and device passes above with the temperature dispatchers.
void RegisterMos123Passes();
// The junction charges of a device with a junction capacitance, made for its first load
// that takes charges: the shape of its junctions at the last update's temperature, and
// empty memos.
Mos123JunctionCharges& MakeJunctionCharges(Mos123Instance& m);

// --- Set-up and load -----------------------------------------------------------------
// Appends a MOSFET of levels 1 to 3 to list 36 with internal terminals equal to the
// external ones; W and L of 0 are not given.
MosfetInstance* AddMosfet(ModelParams* model, int drain, int gate, int source, int bulk, double w = 0, double l = 0);

// Whether a device whose voltages and currents have not moved may keep its last
// evaluation (on by default; the model checks turn it off to evaluate every load).
extern bool MosfetBypassAllowed;
// Whether bypass may be tried in this load pass: never in a time point's or sweep point's
// first pass, and in the pass after it only for a device the first pass's extrapolation
// did not move. A device bypassed there keeps the extrapolated voltages and charges as the
// point's history; had they moved, a node held still would wander from point to point (in
// a sweep, an output at a rail a microvolt either side, which the next extrapolation
// doubles into one more load at every point).
enum class MosfetBypass { kNever, kAlways, kIfPredictionStill };
MosfetBypass MosfetBypassInThisPass();
// Whether bypass may be tried for m in a pass of that kind. A device not moved by the
// extrapolation stands exactly where the last accepted point left it.
inline bool MosfetMayBypass(MosfetBypass pass, const MosfetInstance& m) {
    return pass == MosfetBypass::kAlways ||
           (pass == MosfetBypass::kIfPredictionStill && m.vgs == m.vgs1 && m.vds == m.vds1 && m.vbs == m.vbs1);
}

// In a time point's second pass a device keeps its evaluation only where the solution left
// it exactly at the extrapolated voltages (d the moves of vgs, vds, vbs): one moved a
// little would keep the extrapolated voltages and charges as the point's history, and the
// small motion that starts an oscillation out of an unstable rest (a ring of inverters at
// their switching points) would be wiped out at every point.
inline bool BypassLeavesHistory(MosfetBypass pass, double dgs, double dds, double dbs) {
    return pass != MosfetBypass::kIfPredictionStill || (dgs == 0 && dds == 0 && dbs == 0);
}

// The trail entries of a device with stamps of that kind: 32; the intrinsic sixteen
// without series or shunt conductances (128 bytes less a device); of those the four of
// gate and drain when source and bulk are ground too, as the other twelve are entries of
// the ground row or column, which nothing reads (96 bytes less again).
constexpr uint8_t TrailEntriesOf(MosStamps stamps) {
    return stamps == MosStamps::kAll ? 32 : stamps == MosStamps::kPlainGrounded ? 4 : 16;
}

// Where a device's trail keeps each of its 32 entries (levels 1 to 5): first the four
// stamps of a device with source and bulk at ground, then the other twelve of a device
// without series or shunt conductances, then the rest. A load then reads one or two cache
// lines of the trail, not four. (Indexed by the entry's place in the set-up's order.)
inline constexpr int kTrailOrder[32] = {5, 14, 18, 26, 10, 15, 17, 19, 21, 22, 23, 25, 27, 29, 30, 31,
                                        0, 1,  2,  3,  4,  6,  7,  8,  9,  11, 12, 13, 16, 20, 24, 28};
inline constexpr std::array<int, 32> kTrailSlot = [] {
    std::array<int, 32> slot{};
    for (int k = 0; k < 32; ++k) slot[kTrailOrder[k]] = k;
    return slot;
}();
// Which stamps a device makes, from its series and shunt conductances (grds the RDS one)
// and its terminals: conductances that are zeros, the sign bit aside, leave theirs out.
inline MosStamps MosfetStampsOf(const MosfetInstance& m, double grds) {
    const auto bits = [](double g) { return std::bit_cast<uint64_t>(g); };
    if (((bits(grds) | bits(m.gdrain) | bits(m.gsource) | bits(m.ggate) | bits(m.gbulk)) << 1) != 0)
        return MosStamps::kAll;
    if (m.source_i == 0 && m.bulk_i == 0) return MosStamps::kPlainGrounded;
    if (m.bulk_i == m.source_i && m.gate_i != m.source_i && m.drain_i != m.source_i && m.gate_i != m.drain_i)
        return MosStamps::kPlainBulkOnSource;
    return MosStamps::kPlain;
}
// The 32 matrix entries of one device of levels 1 to 5: the elements made in the set-up's
// order, the trail taking all 32 (MosStamps::kAll) or the first sixteen of kTrailOrder.
int AllocMosfetTrailEntries(MosfetInstance& m);
int SetupMosfets();
int LoadMosfets();
// AC stamp, terminal currents and noise sources of levels 1 to 3 at the operating point.
int AcLoadMosfets();
int ComputeMosfetAcCurrents();
int AddMosfetNoiseSources(double frequency);
// After an accepted time point: the voltage history and the capacitance halves move on.
// Records all of levels 1 to 3 leave the shift to the next load; anything else that
// reads or writes their history first makes a shift still pending.
void ShiftMosfetVoltageHistory();
void FlushMosfetHistoryShift();

// Half Meyer gate capacitances of the intrinsic device.
void MeyerCapacitances(double vgs, double vgd, double von, double vdsat, double phi, double cox, double* capgs,
                       double* capgd, double* capgb);
// Keeps the fraction of OxideCap that the load's Meyer halves read from the record.
void KeepMeyerConstants(Mos123Values& e);

// Channel kernels of levels 2 and 3: they read vgs, vbs (normal mode) or vgd, vbd
// (reverse mode) and vds * mode; they return the channel current and write gm, gds,
// gmbs, von, vdsat (type-signed) and the region into the record.
struct MosVoltages {
    double vgs, vgd, vbs, vbd, vds;  // vds already multiplied by mode
};
double EvaluateMos2Current(MosfetInstance& device, const MosVoltages& v);
double EvaluateMos3Current(MosfetInstance& device, const MosVoltages& v);
// The kernels' constants of a device's model and geometry, after each temperature update.
void KeepMos2Constants(MosfetInstance& device);
void KeepMos3Constants(MosfetInstance& device);

extern const DeviceKindHandler kMosfetKind;
extern const AcKindHandler kMosfetAcKind;
// Registers the kind with the engine and its passes with the temperature dispatchers.
void RegisterMosfetKind();

}  // namespace ob7
