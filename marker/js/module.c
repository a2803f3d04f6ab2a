/* What the JavaScript module calls in the WebAssembly build, beside the
 * library's own functions: one marker into a struct the loader reads, a batch
 * written as columns, which JavaScript reads as typed arrays, the spreads of
 * such columns in place (the steady one with its tracks), the steady
 * layout's defaults, and their places along the border. The placing
 * calls take the double entry points:
 * JavaScript's numbers are doubles, and a float widens to a double exactly, so
 * float input still gets the float calls' bits. */
#include "../arithmetic.h"

#include "pathwick/marker.h"

#include "../border.h"

#include <stdint.h>

/* Where the loader may lay out its buffers: the end of the static data and
 * the stack, as the linker places it. */
extern unsigned char __heap_base; // NOLINT(bugprone-reserved-identifier): the linker names it so

PW_MARKER_API void* pw_marker_js_heap_base(void) { return &__heap_base; }

/* pw_marker_place_d, its result stored at `out` (a struct return is a hidden
 * pointer in WebAssembly's C calling convention, so JavaScript asks for it). */
PW_MARKER_API void pw_marker_js_place(const double model_view[16], const double projection[16], const double target[3],
                                      const pw_marker_frame* frame, pw_marker* out)
{
    *out = pw_marker_place_d(model_view, projection, target, frame);
}

/* pw_marker_place_many_d over `count` targets, packed as floats (`doubles`
 * 0) or doubles, a block at a time on the stack, each marker's fields spread
 * into one column per field. */
PW_MARKER_API void pw_marker_js_place_columns(const double model_view[16], const double projection[16],
                                              const void* targets, int doubles, size_t count,
                                              const pw_marker_frame* frame, unsigned char* state, float* x, float* y,
                                              float* angle, float* distance)
{
    enum { block = 64 };
    pw_marker markers[block];
    double widened[3 * block];
    for (size_t start = 0; start < count; start += block) {
        const size_t n = count - start < block ? count - start : block;
        const double* block_targets = widened;
        if (doubles) {
            block_targets = (const double*)targets + 3 * start;
        } else {
            const float* floats = (const float*)targets + 3 * start;
            for (size_t i = 0; i < 3 * n; ++i)
                widened[i] = floats[i];
        }
        pw_marker_place_many_d(model_view, projection, block_targets, n, frame, markers);
        for (size_t i = 0; i < n; ++i) {
            state[start + i] = (unsigned char)markers[i].state;
            x[start + i] = markers[i].x;
            y[start + i] = markers[i].y;
            angle[start + i] = markers[i].angle;
            distance[start + i] = markers[i].distance;
        }
    }
}

/* The bytes the columns' calls below need at `work` for `count` markers:
 * their structs, then the most that pw_marker_spread, pw_marker_spread_within,
 * pw_marker_spread_steady or pw_border_places (after `count` places) needs;
 * SIZE_MAX if a size_t cannot count them. The loader reads it as unsigned. */
PW_MARKER_API size_t pw_marker_js_work_size(size_t count)
{
    const size_t sizes[3] = {pw_marker_spread_work_size(count), pw_marker_spread_within_work_size(count),
                             pw_marker_spread_steady_work_size(count)};
    if (count > SIZE_MAX / (sizeof(pw_marker) + sizeof(double)))
        return SIZE_MAX;
    size_t library = count * sizeof(double) + pw_border_places_work_size();
    for (int i = 0; i < 3; ++i) {
        if (sizes[i] == SIZE_MAX)
            return SIZE_MAX;
        library = sizes[i] > library ? sizes[i] : library;
    }
    if (library > SIZE_MAX - count * sizeof(pw_marker))
        return SIZE_MAX;
    return count * sizeof(pw_marker) + library;
}

/* The `count` markers of the columns as structs at `work`, if `work_size`
 * holds them; NULL if not. */
