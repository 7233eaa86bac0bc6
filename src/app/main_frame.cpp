/*
 * Builds the menu bar of the main frame, ties command ids to handlers and enabling rules, writes
 * the status bar and closes the program down. Create fills the menu from a static table and
 * MapCommands registers what the ids do; a chosen command then runs through the shared handler
 * map, and those that open a file by name end in OpenFileByKind, which calls the functions set in
 * Openers(). Enabling is worked out from the global Shell state at each update. The Windows, File
 * and Component pop-ups are refilled as they open. OnClose must get every view closed before
 * Destroy, and OnDestroy writes the profile before the libraries go.
 */
#include "app/main_frame.h"

#include "app/help_search.h"
#include "app/open_preview.h"
#include "app/result_windows.h"
#include "app/message_help.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "app/about_box.h"
#include "app/calculator_dialog.h"
#include "app/circuit_analysis.h"
#include "app/component_menu.h"
#include "app/default_properties.h"
#include "app/demo_file.h"
#include "app/demo_player.h"
#include "app/display_fonts.h"
#include "app/document_openers.h"
#include "app/file_new_dialog.h"
#include "app/global_settings_dialog.h"
#include "app/select_window_dialog.h"
#include "app/paths_dialog.h"
#include "app/tip_of_day.h"
#include "app/preferences.h"
#include "app/recent_components.h"
#include "app/tool_buttons.h"
#include "app/settings_profile.h"
#include "app/startup_libraries.h"
#include "app/statistics_dialog.h"
#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/recent_list.h"
#include "foundation/string_table.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "netlist/define_table.h"
#include "platform/application.h"
#include "platform/draw_context.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "plots/animate_options_dialog.h"
#include "plots/sensitivity_dialog.h"
#include "plots/transfer_function_dialog.h"
#include "sim/engine/run_control.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/status_line.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/fonts.h"
#include "ui/framework/file_dialogs.h"
#include "platform/desktop.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// The constructor sets this and the destructor clears it, so the free functions below test it for
// null before they reach for the child windows.
CMainFrame* MainFrame = nullptr;

