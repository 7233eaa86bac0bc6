/*
 * Checks the text, layout, storage and dialogs around a printed title block, together with output
 * headers, window bitmaps and the picture dialog. The text tests call free functions with fixed
 * input, while the dialog tests queue a script first and then open the modal window it acts on.
 * Macros is state shared by the tests, so those that expect a user or company name in the result
 * set it themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/profile.h"
#include "framework_fixture.h"
#include "platform/automation.h"
#include "platform/file_dialog.h"
#include "platform/clipboard.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/title_block.h"

using namespace ob7;
namespace automation = platform::automation;

TEST(TitleBlock, PageFileAndSheetMacros) {
    TitleBlockSettings s;
    SetDefaultTitleBlock(s);
    s.fields[2] = "$PAGENAME: sheet $sheet of $maxsheet";
    s.fields[4] = "PAGE $PAGE OF $MAXPAGE";
    Macros.user = "Ada";
    Macros.company = "Lab";
    // The field number counts from 1 but s.fields from 0, so field 5 reads fields[4]. The last
    // four arguments are page, page count, sheet and sheet count. Macro names match in upper and
    // lower case alike.
    EXPECT_EQ(ExpandTitleField(s, 5, "/work/amp.cir", "Main", 2, 5, 1, 3), "PAGE 2 OF 5");
    EXPECT_EQ(ExpandTitleField(s, 1, "/work/amp.cir", "Main", 2, 5, 1, 3), "amp");
    EXPECT_EQ(ExpandTitleField(s, 2, "/work/amp.cir", "Main", 2, 5, 1, 3), "Ada Lab");
    EXPECT_EQ(ExpandTitleField(s, 3, "/work/amp.cir", "Main", 2, 5, 1, 3), "Main: sheet 1 of 3");
    // With oneTitle set there is no single sheet to name, so both sheet macros give n\a while the
    // page name is still filled in.
    s.oneTitle = 1;
    EXPECT_EQ(ExpandTitleField(s, 3, "/work/amp.cir", "Main", 2, 5, 1, 3), "Main: sheet n\\a of n\\a");

    // $nameext begins with $name, so the longer macro has to be recognised first; otherwise this
    // would give "ampext / amp".
    std::string t = "$nameext / $name";
    ExpandFileMacros(t, "/work/amp.cir");
    EXPECT_EQ(t, "amp.cir / amp");
    t = "$name";
    ExpandFileMacros(t, "/work/README");
    EXPECT_EQ(t, "README");
    EXPECT_EQ(ExpandTitleField(s, 9, "x", "", 1, 1, 1, 1), "");  // no such field
}

TEST(TitleBlock, LayoutExpandsTheFieldsAndMeasuresTheBlock) {
    TestApp();
    TitleBlockSettings s;
    SetDefaultTitleBlock(s);
    s.fields[2] = "$pagename   ";
    s.fields[3] = "";
    Macros.user = "Ada";
    Macros.company = "Lab";
    platform::Image image(200, 50, 0xFFFFFF);
    platform::DrawContext dc(image);
    TitleBlockLayout layout = LayoutTitleBlock(s, dc, "/work/amplifier.cir", "Main", 2, 5, 1, 3);
    EXPECT_EQ(layout.fields[0], "amplifier");
    EXPECT_EQ(layout.fields[1], "Ada Lab");
    EXPECT_EQ(layout.fields[2], "Main");  // trailing spaces removed
    EXPECT_EQ(layout.fields[3], "");
    EXPECT_EQ(layout.fields[4], "Page 2 of 5");
    // Fields 2 to 5 count half: field 1 decides unless a small field is twice as wide.
    int large = dc.TextExtent("amplifier").cx, small = dc.TextExtent("Page 2 of 5").cx;
    EXPECT_EQ(layout.width, std::max(large, small / 2));
    // Half the width of sixty W's exceeds the width of field 1, so here a small field decides the
    // block's width.
    s.fields[1] = std::string(60, 'W');
    layout = LayoutTitleBlock(s, dc, "/work/amplifier.cir", "Main", 2, 5, 1, 3);
    EXPECT_EQ(layout.width, dc.TextExtent(std::string(60, 'W')).cx / 2);
    EXPECT_GT(layout.width, large);
}

TEST(TitleBlock, AMacroThatRefersToItselfEnds) {
    // The value holds its own macro twice. Inserted text must not be expanded again, because each
    // replacement would bring in two more $user and the loop would not end.
    Macros.user = "$user and $user";
    std::string t = "by $user.";
    ExpandFileMacros(t, "a.cir");
    EXPECT_EQ(t, "by $user and $user.");
    // The same rule for a file whose own name contains the macro text.
    std::string n = "$name";
    ExpandFileMacros(n, "$name.cir");
    EXPECT_EQ(n, "$name");
    // Leaves no self-referring value behind in the shared Macros.
    Macros.user.clear();
}

TEST(TitleBlock, OutputHeaderLines) {
    StringTriple h;
    // The texts are left, centre and right. "\\n" is a backslash and an n in the string, and this
    // pair starts a new header line.
    h.texts = {"Circuit: $name\\nDate: fixed", "", "$analysis"};
    auto lines = LayoutAnalysisHeader(h, 40, "AC Analysis", "amp.cir");
    ASSERT_EQ(lines.size(), 2u);
    // 12 characters on the left and 11 on the right leave 17 blanks in a width of 40, so the right
    // text ends at the last column.
    EXPECT_EQ(lines[0], "Circuit: amp                 AC Analysis");
    EXPECT_EQ(lines[1], "Date: fixed");
    h.texts = {"", "A centre text longer than the line", ""};
    lines = LayoutAnalysisHeader(h, 20, "", "x");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "A centre text longer");
    h.texts = {"", "mid", ""};
    // Of the 8 spare columns 4 go before the text; the 4 behind it are not written as blanks.
    EXPECT_EQ(LayoutAnalysisHeader(h, 11, "", "x")[0], "    mid");
    // A long left text keeps a blank before the centre and right texts; what no longer fits is cut.
    h.texts = {"Circuit: $nameext", "$analysis", "R"};
    lines = LayoutAnalysisHeader(h, 40, "Transient Analysis", "coupled_inductors_tran.cir");
    ASSERT_EQ(lines.size(), 1u);
    // The left text takes 35 columns and the blank one more, so 4 remain for the centre text and
    // none for "R".
    EXPECT_EQ(lines[0], "Circuit: coupled_inductors_tran.cir Tran");
    lines = LayoutAnalysisHeader(h, 60, "Transient Analysis", "coupled_inductors_tran.cir");
    // In 60 columns the centre text ends at column 54, and 5 blanks push "R" to the last one.
    EXPECT_EQ(lines[0], "Circuit: coupled_inductors_tran.cir Transient Analysis     R");
    EXPECT_EQ(HeaderTextToControl("a\\nb"), "a\r\nb");
    EXPECT_EQ(HeaderTextFromControl("a\r\nb"), "a\\nb");
}

TEST(TitleBlock, PrinterSectionRoundTripAndItsReadingRules) {
    // The process id keeps runs at the same time from sharing a file.
    std::string path = (std::filesystem::temp_directory_path() / ("ob7_printer_" + std::to_string(::getpid()) + ".ini")).string();
    PrinterSettingsRecord written;
    SetDefaultTitleBlock(written.title);
    written.title.border = 1;
    written.orientation = 2;
    written.header = "$name";
    {
        Profile out;
        ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
        out.WriteSection("Printer");
        WritePrinterSection(out, written);
        out.Close();
    }
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(all.find("Field_5=Page $page of $maxpage"), std::string::npos);
    EXPECT_NE(all.find("Title_Block_Border=Yes"), std::string::npos);

    auto read = [&](PrinterSettingsRecord& r) {
        Profile p;
        ASSERT_EQ(p.OpenRead(path.c_str()), 0);
        // The section's header line is consumed here, so ReadPrinterSection starts at the first
        // key.
        std::string section;
        p.ReadLine(section);
        ReadPrinterSection(p, r);
    };
    PrinterSettingsRecord back;
    read(back);
    EXPECT_EQ(back.title.fields, written.title.fields);
    EXPECT_EQ(back.title.border, 1);
    EXPECT_EQ(back.title.oneTitle, 0);
    EXPECT_EQ(back.orientation, 2);
    EXPECT_EQ(back.header, "$name");

    // The temporary stream replaces the file and closes it at the end of the statement. Keys are
    // matched without regard to case, and "one title" with a blank is accepted as well. FIELD_6
    // and FIELD_0 lie just outside the range 1 to 5.
    std::ofstream(path) << "[Printer]\nfield_2=two\nFIELD_6=six\nFIELD_0=zero\none title=YES\nTitle_Block=maybe\n";
    PrinterSettingsRecord rules;
    // Starts at 1 so that the 0 expected below shows that "maybe" was read as a No and not
    // skipped.
    rules.title.titleBlock = 1;
    read(rules);
    EXPECT_EQ(rules.title.fields[1], "two");
    EXPECT_EQ(rules.title.oneTitle, 1);
    EXPECT_EQ(rules.title.titleBlock, 0);
    std::remove(path.c_str());
}

TEST(TitleBlock, PageAppliesAndCancelRestores) {
    MainFrame();
    TitleBlockSettings settings;
    SetDefaultTitleBlock(settings);
    TitleBlockPage page(settings);
    CPropertySheet2 sheet("Properties");
    sheet.AddPage(page);
    automation::QueueModalScript([&](platform::Dialog& d) {
        auto& p = *static_cast<CPropertySheet2&>(d).Page(0);
        EXPECT_EQ(p.ItemText(12806), "Page $page of $maxpage");
        // The help line shows the prompt of the control under the mouse.
        auto& s = static_cast<CPropertySheet2&>(d);
        automation::HoverItem(p, 12802);
        EXPECT_EQ(s.ItemText(CPropertySheet2::kHelpLine), "Controls the contents of field 1.  Large font.");
        automation::HoverItem(d, 1);
        EXPECT_EQ(s.ItemText(CPropertySheet2::kHelpLine), "Closes this dialog box and saves any changes you have made.");
        automation::HoverItem(p, 100);  // a label has no prompt
        EXPECT_EQ(s.ItemText(CPropertySheet2::kHelpLine), "");
        // The prompt this brings up is checked only after Apply, so the help line has to outlast
        // the edits and the click.
        automation::HoverItem(p, 12807);
        p.SetItemText(12802, "Amplifier");
        p.CheckButton(12807, 1);
        EXPECT_TRUE(d.IsItemEnabled(CPropertySheet2::kApply));
        automation::ClickItem(d, CPropertySheet2::kApply);
        EXPECT_EQ(settings.fields[0], "Amplifier");
        EXPECT_EQ(settings.border, 1);
        EXPECT_EQ(s.ItemText(CPropertySheet2::kHelpLine), "Adds a border.");
        EXPECT_TRUE(d.IsItemVisible(CPropertySheet2::kHelpLine));
        std::filesystem::create_directories("png");
        d.Grab().SavePng("png/title_block_page.png");
        automation::ClickItem(d, 2);  // Cancel restores what Apply wrote
        return 0;
    });
    // The result is 2, the id of the clicked Cancel button, not the 0 that the script returns.
    EXPECT_EQ(sheet.DoModal(), 2);
    EXPECT_EQ(settings.fields[0], "$name");
    EXPECT_EQ(settings.border, 0);
}

TEST(TitleBlock, WindowBitmapOnTheClipboard) {
    platform::FrameWindow& main = MainFrame();
    TextFrame f;
    ASSERT_TRUE(f.Open(main, "/tmp/bitmap.ckt", "R1 1 0 1k\r\n"));
    f.Activate();
    platform::Application::PumpMessages();
    // The right and bottom edges belong to the copied part: 0 to 49 makes 50 columns and 0 to 19
    // makes 20 rows.
    ASSERT_TRUE(CopyWindowBitmapToClipboard(f.view, platform::Rect{0, 0, 49, 19}));
    platform::Image image = platform::clipboard::GetImage();
    EXPECT_EQ(image.Width(), 50);
    EXPECT_EQ(image.Height(), 20);
    ASSERT_TRUE(CopyWindowBitmapToClipboard(f.view));
    EXPECT_EQ(platform::clipboard::GetImage().Width(), f.view.ClientRect().Width());
    // The drawing window's commands: the select-box part only while there is a box.
    platform::clipboard::Clear();
    EXPECT_FALSE(f.view.ExecuteCommand(kCmdCopySelectBoxBmp));
    // Columns 10 to 29, both included, give the width of 20 expected below.
    f.view.selectionBox = platform::Rect{10, 10, 29, 19};
    EXPECT_TRUE(f.view.ExecuteCommand(kCmdCopySelectBoxBmp));
    EXPECT_EQ(platform::clipboard::GetImage().Width(), 20);
    EXPECT_TRUE(f.view.ExecuteCommand(kCmdCopyVisibleBmp));
    f.Destroy();
}

TEST(TitleBlock, PictureDialogEditsFileBorderAndFill) {
    MainFrame();
    PictureObjectValues values;
    values.file = "logo.bmp";
    values.fillColour = 12;
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(10), "logo.bmp");
        EXPECT_EQ(d.CurSel(18802), 0);  // weight 1
        // The answer has to be queued before the click, since the click opens the file dialog that
        // takes it.
        automation::QueueFileDialogAnswer({"/tmp/board.jpg"});
        automation::ClickItem(d, 18801);
        EXPECT_EQ(d.ItemText(10), "/tmp/board.jpg");
        EXPECT_EQ(automation::LastFileDialogOptions().title, "Open Picture");
        EXPECT_EQ(automation::LastFileDialogOptions().filters.size(), 6u);
        automation::ClickItem(d, 19809);       // border red
        automation::ClickItem(d, 19865 + 64);  // fill: No Color
        // The list starts with weight 1 at index 0, so index 2 comes back as lineWidth 3.
        d.SetCurSel(18802, 2);
        platform::Application::PumpMessages();
        std::filesystem::create_directories("png");
        d.Grab().SavePng("png/picture_dialog.png");
        automation::ClickItem(d, 1);
        return 0;
    });
    // Returns 1, the id of the button clicked last, and the choices made in the dialog are then
    // found in values.
    EXPECT_EQ(RunPictureDialog(nullptr, values), 1);
    EXPECT_EQ(values.file, "/tmp/board.jpg");
    EXPECT_EQ(values.lineColour, 9);
    EXPECT_EQ(values.fillColour, 74);
    EXPECT_EQ(values.lineWidth, 3);
}
