#include "plots/performance_window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "circuit/analysis_setup.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "foundation/messages.h"
#include "platform/dialog.h"
#include "plots/performance_curves.h"
#include "plots/plot_colour_page.h"
#include "plots/performance_functions.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

constexpr int kMsgIllegalPlotExpression = 15052;

}  // namespace

// --- Runs and their varied quantities ---------------------------------------------------

std::vector<int> RunQuantities::Varying() const {
    std::vector<int> out;
    if (!source || source->runs.runCount < 2) return out;
    auto varies = [&](int choice) {
        for (int r = 1; r < source->runs.runCount; ++r)
            if (Value(choice, r) != Value(choice, 0)) return true;
        return false;
    };
    if (varies(kAxisTemperature)) out.push_back(kAxisTemperature);
    const bool monteCarlo = setup && (setup->monteCarloFlags & kMonteCarloOn);
    bool stepping = false;
    for (int i = 0; i < kStepRecords; ++i)
        if (setup && (setup->steps[i].flags & SF_ENABLED) && varies(kAxisStepped + i)) {
            out.push_back(kAxisStepped + i);
            stepping = true;
        }
    if (monteCarlo && !stepping && varies(kAxisCase)) out.push_back(kAxisCase);
    return out;
}

double RunQuantities::Value(int choice, int run) const {
    const RunRecord& r = source->runs.records[run];
    if (choice == kAxisTemperature) return r.temperature;
    if (choice == kAxisCase) return r.caseNumber;
    if (choice >= kAxisStepped && choice < kAxisStepped + kStepVariableCount) return r.stepValues[choice - kAxisStepped];
    return 1.0;
}

std::string RunQuantities::Name(int choice) const {
    if (choice == kAxisTemperature) return "Temperature";
    if (choice == kAxisCase) return "Case";
    if (choice >= kAxisStepped && choice < kAxisStepped + kStepRecords && setup) {
        const StepRecord& s = setup->steps[choice - kAxisStepped];
        return (s.flags & SF_MODEL) && !s.texts[1].empty() ? s.texts[0] + " " + s.texts[1] : s.texts[0];
    }
    return {};
}

// --- The window -------------------------------------------------------------------------

CPMDraw::CPMDraw() {
    drawType = kDrawPerformance;
    TakeStyles(CurrentPlotStyles(kDrawPerformance));
    data.store.SetSwapFileName("graph6p.tmp");
}

CPMDraw::~CPMDraw() { ClearPlotData(); }

RunQuantities CPMDraw::Quantities() const {
    RunQuantities q;
    q.source = source ? &source->data : nullptr;
    q.setup = setup ? setup() : nullptr;
    return q;
}

PerfPlotDef CPMDraw::NewPlot(const std::string& expression) const {
    PerfPlotDef p;
    p.expression = expression;
    const std::vector<int> varying = Quantities().Varying();
    p.xChoice = varying.empty() ? kAxisTemperature : varying.front();
    const int n = static_cast<int>(plots.size());
    p.style = CurrentPlotStyles(kDrawPerformance).curves[n % kCurveStyleCount];
    // The smallest key no other plot uses.
    for (p.key = 1;; ++p.key)
        if (std::none_of(plots.begin(), plots.end(), [&](const PerfPlotDef& o) { return o.key == p.key; })) break;
    return p;
}

