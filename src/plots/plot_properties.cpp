/*
 * Runs the sheet that edits a plot's curves through working copies. OnInitDialog copies the view's
 * plotted curves into origGraphs and workGraphs, and the Plot page's controls change workGraphs,
 * mostly at the curve that selectedCurve names. ApplyGraphs carries copies into the view: the
 * working ones when the page applies, the opening ones when it resets. RefreshView then brings
 * group numbers, labels and the window in line, and OK also passes the result to the analysis'
 * curve rows.
 */
#include "plots/plot_properties.h"

#include <strings.h>

#include "plots/plot_colour_page.h"
#include "plots/point_labels.h"
#include "plots/plot_format_page.h"
#include "plots/plot_groups.h"
#include "plots/plot_header_page.h"
#include "plots/plot_view.h"
#include "plots/polar_charts.h"
#include "plots/save_curves_page.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The Y Expression label and edit start hidden, and OnInitDialog shows them when the expression
// can be typed. It names the label by the plain number 104, so the two have to agree.
platform::DialogTemplate PlotPageTemplate() {
    return platform::DialogTemplate{15684, "Plot", {260, 160}, {
        {ControlKind::Static, 100, "Title", Rect{8, 10, 40, 20}},
        {ControlKind::Edit, kPlotTitleEdit, "", Rect{42, 8, 206, 22}},
        {ControlKind::CheckBox, kPlotTitleAuto, "Auto", Rect{212, 10, 252, 20}},
        {ControlKind::Static, 101, "Curves", Rect{8, 30, 120, 40}},
        {ControlKind::ListBox, kPropCurveList, "", Rect{8, 42, 150, 152}},
        {ControlKind::CheckBox, kPropShow, "Show", Rect{160, 44, 252, 56}},
        {ControlKind::Static, 102, "Plot Group", Rect{160, 64, 252, 74}},
        {ControlKind::ComboList, kPropPlotGroup, "", Rect{160, 76, 210, 90}},
        {ControlKind::Static, 103, "Plot Type", Rect{160, 96, 252, 106}},
        {ControlKind::ComboList, kPropPlotType, "", Rect{160, 108, 252, 122}},
        {ControlKind::Static, 104, "Y Expression", Rect{160, 128, 252, 138}, platform::kCtlHidden},
        {ControlKind::Edit, kPropYExpression, "", Rect{160, 140, 252, 154}, platform::kCtlHidden},
    }};
}

// Two curves may share a pane when their charts, scales and X expressions agree.
bool FitsTheGroup(const GraphRecord& a, const GraphRecord& b, bool compareCharts) {
    // compareCharts is false where the plot type cannot be chosen; chart kinds then play no part.
    // Captions compare without regard to case, so FREQ and freq agree.
    if (compareCharts && a.chartKind != b.chartKind) return false;
    if (a.axis[kXAxis].linear != b.axis[kXAxis].linear || a.axis[kYAxis].linear != b.axis[kYAxis].linear) return false;
    return strcasecmp(a.xCaption.c_str(), b.xCaption.c_str()) == 0;
}

}  // namespace

// ---- Plot page ----------------------------------------------------------------------------

CG2DPlotPage::CG2DPlotPage(CG2DPropSheet& sheet) : CG2DPlotPage(sheet, PlotPageTemplate()) {}

CG2DPlotPage::CG2DPlotPage(CG2DPropSheet& sheet, platform::DialogTemplate tmpl)
    : CPlotPage(std::move(tmpl)), sheet_(sheet) {
    view = &sheet.view;
}

bool CG2DPlotPage::PlotTypeEditable() const {
    return sheet_.view.drawType == kDraw2DPlot && sheet_.view.viewKind == 1 && !Shell.activeViewProbeMode;
}

bool CG2DPlotPage::YExpressionEditable() const { return sheet_.host.editsYExpressions && !Shell.activeViewProbeMode; }

std::string CG2DPlotPage::AutomaticTitle() { return sheet_.view.GetPlotTitle(true, true); }

