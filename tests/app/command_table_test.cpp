// The menus and keys of every window type of the program, item by item: the main frame
// alone, a deck's text window, the analysis window after a run and the numeric output
// window. Every item its update rule enables changes something the user can see, and
// every key printed in a menu does what its item does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_ui/analysis_limits_dialog.h"
#include "app/dynamic_dc.h"
#include "app/gen/demo_source.h"
#include "app/analysis_dialog_links.h"
#include "app/calculator_dialog.h"
#include "app/circuit_analysis.h"
#include "app/display_fonts.h"
#include "app/document_openers.h"
#include "app/main_tool_bar.h"
#include "app/preferences.h"
#include "app/program_accelerators.h"
#include "app/tool_bar_pages.h"
#include "app/tool_buttons.h"
#include "circuit/node_numbering.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "netlist/views/circuit_view_commands.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/help_viewer.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/printing.h"
#include "platform/property_sheet.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "schematic/schematic_view.h"
#include "sim/digital/ui/digital_path_dialog.h"
#include "text_circuit_frame.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace command_table {

constexpr const char* kDeck = "RC low-pass filter\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\n"
                              "C1 out 0 1u\r\n.TRAN 100u 10m\r\n.END\r\n";

enum class Context { Main, Text, Analysis, NumericOutput, Schematic };
const char* Name(Context c) {
    switch (c) {
    case Context::Main: return "main frame";
    case Context::Schematic: return "schematic window";
    case Context::Text: return "text window";
    case Context::Analysis: return "analysis window";
    case Context::NumericOutput: return "numeric output window";
    }
    return "";
}

// A printed key ("Ctrl+Shift+F", "F10", "Alt+Home", "Ctrl+Num+") as a key event; false
// when the text names no key.
bool ParseKey(std::string text, platform::KeyEvent& event) {
    using namespace platform::key;
    event = {};
    for (;;) {
        if (text.rfind("Ctrl+", 0) == 0 && text.size() > 5) event.modifiers |= platform::kCtrlDown, text.erase(0, 5);
        else if (text.rfind("Shift+", 0) == 0 && text.size() > 6) event.modifiers |= platform::kShiftDown, text.erase(0, 6);
        else if (text.rfind("Alt+", 0) == 0 && text.size() > 4) event.modifiers |= platform::kAltDown, text.erase(0, 4);
        else break;
    }
    static const std::pair<const char*, int> kNamed[] = {
        {"Del", kDelete}, {"Home", kHome}, {"End", kEnd}, {"Space", kSpace}, {"Pause", kPause},
        {"Num+", kAdd}, {"Num-", kSubtract}, {"Ins", kInsert}, {"Backspace", kBack}};
    for (const auto& [name, key] : kNamed)
        if (text == name) return event.key = key, true;
    if (text.size() > 1 && text[0] == 'F' && std::isdigit(static_cast<unsigned char>(text[1])))
        return event.key = F(std::stoi(text.substr(1))), true;
    if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0])))
        return event.key = std::toupper(static_cast<unsigned char>(text[0])), true;
    return false;
}

struct MenuEntry {
    std::string path;  // "&File/&Open...\tCtrl+O"
    int id = 0;
    bool enabled = false, checked = false;
    std::string key;  // the printed key, empty when none
};

