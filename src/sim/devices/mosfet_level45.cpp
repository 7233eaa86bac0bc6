// Set-up and Newton load of the MOSFET levels 4 (BSIM1) and 5 (BSIM2): voltages by
// initialisation mode, bypass, limiting, junction currents and charges, the level's
// evaluation, the gate charges with their companions, convergence and the stamps.

#include <algorithm>
#include <cmath>

#include "sim/devices/bsim12.h"
#include "sim/devices/mosfet_body_dual.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/grading_power.h"
#include "sim/devices/junction_limits.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

// Bulk junction current and conductance, GMIN included.
[[gnu::always_inline]] inline void BulkJunction(double v, double is, double nvt, double gmin, double& i, double& g) {
    if (v > 0) {
        const double ev = std::exp(std::clamp(v / nvt, -350.0, 350.0));
        g = is * ev / nvt + gmin;
        i = is * (ev - 1) + gmin * v;
    } else {
        g = is / nvt + gmin;
        i = g * v;
    }
}

// Charge of one junction side (bottom cj with potential pb, sidewall cjsw with pbsw),
// plus the transit-time charge of its current i with conductance g, at the junction
// voltage v_value; the partial is by that voltage. (square_term: the instance's, for a
// forward bias.)
[[gnu::always_inline]] inline BodyDual JunctionCharge(double v_value, double cj, double cjsw, double pb, double pbsw,
                                                     double mj, double mjsw, double square_term, double tt, double i,
                                                     double g) {
    const BodyDual v(v_value, 1.0);
    BodyDual q;
    if (v.v >= 0) {
        q = v * (cj + cjsw) + v * v * square_term;
    } else {
        // The charge's slope is the capacitance c * (1 - v / p)^-m (here 1 - v / p > 1).
        // One logarithm of 1 - v / p serves both, and both sides when they share p.
        const auto side = [&v](double c, double p, double grading, double x, double log_one_minus_x)
                              __attribute__((always_inline)) {
            if (grading == 0.5) {
                // One root serves the charge and the capacitance.
                const double root = std::sqrt(1 - x);
                return BodyDual(p * c * (2 * x / (1 + root)), c * (1 / root) * v.d);
            }
            if (grading != 0 && grading != 1) {
                // One power (1 - x)^(1 - m) serves the charge and, over 1 - x, the capacitance.
                const double power_m1 = ExpMinusOne((1 - grading) * log_one_minus_x);
                return BodyDual(p * c * (-power_m1 / (1 - grading)), c * ((1 + power_m1) / (1 - x)) * v.d);
            }
            const double slope = c * std::exp(std::clamp(-grading * log_one_minus_x, -350.0, 350.0));
            return BodyDual(p * c * DepletionChargeFactor(x, grading, log_one_minus_x), slope * v.d);
        };
        // (A grading of one half needs no logarithm.)
        const auto log_for = [](double x, double grading)
                                 __attribute__((always_inline)) { return grading == 0.5 ? 0.0 : LogOneMinus(x); };
        const double x = v.v / pb, log_one_minus_x = log_for(x, mj == 0.5 ? mjsw : mj);
        const double xsw = pbsw == pb ? x : v.v / pbsw,
                     log_sw = pbsw == pb ? log_one_minus_x : log_for(xsw, mjsw);
        // (Summed a lane at a time: these scalars packed into pairs cost more than they save.)
        const BodyDual bottom = side(cj, pb, mj, x, log_one_minus_x), wall = side(cjsw, pbsw, mjsw, xsw, log_sw);
        q = BodyDual(bottom.v + wall.v, bottom.d + wall.d);
    }
    if (tt > 0) q = BodyDual(q.v + tt * i, q.d + tt * g * v.d);
    return q;
}

