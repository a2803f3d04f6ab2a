// The recipes for matrices from other graphics APIs and row-major code: each
// API's own matrices for the same camera and scene, converted as the README
// says, give every marker the bits of OpenGL's matrices; unconverted, they go
// wrong in the ways the recipes are there to prevent.
#include "tests/marker/properties.h"
#include "views/views.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace marker_test;

// The recipes, as a program applies them to the matrices it is handed.

// A clip space with y down (Vulkan): negate the projection's second row.
Matrix4D FromYDown(Matrix4D P)
{
    for (int Column = 0; Column < 4; ++Column)
        P[4 * Column + 1] = -P[4 * Column + 1];
    return P;
}

// A left-handed view, looking down +z (Direct3D): negate the view's third row...
Matrix4D FromLeftHandedView(Matrix4D V)
{
    for (int Column = 0; Column < 4; ++Column)
        V[4 * Column + 2] = -V[4 * Column + 2];
    return V;
}

// ...and the projection's third column, which takes the eye's z.
Matrix4D FromLeftHandedProjection(Matrix4D P)
{
    for (int Row = 0; Row < 4; ++Row)
        P[8 + Row] = -P[8 + Row];
    return P;
}

// A left-handed world is this one with z mirrored.
Vector3 Mirrored(const Vector3& V) { return {V[0], V[1], -V[2]}; }

struct Camera {
    const char* Name;
    Vector3 Eye, Centre, Up;
    double FovY, Near, Far;
};

const Camera Cameras[] = {
    {"looking down and left", {3, 2, 10}, {0, 0.5, 0}, {0, 1, 0}, 60, 0.1, 100},
    {"rolled, up leaning towards z", {-7, 4, -2}, {1, 1, -9}, {0.3, 1, 0.4}, 75, 0.5, 400},
};

constexpr pw_marker_frame Frame = {800, 600, 20, 40, 20, 20, PW_MARKER_RECTANGLE};
constexpr double Aspect = 800.0 / 600;

// Targets all around both cameras: on screen, off screen on every side, behind.
std::vector<Vector3> Targets()
{
    std::vector<Vector3> Out;
    for (const double X : {-30.0, -4.0, 0.25, 1.5, 25.0})
        for (const double Y : {-10.0, 0.5, 6.0})
            for (const double Z : {-20.0, -1.0, 5.0, 18.0})
                Out.push_back({X, Y, Z});
    return Out;
}

pw_marker Place(const Matrix4D& View, const Matrix4D& Projection, const Vector3& Target,
                const pw_marker_frame& On = Frame)
{
    return pw_marker_place_d(View.data(), Projection.data(), Target.data(), &On);
}

pw_marker PlaceFloat(const Matrix4D& View, const Matrix4D& Projection, const Vector3& Target)
{
    const float T[3] = {static_cast<float>(Target[0]), static_cast<float>(Target[1]), static_cast<float>(Target[2])};
    return pw_marker_place(ToFloat(View).data(), ToFloat(Projection).data(), T, &Frame);
}

struct Recipe {
    std::string Name;
    Matrix4D View, Projection; // built the API's way, then converted by the recipe
    bool LeftHanded;           // the scene's z mirrored, as that API's world has it
};

std::vector<Recipe> Recipes(const Camera& C)
{
    const Matrix4D View = LookAt(C.Eye, C.Centre, C.Up);
    const Matrix4D ViewLH = LookAtLH(Mirrored(C.Eye), Mirrored(C.Centre), Mirrored(C.Up));
    const double F = C.FovY, N = C.Near, Far = C.Far;
    return {
        {"Vulkan: clip y down", View, FromYDown(VulkanPerspective(F, Aspect, N, Far)), false},
        {"Vulkan with reversed z", View, FromYDown(VulkanPerspective(F, Aspect, Far, N)), false},
        {"WebGPU: clip z from 0 to 1, nothing to convert", View, ZeroToOnePerspective(F, Aspect, N, Far), false},
        {"reversed z, nothing to convert", View, ZeroToOnePerspective(F, Aspect, Far, N), false},
        {"Direct3D: left-handed, row vectors stored row-major", FromLeftHandedView(ViewLH),
         FromLeftHandedProjection(PerspectiveFovLH(F, Aspect, N, Far)), true},
        {"Direct3D with reversed z", FromLeftHandedView(ViewLH),
         FromLeftHandedProjection(PerspectiveFovLH(F, Aspect, Far, N)), true},
        {"Direct3D, orthographic", FromLeftHandedView(ViewLH),
         FromLeftHandedProjection(OrthographicLH(0.1, 0.15, N, Far)), true},
        // The mixed forms, stored transposed, go in transposed back.
        {"column vectors stored row-major", Transposed(Transposed(View)),
         Transposed(Transposed(Perspective(F, Aspect, N, Far))), false},
        {"row vectors stored column-major", FromLeftHandedView(Transposed(Transposed(ViewLH))),
         FromLeftHandedProjection(Transposed(Transposed(PerspectiveFovLH(F, Aspect, N, Far)))), true},
    };
}

