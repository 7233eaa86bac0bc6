/*
 * Moves a plot's title, axis choices, case choices and performance expression between a page's
 * controls and the view or a CaseSelection. Axis and case combos carry their meaning as item data
 * (an axis choice or a run index), so reading them back does not depend on entry order or text.
 * UpdateAxisControls has to follow FillCaseCombos and FillAxisChoices, because it shows the
 * stepped combos that FillCaseCombos hid and reads the axis entries. ReadAxisChoices then brings
 * axes and cases back together.
 */
#include "plots/plot_page.h"

#include "plots/go_to_dialogs.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace ob7 {

CPlotPage::CPlotPage(platform::DialogTemplate tmpl) : CPropertyPage2(std::move(tmpl)) {}

void CPlotPage::LoadTitle() {
    if (!view) return;
    titleText = openingTitle = view->title;
    autoTitle = openingAuto = view->autoTitle;
    SetItemText(kPlotTitleEdit, autoTitle ? AutomaticTitle() : titleText);
    EnableItem(kPlotTitleEdit, !autoTitle);
    CheckButton(kPlotTitleAuto, autoTitle ? 1 : 0);
}

void CPlotPage::StoreTitle() {
    if (!view) return;
    view->autoTitle = autoTitle;
    // The edit is read rather than titleText, which typing does not update. A title of 120
    // characters keeps its first 99.
    std::string text = ItemText(kPlotTitleEdit);
    view->title = text.substr(0, 99);
}

void CPlotPage::RestoreTitle() {
    if (!view) return;
    view->autoTitle = openingAuto;
    view->title = openingTitle;
}

void CPlotPage::FillCurveCombo(int combo, const std::vector<std::string>& texts, const std::string& selected,
                               int defaultIndex) {
    ResetContent(combo);
    int found = -1;
    for (size_t i = 0; i < texts.size(); ++i) {
        AddString(combo, texts[i]);
        // The found < 0 test lets the first of several equal texts win: with V(1), v(1) and V(2),
        // selecting v(1) gives entry 0.
        if (found < 0 && strcasecmp(texts[i].c_str(), selected.c_str()) == 0) found = static_cast<int>(i);
    }
    if (found < 0) found = defaultIndex >= 0 && defaultIndex < static_cast<int>(texts.size()) ? defaultIndex : 0;
    if (!texts.empty()) SetCurSel(combo, found);
}

std::string CPlotPage::AxisChoiceName(int choice, const StepSet* steps) {
    if (choice == kAxisChoiceTemperature) return "Temperature";
    if (choice == kAxisChoiceCase) return "Case";
    if (choice >= kAxisChoiceStep && choice < kAxisChoiceStep + kStepVariables && steps)
        return FormatStepVariableName(steps->variables[choice - kAxisChoiceStep], false);
    return {};
}

bool CPlotPage::NeedsLargePlotTemplate(const StepSet& steps, bool steppingActive) {
    if (steps.simultaneous && steppingActive) return false;
    for (int i = 10; i < kStepVariables; ++i)
        if (steps.variables[i].settings & kStepBitOn) return true;
    return false;
}

