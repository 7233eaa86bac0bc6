// Printing schematics as a user does: File/Print and File/Print Preview of the main frame
// on a schematic window, with no printer: the print dialog sends the pages to a PDF file
// (or to one picture a sheet). A page prints as columns and rows of sheets at the print
// scale; the preview dialog sets that scale and shows the sheets.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/printing.h"
#include "schematic/schematic_view.h"
#include "app/default_properties.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "schematic_frame.h"
#include "ui/framework/title_block.h"
#include "ui/framework/print_services.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace schematic_printing {
namespace {

constexpr int kCmdFilePrint = 57607, kCmdFilePreview = 57609;
constexpr int kIdScale = 10, kIdAuto = 150, kIdUser = 151, kIdNext = 152, kIdPrior = 153, kIdPageCombo = 12512;

// The pages of a PDF file (0 when it is none).
int PdfPages(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.rfind("%PDF-", 0) != 0) return 0;
    int pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The PDF's pages as pictures under png/ for looking at (Ghostscript, where installed).
void RenderPdf(const fs::path& pdf, const std::string& stem) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) return;
    fs::create_directories(fs::current_path() / "png");
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r100 -sOutputFile='" +
                                (fs::current_path() / "png" / (stem + "-%d.png")).string() + "' '" + pdf.string() +
                                "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The print dialog's answer: the pages go to this file.
void PrintInto(const fs::path& file) {
    automation::QueuePrintDialogAnswer([file](platform::PrintSettings& s) {
        s.outputFile = file.string();
        s.printer.clear();
        return true;
    });
}

// Whether the row of the picture holds ink (a pixel not near white) between the columns.
bool InkBetween(const platform::Image& image, int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
        const platform::Color c = image.Pixel(x, y);
        if (platform::RedOf(c) < 180 || platform::GreenOf(c) < 180 || platform::BlueOf(c) < 180) return true;
    }
    return false;
}

struct SchematicPrinting : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7schemprint");
        frame.Show(true);
        PrinterChoice = platform::PrintSettings{};
    }
    void TearDown() override {
        PrinterChoice = platform::PrintSettings{};
        SchematicFrame::TearDown();
    }
    CCirDraw* OpenSample(const char* name, CMDIFrame** window = nullptr) {
        const fs::path from = fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / name;
        fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing);
        CMDIFrame* opened = OpenWithFileOpen(folder / name);
        if (window) *window = opened;
        return opened ? dynamic_cast<CCirDraw*>(opened->draw) : nullptr;
    }
    // One horizontal wire across the page from grid (10, 20) to (x, 20), and one short
    // wire down at its right end so that the page is `y` grid steps high.
    CCirDraw* OpenWireAcross(int32_t x, int32_t y) {
        return SaveAndOpen("wide.cir", [&](CircuitDocument& doc) {
            doc.pages.emplace_back();
            doc.pages.back().name = "Page 1";
            for (auto [x1, y1, x2, y2] : {std::array<int32_t, 4>{10, 20, x, 20}, std::array<int32_t, 4>{x, 20, x, y}}) {
                auto wire = std::make_unique<CircuitObject>();
                wire->kind = OK_WIRE;
                wire->coords[0] = x1, wire->coords[1] = y1, wire->coords[2] = x2, wire->coords[3] = y2;
                doc.objects.push_back(std::move(wire));
            }
        });
    }
};

}  // namespace

// File/Print of every sample schematic through the main frame: one PDF page for each sheet
// of each page at 100%, and as many pictures as pages, each looked at.
TEST_F(SchematicPrinting, EverySamplePrintsItsPagesIntoAPdf) {
    for (const char* name : {"rc_filter.cir", "bjt_amplifier.cir", "diode_rectifier.cir", "cmos_inverters.cir",
                             "mixed_signal.cir", "two_pages.cir", "macro_subckt.cir"}) {
        SCOPED_TRACE(name);
        CCirDraw* view = OpenSample(name);
        ASSERT_NE(view, nullptr);
        const platform::PageGeometry sheet = platform::QueryPageGeometry([&] {
            platform::PrintSettings s;
            s.outputFile = (folder / "probe.pdf").string();
            return s;
        }());
        int sheets = 0;
        for (int page = 0; page < static_cast<int>(view->document->pages.size()); ++page)
            sheets += view->PageSheets(page, sheet).Count();
        EXPECT_GE(sheets, static_cast<int>(view->document->pages.size()));
        const fs::path pdf = folder / (fs::path(name).stem().string() + ".pdf");
        PrintInto(pdf);
        ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
        platform::Application::PumpMessages();
        EXPECT_EQ(PdfPages(pdf), sheets);
        RenderPdf(pdf, "schematic_print_" + fs::path(name).stem().string());
        for (platform::MdiChildFrame* window : frame.Children()) window->Destroy();
        platform::Application::PumpMessages();
    }
    // Nothing failed to print (a sample's macro may note its components' import).
    for (const std::string& text : reports.texts) EXPECT_EQ(text.find("print"), std::string::npos) << text;
}

