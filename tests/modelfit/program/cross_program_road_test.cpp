// The road across the two programs, as a user takes it: data-sheet points of a diode
// and an NPN transistor in a data file; `model @fit.cmd` fits them and writes its
// percent error report; the fitting program's File commands write the SPICE text and
// the model library; decks that read the models through ".LIB" run in `ob7demo`'s
// batch, and the simulated diode voltages and transistor gains meet the data sheet
// within the percent error the fit reported.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "modelfit/mdl_file.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_output.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_frame.h"
#include "platform/automation.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

#if defined(OB7_MODEL_EXE) && defined(OB7_DEMO_EXE)

// Data-sheet points read off the typical curves of a small-signal diode and a
// general-purpose NPN (forward voltage against current; Vbe and DC gain against
// collector current at Vce = 5 V).
struct Point {
    double x, y;
};
const Point kDiodeForward[] = {{1e-6, 0.45}, {1e-5, 0.54}, {1e-4, 0.63}, {1e-3, 0.72}, {1e-2, 0.83}, {0.1, 1.0}};
const Point kNpnVbe[] = {{1e-4, 0.60}, {1e-3, 0.66}, {1e-2, 0.73}, {5e-2, 0.80}, {0.1, 0.85}};
const Point kNpnBeta[] = {{1e-4, 90}, {1e-3, 115}, {1e-2, 120}, {5e-2, 95}, {0.1, 70}};

template <std::size_t N>
void PutRows(ModelDataPart& part, int graph, const Point (&points)[N], bool fitOnX) {
    part.PointCount[graph] = static_cast<int>(N);
    AllocateColumns(part);
    for (std::size_t i = 0; i < N; ++i) {
        // The diode's rows are typed as (Vf, If): the fit is on the voltage axis.
        part.ColumnX[graph][i] = fitOnX ? points[i].y : points[i].x;
        part.ColumnY[graph][i] = fitOnX ? points[i].x : points[i].y;
    }
}

// The cell of one graph in the report's line of a part.
double ReportCell(const std::string& report, const std::string& part, int graph) {
    const size_t at = report.find("\n" + part);
    if (at == std::string::npos) return -1;
    return std::stod(report.substr(at + 1 + 10 + 7 * graph, 7));
}

// The columns of the one-point DC sweep of a numeric output file, by heading.
std::vector<std::pair<std::string, double>> SweepValues(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> names;
    std::vector<std::pair<std::string, double>> values;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "V(VSWEEP)") {
            for (std::string name; words >> name;) names.push_back(name);
        } else if (!names.empty() && !first.empty() && first.front() != '(') {  // past the units line
            for (const std::string& name : names) {
                double v = 0;
                words >> v;
                values.emplace_back(name, v);
            }
            break;
        }
    }
    return values;
}

int RunDemo(const std::string& folder, const std::string& words) {
    const std::string command = "cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "
                                "XDG_RUNTIME_DIR='" + folder + "' HOME='" + folder + "' XDG_CONFIG_HOME='" + folder +
                                "/demo-config' OB7_HOME='" OB7_SHIPPED_DATA "' '" OB7_DEMO_EXE "' " + words +
                                " > '" + folder + "/demo.txt' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CrossProgramRoad : public test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::create_directories(folder + "/library");
    }
};