void CPlotPage::OnControlNotify(int id, platform::Notify code) {
    if (id == kPlotTitleAuto && code == platform::Notify::Clicked) {
        autoTitle = IsButtonChecked(kPlotTitleAuto);
        if (autoTitle) {
            // The typed title is saved before the automatic one overwrites the edit, since a page
            // that does not override AutomaticTitle gets titleText back from it.
            titleText = ItemText(kPlotTitleEdit);
            SetItemText(kPlotTitleEdit, AutomaticTitle());
        }
        EnableItem(kPlotTitleEdit, !autoTitle);
        SetModified(true);
        return;
    }
    if (id == kPlotGetButton && code == platform::Notify::Clicked && analysisView) {
        // The chooser's call goes in place of the selected text.
        std::string call;
        if (!RunGoToPerformance(*analysisView, call, this)) return;
        ReplaceEditSel(kPlotExpressionEdit, call);
        FocusItem(kPlotExpressionEdit);
        SetModified(true);
        return;
    }
    if (id == kPlotExpressionEdit && code == platform::Notify::Changed) {
        // busy is set while SetExpressionText fills the edit, so text put there by the page is not
        // taken for typing.
        if (!busy) ExpressionChanged();
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

}  // namespace ob7

namespace ob7 {

namespace {

std::string StepValueText(int choice, double v) {
    char text[32];
    // Case numbers print in full, because %g would turn 1000000 into 1e+06; other values get up to
    // six significant digits.
    std::snprintf(text, sizeof text, choice == kAxisCase ? "%.0f" : "%g", v);
    return text;
}

}  // namespace

// Maps a quantity to its combo id, or to 0 when it has none; callers test for 0 before they touch
// a control. kAxisStepped + 2 gives 20522 + 2 = 20524, provided steppedComboCount is above 2.
int CPlotPage::CaseComboOf(int choice) const {
    if (choice == kAxisTemperature) return kPlotTemperatureCombo;
    // The Monte Carlo case takes the first stepped combo; stepping and Monte Carlo never
    // run together.
    if (choice == kAxisCase) return kPlotStepCombo;
    const int i = choice - kAxisStepped;
    return i >= 0 && i < steppedComboCount ? kPlotStepCombo + i : 0;
}

int CPlotPage::ComboCaseValue(int combo) const {
    const int at = CurSel(combo);
    return at < 0 ? 0 : static_cast<int>(ItemData(combo, at));
}

void CPlotPage::FillTemperatureCombo(int temperatureCase) {
    ResetContent(kPlotTemperatureCombo);
    if (!quantities.Varies(kAxisTemperature)) return;
    if (offersAll) {
        AddString(kPlotTemperatureCombo, "ALL");
        SetItemData(kPlotTemperatureCombo, 0, kAllCases);
    }
    const std::vector<double> temperatures = quantities.Values(kAxisTemperature);
    for (size_t k = 0; k < temperatures.size(); ++k) {
        const int at = AddString(kPlotTemperatureCombo, StepValueText(kAxisTemperature, temperatures[k]));
        SetItemData(kPlotTemperatureCombo, at, static_cast<long long>(k));
    }
    const int first = offersAll ? 1 : 0;
    // ALL at position 0 shifts the cases by one: with it, case 2 selects entry 3, without it entry
    // 2. Other negative cases and positions past the end select the first temperature.
    int select = temperatureCase == kAllCases ? 0 : first + temperatureCase;
    if (temperatureCase < 0 && temperatureCase != kAllCases) select = first;
    if (select >= ItemCount(kPlotTemperatureCombo)) select = first;
    SetCurSel(kPlotTemperatureCombo, select);
}

void CPlotPage::FillCaseCombos(const CaseSelection& selection) {
    FillTemperatureCombo(selection.temperatureCase);
    // The stepped combos are emptied and hidden first, since a quantity that varied at the last
    // filling may not vary now.
    for (int i = 0; i < steppedComboCount; ++i) {
        ResetContent(kPlotStepCombo + i);
        ShowItem(kPlotStepLabel + i, false);
        ShowItem(kPlotStepCombo + i, false);
    }
    for (int choice : quantities.Varying()) {
        const int combo = CaseComboOf(choice);
        if (choice == kAxisTemperature || !combo) continue;
        // Labels run parallel to the combos: combo 20524 has label 20524 - 20522 + 20502 = 20504.
        // Beyond twenty pairs the label ids would run into the combo ids.
        SetItemText(combo - kPlotStepCombo + kPlotStepLabel, quantities.Name(choice));
        if (offersAll) SetItemData(combo, AddString(combo, "ALL"), kAllCases);
        const std::vector<double> values = quantities.Values(choice);
        for (size_t k = 0; k < values.size(); ++k)
            SetItemData(combo, AddString(combo, StepValueText(choice, values[k])), static_cast<long long>(k));
        const int c = selection.CaseValue(choice), first = offersAll ? 1 : 0;
        // std::max turns a negative case, including ALL where it is not offered, into the first
        // value.
        int select = c == kAllCases && offersAll ? 0 : first + std::max(c, 0);
        if (select >= ItemCount(combo)) select = first;
        SetCurSel(combo, select);
    }
}

int CPlotPage::AxisChoiceOf(int combo) const {
    if (!combo || CurSel(combo) < 0) return 0;
    return static_cast<int>(ItemData(combo, CurSel(combo)));
}

void CPlotPage::FillAxisChoices(int xChoice, int zChoice, bool withZ) {
    const int xBefore = xCombo ? CurSel(xCombo) : -1, zBefore = withZ && zCombo ? CurSel(zCombo) : -1;
    const bool performanceOn = hasPerformanceOption && IsButtonChecked(kPlotPerformanceOption);
    if (xCombo) ResetContent(xCombo);
    if (withZ && zCombo) ResetContent(zCombo);
    if (xCombo && hasPerformanceOption && !performanceOn)
        SetItemData(xCombo, AddString(xCombo, curveXText), kAxisOwnX);
    // The varied quantities go on the X combo in performance mode or without a Z combo;
    // otherwise X is the curve's own and they go on Z.
    const int target = performanceOn || !withZ || !zCombo ? xCombo : zCombo;
    for (int choice : quantities.Varying())
        if (target) SetItemData(target, AddString(target, quantities.Name(choice)), choice);
    if (performanceOn && withZ && zCombo)
        for (int choice : quantities.Varying()) SetItemData(zCombo, AddString(zCombo, quantities.Name(choice)), choice);
    // Matches by item data first, then takes the position held before the combos were emptied,
    // then an end of the list. X falls back to the first entry and Z to the last, so with two or
    // more quantities listed on both, these defaults differ.
    auto select = [&](int combo, int choice, int before, bool last) {
        const int n = ItemCount(combo);
        if (n == 0) return;
        for (int k = 0; k < n; ++k)
            if (ItemData(combo, k) == choice) return SetCurSel(combo, k), void();
        SetCurSel(combo, before >= 0 && before < n ? before : last ? n - 1 : 0);
    };
    if (xCombo) select(xCombo, xChoice, xBefore, false);
    if (withZ && zCombo) select(zCombo, zChoice, zBefore, true);
}

void CPlotPage::UpdateAxisControls(bool hideAll, bool withZ) {
    const int x = AxisChoiceOf(xCombo), z = withZ ? AxisChoiceOf(zCombo) : 0;
    const std::vector<int> varying = quantities.Varying();
    for (int choice : varying) {
        const int combo = CaseComboOf(choice);
        if (!combo) continue;
        const bool onAxis = choice == x || choice == z;
        if (combo != kPlotTemperatureCombo) {
            ShowItem(combo, !hideAll);
            ShowItem(combo - kPlotStepCombo + kPlotStepLabel, !hideAll);
        }
        EnableItem(combo, !onAxis && ItemCount(combo) > 1);
    }
    ShowItem(kPlotTemperatureCombo, !hideAll);
    ShowItem(kPlotTemperatureLabel, !hideAll);
    // The loop passes over a temperature that does not vary, so its combo is disabled here.
    if (!quantities.Varies(kAxisTemperature)) EnableItem(kPlotTemperatureCombo, false);
}

bool CPlotPage::ReadCases(CaseSelection& selection) {
    bool changed = false;
    auto store = [&](int* field, int value) {
        changed |= *field != value;
        *field = value;
    };
    store(&selection.temperatureCase, ReadTemperatureCase());
    const std::vector<int> varying = quantities.Varying();
    const bool monteCarlo = std::find(varying.begin(), varying.end(), kAxisCase) != varying.end();
    store(&selection.monteCarloCase, monteCarlo ? ComboCaseValue(kPlotStepCombo) : 0);
    for (int i = 0; i < kSelectionSteps; ++i) {
        const bool on = std::find(varying.begin(), varying.end(), kAxisStepped + i) != varying.end();
        // A stepped variable beyond the template's combos reads as case 0: with ten combos, i = 12
        // has no combo to ask.
        store(&selection.steppingCase[i], on && CaseComboOf(kAxisStepped + i) ? ComboCaseValue(kPlotStepCombo + i) : 0);
    }
    return changed;
}

int CPlotPage::ReadTemperatureCase() {
    return quantities.Varies(kAxisTemperature) ? ComboCaseValue(kPlotTemperatureCombo) : 0;
}

int CPlotPage::ReadAxisChoices(CaseSelection& selection, bool withZ) {
    const int x = AxisChoiceOf(xCombo), z = withZ ? AxisChoiceOf(zCombo) : selection.zChoice;
    // Nothing is stored on a clash, so the selection stays as it was. Two combos without a
    // selection both give 0 and count as a clash too.
    if (withZ && x == z) return -1;
    bool changed = selection.xChoice != x || selection.zChoice != z;
    selection.xChoice = x;
    selection.zChoice = z;
    changed |= ReadCases(selection);
    // This follows ReadCases, which would otherwise put the combo's entry back into the case of a
    // quantity on an axis.
    for (int choice : {x, z})
        if (int* c = selection.CaseOf(choice)) *c = 0;
    return changed ? 1 : 0;
}

void CPlotPage::SetExpressionText(const CaseSelection& selection) {
    if (ItemText(kPlotExpressionEdit) == selection.expression) return;
    busy = 1;
    SetItemText(kPlotExpressionEdit, selection.expression);
    // Were busy left set, later typing would no longer reach ExpressionChanged.
    busy = 0;
}

void CPlotPage::ReadExpressionText(CaseSelection& selection) { selection.expression = ItemText(kPlotExpressionEdit); }

}  // namespace ob7
