// Coupled inductors: the mutual terms of a transient load follow the windings' present
// inductances, also when a winding's value changes between loads.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devices/device_checks.h"
#include "sim/devices/inductor.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace {

using CoupledInductors = DeviceCircuit;

// Three windings, coupled pairwise, at a time point: a branch row holds -L ag0 for its own
// winding and -k sqrt(L L') ag0 for each partner, so that the ratio of the two is
// k sqrt(L' / L), whatever ag0 is. Changing one winding's value changes the rows of its
// pairs at the next load, and only those.
TEST_F(CoupledInductors, MutualTermsFollowTheWindingValues) {
    Inductor* l1 = AddInductor(1, 0, 1e-3);
    Inductor* l2 = AddInductor(2, 0, 4e-3);
    Inductor* l3 = AddInductor(3, 0, 9e-6);
    AddCoupling(l1, l2, 0.5);
    AddCoupling(l1, l3, -0.25);
    AddCoupling(l2, l3, 0.9);
    ASSERT_EQ(Prepare(3), 0);
    std::vector<double> x(EquationCount + 1, 0.0);
    x[l1->Branch()] = 0.1, x[l2->Branch()] = -0.02, x[l3->Branch()] = 0.3;
    const struct {
        double l1, l2, l3;
    } cases[] = {{1e-3, 4e-3, 9e-6}, {1e-3, 4e-3, 9e-6}, {2.5e-3, 4e-3, 9e-6}, {2.5e-3, 1e-6, 9e-6}, {1e-3, 4e-3, 9e-6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l1);
        l1->nominal = c.l1, l2->nominal = c.l2, l3->nominal = c.l3;
        const KindLoad load = LoadKindAt(kInductorKind, x, LoadPoint::Time);
        const int b1 = l1->Branch(), b2 = l2->Branch(), b3 = l3->Branch();
        const double self1 = load.G(b1, b1), self2 = load.G(b2, b2);
        ASSERT_LT(self1, 0);
        EXPECT_NEAR(self2 / self1, c.l2 / c.l1, 1e-12 * c.l2 / c.l1);
        EXPECT_NEAR(load.G(b1, b2) / self1, 0.5 * std::sqrt(c.l2 / c.l1), 1e-12);
        EXPECT_NEAR(load.G(b2, b1) / self2, 0.5 * std::sqrt(c.l1 / c.l2), 1e-12 * std::sqrt(c.l1 / c.l2));
        EXPECT_NEAR(load.G(b1, b3) / self1, -0.25 * std::sqrt(c.l3 / c.l1), 1e-12);
        EXPECT_NEAR(load.G(b2, b3) / self2, 0.9 * std::sqrt(c.l3 / c.l2), 1e-12 * std::sqrt(c.l3 / c.l2));
    }
}

}  // namespace
}  // namespace ob7
