// The marker library's bits, digested item by item (same_bits.h). The inputs
// must be the same bits on every platform too, so the sweep's directions come
// from a cosine and sine of this file's own, in integer and plain double
// arithmetic, rather than from the platform's maths library.
#include "tests/same_bits/same_bits.h"

#include "overlay/square_edge.h"
#include "tests/marker/properties.h"
#include "tests/marker/random_views.h"

extern "C" {
#include "marker/view.h"
}

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

using namespace marker_test;

// The random run's seeds, as tests/exhaustive/marker_random_test.cpp makes them.
constexpr uint64_t RandomSeed = 20261222;
constexpr uint64_t RandomViews = 100'000'000;
uint64_t SeedOf(uint64_t Item) { return RandomSeed * 0x100000001B3ULL + Item; }

// splitmix64's finaliser: a bijection, so that distinct values stay distinct.
uint64_t Mix(uint64_t Z)
{
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
    return Z ^ (Z >> 31);
}

uint64_t WordOf(float Value)
{
    uint32_t Word;
    std::memcpy(&Word, &Value, sizeof Word);
    return Word;
}

uint64_t WordOf(double Value)
{
    uint64_t Word;
    std::memcpy(&Word, &Value, sizeof Word);
    return Word;
}

// An item's words, hashed: each word times an odd number of its place, summed
// and mixed, so that a word changed changes the sum (an odd factor is
// invertible modulo 2^64) and words are told apart by their places, items by
// the item's own start. Independent terms, so that hashing costs little
// beside the placement.
struct Hash {
    uint64_t Sum = 0, Factor = 0;
    void Start(uint64_t Item) { Sum = 0, Factor = Mix(Item) | 1; }
    void Add(uint64_t Word) { Sum += Word * Factor, Factor += 0x9E3779B97F4A7C16ULL; }
    void Add(const pw_marker& M)
    {
        Add(uint64_t(M.state) | WordOf(M.x) << 32);
        Add(WordOf(M.y) | WordOf(M.angle) << 32);
        Add(WordOf(M.distance));
    }
    uint64_t Digest() const { return Mix(Sum); }
};

template <typename Number> void AddView(Hash& H, const ViewOf<Number>& V)
{
    for (const Number E : V.ModelView)
        H.Add(WordOf(E));
    for (const Number E : V.Projection)
        H.Add(WordOf(E));
    for (const Number E : V.Target)
        H.Add(WordOf(E));
    const pw_marker_frame& F = V.Frame;
    H.Add(uint64_t(V.HasProjection) | uint64_t(ShapeCode(F)) << 32);
    H.Add(WordOf(F.width) | WordOf(F.height) << 32);
    H.Add(WordOf(F.inset_left) | WordOf(F.inset_top) << 32);
    H.Add(WordOf(F.inset_right) | WordOf(F.inset_bottom) << 32);
}

template <typename Number> void Widen(const Number (&From)[16], double (&To)[16])
{
    for (int i = 0; i < 16; ++i)
        To[i] = From[i];
}

// The view's mixed batch through `Path`.
void PlaceBatch(int Path, const View& V, pw_marker (&Out)[MixedBatchSize])
{
    const std::array<float, 3 * MixedBatchSize> Targets = MixedBatch(V);
    if (Path == PW_PATH_BEST) {
        pw_marker_place_many(V.ModelView, V.HasProjection ? V.Projection : nullptr, Targets.data(), MixedBatchSize,
                             &V.Frame, Out);
    } else {
        double ModelView[16], Projection[16];
        Widen(V.ModelView, ModelView), Widen(V.Projection, Projection);
        pw_marker_place_many_path(Path, ModelView, V.HasProjection ? Projection : nullptr, Targets.data(), 0,
                                  MixedBatchSize, &V.Frame, Out);
    }
}

void PlaceBatch(int Path, const ViewD& V, pw_marker (&Out)[MixedBatchSize])
{
    const std::array<double, 3 * MixedBatchSize> Targets = MixedBatch(V);
    const double* Projection = V.HasProjection ? V.Projection : nullptr;
    if (Path == PW_PATH_BEST)
        pw_marker_place_many_d(V.ModelView, Projection, Targets.data(), MixedBatchSize, &V.Frame, Out);
    else
        pw_marker_place_many_path(Path, V.ModelView, Projection, Targets.data(), 1, MixedBatchSize, &V.Frame, Out);
}

