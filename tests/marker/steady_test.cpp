// pw_marker_spread_steady through its C interface: each unusable argument
// (the tracks untouched), the defaults, pw_marker_spread_within's bits when
// every track is new, a still view for 10^4 calls, settling without
// overshoot once the motion stops, the hold and the margin by hand, and a
// few thousand seeded sequences against the model (tests/exhaustive has the
// long run).
#include "tests/marker/properties.h"
#include "tests/marker/seeded_random.h"
#include "tests/marker/spread_layouts.h"
#include "tests/marker/spread_model.h"
#include "tests/marker/steady_model.h"
#include "tests/marker/unusable_calls.h"
#include "tests/marker/within_model.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace marker_test;

constexpr unsigned Clear = PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
const pw_marker_frame Box = {400, 300, 0, 0, 0, 0, PW_MARKER_RECTANGLE}; // places: top x, right 400 + y, ...

pw_marker Off(float X, float Y, float Distance = 1) { return {PW_MARKER_OFF_SCREEN, X, Y, 0.25F, Distance}; }
pw_marker On(float X, float Y) { return {PW_MARKER_ON_SCREEN, X, Y, -0.5F, 7}; }

const Layout& NamedLayout(const std::string& Name)
{
    static const std::vector<Layout> All = NamedLayouts();
    for (const Layout& L : All)
        if (L.Name == Name)
            return L;
    throw std::runtime_error("no layout " + Name);
}

pw_marker_steady Options(float Gap, float MaxMove, float Hold, float Margin, float Pull, unsigned Flags)
{
    pw_marker_steady O;
    O.gap = Gap, O.max_move = MaxMove, O.hold = Hold, O.margin = Margin, O.pull = Pull, O.flags = Flags;
    return O;
}

// One caller's state: the tracks it keeps and the work it lends.
struct Caller {
    pw_marker_frame Frame;
    pw_marker_steady Options;
    std::vector<pw_marker_track> Tracks;

    // Spreads a copy of `Markers`, dt seconds after the last call.
    Spread Call(const std::vector<pw_marker>& Markers, float Dt, const std::vector<float>* Priority = nullptr)
    {
        Tracks.resize(Markers.size());
        Spread S{0, Markers, std::vector<size_t>(Markers.size(), SIZE_MAX)};
        std::vector<unsigned char> Work(pw_marker_spread_steady_work_size(Markers.size()));
        S.Returned = pw_marker_spread_steady(&Frame, &Options, Dt, S.Markers.data(), S.Markers.size(),
                                             Priority ? Priority->data() : nullptr, Tracks.data(), S.ShownAs.data(),
                                             Work.data(), Work.size());
        return S;
    }
};

bool Shown(const Spread& S, size_t i) { return S.Markers[i].state != PW_MARKER_HIDDEN; }

// ---- Unusable arguments.

