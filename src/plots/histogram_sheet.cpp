/*
 * Lets the user change a Monte Carlo histogram's performance call, title, number format, displayed
 * range, colours and fonts in one property sheet. The Plot and Color pages load the view's state
 * into controls and working copies when they open, and keep a second copy for undoing. Applying
 * writes the working copies to the view, after which Refresh makes the data points again and
 * redraws. The displayed range takes its own path: it stays as text in the Plot page's edits until
 * Refresh reads it, because it has to be clamped to the extremes of the values just made.
 */
#include "plots/histogram_sheet.h"

#include <algorithm>
#include <cstdlib>

#include <strings.h>

#include "foundation/numbers.h"
#include "plots/histogram_window.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

platform::DialogTemplate HistogramPlotTemplate() {
    platform::DialogTemplate t{17168, "Plot", {280, 150}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Title", Rect{8, 10, 36, 20}});
    c.push_back({ControlKind::Edit, kPlotTitleEdit, "", Rect{38, 8, 226, 22}});
    c.push_back({ControlKind::CheckBox, kPlotTitleAuto, "Auto", Rect{232, 10, 272, 20}});
    c.push_back({ControlKind::Static, 0, "Performance function", Rect{8, 30, 150, 40}});
    c.push_back({ControlKind::Edit, kHistExpression, "", Rect{8, 42, 216, 56}});
    c.push_back({ControlKind::PushButton, kPlotGetButton, "&Get", Rect{222, 42, 272, 56}});
    c.push_back({ControlKind::Static, kPlotTemperatureLabel, "Temperature", Rect{8, 66, 70, 76}});
    c.push_back({ControlKind::ComboList, kPlotTemperatureCombo, "", Rect{72, 64, 140, 78}});
    c.push_back({ControlKind::PushButton, kHistFormat, "&Format", Rect{150, 64, 200, 78}});
    c.push_back({ControlKind::Static, kHistFormatStyle, "", Rect{204, 66, 276, 76}});
    c.push_back({ControlKind::GroupBox, 0, "Display", Rect{6, 88, 274, 144}});
    const std::pair<int, const char*> edits[3] = {{kHistIntervals, "Intervals"}, {kHistLow, "Low"}, {kHistHigh, "High"}};
    for (int k = 0; k < 3; ++k) {
        // Columns start at 12, 100 and 188 and are 80 wide, so the last ends at 268, inside the
        // group box's right edge at 274.
        const int x = 12 + 88 * k;
        c.push_back({ControlKind::Static, 0, edits[k].second, Rect{x, 102, x + 80, 112}});
        c.push_back({ControlKind::Edit, edits[k].first, "", Rect{x, 114, x + 80, 128}});
    }
    return t;
}

platform::DialogTemplate HistogramColourTemplate() {
    platform::DialogTemplate t{17175, "Color", {300, 130}, {}};
    t.controls.push_back({ControlKind::Static, 0, "Objects", Rect{8, 6, 120, 16}});
    t.controls.push_back({ControlKind::ListBox, kHistObjects, "", Rect{8, 18, 130, 122}});
    t.controls.push_back({ControlKind::OwnerDrawButton, 19800, "", Rect{140, 18, 156, 32}});
    return t;
}

}  // namespace

// ---- Plot page ----------------------------------------------------------------------------

CMCPlotPage::CMCPlotPage(CMCGetSheet& sheet) : CPlotPage(HistogramPlotTemplate()), sheet_(sheet) { view = &sheet.view; }