bool CG2DPlotPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    for (int g = 1; g <= 9; ++g) AddString(kPropPlotGroup, std::to_string(g));
    if (PlotTypeEditable()) {
        // The order matters: the entry index is stored as chartKind, so Polar is 1 and Smith Chart
        // 2, and ShowSelected uses the same index the other way.
        for (const char* kind : {"Rectangular", "Polar", "Smith Chart"}) AddString(kPropPlotType, kind);
    } else {
        AddString(kPropPlotType, "Rectangular");
        SetCurSel(kPropPlotType, 0);
        EnableItem(kPropPlotType, false);
    }
    const bool graphs = !sheet_.workGraphs.empty();
    for (int id : {static_cast<int>(kPropCurveList), static_cast<int>(kPropPlotGroup), static_cast<int>(kPropShow)})
        EnableItem(id, graphs);
    if (HasItem(kPropYExpression)) {
        ShowItem(104, YExpressionEditable());
        ShowItem(kPropYExpression, YExpressionEditable());
        EnableItem(kPropYExpression, graphs);
        SetEditLimit(kPropYExpression, 200);
    }
    LoadTitle();
    // The combos must be filled by now, since ShowSelected selects their entries by index.
    Refresh();
    return true;
}

void CG2DPlotPage::Refresh() {
    // ApplyNow refreshes this page whether or not it was opened; without a window it has no
    // controls to fill, and it reads the copies when it opens.
    if (!IsCreated()) return;
    ResetContent(kPropCurveList);
    for (const GraphRecord& g : sheet_.workGraphs) AddString(kPropCurveList, g.caption);
    if (!sheet_.workGraphs.empty()) SetCurSel(kPropCurveList, sheet_.selectedCurve);
    ShowSelected();
}

void CG2DPlotPage::ShowSelected() {
    const int c = sheet_.selectedCurve;
    if (c < 0 || c >= static_cast<int>(sheet_.workGraphs.size())) return;
    const GraphRecord& g = sheet_.workGraphs[c];
    CheckButton(kPropShow, g.hidden ? 0 : 1);
    // Groups count from 1 and entries from 0, so group 3 is entry 2; OnControlNotify adds the 1
    // back.
    SetCurSel(kPropPlotGroup, g.plotGroup - 1);
    if (PlotTypeEditable()) SetCurSel(kPropPlotType, g.chartKind);
    if (YExpressionEditable() && HasItem(kPropYExpression)) SetItemText(kPropYExpression, g.caption);
}

// A Y expression typed for the selected curve: a text that differs (ignoring case) from
// the curve's becomes its Y text; an empty one puts the old text back. The next run
// compiles it and reports what it cannot read.
void CG2DPlotPage::YExpressionLeft() {
    const int c = sheet_.selectedCurve;
    if (c < 0 || c >= static_cast<int>(sheet_.workGraphs.size())) return;
    std::string text = ItemText(kPropYExpression);
    const size_t first = text.find_first_not_of(" \t");
    // Trims blanks and tabs at both ends: for two blanks, v(2) and a tab, the first kept index is
    // 2 and the last 5, so 5 - 2 + 1 = 4 characters remain. A text of blanks alone becomes empty.
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    GraphRecord& g = sheet_.workGraphs[c];
    if (!text.empty() && strcasecmp(text.c_str(), g.caption.c_str()) != 0) {
        g.caption = text.substr(0, 200);
        SetModified(true);
        Refresh();
    } else {
        SetItemText(kPropYExpression, g.caption);
    }
}

void CG2DPlotPage::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    std::vector<GraphRecord>& work = sheet_.workGraphs;
    const int c = sheet_.selectedCurve;
    const bool valid = c >= 0 && c < static_cast<int>(work.size());
    if (id == kPropCurveList && code == Notify::SelChange) {
        if (CurSel(kPropCurveList) >= 0) sheet_.selectedCurve = CurSel(kPropCurveList);
        ShowSelected();
    } else if (id == kPropYExpression && code == Notify::KillFocus && valid && YExpressionEditable()) {
        YExpressionLeft();
    } else if (id == kPropShow && code == Notify::Clicked && valid) {
        work[c].hidden = IsButtonChecked(kPropShow) ? 0 : 1;
        SetModified(true);
    } else if (id == kPropPlotType && code == Notify::SelChange && valid && PlotTypeEditable()) {
        const int kind = CurSel(kPropPlotType);
        // The whole group changes together, because FitsTheGroup asks for equal charts within a
        // pane; changing one curve alone would break that rule.
        for (GraphRecord& g : work)
            if (g.plotGroup == work[c].plotGroup) g.chartKind = kind;
        SetModified(true);
    } else if (id == kPropPlotGroup && code == Notify::SelChange && valid) {
        const int group = CurSel(kPropPlotGroup) + 1;
        if (group == work[c].plotGroup) return;
        // The curve must fit each curve already in the target group; one mismatch puts the combo
        // back and leaves the copy unchanged. A group without other curves takes it at once.
        for (size_t o = 0; o < work.size(); ++o) {
            if (static_cast<int>(o) == c || work[o].plotGroup != group) continue;
            if (!FitsTheGroup(work[c], work[o], PlotTypeEditable())) {
                SetCurSel(kPropPlotGroup, work[c].plotGroup - 1);  // refused, silently
                return;
            }
        }
        work[c].plotGroup = group;
        SetModified(true);
    } else {
        CPlotPage::OnControlNotify(id, code);
    }
}

