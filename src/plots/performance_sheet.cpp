/*
 * Edits a window's performance plots on working copies and hands them to the window on Apply or
 * OK. The page changes workPlots and the graphs that run parallel to them in workGraphs, index for
 * index, with selectedCurve shared by the pages. ApplyToWindow first sizes the window's curves to
 * the working graphs, then lets the pages store their edits, copies styles and axes back into the
 * plots and only then recalculates and repaints. Cancel puts back the plots saved when the sheet
 * opened, so it also undoes an earlier Apply.
 */
#include "plots/performance_sheet.h"

#include <algorithm>

#include "plots/plot_colour_page.h"
#include "plots/plot_format_page.h"
#include "plots/plot_groups.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The large form has a second column of ten step combos and is 140 units wider: 170 + 140 * 2 =
// 450 against 310. The left half with the curve list is the same in both.
platform::DialogTemplate PerformancePlotTemplate(bool large) {
    const int rows = large ? 20 : 10, columns = large ? 2 : 1;
    platform::DialogTemplate t{large ? 15713 : 15712, "Plot", {170 + 140 * columns, 220}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Title", Rect{8, 10, 36, 20}});
    c.push_back({ControlKind::Edit, kPlotTitleEdit, "", Rect{38, 8, 120 + 140 * columns, 22}});
    c.push_back({ControlKind::CheckBox, kPlotTitleAuto, "Auto", Rect{126 + 140 * columns, 10, 164 + 140 * columns, 20}});
    c.push_back({ControlKind::Static, 0, "Curves", Rect{8, 28, 100, 38}});
    c.push_back({ControlKind::ListBox, kPerfPlotList, "", Rect{8, 40, 162, 110}});
    c.push_back({ControlKind::PushButton, kPerfAdd, "&Add", Rect{8, 114, 58, 128}});
    c.push_back({ControlKind::PushButton, kPerfDelete, "&Delete", Rect{62, 114, 112, 128}});
    c.push_back({ControlKind::CheckBox, kPerfShow, "Show", Rect{120, 116, 162, 126}});
    c.push_back({ControlKind::Static, 0, "Performance function", Rect{8, 134, 120, 144}});
    c.push_back({ControlKind::Edit, kPerfExpression, "", Rect{8, 146, 162, 160}});
    c.push_back({ControlKind::PushButton, kPlotGetButton, "&Get", Rect{112, 164, 162, 178}});
    c.push_back({ControlKind::Static, 0, "X Axis", Rect{8, 186, 56, 196}});
    c.push_back({ControlKind::ComboList, kPerfXAxis, "", Rect{58, 184, 162, 198}});
    c.push_back({ControlKind::Static, 0, "Plot Group", Rect{8, 204, 56, 214}});
    c.push_back({ControlKind::ComboList, kPerfPlotGroup, "", Rect{58, 202, 100, 216}});
    const int left = 170;
    c.push_back({ControlKind::GroupBox, 0, "What To Plot", Rect{left, 28, left - 6 + 140 * columns, 214}});
    c.push_back({ControlKind::Static, kPlotTemperatureLabel, "Temperature", Rect{left + 6, 42, left + 62, 52}});
    c.push_back({ControlKind::ComboList, kPlotTemperatureCombo, "", Rect{left + 64, 40, left + 132, 54}});
    // Ten rows fill a column before the next begins: i = 13 lands in column 1, row 3, so x = 170 +
    // 6 + 140 = 316 and y = 58 + 48 = 106. The label and combo ids both run on from their base by
    // i.
    for (int i = 0; i < rows; ++i) {
        const int x = left + 6 + 140 * (i / 10), y = 58 + 16 * (i % 10);
        c.push_back({ControlKind::Static, kPlotStepLabel + i, "", Rect{x, y + 2, x + 56, y + 12}});
        c.push_back({ControlKind::ComboList, kPlotStepCombo + i, "", Rect{x + 58, y, x + 126, y + 14}});
    }
    return t;
}

bool PerformanceNeedsLargeTemplate(const CPMDraw& view) { return view.Quantities().NeedsLargePlotTemplate(); }

}  // namespace

// ---- Plot page ----------------------------------------------------------------------------

CPMPlotPage::CPMPlotPage(CPMPropSheet& sheet, bool large) : CG2DPlotPage(sheet, PerformancePlotTemplate(large)), pm_(sheet) {
    // This count must match the rows the template made for the same value of large, because
    // OnControlNotify uses it as the end of the step combo ids.
    steppedComboCount = large ? 20 : 10;
    xCombo = kPerfXAxis;
    offersAll = 1;
    performance = 1;
}

