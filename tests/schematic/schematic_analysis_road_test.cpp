// Transient, AC and DC of a schematic window, as a user runs them: the circuit is drawn by
// the program's own document code and saved as a circuit file, opened with File/Open,
// analysed from the Analysis menu and run. The numbers it prints equal, digit for digit,
// those of the same circuit written as a deck and run from a text window, and agree with
// ngspice 39.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "analysis_road.h"
#include "app/circuit_analysis.h"
#include "circuit/document_files.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/performance_sheet.h"
#include "plots/plot_view.h"
#include "plots/surface_sheet.h"
#include "plots/surface_window.h"
#include "plots/point_labels.h"
#include "schematic/schematic_view.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace schematic_analysis {

using schematic_test::Body;
using schematic_test::Place;
using schematic_test::ReadAll;

constexpr int kCmdOpen = 57601;

// An RC low-pass behind a divider: R1 from IN to OUT, R2 and C1 from OUT to ground.
const char kDeck[] =
    "RC divider\n"
    "V1 IN 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\n"
    "R1 IN OUT 1k\n"
    "R2 OUT 0 3k\n"
    "C1 OUT 0 1u\n"
    ".TRAN 10u 3m\n"
    ".AC DEC 10 10 100k\n"
    ".DC V1 0 2 0.5\n"
    ".PRINT TRAN V(OUT)\n"
    ".PRINT AC VDB(OUT)\n"
    ".PRINT DC V(OUT)\n"
    ".END\n";

// The drawing of the deck: the pins lie on the grid points the comments give.
void DrawRcDivider(CircuitDocument& doc) {
    Place(doc, "Voltage Source", 10, 10, "V1", "PULSE(0 1 0 1u 1u 5m 10m) AC 1");  // pins (10,10) (10,16)
    Place(doc, "Ground", 10, 16, "G1");
    Place(doc, "Resistor", 10, 10, "R1", "1k");   // pins (10,10) (16,10)
    Place(doc, "Resistor", 16, 10, "R2", "3k");   // pins (16,10) (22,10)
    Place(doc, "Capacitor", 16, 10, "C1", "1u");  // pins (16,10) (20,10)
    doc.AddWire(20, 10, 22, 10);
    doc.AddWire(22, 10, 22, 16);
    Place(doc, "Ground", 22, 16, "G2");
    doc.AddGridText("IN", 10, 10);
    doc.AddGridText("OUT", 16, 10);
}


