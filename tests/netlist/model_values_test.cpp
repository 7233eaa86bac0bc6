/*
 * Checks how a .MODEL statement becomes a record of parameter values. Add stores the statement,
 * then FindModel evaluates it by index: defaults or the AKO base first, the written values over
 * them, tolerances attached to the parameter before them. The same call decides whether devices
 * share a record or get copies, depending on tolerances and on circuit flags that tests switch
 * between calls. Hard errors give a null record and a report, while lesser ones end up in
 * tables.warnings.
 */
#include "netlist/model_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_circuit.h"
#include "netlist/circuit_tables.h"
#include "report_capture.h"

using namespace ob7;

namespace {

class ModelValuesTest : public ::testing::Test {
protected:
    void SetUp() override { InitGlobalScope(tables); }
    int Add(const char* text, int scope = 1) {
        return AddModelStatement(tables, text, scope, StatementOrigin{}, kOriginCircuitText, false, "test.cir");
    }
    // Returns null both when the statement is refused on adding and when it fails on evaluation;
    // LastReport tells which message came. The new statement is the last in the list, hence size()
    // - 1.
    ModelParams* Resolve(const char* text) {
        if (Add(text)) return nullptr;
        return FindModel(tables, -1, static_cast<int>(tables.models.size()) - 1);
    }
    // Needs a non-null record and a name that its type knows; the index is used without a test for
    // -1.
    double Value(const ModelParams* m, const char* name) { return m->values[FindModelParam(m->modelType, name)].real; }
    // Dereferences the tolerance table, so it is for records that have one.
    const ModelTolerance& Tol(const ModelParams* m, const char* name) {
        return (*m->tolerances)[FindModelParam(m->modelType, name)];
    }
    int LastReport() { return reports.reports.empty() ? 0 : reports.reports.back().id; }

    // circuit must stay ahead of tables: members are built in the order of declaration, and tables
    // takes circuit in its initializer.
    FakeCircuit circuit;
    NetlistCircuitTables tables{circuit};
    ReportCapture reports;
};

TEST_F(ModelValuesTest, TolerancesAttachToThePreviousParameter) {
    const ModelParams* q = Resolve(".MODEL Q1 NPN (BF=100 DEV=5% IS=1E-15 LOT/2/UNIFORM=10% VAF=50 DEV/GAUSS=2)");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->hasTolerances);
    // A percentage is taken of the parameter before it: 5% of 100 is 5, and 10% of 1E-15 is 1e-16.
    // Without the sign, as in DEV/GAUSS=2, the number is the tolerance itself.
    EXPECT_DOUBLE_EQ(Tol(q, "BF").dev, 5.0);
    EXPECT_DOUBLE_EQ(Tol(q, "IS").lot, 1e-16);
    EXPECT_EQ(Tol(q, "IS").lotSet, 2);
    EXPECT_EQ(Tol(q, "IS").lotDistribution, kDistUniform);
    EXPECT_DOUBLE_EQ(Tol(q, "VAF").dev, 2.0);
    EXPECT_EQ(Tol(q, "VAF").devDistribution, kDistGauss);
    // -1 marks a parameter without a tolerance, as 0 could be a real one.
    EXPECT_EQ(Tol(q, "NF").dev, -1.0);

    struct Case { const char* text; int id; };
    // A tolerance needs a parameter before it, and the lot number 12 is refused where 2 was
    // accepted above.
    const Case cases[] = {
        {".MODEL Q2 NPN (DEV=5% BF=1)", 11852},
        {".MODEL Q3 NPN (BF=1 LOT/12=1%)", 11863},
        {".MODEL Q4 NPN (BF=1 LOTX=1%)", 11903},
        {".MODEL Q5 NPN (BF VAF=1)", 11900},  // an item without '=' does not take the next value
        {".MODEL Q6 NPN (BF=)", 11901},
        {".MODEL Q7 NPN (BF=1+*)", 11861},
        {".MODEL Q8 NPN BF=1E2)", 11903},  // a ')' never opened is no part of the value
    };
    for (const Case& c : cases) {
        reports.reports.clear();
        EXPECT_EQ(Resolve(c.text), nullptr) << c.text;
        EXPECT_EQ(LastReport(), c.id) << c.text;
    }
    // A failed statement leaves no record behind.
    EXPECT_EQ(tables.modelValues[kModelNpn].size(), 1u);
}

