// A camera far from the origin, at (50000, 200, -40000), where a float's
// spacing is 0.004 units: targets 1 and 0.15 units ahead, placed from the
// doubles and from their floats, against the long-double model fed the doubles.
#include "tests/marker/model.h"
#include "views/views.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace marker_test;

// The largest and smallest distance on screen from the model's point, pixels.
struct Spread {
    double Least = INFINITY, Most = 0;
    void Add(double Distance) { Least = std::min(Least, Distance), Most = std::max(Most, Distance); }
};

TEST(MarkerLargeWorld, DoublesPlaceOnScreenMarkersWithinAThousandthOfAPixel)
{
    const Vector3 Eye = {50000, 200, -40000};
    const Matrix4D Projection = Perspective(60, 1280.0 / 720, 0.01, 1000);
    const pw_marker_frame Frame = {1280, 720, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    struct Camera {
        const char* Name;
        Vector3 Centre;
    };
    // Level along -z, where the rotation is exact in float and only the
    // translation is rounded; and turned and tilted, where both are.
    for (const Camera& C : {Camera{"level", {50000, 200, -40100}}, Camera{"turned", {50060, 190, -40080}}}) {
        const Matrix4D View = LookAt(Eye, C.Centre, {0, 1, 0});
        Rotation3 Rows;
        for (int Row = 0; Row < 3; ++Row)
            for (int Column = 0; Column < 3; ++Column)
                Rows[Row][Column] = View[4 * Column + Row];
        for (const double Ahead : {1.0, 0.15}) {
            Spread Double, Float;
            // A grid of directions over most of the view, each `Ahead` units from the eye.
            for (const double Across : {-0.8, -0.4, 0.0, 0.4, 0.8})
                for (const double Up : {-0.45, -0.2, 0.0, 0.2, 0.45}) {
                    const double Length = std::sqrt(Across * Across + Up * Up + 1);
                    const Vector3 Target =
                        EyeToWorld(Rows, Eye, {Ahead * Across / Length, Ahead * Up / Length, -Ahead / Length});
                    const Expected E = Model(View.data(), Projection.data(), Target.data(), Frame);
                    ASSERT_EQ(E.State, PW_MARKER_ON_SCREEN);
                    const pw_marker D = pw_marker_place_d(View.data(), Projection.data(), Target.data(), &Frame);
                    ASSERT_EQ(D.state, PW_MARKER_ON_SCREEN);
                    Double.Add(std::hypot(D.x - E.X, D.y - E.Y));
                    const float T[3] = {float(Target[0]), float(Target[1]), float(Target[2])};
                    const pw_marker F = pw_marker_place(ToFloat(View).data(), ToFloat(Projection).data(), T, &Frame);
                    ASSERT_EQ(F.state, PW_MARKER_ON_SCREEN);
                    Float.Add(std::hypot(F.x - E.X, F.y - E.Y));
                }
            std::printf("large world, %s, %.2f units ahead: double %.1e to %.1e px off, float %.2f to %.2f px\n",
                        C.Name, Ahead, Double.Least, Double.Most, Float.Least, Float.Most);
            EXPECT_LE(Double.Most, 1e-3);
            // The scene is one float input cannot resolve: the double entry points are needed.
            EXPECT_GT(Float.Most, 0.1);
        }
    }
}

} // namespace