// Adds an item's digests, one a part, to the chunk's and, if asked, to its own.
struct Sums {
    uint64_t* Chunk;
    uint64_t* Items;
    size_t Words;
    void Put(uint64_t Index, size_t Part, uint64_t Digest) const
    {
        Chunk[Part] += Digest;
        if (Items)
            Items[Words * Index + Part] = Digest;
    }
};

void DigestRandom(uint64_t First, uint32_t Count, const int* Paths, int PathCount, const Sums& Out)
{
    for (uint32_t i = 0; i < Count; ++i) {
        const uint64_t Item = First + i;
        const View V = MakeView(SeedOf(Item));
        const ViewD Large = MakeLargeWorldView(SeedOf(Item));
        Out.Put(i, 0, SameBitsRandomInputs(Item, V, Large));
        const pw_marker One =
            pw_marker_place(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
        const pw_marker OneD = pw_marker_place_d(Large.ModelView, Large.HasProjection ? Large.Projection : nullptr,
                                                 Large.Target, &Large.Frame);
        Out.Put(i, 1, SameBitsMarkers(Item, &One, 1, &OneD, 1));
        for (int p = 0; p < PathCount; ++p) {
            pw_marker Batch[MixedBatchSize], BatchD[MixedBatchSize];
            PlaceBatch(Paths[p], V, Batch), PlaceBatch(Paths[p], Large, BatchD);
            Out.Put(i, 2 + p, SameBitsMarkers(Item, Batch, MixedBatchSize, BatchD, MixedBatchSize));
        }
    }
}

// The sweep's direction for the float angle A: (cos A, sin A) rounded to
// float, as the sweep takes them, but from plain arithmetic. The reduction is
// exact up to the 126 bits kept: A = M 2^E (M an integer below 2^24) times 2/pi
// is, modulo 4, M times a 128-bit window of 2/pi's bits, modulo 2^128; bits of
// 2/pi before the window give multiples of 4, those after it less than 2^-102.
// The reduced angle's cosine and sine are Taylor polynomials, within about
// 2^-52 for |r| <= pi/4, so the floats are the correctly rounded ones but
// where the value lies within about 2^-52 of a float's rounding midpoint. For
// all 4,278,190,080 finite angles they were the floats of glibc's double cos
// and sin, which the sweep takes.
constexpr uint64_t TwoOverPi[] = {0, // bits of 2/pi before the first, which are 0: room for angles below 1
                                  0xA2F9836E4E441529ULL,
                                  0xFC2757D1F534DDC0ULL,
                                  0xDB6295993C439041ULL,
                                  0xFE5163ABDEBBC561ULL,
                                  0xB7246E3A424DD2E0ULL};

// 128-bit unsigned arithmetic modulo 2^128 in two words, the same on every
// platform, 32-bit ones included (which have no 128-bit integer type).
struct Wide {
    uint64_t High, Low;
};

Wide Add(Wide A, Wide B)
{
    const uint64_t Low = A.Low + B.Low;
    return {A.High + B.High + (Low < A.Low), Low};
}

Wide Subtract(Wide A, Wide B) { return {A.High - B.High - (A.Low < B.Low), A.Low - B.Low}; }

// A times M, M below 2^32: the low word by halves, each product within 64 bits.
Wide Times(Wide A, uint32_t M)
{
    const uint64_t Low = (A.Low & 0xFFFFFFFFU) * M, High = (A.Low >> 32) * M;
    const uint64_t Middle = (Low >> 32) + (High & 0xFFFFFFFFU);
    return {A.High * M + (High >> 32) + (Middle >> 32), (Low & 0xFFFFFFFFU) | (Middle << 32)};
}

// 2^K as a double, for K from -1022 to 1023, from its bits.
double PowerOfTwo(int K)
{
    const uint64_t Bits = static_cast<uint64_t>(1023 + K) << 52;
    double Power;
    std::memcpy(&Power, &Bits, sizeof Power);
    return Power;
}

// The double nearest V (below 2^126), ties to even, rounded here so that no
// conversion of more than 53 bits is left to the platform.
double Nearest(Wide V)
{
    if (V.High == 0 && V.Low < (uint64_t(1) << 53))
        return static_cast<double>(V.Low);
    // The leading 64 bits, the top one set, and whether any bit below them is.
    const int Lead = V.High ? 64 + 63 - __builtin_clzll(V.High) : 63 - __builtin_clzll(V.Low);
    const int Shift = Lead - 63; // bits below the leading 64
    uint64_t Top;
    bool Sticky = false;
    if (Shift > 0) {
        Top = V.High << (64 - Shift) | V.Low >> Shift;
        Sticky = (V.Low << (64 - Shift)) != 0;
    } else {
        Top = V.Low << -Shift;
    }
    uint64_t Mantissa = Top >> 11;
    const uint64_t Rest = Top & 0x7FF;
    if (Rest > 0x400 || (Rest == 0x400 && (Sticky || (Mantissa & 1))))
        ++Mantissa; // at most 2^53, still exact
    return static_cast<double>(Mantissa) * PowerOfTwo(Shift + 11);
}

} // namespace

