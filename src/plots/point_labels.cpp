/*
 * Finds where a curve stands at a given X or sweep value in every run, and turns those places into
 * labels. CurveValueAtSweep is the shared step. The branch command feeds it one location and adds
 * a text object per run, while BuildPointLabels feeds it each entry of the curve's row and stores
 * the results in the curve record, from which GraphMarkers hands them on. The branch dialog passes
 * its result through the variables kept here, the points dialog through references to its caller's
 * locals. Point counts here are last indices, so loops run up to and including them and a negative
 * count means an empty curve.
 */
#include "plots/point_labels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "analysis/numeric_output.h"
#include "foundation/char_classes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "plots/data_cursors.h"
#include "plots/plot_view.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// Returned once the failure has been reported; BuildAllPointLabels stops on it.
constexpr int kMsgShown = 15055;

// Handed to the dialogs by address, so these must outlive every dialog made from them.
RememberedPosition branchesPosition, pointsPosition;
// The branch label settings are kept between uses.
int branchLocation = CLabelBranchesDlg::kAutomatic;
// Kept as typed and evaluated at each use, so an expression is worked out afresh every time.
std::string branchValueText;

// The last index of a run that can be read: a run's recorded end is held to the last stored point.
int RunLast(const PlotData& data, int curve, int run) {
    return std::min(data.storeCurves[curve].runLast[run], data.storeCurves[curve].pointCount);
}

// Strips spaces only, not tabs; BuildPointLabels turns other white space into spaces first. A text
// of nothing but spaces comes back empty.
std::string SpaceTrimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Null when the host supplies no rows or the curve's row index is outside them. The result points
// into the host's vector, so it holds only while that vector is not resized.
CurveRowRecord* RowOfCurve(CAPDraw& view, int curve) {
    std::vector<CurveRowRecord>* rows = view.propertiesHost.curveRows ? view.propertiesHost.curveRows() : nullptr;
    const int index = view.data.curves[curve].rowIndex;
    if (!rows || index < 0 || index >= static_cast<int>(rows->size())) return nullptr;
    return &(*rows)[index];
}

void MarkChanged(CAPDraw& view) {
    if (view.propertiesHost.changed) view.propertiesHost.changed();
}

// The X where the branches lie farthest apart: among the first run's points within the
// pane, the one with the largest spread of the runs' values (later points win ties).
bool AutomaticLocation(CAPDraw& view, int g, double* where) {
    PlotData& data = view.data;
    const GraphRecord& curve = data.curves[g];
    const StoreCurve& sc = data.storeCurves[g];
    // Starting below zero lets a spread of 0 qualify, so coinciding branches still get a location.
    double best = -1;
    bool found = false;
    for (int i = sc.runFirst[0]; i <= RunLast(data, g, 0); ++i) {
        // On a chart the curve's X is a real part, not the swept variable, so the search value
        // comes from the sweep in store column 0. The pane test below still uses the plotted X.
        const double xi = curve.IsRectangular() ? data.X(g, i) : data.store.GetPointValue(0, i);
        const int px = static_cast<int>(std::lround(view.ValueToPixel(g, kXAxis, data.X(g, i))));
        if (px < curve.plot.left || px > curve.plot.right) continue;
        double low = std::numeric_limits<double>::max(), high = -low;
        for (int k = 0; k < data.runs.runCount; ++k) {
            double x = 0, y = 0;
            CurveValueAtSweep(data, g, xi, sc.runFirst[k], &x, &y);
            // On a chart the runs are compared by magnitude, the distance from the chart's centre.
            const double figure = curve.IsRectangular() ? y : std::hypot(x, y);
            low = std::min(low, figure);
            high = std::max(high, figure);
        }
        // With spreads 0, 3, 3 the third point is chosen. When no point of the first run lies
        // within the pane, nothing is found and the output stays unset.
        if (high - low >= best) {
            best = high - low;
            *where = xi;
            found = true;
        }
    }
    return found;
}

