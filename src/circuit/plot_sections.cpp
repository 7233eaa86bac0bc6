/*
 * Writes and reads the plot window sections of a circuit file: histograms, 3D graphs, and
 * performance plots with their curves. Each section method serves both directions and chooses by
 * writing_. When writing, entries are gathered with their place in a key table, merged with the
 * unknown entries kept from reading, and put out. When reading, ReadPlotWindow makes a window at
 * its ANALYSIS entry and hands the later entries to the section's own routine. Performance
 * functions are one text from 7.0 on and separate keys before, so split keys are gathered first
 * and joined once the window or curve is complete.
 */
#include "circuit/plot_sections.h"

#include <cstdio>
#include <strings.h>

#include "circuit/aobject_section.h"
#include "circuit/circuit_file.h"
#include "circuit/file_values.h"
#include "circuit/performance_function_table.h"

namespace ob7 {

using namespace file_values;

namespace {

// The numeric arguments after the curve and the condition; "Phase_Margin" takes the
// curve only.
int PerfLevels(int code)
{
    // The args column counts the curve and the condition too, so Rise_Time with 5 has 3 levels.
    // Phase_Margin has 1, which would give -1 here. The code must be a valid row, since the table
    // is indexed without a check.
    return code == kPerfPhaseMargin ? 0 : PerformanceFunctionTable[code].args - 2;
}

// "name(a, b(c, d), e)": the name and the top-level arguments. False without parentheses.
// Unbalanced parentheses split at every comma: otherwise the arguments joined again after
// an unbalanced expression would stay in it and grow at each saving.
bool SplitCall(const std::string& text, std::string& name, std::vector<std::string>& args)
{
    // The first '(' ends the name and the last ')' ends the call, so inner calls such as V(1) stay
    // inside the arguments and text after the last ')' is dropped.
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = Trim(text.substr(0, open));
    // A first pass only decides whether the parentheses pair up. The final depth alone is not
    // enough: the inner text "a)(b" ends at 0 but dips to -1 on the way, which the test inside the
    // loop catches.
    int depth = 0;
    bool balanced = true;
    for (size_t i = open + 1; i < close; ++i) {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        balanced &= depth >= 0;
    }
    balanced &= depth == 0;
    // The second pass cuts the text. When balanced, a comma splits only at depth 0, so
    // "Peak_Y(V(1,2),1,1)" gives "V(1,2)", "1" and "1".
    depth = 0;
    args.clear();
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')')
            --depth;
        else if (text[i] == ',' && (depth == 0 || !balanced)) {
            args.push_back(Trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    // The piece after the last comma is added even when it is empty, so a true result comes with
    // at least one argument and the caller may read args[0].
    args.push_back(Trim(text.substr(start, close - start)));
    return true;
}

// "ARG %d" with 0, 1 or 2: the argument's index, else -1.
int ReadPerfArg(const std::string& key)
{
    // The %c after the number catches trailing text: "ARG 1" converts one item and passes, while
    // "ARG 1x" converts two and is refused.
    int arg = -1;
    char end = 0;
    if (std::sscanf(key.c_str(), "ARG %d%c", &arg, &end) != 1)
        return -1;
    return arg >= 0 && arg <= 2 ? arg : -1;
}

// Key tables in the order the sections are written: the place of a key in its table
// keeps an unknown entry after the known one it followed.
std::vector<std::string> FunctionKeys()
{
    // Tables that hold these keys take them in this order as one run, so a place in this list
    // becomes a place in a window's table by adding FunctionStart.
    std::vector<std::string> keys{"PMExpression", "Function", "Expression", "Boolean", "Arg 0", "Arg 1", "Arg 2",
                                  "XData",        "ZData",    "TempCase",   "MCCase"};
    for (int i = 0; i < kPerfSteppingCases; ++i)
        keys.push_back("SteppingCase " + std::to_string(i));
    return keys;
}

// The function keys go between head and tail without a gap, which lets FunctionStart find the
// whole run by its first key. The lists are taken by value so that their strings can be moved.
std::vector<std::string> Table(std::vector<std::string> head, bool function, std::vector<std::string> tail = {})
{
    if (function)
        for (std::string& key : FunctionKeys())
            head.push_back(std::move(key));
    for (std::string& key : tail)
        head.push_back(std::move(key));
    return head;
}

// The X keys all come before the Y keys. Names that end in a space give "Range Min X", the others
// run on as "VFmtX"; ReadPerfCurveKey trims that space away after taking off the axis letter.
std::vector<std::string> AxisKeys()
{
    std::vector<std::string> keys;
    for (const char* axis : {"X", "Y"})
        for (const char* name : {"Auto Scale ", "Range Min ", "Range Max ", "Range Grid ", "Range Bold ", "VFmt", "SFmt",
                                 "Linear"})
            keys.push_back(std::string(name) + axis);
    return keys;
}

// Holds no function keys, because those belong to the curve sections, so FunctionStart must not be
// used with this table.
const std::vector<std::string>& PerformanceKeys()
{
    // Built at the first call and kept for the run. That matters because PlotSectionEntries holds
    // only a reference to its table.
    static const std::vector<std::string> keys = Table(
        {"Analysis", "Title", "AutoTitle", "Window Placement", "PrintPreview", "Font", "Grid Color", "Grid Weight",
         "Grid Pattern", "Graph Background", "Object Default Font", "WinBackGround Color", "Select Color",
         "Select Box Color", "Tracker Intercept", "Tracker Mouse", "Tracker Cursor", "Tracker Foreground",
         "Tracker Background", "Baseline color", "Static Grids", "ScaleColor", "Same Y Scales", "Options", "PLUSMARK",
         "Horizontal Cursor"},
        false);
    return keys;
}

// The function keys come first, so FunctionStart is 0 here and a place from ReadPerfFunctionKey
// fits this table without an offset. Moving them behind other keys would break that.
const std::vector<std::string>& CurveKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> tail{"Color", "Line Color", "Text Color", "LWdth", "Pattern", "PlotNum", "AliasID",
                                      "Enable"};
        for (std::string& key : AxisKeys())
            tail.push_back(std::move(key));
        return Table({}, true, std::move(tail));
    }();
    return keys;
}

// "Expression" stands here twice: at place 36 as the window's own key and at 39 among the function
// keys, which begin at 37. A search from the start finds the first, so lookups for the function
// have to begin at FunctionStart.
const std::vector<std::string>& Graph3DKeys()
{
    static const std::vector<std::string> keys = Table(
        {"Analysis", "Title", "AutoTitle", "Window Placement", "PrintPreview", "Font", "Object Default Font",
         "WinBackGround Color", "WireGrid Color", "Grid Color", "BackGroundX", "BackGroundY", "BackGroundZ",
         "Select Color", "Select Box Color", "Color", "Isolines", "Axis Background", "Grid", "Axes", "Scales", "Contour",
         "Flash Cursor", "Patches X", "Patches Z", "XRot", "YRot", "ZRot", "Performance", "VFmtX", "SFmtX", "VFmtY",
         "SFmtY", "VFmtZ", "SFmtZ", "Slope Calculation", "Expression"},
        true);
    return keys;
}

// Sixteen window keys take places 0 to 15, so the function keys begin at 16.
const std::vector<std::string>& MonteCarloKeys()
{
    static const std::vector<std::string> keys = Table(
        {"Analysis", "Title", "AutoTitle", "Window Placement", "PrintPreview", "Font", "Object Default Font",
         "BackGroundColor", "Grid Color", "Fore Color", "Shadow Color", "WinBackGround Color", "Select Color",
         "Select Box Color", "Intervals", "Format"},
        true);
    return keys;
}

// The place of a key (any case) in a table, looking from `from`; -1 when it has none.
int Place(const std::vector<std::string>& table, const std::string& key, size_t from = 0)
{
    // The first match wins, so the later of two equal keys is found only when the search starts
    // behind the earlier one. A start past the end finds nothing.
    for (size_t i = from; i < table.size(); ++i)
        if (EqualNoCase(table[i], key))
            return static_cast<int>(i);
    return -1;
}

// Where the performance-function keys begin in a table.
size_t FunctionStart(const std::vector<std::string>& table)
{
    // The table must hold PMExpression: the -1 of a failed search would turn into a huge start,
    // from which no key is found.
    return static_cast<size_t>(Place(table, "PMExpression"));
}

bool IsAxes(int windowKind)
{
    // A histogram stores only TempCase and MCCase besides its function; XData, ZData and the
    // stepping cases belong to the other window kinds.
    return windowKind != kAObjectHistogram;
}

// A case as read: files before 7.0 write every run as 0, the only 0 they store.
int ReadCase(const std::string& value, int32_t version)
{
    // Example: "0" becomes kAllCases in a 6.0 file but stays 0 in a 7.0 one, where
    // WritePerfFunction treats it as nothing to store.
    const int n = ParseCaseValue(value);
    return version < kCircuitVersion70 && n == 0 ? kAllCases : n;
}

FontRecord ReadFontValue(const std::string& value)
{
    // Zeroed first, so that a field ParseFont does not set is 0 and not undefined.
    FontRecord font{};
    ParseFont(FaceText(value).c_str(), font);
    return font;
}

}  // namespace

