/* The four-lane batch: simd.c again, built with -mavx2 and called only where
 * the processor reports AVX2. */
#include "arithmetic.h"

#define PW_MARKER_LANES 4
#include "simd.c" // NOLINT(bugprone-suspicious-include): the one source, built again