// With no printer, the print dialog proposes a PDF named after the circuit beside it;
// taking the proposal prints there.
TEST_F(SchematicPrinting, WithoutAPrinterTheDialogProposesAPdfBesideTheCircuit) {
    if (platform::PrinterAvailable()) GTEST_SKIP() << "a printer is installed";
    CCirDraw* view = OpenSample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    std::string proposed;
    automation::QueuePrintDialogAnswer([&](platform::PrintSettings& s) {
        proposed = s.outputFile;
        return true;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
    platform::Application::PumpMessages();
    EXPECT_EQ(fs::path(proposed), folder / "rc_filter.pdf");
    EXPECT_EQ(PdfPages(folder / "rc_filter.pdf"), 1);
}

// A page one and a half sheets wide at 100% prints two sheets, left then right: the wire
// runs off the first sheet's right edge and ends on the second. At 50% it fits on one,
// and Auto always fits the largest page on one sheet.
TEST_F(SchematicPrinting, AWidePageTilesLeftThenRightAndTheScaleDecidesTheSheets) {
    const fs::path probe = folder / "probe.pdf";
    platform::PrintSettings pdfOut;
    pdfOut.outputFile = probe.string();
    const platform::PageGeometry sheet = platform::QueryPageGeometry(pdfOut);
    ASSERT_GT(sheet.dpi, 0);
    // The printable width in screen pixels (8 to a grid step at 100%), one and a half times.
    const double inches = static_cast<double>(sheet.printable.cx) / sheet.dpi;
    const int32_t right = static_cast<int32_t>(1.5 * inches * ScreenPixelsPerInch / 8);
    const int32_t bottom = static_cast<int32_t>(0.5 * sheet.printable.cy / sheet.dpi * ScreenPixelsPerInch / 8);
    CCirDraw* view = OpenWireAcross(right, bottom);
    ASSERT_NE(view, nullptr);

    // 100%: two sheets as pictures.
    const fs::path picture = folder / "tile.png";
    PrintInto(picture);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
    platform::Application::PumpMessages();
    const platform::Image left = platform::Image::Load((folder / "tile.png").string());
    const platform::Image second = platform::Image::Load((folder / "tile-2.png").string());
    ASSERT_FALSE(left.IsNull());
    ASSERT_FALSE(second.IsNull());
    EXPECT_FALSE(fs::exists(folder / "tile-3.png"));
    const int w = left.Width();
    // The wire's row: 20 grid steps down, at 150 dpi.
    const int row = static_cast<int>(std::lround(20 * 8.0 / ScreenPixelsPerInch * 150));
    auto wireAt = [&](const platform::Image& image, int x0, int x1) {
        for (int dy = -2; dy <= 2; ++dy)
            if (InkBetween(image, row + dy, x0, x1)) return true;
        return false;
    };
    EXPECT_TRUE(wireAt(left, w - 20, w - 2));    // runs on over the first sheet's right edge
    EXPECT_TRUE(wireAt(second, 2, 20));           // and goes on from the second's left edge
    EXPECT_FALSE(wireAt(second, w * 3 / 4, w - 2));  // ending halfway across it

    // 50% through the preview: one sheet.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, kIdUser);
        d.SetEditSel(kIdScale, 0, -1);
        automation::SendTextToItem(d, kIdScale, "50");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), 2.0);
    EXPECT_TRUE(view->document->modified);
    const fs::path half = folder / "half.pdf";
    PrintInto(half);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
    EXPECT_EQ(PdfPages(half), 1);
    RenderPdf(half, "schematic_print_half");

    // 25%, then Auto at 100%: -1, and one sheet.
    view->SetPrintScaleSetting(4.0);
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdScale), "25");
        d.SetEditSel(kIdScale, 0, -1);
        automation::SendTextToItem(d, kIdScale, "100");
        automation::ClickItem(d, kIdAuto);
        EXPECT_FALSE(d.IsItemEnabled(kIdScale));
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), -1.0);
    const fs::path fitted = folder / "auto.pdf";
    PrintInto(fitted);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePrint));
    EXPECT_EQ(PdfPages(fitted), 1);
}

