#include "plots/plot_window_sections.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include <strings.h>

#include "circuit/analysis_setup.h"
#include "circuit/circuit_document.h"
#include "circuit/file_values.h"
#include "circuit/plot_sections.h"
#include "foundation/font_record.h"
#include "foundation/profile.h"
#include "plots/analysis_view.h"
#include "plots/graph_record.h"
#include "plots/histogram_window.h"
#include "plots/performance_window.h"
#include "plots/surface_window.h"
#include "ui/framework/fonts.h"

namespace ob7 {

using file_values::ParsePrintPreview;
using file_values::PrintPreviewText;
using file_values::PrintPreviewWritten;
using file_values::ToDouble;
using file_values::ToLong;
using file_values::Trim;
using file_values::Upper;

namespace {

// The entries of a section, read in order: each key (upper case) with its value.
void ForEachEntry(const std::vector<std::string>& lines, const std::function<void(const std::string&, const std::string&)>& take) {
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        take(Upper(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
    }
}

// Reads the entries of a window's section: `take` tells whether it knew the key; the
// window keeps the others with the key they followed.
void ReadEntries(CANDraw& v, const std::vector<std::string>& lines,
                 const std::function<bool(const std::string&, const std::string&)>& take) {
    v.unknownEntries.clear();
    std::string before;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        const std::string key = Upper(Trim(line.substr(0, eq)));
        // The analysis is the section's, which SectionAnalysis reads.
        if (eq != std::string::npos && (key == "ANALYSIS" || take(key, Trim(line.substr(eq + 1))))) before = key;
        else v.unknownEntries.emplace_back(before, line);
    }
}

// Puts the unknown entries back after the entries they followed, in their order (at the
// end when that entry is not written any more).
void AddUnknownEntries(std::vector<std::string>& lines, const CANDraw& v) {
    if (v.unknownEntries.empty()) return;
    const std::vector<std::string> known = std::move(lines);
    lines.clear();
    std::vector<bool> placed(v.unknownEntries.size());
    auto placeAfter = [&](const std::string& key) {
        for (size_t u = 0; u < v.unknownEntries.size(); ++u)
            if (!placed[u] && v.unknownEntries[u].first == key) {
                lines.push_back(v.unknownEntries[u].second);
                placed[u] = true;
            }
    };
    placeAfter("");
    for (const std::string& line : known) {
        lines.push_back(line);
        placeAfter(Upper(Trim(line.substr(0, line.find('=')))));
    }
    for (size_t u = 0; u < v.unknownEntries.size(); ++u)
        if (!placed[u]) lines.push_back(v.unknownEntries[u].second);
}

struct Writer {
    std::vector<std::string> lines;
    void Text(const char* key, const std::string& value) { lines.push_back(std::string(key) + "=" + value); }
    void Int(const char* key, long value) { Text(key, std::to_string(value)); }
    void Double(const char* key, double value) {
        char text[40];
        std::snprintf(text, sizeof text, "%.16g", value);
        Text(key, text);
    }
    void YesNo(const char* key, bool on) { Text(key, on ? "Yes" : "No"); }
    void OnOff(const char* key, bool on) { Text(key, on ? "On" : "Off"); }
    void TrueFalse(const char* key, bool on) { Text(key, on ? "True" : "False"); }
};

bool Truth(const std::string& value) {
    return strcasecmp(value.c_str(), "Yes") == 0 || strcasecmp(value.c_str(), "On") == 0 ||
           strcasecmp(value.c_str(), "True") == 0;
}

// The performance call and its selection: the keys [Graph 3D], [Monte Carlo] and
// [Performance WaveForm] share (histograms without the axes and stepping cases).
void WriteSelection(Writer& w, const CaseSelection& s, bool axes) {
    w.Text("PMExpression", s.expression);
    if (axes) {
        w.Int("XData", s.xChoice);
        w.Int("ZData", s.zChoice);
    }
    const int32_t version = kCircuitVersion70;
    if (s.temperatureCase) w.Text("TempCase", WriteCaseValue(s.temperatureCase, version));
    if (s.monteCarloCase) w.Text("MCCase", WriteCaseValue(s.monteCarloCase, version));
    if (!axes) return;
    for (int i = 0; i < kSelectionSteps; ++i)
        if (s.steppingCase[i]) w.Text(("SteppingCase " + std::to_string(i)).c_str(), WriteCaseValue(s.steppingCase[i], version));
}

bool ReadSelectionKey(CaseSelection& s, const std::string& key, const std::string& value) {
    int level = -1;
    if (key == "PMEXPRESSION") s.expression = value;
    else if (key == "XDATA") s.xChoice = static_cast<int>(ToLong(value));
    else if (key == "ZDATA") s.zChoice = static_cast<int>(ToLong(value));
    else if (key == "TEMPCASE") s.temperatureCase = ParseCaseValue(value);
    else if (key == "MCCASE") s.monteCarloCase = ParseCaseValue(value);
    else if (std::sscanf(key.c_str(), "STEPPINGCASE %d", &level) == 1 && level >= 0 && level < kSelectionSteps)
        s.steppingCase[level] = ParseCaseValue(value);
    else return false;
    return true;
}

// The keys every window section starts with.
void WriteWindowStart(Writer& w, const CANDraw& v, int analysisKind) {
    w.Text("Analysis", AnalysisName(analysisKind));
    w.Text("Title", v.title);
    w.YesNo("AutoTitle", v.autoTitle != 0);
    if (v.frame && v.frame->IsCreated()) {
        const platform::Placement now = v.frame->GetPlacement();
        WindowPlacement placement;
        placement.length = 44;
        placement.showCommand = static_cast<uint32_t>(now.show);
        placement.normal = now.normal;
        w.Text("Window Placement", WindowPlacementText(placement));
    }
    // Where the window goes on its analysis' print layout sheet.
    const int kind = std::clamp(analysisKind, 0, 2);
    PrintPreviewSetting place;
    place.on = v.printLayoutSelected[kind];
    std::copy_n(v.printLayoutPlace[kind], 4, place.place);
    if (PrintPreviewWritten(place)) w.Text("PrintPreview", PrintPreviewText(place));
}

// The 3-D and histogram windows' keys: the above, the window's font (its texts' colour
// with it) and the default of its objects.
void WriteWindow(Writer& w, const CANDraw& v, int analysisKind) {
    WriteWindowStart(w, v, analysisKind);
    w.Text("Font", file_values::FontText(v.windowFont));
    w.Text("Object Default Font", file_values::FontText(v.objectFont));
}

// The window keys; the print layout place goes to the analysis of the section's lines.
bool ReadWindowKey(CANDraw& v, const std::vector<std::string>& lines, const std::string& key, const std::string& value) {
    if (key == "PRINTPREVIEW") {
        const int kind = std::clamp(SectionAnalysis(lines), 0, 2);
        PrintPreviewSetting place;
        ParsePrintPreview(value, place);
        v.printLayoutSelected[kind] = place.on;
        std::copy_n(place.place, 4, v.printLayoutPlace[kind]);
    } else if (key == "WINDOW PLACEMENT") {
        WindowPlacement placement;
        ParseWindowPlacement(value.c_str(), placement);
        v.placementReadSet = placement.length != 0;
        v.placementRead.normal = placement.normal;
        const int show = static_cast<int>(placement.showCommand);
        v.placementRead.show = show == 2 || show == 3 ? static_cast<platform::ShowState>(show) : platform::ShowState::Normal;
    } else if (key == "FONT") ParseFont(value.c_str(), v.windowFont);
    else if (key == "OBJECT DEFAULT FONT") ParseFont(value.c_str(), v.objectFont);
    else if (key == "TITLE") v.title = value;
    else if (key == "AUTOTITLE") v.autoTitle = Truth(value) ? 1 : 0;
    else if (key == "SELECT COLOR") v.selectionColour = static_cast<int>(ToLong(value));
    else return false;
    return true;
}

}  // namespace

int SectionAnalysis(const std::vector<std::string>& lines) {
    int kind = -1;
    ForEachEntry(lines, [&](const std::string& key, const std::string& value) {
        if (key != "ANALYSIS" || kind >= 0) return;
        for (int a = 0; a < 3; ++a)
            if (strcasecmp(value.c_str(), AnalysisName(a)) == 0) kind = a;
    });
    return kind;
}

// ---- [Graph 3D] -------------------------------------------------------------------------

std::vector<std::string> SurfaceSectionLines(const CG3DDraw& v, int analysisKind) {
    Writer w;
    WriteWindow(w, v, analysisKind);
    const CDraw& window = v;
    w.Int("WinBackGround Color", window.backgroundColour);
    w.Int("WireGrid Color", v.wireGridColour);
    w.Int("Grid Color", v.gridColour);
    w.Int("BackGroundX", v.backgroundX);
    w.Int("BackGroundY", v.backgroundY);
    w.Int("BackGroundZ", v.backgroundZ);
    w.Int("Select Color", v.selectionColour);
    w.Int("Select Box Color", v.selectBoxColour);
    w.Int("Color", v.patchColour);
    w.OnOff("Isolines", v.isolines);
    w.OnOff("Axis Background", v.axisBackground);
    w.OnOff("Grid", v.grid);
    w.OnOff("Axes", v.axes);
    w.OnOff("Scales", v.scales);
    w.OnOff("Contour", v.contour);
    w.OnOff("Flash Cursor", v.flashCursor);
    w.Int("Patches X", v.patchesX);
    w.Int("Patches Z", v.patchesZ);
    w.Double("XRot", v.xRot);
    w.Double("YRot", v.yRot);
    w.Double("ZRot", v.zRot);
    w.YesNo("Performance", v.performance);
    for (int axis = 0; axis < 3; ++axis) {
        const std::string name(1, "XYZ"[axis]);
        w.Text(("VFmt" + name).c_str(), v.valueFormat[axis].spec.text);
        w.Text(("SFmt" + name).c_str(), v.scaleFormat[axis].spec.text);
    }
    if (v.slopeMethod) w.Int("Slope Calculation", v.slopeMethod);
    if (!v.expression.empty()) w.Text("Expression", v.expression);
    WriteSelection(w, v.selection, true);
    AddUnknownEntries(w.lines, v);
    return w.lines;
}

void ReadSurfaceSection(CG3DDraw& v, const std::vector<std::string>& lines) {
    CDraw& window = v;
    ReadEntries(v, lines, [&](const std::string& key, const std::string& value) {
        const int n = static_cast<int>(ToLong(value));
        const std::pair<const char*, int*> ints[] = {
            {"WINBACKGROUND COLOR", &window.backgroundColour}, {"WIREGRID COLOR", &v.wireGridColour},
            {"GRID COLOR", &v.gridColour}, {"BACKGROUNDX", &v.backgroundX}, {"BACKGROUNDY", &v.backgroundY},
            {"BACKGROUNDZ", &v.backgroundZ}, {"SELECT BOX COLOR", &v.selectBoxColour}, {"COLOR", &v.patchColour},
            {"PATCHES X", &v.patchesX},
            {"PATCHES Z", &v.patchesZ}};
        const std::pair<const char*, int*> flags[] = {
            {"ISOLINES", &v.isolines}, {"AXIS BACKGROUND", &v.axisBackground}, {"GRID", &v.grid}, {"AXES", &v.axes},
            {"SCALES", &v.scales}, {"CONTOUR", &v.contour}, {"FLASH CURSOR", &v.flashCursor},
            {"PERFORMANCE", &v.performance}};
        for (auto [name, field] : ints)
            if (key == name) return *field = n, true;
        for (auto [name, field] : flags)
            if (key == name) return *field = Truth(value) ? 1 : 0, true;
        if (key == "XROT") v.xRot = ToDouble(value);
        else if (key == "YROT") v.yRot = ToDouble(value);
        else if (key == "ZROT") v.zRot = ToDouble(value);
        else if (key == "EXPRESSION") v.expression = value;
        else if (key == "SLOPE CALCULATION") v.slopeMethod = std::clamp(n, 0, 2);
        else if (key.size() == 5 && (key.starts_with("VFMT") || key.starts_with("SFMT")) && std::strchr("XYZ", key[4]))
            (key[0] == 'V' ? v.valueFormat : v.scaleFormat)[key[4] - 'X'].spec.Set(value.c_str());
        else return ReadWindowKey(v, lines, key, value) || ReadSelectionKey(v.selection, key, value);
        return true;
    });
    // A damaged count never asks for a grid beyond reason.
    v.patchesX = v.patchesX < 1 ? 2 : std::min(v.patchesX, 1000);
    v.patchesZ = v.patchesZ < 1 ? 2 : std::min(v.patchesZ, 1000);
    v.patchColour = std::clamp(v.patchColour, 0, 5);
}

// ---- [Monte Carlo] ----------------------------------------------------------------------

std::vector<std::string> HistogramSectionLines(const CMCDraw& v, int analysisKind) {
    Writer w;
    WriteWindow(w, v, analysisKind);
    const CDraw& window = v;
    w.Int("BackGroundColor", v.backgroundColour);
    w.Int("Grid Color", v.gridColour);
    w.Int("Fore Color", v.foreColour);
    w.Int("Shadow Color", v.shadowColour);
    w.Int("WinBackGround Color", window.backgroundColour);
    w.Int("Select Color", v.selectionColour);
    w.Int("Select Box Color", v.selectBoxColour);
    w.Int("Intervals", v.intervals);
    w.Text("Format", v.format.text);
    CaseSelection s;
    s.expression = v.expression;
    s.temperatureCase = v.temperatureCase;
    WriteSelection(w, s, false);
    AddUnknownEntries(w.lines, v);
    return w.lines;
}

void ReadHistogramSection(CMCDraw& v, const std::vector<std::string>& lines) {
    CDraw& window = v;
    CaseSelection s;
    s.expression = v.expression;
    ReadEntries(v, lines, [&](const std::string& key, const std::string& value) {
        const int n = static_cast<int>(ToLong(value));
        if (key == "BACKGROUNDCOLOR") v.backgroundColour = n;
        else if (key == "GRID COLOR") v.gridColour = n;
        else if (key == "FORE COLOR") v.foreColour = n;
        else if (key == "SHADOW COLOR") v.shadowColour = n;
        else if (key == "WINBACKGROUND COLOR") window.backgroundColour = n;
        else if (key == "SELECT BOX COLOR") v.selectBoxColour = n;
        else if (key == "INTERVALS") v.intervals = n >= 2 && n <= 200 ? n : 11;
        else if (key == "FORMAT") v.format.Set(value.c_str());
        else return ReadWindowKey(v, lines, key, value) || ReadSelectionKey(s, key, value);
        return true;
    });
    v.expression = s.expression;
    v.temperatureCase = s.temperatureCase == kAllCases ? 0 : s.temperatureCase;
}

// ---- [Performance] and [Performance WaveForm] -------------------------------------------

namespace {

// A font as read; false for the blank font that sections written before the window gave
// its fonts back hold, which leaves the window's own.
bool ReadFont(const std::string& value, FontRecord& font) {
    FontRecord read{};
    ParseFont(file_values::FaceText(value).c_str(), read);
    if (read == FontRecord{}) return false;
    font = read;
    return true;
}

}  // namespace

// The window's look as its colour page sets it: the text and tracker fonts, the grid, the
// colours of its fixed elements and its trackers.
std::vector<std::string> PerformanceSectionLines(const CPMDraw& v, int analysisKind) {
    Writer w;
    WriteWindowStart(w, v, analysisKind);
    const PlotColours& c = v.colours;
    w.Text("Font", file_values::FontText(FontRecordOf(v.labelFont, c.text)));
    w.Int("Grid Color", c.grid);
    w.Int("Grid Weight", c.gridWidth);
    if (const char* pattern = PatternName(c.gridPattern)) w.Text("Grid Pattern", pattern);
    w.Int("Graph Background", c.graphBackground);
    w.Text("Object Default Font", file_values::FontText(v.objects.defaultFont));
    w.Int("WinBackGround Color", c.windowBackground);
    w.Int("Select Color", v.selectionColour);
    w.Int("Select Box Color", c.selectBox);
    w.TrueFalse("Tracker Intercept", v.trackIntercept != 0);
    w.TrueFalse("Tracker Mouse", v.trackMouse != 0);
    w.TrueFalse("Tracker Cursor", v.trackCursor != 0);
    w.Text("Tracker Foreground", file_values::FontText(FontRecordOf(v.tagFont, v.tagFrameColour)));
    w.Int("Tracker Background", v.tagFillColour);
    w.Int("Baseline color", c.baseline);
    w.Text("ScaleColor", "On");
    w.YesNo("Same Y Scales", v.data.sameYScales != 0);
    // The View menu's choices of the window's analysis, which every plot of it shows.
    const int kind = std::clamp(analysisKind, 0, 2);
    w.Int("Options", AnalysisFlags[kind]);
    if (AnalysisPlusMark[kind]) w.Text("PLUSMARK", "True");
    w.TrueFalse("Horizontal Cursor", AnalysisHorizontalCursor[kind] != 0);
    AddUnknownEntries(w.lines, v);
    return w.lines;
}

void ReadPerformanceSection(CPMDraw& v, const std::vector<std::string>& lines) {
    PlotColours& c = v.colours;
    const int kind = SectionAnalysis(lines);
    ReadEntries(v, lines, [&](const std::string& key, const std::string& value) {
        const int n = static_cast<int>(ToLong(value));
        FontRecord font{};
        if (key == "FONT") {
            if (ReadFont(value, font)) v.labelFont = CreateFontFromRecord(font), c.text = font.color;
        } else if (key == "OBJECT DEFAULT FONT") {
            ReadFont(value, v.objects.defaultFont);
        } else if (key == "TRACKER FOREGROUND") {
            if (ReadFont(value, font)) v.tagFont = CreateFontFromRecord(font), v.tagFrameColour = font.color;
        } else if (key == "GRID COLOR") c.grid = n;
        else if (key == "GRID WEIGHT") c.gridWidth = ParseWidth1to20(value.c_str());
        else if (key == "GRID PATTERN") c.gridPattern = ParsePatternName(value.c_str());
        else if (key == "GRAPH BACKGROUND") c.graphBackground = n;
        // Sections written before hold the window frame's own colour (64) here.
        else if (key == "WINBACKGROUND COLOR") {
            if (n >= 0 && n < 64) c.windowBackground = n;
        } else if (key == "SELECT BOX COLOR") c.selectBox = n;
        else if (key == "TRACKER INTERCEPT") v.trackIntercept = Truth(value) ? 1 : 0;
        else if (key == "TRACKER MOUSE") v.trackMouse = Truth(value) ? 1 : 0;
        else if (key == "TRACKER CURSOR") v.trackCursor = Truth(value) ? 1 : 0;
        else if (key == "TRACKER BACKGROUND") v.tagFillColour = n;
        else if (key == "BASELINE COLOR") c.baseline = n;
        else if (key == "SAME Y SCALES") v.data.sameYScales = Truth(value) ? 1 : 0;
        else if (key == "OPTIONS") {
            // A word without view choices (written before they were kept) leaves the analysis' own.
            if (kind >= 0 && (n & kViewOptionBits))
                AnalysisFlags[kind] = (AnalysisFlags[kind] & ~kViewOptionBits) | (n & kViewOptionBits);
        } else if (key == "PLUSMARK") {
            if (kind >= 0) AnalysisPlusMark[kind] = Truth(value) ? 1 : 0;
        } else if (key == "HORIZONTAL CURSOR") {
            if (kind >= 0) AnalysisHorizontalCursor[kind] = Truth(value) ? 1 : 0;
        } else if (key != "SCALECOLOR") return ReadWindowKey(v, lines, key, value);
        return true;
    });
}

std::vector<std::vector<std::string>> PerformanceWaveFormLines(const CPMDraw& v) {
    std::vector<std::vector<std::string>> sections;
    for (const PerfPlotDef& p : v.plots) {
        Writer w;
        WriteSelection(w, p.selection, true);
        if (p.style.lineColour > 0) w.Int("Line Color", p.style.lineColour);
        if (p.style.textColour > 0) w.Int("Text Color", p.style.textColour);
        if (p.style.lineWidth > 1) w.Int("LWdth", p.style.lineWidth);
        if (p.plotGroup) w.Int("PlotNum", p.plotGroup);
        w.Int("AliasID", p.key);
        w.Int("Enable", p.hidden ? 0 : 1);
        if (p.keepsAxes)
            for (int a = 0; a < 2; ++a) {
                const char c = a == kXAxis ? 'X' : 'Y';
                const AxisScaleRecord& axis = p.axis[a];
                const std::string x(1, c);
                w.YesNo(("Auto Scale " + x).c_str(), axis.autoMark != kNoAutoScale);
                w.Double(("Range Min " + x).c_str(), axis.min);
                w.Double(("Range Max " + x).c_str(), axis.max);
                w.Double(("Range Grid " + x).c_str(), axis.gridStep);
                w.Double(("Range Bold " + x).c_str(), axis.minorStep);
                w.Text(("VFmt" + x).c_str(), axis.valueFormat.spec.text);
                w.Text(("SFmt" + x).c_str(), axis.scaleFormat.spec.text);
                w.TrueFalse(("Linear" + x).c_str(), axis.linear != 0);
            }
        sections.push_back(w.lines);
    }
    return sections;
}

void ReadPerformanceWaveForm(CPMDraw& v, const std::vector<std::string>& lines) {
    PerfPlotDef p = v.NewPlot("");
    p.selection = CaseSelection{};
    p.selection.xChoice = kAxisTemperature;
    bool axes = false;
    ForEachEntry(lines, [&](const std::string& key, const std::string& value) {
        const int n = static_cast<int>(ToLong(value));
        if (ReadSelectionKey(p.selection, key, value)) return;
        if (key == "LINE COLOR") p.style.lineColour = n;
        else if (key == "TEXT COLOR") p.style.textColour = n;
        else if (key == "LWDTH") p.style.lineWidth = std::clamp(n, 1, 7);
        else if (key == "PLOTNUM") p.plotGroup = std::clamp(n, 1, 9);
        else if (key == "ENABLE") p.hidden = n ? 0 : 1;
        else if (key == "ALIASID") {
            // A key another plot of the window holds is not taken twice.
            if (n > 0 && std::none_of(v.plots.begin(), v.plots.end(), [n](const PerfPlotDef& o) { return o.key == n; }))
                p.key = n;
        }
        else if (key.size() > 1) {
            const int a = key.back() == 'X' ? kXAxis : key.back() == 'Y' ? kYAxis : -1;
            if (a < 0) return;
            const std::string name = Trim(key.substr(0, key.size() - 1));
            AxisScaleRecord& axis = p.axis[a];
            axes = true;
            if (name == "AUTO SCALE") axis.autoMark = Truth(value) ? kAutoScaleByRange : kNoAutoScale;
            else if (name == "RANGE MIN") axis.min = ToDouble(value);
            else if (name == "RANGE MAX") axis.max = ToDouble(value);
            else if (name == "RANGE GRID") axis.gridStep = ToDouble(value);
            else if (name == "RANGE BOLD") axis.minorStep = ToDouble(value);
            else if (name == "VFMT") axis.valueFormat.spec.Set(value.c_str());
            else if (name == "SFMT") axis.scaleFormat.spec.Set(value.c_str());
            else if (name == "LINEAR") axis.linear = Truth(value) ? 1 : 0;
        }
    });
    p.keepsAxes = axes;
    v.plots.push_back(p);
}

}  // namespace ob7
