// Analysis/Transient of a deck whose model names a parameter the model type does not
// know: the analysis starts, and a timed notice tells the user that the numeric output
// holds the warning; a deck without warnings starts without it.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/circuit_analysis.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "program_frame.h"
#include "ui/framework/dialog_templates.h"

using namespace ob7;

namespace {

constexpr int kCmdTransient = 17600;  // Analysis/Transient

struct CompileWarningNotice : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7warnnotice", platform::Rect{0, 0, 900, 640}); }
    // The texts of the notices shown while the transient starts.
    std::vector<std::string> NoticesOfStart(const char* name, const std::string& model) {
        std::vector<std::string> notices;
        const std::string deck = "diode\r\nV1 A 0 1\r\nR1 A K 1K\r\nD1 K 0 DX\r\n.MODEL DX D (" + model +
                                 ")\r\n.TRAN 1U 10U\r\n.PLOT TRAN V(K)\r\n.END\r\n";
        EXPECT_NE(OpenDeck(name, deck), nullptr);
        platform::automation::QueueModalScript([&notices](platform::Dialog& d) {
            if (d.Template().id == 3890) {
                notices.push_back(d.ItemText(kIdNoticeText));
                EXPECT_TRUE(d.Grab().SavePng("png/compile_warning_notice.png"));
            }
            d.EndDialog(1);
            return 0;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kCmdTransient));
        platform::automation::ClearAnswers();  // no notice took its script
        EXPECT_NE(ActiveAnalysisWindow(), nullptr);
        EndCircuitAnalysis();
        return notices;
    }
};

TEST_F(CompileWarningNotice, AnUnknownModelParameterIsPointedOut) {
    EXPECT_EQ(NoticesOfStart("warned.cir", "IS=1E-14 NOSUCH=3"),
              std::vector<std::string>{"Check Numeric Output window for warnings."});
    EXPECT_TRUE(NoticesOfStart("clean.cir", "IS=1E-14").empty());
}

}  // namespace
