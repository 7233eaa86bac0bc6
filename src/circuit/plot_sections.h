#pragma once
// The circuit's plot windows as its file keeps them: one record per performance, 3-D and
// Monte Carlo window ([Performance] with its [Performance WaveForm] curves, [Graph 3D],
// [Monte Carlo]), listed per analysis. The windows are made from these records when the
// analysis opens and give them back when the circuit is saved. Entries a record does not
// know stay in it after the known key they followed, and the [Tools] and [AObject]
// sections that follow a window's section stay with its record.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "circuit/circuit_objects.h"
#include "circuit/section_entries.h"
#include "foundation/font_record.h"
#include "foundation/profile.h"

namespace ob7 {

constexpr int kAllCases = -66;  // a case selector meaning every run
constexpr int kPerfSteppingCases = 20;

// "ALL" in any case is every run; anything else an integer.
int ParseCaseValue(const std::string& text);
// Every run is "All" from 7.0 and 0 before.
std::string WriteCaseValue(int value, int32_t version);

// The performance call of a curve, 3-D window or histogram and the runs it shows.
struct PerfCallRecord {
    std::string text;       // "name(expression, condition, levels...)"
    int32_t xData = 0;      // X and Z data selectors (not in histograms)
    int32_t zData = 0;
    int32_t tempCase = 0;   // 0 none fixed; kAllCases every run
    int32_t mcCase = 0;
    int32_t steppingCase[kPerfSteppingCases] = {};
    bool operator==(const PerfCallRecord&) const = default;
};

// A performance function in the split form of files before 7.0.
struct PerfFunctionKeys {
    std::string function;   // table name
    std::string expression;
    std::string boolean;
    std::vector<std::string> args;
    bool any = false;       // some split key was read
};

// The 7.0 function text: name(expression, condition, arguments...). The condition is "1"
// (nothing excluded) when none was stored.
std::string PerfFunctionText(const PerfFunctionKeys& keys);

// What every plot window section holds.
struct PlotWindowKeys {
    std::string title;
    int32_t autoTitle = 1;
    WindowPlacement placement;          // length 0: none stored
    PrintPreviewSetting printPreview;   // its place on the analysis' print layout
    FontRecord font{};
    FontRecord objectFont{};            // the default of its graphic objects
    int32_t background = 15;            // "WinBackGround Color"
    int32_t selectColour = 12;
    int32_t selectBoxColour = 4;
    UnknownEntries unknown;
    // Read from a file: the keys (upper case) it gave, the others left as the window has
    // them. A record a window made holds every key.
    bool fromFile = false;
    std::set<std::string> given;
    bool Has(const char* key) const { return !fromFile || given.count(key) != 0; }
    // The [Tools] and [AObject] sections that follow the window's section: header, lines
    // (objects in the document's form).
    std::vector<std::pair<std::string, std::vector<std::string>>> attached;
    bool operator==(const PlotWindowKeys&) const = default;
};

// An axis of a performance curve as [Performance WaveForm] keeps it.
struct PerfCurveAxis {
    int32_t autoScale = 1;
    double min = 0, max = 0;
    double grid = 0, bold = 0;          // grid and bold steps
    std::string valueFormat, scaleFormat;
    int32_t linear = -1;                // -1: not stored
    bool operator==(const PerfCurveAxis&) const = default;
};

// One curve definition of a performance window: a [Performance WaveForm] section.
struct PerfCurveRecord {
    PerfCallRecord function;
    int32_t lineColour = 0, textColour = 0;
    int32_t lineWidth = 1;
    int32_t pattern = 0;                // line-style code
    int32_t plotNum = 0;
    int32_t aliasId = 0;
    int32_t enable = 1;
    // The curve keeps its own axis scales; without them it scales itself.
    bool axes = false;
    PerfCurveAxis axis[2];              // X, Y
    UnknownEntries unknown;
    bool operator==(const PerfCurveRecord&) const = default;
};

struct PerformanceWindowRecord : PlotWindowKeys {
    int32_t gridColour = 7;
    int32_t gridWeight = 1;
    int32_t gridPattern = 0;
    int32_t graphBackground = 15;
    int32_t trackerIntercept = 0, trackerMouse = 0, trackerCursor = 0;
    FontRecord trackerForeground{};
    int32_t trackerBackground = 0;
    int32_t baselineColour = 7;
    int32_t staticGrids = 0;
    int32_t sameYScales = 0;
    int32_t options = 0;                // the analysis' option word
    int32_t plusMark = 0;
    int32_t horizontalCursor = 0;
    std::vector<PerfCurveRecord> curves;
    bool operator==(const PerformanceWindowRecord&) const = default;
};

struct Graph3DWindowRecord : PlotWindowKeys {
    int32_t wireGridColour = 0, gridColour = 7;
    int32_t backgroundX = 15, backgroundY = 15, backgroundZ = 15;
    int32_t colour = 0;                 // the surface's colouring
    int32_t isolines = 0, axisBackground = 0, grid = 0, axes = 0, scales = 0, contour = 0, flashCursor = 0;
    int32_t patchesX = 2, patchesZ = 2;
    double xRot = 0, yRot = 0, zRot = 0;
    int32_t performance = 0;
    std::string valueFormat[3], scaleFormat[3];  // X, Y, Z
    int32_t slopeCalculation = 0;
    std::string expression;             // the plotted expression
    PerfCallRecord function;
    bool operator==(const Graph3DWindowRecord&) const = default;
};

struct MonteCarloWindowRecord : PlotWindowKeys {
    int32_t backgroundColour = 15, gridColour = 7, foreColour = 0, shadowColour = 8;
    int32_t intervals = 11;
    std::string format;
    PerfCallRecord function;
    bool operator==(const MonteCarloWindowRecord&) const = default;
};

// The plot windows of the three analyses (transient, AC, DC), each list in file order.
struct PlotWindowLists {
    std::vector<PerformanceWindowRecord> performance[3];
    std::vector<Graph3DWindowRecord> graph3D[3];
    std::vector<MonteCarloWindowRecord> monteCarlo[3];
    bool operator==(const PlotWindowLists&) const = default;
};

}  // namespace ob7
