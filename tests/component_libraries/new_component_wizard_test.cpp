// The New Component wizard from the Component Editor's Wizard button: a Subckt whose file
// holds its subcircuit takes its pins from the .SUBCKT line and, with the shipped template
// on the same shape, that template's pin positions; the palette and display choices reach
// its flags; a Battery skips the File and Assign pages both ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/component_editor_link.h"
#include "foundation/message_codes.h"
#include "libraries/component_types.h"
#include "library_editors/components/component_editor.h"
#include "editor_tree.h"
#include "library_editors/components/new_component_wizard.h"
#include "libraries/shape.h"
#include "netlist/library_index.h"
#include "platform/automation.h"
#include "platform/property_sheet.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using Sheet = platform::PropertySheet;

namespace new_component_wizard {

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class NewComponentWizardRoad : public SchematicFrame {
protected:
    void SetUp() override {
        OpenSchematicFrame("ob7newcomp");
        InstallComponentEditorCommands(frame);
        frame.Show(true);
    }
    // The editor on the group, the wizard run by the script, then Save.
    void RunWizard(const std::function<void(Sheet&)>& script) {
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto& editor = dynamic_cast<CComponentEditorDlg&>(d);
            editor.SelectTreeItem(kCeTree, FindTreeItemStartingWith(editor, "Subcircuits"));
            automation::QueueModalScript([&](platform::Dialog& s) {
                script(dynamic_cast<Sheet&>(s));
                return 2;
            });
            automation::ClickItem(editor, kCeAddPartWizard);
            reports.answer = kButtonYes;
            automation::ClickItem(editor, kCeClose);
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdComponentEditor));
        reports.answer = 1;
    }
    static void Next(Sheet& s) { automation::ClickItem(s, Sheet::kNext); }
    static void Pick(platform::Dialog& page, int list, const std::string& text) {
        const int row = page.FindStringExact(list, text);
        EXPECT_GE(row, 0) << text;
        page.SetCurSel(list, row);
    }
};

TEST_F(NewComponentWizardRoad, SubcktFromItsFileOnTheTemplateShape) {
    // Outside the library folder (the program folder here), so it is named by its path.
    fs::create_directories(folder / "parts");
    const fs::path lib = folder / "parts" / "mysub.lib";
    std::ofstream(lib) << ".SUBCKT MYSUB VCC OUT IN- IN+ VEE\nR1 IN+ IN- 1MEG\n.ENDS MYSUB\n";
    const std::string shippedBefore = Bytes(folder / "NOM.LIB");
    RunWizard([&](Sheet& s) {
        const char* names[] = {"name", "definition", "file", "shape", "memo", "palette", "display", "assign", "finish"};
        int shot = 0;
        auto picture = [&] { EXPECT_TRUE(s.Grab().SavePng(PngPath(std::string("new_component_") + names[shot++] + ".png"))); };
        // An empty name is refused.
        Next(s);
        EXPECT_EQ(s.ActiveIndex(), 0);
        s.Page(0)->SetItemText(kNwName, "MYSUB");
        picture();
        Next(s);
        Pick(*s.Page(1), kNwDefinition, "Subckt");
        picture();
        Next(s);
        ASSERT_EQ(s.ActiveIndex(), 2);
        s.Page(2)->SetItemText(kNwFile, lib.string());
        automation::ClickItem(*s.Page(2), kNwCopy);  // not copied
        picture();
        Next(s);
        ASSERT_EQ(s.ActiveIndex(), 3);
        // The template's shape is the only one offered, and chosen.
        EXPECT_EQ(s.Page(3)->RowCount(kNwShapes), 1);
        EXPECT_EQ(s.Page(3)->CellText(kNwShapes, 0, 1), "OPAMP5");
        picture();
        Next(s);
        s.Page(4)->SetItemText(kNwMemo, "My subcircuit");
        picture();
        Next(s);
        s.Page(5)->SetCurSel(kNwPalette, 3);
        picture();
        Next(s);
        automation::ClickItem(*s.Page(6), kNwPinNames);
        picture();
        Next(s);
        ASSERT_EQ(s.ActiveIndex(), 7);
        automation::ClickItem(*s.Page(7), kNwAssign);
        picture();
        Next(s);
        ASSERT_EQ(s.ActiveIndex(), 8);
        picture();
        automation::ClickItem(s, Sheet::kFinish);
    });
    ASSERT_EQ(reports.texts.size(), 2u);  // the empty name, then "Save changes?"
    EXPECT_EQ(reports.texts[0].rfind("12617: ", 0), 0u) << reports.texts[0];
    const ComponentDef* d = FindComponentByName("MYSUB", nullptr, true);
    const ComponentDef* t = FindComponentByName("OPAMP5", nullptr, true);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(d->type, CT_SUBCKT);
    EXPECT_EQ(d->shape, t->shape);
    EXPECT_EQ(d->pins, t->pins);  // the template's positions for the same names
    EXPECT_EQ(d->memo, "My subcircuit");
    EXPECT_EQ(d->mask & CM_PALETTE, 3);
    EXPECT_EQ(d->mask & (CM_SHOW_PART | CM_SHOW_PIN_NAMES | CM_ASSIGN_NAME),
              CM_SHOW_PART | CM_SHOW_PIN_NAMES | CM_ASSIGN_NAME);
    EXPECT_EQ(d->group, t->group);
    // Not copied, the file is named in the default model library as it was given: in the
    // user's copy of it, the program folder's file is left alone.
    const std::string text = Bytes(folder / "user" / "ob7" / "NOM.LIB");
    EXPECT_NE(text.find(".lib \"" + lib.string() + "\""), std::string::npos) << text;
    EXPECT_EQ(text.rfind(shippedBefore, 0), 0u);
    EXPECT_EQ(Bytes(folder / "NOM.LIB"), shippedBefore);
    std::string named = "NOM.LIB";
    ASSERT_EQ(NormalizeLibraryName(named), 0);
    EXPECT_EQ(fs::path(named), folder / "user" / "ob7" / "NOM.LIB");
}

