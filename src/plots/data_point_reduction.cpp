/*
 * Thins the stored plot points in place and runs the two dialogs that choose the factor.
 * PromptExcessiveDataPoints and RunReduceDataPointsCommand both open a DataPointReductionDlg,
 * whose OnOK hands the factor back through the dialog or the view, and then call
 * CAPDraw::ReduceDataPoints. That packs the curves' own columns first and the shared column with
 * the run tables second, then places the cursors again. The packing code treats a curve's
 * pointCount as the index of its last point, so its loops run up to and including it.
 */
#include "plots/data_point_reduction.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "foundation/numbers.h"
#include "plots/plot_view.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;
using ReductionDlg = DataPointReductionDlg;

// ShowFactor uses a text's position in this table as its index in the combo box, so OnInitDialog
// has to add the texts in this order and before it calls ShowFactor.
constexpr const char* kFactors[] = {"1st",  "2nd",  "3rd",   "4th",   "5th",   "6th",   "7th",
                                    "8th",  "9th",  "10th",  "15th",  "20th",  "30th",  "40th",
                                    "50th", "100th", "200th", "300th", "400th", "500th", "1000th"};

RememberedPosition reducePosition, warningPosition;

platform::DialogTemplate ReduceTemplate() {
    return platform::DialogTemplate{ReductionDlg::kReduceTemplate, "Data Point Reduction", {230, 92}, {
        {ControlKind::Static, -1, "Save every", Rect{8, 10, 58, 20}},
        {ControlKind::ComboDropDown, ReductionDlg::kSaveEvery, "", Rect{60, 8, 112, 22}},
        {ControlKind::Static, -1, "data point.", Rect{116, 10, 170, 20}},
        {ControlKind::Static, -1, "Display every", Rect{8, 28, 58, 38}},
        {ControlKind::ComboDropDown, ReductionDlg::kDisplayEvery, "", Rect{60, 26, 112, 40}},
        {ControlKind::Static, -1, "data point.", Rect{116, 28, 170, 38}},
        {ControlKind::GroupBox, -1, "When", Rect{8, 46, 112, 84}},
        {ControlKind::RadioButton, ReductionDlg::kNow, "Now", Rect{16, 58, 100, 68}},
        {ControlKind::RadioButton, ReductionDlg::kRunTime, "Run Time", Rect{16, 70, 100, 80}},
        {ControlKind::DefPushButton, 1, "&OK", Rect{176, 8, 224, 22}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{176, 26, 224, 40}},
        {ControlKind::PushButton, 9, "&Help...", Rect{176, 44, 224, 58}},
    }};
}

platform::DialogTemplate WarningTemplate() {
    return platform::DialogTemplate{ReductionDlg::kWarningTemplate, "Warning...excessive number of data points!", {232, 98}, {
        {ControlKind::Static, -1,
         "Would you like to reduce the number of data points to make printing and viewing more manageable? ",
         Rect{8, 6, 172, 30}},
        {ControlKind::Static, ReductionDlg::kMessage, "", Rect{8, 34, 172, 44}},
        {ControlKind::Static, -1, "Display every", Rect{8, 52, 58, 62}},
        {ControlKind::ComboDropDown, ReductionDlg::kDisplayEvery, "", Rect{60, 50, 112, 64}},
        {ControlKind::Static, -1, "data point.", Rect{116, 52, 170, 62}},
        {ControlKind::CheckBox, ReductionDlg::kDontWarn, "Don't warn me anymore.", Rect{8, 74, 140, 84}},
        {ControlKind::DefPushButton, 1, "OK", Rect{180, 8, 226, 22}},
        {ControlKind::PushButton, 2, "Cancel", Rect{180, 26, 226, 40}},
        {ControlKind::PushButton, 9, "&Help...", Rect{180, 44, 226, 58}},
    }};
}

// The leading integer of a factor text: "20th" and "20" both give 20, no digits 0.
int ReadFactor(const std::string& text) { return std::atoi(text.substr(0, 50).c_str()); }

}  // namespace

