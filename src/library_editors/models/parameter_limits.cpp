/*
 * Loads lower and upper limits for model parameters and checks the models of libraries against
 * them. Loading has two steps: LoadParameterLimits keeps a limit file's text in one static table
 * and sorts its lines by model type, and Limits parses a type's lines when that type is first
 * asked for. Reading a file marks the limits of all types as unparsed, so the file read last is
 * the one in force. CheckModelLibraryParameters drives the check: it walks the library files
 * reachable from the default library, loads each into a temporary ModelLibrary and writes the
 * violations to a text report, with messages routed there too.
 */
#include "library_editors/models/parameter_limits.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "netlist/spice_to_library.h"
#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "foundation/text_functions.h"
#include "foundation/textfile.h"
#include "library_editors/models/model_library_window.h"
#include "netlist/library_index.h"
#include "netlist/model_library.h"
#include "netlist/model_text.h"
#include "sim/devices/model_types.h"

namespace ob7 {

namespace {

constexpr const char* kDefaultLimitsFile = "default.san";
constexpr const char* kUserLimitsFile = "user.san";
constexpr const char* kReportFile = "Sanity.doc";

// The type numbers that can have limits, 0 to 17 and 32 to 38. The others keep an empty limit list
// and get just the missing-name check. The limits editor has its own copy of this range in
// IsAnalogType, and the two must agree.
bool HasLimits(int t) { return (t >= 0 && t <= 17) || (t >= 32 && t <= 38); }

// The limits by type, each filled from its limit file lines at its first use: sizing a type's
// limits parses its parameter list, and a run meets the limits of the types it uses alone.
struct LimitTable {
    // Holds one entry per parameter, in the order of the type's parameter list, so a parameter
    // index serves both.
    std::array<std::vector<ParameterLimit>, ModelTypeCount> limits;
    // The "name=value" lines of each type's section, trimmed, in the text of the file they
    // came from (the default's, then the user's); parsed when the type is first used.
    std::array<std::vector<std::string_view>, ModelTypeCount> lines;
    // The views in `lines` point into these strings, so a text may be replaced only after the
    // lines taken from it are cleared.
    std::array<std::string, 2> texts;
    // False means the type's limits must be parsed from `lines` again before use. Limits sets it
    // and LoadParameterLimits clears it.
    std::array<bool, ModelTypeCount> filled{};
};

std::string_view TrimBlanks(std::string_view v) {
    const size_t first = v.find_first_not_of(" \t");
    // A line of blanks alone has no first character to start from and gives an empty view.
    if (first == std::string_view::npos) return {};
    return v.substr(first, v.find_last_not_of(" \t") - first + 1);
}

LimitTable& Table() {
    static LimitTable table;
    return table;
}

// The limit files are read at the first use, and a type's limits taken from their lines at
// that type's first use.
bool limitsRead = false;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One field of a limit line: "NONE" is no limit, anything else a number or expression.
void ReadLimitField(const std::string& field, bool& none, double& value) {
    const std::string text = Trimmed(field);
    none = text == "NONE";
    // The value under "no limit" is a plain 0 that has no meaning; readers test the flag first.
    value = none ? 0 : EvalNumberOrExpressionNoErr(text.c_str());
}

// The first parameter of the type with that name (any case), or -1.
int FindModelParamExact(int type, const std::string& name) {
    const ModelTypeInfo& row = ModelTypeRow(type);
    for (int i = 0; i < row.paramCount; ++i)
        if (strcasecmp(row.params[i].name, name.c_str()) == 0) return i;
    // -1 lets Limits pass over a line whose name the type does not have, without dropping the rest
    // of the section.
    return -1;
}

std::vector<ParameterLimit>& Limits(int type) {
    if (!limitsRead) LoadAllParameterLimits();
    LimitTable& table = Table();
    // The reference stays usable across reloads because the vectors sit in a static table, but a
    // reload followed by a new parse reassigns the elements, so a reference to a single limit must
    // not be kept over it.
    std::vector<ParameterLimit>& limits = table.limits[type];
    if (table.filled[type]) return limits;
    table.filled[type] = true;
    // Each parameter starts with no limit on either side, so one that the file leaves out is not
    // checked. A type without limits gets an empty list; SectionType gives it no lines, so the
    // loop below cannot index into that list.
    limits.assign(HasLimits(type) ? ModelTypeRow(type).paramCount : 0, ParameterLimit{});
    for (const std::string_view line : table.lines[type]) {
        const size_t equals = line.find('=');
        // The '=' is certain to be there, since LoadParameterLimits keeps no line without one.
        // When a name occurs twice, the later line overwrites the earlier.
        const int param = FindModelParamExact(type, std::string(TrimBlanks(line.substr(0, equals))));
        if (param < 0) continue;
        // Upper case makes "None" in any spelling equal the "NONE" that ReadLimitField compares
        // with. For "NAME=1,None" the value becomes "1,NONE", the comma is at 1, and the result is
        // a minimum of 1 with no maximum.
        const std::string value = Upper(std::string(line.substr(equals + 1)));
        const size_t comma = value.find(',');
        ParameterLimit& limit = limits[param];
        ReadLimitField(value.substr(0, comma), limit.noMin, limit.min);
        ReadLimitField(comma == std::string::npos ? std::string() : value.substr(comma + 1), limit.noMax, limit.max);
    }
    return limits;
}

// The type of a section line "[name]", or -1; `names` holds each type's library name.
int SectionType(std::string_view line, const std::array<std::string, ModelTypeCount>& names) {
    // The size test comes first because front and back need a non-empty line, and a lone "[" would
    // pass as its own closing bracket's partner otherwise.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return -1;
    const std::string name(line.substr(1, line.size() - 2));
    for (int t = 0; t < ModelTypeCount; ++t)
        if (HasLimits(t) && strcasecmp(name.c_str(), names[t].c_str()) == 0) return t;
    // An unknown section such as "[Main]" also ends the one before it, so its lines are not taken
    // for limits.
    return -1;
}

// The too-small / too-big line of one value.
void ReportLimitViolation(TextFile& report, int type, const char* modelName, double value, int param, bool big) {
    // A value of 5 over a maximum of 3 reads "Parameter X=5 is too big(max=3) in model M." The
    // formatted strings are temporaries that live until the Printf call is done.
    report.Printf("\tParameter %s=%s is too %s(%s=%s) in model %s.\n", ModelTypeRow(type).params[param].name,
                  FormatModelValue(value).c_str(), big ? "big" : "small", big ? "max" : "min",
                  FormatParameterLimit(type, param, big).c_str(), modelName);
}

// While the check runs, every message goes into the report, one tab-indented line per line
// of its text, in place of a message box.
class SanityReportSink : public ReportSink {
public:
    explicit SanityReportSink(TextFile& report) : report_(report) {}
    int Deliver(const ReportDelivery& delivery) override {
        std::string text = delivery.text;
        for (const ReportLine& line : delivery.lines) text += "\n" + line.label + ": " + line.value;
        for (size_t start = 0; start < text.size();) {
            // The last line may have no newline; find then gives npos and the text's size takes
            // its place. Setting start to end + 1 afterwards goes past the size and ends the loop.
            const size_t end = std::min(text.find('\n', start), text.size());
            report_.Printf("\t%.*s\n", static_cast<int>(end - start), text.c_str() + start);
            start = end + 1;
        }
        return 0;
    }

private:
    TextFile& report_;
};

}  // namespace

std::vector<ParameterLimit>& ParameterLimitsOf(int modelType) { return Limits(modelType); }

void LoadParameterLimits(bool user) {
    const std::string path = user ? UserFilePath(kUserLimitsFile) : JoinProgramFolder(kDefaultLimitsFile);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    // Set even when the file does not open, so that Limits does not try to read the files again at
    // each call.
    limitsRead = true;
    // Without a user file the defaults loaded before stay as they are. A missing default file goes
    // on with an empty text and so resets all limits to none.
    if (!in && user) return;
    // The file is read whole and its lines looked at in place: every run with a model card
    // reads it.
    std::string text;
    if (in) {
        char buffer[8192];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
        std::fclose(in);
    }
    LimitTable& table = Table();
    // All types are cleared, also those the new file has no section for; this is how the user's
    // file replaces the defaults as a whole. It must happen before the text below is replaced,
    // since old lines may point into it.
    for (int t = 0; t < ModelTypeCount; ++t) {
        table.lines[t].clear();
        table.filled[t] = false;
    }
    table.texts[user] = std::move(text);
    // The lines are cut from the stored string and not from the local one: moving a short string
    // can copy its characters, and views into the local text would then dangle.
    const std::string& kept = table.texts[user];
    const auto trim = TrimBlanks;
    std::array<std::string, ModelTypeCount> names;
    bool named = false;
    int type = -1;
    for (size_t start = 0; start < kept.size();) {
        const size_t end = std::min(kept.find('\n', start), kept.size());
        std::string_view line = trim(std::string_view(kept).substr(start, end - start));
        start = end + 1;
        // Files with CR LF line ends leave a '\r' at the end; blanks before it show up only once
        // it is gone, hence the second trim.
        if (!line.empty() && line.back() == '\r') line = trim(line.substr(0, line.size() - 1));
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The type names are built once, at the first section header, and not at all for a
            // file without sections.
            if (!named) {
                for (int t = 0; t < ModelTypeCount; ++t)
                    if (HasLimits(t)) names[t] = LibraryTypeName(t);
                named = true;
            }
            type = SectionType(line, names);
            continue;
        }
        const size_t equals = line.find('=');
        if (type < 0 || equals == std::string_view::npos) continue;
        table.lines[type].push_back(line);
    }
}

