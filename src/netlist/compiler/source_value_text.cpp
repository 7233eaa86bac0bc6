// The value text of a SPICE-style independent source: a DC value, an AC magnitude and
// phase, and at most one time function (PULSE, SIN, EXP, SFFM with their numbers, or a
// PWL body of points, repeat blocks and scale factors).

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/numbers.h"
#include "netlist/compiler/compiler_internal.h"
#include "netlist/define_table.h"
#include "sim/devices/independent_sources.h"

namespace ob7 {

namespace {

// Reads the value text of an independent source into the fields of a SpiceSource.
// ParseSourceValueText substitutes defines first; SourceTextParser then splits the result into
// tokens and walks them once from left to right, each Step taking one keyword with the values that
// belong to it. The parser's methods share the position i_ and the code result_: the first nonzero
// result_ ends the walk, and fields set before the error keep their values.
struct SourceFunction {
    const char* name;
    int kind;
    int count;  // parameters at most; -1 the PWL body
};
// Numbers beyond a function's count are not taken by it. With eight numbers after PULSE, seven
// fill p and the eighth goes back to Step, which reads it as a DC value.
constexpr SourceFunction kSourceFunctions[] = {
    {"PULSE", kSourcePulse, 7}, {"SIN", kSourceSin, 6}, {"EXP", kSourceExp, 6},
    {"PWL", kSourcePwl, -1},    {"SFFM", kSourceSffm, 5}};

// The cast to unsigned char matters: toupper is undefined for negative char values.
std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Tokens separated by blanks, commas, parentheses and "="; a braced group is one token.
std::vector<std::string> SourceTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string t;
    // Separators count only at depth 0, so "PULSE(0 5, {a + b})" gives PULSE, 0, 5 and {a + b}. A
    // brace left open takes the rest of the text into one token.
    int depth = 0;
    for (char ch : text) {
        if (ch == '{') ++depth;
        const bool separator = depth == 0 && (std::isspace(static_cast<unsigned char>(ch)) || ch == ',' ||
                                              ch == '(' || ch == ')' || ch == '=');
        if (ch == '}' && depth > 0) --depth;
        if (separator) {
            // Runs of separators, as in "0 , 5", add no empty tokens.
            if (!t.empty()) tokens.push_back(t), t.clear();
        } else {
            t += ch;
        }
    }
    if (!t.empty()) tokens.push_back(t);
    return tokens;
}

class SourceTextParser {
public:
    SourceTextParser(CompileContext& cc, int part, SpiceSource* s) : cc_(cc), part_(part), s_(s) {}

    int Parse(const std::string& text) {
        tokens_ = SourceTokens(text);
        while (i_ < tokens_.size() && !result_) Step();
        // The starting value is the DC value, so this copy has to follow the walk that may set it.
        s_->value = s_->dc_value;
        return result_;
    }

private:
    bool More() const { return i_ < tokens_.size(); }
    // Upper-cased for keyword tests. At the end it gives an empty string, which matches no
    // keyword, so callers need no test of their own.
    std::string Peek() const { return More() ? Upper(tokens_[i_]) : std::string(); }
    // Sets result_ whatever ReportCompileError returns, which is what stops the loops in Parse and
    // ParsePwl.
    template <class... Args>
    void Report(int code, Args... args) {
        ReportCompileError(cc_, part_, code, args...);
        result_ = kMsgReported;
    }

    // A token that stands for a value: a braced formula or a number or formula that
    // evaluates without error.
    bool IsNumeric(const std::string& token) const {
        if (token.empty()) return false;
        // A braced formula is accepted unevaluated; an error in it shows when Value evaluates it.
        if (token[0] == '{') return true;
        int bad = 0;
        ParseNumber(token.c_str(), &bad);
        if (!bad) return true;
        int code = 0;
        EvalNumberOrExpression(token.c_str(), &code);
        // A failed trial only means "not a number" here, so a message it left pending must not
        // surface later.
        if (code) ClearPendingMessage();
        return code == 0;
    }
    // The return value tells whether the whole parse is still free of errors, and callers stop on
    // false.
    bool Value(const std::string& token, double* out) {
        if (int code = EvalPartValue(cc_, part_, token, out)) result_ = code;
        return result_ == 0;
    }