// The preview: Auto or User as the scale is, the percentage in the edit, pages stepped with
// Next and Prior, a percentage outside 1..600 refused (said only for User), and Cancel
// putting back the scale it opened with.
TEST_F(SchematicPrinting, PreviewSetsTheScaleAndCancelPutsItBack) {
    CCirDraw* view = OpenSample("two_pages.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->document->pages.size(), 2u);
    PrinterChoice.outputFile = (folder / "preview.pdf").string();  // a PDF sheet needs no printer
    view->SetPrintScaleSetting(1.0);
    view->document->modified = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Template().caption, "Print Preview");
        EXPECT_EQ(d.IsButtonChecked(kIdUser), 1);
        EXPECT_EQ(d.ItemText(kIdScale), "100");
        EXPECT_TRUE(d.IsItemEnabled(kIdScale));
        EXPECT_EQ(d.ItemCount(kIdPageCombo), 2);
        EXPECT_FALSE(d.IsItemEnabled(kIdPrior));
        EXPECT_TRUE(d.IsItemEnabled(kIdNext));
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "schematic_print_preview.png").string()));
        automation::ClickItem(d, kIdNext);
        EXPECT_EQ(d.CurSel(kIdPageCombo), 1);
        EXPECT_FALSE(d.IsItemEnabled(kIdNext));
        EXPECT_TRUE(d.IsItemEnabled(kIdPrior));
        // 601 with User: refused and said.
        d.SetEditSel(kIdScale, 0, -1);
        automation::SendTextToItem(d, kIdScale, "601");
        automation::ClickItem(d, 1);
        EXPECT_EQ(reports.texts.size(), 1u);
        EXPECT_TRUE(d.IsModalRunning());
        EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), 1.0);
        // 0 with Auto: refused without a word, Auto keeping its magnitude.
        d.SetEditSel(kIdScale, 0, -1);
        automation::SendTextToItem(d, kIdScale, "0");
        automation::ClickItem(d, kIdAuto);
        EXPECT_EQ(reports.texts.size(), 1u);
        EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), -1.0);
        EXPECT_FALSE(d.IsItemEnabled(kIdScale));
        automation::ClickItem(d, kIdUser);
        d.SetEditSel(kIdScale, 0, -1);
        automation::SendTextToItem(d, kIdScale, "200");
        automation::ClickItem(d, kIdAuto);
        automation::ClickItem(d, kIdUser);
        EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), 0.5);
        automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), 1.0);
    EXPECT_FALSE(view->document->modified);
    ASSERT_EQ(reports.texts.size(), 1u) << reports.texts.back();
    EXPECT_EQ(reports.texts[0], "14091: Scale Range Must be in the range of 1 to 600.\n");

    // OK after only paging: nothing changed, the circuit stays unmodified.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, kIdNext);
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_FALSE(view->document->modified);
}

// The preview of the amplifier at 50%: the page as it prints on one sheet, looked at.
TEST_F(SchematicPrinting, PreviewPicturesTheSheetsOfAPage) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    PrinterChoice.outputFile = (folder / "preview.pdf").string();
    view->SetPrintScaleSetting(0.5);  // 200%: the page spreads over several sheets
    automation::QueueModalScript([&](platform::Dialog& d) {
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "schematic_print_preview_tiles.png").string()));
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_DOUBLE_EQ(view->PrintScaleSetting(), 0.5);
}

// With no printer and nothing printed yet, the preview still pictures the page on the sheet
// of the PDF that printing would write, and Auto names the scale it computed.
TEST_F(SchematicPrinting, WithoutAPrinterThePreviewStillShowsThePage) {
    if (platform::PrinterAvailable()) GTEST_SKIP() << "a printer is installed";
    CCirDraw* view = OpenSample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PrinterChoice.outputFile.empty());
    int inked = 0;
    std::string autoPercent;
    automation::QueueModalScript([&](platform::Dialog& d) {
        automation::ClickItem(d, kIdAuto);
        platform::Application::PumpMessages();
        const platform::Image image = d.Grab();
        const platform::Rect area = d.ItemRect(160);
        for (int y = area.top + 4; y < area.bottom - 4; y += 2) inked += InkBetween(image, y, area.left + 4, area.right - 4);
        autoPercent = d.ItemText(101);
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(image.SavePng((fs::current_path() / "png" / "schematic_print_preview_no_printer.png").string()));
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFilePreview));
    EXPECT_GT(inked, 10);
    EXPECT_FALSE(autoPercent.empty());
    EXPECT_TRUE(PrinterChoice.outputFile.empty());
}

namespace {

struct NewSchematicPrinting : SchematicEditor {
    void SetUp() override {
        SchematicEditor::SetUp();
        savedTitle = PrinterSettings.title;
        PrinterChoice = platform::PrintSettings{};
    }
    void TearDown() override {
        PrinterSettings.title = savedTitle;
        PrinterChoice = platform::PrintSettings{};
        SchematicEditor::TearDown();
    }
    TitleBlockSettings savedTitle;
};

}  // namespace

