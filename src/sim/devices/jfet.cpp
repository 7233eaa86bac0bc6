/*
 * Simulates junction field-effect transistors: two gate diodes with their charges around a
 * square-law channel, stamped into the Newton matrix at each iteration. Model passes first tidy
 * the parameters and turn resistances into conductances, then a device pass moves them to the
 * device temperature; the load reads the results from the same model slots. The load keeps its
 * last voltages, currents and conductances in the device, where the next iteration uses them for
 * limiting, bypass and convergence. The AC stamp, AC currents and noise read those kept values
 * too, so a load pass at the operating point has to come before them. Set-up and load are tied
 * together by the order in which matrix entries are allocated and stamped.
 */
#include "sim/devices/jfet.h"

#include <algorithm>
#include <cmath>

#include "foundation/avx2_clones.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/diode.h"
#include "sim/devices/fet_ac_stamp.h"
#include "sim/devices/fet_load_pass.h"
#include "sim/devices/gate_junction_pairs.h"
#include "sim/devices/junction_limits.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

// --- Model pass ------------------------------------------------------------------------

// What the load changes: from the gate voltages to the gate capacitances; the gate
// junctions' powers are memos.
const LoadedBytes* Jfet::LoadChangedBytes() const {
    // Built once, from the first device that asks, which works because the member layout is the
    // same in all of them. The range depends on declaration order: a member moved out of the
    // stretch between vgd and capgd drops out of it without any error.
    static const LoadedBytes bytes = LoadedBytesOf(this, sizeof(Jfet))
                                         .Stretch(&vgd, &capgd + 1)
                                         .Memo(&gs_power, &gd_power + 1);
    return &bytes;
}

// AF gets a floor of 0.1. FC stays at or below 0.95 because the depletion formulas hold powers of
// 1 - FC, which break down as FC reaches 1. This has to run before the conversion, which works its
// coefficients out from the limited FC.
void PrepareJfetModel(ModelParams& model) {
    double* x = ModelReals(model);
    if (!IsGiven(x[kJTMeasured])) x[kJTMeasured] = Options.tnom;
    x[kJAf] = std::max(x[kJAf], 0.1);
    x[kJFc] = std::min(x[kJFc], 0.95);
}

// From here on the RD and RS slots hold conductances, and zero means no resistor. Set-up, load and
// noise all rely on that reading.
void ConvertJfetModel(ModelParams& model) {
    double* x = ModelReals(model);
    ResistanceToConductance(kJRd, x);
    ResistanceToConductance(kJRs, x);
    // The forward extension takes the grading of the charge below it, so that charge and
    // capacitance are continuous at FC * PB.
    DepletionCapacitanceCoefficients(x, kJFc, kJDepletion0, x[kJFc], x[kJPb], x[kJM]);
}

// --- Device pass -------------------------------------------------------------------------

