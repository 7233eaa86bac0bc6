#pragma once
// The Options dialogs of the global settings kept in "model.dat": Preferences (warnings,
// sound, stamps), Global Settings (the fit tolerances) and Color Preferences (the palette
// colours of the graph elements, chosen on a 4 x 4 grid of swatches).

#include <functional>

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kCommandPreferences = 10407;
constexpr int kCommandGlobalSettings = 10408;
constexpr int kCommandColorPreferences = 10409;

constexpr int kPrefFirstBox = 101;  // 101 to 105: File Warning, Sound, Quit Warning, Time and Date Stamp
constexpr int kToleranceEdit = 200;  // 200 to 202: TOL, RELPERCENTTOL, PERCENTTOL
constexpr int kGlobalDefaultButton = 27;
constexpr int kColorElementList = 101;
constexpr int kFirstSwatch = 103;  // 103 to 118: palette colours 0 to 15
constexpr int kColorTestButton = 10;
constexpr int kPaletteSize = 16;

// The fixed palette that graph colours are chosen from.
platform::Color PaletteColour(int index);

// The colour slots the program draws with: 0..15 the palette, then the system colours
// 16 window, 17 and 21 button face, 18 and 19 button text, 20 window frame, 22 button
// shadow, 23 button highlight. The system slots follow the desktop's current colours.
constexpr int kColourSlotCount = 24;
platform::Color SlotColour(int slot);

class PreferencesDialog : public platform::Dialog {
public:
    PreferencesDialog();
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { End(0); }

private:
    void End(int result);
};

class GlobalSettingsDialog : public platform::Dialog {
public:
    GlobalSettingsDialog();
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override { End(0); }

private:
    void End(int result);
};

class ColorPreferencesDialog : public platform::Dialog {
public:
    // repaint: repaints every document window after the colours changed.
    explicit ColorPreferencesDialog(std::function<void()> repaint);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;

private:
    void End(int result);
    void Apply(const int (&choices)[5]);
    void RefreshSwatches();
    std::function<void()> repaint_;
    int working_[5] = {};
    int backup_[5] = {};
    int drawnChosen_ = -1;  // the swatch last drawn as chosen
};

}  // namespace ob7::modelfit
