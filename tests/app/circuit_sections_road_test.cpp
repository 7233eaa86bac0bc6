// A schematic file holding every analysis and window section: opened with File/Open, its
// settings show in the dialogs they belong to, and File/Save As writes it back byte for
// byte; a setting changed in a dialog goes into its own section.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/monte_carlo_options_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/main_tool_bar.h"
#include "app/tool_bar_pages.h"
#include "app/tool_buttons.h"
#include "circuit/views/circuit_window.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/property_sheet.h"
#include "plots/analysis_window.h"
#include "plots/plot_colour_page.h"
#include "plots/plot_page.h"
#include "plots/plot_view.h"
#include "schematic_drawing.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

const std::filesystem::path kFixture = std::filesystem::path(OB7_SOURCE_DIR) / "tests/app/every_section.cir";

struct CircuitSectionsRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7sectionsroad", platform::Rect{0, 0, 1100, 760});
        InstallAnalysisCommands(frame);
        InstallToolBarTables();
        InstallDrawToolBars();
        InstallWindowToolBarPages();
        InstallDocumentOpeners();
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    // File/Open of a copy of the fixture.
    bool OpenFixture() {
        const std::filesystem::path path = folder / "every_section.cir";
        std::filesystem::copy_file(kFixture, path, std::filesystem::copy_options::overwrite_existing);
        platform::automation::QueueFileDialogAnswer({path.string()});
        if (!frame.ExecuteCommand(57601) || !FindCircuitWindow()) return false;
        reports.texts.clear();  // the note of the shapes the file brought
        return true;
    }
    // The window's Properties on their last page, the Tool Bar page: the bar moved to the
    // top when asked, then OK. False when the page did not show; *left: whether its Left
    // button was checked.
    template <class Window>
    bool OkOnToolBarPage(Window* window, bool moveToTop, bool* left = nullptr) {
        bool shown = false;
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
            if (!sheet) return 2;
            const int last = sheet->PageCount() - 1;
            sheet->SetActivePage(last);
            auto* page = dynamic_cast<CToolBarPage*>(sheet->Page(last));
            if (!page) return 2;
            shown = true;
            if (left) *left = page->IsButtonChecked(CToolBarPage::kLeft);
            if (moveToTop) platform::automation::ClickItem(*page, CToolBarPage::kTop);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        return window->ExecuteCommand(kCmdProperties) && shown;
    }
    // File/Save As of the circuit window: the bytes written.
    std::string SaveCircuitAs(const char* name) {
        FindCircuitWindow()->Activate();
        const std::filesystem::path saved = folder / name;
        platform::automation::QueueFileDialogAnswer({saved.string()});
        if (!frame.ExecuteCommand(kCmdSaveAs)) return {};
        return schematic_test::ReadAll(saved);
    }
    // The Plot page's title and the grid's width and pattern on the Colors, Fonts, and
    // Lines page of the analysis window's Properties, as the user sees them; `change`
    // types a title before OK.
    struct PlotShown {
        std::string title;
        bool autoTitle = false;
        int gridWidth = 0, gridPattern = 0;
    };
    PlotShown ShowPlotProperties(const char* change = nullptr) {
        PlotShown shown;
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
            platform::Dialog* page = sheet ? sheet->Page(0) : nullptr;
            if (!page) return 2;
            shown.title = page->ItemText(kPlotTitleEdit);
            shown.autoTitle = page->IsButtonChecked(kPlotTitleAuto);
            int at = 0;
            while (at < sheet->PageCount() && !dynamic_cast<CG2DColorPage*>(sheet->Page(at))) ++at;
            if (at == sheet->PageCount()) return 2;
            sheet->SetActivePage(at);
            platform::Dialog* colours = sheet->Page(at);
            colours->SetCurSel(kColObjects, CG2DColorPage::kGrid);
            colours->OnControlNotify(kColObjects, platform::Notify::SelChange);
            shown.gridWidth = colours->CurSel(kColWidth) + 1;
            shown.gridPattern = colours->CurSel(kColPattern);
            if (change) {
                sheet->SetActivePage(0);
                page->SetItemText(kPlotTitleEdit, change);
            }
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdProperties));
        return shown;
    }
};

