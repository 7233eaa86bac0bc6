#pragma once
// OB7_AVX2_CLONES before a function builds it twice on x86-64: once plain and once for
// AVX2, and the program picks the copy its processor runs when it loads. The AVX2 copy's
// three-operand forms and broadcasts save the plain copy's register moves. A file that
// uses it is compiled with -ffp-contract=off and AVX2 alone has no fused multiply-add, so
// both copies do the same operations with the same roundings and give the same results.
// What such a function calls on its hot paths should be inlined into it: a call reaches
// the plain build.
//
// OB7_AVX512_CLONES adds a third copy for AVX-512, for a large function whose many live
// values would otherwise be saved to the stack and fetched again: AVX-512 has 32 vector
// registers, not 16. The copy uses them for the same scalar operations (AVX-512 has fused
// multiply-add, which -ffp-contract=off keeps out), so its results are the same too.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define OB7_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#define OB7_AVX512_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define OB7_AVX2_CLONES
#define OB7_AVX512_CLONES
#endif
