/*
 * Sends an evaluation of the current part to the objective of its device type and holds the global
 * arrays and mode flags that go with it. Inputs come from the part's columns or, with PlotMode
 * set, from the work arrays; model values go into ModelX and ModelY, which the error functions
 * compare with the columns. LoadFitVector and ClampToLimits both use the graph's FitList to match
 * vector positions with parameters. As the state is global, the modes must be set before an
 * evaluation, and two evaluations must not overlap.
 */
#include "modelfit/model_eval.h"

#include <algorithm>
#include <cmath>

#include "modelfit/model_defaults.h"
#include "modelfit/model_math.h"

namespace ob7::modelfit {

// Slightly longer than MaxPointCount (1004 against 1001), so each row of a full graph has a slot.
double WorkX[kWorkPoints], WorkY[kWorkPoints], WorkZ[kWorkPoints];
double ModelX[kWorkPoints], ModelY[kWorkPoints];
int Excluded[kWorkPoints];
int LastPoint = 0;
bool PlotMode = false;
bool InitMode = false;
bool FitMode = false;
bool Recompute = false;
int PairLast = -1;
bool ForceTableRebuild = false;

double FitObjective(MdlDocument& doc, double* p) {
    if (!doc.CurrentPart) return 0;
    const int type = doc.CurrentPart->DeviceType;
    // The core is exempt and enters its objective with the LastPoint left by earlier work.
    if (InitMode && type != kCore) LastPoint = 0;
    switch (type) {
        case kDiode: return DiodeObjective(doc, p);
        case kBjt: return BjtObjective(doc, p);
        case kMosfet: return MosfetObjective(doc, p);
        case kJfet: return JfetObjective(doc, p);
        case kOpamp: return OpampObjective(doc, p);
        case kCore: return CoreObjective(doc, p);
        default: return 0;
    }
}

double PointError(const ModelDataPart& part, bool onY, int i, int graph) {
    // A point without data gives error 0 and so adds nothing to a sum of squares; the last test
    // keeps i inside ModelX and ModelY.
    if (i < 0 || i >= part.PointCount[graph] || i >= kWorkPoints) return 0;
    return onY ? part.ColumnY[graph][i] - ModelY[i] : part.ColumnX[graph][i] - ModelX[i];
}

// The positions are fixed numbers counted from 1, so they must be kept in step with the FitList
// order in the graph table.
void ZeroTinyResistances(int deviceType, int graph, double* p) {
    // Fit-vector positions of the series resistances of each graph.
    switch (deviceType) {
        case kDiode:
        case kJfet:
            if (graph == 0) ZeroIfTiny(p[3]);
            break;
        case kBjt:
            if (graph == 0) ZeroIfTiny(p[1]);
            if (graph == 3) ZeroIfTiny(p[1]), ZeroIfTiny(p[2]);
            break;
        case kMosfet:
            if (graph == 0) ZeroIfTiny(p[2]);
            if (graph == 1 || graph == 6) ZeroIfTiny(p[1]);
            if (graph == 2) ZeroIfTiny(p[4]), ZeroIfTiny(p[5]);
            break;
        default: break;
    }
}

void LoadFitVector(ModelDataPart& part, int graph, bool toVector, double* p) {
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    // Matters when copying back: a fitted resistance of 0.0005 is stored as 0, while 0.002 is
    // kept. In the other direction the listed positions are overwritten below anyway.
    ZeroTinyResistances(part.DeviceType, graph, p);
    for (int k = 0; k < MaxFitList && g.FitList[k] != -1; ++k) {
        const int index = g.FitList[k];
        // Skipping an index outside Params does not shift the others, because list slot k belongs
        // to p[k + 1] in any case.
        if (index < 0 || index >= static_cast<int>(part.Params.size())) continue;
        if (toVector)
            p[k + 1] = part.Params[index];
        else
            part.Params[index] = p[k + 1];
    }
}

bool ClampToLimits(int deviceType, int graph, double* p) {
    const GraphInfo& g = GraphTable(deviceType, graph);
    const auto& defaults = ModelDefaults[deviceType];
    bool changed = false;
    // Stops at FitCount as well as at -1, whereas LoadFitVector goes by the -1 alone.
    for (int k = 1; k <= MaxFitList && g.FitList[k - 1] != -1 && k <= g.FitCount; ++k) {
        const int index = g.FitList[k - 1];
        if (index < 0 || index >= static_cast<int>(defaults.size()) || defaults[index].NoLimit) continue;
        // Diode N has the range 0.5 to 2.5, so a trial value of 3 becomes 2.5 and the function
        // returns true.
        if (p[k] < defaults[index].Minimum) {
            p[k] = defaults[index].Minimum;
            changed = true;
        } else if (p[k] > defaults[index].Maximum) {
            p[k] = defaults[index].Maximum;
            changed = true;
        }
    }
    return changed;
}

namespace {
double Input(const std::vector<double>* columns, const double* work, const ModelDataPart& part, int graph, int i,
             double beyond) {
    // While plotting, the part's row count plays no role; only the size of the work arrays limits
    // i.
    if (PlotMode) return i >= 0 && i < kWorkPoints ? work[i] : beyond;
    // Both tests are needed: an empty graph still has one column element that is not data, and
    // ColumnZ can be empty although the graph has rows.
    if (i < 0 || i >= part.PointCount[graph] || i >= static_cast<int>(columns[graph].size())) return beyond;
    return columns[graph][i];
}
}  // namespace

double InputX(const ModelDataPart& part, int graph, int i, double beyond) {
    return Input(part.ColumnX, WorkX, part, graph, i, beyond);
}
double InputY(const ModelDataPart& part, int graph, int i, double beyond) {
    return Input(part.ColumnY, WorkY, part, graph, i, beyond);
}
double InputZ(const ModelDataPart& part, int graph, int i, double beyond) {
    return Input(part.ColumnZ, WorkZ, part, graph, i, beyond);
}

void StoreModelX(int i, double v) {
    ModelX[i] = v;
    // After this, InputX for the same point returns the model value while plotting. The index is
    // not checked, so callers must stay within the limit EvaluationLast gives.
    if (PlotMode) WorkX[i] = v;
}
void StoreModelY(int i, double v) {
    ModelY[i] = v;
    if (PlotMode) WorkY[i] = v;
}

int EvaluationLast(int last) { return std::min(last, kWorkPoints - 1); }

bool ClampedWhileFitting(const ModelDataPart& part, int graph, double* p) {
    // Outside FitMode the clamp is not even called, so p stays untouched.
    return FitMode && ClampToLimits(part.DeviceType, graph, p);
}

double RootMeanSquareError(const ModelDataPart& part, int graph, int last) {
    const bool onY = GraphTable(part.DeviceType, graph).FitOnX != 1;
    double sum = 0;
    for (int i = 0; i <= last; ++i) {
        const double e = PointError(part, onY, i, graph);
        sum += e * e;
    }
    // Divides by the number of points, including those without data. Errors 3 and 4 with last = 1
    // give sqrt(25 / 2), about 3.54; last = -1 divides by 1 and gives 0.
    return std::sqrt(sum / (last + 1 > 0 ? last + 1 : 1));
}

int ParamIndex(const ModelDataPart& part, const char* name) { return FindParam(ModelKind(part), name); }

}  // namespace ob7::modelfit
