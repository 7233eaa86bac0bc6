// The commands the netlist front end gives circuit views, on a text window of the
// offscreen platform: Refresh Models through the view's command map, and the F1 help of
// the line at the caret.
#include <gtest/gtest.h>

#include <filesystem>

#include "circuit/analysis_setup.h"
#include "circuit/views/text_window.h"
#include "netlist/model_library.h"
#include "netlist/spice_to_library.h"
#include "netlist/text_circuit_fixture.h"
#include "netlist/views/circuit_view_commands.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/command.h"
#include "platform/frame.h"
#include "platform/help_viewer.h"
#include "platform/qt_app.h"
#include "sim/devices/model_types.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace automation = platform::automation;

namespace {

class CircuitViewCommandsTest : public TextCircuitTest {
protected:
    void SetUp() override {
        TextCircuitTest::SetUp();
        static bool ready = [] {
            TestApp();
            if (!dynamic_cast<platform::FrameWindow*>(TestApp().MainWindow())) {
                auto* f = new platform::FrameWindow;
                f->CreateFrame("Ombrelic", platform::Rect{0, 0, 900, 640});
                TestApp().SetMainWindow(f);
                f->Show(true);
            }
            InstallCircuitViewCommands();
            return true;
        }();
        (void)ready;
        std::filesystem::copy_file(std::filesystem::path(ShippedDataDir()) / "ob7.hlp", home / "ob7.hlp");
    }
    void TearDown() override {
        automation::ClearAnswers();
        platform::help::Close();
        Shell.analysisKind = -1;
        Shell.batchMode = 0;
        if (frame) frame->Close();
        TextCircuitTest::TearDown();
    }
    CTxtDraw& Open(const std::string& text) {
        Write("deck.cir", text);
        int code = -1;
        frame = OpenTextWindow(Path("deck.cir"), 0, code);
        EXPECT_EQ(code, 0);
        if (!frame) throw std::runtime_error("no text window");
        return frame->view;
    }
    static bool Enabled(CTxtDraw& view, int id) {
        platform::CommandUI ui(id);
        return view.RouteUpdate(ui) && ui.Enabled();
    }
    CTxtFrame* frame = nullptr;
};

TEST_F(CircuitViewCommandsTest, RefreshModelsFromTheTextWindow) {
    Write("MY.LIB", ".MODEL DLIB D(IS=2E-14 N=1.5)\n.SUBCKT LIBAMP A B\nR1 A B 5K\n.ENDS\n");
    const std::string deck = "T\r\n.LIB MY.LIB\r\nD1 1 0 DLIB\r\nX1 1 0 LIBAMP\r\nR1 1 0 1\r\n.END\r\n";
    CTxtDraw& view = Open(deck);
    EXPECT_TRUE(Enabled(view, kCmdRefreshModels));
    // Cancel changes nothing and opens no undo step.
    automation::QueueModalScript([](platform::Dialog&) { return 2; });
    ASSERT_TRUE(view.ExecuteCommand(kCmdRefreshModels));
    EXPECT_EQ(view.textArea.GetText(), deck);
    EXPECT_EQ(view.CurrentUndo(), nullptr);

    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(view.ExecuteCommand(kCmdRefreshModels));
    const std::string text = view.textArea.GetText();
    const size_t model = text.find(".MODEL DLIB"), subckt = text.find(".SUBCKT LIBAMP A B"), end = text.rfind(".END");
    EXPECT_NE(model, std::string::npos) << text;
    EXPECT_NE(subckt, std::string::npos) << text;
    EXPECT_LT(model, end);
    EXPECT_LT(subckt, end);
    EXPECT_EQ(view.document->text, text);
    ASSERT_NE(view.CurrentUndo(), nullptr);
    EXPECT_EQ(view.CurrentUndo()->label, "Refresh Models");
    EXPECT_TRUE(view.document->modified);
    // One undo step gives the text back.
    view.UndoStep();
    EXPECT_EQ(view.textArea.GetText(), deck);

    // While an analysis is active the command is disabled and never runs.
    Shell.analysisKind = 0;
    EXPECT_FALSE(Enabled(view, kCmdRefreshModels));
    EXPECT_FALSE(view.ExecuteCommand(kCmdRefreshModels));
}

TEST_F(CircuitViewCommandsTest, AnalysisStatementsWrittenBackWhenTheAnalysisEnds) {
    const std::string deck = "RC\r\nR1 1 0 1K\r\n.TRAN 1u 5m\r\n* kept\r\n.PRINT TRAN V(1)\r\nC1 1 0 1U\r\n.END\r\n";
    CTxtDraw& view = Open(deck);
    AnalysisSetup setup;
    setup.limits[0] = "10";  // time range; 0 points means 51
    setup.limits[2] = "0";
    setup.limits[3] = "27";
    // A batch run leaves the page alone.
    Shell.batchMode = 1;
    EXPECT_EQ(WriteViewAnalysisStatements(view, 0, setup), 0);
    Shell.batchMode = 0;
    EXPECT_EQ(view.textArea.GetText(), deck);

    EXPECT_EQ(WriteViewAnalysisStatements(view, 0, setup), 0) << FirstReport();
    EXPECT_EQ(view.textArea.GetText(),
              "RC\r\nR1 1 0 1K\r\n.TRAN 0.2 10 0 UIC\r\n* kept\r\nC1 1 0 1U\r\n.TEMP 27\r\n.END\r\n");
    EXPECT_EQ(view.document->text, view.textArea.GetText());
    EXPECT_TRUE(view.document->modified);
    ASSERT_NE(view.CurrentUndo(), nullptr);
    EXPECT_EQ(view.CurrentUndo()->label, "Analysis limits change");
    view.UndoStep();
    EXPECT_EQ(view.textArea.GetText(), deck);
}

TEST_F(CircuitViewCommandsTest, ContextHelpOfTheLineAtTheCaret) {
    const std::string deck = "T\r\n.tran 1u 10m\r\nQ1 3 2 0 MOD\r\n.PROBE\r\nZZ nothing\r\n";
    CTxtDraw& view = Open(deck);
    struct Case {
        const char* at;     // the caret goes into the line holding this text
        const char* title;  // the topic shown, or null for none
    } cases[] = {
        {".tran", ".TRAN: transient analysis"},
        {"Q1", "Q: bipolar transistor"},
        {".PROBE", nullptr},
        {"ZZ", nullptr},
    };
    for (const Case& c : cases) {
        platform::help::Close();
        const int pos = static_cast<int>(deck.find(c.at)) + 2;
        view.textArea.SetSel(pos, pos);
        ASSERT_TRUE(view.ExecuteCommand(kCmdTextContextHelp)) << c.at;
        if (!c.title) {
            EXPECT_FALSE(platform::help::IsOpen()) << c.at;
            continue;
        }
        ASSERT_TRUE(platform::help::IsOpen()) << c.at;
        EXPECT_EQ(platform::help::CurrentTitle(), c.title);
    }
    platform::help::Close();
    view.textArea.SetSel(static_cast<int>(deck.find(".tran")), static_cast<int>(deck.find(".tran")));
    ShowDotCommandHelp(view, ".TRAN 1u 10m");
    EXPECT_NE(platform::help::CurrentText().find(".TRAN <print step> <final time>"), std::string::npos);
}

// Alt+F1 typed in the text page with a word selected: a word the help file knows as a
// keyword shows its topic; any other selection falls back to the line's help.
TEST_F(CircuitViewCommandsTest, AltF1OnASelectedWordShowsItsKeywordTopic) {
    const std::string deck = "T\r\nQ1 3 2 0 QN ; transient\r\n.tran 1u 10m\r\n.MODEL QN NPN(BF=100)\r\n";
    CTxtDraw& view = Open(deck);
    struct Case {
        const char* selected;  // the selection, in the deck
        const char* title;     // the topic shown
    } cases[] = {
        {"transient", ".TRAN: transient analysis"},     // an extra keyword, on a Q line
        {"NPN", "Q: bipolar transistor"},                // an extra keyword of its topic
        {"tran", ".TRAN: transient analysis"},          // the title's command word
        {"1u", ".TRAN: transient analysis"},            // no keyword: the line's topic
        {"0 QN", "Q: bipolar transistor"},               // not a name: the line's topic
        {"transient\r\n.tran", "Q: bipolar transistor"},  // two lines: the first line's topic
    };
    for (const Case& c : cases) {
        const size_t at = deck.find(c.selected);
        if (at == std::string::npos) continue;
        platform::help::Close();
        platform::Application::PumpMessages();
        view.textArea.SetFocus();
        view.textArea.SetSel(static_cast<int>(at), static_cast<int>(at + std::string(c.selected).size()));
        automation::SendKey(view.textArea, platform::key::F(1), platform::kAltDown);
        platform::Application::PumpMessages();
        ASSERT_TRUE(platform::help::IsOpen()) << c.selected;
        EXPECT_EQ(platform::help::CurrentTitle(), c.title) << c.selected;
    }
    // The keyword help on its own: 1 when it showed a topic, case ignored.
    platform::help::Close();
    EXPECT_EQ(ShowHelpKey(view, "pnp"), 1);
    EXPECT_EQ(platform::help::CurrentTitle(), "Q: bipolar transistor");
    EXPECT_EQ(ShowHelpKey(view, "QN"), 0);
}

}  // namespace

