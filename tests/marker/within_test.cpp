// pw_marker_spread_within through its C interface: each unusable argument,
// obstacles on the border, at the centre, at a corner, at their nearest border
// point and at the gap exactly, border markers with a point that is not
// finite, hand-worked HUD cases, pw_marker_spread's bits without limits, the
// model's solver against brute force over active sets, its nearest point by
// hand and against a dense search, and a few thousand seeded layouts against
// the model (tests/exhaustive has the long run).
#include "tests/marker/seeded_random.h"
#include "tests/marker/spread_layouts.h"
#include "tests/marker/spread_model.h"
#include "tests/marker/unusable_calls.h"
#include "tests/marker/within_model.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace marker_test;

constexpr unsigned Clear = PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
const pw_marker_frame Box = {400, 300, 0, 0, 0, 0, PW_MARKER_RECTANGLE}; // places: top x, right 400 + y, ...

pw_marker Off(float X, float Y, float Distance = 1) { return {PW_MARKER_OFF_SCREEN, X, Y, 0.25F, Distance}; }
pw_marker On(float X, float Y) { return {PW_MARKER_ON_SCREEN, X, Y, -0.5F, 7}; }

// The border marker pw_marker_place gives a target in the screen direction (Dx, Dy), y down.
pw_marker Toward(const pw_marker_frame& Frame, double Dx, double Dy)
{
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float Target[3] = {static_cast<float>(Dx), static_cast<float>(-Dy), -10};
    return pw_marker_place(Identity, nullptr, Target, &Frame);
}

const Layout& NamedLayout(const std::string& Name)
{
    static const std::vector<Layout> All = NamedLayouts();
    for (const Layout& L : All)
        if (L.Name == Name)
            return L;
    throw std::runtime_error("no layout " + Name);
}

WithinLayout Within(std::string Name, pw_marker_frame Frame, float Gap, float MaxMove, unsigned Flags,
                    std::vector<pw_marker> Markers, std::vector<float> Priority = {})
{
    const bool HasPriority = !Priority.empty();
    return {{std::move(Name), Frame, Gap, std::move(Markers), HasPriority, std::move(Priority)}, MaxMove, Flags};
}

std::string Fault(const WithinLayout& L, const Spread& S)
{
    WithinTally Tally;
    return WithinFault(L, S, BorderModel(L.Base.Frame), Tally);
}

// ---- The model's own parts, against brute force and by hand.

// The least-squares problem over rows solved by trying every working set of
// at most as many rows as variables: each one's equality problem by dense
// elimination, the best feasible one kept in `Best`. Exponential, so small
// problems only; false if no working set gives a feasible point (then none
// exists).
bool BruteForce(const std::vector<Row>& Rows, const std::vector<long double>& S, std::vector<long double>& Best)
{
    const size_t N = S.size(), R = Rows.size();
    long double BestCost = INFINITY;
    std::vector<size_t> Pick;
    std::function<void(size_t)> Choose = [&](size_t From) {
        // t = s + A^T lambda with (A A^T) lambda = b - A s, by Gaussian elimination with partial pivoting.
        const size_t K = Pick.size();
        std::vector<std::vector<long double>> M(K, std::vector<long double>(K + 1, 0));
        for (size_t a = 0; a < K; ++a) {
            const Row& Ra = Rows[Pick[a]];
            for (size_t b = 0; b < K; ++b) {
                const Row& Rb = Rows[Pick[b]];
                for (int i = 0; i < Ra.Terms; ++i)
                    for (int j = 0; j < Rb.Terms; ++j)
                        if (Ra.Var[i] == Rb.Var[j])
                            M[a][b] += Ra.Coef[i] * Rb.Coef[j];
            }
            M[a][K] = Ra.Bound;
            for (int i = 0; i < Ra.Terms; ++i)
                M[a][K] -= Ra.Coef[i] * S[Ra.Var[i]];
        }
        bool Singular = false;
        for (size_t c = 0; c < K && !Singular; ++c) {
            size_t Pivot = c;
            for (size_t r = c + 1; r < K; ++r)
                if (std::fabs(M[r][c]) > std::fabs(M[Pivot][c]))
                    Pivot = r;
            if (std::fabs(M[Pivot][c]) < 1e-9L) {
                Singular = true;
                break;
            }
            std::swap(M[c], M[Pivot]);
            for (size_t r = 0; r < K; ++r)
                if (r != c) {
                    const long double F = M[r][c] / M[c][c];
                    for (size_t k = c; k <= K; ++k)
                        M[r][k] -= F * M[c][k];
                }
        }
        if (!Singular) {
            std::vector<long double> T = S;
            for (size_t a = 0; a < K; ++a) {
                const long double Lambda = M[a][K] / M[a][a];
                for (int i = 0; i < Rows[Pick[a]].Terms; ++i)
                    T[Rows[Pick[a]].Var[i]] += Lambda * Rows[Pick[a]].Coef[i];
            }
            bool Holds = true;
            for (const Row& Rw : Rows) {
                long double Sum = 0;
                for (int i = 0; i < Rw.Terms; ++i)
                    Sum += Rw.Coef[i] * T[Rw.Var[i]];
                Holds = Holds && Sum >= Rw.Bound - 1e-12L;
            }
            long double Cost = 0;
            for (size_t v = 0; v < N; ++v)
                Cost += (T[v] - S[v]) * (T[v] - S[v]);
            if (Holds && Cost < BestCost)
                BestCost = Cost, Best = T;
        }
        if (K == N)
            return;
        for (size_t r = From; r < R; ++r) {
            Pick.push_back(r);
            Choose(r + 1);
            Pick.pop_back();
        }
    };
    Choose(0);
    return BestCost < INFINITY;
}

