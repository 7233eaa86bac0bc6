/*
 * Computes characteristic curves of a Gummel-Poon bipolar transistor from its model parameters:
 * forward and reverse gain, saturation voltage, storage time and transition frequency. Gains and
 * saturation voltage are swept into tables over log10 current, kept at file level and read back by
 * interpolation, and a table is refilled only when its inputs change. The saturation table needs a
 * Newton solution of the device circuit for each current, started from the voltages of the point
 * before. Storage time draws on both gain tables, while transition frequency is worked out
 * directly. The tables are shared without locking, so calls must not overlap between threads.
 */
#include "modelfit/bjt_curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "modelfit/model_math.h"
#include "sim/devices/junction_limits.h"

namespace ob7::modelfit {

namespace {

constexpr int kBetaPoints = 80;
// Returned as the gain when a parameter the sweep divides by or depends on is not positive.
// StorageTime then gets an alpha of practically 1.
constexpr double kNoGain = 1e10;

// A gain sweep as log10 current against log10 gain, with the inputs it was built from.
struct BetaTable {
    double logI[kBetaPoints] = {};
    double logBeta[kBetaPoints] = {};
    double inputs[10] = {};
    bool built = false;

    // Whether the table stands for these inputs (compared exactly); takes them if not.
    bool Matches(const double* values, int count) {
        // The comparison is bytewise, so 0.0 and -0.0 count as different, which costs no more than
        // a rebuild. The count must not exceed the ten slots of inputs.
        if (built && std::memcmp(values, inputs, sizeof(double) * count) == 0) return true;
        // The inputs are recorded before the curve exists, so a caller that gets false must fill
        // logI and logBeta before calling At.
        std::memcpy(inputs, values, sizeof(double) * count);
        built = true;
        return false;
    }
    // The table holds logarithms, so the result is raised back to a power of ten: an interpolated
    // 2 gives a gain of 100.
    double At(double logIc) const { return SafeExp(kLn10 * TableInterpolate(logI, logBeta, kBetaPoints, logIc)); }
};
// Each table remembers only its latest inputs, so calls that alternate between two vce values
// rebuild the forward table every time.
BetaTable ForwardBetaTable, ReverseBetaTable;

}  // namespace

double ForwardBeta(const GummelPoon& m, double vce, double logIc) {
    if (m.BF <= 0 || m.ISE <= 0 || m.NE <= 0 || m.IKF <= 0) return kNoGain;
    const double is = m.IS > 0 ? m.IS : 1e-14;
    // An Early voltage that is not given becomes huge, so its term in q1 vanishes.
    const double var = m.VAR > 0 ? m.VAR : 1e20;
    const double vaf = m.VAF > 0 ? m.VAF : 1e20;
    const double nvt = m.NF * kVt;
    const double inputs[] = {m.NE, m.ISE, m.BF, m.IKF, vce, is, vaf, var, nvt};
    if (!ForwardBetaTable.Matches(inputs, 9)) {
        for (int k = 1; k <= kBetaPoints; ++k) {
            // Sweeps vbe from 0.0001 V to 1.1851 V in steps of 15 mV. Starting just above zero
            // keeps the diode currents positive, as their logarithms require.
            const double vbe = -0.0149 + 0.015 * k;
            const double iF = (std::exp(vbe / nvt) - 1) * is + 1e-12 * vbe;
            const double q1 = 1 / (1 - (vbe - vce) / vaf - vbe / var);
            // Divides by the base charge, which models the gain drop at high current. Far below
            // IKF the root is near 1 and only q1 counts; at iF = 2 IKF the root is 3, so the
            // collector current is halved.
            const double ic = iF / (q1 * (1 + std::sqrt(1 + 4 * iF / m.IKF)) / 2);
            // The ISE term grows more slowly with vbe when NE exceeds NF, so it weighs most at low
            // current and pulls the gain down there.
            const double ib = iF / m.BF + (std::exp(vbe / (m.NE * kVt)) - 1) * m.ISE;
            ForwardBetaTable.logI[k - 1] = SafeLog10(ic);
            ForwardBetaTable.logBeta[k - 1] = SafeLog10(ic / ib);
        }
    }
    return ForwardBetaTable.At(logIc);
}

double ReverseBeta(const GummelPoon& m, double logIc) {
    if (m.BR <= 0 || m.NC <= 0 || m.ISC <= 0 || m.IKR <= 0) return kNoGain;
    const double is = m.IS > 0 ? m.IS : 1e-14;
    const double vaf = m.VAF > 0 ? m.VAF : 1e6;
    const double var = m.VAR > 0 ? m.VAR : 1e6;
    const double inputs[] = {m.BR, m.NC, m.ISC, m.IKR, is, vaf, var};
    if (!ReverseBetaTable.Matches(inputs, 7)) {
        for (int k = 1; k <= kBetaPoints; ++k) {
            // Sweeps the junction voltage from 0.0001 V to 0.9876 V in steps of 12.5 mV, again
            // starting above zero for the logarithms.
            const double v = -0.0124 + 0.0125 * k;
            const double ir = (std::exp(v / kVt) - 1) * is;
            const double h = (v / var + 0.7 / vaf + 1) / 2;
            // For ir far below IKR the denominator tends to 2h, which leaves only the Early
            // correction. At larger ir the root grows and the reverse gain falls.
            const double ic = ir / (h + std::sqrt(h * h + ir / m.IKR));
            const double ib = ir / m.BR + (std::exp(v / (m.NC * kVt)) - 1) * m.ISC;
            ReverseBetaTable.logI[k - 1] = SafeLog10(ic);
            ReverseBetaTable.logBeta[k - 1] = SafeLog10(ic / ib);
        }
    }
    return ReverseBetaTable.At(logIc);
}

// --- Saturation voltage ------------------------------------------------------------

namespace {

// A diode of saturation current is and emission coefficient n at v: current and
// conductance, with the reverse-bias approximation below -5 n Vt.
void JunctionCurrent(double is, double n, double v, double gmin, double& i, double& g) {
    const double nvt = n * kVt;
    // At -5 n Vt the exponential is already below 0.007, so the current is taken as -is plus the
    // gmin leakage, and the slope as gmin alone.
    if (v < -5 * nvt) {
        i = -is + gmin * v;
        g = gmin;
        return;
    }
    const double e = SafeExp(v / nvt);
    i = is * (e - 1) + gmin * v;
    g = is * e / nvt + gmin;
}

// Gives the two main junctions a small slope even in deep reverse bias, so their conductances
// never reach zero. The leakage diodes are called with 0 so that it is not counted twice.
constexpr double kJunctionGmin = 1e-12;

}  // namespace

// Newton iteration with ic and ib forced into the collector and base terminals and the emitter
// terminal at ground, so v[5] is the terminal saturation voltage. v is indexed from 1 and needs
// six elements; it supplies the starting guess and receives the solution. On failure it holds the
// last iterate, not a solution.
bool SolveSaturationPoint(const GummelPoon& m, double ic, double ib, double* v) {
    const double is = m.IS > 0 ? m.IS : 1e-14;
    // A resistance that is not given becomes 0.1 milliohm instead of zero, so the internal nodes
    // stay separate and no conductance is infinite. The floor on RB has the same effect.
    const double ge = m.RE > 0 ? 1 / m.RE : 10000;
    const double gc = m.RC > 0 ? 1 / m.RC : 10000;
    const double gb = 1 / std::max(m.RB, 1e-4);
    // Zero means no such effect for these parameters, that is, an infinite voltage or current, so
    // its inverse is taken as 0.
    const double invVaf = m.VAF != 0 ? 1 / m.VAF : 0;
    const double invVar = m.VAR != 0 ? 1 / m.VAR : 0;
    const double invIkf = m.IKF != 0 ? 1 / m.IKF : 0;
    const double invIkr = m.IKR != 0 ? 1 / m.IKR : 0;
    // The voltage above which junction steps are limited, where the exponential bends sharply.
    // With is = 1e-14 and Vt near 0.0259 V it is about 0.73 V.
    const double vcrit = kVt * std::log(kVt / (1.414 * is));
    double vbe = v[2] - v[3], vbc = v[2] - v[4];
    double vceOld = v[4] - v[3];
    DenseSystem s;
    for (int iter = 1; iter <= 100; ++iter) {
        double iF, gif, ir, gir, ile, gle, ilc, glc;
        JunctionCurrent(is, m.NF, vbe, kJunctionGmin, iF, gif);
        JunctionCurrent(is, m.NR, vbc, kJunctionGmin, ir, gir);
        JunctionCurrent(m.ISE, m.NE, vbe, 0, ile, gle);
        JunctionCurrent(m.ISC, m.NC, vbc, 0, ilc, glc);
        // Base charge and its derivatives.
        const double q1 = 1 / (1 - vbc * invVaf - vbe * invVar);
        const double dq1be = q1 * q1 * invVar, dq1bc = q1 * q1 * invVaf;
        double qb = q1, dqbbe = dq1be, dqbbc = dq1bc;
        if (invIkf != 0 || invIkr != 0) {
            const double q2 = iF * invIkf + ir * invIkr;
            // The floor keeps the root real and nonzero when a trial point drives q2 below -1/4,
            // since root is also a divisor in the derivatives.
            const double root = std::sqrt(std::max(1 + 4 * q2, 1e-12));
            qb = q1 * (1 + root) / 2;
            // Product rule on q1 (1 + root) / 2; the derivative of root is 2 gif invIkf / root,
            // which leaves q1 / root after the halving.
            dqbbe = dq1be * (1 + root) / 2 + q1 / root * gif * invIkf;
            dqbbc = dq1bc * (1 + root) / 2 + q1 / root * gir * invIkr;
        }
        const double it = (iF - ir) / qb;
        const double ditbe = gif / qb - it / qb * dqbbe;
        const double ditbc = -gir / qb - it / qb * dqbbc;
        // Terminal currents into the device and their derivatives by vbe and vbc.
        const double ibd = iF / m.BF + ile + ir / m.BR + ilc;
        const double gbbe = gif / m.BF + gle, gbbc = gir / m.BR + glc;
        const double icd = it - ir / m.BR - ilc;
        const double gcbe = ditbe, gcbc = ditbc - gir / m.BR - glc;
        // Nodes 1 base, 2 internal base, 3 internal emitter, 4 internal collector, 5 collector.
        s.Clear(5);
        s.Add(1, 1, gb), s.Add(1, 2, -gb), s.Add(2, 1, -gb), s.Add(2, 2, gb);
        // The emitter terminal is the reference node, so RE adds only a diagonal entry and no row
        // of its own.
        s.Add(3, 3, ge);
        s.Add(4, 4, gc), s.Add(4, 5, -gc), s.Add(5, 4, -gc), s.Add(5, 5, gc);
        s.AddRhs(1, ib);
        s.AddRhs(5, ic);
        // Each device current linearized as i0 + gbe (Vbe - vbe) + gbc (Vbc - vbc), with
        // Vbe = V2 - V3 and Vbc = V2 - V4; the emitter takes minus the sum.
        const auto stamp = [&](int row, double i0, double gbe, double gbc) {
            s.Add(row, 2, gbe + gbc), s.Add(row, 3, -gbe), s.Add(row, 4, -gbc);
            // The part of the linearized current that does not depend on the unknowns moves to the
            // right side, hence the minus sign. It must use the same vbe and vbc at which the
            // currents and slopes were evaluated.
            s.AddRhs(row, -(i0 - gbe * vbe - gbc * vbc));
        };
        stamp(2, ibd, gbbe, gbbc);
        stamp(4, icd, gcbe, gcbc);
        stamp(3, -(ibd + icd), -(gbbe + gcbe), -(gbbc + gcbc));
        s.Solve(5);
        for (int k = 1; k <= 5; ++k) {
            v[k] = s.x[k];
            // Written as a negated comparison so that NaN fails too, not just values that are too
            // large.
            if (!(std::fabs(v[k]) <= 1e20)) return false;
        }
        double vbeNew = v[2] - v[3], vbcNew = v[2] - v[4];
        // Both flags start at 1, so a step can count as converged only once the limiter has
        // cleared them.
        int limited = 1, limitedBc = 1;
        LimitJunctionVoltageInPlace(vbeNew, limited, vbe, m.NF * kVt, vcrit);
        LimitJunctionVoltageInPlace(vbcNew, limitedBc, vbc, m.NR * kVt, vcrit);
        const double vce = v[4] - v[3];
        // vbc needs no test of its own, since it equals vbe minus vce. Requiring the limiter to be
        // idle as well keeps a shortened step from passing as convergence.
        const bool settled = std::fabs(vbeNew - vbe) <= 1e-4 && std::fabs(vce - vceOld) <= 1e-4;
        vbe = vbeNew;
        vbc = vbcNew;
        vceOld = vce;
        if (settled && !limited && !limitedBc) return true;
    }
    return false;
}

namespace {

constexpr int kMaxSaturationPoints = 1004;

// The saturation voltage table: log10 current against collector-emitter voltage, with
// every input it was built from, and the node voltages carried from point to point.
struct SaturationTable {
    double logI[kMaxSaturationPoints] = {};
    double vce[kMaxSaturationPoints] = {};
    int count = 0;
    bool built = false;
    GummelPoon model;
    double forcedGain = 0;
    bool plotting = false;
    double rows[kMaxSaturationPoints] = {};
    int rowCount = 0;
};
SaturationTable Saturation;

bool SameInputs(const GummelPoon& m, double forcedGain, const double* rows, int rowCount, bool plotting) {
    const SaturationTable& t = Saturation;
    // The row counts are compared before the rows, so memcmp reads only entries that both sides
    // have. The current being looked up is not an input, so one table serves a whole curve.
    return t.built && std::memcmp(&t.model, &m, sizeof m) == 0 && t.forcedGain == forcedGain &&
           t.plotting == plotting && t.rowCount == rowCount &&
           std::memcmp(t.rows, rows, sizeof(double) * rowCount) == 0;
}

// Builds the table; false when a point fails on every attempt.
bool BuildSaturationTable(const GummelPoon& m, double forcedGain, const double* rows, int rowCount, bool plotting) {
    SaturationTable& t = Saturation;
    // Set before solving so that a failure is remembered as well: count becomes 0, and the same
    // inputs are not solved again until something changes or the table is forgotten.
    t.built = true;
    t.model = m;
    t.forcedGain = forcedGain;
    t.plotting = plotting;
    t.rowCount = rowCount;
    std::memcpy(t.rows, rows, sizeof(double) * rowCount);
    double lo = 1e300, hi = 0;
    for (int i = 0; i < rowCount; ++i) {
        lo = std::min(lo, std::fabs(rows[i]));
        hi = std::max(hi, std::fabs(rows[i]));
    }
    // A single current gives no range to plot, so it is widened by two decades each way: 1 mA
    // becomes 10 uA to 100 mA.
    if (lo == hi) lo *= 0.01, hi *= 100;
    int points = 40;
    // For a plot, each retry doubles the points, 40, 80, then 160. Closer currents make the
    // previous solution a better start for the next.
    for (int attempt = 1; attempt <= 3; ++attempt, points *= 2) {
        // Zeroed for each attempt and then carried from one current to the next, so the voltages
        // left by a failed attempt do not spoil the retry.
        double v[6] = {};
        const int count = plotting ? points : rowCount;
        bool ok = true;
        for (int k = 0; k < count && ok; ++k) {
            // Plot points are evenly spaced in log current, end exactly at hi and start one step
            // above lo. From 10 uA to 100 mA, 40 points give ten per decade.
            const double ic = plotting ? lo * std::pow(hi / lo, double(k + 1) / count) : rows[k];
            ok = SolveSaturationPoint(m, std::fabs(ic), std::fabs(ic) / forcedGain, v);
            t.logI[k] = SafeLog10(std::fabs(ic));
            t.vce[k] = v[5];
        }
        if (ok) {
            t.count = count;
            return true;
        }
    }
    t.count = 0;
    return false;
}

}  // namespace

// Makes the next SaturationVoltage call rebuild the table even for unchanged inputs, including
// after a remembered failure.
void ForgetSaturationTable() { Saturation.built = false; }

double SaturationVoltage(const GummelPoon& m, double forcedGain, const double* rowCurrents, int rowCount,
                         bool plotting, double ic) {
    if (m.BR <= 0 || m.NC <= 0 || m.ISC <= 0 || m.IKR <= 0) return 1e10;
    // Must precede the comparison and the build, which copy and read this many rows in fixed
    // arrays. Rows beyond the limit are ignored.
    rowCount = std::clamp(rowCount, 0, kMaxSaturationPoints);
    if (rowCount == 0 || forcedGain == 0) return 1e10;
    if (!SameInputs(m, forcedGain, rowCurrents, rowCount, plotting))
        BuildSaturationTable(m, forcedGain, rowCurrents, rowCount, plotting);
    // The result of the build is read from count, so a new failure and a remembered one both
    // return 1e10.
    if (Saturation.count == 0) return 1e10;
    return TableInterpolate(Saturation.logI, Saturation.vce, Saturation.count, SafeLog10(std::fabs(ic)));
}

// --- Storage time and transition frequency -------------------------------------------

double StorageTime(const GummelPoon& m, double forcedGain, double vce, double ic, double* a) {
    double betaR = ReverseBeta(m, SafeLog10(ic));
    double betaF = ForwardBeta(m, vce, SafeLog10(ic));
    // The forced gain is capped at the available gain. At the cap the logarithm is ln(2 / 2) = 0
    // and there is no storage time; a forced gain of 10 against 100 gives ln(2 / 1.1), about 0.6.
    double forced = std::min(forcedGain, betaF);
    const double drive = SafeLn(2 / (forced / betaF + 1));
    // The optional output gets the logarithm before the fallback values below are applied.
    if (a) *a = drive;
    if (forced <= 0) forced = 1;
    if (betaR <= 0) betaR = 1;
    if (betaF <= 0) betaF = 100;
    // With both gains positive each alpha is below 1, which keeps the divisor 1 - alphaF alphaR in
    // the result above zero.
    const double alphaR = betaR / (betaR + 1), alphaF = betaF / (betaF + 1);
    const double tau = alphaF / alphaR * m.TF;
    return SafeLn(2 / (forced / betaF + 1)) * (tau + m.TR) * alphaR / (1 - alphaF * alphaR);
}

double TransitionFrequency(const GummelPoon& m, double vce, double ic) {
    const double is = m.IS > 0 ? m.IS : 1e-14;
    const double nvt = m.NF * kVt;
    // A zero ITF or VTF means no limit, so a huge value makes the related term vanish.
    const double itf = m.ITF != 0 ? m.ITF : 1e30;
    const double vtf = m.VTF != 0 ? m.VTF : 1e30;
    vce = std::fabs(vce);
    // Inverts the ideal diode law to find the vbe that carries ic, leaving out the Early and
    // high-current effects.
    const double vbe = SafeLn(ic / is) * nvt;
    // Forces the collector junction to zero or reverse bias whatever the sign of the difference.
    const double vbc = -std::fabs(vbe - vce);
    const double cje = JunctionCapacitance(vbe, m.CJE, m.VJE, m.MJE, m.FC);
    const double cjc = JunctionCapacitance(vbc, m.CJC, m.VJC, m.MJC, m.FC);
    if (ic <= 0 || itf + ic <= 0) return 0;
    const double f = ic / (ic + itf);
    // The factor by which the transit time grows with current. It stays 1 when XTF is 0, and then
    // T reduces to 2 pi (TF + nvt (cje + cjc) / ic).
    const double A = 1 + m.XTF * f * f * SafeExp(vbc / (1.44 * vtf));
    // The terms in A - 1 come from the rise of transit time with bias. The last term is the
    // charging time of both junction capacitances through 1 / gm, which is nvt / ic and dominates
    // at low current.
    const double T = 2 * M_PI * ((A + (A - 1) * nvt / (1.44 * vtf) + 2 * (A - 1) * itf / (itf + ic)) * m.TF +
                                 nvt * (cje + cjc) / ic);
    return T != 0 ? 1 / T : 0;
}

}  // namespace ob7::modelfit
