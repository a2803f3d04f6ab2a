// Digests of the marker library's bits, so that its native and WebAssembly
// builds can be compared on many millions of markers without printing them:
// the seeded views of the random run and every float angle's direction of the
// sweep, each placed through a chosen batch path, each item's inputs and
// markers hashed. The same source is compiled natively and for WebAssembly.
#pragma once

#include <cstdint>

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
