// The Component Editor through Windows/Component Editor and its own controls: a group and
// a component added, given a definition, a shape and pins with the mouse, its attribute
// texts placed, undone and redone step by step, saved and read back, then placed in a
// schematic; the template's Copy, Paste and Replace; closing with Don't Save, which
// reloads every library as its file holds it and binds the placed parts again by name;
// and Find Component from the main frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/component_editor_link.h"
#include "app/palette_bar.h"
#include "app/shape_editor_link.h"
#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "circuit/part_outline.h"
#include "foundation/message_codes.h"
#include "foundation/paths.h"
#include "library_editors/components/component_info.h"
#include "libraries/component_types.h"
#include "library_editors/components/component_editor.h"
#include "library_editors/components/find_component.h"
#include "libraries/shape.h"
#include "libraries/shape_helpers.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "schematic/object_transfer.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "component_editor_road.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::MouseAction;
using platform::Notify;

namespace {

using namespace component_editor_road;

// A new group and a Subckt component built with the editor's controls; each step undone
// and redone; saved with Yes, the library file reads back equal, the part placed before
// is bound again, and the new component is placed in a schematic through Find Component.
TEST_F(ComponentEditorRoad, AddGroupAndComponentPinsTextsUndoSaveAndPlace) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    ASSERT_EQ(view->document->objects.size(), 1u);
    const fs::path library = DefaultLibraryName();
    ComponentDef saved;
    RunEditor([&](CComponentEditorDlg& d) {
        // A group under "Analog Primitives".
        Select(d, "Analog Primitives");
        ASSERT_NE(d.SelectedGroup(), nullptr);
        EXPECT_EQ(d.ItemText(kCeNameLabel), "&Group");
        automation::QueueModalScript([](platform::Dialog& g) {
            g.SetItemText(12620, "Test Parts");
            automation::ClickItem(g, 1);
            return 1;
        });
        automation::ClickItem(d, kCeAddGroup);
        ASSERT_NE(d.SelectedGroup(), nullptr);
        EXPECT_EQ(d.SelectedGroup()->name, "Test Parts");
        EXPECT_NE(TreeItem(d, "Test Parts (0)"), 0);

        // A component in it, named, of type Subckt, on the opamp's shape.
        automation::ClickItem(d, kCeAddPart);
        ComponentDef* def = d.SelectedComponent();
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, "new_1");
        Type(d, kCeName, "MYAMP");
        EXPECT_EQ(def->name, "MYAMP");
        EXPECT_NE(TreeItem(d, "Test Parts (1)"), 0);
        Choose(d, kCeDefinition, "Subckt");
        EXPECT_EQ(def->type, CT_SUBCKT);
        Choose(d, kCeShape, "Opamp");
        ASSERT_NE(def->shape, nullptr);
        EXPECT_EQ(def->shape->name, "Opamp");
        Type(d, kCeMemo, "Test amplifier");
        Type(d, kCeCost, "1.5*2");
        EXPECT_EQ(def->cost, 3.0);
        EXPECT_EQ(d.ItemText(kCeCost), "3");

        // Three pins where the user clicks, snapped to the grid.
        AddPin(d, 0, 1, "IN+");
        AddPin(d, 0, 3, "IN-");
        AddPin(d, 6, 2, "OUT", true);
        ASSERT_EQ(def->PinCount(), 3);
        EXPECT_EQ(GetPinName(*def, 0), "IN+");
        EXPECT_EQ(GetPinName(*def, 2), "OUT");
        EXPECT_EQ(GetPinKind(*def, 2), 'd');
        EXPECT_EQ(def->pins[1].x, 0);
        EXPECT_EQ(def->pins[1].y, 3);
        EXPECT_EQ(def->pins[2].x, 6);

        // The output pin dragged two grid steps down.
        const platform::Point from = PanePixel(d, kCePinPane, 48, 16);
        const platform::Point to = PanePixel(d, kCePinPane, 48, 32);
        Press(d, kCePinPane, from);
        automation::SendMouseToItem(d, kCePinPane, MouseAction::Move, to, platform::kLeftButton);
        Release(d, kCePinPane, to);
        EXPECT_EQ(def->pins[2].y, 4);

        // The attribute texts placed where the user clicks in each text pane.
        const platform::Point text0 = PanePixel(d, kCeTextPane0, 40, -24);
        Press(d, kCeTextPane0, text0);
        Release(d, kCeTextPane0, text0);
        const int16_t x0 = def->labelOffsets[0], y0 = def->labelOffsets[1];
        EXPECT_NEAR(x0, 40, 2);
        EXPECT_NEAR(y0, -24, 2);
        const platform::Point text1 = PanePixel(d, kCeTextPane1, 24, 16);
        Press(d, kCeTextPane1, text1);
        Release(d, kCeTextPane1, text1);
        EXPECT_NEAR(def->labelOffsets[2], 24, 2);
        EXPECT_NEAR(def->labelOffsets[3], 16, 2);
        d.SetFocus();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("component_editor.png")));

        // Undo takes back each step in turn; Redo brings the last one back.
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(def->labelOffsets[2], 0);
        EXPECT_EQ(def->labelOffsets[0], x0);
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(def->labelOffsets[0], 0);
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(def->pins[2].y, 2);
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(def->PinCount(), 2);
        automation::ClickItem(d, kCeRedo);
        EXPECT_EQ(def->PinCount(), 3);
        automation::ClickItem(d, kCeRedo);
        EXPECT_EQ(def->pins[2].y, 4);
        automation::ClickItem(d, kCeRedo);
        EXPECT_EQ(def->labelOffsets[0], x0);
        automation::ClickItem(d, kCeRedo);
        EXPECT_NEAR(def->labelOffsets[2], 24, 2);
        EXPECT_FALSE(d.IsItemEnabled(kCeRedo));
        // A new edit after an undo drops what was undone.
        automation::ClickItem(d, kCeUndo);
        Type(d, kCeMemo, "Test amplifier, rev 2");
        EXPECT_FALSE(d.IsItemEnabled(kCeRedo));
        automation::ClickItem(d, kCeRedo);
        EXPECT_EQ(def->labelOffsets[2], 0);

        // A name already used is refused.
        Type(d, kCeName, "Resistor");
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0].rfind("13621: ", 0), 0u) << reports.texts[0];
        reports.texts.clear();
        EXPECT_EQ(def->name, "MYAMP");
        EXPECT_EQ(d.ItemText(kCeName), "MYAMP");
        saved = *def;

        // The used resistor cannot be deleted.
        Select(d, "Resistor");
        automation::ClickItem(d, kCeDelete);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0].rfind("13622: ", 0), 0u) << reports.texts[0];
        reports.texts.clear();

        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    ASSERT_EQ(reports.texts.size(), 1u);  // "Save changes?"
    EXPECT_EQ(reports.texts[0].rfind("13626: ", 0), 0u) << reports.texts[0];
    reports.texts.clear();

    // The file reads back with the new component as the editor left it.
    ComponentLibrary reread;
    ASSERT_EQ(reread.Read(library.string(), false, nullptr, false), 0);
    const ComponentDef* back = reread.FindByName("MYAMP", nullptr, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, saved.type);
    EXPECT_EQ(back->pins, saved.pins);
    EXPECT_EQ(back->memo, "Test amplifier, rev 2");
    EXPECT_EQ(back->shapeName, "Opamp");
    EXPECT_EQ(back->cost, 3.0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back->labelOffsets[i], saved.labelOffsets[i]);
    ASSERT_NE(reread.root.FindByName("Test Parts"), nullptr);
    EXPECT_EQ(back->group, reread.root.FindByName("Test Parts")->number);

    // The resistor placed before is bound to the library's resistor.
    CircuitObject& resistor = *view->document->objects[0];
    EXPECT_EQ(resistor.def, FindComponentByName("Resistor", nullptr, true));
    EXPECT_TRUE(resistor.FindAttr(ATTR_COMPTEMPNAME) == nullptr);

    // Find Component makes the new component current and the schematic places it.
    automation::QueueModalScript([](platform::Dialog& f) {
        f.SetItemText(kFcText, "myamp");
        automation::ClickItem(f, kFcFind);
        EXPECT_EQ(f.ItemCount(kFcList), 1);
        EXPECT_TRUE(f.IsItemEnabled(1));
        EXPECT_TRUE(f.Grab().SavePng(PngPath("find_component.png")));
        automation::ClickItem(f, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFcTemplate));
    ASSERT_NE(CurrentComponent, nullptr);
    EXPECT_EQ(CurrentComponent->name, "MYAMP");
    EXPECT_EQ(view->currentMode, kModeComponent);
    AcceptingPlacement([&] { Click(20, 10); });
    ASSERT_EQ(view->document->objects.size(), 2u);
    EXPECT_EQ(view->document->objects[1]->def, CurrentComponent);
    EXPECT_EQ(RecentComponentName(0), "MYAMP");
}