TEST(MarkerSteady, UnusableArgumentsChangeNothingTheTracksIncluded)
{
    const Layout& Base = NamedLayout("more markers than fit, priorities with ties and NaN");
    std::vector<pw_marker> Given = Base.Markers;
    Given.push_back(On(200, 3)); // an obstacle, which must not change either
    std::vector<float> Priority = Base.Priority;
    Priority.push_back(3);
    // Tracks that two calls have written, so that they are not all zero.
    Caller Before{Base.Frame, Options(Base.Gap, 40, 0.5F, 5, 4, Clear), {}};
    Before.Call(Given, 0, &Priority);
    Before.Call(Given, 0.1F, &Priority);
    EXPECT_EQ(pw_marker_spread_steady_work_size(SIZE_MAX), SIZE_MAX);
    EXPECT_GE(pw_marker_spread_steady_work_size(Given.size()), pw_marker_spread_within_work_size(Given.size()));
    std::vector<unsigned char> Work(pw_marker_spread_steady_work_size(Given.size()));
    for (const auto& [Name, Change] : SteadyUnusableRows()) {
        std::vector<pw_marker> Markers = Given;
        std::vector<size_t> ShownAs(Markers.size(), 77);
        std::vector<pw_marker_track> Tracks = Before.Tracks;
        UnusableCall C{Base.Frame,  nullptr, Base.Gap, 40, Clear, Markers.data(), Markers.size(), Work.data(),
                       Work.size(), false,   0.5F,     5,  4,     0.1F,           Tracks.data()};
        C.FramePointer = &C.Frame;
        Change(C);
        const pw_marker_steady O = Options(C.Gap, C.MaxMove, C.Hold, C.Margin, C.Pull, C.Flags);
        EXPECT_EQ(pw_marker_spread_steady(C.FramePointer, C.NoOptions ? nullptr : &O, C.Dt, C.Markers, C.Count,
                                          Priority.data(), C.Track, ShownAs.data(), C.Work, C.WorkSize),
                  0)
            << Name;
        for (size_t i = 0; i < Markers.size(); ++i) {
            EXPECT_TRUE(SameBits(Markers[i], Given[i]) && ShownAs[i] == 77) << Name << ": marker " << i;
            EXPECT_EQ(std::memcmp(&Tracks[i], &Before.Tracks[i], sizeof(pw_marker_track)), 0)
                << Name << ": track " << i;
        }
    }
    // The edges of what is usable: zeros (of either sign), dt 0, no markers at all.
    for (const float Zero : {0.0F, -0.0F}) {
        std::vector<pw_marker> Markers = Given;
        std::vector<pw_marker_track> Tracks = Before.Tracks;
        const pw_marker_steady O = Options(Base.Gap, Zero, Zero, Zero, Zero, 0);
        EXPECT_EQ(pw_marker_spread_steady(&Base.Frame, &O, Zero, Markers.data(), Markers.size(), nullptr, Tracks.data(),
                                          nullptr, Work.data(), Work.size()),
                  1)
            << Zero;
    }
    const pw_marker_steady O = pw_marker_steady_defaults(10);
    EXPECT_EQ(
        pw_marker_spread_steady(&Base.Frame, &O, 0, nullptr, 0, nullptr, nullptr, nullptr, Work.data(), Work.size()), 1)
        << "no markers and no tracks at all";
}

// The defaults a HUD ships, as the header states them; a gap the spread
// refuses gives options it refuses.
TEST(MarkerSteady, TheDefaults)
{
    const pw_marker_steady O = pw_marker_steady_defaults(40);
    EXPECT_EQ(O.gap, 40);
    EXPECT_EQ(O.max_move, 60);
    EXPECT_EQ(O.hold, 0.5F);
    EXPECT_EQ(O.margin, 10);
    EXPECT_EQ(O.pull, 4);
    EXPECT_EQ(O.flags, Clear);
    const Layout& Base = NamedLayout("more markers than fit, an ellipse");
    std::vector<unsigned char> Work(pw_marker_spread_steady_work_size(Base.Markers.size()));
    for (const float Gap : {-1.0F, NAN, INFINITY}) {
        std::vector<pw_marker> Markers = Base.Markers;
        std::vector<pw_marker_track> Tracks(Markers.size());
        const pw_marker_steady Refused = pw_marker_steady_defaults(Gap);
        EXPECT_EQ(pw_marker_spread_steady(&Base.Frame, &Refused, 0, Markers.data(), Markers.size(), nullptr,
                                          Tracks.data(), nullptr, Work.data(), Work.size()),
                  0)
            << Gap;
    }
}

// ---- Every track new: pw_marker_spread_within, bit for bit.

TEST(MarkerSteady, WithEveryTrackNewAndNoPullTheWithinSpreadsBits)
{
    size_t Compared = 0;
    for (uint64_t Seed = 0; Seed < 2000; ++Seed) {
        const WithinLayout L = MakeWithinLayout(Seed);
        Random R{Seed + 31};
        const float Gap = L.Base.Gap;
        Caller C{L.Base.Frame,
                 Options(Gap, L.MaxMove, static_cast<float>(R.In(0, 1)), static_cast<float>(R.In(0, Gap)), 0, L.Flags),
                 {}};
        const Spread Within = RunWithin(L);
        const Spread Steady = C.Call(L.Base.Markers, R.OneIn(3) ? 0.0F : static_cast<float>(R.In(0, 1)),
                                     L.Base.HasPriority ? &L.Base.Priority : nullptr);
        ASSERT_EQ(Steady.Returned, Within.Returned) << L.Base.Name;
        for (size_t i = 0; i < Within.Markers.size(); ++i) {
            ASSERT_TRUE(SameBits(Steady.Markers[i], Within.Markers[i])) << L.Base.Name << ", marker " << i;
            ASSERT_EQ(Steady.ShownAs[i], Within.ShownAs[i]) << L.Base.Name << ", marker " << i;
        }
        ++Compared;
    }
    EXPECT_EQ(Compared, 2000U);
}

