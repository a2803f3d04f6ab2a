// A seeded random run of the marker library against the independent model:
// random cameras and general matrices, targets in front, behind and near the
// line of sight, both shapes, random and unusable insets, with and without a
// perspective or orthographic projection. The same state, positions within a
// thousandth of a pixel, and the border's properties, case by case; each
// view in float, and again in double with the camera moved far out; every
// batch path (scalar, SSE2, AVX2) against the single call, bit for bit; and
// the library's angle of the model's direction against atan2q wherever its
// estimate lies near a float rounding midpoint. Writes the markers' digests
// for the same-bits test, whose native side then need not place them again.
#include "tests/marker/angle_reference.h"
#include "tests/marker/model.h"
#include "tests/marker/properties.h"
#include "tests/marker/random_views.h"
#include "tests/same_bits/digests_file.h"
#include "tests/same_bits/same_bits.h"

#include <pathwick/marker.h>

extern "C" {
#include "marker/view.h"
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace marker_test;

pw_marker Place(const View& V)
{
    return pw_marker_place(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
}

pw_marker Place(const ViewD& V)
{
    return pw_marker_place_d(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
}

// Empty if the library's marker `M` for `V`, in float or double, agrees with
// the model; the model's direction, rounded to double, goes into `T`, its
// state into `State`.
template <typename Number>
std::string Fault(const ViewOf<Number>& V, const pw_marker& M, AngleTally& T, pw_marker_state& State)
{
    const Expected E = Model(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, V.Frame);
    State = E.State;
    if (E.State != PW_MARKER_NONE && (E.Dx != 0 || E.Dy != 0) && !TallyAngle(T, E.Dx, E.Dy, pw_angle(E.Dx, E.Dy)))
        return "the angle of the model's direction not correctly rounded";
    if (M.state != E.State)
        return "state " + std::to_string(M.state) + ", the model's " + std::to_string(E.State);
    if (M.state == PW_MARKER_NONE)
        return M.x == 0 && M.y == 0 && M.angle == 0 && M.distance == 0 ? "" : "NONE with fields set";
    if (std::fabs(M.x - E.X) > 1e-3 || std::fabs(M.y - E.Y) > 1e-3)
        return "at (" + std::to_string(M.x) + ", " + std::to_string(M.y) + "), the model's (" + std::to_string(E.X) +
            ", " + std::to_string(E.Y) + ")";
    if (std::fabs(M.distance - E.Distance) > 1e-6 * E.Distance)
        return "distance " + std::to_string(M.distance) + ", the model's " + std::to_string(E.Distance);
    const double Turn = std::remainder(M.angle - E.Angle, 2 * 3.14159265358979323846);
    if (std::fabs(Turn) > 1e-5)
        return "angle " + std::to_string(M.angle) + ", the model's " + std::to_string(E.Angle);
    return BorderFault(M, V.Frame, E.Dx, E.Dy);
}

// The view's mixed batch placed by every batch path the processor runs: each
// marker must equal the scalar path's bit for bit, and its first the single
// call's, `One`. The scalar path's markers go into `Scalar`.
template <typename Number>
std::string PathsFault(const ViewOf<Number>& V, const pw_marker& One, pw_marker (&Scalar)[MixedBatchSize])
{
    constexpr size_t Count = MixedBatchSize;
    const std::array<Number, 3 * Count> Batch = MixedBatch(V);
    const Number* Targets = Batch.data();
    double ModelView[16], Projection[16];
    std::copy(V.ModelView, V.ModelView + 16, ModelView);
    std::copy(V.Projection, V.Projection + 16, Projection);
    const double* P = V.HasProjection ? Projection : nullptr;
    const int Doubles = sizeof(Number) == sizeof(double);
    pw_marker Out[Count];
    pw_marker_place_many_path(PW_PATH_SCALAR, ModelView, P, Targets, Doubles, Count, &V.Frame, Scalar);
    if (!SameBits(Scalar[0], One))
        return "the scalar batch path differs from the single call";
    for (const int Path : {PW_PATH_SSE2, PW_PATH_AVX2}) {
        if (!pw_marker_path_available(Path))
            continue;
        pw_marker_place_many_path(Path, ModelView, P, Targets, Doubles, Count, &V.Frame, Out);
        for (size_t i = 0; i < Count; ++i)
            if (!SameBits(Out[i], Scalar[i]))
                return "batch path " + std::to_string(Path) + ", target " + std::to_string(i) +
                    ": not the scalar path's bits";
    }
    return "";
}

TEST(MarkerRandom, AgreesWithTheModel)
{
    const char* Asked = std::getenv("PATHWICK_MARKER_CASES");
    const uint64_t Total = Asked ? std::strtoull(Asked, nullptr, 10) : 100'000'000ULL;
    constexpr uint64_t Seed = 20261222;
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    std::atomic<uint64_t> Failed{0}, States[4] = {};
    std::mutex Lock;
    std::vector<std::string> Examples;
    std::vector<AngleTally> Tallies(Threads);
    std::vector<SameBitsChunks> Digests(Threads, SameBitsChunks(SameBitsRandom));
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            uint64_t MyFailed = 0, MyStates[4] = {};
            for (uint64_t i = T; i < Total; i += Threads) {
                const View V = MakeView(Seed * 0x100000001B3ULL + i);
                const ViewD Large = MakeLargeWorldView(Seed * 0x100000001B3ULL + i);
                const pw_marker One = Place(V), OneD = Place(Large);
                pw_marker Batch[MixedBatchSize], BatchD[MixedBatchSize];
                pw_marker_state State = PW_MARKER_NONE, StateD = PW_MARKER_NONE;
                std::string Why = Fault(V, One, Tallies[T], State);
                if (Why.empty())
                    Why = PathsFault(V, One, Batch);
                if (Why.empty() && !(Why = Fault(Large, OneD, Tallies[T], StateD)).empty())
                    Why.insert(0, "in double, a large world: ");
                if (Why.empty() && !(Why = PathsFault(Large, OneD, BatchD)).empty())
                    Why.insert(0, "in double, a large world: ");
                ++MyStates[State];
                if (Why.empty())
                    Digests[T].Add(i, SameBitsRandomInputs(i, V, Large), SameBitsMarkers(i, &One, 1, &OneD, 1),
                                   SameBitsMarkers(i, Batch, MixedBatchSize, BatchD, MixedBatchSize));
                if (!Why.empty() && MyFailed++ < 3) {
                    std::lock_guard<std::mutex> Hold(Lock);
                    Examples.push_back("case " + std::to_string(i) + ": " + Why);
                }
            }
            Failed += MyFailed;
            for (int s = 0; s < 4; ++s)
                States[s] += MyStates[s];
        });
    for (std::thread& W : Workers)
        W.join();
    std::printf("marker cases: %llu on %u threads (none %llu, on screen %llu, off screen %llu, behind %llu), "
                "failed: %llu\n",
                static_cast<unsigned long long>(Total), Threads, static_cast<unsigned long long>(States[0].load()),
                static_cast<unsigned long long>(States[1].load()), static_cast<unsigned long long>(States[2].load()),
                static_cast<unsigned long long>(States[3].load()), static_cast<unsigned long long>(Failed.load()));
    AngleTally Angles;
    for (const AngleTally& T : Tallies)
        Merge(Angles, T);
    std::printf("angles against atan2q: %s\n", Summary(Angles).c_str());
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed.load(), 0U);
    EXPECT_EQ(Angles.Misrounded, 0U) << Angles.FirstFault;
    EXPECT_EQ(Angles.Uncertain, 0U);
    // The whole run's, and sound: the same-bits test compares WebAssembly's with these.
    if (Total == SameBitsItems(SameBitsRandom) && Failed.load() == 0 && Angles.Misrounded == 0) {
        for (unsigned T = 1; T < Threads; ++T)
            Digests[0].Merge(Digests[T]);
        EXPECT_STREQ(SameBitsWriteDigests(Digests[0]), "");
    }
}

} // namespace
