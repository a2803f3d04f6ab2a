// Seeded random views for the marker benchmarks: numbers that come out the same
// on every standard library, camera rotations, and a perspective projection.
#pragma once

#include <array>
#include <random>

// Column-major, as OpenGL gives matrices.
using Matrix4 = std::array<float, 16>;
using Vector3 = std::array<double, 3>;

// Uniform in [Low, High), from the top 53 bits of the 64-bit Mersenne Twister,
// which (unlike std::uniform_real_distribution) every library draws alike.
double Uniform(std::mt19937_64& Random, double Low = 0, double High = 1);

// A direction drawn uniformly from the unit sphere.
Vector3 RandomDirection(std::mt19937_64& Random);

// The rows of a rotation drawn uniformly from all rotations (a random unit quaternion).
std::array<Vector3, 3> RandomRotation(std::mt19937_64& Random);

// The rows of a turn about the vertical axis by the angle of cosine `Cos` and
// sine `Sin`: a level camera.
std::array<Vector3, 3> YawRotation(double Cos, double Sin);

// The model-view of a camera at `Eye` whose rows of rotation are `Rotation`:
// world to eye, x right, y up, looking down -z.
Matrix4 ModelView(const std::array<Vector3, 3>& Rotation, const Vector3& Eye);

// gluPerspective's matrix.
Matrix4 Perspective(double FovYDegrees, double Aspect, double Near, double Far);
