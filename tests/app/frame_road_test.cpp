// The road from a deck to its numbers as a user takes it, through the main frame only:
// File/Open (the command, answering its file dialog) of every example deck and every
// reference deck, the analysis from the Analysis menu, Run pressed in the Limits dialog
// with the progress bar chosen in Preferences, F5 for the numeric output; a second run
// with a changed limit; Exit with the analysis window open. And the program installed
// in a folder nobody may write still starts, runs and keeps its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/numeric_output.h"
#include "foundation/message_codes.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/curve_cells.h"
#include "app/circuit_analysis.h"
#include "app/command_line.h"
#include "app/display_fonts.h"
#include "app/default_properties.h"
#include "app/document_openers.h"
#include "app/file_new_dialog.h"
#include "app/main_app.h"
#include "app/preferences.h"
#include "app/program_accelerators.h"
#include "app/settings_profile.h"
#include "app/startup_libraries.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/colour_font_page.h"
#include "foundation/font_record.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/printing.h"
#include "platform/property_sheet.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "program_frame.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::key::F;

namespace frame_road {
namespace {

constexpr int kCmdOpen = 57601, kCmdExit = 12513, kCmdPreferences = 18410;
constexpr int kMsgQuit = 14063;

constexpr int kMsgSaveChanges = 13556;

// Reports kept; the quit question answered Yes, the save question with saveAnswer (its
// buttons kept), every other one with its first button.
struct RoadReports : ReportContext {
    std::vector<std::string> texts;
    int saveAnswer = 7;
    std::vector<int> saveStyles;
    int ShowReportDialog(ReportDelivery& report) override {
        if (report.id == kMsgQuit) return 6;
        if (report.id == kMsgSaveChanges) {
            saveStyles.push_back(report.style & 0xF);
            return saveAnswer;
        }
        texts.push_back(report.caption + " " + std::to_string(report.id) + ": " + report.text);
        return 1;
    }
    // Errors only: a deck may warn (a part named like a node, a model default).
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const std::string& t : texts)
            if (t.rfind("OB7 Error", 0) == 0) out.push_back(t);
        return out;
    }
};

// Remembers every text the status bar's progress pane shows while a run goes: the
// timer fires in the run's own message pumping.
struct ProgressWatch : platform::Window {
    explicit ProgressWatch(CMainFrame& frame) : frame_(frame) {
        Create(nullptr, platform::Rect{0, 0, 10, 10});
        SetTimer(1, 2);
    }
    ~ProgressWatch() override {
        KillTimer(1);
        Destroy();
    }
    void OnTimer(int) override {
        const std::string text = frame_.PaneText(kPaneProgress);
        if (!text.empty()) seen.insert(text);
    }
    std::set<std::string> seen;

private:
    CMainFrame& frame_;
};

// The first analysis a deck asks for: transient, AC or DC (its command), transient when
// it names none of them.
int AnalysisCommandOf(const std::string& deck) {
    std::string upper = deck;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& [statement, command] : {std::pair{"\n.TRAN", 17600}, {"\n.AC", 17601}, {"\n.DC", 17602}})
        if (upper.find(statement) != std::string::npos) return command;
    return 17600;
}

struct FrameRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7road", platform::Rect{0, 0, 1100, 760});
        SetReportContext(&road);
        savedProfile = ProfileFile.path;
        ProfileFile.path = (folder / "ombr.dat").string();
        Start();
    }
    // What the program's start does for the frame: the document and analysis commands,
    // the status bar, the accelerators ahead of the windows.
    void Start() {
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        frame.CreateStatusBar(true);
        frame.Show(true);
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        EndCircuitAnalysis();
        automation::ClearAnswers();
        PrinterChoice = platform::PrintSettings{};
        Preferences.progressBar = 0;  // the program's default, for the tests after these
        ProfileFile.path = savedProfile;
        if (frame.IsCreated()) CloseFrame();
        else {
            TestApp().SetMainWindow(nullptr);
            SetReportContext(nullptr);
            fs::remove_all(folder);
        }
    }
    // File/Open answered with the file: the window it opened.
    CTxtFrame* OpenByCommand(const fs::path& path) {
        automation::QueueFileDialogAnswer({path.string()});
        if (!frame.ExecuteCommand(kCmdOpen)) return nullptr;
        return dynamic_cast<CTxtFrame*>(frame.ActiveChild());
    }
    // Run pressed in the Limits dialog; the run ends before the click's pump returns.
    void PressRun() {
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        automation::ClickItem(*AnalysisLimitsDialog, kLimRun);
        platform::Application::PumpMessages();
    }
    // F5: the window of the numeric output, its text as shown.
    std::string NumericOutputByF5(const fs::path& expected) {
        automation::SendKey(frame, F(5));
        platform::Application::PumpMessages();
        auto* window = dynamic_cast<CTxtFrame*>(frame.ActiveChild());
        if (!window || !window->view.document) return {};
        EXPECT_EQ(fs::path(window->view.document->path), expected);
        return window->view.textArea.GetText();
    }

    RoadReports road;
    std::string savedProfile;
};

