#include "sim/devices/diode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/avx2_clones.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/junction_limits.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

int Diode::NonConvergenceValues(int kind, double* values) const {
    if (kind != kNcDiodeCurrent) return 0;
    values[0] = cd;
    return 1;
}

// What the load changes: from the junction voltage to the powers.
const LoadedBytes* Diode::LoadChangedBytes() const {
    static const LoadedBytes bytes = LoadedBytesOf(this, sizeof(Diode)).Stretch(&vd, &power_stored + 1);
    return &bytes;
}

// --- Model pass ------------------------------------------------------------------------

void ClampDiodeModel(ModelParams& model) {
    double* x = ModelReals(model);
    AvoidUnity(x[kDM]);
    x[kDEg] = std::max(x[kDEg], 0.1);
    x[kDAf] = std::max(x[kDAf], 0.1);
    x[kDFc] = std::min(x[kDFc], 0.95);
}

namespace {

// Level 1: moves BV so that the current at -BV (nominal IS, IBV, RS) equals IBV.
void FitBreakdownVoltage(double* x) {
    if (!IsGiven(x[kDTMeasured])) x[kDTMeasured] = Options.tnom;
    const double vt = ThermalVoltage(x[kDTMeasured]);
    const double is = x[kDIs], ibv = x[kDIbv], bv = x[kDBv], gmin = Options.gmin;
    if (is * bv / vt > ibv || ibv - gmin * bv <= 0) return;
    const double tol = Options.abstol + Options.reltol * ibv;
    const double o = bv - ibv * x[kDRs];
    double v = o - vt * std::log((ibv - gmin * bv) / is);
    for (int pass = 0; pass < 26; ++pass) {
        if (ibv - gmin * v <= 0) break;
        v = o - vt * std::log((ibv - gmin * v) / is);
        if (std::fabs(is * LimitedExp((bv - v) / vt) + gmin * v - ibv) <= tol) break;
    }
    x[kDBv] = v;
}

}  // namespace

void PrepareDiodeModel(ModelParams& model) {
    double* x = ModelReals(model);
    DepletionCapacitanceCoefficients(x, kDFc, kDDepletion0, x[kDFc], x[kDVj], x[kDM]);
    if (std::trunc(x[kDLevel]) == 1 && x[kDBv] != 0) FitBreakdownVoltage(x);
}

// --- Device pass -------------------------------------------------------------------------

void UpdateDiodeModelTemperature(ModelParams& model, double t) {
    double* x = ModelReals(model);
    const double device_t = ModelDeviceTemperature(model, kDTMeasured, t);
    x[kDDeviceTemp] = device_t;
    const double old_vj = x[kDVj];
    double vt, ratio, log_ratio, dt, dt2;
    JunctionTemperatureUpdate(vt, ratio, x[kDTMeasured], device_t, log_ratio, dt, dt2, kDCjo, kDVj, x[kDM], x);
    x[kDVt] = vt;
    x[kDIs] *= SaturationCurrentTempFactor(ratio, x[kDEg], x[kDN], vt, x[kDXti]);
    const double r = x[kDVj] / old_vj;
    x[kDFc] *= r;
    x[kDDepletion2] *= r;
    x[kDDepletion1] /= r;
    x[kDVcrit] = CriticalVoltage(x[kDN] * vt, x[kDIs]);
    x[kDBv] *= 1 + x[kDTbv1] * dt + x[kDTbv2] * dt2;
    x[kDIkf] *= 1 + x[kDTikf] * dt;
    x[kDIsr] *= SaturationCurrentTempFactor(ratio, x[kDEg], x[kDNr], vt, x[kDXti]);
    x[kDRs] *= 1 + x[kDTrs1] * dt + x[kDTrs2] * dt2;
    if (x[kDRs] != 0 && x[kDRs] < Options.rmin) x[kDRs] = Options.rmin;
}

// --- Set-up and load ----------------------------------------------------------------------