TEST_F(ModelValuesTest, DefinesWarningsAndDefaults) {
    ASSERT_EQ(ParseDefineStatement(tables, ".DEFINE RVAL 2K", 1, StatementOrigin{}, 2, kKeywordDefine), 0);
    const ModelParams* r = Resolve(".MODEL RM RES (R={RVAL} TC1=RVAL/1MEG)");
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(Value(r, "R"), 2000.0);
    // A define works with or without braces: 2000 / 1E6 gives 0.002.
    EXPECT_DOUBLE_EQ(Value(r, "TC1"), 0.002);

    // Neither mistake stops the statement. The unknown XYZ is skipped and the later IS overwrites
    // the earlier, each leaving one warning in the order met.
    const ModelParams* d = Resolve(".MODEL DW D (XYZ=1 IS=1E-12 IS=2E-12)");
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(Value(d, "IS"), 2e-12);
    EXPECT_DOUBLE_EQ(Value(d, "N"), 1.0);  // the default
    ASSERT_EQ(tables.warnings.size(), 2u);
    EXPECT_EQ(tables.warnings[0].kind, kWarnUnknownParam);
    EXPECT_EQ(tables.warnings[0].text, "XYZ");
    EXPECT_EQ(tables.warnings[1].kind, kWarnDuplicateParam);
    EXPECT_TRUE(IsModelParamGiven(tables, *d, FindModelParam(kModelDiode, "IS")));
    // Given means written in the statement: N has a usable value from the defaults but does not
    // count.
    EXPECT_FALSE(IsModelParamGiven(tables, *d, FindModelParam(kModelDiode, "N")));

    // A statement index of -1 asks for a record of the type's defaults, which has no name.
    const ModelParams* none = FindModel(tables, kModelDiode, -1);
    ASSERT_NE(none, nullptr);
    EXPECT_DOUBLE_EQ(Value(none, "IS"), 1e-14);
    EXPECT_TRUE(none->scopedName.empty());
}

TEST_F(ModelValuesTest, CommentLinesBetweenContinuationsAreSkipped) {
    // The "*" line does not end the statement, and the ";" comment ends with its own line, so RS=2
    // below it still counts.
    const ModelParams* d = Resolve(".MODEL DC D (IS=1E-12\n* the emission coefficient\n+ N=1.5 ; measured\n+ RS=2)");
    ASSERT_NE(d, nullptr) << LastReport();
    EXPECT_DOUBLE_EQ(Value(d, "IS"), 1e-12);
    EXPECT_DOUBLE_EQ(Value(d, "N"), 1.5);
    EXPECT_DOUBLE_EQ(Value(d, "RS"), 2.0);
    EXPECT_TRUE(reports.reports.empty());
}

TEST_F(ModelValuesTest, DisplayRecordsKeepTheTextsAsWritten) {
    ASSERT_EQ(Add(".MODEL DD D (IS={ISVAL} DEV=5% TT=\"4N\")"), 0);
    // A display record keeps expressions as text: ISVAL is not defined anywhere, yet nothing is
    // reported. The tolerance stays with its parameter, and parameters not written show their
    // default.
    const ModelParams* d = ResolveModelStatement(tables, -1, 0, true, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->display[FindModelParam(kModelDiode, "IS")], "{ISVAL} DEV=5%");
    EXPECT_EQ(d->display[FindModelParam(kModelDiode, "TT")], "\"4N\"");
    EXPECT_EQ(d->display[FindModelParam(kModelDiode, "N")], "1");
    EXPECT_TRUE(reports.reports.empty());
}

