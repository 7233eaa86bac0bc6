#pragma once
// MOSFET levels 4 (BSIM1) and 5 (BSIM2): the size-dependent values each instance gets
// from the device pass (bsim1_prep.cpp, bsim2_prep.cpp), the channel and charge evaluations, and the
// set-up and Newton load the two levels share (mosfet_level45.cpp) with their small-signal
// stamp (mosfet_level45_ac.cpp).

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_dual.h"

namespace ob7 {

struct Bsim1SizeParams;
struct Bsim2SizeParams;

// What the load keeps between evaluations and from the last accepted time point (level
// 5's from the shared arena, with no heap header).
struct Bsim12Kept {
    static void* operator new(std::size_t bytes) { return AllocateDeviceRecord(bytes, kDeviceListCount); }
    static void operator delete(void* record) noexcept { FreeDeviceRecord(record); }
    // cd, cbs, cbd, gm, gds, gmbs, gbd, gbs at the last accepted point.
    std::array<double, 8> accepted{};
    // The total terminal charges (gate, bulk, drain) of the last evaluation with their
    // partials by (vgs, vds, vbs): the nine charge derivatives with the overlap and
    // junction capacitances, for a bypassed load and the small-signal stamp. (A predicted
    // point is always evaluated, so they need no accepted-point copy.)
    MosDual qg, qb, qd;
    double channel_current = 0;
};

// The record of a level-4 or level-5 instance: the common record and its size-dependent
// values, made by its first device pass.
struct Bsim12Instance final : MosfetInstance {
    std::shared_ptr<Bsim1SizeParams> bsim1;  // level 4
    // Level 5: shared by the devices whose size-dependent values are the same (a ring's
    // hundreds of devices have two), with what its load keeps of its own beside it.
    std::shared_ptr<Bsim2SizeParams> bsim2;
    std::unique_ptr<Bsim12Kept> bsim2_kept;
    // Source and drain junction charges at a forward bias v: v (Cj + Cjsw) plus v^2 times
    // MJ Cj / (2 PB) + MJSW Cjsw / (2 PBSW), this term's divisions taken by the device pass.
    double qbs_square_term = 0, qbd_square_term = 0;
};
inline Bsim12Instance& Level45(MosfetInstance& m) { return static_cast<Bsim12Instance&>(m); }
inline const Bsim12Instance& Level45(const MosfetInstance& m) { return static_cast<const Bsim12Instance&>(m); }

// The functions of vbs alone that an evaluation took at one vbs (its bits), kept for the
// next at the same vbs: a device whose bulk is tied to its source evaluates at one vbs
// throughout. Each is a value and its vbs partial (BodyDual's pair); cleared by the
// device pass.
template <int kPairs>
struct BodyValuesSeen {
    bool valid = false;
    unsigned long long vbs_bits = 0;
    double pairs[2 * kPairs] = {};
};

// A bulk tied to its source comes as +0 or -0 (the polarity's sign, and +0 again from the
// predictor). c + b * vbs has the same bits at both unless c is -0, so the kept values may
// serve both when none of the constant terms is -0.
inline bool NoNegativeZero(std::initializer_list<double> constant_terms) {
    for (double c : constant_terms)
        if (c == 0 && std::signbit(c)) return false;
    return true;
}
inline unsigned long long VbsKey(double vbs, bool zero_one_key) {
    return vbs == 0 && zero_one_key ? 0 : std::bit_cast<unsigned long long>(vbs);
}

// Level 4: the size-dependent values of one instance (lengths in um, the mobility terms
// already multiplied by Cox W/L).
struct Bsim1SizeParams {
    double vfb = 0, phi = 0, k1 = 0, k2 = 0;
    double eta = 0, etaB = 0, etaD = 0;
    double betaZero = 0, betaZeroB = 0, betaVdd = 0, betaVddB = 0, betaVddD = 0;
    double ugs = 0, ugsB = 0, uds = 0, udsB = 0, udsD = 0;  // uds terms divided by Leff
    double n0 = 0, nB = 0, nD = 0;
    double vdd = 0;
    double coxWL = 0;  // Cox Weff Leff, farads
    double depletionScale = 0, inverseK1Squared = 0;  // Cox Weff Leff K1^2 / 2 and 1 / K1^2
    double vt = 0;     // thermal voltage at the device temperature
    double xpart = 0;
    Bsim12Kept kept;
    // vpb, its root, eta's, the threshold's, A's, beta0's, beta at VDD's, ugs's, uds's and
    // N's terms in vbs; then the mobility quadratic's two coefficients, kept apart (only
    // an evaluation at vds up to VDD takes them).
    BodyValuesSeen<10> body_seen;
    BodyValuesSeen<2> quadratic_seen;
    bool zero_vbs_one_key = false;  // VbsKey's: no term in vbs starts from -0
};

// The model slots of level 4 beyond its 98 parameters.
inline constexpr int kBsim1PolaritySlot = 98;
inline constexpr int kBsim1DeviceTempSlot = 99;

// Level 5: the size-dependent values of one instance (lengths in um; beta0, betas and
// the beta3 and beta4 terms already multiplied by Cox W/L; beta2 is a pure number).
struct Bsim2SizeParams {
    double vfb = 0, phi = 0, k1 = 0, k2 = 0, eta0 = 0, etaB = 0;
    double beta0 = 0, beta0B = 0, betas0 = 0, betasB = 0;
    double beta20 = 0, beta2B = 0, beta2G = 0, beta30 = 0, beta3B = 0, beta3G = 0, beta40 = 0, beta4B = 0,
           beta4G = 0;
    double ua0 = 0, uaB = 0, ub0 = 0, ubB = 0, u10 = 0, u1B = 0, u1D = 0;
    double n0 = 0, nB = 0, nD = 0, vof0 = 0, vofB = 0, vofD = 0;
    double ai0 = 0, aiB = 0, bi0 = 0, biB = 0, vghigh = 0, vglow = 0;
    double coxWL = 0, oneThirdCoxWL = 0, twoThirdsCoxWL = 0;  // Cox Weff Leff, farads
    double sqrtPhi = 0, phiSqrtPhi = 0;
    double vdd = 0;
    // The bounds of the fitted range: vds at most vddLimit, vgs at most vggLimit, vbs at
    // least -vbbLimit (twice |VDD|, |VGG|, |VBB|).
    double vddLimit = 0, vggLimit = 0, vbbLimit = 0;
    double vtm = 0;  // 8.625e-5 times the device temperature in K
    // The memos of functions of vbs: the same for every device that shares the values.
    // phisb, its root, eta's, UA's, UB's, U1's, the threshold's and A's terms in vbs; VOF's
    // and N's (weak inversion only); beta0's, betas', beta2's, beta3's and beta4's (a
    // positive drive only).
    BodyValuesSeen<8> body_seen;
    BodyValuesSeen<2> weak_seen;
    BodyValuesSeen<5> mobility_seen;
    bool zero_vbs_one_key = false;  // VbsKey's: no term in vbs starts from -0
};

// The model slots of level 5 beyond its 154 parameters.
inline constexpr int kBsim2Vdd2Slot = 154;
inline constexpr int kBsim2Vgg2Slot = 155;
inline constexpr int kBsim2Vbb2Slot = 156;
inline constexpr int kBsim2VtmSlot = 157;
inline constexpr int kBsim2PolaritySlot = 158;
inline constexpr int kBsim2DeviceTempSlot = 159;

inline int Bsim12PolaritySlot(const MosfetInstance& m) {
    return m.level == 5 ? kBsim2PolaritySlot : kBsim1PolaritySlot;
}
inline int Bsim12DeviceTempSlot(const MosfetInstance& m) {
    return m.level == 5 ? kBsim2DeviceTempSlot : kBsim1DeviceTempSlot;
}
// What the load keeps for a prepared level-4 or level-5 device; null before its first pass.
Bsim12Kept* Bsim12KeptOf(MosfetInstance& m);
const Bsim12Kept* Bsim12KeptOf(const MosfetInstance& m);

// One evaluation of the intrinsic device at vds >= 0 (the oriented device): the channel
// current and the gate, bulk and drain charges, each with its partials; the region code.
struct Bsim12Evaluation {
    MosDual ids;
    MosDual qgate, qbulk, qdrain;
    double von = 0, vdsat = 0;
};
// Region codes the charge branches of level 4 set besides OFF, LIN and SAT.
inline constexpr int kRegionBsimAccumulation = 9;
inline constexpr int kRegionBsimDepletion = 10;

// The square root of a dual with its slope 0.5 / s taken as s times 0.5 / x: that quotient
// waits for x alone, not for the root, so the evaluations' chains of roots and divisions
// are one division shorter at each root (the slope moves in its last bits only). Outside
// the range that keeps 0.5 / x a normal number it takes the plain form.
[[gnu::always_inline]] inline MosDual Bsim12Root(const MosDual& x) {
    const double s = std::sqrt(x.v);
    if (x.v >= 0x1p-1000 && x.v <= 0x1p1000) return ChainRule(x, s, s * (0.5 / x.v));
    return ChainRule(x, s, s > 0 ? 0.5 / s : 0.0);
}

// Level 4 at (vds, vbs, vgs) of the oriented device, the partials by these three;
// charges only when `charges`.
Bsim12Evaluation EvaluateBsim1(MosfetInstance& device, double vds, double vbs, double vgs, bool charges);

// Level 5 at (vds, vbs, vgs) of the oriented device, the partials by these three;
// charges only when `charges`. Region LIN in the triode branch of strong inversion;
// otherwise the region is left.
Bsim12Evaluation EvaluateBsim2(MosfetInstance& device, double vds, double vbs, double vgs, bool charges);

// The companion conductances of the charges (each times ag0), by terminal: gate, bulk,
// drain and source rows over gate, drain and source columns.
struct Bsim12ChargeConductances {
    double gcggb = 0, gcgdb = 0, gcgsb = 0;
    double gcbgb = 0, gcbdb = 0, gcbsb = 0;
    double gcdgb = 0, gcddb = 0, gcdsb = 0;
    double gcsgb = 0, gcsdb = 0, gcssb = 0;
};
// The intrinsic charges (drain charge of the true drain) plus the overlap charges give
// the gate, bulk and drain charges of the device (junction charges added by the caller)
// and the companion conductances of the totals qg, qb, qd at coefficient ag0.
struct Bsim12Charges {
    MosDual qg, qb, qd;
};
Bsim12Charges Bsim12GateCharges(const MosDual& qgate, const MosDual& qbulk, const MosDual& qdrain, double cgso,
                                double cgdo, double cgbo, const MosDual& vgs, const MosDual& vds, const MosDual& vbs);
Bsim12ChargeConductances Bsim12Conductances(const Bsim12Charges& q, double ag0);

// Partials by the oriented device's (vgs, vds, vbs) as partials by the external device's,
// for a device whose drain and source are exchanged (vgs' = vgs - vds, vds' = -vds,
// vbs' = vbs - vds).
[[gnu::always_inline]] inline MosDual ExchangedFrame(const MosDual& q) {
    MosDual r = q;
    r.d[1] = -(q.d[0] + q.d[1] + q.d[2]);
    return r;
}

// Device pass of every level-4 record at analysis temperature t (C): 0, or 15055 after a
// reported channel without positive effective size.
int UpdateBsim1Instances(double t);
// The same for every level-5 record.
int UpdateBsim2Instances(double t);

// After an accepted transient point: the currents and conductances the predictor restores.
void AcceptBsim12Point(MosfetInstance& m);

// Set-up and load of the level-4 and level-5 records.
int SetupMosfetsLevel45();
int LoadMosfetsLevel45();

extern const DeviceKindHandler kMosfetLevel45Kind;
extern const AcKindHandler kMosfetLevel45AcKind;
// Registers the kind with the engine and the AC passes, and its device pass with the
// temperature dispatcher.
void RegisterMosfetLevel45Kind();

}  // namespace ob7