namespace {

constexpr int kMsgQuit = 14063;
constexpr int kModelDataKind = 4;  // the document kind of .MDL files
// Ids 65280 to 65288 stand for the nine numbered windows of the list; 65289 is its "More
// Windows..." item and has a handler of its own.
constexpr int kWindowListFirst = 65280;
constexpr int kWindowListMore = 65289;
// Sixteen ids, both ends included: id minus kRecentFirst is the index in FileMru(), so a longer
// recent list shows its first sixteen entries at most.
constexpr int kRecentFirst = 57616, kRecentLast = 57631;
constexpr int kCmdExit = 12513, kCmdUserDefinitions = 18411, kCmdFileOpen = 57601, kCmdFileClose = 57602;
constexpr int kClockTimer = 2;
constexpr int kWaitText = 17888;
constexpr int kStatusBarPrompt = 17680;
// The string ids whose texts give the panes' first widths.
constexpr int kPaneIdClock = 59143, kPaneIdMode = 59144, kPaneIdTrack = 59145, kPaneIdProgress = 59147;

// Framework commands of the Windows menu.
constexpr int kCmdCascade = 57650, kCmdTileHorizontal = 57651, kCmdTileVertical = 57652;

// The map is made on first use and shared by the whole program, not kept in the frame. An id being
// present here is also what counts as "this program carries out the command" when a menu item is
// enabled.
std::map<int, std::function<void(int)>>& Handlers() {
    static std::map<int, std::function<void(int)>> handlers;
    return handlers;
}

bool HasProgramHandler(int id) { return Handlers().count(id) != 0; }

using platform::Menu;

// Rows work by position: an item belongs to the last level 0 row above it, and a level 2 row to
// the last level 1 pop-up. A level 2 row therefore needs such a pop-up before it under the same
// top-level row.
struct MenuRow {
    int level;  // 0 top-level pop-up, 1 item, 2 item of the last sub-menu
    int id;     // 0: pop-up or separator (empty text)
    const char* text;
};

// The titles "&File", "&Component" and "&Windows" are also looked up by their exact text,
// ampersand included, when a pop-up opens. Changing one here without changing it there stops that
// pop-up from being refilled.
const MenuRow kMenuRows[] = {
    {0, 0, "&File"},
    {1, 11400, "&New...\tCtrl+N"}, {1, 57601, "&Open...\tCtrl+O"}, {1, 57602, "&Close\tCtrl+F4"},
    {1, 0, ""}, {1, 57603, "&Save\tCtrl+S"}, {1, 57604, "Save &As..."}, {1, 12506, "&Revert"},
    {1, 0, ""}, {1, 11100, "Pa&ths..."},
    {1, 0, "T&ranslate"}, {2, 18500, "&Binary Library to SPICE Text File..."},
    {2, 18503, "OB7 Schematic to OB5 Version &1 Schematic File..."},
    {2, 18504, "OB7 Schematic to OB5 Version &2 Schematic File..."},
    {2, 18505, "OB7 Schematic to OB6 Schematic File..."},
    {2, 19600, "&Schematic to SPICE Text File..."}, {2, 18511, "Schematic to &Printed Circuit Board..."},
    {2, 18506, "Schematic to &Bill of Materials..."},
    {1, 17106, "Load &MC File..."},
    {1, 0, ""}, {1, 57609, "Print Pre&view"}, {1, 57607, "&Print...\tCtrl+P"}, {1, 57606, "P&rint Setup..."},
    {1, 0, ""}, {1, 12513, "E&xit\tAlt+F4"},
    {0, 0, "&Edit"},
    {1, 57643, "&Undo\tCtrl+Z"}, {1, 57644, "&Redo\tCtrl+Y"}, {1, 0, ""},
    {1, 57635, "Cu&t\tCtrl+X"}, {1, 57634, "&Copy\tCtrl+C"}, {1, 57637, "&Paste\tCtrl+V"},
    {1, 57632, "&Delete\tDel"}, {1, 57642, "Select &All\tCtrl+A"}, {1, 0, ""},
    {1, 17213, "F&ind...\tCtrl+F"}, {1, 17217, "Repeat Fi&nd"}, {1, 17218, "R&eplace..."},
    {1, 0, ""},
    {1, 12913, "Refresh &Models..."}, {1, 0, ""},
    {1, 12200, "Add Pa&ge"}, {1, 12201, "De&lete Page..."}, {1, 17317, "Go To &Flag..."}, {1, 0, ""},
    {1, 17215, "Cl&ear Cut Wire\tCtrl+Del"}, {1, 0, ""},
    {1, 0, "&Box"}, {2, 17207, "&Step Box..."}, {2, 17208, "&Mirror Box..."}, {2, 17209, "&Rotate\tCtrl+R"},
    {2, 17210, "&Flip X"}, {2, 17211, "Flip &Y"},
    {2, 17224, "Make Macro...\tCtrl+M"},
    {1, 0, "C&hange"}, {2, 15678, "&Properties...\tF10"}, {2, 17452, "&Font..."}, {2, 17450, "C&olor..."},
    {2, 17454, "&Rename Components"}, {2, 17455, "Rename &Defines"}, {2, 17456, "Reset Node Positions"},
    {2, 11500, "&Attributes..."},
    {1, 0, "C&opy to Clipboard"}, {2, 17206, "Copy the &Visible Portion of Window in BMP Format"},
    {0, 0, "&Component"},
    {1, 17308, "&Find Component...\tCtrl+Shift+F"},
    {0, 0, "&Windows"},
    {1, kCmdCascade, "&Cascade"}, {1, kCmdTileHorizontal, "Tile &Horizontal"},
    {1, kCmdTileVertical, "Tile &Vertical"}, {1, 17305, "&Maximize"}, {1, 17304, "&Overlap"},
    {1, 0, ""}, {1, 17669, "Toggle Drawing/Te&xt\tCtrl+G"}, {1, 17507, "Split Hori&zontal"},
    {1, 17503, "Spli&t Vertical"}, {1, 17501, "&Remove Splits"}, {1, 17504, "Zoom-&In\tCtrl+Num+"},
    {1, 17505, "Zoom-O&ut\tCtrl+Num-"},
    {1, 0, ""}, {1, 17306, "Component &Editor..."}, {1, 17309, "&Shape Editor..."},
    {1, 20498, "&Package Editor..."}, {1, 17330, "Ca&lculator..."},
    {1, 17313, "Check Model Li&brary Parameters"},
    {0, 0, "&Options"},
    {1, 18431, "Main &Tool Bar\tCtrl+0"}, {1, 17302, "&Default Main Tool Bar"},
    {1, 18432, "&Status Bar"},
    {1, 0, "&Mode"}, {2, 17561, "&Select\tCtrl+E"}, {2, 17562, "&Component\tCtrl+D"}, {2, 17563, "&Text\tCtrl+T"},
    {2, 17564, "&Wire\tCtrl+W"}, {2, 17565, "&WireD"}, {2, 17576, "&Flag"}, {2, 17567, "&Help\tCtrl+H"},
    {2, 17578, "&Info\tCtrl+I"}, {2, 17582, "Point to End Paths"}, {2, 17583, "Point to Point Paths"},
    {2, 17584, "&Graphics"},
    {1, 0, "&View"}, {2, 17400, "&Attribute Text"}, {2, 17402, "&Grid Text"},
    {2, 17403, "&Node Numbers"}, {2, 17404, "Node &Voltages / States"}, {2, 17405, "&Pin Connections"},
    {2, 17408, "Cross-&hair Cursor"}, {2, 17409, "G&rid"}, {2, 17406, "&Border"}, {2, 17407, "T&itle"},
    {2, 219, "&Current"}, {2, 220, "Po&wer"}, {2, 222, "Con&dition"},
    {1, 17453, "&Show All Paths"}, {1, 19710, "&Rubberbanding\tCtrl+Shift+R"},
    {1, 0, ""}, {1, 18410, "&Preferences...\tCtrl+Shift+P"},
    {1, 18419, "Default Properties For &New Circuits..."},
    {1, 18408, "&Global Settings...\tCtrl+Shift+G"}, {1, 18411, "&User Definitions"},
    {1, 20600, "Model Parameter &Limits Editor"},
    {1, 0, "Component Pa&lettes"}, {2, 17541, "&1\tCtrl+1"}, {2, 17542, "&2\tCtrl+2"},
    {2, 17543, "&3\tCtrl+3"}, {2, 17544, "&4\tCtrl+4"}, {2, 17545, "&5\tCtrl+5"},
    {2, 17546, "&6\tCtrl+6"}, {2, 17547, "&7\tCtrl+7"}, {2, 17548, "&8\tCtrl+8"}, {2, 17549, "&9\tCtrl+9"},
    {0, 0, "&Analysis"},
    {1, 17600, "&Transient...\tAlt+1"}, {1, 17601, "&AC...\tAlt+2"}, {1, 17602, "&DC...\tAlt+3"},
    {1, 17607, "D&ynamic DC\tAlt+4"}, {1, 17230, "Trans&fer Function...\tAlt+5"},
    {1, 17250, "&Sensitivity...\tAlt+6"}, {1, 17177, "Animate &Options..."}, {1, 0, ""},
    {1, 17603, "&Probe Transient...\tCtrl+Alt+1"}, {1, 17604, "Probe A&C...\tCtrl+Alt+2"},
    {1, 17605, "Probe D&C...\tCtrl+Alt+3"},
    {0, 0, "&Design"},
    {1, 16100, "&Active Filters..."}, {1, 16470, "&Passive Filters..."},
    {0, 0, "&Help"},
    {1, 17800, "&Contents\tF1"}, {1, 17801, "&Search for Help On..."}, {1, 17802, "&Product Support"},
    {1, 0, ""}, {1, 17803, "&Tip of the Day..."}, {1, 1021, "S&tatistics...\tAlt+Z"},
    {1, 0, "&Demos"}, {2, 17820, "Demo &1"}, {2, 17821, "Demo &2"}, {2, 17822, "Demo &3"},
    {2, 17823, "Demo &4"}, {2, 17824, "Demo &5"}, {2, 17825, "Demo &6"}, {2, 17826, "Demo &7"},
    {2, 17827, "Demo &8"}, {2, 17828, "Demo &9"}, {2, 17829, "Demo 1&0"}, {2, 17830, "Demo 11"},
    {2, 17831, "Demo 12"}, {2, 17832, "Demo 13"}, {2, 17833, "Demo 14"}, {2, 17834, "Demo 15"},
    {2, 17835, "Demo 16"}, {2, 17836, "Demo 17"}, {2, 17837, "Demo 18"}, {2, 17838, "Demo 19"},
    {1, 0, ""}, {1, 17804, "&About Ombrelic..."},
};

// Each row is a range with both ends included and one rule; a single command repeats its id.
// MapCommands registers these first and afterwards gives some of the ids, such as 17330 or the
// demos, an update function of their own.
const std::vector<MainCommand> kCommands = {
    {11400, 11400, UpdateRule::A}, {57601, 57601, UpdateRule::A}, {11100, 11100, UpdateRule::G},
    {17106, 17106, UpdateRule::A}, {57606, 57606, UpdateRule::B},
    {kRecentFirst, kRecentLast, UpdateRule::L}, {12513, 12513, UpdateRule::B},
    {17308, 17308, UpdateRule::E}, {17350, 17359, UpdateRule::C}, {14200, 14219, UpdateRule::A},
    {17305, 17305, UpdateRule::D}, {17304, 17304, UpdateRule::AnalysisActive},
    {kCmdCascade, kCmdTileVertical, UpdateRule::D},
    {17306, 17306, UpdateRule::C}, {17309, 17309, UpdateRule::C}, {20498, 20498, UpdateRule::K},
    {17330, 17330, UpdateRule::E}, {17313, 17313, UpdateRule::H},
    {18431, 18431, UpdateRule::E}, {17302, 17302, UpdateRule::E}, {18432, 18432, UpdateRule::E},
    {18410, 18410, UpdateRule::B}, {18419, 18419, UpdateRule::B}, {18408, 18408, UpdateRule::G},
    {18411, 18411, UpdateRule::H}, {20600, 20600, UpdateRule::H}, {17541, 17549, UpdateRule::E},
    {17600, 17605, UpdateRule::CircuitWindow}, {17607, 17607, UpdateRule::CircuitWindow},
    {17230, 17230, UpdateRule::CircuitWindow}, {17250, 17250, UpdateRule::CircuitWindow},
    {17177, 17177, UpdateRule::NotProbing},
    {16100, 16100, UpdateRule::L}, {16470, 16470, UpdateRule::L},
    {17800, 17804, UpdateRule::None}, {1021, 1021, UpdateRule::None}, {kCmdPrintSnapshot, kCmdPrintSnapshot, UpdateRule::None},
    {kFirstDemoCommand, kLastDemoCommand, UpdateRule::None},
    {kWindowListFirst, kWindowListMore, UpdateRule::E}, {59143, 59143, UpdateRule::E},
};

// Ids that borrow the prompt of another: dialog buttons, colour buttons, the plot window
// lists and the AC and DC probe items that share the transient texts.
int PromptSourceId(int id) {
    switch (id) {
    case 1: return 18001;
    case 2: return 18002;
    case 9: return 18009;
    case 12321: return 18012;
    case 16032: case 16054: return 16008;
    case 16033: case 16055: return 16009;
    case 16043: case 16057: return 16020;
    case 16044: case 16059: return 16021;
    case 16056: return 16011;
    case 16060: return 16023;
    }
    // Two blocks of 48 ids share one text. Id 19864 lies between them and matches neither test
    // here nor the next one, so it keeps its own.
    if ((id >= 19816 && id <= 19863) || (id >= 19881 && id <= 19928)) return 19816;
    // A fixed shift of 65: 19865 takes the text of 19800, and 19880 that of 19815.
    if (id >= 19865 && id <= 19880) return id - 65;
    // Sixteen neighbouring ids share a text, as the low four bits are dropped: 0xF020 to 0xF02F
    // all give 0xEF02, and 0xF150 gives 0xEF15.
    if (id > 0xF000 && id <= 0xF150) return 0xEF00 + ((id >> 4) & 0xFF);
    if (id >= 14603 && id <= 14612) return 14603;
    if (id >= 14573 && id <= 14582) return 14573;
    if (id >= 17371 && id <= 17380) return 17371;
    return id;
}

}  // namespace

