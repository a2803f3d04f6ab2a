// Seeded random views for the marker library's tests: random cameras and
// general matrices, targets in front, behind and near the line of sight, both
// shapes, random and unusable insets, with and without a projection.
#include "tests/marker/random_views.h"
#include "tests/marker/seeded_random.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace marker_test {
namespace {

float Inset(Random& R, float Size)
{
    switch (R.Next() % 8) {
    case 0: return -static_cast<float>(R.In(0, 50));
    case 1: return R.OneIn(2) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    case 2: return static_cast<float>(R.In(0.5, 1.5) * Size); // may meet the opposite inset
    default: return R.OneIn(3) ? 0.0F : static_cast<float>(R.In(0, 0.3 * Size));
    }
}

} // namespace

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

} // namespace marker_test
