/*
 * Converts graphic objects between key=value section lines and AObjectRecord, in both directions.
 * Reading gathers the entries into a fresh record, then settles what depends on several of them:
 * missing second-graph values and the border and fill bits of older files. Writing picks its keys
 * by object kind, file version and window, and puts the kind ahead of the positions, because the
 * reader needs it to interpret them. The document's kept form goes through the same two routines.
 * Analyses count from 0 in arguments and section lookups, but from 1 in the record.
 */
#include "circuit/aobject_section.h"

#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"
#include "circuit/file_values.h"
#include "circuit/object_style_keys.h"
#include "foundation/numbers.h"
#include "foundation/profile.h"

#include <algorithm>
#include <cmath>

namespace ob7 {

using namespace file_values;

namespace {

constexpr int kMeasureV = 0x800, kTag = 0x900, kMeasureH = 0xa00, kPoly = 0xc00, kText = 0xf00;
const char* const kAnalysisNames[3] = {"Transient", "AC", "DC"};

bool IsMeasure(int kind)
{
    return kind == kMeasureV || kind == kMeasureH;
}

bool HasFont(int kind)
{
    return IsMeasure(kind) || kind == kTag || kind == kText;
}

// A font as read: control characters are no part of a face name.
FontRecord FontFromText(std::string value)
{
    // Compared as unsigned so that bytes from 0x80 up, negative where char is signed, survive in
    // non-ASCII face names.
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                value.end());
    FontRecord font{};
    ParseFont(value.c_str(), font);
    return font;
}

}  // namespace

int AObjectWindowOfSection(const std::string& header)
{
    for (const char* name : {"Transient", "AC", "DC", "Analysis"})
        if (EqualNoCase(header, name))
            return kAObjectPlot2D;
    if (EqualNoCase(header, "Performance"))
        return kAObjectPerformance;
    if (EqualNoCase(header, "Graph 3D"))
        return kAObjectSurface;
    if (EqualNoCase(header, "Monte Carlo"))
        return kAObjectHistogram;
    return -1;
}

int KeptSectionAnalysis(const std::vector<std::string>& lines)
{
    // An Analysis entry with an unknown name does not end the search; a later valid one still
    // counts. The result is zero-based, so "AC" gives 1.
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !EqualNoCase(Trim(line.substr(0, eq)), "Analysis"))
            continue;
        for (int a = 0; a < 3; ++a)
            if (EqualNoCase(Trim(line.substr(eq + 1)), kAnalysisNames[a]))
                return a;
    }
    return -1;
}

std::string FormatRangeSetting(double value, int state)
{
    if (state == 1)
        return "MIN";
    if (state == 2)
        return "MAX";
    return FormatNumberText(value, 10, 'G', 0);
}

// Reverse of FormatRangeSetting. MIN and MAX match in upper case only and leave value at 0, since
// the state alone places the vertex; other text is evaluated as an expression, and a non-finite
// result becomes 0.
void ParseRangeSetting(const std::string& text, double& value, int& state)
{
    value = 0;
    if (text == "MIN") {
        state = 1;
    } else if (text == "MAX") {
        state = 2;
    } else {
        state = 0;
        value = EvalNumberOrExpressionNoErr(text.c_str());
        if (!std::isfinite(value))
            value = 0;
    }
}

bool ReadAObject(const std::vector<std::string>& lines, const AObjectReadContext& context, AObjectRecord& o)
{
    o = AObjectRecord{};
    o.style.colour = static_cast<uint8_t>(context.defaultColour);
    o.analysis = context.analysis + 1;
    bool graph2Read = false, key2Read = false;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        const std::string key = Upper(Trim(line.substr(0, eq)));
        const std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        if (key == "OBJECT") {
            // A second kind line replaces the first: kinds are codes, not flags.
            o.typeWord = static_cast<uint16_t>((o.typeWord & ~SW_GRAPHIC_KIND) | GraphicKindFromName(value.c_str()));
        } else if (key == "STYLE") {
            o.typeWord |= ParseStyleWords(value, o.style);
        } else if (key == "W") {
            o.graph = static_cast<int>(ToLong(value));
        } else if (key == "W2") {
            o.graph2 = static_cast<int>(ToLong(value));
            graph2Read = true;
        } else if (key == "ALIASID1") {
            o.graphKey = static_cast<int>(ToLong(value));
        } else if (key == "ALIASID2") {
            o.graphKey2 = static_cast<int>(ToLong(value));
            key2Read = true;
        } else if (key == "FIRST") {
            o.layer = IsYes(value.c_str()) ? 1 : 0;
        } else if (key == "POS") {
            const std::vector<std::string> f = SplitCommas(value);
            // The kind must be known by now, so Object has to precede Pos. A polygon has one Pos
            // line per vertex, appended in line order; other kinds put both points in one line,
            // where missing numbers become 0: "10,20" leaves x2 and y2 at 0.
            if ((o.typeWord & SW_GRAPHIC_KIND) == kPoly) {
                AObjectVertex v;
                ParseRangeSetting(f[0], v.x, v.xState);
                ParseRangeSetting(f.size() > 1 ? f[1] : std::string(), v.y, v.yState);
                o.vertices.push_back(v);
            } else {
                double* points[4] = {&o.x1, &o.y1, &o.x2, &o.y2};
                for (size_t i = 0; i < 4; ++i)
                    *points[i] = i < f.size() ? ToDouble(f[i]) : 0;
            }
        } else if (key == "POSM") {
            o.anchor = ToDouble(value);
        } else if (key == "ANALYSIS") {
            // Zero stands for an unrecognised name and makes the final check reject the object.
            o.analysis = 0;
            for (int a = 0; a < 3; ++a)
                if (EqualNoCase(value, kAnalysisNames[a]))
                    o.analysis = a + 1;
        } else if (key == "FONT") {
            o.font = FontFromText(value);
        } else if (key == "TEXT") {
            o.text = UnpackLineBreaks(value);
        } else {
            ReadObjectStyleKey(key, value, context.version, o.style, o.typeWord);
        }
    }
    // Measuring tags may span two graphs; every other object lies in one.
    if (!graph2Read)
        o.graph2 = o.graph;
    // Defaulting waits for the end of the loop because the first graph's entries may stand
    // anywhere in the section.
    if (!key2Read)
        o.graphKey2 = o.graphKey;
    const int kind = o.typeWord & SW_GRAPHIC_KIND;
    // In files up to 5.20, flags decide whether the pen and fill colours apply. Here that is
    // folded into the colours: an object that is not line-like and lacks SW_BORDER gets kNoColor
    // as its pen, and one without SW_ARROW_F loses its fill. Both flags end up cleared, so the
    // colours alone carry the result.
    if (context.version <= kCircuitVersion520) {
        const bool lineLike = kind == 0x100 || kind == 0x500 || IsMeasure(kind) || kind == kTag;
        if (!lineLike && !(o.typeWord & SW_BORDER))
            o.style.colour = kNoColor;
        o.typeWord &= static_cast<uint16_t>(~SW_BORDER);
        if (o.typeWord & SW_ARROW_F) {
            o.typeWord &= static_cast<uint16_t>(~SW_ARROW_F);
            if (kind == kText && o.style.fillColour == kNoColor)
                o.style.fillColour = static_cast<uint8_t>(context.windowBackground);
        } else {
            o.style.fillColour = kNoColor;
        }
    }
    return *GraphicKindName(kind) && o.analysis >= 1 && o.analysis <= 3;
}

