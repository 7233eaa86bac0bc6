// A plot prints across the page when its window is wider than tall, and along it when
// taller, until the user chooses an orientation: the choice then holds for every print.
// The other windows keep the printer's orientation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "platform/automation.h"
#include "platform/printing.h"
#include "plots/analysis_window.h"
#include "program_frame.h"
#include "ui/framework/print_services.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace plot_print_orientation {

constexpr int kCmdOpen = 57601, kCmdFilePrint = 57607, kCmdFilePreview = 57609, kCmdFilePrintSetup = 57606,
              kIdPreviewClose = 23;

// Width and height of the first page of a PDF the program wrote (its /MediaBox).
platform::Size PdfPageSize(const fs::path& pdf) {
    const std::string bytes = ReadAll(pdf);
    const size_t at = bytes.find("/MediaBox");
    if (at == std::string::npos) return {};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(bytes.c_str() + at, "/MediaBox [%lf %lf %lf %lf]", &x0, &y0, &x1, &y1) != 4) return {};
    return {static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

struct PlotPrintOrientation : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7printorient"); }
    // The RC deck opened and its transient run: the plot window, active.
    CG2DFrame* RunPlot() {
        const fs::path deck = folder / "rc.cir";
        std::ofstream(deck, std::ios::binary) << "RC low-pass\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 in out 1k\n"
                                                 "C1 out 0 1u\n.TRAN 10u 10m\n.PLOT TRAN V(OUT)\n.END\n";
        automation::QueueFileDialogAnswer({deck.string()});
        if (!frame.ExecuteCommand(kCmdOpen) || !frame.ExecuteCommand(17600) || !AnalysisLimitsDialog) return nullptr;
        automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
        CG2DFrame* plot = ActiveAnalysisWindow();
        if (plot) plot->Activate();
        platform::Application::PumpMessages();
        return plot;
    }
    // Ctrl+P on the window: the print dialog as the user sees it (its orientation), then
    // the user's answer (an orientation of their own when given) and the page printed.
    bool PrintWithCtrlP(platform::Window& window, const fs::path& pdf, bool& shownLandscape,
                        int chosen = -1) {
        bool asked = false;
        automation::QueuePrintDialogAnswer([&, chosen](platform::PrintSettings& s) {
            asked = true;
            shownLandscape = s.landscape;
            if (chosen >= 0) s.landscape = chosen != 0;
            s.outputFile = pdf.string();
            s.printer.clear();
            return true;
        });
        automation::SendKey(window, 'P', platform::kCtrlDown);
        platform::Application::PumpMessages();
        return asked;
    }
};

TEST_F(PlotPrintOrientation, AWidePlotPrintsAcrossThePageUntilTheUserChoosesAnOrientation) {
    CG2DFrame* plot = RunPlot();
    ASSERT_NE(plot, nullptr);
    const platform::Rect shown = plot->draw->ClientRect();
    ASSERT_GT(shown.Width(), shown.Height());
    bool landscape = false;
    ASSERT_TRUE(PrintWithCtrlP(*plot->draw, folder / "wide.pdf", landscape));
    EXPECT_TRUE(landscape);
    const platform::Size wide = PdfPageSize(folder / "wide.pdf");
    EXPECT_GT(wide.cx, wide.cy);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    // The deck's window keeps the printer's orientation.
    for (platform::MdiChildFrame* child : frame.Children())
        if (child != plot) child->Activate();
    platform::Application::PumpMessages();
    ASSERT_NE(frame.ActiveChild(), plot);
    automation::QueuePrintDialogAnswer([&landscape](platform::PrintSettings& s) {
        landscape = s.landscape;
        return false;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
    EXPECT_FALSE(landscape);

    // The user turns the page in the print dialog: the plot prints along it from then on.
    plot->Activate();
    platform::Application::PumpMessages();
    ASSERT_TRUE(PrintWithCtrlP(*plot->draw, folder / "chosen.pdf", landscape, 0));
    const platform::Size chosen = PdfPageSize(folder / "chosen.pdf");
    EXPECT_LT(chosen.cx, chosen.cy);
    ASSERT_TRUE(PrintWithCtrlP(*plot->draw, folder / "again.pdf", landscape));
    EXPECT_FALSE(landscape);
}

TEST_F(PlotPrintOrientation, ATallPlotPrintsAlongThePageAndThePreviewShowsTheSheetOfEach) {
    CG2DFrame* plot = RunPlot();
    ASSERT_NE(plot, nullptr);
    // The preview of the wide window shows a sheet wider than tall.
    platform::Rect sheet;
    automation::QueueModalScript([&sheet](platform::Dialog& d) {
        sheet = d.ItemRect(kPreviewArea);
        EXPECT_TRUE(d.Grab().SavePng("png/plot_preview_landscape.png"));
        return kIdPreviewClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_GT(sheet.Width(), sheet.Height());

    // The user drags the window narrow and tall.
    plot->Move(platform::Rect{0, 0, 300, 600});
    platform::Application::PumpMessages();
    const platform::Rect shown = plot->draw->ClientRect();
    ASSERT_LT(shown.Width(), shown.Height());
    automation::QueueModalScript([&sheet](platform::Dialog& d) {
        sheet = d.ItemRect(kPreviewArea);
        return kIdPreviewClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_LT(sheet.Width(), sheet.Height());
    bool landscape = true;
    ASSERT_TRUE(PrintWithCtrlP(*plot->draw, folder / "tall.pdf", landscape));
    EXPECT_FALSE(landscape);
    const platform::Size tall = PdfPageSize(folder / "tall.pdf");
    EXPECT_LT(tall.cx, tall.cy);
}

TEST_F(PlotPrintOrientation, AnOrientationConfirmedInPrintSetupHoldsForTheWidePlot) {
    CG2DFrame* plot = RunPlot();
    ASSERT_NE(plot, nullptr);
    // File/Print Setup shows the printer's orientation; the user keeps it and presses OK.
    automation::QueuePrintDialogAnswer([](platform::PrintSettings&) { return true; });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrintSetup));
    bool landscape = true;
    ASSERT_TRUE(PrintWithCtrlP(*plot->draw, folder / "setup.pdf", landscape));
    EXPECT_FALSE(landscape);
    const platform::Size page = PdfPageSize(folder / "setup.pdf");
    EXPECT_LT(page.cx, page.cy);
}

}  // namespace plot_print_orientation
