#pragma once
// The property sheet of a 3-D plot window: Plot (what is drawn: a curve or a performance
// function, the X and Z quantities and the fixed cases), Options (title, drawing options,
// patches), Scales and Formats (number formats, slope method), Color (the plot's colours and the patch colour), Font and the window's tool
// bar. The pages edit the window; Cancel puts back what each page found when it opened.

#include <memory>
#include <string>
#include <vector>

#include "plots/plot_page.h"
#include "ui/framework/colour_controls.h"

namespace ob7 {

class CG3DDraw;
class CG3DGetSheet;

enum Surface3DSheetControl : int {
    k3DPerformance = 6400, k3DExpressionOption = 6401, k3DZAxis = 6402, k3DXAxis = 20543, k3DCurve = 20545,
    k3DTitle = 6403, k3DAuto = 6404, k3DContour = 6405, k3DBackground = 6406, k3DAxes = 6407, k3DGrid = 6408,
    k3DScales = 6409, k3DIsolines = 6410, k3DFlashCursor = 6411, k3DPatchesX = 6422, k3DPatchesZ = 6423,
    k3DObjects = 6424, k3DClear = 6425, k3DRainbow = 6426, k3DGray = 6427, k3DBlue = 6428, k3DRed = 6429,
    k3DGreen = 6430, k3DScaleFormat = 19736, k3DValueFormat = 19739, k3DScaleStyle = 19748, k3DValueStyle = 19752,
    k3DSlope = 20223
};
// The message of a surface whose X and Z are one quantity.
constexpr int kMsgSameXAndZ = 13785;

class CG3DPlotPage : public CPlotPage {
public:
    CG3DPlotPage(CG3DGetSheet& sheet, bool large);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // The page's settings as a window would take them (the Options page's title preview).
    bool PerformanceChecked() const { return IsButtonChecked(k3DPerformance); }
    std::string CurveText() const;
    CaseSelection PendingSelection();

private:
    void UpdateEnabling();
    CG3DGetSheet& sheet_;
    CaseSelection saved_;
    int savedPerformance_ = 0;
};

class CG3DOptionsPage : public CPropertyPage2 {
public:
    explicit CG3DOptionsPage(CG3DGetSheet& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool ApplyPage() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // The automatic title of the settings on the pages, not yet applied.
    std::string PreviewTitle();

private:
    void ShowPreview();
    CG3DGetSheet& sheet_;
    int saved_[8] = {};
    std::string savedTitle_;
    int savedAuto_ = 0, savedPatchesX_ = 0, savedPatchesZ_ = 0;
};

// Scales and Formats: the scale and value formats of X, Y and Z (the Format buttons
// k3DScaleFormat + axis and k3DValueFormat + axis, with their style texts beside them) and
// the cursor table's slope method.
class CG3DFormatPage : public CPropertyPage2 {
public:
    explicit CG3DFormatPage(CG3DGetSheet& sheet);
    bool OnInitDialog() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    void ShowStyles();
    CG3DGetSheet& sheet_;
    NumberFormatSpec savedValue_[3], savedScale_[3];
    int savedSlope_ = 0;
};

class CG3DColorPage : public CPropertyPage2 {
public:
    explicit CG3DColorPage(CG3DGetSheet& sheet);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    bool ClearChecked() const { return IsCreated() && IsButtonChecked(k3DClear); }

private:
    void Store(const std::vector<int>& colours, int patchColour);
    CG3DGetSheet& sheet_;
    std::vector<std::string> names_;
    std::vector<int> colours_, saved_;
    int savedPatch_ = 0;
    ColourButtonSet buttons_;
};

class CG3DGetSheet : public CPropertySheet2 {
public:
    // mode 1 properties, 2 a new window (the sheet opens on the Plot page).
    CG3DGetSheet(CG3DDraw& view, int mode);
    ~CG3DGetSheet() override;

    CG3DDraw& view;
    int mode;
    // With one varied quantity only waveform mode is possible.
    bool performancePossible = true;
    CG3DPlotPage plotPage;
    CG3DOptionsPage optionsPage;
    CG3DFormatPage formatPage;
    CG3DColorPage colourPage;
    CFontPage fontPage;
    std::unique_ptr<CPropertyPage2> toolBarPage;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // After the pages applied: the surface is made again and repainted.
    void Refresh();
};

// Properties (mode 1) or the sheet of a new window (mode 2): 1 on OK, 2 on Cancel, 0
// when it did not open (a run in progress).
int Run3DPlotSheet(CG3DDraw& view, int mode);

}  // namespace ob7
