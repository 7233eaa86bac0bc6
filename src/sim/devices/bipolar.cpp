#include "sim/devices/bipolar.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "foundation/avx2_clones.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/diode.h"
#include "sim/devices/junction_limits.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/shared_by_key.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

int Bjt::NonConvergenceValues(int kind, double* values) const {
    switch (kind) {
    case kNcBjtCollector: values[0] = cc; return 1;
    case kNcBjtBase: values[0] = cb; return 1;
    case kNcBjtSubstrate: values[0] = csub; return 1;
    default: return 0;
    }
}

// What the load changes: the block from the junction currents to the capacitances (the
// voltages, terminal currents and conductances between), the substrate's voltage, current
// and conductance, and the evaluation's count, region and powers.
const LoadedBytes* Bjt::LoadChangedBytes() const {
    static const LoadedBytes bytes = LoadedBytesOf(this, sizeof(Bjt))
                                         .Stretch(&cb, &capbx + 1)
                                         .Stretch(&vsub, &gsub + 1)
                                         .Stretch(&evaluated_at, &power_stored + 1);
    return &bytes;
}

// --- Model pass ------------------------------------------------------------------------

void PrepareBjtModel(ModelParams& model) {
    double* x = ModelReals(model);
    if (!IsGiven(x[kQTMeasured])) x[kQTMeasured] = Options.tnom;
    AvoidUnity(x[kQMje]);
    AvoidUnity(x[kQMjc]);
    AvoidUnity(x[kQMjs]);
    x[kQXcjc] = std::min(x[kQXcjc], 1.0);
    x[kQEg] = std::max(x[kQEg], 0.1);
    x[kQAf] = std::max(x[kQAf], 0.1);
    x[kQFc] = std::min(x[kQFc], 0.95);
    if (x[kQRbm] == 0 || x[kQRb] < x[kQRbm]) x[kQRbm] = x[kQRb];
}

void ScaleBjtLeakageCurrents(ModelParams& model) {
    double* x = ModelReals(model);
    // Values of 1 and above are multiples of IS.
    if (x[kQIse] >= 1) x[kQIse] *= x[kQIs];
    if (x[kQIsc] >= 1) x[kQIsc] *= x[kQIs];
}

void ConvertBjtModelValues(ModelParams& model) {
    double* x = ModelReals(model);
    for (int slot : {kQVaf, kQVar, kQIkf, kQIkr}) ReciprocalValue(slot, x);
    ResistanceToConductance(kQRe, x);
    ResistanceToConductance(kQRc, x);
    if (x[kQVtf] != 0) x[kQVtf] = 1 / (1.44 * x[kQVtf]);
    x[kQPtf] = x[kQTf] != 0 ? x[kQTf] * x[kQPtf] * 0.017453292519943295 : 0.0;
    const double fc = x[kQFc];
    DepletionCapacitanceCoefficients(x, kQFc, kQBeCoef0, fc, x[kQVje], x[kQMje]);
    DepletionCapacitanceCoefficients(x, kQBcTransition, kQBcCoef0, fc, x[kQVjc], x[kQMjc]);
}

// --- Device pass -------------------------------------------------------------------------

void UpdateBjtModelTemperature(ModelParams& model, double t) {
    double* x = ModelReals(model);
    const double device_t = ModelDeviceTemperature(model, kQTMeasured, t);
    x[kQDeviceTemp] = device_t;
    double vt, ratio, log_ratio, dt, dt2;
    const double old_vje = x[kQVje];
    JunctionTemperatureUpdate(vt, ratio, x[kQTMeasured], device_t, log_ratio, dt, dt2, kQCje, kQVje, x[kQMje], x);
    x[kQVt] = vt;
    x[kQIs] *= SaturationCurrentTempFactor(ratio, x[kQEg], 1, vt, x[kQXti]);
    const double beta_factor = std::pow(ratio, x[kQXtb]);
    x[kQBf] *= beta_factor;
    x[kQBr] *= beta_factor;
    // The leakage currents fall with the gain's temperature factor, as in the Gummel-Poon
    // model every bipolar card is extracted for.
    x[kQIse] *= SaturationCurrentTempFactor(ratio, x[kQEg], x[kQNe], vt, x[kQXti]) / beta_factor;
    x[kQIsc] *= SaturationCurrentTempFactor(ratio, x[kQEg], x[kQNc], vt, x[kQXti]) / beta_factor;
    x[kQIss] *= SaturationCurrentTempFactor(ratio, x[kQEg], x[kQNs], vt, x[kQXti]);
    double r = x[kQVje] / old_vje;
    x[kQFc] *= r;
    x[kQBeCoef2] *= r;
    x[kQBeCoef1] /= r;
    const double old_vjc = x[kQVjc];
    JunctionTemperatureUpdate(vt, ratio, x[kQTMeasured], device_t, log_ratio, dt, dt2, kQCjc, kQVjc, x[kQMjc], x);
    r = x[kQVjc] / old_vjc;
    x[kQBcTransition] *= r;
    x[kQBcCoef2] *= r;
    x[kQBcCoef1] /= r;
    x[kQVcritBe] = CriticalVoltage(x[kQNf] * vt, x[kQIs]);
    x[kQVcritBc] = CriticalVoltage(x[kQNr] * vt, x[kQIs]);
    x[kQRb] *= 1 + x[kQTrb1] * dt + x[kQTrb2] * dt2;
    x[kQRe] /= 1 + x[kQTre1] * dt + x[kQTre2] * dt2;
    x[kQRc] /= 1 + x[kQTrc1] * dt + x[kQTrc2] * dt2;
    x[kQRbm] *= 1 + x[kQTrm1] * dt + x[kQTrm2] * dt2;
    const double rmin = Options.rmin;
    for (int slot : {kQRb, kQRbm})
        if (x[slot] != 0 && x[slot] < rmin) x[slot] = rmin;
    for (int slot : {kQRe, kQRc})
        if (x[slot] != 0 && rmin > 0 && x[slot] > 1 / rmin) x[slot] = 1 / rmin;
}