fs::path ExampleFolder() { return fs::path(OB7_SOURCE_DIR) / "examples"; }
fs::path ReferenceDeckFolder() { return fs::path(OB7_SOURCE_DIR) / "tests/analysis/data/decks"; }

std::vector<fs::path> RoadDecks() {
    std::vector<fs::path> decks;
    for (const fs::path& folder : {ExampleFolder(), ReferenceDeckFolder()})
        for (const fs::directory_entry& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".cir") decks.push_back(e.path());
    std::sort(decks.begin(), decks.end());
    return decks;
}

}  // namespace

// Every deck of the examples and of the reference set goes the whole road: it opens by
// the File/Open command, its analysis starts from the Analysis menu, Run in the Limits
// dialog draws its curves with the progress pane shown, and F5 shows the numeric output
// the run wrote beside it.
TEST_F(FrameRoad, EveryDeckOpensRunsAndShowsItsNumbers) {
    ChooseProgressBar(frame);
    const std::vector<fs::path> decks = RoadDecks();
    ASSERT_GE(decks.size(), 15u);
    for (const fs::path& source : decks) {
        SCOPED_TRACE(source.filename().string());
        const fs::path deck = folder / source.filename();
        fs::copy_file(source, deck, fs::copy_options::overwrite_existing);
        road.texts.clear();
        CTxtFrame* window = OpenByCommand(deck);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(fs::path(window->view.document->path), deck);
        const int command = AnalysisCommandOf(ReadAll(deck));
        ASSERT_TRUE(frame.ExecuteCommand(command));
        ASSERT_NE(ActiveAnalysisWindow(), nullptr) << (road.texts.empty() ? "" : road.texts.front());
        const int kind = command - 17600;
        PressRun();
        CAPDraw* view = ActiveAnalysisView();
        ASSERT_NE(view, nullptr);
        EXPECT_GT(view->data.plottedCount, 0);
        EXPECT_GE(view->data.PointCount(0), 1);  // the last point's index
        EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
        EXPECT_FALSE(frame.ProgressShown());  // the pane goes with the run

        const fs::path output = NumericOutputPath(deck.string(), kind);
        ASSERT_TRUE(fs::exists(output));
        const std::string shown = NumericOutputByF5(output);
        EXPECT_FALSE(shown.empty());
        std::string onDisk = ReadAll(output);
        onDisk.erase(std::remove(onDisk.begin(), onDisk.end(), '\r'), onDisk.end());
        std::string text = shown;
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(text, onDisk);
        // The heading names the circuit (in a field of its own width).
        EXPECT_EQ(text.rfind("Circuit: " + deck.filename().string().substr(0, 20), 0), 0u) << text.substr(0, 200);

        // The analysis window's close box ends the analysis; the documents close.
        ActiveAnalysisWindow()->Close();
        platform::Application::PumpMessages();
        EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
    }
}