// Small member sets: clustered places (some equal), obstacles among them,
// gaps and limits that often meet exactly.
std::vector<Member> SmallMembers(Random& R, long double Length, size_t Count, size_t Obstacles)
{
    std::vector<Member> Members;
    long double Centre = R.In(0, static_cast<double>(Length));
    for (size_t k = 0; k < Count; ++k) {
        long double Place;
        switch (R.Next() % 4) {
        case 0: Place = R.In(0, static_cast<double>(Length)); break;
        case 1: Place = Centre; break;
        default: Place = Centre + R.In(-15, 15); break;
        }
        Place = std::fmod(Place + Length, Length);
        Members.push_back({Place, k, k < Obstacles});
    }
    std::sort(Members.begin(), Members.end(), [](const Member& A, const Member& B) {
        return std::make_pair(A.Place, A.Index) < std::make_pair(B.Place, B.Index);
    });
    return Members;
}

TEST(MarkerWithinModel, TheSolverAndTheFeasibilityTestAgreeWithBruteForce)
{
    size_t Solved = 0, Infeasible = 0;
    for (uint64_t Seed = 0; Seed < 3000; ++Seed) {
        Random R{Seed * 0x9E3779B97F4A7C15ULL + 5};
        const long double Length = 100;
        const size_t Count = 1 + R.Next() % 5, Obstacles = R.Next() % std::min<size_t>(3, Count);
        const std::vector<Member> Members = SmallMembers(R, Length, Count, Obstacles);
        const long double Gaps[5] = {0, 10, 25, 40, static_cast<long double>(R.In(0, 60))};
        const long double Moves[5] = {0, 5, 12.5L, INFINITY, static_cast<long double>(R.In(0, 30))};
        const long double Gap = Gaps[R.Next() % 5], MaxMove = Moves[R.Next() % 5];
        std::vector<long double> Places, Start;
        const std::vector<Row> Rows = MemberRows(Members, Gap, MaxMove, Length, 0, Places);
        const std::string Name = "seed " + std::to_string(Seed) + ": " + std::to_string(Count) + " members, " +
            std::to_string(Obstacles) + " obstacles, gap " + std::to_string(static_cast<double>(Gap)) + ", max_move " +
            std::to_string(static_cast<double>(MaxMove));
        std::vector<long double> Brute;
        const bool Fits = Feasible(Rows, Places.size(), &Start);
        ASSERT_EQ(Fits, BruteForce(Rows, Places, Brute)) << Name;
        if (!Fits) {
            ++Infeasible;
            continue;
        }
        const LeastMoves Best = SolveLeastMoves(Rows, Places, Start);
        ASSERT_EQ(KktFault(Rows, Places, Best, 1e-9L), "") << Name;
        for (size_t v = 0; v < Places.size(); ++v)
            ASSERT_NEAR(static_cast<double>(Best.T[v]), static_cast<double>(Brute[v]), 1e-9)
                << Name << ", member " << v;
        ++Solved;
    }
    EXPECT_GT(Solved, 1500U);
    EXPECT_GT(Infeasible, 300U);
}

// Larger problems (up to 300 members, clusters, obstacles) against the KKT
// certificate, which proves the optimum of a convex problem; the feasibility
// test's answer is a certificate too (a solution, or a negative cycle).
TEST(MarkerWithinModel, TheSolverHoldsItsCertificateOnLargerProblems)
{
    size_t Solved = 0;
    for (uint64_t Seed = 0; Seed < 300; ++Seed) {
        Random R{Seed + 77};
        const long double Length = 2000;
        const size_t Count = 20 + R.Next() % 280;
        std::vector<Member> Members = SmallMembers(R, Length, Count, R.Next() % 10);
        const long double Gap = Length / Count * R.In(0.2, 1.1), MaxMove = R.OneIn(4) ? INFINITY : Gap * R.In(0, 5);
        std::vector<long double> Places, Start;
        std::vector<Row> Rows = MemberRows(Members, Gap, MaxMove, Length, 0, Places);
        // Drop members until the rest have a layout.
        while (!Feasible(Rows, Places.size(), &Start)) {
            Members.erase(Members.begin() + static_cast<std::ptrdiff_t>(R.Next() % Members.size()));
            Rows = MemberRows(Members, Gap, MaxMove, Length, 0, Places);
        }
        const LeastMoves Best = SolveLeastMoves(Rows, Places, Start);
        ASSERT_EQ(KktFault(Rows, Places, Best, 1e-9L), "") << "seed " << Seed << ", " << Members.size() << " members";
        ++Solved;
    }
    EXPECT_EQ(Solved, 300U);
}