bool CMCPlotPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    CMCDraw& v = sheet_.view;
    quantities = v.Quantities();
    CaseSelection selection;
    selection.expression = v.expression;
    SetExpressionText(selection);
    FillTemperatureCombo(v.temperatureCase);
    const bool temperatures = quantities.Varies(kAxisTemperature);
    EnableItem(kPlotTemperatureCombo, temperatures);
    EnableItem(kPlotTemperatureLabel, temperatures);
    // AutomaticTitle reads the call and the temperature from their controls, so both are filled
    // before the title is loaded.
    LoadTitle();
    format_ = savedFormat_ = v.format;
    SetItemText(kHistFormatStyle, format_.StyleName());
    savedExpression_ = v.expression;
    savedTemperature_ = v.temperatureCase;
    savedIntervals_ = v.intervals;
    // The extremes at opening identify the data: Refresh compares new extremes with them to decide
    // whether the user's range still applies.
    const HistogramStatistics st = ComputeStatistics(v.values);
    openMin = st.low, openMax = st.high, openLow = v.low, openHigh = v.high;
    SetItemText(kHistIntervals, std::to_string(v.intervals));
    shownLow_ = v.Format(v.low);
    shownHigh_ = v.Format(v.high);
    SetItemText(kHistLow, shownLow_);
    SetItemText(kHistHigh, shownHigh_);
    analysisView = v.source;
    // Get needs an analysis view to choose a curve from, so a histogram without a source has it
    // disabled.
    EnableItem(kPlotGetButton, analysisView != nullptr);
    return true;
}

// The call text, and the temperature shown when temperatures vary.
std::string CMCPlotPage::AutomaticTitle() {
    std::string text = ItemText(kHistExpression);
    // The selection test keeps an empty combo from being asked for entry -1. With the call
    // Rise(V(1)) and 27 selected, the title becomes "Rise(V(1)): Temperature=27".
    if (quantities.Varies(kAxisTemperature) && CurSel(kPlotTemperatureCombo) >= 0)
        text += ": Temperature=" + ItemString(kPlotTemperatureCombo, CurSel(kPlotTemperatureCombo));
    return text;
}

// Retitles only while Auto is checked, so a title the user typed survives a change of call or
// temperature.
void CMCPlotPage::ExpressionChanged() {
    if (IsButtonChecked(kPlotTitleAuto)) SetItemText(kPlotTitleEdit, AutomaticTitle());
    SetModified(true);
}

void CMCPlotPage::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    if (id == kPlotTemperatureCombo && code == Notify::SelChange) {
        ExpressionChanged();
    } else if (id == kHistFormat && code == Notify::Clicked) {
        // The dialog works on the page's copy; the view gets the new format only in ApplyPage.
        CNumFormatDlg dialog(this, format_);
        if (dialog.DoModal() != 1) return;
        SetItemText(kHistFormatStyle, format_.StyleName());
        SetModified(true);
    } else if ((id == kHistIntervals || id == kHistLow || id == kHistHigh) && code == Notify::Changed) {
        // Typing only marks the page as modified. The interval count is read in ApplyPage, the two
        // range texts in Refresh.
        SetModified(true);
    } else {
        CPlotPage::OnControlNotify(id, code);
    }
}

bool CMCPlotPage::ApplyPage() {
    CMCDraw& v = sheet_.view;
    const std::string expression = ItemText(kHistExpression);
    // An empty call stores nothing from this page, yet returns true so that the sheet carries on
    // with the view's present settings.
    if (expression.empty()) return true;
    v.expression = expression;
    v.format = format_;
    v.temperatureCase = ReadTemperatureCase();
    StoreTitle();
    // Intervals from 2 to 200; any other number keeps the present one.
    const int n = std::atoi(ItemText(kHistIntervals).c_str());
    // atoi gives 0 for text without a leading number, which fails the test too. With 11 intervals
    // in use, entering 250 keeps 11, and the next line puts 11 back in the edit.
    if (n >= 2 && n <= 200) v.intervals = n;
    SetItemText(kHistIntervals, std::to_string(v.intervals));
    return true;
}

void CMCPlotPage::ResetPage() {
    CMCDraw& v = sheet_.view;
    // The saved values date from the opening of the page and are not renewed by ApplyPage, so a
    // reset also undoes changes already applied. The range is restored separately, in the sheet's
    // OnCancel.
    RestoreTitle();
    v.format = savedFormat_;
    v.expression = savedExpression_;
    v.temperatureCase = savedTemperature_;
    v.intervals = savedIntervals_;
}

