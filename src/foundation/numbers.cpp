/*
 * Converts between doubles and text with engineering suffixes, using one step table for both
 * directions: EngineeringScale picks a step by magnitude for FormatNumber, and ParseNumber turns a
 * matched step back into a power of ten. ParseNumber tries an exact conversion first and falls
 * back to strtod. The Eval functions go through ParseNumber and pass the text to the installed
 * evaluator only when it reports an error, so the evaluator must be set before expressions can
 * give values. NumberClockFlag is global and reset by each parse, so a caller has to read it
 * before parsing again.
 */
#include "foundation/numbers.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "foundation/char_classes.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/report_sink.h"
#include "platform/system_services.h"

namespace ob7 {

// The order is part of the arithmetic: a step sits at its exponent / 3 + 5, so unity must stay at
// index 5. ParseNumber compares only the first letter of the upper suffix and takes the first
// match, which makes M milli there.
const EngineeringStep EngineeringSuffixTable[10] = {
    {1e-15, "F", "f"}, {1e-12, "P", "p"}, {1e-9, "N", "n"}, {1e-6, "U", "u"}, {1e-3, "M", "m"},
    {1.0, " ", " "},   {1e3, "K", "K"},   {1e6, "MEG", "M"}, {1e9, "G", "G"},  {1e12, "T", "T"},
};

int NumberClockFlag = 0;
double EngineeringScaleFloor = 1e-18;

namespace {

enum {
    kMaxDigits = 30,          // more is meaningless for a double and keeps texts bounded
    kMaxExponent = 300,
    kSuffixPointLimit = 100,  // a suffix stands for the point only this near the start
};

NumericExpressionEvaluator expressionEvaluator = nullptr;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes trailing zeros of a fraction and then a bare point.
void TrimFraction(char* text) {
    // Without a point the zeros are significant: "100" must not shrink to "1".
    if (!std::strchr(text, '.'))
        return;
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '0')
        text[--n] = 0;
    if (n > 0 && text[n - 1] == '.')
        text[--n] = 0;
}

}  // namespace

const char* EngineeringScale(double* multiplier, int flags, double value) {
    const double a = std::fabs(value);
    // Zero has no logarithm, and an infinity or NaN would make the conversion to int below
    // undefined. These values, and magnitudes beyond the steps, get multiplier 1 and the unity
    // blank.
    if (a == 0 || a < EngineeringScaleFloor || a >= 1e15 || !std::isfinite(a)) {
        *multiplier = 1;
        return " ";
    }
    // For 2.2E-5 the floor gives -5, the shift makes it -8, and -8 / 3 + 5 is 3, the U step, so
    // the number reads 22U. Unshifted, -5 / 3 would truncate to -1 and pick milli. Exact multiples
    // such as -6 already divide correctly and are left alone.
    int c = static_cast<int>(std::floor(std::log10(a)));
    if (c % 3 != 0 && a < 1)
        c -= 3;  // so that the truncating division rounds down for negative exponents
    // The index can fall below 0 because the floor may lie under the smallest step: 5E-17 gives -1
    // and is written as 0.05F. Just under 1E15 the logarithm may round up to 15, which would give
    // index 10.
    int index = c / 3 + 5;
    if (index < 0)
        index = 0;
    if (index > 9)
        index = 9;
    *multiplier = 1.0 / EngineeringSuffixTable[index].factor;
    return (flags & kNumLowerCase) ? EngineeringSuffixTable[index].lower : EngineeringSuffixTable[index].upper;
}

