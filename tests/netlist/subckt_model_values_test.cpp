// The model statements of a subcircuit body, one per call: a statement whose values name
// no symbol is parsed and checked once for all calls, each call keeping its own record,
// scoped name, given flags and warnings; a statement whose values take the call's
// parameters is parsed per call and takes each call's values.

#include <gtest/gtest.h>

#include "netlist/compiler/circuit_compiler.h"
#include "sim/devices/mosfet.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"
#include "compiled_text_circuit_fixture.h"

using namespace ob7;

namespace {

class SubcktModelValues : public CompiledTextCircuitTest {
protected:
    // The record of the diode model `name` of the call whose scope is `scope`.
    const ModelParams* Record(int scope, const char* name) const {
        const int m = FindModelInScope(circuit->tables, kModelDiode, scope, name);
        for (const auto& r : circuit->tables.modelValues[kModelDiode])
            if (m >= 0 && r->statement == m) return r.get();
        return nullptr;
    }
    double Value(const ModelParams* r, const char* param) const {
        return r->values[FindModelParam(kModelDiode, param)].real;
    }
    CompileResult compiled;
};

TEST_F(SubcktModelValues, ASymbolFreeModelIsParsedOnceAndAParameterisedOnePerCall) {
    services.analysisKind = kDc;  // the document's analysis: the value and limit checks run
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nX1 1 0 AMP\nX2 1 0 AMP PARAMS: ISV=3E-14\nX3 1 0 AMP PARAMS: ISV=4E-14\n"
                   ".SUBCKT AMP A B PARAMS: ISV=1E-14\nR1 A M 1K\nD1 M B DX\nD2 M B DY\n"
                   ".MODEL DX D(IS=2E-14 CJO=1P FOO=1)\n.MODEL DY D(IS={ISV} N=1.5)\n.ENDS\n.END\n",
                   kDc),
              0)
        << FirstReport();
    ASSERT_EQ(CompileCircuit(*circuit, {}, &compiled), 0) << FirstReport();
    // The limit check runs for DX once and for DY once per call.
    EXPECT_EQ(services.limitChecks, 4);

    const double is[] = {1e-14, 3e-14, 4e-14};  // each call's ISV
    const int isIndex = FindModelParam(kModelDiode, "IS"), cjoIndex = FindModelParam(kModelDiode, "CJO");
    const int nIndex = FindModelParam(kModelDiode, "N");
    std::vector<int> warned;
    for (const CompileWarning& w : circuit->tables.warnings) {
        EXPECT_EQ(w.kind, kWarnUnknownParam);
        EXPECT_EQ(w.text, "FOO");
        warned.push_back(w.statement);
    }
    std::vector<int> dxStatements;
    for (int k = 0; k < 3; ++k) {
        const int scope = 2 + k;
        SCOPED_TRACE(scope);
        const ModelParams* dx = Record(scope, "DX");
        const ModelParams* dy = Record(scope, "DY");
        ASSERT_NE(dx, nullptr);
        ASSERT_NE(dy, nullptr);
        const std::string call = "X" + std::to_string(k + 1);
        EXPECT_EQ(dx->scopedName, call + ".DX");
        EXPECT_EQ(dy->scopedName, call + ".DY");
        EXPECT_EQ(Value(dx, "IS"), 2e-14);
        EXPECT_EQ(Value(dx, "CJO"), 1e-12);
        EXPECT_EQ(Value(dy, "IS"), is[k]);
        EXPECT_EQ(Value(dy, "N"), 1.5);
        EXPECT_EQ((*dx->nominal)[isIndex].real, 2e-14);
        EXPECT_EQ((*dy->nominal)[isIndex].real, is[k]);
        const std::vector<uint8_t>& given = circuit->tables.models[dx->statement].given;
        ASSERT_GT(given.size(), static_cast<size_t>(nIndex));
        EXPECT_TRUE(given[isIndex] && given[cjoIndex]);
        EXPECT_FALSE(given[nIndex]);
        dxStatements.push_back(dx->statement);
    }
    // Each call's statement has its own warning of the unknown parameter, in call order.
    EXPECT_EQ(warned, dxStatements);
}

// With private analog records, the BSIM1 and BSIM2 MOSFETs of every call read one record
// of a model of the top level; a model of the body stays one record per call, with that
// call's values. A DEV tolerance still gives each device its own record.
TEST_F(SubcktModelValues, CallsShareATopLevelMosfetModelAndKeepTheirOwn) {
    services.privateAnalog = true;
    const struct {
        const char* level;
        const char* tolerance;
        bool shared;
    } cases[] = {{"4", "", true}, {"5", "", true}, {"4", " DEV=5%", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LEVEL=") + c.level + c.tolerance);
        const std::string level = c.level;
        ASSERT_EQ(Read("t\nV1 1 0 DC 1\nX1 1 AMP\nX2 1 AMP PARAMS: VF=-0.6\nX3 1 AMP PARAMS: VF=-1.1\n"
                       ".SUBCKT AMP A PARAMS: VF=-0.85\nMT A A 0 0 NT L=2U W=10U\nMB A A 0 0 NB L=2U W=10U\n"
                       ".MODEL NB NMOS(LEVEL=" + level + " VFB={VF} TOX=0.02)\n.ENDS\n"
                       ".MODEL NT NMOS(LEVEL=" + level + " VFB=-0.85 TOX=0.02" + c.tolerance + ")\n.END\n",
                       kDc),
                  0)
            << FirstReport();
        ASSERT_EQ(CompileCircuit(*circuit, {}, &compiled), 0) << FirstReport();
        const double vfb[] = {-0.85, -0.6, -1.1};  // each call's VF
        std::vector<const ModelParams*> top, body;
        for (const MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList))
            (m->model->scopedName == "NT" ? top : body).push_back(m->model);
        ASSERT_EQ(top.size(), 3u);
        ASSERT_EQ(body.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(top[k] == top[0], k == 0 || c.shared) << k;
            EXPECT_EQ(top[k]->parent ? top[k]->parent : top[k], top[0]) << k;
            EXPECT_EQ(body[k]->scopedName, "X" + std::to_string(k + 1) + ".NB");
            EXPECT_EQ(body[k]->values[FindModelParam(body[k]->modelType, "VFB")].real, vfb[k]);
        }
        ClearCompiledDevices();
    }
}

}  // namespace
