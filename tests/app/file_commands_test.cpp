// The main frame's File commands and the roads that open a file: File/Open, Close,
// Revert, Print Setup and the window snapshot through the frame's commands and keys; a
// file opens by what it holds whichever road names it; the Limits dialog's buttons act
// on the analysis.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/main_app.h"
#include "app/program_accelerators.h"
#include "foundation/paths.h"
#include "foundation/recent_list.h"
#include "platform/automation.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "plots/axis_transform.h"
#include "plots/plot_view.h"
#include "ui/framework/colour_slots.h"
#include "program_frame.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::key::F;

namespace file_commands {

constexpr int kCtrl = platform::kCtrlDown, kShift = platform::kShiftDown;
constexpr const char* kDeck = "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\n"
                              "C1 out 0 1u\r\n.TRAN 10u 10m\r\n.END\r\n";
constexpr const char* kSchematic = "[Main]\r\nFileType=CIR\r\nVersion=7.00\r\n";

// Reports kept, a question answered Yes.
struct YesReports : ReportContext {
    std::vector<std::string> texts;
    int ShowReportDialog(ReportDelivery& report) override {
        texts.push_back(std::to_string(report.id) + ": " + report.text);
        return 6;
    }
};

struct FileCommands : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7filecmd"); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::vector<CMDIFrame*> Documents() {
        std::vector<CMDIFrame*> out;
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* f = dynamic_cast<CMDIFrame*>(child)) out.push_back(f);
        return out;
    }
    void CloseDocuments() {
        for (CMDIFrame* f : Documents()) f->Destroy();
    }
    bool Enabled(int id) {
        platform::CommandUI ui(id);
        return frame.RouteUpdate(ui) && ui.Enabled();
    }
};


// Every road that names a file opens it by what it holds: a deck of any extension in a
// text window, a schematic circuit in a schematic window, anything else with a message
// naming the file and why.
TEST_F(FileCommands, EveryRoadOpensAFileByWhatItHolds) {
    const std::string binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // A deck with a stray NUL far down: a text window would end its text there and the
    // next save would lose the rest.
    const std::string lateNul = "Late NUL\r\n" + std::string(8000, '*').insert(0, "* ") + "\r\nR1 1 0 1" +
                                std::string(1, '\0') + "k\r\n.END\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        int message;  // 0: opens in a window of the kind below
        int kind = kDrawText;
    };
    const Case cases[] = {
        {"deck.cir", kDeck, 0},          {"deck.net", kDeck, 0},      {"deck.ckt", kDeck, 0},
        {"schem.cir", kSchematic, 0, kDrawSchematic}, {"schem.ckt", kSchematic, 0, kDrawSchematic},
        {"picture.cir", binary, 14095},  {"late.cir", lateNul, 14095},
        {"models.lbr", "* library\r\n", 5355}, {"model.mdl", "* data\r\n", 14097},
    };
    struct Road {
        const char* name;
        std::function<void(const std::string&)> open;
    };
    const Road roads[] = {
        {"File/Open", [this](const std::string& path) {
             automation::QueueFileDialogAnswer({path});
             ASSERT_TRUE(frame.ExecuteCommand(57601));
         }},
        {"Ctrl+O", [this](const std::string& path) {
             automation::QueueFileDialogAnswer({path});
             automation::SendKey(frame, 'O', kCtrl);
             EXPECT_EQ(automation::PendingAnswers(), 0);
         }},
        {"command line", [](const std::string& path) { OpenCommandLineFiles(ParseCommandLine("\"" + path + "\""), ""); }},
        {"second start", [this](const std::string& path) {
             OpenCommandLineFiles(ParseCommandLine(fs::path(path).filename().string()), folder.string());
         }},
        {"recent list", [this](const std::string& path) {
             FileMru().Clear();
             FileMru().SetSize(4);
             FileMru().AddToTop(path.c_str());
             ASSERT_TRUE(frame.ExecuteCommand(57616));
         }},
        {"drop", [this](const std::string& path) {
             frame.AcceptFiles(true);
             automation::DropFiles(frame, {path});
         }},
    };
    for (const Road& road : roads) {
        for (const Case& c : cases) {
            const std::string path = Write(c.name, c.bytes);
            reports.texts.clear();
            reports.lines.clear();
            road.open(path);
            const std::vector<CMDIFrame*> docs = Documents();
            if (c.message == 0) {
                EXPECT_TRUE(reports.texts.empty()) << road.name << " " << c.name << ": " << reports.texts.front();
                ASSERT_EQ(docs.size(), 1u) << road.name << " " << c.name;
                EXPECT_EQ(docs.front()->kind, c.kind) << road.name << " " << c.name;
                EXPECT_EQ(docs.front()->GetTitle(), path) << road.name;
            } else {
                EXPECT_TRUE(docs.empty()) << road.name << " " << c.name;
                ASSERT_EQ(reports.texts.size(), 1u) << road.name << " " << c.name;
                const std::string& text = reports.texts.front();
                EXPECT_EQ(text.rfind(std::to_string(c.message) + ": ", 0), 0u) << road.name << " " << text;
                // The file is named in the text or in the report's "File" line.
                bool named = text.find(path) != std::string::npos;
                for (const ReportLine& line : reports.lines.front()) named |= line.value == path;
                EXPECT_TRUE(named) << road.name << " " << text;
            }
            CloseDocuments();
        }
    }
    FileMru().Clear();
    // The messages say why.
    reports.texts.clear();
    OpenFileByKind(Write("picture.cir", binary), 1);
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("it is not a text file"), std::string::npos);
    // A name that is no file says so.
    reports.texts.clear();
    OpenCommandLineFiles(ParseCommandLine("\"" + (folder / "missing.cir").string() + "\""), "");
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts.front().rfind("15022: ", 0), 0u) << reports.texts.front();
}

