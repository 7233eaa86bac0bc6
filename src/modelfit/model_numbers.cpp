// Number parsing and formatting of the fitting program.

#include "modelfit/model_numbers.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ob7::modelfit {
namespace {

// Converts between field texts and doubles. ParseNumberText scans a decimal number by hand and
// applies a suffix; FormatModelNumber goes the other way, taking the suffix from EngineeringScale
// and rounding the digits as text. Both directions share kSuffixes, whose order matters:
// neighbouring rows differ by a factor of 1000 and index 5 is the unscaled row, so
// EngineeringScale can compute an index from the decimal exponent.
struct Suffix { double multiplier; const char* upper; const char* lower; };
const Suffix kSuffixes[10] = {
    {1e-15, "F", "f"}, {1e-12, "P", "p"}, {1e-9, "N", "n"}, {1e-6, "U", "u"}, {1e-3, "M", "m"},
    {1, " ", " "}, {1e3, "K", "K"}, {1e6, "MEG", "M"}, {1e9, "G", "G"}, {1e12, "T", "T"}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void TrimInPlace(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
}

std::string Printf(const char* format, int digits, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, digits, value);
    return buffer;
}

// "%.*G" without the leading zero of a two-digit exponent ("1E+05" becomes "1E+5").
std::string FormatGeneral(int digits, double value) {
    std::string text = Printf("%.*G", digits, value);
    size_t e = text.find('E');
    // At e + 2 stands the first exponent digit, after the sign; "1E+100" has a 1 there and stays
    // whole.
    if (e != std::string::npos && e + 2 < text.size() && text[e + 2] == '0') text.erase(e + 2, 1);
    return text;
}

// "%1.*e" with the digits of the spec before its "E".
std::string FormatExponent(const char* spec, double value) {
    return Printf("%1.*e", std::atoi(spec), value);
}

}  // namespace

double ParseNumberText(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* mantissa = p;
    bool leadingPoint = false;
    if (*p == '.') { leadingPoint = true; ++p; }
    while (IsDigit(*p)) ++p;
    if (!leadingPoint && *p == '.') {
        ++p;
        while (IsDigit(*p)) ++p;
    }
    // A sign or a point without a digit is no number.
    if (p == mantissa || (p == mantissa + 1 && *mantissa == '.')) return 0;
    if (*p == 'E' || *p == 'e') {
        // The exponent is scanned ahead with q, and p moves on only once a digit is found. In "3E"
        // p stays at the E, which matches no suffix, so the result is 3.
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
            int exponent = 0;
            while (IsDigit(*q)) {
                // Accumulation stops above 300, so a long run of digits cannot overflow the int.
                if (exponent <= 300) exponent = exponent * 10 + (*q - '0');
                ++q;
            }
            if (exponent > 300) return 0;
            p = q;
        }
    }
    // Only the scanned characters are converted, so "0x10" or "infinity" read no further.
    std::string number(start, p);
    double value = std::strtod(number.c_str(), nullptr);
    double multiplier = 1;
    if (*p) {
        // MEG has to be tested before the table, where a single M meets the milli row first.
        if (strncasecmp(p, "MEG", 3) == 0) {
            multiplier = 1e6;
        } else {
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            for (const Suffix& s : kSuffixes)
                if (s.upper[0] == c) { multiplier = s.multiplier; break; }
        }
    }
    return value * multiplier;
}

const char* EngineeringScale(double& multiplier, int flags, double value) {
    const double magnitude = std::fabs(value);
    multiplier = 1;
    if (value == 0 || magnitude < 1e-15 || magnitude >= 1e15) return " ";
    int e = static_cast<int>(std::floor(std::log10(magnitude)));
    // Integer division rounds toward zero, so negative exponents that are no multiple of 3 are
    // first moved down. For 2e-5, e is -5, becomes -8, and -8 / 3 + 5 gives index 3: the value
    // shows as 20U.
    if (e % 3 != 0 && magnitude < 1) e -= 3;
    int index = e / 3 + 5;
    // Rounding in log10 can reach past the table: a value just below 1e15 yields e = 15 and index
    // 10.
    if (index < 0) index = 0;
    if (index > 9) index = 9;
    multiplier = kSuffixes[index].multiplier;
    return (flags & kFormatLowerSuffix) ? kSuffixes[index].lower : kSuffixes[index].upper;
}

std::string FormatG(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string FormatModelNumber(double value, const char* spec, int flags) {
    std::string out = (flags & kFormatLeadingBlank) ? " " : "";
    if (std::strpbrk(spec, "Ee")) return out + FormatExponent(spec, value);
    if (std::strpbrk(spec, "Gg")) return out + FormatGeneral(std::atoi(spec), value);
    const int digits = (*spec == 0) ? -1 : std::atoi(spec);
    double m;
    const char* suffix = EngineeringScale(m, flags, value);
    const double magnitude = std::fabs(value);
    // Multiplier 1 also belongs to ordinary values from 1 up to 1000, so the magnitude is checked
    // again to find those without a suffix.
    if (m == 1 && value != 0 && (magnitude < 1e-15 || magnitude >= 1e15))
        return out + FormatExponent(spec, value);
    const double scaled = value * (1 / m);
    // Fifteen digits keep the decimals that the rounding below inspects; "-1" needs no further
    // rounding than these six digits.
    std::string text = FormatGeneral(digits == -1 ? 6 : 15, scaled);
    TrimInPlace(text);
    if (text.find('E') != std::string::npos) {
        text = Printf("%.*E", digits == -1 ? 6 : digits, scaled);
        TrimInPlace(text);
        return out + text + suffix;
    }
    size_t point = text.find('.');
    if (digits >= 0 && point != std::string::npos && text.size() - point - 1 > static_cast<size_t>(digits)) {
        // Rounding works on the decimal text: cut, then add one unit of the last place. For
        // 1234.56 with spec "3", "1.23456" is cut to "1.234" because the next digit is 5, and
        // becomes "1.235", giving "1.235K".
        if (text[point + 1 + digits] >= '5') {
            text.resize(point + 1 + digits);
            double v = std::strtod(text.c_str(), nullptr);
            v += std::copysign(std::pow(10.0, -digits), v);
            text = FormatGeneral(15, v);
            point = text.find('.');
        }
        // Cuts the text when the next digit was below 5, and trims surplus decimals left after the
        // addition.
        if (point != std::string::npos && text.size() - point - 1 > static_cast<size_t>(digits))
            text.resize(point + 1 + digits);
    }
    if (flags & kFormatPadZeros) {
        if (digits > 0) {
            if (text.find('.') == std::string::npos) text += '.';
            while (text.size() - text.find('.') - 1 < static_cast<size_t>(digits)) text += '0';
        }
    } else if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return out + text + suffix;
}

// Keeps a later cast to float in range, since converting a double beyond it is undefined; 1e-40
// comes back as 1.1754944e-38 instead of shrinking toward 0. A NaN fails both comparisons and
// passes through.
double ClampToFloat(double value) {
    const double magnitude = std::fabs(value);
    if (value == 0) return 0;
    if (magnitude > 3.4028235e38) return std::copysign(3.4028235e38, value);
    if (magnitude < 1.1754944e-38) return std::copysign(1.1754944e-38, value);
    return value;
}

}  // namespace ob7::modelfit
