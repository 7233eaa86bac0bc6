/*
 * Builds the preference pages and moves values between their controls and the global Preferences,
 * the recent file list, the palette and the status bar font. Tables pair control ids with option
 * bits or members of FramePreferences, and the same rows lay out a page, load it, apply it and
 * restore it. On opening, a page keeps a copy of the settings; ApplyPage writes the controls or
 * working copies to the live settings, and ResetPage puts back only the values its page edits.
 * ShowPreferencesDialog runs the sheet and then brings the schematics, the profile and the status
 * bar up to date.
 */
#include "app/preferences.h"

#include <cstdio>
#include <cstdlib>

#include "app/display_fonts.h"
#include "app/grid_text_values.h"
#include "app/main_frame.h"
#include "foundation/recent_list.h"
#include "platform/draw_context.h"
#include "platform/file_dialog.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// The row order is the layout order: CommonTemplate fills three columns of four from it. A mask
// must not share bits with another row, because ApplyPage sets or clears each one on its own.
const OptionBitRow kOptionBits[12] = {
    {19701, "Sound", 0x1},
    {19704, "Floating Nodes Check", 0x10},
    {19721, "Node Snap", 0x40},
    {19706, "Select Mode", 0x80},
    {19707, "Auto Show Model", 0x100},
    {19708, "Lock Tool Bar", 0x200},
    {19709, "Print Background", 0x400},
    {19715, "Time Stamp", 0x800},
    {19716, "Date Stamp", 0x1000},
    {19710, "Rubberbanding", 0x2000},
    {19711, "Inertial Cancellation", 0x4000},
    {19705, "Text Increment", 0x8000},
};

