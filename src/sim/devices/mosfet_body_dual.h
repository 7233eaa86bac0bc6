#pragma once
// A value that depends on vbs alone, with its partial by vbs: one register pair, half of
// a MosDual. The MOSFET kernels keep in it what the bulk bias alone decides (level 2's
// phi - vbs, depletion roots and their cube; BSIM1/2's size-dependent terms in vbs,
// surface potential, its root and the body-effect factor). Its partials by vgs and vds
// are zeros, which a MosDual would carry through every operation; here they are left
// out, and an operation with a MosDual computes the full value's lanes only where the
// other operand's partial is not a known zero.
//
// Each lane does exactly the operation of the MosDual lane it stands for, in the same
// order, with the quotients of the including file's form (mosfet_dual.h); where a MosDual
// lane would add a zero product (a partial times a value, the partial a known zero), the
// sum is its other term as it stands, the same number (but for the sign of a zero). No
// lane computes anything the MosDual form does not, so the floating-point flags the loads
// leave are those of that form or fewer. Where no mixed form is given, it takes part as a
// MosDual. (Level 3's kernel keeps its full duals: in this form it took a seventh fewer
// instructions but ran slower.)

#include "sim/devices/mosfet_dual.h"

namespace ob7 {

#define OB7_BODY_INLINE [[gnu::always_inline]] inline

struct BodyDual {
    double v = 0;
    double d = 0;  // by vbs

    BodyDual() = default;
    BodyDual(double value) : v(value) {}  // NOLINT: constants take part freely
    BodyDual(double value, double by_vbs) : v(value), d(by_vbs) {}
    // vbs itself.
    static BodyDual Variable(double value) {
        BodyDual r;
        r.v = value, r.d = 1.0;
        return r;
    }

