// The Edit commands of a schematic as a user gives them, from the menus, the keys and the
// mouse: Cut, Copy, Paste, Delete and Select All through the internal clipboard, the Box
// commands on a box dragged around part of the drawing, pages added and deleted, a drawn
// rectangle resized by its handle. Each edit is one undo step that gives back the saved
// file byte for byte, and Redo the edited one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>
#include <string>

#include "platform/clipboard.h"
#include "platform/image.h"
#include "schematic/object_transfer.h"
#include "schematic_drawing.h"
#include "ui/framework/shell_state.h"
#include "schematic_editor.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::MouseAction;

namespace {

constexpr int kCmdCutMenu = 57635, kCmdCopyMenu = 57634, kCmdPasteMenu = 57637, kCmdDeleteMenu = 57632;
constexpr int kCmdSelectAllMenu = 57642;

class SchematicEditCommands : public SchematicEditor {
protected:
    // A resistor R1 (pins 10,10 and 16,10), a capacitor C1 (24,10), the wire between them
    // and a grid text IN above the resistor, saved under the test's name.
    void DrawSample() {
        ASSERT_NE(NewSchematic(), nullptr);
        PlaceAt("Resistor", 10, 10);
        PlaceAt("Capacitor", 24, 10);
        WireMode();
        Drag({{16, 10}, {24, 10}});
        ASSERT_TRUE(view->ExecuteCommand(kModeText));
        automation::QueueModalScript([](platform::Dialog& d) {
            TextSheetPage(d).SetItemText(10, "IN");
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(10, 6);
        SelectMode();
        SaveAs(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".cir");
    }
    // A box dragged in Select mode from one empty grid point to another, after a click
    // on empty space far from the drawing has taken away the selection and any box.
    void Box(int x0, int y0, int x1, int y1) {
        SelectMode();
        Click(70, 45);
        Drag({{x0, y0}, {x0 + 1, y0 + 1}, {x1, y1}});
    }
    // A key pressed while the drawing has the focus.
    void DrawingKey(int key, int modifiers = 0) {
        automation::SendKey(*view, key, modifiers);
        platform::Application::PumpMessages();
    }
    void AnswerNextDialog(std::function<void(platform::Dialog&)> fill) {
        automation::QueueModalScript([fill](platform::Dialog& d) {
            fill(d);
            automation::ClickItem(d, 1);
            return 1;
        });
    }
    int Count(int kind) {
        int n = 0;
        for (const auto& o : view->document->objects) n += o->kind == kind;
        return n;
    }
    std::string Attr(const char* part, int id) {
        const CircuitObject* o = Part(part);
        if (!o) return "<no part " + std::string(part) + ">";
        const AttrNode* a = const_cast<CircuitObject*>(o)->FindAttr(id);
        return a ? a->value : std::string();
    }
};

}  // namespace

// After each edit of the table, Undo gives back the saved file byte for byte and Redo
// the edited one; what the row prepares first is undone after it.
TEST_F(SchematicEditCommands, UndoAndRedoOfEveryEditRestoreTheSavedFileExactly) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    struct Edit {
        const char* name;
        std::function<void()> prepare;  // its undo steps: `steps`
        int steps;
        std::function<void()> run;
    };
    auto none = [] {};
    const Edit edits[] = {
        {"rotate (Ctrl+R)", [&] { Box(8, 8, 18, 12); }, 0, [&] { DrawingKey('R', platform::kCtrlDown); }},
        {"flip X", [&] { Box(8, 8, 18, 12); }, 0, [&] { Menu(kCmdFlipX); }},
        {"flip Y", [&] { Box(8, 4, 30, 12); }, 0, [&] { Menu(kCmdFlipY); }},
        {"mirror box", [&] { Box(8, 4, 30, 12); }, 0, [&] {
             AnswerNextDialog([](platform::Dialog& d) { automation::ClickItem(d, 11300); });
             Menu(kCmdMirrorBox);
         }},
        {"step box", [&] { Box(8, 8, 18, 12); }, 0, [&] {
             AnswerNextDialog([](platform::Dialog& d) {
                 automation::ClickItem(d, 11302);
                 d.SetItemText(11304, "2");
             });
             Menu(kCmdStepBox);
         }},
        {"cut (Ctrl+X)", [&] { Box(8, 8, 18, 12); }, 0, [&] { DrawingKey('X', platform::kCtrlDown); }},
        {"copy and paste", [&] { Box(8, 4, 30, 12); Menu(kCmdCopyMenu); }, 0, [&] { Menu(kCmdPasteMenu); }},
        {"delete (Del)", [&] { SelectMode(); Click(13, 10); }, 0, [&] { DrawingKey(platform::key::kDelete); }},
        {"clear cut wire", [&] { Box(18, 8, 21, 12); }, 0,
         [&] { DrawingKey(platform::key::kDelete, platform::kCtrlDown); }},
        {"grid text edit", [&] { SelectMode(); }, 0, [&] {
             AnswerNextDialog([](platform::Dialog& d) { TextSheetPage(d).SetItemText(10, "OUT"); });
             DoubleClick(10, 6);
         }},
        {"add page", none, 0, [&] { Menu(kCmdAddPage); }},
        {"delete page", [&] { Menu(kCmdAddPage); }, 1, [&] {
             AnswerNextDialog([](platform::Dialog&) {});
             Menu(kCmdDeletePage);
         }},
        {"graphic object resize", [&] {
             ASSERT_TRUE(view->ExecuteCommand(kModeRectangle));
             Drag({{30, 20}, {31, 21}, {40, 26}});
             SelectMode();
         }, 1, [&] { Drag({{40, 26}, {41, 27}, {44, 30}}); }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        e.prepare();
        const std::string base = Save();
        e.run();
        const std::string edited = Save();
        ASSERT_TRUE(edited != base) << "nothing changed";
        Menu(kCmdUndoMenu);
        EXPECT_TRUE(Save() == base) << "undo";
        Menu(kCmdRedoMenu);
        EXPECT_TRUE(Save() == edited) << "redo";
        Menu(kCmdUndoMenu);
        for (int i = 0; i < e.steps; ++i) Menu(kCmdUndoMenu);
    }
}

// Rotate turns the boxed part a quarter turn about the box's centre: code 0 gives 3, and
// four turns of a box of even width and height give back the drawing. Flip X of code 1
// gives 5.
TEST_F(SchematicEditCommands, BoxRotateAndFlipTurnThePartsAboutTheBox) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    Box(8, 6, 14, 16);
    const CircuitObject* r1 = Part("R1");
    ASSERT_NE(r1, nullptr);
    ASSERT_EQ(r1->state & 1, 1);
    const std::string before = Save();
    DrawingKey('R', platform::kCtrlDown);
    EXPECT_EQ(r1->rotation, 3);
    // (10,10) about the centre (11,11): (11 + (10 - 11), 11 - (10 - 11)) = (10, 12).
    EXPECT_EQ(r1->coords[0], 10);
    EXPECT_EQ(r1->coords[1], 12);
    for (int i = 0; i < 3; ++i) DrawingKey('R', platform::kCtrlDown);
    EXPECT_TRUE(Save() == before);
    for (int i = 0; i < 3; ++i) DrawingKey('R', platform::kCtrlDown);
    EXPECT_EQ(r1->rotation, 1);
    Menu(kCmdFlipX);
    EXPECT_EQ(r1->rotation, 5);
    // The box commands want a box and a selection.
    Click(70, 45);
    platform::CommandUI ui(kCmdRotateBox);
    view->RouteUpdate(ui);
    EXPECT_FALSE(ui.Enabled());
}

// A part chosen with a click, without a box: Ctrl+R turns it a quarter turn about its own
// placement point, Flip X mirrors it there, and Undo gives back the saved file.
TEST_F(SchematicEditCommands, CtrlRTurnsAClickedPartAboutItself) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    SelectMode();
    Click(70, 45);
    Click(13, 10);  // R1's body
    const CircuitObject* r1 = Part("R1");
    ASSERT_NE(r1, nullptr);
    ASSERT_EQ(r1->state & 1, 1);
    ASSERT_FALSE(view->HasBox());
    platform::CommandUI ui(kCmdRotateBox);
    view->RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    const std::string before = Save();
    DrawingKey('R', platform::kCtrlDown);
    EXPECT_EQ(r1->rotation, 3);
    EXPECT_EQ(r1->coords[0], 10);
    EXPECT_EQ(r1->coords[1], 10);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    GetPinPosition(*r1, 0, x0, y0);
    GetPinPosition(*r1, 1, x1, y1);
    EXPECT_EQ(x0, x1);  // standing up now
    EXPECT_EQ(std::abs(y1 - y0), 6);
    Menu(kCmdFlipX);
    EXPECT_EQ(r1->rotation, 7);
    EXPECT_EQ(r1->coords[0], 10);
    EXPECT_EQ(r1->coords[1], 10);
    Menu(kCmdUndoMenu);
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(Save() == before);
}

