#pragma once
// The characteristic plot window of the attribute dialog: a plot view in a modeless
// window beside the dialog, which simulates the part's test circuit and draws its curve.

#include "analysis/text_circuit_analysis.h"
#include "plots/analysis_window.h"
#include "schematic/attribute_dialog.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

// The window beside the attribute dialog: the plot view fills it. Each run builds the
// test circuit anew from the dialog as it stands and simulates it; the window is made
// again when the user closed it.
class CCharPlotDlg final : public CDialog2, public CharacteristicPlot {
public:
    explicit CCharPlotDlg(CAttributeDlg& owner);
    ~CCharPlotDlg() override;

    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void OnOK() override {}
    void OnCancel() override { Close(); }
    void OnClose() override { Close(); }
    void Run() override;

    CG2DDraw view;

private:
    void Close();
    void PlaceBesideOwner();

    CAttributeDlg& owner_;
    TextCircuitAnalysis circuit_;
    bool running_ = false;
};

// Gives the attribute dialogs their plot window (called at start-up).
void InstallCharacteristicPlots();

}  // namespace ob7