void UpdateJfetModelTemperature(ModelParams& model, double t) {
    // The updates below scale the slots in place, so on entry they must hold values for the
    // measured temperature; a second run over its own results would apply the temperature change
    // twice.
    double* x = ModelReals(model);
    const double device_t = ModelDeviceTemperature(model, kJTMeasured, t);
    x[kJDeviceTemp] = device_t;
    const double nominal_pb = x[kJPb];
    double vt, ratio, log_ratio, dt, dt2;
    // Both gate capacitances scale from the same nominal PB.
    JunctionTemperatureUpdate(vt, ratio, x[kJTMeasured], device_t, log_ratio, dt, dt2, kJCgd, kJPb, x[kJM], x);
    x[kJPb] = nominal_pb;
    JunctionTemperatureUpdate(vt, ratio, x[kJTMeasured], device_t, log_ratio, dt, dt2, kJCgs, kJPb, x[kJM], x);
    // BETATCE works as an exponent, roughly percent per degree: with -0.5 and dt = 20, BETA is
    // multiplied by 1.01^-10, about 0.905. VTOTC is a plain shift in volts per degree.
    if (x[kJBetatce] != 0) x[kJBeta] *= std::pow(1.01, x[kJBetatce] * dt);
    if (x[kJVtotc] != 0) x[kJVto] += x[kJVtotc] * dt;
    x[kJVt] = vt;
    // A fixed band gap of 1.11 eV, and XTI (default 3) whether or not the card gives it.
    x[kJIs] *= SaturationCurrentTempFactor(ratio, 1.11, 1, vt, x[kJXti]);
    // These slots were worked out with the nominal PB, so they follow it by ratio instead of being
    // derived again. If PB falls from 1.0 to 0.9, r is 0.9.
    const double r = x[kJPb] / nominal_pb;
    x[kJFc] *= r;
    x[kJDepletion2] *= r;
    x[kJDepletion1] /= r;
    // Must follow the scaling of IS, since the critical voltage for junction limiting depends on
    // both the new thermal voltage and the new saturation current.
    x[kJVcrit] = CriticalVoltage(vt, x[kJIs]);
    // The cap applies to the model's conductance, before a device's area multiplies it. Zero is
    // left alone because it stands for an absent resistor.
    for (int slot : {kJRd, kJRs})
        if (x[slot] != 0) x[slot] = std::min(x[slot], LargestConductance);
}

// --- Set-up and load ----------------------------------------------------------------------

Jfet* AddJfet(ModelParams* model, int drain, int gate, int source, double area, int drain_i, int source_i) {
    auto* j = new (kJfetList) Jfet;
    j->model = model;
    j->drain = drain, j->gate = gate, j->source = source;
    // Node 0 passed for an inner node means there is none: the inner terminal then is the outer
    // one, and the later stamps fall on the outer node.
    j->drain_i = drain_i ? drain_i : drain;
    j->source_i = source_i ? source_i : source;
    j->area = area;
    // Voltages are multiplied by this sign on the way in and currents on the way out, so a
    // P-channel device runs through the same N-channel equations.
    j->polarity = model->modelType == kModelPjf ? -1.0 : 1.0;
    AddDevice(kJfetList, j);
    return j;
}

// The order of allocation is a contract with LoadJfet, whose StampNext calls carry no row or
// column: three entries for RD if present, three for RS if present, then the nine of the inner
// device. Changing order or conditions on one side alone would put values in the wrong entries,
// for this device and those after it.
int SetupJfets() {
    for (Jfet* j : DevicesOf<Jfet>(kJfetList)) {
        const double* x = ModelReals(*j->model);
        const int d = j->drain, s = j->source, g = j->gate, dp = j->drain_i, sp = j->source_i;
        if (x[kJRd] * j->area > 0)
            for (auto [r, c] : {std::pair{d, dp}, {dp, d}, {d, d}})
                if (int error = AllocMatrixEntry(r, c)) return error;
        if (x[kJRs] * j->area > 0)
            for (auto [r, c] : {std::pair{s, sp}, {sp, s}, {s, s}})
                if (int error = AllocMatrixEntry(r, c)) return error;
        for (auto [r, c] : {std::pair{g, dp}, {g, sp}, {dp, g}, {dp, sp}, {sp, g}, {sp, dp}, {g, g}, {dp, dp}, {sp, sp}})
            if (int error = AllocMatrixEntry(r, c)) return error;
    }
    return 0;
}

