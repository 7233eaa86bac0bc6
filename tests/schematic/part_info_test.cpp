// Help mode, Info mode and the text-area line command as a user reaches them: the mode
// chosen from the main frame's Options/Mode commands (or Ctrl+H), a click on a part of an
// example schematic, a double click on a text line in Info mode. Help shows the part's
// topic; Info opens what defines the part: its .MODEL line, its macro file, its
// subcircuit, a library or include file, or its attribute dialog when nothing does.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/message_help.h"
#include "circuit/views/text_window.h"
#include "libraries/component_types.h"
#include "platform/help_viewer.h"
#include "schematic/object_bounds.h"
#include "ui/framework/report_dialog.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdModeHelp = 17567, kCmdModeInfo = 17578, kCmdCloseWindow = 57602;

class PartInfo : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        fs::copy(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples", fs::copy_options::recursive);
        // The program's help topics, shown through the help the program installs at start-up.
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "ob7.hlp", folder / "ob7.hlp",
                      fs::copy_options::overwrite_existing);
        InstallMessageHelp();
    }
    void TearDown() override {
        SetHelpTopicHandler(nullptr);
        platform::help::Close();
        SchematicEditor::TearDown();
    }
    CCirDraw* Open(const char* name) {
        CMDIFrame* window = OpenWithFileOpen(folder / "samples" / name);
        view = window ? dynamic_cast<CCirDraw*>(window->draw) : nullptr;
        return view;
    }
    // A click in the middle of the named part.
    void ClickPart(const char* name) {
        const CircuitObject* part = Part(name);
        ASSERT_NE(part, nullptr) << name;
        const Rect32 b = ObjectBounds(*part);
        Click((b.left + b.right) / 16, (b.top + b.bottom) / 16);
    }
    // The window in front and the document it shows.
    std::string FrontPath() {
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        auto* cct = child ? dynamic_cast<CCTDraw*>(child->draw) : nullptr;
        return cct && cct->document ? fs::path(cct->document->path).filename().string() : std::string();
    }
    // A double click on a line (from 0) of a text editor.
    static void DoubleClickLine(CTxtEdit& edit, int line) {
        const int rowHeight = edit.ClientRect().Height() / std::max(1, edit.Rows());
        const platform::Point p{40, (line - edit.GetFirstVisibleLine()) * rowHeight + rowHeight / 2};
        automation::SendMouse(edit, platform::MouseAction::LeftDown, p, platform::kLeftButton);
        automation::SendMouse(edit, platform::MouseAction::LeftUp, p, 0);
        automation::SendMouse(edit, platform::MouseAction::LeftDouble, p, platform::kLeftButton);
        automation::SendMouse(edit, platform::MouseAction::LeftUp, p, 0);
        platform::Application::PumpMessages();
    }
    // The selected line of a circuit view's text.
    static std::string SelectedLine(CCTDraw& v) {
        int start = 0, end = 0;
        v.textArea.GetSel(start, end);
        return v.textArea.GetLine(v.textArea.LineFromChar(start));
    }
};

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Options/Mode/Help, then a click on a resistor and on the transistor: each shows the
// topic of its component type; a click on empty space shows nothing new.
TEST_F(PartInfo, HelpModeShowsTheTopicOfTheClickedPart) {
    ASSERT_NE(Open("bjt_amplifier.cir"), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeHelp));
    EXPECT_EQ(view->currentMode, kCmdModeHelp);
    ClickPart("RC");
    ASSERT_TRUE(platform::help::IsOpen());
    EXPECT_EQ(platform::help::CurrentTitle(), "R: resistor");
    ClickPart("Q1");
    EXPECT_EQ(platform::help::CurrentTitle(), "Q: bipolar transistor");
    platform::help::Close();
    Click(70, 45);
    EXPECT_FALSE(platform::help::IsOpen());
    // A grid text that is a dot command shows that command's topic.
    ASSERT_TRUE(view->ExecuteCommand(kModeText));
    automation::QueueModalScript([](platform::Dialog& d) {
        TextSheetPage(d).SetItemText(10, ".DEFINE GAIN 10");
        automation::ClickItem(d, 1);
        return 1;
    });
    Click(4, 30);
    // Ctrl+H on the drawing chooses the mode too.
    SelectMode();
    Key('H', platform::kCtrlDown);
    EXPECT_EQ(view->currentMode, kCmdModeHelp);
    const GridText& define = *view->document->gridTexts.front();
    ASSERT_EQ(define.text, ".DEFINE GAIN 10");
    const Rect32 b = GridTextBounds(define);
    Click((b.left + b.right) / 16, (b.top + b.bottom) / 16);
    EXPECT_EQ(platform::help::CurrentTitle(), ".DEFINE: symbolic values");
}

