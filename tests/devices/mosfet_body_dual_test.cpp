// BodyDual, the MOSFET kernels' value of vbs alone, against MosDual: each operation,
// alone or with a MosDual, gives the numbers MosDual gives for the same operands with
// their partials by vgs and vds zeros. Built here with the exact quotients (BSIM1/2's),
// and again by mosfet_body_dual_one_reciprocal_test.cpp with level 2's.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "sim/devices/mosfet_body_dual.h"
#include "sim/devices/mosfet_dual.h"

#ifndef OB7_BODY_DUAL_SUITE
#define OB7_BODY_DUAL_SUITE BodyDualExact
#endif

namespace ob7 {
namespace {
namespace body_dual_test {

// Equal as numbers (a zero partial may differ in sign only), lane by lane.
void ExpectSame(const MosDual& got, const MosDual& want) {
    EXPECT_EQ(got.v, want.v);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got.d[k], want.d[k]) << "partial " << k;
}

TEST(OB7_BODY_DUAL_SUITE, OperationsAreMosDualsVbsLane) {
    struct Op {
        const char* name;
        std::function<BodyDual(const BodyDual&, const BodyDual&)> narrow;
        std::function<MosDual(const MosDual&, const MosDual&)> full;
    };
    const Op ops[] = {
        {"a + b", [](auto& a, auto& b) { return a + b; }, [](auto& a, auto& b) { return a + b; }},
        {"a - b", [](auto& a, auto& b) { return a - b; }, [](auto& a, auto& b) { return a - b; }},
        {"a * b", [](auto& a, auto& b) { return a * b; }, [](auto& a, auto& b) { return a * b; }},
        {"a / b", [](auto& a, auto& b) { return a / b; }, [](auto& a, auto& b) { return a / b; }},
        {"-a", [](auto& a, auto&) { return -a; }, [](auto& a, auto&) { return -a; }},
        {"a += b", [](auto a, auto& b) { return a += b; }, [](auto a, auto& b) { return a += b; }},
        {"0.7 - a", [](auto& a, auto&) { return 0.7 - a; }, [](auto& a, auto&) { return 0.7 - a; }},
        {"a - 0.3", [](auto& a, auto&) { return a - 0.3; }, [](auto& a, auto&) { return a - 0.3; }},
        {"1.3 + a * 0.9", [](auto& a, auto&) { return 1.3 + a * 0.9; }, [](auto& a, auto&) { return 1.3 + a * 0.9; }},
        {"a / 3.1", [](auto& a, auto&) { return a / 3.1; }, [](auto& a, auto&) { return a / 3.1; }},
        {"2.3 / b", [](auto&, auto& b) { return 2.3 / b; }, [](auto&, auto& b) { return 2.3 / b; }},
        {"sqrt(b)", [](auto&, auto& b) { return sqrt(b); }, [](auto&, auto& b) { return sqrt(b); }},
        {"exp(a)", [](auto& a, auto&) { return exp(a); }, [](auto& a, auto&) { return exp(a); }},
    };
    const BodyDual operands[][2] = {
        {{0.8, -1.0}, {1.7, 0.35}}, {{-0.45, 0.125}, {0.61, -2.5}}, {{3.0e-3, 1.0}, {7.5, 0.0}}, {{0.0, 0.0}, {0.2, 1e-9}}};
    for (const Op& op : ops)
        for (const auto& pair : operands) {
            SCOPED_TRACE(testing::Message() << op.name << " a " << pair[0].v << " b " << pair[1].v);
            ExpectSame(op.narrow(pair[0], pair[1]), op.full(pair[0], pair[1]));
        }
}

struct Bias {
    double vbs, phi, vgs, vds;
};
// Reverse and forward bulk bias (the two branches of the surface potential), zero bias.
constexpr Bias kBiases[] = {{-1.3, 0.65, 1.2, 0.4}, {0.21, 0.7, 3.0, 2.5}, {-0.01, 0.93, 0.5, -0.3}, {0.0, 0.6, 5.0, 5.0}};

TEST(OB7_BODY_DUAL_SUITE, FunctionsOfVbsAloneMatchFullDuals) {
    for (const Bias& c : kBiases) {
        SCOPED_TRACE(c.vbs);
        const BodyDual b = BodyDual::Variable(c.vbs);
        const MosDual f = MosDual::Variable(c.vbs, 2);
        ExpectSame(b, f);
        ExpectSame(BodyDual(c.vbs, 1.0), f);
        BodyDual phibs, root;
        MosDual full_phibs, full_root;
        BodySurfacePotential(c.phi, b, &phibs, &root);
        SurfacePotential(c.phi, f, &full_phibs, &full_root);
        ExpectSame(phibs, full_phibs);
        ExpectSame(root, full_root);
        // The short-channel share's kinds of steps: products, sums, quotients, roots.
        const BodyDual w = 0.37 * root * 1.5, share = sqrt(1 - (w / (1 + w)) * (w / (1 + w)));
        const MosDual fw = 0.37 * full_root * 1.5, full_share = sqrt(1 - (fw / (1 + fw)) * (fw / (1 + fw)));
        ExpectSame(share, full_share);
        const BodyDual body = 0.5 * share / (4 * root) + 0.02 - 2.0 / phibs;
        const MosDual full_body = 0.5 * full_share / (4 * full_root) + 0.02 - 2.0 / full_phibs;
        ExpectSame(body, full_body);
    }
}

TEST(OB7_BODY_DUAL_SUITE, MixedOperationsMatchFullDuals) {
    // Values with all three partials: one of the biases, and a fixed one.
    std::vector<std::pair<MosDual, BodyDual>> cases;
    for (const Bias& c : kBiases) {
        const MosDual vgs = MosDual::Variable(c.vgs, 0), vds = MosDual::Variable(c.vds, 1);
        const MosDual vbs = MosDual::Variable(c.vbs, 2);
        BodyDual phibs, root;
        BodySurfacePotential(c.phi, BodyDual::Variable(c.vbs), &phibs, &root);
        cases.emplace_back(vgs * vds - 0.3 * vds + vbs * vgs + 1.7, 0.4 * root + phibs);
    }
    MosDual full = MosDual::Variable(1.3, 0) * MosDual::Variable(-0.7, 1) + MosDual::Variable(0.45, 2);
    cases.emplace_back(full * full + 0.25, BodyDual(0.62, -0.8));
    for (const auto& [x, y] : cases) {
        SCOPED_TRACE(testing::Message() << "x " << x.v << " y " << y.v);
        const MosDual fy = y;
        ExpectSame(x + y, x + fy);
        ExpectSame(y + x, fy + x);
        ExpectSame(x - y, x - fy);
        ExpectSame(y - x, fy - x);
        ExpectSame(x * y, x * fy);
        ExpectSame(y * x, fy * x);
        ExpectSame(x / y, x / fy);
        ExpectSame(y / x, fy / x);
        // Kept in a record's doubles and read back.
        double kept[2];
        StoreBody(kept, y);
        ExpectSame(LoadBody(kept), fy);
    }
}

}  // namespace body_dual_test
}  // namespace
}  // namespace ob7
