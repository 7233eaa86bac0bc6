// MOSFET level 4 (BSIM1): drain currents, intrinsic capacitances and a transient
// against ngspice 39 (decks data/bsim1_iv.cir, data/bsim1_caps.cir,
// data/bsim1_inverter_tran.cir), the generic checks, and the device pass's errors.
//
// Deviation kept on purpose: ngspice treats any given XPART (even 0) as the 0/100
// partition; here XPART below 0.5 is 40/60 and from 0.5 on 0/100, so the references
// leave XPART out (40/60) or give XPART=1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "devices/device_checks.h"
#include "devices/mosfet_test_support.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/circuit_models.h"
#include "netlist/model_values.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_dual.h"
#include "sim/devices/mosfet_instance_defaults.h"
#include "sim/engine/integration.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/solver_state.h"
#include "sim/devices/device_contract.h"

#include "devices/bsim1_cards.h"
#include "devices/bsim2_cards.h"

namespace ob7 {
namespace bsim1 {

using namespace bsim1_cards;

class Bsim1Devices : public MosfetLevel45Circuit {
protected:
    ModelParams* Level4Model(int type, const Params& card) { return Model(type, card); }
};

struct Bias {
    double vd, vg, vb;
};
// Triode, saturation, subthreshold, moderate inversion with body effect, saturation above
// VDD, and the exchanged channel.
constexpr Bias kBiases[] = {{0.1, 2, 0},  {5, 2, 0},  {0.1, 0.5, 0}, {2, 1.2, -1},      {5, 0.8, 0},
                            {5, 3, -2},   {1, 3, 0},  {7, 3, -1},    {0.05, 1.5, -0.5}, {-1, 2, -1}};
struct Size {
    double w, l;
};
constexpr Size kSizes[] = {{10e-6, 2e-6}, {4e-6, 5e-6}};

// Held to 2e-4: the references print six digits, and where the subthreshold current
// counts, the thermal voltage here (k/q = 8.617087e-5) is 3e-5 below the reference's newer
// constants. Below threshold the two programs' GMIN currents differ by up to 1e-13 A.
TEST_F(Bsim1Devices, DrainCurrentsMatchTheReference) {
    struct Card {
        const char* name;
        int type;
        const Params* params;
        double current[2][10];  // by size, then bias; amperes into the drain
    };
    const Card cards[] = {
        {"nmos", kModelNmos4, &kNmosCard,
         {{5.443250e-05, 2.762220e-04, 4.238400e-10, 1.677290e-06, 1.511170e-06, 4.584400e-04, 6.407260e-04,
           6.032070e-04, 1.268770e-05, -6.407262e-04},
          {5.864600e-06, 3.016800e-05, 5.545630e-11, 1.232580e-07, 1.747610e-07, 4.914660e-05, 7.279680e-05,
           6.774940e-05, 1.320680e-06, -7.279680e-05}}},
        {"pmos", kModelPmos4, &kPmosCard,
         {{-1.498059e-05, -8.115989e-05, -7.003285e-12, -1.199237e-06, -5.605802e-08, -2.111694e-04, -1.993299e-04,
           -2.411533e-04, -3.699239e-06, 1.993300e-04},
          {-1.791666e-06, -9.901026e-06, -1.015161e-12, -1.432925e-07, -6.697718e-09, -2.615504e-05, -2.435496e-05,
           -2.992470e-05, -4.418555e-07, 2.435500e-05}}},
    };
    for (const Card& card : cards) {
        for (int size = 0; size < 2; ++size) {
            SCOPED_TRACE(testing::Message() << card.name << " W " << kSizes[size].w << " L " << kSizes[size].l);
            const double p = card.type == kModelPmos4 ? -1.0 : 1.0;
            AddMosfet(Level4Model(card.type, *card.params), 1, 2, 0, 3, kSizes[size].w, kSizes[size].l);
            ASSERT_EQ(Temperatures(27), 0);
            ASSERT_EQ(Prepare(3), 0);
            for (size_t i = 0; i < std::size(kBiases); ++i) {
                const Bias& b = kBiases[i];
                SCOPED_TRACE(testing::Message() << "vd " << b.vd << " vg " << b.vg << " vb " << b.vb);
                const double id = SettledDrainCurrent(kMosfetLevel45Kind, {0, p * b.vd, p * b.vg, p * b.vb});
                EXPECT_NEAR(id, card.current[size][i], 2e-4 * std::fabs(card.current[size][i]) + 1e-13);
            }
            FreeSimulationState();
            ClearCircuitModels();
        }
    }
}

// A negative X3MS (the mobility's slope at VDD) is taken as 0, as the reference does:
// the NMOS card with X3MS = -10 (W 10u, L 2u) against ngspice.
TEST_F(Bsim1Devices, NegativeMobilitySlopeIsTakenAsZero) {
    ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
    ASSERT_TRUE(SetModelParam(*model, "X3MS", -10));
    MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    EXPECT_EQ(Level45(*m).bsim1->betaVddD, 0);
    const struct {
        Bias b;
        double id;
    } cases[] = {{{0.1, 2, 0}, 5.44887e-05}, {{2, 1.2, -1}, 1.68168e-06}, {{1, 3, 0}, 6.46033e-04},
                 {{7, 3, -1}, 5.92076e-04}};
    for (const auto& c : cases)
        EXPECT_NEAR(SettledDrainCurrent(kMosfetLevel45Kind, {0, c.b.vd, c.b.vg, c.b.vb}), c.id, 2e-4 * c.id)
            << c.b.vd << " " << c.b.vg;
}

// The intrinsic charges' partials dQ/dV by gate, drain and bulk (source grounded)
// against the reference's AC capacitances (deck data/bsim1_caps.cir, no overlaps, no
// junctions): saturation, triode, depletion and accumulation, both partitions, the
// PMOS in its type-signed frame. With drain and source exchanged the gate and bulk rows
// are compared (the reference's AC stamp leaves the drain row empty there).
TEST_F(Bsim1Devices, CapacitancesMatchTheReference) {
    struct Case {
        int type;
        double xpart;
        Bias b;
        double c[9];  // rows gate, drain, bulk; columns gate, drain, bulk
    };
    const Case cases[] = {
        {kModelNmos4, 0, {3, 2.5, -1},
         {9.729412e-15, 0, -1.279358e-15, -3.499041e-15, 0, -1.463014e-15, -9.818050e-16, 0, 4.936891e-15}},
        {kModelNmos4, 0, {0.3, 3, -0.5},
         {1.307346e-14, -6.003356e-15, -1.882434e-17, -6.527582e-15, 5.384817e-15, -3.124479e-15, -1.525599e-17,
          -1.910440e-15, 6.315459e-15}},
        {kModelNmos4, 0, {1, 0.0, 0},
         {6.619111e-15, 0, -6.619104e-15, 0, 0, 0, -6.619104e-15, 0, 6.619111e-15}},
        {kModelNmos4, 0, {1, -1.5, 0},
         {1.312140e-14, 0, -1.312140e-14, 0, 0, 0, -1.312140e-14, 0, 1.312140e-14}},
        {kModelNmos4, 0, {-0.5, 2, -1},
         {1.277035e-14, -7.716403e-15, -1.473030e-16, 0, 0, 0, -1.117119e-16, -4.527853e-15, 6.200995e-15}},
        {kModelNmos4, 1, {3, 2.5, -1},
         {9.729412e-15, 0, -1.279358e-15, 0, 0, 0, -9.818050e-16, 0, 4.936891e-15}},
        {kModelNmos4, 1, {0.3, 3, -0.5},
         {1.307346e-14, -6.003356e-15, -1.882434e-17, -6.465905e-15, 1.187070e-14, -2.989242e-15, -1.525599e-17,
          -1.910440e-15, 6.315459e-15}},
        {kModelPmos4, 0, {3, 2.5, -1},
         {1.090646e-14, 0, -7.488987e-16, -4.125185e-15, 0, -7.795864e-16, -5.934942e-16, 0, 2.697867e-15}},
        {kModelPmos4, 0, {0.3, 3, -0.5},
         {1.542456e-14, -7.194706e-15, -7.559160e-18, -7.708043e-15, 5.578031e-15, -1.674773e-15, -6.436576e-18,
          -1.032056e-15, 3.383188e-15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.type == kModelPmos4 ? "pmos" : "nmos") << " xpart " << c.xpart << " vd "
                                        << c.b.vd << " vg " << c.b.vg << " vb " << c.b.vb);
        ModelParams* model = Level4Model(c.type, c.type == kModelPmos4 ? kPmosCard : kNmosCard);
        ASSERT_TRUE(SetModelParam(*model, "XPART", c.xpart));
        MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        ASSERT_EQ(Temperatures(27), 0);
        const double vg = c.b.vg, vd = c.b.vd, vb = c.b.vb;
        const bool normal = vd >= 0;
        // The evaluation's partials are by the oriented device's voltages.
        const Bsim12Evaluation e =
            normal ? EvaluateBsim1(*m, vd, vb, vg, true) : EvaluateBsim1(*m, -vd, vb - vd, vg - vd, true);
        const auto external = [normal](const MosDual& q) { return normal ? q : ExchangedFrame(q); };
        const MosDual qgate = external(e.qgate), qbulk = external(e.qbulk),
                      qdrain = normal ? e.qdrain : external(-(e.qgate + e.qbulk + e.qdrain));
        const MosDual* rows[3] = {&qgate, &qdrain, &qbulk};
        for (int r = 0; r < 3; ++r) {
            if (!normal && r == 1) continue;
            const double by_node[3] = {rows[r]->d[0], rows[r]->d[1], rows[r]->d[2]};
            for (int col = 0; col < 3; ++col)
                EXPECT_NEAR(by_node[col], c.c[3 * r + col], 1e-5 * std::fabs(c.c[3 * r + col]) + 1e-20)
                    << "row " << r << " column " << col;
        }
        FreeSimulationState();
        ClearCircuitModels();
    }
}

// Accumulation, depletion, subthreshold, triode, saturation (below and above VDD), forward
// bulk and the exchanged channel, for both polarities and both partitions, with junction
// areas, transit time and overlaps; at a DC point and at a time point, where the charges'
// companions join.
TEST_F(Bsim1Devices, ConductancesMatchCurrentsInEveryRegion) {
    struct Device {
        int type;
        double xpart, w, l;
    };
    const Device kinds[] = {{kModelNmos4, 0, 10e-6, 2e-6}, {kModelNmos4, 1, 4e-6, 5e-6}, {kModelPmos4, 0, 10e-6, 2e-6}};
    std::vector<MosfetTerminals> devices;
    int node = 0;
    for (const Device& k : kinds) {
        ModelParams* model = Level4Model(k.type, k.type == kModelPmos4 ? kPmosCard : kNmosCard);
        for (auto [name, value] : {std::pair{"XPART", k.xpart}, {"CJ", 3e-4}, {"CJSW", 5e-10}, {"TT", 1e-10},
                                   {"CGSO", 3e-10}, {"CGDO", 3e-10}, {"CGBO", 2e-10}, {"JS", 1e-4}})
            ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
        const MosfetTerminals t = {node + 1, node + 2, node + 3, node + 4, k.type == kModelPmos4 ? -1.0 : 1.0};
        node += 4;
        MosfetInstance* m = AddMosfet(model, t.d, t.g, t.s, t.b, k.w, k.l);
        SetJunctionAreas(m);
        devices.push_back(t);
    }
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(node), 0);
    // The depletion term stops at zero bulk bias, a kink that a difference quotient
    // straddles: the points near it take a slightly reverse-biased bulk.
    const TerminalBias biases[] = {{-2, 1, -0.05}, {0.3, 1, -0.05}, {0.7, 2, -0.5}, {3, 0.2, -1}, {2, 4, -2},
                                   {3, 6.5, -0.5}, {1.5, 1, 0.4}, {2, -1.5, -1}, {0.5, -3, -3.5}};
    ExpectRegionsConsistent(kMosfetLevel45Kind, devices, biases, 1e-11, /*small_signal=*/false);
}

// A resistor-loaded inverter whose gate is driven through 20k, so that the gate charge
// shapes the input edge (overlaps, junction areas; deck data/bsim1_inverter_tran.cir):
// the gate and output against the reference through both edges, within 20 mV (0.4% of
// the swing). With the channel charges alone the gate agrees to 1e-5 V; with the overlaps
// and junctions the fast output edges stay within about 1 ps of the reference's.
TEST_F(Bsim1Devices, InverterTransientMatchesTheReference) {
    ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
    for (auto [name, value] : {std::pair{"CGSO", 3e-10}, {"CGDO", 3e-10}, {"CGBO", 2e-10}, {"CJ", 3e-4},
                               {"CJSW", 5e-10}, {"MJ", 0.5}, {"MJSW", 0.33}, {"PB", 0.8}, {"PBSW", 0.8}, {"JS", 1e-4}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    AddPulsedInverter(model);
    const InverterSample samples[] = {{1.5e-9, 7.469078e-01, 5.091862},    {2e-9, 1.626891, 3.870547},
                                      {2.5e-9, 2.525897, 4.492059e-01},    {3e-9, 3.926633, 2.179654e-01},
                                      {4e-9, 4.916400, 1.546549e-01},      {6e-9, 4.999506, 1.507658e-01},
                                      {13.5e-9, 4.448932, 1.562441e-01},   {14e-9, 3.398536, 2.034390e-01},
                                      {15e-9, 1.100100, 2.344270},         {17e-9, 2.486196e-03, 4.997930},
                                      {20e-9, 1.036428e-07, 5.0}};
    ASSERT_NO_FATAL_FAILURE(ExpectInverterTransient(samples));
}

// A width or length that leaves no channel, and a missing oxide thickness, end the
// device pass with 15055 after their message.
TEST_F(Bsim1Devices, DevicePassErrors) {
    struct Case {
        const char* name;
        double value;
        int message;
    };
    const Case cases[] = {{"DW", 12, 14549}, {"DL", 2.5, 14548}, {"TOX", 0, 13662}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
        ModelReals(*model)[FindModelParam(kModelNmos4, c.name)] = c.value;
        ExpectDevicePassError(model, c.message);
    }
}

// Grading coefficients of exactly 1 (the depletion charge divides by 1 - MJ) and a bulk
// forward-biased beyond PHI (the threshold takes the square root of PHI - vbs) leave the
// matrix finite, at a DC point and at a time point.
TEST_F(Bsim1Devices, ExtremeValuesKeepTheMatrixFinite) {
    ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
    for (auto [name, value] : {std::pair{"CJ", 3e-4}, {"CJSW", 5e-10}, {"MJ", 1.0}, {"MJSW", 1.0}, {"JS", 1e-4}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    SetJunctionAreas(m);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    for (const Bias& b : {Bias{2, 3, 1.2}, Bias{-1, 2, 1.5}, Bias{3, 2, -2}}) {
        ExpectLoadsFinite(kMosfetLevel45Kind, {0, b.vd, b.vg, b.vb});
    }
}

// The first pass starts an instance at vbs = -1, vgs = the threshold, vds = 0 and counts
// it as not converged (no limiting ran); one marked off starts at 0 V and, while the off
// devices are held, is not counted.
TEST_F(Bsim1Devices, JunctionStartAndOffDevice) {
    ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
    MosfetInstance* on = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    MosfetInstance* off = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
    off->off = 1;
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    EXPECT_NEAR(on->tVto, -0.9219298 + 0.8 + 1.1219298 * std::sqrt(0.8) - 0.12 * 0.8, 1e-6);
    AnalysisMode = kModeDc;
    AnalysisSubMode = kSubModeOperatingPoint;
    InitMode = kInitJunction;
    NonConvergedCount = 0;
    ASSERT_EQ(LoadCircuit(), 0);
    EXPECT_EQ(on->vbs, -1);
    EXPECT_EQ(on->vgs, on->tVto);
    EXPECT_EQ(on->vds, 0);
    EXPECT_EQ(off->vgs, 0);
    EXPECT_EQ(NonConvergedCount, 2);
    InitMode = kInitFix;
    NonConvergedCount = 0;
    Solution[1] = 1, Solution[2] = 1, Solution[3] = 0;
    ASSERT_EQ(LoadCircuit(), 0);
    EXPECT_EQ(off->vgs, 0);
    EXPECT_EQ(NonConvergedCount, 1);
}

// The drain-current test predicts the current at the new voltages from the last
// linearisation: after a 10 mV step of one terminal from a settled point the prediction
// is within the tolerance, with drain and source exchanged too (the bulk term then
// follows vbd, through both the junction and the body effect).
TEST_F(Bsim1Devices, SmallStepPassesTheDrainCurrentTest) {
    struct Case {
        std::vector<double> x;  // ground, drain, gate, bulk
        int node;               // the terminal that steps
        int mode;
    };
    const Case cases[] = {{{0, 2, 3, -1}, 3, 1},  {{0, 2, 3, -1}, 1, 1},  {{0, -1, 2, -2}, 3, -1},
                          {{0, -1, 2, -2}, 1, -1}, {{0, -1, 2, -2}, 2, -1}, {{0, -0.5, 1.5, -1}, 3, -1}};
    MosfetInstance* m = AddMosfet(Level4Model(kModelNmos4, kNmosCard), 1, 2, 0, 3, 10e-6, 2e-6);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    for (const Case& c : cases) {
        for (int k = 0; k < 40; ++k) LoadKindAt(kMosfetLevel45Kind, c.x);
        std::vector<double> stepped = c.x;
        stepped[c.node] += 0.01;
        std::copy(stepped.begin(), stepped.end(), Solution.begin());
        NonConvergedCount = 0;
        ASSERT_EQ(LoadCircuit(), 0);
        EXPECT_EQ(m->mode, c.mode);
        EXPECT_EQ(NonConvergedCount, 0) << "node " << c.node << " of the case at vds " << c.x[1];
    }
}

// With TT = 0 a junction holds its depletion charge only; with TT > 0 it gains TT times
// its current (a forward-biased bulk-source junction at a time point).
TEST_F(Bsim1Devices, TransitTimeAddsToTheJunctionCharge) {
    double charge[2];
    for (int with_tt = 0; with_tt < 2; ++with_tt) {
        ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
        for (auto [name, value] : {std::pair{"CJ", 3e-4}, {"JS", 1e-4}, {"TT", with_tt ? 1e-9 : 0.0}})
            ASSERT_TRUE(SetModelParam(*model, name, value));
        MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        m->parsed_AD = m->parsed_AS = 20e-12;
        ASSERT_EQ(Temperatures(27), 0);
        ASSERT_EQ(Prepare(3), 0);
        for (int k = 0; k < 30; ++k) LoadKindAt(kMosfetLevel45Kind, {0, 1, 0.5, 0.5}, LoadPoint::Time);
        charge[with_tt] = StateValues[FirstStateIndex(kMosfetStates) + 16];
        // the depletion charge of the forward branch: v (Cj) + v^2 MJ Cj / (2 PB)
        const double cj = 3e-4 * 20e-12, depletion = 0.5 * cj + 0.25 * 0.5 * cj / (2 * 0.8);
        EXPECT_NEAR(charge[with_tt], depletion + (with_tt ? 1e-9 * m->cbs : 0), 1e-6 * depletion);
        FreeSimulationState();
        ClearCircuitModels();
    }
    EXPECT_GT(charge[1], charge[0]);
}

// A device whose voltages and currents stay within the bypass tolerance keeps its
// linearisation; a 10 mV move evaluates it again.
TEST_F(Bsim1Devices, BypassOnlyWhileTheBiasHolds) {
    MosfetInstance* m = AddMosfet(Level4Model(kModelNmos4, kNmosCard), 1, 2, 0, 3, 10e-6, 2e-6);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(3), 0);
    MosfetBypassAllowed = true;
    const std::vector<double> x = {0, 3, 2, -1};
    KindLoad settled;
    for (int k = 0; k < 40; ++k) settled = LoadKindAt(kMosfetLevel45Kind, x);
    const KindLoad nudged = LoadKindAt(kMosfetLevel45Kind, {0, 3 + 1e-7, 2, -1});
    EXPECT_EQ(m->vds, 3);
    EXPECT_EQ(nudged.g, settled.g);
    EXPECT_EQ(nudged.rhs, settled.rhs);
    LoadKindAt(kMosfetLevel45Kind, {0, 3.01, 2, -1});
    EXPECT_NEAR(m->vds, 3.01, 1e-12);
}

// A common-source stage (10k from 5 V, gate through 20k from a 2 V source that carries
// the AC excitation; overlaps and junctions, no CGBO): gate and drain from 1 MHz to 1 GHz
// against ngspice (deck data/bsim1_ac.cir).
TEST_F(Bsim1Devices, SmallSignalStageMatchesTheReference) {
    const AcPoint points[] = {{1e6, {9.999884e-01, -3.23393e-03}, {-3.54824, 1.458796e-02}},
                              {1e7, {9.988442e-01, -3.22979e-02}, {-3.54295, 1.456874e-01}},
                              {1e8, {8.976871e-01, -2.86366e-01}, {-3.07514, 1.287040}},
                              {1e9, {1.673781e-01, -2.65725e-01}, {1.755406e-01, 8.682502e-01}}};
    enum { d = 2, g = 4 };
    AddCommonSourceCircuit(5, 1e4, 2, 2e4);
    ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
    for (auto [name, value] : {std::pair{"CGSO", 3e-10}, {"CGDO", 3e-10}, {"CJ", 3e-4}, {"CJSW", 5e-10},
                               {"MJ", 0.5}, {"MJSW", 0.33}, {"PB", 0.8}, {"PBSW", 0.8}, {"JS", 1e-4}})
        ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
    MosfetInstance* m = AddMosfet(model, d, g, 0, 0, 10e-6, 2e-6);
    SetJunctionAreas(m);
    ASSERT_EQ(Temperatures(27), 0);
    ASSERT_EQ(Prepare(g), 0);
    ASSERT_EQ(SolveOperatingPoint(), 0);
    EXPECT_NEAR(V(d), 2.414873, 1e-5);
    ASSERT_NO_FATAL_FAILURE(ExpectAcSweep(g, d, points, 1e-4));
}

// The channel's noise: thermal 8/3 kT gm plus flicker KF gm^2 / (Cox Weff Leff f^AF)
// (NLEV not given counts as 2; Cox 3.453e-13 / TOX per cm^2 with TOX in um), and with
// NLEV 1 KF |Id|^AF / (Cox Weff Leff f); the drain's series resistance adds 4kT/RD.
TEST_F(Bsim1Devices, ChannelNoiseFollowsTheLevelsNoiseParameters) {
    for (double nlev : {2.0, 1.0}) {
        SCOPED_TRACE(nlev);
        ModelParams* model = Level4Model(kModelNmos4, kNmosCard);
        for (auto [name, value] : {std::pair{"KF", 1e-30}, {"AF", 1.2}, {"NLEV", nlev}, {"RD", 50.0}})
            ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
        MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        m->drain_i = 4;
        ASSERT_EQ(Temperatures(27), 0);
        ASSERT_EQ(Prepare(4), 0);
        for (int k = 0; k < 30; ++k) LoadKindAt(kMosfetLevel45Kind, {0, 3, 2, 0, 3});
        NoiseSources = {};
        const double f = 1e3;
        ASSERT_EQ(kMosfetLevel45AcKind.add_noise_sources(f), 0);
        const double kt = 1.3806226e-23 * 300.15, cox = 3.453e-13 / (0.03e-4), area = 9.5e-6 * 1.2e-6;
        const double flicker = nlev == 2 ? 1e-30 * m->gm * m->gm / (cox * area * std::pow(f, 1.2))
                                         : 1e-30 * std::pow(std::fabs(m->cd), 1.2) / (cox * area * f);
        double channel = 0, drain = 0;
        for (int i = 0; i < NoiseSources.count(); ++i) {
            if (NoiseSources.Source(i).node_a == 4 && NoiseSources.Source(i).node_b <= 0) channel = NoiseSources.Source(i).density;
            if (NoiseSources.Source(i).node_a == 4 && NoiseSources.Source(i).node_b == 1) drain = NoiseSources.Source(i).density;
        }
        EXPECT_GT(flicker, 0.1 * 8.0 / 3.0 * kt * m->gm);  // both terms weigh
        EXPECT_NEAR(channel * channel, 8.0 / 3.0 * kt * m->gm + flicker, 1e-9 * channel * channel);
        EXPECT_NEAR(drain * drain, 4 * kt / 50, 1e-9 * drain * drain);
        FreeSimulationState();
        ClearCircuitModels();
    }
}

// What an evaluation keeps of its functions of vbs for the next at the same vbs: through a
// walk of biases that returns to a bulk bias, leaves it, takes the exchanged channel (a
// forward bulk for the oriented device), weak and strong inversion, and crosses new device
// passes with other K1, PHI, DL and temperature (in weak and in strong inversion), and
// meets a bulk bias of -0 after +0 (a p-channel bulk tied to its source), each evaluation
// of both levels gives, to the bit, what the same device gives with nothing kept.
TEST_F(Bsim1Devices, KeptFunctionsOfTheBulkBiasGiveAFreshEvaluation) {
    struct Step {
        int set;
        double vd, vg, vb;
    };
    const Step walk[] = {{0, 0.1, 2, 0},    {0, 5, 2, 0},      {0, 7, 3, 0},   {0, 2, 1.2, 0},
                         {0, -1, 2, 0},     {0, 0.3, 2, 0},    {0, 0.2, 2, -0.0}, {0, 0.1, 0.5, -1},
                         {1, 0.1, 0.5, -1}, {1, 0.3, 2, 0},    {1, 5, 2.5, 0},    {1, 1, 1, -2},
                         {1, 0.2, 0.3, 0},  {1, 0.1, 0.3, -0.0}, {1, 0.5, 3, -1},  {0, 0.5, 3, -1}};
    struct Set {
        double t, k1, phi, dl;
    };
    const Set sets[] = {{27, 0.8, 0.8, 0.2}, {60, 1.1, 0.7, 0.4}};
    struct Level {
        int type;
        const Params* card;
    };
    const Level levels[] = {{kModelNmos4, &bsim1_cards::kNmosCard}, {kModelPmos4, &bsim1_cards::kPmosCard},
                            {kModelNmos5, &bsim2_cards::kNmosCard}, {kModelPmos5, &bsim2_cards::kPmosCard}};
    for (const Level& level : levels) {
        ModelParams* model = Model(level.type, *level.card);
        MosfetInstance* m = AddMosfet(model, 1, 2, 0, 3, 10e-6, 2e-6);
        int set = -1;
        const auto evaluate = [m](const Step& b) {
            const bool normal = b.vd >= 0;
            const double vd = normal ? b.vd : -b.vd, vb = normal ? b.vb : b.vb - b.vd, vg = normal ? b.vg : b.vg - b.vd;
            return m->level == 5 ? EvaluateBsim2(*m, vd, vb, vg, true) : EvaluateBsim1(*m, vd, vb, vg, true);
        };
        const auto forget = [m] {
            if (m->level == 5) {
                Level45(*m).bsim2->body_seen = {};
                Level45(*m).bsim2->weak_seen = {};
                Level45(*m).bsim2->mobility_seen = {};
            } else {
                Level45(*m).bsim1->body_seen = {};
                Level45(*m).bsim1->quadratic_seen = {};
            }
        };
        for (const Step& b : walk) {
            SCOPED_TRACE(testing::Message() << "type " << level.type << " set " << b.set << " vd " << b.vd << " vg "
                                            << b.vg << " vb " << b.vb);
            if (b.set != set) {
                const Set& p = sets[set = b.set];
                for (auto [name, value] : {std::pair{"K1", p.k1}, {"PHI", p.phi}, {"DL", p.dl}})
                    ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
                ASSERT_EQ(Temperatures(p.t), 0);
            }
            const Bsim12Evaluation kept = evaluate(b);
            forget();
            const Bsim12Evaluation fresh = evaluate(b);
            const MosDual* pairs[][2] = {{&kept.ids, &fresh.ids},
                                         {&kept.qgate, &fresh.qgate},
                                         {&kept.qbulk, &fresh.qbulk},
                                         {&kept.qdrain, &fresh.qdrain}};
            for (const auto& p : pairs) {
                EXPECT_EQ(p[0]->v, p[1]->v);
                for (int k = 0; k < 3; ++k) EXPECT_EQ(p[0]->d[k], p[1]->d[k]) << "partial " << k;
            }
            EXPECT_EQ(kept.von, fresh.von);
            EXPECT_EQ(kept.vdsat, fresh.vdsat);
        }
        FreeSimulationState();
        ClearCircuitModels();
    }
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

}  // namespace bsim1
}  // namespace ob7
