/* What the JavaScript module calls in the WebAssembly build, beside the
 * library's own functions: one marker into a struct the loader reads, a batch
 * written as columns, which JavaScript reads as typed arrays, and the spread
 * of such columns in place. The placing calls take the double entry points:
 * JavaScript's numbers are doubles, and a float widens to a double exactly, so
 * float input still gets the float calls' bits. */
#include "../arithmetic.h"

#include "pathwick/marker.h"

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

/* The bytes pw_marker_js_spread needs at `work` for `count` markers: their
 * structs, then the library's work. */
PW_MARKER_API size_t pw_marker_js_spread_work_size(size_t count)
{
    const size_t library = pw_marker_spread_work_size(count);
    if (library == SIZE_MAX || count > (SIZE_MAX - library) / sizeof(pw_marker))
        return SIZE_MAX;
    return count * sizeof(pw_marker) + library;
}

/* pw_marker_spread over `count` markers given as columns, which it updates in
 * place (state, x and y; angle and distance never change); returns its result. */
PW_MARKER_API int pw_marker_js_spread(const pw_marker_frame* frame, float gap, size_t count, unsigned char* state,
                                      float* x, float* y, const float* angle, const float* distance,
                                      const float* priority, size_t* shown_as, void* work, size_t work_size)
{
    pw_marker* markers = (pw_marker*)work;
    const size_t structs = count * sizeof(pw_marker);
    if (work_size < structs)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        const pw_marker m = {(pw_marker_state)state[i], x[i], y[i], angle[i], distance[i]};
        markers[i] = m;
    }
    const int done = pw_marker_spread(frame, gap, markers, count, priority, shown_as, (unsigned char*)work + structs,
                                      work_size - structs);
    if (done)
        for (size_t i = 0; i < count; ++i) {
            state[i] = (unsigned char)markers[i].state;
            x[i] = markers[i].x;
            y[i] = markers[i].y;
        }
    return done;
}