// The File page reads the pins off the subcircuit's .SUBCKT line as the simulator binds
// its nodes: names such as IN+ and V- whole, commas between them, continuation lines with
// comment lines and ';' or '$' comments among them, up to PARAMS: or OPTIONAL:. A file
// without the subcircuit keeps the page with its message.
TEST_F(NewComponentWizardRoad, SubcktPinsFromItsLineAsTheSimulatorReadsIt) {
    const fs::path lib = folder / "headers.lib";
    std::ofstream(lib) << ".SUBCKT PLAIN IN+ IN- V+ V- OUT PARAMS: GAIN=2\n.ENDS\n"
                          ".subckt commas in+,in-,v+,v-,out\n.ends\n"
                          ".SUBCKT SPLIT IN+ IN- ; inputs, then the supplies\n"
                          "* supplies\n"
                          "+ V+ V-\n"
                          "+ OUT OPTIONAL: DPWR=$G_DPWR\n.ENDS\n"
                          ".SUBCKT DOLLAR IN+ IN- V+ V- OUT $ five pins\n.ENDS\n";
    const std::vector<std::string> amp{"IN+", "IN-", "V+", "V-", "OUT"};
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"PLAIN", amp}, {"COMMAS", amp}, {"SPLIT", amp}, {"DOLLAR", amp}};
    for (const auto& [name, pins] : cases) {
        RunWizard([&](Sheet& s) {
            s.Page(0)->SetItemText(kNwName, name);
            Next(s);
            Pick(*s.Page(1), kNwDefinition, "Subckt");
            Next(s);
            s.Page(2)->SetItemText(kNwFile, lib.string());
            for (int page = 3; page <= 8; ++page) {
                Next(s);
                EXPECT_EQ(s.ActiveIndex(), page) << name;
            }
            automation::ClickItem(s, Sheet::kFinish);
        });
        const ComponentDef* d = FindComponentByName(name, nullptr, true);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->type, CT_SUBCKT);
        std::vector<std::string> got;
        for (int i = 0; i < d->PinCount(); ++i) got.push_back(GetPinName(*d, i));
        EXPECT_EQ(got, pins) << name;
    }
    reports.texts.clear();
    RunWizard([&](Sheet& s) {
        s.Page(0)->SetItemText(kNwName, "ABSENT");
        Next(s);
        Pick(*s.Page(1), kNwDefinition, "Subckt");
        Next(s);
        s.Page(2)->SetItemText(kNwFile, lib.string());
        Next(s);
        EXPECT_EQ(s.ActiveIndex(), 2);
    });
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.front().find("Subckt ABSENT not found in " + lib.string() + "."), std::string::npos)
        << reports.texts.front();
    EXPECT_EQ(FindComponentByName("ABSENT", nullptr, true), nullptr);
}

TEST_F(NewComponentWizardRoad, BatterySkipsFileAndAssignPages) {
    RunWizard([&](Sheet& s) {
        s.Page(0)->SetItemText(kNwName, "CELL9");
        Next(s);
        Pick(*s.Page(1), kNwDefinition, "Battery");
        Next(s);
        EXPECT_EQ(s.ActiveIndex(), 3);  // Shape
        automation::ClickItem(s, Sheet::kBack);
        EXPECT_EQ(s.ActiveIndex(), 1);
        Next(s);
        for (int page : {4, 5, 6, 8}) {
            Next(s);
            EXPECT_EQ(s.ActiveIndex(), page);
        }
        automation::ClickItem(s, Sheet::kBack);
        EXPECT_EQ(s.ActiveIndex(), 6);
        Next(s);
        automation::ClickItem(s, Sheet::kFinish);
    });
    const ComponentDef* d = FindComponentByName("CELL9", nullptr, true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, CT_BATTERY);
    EXPECT_EQ(d->PinCount(), 2);
    EXPECT_EQ(d->shapeName, FindComponentByName("Battery", nullptr, true)->shapeName);
}

}  // namespace new_component_wizard
