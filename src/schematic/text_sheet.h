#pragma once
// The property sheet of texts: the text, its colours and border weight, its font and its
// orientation; a new grid text also gets a page that lays out an array of copies whose
// trailing numbers count up. The schematic opens it in add mode from the Text and Flag
// modes, and in edit mode on a grid text, where Apply and Cancel work on the text in place.

#include <cstdint>
#include <memory>
#include <string>

#include "circuit/circuit_objects.h"
#include "foundation/font_record.h"
#include "foundation/profile.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CCirDraw;
class CTextSheet;

// Page ids.
enum TextSheetTemplate : int {
    kTextPageTemplate = 18200, kTextColourTemplate = 18201, kTextWeightCombo = 18202,
    kOrientationTemplate = 18203, kOrientNormal = 18204, kOrientUp = 18205, kOrientDown = 18206,
    kOrientUpsideDown = 18207, kStepTemplate = 18208, kStepInstancesX = 18209, kStepPitchX = 18210,
    kStepInstancesY = 18211, kStepPitchY = 18212,
    kTextEdit = 10, kTextColourBase = 19800, kBorderColourBase = 19865, kFillColourBase = 19930,
};

// The text, shown in the sheet's font and colours.
class CTextPage : public CPropertyPage2 {
public:
    explicit CTextPage(CTextSheet& sheet);
    bool OnInitDialog() override;
    // Typing marks the page changed, which enables Apply.
    void OnControlNotify(int id, platform::Notify code) override;
    bool OnSetActive() override;
    bool ApplyPage() override;
    // The edit's text, trailing line ends removed, into the sheet.
    void StoreText();

private:
    void ShowLook();
    CTextSheet& sheet_;
};

// Text, border and fill colours, and the border weight.
class CTextColorPage : public CPropertyPage2 {
public:
    explicit CTextColorPage(CTextSheet& sheet);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    void OnControlNotify(int id, platform::Notify code) override;
    int TextColour() const { return text_[0]; }
    int FillColour() const { return fill_[0]; }

private:
    CTextSheet& sheet_;
    std::vector<int> text_{0}, border_{kNoColor}, fill_{kNoColor};
    ColourButtonSet textSet_, borderSet_, fillSet_;
};

class CTextFontPage : public CFontPage {
public:
    CTextFontPage() : CFontPage(true) {}
};

// Normal, Up, Down or Upside Down: the rotation bits of the font style.
class COrientationPage : public CPropertyPage2 {
public:
    explicit COrientationPage(CTextSheet& sheet);
    bool OnInitDialog() override;
    bool ApplyPage() override;

private:
    CTextSheet& sheet_;
};

// How many copies a new grid text gets, and their spacing in grid units.
class CStepPage : public CPropertyPage2 {
public:
    CStepPage();
    bool OnInitDialog() override;
    bool ApplyPage() override;
    // The counts as typed; false when they are not numbers.
    bool ReadCounts(int& instancesX, int& instancesY);
    int instancesX = 1, pitchX = 5, instancesY = 1, pitchY = 2;
};

class CTextSheet : public CPropertySheet2 {
public:
    CTextSheet(const std::string& caption, platform::Window* parent);
    // The four pages in order; a derived sheet adds its own after them.
    void AddTextPages();

    std::string text;
    FontRecord font{};
    uint8_t weight = 1, pattern = 0;
    int borderColour = kNoColor, fillColour = kNoColor;

    CTextPage textPage;
    CTextColorPage colourPage;
    CTextFontPage fontPage;
    COrientationPage orientationPage;
};

// The grid texts and flags of a schematic.
class CGridTextSheet : public CTextSheet {
public:
    // Add mode at a grid point, or edit mode on `text`.
    CGridTextSheet(CCirDraw& view, bool flag, GridText* text);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The sheet's values on the text being edited; the first time opens its undo step.
    void ApplyToText();

    bool addMode;
    bool flag;
    CStepPage stepPage;

private:
    CCirDraw& view_;
    GridText* text_;
    GridText original_;
    bool applied_ = false;
};

// The text with its trailing number one up ("N9" -> "N10", "OUT" -> "OUT1").
std::string IncrementTrailingNumber(const std::string& text);

}  // namespace ob7
