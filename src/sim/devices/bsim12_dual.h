#pragma once
// A value with its partial by vbs alone, for the many BSIM1/2 quantities that depend on
// the bulk bias only (the size-dependent terms in vbs, the surface potential, its root,
// the body-effect factor): half the lanes of MosDual. Each operation is the one MosDual
// does on that value's vbs lane, in the same order, so a value promoted to MosDual has
// the value and vbs partial it would have had (its other partials are +0 where MosDual's
// were zeros of either sign). Combined with a MosDual it is promoted first.

#include <cmath>

#include "sim/devices/mosfet_dual.h"

namespace ob7 {

struct VbsDual {
    double v = 0;
    double db = 0;  // by vbs

    VbsDual() = default;
    VbsDual(double value) : v(value) {}  // NOLINT: constants take part freely
    VbsDual(double value, double by_vbs) : v(value), db(by_vbs) {}

    // As a full value: {v, +0, +0, db}. (Masked from broadcasts, as in MosDual::Variable:
    // a pair built with a +0 beside a value may take a move that valgrind cannot decode.)
    [[gnu::always_inline]] operator MosDual() const {  // NOLINT: promotion on mixing
        using Bits = long long __attribute__((vector_size(16)));
        return Join(DualPair(Bits(Splat(v)) & Bits{-1, 0}), DualPair(Bits(Splat(db)) & Bits{0, -1}));
    }
};

#define OB7_VBS_INLINE [[gnu::always_inline]] inline

OB7_VBS_INLINE VbsDual operator+(const VbsDual& a, const VbsDual& b) { return {a.v + b.v, a.db + b.db}; }
OB7_VBS_INLINE VbsDual operator-(const VbsDual& a, const VbsDual& b) { return {a.v - b.v, a.db - b.db}; }
OB7_VBS_INLINE VbsDual operator-(const VbsDual& a) { return {0.0 - a.v, 0.0 - a.db}; }
OB7_VBS_INLINE VbsDual operator*(const VbsDual& a, const VbsDual& b) { return {a.v * b.v, a.db * b.v + a.v * b.db}; }
OB7_VBS_INLINE VbsDual operator+(const VbsDual& a, double b) { return {a.v + b, a.db}; }
OB7_VBS_INLINE VbsDual operator+(double a, const VbsDual& b) { return b + a; }
OB7_VBS_INLINE VbsDual operator-(const VbsDual& a, double b) { return {a.v + -b, a.db}; }
OB7_VBS_INLINE VbsDual operator-(double a, const VbsDual& b) { return {a - b.v, -0.0 - b.db}; }
OB7_VBS_INLINE VbsDual operator*(const VbsDual& a, double b) { return {a.v * b, a.db * b}; }
OB7_VBS_INLINE VbsDual operator*(double a, const VbsDual& b) { return {a * b.v, a * b.db}; }
OB7_VBS_INLINE VbsDual& operator+=(VbsDual& a, const VbsDual& b) { return a = a + b; }
// The exact quotients, as MosDual's without OB7_DUAL_ONE_RECIPROCAL.
OB7_VBS_INLINE VbsDual operator/(const VbsDual& a, const VbsDual& b) {
    const double b2 = b.v * b.v;
    return {a.v * 1.0 / b.v, (a.db * b.v - a.v * b.db) / b2};
}
OB7_VBS_INLINE VbsDual operator/(const VbsDual& a, double b) { return {a.v * 1.0 / b, a.db * b / (b * b)}; }
OB7_VBS_INLINE VbsDual operator/(double a, const VbsDual& b) {
    const double b2 = b.v * b.v;
    return {a * 1.0 / b.v, -(a * b.db) / b2};
}

OB7_VBS_INLINE VbsDual sqrt(const VbsDual& x) {
    const double s = std::sqrt(x.v);
    return {s, (s > 0 ? 0.5 / s : 0.0) * x.db};
}
OB7_VBS_INLINE VbsDual exp(const VbsDual& x) {
    const double e = std::exp(x.v);
    return {e, e * x.db};
}

// Products and quotients with a full value leave out the terms of the narrow value's
// zero partials: the same results as promoted, but for the sign of a zero partial.
namespace bsim12_dual_detail {
using Bits = long long __attribute__((vector_size(16)));
// {+0, x}: masked from a broadcast, as above.
OB7_VBS_INLINE DualPair HighOnly(double x) { return DualPair(Bits(Splat(x)) & Bits{0, -1}); }
}  // namespace bsim12_dual_detail
OB7_VBS_INLINE MosDual operator*(const MosDual& a, const VbsDual& b) {
    const DualPair bv = Splat(b.v);
    return Join(Low(a) * bv, High(a) * bv + bsim12_dual_detail::HighOnly(a.v * b.db));
}
OB7_VBS_INLINE MosDual operator*(const VbsDual& a, const MosDual& b) {
    const DualPair av = Splat(a.v);
    return Join(av * Low(b), av * High(b) + bsim12_dual_detail::HighOnly(a.db * b.v));
}
OB7_VBS_INLINE MosDual operator/(const MosDual& a, const VbsDual& b) {
    const double b2 = b.v * b.v;
    return Join(Low(a) * DualPair{1.0, b.v} / DualPair{b.v, b2},
                (High(a) * Splat(b.v) - bsim12_dual_detail::HighOnly(a.v * b.db)) / Splat(b2));
}

// Partials by the oriented device's (vgs, vds, vbs) as partials by the external device's,
// for a device whose drain and source are exchanged (vgs' = vgs - vds, vds' = -vds,
// vbs' = vbs - vds).
OB7_VBS_INLINE MosDual ExchangedFrame(const MosDual& q) {
    MosDual r = q;
    r.d[1] = -(q.d[0] + q.d[1] + q.d[2]);
    return r;
}

#undef OB7_VBS_INLINE

}  // namespace ob7