TEST_F(ModelValuesTest, AkoInheritsAllButTheTemperatures) {
    ASSERT_EQ(Add(".MODEL DBASE NPN (IS=1E-12 NF=1.5 T_ABS=50)"), 0);
    const ModelParams* d = Resolve(".MODEL DCHILD AKO:DBASE NPN (NF=2)");
    ASSERT_NE(d, nullptr);
    EXPECT_DOUBLE_EQ(Value(d, "IS"), 1e-12);
    EXPECT_DOUBLE_EQ(Value(d, "NF"), 2.0);
    // The base has T_ABS=50, but the child does not take it over.
    EXPECT_EQ(Value(d, "T_ABS"), ParamNotGiven);
    // Resolving the child filled in this index, which is -1 right after adding.
    EXPECT_EQ(tables.models[1].akoIndex, 0);
    // The devices walk the AKO bases for T_REL_LOCAL: the record and its private copies
    // point to the base's record.
    const ModelParams* base = FindModel(tables, -1, 0);
    EXPECT_EQ(d->akoBase, base);
    EXPECT_EQ(base->akoBase, nullptr);
    circuit.privateAnalog = true;
    circuit.sensitivityRunning = true;  // a sensitivity run gives each device its copy
    const ModelParams* copy = FindModel(tables, -1, 1);
    EXPECT_NE(copy, d);
    // A private copy still points to the shared record of the base, not to a copy of it.
    EXPECT_EQ(copy->akoBase, base);
    circuit.sensitivityRunning = false;
    circuit.privateAnalog = false;

    // DA names a base that does not exist yet, and adding accepts that. A loop or a missing base
    // shows up only when the model is resolved, here through index 2, which is DA.
    ASSERT_EQ(Add(".MODEL DA AKO:DB D"), 0);
    ASSERT_EQ(Add(".MODEL DB AKO:DA D"), 0);
    EXPECT_EQ(FindModel(tables, -1, 2), nullptr);
    EXPECT_EQ(LastReport(), 11857);
    EXPECT_EQ(Resolve(".MODEL DC AKO:NOWHERE D"), nullptr);
    EXPECT_EQ(LastReport(), 11858);
}

TEST_F(ModelValuesTest, RecordsAreSharedUnlessPrivateOrDeviceToleranced) {
    ASSERT_EQ(Add(".MODEL RS RES (R=2)"), 0);
    ASSERT_EQ(Add(".MODEL RD RES (R=2 DEV=1%)"), 0);
    EXPECT_EQ(FindModel(tables, -1, 0), FindModel(tables, -1, 0));
    ModelParams* first = FindModel(tables, -1, 1);
    // Because of DEV, each call gives a new record. Later ones hang on the first through parent
    // and share its nominal values.
    ModelParams* second = FindModel(tables, -1, 1);
    ASSERT_NE(first, second);
    EXPECT_EQ(second->parent, first);
    EXPECT_EQ(second->nominal, first->nominal);
    // With private records, a type that is not known to leave its record alone (a switch)
    // gets a copy for each device.
    ASSERT_EQ(Add(".MODEL SW VSWITCH (RON=2)"), 0);
    // The switch is still shared here; the flag set on the next line is what separates the
    // devices, even for the same statement.
    EXPECT_EQ(FindModel(tables, -1, 2), FindModel(tables, -1, 2));
    circuit.privateAnalog = true;
    ModelParams* third = FindModel(tables, -1, 2);
    EXPECT_NE(third, FindModel(tables, -1, 2));
    EXPECT_DOUBLE_EQ(third->values[FindModelParam(kModelVSwitch, "RON")].real, 2.0);
}

// Private analog records: resistors, capacitors, inductors, diodes, bipolars, JFETs,
// GaAsFETs and MOSFETs of levels 1 to 5 and 8 only read their record, so their devices share it unless a tolerance or a
// sensitivity run varies it per device; other types (a voltage switch here) still get a
// copy per device.
TEST_F(ModelValuesTest, PrivateRecordsOfReadOnlyTypesAreShared) {
    circuit.privateAnalog = true;
    // Each row gives a statement, whether a sensitivity run is on, and whether two lookups must
    // return the same record. LOT breaks sharing just as DEV does.
    const struct {
        const char* text;
        bool sensitivity;
        bool shared;
    } cases[] = {
        {".MODEL D1 D (IS=2E-14)", false, true},
        {".MODEL N1 NMOS (LEVEL=1 VTO=0.7)", false, true},
        {".MODEL P3 PMOS (LEVEL=3 VTO=-0.7)", false, true},
        {".MODEL N8 NMOS (LEVEL=8 VTH0=0.5)", false, true},
        {".MODEL D2 D (IS=2E-14 DEV=5%)", false, false},
        {".MODEL D3 D (IS=2E-14 LOT=5%)", false, false},
        {".MODEL N2 NMOS (LEVEL=1 VTO=0.7 LOT/1=10%)", false, false},
        {".MODEL D4 D (IS=2E-14)", true, false},
        {".MODEL Q1 NPN (BF=50)", false, true},
        {".MODEL Q2 PNP (BF=50)", false, true},
        {".MODEL J1 NJF (VTO=-2)", false, true},
        {".MODEL G1 GASFET (VTO=-2)", false, true},
        {".MODEL Q3 NPN (BF=50 DEV=10%)", false, false},
        {".MODEL N4 NMOS (LEVEL=4)", false, true},
        {".MODEL P4 PMOS (LEVEL=4)", false, true},
        {".MODEL N5 NMOS (LEVEL=5)", false, true},
        {".MODEL P5 PMOS (LEVEL=5)", false, true},
        {".MODEL N6 NMOS (LEVEL=4 VFB=-0.8 DEV=5%)", false, false},
        {".MODEL P6 PMOS (LEVEL=5)", true, false},
        {".MODEL R1 RES (R=2 TC1=1M)", false, true},
        {".MODEL C1 CAP (C=2 VC1=0.1)", false, true},
        {".MODEL L1 IND (L=2 IL1=0.1)", false, true},
        {".MODEL R2 RES (R=2 DEV=5%)", false, false},
        {".MODEL C2 CAP (C=2)", true, false},
        {".MODEL S1 VSWITCH (RON=1)", false, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Add(c.text), 0) << c.text;
        const int statement = static_cast<int>(tables.models.size()) - 1;
        // Set before the lookups, because FindModel decides on sharing at the time of the call.
        circuit.sensitivityRunning = c.sensitivity;
        ModelParams* first = FindModel(tables, -1, statement);
        ModelParams* second = FindModel(tables, -1, statement);
        ASSERT_NE(first, nullptr) << c.text;
        EXPECT_EQ(first == second, c.shared) << c.text;
        if (!c.shared) {
            EXPECT_EQ(second->parent, first) << c.text;
            // Copies start out bit for bit equal to the first record. Bytes are compared at 8 per
            // slot, since a slot may hold something other than a number.
            EXPECT_EQ(std::memcmp(first->values.data(), second->values.data(), first->values.Size() * 8), 0)
                << c.text;
        }
    }
    circuit.sensitivityRunning = false;
}

