/*
 * Simulates GaAs field-effect transistors: model preparation, Newton load, AC load and noise.
 * Model values are clamped, converted and moved to the device temperature in place, and the load
 * reads the results. For each device the load picks junction voltages, limits them or reuses the
 * last linearisation, evaluates gate diodes, channel and charges, and stamps the companion model.
 * The conductances, currents and capacitances it keeps in the device feed the AC and noise code,
 * so an operating point must come first. Matrix entries and charge states are addressed by
 * position, which ties the load to set-up and list order.
 */
#include "sim/devices/gaasfet.h"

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

void ClampGaasfetModel(ModelParams& model) {
    // FC is capped because the depletion formulas have a pole where the junction voltage reaches
    // VBI. The cap must be applied before the conversion, which builds its coefficients from FC.
    double* x = ModelReals(model);
    x[kGAf] = std::max(x[kGAf], 0.1);
    x[kGFc] = std::min(x[kGFc], 0.95);
}

void ConvertGaasfetModel(ModelParams& model) {
    // From here on the three resistance slots hold conductances, and zero means that there is no
    // resistor.
    double* x = ModelReals(model);
    for (int slot : {kGRd, kGRs, kGRg}) ResistanceToConductance(slot, x);
    // The forward extension takes the grading of the charge below it, so that charge and
    // capacitance are continuous at FC * VBI.
    DepletionCapacitanceCoefficients(x, kGFc, kGDepletion0, x[kGFc], x[kGVbi], x[kGM]);
}

// --- Device pass -------------------------------------------------------------------------

void UpdateGaasfetModelTemperature(ModelParams& model, double t) {
    double* x = ModelReals(model);
    const double device_t = ModelDeviceTemperature(model, kGTMeasured, t);
    x[kGDeviceTemp] = device_t;
    // Both junctions share VBI, and the update changes it in place. Putting the nominal value back
    // before the second call lets each capacitance be adjusted from the same starting potential,
    // and VBI is moved only once.
    const double nominal_vbi = x[kGVbi];
    double vt, ratio, log_ratio, dt, dt2;
    JunctionTemperatureUpdate(vt, ratio, x[kGTMeasured], device_t, log_ratio, dt, dt2, kGCgd, kGVbi, x[kGM], x);
    x[kGVbi] = nominal_vbi;
    JunctionTemperatureUpdate(vt, ratio, x[kGTMeasured], device_t, log_ratio, dt, dt2, kGCgs, kGVbi, x[kGM], x);
    x[kGVt] = vt;
    x[kGIs] *= SaturationCurrentTempFactor(ratio, x[kGEg], x[kGN], vt, x[kGXti]);
    // The stored depletion coefficients were computed with the nominal VBI. They follow the ratio
    // of new to nominal potential, so this has to come after the second update.
    const double r = x[kGVbi] / nominal_vbi;
    x[kGFc] *= r;
    x[kGDepletion2] *= r;
    x[kGDepletion1] /= r;
    // Needs the saturation current already scaled to the device temperature, as the limiting
    // voltage depends on it.
    x[kGVcrit] = CriticalVoltage(vt, x[kGIs]);
    // An exponential coefficient in percent per degree: with -0.5 and a rise of 20 degrees the
    // factor is 1.01 to the power -10, about 0.905.
    if (x[kGBetatce] != 0) x[kGBeta] *= std::pow(1.01, x[kGBetatce] * dt);
    if (x[kGVtotc] != 0) x[kGVto] += x[kGVtotc] * dt;
    // The slots hold conductances, so a resistance that grows with temperature divides them. The
    // cap below skips zeros, which still mean no resistor.
    x[kGRd] /= 1 + x[kGTrd1] * dt;
    x[kGRs] /= 1 + x[kGTrs1] * dt;
    x[kGRg] /= 1 + x[kGTrg1] * dt;
    for (int slot : {kGRd, kGRs, kGRg})
        if (x[slot] != 0) x[slot] = std::min(x[slot], LargestConductance);
}

// --- Kernels -------------------------------------------------------------------------------