struct CommandTable : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7cmdtable", platform::Rect{0, 0, 1100, 760});
        fs::copy_file(fs::path(OB7_SHIPPED_DATA) / "toolbar.icons", folder / "toolbar.icons");
        SetDefaultDisplayFonts();
        SetDefaultToolBarButtons();
        InstallToolBarTables();
        InstallDrawToolBars();
        InstallWindowToolBarPages();
        InstallAnalysisCommands(frame);
        InstallAnalysisDialogLinks();
        InstallDocumentOpeners();
        InstallCircuitViewCommands();
        ASSERT_EQ(BuildFrameButtonList(), 0);
        frame.CreateToolBars(24);
        frame.OnDefaultMainToolBar();  // as on a first start
        frame.Show(true);
        Preferences.quitWarning = 1;
        Preferences.progressBar = 0;
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
        PrinterChoice.outputFile = (folder / "printed.pdf").string();
    }
    void TearDown() override {
        Clean();
        TestApp().preTranslate = nullptr;
        PrinterChoice = platform::PrintSettings{};
        CloseFrame();
    }

    // Back to the main frame alone.
    void Clean() {
        automation::ClearAnswers();
        for (int i = 0; i < 3 && Shell.runPaused; ++i) Shell.runPaused = false;
        EndCircuitAnalysis();
        StopDynamicDC();
        CloseAnalysisLimits();
        if (CDigitalPathDlg* paths = OpenDigitalPathDialog()) paths->Close();
        platform::Application::PumpMessages();
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        if (CCalculatorDlg* calculator = OpenCalculatorWindow()) calculator->Destroy();
        if (!frame.AnyToolBarVisible()) frame.OnMainToolBarCommand();
        if (!frame.StatusBarShown()) frame.ToggleStatusBar();
        platform::help::Close();
        platform::clipboard::Clear();
        fs::remove(PrinterChoice.outputFile);
        platform::Application::PumpMessages();
        reports.texts.clear();
        dialogs.clear();
    }

    // The context made afresh.
    void Build(Context c) {
        struct Snapshot {
            CommandTable& t;
            ~Snapshot() {
                platform::Application::PumpMessages();
                t.built = t.FileTimes();
            }
        } snapshot{*this};
        Clean();
        if (c == Context::Main) return;
        if (c == Context::Schematic) {
            fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", folder / "rcs.cir",
                          fs::copy_options::overwrite_existing);
            int code = 0;
            CCTFrame* drawing = OpenCircuitFile((folder / "rcs.cir").string(), kDrawSchematic, 0, code);
            ASSERT_NE(drawing, nullptr);
            drawing->Activate();
            drawing->draw->SetFocus();
            return;
        }
        CTxtFrame* deck = OpenDeck("rc.cir", kDeck);
        ASSERT_NE(deck, nullptr);
        deck->Activate();
        if (c == Context::Text) {
            deck->view.textArea.SetFocus();
            return;
        }
        ASSERT_TRUE(frame.ExecuteCommand(17600));
        CG2DFrame* window = ActiveAnalysisWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
        CloseAnalysisLimits();
        window->Activate();
        if (c == Context::Analysis) {
            window->draw->SetFocus();
            return;
        }
        ASSERT_TRUE(frame.ExecuteCommand(17140));
        platform::Application::PumpMessages();
        auto* numeric = dynamic_cast<CTxtFrame*>(frame.ActiveChild());
        ASSERT_NE(numeric, nullptr);
        ASSERT_NE(numeric->view.document->path.find(".TNO"), std::string::npos);
        numeric->view.textArea.SetFocus();
    }

    // Where the user's keys go in the context.
    platform::Window& KeyTarget() {
        if (platform::Window* focus = platform::Window::FocusWindow()) return *focus;
        return frame;
    }

    // The menu bar as the user sees it: each pop-up prepared as it opens.
    void Collect(platform::Menu& menu, const std::string& path, std::vector<MenuEntry>& out) {
        frame.UpdateMenuItems(menu);
        for (int i = 0; i < menu.Count(); ++i) {
            platform::Menu::Item& item = menu.At(i);
            if (item.flags & platform::kMenuSeparator) continue;
            if (item.popup) {
                frame.OnInitMenuPopup(*item.popup, i);
                Collect(*item.popup, path + item.text + "/", out);
                continue;
            }
            MenuEntry e;
            e.path = path + item.text;
            e.id = item.id;
            e.enabled = !(item.flags & platform::kMenuGrayed);
            e.checked = (item.flags & platform::kMenuChecked) != 0;
            if (size_t tab = item.text.find('\t'); tab != std::string::npos) e.key = item.text.substr(tab + 1);
            out.push_back(e);
        }
    }
    std::vector<MenuEntry> Menus() {
        std::vector<MenuEntry> out;
        platform::Menu& bar = frame.MainMenu();
        for (int i = 0; i < bar.Count(); ++i) {
            platform::Menu::Item& item = bar.At(i);
            if (!item.popup) continue;
            frame.OnInitMenuPopup(*item.popup, i);
            Collect(*item.popup, item.text + "/", out);
        }
        return out;
    }

    // The answers a dialog would want, each noting that it was asked.
    void QueueAnswers() {
        automation::QueueModalScript([this](platform::Dialog& d) {
            dialogs.push_back("dialog " + d.Text());
            return 2;
        });
        automation::QueueFileDialogAnswer({});
        automation::QueuePrintDialogAnswer([this](platform::PrintSettings&) {
            dialogs.push_back("print dialog");
            return false;
        });
        automation::QueueColorDialogAnswer([this](platform::Color&) {
            dialogs.push_back("colour dialog");
            return false;
        });
        automation::QueueFontDialogAnswer([this](platform::Font&) {
            dialogs.push_back("font dialog");
            return false;
        });
        automation::QueuePopupMenuAnswer(0);
        automation::QueueMessageBoxAnswer(2);
    }

    // What the user can see of the program.
    std::string Fingerprint() {
        platform::Application::PumpMessages();
        std::ostringstream o;
        o << "analysis " << Shell.analysisKind << " run " << Shell.runInProgress << Shell.runPaused << Shell.dynamicDC
          << " paths " << Shell.digitalPathDialogOpen << "\n";
        const platform::MdiChildFrame* active = frame.ActiveChild();
        for (platform::MdiChildFrame* child : frame.Children()) {
            auto* f = dynamic_cast<CMDIFrame*>(child);
            o << "window " << (f ? f->kind : 0) << " " << (f ? f->GetTitle() : "") << " shown " << child->IsVisible()
              << " state " << static_cast<int>(child->State()) << (child == active ? " active" : "") << "\n";
            if (!f || !f->draw) continue;
            o << " mode " << f->draw->currentMode << " undo " << f->draw->UndoList().size() << "\n";
            if (auto* t = dynamic_cast<CTxtFrame*>(child)) {
                int s = 0, e = 0;
                t->view.textArea.GetSel(s, e);
                // A numeric output's header holds the time of its run.
                const std::string text = t->view.textArea.GetText();
                o << " text " << ((t->view.flags & kDrawNumericOutput) ? text.size() : std::hash<std::string>()(text)) << " sel " << s << "," << e
                  << " modified " << t->view.IsModified() << " font " << t->view.document->textFont.height << "\n";
            }
            if (auto* c = dynamic_cast<CCTDraw*>(f->draw); c && f->kind == kDrawSchematic) {
                o << " schematic modified " << c->IsModified() << " objects " << c->document->objects.size()
                  << " texts " << c->document->gridTexts.size();
                // What the window shows (its panes, their zoom and scrolling), sampled.
                const platform::Image shown = c->Grab();
                size_t picture = 0;
                for (int y = 0; y < shown.Height(); y += 3)
                    for (int x = 0; x < shown.Width(); x += 3) picture = picture * 31 + shown.Pixel(x, y);
                o << " picture " << picture << "\n";
            }
            if (auto* p = dynamic_cast<CAPDraw*>(f->draw)) {
                o << " plot " << p->data.plottedCount << " tracks " << p->trackCursor << p->trackIntercept
                  << p->trackMouse << " objects " << p->objects.Objects().size();
                for (int c = 0; c < p->data.plottedCount; ++c) {
                    const GraphRecord& g = p->data.curves[c];
                    o << " [" << g.axis[0].min << " " << g.axis[0].max << " " << g.axis[1].min << " " << g.axis[1].max
                      << " " << g.cursor[0].x << " " << g.cursor[1].x << "]";
                }
                o << "\n";
            }
        }
        o << "limits " << (AnalysisLimitsDialog != nullptr) << " calculator " << (OpenCalculatorWindow() != nullptr)
          << " help " << platform::help::IsOpen() << platform::help::CurrentTitle() << "\n";
        o << "status " << frame.StatusBarShown() << " bars " << frame.AnyToolBarVisible() << "\n";
        o << "clipboard " << platform::clipboard::HasText() << platform::clipboard::Text()
          << platform::clipboard::HasImage() << platform::clipboard::HasPicture() << "\n";
        // The files the program wrote.
        for (const auto& [name, time] : FileTimes())
            if (!built.count(name) || built[name] != time) o << "file written " << name << "\n";
        o << "answers used " << 7 - automation::PendingAnswers() << "\n";
        for (const std::string& d : dialogs) o << d << "\n";
        for (const std::string& r : reports.texts) o << "report " << r << "\n";
        for (const MenuEntry& e : Menus()) o << (e.checked ? "checked " : "") << e.path << "\n";
        return o.str();
    }

    std::map<std::string, long long> FileTimes() {
        std::map<std::string, long long> times;
        // The deck's own files and the printer's.
        for (const fs::directory_entry& f : fs::directory_iterator(folder))
            if (f.path().stem() == "rc" || f.path().stem() == "rcs" || f.path().stem() == "printed")
                times[f.path().filename().string()] = f.last_write_time().time_since_epoch().count();
        return times;
    }

    std::vector<std::string> dialogs;
    std::map<std::string, long long> built;  // the files as the context was built
};

