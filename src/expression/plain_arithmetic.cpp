#include "expression/plain_arithmetic.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/char_classes.h"
#include "foundation/numbers.h"

namespace ob7 {

namespace {

// A recursive descent over the upper-cased text: sum := product (('+'|'-') product)*,
// product := signed (('*'|'/') signed)*, signed := ('+'|'-')* primary, primary := number |
// '(' sum ')'. Unary signs bind tighter than * and / as in the compiler (where -(x*y) and
// (-x)*y are the same number anyway) and looser than nothing else here.
class PlainArithmetic {
public:
    explicit PlainArithmetic(std::string_view text) : text_(text) {}

    bool Run(double* value) {
        SkipBlanks();
        if (!Sum(value)) return false;
        SkipBlanks();
        return pos_ == text_.size();
    }

private:
    static constexpr int kDeepest = 200;

    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;

    // The text as the compiler reads it: upper case, braces for parentheses.
    char At(size_t p) const {
        const char ch = text_[p];
        return ch == '{' ? '(' : ch == '}' ? ')' : ToUpperMap(ch);
    }
    void SkipBlanks() {
        while (pos_ < text_.size() && HasClass(text_[pos_], kCcWhite)) ++pos_;
    }
    char Peek() {
        SkipBlanks();
        return pos_ < text_.size() ? At(pos_) : '\0';
    }

    // A result the compiler's folding takes without a floating-point fault: finite and
    // clear of the subnormal range (an underflow is a fault there), an exact zero only
    // where an addition or subtraction gave it.
    static bool Clean(double v, bool product) {
        if (!std::isfinite(v)) return false;
        const double size = std::fabs(v);
        if (size == 0) return !product;
        return size >= 2 * DBL_MIN;
    }

    bool Sum(double* value) {
        double v;
        if (!Product(&v)) return false;
        for (;;) {
            const char op = Peek();
            if (op != '+' && op != '-') break;
            ++pos_;
            double w;
            if (!Product(&w)) return false;
            v = op == '+' ? v + w : v - w;
            if (!Clean(v, false)) return false;
        }
        *value = v;
        return true;
    }

    bool Product(double* value) {
        double v;
        if (!Signed(&v)) return false;
        for (;;) {
            const char op = Peek();
            if (op != '*' && op != '/') break;
            if (op == '*' && pos_ + 1 < text_.size() && At(pos_ + 1) == '*') return false;  // a power
            ++pos_;
            double w;
            if (!Signed(&w)) return false;
            const bool zero_operand = v == 0 || w == 0;
            v = op == '*' ? v * w : v / w;
            if (!Clean(v, !zero_operand) || (op == '/' && w == 0)) return false;
        }
        *value = v;
        return true;
    }

    bool Signed(double* value) {
        bool negative = false;
        for (char ch = Peek(); ch == '+' || ch == '-'; ch = Peek()) {
            if (ch == '-') negative = !negative;
            ++pos_;
        }
        double v;
        if (!Primary(&v)) return false;
        *value = negative ? -v : v;
        return true;
    }

    bool Primary(double* value) {
        const char ch = Peek();
        if (ch == '(') {
            if (++depth_ > kDeepest) return false;
            ++pos_;
            if (!Sum(value) || Peek() != ')') return false;
            ++pos_;
            --depth_;
            return true;
        }
        return Number(value);
    }

    // A number as the compiler scans it: digits and one point, then an exponent or a
    // scale suffix (read by ParseNumber); nothing but an operator, a closing parenthesis
    // or the end may follow.
    bool Number(double* value) {
        const size_t start = pos_;
        size_t p = pos_;
        int dots = 0, digits = 0;
        while (p < text_.size() && ((text_[p] >= '0' && text_[p] <= '9') || text_[p] == '.')) {
            if (text_[p] == '.') ++dots;
            else ++digits;
            ++p;
        }
        if (dots > 1 || digits == 0) return false;
        bool suffix = false;
        if (p < text_.size() && At(p) == 'E') {
            size_t q = p + 1;
            if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
            const size_t first = q;
            int magnitude = 0;
            while (q < text_.size() && text_[q] >= '0' && text_[q] <= '9') {
                if (magnitude < 1000) magnitude = magnitude * 10 + (text_[q] - '0');
                ++q;
            }
            if (q == first || magnitude >= 300) return false;
            p = q;
        } else if (p < text_.size() && text_[p] != '\0' && std::strchr("FPNUMKGT", At(p))) {
            suffix = true;
            p += p + 3 <= text_.size() && At(p + 1) == 'E' && At(p + 2) == 'G' && At(p) == 'M' ? 3 : 1;
            while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') ++p;
            while (p < text_.size() && std::isalpha(static_cast<unsigned char>(text_[p]))) ++p;
        }
        pos_ = p;
        double v = 0;
        if (suffix) {
            // ParseNumber reads the upper-cased token.
            std::string number(text_.substr(start, p - start));
            for (char& ch : number) ch = ToUpperMap(ch);
            int unreadable = 0;
            v = ParseNumber(number.c_str(), &unreadable);
            if (unreadable) return false;
        } else {
            const char* const first = text_.data() + start;
            const char* const last = text_.data() + p;
            const auto [end, error] = std::from_chars(first, last, v);
            if (error != std::errc() || end != last) return false;
        }
        if (!std::isfinite(v) || (v != 0 && std::fabs(v) < 2 * DBL_MIN)) return false;
        const char next = Peek();
        if (pos_ < text_.size() && (next == '\0' || !std::strchr("+-*/)", next))) return false;
        *value = v;
        return true;
    }
};

}  // namespace

bool EvaluatePlainArithmetic(std::string_view text, double* value) {
    double v = 0;
    if (!PlainArithmetic(text).Run(&v)) return false;
    *value = v;
    return true;
}

}  // namespace ob7
