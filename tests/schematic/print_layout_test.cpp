// The print layout of an analysis as a user works it: File/Print Preview during a run
// opens "Printer Preview" with the circuit's pages and its plot window, which share one
// sheet. The list picks what is printed, Tile lays it out, the mouse moves, resizes and
// restacks the items, Print sends the sheet to a PDF (pages turned into pictures here).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "analysis_road.h"
#include "analysis_ui/monte_carlo_options_dialog.h"
#include "app/circuit_analysis.h"
#include "circuit/document_files.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/printing.h"
#include "plots/histogram_sheet.h"
#include "plots/histogram_window.h"
#include "plots/surface_window.h"
#include "schematic/schematic_view.h"
#include "ui/framework/print_layout.h"
#include "ui/framework/print_services.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace print_layout {
namespace {

constexpr int kCmdOpen = 57601, kCmdPreview = 57609;
constexpr int kIdList = 155, kIdAll = 158, kIdTile = 57651, kIdClose = 23, kIdPrint = 57607, kIdAutoTile = 150,
              kIdBlackBorder = 157, kIdArea = 160;

int PdfPages(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.rfind("%PDF-", 0) != 0) return 0;
    int pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The PDF's first page as a picture (Ghostscript), null when it cannot be made.
platform::Image RenderFirstPage(const fs::path& pdf, const std::string& stem) {
    if (std::system("command -v gs >/dev/null 2>&1") != 0) return {};
    fs::create_directories(fs::current_path() / "png");
    const fs::path png = fs::current_path() / "png" / (stem + ".png");
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -dFirstPage=1 -dLastPage=1 -sDEVICE=png16m -r60 "
                                "-sOutputFile='" + png.string() + "' '" + pdf.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return platform::Image::Load(png.string());
}

bool Dark(platform::Color c) { return platform::RedOf(c) + platform::GreenOf(c) + platform::BlueOf(c) < 3 * 100; }

struct PrintLayoutRoad : SchematicAnalysisRoad {
    void SetUp() override {
        SchematicAnalysisRoad::SetUp();
        PrinterChoice = platform::PrintSettings{};
    }
    void TearDown() override {
        PrinterChoice = platform::PrintSettings{};
        SchematicAnalysisRoad::TearDown();
    }
    // Opens a sample with File/Open and runs its transient from the Analysis menu; the
    // analysis stays open.
    CCirDraw* OpenAndRun(const char* name) {
        const fs::path from = fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / name;
        fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing);
        return OpenPathAndRun(folder / name);
    }
    CCirDraw* OpenPathAndRun(const fs::path& path) {
        automation::QueueFileDialogAnswer({path.string()});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdOpen));
        platform::Application::PumpMessages();
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        CCirDraw* view = child ? dynamic_cast<CCirDraw*>(child->draw) : nullptr;
        if (!view) return nullptr;
        EXPECT_TRUE(frame.ExecuteCommand(17600));
        CG2DFrame* window = ActiveAnalysisWindow();
        EXPECT_NE(window, nullptr);
        if (!window) return nullptr;
        EXPECT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        return view;
    }
    // The pixel point of a fraction of the sheet in the preview area.
    static platform::Point At(const PrintLayoutItem& item, double fx, double fy) {
        const platform::Rect& r = item.pixels;
        return {r.left + static_cast<int>(fx * r.Width()), r.top + static_cast<int>(fy * r.Height())};
    }
};

void ExpectPlace(const PrintLayoutItem& item, double l, double t, double r, double b) {
    EXPECT_NEAR(item.place[0], l, 1e-9);
    EXPECT_NEAR(item.place[1], t, 1e-9);
    EXPECT_NEAR(item.place[2], r, 1e-9);
    EXPECT_NEAR(item.place[3], b, 1e-9);
}

}  // namespace

