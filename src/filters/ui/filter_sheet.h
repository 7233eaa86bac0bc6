#pragma once
// The filter designer's windows: the modal designer sheet (Design, Implementation and
// Options pages), the modeless Plot dialog with the ideal response, the Design menu's
// commands, and the circuit windows the finished filter is drawn into.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/filter_circuit.h"
#include "filters/filter_design.h"
#include "filters/filter_templates.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/dialogs.h"

namespace ob7 {
class CCirFrame;
class GraphicObjectList;
struct CircuitDocument;
}

namespace ob7::filters {

class CFilterSheet;

// Dialog ids and the commands of the Design menu.
constexpr int kCmdActiveFilters = 16100, kCmdPassiveFilters = 16470;
constexpr int kIdPlotButton = 16130, kIdDefaultButton = 16132;

class CFilterDesignPage : public CPropertyPage2 {
public:
    explicit CFilterDesignPage(CFilterSheet& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool ApplyPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    void OnCellPress(int id, int row, int column, bool right, platform::Point at) override;

    void ShowRadios();
    void ShowFields();
    void ReadFields();
    void ShowOrders();
    void ShowGroups();
    void Recompute();
    void RecomputeGuarded();
    void FillStageList();

private:
    CFilterSheet& sheet_;
};

// The resistor, capacitor (and inductor) value files of both implementation pages.
class CFilterValuesPage : public CPropertyPage2 {
public:
    CFilterValuesPage(CFilterSheet& sheet, platform::DialogTemplate tmpl);
    void OnControlNotify(int id, platform::Notify code) override;
    void ShowValueFiles();
    virtual void Read() = 0;

protected:
    void ValueFileChanged();
    // Reads a scale or a resistance into `value`; a value that is not a positive number
    // is refused, and the edit shows the stored one again.
    void ReadPositive(int id, double& value);
    CFilterSheet& sheet_;
};

class CActiveImplementationPage : public CFilterValuesPage {
public:
    explicit CActiveImplementationPage(CFilterSheet& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool ApplyPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnCellPress(int id, int row, int column, bool right, platform::Point at) override;
    void Read() override;
    void Show();
    void FillStageList();
    void FixStageCircuits();
    void UpdateGainAdjust();
    void StageCellEdited();
    // Gives the stage (from 1) the circuit, or every stage while "Same Circuit" is on.
    void ChooseCircuit(int stage, int circuit);
};

class CPassiveImplementationPage : public CFilterValuesPage {
public:
    explicit CPassiveImplementationPage(CFilterSheet& sheet);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void Read() override;
    void Show();
};

class CFilterOptionsPage : public CPropertyPage2 {
public:
    explicit CFilterOptionsPage(CFilterSheet& sheet);
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool ApplyPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void Show();
    void Read();
    void UpdateMacroControls();
    void ApplyPlotOptions();

private:
    CFilterSheet& sheet_;
    CNumFormatGroup compFormat_, polyFormat_;
};

// The ideal response of the present design: gain, phase and group delay over the sweep,
// each quantity the Options page asks for in a graph of its own.
class CFilterPlotView {
public:
    explicit CFilterPlotView(CFilterSheet& sheet) : sheet_(sheet) {}
    // Computes the curves again from the design.
    void Recompute();
    void Draw(platform::DrawContext& dc, const platform::Rect& r) const;

    std::vector<double> frequency, gain, phase, delay;

private:
    CFilterSheet& sheet_;
};

// The modeless Plot dialog showing the view.
class CFilterPlotDialog : public CDialog2 {
public:
    explicit CFilterPlotDialog(CFilterSheet& sheet);
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    void OnSize(int width, int height) override;
    // The view computes its curves again; the dialog repaints.
    void Recompute();
    void Close();

    CFilterPlotView view;

private:
    CFilterSheet& sheet_;
};

class CFilterSheet : public CPropertySheet2, public CFilterDesign {
public:
    explicit CFilterSheet(int active);
    ~CFilterSheet() override;

    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnCancel() override;

    std::string SettingsPath() const;
    void LoadSettings();
    void SaveSettings();
    void ResetToDefaults();
    void OpenPlot();
    void ClosePlotWindow();
    // The first and second Design-page edit of the current type and mode, as typed.
    std::string AutoMacroName() const;
    // The circuits the current type and response offer (code order): those with a stage
    // template in the templates file.
    std::vector<int> AllowedCircuits() const;
    // Every stage of the current row whose circuit is not offered takes the first offered.
    void FixStageCircuits();

    FilterTemplateFile templates;

    CFilterDesignPage designPage;
    std::unique_ptr<CActiveImplementationPage> activePage;
    std::unique_ptr<CPassiveImplementationPage> passivePage;
    CFilterOptionsPage optionsPage;
    std::unique_ptr<CFilterPlotDialog> plot;
    std::string typeText;
    // The automatic macro name's two numbers as the Design page shows them.
    std::string autoNameFields[2];
};

// The sheet running now, null otherwise.
extern CFilterSheet* CurrentFilterSheet;

// Where the circuits of the designer are drawn when it makes a new window.
void SetFilterCircuitWindowMaker(std::function<CCirFrame*()> newCircuitWindow);
// Design/Active Filters... and Design/Passive Filters...: the designer runs modally; on OK
// it saves its settings and generates the filter. The sheet's result (1 OK).
int OnDesignActiveFilters();
int OnDesignPassiveFilters();

// The tolerance polygon (SpecPolygon) as a graphic object of an AC analysis window, on
// its gain graph, in colour 11.
void AddSpecPolygon(const std::vector<SpecVertex>& polygon, GraphicObjectList& objects, int gainGraph);
// A generated circuit (its document, or with none its file) keeps its tolerance polygon
// for its AC analysis window, which gets it as it opens.
void RememberSpecPolygon(const CircuitDocument* doc, const std::string& path, std::vector<SpecVertex> polygon);
void AddRememberedSpecPolygon(const CircuitDocument& doc, int analysisKind, GraphicObjectList& objects);

// Draws the finished design into circuit windows (new ones, or the current schematic),
// as the Options page says. 0 or a message code.
int BuildFilterCircuit(CFilterDesign& design, int stageCount, int order);

}  // namespace ob7::filters
