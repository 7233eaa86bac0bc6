// The value-template matcher: a template and an input text are cut into tokens, then the
// template is walked while the input is consumed; "<...>" groups go back to their start
// after every matched item so that the items may come in any order.

#include "netlist/compiler/value_templates.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/char_classes.h"
#include "foundation/message_codes.h"
#include "foundation/numbers.h"
#include "netlist/compiler/compile_error_source.h"
#include "netlist/define_table.h"
#include "netlist/netlist_read_internal.h"

namespace ob7 {

namespace {

bool IsIdentStart(char ch) { return HasClass(ch, kCcIdentStart); }
bool IsIdentChar(char ch) { return HasClass(ch, kCcIdentChar); }
bool IsSeparator(char ch) { return ch && HasClass(ch, kCcListDelim); }
bool IsBlank(char ch) { return HasClass(ch, kCcWhite); }
bool IsDigit(char ch) { return HasClass(ch, kCcDigit); }
bool IsLetter(char ch) { return HasClass(ch, kCcLower | kCcUpper); }

enum class TokenKind : unsigned char { kWord, kConversion, kSkip, kGroupOpen, kGroupClose, kOpen, kClose, kLink, kOther };

struct TemplateToken {
    std::string text;
    bool flag = false;  // a keyword written directly before its conversion
    TokenKind kind = TokenKind::kOther;
    // Where a pass over the rest of the bracket this token stands in ends (the "]" that
    // closes it, or the end), the conversions passed on the way, and the first ">" at or
    // after the token: a mismatched item is passed in one step, not token by token.
    size_t bracketEnd = 0, groupEnd = 0;
    size_t bracketOutputs = 0;
};

TokenKind KindOf(const std::string& t) {
    if (t.size() == 2 && t[0] == '%') return t[1] == '*' ? TokenKind::kSkip : TokenKind::kConversion;
    if (IsIdentStart(t[0])) return TokenKind::kWord;
    switch (t[0]) {
    case '<': return TokenKind::kGroupOpen;
    case '>': return TokenKind::kGroupClose;
    case '[': return TokenKind::kOpen;
    case ']': return TokenKind::kClose;
    case ',':
    case '=': return TokenKind::kLink;
    default: return TokenKind::kOther;
    }
}

// The template's tokens up to ";" or the end.
std::vector<TemplateToken> TemplateTokens(const char* t) {
    std::vector<TemplateToken> tokens;
    for (size_t i = 0; t[i] && t[i] != ';';) {
        if (IsBlank(t[i])) {
            ++i;
        } else if (IsIdentStart(t[i])) {
            size_t j = i;
            while (IsIdentChar(t[j])) ++j;
            tokens.push_back({std::string(t + i, j - i), t[j] == '%'});
            i = j;
        } else if (t[i] == '%' && t[i + 1]) {
            tokens.push_back({std::string(t + i, 2), false});
            i += 2;
        } else {
            tokens.push_back({std::string(1, t[i]), false});
            ++i;
        }
    }
    for (TemplateToken& token : tokens) token.kind = KindOf(token.text);
    // With depth[k] the brackets open after token k, a pass from token i ends at the first
    // token after it one shallower (a "]"), or at the end. Walked back from the end, the
    // first token after i of each depth is known when i is reached.
    const size_t n = tokens.size();
    std::vector<int> depth(n);
    std::vector<size_t> conversionsBefore(n + 1, 0);
    // Counted from n + 1, so that neither a depth nor the one below it is negative.
    int open = static_cast<int>(n) + 1;
    for (size_t k = 0; k < n; ++k) {
        const TokenKind kind = tokens[k].kind;
        if (kind == TokenKind::kOpen) ++open;
        else if (kind == TokenKind::kClose) --open;
        depth[k] = open;
        conversionsBefore[k + 1] = conversionsBefore[k] + (kind == TokenKind::kConversion);
    }
    std::vector<size_t> firstOfDepth(2 * n + 3, n);
    for (size_t i = n, groupEnd = n; i-- > 0;) {
        if (tokens[i].kind == TokenKind::kGroupClose) groupEnd = i;
        tokens[i].groupEnd = groupEnd;
        const size_t end = firstOfDepth[depth[i] - 1];
        tokens[i].bracketEnd = end;
        tokens[i].bracketOutputs = conversionsBefore[end] - conversionsBefore[i + 1];
        firstOfDepth[depth[i]] = i;
    }
    return tokens;
}

// The builders pass a handful of constant templates, once for every part: each is cut
// into tokens once. The text is kept and compared too, so that a template that is not a
// constant cannot be taken for another that lived at its address.
const std::vector<TemplateToken>& CachedTemplateTokens(const char* t) {
    struct Entry {
        const char* address;
        std::string text;
        std::vector<TemplateToken> tokens;
    };
    static std::deque<Entry> cache;  // a deque: entries stay where they are as it grows
    for (const Entry& e : cache)
        if (e.address == t && e.text == t) return e.tokens;
    cache.push_back({t, t, TemplateTokens(t)});
    return cache.back().tokens;
}

// A number with its sign, exponent and suffix letters, or a balanced (...) or {...}
// group; 0 when the text at i is neither.
size_t ValueTokenLength(const std::string& s, size_t i) {
    const size_t n = s.size();
    size_t j = i;
    if (s[j] == '(' || s[j] == '{') {
        const char open = s[j], close = open == '(' ? ')' : '}';
        int depth = 0;
        for (; j < n; ++j) {
            if (s[j] == open) ++depth;
            else if (s[j] == close && --depth == 0) return j + 1 - i;
        }
        return n - i;
    }
    if (s[j] == '+' || s[j] == '-') ++j;
    if (j < n && (s[j] == '(' || s[j] == '{')) return j - i + ValueTokenLength(s, j);
    const size_t digits = j;
    while (j < n && (IsDigit(s[j]) || s[j] == '.')) ++j;
    if (j == digits) return 0;
    if (j < n && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < n && IsDigit(s[k])) {
            j = k;
            while (j < n && IsDigit(s[j])) ++j;
        }
    }
    while (j < n && IsLetter(s[j])) ++j;
    return j - i;
}

// The input's tokens up to ";" or the end, as views into it.
std::vector<std::string_view> InputTokens(const std::string& s) {
    std::vector<std::string_view> tokens;
    const size_t n = s.size();
    // "NAME=value" is three tokens in a few more characters: grown from empty, the list
    // was made five or six times over for an instance line.
    tokens.reserve(n / 2 + 1);
    for (size_t i = 0; i < n && s[i] != ';';) {
        size_t len = 0;
        if (IsBlank(s[i])) {
            ++i;
            continue;
        }
        if (IsIdentStart(s[i])) {
            while (i + len < n && IsIdentChar(s[i + len])) ++len;
        } else if (s[i] != '(' && IsSeparator(s[i])) {
            len = 1;
        } else if (!(len = ValueTokenLength(s, i))) {
            while (i + len < n && !IsBlank(s[i + len]) && !IsSeparator(s[i + len]) && s[i + len] != ';') ++len;
            if (!len) len = 1;
        }
        tokens.push_back(std::string_view(s).substr(i, len));
        i += len;
    }
    return tokens;
}

// A value with no name in it and no blank (a number, an arithmetic of numbers): the
// substitution would only upper-case it.
bool IsPlainValue(const std::string& s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) <= ' ') return false;
    return !MayHoldSymbols(s);
}

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ToUpperMap(a[i]) != ToUpperMap(b[i]))
            return false;
    return true;
}