// Takes the first schematic or text window in the order of Children(), whose front entry the
// window list treats as the top window. The result is null with no frame or no such window, and
// the CircuitWindow rule greys its commands then.
CMDIFrame* FindCircuitWindow() {
    if (!MainFrame) return nullptr;
    for (platform::MdiChildFrame* child : MainFrame->Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        if (frame && (frame->kind == kDrawSchematic || frame->kind == kDrawText)) return frame;
    }
    return nullptr;
}

// Recent files, recent components and component commands have no fixed text, so their ranges are
// tested before the string table. An id without a text gives an empty prompt, which clears the
// pane.
std::string PromptTextForId(int id) {
    if (id >= kRecentFirst && id <= kRecentLast) {
        // Id 57618 gives n = 2. The id range can be longer than the list, so n is checked against
        // the count before the name is read.
        int n = id - kRecentFirst;
        if (n < FileMru().Count() && !FileMru().Name(n).empty()) return "Load " + FileMru().Name(n);
        return {};
    }
    if (id >= kFirstRecentComponent && id <= kLastRecentComponent) return RecentComponentText(id);
    if (id >= kFirstComponentCommand && id <= kLastComponentCommand) return GetPartDisplayName(ComponentOfCommand(id));
    const char* text = id ? FindResString(PromptSourceId(id)) : nullptr;
    if (!text) return {};
    std::string prompt = text;
    // Only the first line is a prompt; the second is the tool tip.
    if (size_t nl = prompt.find('\n'); nl != std::string::npos) prompt.erase(nl);
    return prompt;
}

// A dynamic DC analysis does not count as active here, even with a kind and a circuit view set.
// Rules that must hold back during it as well test analysisKind directly, as K and L do.
bool IsAnalysisActive() {
    return Shell.analysisKind != -1 && Shell.activeCircuitView != nullptr && !Shell.dynamicDC;
}

// Answers from the state at the moment of the call, so nothing has to be told when a run starts or
// a dialog closes. L is stricter than A: with an analysis kind set and dynamicDC on, A still
// allows the command and L does not.
bool RuleEnables(UpdateRule rule) {
    const bool dpd = Shell.digitalPathDialogOpen;
    // A paused run still counts as a run, so commands under rule G stay greyed until it has ended.
    const bool run = Shell.runInProgress || Shell.runPaused;
    switch (rule) {
    case UpdateRule::A: return !IsAnalysisActive() && !dpd;
    case UpdateRule::B: return !dpd;
    case UpdateRule::C: return !IsAnalysisActive();
    case UpdateRule::D: return GetTopDraw() != nullptr;
    case UpdateRule::E: return true;
    case UpdateRule::G: return !run && !dpd;
    case UpdateRule::H: return !dpd && !IsAnalysisActive();
    case UpdateRule::K: return Shell.analysisKind == -1;
    case UpdateRule::L: return Shell.analysisKind == -1 && !dpd;
    case UpdateRule::CircuitWindow: return FindCircuitWindow() != nullptr;
    case UpdateRule::AnalysisActive: return IsAnalysisActive();
    case UpdateRule::NotProbing: return IsAnalysisActive() && !Shell.activeViewProbeMode;
    case UpdateRule::None: return true;
    }
    // Reached by a value that has no case above: its command is greyed rather than allowed by
    // accident.
    return false;
}

// One table for the whole program, with a function for each document kind. An entry that is not
// set makes OpenFileByKind return null for that kind without a message.
DocumentOpeners& Openers() {
    static DocumentOpeners openers;
    return openers;
}

// Holds the functions that connect the two analysis dialogs to a circuit window. The commands
// below do nothing while the matching one is unset.
AnalysisDialogLinks& DialogLinks() {
    static AnalysisDialogLinks links;
    return links;
}

// The link is filled once from the circuit window and outlives each dialog shown on it. A false
// answer from the link function ends the command before any dialog opens, and link.closed is not
// called then.
void RunTransferFunctionCommand() {
    CMDIFrame* window = FindCircuitWindow();
    TfCircuitLink link;
    if (!window || !DialogLinks().transfer || !DialogLinks().transfer(window, &link)) return;
    for (;;) {
        CTransferFunctionDlg dialog(link);
        // Result 4 asks for the dialog again: a new one is built on the same link. Any other
        // result leaves the loop.
        if (dialog.DoModal() != 4) break;
    }
    // Called once, after the last dialog and not between two of them.
    if (link.closed) link.closed();
}

