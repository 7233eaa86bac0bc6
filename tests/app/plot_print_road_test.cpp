// Printing a plot without a printer: Ctrl+P proposes a PDF named after the plot beside
// its deck (not the file printed into before), replaces a file only when the user says
// so, and the page carries the plot's header and labels a reader can read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/program_accelerators.h"
#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "platform/automation.h"
#include "platform/printing.h"
#include "plots/analysis_window.h"
#include "program_frame.h"
#include "ui/framework/print_services.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace plot_print {

constexpr int kCmdOpen = 57601, kCmdFilePrint = 57607;

struct PlotPrintRoad : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7plotprint"); }
    // The print dialog's answer: the file it proposed kept, and remembered.
    void KeepProposal(std::string& proposed) {
        automation::QueuePrintDialogAnswer([&proposed](platform::PrintSettings& s) {
            proposed = s.outputFile;
            return true;
        });
    }
};


TEST_F(PlotPrintRoad, CtrlPProposesThePlotsOwnFileAndAsksBeforeReplacingIt) {
    if (platform::PrinterAvailable()) GTEST_SKIP() << "a printer is set up here: no file is proposed";
    const fs::path deck = folder / "rc.cir";
    std::ofstream(deck, std::ios::binary) << "RC low-pass\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 in out 1k\n"
                                             "C1 out 0 1u\n.TRAN 10u 10m\n.PLOT TRAN V(OUT)\n.END\n";
    automation::QueueFileDialogAnswer({deck.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    // The deck printed first, into its own PDF.
    std::string proposed;
    KeepProposal(proposed);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
    EXPECT_EQ(fs::path(proposed), folder / "rc.pdf");
    const std::string deckPdf = ReadAll(folder / "rc.pdf");
    ASSERT_EQ(deckPdf.substr(0, 5), "%PDF-");

    ASSERT_TRUE(frame.ExecuteCommand(17600));
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
    platform::Application::PumpMessages();
    CG2DFrame* plot = ActiveAnalysisWindow();
    ASSERT_NE(plot, nullptr);
    plot->Activate();
    platform::Application::PumpMessages();
    const fs::path plotPdf = folder / "rc Transient Analysis.pdf";
    KeepProposal(proposed);
    automation::SendKey(*plot->draw, 'P', platform::kCtrlDown);
    platform::Application::PumpMessages();
    EXPECT_EQ(fs::path(proposed), plotPdf);
    EXPECT_EQ(ReadAll(folder / "rc.pdf"), deckPdf);
    const std::string first = ReadAll(plotPdf);
    ASSERT_EQ(first.substr(0, 5), "%PDF-");
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    if (std::system("command -v gs >/dev/null 2>&1") == 0) {
        fs::create_directories(fs::current_path() / "png");
        const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -sOutputFile='" +
                                    (fs::current_path() / "png" / "plot_printed.png").string() + "' '" +
                                    plotPdf.string() + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    // Printed again: the user is asked; No keeps the file, Yes replaces it.
    fs::resize_file(plotPdf, 10);
    for (const int answer : {kButtonNo, kButtonYes}) {
        SCOPED_TRACE(answer);
        reports.texts.clear();
        reports.answer = answer;
        KeepProposal(proposed);
        automation::SendKey(*plot->draw, 'P', platform::kCtrlDown);
        platform::Application::PumpMessages();
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("rc Transient Analysis.pdf already exists."), std::string::npos)
            << reports.texts[0];
        EXPECT_EQ(fs::file_size(plotPdf) == 10, answer == kButtonNo);
    }
}

}  // namespace plot_print
