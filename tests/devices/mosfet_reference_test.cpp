// MOSFET levels 1 to 3 against reference drain currents: each model card at six bias
// points (W = 10u, L = 2u, source grounded), the numbers from ngspice 39 on the deck
// data/mosfet_levels.cir at 27 degrees with TNOM 27.
//
// Deviations kept on purpose: the thermal voltage and the surface potential come from
// this program's own values of k and q (1.6021918e-19), a few parts in 1e5 from the
// reference's, and they reach the currents through PHI, GAMMA and the weak-inversion
// slope; the tolerance of 1e-4 covers them.
//
// Level 3 follows the published equations, whose channel shortening starts at the
// saturation voltage with an infinite slope. The reference shortens the channel already
// below saturation and smoothly (without GAMMA, 0.08% more current than the square law at
// a third of the saturation voltage, 6% more just below it), so the two agree far below
// saturation and differ by up to 8% in and near it. Its rows carry that difference as
// their tolerance, so that a change for the worse shows.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "devices/device_checks.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/mosfet.h"

namespace ob7 {
namespace mosfet_reference {

using Params = std::initializer_list<std::pair<const char*, double>>;

struct Bias {
    double vd, vg, vb;
};
constexpr Bias kBiases[] = {{5, 2.5, -1}, {0.5, 3, 0}, {3, 1.5, -2}, {0.1, 2, -0.5}, {2, 0.9, 0}, {4, 4, 0}};

struct Card {
    const char* name;
    Params params;
    double current[6];  // drain current at kBiases, amperes
    double tolerance = 1e-4;
    int type = kModelNmos;  // PMOS cards take the biases and give the currents negated
};

const Card kCards[] = {
    {"level 1", {{"LEVEL", 1}, {"VTO", 0.8}, {"KP", 5e-5}, {"GAMMA", 0.5}, {"PHI", 0.65}, {"LAMBDA", 0.02}},
     {2.934369e-04, 2.461875e-04, 1.107970e-05, 2.547391e-05, 1.300002e-06, 1.382400e-03}},
    {"level 2, LAMBDA",
     {{"LEVEL", 2}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 600}, {"LAMBDA", 0.02}},
     {6.153421e-04, 4.982919e-04, 4.643316e-05, 5.480233e-05, 2.255222e-06, 2.531153e-03}},
    {"level 2, depletion width",
     {{"LEVEL", 2}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 600}, {"XJ", 3e-7}, {"LD", 1e-7}},
     {1.013306e-03, 6.726044e-04, 1.141507e-04, 7.786750e-05, 6.971914e-06, 3.539850e-03}},
    {"level 2, VMAX and NEFF",
     {{"LEVEL", 2}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 600}, {"VMAX", 5e4}, {"NEFF", 4}},
     {5.833425e-04, 4.933089e-04, 5.006091e-05, 5.469273e-05, 2.453017e-06, 1.824666e-03}},
    {"level 2, NFS and XJ",
     {{"LEVEL", 2}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 600}, {"NFS", 1e11}, {"XJ", 3e-7},
      {"DELTA", 0.5}, {"LAMBDA", 0.01}},
     {6.612919e-04, 5.055325e-04, 7.199715e-05, 5.725097e-05, 4.378038e-06, 2.542201e-03}},
    {"level 2, UCRIT and UEXP",
     {{"LEVEL", 2}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 600}, {"UCRIT", 2e4}, {"UEXP", 0.15},
      {"LAMBDA", 0.02}},
     {4.194751e-04, 3.221051e-04, 3.833725e-05, 3.923529e-05, 2.255222e-06, 1.546761e-03}},
    {"level 3, short channel",
     {{"LEVEL", 3}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"XJ", 3e-7}, {"LD", 1e-7}, {"THETA", 0.1},
      {"ETA", 0.5}, {"KAPPA", 0.3}, {"DELTA", 0.5}, {"VMAX", 1e5}, {"NFS", 1e11}},
     {6.080623e-04, 4.085776e-04, 9.791407e-05, 5.554343e-05, 1.104837e-05, 1.466743e-03},
     0.08},
    {"level 3, KAPPA only",
     {{"LEVEL", 3}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"KAPPA", 0.5}},
     {7.688222e-04, 4.986663e-04, 5.753778e-05, 5.488369e-05, 2.857761e-06, 2.847384e-03},
     0.025},
    {"level 2, PMOS",
     {{"LEVEL", 2}, {"VTO", -0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 250}, {"LAMBDA", 0.02}, {"NFS", 1e11},
      {"XJ", 3e-7}},
     {-2.92918e-04, -2.11945e-04, -3.17592e-05, -2.39419e-05, -1.91026e-06, -1.10883e-03},
     1e-4,
     kModelPmos},
};

