// What the marker library costs a target: pw_marker_place_many over a million
// targets (on screen, off screen and behind, in random order), with and
// without a projection, against the bare matrix-vector products in the same
// loop shape, the floor no placement can go below; and each batch path
// (scalar, SSE2, AVX2) on that mix and on each state alone.
#include "pathwick/marker.h"
#include "views/views.h"

extern "C" {
#include "marker/view.h"
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr size_t TargetCount = 1000000;
constexpr pw_marker_frame Frame = {1920, 1080, 40, 40, 40, 40, PW_MARKER_RECTANGLE};
constexpr double FovY = 60, Near = 0.1, Far = 1000;

struct Scene {
    Matrix4 ModelView, Projection;
    std::vector<float> Targets; // packed x, y, z
};

enum Mix { Mixed = -1, OnScreen = 0, OffScreen = 1, Behind = 2 };

// One camera and a million targets, a third each on screen, off screen in
// front and behind (or all of one of those), drawn in eye space and carried
// back into the world.
const Scene& Targets(Mix Kind = Mixed)
{
    static Scene Scenes[4];
    Scene& S = Scenes[Kind + 1];
    if (!S.Targets.empty())
        return S;
    std::mt19937_64 Random(16);
    const Rotation3 Rotation = RandomRotation(Random);
    const Vector3 Eye = {12, -3, 40};
    S.ModelView = ToFloat(ModelView(Rotation, Eye));
    S.Projection = ToFloat(Perspective(FovY, double{Frame.width} / Frame.height, Near, Far));
    const double TanY = std::tan(FovY * M_PI / 360), TanX = TanY * Frame.width / Frame.height;
    S.Targets.reserve(3 * TargetCount);
    for (size_t i = 0; i < TargetCount; ++i) {
        const double Depth = Uniform(Random, 1, 500);
        Vector3 E;
        const auto Drawn = static_cast<int>(Random() % 3);
        switch (Kind == Mixed ? Drawn : Kind) {
        case OnScreen: // inside the view, away from its edges
            E = {Uniform(Random, -0.8, 0.8) * TanX * Depth, Uniform(Random, -0.8, 0.8) * TanY * Depth, -Depth};
            break;
        case OffScreen: // in front, beyond the sides
            E = {Uniform(Random, 1.2, 4) * TanX * Depth * (Random() % 2 ? 1 : -1),
                 Uniform(Random, -4, 4) * TanY * Depth, -Depth};
            break;
        default: // behind
            E = {Uniform(Random, -500, 500), Uniform(Random, -500, 500), Depth};
        }
        for (const double World : EyeToWorld(Rotation, Eye, E))
            S.Targets.push_back(static_cast<float>(World));
    }
    return S;
}

// Sets the per-target time counter and keeps the output alive.
void Finish(benchmark::State& State, std::vector<pw_marker>& Out)
{
    benchmark::DoNotOptimize(Out.data());
    State.counters["per_target"] = benchmark::Counter(
        static_cast<double>(TargetCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlaceMany(benchmark::State& State, bool WithProjection)
{
    const Scene& S = Targets();
    std::vector<pw_marker> Out(TargetCount);
    const float* Projection = WithProjection ? S.Projection.data() : nullptr;
    for (auto Iteration : State) {
        (void)Iteration;
        pw_marker_place_many(S.ModelView.data(), Projection, S.Targets.data(), TargetCount, &Frame, Out.data());
        benchmark::ClobberMemory();
    }
    Finish(State, Out);
}
BENCHMARK_CAPTURE(BM_PlaceMany, projection, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlaceMany, no_projection, false)->Unit(benchmark::kMillisecond);

// One batch path on one mix of states, with a projection.
void BM_Path(benchmark::State& State, int Path, Mix Kind)
{
    if (!pw_marker_path_available(Path)) {
        State.SkipWithError("this processor does not have the path");
        return;
    }
    const Scene& S = Targets(Kind);
    std::vector<pw_marker> Out(TargetCount);
    double ModelView[16], Projection[16];
    std::copy(S.ModelView.begin(), S.ModelView.end(), ModelView);
    std::copy(S.Projection.begin(), S.Projection.end(), Projection);
    for (auto Iteration : State) {
        (void)Iteration;
        pw_marker_place_many_path(Path, ModelView, Projection, S.Targets.data(), 0, TargetCount, &Frame, Out.data());
        benchmark::ClobberMemory();
    }
    Finish(State, Out);
}
BENCHMARK_CAPTURE(BM_Path, scalar_mixed, PW_PATH_SCALAR, Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, sse2_mixed, PW_PATH_SSE2, Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, avx2_mixed, PW_PATH_AVX2, Mixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, scalar_on_screen, PW_PATH_SCALAR, OnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, sse2_on_screen, PW_PATH_SSE2, OnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, avx2_on_screen, PW_PATH_AVX2, OnScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, scalar_off_screen, PW_PATH_SCALAR, OffScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, sse2_off_screen, PW_PATH_SSE2, OffScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, avx2_off_screen, PW_PATH_AVX2, OffScreen)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, scalar_behind, PW_PATH_SCALAR, Behind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, sse2_behind, PW_PATH_SSE2, Behind)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Path, avx2_behind, PW_PATH_AVX2, Behind)->Unit(benchmark::kMillisecond);

// The floor: each target through the model-view and the projection in double,
// as the library does, stored in a marker's room.
void BM_MatrixProducts(benchmark::State& State)
{
    const Scene& S = Targets();
    std::vector<pw_marker> Out(TargetCount);
    double Mv[16], P[16];
    for (int i = 0; i < 16; ++i) {
        Mv[i] = S.ModelView[i];
        P[i] = S.Projection[i];
    }
    for (auto Iteration : State) {
        (void)Iteration;
        const float* T = S.Targets.data();
        for (size_t i = 0; i < TargetCount; ++i, T += 3) {
            const double X = T[0], Y = T[1], Z = T[2];
            const double Ex = Mv[0] * X + Mv[4] * Y + Mv[8] * Z + Mv[12];
            const double Ey = Mv[1] * X + Mv[5] * Y + Mv[9] * Z + Mv[13];
            const double Ez = Mv[2] * X + Mv[6] * Y + Mv[10] * Z + Mv[14];
            const double Cx = P[0] * Ex + P[4] * Ey + P[8] * Ez + P[12];
            const double Cy = P[1] * Ex + P[5] * Ey + P[9] * Ez + P[13];
            const double Cw = P[3] * Ex + P[7] * Ey + P[11] * Ez + P[15];
            Out[i] = {PW_MARKER_NONE, static_cast<float>(Cx), static_cast<float>(Cy), static_cast<float>(Cw),
                      static_cast<float>(Ez)};
        }
        benchmark::ClobberMemory();
    }
    Finish(State, Out);
}
BENCHMARK(BM_MatrixProducts)->Unit(benchmark::kMillisecond);

// One target at a time through pw_marker_place, the whole input checked on each call.
void BM_Place(benchmark::State& State)
{
    const Scene& S = Targets();
    size_t i = 0;
    for (auto Iteration : State) {
        (void)Iteration;
        benchmark::DoNotOptimize(
            pw_marker_place(S.ModelView.data(), S.Projection.data(), S.Targets.data() + 3 * i, &Frame));
        i = (i + 1) % TargetCount;
    }
}
BENCHMARK(BM_Place);

} // namespace
