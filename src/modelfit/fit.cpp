/*
 * Turns a menu command into changed model parameters of the current part. Both commands load the
 * graph's parameters into doc.FitVector, let FitObjective compute the curve and write the vector
 * back; Initialize evaluates once in InitMode, while a fit sorts the rows and hands the vector to
 * Powell's method through GraphProblem. The objective functions are steered by shared globals such
 * as Recompute, InitMode, FitMode, LastPoint and PairLast, so code that calls FitObjective has to
 * set the modes before and clear them after.
 */
#include "modelfit/fit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_settings.h"
#include "modelfit/opamp_checks.h"
#include "modelfit/percent_error.h"
#include "modelfit/powell.h"

namespace ob7::modelfit {

FitHooks TheFitHooks;
int IterationCount = 1;

// k counts from 0 while the fit vector counts from 1, so the result belongs in p[k + 1]. An unused
// list slot gives 0.
double InitialValue(const MdlDocument& doc, int k, int graph) {
    const ModelDataPart& part = *doc.CurrentPart;
    if (graph < 0) graph = doc.CurrentGraph[part.DeviceType];
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    if (k < 0 || k >= MaxFitList || g.FitList[k] < 0) return 0;
    const auto& defaults = ModelDefaults[part.DeviceType];
    const int index = g.FitList[k];
    if (index >= static_cast<int>(defaults.size())) return 0;
    double v = defaults[index].Initial;
    // A P-channel MOSFET's threshold is negative; a JFET's VTO is negative for both
    // channel types, as the transfer curve takes it (the sign of the P channel is in the
    // table's signs).
    const bool pType = part.Polarity != kNType;
    // The pairs (0, 4) and (2, 1) are the places of VTO in the MOSFET rows of kGraphRows;
    // reordering those names means changing them here.
    if (pType && part.DeviceType == kMosfet && ((graph == 0 && k == 4) || (graph == 2 && k == 1))) v = -v;
    return v;
}

void SetInitialEstimates(MdlDocument& doc) {
    ModelDataPart& part = *doc.CurrentPart;
    const int graph = CurrentGraphOf(doc);
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    double* p = doc.FitVector;
    LoadFitVector(part, graph, true, p);
    for (int k = 0; k < MaxFitList && g.FitList[k] != -1; ++k) {
        // A core's area, path and gap keep the part's values unless they are 0.
        if (part.DeviceType == kCore && k >= 5 && p[k + 1] != 0) continue;
        p[k + 1] = InitialValue(doc, k, graph);
    }
    // The curves also read parameters from the part itself, so the defaults must be stored before
    // the evaluation. In InitMode that evaluation may replace them in p by estimates from a single
    // row, hence the second store after it.
    LoadFitVector(part, graph, false, p);
    Recompute = true;
    InitMode = true;
    FitObjective(doc, p);
    InitMode = false;
    LoadFitVector(part, graph, false, p);
}

void Initialize(MdlDocument& doc) {
    if (!doc.CurrentPart || doc.CurrentPart->DeviceType == kOpamp) return;
    SetInitialEstimates(doc);
    if (TheFitHooks.redraw) TheFitHooks.redraw(doc);
}

// --- Sorting ---------------------------------------------------------------------------

void SortRows(int n, double* key, double* a, double* b, const double* z) {
    // The gap starts from the power of two at or above n and shrinks to (gap - 1) / 2: 10 rows
    // give 16, then passes at 7, 3 and 1. Each gap is repeated until nothing swaps; the strict
    // comparisons leave equal keys alone, without which the repeats would never end.
    int gap = 1;
    while (gap < n) gap *= 2;
    const auto outOfOrder = [&](int i, int j) {
        if (z && z[i] == 2) return key[i] < key[j];
        return key[i] > key[j];
    };
    while (gap > 1) {
        // Two rows would give a gap of 0 and stay unsorted: the last pass is always 1.
        gap = std::max(1, (gap - 1) / 2);
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (int i = 0; i + gap < n; ++i)
                if (outOfOrder(i, i + gap)) {
                    std::swap(key[i], key[i + gap]);
                    if (a) std::swap(a[i], a[i + gap]);
                    if (b) std::swap(b[i], b[i + gap]);
                    swapped = true;
                }
        }
    }
}

void SortGraphRows(ModelDataPart& part, int graph) {
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    const int n = part.PointCount[graph];
    if (n <= 1) return;
    double* x = part.ColumnX[graph].data();
    double* y = part.ColumnY[graph].data();
    double* z = part.ColumnZ[graph].size() >= static_cast<size_t>(n) ? part.ColumnZ[graph].data() : nullptr;
    if (g.FitOnX == 0 && g.DirectGraph == 1) return;
    if (g.FitOnX == 0 && g.GraphKind == kGraphXYZ && z) {
        // Equal Z values must be adjacent before the runs can be found, so the whole graph is
        // sorted by Z first, with X and Y carried along.
        SortRows(n, z, x, y);
        // Each run of equal Z by X; a core's descending branch (region 2) by falling X.
        const bool core = part.DeviceType == kCore;
        for (int start = 0; start < n;) {
            int end = start + 1;
            while (end < n && z[end] == z[start]) ++end;
            SortRows(end - start, x + start, y + start, z + start, core ? z + start : nullptr);
            start = end;
        }
        return;
    }
    SortRows(n, x, y, z);
}