// The caller's buffer must hold kNumberTextSize characters. The engineering form is built in a
// local buffer, rounded and trimmed there, and joined to its suffix last, so that trimming never
// touches the suffix.
char* FormatNumber(char* text, const double* value, int digits, int style, int flags) {
    if (digits > kMaxDigits)
        digits = kMaxDigits;
    // printf treats a negative precision as omitted, so -1 yields six digits in the E and G styles
    // too.
    if (digits < -1)
        digits = -1;
    const double v = *value;
    char* out = text;
    if (flags & kNumLeadingBlank)
        *out++ = ' ';
    // The leading blank has used one character of the buffer, so the room left shrinks with it.
    const int size = kNumberTextSize - static_cast<int>(out - text);

    if (style == 'E' || style == 'e') {
        std::snprintf(out, size, "%1.*E", digits, v);
    } else if (style == 'G' || style == 'g') {
        std::snprintf(out, size, "%.*G", digits, v);
    } else {
        double multiplier = 1;
        const char* suffix = "";
        if (!(flags & kNumNoScaling))
            suffix = EngineeringScale(&multiplier, flags, v);
        const double a = std::fabs(v);
        // Multiplier 1 means that no step was applied. A magnitude outside the table's range would
        // then run to a long row of digits, so it takes the exponent form without a suffix. Zero
        // is excluded and prints as a plain 0.
        if (multiplier == 1 && v != 0 && (a < 1e-15 || a >= 1e15)) {
            std::snprintf(out, size, "%1.*E", digits, v);
        } else {
            const double y = v * multiplier;
            char number[kNumberTextSize];
            // Fifteen significant digits drop the binary noise of the multiplication, so 4.7 does
            // not show as 4.7000000000000002.
            std::snprintf(number, sizeof number, "%.*G", digits == -1 ? 6 : 15, y);
            // %G changes to exponent form by itself for small or large values, for example 2E-05
            // under kNumNoScaling. The decimal editing below would damage such a text, so it is
            // printed again with the requested digits.
            if (std::strchr(number, 'E')) {
                std::snprintf(number, sizeof number, "%.*E", digits == -1 ? 6 : digits, y);
            } else {
                char* point = std::strchr(number, '.');
                if (digits >= 0 && digits <= 15 && point && static_cast<int>(std::strlen(point + 1)) > digits) {
                    // Rounding works on the decimal text, so a half goes away from zero as the
                    // reader expects. 1.005 with 2 digits is cut to 1.00 and raised by 0.01 to
                    // 1.01, while printf would give 1.00 because the stored double lies slightly
                    // below 1.005.
                    if (point[digits + 1] >= '5') {
                        point[digits + 1] = 0;
                        double step = std::pow(10.0, -digits);
                        // The sign comes from y because the cut text may have become "-0.", which
                        // no longer compares as negative.
                        double rounded = std::strtod(number, nullptr) + (y < 0 ? -step : step);
                        std::snprintf(number, sizeof number, "%.*G", 15, rounded);
                        // The carry can remove the point: 9.99 with 1 digit is cut to 9.9 and
                        // becomes 10. The old pointer must not be used after the reprint.
                        point = std::strchr(number, '.');
                    }
                    if (point && static_cast<int>(std::strlen(point + 1)) > digits)
                        point[digits + 1] = 0;
                }
                if (flags & kNumPadZeros) {
                    if (digits >= 0) {
                        if (!std::strchr(number, '.'))
                            std::strcat(number, ".");
                        // The point was just ensured, so the search cannot return null. "2" with 3
                        // digits becomes "2.000".
                        std::size_t decimals = std::strlen(std::strchr(number, '.') + 1);
                        while (decimals++ < static_cast<std::size_t>(digits))
                            std::strcat(number, "0");
                    }
                } else {
                    TrimFraction(number);
                }
            }
            std::snprintf(out, size, "%s%s", number, suffix);
        }
    }
    if (flags & kNumTidyExponent)
        TidyExponentSign(text);
    return text;
}

std::string FormatNumberText(double value, int digits, int style, int flags) {
    char text[kNumberTextSize];
    return FormatNumber(text, &value, digits, style, flags);
}

// Removes a plus sign and at most one leading zero of the exponent, in place. memmove is needed
// because source and target overlap, and the extra character moved is the terminator.
char* TidyExponentSign(char* text) {
    char* e = std::strpbrk(text, "eE");
    if (!e)
        return text;
    char* at = e + 1;
    if (*at == '+') {
        std::memmove(at, at + 1, std::strlen(at + 1) + 1);
        if (*at == '0')
            std::memmove(at, at + 1, std::strlen(at + 1) + 1);
    } else if (*at == '-') {
        ++at;
        if (*at == '0')
            std::memmove(at, at + 1, std::strlen(at + 1) + 1);
    }
    return text;
}

