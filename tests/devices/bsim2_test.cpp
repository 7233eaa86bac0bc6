// MOSFET level 5 (BSIM2): drain currents in every region and a transient against
// ngspice 39 (decks data/bsim2_iv.cir, data/bsim2_inverter_tran.cir), the generic checks,
// and the device pass.
//
// The cards give VBB = -5: the reference holds vbs at or above 2 VBB, so with the table's
// VBB = 5 it would force every bulk to +10 V; here the bound is -2|VBB| (see
// BulkBiasBoundIsBelowZeroWhateverTheSignOfVbb).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <initializer_list>
#include <utility>
#include <vector>

#include "devices/device_checks.h"
#include "devices/mosfet_test_support.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/circuit_models.h"
#include "netlist/model_values.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_dual.h"
#include "sim/devices/mosfet_instance_defaults.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/noise_sources.h"

#include "devices/bsim2_cards.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace bsim2 {

using namespace bsim2_cards;

class Bsim2Devices : public MosfetLevel45Circuit {};

struct Bias {
    double vd, vg, vb;
};
// Triode, saturation with impact ionization, weak inversion, the cubic between VGLOW and
// VGHIGH, strong inversion with body effect, above 2 VDD, below 2 VBB, a forward-biased
// bulk, and the exchanged channel.
constexpr Bias kBiases[] = {{0.1, 2, 0},   {5, 2, 0},  {0.1, 0.4, 0}, {2, 0.3, -1}, {2, 0.8, 0},
                            {0.05, 0.75, 0}, {5, 1.5, -2}, {1, 3, 0},  {7, 3, -1},  {3, 2, -12},
                            {0.5, 1.5, 0.3}, {-1, 2, -1}};
struct Size {
    double w, l;
};
constexpr Size kSizes[] = {{10e-6, 2e-6}, {4e-6, 5e-6}};
// Relative tolerance by bias: 2e-4 where the strong-inversion current counts (the
// references print six digits), 1e-3 or 3e-2 where the weak-inversion exponential does: the
// reference takes the thermal voltage as 8.625e-5 (T + 273), here 8.625e-5 at T + 273.15 K,
// which moves an exponent of -60 by 3 %. (With the reference's value every current here
// agrees to 2e-4.)
constexpr double kTolerance[] = {2e-4, 2e-4, 3e-2, 3e-2, 3e-2, 3e-2, 1e-3, 2e-4, 2e-4, 3e-2, 2e-4, 2e-4};

// Besides, the reverse-biased drain junction is linear here (IS/NVt times vbd), where the
// reference's saturates at -IS: below threshold up to 4e-13 A per volt of vbd.
TEST_F(Bsim2Devices, DrainCurrentsMatchTheReference) {
    struct Card {
        const char* name;
        int type;
        const Params* params;
        double current[2][12];  // by size, then bias; amperes into the drain
    };
    const Card cards[] = {
        {"nmos", kModelNmos5, &kNmosCard,
         {{5.982310e-05, 3.281650e-04, 3.830590e-09, 6.276320e-12, 2.605280e-06, 1.259220e-06, 7.017890e-06,
           7.222560e-04, 7.147060e-04, 3.119390e-10, 1.491270e-04, -7.222562e-04},
          {7.457740e-06, 4.022690e-05, 2.831010e-10, 6.122860e-12, 2.504450e-07, 1.169430e-07, 4.591540e-07,
           9.087900e-05, 8.769680e-05, 3.148500e-11, 1.828270e-05, -9.087903e-05}}},
        {"pmos", kModelPmos5, &kPmosCard,
         {{-1.437483e-05, -7.559922e-05, -5.139876e-12, -6.117247e-12, -2.709601e-08, -6.483298e-09, -1.827333e-06,
           -1.843092e-04, -2.062445e-04, -6.722016e-09, -2.616775e-05, 1.843090e-04},
          {-1.938752e-06, -1.019618e-05, -8.695925e-13, -6.116157e-12, -3.658003e-09, -8.744992e-10, -2.464671e-07,
           -2.485803e-05, -2.781649e-05, -9.330629e-10, -3.529279e-06, 2.485800e-05}}},
    };
    for (const Card& card : cards) {
        for (int size = 0; size < 2; ++size) {
            SCOPED_TRACE(testing::Message() << card.name << " W " << kSizes[size].w << " L " << kSizes[size].l);
            const double p = card.type == kModelPmos5 ? -1.0 : 1.0;
            AddMosfet(Model(card.type, *card.params), 1, 2, 0, 3, kSizes[size].w, kSizes[size].l);
            ASSERT_EQ(Temperatures(27), 0);
            ASSERT_EQ(Prepare(3), 0);
            for (size_t i = 0; i < std::size(kBiases); ++i) {
                const Bias& b = kBiases[i];
                SCOPED_TRACE(testing::Message() << "vd " << b.vd << " vg " << b.vg << " vb " << b.vb);
                const double id = SettledDrainCurrent(kMosfetLevel45Kind, {0, p * b.vd, p * b.vg, p * b.vb});
                const double want = card.current[size][i];
                EXPECT_NEAR(id, want, kTolerance[i] * std::fabs(want) + 4e-13 * std::fabs(b.vd - b.vb) + 1e-13);
            }
            FreeSimulationState();
            ClearCircuitModels();
        }
    }
}

