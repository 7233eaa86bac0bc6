/*
 * Turns an analysis set-up into SPICE statements and puts them into a netlist text page.
 * SetNetlistAnalysis copies the edited limits and curves into the set-up, and the builders read it
 * from the circuit and return text without touching the page. WriteAnalysisStatements gathers that
 * text in three parts, scans the page for the lines they replace, deletes those and inserts the
 * new ones. Range texts hold the high end first, while the statements want the low end first, so
 * the builders turn them round.
 */
#include "netlist/analysis_statements.h"

#include "circuit/analysis_setup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "netlist/netlist_reader.h"
#include "netlist/text_page_ops.h"

namespace ob7 {

namespace {

// The attribute lets the compiler check the arguments against the format. It needs this separate
// declaration because GCC does not accept it in that place on a definition.
std::string Fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char* format, ...) {
    // The result holds at most 511 characters; vsnprintf cuts the rest.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

double Num(const std::string& s) { return ParseNumber(s.c_str(), nullptr); }

// "first[,second]": the second is 0 when missing.
void ParseTwoNumbers(const std::string& text, double* first, double* second) {
    // Without a comma the whole text is the first number, since substr up to npos takes
    // everything.
    const size_t comma = text.find(',');
    *first = Num(text.substr(0, comma));
    *second = comma == std::string::npos ? 0.0 : Num(text.substr(comma + 1));
}

// Stops at the first blank or unreadable item instead of skipping it, so a number never moves into
// an earlier place: "10,,2" gives only 10.
std::vector<double> ParseNumberList(const std::string& text, size_t most) {
    std::vector<double> out;
    size_t p = 0;
    // After the last item p is size + 1, which ends the loop. A trailing comma leaves p equal to
    // size, and the empty item there ends it.
    while (p <= text.size() && out.size() < most) {
        const size_t comma = std::min(text.find(',', p), text.size());
        const std::string item = text.substr(p, comma - p);
        if (item.find_first_not_of(' ') == std::string::npos) break;
        int error = 0;
        const double v = ParseNumber(item.c_str(), &error);
        if (error) break;
        out.push_back(v);
        p = comma + 1;
    }
    return out;
}

// Commas become blanks and each run of blanks becomes one, so "1,2, 3" gives "1 2 3". A leading
// blank survives, which BuildDcSweepText relies on to stay apart from the text before it.
std::string CollapseBlanks(std::string s) {
    std::replace(s.begin(), s.end(), ',', ' ');
    std::string out;
    for (char ch : s)
        if (!(ch == ' ' && !out.empty() && out.back() == ' ')) out += ch;
    return out;
}

std::string Upper(std::string s) {
    // toupper is undefined for negative values, so the character is made unsigned first.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The result starts with a blank, so BuildDcStatement can join sweeps without a separator. The
// range is "stop,start,step": "10,0,.5" for V1 with the linear method gives " LIN V1 0 10 0.5".
std::string BuildDcSweepText(const std::string& nameIn, const std::string& range, int method) {
    const std::string name = nameIn.empty() ? "0" : nameIn;
    if (method == kStepList) return CollapseBlanks(Fmt("%s %s LIST %s", "", name.c_str(), range.c_str()));
    std::vector<double> v = ParseNumberList(range, 3);
    // Missing numbers count as 0, so "5" alone runs from 0 to 5, with a fiftieth of the span, 0.1,
    // as its step.
    v.resize(3, 0.0);
    const double stop = v[0], start = v[1];
    double step = v[2];
    if (step == 0) step = (stop - start) * 0.02;
    // A logarithmic step is typed as a factor but DEC takes points per decade: a factor of 10
    // gives 1, a factor of 2 about 3.32. A factor of 1 has logarithm 0 and would divide by zero,
    // so it is left alone.
    if (method == kStepLog && step > 0 && step != 1) step = std::log(10.0) / std::log(step);
    const char* keyword = method == kStepLog ? " DEC" : method == kStepLinear ? " LIN" : "";
    return Fmt("%s %s %g %g %g", keyword, name.c_str(), start, stop, step);
}

}  // namespace

std::string BuildTranStatement(const NetlistCircuit& c) {
    double tmax, tstart;
    ParseTwoNumbers(c.analysis.transient.timeRange, &tmax, &tstart);
    double points = EvalNumberOrExpressionNoErr(c.analysis.transient.numberOfPoints.c_str());
    if (points == 0) points = 51;
    std::string s = ".TRAN ";
    // The print step spreads the points over tmax: 1u with 51 points gives 1u / 50 = 2e-08. Below
    // 11 points it is a tenth of tmax, which also keeps a single point from dividing by zero.
    if (tmax - tstart != 0) s += Fmt("%g ", points < 11 ? tmax * 0.1 : tmax / (points - 1));
    else s += "0 ";
    s += Fmt("%g %g ", tmax, tstart);
    const double maxStep = EvalNumberOrExpressionNoErr(c.analysis.transient.maxTimeStep.c_str());
    if (maxStep > 0) s += Fmt("%g ", maxStep);
    // UIC tells SPICE to start without computing an operating point, so it is left out when either
    // operating point flag is set.
    if (!(c.analysis.flags[kTransient] & (kFlagOperatingPoint | kFlagOperatingPointOnly))) s += "UIC";
    return s;
}

std::string BuildAcStatement(const NetlistCircuit& c) {
    double fmax, fmin;
    ParseTwoNumbers(c.analysis.ac.frequencyRange, &fmax, &fmin);
    double points = Num(c.analysis.ac.numberOfPoints);
    if (points == 0) points = 51;
    const bool linear = (c.analysis.flags[kAc] & kStepMask) == kStepLinear;
    double count;
    // A start at 0 has no finite number of decades, so a fixed count is used, in linear sweeps
    // too.
    if (fmin == 0) count = 11;
    else if (linear) count = points - 1;
    else count = (points - 1) / std::log10(fmax / fmin);
    // Equal ends give log10(1) = 0 and an infinite count, and a negative ratio gives no number;
    // both fall back to 11.
    if (!std::isfinite(count)) count = 11;
    // For "1E8,1Meg" and 51 points the span is two decades, and 50 / 2 = 25 per decade. The small
    // subtraction keeps a rounding error just above 25 from becoming 26.
    return Fmt(".AC %s %d %g %g", linear ? "LIN" : "DEC", ClampToInt(std::ceil(count - 1e-9)), fmin, fmax);
}

std::string BuildNoiseStatement(NetlistCircuit& c) {
    const std::string& output = c.analysis.ac.noiseOutput;
    const std::string input = Upper(c.analysis.ac.noiseInput);
    // An output that starts with a digit is written as V(5), anything else in brackets as
    // V([OUT]).
    if (!output.empty() && std::isdigit(static_cast<unsigned char>(output[0])))
        return Fmt(".NOISE V(%s) %s 10\n", output.c_str(), input.c_str());
    return Fmt(".NOISE V([%s]) %s 10\n", output.c_str(), input.c_str());
}

std::string BuildDcStatement(const NetlistCircuit& c) {
    const auto& dc = c.analysis.dc;
    std::string s = ".DC" + BuildDcSweepText(dc.name1, dc.range1, dc.method1);
    // A method of 0 for the second sweep means there is none.
    if (dc.method2 != 0) s += BuildDcSweepText(dc.name2, dc.range2, dc.method2);
    return s;
}

// A list is passed on as typed, with blanks for commas. Otherwise the text is "high,low,step":
// "100,27" gives ".TEMP 27 100", and "100,0,25" gives 0 25 50 75 100.
std::string BuildTempStatement(bool list, const std::string& temperature) {
    if (list) return CollapseBlanks(".TEMP " + temperature);
    std::vector<double> v = ParseNumberList(temperature, 3);
    if (v.empty()) return ".TEMP 27";
    if (v.size() == 1) return Fmt(".TEMP %g", v[0]);
    if (v.size() == 2) return Fmt(".TEMP %g %g", v[1], v[0]);
    double high = v[0], low = v[1], step = v[2];
    // Ends typed the other way round are swapped and the step changes sign with them, so
    // "0,100,-25" also climbs from 0 to 100 by 25.
    if (low > high) {
        std::swap(low, high);
        step = -step;
    }
    std::string s = ".TEMP";
    std::string previous;
    // A step that does not climb would never reach the end: only the low value is written.
    if (!(step > 0)) return s + Fmt(" %g", low);
    for (int k = 0; k < 100000; ++k) {
        // Computed from k rather than by adding up, so rounding errors do not accumulate.
        double value = low + k * step;
        // One value past the end is let through and then cut to the high end, so the end is
        // written even when the step misses it: "100,0,30" gives 0 30 60 90 100.
        if (value > high + step) break;
        value = std::min(value, high);
        const std::string text = Fmt(" %g", value);
        // When the step lands on the end exactly, the cut value repeats it; this keeps it from
        // being written twice.
        if (text == previous) break;
        s += text;
        previous = text;
    }
    return s;
}

// The literal indexes must agree with the kind numbers by which SetNetlistAnalysis fills
// temperatureList.
std::string BuildAnalysisTempStatement(const NetlistCircuit& c, int kind) {
    switch (kind) {
    case kTransient: return BuildTempStatement(c.analysis.temperatureList[0], c.analysis.transient.temperature);
    case kAc: return BuildTempStatement(c.analysis.temperatureList[1], c.analysis.ac.temperature);
    case kDc: return BuildTempStatement(c.analysis.temperatureList[2], c.analysis.dc.temperature);
    default: return BuildTempStatement(false, "27");
    }
}

namespace {

std::string ItemText(NetlistCircuit& c, const std::string& y, bool substitute) {
    std::string text = y;
    if (substitute) {
        std::string out;
        // When the substitution fails the item keeps the row's own text.
        if (SubstituteDefines(c.tables, out, 1, y, false) == 0) text = out;
    }
    return text;
}

bool IsNoiseName(const std::string& t) { return t == "INOISE" || t == "ONOISE"; }

// The item of one curve: noise names as "%s(%s)"; other expressions bare when they are
// leading letters and balanced parenthesis groups only, else in parentheses.
std::string BuildOutputItem(NetlistCircuit& c, const NetlistCurveRow& row, bool substitute, bool noise,
                            const std::function<std::string(const std::string&)>& translate) {
    std::string text = ItemText(c, row.y, substitute);
    // Either spelling ends in one order. With substitute, ONOISE(DB) and DB(ONOISE) both become
    // ONOISE(DB); without it both become DB(ONOISE). These returns come before translate, so noise
    // items are not translated.
    if (noise) {
        const size_t open = text.find('(');
        const std::string name = text.substr(0, open);
        if (IsNoiseName(name) && open != std::string::npos) {
            const std::string argument = text.substr(open + 1, text.rfind(')') - open - 1);
            return substitute ? name + "(" + argument + ")" : argument + "(" + name + ")";
        }
        // A noise name applied to a function of the form F(INOISE).
        if (open != std::string::npos) {
            const std::string inner = text.substr(open + 1, text.rfind(')') - open - 1);
            if (IsNoiseName(inner)) return substitute ? inner + "(" + name + ")" : name + "(" + inner + ")";
        }
    }
    if (translate) text = translate(text);
    size_t p = 0;
    while (p < text.size() && std::isalpha(static_cast<unsigned char>(text[p]))) ++p;
    // An item that is one parenthesis group already stays as it is, so that a page
    // rewritten again does not gain a pair at every rewrite.
    bool bare = p > 0 || (!text.empty() && text[0] == '(');
    // Any character outside the parentheses after the leading letters ends the bare form. V(1)
    // stays as it is, while V(1)-V(2) meets the minus at depth 0 and is wrapped, as is an item
    // whose parentheses do not balance.
    int depth = 0;
    for (size_t i = p; i < text.size() && bare; ++i) {
        if (text[i] == '(') ++depth;
        else if (text[i] == ')') --depth;
        if (depth < 0 || (depth == 0 && text[i] != ')')) bare = false;
    }
    if (depth != 0) bare = false;
    return bare ? text : "(" + text + ")";
}

// Looks for the noise name as first and as third token, the places it has in ONOISE(DB) and
// DB(ONOISE) when a parenthesis is a token of its own.
bool IsNoiseItem(NetlistCircuit& c, const NetlistCurveRow& row, bool substitute) {
    const std::string text = Upper(ItemText(c, row.y, substitute));
    CStrArray tokens{};
    TokenizeLine(&tokens, text.c_str(), 1);
    const bool noise = IsNoiseName(tokens.Field(0)) || IsNoiseName(tokens.Field(2));
    tokens.Free();
    return noise;
}

}  // namespace

// One noise curve in a plot group is enough to make BuildOutputStatement write NOISE in place of
// AC for the whole statement. Rows without a group do not count.
bool HasNoiseOutputItem(NetlistCircuit& c, int analysis, bool substitute) {
    if (analysis != kAc) return false;
    for (const NetlistCurveRow& row : c.analysis.rows[kAc])
        if (row.group && IsNoiseItem(c, row, substitute)) return true;
    return false;
}

std::string BuildOutputStatement(NetlistCircuit& c, int analysis, bool substitute, bool takeAll, bool print,
                                 int* continuations, char group, int width,
                                 const std::function<std::string(const std::string&)>& translate) {
    const bool noise = HasNoiseOutputItem(c, analysis, substitute);
    static const char* const kWords[] = {"TRAN ", "AC ", "DC "};
    std::string s;
    size_t lineStart = 0;
    const NetlistCurveRow* last = nullptr;
    for (const NetlistCurveRow& row : c.analysis.rows[analysis]) {
        const char g = row.group >= '0' && row.group <= '9' ? row.group : 0;
        const bool printed = row.options & kCurveOutput;
        // A plot takes the rows of its group. A print takes only those marked for output, unless
        // takeAll is set, and group '0' also collects marked rows that have no group.
        const bool take = (g == group && (!print || takeAll || printed)) || (group == '0' && !g && print && printed);
        if (!take || row.y.empty()) continue;
        const std::string item = BuildOutputItem(c, row, substitute, noise, translate);
        if (s.empty()) {
            // An item is never split, so one longer than the width still goes out whole. The count
            // in continuations is added to, not reset.
            s = std::string(print ? ".PRINT " : ".PLOT ") + (noise ? "NOISE " : kWords[analysis]) + item;
        } else if (s.size() - lineStart + 1 + item.size() > static_cast<size_t>(width)) {
            s += "\n+ ";
            lineStart = s.size();
            s += item;
            if (continuations) ++*continuations;
        } else {
            s += " " + item;
        }
        last = &row;
    }
    // A plot ends with the range of the last curve taken, low end first: "5,-5" becomes "-5,5",
    // and "5" alone becomes "0,5".
    if (!print && last) {
        const std::string range = last->yRange;
        const std::string lower = Upper(range);
        if (!range.empty() && lower != "AUTO" && lower != "N/A" && !(c.analysis.flags[analysis] & 0x8000)) {
            const size_t comma = range.find(',');
            const std::string low = comma == std::string::npos ? "0" : range.substr(comma + 1);
            s += " " + low + "," + range.substr(0, comma);
        }
    }
    return s;
}

namespace {
const char* const kTransientDefaults[] = {"1u", "0", "51", "27"};
const char* const kAcDefaults[] = {"1E8,1Meg", "51", "27", "5", "NONE", "2"};
// Defaults are indexed by limit field, in the order SetNetlistAnalysis reads them: field 2 is the
// first sweep's range, stop 10, start 0, step .5.
const char* const kDcDefaults[] = {"", "", "10,0,.5", "", "51", "27", "5"};
}  // namespace

// The upper bound in each case must match the length of its table.
const char* DefaultLimitText(int kind, int field) {
    switch (kind) {
    case kTransient: return field >= 0 && field < 4 ? kTransientDefaults[field] : "";
    case kAc: return field >= 0 && field < 6 ? kAcDefaults[field] : "";
    case kDc: return field >= 0 && field < 7 ? kDcDefaults[field] : "";
    default: return "";
    }
}

bool FillDefaultLimits(int kind, AnalysisSetup& setup) {
    bool changed = false;
    for (int i = 0; i < 7; ++i) {
        const char* d = DefaultLimitText(kind, i);
        // A field without a default stays empty and does not count as a change, so a second call
        // returns false.
        if (setup.limits[i].empty() && *d) {
            setup.limits[i] = d;
            changed = true;
        }
    }
    return changed;
}

// Only the entries of this kind are replaced; the other analyses in the set-up stay as they are. A
// kind outside 0 to 2 changes nothing.
void SetNetlistAnalysis(NetlistAnalysisSetup& out, int kind, const AnalysisSetup& s) {
    if (kind < 0 || kind > 2) return;
    const std::string* l = s.limits;
    switch (kind) {
    case kTransient: out.transient = {l[0], l[1], l[2], l[3]}; break;
    // Field 3 is not part of the statement set-up, so the copy goes from l[2] to l[4].
    case kAc: out.ac = {l[0], l[1], l[2], l[4], l[5]}; break;
    default:
        // The limits hold the second sweep before the first, so fields 0 and 1 go to range2 and
        // name2.
        out.dc.range2 = l[0];
        out.dc.name2 = l[1];
        out.dc.range1 = l[2];
        out.dc.name1 = l[3];
        out.dc.numberOfPoints = l[4];
        out.dc.temperature = l[5];
        out.dc.method1 = s.sweep[0];
        out.dc.method2 = s.sweep[1];
        break;
    }
    out.flags[kind] = s.options;
    out.temperatureList[kind] = s.temperatureList != 0;
    std::vector<NetlistCurveRow>& rows = out.rows[kind];
    // The old rows are dropped, so a repeated call does not double them. Row order is kept and
    // decides the order of items in the output statements.
    rows.clear();
    for (const CurveRowRecord& r : s.rows) {
        NetlistCurveRow row;
        row.x = r.xExpression;
        row.y = r.yExpression;
        row.xRange = r.xRange;
        row.yRange = r.yRange;
        row.group = r.plotGroup;
        row.options = r.options;
        row.formatX = r.valueFormat[0];
        row.formatY = r.valueFormat[1];
        rows.push_back(row);
    }
}

namespace {

// The statements of one analysis that the page gets, in three parts: the analysis line
// (with .NOISE), .TEMP, and the .PLOT and .PRINT lines.
struct AnalysisStatementParts {
    std::vector<std::string> part[3];
    bool operator==(const AnalysisStatementParts&) const = default;
};

AnalysisStatementParts BuildAnalysisStatementParts(NetlistCircuit& c, int kind, int width) {
    AnalysisStatementParts out;
    // An empty statement is dropped, so groups without curves add no blank line to the page.
    auto add = [&](int part, const std::string& statement) {
        if (!statement.empty()) out.part[part].push_back(statement);
    };
    if (kind == kTransient) add(0, BuildTranStatement(c));
    else if (kind == kDc) add(0, BuildDcStatement(c));
    else {
        add(0, BuildAcStatement(c));
        // The statement's own line feed would leave one more empty line in the page at
        // every rewrite; the page takes the statement as a line of its own instead.
        if (HasNoiseOutputItem(c, kAc, true)) {
            std::string noise = BuildNoiseStatement(c);
            if (!noise.empty() && noise.back() == '\n') noise.pop_back();
            add(0, noise);
        }
    }
    add(1, BuildAnalysisTempStatement(c, kind));
    // Plots exist for groups 1 to 9 only. Prints start at '0', the pass that also gathers curves
    // without a group.
    for (char g = '1'; g <= '9'; ++g) add(2, BuildOutputStatement(c, kind, true, true, false, nullptr, g, width));
    for (char g = '0'; g <= '9'; ++g) add(2, BuildOutputStatement(c, kind, true, false, true, nullptr, g, width));
    return out;
}

}  // namespace

int WriteAnalysisStatements(NetlistCircuit& c, int kind, int width, const NetlistAnalysisSetup* asRead) {
    if (kind < 0 || kind > 2) return 0;
    const AnalysisStatementParts built = BuildAnalysisStatementParts(c, kind, width);
    // A part that the set-up the text was read with builds the same way did not change:
    // the text keeps its own lines ("10u" stays "10u").
    bool keep[3] = {};
    if (asRead) {
        // The builders read the set-up from the circuit, so the earlier one is put there for the
        // comparison and the edited one moved back straight after.
        NetlistAnalysisSetup edited = c.analysis;
        c.analysis = *asRead;
        const AnalysisStatementParts before = BuildAnalysisStatementParts(c, kind, width);
        c.analysis = std::move(edited);
        // If only the number of points changed, the analysis line is rewritten while .TEMP and the
        // output lines stay. Without asRead all three are rewritten.
        for (int p = 0; p < 3; ++p) keep[p] = before.part[p] == built.part[p];
    }
    NetlistTextPage& page = *c.page;
    const std::string text = page.Text();  // the scan reads a copy; edits follow it
    NetlistLineSource src;
    src.OpenOnText(text, page.Title());
    std::vector<int> marked;
    int endLine = -1;
    int firstOfPart[3] = {-1, -1, -1};  // where each part's first statement stood
    std::string line;
    CStrArray tokens{};
    bool firstLine = true;
    while (src.HasMore()) {
        if (ReadLogicalLine(src, line, kLineNoTrailingComments) == 15007) break;
        const int first = src.logicalStart, next = src.line;
        // The first line is passed over even if it starts with a dot.
        if (firstLine) {
            firstLine = false;
            continue;  // the title
        }
        if (line.empty() || line[0] != '.') continue;
        if (TokenizeLine(&tokens, line.c_str(), 1)) {
            tokens.Free();
            // The page has not been touched yet, so this return leaves it as it was.
            ReportMessage("dE", c.tables.services->ReportOwner(), 15002);
            return kMsgReported;
        }
        const std::string t0 = tokens.Field(0);
        if (t0 == ".END") {
            endLine = first;
            break;
        }
        // .TEMP belongs to whichever analysis is being written, while an output line counts only
        // if its second word names this kind.
        bool match = t0 == ".TEMP";
        if (t0 == ".TRAN") match = kind == kTransient;
        else if (t0 == ".AC" || t0 == ".NOISE") match = kind == kAc;
        else if (t0 == ".DC") match = kind == kDc;
        else if (t0 == ".PLOT" || t0 == ".PRINT") match = AnalysisTypeFromName(tokens.Field(1)) == kind;
        if (!match) continue;
        const int part = t0 == ".TEMP" ? 1 : t0 == ".PLOT" || t0 == ".PRINT" ? 2 : 0;
        if (keep[part]) continue;
        if (firstOfPart[part] < 0) firstOfPart[part] = first;
        for (int l = first; l < std::max(next, first + 1) && marked.size() < 200; ++l) {
            const std::string physical = GetTextPageLine(page, l);
            const size_t nb = physical.find_first_not_of(" \t");
            // Comment lines between the continuation lines of a statement are the user's and stay
            // in the page.
            if (nb != std::string::npos && physical[nb] == '*') continue;
            marked.push_back(l);
        }
    }
    tokens.Free();
    // A line's place once the marked lines above it are gone.
    auto afterDeletions = [&](int line) {
        return line - static_cast<int>(std::count_if(marked.begin(), marked.end(), [&](int m) { return m < line; }));
    };
    // Deleted from the bottom up, so the line numbers still to come remain valid.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) DeleteTextPageLine(page, *it);
    int end = endLine >= 0 ? afterDeletions(endLine) : endLine;
    if (end <= 0) end = GetTextPageLineCount(page) - 1;
    // A rewritten part takes the place of its first statement, a new one goes before
    // ".END". The parts go in from the lowest place up, so that the places above stay;
    // parts sharing a place keep their order.
    std::vector<std::pair<int, int>> places;  // (line, part)
    for (int p = 0; p < 3; ++p)
        if (!keep[p]) places.push_back({firstOfPart[p] >= 0 ? afterDeletions(firstOfPart[p]) : end, p});
    std::sort(places.rbegin(), places.rend());
    for (const auto& [place, p] : places) {
        int line = place;
        // A part that was built empty inserts nothing, so its old lines are simply gone.
        for (const std::string& statement : built.part[p]) {
            AppendToTextPage(page, line, statement, kAppendAsLine);
            // A statement with continuation lines fills several page lines: two line feeds mean
            // three lines.
            line += 1 + static_cast<int>(std::count(statement.begin(), statement.end(), '\n'));
        }
    }
    return 0;
}

}  // namespace ob7
