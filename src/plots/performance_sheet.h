#pragma once
// The property sheet of a performance window: the 2-D plot sheet with a Plot page that
// edits the window's performance plots (the call, the X quantity, the fixed cases, Show
// and Plot Group, Add and Delete), and its Scales and Formats, colour and tool-bar pages
// working on the plots' graphs. The pages edit working copies; Apply Now and OK give them
// to the window, which draws its plots again; Cancel puts back the plots as they were.

#include <vector>

#include "plots/performance_window.h"
#include "plots/plot_properties.h"

namespace ob7 {

class CPMPropSheet;

enum PerformanceSheetControl : int {
    kPerfPlotList = 20202, kPerfShow = 20203, kPerfPlotGroup = 20204, kPerfXAxis = 20543, kPerfExpression = 20556,
    kPerfAdd = 15715, kPerfDelete = 15716
};

class CPMPlotPage : public CG2DPlotPage {
public:
    CPMPlotPage(CPMPropSheet& sheet, bool large);
    bool OnInitDialog() override;
    bool ApplyPage() override;
    void ResetPage() override;
    void OnControlNotify(int id, platform::Notify code) override;
    std::string AutomaticTitle() override;
    void ExpressionChanged() override;
    void Refresh() override;

private:
    void ShowSelected();
    // The controls into the selected plot; the cases every plot shares follow it.
    void ReadSelected(bool xChanged);
    void Add();
    void Delete();
    CPMPropSheet& pm_;
    bool filling_ = false;
};

class CPMPropSheet : public CG2DPropSheet {
public:
    // mode 1 properties, 2 a new window (the selected plot is the last).
    CPMPropSheet(CPMDraw& view, int mode);

    CPMDraw& pmView;
    int mode;
    std::vector<PerfPlotDef> origPlots, workPlots;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The window's graphs as many as the working plots, then every page applies; the
    // plots take back their axes and styles, and the window draws them again.
    bool ApplyToWindow(bool all);
};

// Properties (mode 1) or the sheet of a new window (mode 2): 1 on OK, 2 on Cancel, 0
// when it did not open.
int RunPerformanceSheet(CPMDraw& view, int mode);

}  // namespace ob7
