// The chunk digests that the exhaustive runs write for the same-bits test, so
// that it need not place the native side's markers a second time: a file a
// kind, in same_bits_native's lines.
#pragma once

#include <cstdint>
#include <vector>

// Accumulates a run's digests, 3 words a chunk of SameBitsChunkItems[Kind]
// items; each thread adds into its own and the run merges them.
struct SameBitsChunks {
    int Kind;
    std::vector<uint64_t> Words;
    explicit SameBitsChunks(int Of);
    void Add(uint64_t Item, uint64_t Inputs, uint64_t Singles, uint64_t Batches);
    void Merge(const SameBitsChunks& Other);
};

// Writes `Chunks` as "random.txt" or "sweep.txt" into the folder that
// PATHWICK_SAME_BITS_DIGESTS names, if it is set, by way of a temporary file
// renamed into place; the batches' path is the widest this processor runs.
// Returns an error, or an empty string.
const char* SameBitsWriteDigests(const SameBitsChunks& Chunks);
