// The fit through the program's batch road: `model @fit.cmd` opens a data file, fits
// every graph of every part from the Model Defaults, writes the percent error report
// beside it and saves the fitted parameters.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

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
// A data file of one diode whose forward rows follow IS 2e-13, N 1.3, RS 0.4
// (Vf = I RS + N Vt ln(I/IS + 1)).
void WriteDiodeData(const std::string& path) {
    AllocModelDefaults();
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
    ASSERT_EQ(WriteMdlFile(doc, path), 0);
}

TEST(FitBatch, ABatchLineFitsItsDataFileAndWritesTheReport) {
    const std::string folder = test::FreshFolder();
    std::filesystem::create_directories(folder + "/library");
    WriteDiodeData(folder + "/library/FIT.MDL");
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

// The data file and its report may be written, their folder takes no new file: the fit
// saves both in place and leaves nothing else there. Run as a user the folder refuses
// (root is refused nothing).
TEST(FitBatch, AFileInAFolderThatTakesNoNewFileIsSavedInPlace) {
    const std::string folder = test::FreshFolder();
    const std::string library = folder + "/library";
    std::filesystem::create_directories(library);
    WriteDiodeData(library + "/FIT.MDL");
    test::WriteText(library + "/FIT.opt", "an older report\n");
    // The command file beside the folder names the data file in it.
    test::WriteText(folder + "/fit.cmd", "library/fit\n");
    const std::vector<unsigned char> before = test::ReadBytes(library + "/FIT.MDL");
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    for (const char* name : {"/FIT.MDL", "/FIT.opt"}) ASSERT_EQ(::chmod((library + name).c_str(), 0666), 0);
    ASSERT_EQ(::chmod(library.c_str(), 0555), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open((folder + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(err, 2);
        if (::chdir(folder.c_str()) != 0) _exit(120);
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        ::setenv("OB7_HOME", folder.c_str(), 1);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(122);
        ::execl(OB7_MODEL_EXE, OB7_MODEL_EXE, "@fit.cmd", static_cast<char*>(nullptr));
        _exit(121);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    ::chmod(library.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << test::ReadText(folder + "/stderr.txt");
    MdlDocument fitted;
    ASSERT_EQ(ReadMdlFile(fitted, library + "/FIT.MDL"), 0);
    EXPECT_NE(test::ReadBytes(library + "/FIT.MDL"), before);
    EXPECT_NE(fitted.Parts.front().Params[FindParam(1, "N")], 1);
    EXPECT_NE(test::ReadText(library + "/FIT.opt").find("Percent Error Analaysis For"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(library)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FIT.MDL", "FIT.opt"}));
}
#endif

}  // namespace
}  // namespace ob7::modelfit
