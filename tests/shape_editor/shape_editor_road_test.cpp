// The Shape Editor through Windows/Shape Editor... and the mouse and keys sent to its
// drawing area: a new shape drawn, saved and read back, painted on a schematic as the
// editor showed it; a shipped shape edited and every step undone back to its bytes;
// objects copied between shapes, mirrored, rotated, their font changed; the Object
// Editor's fields; a picture of the editor with each tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/message_help.h"
#include "app/shape_editor_link.h"
#include "libraries/byte_io.h"
#include "libraries/shape_helpers.h"
#include "libraries/library_files.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "netlist/text_help_topics.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/image.h"
#include "platform/help_viewer.h"
#include "platform/input.h"
#include "schematic/schematic_frame.h"
#include "ui/framework/report_dialog.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
namespace key = platform::key;
using platform::MouseAction;

namespace {

constexpr int kLeft = platform::kLeftButton;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct ShapeEditorRoad : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7shaped");
        // The tool pictures the editor's bars share with the main tool bar.
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "toolbar.icons", folder / "toolbar.icons",
                      fs::copy_options::overwrite_existing);
        InstallShapeEditorCommand(frame);
        frame.Show(true);
    }
    // Runs Windows/Shape Editor... with the script acting in it as the user; the editor
    // closes when the script clicks Close.
    void RunEditor(const std::function<void(CShapeEditorDlg&)>& script) {
        bool ran = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto& editor = dynamic_cast<CShapeEditorDlg&>(d);
            ran = true;
            script(editor);
            if (OpenShapeEditor() == &editor) {
                reports.answer = kButtonNo;
                automation::ClickItem(editor, kShapeCloseButton);
            }
            return 1;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdShapeEditor));
        EXPECT_TRUE(ran);
        EXPECT_EQ(OpenShapeEditor(), nullptr);
    }
    static void Drag(CShapeEditorDlg& ed, platform::Point from, platform::Point to, int flags = 0) {
        platform::Window& area = ed.Area();
        automation::SendMouse(area, MouseAction::LeftDown, from, kLeft | flags);
        automation::SendMouse(area, MouseAction::Move, {(from.x + to.x) / 2, (from.y + to.y) / 2}, kLeft | flags);
        automation::SendMouse(area, MouseAction::Move, to, kLeft | flags);
        automation::SendMouse(area, MouseAction::LeftUp, to, flags);
    }
    static void Click(CShapeEditorDlg& ed, platform::Point at, int flags = 0) {
        automation::SendMouse(ed.Area(), MouseAction::LeftDown, at, kLeft | flags);
        automation::SendMouse(ed.Area(), MouseAction::LeftUp, at, flags);
    }
    static void Tool(CShapeEditorDlg& ed, int command) {
        EXPECT_TRUE(ed.PressDialogToolButton(kShapeToolBar, command)) << command;
    }
    static void Key(CShapeEditorDlg& ed, int k, int modifiers = 0) { automation::SendKey(ed.Area(), k, modifiers); }
    // Zoom Out or In until the zoom is z.
    static void ZoomTo(CShapeEditorDlg& ed, double z) {
        while (ed.Zoom() > z) Tool(ed, kCmdShapeZoomOut);
        while (ed.Zoom() < z) Tool(ed, kCmdShapeZoomIn);
    }
    // Chooses a shape in the list with the keyboard, as the user would.
    static void ChooseShape(CShapeEditorDlg& ed, const std::string& name) {
        for (int i = 0; i < ed.ItemCount(kShapeList); ++i)
            if (ed.ItemString(kShapeList, i) == name || ed.ItemString(kShapeList, i) == name + " (not used)") {
                ed.FocusItem(kShapeList);
                ed.SetCurSel(kShapeList, 0);
                automation::SendKeyToItem(ed, kShapeList, key::kHome);
                for (int k = 0; k < i; ++k) automation::SendKeyToItem(ed, kShapeList, key::kDown);
                break;
            }
        ASSERT_NE(ed.CurrentShape(), nullptr);
        EXPECT_EQ(ed.CurrentShape()->name, name);
    }
    // A new shape by Add and the name dialog.
    static void AddShape(CShapeEditorDlg& ed, const std::string& name) {
        automation::QueueModalScript([name](platform::Dialog& d) {
            d.SetItemText(107, name);
            automation::ClickItem(d, 1);
            return 1;
        });
        automation::ClickItem(ed, kAddShapeButton);
        ASSERT_NE(ed.CurrentShape(), nullptr);
        EXPECT_EQ(ed.CurrentShape()->name, name);
    }
    ShapeLibrary& Standard() { return ShapeLibraryTable()[0]; }
};

// The pixels of an image that differ from its background, inside a rectangle.
std::vector<bool> Ink(const platform::Image& image, platform::Rect r, platform::Color background) {
    std::vector<bool> ink;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ink.push_back(image.Pixel(x, y) != background);
    return ink;
}