// Two pages and the transient plot: the plot's window is on the sheet at first, alone and
// whole; All and Tile stack the three in one column; a handle drag cannot make an item
// narrower than 0.02 of the sheet; a drag moves an item; a right click puts an item on top
// of the stack; Black Border is kept with the circuit; Print makes one PDF page with the
// three items in their thirds, framed in black.
TEST_F(PrintLayoutRoad, PagesAndPlotShareOneSheetTiledMovedAndPrinted) {
    CCirDraw* view = OpenAndRun("two_pages.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->document->pages.size(), 2u);
    const fs::path pdf = folder / "layout.pdf";
    PrinterChoice.outputFile = pdf.string();  // the preview's sheet; no printer is needed
    view->document->modified = false;
    bool ran = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        ran = true;
        EXPECT_EQ(d.Template().caption, "Printer Preview");
        // It fills the work area below its caption, which stays on the screen.
        const platform::Rect work = platform::desktop::WorkArea();
        const platform::Point client = d.ClientToScreen({0, 0});
        EXPECT_GE(client.y - platform::desktop::CaptionHeight(), work.top);
        EXPECT_LE(client.y + d.ClientRect().Height(), work.bottom);
        EXPECT_EQ(d.ItemCount(kIdList), 3);
        EXPECT_EQ(d.ItemString(kIdList, 0), "two_pages.cir:" + view->document->pages[0].name);
        EXPECT_EQ(d.ItemString(kIdList, 1), "two_pages.cir:" + view->document->pages[1].name);
        // The analysis window is the one the command came from: it alone is on the sheet,
        // on all of it (its rectangle was unset).
        EXPECT_EQ(d.SelectedItems(kIdList), std::vector<int>{2});
        ExpectPlace(PrintLayoutList[2], 0, 0, 1, 1);

        automation::ClickItem(d, kIdAll);
        EXPECT_EQ(d.SelectedItems(kIdList).size(), 3u);
        EXPECT_EQ(view->document->pages[1].preview[0].on, 1);
        automation::ClickItem(d, kIdTile);
        for (int k = 0; k < 3; ++k) ExpectPlace(PrintLayoutList[static_cast<size_t>(k)], 0, k / 3.0, 1, (k + 1) / 3.0);
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "print_layout_tiled.png").string()));

        // The right edge's handle of the first page dragged past its left edge.
        const PrintLayoutItem& first = PrintLayoutList[0];
        const platform::Point handle{first.pixels.right, (first.pixels.top + first.pixels.bottom) / 2};
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftDown, handle, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::Move, {first.pixels.left - 40, handle.y},
                                    platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftUp, {first.pixels.left - 40, handle.y});
        EXPECT_NEAR(first.place[2] - first.place[0], 0.02, 1e-9);
        EXPECT_NEAR(first.place[0], 0, 1e-9);
        EXPECT_TRUE(view->document->modified);

        // The plot dragged up by a tenth of its height (it stays on the sheet).
        platform::Application::PumpMessages();
        const PrintLayoutItem& plot = PrintLayoutList[2];
        const platform::Point grip = At(plot, 0.5, 0.5);
        const int up = plot.pixels.Height() / 10;
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftDown, grip, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::Move, {grip.x, grip.y - up}, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftUp, {grip.x, grip.y - up});
        EXPECT_LT(plot.place[1], 2 / 3.0);
        EXPECT_NEAR(plot.place[3] - plot.place[1], 1 / 3.0, 1e-9);

        // A right click on the second page puts it on top: last in the list.
        platform::Application::PumpMessages();
        const CDraw* second = PrintLayoutList[1].view;
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::RightDown, At(PrintLayoutList[1], 0.9, 0.5),
                                    platform::kRightButton);
        EXPECT_EQ(PrintLayoutList.back().view, second);
        EXPECT_EQ(PrintLayoutList.back().page, 1);
        EXPECT_EQ(d.ItemString(kIdList, 2), "two_pages.cir:" + view->document->pages[1].name);

        // Tiled again in the new order, with black borders, and printed.
        automation::ClickItem(d, kIdTile);
        automation::ClickItem(d, kIdBlackBorder);
        EXPECT_EQ(view->document->printBlackBorder[0], 1);
        automation::QueuePrintDialogAnswer([&](platform::PrintSettings& s) {
            s.outputFile = pdf.string();
            return true;
        });
        automation::ClickItem(d, kIdPrint);

        // Auto Tile: the layout is tiled at every repaint, and the mouse moves nothing.
        automation::ClickItem(d, kIdAutoTile);
        EXPECT_FALSE(d.IsItemEnabled(kIdTile));
        platform::Application::PumpMessages();
        const double top = PrintLayoutList[0].place[1];
        const platform::Point inside = At(PrintLayoutList[0], 0.5, 0.5);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftDown, inside, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::Move, {inside.x, inside.y + 30},
                                    platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftUp, {inside.x, inside.y + 30});
        EXPECT_DOUBLE_EQ(PrintLayoutList[0].place[1], top);
        automation::ClickItem(d, kIdAutoTile);
        automation::ClickItem(d, kIdClose);
        return kIdClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreview));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(PrintLayoutList.empty());
    ASSERT_EQ(PdfPages(pdf), 1);
    // The sheet: three bands one above the other, each framed in black. The frames'
    // outer edges bound the printable area; the edges between the bands cross it at a
    // third and two thirds of its height.
    const platform::Image sheet = RenderFirstPage(pdf, "print_layout_sheet");
    if (sheet.IsNull()) GTEST_SKIP() << "no Ghostscript to look at the sheet";
    const int w = sheet.Width(), h = sheet.Height();
    auto border = [&](int y) {
        int dark = 0;
        for (int x = w / 4; x < w * 3 / 4; ++x) dark += Dark(sheet.Pixel(x, y));
        return dark > w * 9 / 20;
    };
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        if (border(y)) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    ASSERT_GT(bottom - top, h / 2);
    auto borderNear = [&](int y) {
        for (int dy = -3; dy <= 3; ++dy)
            if (border(y + dy)) return true;
        return false;
    };
    EXPECT_TRUE(borderNear(top + (bottom - top) / 3));
    EXPECT_TRUE(borderNear(top + (bottom - top) * 2 / 3));
    for (platform::MdiChildFrame* window : frame.Children()) window->Destroy();
}