// ---- A still view, and settling once the motion stops.

// Views that do not move for 10^4 calls, with dt from 0 to 10^30 s: the shown
// set of the first call (every track new) and its places, within 1e-3 px.
TEST(MarkerSteady, AStillViewNeverChanges)
{
    std::vector<std::pair<WithinLayout, pw_marker_steady>> Views;
    {
        WithinLayout Crowd{NamedLayout("more markers than fit, priorities with ties and NaN"), 60, Clear};
        for (const float X : {30.0F, 200.0F, 390.0F})
            Crowd.Base.Markers.push_back(On(X, 12)), Crowd.Base.Priority.push_back(1);
        Views.push_back({Crowd, pw_marker_steady_defaults(Crowd.Base.Gap)});
        WithinLayout Oval{NamedLayout("more markers than fit, an ellipse"), INFINITY, Clear};
        Views.push_back({Oval, Options(Oval.Base.Gap, INFINITY, 0.2F, 3, 10, Clear)});
    }
    for (uint64_t Seed : {3, 17, 40, 41}) {
        const WithinLayout L = MakeWithinLayout(Seed);
        Views.push_back({L, Options(L.Base.Gap, L.MaxMove, 0.5F, L.Base.Gap / 4, 4, L.Flags)});
    }
    for (const auto& [L, O] : Views) {
        const BorderModel B(L.Base.Frame);
        Caller C{L.Base.Frame, O, {}};
        const std::vector<float>* Priority = L.Base.HasPriority ? &L.Base.Priority : nullptr;
        const Spread First = C.Call(L.Base.Markers, 0, Priority);
        ASSERT_EQ(First.Returned, 1) << L.Base.Name;
        Random R{L.Base.Markers.size() * 7 + 1};
        long double Worst = 0;
        for (int Call = 1; Call < 10'000; ++Call) {
            const float Dts[4] = {0, 1.0F / 60, static_cast<float>(R.In(0, 2)), 1e30F};
            const float Dt = Dts[R.Next() % 4];
            const Spread S = C.Call(L.Base.Markers, Dt, Priority);
            ASSERT_EQ(S.Returned, 1);
            for (size_t i = 0; i < S.Markers.size(); ++i) {
                ASSERT_EQ(S.Markers[i].state, First.Markers[i].state)
                    << L.Base.Name << ", call " << Call << " (dt " << Dt << "), marker " << i;
                if (!OnTheBorder(L.Base.Markers[i]) || !Shown(S, i))
                    continue;
                const long double Moved =
                    B.Apart(B.Place(S.Markers[i].x, S.Markers[i].y), B.Place(First.Markers[i].x, First.Markers[i].y));
                Worst = std::max(Worst, Moved);
                ASSERT_LE(static_cast<double>(Moved), 1e-3)
                    << L.Base.Name << ", call " << Call << " (dt " << Dt << "), marker " << i;
            }
        }
        std::printf("%s: moved at most %.3g px in 10^4 calls\n", L.Base.Name.c_str(), static_cast<double>(Worst));
    }
}

