// What pw_marker_spread costs: 10^2, 10^4 and 10^6 border markers in clusters
// round a 1920 by 1080 frame, on the rectangle and the ellipse, crowded so
// that most of them move (all fit) or half are hidden, against sorting their
// places alone, the floor no spread can go below (on the ellipse, a key in
// the same order as the places: the angle of the point scaled to the unit
// circle); and pw_marker_spread_within, crowded and roomy, with obstacles.
// Each iteration starts from a fresh copy of the markers (the floor from a
// fresh copy of the places).
#include "pathwick/marker.h"
#include "views/views.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

struct Crowd {
    pw_marker_frame Frame;
    std::vector<pw_marker> Markers;
    std::vector<double> Places;
    double Length; // of the rectangle, or the ellipse's to 1e-4 (Ramanujan's)
};

// The place of a marker on the rectangle's border: its arc length clockwise
// from the top-left corner. On the ellipse, a key in the same order.
double Place(const pw_marker_frame& F, const pw_marker& M)
{
    const double Left = F.inset_left, Top = F.inset_top, Right = F.width - F.inset_right;
    const double Bottom = F.height - F.inset_bottom, W = Right - Left, H = Bottom - Top;
    if (F.shape == PW_MARKER_ELLIPSE) {
        const double Angle = std::atan2((M.y - (Top + Bottom) / 2) / H, (M.x - (Left + Right) / 2) / W);
        return Angle < -0.75 * M_PI ? Angle + 2 * M_PI : Angle;
    }
    if (M.y == Top && M.x < Right)
        return M.x - Left;
    if (M.x == Right && M.y < Bottom)
        return W + (M.y - Top);
    if (M.y == Bottom && M.x > Left)
        return W + H + (Right - M.x);
    return 2 * W + H + (Bottom - M.y);
}

// `Count` border markers in 40 clusters of directions, a third of them behind.
const Crowd& Markers(size_t Count, pw_marker_shape Shape)
{
    static std::map<std::pair<size_t, int>, Crowd> Made;
    Crowd& C = Made[{Count, static_cast<int>(Shape)}];
    if (!C.Markers.empty())
        return C;
    C.Frame = {1920, 1080, 40, 40, 40, 40, Shape};
    std::mt19937_64 Random(23);
    double Centre[40], Width[40];
    for (int c = 0; c < 40; ++c)
        Centre[c] = Uniform(Random, -M_PI, M_PI), Width[c] = Uniform(Random, 0, 0.2);
    std::vector<float> Targets;
    for (size_t i = 0; i < Count; ++i) {
        const size_t c = Random() % 40;
        const double Angle = Centre[c] + Width[c] * Uniform(Random, -0.5, 0.5);
        Targets.insert(Targets.end(),
                       {static_cast<float>(100 * std::cos(Angle)), static_cast<float>(-100 * std::sin(Angle)),
                        static_cast<float>(Uniform(Random, -50, 50))});
    }
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    C.Markers.resize(Count);
    pw_marker_place_many(Identity, nullptr, Targets.data(), Count, &C.Frame, C.Markers.data());
    for (const pw_marker& M : C.Markers)
        C.Places.push_back(Place(C.Frame, M));
    const double A = 920, B = 500, H = (A - B) * (A - B) / ((A + B) * (A + B));
    C.Length = Shape == PW_MARKER_ELLIPSE ? M_PI * (A + B) * (1 + 3 * H / (10 + std::sqrt(4 - 3 * H))) : 4 * (A + B);
    return C;
}

