// The Run menu's fits, offscreen through the frame: Initialize and Optimize All fits
// every part of the file and writes the percent error report beside it; Esc ends that
// run with the report closed, and stops Optimize after its line search; a report that
// cannot be written is reported and nothing is fitted.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "modelfit/mdl_file.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_frame.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

class OptimizeAllTest : public test::ProgramFrameTest {
protected:
    void SetUp() override {
        ProgramFrameTest::SetUp();
        // Two diodes whose forward rows follow IS 2e-13, N 1.3, RS 0.4 and IS 1e-12, N 1.8, RS 2.
        MdlDocument doc;
        AddDiode(doc, "DA", 2e-13, 1.3, 0.4);
        AddDiode(doc, "DB", 1e-12, 1.8, 2);
        ASSERT_EQ(WriteMdlFile(doc, folder + "/TWO.MDL"), 0);
        platform::automation::QueueFileDialogAnswer({folder + "/TWO.MDL"});
        ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
        ASSERT_NE(frame.ActiveDocument(), nullptr);
    }
    static void AddDiode(MdlDocument& doc, const char* name, double is, double n, double rs) {
        ModelDataPart& part = doc.Parts.emplace_back(NewPart(kDiode, kNType));
        part.Texts[0] = name;
        part.PointCount[0] = 6;
        AllocateColumns(part);
        for (int i = 0; i < 6; ++i) {
            const double current = 1e-6 * std::pow(10.0, i);
            part.ColumnY[0][i] = current;
            part.ColumnX[0][i] = current * rs + n * 0.025864 * std::log(current / is + 1);
        }
    }
    double N(int part) {
        auto it = frame.ActiveDocument()->Document().Parts.begin();
        std::advance(it, part);
        return it->Params[FindParam(1, "N")];
    }
};

TEST_F(OptimizeAllTest, InitializeAndOptimizeAllFitsEveryPartAndWritesTheReport) {
    platform::CommandUI ui(kCommandInitializeOptimizeAll);
    frame.RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitializeOptimizeAll));
    // The shipped settings stop each fit once it is below 1 %: both parts moved from the
    // defaults, and the report gives each part's error.
    EXPECT_NE(N(0), 1);
    EXPECT_NE(N(1), 1);
    EXPECT_TRUE(frame.ActiveDocument()->Document().Modified);
    const std::string report = test::ReadText(folder + "/TWO.opt");
    EXPECT_EQ(report.rfind("Percent Error Analaysis For " + folder + "/TWO.MDL\n\n", 0), 0u) << report;
    for (const char* name : {"\nDA        ", "\nDB        "}) {
        const size_t at = report.find(name);
        ASSERT_NE(at, std::string::npos) << report;
        EXPECT_LT(std::stod(report.substr(at + 11, 7)), 1) << report;
    }
    EXPECT_NE(report.find("\nAverage   "), std::string::npos) << report;

    // Optimize All starts from the parameters reached.
    const double before = N(1);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimizeAll));
    EXPECT_NEAR(N(1), before, 0.05);
}

TEST_F(OptimizeAllTest, EscEndsTheRunAndTheReportIsClosedWithItsAverages) {
    // The run reads the Esc state once as it starts (clearing an earlier press); the
    // second press stops the first fit.
    platform::automation::PostKey(frame, platform::key::kEscape);
    platform::automation::PostKey(frame, platform::key::kEscape);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitializeOptimizeAll));
    const std::string report = test::ReadText(folder + "/TWO.opt");
    EXPECT_NE(report.find("\nDA        \n"), std::string::npos) << report;
    EXPECT_EQ(report.find("\nDB"), std::string::npos) << report;
    EXPECT_NE(report.find("\nAverage   "), std::string::npos) << report;
    EXPECT_EQ(N(1), 1);  // the second part was not reached
}

TEST_F(OptimizeAllTest, EscStopsOptimizeAfterItsLineSearchAndKeepsThePointReached) {
    ModelDataPart& part = *frame.ActiveDocument()->Document().CurrentPart;
    const double is = part.Params[FindParam(1, "IS")];
    platform::automation::PostKey(frame, platform::key::kEscape);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimize));
    // The first line search (along IS) ran; N, the second, was never reached.
    EXPECT_NE(part.Params[FindParam(1, "IS")], is);
    EXPECT_EQ(N(0), 1);
    // Without Esc the fit goes on to N.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimize));
    EXPECT_NE(N(0), 1);
}

TEST_F(OptimizeAllTest, AReportThatCannotBeWrittenIsReportedAndNothingIsFitted) {
    std::filesystem::create_directories(folder + "/TWO.opt");  // a folder in the report's place
    platform::automation::QueueMessageBoxAnswer(1);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitializeOptimizeAll));
    ASSERT_FALSE(platform::automation::MessageBoxTexts().empty());
    const std::string& text = platform::automation::MessageBoxTexts().back();
    EXPECT_EQ(text.rfind("Is a directory", 0), 0u) << text;
    EXPECT_NE(text.find("\nFile\t/"), std::string::npos) << text;
    EXPECT_EQ(N(0), 1);
}

}  // namespace
}  // namespace ob7::modelfit