// Calls CPlotPage directly, passing over the immediate base class. The quantities and the nine
// group entries must be in place before Refresh, which ends by selecting a group and filling the
// case combos.
bool CPMPlotPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    quantities = pm_.pmView.Quantities();
    for (int g = 1; g <= 9; ++g) AddString(kPerfPlotGroup, std::to_string(g));
    analysisView = pm_.pmView.source;
    EnableItem(kPlotGetButton, analysisView != nullptr);
    LoadTitle();
    Refresh();
    return true;
}

std::string CPMPlotPage::AutomaticTitle() { return pm_.pmView.GetPlotTitle(true, true); }

// Rebuilds the list from workPlots and then shows the selected plot. The sheet calls it after
// Apply too, when the page may not have been created, hence the first test. filling_ is up while
// the list is rebuilt, so that notifications caused by it are not taken for user input.
void CPMPlotPage::Refresh() {
    if (!IsCreated()) return;
    filling_ = true;
    ResetContent(kPerfPlotList);
    for (const PerfPlotDef& p : pm_.workPlots) AddString(kPerfPlotList, p.selection.expression);
    // The inner max keeps the upper bound from falling below the lower one: with no plots it is 0,
    // not -1, and ShowSelected then returns because index 0 is out of range.
    pm_.selectedCurve = std::clamp(pm_.selectedCurve, 0, std::max(0, static_cast<int>(pm_.workPlots.size()) - 1));
    if (!pm_.workPlots.empty()) SetCurSel(kPerfPlotList, pm_.selectedCurve);
    EnableItem(kPerfDelete, pm_.workPlots.size() > 1);
    filling_ = false;
    ShowSelected();
}

void CPMPlotPage::ShowSelected() {
    const int c = pm_.selectedCurve;
    if (c < 0 || c >= static_cast<int>(pm_.workPlots.size())) return;
    filling_ = true;
    const PerfPlotDef& p = pm_.workPlots[c];
    CheckButton(kPerfShow, p.hidden ? 0 : 1);
    // Groups count from 1 and combo entries from 0, so group 3 is entry 2. A stored number outside
    // 1 to 9 is shown as the nearest of these, without changing the plot.
    SetCurSel(kPerfPlotGroup, std::clamp(p.plotGroup, 1, 9) - 1);
    SetExpressionText(p.selection);
    FillCaseCombos(p.selection);
    FillAxisChoices(p.selection.xChoice, 0, false);
    UpdateAxisControls(false, false);
    filling_ = false;
}

// Takes the controls into the selected plot, then brings the other plots into line with it. With
// xChanged, which the X axis combo passes, the plots of the same group also get the new X and the
// captions are renewed.
void CPMPlotPage::ReadSelected(bool xChanged) {
    const int c = pm_.selectedCurve;
    if (c < 0 || c >= static_cast<int>(pm_.workPlots.size())) return;
    PerfPlotDef& p = pm_.workPlots[c];
    ReadAxisChoices(p.selection, false);
    // The temperature and Monte Carlo cases are the window's; a quantity set to all its
    // values is so in every plot.
    // A quantity on this plot's X axis has no case here to give the others.
    const int x = p.selection.xChoice;
    for (PerfPlotDef& o : pm_.workPlots) {
        if (&o == &p) continue;
        if (x != kAxisTemperature) o.selection.temperatureCase = p.selection.temperatureCase;
        if (x != kAxisCase) o.selection.monteCarloCase = p.selection.monteCarloCase;
        // For a stepped quantity only the choice between all values and one value is shared. If
        // this plot is on case 3, another on case 1 stays there, while another on kAllCases drops
        // to case 0; if this plot takes kAllCases, so do the others.
        for (int i = 0; i < kSelectionSteps; ++i) {
            if (x == kAxisStepped + i) continue;
            int& mine = o.selection.steppingCase[i];
            if (p.selection.steppingCase[i] == kAllCases) mine = kAllCases;
            else if (mine == kAllCases) mine = 0;
        }
        // The plots of one group share their X.
        if (xChanged && o.plotGroup == p.plotGroup) o.selection.xChoice = p.selection.xChoice;
    }
    // All captions are written again, not just the selected one, since the loop above may have
    // given other plots of the group a new X.
    if (xChanged && c < static_cast<int>(pm_.workGraphs.size()))
        for (size_t k = 0; k < pm_.workPlots.size() && k < pm_.workGraphs.size(); ++k)
            pm_.workGraphs[k].xCaption = quantities.Name(pm_.workPlots[k].selection.xChoice);
}

