// The BSIM1/2 value with a vbs partial alone: each operation gives exactly the value and
// vbs partial MosDual gives for the same operands, alone and mixed with full values.

#include <gtest/gtest.h>

#include <functional>

#include "sim/devices/bsim12_dual.h"
#include "sim/devices/mosfet_dual.h"

namespace ob7 {
namespace {

MosDual Full(const VbsDual& x) {
    MosDual r(x.v);
    r.d[2] = x.db;
    return r;
}

// Equal as numbers (a zero partial may differ in sign only).
void ExpectSame(const MosDual& got, const MosDual& want) {
    EXPECT_EQ(got.v, want.v);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got.d[k], want.d[k]) << "partial " << k;
}

TEST(Bsim12Dual, NarrowOperationsAreMosDualsVbsLane) {
    struct Op {
        const char* name;
        std::function<VbsDual(const VbsDual&, const VbsDual&)> narrow;
        std::function<MosDual(const MosDual&, const MosDual&)> full;
    };
    const Op ops[] = {
        {"a + b", [](auto& a, auto& b) { return a + b; }, [](auto& a, auto& b) { return a + b; }},
        {"a - b", [](auto& a, auto& b) { return a - b; }, [](auto& a, auto& b) { return a - b; }},
        {"a * b", [](auto& a, auto& b) { return a * b; }, [](auto& a, auto& b) { return a * b; }},
        {"a / b", [](auto& a, auto& b) { return a / b; }, [](auto& a, auto& b) { return a / b; }},
        {"-a", [](auto& a, auto&) { return -a; }, [](auto& a, auto&) { return -a; }},
        {"0.7 - a", [](auto& a, auto&) { return 0.7 - a; }, [](auto& a, auto&) { return 0.7 - a; }},
        {"a - 0.3", [](auto& a, auto&) { return a - 0.3; }, [](auto& a, auto&) { return a - 0.3; }},
        {"1.3 + a * 0.9", [](auto& a, auto&) { return 1.3 + a * 0.9; }, [](auto& a, auto&) { return 1.3 + a * 0.9; }},
        {"a / 3.1", [](auto& a, auto&) { return a / 3.1; }, [](auto& a, auto&) { return a / 3.1; }},
        {"2.3 / b", [](auto&, auto& b) { return 2.3 / b; }, [](auto&, auto& b) { return 2.3 / b; }},
        {"sqrt(b)", [](auto&, auto& b) { return sqrt(b); }, [](auto&, auto& b) { return sqrt(b); }},
        {"exp(a)", [](auto& a, auto&) { return exp(a); }, [](auto& a, auto&) { return exp(a); }},
    };
    const VbsDual operands[][2] = {
        {{0.8, -1.0}, {1.7, 0.35}}, {{-0.45, 0.125}, {0.61, -2.5}}, {{3.0e-3, 1.0}, {7.5, 0.0}}, {{0.0, 0.0}, {0.2, 1e-9}}};
    for (const Op& op : ops)
        for (const auto& pair : operands) {
            SCOPED_TRACE(testing::Message() << op.name << " a " << pair[0].v << " b " << pair[1].v);
            ExpectSame(Full(op.narrow(pair[0], pair[1])), op.full(Full(pair[0]), Full(pair[1])));
        }
}

TEST(Bsim12Dual, MixedOperationsAreMosDualsOnThePromotedValue) {
    MosDual full = MosDual::Variable(1.3, 0) * MosDual::Variable(-0.7, 1) + MosDual::Variable(0.45, 2);
    full = full * full + 0.25;
    const VbsDual narrow(0.62, -0.8);
    const MosDual promoted = Full(narrow);
    ExpectSame(narrow, promoted);
    ExpectSame(full * narrow, full * promoted);
    ExpectSame(narrow * full, promoted * full);
    ExpectSame(full / narrow, full / promoted);
    ExpectSame(narrow / full, promoted / full);
    ExpectSame(full + narrow, full + promoted);
    ExpectSame(narrow - full, promoted - full);
}

// Partials by the exchanged device's voltages (vgs - vds, -vds, vbs - vds) turned into
// partials by (vgs, vds, vbs): the chain rule on q = 2 vgs' + 3 vds' + 5 vbs'.
TEST(Bsim12Dual, ExchangedFrameAppliesTheChainRule) {
    MosDual q(1.0);
    q.d[0] = 2, q.d[1] = 3, q.d[2] = 5;
    const MosDual r = ExchangedFrame(q);
    EXPECT_EQ(r.v, 1.0);
    EXPECT_EQ(r.d[0], 2.0);
    EXPECT_EQ(r.d[1], -10.0);
    EXPECT_EQ(r.d[2], 5.0);
}

}  // namespace
}  // namespace ob7