GaasChannel GaasCurticeCurrent(const double* x, double beta, double vgs, double vgd) {
    GaasChannel ch;
    const double vds = vgs - vgd, lambda = x[kGLambda], alpha = x[kGAlpha];
    // With a negative drain-source voltage the device is evaluated with drain and source
    // exchanged, so vgd takes the place of vgs and vd stays non-negative. Below threshold the
    // zero-initialised result is returned.
    const bool forward = vds >= 0;
    const double vgt = (forward ? vgs : vgd) - x[kGVto];
    if (vgt <= 0) return ch;
    const double vd = std::fabs(vds);
    const double l = beta * (1 + lambda * vd);
    const double a = alpha * vd;
    // Both exponentials are held at exponents of 350 in magnitude. That is about 1e152, far from
    // overflow, and the square of sech is still representable.
    const double ep = std::exp(std::min(a, 350.0)), em = std::exp(std::max(-a, -350.0));
    const double t = (ep - em) / (ep + em), sech = 2 / (ep + em);
    const double cd = l * vgt * vgt * t, gm = 2 * l * vgt * t;
    const double slope = lambda * beta * vgt * vgt * t + l * vgt * vgt * alpha * sech * sech;
    ch.region = 2;
    if (forward) {
        ch.cdrain = cd, ch.gm = gm, ch.gds = slope;
    } else {
        // Back in terms of vgs and vds: raising vgs at fixed vds raises vgd equally, which makes
        // the reversed current more negative, hence -gm. Raising vds lowers both vgd and vd, so
        // the two effects add up to slope + gm.
        ch.cdrain = -cd, ch.gm = -gm, ch.gds = slope + gm;
    }
    return ch;
}

GaasChannel GaasStatzCurrent(const double* x, double beta, double vgs, double vgd) {
    GaasChannel ch;
    const double vds = vgs - vgd, lambda = x[kGLambda], alpha = x[kGAlpha], b = x[kGB];
    const bool forward = vds >= 0;
    const double vgt = (forward ? vgs : vgd) - x[kGVto];
    if (vgt <= 0) return ch;
    const double vd = std::fabs(vds);  // the drain-source voltage of the mirrored device
    const double k = 1 / (1 + b * vgt), r = beta * (1 + lambda * vd), w = 2 + b * vgt;
    double kt = 1, u = 0;
    // A cubic stands in for tanh and reaches 1 with zero slope at vd = 3 / alpha, so current and
    // conductance join smoothly. With alpha = 2 the knee is at 1.5 V; at 0.75 V, u is 0.5 and kt
    // is 0.875.
    if (vd >= 3 / alpha) {
        ch.region = kRegionSat;
    } else {
        u = 1 - alpha * vd / 3;
        kt = 1 - u * u * u;
        ch.region = kRegionLin;
    }
    // The factor w * k * k * vgt is the derivative of vgt * vgt / (1 + b * vgt), which is why gm
    // carries one more k than the current.
    const double cd = vgt * vgt * r * k * kt, gm = vgt * r * k * k * w * kt;
    const double slope = vgt * vgt * k * beta * (u * u * alpha * (1 + lambda * vd) + kt * lambda);
    if (forward) {
        ch.cdrain = cd, ch.gm = gm, ch.gds = slope;
    } else {
        ch.cdrain = -cd, ch.gm = -gm, ch.gds = slope + gm;
    }
    return ch;
}