// The lines of one fingerprint that the other lacks.
std::string Difference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::multiset<std::string> la, lb;
    for (std::string line; std::getline(ia, line);) la.insert(line);
    for (std::string line; std::getline(ib, line);) lb.insert(line);
    std::string out;
    for (const std::string& line : la)
        if (!lb.count(line)) out += "  - " + line + "\n";
    for (const std::string& line : lb)
        if (!la.count(line)) out += "  + " + line + "\n";
    return out;
}

// Commands that put back a state the fresh context has already act after this step
// took the state away, as the user would have done first.
void PrepareFor(int id, CMainFrame& frame) {
    switch (id) {
    case 17302:  // Default Main Tool Bar after the bars were hidden
        frame.OnMainToolBarCommand();
        break;
    case 17305:  // Maximize a window shown in its normal size
        if (platform::MdiChildFrame* top = frame.ActiveChild()) top->ShowAs(platform::ShowState::Normal);
        break;
    case 17167:  // Auto Scale and Restore Limit Scales after a zoom
    case 17632:
        frame.ExecuteCommand(kCmdZoomIn);
        break;
    case 17501:  // Remove Splits of a schematic split before
        frame.ExecuteCommand(17507);
        break;
    case 17455:  // Rename Defines of a symbol that is also a node's name
    case 17456:  // Reset Node Positions after a node label was moved
        if (auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild()))
            if (auto* view = dynamic_cast<CCirDraw*>(child->draw)) {
                CircuitDocument& doc = *view->document;
                if (id == 17455) {
                    doc.AddGridText("VCC", 10, 8, 0, false);
                    view->SyncTextToDocument();
                    doc.text += ".define VCC 5\n";
                    view->ShowDocumentText();
                }
                NumberSchematicNodes(doc, false);
                if (id == 17456 && doc.nodeTable.size() > 1) doc.nodeTable[1].dx = 16;
            }
        break;
    case 19710:  // Rubberbanding from the preferences' default (off), whatever the last item left
        if (Shell.operationalOptions) *Shell.operationalOptions &= ~kOptionRubberbanding;
        break;
    case 57616:  // the recent file after its window was closed
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        break;
    }
    platform::Application::PumpMessages();
}

