/*
 * Measures how far a graph's model curve lies from its data, and runs the fit over a whole file
 * that reports these errors. ComputePercentError has FitObjective evaluate the model at the data
 * points, then averages the relative differences into doc.PercentError. OptimizeAllParts makes
 * each part and graph current in turn, because both the fit and the error work on the current
 * graph, and gathers the errors into averages by graph, part and file. The evaluation passes its
 * results through shared state (ModelX, ModelY, Excluded, the mode flags), so one evaluation must
 * be read out before the next begins.
 */
#include "modelfit/percent_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/file_safety.h"
#include "modelfit/fit.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/opamp_checks.h"
#include "modelfit/powell.h"

namespace ob7::modelfit {

double ComputePercentError(MdlDocument& doc) {
    ModelDataPart& part = *doc.CurrentPart;
    const int graph = CurrentGraphOf(doc);
    const GraphInfo& g = GraphTable(part.DeviceType, graph);
    // Points past kWorkPoints take no part in the evaluation or in the mean.
    const int rows = std::min(part.PointCount[graph], kWorkPoints);
    const bool mos = part.DeviceType == kMosfet;
    // Evaluate at the data points with the part's parameters; the flags of a plot's
    // samples do not belong to these points.
    const bool plot = PlotMode, init = InitMode, fit = FitMode;
    PlotMode = InitMode = FitMode = false;
    for (int i = 0; i < rows; ++i) Excluded[i] = 0;
    LastPoint = rows - 1;
    LoadFitVector(part, graph, true, doc.FitVector);
    Recompute = true;
    // Called for what it leaves in ModelX, ModelY and Excluded; the objective it returns is not
    // used here.
    FitObjective(doc, doc.FitVector);
    PlotMode = plot, InitMode = init, FitMode = fit;

    double b = 0;
    for (int i = 0; i < rows; ++i) {
        // A MOSFET's graph 5 is judged by its own formula below, and graph 6 counts as 0 when its
        // first X is 0.
        if (mos && (graph == 5 || (graph == 6 && part.ColumnX[6][0] == 0))) break;
        if (Excluded[i]) continue;
        const double d = g.FitOnX == 1 ? part.ColumnX[graph][i] : part.ColumnY[graph][i];
        const double m = g.FitOnX == 1 ? ModelX[i] : ModelY[i];
        // A zero on one side would count as a full 100 percent however small the other value is,
        // and two zeros would divide 0 by 0. Such a point adds nothing but still counts in rows.
        if (d == 0 || m == 0) continue;
        // Dividing by the larger magnitude keeps the measure symmetric: 8 against 10 gives 0.2
        // whichever of them is the model.
        b += std::fabs(d - m) / std::max(std::fabs(d), std::fabs(m));
    }
    if (mos && graph == 4) b = 0;
    if (mos && graph == 5) {
        b = 0;
        if (rows >= 2) {
            const double x0 = part.ColumnX[5][0], y0 = part.ColumnY[5][0];
            // The error sum relative to the mean size of the first point's X and Y: with 4, 6 and
            // a sum of 0.5 this is 0.5 / 5 = 0.1, which two rows turn into 5 percent.
            b = std::fabs(GateChargeErrorSum) / ((std::fabs(y0) + std::fabs(x0)) * 0.5);
        }
    }
    double result = b == 0 || rows == 0 ? 0 : 100 * b / rows;
    // Anything below 0.05 would print as 0.0 with the report's one decimal, so it is stored as
    // exactly 0.
    if (result < 0.05) result = 0;
    doc.PercentError = result;
    return result;
}

std::string ReportPathFor(const std::string& dataFile) {
    const size_t slash = dataFile.find_last_of("/\\");
    const size_t dot = dataFile.find_last_of('.');
    // A dot counts as the start of an extension only behind the last slash: "amp.mdl" gives "amp",
    // while "data.v1/amp" is kept whole.
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? dataFile.substr(0, dot)
                                 : dataFile;
    return stem + ".opt";
}

namespace {

bool EscapeDown() { return TheFitHooks.escapeDown && TheFitHooks.escapeDown(); }

}  // namespace

int OptimizeAllParts(MdlDocument& doc, bool initialize, const std::string& dataFile) {
    const std::string reportPath = ReportPathFor(dataFile);
    int code = 0;
    // The report is opened before the document is touched, so a failure here leaves the parts and
    // the modified flag as they were.
    FILE* report = CreateRunLog(reportPath, &code);
    if (!report) return code;
    doc.Modified = true;
    std::fprintf(report, "Percent Error Analaysis For %s\n\n", dataFile.c_str());
    std::fprintf(report, "                           Graph Number\n");
    std::fprintf(report, "Part Name ");
    for (int g = 0; g < GraphSlots; ++g) std::fprintf(report, "     %2d", g);
    std::fprintf(report, "    All\n");
    EscapeDown();  // clears a press made before the run

    double columnSum[GraphSlots] = {};
    int parts = 0;
    double fileSum = 0, fileWeight = 0;
    int result = 0;
    ModelDataPart* const previous = doc.CurrentPart;
    for (ModelDataPart& part : doc.Parts) {
        SanitizeModelName(part);
        doc.CurrentPart = &part;
        const int type = part.DeviceType;
        const int keptGraph = doc.CurrentGraph[type];
        std::fprintf(report, "%-10.10s", part.Texts[0].c_str());
        if (type == kOpamp)
            CheckOpamp(doc, report);
        else if (initialize)
            ApplyInitialValues(part);
        // The part's cells wait in its line until its graphs are done: a MOSFET that starts
        // its graphs again takes back the cells and sums of its first pass.
        std::string cells;
        double partColumns[GraphSlots] = {};
        double partSum = 0, partWeight = 0;
        bool restarted = false;
        bool ended = false;
        for (int g = 0; g < GraphCount[type] && !ended; ++g) {
            doc.CurrentGraph[type] = g;
            const bool initHere = initialize && !(restarted && type == kMosfet && g == 2);
            // Three fits in a row, each going on from the parameters the last one reached; the
            // estimate comes before the first alone, or it would undo their work.
            for (int run = 0; run < 3 && !ended; ++run) {
                if (run == 0 && initHere) Initialize(doc);
                result = OptimizeGraph(doc);
                if (result != 0) ended = true;
            }
            if (TheFitHooks.redraw) TheFitHooks.redraw(doc);
            if (ended) break;
            const int rows = part.PointCount[g];
            const double percent = rows == 0 ? 0 : type == kOpamp ? 0 : ComputePercentError(doc);
            // A poor fit of graph 2 (50 percent or more) sends the MOSFET back to graph 0 once;
            // restarted keeps a second poor result from looping.
            if (type == kMosfet && g == 2 && !restarted && percent >= 50) {
                restarted = true;
                cells.clear();
                for (double& sum : partColumns) sum = 0;
                partSum = partWeight = 0;
                g = -1;  // the graphs once more from graph 0
                continue;
            }
            char cell[32];
            std::snprintf(cell, sizeof cell, rows == 0 ? "    ..." : "% 7.1f", percent);
            cells += cell;
            if (rows >= 1) {
                partColumns[g] += percent;
                // Each graph weighs by its rows less one: 5 rows at 10 percent and 3 rows at 4
                // percent average to (40 + 8) / 6 = 8. A graph with a single row gets a cell but
                // no weight.
                partSum += percent * (rows - 1);
                partWeight += rows - 1;
                doc.PercentError = percent * (rows - 1);
            }
            if (EscapeDown()) {
                doc.NeedsRedraw = true;
                result = kFitStoppedCode;
                ended = true;
            }
        }
        doc.CurrentGraph[type] = keptGraph;
        std::fputs(cells.c_str(), report);
        for (int g = 0; g < GraphSlots; ++g) columnSum[g] += partColumns[g];
        fileSum += partSum;
        fileWeight += partWeight;
        if (ended) {
            std::fprintf(report, "\n");
            break;
        }
        if (partWeight > 0)
            std::fprintf(report, "% 7.1f\n", partSum / partWeight);
        else
            std::fprintf(report, "    ...\n");
        doc.NeedsRedraw = true;
        ++parts;
    }
    std::fprintf(report, "Average   ");
    if (parts > 0)
        for (int g = 0; g < GraphSlots; ++g) std::fprintf(report, "% 7.1f", columnSum[g] / parts);
    if (fileWeight > 0) std::fprintf(report, "% 7.1f\n\n", fileSum / fileWeight);
    else std::fprintf(report, "\n\n");
    std::fclose(report);
    doc.CurrentPart = previous;
    IterationCount = 1;
    if (TheFitHooks.redraw) TheFitHooks.redraw(doc);
    return result;
}

}  // namespace ob7::modelfit