// --- Optimize ----------------------------------------------------------------------------

namespace {

// The current graph of a document as the minimizer's problem.
class GraphProblem : public FitProblem {
public:
    explicit GraphProblem(MdlDocument& doc) : doc_(doc) {}
    double Evaluate(double* p) override {
        Recompute = true;
        return FitObjective(doc_, p);
    }
    double PercentErrorAfterIteration(const double* p) override {
        (void)p;
        // The percent error is taken for this graph alone, so PairLast is switched off and then
        // put back. p can go unread because FitPass gives Powell doc.FitVector itself to work on.
        const int kept = PairLast;
        PairLast = -1;
        LoadFitVector(*doc_.CurrentPart, CurrentGraphOf(doc_), false, doc_.FitVector);
        if (TheFitHooks.redraw) TheFitHooks.redraw(doc_);
        ComputePercentError(doc_);
        PairLast = kept;
        return doc_.PercentError;
    }
    bool StopRequested() override { return TheFitHooks.escapeDown && TheFitHooks.escapeDown(); }

private:
    MdlDocument& doc_;
};

int FitPass(MdlDocument& doc) {
    ModelDataPart& part = *doc.CurrentPart;
    const int graph = CurrentGraphOf(doc);
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    const int n = std::min(g.FitCount, kMaxFitParams);
    if (part.PointCount[graph] == 0 || n <= 0) return 0;
    if (part.DeviceType == kMosfet && graph == 6 && part.ColumnX[6][0] == 0) return 0;
    std::unique_ptr<DirectionSet> xi(new (std::nothrow) DirectionSet);
    if (!xi) {
        ReportMessage("E", kMsgInsufficientMemory);
        return 0;
    }
    for (int i = 0; i <= kFitVectorSize; ++i)
        for (int j = 0; j <= kFitVectorSize; ++j) (*xi)[i][j] = 0;
    // The starting directions lie along the axes, each as long as the parameter's default, so
    // parameters of very different size get first directions in proportion.
    for (int k = 1; k <= n; ++k) (*xi)[k][k] = InitialValue(doc, k - 1, graph);
    double* p = doc.FitVector;
    LoadFitVector(part, graph, true, p);
    for (int k = 1; k <= n; ++k)
        if (p[k] == 0) p[k] = InitialValue(doc, k - 1, graph);
    LastPoint = std::min(part.PointCount[graph], kWorkPoints) - 1;
    PairLast = -1;
    // FitMode must cover the Powell call alone; a return placed between the two assignments would
    // leave it on for later evaluations.
    FitMode = true;
    GraphProblem problem(doc);
    const FitTolerances tolerances{TOL, PERCENTTOL, RELPERCENTTOL};
    const int result = Powell(problem, p, *xi, n, tolerances, IterationCount);
    FitMode = false;
    LoadFitVector(part, graph, false, p);
    if (TheFitHooks.redraw) TheFitHooks.redraw(doc);
    return result;
}

}  // namespace

int OptimizeGraph(MdlDocument& doc) {
    if (!doc.CurrentPart || doc.CurrentPart->DeviceType == kOpamp) return 0;
    ModelDataPart& part = *doc.CurrentPart;
    const int graph = CurrentGraphOf(doc);
    ShowStatus(("Optimize " + part.Texts[0] + " " + GraphTable(part.DeviceType, graph).title).c_str());
    SortGraphRows(part, graph);
    Recompute = true;
    // Each pass reloads the vector from the part, where the one before stored its result, so a
    // repeat carries on instead of starting over. A nonzero result ends the repeats, here and in
    // OptimizeCommand.
    int result = FitPass(doc);
    // The capacitance graph 5 (BJT Cib, MOSFET gate charge) takes a second pass.
    if (result == 0 && graph == 5) result = FitPass(doc);
    return result;
}

int OptimizeCommand(MdlDocument& doc) {
    if (!doc.CurrentPart) return 0;
    doc.Modified = true;
    ModelDataPart& part = *doc.CurrentPart;
    int result = 0;
    if (GraphTable(part.DeviceType, CurrentGraphOf(doc)).DirectGraph == 1) {
        Initialize(doc);
    } else {
        IterationCount = 1;
        for (int run = 0; run < 3 && result == 0; ++run) result = OptimizeGraph(doc);
    }
    SanitizeModelName(part);
    ShowStatus("");
    CheckOpamp(doc, nullptr);
    doc.NeedsRedraw = true;
    if (TheFitHooks.redraw) TheFitHooks.redraw(doc);
    return result;
}

bool SanitizeModelName(ModelDataPart& part) {
    bool changed = false;
    for (char& c : part.Texts[0]) {
        const unsigned char u = static_cast<unsigned char>(c);
        // strchr also finds the terminating zero, so c == 0 needs its own test, or an embedded
        // zero would pass as a name character. "2N 3904(A)" becomes "2N_3904_A_".
        if (!(std::isalnum(u) || std::strchr("$%*+-/_", c) != nullptr) || c == 0) {
            c = '_';
            changed = true;
        }
    }
    return changed;
}

}  // namespace ob7::modelfit