// PINDLY pins: a click adds a path as an input and its output one grid step lower, or an
// enable or reference pin; the pins read inputs, references, enables, outputs; a double
// click on either pin of a path renames both, and Delete takes the pair away.
TEST_F(ComponentEditorRoad, PindlyPathsAddRenameAndDeleteInPairs) {
    // The pin dialog's answer: input and output names and the Path, Enable or Reference
    // choice (3121 on), or the Delete button.
    auto answer = [](const std::string& input, const std::string& output, int choice, bool remove = false) {
        automation::QueueModalScript([=](platform::Dialog& pin) {
            if (remove) {
                automation::ClickItem(pin, 25);
                return 25;
            }
            if (!input.empty()) pin.SetItemText(10, input);
            if (!output.empty()) pin.SetItemText(206, output);
            if (choice) automation::ClickItem(pin, choice);
            automation::ClickItem(pin, 1);
            return 1;
        });
    };
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Passive Components");
        automation::ClickItem(d, kCeAddPart);
        Choose(d, kCeDefinition, "PINDLY");
        Choose(d, kCeShape, "AutoMacro");
        ComponentDef* def = d.SelectedComponent();
        ASSERT_NE(def, nullptr);
        def->pins.clear();
        auto click = [&](int gx, int gy, MouseAction action = MouseAction::LeftDown) {
            const platform::Point p = PanePixel(d, kCePinPane, gx * 8, gy * 8);
            Press(d, kCePinPane, p, action);
            Release(d, kCePinPane, p);
        };
        answer("A", "Y", 3121);
        click(-2, 0);
        ASSERT_EQ(def->PinCount(), 2);
        EXPECT_EQ(GetPinKind(*def, 0), 'i');
        EXPECT_EQ(GetPinName(*def, 1), "Y");
        EXPECT_EQ(def->pins[1].y, def->pins[0].y + 1);
        answer("EN", "", 3122);
        click(-2, 4);
        answer("B", "Z", 3121);
        click(-2, 6);
        answer("REF", "", 3123);
        click(-2, 9);
        std::string kinds;
        for (int i = 0; i < def->PinCount(); ++i) kinds += GetPinKind(*def, i);
        EXPECT_EQ(kinds, "iireoo");
        EXPECT_EQ(d.ItemText(kCeData1), "(2,1,1)");
        EXPECT_EQ(GetPinName(*def, 5), "Z");
        // A double click on the second output renames its path.
        answer("B2", "Z2", 0);
        click(def->pins[5].x, def->pins[5].y, MouseAction::LeftDouble);
        EXPECT_EQ(GetPinName(*def, 1), "B2");
        EXPECT_EQ(GetPinName(*def, 5), "Z2");
        // Delete on the first input removes A and Y.
        answer("", "", 0, true);
        click(def->pins[0].x, def->pins[0].y, MouseAction::LeftDouble);
        kinds.clear();
        for (int i = 0; i < def->PinCount(); ++i) kinds += GetPinKind(*def, i) + GetPinName(*def, i) + " ";
        EXPECT_EQ(kinds, "iB2 rREF eEN oZ2 ");
        EXPECT_EQ(automation::PendingAnswers(), 0);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
}