TEST_F(ShapeEditorRoad, ANewShapeIsDrawnSavedReadBackAndPaintedOnASchematicAsTheEditorShowedIt) {
    Rect32 box;
    std::vector<uint8_t> block;
    platform::Image editorPicture;
    RunEditor([&](CShapeEditorDlg& ed) {
        AddShape(ed, "NEWSHAPE");
        ZoomTo(ed, 1);
        // At zoom 1 a unit is a pixel; snap puts every point on a multiple of 8.
        Tool(ed, kCmdRectangleMode);
        Drag(ed, {97, 47}, {159, 81});
        Tool(ed, kCmdLineMode);
        Drag(ed, {80, 64}, {95, 65});   // a pin: its lead to the body
        Drag(ed, {161, 64}, {176, 63}); // the other pin
        Drag(ed, {104, 56}, {152, 56});
        Tool(ed, kCmdArcMode);
        Drag(ed, {104, 58}, {121, 73});
        Tool(ed, kCmdTextMode);
        automation::QueueModalScript([](platform::Dialog& d) {
            d.SetItemText(101, "U1");
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(ed, {128, 76});
        ASSERT_EQ(ed.List().size(), 6u);
        // The first five objects where the mouse put them (units; the origin at 32, 32).
        EXPECT_EQ(ed.List()[0]->code, SO_RECTANGLE);
        EXPECT_EQ(ed.List()[0]->rect, (Rect32{96, 48, 160, 80}));
        EXPECT_EQ(ed.List()[1]->rect, (Rect32{80, 64, 96, 64}));
        EXPECT_EQ(ed.List()[2]->rect, (Rect32{160, 64, 176, 64}));
        EXPECT_EQ(ed.List()[4]->code, SO_ARC);
        EXPECT_EQ(ed.List()[4]->rect, (Rect32{104, 56, 120, 72}));
        EXPECT_EQ(ed.List()[5]->code, SO_TEXT);
        // Nothing selected, no grid: the editor's picture of the shape alone.
        Key(ed, 'E', platform::kCtrlDown);
        Click(ed, {400, 300});
        Tool(ed, kCmdShapeGrid);
        EXPECT_TRUE(ed.Grab().SavePng(PngPath("shape_editor_new_shape.png")));
        editorPicture = ed.Area().Grab();
        reports.answer = kButtonYes;  // Save Shape Editor changes?
        automation::ClickItem(ed, kShapeCloseButton);
    });
    Shape* stored = Standard().FindShape("NEWSHAPE");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(StoredObjectCount(*stored), 6);
    EXPECT_EQ(stored->box.left, 80 - 32);
    EXPECT_EQ(stored->box.right, 176 - 32);
    // The file holds it as the editor stored it.
    ShapeLibrary again;
    ASSERT_EQ(again.Read(Standard().fileName, false), 0);
    Shape* read = again.FindShape("NEWSHAPE");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->block, stored->block);
    EXPECT_EQ(read->box, stored->box);

    // A component drawn with the shape, on a schematic at zoom 1.
    ComponentDef* def = ComponentLibraryTable()[0].Add();
    *def = *FindComponentByName("Resistor", nullptr, false);
    def->name = "NEWPART";
    def->shapeName = "NEWSHAPE";
    def->shape = stored;
    for (int16_t& o : def->labelOffsets) o = 400;
    CCirDraw* view = SaveAndOpen("newshape.cir", [&](CircuitDocument& doc) {
        doc.AddPart(def, 20, 20, 0);
        doc.pages[0].zoom[CCirDraw::kMainPane] = 1.0;
        doc.pages[0].hasView[CCirDraw::kMainPane] = true;
    });
    ASSERT_NE(view, nullptr);
    view->Invalidate();
    view->Update();
    const platform::Image schematic = view->Grab();
    EXPECT_TRUE(schematic.SavePng(PngPath("shape_on_schematic.png")));
    const platform::Point at = view->GridToPixel(CCirDraw::kMainPane, 20, 20);
    const Rect32 b = stored->box;
    const platform::Rect inSchematic{at.x + b.left - 2, at.y + b.top - 12, at.x + b.right + 3, at.y + b.bottom + 3};
    const platform::Rect inEditor{32 + b.left - 2, 32 + b.top - 12, 32 + b.right + 3, 32 + b.bottom + 3};
    const std::vector<bool> a = Ink(schematic, inSchematic, schematic.Pixel(inSchematic.left, inSchematic.top));
    const std::vector<bool> e = Ink(editorPicture, inEditor, editorPicture.Pixel(inEditor.left, inEditor.top));
    ASSERT_EQ(a.size(), e.size());
    int inked = 0, differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        inked += a[i];
        differing += a[i] != e[i];
    }
    EXPECT_GT(inked, 200);
    EXPECT_EQ(differing, 0);
}