GaasChannel GaasTriquintCurrent(const double* x, double beta, double vgs, double vgd) {
    GaasChannel ch;
    const double vds = vgs - vgd, alpha = x[kGAlpha], gamma = x[kGGamma], delta = x[kGDelta], q = x[kGQ];
    const bool forward = vds >= 0;
    const double vd = std::fabs(vds);
    // The threshold moves with the drain voltage through gamma, so vgt depends on vd too. The
    // slope below therefore has a gamma term besides the knee term, and this equation can conduct
    // where the gate alone would be below threshold.
    const double vgt = (forward ? vgs : vgd) - x[kGVto] + gamma * vd;
    if (vgt <= 0) return ch;
    double kt = 1, dkt = 0;
    if (vd < 3 / alpha) {
        const double u = 1 - alpha * vd / 3;
        kt = 1 - u * u * u;
        dkt = alpha * u * u;
        ch.region = kRegionLin;
    } else {
        ch.region = kRegionSat;
    }
    const double m = std::pow(vgt, q);
    const double ido = kt * m * beta;
    // The logarithmic form divides by kt, which is zero at vd = 0. There ido is zero as well, and
    // the product dkt * m * beta gives the remaining finite slope.
    const double dido = kt != 0 ? ido * (q * gamma / vgt + dkt / kt) : ido * q * gamma / vgt + dkt * m * beta;
    // The divisor f lowers the current as vd * ido grows. Because ido occurs in it, both
    // derivatives below need the quotient rule and subtract a term over f * f.
    const double f = 1 + delta * vd * ido;
    const double gm = ido * q / vgt / f - ido * (ido * q / vgt * delta * vd) / (f * f);
    const double slope = dido / f - ido * delta / (f * f) * (ido + dido * vd);
    if (forward) {
        ch.cdrain = ido / f, ch.gm = gm, ch.gds = slope;
    } else {
        ch.cdrain = -ido / f, ch.gm = -gm, ch.gds = slope + gm;
    }
    return ch;
}

double GaasGateCharge(const double* x, double vgs, double vgd, double cgs0, double cgd0, double* capgs, double* capgd) {
    // VBI falls with temperature: where it reaches VMAX the roots below reach zero (an
    // infinite capacitance), and past it they have no value. VMAX is held below VBI as
    // FC is held below 1.
    const double vbi = x[kGVbi], d = 1 / x[kGAlpha], vto = x[kGVto], vmax = std::min(x[kGVmax], 0.95 * vbi);
    const double r = std::sqrt((vgs - vgd) * (vgs - vgd) + d * d);
    // Smooth maximum and minimum of vgs and vgd: ve1 follows the larger and ve2 the smaller,
    // blended over a width of 1 / alpha. At vgs = vgd they are 1 / alpha apart and k1 and k2 are
    // both 0.5, so exchanging drain and source exchanges the capacitances without a jump.
    const double ve1 = (vgs + vgd + r) / 2, ve2 = (vgs + vgd - r) / 2;
    const double h = std::sqrt((ve1 - vto) * (ve1 - vto) + x[kGVdelta] * x[kGVdelta]);
    double vn = (ve1 + vto + h) / 2;
    double extra = 0;
    // Past vmax the charge continues in a straight line whose slope equals that of the square-root
    // law at vmax. As vn is then pinned, the capacitance computed from e stays consistent with
    // that line.
    if (vn >= vmax) {
        extra = (vn - vmax) / std::sqrt(1 - vmax / vbi);
        vn = vmax;
    }
    const double k1 = (1 + (vgs - vgd) / r) / 2, k2 = (1 - (vgs - vgd) / r) / 2, k3 = (1 + (ve1 - vto) / h) / 2;
    const double e = std::sqrt(1 - vn / vbi);
    const double c1 = k3 * cgs0 / e;
    *capgs = k1 * c1 + k2 * cgd0;
    *capgd = c1 * k2 + k1 * cgd0;
    return cgs0 * (2 * vbi * (1 - e) + extra) + cgd0 * ve2;
}

// --- Set-up and load ----------------------------------------------------------------------

Gaasfet* AddGaasfet(ModelParams* model, int drain, int gate, int source, double area, int drain_i, int gate_i,
                    int source_i) {
    auto* g = new (kGaasfetList) Gaasfet;
    g->model = model;
    g->drain = drain, g->gate = gate, g->source = source;
    // A zero internal node means there is no series resistor, so the terminal node itself is used
    // and the rest of the code needs no special case.
    g->drain_i = drain_i ? drain_i : drain;
    g->gate_i = gate_i ? gate_i : gate;
    g->source_i = source_i ? source_i : source;
    g->area = area;
    AddDevice(kGaasfetList, g);
    return g;
}