// The automatic macro box: a side dragged with the mouse moves on the grid and takes the
// pins beyond it along; a corner moves two sides; the box never closes; Undo restores.
TEST_F(ComponentEditorRoad, AutoMacroBoxSidesDragged) {
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Passive Components");
        automation::ClickItem(d, kCeAddPart);
        Choose(d, kCeDefinition, "Subckt");
        Choose(d, kCeShape, "AutoMacro");
        ComponentDef* def = d.SelectedComponent();
        ASSERT_NE(def, nullptr);
        def->pins.clear();
        AddPin(d, -2, 2, "IN");
        AddPin(d, 8, 3, "OUT");
        d.SetFocus();
        d.Grab();  // drawn once: a box without size gets 6 grid steps each way
        ASSERT_EQ(std::vector<int16_t>(def->macroBox, def->macroBox + 4), (std::vector<int16_t>{0, 0, 6, 6}));
        auto drag = [&](int x0, int y0, int x1, int y1) {
            const platform::Point from = PanePixel(d, kCePinPane, x0, y0), to = PanePixel(d, kCePinPane, x1, y1);
            Press(d, kCePinPane, from);
            automation::SendMouseToItem(d, kCePinPane, MouseAction::Move, to, platform::kLeftButton);
            Release(d, kCePinPane, to);
        };
        // The right side from x 48 to 80 (grid 10): the output pin moves 4 steps too.
        drag(48, 24, 80, 24);
        EXPECT_EQ(def->macroBox[2], 10);
        EXPECT_EQ(def->pins[1].x, 12);
        EXPECT_EQ(def->pins[0].x, -2);
        // The top-left corner one step out each way: the input pin follows to the left.
        drag(0, 0, -8, -8);
        EXPECT_EQ(std::vector<int16_t>(def->macroBox, def->macroBox + 4), (std::vector<int16_t>{-1, -1, 10, 6}));
        EXPECT_EQ(def->pins[0].x, -3);
        EXPECT_EQ(def->pins[0].y, 2);
        // The bottom pushed above the top stops one step below it.
        drag(16, 48, 16, -40);
        EXPECT_EQ(def->macroBox[3], 0);
        EXPECT_EQ(def->macroBox[1], -1);
        d.SetFocus();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("component_editor_macro_box.png")));
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(def->macroBox[3], 6);
        automation::ClickItem(d, kCeUndo);
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(std::vector<int16_t>(def->macroBox, def->macroBox + 4), (std::vector<int16_t>{0, 0, 6, 6}));
        EXPECT_EQ(def->pins[1].x, 8);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
}

