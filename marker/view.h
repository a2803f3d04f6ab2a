/* What the marker library's paths share inside the library: a view prepared
 * once for a batch, and the batch's paths, scalar and SIMD, which a test may
 * pick one at a time. Not installed. */
#ifndef PATHWICK_MARKER_VIEW_H
#define PATHWICK_MARKER_VIEW_H

#include "pathwick/marker.h"

#include "frame.h"

#include <stdint.h>
#include <string.h>

/* The matrices widened to double and the inner area. Each side's coordinate
 * is a float value, as the border's guarantees need. */
typedef struct view {
    double model_view[12]; /* the first three rows, column-major as given */
    double projection[16];
    int has_projection;
    int orthographic; /* w is the constant projection[15] > 0: every target is in front */
    double width, height;
    inner_area area;
    float corner_width, corner_height; /* the half sizes in float, for the rectangle's corner test */
    int ellipse;
} view;

/* The bits of the power of two that takes m, a positive normal double from
 * 2^-1000 to 2^1000, into [1, 2): 2^(1023 - e) for m's biased exponent e.
 * A macro, so that it serves integers and vectors of them alike. */
#define PW_UNIT_SCALE_BITS(m_bits) ((2046 - (((m_bits) >> 52) & 0x7ff)) << 52)

/* The paths a batch can take; PW_PATH_BEST is the fastest this processor runs.
 * PW_PATH_SIMD128 is WebAssembly SIMD, in a module built for it. */
enum { PW_PATH_BEST = -1, PW_PATH_SCALAR = 0, PW_PATH_SSE2 = 1, PW_PATH_AVX2 = 2, PW_PATH_SIMD128 = 3 };

/* Whether this build and processor have `path`. */
int pw_marker_path_available(int path);

/* pw_marker_place_many_d through `path`, or, when `doubles` is 0, pw_marker_place_many on
 * float `targets` (the float matrices widen exactly); 0 if the path is not available. For the tests. */
size_t pw_marker_place_many_path(int path, const double model_view[16], const double projection[16],
                                 const void* targets, int doubles, size_t count, const pw_marker_frame* frame,
                                 pw_marker* out);

/* Each SIMD path (simd.c): `count` targets, a multiple of its width, of a usable view. */
void pw_marker_place_sse2(const view* v, const void* targets, int doubles, size_t count, pw_marker* out);
void pw_marker_place_avx2(const view* v, const void* targets, int doubles, size_t count, pw_marker* out);
void pw_marker_place_simd128(const view* v, const void* targets, int doubles, size_t count, pw_marker* out);

#endif