// The entries of a section being written, each with its place in the section's table.
struct PlotSectionEntries {
    const std::vector<std::string>& table;
    size_t from = 0;  // where lookups start (the function keys repeat a window key)
    std::vector<std::pair<int, std::string>> lines;

    void Text(const std::string& key, const std::string& value)
    {
        // The place travels with the line so that MergeEntries can put unknown entries back beside
        // it. A key missing from the table would get -1, so a new key has to be added to its table
        // as well.
        lines.emplace_back(Place(table, key, from), key + "=" + value);
    }
    void Int(const std::string& key, long value) { Text(key, std::to_string(value)); }
    // Sixteen significant digits write 0.1 as "0.1", where seventeen would give
    // 0.10000000000000001.
    void Double(const std::string& key, double value) { Text(key, Fmt("%.16g", value)); }
    void YesNo(const std::string& key, int on) { Text(key, on ? "Yes" : "No"); }
    void OnOff(const std::string& key, int on) { Text(key, on ? "On" : "Off"); }
    void TrueFalse(const std::string& key, int on) { Text(key, on ? "True" : "False"); }
};

// Reverses WriteCaseValue for files from 7.0 on. Older files go through ReadCase, which also turns
// their 0 into kAllCases.
int ParseCaseValue(const std::string& text)
{
    if (strcasecmp(Trim(text).c_str(), "ALL") == 0)
        return kAllCases;
    return static_cast<int>(ToLong(text));
}

std::string WriteCaseValue(int value, int32_t version)
{
    // kAllCases is a value for memory only and is not written as a number. The "0" for older
    // versions is read back as kAllCases by ReadCase.
    if (value == kAllCases)
        return version >= kCircuitVersion70 ? "All" : "0";
    return std::to_string(value);
}