// The example RC filter: the main window with its deck, the Limits dialog and the plot
// are pictured; a run long enough to move the progress pane; F5 shows its limits; the
// time range changed in the Limits dialog, a second Run and F5 show the new numbers;
// Exit with the analysis window open closes it first and ends the program.
TEST_F(FrameRoad, SecondRunWithAChangedLimitAndExitWithTheAnalysisOpen) {
    ChooseProgressBar(frame);
    const fs::path deck = folder / "rc_lowpass.cir";
    fs::copy_file(ExampleFolder() / "rc_lowpass.cir", deck);
    // Many points (a small maximum step), so that the run takes long enough for the
    // pane to move.
    std::string text = ReadAll(deck);
    const size_t tran = text.find(".TRAN 10u 10m");
    ASSERT_NE(tran, std::string::npos);
    text.replace(tran, 13, ".TRAN 1u 100m 0 1u");
    std::ofstream(deck, std::ios::binary) << text;

    CTxtFrame* opened = OpenByCommand(deck);
    ASSERT_NE(opened, nullptr);
    // The deck's window fills the main window's client area; restored, it is still large.
    const platform::Rect client = frame.MdiClientRect();
    EXPECT_EQ(opened->State(), platform::ShowState::Maximized);
    EXPECT_GE(opened->ClientRect().Width(), client.Width() * 9 / 10);
    EXPECT_GE(opened->ClientRect().Height(), client.Height() * 8 / 10);
    EXPECT_GE(opened->GetPlacement().normal.Width(), client.Width() / 2);
    EXPECT_GE(opened->GetPlacement().normal.Height(), client.Height() / 2);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("road_main_window_deck.png")));
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    CAnalysisLimitsDlg* limits = AnalysisLimitsDialog;
    ASSERT_NE(limits, nullptr);
    EXPECT_TRUE(limits->Grab().SavePng(PngPath("road_limits_dialog.png")));
    EXPECT_EQ(limits->ItemText(kLimField0), "100M");
    {
        ProgressWatch watch(frame);
        PressRun();
        // The pane counted up during the run (a percentage between the ends).
        const bool between = std::any_of(watch.seen.begin(), watch.seen.end(), [](const std::string& t) {
            const int percent = std::atoi(t.c_str());
            return percent > 0 && percent < 100;
        });
        EXPECT_TRUE(between) << watch.seen.size();
    }
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->data.X(0, view->data.PointCount(0)), 100e-3, 1e-9);
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng(PngPath("road_plot_with_header.png")));

    const fs::path output = NumericOutputPath(deck.string(), 0);
    const std::string first = NumericOutputByF5(output);
    EXPECT_NE(first.find("Time Range           100M"), std::string::npos) << first.substr(0, 400);

    // Back to the analysis window (F4), its Limits dialog (F9), a shorter time range.
    automation::SendKey(frame, F(4));
    platform::Application::PumpMessages();
    if (!AnalysisLimitsDialog) { ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdAnalysisLimits)); }
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    // The user selects the field's text and types over it.
    AnalysisLimitsDialog->FocusItem(kLimField0);
    AnalysisLimitsDialog->SetItemText(kLimField0, "");
    automation::SendTextToItem(*AnalysisLimitsDialog, kLimField0, "5m");
    PressRun();
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->data.X(0, view->data.PointCount(0)), 5e-3, 1e-9);
    EXPECT_NE(ReadAll(output).find("Time Range           5m"), std::string::npos);
    const std::string second = NumericOutputByF5(output);
    EXPECT_NE(second.find("Time Range           5m"), std::string::npos) << second.substr(0, 400);

    // Exit with the analysis window open: the analysis ends first, then the program.
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExit));
    platform::Application::PumpMessages();
    EXPECT_FALSE(frame.IsCreated());
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
    EXPECT_EQ(Shell.analysisKind, -1);
}

// An untitled deck made with File/New lives in the user's documents folder, and a deck
// named on the command line relative to the working folder is taken there: the run of
// each, started from the menu and the Limits dialog, leaves its numeric output beside
// its deck and nothing in the program folder.
TEST_F(FrameRoad, UntitledAndRelativeDecksKeepTheirFilesBesideThem) {
    const fs::path documents = folder / "documents";
    fs::create_directories(documents);
    const char* saved = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedDocuments = saved ? saved : "";
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    SetDefaultFolders();

    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 11402);  // a SPICE text
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(11400));
    auto* untitled = dynamic_cast<CTxtFrame*>(frame.ActiveChild());
    ASSERT_NE(untitled, nullptr);
    const fs::path deck = untitled->view.document->path;
    EXPECT_EQ(deck.parent_path(), documents);
    untitled->view.textArea.SetFocus();
    automation::SendText(untitled->view.textArea,
                         "RC\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\nC1 out 0 1u\r\n.TRAN 10u 10m\r\n");
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    EXPECT_TRUE(fs::exists(documents / (deck.stem().string() + ".TNO")));
    ActiveAnalysisWindow()->Close();
    platform::Application::PumpMessages();
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();

    const fs::path work = folder / "work";
    fs::create_directories(work);
    fs::copy_file(ExampleFolder() / "rc_lowpass.cir", work / "rc_lowpass.cir");
    const fs::path started = fs::current_path();
    fs::current_path(work);
    OpenCommandLineFiles(ParseCommandLine("rc_lowpass.cir"), "");
    fs::current_path(started);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    EXPECT_TRUE(fs::exists(work / "rc_lowpass.TNO"));
    EXPECT_FALSE(fs::exists(documents / "rc_lowpass.TNO"));
    EXPECT_FALSE(fs::exists(folder / "data"));

    if (savedDocuments.empty()) ::unsetenv("XDG_DOCUMENTS_DIR");
    else ::setenv("XDG_DOCUMENTS_DIR", savedDocuments.c_str(), 1);
    SetDefaultFolders();
}