// Takes the same course as RunTransferFunctionCommand: one link, a new dialog for as long as the
// result is 4, then a single call of closed.
void RunSensitivityCommand() {
    CMDIFrame* window = FindCircuitWindow();
    SensitivityCircuitLink link;
    if (!window || !DialogLinks().sensitivity || !DialogLinks().sensitivity(window, &link)) return;
    for (;;) {
        CSensitivityDlg dialog(link);
        if (dialog.DoModal() != 4) break;
    }
    if (link.closed) link.closed();
}

namespace {

// Not told when the user closes the window, so it can point to a frame that is gone. It must be
// found among the children before it is used.
CMDIFrame* StartupUntitledWindow = nullptr;

// The start-up schematic, when it is still open and nothing was put into it, closes.
void CloseEmptyStartupWindow() {
    CMDIFrame* startup = StartupUntitledWindow;
    // Forgotten before any test, so the window gets this check once: if it has content now, later
    // openings leave it alone.
    StartupUntitledWindow = nullptr;
    if (!startup || !MainFrame) return;
    const auto children = MainFrame->Children();
    // Compares addresses without touching the window, which may already have been destroyed.
    if (std::find(children.begin(), children.end(), startup) == children.end()) return;
    auto* view = dynamic_cast<CCTDraw*>(startup->draw);
    if (!view || !view->document) return;
    // Text still held in the view has to reach the document first, or a window with typed text
    // would pass for an empty one below.
    view->SyncTextToDocument();
    const CircuitDocument& doc = *view->document;
    if (!doc.objects.empty() || !doc.gridTexts.empty() || !doc.text.empty()) return;
    // Marks the view as unchanged so that Close has no changed document to ask about.
    view->modified = 0;
    startup->Close();
}

}  // namespace

// Remembers the window so that the first schematic or text file opened can replace it. A failed
// creation leaves null, which turns that step off.
CMDIFrame* OpenStartupUntitledSchematic() {
    StartupUntitledWindow = CreateUntitledDocument(1);
    if (StartupUntitledWindow) StartupUntitledWindow->Activate();
    return StartupUntitledWindow;
}

// Kind -1 means that the name led to no file and is reported here; an unknown kind or an unset
// opener gives null silently. Callers that want no message, such as OnDropFiles, have to filter -1
// themselves.
CMDIFrame* OpenFileByKind(const std::string& path, int kind) {
    if (kind == -1) {
        SetPendingMessageText(path.c_str());
        ReportMessage("PE", MainFrame, kMsgFileNotFound);
        return nullptr;
    }
    // Runs before the opener, so the empty start-up window goes even if the opening then fails.
    // Libraries and model data leave it in place.
    if (kind == kDrawSchematic || kind == kDrawText) CloseEmptyStartupWindow();
    const auto& o = Openers();
    switch (kind) {
    case kDrawSchematic: return o.openCircuit ? o.openCircuit(path) : nullptr;
    case kDrawText: return o.openText ? o.openText(path) : nullptr;
    case kDrawModelLibrary: return o.openLibrary ? o.openLibrary(path) : nullptr;
    case kModelDataKind: return o.openModelData ? o.openModelData(path) : nullptr;
    default: return nullptr;
    }
}

CMainFrame::CMainFrame() { MainFrame = this; }

CMainFrame::~CMainFrame() {
    // A frame created later has taken over the global pointer, and the destruction of the older
    // one must not clear it.
    if (MainFrame == this) {
        MainFrame = nullptr;
        // The refresh function set in Create captures this object and has to be dropped before the
        // object is gone.
        SetModeIndicatorRefresh(nullptr);
    }
    // Windows opened later must not take a destroyed frame for their parent.
    platform::Application* app = platform::Application::Instance();
    if (app && app->MainWindow() == this) app->SetMainWindow(nullptr);
}

// Nothing is registered if the window cannot be made. After that the menu comes before the
// commands, and both are ready before the bar is attached.
bool CMainFrame::Create(const platform::Rect& rect) {
    if (!CreateFrame("Ombrelic", rect)) return false;
    SetModeIndicatorRefresh([this] { UpdateModeIndicator(); });
    BuildMenu();
    MapCommands();
    // The Component menu places parts whether or not the tool bars could be made.
    InstallPaletteCommands();
    SetMenu(&menu_);
    InstallOldLibrarySaveDialog();
    return true;
}

// Registers a small forwarder which looks the handler up by id when the command arrives, so a
// second call for the same id replaces the action. Going through here rather than OnCommand alone
// also makes HasProgramHandler true, without which a rule from kCommands keeps the item greyed.
void CMainFrame::SetHandler(int id, std::function<void(int)> handler) {
    Handlers()[id] = std::move(handler);
    OnCommand(id, [id](int) {
        auto it = Handlers().find(id);
        if (it != Handlers().end()) it->second(id);
    });
}

// Walks the table once and remembers the current pop-up and sub-menu. For example, "&File" sets
// top, "T&ranslate" with id 0 creates a pop-up in it and sets sub, and 18500 at level 2 goes into
// that sub-menu. Both pointers must stay valid while further entries are appended.
void CMainFrame::BuildMenu() {
    menu_.Clear();
    Menu* top = nullptr;
    Menu* sub = nullptr;
    for (const MenuRow& row : kMenuRows) {
        if (row.level == 0) {
            top = &menu_.AppendPopup(row.text);
            // A sub-menu of the previous top-level pop-up must not receive rows of the new one.
            sub = nullptr;
        } else {
            Menu* target = row.level == 1 ? top : sub;
            // The id decides first: with one, the row is a command; without one, a text makes a
            // pop-up and an empty text a separator.
            if (row.id) target->Append(row.id, row.text);
            else if (*row.text) {
                Menu& created = target->AppendPopup(row.text);
                if (row.level == 1) sub = &created;
            } else target->AppendSeparator();
        }
    }
}