namespace {

// The defaults describe a cut-off channel, so an early return needs no further assignments. The
// conductances are the derivatives of cdrain: gm by vgs at fixed vds, gds by vds at fixed vgs.
struct Channel {
    double cdrain = 0, gm = 0, gds = 0;
    int region = kRegionOff;
};

// The square law in both directions of operation (vds = vgs - vgd).
[[gnu::always_inline]] inline Channel ChannelCurrent(double vgs, double vgd, double vto, double beta, double lambda) {
    Channel ch;
    const double vds = vgs - vgd;
    if (vds >= 0) {
        const double vgst = vgs - vto;
        if (vgst <= 0) return ch;
        const double betap = beta * (1 + lambda * vds), twob = 2 * betap;
        // With vto = -2, beta = 1e-4, lambda = 0 and vgs = 0, vgst is 2. At vds = 5 the channel is
        // saturated and carries 1e-4 * 2 * 2 = 4e-4; at vds = 1 it is in the linear region with
        // 1e-4 * 1 * (4 - 1) = 3e-4. Both formulas meet at vds = vgst, so the current has no jump
        // there.
        if (vgst <= vds) {
            ch.cdrain = betap * vgst * vgst;
            ch.gm = twob * vgst;
            ch.gds = lambda * beta * vgst * vgst;
            ch.region = kRegionSat;
        } else {
            ch.cdrain = betap * vds * (2 * vgst - vds);
            ch.gm = twob * vds;
            ch.gds = twob * (vgst - vds) + lambda * beta * vds * (2 * vgst - vds);
            ch.region = kRegionLin;
        }
    } else {
        // In reverse operation the drain acts as the source, so vgd drives the channel. As vds is
        // negative, 1 - lambda * vds is the same length factor as above with the sign turned.
        const double vgdt = vgd - vto;
        if (vgdt <= 0) return ch;
        const double betap = beta * (1 - lambda * vds), twob = 2 * betap;
        if (vgdt <= -vds) {
            ch.cdrain = -betap * vgdt * vgdt;
            ch.gm = -twob * vgdt;
            // The derivatives stay those by vgs and vds, so the stamp needs no swap of terminals.
            // At fixed vgs a change of vds also moves vgd, which is why gm is negative here and
            // comes back in gds with its sign reversed.
            ch.gds = lambda * beta * vgdt * vgdt - ch.gm;
            ch.region = kRegionSat;
        } else {
            ch.cdrain = betap * vds * (vds + 2 * vgdt);
            ch.gm = twob * vds;
            ch.gds = twob * vgdt - lambda * beta * vds * (vds + 2 * vgdt);
            ch.region = kRegionLin;
        }
    }
    return ch;
}

// kBuild: the build that serves the pass (FetLoadPass::OwnBuild).
template <FetBuild kBuild>
[[gnu::always_inline]] inline void LoadJfet(Jfet& j, int s, const FetLoadPass& ps) {
    // State s holds the gate-source charge and s + kHistorySlots the gate-drain charge, with the
    // previous value one slot further on. Everything below works in N-channel polarity until the
    // right-hand side.
    const FetModes md = FetModesOf<kBuild>(ps);
    const double* x = ModelReals(*j.model);
    const double p = j.polarity;
    const double beta = x[kJBeta] * j.area, csat = x[kJIs] * j.area;
    const double gdpr = x[kJRd] * j.area, gspr = x[kJRs] * j.area, vt = x[kJVt];
    // A device marked off is held at zero volts during the fix passes, and is left out of
    // limiting, bypass and the convergence checks while that lasts.
    const bool off_fixed = md.mode == kInitFix && j.off;

    double vgs, vgd;
    switch (md.mode) {
    case kInitJunction:
        if (md.ic) {
            vgs = p * j.InitialVgs();
            vgd = vgs - p * j.InitialVds();
        } else {
            vgs = vgd = j.off ? 0.0 : -1.0;
        }
        break;
    case kInitSmallSignal:
    case kInitTransient:
        vgs = j.vgs;
        vgd = j.vgd;
        break;
    case kInitPredict: {
        const auto diff = [&](const std::vector<double>& v, int a, int b) { return p * (v[a] - v[b]); };
        const double vgs1 = diff(LastAcceptedSolution, j.gate, j.source_i);
        const double vgd1 = diff(LastAcceptedSolution, j.gate, j.drain_i);
        // The last accepted voltages also become the reference for the limiting below. The guess
        // itself is a straight line through two accepted points: with a ratio of 0.5, last 1.0 V
        // and earlier 0.8 V it gives 1.5 * 1.0 - 0.5 * 0.8 = 1.1 V.
        j.vgs = vgs1, j.vgd = vgd1;
        vgs = (1 + PredictorRatio) * vgs1 - PredictorRatio * diff(EarlierAcceptedSolution, j.gate, j.source_i);
        vgd = (1 + PredictorRatio) * vgd1 - PredictorRatio * diff(EarlierAcceptedSolution, j.gate, j.drain_i);
        break;
    }
    default:
        if (off_fixed) {
            vgs = vgd = 0;
        } else {
            vgs = p * (ps.solution[j.gate] - ps.solution[j.source_i]);
            vgd = p * (ps.solution[j.gate] - ps.solution[j.drain_i]);
        }
        break;
    }

    int pn = 0;
    double cghat = 0, cdhat = 0;
    bool bypassed = false;
    double cgs, cgd, ggs, ggd, cg, cd;
    Channel ch;
    if (md.limit && !off_fixed) {
        const double delvgs = vgs - j.vgs, delvgd = vgd - j.vgd, delvds = delvgs - delvgd;
        // The gate and drain currents the previous linearisation foretells at the new voltages.
        // They serve twice: to decide on a bypass, and after evaluation to judge convergence.
        cghat = j.cg + j.ggd * delvgd + j.ggs * delvgs;
        cdhat = j.cd + j.gm * delvgs + j.gds * delvds - j.ggd * delvgd;
        // A bypass needs both voltages and both foretold currents to be within tolerance of the
        // kept ones. A predict pass is excluded because j.vgs and j.vgd were just overwritten,
        // while the kept currents and conductances were not evaluated again with them.
        if (md.mode != kInitPredict && Within(vgs, j.vgs, ps.vntol, ps.reltol) &&
            Within(vgd, j.vgd, ps.vntol, ps.reltol) && Within(cghat, j.cg, ps.abstol, ps.reltol) &&
            Within(cdhat, j.cd, ps.abstol, ps.reltol)) {
            bypassed = true;
        } else {
            int second = 1;
            pn = 1;
            LimitJunctionVoltageInPlace(vgs, pn, j.vgs, vt, x[kJVcrit]);
            LimitJunctionVoltageInPlace(vgd, second, j.vgd, vt, x[kJVcrit]);
            // Either junction's flag is enough to mark the device as limited, which later counts
            // it as not converged. The threshold-based limiting that follows does not touch the
            // flag.
            if (second) pn = 1;
            LimitFetVoltageInPlace(vgs, j.vgs, x[kJVto]);
            LimitFetVoltageInPlace(vgd, j.vgd, x[kJVto]);
        }
    }

    double cgst, cgdt;
    if (bypassed) {
        vgs = j.vgs, vgd = j.vgd;
        cg = j.cg, cd = j.cd, ggs = j.ggs, ggd = j.ggd;
        ch.gm = j.gm, ch.gds = j.gds;
        ch.cdrain = j.cd + j.cgd;
        // The kept conductances include the charges' companions, so their currents come
        // along: the charge derivatives of the last evaluation are still in the states.
        cgst = j.cgs + (md.integrate ? StateDerivatives[s] : 0.0);
        cgdt = j.cgd + (md.integrate ? StateDerivatives[s + kHistorySlots] : 0.0);
    } else {
        GateDiodes(vgs, vgd, csat, vt, ps.gmin, cgs, ggs, cgd, ggd);
        cg = cgs + cgd;
        ch = ChannelCurrent(vgs, vgd, x[kJVto], beta, x[kJLambda]);
        j.region = ch.region;
        // cd is the current into the drain terminal: the channel current less what the gate-drain
        // diode feeds into the drain.
        cd = ch.cdrain - cgd;

        if (md.charge_modes) {
            double capgs = 0, capgd = 0;
            const double cgs0 = x[kJCgs] * j.area, cgd0 = x[kJCgd] * j.area;
            // Tries the two junctions together first; when that declines, the general routine
            // takes each charge and capacitance separately.
            if (!HalfGradedGateCharges(s, vgs, vgd, x[kJPb], x[kJM], x[kJFc], cgs0, cgd0, capgs, capgd)) {
                JunctionChargeAndCapacitance(x, kJFc, kJDepletion0, s, vgs, x[kJPb], x[kJM], 0, 0, cgs0, 0, &capgs, 0,
                                             &j.gs_power);
                JunctionChargeAndCapacitance(x, kJFc, kJDepletion0, s + kHistorySlots, vgd, x[kJPb], x[kJM], 0, 0,
                                             cgd0, 0, &capgd, 0, &j.gd_power);
            }
            if (md.keep_caps) j.capgs = capgs, j.capgd = capgd;
            // The small-signal pass only keeps the capacitances: a charge companion there
            // would add a conductance of the last time step to the AC stamp.
            if (md.integrate) {
                // The first transient pass has no earlier time point, so the present charge is
                // copied into the history and the integration sees no jump from a stale value. The
                // derivatives get the same treatment after integration.
                if (md.mode == kInitTransient) {
                    StateValues[s + 1] = StateValues[s];
                    StateValues[s + kHistorySlots + 1] = StateValues[s + kHistorySlots];
                }
                double geq = 0;
                IntegrateJunctionCharge<FetBuildIntegrates(kBuild)>(ps.f, geq, capgs, s);
                // Each charge adds its companion conductance to the junction and its charging
                // current to the gate. The gate-drain part flows out at the drain, so it is also
                // taken from cd.
                ggs += geq;
                cg += StateDerivatives[s];
                IntegrateJunctionCharge<FetBuildIntegrates(kBuild)>(ps.f, geq, capgd, s + kHistorySlots);
                ggd += geq;
                cg += StateDerivatives[s + kHistorySlots];
                cd -= StateDerivatives[s + kHistorySlots];
                if (md.mode == kInitTransient) {
                    StateDerivatives[s + 1] = StateDerivatives[s];
                    StateDerivatives[s + kHistorySlots + 1] = StateDerivatives[s + kHistorySlots];
                }
            }
        }

        if (!off_fixed) {
            // A limited device was evaluated at other voltages than the solution's, so it counts
            // as not converged whatever its currents say. Where the limiting block was skipped,
            // cghat and cdhat are still 0, and a device carrying notable current then fails the
            // comparison too.
            if (pn) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&j, kNcJfetPn, 0);
            } else if (NotWithin(cghat, cg, ps.abstol, ps.reltol)) {
                RecordNonConvergentDevice(&j, kNcJfetGate, cghat);
            }
            if (NonConvergedCount == 0 && NotWithin(cdhat, cd, ps.abstol, ps.reltol))
                RecordNonConvergentDevice(&j, kNcJfetDrain, cdhat);
        }
        j.vgs = vgs, j.vgd = vgd, j.cg = cg, j.cd = cd, j.cgs = cgs, j.cgd = cgd;
        j.gm = ch.gm, j.gds = ch.gds, j.ggs = ggs, j.ggd = ggd;
        cgst = cgs + (md.integrate ? StateDerivatives[s] : 0.0);
        cgdt = cgd + (md.integrate ? StateDerivatives[s + kHistorySlots] : 0.0);
        if (md.currents) {
            // The three terminal currents, charging currents included, add up to zero.
            j.gate_current = p * (cgdt + cgst);
            j.drain_current = p * (ch.cdrain - cgdt);
            j.source_current = p * (-ch.cdrain - cgst);
        }
    }

    const double vds = vgs - vgd;
    const double gm = ch.gm, gds = ch.gds;
    // Each branch becomes a conductance plus the current left over at zero volts, i - g * v. In
    // cdreq, cgdt cancels the gate-drain diode and charge parts of cd, leaving the bare channel
    // current. Only these currents carry the polarity; conductances are the same for both, as the
    // sign would enter twice.
    const double ceqgs = p * (cgst - ggs * vgs), ceqgd = p * (cgdt - ggd * vgd);
    const double cdreq = p * (cgdt + cd - gds * vds - gm * vgs);
    ps.rhs[j.gate] -= ceqgd + ceqgs;
    ps.rhs[j.drain_i] += ceqgd - cdreq;
    ps.rhs[j.source_i] += cdreq + ceqgs;

    // The calls from here on must keep the order of SetupJfets. The outer diagonal gets the
    // resistor's conductance here, the inner one gets it within the last two stamps.
    if (gdpr > 0) StampNext(-gdpr), StampNext(-gdpr), StampNext(gdpr);
    if (gspr > 0) StampNext(-gspr), StampNext(-gspr), StampNext(gspr);
    StampNext(-ggd);
    StampNext(-ggs);
    StampNext(gm - ggd);
    StampNext(-(gds + gm));
    StampNext(-(ggs + gm));
    StampNext(-gds);
    StampNext(ggd + ggs);
    StampNext(ggd + gds + gdpr);
    StampNext(ggs + gds + gm + gspr);

    if (j.flag_byte1) {
        if (!bypassed) {
            const double qs = md.integrate ? StateDerivatives[s] : 0.0;
            const double qd = md.integrate ? StateDerivatives[s + kHistorySlots] : 0.0;
            // Charging currents are taken out first, so that the junction terms count only the
            // diode currents as heat; the charging part goes to the stored power. A bypassed
            // device adds the powers of its last evaluation to the run's totals again.
            j.power_dissipated = std::fabs((cgst - qs) * vgs) + std::fabs((cgdt - qd) * vgd) + std::fabs(ch.cdrain * vds);
            if (gdpr != 0) j.power_dissipated += j.drain_current * j.drain_current / gdpr;
            if (gspr != 0) j.power_dissipated += j.source_current * j.source_current / gspr;
            j.power_stored = vgs * qs + vgd * qd;
        }
        Run.power_dissipated += j.power_dissipated;
        Run.power_stored += j.power_stored;
        // Overwrites the channel region; the next full evaluation sets it anew.
        if (j.power_dissipated > 0.1) j.region = kRegionHot;
    }
}

