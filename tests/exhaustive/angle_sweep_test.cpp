// Every single-precision angle through SquareEdgePoint: each finite one must
// land on the border of the 500 by 500 square, on the side its cosine and sine
// point to; each non-finite one at the centre. Runs on all cores.
#include "overlay/square_edge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// True if the edge point for the float angle `A` is sound.
bool Sound(float A)
{
    const Point2 P = SquareEdgePoint(A);
    if (!std::isfinite(A))
        return P[0] == 250 && P[1] == 250;
    if (!std::isfinite(P[0]) || !std::isfinite(P[1]))
        return false;
    const bool OnBorder = ((P[0] == 0 || P[0] == 500) && P[1] >= 0 && P[1] <= 500) ||
        ((P[1] == 0 || P[1] == 500) && P[0] >= 0 && P[0] <= 500);
    // The point must lie on the ray's side of the centre in both components.
    const float C = static_cast<float>(std::cos(static_cast<double>(A)));
    const float S = static_cast<float>(std::sin(static_cast<double>(A)));
    const bool FirstSide = C > 0 ? P[0] >= 250 : C < 0 ? P[0] <= 250 : true;
    const bool SecondSide = S > 0 ? P[1] >= 250 : S < 0 ? P[1] <= 250 : true;
    return OnBorder && FirstSide && SecondSide;
}

TEST(AngleSweep, EverySinglePrecisionAngleLandsOnTheBorder)
{
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    constexpr uint64_t Total = uint64_t(1) << 32;
    std::atomic<uint64_t> Checked{0}, Failed{0};
    std::atomic<uint32_t> FirstFailure{0};
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            uint64_t MyChecked = 0, MyFailed = 0;
            for (uint64_t Bits = T; Bits < Total; Bits += Threads) {
                const uint32_t Pattern = static_cast<uint32_t>(Bits);
                float A;
                std::memcpy(&A, &Pattern, sizeof A);
                ++MyChecked;
                if (!Sound(A) && MyFailed++ == 0)
                    FirstFailure = Pattern;
            }
            Checked += MyChecked;
            Failed += MyFailed;
        });
    for (std::thread& W : Workers)
        W.join();
    std::printf("angles checked: %llu on %u threads, failed: %llu\n", static_cast<unsigned long long>(Checked.load()),
                Threads, static_cast<unsigned long long>(Failed.load()));
    EXPECT_EQ(Checked.load(), Total);
    EXPECT_EQ(Failed.load(), 0U) << "first failing bit pattern 0x" << std::hex << FirstFailure.load();
}

} // namespace
