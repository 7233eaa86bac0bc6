// MOSFET levels 4 (BSIM1) and 5 (BSIM2) through the transient driver: the resistor-loaded
// inverter of the device tests, its gate driven through 20k by a 5 V pulse with 2 ns edges,
// against ngspice (tests/devices/data/bsim1_inverter_tran.cir, bsim2_inverter_tran.cir),
// held to 20 mV of the 5 V swing. The driver chooses its own steps; the values are read
// between the accepted points by linear interpolation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/analysis/analysis_fixture.h"
#include "sim/analysis/transient.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/circuit_models.h"
#include "netlist/model_values.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/resistor.h"

#include "devices/bsim1_cards.h"
#include "devices/bsim2_cards.h"

namespace ob7 {
namespace {

using Params = std::initializer_list<std::pair<const char*, double>>;

struct Sample {
    double t, gate, out;
};

class MosfetLevel45Run : public AnalysisCircuit {
protected:
    enum { vdd = 1, in, gate, out };

    // The 5 V supply and a 5 V pulse driving the gate node through `resistance`.
    void AddSupplyAndGateDrive(double resistance) {
        AddSpiceSource(vdd, 0, kSpiceVoltageSource, 5);
        SpiceSource* pulse = AddSpiceSource(in, 0, kSpiceVoltageSource, 0);
        pulse->spec_kind = kSourcePulse;
        const double p[7] = {0, 5, 1e-9, 2e-9, 2e-9, 10e-9, 30e-9};
        std::copy(p, p + 7, pulse->p);
        AddResistor(in, gate, resistance);
    }

    // Builds the inverter with the model card plus the junction (and overlap) values,
    // runs 20 ns and compares gate and drain with the reference samples.
    void RunInverter(int model_kind, Params card, Params extra, const std::vector<Sample>& samples) {
        AddSupplyAndGateDrive(20e3);
        AddResistor(vdd, out, 20e3);
        ModelParams* model = Model(model_kind, card);
        for (auto [name, value] : extra) ASSERT_TRUE(SetModelParam(*model, name, value)) << name;
        MosfetInstance* m = AddMosfet(model, out, gate, 0, 0, 10e-6, 2e-6);
        m->parsed_AD = m->parsed_AS = 20e-12;
        m->parsed_PD = m->parsed_PS = 24e-6;
        NodeCount = 4;
        RecordingSink sink;
        sink.probe = [] { return std::vector<double>{V(gate), V(out)}; };
        TransientSettings settings;
        settings.tmax = 20e-9;
        settings.points = 201;
        settings.max_step = 10e-12;
        ASSERT_EQ(RunTransientAnalysis(settings, sink), 0);
        for (const Sample& s : samples) {
            SCOPED_TRACE(testing::Message() << "t " << s.t);
            EXPECT_NEAR(sink.At(s.t, 0), s.gate, 2e-2);
            EXPECT_NEAR(sink.At(s.t, 1), s.out, 2e-2);
        }
    }
};

TEST_F(MosfetLevel45Run, Bsim1InverterTransientMatchesTheReference) {
    RunInverter(kModelNmos4, bsim1_cards::kNmosCard,
                {{"CGSO", 3e-10}, {"CGDO", 3e-10}, {"CGBO", 2e-10}, {"CJ", 3e-4}, {"CJSW", 5e-10},
                 {"MJ", 0.5}, {"MJSW", 0.33}, {"PB", 0.8}, {"PBSW", 0.8}, {"JS", 1e-4}},
                {{1.5e-9, 7.469078e-01, 5.091862},  {2e-9, 1.626891, 3.870547},   {2.5e-9, 2.525897, 4.492059e-01},
                 {3e-9, 3.926633, 2.179654e-01},    {4e-9, 4.916400, 1.546549e-01}, {6e-9, 4.999506, 1.507658e-01},
                 {13.5e-9, 4.448932, 1.562441e-01}, {14e-9, 3.398536, 2.034390e-01}, {15e-9, 1.100100, 2.344270},
                 {17e-9, 2.486196e-03, 4.997930},   {20e-9, 1.036428e-07, 5.0}});
}

TEST_F(MosfetLevel45Run, Bsim2InverterTransientMatchesTheReference) {
    RunInverter(kModelNmos5, bsim2_cards::kNmosCard,
                {{"CJ", 3e-4}, {"CJSW", 5e-10}, {"MJ", 0.5}, {"MJSW", 0.33}, {"PB", 0.8}, {"PBSW", 0.8}, {"JS", 1e-4}},
                {{1.5e-9, 8.588148e-01, 5.030263},  {2e-9, 1.764367, 2.891135},   {2.5e-9, 2.592625, 3.477093e-01},
                 {3e-9, 3.741432, 2.336177e-01},    {4e-9, 4.816485, 1.731868e-01}, {6e-9, 4.996209, 1.660512e-01},
                 {13.5e-9, 4.540418, 1.620668e-01}, {14e-9, 3.594342, 1.865623e-01}, {15e-9, 1.187615, 1.276476},
                 {17e-9, 1.409625e-07, 4.999952},   {20e-9, 0.0, 5.0}});
}

// Devices of three models listed in turn (A B C A B C): each takes its own model's junction
// values, however the list interleaves them. The inverters share the gate, so the two of a
// model coincide and those of models with other junction gradings switch at other speeds.
TEST_F(MosfetLevel45Run, InterleavedModelsEachGiveTheirOwnValues) {
    constexpr int kFirstOut = gate + 1;
    AddSupplyAndGateDrive(2e3);
    ModelParams* models[3];
    const double gradings[3] = {0, 0.33, 0.5};
    for (int k = 0; k < 3; ++k) {
        models[k] = Model(kModelNmos4, bsim1_cards::kNmosCard);
        for (auto [name, value] : Params{{"CJ", 3e-3}, {"PB", 0.8}, {"MJ", gradings[k]}})
            ASSERT_TRUE(SetModelParam(*models[k], name, value)) << name;
    }
    for (int k = 0; k < 6; ++k) {
        AddResistor(vdd, kFirstOut + k, 20e3);
        MosfetInstance* m = AddMosfet(models[k % 3], kFirstOut + k, gate, 0, 0, 10e-6, 2e-6);
        m->parsed_AD = m->parsed_AS = 20e-12;
    }
    NodeCount = kFirstOut + 6;
    RecordingSink sink;
    sink.probe = [] {
        std::vector<double> outs;
        for (int k = 0; k < 6; ++k) outs.push_back(V(kFirstOut + k));
        return outs;
    };
    TransientSettings settings;
    settings.tmax = 20e-9;
    settings.points = 201;
    settings.max_step = 10e-12;
    ASSERT_EQ(RunTransientAnalysis(settings, sink), 0);
    // Mid-way through the rising output: the larger the junction capacitance, the later.
    const double t = 15.2e-9;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(sink.At(t, k), sink.At(t, k + 3), 1e-9) << "model " << k;
    EXPECT_LT(sink.At(t, 0), sink.At(t, 1) - 0.05);
    EXPECT_LT(sink.At(t, 1), sink.At(t, 2) - 0.05);
}

}  // namespace
}  // namespace ob7
