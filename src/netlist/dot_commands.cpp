// Dot commands of a SPICE text: analysis statements fill the analysis set-up; model,
// library, include, parameter and option statements go to their tables.

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

#include "expression/operator_table.h"
#include "foundation/char_classes.h"
#include "foundation/message_codes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "libraries/component_types.h"
#include "netlist/library_index.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/netlist_messages.h"
#include "netlist/netlist_read_internal.h"
#include "netlist/param_statements.h"

namespace ob7 {

namespace {

// Both GCC and Clang check the arguments against the format through the attribute. The result is
// built in a fixed 128-byte buffer, so a text longer than 127 characters is cut off there.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// For texts already known to be numbers, as the sweep bases "10" and "2" are: a parse error is not
// passed on. PlainNumber is the form to use where the text comes from a statement.
double Number(const std::string& text) { return ParseNumber(text.c_str(), nullptr); }

bool BeginsWithLetter(const std::string& t) { return !t.empty() && std::isalpha(static_cast<unsigned char>(t[0])); }

using Handler = int (*)(NetlistCircuit& c, const std::string& line);

// DispatchDotCommand reads the flags of `info` as bits: 1 takes the command in a schematic's
// statements and also in scope 0, 2 takes it in any text, and 4 takes it in every scope. Without
// bit 4 a command counts in scope 1, and in scope 0 if bit 1 is set. A null handler means the line
// is accepted and nothing is done with it here.
struct DotCommand {
    DotCommandInfo info;
    Handler handler;
};

// A failure of AddModelStatement comes back as kMsgReported whatever its own code was, so callers
// must not expect the detailed code. The line is marked under the file being read.
int HandleDotModel(NetlistCircuit& c, const std::string& line) {
    const bool included = c.includes.depth > 0;
    // Inside an include the model belongs to the file being read; in the main text it belongs to
    // the file of its scope.
    const std::string file = included ? CurrentReadFile(c) : ScopeFileName(c.tables, c.currentScope);
    const uint32_t origin = c.tables.scopes[c.currentScope].kind == kScopeSchematic ? kOriginCircuitText
                                                                                    : kOriginTextFile;
    const int code = AddModelStatement(c.tables, line.c_str(), c.currentScope,
                                       StatementOrigin{nullptr, CurrentReadLine(c)}, origin, included, file);
    if (code) MarkErrorLine(c, CurrentReadFile(c), CurrentReadLine(c));
    return code ? kMsgReported : 0;
}

// The reader upper-cases its lines: a file name taken from one is looked for as the text
// it came from spells it, which finds a lower- or mixed-case file without reading its
// folder. The name as given when the text does not hold it.
std::string NameAsWritten(NetlistCircuit& c, const std::string& name) {
    // A negative depth means there is no open source whose text could be searched, so Top() must
    // not be called.
    if (c.includes.depth < 0 || name.empty()) return name;
    const NetlistLineSource& src = c.includes.Top();
    // These checks keep the search inside the text of the current logical line. The subtraction
    // below is unsigned, so a start at or past `pos` would otherwise give a huge length.
    if (!src.text || src.logicalPosition >= src.pos || src.pos > src.text->size()) return name;
    const char* from = src.text->data() + src.logicalPosition;
    const size_t n = src.pos - src.logicalPosition;
    // The first stretch of the line that equals the name once upper-cased wins: for ".lib
    // Models.lib" and the name "MODELS.LIB" the result is "Models.lib". The name has to be
    // upper-case already, since only the text's side is mapped. Adding the sizes, instead of
    // subtracting them, keeps a name longer than the line from wrapping around.
    for (size_t i = 0; i + name.size() <= n; ++i) {
        size_t k = 0;
        while (k < name.size() && ToUpperMap(from[i + k]) == name[k]) ++k;
        if (k == name.size()) return std::string(from + i, name.size());
    }
    return name;
}

// A file a statement names could not be read: one found nowhere is reported with the
// folders it was looked for in; one that is there (a special file, too large, not
// readable) by the path where it was found.
int ReportNamedFileNotFound(NetlistCircuit& c, int code, const std::string& name, const std::string& found) {
    // File codes are kMsgErrnoBase plus an errno value, so this one comparison picks out "no such
    // file" from the other reasons an open can fail.
    const std::string where = code == kMsgErrnoBase + ENOENT
                                  ? name + " (looked in " + NamedFileFolders(CurrentReadFile(c)) + ")"
                                  : found;
    SetPendingMessageText(where.c_str());
    return ReportReadError(c, code, where.c_str());
}

// ".LIB file section", as other readers' model files are written: the file's text between
// its ".LIB section" and ".ENDL" lines is read as an include. False when the line has
// another form, or when its unquoted text names a file as it stands (a name with a blank).
bool SplitLibrarySection(NetlistCircuit& c, const std::string& line, std::string& file, std::string& section) {
    size_t p = line.find(' ');
    if (p == std::string::npos) return false;
    p = line.find_first_not_of(' ', p);
    if (p == std::string::npos) return false;
    size_t fileEnd;
    if (line[p] == '"' || line[p] == '\'') {
        // The closing quote has to be the same character as the opening one, so a name in double
        // quotes may hold an apostrophe.
        const size_t close = line.find(line[p], p + 1);
        if (close == std::string::npos) return false;
        file = line.substr(p + 1, close - p - 1);
        fileEnd = close + 1;
    } else {
        fileEnd = line.find(' ', p);
        // One unquoted word is a plain library name without a section, which HandleDotLib then
        // treats as a library reference.
        if (fileEnd == std::string::npos) return false;
        file = line.substr(p, fileEnd - p);
    }
    const size_t s = line.find_first_not_of(' ', fileEnd);
    if (s == std::string::npos || file.empty()) return false;
    const size_t e = line.find_last_not_of(' ');
    section = line.substr(s, e - s + 1);
    // A section is a single word. More words mean that this is not the section form.
    if (section.find(' ') != std::string::npos) return false;
    const bool quoted = line[p] == '"' || line[p] == '\'';
    // A nonzero result of CheckFileExists means the file is not there. For ".LIB MY MODELS.LIB"
    // the split gives "MY" and "MODELS.LIB"; if a file "MY MODELS.LIB" exists, the answer is false
    // and the whole text is taken as one library name. Quotes settle the question without looking
    // at the disk.
    return quoted || CheckFileExists(FindNamedFile(NameAsWritten(c, line.substr(p, e - p + 1)), CurrentReadFile(c))) != 0;
}

}  // namespace

// `opened` tells that the line has the section form, not that the file could be opened: it is true
// on the error returns below as well. A caller has to stop on either a code or `opened`, or the
// line would be handled a second time as a library reference.
int OpenLibrarySection(NetlistCircuit& c, const std::string& line, bool* opened) {
    *opened = false;
    std::string file, section;
    if (!c.Token(2)[0] || !SplitLibrarySection(c, line, file, section)) return 0;
    *opened = true;
    // This has to come before the entry at depth + 1 is touched, since kMaxIncludeDepth is the
    // last index used.
    if (c.includes.depth >= kMaxIncludeDepth) return ReportReadError(c, 10907);
    const std::string path = FindNamedFile(NameAsWritten(c, file), CurrentReadFile(c));
    NetlistLineSource& entry = c.includes.entries[c.includes.depth + 1];
    if (int code = entry.OpenFile(path)) return ReportNamedFileNotFound(c, code, file, path);
    entry.section = section;
    // The depth goes up only after the file is open and its section is set. A failed open
    // therefore leaves the statement's own file as the current source, which the error report
    // above relies on for its file and line.
    ++c.includes.depth;
    return 0;
}

namespace {

// The section form is tried first, because it opens a file to be read in place, while the rest of
// this handler only files a reference. A bare ".LIB" reaches AddLibraryReference with an empty
// name.
int HandleDotLib(NetlistCircuit& c, const std::string& line) {
    bool section = false;
    if (int code = OpenLibrarySection(c, line, &section); code || section) return code;
    std::string name;
    if (c.Token(1)[0]) {
        if (int code = ParseIncludeFileName(name, line)) return ReportReadError(c, code, line.c_str());
        // A bare name is looked for beside the file that names it and in the working folder
        // before the library path, and kept as the absolute path of what was found.
        name = FindNamedFile(NameAsWritten(c, name), CurrentReadFile(c));
    }
    int index = 0;
    const int code = AddLibraryReference(c.tables, name, 0, &index, false);
    // kMsgReported means the message is already out, so it is passed on as it is and not reported
    // twice. `name` stands for both the wanted and the found file, since it already holds what
    // FindNamedFile returned.
    if (code && code != kMsgReported) return ReportNamedFileNotFound(c, code, name, name);
    return code;
}

// The reference points into c.statements and is good only until the vector grows again. Callers
// that go on to parse take a copy for this reason.
StatementLine& AddStatementLine(NetlistCircuit& c, const std::string& line) {
    StatementLine s;
    s.text = line;
    s.line = CurrentReadLine(c);
    s.scope = c.currentScope;
    c.statements.push_back(std::move(s));
    return c.statements.back();
}

int HandleDotOptions(NetlistCircuit& c, const std::string& line) {
    AddStatementLine(c, line);
    return 0;
}

// The line is kept before it is parsed, so it stays in c.statements even when an assignment fails.
// kMsgExpecting is the one code reported here, because it needs the text of what was expected;
// other codes go back to the caller unchanged.
int HandleDotParam(NetlistCircuit& c, const std::string& line) {
    const StatementLine s = AddStatementLine(c, line);
    std::string expected;
    const int code =
        ParseParamAssignments(c.tables, c.tokens, s.scope, StatementOrigin{nullptr, s.line}, 5, &expected);
    return code == kMsgExpecting ? ReportReadError(c, kMsgExpecting, expected.c_str()) : code;
}

// A .FUNC or .DEFINE line kept as a statement and filed in the define table.
int KeepDefineLine(NetlistCircuit& c, const std::string& line, int keyword) {
    const StatementLine s = AddStatementLine(c, line);
    return ParseDefineStatement(c.tables, line.c_str(), c.currentScope, StatementOrigin{nullptr, s.line}, 5, keyword)
               ? kMsgReported
               : 0;
}

int HandleDotFunc(NetlistCircuit& c, const std::string& line) { return KeepDefineLine(c, line, kKeywordFunc); }

// A schematic's .MACRO: an alias that macro parts look up by name.
int HandleDotMacro(NetlistCircuit& c, const std::string& line) {
    AddStatementLine(c, line);
    return 0;
}

// A schematic's .DEFINE: a symbol of its scope, a macro's too.
int HandleDotDefine(NetlistCircuit& c, const std::string& line) { return KeepDefineLine(c, line, kKeywordDefine); }

int HandleDotOp(NetlistCircuit& c, const std::string&) {
    c.opSeen = true;
    return 0;
}

int HandleDotLoadop(NetlistCircuit& c, const std::string&) {
    c.loadOperatingPoint = true;
    return 0;
}

// The line is stored with its scope and not parsed. ResolveInitialConditions does that later, when
// the nodes and parts it names can be looked up, so a mistake in the line shows up only there.
int HandleDotIcNodeset(NetlistCircuit& c, const std::string& line) {
    c.icStatements.push_back({c.currentScope, line});
    return 0;
}

// A whole token that reads as a number; false for an expression or a symbol.
bool PlainNumber(const std::string& text, double* value) {
    int error = 0;
    *value = ParseNumber(text.c_str(), &error);
    return !text.empty() && !error;
}

// The values of a statement from token i on, a {...} group as one (an expression the run
// evaluates), padded with empty texts to at least n.
int ReadValues(NetlistCircuit& c, int i, size_t n, std::vector<std::string>* values) {
    values->clear();
    while (!c.Token(i).empty()) {
        std::string value;
        if (int code = ParseBraceValue(c, &i, value)) return code;
        values->push_back(value);
    }
    values->resize(std::max(values->size(), n));
    return 0;
}

// A value as an operand of a quotient: a number or one parenthesised group as it is,
// anything else in parentheses.
std::string Operand(const std::string& value) {
    double number = 0;
    if (PlainNumber(value, &number)) return value;
    int depth = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        depth += value[i] == '(' ? 1 : value[i] == ')' ? -1 : 0;
        if (depth == 0 && !(value[0] == '(' && i + 1 == value.size())) return "(" + value + ")";
    }
    return value;
}

// The values are print step, stop time, start time and largest step, then UIC. Five are asked for
// because UIC can stand behind all four.
int HandleDotTran(NetlistCircuit& c, const std::string&) {
    // A recompile for a run leaves the analysis set-up as it stands; the AC, noise, DC and print
    // handlers do the same.
    if (c.runRecompile) return 0;
    std::vector<std::string> v;
    if (int code = ReadValues(c, 1, 5, &v)) return code;
    // TSTEP and TSTOP are both needed: ".TRAN 1u" has no time range to run.
    if (v[1].empty() || v[1] == "UIC") return ReportReadError(c, kMsgMissingValues);
    // Set only once both required values are there, so a rejected statement does not count as
    // seen.
    c.tranSeen = true;
    auto& tr = c.analysis.transient;
    double step = 0, stop = 0;
    const bool numbers = PlainNumber(v[0], &step) && PlainNumber(v[1], &stop);
    // Both ends count as rows: a step of 1 and a stop of 100 give 101. A step of 0 has no
    // quotient, so the earlier count stays.
    if (numbers && step != 0) tr.numberOfPoints = Fmt("%g", stop / step + 1);
    // With an expression among them the count is one too, for the run to evaluate, so the
    // rows keep the deck's print step.
    else if (!numbers && !(PlainNumber(v[0], &step) && step == 0))
        tr.numberOfPoints = Operand(v[1]) + "/" + Operand(v[0]) + "+1";
    tr.timeRange = v[1];
    const std::string& t3 = v[2];
    const std::string& t4 = v[3];
    if (!t4.empty() && t4 != "UIC") tr.maxTimeStep = t4;
    // UIC may follow two, three or four values, so the optional ones present are counted to find
    // its place. ".TRAN 1N 100N UIC" gives 0 and looks at v[2]; ".TRAN 1N 100N 0 2N UIC" gives 2
    // and looks at v[4].
    const int optional = (!t3.empty() && t3 != "UIC") + (!t4.empty() && t4 != "UIC");
    if (v[2 + optional] == "UIC") {
        c.useInitialConditions = true;
        // With UIC the run starts from the given initial conditions, so both operating point flags
        // are cleared.
        c.analysis.flags[kTransient] &= ~(kFlagOperatingPoint | kFlagOperatingPointOnly);
    }
    return 0;
}

// Without DEC, OCT or LIN the values start one token earlier. Such a sweep gets the logarithmic
// flag, while its count is taken as a number of intervals, as for LIN.
int HandleDotAc(NetlistCircuit& c, const std::string&) {
    if (c.runRecompile) return 0;
    const std::string kind = c.Token(1);
    const bool keyword = kind == "DEC" || kind == "OCT" || kind == "LIN";
    std::vector<std::string> v;
    if (int code = ReadValues(c, keyword ? 2 : 1, 3, &v)) return code;
    const bool log = kind != "LIN";
    int& flags = c.analysis.flags[kAc];
    // The old step bits are cleared first, or a LIN after a DEC would leave both kinds set. The
    // other flags of the analysis are kept.
    flags = (flags & ~kStepMask) | (log ? kStepLog : kStepLinear);
    const std::string &count = v[0], &start = v[1], &stop = v[2];
    double n = 0, fstart = 0, fstop = 0;
    const bool numbers = PlainNumber(count, &n) && PlainNumber(start, &fstart) && PlainNumber(stop, &fstop);
    // With an expression among them the count is one too, for the run to evaluate.
    const bool expression = !numbers && !count.empty() && !start.empty() && !stop.empty();
    auto& ac = c.analysis.ac;
    if (kind == "DEC" || kind == "OCT") {
        // The count per decade (octave) times the decades (octaves) of the range, both ends included.
        const double base = kind == "DEC" ? 10 : 2;
        // The formula follows the numeric case below: 10 per decade from 1 to 1000 is 10 * 3 + 1 =
        // 31, and 5 per octave from 1 to 8 is 5 * 3 + 1 = 16. Each operand gets its own
        // parentheses, so a sum in the stop value is not split by the division.
        if (expression) ac.numberOfPoints = Fmt("(%s)*LOG10((%s)/(%s))/LOG10(%g)+1", count.c_str(), stop.c_str(),
                                              start.c_str(), base);
        else if (fstart != 0 && fstop / fstart > 0)
            ac.numberOfPoints = Fmt("%g", n * std::log10(fstop / fstart) / std::log10(base) + 1);
    } else {
        // N intervals: N + 1 frequencies, both ends included.
        if (!expression) ac.numberOfPoints = Fmt("%g", n + 1);
        else ac.numberOfPoints = "(" + count + ")+1";
    }
    // Ranges are kept with the stop value first: 1 to 1000 becomes "1000,1". The DC ranges below
    // use the same order.
    ac.frequencyRange = stop;
    if (!start.empty()) ac.frequencyRange += "," + start;
    return 0;
}

// Read from the form ".NOISE V(OUT) VIN": the tokens between the parentheses are put together
// again as the output, and the token after them is the input source. A line that does not begin
// this way is passed over without a message. The results go to the AC set-up, since noise is part
// of that analysis.
int HandleDotNoise(NetlistCircuit& c, const std::string&) {
    if (c.runRecompile) return 0;
    if (c.Token(1)[0] != 'V' || c.Token(2) != "(") return 0;
    std::string output;
    int i = 3;
    for (; c.Token(i)[0] && c.Token(i) != ")"; ++i) output += c.Token(i);
    // Square brackets around the whole output name are not part of it.
    if (output.size() >= 2 && output.front() == '[' && output.back() == ']') output = output.substr(1, output.size() - 2);
    c.analysis.ac.noiseOutput = output;
    std::string input = c.Token(i + 1);
    // The source may also be written in parentheses behind a letter, as V(VIN); the name is then
    // two tokens further on.
    if (c.Token(i + 2) == "(") input = c.Token(i + 3);
    c.analysis.ac.noiseInput = input;
    return 0;
}

// Blanks and commas separate alike: "1 2,3" becomes "1,2,3". The list ends at the first token that
// begins with a letter, which is how a second sweep or a keyword behind it is left alone.
std::string JoinCommaList(const NetlistCircuit& c, int index) {
    std::string out;
    for (;; ++index) {
        const std::string t = c.Token(index);
        if (t.empty() || BeginsWithLetter(t)) break;
        if (t == ",") continue;
        if (!out.empty()) out += ',';
        out += t;
    }
    return out;
}

// On success `index` is moved to the first token after the sweep, where HandleDotDc looks for a
// second one; on an error it is left as it was.
int ParseDcSweep(NetlistCircuit& c, int* index, bool first) {
    int i = *index;
    int method = kStepLinear;
    std::string stepKind;
    if (c.Token(i) == "DEC" || c.Token(i) == "OCT") {
        method = kStepLog;
        stepKind = c.Token(i++);
    } else if (c.Token(i) == "LIN") {
        ++i;
    }
    std::vector<std::string> nameTokens;
    if (c.Token(i) == "PARAM") {
        nameTokens = {c.Token(i), c.Token(i + 1)};
        // A model type's name followed by another token means that a model parameter is swept, as
        // in "NPN QMOD(BF)". Any other single token is taken as the name of what is swept.
        i += 2;
    } else if (FindModelType(c.Token(i).c_str()) >= 0 && c.Token(i + 1)[0]) {
        nameTokens = {c.Token(i), c.Token(i + 1)};
        i += 2;
        if (c.Token(i) == "(") {
            nameTokens.push_back(c.Token(i));
            nameTokens.push_back(c.Token(i + 1));
            nameTokens.push_back(c.Token(i + 2));
            i += 3;
        }
    } else {
        nameTokens = {c.Token(i++)};
    }
    std::string name;
    bool paren = false;
    for (const std::string& t : nameTokens) {
        if (t == "(") paren = true;
        // Blanks go between words only up to the first parenthesis: NPN, QMOD, (, BF, ) become
        // "NPN QMOD(BF)".
        if (!name.empty() && !paren) name += ' ';
        name += t;
    }
    auto& dc = c.analysis.dc;
    std::string range;
    if (c.Token(i) == "LIST") {
        method = kStepList;
        range = JoinCommaList(c, i + 1);
        // This skips the same tokens JoinCommaList has just taken; the two stop conditions must
        // stay alike, or the second sweep would be read from the wrong place.
        for (++i; c.Token(i)[0] && !BeginsWithLetter(c.Token(i)); ++i) {}
    } else {
        std::string start, stop, step;
        for (std::string* value : {&start, &stop, &step})
            if (int code = ParseBraceValue(c, &i, *value)) return code;
        // The statement gives start, stop, step; the range is kept as stop, start, step. With a
        // linear sweep, 0 to 5 in steps of 1 becomes "5,0,1".
        range = stop;
        if (!start.empty()) range += "," + start;
        double s = 0, from = 0, to = 0;
        const bool stepNumber = PlainNumber(step, &s);
        const bool numbers = stepNumber && PlainNumber(start, &from) && PlainNumber(stop, &to);
        // A log sweep steps by a ratio: the count per decade (octave) gives its root of 10 (2).
        const char* base = stepKind == "DEC" ? "10" : stepKind == "OCT" ? "2" : nullptr;
        // A count of no points (or fewer) per decade (octave) gives no ratio to step by.
        if (base && stepNumber && s <= 0) return ReportReadError(c, kMsgBadValue, step.c_str(), stepKind.c_str());
        if (!base) range += "," + step;
        else if (stepNumber) range += Fmt(",%.16g", std::pow(Number(base), 1.0 / s));
        else range += Fmt(",PWR(%s,1/(%s))", base, step.c_str());
        // Both ends are swept: 0 to 2 in steps of 0.25 is 9 points, and so is 2 to 0. A
        // decade (octave) sweep counts its points per decade (octave) over the range, and
        // the end it is cut short at.
        if (first && numbers && base) {
            if (from != 0 && to / from > 0) {
                // The absolute value makes a falling sweep count like a rising one. 10 per decade
                // from 1 to 100 is 20 steps, so 21 points; from 1 to 50 it is about 16.99 steps,
                // rounded up to 17, so 18 points. Taking off 1e-9 keeps a rounding error just
                // above a whole number from adding a point.
                const double steps = std::fabs(s * std::log(to / from) / std::log(Number(base)));
                dc.numberOfPoints = Fmt("%g", std::ceil(steps - 1e-9) + 1);
            }
        } else if (first && numbers && s != 0) dc.numberOfPoints = Fmt("%g", std::fabs((to - from) / s) + 1);
        else if (first && !numbers && !base && !step.empty())
            dc.numberOfPoints = Fmt("ABS(((%s)-(%s))/(%s))+1", stop.c_str(), start.c_str(), step.c_str());
    }
    if (first) {
        dc.name1 = name;
        dc.range1 = range;
        dc.method1 = method;
    } else {
        dc.name2 = name;
        dc.range2 = range;
        dc.method2 = method;
    }
    *index = i;
    return 0;
}

// A second sweep is read whenever tokens are left behind the first.
int HandleDotDc(NetlistCircuit& c, const std::string&) {
    if (c.runRecompile) return 0;
    int i = 1;
    if (int code = ParseDcSweep(c, &i, true)) return code;
    if (c.Token(i)[0]) return ParseDcSweep(c, &i, false);
    return 0;
}

// Temperatures are not tied to one analysis, so the list goes to all three, and each one's flag
// for using a list is set.
int HandleDotTemp(NetlistCircuit& c, const std::string&) {
    const std::string list = JoinCommaList(c, 1);
    c.analysis.transient.temperature = list;
    c.analysis.ac.temperature = list;
    c.analysis.dc.temperature = list;
    for (bool& b : c.analysis.temperatureList) b = true;
    return 0;
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The last word is the input source and everything before it the output, so an output with blanks
// in it stays whole. A single word is taken as the output and leaves the source unchanged.
int HandleDotTf(NetlistCircuit& c, const std::string& line) {
    // The 3 is the length of ".TF". The minimum keeps substr from throwing on a shorter line.
    // Trimming first matters, as a trailing blank would otherwise be taken for the separator.
    const std::string text = Trimmed(line.substr(std::min<size_t>(line.size(), 3)));
    const size_t blank = text.rfind(' ');
    std::string output = text;
    if (blank != std::string::npos) {
        c.transfer.inputSource = text.substr(blank + 1, 50);
        output = Trimmed(text.substr(0, blank));
    }
    // Later statements go to the front, so the outputs are in the reverse of their order in the
    // text.
    c.transfer.outputs.insert(c.transfer.outputs.begin(), output);
    return 0;
}

// Each word takes the next empty slot, also across several .SENS lines. Once the slots are full,
// further outputs are dropped without a message.
int HandleDotSens(NetlistCircuit& c, const std::string& line) {
    const std::string text = line.substr(std::min<size_t>(line.size(), 5));
    size_t p = 0;
    while ((p = text.find_first_not_of(' ', p)) != std::string::npos) {
        const size_t e = std::min(text.find(' ', p), text.size());
        for (std::string& slot : c.sensOutputs)
            if (slot.empty()) {
                slot = text.substr(p, e - p);
                break;
            }
        p = e;
    }
    return 0;
}

// One .PRINT/.PLOT output item from token `i` into `out`; the index after it.
int PrintItemToExpression(NetlistCircuit& c, std::string& out, int i) {
    out.clear();
    const std::string first = c.Token(i);
    // INOISE(DB) turns around to "DB(INOISE)": the function is in the parentheses and the quantity
    // in front of them.
    if ((first == "INOISE" || first == "ONOISE") && c.Token(i + 1) == "(" && c.Token(i + 3) == ")") {
        out = c.Token(i + 2) + "(" + first + ")";
        return i + 4;
    }
    int depth = 0;
    bool inImport = false;
    std::vector<std::string> item;
    for (;;) {
        std::string t = c.Token(i);
        if (t.empty()) break;
        // A SPICE output variable with a suffix: VDB(2) becomes DB(V(2)).
        if (!inImport && depth == 0 && (t[0] == 'V' || t[0] == 'I') && t.size() > 1 && t != "IG" &&
            c.Token(i + 1) == "(") {
            // "DB" is tested before the last letter alone, since VDB would otherwise give the
            // suffix "B", which has no function.
            std::string suffix = t.size() > 2 && t.compare(t.size() - 2, 2, "DB") == 0 ? "DB" : t.substr(t.size() - 1);
            const char* function = suffix == "R"    ? "RE"
                                   : suffix == "I"  ? "IM"
                                   : suffix == "M"  ? "MAG"
                                   : suffix == "P"  ? "PH"
                                   : suffix == "G"  ? "GD"
                                   : suffix == "DB" ? "DB"
                                                    : nullptr;
            int close = i + 2;
            while (c.Token(close)[0] && c.Token(close) != ")") ++close;
            const bool shaped = c.Token(close) == ")" && close - i <= 8;
            // Just one letter may stand before the suffix, V or I, so a longer name that happens
            // to end in M or P is not rewritten. VM(2,3) becomes "MAG(V(2,3))": the first piece
            // opens two levels together with the "(" that follows, and the extra ")" closes the
            // outer one.
            if (function && shaped && t.size() - suffix.size() == 1) {
                item.push_back(std::string(function) + "(" + t.substr(0, 1));
                for (int k = i + 1; k <= close; ++k)
                    if (c.Token(k) != "[" && c.Token(k) != "]") item.push_back(c.Token(k));
                item.push_back(")");
                i = close + 1;
                break;
            }
        }
        if (t == "IMPORT") inImport = true;
        item.push_back(t);
        ++i;
        if (t == "(") ++depth;
        else if (t == ")" && --depth <= 0) {
            depth = 0;
            inImport = false;
            break;
        }
        // Outside parentheses a name from the symbol table carries on, so that the group behind it
        // becomes part of the same item. Any other token is an item by itself.
        if (depth == 0 && !IsTableSymbolName(t)) break;
    }
    for (const std::string& t : item)
        if (t != "[" && t != "]") out += t;
    return i;
}

// Stricter than PlainNumber: the token must also begin with a digit, a point or a sign. This keeps
// names from being taken for .PLOT limits.
bool IsNumberToken(const std::string& t) {
    int error = 0;
    ParseNumber(t.c_str(), &error);
    return !t.empty() && !error && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.' || t[0] == '-' || t[0] == '+');
}

// One row is added per output item, and the rows of a statement share a group. Items of an
// analysis other than the selected one are skipped without a message, and such statements are not
// counted in printStatements.
int HandleDotPrint(NetlistCircuit& c, const std::string&) {
    if (c.runRecompile) return 0;
    const std::string kindName = c.Token(1);
    if (kindName == "DISTO") {
        MarkErrorLine(c, CurrentReadFile(c), CurrentReadLine(c));
        ReportMessage("dMME", c.tables.services->ReportOwner(), "File:", CurrentReadFile(c).c_str(), "Line:",
                      std::to_string(ShownReadLine(c)).c_str(), 10911);
        // The message is out, but the result is 0, so a distortion request does not fail the
        // reading of the text.
        return 0;
    }
    const int kind = AnalysisTypeFromName(kindName);
    if (kind < 0) return ReportReadError(c, 10917, kindName.c_str());
    if (kind != c.analysisKind) return 0;
    const bool plot = c.Token(0) == ".PLOT";
    auto& rows = c.analysis.rows[kind];
    // Groups run from '1' to '9' for .PLOT and from 'A' to 'I' for .PRINT; the ninth and later
    // statements share the last one.
    const int n = std::min(c.printStatements, 8);
    std::vector<size_t> made;
    for (int i = 2; c.Token(i)[0];) {
        if (c.Token(i) == ",") {
            ++i;
            continue;
        }
        // .PLOT limits ending the statement: "lo hi", "lo,hi" or "(lo,hi)".
        if (plot && !made.empty()) {
            int k = i;
            const bool paren = c.Token(k) == "(";
            if (paren) ++k;
            const std::string lo = c.Token(k);
            int h = k + 1;
            if (c.Token(h) == ",") ++h;
            const std::string hi = c.Token(h);
            int end = h + 1;
            if (paren && c.Token(end) == ")") ++end;
            if (IsNumberToken(lo) && IsNumberToken(hi) && c.Token(end).empty()) {
                for (size_t r : made) rows[r].yRange = hi + "," + lo;
                break;
            }
        }
        std::string expression;
        const int next = PrintItemToExpression(c, expression, i);
        // The index moves on by at least one token even if the item took none, so the loop comes
        // to an end.
        i = next > i ? next : i + 1;
        NetlistCurveRow row;
        if (kind != kAc) row.options |= kCurveLinearX | kCurveLinearY;
        // Taken before the row is added, so it equals the row's own index.
        row.style = static_cast<int>(rows.size());
        row.y = expression;
        if (plot) {
            row.group = static_cast<char>('1' + n);
        } else {
            row.group = static_cast<char>('A' + n);
            row.options |= kCurveOutput;
        }
        rows.push_back(std::move(row));
        ++c.curveRowsMade[kind];
        // Limits at the end of a .PLOT reach the first 80 rows of the statement; rows beyond that
        // are still made.
        if (made.size() < 80) made.push_back(rows.size() - 1);
    }
    ++c.printStatements;
    return 0;
}

int HandleDotIncludeLine(NetlistCircuit& c, const std::string& line) { return HandleDotInclude(c, line); }

// The values come in pairs of step and time but are stored as time and step: ".TR 1N 0 10N 100N"
// gives {0, 1N} and {100N, 10N}. A second .TR is refused once the table has an entry. Pairs
// accepted before an error stay in the table.
int ParseTrTable(NetlistCircuit& c, const std::string&) {
    if (!c.trTable.empty()) return ReportReadError(c, 10940);
    std::vector<std::string> values;
    for (int i = 1; c.Token(i)[0]; ++i)
        if (c.Token(i) != ",") values.push_back(c.Token(i));
    if (values.empty()) return ReportReadError(c, kMsgMissingValues);
    double previous = 0;
    for (size_t k = 0; k < values.size(); k += 2) {
        // An odd number of values leaves a step without its time.
        if (k + 1 >= values.size()) return ReportReadError(c, kMsgMissingValues);
        int code = 0;
        const double step = EvalNumberOrExpression(values[k].c_str(), &code);
        if (code) return ReportReadError(c, code, values[k].c_str());
        const double time = EvalNumberOrExpression(values[k + 1].c_str(), &code);
        if (code) return ReportReadError(c, code, values[k + 1].c_str());
        if (time < 0) return ReportReadError(c, 10944);
        // Times may repeat but not go back.
        if (!c.trTable.empty() && time < previous) return ReportReadError(c, 10942);
        // Written as a negation so that a NaN is refused too.
        if (!(step > 0)) return ReportReadError(c, 10943);
        c.trTable.push_back({time, step});
        previous = time;
    }
    return 0;
}

// For statements that are recognised but change nothing here. Without an entry in the table they
// would be reported as unknown commands.
int Accept(NetlistCircuit&, const std::string&) { return 0; }

// .GLOBAL names...: nodes every subcircuit shares with the top level, as other SPICE
// readers take them.
int HandleDotGlobal(NetlistCircuit& c, const std::string&) {
    for (int i = 1; c.Token(i)[0]; ++i) {
        std::string name = c.Token(i);
        // Node 0 is ground, which is common to all levels of a SPICE circuit without being
        // declared.
        if (name == "," || name == "0") continue;
        for (char& ch : name) ch = ToUpperMap(ch);
        c.nodes.declaredGlobals.insert(name);
    }
    return 0;
}

// Names are compared whole, so each spelling, such as INC and INCLUDE, needs an entry of its own.
// By their flags, MODEL (7) is taken in every scope, LIB (3) in scopes 0 and 1, DC (2) in scope 1,
// and DEFINE (5) in every scope but only for a schematic.
const DotCommand kDotCommands[kDotCommandCount] = {
    {{"MODEL", 7000, 7}, HandleDotModel},
    {{"DC", 7001, 2}, HandleDotDc},
    {{"OP", 7002, 2}, HandleDotOp},
    {{"TF", 7023, 2}, HandleDotTf},
    {{"NODESET", 7003, 7}, HandleDotIcNodeset},
    {{"SENS", 7027, 2}, HandleDotSens},
    {{"PROBE", 0, 2}, Accept},
    {{"INC", 7016, 7}, HandleDotIncludeLine},
    {{"INCLUDE", 7016, 7}, HandleDotIncludeLine},
    {{"LIB", 7015, 3}, HandleDotLib},
    {{"LIBRARY", 7015, 3}, HandleDotLib},
    {{"AC", 7004, 2}, HandleDotAc},
    {{"NOISE", 7005, 2}, HandleDotNoise},
    {{"DISTO", 0, 2}, Accept},
    {{"TRAN", 7006, 2}, HandleDotTran},
    {{"IC", 7007, 7}, HandleDotIcNodeset},
    {{"FOUR", 0, 2}, Accept},
    {{"PRINT", 7008, 2}, HandleDotPrint},
    {{"WIDTH", 0, 2}, Accept},
    {{"PLOT", 7014, 2}, HandleDotPrint},
    {{"OPTIONS", 7009, 7}, HandleDotOptions},
    {{"SKIP_L_LOOP", 0, 1}, nullptr},
    {{"TEMP", 7013, 2}, HandleDotTemp},
    {{"END", 7010, 2}, Accept},
    {{"SUBCKT", 7011, 3}, nullptr},
    {{"ENDS", 7012, 3}, nullptr},
    {{"MACRO", 7017, 1}, HandleDotMacro},
    {{"DEFINE", 7020, 5}, HandleDotDefine},
    {{"OPT", 7009, 7}, HandleDotOptions},
    {{"PARAMETERS", 7021, 1}, nullptr},
    {{"PARAM", 7018, 7}, HandleDotParam},
    {{"FUNC", 7029, 7}, HandleDotFunc},
    {{"LOADOP", 7022, 3}, HandleDotLoadop},
    {{"TR", 7028, 3}, ParseTrTable},
    {{"TIE", 7024, 1}, nullptr},
    {{"HELP", 7025, 1}, nullptr},
    {{"GLOBAL", 0, 2}, HandleDotGlobal},
    // Other readers' list of vectors to keep: this program keeps what its plots ask for.
    {{"SAVE", 0, 2}, Accept},
};

}  // namespace

// Null past either end lets a caller walk the table by index until it gets null.
const DotCommandInfo* DotCommandAt(int index) {
    return index >= 0 && index < kDotCommandCount ? &kDotCommands[index].info : nullptr;
}

// The results index the per-analysis arrays, such as the flags and curve rows, and are compared
// with kAc, so they have to stay in step with those constants. NOISE shares the AC number because
// its curves belong to that analysis.
int AnalysisTypeFromName(const std::string& name) {
    std::string n = name;
    for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (n == "DC") return 2;
    if (n == "AC" || n == "NOISE") return 1;
    if (n == "TRAN") return 0;
    return -1;
}

// The line must already be split into c.tokens, since both this and the handlers read from there;
// `line` is the same statement as text. A result of 0 covers a handled line as well as one passed
// over.
int DispatchDotCommand(NetlistCircuit& c, const std::string& line) {
    const std::string t0 = c.Token(0);
    const std::string name = t0.size() > 1 ? t0.substr(1) : std::string();
    // A schematic's statements also take the commands of schematic texts.
    const int road = c.schematic ? 3 : 2;
    for (const DotCommand& d : kDotCommands) {
        // The comparison is case-sensitive and relies on the reader having upper-cased the line. A
        // command barred by its flags is treated like an unknown name and ends in the message
        // below.
        if (!(d.info.flags & road) || name != d.info.name) continue;
        // Handlers without a record of their own (SUBCKT, ENDS) accept the line.
        if (!d.handler) return 0;
        // The global include (scope 0) also gives options, libraries and the like.
        const bool circuitWide = c.currentScope == 1 || (c.currentScope == 0 && (d.info.flags & 1));
        // A known command in a scope where it does not count, such as .TRAN inside a subcircuit,
        // is passed over without a message.
        if (!circuitWide && !(d.info.flags & 4)) return 0;
        const int code = d.handler(c, line);
        // The handler has given its message but may not have marked the line, so that is done
        // here.
        if (code == kMsgReported) MarkErrorLine(c, CurrentReadFile(c), CurrentReadLine(c));
        return code;
    }
    MarkErrorLine(c, CurrentReadFile(c), CurrentReadLine(c));
    ReportMessage("dMMtE", c.tables.services->ReportOwner(), "File:", CurrentReadFile(c).c_str(), "Line:",
                  std::to_string(ShownReadLine(c)).c_str(), t0.c_str(), 10905);
    return kMsgReported;
}

// Works like OpenLibrarySection: the depth limit is checked before the next entry is used, and the
// depth goes up only once the file is open, so an error is reported against the including file.
int HandleDotInclude(NetlistCircuit& c, const std::string& line) {
    std::string name;
    if (int code = ParseIncludeFileName(name, line)) return ReportReadError(c, code, line.c_str());
    if (c.includes.depth >= kMaxIncludeDepth) return ReportReadError(c, 10907);
    const std::string path = FindNamedFile(NameAsWritten(c, name), CurrentReadFile(c));
    NetlistLineSource& entry = c.includes.entries[c.includes.depth + 1];
    if (int code = entry.OpenFile(path)) return ReportNamedFileNotFound(c, code, name, path);
    ++c.includes.depth;
    return 0;
}

}  // namespace ob7