void Finish(benchmark::State& State, size_t Count)
{
    State.counters["per_marker"] = benchmark::Counter(
        static_cast<double>(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Crowding: the gap as a share of the border's length per marker (below 1 all fit).
void BM_Spread(benchmark::State& State, pw_marker_shape Shape, double Crowding)
{
    const size_t Count = static_cast<size_t>(State.range(0));
    const Crowd& C = Markers(Count, Shape);
    const float Gap = static_cast<float>(Crowding * C.Length / static_cast<double>(Count));
    std::vector<pw_marker> Out(Count);
    std::vector<size_t> ShownAs(Count);
    std::vector<unsigned char> Work(pw_marker_spread_work_size(Count));
    for (auto Iteration : State) {
        (void)Iteration;
        std::memcpy(Out.data(), C.Markers.data(), Count * sizeof(pw_marker));
        pw_marker_spread(&C.Frame, Gap, Out.data(), Count, nullptr, ShownAs.data(), Work.data(), Work.size());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(Out.data());
    Finish(State, Count);
}

// pw_marker_spread_within as a HUD calls it, on the same markers, with one in
// `DotEvery` (unless 0) turned into a dot on screen half a gap inside the
// border (an obstacle), clear of them and within `MaxMoveGaps` gaps of their
// places.
void BM_SpreadWithin(benchmark::State& State, pw_marker_shape Shape, double Crowding, double MaxMoveGaps,
                     size_t DotEvery)
{
    const size_t Count = static_cast<size_t>(State.range(0));
    const Crowd& C = Markers(Count, Shape);
    const float Gap = static_cast<float>(Crowding * C.Length / static_cast<double>(Count));
    const float MaxMove = static_cast<float>(MaxMoveGaps * Gap);
    std::vector<pw_marker> In = C.Markers, Out(Count);
    const double Cx = C.Frame.width / 2.0, Cy = C.Frame.height / 2.0;
    for (size_t i = 0; DotEvery && i < Count; i += DotEvery) {
        pw_marker& M = In[i];
        const double Dx = Cx - M.x, Dy = Cy - M.y, Length = std::hypot(Dx, Dy);
        M.x = static_cast<float>(M.x + 0.5 * Gap * Dx / Length);
        M.y = static_cast<float>(M.y + 0.5 * Gap * Dy / Length);
        M.state = PW_MARKER_ON_SCREEN;
    }
    std::vector<size_t> ShownAs(Count);
    std::vector<unsigned char> Work(pw_marker_spread_within_work_size(Count));
    for (auto Iteration : State) {
        (void)Iteration;
        std::memcpy(Out.data(), In.data(), Count * sizeof(pw_marker));
        if (!pw_marker_spread_within(&C.Frame, Gap, MaxMove, PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN, Out.data(), Count,
                                     nullptr, ShownAs.data(), Work.data(), Work.size())) {
            State.SkipWithError("pw_marker_spread_within refused the markers");
            break;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(Out.data());
    Finish(State, Count);
}

// The floor: the same markers' places, sorted.
void BM_SortPlaces(benchmark::State& State, pw_marker_shape Shape)
{
    const size_t Count = static_cast<size_t>(State.range(0));
    const Crowd& C = Markers(Count, Shape);
    std::vector<double> Places(Count);
    for (auto Iteration : State) {
        (void)Iteration;
        std::memcpy(Places.data(), C.Places.data(), Count * sizeof(double));
        std::sort(Places.begin(), Places.end());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(Places.data());
    Finish(State, Count);
}

void Sizes(benchmark::internal::Benchmark* B) { B->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond); }

BENCHMARK_CAPTURE(BM_SortPlaces, rectangle, PW_MARKER_RECTANGLE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Spread, rectangle_all_fit, PW_MARKER_RECTANGLE, 0.5)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Spread, rectangle_half_hidden, PW_MARKER_RECTANGLE, 2.0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SortPlaces, ellipse, PW_MARKER_ELLIPSE)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Spread, ellipse_all_fit, PW_MARKER_ELLIPSE, 0.5)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Spread, ellipse_half_hidden, PW_MARKER_ELLIPSE, 2.0)->Apply(Sizes);
// Within two gaps of their places, crowded (twice as many as the border holds) and roomy (room for twice as
// many), with a dot by the border for one marker in ten and with none.
BENCHMARK_CAPTURE(BM_SpreadWithin, rectangle_crowded, PW_MARKER_RECTANGLE, 2.0, 2.0, 10)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, rectangle_roomy, PW_MARKER_RECTANGLE, 0.5, 2.0, 10)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, ellipse_crowded, PW_MARKER_ELLIPSE, 2.0, 2.0, 10)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, ellipse_roomy, PW_MARKER_ELLIPSE, 0.5, 2.0, 10)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, rectangle_crowded_no_dots, PW_MARKER_RECTANGLE, 2.0, 2.0, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, rectangle_roomy_no_dots, PW_MARKER_RECTANGLE, 0.5, 2.0, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, ellipse_crowded_no_dots, PW_MARKER_ELLIPSE, 2.0, 2.0, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SpreadWithin, ellipse_roomy_no_dots, PW_MARKER_ELLIPSE, 0.5, 2.0, 0)->Apply(Sizes);

} // namespace