TEST_F(ShapeEditorRoad, EditingAShippedShapeAndUndoingEveryStepLeavesItsBytes) {
    const std::string path = Standard().fileName;
    const std::string original = ReadAll(path);
    Shape* resistor = Standard().FindShape("Resistor");
    ASSERT_NE(resistor, nullptr);
    const std::vector<uint8_t> bytes = resistor->block;
    SetEditorShape(resistor);
    RunEditor([&](CShapeEditorDlg& ed) {
        ASSERT_EQ(ed.CurrentShape(), resistor);
        ZoomTo(ed, 4);
        Key(ed, 'A', platform::kCtrlDown);  // Select All
        Rect32 b;
        ASSERT_GT(EditListBounds(ed.List(), b, SS_SELECTED), 0);
        // The middle of the first lead (units 32..44 on the row 32).
        const platform::Point inside = ed.Area().ToPixel(38, 32);
        auto undoBack = [&](const char* step) {
            EXPECT_TRUE(ed.IsToolButtonEnabled(kShapeToolBar, kCmdShapeUndo)) << step;
            Key(ed, 'Z', platform::kCtrlDown);
            ShapeEditList& list = ed.List();
            Shape probe;
            for (auto& n : list) MoveEditNode(*n, -32, -32);
            const std::vector<int16_t> styles = [&] {
                std::vector<int16_t> s;
                for (auto& n : list) s.push_back(n->style);
                return s;
            }();
            StoreEditList(probe, list);
            for (size_t i = 0; i < list.size(); ++i) list[i]->style = styles[i];
            for (auto& n : list) MoveEditNode(*n, 32, 32);
            EXPECT_EQ(probe.block, bytes) << step;
        };
        // A move by the mouse.
        Drag(ed, inside, {inside.x + 40, inside.y + 24});
        EXPECT_EQ(ed.UndoKind(), UNDO_MOVED);
        undoBack("move");
        Tool(ed, kCmdShapeFlipX);
        undoBack("flip x");
        Tool(ed, kCmdShapeFlipY);
        undoBack("flip y");
        Tool(ed, kCmdShapeRotate);
        undoBack("rotate");
        automation::QueueModalScript([](platform::Dialog& d) {
            automation::ClickItem(d, 1);
            return 1;
        });
        Tool(ed, kCmdShapeMirror);
        undoBack("mirror");
        Key(ed, 'A', platform::kCtrlDown);
        Key(ed, 'C', platform::kCtrlDown);
        Key(ed, 'V', platform::kCtrlDown);
        EXPECT_EQ(ed.List().size(), 6u);
        undoBack("paste");
        // The last lead lengthened by its end handle.
        Key(ed, 'E', platform::kCtrlDown);
        Click(ed, ed.Area().ToPixel(150, 150));
        ShapeEditNode* last = ed.List().back().get();
        Click(ed, ed.Area().ToPixel(74, 32));
        EXPECT_TRUE(last->style & SS_SELECTED);
        const platform::Point end = ed.Area().ToPixel(80, 32);
        Drag(ed, end, {end.x + 32, end.y});
        EXPECT_EQ(last->rect, (Rect32{68, 32, 88, 32}));
        EXPECT_EQ(ed.UndoKind(), UNDO_RESIZED);
        undoBack("resize");
        reports.answer = kButtonYes;  // Save Shape Editor changes?
        automation::ClickItem(ed, kShapeCloseButton);
    });
    EXPECT_EQ(resistor->block, bytes);
    EXPECT_EQ(ReadAll(path), original);
}

TEST_F(ShapeEditorRoad, CopyPasteBetweenShapesMirrorFontsAndTheObjectEditor) {
    RunEditor([&](CShapeEditorDlg& ed) {
        AddShape(ed, "SOURCE");
        ZoomTo(ed, 2);
        Tool(ed, kCmdRectangleMode);
        // At zoom 2 snap is 8 pixels: 4 units.
        Drag(ed, {80, 80}, {160, 120});  // units 40,40 .. 80,60
        Tool(ed, kCmdTextMode);
        automation::QueueModalScript([](platform::Dialog& d) {
            d.SetItemText(101, "Label");
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(ed, {200, 200});
        ASSERT_EQ(ed.List().size(), 2u);
        // The text's font from the font dialog.
        automation::QueueFontDialogAnswer([](platform::Font& f) {
            f.height *= 2;
            f.weight = 700;
            return true;
        });
        Tool(ed, kCmdShapeFont);
        const ShapeEditNode& text = *ed.List()[1];
        EXPECT_GT(GetI16(text.data.data() + 16), 8);
        EXPECT_TRUE(text.data[20] & kFontBold);
        // Mirror of the rectangle, 40 units wide: its copy 40 units to the right.
        Key(ed, 'E', platform::kCtrlDown);
        Click(ed, {300, 400});
        Click(ed, {82, 100});
        ASSERT_TRUE(ed.List()[0]->style & SS_SELECTED);
        automation::QueueModalScript([](platform::Dialog& d) {
            automation::ClickItem(d, 1);
            return 1;
        });
        Tool(ed, kCmdShapeMirror);
        ASSERT_EQ(ed.List().size(), 3u);
        EXPECT_EQ(ed.List()[2]->rect, (Rect32{80, 40, 120, 60}));
        EXPECT_EQ(ed.List()[0]->rect, (Rect32{40, 40, 80, 60}));
        // Rotate turns the copy a quarter about its centre; Undo turns it back.
        Tool(ed, kCmdShapeRotate);
        EXPECT_EQ(ed.List()[2]->rect, (Rect32{90, 30, 110, 70}));
        Key(ed, 'Z', platform::kCtrlDown);
        EXPECT_EQ(ed.List()[2]->rect, (Rect32{80, 40, 120, 60}));
        // Copy, then Paste in another shape at the mouse.
        Key(ed, 'C', platform::kCtrlDown);
        AddShape(ed, "TARGET");
        EXPECT_TRUE(ed.List().empty());
        Click(ed, {200, 100});
        Key(ed, 'V', platform::kCtrlDown);
        ASSERT_EQ(ed.List().size(), 1u);
        EXPECT_EQ(ed.List()[0]->code, SO_RECTANGLE);
        EXPECT_EQ(ed.List()[0]->rect, (Rect32{100, 50, 140, 70}));
        EXPECT_TRUE(ed.ShapeChanged());
        // The Object Editor on it by a double click.
        bool checked = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            EXPECT_EQ(d.ItemText(12224), "100");
            EXPECT_EQ(d.ItemText(12225), "50");
            EXPECT_EQ(d.ItemText(12226), "140");
            EXPECT_EQ(d.ItemText(12227), "70");
            EXPECT_TRUE(d.Grab().SavePng(PngPath("object_editor.png")));
            // A right edge beyond the area goes back; a word is refused.
            d.SetItemText(12226, "760");
            automation::SendKeyToItem(d, 12226, key::kTab);
            EXPECT_EQ(d.ItemText(12226), "140");
            d.SetItemText(12226, "150");
            automation::SendKeyToItem(d, 12226, key::kTab);
            const size_t before = reports.texts.size();
            d.SetItemText(12227, "abc");
            automation::SendKeyToItem(d, 12227, key::kTab);
            EXPECT_EQ(d.ItemText(12227), "0");
            EXPECT_EQ(reports.texts.size(), before + 1);
            EXPECT_NE(reports.texts.back().find("Invalid number or out of bounds"), std::string::npos);
            // A polygon of three points.
            automation::QueueModalScript([](platform::Dialog& p) {
                p.SetItemText(108, "3");
                automation::ClickItem(p, 1);
                return 1;
            });
            EXPECT_TRUE(d.PressDialogToolButton(12250, kCmdClosedPolyMode));
            EXPECT_EQ(d.ItemCount(12211), 2);
            EXPECT_EQ(d.ItemText(12224), "5");
            EXPECT_EQ(d.ItemText(12229), "15");
            // A block: its pin lines with numbers.
            EXPECT_TRUE(d.PressDialogToolButton(12250, kCmdBlockMode));
            EXPECT_EQ(d.ItemCount(12211), 3);
            EXPECT_TRUE(d.Grab().SavePng(PngPath("object_editor_block.png")));
            checked = true;
            automation::ClickItem(d, 23);
            return 1;
        });
        automation::SendMouse(ed.Area(), MouseAction::LeftDouble, {220, 120}, kLeft);
        EXPECT_TRUE(checked);
        ASSERT_EQ(ed.List().size(), 3u);
        EXPECT_EQ(ed.List()[0]->rect.right, 150);
        EXPECT_EQ(ed.List()[1]->code, SO_POLY_CLOSED);
        EXPECT_EQ(ed.List()[2]->code, SO_BLOCK);
    });
}

