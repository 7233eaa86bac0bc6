// BodyDual, the level-2/3 kernels' value of vbs alone, against MosDual: each operation,
// alone or with a MosDual, gives the numbers MosDual gives for the same operands with
// their partials by vgs and vds zeros. Built with the one-reciprocal quotients, as the
// kernels are.

#include <gtest/gtest.h>

#include "sim/devices/mosfet_level23_dual.h"

namespace ob7 {
namespace {

// Equal numbers (a zero's sign aside), lane by lane.
void ExpectSame(const MosDual& got, const MosDual& want) {
    EXPECT_EQ(got.v, want.v);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got.d[i], want.d[i]) << "partial " << i;
}

struct Bias {
    double vbs, phi, vgs, vds;
};
// Reverse and forward bulk bias (the two branches of the surface potential), zero bias.
constexpr Bias kBiases[] = {{-1.3, 0.65, 1.2, 0.4}, {0.21, 0.7, 3.0, 2.5}, {-0.01, 0.93, 0.5, -0.3}, {0.0, 0.6, 5.0, 5.0}};

TEST(Level23Dual, FunctionsOfVbsAloneMatchFullDuals) {
    for (const Bias& c : kBiases) {
        SCOPED_TRACE(c.vbs);
        const BodyDual b = BodyDual::Variable(c.vbs);
        const MosDual f = MosDual::Variable(c.vbs, 2);
        BodyDual phibs, root;
        MosDual full_phibs, full_root;
        BodySurfacePotential(c.phi, b, &phibs, &root);
        SurfacePotential(c.phi, f, &full_phibs, &full_root);
        ExpectSame(Full(phibs), full_phibs);
        ExpectSame(Full(root), full_root);
        // The short-channel share's kinds of steps: products, sums, quotients, roots.
        const BodyDual w = 0.37 * root * 1.5, share = sqrt(1 - (w / (1 + w)) * (w / (1 + w)));
        const MosDual fw = 0.37 * full_root * 1.5, full_share = sqrt(1 - (fw / (1 + fw)) * (fw / (1 + fw)));
        ExpectSame(Full(share), full_share);
        const BodyDual body = 0.5 * share / (4 * root) + 0.02 - 2.0 / phibs;
        const MosDual full_body = 0.5 * full_share / (4 * full_root) + 0.02 - 2.0 / full_phibs;
        ExpectSame(Full(body), full_body);
    }
}

TEST(Level23Dual, MixedOperationsMatchFullDuals) {
    for (const Bias& c : kBiases) {
        SCOPED_TRACE(c.vbs);
        const MosDual vgs = MosDual::Variable(c.vgs, 0), vds = MosDual::Variable(c.vds, 1);
        const MosDual vbs = MosDual::Variable(c.vbs, 2);
        // A value with all three partials, and one of vbs alone.
        const MosDual x = vgs * vds - 0.3 * vds + vbs * vgs + 1.7;
        BodyDual phibs, root;
        BodySurfacePotential(c.phi, BodyDual::Variable(c.vbs), &phibs, &root);
        const BodyDual y = 0.4 * root + phibs;
        const MosDual fy = Full(y);
        ExpectSame(x + y, x + fy);
        ExpectSame(y + x, fy + x);
        ExpectSame(x - y, x - fy);
        ExpectSame(y - x, fy - x);
        ExpectSame(x * y, x * fy);
        ExpectSame(y * x, fy * x);
        ExpectSame(x / y, x / fy);
        // Kept in a record's doubles and read back.
        double kept[2];
        StoreBody(kept, y);
        ExpectSame(Full(LoadBody(kept)), fy);
    }
}

}  // namespace
}  // namespace ob7