// The Open dialog offers the examples shipped beside the program: a new user opens the
// RC low-pass deck from there with Ctrl+O.
TEST_F(FileCommands, OpenOffersTheShippedExamples) {
    const char* saved = std::getenv("OB7_HOME");
    const std::string home = saved ? saved : "";
    ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
    GetModuleFolder();
    const fs::path examples = fs::path(OB7_SHIPPED_DATA) / "examples";
    automation::QueueFileDialogAnswer({(examples / "rc_lowpass.cir").string()});
    automation::SendKey(frame, 'O', kCtrl);
    const std::vector<std::string> places = automation::LastFileDialogOptions().places;
    if (home.empty()) ::unsetenv("OB7_HOME");
    else ::setenv("OB7_HOME", home.c_str(), 1);
    GetModuleFolder();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(fs::path(places.front()), examples);
    EXPECT_TRUE(fs::exists(examples / "schematic" / "bjt_amplifier.cir"));
    ASSERT_EQ(Documents().size(), 1u);
    auto* deck = dynamic_cast<CTxtFrame*>(Documents().front());
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->view.textArea.GetText().rfind("RC low-pass filter", 0), 0u);
}

// File/New of a model library opens an empty library window under an untitled name.
TEST_F(FileCommands, NewLibraryOpensAnEmptyLibraryWindow) {
    reports.texts.clear();
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 11403);
        automation::ClickItem(d, 1);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(11400));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents().front()->kind, kDrawModelLibrary);
    EXPECT_NE(Documents().front()->GetTitle().find("lib"), std::string::npos) << Documents().front()->GetTitle();
}