// A part drawn as a box keeps the box its circuit gave it when the editor changes its
// component's pins: a pin deleted takes its place with it, so the others stay where they
// were and where the wires meet them; a pin added comes where the component has it.
TEST_F(ComponentEditorRoad, BoxPartsFollowTheirComponentsPinsByName) {
    auto pinDialog = [](const std::string& name, bool remove) {
        automation::QueueModalScript([=](platform::Dialog& pin) {
            if (remove) {
                automation::ClickItem(pin, 25);
                return 25;
            }
            pin.SetItemText(10, name);
            automation::ClickItem(pin, 1);
            return 1;
        });
    };
    auto click = [](CComponentEditorDlg& d, int gx, int gy, MouseAction action) {
        const platform::Point p = PanePixel(d, kCePinPane, gx * 8, gy * 8);
        Press(d, kCePinPane, p, action);
        Release(d, kCePinPane, p);
    };
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Passive Components");
        automation::ClickItem(d, kCeAddPart);
        Type(d, kCeName, "BOXED");
        Choose(d, kCeDefinition, "Subckt");
        Choose(d, kCeShape, "AutoMacro");
        d.SelectedComponent()->pins.clear();
        AddPin(d, -2, 2, "IN");
        AddPin(d, 8, 3, "OUT");
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    // A circuit whose part's box was widened by 4 grid steps, its OUT pin moved along.
    CCirDraw* view = SaveAndOpen("boxed.cir", [](CircuitDocument& doc) {
        CircuitObject& part = doc.AddPart(FindComponentByName("BOXED", nullptr, true), 10, 10);
        PartOutline* outline = EnsurePartOutline(part);
        ASSERT_NE(outline, nullptr);
        outline->box[2] += 4;
        outline->pins[1].x += 4;
    });
    ASSERT_NE(view, nullptr);
    const CircuitObject& part = *view->document->objects.front();
    auto at = [&part](int pin) {
        int32_t x = 0, y = 0;
        GetPinPosition(part, pin, x, y);
        return std::make_pair(x, y);
    };
    ASSERT_EQ(at(1), std::make_pair(22, 13));

    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "BOXED");
        pinDialog("", true);
        click(d, -2, 2, MouseAction::LeftDouble);
        pinDialog("EN", false);
        click(d, 3, -2, MouseAction::LeftDown);
        ASSERT_EQ(d.SelectedComponent()->PinCount(), 2);
        EXPECT_EQ(GetPinName(*d.SelectedComponent(), 0), "OUT");
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    ASSERT_EQ(part.def, FindComponentByName("BOXED", nullptr, true));
    PartOutline outline;
    ASSERT_TRUE(GetPartOutline(part, outline));
    ASSERT_EQ(outline.pins.size(), 2u);
    EXPECT_EQ(outline.box[2], 10);
    EXPECT_EQ(at(0), std::make_pair(22, 13));  // OUT where the widened box had it
    EXPECT_EQ(at(1), std::make_pair(13, 8));   // EN where the component has it

    // Drawn with a shape again, the part loses its own box.
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "BOXED");
        Choose(d, kCeShape, "Opamp");
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    EXPECT_FALSE(part.outline);
}

// The count fields take the counts the definition allows and refuse the rest with their
// message, keeping the count before; a number too large for the field is refused too,
// not taken as the count it would wrap to, and so is a count of pins that the library
// and circuit files cannot hold. The largest gate allowed is saved, read back and placed
// in a circuit that opens again.
TEST_F(ComponentEditorRoad, CountFieldsRefuseWhatTheDefinitionDoesNotAllow) {
    struct Case {
        const char* definition;
        int field;
        const char* typed;
        int pins;             // the component's pins afterwards
        const char* message;  // the refusal, or none
    } cases[] = {
        {"AND", kCeData1, "3", 4, nullptr},       {"AND", kCeData1, "0", 4, "13627: "},
        {"AND", kCeData1, "65539", 4, "13627: "}, {"AND", kCeData1, "-2", 4, "13627: "},
        {"STIM", kCeData2, "4", 4, nullptr},      {"STIM", kCeData2, "33", 4, "13624: "},
        {"STIM", kCeData2, "65540", 4, "13624: "},
        {"AND", kCeData1, "32767", 2, "13627: "}, {"AND", kCeData1, "4096", 2, "13627: "},
        {"AND", kCeData1, "4095", kMaxComponentPins, nullptr},
    };
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Passive Components");
        automation::ClickItem(d, kCeAddPart);
        ComponentDef* def = d.SelectedComponent();
        ASSERT_NE(def, nullptr);
        for (const Case& c : cases) {
            if (def->type != ComponentTypeFromDefinitionName(c.definition)) Choose(d, kCeDefinition, c.definition);
            Type(d, c.field, c.typed);
            EXPECT_EQ(def->PinCount(), c.pins) << c.definition << " " << c.typed;
            if (c.message) {
                ASSERT_EQ(reports.texts.size(), 1u) << c.typed;
                EXPECT_EQ(reports.texts[0].rfind(c.message, 0), 0u) << reports.texts[0];
            } else {
                EXPECT_TRUE(reports.texts.empty()) << c.typed;
            }
            reports.texts.clear();
            EXPECT_EQ(d.ItemText(c.field), std::to_string(c.field == kCeData1 ? def->data1 : def->data2));
        }
        Type(d, kCeName, "WIDE_AND");
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    reports.texts.clear();
    ComponentLibrary reread;
    ASSERT_EQ(reread.Read(DefaultLibraryName(), false, nullptr, true), 0);
    const ComponentDef* wide = reread.FindByName("WIDE_AND", nullptr, false);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->PinCount(), kMaxComponentPins);

    ASSERT_NE(NewSchematic(), nullptr);
    automation::QueueModalScript([](platform::Dialog& f) {
        f.SetItemText(kFcText, "wide_and");
        automation::ClickItem(f, kFcFind);
        automation::ClickItem(f, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFcTemplate));
    ASSERT_EQ(CurrentComponent->name, "WIDE_AND");
    AcceptingPlacement([&] { Click(10, 10); });
    ASSERT_EQ(view->document->objects.size(), 1u);
    reports.texts.clear();
    const std::string text = SaveAs("wide.cir");
    ASSERT_FALSE(text.empty());
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    platform::Application::PumpMessages();
    CMDIFrame* again = OpenWithFileOpen(folder / "wide.cir");
    ASSERT_NE(again, nullptr);
    auto* reopened = dynamic_cast<CCirDraw*>(again->draw);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    ASSERT_EQ(reopened->document->objects.size(), 1u);
    EXPECT_EQ(reopened->document->objects[0]->def->PinCount(), kMaxComponentPins);
}

