// The shipped demo played end to end from Help/Demos through the main frame: it opens the
// sample RC filter of the program folder, runs its transient analysis and shows the plot
// with its captions, reaches its last caption and ends with the user's documents and
// settings as they were, the program folder untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo_player.h"
#include "app/file_new_dialog.h"
#include "app/preferences.h"
#include "app/settings_profile.h"
#include "app/startup_libraries.h"
#include "circuit/views/cct_draw.h"
#include "libraries/component_library.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "program_frame.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/report_dialog.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdDemo1 = 17820;

// The demo's caption boxes, shown as the program shows them and closed with OK as a
// person would; at the plot's caption the program is pictured and looked at.
struct DemoBoxes : DialogReportContext {
    std::vector<std::string> captions, others;
    bool enterClosedTheBox = false;
    std::function<void(const std::string&)> shown;
    int ShowReportDialog(ReportDelivery& report) override {
        if (report.caption.rfind("Demo 1", 0) != 0) {
            others.push_back(report.caption + " " + std::to_string(report.id) + ": " + report.text);
            return 1;
        }
        captions.push_back(report.caption);
        if (shown) shown(report.caption);
        // The first box is closed with Enter, through the program's keys.
        const bool byKey = captions.size() == 1;
        automation::QueueModalScript([this, byKey](platform::Dialog& box) {
            if (!byKey) {
                automation::ClickItem(box, 1);
                return 1;
            }
            automation::SendKey(box, platform::key::kReturn);
            enterClosedTheBox = box.HasEnded();
            return 1;
        });
        return DialogReportContext::ShowReportDialog(report);
    }
};

struct DemoRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7demoroad", platform::Rect{0, 0, 1100, 760});
        SetReportContext(&boxes);
        savedProfile = ProfileFile.path;
        ProfileFile.path = (folder / "ombr.dat").string();
        // The user's documents folder is not the working folder.
        if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR")) savedDocuments = documents;
        fs::create_directories(folder / "documents");
        ::setenv("XDG_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
        // The program folder is the shipped one: its demo file, its example and libraries.
        ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        GetModuleFolder();
        SetDefaultFolders();
        if (!FindComponentByName("Resistor", nullptr, false)) {
            ASSERT_NE(LoadStartupLibraries(), StartupLibraryResult::Failed);
        }
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        frame.CreateStatusBar(true);
        frame.Show(true);
        // The program's keys: the demo's player first, then the accelerators.
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            if (Demo().Playing() && Demo().OnKey(event.key)) return true;
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        Demo().End(false);
        EndCircuitAnalysis();
        automation::ClearAnswers();
        Preferences.progressBar = 0;
        ProfileFile.path = savedProfile;
        if (savedDocuments.empty()) ::unsetenv("XDG_DOCUMENTS_DIR");
        else ::setenv("XDG_DOCUMENTS_DIR", savedDocuments.c_str(), 1);
        CloseFrame();
    }
    // The program's clock: the frame's demo timer, messages handled between its ticks.
    void PlayUntilTheEnd() {
        for (int ms = 0; ms < 600000 && Demo().Playing(); ms += kDemoTickMs) {
            frame.OnTimer(kDemoTimer);
            platform::Application::PumpMessages();
        }
        platform::Application::PumpMessages();
    }
    std::vector<fs::path> ProgramFolderFiles() const {
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(OB7_SHIPPED_DATA)) files.push_back(e.path());
        return files;
    }

    DemoBoxes boxes;
    std::string savedProfile, savedDocuments;
};

}  // namespace