void LoadAllParameterLimits() {
    LoadParameterLimits(false);
    LoadParameterLimits(true);
}

std::string FormatParameterLimit(int modelType, int param, bool upper) {
    const ParameterLimit& limit = Limits(modelType)[param];
    if (upper ? limit.noMax : limit.noMin) return "None";
    return FormatModelValue(upper ? limit.max : limit.min);
}

int WriteParameterLimits() {
    TextFile out;
    const std::string path = UserFilePath(kUserLimitsFile);
    // Nothing is written when the file does not open, and the live limits stay unchanged.
    if (int code = out.OpenWrite(path.c_str())) return code;
    out.WriteText("[Main]\nFileType=SAN\nVersion=1.00\nProgram=Ombrelic\n"
                  "Purpose=This file specifies the min/max limits for the model parameter sanity check.\n");
    for (int t = 0; t < ModelTypeCount; ++t) {
        if (!HasLimits(t)) continue;
        out.Printf("\n[%s]\n", LibraryTypeName(t).c_str());
        const ModelTypeInfo& row = ModelTypeRow(t);
        for (int i = 0; i < row.paramCount; ++i) {
            // Once the limit files are loaded, a type not used so far is parsed here from the text
            // held in memory, not from the file being written.
            const ParameterLimit& limit = Limits(t)[i];
            // A parameter without limits is written as a comment. Reading skips it, which leaves
            // the same "no limit" it started with, and the user still sees the name to fill in.
            if (limit.noMin && limit.noMax) out.Printf(";%s=None,None\n", row.params[i].name);
            else
                out.Printf("%s=%s,%s\n", row.params[i].name, FormatParameterLimit(t, i, false).c_str(),
                           FormatParameterLimit(t, i, true).c_str());
        }
    }
    return out.Close();
}