Diode* AddDiode(ModelParams* model, int anode, int cathode, double area, int internal_anode) {
    auto* d = new (kDiodeList) Diode;
    d->model = model;
    d->anode = anode, d->cathode = cathode;
    d->internal_anode = internal_anode ? internal_anode : anode;
    d->area = area;
    d->ordinal = DeviceListTable[kDiodeList].count;
    AddDevice(kDiodeList, d);
    return d;
}

int SetupDiodes() {
    for (Diode* d : DevicesOf<Diode>(kDiodeList)) {
        const double rs = d->model->Real(kDRs);
        if (rs != 0 && d->area / rs != 0)
            if (int error = AllocConductanceEntries(d->anode, d->internal_anode)) return error;
        if (int error = AllocConductanceEntries(d->internal_anode, d->cathode)) return error;
    }
    return 0;
}

namespace {

[[gnu::always_inline]] inline double AwayFromZero(double g) { return g > 0 ? std::max(g, 1e-50) : -std::max(std::fabs(g), 1e-50); }

// What the load of a diode reads from its model and area, derived once for a run of
// diodes that share both: the diodes of a model share its record and mostly stand
// together in the list, and the level, the series conductance and the charge's class
// then cost no branch or division a diode.
struct DiodeTerms {
    const double* x;
    uint64_t area_bits;
    double area;
    int level;     // a level that truncates to neither 1 nor 2 is taken as 2
    bool leakage;    // level 1 with a leakage resistance RL
    bool breakdown;  // BV != 0
    bool series;     // a series conductance (entries of its own)
    JunctionClass junction;
    double gspr, bv, vt, nvt, vcrit, csat, ibv;
    double knee;       // min(10 nvt - BV, 0): below it the breakdown side limits the step
    double exp_floor;  // -5 nvt: below it level 1 takes the junction as off
    double cj0, tt, vj, m;
};

[[gnu::always_inline]] inline void DeriveDiodeTerms(DiodeTerms& t, const double* x, double area) {
    t.x = x;
    t.area_bits = std::bit_cast<uint64_t>(area);
    t.area = area;
    t.level = static_cast<int>(x[kDLevel]) == 1 ? 1 : 2;
    t.leakage = t.level != 2 && x[kDRl] > 0;
    t.gspr = x[kDRs] != 0 ? area / x[kDRs] : 0.0;
    t.series = t.gspr != 0;
    t.bv = x[kDBv];
    t.breakdown = t.bv != 0;
    t.vt = x[kDVt];
    t.nvt = x[kDN] * t.vt;
    t.knee = std::min(10 * t.nvt - t.bv, 0.0);
    t.exp_floor = -5 * t.nvt;
    t.csat = x[kDIs] * area;
    // The junction's own critical voltage, that of its saturation current IS x area. The
    // model's, in slot kDVcrit, is that of area 1: taken as it is, diodes of two models in
    // turn (a clamp beside a limiter) take no logarithm in each load.
    t.vcrit = area == 1 ? x[kDVcrit] : CriticalVoltage(t.nvt, t.csat);
    t.ibv = x[kDIbv] * area;
    t.cj0 = x[kDCjo] * area;
    t.tt = x[kDTt];
    t.vj = x[kDVj];
    t.m = x[kDM];
    t.junction = ClassOf(t.tt, t.cj0, t.m);
}

// Newton step limiting of the junction voltage against the kept one; `limited` stays 1
// only when every limiting call limited.
[[gnu::always_inline]] inline void LimitDiodeVoltage(const Diode& d, const DiodeTerms& t, double& vd, int& limited) {
    const double* x = t.x;
    const double vt = t.vt, nvt = t.nvt, bv = t.bv;
    if (!t.breakdown || vd >= t.knee) {
        LimitJunctionVoltageInPlace(vd, limited, d.vd, nvt, t.vcrit);
        const double isr = x[kDIsr] * t.area;
        if (t.level == 2 && isr > 0) {
            const double nrvt = x[kDNr] * vt;
            LimitJunctionVoltageInPlace(vd, limited, d.vd, nrvt, CriticalVoltage(nrvt, isr));
        }
        return;
    }
    // Breakdown side: limit the voltage beyond the knee.
    double u = -(vd + bv);
    const double u_old = -(d.vd + bv);
    LimitJunctionVoltageInPlace(u, limited, u_old, nvt, t.vcrit);
    if (t.level == 2) {
        const double nbvt = x[kDNbv] * vt, nbvlt = x[kDNbvl] * vt;
        double u2 = u;
        LimitJunctionVoltageInPlace(u2, limited, u_old, nbvt, CriticalVoltage(nbvt, x[kDIbv] * t.area));
        u = std::min(u, u2);
        double u3 = u;
        LimitJunctionVoltageInPlace(u3, limited, u_old, nbvlt, CriticalVoltage(nbvlt, x[kDIbvl] * t.area));
        u = std::min(u, u3);
    }
    vd = -(u + bv);
}

// DC current and conductance of the junction, GMIN included.
[[gnu::always_inline]] inline void DiodeCurrent(const DiodeTerms& t, double gmin, double vd, double& cd, double& gd) {
    const double* x = t.x;
    const double vt = t.vt, nvt = t.nvt, bv = t.bv, area = t.area;
    const double csat = t.csat, ibv = t.ibv;
    if (t.level != 2) {
        if (vd >= t.exp_floor) {
            const double e = LimitedExp(vd / nvt);
            cd = csat * (e - 1) + gmin * vd;
            gd = csat * e / nvt + gmin;
        } else if (!t.breakdown || vd >= -bv) {
            gd = gmin - csat / vd;
            cd = gd * vd;
        } else {
            const double e = csat * LimitedExp(-(vd + bv) / vt);
            cd = gmin * vd - e;
            gd = e / vt + gmin;
        }
        return;
    }
    const double e = LimitedExp(vd / nvt);
    const double cf = csat * (e - 1), gf = csat * e / nvt;
    const double ikf = x[kDIkf] * area;
    if (ikf > 0) {
        const double k = std::sqrt(ikf / (ikf + std::fabs(cf)));
        cd = cf * k;
        // k falls with |cf| on both sides of zero, so the roll-off term takes |cf|.
        gd = k * gf - std::fabs(cf) * gf * k * k * k / (2 * ikf);
    } else {
        cd = cf;
        gd = gf;
    }
    const double isr = x[kDIsr] * area;
    if (isr > 0) {
        const double nrvt = x[kDNr] * vt, m = x[kDM], vj = x[kDVj];
        const double w = 1 - vd / vj;
        const double kg = std::pow(w * w + 0.005, m / 2);
        const double e2 = LimitedExp(vd / nrvt);
        const double cr = isr * (e2 - 1);
        gd += isr * e2 / nrvt * kg - kg * (m / vj) * w / (w * w + 0.005) * cr;
        cd += cr * kg;
    }
    if (t.breakdown) {
        const double nbvt = x[kDNbv] * vt;
        const double b = ibv * LimitedExp(-(bv + vd) / nbvt);
        gd += b / nbvt;
        cd -= b;
        const double ibvl = x[kDIbvl] * area;
        if (ibvl > 0) {
            const double nbvlt = x[kDNbvl] * vt;
            const double b2 = ibvl * LimitedExp(-(bv + vd) / nbvlt);
            gd += b2 / nbvlt;
            cd -= b2;
        }
    }
    cd += gmin * vd;
    gd += gmin;
}

// Through the pass's cursor, kept in a register, not in memory.
[[gnu::always_inline]] inline void StampDiode(const Diode& d, const DiodeTerms& t, double vd, double cd, double gd,
                                              MatrixElement**& cursor) {
    const double ceq = AwayFromZero(cd - gd * vd);
    RightHandSide[d.cathode] += ceq;
    RightHandSide[d.internal_anode] -= ceq;
    if (t.series) cursor = StampConductanceAt(cursor, t.gspr);
    cursor = StampConductanceAt(cursor, gd);
}

// A bypassed load keeps the powers of the load that evaluated the junction.
[[gnu::always_inline]] inline void AddDiodePower(Diode& d, int s, double bv, double gspr, bool evaluated) {
    if (!d.flag_byte1) return;
    if (evaluated) {
        d.power_dissipated = d.vd * (d.cd - StateDerivatives[s]);
        if (gspr != 0) d.power_dissipated += d.cd * d.cd / gspr;
        d.power_stored = d.vd * StateDerivatives[s];
    }
    Run.power_dissipated += d.power_dissipated;
    Run.power_stored += d.power_stored;
    d.region = d.vd > 0.5 ? kRegionOn : (bv != 0 && d.vd < -bv ? kRegionZener : kRegionOff);
}

// What every diode of a load pass reads from the modes and options, taken once a pass.
struct DiodePass {
    int init_mode;
    bool bypass_allowed;
    bool charges;        // charges and capacitances wanted (not a plain DC pass)
    bool tran_op_with_ic;
    bool may_bypass_or_limit;  // a pass whose voltages come from a solution or a prediction
    double gmin;
    ChargeFormula formula;
    // A transient iteration: voltages from a solution or a prediction, charges integrated
    // by a usable formula, none of the first passes' special cases.
    bool Iteration() const {
        return (init_mode == kInitFloat || init_mode == kInitPredict) && charges && !tran_op_with_ic &&
               formula.Usable();
    }
};

DiodePass PresentDiodePass() {
    const int init_mode = InitMode;
    return {init_mode,
            BypassAllowed != 0,
            !InDcAnalysis() || TranOpWithIc() || init_mode == kInitSmallSignal,
            TranOpWithIc(),
            init_mode == kInitFloat || init_mode == kInitPredict || init_mode == kInitFix,
            Options.gmin,
            PresentChargeFormula()};
}

// kIteration: the pass is an Iteration(), whose tests of the modes then fold away.
template <bool kIteration>
[[gnu::always_inline]] inline void LoadDiode(Diode& d, const DiodeTerms& t, int s, const DiodePass& pass,
                                             MatrixElement**& cursor) {
    const double gspr = t.gspr;
    const double bv = t.bv;
    const int init_mode = pass.init_mode;

    double vd;
    switch (kIteration && init_mode != kInitPredict ? kInitFloat : init_mode) {
    case kInitJunction: vd = pass.tran_op_with_ic ? d.ic : (d.off ? 0.0 : t.vcrit); break;
    case kInitSmallSignal:
    case kInitTransient: vd = d.vd; break;
    case kInitPredict: {
        const double last = LastAcceptedSolution[d.internal_anode] - LastAcceptedSolution[d.cathode];
        const double earlier = EarlierAcceptedSolution[d.internal_anode] - EarlierAcceptedSolution[d.cathode];
        d.vd = last;
        vd = (1 + PredictorRatio) * last - PredictorRatio * earlier;
        break;
    }
    default:
        vd = (!kIteration && init_mode == kInitFix && d.off) ? 0.0 : Solution[d.internal_anode] - Solution[d.cathode];
        break;
    }

    int limited = 1;
    double cdhat = 0;
    const bool off_fixed = !kIteration && init_mode == kInitFix && d.off;
    if ((kIteration || pass.may_bypass_or_limit) && !off_fixed) {
        cdhat = d.cd + d.gd * (vd - d.vd);
        if (pass.bypass_allowed && VoltageConverged(vd, d.vd) && CurrentConverged(cdhat, d.cd)) {
            // Nothing moved: the kept linearisation serves again.
            StampDiode(d, t, d.vd, d.cd, d.gd, cursor);
            AddDiodePower(d, s, bv, gspr, false);
            return;
        }
        LimitDiodeVoltage(d, t, vd, limited);
    }

    double cd, gd;
    DiodeCurrent(t, pass.gmin, vd, cd, gd);

    bool small_signal_only = false;
    if (kIteration || pass.charges) {
        const auto [charge, capacitance] = JunctionChargeOf<true>(t.x, kDFc, kDDepletion0, vd, t.vj, t.m, t.tt, cd,
                                                                  t.cj0, gd, nullptr, t.junction);
        StateValues[s] = charge;
        if (kIteration || !pass.tran_op_with_ic) {
            d.capacitance = capacitance;
            small_signal_only = !kIteration && init_mode == kInitSmallSignal;
        }
        if (!small_signal_only) {
            double* q = StateValues.data();
            double* dq = StateDerivatives.data();
            const bool first_point = !kIteration && init_mode == kInitTransient;
            if (first_point) q[s + 1] = q[s];
            if (kIteration || pass.formula.Usable()) {
                dq[s] = pass.formula.DerivativeOf(charge, q + s, dq + s);
                gd += pass.formula.ag[0] * capacitance;
            }
            cd += dq[s];
            if (first_point) dq[s + 1] = dq[s];
        }
    }

    if (small_signal_only) {
        // Values kept, nothing stamped: the entries are stepped over.
        cursor += t.series ? 8 : 4;
    } else {
        if (t.leakage) {
            cd += vd / t.x[kDRl];
            gd += 1 / t.x[kDRl];
        }
        if (!off_fixed) {
            if (limited) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&d, kNcDiodePn, 0);
            } else if (CurrentNotConverged(cd, cdhat)) {
                RecordNonConvergentDevice(&d, kNcDiodeCurrent, cdhat);
            }
        }
        gd = AwayFromZero(gd);
        d.vd = vd;
        d.cd = cd;
        d.current = cd;
        d.gd = gd;
        StampDiode(d, t, vd, cd, gd, cursor);
    }
    AddDiodePower(d, s, bv, gspr, true);
}

