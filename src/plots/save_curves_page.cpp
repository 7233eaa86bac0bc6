/*
 * Saves one run of one plotted curve as a named waveform and deletes waveforms from a file. For a
 * save, the list position gives the curve, the run combos give the run, and CurveWaveform copies
 * the points of that pair into a UserWaveformSave record for the writer. For a deletion, the file
 * is read as text, its waveform names are offered in a choice dialog, and the chosen ones are
 * removed one by one. OnInitDialog must have run before either action, because it fills the
 * controls and the axes_ from which Save works out the run.
 */
#include "plots/save_curves_page.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "analysis/user_source_file.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "plots/plot_view.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kWaveformFilter = 10141;  // "Waveform (*.USR)|*.usr|"
constexpr int kDeleteChoiceTemplate = 12201;

platform::DialogTemplate WaveformPageTemplate() {
    platform::DialogTemplate t{15700, "Save Curves", {260, 200}, {
        {ControlKind::Static, 100, "Curves", Rect{8, 6, 120, 16}},
        {ControlKind::ListBox, kSaveCurveList, "", Rect{8, 18, 120, 112}},
        {ControlKind::Static, 101, "Save Curve", Rect{128, 6, 252, 16}},
        {ControlKind::Static, kSaveCurveName, "", Rect{128, 18, 252, 28}},
        {ControlKind::Static, 102, "As (New Name)", Rect{128, 34, 252, 44}},
        {ControlKind::Edit, kSaveCurveNewName, "", Rect{128, 46, 252, 60}},
        {ControlKind::Static, 103, "In File", Rect{128, 66, 252, 76}},
        {ControlKind::Edit, kSaveCurveFile, "", Rect{128, 78, 252, 92}},
        {ControlKind::PushButton, kSaveCurveBrowse, "Browse...", Rect{128, 96, 180, 110}},
        {ControlKind::PushButton, kSaveCurveSave, "Save", Rect{128, 116, 180, 130}},
        {ControlKind::PushButton, kSaveCurveDelete, "Delete", Rect{186, 116, 252, 130}},
    }};
    // The run selector: two columns of five rows under the list.
    for (int i = 0; i < kSaveCurveCaseCombos; ++i) {
        // Rows 0 to 4 form the left column and 5 to 9 the right, 12 units apart: i = 7 gives x =
        // 132 and y = 138 + 24 = 162.
        const int x = i < 5 ? 8 : 132, y = 138 + 12 * (i % 5);
        // The temperature has ids of its own, so the stepped rows count from row 1: row 3 gets
        // kRunCaseLabel + 2 and kRunCaseCombo + 2.
        t.controls.push_back({ControlKind::Static, i == 0 ? kRunCaseTemperatureLabel : kRunCaseLabel + i - 1, "",
                              Rect{x, y + 2, x + 54, y + 11}});
        t.controls.push_back({ControlKind::ComboList, i == 0 ? kRunCaseTemperatureCombo : kRunCaseCombo + i - 1, "",
                              Rect{x + 56, y, x + 120, y + 11}});
    }
    return t;
}

// The names a waveform file lists, in file order; none for a file that is not one.
std::vector<std::string> WaveformNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream in(text);
    std::string line;
    // Only the part before a carriage return is compared, so both kinds of line ending pass.
    // Without one, find gives npos and substr keeps the whole line.
    if (!std::getline(in, line) || Trimmed(line.substr(0, line.find('\r'))) != "[Main]") return names;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The split is at the first equals sign, so a name may hold others: "WaveformMenu=a=b"
        // gives "a=b".
        const size_t eq = line.find('=');
        if (eq != std::string::npos && Trimmed(line.substr(0, eq)) == "WaveformMenu")
            names.push_back(Trimmed(line.substr(eq + 1)));
    }
    return names;
}

}  // namespace

// Both indexes count from 0. One out of range returns before w is touched; otherwise w is cleared
// and filled afresh.
int CurveWaveform(CAPDraw& view, int curve, int run, const std::string& label, UserWaveformSave& w) {
    PlotData& data = view.data;
    if (curve < 0 || curve >= data.plottedCount || run < 0 || run >= data.runs.runCount) return kMsgReported;
    const GraphRecord& g = data.curves[curve];
    const StoreCurve& sc = data.storeCurves[curve];
    const int kind = std::clamp(view.viewKind, 0, 2);
    w = UserWaveformSave{};
    w.label = label;
    w.mainX = UserSourceMainXName(kind, data.sweep.dcSweepName);
    w.labelX = g.xCaption;
    w.labelY = g.caption;
    // columns[7] is the store column of Y's imaginary part. When it is 0 the curve is saved as
    // plain X and Y, with xIm and yIm left empty, even if kind is 1.
    w.complex = kind == 1 && sc.columns[7] != 0;
    // The run's last point is included and pointCount caps it: a run from 101 to 200 with 150
    // points present gives 101 to 150, so 50 values. A run that starts past the cap gives empty
    // vectors and still returns 0.
    for (int i = sc.runFirst[run]; i <= std::min(sc.runLast[run], sc.pointCount); ++i) {
        w.mainXValues.push_back(data.store.GetPointValue(0, i));
        if (w.complex) {
            w.xRe.push_back(data.store.GetPointValue(sc.columns[2], i));
            w.xIm.push_back(data.store.GetPointValue(sc.columns[5], i));
            w.yRe.push_back(data.store.GetPointValue(sc.columns[6], i));
            w.yIm.push_back(data.store.GetPointValue(sc.columns[7], i));
        } else {
            w.xRe.push_back(data.X(curve, i));
            w.yRe.push_back(data.Y(curve, i));
        }
    }
    return 0;
}