// With n = 10 and runs 0..24 and 25..49, the indices 0, 10, 20, 24, 25, 30, 40 and 49 stay. They
// move to 0..7, pointCount becomes 7, and the second run then starts at 4 and ends at 7.
void ReducePlotPoints(PlotData& data, int n) {
    // A factor of 0 would divide by zero in the i % n tests below; 1 keeps each point.
    n = std::max(n, 1);
    const int runs = data.runs.runCount;
    int b = -1;  // the largest old point count of the curves thinned
    std::vector<char> thinned(data.CurveCount(), 0);
    for (int c = 0; c < data.CurveCount(); ++c) {
        GraphRecord& g = data.curves[c];
        StoreCurve& sc = data.storeCurves[c];
        const int last = sc.pointCount;
        // With one run, a curve whose last index is 2 or less is left as it is.
        if (g.digital || last <= 2 * runs) continue;
        std::vector<char> end(last + 1, 0);
        for (int j = 0; j < runs; ++j) {
            // The table has last + 1 entries, so run ends outside 0..last must be passed over.
            if (sc.runFirst[j] >= 0 && sc.runFirst[j] <= last) end[sc.runFirst[j]] = 1;
            if (sc.runLast[j] >= 0 && sc.runLast[j] <= last) end[sc.runLast[j]] = 1;
        }
        AxisScaleRecord& y = g.axis[kYAxis];
        // The extremes start reversed so that the first kept value sets both. A peak that is
        // thinned away no longer counts, so the Y range can shrink.
        y.dataMax = -1e200, y.dataMin = 1e200;
        int k = 0;
        // Packing in place works because k never passes i: a value is read before its place can be
        // overwritten.
        for (int i = 0; i <= last; ++i) {
            if (!end[i] && i % n != 0) continue;
            // Column 0 is shared between curves, so it waits for the second pass; packing it here
            // would thin it once per curve.
            if (sc.columns[0] != 0) data.store.SetPointValue(sc.columns[0], k, data.store.GetPointValue(sc.columns[0], i));
            // An AC curve's further values stay beside its points.
            for (int col = 2; col < 8; ++col)
                if (sc.columns[col]) data.store.SetPointValue(sc.columns[col], k, data.store.GetPointValue(sc.columns[col], i));
            const double v = data.store.GetPointValue(sc.columns[1], i);
            data.store.SetPointValue(sc.columns[1], k, v);
            ++k;
            y.dataMax = std::max(y.dataMax, v), y.dataMin = std::min(y.dataMin, v);
        }
        // k is now the number of points kept, and pointCount holds the last index, hence one less.
        sc.pointCount = k - 1;
        b = std::max(b, last);
        thinned[c] = 1;
    }
    // The shared column and the run tables of the curves thinned: their run ends move to
    // their new places, walked in index order.
    std::vector<std::tuple<int, int, int, bool>> ends;  // old index, curve, run, last end
    for (int c = 0; c < data.CurveCount(); ++c) {
        if (!thinned[c]) continue;
        for (int j = 0; j < runs; ++j) {
            ends.emplace_back(data.storeCurves[c].runFirst[j], c, j, false);
            ends.emplace_back(data.storeCurves[c].runLast[j], c, j, true);
        }
    }
    // Sorting by old index lets the walk below go through the ends once, with e moving forward
    // alone. Ends with a negative index come first and are skipped at i = 0, so they keep their
    // value.
    std::sort(ends.begin(), ends.end());
    size_t e = 0;
    int k = 0;
    for (int i = 0; i <= b; ++i) {
        bool keep = i % n == 0;
        while (e < ends.size() && std::get<0>(ends[e]) < i) ++e;
        // Several ends can share one index, such as both ends of a one-point run or the same run
        // in several curves. They all get the same new place k, and the point is stored once.
        for (; e < ends.size() && std::get<0>(ends[e]) == i; ++e) {
            auto [index, c, j, isLast] = ends[e];
            (isLast ? data.storeCurves[c].runLast[j] : data.storeCurves[c].runFirst[j]) = k;
            keep = true;
        }
        if (!keep) continue;
        data.store.SetPointValue(0, k, data.store.GetPointValue(0, i));
        ++k;
    }
}

// The cursors can be placed only after the thinning, since PlaceAllCursors reads the new run
// tables. The excessive-count prompt passes redraw as false.
void CAPDraw::ReduceDataPoints(int n, bool redraw) {
    ReducePlotPoints(data, n);
    // The cursors sat on indices that moved.
    PlaceAllCursors();
    if (redraw) RepaintAll();
}

// Returns 1 when points were thinned, otherwise 0. The total goes into the message, but the
// largest single curve decides whether to ask: two curves of 600000 points each raise no question.
int CAPDraw::PromptExcessiveDataPoints(int& warnPreference) {
    if (Shell.batchMode || Shell.demoPlaying) return 0;
    long long sum = 0;
    int most = 0;
    for (int c = 0; c < data.plottedCount; ++c) {
        if (data.curves[c].digital) continue;
        const int count = std::max(data.storeCurves[c].pointCount, 0);
        sum += count;
        most = std::max(most, count);
    }
    if (!warnPreference || most <= kExcessivePoints) return 0;
    DataPointReductionDlg dialog(DataPointReductionDlg::kWarningTemplate, *this, IsCreated() ? this : nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "There are %lld data points.", sum);
    dialog.message = text;
    // The proposal is a whole-number quotient: 3500000 points give 3, while 1500000 give 1, which
    // thins nothing if accepted unchanged.
    dialog.factor = most / kExcessivePoints;
    dialog.warnPreference = &warnPreference;
    // OnOK has stored the warning preference by now, so it holds even when the chosen factor is
    // below 2 and no thinning follows.
    if (dialog.DoModal() != 1 || dialog.factor < 2) return 0;
    ReduceDataPoints(dialog.factor, false);
    return 1;
}

