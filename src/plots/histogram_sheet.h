#pragma once
// The property sheet of a Monte Carlo histogram window: Plot (title, the performance call,
// the temperature, the value format, the intervals and the displayed range), Color (the
// chart's colours), Font and the window's tool bar.

#include <memory>
#include <string>
#include <vector>

#include "plots/plot_page.h"
#include "ui/framework/colour_controls.h"

namespace ob7 {

class CMCDraw;
class CMCGetSheet;

enum HistogramSheetControl : int {
    kHistExpression = 20556, kHistFormat = 17170, kHistFormatStyle = 17171, kHistObjects = 273,
    kHistIntervals = 13915, kHistLow = 13916, kHistHigh = 13917
};

class CMCPlotPage : public CPlotPage {
public:
    explicit CMCPlotPage(CMCGetSheet& sheet);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    std::string AutomaticTitle() override;
    void ExpressionChanged() override;

    // What the sheet's refresh compares: the data's extremes and the displayed range when
    // the page opened.
    double openMin = 0, openMax = 0, openLow = 0, openHigh = 0;

private:
    CMCGetSheet& sheet_;
    NumberFormatSpec format_, savedFormat_;
    std::string savedExpression_;
    int savedTemperature_ = 0, savedIntervals_ = 11;
    std::string shownLow_, shownHigh_;
};

class CMCColorPage : public CPropertyPage2 {
public:
    explicit CMCColorPage(CMCGetSheet& sheet);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;

private:
    void Store(const std::vector<int>& colours);
    CMCGetSheet& sheet_;
    std::vector<std::string> names_;
    std::vector<int> colours_, saved_;
    ColourButtonSet buttons_;
};

class CMCGetSheet : public CPropertySheet2 {
public:
    CMCGetSheet(CMCDraw& view, int mode);
    ~CMCGetSheet() override;

    CMCDraw& view;
    int mode;
    CMCPlotPage plotPage;
    CMCColorPage colourPage;
    CFontPage fontPage;
    std::unique_ptr<CPropertyPage2> toolBarPage;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The values are made again; a displayed range the user set survives when the data's
    // extremes did not change.
    void Refresh();
};

// Properties (mode 1) or the sheet of a new histogram (mode 2): 1 on OK, 2 on Cancel, 0
// when it did not open.
int RunHistogramSheet(CMCDraw& view, int mode);

}  // namespace ob7