// Stores the edited expression in the plot and its graph, and replaces the list entry by deleting
// and inserting it at the same index. That disturbs the list selection, so it is set again, with
// filling_ up to keep OnControlNotify out.
void CPMPlotPage::ExpressionChanged() {
    const int c = pm_.selectedCurve;
    if (filling_ || c < 0 || c >= static_cast<int>(pm_.workPlots.size())) return;
    ReadExpressionText(pm_.workPlots[c].selection);
    if (c < static_cast<int>(pm_.workGraphs.size())) pm_.workGraphs[c].caption = pm_.workPlots[c].selection.expression;
    filling_ = true;
    DeleteString(kPerfPlotList, c);
    InsertString(kPerfPlotList, c, pm_.workPlots[c].selection.expression);
    SetCurSel(kPerfPlotList, c);
    filling_ = false;
    SetModified(true);
}

// The new plot is a copy of the selected one, so it starts with the same expression, cases, X and
// group, and the group still shares one X. Only its key and style come from NewPlot, which is
// given the working plots as well.
void CPMPlotPage::Add() {
    const int c = pm_.selectedCurve;
    PerfPlotDef p = c >= 0 && c < static_cast<int>(pm_.workPlots.size()) ? pm_.workPlots[c] : PerfPlotDef{};
    const PerfPlotDef fresh = pm_.pmView.NewPlot(p.selection.expression, &pm_.workPlots);
    p.key = fresh.key;
    p.style = fresh.style;
    // The copied axes belong to the plot it was made from; with this cleared, a range fixed there
    // does not count as fixed for the new plot in ApplyToWindow.
    p.keepsAxes = false;
    pm_.workPlots.push_back(p);
    pm_.workGraphs.push_back(pm_.pmView.SetupPerformanceGraph(pm_.workPlots.back()));
    if (pm_.colourPage) pm_.colourPage->CurveAdded();
    pm_.selectedCurve = static_cast<int>(pm_.workPlots.size()) - 1;
    Refresh();
    if (pm_.formatPage) pm_.formatPage->Refresh();
    SetModified(true);
}

// Does nothing when a single plot is left, as the sheet keeps at least one. The plot, its graph
// and the colour page's entry go together, so that later indexes still mean the same curve in
// each.
void CPMPlotPage::Delete() {
    const int c = pm_.selectedCurve;
    if (pm_.workPlots.size() < 2 || c < 0 || c >= static_cast<int>(pm_.workPlots.size())) return;
    pm_.workPlots.erase(pm_.workPlots.begin() + c);
    if (c < static_cast<int>(pm_.workGraphs.size())) pm_.workGraphs.erase(pm_.workGraphs.begin() + c);
    if (pm_.colourPage) pm_.colourPage->CurveRemoved(c);
    // The plot that moves up into the gap is selected, or the new last one: deleting index 2 of
    // three selects 1, deleting index 0 selects 0 again.
    pm_.selectedCurve = std::min(c, static_cast<int>(pm_.workPlots.size()) - 1);
    Refresh();
    if (pm_.formatPage) pm_.formatPage->Refresh();
    SetModified(true);
}