namespace {

// The scaled records of the temperature update, one for each model and area its devices
// have.
SharedByKey<BjtScaled, 2> ScaledRecords;

void ScaleBjt(BjtScaled& k, const ModelParams* model, double a) {
    const double* x = ModelReals(*model);
    const double vt = x[kQVt];
    k.nf_vt = x[kQNf] * vt;
    k.nr_vt = x[kQNr] * vt;
    k.be_reverse = -5 * k.nf_vt;
    k.bc_reverse = -5 * k.nr_vt;
    k.ns_vt = x[kQNs] * vt;
    k.sub_reverse = -5 * k.ns_vt;
    k.vcrit_sub = CriticalVoltage(k.ns_vt, x[kQIss] * a);
    k.vcrit_be_shift = k.nf_vt * std::log(a);
    k.vcrit_bc_shift = k.nr_vt * std::log(a);
    k.iss = x[kQIss] * a;
    k.irb = x[kQIrb] * a;
    k.ne_vt = x[kQNe] * vt;
    k.nc_vt = x[kQNc] * vt;
    k.is = x[kQIs] * a;
    k.ise = x[kQIse] * a;
    k.isc = x[kQIsc] * a;
    k.inv_ikf = x[kQIkf] / a;
    k.inv_ikr = x[kQIkr] / a;
    k.ge = x[kQRe] * a;
    k.gc = x[kQRc] * a;
    k.inv_nf_vt = 1 / k.nf_vt;
    k.inv_nr_vt = 1 / k.nr_vt;
    k.inv_ne_vt = 1 / k.ne_vt;
    k.inv_nc_vt = 1 / k.nc_vt;
    k.inv_ns_vt = 1 / k.ns_vt;
    k.inv_bf = 1 / x[kQBf];
    k.inv_br = 1 / x[kQBr];
    k.rbpr = std::min(x[kQRbm], x[kQRb]) / a;
    k.rbpi = x[kQRb] / a - k.rbpr;
    k.fixed_gx = k.rbpi == 0 && k.irb == 0 && k.rbpr != 0 ? 1 / k.rbpr : 0.0;
    k.czbe = x[kQCje] * a;
    k.czbc = x[kQCjc] * a * x[kQXcjc];
    k.czbx = x[kQCjc] * a - k.czbc;
    k.czcs = x[kQCjs] * a;
    k.itf = x[kQItf] * a;
    k.be_junction = ClassOf(x[kQTf], k.czbe, x[kQMje]);
    k.bc_junction = ClassOf(x[kQTr], k.czbc, x[kQMjc]);
    k.sqrt_nk = x[kQNk] == 0.5;
    k.ungraded_substrate = x[kQMjs] == 0;
    k.has_ise = k.ise != 0, k.has_isc = k.isc != 0, k.has_iss = k.iss != 0;
    k.high_injection = k.inv_ikf != 0 || k.inv_ikr != 0;
    k.excess_phase = x[kQPtf] != 0;
    k.base_resistance_varies = k.rbpi != 0 || k.irb != 0;
    k.transit_time = x[kQTf] != 0;
    k.fixed_transit_time = x[kQXtf] == 0;
    k.has_czcs = k.czcs > 0, k.has_czbx = k.czbx > 0;
}

// The scaled record of a device of this model and area, made at the first one that has it.
const BjtScaled* ScaledBjt(const ModelParams* model, double area) {
    const uint64_t key[2] = {std::bit_cast<uint64_t>(model), std::bit_cast<uint64_t>(area)};
    return &ScaledRecords.Find(key, [&](BjtScaled& k) { ScaleBjt(k, model, area); });
}

}  // namespace

// --- Set-up --------------------------------------------------------------------------------

namespace {

bool IsLateral(const Bjt& q) { return q.model_type == kModelLpnp; }

int AllocEntries(std::initializer_list<std::pair<int, int>> entries) {
    for (auto [row, column] : entries)
        if (int error = AllocMatrixEntry(row, column)) return error;
    return 0;
}

}  // namespace

Bjt* AddBjt(ModelParams* model, int collector, int base, int emitter, int substrate, double area) {
    auto* q = new (kBjtList) Bjt;
    q->model = model;
    q->model_type = model->modelType;
    q->polarity = model->modelType == kModelNpn ? 1.0 : -1.0;
    q->collector = q->collector_i = collector;
    q->base = q->base_i = base;
    q->emitter = q->emitter_i = emitter;
    q->substrate = substrate;
    q->area = area;
    q->ordinal = DeviceListTable[kBjtList].count;
    AddDevice(kBjtList, q);
    return q;
}

int SetupBjts() {
    for (Bjt* q : DevicesOf<Bjt>(kBjtList)) {
        const int b = q->base, c = q->collector, e = q->emitter, s = q->substrate;
        const int bp = q->base_i, cp = q->collector_i, ep = q->emitter_i;
        const int xs = IsLateral(*q) ? bp : cp;
        // The entries of an emitter or collector resistance against a terminal on ground
        // would be the ground's sinks, never read: neither requested nor stamped.
        q->emitter_resistance_stamped = q->scaled->ge != 0 && e != 0;
        q->collector_resistance_stamped = q->scaled->gc != 0 && c != 0;
        int error = AllocMatrixEntry(b, b);
        if (!error && q->emitter_resistance_stamped) error = AllocEntries({{e, e}, {e, ep}, {ep, e}});
        if (!error && q->collector_resistance_stamped) error = AllocEntries({{c, cp}, {cp, c}, {c, c}});
        if (!error)
            error = AllocEntries({{cp, cp}, {bp, bp}, {ep, ep}, {b, bp}, {cp, bp}, {cp, ep}, {bp, b}, {bp, cp},
                                  {bp, ep}, {ep, cp}, {ep, bp}, {s, s}, {xs, s}, {s, xs}, {b, cp}, {cp, b}});
        if (error) return error;
    }
    return 0;
}