// The nearest border point by hand: on the rectangle the nearest side's
// foot, ties (a diagonal, the centre) to the point nearer the top, then the
// left; outside the inner area the rectangle's nearest point; on the ellipse
// the minor axis's end for a point on that axis, the major axis's end past
// its centre of curvature, the top one of two at the centre.
TEST(MarkerWithinModel, TheNearestBorderPointByHand)
{
    struct Case {
        pw_marker_frame Frame;
        float X, Y;
        double Distance, Px, Py; // the nearest point
    };
    const pw_marker_frame Tall = {300, 400, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    const pw_marker_frame Inset = {400, 300, 50, 50, 50, 50, PW_MARKER_RECTANGLE};
    const pw_marker_frame Oval = {400, 300, 10, 10, 10, 10, PW_MARKER_ELLIPSE}; // semi-axes 190 and 140
    const pw_marker_frame Upright = {300, 400, 0, 0, 0, 0, PW_MARKER_ELLIPSE};
    const pw_marker_frame Circle = {300, 300, 0, 0, 0, 0, PW_MARKER_ELLIPSE};
    const Case Cases[] = {
        {Box, 395, 10, 5, 400, 10},    // the right side, not the ray's point (6.155 away)
        {Box, 400, 0, 0, 400, 0},      // a corner, exactly
        {Box, 0, 0, 0, 0, 0},          // the start
        {Box, 200, 20, 20, 200, 0},    // the top
        {Box, 100, 300, 0, 100, 300},  // on the bottom
        {Box, 200, 150, 150, 200, 0},  // the centre: top and bottom as near, the top wins
        {Box, 390, 10, 10, 390, 0},    // a diagonal: the top before the right
        {Box, 10, 290, 10, 0, 290},    // the left before the bottom
        {Box, 390, 290, 10, 400, 290}, // the right before the bottom
        {Box, 10, 10, 10, 10, 0},      // the top before the left
        {Tall, 150, 200, 150, 0, 200}, // the centre: left and right as near, the left wins
        {Inset, 20, 240, 30, 50, 240}, // outside the inner area
        {Inset, 20, 20, 30 * std::sqrt(2.0), 50, 50},
        {Oval, 200, 50, 40, 200, 10},   // the minor axis
        {Oval, 200, 150, 140, 200, 10}, // the centre
        {Oval, 300, 150, 90, 390, 150}, // the major axis past the centre of curvature: its end
        {Oval, 50, 150, 40, 10, 150},
        {Upright, 150, 200, 150, 0, 200}, // the centre of an upright ellipse: the left
        {Circle, 150, 150, 150, 150, 0},  // the centre of a circle: the top
        {Circle, 150 + 30, 150 + 40, 100, 150 + 90, 150 + 120},
    };
    for (const Case& C : Cases) {
        const BorderModel B(C.Frame);
        const NearPoint P = NearestBorderPoint(B, C.X, C.Y);
        const std::string Name = "(" + std::to_string(C.X) + ", " + std::to_string(C.Y) + ") on a " +
            (C.Frame.shape ? "ellipse" : "rectangle") + " of " + std::to_string(C.Frame.width) + " by " +
            std::to_string(C.Frame.height);
        EXPECT_NEAR(static_cast<double>(P.Distance), C.Distance, 1e-9) << Name;
        EXPECT_NEAR(static_cast<double>(P.X), C.Px, 1e-6) << Name;
        EXPECT_NEAR(static_cast<double>(P.Y), C.Py, 1e-6) << Name;
        const float Fx = static_cast<float>(C.Px), Fy = static_cast<float>(C.Py);
        if (Fx == C.Px && Fy == C.Py) {
            EXPECT_NEAR(static_cast<double>(P.Place), static_cast<double>(B.Place(Fx, Fy)), 1e-9) << Name;
        }
    }
    // On the major axis short of the centre of curvature, two points are as near: the top one.
    const BorderModel E(Oval);
    const NearPoint Axis = NearestBorderPoint(E, 220, 150);
    const long double C = 190.0L * 20 / (190.0L * 190 - 140.0L * 140); // the cosine of its angle
    EXPECT_NEAR(static_cast<double>(Axis.X), static_cast<double>(200 + 190 * C), 1e-6);
    EXPECT_NEAR(static_cast<double>(Axis.Y), static_cast<double>(150 - 140 * std::sqrt(1 - C * C)), 1e-6);
}

// The nearest point on ellipses from round to flat, against the best of a
// dense sampling of the whole curve (which it can never be farther than),
// for points inside, outside, on the axes and at the centre; on an axis the
// tie goes to the top, then the left.
TEST(MarkerWithinModel, TheNearestPointOnTheEllipseAgreesWithADenseSearch)
{
    const pw_marker_frame Frames[] = {{300, 300, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
                                      {1280, 720, 20, 10, 20, 30, PW_MARKER_ELLIPSE},
                                      {390, 844, 0, 40, 0, 30, PW_MARKER_ELLIPSE},
                                      {2000, 60, 0, 0, 0, 0, PW_MARKER_ELLIPSE}};
    constexpr size_t Samples = size_t{1} << 18;
    for (const pw_marker_frame& F : Frames) {
        const BorderModel B(F);
        const InnerArea& A = B.A;
        Random R{static_cast<uint64_t>(F.width * 7 + F.height)};
        for (int Point = 0; Point < 60; ++Point) {
            double X = A.CentreX + A.HalfWidth * R.In(-1.3, 1.3), Y = A.CentreY + A.HalfHeight * R.In(-1.3, 1.3);
            if (Point % 5 == 1)
                Y = A.CentreY;
            if (Point % 5 == 2)
                X = A.CentreX;
            const float Fx = static_cast<float>(X), Fy = static_cast<float>(Y);
            const NearPoint P = NearestBorderPoint(B, Fx, Fy);
            double Best = INFINITY, Bx = 0, By = 0;
            for (size_t k = 0; k < Samples; ++k) {
                const double T = 2 * 3.14159265358979323846 * static_cast<double>(k) / Samples;
                const double Qx = A.CentreX + A.HalfWidth * std::cos(T), Qy = A.CentreY + A.HalfHeight * std::sin(T);
                const double D = std::hypot(Qx - Fx, Qy - Fy);
                if (D < Best - 1e-9 || (D <= Best + 1e-9 && (Qy < By - 1e-6 || (Qy <= By + 1e-6 && Qx < Bx))))
                    Best = D, Bx = Qx, By = Qy;
            }
            const std::string Name = "(" + std::to_string(Fx) + ", " + std::to_string(Fy) + ")";
            EXPECT_LE(static_cast<double>(P.Distance), Best + 1e-9) << Name;
            EXPECT_GE(static_cast<double>(P.Distance), Best - 1e-3) << Name;
            EXPECT_NEAR(static_cast<double>(P.X), Bx, 0.5) << Name;
            EXPECT_NEAR(static_cast<double>(P.Y), By, 0.5) << Name;
            const long double Ex = (P.X - A.CentreX) / A.HalfWidth, Ey = (P.Y - A.CentreY) / A.HalfHeight;
            EXPECT_NEAR(static_cast<double>(Ex * Ex + Ey * Ey), 1, 1e-12) << Name;
            EXPECT_NEAR(static_cast<double>(B.Apart(P.Place, B.PlaceOfAngle(std::atan2(Ey, Ex)))), 0, 1e-9) << Name;
        }
    }
}

// The check itself: the library's answers on seeded layouts, each made
// wrong in one way (a shown marker 0.01 px along its side, a hidden one shown
// or a shown one hidden, a hidden one shown by a marker farther than the
// nearest), must each be found wrong. Decisions at the edge of feasibility may
// go either way, so layouts with one are left out of the second and third.
TEST(MarkerWithinModel, TheCheckFindsWrongAnswers)
{
    size_t Tried[4] = {}, Found[4] = {};
    for (uint64_t Seed = 0; Seed < 600; ++Seed) {
        const WithinLayout L = MakeWithinLayout(Seed);
        const BorderModel B(L.Base.Frame);
        const Spread Right = RunWithin(L);
        WithinTally Tally;
        if (!WithinFault(L, Right, B, Tally).empty() || Tally.OrderUnclear > 0)
            continue; // the library's own answer is wrong here, or not judged: nothing to learn
        std::vector<size_t> Shown, Hidden;
        for (size_t i = 0; i < Right.Markers.size(); ++i) {
            if (!OnTheBorder(L.Base.Markers[i]) || !std::isfinite(L.Base.Markers[i].x) ||
                !std::isfinite(L.Base.Markers[i].y))
                continue;
            (Right.Markers[i].state == PW_MARKER_HIDDEN ? Hidden : Shown).push_back(i);
        }
        Random R{Seed + 99};
        auto Expect = [&](int Kind, const Spread& Wrong) {
            ++Tried[Kind];
            WithinTally Ignored;
            Found[Kind] += !WithinFault(L, Wrong, B, Ignored).empty();
        };
        const InnerArea& A = B.A;
        for (const size_t i : Shown) // along the top side
            if (!A.Ellipse && Right.Markers[i].y == A.Top && Right.Markers[i].x > A.Left &&
                Right.Markers[i].x + 1 < A.Right) {
                Spread Wrong = Right;
                Wrong.Markers[i].x += 0.01F;
                Expect(0, Wrong);
                break;
            }
        if (Tally.EdgeDecisions == 0 && !Hidden.empty()) {
            const size_t i = Hidden[R.Next() % Hidden.size()];
            Spread Wrong = Right;
            Wrong.Markers[i] = L.Base.Markers[i];
            Wrong.ShownAs[i] = i;
            Expect(1, Wrong);
        }
        if (Tally.EdgeDecisions == 0 && Shown.size() >= 2) {
            const size_t i = Shown[R.Next() % Shown.size()], By = Shown[0] == i ? Shown[1] : Shown[0];
            Spread Wrong = Right;
            Wrong.Markers[i].state = PW_MARKER_HIDDEN;
            Wrong.Markers[i].x = Right.Markers[By].x, Wrong.Markers[i].y = Right.Markers[By].y;
            Wrong.ShownAs[i] = By;
            Expect(2, Wrong);
        }
        for (const size_t i : Hidden) { // shown by a marker farther than its own by more than a pixel
            const auto Apart = [&](size_t j) {
                return B.Apart(B.Place(Right.Markers[j].x, Right.Markers[j].y),
                               B.Place(L.Base.Markers[i].x, L.Base.Markers[i].y));
            };
            const auto Farther = std::find_if(Shown.begin(), Shown.end(),
                                              [&](size_t j) { return Apart(j) > Apart(Right.ShownAs[i]) + 1; });
            if (Farther == Shown.end())
                continue;
            Spread Wrong = Right;
            Wrong.ShownAs[i] = *Farther;
            Wrong.Markers[i].x = Right.Markers[*Farther].x, Wrong.Markers[i].y = Right.Markers[*Farther].y;
            Expect(3, Wrong);
            break;
        }
    }
    for (int Kind = 0; Kind < 4; ++Kind) {
        EXPECT_GT(Tried[Kind], 50U) << Kind;
        EXPECT_EQ(Found[Kind], Tried[Kind]) << Kind;
    }
}

// ---- Unusable arguments.

TEST(MarkerWithin, UnusableArgumentsChangeNothing)
{
    const Layout& Base = NamedLayout("more markers than fit, priorities with ties and NaN");
    std::vector<pw_marker> Given = Base.Markers;
    Given.push_back(On(200, 3)); // an obstacle, which must not change either
    EXPECT_EQ(pw_marker_spread_within_work_size(SIZE_MAX), SIZE_MAX);
    std::vector<unsigned char> Work(pw_marker_spread_within_work_size(Given.size()));
    std::vector<float> Priority = Base.Priority;
    Priority.push_back(3);
    for (const auto& [Name, Change] : WithinUnusableRows()) {
        std::vector<pw_marker> Markers = Given;
        std::vector<size_t> ShownAs(Markers.size(), 77);
        UnusableCall C{
            Base.Frame, nullptr, Base.Gap, 40, Clear, Markers.data(), Markers.size(), Work.data(), Work.size(),
            false,      0,       0,        0,  0,     nullptr};
        C.FramePointer = &C.Frame;
        Change(C);
        EXPECT_EQ(pw_marker_spread_within(C.FramePointer, C.Gap, C.MaxMove, C.Flags, C.Markers, C.Count,
                                          Priority.data(), ShownAs.data(), C.Work, C.WorkSize),
                  0)
            << Name;
        for (size_t i = 0; i < Markers.size(); ++i)
            EXPECT_TRUE(SameBits(Markers[i], Given[i]) && ShownAs[i] == 77) << Name << ": marker " << i;
    }
    EXPECT_EQ(
        pw_marker_spread_within(&Base.Frame, 10, 5, Clear, nullptr, 0, nullptr, nullptr, Work.data(), Work.size()), 1)
        << "no markers at all";
}

// max_move 0, -0, the largest float and INFINITY are all usable.
TEST(MarkerWithin, EveryNonNegativeMaxMoveIsUsable)
{
    const Layout& Base = NamedLayout("more markers than fit, the nearest shown");
    for (const float MaxMove : {0.0F, -0.0F, FLT_TRUE_MIN, 30.0F, FLT_MAX, INFINITY}) {
        const WithinLayout L{Base, MaxMove, Clear};
        const Spread S = RunWithin(L);
        EXPECT_EQ(S.Returned, 1) << MaxMove;
        EXPECT_EQ(Fault(L, S), "") << "max_move " << MaxMove;
    }
}

TEST(MarkerWithin, TheWorkMayLieAnywhereAndShownAsMayBeNull)
{
    const Layout& Base = NamedLayout("more markers than fit, an ellipse");
    WithinLayout L{Base, 25, Clear};
    L.Base.Markers.push_back(On(200, 15));
    const Spread Expected = RunWithin(L);
    ASSERT_EQ(Fault(L, Expected), "");
    const size_t Need = pw_marker_spread_within_work_size(L.Base.Markers.size());
    std::vector<unsigned char> Work(Need + 8);
    for (size_t Offset = 1; Offset < 8; Offset += 3) {
        std::vector<pw_marker> Markers = L.Base.Markers;
        ASSERT_EQ(pw_marker_spread_within(&L.Base.Frame, L.Base.Gap, L.MaxMove, L.Flags, Markers.data(), Markers.size(),
                                          nullptr, nullptr, Work.data() + Offset, Need),
                  1);
        for (size_t i = 0; i < Markers.size(); ++i)
            EXPECT_TRUE(SameBits(Markers[i], Expected.Markers[i])) << "offset " << Offset << ", marker " << i;
    }
}

// ---- With no limit and no obstacles: pw_marker_spread, bit for bit.

void ExpectTheSpreadsBits(const WithinLayout& L)
{
    const Spread Within = RunWithin(L), Plain = RunSpread(L.Base);
    ASSERT_EQ(Within.Returned, Plain.Returned) << L.Base.Name;
    for (size_t i = 0; i < Plain.Markers.size(); ++i) {
        EXPECT_TRUE(SameBits(Within.Markers[i], Plain.Markers[i])) << L.Base.Name << ", marker " << i;
        EXPECT_EQ(Within.ShownAs[i], Plain.ShownAs[i]) << L.Base.Name << ", marker " << i;
    }
}

TEST(MarkerWithin, WithNoLimitAndNoObstaclesTheSpreadsBits)
{
    for (const Layout& L : NamedLayouts())
        ExpectTheSpreadsBits({L, INFINITY, 0});
    size_t Flagged = 0;
    for (uint64_t Seed = 0; Seed < 1500; ++Seed) {
        const Layout L = MakeLayout(Seed);
        ExpectTheSpreadsBits({L, INFINITY, 0});
        if (HasFailure())
            return;
        // With the flag, where no on-screen marker is near enough to be an obstacle.
        const WithinLayout Flag{L, INFINITY, Clear};
        const BorderModel B(L.Frame);
        bool Near = false;
        for (const pw_marker& M : L.Markers)
            if (M.state == PW_MARKER_ON_SCREEN) {
                Near = Near || NearestBorderPoint(B, M.x, M.y).Distance <= L.Gap + 1e-6L;
            }
        if (!Near) {
            ExpectTheSpreadsBits(Flag);
            ++Flagged;
        }
    }
    EXPECT_GT(Flagged, 300U);
}

// ---- Obstacles.

// An obstacle on the border at x = 200 (place 200): the marker at 205 keeps a
// gap of 20 from it. Without the flag it is not an obstacle, and a lone marker
// stays where it is.
TEST(MarkerWithin, AnObstacleOnTheBorderKeepsTheGap)
{
    const WithinLayout L = Within("obstacle on the border", Box, 20, INFINITY, Clear, {On(200, 0), Off(205, 0)});
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    EXPECT_NEAR(S.Markers[1].x, 220, 1e-3);
    EXPECT_EQ(S.Markers[1].y, 0);
    EXPECT_TRUE(SameBits(S.Markers[0], L.Base.Markers[0]));
    EXPECT_EQ(S.ShownAs, (std::vector<size_t>{0, 1}));
    WithinLayout Unflagged = L;
    Unflagged.Flags = 0;
    const Spread U = RunWithin(Unflagged);
    EXPECT_TRUE(SameBits(U.Markers[1], L.Base.Markers[1]));
}

// The top-right corner (place 400) as an obstacle: the marker before it on the
// top side goes to 380, the one after it on the right side to 420.
TEST(MarkerWithin, AnObstacleAtACorner)
{
    const WithinLayout L =
        Within("obstacle at a corner", Box, 20, INFINITY, Clear, {Off(395, 0), On(400, 0), Off(400, 5, 2)});
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    EXPECT_NEAR(S.Markers[0].x, 380, 1e-3);
    EXPECT_EQ(S.Markers[0].y, 0);
    EXPECT_EQ(S.Markers[2].x, 400);
    EXPECT_NEAR(S.Markers[2].y, 20, 1e-3);
}

// A marker at the inner centre is an obstacle once the gap reaches the
// nearest side, at the top one of two: the marker at 250 on the top side
// keeps the gap after it, at 360 (with the bottom's point, 900, it would
// stay). On the ellipse it moves too.
TEST(MarkerWithin, TheCentreIsAnObstacleAtTheTop)
{
    for (const pw_marker_frame& F : {Box, pw_marker_frame{400, 300, 0, 0, 0, 0, PW_MARKER_ELLIPSE}}) {
        const BorderModel B(F);
        const pw_marker Marker = F.shape ? Toward(F, 0.2, -1) : Off(250, 0);
        const WithinLayout L = Within("centre", F, 160, INFINITY, Clear, {Marker, On(200, 150)});
        const Spread S = RunWithin(L);
        EXPECT_EQ(Fault(L, S), "") << F.shape;
        EXPECT_NEAR(static_cast<double>(B.Place(S.Markers[0].x, S.Markers[0].y)),
                    static_cast<double>(NearestBorderPoint(B, 200, 0).Place + 160), 1e-3)
            << F.shape;
        WithinLayout Short = L;
        Short.Base.Gap = 149;
        const Spread U = RunWithin(Short);
        EXPECT_TRUE(SameBits(U.Markers[0], Marker)) << F.shape << ": 150 from the border, not an obstacle at 149";
    }
}

// At most the gap away, straight-line to the nearest border point: at 20
// exactly it is an obstacle, at 20.5 not; near a corner the nearest side
// counts (not the point on the ray from the centre, 6.155 away), and on a
// corner's diagonal the top side.
TEST(MarkerWithin, AnObstacleIsAtMostTheGapFromItsNearestBorderPoint)
{
    struct Case {
        pw_marker Obstacle, Marker;
        float Gap;
        bool Pushed;
        double Place; // the obstacle's
    };
    const BorderModel B(Box);
    const Case Cases[] = {
        {On(200, 20), Off(205, 0), 20, true, 200},
        {On(200, 20.5F), Off(205, 0), 20, false, 200},
        {On(200, 19.5F), Off(205, 0), 20, true, 200},
        {On(395, 10), Off(400, 12), 5, true, 410},     // 5 from the right side
        {On(395, 10), Off(400, 12), 4.9F, false, 410}, // and so not at 4.9
        {On(390, 10), Off(395, 0), 10, true, 390},     // the diagonal: the top (at 410 the marker would stay)
        {On(200, 0), Off(200, 0), 0, true, 200},       // gap 0: on the border, and the marker after it (by index)
    };
    for (const Case& C : Cases) {
        const WithinLayout L = Within("at most the gap", Box, C.Gap, INFINITY, Clear, {C.Obstacle, C.Marker});
        const Spread S = RunWithin(L);
        const std::string Name = "obstacle at (" + std::to_string(C.Obstacle.x) + ", " + std::to_string(C.Obstacle.y) +
            "), gap " + std::to_string(C.Gap);
        EXPECT_EQ(Fault(L, S), "") << Name;
        EXPECT_EQ(NearestBorderPoint(B, C.Obstacle.x, C.Obstacle.y).Place, C.Place) << Name;
        if (!C.Pushed) { // no obstacle and no limit: pw_marker_spread, which leaves a lone marker as it is
            EXPECT_TRUE(SameBits(S.Markers[1], C.Marker)) << Name;
            continue;
        }
        EXPECT_NEAR(static_cast<double>(B.Place(S.Markers[1].x, S.Markers[1].y)), C.Place + C.Gap, 1e-3) << Name;
    }
}

// An on-screen marker outside the inner area (in an inset) is an obstacle at
// its nearest border point, as one inside is: (20, 240) in the inner area
// [50, 350] x [50, 250] is 30 px from (50, 240), place 810; the marker at
// (50, 230), place 820, keeps 40 after it, at place 850: (50, 200). (Not the
// border point on its ray, (50, 225), place 825, before which it would go.)
TEST(MarkerWithin, AnObstacleOutsideTheInnerAreaIsAtItsNearestPoint)
{
    const pw_marker_frame Inset = {400, 300, 50, 50, 50, 50, PW_MARKER_RECTANGLE};
    const WithinLayout L = Within("outside the inner area", Inset, 40, INFINITY, Clear, {On(20, 240), Off(50, 230)});
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    EXPECT_EQ(S.Markers[1].x, 50);
    EXPECT_NEAR(S.Markers[1].y, 200, 1e-3);
}

// A border marker whose x or y is not finite is left as it is; the others spread without it.
TEST(MarkerWithin, ABorderMarkerWithAPointNotFiniteStays)
{
    const WithinLayout L = Within("not finite", Box, 20, INFINITY, Clear,
                                  {{PW_MARKER_OFF_SCREEN, NAN, 0, 1, 2},
                                   Off(100, 0),
                                   {PW_MARKER_BEHIND, 0, INFINITY, 1, 2},
                                   Off(110, 0),
                                   {PW_MARKER_OFF_SCREEN, -INFINITY, NAN, 1, 2}});
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    for (const size_t i : {0, 2, 4}) {
        EXPECT_TRUE(SameBits(S.Markers[i], L.Base.Markers[i])) << i;
        EXPECT_EQ(S.ShownAs[i], i);
    }
    EXPECT_NEAR(S.Markers[1].x, 95, 1e-3);
    EXPECT_NEAR(S.Markers[3].x, 115, 1e-3);
}

// A marker hidden beside an obstacle is shown by the nearest shown border
// marker, 90 px away, not by the obstacle 10 px away.
TEST(MarkerWithin, AHiddenMarkerIsNeverShownByAnObstacle)
{
    const WithinLayout L =
        Within("hidden beside an obstacle", Box, 20, 0, Clear, {On(200, 0), Off(210, 0, 2), Off(300, 0, 1)});
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    EXPECT_EQ(S.Markers[1].state, PW_MARKER_HIDDEN);
    EXPECT_EQ(S.ShownAs, (std::vector<size_t>{0, 2, 2}));
    EXPECT_EQ(S.Markers[1].x, 300);
}

// ---- Hand-worked HUD cases.

// Ten targets at one place (x = 200 on the top side), 20 apart, each at most
// 35 from its place: four fit, at 170, 190, 210 and 230 (ties by index), the
// nearest four; the other six hide behind the one at 190 (190 and 210 tie, the
// lower index wins). A lone marker on the bottom side stays. pw_marker_spread
// shows all eleven and pushes the cluster out to 110..290.
TEST(MarkerWithin, AClusterPastItsMaxMoveHidesLocally)
{
    std::vector<pw_marker> Markers(11, Off(200, 300, 0.5F));
    for (int i = 0; i < 10; ++i)
        Markers[i] = Off(200, 0, static_cast<float>(i + 1));
    const WithinLayout L = Within("a cluster past its max_move", Box, 20, 35, Clear, Markers);
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(S.Markers[i].state, PW_MARKER_OFF_SCREEN) << i;
        EXPECT_NEAR(S.Markers[i].x, 170 + 20 * i, 1e-3) << i;
    }
    for (int i = 4; i < 10; ++i) {
        EXPECT_EQ(S.Markers[i].state, PW_MARKER_HIDDEN) << i;
        EXPECT_EQ(S.ShownAs[i], 1U) << i;
    }
    EXPECT_TRUE(SameBits(S.Markers[10], Markers[10]));
    const Spread Plain = RunSpread(L.Base);
    EXPECT_NEAR(Plain.Markers[0].x, 110, 1e-3);
}

// max_move 0: nothing moves; a marker closer than the gap to one already shown hides.
TEST(MarkerWithin, WithMaxMoveZeroNothingMoves)
{
    const WithinLayout L =
        Within("max_move 0", Box, 20, 0, Clear, {Off(100, 0, 2), Off(110, 0, 1), Off(131, 0, 3), Off(400, 50, 4)});
    const Spread S = RunWithin(L);
    EXPECT_EQ(Fault(L, S), "");
    EXPECT_EQ(S.ShownAs, (std::vector<size_t>{1, 1, 2, 3}));
    for (const size_t i : {1, 2, 3})
        EXPECT_NEAR(BorderModel(Box).Place(S.Markers[i].x, S.Markers[i].y),
                    BorderModel(Box).Place(L.Base.Markers[i].x, L.Base.Markers[i].y), 1e-3);
}

// No border marker can join: each is within the gap of an obstacle and may
// not move, or the gap is past half the border. The first in priority order
// is shown where it was, bit for bit, and shows all the others.
TEST(MarkerWithin, NoBorderMarkerCanJoin)
{
    const WithinLayout Stuck = Within("no room beside an obstacle", Box, 20, 0, Clear,
                                      {Off(205, 0, 3), On(200, 0), Off(195, 0, 1), Off(210, 0, 2)});
    const WithinLayout Wide = Within("a gap past half the border", Box, 800, INFINITY, Clear,
                                     {Off(0, 100, 2), Off(300, 300, 1), On(200, 140), Off(400, 10, 3)}, {0, 0, 0, 4});
    for (const auto& [L, First] : {std::make_pair(Stuck, size_t{2}), std::make_pair(Wide, size_t{3})}) {
        const Spread S = RunWithin(L);
        EXPECT_EQ(Fault(L, S), "") << L.Base.Name;
        EXPECT_TRUE(SameBits(S.Markers[First], L.Base.Markers[First])) << L.Base.Name;
        for (size_t i = 0; i < 4; ++i) {
            if (L.Base.Markers[i].state == PW_MARKER_ON_SCREEN) {
                EXPECT_TRUE(SameBits(S.Markers[i], L.Base.Markers[i])) << L.Base.Name;
                EXPECT_EQ(S.ShownAs[i], i);
                continue;
            }
            EXPECT_EQ(S.ShownAs[i], First) << L.Base.Name << ", " << i;
            EXPECT_EQ(S.Markers[i].state, i == First ? PW_MARKER_OFF_SCREEN : PW_MARKER_HIDDEN) << L.Base.Name;
            EXPECT_EQ(S.Markers[i].x, L.Base.Markers[First].x) << L.Base.Name;
            EXPECT_EQ(S.Markers[i].y, L.Base.Markers[First].y) << L.Base.Name;
        }
    }
}

// ---- Seeded layouts (tests/exhaustive runs 10^5 more).

TEST(MarkerWithin, SeededLayoutsAgreeWithTheModel)
{
    std::vector<std::string> Examples;
    WithinTally Tally;
    const uint64_t Failed = CheckWithinLayouts(0, 2000, 2, Examples, Tally);
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed, 0U);
    std::printf("within: %s\n", Tally.Text().c_str());
}

} // namespace