// The File menu's items and keys that the main frame carries: each enabled one does
// what it says, each printed key is bound to its item's command.
TEST_F(FileCommands, FileMenuItemsAndKeysDoWhatTheySay) {
    platform::Menu& file = *frame.MainMenu().SubMenu(0);
    // The printed keys of the items this frame carries, as key events.
    struct Key {
        const char* text;
        int key, modifiers;
    };
    const Key keys[] = {{"Ctrl+O", 'O', kCtrl}, {"Ctrl+F4", F(4), kCtrl}, {"Ctrl+N", 'N', kCtrl}};
    for (int id : {11400, 57601, 57602}) {
        const int pos = file.FindPosition(id);
        ASSERT_GE(pos, 0) << id;
        const std::string& text = file.At(pos).text;
        const std::string printed = text.substr(text.find('\t') + 1);
        const Key* key = nullptr;
        for (const Key& k : keys)
            if (printed == k.text) key = &k;
        ASSERT_NE(key, nullptr) << text;
        EXPECT_EQ(TranslateProgramAccelerators(platform::KeyEvent{key->key, key->modifiers}), id) << text;
    }
    // Revert is the documents' own command.
    EXPECT_GE(file.FindPosition(12506), 0);
    EXPECT_EQ(file.FindPosition(57605), -1);

    // Without a document: Open and Print Setup are enabled, Close and Revert are not.
    EXPECT_TRUE(Enabled(57601));
    EXPECT_TRUE(Enabled(57606));
    EXPECT_FALSE(Enabled(57602));
    EXPECT_FALSE(Enabled(12506));

    // Open (Ctrl+O): the Open dialog, and the chosen deck in a text window.
    const std::string path = Write("rc.cir", kDeck);
    automation::QueueFileDialogAnswer({path});
    automation::SendKey(frame, 'O', kCtrl);
    EXPECT_EQ(automation::LastFileDialogOptions().title, "Open");
    ASSERT_EQ(Documents().size(), 1u);
    auto* deck = dynamic_cast<CTxtFrame*>(Documents().front());
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->view.textArea.GetText(), kDeck);
    platform::Application::PumpMessages();
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("main_window_file_open.png")));

    // Revert from the File menu: the typed change is gone after the question.
    deck->view.textArea.SetFocus();
    deck->view.textArea.SetSel(0, 0);
    automation::SendText(deck->view.textArea, "* edited\r\n");
    ASSERT_NE(deck->view.textArea.GetText(), kDeck);
    ASSERT_TRUE(Enabled(12506));
    YesReports yes;
    SetReportContext(&yes);
    ASSERT_TRUE(frame.ExecuteCommand(12506));
    SetReportContext(&reports);
    ASSERT_EQ(yes.texts.size(), 1u);
    EXPECT_EQ(yes.texts.front().rfind("13511: ", 0), 0u) << yes.texts.front();
    ASSERT_EQ(Documents().size(), 1u);
    deck = dynamic_cast<CTxtFrame*>(Documents().front());
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->view.textArea.GetText(), kDeck);
    EXPECT_FALSE(deck->view.IsModified());

    // Print Setup: the chosen orientation is the program's.
    automation::QueuePrintDialogAnswer([](platform::PrintSettings& s) {
        s.landscape = true;
        return true;
    });
    ASSERT_TRUE(frame.ExecuteCommand(57606));
    EXPECT_TRUE(PrinterChoice.landscape);

    // Ctrl+Shift+W prints the program's window on one page.
    const fs::path pdf = folder / "snapshot.pdf";
    PrinterChoice.outputFile = pdf.string();
    automation::SendKey(frame, 'W', kCtrl | kShift);
    const std::string bytes = ReadAll(pdf);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");

    // Close (Ctrl+F4) closes the document; then nothing is left to close.
    ASSERT_TRUE(Enabled(57602));
    automation::SendKey(frame, F(4), kCtrl);
    platform::Application::PumpMessages();
    EXPECT_TRUE(Documents().empty());
    EXPECT_FALSE(Enabled(57602));
    // The menu item does the same.
    automation::QueueFileDialogAnswer({path});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_EQ(Documents().size(), 1u);
    ASSERT_TRUE(frame.ExecuteCommand(57602));
    platform::Application::PumpMessages();
    EXPECT_TRUE(Documents().empty());
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// A deck that another program changed on the disk since the window read or saved it is
// not saved over without the question: No keeps the other program's change, Yes saves.
TEST_F(FileCommands, SavingOverAChangeMadeOnTheDiskAsksFirst) {
    struct Answers : ReportContext {
        std::vector<int> buttons;
        std::vector<std::string> texts;
        int ShowReportDialog(ReportDelivery& report) override {
            texts.push_back(std::to_string(report.id) + ": " + report.text);
            const int button = buttons.empty() ? 1 : buttons.front();
            if (!buttons.empty()) buttons.erase(buttons.begin());
            return button;
        }
    } answers;
    const std::string path = Write("rc.cir", kDeck);
    automation::QueueFileDialogAnswer({path});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_EQ(Documents().size(), 1u);
    auto* deck = dynamic_cast<CTxtFrame*>(Documents().front());
    ASSERT_NE(deck, nullptr);
    auto edit = [deck](const char* text) {
        deck->view.textArea.SetFocus();
        deck->view.textArea.SetSel(0, 0);
        automation::SendText(deck->view.textArea, text);
    };
    SetReportContext(&answers);
    // Nobody else wrote the file: saved at once, twice.
    for (const char* line : {"* one\r\n", "* two\r\n"}) {
        edit(line);
        automation::SendKey(frame, 'S', kCtrl);
        EXPECT_EQ(ReadAll(path), deck->view.textArea.GetText());
    }
    EXPECT_TRUE(answers.texts.empty());

    Write("rc.cir", "* another program's deck\r\n.END\r\n");
    edit("* three\r\n");
    answers.buttons = {kButtonNo};
    ASSERT_TRUE(frame.ExecuteCommand(57603));
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0].rfind("13508: The file " + path + " on the disk has been changed.", 0), 0u)
        << answers.texts[0];
    EXPECT_EQ(ReadAll(path), "* another program's deck\r\n.END\r\n");
    EXPECT_TRUE(deck->view.IsModified());

    answers.buttons = {kButtonYes};
    ASSERT_TRUE(frame.ExecuteCommand(57603));
    EXPECT_EQ(answers.texts.size(), 2u);
    EXPECT_EQ(ReadAll(path), deck->view.textArea.GetText());
    EXPECT_FALSE(deck->view.IsModified());
    SetReportContext(&reports);
    CloseDocuments();
}

