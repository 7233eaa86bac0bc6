// The Path dialog opened from a schematic as a user opens it: Options/Show All Paths, a
// click on a gate in Point to End Paths mode, two clicks in Point to Point Paths mode. A
// digital switch drives inverter U1, whose output fans out to buffer U2 and inverter U3;
// the list shows each chain with delays summed by hand from the gates' models, and the
// chosen chain's parts and wires are drawn in the circuit's digital path colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "netlist/netlist_circuit.h"
#include "platform/application.h"
#include "platform/image.h"
#include "schematic/schematic_view.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "sim/digital/ui/digital_path_dialog.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

constexpr int kCmdShowAllPaths = 17453;

class DigitalPaths : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        view = SaveAndOpen("paths.cir", [](CircuitDocument& doc) {
            using schematic_test::Place;
            auto gate = [&](const char* component, int x, int y, const char* name, const char* model) {
                CircuitObject& g = Place(doc, component, x, y, name);
                g.SetAttr(ATTR_TIMING_MODEL, model);
                g.SetAttr(ATTR_IO_MODEL, "IO_STD");
                g.SetAttr(ATTR_POWER_NODE, "$G_DPWR");
                g.SetAttr(ATTR_GROUND_NODE, "$G_DGND");
            };
            Place(doc, "Digital Switch", 10, 10, "S1").SetAttrByName("I/O MODEL", "IO_STD");  // out (14,11)
            gate("Inverter", 20, 9, "U1", "DG1");  // (20,11) -> (27,11)
            gate("Buffer", 34, 9, "U2", "DG2");    // (34,11) -> (41,11)
            gate("Inverter", 34, 15, "U3", "DG2"); // (34,17) -> (41,17)
            doc.AddWire(14, 11, 20, 11);
            doc.AddWire(27, 11, 30, 11);
            doc.AddWire(30, 11, 34, 11);
            doc.AddWire(30, 11, 30, 17);
            doc.AddWire(30, 17, 34, 17);
            // An analog side: a battery across a resistor.
            Place(doc, "Battery", 10, 24, "V1", "5");
            Place(doc, "Resistor", 10, 24, "R1", "1k");
            Place(doc, "Ground", 16, 24);
            Place(doc, "Ground", 10, 28);
            doc.text = ".MODEL DG1 UGATE (TPLHTY=2N TPHLTY=3N)\r\n.MODEL DG2 UGATE (TPLHTY=5N TPHLTY=7N)\r\n";
            AnalysisSetup& transient = doc.analyses[kTransient];
            transient.limits[0] = "1u";
            CurveRowRecord& row = transient.rows.emplace_back();
            row.xExpression = "T";
            row.yExpression = "T";
            row.plotGroup = '1';
        });
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (CDigitalPathDlg* d = OpenDigitalPathDialog()) d->Close();
        platform::Application::PumpMessages();
        SchematicEditor::TearDown();
    }

    CircuitObject* WireAt(int x1, int y1, int x2, int y2) {
        for (const auto& o : view->document->objects)
            if (o->kind == OK_WIRE && o->coords[0] == x1 && o->coords[1] == y1 && o->coords[2] == x2 &&
                o->coords[3] == y2)
                return o.get();
        ADD_FAILURE() << "no wire " << x1 << "," << y1;
        return nullptr;
    }
    bool Marked(const CircuitObject* o) { return o && (o->state & kPathHighlight); }
    // The rows of the open dialog's list.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        if (CDigitalPathDlg* d = OpenDigitalPathDialog())
            for (int i = 0; i < d->ItemCount(kIdPathList); ++i) rows.push_back(d->ItemString(kIdPathList, i));
        return rows;
    }
    // The path column and the two delays of a row, blanks folded.
    static std::string Folded(const std::string& row) {
        std::string out;
        for (char c : row.substr(5))
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    void CloseDialog() {
        CDigitalPathDlg* d = OpenDigitalPathDialog();
        ASSERT_NE(d, nullptr);
        d->RouteCommand(kIdPathClose);
        platform::Application::PumpMessages();
        ASSERT_EQ(OpenDigitalPathDialog(), nullptr);
    }
};