struct Level45Model {
    double polarity, rds, pb, pbsw, mj, mjsw, tt;
};
// The two levels share the slots of their first 34 parameters.
Level45Model ModelValues(const MosfetInstance& m) {
    // (One guarded static, not one a slot: read again wherever the model changes along
    // the list, each device's own where tolerances give it its own copy.)
    struct Slots {
        int pb, pbsw, mj, mjsw, tt, rds;
    };
    static const Slots k = {FindModelParam(kModelNmos4, "PB"),   FindModelParam(kModelNmos4, "PBSW"),
                            FindModelParam(kModelNmos4, "MJ"),   FindModelParam(kModelNmos4, "MJSW"),
                            FindModelParam(kModelNmos4, "TT"),   FindModelParam(kModelNmos4, "RDS")};
    const double* x = ModelReals(*m.model);
    return {x[Bsim12PolaritySlot(m)], x[k.rds], x[k.pb], x[k.pbsw], x[k.mj], x[k.mjsw], x[k.tt]};
}

// The evaluation of the device's level.
Bsim12Evaluation Evaluate(MosfetInstance& m, double vds, double vbs, double vgs, bool charges) {
    return m.level == 5 ? EvaluateBsim2(m, vds, vbs, vgs, charges) : EvaluateBsim1(m, vds, vbs, vgs, charges);
}

// What a load pass reads of the analysis state, taken once a pass: every store of the
// loads could otherwise change it for the compiler.
struct Level45Pass {
    int init_mode;
    bool tran_or_ac, tran_op_with_ic, capacitances;
    MosfetBypass bypass;
    double r, bypass_tol, reltol, abstol, vntol, gmin;
    const double* solution;
    double* rhs;
    double* q;
    double* dq;
    MatrixElement** trail;
    ChargeFormula f;
    double power_dissipated, power_stored;  // the running sums of the pass
};

// The passes built on their own, knowing their modes: a transient's Newton passes (a
// time point's first, kInitPredict, and the later ones, kInitFloat) with a usable charge
// formula, and a DC analysis's, which take no charges. kAnyPass reads the modes.
enum Level45Build : int { kAnyPass, kTranIteration, kTranPrediction, kDcIteration, kDcPrediction };