// Outside an analysis File/Print Preview of a schematic is its own sheet preview; during
// one it is the layout, and File/Print of the plot window prints that layout.
TEST_F(PrintLayoutRoad, PlotWindowPrintsTheLayoutWithItself) {
    CCirDraw* view = OpenAndRun("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    // The page as well as the plot, each on half of the sheet.
    PrintPreviewSetting& page = view->document->pages[0].preview[0];
    page.on = 1;
    page.place[0] = 0, page.place[1] = 0, page.place[2] = 0.5, page.place[3] = 1;
    window->draw->printLayoutSelected[0] = 1;
    double* plot = window->draw->printLayoutPlace[0];
    plot[0] = 0.5, plot[1] = 0, plot[2] = 1, plot[3] = 1;
    const fs::path pdf = folder / "plot_layout.pdf";
    automation::QueuePrintDialogAnswer([&](platform::PrintSettings& s) {
        s.outputFile = pdf.string();
        return true;
    });
    ASSERT_TRUE(window->ExecuteCommand(57607));
    platform::Application::PumpMessages();
    EXPECT_EQ(PdfPages(pdf), 1);
    EXPECT_TRUE(PrintLayoutList.empty());
    const platform::Image sheet = RenderFirstPage(pdf, "print_layout_plot_and_page");
    if (sheet.IsNull()) GTEST_SKIP() << "no Ghostscript to look at the sheet";
    // Both halves hold a drawing.
    auto ink = [&](int x0, int x1) {
        int n = 0;
        for (int y = sheet.Height() / 20; y < sheet.Height() * 19 / 20; ++y)
            for (int x = x0; x < x1; ++x) n += Dark(sheet.Pixel(x, y));
        return n;
    };
    EXPECT_GT(ink(sheet.Width() / 20, sheet.Width() * 9 / 20), 20);
    EXPECT_GT(ink(sheet.Width() * 6 / 10, sheet.Width() * 9 / 10), 20);
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
}

namespace {

// The first item of the layout whose view is a V, -1 when none is.
template <class V>
int ItemOf() {
    for (size_t i = 0; i < PrintLayoutList.size(); ++i)
        if (dynamic_cast<V*>(PrintLayoutList[i].view)) return static_cast<int>(i);
    return -1;
}

std::array<double, 4> PlaceOf(int item) {
    const double* q = PrintLayoutList[static_cast<size_t>(item)].place;
    return {q[0], q[1], q[2], q[3]};
}

// Dark pixels of the picture inside the part of it given as fractions.
int InkIn(const platform::Image& picture, double l, double t, double r, double b) {
    int n = 0;
    for (int y = static_cast<int>(t * picture.Height()); y < static_cast<int>(b * picture.Height()); ++y)
        for (int x = static_cast<int>(l * picture.Width()); x < static_cast<int>(r * picture.Width()); ++x)
            n += Dark(picture.Pixel(x, y));
    return n;
}

// An RC low-pass run at three temperatures (its resistor has a temperature coefficient):
// the runs vary, so that a 3-D window can show them.
fs::path DrawRcOverTemperatures(const fs::path& folder) {
    const char deckText[] = "RC over temperature\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 IN OUT 1k TC=0.01\n"
                            "C1 OUT 0 1u\n.TRAN 10u 3m\n.TEMP 0 50 100\n.PRINT TRAN V(OUT)\n.END\n";
    const fs::path deckPath = folder / "rc_temperatures.cir", drawnPath = folder / "rc_layout.cir";
    std::ofstream(deckPath) << deckText;
    CircuitDocument doc;
    schematic_test::Place(doc, "Voltage Source", 10, 10, "V1", "PULSE(0 1 0 1u 1u 5m 10m)");  // (10,10) (10,16)
    schematic_test::Place(doc, "Ground", 10, 16, "G1");
    schematic_test::Place(doc, "Resistor", 10, 10, "R1", "1k");   // (10,10) (16,10)
    schematic_test::Place(doc, "Capacitor", 16, 10, "C1", "1u");  // (16,10) (20,10)
    doc.AddWire(20, 10, 20, 16);
    schematic_test::Place(doc, "Ground", 20, 16, "G2");
    doc.AddGridText("OUT", 16, 10);
    TextCircuitAnalysis deck;
    deck.OpenText(deckPath.string(), deckText);
    EXPECT_EQ(deck.Compile(kTransient), 0);
    doc.analyses[kTransient] = deck.Setup();
    deck.Close();
    EXPECT_EQ(SaveCircuitDocument(doc, drawnPath.string()), 0);
    return drawnPath;
}

}  // namespace

// The user's layout belongs to the circuit. The page, the plot window and a 3-D window
// are arranged with the mouse in the preview; the analysis ends and the circuit is saved
// and closed. Opened and run again, the three come back in their places (the 3-D window
// with the circuit's result windows), and Print puts them there on the sheet: the 3-D
// plot in its box, the plot with its header above its graph.
TEST_F(PrintLayoutRoad, ArrangedLayoutIsSavedWithTheCircuit) {
    const fs::path path = DrawRcOverTemperatures(folder);
    CCirDraw* view = OpenPathAndRun(path);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(ActiveAnalysisView(), nullptr);
    ASSERT_EQ(ActiveAnalysisView()->data.runs.runCount, 3);
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAdd3DWindow));
    platform::Application::PumpMessages();
    PrinterChoice.outputFile = (folder / "sheet.pdf").string();

    std::array<double, 4> page{}, plot{}, surface{};
    bool ran = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        ran = true;
        EXPECT_EQ(d.ItemCount(kIdList), 3);
        const int p = ItemOf<CCirDraw>(), g = ItemOf<CAPDraw>(), s = ItemOf<CG3DDraw>();
        EXPECT_TRUE(p >= 0 && g >= 0 && s >= 0);
        if (p < 0 || g < 0 || s < 0) return kIdClose;
        // The command came from the 3-D window: it alone is on the sheet.
        EXPECT_EQ(d.SelectedItems(kIdList).size(), 1u);
        EXPECT_EQ(*PrintLayoutList[static_cast<size_t>(s)].selected, 1);
        automation::ClickItem(d, kIdAll);
        automation::ClickItem(d, kIdTile);
        platform::Application::PumpMessages();
        // The 3-D window's bottom right handle to the middle of the sheet's width, then
        // the window dragged right by a quarter of the sheet.
        const platform::Rect r = PrintLayoutList[static_cast<size_t>(s)].pixels;
        const int sheetWidth = r.Width();  // tiled in one column: the sheet's width
        const platform::Point handle{r.right, r.bottom};
        const platform::Point half{r.left + sheetWidth / 2, r.bottom - r.Height() / 4};
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftDown, handle, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::Move, half, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftUp, half);
        platform::Application::PumpMessages();
        const platform::Point grip = At(PrintLayoutList[static_cast<size_t>(s)], 0.5, 0.5);
        const platform::Point to{grip.x + sheetWidth / 4, grip.y};
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftDown, grip, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::Move, to, platform::kLeftButton);
        automation::SendMouseToItem(d, kIdArea, platform::MouseAction::LeftUp, to);
        platform::Application::PumpMessages();
        page = PlaceOf(p), plot = PlaceOf(g), surface = PlaceOf(s);
        EXPECT_NEAR(surface[2] - surface[0], 0.5, 0.02);
        EXPECT_NEAR(surface[0], 0.25, 0.02);
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "print_layout_arranged.png").string()));
        automation::ClickItem(d, kIdClose);
        return kIdClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreview));
    ASSERT_TRUE(ran);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // Save
    const std::string saved = schematic_test::ReadAll(path);
    for (const char* key : {"T.PrintPreview=On,", "\nPrintPreview=On,"})
        EXPECT_NE(saved.find(key), std::string::npos) << key;
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();

    view = OpenPathAndRun(path);
    ASSERT_NE(view, nullptr);
    const fs::path pdf = folder / "arranged.pdf";
    ran = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        ran = true;
        const int p = ItemOf<CCirDraw>(), g = ItemOf<CAPDraw>(), s = ItemOf<CG3DDraw>();
        EXPECT_TRUE(p >= 0 && g >= 0 && s >= 0);
        if (p < 0 || g < 0 || s < 0) return kIdClose;
        EXPECT_EQ(d.SelectedItems(kIdList).size(), 3u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(PlaceOf(p)[k], page[k], 1e-12) << k;
            EXPECT_NEAR(PlaceOf(g)[k], plot[k], 1e-12) << k;
            EXPECT_NEAR(PlaceOf(s)[k], surface[k], 1e-12) << k;
        }
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "print_layout_reopened.png").string()));
        automation::QueuePrintDialogAnswer([&](platform::PrintSettings& settings) {
            settings.outputFile = pdf.string();
            return true;
        });
        automation::ClickItem(d, kIdPrint);
        automation::ClickItem(d, kIdClose);
        return kIdClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreview));
    ASSERT_TRUE(ran);
    ASSERT_EQ(PdfPages(pdf), 1);
    const platform::Image sheet = RenderFirstPage(pdf, "print_layout_arranged_sheet");
    if (sheet.IsNull()) GTEST_SKIP() << "no Ghostscript to look at the sheet";
    // The 3-D plot inside its box; the quarters of the band beside it stay empty.
    const double top = surface[1], bottom = surface[3];
    const double band = bottom - top;
    EXPECT_GT(InkIn(sheet, 0.35, top + band * 0.2, 0.65, bottom - band * 0.2), 50);
    EXPECT_EQ(InkIn(sheet, 0.04, top + band * 0.2, 0.2, bottom - band * 0.2), 0);
    EXPECT_EQ(InkIn(sheet, 0.8, top + band * 0.2, 0.96, bottom - band * 0.2), 0);
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
}

