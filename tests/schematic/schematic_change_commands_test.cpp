// The schematic's change commands as a user works them: the Change Object dialog of a
// drawn rectangle (a double click), a picture placed with a click in Picture mode, the
// box grown by its handle, node labels dragged and put back by Reset Node Positions,
// Font and Color of the selection, Rename Defines, Move Text (Ctrl+B) both ways, flags
// numbered on through one Step Box, and the page extents after an undo with a grid text
// selected. Each edit is one undo step that gives back the saved file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/demo_player.h"
#include "app/gen/demo_source.h"
#include "circuit/active_circuit.h"
#include "platform/clipboard.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "schematic/object_bounds.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/fonts.h"
#include "ui/framework/graphic_objects.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::MouseAction;

namespace {

constexpr int kCmdFont = 17452, kCmdColour = 17450, kCmdRenameDefinesMenu = 17455, kCmdResetNodes = 17456;
constexpr int kCmdStepBoxMenu = 17207, kCmdNodeNumbers = 17403, kCmdClearMenu = 57632;

class SchematicChangeCommands : public SchematicEditor {
protected:
    // Text or Flag mode, a click, the text typed into the dialog that opens.
    void PlaceText(int mode, int gx, int gy, const std::string& text) {
        ASSERT_TRUE(view->ExecuteCommand(mode));
        automation::QueueModalScript([text](platform::Dialog& d) {
            TextSheetPage(d).SetItemText(10, text);
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(gx, gy);
        SelectMode();
    }
    void Box(int x0, int y0, int x1, int y1) {
        SelectMode();
        Click(70, 45);
        Drag({{x0, y0}, {x0 + 1, y0 + 1}, {x1, y1}});
    }
    const CircuitObject* FirstOf(int kind) {
        for (const auto& o : view->document->objects)
            if (o->kind == kind) return o.get();
        return nullptr;
    }
    int Count(int kind) {
        int n = 0;
        for (const auto& o : view->document->objects) n += o->kind == kind;
        return n;
    }
    std::string Saved(const char* name) { return SaveAs(name); }
    // The text area shown in its own pane and given the focus (Ctrl+G).
    void ToTextArea() { Menu(kCmdToggleDrawingText); }
};

}  // namespace

// The Component menu places a part with a click even when the frame's tool bars could not
// be made (their icon file missing): the menu's commands are the frame's own.
class ComponentMenuWithoutToolBars : public SchematicChangeCommands {
protected:
    void SetUp() override {
        OpenSchematicFrame("ob7bare");
        frame.Show(true);
        options = Shell.operationalOptions ? *Shell.operationalOptions : 0;
    }
};

TEST_F(ComponentMenuWithoutToolBars, AClickInComponentModePlacesThePart) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceAt("Capacitor", 20, 10);
    ASSERT_NE(Part("R1"), nullptr);
    ASSERT_NE(Part("C1"), nullptr);
    EXPECT_EQ(Part("R1")->coords[0], 10);
    EXPECT_EQ(Part("C1")->coords[0], 20);
}

// A rectangle drawn with the mouse, double-clicked: the Change Object dialog gives it a
// heavier dashed border, a fill and round corners in one undo step; the next rectangle
// takes that look. Cancel changes nothing and leaves no step.
TEST_F(SchematicChangeCommands, ChangeObjectDialogEditsADrawing) {
    ASSERT_NE(NewSchematic(), nullptr);
    ASSERT_TRUE(view->ExecuteCommand(kModeRectangle));
    Drag({{10, 10}, {15, 12}, {20, 16}});
    ASSERT_EQ(Count(OK_GRAPHIC), 1);
    SelectMode();
    const std::string before = Saved("object.cir");
    const CircuitObject* rect = FirstOf(OK_GRAPHIC);
    const LineStyle old = rect->style;

    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 18803);
        EXPECT_EQ(d.Template().caption, "Rectangle");
        d.SetCurSel(18811, 2);  // weight 3
        d.SetCurSel(18810, 1);  // dashed
        d.SetCurSel(18809, 6);  // solid fill
        automation::ClickItem(d, 19865 + 9);  // fill colour 9
        automation::ClickItem(d, 18804);      // round corners
        d.Invalidate();
        platform::Application::PumpMessages();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("schematic_change_object_dialog.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    DoubleClick(10, 13);
    rect = FirstOf(OK_GRAPHIC);
    EXPECT_EQ(rect->style.weight, 3);
    EXPECT_EQ(rect->style.pattern, 1);
    EXPECT_EQ(rect->style.fillColour, 9);
    EXPECT_EQ(rect->style.fillPattern, kNoHatch);
    EXPECT_TRUE(rect->styleWord & SW_ARROW);
    EXPECT_EQ(rect->style.colour, old.colour);
    const std::string changed = Save();
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(Save() == before);
    Menu(kCmdRedoMenu);
    EXPECT_TRUE(Save() == changed);

    // Cancel: nothing changes and no step is added.
    const size_t steps = view->UndoList().size();
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetCurSel(18811, 7);
        automation::ClickItem(d, 2);
        return 2;
    });
    DoubleClick(10, 13);
    EXPECT_EQ(FirstOf(OK_GRAPHIC)->style.weight, 3);
    EXPECT_EQ(view->UndoList().size(), steps);

    // The next rectangle looks like the one just edited.
    ASSERT_TRUE(view->ExecuteCommand(kModeRectangle));
    Drag({{30, 10}, {35, 12}, {40, 16}});
    ASSERT_EQ(Count(OK_GRAPHIC), 2);
    const CircuitObject* next = nullptr;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_GRAPHIC && o->coords[0] == 30) next = o.get();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->style.weight, 3);
    EXPECT_EQ(next->style.fillColour, 9);
    EXPECT_TRUE(next->styleWord & SW_ARROW);

    // A line offers its end style, not a fill.
    ASSERT_TRUE(view->ExecuteCommand(kModeLine));
    Drag({{10, 30}, {15, 31}, {20, 30}});
    SelectMode();
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 18806);
        EXPECT_FALSE(d.HasItem(18809));
        d.SetCurSel(18812, 1);  // filled arrow
        d.Invalidate();
        platform::Application::PumpMessages();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("schematic_change_object_line.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    DoubleClick(15, 30);
    const CircuitObject* line = nullptr;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_GRAPHIC && o->GraphicKind() == kGraphicLine) line = o.get();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->styleWord & (SW_ARROW_F | SW_ARROW), SW_ARROW_F);
}

