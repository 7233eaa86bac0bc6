// The attribute dialog as the user reaches it: a double click on a part of the example
// amplifier opens it on a working copy; a value typed and OK changes the part as one
// "Attribute Change" undo step, Cancel leaves the saved file byte for byte; the arrow
// buttons step from part to part and type to type, writing each part before moving; a
// part being placed is asked for its attributes, and a double click on a shown attribute
// text edits that text in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <map>
#include <sstream>
#include <string>

#include "foundation/time_stamp.h"
#include "platform/image.h"
#include "schematic_drawing.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/model_values.h"
#include "netlist/netlist_text_page.h"
#include "netlist/views/circuit_view_commands.h"
#include "schematic/attribute_dialog.h"
#include "libraries/component_types.h"
#include "schematic/bill_of_materials.h"
#include "schematic/object_bounds.h"
#include "schematic/source_value_text.h"
#include "schematic_editor.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/fonts.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

std::string Value(const CircuitObject* part, int id = ATTR_VALUE) {
    if (!part) return "<no part>";
    const AttrNode* a = const_cast<CircuitObject*>(part)->FindAttr(id);
    return a ? a->value : "<none>";
}

std::vector<std::string> ListLines(platform::Dialog& d) {
    std::vector<std::string> lines;
    for (int k = 0; k < d.ItemCount(kIdAttrList); ++k) lines.push_back(d.ItemString(kIdAttrList, k));
    return lines;
}

// Chooses the attribute list's line that starts with the text, as a click on it does.
void ChooseLine(platform::Dialog& d, const std::string& start) {
    for (int k = 0; k < d.ItemCount(kIdAttrList); ++k)
        if (d.ItemString(kIdAttrList, k).rfind(start, 0) == 0) {
            d.SetCurSel(kIdAttrList, k);
            d.OnControlNotify(kIdAttrList, platform::Notify::SelChange);
            return;
        }
    ADD_FAILURE() << "no line " << start;
}

// Types the text into the value box over what it held.
void TypeValue(platform::Dialog& d, const std::string& text) {
    d.SetItemText(kIdAttrValue, "");
    automation::SendTextToItem(d, kIdAttrValue, text);
}

// The dialog's model parameter grid.
ModelParameterPanel& Grid(platform::Dialog& d) { return dynamic_cast<CAttributeDlg&>(d).Grid(); }

// The grid's edit that shows the parameter, after scrolling it into view; 0 when none.
int ParamEdit(platform::Dialog& d, const std::string& name) {
    ModelParameterPanel& g = Grid(d);
    for (int pos = 0;; ++pos) {
        for (int j = 0; j < ModelParameterPanel::kCells; ++j)
            if (g.IsItemVisible(ModelParameterPanel::kFirstLabel + j) && g.ItemText(ModelParameterPanel::kFirstLabel + j) == name)
                return ModelParameterPanel::kFirstEdit + j;
        if (!g.IsItemVisible(ModelParameterPanel::kScrollBar) || pos > 200) return 0;
        g.SetPos(ModelParameterPanel::kScrollBar, pos + 1);
        g.OnControlNotify(ModelParameterPanel::kScrollBar, platform::Notify::Changed);
    }
}

// Types a parameter's text over the old one and leaves its box.
void TypeParam(platform::Dialog& d, const std::string& name, const std::string& text) {
    const int edit = ParamEdit(d, name);
    ASSERT_NE(edit, 0) << name;
    ModelParameterPanel& g = Grid(d);
    g.SetItemText(edit, "");
    automation::SendTextToItem(g, edit, text);
    g.OnControlNotify(edit, platform::Notify::KillFocus);
}

class AttributeDialog : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        fs::copy(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples", fs::copy_options::recursive);
    }
    void OpenSample(const std::string& name) {
        window = OpenWithFileOpen(folder / "samples" / (name + ".cir"));
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<CCirDraw*>(window->draw);
        ASSERT_NE(view, nullptr);
        SelectMode();
    }
    // Saves the drawing in the test folder and opens it with File/Open.
    void OpenDrawn(CircuitDocument& doc, const std::string& name) {
        const fs::path path = folder / "samples" / name;
        ASSERT_EQ(SaveCircuitDocument(doc, path.string()), 0);
        window = OpenWithFileOpen(path);
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<CCirDraw*>(window->draw);
        ASSERT_NE(view, nullptr);
        SelectMode();
    }
    CMDIFrame* window = nullptr;
    // The operating-point voltage of a labelled node after a run, NaN without one.
    double NodeVolts(const char* label) {
        const CircuitDocument& doc = *view->document;
        for (const auto& t : doc.gridTexts)
            if (t->text == label)
                for (const NodeTableEntry& n : doc.nodeTable)
                    if (n.node == t->node && n.kind == 0) return n.value;
        return std::nan("");
    }
    // Double-clicks the middle of the part's body.
    bool DoubleClickPart(const char* name, std::function<int(platform::Dialog&)> script) {
        const CircuitObject* part = Part(name);
        if (!part) return false;
        const Rect32 b = ObjectBounds(*part);
        return DoubleClickWith((b.left + b.right) / 16, (b.top + b.bottom) / 16, std::move(script));
    }
    // The model statement the circuit's statements give the name, resolved as the
    // compiler resolves it: its parameter values by name.
    std::map<std::string, double> ModelValues(const std::string& name, int kind, int* type = nullptr) {
        view->SyncTextToDocument();
        CircuitViewServices services(*view);
        StringTextPage page(view->GetFrameTitle(), SchematicStatementText(*view->document));
        NetlistCircuit circuit(services, page);
        EXPECT_EQ(PrepareCircuitMode2(circuit), 0);
        int error = 0;
        const int index = FindModelStatement(circuit.tables, kind, 1, name, &error);
        EXPECT_GE(index, 0) << name;
        if (index < 0) return {};
        ModelParams* record = ResolveModelStatement(circuit.tables, -1, index, false, false);
        EXPECT_NE(record, nullptr);
        if (!record) return {};
        if (type) *type = record->modelType;
        std::map<std::string, double> values;
        const ModelTypeInfo& row = ModelTypeRow(record->modelType);
        for (int i = 0; i < row.paramCount; ++i)
            if (row.params[i].kind == kParamReal) values[row.params[i].name] = record->Real(i);
        return values;
    }
    // Double-clicks the grid point with the script answering the dialog that opens.
    bool DoubleClickWith(int gx, int gy, std::function<int(platform::Dialog&)> script) {
        bool opened = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            opened = true;
            EXPECT_EQ(d.Template().id, kAttrDlgTemplate);
            return script(d);
        });
        DoubleClick(gx, gy);
        if (!opened) automation::ClearAnswers();
        return opened;
    }
};

// R1 of the amplifier: its list, its value typed, OK; the file keeps it, Undo gives back
// the saved file, and a Cancel after typing changes nothing at all.
TEST_F(AttributeDialog, OkWritesTheValueAsOneUndoStepAndCancelChangesNothing) {
    OpenSample("bjt_amplifier");
    const std::string original = Save();
    ASSERT_FALSE(original.empty());
    std::vector<std::string> lines;
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Resistor:Resistor");
        lines = ListLines(d);
        // The value line is chosen first; the value box shows it, its drop-down the
        // values of the other resistors, each once, sorted.
        EXPECT_EQ(d.CurSel(kIdAttrList), 1);
        EXPECT_EQ(d.ItemText(kIdAttrValue), "47k");
        EXPECT_EQ(d.ItemCount(kIdAttrValue), 4);  // 10k, 1k, 4.7k, 47k
        EXPECT_TRUE(d.IsItemVisible(kIdNextPart));
        EXPECT_FALSE(d.IsItemEnabled(kIdDeleteAttr));  // VALUE is the resistor's own
        EXPECT_TRUE(d.IsEditReadOnly(kIdAttrName));
        TypeValue(d, "22k");
        EXPECT_EQ(d.ItemString(kIdAttrList, 1), "VALUE=22k");
        // Nothing reaches the part before OK.
        EXPECT_EQ(Value(Part("R1")), "47k");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_resistor.png")));
        automation::ClickItem(d, 1);
        return 1;
    }));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "PART=R1");
    EXPECT_EQ(lines[1], "VALUE=47k");
    EXPECT_EQ(Value(Part("R1")), "22k");
    // The value's text stays where the file put it.
    const AttrNode* shownValue = const_cast<CircuitObject*>(Part("R1"))->FindAttr(ATTR_VALUE);
    EXPECT_EQ(shownValue->dx, 12);
    EXPECT_EQ(shownValue->dy, 14);
    const std::string edited = Save();
    EXPECT_NE(edited.find("22k"), std::string::npos);
    EXPECT_EQ(view->CurrentUndo()->label, "Attribute Change");
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), original);
    Menu(kCmdRedoMenu);
    EXPECT_EQ(Save(), edited);

    // Cancel after typing, adding and stepping: the file stays as it was saved.
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        TypeValue(d, "1meg");
        automation::ClickItem(d, kIdNextPart);  // writes R1, moves to R2
        EXPECT_EQ(ListLines(d).at(0), "PART=R2");
        TypeValue(d, "3k");
        automation::ClickItem(d, kIdAddAttr);
        return 2;
    }));
    EXPECT_EQ(Value(Part("R1")), "22k");
    EXPECT_EQ(Value(Part("R2")), "10k");
    EXPECT_EQ(Save(), edited);
}