int SetupGaasfets() {
    for (Gaasfet* f : DevicesOf<Gaasfet>(kGaasfetList)) {
        const double* x = ModelReals(*f->model);
        const int g = f->gate, d = f->drain, s = f->source, gp = f->gate_i, dp = f->drain_i, sp = f->source_i;
        // The resistor conditions must be the same as those before the stamps in the load. If one
        // side allocated three entries and the other skipped them, every later StampNext would
        // land in the wrong place.
        if (x[kGRg] != 0)
            for (auto [r, c] : {std::pair{g, gp}, {gp, g}, {g, g}})
                if (int error = AllocMatrixEntry(r, c)) return error;
        if (x[kGRd] * f->area != 0)
            for (auto [r, c] : {std::pair{d, dp}, {dp, d}, {d, d}})
                if (int error = AllocMatrixEntry(r, c)) return error;
        if (x[kGRs] * f->area != 0)
            for (auto [r, c] : {std::pair{s, sp}, {sp, s}, {s, s}})
                if (int error = AllocMatrixEntry(r, c)) return error;
        // These nine are stamped in this order at the end of the load, the diagonals last, where
        // the series conductances of the internal nodes are added in.
        for (auto [r, c] :
             {std::pair{gp, dp}, {gp, sp}, {dp, gp}, {dp, sp}, {sp, gp}, {sp, dp}, {gp, gp}, {dp, dp}, {sp, sp}})
            if (int error = AllocMatrixEntry(r, c)) return error;
    }
    return 0;
}