namespace {

using platform::ControlKind;

// A check box of a page and the setting behind it.
struct FlagRow {
    int id;
    const char* label;
    // A pointer to member, so one loop can read, write or restore the setting in any
    // FramePreferences object, live or saved.
    int FramePreferences::*field;
};

// The order sets the place on the page, and the last row is laid out apart from the others. The
// count 11 is repeated in CommonTemplate, SetDefaultCommonOptions and ResetPage, so a new row
// means changing it there too.
const FlagRow kCommonFlags[11] = {
    {19714, "Component Cursor", &FramePreferences::componentCursor},
    {19722, "DC Path to Ground Check", &FramePreferences::checkDCPath},
    {19713, "Add DC Path to Ground", &FramePreferences::addDCPath},
    {19723, "Select Curve Color", &FramePreferences::selectWaveformColor},
    {19717, "Gmin Stepping", &FramePreferences::gminStepping},
    {19720, "Convergence Assist", &FramePreferences::convergenceAssist},
    {19728, "Analysis Progress Bar", &FramePreferences::progressBar},
    {19729, "Show Slider", &FramePreferences::showSlider},
    {19719, "Block Select Display Mode", &FramePreferences::blockSelect},
    {19727, "Plot On Top", &FramePreferences::analysisOnTop},
    {19718, "Automatically Add Opamp Power Supplies", &FramePreferences::addOpampSupplies},
};
// Both ids also stand in kCommonFlags and must match it: the first box decides whether the second
// is enabled.
constexpr int kCheckDCPath = 19722, kAddDCPath = 19713;
constexpr int kThreshold = 19724, kFileListSize = 19725, kWarningTime = 19726, kGrids = 19731, kDefaultSettings = 19730;

// The count 6 is repeated in WarningTemplate and in the page's ResetPage.
const FlagRow kWarnings[6] = {
    {19702, "File", &FramePreferences::fileWarning},
    {19703, "Quit", &FramePreferences::quitWarning},
    {19734, "Opamp power supplies", &FramePreferences::opampPowerWarning},
    {1347, "Add DC Path to Ground", &FramePreferences::addDCPathWarning},
    {1585, "Excessive Time Points", &FramePreferences::excessiveTimeRangeWarning},
    {1586, "Excessive Data Points", &FramePreferences::excessiveDataPointsWarning},
};

// The Format page's buttons, their texts and the formats they edit.
struct FormatRow {
    int button, text;
    const char* label;
    NumberFormatSpec FramePreferences::*format;
};
// The row index is also the index into working and saved_ of CFormatsPage, so rows and both arrays
// must keep the same length of five.
const FormatRow kFormats[5] = {
    {18421, 18431, "Numeric Output Values", &FramePreferences::operatingPointFormat},
    {18422, 18432, "Schematic Path Delays", &FramePreferences::pathDelayFormat},
    {18423, 18433, "Analysis Plot Tags", &FramePreferences::tagFormat},
    {18424, 18434, "Schematic Voltages/Current/Power", &FramePreferences::nodeVoltageFormat},
    {18425, 18435, "Formula text", &FramePreferences::formulaFormat},
};

constexpr int kTrack = 18417, kTime = 18418;

platform::DialogTemplate CommonTemplate() {
    platform::DialogTemplate t{19700, "Common Options", {350, 210}, {}};
    t.controls.push_back({ControlKind::GroupBox, 0, "Options", {6, 4, 344, 72}});
    for (int i = 0; i < 12; ++i) {
        // Filled column by column: i = 5 gives column 1, row 1, so x = 126 and y = 29.
        const int column = i / 4, row = i % 4, x = 14 + column * 112, y = 16 + row * 13;
        t.controls.push_back({ControlKind::CheckBox, kOptionBits[i].id, kOptionBits[i].label, {x, y, x + 108, y + 11}});
    }
    // Four rows in three columns; the long last label has a row of its own.
    t.controls.push_back({ControlKind::GroupBox, 0, "Circuits and Analyses", {6, 76, 344, 157}});
    for (int i = 0; i < 11; ++i) {
        // For i = 10 this gives column 0, row 4, so y = 140, and the box is 220 wide instead of
        // 108.
        const int column = i < 10 ? i / 4 : 0, row = i < 10 ? i % 4 : 4;
        const int x = 14 + column * 112, y = 88 + row * 13, width = i < 10 ? 108 : 220;
        t.controls.push_back({ControlKind::CheckBox, kCommonFlags[i].id, kCommonFlags[i].label, {x, y, x + width, y + 11}});
    }
    const struct {
        int id;
        const char* label;
        int x, labelWidth, width;
    } fields[4] = {{kThreshold, "Nodes Recalculation Threshold", 6, 122, 56},
                   {kFileListSize, "File List Size", 134, 60, 30},
                   {kWarningTime, "Warning Time", 200, 60, 36},
                   {kGrids, "Auto Scale Grids", 266, 78, 30}};
    for (const auto& f : fields) {
        t.controls.push_back({ControlKind::Static, 0, f.label, {f.x, 163, f.x + f.labelWidth, 172}});
        t.controls.push_back({ControlKind::Edit, f.id, "", {f.x, 174, f.x + f.width, 186}});
    }
    t.controls.push_back({ControlKind::PushButton, kDefaultSettings, "Default", {294, 192, 344, 206}});
    return t;
}

// The first id is 19800 + 16, so a button's id less 19800 is its palette index: 19816 is entry 16
// and 19863, the last, is entry 63. EditEntry and OnDrawItem rely on this.
constexpr int kFirstColourButton = 19816, kColourButtons = 48, kPaletteDefault = 19999;

platform::DialogTemplate ColourPalettesTemplate() {
    platform::DialogTemplate t{18413, "Color Palettes", {350, 210}, {}};
    t.controls.push_back({ControlKind::GroupBox, 0, "User Colors", {6, 4, 344, 146}});
    for (int i = 0; i < kColourButtons; ++i) {
        // Eight buttons to a row, six rows: the last one, i = 47, stands at x = 294, y = 121.
        const int x = 14 + (i % 8) * 40, y = 16 + (i / 8) * 21;
        t.controls.push_back({ControlKind::OwnerDrawButton, kFirstColourButton + i, "", {x, y, x + 36, y + 18}});
    }
    t.controls.push_back({ControlKind::PushButton, kPaletteDefault, "Default", {294, 152, 344, 166}});
    return t;
}

platform::DialogTemplate FormatTemplate() {
    platform::DialogTemplate t{18420, "Format", {350, 210}, {}};
    for (int i = 0; i < 5; ++i) {
        const int y = 10 + i * 22;
        t.controls.push_back({ControlKind::PushButton, kFormats[i].button, "Format", {8, y, 52, y + 14}});
        t.controls.push_back({ControlKind::Static, 0, kFormats[i].label, {60, y + 3, 190, y + 13}});
        t.controls.push_back({ControlKind::Static, kFormats[i].text, "", {196, y + 3, 320, y + 13}});
    }
    return t;
}

platform::DialogTemplate WarningTemplate() {
    platform::DialogTemplate t{19732, "Warnings", {350, 210}, {}};
    t.controls.push_back({ControlKind::GroupBox, 0, "Warn before", {6, 4, 344, 100}});
    for (int i = 0; i < 6; ++i)
        t.controls.push_back({ControlKind::CheckBox, kWarnings[i].id, kWarnings[i].label,
                              {14, 16 + i * 13, 200, 27 + i * 13}});
    t.controls.push_back({ControlKind::PushButton, 19733, "All on", {294, 106, 344, 120}});
    return t;
}

// CPrefSavePage uses the ids 15901, 15902 and 15903 as plain numbers, so they must change in both
// places.
platform::DialogTemplate SaveTemplate() {
    return {15900, "Auto Save", {350, 210}, {
        {ControlKind::CheckBox, 15901, "Auto Save Circuits Before Running Analysis.", {10, 12, 260, 24}},
        {ControlKind::CheckBox, 15903, "Automatically Save File Every", {10, 32, 140, 44}},
        {ControlKind::Edit, 15902, "", {142, 31, 170, 44}},
        {ControlKind::Static, 0, "minutes", {174, 34, 224, 44}},
    }};
}

// Copies only the members the rows name. Settings edited on other pages therefore keep their
// values when one page is restored.
void RestoreFields(FramePreferences& to, const FramePreferences& from, const FlagRow* rows, int count) {
    for (int i = 0; i < count; ++i) to.*rows[i].field = from.*rows[i].field;
}

}  // namespace

