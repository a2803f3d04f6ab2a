// The recipes for matrices from other graphics APIs and row-major code: each
// API's own matrices for the same camera and scene, converted as the README
// says, give every marker the bits of OpenGL's matrices; unconverted, they go
// wrong in the ways the recipes are there to prevent.
#include "tests/marker/properties.h"
#include "views/views.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// Unreal Engine, modelled from its documented conventions. FMatrix holds row vectors (v * M) in M[Row][Column];
// the world is left-handed, X forward, Y right, Z up; an FRotator's angles are degrees.
struct FMatrix {
    double M[4][4];
};
struct FVector {
    double X, Y, Z;
};
struct FRotator {
    double Pitch, Yaw, Roll;
};

// Unreal: FMatrix's M[Row][Column] is OpenGL's flat index 4 * Row + Column (row vectors stored row-major).
// Its view space is x right, y up, z forward, left-handed: negate the view's M[0][2] to M[3][2] and the
// projection's M[2][0] to M[2][3], as for Direct3D.
void FromUnreal(const FMatrix& View, const FMatrix& Projection, double ModelView[16], double GLProjection[16])
{
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column) {
            ModelView[4 * Row + Column] = View.M[Row][Column];
            GLProjection[4 * Row + Column] = Projection.M[Row][Column];
        }
    for (int i = 0; i < 4; ++i) {
        ModelView[4 * i + 2] = -ModelView[4 * i + 2];
        GLProjection[8 + i] = -GLProjection[8 + i];
    }
}

// A's transform and then B's, for row vectors: A * B.
FMatrix Multiply(const FMatrix& A, const FMatrix& B)
{
    FMatrix Out{};
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column)
            for (int k = 0; k < 4; ++k)
                Out.M[Row][Column] += A.M[Row][k] * B.M[k][Column];
    return Out;
}

FMatrix TranslationMatrix(const FVector& Delta)
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {Delta.X, Delta.Y, Delta.Z, 1}}};
}

double Radians(double Degrees) { return Degrees * 3.14159265358979323846 / 180; }

// The rotation's rows are the turned X, Y and Z axes: a yaw about Z (positive turns X towards Y, clockwise seen
// from above), then a pitch about the new Y (positive lifts the nose), then a roll about the new X (positive
// clockwise seen along it, the up axis leaning towards the right one). FInverseRotationMatrix is its transpose.
FMatrix InverseRotationMatrix(const FRotator& R)
{
    const double SP = std::sin(Radians(R.Pitch)), CP = std::cos(Radians(R.Pitch));
    const double SY = std::sin(Radians(R.Yaw)), CY = std::cos(Radians(R.Yaw));
    const double SR = std::sin(Radians(R.Roll)), CR = std::cos(Radians(R.Roll));
    const Vector3 Forward = {CP * CY, CP * SY, SP};
    const Vector3 LevelRight = {-SY, CY, 0}, PitchedUp = {-SP * CY, -SP * SY, CP};
    Vector3 Right, Up;
    for (int i = 0; i < 3; ++i) {
        Right[i] = CR * LevelRight[i] - SR * PitchedUp[i];
        Up[i] = CR * PitchedUp[i] + SR * LevelRight[i];
    }
    FMatrix Out{};
    for (int i = 0; i < 3; ++i) {
        Out.M[i][0] = Forward[i];
        Out.M[i][1] = Right[i];
        Out.M[i][2] = Up[i];
    }
    Out.M[3][3] = 1;
    return Out;
}

