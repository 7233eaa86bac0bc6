// BSIM3 through the transient driver: the inverter chain of the device tests (two
// 0.18 um inverters, the first driven by a 1.8 V pulse with 40 ps edges, the second its
// only load) against ngspice (tests/devices/data/bsim3_inverter_tran.cir): the goal is 2%
// of the supply; they agree to 1 mV, held to 5 mV. The driver chooses its own steps under
// the 0.1 ps limit; the values are read between the accepted points by linear
// interpolation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "engine/analysis/analysis_fixture.h"
#include "sim/analysis/ac_analysis.h"
#include "sim/analysis/transient.h"
#include "sim/devices/bsim3.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/resistor.h"

#include "devices/bsim3_cards.h"

namespace ob7 {
namespace {

using namespace bsim3_cards;

class Bsim3Run : public AnalysisCircuit {
protected:
    void RunInverterChain();
};

void Bsim3Run::RunInverterChain() {
    enum { vdd = 1, in, mid, out };
    AddSpiceSource(vdd, 0, kSpiceVoltageSource, 1.8);
    SpiceSource* pulse = AddSpiceSource(in, 0, kSpiceVoltageSource, 0);
    pulse->spec_kind = kSourcePulse;
    const double p[7] = {0, 1.8, 20e-12, 40e-12, 40e-12, 200e-12, 400e-12};
    std::copy(p, p + 7, pulse->p);
    ModelParams* n = Model(kModelNmos8, kNmosCard);
    ModelParams* pm = Model(kModelPmos8, kPmosCard);
    AddMosfet(n, mid, in, 0, 0, 1e-6, 0.18e-6);
    AddMosfet(pm, mid, in, vdd, vdd, 3e-6, 0.18e-6);
    AddMosfet(n, out, mid, 0, 0, 1e-6, 0.18e-6);
    AddMosfet(pm, out, mid, vdd, vdd, 3e-6, 0.18e-6);
    NodeCount = 4;
    RecordingSink sink;
    sink.probe = [] { return std::vector<double>{V(mid), V(out)}; };
    TransientSettings settings;
    settings.tmax = 320e-12;
    settings.points = 321;
    settings.max_step = 0.1e-12;
    ASSERT_EQ(RunTransientAnalysis(settings, sink), 0);
    const struct {
        double t;
        size_t column;  // 0 mid, 1 out
        double v;
    } samples[] = {{40e-12, 0, 1.920379}, {50e-12, 0, 1.788393},  {50e-12, 1, -0.0341065},
                   {60e-12, 0, 1.346435}, {60e-12, 1, -0.1003908}, {80e-12, 0, 0.4355167},
                   {80e-12, 1, 0.7879494}, {260e-12, 0, 1.117976e-08}, {280e-12, 0, -0.07840617},
                   {280e-12, 1, 1.802201}, {300e-12, 1, 1.990031}};
    for (const auto& s : samples) {
        SCOPED_TRACE(testing::Message() << "t " << s.t << (s.column == 0 ? " mid" : " out"));
        EXPECT_NEAR(sink.At(s.t, s.column), s.v, 5e-3);
    }
}

TEST_F(Bsim3Run, InverterChainTransientMatchesTheReference) { RunInverterChain(); }

// An AC run of an earlier circuit leaves nothing behind: the chain keeps its overlap
// capacitances.
TEST_F(Bsim3Run, InverterChainAfterAnAcRunOfAnotherCircuit) {
    AddSpiceSource(1, 0, kSpiceVoltageSource, 0)->ac_magnitude = 1;
    AddResistor(1, 2, 1e3);
    AddCapacitor(2, 0, 1e-6);
    NodeCount = 2;
    RecordingSink ac;
    AcSettings s;
    s.frequency_range = "1e6,1";
    s.points = 7;
    ASSERT_EQ(RunAcAnalysis(s, ac), 0);
    FreeSimulationState();
    FreeAcVectors();
    RunInverterChain();
}

}  // namespace
}  // namespace ob7
