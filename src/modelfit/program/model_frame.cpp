// The frame window of the fitting program.

#include "modelfit/program/model_frame.h"

#include <string>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "modelfit/model_batch.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_settings.h"
#include "modelfit/program/about_dialog.h"
#include "modelfit/program/model_default_editor.h"
#include "modelfit/program/model_preferences.h"
#include "modelfit/program/paths_dialog.h"
#include "platform/application.h"
#include "platform/desktop.h"

namespace ob7::modelfit {
namespace {

constexpr int kFirstRecentFile = 3892;
constexpr int kRecentSeparator = 3891;

struct MenuRow {
    int id;            // 0: separator
    const char* text;
};

const MenuRow kFileRows[] = {
    {10200, "&New...\tCtrl+N"}, {10202, "&Open...\tCtrl+O"}, {10203, "&Save\tCtrl+S"},
    {10204, "Save &As..."}, {10211, "Paths..."}, {10205, "Create SP&ICE File"},
    {10208, "Create &Model Library"}, {10206, "&Revert"}, {10207, "&Close\tCtrl+F4"}, {0, nullptr},
    {10209, "&Merge"}, {10210, "S&ort"}, {0, nullptr}};
const MenuRow kEditRows[] = {
    {10300, "&Undo\tCtrl+Z"}, {0, nullptr}, {10301, "Cu&t\tCtrl+X"}, {10302, "&Copy\tCtrl+C"},
    {10303, "&Paste\tCtrl+V"}, {10304, "Cl&ear\tDel"}, {10305, "Select All\tCtrl+A"},
    {10306, "Copy Front Window to Clipboard"}, {0, nullptr}, {10322, "Change Polarity"}};
const MenuRow kAddPartRows[] = {
    {10350, "DIODE"}, {10351, "NPN"}, {10352, "PNP"}, {10353, "NMOS"}, {10354, "PMOS"},
    {10355, "NJFET"}, {10356, "PJFET"}, {10357, "OPAMP"}, {10358, "CORE"}};
const MenuRow kWindowsRows[] = {
    {10401, "&Cascade\tShift+F5"}, {10402, "Tile &Vertical\tShift+F4"}, {10403, "Tile &Horizontal"},
    {10404, "&Arrange Icons"}};
const MenuRow kOptionsRows[] = {
    {17540, "&Help Bar"}, {10407, "&Preferences..."}, {10408, "&Global Settings..."},
    {10000, "&Model Defaults..."}, {10409, "&Color Preferences..."}, {0, nullptr},
    {10410, "&Auto Scale\tF6"}, {10411, "&Manual Scale...\tF9"}, {0, nullptr},
    {10412, "&Step Model Parameters..."}};
const MenuRow kViewRows[] = {
    {10500, "Parts &List...\tCtrl+L"}, {10501, "&Find Part...\tCtrl+F"}, {0, nullptr},
    {10502, "Previous Part\tCtrl+Up"}, {10503, "Next Part\tCtrl+Down"}, {10504, "First Part\tCtrl+Home"},
    {10505, "Last Part\tCtrl+End"}, {0, nullptr}, {10506, "Previous Graph\tCtrl+Left"},
    {10507, "Next Graph\tCtrl+Right"}, {10508, "First Graph\tCtrl+Shift+Left"},
    {10509, "Last Graph\tCtrl+Shift+Right"}, {0, nullptr}, {10510, "All Graphs"},
    {10511, "One Graph at a Time"}, {0, nullptr}};
const MenuRow kRunRows[] = {
    {10600, "&Initialize\tCtrl+I"}, {10601, "&Optimize\tCtrl+T"}, {0, nullptr},
    {10602, "Initialize and Optimize &All"}, {10603, "Op&timize All"}};
const MenuRow kHelpRows[] = {
    {17800, "&Contents\tF1"}, {17801, "&Search for Help On..."}, {17802, "&Product Support"},
    {0, nullptr}, {17804, "&About Model..."}};

template <std::size_t N>
void AddRows(platform::Menu& menu, const MenuRow (&rows)[N]) {
    for (const MenuRow& row : rows) {
        if (row.id) menu.Append(row.id, row.text);
        else menu.AppendSeparator();
    }
}

}  // namespace

void BuildModelMenu(platform::Menu& bar) {
    bar.Clear();
    platform::Menu& file = bar.AppendPopup("&File");
    AddRows(file, kFileRows);
    // The recent files, numbered over the slots in use; the id keeps the slot.
    int shown = 0;
    for (int slot = 0; slot < RecentFileCount; ++slot)
        if (!RecentFiles[slot].empty())
            file.Append(kFirstRecentFile + slot, "&" + std::to_string(++shown) + " " + RecentFiles[slot]);
    if (shown) file.Append(kRecentSeparator, "", platform::kMenuSeparator);
    file.Append(kCommandExit, "E&xit\tAlt+F4");
    platform::Menu& edit = bar.AppendPopup("&Edit");
    AddRows(edit, kEditRows);
    AddRows(edit.AppendPopup("Add Part"), kAddPartRows);
    edit.Append(10307, "Delete Data\tCtrl+D");
    AddRows(bar.AppendPopup("&Windows"), kWindowsRows);
    AddRows(bar.AppendPopup("&Options"), kOptionsRows);
    AddRows(bar.AppendPopup("&View"), kViewRows);
    AddRows(bar.AppendPopup("&Run"), kRunRows);
    AddRows(bar.AppendPopup("&Help"), kHelpRows);
}

ModelFrame::ModelFrame() {
    OnCommand(kCommandExit, [this](int) { Close(); });
    OnCommand(kCommandPaths, [this](int) { PathsDialog().DoModal(this); });
    OnCommand(kCommandAbout, [this](int) { AboutDialog().DoModal(this); });
    OnCommand(kCommandHelpBar, [this](int) { ShowHelpBar(!helpBarShown_); });
    // The document windows and dialogs the other commands work on are not built yet.
    OnUpdateRange(3892, 17804, [](platform::CommandUI& ui) {
        ui.Enable(ui.Id() == kCommandExit || ui.Id() == kCommandPaths || ui.Id() == kCommandAbout);
    });
    // The global dialogs; like every Options command they need an active document.
    OnCommand(kCommandModelDefaults, [this](int) { ModelDefaultEditor().DoModal(this); });
    OnCommand(kCommandPreferences, [this](int) { PreferencesDialog().DoModal(this); });
    OnCommand(kCommandGlobalSettings, [this](int) {
        GlobalSettingsDialog().DoModal(this);
        ConvertTolerances();
    });
    OnCommand(kCommandColorPreferences, [this](int) {
        ColorPreferencesDialog([this] {
            for (platform::MdiChildFrame* child : Children()) child->Invalidate();
        }).DoModal(this);
    });
    for (int id : {kCommandPreferences, kCommandGlobalSettings, kCommandModelDefaults, kCommandColorPreferences})
        OnUpdate(id, [this](platform::CommandUI& ui) { ui.Enable(ActiveChild() != nullptr); });
    OnUpdate(kCommandHelpBar, [this](platform::CommandUI& ui) {
        ui.Enable();
        ui.SetCheck(helpBarShown_ ? 1 : 0);
    });
}

ModelFrame::~ModelFrame() { Destroy(); }

namespace {
ModelFrame* HelpBarFrame = nullptr;  // the frame whose help bar shows the status texts
void ShowOnHelpBar(const char* text) {
    if (HelpBarFrame && HelpBarFrame->HelpBarShown()) HelpBarFrame->SetPaneText(0, text);
}
}  // namespace

void ModelFrame::ShowHelpBar(bool shown) {
    helpBarShown_ = shown;
    ShowStatusBar(shown);
}

bool ModelFrame::Create() {
    if (!CreateFrame("Dezev 7.0.0", platform::desktop::WorkArea())) return false;
    BuildModelMenu(menu);
    SetMenu(&menu);
    SetStatusPanes({-1});
    ShowHelpBar(HelpBarSetting);
    HelpBarFrame = this;
    SetStatusHook(ShowOnHelpBar);
    return true;
}

void ModelFrame::OnClose() {
    if (!BatchFlags && (Preferences & kPrefQuitWarning) &&
        ReportMessage("SBF", kStyleYesNo | kIconQuestion, "", "Quit Model?") != kButtonYes)
        return;
    HelpBarSetting = helpBarShown_;
    if (const int code = SaveSettings()) ReportMessage("E", code);
    Destroy();
}

void ModelFrame::OnDestroy() {
    if (HelpBarFrame == this) {
        SetStatusHook(nullptr);
        HelpBarFrame = nullptr;
    }
    if (auto* app = platform::Application::Instance()) app->Quit(0);
}

int RunModelWindows(int& argc, char** argv) {
    platform::Application app(argc, argv);
    LoadSettings();
    ConvertTolerances();
    ModelFrame frame;
    if (!frame.Create()) return 0;
    frame.ShowAs(platform::ShowState::Normal);
    const int code = app.Run();
    FreeModelDefaults();
    return code;
}

}  // namespace ob7::modelfit
