// Drawings on the analysis window stay with the circuit: a rectangle and a point tag drawn
// with the mouse after a run are saved with the schematic (File > Save As), and when the
// saved file is opened again and analysed, they are back with their look on their curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/tool_buttons.h"
#include "libraries/attribute_ids.h"
#include "foundation/message_codes.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/property_sheet.h"
#include "plots/analysis_window.h"
#include "plots/performance_sheet.h"
#include "plots/performance_window.h"
#include "plots/plot_colour_page.h"
#include "plots/plot_page.h"
#include "plots/plot_view.h"
#include "plots/surface_sheet.h"
#include "plots/surface_window.h"
#include "schematic_drawing.h"
#include "text_circuit_frame.h"
#include "ui/framework/io_frame.h"

using namespace ob7;
using platform::MouseAction;
using platform::automation::SendMouse;

namespace {

struct AnalysisDrawingsRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7drawingsroad", platform::Rect{0, 0, 1100, 760});
        InstallAnalysisCommands(frame);
        InstallToolBarTables();
        InstallDocumentOpeners();
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    // Opens a schematic and runs its transient analysis; the analysis view.
    CAPDraw* OpenAndRun(const std::filesystem::path& path) {
        int code = 0;
        if (!OpenCircuitFile(path.string(), 1, 0, code)) return nullptr;
        reports.texts.clear();  // the note of the shapes the file brought
        if (!frame.ExecuteCommand(17600) || !ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // The sample RC filter's circuit file.
    static std::string RcFilterText() {
        return schematic_test::ReadAll(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir");
    }
    // Writes the text as a circuit file of the test folder, opens it and starts its
    // analysis; false when either fails.
    bool OpenAndStart(const std::string& text, const char* name) {
        const std::filesystem::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        int code = 0;
        if (!OpenCircuitFile(path.string(), 1, 0, code)) return false;
        reports.texts.clear();
        return frame.ExecuteCommand(17600);
    }
    // File > Save As of the circuit window: the text of the file written.
    std::string SaveCircuitAs(const std::filesystem::path& saved) {
        FindCircuitWindow()->Activate();
        platform::automation::QueueFileDialogAnswer({saved.string()});
        if (!frame.ExecuteCommand(kCmdSaveAs)) return {};
        return schematic_test::ReadAll(saved);
    }
    static void Drag(CAPDraw& view, platform::Point a, platform::Point b) {
        SendMouse(view, MouseAction::LeftDown, a, platform::kLeftButton);
        SendMouse(view, MouseAction::Move, b, platform::kLeftButton);
        SendMouse(view, MouseAction::LeftUp, b, 0);
    }
    static platform::Point At(const platform::Rect& pane, double fx, double fy) {
        return {pane.left + static_cast<int>(pane.Width() * fx), pane.top + static_cast<int>(pane.Height() * fy)};
    }
};

void ExpectSameDrawing(const GraphicObject& a, const GraphicObject& b) {
    EXPECT_EQ(a.typeWord, b.typeWord);
    EXPECT_EQ(a.lineWidth, b.lineWidth);
    EXPECT_EQ(a.linePattern, b.linePattern);
    EXPECT_EQ(a.penColour, b.penColour);
    EXPECT_EQ(a.fillColour, b.fillColour);
    EXPECT_EQ(a.fillPattern, b.fillPattern);
    // The file keeps 16 digits.
    for (auto [x, y] : {std::pair{a.x1, b.x1}, {a.y1, b.y1}, {a.x2, b.x2}, {a.y2, b.y2}})
        EXPECT_NEAR(x, y, 1e-15 * std::fabs(x));
    EXPECT_EQ(a.analysis, b.analysis);
    EXPECT_EQ(a.graph, b.graph);
    EXPECT_EQ(a.graphKey, b.graphKey);
    EXPECT_EQ(a.graphKey2, b.graphKey2);
    EXPECT_EQ(a.font.height, b.font.height);
    EXPECT_EQ(a.font.face, b.font.face);
    EXPECT_EQ(a.font.style, b.font.style);
    EXPECT_EQ(a.font.color, b.font.color);
    EXPECT_FALSE(b.Hidden());
}

// A part whose name is no label (here "1R"): starting the analysis asks whether to rename
// the parts. Yes renames them in the drawing (one undo step) and the analysis starts on
// the renamed circuit; No leaves the drawing as it is and no analysis starts.
TEST_F(AnalysisDrawingsRoad, AnIllegalPartNameOffersToRenameTheParts) {
    std::string text = RcFilterText();
    const size_t at = text.find("PART,R1\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "PART,1R");
    for (int answer : {kButtonNo, kButtonYes}) {
        SCOPED_TRACE(answer);
        const std::filesystem::path path = folder / (answer == kButtonYes ? "rename_yes.cir" : "rename_no.cir");
        std::ofstream(path, std::ios::binary) << text;
        int code = 0;
        ASSERT_NE(OpenCircuitFile(path.string(), 1, 0, code), nullptr);
        auto* view = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
        ASSERT_NE(view, nullptr);
        reports.texts.clear();
        reports.answer = answer;
        const bool started = frame.ExecuteCommand(17600) && ActiveAnalysisWindow() != nullptr;
        reports.answer = 1;
        ASSERT_FALSE(reports.texts.empty());
        EXPECT_EQ(reports.texts[0].rfind("10899: Illegal character in label '1R'.\nDo you want to rename parts?", 0), 0u)
            << reports.texts[0];
        std::vector<std::string> names;
        for (const auto& o : view->document->objects)
            if (const AttrNode* part = o->FindAttr(ATTR_PART)) names.push_back(part->value);
        const bool renamed = std::find(names.begin(), names.end(), "1R") == names.end();
        EXPECT_EQ(started, answer == kButtonYes);
        EXPECT_EQ(renamed, answer == kButtonYes);
        if (answer == kButtonYes) {
            EXPECT_EQ(reports.texts.size(), 1u) << reports.texts.back();
            EXPECT_NE(std::find(names.begin(), names.end(), "R1"), names.end());
            ASSERT_NE(view->CurrentUndo(), nullptr);
            EXPECT_EQ(view->CurrentUndo()->label, "Rename Components");
        }
        EndCircuitAnalysis();
        FindCircuitWindow()->Destroy();
        platform::Application::PumpMessages();
    }
}

}  // namespace

TEST_F(AnalysisDrawingsRoad, DrawingsComeBackWithTheSavedCircuit) {
    // The RC filter example with its current in a pane of its own, below V(OUT).
    std::string text = RcFilterText();
    const std::string current = "Plt=1\nYExp=I(R1)";
    const size_t at = text.find(current);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, current.size(), "Plt=2\nYExp=I(R1)");
    const std::filesystem::path path = folder / "drawn.cir";
    std::ofstream(path, std::ios::binary) << text;
    CAPDraw* view = OpenAndRun(path);
    ASSERT_NE(view, nullptr) << First();
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.plottedCount, 2);

    // A rectangle in the current's pane, then a point tag on V(OUT).
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kModeRectangle));
    Drag(*view, At(view->data.curves[1].plot, 0.3, 0.3), At(view->data.curves[1].plot, 0.6, 0.7));
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kModePointTag));
    Drag(*view, At(view->data.curves[0].plot, 0.5, 0.5), At(view->data.curves[0].plot, 0.7, 0.3));
    ASSERT_EQ(view->objects.Objects().size(), 2u);
    const std::vector<GraphicObject> drawn(view->objects.Objects().begin(), view->objects.Objects().end());
    const GraphicObject& tag = drawn[0];
    const GraphicObject& box = drawn[1];
    ASSERT_EQ(tag.Kind(), kGraphicTag);
    ASSERT_EQ(box.Kind(), kGraphicRectangle);
    ASSERT_EQ(box.graph, 1);
    ASSERT_EQ(tag.graph, 0);
    ASSERT_GT(box.graphKey, 0);
    ASSERT_GT(tag.graphKey, 0);
    ASSERT_NE(box.graphKey, tag.graphKey);

    // The analysis ends; File > Save As writes the circuit under a new name.
    CCTDraw* circuit = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
    ASSERT_NE(circuit, nullptr);
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    const std::filesystem::path saved = folder / "saved.cir";
    const std::string file = SaveCircuitAs(saved);
    ASSERT_FALSE(file.empty());
    // The objects follow the analysis window's section, newest first, with the key forms
    // of the file: the tag keeps its arrow and its snap to the curve.
    const size_t analysis = file.find("[Analysis]\n");
    const size_t first = file.find("[AObject]\n");
    ASSERT_NE(first, std::string::npos) << file;
    EXPECT_LT(analysis, first);
    EXPECT_LT(first, file.find("[Monte Carlo Options]\n"));
    const std::string tagSection = file.substr(first, file.find("\n[", first + 1) + 1 - first);
    char pos[200];
    std::snprintf(pos, sizeof pos, "Pos=%.16g,%.16g,%.16g,%.16g\n", tag.x1, tag.y1, tag.x2, tag.y2);
    EXPECT_EQ(tagSection.rfind("[AObject]\nAnalysis=Transient\nObject=Tag\nLocked=True\nEndPoint=ArrowF\n", 0), 0u)
        << tagSection;
    EXPECT_NE(tagSection.find("w=0\nAliasID1=" + std::to_string(tag.graphKey) + "\n" + pos + "Font=Height="),
              std::string::npos)
        << tagSection;
    const size_t second = file.find("[AObject]\n", first + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string boxSection = file.substr(second, file.find("\n[", second + 1) + 1 - second);
    EXPECT_EQ(boxSection.rfind("[AObject]\nAnalysis=Transient\nObject=Rectangle\n", 0), 0u) << boxSection;
    EXPECT_NE(boxSection.find("\nw=1\nAliasID1=" + std::to_string(box.graphKey) + "\nPos="), std::string::npos)
        << boxSection;
    EXPECT_EQ(boxSection.find("Font="), std::string::npos);

    // Closed and opened again from the saved file, the analysis shows them again.
    circuit->modified = 0;
    FindCircuitWindow()->Close();
    platform::Application::PumpMessages();
    view = OpenAndRun(saved);
    ASSERT_NE(view, nullptr) << First();
    ASSERT_EQ(view->objects.Objects().size(), 2u);
    auto back = view->objects.Objects().begin();
    ExpectSameDrawing(tag, *back);
    ExpectSameDrawing(box, *std::next(back));
    // A second close changes nothing that needs saving.
    circuit = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
}