// kFormula: the charge formula's kind where the build knows it.
template <int kBuild, int kFormula>
[[gnu::always_inline]] inline void LoadLevel45(MosfetInstance& m, Bsim12Kept& kept, const Level45Model& mv, int s,
                                               Level45Pass& pass) {
    constexpr bool kModes = kBuild != kAnyPass;
    constexpr bool kTran = kBuild == kTranIteration || kBuild == kTranPrediction;
    constexpr bool kPredict = kBuild == kTranPrediction || kBuild == kDcPrediction;
    const int init_mode = kModes ? (kPredict ? kInitPredict : kInitFloat) : pass.init_mode;
    const bool tran_or_ac = kModes ? kTran : pass.tran_or_ac;
    const bool tran_op_with_ic = !kModes && pass.tran_op_with_ic;
    const bool capacitances = kModes ? kTran : pass.capacitances;
    const ChargeFormula& f = pass.f;
    const auto derivative = [&f](double q0, const double* q, const double* i) __attribute__((always_inline)) {
        if constexpr (kFormula == ChargeFormula::kTrapezoidal1) return f.ag[0] * q0 + f.ag[1] * q[1];
        else if constexpr (kFormula == ChargeFormula::kTrapezoidal2) return f.ag[0] * (q0 - q[1]) - f.ag[1] * i[1];
        else return f.DerivativeOf(q0, q, i);
    };
    const double p = mv.polarity;
    double* sv = pass.q;
    double* sd = pass.dq;
    const int G = m.gate_i, D = m.drain_i, S = m.source_i, B = m.bulk_i;
    m.limited = 1;

    // 1. Voltages by initialisation mode.
    double vbs = 0, vgs = 0, vds = 0;
    bool iterate = false;  // the prediction, bypass and limiting apply
    if (init_mode == kInitSmallSignal) {
        vbs = m.vbs, vgs = m.vgs, vds = m.vds;
    } else if (init_mode == kInitTransient) {
        vbs = m.vbs1, vgs = m.vgs1, vds = m.vds1;
    } else if (init_mode == kInitJunction && !m.off) {
        vds = p * m.InitialVds(), vgs = p * m.InitialVgs(), vbs = p * m.InitialVbs();
        if (vds == 0 && vgs == 0 && vbs == 0 &&
            (tran_or_ac || AnalysisSubMode == kSubModeOperatingPoint || AnalysisSubMode == kSubModeDcSweep ||
             !UseInitialConditions)) {
            vbs = -1;
            vgs = p * m.tVto;
            vds = 0;
        }
    } else if ((init_mode == kInitFix || init_mode == kInitJunction) && m.off) {
        vbs = vgs = vds = 0;
    } else if (init_mode == kInitPredict) {
        const double r = pass.r;
        m.vbs = m.vbs1, m.vgs = m.vgs1, m.vds = m.vds1, m.vbd = m.vbs1 - m.vds1;
        vbs = (1 + r) * m.vbs1 - r * m.vbs2;
        vgs = (1 + r) * m.vgs1 - r * m.vgs2;
        vds = (1 + r) * m.vds1 - r * m.vds2;
        const auto& a = kept.accepted;
        m.cd = a[0], m.cbs = a[1], m.cbd = a[2], m.gm = a[3], m.gds = a[4], m.gmbs = a[5], m.gbd = a[6], m.gbs = a[7];
        iterate = true;
    } else {
        const double* solution = pass.solution;
        vbs = p * (solution[B] - solution[S]);
        vgs = p * (solution[G] - solution[S]);
        vds = p * (solution[D] - solution[S]);
        iterate = true;
    }

    double cdhat = 0, cbhat = 0;
    bool bypassed = false;
    if (iterate) {
        const double vbd = vbs - vds, vgd = vgs - vds, stored_vgd = m.vgs - m.vds;
        const double delvbs = vbs - m.vbs, delvbd = vbd - m.vbd, delvgs = vgs - m.vgs, delvds = vds - m.vds;
        const double delvgd = vgd - stored_vgd;
        if (m.mode >= 0)
            cdhat = m.cd - m.gbd * delvbd + m.gmbs * delvbs + m.gm * delvgs + m.gds * delvds;
        else
            cdhat = m.cd - (m.gbd + m.gmbs) * delvbd - m.gm * delvgd + m.gds * delvds;
        cbhat = m.cbs + m.cbd + m.gbd * delvbd + m.gbs * delvbs;

        // 2. Bypass: nothing moved, so the kept linearisation stands.
        // (A prediction is never bypassed.)
        const MosfetBypass bypass_pass = kPredict ? MosfetBypass::kNever : pass.bypass;
        if (MosfetMayBypass(bypass_pass, m) && BypassLeavesHistory(bypass_pass, delvgs, delvds, delvbs)) {
            const double t = pass.bypass_tol, vntol = pass.vntol, abstol = pass.abstol;
            const auto still = [&](double d, double now, double before) {
                return std::fabs(d) < t * std::max(std::fabs(now), std::fabs(before)) + vntol;
            };
            const double cb = m.cbs + m.cbd;
            bypassed = still(delvbs, vbs, m.vbs) && still(delvbd, vbd, m.vbd) && still(delvgs, vgs, m.vgs) &&
                       still(delvds, vds, m.vds) &&
                       std::fabs(cdhat - m.cd) < t * std::max(std::fabs(cdhat), std::fabs(m.cd)) + abstol &&
                       std::fabs(cbhat - cb) < (std::max(std::fabs(cbhat), std::fabs(cb)) + abstol) * t;
        }

        // 3. Limiting.
        if (!bypassed) {
            const double von = p * m.von, vgs_in = vgs, vds_in = vds;
            double vgd_new = vgd;
            if (m.vds >= 0) {
                vgs = LimitFetVoltage(vgs, m.vgs, von);
                vds = LimitVds(vgs - vgd_new, m.vds);
            } else {
                vgd_new = LimitFetVoltage(vgd_new, stored_vgd, von);
                vds = -LimitVds(-(vgs - vgd_new), -m.vds);
                vgs = vgd_new + vds;
            }
            int limited = 0;
            if (vds >= 0) {
                vbs = LimitJunctionVoltage(vbs, m.vbs, m.NVt, m.vcritS, &limited);
            } else {
                const double vbd_new = LimitJunctionVoltage(vbs - vds, m.vbd, m.NVt, m.vcritD, &limited);
                vbs = vbd_new + vds;
            }
            m.limited = limited | FetLimitingMoved(vgs, vgs_in, vds, vds_in);
        }
    }

    double cdrain;
    MosDual qg, qb, qd;
    if (bypassed) {
        vbs = m.vbs, vgs = m.vgs, vds = m.vds;
        cdrain = kept.channel_current;
        qg = kept.qg, qb = kept.qb, qd = kept.qd;
    } else {
        // 4. Junction currents and the evaluation of the oriented device.
        const double vbd = vbs - vds;
        BulkJunction(vbs, m.IsS, m.NVt, pass.gmin, m.cbs, m.gbs);
        BulkJunction(vbd, m.IsD, m.NVt, pass.gmin, m.cbd, m.gbd);
        m.mode = vds >= 0 ? 1 : -1;
        const bool normal = m.mode > 0;
        const bool charges = capacitances;
        // The junction charges first: their logarithm and power need nothing of the
        // evaluation, and so run while its chain of divisions and roots starts.
        BodyDual qbs, qbd;
        if (charges) {
            const Bsim12Instance& b = Level45(m);
            qbs = JunctionCharge(vbs, m.Cbs, m.Cbssw, mv.pb, mv.pbsw, mv.mj, mv.mjsw, b.qbs_square_term, mv.tt, m.cbs,
                                 m.gbs);
            qbd = JunctionCharge(vbd, m.Cbd, m.Cbdsw, mv.pb, mv.pbsw, mv.mj, mv.mjsw, b.qbd_square_term, mv.tt, m.cbd,
                                 m.gbd);
        }
        const Bsim12Evaluation e =
            normal ? Evaluate(m, vds, vbs, vgs, charges) : Evaluate(m, -vds, vbs - vds, vgs - vds, charges);
        // The current's partials, in the frame of the oriented device.
        const MosDual& i = e.ids;
        m.gm = i.d[0], m.gds = i.d[1], m.gmbs = i.d[2];
        cdrain = i.v;
        kept.channel_current = cdrain;
        m.von = p * e.von;
        m.vdsat = p * e.vdsat;
        m.cd = m.mode * cdrain - m.cbd;

        // 5. Junction and gate charges: the drain's intrinsic charge is the source's of
        // the oriented device when drain and source are exchanged.
        if (charges) {
            const MosDual Vgs = MosDual::Variable(vgs, 0), Vds = MosDual::Variable(vds, 1), Vbs = MosDual::Variable(vbs, 2);
            const Bsim12Charges q =
                normal ? Bsim12GateCharges(e.qgate, e.qbulk, e.qdrain, m.CGSOVL, m.CGDOVL, m.CGBOVL, Vgs, Vds, Vbs)
                       : Bsim12GateCharges(ExchangedFrame(e.qgate), ExchangedFrame(e.qbulk),
                                           ExchangedFrame(-(e.qgate + e.qbulk + e.qdrain)), m.CGSOVL, m.CGDOVL,
                                           m.CGBOVL, Vgs, Vds, Vbs);
            m.capbs = qbs.d, m.capbd = qbd.d;
            sv[s + 12] = qbd.v, sv[s + 16] = qbs.v;
            // By (vgs, vds, vbs): qbs moves with vbs alone, qbd with vbd = vbs - vds.
            MosDual qbd_full = qbd;
            qbd_full.d[1] = -qbd.d;
            qg = q.qg, qb = q.qb + qbs + qbd_full, qd = q.qd - qbd_full;
            kept.qg = qg, kept.qb = qb, kept.qd = qd;
        }
    }

    // 6. Charge companions.
    Bsim12ChargeConductances gc;
    double ceqqg = 0, ceqqb = 0, ceqqd = 0, cqg = 0, cqb = 0, cqd = 0;
    const bool with_charges = bypassed ? tran_or_ac || tran_op_with_ic : capacitances;
    if (with_charges && init_mode != kInitSmallSignal && (tran_or_ac || !tran_op_with_ic)) {
        sv[s] = qg.v, sv[s + 4] = qb.v, sv[s + 8] = qd.v;
        if (init_mode == kInitTransient)
            for (int k : {0, 4, 8}) sv[s + k + 1] = sv[s + k];
        if (kTran || f.Usable())
            for (int k : {0, 4, 8}) sd[s + k] = derivative(sv[s + k], sv + s + k, sd + s + k);
        if (init_mode == kInitTransient)
            for (int k : {0, 4, 8})
                for (int level = 1; level < kHistorySlots; ++level) sd[s + k + level] = sd[s + k];
        gc = Bsim12Conductances({qg, qb, qd}, f.ag[0]);
        cqg = sd[s], cqb = sd[s + 4], cqd = sd[s + 8];
        const double vgb = vgs - vbs, vbd = vbs - vds;
        ceqqg = p * (cqg - gc.gcggb * vgb + gc.gcgdb * vbd + gc.gcgsb * vbs);
        ceqqb = p * (cqb - gc.gcbgb * vgb + gc.gcbdb * vbd + gc.gcbsb * vbs);
        ceqqd = p * (cqd - gc.gcdgb * vgb + gc.gcddb * vbd + gc.gcdsb * vbs);
    }

    // 7. Convergence.
    if (!bypassed && !(m.off && init_mode == kInitFix)) {
        const double reltol = pass.reltol, abstol = pass.abstol, cb = m.cbs + m.cbd;
        if (m.limited) {
            ++NonConvergedCount;
            RecordNonConvergentDevice(&m, kNcMosfetPn, 0);
        } else if (std::fabs(cdhat - m.cd) >= reltol * std::max(std::fabs(cdhat), std::fabs(m.cd)) + abstol) {
            ++NonConvergedCount;
            RecordNonConvergentDevice(&m, kNcMosfetId, cdhat);
        } else if (std::fabs(cbhat - cb) > reltol * std::max(std::fabs(cbhat), std::fabs(cb)) + abstol) {
            ++NonConvergedCount;
            RecordNonConvergentDevice(&m, kNcMosfetIb, cbhat);
        }
    }
    const double vbd = vbs - vds, vgd = vgs - vds;
    m.vbs = vbs, m.vgs = vgs, m.vds = vds, m.vbd = vbd;

    // 8. Companion currents and the right-hand side.
    const double gmin = pass.gmin;
    const double gm = m.gm, gds = m.gds, gmbs = m.gmbs, gbd = m.gbd, gbs = m.gbs;
    const double ceqbs = p * (m.cbs - (gbs - gmin) * vbs);
    const double ceqbd = p * (m.cbd - (gbd - gmin) * vbd);
    const bool normal = m.mode > 0;
    const double xnrm = normal ? 1 : 0, xrev = normal ? 0 : 1, xd = xnrm - xrev;
    const double cdreq = normal ? p * (cdrain - gds * vds - gm * vgs - gmbs * vbs)
                                : -p * (cdrain + gds * vds - gm * vgd - gmbs * vbd);
    double* rhs = pass.rhs;
    rhs[G] -= ceqqg;
    rhs[B] -= ceqqb + ceqbs + ceqbd;
    rhs[D] += ceqbd - cdreq - ceqqd;
    rhs[S] += ceqqg + ceqqd + ceqqb + ceqbs + cdreq;

    // 9. Stamps. Each element takes its values in the set-up's order of the entries: where
    // two entries are one element, its sums come out the same whatever the trail's order.
    const double grds = mv.rds, gdrain = m.gdrain, gsource = m.gsource, ggate = m.ggate, gbulk = m.gbulk;
    MatrixElement* const* const trail = pass.trail;
    // The entry at place k of the set-up's order, through its slot in the trail.
    const auto at = [trail](int k) -> double& { return trail[kTrailSlot[k]]->real; };
    if (m.stamps == MosStamps::kAll) {
        const double v[32] = {
            -grds, -grds, grds, grds, gdrain, ggate + gc.gcggb, -ggate, -ggate, ggate, gsource,
            gbd + gbs - gc.gcbgb - gc.gcbdb - gc.gcbsb + gbulk, -gbulk, -gbulk, gbulk,
            gdrain + gds + gbd + xrev * (gm + gmbs) + gc.gcddb, gsource + gds + gbs + xnrm * (gm + gmbs) + gc.gcssb,
            -gdrain, -gc.gcggb - gc.gcgdb - gc.gcgsb, gc.gcgdb, gc.gcgsb, -gsource, -gbd + gc.gcbdb, -gbs + gc.gcbsb,
            -gds - xnrm * (gm + gmbs) + gc.gcdsb, -gdrain, gc.gcbgb, xd * gm + gc.gcdgb, -xd * gm + gc.gcsgb, -gsource,
            -gbd + xd * gmbs - gc.gcdgb - gc.gcddb - gc.gcdsb, -gbs - xd * gmbs - gc.gcsgb - gc.gcsdb - gc.gcssb,
            -gds - xrev * (gm + gmbs) + gc.gcsdb};
        for (int k = 0; k < 32; ++k) at(k) += v[k];
        pass.trail += 32;
    } else {
        // The series and shunt conductances are zeros, the sign bit aside: their entries
        // are left out (adding a zero leaves an element as it is, and a cleared element
        // is +0 that sums never turn to -0), and so are they in the other sums. The trail
        // holds the intrinsic sixteen, or their first four (TrailEntriesOf).
        at(5) += gc.gcggb;
        if (m.stamps != MosStamps::kPlainGrounded) at(10) += gbd + gbs - gc.gcbgb - gc.gcbdb - gc.gcbsb;
        at(14) += gds + gbd + xrev * (gm + gmbs) + gc.gcddb;
        // With source and bulk at ground, twelve entries are in its row or column, which
        // nothing reads: the trail leaves them out.
        if (m.stamps != MosStamps::kPlainGrounded) {
            at(15) += gds + gbs + xnrm * (gm + gmbs) + gc.gcssb;
            at(17) += -gc.gcggb - gc.gcgdb - gc.gcgsb;
        }
        at(18) += gc.gcgdb;
        if (m.stamps != MosStamps::kPlainGrounded) {
            at(19) += gc.gcgsb;
            at(21) += -gbd + gc.gcbdb;
            at(22) += -gbs + gc.gcbsb;
            at(23) += -gds - xnrm * (gm + gmbs) + gc.gcdsb;
            at(25) += gc.gcbgb;
        }
        at(26) += xd * gm + gc.gcdgb;
        if (m.stamps != MosStamps::kPlainGrounded) {
            at(27) += -xd * gm + gc.gcsgb;
            at(29) += -gbd + xd * gmbs - gc.gcdgb - gc.gcddb - gc.gcdsb;
            at(30) += -gbs - xd * gmbs - gc.gcsgb - gc.gcsdb - gc.gcssb;
            at(31) += -gds - xrev * (gm + gmbs) + gc.gcsdb;
        }
        pass.trail += TrailEntriesOf(m.stamps);
    }

    // 10. Terminal currents and power.
    if (!bypassed) {
        m.Ig = p * cqg;
        m.Id = p * (grds * vds + cqd + m.cd);
        m.ID = m.Id;
        m.Ib = p * (cqb + m.cbd + m.cbs);
        m.Is = -m.Ig - m.Id - m.Ib;
        double pd = std::fabs(vbs * m.cbs) + std::fabs(vbd * m.cbd) + std::fabs((vds * grds + cdrain) * vds);
        // (Without series or shunt conductances all four are zeros: no test needed.)
        if (m.stamps == MosStamps::kAll) {
            if (gdrain != 0) pd += m.Id * m.Id / gdrain;
            if (gsource != 0) pd += m.Is * m.Is / gsource;
            if (ggate != 0) pd += m.Ig * m.Ig / ggate;
            if (gbulk != 0) pd += m.Ib * m.Ib / gbulk;
        }
        m.power_dissipated = pd;
        m.power_stored = vgs * cqg + vbs * cqb + vds * cqd;
    }
    pass.power_dissipated += std::fabs(m.power_dissipated);
    pass.power_stored += m.power_stored;
}

