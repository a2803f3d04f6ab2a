/* The four-lane batch: simd.c again, built for AVX2 and called only where the
 * processor reports it. The build gives it -mavx2; a copy of the files built
 * without that flag gets AVX2 for these functions alone from a pragma. */
#include "arithmetic.h"

#if defined(__x86_64__) && !defined(__AVX2__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#define PW_MARKER_AVX2_PUSHED 1
#elif defined(__GNUC__)
#pragma GCC target("avx2")
#endif
#define PW_MARKER_AVX2 1
#endif

#define PW_MARKER_LANES 4
#include "simd.c" // NOLINT(bugprone-suspicious-include): the one source, built again

#ifdef PW_MARKER_AVX2_PUSHED
#pragma clang attribute pop
#endif
