/*
 * Checks the conversions between doubles and engineering notation in both directions, the integer
 * helpers built beside them, and the step from plain numbers to expressions. Most tests walk a
 * table of cases; ParseNumber is also compared bit for bit with strtod over combined and generated
 * inputs. EngineeringScaleFloor and the expression evaluator are shared by the whole process, so a
 * test that changes one puts it back at its end for the tests that run after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"

using namespace ob7;

TEST(EngineeringScale, PicksTheStepOfTheValue) {
    struct Case { double value; int flags; double multiplier; const char* suffix; };
    // The value times the multiplier is the number printed before the suffix: 4.7e3 * 1e-3 gives
    // 4.7 and K. Flag 1 selects m for milli and M for mega; without it these are M and MEG. Zero
    // and values outside the steps, such as 2e15 or 1e-19, keep multiplier 1 and a blank.
    const Case cases[] = {
        {4.7e3, 0, 1e-3, "K"},   {2.2e-6, 0, 1e6, "U"},   {5e-17, 0, 1e15, "F"},  {1.5e14, 0, 1e-12, "T"},
        {2e15, 0, 1, " "},       {0, 0, 1, " "},          {1e-19, 0, 1, " "},     {-4.7e6, 0, 1e-6, "MEG"},
        {4.7e6, 1, 1e-6, "M"},   {1e-3, 1, 1e3, "m"},     {1e-3, 0, 1e3, "M"},    {0.5, 0, 1e3, "M"},
        {3e-12, 0, 1e12, "P"},   {3e-9, 1, 1e9, "n"},     {7, 0, 1, " "},         {3e9, 0, 1e-9, "G"},
    };
    for (const Case& c : cases) {
        double multiplier = 0;
        EXPECT_STREQ(EngineeringScale(&multiplier, c.flags, c.value), c.suffix) << c.value;
        EXPECT_DOUBLE_EQ(multiplier, c.multiplier) << c.value;
    }
}

// Magnitudes below the floor get no suffix. 5e-16 is written in femto until the floor is raised to
// 1e-15.
TEST(EngineeringScale, TheFloorIsAdjustable) {
    double multiplier = 0;
    EXPECT_STREQ(EngineeringScale(&multiplier, 0, 5e-16), "F");
    EngineeringScaleFloor = 1e-15;
    EXPECT_STREQ(EngineeringScale(&multiplier, 0, 5e-16), " ");
    EXPECT_EQ(multiplier, 1);
    // Puts back the value the other tests rely on: 5e-17 is expected to scale to F, which needs a
    // floor below it.
    EngineeringScaleFloor = 1e-18;
}

TEST(FormatNumber, WritesSuffixesRoundsAndPads) {
    struct Case { double value; int digits; int style; int flags; const char* text; };
    // Digits are decimal places, and trailing zeros go unless kNumPadZeros is set. A scaled number
    // without a suffix ends in a blank. Rounding follows scaling, so 1235 becomes 1.235 and then
    // 1.24K, and 9.996 rounds up to 10. With -1 digits six significant ones are kept, and 1e16,
    // past the last suffix, falls back to an exponent.
    const Case cases[] = {
        {4700, 3, 0, 0, "4.7K"},
        {4700, 3, 0, kNumPadZeros, "4.700K"},
        {4.7e6, 3, 0, kNumLowerCase, "4.7M"},
        {4.7e6, 3, 0, 0, "4.7MEG"},
        {1e-3, 3, 0, kNumLowerCase, "1m"},
        {0, 3, 0, 0, "0 "},
        {1e16, 3, 0, 0, "1.000E+16"},
        {1.2345, 2, 0, 0, "1.23 "},
        {1.235, 2, 0, 0, "1.24 "},
        {9.996, 2, 0, 0, "10 "},
        {-1.235, 2, 0, 0, "-1.24 "},
        {1235, 2, 0, 0, "1.24K"},
        {1.23456789, -1, 0, 0, "1.23457 "},
        {5e-17, 3, 0, 0, "0.05F"},
        {1.5e14, 3, 0, 0, "150T"},
        {4700, 3, 0, kNumNoScaling, "4700"},
        {4700, 3, 0, kNumLeadingBlank, " 4.7K"},
        {2, 3, 0, kNumPadZeros, "2.000 "},
        {1234.56, 3, 'E', 0, "1.235E+03"},
        {1234.56, 3, 'e', kNumTidyExponent, "1.235E3"},
        {0.00012, 3, 'E', kNumTidyExponent, "1.200E-4"},
        {0.5, 3, 'G', 0, "0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumberText(c.value, c.digits, c.style, c.flags), c.text) << c.value << " " << c.digits;
}

TEST(FormatNumber, StaysWithinItsBufferForHugeDigitCounts) {
    char text[kNumberTextSize];
    // The extremes of a double, a fifteen-digit value and one just under a rounding step, each
    // asked for 1000 digits. The length must stay below the buffer size to leave room for the
    // terminator.
    const double values[] = {-1.7e308, 4.9e-324, 123456789012345.0, -999.9999e12};
    for (double v : values) {
        for (int style : {0, int('E'), int('G')}) {
            FormatNumber(text, &v, 1000, style, kNumPadZeros | kNumLeadingBlank);
            EXPECT_LT(std::string(text).size(), static_cast<std::size_t>(kNumberTextSize));
        }
    }
}

TEST(ExponentTexts, TidyAndTrim) {
    struct Case { const char* in; const char* sign; const char* tidy; };
    // TidyExponentSign drops the plus and one leading zero, so 1E+005 becomes 1E05. TidyExponent
    // drops all the leading zeros and gives 1E5. A minus sign is kept by both.
    const Case cases[] = {
        {"1.5E+05", "1.5E5", "1.5E5"}, {"1.5e-05", "1.5e-5", "1.5e-5"}, {"1E+005", "1E05", "1E5"},
        {"2.5", "2.5", "2.5"},         {"1E+10", "1E10", "1E10"},
    };
    for (const Case& c : cases) {
        // Both functions edit the text in place, so each one gets its own copy.
        char a[32], b[32];
        std::strcpy(a, c.in);
        std::strcpy(b, c.in);
        EXPECT_STREQ(TidyExponentSign(a), c.sign) << c.in;
        EXPECT_STREQ(TidyExponent(b), c.tidy) << c.in;
    }
    // Zeros go from the front, and from the end when they follow a decimal point, so 100 keeps its
    // zeros. At least one digit has to remain: 0.0 becomes 0, not an empty text.
    const char* trims[][2] = {{"0.5", ".5"}, {"007", "7"}, {"0", "0"}, {"-0.50", "-.5"}, {"1.000", "1"},
                              {"0.0", "0"},  {"100", "100"}, {"2.50E-3", "2.5E-3"},
                              // no digits at all: nothing to trim, and no room for a "0"
                              {"", ""},      {"E5", "E5"},   {"-E5", "-E5"}};
    for (auto& t : trims) {
        // A buffer exactly as long as the text, then a guard byte.
        const size_t n = std::strlen(t[0]);
        // The text takes n bytes and its terminator one, so the # at index n + 1 is the first byte
        // that trimming must leave alone.
        std::vector<char> text(n + 2, '#');
        std::memcpy(text.data(), t[0], n + 1);
        EXPECT_STREQ(TrimNumberText(text.data()), t[1]) << t[0];
        EXPECT_EQ(text[n + 1], '#') << t[0];
    }
}

TEST(ParseNumber, ReadsSuffixesInAnyCase) {
    struct Case { const char* text; double value; int clock; };
    // A suffix may stand in for the decimal point: 4K7 is 4.7 * 1000, and R does the same without
    // scaling. M means milli in either case, and mega needs MEG. Letters after the suffix are read
    // as a unit, so 2.2uF is micro, but 10F is ten femto. An exponent and a suffix both apply,
    // which makes 1.5E3K equal 1.5e6. C sets the clock flag.
    const Case cases[] = {
        {"4K7", 4700, 0},     {"10MEG", 1e7, 0},   {"10meg", 1e7, 0},   {"10MeG", 1e7, 0},   {"10M", 0.01, 0},
        {"10m", 0.01, 0},     {"1.5NS", 1.5e-9, 0}, {"2R2", 2.2, 0},    {"1MEG5", 1.5e6, 0}, {"1e300", 1e300, 0},
        {"1e-300", 1e-300, 0}, {"5 V", 5, 0},       {"10C", 10, 1},     {"3f", 3e-15, 0},    {"3F", 3e-15, 0},
        {"3p", 3e-12, 0},     {"3N", 3e-9, 0},     {"3u", 3e-6, 0},     {"3k", 3e3, 0},      {"3G", 3e9, 0},
        {"3t", 3e12, 0},      {"1.5e3", 1500, 0},  {"-2.5u", -2.5e-6, 0}, {".5", 0.5, 0},    {"  42  ", 42, 0},
        {"4k7Ohm", 4700, 0},  {"2.2uF", 2.2e-6, 0}, {"100Hz", 100, 0},  {"5V", 5, 0},        {"1e", 1, 0},
        {"10F", 1e-14, 0},    {"1.5E3K", 1.5e6, 0}, {"4.7n", 4.7e-9, 0},
        // Femto is the smallest step: a following A is a unit (ampere), not atto.
        {"1a", 1, 0},         {"2A", 2, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that is not a valid result, so the test notices if the parser leaves
        // the flag unset on success.
        int error = -1;
        EXPECT_EQ(ParseNumber(c.text, &error), c.value) << c.text;  // exactly the double of the decimal
        EXPECT_EQ(error, 0) << c.text;
        EXPECT_EQ(NumberClockFlag, c.clock) << c.text;
    }
}

// Every number read equals, bit for bit, the C library's conversion of the same value
// written with an exponent: near the edges of the quick exact conversion (17-20 digits,
// significands about 2^53, powers of ten about 22, zeros, signs) and past them.
TEST(ParseNumber, BitIdenticalToTheCLibrary) {
    struct Suffix { const char* text; int power; };
    const Suffix suffixes[] = {{"", 0}, {"K", 3}, {"meg", 6}, {"n", -9}, {"p", -12}, {"f", -15}, {"G", 9}, {"T", 12}};
    const char* significands[] = {
        "0", "-0", "1", "+7", "-2.5", "0.1", ".3", "5.", "10", "4.7", "1.000000000000000000001",
        "9007199254740992", "9007199254740993", "-9007199254740991", "123456789012345678",
        "1234567890123456789", "12345678901234567890", "0.000000000000000000000123", "3.14159265358979323846",
        "99999999999999999", "0.30000000000000004", "2.2250738585072014"};
    const char* exponents[] = {"", "E0", "e22", "E-22", "E23", "e-23", "E+15", "E-300", "E300", "e7", "E00010"};
    for (const char* s : significands)
        for (const char* e : exponents)
            for (const Suffix& x : suffixes) {
                const std::string text = std::string(s) + e + x.text;
                int error = 0;
                const double read = ParseNumber(text.c_str(), &error);
                const long written = *e ? std::strtol(e + 1, nullptr, 10) : 0;
                // The suffix is added to the written exponent, so strtod rounds once: 4.7e22K is
                // compared with 4.7E25. Multiplying the finished double by 1000 could round a
                // second time and differ in the last bit.
                const std::string plain = std::string(s) + "E" + std::to_string(written + x.power);
                const double expected = std::strtod(plain.c_str(), nullptr);
                // Some combinations exceed the range of a double, such as 10E300T, which is 1e313.
                // These must be flagged as errors and have no value to compare.
                if (!std::isfinite(expected)) {
                    EXPECT_EQ(error, 1) << text;
                    continue;
                }
                EXPECT_EQ(error, 0) << text;
                // Comparing the bytes also tells -0 from 0, which the == operator treats as equal.
                EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << " " << read << " " << expected;
            }
    // Random significands of up to 17 digits with every suffix and exponents across the range.
    unsigned long long state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const unsigned long long digits = (state >> 11) % 100000000000000000ULL;
        const int point = static_cast<int>((state >> 3) % 18);
        std::string mantissa = std::to_string(digits);
        // The point goes that many digits from the end: 12345 with 2 becomes 123.45, and with 0 it
        // becomes "12345." with a bare point. If there are not more digits than that, the number
        // stays whole.
        if (point < static_cast<int>(mantissa.size())) mantissa.insert(mantissa.size() - point, ".");
        // The remainder runs from 0 to 60, so the exponent lies between -30 and 30.
        const int power = static_cast<int>((state >> 40) % 61) - 30;
        const Suffix& x = suffixes[(state >> 56) % std::size(suffixes)];
        const std::string text = mantissa + "E" + std::to_string(power) + x.text;
        const std::string plain = mantissa + "E" + std::to_string(power + x.power);
        const double read = ParseNumber(text.c_str(), nullptr);
        const double expected = std::strtod(plain.c_str(), nullptr);
        // Stops at the first difference, which keeps a broken parser from printing thousands of
        // failures.
        ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << " " << read << " " << expected;
    }
}

TEST(ParseNumber, FlagsWhatIsNotANumber) {
    struct Case { const char* text; double value; };
    // The limit of 300 applies to the exponent as written: 1e301 is refused although a double
    // could hold it, while the test above accepts E300 followed by K. A very long exponent must
    // not wrap round into a valid one. 5x! returns the 5 it could read and still sets the error;
    // the others return 0.
    const Case cases[] = {{"1e301", 0}, {"1e-301", 0}, {"5x!", 5},   {"", 0},
                          {"   ", 0},   {"abc", 0},    {"0x1A", 0},  {"1e99999999999999999999", 0},
                          // a sign or point without digits
                          {"-", 0},     {"+", 0},      {".", 0},     {"-e5", 0},  {"+.E1", 0}, {"-K", 0}};
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_DOUBLE_EQ(ParseNumber(c.text, &error), c.value) << c.text;
        EXPECT_EQ(error, 1) << c.text;
    }
    // Both pointers may be null: a missing text reads as 0 and the error flag is simply not
    // written.
    EXPECT_EQ(ParseNumber(nullptr, nullptr), 0);
}

TEST(ParseNumber, TenThousandDigitsAreHandledSafely) {
    int error = 0;
    const std::string huge = "1" + std::string(9999, '0');
    EXPECT_EQ(ParseNumber(huge.c_str(), &error), 0);  // beyond the range of a double
    EXPECT_EQ(error, 1);

    // Leading zeros do not count towards the size, so ten thousand characters still give
    // 1234567890 exactly.
    const std::string ones = std::string(9990, '0') + "1234567890";  // leading zeros
    EXPECT_DOUBLE_EQ(ParseNumber(ones.c_str(), &error), 1234567890.0);
    EXPECT_EQ(error, 0);

    // The value is about 1e-9996 and underflows to 0 without an error, unlike the overflow above
    // and unlike a written exponent such as e-301.
    const std::string tiny = "0." + std::string(9998, '0') + "1K";
    EXPECT_EQ(ParseNumber(tiny.c_str(), &error), 0);
    EXPECT_EQ(error, 0);
}

TEST(IntegerHelpers, ClampsAndOrdinals) {
    // Values outside the int range go to the nearest limit, and fractions are cut towards zero.
    // ParseInt does the same, so 1T, which is 1e12, becomes the largest int.
    EXPECT_EQ(ClampToInt(3e9), 2147483647);
    EXPECT_EQ(ClampToInt(-3e9), -2147483647 - 1);
    EXPECT_EQ(ClampToInt(-2.7), -2);
    EXPECT_EQ(ParseInt("4K7"), 4700);
    EXPECT_EQ(ParseInt("1T"), 2147483647);

    // 11, 12 and 13 take "th" despite their last digit, and so does 111, while 21, 22 and 101
    // follow the last digit.
    const std::pair<int, const char*> ordinals[] = {{0, "none"}, {1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                                    {4, "4th"},  {11, "11th"}, {12, "12th"}, {13, "13th"},
                                                    {21, "21st"}, {22, "22nd"}, {111, "111th"}, {101, "101st"}};
    for (auto& [n, text] : ordinals) {
        char buffer[16];
        EXPECT_STREQ(IntToOrdinal(buffer, n), text);
    }
}

namespace {

// Knows a single expression. On failure it leaves the outputs alone, so the 0 expected for "bad"
// has to come from the caller. The depends pointer may be null and is checked first.
int FakeEvaluator(const char* text, int mask, int kind, double* value, int* depends) {
    if (std::string(text) == "2*3") {
        *value = 6;
        if (depends)
            *depends = 1;
        return kMsgOk;
    }
    return kMsgPending;
}

}  // namespace

TEST(EvalNumberOrExpression, NumbersFirstThenTheExpressionLanguage) {
    int code = -1;
    EXPECT_DOUBLE_EQ(EvalNumberOrExpression("4K7", &code), 4700);
    EXPECT_EQ(code, kMsgOk);
    // A null text returns 0 and leaves the code as it was, which the odd value 123 makes visible.
    code = 123;
    EXPECT_EQ(EvalNumberOrExpression(nullptr, &code), 0);
    EXPECT_EQ(code, 123);

    // Without the expression language a non-number is a clear error, not a silent zero.
    SetNumericExpressionEvaluator(nullptr);
    EXPECT_EQ(EvalNumberOrExpression("2*3", &code), 0);
    EXPECT_EQ(code, kMsgPending);
    // The failure leaves a pending message behind, which is removed so that it cannot leak into
    // another test.
    ClearPendingMessage();

    SetNumericExpressionEvaluator(FakeEvaluator);
    EXPECT_DOUBLE_EQ(EvalNumberOrExpression("2*3", &code), 6);
    EXPECT_EQ(code, kMsgOk);
    EXPECT_EQ(EvalNumberOrExpressionNoErr("bad"), 0);
    double value = -1;
    int flag = -1;
    EXPECT_EQ(EvalNumberOrExpressionFlag("2*3", &value, &flag), kMsgOk);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(flag, 1);
    // A plain number is read without the evaluator and depends on nothing, so the flag goes back
    // from 1 to 0.
    EXPECT_EQ(EvalNumberOrExpressionFlag("7", &value, &flag), kMsgOk);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(EvalNumberOrExpressionFlag("bad", &value, &flag), kMsgPending);
    EXPECT_EQ(value, 0);
    // Detaches the fake, since the evaluator would otherwise stay set for the rest of the process.
    SetNumericExpressionEvaluator(nullptr);
}

// This test installs no services, and polling for a key must then report none instead of waiting.
TEST(PollKey, HeadlessReturnsNothing) { EXPECT_EQ(PollKey(), 0); }