// The intrinsic charges' partials dQ/dV by gate, drain and bulk (source grounded)
// against the reference's AC capacitances (deck data/bsim2_caps.cir, no overlaps, no
// junctions): saturation, triode, depletion, accumulation and a forward-biased bulk, the
// PMOS in its type-signed frame. With the bulk forward-biased the bulk column is not
// compared: there the reference's threshold slope takes d(-K2 phisb)/dvbs as K2, where
// phisb = PHI^2/(PHI + vbs) gives K2 (PHI/(PHI + vbs))^2 (its columns differ by
// CoxWL/3 times the difference, as the exact partials here do not).
TEST_F(Bsim2Devices, CapacitancesMatchTheReference) {
    struct Case {
        int type;
        Bias b;
        double c[9];  // rows gate, drain, bulk; columns gate, drain, bulk
    };
    const Case cases[] = {
        {kModelNmos5, {3, 2.5, -1},
         {1.674708e-14, 2.512054e-17, -5.888650e-15, -6.698820e-15, -2.009646e-17, -1.987901e-15, 0, 2.512054e-17,
          1.085839e-14}},
        {kModelNmos5, {0.3, 3, -0.5},
         {2.490234e-14, -1.576148e-14, -2.639984e-15, -1.242800e-14, 1.070295e-14, -4.328308e-15, 0, 2.093381e-17,
          1.139850e-14}},
        {kModelNmos5, {1, 0.3, 0},
         {1.826558e-15, -1.375065e-17, -1.195825e-14, 0, 0, 0, -1.826554e-15, 1.375065e-17, 1.195825e-14}},
        {kModelNmos5, {1, -1.5, 0},
         {2.512054e-14, 0, -2.512057e-14, 0, 0, 0, -2.512057e-14, 0, 2.512054e-14}},
        {kModelNmos5, {0.5, 2, 0.3},
         {2.392576e-14, -1.303524e-14, -3.563349e-17, -1.185202e-14, 9.227135e-15, -3.380919e-15, 0, 1.423499e-17,
          7.121372e-15}},
        {kModelPmos5, {3, 2.5, -1},
         {1.443814e-14, 2.887628e-17, -5.726322e-15, -5.775257e-15, -2.310104e-17, -1.194200e-15, 0, 2.887628e-17,
          8.711823e-15}},
        {kModelPmos5, {0.3, 3, -0.5},
         {2.154194e-14, -1.204274e-14, -3.782793e-15, -1.076295e-14, 8.168516e-15, -2.590961e-15, 0, 2.887628e-17,
          9.011767e-15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.type == kModelPmos5 ? "pmos" : "nmos") << " vd " << c.b.vd << " vg "
                                        << c.b.vg << " vb " << c.b.vb);
        MosfetInstance* m = AddMosfet(Model(c.type, c.type == kModelPmos5 ? kPmosCard : kNmosCard), 1, 2, 0, 3,
                                      10e-6, 2e-6);
        ASSERT_EQ(Temperatures(27), 0);
        const Bsim12Evaluation e = EvaluateBsim2(*m, c.b.vd, c.b.vb, c.b.vg, true);
        const MosDual* rows[3] = {&e.qgate, &e.qdrain, &e.qbulk};
        for (int r = 0; r < 3; ++r) {
            const double by_node[3] = {rows[r]->d[0], rows[r]->d[1], rows[r]->d[2]};
            for (int col = 0; col < (c.b.vb > 0 ? 2 : 3); ++col)
                EXPECT_NEAR(by_node[col], c.c[3 * r + col], 1e-5 * std::fabs(c.c[3 * r + col]) + 1e-20)
                    << "row " << r << " column " << col;
        }
        FreeSimulationState();
        ClearCircuitModels();
    }
}