namespace {

// The displayed range the page's edits give, within the data's extremes: a text the user
// changed is parsed, an unchanged one keeps the stored value.
void ApplyHistogramRange(CMCDraw& v, const std::string& lowText, const std::string& highText,
                         const std::string& shownLow, const std::string& shownHigh, double low, double high) {
    int error = 0;
    auto read = [&](const std::string& text, const std::string& shown, double kept) {
        // The shown text may be rounded: 1.23456 displayed as 1.23 would come back as 1.23 if
        // parsed. Matching text therefore returns the stored double.
        if (strcasecmp(text.c_str(), shown.c_str()) == 0) return kept;
        const double value = ParseNumber(text.c_str(), &error);
        return error ? kept : value;
    };
    const HistogramStatistics st = ComputeStatistics(v.values);
    v.low = read(lowText, shownLow, low);
    v.high = read(highText, shownHigh, high);
    // Swapping comes before clamping so that reversed entries still give a range. For data from 2
    // to 8, a low of 9 and a high of 1 become 1 and 9, then 2 and 8.
    if (v.low > v.high) std::swap(v.low, v.high);
    v.low = std::clamp(v.low, st.low, st.high);
    v.high = std::clamp(v.high, st.low, st.high);
}

}  // namespace

// ---- Colour page --------------------------------------------------------------------------

namespace {

std::vector<int*> HistogramColourFields(CMCDraw& v) {
    // Going through the base class reaches CDraw's own backgroundColour, the window's, as distinct
    // from the chart's v.backgroundColour in the list below.
    CDraw& window = v;
    return {&v.gridColour, &v.foreColour, &v.shadowColour, &v.backgroundColour, &window.backgroundColour,
            &v.selectionColour, &v.selectBoxColour};
}

}  // namespace

CMCColorPage::CMCColorPage(CMCGetSheet& sheet) : CPropertyPage2(HistogramColourTemplate()), sheet_(sheet) {
    // One handler serves the whole block of consecutive button ids; the page counts as modified
    // only when Click returns true.
    OnCommandRange(19800, 19800 + ColourButtonSet::kButtons - 1, [this](int id) {
        if (buttons_.Click(id)) SetModified(true);
    });
}

bool CMCColorPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    CMCDraw& v = sheet_.view;
    // The order is shared by three places: entry 0 is the window font, entries 1 to 7 follow
    // HistogramColourFields, and entry 8 is the object font. A new colour needs its name and its
    // field at the same position.
    names_ = {"Font Color", "Grid Color", "Bar Front Color", "Bar Top/Side Color", "Graph Background Color",
              "Window Background Color", "Select Color", "Select Box Color", "Default Object"};
    colours_ = {v.windowFont.color};
    for (int* f : HistogramColourFields(v)) colours_.push_back(*f);
    colours_.push_back(v.objectFont.color);
    saved_ = colours_;
    // The button set receives pointers to these vectors, so choices land in colours_ and reach the
    // view through Store.
    buttons_.Attach(*this, kHistObjects, &names_, &colours_, 19800, 0, false);
    return true;
}

