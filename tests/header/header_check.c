/* The marker library's header as a C99 program sees it (built with -Wpedantic,
 * and -Werror in CI); header_check.cpp calls these from C++. */
#include "pathwick/marker.h"

pw_marker place_from_c(const float model_view[16], const float projection[16], const float target[3],
                       const pw_marker_frame* frame)
{
    return pw_marker_place(model_view, projection, target, frame);
}

size_t sizes_in_c(void) { return sizeof(pw_marker) * 1000 + sizeof(pw_marker_frame); }