namespace {

// One key of the split form (FUNCTION, EXPRESSION, BOOLEAN, "ARG %d"; key upper case).
bool ReadSplitKey(const std::string& key, const std::string& value, PerfFunctionKeys& keys)
{
    if (key == "FUNCTION")
        keys.function = value;
    else if (key == "EXPRESSION")
        keys.expression = value;
    else if (key == "BOOLEAN")
        keys.boolean = value;
    else if (const int arg = ReadPerfArg(key); arg >= 0) {
        // Arguments may come in any order and with gaps: "ARG 2" alone makes three entries, the
        // first two empty.
        if (keys.args.size() <= static_cast<size_t>(arg))
            keys.args.resize(arg + 1);
        keys.args[arg] = value;
    } else
        return false;
    // Records that a split key was seen, even one with an empty value. FinishPerfFunction builds
    // no text without it.
    keys.any = true;
    return true;
}

}  // namespace

// Joins split keys into one call, the reverse of what WritePerfFunction does for old files. The
// function "Peak", the expression "V(1)" and the argument "1" give "Peak_Y(V(1),1,1)", where the
// middle 1 is the condition put in for a missing Boolean.
std::string PerfFunctionText(const PerfFunctionKeys& keys)
{
    // An old name or another letter case becomes the table's spelling. A name the table lacks is
    // kept as it is, with -1 for its row.
    const int row = ParsePerfFunctionName(keys.function);
    const std::string name = row >= 0 ? PerformanceFunctionTable[row].name : keys.function;
    std::string text = name + "(" + keys.expression;
    // Phase_Margin closes right after its curve; a Boolean or arguments read for it are ignored.
    if (row != kPerfPhaseMargin) {
        text += "," + (keys.boolean.empty() ? std::string("1") : keys.boolean);
        // A known function gets exactly its own number of levels: surplus values are dropped and
        // missing ones left empty, so Width with only "ARG 0" of 1 ends in ",1,)". An unknown
        // function gets just the arguments that were read.
        const size_t levels = row >= 0 ? static_cast<size_t>(PerfLevels(row)) : keys.args.size();
        for (size_t i = 0; i < levels; ++i)
            text += "," + (i < keys.args.size() ? keys.args[i] : std::string());
    }
    return text + ")";
}

// ---- The performance-function keys ----

void CircuitFile::WritePerfFunction(PlotSectionEntries& entries, const PerfCallRecord& spec, int windowKind)
{
    // While this method runs, lookups start at the function keys, so that "Expression" gets the
    // function's place in a Graph 3D section and not the window's. The old start is put back at
    // the end.
    const size_t from = entries.from;
    entries.from = FunctionStart(entries.table);
    if (version >= kCircuitVersion70) {
        entries.Text("PMExpression", spec.text);
    } else {
        std::string name;
        std::vector<std::string> args;
        // A name the table lacks stores nothing; files before 7.0 know no "Phase_Margin".
        if (const int row = SplitCall(spec.text, name, args) ? ParsePerfFunctionName(name) : -1; row >= 0) {
            // Phase_Margin goes out under the name High_X, which likewise takes no levels, so it
            // reads back from such a file as High_X.
            entries.Text("Function", PerformanceFunctionTable[row == kPerfPhaseMargin ? kPerfHighX : row].name);
            // SplitCall gives at least one argument when it succeeds, and row is -1 when it fails,
            // so args[0] exists here.
            entries.Text("Expression", args[0]);
            // An empty condition is left out of the file; PerfFunctionText puts 1 in its place on
            // reading.
            if (args.size() > 1 && !args[1].empty())
                entries.Text("Boolean", args[1]);
            // Levels start at index 2, after the curve and the condition: "Width(v,1,1,0.5)"
            // writes Arg 0=1 and Arg 1=0.5. A call with too few arguments writes only those it
            // has.
            for (int i = 0; i < PerfLevels(row) && static_cast<size_t>(i) + 2 < args.size(); ++i)
                entries.Text("Arg " + std::to_string(i), args[i + 2]);
        }
    }
    if (IsAxes(windowKind)) {
        // These two are written even when 0, unlike the cases below, where 0 means there is
        // nothing to store.
        entries.Int("XData", spec.xData);
        entries.Int("ZData", spec.zData);
    }
    if (spec.tempCase)
        entries.Text("TempCase", WriteCaseValue(spec.tempCase, version));
    if (spec.mcCase)
        entries.Text("MCCase", WriteCaseValue(spec.mcCase, version));
    if (IsAxes(windowKind)) {
        // Before 7.0 only the first 10 stepping cases are stored, and later ones are left out of
        // the file.
        const int levels = version >= kCircuitVersion70 ? kPerfSteppingCases : 10;
        for (int i = 0; i < levels; ++i)
            if (spec.steppingCase[i])
                entries.Text("SteppingCase " + std::to_string(i), WriteCaseValue(spec.steppingCase[i], version));
    }
    entries.from = from;
}

