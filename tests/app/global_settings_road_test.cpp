// Options/Global Settings as the user reaches it: Ctrl+Shift+G (or the menu) on the main
// frame opens the dialog; a tolerance typed into its row and OK reaches the next run of a
// deck exactly as the deck's own .OPTIONS statement would; the settings file keeps the
// options across a restart; Cancel changes nothing; the default buttons; the rows that
// may not change during an analysis are greyed; clamped texts come back rewritten.
// Windows/Overlap places the circuit and the analysis window over each other.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/global_settings_dialog.h"
#include "app/preferences.h"
#include "app/probe_mode.h"
#include "app/program_accelerators.h"
#include "app/settings_profile.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "foundation/paths.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "schematic/schematic_view.h"
#include "sim/engine/integration.h"
#include "sim/engine/simulation_options.h"
#include "program_frame.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace global_settings {

constexpr int kCmdGlobalSettings = 18408, kCmdPreferences = 18410, kCmdOverlap = 17304, kCmdTransient = 17600,
              kCmdProbeTransient = 17603, kCmdDynamicDC = 17607, kCmdOpen = 57601;
constexpr int kPlotOnTop = 19727;
constexpr int kReltol = 5627, kGmin = 5618, kWidth = 5633, kItl1 = 5619, kItl4 = 5621, kAbstol = 5600,
              kPrivateAnalog = 5635;

// A half-wave rectifier: the diode makes every time point iterate, so the relative
// tolerance shows in the number of iterations.
constexpr const char* kRectifier =
    "Half-wave rectifier\nV1 in 0 SIN(0 5 1k)\nD1 in out DMOD\nR1 out 0 1k\nC1 out 0 1u\n"
    ".MODEL DMOD D(IS=1e-14)\n.TRAN 10u 2m\n.END\n";

int Row(const char* name) { return FindOption(name); }

struct GlobalSettingsRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7gset", platform::Rect{0, 0, 1100, 760});
        // The start's order for the settings: the user's file, read (it is missing).
        savedProfile = ProfileFile.path;
        ProfileFile.path = UserFilePath("ombr.dat");
        LoadProfile();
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
        if (Shell.dynamicDC) frame.ExecuteCommand(kCmdDynamicDC);
        EndCircuitAnalysis();
        automation::ClearAnswers();
        ProfileFile.path = savedProfile;
        CloseFrame();
        // The program's defaults, for the tests after these.
        SetProfileDefaults(false);
    }

    // Runs the dialog from the main frame's command; the script acts as the user and
    // ends it (OK or Cancel). False when no dialog opened.
    bool Settings(const std::function<void(CGlobalSettingsDlg&)>& act, bool byKey = false) {
        bool opened = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            opened = true;
            platform::Application::PumpMessages();
            act(static_cast<CGlobalSettingsDlg&>(d));
            return 2;
        });
        if (byKey) automation::SendKey(frame, 'G', platform::kCtrlDown | platform::kShiftDown);
        else EXPECT_TRUE(frame.ExecuteCommand(kCmdGlobalSettings));
        platform::Application::PumpMessages();
        return opened;
    }
    // Replaces a row's text by typing, as the user does after selecting it.
    static void Type(platform::Dialog& d, int id, const std::string& text) {
        d.FocusItem(id);
        d.SetEditSel(id, 0, -1);
        if (text.empty()) automation::SendKeyToItem(d, id, platform::key::kDelete);
        else automation::SendTextToItem(d, id, text);
    }
    static void Ok(platform::Dialog& d) { automation::ClickItem(d, 1); }

    // Analysis/Transient on the top circuit window, Run pressed in its window.
    void StartAndRun() {
        ASSERT_TRUE(frame.ExecuteCommand(kCmdTransient));
        CG2DFrame* window = ActiveAnalysisWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
        ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    }
    static long Iterations() {
        AnalysisStatistics statistics;
        return ActiveAnalysisStatistics(statistics) ? statistics.iterations : -1;
    }
    // Preferences..., "Plot On Top" set or cleared, OK.
    void PlotOnTop(bool on) {
        automation::QueueModalScript([on](platform::Dialog& d) {
            auto& sheet = static_cast<CPreferencesSheet&>(d);
            platform::Application::PumpMessages();
            sheet.common.CheckButton(kPlotOnTop, on ? 1 : 0);
            sheet.OnOK();
            return 1;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdPreferences));
    }

    // An example schematic copied beside the decks and opened by File/Open.
    CCirDraw* OpenExample(const char* name) {
        const fs::path path = folder / name;
        fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples/schematic" / name, path);
        automation::QueueFileDialogAnswer({path.string()});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdOpen));
        auto* window = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        return window ? dynamic_cast<CCirDraw*>(window->draw) : nullptr;
    }
    // The voltage the schematic shows at a node label.
    static double NodeVolts(const CCirDraw& view, const char* label) {
        for (const auto& t : view.document->gridTexts)
            if (t->text == label)
                for (const NodeTableEntry& n : view.document->nodeTable)
                    if (n.node == t->node && n.kind == 0) return n.value;
        return std::nan("");
    }

    std::string savedProfile;
};


