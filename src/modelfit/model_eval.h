#pragma once
// Evaluation of a part's model curves: the one working state shared by the fit, the plot
// and the percent error, the objective the fit minimizes, and the exchange between the
// fit vector and the part's parameters. The device sections live in *_objective.cpp.

#include "modelfit/model_data.h"

namespace ob7::modelfit {

inline constexpr int kWorkPoints = 1004;

// Inputs while plotting (the sampled curve) and the model value of each point.
extern double WorkX[kWorkPoints], WorkY[kWorkPoints], WorkZ[kWorkPoints];
extern double ModelX[kWorkPoints], ModelY[kWorkPoints];
// 1 where the model has no value (not drawn, not counted in the percent error).
extern int Excluded[kWorkPoints];
extern int LastPoint;        // last point evaluated
extern bool PlotMode;        // inputs from the work arrays, model copied back into them
extern bool InitMode;        // single-row graphs put their estimates into the fit vector
extern bool FitMode;         // every evaluation first clamps the fit vector to its limits
extern bool Recompute;       // parameters changed: tables that depend on them are rebuilt
extern int PairLast;         // last point of a paired graph, -1 for none
extern bool ForceTableRebuild;
// The signed sum of the two charge errors of the last gate-charge evaluation.
extern double GateChargeErrorSum;

// The current part and its current graph.
inline ModelDataPart& CurrentPartOf(MdlDocument& doc) { return *doc.CurrentPart; }
inline int CurrentGraphOf(const MdlDocument& doc) { return doc.CurrentGraph[doc.CurrentPart->DeviceType]; }

// The value the fit minimizes for the current graph at p[1..n].
double FitObjective(MdlDocument& doc, double* p);
double DiodeObjective(MdlDocument& doc, double* p);
double JfetObjective(MdlDocument& doc, double* p);
double CoreObjective(MdlDocument& doc, double* p);
double OpampObjective(MdlDocument& doc, double* p);
double BjtObjective(MdlDocument& doc, double* p);
double MosfetObjective(MdlDocument& doc, double* p);

// Data minus model of point i (on Y or on X); 0 beyond the graph's rows.
double PointError(const ModelDataPart& part, bool onY, int i, int graph);

// Copies the graph's fitted parameters from Params into p[1..] (toVector) or back; small
// series resistances of the vector become 0 first.
void LoadFitVector(ModelDataPart& part, int graph, bool toVector, double* p);
// The series-resistance entries of a graph's vector set to 0 when |value| <= 0.001.
void ZeroTinyResistances(int deviceType, int graph, double* p);

// Moves p[1..FitCount] into the Model Defaults limits of the graph's parameters; true
// when anything moved.
bool ClampToLimits(int deviceType, int graph, double* p);

// The input of point i: the graph's column while fitting (`beyond` past its rows), the
// work array while plotting.
double InputX(const ModelDataPart& part, int graph, int i, double beyond = 0);
double InputY(const ModelDataPart& part, int graph, int i, double beyond = 0);
double InputZ(const ModelDataPart& part, int graph, int i, double beyond = 0);
// Stores the model value of point i on X or Y (and into the work array while plotting).
void StoreModelX(int i, double v);
void StoreModelY(int i, double v);
// The last point to evaluate, within the work arrays.
int EvaluationLast(int last);
// Clamps the vector while fitting; true when the evaluation must return 1e30.
bool ClampedWhileFitting(const ModelDataPart& part, int graph, double* p);
// Root mean square of the point errors of points 0..last.
double RootMeanSquareError(const ModelDataPart& part, int graph, int last);

// A part's parameter by name (its kind's table); the index or -1.
int ParamIndex(const ModelDataPart& part, const char* name);

}  // namespace ob7::modelfit