// Order matters in two ways: the general rules come first and the special update functions follow,
// and the rules look handlers up when they run, so handlers can be set after the rules that depend
// on them.
void CMainFrame::MapCommands() {
    // The rule decides only for commands that have a handler in this program; the
    // others stay greyed, and commands of child windows are left to them.
    for (const MainCommand& c : kCommands) {
        // The rule is captured by value, as the function runs long after this loop. ui.Id() tells
        // which command of the range is being asked about.
        OnUpdateRange(c.first, c.last, [rule = c.rule](platform::CommandUI& ui) {
            ui.Enable(HasProgramHandler(ui.Id()) && RuleEnables(rule));
        });
    }
    SetHandler(kCmdExit, [this](int) { Close(); });
    SetHandler(kCmdFileOpen, [this](int) {
        // The preview lives for this one call and the selection callback holds a reference to it,
        // so that callback must not be kept after RunFileOpenCommand returns.
        FileOpenPreview preview;
        RunFileOpenCommand(
            this, [](const std::string& path, int kind) { OpenFileByKind(path, kind); },
            [&preview](const std::string& path) { preview.Select(path); });
    });
    SetHandler(kCmdFileClose, [](int) {
        if (CMDIFrame* top = GetTopFrame()) top->Close();
    });
    // Close needs a drawing window on top. A schematic cannot be closed while its analysis is
    // active, but a text window can.
    OnUpdate(kCmdFileClose, [](platform::CommandUI& ui) {
        const CMDIFrame* top = GetTopDraw() ? GetTopFrame() : nullptr;
        ui.Enable(top && !(top->kind == kDrawSchematic && IsAnalysisActive()) && !Shell.digitalPathDialogOpen);
    });
    SetHandler(kCmdPrintSetup, [this](int) { DoPrintSetup(this); });
    // The program's active window is the main frame with its documents.
    // The window the user works in: a dialog open over the frame, else the frame.
    SetHandler(kCmdPrintSnapshot, [this](int) {
        platform::Window* active = platform::desktop::ActiveWindow();
        PrintWindowSnapshot(active ? *active : *this);
    });
    SetHandler(kCmdUserDefinitions, [](int) {
        // The user's global include file, made new when it is missing.
        const std::string path = GetGlobalIncludePath();
        // Zero means that the file exists. It then opens like any other text file; otherwise a
        // text window for that path is created and shown maximised.
        if (CheckFileExists(path) == 0) OpenFileByKind(path, kDrawText);
        else if (CMDIFrame* frame = CreateTextWindow(path)) frame->ShowAs(platform::ShowState::Maximized);
    });
    SetHandler(17330, [](int) { OpenCalculator(); });
    SetHandler(18410, [](int) { ShowPreferencesDialog(); });
    SetHandler(18408, [](int) { ShowGlobalSettings(); });
    SetHandler(11400, [](int) { RunFileNew(); });
    SetHandler(11100, [](int) { RunPathsDialog(); });
    SetHandler(17803, [](int) { RunTipOfTheDay(); });
    SetHandler(17800, [](int) { RunHelpContents(); });
    SetHandler(17801, [](int) { RunHelpSearch(); });
    SetHandler(17802, [](int) { ShowSyntaxTopic(kProductSupportTopic); });
    SetHandler(18419, [](int) { RunDefaultProperties(); });
    SetHandler(1021, [](int) {
        CStatisticsDlg statistics;
        statistics.DoModal();
    });
    // One function serves all demo items, as the handler receives the id and the player picks the
    // demo by it.
    for (int id = kFirstDemoCommand; id <= kLastDemoCommand; ++id) SetHandler(id, [](int i) { Demo().Start(i); });
    // The demos play from the program's demo file: a demo it does not hold is greyed.
    OnUpdateRange(kFirstDemoCommand, kLastDemoCommand, [](platform::CommandUI& ui) {
        DemoScript demo;
        // The demo file is read again at each update, so a file added or replaced while the
        // program runs is noticed. Both a good read and an entry for this id are needed.
        ui.Enable(ReadDemoFile(DemoFilePath(), demo) == 0 && demo.Find(ui.Id()) >= 0);
    });
    OnUpdate(17330, [](platform::CommandUI& ui) {
        ui.Enable(!Shell.digitalPathDialogOpen);
        ui.SetCheck(OpenCalculatorWindow() ? 1 : 0);
    });
    SetHandler(17177, [](int) {
        if (!IsAnalysisActive()) return;
        CAnimateOptionsDlg options(Animate);
        options.DoModal();
    });
    SetHandler(17230, [](int) { RunTransferFunctionCommand(); });
    SetHandler(17250, [](int) { RunSensitivityCommand(); });
    SetHandler(17804, [](int) {
        CAboutDlg about;
        about.DoModal();
    });
    SetHandler(18431, [this](int) { OnMainToolBarCommand(); });
    OnUpdate(18431, [this](platform::CommandUI& ui) {
        ui.Enable(true);
        // In batch mode the item shows no check mark, whatever the tool bars report.
        ui.SetCheck(!Shell.batchMode && AnyToolBarVisible() ? 1 : 0);
    });
    SetHandler(17302, [this](int) { OnDefaultMainToolBar(); });
    SetHandler(18432, [this](int) { ToggleStatusBar(); });
    OnUpdate(18432, [this](platform::CommandUI& ui) {
        ui.Enable(true);
        ui.SetCheck(statusShown_ ? 1 : 0);
    });
    SetHandler(17305, [](int) {
        if (CMDIFrame* top = GetTopFrame()) {
            if (Shell.activeViewProbeMode) top->FillMDIClient();
            else top->ShowAs(platform::ShowState::Maximized);
        }
    });
    SetHandler(kCmdCascade, [this](int) { Cascade(); });
    SetHandler(kCmdTileHorizontal, [this](int) { Tile(true); });
    SetHandler(kCmdTileVertical, [this](int) { Tile(false); });
    // Stops one short of kWindowListMore, giving the nine numbered items a common handler.
    for (int id = kWindowListFirst; id < kWindowListMore; ++id)
        SetHandler(id, [this](int i) { OnWindowListItem(i); });
    // More Windows...: every visible window in a list, the top one selected.
    SetHandler(kWindowListMore, [this](int) {
        // The two vectors are filled together, so the index chosen in the title list is also the
        // index of its frame. Hidden windows are left out of both.
        std::vector<CMDIFrame*> frames;
        std::vector<std::string> titles;
        for (platform::MdiChildFrame* child : Children())
            if (auto* frame = dynamic_cast<CMDIFrame*>(child); frame && child->IsVisible()) {
                frames.push_back(frame);
                titles.push_back(frame->GetTitle());
            }
        CSelectWindowDlg dialog(titles, 0);
        // Result 1 is OK. The index is still checked, because an empty list or no selection must
        // not reach the vector.
        if (dialog.DoModal() == 1 && dialog.chosen >= 0 && dialog.chosen < static_cast<int>(frames.size()))
            frames[static_cast<size_t>(dialog.chosen)]->BringToFront();
    });
    OnUpdateRange(kWindowListFirst, kWindowListMore, [this](platform::CommandUI& ui) {
        ui.Enable(true);
        std::vector<platform::MdiChildFrame*> children = Children();
        auto* top = children.empty() ? nullptr : dynamic_cast<CMDIFrame*>(children.front());
        const Menu::Item* item = ui.menu ? &ui.menu->At(ui.position) : nullptr;
        // Item texts start with a mark, a digit and a blank, as in "&2 amp"; dropping three
        // characters leaves "amp" to compare with the front window's title. The length test keeps
        // substr within the text and leaves an item without a title unchecked.
        ui.SetCheck(top && item && item->text.size() > 3 && item->text.substr(3) == top->GetTitle());
    });
    for (int id = kFirstRecentComponent; id <= kLastRecentComponent; ++id) SetHandler(id, OnRecentComponentCommand);
    for (int id = kRecentFirst; id <= kRecentLast; ++id)
        SetHandler(id, [](int i) {
            // The list is checked again here, as it need not be the one from which the menu was
            // filled. The id carries the list index, not the number displayed in front of the
            // name.
            int n = i - kRecentFirst;
            if (n >= FileMru().Count() || FileMru().Name(n).empty()) return;
            // A copy of its own, so a change of the recent list during the opening cannot alter
            // the path in use.
            std::string path = FileMru().Name(n);
            int kind = FileKindFromName(path, 1, 0);
            OpenFileByKind(path, kind);
        });
}