// Ctrl+Shift+G during an analysis: RELTOL typed and OK makes the next run iterate more;
// the same tolerance from a deck's .OPTIONS gives the very same run. Standard Default puts
// the tolerance back (after the analysis, when the button is enabled).
TEST_F(GlobalSettingsRoad, TypedToleranceReachesTheNextRunAsDeckOptionsWould) {
    ASSERT_NE(OpenDeck("rectifier.cir", kRectifier), nullptr);
    StartAndRun();
    const long standard = Iterations();
    ASSERT_GT(standard, 0);

    ASSERT_TRUE(Settings(
        [](CGlobalSettingsDlg& d) {
            EXPECT_EQ(d.Text(), "Global Settings");
            EXPECT_EQ(d.ItemText(kReltol), "1m");
            Type(d, kReltol, "1u");
            Ok(d);
        },
        true));
    EXPECT_EQ(OptionTexts[Row("RELTOL")], "1u");
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-6);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    const long tight = Iterations();
    EXPECT_GT(tight, standard);
    EndCircuitAnalysis();

    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        EXPECT_EQ(d.ItemText(kReltol), "1u");
        automation::ClickItem(d, CGlobalSettingsDlg::kStandardDefault);
        EXPECT_EQ(d.ItemText(kReltol), "1m");
        Ok(d);
    }));
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-3);

    // The same circuit with its own .OPTIONS RELTOL=1u, on top now.
    std::string withOptions = kRectifier;
    withOptions.insert(withOptions.find(".TRAN"), ".OPTIONS RELTOL=1u\n");
    ASSERT_NE(OpenDeck("rectifier_options.cir", withOptions), nullptr);
    StartAndRun();
    EXPECT_EQ(Iterations(), tight);
    EndCircuitAnalysis();
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-3);  // the deck's option stays with the deck
}

// Cancel after typing into rows, unticking a flag, Power Default: nothing changes and no
// settings file is written.
TEST_F(GlobalSettingsRoad, CancelChangesNothing) {
    const SimulationOptionValues before = Options;
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        Type(d, kReltol, "5m");
        Type(d, kGmin, "1n");
        d.CheckButton(kPrivateAnalog, 0);
        automation::ClickItem(d, CGlobalSettingsDlg::kPowerDefault);
        automation::ClickItem(d, 2);
    }));
    for (int row = 0; row < kOptionCount; ++row)
        EXPECT_EQ(OptionTexts[row], SimulationOptionTable[row].standard_default) << SimulationOptionTable[row].name;
    EXPECT_EQ(Options.reltol, before.reltol);
    EXPECT_EQ(Options.gmin, before.gmin);
    EXPECT_EQ(Options.privateanalog, 1);
    EXPECT_EQ(Method, kTrapezoidal);
    EXPECT_FALSE(fs::exists(ProfileFile.path));
}

