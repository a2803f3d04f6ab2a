// The seeded layouts checked against the model, on threads.
#include "tests/marker/spread_model.h"

#include <memory>
#include <mutex>
#include <thread>

namespace marker_test {

// Splits the seeds into one consecutive run a thread, puts each layout's spread through
// SpreadFault, and adds the failures up under Lock, which also guards Examples; joining the
// workers comes before Failed is read.
uint64_t CheckLayouts(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples)
{
    std::mutex Lock;
    uint64_t Failed = 0;
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            // Neighbouring runs share a rounded-down bound, so no seed is lost or done twice: 10
            // seeds on 3 threads give 0 to 3, 3 to 6 and 6 to 10, ends excluded.
            const uint64_t From = First + Count * T / Threads, To = First + Count * (T + 1) / Threads;
            std::unique_ptr<BorderModel> Model;
            pw_marker_frame ModelFrame{};
            uint64_t MyFailed = 0;
            for (uint64_t Seed = From; Seed < To; ++Seed) {
                const Layout L = MakeLayout(Seed);
                if (!Model || !SameFrame(ModelFrame, L.Frame)) {
                    Model = std::make_unique<BorderModel>(L.Frame);
                    ModelFrame = L.Frame;
                }
                const std::string Why = SpreadFault(L, RunSpread(L), *Model);
                // Counts on past three, but keeps examples of a thread's first three failures.
                if (!Why.empty() && MyFailed++ < 3) {
                    std::lock_guard<std::mutex> Hold(Lock);
                    Examples.push_back(L.Name + ": " + Why);
                }
            }
            std::lock_guard<std::mutex> Hold(Lock);
            Failed += MyFailed;
        });
    for (std::thread& W : Workers)
        W.join();
    return Failed;
}

} // namespace marker_test
