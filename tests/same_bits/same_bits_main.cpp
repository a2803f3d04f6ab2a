// One side of the comparison: digests of the marker library's bits through
// every batch path this processor runs (scalar, SSE2, AVX2), chunk by chunk
// on all cores, printed for same_bits.mjs to compare with WebAssembly's and
// builds.sh with the other builds'. The spread layouts come from a file that
// "layouts" writes, one a line.
// Usage: same_bits_native random|sweep FIRST COUNT CHUNK [--items]
//        [--paths scalar,sse2,avx2|widest] [--threads N]
//        same_bits_native spread FIRST COUNT CHUNK --layouts FILE [--items] [--threads N]
//        same_bits_native layouts FIRST COUNT
// Prints the paths' names (for spread, its parts'), then a line a chunk (its
// first item, its count and its digests in hex, as same_bits.h orders them),
// or with --items a line an item (its index and its digests).
#include "tests/same_bits/same_bits.h"

extern "C" {
#include "marker/view.h"
}

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> Args(argv + 1, argv + argc);
    const auto Option = [&](const std::string& Name) {
        const auto At = std::find(Args.begin(), Args.end(), Name);
        if (At == Args.end() || At + 1 == Args.end())
            return std::string();
        std::string Value = *(At + 1);
        Args.erase(At, At + 2);
        return Value;
    };
    const std::string Asked = Option("--paths"), ThreadsAsked = Option("--threads"), LayoutFile = Option("--layouts");
    const auto ItemsAt = std::find(Args.begin(), Args.end(), "--items");
    const bool Items = ItemsAt != Args.end();
    if (Items)
        Args.erase(ItemsAt);
    if (Args.size() == 3 && Args[0] == "layouts") {
        const uint64_t First = std::strtoull(Args[1].c_str(), nullptr, 10),
                       Count = std::strtoull(Args[2].c_str(), nullptr, 10);
        for (const marker_test::Layout& L : SameBitsLayouts(First, Count))
            std::printf("%s\n", SameBitsLayoutLine(L).c_str());
        return 0;
    }
    const bool Spread = !Args.empty() && Args[0] == "spread";
    if (Args.size() != 4 || (Args[0] != "random" && Args[0] != "sweep" && !Spread) || Spread == LayoutFile.empty()) {
        std::fprintf(stderr,
                     "usage: same_bits_native random|sweep FIRST COUNT CHUNK [--items] [--paths P,...] "
                     "[--threads N]\n"
                     "       same_bits_native spread FIRST COUNT CHUNK --layouts FILE [--items] [--threads N]\n"
                     "       same_bits_native layouts FIRST COUNT\n");
        return 2;
    }
    const int Kind = Args[0] == "random" ? SameBitsRandom : SameBitsSweep;
    const uint64_t First = std::strtoull(Args[1].c_str(), nullptr, 10),
                   Count = std::strtoull(Args[2].c_str(), nullptr, 10);
    const uint64_t Chunk = std::max<uint64_t>(1, std::strtoull(Args[3].c_str(), nullptr, 10));

    // The spread's layouts: lines First to First + Count - 1 of the file.
    std::vector<marker_test::Layout> Layouts;
    if (Spread) {
        std::ifstream In(LayoutFile);
        std::string Line;
        for (uint64_t i = 0; i < First + Count && std::getline(In, Line); ++i) {
            if (i < First)
                continue;
            Layouts.emplace_back();
            if (!SameBitsParseLayout(Line, Layouts.back())) {
                std::fprintf(stderr, "same_bits_native: line %" PRIu64 " of %s is not a layout\n", i + 1,
                             LayoutFile.c_str());
                return 2;
            }
        }
    }
    const uint64_t Available = Spread ? First + Layouts.size() : SameBitsItems(Kind);
    if (First + Count > Available || Chunk > UINT32_MAX || (Items && Count > Chunk)) {
        std::fprintf(stderr,
                     "same_bits_native: items %" PRIu64 " to %" PRIu64 " in chunks of %" PRIu64 " are out of range\n",
                     First, First + Count, Chunk);
        return 2;
    }

    // The paths asked for: all this processor runs, those --paths names, or
    // with --paths widest the widest alone.
    std::vector<int> Paths;
    std::vector<std::string> Names;
    for (const auto& [Path, Name] : SameBitsPaths)
        if (pw_marker_path_available(Path) &&
            (Asked.empty() || Asked == "widest" ||
             ("," + Asked + ",").find(std::string(",") + Name + ",") != std::string::npos))
            Paths.push_back(Path), Names.emplace_back(Name);
    if (Asked == "widest")
        Paths.erase(Paths.begin(), Paths.end() - 1), Names.erase(Names.begin(), Names.end() - 1);
    const unsigned Threads = ThreadsAsked.empty() ? std::max(1U, std::thread::hardware_concurrency())
                                                  : std::max(1, std::atoi(ThreadsAsked.c_str()));
    if (Spread)
        Paths.clear(), Names = {"spread", "bounded"};
    const size_t Words = Spread ? 3 : 2 + Paths.size();
    std::printf(Spread ? "parts" : "paths");
    for (const std::string& Name : Names)
        std::printf(" %s", Name.c_str());
    std::printf("\n");
    // Items From to From + N - 1, into Out (Words) and, unless NULL, ItemsOut (Words an item).
    const auto Digest = [&](uint64_t From, uint64_t N, uint64_t* Out, uint64_t* ItemsOut) {
        if (Spread)
            SameBitsDigestLayouts(&Layouts[From - First], From, static_cast<uint32_t>(N), Out, ItemsOut);
        else
            SameBitsDigest(Kind, From, static_cast<uint32_t>(N), Paths.data(), static_cast<int>(Paths.size()), Out,
                           ItemsOut);
    };

    if (Items) {
        std::vector<uint64_t> Digests(Words), ItemDigests(Words * Count);
        Digest(First, Count, Digests.data(), ItemDigests.data());
        for (uint64_t i = 0; i < Count; ++i) {
            std::printf("%" PRIu64, First + i);
            for (size_t k = 0; k < Words; ++k)
                std::printf(" %016" PRIx64, ItemDigests[Words * i + k]);
            std::printf("\n");
        }
        return 0;
    }

    const uint64_t Chunks = (Count + Chunk - 1) / Chunk;
    std::vector<uint64_t> Digests(Words * Chunks);
    std::atomic<uint64_t> Next{0};
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&] {
            for (uint64_t c; (c = Next++) < Chunks;) {
                const uint64_t From = First + c * Chunk;
                Digest(From, std::min(Chunk, First + Count - From), &Digests[Words * c], nullptr);
            }
        });
    for (std::thread& W : Workers)
        W.join();
    for (uint64_t c = 0; c < Chunks; ++c) {
        const uint64_t From = First + c * Chunk;
        std::printf("%" PRIu64 " %" PRIu64, From, std::min(Chunk, First + Count - From));
        for (size_t k = 0; k < Words; ++k)
            std::printf(" %016" PRIx64, Digests[Words * c + k]);
        std::printf("\n");
    }
    return 0;
}