// --- Load ------------------------------------------------------------------------------------

namespace {

// The passes the load builds on its own: a transient's Newton passes, a new time point's
// first (InitPredict) and the later ones (InitFloat), which integrate the charges with a
// usable formula and show no terminal currents or powers. kBjtAnyPass reads the modes.
enum BjtBuild : int { kBjtAnyPass, kBjtTranFloatPass, kBjtTranPredictPass };

// Current and conductance of a junction with its reverse approximation below `reverse`.
[[gnu::always_inline]] inline void JunctionCurrent(double v, double is, double inv_nvt, double reverse, double gmin,
                                                   double& i, double& g) {
    if (v > reverse) {
        const double e = LimitedExp(v * inv_nvt);
        i = is * (e - 1) + gmin * v;
        g = is * e * inv_nvt + gmin;
    } else {
        g = gmin - is / v;
        i = g * v;
    }
}

// A leakage diode (no GMIN); zero when its saturation current is.
[[gnu::always_inline]] inline void LeakageCurrent(double v, double is, bool has_is, double inv_nvt, double reverse,
                                                  double& i, double& g) {
    if (v > reverse) {
        if (has_is) {
            const double e = LimitedExp(v * inv_nvt);
            i = is * (e - 1);
            g = is * e * inv_nvt;
        } else {
            i = g = 0;
        }
    } else {
        g = -is / v;
        i = g * v;
    }
}

double Diff(const std::vector<double>& v, int a, int b) { return v[a] - v[b]; }

// The options the load reads, read once a transient pass: a store to a double could
// otherwise alias them, and they would be read again after each. (The other passes read
// them where they use them, which suits their build better.)
struct BjtPassOptions {
    double gmin = Options.gmin, abstol = Options.abstol, reltol = Options.reltol;
};

// CurrentNotConverged with the charges' rounding as its floor, which is taken only when
// the test fails without it: the floor only widens the tolerance, so a current within it
// without the floor is within it with the floor too.
template <bool kPassOptions, class Floor>  // kPassOptions: the tolerances from o
[[gnu::always_inline]] inline int CurrentMoves(const BjtPassOptions& o, double a, double b, Floor floor) {
    const double abstol = kPassOptions ? o.abstol : Options.abstol, reltol = kPassOptions ? o.reltol : Options.reltol;
    if (std::fabs(a - b) <= abstol + reltol * std::max(std::fabs(a), std::fabs(b))) return 0;
    return CurrentNotConverged(a, b, floor());
}

// The linearisation at one bias point: what the companion currents and stamps need.
struct BjtLinearisation {
    double vbe, vbc, vsub, vbx;
    double cc, cb, csub;
    double gpi, gmu, gm, go, gx, geqcb, gcs, geqbx;
};

// kTran: a transient pass, where a transistor without the external base-collector part
// has that charge's current and conductance at zero (LoadBjt), so its companion current
// is a zero that changes no right-hand side entry (they are never -0) and is left out.
template <bool kTran>
[[gnu::always_inline]] inline void StampBjt(const Bjt& q, int s, const BjtLinearisation& l) {
    const double p = q.polarity;
    const BjtScaled& scaled = *q.scaled;
    const bool lateral = IsLateral(q);
    const int B = q.base, S = q.substrate, Bp = q.base_i, Cp = q.collector_i, Ep = q.emitter_i;
    const double ceqbe = p * (l.cc + l.cb - l.vbe * (l.gm + l.go + l.gpi) + l.vbc * (l.go - l.geqcb));
    const double ceqbc = p * (-l.cc + l.vbe * (l.gm + l.go) - l.vbc * (l.gmu + l.go));
    const double ceqsub = (lateral ? 1.0 : p) * (l.csub - l.gcs * l.vsub);
    double* rhs = RightHandSide.data();
    if (!kTran || scaled.has_czbx) {
        const double ceqbx = p * (StateDerivatives[s + 12] - l.vbx * l.geqbx);
        rhs[B] -= ceqbx;
        rhs[Cp] += ceqbx + ceqbc;
    } else {
        rhs[Cp] += ceqbc;
    }
    rhs[Bp] -= ceqbe + ceqbc;
    rhs[lateral ? Bp : Cp] += ceqsub;
    rhs[S] -= ceqsub;
    rhs[Ep] += ceqbe;

    const double ge = scaled.ge, gc = scaled.gc, gx = l.gx, gcs = l.gcs, geqbx = l.geqbx, geqcb = l.geqcb;
    const double gm = l.gm, go = l.go, gmu = l.gmu, gpi = l.gpi;
    StampNext(gx + geqbx);
    if (q.emitter_resistance_stamped) StampNext(ge), StampNext(-ge), StampNext(-ge);
    if (q.collector_resistance_stamped) StampNext(-gc), StampNext(-gc), StampNext(gc);
    StampNext(go + gmu + geqbx + gc + (lateral ? 0 : gcs));
    StampNext(gx + gmu + gpi + geqcb + (lateral ? gcs : 0));
    StampNext(go + gm + gpi + ge);
    StampNext(-gx);
    StampNext(gm - gmu);
    StampNext(-(gm + go));
    StampNext(-gx);
    StampNext(-(gmu + geqcb));
    StampNext(-gpi);
    StampNext(geqcb - go);
    StampNext(-(gm + gpi + geqcb));
    // A substrate on ground has its three entries on the ground's sinks, never read; without
    // a base-collector part on the external base (XCJC of one) geqbx is zero, whose stamps
    // change nothing. The cursor passes over them.
    if (S != 0) StampNext(gcs), StampNext(-gcs), StampNext(-gcs);
    else TrailCursor += 3;
    if (scaled.has_czbx) StampNext(-geqbx), StampNext(-geqbx);
    else TrailCursor += 2;
}

// The record's powers into the sums and its region; a bypassed load keeps the powers of
// the load that evaluated the transistor.
template <BjtBuild kBuild>
[[gnu::always_inline]] inline void AddBjtPower(Bjt& q) {
    if (kBuild != kBjtAnyPass || !q.flag_byte1) return;
    Run.power_dissipated += q.power_dissipated;
    Run.power_stored += q.power_stored;
    if (q.power_dissipated > 0.1) q.region = kRegionHot;
    else if (q.vbe > 0.5) q.region = std::fabs(q.vbe - q.vbc) >= 0.3 ? kRegionLin : kRegionSat;
    else q.region = kRegionOff;
}

template <BjtBuild kBuild>
[[gnu::always_inline]] inline void LoadBjt(Bjt& q, int s, const ChargeFormula& f, const BjtPassOptions& o) {
    constexpr bool kTran = kBuild != kBjtAnyPass;  // a transient pass that integrates
    const double gmin = kTran ? o.gmin : Options.gmin;
    const int mode = kBuild == kBjtTranFloatPass ? kInitFloat : kBuild == kBjtTranPredictPass ? kInitPredict : InitMode;
    const bool ic = !kTran && TranOpWithIc();
    const double* x = ModelReals(*q.model);
    const double p = q.polarity;
    const BjtScaled& scaled = *q.scaled;
    const bool lateral = IsLateral(q);
    const int B = q.base, S = q.substrate;
    const int Bp = q.base_i, Cp = q.collector_i, Ep = q.emitter_i;
    const auto substrate_voltage = [&](const std::vector<double>& v) {
        return lateral ? Diff(v, S, Bp) : p * Diff(v, S, Cp);
    };

    double vbe, vbc, vsub, vbx;
    const bool off_fixed = mode == kInitFix && q.off;
    switch (mode) {
    case kInitJunction:
        if (ic) {
            vbe = p * q.ic_vbe;
            vbc = vbe - p * q.ic_vce;
            vsub = 0;
            vbx = vbc;
        } else {
            vbc = vsub = vbx = 0;
            vbe = q.off ? 0.0 : x[kQVcritBe] - scaled.vcrit_be_shift;
        }
        break;
    case kInitSmallSignal:
        vbe = q.vbe, vbc = q.vbc, vsub = q.vsub;
        vbx = p * Diff(Solution, B, Cp);
        break;
    case kInitTransient:
        vbe = q.vbe, vbc = q.vbc, vsub = q.vsub;
        vbx = UseInitialConditions ? p * (q.ic_vbe - q.ic_vce) : p * Diff(LastAcceptedSolution, B, Cp);
        break;
    case kInitPredict: {
        q.vbe = p * Diff(LastAcceptedSolution, Bp, Ep);
        q.vbc = p * Diff(LastAcceptedSolution, Bp, Cp);
        q.vsub = substrate_voltage(LastAcceptedSolution);
        vbe = (1 + PredictorRatio) * q.vbe - PredictorRatio * p * Diff(EarlierAcceptedSolution, Bp, Ep);
        vbc = (1 + PredictorRatio) * q.vbc - PredictorRatio * p * Diff(EarlierAcceptedSolution, Bp, Cp);
        vsub = q.vsub;
        vbx = 0;
        break;
    }
    default:
        if (off_fixed) {
            vbe = vbc = vsub = vbx = 0;
        } else {
            vbe = p * Diff(Solution, Bp, Ep);
            vbc = p * Diff(Solution, Bp, Cp);
            vsub = q.vsub;
            vbx = 0;
        }
        break;
    }

    int limited = 1;
    // The steps from the kept voltages, before limiting: the predicted currents below are
    // taken from them where a test reads them (the kept values stand until the store).
    double dbe = 0, dbc = 0, dsub = 0;
    const auto cshat = [&] { return q.csub + q.gcs * dsub; };
    const auto cchat = [&] { return q.cc + (q.gm + q.go) * dbe - (q.go + q.gmu) * dbc; };
    // The base prediction leaves out the pull of vbc on the base-emitter transit charge
    // (geqcb): with TF and VAF a fast edge's first corrector often fails on that alone,
    // about 5,500 of the 32,000 iterations of a 20-stage ECL chain.
    const auto cbhat = [&] { return q.cb + q.gpi * dbe + q.gmu * dbc; };
    if ((mode == kInitFloat || mode == kInitPredict || mode == kInitFix) && !off_fixed) {
        vsub = substrate_voltage(Solution);
        vbx = p * Diff(Solution, B, Cp);
        dbe = vbe - q.vbe, dbc = vbc - q.vbc, dsub = vsub - q.vsub;
        // The voltages of the previous pass of this solve to the bit (a transistor of a part
        // of the circuit that has settled): evaluated again, they would give its values and
        // pass its tests, so those serve as they are. Without the external base-collector
        // part, whose charge reads vbx, which is not kept.
        if (kTran && mode == kInitFloat && q.evaluated_at == IterationCount - 1 && !scaled.has_czbx && vbe == q.vbe &&
            vbc == q.vbc && vsub == q.vsub) {
            q.evaluated_at = IterationCount;
            StampBjt<kTran>(q, s, {q.vbe, q.vbc, q.vsub, vbx, q.cc, q.cb, q.csub, q.gpi, q.gmu, q.gm, q.go, q.gx,
                                   q.geqcb, q.gcs, q.geqbx});
            return;
        }
        if (BypassAllowed && VoltageConverged(vbe, q.vbe) && VoltageConverged(vbc, q.vbc) &&
            VoltageConverged(vsub, q.vsub) && CurrentConverged(cshat(), q.csub) && CurrentConverged(cchat(), q.cc) &&
            CurrentConverged(cbhat(), q.cb)) {
            // Nothing moved: the kept linearisation serves again.
            q.evaluated_at = -2;
            StampBjt<kTran>(q, s, {q.vbe, q.vbc, q.vsub, vbx, q.cc, q.cb, q.csub, q.gpi, q.gmu, q.gm, q.go, q.gx, q.geqcb,
                            q.gcs, q.geqbx});
            AddBjtPower<kBuild>(q);
            return;
        }
        int flag2 = 1, flag3 = 1;
        LimitJunctionVoltageInPlace(vbe, limited, q.vbe, scaled.nf_vt, x[kQVcritBe] - scaled.vcrit_be_shift);
        LimitJunctionVoltageInPlace(vbc, flag2, q.vbc, scaled.nr_vt, x[kQVcritBc] - scaled.vcrit_bc_shift);
        if (scaled.has_iss) {
            LimitJunctionVoltageInPlace(vsub, flag3, q.vsub, scaled.ns_vt, scaled.vcrit_sub);
            if (flag3) limited = 1;
        }
        if (flag2) limited = 1;
    }

    // A transient pass takes the depletion parts of the junction charges here, before the
    // currents: around each logarithm, exponential and root the load saves every value it
    // holds in a register, and here it holds few. Their transit parts follow with the
    // currents; a charge is the sum of the two, which comes out the same in either order.
    double capbe = 0, capbc = 0;
    if (kTran) {
        const auto depletion_only = [](JunctionClass j) { return JunctionClass{j.grading, false, j.depletion}; };
        JunctionChargeAndCapacitance(x, kQFc, kQBeCoef0, s, vbe, x[kQVje], x[kQMje], 0, 0, scaled.czbe, 0, &capbe, 0,
                                     nullptr, depletion_only(scaled.be_junction));
        JunctionChargeAndCapacitance(x, kQBcTransition, kQBcCoef0, s + 4, vbc, x[kQVjc], x[kQMjc], 0, 0, scaled.czbc, 0,
                                     &capbc, 0, nullptr, depletion_only(scaled.bc_junction));
    }

    // DC currents.
    double cbe, gbe, cben, gben, cbc, gbc, cbcn, gbcn, csub = 0, gsub = 0;
    JunctionCurrent(vbe, scaled.is, scaled.inv_nf_vt, scaled.be_reverse, gmin, cbe, gbe);
    LeakageCurrent(vbe, scaled.ise, scaled.has_ise, scaled.inv_ne_vt, scaled.be_reverse, cben, gben);
    JunctionCurrent(vbc, scaled.is, scaled.inv_nr_vt, scaled.bc_reverse, gmin, cbc, gbc);
    LeakageCurrent(vbc, scaled.isc, scaled.has_isc, scaled.inv_nc_vt, scaled.bc_reverse, cbcn, gbcn);
    if (scaled.has_iss) JunctionCurrent(vsub, scaled.iss, scaled.inv_ns_vt, scaled.sub_reverse, gmin, csub, gsub);

    // Base charge; the slots hold 1/VAF, 1/VAR.
    const double inv_vaf = x[kQVaf], inv_var = x[kQVar], nk = x[kQNk];
    const double q1 = 1 / (1 - vbc * inv_vaf - vbe * inv_var);
    double qb, dqbdve, dqbdvc;
    if (scaled.high_injection) {
        const double arg = std::max(0.0, 1 + 4 * (cbe * scaled.inv_ikf + cbc * scaled.inv_ikr));
        double sq = 1, dsq = 0;  // arg^NK and its derivative by arg
        if (arg > 0) {
            sq = scaled.sqrt_nk ? std::sqrt(arg) : std::pow(arg, nk);
            dsq = nk * sq / arg;
        }
        qb = q1 * (1 + sq) / 2;
        dqbdve = q1 * (qb * inv_var + 2 * dsq * gbe * scaled.inv_ikf);
        dqbdvc = q1 * (qb * inv_vaf + 2 * dsq * gbc * scaled.inv_ikr);
    } else {
        qb = q1;
        dqbdve = q1 * q1 * inv_var;
        dqbdvc = q1 * q1 * inv_vaf;
    }

    // Excess phase of the forward transport current.
    const double td = x[kQPtf];
    double cex = cbe, gex = gbe, cex0 = 0;
    if ((kTran || !InDcAnalysis()) && scaled.excess_phase) {
        double a1 = StepHistory[0] / td;
        const double a2 = 3 * a1;
        a1 = a2 * a1;
        const double denom = 1 + a1 + a2;
        const double a3 = a1 / denom;
        double* h = StateDerivatives.data() + s + 16;
        if (mode == kInitTransient) h[1] = h[2] = cbe / qb;
        cex0 = ((a2 + 1 + PredictorRatio) * h[1] - PredictorRatio * h[2]) / denom;
        cex = a3 * cbe;
        gex = a3 * gbe;
        h[0] = cex0 + cex / qb;
    }

    const double inv_qb = 1 / qb, transport = (cex - cbc) * inv_qb;
    double cc = cex0 + transport - cbc * scaled.inv_br - cbcn;
    double cb = cbe * scaled.inv_bf + cben + cbc * scaled.inv_br + cbcn;
    double gpi = gbe * scaled.inv_bf + gben;
    double gmu = gbc * scaled.inv_br + gbcn;
    const double go = (gbc + transport * dqbdvc) * inv_qb;
    const double gm = (gex - transport * dqbdve) * inv_qb - go;

    // Base resistance, modulated by the base charge or by IRB.
    const double rbpr = scaled.rbpr, rbpi = scaled.rbpi;
    double gx = scaled.fixed_gx;
    if (scaled.base_resistance_varies) {
        gx = rbpr + rbpi * inv_qb;
        if (scaled.irb != 0) {
            const double z0 = std::max(cb / scaled.irb, 1e-9);
            const double z = (std::sqrt(1 + 14.59025 * z0) - 1) * 0.41123493852037668 / std::sqrt(z0);
            const double tz = std::tan(z);
            gx = rbpr + 3 * rbpi * (tz - z) / (z * tz * tz);
        }
        if (gx != 0) gx = 1 / gx;
    }

    double geqcb = 0, gcsc = 0, geqbx = 0;
    double capcs = 0, capbx = 0;
    bool small_signal_stamps = false;
    bool integrated = false;  // the charges' currents carry their rounding (ChargeRoundingCurrent)
    if (kTran || CapacitancesNeeded()) {
        // Each value read where its part is evaluated.
        const double tf = x[kQTf];
        double cbe_q = cbe, gbe_q = gbe;
        if (scaled.transit_time && vbe > 0 && scaled.fixed_transit_time) {
            // A transit time without bias dependence: the factors below are one and zero.
            cbe_q = cbe * inv_qb;
            gbe_q = (gbe - cbe_q * dqbdve) * inv_qb;
            geqcb = tf * (0.0 - cbe_q * dqbdvc) * inv_qb;
        } else if (scaled.transit_time && vbe > 0) {
            const double itf = scaled.itf, vtf_factor = x[kQVtf];
            double ftf = x[kQXtf];
            if (vtf_factor != 0) ftf *= LimitedExp(vbc * vtf_factor);
            double ftf2 = ftf;
            if (itf != 0) {
                const double t = cbe / (cbe + itf);
                ftf *= t * t;
                ftf2 = ftf * (3 - 2 * t);
            }
            const double ftf3 = cbe * ftf * vtf_factor;
            cbe_q = cbe * (1 + ftf) * inv_qb;
            gbe_q = ((1 + ftf2) * gbe - cbe_q * dqbdve) * inv_qb;
            geqcb = tf * (ftf3 - cbe_q * dqbdvc) * inv_qb;
        }
        if (scaled.has_czcs) {
            const double czcs = scaled.czcs, vjs = x[kQVjs], mjs = x[kQMjs];
            double charge;
            if (scaled.ungraded_substrate) {  // an ungraded junction's charge is linear on both sides
                charge = vsub * czcs;
                capcs = czcs;
            } else if (vsub >= 0) {
                charge = vsub * czcs * (1 + mjs * vsub / (2 * vjs));
                capcs = czcs * (1 + mjs * vsub / vjs);
            } else {
                const double a = 1 - vsub / vjs;
                const double sarg = mjs == 0.5 ? 1 / std::sqrt(a) : std::pow(a, -mjs);
                charge = vjs * czcs * DepletionChargeFactor(vsub / vjs, mjs);
                capcs = czcs * sarg;
            }
            StateValues[s + 8] = charge;
        } else {
            StateValues[s + 8] = 0;
        }
        if (!kTran) {
            JunctionChargeAndCapacitance(x, kQFc, kQBeCoef0, s, vbe, x[kQVje], x[kQMje], tf, cbe_q, scaled.czbe, gbe_q,
                                         &capbe, 0, nullptr, scaled.be_junction);
            JunctionChargeAndCapacitance(x, kQBcTransition, kQBcCoef0, s + 4, vbc, x[kQVjc], x[kQMjc], x[kQTr], cbc,
                                         scaled.czbc, gbc, &capbc, 0, nullptr, scaled.bc_junction);
        } else {
            if (scaled.be_junction.transit) StateValues[s] += tf * cbe_q, capbe += tf * gbe_q;
            if (scaled.bc_junction.transit) StateValues[s + 4] += x[kQTr] * cbc, capbc += x[kQTr] * gbc;
        }
        if (scaled.has_czbx)  // XCJC below 1
            JunctionChargeAndCapacitance(x, kQBcTransition, kQBcCoef0, s + 12, vbx, x[kQVjc], x[kQMjc], 0, 0,
                                         scaled.czbx, 0, &capbx, 0);
        else
            StateValues[s + 12] = 0;
        if (!ic || mode == kInitSmallSignal) {
            q.capbe = capbe, q.capbc = capbc, q.capcs = capcs, q.capbx = capbx;
            q.geqcb = geqcb;
        }
        if (mode == kInitSmallSignal && AnalysisSubMode == kSubModeOperatingPoint) {
            small_signal_stamps = true;
        } else if (!ic) {
            if (mode == kInitTransient)
                for (int k : {0, 4, 8, 12}) StateValues[s + k + 1] = StateValues[s + k];
            double geq = 0;
            IntegrateJunctionCharge<kTran>(f, geq, capbe, s);
            geqcb *= f.ag[0];
            gpi += geq;
            cb += StateDerivatives[s];
            IntegrateJunctionCharge<kTran>(f, geq, capbc, s + 4);
            gmu += geq;
            cb += StateDerivatives[s + 4];
            cc -= StateDerivatives[s + 4];
            IntegrateJunctionCharge<kTran>(f, gcsc, capcs, s + 8);
            // Without the external part its charge is zero throughout, and so is its
            // current from the first time point's pass on, which a transient pass keeps.
            if (!kTran || scaled.has_czbx) IntegrateJunctionCharge<kTran>(f, geqbx, capbx, s + 12);
            if (mode == kInitTransient)
                for (int k : {0, 4, 8, 12}) StateDerivatives[s + k + 1] = StateDerivatives[s + k];
            csub += StateDerivatives[s + 8];
            integrated = true;
        }
    }
    const double gcs = gcsc + gsub;

    if (!small_signal_stamps) {
        // Taken only where a test reads it.
        const auto rounding = [&](int k) { return integrated ? ChargeRoundingCurrent(StateValues[s + k]) : 0.0; };
        // A predicted pass's tests are read only when the iteration limit ends the solve there.
        const bool judged = mode != kInitPredict || PredictedPassJudged;
        if (!off_fixed && judged) {
            double hat;
            if (limited) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&q, kNcBjtPn, 0);
            } else if (CurrentMoves<kTran>(o, cc, hat = cchat(), [&] { return rounding(4); })) {
                RecordNonConvergentDevice(&q, kNcBjtCollector, hat);
            } else if (NonConvergedCount == 0 &&
                       CurrentMoves<kTran>(o, cb, hat = cbhat(), [&] { return rounding(0) + rounding(4); })) {
                RecordNonConvergentDevice(&q, kNcBjtBase, hat);
            } else if (NonConvergedCount == 0 && CurrentMoves<kTran>(o, csub, hat = cshat(), [&] { return rounding(8); })) {
                RecordNonConvergentDevice(&q, kNcBjtSubstrate, hat);
            }
        }
        q.vbe = vbe, q.vbc = vbc, q.vsub = vsub;
        q.cc = cc, q.cb = cb, q.csub = csub, q.gsub = gsub;
        q.gpi = gpi, q.gmu = gmu, q.gm = gm, q.go = go, q.gx = gx, q.geqcb = geqcb, q.gcs = gcs, q.geqbx = geqbx;
    }

    StampBjt<kTran>(q, s, {vbe, vbc, vsub, vbx, cc, cb, csub, gpi, gmu, gm, go, gx, geqcb, gcs, geqbx});
    q.evaluated_at = kTran ? IterationCount : -2;

    // Display currents and power.
    const double qbx_current = StateDerivatives[s + 12];
    if (!kTran && q.flag_byte0) {
        q.collector_current = lateral ? p * (cc - qbx_current) : p * (cc - csub - qbx_current);
        q.base_current = lateral ? p * (cb + qbx_current + csub) : p * (cb + qbx_current);
        q.substrate_current = lateral ? csub : p * csub;
        q.emitter_current = -q.collector_current - q.base_current - q.substrate_current;
    }
    if (!kTran && q.flag_byte1) {
        const double ge = scaled.ge, gc = scaled.gc;
        double pd = (vbe - vbc) * (cbe - cbc) / qb + vbc * (cbc / x[kQBr] + cbcn) + vbe * (cbe / x[kQBf] + cben);
        if (gc != 0) pd += q.collector_current * q.collector_current / gc;
        if (ge != 0) pd += q.emitter_current * q.emitter_current / ge;
        if (gx != 0) pd += q.base_current * q.base_current / gx;
        q.power_dissipated = pd;
        q.power_stored = vbc * StateDerivatives[s + 4] + vsub * StateDerivatives[s + 8] + vbe * StateDerivatives[s];
    }
    AddBjtPower<kBuild>(q);
}

