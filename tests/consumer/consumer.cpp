// A C++17 program on the installed marker library: each view's markers in
// one call of pw_marker_place_many, then spread, which must print what the C
// program does.
#include "views.h"

#include <cstdio>
#include <vector>

namespace {

void PrintMany(const float* Projection, const float* Targets, size_t Count)
{
    std::vector<pw_marker> Markers(Count);
    if (pw_marker_place_many(Identity, Projection, Targets, Count, &Frame, Markers.data()) != Count)
        std::puts("pw_marker_place_many placed too few markers");
    for (const pw_marker& Marker : Markers)
        PrintMarker(Marker);
}

} // namespace

int main()
{
    PrintMany(Perspective, Projected, ProjectedCount);
    PrintMany(nullptr, Compass, CompassCount);
    std::vector<unsigned char> Work(pw_marker_spread_work_size(SpreadCount));
    for (const float Gap : SpreadGaps) {
        std::vector<pw_marker> Markers(SpreadCount);
        std::vector<size_t> ShownAs(SpreadCount);
        pw_marker_place_many(Identity, nullptr, SpreadTargets, SpreadCount, &Frame, Markers.data());
        if (!pw_marker_spread(&Frame, Gap, Markers.data(), SpreadCount, nullptr, ShownAs.data(), Work.data(),
                              Work.size()))
            std::puts("pw_marker_spread refused");
        PrintSpread(Markers.data(), ShownAs.data(), SpreadCount);
    }
    std::printf("version %s\n", pw_marker_version());
}
