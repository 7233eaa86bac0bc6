// The Component Import wizard from the Component Editor's Import button: a vendor library
// whose op-amp and transistor subcircuits carry the pin names of the shipped templates,
// and one that matches none; the suffix pass; the dry run's report; Finish adds the
// components, copies the file into the library folder and names it in the default model
// library. Also the scan and the suffix pass on their own, on the cases that matter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "app/component_editor_link.h"
#include "foundation/message_codes.h"
#include "foundation/paths.h"
#include "libraries/component_types.h"
#include "library_editors/components/component_editor.h"
#include "editor_tree.h"
#include "library_editors/components/component_info.h"
#include "libraries/import_scan.h"
#include "library_editors/components/import_wizard.h"
#include "libraries/shape.h"
#include "netlist/library_index.h"
#include "netlist/subckt_library_scan.h"
#include "platform/automation.h"
#include "platform/property_sheet.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace import_wizard {

// Binary mode keeps line ends as they are on disk, so the comparisons below are byte for byte. A
// file that can't be opened gives an empty string and shows up as a failed comparison.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Each subcircuit stands for a case. AMP1 and AMP2 have the same five pin names in a different
// order, and AMP2 spreads them over a continuation line and ends with a bare .ENDS. AMPCORE is
// called by AMP2, so it is counted by the suffix pass but gets no component. Q2X carries the pins
// of a transistor, and ODD matches no template.
constexpr const char* kVendorLibrary =
    "* Vendor parts\n"
    ".SUBCKT AMP1 IN+ IN- VEE OUT VCC\n"
    "RIN IN+ IN- 1MEG\n"
    "EGAIN 6 0 IN+ IN- 1E5\n"
    "ROUT 6 OUT 75\n"
    ".ENDS AMP1\n"
    ".SUBCKT AMP2 VCC VEE OUT\n"
    "+ IN- IN+ PARAMS: GAIN=2\n"
    "XCORE IN+ IN- VEE OUT VCC AMPCORE\n"
    ".ENDS\n"
    ".SUBCKT AMPCORE A B C D E\n"
    "R1 A B 1K\n"
    ".ENDS AMPCORE\n"
    ".SUBCKT Q2X C B E\n"
    "Q1 C B E QN\n"
    ".MODEL QN NPN(BF=200)\n"
    ".ENDS Q2X\n"
    ".SUBCKT ODD P1 P2\n"
    "R1 P1 P2 1K\n"
    ".ENDS ODD\n";

// The suffix page and the import page both show their results in a list with this id, so one
// reader serves both. It reads the rows as they stand at the moment of the call.
std::vector<std::string> Status(platform::Dialog& page) {
    std::vector<std::string> lines;
    for (int i = 0; i < page.ItemCount(kIwStatus); ++i) lines.push_back(page.ItemString(kIwStatus, i));
    return lines;
}

class ImportWizardRoad : public SchematicFrame {
protected:
    // The editor's commands are installed on the opened frame here, before a test runs
    // kCmdComponentEditor on it.
    void SetUp() override {
        OpenSchematicFrame("ob7import");
        InstallComponentEditorCommands(frame);
        frame.Show(true);
    }
};

