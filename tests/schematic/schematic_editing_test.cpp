// Drawing a circuit as a user does: from File/New Schematic the parts are chosen from
// the Component menu and placed with the mouse, wired in Wire mode, given their values by
// double-clicking them, and the circuit runs from the Analysis menu with the numbers of
// the same circuit written as a deck. Every edit is one undo step: Undo gives back the
// saved file byte for byte and Redo the edited one. Dragging with Rubberbanding keeps
// every connection; without it the wires stay behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "analysis/numeric_output.h"
#include "analysis_road.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/curve_cells.h"
#include "app/circuit_analysis.h"
#include "app/preferences.h"
#include "app/settings_profile.h"
#include "platform/image.h"
#include "schematic_editor.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::MouseAction;

namespace schematic_editing {

// The drawn filter as a deck.
const char kDeck[] =
    "RC filter\n"
    "V1 IN 0 PULSE(0 1 0 1u 1u 5m 10m)\n"
    "R1 IN OUT 1k\n"
    "C1 OUT 0 1u\n"
    ".TRAN 10u 3m\n"
    ".PRINT TRAN V(OUT)\n"
    ".END\n";

class SchematicEditing : public SchematicEditor {
protected:
    // The RC filter from an empty page, as the user draws it: source, ground, resistor,
    // capacitor turned upright with the right button while it is placed, its ground; three
    // wires; the output node named OUT; the three values typed in.
    void DrawRcFilter() {
        ASSERT_NE(NewSchematic(), nullptr);
        PlaceAt("Voltage Source", 10, 10);  // pins (10,10) (10,16)
        PlaceAt("Ground", 10, 16);
        PlaceAt("Resistor", 14, 6);         // pins (14,6) (20,6)
        Choose("Capacitor");                // pins (24,6) (24,10) once turned
        AcceptingPlacement([&] {
            Mouse(MouseAction::LeftDown, At(24, 6), platform::kLeftButton);
            Mouse(MouseAction::RightDown, At(24, 6), platform::kLeftButton | platform::kRightButton);
            Mouse(MouseAction::RightUp, At(24, 6), platform::kLeftButton);
            Mouse(MouseAction::LeftUp, At(24, 6), 0);
        });
        PlaceAt("Ground", 24, 12);
        WireMode();
        Drag({{10, 10}, {14, 6}});  // up, then right
        Drag({{20, 6}, {24, 6}});
        Drag({{24, 10}, {24, 12}});
        ASSERT_TRUE(view->ExecuteCommand(kModeText));
        automation::QueueModalScript([](platform::Dialog& d) {
            TextSheetPage(d).SetItemText(10, "OUT");
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(22, 6);
        SelectMode();
        SetValue(10, 13, "PULSE(0 1 0 1u 1u 5m 10m)");
        SetValue(17, 6, "1k");
        SetValue(24, 8, "1u");
    }
    // Analysis/Transient; the limits and the printed curve typed into the Limits dialog;
    // Run; the rows of numbers printed.
    std::vector<std::vector<double>> RunTransient(const std::string& circuit, bool setUp) {
        const fs::path output = NumericOutputPath(circuit, 0);
        fs::remove(output);
        EXPECT_TRUE(frame.ExecuteCommand(17600));
        CG2DFrame* window = ActiveAnalysisWindow();
        EXPECT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        if (!window) return {};
        if (setUp) {
            CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
            EXPECT_NE(d, nullptr);
            if (!d) return {};
            auto enter = [d](int id, const char* text) {
                d->FocusItem(id);
                d->SetItemText(id, text);
                automation::SendKeyToItem(*d, id, platform::key::kReturn);
            };
            enter(kLimField0, "3m");
            enter(kLimField0 + 1, "");
            // A new circuit has its first curve already, on linear time and voltage scales.
            EXPECT_EQ(d->ItemText(CAnalysisLimitsDlg::CellId(0, kColPlotGroup)), "1");
            enter(CAnalysisLimitsDlg::CellId(0, kColXExpression), "T");
            enter(CAnalysisLimitsDlg::CellId(0, kColYExpression), "v(OUT)");
            automation::ClickItem(*d, CAnalysisLimitsDlg::IconId(0, kIconOutput));
            enter(kLimField0 + 2, "301");
            // The run starts from the operating point, as a deck's does.
            if (!d->IsButtonChecked(kLimOperatingPoint)) automation::ClickItem(*d, kLimOperatingPoint);
        }
        EXPECT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        const std::string text = schematic_test::ReadAll(output);
        EXPECT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
        platform::Application::PumpMessages();
        return Rows(text);
    }
};


TEST_F(SchematicEditing, RcFilterDrawnWithTheMouseRunsLikeItsDeckAndReopensTheSame) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    // What the user drew: the parts named in placing order, the values typed.
    for (const char* name : {"V1", "R1", "C1"}) ASSERT_NE(Part(name), nullptr) << name;
    EXPECT_EQ(Part("R1")->coords[0], 14);
    ASSERT_EQ(view->document->gridTexts.size(), 1u);
    EXPECT_EQ(view->document->gridTexts[0]->text, "OUT");
    EXPECT_EQ(view->document->gridTexts[0]->x, 22);
    EXPECT_TRUE(view->document->gridTexts[0]->textFlags & GT_NODE_NAME);
    // The node name splits the output wire where it stands, once.
    std::vector<std::vector<int>> wires;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_WIRE) wires.push_back({o->coords[0], o->coords[1], o->coords[2], o->coords[3]});
    std::sort(wires.begin(), wires.end());
    EXPECT_EQ(wires, (std::vector<std::vector<int>>{
                         {10, 6, 10, 10}, {10, 6, 14, 6}, {20, 6, 22, 6}, {22, 6, 24, 6}, {24, 10, 24, 12}}));
    EXPECT_EQ(Part("C1")->rotation, 1);
    EXPECT_EQ(const_cast<CircuitObject*>(Part("C1"))->FindAttr(ATTR_VALUE)->value, "1u");
    EXPECT_EQ(const_cast<CircuitObject*>(Part("V1"))->FindAttr(ATTR_VALUE)->value, "PULSE(0 1 0 1u 1u 5m 10m)");
    const auto drawn = Netlist();
    EXPECT_EQ(drawn.at("V1"), (std::vector<int>{drawn.at("R1")[0], 0}));
    EXPECT_EQ(drawn.at("R1")[1], drawn.at("C1")[0]);
    EXPECT_EQ(drawn.at("C1")[1], 0);
    EXPECT_NE(drawn.at("R1")[0], drawn.at("R1")[1]);
    view->Invalidate();
    platform::Application::PumpMessages();
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_drawn_rc_filter.png")));