// OpenGL's matrices for the recipe's camera: the perspective, or the orthographic projection of the same scales.
Matrix4D OpenGLProjection(const Camera& C, const std::string& Recipe)
{
    return Recipe.find("orthographic") != std::string::npos ? Orthographic(0.1, 0.15, C.Near, C.Far)
                                                            : Perspective(C.FovY, Aspect, C.Near, C.Far);
}

TEST(MarkerRecipes, ConvertedMatricesGiveOpenGLsBits)
{
    for (const Camera& C : Cameras) {
        const Matrix4D View = LookAt(C.Eye, C.Centre, C.Up);
        for (const Recipe& R : Recipes(C)) {
            SCOPED_TRACE(std::string(C.Name) + ", " + R.Name);
            const Matrix4D Projection = OpenGLProjection(C, R.Name);
            // What the library reads is equal: the view's first three rows (the
            // column that takes z negated where the world is mirrored) and the
            // projection's rows for clip x, y and w. Clip z (the third row) is
            // where the depth ranges differ; the library never reads it.
            for (int i = 0; i < 16; ++i) {
                if (i % 4 != 3) {
                    EXPECT_EQ(R.LeftHanded && i / 4 == 2 ? -R.View[i] : R.View[i], View[i]) << "view entry " << i;
                }
                if (i % 4 != 2) {
                    EXPECT_EQ(R.Projection[i], Projection[i]) << "projection entry " << i;
                }
            }
            bool Seen[4] = {};
            for (const Vector3& Target : Targets()) {
                const Vector3 There = R.LeftHanded ? Mirrored(Target) : Target;
                for (const pw_marker_shape Shape : {PW_MARKER_RECTANGLE, PW_MARKER_ELLIPSE}) {
                    pw_marker_frame On = Frame;
                    On.shape = Shape;
                    const pw_marker Expected = Place(View, Projection, Target, On);
                    Seen[Expected.state] = true;
                    EXPECT_TRUE(SameBits(Place(R.View, R.Projection, There, On), Expected))
                        << "target (" << Target[0] << ", " << Target[1] << ", " << Target[2] << ")";
                }
                EXPECT_TRUE(SameBits(PlaceFloat(R.View, R.Projection, There), PlaceFloat(View, Projection, Target)))
                    << "in float, target (" << Target[0] << ", " << Target[1] << ", " << Target[2] << ")";
            }
            // The scene holds every state a projection gives.
            EXPECT_TRUE(Seen[PW_MARKER_ON_SCREEN] && Seen[PW_MARKER_OFF_SCREEN]);
            EXPECT_TRUE(Seen[PW_MARKER_BEHIND] || R.Name.find("orthographic") != std::string::npos);
        }
    }
}

// Without its recipe, each kind of matrix goes wrong with no warning.
TEST(MarkerRecipes, UnconvertedMatricesGoWrong)
{
    const Camera& C = Cameras[0];
    const Matrix4D View = LookAt(C.Eye, C.Centre, C.Up), Projection = Perspective(C.FovY, Aspect, C.Near, C.Far);
    const Matrix4D Vulkan = VulkanPerspective(C.FovY, Aspect, C.Near, C.Far);
    const Matrix4D ViewLH = LookAtLH(Mirrored(C.Eye), Mirrored(C.Centre), Mirrored(C.Up));
    const Matrix4D ProjectionLH = PerspectiveFovLH(C.FovY, Aspect, C.Near, C.Far);
    constexpr pw_marker_frame Plain = {800, 600, 0, 0, 0, 0, PW_MARKER_RECTANGLE}; // symmetric about its middle
    for (const Vector3& Target : Targets()) {
        SCOPED_TRACE("target (" + std::to_string(Target[0]) + ", " + std::to_string(Target[1]) + ", " +
                     std::to_string(Target[2]) + ")");
        const pw_marker Right = Place(View, Projection, Target);
        // A y-down projection as it is mirrors the picture top to bottom.
        const pw_marker Seen = Place(View, Projection, Target, Plain);
        if (Seen.state == PW_MARKER_ON_SCREEN) {
            const pw_marker Mirror = Place(View, Vulkan, Target, Plain);
            EXPECT_EQ(Mirror.state, PW_MARKER_ON_SCREEN);
            EXPECT_NEAR(Mirror.x, Seen.x, 1e-3);
            EXPECT_NEAR(Mirror.y, Plain.height - Seen.y, 1e-3);
        }
        // A left-handed camera as it is takes everything in front for behind, and everything behind for in front.
        const pw_marker Handed = Place(ViewLH, ProjectionLH, Mirrored(Target));
        EXPECT_EQ(Handed.state, Right.state == PW_MARKER_BEHIND ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND);
    }
    // Mixed storage untransposed: a camera turned a quarter to the right (looking along +x) and a target ahead
    // on its right. Read the other way round, the rotation turns the other way and the target ends up on the left.
    const Matrix4D Turned = LookAt({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const Vector3 AheadRight = {10, 0, 3};
    const pw_marker Right = Place(Turned, Projection, AheadRight);
    const pw_marker Wrong = Place(Transposed(Turned), Transposed(Projection), AheadRight);
    ASSERT_EQ(Right.state, PW_MARKER_ON_SCREEN);
    EXPECT_GT(Right.x, Frame.width / 2);
    EXPECT_LT(Wrong.x, Frame.width / 2);
}

} // namespace