// Info on a macro: its circuit file, its parameter statement and the node names its pins
// can bind to.
TEST_F(ComponentEditorRoad, InfoShowsAMacrosFileParametersAndPins) {
    {
        CircuitDocument doc;
        doc.AddGridText("IN", 10, 10);
        doc.AddGridText("OUT", 22, 10);
        doc.AddGridText(".PARAMETERS(RV, CV=1u)", 10, 30);
        ASSERT_EQ(SaveCircuitDocument(doc, (folder / "RCINFO.MAC").string()), 0);
    }
    // Macro names are looked up along the data folders.
    const std::string dataPath = GetDefaultPath(kDataPath);
    SetDefaultPath(kDataPath, folder.string());
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Passive Components");
        automation::ClickItem(d, kCeAddPart);
        Type(d, kCeName, "RCINFO");
        Choose(d, kCeDefinition, "Macro");
        automation::ClickItem(d, kCeInfo);
        ASSERT_NE(InfoWindow, nullptr);
        const std::string text = InfoWindow->ItemText(kInfoText);
        EXPECT_NE(text.find("File: "), std::string::npos) << text;
        EXPECT_NE(text.find("RCINFO.MAC"), std::string::npos) << text;
        EXPECT_NE(text.find("\n.PARAMETERS(RV, CV=1u)\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Possible Pins (Grid text):\n  IN\n  OUT\n"), std::string::npos) << text;
        EXPECT_TRUE(InfoWindow->Grab().SavePng(PngPath("component_info_macro.png")));
        // Another name finds no file: only the caption.
        Type(d, kCeName, "NOMACRO");
        EXPECT_EQ(InfoWindow->ItemText(kInfoText), "");
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    SetDefaultPath(kDataPath, dataPath);
}

// Pixels of the schematic's main pane that differ from its first one: the drawing on it.
int InkInMainPane(CCirDraw& view) {
    view.Invalidate();
    view.Update();
    const platform::Image image = view.Grab();
    const platform::Rect r = view.PaneRect(CCirDraw::kMainPane);
    const platform::Color paper = image.Pixel(r.left + 1, r.top + 1);
    int ink = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x) ink += image.Pixel(x, y) != paper;
    return ink;
}