char* TidyExponent(char* text) {
    // Three-digit exponents need the further passes. E-005 becomes E-05 and then E-5. E+005
    // becomes E05 in the first pass, which the second leaves alone for lack of a sign, and the
    // loop below removes that zero.
    TidyExponentSign(text);
    TidyExponentSign(text);
    for (char* p = text; *p; ++p) {
        if ((p[0] == 'e' || p[0] == 'E') && p[1] == '0') {
            std::memmove(p + 1, p + 2, std::strlen(p + 2) + 1);
            break;
        }
    }
    return text;
}

char* TrimNumberText(char* text) {
    // The exponent is set aside so that its zeros survive: in "1.50E10" the trimming would
    // otherwise start at the final 0 of E10.
    char* e = std::strpbrk(text, "eE");
    char exponent[kNumberTextSize] = "";
    if (e) {
        std::snprintf(exponent, sizeof exponent, "%s", e);
        *e = 0;
    }
    char* mantissa = text[0] == '-' ? text + 1 : text;
    if (!*text) {
        // No digits to trim: "" or "E5" stay as they are (a "0" would not fit).
        std::strcat(text, exponent);
        return text;
    }
    // The last character is kept, so "0" stays "0", while "0.50" loses its zero before the point.
    while (mantissa[0] == '0' && mantissa[1] != 0)
        std::memmove(mantissa, mantissa + 1, std::strlen(mantissa + 1) + 1);
    TrimFraction(mantissa);
    // "0.0" is trimmed down to nothing and is restored as a single zero.
    if (!*text)
        std::strcpy(text, "0");
    std::strcat(text, exponent);
    return text;
}

namespace {

// A scanned decimal ([sign] digits [. digits] [E [sign] digits]) times 10^scale, when it
// converts exactly without the C library: a significand of at most 2^53 and a power of ten
// of at most 22 are both exact doubles, so one multiplication or division rounds the true
// value once, as strtod does. False sends the caller to strtod.
bool ExactDecimal(const char* p, const char* end, int scale, double* value) {
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMaxExactPower = 22;
    constexpr int kMaxDigits = 19;  // still below 2^64
    constexpr std::uint64_t kMaxExactSignificand = std::uint64_t{1} << 53;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    std::uint64_t significand = 0;
    int digits = 0;
    // The suffix joins the exponent from the start and each decimal lowers it by one. For 1.5N the
    // significand is 15 and the exponent -9 - 1 = -10, giving 15 / 1E10.
    long exponent = scale;
    bool fraction = false;
    for (; p < end && *p != 'E' && *p != 'e'; ++p) {
        if (*p == '.') {
            fraction = true;
            continue;
        }
        // Refusing a twentieth significant digit keeps the 64-bit significand from wrapping
        // around.
        if (digits == kMaxDigits)
            return false;
        significand = significand * 10 + static_cast<unsigned>(*p - '0');
        if (significand != 0)
            ++digits;  // leading zeros are no significant digits
        if (fraction)
            --exponent;
    }
    if (p < end) {
        ++p;
        bool negativeExponent = false;
        if (*p == '+' || *p == '-')
            negativeExponent = *p++ == '-';
        long written = 0;
        for (; p < end; ++p) {
            written = written * 10 + (*p - '0');
            if (written > kMaxExponent)
                return false;
        }
        exponent += negativeExponent ? -written : written;
    }
    if (significand > kMaxExactSignificand)
        return false;
    double result = 0;
    // Zero skips the range test, since 0E200 is exactly zero whatever its exponent.
    if (significand != 0) {
        if (exponent < -kMaxExactPower || exponent > kMaxExactPower)
            return false;
        const double m = static_cast<double>(significand);
        // Negative exponents divide by the positive power, because 1E-10 itself is not an exact
        // double and multiplying by it would round twice.
        result = exponent >= 0 ? m * kPowersOfTen[exponent] : m / kPowersOfTen[-exponent];
    }
    *value = negative ? -result : result;
    return true;
}

}  // namespace

