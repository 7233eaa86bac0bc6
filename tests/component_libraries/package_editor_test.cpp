// The Package Editor through Windows/Package Editor: the list by tabs, a package added for
// a component chosen with Find Component, its names and pins edited, a complex package
// whose pin count gives gates, saved and read back equal; No reads the file back; the
// consistency warning for a package whose component does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/component_editor_link.h"
#include "foundation/message_codes.h"
#include "library_editors/components/component_info.h"
#include "library_editors/components/find_component.h"
#include "library_editors/components/import_wizard.h"
#include "library_editors/components/package_editor.h"
#include "libraries/package.h"
#include "platform/automation.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::Notify;

namespace package_editor {

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class PackageEditorRoad : public SchematicFrame {
protected:
    void SetUp() override {
        OpenSchematicFrame("ob7pkged");
        InstallComponentEditorCommands(frame);
        frame.Show(true);
    }
    void RunEditor(const std::function<void(CPackageEditorDlg&)>& script) {
        bool ran = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto* editor = dynamic_cast<CPackageEditorDlg*>(&d);
            EXPECT_NE(editor, nullptr);
            if (editor) script(*editor);
            ran = true;
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kPeTemplate));
        ASSERT_TRUE(ran);
    }
    // Find Component answers with the component of that name.
    static void QueueFind(const std::string& name) {
        automation::QueueModalScript([name](platform::Dialog& f) {
            f.SetItemText(kFcText, name);
            automation::ClickItem(f, kFcFind);
            automation::ClickItem(f, 1);
            return 1;
        });
    }
    static void Type(CPackageEditorDlg& d, int id, const std::string& text) {
        d.SetFocus();
        d.FocusItem(id);
        d.SetEditSel(id, 0, -1);
        automation::SendTextToItem(d, id, text);
        d.FocusItem(kPeList);
    }
    static void Choose(CPackageEditorDlg& d, int combo, const std::string& text) {
        const int row = d.FindStringExact(combo, text);
        ASSERT_GE(row, 0) << text;
        d.SetCurSel(combo, row);
        d.OnControlNotify(combo, Notify::SelChange);
    }
};

TEST_F(PackageEditorRoad, AddEditComplexSaveAndReadBack) {
    const fs::path file = DefaultPackagePath();
    const size_t before = PackageList().size();
    ASSERT_GT(before, 0u);
    RunEditor([&](CPackageEditorDlg& d) {
        // The current component (the resistor) shows its first package.
        ASSERT_GE(d.Current(), 0);
        EXPECT_EQ(d.ItemText(kPeComponent), PackageList()[static_cast<size_t>(d.Current())].ComponentName());
        EXPECT_EQ(d.ItemText(kPeTotal), "Total Parts " + std::to_string(before));

        // Add for the diode: pins 1 and 2 on its pins, board names 1 and 2.
        QueueFind("Diode");
        automation::ClickItem(d, kPeAdd);
        ASSERT_EQ(PackageList().size(), before + 1);
        Package& added = PackageList().back();
        ASSERT_NE(added.component, nullptr);
        EXPECT_EQ(added.component->name, "Diode");
        ASSERT_EQ(added.PinCount(), 2);
        EXPECT_EQ(added.pins[1].componentPin, 1);
        EXPECT_EQ(added.pins[1].boardName, "2");
        EXPECT_EQ(d.ItemText(kPeRowLabel + 1), "Pin 2");
        Type(d, kPeName, "SOD80");
        EXPECT_EQ(added.name, "SOD80");
        Type(d, kPeAccel, "SOD80A");
        EXPECT_EQ(added.accelName, "SOD80A");
        Type(d, kPeRowBoard + 0, "K");
        EXPECT_EQ(added.pins[0].boardName, "K");
        EXPECT_TRUE(d.IsModified());

        // Add Complex for the opamp (5 pins), then 12 physical pins: gates A, B, C.
        QueueFind("Opamp");
        automation::ClickItem(d, kPeAddComplex);
        Package& quad = PackageList().back();
        EXPECT_EQ(quad.complex, 1);
        EXPECT_EQ(quad.PinCount(), 0);
        Type(d, kPePinCount, "12");
        ASSERT_EQ(quad.PinCount(), 12);
        EXPECT_EQ(quad.pins[0].gate, 'A');
        EXPECT_EQ(quad.pins[5].gate, 'B');
        EXPECT_EQ(quad.pins[5].componentPin, 0);
        EXPECT_EQ(quad.pins[11].gate, 'C');
        EXPECT_EQ(quad.pins[11].componentPin, 1);
        EXPECT_TRUE(d.IsItemVisible(kPeRowGate));
        // A pin set to NC# loses its gate.
        Choose(d, kPeRowPin + 3, "NC#");
        EXPECT_EQ(quad.pins[3].componentPin, -1);
        EXPECT_EQ(quad.pins[3].gate, '*');
        EXPECT_FALSE(d.IsItemEnabled(kPeRowGate + 3));
        Type(d, kPeName, "DIP12");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("package_editor.png")));
        reports.answer = kButtonYes;
        automation::ClickItem(d, kPeClose);
    });
    reports.answer = 1;
    // What the file holds now reads back as the list the editor left.
    std::vector<Package> reread;
    ASSERT_EQ(ParsePackageList(reread, file.string()), 0);
    ASSERT_EQ(reread.size(), PackageList().size());
    for (size_t i = 0; i < reread.size(); ++i) {
        EXPECT_EQ(reread[i].name, PackageList()[i].name) << i;
        EXPECT_EQ(reread[i].accelName, PackageList()[i].accelName) << i;
        EXPECT_EQ(reread[i].component, PackageList()[i].component) << i;
        EXPECT_EQ(reread[i].pins, PackageList()[i].pins) << i;
    }
    EXPECT_EQ(reread.back().name, "DIP12");
    EXPECT_EQ(reread[before].pins[0].boardName, "K");
}