    const std::string saved = SaveAs("rc_drawn.cir");
    ASSERT_FALSE(saved.empty());
    const auto numbers = RunTransient(view->document->path, true);
    ASSERT_GT(numbers.size(), 100u) << ::testing::PrintToString(reports.texts) << view->document->path;

    const fs::path deckPath = folder / "rc_deck.cir";
    std::ofstream(deckPath) << kDeck;
    ASSERT_NE(OpenWithFileOpen(deckPath), nullptr);
    const auto deckNumbers = RunTransient(deckPath.string(), false);
    ASSERT_EQ(numbers.size(), deckNumbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], deckNumbers[i]) << "row " << i;

    // Saved with its analysis set-up, closed and opened again: the same file, the same
    // numbers.
    const std::string drawnPath = (folder / "rc_drawn.cir").string();
    for (platform::MdiChildFrame* child : frame.Children())
        if (auto* window = dynamic_cast<CMDIFrame*>(child); window && window->draw == view) window->Activate();
    const std::string kept = Save();
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();
    CMDIFrame* reopened = OpenWithFileOpen(drawnPath);
    ASSERT_NE(reopened, nullptr);
    view = dynamic_cast<CCirDraw*>(reopened->draw);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Save(), kept);
    EXPECT_EQ(RunTransient(drawnPath, false), numbers);
}