void SameBitsDirection(float A, float& Cos, float& Sin)
{
    const double X = A < 0 ? -static_cast<double>(A) : static_cast<double>(A);
    double R = X;
    unsigned Quadrant = 0;
    if (X > 0.785) {
        uint32_t Bits;
        std::memcpy(&Bits, &A, sizeof Bits);
        const uint32_t M = (Bits & 0x7FFFFF) | 0x800000; // normal: 0.785 is far above the subnormals
        const int E = static_cast<int>((Bits >> 23) & 0xFF) - 150;
        // The window starts at 2/pi's bit E - 1, counted from 1 after the
        // point, which lies at bit E + 62 of the table.
        const int At = E + 62, Word = At / 64, Shift = At % 64;
        const auto Window = [&](int k) {
            return Shift == 0 ? TwoOverPi[k] : (TwoOverPi[k] << Shift) | (TwoOverPi[k + 1] >> (64 - Shift));
        };
        // A times 2/pi modulo 4, in units of 2^-126, rounded to the nearest
        // quadrant: M times the window, plus 2^125, modulo 2^128.
        const Wide Q = Add(Times(Wide{Window(Word), Window(Word + 1)}, M), Wide{uint64_t(1) << 61, 0});
        Quadrant = static_cast<unsigned>(Q.High >> 62);
        // What is left, less 2^125: the reduced angle in units of 2^-126.
        const Wide Left{Q.High & ((uint64_t(1) << 62) - 1), Q.Low}, Half{uint64_t(1) << 61, 0};
        const bool Below = Left.High < Half.High;
        const double Magnitude = Nearest(Below ? Subtract(Half, Left) : Subtract(Left, Half));
        R = (Below ? -Magnitude : Magnitude) * 0x1p-126 * 1.5707963267948966;
    }
    // sin r = r - r^3 (1/3! - r^2 (1/5! - r^2 (...))), cos r = 1 - r^2 (1/2! - r^2 (1/4! - ...)),
    // up to the terms in r^19 and r^20.
    const double R2 = R * R;
    constexpr double SinTerms[] = {1.0 / 355687428096000, 1.0 / 1307674368000, 1.0 / 6227020800, 1.0 / 39916800,
                                   1.0 / 362880,          1.0 / 5040,          1.0 / 120,        1.0 / 6};
    constexpr double CosTerms[] = {1.0 / 6402373705728000,
                                   1.0 / 20922789888000,
                                   1.0 / 87178291200,
                                   1.0 / 479001600,
                                   1.0 / 3628800,
                                   1.0 / 40320,
                                   1.0 / 720,
                                   1.0 / 24,
                                   1.0 / 2};
    double S = 1.0 / 121645100408832000, C = 1.0 / 2432902008176640000; // 1/19!, 1/20!
    for (const double T : SinTerms)
        S = T - R2 * S;
    for (const double T : CosTerms)
        C = T - R2 * C;
    const double Sine = R - R * R2 * S, Cosine = 1 - R2 * C;
    double CosA = Cosine, SinA = Sine;
    switch (Quadrant) {
    case 1: CosA = -Sine, SinA = Cosine; break;
    case 2: CosA = -Cosine, SinA = -Sine; break;
    case 3: CosA = Sine, SinA = -Cosine; break;
    default: break;
    }
    Cos = static_cast<float>(CosA);
    Sin = static_cast<float>(A < 0 ? -SinA : SinA);
}

