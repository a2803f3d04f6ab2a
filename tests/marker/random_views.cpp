// Seeded random views for the marker library's tests: random cameras and
// general matrices, targets in front, behind and near the line of sight, both
// shapes, random and unusable insets, with and without a projection.
#include "tests/marker/random_views.h"
#include "tests/marker/seeded_random.h"

#include "views/views.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace marker_test {
namespace {

// `X` rounded to float, as a double. Through a volatile float, because GCC 12
// drops such roundings where it vectorizes the stores: it compiles
// out[0] = (float)a, out[1] = (float)b on doubles to two plain stores, even
// at -O2, and the views would differ from every other compiler's.
double RoundedToFloat(double X)
{
    const volatile float Rounded = static_cast<float>(X);
    return Rounded;
}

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

ViewD MakeViewD(uint64_t Seed, const double Offset[3])
{
    Random R{Seed};
    ViewD V{};
    V.Frame.width = static_cast<float>(R.In(1, 4096));
    V.Frame.height = static_cast<float>(R.In(1, 4096));
    V.Frame.inset_left = Inset(R, V.Frame.width);
    V.Frame.inset_right = Inset(R, V.Frame.width);
    V.Frame.inset_top = Inset(R, V.Frame.height);
    V.Frame.inset_bottom = Inset(R, V.Frame.height);
    V.Frame.shape = R.OneIn(2) ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE;

    // A camera: a random rotation (unit quaternion) and position, or now and
    // then a general matrix.
    Vector3 Eye = {R.In(-50, 50), R.In(-50, 50), R.In(-50, 50)};
    for (int i = 0; i < 3; ++i)
        Eye[i] += Offset[i];
    const bool General = R.OneIn(8);
    Rotation3 Rows{};
    if (General) {
        for (double& E : V.ModelView)
            E = RoundedToFloat(R.In(-10, 10));
    } else {
        std::array<double, 4> Q;
        for (double& E : Q)
            E = R.In(-1, 1);
        Rows = QuaternionRotation(Q);
        const Matrix4D M = ModelView(Rows, Eye);
        std::copy(M.begin(), M.end(), V.ModelView);
    }

    // The target: anywhere around, or placed in eye space (mostly in front,
    // near the view) and carried back to the world through the rotation.
    if (General || R.OneIn(2)) {
        for (double& E : V.Target)
            E = RoundedToFloat(R.In(-100, 100));
    } else {
        // Now and then near the line of sight, but not far out: a double's
        // spacing at 10^5 (1.5e-11) cannot resolve a direction 1e-6 across,
        // nor a distance from the eye of 10^-5 to a millionth.
        const bool Far = Offset[0] != 0 || Offset[1] != 0 || Offset[2] != 0;
        const double Depth = R.OneIn(5) ? R.In(Far ? 0.01 : 0, 50) : -R.In(0.01, 200);
        const double Spread = R.OneIn(10) && !Far ? 1e-6 : 1.5;
        const Vector3 Local = {Depth * R.In(-Spread, Spread), Depth * R.In(-Spread, Spread), Depth};
        const Vector3 World = EyeToWorld(Rows, Eye, Local);
        std::copy(World.begin(), World.end(), V.Target);
    }

    V.HasProjection = !R.OneIn(3);
    if (V.HasProjection) {
        const double Near = R.In(0.01, 1), Far = R.In(10, 1000);
        Matrix4D P;
        if (R.OneIn(8)) { // orthographic: w is 1 everywhere
            const double Half = R.In(1, 100), Squeeze = R.In(0.5, 2);
            P = Orthographic(1 / Half, Squeeze / Half, Near, Far);
        } else {
            // The tangent of half the field of view, from tan 10 to tan 60
            // degrees, drawn as it is: no call to the platform's tan, which
            // need not round as another platform's does.
            const double HalfTan = R.In(0.17632698070846498, 1.7320508075688772), Aspect = R.In(0.25, 4);
            P = PerspectiveOfFocal(1 / HalfTan, Aspect, Near, Far);
        }
        std::copy(P.begin(), P.end(), V.Projection);
    }
    // Now and then an input no marker can come from.
    if (R.OneIn(1000)) {
        const double NaN = std::numeric_limits<double>::quiet_NaN();
        switch (R.Next() % 5) {
        case 0: V.ModelView[R.Next() % 16] = NaN; break;
        case 1: V.Projection[R.Next() % 16] = std::numeric_limits<double>::infinity(), V.HasProjection = true; break;
        case 2: V.Target[R.Next() % 3] = -std::numeric_limits<double>::infinity(); break;
        case 3: V.Frame.width = R.OneIn(2) ? 0.0F : std::numeric_limits<float>::quiet_NaN(); break;
        default: V.Frame.height = -1;
        }
    }
    return V;
}

ViewD MakeLargeWorldView(uint64_t Seed)
{
    // A decade from 1 to 10^5, and a value in it: no call to pow, whose last
    // bit differs between maths libraries.
    constexpr double Decades[] = {1, 10, 100, 1000, 10000};
    Random R{~Seed};
    double Offset[3];
    for (double& E : Offset)
        E = (R.OneIn(2) ? -1 : 1) * Decades[R.Next() % 5] * R.In(1, 10);
    return MakeViewD(Seed, Offset);
}

View MakeView(uint64_t Seed)
{
    const double Here[3] = {0, 0, 0};
    const ViewD D = MakeViewD(Seed, Here);
    View V{};
    for (int i = 0; i < 16; ++i) {
        V.ModelView[i] = static_cast<float>(D.ModelView[i]);
        V.Projection[i] = static_cast<float>(D.Projection[i]);
    }
    for (int i = 0; i < 3; ++i)
        V.Target[i] = static_cast<float>(D.Target[i]);
    V.HasProjection = D.HasProjection;
    V.Frame = D.Frame;
    return V;
}

} // namespace marker_test