// Stores one entry and returns its place within FunctionKeys, not within the window's table. Keys
// are expected in upper case. Split keys are only gathered in split, so FinishPerfFunction has to
// follow once the entries are read. A -1 tells the caller to keep the entry as unknown.
int CircuitFile::ReadPerfFunctionKey(PerfCallRecord& spec, PerfFunctionKeys& split, const std::string& key,
                                     const std::string& value, int windowKind)
{
    static const std::vector<std::string> keys = FunctionKeys();
    int level = -1;
    char end = 0;
    if (key == "PMEXPRESSION")
        spec.text = value;
    else if (ReadSplitKey(key, value, split)) {
    } else if (key == "TEMPCASE")
        spec.tempCase = ReadCase(value, version);
    else if (key == "MCCASE")
        spec.mcCase = ReadCase(value, version);
    else if (!IsAxes(windowKind))
        return -1;
    else if (key == "XDATA")
        spec.xData = static_cast<int32_t>(ToLong(value));
    else if (key == "ZDATA")
        spec.zData = static_cast<int32_t>(ToLong(value));
    else if (std::sscanf(key.c_str(), "STEPPINGCASE %d%c", &level, &end) == 1 && level >= 0 &&
             level < kPerfSteppingCases)
        spec.steppingCase[level] = ReadCase(value, version);
    else
        return -1;
    // Place ignores case, which lets the upper-case key match the mixed-case list.
    return Place(keys, key);
}

// The function text of a file before 7.0 (or of a 7.0 one that stored none) from its
// split keys; `expression` stands in for a missing one.
static void FinishPerfFunction(PerfCallRecord& spec, PerfFunctionKeys& split, int32_t version,
                               const std::string& expression = {})
{
    // A text from PMExpression wins over split keys in a 7.0 file. In an older file the split keys
    // replace it whenever there are any.
    if (version >= kCircuitVersion70 && !spec.text.empty())
        return;
    // Without a split key the text stays as it was; joining would otherwise make a call out of
    // nothing but defaults.
    if (!split.any)
        return;
    if (split.expression.empty())
        split.expression = expression;
    spec.text = PerfFunctionText(split);
}

// ---- What every window section holds ----

namespace {

void WriteWindowHead(PlotSectionEntries& e, const PlotWindowKeys& w, int analysis)
{
    // ReadPlotWindow drops what comes before Analysis, so the tables have it at place 0 and the
    // section opens with it.
    e.Text("Analysis", AnalysisName(analysis));
    e.Text("Title", w.title);
    e.YesNo("AutoTitle", w.autoTitle);
    // A zero length means there is no placement to store. ReadWindowKey sets a length itself, so a
    // placement that was in the file is written back.
    if (w.placement.length)
        e.Text("Window Placement", WindowPlacementText(w.placement));
    if (PrintPreviewWritten(w.printPreview))
        e.Text("PrintPreview", PrintPreviewText(w.printPreview));
    e.Text("Font", FontText(w.font));
}

// A key every window section has: its place in `table`, else -1.
int ReadWindowKey(PlotWindowKeys& w, const std::vector<std::string>& table, const std::string& key,
                  const std::string& value)
{
    if (key == "TITLE")
        w.title = value;
    else if (key == "AUTOTITLE")
        w.autoTitle = IsYes(value.c_str()) ? 1 : 0;
    else if (key == "WINDOW PLACEMENT") {
        ParseWindowPlacement(value.c_str(), w.placement);
        w.placement.length = 44;  // stored, even when never set
    }
    else if (key == "PRINTPREVIEW")
        ParsePrintPreview(value, w.printPreview);
    else if (key == "FONT")
        w.font = ReadFontValue(value);
    else if (key == "OBJECT DEFAULT FONT")
        w.objectFont = ReadFontValue(value);
    else if (key == "WINBACKGROUND COLOR")
        w.background = static_cast<int32_t>(ToLong(value));
    else if (key == "SELECT COLOR")
        w.selectColour = static_cast<int32_t>(ToLong(value));
    else if (key == "SELECT BOX COLOR")
        w.selectBoxColour = static_cast<int32_t>(ToLong(value));
    else
        return -1;
    // The place depends on the caller's table: Select Color is 12 for a performance plot and 13
    // for a 3D graph.
    return Place(table, key);
}

// An integer, On/Off or True/False key of a table of them: its place, else -1.
template <class Record>
int ReadFieldKey(Record& r, const std::vector<std::string>& table, const std::string& key, const std::string& value,
                 std::initializer_list<std::pair<const char*, int32_t Record::*>> ints,
                 std::initializer_list<std::pair<const char*, int32_t Record::*>> flags)
{
    // Each pair ties a key to a field of the record. A new plain key needs its pair in the
    // caller's list and an entry in the table; without the latter the field would be set but -1
    // returned, and the entry kept as unknown as well.
    for (auto [name, field] : ints)
        if (EqualNoCase(key, name)) {
            r.*field = static_cast<int32_t>(ToLong(value));
            return Place(table, key);
        }
    for (auto [name, field] : flags)
        if (EqualNoCase(key, name)) {
            // On, True and Yes all set the flag, whichever spelling the writer uses for this key;
            // other text clears it.
            r.*field = IsOn(value.c_str()) || IsTrue(value.c_str()) || IsYes(value.c_str()) ? 1 : 0;
            return Place(table, key);
        }
    return -1;
}

}  // namespace

// Ends the gathering for a section: the lines are moved out, so the entries must not be used for
// writing afterwards.
void CircuitFile::WritePlotEntries(PlotSectionEntries& entries, const UnknownEntries& unknown)
{
    for (const std::string& line : MergeEntries(std::move(entries.lines), unknown)) {
        *out_ += line;
        *out_ += '\n';
    }
}