// An edit undone leaves the saved drawing unmodified, so that quitting asks nothing; Redo
// makes it modified again, and an Undo past the last save leaves it modified.
TEST_F(SchematicEditCommands, UndoBackToTheSavedDrawingLeavesItUnmodified) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(view->IsModified());
    SelectMode();
    Click(70, 45);
    Drag({{13, 10}, {13, 14}, {13, 20}});  // R1 moved down
    ASSERT_TRUE(view->IsModified());
    Menu(kCmdUndoMenu);
    EXPECT_FALSE(view->IsModified());
    Menu(kCmdRedoMenu);
    EXPECT_TRUE(view->IsModified());
    Menu(kCmdUndoMenu);
    EXPECT_FALSE(view->IsModified());
    Click(13, 10);
    DrawingKey('R', platform::kCtrlDown);
    Save();
    ASSERT_FALSE(view->IsModified());
    Menu(kCmdUndoMenu);  // the turn, saved
    EXPECT_TRUE(view->IsModified());
}

// Step Box Both with 2 times makes the 3 x 3 block of the boxed region; the copied parts
// take fresh names. A copy beyond the drawing's edge is refused and leaves the schematic
// as it was.
TEST_F(SchematicEditCommands, StepBoxCopiesTheRegionSideBySideWithFreshNames) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    Box(8, 8, 16, 12);
    AnswerNextDialog([](platform::Dialog& d) {
        automation::ClickItem(d, 11302);
        d.SetItemText(11304, "2");
    });
    Menu(kCmdStepBox);
    // The box is 8 wide and 4 high: the resistor at (10, 10) is stepped by those.
    std::set<std::pair<int, int>> resistors, expected;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_COMPONENT && o->def && o->def->name == "Resistor") resistors.insert({o->coords[0], o->coords[1]});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) expected.insert({10 + 8 * i, 10 + 4 * j});
    EXPECT_EQ(resistors, expected);
    for (const char* name : {"R1", "R2", "R9"}) EXPECT_NE(Part(name), nullptr) << name;
    // The wire that only ends on the box's right edge was not copied; the first copy's
    // left pin, inside it, splits it.
    std::set<std::vector<int32_t>> wires;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_WIRE) wires.insert({o->coords[0], o->coords[1], o->coords[2], o->coords[3]});
    EXPECT_EQ(wires, (std::set<std::vector<int32_t>>{{16, 10, 18, 10}, {18, 10, 24, 10}}));

    const std::string before = Save();
    Box(8, 8, 16, 12);
    AnswerNextDialog([](platform::Dialog& d) {
        automation::ClickItem(d, 11300);
        d.SetItemText(11304, "4000");
    });
    Menu(kCmdStepBox);
    EXPECT_TRUE(Save() == before);
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.back().find("Coordinates out of range."), std::string::npos);
}