// Items that only choose what is chosen already show it with their check mark.
bool ChoosesTheCheckedState(const MenuEntry& e) {
    return e.checked && ((e.id >= 65280 && e.id <= 65288) || (e.id >= kFirstMode && e.id <= kLastMode));
}


TEST_F(CommandTable, EveryEnabledItemActsAndEveryPrintedKeyIsItsItem) {
    for (Context context : {Context::Main, Context::Text, Context::Analysis, Context::NumericOutput, Context::Schematic}) {
        Build(context);
        const std::vector<MenuEntry> entries = Menus();
        // Each pop-up shows its own items under its own title.
        auto holds = [&entries](const std::string& title, int id) {
            for (const MenuEntry& e : entries)
                if (e.id == id && e.path.rfind(title + "/", 0) == 0) return true;
            return false;
        };
        EXPECT_TRUE(holds("&File", 57601)) << Name(context);
        EXPECT_TRUE(holds("&Windows", 17305)) << Name(context);
        EXPECT_FALSE(holds("&Windows", 17308)) << Name(context);
        EXPECT_FALSE(holds("&Options", 65280)) << Name(context);
        const bool analysis = context == Context::Analysis || context == Context::NumericOutput;
        EXPECT_EQ(holds("&Component", 17308), !analysis) << Name(context);
        EXPECT_EQ(holds("&Transient", 16067), analysis) << Name(context);
        EXPECT_EQ(holds("&Transient", 17143), analysis) << Name(context);
        EXPECT_EQ(holds("&Scope", 17167), analysis) << Name(context);
        EXPECT_EQ(holds("&Monte Carlo", 17145), analysis) << Name(context);
        for (const MenuEntry& entry : entries) {
            if (!entry.enabled || ChoosesTheCheckedState(entry)) continue;
            const std::string where = std::string(Name(context)) + ": " + entry.path + " (" +
                                      std::to_string(entry.id) + ")";
            Build(context);
            PrepareFor(entry.id, frame);
            QueueAnswers();
            const std::string before = Fingerprint();
            EXPECT_TRUE(frame.ExecuteCommand(entry.id)) << where << ": no handler";
            const std::string byMenu = Fingerprint();
            EXPECT_TRUE(before != byMenu) << where << ": nothing changed";
            if (entry.key.empty()) continue;
            // F1 typed in a text page explains the caret's line (tested with the help).
            const bool textPage = context == Context::Text || context == Context::NumericOutput;
            if (textPage && entry.id == 17800) continue;
            platform::KeyEvent key;
            ASSERT_TRUE(ParseKey(entry.key, key)) << where;
            Build(context);
            PrepareFor(entry.id, frame);
            QueueAnswers();
            automation::SendKey(KeyTarget(), key.key, key.modifiers);
            const std::string byKey = Fingerprint();
            EXPECT_TRUE(byMenu == byKey) << where << ": the key " << entry.key << " does not do what the item does\n"
                                     << Difference(byMenu, byKey);
        }
    }
}