static pw_marker* gather(size_t count, const unsigned char* state, const float* x, const float* y, const float* angle,
                         const float* distance, void* work, size_t work_size)
{
    if (count > work_size / sizeof(pw_marker))
        return NULL;
    pw_marker* markers = (pw_marker*)work;
    for (size_t i = 0; i < count; ++i) {
        const pw_marker m = {(pw_marker_state)state[i], x[i], y[i], angle ? angle[i] : 0, distance ? distance[i] : 0};
        markers[i] = m;
    }
    return markers;
}

/* What a spread changed, back into the columns: state, x and y. */
static void scatter(size_t count, const pw_marker* markers, unsigned char* state, float* x, float* y)
{
    for (size_t i = 0; i < count; ++i) {
        state[i] = (unsigned char)markers[i].state;
        x[i] = markers[i].x;
        y[i] = markers[i].y;
    }
}

/* pw_marker_spread over `count` markers given as columns, which it updates in
 * place (state, x and y; angle and distance never change); returns its result. */
PW_MARKER_API int pw_marker_js_spread(const pw_marker_frame* frame, float gap, size_t count, unsigned char* state,
                                      float* x, float* y, const float* angle, const float* distance,
                                      const float* priority, size_t* shown_as, void* work, size_t work_size)
{
    pw_marker* markers = gather(count, state, x, y, angle, distance, work, work_size);
    if (!markers)
        return 0;
    const size_t structs = count * sizeof(pw_marker);
    const int done = pw_marker_spread(frame, gap, markers, count, priority, shown_as, (unsigned char*)work + structs,
                                      work_size - structs);
    if (done)
        scatter(count, markers, state, x, y);
    return done;
}

/* pw_marker_spread_within over columns, as pw_marker_js_spread. */
PW_MARKER_API int pw_marker_js_spread_within(const pw_marker_frame* frame, float gap, float max_move, unsigned flags,
                                             size_t count, unsigned char* state, float* x, float* y, const float* angle,
                                             const float* distance, const float* priority, size_t* shown_as, void* work,
                                             size_t work_size)
{
    pw_marker* markers = gather(count, state, x, y, angle, distance, work, work_size);
    if (!markers)
        return 0;
    const size_t structs = count * sizeof(pw_marker);
    const int done = pw_marker_spread_within(frame, gap, max_move, flags, markers, count, priority, shown_as,
                                             (unsigned char*)work + structs, work_size - structs);
    if (done)
        scatter(count, markers, state, x, y);
    return done;
}

/* pw_marker_spread_steady over columns, as pw_marker_js_spread, with one
 * track a marker at `track`, which it updates when it spreads. */
PW_MARKER_API int pw_marker_js_spread_steady(const pw_marker_frame* frame, const pw_marker_steady* options, float dt,
                                             size_t count, unsigned char* state, float* x, float* y, const float* angle,
                                             const float* distance, const float* priority, pw_marker_track* track,
                                             size_t* shown_as, void* work, size_t work_size)
{
    pw_marker* markers = gather(count, state, x, y, angle, distance, work, work_size);
    if (!markers)
        return 0;
    const size_t structs = count * sizeof(pw_marker);
    const int done = pw_marker_spread_steady(frame, options, dt, markers, count, priority, track, shown_as,
                                             (unsigned char*)work + structs, work_size - structs);
    if (done)
        scatter(count, markers, state, x, y);
    return done;
}

/* pw_marker_steady_defaults(gap) stored at `out`, for the loader to fill in
 * the options a caller leaves out (a struct return, as for
 * pw_marker_js_place). */
PW_MARKER_API void pw_marker_js_steady_defaults(float gap, pw_marker_steady* out)
{
    *out = pw_marker_steady_defaults(gap);
}

/* pw_border_places over columns: each marker's place into `places`, NaN
 * for one not on the border; returns its result. */
PW_MARKER_API int pw_marker_js_places(const pw_marker_frame* frame, size_t count, const unsigned char* state,
                                      const float* x, const float* y, double* places, void* work, size_t work_size)
{
    const pw_marker* markers = gather(count, state, x, y, NULL, NULL, work, work_size);
    if (!markers)
        return 0;
    const size_t structs = count * sizeof(pw_marker);
    return pw_border_places(frame, markers, count, places, (unsigned char*)work + structs, work_size - structs);
}