CG2DWaveformPage::CG2DWaveformPage(CAPDraw& view, const std::string& circuitPath)
    : CPlotPage(WaveformPageTemplate()), view_(view), file_(circuitPath) {
    // The inherited pointer and view_ name the same plot, which the page does not own and which
    // must outlive it.
    this->view = &view;
    steppedComboCount = kSaveCurveCaseCombos;
    if (!file_.empty()) ReplaceFileExtension(file_, "USR");
}

bool CG2DWaveformPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    SetItemText(kSaveCurveFile, file_);
    // The axes come first because both calls below take them, and Save later uses the same vector
    // to turn the combos back into a run number.
    axes_ = RunCaseAxes(view_, kSaveCurveCaseCombos);
    FillRunCaseCombos(*this, axes_, kSaveCurveCaseCombos);
    ShowRunCases(*this, view_, axes_, 0);
    // The list is not sorted, so a position in it is also the curve's index, which ShowSelected
    // and Save rely on.
    for (int c = 0; c < view_.data.plottedCount; ++c) AddString(kSaveCurveList, view_.data.curves[c].caption);
    if (view_.data.plottedCount > 0) SetCurSel(kSaveCurveList, 0);
    ShowSelected();
    return true;
}

// Replaces whatever new name was typed for the curve selected before: caption "V(1)" with X
// caption "T" proposes "V(1) vs T". Without a valid selection the fields keep their text.
void CG2DWaveformPage::ShowSelected() {
    const int c = CurSel(kSaveCurveList);
    if (c < 0 || c >= view_.data.plottedCount) return;
    const GraphRecord& g = view_.data.curves[c];
    SetItemText(kSaveCurveName, g.caption);
    SetItemText(kSaveCurveNewName, g.caption + " vs " + g.xCaption);
}

void CG2DWaveformPage::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    if (id == kSaveCurveList && code == Notify::SelChange) {
        ShowSelected();
    } else if (id == kSaveCurveSave && code == Notify::Clicked) {
        Save();
    } else if (id == kSaveCurveDelete && code == Notify::Clicked) {
        Delete();
    } else if (id == kSaveCurveBrowse && code == Notify::Clicked) {
        // The extension is set before the dialog so that a USR name is proposed, and again
        // afterwards because another one can be entered there.
        std::string path = ItemText(kSaveCurveFile);
        if (!path.empty()) ReplaceFileExtension(path, "USR");
        if (FileSaveDialog(this, FirstDefaultFolder(kDataPath), path, kWaveformFilter, "", nullptr) == 1 && !path.empty()) {
            ReplaceFileExtension(path, "USR");
            SetItemText(kSaveCurveFile, path);
        }
    } else {
        CPlotPage::OnControlNotify(id, code);
    }
}

// A missing selection, file or name gives 0 with nothing written. An error from CurveWaveform is
// returned before the writer is called.
int CG2DWaveformPage::Save() {
    const int c = CurSel(kSaveCurveList);
    if (c < 0) return 0;
    std::string file = Trimmed(ItemText(kSaveCurveFile));
    const std::string name = Trimmed(ItemText(kSaveCurveNewName));
    if (file.empty() || name.empty()) return 0;
    UserWaveformSave w;
    if (int code = CurveWaveform(view_, c, ChosenRunOfCases(*this, view_, axes_), name, w)) return code;
    const int code = SaveUserSourceWaveform(file, w);
    ReplaceFileExtension(file, "USR");
    SetItemText(kSaveCurveFile, file);
    return code;
}

void CG2DWaveformPage::Delete() {
    std::string file = Trimmed(ItemText(kSaveCurveFile));
    if (file.empty()) return;
    ReplaceFileExtension(file, "USR");
    if (CheckUserSourceFileFormat(file) != 0) return;
    // Binary mode keeps the line ends as stored; WaveformNames strips the carriage returns itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ReportMessage("E", kMsgFileNotFound, file.c_str());
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::string> names = WaveformNames(text.str());
    if (names.empty()) return;
    CListChoiceDlg choice(kDeleteChoiceTemplate, this);
    choice.caption = "Delete Waveform";
    choice.items = names;
    choice.initialSelection = 0;
    if (choice.DoModal() != 1) return;
    // The lower ones first, so that the positions of the others still hold.
    std::vector<int> chosen = choice.results;
    // Sorting through reverse iterators gives descending order: 1, 4, 2 becomes 4, 2, 1.
    std::sort(chosen.rbegin(), chosen.rend());
    // An index outside the list is skipped. The first removal that fails ends the loop, and those
    // already done are not undone.
    for (int k : chosen)
        if (k >= 0 && k < static_cast<int>(names.size()) && RemoveUserSourceWaveform(file, names[k]) != 0) return;
}

}  // namespace ob7