// After each edit of the table, Undo gives back the saved file byte for byte and Redo
// the edited one.
TEST_F(SchematicEditing, UndoAndRedoOfEveryEditRestoreTheSavedFileExactly) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    std::string base = SaveAs("undo.cir");
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    const Edit edits[] = {
        {"place", [&] { PlaceAt("Resistor", 30, 20); }},
        {"wire", [&] { WireMode(); Drag({{30, 20}, {36, 24}}); }},
        {"drag with Rubberbanding", [&] {
             *Shell.operationalOptions |= kOptionRubberbanding;
             SelectMode();
             Click(17, 6);
             Drag({{17, 6}, {17, 7}, {18, 9}});
         }},
        {"drag without Rubberbanding", [&] {
             *Shell.operationalOptions &= ~kOptionRubberbanding;
             SelectMode();
             Click(17, 6);
             Drag({{17, 6}, {17, 9}});
         }},
        {"turn while dragging", [&] {
             SelectMode();
             Click(24, 8);
             Mouse(MouseAction::LeftDown, At(24, 8), platform::kLeftButton);
             Mouse(MouseAction::Move, At(25, 8), platform::kLeftButton);
             Mouse(MouseAction::RightDown, At(25, 8), platform::kLeftButton | platform::kRightButton);
             Mouse(MouseAction::RightUp, At(25, 8), platform::kLeftButton);
             Mouse(MouseAction::LeftUp, At(25, 8), 0);
         }},
        {"value", [&] { SelectMode(); SetValue(17, 6, "2k2"); }},
        // A resistor above the others becomes R1 and the old R1 becomes R2.
        {"rename", [&] {
             Menu(kCmdRenameComponents);
             EXPECT_EQ(Part("R1")->coords[1], 2);
             EXPECT_EQ(Part("R2")->coords[1], 6);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        if (std::string(e.name) == "rename") {
            PlaceAt("Resistor", 4, 2);
            base = Save();
        }
        e.run();
        const std::string edited = Save();
        ASSERT_NE(edited, base);
        Menu(kCmdUndoMenu);
        EXPECT_EQ(Save(), base);
        Menu(kCmdRedoMenu);
        EXPECT_EQ(Save(), edited);
        // Back to the drawn filter for the next edit.
        Menu(kCmdUndoMenu);
        ASSERT_EQ(Save(), base);
    }
}

// Rubberbanding keeps every connection of a dragged part: the numbered circuit is the
// same, only the positions changed. Without it the wires stay behind and the part is cut
// off.
TEST_F(SchematicEditing, DragKeepsConnectionsOnlyWithRubberbanding) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    const auto before = Netlist();
    Key('R', platform::kCtrlDown | platform::kShiftDown);  // Rubberbanding on
    ASSERT_TRUE(OptionOn(kOptionRubberbanding));
    SelectMode();
    Click(17, 6);
    Drag({{17, 6}, {17, 8}, {19, 11}});
    EXPECT_EQ(Part("R1")->coords[0], 16);
    EXPECT_EQ(Part("R1")->coords[1], 11);
    EXPECT_EQ(Netlist(), before);
    // The capacitor with its wires and ground, dragged together, stays connected too.
    Menu(kCmdUndoMenu);
    Key('R', platform::kCtrlDown | platform::kShiftDown);  // off
    ASSERT_FALSE(OptionOn(kOptionRubberbanding));
    Click(17, 6);
    Drag({{17, 6}, {17, 9}});
    EXPECT_EQ(Part("R1")->coords[1], 9);
    const auto cut = Netlist();
    EXPECT_NE(cut, before);
    EXPECT_NE(cut.at("R1")[0], cut.at("V1")[0]);
}

// A part turned with the right button while it is dragged with Rubberbanding keeps its
// connections too: the wire ends follow its pins to where the turn puts them.
TEST_F(SchematicEditing, PartTurnedWhileDraggedKeepsItsConnections) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    const std::string base = SaveAs("turned_drag.cir");
    const auto before = Netlist();
    Key('R', platform::kCtrlDown | platform::kShiftDown);  // Rubberbanding on
    ASSERT_TRUE(OptionOn(kOptionRubberbanding));
    SelectMode();
    Click(17, 6);
    Mouse(MouseAction::LeftDown, At(17, 6), platform::kLeftButton);
    Mouse(MouseAction::Move, At(18, 7), platform::kLeftButton);
    Mouse(MouseAction::Move, At(18, 9), platform::kLeftButton);
    Mouse(MouseAction::RightDown, At(18, 9), platform::kLeftButton | platform::kRightButton);
    Mouse(MouseAction::RightUp, At(18, 9), platform::kLeftButton);
    Mouse(MouseAction::Move, At(19, 10), platform::kLeftButton);
    Mouse(MouseAction::LeftUp, At(19, 10), 0);
    platform::Application::PumpMessages();
    EXPECT_EQ(Part("R1")->rotation, 1);
    EXPECT_EQ(Netlist(), before);
    // Every wire still ends on a pin or on another wire.
    std::map<std::pair<int32_t, int32_t>, int> ends;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_WIRE) {
            ++ends[{o->coords[0], o->coords[1]}];
            ++ends[{o->coords[2], o->coords[3]}];
        } else if (o->kind == OK_COMPONENT && o->def) {
            for (int pin = 0; pin < o->def->PinCount(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(*o, pin, x, y);
                ++ends[{x, y}];
            }
        }
    for (const auto& [point, count] : ends) EXPECT_GE(count, 2) << point.first << "," << point.second;
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), base);
}