// The modal scripts nest: each is queued before the action that opens its dialog, and runs while
// that dialog is up. They capture locals by reference, which is sound because ExecuteCommand
// returns after the editor has closed. Texts gathered inside the dialogs are compared afterwards.
TEST_F(ImportWizardRoad, SuffixDryRunFinishCopyAndReference) {
    const fs::path source = folder / "vendor" / "vendor.lib";
    fs::create_directories(source.parent_path());
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the wizard reads it.
    std::ofstream(source, std::ios::binary) << kVendorLibrary;
    std::vector<std::string> suffixStatus, again, dryRun;
    automation::QueueModalScript([&](platform::Dialog& d) {
        // A cast to a reference throws if some other dialog came up, so the script can't go on
        // against the wrong window.
        auto& editor = dynamic_cast<CComponentEditorDlg&>(d);
        // The group of the templates.
        const int group = FindTreeItemStartingWith(editor, "Subcircuits");
        // The search returns 0 when no item matches.
        EXPECT_NE(group, 0);
        editor.SelectTreeItem(kCeTree, group);
        EXPECT_TRUE(editor.IsItemEnabled(kCeImportWizard));
        // Queued ahead of the click on the Import button, because that click runs the whole wizard
        // before it returns.
        automation::QueueModalScript([&](platform::Dialog& s) {
            auto& sheet = dynamic_cast<platform::PropertySheet&>(s);
            platform::PropertyPage& file = *sheet.Page(0);
            // No name: the page stays with its message.
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            // The refused step also leaves a report, which is checked as the first of
            // reports.texts once the editor has closed.
            EXPECT_EQ(sheet.ActiveIndex(), 0);
            file.SetItemText(kIwFile, source.string());
            EXPECT_TRUE(sheet.Grab().SavePng(PngPath("import_wizard_file.png")));
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            EXPECT_EQ(sheet.ActiveIndex(), 1);
            platform::PropertyPage& suffix = *sheet.Page(1);
            suffix.SetItemText(kIwSuffix, "_V");
            automation::ClickItem(suffix, kIwAppend);
            suffixStatus = Status(suffix);
            // A second press must find the suffix already on the names. The page then shows two
            // lines, not four, so each pass replaces the earlier status.
            automation::ClickItem(suffix, kIwAppend);
            again = Status(suffix);
            EXPECT_TRUE(sheet.Grab().SavePng(PngPath("import_wizard_suffix.png")));
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            EXPECT_EQ(sheet.ActiveIndex(), 2);
            // Read before Finish is pressed, so these lines are the forecast and not a result.
            dryRun = Status(*sheet.Page(2));
            EXPECT_TRUE(sheet.Grab().SavePng(PngPath("import_wizard_import.png")));
            automation::ClickItem(sheet, platform::PropertySheet::kFinish);
            return 1;
        });
        automation::ClickItem(editor, kCeImportWizard);
        // The group is looked up again by prefix because the count in its text changes with the
        // import.
        EXPECT_NE(editor.TreeItemText(kCeTree, FindTreeItemStartingWith(editor, "Subcircuits")).find("(6)"), std::string::npos);
        // Info shows the library text of the selected subcircuit, its first line chosen.
        std::function<int(int)> amp = [&](int parent) {
            for (int item : editor.TreeChildren(kCeTree, parent)) {
                if (editor.TreeItemText(kCeTree, item) == "AMP2_V") return item;
                if (int f = amp(item)) return f;
            }
            return 0;
        };
        editor.SelectTreeItem(kCeTree, amp(0));
        automation::ClickItem(editor, kCeInfo);
        // The Info window doesn't block: the script runs on while it is open, and InfoWindow
        // points to it until it closes.
        EXPECT_NE(InfoWindow, nullptr);
        if (InfoWindow) {
            EXPECT_TRUE(InfoWindow->Grab().SavePng(PngPath("component_info.png")));
            // The caption names the vendor's own file, the one given to the wizard, and not the
            // copy in the user's folder.
            EXPECT_EQ(InfoWindow->caption, "Info: " + source.string());
            // The searched text spans a line break, so the header and its continuation line must
            // appear as they stand in the file.
            EXPECT_NE(InfoWindow->ItemText(kInfoText).find(".SUBCKT AMP2_V VCC VEE OUT\n+ IN- IN+ PARAMS: GAIN=2"), std::string::npos);
            // From the first line start within the bytes shown before the definition.
            EXPECT_EQ(InfoWindow->ItemText(kInfoText).rfind(".SUBCKT AMP1_V IN+", 0), 0u);
            // Its Close button ends it.
            automation::ClickItem(*InfoWindow, kInfoClose);
            // Messages are pumped after the click and before the pointer is tested, so that the
            // closing can run to its end.
            platform::Application::PumpMessages();
        }
        EXPECT_EQ(InfoWindow, nullptr);
        // Answers the question about saving changes when the editor closes. With Yes the new
        // components stay in the library, where the checks after the dialog look them up.
        reports.answer = kButtonYes;
        automation::ClickItem(editor, kCeClose);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdComponentEditor));
    reports.answer = 1;
    ASSERT_EQ(reports.texts.size(), 2u) << reports.texts.front();  // no file name; save changes
    EXPECT_EQ(reports.texts[0].rfind("13025: ", 0), 0u) << reports.texts[0];

    // Five subcircuits, because AMPCORE is renamed too. The dry run counts four, as it leaves out
    // the one that AMP2 calls.
    EXPECT_EQ(suffixStatus, (std::vector<std::string>{"Library vendor.lib contains 5 Subckts.", "5 suffixes appended."}));
    EXPECT_EQ(again, (std::vector<std::string>{"Library vendor.lib contains 5 Subckts.", "0 suffixes appended."}));
    const std::string text = Bytes(source);
    EXPECT_NE(text.find(".SUBCKT AMP1_V IN+"), std::string::npos);
    EXPECT_NE(text.find(".ENDS AMP1_V\n"), std::string::npos);
    // The call has to take the suffix along with the definition, or AMP2_V would call a name that
    // the library no longer defines.
    EXPECT_NE(text.find("XCORE IN+ IN- VEE OUT VCC AMPCORE_V\n"), std::string::npos);
    EXPECT_NE(text.find(".SUBCKT AMP2_V VCC VEE OUT\n+ IN- IN+ PARAMS: GAIN=2\n"), std::string::npos);

    // AMP1 lists its pins as IN+ IN- VEE OUT VCC and AMP2 as VCC VEE OUT IN- IN+, yet both get
    // OPAMP5: the match goes by the pin names, not by their order. ODD falls back to the generic
    // component and is marked as needing work.
    EXPECT_EQ(dryRun, (std::vector<std::string>{
                          " Added AMP1_V using OPAMP5", " Added AMP2_V using OPAMP5", " Added Q2X_V using NPN3",
                          " Added ODD_V using Generic Component [Needs Work]", "",
                          "Library vendor.lib contains 4 Subckt(s).",
                          "4 component(s) have been added to Demo.cmp.", "0 parts are already in the library.",
                          "0 component(s) have been skipped."}));

    // The components, as the saved library holds them.
    const ComponentDef* opamp = FindComponentByName("OPAMP5", nullptr, true);
    ASSERT_NE(opamp, nullptr);
    for (const char* name : {"AMP1_V", "AMP2_V"}) {
        const ComponentDef* d = FindComponentByName(name, nullptr, true);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->type, CT_SUBCKT);
        // Shape, pins, mask and group come from the matched template, while the memo stays empty.
        // The pins compare equal for AMP2_V as well, though its header lists them in another
        // order.
        EXPECT_EQ(d->shape, opamp->shape);
        EXPECT_EQ(d->pins, opamp->pins);
        EXPECT_EQ(d->mask, opamp->mask);
        EXPECT_EQ(d->group, opamp->group);
        EXPECT_TRUE(d->memo.empty());
    }
    const ComponentDef* q = FindComponentByName("Q2X_V", nullptr, true);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->shapeName, "NPN");
    const ComponentDef* odd = FindComponentByName("ODD_V", nullptr, true);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->type, CT_SUBCKT);
    // Compares addresses: the component must point to the shared default shape itself.
    EXPECT_EQ(odd->shape, &DefaultShape());
    ASSERT_EQ(odd->PinCount(), 2);
    EXPECT_EQ(GetPinName(*odd, 1), "P2");
    // Generic pins are stacked two units apart, pin i at y = 2i, so the second pin lies at 2.
    EXPECT_EQ(odd->pins[1].y, 2);
    // AMP2 calls AMPCORE, so it counts as an inner part and gets no component of its own.
    EXPECT_EQ(FindComponentByName("AMPCORE_V", nullptr, true), nullptr);

    // The file copied, named once in the default model library. The library folder is the
    // program folder here, which the program does not write: the copy is the user's.
    EXPECT_FALSE(fs::exists(folder / "vendor.lib"));
    std::string copied = "vendor.lib";
    // The call replaces the bare name with the path where the library is found, and returns 0 on
    // success. The checks below rely on the changed string.
    ASSERT_EQ(NormalizeLibraryName(copied), 0);
    EXPECT_EQ(fs::path(copied).parent_path(), fs::path(UserFolder()));
    // The copy equals the source after the suffix pass, so it holds the renamed subcircuits.
    EXPECT_EQ(Bytes(copied), text);
    std::string nom = "NOM.LIB";
    NormalizeLibraryName(nom);
    const std::string nomText = Bytes(nom);
    EXPECT_NE(nomText.find(".lib \"vendor.lib\"\n"), std::string::npos) << nomText;
    // Adding the same name again must leave the file unchanged, or repeated imports would pile up
    // .lib lines.
    AddLibraryToNomLib("vendor.lib");
    EXPECT_EQ(Bytes(nom), nomText);

    // A deck that names no library finds the imported subcircuit through the default
    // model library: gain 1e5 on 1 mV, 75 ohms into 1k.
    const fs::path deck = folder / "amp.cir";
    // Nodes bind by position to IN+ IN- VEE OUT VCC, so the fourth node of X1 is the output and
    // the others except IN are grounded. The first line of the deck is its title.
    std::ofstream(deck) << "Imported amplifier\nV1 IN 0 1m\nX1 IN 0 0 OUT 0 AMP1_V\nRL OUT 0 1k\n"
                           ".TRAN 1n 10n\n.PRINT TRAN V(OUT)\n.END\n";
    TextCircuitAnalysis run;
    ASSERT_EQ(OpenDeckFile(run, deck.string()), 0);
    ASSERT_EQ(run.RunAnalysis(0), 0) << (reports.texts.empty() ? std::string() : reports.texts.back());
    AnalysisPlot& plot = run.LastRun()->plot;
    bool found = false;
    for (size_t c = 0; c < plot.curves.size(); ++c)
        if (plot.curves[c].text[kAxisY] == "V(OUT)") {
            // Takes the last point of the run. The circuit has no storage elements, so the value
            // is the settled one.
            const int n = plot.RunPointCount(static_cast<int>(c), 0);
            // 1e5 times 1 mV gives 100 V behind 75 ohms. Into 1k that divides to 100 * 1000 /
            // 1075, about 93.023 V. RIN lies across the ideal source and has no effect.
            EXPECT_NEAR(plot.RunPointValue(static_cast<int>(c), 0, n - 1, kAxisY), 1e5 * 1e-3 * 1000 / 1075, 1e-3);
            found = true;
        }
    // Without this flag the test would pass when no curve is named V(OUT), since the loop would
    // then compare nothing.
    EXPECT_TRUE(found);
}