class TemplateMatch {
public:
    TemplateMatch(NetlistCircuit& c, int part, const char* tmpl, const std::string& input,
                  std::initializer_list<void*> outputs)
        : c_(c), part_(part), t_(CachedTemplateTokens(tmpl)), in_(InputTokens(input)), out_(outputs) {}

    int Run();

private:
    int Fail(int code, const char* a = nullptr, const char* b = nullptr) {
        ReportPartError(c_, part_, code, a, b);
        MarkPartErrorSource(c_, part_);
        return status_ = kMsgReported;
    }
    // Back to the "<" of the group: its outputs and items are walked again.
    void RestartGroup() {
        outIndex_ = savedOut_;
        tpos_ = savedTpos_;
        depth_ = 0;
        matched_ = false;
    }
    // Passes over the rest of the bracket at the present depth, an output for every
    // conversion met, up to and including the "]" that closes it.
    void SkipGroup() {
        if (tpos_ < t_.size()) {
            outIndex_ += t_[tpos_].bracketOutputs;
            tpos_ = t_[tpos_].bracketEnd;
        } else {
            ++tpos_;  // past the end already: still past it, one further
        }
        --depth_;
    }
    void Absent() {
        ++outIndex_;
        if (matched_ && depth_ != 0)
            while (depth_ > 0) SkipGroup();
    }
    int Convert(char letter);
    int Store(char letter, double value);
    void* Output() { return outIndex_ < out_.size() ? out_.begin()[outIndex_] : nullptr; }