// The window's tool bar (from 6.0) and its graphic objects in the version's form.
void CircuitFile::WritePlotWindowAttached(const PlotWindowKeys& w, int windowKind)
{
    // Has to run after WritePlotEntries, because each of these begins a section of its own and
    // would cut the window's entries short.
    for (const auto& [header, lines] : w.attached) {
        if (EqualNoCase(header, "AObject")) {
            // Graphic objects are parsed from their kept lines and written anew, as their form
            // depends on the version and the window kind. The other sections go out line by line
            // as they were kept.
            const std::vector<std::string> written =
                AObjectLines(AObjectFromKeptLines(lines, 0), version, windowKind, w.objectFont.color);
            // With no lines for this version, not even the header is written.
            if (written.empty())
                continue;
            Header("AObject");
            for (const std::string& line : written) {
                *out_ += line;
                *out_ += '\n';
            }
        } else if (version >= kCircuitVersion60) {
            Header(header.c_str());
            for (const std::string& line : lines) {
                *out_ += line;
                *out_ += '\n';
            }
        }
    }
}

// Reads a window section: ANALYSIS with a valid name makes the window in the list of its
// analysis; entries before it have no window and are dropped. `take` reads a key into
// the window made last, giving its place or -1 for a key it does not know.
template <class Record>
Record* CircuitFile::ReadPlotWindow(std::vector<Record> (&lists)[3], int windowKind,
                                    const std::function<int(Record&, const std::string&, const std::string&)>& take,
                                    const std::function<void(Record&)>& finish)
{
    Record* window = nullptr;
    // Both pointers are cleared before reading. A curve section that follows a window of another
    // kind, or one with an unknown analysis, therefore finds no window and is not added to an
    // earlier one.
    plotWindow_ = nullptr;
    perfWindow_ = nullptr;
    int place = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "ANALYSIS") {
            // finish has to run before emplace_back below: a growing vector may move its records
            // and leave this pointer dangling. It also closes one window when a second ANALYSIS in
            // the same section starts the next.
            if (window)
                finish(*window);
            analysis_ = AnalysisIndexFromName(value.c_str());
            // An unknown analysis name leaves no window, and entries are skipped up to the next
            // ANALYSIS.
            window = analysis_ >= 0 ? &lists[analysis_].emplace_back() : nullptr;
            if (window)
                window->fromFile = true;
            plotWindow_ = window;
            plotWindowKind_ = windowKind;
            // Analysis is at place 0 in all three window tables, so unknown entries right after it
            // are kept with that place.
            place = 0;
            continue;
        }
        if (!window)
            continue;
        // A known key moves the place on, and an unknown entry is kept with the place of the last
        // known one. After Title, which is at place 1, two unknown entries both get 1 and stay in
        // their order.
        if (const int at = take(*window, key, value); at >= 0) {
            place = at;
            window->given.insert(key);
        } else
            window->unknown.lines.emplace_back(place, entryLine_);
    }
    // The last window has no ANALYSIS after it to finish it.
    if (window)
        finish(*window);
    return window;
}

// ---- [Performance] and [Performance WaveForm] ----

int CircuitFile::PerformanceSection(const PerformanceWindowRecord* window, int analysis)
{
    const std::vector<std::string>& table = PerformanceKeys();
    // When writing, window must not be null. When reading, both parameters go unused: the record
    // is made in the document's list and the analysis comes from the file.
    if (writing_) {
        const PerformanceWindowRecord& w = *window;
        Header("Performance");
        PlotSectionEntries e{table};
        WriteWindowHead(e, w, analysis);
        e.Int("Grid Color", w.gridColour);
        if (version >= kCircuitVersion70) {
            e.Int("Grid Weight", w.gridWeight);
            // A pattern without a name is left out, so no empty entry gets into the file.
            if (const char* pattern = PatternName(w.gridPattern))
                e.Text("Grid Pattern", pattern);
        }
        e.Int("Graph Background", w.graphBackground);
        e.Text("Object Default Font", FontText(w.objectFont));
        e.Int("WinBackGround Color", w.background);
        if (version >= kCircuitVersion60) {
            e.Int("Select Color", w.selectColour);
            e.Int("Select Box Color", w.selectBoxColour);
            e.TrueFalse("Tracker Intercept", w.trackerIntercept);
            e.TrueFalse("Tracker Mouse", w.trackerMouse);
            e.TrueFalse("Tracker Cursor", w.trackerCursor);
        }
        if (version >= kCircuitVersion70) {
            e.Text("Tracker Foreground", FontText(w.trackerForeground));
            e.Int("Tracker Background", w.trackerBackground);
            e.Int("Baseline color", w.baselineColour);
            e.TrueFalse("Static Grids", w.staticGrids);
        }
        // No field stands behind this fixed text. The reader accepts the key and ignores its
        // value, which keeps the entry from being stored as unknown and written a second time.
        e.Text("ScaleColor", "On");
        e.YesNo("Same Y Scales", w.sameYScales);
        e.Int("Options", w.options);
        if (version >= kCircuitVersion70 && w.plusMark)
            e.Text("PLUSMARK", "True");
        if (version >= kCircuitVersion60)
            e.TrueFalse("Horizontal Cursor", w.horizontalCursor);
        WritePlotEntries(e, w.unknown);
        WritePlotWindowAttached(w, kAObjectPerformance);
        // Curves follow their own window, because a curve section is added on reading to whichever
        // window perfWindow_ holds.
        for (const PerfCurveRecord& curve : w.curves)
            PerformanceWaveFormSection(&curve);
        return 0;
    }
    using R = PerformanceWindowRecord;
    // Kept for the curve sections that follow. It points into a vector, so it holds only until
    // another window is added to the same list.
    perfWindow_ = ReadPlotWindow<R>(
        doc_->plotWindows.performance, kAObjectPerformance,
        [&](R& w, const std::string& key, const std::string& value) {
            if (const int at = ReadWindowKey(w, table, key, value); at >= 0)
                return at;
            if (key == "GRID WEIGHT")
                w.gridWeight = ParseWidth1to20(value.c_str());
            else if (key == "GRID PATTERN")
                w.gridPattern = ParsePatternName(value.c_str());
            else if (key == "TRACKER FOREGROUND")
                w.trackerForeground = ReadFontValue(value);
            else if (key == "SCALECOLOR") {
            } else
                return ReadFieldKey(w, table, key, value,
                                    {{"GRID COLOR", &R::gridColour},
                                     {"GRAPH BACKGROUND", &R::graphBackground},
                                     {"TRACKER BACKGROUND", &R::trackerBackground},
                                     {"BASELINE COLOR", &R::baselineColour},
                                     {"OPTIONS", &R::options}},
                                    {{"TRACKER INTERCEPT", &R::trackerIntercept},
                                     {"TRACKER MOUSE", &R::trackerMouse},
                                     {"TRACKER CURSOR", &R::trackerCursor},
                                     {"STATIC GRIDS", &R::staticGrids},
                                     {"SAME Y SCALES", &R::sameYScales},
                                     {"PLUSMARK", &R::plusMark},
                                     {"HORIZONTAL CURSOR", &R::horizontalCursor}});
            return Place(table, key);
        },
        [](R&) {});
    return 0;
}

