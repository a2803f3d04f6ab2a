// The WebAssembly side's entry point for same_bits.mjs: digests through the
// library's own choice of path, written to a buffer of the module's memory,
// and which path that is in this build.
#include "tests/same_bits/same_bits.h"

extern "C" {
#include "marker/view.h"
}

namespace {
// The chunk's digests (3 words), then with Items each item's (3 words an item).
constexpr uint32_t MostItems = 4096;
uint64_t Buffer[3 + 3 * MostItems];
} // namespace

extern "C" {

// The buffer SameBitsRun writes.
uint64_t* SameBitsBuffer() { return Buffer; }

// SameBitsDigest of items First to First + Count - 1 through PW_PATH_BEST,
// with each item's digests if Items (at most 4096 items then); 0 if Count is
// out of range. First is a double so that JavaScript passes it as a number.
int SameBitsRun(int Kind, double First, uint32_t Count, int Items)
{
    if (Items && Count > MostItems)
        return 0;
    const int Best = PW_PATH_BEST;
    SameBitsDigest(Kind, static_cast<uint64_t>(First), Count, &Best, 1, Buffer, Items ? Buffer + 3 : nullptr);
    return 1;
}

// Whether this build's batches take WebAssembly SIMD.
int SameBitsSimd() { return pw_marker_path_available(PW_PATH_SIMD128); }
}