// Ctrl+Shift+W prints the window the user works in: with a dialog open over the frame,
// that dialog. Without a printer the print dialog comes first, and a PDF file chosen
// there takes the picture.
TEST_F(FrameRoad, SnapshotPrintsTheActiveWindowIntoTheChosenFile) {
    if (platform::PrinterAvailable()) GTEST_SKIP() << "a printer is set up here: no dialog comes first";
    const fs::path pdf = folder / "dialog.pdf";
    bool dialogActive = false;
    int width = 0;
    automation::QueueModalScript([&](platform::Dialog& d) {
        platform::Application::PumpMessages();
        dialogActive = platform::desktop::ActiveWindow() == &d;
        width = d.Grab().Width();
        automation::QueuePrintDialogAnswer([&pdf](platform::PrintSettings& s) {
            s.outputFile = pdf.string();
            return true;
        });
        automation::SendKey(d, 'W', platform::kCtrlDown | platform::kShiftDown);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreferences));
    EXPECT_TRUE(dialogActive);
    EXPECT_EQ(automation::PendingAnswers(), 0);
    const std::string bytes = ReadAll(pdf);
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The picture on the page is the dialog's, at its own size.
    EXPECT_NE(bytes.find("/Width " + std::to_string(width)), std::string::npos);
    EXPECT_EQ(PrinterChoice.outputFile, pdf.string());  // the choice holds for the run
}

// A deck with bare line feeds and its .TRAN among other statements: a run leaves the
// text as it was; a changed time range rewrites the .TRAN where it stood; Save keeps the
// file's line ends.
TEST_F(FrameRoad, RunsKeepTheDecksStatementsInPlaceAndSaveKeepsItsLineEnds) {
    const fs::path deck = folder / "rc.cir";
    const std::string text =
        "RC\nV1 1 0 PULSE(0 1 0 1u 1u 1m 2m)\nR1 1 2 1k\n.TRAN 10u 3m\nC1 2 0 1u\n.PRINT TRAN V(2)\n.END\n";
    std::ofstream(deck, std::ios::binary) << text;
    CTxtFrame* window = OpenByCommand(deck);
    ASSERT_NE(window, nullptr);
    const auto lines = [&] {
        std::string shown = window->view.textArea.GetText();
        shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
        return shown;
    };
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    ActiveAnalysisWindow()->Close();
    platform::Application::PumpMessages();
    EXPECT_EQ(lines(), text);
    EXPECT_FALSE(window->view.modified);

    ASSERT_TRUE(frame.ExecuteCommand(17600));
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    AnalysisLimitsDialog->FocusItem(kLimField0);
    AnalysisLimitsDialog->SetItemText(kLimField0, "");
    automation::SendTextToItem(*AnalysisLimitsDialog, kLimField0, "5m");
    PressRun();
    ActiveAnalysisWindow()->Close();
    platform::Application::PumpMessages();
    const std::string changed = lines();
    EXPECT_EQ(changed.rfind("RC\nV1 1 0 PULSE(0 1 0 1u 1u 1m 2m)\nR1 1 2 1k\n.TRAN ", 0), 0u) << changed;
    EXPECT_NE(changed.find(" 0.005 0 "), std::string::npos) << changed;
    EXPECT_NE(changed.find("\nC1 2 0 1u\n.PRINT TRAN V(2)\n.END\n"), std::string::npos) << changed;

    window->Activate();
    automation::SendKey(frame, 'S', platform::kCtrlDown);
    const std::string saved = ReadAll(deck);
    EXPECT_EQ(saved, changed);
}

// F2 pressed while the user is still typing in the Limits dialog (a limit field, then a
// curve's Y expression) runs with what was typed, as the Run button does; and so does
// Run from the analysis window's menu.
TEST_F(FrameRoad, RunByKeyTakesTheTextStillBeingTyped) {
    const fs::path deck = folder / "typed.cir";
    std::ofstream(deck, std::ios::binary)
        << "TYPED\nV1 1 0 DC 1\nR1 1 2 1k\nC1 2 0 1u\n.TRAN 10u 3m\n.PRINT TRAN V(1)\n.END\n";
    ASSERT_NE(OpenByCommand(deck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    const auto typeAndRun = [&](int item, const std::string& text, bool byMenu) {
        AnalysisLimitsDialog->FocusItem(item);
        AnalysisLimitsDialog->SetItemText(item, "");
        automation::SendTextToItem(*AnalysisLimitsDialog, item, text);
        if (byMenu) ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
        else automation::SendKeyToItem(*AnalysisLimitsDialog, item, F(2));
        platform::Application::PumpMessages();
        EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    };
    typeAndRun(kLimField0, "5m", false);
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->data.PointCount(0), 0);
    EXPECT_NEAR(view->data.X(0, view->data.PointCount(0)), 5e-3, 1e-12);

    typeAndRun(CAnalysisLimitsDlg::CellId(0, kColYExpression), "2*V(1)", false);
    view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->data.curves.size(), 1u);
    EXPECT_EQ(view->data.curves[0].caption, "2*V(1)");
    EXPECT_NEAR(view->data.Y(0, view->data.PointCount(0)), 2.0, 1e-9);

    typeAndRun(kLimField0, "2m", true);
    view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    EXPECT_NEAR(view->data.X(0, view->data.PointCount(0)), 2e-3, 1e-12);
}