class MosfetReference : public ModelCircuit {
protected:
    void SetUp() override {
        ModelCircuit::SetUp();
        RegisterMosfetKind();
    }
};

// The current into the drain node (1) of the one device at solution x, after the load has
// settled there (step limiting takes a few passes to reach a far point).
double DrainCurrent(const std::vector<double>& x) {
    KindLoad load;
    for (int k = 0; k < 40; ++k) load = LoadKindAt(kMosfetKind, x);
    double sum = -load.rhs[1];
    for (int c = 1; c <= load.size; ++c) sum += load.G(1, c) * x[c];
    return sum;
}

TEST_F(MosfetReference, DrainCurrentsMatchTheReference) {
    for (const Card& card : kCards) {
        SCOPED_TRACE(card.name);
        ModelParams* model = Model(card.type, card.params);
        const double p = card.type == kModelPmos ? -1.0 : 1.0;
        AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        ASSERT_EQ(Temperatures(27), 0);
        ASSERT_EQ(Prepare(3), 0);
        MosfetBypassAllowed = false;
        for (size_t i = 0; i < std::size(kBiases); ++i) {
            const Bias& b = kBiases[i];
            SCOPED_TRACE(testing::Message() << "vd " << b.vd << " vg " << b.vg << " vb " << b.vb);
            const double id = DrainCurrent({0, p * b.vd, p * b.vg, p * b.vb});
            EXPECT_NEAR(id, card.current[i], card.tolerance * std::fabs(card.current[i]));
        }
        MosfetBypassAllowed = true;
        FreeSimulationState();
        ClearCircuitModels();
    }
}

// Level 2's velocity-saturation voltage is the root of a search that starts from the
// device's last one: the currents at a bias come out the same (to the search's tolerance)
// whether the device comes there fresh or from each of the other biases.
TEST_F(MosfetReference, Level2VelocitySaturationCurrentsDoNotDependOnTheLastBias) {
    const Params cards[] = {
        {{"LEVEL", 2}, {"VTO", 0.8}, {"TOX", 2e-8}, {"NSUB", 1e16}, {"UO", 600}, {"VMAX", 5e4}, {"NEFF", 4}},
        {{"LEVEL", 2}, {"VTO", 0.7}, {"KP", 6e-5}, {"GAMMA", 0.5}, {"PHI", 0.65}, {"TOX", 2e-8}, {"NSUB", 1e16},
         {"UCRIT", 1e4}, {"UEXP", 0.1}, {"LAMBDA", 0.02}, {"VMAX", 1.5e5}, {"NFS", 1e11}, {"NEFF", 2}, {"XJ", 3e-7}},
    };
    // The drain current at bias `at` of a fresh device, first taken to bias `from` where
    // that is one of kBiases.
    const auto current = [this](const Params& params, size_t from, const Bias& at) {
        ModelParams* model = Model(kModelNmos, params);
        AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        EXPECT_EQ(Temperatures(27), 0);
        EXPECT_EQ(Prepare(3), 0);
        if (from < std::size(kBiases)) DrainCurrent({0, kBiases[from].vd, kBiases[from].vg, kBiases[from].vb});
        const double id = DrainCurrent({0, at.vd, at.vg, at.vb});
        FreeSimulationState();
        ClearCircuitModels();
        return id;
    };
    MosfetBypassAllowed = false;
    for (const Params& params : cards) {
        for (const Bias& at : kBiases) {
            const double fresh = current(params, std::size(kBiases), at);
            for (size_t from = 0; from < std::size(kBiases); ++from) {
                SCOPED_TRACE(testing::Message() << "vd " << at.vd << " vg " << at.vg << " from " << from);
                EXPECT_NEAR(current(params, from, at), fresh, 1e-11 * std::fabs(fresh));
            }
        }
    }
    MosfetBypassAllowed = true;
}

}  // namespace mosfet_reference
}  // namespace ob7
