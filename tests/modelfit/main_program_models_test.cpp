// The fitting program's curves against the main program's own device models: the same
// parameters, the device at the same bias in a small circuit solved by the simulator's
// operating point.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "devices/device_checks.h"
#include "modelfit/bjt_curves.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/mosfet_curves.h"
#include "sim/devices/model_types.h"
#include "sim/devices/bipolar.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/diode.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/jfet.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/resistor.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace {

using namespace ob7::modelfit;

// The model column of a one-row graph of a new part with those parameters, evaluated as
// the fit evaluates it.
double CurveAt(int type, int graph, double x, double y, std::initializer_list<std::pair<const char*, double>> params,
               double cond1 = 0) {
    AllocModelDefaults();
    MdlDocument doc;
    doc.Parts.push_back(NewPart(type, kNType));
    ModelDataPart& part = doc.Parts.back();
    doc.CurrentPart = &part;
    doc.CurrentGraph[type] = graph;
    for (const auto& [name, v] : params) part.Params[ParamIndex(part, name)] = v;
    part.Cond1[graph] = cond1;
    part.PointCount[graph] = 1;
    AllocateColumns(part);
    part.ColumnX[graph][0] = x;
    part.ColumnY[graph][0] = y;
    LoadFitVector(part, graph, true, doc.FitVector);
    LastPoint = 0;
    Recompute = true;
    FitObjective(doc, doc.FitVector);
    return GraphTable(type, graph).FitOnX == 1 ? ModelX[0] : ModelY[0];
}

class MainProgramModels : public ModelCircuit {
protected:
    void SetUp() override {
        ModelCircuit::SetUp();
        RegisterDiodeKind();
        RegisterBjtKind();
        RegisterMosfetKind();
        RegisterJfetKind();
    }
    // The operating point of the circuit built so far, on `nodes` nodes.
    void Solve(int nodes) {
        ASSERT_EQ(Temperatures(27), 0);
        ASSERT_EQ(Prepare(nodes), 0);
        ASSERT_EQ(SolveOperatingPoint(), 0);
    }
    void Reset() {
        FreeSimulationState();
        ClearCircuitModels();
    }
};

TEST_F(MainProgramModels, DiodeForwardVoltage) {
    for (double current : {1e-6, 1e-3, 0.1}) {
        SCOPED_TRACE(current);
        AddSpiceSource(0, 1, 0, current);  // a current source into node 1
        AddDiode(Model(kModelDiode, {{"IS", 1e-14}, {"N", 1.5}, {"RS", 2}}), 1, 0, 1, 2);  // RS to node 2
        Solve(2);
        EXPECT_NEAR(CurveAt(kDiode, 0, 0, current, {{"IS", 1e-14}, {"N", 1.5}, {"RS", 2}}), V(1), 1e-4);
        Reset();
    }
}

TEST_F(MainProgramModels, NpnForwardGainAtTheCollectorVoltage) {
    // Base current in, collector held at 5 V through a 1 ohm sense resistor: the curve's
    // gain at the collector current and voltage reached.
    for (double ib : {1e-7, 1e-5, 1e-3}) {
        SCOPED_TRACE(ib);
        AddSpiceSource(0, 1, 0, ib);
        AddSpiceSource(3, 0, kSpiceVoltageSource, 5);
        AddResistor(3, 2, 1);
        AddBjt(Model(kModelNpn, {{"IS", 1e-14}, {"BF", 200}, {"VAF", 100}, {"IKF", 0.5}, {"ISE", 1e-13},
                                 {"NE", 2}, {"BR", 2}, {"ISC", 1e-12}, {"NC", 2}, {"IKR", 0.2}}),
               2, 1, 0);
        Solve(3);
        const double ic = 5 - V(2);
        GummelPoon m;
        m.IS = 1e-14, m.BF = 200, m.VAF = 100, m.IKF = 0.5, m.ISE = 1e-13, m.NE = 2;
        EXPECT_NEAR(ForwardBeta(m, V(2), std::log10(ic)) / (ic / ib), 1, 5e-3);
        Reset();
    }
}

TEST_F(MainProgramModels, NmosDrainCurrentWithSeriesResistances) {
    // Gate and drain held; the curve's 1 milliohm drain source is in the deck's RD.
    const struct {
        double vgs, vds;
    } bias[] = {{4, 0.5}, {6, 2}, {10, 10}};
    for (const auto& b : bias) {
        SCOPED_TRACE(testing::Message() << b.vgs << " " << b.vds);
        AddSpiceSource(1, 0, kSpiceVoltageSource, b.vgs);
        AddSpiceSource(3, 0, kSpiceVoltageSource, b.vds);
        AddResistor(3, 2, 1e-3);
        MosfetInstance* device =
            AddMosfet(Model(kModelNmos, {{"LEVEL", 1}, {"KP", 2e-5}, {"VTO", 3}, {"LAMBDA", 0.01}, {"GAMMA", 0.3},
                                         {"PHI", 0.6}, {"RS", 0.05}, {"RD", 0.1}}),
                      2, 1, 0, 0, 0.75, 2e-6);
        device->drain_i = 4, device->source_i = 5;  // the internal nodes of RD and RS
        Solve(5);
        const double id = (b.vds - V(2)) / 1e-3;
        MosLevel1 m;
        m.KP = 2e-5, m.W = 0.75, m.L = 2e-6, m.vto = 3, m.LAMBDA = 0.01, m.GAMMA = 0.3, m.PHI = 0.6;
        m.RS = 0.05, m.RD = 0.1;
        bool fail = true;
        EXPECT_NEAR(MosDrainCurrent(m, b.vgs, b.vds, &fail) / id, 1, 1e-3);
        EXPECT_FALSE(fail);
        Reset();
    }
}

TEST_F(MainProgramModels, JfetTransferCurve) {
    // Gate held at -Vgs, drain at 15 V through a 1 ohm sense resistor; no LAMBDA, so the
    // curve's drain voltage does not matter.
    for (double vgs : {-1.5, -1.0, -0.5}) {
        SCOPED_TRACE(vgs);
        AddSpiceSource(1, 0, kSpiceVoltageSource, vgs);
        AddSpiceSource(3, 0, kSpiceVoltageSource, 15);
        AddResistor(3, 2, 1);
        AddJfet(Model(kModelNjf, {{"VTO", -2}, {"BETA", 1e-3}, {"RS", 5}}), 2, 1, 0, 1, 0, 4);  // RS to node 4
        Solve(4);
        const double id = 15 - V(2);
        // The curve gives the gate voltage as a magnitude.
        EXPECT_NEAR(CurveAt(kJfet, 0, 0, id, {{"VTO", -2}, {"BETA", 1e-3}, {"RS", 5}, {"LAMBDA", 0}}, 15), -vgs, 1e-6);
        Reset();
    }
}

}  // namespace
}  // namespace ob7