// A click in Picture mode makes a picture 20 grid units square and asks for its file at
// once; without a file the picture goes again, leaving no step.
TEST_F(SchematicChangeCommands, PictureModeClickAsksForTheFile) {
    ASSERT_NE(NewSchematic(), nullptr);
    const fs::path picture = folder / "logo.png";
    const platform::Color green = platform::Rgb(0, 160, 0);
    ASSERT_TRUE(platform::Image(4, 4, green).SavePng(picture.string()));
    ASSERT_TRUE(view->ExecuteCommand(kModePicture));
    automation::QueueModalScript([picture](platform::Dialog& d) {
        EXPECT_EQ(d.Template().id, 18800);
        d.SetItemText(kIdField, picture.string());
        automation::ClickItem(d, 1);
        return 1;
    });
    Click(30, 20);
    ASSERT_EQ(Count(OK_GRAPHIC), 1);
    const CircuitObject* made = FirstOf(OK_GRAPHIC);
    EXPECT_EQ(made->GraphicKind(), kGraphicPicture);
    EXPECT_EQ((std::vector<int32_t>{made->coords[0], made->coords[1], made->coords[2], made->coords[3]}),
              (std::vector<int32_t>{30, 20, 50, 40}));
    ASSERT_NE(const_cast<CircuitObject*>(made)->FindAttr(ATTR_FILE), nullptr);
    EXPECT_EQ(const_cast<CircuitObject*>(made)->FindAttr(ATTR_FILE)->value, picture.string());
    // The window shows the picture in its frame.
    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image shown = view->Grab();
    const platform::Point inside = At(40, 30);
    EXPECT_EQ(shown.Pixel(inside.x, inside.y), green);

    const size_t steps = view->UndoList().size();
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 2);
        return 2;
    });
    Click(60, 20);
    EXPECT_EQ(Count(OK_GRAPHIC), 1);
    EXPECT_EQ(view->UndoList().size(), steps);
}