// Closing the Limits dialog gives the keyboard back to the plot: F7 and F8, typed next,
// reach the window that has the focus and change the plot's mode.
TEST_F(FrameRoad, KeysReachThePlotAfterTheLimitsDialogCloses) {
    const fs::path deck = folder / "keys.cir";
    std::ofstream(deck, std::ios::binary) << "KEYS\nV1 1 0 DC 1\nR1 1 2 1k\nC1 2 0 1u\n.TRAN 10u 1m\n.END\n";
    ASSERT_NE(OpenByCommand(deck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    AnalysisLimitsDialog->FocusItem(kLimField0);
    AnalysisLimitsDialog->Close();  // its close box
    platform::Application::PumpMessages();
    ASSERT_EQ(AnalysisLimitsDialog, nullptr);
    for (const auto& [key, mode] : {std::pair{F(7), kModeScale}, {F(8), kModeCursor}}) {
        platform::Window* focus = platform::Window::FocusWindow();
        ASSERT_NE(focus, nullptr);
        automation::SendKey(*focus, key);
        platform::Application::PumpMessages();
        EXPECT_EQ(view->currentMode, mode);
    }
}

// Two decks open, the front one maximised: Ctrl+F4 closes it and the one that comes to
// the front is maximised in its turn, as it was shown behind the first; so is the plot
// when the numeric output over it closes.
TEST_F(FrameRoad, ClosingTheMaximisedWindowLeavesTheNextOneMaximised) {
    std::ofstream(folder / "first.cir", std::ios::binary)
        << "FIRST\nV1 1 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 1 2 1k\nC1 2 0 1u\n.TRAN 10u 10m\n.END\n";
    std::ofstream(folder / "second.cir", std::ios::binary) << "SECOND\nR1 1 0 1k\n.END\n";
    CTxtFrame* first = OpenByCommand(folder / "first.cir");
    CTxtFrame* second = OpenByCommand(folder / "second.cir");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(frame.ActiveChild(), second);
    ASSERT_EQ(second->State(), platform::ShowState::Maximized);

    automation::SendKey(frame, F(4), platform::kCtrlDown);
    platform::Application::PumpMessages();
    ASSERT_EQ(frame.Children().size(), 1u);
    EXPECT_EQ(frame.ActiveChild(), first);
    EXPECT_EQ(first->State(), platform::ShowState::Maximized);

    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    ASSERT_NE(ActiveAnalysisWindow(), nullptr);
    NumericOutputByF5(NumericOutputPath((folder / "first.cir").string(), 0));
    ASSERT_NE(frame.ActiveChild(), ActiveAnalysisWindow());
    automation::SendKey(frame, F(4), platform::kCtrlDown);
    platform::Application::PumpMessages();
    EXPECT_EQ(frame.ActiveChild(), ActiveAnalysisWindow());
    EXPECT_EQ(ActiveAnalysisWindow()->State(), platform::ShowState::Maximized);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("road_after_closing_the_numeric_output.png")));
}

