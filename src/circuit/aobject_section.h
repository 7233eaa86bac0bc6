#pragma once
// [AObject]: one graphic object of an analysis or plot window (lines, shapes, texts,
// tags, polygons) as the circuit file stores it. The document keeps each object as the
// entries of its section in a form of its own (7.0 keys, every colour written), so that
// the file's reader and writer and the windows that show the objects share one reading
// and one writing of the keys.

#include <cstdint>
#include <string>
#include <vector>

#include "circuit/circuit_objects.h"
#include "foundation/font_record.h"

namespace ob7 {

// The window an object belongs to: the keys written differ.
enum AObjectWindow : int { kAObjectPlot2D = 0, kAObjectPerformance = 1, kAObjectSurface = 2, kAObjectHistogram = 3 };

// The window kind of a window section header ([Transient], [AC], [DC] and [Analysis]
// are the 2-D window's); -1 for any other section.
int AObjectWindowOfSection(const std::string& header);

// The analysis a window section names (its first valid "Analysis" entry); -1 for none.
int KeptSectionAnalysis(const std::vector<std::string>& lines);

// A vertex coordinate: a value, or (state 1, 2) beyond either end of the axis.
struct AObjectVertex {
    double x = 0;
    int xState = 0;
    double y = 0;
    int yState = 0;
};

struct AObjectRecord {
    uint16_t typeWord = 0;   // kind in bits 8-11, style and tag bits below
    LineStyle style;         // colour is the pen colour
    std::string text;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double anchor = 0;       // the x or y value of a measuring tag's label
    int analysis = 1;        // analysis kind + 1
    int graph = -1, graphKey = -1;
    int graph2 = -1, graphKey2 = -1;
    FontRecord font{};
    std::vector<AObjectVertex> vertices;
    int layer = 0;
};

struct AObjectReadContext {
    int32_t version = 0x70000;
    int analysis = 0;            // the analysis of the window's section
    int defaultColour = 0;       // the window's default object colour
    int windowBackground = 15;   // files up to 5.20: the fill of a filled text
};

// Reads the entries of one section. False when the object has no kind or no valid
// analysis (such an object is never shown).
bool ReadAObject(const std::vector<std::string>& lines, const AObjectReadContext& context, AObjectRecord& object);

// The entries of an object in a version, for a window kind; a colour equal to
// `defaultColour` is left out (-1: always written). Empty when the version cannot hold
// the object (a polygon in 5.20).
std::vector<std::string> AObjectLines(const AObjectRecord& object, int32_t version, int window, int defaultColour);

// The document's own form of an object's entries: every key of every window, every
// colour.
std::vector<std::string> AObjectKeptLines(const AObjectRecord& object);
AObjectRecord AObjectFromKeptLines(const std::vector<std::string>& lines, int analysis);

// A vertex coordinate as written: "MIN", "MAX", or the number to 10 digits.
std::string FormatRangeSetting(double value, int state);
void ParseRangeSetting(const std::string& text, double& value, int& state);

}  // namespace ob7