int CPMDraw::PreparePerformance() {
    ClearPlotData();
    data.curves.clear();
    data.storeCurves.clear();
    data.plottedCount = 0;
    const RunQuantities q = Quantities();
    const std::vector<int> varying = q.Varying();
    if (!source || !source->HasGraphs() || varying.empty() || !curves || !context) {
        Invalidate();
        return varying.empty() ? -1 : 0;
    }
    ExpressionContext* ctx = context();
    const int runCount = source->data.runs.runCount;
    // X choices that no longer vary fall back to the first that does.
    for (PerfPlotDef& p : plots)
        if (std::find(varying.begin(), varying.end(), p.xChoice) == varying.end()) p.xChoice = varying.front();
    // The families: runs that agree in every varied quantity but the plot's X make one
    // curve (of plot 0's X; every plot of the window shares the families).
    const int xChoice = plots.empty() ? varying.front() : plots.front().xChoice;
    std::map<std::vector<double>, int> familyOf;
    std::vector<int> runFamily(runCount);
    for (int r = 0; r < runCount; ++r) {
        std::vector<double> key;
        for (int choice : varying)
            if (choice != xChoice) key.push_back(q.Value(choice, r));
        runFamily[r] = familyOf.emplace(key, static_cast<int>(familyOf.size())).first->second;
    }
    // Families in the order of their first run.
    const int families = static_cast<int>(familyOf.size());
    // One graph per plot.
    for (PerfPlotDef& p : plots) {
        GraphRecord g;
        g.style = p.style;
        g.hidden = p.hidden;
        g.plotGroup = std::clamp(p.plotGroup, 1, 9);
        g.caption = p.expression;
        g.xCaption = q.Name(p.xChoice);
        g.rowIndex = -1;
        g.flags = kGraphPlotted | kGraphListed;
        g.axis[kXAxis].autoMark = g.axis[kYAxis].autoMark = kAutoScaleByRange;
        // A stepped X follows its method; a Y follows the measured curve.
        g.axis[kXAxis].linear = 1;
        if (p.xChoice >= kAxisStepped && q.setup && (q.setup->steps[p.xChoice - kAxisStepped].flags & SF_LOG))
            g.axis[kXAxis].linear = 0;
        const int measured = FindCurveOfPerfText(source->data, p.expression);
        p.error = 0;
        if (measured < 0) {
            p.error = 15055;
            if (!p.hidden) ReportMessage("PE", this, kMsgIllegalPlotExpression, p.expression.c_str());
        }
        data.curves.push_back(g);
    }
    data.plottedCount = static_cast<int>(data.curves.size());
    data.storeCurves.assign(data.curves.size(), StoreCurve{});
    if (PrepareDataColumns(data.store, data.storeCurves, data.runs, std::max(families, 1), false)) return 0;
    data.store.Reset();
    std::vector<std::unique_ptr<CompiledExpression>> compiled(plots.size());
    for (size_t m = 0; m < plots.size(); ++m) {
        if (plots[m].hidden || plots[m].error) continue;
        compiled[m] = std::make_unique<CompiledExpression>();
        InitCompiledExpression(compiled[m].get());
        if (CompileAnalysisExpression(compiled[m].get(), plots[m].expression, ctx, this)) {
            plots[m].error = 15055;
            FreeExpression(compiled[m].get());
            compiled[m].reset();
        }
    }
    const int keepRun = curves->run;
    for (int h = 0; h < families; ++h) {
        RunStartValues start;
        ob7::BeginRun(data.storeCurves, data.runs, start);
        for (size_t m = 0; m < plots.size(); ++m) {
            StoreCurve& sc = data.storeCurves[m];
            GraphRecord& g = data.curves[m];
            auto store = [&](double x, double y) {
                if (!CountStoredPoint(data.store, sc, data.runs)) return;
                data.store.SetPointValue(sc.columns[0], sc.pointCount, x);
                data.store.SetPointValue(sc.columns[1], sc.pointCount, y);
                g.axis[kXAxis].dataMin = std::min(g.axis[kXAxis].dataMin, x);
                g.axis[kXAxis].dataMax = std::max(g.axis[kXAxis].dataMax, x);
                g.axis[kYAxis].dataMin = std::min(g.axis[kYAxis].dataMin, y);
                g.axis[kYAxis].dataMax = std::max(g.axis[kYAxis].dataMax, y);
            };
            if (compiled[m])
                for (int r = 0; r < runCount; ++r) {
                    if (runFamily[r] != h) continue;
                    curves->run = r;
                    ComplexValue v{};
                    // A run where the function finds nothing has no point.
                    if (EvaluateExpression(compiled[m].get(), &v) == 0) store(q.Value(xChoice, r), v.re);
                }
            // A plot with no point at all still gets one, so that it has scales.
            if (sc.pointCount < 0) store(1e-5, 0);
        }
    }
    curves->run = keepRun;
    for (auto& e : compiled)
        if (e) FreeExpression(e.get());
    if (frame) frame->SetTitle("Performance:" + GetPlotTitle(true, true).substr(0, 360));
    if (IsCreated()) AutoScaleAfterRun(true);
    return data.plottedCount;
}

