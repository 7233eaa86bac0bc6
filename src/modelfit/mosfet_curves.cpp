/*
 * Solves small nodal circuits around one level-1 channel model to get a power MOSFET's drain
 * current, gate charge and fall time. Level1Current supplies the current and its slopes, which the
 * two Newton solvers stamp as conductances plus a correcting source; MeyerCapacitances feeds the
 * charge sweep and the transient. MosDrainCurrent keeps its node voltages between calls, so its
 * starting point depends on the call before, while the sweep and the transient start from their
 * own local values.
 */
#include "modelfit/mosfet_curves.h"

#include <algorithm>
#include <cmath>

#include "modelfit/model_math.h"
#include "sim/devices/mosfet.h"

namespace ob7::modelfit {

// With beta 2, vto 1, vgs 3, no body effect and lambda 0, vgst is 2: vds 1 is in the linear region
// and gives 2 * 1 * (2 - 0.5) = 3, while vds 2 is saturated and gives 2 * 4 / 2 = 4.
Level1Result Level1Current(double vds, double vbs, double vgs, double beta, double vto, double phi, double gamma,
                           double lambda) {
    Level1Result r;
    const double sphi = std::sqrt(std::max(phi, 0.0));
    // Forward body bias follows the tangent of the square root at vbs = 0, floored at 0, so the
    // root never sees a negative argument.
    const double sarg = vbs > 0 ? (sphi > 0 ? std::max(0.0, sphi - vbs / (2 * sphi)) : 0)
                                : std::sqrt(std::max(phi - vbs, 0.0));
    // The threshold is vto at vbs = 0 and rises with reverse body bias.
    const double von = vto + gamma * (sarg - sphi);
    const double vgst = vgs - von;
    // Below threshold the current and all three slopes stay 0.
    if (vgst <= 0) return r;
    const double b = beta * (1 + lambda * vds);
    if (vgst > vds) {
        r.id = b * vds * (vgst - vds / 2);
        r.gm = b * vds;
        r.gds = b * (vgst - vds) + lambda * beta * vds * (vgst - vds / 2);
    } else {
        r.id = b * vgst * vgst / 2;
        r.gm = b * vgst;
        r.gds = lambda * beta * vgst * vgst / 2;
    }
    r.gmbs = sarg > 0 ? r.gm * gamma / (2 * sarg) : 0;
    return r;
}

void MeyerCapacitances(double vgs, double vgd, double vgb, double von, double vdsat, double phi, double cox,
                       double cgso, double cgdo, double cgbo, double* cgs, double* cgd, double* cgb) {
    (void)vgb;  // bulk and source are both ground in every caller: vgb is vgs
    double hgs = 0, hgd = 0, hgb = 0;
    // The simulator's values are doubled before the overlaps are added, so the overlaps count
    // once.
    ob7::MeyerCapacitances(vgs, vgd, von, vdsat, phi, cox, &hgs, &hgd, &hgb);
    *cgs = cgso + 2 * hgs;
    *cgd = cgdo + 2 * hgd;
    *cgb = cgbo + 2 * hgb;
}

// --- Drain current with series resistances ---------------------------------------------

namespace {
// Gate, internal source, internal drain, external drain: kept as the next start.
double DrainNodes[5] = {};
constexpr double kSourceConductance = 1000;
}  // namespace

double MosDrainCurrent(const MosLevel1& m, double vgs, double vds, bool* fail) {
    *fail = false;
    // Nodes are numbered from 1, as in DenseSystem; element 0 is unused.
    double* v = DrainNodes;
    // A point at vds 0 drops the kept voltages, so a sweep that begins there does not depend on
    // earlier calls.
    if (vds == 0)
        for (double& x : DrainNodes) x = 0;
    const double beta = m.KP * m.W / m.L;
    // The floor of 1e-6 ohm keeps a zero resistance from dividing by zero.
    const double gs = 1 / std::max(m.RS, 1e-6), gd = 1 / std::max(m.RD, 1e-6);
    const double gds0 = m.RDS > 0 ? 1 / m.RDS : 0;
    double previousVds = 0;
    DenseSystem s;
    for (int iter = 1; iter <= 100; ++iter) {
        // The bulk is at ground, so the drop across RS reverse-biases it; the clamp limits forward
        // bias to 0.5 V during wild iterations.
        const double vbs = std::min(-v[2], 0.5);
        const double vdsi = v[3] - v[2], vgsi = v[1] - v[2];
        const Level1Result d = Level1Current(vdsi, vbs, vgsi, beta, m.vto, m.PHI, m.GAMMA, m.LAMBDA);
        s.Clear(4);
        // Each voltage source is a 1000 S conductance to ground with a matching current, so 10 A
        // from the drain supply lowers node 4 by about 10 mV.
        s.Add(1, 1, kSourceConductance), s.AddRhs(1, kSourceConductance * vgs);
        s.Add(4, 4, kSourceConductance), s.AddRhs(4, kSourceConductance * vds);
        s.Add(2, 2, gs);
        s.Add(3, 3, gd), s.Add(3, 4, -gd), s.Add(4, 3, -gd), s.Add(4, 4, gd);
        s.Add(3, 3, gds0), s.Add(3, 2, -gds0), s.Add(2, 3, -gds0), s.Add(2, 2, gds0);
        // Channel current from internal drain to internal source, linearized.
        const double ieq = d.id - d.gm * vgsi - d.gds * vdsi - d.gmbs * vbs;
        const double g1 = d.gm, g2 = -(d.gm + d.gds + d.gmbs), g3 = d.gds;
        s.Add(3, 1, g1), s.Add(3, 2, g2), s.Add(3, 3, g3), s.AddRhs(3, -ieq);
        s.Add(2, 1, -g1), s.Add(2, 2, -g2), s.Add(2, 3, -g3), s.AddRhs(2, ieq);
        s.Solve(4);
        for (int k = 1; k <= 4; ++k) v[k] = s.x[k];
        // The negated test catches NaN as well as runaway voltages; the nodes are cleared so the
        // next call does not start from them.
        for (int k = 1; k <= 4; ++k)
            if (!(std::fabs(v[k]) <= 1e6)) {
                for (double& x : DrainNodes) x = 0;
                *fail = true;
                return 0;
            }
        const double vdsNew = v[3] - v[2];
        // The current returned is the one evaluated at the voltages before this last solve, which
        // moved the internal drain-source voltage by at most 0.1 mV.
        if (std::fabs(vdsNew - previousVds) <= 1e-4) return std::fabs(d.id);
        previousVds = vdsNew;
    }
    *fail = true;
    return 0;
}

// --- Gate charge ------------------------------------------------------------------------

void GateChargeCurve(const MosLevel1& m, double vds, double id, GateChargeTable& t) {
    const double beta = m.KP * m.W / m.L;
    const double vt = m.vto;
    // The plateau lies where the saturated channel carries id: with beta 2, id 4 and vt 3, vp is 2
    // + 3 = 5. From vds 50 the drain then falls to 2, passing 26 at g = 5.005.
    const double vp = std::sqrt(2 * id / beta) + vt;
    const double cgso = m.W * m.CGSO, cgdo = m.W * m.CGDO, cox = m.W * m.L * kMosOxideCap;
    // The drain falls linearly across the plateau [vp, vp + 0.01] to vp - vt.
    const auto drain = [&](double g) {
        if (g < vp) return vds;
        if (g <= vp + 0.01 + 1e-12) return vds - (vds - (vp - vt)) * (g - vp) * 100;
        return vp - vt;
    };
    t.count = 0;
    t.q1 = t.q2 = 0;
    double g = 0, q = 0, gPrev = 0, gdPrev = 0;
    int step = 0;  // plateau steps taken
    // With vt above PHI the sweep takes 15 points: 0, vt - PHI, vt, vp, ten plateau steps of 1 mV
    // and 20.
    while (t.count < 20) {
        const double vd = drain(g);
        double cgs, cgd, cgb;
        MeyerCapacitances(g, g - vd, g, vt, g - vt, m.PHI, cox, cgso, cgdo, 0, &cgs, &cgd, &cgb);
        // Each capacitance is taken at the new point and multiplied by its voltage change since
        // the last; magnitudes are summed, so the charge never falls.
        if (t.count > 0)
            q += std::fabs(cgs * (g - gPrev)) + std::fabs(cgd * ((g - vd) - gdPrev)) + std::fabs(cgb * (g - gPrev));
        t.g[t.count] = g;
        t.q[t.count] = q;
        ++t.count;
        if (std::fabs(g - vp) < 0.001) t.q1 = q;
        if (g >= 20) break;
        // Set after the exit at 20 V, so q2 keeps the charge of the last point before it, the
        // plateau's end.
        t.q2 = q;
        gPrev = g;
        gdPrev = g - vd;
        if (g < vt - m.PHI) g = vt - m.PHI;
        else if (g < vt) g = vt;
        else if (g < vp) g = vp;
        else if (step < 10) g = vp + 0.001 * ++step;
        else g = 20;
        if (g <= gPrev) g = gPrev < vp ? vp : 20;  // a threshold at or below 0
    }
}

// --- Turn-off transient -----------------------------------------------------------------

namespace {

// One time point of the turn-off circuit (driver, gate, drain, supply) by Newton's
// method from v; false after 20 iterations without convergence.
bool SolveFallPoint(const MosLevel1& m, double grg, double gload, double vdd, double drive, double h,
                    double vgsPrev, double vgdPrev, double* v) {
    // The capacitors use backward Euler: each becomes C / h in parallel with a current that
    // carries its previous voltage. They are evaluated again at every iteration's voltages.
    const double beta = m.KP * m.W / m.L;
    const double cox = m.W * m.L * kMosOxideCap;
    DenseSystem s;
    for (int iter = 1; iter <= 20; ++iter) {
        const double vgs = v[2], vds = v[3];
        const Level1Result d = Level1Current(vds, 0, vgs, beta, m.vto, m.PHI, 0, 0);
        double cgs, cgd, cgb;
        MeyerCapacitances(vgs, vgs - vds, vgs, m.vto, vgs - m.vto, m.PHI, cox, m.W * m.CGSO, m.W * m.CGDO, 0, &cgs,
                          &cgd, &cgb);
        s.Clear(4);
        s.Add(1, 1, kSourceConductance), s.AddRhs(1, kSourceConductance * drive);
        s.Add(1, 1, grg), s.Add(1, 2, -grg), s.Add(2, 1, -grg), s.Add(2, 2, grg);
        const double ggg = (cgs + cgb) / h, ggd = cgd / h;
        s.Add(2, 2, ggg), s.AddRhs(2, ggg * vgsPrev);
        s.Add(2, 2, ggd), s.Add(2, 3, -ggd), s.Add(3, 2, -ggd), s.Add(3, 3, ggd);
        s.AddRhs(2, ggd * vgdPrev), s.AddRhs(3, -ggd * vgdPrev);
        const double ieq = d.id - d.gm * vgs - d.gds * vds;
        s.Add(3, 2, d.gm), s.Add(3, 3, d.gds), s.AddRhs(3, -ieq);
        s.Add(3, 3, gload), s.Add(3, 4, -gload), s.Add(4, 3, -gload), s.Add(4, 4, gload);
        s.Add(4, 4, kSourceConductance), s.AddRhs(4, kSourceConductance * vdd);
        s.Solve(4);
        const double drainBefore = v[3];
        for (int k = 1; k <= 4; ++k) v[k] = s.x[k];
        // Only the drain is tested for convergence. v is overwritten even on failure, so the
        // caller passes a trial copy.
        if (std::fabs(v[3] - drainBefore) <= 0.001) return true;
    }
    return false;
}

constexpr double kNoFallTime = 0.001;

}  // namespace

double SwitchingFallTime(const MosLevel1& m, double rg, double vdd, double id) {
    const double grg = 1 / std::max(rg, 1e-6);
    const double gload = id / std::max(vdd, 1.0);
    // Each retry starts afresh with twice the points; at the full 0.5 ns step the span grows from
    // 400 ns to 3.2 us.
    for (int points = 800; points < 12800; points *= 2) {
        double v[5] = {0, 10, 10, 1, vdd};
        double vgsPrev = 10, vgdPrev = 9;
        double t = 0, h = 5e-10, t10 = -1;
        for (int k = 0; k < points; ++k) {
            double trial[5];
            for (;;) {
                std::copy(v, v + 5, trial);
                const double drive = t >= 1e-8 ? 0 : 10 * (1 - t / 1e-8);
                if (SolveFallPoint(m, grg, gload, vdd, drive, h, vgsPrev, vgdPrev, trial)) break;
                t -= h / 2;  // back to the last point, then half the step forward
                h /= 2;
                // The sixth halving of 0.5 ns gives about 7.8 ps and ends the attempt.
                if (h < 1e-11) return kNoFallTime;
            }
            std::copy(trial, trial + 5, v);
            vgsPrev = v[2];
            vgdPrev = v[2] - v[3];
            // The two marks need separate time points, so the result is resolved to the step size;
            // with vdd 50 they are 5 V and 45 V.
            if (v[3] >= 0.1 * vdd && t10 < 0) t10 = t;
            else if (v[3] >= 0.9 * vdd && t10 >= 0) return t - t10;
            t += h;
        }
    }
    return kNoFallTime;
}

}  // namespace ob7::modelfit
