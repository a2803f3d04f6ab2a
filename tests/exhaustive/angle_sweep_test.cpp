// Every single-precision angle's direction (cos, sin) through the marker
// library on the viewer's frame: each must land on the border of the square
// of half-side 250 / 1.1, on the side it points to, on its ray, and on the
// corner exactly when it points at one, with the correctly rounded angle of
// that direction: the float of atan2 wherever that rounding is certain, and
// atan2q's where it is not or where the library's estimate lies near a float
// rounding midpoint; and every SIMD batch path the processor runs gives each
// marker's bits. Writes the markers' digests for the same-bits test (its
// native side, which then need not place them again). Runs on all cores.
#include "overlay/square_edge.h"
#include "tests/marker/angle_reference.h"
#include "tests/marker/properties.h"
#include "tests/same_bits/digests_file.h"
#include "tests/same_bits/same_bits.h"

#include <gtest/gtest.h>

extern "C" {
#include "marker/view.h"
}

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Targets and their markers from single calls, placed again in one batch by
// each SIMD path: the count of markers whose bits differ.
struct Batch {
    static constexpr size_t Size = 64;
    float Targets[3 * Size];
    pw_marker Expected[Size];
    size_t Count = 0;
};

uint64_t Differences(Batch& B)
{
    const double Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint64_t Differ = 0;
    for (const int Path : {PW_PATH_SSE2, PW_PATH_AVX2}) {
        if (!pw_marker_path_available(Path))
            continue;
        pw_marker Out[Batch::Size];
        pw_marker_place_many_path(Path, Matrix, nullptr, B.Targets, 0, B.Count, &OverlayMarkerFrame, Out);
        for (size_t i = 0; i < B.Count; ++i)
            Differ += !marker_test::SameBits(Out[i], B.Expected[i]);
    }
    B.Count = 0;
    return Differ;
}

// True if the marker for the float angle of bit pattern `Pattern` is sound;
// its angle goes into `T`, its target and marker into `B`, their digests into
// `D`. The direction is the same-bits test's (cos, sin), made without the
// platform's maths library, so that the digests hold on any platform.
bool Sound(uint32_t Pattern, marker_test::AngleTally& T, Batch& B, SameBitsChunks& D)
{
    float A;
    std::memcpy(&A, &Pattern, sizeof A);
    if (!std::isfinite(A))
        return true; // no direction to take; SquareEdgePoint's unit tests cover these
    float C, S;
    SameBitsDirection(A, C, S);
    // Without a projection the direction is eye-space (x, -y), here exactly (C, S).
    const float Target[3] = {C, -S, -1};
    const pw_marker M = OverlayMarker(Identity, Target);
    const bool AngleRight = marker_test::TallyAngle(T, C, S, M.angle);
    std::memcpy(B.Targets + 3 * B.Count, Target, sizeof Target);
    B.Expected[B.Count++] = M;
    D.Add(Pattern, SameBitsSweepInputs(Pattern, Target), 0, SameBitsMarkers(Pattern, &M, 1, nullptr, 0));
    return M.state == PW_MARKER_OFF_SCREEN && AngleRight &&
        marker_test::BorderFault(M, OverlayMarkerFrame, C, S).empty();
}

TEST(AngleSweep, EverySinglePrecisionAngleLandsOnTheBorder)
{
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    constexpr uint64_t Total = uint64_t(1) << 32;
    std::atomic<uint64_t> Checked{0}, Failed{0}, Differ{0};
    std::atomic<uint32_t> FirstFailure{0};
    std::vector<marker_test::AngleTally> Tallies(Threads);
    std::vector<SameBitsChunks> Digests(Threads, SameBitsChunks(SameBitsSweep));
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            uint64_t MyChecked = 0, MyFailed = 0, MyDiffer = 0;
            Batch B;
            for (uint64_t Bits = T; Bits < Total; Bits += Threads) {
                const uint32_t Pattern = static_cast<uint32_t>(Bits);
                ++MyChecked;
                if (!Sound(Pattern, Tallies[T], B, Digests[T]) && MyFailed++ == 0)
                    FirstFailure = Pattern;
                if (B.Count == Batch::Size)
                    MyDiffer += Differences(B);
            }
            MyDiffer += Differences(B);
            Checked += MyChecked;
            Failed += MyFailed;
            Differ += MyDiffer;
        });
    for (std::thread& W : Workers)
        W.join();
    marker_test::AngleTally Angles;
    for (const marker_test::AngleTally& T : Tallies)
        marker_test::Merge(Angles, T);
    std::printf("angles checked: %llu on %u threads, failed: %llu\n", static_cast<unsigned long long>(Checked.load()),
                Threads, static_cast<unsigned long long>(Failed.load()));
    std::printf("angles against atan2q: %s\n", marker_test::Summary(Angles).c_str());
    std::printf("angles through the SIMD batch paths: %llu markers differ from the single call's\n",
                static_cast<unsigned long long>(Differ.load()));
    EXPECT_EQ(Checked.load(), Total);
    EXPECT_EQ(Failed.load(), 0U) << "first failing bit pattern 0x" << std::hex << FirstFailure.load();
    EXPECT_EQ(Angles.Misrounded, 0U) << Angles.FirstFault;
    EXPECT_EQ(Angles.Uncertain, 0U);
    EXPECT_EQ(Differ.load(), 0U);
    // Sound markers only: the same-bits test compares WebAssembly's with these.
    if (Failed.load() == 0 && Differ.load() == 0 && Angles.Misrounded == 0) {
        for (unsigned T = 1; T < Threads; ++T)
            Digests[0].Merge(Digests[T]);
        EXPECT_STREQ(SameBitsWriteDigests(Digests[0]), "");
    }
}

} // namespace