template <bool kIteration>
[[gnu::always_inline]] inline void LoadDiodeList(const std::vector<Diode*>& list, const DiodePass& pass, int s) {
    // Locals, not the vector and the global: a store of a pointer (a diode recorded as
    // not settled) could change them as far as the compiler knows.
    Diode* const* const records = list.data();
    const std::size_t count = list.size();
    if (count == 0) return;
    MatrixElement** cursor = TrailCursor;
    // The terms of the present model and area and of the ones before: diodes of two
    // models in turn (a clamp beside a limiter) then derive them once a pass, not once a
    // diode.
    DiodeTerms kept[2];
    DiodeTerms* terms = &kept[0];
    DiodeTerms* other = &kept[1];
    terms->x = other->x = nullptr;  // the first diode derives its own
    for (std::size_t i = 0; i < count; ++i) {
        // A diode may have a model record of its own, away from the others: the model
        // records of the diodes ahead are fetched while this one evaluates, the record
        // four ahead (where its values lie) and the values two ahead when they are not
        // this diode's.
        if (i + 4 < count) __builtin_prefetch(&records[i + 4]->model->values);
        Diode& d = *records[i];
        if (i + 2 < count && records[i + 2]->model != d.model) {
            const char* x = reinterpret_cast<const char*>(ModelReals(*records[i + 2]->model));
            for (int line = 0; line < kDiodeSlotCount * 8; line += 64) __builtin_prefetch(x + line);
        }
        const double* x = ModelReals(*d.model);
        const uint64_t area_bits = std::bit_cast<uint64_t>(d.area);
        if (x != terms->x || area_bits != terms->area_bits) {
            std::swap(terms, other);
            if (x != terms->x || area_bits != terms->area_bits) DeriveDiodeTerms(*terms, x, d.area);
        }
        LoadDiode<kIteration>(d, *terms, s, pass, cursor);
        s += kHistorySlots;
    }
    TrailCursor = cursor;
}

}  // namespace