// The arrow buttons: ">" and "<" go round the parts of one type in list order, writing
// each before the move; "V" and "^" go to the first part of the next and prior type that
// has one, around the ends of the type table. One undo step takes back the whole run.
TEST_F(AttributeDialog, ArrowsStepThroughPartsAndTypesWritingEachPart) {
    OpenSample("bjt_amplifier");
    const std::string original = Save();
    std::vector<std::string> names;
    const auto name = [](platform::Dialog& d) { return d.ItemString(kIdAttrList, 0); };
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        TypeValue(d, "33k");
        automation::ClickItem(d, kIdNextPart);
        names.push_back(name(d));
        TypeValue(d, "6.8k");
        automation::ClickItem(d, kIdPriorPart);
        names.push_back(name(d));
        automation::ClickItem(d, kIdPriorPart);  // before the first: the last resistor
        names.push_back(name(d));
        automation::ClickItem(d, kIdNextPart);  // after the last: the first
        names.push_back(name(d));
        automation::ClickItem(d, kIdNextType);  // Resistor (2) to Capacitor (4)
        names.push_back(name(d));
        EXPECT_EQ(d.Text(), "Capacitor:Capacitor");
        automation::ClickItem(d, kIdPriorType);
        names.push_back(name(d));
        automation::ClickItem(d, kIdPriorType);  // below the resistor only a battery type (1),
        names.push_back(name(d));                // none here: round from 136 down to VSpice (30)
        return 1;
    }));
    EXPECT_EQ(names, (std::vector<std::string>{"PART=R2", "PART=R1", "PART=RL", "PART=R1", "PART=CE", "PART=R1", "PART=V2"}));
    EXPECT_EQ(Value(Part("R1")), "33k");
    EXPECT_EQ(Value(Part("R2")), "6.8k");
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), original);
}

// Attributes of the working copy: Add makes USER1 with the view's attribute font, its
// name typed, its value shown; Delete takes away only what the user may delete; the
// display boxes set the part's show flags.
TEST_F(AttributeDialog, AddRenameShowAndDeleteAttributes) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(DoubleClickWith(31, 16, [&](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdAttrValue), "QN");  // a transistor opens on its model
        EXPECT_TRUE(d.IsItemVisible(kIdModelList));
        automation::ClickItem(d, kIdAddAttr);
        EXPECT_EQ(ListLines(d).back(), "USER1=");
        EXPECT_FALSE(d.IsEditReadOnly(kIdAttrName));
        EXPECT_TRUE(d.IsItemEnabled(kIdDeleteAttr));
        d.SetItemText(kIdAttrName, " MY,NOTE= ");
        TypeValue(d, "hand picked");
        EXPECT_EQ(ListLines(d).back(), "MYNOTE=hand picked");
        automation::ClickItem(d, kIdShowValue);
        automation::ClickItem(d, kIdAddAttr);
        automation::ClickItem(d, kIdDeleteAttr);  // USER1 again, gone again
        EXPECT_EQ(ListLines(d).back(), "MYNOTE=hand picked");
        ChooseLine(d, "MODEL=");
        automation::ClickItem(d, kIdDeleteAttr);  // not deletable: nothing happens
        EXPECT_EQ(d.ItemString(kIdAttrList, d.CurSel(kIdAttrList)), "MODEL=QN");
        automation::ClickItem(d, kIdPinNames);
        automation::ClickItem(d, kIdCurrents);
        automation::ClickItem(d, 1);
        return 1;
    }));
    CircuitObject* q1 = const_cast<CircuitObject*>(Part("Q1"));
    ASSERT_NE(q1, nullptr);
    const AttrNode* note = q1->FindAttrByName("MYNOTE");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->value, "hand picked");
    EXPECT_TRUE(note->flags & AF_SHOW_VALUE);
    EXPECT_EQ(q1->FindAttrByName("USER1"), nullptr);
    EXPECT_TRUE(q1->styleWord & SW_SHOW_PIN_TEXT);
    EXPECT_NE(q1->showCurrent, 1);
    // The new text is on the drawing, read back from the saved file.
    EXPECT_NE(Save().find("hand picked"), std::string::npos);
}

// "Font..." opens the font-and-colour sheet on the chosen attribute's text; the colour
// picked there is the text's colour after OK.
TEST_F(AttributeDialog, FontButtonEditsTheTextsFontAndColour) {
    OpenSample("bjt_amplifier");
    std::string caption;
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        EXPECT_EQ(d.CurSel(kIdAttrList), 1);  // VALUE
        automation::QueueModalScript([&](platform::Dialog& sheetDialog) {
            auto& sheet = static_cast<CFontProp&>(sheetDialog);
            caption = sheet.Template().caption;
            EXPECT_TRUE(sheet.Grab().SavePng(PngPath("attribute_font_sheet.png")));
            sheet.SetActivePage(1);
            automation::ClickItem(sheet.colourPage, 19812);
            automation::ClickItem(sheetDialog, 1);
            return 1;
        });
        automation::ClickItem(d, kIdAttrFont);
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(caption, "Font And Color");
    const AttrNode* value = const_cast<CircuitObject*>(Part("R1"))->FindAttr(ATTR_VALUE);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->font.colour, 12);
}

// "Change" puts the value shown into the chosen parts of the type at once.
TEST_F(AttributeDialog, ChangeCopiesTheValueToTheChosenParts) {
    OpenSample("bjt_amplifier");
    std::vector<std::string> items;
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        TypeValue(d, "5k");
        automation::QueueModalScript([&](platform::Dialog& choice) {
            EXPECT_EQ(choice.Text(), "Change VALUE Attribute To 5k for selected part names");
            for (int k = 0; k < choice.ItemCount(kIdChoiceList); ++k) items.push_back(choice.ItemString(kIdChoiceList, k));
            EXPECT_EQ(choice.SelectedItems(kIdChoiceList).size(), items.size());
            choice.SetSel(kIdChoiceList, 0, false);  // R1 itself
            choice.SetSel(kIdChoiceList, 4, false);  // RL
            automation::ClickItem(choice, 1);
            return 1;
        });
        automation::ClickItem(d, kIdChangeAll);
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(items, (std::vector<std::string>{"R1 5k", "R2 10k", "RC 4.7k", "RE 1k", "RL 10k"}));
    EXPECT_EQ(Value(Part("R1")), "5k");  // OK wrote it
    EXPECT_EQ(Value(Part("R2")), "5k");
    EXPECT_EQ(Value(Part("RC")), "5k");
    EXPECT_EQ(Value(Part("RE")), "5k");
    EXPECT_EQ(Value(Part("RL")), "10k");
}

// A placed part is asked for its attributes without arrow buttons; Cancel takes the part
// away again, OK keeps it with what was typed.
TEST_F(AttributeDialog, PlacingAPartAsksItsAttributes) {
    ASSERT_NE(NewSchematic(), nullptr);
    Choose("Resistor");
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_FALSE(d.IsItemVisible(kIdNextPart));
        EXPECT_FALSE(d.IsItemVisible(kIdPriorType));
        return 2;
    });
    Click(10, 10);
    EXPECT_EQ(Part("R1"), nullptr);
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(ListLines(d).at(0), "PART=R1");
        TypeValue(d, "220");
        automation::ClickItem(d, 1);
        return 1;
    });
    Click(10, 10);
    EXPECT_EQ(Value(Part("R1")), "220");
    EXPECT_EQ(view->CurrentUndo()->label, "Add");
}