void SetDefaultCommonOptions() {
    FramePreferences& p = Preferences;
    // A freshly built object supplies the default values, so they are defined in one place, with
    // the structure.
    const FramePreferences d;
    p.nodeRecalc = d.nodeRecalc;
    // The list size is held by the recent file list rather than by FramePreferences, so its
    // default is written here.
    FileMru().SetSize(8);
    p.warningTime = d.warningTime;
    RestoreFields(p, d, kCommonFlags, 11);
    p.numberOfGrids = d.numberOfGrids;
    p.operationalOptions = d.operationalOptions;
}

CCommonOptionsPage::CCommonOptionsPage() : CPropertyPage2(CommonTemplate()) {
    OnCommand(kDefaultSettings, [this](int) { OnDefault(); });
}

bool CCommonOptionsPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    // The whole structure is copied, but ResetPage takes back only this page's members. The copy
    // is not renewed by ApplyPage, so it keeps the values found on opening.
    saved_ = Preferences;
    savedFileListSize_ = FileMru().Count();
    Show();
    return true;
}

// Loads the controls from the live settings, not from saved_, so OnDefault can call it again after
// changing them.
void CCommonOptionsPage::Show() {
    const FramePreferences& p = Preferences;
    for (const OptionBitRow& row : kOptionBits) CheckButton(row.id, (p.operationalOptions & row.mask) ? 1 : 0);
    for (const FlagRow& row : kCommonFlags) CheckButton(row.id, p.*row.field ? 1 : 0);
    // Must follow the loop above, since it reads the state of the box that loop has just set.
    EnableItem(kAddDCPath, IsButtonChecked(kCheckDCPath));
    // Shown as unsigned and read back with strtoul in ApplyPage, so a negative value survives the
    // round trip: -1 appears as 4294967295 and becomes -1 again.
    SetItemText(kThreshold, std::to_string(static_cast<unsigned>(p.nodeRecalc)));
    SetItemText(kFileListSize, std::to_string(FileMru().Count()));
    controls.SetDlgItemFormat(kWarningTime, "%.5g", p.warningTime);
    SetItemText(kGrids, std::to_string(p.numberOfGrids));
}