void CPMPlotPage::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    if (filling_) return;
    std::vector<PerfPlotDef>& plots = pm_.workPlots;
    const int c = pm_.selectedCurve;
    const bool valid = c >= 0 && c < static_cast<int>(plots.size());
    if (id == kPerfPlotList && code == Notify::SelChange) {
        if (CurSel(kPerfPlotList) >= 0) pm_.selectedCurve = CurSel(kPerfPlotList);
        ShowSelected();
    } else if (id == kPerfAdd && code == Notify::Clicked) {
        Add();
    } else if (id == kPerfDelete && code == Notify::Clicked) {
        Delete();
    } else if (id == kPerfShow && code == Notify::Clicked && valid) {
        plots[c].hidden = IsButtonChecked(kPerfShow) ? 0 : 1;
        if (c < static_cast<int>(pm_.workGraphs.size())) pm_.workGraphs[c].hidden = plots[c].hidden;
        SetModified(true);
    } else if (id == kPerfPlotGroup && code == Notify::SelChange && valid) {
        // A plot joins a group only when the group's plots run over the same X.
        const int group = CurSel(kPerfPlotGroup) + 1;
        // The plot itself is left out of the test, and an empty group accepts any X. Together with
        // ReadSelected, which passes a new X on to the group, this keeps one X per group.
        const bool fits = std::all_of(plots.begin(), plots.end(), [&](const PerfPlotDef& o) {
            return &o == &plots[c] || o.plotGroup != group || o.selection.xChoice == plots[c].selection.xChoice;
        });
        // On a refusal the combo already shows the new group, so it is put back to the stored one
        // and nothing is marked as modified.
        if (!fits) {
            SetCurSel(kPerfPlotGroup, plots[c].plotGroup - 1);
            return;
        }
        plots[c].plotGroup = group;
        if (c < static_cast<int>(pm_.workGraphs.size())) pm_.workGraphs[c].plotGroup = group;
        SetModified(true);
    } else if (id == kPerfXAxis && code == Notify::SelChange && valid) {
        ReadSelected(true);
        UpdateAxisControls(false, false);
        SetModified(true);
    } else if (id >= kPlotTemperatureCombo && id < kPlotStepCombo + steppedComboCount &&
               (id == kPlotTemperatureCombo || id >= kPlotStepCombo) && code == Notify::SelChange && valid) {
        // At most one quantity besides X runs through all its values: choosing "ALL"
        // puts every other combo that shows it on its first value.
        if (CurSel(id) == 0 && ItemData(id, 0) == kAllCases) {
            // The loop runs over ids from the temperature combo to the last step combo and skips
            // those in between that belong to other controls. A combo with "ALL" as its only entry
            // is left alone, since there is no entry 1 to select.
            for (int other = kPlotTemperatureCombo; other < kPlotStepCombo + steppedComboCount; ++other) {
                if (other == id || (other > kPlotTemperatureCombo && other < kPlotStepCombo)) continue;
                if (ItemCount(other) > 1 && CurSel(other) == 0 && ItemData(other, 0) == kAllCases) SetCurSel(other, 1);
            }
            // Each plot's old "ALL" is cleared before ReadSelected takes the combos in and spreads
            // the new one. ReadSelected passes over the quantity on this plot's X axis, so an
            // "ALL" left there in another plot would otherwise stay beside the new one.
            for (PerfPlotDef& p : plots) {
                CaseSelection& s = p.selection;
                if (s.temperatureCase == kAllCases) s.temperatureCase = 0;
                if (s.monteCarloCase == kAllCases) s.monteCarloCase = 0;
                for (int& k : s.steppingCase)
                    if (k == kAllCases) k = 0;
            }
        }
        ReadSelected(false);
        SetModified(true);
    } else {
        CPlotPage::OnControlNotify(id, code);
    }
}

bool CPMPlotPage::ApplyPage() {
    StoreTitle();
    pm_.pmView.plots = pm_.workPlots;
    return true;
}

void CPMPlotPage::ResetPage() {
    RestoreTitle();
    pm_.pmView.plots = pm_.origPlots;
}

// ---- The sheet ----------------------------------------------------------------------------

CPMPropSheet::CPMPropSheet(CPMDraw& v, int m)
    : CG2DPropSheet(v, PlotPropertiesHost{},
                    [&v](CG2DPropSheet& sheet) -> std::unique_ptr<CG2DPlotPage> {
                        // The factory uses v and not pmView, because the sheet's own members are
                        // initialised only after the base constructor, which receives this
                        // function, has finished.
                        return std::make_unique<CPMPlotPage>(static_cast<CPMPropSheet&>(sheet), PerformanceNeedsLargeTemplate(v));
                    }),
      pmView(v), mode(m) {
    OnCommand(platform::PropertySheet::kApply, [this](int) {
        state = kStateApplied;
        if (!ApplyToWindow(false)) return;
        // The working copies are read back from the window, so that further editing starts from
        // what was applied, including the axes and styles stored in the plots and anything the
        // recalculation changed. After a failed apply they stay as the user left them.
        workGraphs.assign(view.data.curves.begin(), view.data.curves.begin() + view.data.plottedCount);
        workPlots = pmView.plots;
        plotPage->Refresh();
        if (formatPage) formatPage->Refresh();
        colourPage->Refresh();
    });
}