// The value box opens, and follows a line chosen in the list, with its whole text
// selected: what the user types replaces the value shown (a second resistor offers the
// first one's value, a part opened again shows its own) instead of being added to it.
TEST_F(AttributeDialog, TypingInTheValueBoxReplacesTheValueShown) {
    ASSERT_NE(NewSchematic(), nullptr);
    const auto typeOk = [](const std::string& text, std::string* shown) {
        automation::QueueModalScript([text, shown](platform::Dialog& d) {
            *shown = d.ItemText(kIdAttrValue);
            automation::SendTextToItem(d, kIdAttrValue, text);
            automation::ClickItem(d, 1);
            return 1;
        });
    };
    std::string shown;
    Choose("Resistor");
    typeOk("4.7k", &shown);
    Click(10, 10);
    EXPECT_EQ(shown, "");
    typeOk("1k", &shown);
    Click(30, 10);
    EXPECT_EQ(shown, "4.7k");
    EXPECT_EQ(Value(Part("R1")), "4.7k");
    EXPECT_EQ(Value(Part("R2")), "1k");

    SelectMode();
    ASSERT_TRUE(DoubleClickPart("R1", [](platform::Dialog& d) {
        ChooseLine(d, "PART=");
        ChooseLine(d, "VALUE=");
        automation::SendTextToItem(d, kIdAttrValue, "22k");
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(Value(Part("R1")), "22k");
}

// A double click on a shown attribute text edits it in place; a GATE typed as "x7"
// keeps "X".
TEST_F(AttributeDialog, DoubleClickOnAShownTextEditsItInPlace) {
    OpenSample("bjt_amplifier");
    CircuitObject* r1 = const_cast<CircuitObject*>(Part("R1"));
    const AttrNode* value = r1->FindAttr(ATTR_VALUE);
    ASSERT_TRUE(value->flags & AF_SHOW_VALUE);
    const int32_t wx = r1->coords[0] * 8 + value->dx + 3, wy = r1->coords[1] * 8 + value->dy + 3;
    const platform::Point p = view->GridToPixel(CCirDraw::kMainPane, 0, 0);
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    const double zoom = view->PanePageRecord(CCirDraw::kMainPane)->zoom[CCirDraw::kMainPane];
    const platform::Point at{pane.left + p.x + static_cast<int>(wx / zoom), pane.top + p.y + static_cast<int>(wy / zoom)};
    Mouse(platform::MouseAction::LeftDown, at, platform::kLeftButton);
    Mouse(platform::MouseAction::LeftUp, at, 0);
    Mouse(platform::MouseAction::LeftDouble, at, platform::kLeftButton);
    Mouse(platform::MouseAction::LeftUp, at, 0);
    platform::Application::PumpMessages();
    ASSERT_NE(view->InPlaceEditor(), nullptr);
    ASSERT_TRUE(view->InPlaceEditor()->Active());
    EXPECT_EQ(view->InPlaceEditor()->Text(), "47k");
    // The text is edited at the size the schematic shows it: the attribute's font height
    // (cell or character height, by its sign) over the pane's zoom.
    const platform::Font shownFont = CreateFontFromRecord(ToFontRecord(value->font));
    const int editHeight = view->InPlaceEditor()->TextFont().height;
    EXPECT_EQ(editHeight > 0, shownFont.height > 0) << editHeight;
    EXPECT_NEAR(std::abs(editHeight), std::max(12.0, std::abs(shownFont.height) / zoom), 1.0) << shownFont.height;
    Key(platform::key::kBack);
    Type("0");
    Key(platform::key::kReturn);
    EXPECT_EQ(Value(Part("R1")), "470");
    EXPECT_EQ(view->CurrentUndo()->label, "Text change");
    EXPECT_EQ(ClipAttrValue(ATTR_GATE, "x7"), "X");
    EXPECT_EQ(ClipAttrValue(ATTR_GATE, "7"), "A");
    EXPECT_EQ(ClipAttrValue(ATTR_MODEL, std::string(60, 'M')).size(), 49u);
}

// Edit/Undo while a value is being edited in place takes back what was typed: the edit
// is written as its own step first, then undone; the step before it stays.
TEST_F(AttributeDialog, UndoWhileEditingInPlaceTakesBackTheTyping) {
    OpenSample("bjt_amplifier");
    const CircuitObject* r1 = Part("R1");
    const AttrNode* value = const_cast<CircuitObject*>(r1)->FindAttr(ATTR_VALUE);
    const int32_t wx = r1->coords[0] * 8 + value->dx + 3, wy = r1->coords[1] * 8 + value->dy + 3;
    const platform::Point p = view->GridToPixel(CCirDraw::kMainPane, 0, 0);
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    const double zoom = view->PanePageRecord(CCirDraw::kMainPane)->zoom[CCirDraw::kMainPane];
    const platform::Point at{pane.left + p.x + static_cast<int>(wx / zoom), pane.top + p.y + static_cast<int>(wy / zoom)};
    const auto editInPlace = [&](const char* typed) {
        Mouse(platform::MouseAction::LeftDown, at, platform::kLeftButton);
        Mouse(platform::MouseAction::LeftUp, at, 0);
        Mouse(platform::MouseAction::LeftDouble, at, platform::kLeftButton);
        Mouse(platform::MouseAction::LeftUp, at, 0);
        platform::Application::PumpMessages();
        ASSERT_TRUE(view->InPlaceEditor() && view->InPlaceEditor()->Active());
        Type(typed);
    };
    editInPlace("1");
    Key(platform::key::kReturn);
    ASSERT_EQ(Value(Part("R1")), "47k1");
    editInPlace("2");
    Menu(kCmdUndoMenu);
    EXPECT_FALSE(view->InPlaceEditor()->Active());
    EXPECT_EQ(Value(Part("R1")), "47k1");
    Menu(kCmdRedoMenu);
    EXPECT_EQ(Value(Part("R1")), "47k12");
    Menu(kCmdUndoMenu);
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Value(Part("R1")), "47k");
    view->modified = 0;
}

// Q1's model in the grid: BF typed, OK; the grid text of the statement holds the edit
// and reads back, through the compiler's own look-up, with every other value as it was.
TEST_F(AttributeDialog, ModelParameterEditIsWrittenAsAModelStatement) {
    OpenSample("bjt_amplifier");
    const auto before = ModelValues("QN", kModelNpn);
    ASSERT_DOUBLE_EQ(before.at("BF"), 200);
    ASSERT_TRUE(DoubleClickPart("Q1", [&](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kIdAttrValue), "QN");
        EXPECT_EQ(d.FindStringExact(kIdModelList, "QN"), d.CurSel(kIdModelList));
        EXPECT_EQ(d.ItemText(kIdSource).rfind("Source:Local text area of ", 0), 0u);
        // The window's file name is not cut off by the line's end.
        const std::string source = d.ItemText(kIdSource);
        EXPECT_EQ(source.substr(source.size() - 17), "bjt_amplifier.cir");
        EXPECT_LE(source.size(), 52u) << source;
        const int is = ParamEdit(d, "IS"), bf = ParamEdit(d, "BF");
        EXPECT_NE(is, 0);
        EXPECT_TRUE(Grid(d).IsItemEnabled(bf));
        EXPECT_EQ(Grid(d).ItemText(bf), "200");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_bjt_model.png")));
        // With the help bar on, hovering a parameter's box names the parameter; the
        // help line adds its height to the dialog's and takes it away again.
        const int height = d.WindowRect().Height();
        automation::ClickItem(d, kIdHelpBar);
        EXPECT_TRUE(d.IsItemVisible(CStatusLine::kBarId));
        EXPECT_GT(d.WindowRect().Height(), height);
        automation::HoverItem(Grid(d), bf);
        EXPECT_EQ(d.ItemText(CStatusLine::kBarId).rfind("BF          :", 0), 0u) << d.ItemText(CStatusLine::kBarId);
        automation::ClickItem(d, kIdHelpBar);
        EXPECT_FALSE(d.IsItemVisible(CStatusLine::kBarId));
        EXPECT_EQ(d.WindowRect().Height(), height);
        TypeParam(d, "BF", "150");
        TypeParam(d, "VAF", "75");  // may scroll the grid
        automation::ClickItem(d, 1);
        return 1;
    }));
    const auto after = ModelValues("QN", kModelNpn);
    for (const auto& [name, value] : before) {
        SCOPED_TRACE(name);
        if (name == "BF") EXPECT_DOUBLE_EQ(after.at(name), 150);
        else if (name == "VAF") EXPECT_DOUBLE_EQ(after.at(name), 75);
        else EXPECT_DOUBLE_EQ(after.at(name), value);
    }
    // The statement stands where it stood, in the text area, once.
    const std::string text = Save();
    const size_t at = text.find(".MODEL QN NPN (");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(".MODEL QN", at + 1), std::string::npos);
    EXPECT_NE(text.find("BF=150", at), std::string::npos);
    // Undo takes the statement back with the step.
    Menu(kCmdUndoMenu);
    EXPECT_DOUBLE_EQ(ModelValues("QN", kModelNpn).at("BF"), 200);
}