// The user's X, held to the curve's stored X range (to the AC frequency limits on a chart).
double UserLocation(CAPDraw& view, int g, const std::string& text) {
    PlotData& data = view.data;
    int code = 0;
    double value = EvalNumberOrExpression(text.c_str(), &code);
    if (!data.curves[g].IsRectangular()) {
        // The sweep may run downwards, so its ends are put in order before the clamp.
        const double low = std::min(data.sweep.acStart, data.sweep.acStop), high = std::max(data.sweep.acStart, data.sweep.acStop);
        return std::clamp(value, low, high);
    }
    double low = std::numeric_limits<double>::max(), high = -low;
    for (int i = 0; i <= data.PointCount(g); ++i) {
        low = std::min(low, data.X(g, i));
        high = std::max(high, data.X(g, i));
    }
    return std::clamp(value, low, high);
}

// The two radio buttons have adjacent ids because CheckRadioButton is given the first and last id
// of the group.
platform::DialogTemplate BranchesTemplate() {
    using Dlg = CLabelBranchesDlg;
    return platform::DialogTemplate{Dlg::kTemplate, "Label Curves Branches", {236, 62}, {
        {ControlKind::RadioButton, Dlg::kAutomatic, "Automatically selected location", Rect{10, 8, 170, 18}},
        {ControlKind::RadioButton, Dlg::kUserSelected, "User selected location, X  =", Rect{10, 24, 122, 34}},
        {ControlKind::Edit, Dlg::kValueEdit, "", Rect{124, 22, 170, 34}},
        {ControlKind::DefPushButton, 1, "OK", Rect{180, 8, 228, 22}},
        {ControlKind::PushButton, 2, "Cancel", Rect{180, 26, 228, 40}},
    }};
}

// The On and Off buttons likewise need adjacent ids.
platform::DialogTemplate PointsTemplate() {
    using Dlg = CLabelPointsDlg;
    return platform::DialogTemplate{Dlg::kTemplate, "Label Points", {236, 76}, {
        {ControlKind::Static, -1, "Enter data list separated by commas.", Rect{10, 6, 170, 16}},
        {ControlKind::Edit, Dlg::kListEdit, "", Rect{10, 18, 170, 30}},
        {ControlKind::GroupBox, -1, "Status:", Rect{10, 36, 170, 66}},
        {ControlKind::RadioButton, Dlg::kOn, "On", Rect{20, 48, 70, 58}},
        {ControlKind::RadioButton, Dlg::kOff, "Off", Rect{90, 48, 140, 58}},
        {ControlKind::DefPushButton, 1, "OK", Rect{180, 8, 228, 22}},
        {ControlKind::PushButton, 2, "Cancel", Rect{180, 26, 228, 40}},
    }};
}

}  // namespace

void CurveValueAtSweep(PlotData& data, int curve, double value, int start, double* x, double* y) {
    const GraphRecord& g = data.curves[curve];
    if (g.IsRectangular()) {
        *x = value;
        CurveValueAtX(data, curve, value, start, y);
        return;
    }
    const StoreCurve& sc = data.storeCurves[curve];
    // The start index serves only to pick the run. When it belongs to none, the last run is used.
    int run = FindRunOfIndex(sc, data.runs, start);
    if (run < 0) run = std::max(data.runs.runCount - 1, 0);
    // Both ends are included: a run stored at 40 to 59 has 20 points.
    const int first = sc.runFirst[run], count = RunLast(data, curve, run) - first + 1;
    // The run is copied into plain arrays so that both parts can be looked up against the same
    // sweep values.
    std::vector<double> sweeps(std::max(count, 0)), re(sweeps.size()), im(sweeps.size());
    for (int i = 0; i < count; ++i) {
        sweeps[i] = data.store.GetPointValue(0, first + i);
        re[i] = data.X(curve, first + i);
        im[i] = data.Y(curve, first + i);
    }
    // The parts are signed: only the sweep is ever interpolated on a log scale.
    const int flags = g.axis[kXAxis].linear ? 0 : kSampleLogX;
    FindCurveValueAtX(value, sweeps.data(), re.data(), count, 0, flags, x);
    FindCurveValueAtX(value, sweeps.data(), im.data(), count, 0, flags, y);
}