// The box's bottom-right handle dragged outwards: the box grows and selects what it
// now holds.
TEST_F(SchematicChangeCommands, DraggingABoxHandleGrowsTheSelection) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceAt("Resistor", 10, 20);
    Box(8, 8, 18, 14);
    EXPECT_TRUE(Part("R1")->state & 1);
    EXPECT_FALSE(Part("R2")->state & 1);
    ASSERT_TRUE(view->HasBox());
    const Rect32 box = view->BoxGrid();
    view->Invalidate();
    platform::Application::PumpMessages();
    Drag({{box.right, box.bottom}, {box.right + 1, box.bottom + 2}, {box.right + 2, 24}});
    EXPECT_EQ(view->BoxGrid().bottom, 24);
    EXPECT_EQ(view->BoxGrid().left, box.left);
    EXPECT_TRUE(Part("R1")->state & 1);
    EXPECT_TRUE(Part("R2")->state & 1);
    EXPECT_EQ(view->CountSelected(1), 2);
}

// With node numbers shown, a node label is dragged where the user wants it and the file
// keeps the place; Edit/Change/Reset Node Positions puts it back.
TEST_F(SchematicChangeCommands, NodeLabelsMoveAndResetNodePositionsPutsThemBack) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    WireMode();
    Drag({{16, 10}, {24, 10}});
    SelectMode();
    Menu(kCmdNodeNumbers);
    Click(70, 45);
    view->Invalidate();
    platform::Application::PumpMessages();
    const CircuitDocument& doc = *view->document;
    ASSERT_FALSE(view->nodeLabelBoxes.empty());
    const NodeLabelBox label = view->nodeLabelBoxes.front();
    const NodeTableEntry& entry = doc.nodeTable[static_cast<size_t>(label.node)];
    // The label stands centred on its node's point.
    const platform::Point middle = At(entry.x, entry.y);
    EXPECT_EQ(view->HitTestNodeLabel(middle), label.node);
    Mouse(MouseAction::LeftDown, middle, platform::kLeftButton);
    Mouse(MouseAction::Move, {middle.x + 20, middle.y + 30}, platform::kLeftButton);
    Mouse(MouseAction::Move, {middle.x + 40, middle.y + 60}, platform::kLeftButton);
    Mouse(MouseAction::LeftUp, {middle.x + 40, middle.y + 60}, 0);
    platform::Application::PumpMessages();
    EXPECT_GT(entry.dx, 0);
    EXPECT_GT(entry.dy, 0);
    // Nothing was selected or moved by the drag.
    EXPECT_EQ(view->CountSelected(3), 0);
    EXPECT_EQ(Part("R1")->coords[0], 10);
    const std::string saved = Saved("labels.cir");
    EXPECT_NE(saved.find("\nOffset="), std::string::npos);

    Menu(kCmdResetNodes);
    EXPECT_EQ(entry.dx, 0);
    EXPECT_EQ(entry.dy, 0);
    EXPECT_EQ(Save().find("\nOffset="), std::string::npos);
}