    // As a MosDual: {v, +0, +0, d}. (Masked from broadcasts, as in MosDual::Variable: a
    // pair built with a +0 beside a value may take a move that valgrind cannot decode.)
    [[gnu::always_inline]] operator MosDual() const {  // NOLINT: promotion on mixing
        using Bits = long long __attribute__((vector_size(16)));
        return Join(DualPair(Bits(Splat(v)) & Bits{-1, 0}), DualPair(Bits(Splat(d)) & Bits{0, -1}));
    }
};
static_assert(sizeof(BodyDual) == sizeof(DualPair));

OB7_BODY_INLINE DualPair Pair(const BodyDual& a) {
    DualPair p;
    std::memcpy(&p, &a.v, sizeof p);
    return p;
}
OB7_BODY_INLINE BodyDual Body(DualPair p) {
    BodyDual r;
    std::memcpy(&r.v, &p, sizeof p);
    return r;
}

// Lanes are moved between pairs by shuffles, in registers: a pair loaded back from a
// scalar store into it waits for the store.
OB7_BODY_INLINE DualPair ValueLane(const BodyDual& a, DualPair other) { return __builtin_shufflevector(Pair(a), other, 0, 3); }
OB7_BODY_INLINE DualPair PartialLane(DualPair other, DualPair a) { return __builtin_shufflevector(other, a, 0, 3); }

// A kept value in a record's array of doubles, read and written as one pair: copied
// through the value itself, the copy may take two integer moves, and the pair loaded
// back from them waits for both.
OB7_BODY_INLINE BodyDual LoadBody(const double* kept) {
    DualPair p;
    std::memcpy(&p, kept, sizeof p);
    return Body(p);
}
OB7_BODY_INLINE void StoreBody(double* kept, const BodyDual& a) {
    const DualPair p = Pair(a);
    std::memcpy(kept, &p, sizeof p);
}

OB7_BODY_INLINE BodyDual BodyChainRule(const BodyDual& x, double value, double slope) {
    DualPair p = Pair(x) * DualPair{1.0, slope};
    p[0] = value;
    return Body(p);
}

// --- BodyDual with BodyDual and constants: MosDual's value lane and its vbs lane --------
OB7_BODY_INLINE BodyDual operator+(const BodyDual& a, const BodyDual& b) { return Body(Pair(a) + Pair(b)); }
OB7_BODY_INLINE BodyDual operator-(const BodyDual& a, const BodyDual& b) { return Body(Pair(a) - Pair(b)); }
OB7_BODY_INLINE BodyDual operator-(const BodyDual& a) { return Body(Splat(0.0) - Pair(a)); }
OB7_BODY_INLINE BodyDual operator*(const BodyDual& a, const BodyDual& b) {
    const DualPair av = Splat(a.v);
    DualPair cross = av * Pair(b);
    cross[0] = -0.0;
    return Body(Pair(a) * Splat(b.v) + cross);
}
OB7_BODY_INLINE BodyDual operator+(const BodyDual& a, double b) { return Body(Pair(a) + DualPair{b, -0.0}); }
OB7_BODY_INLINE BodyDual operator+(double a, const BodyDual& b) { return b + a; }
OB7_BODY_INLINE BodyDual operator-(const BodyDual& a, double b) { return Body(Pair(a) + DualPair{-b, -0.0}); }
OB7_BODY_INLINE BodyDual operator-(double a, const BodyDual& b) {
    return Body(DualPair{a, -0.0} - Pair(b));
}
OB7_BODY_INLINE BodyDual operator*(const BodyDual& a, double b) { return Body(Pair(a) * Splat(b)); }
OB7_BODY_INLINE BodyDual operator*(double a, const BodyDual& b) { return Body(Splat(a) * Pair(b)); }
OB7_BODY_INLINE BodyDual& operator+=(BodyDual& a, const BodyDual& b) { return a = a + b; }

// The quotients in the file's form, as MosDual's (see mosfet_dual.h).
inline namespace OB7_DUAL_QUOTIENTS {
#ifdef OB7_DUAL_ONE_RECIPROCAL
OB7_BODY_INLINE BodyDual operator/(const BodyDual& a, const BodyDual& b) {
    const double r = 1.0 / b.v, q = a.v * r;
    DualPair b_pair = Pair(b);
    b_pair[0] = 1.0;
    DualPair cross = Splat(q) * b_pair;
    cross[0] = 0.0;
    return Body((Pair(a) - cross) * Splat(r));
}
OB7_BODY_INLINE BodyDual operator/(const BodyDual& a, double b) { return a * (1.0 / b); }
OB7_BODY_INLINE BodyDual operator/(double a, const BodyDual& b) {
    const double r = 1.0 / b.v, q = a * r, slope = -(q * r);
    DualPair p = Splat(slope) * Pair(b);
    p[0] = q;
    return Body(p);
}
// A MosDual over a BodyDual: the partials by vgs and vds are a's over b.v.
OB7_BODY_INLINE MosDual operator/(const MosDual& a, const BodyDual& b) {
    const double r = 1.0 / b.v, q = a.v * r;
    const DualPair high = High(a) - Splat(q) * PartialLane(Splat(0.0), Pair(b));
    return Join(Low(a) * Splat(r), high * Splat(r));
}
#else
OB7_BODY_INLINE BodyDual operator/(const BodyDual& a, const BodyDual& b) {
    const DualPair av = Splat(a.v);
    const double b2 = b.v * b.v;
    DualPair b_pair = Pair(b);
    b_pair[0] = 1.0;
    DualPair cross = av * b_pair;
    cross[0] = 0.0;
    return Body((Pair(a) * DualPair{1.0, b.v} - cross) / DualPair{b.v, b2});
}
OB7_BODY_INLINE BodyDual operator/(const BodyDual& a, double b) {
    const double b2 = b * b;
    return Body(Pair(a) * DualPair{1.0, b} / DualPair{b, b2});
}
OB7_BODY_INLINE BodyDual operator/(double a, const BodyDual& b) {
    const double b2 = b.v * b.v;
    DualPair b_pair = Pair(b);
    b_pair[0] = 1.0;
    DualPair p = Splat(a) * b_pair;
    p[1] = -p[1];
    return Body(p / DualPair{b.v, b2});
}
// v = a.v / b.v; by vgs and vds a.d b.v / b.v^2; by vbs (a.d b.v - a.v b.d) / b.v^2.
OB7_BODY_INLINE MosDual operator/(const MosDual& a, const BodyDual& b) {
    const double b2 = b.v * b.v;
    return Join(Low(a) * DualPair{1.0, b.v} / DualPair{b.v, b2},
                (High(a) * Splat(b.v) - Splat(a.v) * PartialLane(Splat(0.0), Pair(b))) / Splat(b2));
}
#endif
}  // inline namespace

OB7_BODY_INLINE BodyDual sqrt(const BodyDual& x) {
    const double s = std::sqrt(x.v);
    return BodyChainRule(x, s, s > 0 ? 0.5 / s : 0.0);
}
OB7_BODY_INLINE BodyDual exp(const BodyDual& x) {
    const double e = std::exp(x.v);
    return BodyChainRule(x, e, e);
}

// --- A MosDual with a BodyDual: the vgs and vds lanes are the MosDual's own -------------
// Adding -0 leaves a lane as it is.
OB7_BODY_INLINE MosDual operator+(const MosDual& a, const BodyDual& b) {
    return Join(Low(a) + ValueLane(b, Splat(-0.0)), High(a) + PartialLane(Splat(-0.0), Pair(b)));
}
OB7_BODY_INLINE MosDual operator+(const BodyDual& a, const MosDual& b) { return b + a; }
// Subtracting +0 leaves a lane as it is. ({b.v, +0} is masked from the pair: as a shuffle
// it may take a register-to-register VMOVQ form that valgrind cannot decode.)
OB7_BODY_INLINE MosDual operator-(const MosDual& a, const BodyDual& b) {
    using Bits = long long __attribute__((vector_size(16)));
    return Join(Low(a) - DualPair(Bits(Pair(b)) & Bits{-1, 0}), High(a) - PartialLane(Splat(0.0), Pair(b)));
}
OB7_BODY_INLINE MosDual operator-(const BodyDual& a, const MosDual& b) {
    const DualPair minus_zero = Splat(-0.0);
    return Join(ValueLane(a, minus_zero) - Low(b), PartialLane(minus_zero, Pair(a)) - High(b));
}
// v = a.v b.v; by vgs and vds a.d b.v; by vbs a.d b.v + a.v b.d.
OB7_BODY_INLINE MosDual operator*(const MosDual& a, const BodyDual& b) {
    const DualPair bv = Splat(b.v);
    return Join(Low(a) * bv, High(a) * bv + PartialLane(Splat(-0.0), Splat(a.v) * Pair(b)));
}
// v = a.v b.v; by vgs and vds a.v b.d; by vbs a.d b.v + a.v b.d.
OB7_BODY_INLINE MosDual operator*(const BodyDual& a, const MosDual& b) {
    const DualPair av = Splat(a.v);
    return Join(av * Low(b), PartialLane(Splat(-0.0), Pair(a) * Splat(b.v)) + av * High(b));
}

#undef OB7_BODY_INLINE

// The surface potential under the bulk bias, phi - vbs, and its square root, continued
// smoothly into forward bias: SurfacePotential's operations for a value of vbs alone.
inline namespace OB7_DUAL_QUOTIENTS {
inline void BodySurfacePotential(double phi, const BodyDual& vbs, BodyDual* phibs, BodyDual* sqphibs) {
    if (vbs.v <= 0) {
        *phibs = phi - vbs;
        *sqphibs = sqrt(*phibs);
    } else {
        *sqphibs = std::sqrt(phi) / (1 + vbs / (2 * phi));
        *phibs = *sqphibs * *sqphibs;
    }
}
}  // inline namespace

}  // namespace ob7