namespace {

constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double IdentityD[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The sweep's batches: the targets OverlayMarker places, (cos, -sin, -1) on
// the overlay's frame with no projection, a block at a time. Its single calls
// are the sweep test's own: the scalar batch runs the same code on them.
void DigestSweep(uint64_t First, uint32_t Count, const int* Paths, int PathCount, const Sums& Out)
{
    constexpr uint32_t Block = 4096;
    thread_local float Targets[3 * Block];
    thread_local uint32_t Angles[Block];
    thread_local pw_marker Markers[Block];
    for (uint32_t Start = 0; Start < Count; Start += Block) {
        // The block's finite angles; the others have no direction.
        size_t N = 0;
        for (uint32_t i = Start; i < Count && i < Start + Block; ++i) {
            const uint32_t Pattern = static_cast<uint32_t>(First + i);
            float A;
            std::memcpy(&A, &Pattern, sizeof A);
            if (A - A != 0)
                continue;
            float C, S;
            SameBitsDirection(A, C, S);
            Angles[N] = i;
            Targets[3 * N] = C, Targets[3 * N + 1] = -S, Targets[3 * N + 2] = -1;
            ++N;
        }
        for (size_t j = 0; j < N; ++j)
            Out.Put(Angles[j], 0, SameBitsSweepInputs(static_cast<uint32_t>(First + Angles[j]), Targets + 3 * j));
        for (int p = 0; p < PathCount; ++p) {
            if (Paths[p] == PW_PATH_BEST)
                pw_marker_place_many(Identity, nullptr, Targets, N, &OverlayMarkerFrame, Markers);
            else
                pw_marker_place_many_path(Paths[p], IdentityD, nullptr, Targets, 0, N, &OverlayMarkerFrame, Markers);
            for (size_t j = 0; j < N; ++j)
                Out.Put(Angles[j], 2 + p, SameBitsMarkers(First + Angles[j], &Markers[j], 1, nullptr, 0));
        }
    }
}

} // namespace

const SameBitsPath SameBitsPaths[3] = {{PW_PATH_SCALAR, "scalar"}, {PW_PATH_SSE2, "sse2"}, {PW_PATH_AVX2, "avx2"}};

uint64_t SameBitsRandomInputs(uint64_t Item, const View& V, const ViewD& Large)
{
    Hash H;
    H.Start(Item);
    AddView(H, V), AddView(H, Large);
    return H.Digest();
}

uint64_t SameBitsSweepInputs(uint32_t Pattern, const float Target[3])
{
    Hash H;
    H.Start(Pattern);
    H.Add(WordOf(Target[0]) | WordOf(Target[1]) << 32);
    return H.Digest();
}

uint64_t SameBitsMarkers(uint64_t Item, const pw_marker* First, size_t FirstCount, const pw_marker* Second,
                         size_t SecondCount)
{
    Hash H;
    H.Start(Item);
    for (size_t i = 0; i < FirstCount; ++i)
        H.Add(First[i]);
    for (size_t i = 0; i < SecondCount; ++i)
        H.Add(Second[i]);
    return H.Digest();
}

uint64_t SameBitsHash(uint64_t Item, const uint64_t* Words, size_t Count)
{
    Hash H;
    H.Start(Item);
    for (size_t i = 0; i < Count; ++i)
        H.Add(Words[i]);
    return H.Digest();
}

uint64_t SameBitsItems(int Kind) { return Kind == SameBitsRandom ? RandomViews : uint64_t(1) << 32; }

void SameBitsDigest(int Kind, uint64_t First, uint32_t Count, const int* Paths, int PathCount, uint64_t* Digests,
                    uint64_t* ItemDigests)
{
    const Sums Out{Digests, ItemDigests, size_t(2 + PathCount)};
    std::fill(Digests, Digests + Out.Words, 0);
    if (ItemDigests)
        std::fill(ItemDigests, ItemDigests + Out.Words * Count, 0);
    if (Kind == SameBitsRandom)
        DigestRandom(First, Count, Paths, PathCount, Out);
    else
        DigestSweep(First, Count, Paths, PathCount, Out);
}