// Several values go out only when they say something: colours above 0, a width above 1, a plot
// number other than 0. Enable is written in any case.
void CircuitFile::WritePerfCurve(const PerfCurveRecord& c, int windowKind)
{
    PlotSectionEntries e{CurveKeys()};
    WritePerfFunction(e, c.function, windowKind);
    // Before 6.0 a curve has one colour entry, which takes the line's. On reading, Color sets line
    // and text alike, so a separate text colour does not survive such a file.
    if (version < kCircuitVersion60) {
        if (c.lineColour > 0)
            e.Int("Color", c.lineColour);
    } else {
        if (c.lineColour > 0)
            e.Int("Line Color", c.lineColour);
        if (c.textColour > 0)
            e.Int("Text Color", c.textColour);
    }
    if (c.lineWidth > 1)
        e.Int("LWdth", c.lineWidth);
    if (version >= kCircuitVersion60)
        if (const char* pattern = PatternName(c.pattern))
            e.Text("Pattern", pattern);
    if (c.plotNum)
        e.Int("PlotNum", c.plotNum);
    if (version >= kCircuitVersion70)
        e.Int("AliasID", c.aliasId);
    e.Int("Enable", c.enable);
    for (int a = 0; a < 2 && c.axes; ++a) {
        const PerfCurveAxis& axis = c.axis[a];
        const std::string x(1, "XY"[a]);
        e.YesNo("Auto Scale " + x, axis.autoScale);
        e.Double("Range Min " + x, axis.min);
        e.Double("Range Max " + x, axis.max);
        if (version >= kCircuitVersion70) {
            e.Double("Range Grid " + x, axis.grid);
            e.Double("Range Bold " + x, axis.bold);
        }
        e.Text("VFmt" + x, axis.valueFormat);
        e.Text("SFmt" + x, axis.scaleFormat);
        // -1 means that no setting is held, which is not the same as False, held as 0.
        if (version >= kCircuitVersion70 && axis.linear != -1)
            e.TrueFalse("Linear" + x, axis.linear);
    }
    WritePlotEntries(e, c.unknown);
}

int CircuitFile::ReadPerfCurveKey(PerfCurveRecord& c, PerfFunctionKeys& split, const std::string& key,
                                  const std::string& value)
{
    const std::vector<std::string>& table = CurveKeys();
    if (const int at = ReadPerfFunctionKey(c.function, split, key, value, kAObjectPerformance); at >= 0)
        return at;
    // Converted ahead for the number keys; for a text value such as a pattern or a format the
    // result is not used.
    const int32_t n = static_cast<int32_t>(ToLong(value));
    if (key == "COLOR")
        c.lineColour = c.textColour = n;
    else if (key == "LINE COLOR")
        c.lineColour = n;
    else if (key == "TEXT COLOR")
        c.textColour = n;
    else if (key == "LWDTH")
        c.lineWidth = n;
    else if (key == "PATTERN")
        c.pattern = ParsePatternName(value.c_str());
    else if (key == "PLOTNUM")
        c.plotNum = n;
    else if (key == "ALIASID")
        c.aliasId = n;
    else if (key == "ENABLE")
        c.enable = n;
    else {
        // An axis key has to be in the table and end in X or Y. "RANGE MIN X" gives axis 0 and,
        // trimmed, "RANGE MIN"; "VFMTY" gives axis 1 and "VFMT". The place is tested first, so
        // key.back() is not called on an empty key.
        const int at = Place(table, key, FunctionStart(table));
        if (at < 0 || (key.back() != 'X' && key.back() != 'Y'))
            return -1;
        PerfCurveAxis& axis = c.axis[key.back() == 'X' ? 0 : 1];
        const std::string name = Trim(key.substr(0, key.size() - 1));
        if (name == "AUTO SCALE")
            axis.autoScale = IsYes(value.c_str()) ? 1 : 0;
        else if (name == "RANGE MIN")
            axis.min = ToDouble(value);
        else if (name == "RANGE MAX")
            axis.max = ToDouble(value);
        else if (name == "RANGE GRID")
            axis.grid = ToDouble(value);
        else if (name == "RANGE BOLD")
            axis.bold = ToDouble(value);
        else if (name == "VFMT")
            axis.valueFormat = value;
        else if (name == "SFMT")
            axis.scaleFormat = value;
        else if (name == "LINEAR")
            axis.linear = IsTrue(value.c_str()) ? 1 : 0;
        else
            return -1;
        // One axis key is enough for WritePerfCurve to write both axes; values the file did not
        // give go out as the record first had them.
        c.axes = true;
        return at;
    }
    return Place(table, key, FunctionStart(table));
}

