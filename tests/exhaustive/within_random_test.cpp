// A seeded run of pw_marker_spread_within against the independent model:
// MakeLayout's frames, clusters, corners, copies, gaps and priorities, with
// up to 10 obstacles near the border (on it, at corners, beyond the gap, at
// the centre) and max_move from 0 to past the border's length.
#include "tests/marker/within_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MarkerWithinRandom, AgreesWithTheModel)
{
    const char* Asked = std::getenv("PATHWICK_WITHIN_LAYOUTS");
    const uint64_t Total = Asked ? std::strtoull(Asked, nullptr, 10) : 100'000ULL;
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::string> Examples;
    marker_test::WithinTally Tally;
    // Seeds from 10^6 on: the unit test takes the first few thousand.
    const uint64_t Failed = marker_test::CheckWithinLayouts(1'000'000, Total, Threads, Examples, Tally);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("within: %s\n", Tally.Text().c_str());
    std::printf("within layouts: %llu on %u threads in %.1f s, failed: %llu\n", static_cast<unsigned long long>(Total),
                Threads, Seconds, static_cast<unsigned long long>(Failed));
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed, 0U);
}

} // namespace
