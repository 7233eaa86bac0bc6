#pragma once
// Data point reduction: a long run can store millions of points per curve. The analysis
// plot keeps per analysis two factors the next run applies (store and draw only every
// N-th output point), and can thin the points already stored so that every N-th index of
// the store and both ends of every run remain. The Data Point Reduction dialog sets the
// factors or thins at once; the end of a run whose curves exceed a million points offers
// the thinning.

#include <string>

#include "plots/graph_record.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CAPDraw;

enum : int { kCmdReduceDataPoints = 18700, kExcessivePoints = 1000000 };

// Keeps, of every analog curve with more than two points a run, the indices divisible by
// n and the first and last of each run, packed to the front of all its columns; the
// shared column 0 and the run tables follow. The curves' Y extremes are taken anew.
void ReducePlotPoints(PlotData& data, int n);

class DataPointReductionDlg : public CDialog2 {
public:
    static constexpr int kReduceTemplate = 18700, kWarningTemplate = 162;
    static constexpr int kSaveEvery = 18701, kDisplayEvery = 18702, kNow = 18703, kRunTime = 18704, kMessage = 802,
                         kDontWarn = 112;
    // The factors of the view's analysis (template 18700), or the warning of an excessive
    // count with its factor and the warning preference (template 162).
    DataPointReductionDlg(int templateId, CAPDraw& view, platform::Window* parent = nullptr);

    int reduceNow = 0;
    int factor = 0;           // the warning's Display-every factor
    std::string message;      // the warning's line with the count
    int* warnPreference = nullptr;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    void EnableBoxes();
    void ShowFactor(int box, int value);
    int templateId_;
    CAPDraw& view_;
};

// The dialog's command on the view: "Now" thins the stored points by the Display-every
// factor (which then goes back to its old value), "Run Time" keeps both factors for the
// next run.
void RunReduceDataPointsCommand(CAPDraw& view);

}  // namespace ob7