void CMainFrame::RebuildWindowList(Menu& windows) {
    // The list and the separator in front of it are always the end of the pop-up.
    bool removed = false;
    // Goes from the end to the front, so that a removal does not shift the entries still to be
    // looked at.
    for (int i = windows.Count() - 1; i >= 0; --i) {
        int id = windows.At(i).id;
        if (id >= kWindowListFirst && id <= kWindowListMore + 1) {
            windows.Remove(i);
            removed = true;
        }
    }
    // The separator goes only if list items were removed with it. On the first opening there are
    // none, and the fixed part of the menu stays untouched.
    if (removed && windows.Count() > 0 && (windows.At(windows.Count() - 1).flags & platform::kMenuSeparator))
        windows.Remove(windows.Count() - 1);
    std::vector<platform::MdiChildFrame*> children = Children();
    int number = 0;
    bool separator = false;
    for (platform::MdiChildFrame* child : children) {
        if (!child->IsVisible()) continue;
        // Added with the first visible window, so that a menu without windows does not end in a
        // separator.
        if (!separator) {
            windows.AppendSeparator();
            separator = true;
        }
        ++number;
        // With twelve visible windows, nine get numbers and the tenth turn adds "More Windows..."
        // and stops. This also keeps each number to one digit.
        if (number == 10) {
            windows.Append(kWindowListMore, "More Windows...");
            break;
        }
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        std::string title = frame ? frame->GetTitle() : std::string();
        // Number 1 gets id 65280 and number 9 gets 65288. The prefix must stay exactly three
        // characters long, because the check mark and OnWindowListItem cut off that many to get
        // the title back.
        windows.Append(kWindowListFirst + number - 1, "&" + std::to_string(number) + " " + title);
    }
}

// Searches the bar itself and not the sub-menus. The result is null while the pop-up has been
// taken out, so callers must allow for that.
Menu* CMainFrame::PopupTitled(const char* title) {
    for (int i = 0; i < menu_.Count(); ++i)
        if (menu_.At(i).popup && menu_.At(i).text == title) return menu_.At(i).popup.get();
    return nullptr;
}

// Finds the window by the title in the menu, not by its number, so a change in the order of the
// windows since the menu was filled does no harm. From "&3 filter" it takes "filter" and raises
// the first visible window so titled.
void CMainFrame::OnWindowListItem(int id) {
    Menu* list = PopupTitled("&Windows");
    if (!list) return;
    Menu& windows = *list;
    int pos = windows.FindPosition(id);
    if (pos < 0) return;
    std::string title = windows.At(pos).text.substr(3);
    for (platform::MdiChildFrame* child : Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        if (frame && child->IsVisible() && frame->GetTitle() == title) {
            frame->BringToFront();
            return;
        }
    }
}

void CMainFrame::OnInitMenuPopup(Menu& popup, int position) {
    // By title: an analysis window takes pop-ups out of the bar and puts its own in.
    if (&popup == PopupTitled("&Windows")) RebuildWindowList(popup);
    if (&popup == PopupTitled("&File")) RebuildRecentFiles(popup);
    if (&popup == PopupTitled("&Component")) BuildComponentMenu(popup);
    RebuildResultWindowItems(popup);
}

void CMainFrame::RebuildRecentFiles(Menu& file) {
    // Exit is the anchor: the recent files and their separator stand directly in front of it.
    // Without it there is no place for them and nothing is changed.
    int exit = file.FindPosition(kCmdExit);
    if (exit < 0) return;
    // Takes out what the last call put in, going back from Exit. With Exit at 20 and recentItems_
    // at 3, positions 19, 18 and 17 go and Exit ends up at 17.
    for (; recentItems_ > 0 && exit > 0; --recentItems_) file.Remove(--exit);
    recentItems_ = 0;
    int shown = 0;
    for (int j = 0; j < FileMru().Count() && kRecentFirst + j <= kRecentLast; ++j) {
        if (FileMru().Name(j).empty()) continue;
        // The id follows the list index and the number counts what is shown. If entry 1 is empty,
        // entry 0 becomes "&1" with id 57616 and entry 2 becomes "&2" with id 57618. Each
        // insertion pushes Exit down, hence exit++.
        file.Insert(exit++, kRecentFirst + j, "&" + std::to_string(++shown) + " " + FileMru().Name(j));
        ++recentItems_;
    }
    if (shown) {
        file.InsertSeparator(exit);
        // The separator is counted too, or the next call would leave one entry behind.
        ++recentItems_;
    }
}

// Handles each file by itself: one that cannot be opened now is passed over without a message, and
// the rest still open.
void CMainFrame::OnDropFiles(const std::vector<std::string>& paths) {
    for (std::string path : paths) {
        int kind = FileKindFromName(path, 1, 0);
        if (kind == -1) continue;
        // A deck named like a schematic is text, which opens during an analysis too.
        if (kind == kDrawSchematic && ClassifyDocumentFile(path) == FileContent::Text) kind = kDrawText;
        // Comes after the change of kind above, so a text deck named like a schematic gets through
        // during an analysis while true schematics and libraries wait.
        if ((kind == kDrawSchematic || kind == kDrawModelLibrary) && IsAnalysisActive()) continue;
        OpenFileByKind(path, kind);
    }
}

void CMainFrame::OnMenuSelect(int id) {
    if (!statusShown_) return;
    // A highlighted item's prompt stands in for what the bar said; that comes back once
    // nothing is highlighted any more.
    if (id == 0) {
        // Nothing was held, so there is nothing to put back; the pane keeps its text.
        if (!promptHeld_) return;
        promptHeld_ = false;
        SetPromptText(heldPrompt_);
        return;
    }
    // Saves the text at the first highlighted item only. Saving again at the next item would keep
    // that menu's prompt instead of the original text.
    if (!promptHeld_) {
        heldPrompt_ = GetPromptText();
        promptHeld_ = true;
    }
    SetPromptById(id);
}

void CMainFrame::CreateStatusBar(bool visible) {
    ApplyStatusBarSettings();
    for (int i = 0; i < kPaneCount; ++i) SetPaneText(i, "");
    ShowStatusBar(visible);
    statusShown_ = visible;
    SetHelpLinesShown(visible);
    // -1 stands for "text not from a known id", so the next prompt or mode is written even if its
    // id equals the one last shown.
    cachedPrompt_ = cachedMode_ = -1;
    UpdateModeIndicator();
}

