// The reference for the library's arctangent: atan2 in 113-bit precision
// (GCC's libquadmath), rounded to float, with whether that rounding is
// certain; and a tally of the angles that need it, for the long runs, of the
// library's angle and of the float of the C library's double atan2 (the
// angle the library gave before it had its own).
#pragma once

#include "marker/angle.h"

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace marker_test {

struct ReferenceAngle {
    float Rounded;
    bool Certain; // false within 2^-108 of a float rounding midpoint, beyond atan2q's accuracy
};

// atan2(Dy + 0, Dx + 0) rounded to float, as the library defines its angle.
inline ReferenceAngle Reference(double Dx, double Dy)
{
    const __float128 Exact = atan2q(static_cast<__float128>(Dy + 0.0), static_cast<__float128>(Dx + 0.0));
    const float Rounded = static_cast<float>(Exact);
    const float Infinity = std::numeric_limits<float>::infinity();
    const float Beyond = std::nextafter(Rounded, static_cast<__float128>(Rounded) < Exact ? Infinity : -Infinity);
    const __float128 Midpoint = (static_cast<__float128>(Rounded) + static_cast<__float128>(Beyond)) / 2;
    return {Rounded, fabsq(Exact - Midpoint) > fabsq(Exact) * ldexpq(1, -108)};
}

// Equal bit for bit, so that -0 differs from +0.
inline bool SameBits(float A, float B)
{
    uint32_t Bits[2];
    std::memcpy(&Bits[0], &A, sizeof A);
    std::memcpy(&Bits[1], &B, sizeof B);
    return Bits[0] == Bits[1];
}

// Whether a double estimate of an angle within 2^-49 of itself could round to
// either of two floats: where the float of the C library's atan2 can be wrong.
inline bool NearMidpoint(double Angle)
{
    const double Slack = std::fabs(Angle) * PW_ANGLE_RELATIVE_SLACK + PW_ANGLE_ABSOLUTE_SLACK;
    return static_cast<float>(Angle - Slack) != static_cast<float>(Angle + Slack);
}

struct AngleTally {
    uint64_t Directions = 0;
    uint64_t Near = 0, Misrounded = 0;         // this library: decided exactly, and wrong
    uint64_t AtanNear = 0, AtanMisrounded = 0; // the float of atan2
    uint64_t Uncertain = 0;                    // the reference could not tell
    std::string FirstFault;
};

inline void Merge(AngleTally& Into, const AngleTally& T)
{
    Into.Directions += T.Directions, Into.Near += T.Near, Into.Misrounded += T.Misrounded;
    Into.AtanNear += T.AtanNear, Into.AtanMisrounded += T.AtanMisrounded, Into.Uncertain += T.Uncertain;
    if (Into.FirstFault.empty())
        Into.FirstFault = T.FirstFault;
}

// One line for the test's output: the counts and the fraction misrounded.
inline std::string Summary(const AngleTally& T)
{
    char Text[400];
    std::snprintf(Text, sizeof Text,
                  "%llu directions; this library: %llu near a rounding midpoint, decided exactly, %llu misrounded; "
                  "float of atan2: %llu near, %llu misrounded (%.3g); reference uncertain: %llu",
                  static_cast<unsigned long long>(T.Directions), static_cast<unsigned long long>(T.Near),
                  static_cast<unsigned long long>(T.Misrounded), static_cast<unsigned long long>(T.AtanNear),
                  static_cast<unsigned long long>(T.AtanMisrounded),
                  T.Directions ? static_cast<double>(T.AtanMisrounded) / static_cast<double>(T.Directions) : 0.0,
                  static_cast<unsigned long long>(T.Uncertain));
    return Text;
}

// Checks an angle the library gave for (Dx, Dy): against the float of atan2
// wherever that rounding is certain, which, as the library's angle is
// correctly rounded, must be the same float; and where it is not, or where
// the library's own estimate lay near a midpoint (which lies within three
// slacks of atan2's double, since the two differ by less than 8 x 2^-53 of
// the angle), against the reference, tallying both kinds of near direction
// and the float of atan2's misroundings. True if the angle is right.
inline bool TallyAngle(AngleTally& T, double Dx, double Dy, float Angle)
{
    ++T.Directions;
    const double Atan = std::atan2(Dy + 0.0, Dx + 0.0);
    const double Wide = 3 * (std::fabs(Atan) * PW_ANGLE_RELATIVE_SLACK + PW_ANGLE_ABSOLUTE_SLACK);
    if (static_cast<float>(Atan - Wide) == static_cast<float>(Atan + Wide))
        return SameBits(Angle, static_cast<float>(Atan));
    const bool Near = pw_angle_near_midpoint(Dx, Dy) != 0, AtanNear = NearMidpoint(Atan);
    const ReferenceAngle R = Reference(Dx, Dy);
    if (!R.Certain) {
        ++T.Uncertain;
        return true;
    }
    const bool Right = SameBits(Angle, R.Rounded);
    if (Near) {
        ++T.Near;
        if (!Right && T.Misrounded++ == 0) {
            char Text[120];
            std::snprintf(Text, sizeof Text, "(%a, %a): %a, the reference %a", Dx, Dy, static_cast<double>(Angle),
                          static_cast<double>(R.Rounded));
            T.FirstFault = Text;
        }
    }
    if (AtanNear) {
        ++T.AtanNear;
        T.AtanMisrounded += !SameBits(static_cast<float>(Atan), R.Rounded);
    }
    return Right;
}

} // namespace marker_test