// An NMOS of a level-1 statement: LEVEL typed as 2 stays in its parameter set; typed as
// 4 the question is asked: "No" puts the old text back, "Yes" shows the level-4 set,
// and OK writes a statement the compiler reads as level 4.
TEST_F(AttributeDialog, MosfetLevelSwitchAsksAndWritesTheNewLevel) {
    OpenSample("cmos_inverters");
    ASSERT_TRUE(DoubleClickPart("MN1", [&](platform::Dialog& d) {
        const int level = ParamEdit(d, "LEVEL");
        EXPECT_EQ(Grid(d).ItemText(level), "1");
        TypeParam(d, "LEVEL", "2");
        EXPECT_TRUE(reports.texts.empty());
        reports.answer = 7;  // No
        TypeParam(d, "LEVEL", "4");
        EXPECT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(Grid(d).ItemText(level), "2");
        reports.answer = 6;  // Yes
        TypeParam(d, "LEVEL", "4");
        reports.answer = 1;
        EXPECT_EQ(Grid(d).ItemText(ParamEdit(d, "LEVEL")), "4");
        EXPECT_NE(ParamEdit(d, "TOX"), 0);
        automation::ClickItem(d, 1);
        return 1;
    }));
    int type = -1;
    const auto values = ModelValues("NM", kModelNmos, &type);
    EXPECT_EQ(type, kModelNmos4);
    EXPECT_DOUBLE_EQ(values.at("LEVEL"), 4);
    // The PMOS keeps its own statement.
    EXPECT_DOUBLE_EQ(ModelValues("PM", kModelPmos).at("KP"), 50e-6);
}

// A model picked from the list: the part names it and the grid shows its values.
TEST_F(AttributeDialog, PickingAModelFromTheListShowsItsParameters) {
    OpenSample("cmos_inverters");
    ASSERT_TRUE(DoubleClickPart("MN1", [&](platform::Dialog& d) {
        const int nm = d.FindStringExact(kIdModelList, "NM");
        EXPECT_GE(nm, 0);
        EXPECT_EQ(d.FindStringExact(kIdModelList, "PM"), -1);  // a PMOS model is no NMOS's
        TypeParam(d, "KP", "90u");
        d.SetCurSel(kIdModelList, nm);
        d.OnControlNotify(kIdModelList, platform::Notify::SelChange);
        EXPECT_EQ(Grid(d).ItemText(ParamEdit(d, "KP")), "90u");
        return 2;
    }));
    EXPECT_DOUBLE_EQ(ModelValues("NM", kModelNmos).at("KP"), 110e-6);
}

// A digital part's I/O MODEL line shows the I/O models and IO_STD's parameters (NOM.LIB:
// DRVH=96 DRVL=104); back on TIMING MODEL the gate's own come again.
TEST_F(AttributeDialog, IoModelLineShowsTheIoModel) {
    OpenSample("mixed_signal");
    ASSERT_TRUE(DoubleClickPart("U1", [&](platform::Dialog& d) {
        EXPECT_NE(ParamEdit(d, "TPLHMN"), 0);
        ChooseLine(d, "I/O MODEL=");
        EXPECT_EQ(d.ItemText(kIdAttrValue), "IO_STD");
        EXPECT_GE(d.CurSel(kIdModelList), 0);
        if (d.CurSel(kIdModelList) >= 0) {
            EXPECT_EQ(d.ItemString(kIdModelList, d.CurSel(kIdModelList)), "IO_STD");
        }
        EXPECT_LT(d.FindStringExact(kIdModelList, "D0GATE"), 0);
        EXPECT_EQ(ParamEdit(d, "TPLHMN"), 0);
        const int drvh = ParamEdit(d, "DRVH"), drvl = ParamEdit(d, "DRVL");
        EXPECT_NE(drvh, 0);
        if (drvh) {
            EXPECT_EQ(Grid(d).ItemText(drvh), "96");
        }
        if (drvl) {
            EXPECT_EQ(Grid(d).ItemText(drvl), "104");
        }
        ChooseLine(d, "TIMING MODEL=");
        EXPECT_NE(ParamEdit(d, "TPLHMN"), 0);
        EXPECT_GE(d.FindStringExact(kIdModelList, "D0GATE"), 0);
        return 2;
    }));
}

// OK with the model name taken away: "No Model Name Given." and the dialog stays open.
TEST_F(AttributeDialog, OkWithoutAModelNameKeepsTheDialogOpen) {
    OpenSample("bjt_amplifier");
    bool stayed = false;
    ASSERT_TRUE(DoubleClickPart("Q1", [&](platform::Dialog& d) {
        TypeValue(d, "");
        automation::ClickItem(d, 1);
        stayed = d.IsModalRunning();
        return 2;
    }));
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_EQ(reports.texts.back(), "14061: No Model Name Given.\n");
    EXPECT_EQ(Value(Part("Q1"), ATTR_MODEL), "QN");
}

// Source values split into the dialog's fields and written back from them.
TEST(SourceValueText, FieldsFollowTheValueAndWriteItBack) {
    SourceFields f = ParseSourceValue("DC 5 AC 1 PULSE 0 5 1u");
    EXPECT_EQ(f.dc, "5");
    EXPECT_EQ(f.acMagnitude, "1");
    EXPECT_EQ(f.acPhase, "");
    EXPECT_EQ(f.format, kFormatPulse);
    EXPECT_EQ(f.params[0], "0");
    EXPECT_EQ(f.params[1], "5");
    EXPECT_EQ(f.params[2], "1u");
    f.params[1].clear();  // V2 cleared: written as 0
    EXPECT_EQ(ComposeSourceValue(f), "DC 5 AC 1 PULSE 0 0 1u");
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {"PULSE(0 1 0 1u 1u 5m 10m)", "PULSE 0 1 0 1u 1u 5m 10m"},
        {"SIN(0 10m 1k) AC 1", "AC 1 SIN 0 10m 1k"},
        {"12", "DC 12 "},
        {"AC 0 45", "AC 0 45 "},
        {"PWL(0,0 1m,5 2m,0)", "PWL 0,0 1m,5 2m,0"},
        {"DC {VCC/2} EXP 0 1 1u 2u", "DC {VCC/2} EXP 0 1 1u 2u"},
        {"sffm 0 1 1meg 5 10k", "SFFM 0 1 1meg 5 10k"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ComposeSourceValue(ParseSourceValue(c.value)), c.written) << c.value;
    SourceFields phase;
    phase.acPhase = "45";
    EXPECT_EQ(ComposeSourceValue(phase), "AC 0 45 ");
    f.format = kFormatNone;
    EXPECT_EQ(ComposeSourceValue(f), "DC 5 AC 1 ");
    EXPECT_EQ(SourceFieldLabel(kFormatPulse, 0, true), "I1");
    EXPECT_EQ(SourceFieldLabel(kFormatSin, 1, false), "VA");
    EXPECT_EQ(SourceFieldLabel(kFormatSffm, 5, false), "");
}