// Sets up font, pane widths and texts afresh. It is run again when the progress pane comes or
// goes, so everything the panes show has to be saved and put back here.
void CMainFrame::ApplyStatusBarSettings() {
    // The bar's texts, and those of the help lines, take the "Status Bar Text" font of
    // the display items.
    platform::Font font = CreateFontFromRecord(DisplayFontTable[kFontStatusBar]);
    // Never smaller than the desktop's own text: the bar holds what the user must read
    // (the schematic's hover information, the prompts). Its lines are as high as the
    // desktop's at least, whatever the face.
    const int least = platform::desktop::SystemFontHeight();
    if (font.height == 0) font.height = least;
    SetStatusFont(font);
    // The height may be negative, so each step moves away from zero: -12 becomes -13, and 12
    // becomes 13. The font is set in each turn because the height is measured on the bar. The
    // limit, 64 steps for a least height of 16, ends the loop for a font that does not grow.
    for (int step = 0; StatusTextHeight() < least && step < 4 * least; ++step) {
        font.height += font.height < 0 ? -1 : 1;
        SetStatusFont(font);
    }
    // Follows the loop so that the help lines get the enlarged font too.
    SetStatusLineFont(font);
    std::vector<std::string> texts;
    for (int i = 0; i < kPaneCount; ++i) texts.push_back(PaneText(i));
    // Each pane starts as wide as its width text.
    auto widthOf = [this](int id) {
        const char* text = FindResString(id);
        return StatusTextWidth(text ? text : "");
    };
    // A width of 0 hides a pane and -1 lets it stretch; WidenPaneToText leaves both kinds alone.
    SetStatusPanes({widthOf(kPaneIdMode), progressCreated_ ? widthOf(kPaneIdProgress) : 0, -1,
                    Preferences.statusBarTrack ? widthOf(kPaneIdTrack) : 0,
                    Preferences.statusBarShowTime ? widthOf(kPaneIdClock) : 0});
    // The kept track width goes in before the texts return, since a long text may widen the pane
    // further and must not be overruled.
    SizeTrackPane();
    for (int i = 0; i < kPaneCount; ++i) SetStatusPaneText(i, texts[i]);
    if (progressCreated_) SetPaneProgress(kPanePrompt, progressPercent_);
    // Comes last, as it may write the time at once and needs the clock pane at its new width.
    StartStopClock();
}

// Panes grow to fit but do not shrink, which keeps the bar from jumping as texts change. A text 96
// wide asks for 100: a pane of 80 becomes 100, or 90 with max 90, while one of 120 stays. The
// result is the width in force afterwards; a max of 0 or less means no limit.
int WidenPaneToText(CMainFrame& bar, int index, const std::string& text, int max) {
    int width = bar.StatusTextWidth(text) + 4;
    if (max > 0) width = std::min(width, max);
    const int now = bar.PaneWidth(index);
    if (now <= 0 || width <= now) return now;  // stretching or hidden, or wide enough
    bar.SetPaneWidth(index, width);
    // Only the track pane's width is kept, and not while an analysis is active.
    if (index == kPaneTrack && !IsAnalysisActive()) bar.trackWidth_ = width;
    return width;
}

// Widens first and writes second, so that the text has its room when it appears. Before the window
// exists the call does nothing.
void CMainFrame::SetStatusPaneText(int index, const std::string& text) {
    if (!IsCreated()) return;
    WidenPaneToText(*this, index, text);
    SetPaneText(index, text);
}

void CMainFrame::SizeTrackPane() {
    if (IsCreated() && statusShown_ && Preferences.statusBarTrack) SetPaneWidth(kPaneTrack, trackWidth_);
}

void CMainFrame::OnStatusBarHover() {
    if (statusShown_) SetPromptById(kStatusBarPrompt);
}

void CMainFrame::ShowProgress(int max) {
    if (!progressCreated_ && IsCreated() && statusShown_) {
        // Must be set before ApplyStatusBarSettings, which gives the progress pane a width only
        // when this flag is on. Later calls skip this part and just set a new range.
        progressCreated_ = true;
        progressPercent_ = 0;
        ApplyStatusBarSettings();
    }
    progress_.SetRange(0, max);
}

void CMainFrame::HideProgress() {
    if (!progressCreated_) return;
    SetPaneProgress(kPanePrompt, -1);
    // Cleared before the settings are applied again, so that the progress pane gets width 0 and
    // the bar is not drawn anew.
    progressCreated_ = false;
    progressPercent_ = 0;
    SetPaneText(kPaneProgress, "");
    ApplyStatusBarSettings();
    // Brings the time up to date at once instead of at the next tick, up to two seconds later.
    if (clockRunning_) OnTimer(kClockTimer);
}

void CMainFrame::SetProgressPosition(int position) {
    if (!progressCreated_ || !statusShown_) return;
    // A negative result means there is nothing new to show. Other values are kept in
    // progressPercent_, from which ApplyStatusBarSettings restores the bar.
    const int percent = progress_.SetProgressPercent(position, this, kPanePrompt);
    if (percent < 0) return;
    progressPercent_ = percent;
    SetPaneText(kPaneProgress, std::to_string(percent) + "%");
}

// Brings the timer in line with the preference. It may be called at any time: clockRunning_
// prevents a second start or stop.
void CMainFrame::StartStopClock() {
    if (Preferences.statusBarShowTime && !clockRunning_) {
        SetTimer(kClockTimer, 2000);
        clockRunning_ = true;
        // Shows the time immediately; the first tick comes only after two seconds.
        OnTimer(kClockTimer);
    } else if (!Preferences.statusBarShowTime && clockRunning_) {
        KillTimer(kClockTimer);
        clockRunning_ = false;
        SetPaneText(kPaneClock, "");
    }
}

void CMainFrame::ToggleStatusBar() {
    statusShown_ = !statusShown_;
    Preferences.statusBar = statusShown_;
    ShowStatusBar(statusShown_);
    SetHelpLinesShown(statusShown_);
    UpdateModeIndicator();
}

// Returns the id shown before, or -1 for a free text, so that a caller can put it back. An
// unchanged id is not written again, and with a hidden bar neither the pane nor the cached id
// changes.
int CMainFrame::SetPromptById(int id) {
    int previous = cachedPrompt_;
    if (!statusShown_ || id == cachedPrompt_) return previous;
    SetPaneText(kPanePrompt, PromptTextForId(id).substr(0, 250));
    cachedPrompt_ = id;
    return previous;
}

void CMainFrame::SetPromptText(const std::string& text) {
    if (!statusShown_) return;
    SetPaneText(kPanePrompt, text.substr(0, text.find('\n')));
    // The pane no longer shows the text of an id. Without this, asking for the former id again
    // would be taken as already done and the free text would stay.
    cachedPrompt_ = -1;
}

std::string CMainFrame::GetPromptText() const { return statusShown_ ? PaneText(kPanePrompt) : std::string(); }

// The returned value can be passed back in to restore the pane: an id writes its text again, and
// -1 works the text out from the current state.
int CMainFrame::SetModeText(int id) {
    const int previous = cachedMode_;
    if (id == -1) {
        UpdateModeIndicator();
    } else if (id != cachedMode_) {
        const char* text = FindResString(id);
        SetPaneText(kPaneMode, std::string(text ? text : "").substr(0, 200));
        cachedMode_ = id;
    }
    return previous;
}