// Info on the transistor selects its .MODEL line in the text area; on a resistor, which
// names no model, its attribute dialog opens; on a ground nothing happens.
TEST_F(PartInfo, InfoModeShowsTheModelLineOrTheAttributes) {
    ASSERT_NE(Open("bjt_amplifier.cir"), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeInfo));
    ClickPart("Q1");
    EXPECT_EQ(SelectedLine(*view).rfind(".MODEL QN NPN", 0), 0u) << SelectedLine(*view);
    // The pane shows the text area; the user goes back to the drawing by its tab.
    EXPECT_EQ(view->PageTabName(view->CurrentTab(CCirDraw::kMainPane)), "Text");
    view->ShowTab(CCirDraw::kMainPane, 0);

    bool attributes = false;
    automation::QueueModalScript([&](platform::Dialog& d) {
        attributes = d.Template().id == kAttrDlgTemplate;
        return 2;
    });
    ClickPart("RC");
    EXPECT_TRUE(attributes);

    const CircuitObject* ground = nullptr;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_COMPONENT && o->def && o->def->type == CT_GROUND) ground = o.get();
    ASSERT_NE(ground, nullptr);
    const Rect32 b = ObjectBounds(*ground);
    automation::QueueModalScript([](platform::Dialog&) { return 2; });
    Click((b.left + b.right) / 16, (b.top + b.bottom) / 16);
    EXPECT_EQ(automation::PendingAnswers(), 1);
    automation::ClearAnswers();
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// Info on a macro part opens its macro file as a schematic; on a subcircuit part it
// selects the .SUBCKT line of the circuit's own text.
TEST_F(PartInfo, InfoModeOpensTheMacroFileAndTheSubcircuit) {
    ASSERT_NE(Open("macro_subckt.cir"), nullptr);
    CCirDraw* circuit = view;
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeInfo));
    ClickPart("X1");
    EXPECT_EQ(SelectedLine(*circuit).rfind(".SUBCKT RCSECT", 0), 0u) << SelectedLine(*circuit);
    view->ShowTab(CCirDraw::kMainPane, 0);
    ClickPart("M1");
    EXPECT_EQ(FrontPath(), "divider.mac");
    EXPECT_NE(frame.ActiveChild(), circuit->frame);
}

// A model the circuit takes from a text library named by a ".LIB" grid text: Info opens
// the library at the model's line.
TEST_F(PartInfo, InfoModeOpensTheLibraryOfALibraryModel) {
    const fs::path library = folder / "samples" / "mine.lib";
    Write(library, "* my models\n.MODEL QLIB NPN (BF=150)\n");
    ASSERT_NE(Open("bjt_amplifier.cir"), nullptr);
    SelectMode();
    const CircuitObject* q1 = Part("Q1");
    ASSERT_NE(q1, nullptr);
    const Rect32 b = ObjectBounds(*q1);
    ASSERT_TRUE(view->ExecuteCommand(kModeText));
    automation::QueueModalScript([&](platform::Dialog& d) {
        TextSheetPage(d).SetItemText(10, ".LIB \"" + library.string() + "\"");
        automation::ClickItem(d, 1);
        return 1;
    });
    Click(4, 30);
    SelectMode();
    SetValue((b.left + b.right) / 16, (b.top + b.bottom) / 16, "QLIB");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeInfo));
    ClickPart("Q1");
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(FrontPath(), "mine.lib");
    auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    auto* text = child ? dynamic_cast<CCTDraw*>(child->draw) : nullptr;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SelectedLine(*text).rfind(".MODEL QLIB", 0), 0u) << SelectedLine(*text);
    // Info on the .LIB grid text opens the library it names.
    frame.ExecuteCommand(kCmdCloseWindow);
    dynamic_cast<CMDIFrame&>(*view->frame).Activate();
    platform::Application::PumpMessages();
    ASSERT_EQ(FrontPath(), "bjt_amplifier.cir");
    const GridText& lib = *view->document->gridTexts.front();
    const Rect32 at = GridTextBounds(lib);
    Click((at.left + at.right) / 16, (at.top + at.bottom) / 16);
    EXPECT_EQ(FrontPath(), "mine.lib");
}

