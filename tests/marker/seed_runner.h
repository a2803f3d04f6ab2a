// The seeded random runs' runner: seeds split into one run of consecutive
// seeds a thread (consecutive seeds share frames, and so the frame's model),
// up to three failures a thread kept as examples, and each thread's tally
// added up at the end.
#pragma once

#include "tests/marker/properties.h"
#include "tests/marker/spread_model.h"

#include <pathwick/marker.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace marker_test {

// The border model of the last frame asked for, made anew when the frame changes.
class FrameModels {
public:
    const BorderModel& Of(const pw_marker_frame& Frame)
    {
        if (!Model || !SameFrame(Last, Frame)) {
            Model = std::make_unique<BorderModel>(Frame);
            Last = Frame;
        }
        return *Model;
    }

private:
    std::unique_ptr<BorderModel> Model;
    pw_marker_frame Last{};
};

// Calls Check(Seed, Models, Tally) for the seeds First to First + Count - 1 on
// `Threads` threads; Check returns what is wrong (empty: nothing). Returns how
// many failed, with up to three examples a thread in `Examples`, and adds the
// threads' tallies to `Total`.
template <typename Tally, typename CheckSeed> uint64_t CheckSeeds(uint64_t First, uint64_t Count, unsigned Threads,
                                                                  std::vector<std::string>& Examples, Tally& Total,
                                                                  const CheckSeed& Check)
{
    std::mutex Lock;
    uint64_t Failed = 0;
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            const uint64_t From = First + Count * T / Threads, To = First + Count * (T + 1) / Threads;
            FrameModels Models;
            uint64_t MyFailed = 0;
            Tally MyTally;
            for (uint64_t Seed = From; Seed < To; ++Seed) {
                const std::string Why = Check(Seed, Models, MyTally);
                if (!Why.empty() && MyFailed++ < 3) {
                    std::lock_guard<std::mutex> Hold(Lock);
                    Examples.push_back(Why);
                }
            }
            std::lock_guard<std::mutex> Hold(Lock);
            Failed += MyFailed;
            Total += MyTally;
        });
    for (std::thread& W : Workers)
        W.join();
    return Failed;
}

} // namespace marker_test
