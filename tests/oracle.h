// What the viewer should do, worked out from first principles for the tests:
// the camera after each key, the target's eye-space position, where the marker
// lands and where the cube projects. Written apart from the viewer's code on
// purpose, so that a fault there cannot hide here.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace oracle {

constexpr double Pi = 3.14159265358979323846;
constexpr double Target[3] = {-1, 4, 2};
constexpr double HalfEdge = 1; // the cube's edge is 2

struct Camera {
    float X = 0, Y = 0, Z = 60, Pitch = 0, Yaw = 0;
};

inline float Turn(float Angle, int Step)
{
    Angle += static_cast<float>(Step);
    if (Angle > 360)
        Angle -= 360;
    if (Angle < -360)
        Angle += 360;
    return Angle;
}

// One key press; bytes other than the six camera keys do nothing.
inline void Press(Camera& C, char Key)
{
    const double PiF = static_cast<float>(Pi); // the float nearest pi
    const float Yaw = static_cast<float>(C.Yaw / 180.0 * PiF);
    const float Pitch = static_cast<float>(C.Pitch / 180.0 * PiF);
    const float Sy = static_cast<float>(std::sin(double(Yaw))), Cy = static_cast<float>(std::cos(double(Yaw)));
    const float Sp = static_cast<float>(std::sin(double(Pitch)));
    switch (Key) {
    case 'q': C.Pitch = Turn(C.Pitch, 1); break;
    case 'z': C.Pitch = Turn(C.Pitch, -1); break;
    case 'd': C.Yaw = Turn(C.Yaw, 1); break;
    case 'a': C.Yaw = Turn(C.Yaw, -1); break;
    case 'w': C.X += Sy, C.Z -= Cy, C.Y -= Sp; break;
    case 's': C.X -= Sy, C.Z += Cy, C.Y += Sp; break;
    default: break;
    }
}

// The camera after each key of `Keys` from the start.
inline Camera After(const std::string& Keys)
{
    Camera C;
    for (char Key : Keys)
        Press(C, Key);
    return C;
}

using Vec3 = std::array<double, 3>;

// World to eye: translate by minus the camera, turn by the yaw about y, then
// by the pitch about x (x right, y up, looking down -z).
inline Vec3 ToEye(const Camera& C, const Vec3& P)
{
    const double Yaw = C.Yaw * Pi / 180, Pitch = C.Pitch * Pi / 180;
    const double X = P[0] - C.X, Y = P[1] - C.Y, Z = P[2] - C.Z;
    const double X1 = std::cos(Yaw) * X + std::sin(Yaw) * Z;
    const double Z1 = -std::sin(Yaw) * X + std::cos(Yaw) * Z;
    return {X1, std::cos(Pitch) * Y - std::sin(Pitch) * Z1, std::sin(Pitch) * Y + std::cos(Pitch) * Z1};
}

// The inverse rotation, eye to world, for directions.
inline Vec3 DirectionToWorld(const Camera& C, const Vec3& D)
{
    const double Yaw = C.Yaw * Pi / 180, Pitch = C.Pitch * Pi / 180;
    const double Y1 = std::cos(Pitch) * D[1] + std::sin(Pitch) * D[2];
    const double Z1 = -std::sin(Pitch) * D[1] + std::cos(Pitch) * D[2];
    return {std::cos(Yaw) * D[0] - std::sin(Yaw) * Z1, Y1, std::sin(Yaw) * D[0] + std::cos(Yaw) * Z1};
}

struct PixelPoint {
    double X, Y; // window pixels from the top left
};

// The marker's centre: a ray from the overlay's centre in the target's
// on-screen direction meets the square of half-side 250 / 1.1; the 500 by 500
// overlay stretches over the window.
inline PixelPoint MarkerCentre(const Camera& C, int Width, int Height)
{
    const Vec3 Eye = ToEye(C, {Target[0], Target[1], Target[2]});
    const double Dx = Eye[0], Dy = -Eye[1]; // overlay y grows downwards
    const double Reach = (250 / 1.1) / std::max(std::fabs(Dx), std::fabs(Dy));
    return {(250 + Dx * Reach) * Width / 500, (250 + Dy * Reach) * Height / 500};
}

struct Box {
    double Left, Top, Right, Bottom; // window pixels
};

