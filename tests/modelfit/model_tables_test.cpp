// The part records and tables: model kinds, parameter rows, graph slots, Model Defaults
// and new parts, checked against the published tables.

#include <gtest/gtest.h>

#include <cstring>

#include "modelfit/model_data.h"
#include "modelfit/model_defaults.h"

namespace ob7::modelfit {
namespace {

// Compares the built-in model and graph tables with literal rows, then checks the defaults and
// parts built on them. Two indexes run through it: the device type selects graphs and
// ModelDefaults, while the model kind, which also depends on polarity, selects a parameter row.
// FindParam takes a kind and a name and gives a position that serves the parameter row,
// ModelDefaults, Params and FitList alike. ModelDefaults is global and some cases write to it, so
// the fixture rebuilds it before each one.
class ModelTables : public ::testing::Test {
protected:
    void SetUp() override { AllocModelDefaults(); }
};

// The P kinds lie 13 above their N kinds: 2 and 15, 3 and 16, 4 and 17. Polarity 0 on a bipolar
// counts as P.
TEST_F(ModelTables, ModelKindOfEachDeviceAndPolarity) {
    struct { int type, polarity, kind; const char* name; } cases[] = {
        {kDiode, 1, 1, "D"}, {kBjt, 1, 2, "NPN"}, {kBjt, 2, 15, "PNP"}, {kBjt, 0, 15, "PNP"},
        {kMosfet, 1, 3, "NMOS"}, {kMosfet, 2, 16, "PMOS"}, {kJfet, 1, 4, "NJF"},
        {kJfet, 2, 17, "PJF"}, {kOpamp, 1, 0, "OPA"}, {kCore, 1, 8, "CORE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModelKind(c.type, c.polarity), c.kind) << c.name;
        EXPECT_STREQ(ModelKindTable(c.kind).typeName, c.name);
    }
    // These indexes give a row with no parameters, so a caller looping up to ParamCount visits
    // nothing.
    EXPECT_EQ(ModelKindTable(5).ParamCount, 0);
    EXPECT_EQ(ModelKindTable(18).ParamCount, 0);
    EXPECT_EQ(ModelKindTable(-1).ParamCount, 0);
}

// Positions matter as much as names, because a part's Params are addressed by them. The last valid
// index is the count less one: LM at 12 closes the core's 13.
TEST_F(ModelTables, ParameterRowsHaveTheirCountsAndPositions) {
    struct { int kind, count, index; const char* name; double value; } cases[] = {
        {0, 24, 19, "IOSC", 0.02}, {1, 31, 26, "RL", 0}, {1, 31, 1, "IS", 1e-14},
        {2, 52, 47, "AF", 1}, {15, 52, 0, "IS", 1e-16}, {3, 56, 51, "TT", 0},
        {4, 20, 15, "AF", 1}, {8, 13, 12, "LM", 0}, {8, 13, 9, "ALPHA", 0.001}};
    for (const auto& c : cases) {
        const ModelKindRow& row = ModelKindTable(c.kind);
        EXPECT_EQ(row.ParamCount, c.count);
        EXPECT_STREQ(row.params[c.index].name, c.name);
        // The expected value is narrowed to float first, since 0.02 has no exact form and differs
        // between float and double.
        EXPECT_FLOAT_EQ(row.params[c.index].defaultValue, static_cast<float>(c.value)) << c.name;
    }
    // The bipolar row carries three entries behind its count.
    EXPECT_STREQ(ModelKindTable(2).params[54].name, "ISS");
    // The temperature parameters have no default.
    EXPECT_EQ(EntryDefault(ModelKindTable(1).params[30]), ParamNotGiven);
}

TEST_F(ModelTables, GraphSlotsListTheirFittedParameters) {
    const int counts[] = {4, 8, 7, 5, 3, 1};
    for (int t = 0; t < DeviceTypeCount; ++t) EXPECT_EQ(GraphCount[t], counts[t]);
    const GraphInfo& diode0 = GraphTable(kDiode, 0);
    EXPECT_STREQ(diode0.title, "If vs. Vf");
    EXPECT_EQ(diode0.FitOnX, 1);
    EXPECT_EQ(diode0.FitCount, 3);
    EXPECT_EQ(diode0.FitList[0], FindParam(1, "IS"));
    EXPECT_EQ(diode0.FitList[2], FindParam(1, "RS"));
    // The list ends with -1 right after its FitCount entries, so it can be walked without the
    // count.
    EXPECT_EQ(diode0.FitList[3], -1);
    const GraphInfo& core = GraphTable(kCore, 0);
    EXPECT_EQ(core.GraphKind, kGraphXYZ);
    EXPECT_EQ(core.FitList[7], FindParam(8, "GAP"));
    EXPECT_EQ(core.FitList[8], -1);
    const GraphInfo& gateCharge = GraphTable(kMosfet, 5);
    EXPECT_STREQ(gateCharge.condLabels[1], "Id ");
    EXPECT_EQ(gateCharge.condDefaults[0], 50);
    EXPECT_EQ(gateCharge.DirectGraph, 2);
    EXPECT_EQ(GraphTable(kMosfet, 2).condLabels[0], nullptr);
    EXPECT_EQ(GraphTable(kMosfet, 2).condDefaults[1], 10);
    // Every listed parameter name was found, and no pairing is used.
    for (int t = 0; t < DeviceTypeCount; ++t)
        for (int g = 0; g < GraphCount[t]; ++g) {
            const GraphInfo& info = GraphTable(t, g);
            EXPECT_EQ(info.PairGraph, -1);
            // The loop ends at the -1 mark, so this catches any other negative entry; the next
            // check demands that each graph fits at least one parameter.
            for (int k = 0; k < MaxFitList && info.FitList[k] != -1; ++k) EXPECT_GE(info.FitList[k], 0);
            EXPECT_GE(info.FitList[0], 0) << t << " " << g;
        }
    // A graph or device type outside the tables yields a slot with an empty fit list.
    EXPECT_EQ(GraphTable(kDiode, 4).FitList[0], -1);
    EXPECT_EQ(GraphTable(9, 0).FitList[0], -1);
}

TEST_F(ModelTables, ModelDefaultsTakeInitialsOfTheLastGraphAndTheRanges) {
    const std::vector<ModelDefault>& mos = ModelDefaults[kMosfet];
    // Stops the case here if the size is wrong, since the lines below index the vector unchecked.
    ASSERT_EQ(mos.size(), 56u);
    // RS is listed on graphs 0 (0.01) and 2 (0): the last wins.
    EXPECT_EQ(mos[FindParam(3, "RS")].Initial, 0);
    EXPECT_EQ(mos[FindParam(3, "RD")].Initial, 0.1);
    EXPECT_EQ(mos[FindParam(3, "VTO")].Initial, 3);
    // A range as wide as ±1e39 still counts as a limit; BV below, with NoLimit 1, has none.
    EXPECT_EQ(mos[FindParam(3, "VTO")].NoLimit, 0);
    EXPECT_EQ(mos[FindParam(3, "VTO")].Minimum, -1e39);
    // The run's replaced MOSFET defaults.
    EXPECT_EQ(mos[FindParam(3, "UO")].Initial, 600);
    EXPECT_EQ(mos[FindParam(3, "NSS")].Initial, ParamNotGiven);
    const ModelDefault& is = ModelDefaults[kDiode][FindParam(1, "IS")];
    EXPECT_EQ(is.Minimum, 1e-35);
    EXPECT_EQ(is.Maximum, 1e-5);
    EXPECT_EQ(is.Initial, 1e-14);
    EXPECT_EQ(ModelDefaults[kDiode][FindParam(1, "BV")].Initial, 500);
    EXPECT_EQ(ModelDefaults[kDiode][FindParam(1, "BV")].NoLimit, 1);
    EXPECT_EQ(ModelDefaults[kOpamp][0].Initial, 3);  // LEVEL of op-amp graph 0
    // Counting over all device types reveals a lost or extra range even on parameters that no line
    // above names.
    int limited = 0;
    for (const auto& type : ModelDefaults)
        for (const ModelDefault& e : type) limited += e.NoLimit == 0;
    EXPECT_EQ(limited, 61);  // 62 ranges, MOSFET RD listed twice
}

TEST_F(ModelTables, DefaultTextsRoundTrip) {
    const int is = FindParam(1, "IS");
    // The last argument picks the field: 0 minimum, 1 initial, 2 maximum. So 1e-14 reads 10F and
    // 1e-5 reads 10U.
    EXPECT_EQ(FormatDefault(kDiode, is, 1), "10F");
    EXPECT_EQ(FormatDefault(kDiode, is, 2), "10U");
    EXPECT_EQ(FormatDefault(kDiode, FindParam(1, "BV"), 0), "N/A");
    EXPECT_EQ(FormatDefault(kDiode, 30, 1), "undefined");
    ParseDefault("2.5p", kDiode, is, 1);
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][is].Initial, 2.5e-12);
    // The same word gives two results: 0 for IS, but ParamNotGiven for entry 30, whose table
    // default is itself ParamNotGiven.
    ParseDefault("undefined", kDiode, is, 1);
    EXPECT_EQ(ModelDefaults[kDiode][is].Initial, 0);
    ParseDefault("UNDEFINED", kDiode, 30, 1);
    EXPECT_EQ(ModelDefaults[kDiode][30].Initial, ParamNotGiven);
    // As a bound, N/A in either case is stored as 0.
    ParseDefault("n/a", kDiode, is, 0);
    EXPECT_EQ(ModelDefaults[kDiode][is].Minimum, 0);
}

TEST_F(ModelTables, NewPartTakesDefaultsAndConditions) {
    ModelDataPart diode = NewPart(kDiode, 1);
    ASSERT_EQ(diode.Params.size(), 31u);
    // The table row gives RL a default of 0, so a new part does not simply copy that row.
    EXPECT_EQ(diode.Params[FindParam(1, "RL")], 1e9);
    EXPECT_EQ(diode.Params[FindParam(1, "TT")], 5e-6);
    // An empty graph still holds one element in its X column, so PointCount, not the column size,
    // tells how many rows there are.
    EXPECT_EQ(diode.PointCount[0], 0);
    EXPECT_EQ(diode.ColumnX[0].size(), 1u);
    // Z storage depends on the graph: this one has none, while MOSFET graph 2 below has it.
    EXPECT_TRUE(diode.ColumnZ[0].empty());
    ModelDataPart pmos = NewPart(kMosfet, 2);
    EXPECT_EQ(pmos.Params.size(), 56u);
    // Conditions are stored per graph slot; 50 is the first condDefaults value of MOSFET graph 5.
    EXPECT_EQ(pmos.Cond1[5], 50);
    EXPECT_EQ(pmos.Cond2[5], 20);
    EXPECT_EQ(pmos.ColumnZ[2].size(), 1u);
    ModelDataPart npn = NewPart(kBjt, 1);
    EXPECT_EQ(npn.Params.size(), 52u);
    EXPECT_EQ(npn.Cond1[2], 5);
}

TEST_F(ModelTables, DeleteDataRowMovesLaterRowsDown) {
    ModelDataPart part = NewPart(kMosfet, 1);
    // The count must be set before AllocateColumns, which sizes the columns from it; otherwise the
    // writes below would run past the single element.
    part.PointCount[2] = 3;
    AllocateColumns(part);
    for (int i = 0; i < 3; ++i) {
        part.ColumnX[2][i] = i;
        part.ColumnY[2][i] = 10 + i;
        part.ColumnZ[2][i] = 20 + i;
    }
    DeleteDataRow(part, 2, 5);   // ignored
    DeleteDataRow(part, 2, -1);  // ignored
    EXPECT_EQ(part.PointCount[2], 3);
    // Row 2 moves into place 1 in all three columns together, so X, Y and Z read 2, 12 and 22
    // there.
    DeleteDataRow(part, 2, 1);
    EXPECT_EQ(part.PointCount[2], 2);
    EXPECT_EQ(part.ColumnX[2][1], 2);
    EXPECT_EQ(part.ColumnY[2][1], 12);
    EXPECT_EQ(part.ColumnZ[2][1], 22);
    DeleteDataRow(part, 2, 0);
    DeleteDataRow(part, 2, 0);
    EXPECT_EQ(part.PointCount[2], 0);
    // Emptied by deletion, the graph is back to the one-element column of a new part.
    EXPECT_EQ(part.ColumnX[2].size(), 1u);
}

}  // namespace
}  // namespace ob7::modelfit