TEST_F(ShapeEditorRoad, PicturesOfEachToolAndOfASelectionWithHandles) {
    SetEditorShape(Standard().FindShape("Resistor"));
    RunEditor([&](CShapeEditorDlg& ed) {
        ZoomTo(ed, 4);
        if (!ed.IsToolButtonChecked(kShapeToolBar, kCmdShapeGrid)) Tool(ed, kCmdShapeGrid);
        for (const ShapeMode& mode : kShapeModes) {
            Tool(ed, mode.command);
            EXPECT_EQ(ed.CurrentModeCommand(), mode.command);
            EXPECT_TRUE(ed.IsToolButtonChecked(kShapeToolBar, mode.command));
            EXPECT_TRUE(ed.Grab().SavePng(PngPath("shape_editor_tool_" + std::to_string(mode.command) + ".png")));
        }
        // Space goes back to Select and forth to the last tool.
        Key(ed, key::kSpace);
        EXPECT_EQ(ed.CurrentModeCommand(), kCmdSelectMode);
        Key(ed, key::kSpace);
        EXPECT_EQ(ed.CurrentModeCommand(), kCmdCurrentMode);
        Key(ed, 'E', platform::kCtrlDown);
        Key(ed, 'A', platform::kCtrlDown);
        EXPECT_TRUE(ed.Grab().SavePng(PngPath("shape_editor_selection.png")));
        for (int command : {kCmdShapeCopy, kCmdShapeCut, kCmdShapeClear, kCmdShapeRotate, kCmdShapeToFront})
            EXPECT_TRUE(ed.IsToolButtonEnabled(kShapeToolBar, command)) << command;
        // A rubber band over nothing selects nothing, and the tools that need a selection grey.
        const platform::Rect r = ed.Area().ClientRect();
        Drag(ed, {r.right - 60, r.bottom - 60}, {r.right - 10, r.bottom - 10});
        EXPECT_EQ(ed.SelectionCount(), 0);
        for (int command : {kCmdShapeCopy, kCmdShapeCut, kCmdShapeClear, kCmdShapeRotate, kCmdShapeToFront})
            EXPECT_FALSE(ed.IsToolButtonEnabled(kShapeToolBar, command)) << command;
        // Zoom In greys at the largest zoom, Zoom Out at the smallest.
        ZoomTo(ed, 8);
        EXPECT_FALSE(ed.IsToolButtonEnabled(kShapeToolBar, kCmdShapeZoomIn));
        EXPECT_TRUE(ed.IsToolButtonEnabled(kShapeToolBar, kCmdShapeZoomOut));
        ZoomTo(ed, 0.5);
        EXPECT_FALSE(ed.IsToolButtonEnabled(kShapeToolBar, kCmdShapeZoomOut));
        ZoomTo(ed, 4);
    });
}