// Every section comes back as the file had it, the entries this program does not know
// included; the analyses show the plot titles, grids, limits and Monte Carlo options the
// file holds.
TEST_F(CircuitSectionsRoad, EverySectionShowsInItsDialogAndSavesByteForByte) {
    const std::string original = schematic_test::ReadAll(kFixture);
    ASSERT_TRUE(OpenFixture()) << First();
    EXPECT_EQ(SaveCircuitAs("unopened.cir"), original);

    struct Case {
        int command;
        const char* limit;  // one of its limit fields
        PlotShown plot;
    };
    const Case cases[] = {
        {17600, "10M", {"Step response", false, 3, 2}},
        {17601, "100K,1", {"", true, 2, 0}},
        {17602, "5,0,.25", {"Output sweep", false, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(frame.ExecuteCommand(c.command)) << First();
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        bool limitShown = false;
        for (int field = 0; field < 7; ++field) limitShown |= AnalysisLimitsDialog->ItemText(kLimField0 + field) == c.limit;
        EXPECT_TRUE(limitShown) << c.limit;
        const PlotShown shown = ShowPlotProperties();
        if (!c.plot.autoTitle) {
            EXPECT_EQ(shown.title, c.plot.title);
        }
        EXPECT_EQ(shown.autoTitle, c.plot.autoTitle);
        EXPECT_EQ(shown.gridWidth, c.plot.gridWidth);
        EXPECT_EQ(shown.gridPattern, c.plot.gridPattern);
        // The window's tool bar stands on the left without its Cursor button.
        auto* bar = dynamic_cast<CMainToolBar*>(ActiveAnalysisView()->mainToolBar.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->top, 0);
        const ToolButtonEntry* cursor = nullptr;
        for (const ToolButtonEntry& entry : bar->List())
            if (entry.Command == ToolButtonTable[FindToolButtonRowByName("CURSOR")].Command) cursor = &entry;
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->Visible, 0);
        if (c.command == 17600) {
            std::string runs;
            bool worstCase = false, on = false;
            platform::automation::QueueModalScript([&](platform::Dialog& d) {
                runs = d.ItemText(kMcoRuns);
                worstCase = d.IsButtonChecked(kMcoWorstCase);
                on = d.IsButtonChecked(kMcoOn);
                platform::automation::ClickItem(d, 2);
                return 2;
            });
            ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdMonteCarloOptionsDialog));
            EXPECT_EQ(runs, "25");
            EXPECT_TRUE(worstCase);
            EXPECT_TRUE(on);
        }
        EndCircuitAnalysis();
        platform::Application::PumpMessages();
    }
    EXPECT_EQ(SaveCircuitAs("saved.cir"), original);
}

// A title typed in the Properties goes into the analysis' own section, in its place among
// the entries the file had; the others stay as they were.
TEST_F(CircuitSectionsRoad, ATitleTypedInTheDialogIsWrittenToItsSection) {
    std::string expected = schematic_test::ReadAll(kFixture);
    ASSERT_TRUE(OpenFixture()) << First();
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    ShowPlotProperties("Ringing");
    EndCircuitAnalysis();
    platform::Application::PumpMessages();
    const std::string from = "[Transient]\nTitle=Step response\n";
    const size_t at = expected.find(from);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, from.size(), "[Transient]\nTitle=Ringing\n");
    EXPECT_EQ(SaveCircuitAs("retitled.cir"), expected);
}