TEST_F(DemoRoad, Demo1OpensTheSampleRunsItsAnalysisAndLeavesTheProgramAsItWas) {
    ChooseProgressBar(frame);
    // A document of the user's, changed and not saved.
    CTxtFrame* mine = OpenDeck("mine.cir", "Divider\r\nV1 1 0 1\r\nR1 1 0 1k\r\n.END\r\n");
    ASSERT_NE(mine, nullptr);
    mine->view.textArea.SetFocus();
    automation::SendText(mine->view.textArea, "* mine\r\n");
    const std::string myText = mine->view.textArea.GetText();
    const std::string myTitle = mine->view.GetFrameTitle();
    // And the untitled schematic a start gives the user, named but never saved.
    auto* untitled = dynamic_cast<CMDIFrame*>(CreateUntitledDocument(1));
    ASSERT_NE(untitled, nullptr);
    auto* sketch = dynamic_cast<CCTDraw*>(untitled->draw);
    ASSERT_NE(sketch, nullptr);
    const std::string sketchTitle = sketch->GetFrameTitle(), sketchPath = sketch->document->path;
    const std::vector<fs::path> shipped = ProgramFolderFiles();

    // At the plot's caption: the sample circuit is open, its run has drawn the curves.
    bool plotShown = false;
    boxes.shown = [&](const std::string& caption) {
        if (caption != "Demo 1: the plot") return;
        EXPECT_TRUE(Shell.demoPlaying);
        EXPECT_EQ(Preferences.progressBar, 0);  // the demo plays with the default settings
        CAPDraw* view = ActiveAnalysisView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->data.plottedCount, 2);  // V(OUT) and I(R1)
        EXPECT_NEAR(view->data.X(0, view->data.PointCount(0)), 10e-3, 1e-9);
        bool sample = false;
        for (platform::MdiChildFrame* child : frame.Children())
            if (auto* circuit = dynamic_cast<CMDIFrame*>(child); circuit && circuit->kind == kDrawSchematic)
                sample = fs::path(circuit->draw->GetFrameTitle()).filename() == "rc_filter.cir";
        EXPECT_TRUE(sample);
        fs::create_directories("png");
        EXPECT_TRUE(frame.Grab().SavePng("png/demo1_plot.png"));
        plotShown = true;
    };

    ASSERT_TRUE(frame.ExecuteCommand(kCmdDemo1));
    ASSERT_TRUE(Demo().Playing());
    PlayUntilTheEnd();
    EXPECT_FALSE(Demo().Playing());
    EXPECT_TRUE(plotShown);
    EXPECT_TRUE(boxes.enterClosedTheBox);
    // Every caption in order, the last one included: the script ran to its end.
    EXPECT_EQ(boxes.captions, (std::vector<std::string>{"Demo 1", "Demo 1: the circuit", "Demo 1: Analysis Limits",
                                                        "Demo 1: the plot", "Demo 1"}));
    EXPECT_TRUE(boxes.others.empty()) << boxes.others.front();

    // The program as it was: no analysis, the demo's windows gone, the user's documents
    // back with their titles, names, text and unsaved change, the user's setting back.
    EXPECT_FALSE(Shell.demoPlaying);
    EXPECT_EQ(Shell.analysisKind, -1);
    EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
    ASSERT_EQ(frame.Children().size(), 2u);
    CTxtFrame* back = nullptr;
    CCTDraw* sketchBack = nullptr;
    for (platform::MdiChildFrame* child : frame.Children()) {
        if (auto* text = dynamic_cast<CTxtFrame*>(child)) back = text;
        else if (auto* circuit = dynamic_cast<CMDIFrame*>(child)) sketchBack = dynamic_cast<CCTDraw*>(circuit->draw);
    }
    ASSERT_NE(sketchBack, nullptr);
    EXPECT_EQ(sketchBack->GetFrameTitle(), sketchTitle);
    EXPECT_EQ(sketchBack->document->path, sketchPath);
    EXPECT_TRUE(sketchBack->untitled);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->view.GetFrameTitle(), myTitle);
    EXPECT_EQ(back->view.textArea.GetText(), myText);
    EXPECT_TRUE(back->view.IsModified());
    EXPECT_EQ(Preferences.progressBar, 1);
    // The program folder is as shipped: the demo's run wrote its files elsewhere.
    EXPECT_EQ(ProgramFolderFiles(), shipped);
}