int UpdateBsim1Pass(double t) { return UpdateBsim1Instances(t); }
int UpdateBsim2Pass(double t) { return UpdateBsim2Instances(t); }

bool IsLevel45(const MosfetInstance& m) { return m.level == 4 || m.level == 5; }

}  // namespace

Bsim12Charges Bsim12GateCharges(const MosDual& qgate, const MosDual& qbulk, const MosDual& qdrain, double cgso,
                                double cgdo, double cgbo, const MosDual& vgs, const MosDual& vds, const MosDual& vbs) {
    const MosDual qgso = cgso * vgs, qgdo = cgdo * (vgs - vds), qgbo = cgbo * (vgs - vbs);
    return {qgate + qgso + qgdo + qgbo, qbulk - qgbo, qdrain - qgdo};
}

Bsim12ChargeConductances Bsim12Conductances(const Bsim12Charges& q, double ag0) {
    // Partials by the gate, drain and source nodes (the bulk is the reference).
    const auto by_nodes = [ag0](const MosDual& c, double& g, double& d, double& s) {
        g = ag0 * c.d[0], d = ag0 * c.d[1], s = -ag0 * (c.d[0] + c.d[1] + c.d[2]);
    };
    Bsim12ChargeConductances r;
    by_nodes(q.qg, r.gcggb, r.gcgdb, r.gcgsb);
    by_nodes(q.qb, r.gcbgb, r.gcbdb, r.gcbsb);
    by_nodes(q.qd, r.gcdgb, r.gcddb, r.gcdsb);
    r.gcsgb = -(r.gcggb + r.gcbgb + r.gcdgb);
    r.gcsdb = -(r.gcgdb + r.gcbdb + r.gcddb);
    r.gcssb = -(r.gcgsb + r.gcbsb + r.gcdsb);
    return r;
}