// The schematic's tool bar stands where the circuit's file puts it; moved on the Tool Bar
// page of the schematic's Properties, it is saved so with the circuit, every button with
// whether it shows.
TEST_F(CircuitSectionsRoad, TheSchematicToolBarStandsWhereTheFileSays) {
    ASSERT_TRUE(OpenFixture()) << First();
    CDraw* schematic = FindCircuitWindow()->draw;
    auto bar = [schematic] { return dynamic_cast<CMainToolBar*>(schematic->mainToolBar.get()); };
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->top, 0);
    for (const ToolButtonEntry& entry : bar()->List())
        if (entry.Row >= 0 && entry.Command == ToolButtonTable[FindToolButtonRowByName("WIRE")].Command) {
            EXPECT_EQ(entry.Visible, 0);
        }
    // OK on the Tool Bar page with the bar as it was, then with the bar moved to the top.
    for (const bool move : {false, true}) {
        bool left = false;
        ASSERT_TRUE(OkOnToolBarPage(FindCircuitWindow(), move, &left));
        EXPECT_TRUE(left);
        if (!move) {
            EXPECT_EQ(SaveCircuitAs("unmoved.cir"), schematic_test::ReadAll(kFixture));
        }
    }
    EXPECT_EQ(bar()->top, 1);
    const std::string file = SaveCircuitAs("moved.cir");
    const size_t at = file.find("View=304\n\n[Tools]\nPos=Top\n");
    ASSERT_NE(at, std::string::npos) << file;
    const std::string section = file.substr(at, file.find("\n[Page]", at) - at);
    size_t buttons = 0;
    for (const ToolButtonEntry& entry : bar()->List())
        if (entry.Row >= 0) {
            ++buttons;
            EXPECT_NE(section.find(std::string("\n") + ToolButtonTable[entry.Row].Name + (entry.Visible ? "=Yes" : "=No")),
                      std::string::npos) << ToolButtonTable[entry.Row].Name;
        }
    EXPECT_GT(buttons, 5u);
    // A button this program does not have stays with the circuit.
    EXPECT_NE(section.find("\nLATERTOOL=Yes"), std::string::npos);
}

// The result windows the circuit keeps open again with their tool bars where its file puts
// them; the analysis window's bar moved on its Properties' Tool Bar page is saved in the
// [Tools] after the window's [Analysis] section, every button with whether it shows.
TEST_F(CircuitSectionsRoad, WindowToolBarsStandWhereTheFileSaysAndMovedAreSaved) {
    ASSERT_TRUE(OpenFixture()) << First();
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    int windows = 0;
    for (CDraw* view : ViewList()) {
        auto* bar = view ? dynamic_cast<CMainToolBar*>(view->mainToolBar.get()) : nullptr;
        if (!bar) continue;
        const int type = view->drawType;
        if (type != kDrawHistogram && type != kDrawPerformance && type != kDraw3DPlot) continue;
        EXPECT_EQ(bar->top, type == kDraw3DPlot ? 1 : 0) << type;
        ++windows;
    }
    EXPECT_EQ(windows, 3);
    ASSERT_TRUE(OkOnToolBarPage(ActiveAnalysisWindow(), true));
    auto* bar = dynamic_cast<CMainToolBar*>(ActiveAnalysisView()->mainToolBar.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->top, 1);
    EndCircuitAnalysis();
    platform::Application::PumpMessages();
    const std::string file = SaveCircuitAs("moved_analysis.cir");
    const size_t at = file.find("D.Reduce_Save=1\n\n[Tools]\nPos=Top\n");
    ASSERT_NE(at, std::string::npos) << file;
    const std::string section = file.substr(at, file.find("\n[Monte Carlo Options]", at) - at);
    EXPECT_NE(section.find("\nCURSOR=No\n"), std::string::npos) << section;
    EXPECT_NE(section.find("\nLATERTOOL=No\n"), std::string::npos) << section;
    // The result windows' bars, unchanged, are saved as the file had them.
    EXPECT_NE(file.find("PMExpression=Peak_Y(V(OUT),1,1)\n\n[Tools]\nPos=Left\n\n[Graph 3D]"), std::string::npos);
}

}  // namespace