template <BjtBuild kBuild>
[[gnu::always_inline]] inline void LoadBjtList(const ChargeFormula& f) {
    int s = FirstStateIndex(kBjtStates);
    const BjtPassOptions o;
    for (Bjt* q : DevicesOf<Bjt>(kBjtList)) {
        LoadBjt<kBuild>(*q, s, f, o);
        s += kBjtBlockGroups * kHistorySlots;
    }
}

}  // namespace

// The load, its helpers flattened into it, in a plain and an AVX2 build (the same roundings). A
// transient's Newton passes, where no terminal currents or powers are shown, are built
// each on their own, knowing their modes.
OB7_AVX2_CLONES [[gnu::flatten]] int LoadBjts() {
    const ChargeFormula f = PresentChargeFormula();
    const DeviceList& list = DeviceListTable[kBjtList];
    const bool transient = f.Usable() && CapacitancesNeeded() && !TranOpWithIc() && !list.flag_byte0 &&
                           !list.flag_byte1;
    if (transient && InitMode == kInitFloat) LoadBjtList<kBjtTranFloatPass>(f);
    else if (transient && InitMode == kInitPredict) LoadBjtList<kBjtTranPredictPass>(f);
    else LoadBjtList<kBjtAnyPass>(f);
    return 0;
}