void CMCColorPage::OnControlNotify(int id, platform::Notify code) {
    if (id == kHistObjects && code == platform::Notify::SelChange) {
        buttons_.RefreshSelection();
        // The buttons depict the selected object's colour, so a new selection has to repaint the
        // whole set.
        for (int i = 0; i < ColourButtonSet::kButtons; ++i) InvalidateItem(19800 + i);
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

void CMCColorPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    buttons_.DrawItem(dc, item);
}

void CMCColorPage::Store(const std::vector<int>& colours) {
    CMCDraw& v = sheet_.view;
    // Needs the full list built in OnInitDialog, as the first and last entries are read unchecked.
    // The font colours keep only the low byte.
    v.windowFont.color = static_cast<uint8_t>(colours[0]);
    const std::vector<int*> fields = HistogramColourFields(v);
    for (size_t k = 0; k < fields.size(); ++k) *fields[k] = colours[k + 1];
    v.objectFont.color = static_cast<uint8_t>(colours.back());
}

bool CMCColorPage::ApplyPage() {
    Store(colours_);
    return true;
}

void CMCColorPage::ResetPage() { Store(saved_); }

// ---- The sheet ----------------------------------------------------------------------------

CMCGetSheet::CMCGetSheet(CMCDraw& v, int m)
    : CPropertySheet2("Properties", nullptr, nullptr, &v), view(v), mode(m), plotPage(*this), colourPage(*this) {
    // The pages are members built from *this, and plotPage's constructor takes the address of
    // view; view must therefore stay declared ahead of them in the class.
    AddPage(plotPage);
    AddPage(colourPage);
    fontPage.SetFontRecord(&view.windowFont, 0x40000);
    AddPage(fontPage);
    toolBarPage = MakeWindowToolBarPage(view);
    // The window may supply no tool bar page. When it does, the sheet owns it through toolBarPage.
    if (toolBarPage) AddPage(*toolBarPage);
    OnCommand(platform::PropertySheet::kApply, [this](int) {
        if (ApplyNowAll()) Refresh();
    });
}

CMCGetSheet::~CMCGetSheet() = default;

bool CMCGetSheet::OnInitDialog() {
    const bool result = CPropertySheet2::OnInitDialog();
    // The chart sets its type size from the window's width.
    if (fontPage.IsCreated()) fontPage.EnableItem(1003, false);
    return result;
}

void CMCGetSheet::Refresh() {
    // The texts are taken first because the edits are rewritten further down.
    const std::string lowText = plotPage.IsCreated() ? plotPage.ItemText(kHistLow) : std::string();
    const std::string highText = plotPage.IsCreated() ? plotPage.ItemText(kHistHigh) : std::string();
    // Has to precede the statistics, which are computed from the values it makes.
    view.PrepareDataPoints();
    const HistogramStatistics st = ComputeStatistics(view.values);
    // The same data keep the range the user chose; new data show all of it.
    if (plotPage.IsCreated() && st.low == plotPage.openMin && st.high == plotPage.openMax)
        ApplyHistogramRange(view, lowText, highText, view.Format(plotPage.openLow), view.Format(plotPage.openHigh),
                            plotPage.openLow, plotPage.openHigh);
    if (plotPage.IsCreated()) {
        // Writes back the range really in use, so clamped or swapped entries become visible. If
        // the page opened at 0 to 10 and 2 was applied as the low, the next Refresh finds "2"
        // different from "0" and parses it again; typing 0 returns to the opening value.
        plotPage.SetItemText(kHistLow, view.Format(view.low));
        plotPage.SetItemText(kHistHigh, view.Format(view.high));
    }
    view.Invalidate();
}

void CMCGetSheet::OnOK() {
    if (!ApplyAll()) return;
    Refresh();
}

void CMCGetSheet::OnCancel() {
    // The pages restore the call and temperature first, so that the points are then made from the
    // old settings.
    CancelAll();
    view.PrepareDataPoints();
    // The range goes back last, since making the points again can set it to the full extent of the
    // data.
    if (plotPage.IsCreated()) view.low = plotPage.openLow, view.high = plotPage.openHigh;
    view.Invalidate();
}

int RunHistogramSheet(CMCDraw& view, int mode) {
    // The sheet remakes the view's data, so it does not open while a run is going or paused.
    if (Shell.runInProgress || Shell.runPaused) return 0;
    CMCGetSheet sheet(view, mode);
    const int result = sheet.DoModal();
    // The view's window may have gone by the time the modal sheet returns.
    if (view.IsCreated()) view.SetFocus();
    return result;
}

}  // namespace ob7