TEST_F(PackageEditorRoad, DontSaveRereadsAndWarnsOfMissingComponents) {
    const fs::path file = DefaultPackagePath();
    // A package for a component no library has.
    {
        std::ofstream out(file, std::ios::app);
        out << "M=GHOST\nPinCnt=1\nComp=NoSuchPart\nP0=0\n\n";
    }
    ClearPackageList();
    ASSERT_EQ(ParsePackageList(PackageList()), 0);
    const std::string bytes = Bytes(file);
    const size_t count = PackageList().size();
    RunEditor([&](CPackageEditorDlg& d) {
        automation::ClickItem(d, kPeDelete);
        EXPECT_EQ(PackageList().size(), count - 1);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kPeClose);
    });
    reports.answer = 1;
    EXPECT_EQ(Bytes(file), bytes);
    EXPECT_EQ(PackageList().size(), count);
    ASSERT_EQ(reports.texts.size(), 2u);  // the question, then the warning
    EXPECT_NE(reports.texts[1].find("Warning a Package NoSuchPart GHOST uses Component NoSuchPart which does not exist."),
              std::string::npos)
        << reports.texts[1];
}

// Merge takes in the packages of another file that the list does not have yet (the same
// component and package name is one package), shows the first of them, and the list is
// saved with them.
TEST_F(PackageEditorRoad, MergeTakesInThePackagesOfAnotherFile) {
    const fs::path other = folder / "other.pkg";
    std::ofstream(other) << Bytes(DefaultPackagePath()) << "\nM=SOD80\nPinCnt=2\nComp=Diode\nP0=0,K\nP1=1,A\n\n";
    const size_t before = PackageList().size();
    RunEditor([&](CPackageEditorDlg& d) {
        automation::QueueFileDialogAnswer({other.string()});
        automation::ClickItem(d, kPeMerge);
        ASSERT_EQ(PackageList().size(), before + 1);
        EXPECT_EQ(PackageList().back().name, "SOD80");
        ASSERT_NE(PackageList().back().component, nullptr);
        EXPECT_EQ(PackageList().back().component->name, "Diode");
        EXPECT_EQ(d.Current(), static_cast<int>(before));
        EXPECT_EQ(d.ItemText(kPeComponent), "Diode");
        EXPECT_EQ(d.ItemText(kPeTotal), "Total Parts " + std::to_string(before + 1));
        EXPECT_TRUE(d.IsModified());
        reports.answer = kButtonYes;
        automation::ClickItem(d, kPeClose);
    });
    reports.answer = 1;
    std::vector<Package> reread;
    ASSERT_EQ(ParsePackageList(reread, DefaultPackagePath()), 0);
    EXPECT_EQ(reread.size(), before + 1);
}

// A subcircuit's optional pins become the package's other names, offered to every pin
// beside the component's own pins; Info shows where the subcircuit is defined.
TEST_F(PackageEditorRoad, SubcircuitOptionalPinsAndInfo) {
    const fs::path lib = folder / "optional.lib";
    std::ofstream(lib) << "* optional pins\n.SUBCKT OPAMP5 IN+ IN- VEE OUT VCC\n+ OPTIONAL: DGND=0 DPWR=$G_DPWR\n"
                          "+ PARAMS: GAIN=1E5\nE1 OUT 0 IN+ IN- {GAIN}\n.ENDS\n";
    AddLibraryToNomLib(lib.string());
    RunEditor([&](CPackageEditorDlg& d) {
        QueueFind("OPAMP5");
        automation::ClickItem(d, kPeAdd);
        Package& p = PackageList().back();
        ASSERT_NE(p.component, nullptr);
        EXPECT_EQ(p.otherNames, (std::vector<std::string>{"DGND", "DPWR"}));
        // Each pin offers the five pins, the two optional ones and "NC#".
        ASSERT_EQ(d.ItemCount(kPeRowPin + 0), 8);
        EXPECT_EQ(d.ItemString(kPeRowPin + 0, 5), "DGND");
        Choose(d, kPeRowPin + 4, "DPWR");
        EXPECT_EQ(p.pins[4].componentPin, 6);
        EXPECT_TRUE(d.IsItemEnabled(kPeInfo));
        automation::ClickItem(d, kPeInfo);
        ASSERT_NE(InfoWindow, nullptr);
        EXPECT_NE(InfoWindow->ItemText(kInfoText).find(".SUBCKT OPAMP5"), std::string::npos);
        EXPECT_NE(InfoWindow->caption.find("optional.lib"), std::string::npos);
        CloseInfoWindow();
        reports.answer = kButtonNo;
        automation::ClickItem(d, kPeClose);
    });
    reports.answer = 1;
}

}  // namespace package_editor