// Two templates with the pins of a subcircuit on different shapes: the dry run asks which
// one (with "Unknown" first, the subcircuit's text in the Info window), Finish uses the
// choice.
TEST_F(ImportWizardRoad, TheUserChoosesAmongTemplatesOfDifferentShapes) {
    // The header has the pin names of OPAMP5, so that template and its copy both fit.
    const fs::path source = folder / "choice.lib";
    std::ofstream(source, std::ios::binary) << ".SUBCKT AMPX IN+ IN- VEE OUT VCC\nR1 IN+ OUT 1K\n.ENDS\n";
    std::vector<std::string> rows;
    // The steps sit in a lambda without a return value because the ASSERT macros return void,
    // which a modal script that returns a number can't do. A failed ASSERT leaves this lambda, and
    // the outer script still closes the editor.
    auto script = [&](CComponentEditorDlg& editor) {
        std::function<int(int, const std::string&)> find = [&](int parent, const std::string& text) {
            for (int item : editor.TreeChildren(kCeTree, parent)) {
                if (editor.TreeItemText(kCeTree, item).rfind(text, 0) == 0) return item;
                if (int f = find(item, text)) return f;
            }
            return 0;
        };
        // A second op-amp template: the five-pin op-amp copied onto another shape.
        editor.SelectTreeItem(kCeTree, find(0, "OPAMP5"));
        automation::ClickItem(editor, kCeCopy);
        automation::ClickItem(editor, kCePaste);
        // Pasting leaves the new component selected, which is how the test gets hold of it. The
        // editor picks its name, so the name is read from the component further down.
        ComponentDef* twin = editor.SelectedComponent();
        ASSERT_NE(twin, nullptr);
        const int shape = editor.FindStringExact(kCeShape, "NPN");
        ASSERT_GE(shape, 0);
        editor.SetCurSel(kCeShape, shape);
        // The selection is set from code, so the test sends the change notification itself to make
        // the editor apply the new shape to the twin.
        editor.OnControlNotify(kCeShape, platform::Notify::SelChange);
        ASSERT_EQ(twin->shapeName, "NPN");
        const std::string twinName = twin->name;
        editor.SelectTreeItem(kCeTree, find(0, "Subcircuits"));
        automation::QueueModalScript([&](platform::Dialog& s) {
            auto& sheet = dynamic_cast<platform::PropertySheet&>(s);
            sheet.Page(0)->SetItemText(kIwFile, source.string());
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            // Queued before the next click because the chooser opens while the wizard is on its
            // way to the import page, in the middle of that click.
            automation::QueueModalScript([&](platform::Dialog& c) {
                EXPECT_EQ(c.Text(), "Choose a Template for AMPX");
                for (int r = 0; r < c.RowCount(kIwTemplateList); ++r)
                    rows.push_back(c.CellText(kIwTemplateList, r, 0) + "/" + c.CellText(kIwTemplateList, r, 1));
                EXPECT_NE(InfoWindow, nullptr);
                if (InfoWindow) { EXPECT_NE(InfoWindow->ItemText(kInfoText).find(".SUBCKT AMPX"), std::string::npos); }
                EXPECT_TRUE(c.Grab().SavePng(PngPath("import_wizard_choose_template.png")));
                // Row 0 is "Unknown", row 1 OPAMP5 and row 2 the pasted twin. Taking the last one
                // shows that the choice counts, and not just the first template that fits.
                c.SetCurSel(kIwTemplateList, 2);
                automation::ClickItem(c, 1);
                return 1;
            });
            // The suffix page is passed without appending anything, so the component keeps the
            // name AMPX.
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            EXPECT_EQ(sheet.ActiveIndex(), 2);
            automation::ClickItem(sheet, platform::PropertySheet::kFinish);
            return 1;
        });
        automation::ClickItem(editor, kCeImportWizard);
        EXPECT_EQ(rows, (std::vector<std::string>{"Unknown/", "OPAMP5/Opamp", twinName + "/NPN"}));
        // Looked up while the editor is still open, because the changes are discarded when it
        // closes.
        ComponentDef* made = FindComponentByName("AMPX", nullptr, true);
        ASSERT_NE(made, nullptr);
        // OPAMP5 has the shape Opamp, so NPN can only come from the chosen twin.
        EXPECT_EQ(made->shapeName, "NPN");
        EXPECT_EQ(made->type, CT_SUBCKT);
    };
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& editor = dynamic_cast<CComponentEditorDlg&>(d);
        script(editor);
        // The chooser brought up the Info window, so it is closed before the editor. This also
        // runs when the script above stopped early.
        CloseInfoWindow();
        reports.answer = kButtonNo;
        automation::ClickItem(editor, kCeClose);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdComponentEditor));
    reports.answer = 1;
}