TEST_F(CrossProgramRoad, FittedDiodeAndNpnReproduceTheDataSheetInTheSimulator) {
    // The data file as typed: two parts at their Model Defaults.
    MdlDocument typed;
    ModelDataPart& diode = typed.Parts.emplace_back(NewPart(kDiode, kNType));
    diode.Texts[0] = "D4148FIT";
    diode.Texts[2] = "small-signal diode, fitted";
    PutRows(diode, 0, kDiodeForward, true);
    ModelDataPart& npn = typed.Parts.emplace_back(NewPart(kBjt, kNType));
    npn.Texts[0] = "Q3904FIT";
    npn.Texts[2] = "general-purpose NPN, fitted";
    PutRows(npn, 0, kNpnVbe, false);
    PutRows(npn, 2, kNpnBeta, false);
    ASSERT_EQ(npn.Cond1[2], 5);  // the gain graph's Vce
    ASSERT_EQ(WriteMdlFile(typed, folder + "/library/PARTS.MDL"), 0);

    // The fitting program's batch: fit, report, save.
    test::WriteText(folder + "/library/fit.cmd", "; the two parts of the data sheets\nparts\n");
    ASSERT_EQ(test::RunModel(folder, "@library/fit.cmd"), 0) << test::ReadText(folder + "/stderr.txt");
    const std::string report = test::ReadText(folder + "/library/PARTS.opt");
    const double diodeError = ReportCell(report, "D4148FIT", 0), betaError = ReportCell(report, "Q3904FIT", 2);
    std::printf("[ road     ] reported percent error: diode Vf %.1f %%, NPN beta %.1f %%, NPN Vbe %.1f %%\n",
                diodeError, betaError, ReportCell(report, "Q3904FIT", 0));
    ASSERT_GE(diodeError, 0) << report;
    ASSERT_GE(betaError, 0) << report;
    EXPECT_LT(diodeError, 5) << report;
    EXPECT_LT(betaError, 5) << report;

    // The fitted file opened in the program; its File commands write both outputs.
    SetModelLibPath(folder + "/library");
    ModelFrame frame;
    ASSERT_TRUE(frame.Create());
    platform::automation::QueueFileDialogAnswer({folder + "/library/PARTS.MDL"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    ASSERT_NE(frame.ActiveDocument(), nullptr);
    const PartList fitted = frame.ActiveDocument()->Document().Parts;
    ASSERT_EQ(fitted.size(), 2u);
    platform::automation::QueueFileDialogAnswer({folder + "/PARTS.LIB"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandCreateSpice));
    platform::automation::QueueFileDialogAnswer({folder + "/PARTS.LBR"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandCreateLibrary));
    const std::vector<unsigned char> library = test::ReadBytes(folder + "/PARTS.LBR");
    ASSERT_EQ(library, LbrData(fitted));
    EXPECT_EQ(test::At<int16_t>(library, 0), 5);
    EXPECT_EQ(test::At<int16_t>(library, 2), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(library.data()) + 6 + 2), "D4148FIT");
    const std::string text = test::ReadText(folder + "/PARTS.LIB");
    ASSERT_NE(text.find(".MODEL D4148FIT D ("), std::string::npos) << text;
    ASSERT_NE(text.find(".MODEL Q3904FIT NPN ("), std::string::npos) << text;

    // Decks that take the models from the library, each data-sheet point a device of its
    // own: the diode driven by the data sheet's current, the transistor's base by the
    // data sheet's current divided by its gain, the collector held at 5 V.
    std::string body = "VSWEEP s 0 0\nRSWEEP s 0 1\n";
    std::string print = ".PRINT DC";
    for (std::size_t i = 0; i < std::size(kDiodeForward); ++i) {
        body += "ID" + std::to_string(i) + " 0 a" + std::to_string(i) + " DC " + std::to_string(kDiodeForward[i].x) +
                "\nD" + std::to_string(i) + " a" + std::to_string(i) + " 0 D4148FIT\n";
        print += " V(a" + std::to_string(i) + ")";
    }
    for (std::size_t i = 0; i < std::size(kNpnBeta); ++i) {
        const std::string n = std::to_string(i);
        char base[40];
        std::snprintf(base, sizeof base, "%.9g", kNpnBeta[i].x / kNpnBeta[i].y);
        body += "IB" + n + " 0 b" + n + " DC " + base + "\nVC" + n + " c" + n + " 0 5\nQ" + n + " c" + n + " b" + n +
                " 0 Q3904FIT\n";
        print += " I(VC" + n + ")";
    }
    const std::string analysis = ".OPTIONS NUMDGT=8\n.DC VSWEEP 0 0.1 0.1\n" + print + "\n.END\n";
    test::WriteText(folder + "/lbr.cir", "Fitted models from the binary library\n.LIB \"" + folder + "/PARTS.LBR\"\n" +
                                             body + analysis);
    test::WriteText(folder + "/lib.cir", "Fitted models from the SPICE text\n.LIB \"" + folder + "/PARTS.LIB\"\n" +
                                             body + analysis);
    test::WriteText(folder + "/run.cmd", "lbr.cir /D\nlib.cir /D\n");
    ASSERT_EQ(RunDemo(folder, "@run.cmd"), 0) << test::ReadText(folder + "/demo.txt");
    // The simulator indexes both libraries in the user's own folder and writes no index
    // beside them; the binary library, which nobody changed, stays as `model` wrote it.
    int indexes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_NE(entry.path().extension(), ".INX") << entry.path();
        EXPECT_NE(entry.path().extension(), ".inx") << entry.path();
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/demo-config/ob7/indexes"))
        indexes += entry.path().extension() == ".INX";
    EXPECT_EQ(indexes, 2);
    EXPECT_FALSE(std::filesystem::exists(folder + "/PARTS.A"));
    EXPECT_EQ(test::ReadBytes(folder + "/PARTS.LBR"), library);

    for (const char* deck : {"lbr", "lib"}) {
        SCOPED_TRACE(deck);
        const auto values = SweepValues(folder + "/" + deck + ".DNO");
        ASSERT_EQ(values.size(), std::size(kDiodeForward) + std::size(kNpnBeta))
            << test::ReadText(folder + "/" + deck + ".DNO");
        // The mean relative difference from the data sheet, as the fit counts it, within
        // the reported error (rounded to 0.1 in the report).
        double diodeSum = 0, betaSum = 0, currentSum = 0;
        for (std::size_t i = 0; i < std::size(kDiodeForward); ++i) {
            const double vf = values[i].second, data = kDiodeForward[i].y;
            diodeSum += std::fabs(vf - data) / std::max(vf, data);
            std::printf("[ road     ] %s diode  If %-8g data Vf %.4f  simulated %.4f\n", deck, kDiodeForward[i].x, data,
                        vf);
        }
        for (std::size_t i = 0; i < std::size(kNpnBeta); ++i) {
            const double ic = -values[std::size(kDiodeForward) + i].second;
            const double beta = ic / (kNpnBeta[i].x / kNpnBeta[i].y), data = kNpnBeta[i].y;
            betaSum += std::fabs(beta - data) / std::max(beta, data);
            currentSum += std::fabs(ic - kNpnBeta[i].x) / std::max(ic, kNpnBeta[i].x);
            std::printf("[ road     ] %s NPN    Ic %-8g data beta %.1f  simulated Ic %.5g beta %.2f\n", deck,
                        kNpnBeta[i].x, data, ic, beta);
        }
        const double diodeMean = 100 * diodeSum / std::size(kDiodeForward);
        const double betaMean = 100 * betaSum / std::size(kNpnBeta);
        const double currentMean = 100 * currentSum / std::size(kNpnBeta);
        std::printf("[ road     ] %s simulated mean error: diode Vf %.3f %%, NPN beta %.3f %%, NPN Ic %.3f %%\n",
                    deck, diodeMean, betaMean, currentMean);
        // The gain is met at the simulated collector current, a little off the data
        // sheet's: a margin for the slope of the gain curve between the two.
        EXPECT_LE(diodeMean, diodeError + 0.05 + 0.02);
        EXPECT_LE(betaMean, betaError + 0.05 + 0.1);
        EXPECT_LE(currentMean, betaError + 0.05 + 0.1);
    }
}

#endif

}  // namespace
}  // namespace ob7::modelfit