// Edit/Change/Font and Color on a selected part and grid text: every attribute of the
// part and the text take them, each as one undo step; Color with nothing selected does
// nothing and opens no step.
TEST_F(SchematicChangeCommands, FontAndColorOfTheSelection) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceText(kModeText, 10, 4, "NOTE");
    const std::string before = Saved("styled.cir");

    SelectMode();
    Click(70, 45);
    const size_t steps = view->UndoList().size();
    EXPECT_FALSE(frame.ExecuteCommand(kCmdColour));  // greyed: nothing selected
    EXPECT_EQ(view->UndoList().size(), steps);

    Menu(kCmdSelectAll);
    automation::QueueFontDialogAnswer([](platform::Font& font) {
        font.height = -20;
        font.weight = 700;
        return true;
    });
    Menu(kCmdFont);
    const CircuitDocument& doc = *view->document;
    ASSERT_EQ(doc.gridTexts.size(), 1u);
    const FontRecord text = ToFontRecord(doc.gridTexts[0]->font);
    EXPECT_TRUE(text.style & kFontBold);
    for (const AttrNode& a : Part("R1")->attrs) EXPECT_EQ(a.font, doc.gridTexts[0]->font) << a.id;
    const std::string bold = Save();
    EXPECT_NE(bold, before);

    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(static_cast<CFontProp&>(d).colourPage, 19809);  // red
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kCmdColour);
    EXPECT_EQ(doc.gridTexts[0]->font.colour, 9);
    for (const AttrNode& a : Part("R1")->attrs) EXPECT_EQ(a.font.colour, 9) << a.id;
    EXPECT_EQ(Part("R1")->style.colour, 9);

    Menu(kCmdUndoMenu);
    EXPECT_TRUE(Save() == bold);
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(Save() == before);
}

// A ".DEFINE" of the text area whose symbol is also a node's name gets an underscore; one
// more when that name is taken too. A define that clashes with nothing stays.
TEST_F(SchematicChangeCommands, RenameDefinesUnderscoresSymbolsThatNameNodes) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    WireMode();
    Drag({{16, 10}, {24, 10}});
    Drag({{10, 10}, {4, 10}});
    PlaceText(kModeText, 20, 10, "VCC");
    PlaceText(kModeText, 6, 10, "_VCC");
    ToTextArea();
    Type(".define VCC 5\n.define GAIN VCC*2\n");
    ToTextArea();
    Menu(kCmdRenameDefinesMenu);
    view->SyncTextToDocument();
    EXPECT_NE(view->document->text.find(".define __VCC 5"), std::string::npos) << view->document->text;
    EXPECT_NE(view->document->text.find(".define GAIN __VCC*2"), std::string::npos) << view->document->text;
    // The texts keep their names (the newest text stands first in the list).
    EXPECT_EQ(view->document->gridTexts[0]->text, "_VCC");
    EXPECT_EQ(view->document->gridTexts[1]->text, "VCC");
}

// Ctrl+B with grid texts selected moves them to the end of the text area, selected
// there; with text selected in the text area it comes back onto the drawing at the
// page's last-used point. Undo gives back the file.
TEST_F(SchematicChangeCommands, MoveTextCarriesTextBothWays) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceText(kModeText, 12, 8, ".tran 1u 1m");
    const std::string before = Saved("moved.cir");
    Click(12, 8);
    ASSERT_EQ(view->CountSelected(2), 1);
    Key('B', platform::kCtrlDown);
    EXPECT_TRUE(view->document->gridTexts.empty());
    view->SyncTextToDocument();
    EXPECT_NE(view->document->text.find(".tran 1u 1m"), std::string::npos);
    EXPECT_EQ(view->textArea.GetSelText().find(".tran 1u 1m") != std::string::npos, true);
    EXPECT_TRUE(view->IsTextFocus());

    // Back onto the drawing, where the text stood.
    Key('B', platform::kCtrlDown);
    ASSERT_EQ(view->document->gridTexts.size(), 1u);
    EXPECT_EQ(view->document->gridTexts[0]->text, ".tran 1u 1m");
    EXPECT_EQ(view->document->gridTexts[0]->x, 12);
    EXPECT_EQ(view->document->gridTexts[0]->y, 8);
    view->SyncTextToDocument();
    EXPECT_EQ(view->document->text.find(".tran"), std::string::npos);

    Menu(kCmdUndoMenu);
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(Save() == before);
}

