// Layouts of markers for pw_marker_spread's tests, the same on every machine:
// seeded random ones, and a few named ones that the C tests and the
// JavaScript comparison share.
#pragma once

#include <pathwick/marker.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marker_test {

struct Layout {
    std::string Name;
    pw_marker_frame Frame;
    float Gap;
    std::vector<pw_marker> Markers;
    bool HasPriority;
    std::vector<float> Priority; // one a marker when HasPriority
};

// The layout of `Seed`: a frame with random insets, either shape; 2 to 200
// border markers (now and then up to 2500) from pw_marker_place, in clusters (some of equal places),
// some on corners, some copies; a few markers not on the border; a gap from 0
// to past the border's capacity; priorities with ties, infinities and NaN, or
// none.
Layout MakeLayout(uint64_t Seed);

// Named layouts for the edges: one border marker, all at one place, more than
// fit, gap 0, a full border, across the start point, corners, insets that
// meet, ellipses 8000 : 1.
std::vector<Layout> NamedLayouts();

// The border's length as the layout generator estimates it (Ramanujan's for
// the ellipse): good to a part in 10^4, for choosing gaps.
double RoughLength(const pw_marker_frame& Frame);

} // namespace marker_test
