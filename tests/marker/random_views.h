// Seeded random views for the marker library's tests, the same on every
// machine: one view per seed.
#pragma once

#include <pathwick/marker.h>

#include <cstdint>

namespace marker_test {

struct View {
    float ModelView[16], Projection[16], Target[3];
    bool HasProjection;
    pw_marker_frame Frame;
};

// The view of `Seed`: a random frame, camera, target and projection (or none),
// now and then an input no marker can come from.
View MakeView(uint64_t Seed);

} // namespace marker_test