void CCommonOptionsPage::OnControlNotify(int id, platform::Notify code) {
    if (code != platform::Notify::Clicked) return;
    // Follows the box while the page is open; the setting itself changes only in ApplyPage.
    if (id == kCheckDCPath) EnableItem(kAddDCPath, IsButtonChecked(kCheckDCPath));
    for (const FlagRow& row : kCommonFlags)
        if (row.id == id) SetModified(true);
    for (const OptionBitRow& row : kOptionBits)
        if (row.id == id) SetModified(true);
}

bool CCommonOptionsPage::ApplyPage() {
    FramePreferences& p = Preferences;
    // Taken before the loops below overwrite the settings; the comparisons further down need the
    // earlier values.
    const int progressBar = p.progressBar, blockSelect = p.blockSelect;
    // Only bits that have a row are touched; others in the word stay. With the word at 0x11 and
    // mask 0x40, a checked box gives 0x51 and a cleared one leaves 0x11.
    for (const OptionBitRow& row : kOptionBits)
        p.operationalOptions = IsButtonChecked(row.id) ? (p.operationalOptions | row.mask) : (p.operationalOptions & ~row.mask);
    for (const FlagRow& row : kCommonFlags) p.*row.field = IsButtonChecked(row.id);
    // The drawings show their selections the new way at once.
    if (p.blockSelect != blockSelect)
        for (CDraw* view : ViewList()) view->InvalidateAll();
    // A run in progress shows or loses its progress bar at once.
    if (MainFrame && Shell.runInProgress && p.progressBar != progressBar) {
        // A bar already on show is left alone, so its progress is not started over.
        if (!p.progressBar) MainFrame->HideProgress();
        else if (!MainFrame->ProgressShown()) MainFrame->ShowProgress(100);
    }
    p.nodeRecalc = static_cast<int>(std::strtoul(ItemText(kThreshold).c_str(), nullptr, 10));
    // Text that does not begin with a number gives 0, and the list then keeps its size.
    int size = std::atoi(ItemText(kFileListSize).c_str());
    // The list keeps at most 16 files: a larger size gives 16.
    if (size > 0) FileMru().SetSize(size);
    // Values out of range are not kept; the field shows the kept one again.
    controls.ReadDoubleInRange(kWarningTime, p.warningTime, 0, 20);
    controls.ReadIntInRange(kGrids, p.numberOfGrids, 2, 100);
    return true;
}

// The file list size is restored separately, because the saved structure does not hold it.
void CCommonOptionsPage::ResetPage() {
    FramePreferences& p = Preferences;
    RestoreFields(p, saved_, kCommonFlags, 11);
    p.operationalOptions = saved_.operationalOptions;
    p.nodeRecalc = saved_.nodeRecalc;
    p.warningTime = saved_.warningTime;
    p.numberOfGrids = saved_.numberOfGrids;
    FileMru().SetSize(savedFileListSize_);
}

// Changes the live settings at once, before any Apply, and then reloads the controls from them.
// The copies made on opening are untouched, so ResetPage can still undo it.
void CCommonOptionsPage::OnDefault() {
    SetDefaultCommonOptions();
    Show();
    SetModified(true);
}

CColorPalettesPage::CColorPalettesPage() : CPropertyPage2(ColourPalettesTemplate()) {
    for (int i = 0; i < kColourButtons; ++i)
        OnCommand(kFirstColourButton + i, [this](int id) { EditEntry(id - 19800); });
    OnCommand(kPaletteDefault, [this](int) {
        // Entries 0 to 15 are not user colours and keep their values. Each new colour goes both
        // into working, which the buttons draw from, and into the palette.
        for (int index = 16; index < 64; ++index) {
            working[index] = DefaultPaletteColor(index);
            SetPaletteEntryColor(index, working[index], this);
        }
        for (int i = 0; i < kColourButtons; ++i) InvalidateItem(kFirstColourButton + i);
        SetModified(true);
    });
}