// The root of the sum of the squared moves of the markers shown in both
// calls, and in `*Noise` what rounding their points to floats can make of it.
long double Moves(const BorderModel& B, const Spread& From, const Spread& To, long double* Noise = nullptr)
{
    long double Sum = 0, Rounding = 0;
    for (size_t i = 0; i < To.Markers.size(); ++i)
        if (OnTheBorder(From.Markers[i]) && OnTheBorder(To.Markers[i])) {
            const pw_marker &P = From.Markers[i], &Q = To.Markers[i];
            const long double D = B.Apart(B.Place(P.x, P.y), B.Place(Q.x, Q.y));
            const long double R = B.Rounding(P.x, P.y) + B.Rounding(Q.x, Q.y);
            Sum += D * D, Rounding += R * R;
        }
    if (Noise)
        *Noise = std::sqrt(Rounding);
    return std::sqrt(Sum);
}

bool SameShown(const Spread& A, const Spread& B)
{
    for (size_t i = 0; i < A.Markers.size(); ++i)
        if ((A.Markers[i].state == PW_MARKER_HIDDEN) != (B.Markers[i].state == PW_MARKER_HIDDEN))
            return false;
    return true;
}

// Seeded sequences of motion, then the last view held for 300 calls: while
// the shown set stays, each call's moves are no larger than the last's (to
// what rounding the points to floats does to both), they die away, and the
// markers end at the layout without pull.
TEST(MarkerSteady, AfterTheMotionStopsTheMarkersSettleWithoutOvershoot)
{
    size_t Judged = 0, Settled = 0;
    for (uint64_t Seed = 0; Seed < 400; ++Seed) {
        const SteadySequence S = MakeSteadySequence(Seed);
        const SteadyCall& Last = S.Calls.back();
        const BorderModel B(Last.Within.Base.Frame);
        if (B.Degenerate())
            continue;
        Caller C{Last.Within.Base.Frame, Last.Options, {}};
        const std::vector<float>* Priority = Last.Within.Base.HasPriority ? &Last.Within.Base.Priority : nullptr;
        for (const SteadyCall& Call : S.Calls)
            C.Call(Call.Within.Base.Markers, Call.Dt,
                   Call.Within.Base.HasPriority ? &Call.Within.Base.Priority : nullptr);
        std::vector<Spread> Held;
        Held.reserve(300);
        for (int k = 0; k < 300; ++k)
            Held.push_back(C.Call(Last.Within.Base.Markers, 1.0F / 60, Priority));
        for (size_t k = 2; k < Held.size(); ++k) {
            if (!SameShown(Held[k], Held[k - 1]) || !SameShown(Held[k - 1], Held[k - 2]))
                continue;
            long double Noise, Earlier;
            const long double Now = Moves(B, Held[k - 1], Held[k], &Noise);
            const long double Before = Moves(B, Held[k - 2], Held[k - 1], &Earlier);
            ++Judged;
            ASSERT_LE(static_cast<double>(Now), static_cast<double>(Before + Noise + Earlier + 1e-6L))
                << S.Name << ": call " << k << " after the motion stopped (pull " << Last.Options.pull << ")";
        }
        if (!SameShown(Held[298], Held[299]) || Last.Options.pull > 20) // 0.95^300 of the first move is left
            continue;
        // The layout without pull from the same tracks.
        Caller Plain = C;
        Plain.Options.pull = 0;
        const Spread Goal = Plain.Call(Last.Within.Base.Markers, 1.0F / 60, Priority);
        if (!SameShown(Goal, Held[299]))
            continue;
        EXPECT_LE(static_cast<double>(Moves(B, Held[298], Held[299])), 1e-3) << S.Name;
        EXPECT_LE(static_cast<double>(Moves(B, Goal, Held[299])), 1e-2) << S.Name;
        ++Settled;
    }
    EXPECT_GT(Judged, 50'000U);
    EXPECT_GT(Settled, 200U);
}

// ---- The hold and the margin, by hand.

// On the top side, gap 20 and max_move 0 (so that room alone decides), hold
// 0.45 s, margin 5, dt 0.125 s: B at 110 hides behind A at 100. When A
// moves to 80 (30 apart, room with the margin) B comes back only once its
// time reaches the hold (0.5 s, the fourth call). Hidden again by crowding
// (A back at 100, B forced out at once), it stays hidden while A at 86
// leaves room at the gap but not with the margin, and comes back the call
// that A at 84 leaves 26.
TEST(MarkerSteady, AMarkerHiddenByCrowdingComesBackAfterItsHoldWithTheMarginsRoom)
{
    Caller C{Box, Options(20, 0, 0.45F, 5, 0, 0), {}};
    auto At = [&](float A, float Dt) { return C.Call({Off(A, 0, 1), Off(110, 0, 2)}, Dt); };
    Spread S = At(100, 0);
    ASSERT_EQ(S.Returned, 1);
    EXPECT_TRUE(Shown(S, 0));
    EXPECT_FALSE(Shown(S, 1)) << "new, and 10 px from a nearer marker";
    for (int Call = 1; Call <= 4; ++Call) {
        S = At(80, 0.125F);
        EXPECT_EQ(Shown(S, 1), Call == 4) << "call " << Call << ", " << 0.125 * Call << " s after B was hidden";
    }
    S = At(100, 0.125F);
    EXPECT_FALSE(Shown(S, 1)) << "forced out: drawn, but no layout holds it with A";
    for (int Call = 0; Call < 8; ++Call) {
        S = At(86, 0.125F);
        EXPECT_FALSE(Shown(S, 1)) << "24 px: room at the gap, not with the margin (call " << Call << ")";
    }
    S = At(84, 0.125F);
    EXPECT_TRUE(Shown(S, 1)) << "26 px, its hold long passed";
    EXPECT_NEAR(S.Markers[1].x, 110, 1e-3);
    EXPECT_NEAR(S.Markers[0].x, 84, 1e-3);
}

// A marker drawn in the last call keeps its place against a newcomer of
// higher priority, which pw_marker_spread_within would show instead; a
// marker shown and then hidden (its target left the view) may not come back
// within its hold even with room.
TEST(MarkerSteady, TheDrawnComeFirstAndTheHiddenWait)
{
    Caller C{Box, Options(20, 0, 0.3F, 0, 0, 0), {}};
    Spread S = C.Call({Off(100, 0, 5)}, 0);
    ASSERT_TRUE(Shown(S, 0));
    const std::vector<pw_marker> Two = {Off(100, 0, 5), Off(95, 0, 1)};
    C.Tracks.resize(2); // the new target's track: all zero
    S = C.Call(Two, 0.1F);
    EXPECT_TRUE(Shown(S, 0)) << "drawn in the last call";
    EXPECT_FALSE(Shown(S, 1)) << "new, nearer, but 5 px from a drawn marker";
    const Spread Within = RunWithin({{"two", Box, 20, Two, false, {}}, 0, 0});
    EXPECT_FALSE(Shown(Within, 0));

    // Beside a marker that stays on the bottom side, so that something is shown.
    Caller D{Box, Options(20, 0, 0.3F, 0, 0, 0), {}};
    const pw_marker Stays = Off(300, 300), Gone{PW_MARKER_NONE, 0, 0, 0, 0};
    ASSERT_TRUE(Shown(D.Call({Stays, Off(100, 0)}, 0), 1));
    D.Call({Stays, Gone}, 0.1F); // not drawn from here on
    for (const float Dt : {0.1F, 0.1F}) {
        S = D.Call({Stays, Off(100, 0)}, Dt);
        EXPECT_FALSE(Shown(S, 1)) << "back on the border within its hold";
    }
    S = D.Call({Stays, Off(100, 0)}, 0.1F + 1e-3F);
    EXPECT_TRUE(Shown(S, 1)) << "its hold passed";
}

// An on-screen dot above the top side's x = 200 (place 200) pushes the
// marker at 205 to 220 while it is an obstacle (gap 20): at 18 px it
// becomes one, at 22 px it stays one (within gap + margin, 25), at 26 px it
// stops, and at 22 px again it is none (the marker stays at 205).
TEST(MarkerSteady, AnObstacleStaysOneWithinTheMargin)
{
    Caller C{Box, Options(20, INFINITY, 0, 5, 0, Clear), {}};
    const struct {
        float Height;
        bool Obstacle;
    } Calls[] = {{18, true}, {22, true}, {24.5F, true}, {26, false}, {22, false}, {19, true}, {25, true}};
    for (const auto& Call : Calls) {
        const Spread S = C.Call({On(200, Call.Height), Off(205, 0)}, 1.0F / 60);
        ASSERT_EQ(S.Returned, 1);
        EXPECT_NEAR(S.Markers[1].x, Call.Obstacle ? 220 : 205, 1e-3) << "the dot " << Call.Height << " px in";
    }
}

// The pull by hand: A at 100 and B at 105 spread to 92.5 and 112.5 (gap
// 20); then A leaves, and B alone minimises (t - 105)^2 + (t - 105 - o)^2
// with pull 1: it goes half the way back each call, to 108.75, 106.875, ...
// With pull 0 it goes back at once.
TEST(MarkerSteady, ThePullTakesAMarkerBackByItsWeight)
{
    for (const float Pull : {0.0F, 1.0F, 3.0F}) {
        Caller C{Box, Options(20, INFINITY, 0, 0, Pull, 0), {}};
        Spread S = C.Call({Off(100, 0, 1), Off(105, 0, 2)}, 0);
        ASSERT_NEAR(S.Markers[1].x, 112.5, 1e-3);
        double Offset = 7.5;
        for (int Call = 1; Call <= 5; ++Call) {
            S = C.Call({{PW_MARKER_NONE, 0, 0, 0, 0}, Off(105, 0, 2)}, 1.0F / 60);
            Offset *= Pull / (1 + Pull);
            EXPECT_NEAR(S.Markers[1].x, 105 + Offset, 1e-3) << "pull " << Pull << ", call " << Call;
        }
    }
}

// No state outside the tracks: two sequences of calls interleaved, with
// work that held the other's data, give each the bits it gets alone.
TEST(MarkerSteady, TheTracksAreItsOnlyState)
{
    for (uint64_t Seed = 0; Seed < 100; ++Seed) {
        const SteadySequence A = MakeSteadySequence(2 * Seed), B = MakeSteadySequence(2 * Seed + 1);
        auto Alone = [](const SteadySequence& S) {
            std::vector<pw_marker_track> Tracks(S.Calls[0].Within.Base.Markers.size());
            std::vector<Spread> Out;
            for (size_t c = 0; c < S.Calls.size(); ++c) {
                for (const size_t i : S.Renew[c])
                    Tracks[i] = pw_marker_track{};
                Out.push_back(RunSteady(S.Calls[c], Tracks));
            }
            return Out;
        };
        const std::vector<Spread> OnlyA = Alone(A), OnlyB = Alone(B);
        std::vector<pw_marker_track> TracksA(A.Calls[0].Within.Base.Markers.size()),
            TracksB(B.Calls[0].Within.Base.Markers.size());
        std::vector<unsigned char> Work(std::max(pw_marker_spread_steady_work_size(TracksA.size()),
                                                 pw_marker_spread_steady_work_size(TracksB.size())));
        for (size_t c = 0; c < std::max(A.Calls.size(), B.Calls.size()); ++c)
            for (int Which = 0; Which < 2; ++Which) {
                const SteadySequence& S = Which ? B : A;
                std::vector<pw_marker_track>& Tracks = Which ? TracksB : TracksA;
                if (c >= S.Calls.size())
                    continue;
                for (const size_t i : S.Renew[c])
                    Tracks[i] = pw_marker_track{};
                const SteadyCall& Call = S.Calls[c];
                const Layout& L = Call.Within.Base;
                std::vector<pw_marker> Markers = L.Markers;
                std::vector<size_t> ShownAs(Markers.size());
                ASSERT_EQ(pw_marker_spread_steady(&L.Frame, &Call.Options, Call.Dt, Markers.data(), Markers.size(),
                                                  L.HasPriority ? L.Priority.data() : nullptr, Tracks.data(),
                                                  ShownAs.data(), Work.data(), Work.size()),
                          1);
                const Spread& Expected = (Which ? OnlyB : OnlyA)[c];
                for (size_t i = 0; i < Markers.size(); ++i)
                    ASSERT_TRUE(SameBits(Markers[i], Expected.Markers[i]) && ShownAs[i] == Expected.ShownAs[i])
                        << S.Name << ", call " << c << ", marker " << i;
            }
    }
}

// ---- The check itself.

// The library's answers to a sequence, each call changed by `Wrong` if given.
std::vector<Spread> LibraryAnswers(const SteadySequence& S, const WrongCall& Wrong)
{
    std::vector<pw_marker_track> Tracks(S.Calls[0].Within.Base.Markers.size());
    std::vector<Spread> Out;
    for (size_t c = 0; c < S.Calls.size(); ++c) {
        for (const size_t i : S.Renew[c])
            Tracks[i] = pw_marker_track{};
        SteadyCall Call = S.Calls[c];
        if (Wrong)
            Wrong(Call, Tracks);
        Out.push_back(RunSteady(Call, Tracks));
    }
    return Out;
}

// Whether two answers differ in who is hidden or by more than 2e-3 px in a point.
bool Differ(const std::vector<Spread>& A, const std::vector<Spread>& B)
{
    for (size_t c = 0; c < A.size(); ++c)
        for (size_t i = 0; i < A[c].Markers.size(); ++i) {
            const pw_marker &P = A[c].Markers[i], &Q = B[c].Markers[i];
            if ((P.state == PW_MARKER_HIDDEN) != (Q.state == PW_MARKER_HIDDEN) ||
                (P.state != PW_MARKER_HIDDEN && std::hypot(P.x - Q.x, P.y - Q.y) > 2e-3))
                return true;
        }
    return false;
}

// Sequences where the library is called as a wrong layout would be (without
// the margin, the hold, the pull or the time, or with its tracks forgotten
// each call) while the model keeps the true options: wherever that changes
// the answers, the check must say so. Sequences with a decision at the edge,
// or that the model could not follow to the end, are left out.
TEST(MarkerSteadyModel, TheCheckFindsWrongLayouts)
{
    const std::vector<std::pair<std::string, WrongCall>> Kinds = {
        {"no margin", [](SteadyCall& C, std::vector<pw_marker_track>&) { C.Options.margin = 0; }},
        {"no hold", [](SteadyCall& C, std::vector<pw_marker_track>&) { C.Options.hold = 0; }},
        {"no pull", [](SteadyCall& C, std::vector<pw_marker_track>&) { C.Options.pull = 0; }},
        {"no time", [](SteadyCall& C, std::vector<pw_marker_track>&) { C.Dt = 0; }},
        {"tracks forgotten",
         [](SteadyCall&, std::vector<pw_marker_track>& T) { std::fill(T.begin(), T.end(), pw_marker_track{}); }},
    };
    std::vector<size_t> Tried(Kinds.size()), Found(Kinds.size());
    for (uint64_t Seed = 0; Seed < 800; ++Seed) {
        const SteadySequence S = MakeSteadySequence(Seed);
        FrameModels B;
        SteadyTally Tally;
        if (!CheckSteadySequence(S, B, Tally).empty() || Tally.EdgeDecisions > 0 || Tally.Ended > 0)
            continue;
        const std::vector<Spread> Right = LibraryAnswers(S, {});
        for (size_t k = 0; k < Kinds.size(); ++k) {
            if (!Differ(Right, LibraryAnswers(S, Kinds[k].second)))
                continue;
            ++Tried[k];
            SteadyTally Ignored;
            Found[k] += !CheckSteadySequence(S, B, Ignored, Kinds[k].second).empty();
        }
    }
    for (size_t k = 0; k < Kinds.size(); ++k) {
        std::printf("%s: %zu sequences answered differently, %zu found\n", Kinds[k].first.c_str(), Tried[k], Found[k]);
        EXPECT_GT(Tried[k], 20U) << Kinds[k].first;
        EXPECT_EQ(Found[k], Tried[k]) << Kinds[k].first;
    }
}

// ---- Seeded sequences (tests/exhaustive runs 10^5 more).

TEST(MarkerSteady, SeededSequencesAgreeWithTheModel)
{
    std::vector<std::string> Examples;
    SteadyTally Tally;
    const uint64_t Failed = CheckSteadySequences(0, 3000, 2, Examples, Tally);
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed, 0U);
    std::printf("steady: %s\n", Tally.Text().c_str());
}

} // namespace
