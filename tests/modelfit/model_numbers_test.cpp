// Numbers of the fitting program: suffixes, limits and the engineering formatter.

#include <gtest/gtest.h>

#include "modelfit/model_numbers.h"

namespace ob7::modelfit {
namespace {

// Runs tables of inputs through ParseNumberText, FormatModelNumber and ClampToFloat and compares
// exact results. Reading ignores the case of suffixes, so M is milli and MEG is mega, drops
// unknown trailing letters, and gives 0 for text that is no number or is out of range.
TEST(ModelNumbers, ParseNumberTextReadsSuffixesAndRefusesNonNumbers) {
    struct { const char* text; double value; } cases[] = {
        {"1u", 1e-6}, {"1m", 1e-3}, {"1", 1}, {"2MEG", 2e6}, {"2meg", 2e6}, {"2Meg", 2e6},
        {"2M", 0.002}, {"1e400", 0}, {"1e-400", 0}, {"abc", 0}, {"-", 0}, {"", 0},
        {"  -1.5k", -1500}, {".5n", 0.5e-9}, {"3.3pF", 3.3e-12}, {"1e300", 1e300},
        {"2x", 2}, {"10 V", 10}, {"0x10", 0}, {"1T", 1e12}, {"1g", 1e9}, {"4f", 4e-15}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseNumberText(c.text), c.value) << c.text;
}

// The suffix M depends on the flags: 0.5 gives 500M in plain form, while with kFormatLowerSuffix
// 2e6 gives 2M.
TEST(ModelNumbers, FormatModelNumberInEngineeringNotation) {
    struct { double value; const char* spec; int flags; const char* text; } cases[] = {
        {1.23456789e-14, "5", 0, "12.34568F"}, {0.5, "5", 0, "500M"}, {1500, "5", 0, "1.5K"},
        {1.23456789e-14, "5", kFormatLowerSuffix, "12.34568f"}, {2e6, "5", kFormatLowerSuffix, "2M"},
        {2e6, "5", 0, "2MEG"}, {-1.26, "1", 0, "-1.3"}, {1.5, "3", kFormatPadZeros, "1.500"},
        {1e-14, "-1", 0, "10F"}, {1.2, "-1", 0, "1.2"}, {0, "5", 0, "0"}, {100, "5", 0, "100"},
        {0.05, "5", 0, "50M"}, {1e9, "-1", 0, "1G"}, {1.0, "5", kFormatLeadingBlank, " 1"},
        {123.456, "2E", 0, "1.23e+02"}};
    for (const auto& c : cases) {
        // Trailing blanks are dropped before the comparison, but leading ones stay, as
        // kFormatLeadingBlank is checked by its blank.
        std::string text = FormatModelNumber(c.value, c.spec, c.flags);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        EXPECT_EQ(text, c.text) << c.value << " " << c.spec;
    }
    // Beyond the suffixes the exponent form is used.
    EXPECT_NE(FormatModelNumber(2e16, "5", 0).find("e+16"), std::string::npos);
    EXPECT_NE(FormatModelNumber(1e-16, "5", 0).find("e-16"), std::string::npos);
}

// Nonzero values too small for a normal float move out to the smallest one, and too large ones
// move in to the largest; zero stays zero.
TEST(ModelNumbers, ClampToFloatKeepsTheSign) {
    EXPECT_EQ(ClampToFloat(0), 0);
    EXPECT_EQ(ClampToFloat(1e-40), 1.1754944e-38);
    EXPECT_EQ(ClampToFloat(-1e-40), -1.1754944e-38);
    EXPECT_EQ(ClampToFloat(1e39), 3.4028235e38);
    EXPECT_EQ(ClampToFloat(-1e39), -3.4028235e38);
    EXPECT_EQ(ClampToFloat(2.5), 2.5);
}

}  // namespace
}  // namespace ob7::modelfit
