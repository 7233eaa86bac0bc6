// The place of a compile error inside a macro, as a user meets it: a schematic with a
// macro part is opened with File/Open and analysed from the Analysis menu; the compile
// fails in the macro's file, the error is reported and the macro's schematic opens in a
// window with the faulty part selected on its page, or the faulty statement line selected
// in its text area.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "circuit/document_files.h"
#include "libraries/component_types.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "schematic/schematic_view.h"
#include "schematic_drawing.h"
#include "schematic_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace compile_error_place {

constexpr int kCmdOpen = 57601;
constexpr int kCmdTransientAnalysis = 17600;

using schematic_test::Place;

// The macro: IN -R1- OUT on page 1, and on its second page R2 from OUT to ground with the
// value of the case; the statements of its text area are the case's.
void SaveMacro(const fs::path& path, const char* r2Value, const char* text) {
    CircuitDocument doc;
    doc.pages.resize(2);
    doc.pages[0].name = "Page 1";
    doc.pages[1].name = "Page 2";
    Place(doc, "Resistor", 10, 10, "R1", "1k");  // (10,10) (16,10)
    doc.AddGridText("IN", 10, 10);
    doc.AddGridText("OUT", 16, 10);
    Place(doc, "Resistor", 16, 10, "R2", r2Value, 1);  // (16,10) (22,10)
    Place(doc, "Ground", 22, 10, nullptr, nullptr, 1);
    doc.AddGridText("OUT", 16, 10, 1);
    doc.text = text;
    ASSERT_EQ(SaveCircuitDocument(doc, path.string()), 0);
}

// V1 on IN, the macro X1 from IN to OUT, RL from OUT to ground.
void SaveMainCircuit(const fs::path& path) {
    CircuitDocument doc;
    Place(doc, "Voltage Source", 10, 10, "V1", "DC 1");  // (10,10) (10,16)
    Place(doc, "Ground", 10, 16, nullptr);
    doc.AddWire(10, 10, 20, 10);
    doc.AddGridText("IN", 10, 10);
    auto def = std::make_unique<ComponentDef>();
    def->name = "DIVMAC";
    def->type = CT_MACRO;
    SetPinCount(*def, 2);
    SetPinName(*def, 0, 'a', "IN");
    SetPinName(*def, 1, 'a', "OUT");
    def->pins[1].x = 6;
    doc.localDefinitions.push_back(std::move(def));
    CircuitObject& x = doc.AddPart(doc.localDefinitions.back().get(), 20, 10);  // (20,10) (26,10)
    x.SetAttr(ATTR_PART, "X1");
    x.SetAttr(ATTR_FILE, "DIVMAC");
    Place(doc, "Resistor", 26, 10, "RL", "10k");  // (26,10) (32,10)
    Place(doc, "Ground", 32, 10, nullptr);
    doc.AddGridText("OUT", 26, 10);
    ASSERT_EQ(SaveCircuitDocument(doc, path.string()), 0);
}

struct CompileErrorPlace : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7errplace");
        frame.Show(true);
    }
    // The schematic window of the file, or null.
    CCirDraw* WindowOf(const fs::path& path) {
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* mdi = dynamic_cast<CMDIFrame*>(child))
                if (auto* view = dynamic_cast<CCirDraw*>(mdi->draw); view && view->document->path == path.string())
                    return view;
        return nullptr;
    }
};


TEST_F(CompileErrorPlace, AnErrorInAMacroOpensTheMacrosSchematicAtThePlace) {
    struct Case {
        const char* name;
        const char* r2Value;
        const char* text;
        const char* selectedPart;   // the part selected on the macro's page 2, or null
        const char* selectedLine;   // the text area's selection, or null
    };
    const Case cases[] = {
        {"a part's value", "1k)", "", "R2", nullptr},
        {"a statement of the text area", "1k", "* divider\n.DEFINE\n", nullptr, ".DEFINE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path macroPath = folder / "DIVMAC.MAC";
        const fs::path mainPath = folder / "divider.cir";
        SaveMacro(macroPath, c.r2Value, c.text);
        SaveMainCircuit(mainPath);
        reports.texts.clear();

        automation::QueueFileDialogAnswer({mainPath.string()});
        ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
        platform::Application::PumpMessages();
        CCirDraw* main = WindowOf(mainPath);
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(WindowOf(macroPath), nullptr);

        EXPECT_TRUE(frame.ExecuteCommand(kCmdTransientAnalysis));
        platform::Application::PumpMessages();
        EXPECT_FALSE(reports.texts.empty());

        CCirDraw* macro = WindowOf(macroPath);
        ASSERT_NE(macro, nullptr);
        EXPECT_EQ(dynamic_cast<CMDIFrame*>(frame.ActiveChild()), macro->frame);
        if (c.selectedPart) {
            int selected = 0;
            for (const auto& o : macro->document->objects) {
                if (!(o->state & 1)) continue;
                ++selected;
                EXPECT_EQ(o->FindAttr(ATTR_PART)->value, c.selectedPart);
                EXPECT_EQ(macro->panePage[macro->GetActivePane()], o->page);
                EXPECT_EQ(o->page, 1);
            }
            EXPECT_EQ(selected, 1);
        }
        if (c.selectedLine) {
            EXPECT_TRUE(macro->IsTextPane(macro->GetActivePane()));
            int start = 0, end = 0;
            macro->textArea.GetSel(start, end);
            const std::string text = macro->textArea.GetText();
            std::string selected = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
            while (!selected.empty() && (selected.back() == '\n' || selected.back() == '\r')) selected.pop_back();
            EXPECT_EQ(selected, c.selectedLine);
        }
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        platform::Application::PumpMessages();
    }
}

}  // namespace compile_error_place