// The load, its helpers inlined, in a plain and an AVX2 build (the same roundings).
OB7_AVX2_CLONES int LoadDiodes() {
    static DeviceArray<Diode> diodes(kDiodeList);
    const DiodePass pass = PresentDiodePass();
    const int s = FirstStateIndex(kDiodeStates);
    if (pass.Iteration())
        LoadDiodeList<true>(diodes.Records(), pass, s);
    else
        LoadDiodeList<false>(diodes.Records(), pass, s);
    return 0;
}

// --- Registration -------------------------------------------------------------------------

namespace {

int ClampDiodeModels(double) {
    for (ModelParams* m : CircuitModels[kModelDiode]) ClampDiodeModel(*m);
    return 0;
}
int PrepareDiodeModels(double) {
    for (ModelParams* m : CircuitModels[kModelDiode]) PrepareDiodeModel(*m);
    return 0;
}
int UpdateDiodeModels(double t) {
    for (ModelParams* m : CircuitModels[kModelDiode]) UpdateDiodeModelTemperature(*m, t);
    return 0;
}

}  // namespace

const DeviceKindHandler kDiodeKind = {LoadStage::Diodes, 0, SetupDiodes, LoadDiodes};

void RegisterDiodeKind() {
    RegisterDeviceKind(&kDiodeKind);
    RegisterModelPass(ModelPassStep::DiodeClamps, ClampDiodeModels);
    RegisterModelPass(ModelPassStep::DiodeDepletion, PrepareDiodeModels);
    RegisterDevicePass(DevicePassStep::DiodeModels, UpdateDiodeModels);
}