// U1 and U3 invert. S1 U1 U2, output rising: the switch falls, U1 rises (2 ns), U2 rises
// (5 ns): 7 ns; falling: 3 + 7 = 10 ns. S1 U1 U3, rising: U1 falls (3 ns), U3 rises
// (5 ns): 8 ns; falling: 2 + 7 = 9 ns.
TEST_F(DigitalPaths, ShowAllPathsListsEveryChainAndMarksTheChosenOne) {
    ASSERT_TRUE(frame.ExecuteCommand(kCmdShowAllPaths));
    platform::Application::PumpMessages();
    CDigitalPathDlg* d = OpenDigitalPathDialog();
    ASSERT_NE(d, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    EXPECT_TRUE(Shell.digitalPathDialogOpen);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Folded(rows[1]), "S1 U1 U2 7N 10N") << rows[1];
    EXPECT_EQ(Folded(rows[2]), "S1 U1 U3 8N 9N") << rows[2];
    // While it is open the command is greyed and clicks on the drawing do nothing.
    EXPECT_FALSE(frame.ExecuteCommand(kCmdShowAllPaths));

    // Row 1 chosen: its parts and the wires from the switch to U1 and from U1 to U2.
    for (const char* part : {"S1", "U1", "U2"}) EXPECT_TRUE(Marked(Part(part))) << part;
    EXPECT_FALSE(Marked(Part("U3")));
    EXPECT_TRUE(Marked(WireAt(14, 11, 20, 11)));
    EXPECT_TRUE(Marked(WireAt(27, 11, 30, 11)));
    EXPECT_TRUE(Marked(WireAt(30, 11, 34, 11)));
    EXPECT_FALSE(Marked(WireAt(30, 11, 30, 17)));
    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image image = view->Grab();
    fs::create_directories("png");
    EXPECT_TRUE(image.SavePng("png/schematic_digital_path.png"));
    EXPECT_TRUE(d->Grab().SavePng("png/schematic_digital_path_dialog.png"));
    const platform::Color pathColour = DefaultPaletteColor(view->document->appearance.digitalPathColour);
    const platform::Point onWire = At(32, 11);
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy) found = image.Pixel(onWire.x, onWire.y + dy) == pathColour;
    EXPECT_TRUE(found);

    // Row 2: the branch to U3 instead.
    d->SetCurSel(kIdPathList, 2);
    d->OnControlNotify(kIdPathList, platform::Notify::SelChange);
    EXPECT_TRUE(Marked(Part("U3")));
    EXPECT_FALSE(Marked(Part("U2")));
    EXPECT_TRUE(Marked(WireAt(30, 11, 30, 17)));
    EXPECT_TRUE(Marked(WireAt(30, 17, 34, 17)));
    EXPECT_FALSE(Marked(WireAt(30, 11, 34, 11)));

    // Closing the dialog takes the marks away and gives the command back.
    CloseDialog();
    EXPECT_FALSE(Shell.digitalPathDialogOpen);
    for (const auto& o : view->document->objects) EXPECT_FALSE(Marked(o.get()));
}

TEST_F(DigitalPaths, PointModesListTheChainsOfTheClickedParts) {
    // Point to End: a click on U1 lists the chains that start there.
    ASSERT_TRUE(frame.ExecuteCommand(kModePointToEnd));
    EXPECT_EQ(view->currentMode, kModePointToEnd);
    Click(22, 11);
    ASSERT_NE(OpenDigitalPathDialog(), nullptr);
    std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Folded(rows[1]), "U1 U2 7N 10N");
    EXPECT_EQ(Folded(rows[2]), "U1 U3 8N 9N");
    CloseDialog();
    // A click beside every part opens nothing.
    Click(50, 30);
    EXPECT_EQ(OpenDigitalPathDialog(), nullptr);

    // Point to Point: the first click remembers U1, the second on U3 lists U1 to U3.
    ASSERT_TRUE(frame.ExecuteCommand(kModePointToPoint));
    Click(22, 11);
    EXPECT_EQ(OpenDigitalPathDialog(), nullptr);
    EXPECT_EQ(view->pathStartPart, "U1");
    Click(36, 17);
    ASSERT_NE(OpenDigitalPathDialog(), nullptr);
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Folded(rows[1]), "U1 U3 8N 9N");
    EXPECT_TRUE(view->pathStartPart.empty());
    EXPECT_TRUE(Marked(Part("U3")));
    EXPECT_FALSE(Marked(Part("S1")));
    CloseDialog();
}

TEST_F(DigitalPaths, GreyedWhileAnAnalysisIsActive) {
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    for (int id : {kCmdShowAllPaths, static_cast<int>(kModePointToEnd), static_cast<int>(kModePointToPoint)}) {
        platform::CommandUI ui(id);
        view->RouteUpdate(ui);
        EXPECT_FALSE(ui.Enabled()) << id;
    }
    EXPECT_EQ(OpenDigitalPathDialog(), nullptr);
}

// A window that goes while the dialog shows its circuit takes the dialog with it.
TEST_F(DigitalPaths, TheDialogGoesWithItsWindow) {
    ASSERT_TRUE(frame.ExecuteCommand(kCmdShowAllPaths));
    ASSERT_NE(OpenDigitalPathDialog(), nullptr);
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();
    EXPECT_EQ(OpenDigitalPathDialog(), nullptr);
    EXPECT_FALSE(Shell.digitalPathDialogOpen);
}

}  // namespace
