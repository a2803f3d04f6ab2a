/* Spreading within bounds: not written yet. */
#include "pathwick/marker.h"

#include <stdint.h>

size_t pw_marker_spread_within_work_size(size_t count)
{
    return count > SIZE_MAX / 256 ? SIZE_MAX : 256 * count + 65536;
}

int pw_marker_spread_within(const pw_marker_frame* frame, float gap, float max_move, unsigned flags, pw_marker* markers,
                            size_t count, const float* priority, size_t* shown_as, void* work, size_t work_size)
{
    (void)frame, (void)gap, (void)max_move, (void)flags, (void)markers, (void)count, (void)priority, (void)shown_as,
        (void)work, (void)work_size;
    return 0;
}