// --- Registration -----------------------------------------------------------------------------

namespace {

template <void (*Pass)(ModelParams&)>
int ForEachBjtModel(double) {
    for (int type : {kModelNpn, kModelPnp, kModelLpnp})
        for (ModelParams* m : CircuitModels[type]) Pass(*m);
    return 0;
}

int UpdateBjtModels(double t) {
    for (int type : {kModelNpn, kModelPnp, kModelLpnp})
        for (ModelParams* m : CircuitModels[type]) UpdateBjtModelTemperature(*m, t);
    return 0;
}

// Every device takes a record made by this update; those of the last update go after it.
int UpdateBjtInstances(double) {
    ScaledRecords.BeginUpdate();
    for (Bjt* q : DevicesOf<Bjt>(kBjtList)) q->scaled = ScaledBjt(q->model, q->area);
    ScaledRecords.FreeEarlier();
    return 0;
}

}  // namespace

const DeviceKindHandler kBjtKind = {LoadStage::Bjts, 0, SetupBjts, LoadBjts};

void RegisterBjtKind() {
    RegisterDeviceKind(&kBjtKind);
    RegisterModelPass(ModelPassStep::BjtJfetFirst, ForEachBjtModel<PrepareBjtModel>);
    RegisterModelPass(ModelPassStep::BjtLeakage, ForEachBjtModel<ScaleBjtLeakageCurrents>);
    RegisterModelPass(ModelPassStep::BjtJfetConversions, ForEachBjtModel<ConvertBjtModelValues>);
    RegisterDevicePass(DevicePassStep::BjtModels, UpdateBjtModels);
    RegisterDevicePass(DevicePassStep::BjtDevices, UpdateBjtInstances);
}