// Writes the given curve, or adds one to the performance window read last. It has no Analysis
// entry to wait for, so the record is made at once and even an empty section gives a curve.
int CircuitFile::PerformanceWaveFormSection(const PerfCurveRecord* curve)
{
    if (writing_) {
        Header("Performance WaveForm");
        WritePerfCurve(*curve, kAObjectPerformance);
        return 0;
    }
    // Without a performance window to hold it, the curve is passed over and no record is made.
    if (!perfWindow_) {
        SectionLines();
        return 0;
    }
    PerfCurveRecord& c = perfWindow_->curves.emplace_back();
    PerfFunctionKeys split;
    // Unknown entries ahead of the first known key carry -1, as there is no known entry for them
    // to follow.
    int place = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (const int at = ReadPerfCurveKey(c, split, key, value); at >= 0)
            place = at;
        else
            c.unknown.lines.emplace_back(place, entryLine_);
    }
    // The split keys may come in any order, so they are joined only after the last entry.
    FinishPerfFunction(c.function, split, version);
    return 0;
}

// ---- [Graph 3D] ----

int CircuitFile::Graph3DSection(const Graph3DWindowRecord* window, int analysis)
{
    const std::vector<std::string>& table = Graph3DKeys();
    if (writing_) {
        const Graph3DWindowRecord& w = *window;
        Header("Graph 3D");
        PlotSectionEntries e{table};
        WriteWindowHead(e, w, analysis);
        e.Text("Object Default Font", FontText(w.objectFont));
        e.Int("WinBackGround Color", w.background);
        e.Int("WireGrid Color", w.wireGridColour);
        e.Int("Grid Color", w.gridColour);
        e.Int("BackGroundX", w.backgroundX);
        e.Int("BackGroundY", w.backgroundY);
        e.Int("BackGroundZ", w.backgroundZ);
        if (version >= kCircuitVersion60) {
            e.Int("Select Color", w.selectColour);
            e.Int("Select Box Color", w.selectBoxColour);
        }
        e.Int("Color", w.colour);
        e.OnOff("Isolines", w.isolines);
        e.OnOff("Axis Background", w.axisBackground);
        e.OnOff("Grid", w.grid);
        e.OnOff("Axes", w.axes);
        e.OnOff("Scales", w.scales);
        e.OnOff("Contour", w.contour);
        e.OnOff("Flash Cursor", w.flashCursor);
        e.Int("Patches X", w.patchesX);
        e.Int("Patches Z", w.patchesZ);
        e.Double("XRot", w.xRot);
        e.Double("YRot", w.yRot);
        e.Double("ZRot", w.zRot);
        e.YesNo("Performance", w.performance);
        // The axis letter comes from "XYZ", and the reader turns it back into the index with
        // key[4] - 'X': "SFMTY" sets scaleFormat[1].
        for (int axis = 0; axis < 3; ++axis) {
            const std::string name(1, "XYZ"[axis]);
            e.Text("VFmt" + name, w.valueFormat[axis]);
            e.Text("SFmt" + name, w.scaleFormat[axis]);
        }
        if (version >= kCircuitVersion60 && w.slopeCalculation)
            e.Int("Slope Calculation", w.slopeCalculation);
        // Before 7.0 "Expression" is read as the function's key, so the window's own expression
        // must not be written under that name.
        if (version >= kCircuitVersion70 && !w.expression.empty())
            e.Text("Expression", w.expression);
        WritePerfFunction(e, w.function, kAObjectSurface);
        WritePlotEntries(e, w.unknown);
        WritePlotWindowAttached(w, kAObjectSurface);
        return 0;
    }
    using R = Graph3DWindowRecord;
    // Shared by the two lambdas below: the first gathers split keys in it, the second joins and
    // clears them.
    PerfFunctionKeys split;
    // Keys are offered to the shared window keys, then to this window's fields, and last to the
    // performance function, whose place is shifted by FunctionStart: Function is 1 in its own list
    // and 38 in this table.
    ReadPlotWindow<R>(
        doc_->plotWindows.graph3D, kAObjectSurface,
        [&](R& w, const std::string& key, const std::string& value) {
            if (const int at = ReadWindowKey(w, table, key, value); at >= 0)
                return at;
            // Before 7.0 "Expression" is the function's.
            if (key == "EXPRESSION" && version >= kCircuitVersion70)
                w.expression = value;
            else if (key == "XROT")
                w.xRot = ToDouble(value);
            else if (key == "YROT")
                w.yRot = ToDouble(value);
            else if (key == "ZROT")
                w.zRot = ToDouble(value);
            else if (key.size() == 5 && (key.starts_with("VFMT") || key.starts_with("SFMT")) &&
                     (key[4] == 'X' || key[4] == 'Y' || key[4] == 'Z'))
                (key[0] == 'V' ? w.valueFormat : w.scaleFormat)[key[4] - 'X'] = value;
            else if (const int at = ReadFieldKey(w, table, key, value,
                                                 {{"WIREGRID COLOR", &R::wireGridColour},
                                                  {"GRID COLOR", &R::gridColour},
                                                  {"BACKGROUNDX", &R::backgroundX},
                                                  {"BACKGROUNDY", &R::backgroundY},
                                                  {"BACKGROUNDZ", &R::backgroundZ},
                                                  {"COLOR", &R::colour},
                                                  {"PATCHES X", &R::patchesX},
                                                  {"PATCHES Z", &R::patchesZ},
                                                  {"SLOPE CALCULATION", &R::slopeCalculation}},
                                                 {{"ISOLINES", &R::isolines},
                                                  {"AXIS BACKGROUND", &R::axisBackground},
                                                  {"GRID", &R::grid},
                                                  {"AXES", &R::axes},
                                                  {"SCALES", &R::scales},
                                                  {"CONTOUR", &R::contour},
                                                  {"FLASH CURSOR", &R::flashCursor},
                                                  {"PERFORMANCE", &R::performance}});
                     at >= 0)
                return at;
            else if (const int fn = ReadPerfFunctionKey(w.function, split, key, value, kAObjectSurface); fn >= 0)
                return fn + static_cast<int>(FunctionStart(table));
            else
                return -1;
            return Place(table, key);
        },
        [&](R& w) {
            // In a 7.0 file the Expression entry went to the window, so the window's expression
            // has to stand in when split keys came without one.
            FinishPerfFunction(w.function, split, version, w.expression);
            // Cleared so that a second window in the same section does not take over the keys of
            // the first.
            split = {};
        });
    return 0;
}