// The title block set in Default Properties For New Circuits goes on the next new
// schematic: its fields, border and block are printed on the sheet. A text still
// selected from its placing prints in its own colour.
TEST_F(NewSchematicPrinting, NewSchematicTakesTheDefaultTitleBlock) {
    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = static_cast<CPreferencesDefaultSheet&>(d);
        platform::Application::PumpMessages();
        sheet.schematics.sheet.SetActivePage(1);  // Title Block, after Color/Font
        platform::Application::PumpMessages();
        TitleBlockPage& page = sheet.titleBlock;
        page.SetItemText(12802, "AMPLIFIER");
        page.SetItemText(12804, "Rev B $nameext");
        automation::ClickItem(page, 12807);  // Border
        automation::ClickItem(page, 12808);  // Title Block
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(18419);  // Options/Default Properties For New Circuits...
    ASSERT_NE(NewSchematic(), nullptr);
    const CircuitTitleBlock& title = view->document->titleBlock;
    EXPECT_EQ(title.fields[0], "AMPLIFIER");
    EXPECT_EQ(title.fields[2], "Rev B $nameext");
    EXPECT_EQ(title.border, 1);
    EXPECT_EQ(title.show, 1);

    ASSERT_TRUE(view->ExecuteCommand(kModeText));
    automation::QueueModalScript([](platform::Dialog& d) {
        TextSheetPage(d).SetItemText(10, "IN");
        automation::ClickItem(d, 1);
        return 1;
    });
    Click(30, 20);
    ASSERT_EQ(view->CountSelected(3), 1);  // the new text stays selected
    const fs::path sheetPicture = folder / "new.png";
    PrintInto(sheetPicture);
    Menu(kCmdFilePrint);
    const platform::Image printed = platform::Image::Load(sheetPicture.string());
    ASSERT_FALSE(printed.IsNull());
    fs::create_directories("png");
    fs::copy_file(sheetPicture, fs::current_path() / "png" / "new_schematic_title_block.png",
                  fs::copy_options::overwrite_existing);
    // Ink along the sheet's right edge (the border) and in its bottom-right corner (the
    // block with its rules and texts).
    const int w = printed.Width(), h = printed.Height();
    const auto inked = [&](int x0, int y0, int x1, int y1) {
        int rows = 0;
        for (int y = y0; y < y1; ++y) rows += InkBetween(printed, y, x0, x1);
        return rows;
    };
    EXPECT_EQ(inked(w - w / 20, h / 4, w, h / 2), h / 2 - h / 4);
    EXPECT_GT(inked(w / 2, h * 9 / 10, w - w / 40, h - h / 100), h / 20);
    // The text in its own dark red, nothing in the bright red of the selection.
    int bright = 0, dark = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const platform::Color c = printed.Pixel(x, y);
            const bool red = platform::GreenOf(c) < 80 && platform::BlueOf(c) < 80;
            bright += red && platform::RedOf(c) > 200;
            dark += red && platform::RedOf(c) > 60 && platform::RedOf(c) < 180;
        }
    EXPECT_EQ(bright, 0);
    EXPECT_GT(dark, 20);
}

// Ten resistors drawn in a row on a new schematic, wider than a sheet at 100%: File/Print
// puts the whole drawing on one sheet, shrunk to fit, where 100% cuts it across two.
TEST_F(NewSchematicPrinting, ANewDrawingWiderThanASheetPrintsWholeOnOne) {
    ASSERT_NE(NewSchematic(), nullptr);
    for (int i = 0; i < 10; ++i) PlaceAt("Resistor", 8 + 12 * i, 20);
    int parts = 0;
    for (const auto& object : view->document->objects) parts += object->kind == OK_COMPONENT;
    ASSERT_EQ(parts, 10);
    const fs::path whole = folder / "whole.pdf";
    PrintInto(whole);
    Menu(kCmdFilePrint);
    EXPECT_EQ(PdfPages(whole), 1);
    RenderPdf(whole, "schematic_print_new_drawing");
    // The drawing is wider than a sheet: at 100% it takes two.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, kIdUser);
        d.SetEditSel(kIdScale, 0, -1);
        automation::SendTextToItem(d, kIdScale, "100");
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kCmdFilePreview);
    const fs::path cut = folder / "cut.pdf";
    PrintInto(cut);
    Menu(kCmdFilePrint);
    EXPECT_EQ(PdfPages(cut), 2);
}

}  // namespace schematic_printing
