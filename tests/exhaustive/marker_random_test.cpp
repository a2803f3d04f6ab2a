// A seeded random run of the marker library against the independent model:
// random cameras and general matrices, targets in front, behind and near the
// line of sight, both shapes, random and unusable insets, with and without a
// perspective or orthographic projection. The same state, positions within a
// thousandth of a pixel, and the border's properties, case by case.
#include "tests/marker/model.h"
#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace marker_test;

// splitmix64: each case seeds its own, so a case is the same on any number of threads.
struct Random {
    uint64_t State;
    uint64_t Next()
    {
        uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
        return Z ^ (Z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double In(double Low, double High) { return Low + (High - Low) * Unit(); }
    bool OneIn(unsigned N) { return Next() % N == 0; }
};

struct View {
    float ModelView[16], Projection[16], Target[3];
    bool HasProjection;
    pw_marker_frame Frame;
};

float Inset(Random& R, float Size)
{
    switch (R.Next() % 8) {
    case 0: return -static_cast<float>(R.In(0, 50));
    case 1: return R.OneIn(2) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    case 2: return static_cast<float>(R.In(0.5, 1.5) * Size); // may meet the opposite inset
    default: return R.OneIn(3) ? 0.0F : static_cast<float>(R.In(0, 0.3 * Size));
    }
}

View MakeView(uint64_t Seed)
{
    Random R{Seed};
    View V{};
    V.Frame.width = static_cast<float>(R.In(1, 4096));
    V.Frame.height = static_cast<float>(R.In(1, 4096));
    V.Frame.inset_left = Inset(R, V.Frame.width);
    V.Frame.inset_right = Inset(R, V.Frame.width);
    V.Frame.inset_top = Inset(R, V.Frame.height);
    V.Frame.inset_bottom = Inset(R, V.Frame.height);
    V.Frame.shape = R.OneIn(2) ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE;

    // A camera: a random rotation (unit quaternion) and position, or now and
    // then a general matrix.
    double Eye[3] = {R.In(-50, 50), R.In(-50, 50), R.In(-50, 50)};
    const bool General = R.OneIn(8);
    double Rot[9];
    if (General) {
        for (float& E : V.ModelView)
            E = static_cast<float>(R.In(-10, 10));
    } else {
        double Q[4], Norm = 0;
        for (double& E : Q) {
            E = R.In(-1, 1);
            Norm += E * E;
        }
        Norm = std::sqrt(Norm);
        const double W = Q[0] / Norm, X = Q[1] / Norm, Y = Q[2] / Norm, Z = Q[3] / Norm;
        const double M[9] = {1 - 2 * (Y * Y + Z * Z), 2 * (X * Y + Z * W),     2 * (X * Z - Y * W),
                             2 * (X * Y - Z * W),     1 - 2 * (X * X + Z * Z), 2 * (Y * Z + X * W),
                             2 * (X * Z + Y * W),     2 * (Y * Z - X * W),     1 - 2 * (X * X + Y * Y)};
        for (int i = 0; i < 9; ++i)
            Rot[i] = M[i]; // column-major: column j at 3j
        for (int Column = 0; Column < 3; ++Column)
            for (int Row = 0; Row < 3; ++Row)
                V.ModelView[4 * Column + Row] = static_cast<float>(Rot[3 * Column + Row]);
        for (int Row = 0; Row < 3; ++Row)
            V.ModelView[12 + Row] =
                static_cast<float>(-(Rot[Row] * Eye[0] + Rot[3 + Row] * Eye[1] + Rot[6 + Row] * Eye[2]));
        V.ModelView[15] = 1;
    }

    // The target: anywhere around, or placed in eye space (mostly in front,
    // near the view) and carried back to the world through the rotation.
    if (General || R.OneIn(2)) {
        for (float& E : V.Target)
            E = static_cast<float>(R.In(-100, 100));
    } else {
        const double Depth = R.OneIn(5) ? R.In(0, 50) : -R.In(0.01, 200);
        const double Spread = R.OneIn(10) ? 1e-6 : 1.5;
        const double Local[3] = {Depth * R.In(-Spread, Spread), Depth * R.In(-Spread, Spread), Depth};
        for (size_t i = 0; i < 3; ++i) // world = eye position + R^T local
            V.Target[i] = static_cast<float>(Eye[i] + Rot[3 * i] * Local[0] + Rot[3 * i + 1] * Local[1] +
                                             Rot[3 * i + 2] * Local[2]);
    }

    V.HasProjection = !R.OneIn(3);
    if (V.HasProjection) {
        const double Near = R.In(0.01, 1), Far = R.In(10, 1000);
        float* P = V.Projection;
        if (R.OneIn(8)) { // orthographic: w is 1 everywhere
            const double Half = R.In(1, 100);
            P[0] = static_cast<float>(1 / Half), P[5] = static_cast<float>(R.In(0.5, 2) / Half);
            P[10] = static_cast<float>(-2 / (Far - Near)), P[14] = static_cast<float>(-(Far + Near) / (Far - Near));
            P[15] = 1;
        } else {
            const double F = 1 / std::tan(R.In(10, 60) * 3.14159265358979323846 / 180);
            P[0] = static_cast<float>(F / R.In(0.25, 4)), P[5] = static_cast<float>(F);
            P[10] = static_cast<float>((Far + Near) / (Near - Far)), P[11] = -1;
            P[14] = static_cast<float>(2 * Far * Near / (Near - Far));
        }
    }
    // Now and then an input no marker can come from.
    if (R.OneIn(1000)) {
        const float NaN = std::numeric_limits<float>::quiet_NaN();
        switch (R.Next() % 5) {
        case 0: V.ModelView[R.Next() % 16] = NaN; break;
        case 1: V.Projection[R.Next() % 16] = std::numeric_limits<float>::infinity(), V.HasProjection = true; break;
        case 2: V.Target[R.Next() % 3] = -std::numeric_limits<float>::infinity(); break;
        case 3: V.Frame.width = R.OneIn(2) ? 0.0F : NaN; break;
        default: V.Frame.height = -1;
        }
    }
    return V;
}

// Empty if the library's marker for `V` agrees with the model.
std::string Fault(const View& V)
{
    const float* Projection = V.HasProjection ? V.Projection : nullptr;
    const pw_marker M = pw_marker_place(V.ModelView, Projection, V.Target, &V.Frame);
    const Expected E = Model(V.ModelView, Projection, V.Target, V.Frame);
    if (M.state != E.State)
        return "state " + std::to_string(M.state) + ", the model's " + std::to_string(E.State);
    if (M.state == PW_MARKER_NONE)
        return M.x == 0 && M.y == 0 && M.angle == 0 && M.distance == 0 ? "" : "NONE with fields set";
    if (std::fabs(M.x - E.X) > 1e-3 || std::fabs(M.y - E.Y) > 1e-3)
        return "at (" + std::to_string(M.x) + ", " + std::to_string(M.y) + "), the model's (" + std::to_string(E.X) +
            ", " + std::to_string(E.Y) + ")";
    if (std::fabs(M.distance - E.Distance) > 1e-6 * E.Distance)
        return "distance " + std::to_string(M.distance) + ", the model's " + std::to_string(E.Distance);
    const double Turn = std::remainder(M.angle - E.Angle, 2 * 3.14159265358979323846);
    if (std::fabs(Turn) > 1e-5)
        return "angle " + std::to_string(M.angle) + ", the model's " + std::to_string(E.Angle);
    return BorderFault(M, V.Frame, E.Dx, E.Dy);
}

TEST(MarkerRandom, AgreesWithTheModel)
{
    const char* Asked = std::getenv("PATHWICK_MARKER_CASES");
    const uint64_t Total = Asked ? std::strtoull(Asked, nullptr, 10) : 100'000'000ULL;
    constexpr uint64_t Seed = 20261222;
    const unsigned Threads = std::max(1U, std::thread::hardware_concurrency());
    std::atomic<uint64_t> Failed{0}, States[4] = {};
    std::mutex Lock;
    std::vector<std::string> Examples;
    std::vector<std::thread> Workers;
    for (unsigned T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            uint64_t MyFailed = 0, MyStates[4] = {};
            for (uint64_t i = T; i < Total; i += Threads) {
                const View V = MakeView(Seed * 0x100000001B3ULL + i);
                const std::string Why = Fault(V);
                ++MyStates[Model(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, V.Frame).State];
                if (!Why.empty() && MyFailed++ < 3) {
                    std::lock_guard<std::mutex> Hold(Lock);
                    Examples.push_back("case " + std::to_string(i) + ": " + Why);
                }
            }
            Failed += MyFailed;
            for (int s = 0; s < 4; ++s)
                States[s] += MyStates[s];
        });
    for (std::thread& W : Workers)
        W.join();
    std::printf("marker cases: %llu on %u threads (none %llu, on screen %llu, off screen %llu, behind %llu), "
                "failed: %llu\n",
                static_cast<unsigned long long>(Total), Threads, static_cast<unsigned long long>(States[0].load()),
                static_cast<unsigned long long>(States[1].load()), static_cast<unsigned long long>(States[2].load()),
                static_cast<unsigned long long>(States[3].load()), static_cast<unsigned long long>(Failed.load()));
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed.load(), 0U);
}

} // namespace