bool CColorPalettesPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    working = PaletteColours();
    // The palette code receives saved_ here, and ResetPage later hands the same array back to
    // PaletteSetEntries.
    PaletteBeginEdit(this, saved_);
    return true;
}

// Works on the palette index, not the button id. An index outside 16 to 63 is ignored, which also
// keeps the access to working within its 64 entries.
void CColorPalettesPage::EditEntry(int index) {
    if (index < 16 || index >= 64) return;
    platform::Color colour = working[index];
    // The dialog gets a vector copy of the custom colours. They are copied back only when it is
    // accepted, and no further than the shorter of the two lists.
    std::vector<platform::Color> custom(Preferences.customColours.begin(), Preferences.customColours.end());
    if (!platform::RunColorDialog(this, colour, custom)) return;
    for (size_t i = 0; i < custom.size() && i < Preferences.customColours.size(); ++i) Preferences.customColours[i] = custom[i];
    // working must change before the button is invalidated, as OnDrawItem paints from it.
    working[index] = colour;
    SetPaletteEntryColor(index, colour, this);
    InvalidateItem(index + 19800);
    SetModified(true);
}

void CColorPalettesPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    const int index = item.controlId - 19800;
    if (index < 16 || index >= 64) return;
    // The grey fill covers the whole button and the colour leaves two pixels free on each side, so
    // the grey remains as a frame.
    dc.FillRect(item.rect, platform::Brush::Solid(platform::Rgb(64, 64, 64)));
    dc.FillRect({item.rect.left + 2, item.rect.top + 2, item.rect.right - 2, item.rect.bottom - 2},
                platform::Brush::Solid(working[index]));
}

bool CColorPalettesPage::ApplyPage() {
    // No colours are copied here: EditEntry and the Default button have already passed each one to
    // the palette.
    PaletteApplyEdit();
    return true;
}

void CColorPalettesPage::ResetPage() { PaletteSetEntries(saved_); }

CFormatsPage::CFormatsPage() : CPropertyPage2(FormatTemplate()) {
    // The index is captured by value, because the handler runs long after this loop has ended.
    for (int i = 0; i < 5; ++i)
        OnCommand(kFormats[i].button, [this, i](int) {
            // Edits the page's working copy; Preferences receives it only in ApplyPage.
            CNumFormatDlg dialog(this, working[i]);
            if (dialog.DoModal() != 1) return;
            SetModified(true);
            ShowNames();
        });
}

bool CFormatsPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    // Both copies start from the live format: working is edited, saved_ stays as it was for
    // ResetPage.
    for (int i = 0; i < 5; ++i) working[i] = saved_[i] = Preferences.*kFormats[i].format;
    ShowNames();
    return true;
}

void CFormatsPage::ShowNames() {
    for (int i = 0; i < 5; ++i) SetItemText(kFormats[i].text, working[i].StyleName());
}

bool CFormatsPage::ApplyPage() {
    for (int i = 0; i < 5; ++i) Preferences.*kFormats[i].format = working[i];
    return true;
}

void CFormatsPage::ResetPage() {
    for (int i = 0; i < 5; ++i) Preferences.*kFormats[i].format = saved_[i];
}

CStatusBarPage::CStatusBarPage() : CFontPage(false) {
    // The font page has built its own template by now; this gives it a new id and caption and adds
    // the two panes below its controls.
    platform::DialogTemplate& t = MutableTemplate();
    t.id = 18416;
    t.caption = "Status Bar";
    t.controls.push_back({ControlKind::GroupBox, 0, "Panes", {6, 88, 108, 124}});
    t.controls.push_back({ControlKind::CheckBox, kTrack, "Track", {14, 99, 100, 110}});
    t.controls.push_back({ControlKind::CheckBox, kTime, "Time", {14, 111, 100, 122}});
    SetFontRecord(&DisplayFontTable[kFontStatusBar]);
}

