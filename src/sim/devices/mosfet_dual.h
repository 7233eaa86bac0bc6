#pragma once
// A value with its three partial derivatives by vgs, vds and vbs. The level-2 and level-3
// channel kernels compute their current in it, so that gm, gds and gmbs are the exact
// derivatives of the current they return, in every branch of the equations. Below it,
// the steps both kernels share.

#include <cmath>
#include <cstring>

#include "foundation/avx2_clones.h"
#include "sim/devices/mosfet.h"

namespace ob7 {

// The arithmetic is always inlined: in the long model kernels the compiler otherwise
// leaves many of these small operators as calls, each passing its values through memory.
#define OB7_DUAL_INLINE [[gnu::always_inline]] inline

struct MosDual {
    double v = 0;
    double d[3] = {0, 0, 0};  // by vgs, vds, vbs

    MosDual() = default;
    MosDual(double value) : v(value) {}  // NOLINT: constants take part freely
    static MosDual Variable(double value, int which);
};

// The operators work on the value in two pairs, (v, d[0]) and (d[1], d[2]), so that the
// compiler keeps them in paired registers. Each lane does exactly the operations of the
// plain per-partial form, in the same order, and no lane computes anything that form
// does not (the solver tests the floating-point flags the loads leave): where a lane
// would, its operand is first replaced by a neutral one (times 1, minus +0, plus -0).
using DualPair = double __attribute__((vector_size(16)));
static_assert(sizeof(MosDual) == 2 * sizeof(DualPair));

OB7_DUAL_INLINE DualPair Low(const MosDual& a) {
    DualPair p;
    std::memcpy(&p, &a.v, sizeof p);
    return p;
}
OB7_DUAL_INLINE DualPair High(const MosDual& a) {
    DualPair p;
    std::memcpy(&p, &a.d[1], sizeof p);
    return p;
}
OB7_DUAL_INLINE MosDual Join(DualPair low, DualPair high) {
    MosDual r;
    std::memcpy(&r.v, &low, sizeof low);
    std::memcpy(&r.d[1], &high, sizeof high);
    return r;
}
OB7_DUAL_INLINE DualPair Splat(double x) { return DualPair{x, x}; }

// Built a pair at a time: a pair loaded back from two separate stores waits for both.
// (The value beside a +0 is masked out of a broadcast: built as {value, +0} the pair may
// take a register-to-register VMOVQ form that valgrind 3.19 cannot decode.)
OB7_DUAL_INLINE MosDual MosDual::Variable(double value, int which) {
    using Bits = long long __attribute__((vector_size(16)));
    const DualPair low = which == 0 ? DualPair{value, 1.0} : DualPair(Bits(Splat(value)) & Bits{-1, 0});
    return Join(low, DualPair{which == 1 ? 1.0 : 0.0, which == 2 ? 1.0 : 0.0});
}

// The derivative of f at x.v is f'(x.v) times each partial of x.
OB7_DUAL_INLINE MosDual ChainRule(const MosDual& x, double value, double slope) {
    DualPair low = Low(x) * DualPair{1.0, slope};
    low[0] = value;
    return Join(low, Splat(slope) * High(x));
}

OB7_DUAL_INLINE MosDual operator+(const MosDual& a, const MosDual& b) { return Join(Low(a) + Low(b), High(a) + High(b)); }
OB7_DUAL_INLINE MosDual operator-(const MosDual& a, const MosDual& b) { return Join(Low(a) - Low(b), High(a) - High(b)); }
OB7_DUAL_INLINE MosDual operator-(const MosDual& a) { return MosDual(0.0) - a; }
// v = a.v b.v; d = a.d b.v + a.v b.d.
OB7_DUAL_INLINE MosDual operator*(const MosDual& a, const MosDual& b) {
    const DualPair av = Splat(a.v), bv = Splat(b.v);
    DualPair cross = av * Low(b);
    cross[0] = -0.0;
    return Join(Low(a) * bv + cross, High(a) * bv + av * High(b));
}
// With a constant operand: the same arithmetic as above with the constant's zero
// partials left out, so the results are those of the general forms.
OB7_DUAL_INLINE MosDual operator+(const MosDual& a, double b) { return Join(Low(a) + DualPair{b, -0.0}, High(a)); }
OB7_DUAL_INLINE MosDual operator+(double a, const MosDual& b) { return b + a; }
// (a - b is a + (-b) exactly; built as {b, +0} the pair may take a register-to-register
// VMOVQ form that valgrind 3.19 cannot decode.)
OB7_DUAL_INLINE MosDual operator-(const MosDual& a, double b) { return Join(Low(a) + DualPair{-b, -0.0}, High(a)); }
OB7_DUAL_INLINE MosDual operator-(double a, const MosDual& b) { return Join(DualPair{a, -0.0} - Low(b), -High(b)); }
OB7_DUAL_INLINE MosDual operator*(const MosDual& a, double b) { return Join(Low(a) * Splat(b), High(a) * Splat(b)); }
OB7_DUAL_INLINE MosDual operator*(double a, const MosDual& b) { return Join(Splat(a) * Low(b), Splat(a) * High(b)); }
OB7_DUAL_INLINE MosDual& operator+=(MosDual& a, const MosDual& b) { return a = a + b; }
OB7_DUAL_INLINE MosDual& operator-=(MosDual& a, const MosDual& b) { return a = a - b; }
OB7_DUAL_INLINE MosDual& operator*=(MosDual& a, const MosDual& b) { return a = a * b; }

// The quotients come in two forms, each in its own inline namespace so that a file's
// choice never mixes with another's. The exact form divides each partial as the plain
// per-partial formula does; the one-reciprocal form (a file compiled with
// OB7_DUAL_ONE_RECIPROCAL) multiplies by the divisor's reciprocal: one division instead
// of four, the results moving in their last bits. BSIM2 keeps the exact form, which
// its reference comparisons were settled with.
#ifdef OB7_DUAL_ONE_RECIPROCAL
#define OB7_DUAL_QUOTIENTS dual_one_reciprocal
#else
#define OB7_DUAL_QUOTIENTS dual_exact
#endif
inline namespace OB7_DUAL_QUOTIENTS {
#ifdef OB7_DUAL_ONE_RECIPROCAL
// v = a.v / b.v; d = (a.d - v b.d) / b.v.
OB7_DUAL_INLINE MosDual operator/(const MosDual& a, const MosDual& b) {
    const double r = 1.0 / b.v, q = a.v * r;
    DualPair b_low = Low(b);
    b_low[0] = 1.0;
    DualPair cross = Splat(q) * b_low;
    cross[0] = 0.0;
    return Join((Low(a) - cross) * Splat(r), (High(a) - Splat(q) * High(b)) * Splat(r));
}
// v = a.v / b; d = a.d / b.
OB7_DUAL_INLINE MosDual operator/(const MosDual& a, double b) { return a * (1.0 / b); }
// v = a / b.v; d = -v b.d / b.v.
OB7_DUAL_INLINE MosDual operator/(double a, const MosDual& b) {
    const double r = 1.0 / b.v, q = a * r, slope = -(q * r);
    DualPair low = Splat(slope) * Low(b);
    low[0] = q;
    return Join(low, Splat(slope) * High(b));
}
#else
// v = a.v / b.v; d = (a.d b.v - a.v b.d) / b.v^2.
OB7_DUAL_INLINE MosDual operator/(const MosDual& a, const MosDual& b) {
    const DualPair av = Splat(a.v), bv = Splat(b.v);
    const double b2 = b.v * b.v;
    DualPair b_low = Low(b);
    b_low[0] = 1.0;
    DualPair cross = av * b_low;
    cross[0] = 0.0;
    const DualPair low = (Low(a) * DualPair{1.0, b.v} - cross) / DualPair{b.v, b2};
    return Join(low, (High(a) * bv - av * High(b)) / Splat(b2));
}
// v = a.v / b; d = a.d b / b^2.
OB7_DUAL_INLINE MosDual operator/(const MosDual& a, double b) {
    const double b2 = b * b;
    return Join(Low(a) * DualPair{1.0, b} / DualPair{b, b2}, High(a) * Splat(b) / Splat(b2));
}
// v = a / b.v; d = -(a b.d) / b.v^2.
OB7_DUAL_INLINE MosDual operator/(double a, const MosDual& b) {
    const double b2 = b.v * b.v;
    DualPair b_low = Low(b);
    b_low[0] = 1.0;
    DualPair low = Splat(a) * b_low;
    low[1] = -low[1];
    return Join(low / DualPair{b.v, b2}, -(Splat(a) * High(b)) / Splat(b2));
}
#endif
OB7_DUAL_INLINE MosDual& operator/=(MosDual& a, const MosDual& b) { return a = a / b; }
}  // inline namespace

OB7_DUAL_INLINE MosDual sqrt(const MosDual& x) {
    const double s = std::sqrt(x.v);
    return ChainRule(x, s, s > 0 ? 0.5 / s : 0.0);
}
OB7_DUAL_INLINE MosDual exp(const MosDual& x) {
    const double e = std::exp(x.v);
    return ChainRule(x, e, e);
}
OB7_DUAL_INLINE MosDual log(const MosDual& x) { return ChainRule(x, std::log(x.v), 1 / x.v); }
OB7_DUAL_INLINE MosDual pow(const MosDual& x, double p) {
    const double r = std::pow(x.v, p);
    return ChainRule(x, r, x.v != 0 ? p * r / x.v : 0.0);
}
OB7_DUAL_INLINE MosDual atan(const MosDual& x) { return ChainRule(x, std::atan(x.v), 1 / (1 + x.v * x.v)); }
#undef OB7_DUAL_INLINE

// A kernel that spends its time in this arithmetic is built twice (OB7_AVX2_CLONES): the
// AVX2 copy's three-operand forms and broadcasts save a tenth of the BSIM3 load's
// instructions, with the same results.
#define OB7_DUAL_KERNEL OB7_AVX2_CLONES

// --- Steps shared by the level-2 and level-3 kernels ------------------------------------
// The kernel's variables: vgs, vds and vbs of the present mode.
struct MosKernelBias {
    MosDual vgs, vds, vbs;
};
inline MosKernelBias KernelBias(const MosfetInstance& m, const MosVoltages& volts) {
    const bool normal = m.mode > 0;
    return {MosDual::Variable(normal ? volts.vgs : volts.vgd, 0), MosDual::Variable(volts.vds, 1),
            MosDual::Variable(normal ? volts.vbs : volts.vbd, 2)};
}

// The surface potential under the bulk bias, phi - vbs, and its square root, continued
// smoothly into forward bias (with the file's quotients, so in their namespace).
inline namespace OB7_DUAL_QUOTIENTS {
inline void SurfacePotential(double phi, const MosDual& vbs, MosDual* phibs, MosDual* sqphibs) {
    if (vbs.v <= 0) {
        *phibs = phi - vbs;
        *sqphibs = sqrt(*phibs);
    } else {
        *sqphibs = std::sqrt(phi) / (1 + vbs / (2 * phi));
        *phibs = *sqphibs * *sqphibs;
    }
}
}  // inline namespace

// A channel that is off: no current and no conductances.
inline double ChannelOff(MosfetInstance& m) {
    m.gm = m.gds = m.gmbs = 0;
    m.vdsat = 0;
    m.region = kRegionOff;
    return 0;
}

// The conductances are the current's partials.
inline double ChannelCurrent(MosfetInstance& m, const MosDual& current) {
    m.gm = current.d[0];
    m.gds = current.d[1];
    m.gmbs = current.d[2];
    return current.v;
}

}  // namespace ob7
