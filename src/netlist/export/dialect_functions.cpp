// The functions of this program's expressions in another simulator's words. Some names
// mean something else there (LOG is base 10 here and natural in SPICE3 and PSpice, "^"
// is an exclusive or here and a power there); those are rewritten, and a function or
// operator the dialect lacks is named, so that the export is refused rather than written
// with a meaning the user did not give.

#include <cctype>
#include <cstring>

#include "netlist/export/export_context.h"

namespace ob7 {

namespace {

// A function of ours in the dialects' words: %1, %2, %3 the arguments, %* all of them; a
// null text where the dialect has none. SPICE 2G takes the PSpice words.
struct DialectFunction {
    const char* name;
    int arguments;  // 0 any number
    const char* pspice;
    const char* spice3;
};

const DialectFunction kFunctions[] = {
    {"LOG", 1, "LOG10(%1)", "LOG10(%1)"},
    {"LOG10", 1, "LOG10(%1)", "LOG10(%1)"},
    {"LN", 1, "LOG(%1)", "LN(%1)"},
    {"ATN", 1, "ATAN(%1)", "ATAN(%1)"},
    {"ARCTAN", 1, "ATAN(%1)", "ATAN(%1)"},
    {"ATAN2", 2, "ATAN2(%1,%2)", nullptr},
    // The square root here is that of the magnitude.
    {"SQRT", 1, "SQRT(ABS(%1))", "SQRT(ABS(%1))"},
    // |x|^y; the signed power; the real power (|x|^y in both dialects for x < 0).
    {"PWR", 2, "PWR(%1,%2)", "POW(ABS(%1),%2)"},
    {"PWRS", 2, "PWRS(%1,%2)", "PWR(%1,%2)"},
    {"POW", 2, "PWR(%1,%2)", "POW(%1,%2)"},
    {"DB", 1, "(20*LOG10(ABS(%1)))", "(20*LOG10(ABS(%1)))"},
    {"IF", 3, "IF(%1,%2,%3)", "((%1) ? (%2) : (%3))"},
    {"LIMIT", 3, "LIMIT(%1,%2,%3)", "MIN(MAX(%1,%2),%3)"},
    // One from the time given on, in a transient.
    {"STP", 1, "STP(TIME-(%1))", "U(TIME-(%1))"},
    {"TABLE", 0, "TABLE(%*)", "PWL(%*)"},
    {"COT", 1, "(1/TAN(%1))", "(1/TAN(%1))"},
    {"SEC", 1, "(1/COS(%1))", "(1/COS(%1))"},
    {"CSC", 1, "(1/SIN(%1))", "(1/SIN(%1))"},
    {"ACOT", 1, "ATAN(1/(%1))", "ATAN(1/(%1))"},
    {"ASEC", 1, "ACOS(1/(%1))", "ACOS(1/(%1))"},
    {"ACSC", 1, "ASIN(1/(%1))", "ASIN(1/(%1))"},
    {"COTH", 1, "(1/TANH(%1))", "(1/TANH(%1))"},
    {"SECH", 1, "(1/COSH(%1))", "(1/COSH(%1))"},
    {"CSCH", 1, "(1/SINH(%1))", "(1/SINH(%1))"},
    {"ASINH", 1, nullptr, "ASINH(%1)"},
    {"ACOSH", 1, nullptr, "ACOSH(%1)"},
    {"ATANH", 1, nullptr, "ATANH(%1)"},
    {"ACOTH", 1, nullptr, "ATANH(1/(%1))"},
    {"ASECH", 1, nullptr, "ACOSH(1/(%1))"},
    {"ACSCH", 1, nullptr, "ASINH(1/(%1))"},
    {"DDT", 1, "DDT(%1)", "DDT(%1)"},
    {"SDT", 0, "SDT(%1)", nullptr},
    {"SD", 0, nullptr, nullptr}, {"DD", 1, nullptr, nullptr}, {"FACT", 1, nullptr, nullptr},
    {"J0", 1, nullptr, nullptr}, {"J1", 1, nullptr, nullptr}, {"JN", 0, nullptr, nullptr},
    {"Y0", 1, nullptr, nullptr}, {"Y1", 1, nullptr, nullptr}, {"YN", 0, nullptr, nullptr},
    {"SUM", 0, nullptr, nullptr}, {"DEL", 0, nullptr, nullptr}, {"RMS", 0, nullptr, nullptr},
    {"AVG", 0, nullptr, nullptr}, {"SERIES", 0, nullptr, nullptr}, {"DER", 0, nullptr, nullptr},
    {"IMPULSE", 1, nullptr, nullptr},
};

// Word operators and constants of ours that the dialects spell otherwise or lack.
const char* const kMissingWords[] = {"AND", "NAND", "OR", "NOR", "XOR", "NOT", "DIV", "MOD", "RND"};

const DialectFunction* FindFunction(const std::string& name) {
    for (const DialectFunction& f : kFunctions)
        if (EqualNoCase(name, f.name)) return &f;
    return nullptr;
}

bool IsIdentStart(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; }
bool IsIdentChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$'; }

class Translator {
public:
    Translator(int dialect, const std::string& text, std::string* missing)
        : spice3_(dialect == kDialectSpice3), s_(text), missing_(missing) {}

