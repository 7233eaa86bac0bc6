// Preferences, Global Settings and Color Preferences.

#include "modelfit/program/model_preferences.h"

#include <string>

#include "modelfit/model_settings.h"
#include "modelfit/program/dialog_position.h"
#include "modelfit/program/model_help.h"
#include "platform/desktop.h"
#include "platform/draw_context.h"

namespace ob7::modelfit {
namespace {

using platform::ControlKind;

// Entry i belongs to the check box kPrefFirstBox + i, so the order must match the labels in
// PreferencesTemplate.
constexpr int kPrefBits[5] = {kPrefFileWarning, kPrefSound, kPrefQuitWarning, kPrefTimeStamp, kPrefDateStamp};
// Kept as text, because the Default button puts them into the edit fields just as a user would
// type them.
constexpr const char* kToleranceDefaults[3] = {"1u", "1m", "1"};
// The list box rows take this order, and a row number indexes working_, backup_ and kChoices, so
// it must stay in step with kChoices.
constexpr const char* kElementNames[5] = {"Curve", "Data Points", "Grid", "Graph Background", "Scale"};
constexpr int kSwatchCell = 20;  // dialog units, square

// These live outside the dialog objects, so a position kept when one dialog ends is there for the
// next one opened.
DialogPosition PreferencesPosition, GlobalSettingsPosition, ColorPreferencesPosition;

// Each target holds a palette index from 0 to 15, not a colour value.
int* const kChoices[5] = {&CurveColor, &DataPointsColor, &GridColor, &GraphBackgroundColor, &ScaleColor};

// Buttons are 50 wide with gaps of 6, so they start at 8, 64, 120 and 176. Three end at 170 and
// four at 226, which just fits the dialog widths of 176 and 232.
void AddButtonRow(platform::DialogTemplate& t, int top, bool withDefault) {
    int left = 8;
    auto add = [&](ControlKind kind, int id, const char* text, int style = 0) {
        t.controls.push_back({kind, id, text, {left, top, left + 50, top + 14}, style});
        left += 56;
    };
    add(ControlKind::DefPushButton, 1, "&OK");
    add(ControlKind::PushButton, 2, "&Cancel");
    if (withDefault) add(ControlKind::PushButton, kGlobalDefaultButton, "&Default");
    add(ControlKind::PushButton, kDialogHelpButton, "&Help...");
}

platform::DialogTemplate PreferencesTemplate() {
    platform::DialogTemplate t;
    t.id = 8700;
    t.caption = "Preferences";
    t.size = {176, 104};
    const char* boxes[5] = {"File Warning", "Sound", "Quit Warning", "Time Stamp", "Date Stamp"};
    // Rows are 14 apart, so the fifth box ends at 76, above the button row at 82.
    for (int i = 0; i < 5; ++i)
        t.controls.push_back({ControlKind::CheckBox, kPrefFirstBox + i, boxes[i], {12, 8 + 14 * i, 160, 20 + 14 * i}});
    AddButtonRow(t, 82, false);
    return t;
}

platform::DialogTemplate GlobalSettingsTemplate() {
    platform::DialogTemplate t;
    t.id = kCommandGlobalSettings;
    t.caption = "Global Settings";
    t.size = {232, 82};
    const char* labels[3] = {"Maximum Relative Per-iteration Error", "Maximum Percentage Per-iteration Error",
                             "Maximum Percentage Error"};
    for (int i = 0; i < 3; ++i) {
        const int top = 8 + 16 * i;
        t.controls.push_back({ControlKind::Static, -1, labels[i], {8, top + 2, 160, top + 11}});
        t.controls.push_back({ControlKind::Edit, kToleranceEdit + i, "", {164, top, 224, top + 12}});
    }
    AddButtonRow(t, 62, true);
    return t;
}

platform::DialogTemplate ColorPreferencesTemplate() {
    platform::DialogTemplate t;
    t.id = 8650;
    t.caption = "Color Preferences";
    t.size = {186, 116};
    // The order matters: OnInitDialog takes controls[1] as the first swatch, so nothing may be put
    // before it without changing that index. Four cells of 20 make the grid 80 high, the same as
    // the list box.
    t.controls = {
        {ControlKind::ListBox, kColorElementList, "", {8, 8, 92, 88}},
        // The first swatch; SwatchInit lays the other fifteen out from its cell.
        {ControlKind::OwnerDrawButton, kFirstSwatch, "", {100, 8, 100 + kSwatchCell, 8 + kSwatchCell}},
        {ControlKind::DefPushButton, 1, "&OK", {8, 96, 48, 110}},
        {ControlKind::PushButton, 2, "&Cancel", {52, 96, 92, 110}},
        {ControlKind::PushButton, kColorTestButton, "&Test", {96, 96, 136, 110}},
        {ControlKind::PushButton, kDialogHelpButton, "&Help...", {140, 96, 180, 110}},
    };
    return t;
}

}  // namespace

platform::Color PaletteColour(int index) {
    static const platform::Color kPalette[kPaletteSize] = {
        platform::Rgb(0, 0, 0),       platform::Rgb(128, 0, 0),   platform::Rgb(0, 128, 0),
        platform::Rgb(128, 128, 0),   platform::Rgb(0, 0, 128),   platform::Rgb(128, 0, 128),
        platform::Rgb(0, 128, 128),   platform::Rgb(192, 192, 192), platform::Rgb(128, 128, 128),
        platform::Rgb(255, 0, 0),     platform::Rgb(0, 255, 0),   platform::Rgb(255, 255, 0),
        platform::Rgb(0, 0, 255),     platform::Rgb(255, 0, 255), platform::Rgb(0, 255, 255),
        platform::Rgb(255, 255, 255)};
    // An index outside the palette gives entry 0, black, so a bad stored choice can't read past
    // the table.
    return kPalette[index >= 0 && index < kPaletteSize ? index : 0];
}

// Slots 0 to 15 are the palette and the system colours follow from 16, so slot 21 is entry 5,
// ButtonFace. Other numbers fall through to PaletteColour and come out black.
platform::Color SlotColour(int slot) {
    using platform::desktop::SystemColor;
    static const SystemColor kSystemSlots[kColourSlotCount - kPaletteSize] = {
        SystemColor::Window,     SystemColor::ButtonFace, SystemColor::ButtonText,   SystemColor::ButtonText,
        SystemColor::WindowText, SystemColor::ButtonFace, SystemColor::ButtonShadow, SystemColor::ButtonHighlight};
    if (slot >= kPaletteSize && slot < kColourSlotCount)
        return platform::desktop::GetSystemColor(kSystemSlots[slot - kPaletteSize]);
    return PaletteColour(slot);
}

// --- Preferences -----------------------------------------------------------------------

void PreferencesDialog::End(int result) { EndDialogRemember(*this, result, PreferencesPosition); }

PreferencesDialog::PreferencesDialog() : Dialog(PreferencesTemplate()) { ConnectHelpButton(*this, Template().id); }

bool PreferencesDialog::OnInitDialog() {
    PlaceDialog(*this, PreferencesPosition);
    for (int i = 0; i < 5; ++i) CheckButton(kPrefFirstBox + i, (Preferences & kPrefBits[i]) ? 1 : 0);
    return true;
}

void PreferencesDialog::OnOK() {
    // Built up from zero, so an unticked box clears its bit. Preferences is replaced as a whole,
    // and a bit without a box here would be lost.
    int bits = 0;
    for (int i = 0; i < 5; ++i)
        if (IsButtonChecked(kPrefFirstBox + i)) bits |= kPrefBits[i];
    Preferences = bits;
    End(1);
}

// --- Global Settings -------------------------------------------------------------------

void GlobalSettingsDialog::End(int result) { EndDialogRemember(*this, result, GlobalSettingsPosition); }

GlobalSettingsDialog::GlobalSettingsDialog() : Dialog(GlobalSettingsTemplate()) {
    ConnectHelpButton(*this, kCommandGlobalSettings);
    // Only the edit fields change here. Tolerances keeps its old texts until OnOK reads the
    // fields.
    OnCommand(kGlobalDefaultButton, [this](int) {
        for (int i = 0; i < 3; ++i) SetItemText(kToleranceEdit + i, kToleranceDefaults[i]);
    });
}

bool GlobalSettingsDialog::OnInitDialog() {
    PlaceDialog(*this, GlobalSettingsPosition);
    for (int i = 0; i < 3; ++i) {
        SetEditLimit(kToleranceEdit + i, ToleranceTextMax);
        if (ItemText(kToleranceEdit + i) != Tolerances[i]) SetItemText(kToleranceEdit + i, Tolerances[i]);
    }
    // This dialog places the focus itself and returns false; the other two leave the focus alone
    // and return true.
    FocusItem(kToleranceEdit);
    return false;
}

void GlobalSettingsDialog::OnOK() {
    for (int i = 0; i < 3; ++i) {
        // The cut to the maximum length comes before the trimming, so leading blanks count towards
        // it. "  1m " has first 2 and last 3 and is stored as "1m"; a field of blanks alone is
        // stored empty.
        std::string text = ItemText(kToleranceEdit + i).substr(0, ToleranceTextMax);
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        Tolerances[i] = first == std::string::npos ? "" : text.substr(first, last - first + 1);
    }
    // The conversion takes no arguments, so all three texts have to be stored before it runs.
    ConvertTolerances();
    End(1);
}

// --- Color Preferences -----------------------------------------------------------------

void ColorPreferencesDialog::End(int result) { EndDialogRemember(*this, result, ColorPreferencesPosition); }

ColorPreferencesDialog::ColorPreferencesDialog(std::function<void()> repaint)
    : Dialog(ColorPreferencesTemplate()), repaint_(std::move(repaint)) {
    ConnectHelpButton(*this, Template().id);
    // One handler serves all the swatches, with the palette index being the id less kFirstSwatch.
    // The range also covers the fifteen buttons that OnInitDialog adds later.
    OnCommandRange(kFirstSwatch, kFirstSwatch + kPaletteSize - 1, [this](int id) {
        FocusItem(id);
        const int element = CurSel(kColorElementList);
        if (element < 0) return;
        // Only the working copy changes, so the program's colours stay as they are until Test or
        // OK applies it.
        working_[element] = id - kFirstSwatch;
        RefreshSwatches();
    });
    // Writes the working choices to the real settings while the dialog stays open; backup_ is left
    // alone so that Cancel can still undo this.
    OnCommand(kColorTestButton, [this](int) {
        FocusItem(kColorTestButton);
        Apply(working_);
    });
}

// Test, OK and Cancel all write the colour settings through here, so each of them also repaints.
// The callback may be empty.
void ColorPreferencesDialog::Apply(const int (&choices)[5]) {
    for (int i = 0; i < 5; ++i) *kChoices[i] = choices[i];
    if (repaint_) repaint_();
}

bool ColorPreferencesDialog::OnInitDialog() {
    PlaceDialog(*this, ColorPreferencesPosition);
    // Both copies start from the current settings: working_ takes the clicks, while backup_ must
    // stay untouched for OnCancel.
    for (int i = 0; i < 5; ++i) working_[i] = backup_[i] = *kChoices[i];
    // SwatchInit: the first swatch's cell sets the grid of 4 x 4.
    const platform::Rect first = Template().controls[1].rect;
    const int w = first.right - first.left, h = first.bottom - first.top;
    // Starts at 1 because the template already holds swatch 0. Swatch 5 falls in column 1, row 1,
    // so its corner is at 120, 28 in the template's units.
    for (int i = 1; i < kPaletteSize; ++i) {
        const int left = first.left + (i % 4) * w, top = first.top + (i / 4) * h;
        AddControl({ControlKind::OwnerDrawButton, kFirstSwatch + i, "", {left, top, left + w, top + h}});
    }
    for (const char* name : kElementNames) AddString(kColorElementList, name);
    // With a row selected from the start, a swatch click has an element to act on and OnDrawItem
    // doesn't return early.
    SetCurSel(kColorElementList, 0);
    RefreshSwatches();
    return true;
}

// Redraws just the swatch last drawn as chosen and the one chosen now. Going from 4 to 9
// invalidates those two, and drawnChosen_ stays 4 until OnDrawItem paints 9.
void ColorPreferencesDialog::RefreshSwatches() {
    if (drawnChosen_ >= 0) InvalidateItem(kFirstSwatch + drawnChosen_);
    const int element = CurSel(kColorElementList);
    if (element >= 0) InvalidateItem(kFirstSwatch + working_[element]);
}

void ColorPreferencesDialog::OnControlNotify(int id, platform::Notify code) {
    // Another element usually has another choice, so the sunken swatch has to move with the
    // selection.
    if (id == kColorElementList && code == platform::Notify::SelChange) RefreshSwatches();
}

void ColorPreferencesDialog::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    const int swatch = item.controlId - kFirstSwatch;
    const int element = CurSel(kColorElementList);
    if (swatch < 0 || swatch >= kPaletteSize || element < 0) return;
    const platform::Color face = SlotColour(21), shadow = SlotColour(22), light = SlotColour(23);
    const platform::Color black = SlotColour(0);
    platform::Rect r = item.rect;
    // The two outermost rings are painted in the face colour, which clears the place where the
    // focus rectangles go when the swatch has the focus.
    dc.FrameRect(r, platform::Brush::Solid(face));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc.FrameRect(r, platform::Brush::Solid(face));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    const bool chosen = working_[element] == swatch;
    // Remembered so that RefreshSwatches knows which swatch to raise again once the choice moves.
    if (chosen) drawnChosen_ = swatch;
    const platform::Color raised[4] = {light, face, shadow, black};
    const platform::Color sunken[4] = {shadow, black, face, light};
    platform::DrawBevel(dc, r, chosen ? sunken : raised);
    // The bevel's rectangle is already 2 in from the item's edge and the colour starts 2 further
    // in, leaving a border of 4 on each side.
    dc.FillRect({r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, platform::Brush::Solid(PaletteColour(swatch)));
    if (item.focused) {
        dc.DrawFocusRect(item.rect);
        dc.DrawFocusRect({item.rect.left + 1, item.rect.top + 1, item.rect.right - 1, item.rect.bottom - 1});
    }
}

void ColorPreferencesDialog::OnOK() {
    FocusItem(1);
    // Applies even when Test was never pressed; after a Test with no further clicks it writes the
    // same values again.
    Apply(working_);
    End(1);
}

void ColorPreferencesDialog::OnCancel() {
    FocusItem(2);
    // Puts back the choices from when the dialog opened and repaints, which undoes whatever Test
    // had applied.
    Apply(backup_);
    End(0);
}

}  // namespace ob7::modelfit