// Copying inductors L1 and L2 with the coupling K1 between them and pasting them gives L3,
// L4 and a coupling naming L3 and L4; K1 is unchanged. Pasting twice more puts the copies
// side by side.
TEST_F(SchematicEditCommands, PastedCouplingNamesThePastedInductors) {
    view = SaveAndOpen("coupled.cir", [](CircuitDocument& doc) {
        ComponentDef* l = FindComponentByName("Inductor", nullptr, false);
        CircuitObject& l1 = doc.AddPart(l, 10, 10);
        l1.SetAttr(ATTR_PART, "L1");
        l1.SetAttr(ATTR_VALUE, "1u");
        CircuitObject& l2 = doc.AddPart(l, 10, 16);
        l2.SetAttr(ATTR_PART, "L2");
        l2.SetAttr(ATTR_VALUE, "1u");
        CircuitObject& k = doc.AddPart(FindComponentByName("K", nullptr, false), 20, 12);
        k.SetAttr(ATTR_PART, "K1");
        k.SetAttr(ATTR_INDUCTORS, "L1 L2");
        k.SetAttr(ATTR_COUPLING, "0.9");
    });
    ASSERT_NE(view, nullptr);
    DrawingKey('A', platform::kCtrlDown);
    EXPECT_EQ(view->CountSelected(1), 3);
    DrawingKey('C', platform::kCtrlDown);
    DrawingKey('V', platform::kCtrlDown);
    for (const char* name : {"L3", "L4", "K2"}) ASSERT_NE(Part(name), nullptr) << name;
    EXPECT_EQ(Attr("K2", ATTR_INDUCTORS), "L3 L4");
    EXPECT_EQ(Attr("K1", ATTR_INDUCTORS), "L1 L2");
    // Pasted at the paste position, then beside it.
    const int32_t first = Part("L3")->coords[0];
    DrawingKey('V', platform::kCtrlDown);
    ASSERT_NE(Part("L5"), nullptr);
    EXPECT_GT(Part("L5")->coords[0], first);
    EXPECT_EQ(Part("L5")->coords[1], Part("L3")->coords[1]);
    EXPECT_EQ(Attr("K3", ATTR_INDUCTORS), "L5 L6");
}