TEST_F(ShapeEditorRoad, LibraryFilesAndShapeNames) {
    RunEditor([&](CShapeEditorDlg& ed) {
        // A shape that others include is not deleted.
        ChooseShape(ed, "Diode Body");
        automation::ClickItem(ed, kDeleteShapeButton);
        ASSERT_FALSE(reports.texts.empty());
        EXPECT_NE(reports.texts.back().find("Can't Delete a shape that is being used as a root shape."), std::string::npos);
        EXPECT_NE(Standard().FindShape("Diode Body"), nullptr);
        // New File: a library of its own, with its first shape "Blank".
        Key(ed, 'N', platform::kCtrlDown);
        ASSERT_EQ(ShapeLibraryTable().size(), 2u);
        EXPECT_EQ(ed.CurrentLibrary(), 1);
        EXPECT_EQ(ed.ItemString(kLibraryCombo, 1), "shape1");
        ASSERT_NE(ed.CurrentShape(), nullptr);
        EXPECT_EQ(ed.CurrentShape()->name, "Blank");
        // Renamed as it is typed; a name the library has is refused.
        AddShape(ed, "Second");
        automation::SendTextToItem(ed, kShapeNameEdit, "X");
        EXPECT_EQ(ed.CurrentShape()->name, "SecondX");
        EXPECT_EQ(ed.ItemText(kShapeNameEdit), "SecondX");
        ed.SetItemText(kShapeNameEdit, "Blank");
        EXPECT_EQ(ed.CurrentShape()->name, "SecondX");
        EXPECT_EQ(ed.ItemText(kShapeNameEdit), "SecondX");
        EXPECT_NE(reports.texts.back().find("Shape name already used."), std::string::npos);
        // Delete asks first.
        reports.answer = kButtonOk;
        automation::ClickItem(ed, kDeleteShapeButton);
        EXPECT_EQ(ShapeLibraryTable()[1].FindShape("SecondX"), nullptr);
        EXPECT_EQ(ed.CurrentShape()->name, "Blank");
        // Save File As writes the library under the name chosen.
        const fs::path saved = folder / "mine.shp";
        automation::QueueFileDialogAnswer({saved.string()});
        Tool(ed, kCmdSaveShapeFileAs);
        ShapeLibrary written;
        ASSERT_EQ(written.Read(saved.string(), false), 0);
        ASSERT_EQ(written.shapes.size(), 1u);
        EXPECT_EQ(written.shapes[0]->name, "Blank");
        // Back to the standard library, then Remove File of the new one after its question.
        automation::SendKeyToItem(ed, kLibraryCombo, key::kUp);
        EXPECT_EQ(ed.CurrentLibrary(), 0);
        automation::SendKeyToItem(ed, kLibraryCombo, key::kDown);
        EXPECT_EQ(ed.CurrentLibrary(), 1);
        reports.answer = kButtonOk;
        Tool(ed, kCmdRemoveShapeFile);
        EXPECT_EQ(ShapeLibraryTable().size(), 1u);
        EXPECT_EQ(ed.CurrentLibrary(), 0);
        // With one library left Remove File does nothing.
        Tool(ed, kCmdRemoveShapeFile);
        EXPECT_EQ(ShapeLibraryTable().size(), 1u);
    });
}

// A shape file of an older version, opened in the editor, must be saved under another
// name first: OK to the question, a name already loaded is asked again, and the library
// goes on from the new file in the current version; the old file stays as it was. Cancel
// leaves the old file out.
TEST_F(ShapeEditorRoad, AnOldShapeFileIsSavedUnderANewName) {
    ByteWriter w;
    w.I32(1);
    w.FixedString("OLDONE", 16);
    for (int v : {0, 0, 10, 10}) w.I32(v);
    w.I32(0);
    const fs::path old = folder / "old.shp";
    ASSERT_EQ(WriteLibraryImage(old.string(), "SHP", 10, w.bytes), 0);
    const std::string oldBytes = ReadAll(old);
    const fs::path renamed = folder / "renamed.shp";
    RunEditor([&](CShapeEditorDlg& ed) {
        reports.answer = kButtonOk;
        automation::QueueFileDialogAnswer({old.string()});                // Open File
        automation::QueueFileDialogAnswer({Standard().fileName});        // a library already loaded
        automation::QueueFileDialogAnswer({renamed.string()});
        Tool(ed, kCmdOpenShapeFile);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("An old file,'" + old.string() + "', has been loaded."), std::string::npos)
            << reports.texts[0];
        EXPECT_EQ(automation::PendingAnswers(), 0);
        ASSERT_EQ(ShapeLibraryTable().size(), 2u);
        EXPECT_EQ(ShapeLibraryTable()[1].fileName, renamed.string());
        EXPECT_EQ(ed.CurrentLibrary(), 1);
        reports.texts.clear();

        reports.answer = kButtonCancel;
        fs::copy_file(old, folder / "again.shp");
        automation::QueueFileDialogAnswer({(folder / "again.shp").string()});
        Tool(ed, kCmdOpenShapeFile);
        EXPECT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(ShapeLibraryTable().size(), 2u);
    });
    EXPECT_EQ(ReadAll(old), oldBytes);
    ShapeLibrary written;
    ASSERT_EQ(written.Read(renamed.string(), false), 0);
    EXPECT_EQ(written.version, kShapeFileVersion);
    ASSERT_NE(written.FindShape("OLDONE"), nullptr);
}

