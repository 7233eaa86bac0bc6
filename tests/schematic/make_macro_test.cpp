// Edit/Box/Make Macro on the example amplifier, as a user reaches it: a box dragged around
// the transistor stage, Ctrl+M, the macro file typed into the Make Macro dialog. The stage
// becomes a macro circuit file and a Macro component with one pin per crossing
// connection, a part of it replaces the stage, the analyses print the same numbers, and
// Undo gives back the file byte for byte. Refused names and boxes change nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "analysis/numeric_output.h"
#include "analysis_road.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/shape.h"
#include "platform/image.h"
#include "sample_schematic.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdMakeMacroMenu = 17224;

class MakeMacro : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        OpenSample("bjt_amplifier.cir");
        if (HasFatalFailure()) return;
        SelectMode();
    }
    // A box dragged in Select mode from its bottom-right corner, after a click on empty space has cleared the selection.
    void Box(int x0, int y0, int x1, int y1) {
        SelectMode();
        Click(56, 27);
        Drag({{x1, y1}, {x1 - 1, y1 - 1}, {x0, y0}});
    }
    // Ctrl+M on the drawing with the macro file typed into the dialog; false when no
    // Make Macro dialog opened.
    bool MakeMacroNamed(const std::string& file) {
        bool opened = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            opened = d.Template().id == kCmdMakeMacroMenu;
            d.SetItemText(10, file);
            automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_GT(view->CountSelected(1), 0);
        automation::SendKey(*view, 'M', platform::kCtrlDown);
        platform::Application::PumpMessages();
        return opened;
    }
    // The analysis from the Analysis menu, run once; the numbers it printed.
    std::vector<std::vector<double>> Run(int kind) {
        window->Activate();
        platform::Application::PumpMessages();
        const fs::path output = NumericOutputPath(view->document->path, kind);
        fs::remove(output);
        EXPECT_TRUE(frame.ExecuteCommand(17600 + kind));
        CG2DFrame* analysis = ActiveAnalysisWindow();
        EXPECT_NE(analysis, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        if (!analysis) return {};
        EXPECT_TRUE(analysis->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        EXPECT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
        platform::Application::PumpMessages();
        window->Activate();
        platform::Application::PumpMessages();
        return Rows(schematic_test::ReadAll(output));
    }
};

void ExpectSameRows(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << i;
        for (size_t j = 0; j < a[i].size(); ++j)
            EXPECT_NEAR(a[i][j], b[i][j], 1e-6 * std::max(1.0, std::abs(a[i][j]))) << "row " << i << " column " << j;
    }
}