// Eye-space point to window pixels under a 60-degree vertical perspective.
inline PixelPoint Project(const Vec3& Eye, int Width, int Height)
{
    const double Focal = 1 / std::tan(30 * Pi / 180);
    const double Aspect = static_cast<double>(Width) / Height;
    const double Nx = Eye[0] / -Eye[2] * Focal / Aspect, Ny = Eye[1] / -Eye[2] * Focal;
    return {(Nx + 1) / 2 * Width, (1 - Ny) / 2 * Height};
}

// The box around the projected corners of the cube; false if a corner is not
// in front of the near plane (then the cube's outline is not that box).
inline bool CubeBox(const Camera& C, int Width, int Height, Box& Out)
{
    Out = {1e9, 1e9, -1e9, -1e9};
    for (int Corner = 0; Corner < 8; ++Corner) {
        const Vec3 Eye =
            ToEye(C,
                  {Target[0] + (Corner & 1 ? HalfEdge : -HalfEdge), Target[1] + (Corner & 2 ? HalfEdge : -HalfEdge),
                   Target[2] + (Corner & 4 ? HalfEdge : -HalfEdge)});
        if (Eye[2] > -1)
            return false;
        const PixelPoint P = Project(Eye, Width, Height);
        Out = {std::min(Out.Left, P.X), std::min(Out.Top, P.Y), std::max(Out.Right, P.X), std::max(Out.Bottom, P.Y)};
    }
    return true;
}

// Where the ray through window pixel (X, Y) first meets the cube: its eye
// depth (negative if it misses) and the face, 0 to 5 for -x, +x, -y, +y,
// -z, +z.
struct CubeHit {
    double Depth = -1;
    int Face = -1;
};

inline CubeHit CubeHitAt(const Camera& C, double X, double Y, int Width, int Height)
{
    const double Tangent = std::tan(30 * Pi / 180), Aspect = static_cast<double>(Width) / Height;
    const Vec3 D = DirectionToWorld(C, {(2 * X / Width - 1) * Tangent * Aspect, (1 - 2 * Y / Height) * Tangent, -1});
    const double Origin[3] = {C.X, C.Y, C.Z};
    double Near = -1e30, Far = 1e30;
    int Face = -1;
    for (int Axis = 0; Axis < 3; ++Axis) {
        const double Low = Target[Axis] - HalfEdge, High = Target[Axis] + HalfEdge;
        if (std::fabs(D[Axis]) < 1e-12) {
            if (Origin[Axis] < Low || Origin[Axis] > High)
                return {};
            continue;
        }
        const double T0 = (Low - Origin[Axis]) / D[Axis], T1 = (High - Origin[Axis]) / D[Axis];
        // Entering through the low face when moving up the axis, else the high one.
        if (std::min(T0, T1) > Near)
            Near = std::min(T0, T1), Face = 2 * Axis + (D[Axis] < 0 ? 1 : 0);
        Far = std::min(Far, std::max(T0, T1));
    }
    // The direction has eye z = -1, so t is the depth.
    return Near <= Far && Near > 0 ? CubeHit{Near, Face} : CubeHit{};
}

// Eye depth at which the cube's surface is met by the ray through window
// pixel (X, Y), or a negative number if the ray misses it.
inline double CubeDepthAt(const Camera& C, double X, double Y, int Width, int Height)
{
    return CubeHitAt(C, X, Y, Width, Height).Depth;
}

// The face the ray through window pixel (X, Y) shows, beyond the near plane
// at depth 1; -1 if it shows none.
inline int CubeFaceAt(const Camera& C, double X, double Y, int Width, int Height)
{
    const CubeHit Hit = CubeHitAt(C, X, Y, Width, Height);
    return Hit.Depth > 1 ? Hit.Face : -1;
}

// The grey level of a face under OpenGL's defaults: light 0 shining along the
// eye's -z axis (diffuse 1), the default material (ambient 0.2, diffuse 0.8)
// and the global ambient 0.2: 0.04 + 0.8 max(0, n.z) with n in eye space.
inline double FaceShade(const Camera& C, int Face)
{
    Vec3 Normal = {0, 0, 0};
    Normal[Face / 2] = Face % 2 ? 1 : -1;
    const Vec3 Origin = ToEye(C, {0, 0, 0}), Tip = ToEye(C, Normal);
    return 255 * (0.04 + 0.8 * std::max(0.0, Tip[2] - Origin[2]));
}

// The marker sits at the middle of the depth range: a surface nearer than this
// (and beyond the near plane at 1) hides it.
constexpr double MarkerDepth = 2000.0 / 1001.0;

} // namespace oracle