// F10 in a deck: the "Properties" sheet of the text's font and colour and the window's
// tool bar.
TEST_F(CommandTable, DeckPropertiesSheetOpensOnF10) {
    Build(Context::Text);
    std::string caption;
    automation::QueueModalScript([&caption](platform::Dialog& d) {
        caption = d.Text();
        platform::Application::PumpMessages();
        fs::create_directories("png");
        EXPECT_TRUE(d.Grab().SavePng("png/deck_properties.png"));
        return 2;
    });
    automation::SendKey(KeyTarget(), platform::key::F(10));
    EXPECT_EQ(caption, "Properties");
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

// Every tab of the program's sheets shows its whole caption at once: F10 in a deck, on a
// plot and in a schematic, Options > Preferences and Options > Default Properties. The
// tab bar has the room its captions need (no squeezed, elided or scrolled tabs), each
// tab lies inside it, and the buttons inside the sheet. A sheet grows no wider than the
// screen (800 pixels offscreen, too narrow for the eight tabs of Preferences): there it
// takes the whole width.
TEST_F(CommandTable, EveryPropertySheetShowsAllItsTabsWhole) {
    struct Road {
        const char* name;
        Context context;
        int command;  // 0: F10
        int minTabs;
    };
    const Road roads[] = {
        {"deck", Context::Text, 0, 2},
        {"plot", Context::Analysis, 0, 6},
        {"schematic", Context::Schematic, 0, 2},
        {"preferences", Context::Main, 18410, 8},
        {"default_properties", Context::Main, 18419, 2},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Build(road.context);
        bool opened = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            opened = true;
            platform::Application::PumpMessages();
            auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
            EXPECT_NE(sheet, nullptr);
            if (!sheet) return 2;
            const int tabs = platform::PropertySheet::kTabs;
            EXPECT_GE(sheet->ItemCount(tabs), road.minTabs);
            const platform::Rect bar = sheet->ItemRect(tabs);
            const platform::Rect outer = sheet->ScreenRect(), work = platform::desktop::WorkArea();
            // Never wider than the screen; tabs wider than the screen can give scroll.
            EXPECT_LE(outer.Width(), work.Width());
            if (sheet->TabsNeededWidth(tabs) > work.Width() - (outer.Width() - bar.Width())) {
                EXPECT_EQ(outer.Width(), work.Width());
            } else {
                EXPECT_LE(sheet->TabsNeededWidth(tabs), bar.Width());
                for (int i = 0; i < sheet->ItemCount(tabs); ++i) {
                    const platform::Rect tab = sheet->TabRect(tabs, i);
                    EXPECT_GE(tab.left, 0) << sheet->ItemString(tabs, i);
                    EXPECT_LE(tab.right, bar.Width()) << sheet->ItemString(tabs, i);
                }
            }
            const platform::Rect client = sheet->ClientRect();
            for (int id : {1, 2, static_cast<int>(platform::PropertySheet::kApply)}) {
                const platform::Rect button = sheet->ItemRect(id);
                EXPECT_LE(button.right, client.right) << id;
                EXPECT_GE(button.left, bar.left) << id;
            }
            EXPECT_LE(bar.right, client.right);
            fs::create_directories("png");
            EXPECT_TRUE(d.Grab().SavePng("png/sheet_tabs_" + std::string(road.name) + ".png"));
            return 2;
        });
        if (road.command) ASSERT_TRUE(frame.ExecuteCommand(road.command));
        else automation::SendKey(KeyTarget(), platform::key::F(10));
        EXPECT_TRUE(opened);
        EXPECT_EQ(automation::PendingAnswers(), 0);
    }
}

