#pragma once
// The Run menu's fit of the current graph of the current part: Initialize (starting
// values from the Model Defaults and from a single data row) and Optimize (Powell's
// method over the graph's fitted parameters, three runs in a row), with the row sorting
// that precedes a fit.

#include <string>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

// What the fit asks of the program's windows; the program sets them, and without them
// the fit runs silently (tests, benchmarks).
struct FitHooks {
    void (*redraw)(MdlDocument& doc) = nullptr;           // the part window, at once
    bool (*escapeDown)() = nullptr;                       // Esc is down now
};
extern FitHooks TheFitHooks;

// Powell iterations of the last fit (from 1).
extern int IterationCount;

// The Model Defaults initial value of the k-th fitted parameter of a graph of the current
// part (graph -1: its current graph); VTO negated for P-type MOSFETs and JFETs.
double InitialValue(const MdlDocument& doc, int k, int graph = -1);

// Starting values of the current graph's parameters into the part.
void SetInitialEstimates(MdlDocument& doc);
// Command Initialize (nothing for an op-amp).
void Initialize(MdlDocument& doc);
// One fit of the current graph; 0, or kFitStoppedCode (15056) when Esc stopped it.
int OptimizeGraph(MdlDocument& doc);
// Command Optimize: Initialize for a direct graph, else three fits; then the model name
// is made a valid name and an op-amp's parameters are checked. The last fit's result.
int OptimizeCommand(MdlDocument& doc);

// Sorts n rows ascending by key, carrying a and b with them (Shell's method); with
// descendingWhereZ2 the pairs whose left element has z == 2 are ordered descending.
void SortRows(int n, double* key, double* a, double* b, const double* z = nullptr);
// Sorts a graph's rows before a fit.
void SortGraphRows(ModelDataPart& part, int graph);

// Replaces each character of the model name that is not a name character by "_"; true
// when anything changed.
bool SanitizeModelName(ModelDataPart& part);

}  // namespace ob7::modelfit
