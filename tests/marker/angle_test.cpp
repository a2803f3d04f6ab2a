// The library's arctangent against atan2 in 113-bit precision: a million
// seeded directions of every magnitude, directions at the float rounding
// midpoints where the exact decision runs, directions from continued
// fractions that come within 2^-100 of a midpoint, and a table of axes,
// signed zeros, extremes and cases closer to a midpoint than atan2q can tell.
#include "tests/marker/angle_reference.h"
#include "tests/marker/tiny_views.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

using namespace marker_test;

double FromBits(uint64_t Bits)
{
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

// A finite double with a uniformly random exponent (subnormals and zero
// included), or one within 2^40 of `Near` in magnitude, either sign.
double RandomPart(std::mt19937_64& Random, double Near)
{
    const uint64_t Sign = Random() & uint64_t(1) << 63, Fraction = Random() >> 12;
    switch (Random() % 8) {
    case 0: return 0.0;
    case 1:
    case 2:
    case 3: return FromBits(Sign | (Random() % 2047) << 52 | Fraction);
    default: {
        const double Scaled = std::ldexp(Near != 0 ? std::fabs(Near) : 1.0, static_cast<int>(Random() % 81) - 40);
        return std::copysign(std::isfinite(Scaled) ? Scaled : DBL_MAX, Sign ? -1.0 : 1.0) *
            (1 + static_cast<double>(Fraction) * 0x1p-52) / 2;
    }
    }
}

TEST(LibraryAngle, AMillionDirectionsOfEveryMagnitude)
{
    std::mt19937_64 Random(20261223);
    uint64_t Directions = 0, Near = 0, Misrounded = 0, AtanMisrounded = 0, Uncertain = 0;
    for (int i = 0; i < 1'000'000; ++i) {
        const double Dx = RandomPart(Random, 1.0);
        const double Dy =
            RandomPart(Random, Random() % 2 ? Dx : std::ldexp(1.0, static_cast<int>(Random() % 2098) - 1074));
        if (Dx == 0 && Dy == 0)
            continue;
        ++Directions;
        const ReferenceAngle R = Reference(Dx, Dy);
        if (!R.Certain) {
            ++Uncertain;
            continue;
        }
        Near += pw_angle_near_midpoint(Dx, Dy);
        const float Angle = pw_angle(Dx, Dy);
        if (!SameBits(Angle, R.Rounded) && Misrounded++ < 5)
            ADD_FAILURE() << std::hexfloat << "(" << Dx << ", " << Dy << "): " << Angle << ", the reference "
                          << R.Rounded;
        AtanMisrounded += !SameBits(static_cast<float>(std::atan2(Dy + 0.0, Dx + 0.0)), R.Rounded);
    }
    std::printf("angle: %llu directions, %llu near a rounding midpoint; misrounded: %llu here, %llu by the float of "
                "atan2; reference uncertain: %llu\n",
                static_cast<unsigned long long>(Directions), static_cast<unsigned long long>(Near),
                static_cast<unsigned long long>(Misrounded), static_cast<unsigned long long>(AtanMisrounded),
                static_cast<unsigned long long>(Uncertain));
    EXPECT_EQ(Misrounded, 0U);
    EXPECT_EQ(Uncertain, 0U);
}

// A float angle in (0, pi) with a uniformly random bit pattern, or uniform in value.
float RandomAngle(std::mt19937_64& Random)
{
    for (;;) {
        uint32_t Bits = static_cast<uint32_t>(Random()) & 0x7fffffff;
        float A;
        std::memcpy(&A, &Bits, sizeof A);
        if (Random() % 2)
            A = static_cast<float>(static_cast<double>(Random() >> 11) * 0x1p-53 * 3.14159);
        if (A > 0 && A < 3.1415925F)
            return A;
    }
}

// Directions r (cos m, sin m) for rounding midpoints m, rounded to double: the
// estimate cannot round them, and the exact side decides.
TEST(LibraryAngle, DirectionsAtRoundingMidpoints)
{
    std::mt19937_64 Random(7);
    int Decided = 0, AtZero = 0, AtanMisrounded = 0;
    for (int i = 0; i < 20000; ++i) {
        const float Below = RandomAngle(Random), Above = std::nextafter(Below, 4.0F);
        const __float128 Midpoint = (static_cast<__float128>(Below) + static_cast<__float128>(Above)) / 2;
        const __float128 Length = ldexpq(1, static_cast<int>(Random() % 1700) - 800); // sin m Length stays normal
        const double Dx = static_cast<double>(cosq(Midpoint) * Length);
        const double Dy = static_cast<double>(sinq(Midpoint) * Length) * (Random() % 2 ? -1 : 1);
        const ReferenceAngle R = Reference(Dx, Dy);
        const float Angle = pw_angle(Dx, Dy), Magnitude = std::fabs(Angle);
        ASSERT_EQ(pw_angle_near_midpoint(Dx, Dy), 1) << std::hexfloat << Dx << ", " << Dy;
        const int Side = pw_angle_side(Dx, Dy, static_cast<double>(Midpoint));
        ASSERT_NE(Side, 0);
        EXPECT_EQ(Magnitude, Side > 0 ? Above : Below);
        if (R.Certain) {
            ++Decided;
            EXPECT_TRUE(SameBits(Angle, R.Rounded)) << std::hexfloat << Dx << ", " << Dy << ": " << Angle;
            AtanMisrounded += !SameBits(static_cast<float>(std::atan2(Dy, Dx)), R.Rounded);
        } else {
            // Beyond atan2q: y / x equal to a tiny midpoint, whose arctangent lies just below it.
            ASSERT_EQ(static_cast<__float128>(std::fabs(Dy)), Midpoint * static_cast<__float128>(Dx));
            ++AtZero;
            EXPECT_EQ(Magnitude, Below);
        }
    }
    std::printf("midpoints: %d decided against atan2q (the float of atan2 misrounded %d), %d slopes equal to a tiny "
                "midpoint\n",
                Decided, AtanMisrounded, AtZero);
}

// The last convergent p / q with p, q < 2^53 of the continued fraction of X in (0, 1].
void Convergent(__float128 X, uint64_t& P, uint64_t& Q)
{
    int Exponent;
    const __float128 Fraction = frexpq(X, &Exponent);
    using Wide = unsigned __int128;
    const int Bits = std::min(113, 126 + Exponent); // X = A / B, B at most 2^126
    Wide A = static_cast<Wide>(ldexpq(Fraction, Bits)), B = Wide(1) << (Bits - Exponent);
    Wide P0 = 0, Q0 = 1, P1 = 1, Q1 = 0;
    const Wide Limit = Wide(1) << 53;
    while (B != 0) {
        const Wide K = A / B, R = A % B;
        const Wide P2 = K * P1 + P0, Q2 = K * Q1 + Q0;
        if (P2 >= Limit || Q2 >= Limit)
            break;
        P0 = P1, Q0 = Q1, P1 = P2, Q1 = Q2, A = B, B = R;
    }
    P = static_cast<uint64_t>(P1), Q = static_cast<uint64_t>(Q1);
}

// Ratios of 53-bit integers from tan m's continued fraction: within about
// 2^-106 of a midpoint m, closer than a double-double evaluation could tell.
TEST(LibraryAngle, DirectionsFromContinuedFractions)
{
    std::mt19937_64 Random(11);
    const __float128 Pi = 4 * atanq(1);
    int Tried = 0, Decided = 0, Closest = 0, AtanMisrounded = 0;
    for (int i = 0; i < 20000; ++i) {
        const float Below = RandomAngle(Random), Above = std::nextafter(Below, 4.0F);
        if (Below < 1e-3F)
            continue;
        ++Tried;
        const __float128 Midpoint = (static_cast<__float128>(Below) + static_cast<__float128>(Above)) / 2;
        const int Octant = static_cast<int>(Midpoint / (Pi / 4)); // 0..3
        const __float128 Reduced = Octant == 0 ? Midpoint
            : Octant == 1                      ? Pi / 2 - Midpoint
            : Octant == 2                      ? Midpoint - Pi / 2
                                               : Pi - Midpoint;
        uint64_t P, Q;
        Convergent(tanq(Reduced), P, Q);
        const double Small = static_cast<double>(P), Large = static_cast<double>(Q);
        const double Dx = Octant == 0 ? Large : Octant == 1 ? Small : Octant == 2 ? -Small : -Large;
        const double Dy = Octant == 0 || Octant == 3 ? Small : Large;
        const ReferenceAngle R = Reference(Dx, Dy);
        if (!R.Certain)
            continue;
        ++Decided;
        const __float128 Gap = fabsq(atan2q(Dy, Dx) - Midpoint) / Midpoint;
        Closest = std::min(Closest, static_cast<int>(log2q(Gap)));
        EXPECT_TRUE(SameBits(pw_angle(Dx, Dy), R.Rounded)) << std::hexfloat << Dx << ", " << Dy;
        AtanMisrounded += !SameBits(static_cast<float>(std::atan2(Dy, Dx)), R.Rounded);
    }
    std::printf("continued fractions: %d of %d directions decided against atan2q (the float of atan2 misrounded %d), "
                "the closest 2^%d of its midpoint\n",
                Decided, Tried, AtanMisrounded, Closest);
    EXPECT_GT(Decided, Tried / 2); // the rest lie within 2^-108, where atan2q cannot tell
    EXPECT_LT(Closest, -105);
}

struct AngleCase {
    const char* Name;
    double Dx, Dy;
    float Angle;
};

// Expected angles that atan2q confirms, and below, those it cannot.
const AngleCase Table[] = {
    {"right", 1, 0, 0},
    {"right, -0 as +0", 1, -0.0, 0},
    {"left: +pi, never -pi", -1, 0, 3.14159274F},
    {"left with -0: +pi", -1, -0.0, 3.14159274F},
    {"down (y down)", 0, 1, 1.57079637F},
    {"up, x -0", -0.0, -1, -1.57079637F},
    {"no direction", 0, 0, 0},
    {"the diagonal at the largest double", DBL_MAX, DBL_MAX, 0.785398185F},
    {"the diagonal at the smallest subnormal", -DBL_TRUE_MIN, -DBL_TRUE_MIN, -2.3561945F},
    {"a subnormal over the largest double: +0", DBL_MAX, DBL_TRUE_MIN, 0},
    {"the same below the axis: -0", DBL_MAX, -DBL_TRUE_MIN, -0.0F},
    {"left, a subnormal above", -DBL_MAX, DBL_TRUE_MIN, 3.14159274F},
    {"a ratio of 2^-149, the smallest float", 0x1p1000, 0x1p851, 0x1p-149F},
    {"subnormals in a ratio of 3", 3 * DBL_TRUE_MIN, DBL_TRUE_MIN, 0.321750551F},
    {"3 to 4", 3, 4, 0.927295208F},
};

// Closer to a midpoint than atan2q can tell (2^-112.7 to 2^-119.5 of it),
// found by continued fractions and each worked out at 100 digits (mpmath);
// and slopes that are a midpoint exactly, whose arctangent lies just below.
const AngleCase BeyondQuad[] = {
    {"2^-116.7", -0x1.44636a23f6022p+52, 0x1.90525d14fc6f9p+52, 0x1.203aeap+1F},
    {"2^-113.9", -0x1.4f9e7137fafbfp+52, 0x1.a4a591fa0f8e8p+51, 0x1.4a782p+1F},
    {"2^-112.7", 0x1.db3065ea7debep+51, 0x1.96a3d9477ad6cp+51, 0x1.6a6744p-1F},
    {"2^-119.5", -0x1.d28043ca8da7cp+52, 0x1.5a5d8fcc38c4dp+52, 0x1.405fd8p+1F},
    {"2^-113.3", 0x1.195d41a233029p+52, 0x1.53728c571841ap+52, 0x1.c1e338p-1F},
    {"2^-113.1", 0x1.88d35f6a6f842p+51, 0x1.77df41393780bp+52, 0x1.16da68p+0F},
    {"2^-116.4", 0x1.6a0ff1936f479p+52, 0x1.68e690f4e9c5cp+51, 0x1.d975ccp-2F},
    {"2^-114.7", -0x1.51afd2d769a78p+52, 0x1.fc04050afe57p+48, 0x1.861fbcp+1F},
    {"slope 2^-150, the smallest midpoint: 0", 1, 0x1p-150, 0},
    {"slope 2^-150 below the axis: -0", 0x1p200, -0x1p50, -0.0F},
    {"slope (1 + 2^-24) 2^-100", 0x1p-900, 0x1.000001p-1000, 0x1p-100F},
    {"slope -(1 + 2^-24) 2^-40", 1, -0x1.000001p-40, -0x1p-40F},
};

TEST(LibraryAngle, Table)
{
    for (const AngleCase& C : Table) {
        SCOPED_TRACE(C.Name);
        const ReferenceAngle R = Reference(C.Dx, C.Dy);
        ASSERT_TRUE(R.Certain);
        EXPECT_TRUE(SameBits(R.Rounded, C.Angle)) << std::hexfloat << R.Rounded;
        EXPECT_TRUE(SameBits(pw_angle(C.Dx, C.Dy), C.Angle)) << std::hexfloat << pw_angle(C.Dx, C.Dy);
    }
    for (const AngleCase& C : BeyondQuad) {
        SCOPED_TRACE(C.Name);
        EXPECT_TRUE(SameBits(pw_angle(C.Dx, C.Dy), C.Angle)) << std::hexfloat << pw_angle(C.Dx, C.Dy);
    }
}

// The views the -ffast-math test takes, here with subnormals kept: every
// field as the table has it, and the angle the library's own.
TEST(LibraryAngle, TinyDirectionsThroughTheLibrary)
{
    for (const TinyView& V : TinyViews) {
        SCOPED_TRACE(V.Name);
        const pw_marker M = pw_marker_place(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
        EXPECT_EQ(M.state, V.Expected.state);
        EXPECT_TRUE(SameBits(M.x, V.Expected.x)) << std::hexfloat << M.x;
        EXPECT_TRUE(SameBits(M.y, V.Expected.y)) << std::hexfloat << M.y;
        EXPECT_TRUE(SameBits(M.angle, V.Expected.angle)) << std::hexfloat << M.angle;
        EXPECT_TRUE(SameBits(M.distance, V.Expected.distance)) << std::hexfloat << M.distance;
    }
}

} // namespace
