// Seeded random views for the marker library's tests, the same on every
// machine and platform: one view per seed, from no maths library function but
// the square root, which every platform rounds alike.
#pragma once

#include <pathwick/marker.h>

#include <array>
#include <cstddef>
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

// A batch of the view's target and four made from it (mirrored, swapped),
// packed (x, y, z), so that a batch mixes states. Five: a full group of four
// or two pairs, then one for the tail.
constexpr size_t MixedBatchSize = 5;
template <typename Number> std::array<Number, 3 * MixedBatchSize> MixedBatch(const ViewOf<Number>& V)
{
    const Number* T = V.Target;
    return {T[0], T[1], T[2], -T[0], T[1], T[2], T[0], -T[1], -T[2], T[2], T[0], T[1], T[1], T[2], -T[0]};
}

} // namespace marker_test
