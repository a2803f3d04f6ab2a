// Test views: seeded random rotations, and OpenGL's, Vulkan's, WebGPU's and
// Direct3D's cameras and projections, in double.
#include "views/views.h"

#include <cmath>

namespace {

Vector3 Difference(const Vector3& A, const Vector3& B) { return {A[0] - B[0], A[1] - B[1], A[2] - B[2]}; }

Vector3 Cross(const Vector3& A, const Vector3& B)
{
    return {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
}

Vector3 Normalised(const Vector3& V)
{
    const double Length = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
    return {V[0] / Length, V[1] / Length, V[2] / Length};
}

// 1 / tan(half the field of view): the projection's vertical scale.
double Focal(double FovYDegrees) { return 1 / std::tan(FovYDegrees * M_PI / 360); }

} // namespace

Matrix4 ToFloat(const Matrix4D& M)
{
    Matrix4 F{};
    for (size_t i = 0; i < M.size(); ++i)
        F[i] = static_cast<float>(M[i]);
    return F;
}

Matrix4D Transposed(const Matrix4D& M)
{
    Matrix4D T{};
    for (int Row = 0; Row < 4; ++Row)
        for (int Column = 0; Column < 4; ++Column)
            T[4 * Row + Column] = M[4 * Column + Row];
    return T;
}

double Uniform(std::mt19937_64& Random, double Low, double High)
{
    return Low + (High - Low) * static_cast<double>(Random() >> 11) * 0x1p-53;
}

Vector3 RandomDirection(std::mt19937_64& Random)
{
    const double Z = Uniform(Random, -1, 1), Phi = Uniform(Random, 0, 2 * M_PI);
    const double R = std::sqrt(1 - Z * Z);
    return {R * std::cos(Phi), R * std::sin(Phi), Z};
}

Rotation3 QuaternionRotation(const std::array<double, 4>& Q)
{
    double Sum = 0;
    for (const double Component : Q)
        Sum += Component * Component;
    const double N = std::sqrt(Sum), W = Q[0] / N, X = Q[1] / N, Y = Q[2] / N, Z = Q[3] / N;
    return {{{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - W * Z), 2 * (X * Z + W * Y)},
             {2 * (X * Y + W * Z), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - W * X)},
             {2 * (X * Z - W * Y), 2 * (Y * Z + W * X), 1 - 2 * (X * X + Y * Y)}}};
}

Rotation3 RandomRotation(std::mt19937_64& Random)
{
    std::array<double, 4> Q;
    for (double& Component : Q) {
        const double U = 1 - Uniform(Random), V = Uniform(Random);
        Component = std::sqrt(-2 * std::log(U)) * std::cos(2 * M_PI * V);
    }
    return QuaternionRotation(Q);
}

Rotation3 YawRotation(double Cos, double Sin) { return {{{Cos, 0, -Sin}, {0, 1, 0}, {Sin, 0, Cos}}}; }

Matrix4D ModelView(const Rotation3& Rows, const Vector3& Eye)
{
    Matrix4D M{};
    for (int Row = 0; Row < 3; ++Row) {
        double Shift = 0;
        for (int Column = 0; Column < 3; ++Column) {
            M[4 * Column + Row] = Rows[Row][Column];
            Shift -= Rows[Row][Column] * Eye[Column];
        }
        M[12 + Row] = Shift;
    }
    M[15] = 1;
    return M;
}

Vector3 EyeToWorld(const Rotation3& Rows, const Vector3& Eye, const Vector3& Local)
{
    Vector3 World = Eye;
    for (int Column = 0; Column < 3; ++Column)
        for (int Row = 0; Row < 3; ++Row)
            World[Column] += Rows[Row][Column] * Local[Row];
    return World;
}

Matrix4D LookAt(const Vector3& Eye, const Vector3& Centre, const Vector3& Up)
{
    const Vector3 Forward = Normalised(Difference(Centre, Eye));
    const Vector3 Side = Normalised(Cross(Forward, Up));
    const Vector3 Above = Cross(Side, Forward);
    return ModelView({Side, Above, {-Forward[0], -Forward[1], -Forward[2]}}, Eye);
}

Matrix4D Perspective(double FovYDegrees, double Aspect, double Near, double Far)
{
    return PerspectiveOfFocal(Focal(FovYDegrees), Aspect, Near, Far);
}

Matrix4D PerspectiveOfFocal(double F, double Aspect, double Near, double Far)
{
    Matrix4D P{};
    P[0] = F / Aspect;
    P[5] = F;
    P[10] = (Far + Near) / (Near - Far);
    P[11] = -1;
    P[14] = 2 * Far * Near / (Near - Far);
    return P;
}

Matrix4D Orthographic(double ScaleX, double ScaleY, double Near, double Far)
{
    Matrix4D P{};
    P[0] = ScaleX;
    P[5] = ScaleY;
    P[10] = -2 / (Far - Near);
    P[14] = -(Far + Near) / (Far - Near);
    P[15] = 1;
    return P;
}

Matrix4D ZeroToOnePerspective(double FovYDegrees, double Aspect, double Near, double Far)
{
    const double F = Focal(FovYDegrees);
    Matrix4D P{};
    P[0] = F / Aspect;
    P[5] = F;
    P[10] = Far / (Near - Far);
    P[11] = -1;
    P[14] = Near * Far / (Near - Far);
    return P;
}

Matrix4D VulkanPerspective(double FovYDegrees, double Aspect, double Near, double Far)
{
    // What Vulkan programs on GLM write: the zero-to-one projection, then proj[1][1] *= -1.
    Matrix4D P = ZeroToOnePerspective(FovYDegrees, Aspect, Near, Far);
    P[5] = -P[5];
    return P;
}

Matrix4D LookAtLH(const Vector3& Eye, const Vector3& Focus, const Vector3& Up)
{
    // The rows x = up x z, y = z x x and z = forward, with the translation
    // -(row . eye) in the fourth: for row vectors that is the matrix whose
    // columns are those rows, which stored row-major is this memory.
    const Vector3 Z = Normalised(Difference(Focus, Eye));
    const Vector3 X = Normalised(Cross(Up, Z));
    const Vector3 Y = Cross(Z, X);
    return ModelView({X, Y, Z}, Eye);
}

Matrix4D PerspectiveFovLH(double FovYDegrees, double Aspect, double Near, double Far)
{
    // DirectXMath takes the focal length as cos / sin of the half angle; the
    // same number as OpenGL's here, so that only the conventions differ.
    const double F = Focal(FovYDegrees), Range = Far / (Far - Near);
    Matrix4D P{};
    P[0] = F / Aspect;
    P[5] = F;
    P[10] = Range;
    P[11] = 1; // row vectors: w = eye z, in the third row's last entry
    P[14] = -Range * Near;
    return P;
}

Matrix4D OrthographicLH(double ScaleX, double ScaleY, double Near, double Far)
{
    const double Range = 1 / (Far - Near);
    Matrix4D P{};
    P[0] = ScaleX;
    P[5] = ScaleY;
    P[10] = Range;
    P[14] = -Range * Near;
    P[15] = 1;
    return P;
}