// Space goes between Select mode and the mode before it; while a part is dragged it
// turns the part, as the right button does, and the turned part keeps its connections.
TEST_F(SchematicEditing, SpaceTogglesTheModeAndTurnsWhatIsDragged) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    WireMode();
    SelectMode();
    automation::SendKey(*view, platform::key::kSpace, 0);
    EXPECT_EQ(view->currentMode, kModeOrthoWire);
    automation::SendKey(*view, platform::key::kSpace, 0);
    EXPECT_EQ(view->currentMode, kModeSelect);

    const auto before = Netlist();
    Key('R', platform::kCtrlDown | platform::kShiftDown);  // Rubberbanding on
    Click(17, 6);
    Mouse(MouseAction::LeftDown, At(17, 6), platform::kLeftButton);
    Mouse(MouseAction::Move, At(18, 8), platform::kLeftButton);
    automation::SendKey(*view, platform::key::kSpace, 0);
    Mouse(MouseAction::Move, At(18, 9), platform::kLeftButton);
    Mouse(MouseAction::LeftUp, At(18, 9), 0);
    platform::Application::PumpMessages();
    EXPECT_EQ(Part("R1")->rotation, 1);
    EXPECT_EQ(view->currentMode, kModeSelect);
    EXPECT_EQ(Netlist(), before);
}

// New parts are named by their letter's counter; the counters follow loaded names.
TEST_F(SchematicEditing, PlacedPartsTakeTheNextFreeNameOfTheirLetter) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceAt("Resistor", 10, 14);
    EXPECT_NE(Part("R1"), nullptr);
    EXPECT_NE(Part("R2"), nullptr);
    // Named by the user R7: the next resistor is R8.
    SelectMode();
    automation::QueueModalScript([](platform::Dialog&) { return 2; });
    DoubleClick(13, 14);  // R2's dialog, cancelled
    std::string text = SaveAs("names.cir");
    const std::string path = (folder / "names.cir").string();
    ASSERT_FALSE(text.empty()) << ::testing::PrintToString(reports.texts) << view->document->path;
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    {
        // R2 renamed R7 in the file, as another program might have written it.
        const size_t at = text.find(",PART,R2");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 8, ",PART,R7");
        std::ofstream(path, std::ios::binary) << text;
    }
    CMDIFrame* window = OpenWithFileOpen(path);
    ASSERT_NE(window, nullptr);
    view = dynamic_cast<CCirDraw*>(window->draw);
    PlaceAt("Resistor", 20, 10);
    EXPECT_NE(Part("R8"), nullptr);
    // Undo of the placing recounts: the next one is R8 again.
    Menu(kCmdUndoMenu);
    PlaceAt("Resistor", 20, 14);
    EXPECT_NE(Part("R8"), nullptr);
}

