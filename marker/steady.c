/* A steady layout of border markers: pw_marker_spread_within from frame to
 * frame, with each target's last call remembered in its track. (Interface
 * stand-in: the layout itself comes next.) */
#include "arithmetic.h"

#include "pathwick/marker.h"

#include <math.h>
#include <string.h>

pw_marker_steady pw_marker_steady_defaults(float gap)
{
    pw_marker_steady s;
    s.gap = gap;
    s.max_move = 1.5f * gap;
    s.hold = 0.5f;
    s.margin = gap / 4;
    s.pull = 4;
    s.flags = PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
    return s;
}

size_t pw_marker_spread_steady_work_size(size_t count) { return pw_marker_spread_within_work_size(count); }

int pw_marker_spread_steady(const pw_marker_frame* frame, const pw_marker_steady* options, float dt,
                            pw_marker* markers, size_t count, const float* priority, pw_marker_track* track,
                            size_t* shown_as, void* work, size_t work_size)
{
    if (!options || !(options->hold >= 0) || !isfinite(options->hold) || !(options->margin >= 0) ||
        !isfinite(options->margin) || !(options->pull >= 0) || !isfinite(options->pull) || !(dt >= 0) ||
        !isfinite(dt) || (!track && count > 0))
        return 0;
    return pw_marker_spread_within(frame, options->gap, options->max_move, options->flags, markers, count, priority,
                                   shown_as, work, work_size);
}