// The line command in a text window: in Info mode a double click on a .INC line opens
// the file, on .LIB the library, on a continued subcircuit call the subcircuit in its
// library; a missing include file is reported by name.
TEST_F(PartInfo, InfoDoubleClickOpensWhatTheLineNames) {
    const fs::path deck = folder / "lines.cir";
    Write(folder / "parts.inc", "* included\nR9 1 0 1k\n");
    Write(folder / "subs.lib", "* subcircuits\n\n.SUBCKT MYSUB A B PARAMS: G=1\nR1 A B 1k\n.ENDS\n");
    Write(deck, "* info lines\n.INC parts.inc\n.LIB \"" + (folder / "subs.lib").string() +
                    "\"\nX1 1 0\n+ MYSUB PARAMS: G=2\nV1 1 0 1\n.END\n");
    CMDIFrame* window = OpenWithFileOpen(deck);
    ASSERT_NE(window, nullptr);
    auto* lines = dynamic_cast<CCTDraw*>(window->draw);
    ASSERT_NE(lines, nullptr);
    CTxtEdit& edit = lines->textArea;
    ASSERT_TRUE(lines->ExecuteCommand(kCmdModeInfo));
    auto doubleClick = [&](int line) {
        window->Activate();
        platform::Application::PumpMessages();
        DoubleClickLine(edit, line);
    };
    doubleClick(1);
    EXPECT_EQ(FrontPath(), "parts.inc");
    doubleClick(2);
    EXPECT_EQ(FrontPath(), "subs.lib");
    // The second line of the call runs the first.
    doubleClick(4);
    EXPECT_EQ(FrontPath(), "subs.lib");
    auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    auto* library = child ? dynamic_cast<CCTDraw*>(child->draw) : nullptr;
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(SelectedLine(*library).rfind(".SUBCKT MYSUB", 0), 0u) << SelectedLine(*library);
    // Outside Info mode a double click only selects a word.
    ASSERT_TRUE(lines->ExecuteCommand(kModeSelect));
    doubleClick(1);
    EXPECT_EQ(FrontPath(), "lines.cir");
}

// A double click on an include line whose file is not there: the report numbers the line
// as the user sees it, in a deck's text and in a schematic's text area (whose statements
// the reader takes after a title line of its own).
TEST_F(PartInfo, InfoDoubleClickOnAMissingIncludeReportsItsLine) {
    auto reportedLine = [&](CTxtEdit& edit, int line) {
        reports.texts.clear();
        reports.lines.clear();
        DoubleClickLine(edit, line);
        std::string shown;
        EXPECT_EQ(reports.texts.size(), 1u);
        if (!reports.texts.empty()) {
            EXPECT_NE(reports.texts[0].find("NOTHERE.INC"), std::string::npos) << reports.texts[0];
        }
        for (const auto& lines : reports.lines)
            for (const ReportLine& l : lines)
                if (l.label == "Line:") shown = l.value;
        return shown;
    };
    const fs::path deck = folder / "missing.cir";
    Write(deck, "* missing include\nV1 1 0 1\n.INC nothere.inc\nR1 1 0 1k\n.END\n");
    CMDIFrame* window = OpenWithFileOpen(deck);
    ASSERT_NE(window, nullptr);
    auto* text = dynamic_cast<CCTDraw*>(window->draw);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->ExecuteCommand(kCmdModeInfo));
    EXPECT_EQ(reportedLine(text->textArea, 2), "3");

    ASSERT_NE(Open("bjt_amplifier.cir"), nullptr);
    view->ShowTab(CCirDraw::kMainPane, -1);
    CTxtEdit& edit = view->textArea;
    edit.SetFocus();
    edit.SetSel(0, 0);
    automation::SendText(edit, "* one\r* two\r.INC nothere.inc\r");
    ASSERT_EQ(edit.GetLine(2), ".INC nothere.inc");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeInfo));
    EXPECT_EQ(reportedLine(edit, 2), "3");
}

// A .MACRO line of a schematic's text area whose file is not there: the message names
// the file.
TEST_F(PartInfo, InfoDoubleClickOnAMissingMacroFileReportsIt) {
    ASSERT_NE(Open("bjt_amplifier.cir"), nullptr);
    view->ShowTab(CCirDraw::kMainPane, -1);
    CTxtEdit& edit = view->textArea;
    edit.SetFocus();
    edit.SetSel(0, 0);
    automation::SendText(edit, ".MACRO AMP nothere(GAIN)\r");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeInfo));
    reports.texts.clear();
    DoubleClickLine(edit, 0);
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("nothere"), std::string::npos) << reports.texts[0];
    EXPECT_EQ(FrontPath(), "bjt_amplifier.cir");
}

// Info on a user source opens its waveform file, named without extension, as the ".USR"
// file beside the circuit.
TEST_F(PartInfo, InfoModeOpensTheWaveformFileOfAUserSource) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("User Source", 10, 10);
    PlaceAt("Ground", 10, 16);
    SaveAs("source.cir");
    Write(folder / "wave.USR", "0 0\n1m 1\n");
    SelectMode();
    const CircuitObject* source = nullptr;
    for (const auto& o : view->document->objects)
        if (o->kind == OK_COMPONENT && o->def && o->def->type == CT_USER_SOURCE) source = o.get();
    ASSERT_NE(source, nullptr);
    const Rect32 b = ObjectBounds(*source);
    SetValue((b.left + b.right) / 16, (b.top + b.bottom) / 16, "wave");
    ASSERT_TRUE(frame.ExecuteCommand(kCmdModeInfo));
    Click((b.left + b.right) / 16, (b.top + b.bottom) / 16);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(FrontPath(), "wave.USR");
}