// Each edit mode shows its cursor; the component about to be placed follows the mouse.
TEST_F(SchematicEditing, EachModeShowsItsCursorAndADragShowsWhatMoves) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    struct ModeShot {
        int key;  // Ctrl+key selects the mode, as its tool tip says
        int mode;
        const char* file;
    };
    const ModeShot shots[] = {{'E', kModeSelect, "select"}, {'D', kModeComponent, "component"},
                              {'T', kModeText, "text"}, {'W', kModeOrthoWire, "wire"},
                              {'H', kModeComponentHelp, "help"}, {'I', kModeInfo, "info"}};
    Choose("Resistor");
    for (const ModeShot& s : shots) {
        view->SetFocus();
        Key(s.key, platform::kCtrlDown);
        EXPECT_EQ(view->currentMode, s.mode) << s.file;
        Mouse(MouseAction::Move, At(30, 14), 0);
        platform::Application::PumpMessages();
        EXPECT_TRUE(view->GrabWithPointer(At(30, 14)).SavePng(PngPath(std::string("schematic_mode_") + s.file + ".png")));
    }
    // In Component mode the preview shows the resistor at the pointer, and goes when the
    // mode changes: the window is then as it was.
    Key('E', platform::kCtrlDown);
    const platform::Image plain = view->Grab();
    Key('D', platform::kCtrlDown);
    Mouse(MouseAction::Move, At(30, 14), 0);
    EXPECT_FALSE(view->Grab() == plain);
    Key('E', platform::kCtrlDown);
    EXPECT_TRUE(view->Grab() == plain);

    // A drag in progress: the moving part drawn inverted over the page.
    Click(17, 6);
    Mouse(MouseAction::LeftDown, At(17, 6), platform::kLeftButton);
    Mouse(MouseAction::Move, At(18, 9), platform::kLeftButton);
    EXPECT_TRUE(view->GrabWithPointer(At(18, 9)).SavePng(PngPath("schematic_drag_in_progress.png")));
    Mouse(MouseAction::LeftUp, At(18, 9), 0);
    // A wire being drawn.
    Key('W', platform::kCtrlDown);
    Mouse(MouseAction::LeftDown, At(30, 6), platform::kLeftButton);
    Mouse(MouseAction::Move, At(36, 12), platform::kLeftButton);
    EXPECT_TRUE(view->GrabWithPointer(At(36, 12)).SavePng(PngPath("schematic_wire_in_progress.png")));
    Mouse(MouseAction::LeftUp, At(36, 12), 0);
}

// A double click on a wire opens the Wire dialog: a new name typed for its node stands
// at the clicked point, and the width chosen is the wire's; both are one undo step.
TEST_F(SchematicEditing, WireDialogNamesTheNodeAndSetsTheWidth) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    const std::string before = SaveAs("wire.cir");
    automation::QueueModalScript([this](platform::Dialog& d) {
        EXPECT_EQ(d.ItemString(3302, 0), " <add new>");
        EXPECT_NE(d.FindStringExact(3302, "OUT"), -1);
        automation::SendTextToItem(d, 3303, "MID");
        EXPECT_EQ(d.ItemString(3302, 0), "MID");
        d.SetCurSel(3301, 2);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("schematic_wire_dialog.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    DoubleClick(21, 6);
    const GridText* mid = nullptr;
    for (const auto& t : view->document->gridTexts)
        if (t->text == "MID") mid = t.get();
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->x, 21);
    EXPECT_EQ(mid->y, 6);
    NumberSchematicNodes(*view->document, true);
    EXPECT_EQ(mid->node, Part("C1")->pinNodes.at(0));
    EXPECT_EQ(mid->node, view->document->gridTexts[0]->node);  // OUT's
    bool wide = false;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_WIRE && o->style.weight == 3) wide = true;
    EXPECT_TRUE(wide);
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), before);
}

// The mouse in the edit modes: Shift makes a press in Wire mode select; the right button
// moves the bend of the wire being drawn; with "Select Mode" the window returns to Select
// mode after placing; a double click on empty space opens the Properties sheet.
TEST_F(SchematicEditing, MouseRulesOfTheEditModes) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    const size_t objects = view->document->objects.size();
    WireMode();
    Drag({{17, 6}, {17, 12}}, platform::kMouseShift);
    EXPECT_EQ(view->document->objects.size(), objects);  // no wire
    EXPECT_TRUE(Part("R1")->state & 1);                   // R1 selected instead

    // A bend first across, then turned by the right button: down first, then across.
    Mouse(MouseAction::LeftDown, At(40, 30), platform::kLeftButton);
    Mouse(MouseAction::Move, At(46, 32), platform::kLeftButton);
    Mouse(MouseAction::RightDown, At(46, 32), platform::kLeftButton | platform::kRightButton);
    Mouse(MouseAction::RightUp, At(46, 32), platform::kLeftButton);
    Mouse(MouseAction::LeftUp, At(46, 32), 0);
    ASSERT_EQ(view->document->objects.size(), objects + 2);
    const CircuitObject& first = *view->document->objects[objects];
    EXPECT_EQ((std::vector<int>{first.coords[0], first.coords[1], first.coords[2], first.coords[3]}),
              (std::vector<int>{40, 30, 40, 32}));

    *Shell.operationalOptions |= kOptionSelectMode;
    PlaceAt("Resistor", 40, 40);
    EXPECT_EQ(view->currentMode, kModeSelect);

    bool sheet = false;
    automation::QueueModalScript([&sheet](platform::Dialog&) {
        sheet = true;
        return 2;
    });
    DoubleClick(60, 50);
    EXPECT_TRUE(sheet);
}

