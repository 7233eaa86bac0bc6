// The processor's features as the compiler's run-time support records them, for the
// functions built twice (OB7_AVX2_CLONES) and __builtin_cpu_supports. The support library's
// own record asks the processor a dozen CPUID questions at every start, and on a virtual
// machine each question traps to the host: some 70 us of every batch. This one asks the two
// the program's choices need. The record's layout and the number of each feature are the
// compiler's ABI, which code built by any of its versions reads; only AVX2 is filled in, so
// any other feature reads as absent and its plain build runs. Linked into the main
// program alone, as an object of its own, so that it stands in for the library's.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <cpuid.h>

extern "C" {
struct ProcessorModel {
    unsigned vendor;
    unsigned type;
    unsigned subtype;
    unsigned features[1];
};
ProcessorModel __cpu_model;
unsigned __cpu_features2[3];
int __cpu_indicator_init();
}

namespace {
constexpr unsigned kVendorOther = 3;
constexpr unsigned kFeatureAvx2 = 10;

// The state components the system saves on a switch: SSE and AVX both, or AVX is unusable.
unsigned long long SavedStates() {
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}
}  // namespace

// Called by each function's chooser as the program is loaded (before any constructor), and
// as a constructor for __builtin_cpu_supports; the first call fills the record.
__attribute__((constructor(101))) int __cpu_indicator_init() {
    if (__cpu_model.vendor) return 0;
    __cpu_model.vendor = kVendorOther;
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    // Every processor with AVX has leaf 7.
    if ((c & bit_OSXSAVE) && (c & bit_AVX) && (SavedStates() & 6) == 6) {
        __cpuid_count(7, 0, a, b, c, d);
        if (b & bit_AVX2) __cpu_model.features[0] |= 1u << kFeatureAvx2;
    }
    return 0;
}
#endif
