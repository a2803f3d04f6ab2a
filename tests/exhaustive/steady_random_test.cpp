// A seeded run of pw_marker_spread_steady against the independent model:
// sequences of 2 to 12 calls on screens of both shapes, targets moving round
// the border and across the view's edge, obstacles with their reach and
// margin, holds, margins, pulls and dt from 0 up, priorities NULL or given;
// each call checked against the model's own tracks, which follow the
// library's decisions only within 1e-6 px of a layout's edge. Where the model
// cannot follow (an obstacle within 1e-9 px of its reach, an order that is not
// sure, an offset of half the border) the sequence ends, and the tally says
// how often. PATHWICK_STEADY_SEQUENCES sets how many sequences.
#include "tests/marker/steady_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MarkerSteadyRandom, AgreesWithTheModel)
{
    const char* Asked = std::getenv("PATHWICK_STEADY_SEQUENCES");
    const uint64_t Total = Asked ? std::strtoull(Asked, nullptr, 10) : 100'000ULL;
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    const auto Start = std::chrono::steady_clock::now();
    std::vector<std::string> Examples;
    marker_test::SteadyTally Tally;
    // Seeds from 10^6 on: the unit test takes the first few thousand.
    const uint64_t Failed = marker_test::CheckSteadySequences(1'000'000, Total, Threads, Examples, Tally);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("steady: %s\n", Tally.Text().c_str());
    std::printf("steady sequences: %llu on %u threads in %.1f s, failed: %llu\n",
                static_cast<unsigned long long>(Total), Threads, Seconds, static_cast<unsigned long long>(Failed));
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed, 0U);
}

} // namespace