// What is dragged past the drawing's top-left edge comes back onto it: the saved file
// keeps every grid point, and reads back the same.
TEST_F(SchematicEditing, DraggedOffTheTopLeftComesBackOntoTheDrawing) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    SelectMode();
    Click(22, 6);  // the OUT text
    ASSERT_TRUE(view->document->gridTexts[0]->state & 1);
    Drag({{22, 6}, {12, 2}, {0, 0}});
    for (const auto& t : view->document->gridTexts) {
        EXPECT_GE(t->x, 1);
        EXPECT_GE(t->y, 1);
    }
    const std::string saved = SaveAs("edge.cir");
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    CMDIFrame* window = OpenWithFileOpen(folder / "edge.cir");
    ASSERT_NE(window, nullptr);
    view = dynamic_cast<CCirDraw*>(window->draw);
    EXPECT_EQ(Save(), saved);
}

// A text being dragged leaves its place and follows the mouse as its own letters drawn
// inverted over the page; the image it left goes as it moves on, and the dropped text is
// drawn as before.
TEST_F(SchematicEditing, ADraggedTextFollowsTheMouseAsItsInvertedLetters) {
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    SelectMode();
    Click(22, 6);  // the OUT text
    const GridText& text = *view->document->gridTexts[0];
    ASSERT_TRUE(text.state & 1);
    // Black pixels where the letters lie: white page under white letters in XOR.
    auto inverted = [&](const platform::Image& image) {
        const platform::Point at = At(text.x, text.y);
        int n = 0;
        for (int x = at.x; x < at.x + 30; ++x)
            for (int y = at.y; y < at.y + 14; ++y) n += image.Pixel(x, y) == platform::Rgb(0, 0, 0);
        return n;
    };
    Mouse(MouseAction::LeftDown, At(22, 6), platform::kLeftButton);
    Mouse(MouseAction::Move, At(30, 14), platform::kLeftButton);
    platform::Application::PumpMessages();
    const platform::Image first = view->Grab();
    EXPECT_TRUE(first.SavePng(PngPath("schematic_text_drag.png")));
    const platform::Point firstAt{text.x, text.y};
    EXPECT_GT(inverted(first), 10);
    Mouse(MouseAction::Move, At(34, 18), platform::kLeftButton);
    platform::Application::PumpMessages();
    const platform::Image second = view->Grab();
    EXPECT_GT(inverted(second), 10);
    // Where it was a moment ago the page is plain again.
    const platform::Point was = At(firstAt.x, firstAt.y);
    for (int x = was.x; x < was.x + 30; ++x)
        for (int y = was.y; y < was.y + 14; ++y) ASSERT_EQ(second.Pixel(x, y), platform::Rgb(255, 255, 255)) << x << "," << y;
    // Uncovered while it is dragged, the window repaints the page with the text's place
    // cleared under its image.
    view->Invalidate();
    view->Update();
    EXPECT_GT(inverted(view->Grab()), 10);
    Mouse(MouseAction::LeftUp, At(34, 18), 0);
    platform::Application::PumpMessages();
    EXPECT_EQ(inverted(view->Grab()), 0);
    EXPECT_GT(text.x, 22);
}