// V1 of the amplifier: its SIN and AC parts in the fields; the amplitude typed into VA
// and the format switched to PULSE write VALUE; OK keeps it.
TEST_F(AttributeDialog, SourceWaveformFieldsWriteTheValue) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(DoubleClickPart("V1", [&](platform::Dialog& d) {
        ChooseLine(d, "VALUE=");
        EXPECT_EQ(d.ItemText(3036), "");
        EXPECT_EQ(d.ItemText(3032), "1");
        EXPECT_EQ(d.ItemString(3038, d.CurSel(3038)), "SIN");
        EXPECT_EQ(d.ItemText(3041), "VO");
        EXPECT_EQ(d.ItemText(3042), "VA");
        EXPECT_EQ(d.ItemText(3049), "10m");
        EXPECT_FALSE(d.IsItemVisible(3054));  // SIN has six fields
        d.SetItemText(3049, "20m");
        EXPECT_EQ(d.ItemText(kIdAttrValue), "AC 1 SIN 0 20m 1k");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_source.png")));
        d.SetCurSel(3038, 1 + kFormatPulse);
        d.OnControlNotify(3038, platform::Notify::SelChange);
        EXPECT_EQ(d.ItemText(3041), "V1");
        EXPECT_TRUE(d.IsItemVisible(3054));  // PER
        EXPECT_EQ(d.ItemText(kIdAttrValue), "AC 1 PULSE 0 20m 1k");
        TypeValue(d, "DC 2 AC 1 SIN 0 30m 1k");  // the value typed fills the fields
        EXPECT_EQ(d.ItemText(3036), "2");
        EXPECT_EQ(d.ItemText(3049), "30m");
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(Value(Part("V1")), "DC 2 AC 1 SIN 0 30m 1k");
}

// A macro's FILE names a file declaring parameters: leaving the box adds one "Param:"
// attribute for each, with its default; they go again with a file that declares none.
TEST_F(AttributeDialog, MacroParametersFollowTheMacroFile) {
    {
        CircuitDocument macro;
        macro.text = ".PARAMETERS(RTOP=10k, RBOT)\r\n.HELP RTOP \"The upper resistor\"\r\n";
        ASSERT_EQ(SaveCircuitDocument(macro, (folder / "samples" / "pdiv.mac").string()), 0);
    }
    OpenSample("macro_subckt");
    std::vector<std::string> withParams, without;
    ASSERT_TRUE(DoubleClickPart("M1", [&](platform::Dialog& d) {
        ChooseLine(d, "FILE=");
        TypeValue(d, "pdiv");
        d.OnControlNotify(kIdAttrValue, platform::Notify::KillFocus);
        withParams = ListLines(d);
        // The file stands whole on the source line, as much of its folder as there is room for.
        const std::string source = d.ItemText(kIdSource), path = (folder / "samples" / "pdiv.mac").string();
        if (source.find("...") == std::string::npos) {
            EXPECT_EQ(source, "Source:Global library located at " + path);
        } else {
            EXPECT_EQ(source.rfind("Source:Global library located at ...", 0), 0u) << source;
            const std::string tail = source.substr(source.find("...") + 3);
            EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
            EXPECT_EQ(tail.substr(tail.size() - 9), "/pdiv.mac") << source;
        }
        // The help bar tells what each parameter is: the file's ".HELP" text, or how to
        // give one.
        automation::ClickItem(d, kIdHelpBar);
        ChooseLine(d, "Param:RTOP=");
        automation::HoverItem(d, kIdAttrList);
        EXPECT_EQ(d.ItemText(CStatusLine::kBarId), "The upper resistor");
        ChooseLine(d, "Param:RBOT=");
        automation::HoverItem(d, kIdAttrList);
        EXPECT_EQ(d.ItemText(CStatusLine::kBarId).rfind("To Add Help for a macro parameter add a .HELP RBOT", 0), 0u);
        TypeValue(d, "4.7k");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_macro.png")));
        automation::ClickItem(d, kIdHelpBar);  // off again for the dialogs after this one
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_NE(std::find(withParams.begin(), withParams.end(), "Param:RTOP=10k"), withParams.end());
    EXPECT_NE(std::find(withParams.begin(), withParams.end(), "Param:RBOT="), withParams.end());
    CircuitObject* m1 = const_cast<CircuitObject*>(Part("M1"));
    ASSERT_NE(m1->FindAttrByName("Param:RBOT"), nullptr);
    EXPECT_EQ(m1->FindAttrByName("Param:RBOT")->value, "4.7k");
    // The file chosen with "Browse..." this time.
    const std::string divider = (folder / "samples" / "divider.mac").string();
    ASSERT_TRUE(DoubleClickPart("M1", [&](platform::Dialog& d) {
        ChooseLine(d, "FILE=");
        EXPECT_TRUE(d.IsItemEnabled(3059));
        automation::QueueFileDialogAnswer({divider});
        automation::ClickItem(d, 3059);
        without = ListLines(d);
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(Value(Part("M1"), ATTR_FILE), divider);
    for (const std::string& line : without) EXPECT_EQ(line.rfind("Param:", 0), std::string::npos) << line;
}

// Edit/Change/Attributes...: VALUE turned off and pin names on for every part at once,
// one undo step; the rows left at "Don't Change" change nothing.
TEST_F(AttributeDialog, AttributeDisplaySwitchesEveryPartAtOnce) {
    OpenSample("bjt_amplifier");
    const std::string original = Save();
    int condition = 0;
    for (const auto& o : view->document->objects) condition += o->kind == OK_COMPONENT && o->showCondition;
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Attribute Display");
        EXPECT_EQ(d.IsButtonChecked(11504), 1);
        automation::ClickItem(d, 11505);  // VALUE off
        automation::ClickItem(d, 11517);  // Pin Names on
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_display.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kAttributeDisplayCommand);
    int parts = 0, condition2 = 0;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_COMPONENT) continue;
        ++parts;
        condition2 += o->showCondition;
        EXPECT_TRUE(o->styleWord & SW_SHOW_PIN_TEXT);
        if (const AttrNode* v = o->FindAttr(ATTR_VALUE)) { EXPECT_FALSE(v->flags & AF_SHOW_VALUE); }
        if (const AttrNode* p = o->FindAttr(ATTR_PART)) { EXPECT_EQ(p->flags & AF_SHOW_VALUE, AF_SHOW_VALUE) << p->value; }
    }
    EXPECT_GT(parts, 10);
    EXPECT_EQ(condition2, condition);
    EXPECT_NE(Save(), original);
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), original);
}

// Costs and powers given to the resistors in the attribute dialog (Add, the name typed,
// the value typed, ">" to the next), then File/Translate/Schematic to Bill of
// Materials: the file is the one worked out by hand. R2 and RL are both 10k but cost
// apart, so they stand in two rows; C1 and C2 share one.
TEST_F(AttributeDialog, BillOfMaterialsOfTheAmplifierMatchesTheHandWorkedFile) {
    OpenSample("bjt_amplifier");
    struct Given {
        const char* part;
        const char* cost;
        const char* power;
    };
    const Given given[] = {{"R1", "0.05", "0.1"}, {"R2", "0.02", "0.25"}, {"RC", "0.05", nullptr},
                           {"RE", "0.02", nullptr}, {"RL", "0.03", "0.5"}};
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        for (const Given& g : given) {
            EXPECT_EQ(ListLines(d).at(0), std::string("PART=") + g.part);
            for (const auto& [name, value] : {std::pair{"COST", g.cost}, std::pair{"POWER", g.power}}) {
                if (!value) continue;
                automation::ClickItem(d, kIdAddAttr);
                d.SetItemText(kIdAttrName, name);
                TypeValue(d, value);
            }
            automation::ClickItem(d, kIdNextPart);
        }
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(Value(Part("RL"), ATTR_COST), "0.03");
    const fs::path bom = folder / "samples" / "bjt_amplifier.bom";
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Bill Of Materials");
        EXPECT_EQ(d.ItemText(1380), bom.string());
        for (int id = 1470; id <= 1476; ++id) EXPECT_EQ(d.IsButtonChecked(id), 1) << id;
        EXPECT_EQ(d.ItemString(1477, d.CurSel(1477)), "<none>");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("bill_of_materials_dialog.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kCmdMaterialsReport);
    EXPECT_EQ(schematic_test::ReadAll(bom), schematic_test::ReadAll(fs::path(OB7_SOURCE_DIR) / "tests" / "schematic" / "data" / "bjt_amplifier.bom"));
    // With the date in the print stamp options, the third line is the date.
    ASSERT_NE(Shell.operationalOptions, nullptr);
    *Shell.operationalOptions |= kStampDate;
    window->Activate();
    platform::Application::PumpMessages();
    automation::QueueModalScript([&](platform::Dialog& d) {
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kCmdMaterialsReport);
    std::istringstream dated(schematic_test::ReadAll(bom));
    std::string line;
    for (int k = 0; k < 3; ++k) std::getline(dated, line);
    EXPECT_EQ(line.rfind("Date ", 0), 0u) << line;
    // The bill is shown in a text window.
    auto* shown = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->draw->GetFrameTitle(), bom.string());
}

// With "Expand Macros/SUBCKTs." the macro's and the subcircuit's parts are listed in their
// place by their names within the part that holds them: the divider macro M1 brings
// M1.R1 and M1.R2 (10k), the RCSECT subcircuit X1 brings X1.R1 and X1.C1; plain R1 three
// times would name no part.
TEST_F(AttributeDialog, AnExpandedBillNamesThePartsOfMacrosAndSubcircuitsByTheirHolders) {
    OpenSample("macro_subckt");
    const fs::path bom = folder / "samples" / "macro_subckt.bom";
    automation::QueueModalScript([&](platform::Dialog& d) {
        automation::ClickItem(d, 1445);  // Expand Macros/SUBCKTs.
        automation::ClickItem(d, 1);
        return 1;
    });
    Menu(kCmdMaterialsReport);
    const std::string text = schematic_test::ReadAll(bom);
    for (const char* row : {"    1        Resistor             10k          2          0     0.0000     0.0000 M1.R1,M1.R2\n",
                            "    2        Resistor              1K          1          0     0.0000     0.0000 X1.R1\n",
                            "    3       Capacitor            100N          1          0     0.0000     0.0000 X1.C1\n",
                            "    4          VSpice PULSE(0 2 0 1u           1          0     0.0000     0.0000 V1\n",
                            "\nTotal                                          5 "})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
}

// The interfaces the program puts between the analog and the digital parts (their
// converters, capacitors and supplies) are no components: the expanded bill of the mixed
// sample lists its five parts as the plain one does.
TEST_F(AttributeDialog, AnExpandedBillLeavesOutTheAnalogDigitalInterfaces) {
    OpenSample("mixed_signal");
    const fs::path bom = folder / "samples" / "mixed_signal.bom";
    std::string bills[2];
    for (int expand : {0, 1}) {
        window->Activate();
        platform::Application::PumpMessages();
        automation::QueueModalScript([&](platform::Dialog& d) {
            if (d.IsButtonChecked(1445) != expand) automation::ClickItem(d, 1445);  // Expand Macros/SUBCKTs.
            automation::ClickItem(d, 1);
            return 1;
        });
        Menu(kCmdMaterialsReport);
        bills[expand] = schematic_test::ReadAll(bom);
    }
    EXPECT_NE(bills[0].find("\nTotal                                          5 "), std::string::npos) << bills[0];
    EXPECT_EQ(bills[1], bills[0]);
}

// The source line keeps the file's name whole and cuts folders from the front.
TEST(SourceLine, LongPathsLoseTheirFirstFolders) {
    const std::string words = "Source:Local text area of ";  // 26 characters
    const struct { std::string where, shown; } cases[] = {
        {"/tmp/a/amp.cir", "Source:Local text area of /tmp/a/amp.cir"},
        {"/home/someone/designs/2026/amplifier.cir", "Source:Local text area of .../2026/amplifier.cir"},
        {"/x/" + std::string(40, 'n') + ".cir", "Source:Local text area of ..." + std::string(40, 'n') + ".cir"},
        {"Circuit1", "Source:Local text area of Circuit1"},
    };
    for (const auto& c : cases) EXPECT_EQ(SourceLineText(words, c.where), c.shown) << c.where;
}

// The grouping and layout rules on parts made here: equal values and costs join, a
// different cost parts them, the eleventh name of a group wraps under the parts column,
// a long value is cut to 15 characters, and with every column off only the items remain.
TEST(BillOfMaterials, GroupsWrapsAndCuts) {
    std::vector<std::unique_ptr<CircuitObject>> made;
    std::vector<BomPart> parts;
    const auto add = [&](int type, const std::string& name, const std::string& value, const char* cost) {
        auto p = std::make_unique<CircuitObject>();
        p->SetAttr(ATTR_PART, name);
        p->SetAttr(ATTR_VALUE, value);
        if (cost) p->SetAttr(ATTR_COST, cost);
        parts.push_back({p.get(), type, name});
        made.push_back(std::move(p));
    };
    add(CT_RESISTOR, "R1", "1k", "0.1");
    add(CT_RESISTOR, "R2", "1K", "0.1");
    add(CT_RESISTOR, "R3", "1k", "0.1");
    add(CT_RESISTOR, "R4", "1k", "0.2");
    for (int k = 1; k <= 11; ++k) add(CT_CAPACITOR, "C" + std::to_string(k), "1n", nullptr);
    add(CT_INDUCTOR, "L1", "{LVALUE*2+LSTRAY}", nullptr);
    BomSettings columns;
    const std::string text = BillOfMaterialsText(parts, columns, "t.cir  ");
    EXPECT_NE(text.find("    1        Resistor              1k          3          0     0.1000     0.3000 R1,R2,R3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    2        Resistor              1k          1          0     0.2000     0.2000 R4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("C1,C2,C3,C4,C5,C6,C7,C8,C9,C10,\n" + std::string(82, ' ') + "C11\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" {LVALUE*2+LSTRA "), std::string::npos) << text;
    BomSettings none{false, false, false, false, false, false, false, {}};
    EXPECT_EQ(BillOfMaterialsText(parts, none, "t.cir  "), "Bill of Materials\nt.cir  \n\n Item \n    1 \n    2 \n    3 \n    4 \n\nTotal \n");
}

// R1 and Q1's BF changed in their dialogs, then Analysis/Transient run: the operating
// point the drawing shows is that of the changed circuit written as a deck, run by
// ngspice 39 (op): R1 33k, BF=150 give v(base) = 2.688192, v(coll) = 2.592440,
// v(emit) = 2.014965.
TEST_F(AttributeDialog, TheEditedCircuitRunsAsTheSameDeck) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        TypeValue(d, "33k");
        automation::ClickItem(d, 1);
        return 1;
    }));
    ASSERT_TRUE(DoubleClickPart("Q1", [&](platform::Dialog& d) {
        TypeParam(d, "BF", "150");
        automation::ClickItem(d, 1);
        return 1;
    }));
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const struct {
        const char* node;
        double volts;
    } expected[] = {{"BASE", 2.688192}, {"COLL", 2.592440}, {"EMIT", 2.014965}};
    for (const auto& e : expected) EXPECT_NEAR(NodeVolts(e.node), e.volts, 1e-6 + 1e-4 * e.volts) << e.node;
}

