// Seeded random views for the marker library's tests, the same on every
// machine: one view per seed.
#pragma once

#include <pathwick/marker.h>

#include <cstdint>

namespace marker_test {

template <typename Number> struct ViewOf {
    Number ModelView[16], Projection[16], Target[3];
    bool HasProjection;
    pw_marker_frame Frame;
};
using View = ViewOf<float>;
using ViewD = ViewOf<double>;

// The view of `Seed`: a random frame, camera, target and projection (or none),
// now and then an input no marker can come from.
View MakeView(uint64_t Seed);

// The same view in double before its rounding to float, with the camera and
// the targets near it moved by `Offset`, as in a large world.
ViewD MakeViewD(uint64_t Seed, const double Offset[3]);

// MakeViewD with an offset of the seed's own, each coordinate up to 10^5 away.
ViewD MakeLargeWorldView(uint64_t Seed);

} // namespace marker_test