// A title typed on the Plot page of the analysis window's Properties, and the grid's width,
// are the circuit's: the circuit becomes modified, saves them in its [Transient] section
// and shows them again when opened and analysed; a window left as it was changes nothing.
TEST_F(AnalysisDrawingsRoad, PlotTitleComesBackWithTheSavedCircuit) {
    const std::filesystem::path path = folder / "titled.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    CAPDraw* view = OpenAndRun(path);
    ASSERT_NE(view, nullptr) << First();
    CCTDraw* circuit = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
    ASSERT_NE(circuit, nullptr);
    ASSERT_EQ(view->autoTitle, 1);
    bool shown = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
        platform::Dialog* page = sheet ? sheet->Page(0) : nullptr;
        if (!page) return 2;
        shown = true;
        platform::automation::ClickItem(*page, kPlotTitleAuto);
        page->SetItemText(kPlotTitleEdit, "Pulse response");
        // The grid three wide, on the Colors, Fonts, and Lines page.
        sheet->SetActivePage(2);
        platform::Dialog* colours = sheet->Page(2);
        colours->SetCurSel(kColObjects, CG2DColorPage::kGrid);
        colours->OnControlNotify(kColObjects, platform::Notify::SelChange);
        colours->SetCurSel(kColWidth, 2);
        colours->OnControlNotify(kColWidth, platform::Notify::SelChange);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdProperties));
    ASSERT_TRUE(shown);
    EXPECT_EQ(view->GetPlotTitle(false, false), "Pulse response");
    EXPECT_EQ(view->colours.gridWidth, 3);
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    const std::filesystem::path saved = folder / "titled_saved.cir";
    const std::string file = SaveCircuitAs(saved);
    const size_t section = file.find("[Transient]\nTitle=Pulse response\nAutoTitle=No\nGrid Weight=3\n");
    ASSERT_NE(section, std::string::npos) << file;
    EXPECT_LT(section, file.find("[Analysis]\n"));

    circuit->modified = 0;
    FindCircuitWindow()->Close();
    platform::Application::PumpMessages();
    view = OpenAndRun(saved);
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(view->autoTitle, 0);
    EXPECT_EQ(view->GetPlotTitle(false, false), "Pulse response");
    EXPECT_EQ(view->colours.gridWidth, 3);
    circuit = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    // Saved again unchanged, the file is the same.
    EXPECT_EQ(SaveCircuitAs(folder / "titled_again.cir"), file);
}