namespace {

// kBuild: the build that serves the pass (FetLoadPass::OwnBuild).
template <FetBuild kBuild>
[[gnu::always_inline]] inline void LoadGaasfet(Gaasfet& f, int s, const FetLoadPass& ps) {
    const FetModes md = FetModesOf<kBuild>(ps);
    const double* x = ModelReals(*f.model);
    const double p = f.polarity;
    const double beta = x[kGBeta] * f.area, csat = x[kGIs] * f.area;
    const double gg = x[kGRg], gdpr = x[kGRd] * f.area, gspr = x[kGRs] * f.area;
    const double nvt = x[kGN] * x[kGVt];
    // Three charges, each with its own block of history slots: gate-source at s, gate-drain at sd
    // and drain-source at sds. Within a block, slot 0 is the present value and slot 1 the previous
    // one.
    const int sd = s + kHistorySlots, sds = s + 2 * kHistorySlots;
    const bool off_fixed = md.mode == kInitFix && f.off;
    const auto diff = [&](const std::vector<double>& v, int a, int b) { return p * (v[a] - v[b]); };

    double vgs, vgd;
    switch (md.mode) {
    case kInitJunction:
        if (md.ic) {
            // Initial conditions are given as vgs and vds, so vgd is derived: -0.5 V and 2 V give
            // -2.5 V. Without them the gate starts reverse biased by 1 V, or at 0 for a device
            // marked off.
            vgs = p * f.ic_vgs;
            vgd = vgs - p * f.ic_vds;
        } else {
            vgs = vgd = f.off ? 0.0 : -1.0;
        }
        break;
    case kInitSmallSignal:
    case kInitTransient:
        vgs = f.vgs, vgd = f.vgd;
        break;
    case kInitPredict: {
        // The last accepted voltages become the reference for the limiting below, and the guess
        // extrapolates from them. With a ratio of 0.5, an accepted 1.0 V after 0.8 V gives 1.1 V.
        f.vgs = diff(LastAcceptedSolution, f.gate_i, f.source_i);
        f.vgd = diff(LastAcceptedSolution, f.gate_i, f.drain_i);
        vgs = (1 + PredictorRatio) * f.vgs - PredictorRatio * diff(EarlierAcceptedSolution, f.gate_i, f.source_i);
        vgd = (1 + PredictorRatio) * f.vgd - PredictorRatio * diff(EarlierAcceptedSolution, f.gate_i, f.drain_i);
        break;
    }
    default:
        if (off_fixed) {
            vgs = vgd = 0;
        } else {
            vgs = p * (ps.solution[f.gate_i] - ps.solution[f.source_i]);
            vgd = p * (ps.solution[f.gate_i] - ps.solution[f.drain_i]);
        }
        break;
    }

    int pn = 0;
    double cghat = 0, cdhat = 0;
    bool bypassed = false;
    if (md.limit && !off_fixed) {
        const double delvgs = vgs - f.vgs, delvgd = vgd - f.vgd, delvds = delvgs - delvgd;
        // Currents that the kept linearisation predicts at the new voltages. They serve twice: for
        // deciding on reuse here and for the convergence test after the evaluation.
        cghat = f.cg + f.ggd * delvgd + f.ggs * delvgs;
        cdhat = f.cd + f.gm * delvgs + f.gds * delvds - f.ggd * delvgd;
        // Reuse requires both voltages and both predicted currents to be within tolerance. A
        // predicting pass is excluded because it has just overwritten f.vgs and f.vgd, which no
        // longer belong to the kept currents and conductances.
        if (md.mode != kInitPredict && Within(vgs, f.vgs, ps.vntol, ps.reltol) &&
            Within(vgd, f.vgd, ps.vntol, ps.reltol) && Within(cghat, f.cg, ps.abstol, ps.reltol) &&
            Within(cdhat, f.cd, ps.abstol, ps.reltol)) {
            bypassed = true;
        } else {
            int second = 1;
            pn = 1;
            LimitJunctionVoltageInPlace(vgs, pn, f.vgs, nvt, x[kGVcrit]);
            LimitJunctionVoltageInPlace(vgd, second, f.vgd, nvt, x[kGVcrit]);
            // Limiting at either junction has to count, so the second flag is merged into pn,
            // which later marks the iteration as not converged.
            if (second) pn = 1;
            LimitFetVoltageInPlace(vgs, f.vgs, x[kGVto]);
            LimitFetVoltageInPlace(vgd, f.vgd, x[kGVto]);
        }
    }

    double cg, cd, cgs, cgd, ggs, ggd, gm, gds, cdrain;
    if (bypassed) {
        // The voltages go back to those of the kept linearisation, since the right-hand side below
        // combines them with its currents. The channel current is not kept, and is read further
        // down only when the device was evaluated.
        vgs = f.vgs, vgd = f.vgd;
        cg = f.cg, cd = f.cd, cgs = f.cgs, cgd = f.cgd;
        ggs = f.ggs, ggd = f.ggd, gm = f.gm, gds = f.gds;
        cdrain = 0;
    } else {
        GateDiodes(vgs, vgd, csat, nvt, ps.gmin, cgs, ggs, cgd, ggd);
        cg = cgs + cgd;
        const int level = static_cast<int>(x[kGLevel]);
        const GaasChannel ch = level == 1   ? GaasCurticeCurrent(x, beta, vgs, vgd)
                               : level == 2 ? GaasStatzCurrent(x, beta, vgs, vgd)
                                            : GaasTriquintCurrent(x, beta, vgs, vgd);
        f.region = ch.region;
        cdrain = ch.cdrain, gm = ch.gm, gds = ch.gds;
        // The kept drain current is the channel current less the gate-drain diode current, which
        // flows out of the drain terminal.
        cd = cdrain - cgd;
        const double vds = vgs - vgd;

        if (md.charge_modes) {
            const double cgsz = x[kGCgs] * f.area, cgdz = x[kGCgd] * f.area, cdsz = x[kGCds] * f.area;
            double capgs = 0, capgd = 0;
            if (level == 1) {
                if (!HalfGradedGateCharges(s, vgs, vgd, x[kGVbi], x[kGM], x[kGFc], cgsz, cgdz, capgs, capgd)) {
                    JunctionChargeAndCapacitance(x, kGFc, kGDepletion0, s, vgs, x[kGVbi], x[kGM], 0, 0, cgsz, 0, &capgs,
                                                 0, &f.gs_power);
                    JunctionChargeAndCapacitance(x, kGFc, kGDepletion0, sd, vgd, x[kGVbi], x[kGM], 0, 0, cgdz, 0, &capgd,
                                                 0, &f.gd_power);
                }
            } else {
                // The charge moves along a path through the last accepted gate voltages,
                // split between the two junctions.
                const double vgs1 = diff(LastAcceptedSolution, f.gate_i, f.source_i);
                const double vgd1 = diff(LastAcceptedSolution, f.gate_i, f.drain_i);
                double c1, c2;
                // The gate charge depends on both voltages, so each junction gets the mean change
                // along the two orders of moving them. With charges 10, 6, 7 and 4 the gate-source
                // share is 3.5 and the gate-drain share 2.5, together the full 10 - 4 = 6.
                const double q0 = GaasGateCharge(x, vgs, vgd, cgsz, cgdz, &capgs, &capgd);
                const double q1 = GaasGateCharge(x, vgs1, vgd, cgsz, cgdz, &c1, &c2);
                const double q2 = GaasGateCharge(x, vgs, vgd1, cgsz, cgdz, &c1, &c2);
                const double q3 = GaasGateCharge(x, vgs1, vgd1, cgsz, cgdz, &c1, &c2);
                if (md.mode == kInitTransient) StateValues[s + 1] = StateValues[sd + 1] = q0;
                StateValues[s] = StateValues[s + 1] + (q0 - q1 + q2 - q3) / 2;
                StateValues[sd] = StateValues[sd + 1] + (q0 - q2 + q1 - q3) / 2;
            }
            StateValues[sds] = cdsz * vds;
            if (md.keep_caps) f.capgs = capgs, f.capgd = capgd, f.capds = cdsz;
            // The small-signal pass only keeps the capacitances (no charge companion in
            // the AC stamp).
            if (md.integrate) {
                // No earlier time point exists at the start of a transient, so the previous
                // charges are set to the present ones before the integration, and the previous
                // derivatives are filled in the same way after it.
                if (md.mode == kInitTransient)
                    for (int k : {s, sd, sds}) StateValues[k + 1] = StateValues[k];
                double geq = 0;
                IntegrateJunctionCharge<FetBuildIntegrates(kBuild)>(ps.f, geq, capgs, s);
                ggs += geq;
                cg += StateDerivatives[s];
                cgs += StateDerivatives[s];
                IntegrateJunctionCharge<FetBuildIntegrates(kBuild)>(ps.f, geq, capgd, sd);
                ggd += geq;
                cg += StateDerivatives[sd];
                // A current charging the gate-drain junction enters at the gate and leaves at the
                // drain, so it is added to cg and cgd but taken from cd. The sum cgd + cd used for
                // the right-hand side is thus unaffected by it.
                cd -= StateDerivatives[sd];
                cgd += StateDerivatives[sd];
                IntegrateJunctionCharge<FetBuildIntegrates(kBuild)>(ps.f, geq, cdsz, sds);
                gds += geq;
                cd += StateDerivatives[sds];
                if (md.mode == kInitTransient)
                    for (int k : {s, sd, sds}) StateDerivatives[k + 1] = StateDerivatives[k];
            }
        }

        if (!off_fixed) {
            if (pn) {
                // A limited junction voltage means the stamped point is not the solution's point,
                // so the iteration cannot be accepted even if the currents happen to agree.
                ++NonConvergedCount;
                RecordNonConvergentDevice(&f, kNcGaasfetPn, 0);
            } else if (NotWithin(cg, cghat, ps.abstol, ps.reltol)) {
                RecordNonConvergentDevice(&f, kNcGaasfetGate, cghat);
            }
            // Tested only while nothing has failed in this iteration; one failure is enough to
            // force another.
            if (NonConvergedCount == 0 && NotWithin(cd, cdhat, ps.abstol, ps.reltol))
                RecordNonConvergentDevice(&f, kNcGaasfetDrain, cdhat);
        }
        f.vgs = vgs, f.vgd = vgd, f.cg = cg, f.cd = cd, f.cgs = cgs, f.cgd = cgd;
        f.ggs = ggs, f.ggd = ggd, f.gds = gds, f.gm = gm;
        if (md.currents) {
            f.gate_current = cg;
            f.drain_current = p * cd;
            f.source_current = p * (-cdrain - cgs - (md.integrate ? StateDerivatives[sds] : 0.0));
        }
    }

    const double vds = vgs - vgd;
    // The kept currents include the charges' currents of the last evaluation, so a
    // reused linearisation keeps them.
    const double ceqgs = p * (cg - cgd - ggs * vgs), ceqgd = p * (cgd - ggd * vgd);
    // The diode and gate-drain charge parts cancel in cgd + cd, leaving the channel current and
    // the drain-source charge current. Subtracting gds * vds and gm * vgs gives the constant term
    // of their tangent.
    const double cdreq = p * (cgd + cd - gds * vds - gm * vgs);
    ps.rhs[f.gate_i] -= ceqgd + ceqgs;
    ps.rhs[f.drain_i] += ceqgd - cdreq;
    ps.rhs[f.source_i] += cdreq + ceqgs;

    // Stamps follow the allocation order of SetupGaasfets exactly; StampNext has no row or column
    // to check against.
    if (gg != 0) StampNext(-gg), StampNext(-gg), StampNext(gg);
    if (gdpr != 0) StampNext(-gdpr), StampNext(-gdpr), StampNext(gdpr);
    if (gspr != 0) StampNext(-gspr), StampNext(-gspr), StampNext(gspr);
    StampNext(-ggd);
    StampNext(-ggs);
    StampNext(gm - ggd);
    StampNext(-(gds + gm));
    StampNext(-(ggs + gm));
    StampNext(-gds);
    StampNext(ggd + ggs + gg);
    StampNext(ggd + gds + gdpr);
    StampNext(ggs + gds + gm + gspr);

    if (f.flag_byte1) {
        if (!bypassed) {
            const bool charged = md.integrate;
            const double qs = charged ? StateDerivatives[s] : 0.0, qd = charged ? StateDerivatives[sd] : 0.0;
            const double qds = charged ? StateDerivatives[sds] : 0.0;
            // Charge currents are taken out of the junction currents first, so that only the
            // resistive part counts as dissipation; they go to the stored power instead.
            f.power_dissipated = std::fabs((cgs - qs) * vgs) + std::fabs((cgd - qd) * vgd) + std::fabs(cdrain * vds);
            if (gdpr != 0) f.power_dissipated += f.drain_current * f.drain_current / gdpr;
            if (gspr != 0) f.power_dissipated += f.source_current * f.source_current / gspr;
            if (gg != 0) f.power_dissipated += cg * cg / gg;
            f.power_stored = vgs * qs + vgd * qd + vds * qds;
        }
        // A reused device adds the powers of its last evaluation, so the run totals still include
        // it.
        Run.power_dissipated += std::fabs(f.power_dissipated);
        Run.power_stored += f.power_stored;
        if (f.power_dissipated > 0.1) f.region = kRegionHot;
    }
}

template <FetBuild kBuild>
[[gnu::always_inline]] inline int LoadGaasfetList(int s, const FetLoadPass& ps) {
    for (Gaasfet* f : DevicesOf<Gaasfet>(kGaasfetList)) {
        LoadGaasfet<kBuild>(*f, s, ps);
        // State blocks are handed out by position in the list, so the stride must equal the number
        // of charges used per device.
        s += 3 * kHistorySlots;
    }
    return 0;
}

}  // namespace