int DifferingPixels(const platform::Image& a, const platform::Image& b) {
    int n = 0;
    for (int y = 0; y < std::min(a.Height(), b.Height()); ++y)
        for (int x = 0; x < std::min(a.Width(), b.Width()); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

// "Edit..." beside the shape opens the Shape Editor on the selected component's shape; a
// rectangle drawn there and saved shows in the editor's panes once the Shape Editor
// closes. Schematics paint nothing while the Component Editor runs, and the Shape Editor
// of the main frame opens next on the component that was current.
TEST_F(ComponentEditorRoad, EditShapeOpensTheShapeEditorAndThePanesShowTheChange) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    EXPECT_GT(InkInMainPane(*view), 50);
    Shape* diodeShape = nullptr;
    RunEditor([&](CComponentEditorDlg& d) {
        EXPECT_EQ(InkInMainPane(*view), 0);
        Select(d, "Diode");
        ComponentDef* def = d.SelectedComponent();
        ASSERT_NE(def, nullptr);
        diodeShape = def->shape;
        ASSERT_NE(diodeShape, nullptr);
        EXPECT_TRUE(d.IsItemEnabled(kCeEditShape));
        const int objects = StoredObjectCount(*diodeShape);
        d.SetFocus();
        const platform::Image before = d.Grab();
        bool ran = false;
        automation::QueueModalScript([&](platform::Dialog& dialog) {
            auto& ed = dynamic_cast<CShapeEditorDlg&>(dialog);
            ran = true;
            EXPECT_EQ(ed.CurrentShape(), diodeShape);
            // A solid rectangle over the left part of the symbol.
            EXPECT_TRUE(ed.PressDialogToolButton(kShapeToolBar, kCmdSolid));
            EXPECT_TRUE(ed.PressDialogToolButton(kShapeToolBar, kCmdRectangleMode));
            const platform::Point from = ed.Area().ToPixel(32, 16), to = ed.Area().ToPixel(56, 48);
            automation::SendMouse(ed.Area(), MouseAction::LeftDown, from, platform::kLeftButton);
            automation::SendMouse(ed.Area(), MouseAction::Move, {(from.x + to.x) / 2, (from.y + to.y) / 2},
                                  platform::kLeftButton);
            automation::SendMouse(ed.Area(), MouseAction::Move, to, platform::kLeftButton);
            automation::SendMouse(ed.Area(), MouseAction::LeftUp, to, 0);
            EXPECT_TRUE(ed.ShapeChanged());
            reports.answer = kButtonYes;  // Save Shape Editor changes?
            automation::ClickItem(ed, kShapeCloseButton);
            return 1;
        });
        automation::ClickItem(d, kCeEditShape);
        reports.answer = 1;
        EXPECT_TRUE(ran);
        EXPECT_EQ(OpenShapeEditor(), nullptr);
        ASSERT_EQ(d.SelectedComponent(), def);
        ASSERT_NE(def->shape, nullptr);
        EXPECT_EQ(StoredObjectCount(*def->shape), objects + 1);
        d.SetFocus();
        const platform::Image after = d.Grab();
        EXPECT_TRUE(after.SavePng(PngPath("component_editor_shape_edited.png")));
        EXPECT_GT(DifferingPixels(before, after), 200);
        // The automatic macro shape is not drawn in the Shape Editor.
        Choose(d, kCeShape, "AutoMacro");
        EXPECT_FALSE(d.IsItemEnabled(kCeEditShape));
        automation::ClickItem(d, kCeUndo);
        EXPECT_TRUE(d.IsItemEnabled(kCeEditShape));
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    EXPECT_GT(InkInMainPane(*view), 50);
    // The Diode stayed current: the main frame's Shape Editor opens on its shape.
    InstallShapeEditorCommand(frame);
    bool opened = false;
    automation::QueueModalScript([&](platform::Dialog& dialog) {
        auto& ed = dynamic_cast<CShapeEditorDlg&>(dialog);
        opened = true;
        EXPECT_EQ(ed.CurrentShape()->name, "Diode");
        automation::ClickItem(ed, kShapeCloseButton);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdShapeEditor));
    EXPECT_TRUE(opened);
}

// A part just added after the first component of the library has a shape at once, and
// Edit... opens the Shape Editor on it at once.
TEST_F(ComponentEditorRoad, EditShapeWorksOnAPartJustAdded) {
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Resistor");
        automation::ClickItem(d, kCeAddPart);
        ComponentDef* added = d.SelectedComponent();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->name, "new_1");
        ASSERT_NE(added->shape, nullptr);
        EXPECT_TRUE(d.IsItemEnabled(kCeEditShape));
        d.SetFocus();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("component_editor_part_added.png")));
        bool ran = false;
        automation::QueueModalScript([&](platform::Dialog& dialog) {
            ran = true;
            EXPECT_EQ(dynamic_cast<CShapeEditorDlg&>(dialog).CurrentShape(), added->shape);
            automation::ClickItem(dialog, kShapeCloseButton);
            return 1;
        });
        automation::ClickItem(d, kCeEditShape);
        EXPECT_TRUE(ran);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
}

// The template copied in one run of the editor outlasts the shape library being read
// again by the main frame's Shape Editor (its changes discarded): Paste gives the new
// component the shape the library now holds.
TEST_F(ComponentEditorRoad, TemplateShapeOutlivesTheShapeLibraryBeingReadAgain) {
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Resistor");
        automation::ClickItem(d, kCeCopy);
        automation::ClickItem(d, kCeClose);
    });
    InstallShapeEditorCommand(frame);
    bool opened = false;
    automation::QueueModalScript([&](platform::Dialog& dialog) {
        auto& ed = dynamic_cast<CShapeEditorDlg&>(dialog);
        opened = true;
        EXPECT_EQ(ed.CurrentShape()->name, "Resistor");
        automation::SendKey(ed.Area(), 'A', platform::kCtrlDown);
        automation::SendKey(ed.Area(), platform::key::kDelete);
        reports.answer = kButtonNo;
        automation::ClickItem(ed, kShapeCloseButton);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdShapeEditor));
    ASSERT_TRUE(opened);
    reports.texts.clear();
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Capacitor");
        automation::ClickItem(d, kCePaste);
        ComponentDef* pasted = d.SelectedComponent();
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->type, CT_RESISTOR);
        EXPECT_TRUE(IsLibraryShape(pasted->shape));
        EXPECT_EQ(pasted->shape, FindShapeByName("Resistor"));
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
}