// A Monte Carlo histogram and a 3-D window over the cases share the sheet with the plot:
// the preview lists and draws them, and File/Print of the histogram prints the three,
// each in its third of the sheet, the plot with its header.
// With no printer and no file chosen yet, the preview shows the page of the PDF file that
// printing proposes: the area has that page's shape, the plot fills its printable part,
// and the plots lay themselves out at the page's size in inches, as on paper.
TEST_F(PrintLayoutRoad, WithoutAPrinterThePreviewShowsThePdfPage) {
    if (platform::PrinterAvailable()) GTEST_SKIP() << "a printer is installed";
    CCirDraw* view = OpenAndRun("two_pages.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PrinterChoice.outputFile.empty());
    platform::PrintSettings pdf;
    pdf.outputFile = (folder / "two_pages.pdf").string();
    // The plot's window, wider than tall, previews its page across.
    ASSERT_NE(ActiveAnalysisView(), nullptr);
    const platform::Rect shown = ActiveAnalysisView()->ClientRect();
    ASSERT_GT(shown.Width(), shown.Height());
    pdf.landscape = true;
    const platform::PageGeometry page = platform::QueryPageGeometry(pdf);
    ASSERT_GT(page.physical.cx, 0);
    bool ran = false;
    automation::QueueModalScript([&](platform::Dialog& d) -> int {
        ran = true;
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "print_layout_no_printer.png").string()));
        const platform::Rect area = d.ItemRect(kIdArea);
        EXPECT_NEAR(static_cast<double>(area.Height()) / area.Width(),
                    static_cast<double>(page.physical.cy) / page.physical.cx, 0.01);
        EXPECT_EQ(d.SelectedItems(kIdList), std::vector<int>{2});
        const platform::Rect& plot = PrintLayoutList.back().pixels;
        EXPECT_NEAR(plot.Width(), area.Width() * static_cast<double>(page.printable.cx) / page.physical.cx, 3);
        EXPECT_NEAR(PrintLayoutPixelsPerInch, static_cast<double>(area.Width()) * page.dpi / page.physical.cx, 0.5);
        automation::ClickItem(d, kIdClose);
        return kIdClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreview));
    ASSERT_TRUE(ran);
}