    NetlistCircuit& c_;
    int part_;
    const std::vector<TemplateToken>& t_;
    std::vector<std::string_view> in_;  // views into the input, which outlives the match
    std::initializer_list<void*> out_;
    size_t tpos_ = 0, ipos_ = 0, outIndex_ = 0;
    size_t savedOut_ = 0, savedTpos_ = 0;
    int depth_ = 0, restarts_ = 0, status_ = 0;
    bool matched_ = false, insideGroup_ = false, keywordMatched_ = false, valueExpected_ = false;
};

int TemplateMatch::Store(char letter, double value) {
    void* out = Output();
    ++outIndex_;
    if (!out) return 0;
    switch (letter) {
    case 'g':
    case 'f': *static_cast<double*>(out) = value; break;
    case 't': *static_cast<GivenValue*>(out) = {value, 1}; break;
    case 'd': *static_cast<int*>(out) = static_cast<int>(value); break;
    default: break;
    }
    return 0;
}

int TemplateMatch::Convert(char letter) {
    const std::string_view token = in_[ipos_];
    if (!valueExpected_ && IsIdentStart(token[0])) {
        Absent();
        return 0;
    }
    const std::string raw(token);
    std::string text;
    if (IsPlainValue(raw)) {
        // What the substitution makes of it: the same text, upper-cased.
        text.resize(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) text[i] = ToUpperMap(raw[i]);
    } else if (SubstituteDefines(c_.tables, text, c_.parts[part_].scope, raw, false)) {
        MarkPartErrorSource(c_, part_);
        return status_ = kMsgReported;
    }
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    while (!text.empty() && IsBlank(text.front())) text.erase(text.begin());
    if (SameWord(text, "OFF")) {
        Absent();
        return 0;
    }
    int bad = 0;
    double value = ParseNumber(text.c_str(), &bad);
    if (bad) {
        for (char& ch : text)
            if (ch == '{') ch = '(';
            else if (ch == '}') ch = ')';
        int code = 0;
        value = EvalNumberOrExpression(text.c_str(), &code);
        if (code == kMsgPending) return Fail(kMsgPending);
        if (code) {
            MarkPartErrorSource(c_, part_);
            return status_ = kMsgReported;
        }
    }
    Store(letter, value);
    ++ipos_;
    restarts_ = 0;
    matched_ = true;
    valueExpected_ = false;
    return 0;
}

