// The marker library through its C interface: the shared table of cases, the
// contracts for NULL and unusable input, and the batch call's equality with
// the single one.
#include "tests/marker/cases.h"
#include "tests/marker/model.h"
#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

extern "C" {
#include "marker/view.h"
}

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace marker_test;

// The table is read on the first call and kept for the life of the process, so references into it
// stay valid across tests. Reading it inside a function rather than in a global makes a fault in
// the table throw in the test that asked for it, not before main. A throw leaves the static unset,
// and the next call reads the file again.
const std::vector<Case>& Cases()
{
    static const std::vector<Case> Table = ReadCases(PATHWICK_SOURCE_DIR "/tests/marker/cases.txt");
    return Table;
}

TEST(MarkerLibrary, TableOfCases)
{
    // An empty table would let the loop below pass without checking a single case.
    ASSERT_FALSE(Cases().empty());
    for (const Case& C : Cases()) {
        const pw_marker M = pw_marker_place(C.ModelView, C.HasProjection ? C.Projection : nullptr, C.Target, &C.Frame);
        SCOPED_TRACE(C.Name);
        // A wrong state ends the test here, since the coordinates of two different states are not
        // comparable.
        ASSERT_EQ(M.state, C.State);
        // A tolerance of 0 marks a case whose point must come out exactly. The comparison is by
        // value, so -0 still matches 0.
        if (C.Tolerance == 0) {
            EXPECT_EQ(M.x, C.X);
            EXPECT_EQ(M.y, C.Y);
        } else {
            EXPECT_NEAR(M.x, C.X, C.Tolerance);
            EXPECT_NEAR(M.y, C.Y, C.Tolerance);
        }
        // The angle gets 1e-6 of slack even in an exact case.
        EXPECT_NEAR(M.angle, C.Angle, C.Tolerance + 1e-6);
        // The bound is relative: a distance of 5 may be off by 5e-6, and a distance of 0 must be
        // met exactly.
        EXPECT_NEAR(M.distance, C.Distance, 1e-6 * C.Distance);
        // The model supplies only the direction here; the point itself was held against the table
        // above. For a marker on screen or NONE, BorderFault checks that the outputs are finite
        // and returns before it uses the direction, which is (0, 0) where the model finds no
        // marker.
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
    // Each required pointer is null in turn, with the others valid. The projection may be null, so
    // the last call, with the same arguments and none missing, must give a marker: z is -1, in
    // front, and without a projection a target in front is OFF_SCREEN. That shows the NONE results
    // come from the missing pointer.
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
    // Targets is a flat run of x, y, z, so target i starts at 3 * i. With n cases the loop below
    // places n * n markers.
    const size_t Count = Targets.size() / 3;
    for (const Case& C : Cases()) {
        const float* Projection = C.HasProjection ? C.Projection : nullptr;
        // The guard fills each slot and one extra at the end. Its distance of -4 is no length, so
        // a slot the batch skipped differs from the single call's marker, and a write one past
        // Count changes the last slot.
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
    // Out is shared by the calls below and starts as BEHIND, so a stray NONE from one of the three
    // refused calls would show in the check after them.
    pw_marker Out = {PW_MARKER_BEHIND, 1, 2, 3, 4};
    EXPECT_EQ(pw_marker_place_many(Identity, nullptr, nullptr, 1, &Frame, &Out), 0U);
    EXPECT_EQ(pw_marker_place_many(Identity, nullptr, Target, 1, &Frame, nullptr), 0U);
    EXPECT_EQ(pw_marker_place_many(Identity, nullptr, Target, 0, &Frame, &Out), 0U);
    EXPECT_EQ(Out.state, PW_MARKER_BEHIND);
    // An unusable view still writes every marker, each NONE.
    EXPECT_EQ(pw_marker_place_many(nullptr, nullptr, Target, 1, &Frame, &Out), 1U);
    EXPECT_EQ(Out.state, PW_MARKER_NONE);
}

// The double calls on the float cases' widened input give the float calls' bits, one by one and batched.
TEST(MarkerLibrary, FloatIsDoubleOnWidenedInput)
{
    // Widening a float to double is exact, so both sets of calls start from the same values and
    // even the last bit must agree.
    std::vector<double> Targets;
    for (const Case& C : Cases())
        Targets.insert(Targets.end(), C.Target, C.Target + 3);
    const size_t Count = Targets.size() / 3;
    std::vector<pw_marker> Out(Count);
    for (const Case& C : Cases()) {
        double ModelView[16], Projection[16];
        std::copy(C.ModelView, C.ModelView + 16, ModelView);
        // The projection is copied even for a case that has none; P is then null and the copy is
        // not passed on.
        std::copy(C.Projection, C.Projection + 16, Projection);
        const double* P = C.HasProjection ? Projection : nullptr;
        ASSERT_EQ(pw_marker_place_many_d(ModelView, P, Targets.data(), Count, &C.Frame, Out.data()), Count);
        for (size_t i = 0; i < Count; ++i) {
            // Targets was filled in table order, so Cases()[i].Target holds the floats that the
            // doubles at 3 * i were widened from.
            const pw_marker Float =
                pw_marker_place(C.ModelView, C.HasProjection ? C.Projection : nullptr, Cases()[i].Target, &C.Frame);
            EXPECT_TRUE(SameBits(pw_marker_place_d(ModelView, P, &Targets[3 * i], &C.Frame), Float))
                << C.Name << ", target " << i;
            EXPECT_TRUE(SameBits(Out[i], Float)) << C.Name << ", target " << i << ", batched";
        }
    }
    const double Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const pw_marker_frame Frame = {500, 500, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    EXPECT_EQ(pw_marker_place_d(Identity, nullptr, nullptr, &Frame).state, PW_MARKER_NONE);
    EXPECT_EQ(pw_marker_place_many_d(Identity, nullptr, nullptr, 1, &Frame, Out.data()), 0U);
}

// Doubles at the ends of their range: NONE where an intermediate value
// overflows, else the marker the model gives (the right side, on the ray).
TEST(MarkerLibrary, DoublesAtTheEndsOfTheirRange)
{
    // Big is within a factor of two of the largest double, about 1.8e308; Tiny is below the
    // smallest normal one, about 2.2e-308, and so is subnormal.
    constexpr double Big = 1e308, Tiny = 1e-310;
    const double F = 1.7320508075688772; // a 60-degree field of view
    // Stored by columns: the -1 at index 11 makes w equal to -z, so a target at z = -1e-310 has w
    // = 1e-310.
    const double Perspective[16] = {F, 0, 0, 0, 0, F, 0, 0, 0, 0, -1.02, -1, 0, 0, -0.202, 0};
    struct Row {
        const char* Name;
        double ModelView[16];
        bool HasProjection;
        double Projection[16];
        double Target[3];
        pw_marker_state State;
    };
    const double I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Builds a row from pointers, since an array member cannot be initialised from one. A null
    // Projection leaves zeros in the row and clears HasProjection, which the loop below turns back
    // into a null pointer.
    auto Make = [&](const char* Name, const double* ModelView, const double* Projection, double X, double Y, double Z,
                    pw_marker_state State) {
        Row R{Name, {}, Projection != nullptr, {}, {X, Y, Z}, State};
        std::copy(ModelView, ModelView + 16, R.ModelView);
        if (Projection)
            std::copy(Projection, Projection + 16, R.Projection);
        return R;
    };
    double Huge[16];
    std::copy(I, I + 16, Huge);
    Huge[0] = Big, Huge[4] = -Big; // x and y each fine, their sum for (10, -10) overflows
    double DeepZ[16];
    std::copy(I, I + 16, DeepZ);
    // For z = -1e300 the product is -1e600, past the double range, while x and y stay 1. A check
    // of x and y alone would miss it.
    DeepZ[10] = 1e300; // z alone overflows, x and y stay small
    double HugeProjection[16];
    std::copy(Perspective, Perspective + 16, HugeProjection);
    HugeProjection[0] = Big;
    // The rows sit on both sides of a limit. For x = 1 the clip x is 1.73: over w = 1e-310 it is
    // about 1.7e310 and overflows, over w = 1e-300 it is 1.7e300 and fits, and both must be
    // OFF_SCREEN. At 1e154 each square is 1e308 and the sum of three is 3e308, too large for a
    // double, though the distance itself, 1.7e154, is not.
    const std::vector<Row> Rows = {
        Make("a direction near the largest double, no projection", I, nullptr, Big, 5e307, -1, PW_MARKER_OFF_SCREEN),
        Make("behind, near the largest double", I, nullptr, -Big, -Big, 1, PW_MARKER_BEHIND),
        Make("near 1e154: the distance's squares overflow, it saturates", I, Perspective, 1e154, 1e154, -1e154,
             PW_MARKER_OFF_SCREEN),
        Make("near 1e154 behind, through the projection's linear part", I, Perspective, 3e153, -1e154, 1e154,
             PW_MARKER_BEHIND),
        Make("a subnormal direction", I, nullptr, 1e-320, 2e-320, -1, PW_MARKER_OFF_SCREEN),
        Make("a tiny w in front: the projected point overflows, the marker points at it", I, Perspective, 1, 0.5, -Tiny,
             PW_MARKER_OFF_SCREEN),
        Make("a tiny w, not overflowing", I, Perspective, 1, 1, -1e-300, PW_MARKER_OFF_SCREEN),
        Make("the eye-space target overflows", Huge, nullptr, 10, 1, -1, PW_MARKER_NONE),
        Make("the eye-space target's sum is infinity minus infinity", Huge, nullptr, 10, -10, -1, PW_MARKER_NONE),
        Make("the eye-space target's z alone overflows", DeepZ, nullptr, 1, 1, -1e300, PW_MARKER_NONE),
        Make("clip x overflows", I, HugeProjection, 10, 0, -1, PW_MARKER_NONE),
        Make("behind, the linear part overflows", I, HugeProjection, 10, 0, 1, PW_MARKER_NONE),
    };
    for (const pw_marker_shape Shape : {PW_MARKER_RECTANGLE, PW_MARKER_ELLIPSE})
        for (const Row& R : Rows) {
            SCOPED_TRACE(std::string(R.Name) + (Shape == PW_MARKER_ELLIPSE ? ", ellipse" : ", rectangle"));
            // Four different insets put the inner area's centre off the frame's centre on both
            // axes, so a mix-up of the two centres or of opposite sides moves the marker.
            const pw_marker_frame Frame = {500, 400, 10, 20, 30, 40, Shape};
            const double* P = R.HasProjection ? R.Projection : nullptr;
            const pw_marker M = pw_marker_place_d(R.ModelView, P, R.Target, &Frame);
            ASSERT_EQ(M.state, R.State);
            // NONE rows stop before the model: it works in long double, which may hold a value
            // that overflows a double, and could then give a marker where the library must give
            // none. The bits are compared so that a -0 in the output fails too.
            if (M.state == PW_MARKER_NONE) {
                EXPECT_TRUE(SameBits(M, pw_marker{PW_MARKER_NONE, 0, 0, 0, 0}));
                continue;
            }
            const Expected E = Model(R.ModelView, P, R.Target, Frame);
            EXPECT_EQ(E.State, M.state);
            EXPECT_NEAR(M.x, E.X, 1e-3);
            EXPECT_NEAR(M.y, E.Y, 1e-3);
            EXPECT_NEAR(M.angle, E.Angle, 1e-6);
            // Relative, because the distances run from about 1 to FLT_MAX, where the model caps
            // its own.
            EXPECT_NEAR(M.distance, E.Distance, 1e-6 * E.Distance);
            EXPECT_EQ(BorderFault(M, Frame, E.Dx, E.Dy), "");
        }
}

// Every batch path against the single call on every pairing of the table's
// inputs (the unusable ones too), as they are and with each zero of the
// matrices made -0.
TEST(MarkerLibrary, EveryPathGivesTheSingleCallsBits)
{
    std::vector<float> Targets;
    for (const Case& C : Cases())
        Targets.insert(Targets.end(), C.Target, C.Target + 3);
    const size_t Count = Targets.size() / 3;
    for (const bool NegativeZeros : {false, true})
        for (const Case& C : Cases()) {
            float ModelView[16], Projection[16];
            double ModelViewD[16], ProjectionD[16];
            for (int i = 0; i < 16; ++i) {
                // The test == 0 holds for both zeros and fails for NaN, so just the zeros change.
                // Their sign can reach a result: -0 + -0 is -0, but 0 + -0 is 0, and SameBits
                // tells the two apart.
                ModelView[i] = NegativeZeros && C.ModelView[i] == 0 ? -0.0F : C.ModelView[i];
                Projection[i] = NegativeZeros && C.Projection[i] == 0 ? -0.0F : C.Projection[i];
                // Widened from the altered floats, not from the case, so that the batch and the
                // single call see the same zeros.
                ModelViewD[i] = ModelView[i], ProjectionD[i] = Projection[i];
            }
            const float* P = C.HasProjection ? Projection : nullptr;
            for (const int Path : {PW_PATH_SCALAR, PW_PATH_SSE2, PW_PATH_AVX2}) {
                // A path this machine lacks is skipped without a failure, so a pass covers the
                // available paths alone.
                if (!pw_marker_path_available(Path))
                    continue;
                // A new vector for each path, so that markers left by the path before cannot stand
                // in for ones this path failed to write.
                std::vector<pw_marker> Out(Count);
                pw_marker_place_many_path(Path, ModelViewD, C.HasProjection ? ProjectionD : nullptr, Targets.data(), 0,
                                          Count, &C.Frame, Out.data());
                for (size_t i = 0; i < Count; ++i)
                    EXPECT_TRUE(SameBits(Out[i], pw_marker_place(ModelView, P, &Targets[3 * i], &C.Frame)))
                        << C.Name << ", target " << i << ", path " << Path << (NegativeZeros ? ", zeros -0" : "");
            }
        }
}

// The known-answer check passes in the build whose bits it holds, each of
// the tree's builds (sanitizers, clang) included.
TEST(MarkerLibrary, SelfTestPasses) { EXPECT_EQ(pw_marker_self_test(), 1); }

TEST(MarkerLibrary, VersionIsTheProjects)
{
    // The library reports its version at run time, while the macros below are fixed when this test
    // is compiled. Holding both to PATHWICK_VERSION catches a header and a library that have
    // drifted apart.
    EXPECT_STREQ(pw_marker_version(), PATHWICK_VERSION);
    const std::string Header = std::to_string(PW_MARKER_VERSION_MAJOR) + "." + std::to_string(PW_MARKER_VERSION_MINOR) +
        "." + std::to_string(PW_MARKER_VERSION_PATCH);
    EXPECT_EQ(Header, PATHWICK_VERSION);
}

} // namespace