int BuildPointLabels(CAPDraw& view, int c) {
    PlotData& data = view.data;
    GraphRecord& g = data.curves[c];
    // Cleared before the checks, so a curve whose labels are switched off also loses its old ones.
    g.pointLabels.clear();
    if (Shell.activeViewProbeMode || data.PointCount(c) < 0) return 0;
    const CurveRowRecord* row = RowOfCurve(view, c);
    if (!row || !row->showDataPoints) return 0;
    std::string list = row->dataPoints;
    for (char& ch : list)
        if (HasClass(ch, kCcWhite)) ch = ' ';
    try {
        size_t from = 0;
        // The last entry sets the position to one past the size, which ends the loop. For "1u,,2u"
        // the position goes 0, 3, 4, 7; the empty middle entry is skipped and two labels result.
        while (from <= list.size()) {
            size_t comma = list.find(',', from);
            if (comma == std::string::npos) comma = list.size();
            const std::string entry = SpaceTrimmed(list.substr(from, comma - from));
            from = comma + 1;
            if (entry.empty()) continue;
            int code = 0;
            const double value = EvalNumberOrExpression(entry.c_str(), &code);
            if (code) ReportMessage("E", code);
            // The label shows the entry as typed, and its points follow in run order, one per run.
            PointLabel label{entry, {}};
            for (int k = 0; k < data.runs.runCount; ++k) {
                double x = 0, y = 0;
                CurveValueAtSweep(data, c, value, data.storeCurves[c].runFirst[k], &x, &y);
                label.points.emplace_back(x, y);
            }
            g.pointLabels.push_back(std::move(label));
        }
    } catch (const std::bad_alloc&) {
        // A partly built list is dropped, so a curve has either its full set of labels or none.
        g.pointLabels.clear();
        ReportMessage("E", kMsgInsufficientMemory);
        return kMsgShown;
    }
    return 0;
}

// After a failure the curves already done keep their new labels, and the later ones keep what they
// had.
int BuildAllPointLabels(CAPDraw& view) {
    for (int c = 0; c < view.data.plottedCount; ++c)
        if (int code = BuildPointLabels(view, c)) return code;
    return 0;
}

CLabelBranchesDlg::CLabelBranchesDlg(bool chart, platform::Window* parent)
    : CDialog2(BranchesTemplate(), &branchesPosition, parent), chart_(chart) {}

bool CLabelBranchesDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    // On a chart the location is a frequency, so the button's text names F instead of X.
    if (chart_) SetItemText(kUserSelected, "User selected location, F  =");
    SetEditLimit(kValueEdit, 10);
    SetItemText(kValueEdit, branchValueText);
    // Set after the edit text, because a change notification from the edit selects the user
    // location and would override the remembered choice.
    CheckRadioButton(kAutomatic, kUserSelected, branchLocation);
    return true;
}

void CLabelBranchesDlg::OnControlNotify(int id, platform::Notify code) {
    // Typing a value implies the wish to use it, so the button follows the edit.
    if (id == kValueEdit && code == platform::Notify::Changed) CheckRadioButton(kAutomatic, kUserSelected, kUserSelected);
    CDialog2::OnControlNotify(id, code);
}

// The kept settings are written here alone, so leaving the dialog any other way keeps the earlier
// ones. RunLabelBranchesCommand reads them after the dialog closes.
void CLabelBranchesDlg::OnOK() {
    branchLocation = IsButtonChecked(kUserSelected) ? kUserSelected : kAutomatic;
    branchValueText = ItemText(kValueEdit);
    EndDialogSavePos(1);
}

// Both references are stored, so the caller's variables must live until the dialog has closed.
CLabelPointsDlg::CLabelPointsDlg(std::string& list, int& status, platform::Window* parent)
    : CDialog2(PointsTemplate(), &pointsPosition, parent), list_(list), status_(status) {}

bool CLabelPointsDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    SetItemText(kListEdit, list_);
    // As in the branches dialog, the button is set after the text so that the stored status wins
    // over a change notification.
    CheckRadioButton(kOn, kOff, status_ ? kOn : kOff);
    return true;
}

void CLabelPointsDlg::OnControlNotify(int id, platform::Notify code) {
    if (id == kListEdit && code == platform::Notify::Changed) CheckRadioButton(kOn, kOff, kOn);
    CDialog2::OnControlNotify(id, code);
}