bool CStatusBarPage::OnInitDialog() {
    saved_ = Preferences;
    // Copied before the base page is started on the same table entry, so ResetPage has the font as
    // it was on opening.
    savedFont_ = DisplayFontTable[kFontStatusBar];
    SetFontRecord(&DisplayFontTable[kFontStatusBar]);
    CFontPage::OnInitDialog();
    CheckButton(kTrack, Preferences.statusBarTrack);
    CheckButton(kTime, Preferences.statusBarShowTime);
    return true;
}

bool CStatusBarPage::ApplyPage() {
    CFontPage::ApplyPage();
    Preferences.statusBarTrack = IsButtonChecked(kTrack);
    Preferences.statusBarShowTime = IsButtonChecked(kTime);
    // Comes last so that the status bar sees the new font and both pane settings together. Without
    // a main window there is nothing to update.
    if (MainFrame) MainFrame->ApplyStatusBarSettings();
    return true;
}

void CStatusBarPage::ResetPage() {
    CFontPage::ResetPage();
    // Written after the base page's own reset, so the font found on opening is what remains in the
    // table.
    DisplayFontTable[kFontStatusBar] = savedFont_;
    Preferences.statusBarTrack = saved_.statusBarTrack;
    Preferences.statusBarShowTime = saved_.statusBarShowTime;
    if (MainFrame) MainFrame->ApplyStatusBarSettings();
}

CPrefSavePage::CPrefSavePage() : CPropertyPage2(SaveTemplate()) {}

bool CPrefSavePage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    saved_ = Preferences;
    CheckButton(15901, Preferences.autoSave);
    CheckButton(15903, Preferences.autoSaveEvery);
    SetItemText(15902, std::to_string(Preferences.autoSaveMin));
    return true;
}

bool CPrefSavePage::ApplyPage() {
    Preferences.autoSave = IsButtonChecked(15901);
    Preferences.autoSaveEvery = IsButtonChecked(15903);
    // Text without a leading number gives 0, and 0 or less keeps the earlier interval; "2.5" is
    // read as 2.
    int minutes = std::atoi(ItemText(15902).c_str());
    if (minutes > 0) Preferences.autoSaveMin = minutes;
    return true;
}

void CPrefSavePage::ResetPage() {
    Preferences.autoSave = saved_.autoSave;
    Preferences.autoSaveEvery = saved_.autoSaveEvery;
    Preferences.autoSaveMin = saved_.autoSaveMin;
}

CPrefWarningPage::CPrefWarningPage() : CPropertyPage2(WarningTemplate()) {
    OnCommand(19733, [this](int) { AllOn(); });
}

bool CPrefWarningPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    saved_ = Preferences;
    for (const FlagRow& row : kWarnings) CheckButton(row.id, Preferences.*row.field ? 1 : 0);
    return true;
}

// Checks the boxes only. Unlike the Default button of the common options, it leaves Preferences
// alone until ApplyPage.
void CPrefWarningPage::AllOn() {
    for (const FlagRow& row : kWarnings) CheckButton(row.id, 1);
    SetModified(true);
}

bool CPrefWarningPage::ApplyPage() {
    for (const FlagRow& row : kWarnings) Preferences.*row.field = IsButtonChecked(row.id);
    return true;
}

void CPrefWarningPage::ResetPage() { RestoreFields(Preferences, saved_, kWarnings, 6); }

// The pages are members of the sheet, so they are built before this body adds them and live as
// long as the sheet does.
CPreferencesSheet::CPreferencesSheet() : CPropertySheet2("Preferences") {
    AddPage(common);
    AddPage(palettes);
    AddPage(formats);
    AddPage(statusBar);
    AddPage(autoSave);
    AddPage(warnings);
    AddPage(mainToolBar);
    AddPage(componentPalettes);
}

int ShowPreferencesDialog() {
    CPreferencesSheet sheet;
    int result = sheet.DoModal();
    // Number formats may have changed: the schematics show their values again.
    if (result == 1 || sheet.appliedFlag) EvalAllTextDefinitions();
    SaveProfile();
    if (MainFrame) MainFrame->ApplyStatusBarSettings();
    return result;
}

}  // namespace ob7