// Deleting the last resistor gives its name back to the next one placed; cutting and
// pasting a part keeps its name when it is free.
TEST_F(SchematicEditCommands, DeletedNamesAreGivenAgain) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceAt("Resistor", 10, 16);
    PlaceAt("Resistor", 10, 22);
    SelectMode();
    Click(13, 22);
    DrawingKey(platform::key::kDelete);
    EXPECT_EQ(Part("R3"), nullptr);
    PlaceAt("Resistor", 30, 22);
    EXPECT_NE(Part("R3"), nullptr);
    SelectMode();
    Click(13, 16);
    DrawingKey('X', platform::kCtrlDown);
    EXPECT_EQ(Part("R2"), nullptr);
    DrawingKey('V', platform::kCtrlDown);
    EXPECT_NE(Part("R2"), nullptr);
    PlaceAt("Resistor", 30, 30);
    EXPECT_NE(Part("R4"), nullptr);
}

// Grid texts travel through the system clipboard as lines: a text of two lines is copied
// as its first line, CR LF, "+" and its second line, and text copied in the text area
// is pasted onto the drawing as grid texts.
TEST_F(SchematicEditCommands, GridTextsTravelAsPlainText) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    view->document->gridTexts.front()->text = "IN\r\nB";
    SelectMode();
    Box(8, 4, 14, 7);
    Menu(kCmdCopyMenu);
    EXPECT_EQ(platform::clipboard::Text(), "\r\nIN\r\n+B");

    // Text copied elsewhere, pasted into the text area (Ctrl+G, a click into it), selected
    // and copied there; back in the drawing (Ctrl+G, a click on empty space) it pastes as
    // grid texts.
    DrawingKey('G', platform::kCtrlDown);
    automation::SendMouse(view->textArea, MouseAction::LeftDown, {5, 5}, platform::kLeftButton);
    automation::SendMouse(view->textArea, MouseAction::LeftUp, {5, 5}, 0);
    ASSERT_TRUE(view->textArea.HasFocus());
    platform::clipboard::SetText(".PARAM A=1\r\n.PARAM B=2\r\n+C=3\r\n");
    Menu(kCmdPasteMenu);
    Menu(kCmdSelectAllMenu);
    Menu(kCmdCopyMenu);
    DrawingKey('G', platform::kCtrlDown);
    Click(70, 45);
    const size_t texts = view->document->gridTexts.size();
    Menu(kCmdPasteMenu);
    ASSERT_EQ(view->document->gridTexts.size(), texts + 2);
    EXPECT_EQ(view->document->gridTexts[texts]->text, ".PARAM A=1");
    EXPECT_EQ(view->document->gridTexts[texts + 1]->text, ".PARAM B=2\r\nC=3");
    EXPECT_EQ(view->document->gridTexts[texts]->state & 1, 1);
}