// Weak inversion, the cubic, triode, saturation with impact ionization, above the
// fitted range, a forward-biased bulk and the exchanged channel, for both polarities, with
// junction areas, transit time and overlaps; at a DC point and at a time point, where the
// charges' companions join.
TEST_F(Bsim2Devices, ConductancesMatchCurrentsInEveryRegion) {
    std::vector<MosfetTerminals> devices;
    int node = 0;
    for (int type : {kModelNmos5, kModelPmos5}) {
        ModelParams* model = Model(type, type == kModelPmos5 ? kPmosCard : kNmosCard);
        for (auto [name, value] : {std::pair{"CJ", 3e-4}, {"CJSW", 5e-10}, {"TT", 1e-10}, {"CGSO", 3e-10},
                                   {"CGDO", 3e-10}, {"CGBO", 2e-10}, {"JS", 1e-4}})
            ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
        const MosfetTerminals t = {node + 1, node + 2, node + 3, node + 4, type == kModelPmos5 ? -1.0 : 1.0};
        node += 4;
        MosfetInstance* m = AddMosfet(model, t.d, t.g, t.s, t.b, 10e-6, 2e-6);
        SetJunctionAreas(m);
        devices.push_back(t);
    }
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(node), 0);
    const TerminalBias biases[] = {{-2, 1, 0}, {0.3, 1, 0}, {0.75, 0.3, 0}, {0.85, 2, 0}, {3, 0.2, -1},
                                   {2, 4, -2}, {3, 6.5, -0.5}, {1.5, 1, 0.4}, {2, -1.5, -1}, {0.5, -3, -3.5}};
    ExpectRegionsConsistent(kMosfetLevel45Kind, devices, biases, 1e-11, /*small_signal=*/false);
}

// The bulk bias is held at -2|VBB| whatever the sign VBB is given with: the table's VBB = 5
// gives the same currents as the cards' -5, where a bound at +2 VBB would put every bulk
// at +10 V.
TEST_F(Bsim2Devices, BulkBiasBoundIsBelowZeroWhateverTheSignOfVbb) {
    std::vector<double> currents[2];
    for (double vbb : {-5.0, 5.0}) {
        ModelParams* model = Model(kModelNmos5, kNmosCard);
        ASSERT_TRUE(SetModelParam(*model, "VBB", vbb));
        AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        ASSERT_EQ(Temperatures(27), 0);
        ASSERT_EQ(Prepare(3), 0);
        for (const Bias& b : {Bias{0.1, 2, 0}, Bias{5, 2, -2}, Bias{3, 2, -12}})
            currents[vbb > 0].push_back(SettledDrainCurrent(kMosfetLevel45Kind, {0, b.vd, b.vg, b.vb}));
        FreeSimulationState();
        ClearCircuitModels();
    }
    for (size_t i = 0; i < currents[0].size(); ++i) EXPECT_DOUBLE_EQ(currents[1][i], currents[0][i]) << i;
    // At vbs = 0 the first is the reference's triode current (see the table above).
    EXPECT_NEAR(currents[1][0], 5.982310e-05, 2e-4 * 5.982310e-05);
}