// Shows a text that belongs to no id, so the cache is reset and the next SetModeText writes in any
// case.
void CMainFrame::ShowModeText(const std::string& text) {
    SetPaneText(kPaneMode, text.substr(0, 200));
    cachedMode_ = -1;
}

void CMainFrame::UpdateModeIndicator() {
    SetPaneText(kPaneMode, ModeIndicatorText());
    cachedMode_ = -1;
}

// The tests go from the strongest state to the weakest: dynamic DC, no window, a plot during a
// run, a library, and then the drawing's own mode. The first match decides, and an empty text
// means there is no mode to show.
std::string ModeIndicatorText() {
    if (Shell.dynamicDC) return "DC Operating point";
    CMDIFrame* top = GetTopFrame();
    if (!top) return {};
    if (top->kind == kDraw2DPlot && RunActive()) {
        const char* wait = FindResString(kWaitText);
        return wait ? wait : "";
    }
    if (top->kind == kDrawModelLibrary) return "Edit";
    CDraw* draw = top->draw;
    if (!draw) return {};
    if (draw->currentMode == kModeGraphics) return "Graphic";
    // The mode number is also the id of its text in the string table; mode 0 has none.
    const char* text = draw->currentMode ? FindResString(draw->currentMode) : nullptr;
    if (!text) return {};
    // The tool tip, the command's second line, up to the key it names.
    std::string tip = text;
    const size_t nl = tip.find('\n');
    // A text with no second line has no tool tip, so there is nothing to show.
    if (nl == std::string::npos) return {};
    tip.erase(0, nl + 1);
    // For a second line "&Wire Mode(Ctrl+W)" this leaves "&Wire Mode", and the next step drops the
    // mark. When the character sought is missing, substr takes the whole text.
    tip = tip.substr(0, tip.find('('));
    std::erase(tip, '&');
    return tip.substr(0, tip.find('\t'));
}

std::string CMainFrame::ClockText(int hour, int minute) {
    // Hours 0 and 12 both read 12 on the dial: 0:05 gives " 12:05 AM ", 12:30 gives " 12:30 PM "
    // and 13:07 gives " 1:07 PM ". The blanks at both ends are part of the text.
    int dial = hour % 12 == 0 ? 12 : hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, " %d:%02d %s ", dial, minute, hour > 11 ? "PM" : "AM");
    return text;
}

void CMainFrame::OnTimer(int id) {
    if (id == kDemoTimer) {
        Demo().Tick(kDemoTickMs);
        // Checked after the tick, as that tick may have been the last of the demo; the timer then
        // ends itself.
        if (!Demo().Playing()) KillTimer(kDemoTimer);
        return;
    }
    if (id != kClockTimer) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The time is wider than the pane's width text in most fonts.
    SetStatusPaneText(kPaneClock, ClockText(local.tm_hour, local.tm_min));
}

// Can be left at several points with the program still running, so steps that cannot be taken
// back, such as stopping the clock and saving the layout, wait until every view has closed.
void CMainFrame::OnClose() {
    if (Shell.digitalPathDialogOpen) return;
    // A run is stopped first; the close comes again once it has ended.
    if (Shell.runInProgress || Shell.runPaused) {
        // The pause is lifted and an Escape left for the run to find. Returning lets the run come
        // to its end, and the posted Close then enters here again; if the run is still going, the
        // same steps repeat.
        Shell.runPaused = false;
        RunControl.pending_key = platform::key::kEscape;
        if (platform::Application* app = platform::Application::Instance()) app->Post([this] { Close(); });
        return;
    }
    if (!quietClose && Shell.batchMode == 0 && !ProfileFile.fatalStartup && Preferences.quitWarning) {
        int ask = 1;
        // Yes/No with a question icon and the "Don't warn me anymore." box.
        int answer = ReportMessage("ESC", kMsgQuit, 0x24, &ask);
        // Stored before the answer is looked at, so the box counts even if the user decides to
        // stay.
        Preferences.quitWarning = ask;
        // 6 is the Yes button; any other answer keeps the program open.
        if (answer != 6) return;
    }
    // The analysis ends first: its window closes, and its circuit can close after it.
    if (CG2DFrame* analysis = ActiveAnalysisWindow()) analysis->OnClose();
    // Every open document is offered to save, with Yes to All and No to All when more
    // than one is modified; a cancel keeps the program running.
    std::vector<CDraw*> views = ViewList();
    // Picks the views whose content can be asked about: schematics, texts and libraries. Other
    // views give null and are closed without a question.
    const auto document = [](CDraw* view) -> CIODraw* {
        const bool file = view && (view->drawType == kDrawSchematic || view->drawType == kDrawText ||
                                   view->drawType == kDrawModelLibrary);
        return file ? dynamic_cast<CIODraw*>(view) : nullptr;
    };
    // Counted before the first window closes, so each question is put with the same total, however
    // many documents are already done.
    const int modifiedCount = static_cast<int>(std::count_if(views.begin(), views.end(), [&](CDraw* view) {
        CIODraw* io = document(view);
        return io && io->modified;
    }));
    int answer = -1;
    for (CDraw* view : views) {
        if (!view || !view->frame) continue;
        // A true result is a cancel. Windows closed earlier in this loop stay closed, and the
        // program goes on with the rest.
        if (CIODraw* io = document(view); io && io->QueryCloseAll(answer, modifiedCount)) return;
        view->CloseFrame();
        // A frame that still exists has refused to close, which ends the whole shutdown as a
        // cancel does.
        if (view->frame && view->frame->IsCreated()) return;
    }
    // From here on nothing can call the close off, so the clock may stop.
    KillTimer(kClockTimer);
    clockRunning_ = false;
    if (Shell.batchMode == 0) {
        // Palettes still waiting for their place get it first, so that the saved layout includes
        // them. A batch run leaves the stored layout as it was.
        PlacePendingPalettes();
        SaveBarLayout();
    }
    // Must come before Destroy, as OnDestroy releases the libraries.
    SaveComponentLibraries();
    Destroy();
}

void CMainFrame::OnDestroy() {
    // The palettes drop their windows first, before the rest of the frame's state is written and
    // released.
    for (CPaletteBar& palette : palettes) palette.Forget();
    if (Shell.batchMode == 0) {
        // Read while the frame can still report it and before SaveProfile, so that the profile
        // gets the final position. In batch mode the stored placement stays unchanged.
        platform::Placement p = GetPlacement();
        Preferences.placement.length = 44;
        Preferences.placement.showCommand = static_cast<uint32_t>(p.show);
        Preferences.placement.normal = p.normal;
    }
    SaveProfile();
    // The profile was written with the recent components; nothing looks a component up now.
    FreeStartupLibraries();
    // Comes last: whoever is told here finds the profile written and the libraries released.
    if (onDestroyed) onDestroyed();
}

}  // namespace ob7