// Power Default shows the high-power set and Gear; OK stores them, the settings file holds
// them and a restart reads them back; Standard Default and OK return to the first set.
TEST_F(GlobalSettingsRoad, DefaultButtonsAndTheSettingsFileAcrossARestart) {
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        automation::ClickItem(d, CGlobalSettingsDlg::kPowerDefault);
        for (const auto& [id, text] : {std::pair{kAbstol, "1uA"}, {kGmin, "1n"}, {kItl1, "200"}, {kReltol, "10m"}})
            EXPECT_EQ(d.ItemText(id), text) << id;
        EXPECT_EQ(d.IsButtonChecked(kGearControl), 1);
        EXPECT_EQ(d.IsButtonChecked(kTrapezoidalControl), 0);
        Type(d, kItl4, "40");
        d.CheckButton(kPrivateAnalog, 0);
        Ok(d);
    }));
    EXPECT_DOUBLE_EQ(Options.abstol, 1e-6);
    EXPECT_DOUBLE_EQ(Options.vntol, 1e-3);
    EXPECT_DOUBLE_EQ(Options.chgtol, 1e-9);
    EXPECT_DOUBLE_EQ(Options.gmin, 1e-9);
    EXPECT_EQ(Options.itl1, 200);
    EXPECT_DOUBLE_EQ(Options.reltol, 10e-3);
    EXPECT_DOUBLE_EQ(Options.trtol, 7);  // the same in both sets
    EXPECT_EQ(Options.itl4, 40);
    EXPECT_EQ(Options.privateanalog, 0);
    EXPECT_EQ(Method, kGear);
    EXPECT_EQ(WorkingMethod, kGear);
    const std::string file = ReadAll(ProfileFile.path);
    const size_t section = file.find("[Global Settings]");
    ASSERT_NE(section, std::string::npos) << file;
    for (const char* line : {"ABSTOL=1uA", "ITL4=40", "PRIVATEANALOG=0", "METHOD=GEAR"})
        EXPECT_NE(file.find(line, section), std::string::npos) << line;

    // A restart: the defaults, then the file.
    LoadProfile();
    EXPECT_EQ(OptionTexts[Row("ITL4")], "40");
    EXPECT_EQ(Options.privateanalog, 0);
    EXPECT_EQ(Method, kGear);
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        EXPECT_EQ(d.ItemText(kItl4), "40");
        EXPECT_EQ(d.ItemText(kAbstol), "1uA");
        EXPECT_EQ(d.IsButtonChecked(kPrivateAnalog), 0);
        EXPECT_EQ(d.IsButtonChecked(kGearControl), 1);
        automation::ClickItem(d, CGlobalSettingsDlg::kStandardDefault);
        EXPECT_EQ(d.IsButtonChecked(kPrivateAnalog), 1);
        EXPECT_EQ(d.IsButtonChecked(kTrapezoidalControl), 1);
        Ok(d);
    }));
    for (int row = 0; row < kOptionCount; ++row)
        EXPECT_EQ(OptionTexts[row], SimulationOptionTable[row].standard_default) << SimulationOptionTable[row].name;
    EXPECT_EQ(Method, kTrapezoidal);
    LoadProfile();
    EXPECT_EQ(Options.itl4, 10);
    EXPECT_EQ(Method, kTrapezoidal);
}

// METHOD as another program or an older version wrote it into the settings file: only
// "GEAR", in any case, selects Gear in the dialog.
TEST_F(GlobalSettingsRoad, MethodWordsOfTheSettingsFile) {
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) { Ok(d); }));  // writes the file
    const std::string written = ReadAll(ProfileFile.path);
    const size_t method = written.find("METHOD=TRAP");
    ASSERT_NE(method, std::string::npos);
    for (const auto& [word, gear] : {std::pair{"GEAR", true}, {"gear", true}, {"Gear", true}, {"TRAP", false},
                                     {"trapezoidal", false}, {"", false}, {"Gearish", false}}) {
        std::string file = written;
        file.replace(method, 11, std::string("METHOD=") + word);
        std::ofstream(ProfileFile.path, std::ios::binary) << file;
        LoadProfile();
        ASSERT_TRUE(Settings([gear = gear, word = word](CGlobalSettingsDlg& d) {
            EXPECT_EQ(d.IsButtonChecked(kGearControl), gear ? 1 : 0) << word;
            EXPECT_EQ(d.IsButtonChecked(kTrapezoidalControl), gear ? 0 : 1) << word;
            automation::ClickItem(d, 2);
        }));
    }
}

// Texts out of their limits come back clamped and rewritten; an emptied row takes its
// standard default; blanks around a text are dropped.
TEST_F(GlobalSettingsRoad, ClampedTextsComeBackRewritten) {
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        Type(d, kReltol, "0");
        Type(d, kWidth, "5000");
        Type(d, kItl1, "");
        Type(d, kGmin, "  2n ");
        Ok(d);
    }));
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-50);
    EXPECT_EQ(Options.width, 1000);
    EXPECT_EQ(Options.itl1, 100);
    EXPECT_DOUBLE_EQ(Options.gmin, 2e-9);
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        for (const auto& [id, text] : {std::pair{kReltol, "1e-50"}, {kWidth, "1000"}, {kItl1, "100"}, {kGmin, "2n"}})
            EXPECT_EQ(d.ItemText(id), text) << id;
        automation::ClickItem(d, 2);
    }));
}