TEST_F(ShapeEditorRoad, PolygonsAndIncludedShapesByTheMouse) {
    RunEditor([&](CShapeEditorDlg& ed) {
        AddShape(ed, "POLYS");
        ZoomTo(ed, 1);
        // A closed polygon: a click for each corner, closed by a click on the first.
        Tool(ed, kCmdClosedPolyMode);
        for (platform::Point p : {platform::Point{64, 64}, {128, 64}, {96, 112}, {65, 65}}) Click(ed, p);
        ASSERT_EQ(ed.List().size(), 1u);
        EXPECT_EQ(ed.List()[0]->code, SO_POLY_CLOSED);
        EXPECT_EQ(GetI16(ed.List()[0]->data.data()), 3);
        EXPECT_EQ(ed.List()[0]->rect, (Rect32{64, 64, 128, 112}));
        // An open one, ended by a double click; a single point makes nothing.
        Tool(ed, kCmdOpenPolyMode);
        Click(ed, {200, 64});
        Click(ed, {240, 96});
        automation::SendMouse(ed.Area(), MouseAction::LeftDouble, {240, 96}, kLeft);
        ASSERT_EQ(ed.List().size(), 2u);
        EXPECT_EQ(ed.List()[1]->code, SO_POLY_OPEN);
        EXPECT_EQ(GetI16(ed.List()[1]->data.data()), 2);
        // An included shape where the mouse is, its box's corner there.
        Tool(ed, kCmdIncludedShapeMode);
        automation::QueueModalScript([](platform::Dialog& d) {
            const int line = d.FindStringExact(106, "Resistor");
            d.SetCurSel(106, line);
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(ed, {300, 200});
        ASSERT_EQ(ed.List().size(), 3u);
        EXPECT_EQ(ed.List()[2]->code, SO_ROOT);
        EXPECT_EQ(ed.List()[2]->rect.left, 300);
        EXPECT_EQ(ed.List()[2]->rect.top, 200);
        EXPECT_EQ(std::string(GetObjectKindName(*ed.List()[2])), "Resistor");
        EXPECT_FALSE(ed.List()[2]->children.empty());
        // Send To Back draws it first; the new order is a change of the shape.
        Tool(ed, kCmdShapeToBack);
        EXPECT_EQ(ed.List()[0]->code, SO_ROOT);
        EXPECT_TRUE(ed.ShapeChanged());
        Tool(ed, kCmdShapeToFront);
        EXPECT_EQ(ed.List()[2]->code, SO_ROOT);
    });
    EXPECT_EQ(Standard().FindShape("POLYS"), nullptr);  // the changes were not kept
}

// Files that cannot be read or written: Open File on a missing file says so and adds no
// library; Save File As into a folder that does not exist says so, and the library keeps
// its own file, which Close and Yes then write with the edits.
TEST_F(ShapeEditorRoad, AFileThatCannotBeOpenedOrWrittenChangesNoLibrary) {
    const std::string standard = Standard().fileName;
    RunEditor([&](CShapeEditorDlg& ed) {
        automation::QueueFileDialogAnswer({(folder / "missing.shp").string()});
        Tool(ed, kCmdOpenShapeFile);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("missing.shp"), std::string::npos) << reports.texts[0];
        reports.texts.clear();
        EXPECT_EQ(ShapeLibraryTable().size(), 1u);
        EXPECT_EQ(ed.CurrentLibrary(), 0);

        AddShape(ed, "KEPT");
        ZoomTo(ed, 1);
        Tool(ed, kCmdRectangleMode);
        Drag(ed, {64, 64}, {128, 96});
        automation::QueueFileDialogAnswer({(folder / "no folder" / "copy.shp").string()});
        Tool(ed, kCmdSaveShapeFileAs);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("copy.shp"), std::string::npos) << reports.texts[0];
        reports.texts.clear();
        EXPECT_EQ(Standard().fileName, standard);
        reports.answer = kButtonYes;  // Save Shape Editor changes?
        automation::ClickItem(ed, kShapeCloseButton);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find(standard), std::string::npos) << reports.texts[0];
    });
    ShapeLibrary written;
    ASSERT_EQ(written.Read(standard, false), 0);
    const Shape* kept = written.FindShape("KEPT");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(StoredObjectCount(*kept), 1);
}

}  // namespace