// Old Macintosh text ends its lines with a lone carriage return: the window shows it line
// by line, the run reads it so, and a save keeps its line ends.
TEST_F(FileCommands, OldMacintoshTextOpensLineByLineRunsAndIsSavedSo) {
    const std::string deck = "RC low-pass filter\rV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\rR1 in out 1k\r"
                             "C1 out 0 1u\r.TRAN 10u 10m\r.END\r";
    const std::string path = Write("oldmac.cir", deck);
    automation::QueueFileDialogAnswer({path});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_EQ(Documents().size(), 1u);
    auto* window = dynamic_cast<CTxtFrame*>(Documents().front());
    ASSERT_NE(window, nullptr);
    CTxtEdit& text = window->view.textArea;
    EXPECT_EQ(text.GetLineCount(), 7);  // six lines, and the empty one after the last end
    EXPECT_EQ(text.GetLine(2), "R1 in out 1k");
    EXPECT_EQ(text.GetLine(5), ".END");

    text.SetFocus();
    text.SetSel(text.GetTextLength(), text.GetTextLength());
    automation::SendText(text, "* edited\r");
    automation::SendKey(frame, 'S', kCtrl);
    EXPECT_EQ(ReadAll(path), deck + "* edited\r");

    ASSERT_TRUE(StartCircuitAnalysis(0)) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_EQ(RunActiveAnalysis(), 0) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_TRUE(fs::exists(folder / "oldmac.TNO"));
    CloseDocuments();
}

// The Limits dialog's Run, Stepping... and Properties... act on the analysis, even with
// the deck's window active.
TEST_F(FileCommands, LimitsButtonsRunOpenSteppingAndProperties) {
    automation::QueueFileDialogAnswer({Write("rc.cir", kDeck)});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    CMDIFrame* deck = Documents().front();
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    deck->Activate();
    automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->data.PointCount(0), 50);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    // While the analysis is active a dropped deck named .cir opens; a dropped schematic
    // is passed over.
    frame.AcceptFiles(true);
    const std::string other = Write("other.cir", kDeck);
    automation::DropFiles(frame, {Write("schem.cir", kSchematic), other});
    std::vector<std::string> titles;
    for (CMDIFrame* f : Documents()) titles.push_back(f->GetTitle());
    EXPECT_NE(std::find(titles.begin(), titles.end(), other), titles.end());
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();

    // Properties... and Stepping... open their modal dialogs, which close the Limits
    // dialog; F9 of the analysis window brings it back.
    for (int button : {kLimProperties, kLimStepping}) {
        if (!AnalysisLimitsDialog) { ASSERT_TRUE(window->ExecuteCommand(kCmdAnalysisLimits)); }
        std::string caption;
        automation::QueueModalScript([&caption](platform::Dialog& d) {
            caption = d.Text();
            return 2;
        });
        ASSERT_NE(AnalysisLimitsDialog, nullptr) << button;
        automation::ClickItem(*AnalysisLimitsDialog, button);
        platform::Application::PumpMessages();
        EXPECT_FALSE(caption.empty()) << button;
        EXPECT_EQ(automation::PendingAnswers(), 0) << button;
    }
}

