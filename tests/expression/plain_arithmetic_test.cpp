// Plain arithmetic read without the compiler: every value it gives is the compiler's
// folded constant to the bit, and it declines what it cannot read that way.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression/number_scan.h"
#include "expression/plain_arithmetic.h"
#include "foundation/messages.h"

namespace ob7::test {
namespace {

// The compiler's own reading: compiled, folded and evaluated (false on any error or when
// the text does not fold to a constant).
bool CompilerValue(const std::string& text, double* value) {
    CompiledExpression e;
    InitCompiledExpression(&e);
    ExpressionCompiler c;
    InitExpressionCompiler(&c, text, &e, 0x7, kKindFlagsAnalog);
    c.pending_mode = 1;
    bool ok = CompileExpression(&c) == 0 && e.tokens.size() == 1;
    if (ok) {
        ComplexValue v{};
        ok = EvaluateExpression(&e, &v) == 0;
        *value = v.re;
    }
    ClearPendingMessage();
    FreeExpression(&e);
    return ok;
}

void ExpectSameAsCompiler(const std::string& text) {
    double fast = 0, compiled = 0;
    ASSERT_TRUE(EvaluatePlainArithmetic(text, &fast)) << text;
    ASSERT_TRUE(CompilerValue(text, &compiled)) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(compiled))
        << text << ": " << fast << " against " << compiled;
}

TEST(PlainArithmetic, ReadsWhatTheCompilerFolds) {
    for (const char* text :
         {"1", "1K", "2.5MEG", "3u", "4.7n", "1e-3", "1.5E+2", ".5", "7.", "1kohm", "1MIL", "10meg2",
          "((((1K*1.1)*1.09)*1.12)*1.06)", "{1K*2}", "1+2*3-4/5", "1-2-3", "8/4/2", "--3", "-(2+3)*4",
          "+5", "2*-3", "2 - - 3", "2 * + 3", " ( 1 + 2 ) * ( 3 - 4 ) ", "-0", "0*5", "1e299*9", "0.1+0.2",
          "1/3", "-1/3+1/3", "1e-3*1e-3", "(((((((((((((((1)))))))))))))))", "{1k*{2+3}}/(4)",
          "2.2meg*{3}-1u"})
        ExpectSameAsCompiler(text);
}

TEST(PlainArithmetic, DeclinesAnythingElse) {
    double v = 42;
    for (const char* text :
         {"", "+", "(", "(1", "1)", "2**3", "1/0", "0/0", "1e-200*1e-200", "1e200*1e200", "1e308+1e308",
          "1e-310", "X+1", "SQRT(4)", "1 2", "2(3)", "1,2", "1E5K", "1E", "1..2", "1.2.3", "1E300", "PI",
          "1;", "1%2", "1^2", "'1'", "{1", "1}", "{1k*x}"}) {
        EXPECT_FALSE(EvaluatePlainArithmetic(text, &v)) << text;
        EXPECT_EQ(v, 42) << text;
    }
}

// Random texts of numbers, operators, signs and parentheses: where the fast reading gives
// a value, the compiler gives that value.
TEST(PlainArithmetic, RandomTextsAgreeWithTheCompiler) {
    std::mt19937 random(20261217);
    const char* const suffixes[] = {"", "", "", "K", "MEG", "U", "N", "P", "F", "M", "G", "T", "k", "meg"};
    auto number = [&] {
        std::string s = std::to_string(random() % 100000);
        if (random() % 2) s += "." + std::to_string(random() % 1000);
        if (random() % 4 == 0) s += (random() % 2 ? "E" : "e") + std::string(random() % 2 ? "-" : "") +
                                   std::to_string(random() % 40);
        else s += suffixes[random() % std::size(suffixes)];
        return s;
    };
    std::function<std::string(int)> sum = [&](int depth) {
        std::string s;
        const int terms = 1 + int(random() % 3);
        for (int i = 0; i < terms; ++i) {
            if (i) s += "+-*/"[random() % 4];
            if (random() % 5 == 0) s += random() % 2 ? "-" : "+";
            if (depth < 4 && random() % 3 == 0) s += "(" + sum(depth + 1) + ")";
            else s += number();
            if (random() % 6 == 0) s += " ";
        }
        return s;
    };
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = sum(0);
        double fast = 0, compiled = 0;
        if (!EvaluatePlainArithmetic(text, &fast)) continue;
        ++read;
        ASSERT_TRUE(CompilerValue(text, &compiled)) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(compiled))
            << text << ": " << fast << " against " << compiled;
    }
    EXPECT_GT(read, 2500);
}

// A number without a suffix reads as the C library reads it, to the bit: short ones of
// digits and a point, long ones, and exponents alike.
TEST(PlainArithmetic, NumbersReadAsTheLibraryReadsThem) {
    auto expectLibraryValue = [](const std::string& text) {
        int unreadable = 1;
        const double value = ReadScannedNumber(text, false, &unreadable);
        EXPECT_EQ(unreadable, 0) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
            << text;
    };
    for (const char* text :
         {"0", "7", "7.", ".5", "0.1", "0.3", "1.05", "13", "2.675", "0.000000000000001", "123456789012345",
          "12345678901234.5", "1234567890123456", "9007199254740993", "0.1234567890123456789", "1E-3", "2.5E+2",
          "000000000000001", "4.35", "999999999999999", "99999999999999.99"})
        expectLibraryValue(text);
    std::mt19937 random(17122026);
    for (int i = 0; i < 20000; ++i) {
        std::string text = std::to_string(random() % 1000000000ULL);
        const int point = int(random() % (text.size() + 2)) - 1;
        if (point >= 0) text.insert(static_cast<size_t>(point), ".");
        if (random() % 3 == 0) text += std::to_string(random() % 1000000);
        expectLibraryValue(text);
    }
}

}  // namespace
}  // namespace ob7::test