// Letters where a number belongs are not taken (they would read as 0, clamped without a
// word): OK names the row, keeps the dialog open with that row selected and changes
// nothing; a number typed over it is taken. A negative count is a number: it is clamped.
TEST_F(GlobalSettingsRoad, LettersInARowAreNamedAndNotTaken) {
    const double reltol = Options.reltol;
    for (const char* typed : {"abc", "m1"}) {
        reports.texts.clear();
        ASSERT_TRUE(Settings([&](CGlobalSettingsDlg& d) {
            Type(d, kReltol, typed);
            Type(d, kItl1, "-5");
            Ok(d);
            ASSERT_EQ(reports.texts.size(), 1u) << typed;
            EXPECT_NE(reports.texts[0].find("Bad value following RELTOL."), std::string::npos) << reports.texts[0];
            EXPECT_TRUE(d.IsVisible()) << typed;
            EXPECT_EQ(d.FocusedItem(), kReltol);
            automation::ClickItem(d, 2);
        }));
        EXPECT_EQ(Options.reltol, reltol) << typed;
        EXPECT_EQ(Options.itl1, 100) << typed;
    }
    reports.texts.clear();
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        Type(d, kReltol, "2m");
        Type(d, kItl1, "-5");
        Ok(d);
    }));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_DOUBLE_EQ(Options.reltol, 2e-3);
    EXPECT_EQ(Options.itl1, 1);
}

// During an analysis only the rows that may change between its runs, and METHOD, can be
// edited; the default buttons are greyed. Once the analysis is over, every row is free
// again. The help line shows the prompt of the row under the mouse.
TEST_F(GlobalSettingsRoad, RowsGreyedDuringAnAnalysisAndTheHelpLine) {
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        EXPECT_TRUE(d.Grab().SavePng(PngPath("global_settings.png")));
        for (int row = 0; row < kOptionCount; ++row)
            EXPECT_TRUE(d.IsItemEnabled(SimulationOptionTable[row].control_id)) << SimulationOptionTable[row].name;
        EXPECT_TRUE(d.IsItemEnabled(CGlobalSettingsDlg::kStandardDefault));
        automation::HoverItem(d, CGlobalSettingsDlg::kFirstLabel + Row("RELTOL"));
        EXPECT_EQ(d.ItemText(CStatusLine::kBarId), "Sets the relative voltage and current tolerance.");
        automation::ClickItem(d, 2);
    }));

    ASSERT_NE(OpenDeck("rectifier.cir", kRectifier), nullptr);
    StartAndRun();
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        for (int row = 0; row < kOptionCount; ++row) {
            const SimulationOptionRow& option = SimulationOptionTable[row];
            EXPECT_EQ(d.IsItemEnabled(option.control_id), option.changeable_during_run) << option.name;
        }
        for (int id : {CGlobalSettingsDlg::kStandardDefault, CGlobalSettingsDlg::kPowerDefault})
            EXPECT_FALSE(d.IsItemEnabled(id));
        EXPECT_TRUE(d.IsItemEnabled(kGearControl));
        automation::HoverItem(d, kGmin);
        EXPECT_EQ(d.ItemText(CStatusLine::kBarId), "Specifies the minimum branch conductance.");
        EXPECT_TRUE(d.Grab().SavePng(PngPath("global_settings_analysis.png")));
        d.CheckRadioButton(kGearControl, kTrapezoidalControl, kGearControl);
        Type(d, kItl4, "25");
        Ok(d);
    }));
    EXPECT_EQ(Method, kGear);
    EXPECT_EQ(Options.itl4, 25);
    // The run reads the options again: Gear integration.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    EXPECT_EQ(WorkingMethod, kGear);

    EndCircuitAnalysis();
    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        for (int row = 0; row < kOptionCount; ++row)
            EXPECT_TRUE(d.IsItemEnabled(SimulationOptionTable[row].control_id)) << SimulationOptionTable[row].name;
        EXPECT_TRUE(d.IsItemEnabled(CGlobalSettingsDlg::kPowerDefault));
        Type(d, kGmin, "1n");
        Ok(d);
    }));
    EXPECT_DOUBLE_EQ(Options.gmin, 1e-9);
}