std::string CPMDraw::GetPlotTitle(bool caption, bool showRanges) {
    if (!caption && !autoTitle) return CAPDraw::GetPlotTitle(caption, showRanges);
    if (plots.empty()) return "Blank";
    return plots.front().expression + " vs " + Quantities().Name(plots.front().xChoice);
}

void CPMDraw::Properties() {
    if (Shell.runInProgress) return;
    if (ShowPerformancePlotDialog(*this, frame) == 1) PreparePerformance();
}

bool CPMFrame::Open(platform::FrameWindow& main, int analysisKind) {
    if (!CreatePlotFrame(main, view, "Performance", analysisKind)) return false;
    kind = kDrawPerformance;
    view.SetMode(17561);
    return true;
}

void CPMFrame::OnDestroy() {
    view.ClearUndoList();
    view.ClearPlotData();
    CAPFrame::OnDestroy();
}

// --- The plot dialog --------------------------------------------------------------------

namespace {

using platform::ControlKind;
using platform::Rect;

platform::DialogTemplate PerformancePlotTemplate() {
    platform::DialogTemplate t{15712, "Performance Plots", {300, 150}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Plots", Rect{8, 6, 120, 16}});
    c.push_back({ControlKind::ListBox, kPerfPlotList, "", Rect{8, 18, 292, 60}});
    c.push_back({ControlKind::PushButton, kPerfAdd, "&Add", Rect{8, 64, 58, 78}});
    c.push_back({ControlKind::PushButton, kPerfDelete, "&Delete", Rect{62, 64, 112, 78}});
    c.push_back({ControlKind::Static, 0, "Performance expression", Rect{8, 84, 120, 94}});
    c.push_back({ControlKind::Edit, kPerfExpression, "", Rect{8, 96, 292, 108}});
    c.push_back({ControlKind::Static, 0, "X Axis", Rect{8, 114, 50, 124}});
    c.push_back({ControlKind::ComboList, kPerfXAxis, "", Rect{52, 112, 160, 126}});
    c.push_back({ControlKind::Static, 0, "Plot Group", Rect{168, 114, 212, 124}});
    c.push_back({ControlKind::ComboList, kPerfPlotGroup, "", Rect{214, 112, 292, 126}});
    c.push_back({ControlKind::DefPushButton, 1, "OK", Rect{186, 132, 236, 146}});
    c.push_back({ControlKind::PushButton, 2, "Cancel", Rect{242, 132, 292, 146}});
    return t;
}

class CPerformancePlotDlg : public platform::Dialog {
public:
    explicit CPerformancePlotDlg(CPMDraw& view) : platform::Dialog(PerformancePlotTemplate()), view_(view), plots_(view.plots) {}

    bool OnInitDialog() override {
        const RunQuantities q = view_.Quantities();
        choices_ = q.Varying();
        for (int choice : choices_) AddString(kPerfXAxis, q.Name(choice));
        for (int g = 1; g <= 9; ++g) AddString(kPerfPlotGroup, std::to_string(g));
        if (plots_.empty()) plots_.push_back(view_.NewPlot(""));
        FillList(static_cast<int>(plots_.size()) - 1);
        return true;
    }
    void OnControlNotify(int id, platform::Notify code) override {
        if (filling_) return;
        if (id == kPerfPlotList && code == platform::Notify::SelChange) Show(CurSel(kPerfPlotList));
        if (id == kPerfAdd && code == platform::Notify::Clicked) {
            Read();
            PerfPlotDef p = Selected();
            std::vector<PerfPlotDef> keep = view_.plots;
            view_.plots = plots_;
            const PerfPlotDef fresh = view_.NewPlot(p.expression);
            view_.plots = keep;
            p.key = fresh.key;
            p.style = fresh.style;
            plots_.push_back(p);
            FillList(static_cast<int>(plots_.size()) - 1);
        }
        if (id == kPerfDelete && code == platform::Notify::Clicked && plots_.size() > 1) {
            const int at = CurSel(kPerfPlotList);
            plots_.erase(plots_.begin() + at);
            FillList(std::min(at, static_cast<int>(plots_.size()) - 1));
        }
        if ((id == kPerfXAxis || id == kPerfPlotGroup) && code == platform::Notify::SelChange) Read();
        if (id == kPerfExpression && code == platform::Notify::Changed) {
            Read();
            filling_ = true;
            const int at = CurSel(kPerfPlotList);
            DeleteString(kPerfPlotList, at);
            InsertString(kPerfPlotList, at, plots_[at].expression);
            SetCurSel(kPerfPlotList, at);
            filling_ = false;
        }
    }
    void OnOK() override {
        Read();
        view_.plots = plots_;
        EndDialog(1);
    }

private:
    PerfPlotDef& Selected() { return plots_[std::max(0, CurSel(kPerfPlotList))]; }
    void FillList(int select) {
        filling_ = true;
        ResetContent(kPerfPlotList);
        for (const PerfPlotDef& p : plots_) AddString(kPerfPlotList, p.expression);
        SetCurSel(kPerfPlotList, select);
        filling_ = false;
        Show(select);
        EnableItem(kPerfDelete, plots_.size() > 1);
    }
    void Show(int at) {
        if (at < 0) return;
        filling_ = true;
        const PerfPlotDef& p = plots_[at];
        SetItemText(kPerfExpression, p.expression);
        const auto x = std::find(choices_.begin(), choices_.end(), p.xChoice);
        SetCurSel(kPerfXAxis, x == choices_.end() ? 0 : static_cast<int>(x - choices_.begin()));
        SetCurSel(kPerfPlotGroup, std::clamp(p.plotGroup, 1, 9) - 1);
        filling_ = false;
    }
    // The controls into the selected plot; an X axis change goes to its whole group.
    void Read() {
        PerfPlotDef& p = Selected();
        p.expression = ItemText(kPerfExpression);
        const int x = CurSel(kPerfXAxis);
        const int group = CurSel(kPerfPlotGroup) + 1;
        if (x >= 0 && choices_[x] != p.xChoice) {
            p.xChoice = choices_[x];
            for (PerfPlotDef& o : plots_)
                if (o.plotGroup == p.plotGroup) o.xChoice = p.xChoice;
        }
        // A plot joins a group only when the group's plots run over the same X.
        if (group >= 1 && group != p.plotGroup &&
            std::all_of(plots_.begin(), plots_.end(),
                        [&](const PerfPlotDef& o) { return &o == &p || o.plotGroup != group || o.xChoice == p.xChoice; }))
            p.plotGroup = group;
        else
            SetCurSel(kPerfPlotGroup, p.plotGroup - 1);
    }

    CPMDraw& view_;
    std::vector<PerfPlotDef> plots_;
    std::vector<int> choices_;
    bool filling_ = false;
};

}  // namespace

int ShowPerformancePlotDialog(CPMDraw& view, platform::Window* parent) {
    CPerformancePlotDlg dialog(view);
    return dialog.DoModal(parent);
}

}  // namespace ob7