std::vector<std::string> AObjectLines(const AObjectRecord& o, int32_t version, int window, int defaultColour)
{
    const int kind = o.typeWord & SW_GRAPHIC_KIND;
    std::vector<std::string> out;
    if (kind == kPoly && version <= kCircuitVersion520)
        return out;
    auto entry = [&out](const std::string& key, const std::string& value) { out.push_back(key + "=" + value); };
    if (window == kAObjectPlot2D && o.analysis >= 1 && o.analysis <= 3)
        entry("Analysis", kAnalysisNames[o.analysis - 1]);
    entry("Object", GraphicKindName(kind));
    if (version <= kCircuitVersion520) {
        const std::string list = StyleWordList(kind, o.style, o.typeWord);
        if (!list.empty())
            entry("Style", list);
    } else {
        for (const auto& [key, value] : StyleKeyEntries(o.style, defaultColour, o.typeWord))
            entry(key, value);
    }
    const bool graphs = window != kAObjectSurface && window != kAObjectHistogram;
    // A graph of -1 means none is set, so neither w nor its alias is written, and reading the
    // lines back restores -1.
    if (graphs && o.graph != -1) {
        entry("w", std::to_string(o.graph));
        if (version >= kCircuitVersion70)
            entry("AliasID1", std::to_string(o.graphKey));
    }
    if (IsMeasure(kind)) {
        entry("w2", std::to_string(o.graph2));
        if (version >= kCircuitVersion70)
            entry("AliasID2", std::to_string(o.graphKey2));
    }
    if (kind != kPoly) {
        entry("Pos", Fmt("%.16g,%.16g,%.16g,%.16g", o.x1, o.y1, o.x2, o.y2));
        if (IsMeasure(kind))
            entry("Posm", Fmt("%.16g", o.anchor));
    } else {
        entry("First", o.layer == 1 ? "Yes" : "No");
        for (const AObjectVertex& v : o.vertices)
            entry("Pos", FormatRangeSetting(v.x, v.xState) + "," + FormatRangeSetting(v.y, v.yState));
    }
    // Here the pen colour is written even when it equals defaultColour; only kNoColor is left out.
    if (version <= kCircuitVersion520) {
        if (o.style.colour != kNoColor)
            entry("Color", std::to_string(o.style.colour));
        if (GraphicKindIsClosed(kind) && o.style.fillColour != kNoColor)
            entry("CFill", std::to_string(o.style.fillColour));
    }
    if (HasFont(kind)) {
        // The mask is applied to a copy and clears bits 4 to 6: 0x71 is written as 0x01, while the
        // record keeps its value.
        FontRecord font = o.font;
        if (version <= kCircuitVersion520)
            font.style &= 0x8f;
        entry("Font", FontText(font));
        if (kind == kText)
            entry("Text", PackLineBreaks(o.text));
    }
    return out;
}

std::vector<std::string> AObjectKeptLines(const AObjectRecord& object)
{
    // The 2-D window is the one that gets both Analysis and the graph keys, and -1 keeps a colour
    // from matching the default and being dropped.
    return AObjectLines(object, kCircuitVersion70, kAObjectPlot2D, -1);
}

AObjectRecord AObjectFromKeptLines(const std::vector<std::string>& lines, int analysis)
{
    // The version stays at its default, 0x70000, which matches the kept form. The zero-based
    // analysis passed in counts only when the lines have no Analysis entry.
    AObjectReadContext context;
    context.analysis = analysis;
    AObjectRecord o;
    ReadAObject(lines, context, o);
    return o;
}

}  // namespace ob7