// ---- [Monte Carlo] ----

int CircuitFile::MonteCarloSection(const MonteCarloWindowRecord* window, int analysis)
{
    const std::vector<std::string>& table = MonteCarloKeys();
    if (writing_) {
        const MonteCarloWindowRecord& w = *window;
        Header("Monte Carlo");
        PlotSectionEntries e{table};
        WriteWindowHead(e, w, analysis);
        e.Text("Object Default Font", FontText(w.objectFont));
        e.Int("BackGroundColor", w.backgroundColour);
        e.Int("Grid Color", w.gridColour);
        e.Int("Fore Color", w.foreColour);
        e.Int("Shadow Color", w.shadowColour);
        e.Int("WinBackGround Color", w.background);
        if (version >= kCircuitVersion60) {
            e.Int("Select Color", w.selectColour);
            e.Int("Select Box Color", w.selectBoxColour);
        }
        e.Int("Intervals", w.intervals);
        e.Text("Format", w.format);
        // The histogram kind makes this leave out XData, ZData and the stepping cases.
        WritePerfFunction(e, w.function, kAObjectHistogram);
        WritePlotEntries(e, w.unknown);
        WritePlotWindowAttached(w, kAObjectHistogram);
        return 0;
    }
    using R = MonteCarloWindowRecord;
    PerfFunctionKeys split;
    // XData, ZData and stepping cases come back as -1 for a histogram and are kept as unknown
    // entries. For the function's own keys the offset is 16, so TempCase moves from 9 to 25.
    ReadPlotWindow<R>(
        doc_->plotWindows.monteCarlo, kAObjectHistogram,
        [&](R& w, const std::string& key, const std::string& value) {
            if (const int at = ReadWindowKey(w, table, key, value); at >= 0)
                return at;
            if (key == "FORMAT")
                w.format = value;
            else if (const int at = ReadFieldKey(w, table, key, value,
                                                 {{"BACKGROUNDCOLOR", &R::backgroundColour},
                                                  {"GRID COLOR", &R::gridColour},
                                                  {"FORE COLOR", &R::foreColour},
                                                  {"SHADOW COLOR", &R::shadowColour},
                                                  {"INTERVALS", &R::intervals}},
                                                 {});
                     at >= 0)
                return at;
            else if (const int fn = ReadPerfFunctionKey(w.function, split, key, value, kAObjectHistogram); fn >= 0)
                return fn + static_cast<int>(FunctionStart(table));
            else
                return -1;
            return Place(table, key);
        },
        [&](R& w) {
            // A histogram has no expression of its own to stand in, so split keys without
            // Expression give a call whose first argument is empty.
            FinishPerfFunction(w.function, split, version);
            split = {};
        });
    return 0;
}

// Must run with writing_ set, as the section methods would otherwise start reading. Histograms go
// out first, then 3D graphs, then performance plots, and windows of one kind and analysis keep
// their list order.
void CircuitFile::WritePlotWindows()
{
    const PlotWindowLists& lists = doc_->plotWindows;
    // The list index is also the analysis: it is written by name, and ReadPlotWindow uses that
    // name to pick the same list again.
    for (int a = 0; a < 3; ++a)
        for (const MonteCarloWindowRecord& w : lists.monteCarlo[a])
            MonteCarloSection(&w, a);
    for (int a = 0; a < 3; ++a)
        for (const Graph3DWindowRecord& w : lists.graph3D[a])
            Graph3DSection(&w, a);
    for (int a = 0; a < 3; ++a)
        for (const PerformanceWindowRecord& w : lists.performance[a])
            PerformanceSection(&w, a);
}

}  // namespace ob7