// FViewMatrices' view: to the camera's location, into its axes, and then the swap of (X, Y, Z) to view space's
// (Y, Z, X): x right, y up, z forward.
FMatrix UnrealViewMatrix(const FVector& Location, const FRotator& Rotation)
{
    const FMatrix Swap = {{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    return Multiply(
        Multiply(TranslationMatrix({-Location.X, -Location.Y, -Location.Z}), InverseRotationMatrix(Rotation)), Swap);
}

// FReversedZPerspectiveMatrix(HalfFOV, Width, Height, MinZ, MaxZ): HalfFOV is half the horizontal field of view;
// clip z runs from 1 at MinZ to 0 at MaxZ, or at infinity when MaxZ equals MinZ; w is view z.
FMatrix ReversedZPerspectiveMatrix(double HalfFOV, double Width, double Height, double MinZ, double MaxZ)
{
    const double Scale = 1 / std::tan(HalfFOV);
    const double ZScale = MinZ == MaxZ ? 0 : MinZ / (MinZ - MaxZ), ZOffset = MinZ == MaxZ ? MinZ : -MaxZ * ZScale;
    return {{{Scale, 0, 0, 0}, {0, Scale * Width / Height, 0, 0}, {0, 0, ZScale, 1}, {0, 0, ZOffset, 0}}};
}

std::array<double, 4> TransformPosition(const FVector& P, const FMatrix& M)
{
    std::array<double, 4> Out{};
    for (int Column = 0; Column < 4; ++Column)
        Out[Column] = P.X * M.M[0][Column] + P.Y * M.M[1][Column] + P.Z * M.M[2][Column] + M.M[3][Column];
    return Out;
}

// FSceneView::ProjectWorldToScreen on a view rectangle at the origin: false for a target with w <= 0.
bool ProjectWorldToScreen(const FVector& World, const FMatrix& ViewProjection, double Width, double Height,
                          double& ScreenX, double& ScreenY)
{
    const std::array<double, 4> Clip = TransformPosition(World, ViewProjection);
    if (Clip[3] <= 0)
        return false;
    ScreenX = (Clip[0] / Clip[3] + 1) / 2 * Width;
    ScreenY = (1 - Clip[1] / Clip[3]) / 2 * Height;
    return true;
}

struct UnrealCamera {
    const char* Name;
    FVector Location;
    FRotator Rotation;
    double FOV;        // degrees, horizontal, as FMinimalViewInfo's
    double MinZ, MaxZ; // MaxZ equal to MinZ: the far plane at infinity, Unreal's default
};

const UnrealCamera UnrealCameras[] = {
    {"level, turned right", {0, 0, 170}, {0, 30, 0}, 90, 10, 10},
    {"looking down, turned back left, rolled right", {-500, 1200, 300}, {-25, -120, 15}, 70, 10, 10},
    {"looking up, rolled left, a far plane", {2000, -800, -50}, {40, 200, -30}, 100, 5, 50000},
};

// Unreal's own matrices, converted as the guide prints it, put each marker where ProjectWorldToScreen puts its
// target, and every other on the side to turn towards.
TEST(MarkerRecipes, UnrealMatricesGiveProjectWorldToScreensPoints)
{
    for (const UnrealCamera& C : UnrealCameras) {
        SCOPED_TRACE(C.Name);
        const FMatrix View = UnrealViewMatrix(C.Location, C.Rotation);
        const FMatrix Projection =
            ReversedZPerspectiveMatrix(Radians(C.FOV) / 2, Frame.width, Frame.height, C.MinZ, C.MaxZ);
        const FMatrix ViewProjection = Multiply(View, Projection);
        Matrix4D ModelView, GLProjection;
        FromUnreal(View, Projection, ModelView.data(), GLProjection.data());
        Matrix4D ViewAsItIs, ProjectionAsItIs;
        for (int i = 0; i < 16; ++i) {
            ViewAsItIs[i] = View.M[i / 4][i % 4];
            ProjectionAsItIs[i] = Projection.M[i / 4][i % 4];
        }
        bool Seen[4] = {};
        for (const double X : {-3000.0, -400.0, 60.0, 700.0, 2800.0})
            for (const double Y : {-2500.0, -150.0, 500.0, 3200.0})
                for (const double Z : {-1800.0, 20.0, 900.0}) {
                    const FVector World = {C.Location.X + X, C.Location.Y + Y, C.Location.Z + Z};
                    const Vector3 Target = {World.X, World.Y, World.Z};
                    SCOPED_TRACE("target (" + std::to_string(World.X) + ", " + std::to_string(World.Y) + ", " +
                                 std::to_string(World.Z) + ")");
                    double ScreenX = 0, ScreenY = 0;
                    const bool InFront =
                        ProjectWorldToScreen(World, ViewProjection, Frame.width, Frame.height, ScreenX, ScreenY);
                    const std::array<double, 4> Clip = TransformPosition(World, ViewProjection);
                    for (const pw_marker_shape Shape : {PW_MARKER_RECTANGLE, PW_MARKER_ELLIPSE}) {
                        pw_marker_frame On = Frame;
                        On.shape = Shape;
                        const InnerArea Area = AreaOf(On);
                        const pw_marker Marker = Place(ModelView, GLProjection, Target, On);
                        Seen[Marker.state] = true;
                        const double Ex = (ScreenX - Area.CentreX) / Area.HalfWidth;
                        const double Ey = (ScreenY - Area.CentreY) / Area.HalfHeight;
                        const bool Inside =
                            Area.Ellipse ? Ex * Ex + Ey * Ey <= 1 : std::fmax(std::fabs(Ex), std::fabs(Ey)) <= 1;
                        if (InFront && Inside) {
                            EXPECT_EQ(Marker.state, PW_MARKER_ON_SCREEN);
                            EXPECT_NEAR(Marker.x, ScreenX, 1e-3);
                            EXPECT_NEAR(Marker.y, ScreenY, 1e-3);
                            continue;
                        }
                        // Off screen the marker points from the inner centre at the projected point; behind,
                        // where the divide would mirror it, along clip x and y undivided.
                        EXPECT_EQ(Marker.state, InFront ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND);
                        const double Dx = InFront ? ScreenX - Area.CentreX : Clip[0] * Frame.width / 2;
                        const double Dy = InFront ? ScreenY - Area.CentreY : -Clip[1] * Frame.height / 2;
                        EXPECT_EQ(BorderFault(Marker, On, Dx, Dy), "");
                    }
                    // Left-handed as it comes, every target in front would be taken for one behind, and the
                    // other way round.
                    const pw_marker Handed = Place(ViewAsItIs, ProjectionAsItIs, Target);
                    EXPECT_EQ(Handed.state, InFront ? PW_MARKER_BEHIND : PW_MARKER_OFF_SCREEN);
                }
        EXPECT_TRUE(Seen[PW_MARKER_ON_SCREEN] && Seen[PW_MARKER_OFF_SCREEN] && Seen[PW_MARKER_BEHIND]);
    }
}

// The model keeps Unreal's documented meanings: yaw turns X towards Y, pitch lifts the nose, roll tilts the head
// clockwise (so the world's up leans left on screen), and the view rectangle's y runs down.
TEST(MarkerRecipes, UnrealModelKeepsItsDocumentedAxes)
{
    struct Case {
        FRotator Rotation;
        FVector Target;   // from a camera at the origin
        int SideX, SideY; // -1 left or up, 0 at the middle, 1 right or down
    };
    const double Half = std::sqrt(0.5);
    const Case Cases[] = {
        {{0, 0, 0}, {100, 0, 0}, 0, 0},
        {{0, 0, 0}, {100, 20, 0}, 1, 0},
        {{0, 0, 0}, {100, 0, 20}, 0, -1},
        {{0, 90, 0}, {0, 100, 0}, 0, 0},
        {{0, 45, 0}, {100 * Half, 100 * Half, 0}, 0, 0},
        {{30, 0, 0}, {100 * std::sqrt(0.75), 0, 50}, 0, 0},
        {{0, 0, 30}, {100, 0, 20}, -1, -1},
    };
    for (const Case& K : Cases) {
        const FMatrix VP = Multiply(UnrealViewMatrix({0, 0, 0}, K.Rotation),
                                    ReversedZPerspectiveMatrix(Radians(45), 800, 600, 10, 10));
        double X = 0, Y = 0;
        ASSERT_TRUE(ProjectWorldToScreen(K.Target, VP, 800, 600, X, Y));
        const auto Side = [](double Offset) { return std::fabs(Offset) < 1e-9 ? 0 : Offset < 0 ? -1 : 1; };
        EXPECT_EQ(Side(X - 400), K.SideX)
            << "yaw " << K.Rotation.Yaw << ", pitch " << K.Rotation.Pitch << ", roll " << K.Rotation.Roll;
        EXPECT_EQ(Side(Y - 300), K.SideY)
            << "yaw " << K.Rotation.Yaw << ", pitch " << K.Rotation.Pitch << ", roll " << K.Rotation.Roll;
    }
}

} // namespace