int CheckLibraryModels(const ModelLibrary& library, TextFile& report) {
    int lines = 0;
    for (LibraryModel* m = library.First(); m; m = ModelLibrary::Next(m)) {
        const int type = m->modelType;
        if (!m->name[0]) {
            report.Printf("\tMissing model name for %s\n", LibraryTypeName(type).c_str());
            ++lines;
        }
        if (!HasLimits(type)) continue;
        const ModelTypeInfo& row = ModelTypeRow(type);
        const std::vector<ParameterLimit>& limits = Limits(type);
        for (int i = 0; i < row.paramCount && i < static_cast<int>(limits.size()); ++i) {
            // Only numeric parameters are compared; states and texts have no order to check.
            if (row.params[i].kind != kParamReal) continue;
            const double v = m->values[i];
            if (v == ParamNotGiven) continue;
            const ParameterLimit& limit = limits[i];
            // The limits themselves are allowed: with 0 and 10, the values 0 and 10 pass, -1 is
            // too small and 11 too big. The second test is written as !(v <= max) so that a NaN,
            // which fails every comparison, is reported as too big when there is a maximum.
            if (!limit.noMin && v < limit.min) {
                ReportLimitViolation(report, type, m->name, v, i, false);
                ++lines;
            } else if (!limit.noMax && !(v <= limit.max)) {
                ReportLimitViolation(report, type, m->name, v, i, true);
                ++lines;
            }
        }
    }
    return lines;
}