// A deck's file keeps no font: its window takes the text defaults, a fixed-pitch face in
// which the columns of numeric output line up; a new schematic's text area takes its own.
TEST_F(FrameRoad, TextWindowsAndNewSchematicsStartWithTheTextDefaults) {
    SetDefaultDisplayFonts();  // as the program's start does, before the profile is read
    const fs::path deck = folder / "columns.cir";
    std::ofstream(deck, std::ios::binary) << "COLUMNS\n* Node  Voltage\nR1 1 0 1k ; a comment\n.END\n";
    CTxtFrame* window = OpenByCommand(deck);
    ASSERT_NE(window, nullptr);
    const CircuitDocument& text = *window->view.document;
    EXPECT_STREQ(FaceName(text.textFont.face), "Courier New");
    EXPECT_EQ(text.textFont.color, 4);
    EXPECT_EQ(text.commentColour, 8);
    EXPECT_TRUE(window->Grab().SavePng(PngPath("road_deck_text_defaults.png")));

    NewDialogState.choice = 11401;  // Schematic
    automation::QueueModalScript([](platform::Dialog& d) {
        static_cast<CNewDlg&>(d).OnOK();
        return 1;
    });
    auto* schematic = dynamic_cast<CCTFrame*>(RunFileNew());
    ASSERT_NE(schematic, nullptr);
    CCTDraw* view = dynamic_cast<CCTDraw*>(schematic->View());
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(FaceName(view->document->textFont.face), "Courier New");
    EXPECT_EQ(view->document->commentColour, 8);

    // A text background chosen for new SPICE files in the default properties is what the
    // next deck's text area is painted on.
    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = static_cast<CPreferencesDefaultSheet&>(d);
        for (int i = 0; i < sheet.PageCount(); ++i)
            if (sheet.Page(i) == &sheet.spiceFiles) sheet.SetActivePage(i);
        platform::Application::PumpMessages();
        CColorFontPage& page = sheet.coloursText;
        page.SetCurSel(20201, page.FindStringExact(20201, "Text Background"));
        page.OnControlNotify(20201, platform::Notify::SelChange);
        automation::ClickItem(page, 19800 + 11);
        sheet.OnOK();
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(18419));  // Options/Default Properties For New Circuits...
    std::ofstream(folder / "second.cir", std::ios::binary) << "SECOND\nR1 1 0 1k\n.END\n";
    CTxtFrame* second = OpenByCommand(folder / "second.cir");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->view.document->backgroundColour, 11);
    platform::Application::PumpMessages();
    const platform::Image shown = second->view.textArea.Grab();
    EXPECT_EQ(shown.Pixel(shown.Width() - 30, shown.Height() - 30), Slot(11).colour);
}

// Properties of a text window: the Color/Font page with the text and its background, and the
// tool bar; no title block. The background chosen is what the text is painted on, and a
// deck keeps no looks in its file, so it stays unchanged.
TEST_F(FrameRoad, TextWindowPropertiesSetTheTextAndItsBackground) {
    SetDefaultDisplayFonts();
    const fs::path deck = folder / "looks.cir";
    std::ofstream(deck, std::ios::binary) << "LOOKS\nR1 1 0 1k\n.END\n";
    CTxtFrame* window = OpenByCommand(deck);
    ASSERT_NE(window, nullptr);
    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<platform::PropertySheet&>(d);
        platform::Application::PumpMessages();
        EXPECT_EQ(d.Template().caption, "Properties");
        auto* page = dynamic_cast<CColorFontPage*>(sheet.Page(0));
        EXPECT_NE(page, nullptr);
        if (!page) return 2;
        for (int i = 1; i < sheet.PageCount(); ++i) EXPECT_NE(sheet.Page(i)->Template().caption, "Title Block");
        EXPECT_EQ(page->EntryCount(), 2);
        EXPECT_EQ(page->ItemString(20201, 0), "Text");
        page->SetCurSel(20201, 1);  // "Text Background"
        page->OnControlNotify(20201, platform::Notify::SelChange);
        automation::ClickItem(*page, 19800 + 14);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("road_text_window_properties.png")));
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(15678));  // Edit/Change/Properties
    platform::Application::PumpMessages();
    EXPECT_EQ(window->view.document->backgroundColour, 14);
    EXPECT_FALSE(window->view.modified);
    const platform::Image shown = window->view.textArea.Grab();
    EXPECT_EQ(shown.Pixel(shown.Width() - 30, shown.Height() - 30), Slot(14).colour);
}

// Opening, zooming and running a schematic change nothing in it: Exit asks no question.
// Two changed documents are asked about once, with Yes to All, and both are saved.
TEST_F(FrameRoad, QuitAsksOnlyForChangedDocumentsAndOnceForAll) {
    const fs::path schematic = folder / "bjt_amplifier.cir";
    fs::copy_file(ExampleFolder() / "schematic/bjt_amplifier.cir", schematic);
    automation::QueueFileDialogAnswer({schematic.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    auto* drawing = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(drawing, nullptr);
    auto* view = dynamic_cast<CIODraw*>(drawing->draw);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->drawType, kDrawSchematic);
    EXPECT_FALSE(view->modified) << "open";
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomIn));
    EXPECT_FALSE(view->modified) << "zoom";
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    EXPECT_FALSE(view->modified) << "analysis";
    PressRun();
    EXPECT_FALSE(view->modified) << "run";
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    ActiveAnalysisWindow()->Close();
    platform::Application::PumpMessages();
    EXPECT_FALSE(view->modified);

    std::vector<fs::path> decks;
    for (const char* name : {"a.cir", "b.cir"}) {
        decks.push_back(folder / name);
        std::ofstream(decks.back(), std::ios::binary) << "Divider\r\nV1 1 0 1\r\nR1 1 0 1k\r\n.END\r\n";
        CTxtFrame* deck = OpenByCommand(decks.back());
        ASSERT_NE(deck, nullptr);
        deck->view.textArea.SetFocus();
        automation::SendText(deck->view.textArea, "* changed\r\n");
    }
    road.saveAnswer = kButtonYesToAll;
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExit));
    platform::Application::PumpMessages();
    EXPECT_FALSE(frame.IsCreated());
    EXPECT_EQ(road.saveStyles, std::vector<int>{kStyleYesAllNoAllCancel & 0xF});
    for (const fs::path& deck : decks) EXPECT_EQ(ReadAll(deck).rfind("* changed", 0), 0u) << deck;
}