// The transistor, its emitter resistor and bypass capacitor become the macro AMP: the
// base and collector connections crossing the box are its pins, named by their labels.
TEST_F(MakeMacro, TheAmplifierStageBecomesAMacroWithTheSameNumbers) {
    const auto tranBefore = Run(0), acBefore = Run(1);
    const std::string original = Save();
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(tranBefore.empty());
    ASSERT_FALSE(acBefore.empty());

    Box(28, 13, 45, 27);
    const fs::path macroPath = folder / "samples" / "AMP.MAC";
    ASSERT_TRUE(MakeMacroNamed(macroPath.string()));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    ASSERT_TRUE(fs::exists(macroPath));
    // The macro circuit opens in a window of its own.
    auto* macroWindow = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(macroWindow, window);
    ASSERT_NE(macroWindow, nullptr);
    auto* macroView = dynamic_cast<CCirDraw*>(macroWindow->draw);
    ASSERT_NE(macroView, nullptr);
    EXPECT_EQ(fs::path(macroView->document->path).filename(), "AMP.MAC");
    EXPECT_TRUE(macroView->Grab().SavePng(PngPath("make_macro_circuit.png")));

    // The component: type Macro, the automatic shape, a pin per crossing.
    const ComponentDef* def = FindComponentByName("AMP", nullptr, false);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type, CT_MACRO);
    EXPECT_EQ(def->shape, AutoMacroShape);
    ASSERT_EQ(def->PinCount(), 2);
    std::vector<std::string> pinNames{GetPinName(*def, 0), GetPinName(*def, 1)};
    std::sort(pinNames.begin(), pinNames.end());
    EXPECT_EQ(pinNames, (std::vector<std::string>{"BASE", "COLL"}));
    const ComponentLibrary* library = FindLibraryOfComponent(def);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(fs::path(library->fileName).filename().string(), "Macro.cmp");
    EXPECT_TRUE(fs::exists(library->fileName));
    // Pins at the box edges relative to its corner, the outline 2 units inside them.
    for (int k = 0; k < 2; ++k) {
        const auto& pin = def->pins[k];
        const bool base = GetPinName(*def, k) == "BASE";
        EXPECT_EQ(pin.x, base ? 0 : 5);
        EXPECT_EQ(pin.y, base ? 3 : 0);
    }
    EXPECT_EQ((std::vector<int>{def->macroBox[0], def->macroBox[1], def->macroBox[2], def->macroBox[3]}),
              (std::vector<int>{2, 2, 17, 14}));

    // The source: the stage gone, a part of AMP in its place, the cut wires kept outside.
    window->Activate();
    platform::Application::PumpMessages();
    const CircuitDocument& doc = *view->document;
    for (const char* gone : {"Q1", "RE", "CE"}) EXPECT_EQ(PartNamed(doc, gone), nullptr) << gone;
    const CircuitObject* macroPart = nullptr;
    for (const auto& o : doc.objects)
        if (o->def == def) macroPart = o.get();
    ASSERT_NE(macroPart, nullptr);
    EXPECT_EQ(macroPart->coords[0], 28);
    EXPECT_EQ(macroPart->coords[1], 13);
    EXPECT_EQ(const_cast<CircuitObject*>(macroPart)->FindAttr(ATTR_FILE)->value, "AMP.MAC");
    EXPECT_EQ(const_cast<CircuitObject*>(macroPart)->FindAttr(ATTR_PART)->value[0], 'X');
    const platform::Image drawn = view->Grab();
    EXPECT_TRUE(drawn.SavePng(PngPath("make_macro_source.png")));
    // The part is drawn as its box (2 units inside the boxed area) with a stub from each
    // pin to it: the base pin's from (28,16) to (30,16), the collector's from (33,13) to (33,15).
    auto colourAt = [&](int gx, int gy) {
        const platform::Point p = At(gx, gy);
        return drawn.Pixel(p.x, p.y);
    };
    const platform::Color pen = colourAt(30, 20), paper = colourAt(37, 29);
    EXPECT_NE(pen, paper);
    EXPECT_EQ(colourAt(29, 16), pen);
    EXPECT_EQ(colourAt(33, 14), pen);

    // The macro circuit: the stage, its pin labels, the model and the title.
    const std::string macroText = schematic_test::ReadAll(macroPath);
    EXPECT_NE(macroText.find(".MODEL QN NPN"), std::string::npos);
    EXPECT_NE(macroText.find("AMP Macro"), std::string::npos);
    EXPECT_NE(macroText.find("Text=BASE"), std::string::npos);
    EXPECT_NE(macroText.find("Text=COLL"), std::string::npos);
    EXPECT_NE(macroText.find("PART,Q1"), std::string::npos);

    // The same numbers through the macro.
    Save();
    ExpectSameRows(tranBefore, Run(0));
    ExpectSameRows(acBefore, Run(1));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    // Undo gives back the circuit as it was saved, byte for byte.
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), original);
}

// The amplifier's model written over two lines, the second continuing the first with
// "+": the macro's text area takes the statement whole, and the stage through the macro
// prints the numbers it printed before.
TEST_F(MakeMacro, AModelContinuedOnAPlusLineGoesIntoTheMacroWhole) {
    view->textArea.SetFocus();
    view->textArea.SetSel(0, -1);
    automation::SendText(view->textArea, ".MODEL QN NPN(IS=1e-14 BF=200 VAF=100 RB=10\r\n+ CJE=8p CJC=4p TF=0.4n TR=50n)\r\n");
    view->SetFocus();
    Save();
    const auto before = Run(0);
    ASSERT_FALSE(before.empty());
    Box(28, 13, 45, 27);
    const fs::path macroPath = folder / "samples" / "AMP.MAC";
    ASSERT_TRUE(MakeMacroNamed(macroPath.string()));
    EXPECT_NE(schematic_test::ReadAll(macroPath).find("+ CJE=8p CJC=4p TF=0.4n TR=50n)"), std::string::npos);
    window->Activate();
    platform::Application::PumpMessages();
    Save();
    ExpectSameRows(before, Run(0));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// A box whose left edge cuts the ground under the bias divider (its body reaches into the
// box, its pin lies outside, on the divider's foot): the ground stays on the divider, and
// the circuit runs through the macro with the numbers it gave before.
TEST_F(MakeMacro, AGroundCutByTheBoxEdgeKeepsItsConnection) {
    const auto before = Run(0);
    ASSERT_FALSE(before.empty());
    Box(27, 13, 45, 27);
    const fs::path macroPath = folder / "samples" / "CUT.MAC";
    ASSERT_TRUE(MakeMacroNamed(macroPath.string()));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const ComponentDef* def = FindComponentByName("CUT", nullptr, false);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->PinCount(), 2);
    window->Activate();
    platform::Application::PumpMessages();
    Save();
    ExpectSameRows(before, Run(0));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// Names and boxes the command refuses, each with its message, leaving the file as it was.
TEST_F(MakeMacro, RefusedNamesAndBoxesChangeNothing) {
    const std::string original = Save();
    struct Case {
        const char* what;
        int box[4];
        std::string file;
        const char* message;
    } cases[] = {
        {"text extension", {28, 13, 45, 27}, (folder / "samples" / "AMP.TXT").string(), "12517"},
        {"the circuit's own file", {28, 13, 45, 27}, (folder / "samples" / "bjt_amplifier.cir").string(), "12516"},
        {"box too small for its pins", {24, 12, 28, 20}, (folder / "samples" / "TINY.MAC").string(), "12505"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reports.texts.clear();
        Box(c.box[0], c.box[1], c.box[2], c.box[3]);
        ASSERT_TRUE(MakeMacroNamed(c.file));
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0].rfind(c.message, 0), 0u) << reports.texts[0];
        EXPECT_EQ(Save(), original);
        EXPECT_FALSE(fs::exists(folder / "samples" / "TINY.MAC"));
    }
    EXPECT_EQ(FindComponentByName("TINY", nullptr, false), nullptr);
}

