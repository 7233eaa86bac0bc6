// The grid-text sheet as a user reaches it: Text mode and a click open it to add a text
// (with copies laid out by its Stepping page), a double click on a grid text opens it to
// edit that text. OK of an edit is one undo step that gives the file back byte for byte;
// Apply then Cancel leaves the file as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/property_sheet.h"
#include "schematic/object_bounds.h"
#include "schematic/text_sheet.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

class TextSheet : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        fs::copy(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples", fs::copy_options::recursive);
    }
    CCirDraw* Open(const char* name) {
        CMDIFrame* window = OpenWithFileOpen(folder / "samples" / name);
        view = window ? dynamic_cast<CCirDraw*>(window->draw) : nullptr;
        return view;
    }
    static void Picture(platform::Dialog& d, const std::string& name) {
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / name).string()));
    }
    // Text mode, a click at the grid point; the script fills the sheet that opens.
    void AddText(int gx, int gy, std::function<void(platform::PropertySheet&)> fill) {
        ASSERT_TRUE(view->ExecuteCommand(kModeText));
        bool opened = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
            opened = sheet != nullptr;
            if (!sheet) return 2;
            fill(*sheet);
            return sheet->IsCreated() ? 2 : 1;
        });
        Click(gx, gy);
        EXPECT_TRUE(opened);
        SelectMode();
    }
    const GridText* Text(const std::string& text) {
        for (const auto& t : view->document->gridTexts)
            if (t->text == text) return t.get();
        return nullptr;
    }
    // A double click on the middle of the grid text.
    void DoubleClickText(const GridText& t) {
        const Rect32 b = GridTextBounds(t);
        DoubleClick((b.left + b.right) / 16, (b.top + b.bottom) / 16);
    }
};

}  // namespace

// "N1" with three columns and two rows: N1 to N6, columns 5 apart and rows 2 apart, all
// added as one undo step. The five pages are pictured on the way.
TEST_F(TextSheet, AddingASteppedArrayCountsTheNumbersUp) {
    ASSERT_NE(NewSchematic(), nullptr);
    const std::string before = SaveAs("array.cir");
    const size_t steps = view->UndoList().size();
    AddText(10, 8, [](platform::PropertySheet& sheet) {
        EXPECT_EQ(sheet.Template().caption, "Grid Text");
        ASSERT_EQ(sheet.PageCount(), 5);
        EXPECT_FALSE(sheet.IsItemVisible(platform::PropertySheet::kApply));
        sheet.Page(0)->SetItemText(kTextEdit, "N1");
        Picture(sheet, "text_sheet_text.png");
        const char* names[] = {"text_sheet_patterns.png", "text_sheet_font.png", "text_sheet_orientation.png",
                               "text_sheet_stepping.png"};
        for (int i = 1; i < 5; ++i) {
            ASSERT_TRUE(sheet.SetActivePage(i));
            Picture(sheet, names[i - 1]);
        }
        EXPECT_EQ(sheet.Page(4)->ItemText(kStepInstancesX), "1");
        EXPECT_EQ(sheet.Page(4)->ItemText(kStepPitchX), "5");
        EXPECT_EQ(sheet.Page(4)->ItemText(kStepPitchY), "2");
        sheet.Page(4)->SetItemText(kStepInstancesX, "3");
        sheet.Page(4)->SetItemText(kStepInstancesY, "2");
        automation::ClickItem(sheet, 1);
    });
    std::map<std::string, std::pair<int, int>> at;
    for (const auto& t : view->document->gridTexts) at[t->text] = {t->x, t->y};
    const std::map<std::string, std::pair<int, int>> expected = {
        {"N1", {10, 8}}, {"N2", {15, 8}}, {"N3", {20, 8}}, {"N4", {10, 10}}, {"N5", {15, 10}}, {"N6", {20, 10}}};
    EXPECT_EQ(at, expected);
    EXPECT_EQ(view->UndoList().size(), steps + 1);
    Menu(kCmdUndoMenu);
    EXPECT_TRUE(view->document->gridTexts.empty());
    EXPECT_EQ(Save(), before);
}

// Two instances of a text without a number: OUT and OUT1. A flag has no Stepping page.
TEST_F(TextSheet, ATextWithoutNumberGetsOneAndAFlagNoStepping) {
    ASSERT_NE(NewSchematic(), nullptr);
    AddText(10, 8, [](platform::PropertySheet& sheet) {
        sheet.Page(0)->SetItemText(kTextEdit, "OUT");
        sheet.SetActivePage(4);
        sheet.Page(4)->SetItemText(kStepInstancesX, "2");
        automation::ClickItem(sheet, 1);
    });
    ASSERT_NE(Text("OUT"), nullptr);
    ASSERT_NE(Text("OUT1"), nullptr);
    EXPECT_EQ(Text("OUT1")->x, 15);
    // The count carries into a new digit; leading zeros go as a number's would.
    AddText(10, 30, [](platform::PropertySheet& sheet) {
        sheet.Page(0)->SetItemText(kTextEdit, "D08");
        sheet.SetActivePage(4);
        sheet.Page(4)->SetItemText(kStepInstancesY, "3");
        automation::ClickItem(sheet, 1);
    });
    for (const char* name : {"D08", "D9", "D10"}) EXPECT_NE(Text(name), nullptr) << name;
    EXPECT_EQ(Text("D10")->y, 34);

    ASSERT_TRUE(view->ExecuteCommand(kModeFlag));
    int pages = 0;
    std::string caption;
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        pages = sheet.PageCount();
        caption = d.Template().caption;
        sheet.Page(0)->SetItemText(kTextEdit, "CLK\r\n");
        automation::ClickItem(d, 1);
        return 1;
    });
    Click(30, 20);
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(caption, "Flag");
    const GridText* flag = Text("CLK");  // the trailing line end is gone
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->textFlags & GT_FLAG);
}