// Headers as vendors write them: pins split as the simulator binds the nodes (IN+ and V-
// whole, commas between them, continuation lines with comment lines and ';' or '$'
// comments among them), parameters after PARAMS: or OPTIONAL:, no pins, no name, and a
// last subcircuit without .ENDS. Each becomes a component with its pins in line order.
TEST_F(ImportWizardRoad, PinsAreTheNodesOfTheSubcktLine) {
    const fs::path source = folder / "headers.lib";
    // The first header is in lower case and must come out as AMPQ with pins such as IN+. The
    // .SUBCKT without a name yields no component, so seven header lines give six subcircuits. OPEN
    // has no .ENDS and is added all the same.
    std::ofstream(source, std::ios::binary) << "* Headers\n"
                                               ".subckt ampq in+ in- v+ v- out params: gain=2\n"
                                               "R1 IN+ OUT 1K\n"
                                               ".ENDS AMPQ\n"
                                               ".SUBCKT AMPC IN+,IN-,V+,V-,OUT\n"
                                               "R1 IN+ OUT 1K\n"
                                               ".ENDS\n"
                                               ".SUBCKT AMPS IN+ IN- ; inputs, then the supplies\n"
                                               "* supplies\n"
                                               "+ V+ V-\n"
                                               "+ OUT OPTIONAL: DPWR=$G_DPWR\n"
                                               "R1 IN+ OUT 1K\n"
                                               ".ENDS\n"
                                               ".SUBCKT AMPD IN+ IN- V+ V- OUT $ five pins\n"
                                               "R1 IN+ OUT 1K\n"
                                               ".ENDS\n"
                                               ".SUBCKT NOPINS\n"
                                               ".ENDS\n"
                                               ".SUBCKT\n"
                                               ".ENDS\n"
                                               ".SUBCKT OPEN A B\n"
                                               "R1 A B 1K\n";
    std::vector<std::string> dryRun;
    std::map<std::string, std::vector<std::string>> made;
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& editor = dynamic_cast<CComponentEditorDlg&>(d);
        editor.SelectTreeItem(kCeTree, FindTreeItemStartingWith(editor, "Subcircuits"));
        automation::QueueModalScript([&](platform::Dialog& s) {
            auto& sheet = dynamic_cast<platform::PropertySheet&>(s);
            sheet.Page(0)->SetItemText(kIwFile, source.string());
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            automation::ClickItem(sheet, platform::PropertySheet::kNext);
            EXPECT_EQ(sheet.ActiveIndex(), 2);
            dryRun = Status(*sheet.Page(2));
            automation::ClickItem(sheet, platform::PropertySheet::kFinish);
            return 1;
        });
        automation::ClickItem(editor, kCeImportWizard);
        // What the editor now holds: name -> pin names, each pin at (0, 2i).
        for (const char* name : {"AMPQ", "AMPC", "AMPS", "AMPD", "NOPINS", "OPEN"})
            if (const ComponentDef* c = FindComponentByName(name, nullptr, true); c && c->type == CT_SUBCKT) {
                // Indexing the map creates the entry even when there are no pins, so NOPINS
                // appears with an empty list and can be told from a component that wasn't made.
                std::vector<std::string>& pins = made[name];
                // A pin that is off its place gets an "@" after its name, so the one comparison of
                // names below checks positions too. V+ at the wrong height would read "V+@".
                for (int i = 0; i < c->PinCount(); ++i)
                    pins.push_back(GetPinName(*c, i) + (c->pins[static_cast<size_t>(i)].y == 2 * i ? "" : "@"));
            }
        // With No the imported components are not saved, which is why the pin names were collected
        // while the editor was open.
        reports.answer = kButtonNo;
        automation::ClickItem(editor, kCeClose);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdComponentEditor));
    reports.answer = 1;
    // The missing .ENDS of OPEN is reported as a line of its own and stops neither the count nor
    // the import.
    EXPECT_EQ(dryRun, (std::vector<std::string>{
                          " Added AMPQ using Generic Component [Needs Work]",
                          " Added AMPC using Generic Component [Needs Work]",
                          " Added AMPS using Generic Component [Needs Work]",
                          " Added AMPD using Generic Component [Needs Work]",
                          " Added NOPINS using Generic Component [Needs Work]",
                          " Added OPEN using Generic Component [Needs Work]", "", "Missing .End.",
                          "Library headers.lib contains 6 Subckt(s).",
                          "6 component(s) have been added to Demo.cmp.", "0 parts are already in the library.",
                          "0 component(s) have been skipped."}));
    // The four amplifier headers differ in case, separators and comments but must give this same
    // list. Splitting at the signs would break IN+ and V- apart.
    const std::vector<std::string> amp{"IN+", "IN-", "V+", "V-", "OUT"};
    EXPECT_EQ(made, (std::map<std::string, std::vector<std::string>>{
                        {"AMPQ", amp}, {"AMPC", amp}, {"AMPS", amp}, {"AMPD", amp}, {"NOPINS", {}}, {"OPEN", {"A", "B"}}}));
}