    // The text from `p` to the end or to the first unmatched closing bracket or, with
    // `stopAtComma`, to a comma at the top level; `p` is left there.
    std::string Expression(size_t& p, bool stopAtComma) {
        std::string out;
        while (p < s_.size()) {
            const char ch = s_[p];
            if ((ch == ')' || ch == '}' || ch == ']') || (stopAtComma && ch == ',')) return out;
            if (ch == '"') {
                const size_t close = s_.find('"', p + 1);
                const size_t end = close == std::string::npos ? s_.size() : close + 1;
                out += s_.substr(p, end - p);
                p = end;
            } else if (ch == '(' || ch == '{' || ch == '[') {
                const char closing = ch == '(' ? ')' : ch == '{' ? '}' : ']';
                ++p;
                out += ch + Expression(p, false);
                if (p < s_.size() && s_[p] == closing) out += s_[p++];
            } else if (std::isdigit(static_cast<unsigned char>(ch)) || (ch == '.' && p + 1 < s_.size() &&
                                                                         std::isdigit(static_cast<unsigned char>(s_[p + 1])))) {
                out += Number(p);
            } else if (IsIdentStart(ch)) {
                out += Identifier(p);
            } else {
                if (ch == '^' || ch == '&' || ch == '|' || ch == '~') Missing(std::string(1, ch));
                out += ch;
                ++p;
            }
        }
        return out;
    }

private:
    // A number with its exponent and suffix letters (1K, 2.2MEG, 1E-3).
    std::string Number(size_t& p) {
        const size_t start = p;
        while (p < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p])) || s_[p] == '.')) ++p;
        if (p + 1 < s_.size() && (s_[p] == 'E' || s_[p] == 'e') &&
            (std::isdigit(static_cast<unsigned char>(s_[p + 1])) ||
             ((s_[p + 1] == '+' || s_[p + 1] == '-') && p + 2 < s_.size() &&
              std::isdigit(static_cast<unsigned char>(s_[p + 2]))))) {
            p += 2;
            while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p;
        }
        while (p < s_.size() && IsIdentChar(s_[p])) ++p;
        return s_.substr(start, p - start);
    }

    std::string Identifier(size_t& p) {
        const size_t start = p;
        while (p < s_.size() && IsIdentChar(s_[p])) ++p;
        const std::string name = s_.substr(start, p - start);
        size_t open = p;
        while (open < s_.size() && s_[open] == ' ') ++open;
        const bool call = open < s_.size() && s_[open] == '(';
        const DialectFunction* f = call ? FindFunction(name) : nullptr;
        if (!call) {
            for (const char* word : kMissingWords)
                if (EqualNoCase(name, word)) Missing(name);
            return name;
        }
        if (!f) return name;
        // The arguments, each translated.
        p = open + 1;
        std::vector<std::string> args;
        for (;;) {
            args.push_back(Expression(p, true));
            if (p < s_.size() && s_[p] == ',') {
                ++p;
                continue;
            }
            break;
        }
        if (p < s_.size() && s_[p] == ')') ++p;
        const char* pattern = spice3_ ? f->spice3 : f->pspice;
        if (!pattern || (f->arguments && static_cast<int>(args.size()) != f->arguments)) {
            if (!pattern) Missing(name);
            std::string same = name + "(";
            for (size_t i = 0; i < args.size(); ++i) same += (i ? "," : "") + args[i];
            return same + ")";
        }
        std::string out;
        for (const char* c = pattern; *c; ++c) {
            if (*c == '%' && c[1] >= '1' && c[1] <= '3') {
                out += TrimText(args[static_cast<size_t>(c[1] - '1')]);
                ++c;
            } else if (*c == '%' && c[1] == '*') {
                for (size_t i = 0; i < args.size(); ++i) out += (i ? "," : "") + args[i];
                ++c;
            } else {
                out += *c;
            }
        }
        return out;
    }

    void Missing(const std::string& what) {
        if (missing_ && missing_->empty()) *missing_ = what;
    }

    bool spice3_;
    const std::string& s_;
    std::string* missing_;
};

}  // namespace

std::string TranslateDialectFunctions(int dialect, const std::string& text, std::string* missing) {
    Translator t(dialect, text, missing);
    std::string out;
    size_t p = 0;
    // Unmatched closing brackets stay as they are.
    while (p < text.size()) {
        out += t.Expression(p, false);
        if (p < text.size()) out += text[p++];
    }
    return out;
}

std::string DialectExpression(SpiceExport& ex, const std::string& text) {
    std::string missing;
    std::string out = TranslateDialectFunctions(ex.dialect, text, &missing);
    if (!missing.empty() && ex.refusal.what.empty()) ex.refusal = {missing, ex.ownerLabel, ex.owner};
    return out;
}

}  // namespace ob7