// The load in a plain and an AVX2 build (the same roundings), the channel and charge
// kernels flattened into it.
OB7_AVX2_CLONES [[gnu::flatten]] int LoadGaasfets() {
    const int s = FirstStateIndex(kGaasfetStates);
    const FetLoadPass ps = PresentFetLoadPass(kGaasfetList);
    // The build is chosen once per pass, so the mode tests are settled at compile time inside the
    // device loop. Passes without a build of their own take the general one.
    switch (ps.OwnBuild()) {
    case kTranFloatPass: return LoadGaasfetList<kTranFloatPass>(s, ps);
    case kTranPredictPass: return LoadGaasfetList<kTranPredictPass>(s, ps);
    case kDcFloatPass: return LoadGaasfetList<kDcFloatPass>(s, ps);
    default: return LoadGaasfetList<kAnyPass>(s, ps);
    }
}

// --- Small signal -------------------------------------------------------------------------

namespace {

Fet3Small GaasfetSmallSignal(const Gaasfet& g) {
    const double* x = ModelReals(*g.model);
    Fet3Small f{};
    f.G = g.gate, f.D = g.drain, f.S = g.source, f.Gp = g.gate_i, f.Dp = g.drain_i, f.Sp = g.source_i;
    f.g_gate = x[kGRg] * g.area, f.g_drain = x[kGRd] * g.area, f.g_source = x[kGRs] * g.area;
    f.gm = g.gm, f.gds = g.gds, f.ggs = g.ggs, f.ggd = g.ggd;
    // Capacitances are those the load last kept, turned into susceptances at the present angular
    // frequency; conductances and gm come from the same operating point.
    f.xgs = AcOmega * g.capgs, f.xgd = AcOmega * g.capgd, f.xds = AcOmega * g.capds;
    f.cgs = g.capgs, f.cgd = g.capgd, f.cds = g.capds;
    return f;
}

}  // namespace

