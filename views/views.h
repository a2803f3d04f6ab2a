// Test views for the marker library's tests, benchmarks and pictures: seeded
// random numbers and rotations, and cameras and projections built the way
// OpenGL and other graphics APIs build them. Pure math, no GL.
#pragma once

#include <array>
#include <random>

// OpenGL's layout unless a function says otherwise: column vectors stored
// column-major, so that entry 4 * column + row is the matrix's (row, column).
using Matrix4 = std::array<float, 16>;
using Matrix4D = std::array<double, 16>;
using Vector3 = std::array<double, 3>;
// The rows of a 3 by 3 rotation, world to eye.
using Rotation3 = std::array<Vector3, 3>;

// Each entry rounded to the nearest float, as a program that keeps float matrices has them.
Matrix4 ToFloat(const Matrix4D& M);

// The matrix with rows and columns swapped: the same matrix in the other storage order.
Matrix4D Transposed(const Matrix4D& M);

// Uniform in [Low, High), from the top 53 bits of the 64-bit Mersenne Twister,
// which (unlike std::uniform_real_distribution) every library draws alike.
double Uniform(std::mt19937_64& Random, double Low = 0, double High = 1);

// A direction drawn uniformly from the unit sphere.
Vector3 RandomDirection(std::mt19937_64& Random);

// The rotation of the unit quaternion Q / |Q|, Q = (w, x, y, z) not zero.
Rotation3 QuaternionRotation(const std::array<double, 4>& Q);

// A rotation drawn uniformly from all rotations (four normal deviates are a uniform quaternion).
Rotation3 RandomRotation(std::mt19937_64& Random);

// A turn about the vertical axis by the angle of cosine `Cos` and sine `Sin`: a level camera.
Rotation3 YawRotation(double Cos, double Sin);

// The model-view of a camera at `Eye` whose rows of rotation are `Rows`:
// world to eye, x right, y up, looking down -z.
Matrix4D ModelView(const Rotation3& Rows, const Vector3& Eye);

// The world point at eye-space `Local` of that camera: Eye + Rows^T Local.
Vector3 EyeToWorld(const Rotation3& Rows, const Vector3& Eye, const Vector3& Local);

// gluLookAt's matrix: the eye at `Eye` looking at `Centre`, `Up` not along the line of sight.
Matrix4D LookAt(const Vector3& Eye, const Vector3& Centre, const Vector3& Up);

// gluPerspective's matrix: `FovYDegrees` from top to bottom, clip z from -1 at Near to 1 at Far.
Matrix4D Perspective(double FovYDegrees, double Aspect, double Near, double Far);

// The same for the vertical scale `Focal`, 1 / tan(half the field of view): no maths library call, so that a
// view made with it is the same on every platform.
Matrix4D PerspectiveOfFocal(double Focal, double Aspect, double Near, double Far);

// glOrtho's matrix for a view centred on the line of sight, given its scales
// 2 / (right - left) and 2 / (top - bottom).
Matrix4D Orthographic(double ScaleX, double ScaleY, double Near, double Far);

// Other APIs' matrices for the same cameras. Each takes what its OpenGL
// counterpart takes and computes the numbers they share the same way, so that
// only the conventions differ.

// WebGPU's (and Direct3D's right-handed) perspective: as OpenGL's, clip y up,
// but clip z from 0 at Near to 1 at Far. Near > Far gives reversed z.
Matrix4D ZeroToOnePerspective(double FovYDegrees, double Aspect, double Near, double Far);

// Vulkan's perspective (GLM's right-handed zero-to-one one with y flipped): clip
// y down, clip z from 0 at Near to 1 at Far.
Matrix4D VulkanPerspective(double FovYDegrees, double Aspect, double Near, double Far);

// XMMatrixLookAtLH's view in a left-handed world: the eye looks down +z.
// Row vectors stored row-major, as DirectXMath keeps them.
Matrix4D LookAtLH(const Vector3& Eye, const Vector3& Focus, const Vector3& Up);

// XMMatrixPerspectiveFovLH: left-handed, clip z from 0 at Near to 1 at Far
// (Near > Far gives reversed z, as in DirectXMath); row vectors stored row-major.
Matrix4D PerspectiveFovLH(double FovYDegrees, double Aspect, double Near, double Far);

// XMMatrixOrthographicLH, centred, given its scales as Orthographic's; row vectors stored row-major.
Matrix4D OrthographicLH(double ScaleX, double ScaleY, double Near, double Far);