bool CPMPropSheet::OnInitDialog() {
    // Copied before the base call, so that pages initialised from then on find the working plots.
    // origPlots is not renewed by Apply.
    origPlots = workPlots = pmView.plots;
    const bool result = CG2DPropSheet::OnInitDialog();
    // The graphs follow the plots one to one, also when the window could not draw them.
    if (workGraphs.size() != workPlots.size()) {
        workGraphs.clear();
        for (PerfPlotDef& p : workPlots) workGraphs.push_back(pmView.SetupPerformanceGraph(p));
        origGraphs = workGraphs;
    }
    // Mode 2 opens with the last plot selected; the max gives 0 when there are none.
    if (mode == 2) selectedCurve = std::max(0, static_cast<int>(workPlots.size()) - 1);
    return result;
}

// Returns false, without recalculating or repainting, when the pages do not apply. With all set it
// goes through ApplyAll, as OK does; the Apply button uses ApplyNowAll.
bool CPMPropSheet::ApplyToWindow(bool all) {
    // The window holds as many graphs as the sheet's working plots.
    PlotData& d = view.data;
    d.curves.resize(workGraphs.size());
    // Only slots past the old plotted count are filled here; the earlier ones keep the window's
    // graphs until the pages apply. With two curves plotted and three working graphs, just index 2
    // is copied. plottedCount must therefore be raised after this loop.
    for (size_t k = 0; k < workGraphs.size(); ++k)
        if (k >= static_cast<size_t>(d.plottedCount)) d.curves[k] = workGraphs[k];
    d.plottedCount = static_cast<int>(d.curves.size());
    d.storeCurves.resize(d.curves.size());
    // What the pages edited, against what the sheet opened with.
    const std::vector<GraphRecord> edited = workGraphs;
    if (!(all ? ApplyAll() : ApplyNowAll())) return false;
    // The plots keep what the Scales and Formats and colour pages set on their graphs; an
    // axis whose range the user typed keeps it, the others go on scaling to the data.
    for (size_t k = 0; k < pmView.plots.size() && k < d.curves.size(); ++k) {
        PerfPlotDef& p = pmView.plots[k];
        const GraphRecord& g = d.curves[k];
        p.style = g.style;
        // The style is taken over in any case, but the axes only if the format page was created;
        // otherwise the plot's axes and keepsAxes stay as they were.
        if (!formatPage || !formatPage->created) continue;
        for (int a : {kXAxis, kYAxis}) {
            const bool opened = k < origGraphs.size() && k < edited.size();
            // A changed end of the range counts as typed: opened with 0 to 10 and edited to 0 to
            // 8, the axis becomes kNoAutoScale. Left at 0 to 10, it stays fixed only if it was
            // fixed before.
            const bool typed = opened && (edited[k].axis[a].min != origGraphs[k].axis[a].min ||
                                          edited[k].axis[a].max != origGraphs[k].axis[a].max);
            // Has to be read before the next line overwrites the plot's axis, and with it the old
            // autoMark.
            const bool wasFixed = opened && p.keepsAxes && p.axis[a].autoMark == kNoAutoScale;
            p.axis[a] = g.axis[a];
            p.axis[a].autoMark = typed || wasFixed ? kNoAutoScale : kAutoScaleByRange;
        }
        p.keepsAxes = true;
    }
    // Runs after the loop, so that the recalculation finds the plots with their new styles, ranges
    // and scaling marks; the groups are renumbered on its result, before the repaint.
    pmView.PreparePerformance();
    RenumberPlotGroups(d);
    pmView.RepaintAll();
    return true;
}

void CPMPropSheet::OnOK() {
    state = 1;
    ApplyToWindow(true);
}

// The pages cancel first, then the opening plots are put back. Only in mode 1, and with the window
// still there, are the curves calculated again from them.
void CPMPropSheet::OnCancel() {
    state = 2;
    CancelAll();
    pmView.plots = origPlots;
    if (mode == 1 && pmView.IsCreated()) pmView.PreparePerformance();
}

// Returns 0 without opening the sheet while a run is in progress or paused, otherwise the result
// of the modal dialog. The focus goes back to the window only if it still exists by then.
int RunPerformanceSheet(CPMDraw& view, int mode) {
    if (Shell.runInProgress || Shell.runPaused) return 0;
    CPMPropSheet sheet(view, mode);
    const int result = sheet.DoModal();
    if (view.IsCreated()) view.SetFocus();
    return result;
}

}  // namespace ob7