// A box drawn around part of the drawing and a selected rectangle, with their handles.
TEST_F(SchematicEditCommands, BoxSelectionShowsItsHandles) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(view->ExecuteCommand(kModeRectangle));
    Drag({{30, 16}, {31, 17}, {40, 22}});
    Box(8, 4, 30, 13);
    Click(35, 16, platform::kMouseShift);
    EXPECT_EQ(view->CountSelected(3), 5);
    const platform::Image shot = view->Grab();
    EXPECT_TRUE(shot.SavePng(PngPath("schematic_box_selection.png")));
    // A handle is drawn at the box's corner.
    const platform::Point corner = At(30, 13);
    EXPECT_NE(shot.Pixel(corner.x, corner.y), shot.Pixel(corner.x + 20, corner.y + 20));
}

// Edit/Copy to Clipboard of a zoomed drawing: the select-box bitmap is the part of the
// window inside the box and the visible-portion bitmap the whole window, both as they
// look with nothing selected.
TEST_F(SchematicEditCommands, BitmapCopiesShowTheBoxedPartWithoutSelection) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    Menu(kCmdZoomIn);
    const auto unselected = [&] {
        Click(3, 20);  // empty space: no selection, no box
        EXPECT_EQ(view->CountSelected(3), 0);
        platform::Application::PumpMessages();
        return view->Grab();
    };
    const auto sameAs = [](const platform::Image& part, const platform::Image& whole, platform::Point at) {
        int differing = 0;
        for (int y = 0; y < part.Height(); ++y)
            for (int x = 0; x < part.Width(); ++x) differing += part.Pixel(x, y) != whole.Pixel(at.x + x, at.y + y);
        return differing;
    };
    Box(8, 4, 30, 13);
    ASSERT_EQ(view->CountSelected(3), 4);
    Menu(kCmdCopySelectBoxBmp);
    const platform::Image boxed = platform::clipboard::GetImage();
    EXPECT_TRUE(boxed.SavePng(PngPath("schematic_box_bitmap.png")));
    const platform::Point a = At(8, 4), b = At(30, 13);
    ASSERT_EQ(boxed.Width(), b.x - a.x + 1);
    ASSERT_EQ(boxed.Height(), b.y - a.y + 1);
    EXPECT_EQ(sameAs(boxed, unselected(), a), 0);

    Menu(kCmdSelectAllMenu);
    Menu(kCmdCopyVisibleBmp);
    const platform::Image visible = platform::clipboard::GetImage();
    const platform::Image plain = unselected();
    ASSERT_EQ(visible.Width(), plain.Width());
    EXPECT_EQ(sameAs(visible, plain, {0, 0}), 0);
}

// Clear Cut Wire cuts the selected wire where it crosses the box: the pieces outside stay,
// the piece inside goes with the rest of the selection.
TEST_F(SchematicEditCommands, ClearCutWireKeepsThePiecesOutsideTheBox) {
    DrawSample();
    ASSERT_FALSE(HasFailure());
    Box(18, 8, 21, 12);
    DrawingKey(platform::key::kDelete, platform::kCtrlDown);
    std::set<std::vector<int32_t>> wires;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_WIRE) wires.insert({o->coords[0], o->coords[1], o->coords[2], o->coords[3]});
    EXPECT_EQ(wires, (std::set<std::vector<int32_t>>{{16, 10, 18, 10}, {21, 10, 24, 10}}));
    EXPECT_NE(Part("R1"), nullptr);
    EXPECT_NE(Part("C1"), nullptr);
}