template <FetBuild kBuild>
[[gnu::always_inline]] inline int LoadJfetList(int s, const FetLoadPass& ps) {
    for (Jfet* j : DevicesOf<Jfet>(kJfetList)) {
        LoadJfet<kBuild>(*j, s, ps);
        // Advances by two charges per device, bypassed or not, so that states stay matched to list
        // order.
        s += 2 * kHistorySlots;
    }
    return 0;
}

}  // namespace

// The load, its helpers inlined, in a plain and an AVX2 build (the same roundings).
OB7_AVX2_CLONES int LoadJfets() {
    int s = FirstStateIndex(kJfetStates);
    const FetLoadPass ps = PresentFetLoadPass(kJfetList);
    // The named builds are specialised for frequent kinds of pass; the default handles whatever
    // else comes.
    switch (ps.OwnBuild()) {
    case kTranFloatPass: return LoadJfetList<kTranFloatPass>(s, ps);
    case kTranPredictPass: return LoadJfetList<kTranPredictPass>(s, ps);
    case kDcFloatPass: return LoadJfetList<kDcFloatPass>(s, ps);
    default: return LoadJfetList<kAnyPass>(s, ps);
    }
}

// --- Small signal -------------------------------------------------------------------------

namespace {

// No gate resistance and no drain-source capacitance.
Fet3Small JfetSmallSignal(const Jfet& j) {
    // Takes the conductances and capacitances the load left in the device. Gate and inner gate
    // share one node, since there is no gate resistance.
    const double* x = ModelReals(*j.model);
    Fet3Small f{};
    f.G = f.Gp = j.gate;
    f.D = j.drain, f.S = j.source, f.Dp = j.drain_i, f.Sp = j.source_i;
    f.g_drain = x[kJRd] * j.area, f.g_source = x[kJRs] * j.area;
    f.gm = j.gm, f.gds = j.gds, f.ggs = j.ggs, f.ggd = j.ggd;
    f.xgs = AcOmega * j.capgs, f.xgd = AcOmega * j.capgd;
    f.cgs = j.capgs, f.cgd = j.capgd;
    return f;
}

}  // namespace

