/*
 * Splits a LOT or DEV token into its kind, set digits and distribution code, and turns the value
 * text into a number kept in a ModelTolerance. The two functions share no state: the lot flag,
 * digit string and distribution code that ParseToleranceKeyword writes have the form
 * SetModelTolerance takes. The parser reports no errors, so a set number is range checked only
 * when the value is stored.
 */
#include "sim/devices/model_tolerance.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/char_classes.h"
#include "foundation/numbers.h"

namespace ob7 {

namespace {
constexpr int kMsgSetOutOfRange = 11863;

const char* SkipWhite(const char* p) {
    while (*p && HasClass(*p, kCcWhite)) ++p;
    return p;
}
}  // namespace

const char* ParseToleranceKeyword(const char* token, bool* lot, bool* dev, uint8_t* distribution,
                                  char setDigits[12]) {
    const char* p = SkipWhite(token);
    *lot = strncasecmp(p, "LOT", 3) == 0;
    // A null dev means the caller takes LOT only; a DEV token then counts as no keyword.
    if (dev) *dev = !*lot && strncasecmp(p, "DEV", 3) == 0;
    *distribution = kDistNone;
    setDigits[0] = 0;
    // Hands back token itself, leading blanks included, so a caller can tell "no keyword" by
    // comparing pointers; after a match the result lies at least three characters further on.
    if (!*lot && !(dev && *dev)) return token;
    p += 3;
    if (*p == '/') {
        ++p;
        // Ten digits and the closing zero fit the caller's 12 bytes. For "LOT/3/GAUSS" this gives
        // "3"; for "LOT/GAUSS" it gives an empty string and p stays on the G, so the set may be
        // left out.
        int n = 0;
        while (n < 10 && HasClass(*p, kCcDigit)) setDigits[n++] = *p++;
        setDigits[n] = 0;
        if (*p == '/') ++p;
        // The distribution is the whole rest of the token.
        static const char* const kNames[] = {"GAUSS", "UNIFORM", "WCASE"};
        // Comparing the whole length keeps longer words from matching: "GAUSSX" has 6 characters
        // against 5. An unknown name leaves kDistNone and p at the name.
        size_t rest = std::strcspn(p, " \t\r\n=");
        // The order of kNames must follow ToleranceDistribution, as the code is the index plus
        // one: UNIFORM at 1 gives kDistUniform, 2.
        for (int i = 0; i < 3; ++i)
            if (rest == std::strlen(kNames[i]) && strncasecmp(p, kNames[i], rest) == 0) {
                *distribution = static_cast<uint8_t>(i + 1);
                p += rest;
                break;
            }
    }
    return SkipWhite(p);
}

int SetModelTolerance(ModelTolerance& t, double nominal, const char* text, bool lot, const char* setDigits,
                      uint8_t distribution) {
    std::string value = text ? text : "";
    while (!value.empty() && HasClass(value.back(), kCcWhite)) value.pop_back();
    const bool percent = !value.empty() && value.back() == '%';
    if (percent) value.pop_back();
    int code = 0;
    double x = EvalNumberOrExpression(value.c_str(), &code);
    // Returns before t is touched, so text that can't be evaluated leaves the old tolerance whole.
    if (code) return code;
    // "10%" of a nominal 200 becomes 10 * 0.01 * 200 = 20; with a nominal of -200 it is -20, which
    // LOT keeps and DEV stores as 20.
    if (percent) x = x * 0.01 * nominal;
    // DEV drops the sign because a negative dev, -1, marks "none"; LOT can keep it because its
    // "none" is 0.
    if (lot) t.lot = x;
    else t.dev = std::fabs(x);
    // Without digits the set keeps its former value, 0xFF in a fresh record.
    if (setDigits && setDigits[0]) {
        long set = std::strtol(setDigits, nullptr, 10);
        // "12" ends here with 11863; the value is already in t by then, while set and distribution
        // keep what they had.
        if (set < 0 || set > 9) return kMsgSetOutOfRange;
        (lot ? t.lotSet : t.devSet) = static_cast<uint8_t>(set);
    }
    (lot ? t.lotDistribution : t.devDistribution) = distribution;
    return 0;
}

}  // namespace ob7