// A resistor-loaded inverter whose gate is driven through 20k, so that the gate charge
// shapes the input edge (junction areas; deck data/bsim2_inverter_tran.cir): the gate and
// output against the reference through both edges, within 20 mV (0.4 % of the swing).
TEST_F(Bsim2Devices, InverterTransientMatchesTheReference) {
    ModelParams* model = Model(kModelNmos5, kNmosCard);
    for (auto [name, value] : {std::pair{"CJ", 3e-4}, {"CJSW", 5e-10}, {"MJ", 0.5}, {"MJSW", 0.33}, {"PB", 0.8},
                               {"PBSW", 0.8}, {"JS", 1e-4}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    AddPulsedInverter(model);
    const InverterSample samples[] = {{1.5e-9, 8.588148e-01, 5.030263},   {2e-9, 1.764367, 2.891135},
                                      {2.5e-9, 2.592625, 3.477093e-01},   {3e-9, 3.741432, 2.336177e-01},
                                      {4e-9, 4.816485, 1.731868e-01},     {6e-9, 4.996209, 1.660512e-01},
                                      {13.5e-9, 4.540418, 1.620668e-01},  {14e-9, 3.594342, 1.865623e-01},
                                      {15e-9, 1.187615, 1.276476},        {17e-9, 1.409625e-07, 4.999952},
                                      {20e-9, 0.0, 5.0}};
    ASSERT_NO_FATAL_FAILURE(ExpectInverterTransient(samples));
}

// The device pass: its size-dependent values (a width term, MUS0 raised to 1.01 MU0,
// MUSB limited so that the mobility at VDD stays above the one at zero drain bias at
// VBB, negative U1D and N0 taken as 0, beta2 left a pure number), and a width or length
// that leaves no channel ending it with 15055 after the message.
TEST_F(Bsim2Devices, DevicePass) {
    {
        ModelParams* model = Model(kModelNmos5, kNmosCard);
        for (auto [name, value] : {std::pair{"MUS0", 300.0}, {"MUSB", 50.0}, {"U1D", -1.0}, {"N0", -1.0}})
            ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
        MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        ASSERT_EQ(Temperatures(27), 0);
        const Bsim2SizeParams& s = *Level45(*m).bsim2;
        const double cw = 3.453e-13 / (0.02e-4) * 9.7 / 1.5;  // Cox Weff/Leff
        EXPECT_NEAR(s.beta0, 500 * cw, 1e-9 * s.beta0);
        EXPECT_NEAR(s.betas0, 505 * cw, 1e-9 * s.betas0);
        // betas0 + betasB VBB = beta0 + beta0B VBB at VBB = -5: 505 - 5 betasB = 500 - 25.
        EXPECT_NEAR(s.betasB, 6 * cw, 1e-9 * s.betasB);
        EXPECT_NEAR(s.k1, 1.0 - 0.1 / 1.5 + 0.05 / 9.7, 1e-12);
        EXPECT_NEAR(s.beta20, 1.5 + 0.2 / 1.5, 1e-12);
        EXPECT_EQ(s.u1D, 0);
        EXPECT_EQ(s.n0, 0);
        EXPECT_NEAR(m->tVto, s.vfb + s.phi + s.k1 * std::sqrt(s.phi) - s.k2 * s.phi, 1e-12);
        FreeSimulationState();
        ClearCircuitModels();
    }
    for (auto [name, value, message] : {std::tuple{"DW", 12.0, 14549}, {"DL", 2.5, 14548}}) {
        SCOPED_TRACE(name);
        ModelParams* model = Model(kModelNmos5, kNmosCard);
        ASSERT_TRUE(SetModelParam(*model, name, value));
        ExpectDevicePassError(model, message);
    }
}

// Devices of one model and size share one record of size-dependent values, at every
// device pass; another size or model has its own; what each load keeps is its own.
TEST_F(Bsim2Devices, DevicesOfOneSizeShareTheirValues) {
    ModelParams* model = Model(kModelNmos5, kNmosCard);
    ModelParams* other_model = Model(kModelNmos5, kNmosCard);
    MosfetInstance* a = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    MosfetInstance* b = AddMosfet(model, 1, 2, 0, 0, 10e-6, 2e-6);
    MosfetInstance* wider = AddMosfet(model, 1, 2, 0, 3, 20e-6, 2e-6);
    MosfetInstance* other = AddMosfet(other_model, 1, 2, 0, 3, 10e-6, 2e-6);
    for (double t : {27.0, 85.0}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(Temperatures(t), 0);
        const Bsim2SizeParams* s = Level45(*a).bsim2.get();
        EXPECT_EQ(Level45(*b).bsim2.get(), s);
        EXPECT_NE(Level45(*wider).bsim2.get(), s);
        EXPECT_NE(Level45(*other).bsim2.get(), s);
        EXPECT_GT(Level45(*wider).bsim2->beta0, 1.9 * s->beta0);
        EXPECT_EQ(s->vtm, 8.625e-5 * (t + 273.15));
        ASSERT_NE(Bsim12KeptOf(*a), nullptr);
        EXPECT_NE(Bsim12KeptOf(*a), Bsim12KeptOf(*b));
    }
}

// Grading coefficients of exactly 1, a bulk forward-biased well beyond PHI, and gate and
// drain beyond the fitted range (2 VGG, 2 VDD) leave the matrix finite, at a DC point and
// at a time point.
TEST_F(Bsim2Devices, ExtremeValuesKeepTheMatrixFinite) {
    ModelParams* model = Model(kModelNmos5, kNmosCard);
    for (auto [name, value] : {std::pair{"CJ", 3e-4}, {"CJSW", 5e-10}, {"MJ", 1.0}, {"MJSW", 1.0}, {"JS", 1e-4}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    SetJunctionAreas(m);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    for (const Bias& b : {Bias{2, 3, 1.5}, Bias{-1, 2, 3}, Bias{14, 12, -2}, Bias{-14, 2, -12}}) {
        ExpectLoadsFinite(kMosfetLevel45Kind, {0, b.vd, b.vg, b.vb});
    }
}

// A common-source stage's gain from 1 MHz to 1 GHz (deck data/bsim2_ac.cir): the
// small-signal stamp of the kept conductances and charge partials, with the junctions.
TEST_F(Bsim2Devices, SmallSignalStageMatchesTheReference) {
    const AcPoint points[] = {{1e6, {9.999956e-01, -2.09804e-03}, {-3.06543, 8.601664e-03}},
                              {1e7, {9.995605e-01, -2.09712e-02}, {-3.06352, 8.597596e-02}},
                              {1e8, {9.578769e-01, -2.00979e-01}, {-2.88097, 8.207995e-01}},
                              {1e9, {1.844392e-01, -3.88661e-01}, {2.421475e-01, 1.128709}}};
    enum { d = 2, g = 4 };
    AddCommonSourceCircuit(5, 1e4, 1.5, 2e4);
    ModelParams* model = Model(kModelNmos5, kNmosCard);
    for (auto [name, value] : {std::pair{"CJ", 3e-4}, {"CJSW", 5e-10}, {"MJ", 0.5}, {"MJSW", 0.33}, {"PB", 0.8},
                               {"PBSW", 0.8}, {"JS", 1e-4}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    MosfetInstance* m = AddMosfet(model, d, g, 0, 0, 10e-6, 2e-6);
    SetJunctionAreas(m);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(g), 0);
    ASSERT_EQ(SolveOperatingPoint(), 0);
    EXPECT_NEAR(V(d), 3.695900, 1e-5);
    ASSERT_NO_FATAL_FAILURE(ExpectAcSweep(g, d, points, 1e-4));
}

// The channel's noise reads NLEV from the level-5 table (its slot is not level 4's):
// with NLEV 1 the flicker term is KF |Id|^AF / (Cox Weff Leff f), thermal 8/3 kT gm.
TEST_F(Bsim2Devices, ChannelNoiseReadsTheLevelsNoiseParameters) {
    ModelParams* model = Model(kModelNmos5, kNmosCard);
    for (auto [name, value] : {std::pair{"KF", 1e-30}, {"AF", 1.2}, {"NLEV", 1.0}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    for (int k = 0; k < 30; ++k) LoadKindAt(kMosfetLevel45Kind, {0, 3, 2, 0});
    NoiseSources = {};
    const double f = 1e3;
    ASSERT_EQ(kMosfetLevel45AcKind.add_noise_sources(f), 0);
    const double kt = 1.3806226e-23 * 300.15, cox = 3.453e-13 / (0.02e-4), area = 9.7e-6 * 1.5e-6;
    const double flicker = 1e-30 * std::pow(std::fabs(m->cd), 1.2) / (cox * area * f);
    double channel = 0;
    for (int i = 0; i < NoiseSources.count(); ++i)
        if (NoiseSources.Source(i).node_a == 1 && NoiseSources.Source(i).node_b <= 0) channel = NoiseSources.Source(i).density;
    EXPECT_NEAR(channel * channel, 8.0 / 3.0 * kt * m->gm + flicker, 1e-9 * channel * channel);
}

}  // namespace bsim2
}  // namespace ob7