// The key a tool tip prints does what the button does, in every window that shows the
// button's command (the mode keys are checked with the edit modes themselves).
TEST_F(CommandTable, EveryKeyAToolTipPrintsIsItsButton) {
    int checked = 0;
    for (Context context : {Context::Main, Context::Text, Context::Analysis, Context::Schematic}) {
        Build(context);
        const std::vector<MenuEntry> entries = Menus();
        for (const ToolButtonInfo& button : ToolButtonTable) {
            if (button.Command >= kFirstMode && button.Command <= kLastMode) continue;
            const std::string tip = ToolTipText(button.Command);
            const size_t open = tip.rfind(" (");
            if (open == std::string::npos || tip.back() != ')') continue;
            const std::string printed = tip.substr(open + 2, tip.size() - open - 3);
            platform::KeyEvent key;
            if (!ParseKey(printed, key)) continue;
            const auto entry = std::find_if(entries.begin(), entries.end(), [&](const MenuEntry& e) {
                return e.id == button.Command && e.enabled;
            });
            if (entry == entries.end()) continue;
            const std::string where = std::string(Name(context)) + ": " + tip;
            Build(context);
            PrepareFor(button.Command, frame);
            QueueAnswers();
            EXPECT_TRUE(frame.ExecuteCommand(button.Command)) << where;
            const std::string byButton = Fingerprint();
            Build(context);
            PrepareFor(button.Command, frame);
            QueueAnswers();
            automation::SendKey(KeyTarget(), key.key, key.modifiers);
            const std::string byKey = Fingerprint();
            EXPECT_TRUE(byButton == byKey) << where << ": the key does not do what the button does\n"
                                           << Difference(byButton, byKey);
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
}

// Help/Demos plays the program's demo file: without it the demos are greyed, never an
// error about a missing file, and so is every demo the file does not hold.
TEST_F(CommandTable, DemosAreGreyedWithoutTheDemoFile) {
    Build(Context::Main);
    const auto demoEnabled = [this](int id) {
        for (const MenuEntry& e : Menus())
            if (e.id == id) return e.enabled;
        ADD_FAILURE() << "no item " << id;
        return false;
    };
    fs::remove(folder / "demo.ob7");
    EXPECT_FALSE(demoEnabled(17820));
    std::ofstream(folder / "demo.ob7", std::ios::binary) << "demo";
    EXPECT_FALSE(demoEnabled(17820));  // not a demo file
    DemoScript demo;
    demo.script = {100};
    demo.keys = {17820};
    demo.positions = {0};
    ASSERT_EQ(WriteDemoFile((folder / "demo.ob7").string(), demo), 0);
    EXPECT_TRUE(demoEnabled(17820));
    EXPECT_FALSE(demoEnabled(17821));
    fs::remove(folder / "demo.ob7");
}

}  // namespace command_table
