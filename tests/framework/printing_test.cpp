/*
 * Checks the print path from choosing a printer and page range, through preview and scaling
 * arithmetic, to a finished PDF. PrinterChoice is the state shared by these steps: the dialogs
 * write to it and the preview and print job read it, so the cases that change it put it back.
 * Naming an output file in it replaces a real printer, which lets the tests run on machines
 * without one. Queued callbacks stand for the user in the print dialog, returning true for OK and
 * false for Cancel.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "framework_fixture.h"
#include "platform/automation.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace automation = platform::automation;

TEST(Printing, PageRangeSelectionZeroStartAndBatchRuns) {
    MainFrame();
    int from = 0, to = 0;
    automation::QueuePrintDialogAnswer([](platform::PrintSettings& s) {
        s.selection = true;
        return true;
    });
    EXPECT_TRUE(RunPrintRangeDialog(nullptr, from, to, 4));
    // Printing the selection is passed on as the range 1 to -1, so callers must treat a last page
    // of -1 as a marker and not as a page number.
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, -1);
    automation::QueuePrintDialogAnswer([](platform::PrintSettings& s) {
        EXPECT_EQ(s.maxPage, 4);
        // A start page of 0 is accepted from the dialog but raised to 1 in the result.
        s.fromPage = 0;
        s.toPage = 3;
        s.landscape = true;
        return true;
    });
    EXPECT_TRUE(RunPrintRangeDialog(nullptr, from, to, 4));
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 3);
    // Settings other than the range are kept in PrinterChoice for the job that follows.
    EXPECT_TRUE(PrinterChoice.landscape);
    automation::QueuePrintDialogAnswer([](platform::PrintSettings&) { return false; });
    EXPECT_FALSE(RunPrintRangeDialog(nullptr, from, to, 4));

    Shell.batchMode = 1;  // no dialog: the whole range
    // The range becomes 1 to the given maximum, here 7, without consuming any answer.
    EXPECT_TRUE(RunPrintRangeDialog(nullptr, from, to, 7));
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 7);
    EXPECT_EQ(automation::PendingAnswers(), 0);
    Shell = ShellState{};
    PrinterChoice = platform::PrintSettings{};
}

TEST(Printing, PreviewAndSnapshotGeometry) {
    // A letter page at 300 dpi with quarter-inch margins in a 200 x 260 preview.
    platform::Rect r = PreviewPageRect({2550, 3300}, {75, 75}, 300, 200, 260, true);
    // The page stays 5 pixels from the top, right and bottom: 255 = 260 - 5 and 195 = 200 - 5. The
    // last argument only matters on the left here, where the edge is 22 with it and 5 without.
    EXPECT_EQ(r, (platform::Rect{22, 5, 195, 255}));
    r = PreviewPageRect({2550, 3300}, {75, 75}, 300, 200, 260, false);
    EXPECT_EQ(r.left, 5);

    double sx, sy;
    // 300 / 96 gives 3.125, but 800 x 3.125 = 2500 exceeds the 2400 available, so the scale drops
    // to 2400 / 800 = 3. Both axes share it to keep the picture's shape.
    SnapshotScale(800, 600, 96, 300, {2400, 3150}, sx, sy);  // too wide at 3.125: fitted
    EXPECT_DOUBLE_EQ(sx, 3.0);
    EXPECT_DOUBLE_EQ(sy, 3.0);
    // The resolution ratio alone would be 96 / 300 = 0.32.
    SnapshotScale(100, 100, 300, 96, {2400, 3150}, sx, sy);  // a finer screen: still at least 1
    EXPECT_GE(sx, 1.0);
    EXPECT_DOUBLE_EQ(sx, sy);
    // The lower limit of 1 gives way to fitting the page: 2000 pixels in a height of 1000 need
    // 0.5, and the width follows although it would fit.
    SnapshotScale(100, 2000, 96, 96, {1000, 1000}, sx, sy);
    EXPECT_DOUBLE_EQ(sy, 0.5);
    EXPECT_DOUBLE_EQ(sx, 0.5);
}

TEST(Printing, PreviewAreaTakesTheSheetsShapeUnderTheButtons) {
    MainFrame();
    using platform::ControlKind;
    platform::DialogTemplate tmpl{9002, "Preview", {300, 260}, {
        {ControlKind::PushButton, kCmdPrintSetup, "Setup...", platform::Rect{4, 4, 54, 18}},
        {ControlKind::Static, kPreviewArea, "", platform::Rect{4, 24, 40, 60}},
    }};
    platform::PrintSettings saved = PrinterChoice;
    PrinterChoice.outputFile = "/tmp/ob7_preview.pdf";  // a PDF sheet needs no printer
    PrinterChoice.landscape = false;
    platform::Size sheet = platform::QueryPageGeometry(PrinterChoice).physical;
    ASSERT_GT(sheet.cx, 0);
    CDialog2 dialog(tmpl);
    platform::Rect area, client;
    int b = 0;
    // The rectangles are copied out while the dialog is open, and the checks run after it has
    // closed.
    automation::QueueModalScript([&](platform::Dialog& d) {
        LayoutPrintPreview(d, false);
        area = d.ItemRect(kPreviewArea);
        client = d.ClientRect();
        b = d.ItemRect(kCmdPrintSetup).bottom;
        return 1;
    });
    dialog.DoModal();
    PrinterChoice = saved;
    // The sheet's proportions, as large as the free area allows, centred in it.
    int width = client.Width() - 2 * b - 8, height = client.Height() - b - 14;
    // The tolerance absorbs the rounding of the sides to whole pixels.
    EXPECT_NEAR(area.Width() / static_cast<double>(area.Height()), sheet.cx / static_cast<double>(sheet.cy), 0.02);
    // At least one side must fill the free space; otherwise the sheet could have been drawn
    // larger.
    EXPECT_TRUE(area.Width() == width || area.Height() == height) << area.Width() << "x" << area.Height();
    EXPECT_EQ(area.top, (height - area.Height()) / 2 + b + 4);
    EXPECT_EQ(area.left, (width - area.Width()) / 2 + b + 4);
    EXPECT_GT(area.top, b);  // below the buttons
}

TEST(Printing, DefaultPrinterOrOneChosenInTheDialog) {
    MainFrame();
    platform::PrintSettings saved = PrinterChoice;
    PrinterChoice = {};
    PrinterChoice.outputFile = "/tmp/ob7_default.pdf";
    EXPECT_TRUE(QueryDefaultPrinter(nullptr));
    PrinterChoice.outputFile.clear();
    Shell.batchMode = 1;  // no dialog in a batch run
    // Without a dialog the answer depends only on whether the machine has a printer, so the
    // expected value is asked for and not fixed.
    EXPECT_EQ(QueryDefaultPrinter(nullptr), platform::PrinterAvailable());
    Shell.batchMode = 0;
    // The dialog is checked only on machines without a printer, where the search for a default one
    // fails and the user has to choose.
    if (!platform::PrinterAvailable()) {
        // Cancel finds no printer; the dialog may choose the PDF output.
        automation::QueuePrintDialogAnswer([](platform::PrintSettings&) { return false; });
        EXPECT_FALSE(QueryDefaultPrinter(nullptr));
        automation::QueuePrintDialogAnswer([](platform::PrintSettings& s) {
            s.outputFile = "/tmp/ob7_chosen.pdf";
            return true;
        });
        EXPECT_TRUE(QueryDefaultPrinter(nullptr));
        EXPECT_EQ(PrinterChoice.outputFile, "/tmp/ob7_chosen.pdf");
    }
    PrinterChoice = saved;
}

TEST(Printing, PageFrameOutlinesTheDrawingRectangle) {
    CreateProgramPalette();
    CreateColourSlots();
    struct View : CDraw {
        void OnDocumentChanged() override {}
    } view;
    platform::Image page(40, 30);
    platform::DrawContext dc(page);
    CDrawContext context(&dc);
    // The target is an image, so the printer technology is set by hand to get the printing
    // behaviour.
    context.technology = platform::DeviceKind::Printer;
    platform::Rect region{5, 5, 35, 25};
    // The view holds a pointer to this local, which must stay alive until the frame is drawn.
    view.printRegion = &region;
    DrawPageFrame(view, context, true);
    // The region is 5,5 to 35,25, so x = 5 lies on its left edge and y = 5 on its top edge. The
    // last two pixels lie inside and outside it and must stay white.
    EXPECT_EQ(page.Pixel(5, 10), platform::Rgb(0, 0, 0));
    EXPECT_EQ(page.Pixel(20, 5), platform::Rgb(0, 0, 0));
    EXPECT_EQ(page.Pixel(20, 15), platform::Rgb(255, 255, 255));  // hollow inside
    EXPECT_EQ(page.Pixel(2, 2), platform::Rgb(255, 255, 255));
}

TEST(Printing, SnapshotOfAViewToPdf) {
    platform::FrameWindow& main = MainFrame();
    TextFrame f;
    ASSERT_TRUE(f.Open(main, "/tmp/print.ckt", "* printed\r\nR1 1 0 1k\r\n"));
    f.Activate();
    // The process id keeps test processes running side by side from writing the same file.
    std::string pdf = (std::filesystem::temp_directory_path() / ("ob7_snapshot_" + std::to_string(::getpid()) + ".pdf")).string();
    std::filesystem::remove(pdf);
    PrinterChoice.outputFile = pdf;
    EXPECT_TRUE(PrintWindowSnapshot(f.view));
    EXPECT_TRUE(f.view.IsEnabled());  // enabled again after the job
    EXPECT_EQ(CurrentDialog, nullptr);
    std::ifstream in(pdf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A missing or empty file stops the test here, before its header is examined.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The character after "Page" must not be an s, so the "/Pages" tree node is not counted;
    // exactly one match means a single page.
    std::regex page("/Type\\s*/Page[^s]");
    EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()), 1);
    PrinterChoice = platform::PrintSettings{};
    f.Destroy();
    std::filesystem::remove(pdf);
}