// A name chosen from a DC name list is swept by the next run, as a typed one is.
TEST_F(FileCommands, ChosenDcNameIsSweptByTheRun) {
    const std::string deckText = "two sources\r\nV1 a 0 DC 0\r\nV2 b 0 DC 0\r\nR1 a 0 1k\r\nR2 b 0 1k\r\n"
                                 ".DC V1 0 2 0.5\r\n.PLOT DC V(B)\r\n.END\r\n";
    automation::QueueFileDialogAnswer({Write("two.cir", deckText)});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_TRUE(frame.ExecuteCommand(17602));
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    const int name = kLimField0 + 3;
    EXPECT_EQ(d->ItemText(name), "V1");
    const int v2 = d->FindStringExact(name, "V2");
    ASSERT_GE(v2, 0);
    d->FocusItem(name);
    // The user steps down the list to V2 and runs without leaving the field.
    for (int i = 0; i < d->ItemCount(name) && d->ItemText(name) != "V2"; ++i)
        automation::SendKeyToItem(*d, name, platform::key::kDown);
    ASSERT_EQ(d->ItemText(name), "V2");
    automation::SendKey(frame, F(2));
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->data.PointCount(0), 2);
    double top = 0;
    for (int i = 0; i <= view->data.PointCount(0); ++i) top = std::max(top, view->data.Y(0, i));
    EXPECT_NEAR(top, 2.0, 1e-6);  // V(B) follows V2 from 0 to 2 V
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// Run with the Variable 1 Name emptied: the run stops with a format error on that field,
// without an empty "Text:" line.
TEST_F(FileCommands, AnEmptyDcNameIsAFormatError) {
    const std::string deckText = "divider\r\nV1 in 0 DC 0\r\nR1 in out 1k\r\nR2 out 0 1k\r\n"
                                 ".DC V1 0 1 0.5\r\n.PLOT DC V(OUT)\r\n.END\r\n";
    automation::QueueFileDialogAnswer({Write("empty.cir", deckText)});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_TRUE(frame.ExecuteCommand(17602));
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    const int name = kLimField0 + 3;
    d->FocusItem(name);
    d->SetItemText(name, "");
    reports.texts.clear();
    reports.lines.clear();
    automation::SendKey(frame, F(2));
    platform::Application::PumpMessages();
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("13583: Format error.", 0), 0u) << reports.texts[0];
    // The labelled lines are in the report's text.
    EXPECT_EQ(reports.texts[0].find("Text:"), std::string::npos) << reports.texts[0];
}

// A model parameter as the DC sweep's variable, written in the deck's .DC statement: each
// wrong form stops the run with its own message on the Name field; a right one sweeps.
TEST_F(FileCommands, TheDcModelParameterNameFormsHaveTheirMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {"D DX(IS", "13582: Missing ')'."},
        {"D DX(NOSUCH)", "13584: Unknown model parameter."},
        {"D NOMODEL(IS)", "13583: Format error."},
        {"D DX(IS)", nullptr},
    };
    int n = 0;
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const std::string deckText = std::string("diode\r\nV1 in 0 DC 1\r\nR1 in a 1k\r\nD1 a 0 DX\r\n") +
                                     ".MODEL DX D(IS=1e-14)\r\n.DC " + text + " 1e-14 1e-13 1e-14\r\n" +
                                     ".PLOT DC V(A)\r\n.END\r\n";
        // Each deck in a window of its own, the last one closed with its analysis.
        while (!Documents().empty() && frame.ExecuteCommand(57602)) platform::Application::PumpMessages();
        automation::QueueFileDialogAnswer({Write("model" + std::to_string(++n) + ".cir", deckText)});
        ASSERT_TRUE(frame.ExecuteCommand(57601));
        ASSERT_TRUE(frame.ExecuteCommand(17602));
        CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
        ASSERT_NE(d, nullptr);
        reports.texts.clear();
        reports.lines.clear();
        automation::SendKey(frame, F(2));
        platform::Application::PumpMessages();
        if (!message) {
            EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
            CAPDraw* view = ActiveAnalysisView();
            ASSERT_NE(view, nullptr);
            EXPECT_GT(view->data.PointCount(0), 2);
            continue;
        }
        ASSERT_EQ(reports.texts.size(), 1u) << d->ItemText(kLimField0 + 3);
        EXPECT_EQ(reports.texts[0].rfind(message, 0), 0u) << reports.texts[0];
    }
}