int TemplateMatch::Run() {
    char previous = 0;
    while (ipos_ < in_.size() && tpos_ < t_.size() && restarts_ <= 2) {
        const TemplateToken& tok = t_[tpos_];
        const std::string& t = tok.text;
        const std::string_view input = in_[ipos_];
        switch (tok.kind) {
        case TokenKind::kGroupOpen:
            insideGroup_ = true;
            savedOut_ = outIndex_;
            savedTpos_ = tpos_;
            break;
        case TokenKind::kGroupClose: insideGroup_ = false; break;
        case TokenKind::kOpen: {
            // Items that begin with another keyword, each followed by a further item, are
            // passed here as the keyword's mismatch below would pass them one by one: a
            // line names a few of a template's many items, and each match starts over.
            size_t word = tpos_ + 1;
            while (word < t_.size() && t_[word].kind == TokenKind::kWord && t_[word].bracketEnd + 1 < t_.size() &&
                   t_[t_[word].bracketEnd + 1].kind == TokenKind::kOpen && !SameWord(t_[word].text, input)) {
                outIndex_ += t_[word].bracketOutputs;
                keywordMatched_ = false;
                tpos_ = t_[word].bracketEnd + 1;
                word = tpos_ + 1;
            }
            ++depth_;
            matched_ = false;
            break;
        }
        case TokenKind::kClose:
            --depth_;
            if (matched_ && insideGroup_ && depth_ == 0) {
                RestartGroup();
                ++restarts_;
            }
            break;
        case TokenKind::kSkip:
            ++ipos_;
            restarts_ = 0;
            break;
        case TokenKind::kConversion:
            if (Convert(t[1])) return status_;
            break;
        case TokenKind::kLink:
            if (keywordMatched_) {
                if (input == t) {
                    valueExpected_ = true;
                    ++ipos_;
                    restarts_ = 0;
                } else if (previous == '[') {
                    keywordMatched_ = false;
                    if (insideGroup_) {
                        RestartGroup();
                        ++restarts_;
                    }
                } else {
                    return Fail(11902, t.c_str(), std::string(input).c_str());
                }
            }
            break;
        default:
            if (!SameWord(t, input)) {
                if (previous != '[') return Fail(11902, t.c_str(), std::string(input).c_str());
                keywordMatched_ = false;
                SkipGroup();
            } else {
                if (tok.flag && tpos_ + 1 < t_.size()) {
                    ++tpos_;
                    Store('d', 1);
                    if (insideGroup_) RestartGroup();
                }
                keywordMatched_ = true;
                ++ipos_;
                restarts_ = 0;
            }
            break;
        }
        if (tpos_ < t_.size()) previous = t_[tpos_].text[0];
        ++tpos_;
    }
    if (ipos_ < in_.size()) {
        // Said, but the values read stand.
        ReportPartError(c_, part_, 11904, std::string(in_[ipos_]).c_str());
    }
    // What the input did not reach: the rest of a "<" group, optional items and the
    // rest of open brackets may go unmatched; anything else was required.
    for (; tpos_ < t_.size(); ++tpos_) {
        const TokenKind kind = t_[tpos_].kind;
        if (kind == TokenKind::kGroupOpen) insideGroup_ = true;
        if (insideGroup_) {
            tpos_ = t_[tpos_].groupEnd;
            if (tpos_ < t_.size()) insideGroup_ = false;
            continue;
        }
        if (kind == TokenKind::kOpen) {
            ++depth_;
        } else if (kind == TokenKind::kClose) {
            if (depth_ > 0) --depth_;
        } else if (depth_ <= 0) {
            return Fail(11900, t_[tpos_].text.c_str());
        }
    }
    return status_;
}

}  // namespace

int ParseValueTemplate(NetlistCircuit& circuit, int part, const char* templateText, const std::string& input,
                       std::initializer_list<void*> outputs) {
    size_t start = input.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || input[start] == ';') return 0;
    TemplateMatch match(circuit, part, templateText, input, outputs);
    return match.Run();
}

}  // namespace ob7