// --- AC and noise -------------------------------------------------------------------------
namespace {
// The junction (gd + j omega Cd) between A' and K, then the series conductance area/RS.
int AcStampDiode(void* device) {
    const Diode& d = *static_cast<const Diode*>(device);
    const int A = d.anode, Ai = d.internal_anode, K = d.cathode;
    // The conductances are the same at every frequency, the junction's susceptance
    // omega C is not: each goes to its part of the AC matrix.
    int error = 0;
    if (AcStampsPart(false)) {
        const double gd = d.gd;
        error = AcAddReal(K, K, gd);
        if (!error) error = AcAddReal(Ai, Ai, gd);
        if (!error) error = AcAddReal(K, Ai, -gd);
        if (!error) error = AcAddReal(Ai, K, -gd);
        const double rs = d.model->Real(kDRs);
        if (!error && rs != 0 && d.area / rs != 0) error = AcStampConductance(Ai, A, d.area / rs);
    }
    if (!error && AcStampsPart(true)) error = AcStampCapacitance(K, Ai, d.capacitance);
    return error;
}
}  // namespace

int AcLoadDiodes() {
    for (Diode* d : DevicesOf<Diode>(kDiodeList))
        if (int error = AcStampDiode(d)) return error;
    return 0;
}

int ComputeDiodeAcCurrents() {
    for (Diode* d : DevicesOf<Diode>(kDiodeList))
        d->ac_current = ConductanceCurrent(d->internal_anode, d->cathode, d->gd) +
                        SusceptanceCurrent(d->internal_anode, d->cathode, AcOmega * d->capacitance);
    return 0;
}

// Shot and flicker noise of the junction current, thermal noise of the series resistance.
int AddDiodeNoiseSources(double f) {
    for (Diode* d : DevicesOf<Diode>(kDiodeList)) {
        const double* x = ModelReals(*d->model);
        const double t = std::sqrt(4 * kNoiseBoltzmann * (x[kDDeviceTemp] + kZeroCelsius));
        const double id = std::fabs(d->cd);
        AddShotFlickerNoise(d->internal_anode, d->cathode, kNoiseTwoQ * id, x[kDKf], FlickerPower(id, x[kDAf]), f, 1.0);
        const double rs = x[kDRs];
        AddNoiseSource(d->anode, d->internal_anode, rs != 0 ? std::sqrt(d->area / rs) * t : 0.0);
    }
    return 0;
}

const AcKindHandler kDiodeAcKind{AcStage::Diodes, 0, AcLoadDiodes, AcCurrentRank::Diodes, ComputeDiodeAcCurrents,
                                 NoiseRank::Diodes, AddDiodeNoiseSources, true};

}  // namespace ob7
