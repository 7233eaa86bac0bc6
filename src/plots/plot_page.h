#pragma once
// CPlotPage: the property-page base of every page that defines what a plot shows. It
// owns the plot title with its "Auto" box, the curve combo, and the names of the axis
// choices; the pages derived from it add their own controls and the automatic title.

#include <string>
#include <vector>

#include "analysis/stepping.h"
#include "plots/case_selection.h"
#include "plots/analysis_view.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CAPDraw;

// Control ids the base handles.
enum PlotPageControl : int {
    kPlotTitleEdit = 20300, kPlotTitleAuto = 20301, kPlotTemperatureLabel = 20500, kPlotTemperatureCombo = 20501,
    kPlotCurveCombo = 20545, kPlotGetButton = 20555, kPlotExpressionEdit = 20556, kPlotStepLabel = 20502,
    kPlotStepCombo = 20522, kPlotPerformanceOption = 6400
};

// Axis choices carried as item data of the axis combos.
enum AxisChoiceKind : int { kAxisChoiceTemperature = 1, kAxisChoiceOwnX = 2, kAxisChoiceCase = 3, kAxisChoiceStep = 1000 };

class CPlotPage : public CPropertyPage2 {
public:
    explicit CPlotPage(platform::DialogTemplate tmpl);

    CANDraw* view = nullptr;
    std::string titleText, openingTitle;
    int autoTitle = 0, openingAuto = 0;
    int performance = 0;
    int steppedComboCount = 20;
    int busy = 0;

    // The title and the "Auto" box from the view; with Auto the automatic title fills
    // the edit, which is then read-only.
    void LoadTitle();
    // The view's title and auto flag from the page (the title up to 99 characters).
    void StoreTitle();
    // The view's title and auto flag as they were when the page opened (Cancel).
    void RestoreTitle();
    // The automatic title of the derived page.
    virtual std::string AutomaticTitle() { return titleText; }

    // Lists the texts in the combo and selects the entry equal to selected (any case),
    // else the default index, else the first entry.
    void FillCurveCombo(int combo, const std::vector<std::string>& texts, const std::string& selected,
                        int defaultIndex);
    // "Temperature" for 1, "Case" for 3, the variable's name for 1000..1019, else empty.
    static std::string AxisChoiceName(int choice, const StepSet* steps);
    // The 20-combo templates are needed when a variable above the tenth is enabled and
    // the variables do not step together.
    static bool NeedsLargePlotTemplate(const StepSet& steps, bool steppingActive);

    // --- The run selector and the axis choices -------------------------------------------
    // What the combos read: the view's runs and the analysis set-up.
    RunQuantities quantities;
    int offersAll = 0;  // performance views: the case combos offer "ALL" first
    int xCombo = 0, zCombo = 0;  // control ids of the axis combos (0: none)
    // The X expression of the curve chosen in 20545, offered first on the X combo while
    // the page's "Performance" option is off.
    std::string curveXText;
    int hasPerformanceOption = 0;
    // The analysis window whose curves Get's performance functions measure.
    CAPDraw* analysisView = nullptr;

    // The temperature combo lists the temperature of each block of runs ("ALL" first in
    // performance views) and selects the case (-66 "ALL", beyond the list the first).
    void FillTemperatureCombo(int temperatureCase);
    // The temperature combo, and for each varying stepped variable (or the Monte Carlo
    // case) its label and its combo of values, selecting the selection's cases.
    void FillCaseCombos(const CaseSelection& selection);
    // The X combo (and the Z combo with Z) list the quantities that vary, with their axis
    // choices as item data; each selects the given choice, else its previous position.
    void FillAxisChoices(int xChoice, int zChoice, bool withZ);
    // Shows and enables the case combos for the axis choices: a quantity on an axis has
    // no case to choose.
    void UpdateAxisControls(bool hideAll, bool withZ);
    // -1 when with Z both combos name the same quantity; else stores the choices and the
    // cases (a quantity on an axis gets case 0). 1 when anything changed.
    int ReadAxisChoices(CaseSelection& selection, bool withZ);
    // The cases of the combos into the selection; true when any changed.
    bool ReadCases(CaseSelection& selection);
    int ReadTemperatureCase();
    // The selection's expression into 20556 (without the page reacting to it) and back.
    void SetExpressionText(const CaseSelection& selection);
    void ReadExpressionText(CaseSelection& selection);
    // The derived page's reaction to a typed performance expression.
    virtual void ExpressionChanged() { SetModified(true); }
    // The axis choice an axis combo shows; 0 when it shows none.
    int AxisChoiceOf(int combo) const;

    void OnControlNotify(int id, platform::Notify code) override;

private:
    // The combo of a quantity that has a case: the temperature combo or a stepped one.
    int CaseComboOf(int choice) const;
    int ComboCaseValue(int combo) const;
};

}  // namespace ob7
