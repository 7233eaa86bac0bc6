// The Run menu's single-graph commands at their edges: the row sorting before a fit,
// a graph without rows, a direct graph that only initializes, and a fitted parameter
// that starts at exactly 0.

#include <gtest/gtest.h>

#include <vector>

#include "modelfit/fit.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_settings.h"
#include "modelfit_test_parts.h"

namespace ob7::modelfit {
namespace {

class FitCommands : public test::PartsFixture {
protected:
    std::vector<double> Column(const std::vector<double>& column, int graph) {
        return std::vector<double>(column.begin(), column.begin() + doc_.CurrentPart->PointCount[graph]);
    }
};

TEST_F(FitCommands, RowsAreSortedAsTheGraphWants) {
    struct Case {
        const char* what;
        int type, graph;
        std::vector<double> x, y, z;
        std::vector<double> sortedX, sortedY, sortedZ;
    } cases[] = {
        {"by X, Y carried", kDiode, 1, {5, 1, 3, 2, 4}, {50, 10, 30, 20, 40}, {}, {1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {}},
        {"two rows", kDiode, 1, {2, 1}, {20, 10}, {}, {1, 2}, {10, 20}, {}},
        {"by Vgs, then by Vds in each", kMosfet, 2, {2, 1, 3, 1, 2}, {7, 1, 9, 4, 5}, {5, 4, 5, 5, 4},
         {1, 2, 1, 2, 3}, {1, 5, 4, 7, 9}, {4, 4, 5, 5, 5}},
        {"core: region 2 falling, regions 1 and 3 rising", kCore, 0, {-1, 2, 1, 0, 3, 1, -2},
         {1, 3, 2, 1, 0, -2, -1}, {3, 2, 1, 2, 1, 2, 3}, {1, 3, 2, 1, 0, -2, -1}, {2, 0, 3, -2, 1, -1, 1},
         {1, 1, 2, 2, 2, 3, 3}},
        {"a direct graph keeps its order", kMosfet, 4, {3, 1, 2}, {1, 2, 3}, {4, 5, 6}, {3, 1, 2}, {1, 2, 3}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        doc_.Parts.clear();
        ModelDataPart& part = Add(c.type);
        Rows(c.graph, c.x, c.y, c.z);
        SortGraphRows(part, c.graph);
        EXPECT_EQ(Column(part.ColumnX[c.graph], c.graph), c.sortedX) << c.what;
        EXPECT_EQ(Column(part.ColumnY[c.graph], c.graph), c.sortedY) << c.what;
        if (!c.z.empty()) { EXPECT_EQ(Column(part.ColumnZ[c.graph], c.graph), c.sortedZ) << c.what; }
    }
}

TEST_F(FitCommands, AGraphWithoutRowsIsLeftAsItWas) {
    ModelDataPart& part = Add(kDiode);
    doc_.CurrentGraph[kDiode] = 0;
    const std::vector<double> before = part.Params;
    EXPECT_EQ(OptimizeCommand(doc_), 0);
    EXPECT_EQ(part.Params, before);
}

TEST_F(FitCommands, OptimizeOnADirectGraphOnlyInitializes) {
    // The MOSFET's capacitance graph takes its values straight from its one row.
    ModelDataPart& part = Add(kMosfet);
    Rows(4, {1e-9}, {2e-10}, {5e-11});
    MdlDocument initialized = doc_;
    initialized.CurrentPart = &initialized.Parts.back();
    Initialize(initialized);
    ASSERT_NE(initialized.CurrentPart->Params, part.Params);
    EXPECT_EQ(OptimizeCommand(doc_), 0);
    EXPECT_EQ(part.Params, initialized.CurrentPart->Params);
}

TEST_F(FitCommands, AParameterAtZeroStartsFromItsDefault) {
    // N at 0 cannot be a diode: the fit starts it from the Model Defaults and moves on.
    ModelDataPart& part = Add(kDiode);
    Rows(0, {0.6, 0.7, 0.8}, {1e-4, 1e-3, 1e-2}, {});
    part.Params[FindParam(1, "N")] = 0;
    EXPECT_EQ(OptimizeCommand(doc_), 0);
    EXPECT_GT(part.Params[FindParam(1, "N")], 0.5);
}

}  // namespace
}  // namespace ob7::modelfit