void CheckLibraryFileParameters(const std::string& path, TextFile& report) {
    report.Printf("File:%s\n", path.c_str());
    ModelLibrary library;
    // Both the extension and the content must say binary library; otherwise the file is read as
    // SPICE text. A binary library that fails to load has no models checked.
    if (strcasecmp(GetFileExtension(path).c_str(), ".lbr") == 0 && IsModelLibraryFile(path.c_str())) {
        if (library.Load(path.c_str(), true) == 0) CheckLibraryModels(library, report);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.Printf("\tError opening file %s\n", path.c_str());
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The top-level .MODEL statements, outside subcircuits, as library models.
    TranslateSpiceTextToLibrary(text.str(), path, library);
    CheckLibraryModels(library, report);
}

std::vector<std::string> DefaultLibraryFiles() {
    std::vector<std::string> files;
    std::set<std::string> seen;
    // A first-in, first-out queue: the files named by one library are visited in the order of its
    // lines, after those already waiting.
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        std::string name = pending.front();
        pending.erase(pending.begin());
        // A library that is not found is listed too: the report notes that it could not
        // be opened.
        const bool found = NormalizeLibraryName(name) == 0;
        // The name is compared as NormalizeLibraryName left it. Passing over a repeated one also
        // ends the walk when two libraries name each other.
        if (!seen.insert(name).second) continue;
        files.push_back(name);
        if (!found || strcasecmp(GetFileExtension(name).c_str(), ".lbr") == 0) continue;
        std::ifstream in(name);
        std::string line;
        while (std::getline(in, line)) {
            line = Trimmed(line);
            // The blank after ".LIB" is required, so ".LIBRARY" does not match, and the size test
            // makes sure that line[4] exists. The line .LIB "a.lib" leaves a.lib once the quotes
            // are removed.
            if (line.size() < 5 || strncasecmp(line.c_str(), ".LIB", 4) != 0 || !std::isspace(static_cast<unsigned char>(line[4])))
                continue;
            std::string named = Trimmed(line.substr(5));
            std::erase(named, '"');
            if (!named.empty() && named.back() == '\r') named.pop_back();
            if (!named.empty()) pending.push_back(named);
        }
    }
    return files;
}

std::string CheckModelLibraryParameters() {
    const std::string path = UserFilePath(kReportFile);
    TextFile report;
    if (int code = report.OpenWrite(path.c_str())) {
        SetPendingMessageText(path.c_str());
        ReportMessage("E", code);
        // An empty path tells the caller that there is no report.
        return {};
    }
    SanityReportSink messages(report);
    SetParameterCheckSink(&messages);
    for (const std::string& file : DefaultLibraryFiles()) CheckLibraryFileParameters(file, report);
    // The sink is a local object, so it must be uninstalled before this function returns.
    SetParameterCheckSink(nullptr);
    ReloadTextDocument(report, true);
    return path;
}

}  // namespace ob7