TEST_F(PrintLayoutRoad, HistogramAnd3DWindowsShareTheSheet) {
    const fs::path path = folder / "mc_layout.cir";
    std::ofstream(path) << "histogram layout\nV1 IN 0 AC 1\nR1 IN OUT RMOD 1K\nC1 OUT 0 1U\n"
                           ".MODEL RMOD RES (R=1 LOT=5%)\n.AC DEC 20 1 100K\n.PLOT AC DB(V(OUT))\n.END\n";
    automation::QueueFileDialogAnswer({path.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(17601));
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kMcoRuns, "20");
        automation::ClickItem(d, kMcoGauss);
        automation::ClickItem(d, kMcoOn);
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdMonteCarloOptionsDialog));
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    ASSERT_EQ(ActiveAnalysisView()->data.runs.runCount, 20);
    automation::QueueModalScript([](platform::Dialog& d) {
        dynamic_cast<CMCGetSheet&>(d).plotPage.SetItemText(kHistExpression, "X_Level(DB(V(OUT)),1,1,-3)");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAddHistogram));
    auto* histogram = dynamic_cast<CMCFrame*>(frame.ActiveChild());
    ASSERT_NE(histogram, nullptr);
    ASSERT_EQ(histogram->view.values.size(), 20u);
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAdd3DWindow));
    ASSERT_NE(dynamic_cast<CG3DFrame*>(frame.ActiveChild()), nullptr);
    PrinterChoice.outputFile = (folder / "sheet.pdf").string();

    bool ran = false;
    std::array<double, 4> plot{};
    automation::QueueModalScript([&](platform::Dialog& d) {
        ran = true;
        // The deck's text window is not on the sheet.
        EXPECT_EQ(d.ItemCount(kIdList), 3);
        EXPECT_GE(ItemOf<CMCDraw>(), 0);
        EXPECT_GE(ItemOf<CG3DDraw>(), 0);
        EXPECT_GE(ItemOf<CAPDraw>(), 0);
        automation::ClickItem(d, kIdAll);
        automation::ClickItem(d, kIdTile);
        if (ItemOf<CAPDraw>() >= 0) plot = PlaceOf(ItemOf<CAPDraw>());
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "print_layout_histogram_3d.png").string()));
        automation::ClickItem(d, kIdClose);
        return kIdClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreview));
    ASSERT_TRUE(ran);

    histogram->Activate();
    const fs::path pdf = folder / "histogram_layout.pdf";
    // The user turns the sheet upright: the three bands stack along the page.
    automation::QueuePrintDialogAnswer([&](platform::PrintSettings& settings) {
        settings.outputFile = pdf.string();
        settings.landscape = false;
        return true;
    });
    ASSERT_TRUE(frame.ExecuteCommand(57607));
    platform::Application::PumpMessages();
    ASSERT_EQ(PdfPages(pdf), 1);
    const platform::Image sheet = RenderFirstPage(pdf, "print_layout_histogram_3d_sheet");
    if (sheet.IsNull()) GTEST_SKIP() << "no Ghostscript to look at the sheet";
    for (int k = 0; k < 3; ++k) EXPECT_GT(InkIn(sheet, 0.1, (k + 0.2) / 3, 0.9, (k + 0.8) / 3), 100) << k;
    // The plot keeps its texts beside the others: the header in the top eighth of its
    // rectangle (under the frame that is the first row dark across the middle of its
    // third), the Y scale's numbers left of the graph.
    const int w = sheet.Width(), h = sheet.Height();
    const int bandTop = static_cast<int>(plot[1] * h), band = static_cast<int>((plot[3] - plot[1]) * h);
    int frameTop = -1;
    for (int y = bandTop; y < bandTop + band / 4 && frameTop < 0; ++y) {
        int dark = 0;
        for (int x = w * 3 / 10; x < w * 7 / 10; ++x) dark += Dark(sheet.Pixel(x, y));
        if (dark > w * 3 / 10) frameTop = y;
    }
    ASSERT_GE(frameTop, bandTop);
    EXPECT_GT(InkIn(sheet, 0.3, (frameTop + 3.0) / h, 0.7, (frameTop + band * 0.13) / h), 40) << "no header";
    EXPECT_GT(InkIn(sheet, 0.03, (frameTop + band * 0.2) / h, 0.085, plot[3] - 0.05), 40) << "no scale";
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
}

}  // namespace print_layout