void CG2DPlotPage::ApplyGraphs(const std::vector<GraphRecord>& graphs) {
    PlotData& data = sheet_.view.data;
    // Fields are copied one by one, so whatever else the view's record holds stays as it is. The
    // shorter list sets the end, because the copies cover just the plotted curves.
    for (size_t c = 0; c < graphs.size() && c < data.curves.size(); ++c) {
        GraphRecord& g = data.curves[c];
        g.plotGroup = graphs[c].plotGroup;
        g.hidden = graphs[c].hidden;
        g.caption = graphs[c].caption;
        g.xCaption = graphs[c].xCaption;
        if (!PlotTypeEditable()) continue;
        // The stored points are drawn anew for the chart: its real and imaginary parts on
        // a polar or Smith chart, the curve's own X and Y on rectangular axes.
        g.chartKind = graphs[c].chartKind;
        ShowValuesForChart(data, static_cast<int>(c));
    }
    // The cursors, their tags and the arrow keys follow the current curve, so a hidden
    // one hands that role to the first curve shown in its pane, or else in the plot.
    int& current = sheet_.view.currentCurve;
    if (current < data.plottedCount && data.curves[current].hidden) {
        // A negative index means that no curve is shown there. If that holds for every group,
        // currentCurve stays where it is.
        int shown = data.FirstShownCurve(data.curves[current].plotGroup);
        for (int group = 1; shown < 0 && group <= data.GroupCount(); ++group) shown = data.FirstShownCurve(group);
        if (shown >= 0) current = shown;
    }
}

bool CG2DPlotPage::ApplyPage() {
    StoreTitle();
    ApplyGraphs(sheet_.workGraphs);
    return true;
}

void CG2DPlotPage::ResetPage() {
    RestoreTitle();
    ApplyGraphs(sheet_.origGraphs);
}

// ---- The sheet ----------------------------------------------------------------------------

CG2DPropSheet::CG2DPropSheet(CAPDraw& v, PlotPropertiesHost h, PlotPageMaker makePlotPage)
    : CPropertySheet2("Properties", nullptr, nullptr, &v),
      view(v), host(std::move(h)) {
    // Before the first run the curves are made from the rows, so that they can be
    // edited; a build that fails leaves none.
    if (AnalysisPlotOutsideProbe() && view.data.curves.empty() && host.buildGraphs) {
        // This has to precede the pages, since the formats page is added only when there are
        // curves.
        if (host.buildGraphs() != 0) view.ClearPlotData();
    }
    // The maker receives a sheet still under construction: view and host are ready, while plotPage
    // is unset and the curve copies stay empty until OnInitDialog.
    plotPage = makePlotPage ? makePlotPage(*this) : std::make_unique<CG2DPlotPage>(*this);
    AddPage(*plotPage);
    if (!view.data.curves.empty()) {
        formatPage = std::make_unique<CG2DFormatPage>(*this);
        AddPage(*formatPage);
    }
    colourPage = std::make_unique<CG2DColorPage>(*this);
    AddPage(*colourPage);
    if (AnalysisPlotOutsideProbe()) {
        headerPage = std::make_unique<CG2DNumOutPage>(*this);
        AddPage(*headerPage);
        if (view.HasGraphs()) {
            const std::string circuit = view.titleSource ? view.titleSource().circuitFile : std::string();
            waveformPage = std::make_unique<CG2DWaveformPage>(view, circuit);
            AddPage(*waveformPage);
        }
    }
    toolBarPage = MakeWindowToolBarPage(view);
    if (toolBarPage) AddPage(*toolBarPage);
    OnCommand(platform::PropertySheet::kApply, [this](int) { ApplyNow(); });
}

