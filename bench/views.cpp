// Seeded random views for the marker benchmarks.
#include "bench/views.h"

#include <cmath>

// Turns draws from the caller's generator into directions and rotations, and builds column-major
// float matrices from double inputs. Directions and rotations both draw through Uniform, so adding
// or reordering its calls changes the later values of a seeded run.
double Uniform(std::mt19937_64& Random, double Low, double High)
{
    // The shift leaves 53 bits, which a double holds exactly, so the scaled draw stays below 1.
    return Low + (High - Low) * static_cast<double>(Random() >> 11) * 0x1p-53;
}

Vector3 RandomDirection(std::mt19937_64& Random)
{
    // Equal bands of Z cover equal areas of the sphere, so a uniform Z does not crowd the poles.
    const double Z = Uniform(Random, -1, 1), Phi = Uniform(Random, 0, 2 * M_PI);
    const double R = std::sqrt(1 - Z * Z);
    return {R * std::cos(Phi), R * std::sin(Phi), Z};
}

std::array<Vector3, 3> RandomRotation(std::mt19937_64& Random)
{
    // Four normal deviates, normalised, are a uniform unit quaternion.
    double Q[4], Sum = 0;
    for (double& Component : Q) {
        // U lies in (0, 1], which keeps the logarithm finite.
        const double U = 1 - Uniform(Random), V = Uniform(Random);
        Component = std::sqrt(-2 * std::log(U)) * std::cos(2 * M_PI * V);
        Sum += Component * Component;
    }
    const double N = std::sqrt(Sum), W = Q[0] / N, X = Q[1] / N, Y = Q[2] / N, Z = Q[3] / N;
    return {{{1 - 2 * (Y * Y + Z * Z), 2 * (X * Y - W * Z), 2 * (X * Z + W * Y)},
             {2 * (X * Y + W * Z), 1 - 2 * (X * X + Z * Z), 2 * (Y * Z - W * X)},
             {2 * (X * Z - W * Y), 2 * (Y * Z + W * X), 1 - 2 * (X * X + Y * Y)}}};
}

std::array<Vector3, 3> YawRotation(double Cos, double Sin) { return {{{Cos, 0, -Sin}, {0, 1, 0}, {Sin, 0, Cos}}}; }

Matrix4 ModelView(const std::array<Vector3, 3>& Rotation, const Vector3& Eye)
{
    Matrix4 M{};
    for (int Row = 0; Row < 3; ++Row) {
        double Shift = 0;
        for (int Column = 0; Column < 3; ++Column) {
            M[4 * Column + Row] = static_cast<float>(Rotation[Row][Column]);
            // Shift becomes minus the rotated eye, so Eye itself maps to the origin.
            Shift -= Rotation[Row][Column] * Eye[Column];
        }
        M[12 + Row] = static_cast<float>(Shift);
    }
    M[15] = 1;
    return M;
}

Matrix4 Perspective(double FovYDegrees, double Aspect, double Near, double Far)
{
    // Dividing by 360 halves the angle as it converts to radians: 90 degrees gives F = 1.
    const double F = 1 / std::tan(FovYDegrees * M_PI / 360);
    Matrix4 P{};
    P[0] = static_cast<float>(F / Aspect);
    P[5] = static_cast<float>(F);
    // With P[14], maps z = -Near to depth -1 and z = -Far to 1 after the divide.
    P[10] = static_cast<float>((Far + Near) / (Near - Far));
    P[11] = -1;
    P[14] = static_cast<float>(2 * Far * Near / (Near - Far));
    return P;
}
