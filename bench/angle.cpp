// What the library's own arctangent costs a direction against the float of
// the C library's double atan2, the angle it replaced, over the same 10^6
// seeded directions in pixels (a marker's offsets from the centre of a 1920
// by 1080 frame), and what its common path, the estimate, costs alone.
#include "marker/angle.h"
#include "views/views.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr size_t DirectionCount = 1000000;

const std::vector<double>& Directions() // packed dx, dy
{
    static const std::vector<double> D = [] {
        std::mt19937_64 Random(26);
        std::vector<double> D;
        D.reserve(2 * DirectionCount);
        for (size_t i = 0; i < DirectionCount; ++i) {
            D.push_back(Uniform(Random, -960, 960));
            D.push_back(Uniform(Random, -540, 540));
        }
        return D;
    }();
    return D;
}

// Nanoseconds a direction for one pass of `Of` over all directions.
template <typename Angle> double Pass(const std::vector<double>& D, std::vector<float>& Out, Angle Of)
{
    const auto Start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < DirectionCount; ++i)
        Out[i] = Of(D[2 * i], D[2 * i + 1]);
    benchmark::ClobberMemory();
    const std::chrono::duration<double, std::nano> Took = std::chrono::steady_clock::now() - Start;
    return Took.count() / DirectionCount;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

// Each iteration makes one pass of each, in turn, so that all three meet the
// same load; the counters are the medians over the iterations, and the
// median of each iteration's own ratio to atan2.
void BM_AngleAgainstAtan2(benchmark::State& State)
{
    const std::vector<double>& D = Directions();
    std::vector<float> Out(DirectionCount);
    std::vector<double> Own, Estimate, Atan2, OwnRatio, EstimateRatio;
    for (auto Iteration : State) {
        (void)Iteration;
        Own.push_back(Pass(D, Out, pw_angle));
        Estimate.push_back(
            Pass(D, Out, [](double Dx, double Dy) { return static_cast<float>(pw_angle_magnitude(Dx, Dy)); }));
        Atan2.push_back(
            Pass(D, Out, [](double Dx, double Dy) { return static_cast<float>(std::atan2(Dy + 0.0, Dx + 0.0)); }));
        OwnRatio.push_back(Own.back() / Atan2.back());
        EstimateRatio.push_back(Estimate.back() / Atan2.back());
    }
    benchmark::DoNotOptimize(Out.data());
    State.counters["own_ns"] = Median(Own);
    State.counters["estimate_ns"] = Median(Estimate);
    State.counters["atan2_ns"] = Median(Atan2);
    State.counters["own_to_atan2"] = Median(OwnRatio);
    State.counters["estimate_to_atan2"] = Median(EstimateRatio);
}
BENCHMARK(BM_AngleAgainstAtan2)->Unit(benchmark::kMillisecond)->Iterations(31);

} // namespace