// Scans in a fixed order: blanks, sign and digits, exponent, suffix, digits after a suffix, unit
// letters, blanks. Whatever remains sets the error. A null text gives 0 without an error, and the
// clock flag is cleared before that test so that no older result shows through.
double ParseNumber(const char* text, int* error) {
    int dummy = 0;
    if (!error)
        error = &dummy;
    *error = 0;
    NumberClockFlag = 0;
    if (!text)
        return 0;
    const char* start = text;
    while (*start == ' ')
        ++start;
    const char* p = start;
    bool point = false;
    if (*p == '+' || *p == '-')
        ++p;
    // Remembering a leading point stops a second one from being accepted: ".5.2" ends after .5 and
    // the rest becomes an error.
    if (*p == '.') {
        point = true;
        ++p;
    }
    const char* digits = p;
    while (IsDigit(*p))
        ++p;
    bool anyDigit = p > digits;
    if (*p == '.' && !point)
        ++p;
    digits = p;
    while (IsDigit(*p))
        ++p;
    anyDigit = anyDigit || p > digits;
    if (!anyDigit) {
        // A sign or a point alone ("-", ".", "-E5") is no number.
        *error = 1;
        return 0;
    }
    if (p > start && (*p == 'E' || *p == 'e')) {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        long exponent = 0;
        // All exponent digits are consumed even after the value stops growing, so a very long
        // exponent cannot overflow. An E without digits counts as exponent 0, so 5E reads as 5.
        for (; IsDigit(*p); ++p)
            if (exponent <= kMaxExponent)
                exponent = exponent * 10 + (*p - '0');  // saturates past the limit
        if (exponent > kMaxExponent) {
            *error = 1;
            return 0;
        }
    }
    if (p == start) {
        *error = 1;
        return 0;
    }
    const char* numberEnd = p;

    int scale = 0;  // the suffix as a power of ten
    bool consumed = false;
    const char* suffix = p;
    // MEG is compared in place (nearly every number of a deck comes here); a NUL stops it.
    if (*p == 'R' || *p == 'V') {
        ++p;
        consumed = true;
    } else if (ToUpperMap(p[0]) == 'M' && ToUpperMap(p[1]) == 'E' && ToUpperMap(p[2]) == 'G') {
        scale = 6;
        p += 3;
        consumed = true;
    } else if (*p) {
        const char c = ToUpperMap(*p);
        // Each step's power of ten, worked out once (most numbers of a deck carry a suffix).
        static const auto scales = [] {
            std::array<int, std::size(EngineeringSuffixTable)> a{};
            // The logarithm may miss the whole number by a rounding error, so it is rounded rather
            // than truncated.
            for (std::size_t i = 0; i < a.size(); ++i)
                a[i] = static_cast<int>(std::lround(std::log10(EngineeringSuffixTable[i].factor)));
            return a;
        }();
        for (std::size_t i = 0; i < std::size(EngineeringSuffixTable); ++i) {
            const EngineeringStep& step = EngineeringSuffixTable[i];
            if (step.upper[0] == c) {
                scale = scales[i];
                ++p;
                consumed = true;
                break;
            }
        }
    }
    // 4K7, 2R2, 1MEG5: the suffix stands for the decimal point.
    const bool suffixPoint = consumed && suffix - text < kSuffixPointLimit && IsDigit(*p);
    double value = 0;
    if (suffixPoint || !ExactDecimal(start, numberEnd, scale, &value)) {
        // Only the scanned text is converted (the C library would also take hex and "inf").
        std::string number(start, numberEnd);
        if (suffixPoint) {
            const char* digitsEnd = p;
            while (IsDigit(*digitsEnd))
                ++digitsEnd;
            // For 4K7 this joins "4", a point and "7"; the scale of 3 is added below, and strtod
            // sees 4.7E3.
            number.assign(start, suffix);
            number += '.';
            number.append(p, digitsEnd);
            p = digitsEnd;
        }
        // The scale joins the decimal exponent, so that 1.5N reads as exactly 1.5E-9.
        if (scale != 0) {
            long exponent = scale;
            // A written exponent has to be merged, because strtod would stop at a second E: 2E3
            // with scale 3 becomes 2E6.
            if (std::string::size_type e = number.find_first_of("Ee"); e != std::string::npos) {
                exponent += std::strtol(number.c_str() + e + 1, nullptr, 10);
                number.erase(e);
            }
            number += 'E' + std::to_string(exponent);
        }
        value = std::strtod(number.c_str(), nullptr);
    }
    // This must come before the unit letters are skipped. In 5NC the suffix is already consumed,
    // so the C is found here as well.
    if (*p == 'C' || *p == 'c')
        NumberClockFlag = 1;
    while (HasClass(*p, kCcIdentStart))
        ++p;
    while (*p == ' ')
        ++p;
    // The reading so far is still returned: "5+3" gives 5 with the error set, which sends the Eval
    // functions on to the evaluator.
    if (*p)
        *error = 1;
    const double result = value;
    // An exponent within the limit can still overflow through its suffix, as in 9E300T.
    if (!std::isfinite(result)) {
        *error = 1;  // beyond the range of a double
        return 0;
    }
    return result;
}