// A name a library already holds asks first; No leaves everything as it was.
TEST_F(MakeMacro, AnsweringNoToOverwritingAComponentChangesNothing) {
    const std::string original = Save();
    reports.answer = kButtonNo;
    Box(28, 13, 45, 27);
    ASSERT_TRUE(MakeMacroNamed((folder / "samples" / "Resistor.MAC").string()));
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("12502", 0), 0u) << reports.texts[0];
    EXPECT_EQ(Save(), original);
    EXPECT_FALSE(fs::exists(folder / "samples" / "Resistor.MAC"));
}


// The base node carries two labels, "IN" and "INPUT": Make Macro asks which names the
// pin with both in the Select a Pin Name list, the first chosen. Picking "INPUT" with the
// keyboard names the pin so; Cancel leaves it to be numbered.
class MakeMacroTwoLabels : public MakeMacro {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        fs::copy(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples", fs::copy_options::recursive);
        const fs::path file = folder / "samples" / "bjt_amplifier.cir";
        std::string text = schematic_test::ReadAll(file);
        auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        // The source's own "IN" label is renamed so only the base node carries that name.
        replace("Text=IN\nGrid=15,16", "Text=SRC\nGrid=15,16");
        replace("Text=BASE\nGrid=26,13", "Text=IN\nGrid=26,13\n\n[Grid Text]\nText=INPUT\nGrid=26,16");
        {
            std::ofstream out(file, std::ios::binary);
            out << text;
        }
        window = OpenWithFileOpen(file);
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<CCirDraw*>(window->draw);
        ASSERT_NE(view, nullptr);
        SelectMode();
    }
    // Ctrl+M with the macro file typed in, then the pin name dialog answered by the
    // script; the names it listed.
    std::vector<std::string> MakeMacroChoosing(const std::string& file, const std::function<void(platform::Dialog&)>& answer) {
        std::vector<std::string> listed;
        automation::QueueModalScript([&](platform::Dialog& d) {
            EXPECT_EQ(d.Template().id, kCmdMakeMacroMenu);
            d.SetItemText(10, file);
            automation::ClickItem(d, 1);
            return 1;
        });
        automation::QueueModalScript([&](platform::Dialog& d) {
            EXPECT_EQ(d.Template().id, 17226);
            EXPECT_EQ(d.Text(), "Select a Pin Name");
            for (int i = 0; i < d.ItemCount(100); ++i) listed.push_back(d.ItemString(100, i));
            EXPECT_EQ(d.CurSel(100), 0);
            answer(d);
            return 2;
        });
        automation::SendKey(*view, 'M', platform::kCtrlDown);
        platform::Application::PumpMessages();
        EXPECT_EQ(automation::PendingAnswers(), 0);
        return listed;
    }
    std::vector<std::string> PinNames(const char* component) {
        const ComponentDef* def = FindComponentByName(component, nullptr, false);
        EXPECT_NE(def, nullptr);
        std::vector<std::string> names;
        for (int k = 0; def && k < def->PinCount(); ++k) names.push_back(GetPinName(*def, k));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MakeMacroTwoLabels, ThePinNameIsChosenFromBothLabels) {
    Box(28, 13, 45, 27);
    const auto listed = MakeMacroChoosing((folder / "samples" / "STAGE.MAC").string(), [](platform::Dialog& d) {
        automation::SendKeyToItem(d, 100, platform::key::kDown);
        EXPECT_EQ(d.CurSel(100), 1);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("make_macro_pin_name.png")));
        automation::ClickItem(d, 1);
    });
    EXPECT_EQ(listed, (std::vector<std::string>{"IN", "INPUT"}));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(PinNames("STAGE"), (std::vector<std::string>{"COLL", "INPUT"}));
    EXPECT_NE(schematic_test::ReadAll(folder / "samples" / "STAGE.MAC").find("Text=INPUT"), std::string::npos);
}

TEST_F(MakeMacroTwoLabels, CancellingThePinNameNumbersThePin) {
    Box(28, 13, 45, 27);
    const auto listed = MakeMacroChoosing((folder / "samples" / "STAGE2.MAC").string(),
                                          [](platform::Dialog& d) { automation::ClickItem(d, 2); });
    EXPECT_EQ(listed, (std::vector<std::string>{"IN", "INPUT"}));
    EXPECT_EQ(PinNames("STAGE2"), (std::vector<std::string>{"COLL", "Pin1"}));
}

}  // namespace
