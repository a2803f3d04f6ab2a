// The marker library through its C interface: the shared table of cases, the
// contracts for NULL and unusable input, and the batch call's equality with
// the single one.
#include "tests/marker/cases.h"
#include "tests/marker/model.h"
#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace marker_test;

const std::vector<Case>& Cases()
{
    static const std::vector<Case> Table = ReadCases(PATHWICK_SOURCE_DIR "/tests/marker/cases.txt");
    return Table;
}

uint32_t Bits(float Value)
{
    uint32_t Out;
    std::memcpy(&Out, &Value, sizeof Out);
    return Out;
}

// Equal bit for bit, so that -0 differs from +0 and a NaN from everything.
bool SameBits(const pw_marker& A, const pw_marker& B)
{
    return A.state == B.state && Bits(A.x) == Bits(B.x) && Bits(A.y) == Bits(B.y) && Bits(A.angle) == Bits(B.angle) &&
        Bits(A.distance) == Bits(B.distance);
}

TEST(MarkerLibrary, TableOfCases)
{
    ASSERT_FALSE(Cases().empty());
    for (const Case& C : Cases()) {
        const pw_marker M = pw_marker_place(C.ModelView, C.HasProjection ? C.Projection : nullptr, C.Target, &C.Frame);
        SCOPED_TRACE(C.Name);
        ASSERT_EQ(M.state, C.State);
        if (C.Tolerance == 0) {
            EXPECT_EQ(M.x, C.X);
            EXPECT_EQ(M.y, C.Y);
        } else {
            EXPECT_NEAR(M.x, C.X, C.Tolerance);
            EXPECT_NEAR(M.y, C.Y, C.Tolerance);
        }
        EXPECT_NEAR(M.angle, C.Angle, C.Tolerance + 1e-6);
        EXPECT_NEAR(M.distance, C.Distance, 1e-6 * C.Distance);
        const Expected E = Model(C.ModelView, C.HasProjection ? C.Projection : nullptr, C.Target, C.Frame);
        EXPECT_EQ(BorderFault(M, C.Frame, E.Dx, E.Dy), "");
        if (M.state == PW_MARKER_NONE) {
            EXPECT_TRUE(M.x == 0 && M.y == 0 && M.angle == 0 && M.distance == 0);
        }
    }
}

TEST(MarkerLibrary, NullInputHasNoMarker)
{
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float Target[3] = {1, 0, -1};
    const pw_marker_frame Frame = {500, 500, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    const pw_marker Expected = {PW_MARKER_NONE, 0, 0, 0, 0};
    EXPECT_TRUE(SameBits(pw_marker_place(nullptr, nullptr, Target, &Frame), Expected));
    EXPECT_TRUE(SameBits(pw_marker_place(Identity, nullptr, nullptr, &Frame), Expected));
    EXPECT_TRUE(SameBits(pw_marker_place(Identity, nullptr, Target, nullptr), Expected));
    EXPECT_EQ(pw_marker_place(Identity, nullptr, Target, &Frame).state, PW_MARKER_OFF_SCREEN);
}

TEST(MarkerLibrary, ManyEqualsOneAtATimeBitForBit)
{
    // Every case's target under every case's matrices and frame, so that the
    // batch meets each kind of input, the unusable ones included.
    std::vector<float> Targets;
    for (const Case& C : Cases())
        Targets.insert(Targets.end(), C.Target, C.Target + 3);
    const size_t Count = Targets.size() / 3;
    for (const Case& C : Cases()) {
        const float* Projection = C.HasProjection ? C.Projection : nullptr;
        const pw_marker Guard = {PW_MARKER_BEHIND, -1, -2, -3, -4};
        std::vector<pw_marker> Out(Count + 1, Guard);
        ASSERT_EQ(pw_marker_place_many(C.ModelView, Projection, Targets.data(), Count, &C.Frame, Out.data()), Count);
        for (size_t i = 0; i < Count; ++i)
            EXPECT_TRUE(SameBits(Out[i], pw_marker_place(C.ModelView, Projection, &Targets[3 * i], &C.Frame)))
                << C.Name << ", target " << i;
        EXPECT_TRUE(SameBits(Out[Count], Guard)) << "wrote past the end";
    }
}

TEST(MarkerLibrary, ManyWritesNothingWithoutTargetsOrOutput)
{
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float Target[3] = {1, 0, -1};
    const pw_marker_frame Frame = {500, 500, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    pw_marker Out = {PW_MARKER_BEHIND, 1, 2, 3, 4};
    EXPECT_EQ(pw_marker_place_many(Identity, nullptr, nullptr, 1, &Frame, &Out), 0U);
    EXPECT_EQ(pw_marker_place_many(Identity, nullptr, Target, 1, &Frame, nullptr), 0U);
    EXPECT_EQ(pw_marker_place_many(Identity, nullptr, Target, 0, &Frame, &Out), 0U);
    EXPECT_EQ(Out.state, PW_MARKER_BEHIND);
    // An unusable view still writes every marker, each NONE.
    EXPECT_EQ(pw_marker_place_many(nullptr, nullptr, Target, 1, &Frame, &Out), 1U);
    EXPECT_EQ(Out.state, PW_MARKER_NONE);
}

TEST(MarkerLibrary, VersionIsTheProjects) { EXPECT_STREQ(pw_marker_version(), PATHWICK_VERSION); }

} // namespace