// The caller's variables change only here; the list is stored as typed and is first parsed in
// BuildPointLabels.
void CLabelPointsDlg::OnOK() {
    list_ = ItemText(kListEdit);
    status_ = IsButtonChecked(kOn) ? 1 : 0;
    EndDialogSavePos(1);
}

void RunLabelBranchesCommand(CAPDraw& view) {
    PlotData& data = view.data;
    const int g = view.currentCurve;
    // A single run has no branches to tell apart, so at least two are needed. The point count
    // check also protects the clamp in UserLocation.
    if (g < 0 || g >= data.plottedCount || data.PointCount(g) < 0 || data.runs.runCount < 2) return;
    CLabelBranchesDlg dialog(!data.curves[g].IsRectangular(), view.IsCreated() ? &view : nullptr);
    // 1 is the id of the OK button and the value OnOK ends the dialog with.
    if (dialog.DoModal() != 1) return;
    double where = 0;
    if (branchLocation == CLabelBranchesDlg::kAutomatic) {
        view.BeginEditUndo("Label Waveform");
        if (!AutomaticLocation(view, g, &where)) return;
    } else {
        where = UserLocation(view, g, branchValueText);
    }
    for (int k = 0; k < data.runs.runCount; ++k) {
        double x = 0, y = 0;
        // The same location is used for every run, and the run's first index selects the branch to
        // read.
        CurveValueAtSweep(data, g, where, data.storeCurves[g].runFirst[k], &x, &y);
        const std::string text = view.RunCaseText(k);
        // The first run without a case text, or the first object that cannot be added, ends the
        // loop. Labels added before it stay and are painted.
        if (text.empty()) break;
        if (!view.objects.AddGraphTextObject(text, x, y, g)) break;
        MarkChanged(view);
    }
    view.RepaintAll();
}

void RunLabelDataPointsCommand(CAPDraw& view) {
    const int g = view.currentCurve;
    if (g < 0 || g >= view.data.plottedCount) return;
    CurveRowRecord* row = RowOfCurve(view, g);
    if (!row) return;
    // The dialog edits copies, so the row is untouched unless OK is chosen.
    std::string list = row->dataPoints;
    int status = row->showDataPoints;
    CLabelPointsDlg dialog(list, status, view.IsCreated() ? &view : nullptr);
    if (dialog.DoModal() != 1) return;
    row->dataPoints = list;
    row->showDataPoints = status;
    MarkChanged(view);
    // The labels are rebuilt from the row, so the row has to be updated first.
    BuildPointLabels(view, g);
    view.RepaintAll();
}

const char* LabelDataPointsMenuText(int kind) {
    // Kind 1 sweeps frequency and kind 2 an input; any other kind gets the time text.
    return kind == 1 ? "Label &Frequency Points..." : kind == 2 ? "Label &Input Sweep Points..." : "Label &Time Points...";
}

// Copies the stored labels, one marker per list entry with a point per run, without evaluating
// anything again.
std::vector<GraphMarker> CAPDraw::GraphMarkers(int graph) const {
    std::vector<GraphMarker> markers;
    for (const PointLabel& label : data.curves[graph].pointLabels) {
        GraphMarker& m = markers.emplace_back(GraphMarker{label.text, {}});
        for (auto [x, y] : label.points) m.points.push_back(CurvePoint{x, y});
    }
    return markers;
}

void CAPDraw::RegisterLabelCommands() {
    OnCommand(kCmdLabelBranches, [this](int) { RunLabelBranchesCommand(*this); });
    OnUpdate(kCmdLabelBranches, [this](platform::CommandUI& ui) {
        // Matches the handler's need for two runs. The command is also off while a run is active
        // or paused.
        ui.Enable(data.runs.runCount > 1 && HasGraphs() && !Shell.runInProgress && !Shell.runPaused);
    });
    OnCommand(kCmdLabelDataPoints, [this](int) { RunLabelDataPointsCommand(*this); });
    OnUpdate(kCmdLabelDataPoints, [this](platform::CommandUI& ui) {
        // Probe mode is excluded because BuildPointLabels makes no labels there.
        ui.Enable(drawType == kDraw2DPlot && HasGraphs() && !Shell.runInProgress && !Shell.runPaused &&
                  !Shell.activeViewProbeMode);
    });
}

}  // namespace ob7