// Edits closed with No: the library file is untouched and every definition is read
// again from it; the placed parts take the definitions of their names again.
TEST_F(ComponentEditorRoad, DontSaveReloadsLibrariesAndRebindsParts) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Capacitor", 10, 10);
    const fs::path library = DefaultLibraryName();
    const std::string before = Bytes(library);
    std::vector<std::string> names;
    for (auto& d : ComponentLibraryTable().front().components) names.push_back(d->name);
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Inductor");
        Type(d, kCeName, "Choke");
        Type(d, kCeMemo, "renamed");
        automation::ClickItem(d, kCeAddPart);
        // The template: Copy the inductor, Paste it as a new part, lay it over the new part.
        Select(d, "Choke");
        automation::ClickItem(d, kCeCopy);
        EXPECT_TRUE(d.IsItemEnabled(kCePaste));
        automation::ClickItem(d, kCePaste);
        ComponentDef* pasted = d.SelectedComponent();
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->name.rfind("new_", 0), 0u);
        EXPECT_EQ(pasted->type, CT_INDUCTOR);
        EXPECT_EQ(pasted->memo, "renamed");
        Select(d, "Capacitor");
        const std::string capName = d.SelectedComponent()->name;
        automation::ClickItem(d, kCeReplace);
        EXPECT_EQ(d.SelectedComponent()->name, capName);
        EXPECT_EQ(d.SelectedComponent()->type, CT_INDUCTOR);
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(d.SelectedComponent()->type, CT_CAPACITOR);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    EXPECT_EQ(Bytes(library), before);
    std::vector<std::string> after;
    for (auto& d : ComponentLibraryTable().front().components) after.push_back(d->name);
    EXPECT_EQ(after, names);
    // What the table holds now writes the file's bytes again.
    ComponentLibrary& lib = ComponentLibraryTable().front();
    const std::string kept = lib.fileName;
    lib.fileName = (folder / "again.cmp").string();
    ASSERT_EQ(lib.Write(kComponentFileVersion), 0);
    lib.fileName = kept;
    EXPECT_EQ(Bytes(folder / "again.cmp"), before);
    const CircuitObject& cap = *view->document->objects[0];
    EXPECT_EQ(cap.def, FindComponentByName("Capacitor", nullptr, true));
    EXPECT_EQ(cap.def->memo, "Capacitor");
}

// A component renamed while it is placed in an open schematic: the placed part keeps its
// component under the new name when the changes are saved (whatever component is current
// at closing), through an undone and a redone rename, and its old one when they are not.
TEST_F(ComponentEditorRoad, PlacedPartsFollowTheirComponentsNewName) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    const CircuitObject& resistor = *view->document->objects[0];
    auto close = [&](CComponentEditorDlg& d, int answer) {
        Select(d, "Capacitor");  // the current component at closing
        reports.answer = answer;
        automation::ClickItem(d, kCeClose);
    };
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Resistor");
        Type(d, kCeName, "R_first");
        Type(d, kCeName, "MyResistor");
        automation::ClickItem(d, kCeUndo);
        EXPECT_EQ(d.SelectedComponent()->name, "R_first");
        automation::ClickItem(d, kCeRedo);
        EXPECT_EQ(d.SelectedComponent()->name, "MyResistor");
        close(d, kButtonYes);
    });
    ASSERT_NE(resistor.def, nullptr);
    EXPECT_EQ(resistor.def->name, "MyResistor");
    EXPECT_EQ(resistor.def->type, CT_RESISTOR);
    EXPECT_EQ(resistor.def, FindComponentByName("MyResistor", nullptr, true));
    EXPECT_EQ(CurrentComponent->name, "Capacitor");

    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "MyResistor");
        Type(d, kCeName, "Other");
        close(d, kButtonNo);
    });
    reports.answer = 1;
    EXPECT_EQ(FindComponentByName("Other", nullptr, true), nullptr);
    EXPECT_EQ(resistor.def, FindComponentByName("MyResistor", nullptr, true));
    EXPECT_TRUE(resistor.FindAttr(ATTR_COMPTEMPNAME) == nullptr);
}