// A circuit whose file holds a performance window and a 3-D window, each with its tool
// bar and a drawing: the analysis opens them with their drawings (the performance window
// shows its own and still reads the curve after them), and when it ends the circuit keeps
// the sections, tool bars and drawings included, and saves them in that order.
TEST_F(AnalysisDrawingsRoad, PlotWindowsKeepTheirToolBarsAndDrawings) {
    std::string text = RcFilterText();
    text += "\n[Performance]\nAnalysis=Transient\nTitle=Peak\n"
            "\n[Tools]\nPos=Left\n"
            "\n[AObject]\nObject=Rectangle\nCBorder=4\nCFill=9\nPos=1000,1000,4000,4000\n"
            "\n[Performance WaveForm]\nPMExpression=Peak_Y(V(OUT),1,1)\nXData=0\nZData=0\nEnable=1\n"
            "\n[Graph 3D]\nAnalysis=Transient\nPMExpression=Peak_Y(V(OUT),1,1)\n"
            "\n[Tools]\nPos=Left\n"
            "\n[AObject]\nObject=Line\nPos=1,2,3,4\n";
    ASSERT_TRUE(OpenAndStart(text, "windows.cir")) << First();
    CPMDraw* performance = nullptr;
    int surfaces = 0;
    for (CDraw* view : ViewList()) {
        if (auto* p = dynamic_cast<CPMDraw*>(view)) performance = p;
        if (dynamic_cast<CG3DDraw*>(view)) ++surfaces;
    }
    ASSERT_NE(performance, nullptr);
    EXPECT_EQ(surfaces, 1);
    EXPECT_EQ(performance->plots.size(), 1u);
    ASSERT_EQ(performance->objects.Objects().size(), 1u);
    const GraphicObject& box = performance->objects.Objects().front();
    EXPECT_EQ(box.Kind(), kGraphicRectangle);
    EXPECT_EQ(box.penColour, 4);
    EXPECT_EQ(box.fillColour, 9);
    EXPECT_EQ(box.analysis, 1);
    EXPECT_EQ(box.x2, 4000);

    CCTDraw* circuit = dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw);
    ASSERT_NE(circuit, nullptr);
    EndCircuitAnalysis();
    const std::filesystem::path saved = folder / "windows_saved.cir";
    const std::string file = SaveCircuitAs(saved);
    ASSERT_FALSE(file.empty());
    // Each window's section is followed by its tool bar, its drawings and its curves. The
    // rectangle's border is the performance window's default object colour (4), which its
    // section names, and is left out.
    const std::vector<std::vector<const char*>> windows = {
        {"[Performance]\nAnalysis=Transient\n", "[Tools]\nPos=Left\n",
         "[AObject]\nObject=Rectangle\nCFill=9\nPos=1000,1000,4000,4000\n",
         "[Performance WaveForm]\nPMExpression=Peak_Y(V(OUT),1,1)\n", "[Limits]"},
        {"[Graph 3D]\nAnalysis=Transient\n", "[Tools]\nPos=Left\n", "[AObject]\nObject=Line\nPos=1,2,3,4\n"}};
    for (const auto& parts : windows) {
        size_t at = file.find(parts[0]);
        ASSERT_NE(at, std::string::npos) << file;
        for (size_t i = 1; i < parts.size(); ++i) {
            // The next section is the one expected.
            const size_t header = file.find("\n[", at + 1) + 1;
            EXPECT_EQ(file.compare(header, std::strlen(parts[i]), parts[i]), 0) << parts[i] << "\n" << file.substr(at, 600);
            at = header;
        }
    }
    circuit->modified = 0;
}