namespace ob7 {

namespace {

// Used after reading, when there is no current line any more: the statement's text stands in for
// its line number. With a label, such as "Node:", the label and its value take the place of the
// file name. The result is kMsgReported for callers to pass on.
int ReportStatement(NetlistCircuit& c, const InitialConditionStatement& s, int code, const char* a = nullptr,
                    const char* label = nullptr, const char* value = nullptr) {
    const std::string file = ScopeFileName(c.tables, s.scope);
    if (label)
        ReportMessage("dMtE", c.tables.services->ReportOwner(), label, value, s.text.c_str(), code, a);
    else
        ReportMessage("dMtE", c.tables.services->ReportOwner(), "File:", file.c_str(), s.text.c_str(), code, a);
    return kMsgReported;
}

// The state index of a digital state letter ('0', '1', 'X', 'R', 'F', 'Z'), or -1.
int DigitalStateLetter(const std::string& text) {
    std::string t = text;
    if (!t.empty() && t[0] == '\'') t.erase(0, 1);
    // This check is needed: strchr would find an empty text's null character at the end of the
    // list and give 6.
    if (t.empty()) return -1;
    const char* states = "01XRFZ";
    const char* p = std::strchr(states, std::toupper(static_cast<unsigned char>(t[0])));
    // One letter counts, with or without quotes: "X" and "'X'" both give 2, while "10" gives -1.
    return p && (t.size() == 1 || t[1] == '\'') ? static_cast<int>(p - states) : -1;
}

// The part an .IC current names: an inductor, or a transformer's winding written as its
// name with ".LP" (the first winding) or ".LS" (the second); the winding's nodes tell the
// two apart. -1 when neither.
int FindInductorOrWinding(NetlistCircuit& c, const std::string& name, int scope, int& winding) {
    winding = 0;
    const int part = FindPartByName(c, name, scope);
    if (part >= 0) return c.parts[part].type == CT_INDUCTOR ? part : -1;
    // A suffix of three characters needs at least one character of part name before it.
    if (name.size() < 4) return -1;
    const std::string suffix = name.substr(name.size() - 3);
    if (strcasecmp(suffix.c_str(), ".LP") != 0 && strcasecmp(suffix.c_str(), ".LS") != 0) return -1;
    const int transformer = FindPartByName(c, name.substr(0, name.size() - 3), scope);
    if (transformer < 0 || c.parts[transformer].type != CT_TRANSFORMER) return -1;
    winding = std::toupper(static_cast<unsigned char>(suffix[2])) == 'S' ? 1 : 0;
    return transformer;
}

}  // namespace

// Call this once the nodes and parts exist, as it looks both up by name. Each statement is a run
// of items like "V(A,B)=5". The first mistake ends the work on the statements and decides the
// result, but entries already made stay and the parts' own IC= values are still added.
int ResolveInitialConditions(NetlistCircuit& c) {
    CStrArray tokens{};
    int result = 0;
    for (const InitialConditionStatement& s : c.icStatements) {
        if ((result = TokenizeLine(&tokens, s.text.c_str(), 1)) != 0) break;
        const bool nodeset = std::string(tokens.Field(0)) == ".NODESET";
        // The kinds are 1 for .IC, 2 for .NODESET and 0 for an IC= in a part's value.
        const int kind = nodeset ? 2 : 1;
        (nodeset ? c.nodeSetsPresent : c.initialConditionsPresent) = true;
        int i = 1;
        bool reported = false;
        for (;;) {
            const std::string letter = tokens.Field(i);
            // Anything else ends the items; whether the line really ended there is checked after
            // the loop.
            if (letter != "V" && letter != "I" && letter != "D") break;
            if (std::string(tokens.Field(i + 1)) != "(") {
                reported = true;
                result = ReportStatement(c, s, 11900, "(");
                break;
            }
            i += 2;
            NetlistInitialCondition ic;
            ic.letter = letter[0];
            ic.kind = kind;
            if (ic.letter == 'I') {
                int winding = 0;
                const int part = FindInductorOrWinding(c, tokens.Field(i), s.scope, winding);
                if (part < 0) {
                    reported = true;
                    result = ReportStatement(c, s, 10926);
                    break;
                }
                ic.inductorPart = part;
                // A transformer's first winding is on pins 3 and 4, its second on 1 and 2.
                const auto& pins = c.parts[part].pinNodes;
                const size_t first = c.parts[part].type == CT_TRANSFORMER && winding == 0 ? 2 : 0;
                // A pin the part does not have counts as node 0.
                ic.node1 = pins.size() > first ? pins[first] : 0;
                ic.node2 = pins.size() > first + 1 ? pins[first + 1] : 0;
                ++i;
            } else {
                int* slots[2] = {&ic.node1, &ic.node2};
                // A voltage may name one node or two, a digital state just one. Without a comma
                // after the first, the second node keeps its default.
                for (int k = 0; k < (ic.letter == 'V' ? 2 : 1); ++k) {
                    if (k == 1) {
                        if (std::string(tokens.Field(i)) != ",") break;
                        ++i;
                    }
                    const std::string name = tokens.Field(i++);
                    const int node = FindNodeByName(c, name, s.scope);
                    if (node < 0) {
                        reported = true;
                        result = ReportStatement(c, s, 10924, nullptr, "Node:", name.c_str());
                        break;
                    }
                    *slots[k] = node;
                }
                // The break above leaves only the loop over the nodes; this one leaves the loop
                // over the items.
                if (reported) break;
            }
            if (std::string(tokens.Field(i)) != ")") {
                reported = true;
                result = ReportStatement(c, s, 11900, ")");
                break;
            }
            ++i;
            // The equals sign is optional, so "V(1) 5" reads like "V(1)=5".
            if (std::string(tokens.Field(i)) == "=") ++i;
            const std::string value = tokens.Field(i++);
            if (ic.letter == 'D') {
                ic.digitalState = DigitalStateLetter(value);
                if (ic.digitalState < 0) {
                    reported = true;
                    result = ReportStatement(c, s, 10925, value.empty() ? "nothing" : value.c_str());
                    break;
                }
            } else {
                int code = 0;
                ic.value = value.empty() ? 0 : EvalNumberOrExpression(value.c_str(), &code);
                if (code || value.empty()) {
                    reported = true;
                    result = ReportStatement(c, s, 10927, value.empty() ? "nothing" : value.c_str());
                    break;
                }
            }
            // An entry of the same item is replaced, except that a node set never
            // replaces an initial condition.
            bool skip = false;
            for (NetlistInitialCondition& e : c.initialConditions) {
                // The order of the nodes counts: V(A,B) and V(B,A) are two different items.
                const bool same = e.letter == ic.letter &&
                                  (ic.letter == 'I' ? e.inductorPart == ic.inductorPart && e.node1 == ic.node1 && e.node2 == ic.node2
                                                    : e.node1 == ic.node1 && e.node2 == ic.node2);
                if (!same) continue;
                // After ".IC V(1)=2" a ".NODESET V(1)=5" is dropped, and in the reverse order the
                // .IC replaces the node set, so 2 wins both times. Within one kind the later
                // statement wins.
                if (kind == 2 && e.kind == 1) skip = true;
                else e = ic;
                skip = true;
                break;
            }
            if (!skip) c.initialConditions.push_back(ic);
        }
        if (!reported && tokens.Field(i)[0]) {
            result = ReportStatement(c, s, 11903, s.text.c_str());
            reported = true;
        }
        // Later statements are left unresolved after the first reported mistake.
        if (reported) break;
    }
    // Errors above leave the loop by break, not by return, so that the tokens are freed here on
    // every path.
    tokens.Free();
    // Capacitors and inductors whose value gives IC= add their own entries, also after
    // a failure; these are not merged with the statements' entries.
    for (size_t k = 0; k < c.parts.size(); ++k) {
        const NetlistPart& p = c.parts[k];
        if ((p.type != 3 && p.type != 4) || p.pinNodes.size() < 2) continue;  // Inductor, Capacitor
        const std::string& value = PartAttrText(p, 2);
        // "IC=" counts only at the start of the value or after a blank, so a longer name ending in
        // it is passed over.
        size_t at = value.find("IC=");
        while (at != std::string::npos && at > 0 && value[at - 1] != ' ') at = value.find("IC=", at + 1);
        if (at == std::string::npos) continue;
        const size_t start = at + 3;
        // For "1U IC=5" the match is at 3, the text starts at 6 and is "5". With no blank behind
        // it the length is huge, and substr stops at the end of the value.
        const std::string text = value.substr(start, value.find(' ', start) - start);
        int code = 0;
        NetlistInitialCondition ic;
        // A capacitor starts from a voltage, an inductor from a current.
        ic.letter = p.type == 4 ? 'V' : 'I';
        ic.kind = 0;
        ic.value = EvalNumberOrExpression(text.c_str(), &code);
        // A value that cannot be evaluated is skipped without a message and does not change the
        // result.
        if (code) continue;
        ic.node1 = p.pinNodes[0];
        ic.node2 = p.pinNodes[1];
        if (p.type == 3) ic.inductorPart = static_cast<int>(k);
        c.initialConditions.push_back(ic);
        c.initialConditionsPresent = true;
    }
    return result;
}

}  // namespace ob7