    void Step() {
        const std::string raw = tokens_[i_++];
        const std::string w = Upper(raw);
        if (w == "DC") {
            if (!More()) return Report(11901, "<value>", "DC");
            return DcValue(tokens_[i_++]);
        }
        if (w == "AC") {
            if (!More()) return Report(11901, "<value>", "AC");
            if (!Value(tokens_[i_++], &s_->ac_magnitude)) return;
            // The phase is optional: "AC 1 90" sets both, "AC 1 SIN" leaves the phase alone. A
            // number right after the magnitude is therefore taken as the phase, not as a DC value.
            if (More() && IsNumeric(tokens_[i_])) Value(tokens_[i_++], &s_->ac_phase);
            return;
        }
        if (w == "STIMULUS") {
            Report(10623);
            ++i_;
            return;
        }
        const SourceFunction* f = nullptr;
        for (const auto& candidate : kSourceFunctions)
            if (w == candidate.name) f = &candidate;
        if (!f) {
            // A bare number is a DC value, so "5" reads the same as "DC 5".
            if (IsNumeric(raw)) return DcValue(raw);
            return Report(11903, raw.c_str());
        }
        if (functionGiven_) return Report(11903, raw.c_str());
        functionGiven_ = true;
        s_->spec_kind = f->kind;
        if (f->count < 0) return ParsePwl();
        int n = 0;
        // Parameters are filled by position and end at the first token that is not numeric.
        // "PULSE(0 5 1u)" fills p[0] to p[2] and leaves last_given_parameter at 2; fewer than two
        // numbers are an error.
        while (n < f->count && More() && IsNumeric(tokens_[i_]))
            if (!Value(tokens_[i_++], &s_->p[n++])) return;
        if (n < 2) return Report(10622, f->name);
        s_->last_given_parameter = n - 1;
    }

    void DcValue(const std::string& token) {
        // Bare numbers count too: "DC 5 3" is reported at the 3.
        if (dcGiven_) return Report(10839);
        dcGiven_ = true;
        Value(token, &s_->dc_value);
    }

    // Takes tokens up to the end of the text, so DC and AC settings have to stand before PWL.
    void ParsePwl() {
        if (!s_->pwl) s_->pwl = std::make_unique<PwlSpec>();
        PwlSpec& pwl = *s_->pwl;
        int depth = 0;
        bool afterRepeat = false;
        while (More() && !result_) {
            const std::string w = Peek();
            const std::string raw = tokens_[i_++];
            // True only for the token directly after a REPEAT header, which lets "REPEAT FOR 3
            // ENDREPEAT" be reported as an empty block.
            const bool repeatJustOpened = afterRepeat;
            afterRepeat = false;
            // The factors are stored beside the entries, which stay unscaled here. There is one
            // pair for the whole body, and a later factor replaces an earlier one.
            if (w == "TIME_SCALE_FACTOR" || w == "VALUE_SCALE_FACTOR") {
                const bool time = w[0] == 'T';
                if (!More() || !IsNumeric(tokens_[i_])) return Report(time ? 10629 : 10630);
                double v = 0;
                if (!Value(tokens_[i_++], &v)) return;
                if (time && v == 0) return Report(10633);
                (time ? pwl.time_scale : pwl.value_scale) = v;
            } else if (w == "REPEAT") {
                PwlEntry e;
                e.type = kPwlRepeat;
                const std::string how = Peek();
                if (how == "FOREVER") {
                    ++i_;
                    e.count = -1;
                } else if (how == "FOR") {
                    ++i_;
                    double n = 0;
                    if (!More() || !IsNumeric(tokens_[i_])) return Report(10624);
                    if (!Value(tokens_[i_++], &n)) return;
                    // Clamped before the cast, since converting a double outside the int range is
                    // undefined: -2 gives 0, 3.7 gives 3, 5e9 gives 2000000000.
                    e.count = n < 0 ? 0 : n > 2e9 ? 2000000000 : static_cast<int>(n);
                } else {
                    return Report(10625);
                }
                pwl.entries.push_back(e);
                ++depth;
                afterRepeat = true;
            } else if (w == "ENDREPEAT") {
                if (--depth < 0) return Report(10626);
                if (repeatJustOpened) return Report(10632);
                PwlEntry e;
                e.type = kPwlEndRepeat;
                pwl.entries.push_back(e);
            } else if (w == "FILE") {
                Report(10628);
                ++i_;
            } else if (IsNumeric(raw)) {
                PwlEntry e;
                if (!Value(raw, &e.time)) return;
                if (!More() || !IsNumeric(tokens_[i_])) return Report(10621);
                double v = 0;
                if (!Value(tokens_[i_++], &v)) return;
                char text[32];
                // 17 significant digits are enough for the text to convert back to the same
                // double.
                std::snprintf(text, sizeof text, "%.17g", v);
                e.value_text = text;
                pwl.entries.push_back(e);
            } else {
                return Report(10635, raw.c_str());
            }
        }
        // Blocks still open are reported only if nothing else was, so one text gives one message.
        if (!result_ && depth > 0) Report(10627);
        // Read point by point, a long list's spare room from its growth would stay with
        // the source for the whole run (up to half again a 10,000-point list).
        pwl.entries.shrink_to_fit();
    }

    CompileContext& cc_;
    int part_;
    SpiceSource* s_;
    std::vector<std::string> tokens_;
    // Index of the next unread token.
    size_t i_ = 0;
    int result_ = 0;
    bool dcGiven_ = false, functionGiven_ = false;
};

}  // namespace

int ParseSourceValueText(CompileContext& cc, int part, SpiceSource* source, const std::string& text) {
    std::string substituted;
    if (SubstituteDefines(cc.c.tables, substituted, cc.Part(part).scope, text, false)) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    return SourceTextParser(cc, part, source).Parse(substituted);
}

}  // namespace ob7