// A shape renamed and saved keeps the components drawn with it and the shapes that include
// it, in memory and after the program starts again from its files; a rename answered No
// changes nothing.
TEST_F(ShapeEditorRoad, RenamedShapesKeepTheirComponentsAndTheShapesThatIncludeThem) {
    auto rename = [&](CShapeEditorDlg& ed, const std::string& shape, const std::string& added) {
        ChooseShape(ed, shape);
        ed.FocusItem(kShapeNameEdit);
        automation::SendTextToItem(ed, kShapeNameEdit, added);
        EXPECT_EQ(ed.CurrentShape()->name, shape + added);
    };
    // Discarded with Esc in the name field: the file and the links as they were.
    RunEditor([&](CShapeEditorDlg& ed) {
        rename(ed, "Resistor", "X");
        reports.answer = kButtonNo;
        automation::SendKeyToItem(ed, kShapeNameEdit, key::kEscape);
    });
    ASSERT_EQ(reports.texts.size(), 1u);  // "Save Shape Editor changes"
    reports.texts.clear();
    ASSERT_NE(FindComponentByName("Resistor", nullptr, false)->shape, nullptr);
    EXPECT_EQ(FindComponentByName("Resistor", nullptr, false)->shape->name, "Resistor");

    RunEditor([&](CShapeEditorDlg& ed) {
        rename(ed, "Resistor", "X");
        rename(ed, "Diode Body", "Z");
        reports.answer = kButtonYes;
        automation::ClickItem(ed, kShapeCloseButton);
    });
    reports.answer = 1;
    ASSERT_EQ(reports.texts.size(), 1u) << reports.texts.back();  // no missing shapes
    reports.texts.clear();
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const ComponentDef* resistor = FindComponentByName("Resistor", nullptr, false);
        ASSERT_NE(resistor, nullptr);
        ASSERT_NE(resistor->shape, nullptr);
        EXPECT_EQ(resistor->shape->name, "ResistorX");
        EXPECT_EQ(resistor->shapeName, "ResistorX");
        const Shape* diode = Standard().FindShape("Diode");
        ASSERT_NE(diode, nullptr);
        ASSERT_EQ(diode->rootLinks.size(), 1u);
        ASSERT_NE(diode->rootLinks[0], nullptr);
        EXPECT_EQ(diode->rootLinks[0]->name, "Diode BodyZ");
    };
    check("after the editor");
    // The file names the included shape by its new name.
    ShapeLibrary back;
    ASSERT_EQ(back.Read(Standard().fileName, false), 0);
    for (const char* name : {"Diode", "Zener", "Schottky", "Varactor"}) {
        const Shape* s = back.FindShape(name);
        ASSERT_NE(s, nullptr) << name;
        ASSERT_EQ(s->rootLinks.size(), 1u) << name;
        EXPECT_NE(s->rootLinks[0], nullptr) << name;
    }
    // The program ends (saving its component libraries) and starts again.
    SaveComponentLibraries();
    FreeStartupLibraries();
    ASSERT_EQ(LoadStartupLibraries(), StartupLibraryResult::Loaded);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    check("after a new start");
}

