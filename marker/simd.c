/* The batch a group of targets at a time: the shared arithmetic (lanes.h) on
 * vectors of doubles. Two lanes with SSE2, x86-64's baseline, or WebAssembly
 * SIMD; four with AVX2 (avx2.c builds this file again for that). Every
 * operation is the IEEE one the scalar path does, lane by lane: the
 * arithmetic, square root and conversions to float are correctly rounded at
 * any width, selects and bit operations move bits unchanged, so every marker
 * equals the scalar path's bit for bit. */
#include "arithmetic.h"

#include "angle.h"
#include "view.h"

#include <float.h>

#ifndef PW_MARKER_LANES
#define PW_MARKER_LANES 2
#endif

#if defined(__x86_64__) && PW_MARKER_LANES == 4 && (defined(__AVX2__) || defined(PW_MARKER_AVX2))
#include <immintrin.h>
#define PW_MARKER_SIMD pw_marker_place_avx2
#define lane_sqrt(value) ((lane)_mm256_sqrt_pd((__m256d)(value)))
#define lane_bits(mask) _mm256_movemask_pd((__m256d)(mask))
#elif defined(__x86_64__) && PW_MARKER_LANES == 2 && defined(__SSE2__)
#include <emmintrin.h>
#define PW_MARKER_SIMD pw_marker_place_sse2
#define lane_sqrt(value) ((lane)_mm_sqrt_pd((__m128d)(value)))
#define lane_bits(mask) _mm_movemask_pd((__m128d)(mask))
#elif defined(__wasm_simd128__) && PW_MARKER_LANES == 2
#include <wasm_simd128.h>
#define PW_MARKER_SIMD pw_marker_place_simd128
#define lane_sqrt(value) ((lane)wasm_f64x2_sqrt((v128_t)(value)))
#define lane_bits(mask) wasm_i64x2_bitmask((v128_t)(mask))
#endif

#ifdef PW_MARKER_SIMD
#define LANES PW_MARKER_LANES
typedef double lane __attribute__((vector_size(8 * LANES)));
typedef long long lane_mask __attribute__((vector_size(8 * LANES)));
typedef float lane_floats __attribute__((vector_size(4 * LANES)));

/* Each lane the value itself: a -0 stays -0, which adding it to 0 would not keep. */
#if LANES == 4
static lane lane_of(double value) { return (lane){value, value, value, value}; }
#else
static lane lane_of(double value) { return (lane){value, value}; }
#endif
static lane lane_select(lane_mask mask, lane a, lane b)
{
    return (lane)((mask & (lane_mask)a) | (~mask & (lane_mask)b));
}
static lane_mask lane_not(lane_mask mask) { return ~mask; }
static lane_mask lane_and(lane_mask a, lane_mask b) { return a & b; }
static lane lane_abs(lane value) { return (lane)((lane_mask)value & INT64_MAX); }
static lane lane_to_float(lane value)
{
    return __builtin_convertvector(__builtin_convertvector(value, lane_floats), lane);
}
static lane_mask lane_finite(lane value) { return lane_abs(value) <= lane_of(DBL_MAX); }
static double lane_get(lane value, int i) { return value[i]; }
static int lane_any(lane_mask mask) { return lane_bits(mask) != 0; }
static void lane_store_floats(lane value, float out[LANES])
{
    const lane_floats rounded = __builtin_convertvector(value, lane_floats);
    memcpy(out, &rounded, sizeof rounded);
}
/* Unsigned, so that the shifts are the logical ones both instruction sets have. */
typedef unsigned long long lane_unsigned __attribute__((vector_size(8 * LANES)));
static lane lane_unit_scale(lane m) { return (lane)PW_UNIT_SCALE_BITS((lane_unsigned)m); }
/* Coordinate c of targets i to i + LANES - 1, packed (x, y, z), as one vector. */
#if LANES == 4
#define lane_gather(p, i, c)                                                                                           \
    ((lane){(double)(p)[3 * (i) + (c)], (double)(p)[3 * (i) + 3 + (c)], (double)(p)[3 * (i) + 6 + (c)],                \
            (double)(p)[3 * (i) + 9 + (c)]})
#else
#define lane_gather(p, i, c) ((lane){(double)(p)[3 * (i) + (c)], (double)(p)[3 * (i) + 3 + (c)]})
#endif
static void lane_load_targets(const void* targets, int doubles, size_t i, lane t[3])
{
    const double* d = (const double*)targets;
    const float* f = (const float*)targets;
    for (size_t c = 0; c < 3; ++c)
        t[c] = doubles ? lane_gather(d, i, c) : lane_gather(f, i, c);
}
#include "lanes.h"

void PW_MARKER_SIMD(const view* v, const void* targets, int doubles, size_t count, pw_marker* out)
{
    lane_place_batch(v, targets, doubles, count, out);
}
#endif