// A subcircuit part shows its ".SUBCKT" block from the text area; the block edited in
// the box replaces it there on OK. A name without a block shows a block to start from
// with the component's pins.
TEST_F(AttributeDialog, SubcircuitTextIsShownAndWrittenBack) {
    OpenSample("macro_subckt");
    std::string shown, fresh;
    ASSERT_TRUE(DoubleClickPart("X1", [&](platform::Dialog& d) {
        EXPECT_TRUE(d.IsItemVisible(3039));
        shown = d.ItemText(3039);
        ChooseLine(d, "NAME=");
        TypeValue(d, "NEWSUB");
        fresh = d.ItemText(3039);
        TypeValue(d, "RCSECT");
        std::string edited = d.ItemText(3039);
        const size_t at = edited.find("R1 IN OUT 1k");
        EXPECT_NE(at, std::string::npos) << edited;
        if (at != std::string::npos) edited.replace(at, 12, "R1 IN OUT 2.2k");
        d.SetItemText(3039, edited);
        EXPECT_EQ(d.ItemText(kIdSource).rfind("Source:Local text area of ", 0), 0u);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_subckt.png")));
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_EQ(shown.rfind(".SUBCKT RCSECT IN OUT", 0), 0u) << shown;
    EXPECT_NE(shown.find("C1 OUT 0 100n"), std::string::npos) << shown;
    EXPECT_NE(shown.find(".ENDS"), std::string::npos) << shown;
    EXPECT_EQ(fresh, ".SUBCKT NEWSUB IN OUT\n.ENDS NEWSUB") << fresh;
    view->SyncTextToDocument();
    const std::string& text = view->document->text;
    EXPECT_NE(text.find("R1 IN OUT 2.2k\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("R1 IN OUT 1k"), std::string::npos) << text;
    size_t begin = 0, end = 0;
    ASSERT_TRUE(FindSubcktBlock(text, "rcsect", begin, end));
    EXPECT_EQ(text.find(".SUBCKT", end), std::string::npos);  // one block
}

}  // namespace

// A stimulus' COMMAND names its ".define": while COMMAND is chosen the box shows a
// statement to start from in place of the parameter grid; the statement typed there
// renames COMMAND and, on OK, stands in the text area, where the next opening finds it.
TEST_F(AttributeDialog, StimulusDefineTextIsShownAndWrittenBack) {
    ASSERT_NE(NewSchematic(), nullptr);
    SelectMode();
    AcceptingPlacement([&] {
        Choose("Stim1");
        Click(10, 10);
    });
    ASSERT_FALSE(view->document->objects.empty());
    CircuitObject* stim = view->document->objects.back().get();
    ASSERT_EQ(stim->def->type, CT_STIM);
    stim->SetAttr(ATTR_COMMAND, "1clk");
    SelectMode();
    const Rect32 b = ObjectBounds(*stim);
    const std::string statement = ".define _1CLK\r\n+ 0ns 0\r\n+ 10ns 1";
    ASSERT_TRUE(DoubleClickWith((b.left + b.right) / 16, (b.top + b.bottom) / 16, [&](platform::Dialog& d) {
        EXPECT_EQ(ListLines(d).at(d.CurSel(kIdAttrList)).rfind("COMMAND=", 0), 0u);
        EXPECT_TRUE(d.IsItemVisible(3039));
        EXPECT_EQ(d.ItemText(3039), ".define _1CLK");
        d.SetItemText(3039, statement);
        d.OnControlNotify(3039, platform::Notify::Changed);
        // Another attribute chosen: the box gives the grid its place back.
        ChooseLine(d, "PART=");
        EXPECT_FALSE(d.IsItemVisible(3039));
        automation::ClickItem(d, 1);
        return 1;
    }));
    view->SyncTextToDocument();
    size_t begin = 0, end = 0;
    ASSERT_TRUE(FindDefineStatement(view->document->text, "_1CLK", begin, end)) << view->document->text;
    EXPECT_EQ(view->document->text.substr(begin, end - begin), statement + "\r\n");
    EXPECT_EQ(Value(stim, ATTR_COMMAND), "_1CLK");
    ASSERT_TRUE(DoubleClickWith((b.left + b.right) / 16, (b.top + b.bottom) / 16, [&](platform::Dialog& d) {
        std::string shown = d.ItemText(3039);
        std::erase(shown, '\r');
        EXPECT_EQ(shown, ".define _1CLK\n+ 0ns 0\n+ 10ns 1");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_stimulus.png")));
        return 2;
    }));
}

namespace {

using schematic_test::Place;

// A transient curve of the node over the run, in plot group 1.
CurveRowRecord CurveOf(const char* y) {
    CurveRowRecord row;
    row.alias = -1;
    row.plotGroup = '1';
    row.options = 0xc0;
    row.xExpression = "T";
    row.yExpression = y;
    row.xRange = "Auto";
    row.yRange = "Auto";
    return row;
}

// A 10 V source behind RS = 50 ohm drives the transmission line T1 (model TL1, given
// ideal in the text area) into RL = 100 ohm: IN at the line's input, OUT at its output.
void DrawLineCircuit(CircuitDocument& doc) {
    Place(doc, "Voltage Source", 10, 10, "V1", "10");  // (10,10) (10,16)
    Place(doc, "Ground", 10, 16);
    Place(doc, "Resistor", 10, 10, "RS", "50");  // (10,10) (16,10)
    Place(doc, "Tline", 16, 10, "T1").SetAttr(ATTR_MODEL, "TL1");  // (16,10) (16,12) (22,10) (22,12)
    Place(doc, "Ground", 16, 12);
    Place(doc, "Ground", 22, 12);
    Place(doc, "Resistor", 22, 10, "RL", "100");  // (22,10) (28,10)
    Place(doc, "Ground", 28, 10);
    doc.AddGridText("IN", 16, 10);
    doc.AddGridText("OUT", 22, 10);
    doc.analyses[0].limits[0] = "20n";
    doc.analyses[0].limits[1] = "0.1n";
    doc.analyses[0].options |= 0x40;  // the operating point first
    doc.analyses[0].rows = {CurveOf("V(OUT)")};
    doc.text = ".MODEL TL1 TRN (ZO=50 TD=1n)\n";
}

// An opamp follower: V1 = 2 V at the plus input, the output fed back to the minus input
// and loaded by RL; the supply pins VCC and VEE are left free. Its model OPF is of level 3.
void DrawFollower(CircuitDocument& doc) {
    Place(doc, "Voltage Source", 10, 10, "V1", "2");  // (10,10) (10,16)
    Place(doc, "Ground", 10, 16);
    doc.AddWire(10, 10, 20, 10);
    // Pins: plus (20,10), minus (20,8), VEE (23,13), output (27,9), VCC (23,5).
    Place(doc, "Opamp", 20, 6, "X1").SetAttr(ATTR_MODEL, "OPF");
    doc.AddWire(27, 9, 29, 9);
    doc.AddWire(29, 9, 29, 3);
    doc.AddWire(29, 3, 18, 3);
    doc.AddWire(18, 3, 18, 8);
    doc.AddWire(18, 8, 20, 8);
    Place(doc, "Resistor", 29, 9, "RL", "10k");  // (29,9) (35,9)
    Place(doc, "Ground", 35, 9);
    doc.AddGridText("OUT", 29, 9);
    doc.analyses[0].limits[0] = "1u";
    doc.analyses[0].limits[1] = "10n";
    doc.analyses[0].options |= 0x40;
    doc.analyses[0].rows = {CurveOf("V(OUT)")};
    doc.text = ".MODEL OPF OPA (LEVEL=3 TYPE=1 A=100K GBW=50MEG SRP=200MEG SRN=200MEG PM=55 VOFF=0 VCC=12 VEE=-12 "
               "VPS=11 VNS=-11 PD=0.5)\n";
}

int CountParts(const CircuitDocument& doc, int type) {
    return static_cast<int>(std::count_if(doc.objects.begin(), doc.objects.end(), [&](const auto& o) {
        return o->kind == OK_COMPONENT && o->def && o->def->type == type;
    }));
}

}  // namespace

// The transmission line's model opens as ideal: ZO, TD, F and NL can be typed in, R, L,
// G, C and LEN are greyed. Lossy turns that round; OK writes a statement of the lossy
// group alone, and the run gives the DC drop of the line's resistance, R x LEN = 20 ohm:
// OUT = 10 x 100 / (50 + 20 + 100) = 5.882353 V (ngspice 39 gives the same for the deck
// with the LTRA line). Opened again the model shows as lossy; Ideal and ZO, TD typed
// write the lossless statement back, and OUT is 10 x 100 / 150 again.
TEST_F(AttributeDialog, TransmissionLineIdealOrLossyWritesThatGroupOfTheModel) {
    CircuitDocument doc;
    DrawLineCircuit(doc);
    ASSERT_NO_FATAL_FAILURE(OpenDrawn(doc, "tline.cir"));
    ASSERT_TRUE(DoubleClickPart("T1", [&](platform::Dialog& d) {
        EXPECT_TRUE(d.IsItemVisible(kIdIdealLine));
        EXPECT_TRUE(d.IsItemVisible(kIdLossyLine));
        ChooseLine(d, "MODEL=");
        EXPECT_EQ(d.IsButtonChecked(kIdIdealLine), 1);
        EXPECT_TRUE(d.IsItemEnabled(kIdLossyLine));
        EXPECT_EQ(Grid(d).ItemText(ParamEdit(d, "ZO")), "50");
        for (const char* name : {"ZO", "TD", "F", "NL"}) EXPECT_TRUE(Grid(d).IsItemEnabled(ParamEdit(d, name))) << name;
        for (const char* name : {"R", "L", "G", "C", "LEN"}) EXPECT_FALSE(Grid(d).IsItemEnabled(ParamEdit(d, name))) << name;
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_tline_ideal.png")));
        automation::ClickItem(d, kIdLossyLine);
        EXPECT_EQ(d.IsButtonChecked(kIdLossyLine), 1);
        for (const char* name : {"ZO", "TD", "F", "NL"}) EXPECT_FALSE(Grid(d).IsItemEnabled(ParamEdit(d, name))) << name;
        for (const char* name : {"R", "L", "G", "C", "LEN"}) EXPECT_TRUE(Grid(d).IsItemEnabled(ParamEdit(d, name))) << name;
        TypeParam(d, "R", "10");
        TypeParam(d, "L", "250n");
        TypeParam(d, "C", "100p");
        TypeParam(d, "LEN", "2");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_tline_lossy.png")));
        automation::ClickItem(d, 1);
        return 1;
    }));
    std::string text = Save();
    EXPECT_NE(text.find(".MODEL TL1 TRN (R=10 L=250n C=100p LEN=2)"), std::string::npos) << text;
    EXPECT_EQ(text.find("ZO="), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_NEAR(NodeVolts("OUT"), 1000.0 / 170, 1e-6);
    EndCircuitAnalysis();

    ASSERT_TRUE(DoubleClickPart("T1", [&](platform::Dialog& d) {
        ChooseLine(d, "MODEL=");
        EXPECT_EQ(d.IsButtonChecked(kIdLossyLine), 1);
        EXPECT_EQ(Grid(d).ItemText(ParamEdit(d, "LEN")), "2");
        automation::ClickItem(d, kIdIdealLine);
        TypeParam(d, "ZO", "75");
        TypeParam(d, "TD", "2n");
        automation::ClickItem(d, 1);
        return 1;
    }));
    text = Save();
    // The lossy group is gone; the ideal one keeps what the grid showed (NL's default).
    EXPECT_NE(text.find(".MODEL TL1 TRN (ZO=75 TD=2n"), std::string::npos) << text;
    EXPECT_EQ(text.find("LEN="), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_NEAR(NodeVolts("OUT"), 1000.0 / 150, 1e-6);
}

// OK on a level-3 opamp whose supply pins reach nothing: the page "Power Supplies" gets
// a battery of VCC and one of VEE, each grounded and labelled (VC, VE), the labels stand
// on the opamp's supply pins too, and the note says so. The follower then runs: OUT =
// 2 x A / (1 + A) with A = 100k. A second OK adds nothing: the pins reach the batteries.
TEST_F(AttributeDialog, LevelThreeOpampGetsItsPowerSuppliesOnOk) {
    CircuitDocument doc;
    DrawFollower(doc);
    ASSERT_NO_FATAL_FAILURE(OpenDrawn(doc, "follower.cir"));
    ASSERT_TRUE(DoubleClickPart("X1", [&](platform::Dialog& d) {
        EXPECT_EQ(Grid(d).ItemText(ParamEdit(d, "LEVEL")), "3");
        automation::ClickItem(d, 1);
        return 1;
    }));
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("Opamp power supplies added."), std::string::npos) << reports.texts[0];
    reports.texts.clear();
    CircuitDocument& drawn = *view->document;
    const int page = view->FindPage("Power Supplies");
    ASSERT_GE(page, 0);
    EXPECT_EQ(CountParts(drawn, CT_BATTERY), 2);
    std::vector<std::string> values;
    for (const auto& o : drawn.objects)
        if (o->kind == OK_COMPONENT && o->def->type == CT_BATTERY) {
            EXPECT_EQ(o->page, page);
            values.push_back(Value(o.get()));
        }
    EXPECT_EQ(values, (std::vector<std::string>{"12", "-12"}));
    int labels = 0;
    for (const auto& t : drawn.gridTexts)
        if (t->text == "VC" || t->text == "VE") ++labels;
    EXPECT_EQ(labels, 4);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_NEAR(NodeVolts("OUT"), 2 * 1e5 / (1 + 1e5), 1e-4);
    // VCC on the battery of 12 V, VEE on that of -12 V, each at its plus pin.
    NumberSchematicNodes(drawn, true);
    const CircuitObject* opamp = Part("X1");
    ASSERT_EQ(opamp->pinNodes.size(), 5u);
    for (const auto& o : drawn.objects) {
        if (o->kind == OK_COMPONENT && o->def->type == CT_BATTERY) {
            EXPECT_EQ(o->pinNodes.at(0), opamp->pinNodes[Value(o.get()) == "12" ? 4 : 2]) << Value(o.get());
        }
    }
    EndCircuitAnalysis();

    ASSERT_TRUE(DoubleClickPart("X1", [&](platform::Dialog& d) {
        automation::ClickItem(d, 1);
        return 1;
    }));
    EXPECT_TRUE(reports.texts.empty());
    EXPECT_EQ(CountParts(drawn, CT_BATTERY), 2);
    // The file keeps the page and its batteries.
    const std::string text = Save();
    EXPECT_NE(text.find("Power Supplies"), std::string::npos);
}

// Batteries of the model's VCC and VEE labelled "VC" and "VE" are there already: OK only
// puts those labels on the opamp's supply pins (no page, no battery is added).
TEST_F(AttributeDialog, OpampSupplyPinsJoinBatteriesAlreadyLabelled) {
    CircuitDocument doc;
    DrawFollower(doc);
    Place(doc, "Battery", 50, 10, "VP", "12");  // (50,10) (50,14)
    Place(doc, "Ground", 50, 14);
    doc.AddGridText("VC", 50, 10);
    Place(doc, "Battery", 56, 10, "VN", "-12");
    Place(doc, "Ground", 56, 14);
    doc.AddGridText("VE", 56, 10);
    ASSERT_NO_FATAL_FAILURE(OpenDrawn(doc, "labelled.cir"));
    ASSERT_TRUE(DoubleClickPart("X1", [&](platform::Dialog& d) {
        automation::ClickItem(d, 1);
        return 1;
    }));
    CircuitDocument& drawn = *view->document;
    EXPECT_EQ(view->FindPage("Power Supplies"), -1);
    EXPECT_EQ(CountParts(drawn, CT_BATTERY), 2);
    NumberSchematicNodes(drawn, true);
    const CircuitObject* opamp = Part("X1");
    ASSERT_EQ(opamp->pinNodes.size(), 5u);
    EXPECT_EQ(opamp->pinNodes[4], Part("VP")->pinNodes.at(0));
    EXPECT_EQ(opamp->pinNodes[2], Part("VN")->pinNodes.at(0));
}

// The resistor's model grid: the longest parameter name, T_REL_GLOBAL, stands whole in
// its label, clear of the label's right edge, where its last letter was cut off.
TEST_F(AttributeDialog, TheModelGridShowsItsLongestNameWhole) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(DoubleClickWith(26, 8, [&](platform::Dialog& d) {
        const int edit = ParamEdit(d, "T_REL_GLOBAL");
        EXPECT_NE(edit, 0);
        if (!edit) return 2;
        ModelParameterPanel& g = Grid(d);
        const int label = edit - ModelParameterPanel::kFirstEdit + ModelParameterPanel::kFirstLabel;
        const platform::Rect r = g.ItemRect(label);
        const platform::Image image = g.Grab();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("attribute_dialog_resistor_grid.png")));
        // Text (grey, as the grid is read-only here) against the background of the panel.
        const platform::Color background = image.Pixel(r.left - 2, (r.top + r.bottom) / 2);
        auto ink = [&](platform::Color c) {
            return std::abs(platform::RedOf(c) - platform::RedOf(background)) > 40 ||
                   std::abs(platform::GreenOf(c) - platform::GreenOf(background)) > 40 ||
                   std::abs(platform::BlueOf(c) - platform::BlueOf(background)) > 40;
        };
        int inked = 0, text = 0;
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if (ink(image.Pixel(x, y))) {
                    ++text;
                    if (x >= r.right - 3) ++inked;
                }
        EXPECT_GT(text, 20);
        EXPECT_EQ(inked, 0);
        return 2;
    }));
}