// --- AC and noise -------------------------------------------------------------------------
namespace {
// The hybrid-pi model of the operating point with excess phase, in its fixed order.
int AcStampBjt(void* device) {
    const Bjt& q = *static_cast<const Bjt*>(device);
    const double* x = ModelReals(*q.model);
    const int C = q.collector, B = q.base, E = q.emitter, S = q.substrate;
    const int Cp = q.collector_i, Bp = q.base_i, Ep = q.emitter_i;
    const int SJ = IsLateral(q) ? Bp : Cp;
    const double w = AcOmega;
    const double gpi = q.gpi, gmu = q.gmu, go = q.go, gx = q.gx, gsub = q.gsub;
    const double gcpr = q.scaled->gc, gepr = q.scaled->ge;
    double gm = q.gm, xgm = 0;
    const double td = x[kQPtf];
    if (td != 0) {
        const double a = td * w, t = gm + go;
        xgm = -t * std::sin(a);
        gm = t * std::cos(a) - go;
    }
    // Without excess phase the imaginary entries are capacitances, stamped as omega C
    // (the Varying part is then replayed); with it they are susceptances, and gm's phase
    // makes the whole stamp vary.
    const double scale = td != 0 ? w : 1.0;
    const double xcpi = scale * q.capbe, xcmu = scale * q.capbc, xcbx = scale * q.capbx, xccs = scale * q.capcs;
    const double xcmcb = scale * q.geqcb;
    struct Entry {
        int row, col;
        double value;
        bool imaginary;
    };
    const Entry entries[] = {
        {SJ, S, -gsub, false}, {S, SJ, -gsub, false}, {S, S, gsub, false}, {SJ, SJ, gsub, false},
        {C, C, gcpr, false}, {B, B, gx, false}, {B, B, xcbx, true}, {E, E, gepr, false},
        {Cp, Cp, go + gmu + gcpr, false}, {SJ, SJ, xccs, true}, {Cp, Cp, xcbx + xcmu, true},
        {Bp, Bp, gx + gmu + gpi, false}, {Bp, Bp, xcmcb + xcmu + xcpi, true},
        {Ep, Ep, go + gm + gpi + gepr, false}, {Ep, Ep, xcpi + xgm, true},
        {C, Cp, -gcpr, false}, {B, Bp, -gx, false}, {E, Ep, -gepr, false}, {Cp, C, -gcpr, false},
        {Cp, Bp, gm - gmu, false}, {Cp, Bp, xgm - xcmu, true},
        {Cp, Ep, -gm - go, false}, {Cp, Ep, -xgm, true},
        {Bp, B, -gx, false}, {Bp, Cp, -gmu, false}, {Bp, Cp, -xcmu - xcmcb, true}, {Bp, Ep, -gpi, false},
        {Bp, Ep, -xcpi, true},
        {Ep, E, -gepr, false}, {Ep, Cp, -go, false}, {Ep, Cp, xcmcb, true}, {Ep, Bp, -gpi - gm, false},
        {Ep, Bp, -xcpi - xgm - xcmcb, true},
        {S, S, xccs, true}, {SJ, S, -xccs, true}, {S, SJ, -xccs, true}, {B, Cp, -xcbx, true}, {Cp, B, -xcbx, true},
    };
    // The conductances go to the constant part of the AC matrix, the susceptances to the
    // part that varies with frequency; with excess phase gm varies too, and all of it with it.
    for (const Entry& e : entries) {
        if (!AcStampsPart(e.imaginary || td != 0)) continue;
        const int error = !e.imaginary ? AcAddReal(e.row, e.col, e.value)
                          : td != 0    ? AcAddImag(e.row, e.col, e.value)
                                       : AcAddCapacitive(e.row, e.col, e.value);
        if (error) return error;
    }
    return 0;
}
}  // namespace