TEST_F(SchematicAnalysisRoad, TransientAcAndDcPrintWhatTheDeckPrintsAndAgreeWithNgspice) {
    // The deck's analyses become the drawing's set-up, as the Limits dialog would keep them.
    const fs::path deckPath = folder / "rc.cir";
    std::ofstream(deckPath) << kDeck;
    const fs::path drawnPath = folder / "rc_drawn.cir";
    {
        CircuitDocument doc;
        DrawRcDivider(doc);
        TextCircuitAnalysis deck;
        deck.OpenText(deckPath.string(), kDeck);
        for (int kind : {kTransient, kAc, kDc}) {
            ASSERT_EQ(deck.Compile(kind), 0);
            doc.analyses[kind] = deck.Setup();
        }
        deck.Close();
        ASSERT_EQ(SaveCircuitDocument(doc, drawnPath.string()), 0);
    }
    ASSERT_EQ(ReadAll(drawnPath).rfind("[Main]", 0), 0u);  // a schematic circuit file

    automation::QueueFileDialogAnswer({drawnPath.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    platform::Application::PumpMessages();
    auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(child, nullptr);
    ASSERT_NE(dynamic_cast<CCirDraw*>(child->draw), nullptr);
    std::string drawn[3];
    for (int kind : {kTransient, kAc, kDc}) drawn[kind] = RunFromMenu(kind, drawnPath.string());
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    // The same circuit as a deck in a text window.
    CTxtFrame* deck = OpenDeck("rc.cir", kDeck);
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    for (int kind : {kTransient, kAc, kDc}) {
        SCOPED_TRACE(kind);
        const std::string text = RunFromMenu(kind, deckPath.string());
        ASSERT_FALSE(Rows(text).empty()) << text;
        EXPECT_EQ(Body(drawn[kind]), Body(text));
    }

    // ngspice 39 on the same deck: transient within 1e-3 of the curve's span of 0.75 V,
    // AC and DC to the four printed digits.
    const auto tran = Rows(drawn[kTransient]), ac = Rows(drawn[kAc]), dc = Rows(drawn[kDc]);
    struct Point {
        const std::vector<std::vector<double>>& rows;
        double x, y;
    };
    const Point points[] = {
        {tran, 1e-3, 0.5521714}, {tran, 2e-3, 0.6978540},
        {ac, 10, -2.50841}, {ac, 1e3, -16.1549}, {ac, 1e5, -55.9636},
        {dc, 0.5, 0.375}, {dc, 1.0, 0.75}, {dc, 2.0, 1.5},
    };
    for (const Point& p : points) {
        bool found = false;
        for (const auto& row : p.rows)
            if (std::abs(row[0] - p.x) <= 1e-6 * p.x) {
                found = true;
                EXPECT_NEAR(row[1], p.y, &p.rows == &tran ? 0.75e-3 : 5e-4 * std::abs(p.y)) << p.x;
            }
        EXPECT_TRUE(found) << p.x;
    }
}

// A data point label list typed into Label Data Points is saved with the schematic's
// curve row (Ctrl+S) and shows again after the circuit is opened and run anew.
TEST_F(SchematicAnalysisRoad, PointLabelsAreSavedWithTheCircuit) {
    const fs::path deckPath = folder / "rc.cir", drawnPath = folder / "rc_labels.cir";
    std::ofstream(deckPath) << kDeck;
    {
        CircuitDocument doc;
        DrawRcDivider(doc);
        TextCircuitAnalysis deck;
        deck.OpenText(deckPath.string(), kDeck);
        ASSERT_EQ(deck.Compile(kTransient), 0);
        doc.analyses[kTransient] = deck.Setup();
        deck.Close();
        ASSERT_EQ(SaveCircuitDocument(doc, drawnPath.string()), 0);
    }
    auto openAndRun = [&] {
        automation::QueueFileDialogAnswer({drawnPath.string()});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdOpen));
        platform::Application::PumpMessages();
        EXPECT_TRUE(frame.ExecuteCommand(17600));
        EXPECT_TRUE(ActiveAnalysisWindow() && ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    };
    CAPDraw* view = openAndRun();
    ASSERT_NE(view, nullptr);
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(CLabelPointsDlg::kListEdit, "1m,2m");
        d.OnControlNotify(CLabelPointsDlg::kListEdit, platform::Notify::Changed);
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdLabelDataPoints));
    ASSERT_EQ(view->data.curves[0].pointLabels.size(), 2u);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // Save
    const std::string saved = ReadAll(drawnPath);
    EXPECT_NE(saved.find("Data Points=1m,2m"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SHOW DATA POINTS=True"), std::string::npos) << saved;

    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();
    view = openAndRun();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->data.curves[0].pointLabels.size(), 2u);
    EXPECT_EQ(view->data.curves[0].pointLabels[1].text, "2m");
    // The divider's charge: 0.75 (1 - exp(-t / 0.75 ms)), within the curve's stored points.
    EXPECT_NEAR(view->data.curves[0].pointLabels[0].points[0].second, 0.75 * (1 - std::exp(-1.0 / 0.75)), 2e-3);
    EXPECT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
}