int AcLoadGaasfets() {
    for (const Gaasfet* g : DevicesOf<Gaasfet>(kGaasfetList))
        if (int error = AcStampFet3(GaasfetSmallSignal(*g))) return error;
    return 0;
}

int ComputeGaasfetAcCurrents() {
    for (Gaasfet* g : DevicesOf<Gaasfet>(kGaasfetList)) {
        // Rebuilt from the same small-signal data as the stamp, so the currents agree with the
        // matrix that was solved.
        const FetAcCurrents c = FetCurrents(GaasfetSmallSignal(*g));
        g->ac_drain = c.drain, g->ac_gate = c.gate, g->ac_source = c.source;
    }
    return 0;
}

int AddGaasfetNoiseSources(double frequency) {
    for (const Gaasfet* g : DevicesOf<Gaasfet>(kGaasfetList)) {
        const double* x = ModelReals(*g->model);
        const double t = x[kGDeviceTemp] + kZeroCelsius;
        const double thermal = std::sqrt(4 * kNoiseBoltzmann * t);
        AddNoiseSource(g->drain_i, g->drain, std::sqrt(x[kGRd] * g->area) * thermal);
        AddNoiseSource(g->source_i, g->source, std::sqrt(x[kGRs] * g->area) * thermal);
        // Adding cgd back undoes the subtraction made in the load, so the flicker noise depends on
        // the channel current without the gate diode's share.
        const double id = std::fabs(g->cd + g->cgd);
        // Flicker and thermal channel noise are independent, so their power densities are added
        // before the root is taken. Only the flicker part falls with frequency.
        AddNoiseSource(g->drain_i, g->source_i,
                       std::sqrt(x[kGKf] * FlickerPower(id, x[kGAf]) / frequency +
                                 8.0 / 3.0 * kNoiseBoltzmann * t * std::fabs(g->gm)));
    }
    return 0;
}