// Windows/Overlap: with "Plot On Top" the circuit fills the client area and the analysis
// window sits in front in its top-right quarter; without it the roles swap. Greyed while
// no analysis is active.
TEST_F(GlobalSettingsRoad, OverlapPlacesTheCircuitAndTheAnalysisWindow) {
    CTxtFrame* deck = OpenDeck("rectifier.cir", kRectifier);
    ASSERT_NE(deck, nullptr);
    platform::CommandUI idle(kCmdOverlap);
    frame.RouteUpdate(idle);
    EXPECT_FALSE(idle.Enabled());
    StartAndRun();
    CG2DFrame* analysis = ActiveAnalysisWindow();
    platform::CommandUI active(kCmdOverlap);
    frame.RouteUpdate(active);
    EXPECT_TRUE(active.Enabled());

    const platform::Rect client = frame.MdiClientRect();
    const int w = client.Width() / 2, h = client.Height() / 2;
    const platform::Rect whole{0, 0, client.Width(), client.Height()}, quarter{w, 0, 2 * w, h};
    for (bool onTop : {true, false}) {
        PlotOnTop(onTop);
        EXPECT_EQ(Preferences.analysisOnTop, onTop ? 1 : 0);
        ASSERT_TRUE(frame.ExecuteCommand(kCmdOverlap));
        platform::Application::PumpMessages();
        CMDIFrame* top = onTop ? static_cast<CMDIFrame*>(analysis) : deck;
        CMDIFrame* under = onTop ? static_cast<CMDIFrame*>(deck) : analysis;
        SCOPED_TRACE(onTop ? "plot on top" : "circuit on top");
        EXPECT_EQ(frame.Children().front(), top);
        for (CMDIFrame* f : {top, under}) EXPECT_EQ(f->State(), platform::ShowState::Normal);
        EXPECT_EQ(under->GetPlacement().normal, whole);
        EXPECT_EQ(top->GetPlacement().normal, quarter);
        EXPECT_TRUE(frame.Grab().SavePng(PngPath(onTop ? "overlap_plot_on_top.png" : "overlap_circuit_on_top.png")));
    }
}

// With Dynamic DC on, OK solves the bias point again with the new options at once: a
// large GMIN across the junctions moves it, Standard Default brings back the bias that
// ngspice 39 computes for the amplifier ("V2 VCC 0 12; R1 VCC BASE 47k; R2 BASE 0 10k;
// Q1 COLL BASE EMIT QN; RC VCC COLL 4.7k; RE EMIT 0 1k; .op": V(BASE) = 2.050235).
TEST_F(GlobalSettingsRoad, OkSolvesDynamicDCAgain) {
    CCirDraw* view = OpenExample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDynamicDC));
    ASSERT_TRUE(Shell.dynamicDC);
    const double standard = NodeVolts(*view, "BASE");
    EXPECT_NEAR(standard, 2.050235, 2e-4);

    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        EXPECT_TRUE(d.IsItemEnabled(kGmin));  // Dynamic DC is no analysis of its own
        Type(d, kGmin, "1m");
        Ok(d);
    }));
    const double leaky = NodeVolts(*view, "BASE");
    EXPECT_GT(std::fabs(leaky - standard), 1e-3) << leaky;

    ASSERT_TRUE(Settings([](CGlobalSettingsDlg& d) {
        automation::ClickItem(d, CGlobalSettingsDlg::kStandardDefault);
        Ok(d);
    }));
    EXPECT_NEAR(NodeVolts(*view, "BASE"), 2.050235, 2e-4);
}

// In probe mode Overlap places the two windows but leaves their order alone: the
// schematic the user works in stays in front.
TEST_F(GlobalSettingsRoad, OverlapInProbeModeKeepsTheOrder) {
    InstallProbeCommands(frame);
    CCirDraw* view = OpenExample("rc_filter.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdProbeTransient));
    ASSERT_TRUE(Shell.activeViewProbeMode);
    view->frame->Activate();
    platform::Application::PumpMessages();
    ASSERT_EQ(frame.Children().front(), view->frame);

    PlotOnTop(true);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdOverlap));
    platform::Application::PumpMessages();
    const platform::Rect client = frame.MdiClientRect();
    const int w = client.Width() / 2, h = client.Height() / 2;
    EXPECT_EQ(frame.Children().front(), view->frame);
    EXPECT_EQ(view->frame->GetPlacement().normal, (platform::Rect{0, 0, client.Width(), client.Height()}));
    EXPECT_EQ(ActiveAnalysisWindow()->GetPlacement().normal, (platform::Rect{w, 0, 2 * w, h}));
}

}  // namespace global_settings