TEST(ModelParamsOutsideACircuit, DefaultsAndParametersByName) {
    auto d = MakeModelParams(kModelDiode);
    EXPECT_DOUBLE_EQ(d->Real(FindModelParam(kModelDiode, "IS")), 1e-14);
    EXPECT_EQ(d->Real(FindModelParam(kModelDiode, "T_ABS")), ParamNotGiven);
    // The array has the stored count, not the parameter count.
    EXPECT_EQ(d->values.Size(), ModelTypeRow(kModelDiode).storedCount);
    EXPECT_TRUE(SetModelParam(*d, "cjo", 2e-12));
    const int cjo = FindModelParam(kModelDiode, "CJO");
    EXPECT_DOUBLE_EQ(d->Real(cjo), 2e-12);
    // SetModelParam writes the nominal value along with the current one, so the two stay in step.
    EXPECT_DOUBLE_EQ((*d->nominal)[cjo].real, 2e-12);
    EXPECT_FALSE(SetModelParam(*d, "NOSUCH", 1));
    // -1 shows that no statement stands behind the record.
    EXPECT_EQ(d->statement, -1);
}

TEST_F(ModelValuesTest, ValueChecksRunOnlyDuringAnAnalysis) {
    const char* pulse = ".MODEL P1 PUL (P1=1E-7 P2=1.00000000000001E-7 P3=2E-7 P4=3E-7 P5=4E-7)";
    // Each of these breaks one rule: pulse times that run backwards, VMAX above VBI, two
    // temperature settings at once, and a negative IS.
    const char* late = ".MODEL P2 PUL (P1=5E-7 P2=1E-7)";
    const char* gaas = ".MODEL G1 GASFET (VBI=0.5 VMAX=0.8)";
    const char* temps = ".MODEL D2 D (T_ABS=30 T_REL_LOCAL=2)";
    const char* negative = ".MODEL D3 D (IS=-1)";
    // No analysis has been chosen yet, so all four resolve without a report.
    for (const char* text : {late, gaas, temps, negative}) EXPECT_NE(Resolve(text), nullptr) << text;
    EXPECT_TRUE(reports.reports.empty());
    // The same texts are added again below; without clearing the models they would be refused as
    // duplicates.
    tables.Clear(kClearModels);

    circuit.analysisKind = 0;
    // P2 exceeds P1 by only one part in 1E14, and this still counts as running forwards.
    EXPECT_NE(Resolve(pulse), nullptr);
    EXPECT_EQ(circuit.limitChecks, 1);
    struct Case { const char* text; int id; };
    for (const Case& c : {Case{late, 11851}, Case{gaas, 11856}, Case{temps, 11854}, Case{negative, 14070}}) {
        reports.reports.clear();
        EXPECT_EQ(Resolve(c.text), nullptr) << c.text;
        EXPECT_EQ(LastReport(), c.id) << c.text;
    }
}

}  // namespace
