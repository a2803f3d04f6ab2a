// A seeded run of pw_marker_spread against the independent model: random
// frames of both shapes, 2 to 200 border markers in clusters, on corners and
// in copies, gaps from 0 to past the capacity, priorities with ties and NaN.
#include "tests/marker/spread_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MarkerSpreadRandom, AgreesWithTheModel)
{
    const char* Asked = std::getenv("PATHWICK_SPREAD_LAYOUTS");
    const uint64_t Total = Asked ? std::strtoull(Asked, nullptr, 10) : 100'000ULL;
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::string> Examples;
    // Seeds from 10^6 on: the unit test takes the first few thousand.
    const uint64_t Failed = marker_test::CheckLayouts(1'000'000, Total, Threads, Examples);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("spread layouts: %llu on %u threads in %.1f s, failed: %llu\n", static_cast<unsigned long long>(Total),
                Threads, Seconds, static_cast<unsigned long long>(Failed));
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed, 0U);
}

} // namespace