// Noise runs with a wrong Noise Input or Noise Output: a missing output node is an illegal
// node name showing that one name, a missing input a source not found; the input is
// looked at first.
TEST_F(FileCommands, NoiseRunNamesTheWrongInputOrOutput) {
    const std::string deckText = "noise\r\nVIN in 0 DC 0 AC 1\r\nR1 in out 1k\r\nR2 out 0 1k\r\n"
                                 ".NOISE V(out) VIN 10\r\n.AC DEC 5 10 1k\r\n.PRINT NOISE ONOISE\r\n.END\r\n";
    automation::QueueFileDialogAnswer({Write("noise.cir", deckText)});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_TRUE(frame.ExecuteCommand(17601));
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    const int input = kLimField0 + 4, output = kLimField0 + 5;
    struct Case {
        const char* input;
        const char* output;
        const char* message;  // empty: the run goes through
        const char* text;
    };
    const Case cases[] = {
        {"VIN", "out", "", ""},
        {"VIN", "nosuch", "13561: Illegal node name.", "nosuch"},
        {"VIN", "out,nosuch", "13561: Illegal node name.", "nosuch"},
        {"VIN", "nosuch,out", "13561: Illegal node name.", "nosuch"},
        {"R1", "nosuch", "13530: Source not found.", "R1"},
        {"VX", "out", "13530: Source not found.", "VX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " / " + c.output);
        // Typed into one field after the other, the run started from the second. F9
        // brings the dialog back where a run put it out of the plot's way.
        automation::SendKey(frame, F(9));
        d->FocusItem(input);
        d->SetItemText(input, c.input);
        d->FocusItem(output);
        d->SetItemText(output, c.output);
        reports.texts.clear();
        reports.lines.clear();
        automation::SendKey(frame, F(2));
        platform::Application::PumpMessages();
        if (!*c.message) {
            EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
            continue;
        }
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0], std::string(c.message) + "\nText:\t" + c.text);
    }
}

// A DC sweep from -0.1 to 0.1 V plotted against its source: the X axis spans the sweep
// exactly in tenths of it, the zero lines are light grey under the curve, and a wheel
// turn with Ctrl toward the user zooms in, away zooms out; without Ctrl it does nothing.
TEST_F(FileCommands, DcSweepAxisZeroLineAndWheel) {
    const std::string deckText = "divider\r\nV1 in 0 DC 0\r\nR1 in out 1k\r\nR2 out 0 1k\r\n"
                                 ".DC V1 -0.1 0.1 0.01\r\n.PLOT DC V(OUT)\r\n.END\r\n";
    automation::QueueFileDialogAnswer({Write("sweep.cir", deckText)});
    ASSERT_TRUE(frame.ExecuteCommand(57601));
    ASSERT_TRUE(frame.ExecuteCommand(17602));
    automation::SendKey(frame, F(2));
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->data.plottedCount, 0);
    const GraphRecord& g = view->data.curves[0];
    EXPECT_DOUBLE_EQ(std::min(g.axis[kXAxis].min, g.axis[kXAxis].max), -0.1);
    EXPECT_DOUBLE_EQ(std::max(g.axis[kXAxis].min, g.axis[kXAxis].max), 0.1);
    EXPECT_NEAR(g.axis[kXAxis].gridStep, 0.02, 1e-12);
    // The Y data, -50m to 50m, on a scale that holds them.
    EXPECT_LE(g.axis[kYAxis].min, -0.05);
    EXPECT_GE(g.axis[kYAxis].max, 0.05);

    view->Invalidate();
    platform::Application::PumpMessages();
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng((std::filesystem::current_path() / "dc_sweep_plot.png").string()));
    // The vertical zero line at X = 0, a quarter of the pane from its top (the curve
    // crosses it in the middle).
    const int x0 = ValueToPixel(g, kXAxis, 0.0);
    const int y = g.plot.top + g.plot.Height() / 4;
    EXPECT_EQ(image.Pixel(x0, y), DefaultPaletteColor(7));

    // The wheel, Ctrl held or not: toward the user (negative delta) zooms in by two,
    // away zooms out.
    const platform::Point middle{(g.plot.left + g.plot.right) / 2, (g.plot.top + g.plot.bottom) / 2};
    auto wheel = [&](int delta, int flags) {
        automation::SendMouse(*view, platform::MouseAction::Wheel, middle, flags, delta);
        platform::Application::PumpMessages();
    };
    const double span = g.axis[kXAxis].max - g.axis[kXAxis].min;
    wheel(-120, 0);
    EXPECT_NEAR(g.axis[kXAxis].max - g.axis[kXAxis].min, span / 2, 1e-12);
    wheel(120, 0);
    EXPECT_NEAR(g.axis[kXAxis].max - g.axis[kXAxis].min, span, 1e-12);
    wheel(-120, platform::kMouseCtrl);
    EXPECT_NEAR(g.axis[kXAxis].max - g.axis[kXAxis].min, span / 2, 1e-12);
    wheel(120, platform::kMouseCtrl);
    EXPECT_NEAR(g.axis[kXAxis].max - g.axis[kXAxis].min, span, 1e-12);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

}  // namespace file_commands
