#pragma once
// One math-error state for all numeric work. Floating-point exceptions stay masked; a
// failing math library call (through MathErrorHook), an operator's own check
// (NoteMathFault) and the floating-point status word all end here, and CheckMathError
// turns the first fault into the pending message "Floating point '%s'." and code 15060.

#include <cfenv>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace ob7 {

enum : int {
    kMathPendingKnown = 15071,  // a fault is known by its code but not yet reported
    kFaultInvalid = 129,
    kFaultDenormal = 130,
    kFaultZeroDivide = 131,
    kFaultOverflow = 132,
    kFaultUnderflow = 133,
    kFaultStackOverflow = 137,
    kFaultTextBase = 14971,  // string-table id of a fault text: base + fault code
};

struct MathErrorState {
    int pending_code = 0;  // 0, 15071 or 15060 (or another pending message code)
    int fault_code = 0;
};

extern MathErrorState g_math_error_state;
inline MathErrorState& MathError() { return g_math_error_state; }

// Math library error kinds.
enum MathLibraryError : int {
    kMathDomain = 1,
    kMathSingularity = 2,
    kMathOverflow = 3,
    kMathUnderflow = 4,
    kMathTotalLoss = 5,
    kMathPartialLoss = 6,
};

// A math library function failed: leaves "%s(%g,%g) %s" (or "%s(%g) %s") as the pending
// floating-point message, sets *return_value to 1.0 and the pending code to 15060.
int MathErrorHook(int kind, const char* function, double arg1, double arg2, double* return_value);

// An operator noticed a fault itself (MOD by zero, stack overflow): the fault code is kept
// and evaluation stops at once.
void NoteMathFault(int fault_code);

int CheckFpStatus();
int CheckMathError();
// The simulation engine's check after its passes: as CheckMathError, except that results
// which underflowed towards zero are no fault of the circuit (a junction or subthreshold
// exponential far below its knee); overflow, invalid operations and divisions by zero are.
// Reads the whole floating-point status (x87 as well as SSE).
int CheckEngineMathError();

// The fault flags (FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW, FE_INVALID) that the
// arithmetic of doubles has raised. On x86-64 that is the SSE status register alone,
// read in a cycle or two; the x87 unit computes no double there.
inline int RaisedDoubleFaults() {
#if defined(__SSE2__)
    static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08 && FE_UNDERFLOW == 0x10);
    return static_cast<int>(_mm_getcsr() & 0x1d);
#else
    return std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID);
#endif
}

// CheckEngineMathError after each load pass of an iteration: the common case, nothing
// raised and nothing pending, costs a register read. The iteration's caller ends the
// point with CheckEngineMathError, which reads the x87 status too.
inline int CheckLoadPassMathError() {
    if (!MathError().pending_code && !RaisedDoubleFaults()) return 0;
    return CheckEngineMathError();
}
int ResetMathError();

// pow() with its domain error routed through MathErrorHook (a negative base with a
// fractional exponent gives the hook's 1.0).
double CheckedPow(double a, double b);

}  // namespace ob7
