#include "expression/plain_arithmetic.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "expression/number_scan.h"
#include "foundation/char_classes.h"

namespace ob7 {

namespace {

// A recursive descent over the upper-cased text: sum := product (('+'|'-') product)*,
// product := signed (('*'|'/') signed)*, signed := ('+'|'-')* primary, primary := number |
// '(' sum ')'. Unary signs bind tighter than * and / as in the compiler (where -(x*y) and
// (-x)*y are the same number anyway) and looser than nothing else here.
class PlainArithmetic {
public:
    // The text is read in the compiler's form, mapped once: each character is looked at
    // several times as the descent peeks.
    explicit PlainArithmetic(std::string_view text) {
        // Most texts fit the buffer on the stack: a value's text is mapped at every read.
        char* out = small_;
        if (text.size() > sizeof small_) {
            mapped_.resize(text.size());
            out = mapped_.data();
        }
        for (size_t i = 0; i < text.size(); ++i) {
            const char ch = text[i];
            out[i] = ch == '{' ? '(' : ch == '}' ? ')' : ToUpperMap(ch);
        }
        text_ = std::string_view(out, text.size());
    }
    PlainArithmetic(const PlainArithmetic&) = delete;  // the text may be in its own buffer
    PlainArithmetic& operator=(const PlainArithmetic&) = delete;

    bool Run(double* value) {
        SkipBlanks();
        if (!Sum(value)) return false;
        SkipBlanks();
        return pos_ == text_.size();
    }

private:
    static constexpr int kDeepest = 200;

    char small_[96];
    std::string mapped_;
    std::string_view text_;
    size_t pos_ = 0;
    int depth_ = 0;

    // The text as the compiler reads it: upper case, braces for parentheses.
    char At(size_t p) const { return text_[p]; }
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

    // A number as the compiler scans and reads it; nothing but an operator, a closing
    // parenthesis or the end may follow.
    bool Number(double* value) {
        const ScannedNumber scanned = ScanNumberText(pos_, text_.size(), [this](size_t p) { return At(p); });
        if (scanned.bad) return false;
        const std::string number(text_.substr(pos_, scanned.end - pos_));
        pos_ = scanned.end;
        int unreadable = 0;
        const double v = ReadScannedNumber(number, scanned.suffix, &unreadable);
        if (unreadable) return false;
        if (!std::isfinite(v) || (v != 0 && std::fabs(v) < 2 * DBL_MIN)) return false;
        const char next = Peek();
        const bool follows = next == '+' || next == '-' || next == '*' || next == '/' || next == ')';
        if (pos_ < text_.size() && !follows) return false;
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
