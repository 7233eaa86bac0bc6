/*
 * Gathers math faults from three sources into g_math_error_state and turns them into one pending
 * message. MathErrorHook words its message at once, while NoteMathFault and CheckFpStatus only
 * store a fault code that CheckMathError words later. Callers run some arithmetic and then a
 * check; a non-zero result is the message code, and the check has already emptied the pending
 * code.
 */
#include "expression/math_error.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/string_table.h"

namespace ob7 {

MathErrorState g_math_error_state;

namespace {

const char* const kLibraryErrorTexts[] = {
    "",
    "Domain error",
    "Argument singularity",
    "Overflow range error",
    "Underflow range error",
    "Total loss of significance",
    "Partial loss of significance",
};

constexpr int kFaultFlags = FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID;

}  // namespace

int MathErrorHook(int kind, const char* function, double arg1, double arg2, double* return_value) {
    const char* what = (kind >= 1 && kind <= 6) ? kLibraryErrorTexts[kind] : "";
    char text[128];
    if (!std::strcmp(function, "atan2") || !std::strcmp(function, "fmod") || !std::strcmp(function, "pow"))
        std::snprintf(text, sizeof text, "%s(%g,%g) %s", function, arg1, arg2, what);
    else
        std::snprintf(text, sizeof text, "%s(%g) %s", function, arg1, what);
    text[50] = '\0';  // the text is limited to 50 characters
    SetPendingMessage(kMsgFloatingPoint, text);
    if (return_value) *return_value = 1.0;
    g_math_error_state.pending_code = kMsgPending;
    return 1;
}

void NoteMathFault(int fault_code) {
    g_math_error_state.fault_code = fault_code;
    g_math_error_state.pending_code = kMathPendingKnown;
}

int CheckFpStatus() {
    // A fault already pending wins over the status flags, so it is not overwritten. A 0 from here
    // therefore does not prove that nothing is pending.
    if (g_math_error_state.pending_code) return 0;
    int flags = std::fetestexcept(kFaultFlags);
    if (!flags) return 0;
    // With several flags up, division by zero goes before overflow, underflow and invalid
    // operation.
    int code = (flags & FE_DIVBYZERO)  ? kFaultZeroDivide
               : (flags & FE_OVERFLOW) ? kFaultOverflow
               : (flags & FE_UNDERFLOW) ? kFaultUnderflow
                                        : kFaultInvalid;
    g_math_error_state.fault_code = code;
    g_math_error_state.pending_code = kMathPendingKnown;
    return code;
}

int CheckMathError() {
    if (!g_math_error_state.pending_code) CheckFpStatus();
    int code = g_math_error_state.pending_code;
    // A code other than kMathPendingKnown, 0 included, needs no wording here and is handed back as
    // it is.
    if (code != kMathPendingKnown) {
        g_math_error_state.pending_code = 0;
        return code;
    }
    std::feclearexcept(FE_ALL_EXCEPT);
    char text[100] = "math error";
    int fault = g_math_error_state.fault_code;
    if (fault >= 129 && fault <= 139) {
        char loaded[100];
        // A zero divide, 131, loads string 14971 + 131 = 15102; when nothing loads, the text stays
        // "math error".
        if (LoadResString(loaded, kFaultTextBase + fault, sizeof loaded) > 0) std::strcpy(text, loaded);
    }
    SetPendingMessage(kMsgFloatingPoint, text);
    ResetMathError();
    return kMsgPending;
}

int CheckEngineMathError() {
    // Testing is cheap, clearing is not (it rewrites the whole floating-point
    // environment): clear only what is raised. One test serves both: the engine runs
    // this after every load pass.
    const int raised = std::fetestexcept(kFaultFlags);
    // Underflow is cleared first, or CheckMathError would find its flag and report it.
    if (raised & FE_UNDERFLOW) std::feclearexcept(FE_UNDERFLOW);
    if (!g_math_error_state.pending_code && !(raised & ~FE_UNDERFLOW)) return 0;
    return CheckMathError();
}

int ResetMathError() {
    std::feclearexcept(FE_ALL_EXCEPT);
    g_math_error_state.pending_code = 0;
    g_math_error_state.fault_code = 0;
    return 0;
}

double CheckedPow(double a, double b) {
    // A base of -8 with exponent 0.5 takes this branch and returns 1.0 with a message pending; -2
    // with exponent 3 goes on to std::pow.
    if (a < 0.0 && std::trunc(b) != b) {
        double result = 0.0;
        MathErrorHook(kMathDomain, "pow", a, b, &result);
        return result;
    }
    return std::pow(a, b);
}

}  // namespace ob7