Bsim12Kept* Bsim12KeptOf(MosfetInstance& m) {
    if (m.level == 4 && Level45(m).bsim1) return &Level45(m).bsim1->kept;
    if (m.level == 5) return Level45(m).bsim2_kept.get();
    return nullptr;
}
const Bsim12Kept* Bsim12KeptOf(const MosfetInstance& m) { return Bsim12KeptOf(const_cast<MosfetInstance&>(m)); }

void AcceptBsim12Point(MosfetInstance& m) {
    Bsim12Kept* kept_of = Bsim12KeptOf(m);
    if (!kept_of) return;
    Bsim12Kept& kept = *kept_of;
    kept.accepted = {m.cd, m.cbs, m.cbd, m.gm, m.gds, m.gmbs, m.gbd, m.gbs};
}

namespace {
// Level-4 and level-5 records of the list at its last set-up: a circuit without any has
// no list walk to make at every load.
int level45_count = 0;
}  // namespace

int SetupMosfetsLevel45() {
    level45_count = 0;
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList))
        if (IsLevel45(*m)) {
            if (int error = AllocMosfetTrailEntries(*m)) return error;
            ++level45_count;
        }
    return 0;
}

namespace {

Level45Pass ReadLevel45Pass() {
    Level45Pass pass;
    pass.init_mode = InitMode;
    pass.tran_or_ac = TranOrAc();
    pass.tran_op_with_ic = TranOpWithIc();
    pass.capacitances = CapacitancesNeeded();
    pass.bypass = MosfetBypassInThisPass();
    pass.r = PredictorRatio;
    pass.bypass_tol = BypassTolerance;
    pass.reltol = Options.reltol, pass.abstol = Options.abstol, pass.vntol = Options.vntol;
    pass.gmin = Options.gmin;
    pass.solution = Solution.data();
    pass.rhs = RightHandSide.data();
    pass.q = StateValues.data();
    pass.dq = StateDerivatives.data();
    pass.trail = TrailCursor;
    pass.f = PresentChargeFormula();
    pass.power_dissipated = Run.power_dissipated;
    pass.power_stored = Run.power_stored;
    return pass;
}

template <int kBuild, int kFormula = ChargeFormula::kUnusable>
OB7_DUAL_KERNEL [[gnu::noinline]] void LoadLevel45List(Level45Pass& pass_in) {
    // A copy of its own, which no store of the loads can change.
    Level45Pass pass = pass_in;
    int state = FirstStateIndex(kMosfetStates);
    // The values of the last two models met along the list: a CMOS list alternates
    // between its n- and p-channel models, which are then read once a pass.
    struct ModelSeen {
        const void* model = nullptr;
        int level = 0;
        Level45Model values{};
    };
    ModelSeen seen[2];
    int older = 0;
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (Bsim12Kept* kept = Bsim12KeptOf(*m)) {
            ModelSeen* hit = &seen[1 - older];
            if (hit->model != m->model || hit->level != m->level) {
                hit = &seen[older];
                if (hit->model != m->model || hit->level != m->level) {
                    *hit = {m->model, m->level, ModelValues(*m)};
                    older = 1 - older;
                }
            }
            LoadLevel45<kBuild, kFormula>(*m, *kept, hit->values, state, pass);
        }
        state += kMosfetBlockGroups * kHistorySlots;
    }
    pass_in.trail = pass.trail;
    pass_in.power_dissipated = pass.power_dissipated, pass_in.power_stored = pass.power_stored;
}

}  // namespace