int AcLoadJfets() {
    for (const Jfet* j : DevicesOf<Jfet>(kJfetList))
        if (int error = AcStampFet3(JfetSmallSignal(*j))) return error;
    return 0;
}

int ComputeJfetAcCurrents() {
    for (Jfet* j : DevicesOf<Jfet>(kJfetList)) {
        // Starts from the same small-signal description as the matrix stamp, so the currents agree
        // with the solved voltages.
        const FetAcCurrents c = FetCurrents(JfetSmallSignal(*j));
        JfetExtras& e = j->Extras();
        e.ac_drain = c.drain, e.ac_gate = c.gate, e.ac_source = c.source;
    }
    return 0;
}

int AddJfetNoiseSources(double frequency) {
    for (const Jfet* j : DevicesOf<Jfet>(kJfetList)) {
        const double* x = ModelReals(*j->model);
        const double t = x[kJDeviceTemp] + kZeroCelsius;
        const double thermal = std::sqrt(4 * kNoiseBoltzmann * t);
        AddNoiseSource(j->drain_i, j->drain, std::sqrt(x[kJRd] * j->area) * thermal);
        AddNoiseSource(j->source_i, j->source, std::sqrt(x[kJRs] * j->area) * thermal);
        const double id = std::fabs(j->cd + j->cgd);  // the channel current
        // Flicker and thermal noise are independent, so their power densities add before the root.
        // For gm = 1 mS at 300 K the thermal part is 8/3 * k * T * gm, about 1.1e-23, or 3.3 pA
        // per root hertz. The frequency must not be zero.
        AddNoiseSource(j->drain_i, j->source_i,
                       std::sqrt(x[kJKf] * FlickerPower(id, x[kJAf]) / frequency +
                                 8.0 / 3.0 * kNoiseBoltzmann * t * std::fabs(j->gm)));
    }
    return 0;
}

