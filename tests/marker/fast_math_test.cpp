// Built with -ffast-math: GCC's start-up code for such a program
// (crtfastmath) has the processor flush subnormal results to 0 and read
// subnormal operands as 0, for the whole process, the library included. The
// markers for tiny directions must keep their state and their point; only an
// angle or a distance below FLT_MIN may come out as 0, and a subnormal part
// of the input counts as 0.
#include "tests/marker/tiny_views.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace {

using namespace marker_test;

bool SameBits(float A, float B)
{
    uint32_t Bits[2];
    std::memcpy(&Bits[0], &A, sizeof A);
    std::memcpy(&Bits[1], &B, sizeof B);
    return Bits[0] == Bits[1];
}

// The value, or 0 of its sign where flushing takes it: below FLT_MIN. On the
// bits, since -ffast-math lets the compiler ignore the sign of a zero.
float Flushed(float Value)
{
    uint32_t Bits;
    std::memcpy(&Bits, &Value, sizeof Bits);
    if ((Bits & 0x7f800000U) == 0)
        Bits &= 0x80000000U;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}

TEST(FastMath, SubnormalsAreFlushed)
{
    volatile float Smallest = FLT_MIN;
    const float Half = Smallest * 0.5F;
    EXPECT_EQ(Half, 0.0F) << "this program does not flush subnormals, so it tests nothing";
}

TEST(FastMath, TinyDirectionsKeepTheirStateAndPoint)
{
    for (const TinyView& V : TinyViews) {
        SCOPED_TRACE(V.Name);
        const pw_marker M = pw_marker_place(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
        if (V.SubnormalInput) {
            // Its only nonzero part read as 0: no direction.
            EXPECT_EQ(M.state, PW_MARKER_NONE);
            continue;
        }
        EXPECT_EQ(M.state, V.Expected.state);
        EXPECT_TRUE(SameBits(M.x, V.Expected.x)) << M.x;
        EXPECT_TRUE(SameBits(M.y, V.Expected.y)) << M.y;
        EXPECT_TRUE(SameBits(M.angle, Flushed(V.Expected.angle))) << M.angle;
        EXPECT_TRUE(SameBits(M.distance, Flushed(V.Expected.distance))) << M.distance;
    }
}

} // namespace