// The scan: top-level subcircuits with their pins over continuation lines, the names X
// lines call, and unbalanced .ENDS; the suffix pass keeps every other character.
TEST(ImportScan, SubcktsCallsAndSuffixes) {
    const LibraryScan scan = ScanSpiceLibrary(kVendorLibrary);
    // The scan lists AMPCORE as well. Whether a subcircuit is called by another is a separate
    // question, answered by IsCalled.
    ASSERT_EQ(scan.subckts.size(), 5u);
    EXPECT_EQ(scan.subckts[1].name, "AMP2");
    std::vector<std::string> pins;
    for (int i = 0; i < scan.subckts[1].PinCount(); ++i) pins.push_back(GetPinName(scan.subckts[1], i));
    // Three pins come from the header line and two from its continuation, and PARAMS: ends the
    // list.
    EXPECT_EQ(pins, (std::vector<std::string>{"VCC", "VEE", "OUT", "IN-", "IN+"}));
    // The name is matched without regard to case, as the library writes AMPCORE.
    EXPECT_TRUE(scan.IsCalled("ampcore"));
    EXPECT_FALSE(scan.IsCalled("AMP1"));
    EXPECT_FALSE(scan.endsOutside);
    EXPECT_FALSE(scan.missingEnd);

    // After a stray .ENDS the depth stays one lower: A opens at depth 0, B at depth 1.
    const LibraryScan bad = ScanSpiceLibrary(".ENDS X\n.SUBCKT A 1 2\n.SUBCKT B 3\n.ENDS\n");
    EXPECT_TRUE(bad.endsOutside);
    // Two .SUBCKT lines and two .ENDS lines balance in number, so no end is missing even though
    // the first one came too early.
    EXPECT_FALSE(bad.missingEnd);
    ASSERT_EQ(bad.subckts.size(), 1u);
    EXPECT_EQ(bad.subckts[0].name, "B");
    EXPECT_TRUE(ScanSpiceLibrary(".SUBCKT C 1\nR1 1 0 1\n").missingEnd);

    // Parameters without PARAMS: end the pins of a header and follow a call's name.
    const LibraryScan bare = ScanSpiceLibrary(".SUBCKT D 1 2 GAIN=2\nX1 1 2 CORE R = 1k\nX2 1 2 CORE2 R=1k\n.ENDS\n");
    ASSERT_EQ(bare.subckts.size(), 1u);
    EXPECT_EQ(bare.subckts[0].PinCount(), 2);
    EXPECT_TRUE(bare.IsCalled("CORE"));
    EXPECT_TRUE(bare.IsCalled("CORE2"));

    // The name changes in the header, the call and the .ENDS line. The commented .SUBCKT stays as
    // it is, and so do the nodes and parameters.
    const SuffixResult r = AppendSubcktSuffix(".SUBCKT UA709 1 2 3\n* .SUBCKT NOT 1\nX1 4 5 6 UA709 PARAMS: GAIN=2\n"
                                              ".ENDS UA709\n",
                                              "_A");
    EXPECT_EQ(r.text, ".SUBCKT UA709_A 1 2 3\n* .SUBCKT NOT 1\nX1 4 5 6 UA709_A PARAMS: GAIN=2\n.ENDS UA709_A\n");
    EXPECT_EQ(r.subckts, 1);
    // Counts renamed subcircuits, not edited places: three lines change here, but the count is 1.
    EXPECT_EQ(r.suffixes, 1);
    // A suffix that differs only in case counts as already there, so UA709_A doesn't become
    // UA709_A_a.
    const SuffixResult twice = AppendSubcktSuffix(r.text, "_a");
    EXPECT_EQ(twice.text, r.text);
    EXPECT_EQ(twice.suffixes, 0);
    // An .ENDS with no open subcircuit is handed back as its line text, without the line break.
    EXPECT_EQ(AppendSubcktSuffix(".ENDS STRAY\n", "_A").endsOutsideLine, ".ENDS STRAY");
}

}  // namespace import_wizard