// A 3-D window and a performance window made over a temperature list are kept with the
// schematic: saved in its file, they open again with its analysis, with their settings
// (the 3-D window's font and text colour among them), and the next run fills them.
TEST_F(SchematicAnalysisRoad, ResultWindowsAreSavedWithTheCircuit) {
    const char deckText[] =
        "RC divider\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 IN OUT 1k TC=0.01\nR2 OUT 0 3k\nC1 OUT 0 1u\n"
        ".TRAN 10u 3m\n.TEMP 0 50 100\n.PRINT TRAN V(OUT)\n.END\n";
    const fs::path deckPath = folder / "rct.cir", drawnPath = folder / "rc_windows.cir";
    std::ofstream(deckPath) << deckText;
    {
        CircuitDocument doc;
        DrawRcDivider(doc);
        TextCircuitAnalysis deck;
        deck.OpenText(deckPath.string(), deckText);
        ASSERT_EQ(deck.Compile(kTransient), 0);
        doc.analyses[kTransient] = deck.Setup();
        deck.Close();
        ASSERT_EQ(SaveCircuitDocument(doc, drawnPath.string()), 0);
    }
    auto openAndRun = [&] {
        automation::QueueFileDialogAnswer({drawnPath.string()});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdOpen));
        platform::Application::PumpMessages();
        EXPECT_TRUE(frame.ExecuteCommand(17600));
        EXPECT_TRUE(ActiveAnalysisWindow() && ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    };
    CAPDraw* view = openAndRun();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->data.runs.runCount, 3);
    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(1);
        automation::ClickItem(sheet.optionsPage, k3DContour);
        sheet.optionsPage.SetItemText(k3DPatchesX, "12");
        sheet.SetActivePage(3);
        automation::ClickItem(sheet.colourPage, k3DBlue);
        // Red texts in a 14-point font.
        sheet.colourPage.SetCurSel(k3DObjects, 0);
        sheet.colourPage.OnControlNotify(k3DObjects, platform::Notify::SelChange);
        automation::ClickItem(sheet.colourPage, 19800 + 9);
        sheet.SetActivePage(4);
        sheet.fontPage.SetItemText(1003, "14");
        sheet.fontPage.OnControlNotify(1003, platform::Notify::Changed);
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAdd3DWindow));
    auto* surfaceFrame = dynamic_cast<CG3DFrame*>(frame.ActiveChild());
    ASSERT_NE(surfaceFrame, nullptr);
    const FontRecord font = surfaceFrame->view.windowFont;
    EXPECT_EQ(font.color, 9);
    FontRecord tenPoints = font;
    DefaultFontRecord(tenPoints);
    EXPECT_NE(font.height, tenPoints.height);
    // Where the user put the window.
    const platform::Rect place{20, 30, 420, 330};
    surfaceFrame->ShowAs(platform::ShowState::Normal);
    surfaceFrame->Move(place);
    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CPMPropSheet&>(d);
        sheet.plotPage->SetItemText(kPerfExpression, "X_Level(V(OUT),1,1,0.5)");
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAddPerformanceWindow));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // Save
    const std::string saved = ReadAll(drawnPath);
    EXPECT_NE(saved.find("[Graph 3D]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Patches X=12"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Window Placement=0,1, 0,0, 0,0, 20,30,420,330"), std::string::npos) << saved;
    EXPECT_NE(saved.find("PMExpression=X_Level(V(OUT),1,1,0.5)"), std::string::npos) << saved;

    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();
    view = openAndRun();
    ASSERT_NE(view, nullptr);
    CG3DDraw* surface = nullptr;
    CPMDraw* perf = nullptr;
    for (platform::MdiChildFrame* child : frame.Children()) {
        if (auto* f = dynamic_cast<CG3DFrame*>(child)) surface = &f->view;
        if (auto* f = dynamic_cast<CPMFrame*>(child)) perf = &f->view;
    }
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(perf, nullptr);
    EXPECT_EQ(surface->contour, 1);
    EXPECT_EQ(surface->patchesX, 12);
    EXPECT_EQ(surface->patchColour, kPatchBlue);
    EXPECT_EQ(std::memcmp(&surface->windowFont, &font, sizeof font), 0);
    EXPECT_TRUE(surface->dataReady);
    ASSERT_NE(surface->frame, nullptr);
    const platform::Placement placed = surface->frame->GetPlacement();
    EXPECT_EQ(placed.show, platform::ShowState::Normal);
    EXPECT_EQ(placed.normal.left, place.left);
    EXPECT_EQ(placed.normal.top, place.top);
    EXPECT_EQ(placed.normal.right, place.right);
    EXPECT_EQ(placed.normal.bottom, place.bottom);
    ASSERT_EQ(perf->plots.size(), 1u);
    EXPECT_EQ(perf->plots[0].selection.expression, "X_Level(V(OUT),1,1,0.5)");
    // Half way up: 0.75 (1 - exp(-t / 0.75 ms)) = 0.5 at t = 0.75 ms ln 3 (the drawn
    // resistors keep their values at every temperature).
    ASSERT_EQ(perf->data.storeCurves[0].pointCount, 2);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(perf->data.X(0, k), 50.0 * k);
        EXPECT_NEAR(perf->data.Y(0, k), 0.75e-3 * std::log(3.0), 0.75e-3 * 0.01) << k;
    }
    EXPECT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
}

}  // namespace schematic_analysis
