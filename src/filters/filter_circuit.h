#pragma once
// The finished filter as a schematic: every stage drawn from its stage template, chained
// left to right (each stage's input on the output of the one before), its component
// values rounded to the value files, and the circuit completed with a step source, the
// op-amp supplies or the terminating resistors, node labels, the title and polynomial
// texts, the models, and the AC analysis set-up. This works on circuit documents; the
// designer's window layer chooses and shows the windows.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "filters/filter_design.h"
#include "filters/filter_templates.h"

namespace ob7 {
struct CircuitDocument;
}

namespace ob7::filters {

struct FilterBuild {
    CircuitDocument* target = nullptr;  // receives the stages
    CircuitDocument* main = nullptr;    // receives the test source; the target when a circuit
    bool preview = false;               // "Show Circuit": no models, no analysis set-up
    bool saveToCurrent = false;         // drawn below what the circuit holds
    int yBase = 0;
    // The extent of a grid text in grid units (width, height), as the window draws it.
    std::function<std::pair<int, int>(const std::string&)> measure;
    // The statement of an op-amp model the libraries know (empty: none), with its lines
    // ending in CR LF.
    std::function<std::string(const std::string&)> opampStatement;
};

// 0, or 15055 after a message (a value far from its value file, a template missing).
int BuildFilterStages(CFilterDesign& design, const FilterTemplateFile& templates, FilterBuild& build, int stageCount,
                      int order);

// The description: type, response and circuit, the requirements, the impedance scale.
std::string FilterDescription(const CFilterDesign& design);

// The frequency range (high, low) of the response plot and the AC analysis, Hz.
std::pair<double, double> FrequencySweepRange(const CFilterDesign& design);

// One corner of the tolerance polygon: a frequency (Hz) and a gain (dB), or an end of the
// graph's axis instead: x 1 its left and 2 its right end, y 1 its bottom.
struct SpecVertex {
    double x = 0;
    int xEnd = 0;
    double y = 0;
    int yEnd = 0;
    bool operator==(const SpecVertex&) const = default;
};
// The region the gain must keep out of when the requirements are given by bands, closed
// (its first corner repeated at the end); empty for requirements by order and for Delay.
std::vector<SpecVertex> SpecPolygon(const CFilterDesign& design);

// The AC analysis of a generated circuit: its range, points and curves.
void SetupFilterAnalysis(const CFilterDesign& design, CircuitDocument& doc);

// Model statements of the generated circuit's text area: the step source's, the op-amp's
// and the tolerance models; an earlier generation's statements of those names are
// commented out.
void AddFilterModels(const CFilterDesign& design, CircuitDocument& main, CircuitDocument& target,
                     const std::function<std::string(const std::string&)>& opampStatement = {});

}  // namespace ob7::filters
