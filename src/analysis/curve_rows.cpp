/*
 * Supplies the starting styles and rows of curves, turns limit texts into numbers and fills the
 * blanks in an analysis's curve rows. New rows start with empty texts and alias id -1, and
 * SetDefaultCurves later completes those that are plotted or printed. It draws node names from two
 * DefaultNodeNames generators, analog before digital, and takes formats and alias ids from the
 * helpers here. Row texts already present are kept, so a second pass fills just what is still
 * empty.
 */
#include "analysis/curve_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>

#include "foundation/numbers.h"
#include "sim/engine/run_helpers.h"

namespace ob7 {

namespace {
// For node names only the first character is tested, so a name such as "2out" counts as a number.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::array<CurveStyle, kCurveStyleCount> CurveStyleDefaults = [] {
    std::array<CurveStyle, kCurveStyleCount> styles{};
    for (int i = 0; i < kCurveStyleCount; ++i) styles[i].textColour = styles[i].lineColour = kCurveStyleDefaultColours[i];
    return styles;
}();

CurveStyle DefaultCurveStyle(int i) {
    // The second modulo keeps negative numbers inside the table: -1 gives -1 + 10 = 9, and 13
    // gives 3.
    CurveStyle s = CurveStyleDefaults[((i % kCurveStyleCount) + kCurveStyleCount) % kCurveStyleCount];
    s.markerWord = 0;
    return s;
}

// The marker word of the style is not carried over to the row.
void ApplyCurveStyle(CurveRowRecord& row, const CurveStyle& style) {
    row.textColour = style.textColour;
    row.lineColour = style.lineColour;
    row.lineWidth = style.lineWidth;
    row.pattern = style.pattern;
    row.rainbow = style.rainbow;
}

CurveRowRecord NewCurveRow() {
    CurveRowRecord row;
    // -1 marks a row without an id; SetDefaultCurves looks for it and hands out a free one.
    row.alias = -1;
    row.lineWidth = 1;
    return row;
}

CurveRowRecord NewPlottedCurveRow(int kind, int i) {
    CurveRowRecord row = NewCurveRow();
    row.plotGroup = '1';
    row.options = CO_LINEARY | (kind == kCurvesAc ? 0 : CO_LINEARX);
    ApplyCurveStyle(row, DefaultCurveStyle(i));
    return row;
}

void SetNewCircuitCurveRows(AnalysisSetup (&analyses)[3]) {
    for (int kind : {kCurvesTransient, kCurvesAc, kCurvesDc})
        analyses[kind].rows.assign(1, NewPlottedCurveRow(kind, 0));
}

int NextFreeAliasId(const std::vector<CurveRowRecord>& rows) {
    // Ids of -1 also land in the set but do no harm, as the search starts at 1. With -1, 1, 2 and
    // 4 in use the result is 3.
    std::set<int> used;
    for (const CurveRowRecord& r : rows)
        used.insert(r.alias);
    int id = 1;
    while (used.count(id))
        ++id;
    return id;
}

int ParseLimitNumbers(const char* text, double* a, double* b, double* c, int* count) {
    if (count)
        *count = 0;
    // The splitting needs writable text, and the part pointers refer into this copy, so it must
    // live until the last value is read. A null text reads as an empty one.
    std::string copy = text ? text : "";
    char* first = copy.data();
    // Without b the text is not split, and all of it is evaluated as the first value.
    char* second = b ? SplitAtTopLevelComma(first) : nullptr;
    char* third = c && second ? SplitAtTopLevelComma(second) : nullptr;
    double* outs[3] = {a, b, c};
    char* parts[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        // Each output is zeroed just before its own part is read, so a failing value reads 0 while
        // the outputs after it are not touched.
        if (!outs[i])
            continue;
        *outs[i] = 0.0;
        const char* part = parts[i] ? parts[i] : "";
        while (*part == ' ' || *part == '\t')
            ++part;
        // An empty first part still goes to the evaluator, which decides its code. "10,,3" gives
        // 10, 0 and 3 with a count of 2, so the count does not tell which part came last.
        if (!*part && i > 0)
            continue;  // an empty later part reads as 0 and is not counted
        int code = 0;
        double v = EvalNumberOrExpression(part, &code);
        if (code)
            return code;
        *outs[i] = v;
        if (count)
            ++*count;
    }
    return 0;
}

int LimitCount(const char* text, int* code) {
    double v = 0;
    *code = ParseLimitNumbers(text, &v, nullptr, nullptr, nullptr);
    if (*code)
        return 5;
    return std::max(ClampToInt(v), 5);
}

std::string FormatCurveRange(double high, double low) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%.6g", high);
    TidyExponent(buffer);
    std::string text = buffer;
    // A low end of 0 can be left out because ParseLimitNumbers reads a missing part as 0: 5 and 0
    // give "5", 5 and -5 give "5,-5".
    if (low != 0) {
        std::snprintf(buffer, sizeof buffer, "%.6g", low);
        TidyExponent(buffer);
        text += ",";
        text += buffer;
    }
    return text;
}

DefaultNodeNames::DefaultNodeNames(const std::vector<DefaultNodeName>& names, bool digital, int nodesPerName,
                                   int first)
    : names_(names), digital_(digital), divisor_(std::max(nodesPerName, 1)) {
    for (const DefaultNodeName& n : names_)
        if (n.digital == digital_) {
            highest_ = std::max(highest_, n.number);
            // The first node is accepted only if it has a name of the right kind; Next relies on
            // this when it dereferences the name it looks up.
            if (n.number == first && !n.name.empty()) first_ = first;
        }
}

