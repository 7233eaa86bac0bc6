#pragma once
// The quick Analysis Limits dialog of a characteristic plot: the few limit texts of its
// analysis (time range and step, frequency range and points, the swept range, the
// temperature) edited in place, with Plot to run again with them and Default to go back
// to the plot's own limits.

#include "circuit/analysis_setup.h"
#include "ui/framework/dialogs.h"

#include <functional>

namespace ob7 {

class QuickLimitsDlg final : public CDialog2 {
public:
    static constexpr int kFirstField = 17131, kPlot = 1071, kDefault = 1073, kClose = 8;

    // kind: 0 transient, 1 AC, anything else DC. setup holds the texts the fields show;
    // plot runs the plot again with them, useDefaults marks the plot to take its default
    // limits on that run.
    QuickLimitsDlg(int kind, AnalysisSetup& setup, std::function<void()> plot, std::function<void()> useDefaults,
                   platform::Window* parent);

    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // The fields shown again from the texts (after a run).
    void Refresh();
    // The Plot button is greyed while a run draws.
    void EnablePlot(bool enabled);

private:
    int kind_;
    AnalysisSetup& setup_;
    std::function<void()> plot_, useDefaults_;
};

}  // namespace ob7