// Within one Step Box the copies of a flag named IN5 become IN1, then IN2 and IN3 without
// looking again.
TEST_F(SchematicChangeCommands, StepBoxNumbersCopiedFlagsOnFromTheFirst) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceText(kModeFlag, 10, 8, "IN5");
    Box(8, 6, 18, 12);
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 11300);
        if (!d.IsButtonChecked(11303)) automation::ClickItem(d, 11303);
        d.SetItemText(11304, "3");
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kCmdStepBoxMenu);
    std::vector<std::string> names;
    for (const auto& t : view->document->gridTexts) names.push_back(t->text);
    EXPECT_EQ(names, (std::vector<std::string>{"IN5", "IN1", "IN2", "IN3"}));
}

// Selecting a grid text gives it room for its frame in the page's measured extents; an
// undo with the text selected hands back extents that match the drawing.
TEST_F(SchematicChangeCommands, PageExtentsFollowTheSelectedGridTextThroughUndo) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceText(kModeText, 30, 30, "WIDE TEXT");
    auto fresh = [this] {
        Rect32 grid;
        PageBounds(*view->document, view->ActivePage(), false, grid, nullptr);
        return grid;
    };
    auto same = [](const Rect32& a, const Rect32& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    Click(70, 45);
    view->Invalidate();
    platform::Application::PumpMessages();
    EXPECT_TRUE(same(view->CachedPageExtents(view->ActivePage()).bounds, fresh()));
    Click(31, 30);
    ASSERT_EQ(view->CountSelected(2), 1);
    view->Invalidate();
    platform::Application::PumpMessages();
    EXPECT_TRUE(same(view->CachedPageExtents(view->ActivePage()).bounds, fresh()));
    Menu(kCmdClearMenu);
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(same(view->CachedPageExtents(view->ActivePage()).bounds, fresh()));
}

// A demo's "flag" instruction finds the flag by its name (case ignored) in the top
// schematic, moves the pointer there and clicks it.
TEST_F(SchematicChangeCommands, DemoGoesToAFlagByItsName) {
    DemoScript demo;
    // Wait 30 s (while the user draws; the clock also runs while messages are pumped),
    // flag "out" without a wait, end.
    demo.script = {15, 0x2c, 0x01, 61, 'o', 'u', 't', 0, 0, 0, 100};
    const std::string path = (folder / "flag.ob7").string();
    ASSERT_EQ(WriteDemoFile(path, demo), 0);
    std::vector<DemoEvent> events;
    Demo().deliver = [&events](const DemoEvent& e) { events.push_back(e); };
    ASSERT_TRUE(Demo().Start(-1, path));
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceText(kModeFlag, 20, 10, "OUT");
    for (int t = 0; t < 40000 && Demo().Playing(); t += 10) Demo().Tick(10);
    Demo().deliver = nullptr;
    const DemoEvent* press = nullptr;
    for (const DemoEvent& e : events)
        if (e.kind == DemoEvent::LeftDown && !press) press = &e;
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->window, view);
    EXPECT_EQ(press->point.x, At(20, 10).x);
    EXPECT_EQ(press->point.y, At(20, 10).y);
}

// While an analysis runs its circuit is the active circuit; afterwards there is none.
TEST_F(SchematicChangeCommands, AnAnalysisMakesItsCircuitActive) {
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", folder / "rc.cir");
    CMDIFrame* window = OpenWithFileOpen(folder / "rc.cir");
    ASSERT_NE(window, nullptr);
    view = dynamic_cast<CCirDraw*>(window->draw);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ActiveCircuit, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
    platform::Application::PumpMessages();
    EXPECT_EQ(ActiveCircuit, view->document.get());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    platform::Application::PumpMessages();
    EXPECT_EQ(ActiveCircuit, nullptr);
}
