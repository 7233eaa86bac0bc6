// The fit through the program's batch road: `model @fit.cmd` opens a data file, fits
// every graph of every part from the Model Defaults, writes the percent error report
// beside it and saves the fitted parameters.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "modelfit/mdl_file.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/percent_error.h"
#include "modelfit_test_files.h"

namespace ob7::modelfit {
namespace {

#ifdef OB7_MODEL_EXE
TEST(FitBatch, ABatchLineFitsItsDataFileAndWritesTheReport) {
    const std::string folder = test::FreshFolder();
    std::filesystem::create_directories(folder + "/library");
    AllocModelDefaults();
    // A diode whose forward rows follow IS 2e-13, N 1.3, RS 0.4 (Vf = I RS + N Vt ln(I/IS + 1)).
    MdlDocument doc;
    doc.Parts.push_back(NewPart(kDiode, kNType));
    ModelDataPart& part = doc.Parts.back();
    part.Texts[0] = "DFIT";
    part.PointCount[0] = 8;
    AllocateColumns(part);
    for (int i = 0; i < 8; ++i) {
        const double current = 1e-8 * std::pow(10.0, i);
        part.ColumnY[0][i] = current;
        part.ColumnX[0][i] = current * 0.4 + 1.3 * 0.025864 * std::log(current / 2e-13 + 1);
    }
    ASSERT_EQ(WriteMdlFile(doc, folder + "/library/FIT.MDL"), 0);
    test::WriteText(folder + "/library/fit.cmd", "fit\n");
    EXPECT_EQ(test::RunModel(folder, "@library/fit.cmd"), 0) << test::ReadText(folder + "/stderr.txt");

    MdlDocument fitted;
    ASSERT_EQ(ReadMdlFile(fitted, folder + "/library/FIT.MDL"), 0);
    ASSERT_EQ(fitted.Parts.size(), 1u);
    // The shipped settings stop the fit once the percent error is below PERCENTTOL (1 %):
    // the saved parameters meet the rows that closely, and they moved from the defaults.
    fitted.CurrentPart = &fitted.Parts.front();
    fitted.CurrentGraph[kDiode] = 0;
    const double error = ComputePercentError(fitted);
    EXPECT_LT(error, 1);
    EXPECT_NE(fitted.CurrentPart->Params[FindParam(1, "N")], 1);
    const std::string report = test::ReadText(folder + "/library/FIT.opt");
    EXPECT_NE(report.find("Percent Error Analaysis For"), std::string::npos);
    char cell[16];
    std::snprintf(cell, sizeof cell, "% 7.1f", error);
    EXPECT_NE(report.find("\nDFIT      " + std::string(cell)), std::string::npos) << report;
    EXPECT_NE(report.find("\nAverage   "), std::string::npos);
}
#endif

}  // namespace
}  // namespace ob7::modelfit