int32_t ClampToInt(double value) {
    // NaN fails both comparisons below and would reach the cast, where the conversion is
    // undefined. Other values in range lose their fraction toward zero.
    if (std::isnan(value))
        return 0;
    if (value > 2147483647.0)
        return 2147483647;
    if (value < -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// Suffixes count here too, so "1.5K" gives 1500. Errors are dropped, and unreadable text gives 0.
int32_t ParseInt(const char* text) { return ClampToInt(ParseNumber(text, nullptr)); }

void SetNumericExpressionEvaluator(NumericExpressionEvaluator evaluator) { expressionEvaluator = evaluator; }

namespace {

// Compiles and evaluates through the expression language; 0 or a message code.
int EvaluateText(const char* text, int analysisMask, double* value, int* dependsOnVariables) {
    *value = 0;
    if (!expressionEvaluator) {
        // A build without the expression language: the text is simply not a number.
        char message[kNumberTextSize + 40];
        // The text is cut to 60 characters so that the whole message fits. The leading %E is the
        // severity mark that GetMessageText removes.
        std::snprintf(message, sizeof message, "%%ENot a number: '%.60s'.", text);
        SetPendingMessageText(message);
        return kMsgPending;
    }
    // The evaluator writes to a local, so whatever it leaves there on failure never reaches the
    // caller, who sees 0.
    double result = 0;
    int code = expressionEvaluator(text, analysisMask, 2048, &result, dependsOnVariables);
    if (code == kMsgOk)
        *value = result;
    return code;
}

}  // namespace

double EvalNumberOrExpression(const char* text, int* code) {
    if (!text)
        return 0;
    int error = 0;
    // On an error this may hold a partial reading; EvaluateText resets it to 0 before evaluating,
    // so it is not returned as a result.
    double value = ParseNumber(text, &error);
    if (!error) {
        *code = kMsgOk;
        return value;
    }
    *code = EvaluateText(text, 0x8, &value, nullptr);
    return value;
}

// With the code dropped, 0 may mean a failure, and a pending message may be left behind.
double EvalNumberOrExpressionNoErr(const char* text) {
    int code = 0;
    return EvalNumberOrExpression(text, &code);
}

int EvalNumberOrExpressionFlag(const char* text, double* value, int* flag) {
    *value = 0;
    *flag = 0;
    // Unlike EvalNumberOrExpression, a null text here still leaves defined outputs, as both were
    // cleared first.
    if (!text)
        return kMsgOk;
    int error = 0;
    double number = ParseNumber(text, &error);
    if (!error) {
        *value = number;
        return kMsgOk;
    }
    // A plain number returns before this point with flag 0. For an expression the flag is set only
    // after a successful evaluation.
    int depends = 0;
    int code = EvaluateText(text, 0x40, value, &depends);
    *flag = code == kMsgOk && depends ? 1 : 0;
    return code;
}

char* IntToOrdinal(char* buffer, int value) {
    if (value == 0) {
        std::strcpy(buffer, "none");
        return buffer;
    }
    // The teens take "th" in every hundred (111th, 212th).
    const long n = std::labs(static_cast<long>(value));
    const char* suffix = "th";
    // 111 leaves 11 and keeps "th"; 121 leaves 21, passes the test and takes "st" from its last
    // digit.
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1)
            suffix = "st";
        else if (n % 10 == 2)
            suffix = "nd";
        else if (n % 10 == 3)
            suffix = "rd";
    }
    // The sign is printed from the original value, so -1 gives "-1st". The longest result has 13
    // characters and fits the buffer of 16.
    std::sprintf(buffer, "%d%s", value, suffix);
    return buffer;
}

void BeepIfEnabled() {
    if (CurrentReportContext().SoundEnabled())
        platform::Services().Beep(0);
}

int PollKey() { return platform::Services().PollKey(); }

}  // namespace ob7