TEST_F(CircuitViewCommandsTest, TranslatesATextsModelsToABinaryLibrary) {
    const std::string deck =
        "* parts and models\r\n"
        ".MODEL D1N4148 D (IS=2.52n RS=.568 N=1.752\r\n"
        "+ CJO=4p M=.4 TT=20n) ; fast diode\r\n"
        ".MODEL QX NOSUCHTYPE (BF=1)\r\n"
        ".SUBCKT AMP IN OUT\r\n"
        ".MODEL QIN NPN (BF=200)\r\n"
        ".ENDS AMP\r\n"
        ".MODEL IO_STD UIO (DRVH=96.4 DRVL=104)\r\n"  // text-valued type: no binary form, skipped
        ".model q2n2222 npn bf=255.9 is=14.34f\r\n"
        ".END\r\n";
    CTxtDraw& view = Open(deck);
    EXPECT_EQ(ProposedLibraryName(Path("deck.cir")), Path("deck.LBR"));
    EXPECT_EQ(ProposedLibraryName("/a.b/deck"), "/a.b/deck.LBR");
    EXPECT_TRUE(Enabled(view, kCmdTranslateToLibrary));
    const std::string target = Path("models.lbr");
    reports.reports.clear();
    automation::QueueFileDialogAnswer({target});
    EXPECT_TRUE(view.ExecuteCommand(kCmdTranslateToLibrary));
    // The statement of an unknown type is reported and the rest still translated.
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_NE(reports.reports[0].text.find("NOSUCHTYPE"), std::string::npos);
    ModelLibrary library;
    ASSERT_EQ(library.Load(target.c_str(), false), 0);
    ASSERT_EQ(library.Count(), 2);  // the subcircuit's own model stays out
    const LibraryModel* diode = library.First();
    EXPECT_STREQ(diode->name, "D1N4148");
    EXPECT_EQ(diode->modelType, kModelDiode);
    EXPECT_DOUBLE_EQ(diode->values[FindModelParam(kModelDiode, "IS")], 2.52e-9);
    EXPECT_DOUBLE_EQ(diode->values[FindModelParam(kModelDiode, "CJO")], 4e-12);
    EXPECT_DOUBLE_EQ(diode->values[FindModelParam(kModelDiode, "TT")], 20e-9);
    const LibraryModel* npn = ModelLibrary::Next(diode);
    EXPECT_STREQ(npn->name, "Q2N2222");
    EXPECT_EQ(npn->modelType, kModelNpn);
    EXPECT_DOUBLE_EQ(npn->values[FindModelParam(kModelNpn, "BF")], 255.9);
    EXPECT_DOUBLE_EQ(npn->values[FindModelParam(kModelNpn, "IS")], 14.34e-15);
    // Cancel writes nothing; during an analysis the command is greyed.
    std::filesystem::remove(target);
    automation::QueueFileDialogAnswer({});
    EXPECT_TRUE(view.ExecuteCommand(kCmdTranslateToLibrary));
    EXPECT_FALSE(std::filesystem::exists(target));
    Shell.analysisKind = 0;
    EXPECT_FALSE(Enabled(view, kCmdTranslateToLibrary));
}
