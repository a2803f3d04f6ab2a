/* The marker's placement: the target into eye space, its direction on screen
 * (never through a divide by a negative w), and that direction's point on the
 * inner area's border. One implementation in double, the batch: the float
 * entry points widen their input, and a single call is a batch of one. No
 * contraction (arithmetic.h), so that every product is rounded where it is
 * written and all builds agree bit for bit. */
#include "arithmetic.h"

#include "angle.h"
#include "pathwick/marker.h"
#include "view.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

/* The header's version, unless the build gives the project's. */
#ifndef PW_MARKER_VERSION_STRING
#define PW_MARKER_TEXT(value) #value
#define PW_MARKER_VERSION_TEXT(major, minor, patch)                                                                    \
    PW_MARKER_TEXT(major) "." PW_MARKER_TEXT(minor) "." PW_MARKER_TEXT(patch)
#define PW_MARKER_VERSION_STRING                                                                                       \
    PW_MARKER_VERSION_TEXT(PW_MARKER_VERSION_MAJOR, PW_MARKER_VERSION_MINOR, PW_MARKER_VERSION_PATCH)
#endif

/* The marker for input that gives none: every field 0. */
static const pw_marker no_marker = {PW_MARKER_NONE, 0, 0, 0, 0};

static int all_finite(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!isfinite(values[i]))
            return 0;
    return 1;
}

static void widen(const float* values, int count, double* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = (double)values[i];
}

static int prepare_view(const double model_view[16], const double projection[16], const pw_marker_frame* frame, view* v)
{
    if (!model_view || !frame_usable(frame) || !all_finite(model_view, 16) ||
        (projection && !all_finite(projection, 16)))
        return 0;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            v->model_view[3 * column + row] = model_view[4 * column + row];
    v->has_projection = projection != NULL;
    for (int i = 0; i < 16; ++i)
        v->projection[i] = projection ? projection[i] : 0.0;
    /* A w that does not depend on the point never mirrors it; a constant w
     * that is not positive puts nothing in view. */
    v->orthographic = projection && projection[3] == 0 && projection[7] == 0 && projection[11] == 0;
    if (v->orthographic && !(projection[15] > 0))
        return 0;
    v->width = (double)frame->width;
    v->height = (double)frame->height;
    v->area = inner_area_of(frame);
    v->corner_width = (float)v->area.half_width;
    v->corner_height = (float)v->area.half_height;
    /* An ellipse with no width or height is the segment its rectangle is. */
    v->ellipse = frame->shape == PW_MARKER_ELLIPSE && v->area.half_width > 0 && v->area.half_height > 0;
    return 1;
}

#include "scalar_lane.h"

/* The unit scale of view.h, from m's exponent bits. */
static lane lane_unit_scale(lane m)
{
    uint64_t bits;
    memcpy(&bits, &m, sizeof bits);
    bits = PW_UNIT_SCALE_BITS(bits);
    double scale;
    memcpy(&scale, &bits, sizeof scale);
    return scale;
}
#include "lanes.h"

/* The marker for one target through a prepared view, its numbers as lanes. */
static pw_marker place_in_view(const lane_view* l, const double target[3])
{
    const lane_markers r = lane_place(l, target[0], target[1], target[2]);
    return lane_marker(&r, 0, r.usable ? pw_angle(r.dx, r.dy) : 0);
}

int pw_marker_path_available(int path)
{
#if defined(__x86_64__) && defined(__SSE2__)
    if (path == PW_PATH_AVX2)
        return __builtin_cpu_supports("avx2");
    return path == PW_PATH_SCALAR || path == PW_PATH_SSE2;
#elif defined(__wasm_simd128__)
    return path == PW_PATH_SCALAR || path == PW_PATH_SIMD128;
#else
    return path == PW_PATH_SCALAR;
#endif
}

/* The widest path the processor runs; asked on every batch (the answer is
 * the compiler's run-time library's), so that the library keeps no state. */
static int best_path(void)
{
    return pw_marker_path_available(PW_PATH_AVX2)   ? PW_PATH_AVX2
        : pw_marker_path_available(PW_PATH_SSE2)    ? PW_PATH_SSE2
        : pw_marker_path_available(PW_PATH_SIMD128) ? PW_PATH_SIMD128
                                                    : PW_PATH_SCALAR;
}

/* The batch through `path`: groups of its width, then the rest one by one. */
static void place_batch(int path, const view* v, const void* targets, int doubles, size_t count, pw_marker* out)
{
    size_t done = 0;
#if defined(__x86_64__) && defined(__SSE2__)
    if (path == PW_PATH_AVX2) {
        done = count - count % 4;
        pw_marker_place_avx2(v, targets, doubles, done, out);
    } else if (path == PW_PATH_SSE2) {
        done = count - count % 2;
        pw_marker_place_sse2(v, targets, doubles, done, out);
    }
#elif defined(__wasm_simd128__)
    if (path == PW_PATH_SIMD128) {
        done = count - count % 2;
        pw_marker_place_simd128(v, targets, doubles, done, out);
    }
#else
    (void)path;
#endif
    lane_view l;
    lane_view_of(v, &l);
    for (size_t i = done; i < count; ++i) {
        double t[3];
        if (doubles)
            memcpy(t, (const double*)targets + 3 * i, sizeof t);
        else
            widen((const float*)targets + 3 * i, 3, t);
        out[i] = place_in_view(&l, t);
    }
}

size_t pw_marker_place_many_path(int path, const double model_view[16], const double projection[16],
                                 const void* targets, int doubles, size_t count, const pw_marker_frame* frame,
                                 pw_marker* out)
{
    if (!targets || !out || (path != PW_PATH_BEST && !pw_marker_path_available(path)))
        return 0;
    view v;
    if (!prepare_view(model_view, projection, frame, &v)) {
        for (size_t i = 0; i < count; ++i)
            out[i] = no_marker;
        return count;
    }
    place_batch(path == PW_PATH_BEST ? best_path() : path, &v, targets, doubles, count, out);
    return count;
}

size_t pw_marker_place_many_d(const double model_view[16], const double projection[16], const double* targets,
                              size_t count, const pw_marker_frame* frame, pw_marker* out)
{
    return pw_marker_place_many_path(PW_PATH_BEST, model_view, projection, targets, 1, count, frame, out);
}

size_t pw_marker_place_many(const float model_view[16], const float projection[16], const float* targets, size_t count,
                            const pw_marker_frame* frame, pw_marker* out)
{
    double mv[16], p[16];
    if (model_view)
        widen(model_view, 16, mv);
    if (projection)
        widen(projection, 16, p);
    return pw_marker_place_many_path(PW_PATH_BEST, model_view ? mv : NULL, projection ? p : NULL, targets, 0, count,
                                     frame, out);
}

/* A single call is a batch of one, which takes the scalar path. */
pw_marker pw_marker_place_d(const double model_view[16], const double projection[16], const double target[3],
                            const pw_marker_frame* frame)
{
    pw_marker m = no_marker;
    if (target)
        pw_marker_place_many_d(model_view, projection, target, 1, frame, &m);
    return m;
}

pw_marker pw_marker_place(const float model_view[16], const float projection[16], const float target[3],
                          const pw_marker_frame* frame)
{
    pw_marker m = no_marker;
    if (target)
        pw_marker_place_many(model_view, projection, target, 1, frame, &m);
    return m;
}

const char* pw_marker_version(void) { return PW_MARKER_VERSION_STRING; }
