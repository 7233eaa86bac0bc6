#pragma once
// Branch and data point labels of the 2-D analysis views. Label Branches puts a text
// object naming each run's case (temperature, stepped values, Monte Carlo case) on every
// branch of the current curve, at one X shared by all branches. Label Data Points keeps
// in the curve's row a list of X values (a time, a frequency, a sweep value each); after
// every run each branch shows a marker there with the list entry as its text.

#include <string>

#include "plots/graph_record.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CAPDraw;

enum PointLabelCommand : int { kCmdLabelBranches = 18687, kCmdLabelDataPoints = 40021 };

// The curve's point at a value of its X variable within the run that holds index start:
// on rectangular axes X is the value and Y the curve there; on polar and Smith charts the
// value is a sweep value (a frequency) and X, Y are the curve's real and imaginary parts
// there.
void CurveValueAtSweep(PlotData& data, int curve, double value, int start, double* x, double* y);

// The curve's point labels from its row (none in probe mode or with the row's status
// off). 0, or 15055 after the report of a failure.
int BuildPointLabels(CAPDraw& view, int curve);
// Every plotted curve in order, stopping at the first failure.
int BuildAllPointLabels(CAPDraw& view);

// "Label Curves Branches": automatic or user-selected X.
class CLabelBranchesDlg : public CDialog2 {
public:
    static constexpr int kTemplate = 156, kAutomatic = 1227, kUserSelected = 1228, kValueEdit = 1229;
    // chart: the curve is polar or Smith, whose location is a frequency.
    CLabelBranchesDlg(bool chart, platform::Window* parent);
    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnOK() override;

private:
    bool chart_;
};

// "Label Points": the list of X values and the status.
class CLabelPointsDlg : public CDialog2 {
public:
    static constexpr int kTemplate = 207, kListEdit = 1327, kOn = 1329, kOff = 1330;
    CLabelPointsDlg(std::string& list, int& status, platform::Window* parent);
    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnOK() override;

private:
    std::string& list_;
    int& status_;
};

// The commands' handlers on a view.
void RunLabelBranchesCommand(CAPDraw& view);
void RunLabelDataPointsCommand(CAPDraw& view);
// The menu text of Label Data Points in an analysis.
const char* LabelDataPointsMenuText(int analysisKind);

}  // namespace ob7