// Curves made for the sheet alone (no run has stored points) do not outlive it.
CG2DPropSheet::~CG2DPropSheet() {
    // This waits for the destructor because WriteBackRows still reads the curves on OK. A negative
    // point count in the first store curve is treated like having no store curves; a count of 0
    // keeps the plot data.
    if (AnalysisPlotOutsideProbe() && (view.data.storeCurves.empty() || view.data.storeCurves[0].pointCount < 0))
        view.ClearPlotData();
}

bool CG2DPropSheet::AnalysisPlotOutsideProbe() const {
    return view.drawType == kDraw2DPlot && !Shell.activeViewProbeMode;
}

bool CG2DPropSheet::OnInitDialog() {
    if (host.closeLimits) host.closeLimits();
    // The copies are made before the base class takes over, because the pages read them as they
    // initialise. With five curves and a plottedCount of 3, the sheet edits the first three.
    origGraphs.assign(view.data.curves.begin(), view.data.curves.begin() + view.data.plottedCount);
    workGraphs = origGraphs;
    if (selectedCurve >= static_cast<int>(workGraphs.size())) selectedCurve = 0;
    return CPropertySheet2::OnInitDialog();
}

void CG2DPropSheet::ApplyNow() {
    state = kStateApplied;
    ApplyNowAll();
    RefreshView();
    // The copies are taken after RefreshView, which renumbers the groups; older copies would put
    // the former numbers back on the next apply. origGraphs is left alone, so a later Cancel still
    // returns to the opening state.
    workGraphs.assign(view.data.curves.begin(), view.data.curves.begin() + view.data.plottedCount);
    plotPage->Refresh();
    if (formatPage) formatPage->Refresh();
    colourPage->Refresh();
}

void CG2DPropSheet::OnOK() {
    state = 1;
    if (!ApplyAll()) return;
    // The rows are written before RefreshView, so that refreshLimits finds the new values in them.
    // When ApplyAll fails, neither step runs.
    WriteBackRows();
    RefreshView();
}

void CG2DPropSheet::OnCancel() {
    state = 2;
    CancelAll();
    if (!view.IsCreated()) return;
    RenumberPlotGroups(view.data);
    view.RepaintAll();
}

void CG2DPropSheet::RefreshView() {
    if (host.refreshLimits && view.drawType == kDraw2DPlot) host.refreshLimits();
    // Groups are renumbered first, so that the digital status, the labels and the repaint see the
    // final numbers.
    RenumberPlotGroups(view.data);
    UpdateGroupDigitalStatus(view.data);
    BuildAllPointLabels(view);
    view.RepaintAll();
    if (host.changed) host.changed();
}

void CG2DPropSheet::WriteBackRows() {
    std::vector<CurveRowRecord>* rows = host.curveRows ? host.curveRows() : nullptr;
    if (!rows || view.drawType != kDraw2DPlot || Shell.activeViewProbeMode) return;
    const int kind = view.viewKind < 0 ? 0 : view.viewKind;
    for (const GraphRecord& g : view.data.curves) {
        if (g.rowIndex < 0 || g.rowIndex >= static_cast<int>(rows->size())) continue;
        CurveRowRecord& row = (*rows)[g.rowIndex];
        // A page that was never created has no edits to pass on, so its fields in the row stay as
        // they are. The group is stored as a digit character, group 3 as '3', which suits the
        // range 1 to 9 that the combo offers.
        if (plotPage->created) {
            row.plotGroup = static_cast<char>('0' + g.plotGroup);
            if (plotPage->PlotTypeEditable()) row.chartType = g.chartKind;
        }
        if (formatPage && formatPage->created) formatPage->WriteRow(g, row, kind);
        if (colourPage->created) colourPage->WriteRow(g, row);
    }
}

int RunPlotProperties(CAPDraw& view, const PlotPropertiesHost& host) {
    if (Shell.runInProgress || Shell.runPaused || view.drawType == kDrawThumbnail) return 0;
    CG2DPropSheet sheet(view, host);
    const int result = sheet.DoModal();
    // The view may have lost its window while the modal sheet ran, hence the test. The sheet is a
    // local object, so its destructor, which may clear the plot data, runs after this.
    if (view.IsCreated()) view.SetFocus();
    return result;
}

}  // namespace ob7