DataPointReductionDlg::DataPointReductionDlg(int templateId, CAPDraw& view, platform::Window* parent)
    : CDialog2(templateId == kWarningTemplate ? WarningTemplate() : ReduceTemplate(),
               templateId == kWarningTemplate ? &warningPosition : &reducePosition, parent),
      templateId_(templateId),
      view_(view) {}

// A factor missing from the list, such as 25, is put in the box as text. ReadFactor copes with
// either form, since it reads just the leading digits.
void DataPointReductionDlg::ShowFactor(int box, int value) {
    char text[32];
    IntToOrdinal(text, value);
    const auto* known = std::find_if(std::begin(kFactors), std::end(kFactors), [&](const char* f) { return text == std::string(f); });
    if (known != std::end(kFactors)) SetCurSel(box, static_cast<int>(known - std::begin(kFactors)));
    else SetItemText(box, text);
}

bool DataPointReductionDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    for (int box : {static_cast<int>(kSaveEvery), static_cast<int>(kDisplayEvery)}) {
        // The warning template has no Save every box to fill.
        if (box == kSaveEvery && templateId_ == kWarningTemplate) continue;
        for (const char* f : kFactors) AddString(box, f);
    }
    if (templateId_ == kWarningTemplate) {
        SetItemText(kMessage, message);
        ShowFactor(kDisplayEvery, factor);
        CheckButton(kDontWarn, warnPreference && !*warnPreference ? 1 : 0);
        return true;
    }
    // The factors are kept for three kinds of analysis; view kinds outside 0..2 use the nearest
    // entry.
    const int k = std::clamp(view_.viewKind, 0, 2);
    ShowFactor(kDisplayEvery, view_.plotEveryN[k]);
    ShowFactor(kSaveEvery, view_.saveEveryN[k]);
    const bool points = view_.HasGraphs();
    // Without graphs there is nothing to thin now, so Run Time is chosen and Now is disabled.
    CheckRadioButton(kNow, kRunTime, points ? kNow : kRunTime);
    EnableItem(kNow, points);
    for (int id : {kNow, kRunTime}) OnCommand(id, [this](int) { EnableBoxes(); });
    EnableBoxes();
    return true;
}

// Save every applies to points still to be computed, so it is greyed while Now is chosen. The
// radio buttons must be set before the first call.
void DataPointReductionDlg::EnableBoxes() {
    EnableItem(kSaveEvery, !IsButtonChecked(kNow));
    // An FFT curve needs every point of the run.
    const bool fft = std::any_of(view_.data.curves.begin(), view_.data.curves.end(),
                                 [](const GraphRecord& g) { return (g.flags & kGraphFft) != 0; });
    EnableItem(kDisplayEvery, !fft);
}

// The warning passes its factor back in the dialog, even 0 for unreadable text, and its caller
// rejects anything below 2. The other template writes straight into the view's factors.
void DataPointReductionDlg::OnOK() {
    if (templateId_ == kWarningTemplate) {
        factor = ReadFactor(ItemText(kDisplayEvery));
        if (warnPreference) *warnPreference = IsButtonChecked(kDontWarn) ? 0 : 1;
    } else {
        const int k = std::clamp(view_.viewKind, 0, 2);
        // A factor that does not read keeps the old one: the thinning needs one of 1 or more.
        if (IsItemEnabled(kDisplayEvery) && ReadFactor(ItemText(kDisplayEvery)) >= 1)
            view_.plotEveryN[k] = ReadFactor(ItemText(kDisplayEvery));
        if (ReadFactor(ItemText(kSaveEvery)) >= 1) view_.saveEveryN[k] = ReadFactor(ItemText(kSaveEvery));
        reduceNow = IsButtonChecked(kNow) ? 1 : 0;
    }
    EndDialogSavePos(1);
}

// OnOK has already put the new Display every factor into the view, so the old one is saved before
// the dialog opens and restored after thinning at once. The Save every factor is not restored.
void RunReduceDataPointsCommand(CAPDraw& view) {
    if (view.viewKind < 0) return;
    const int k = std::min(view.viewKind, 2);
    const int old = view.plotEveryN[k];
    DataPointReductionDlg dialog(DataPointReductionDlg::kReduceTemplate, view, view.IsCreated() ? &view : nullptr);
    if (dialog.DoModal() != 1 || !dialog.reduceNow) return;
    view.ReduceDataPoints(view.plotEveryN[k], true);
    view.plotEveryN[k] = old;
}

}  // namespace ob7