// The component palettes list the components as the editor leaves them: a component
// moved to another palette moves there when the changes are saved, and after Don't Save,
// which reads every definition again, a choice in a palette places a component of the
// libraries as they now are.
TEST_F(ComponentEditorRoad, PalettesFollowTheLibrariesTheEditorLeaves) {
    frame.noSavedPaletteLayout = true;
    frame.PlacePalettesByDefault();  // as at start-up
    auto names = [&](int palette) {
        std::vector<std::string> list;
        for (const ComponentDef* def : frame.palettes[static_cast<size_t>(palette)].Parts()) list.push_back(def->name);
        return list;
    };
    auto has = [&](int palette, const std::string& name) {
        const std::vector<std::string> list = names(palette);
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    const std::vector<std::string> analog = names(0);
    ASSERT_TRUE(has(0, "Resistor"));
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Resistor");
        d.SetCurSel(kCePalette, 5);
        d.OnControlNotify(kCePalette, Notify::SelChange);
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    EXPECT_FALSE(has(0, "Resistor"));
    EXPECT_TRUE(has(4, "Resistor"));

    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Capacitor");
        Type(d, kCeMemo, "changed");
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    ASSERT_EQ(frame.palettes[4].Parts().size(), 1u);
    frame.OnListBarSelect(CPaletteBar::kFirstId + 4, 0);
    ASSERT_NE(CurrentComponent, nullptr);
    EXPECT_NE(FindLibraryOfComponent(CurrentComponent), nullptr);
    EXPECT_EQ(CurrentComponent, FindComponentByName("Resistor", nullptr, true));
    for (size_t i = 0; i < frame.palettes[0].Parts().size(); ++i)
        EXPECT_NE(FindLibraryOfComponent(frame.palettes[0].Parts()[i]), nullptr) << i;
}

// Delete is offered for components and groups, not for a library's root, where it has
// nothing to do.
TEST_F(ComponentEditorRoad, DeleteIsGreyedOnALibraryRoot) {
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Demo.cmp");
        ASSERT_NE(d.SelectedGroup(), nullptr);
        EXPECT_EQ(d.SelectedGroup()->parent, nullptr);
        EXPECT_FALSE(d.IsItemEnabled(kCeDelete));
        d.SetFocus();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("component_editor_library_root.png")));
        Select(d, "Passive Components");
        EXPECT_TRUE(d.IsItemEnabled(kCeDelete));
        Select(d, "Resistor");
        EXPECT_TRUE(d.IsItemEnabled(kCeDelete));
        automation::ClickItem(d, kCeClose);
    });
}

// Find Component by name (from the start or anywhere), memo and definition.
TEST_F(ComponentEditorRoad, FindComponentByNameMemoAndType) {
    struct Case {
        int field;
        const char* text;
        bool fromStart;
        const char* expected;  // a name among the rows
        const char* absent;    // a name not among them
    } cases[] = {
        {kFcName, "Res", true, "Resistor", "Capacitor"},
        {kFcName, "sistor", false, "Resistor", "Capacitor"},
        {kFcName, "sistor", true, nullptr, "Resistor"},
        {kFcMemo, "Capacitor", true, "Capacitor", "Resistor"},
        {kFcDefinition, "Opamp", true, "Opamp", "Resistor"},
    };
    bool first = true;
    for (const Case& c : cases) {
        std::vector<std::string> rows;
        automation::QueueModalScript([&](platform::Dialog& f) {
            // Before a search the dialog ends below its buttons: no empty room for the list.
            const int buttons = f.ItemRect(2).bottom;
            EXPECT_LT(f.ClientRect().bottom, buttons + 20);
            EXPECT_LT(f.ClientRect().bottom, f.ItemRect(kFcList).bottom - 100);
            if (first) { EXPECT_TRUE(f.Grab().SavePng(PngPath("find_component_opened.png"))); }
            f.SetItemText(kFcText, c.text);
            f.CheckRadioButton(kFcName, kFcAll, c.field);
            f.CheckButton(kFcFromStart, c.fromStart ? 1 : 0);
            automation::ClickItem(f, kFcFind);
            for (int i = 0; i < f.ItemCount(kFcList); ++i) rows.push_back(f.ItemString(kFcList, i));
            EXPECT_EQ(f.IsItemEnabled(1), c.expected != nullptr);
            // The search shows the whole list.
            EXPECT_TRUE(f.IsItemVisible(kFcList));
            EXPECT_GE(f.ClientRect().bottom, f.ItemRect(kFcList).bottom);
            if (first) { EXPECT_TRUE(f.Grab().SavePng(PngPath("find_component_found.png"))); }
            first = false;
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kFcTemplate));
        auto has = [&rows](const char* name) {
            for (const std::string& r : rows)
                if (r == name || r.rfind(std::string(name) + "\t", 0) == 0) return true;
            return false;
        };
        if (c.expected) EXPECT_TRUE(has(c.expected)) << c.text;
        else EXPECT_EQ(rows, std::vector<std::string>{"No items found."}) << c.text;
        EXPECT_FALSE(has(c.absent)) << c.text;
    }
}

}  // namespace