std::string DefaultNodeNames::Find(int node) const {
    const DefaultNodeName* numeric = nullptr;
    // Searching from the back makes the last textual name win when a node has several. A numeric
    // name is only remembered, since a textual one may still follow.
    for (auto it = names_.rbegin(); it != names_.rend(); ++it) {
        if (it->number != node || it->digital != digital_ || it->name.empty())
            continue;
        if (!IsDigit(it->name[0])) {
            if (preferNames_)
                return it->name;
            return std::string();  // a node with a textual name was offered already
        }
        numeric = &*it;
    }
    return !preferNames_ && numeric ? numeric->name : std::string();
}

std::string DefaultNodeNames::Next() {
    // The first node is handed out divisor_ times, like the others, so that AC can use it for both
    // a db and a ph row.
    if (first_ && firstGiven_ < divisor_) {
        ++firstGiven_;
        const DefaultNodeName* named = nullptr;
        // Takes the first match, then lets any later textual name replace it, which picks the same
        // name as Find.
        for (const DefaultNodeName& n : names_)
            if (n.number == first_ && n.digital == digital_ && !n.name.empty() && (!named || !IsDigit(n.name[0])))
                named = &n;
        return named->name;
    }
    for (;;) {
        // The counter runs through divisor_ steps per node: with 2 per name, counts 0 and 1 are
        // node 1, and 2 and 3 are node 2. Node 0 is never offered.
        int node = counter_ / divisor_ + 1;
        if (node == first_) {
            counter_ += divisor_ - counter_ % divisor_;  // given first
            continue;
        }
        // This ends the loop: the first time past the highest node starts the pass over numeric
        // names, the second returns empty. The counter then stays there, so further calls return
        // empty too.
        if (node > highest_) {
            if (!preferNames_)
                return std::string();
            preferNames_ = false;  // the named nodes are used up: now those with numbers only
            counter_ = 0;
            continue;
        }
        std::string name = Find(node);
        if (!name.empty()) {
            ++counter_;
            return name;
        }
        // Jumps to the next multiple of divisor_, so a node without a usable name is not tried
        // again for its remaining turns.
        counter_ += divisor_ - counter_ % divisor_;  // past this node
    }
}

bool SetDefaultCurves(int kind, AnalysisSetup& setup, const std::vector<DefaultNodeName>& nodes, int outputNode) {
    bool changed = FillDefaultLimits(kind, setup);
    const char* defaultX = kind == kCurvesTransient ? "T" : (kind == kCurvesAc ? "F" : "DCINPUT1");
    // AC asks for each analog node twice, because a db row and a ph row share it.
    DefaultNodeNames analog(nodes, false, kind == kCurvesAc ? 2 : 1, outputNode), digital(nodes, true, 1);
    std::vector<CurveRowRecord>& rows = setup.rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        CurveRowRecord& row = rows[i];
        // Rows that are neither plotted nor printed are left as they are and use up no node.
        if (!IsDigit(row.plotGroup) && !(row.options & CO_OUTPUT))
            continue;
        if (row.yExpression.empty()) {
            std::string node = analog.Next();
            if (!node.empty()) {
                if (kind == kCurvesAc)
                    row.yExpression = (i % 2 == 0 ? "db(v(" : "ph(v(") + node + "))";
                else
                    row.yExpression = "v(" + node + ")";
            } else if (!(node = digital.Next()).empty()) {
                if (kind != kCurvesAc)
                    row.yExpression = "d(" + node + ")";
            } else {
                // No analog or digital node is left, so no later row can get one either. Rows that
                // already have a Y expression keep their plot group.
                for (std::size_t j = i; j < rows.size(); ++j)
                    if (rows[j].yExpression.empty())
                        rows[j].plotGroup = 0;
                return true;
            }
            changed = true;
        }
        if (row.xExpression.empty()) {
            row.xExpression = defaultX;
            changed = true;
        }
        // The call stands left of the || so that it runs even when changed is already true.
        changed = FillDefaultNumberFormats(row) || changed;
        if (row.alias == -1) {
            // The ids are collected anew for each row, so one given to an earlier row in this loop
            // is not given twice.
            row.alias = NextFreeAliasId(rows);
            changed = true;
        }
        for (std::string* range : {&row.xRange, &row.yRange}) {
            if (range->empty()) {
                *range = "Auto";
                changed = true;
            }
        }
    }
    return changed;
}

CurveNumberFormatDefaults CurveNumberFormats;

bool FillDefaultNumberFormats(CurveRowRecord& row, const CurveNumberFormatDefaults& defaults) {
    bool changed = false;
    for (int axis = 0; axis < 2; ++axis) {
        // The pairs hold pointers, so the assignment below reaches the row's own strings and not
        // copies of them.
        for (auto [format, fallback] : {std::pair{&row.valueFormat[axis], &defaults.value[axis]},
                                        std::pair{&row.scaleFormat[axis], &defaults.scale[axis]}}) {
            if (!format->empty()) continue;
            *format = *fallback;
            changed = true;
        }
    }
    return changed;
}

}  // namespace ob7