// The undo step of a move, a rotation, a paste or a new object acts on the selection, so
// choosing other objects (with the mouse or Next Object) drops it: Undo then never moves,
// turns or deletes the objects chosen afterwards.
TEST_F(ShapeEditorRoad, UndoNeverActsOnObjectsSelectedAfterTheStep) {
    RunEditor([&](CShapeEditorDlg& ed) {
        AddShape(ed, "TWOBOXES");
        ZoomTo(ed, 1);
        Tool(ed, kCmdRectangleMode);
        Drag(ed, {96, 48}, {160, 80});
        Drag(ed, {200, 48}, {264, 80});
        ASSERT_EQ(ed.List().size(), 2u);
        const Rect32 b = ed.List()[1]->rect;
        Key(ed, 'E', platform::kCtrlDown);  // Select mode
        // Box A is chosen by a click on its top edge, wherever it is.
        auto chooseA = [&] {
            const Rect32 r = ed.List()[0]->rect;
            Click(ed, {(r.left + r.right) / 2, r.top});
            ASSERT_TRUE(ed.List()[0]->style & SS_SELECTED);
        };
        struct Step {
            const char* what;
            std::function<void()> act;
        } steps[] = {
            {"rotate", [&] {
                 chooseA();
                 Tool(ed, kCmdShapeRotate);
             }},
            {"move", [&] {
                 chooseA();
                 const Rect32 r = ed.List()[0]->rect;
                 Drag(ed, {(r.left + r.right) / 2, r.top}, {(r.left + r.right) / 2, r.top + 64});
                 EXPECT_EQ(ed.List()[0]->rect.top, r.top + 64);
             }},
            {"paste", [&] {
                 chooseA();
                 Key(ed, 'C', platform::kCtrlDown);
                 Key(ed, 'V', platform::kCtrlDown);
                 EXPECT_EQ(ed.List().size(), 3u);
             }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            const std::vector<Rect32> after = [&] {
                std::vector<Rect32> r;
                for (auto& n : ed.List()) r.push_back(n->rect);
                return r;
            }();
            if (ed.List().size() == 2) {
                Tool(ed, kCmdNextObject);  // from box A to the other box
            } else {
                Click(ed, {232, 48});  // the other box alone
            }
            ASSERT_TRUE(ed.List()[1]->style & SS_SELECTED);
            EXPECT_FALSE(ed.IsToolButtonEnabled(kShapeToolBar, kCmdShapeUndo));
            Key(ed, 'Z', platform::kCtrlDown);
            ASSERT_EQ(ed.List().size(), after.size());
            for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(ed.List()[i]->rect, after[i]) << i;
            EXPECT_EQ(ed.List()[1]->rect, b);
        }
    });
}

// Objects copied to the clipboard outlast their library being read again (changes
// discarded): an included shape among them is pasted as the library now holds it.
TEST_F(ShapeEditorRoad, ClipboardIncludedShapesOutliveTheirLibraryBeingReadAgain) {
    RunEditor([&](CShapeEditorDlg& ed) {
        ChooseShape(ed, "Diode");
        Key(ed, 'A', platform::kCtrlDown);
        Key(ed, 'C', platform::kCtrlDown);
        Key(ed, platform::key::kDelete);  // a change, discarded below
        reports.answer = kButtonNo;
        automation::ClickItem(ed, kShapeCloseButton);
    });
    const Shape* body = Standard().FindShape("Diode Body");
    ASSERT_NE(body, nullptr);
    RunEditor([&](CShapeEditorDlg& ed) {
        AddShape(ed, "PASTED");
        Key(ed, 'V', platform::kCtrlDown);
        int roots = 0;
        for (auto& n : ed.List())
            if (n->code == SO_ROOT) {
                ++roots;
                EXPECT_EQ(n->included, body);
                EXPECT_FALSE(n->children.empty());
            }
        EXPECT_EQ(roots, 1);
        reports.answer = kButtonNo;
        automation::ClickItem(ed, kShapeCloseButton);
    });
}

// Help... of the Shape Editor and of its Object Editor shows each one's topic of the
// program's help file; the editors stay open, and the drawing mode stays as it was.
TEST_F(ShapeEditorRoad, HelpButtonsShowTheEditorsTopics) {
    fs::copy_file(fs::path(OB7_SHIPPED_DATA) / kHelpFileName, folder / kHelpFileName,
                  fs::copy_options::overwrite_existing);
    InstallMessageHelp();
    std::string editorTopic, objectTopic;
    bool objectEditorOpen = false;
    RunEditor([&](CShapeEditorDlg& ed) {
        // With a shape current, as without: Help is no drawing mode.
        AddShape(ed, "HELPED");
        const int mode = ed.CurrentModeCommand();
        platform::help::Close();
        automation::ClickItem(ed, kShapeHelpButton);
        editorTopic = platform::help::CurrentTitle();
        EXPECT_EQ(ed.CurrentModeCommand(), mode);
        EXPECT_EQ(OpenShapeEditor(), &ed);
        automation::QueueModalScript([&](platform::Dialog& d) {
            platform::help::Close();
            automation::ClickItem(d, 9);
            objectTopic = platform::help::CurrentTitle();
            objectEditorOpen = d.IsModalRunning();
            automation::ClickItem(d, 23);
            return 1;
        });
        automation::ClickItem(ed, kObjectEditorButton);
    });
    SetHelpTopicHandler(nullptr);
    platform::help::Close();
    EXPECT_EQ(editorTopic, "Shape Editor");
    EXPECT_EQ(objectTopic, "Object Editor");
    EXPECT_TRUE(objectEditorOpen);
}

// The editor opens over the main window's work space, below its menu bar, inside the
// screen and wide enough for its whole tool bar; every tool has a picture of its own,
// not the one for commands without a picture.
TEST_F(ShapeEditorRoad, OpensInsideTheScreenWithEveryToolPictured) {
    const int tools[] = {kCmdRemoveShapeFile, kCmdShapeUndo, kCmdShapeCut, kCmdShapeCopy, kCmdShapePaste,
                         kCmdShapeClear, kCmdShapeSelectAll, kCmdSelectMode, kCmdPanMode, kCmdRectangleMode,
                         kCmdDiamondMode, kCmdEllipseMode, kCmdArcMode, kCmdBlockMode, kCmdLineMode,
                         kCmdClosedPolyMode, kCmdOpenPolyMode, kCmdIncludedShapeMode, kCmdTextMode,
                         kCmdSevenSegmentMode, kCmdLedMode, kCmdSwitchMode, kCmdCurrentMode, kCmdTransparent,
                         kCmdSolid, kCmdShapeGrid, kCmdGridSnap, kCmdShapeZoomOut, kCmdShapeZoomIn,
                         kCmdShapeToFront, kCmdShapeToBack, kCmdNextObject, kCmdShapeFont, kCmdShapeFlipX,
                         kCmdShapeFlipY, kCmdShapeRotate, kCmdShapeMirror};
    RunEditor([&](CShapeEditorDlg& ed) {
        platform::Application::PumpMessages();
        const platform::Rect work = platform::desktop::WorkArea();
        const platform::Point corner = ed.ClientToScreen({0, 0});
        const platform::Rect client = ed.ClientRect();
        EXPECT_GE(corner.y, frame.MdiClientOrigin().y);
        EXPECT_GE(corner.x, work.left);
        EXPECT_LE(corner.x + client.Width(), work.right);
        EXPECT_LE(corner.y + client.Height(), work.bottom);
        // The whole bar shows wherever the screen is wide enough for it.
        EXPECT_LE(std::min(ed.ToolBarWidth(kShapeToolBar), work.Width() - 16), client.Width());
        EXPECT_TRUE(ed.Grab().SavePng(PngPath("shape_editor_opened.png")));
        const platform::Image generic = ShapeToolStrip({0}, 16);
        for (int command : tools) {
            SCOPED_TRACE(command);
            const platform::Image picture = ShapeToolStrip({command}, 16);
            bool differs = false;
            for (int y = 0; y < 16 && !differs; ++y)
                for (int x = 0; x < 16 && !differs; ++x) differs = picture.Pixel(x, y) != generic.Pixel(x, y);
            EXPECT_TRUE(differs);
        }
    });
}