int LoadMosfetsLevel45() {
    if (level45_count == 0) return 0;
    Level45Pass pass = ReadLevel45Pass();
    const bool iteration = pass.init_mode == kInitFloat, prediction = pass.init_mode == kInitPredict;
    const bool transient = pass.tran_or_ac && !pass.tran_op_with_ic && pass.capacitances && pass.f.Usable();
    const bool dc = !pass.tran_or_ac && !pass.tran_op_with_ic && !pass.capacitances;
    const bool trap2 = pass.f.kind == ChargeFormula::kTrapezoidal2, trap1 = pass.f.kind == ChargeFormula::kTrapezoidal1;
    if (transient && iteration && trap2) LoadLevel45List<kTranIteration, ChargeFormula::kTrapezoidal2>(pass);
    else if (transient && iteration && trap1) LoadLevel45List<kTranIteration, ChargeFormula::kTrapezoidal1>(pass);
    else if (transient && iteration) LoadLevel45List<kTranIteration>(pass);
    else if (transient && prediction && trap2) LoadLevel45List<kTranPrediction, ChargeFormula::kTrapezoidal2>(pass);
    else if (transient && prediction) LoadLevel45List<kTranPrediction>(pass);
    else if (dc && iteration) LoadLevel45List<kDcIteration>(pass);
    else if (dc && prediction) LoadLevel45List<kDcPrediction>(pass);
    else LoadLevel45List<kAnyPass>(pass);
    TrailCursor = pass.trail;
    Run.power_dissipated = pass.power_dissipated;
    Run.power_stored = pass.power_stored;
    return 0;
}

const DeviceKindHandler kMosfetLevel45Kind = {LoadStage::MosfetsLevel45, 0, SetupMosfetsLevel45, LoadMosfetsLevel45};

void RegisterMosfetLevel45Kind() {
    RegisterDeviceKind(&kMosfetLevel45Kind);
    RegisterAcKind(&kMosfetLevel45AcKind);
    RegisterDevicePass(DevicePassStep::Mosfet4Devices, UpdateBsim1Pass);
    RegisterDevicePass(DevicePassStep::Mosfet5Devices, UpdateBsim2Pass);
}

}  // namespace ob7
