// What the library's own arctangent costs a direction against the float of
// the C library's double atan2, the angle it replaced, over the same 10^6
// seeded directions in pixels (a marker's offsets from the centre of a 1920
// by 1080 frame), and what its common path costs alone.
#include "marker/angle.h"
#include "bench/views.h"

#include <benchmark/benchmark.h>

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

template <typename Angle> void Run(benchmark::State& State, Angle Of)
{
    const std::vector<double>& D = Directions();
    std::vector<float> Out(DirectionCount);
    for (auto Iteration : State) {
        (void)Iteration;
        for (size_t i = 0; i < DirectionCount; ++i)
            Out[i] = Of(D[2 * i], D[2 * i + 1]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(Out.data());
    State.counters["per_direction"] =
        benchmark::Counter(static_cast<double>(DirectionCount),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AngleOwn(benchmark::State& State) { Run(State, pw_angle); }
void BM_AngleEstimateOnly(benchmark::State& State)
{
    Run(State, [](double Dx, double Dy) { return static_cast<float>(pw_angle_magnitude(Dx, Dy)); });
}
void BM_AngleLibmAtan2(benchmark::State& State)
{
    Run(State, [](double Dx, double Dy) { return static_cast<float>(std::atan2(Dy + 0.0, Dx + 0.0)); });
}
BENCHMARK(BM_AngleOwn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleEstimateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AngleLibmAtan2)->Unit(benchmark::kMillisecond);

} // namespace
