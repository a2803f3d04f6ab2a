/* What the JavaScript module calls in the WebAssembly build, beside the
 * library's own functions: one marker into a struct the loader reads, and a
 * batch written as columns, which JavaScript reads as typed arrays. Both take
 * the double entry points: JavaScript's numbers are doubles, and a float
 * widens to a double exactly, so float input still gets the float calls' bits. */
#include "pathwick/marker.h"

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
