#pragma once
// Auto Scale and Manual Scale: the current graph's axes follow its data and curve, or
// keep ranges typed into the Manual Scale Ranges dialog.

#include "modelfit/model_data.h"
#include "modelfit/program/graph_plot.h"
#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kCommandAutoScale = 10410, kCommandManualScale = 10411;
enum ManualScaleControl { kLowXEdit = 104, kHighXEdit = 105, kLowYEdit = 106, kHighYEdit = 107 };

// Edits the four texts of one graph's scale entry.
class ManualScaleDialog : public platform::Dialog {
public:
    explicit ManualScaleDialog(ScaleEntry& entry);
    bool OnInitDialog() override;
    void OnOK() override;      // stores the texts, ends with 1
    void OnCancel() override;  // ends with 2

private:
    ScaleEntry& entry_;
};

// Whether the texts give drawable ranges: low and high differ on both axes, and are
// above 0 on a logarithmic axis once multiplied by that axis's sign (a P-channel JFET
// shows its currents negative).
bool ValidScaleRanges(const ScaleEntry& entry, int logAxes, int signX, int signY);

// Runs the dialog for the current graph until its ranges are valid (the graph then uses
// them: 0) or the user cancels (1). Invalid ranges are reported and the dialog comes back.
int ManualScaleCommand(platform::Window& owner, MdlDocument& doc);

}  // namespace ob7::modelfit