// Block Select Display Mode: a selected part lies on a block of the "Block Select" colour
// and keeps its own colour over it, a selected text on a filled box; without it they are
// drawn in the selection colour.
TEST_F(SchematicEditing, BlockSelectShowsSelectedObjectsOnBlocks) {
    constexpr int kCmdPreferences = 18410, kBlockSelectCheck = 19719;
    DrawRcFilter();
    ASSERT_FALSE(HasFailure());
    SelectMode();
    Click(17, 6);  // R1
    Click(22, 6, platform::kMouseShift);  // and the OUT text
    const CircuitAppearance& look = view->document->appearance;
    const platform::Color block = GetColourFromSlot(CDrawContext(), look.blockSelectColour);
    const platform::Color part = GetColourFromSlot(CDrawContext(), look.componentColour);
    ASSERT_NE(block, part);
    auto count = [&](const platform::Image& image, platform::Point from, platform::Point to, platform::Color c) {
        int n = 0;
        for (int x = from.x; x <= to.x; ++x)
            for (int y = from.y; y <= to.y; ++y) n += image.Pixel(x, y) == c;
        return n;
    };
    const platform::Point bodyFrom = At(15, 5), bodyTo = At(19, 7);
    const GridText& out = *view->document->gridTexts[0];
    const platform::Point textFrom = At(out.x, out.y), textTo{textFrom.x + 12, textFrom.y + 6};
    // Options/Preferences: the check box "Block Select Display Mode", off and then on.
    auto blockSelect = [&](bool on) {
        automation::QueueModalScript([on](platform::Dialog& d) {
            auto& sheet = static_cast<CPreferencesSheet&>(d);
            platform::Application::PumpMessages();
            sheet.common.CheckButton(kBlockSelectCheck, on ? 1 : 0);
            sheet.OnOK();
            return 1;
        });
        Menu(kCmdPreferences);
        ASSERT_EQ(Preferences.blockSelect, on ? 1 : 0);
    };
    const int saved = Preferences.blockSelect;
    struct Restore {
        int saved;
        ~Restore() { Preferences.blockSelect = saved; }
    } restore{saved};
    blockSelect(false);
    const platform::Image marked = view->Grab();
    EXPECT_TRUE(marked.SavePng(PngPath("schematic_selection_marked.png")));
    EXPECT_EQ(count(marked, bodyFrom, bodyTo, part), 0);  // the symbol in the selection colour
    EXPECT_LT(count(marked, textFrom, textTo, block), 40);  // only the letters

    blockSelect(true);
    const platform::Image blocked = view->Grab();
    EXPECT_TRUE(blocked.SavePng(PngPath("schematic_block_select.png")));
    const int area = (bodyTo.x - bodyFrom.x + 1) * (bodyTo.y - bodyFrom.y + 1);
    EXPECT_GT(count(blocked, bodyFrom, bodyTo, block), area / 2);
    EXPECT_GT(count(blocked, bodyFrom, bodyTo, part), 10);  // the symbol in its own colour on top
    EXPECT_GT(count(blocked, textFrom, textTo, block), 40);
    // Deselected, the page is as it was without blocks.
    Click(60, 40);
    const platform::Image plain = view->Grab();
    EXPECT_EQ(count(plain, bodyFrom, bodyTo, block), 0);
}

// A polygon and a text box read from a circuit file are painted: the polygon between its
// two points, the text box framed and filled in its colours with its TEXT inside.
TEST_F(SchematicEditing, PolygonAndTextObjectsOfAFileArePainted) {
    const int polyColour = 9, frameColour = 1, fillColour = 14;
    view = SaveAndOpen("shapes.cir", [&](CircuitDocument& doc) {
        doc.AddGraphic(0xc00, 10, 10, 30, 20).style.colour = polyColour;
        CircuitObject& box = doc.AddGraphic(0xf00, 10, 30, 40, 40);
        box.style.colour = frameColour;
        box.style.fillColour = fillColour;
        box.SetAttr(ATTR_TEXT, "Hello\r\nWorld");
    });
    ASSERT_NE(view, nullptr);
    view->Invalidate();
    view->Update();
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_poly_and_text.png")));
    auto colour = [](int slot) { return GetColourFromSlot(CDrawContext(), slot); };
    auto near = [&](platform::Point p, platform::Color c) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.Pixel(p.x + dx, p.y + dy) == c) return true;
        return false;
    };
    EXPECT_TRUE(near(At(20, 15), colour(polyColour)));  // halfway along
    EXPECT_TRUE(near(At(10, 10), colour(polyColour)));
    const platform::Point topLeft = At(10, 30), bottomRight = At(40, 40);
    EXPECT_TRUE(near(platform::Point{(topLeft.x + bottomRight.x) / 2, topLeft.y}, colour(frameColour)));
    EXPECT_EQ(image.Pixel(bottomRight.x - 3, bottomRight.y - 3), colour(fillColour));
    // Two lines of letters in the top left of the box.
    int letters = 0;
    for (int x = topLeft.x + 2; x < topLeft.x + 40; ++x)
        for (int y = topLeft.y + 2; y < topLeft.y + 30; ++y) letters += image.Pixel(x, y) != colour(fillColour);
    EXPECT_GT(letters, 40);
}

}  // namespace schematic_editing