int AcLoadBjts() {
    for (Bjt* q : DevicesOf<Bjt>(kBjtList))
        if (int error = AcStampBjt(q)) return error;
    return 0;
}

int ComputeBjtAcCurrents() {
    for (Bjt* q : DevicesOf<Bjt>(kBjtList)) {
        const int rows[4] = {q->collector, q->base, q->emitter, q->substrate};
        if (int error = CaptureAcRowCurrents(AcStampBjt, q, rows, 4, q->ac_currents)) return error;
    }
    return 0;
}

// Thermal noise of the base, collector and emitter resistances, collector shot noise and
// base shot and flicker noise. The base resistance is the one the small-signal stamp uses:
// with RBM or IRB it falls with the bias from RB, and its noise rises with it.
int AddBjtNoiseSources(double f) {
    for (Bjt* q : DevicesOf<Bjt>(kBjtList)) {
        const double* x = ModelReals(*q->model);
        const double t = std::sqrt(4 * kNoiseBoltzmann * (x[kQDeviceTemp] + kZeroCelsius));
        AddNoiseSource(q->base_i, q->base, std::sqrt(q->gx) * t);
        AddNoiseSource(q->collector_i, q->collector, std::sqrt(q->scaled->gc) * t);
        AddNoiseSource(q->emitter_i, q->emitter, std::sqrt(q->scaled->ge) * t);
        AddNoiseSource(q->emitter_i, q->collector_i, std::sqrt(kNoiseTwoQ * std::fabs(q->cc)));
        const double ib = std::fabs(q->cb);
        AddShotFlickerNoise(q->emitter_i, q->base_i, kNoiseTwoQ * ib, x[kQKf], FlickerPower(ib, x[kQAf]), f, 1.0);
    }
    return 0;
}

const AcKindHandler kBjtAcKind{AcStage::Bjts, 0, AcLoadBjts, AcCurrentRank::Bjts, ComputeBjtAcCurrents,
                               NoiseRank::Bjts, AddBjtNoiseSources, true};

}  // namespace ob7