// --- Registration -------------------------------------------------------------------------

namespace {

// Adapts a per-model function to the signature of a registered pass; the number passed in is not
// used, as clamps and conversions do not depend on it.
template <void (*Pass)(ModelParams&)>
int ForEachGaasfetModel(double) {
    for (ModelParams* m : CircuitModels[kModelGasfet]) Pass(*m);
    return 0;
}
int UpdateGaasfetModels(double t) {
    for (ModelParams* m : CircuitModels[kModelGasfet]) UpdateGaasfetModelTemperature(*m, t);
    return 0;
}

}  // namespace

const DeviceKindHandler kGaasfetKind = {LoadStage::Gaasfets, 0, SetupGaasfets, LoadGaasfets};
const AcKindHandler kGaasfetAcKind = {AcStage::Gaasfets,   0, AcLoadGaasfets, AcCurrentRank::Gaasfets, ComputeGaasfetAcCurrents,
                                      NoiseRank::Gaasfets, AddGaasfetNoiseSources, true};

void RegisterGaasfetKind() {
    RegisterDeviceKind(&kGaasfetKind);
    RegisterAcKind(&kGaasfetAcKind);
    // The temperature update expects conductances and depletion coefficients, so it relies on
    // clamps and conversions having run before it.
    RegisterModelPass(ModelPassStep::GasfetClamps, ForEachGaasfetModel<ClampGaasfetModel>);
    RegisterModelPass(ModelPassStep::GasfetConversions, ForEachGaasfetModel<ConvertGaasfetModel>);
    RegisterDevicePass(DevicePassStep::GasfetModels, UpdateGaasfetModels);
}

}  // namespace ob7
