// Digests of the marker library's bits, so that its builds (native,
// WebAssembly, and the others tests/same_bits/builds.sh makes) can be compared
// on many millions of markers without printing them: the seeded views of the
// random run and every float angle's direction of the sweep, each placed
// through a chosen batch path, and the spread layouts, each item's inputs and
// markers hashed. The same source is compiled for every build.
#pragma once

#include "tests/marker/random_views.h"
#include "tests/marker/spread_layouts.h"

#include <pathwick/marker.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {

// What is digested. An item of the random run is the seed's view in float and
// its large-world view in double; of the sweep, one float angle (its bits).
enum { SameBitsRandom = 0, SameBitsSweep = 1 };

// The number of items of `Kind`: 10^8 seeds, or 2^32 angles.
uint64_t SameBitsItems(int Kind);

// Digests of items First to First + Count - 1 of `Kind`. Into `Digests`, 2 +
// PathCount words: the items' inputs, their single calls (pw_marker_place and
// pw_marker_place_d; none in the sweep), and their batches through each of
// `Paths` (pw_marker_place_many_path's paths; PW_PATH_BEST calls
// pw_marker_place_many and pw_marker_place_many_d). Each word is the sum of
// the items' own digests; with `ItemDigests`, those go there too, 2 +
// PathCount an item. The sweep's angles that are not finite have no
// direction and digest as 0.
void SameBitsDigest(int Kind, uint64_t First, uint32_t Count, const int* Paths, int PathCount, uint64_t* Digests,
                    uint64_t* ItemDigests);
}

// The native batch paths, narrowest first, by the names the digests' lines give them.
struct SameBitsPath {
    int Path;
    const char* Name;
};
extern const SameBitsPath SameBitsPaths[3];

// Items a chunk of each kind, as same_bits_native prints them and the long
// runs write them: a few hundred chunks, so that all cores stay busy to the end.
constexpr uint32_t SameBitsChunkItems[] = {250000, 1U << 22};

// An item's three digests, for a run that places the items itself (the
// exhaustive tests, which hold every native path to the single call): its
// inputs, and its markers. A random item's single calls digest as
// SameBitsMarkers(Item, &One, 1, &OneD, 1), its batches as the same of
// MixedBatch(V) and MixedBatch(Large)'s markers; a sweep item has no single
// calls, and its batch is the one marker.
uint64_t SameBitsRandomInputs(uint64_t Item, const marker_test::View& V, const marker_test::ViewD& Large);
uint64_t SameBitsSweepInputs(uint32_t Pattern, const float Target[3]);
uint64_t SameBitsMarkers(uint64_t Item, const pw_marker* First, size_t FirstCount, const pw_marker* Second,
                         size_t SecondCount);

// The sweep's direction for the float angle A: (cos A, sin A) rounded to
// float, from plain arithmetic (same_bits.cpp says how).
void SameBitsDirection(float A, float& Cos, float& Sin);

// An item's digest of `Count` words of its own, hashed as the digests above.
uint64_t SameBitsHash(uint64_t Item, const uint64_t* Words, size_t Count);

// The spread layouts (same_bits_spread.cpp), native only: item i is named
// layout i, then the seeded layout i less the named ones' count. A layout
// travels between builds as a line of hexadecimal words, so that each
// spreads the same markers.
std::vector<marker_test::Layout> SameBitsLayouts(uint64_t First, uint64_t Count);
std::string SameBitsLayoutLine(const marker_test::Layout& L);
bool SameBitsParseLayout(const std::string& Line, marker_test::Layout& L); // false if it is not one

// Digests of layouts First to First + Count - 1 (at `Layouts`): 3 words, the
// layouts' inputs, pw_marker_spread's outcome (its return, the markers and
// shown_as) and the bounded spreads' (pw_marker_spread_within with no bound
// and clear of the markers on screen, then within 10 px; the steady layout
// over three calls, its tracks too), summed as SameBitsDigest's; with
// `ItemDigests`, each layout's own too, 3 a layout.
void SameBitsDigestLayouts(const marker_test::Layout* Layouts, uint64_t First, uint32_t Count, uint64_t* Digests,
                           uint64_t* ItemDigests);