// Ctrl+Alt+S on a schematic asks a password twice and a name, and writes the protected
// copy there; File/Open of that copy asks the password: the right one (in other cases)
// opens the circuit, a wrong one is refused.
TEST_F(FrameRoad, ProtectedCopyIsWrittenAndOpensWithItsPassword) {
    const fs::path schematic = folder / "rc_filter.cir", copy = folder / "secret.cir";
    fs::copy_file(ExampleFolder() / "schematic/rc_filter.cir", schematic);
    automation::QueueFileDialogAnswer({schematic.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    const auto password = [](const char* first, const char* second) {
        automation::QueueModalScript([first, second](platform::Dialog& d) {
            d.SetItemText(10, first);
            if (second) d.SetItemText(205, second);
            automation::ClickItem(d, 1);
            return 1;
        });
    };
    password("Amber7", "AMBER7");
    automation::QueueFileDialogAnswer({copy.string()});
    automation::SendKey(frame, 'S', platform::kCtrlDown | platform::kAltDown);
    EXPECT_EQ(automation::PendingAnswers(), 0);
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadAll(copy).substr(0, 4), std::string("CRP\0", 4));
    for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();

    password("wrong", nullptr);
    automation::QueueFileDialogAnswer({copy.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    EXPECT_EQ(frame.Children().size(), 0u);
    ASSERT_FALSE(road.texts.empty());
    EXPECT_NE(road.texts.back().find("Incorrect password"), std::string::npos) << road.texts.back();

    road.texts.clear();
    password("amber7", nullptr);
    automation::QueueFileDialogAnswer({copy.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    auto* opened = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(opened, nullptr);
    auto* view = dynamic_cast<CCTDraw*>(opened->draw);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->document->objects.empty());
    EXPECT_FALSE(view->document->locked);
}

// File/Translate writes the open schematic in the older layouts: the 5.03 line layout,
// 5.20 and 6.0, each of which opens again with every part; the window stays the one of
// its own file.
TEST_F(FrameRoad, TranslateWritesTheOlderLayoutsWhichOpenAgain) {
    const fs::path schematic = folder / "rc_filter.cir";
    fs::copy_file(ExampleFolder() / "schematic/rc_filter.cir", schematic);
    automation::QueueFileDialogAnswer({schematic.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr);
    const size_t parts = dynamic_cast<CCTDraw&>(*window->draw).document->objects.size();
    const struct {
        int command;
        const char* item;
        const char* head;  // what the head of the written file says
    } cases[] = {{18503, "OB7 Schematic to OB5 Version &1 Schematic File...", "Ombrelic V"},
                 {18504, "OB7 Schematic to OB5 Version &2 Schematic File...", "Version=5.20"},
                 {18505, "OB7 Schematic to OB6 Schematic File...", "Version=6.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const platform::Menu::Item* item = frame.GetMenu()->FindItem(c.command);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, c.item);
        platform::CommandUI ui(c.command);
        ASSERT_TRUE(frame.RouteUpdate(ui));
        EXPECT_TRUE(ui.Enabled());
        const fs::path translated = folder / ("old" + std::to_string(c.command) + ".cir");
        automation::QueueFileDialogAnswer({translated.string()});
        ASSERT_TRUE(frame.ExecuteCommand(c.command));
        EXPECT_NE(ReadAll(translated).substr(0, 60).find(c.head), std::string::npos) << ReadAll(translated).substr(0, 80);
        EXPECT_EQ(fs::path(dynamic_cast<CCTDraw&>(*window->draw).document->path), schematic);
        automation::QueueFileDialogAnswer({translated.string()});
        ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
        auto* opened = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        ASSERT_NE(opened, window);
        EXPECT_EQ(dynamic_cast<CCTDraw&>(*opened->draw).document->objects.size(), parts);
        opened->Destroy();
        window->Activate();
    }
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
}

// Ctrl+P in a plot asks where to print, as File/Print does, even when a file was chosen
// before; the plot stays the window on top. File/Print in a schematic says it cannot
// print yet.
TEST_F(FrameRoad, PrintAsksFirstAndKeepsThePrintedWindowOnTop) {
    const fs::path deck = folder / "rc_lowpass.cir", earlier = folder / "earlier.pdf", pdf = folder / "plot.pdf";
    fs::copy_file(ExampleFolder() / "rc_lowpass.cir", deck);
    std::ofstream(earlier, std::ios::binary) << "another document";
    PrinterChoice.outputFile = earlier.string();
    ASSERT_NE(OpenByCommand(deck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    CG2DFrame* plot = ActiveAnalysisWindow();
    ASSERT_NE(plot, nullptr);
    plot->Activate();
    platform::Application::PumpMessages();
    bool asked = false;
    automation::QueuePrintDialogAnswer([&](platform::PrintSettings& s) {
        asked = true;
        s.outputFile = pdf.string();
        return true;
    });
    automation::SendKey(*plot->draw, 'P', platform::kCtrlDown);
    platform::Application::PumpMessages();
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadAll(earlier), "another document");
    EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(frame.ActiveChild(), plot);

    const fs::path schematic = folder / "rc_filter.cir";
    fs::copy_file(ExampleFolder() / "schematic/rc_filter.cir", schematic);
    ActiveAnalysisWindow()->Close();
    platform::Application::PumpMessages();
    automation::QueueFileDialogAnswer({schematic.string()});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOpen));
    // A schematic prints its drawing where the print dialog says.
    road.texts.clear();
    const fs::path drawing = folder / "drawing.pdf";
    automation::QueuePrintDialogAnswer([&](platform::PrintSettings& s) {
        s.outputFile = drawing.string();
        return true;
    });
    ASSERT_TRUE(frame.ExecuteCommand(57607));
    EXPECT_TRUE(road.texts.empty()) << road.texts[0];
    EXPECT_EQ(ReadAll(drawing).substr(0, 5), "%PDF-");
}

namespace {

// Every entry under a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Listing(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        entries[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return entries;
}

void SetModeBelow(const fs::path& root, fs::perms mode) {
    fs::permissions(root, mode);
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) fs::permissions(e.path(), mode);
}

// The program installed in a folder nobody may write (OB7_HOME names it): the start reads
// its settings and libraries, a deck runs with its output beside it, a preference is
// changed, and Exit saves the settings into the user's folder. The program folder stays
// as it was, also for a user whom the permissions do not stop.
struct ReadOnlyProgramFolder : FrameRoad {
    void SetUp() override {
        TestApp();
        CreateProgramPalette();
        CreateColourSlots();
        SetReportContext(&road);
        savedProfile = ProfileFile.path;
        folder = fs::temp_directory_path() / ("ob7readonly" + std::to_string(::getpid()));
        fs::remove_all(folder);
        program = folder / "program";
        fs::create_directories(folder / "documents");
        fs::copy(OB7_SHIPPED_DATA, program, fs::copy_options::recursive);
        SetModeBelow(program, static_cast<fs::perms>(0555));
        before = Listing(program);
        ::setenv("OB7_HOME", program.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // The start's order: the program folder, the settings, the libraries, the frame.
        GetModuleFolder();
        SetDefaultFolders();
        ProfileFile.path = UserFilePath("ombr.dat");
        LoadProfile();
        ASSERT_NE(LoadStartupLibraries(), StartupLibraryResult::Failed);
        ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1000, 700}));
        TestApp().SetMainWindow(&frame);
        Start();
    }
    void TearDown() override {
        SetModeBelow(program, fs::perms::owner_all);
        FrameRoad::TearDown();
    }
    fs::path program;
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> before;
};

}  // namespace

TEST_F(ReadOnlyProgramFolder, StartsRunsAndSavesItsSettings) {
    const fs::path deck = folder / "documents/rc_lowpass.cir";
    fs::copy_file(ExampleFolder() / "rc_lowpass.cir", deck);
    ASSERT_NE(OpenByCommand(deck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    PressRun();
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
    EXPECT_TRUE(fs::exists(folder / "documents/rc_lowpass.TNO"));
    ActiveAnalysisWindow()->Close();
    ChooseProgressBar(frame);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExit));
    platform::Application::PumpMessages();
    EXPECT_FALSE(frame.IsCreated());

    // The settings went into the user's folder and read back.
    const fs::path profile = folder / "config/ob7/ombr.dat";
    ASSERT_TRUE(fs::exists(profile));
    Preferences.progressBar = 0;
    ProfileFile.path = profile.string();
    LoadProfile();
    EXPECT_EQ(Preferences.progressBar, 1);
    EXPECT_TRUE(Listing(program) == before) << "the program folder was written";
    EXPECT_TRUE(road.Errors().empty()) << road.Errors().front();
}

}  // namespace frame_road
