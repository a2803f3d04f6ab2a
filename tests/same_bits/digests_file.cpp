// The exhaustive runs' chunk digests for the same-bits test (digests_file.h).
#include "tests/same_bits/digests_file.h"

#include "tests/same_bits/same_bits.h"

extern "C" {
#include "marker/view.h"
}

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

// The chunk count is rounded up so that a short last chunk gets its own words: 10 items in chunks
// of 4 would give 3 chunks, 9 words, all starting at 0.
SameBitsChunks::SameBitsChunks(int Of)
    : Kind(Of), Words(3 * ((SameBitsItems(Of) + SameBitsChunkItems[Of] - 1) / SameBitsChunkItems[Of]))
{
}

// The sums wrap modulo 2^64, so neither the order of the items nor their split between threads
// changes a chunk's words.
void SameBitsChunks::Add(uint64_t Item, uint64_t Inputs, uint64_t Singles, uint64_t Batches)
{
    // Divided by constants, which cost a multiplication, not a division.
    const uint64_t Index =
        Kind == SameBitsRandom ? Item / SameBitsChunkItems[SameBitsRandom] : Item / SameBitsChunkItems[SameBitsSweep];
    uint64_t* Chunk = &Words[3 * Index];
    Chunk[0] += Inputs, Chunk[1] += Singles, Chunk[2] += Batches;
}

// Both sides must be of the same kind, as the loop takes its length from this one alone.
void SameBitsChunks::Merge(const SameBitsChunks& Other)
{
    for (size_t i = 0; i < Words.size(); ++i)
        Words[i] += Other.Words[i];
}

const char* SameBitsWriteDigests(const SameBitsChunks& Chunks)
{
    const char* Folder = std::getenv("PATHWICK_SAME_BITS_DIGESTS");
    // Unset or empty means that no file is wanted, which counts as success.
    if (!Folder || !*Folder)
        return "";
    const std::string Path = std::string(Folder) + (Chunks.Kind == SameBitsRandom ? "/random.txt" : "/sweep.txt");
    const std::string Temporary = Path + ".part";
    std::FILE* File = std::fopen(Temporary.c_str(), "w");
    if (!File)
        return "cannot write the same-bits digests (is PATHWICK_SAME_BITS_DIGESTS a folder?)";
    // The table runs from scalar to the widest, so the last available entry wins.
    const char* Widest = SameBitsPaths[0].Name;
    for (const SameBitsPath& P : SameBitsPaths)
        if (pw_marker_path_available(P.Path))
            Widest = P.Name;
    bool Written = std::fprintf(File, "paths %s\n", Widest) > 0;
    const uint64_t Items = SameBitsItems(Chunks.Kind), Size = SameBitsChunkItems[Chunks.Kind];
    for (uint64_t c = 0; Written && c < Chunks.Words.size() / 3; ++c) {
        // The last chunk may be short: with 10 items in chunks of 4 it starts at 8 and counts 2.
        const uint64_t From = c * Size, Count = Items - From < Size ? Items - From : Size;
        Written = std::fprintf(File, "%" PRIu64 " %" PRIu64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", From,
                               Count, Chunks.Words[3 * c], Chunks.Words[3 * c + 1], Chunks.Words[3 * c + 2]) > 0;
    }
    // The close comes first so that the file is closed even after a failed write, and because
    // buffered output can still fail there; only a complete file is renamed.
    if (std::fclose(File) != 0 || !Written || std::rename(Temporary.c_str(), Path.c_str()) != 0) {
        std::remove(Temporary.c_str());
        return "cannot write the same-bits digests";
    }
    return "";
}