// The settings a circuit file gives its plot windows take effect when the analysis opens
// them: the 3-D window's title and colouring show in its caption and on its options
// page, the performance curve's function on its plot page and its fixed Y range on the
// plot.
TEST_F(AnalysisDrawingsRoad, PlotWindowSettingsFromTheFileTakeEffect) {
    std::string text = RcFilterText();
    text += "\n[Graph 3D]\nAnalysis=Transient\nTitle=Peak surface\nAutoTitle=No\nColor=5\nPatches X=9\n"
            "PMExpression=Peak_Y(V(OUT),1,1)\n"
            "\n[Performance]\nAnalysis=Transient\nTitle=Peaks\n"
            "\n[Performance WaveForm]\nPMExpression=Rise_Time(V(OUT),1,1,0.1,0.9)\nXData=1\nZData=0\nEnable=1\n"
            "Pattern=Dash\nFuture Key=7\nAuto Scale Y=No\nRange Min Y=-1\nRange Max Y=2.5\n";
    ASSERT_TRUE(OpenAndStart(text, "settings.cir")) << First();
    CPMDraw* performance = nullptr;
    CG3DDraw* surface = nullptr;
    for (CDraw* view : ViewList()) {
        if (auto* p = dynamic_cast<CPMDraw*>(view)) performance = p;
        if (auto* s = dynamic_cast<CG3DDraw*>(view)) surface = s;
    }
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(performance, nullptr);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) << First();
    EXPECT_EQ(surface->frame->GetTitle(), "Graph3D:Peak surface");
    bool shown = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(1);
        EXPECT_EQ(sheet.optionsPage.ItemText(k3DTitle), "Peak surface");
        EXPECT_EQ(sheet.optionsPage.ItemText(k3DPatchesX), "9");
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_from_file.png"));
        sheet.SetActivePage(3);
        EXPECT_EQ(sheet.Page(3)->IsButtonChecked(k3DGreen), 1);
        shown = true;
        platform::automation::ClickItem(d, 2);
        return 2;
    });
    surface->Properties();
    EXPECT_TRUE(shown);

    ASSERT_EQ(performance->plots.size(), 1u);
    EXPECT_EQ(performance->plots[0].style.pattern, 1);  // drawn dashed
    const GraphRecord drawn = performance->SetupPerformanceGraph(performance->plots[0]);
    EXPECT_EQ(drawn.axis[kYAxis].autoMark, kNoAutoScale);
    EXPECT_EQ(drawn.axis[kYAxis].min, -1);
    EXPECT_EQ(drawn.axis[kYAxis].max, 2.5);
    shown = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
        for (int i = 0; sheet && sheet->Page(i); ++i)
            if (auto* page = dynamic_cast<CPMPlotPage*>(sheet->Page(i))) {
                sheet->SetActivePage(i);
                EXPECT_EQ(page->ItemText(kPerfExpression), "Rise_Time(V(OUT),1,1,0.1,0.9)");
                shown = true;
            }
        platform::automation::ClickItem(d, 2);
        return 2;
    });
    performance->Properties();
    EXPECT_TRUE(shown);

    // The curve goes back into the circuit with the key this program does not know.
    EndCircuitAnalysis();
    const std::string file = SaveCircuitAs(folder / "settings_saved.cir");
    EXPECT_NE(file.find("\nPattern=Dash\nFuture Key=7\nPlotNum=1\n"), std::string::npos) << file;
}