// --- Registration -------------------------------------------------------------------------

namespace {

// Adapts a function on one model to the pass signature; the temperature argument is ignored, as
// these passes do not depend on it.
template <void (*Pass)(ModelParams&)>
int ForEachJfetModel(double) {
    for (int type : {kModelNjf, kModelPjf})
        for (ModelParams* m : CircuitModels[type]) Pass(*m);
    return 0;
}
int UpdateJfetModels(double t) {
    for (int type : {kModelNjf, kModelPjf})
        for (ModelParams* m : CircuitModels[type]) UpdateJfetModelTemperature(*m, t);
    return 0;
}

}  // namespace

const DeviceKindHandler kJfetKind = {LoadStage::Jfets, 0, SetupJfets, LoadJfets};
const AcKindHandler kJfetAcKind = {AcStage::Jfets,         0, AcLoadJfets, AcCurrentRank::Jfets, ComputeJfetAcCurrents,
                                   NoiseRank::Jfets,       AddJfetNoiseSources, true};

// The steps chosen here carry the order the code needs: limits on the parameters, then conversion,
// then the temperature update of the converted values.
void RegisterJfetKind() {
    RegisterDeviceKind(&kJfetKind);
    RegisterAcKind(&kJfetAcKind);
    RegisterModelPass(ModelPassStep::BjtJfetFirst, ForEachJfetModel<PrepareJfetModel>);
    RegisterModelPass(ModelPassStep::BjtJfetConversions, ForEachJfetModel<ConvertJfetModel>);
    RegisterDevicePass(DevicePassStep::JfetModels, UpdateJfetModels);
}

}  // namespace ob7
