// The library's internal batch hooks (marker/view.h) through its public
// functions alone, for a driver linked to a build that exports nothing else:
// the Windows DLL. Its one path is the public batch, whatever it chooses.
extern "C" {
#include "marker/view.h"
}

#include <pathwick/marker.h>

#include <cstddef>

extern "C" int pw_marker_path_available(int path) { return path == PW_PATH_SCALAR; }

extern "C" size_t pw_marker_place_many_path(int path, const double model_view[16], const double projection[16],
                                            const void* targets, int doubles, size_t count,
                                            const pw_marker_frame* frame, pw_marker* out)
{
    if (path != PW_PATH_SCALAR)
        return 0;
    if (doubles)
        return pw_marker_place_many_d(model_view, projection, static_cast<const double*>(targets), count, frame, out);
    // The float matrices were widened from float, so narrowing them is exact.
    float ModelView[16], Projection[16];
    for (int i = 0; i < 16; ++i) {
        ModelView[i] = static_cast<float>(model_view[i]);
        Projection[i] = projection ? static_cast<float>(projection[i]) : 0.0f;
    }
    return pw_marker_place_many(ModelView, projection ? Projection : nullptr, static_cast<const float*>(targets), count,
                                frame, out);
}