// 40 by 30 instances, none, or so many that their product overflows are refused with
// the message and the Stepping page shown again; an empty text adds nothing.
TEST_F(TextSheet, TooManyInstancesAndAnEmptyTextAreRefused) {
    ASSERT_NE(NewSchematic(), nullptr);
    AddText(10, 8, [&](platform::PropertySheet& sheet) {
        sheet.Page(0)->SetItemText(kTextEdit, "A1");
        sheet.SetActivePage(4);
        sheet.Page(4)->SetItemText(kStepInstancesX, "40");
        sheet.Page(4)->SetItemText(kStepInstancesY, "30");
        sheet.SetActivePage(0);
        automation::ClickItem(sheet, 1);
        EXPECT_TRUE(sheet.IsCreated());
        EXPECT_EQ(sheet.ActiveIndex(), 4);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("Instances must be >0 and their product can not exceed 1024."), std::string::npos);
        sheet.Page(4)->SetItemText(kStepInstancesY, "0");
        automation::ClickItem(sheet, 1);
        EXPECT_EQ(reports.texts.size(), 2u);
        // Counts whose product wraps around a 32-bit word are refused as well.
        sheet.Page(4)->SetItemText(kStepInstancesX, "65536");
        sheet.Page(4)->SetItemText(kStepInstancesY, "65536");
        automation::ClickItem(sheet, 1);
        EXPECT_EQ(reports.texts.size(), 3u);
        automation::ClickItem(sheet, 2);
    });
    EXPECT_TRUE(view->document->gridTexts.empty());
    AddText(10, 8, [](platform::PropertySheet& sheet) { automation::ClickItem(sheet, 1); });
    EXPECT_TRUE(view->document->gridTexts.empty());
}

// Editing a text of the amplifier: new text, border colour, weight and orientation on OK
// are one "change text" step; Undo gives the file back byte for byte.
TEST_F(TextSheet, EditOkIsOneUndoStep) {
    ASSERT_NE(Open("macro_subckt.cir"), nullptr);
    SelectMode();
    const std::string before = Save();
    const GridText* half = Text("HALF");
    ASSERT_NE(half, nullptr);
    const size_t steps = view->UndoList().size();
    std::string caption;
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        caption = d.Template().caption;
        EXPECT_EQ(sheet.PageCount(), 4);
        EXPECT_TRUE(sheet.IsItemVisible(platform::PropertySheet::kApply));
        EXPECT_EQ(sheet.Page(0)->ItemText(kTextEdit), "HALF");
        sheet.Page(0)->SetItemText(kTextEdit, "MID");
        sheet.SetActivePage(1);
        automation::ClickItem(*sheet.Page(1), kBorderColourBase + 4);
        sheet.Page(1)->SetCurSel(kTextWeightCombo, 2);
        sheet.SetActivePage(3);
        automation::ClickItem(*sheet.Page(3), kOrientUp);
        Picture(sheet, "text_sheet_edit_orientation.png");
        automation::ClickItem(d, 1);
        return 1;
    });
    DoubleClickText(*half);
    EXPECT_EQ(caption, "Grid Text");
    ASSERT_EQ(half->text, "MID");
    EXPECT_EQ(half->style.colour, 4);
    EXPECT_EQ(half->style.weight, 3);
    EXPECT_EQ(half->font.style & 0x70, 0x10);
    ASSERT_EQ(view->UndoList().size(), steps + 1);
    EXPECT_NE(Save(), before);
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Save(), before);
}

// Apply writes the text at once; Cancel afterwards puts it back as it was, leaving one
// undo step and the file as it was.
TEST_F(TextSheet, ApplyThenCancelLeavesTheFileAsItWas) {
    ASSERT_NE(Open("macro_subckt.cir"), nullptr);
    SelectMode();
    const std::string before = Save();
    const GridText* out = Text("OUT");
    ASSERT_NE(out, nullptr);
    const size_t steps = view->UndoList().size();
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        EXPECT_FALSE(d.IsItemEnabled(platform::PropertySheet::kApply));
        sheet.Page(0)->SetItemText(kTextEdit, "VOUT");
        EXPECT_TRUE(d.IsItemEnabled(platform::PropertySheet::kApply));
        sheet.SetActivePage(1);
        automation::ClickItem(*sheet.Page(1), kFillColourBase + 14);
        automation::ClickItem(d, platform::PropertySheet::kApply);
        EXPECT_EQ(out->text, "VOUT");
        EXPECT_EQ(out->style.fillColour, 14);
        automation::ClickItem(d, 2);
        return 2;
    });
    DoubleClickText(*out);
    EXPECT_EQ(out->text, "OUT");
    EXPECT_EQ(view->UndoList().size(), steps + 1);
    EXPECT_EQ(Save(), before);
}