// A part turned by Rotate so that its pins land inside two wires joins both: the wires
// are split at the pins at once, as when the part is placed there, and the circuit the
// analysis numbers has the resistor between ground and R2. Undo gives the file back.
TEST_F(SchematicEditCommands, RotatedPartJoinsTheWiresItsPinsLandOn) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 20, 10);  // pins (20,10) (26,10); turned: (23,13) (23,7)
    WireMode();
    Drag({{10, 13}, {40, 13}});
    Drag({{10, 7}, {40, 7}});
    PlaceAt("Ground", 40, 13);
    PlaceAt("Resistor", 40, 7);
    const std::string before = SaveAs("rotated_onto_wires.cir");
    Box(19, 8, 27, 12);
    ASSERT_EQ(view->CountSelected(3), 1);
    DrawingKey('R', platform::kCtrlDown);
    ASSERT_EQ(Part("R1")->rotation, 3);
    std::set<std::vector<int32_t>> wires;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_WIRE) wires.insert({o->coords[0], o->coords[1], o->coords[2], o->coords[3]});
    EXPECT_EQ(wires, (std::set<std::vector<int32_t>>{{10, 7, 23, 7}, {23, 7, 40, 7}, {10, 13, 23, 13}, {23, 13, 40, 13}}));
    const auto nodes = Netlist();
    EXPECT_NE(nodes.at("R2")[0], 0);
    EXPECT_EQ(nodes.at("R1"), (std::vector<int>{0, nodes.at("R2")[0]}));
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(Save() == before);
}

// What the clipboard commands leave behind is wired at once: pasted pins inside a wire
// split it, and deleting or cutting the branch of a T joins the two halves again, so that
// no junction dot stays where nothing branches any more.
TEST_F(SchematicEditCommands, ClipboardEditsRejoinTheWires) {
    ASSERT_NE(NewSchematic(), nullptr);
    // A resistor cut and pasted lands with its origin at (1, 1): its pin (7,1) falls inside
    // the wire along row 1.
    PlaceAt("Resistor", 10, 20);
    WireMode();
    Drag({{4, 1}, {30, 1}});
    PlaceAt("Ground", 30, 1);
    SelectMode();
    Click(13, 20);
    DrawingKey('X', platform::kCtrlDown);
    DrawingKey('V', platform::kCtrlDown);
    ASSERT_EQ(Part("R1")->coords[0], 1);
    ASSERT_EQ(Part("R1")->coords[1], 1);
    EXPECT_EQ(Netlist().at("R1")[1], 0);
    EXPECT_EQ(Count(OK_WIRE), 2);

    // A T of wires: the dot shows at the branch; Delete and Ctrl+X of the branch each
    // leave one straight wire and no dot.
    WireMode();
    Drag({{10, 30}, {30, 30}});
    Drag({{20, 30}, {20, 40}});
    SelectMode();
    const auto dotAt = [&](int gx, int gy) {
        Click(60, 45);
        view->Invalidate();
        platform::Application::PumpMessages();
        const platform::Image shot = view->Grab();
        const platform::Point p = At(gx, gy);
        // Beside the wire, inside a dot's width, against the background further off.
        return shot.Pixel(p.x + 2, p.y + 2) != shot.Pixel(p.x + 2, p.y + 12);
    };
    ASSERT_TRUE(dotAt(20, 30));
    EXPECT_FALSE(dotAt(15, 30));
    for (const int key : {static_cast<int>(platform::key::kDelete), static_cast<int>('X')}) {
        SCOPED_TRACE(key);
        Click(20, 35);
        ASSERT_EQ(view->CountSelected(3), 1);
        DrawingKey(key, key == 'X' ? platform::kCtrlDown : 0);
        std::set<std::vector<int32_t>> row30;
        for (const auto& o : view->document->objects)
            if (o->kind == OK_WIRE && o->coords[1] == 30) row30.insert({o->coords[0], o->coords[2], o->coords[3]});
        EXPECT_EQ(row30, (std::set<std::vector<int32_t>>{{10, 30, 30}}));
        EXPECT_FALSE(dotAt(20, 30));
        Menu(kCmdUndoMenu);
        ASSERT_TRUE(dotAt(20, 30));
    }
}
