// pw_marker_spread through its C interface: the named layouts, each unusable
// argument, the border's length to a millionth of a pixel, stability under a
// small turn of the camera, and a few thousand seeded layouts against the
// independent model (tests/exhaustive has the long run).
#include "tests/marker/seeded_random.h"
#include "tests/marker/spread_layouts.h"
#include "tests/marker/spread_model.h"

#include <pathwick/marker.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace marker_test;

// Puts pw_marker_spread through fixed and seeded layouts and judges the outcome in two ways: by
// SpreadFault against a BorderModel of the same frame, and by values, bits or indices that follow
// from the layout's own numbers. Fixed layouts are fetched by name and shared between tests, so a
// test that needs a variant changes a copy. RunSpread also works on a copy of the markers, which
// leaves the layout as the record of what went in. The last two tests draw their cases from seeds,
// so a failure can be run again from the layout's name.
const Layout& NamedLayout(const std::string& Name)
{
    // Built on the first call and kept, so the references handed out stay valid from one test to
    // the next.
    static const std::vector<Layout> All = NamedLayouts();
    for (const Layout& L : All)
        if (L.Name == Name)
            return L;
    throw std::runtime_error("no layout " + Name);
}

TEST(MarkerSpread, NamedLayoutsAgreeWithTheModel)
{
    for (const Layout& L : NamedLayouts()) {
        const Spread S = RunSpread(L);
        // SpreadFault gives an empty string for a right spread, so a failure prints what is wrong
        // beside the layout's name.
        EXPECT_EQ(SpreadFault(L, S, BorderModel(L.Frame)), "") << L.Name;
    }
}

TEST(MarkerSpread, AllAtOnePlaceSpreadEvenlyAboutIt)
{
    // Five at x = 200 on the top side, 20 apart: a block about their mean, exactly.
    const Spread S = RunSpread(NamedLayout("all markers at one place, rectangle"));
    // With equal places the order is that of the indices. Less j gaps the places are 200, 180,
    // 160, 140 and 120, whose mean is 160, so marker j lands at 160 + 20 j: 160 to 240. These
    // whole numbers are exact in a float, hence EXPECT_EQ.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(S.Markers[i].x, 160 + 20 * static_cast<float>(i));
        EXPECT_EQ(S.Markers[i].y, 0);
    }
    EXPECT_EQ(S.Markers[3].state, PW_MARKER_BEHIND);
    // Six at the ellipse's top vertex: symmetric about it, along the curve.
    const Layout& Oval = NamedLayout("all markers at one place, ellipse");
    const Spread E = RunSpread(Oval);
    const BorderModel B(Oval.Frame);
    // Markers i and 5 - i are mirror images about x = 200, so their x add up to 400. Along the
    // curve the six lie 50, 30 and 10 px to either side of the vertex.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(E.Markers[i].x + E.Markers[5 - i].x, 400, 1e-4);
        EXPECT_FLOAT_EQ(E.Markers[i].y, E.Markers[5 - i].y);
        if (i > 0) {
            // A plain difference of places will do only because the block does not cross the start
            // point, where places fall from the border's length back to 0.
            EXPECT_NEAR(static_cast<double>(B.Place(E.Markers[i].x, E.Markers[i].y) -
                                            B.Place(E.Markers[i - 1].x, E.Markers[i - 1].y)),
                        20, 1e-3);
        }
    }
}

TEST(MarkerSpread, AFullBorderHasEveryGapEqual)
{
    const Layout& L = NamedLayout("a full border: n gaps make its length");
    const Spread S = RunSpread(L);
    const BorderModel B(L.Frame);
    std::vector<double> Places;
    for (const pw_marker& M : S.Markers)
        Places.push_back(static_cast<double>(B.Place(M.x, M.y)));
    // The spread may carry markers across the start point, so index order need not be place order;
    // sorting makes neighbours in the list neighbours on the border.
    std::sort(Places.begin(), Places.end());
    // The last marker's neighbour is the first, a lap on. Adding 1400 before the remainder handles
    // both cases: 50 - 1350 + 1400 is 100, and 150 - 50 + 1400 is 1500, which leaves 100 too.
    for (size_t i = 0; i < Places.size(); ++i)
        EXPECT_NEAR(std::fmod(Places[(i + 1) % Places.size()] - Places[i] + 1400, 1400), 100, 1e-3) << i;
}

TEST(MarkerSpread, LayoutsWithNothingToMoveKeepEveryBit)
{
    // Having nothing to do still counts as success, so each of these must return 1. With count 0
    // the inner loop has no turns and the return value is the whole check.
    for (const char* Name : {"gap 0", "insets that meet: no border", "one border marker", "count 0"}) {
        const Layout& L = NamedLayout(Name);
        const Spread S = RunSpread(L);
        EXPECT_EQ(S.Returned, 1) << Name;
        for (size_t i = 0; i < L.Markers.size(); ++i) {
            EXPECT_TRUE(SameBits(S.Markers[i], L.Markers[i])) << Name << ", marker " << i;
            EXPECT_EQ(S.ShownAs[i], i) << Name;
        }
    }
}

TEST(MarkerSpread, MoreThanFitHidesTheRestBehindTheNearestShown)
{
    // 1400 px of border, 100 apart: 14 shown, the nearest targets.
    const Layout& L = NamedLayout("more markers than fit, the nearest shown");
    const Spread S = RunSpread(L);
    // The 14 that fit are the nearest, and so the last: indices 16 to 29 are shown and 0 to 15
    // hidden.
    for (size_t i = 0; i < 30; ++i) // distances fall with the index
        EXPECT_EQ(S.Markers[i].state == PW_MARKER_HIDDEN, i < 16) << i;
    // A gap past the border's length: one shown, by priority the nearest.
    const Layout& Lone = NamedLayout("a gap past the border's length: one shown");
    const Spread One = RunSpread(Lone);
    // Marker 29 is shown by itself and the others by it; a hidden marker takes the point of the
    // one that shows it.
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(One.ShownAs[i], 29U);
        EXPECT_EQ(One.Markers[i].x, One.Markers[29].x);
    }
    // With no neighbour to keep away from, its best place is the one it has, and it must keep its
    // bits rather than go through a place and back.
    EXPECT_TRUE(SameBits(One.Markers[29], Lone.Markers[29])) << "a lone shown marker stays";
}

TEST(MarkerSpread, DistancesWithinAMillionthTieAndGoToTheLowerIndex)
{
    const Spread S = RunSpread(NamedLayout("hidden ones within a millionth of halfway"));
    // Markers 0 and 1 are shown and stand for themselves. Both 2 and 3 go to 0, because a
    // difference in distance below the tolerance counts as a tie, whichever of the two is nearer
    // by a hair.
    EXPECT_EQ(S.ShownAs, (std::vector<size_t>{0, 1, 0, 0}));
}

TEST(MarkerSpread, UnusableArgumentsChangeNothing)
{
    const Layout& L = NamedLayout("more markers than fit, priorities with ties and NaN");
    // One call's arguments, so that each case can spoil one thing and leave the rest usable. The
    // frame is held by value beside its pointer, to let a case change a field or drop the pointer.
    struct Call {
        pw_marker_frame Frame;
        const pw_marker_frame* FramePointer;
        float Gap;
        pw_marker* Markers;
        size_t Count;
        void* Work;
        size_t WorkSize;
    };
    const std::map<std::string, std::function<void(Call&)>> Unusable = {
        {"frame NULL", [](Call& C) { C.FramePointer = nullptr; }},
        {"width 0", [](Call& C) { C.Frame.width = 0; }},
        {"height NaN", [](Call& C) { C.Frame.height = NAN; }},
        {"width infinite", [](Call& C) { C.Frame.width = INFINITY; }},
        {"no shape", [](Call& C) { C.Frame.shape = static_cast<pw_marker_shape>(2); }},
        {"markers NULL with a count", [](Call& C) { C.Markers = nullptr; }},
        {"gap negative", [](Call& C) { C.Gap = -1; }},
        {"gap NaN", [](Call& C) { C.Gap = NAN; }},
        {"gap infinite", [](Call& C) { C.Gap = INFINITY; }},
        {"work NULL", [](Call& C) { C.Work = nullptr; }},
        {"work one byte short", [](Call& C) { --C.WorkSize; }},
        {"a count no work can hold", [](Call& C) { C.Count = SIZE_MAX, C.WorkSize = SIZE_MAX; }},
    };
    // The size saturates instead of wrapping round. A work size of SIZE_MAX therefore equals the
    // size asked for, and the last case above is refused only if the library checks for more than
    // a work that is too small.
    EXPECT_EQ(pw_marker_spread_work_size(SIZE_MAX), SIZE_MAX);
    std::vector<unsigned char> Work(pw_marker_spread_work_size(L.Markers.size()));
    for (const auto& [Name, Change] : Unusable) {
        std::vector<pw_marker> Markers = L.Markers;
        // Starts from 77 rather than from each marker's own index, so that a refused call which
        // had already filled shown_as would be noticed.
        std::vector<size_t> ShownAs(Markers.size(), 77);
        Call C{L.Frame, nullptr, L.Gap, Markers.data(), Markers.size(), Work.data(), Work.size()};
        // Points at the copy inside C, so that changes to C.Frame reach the call. It has to come
        // before Change, or it would undo the case that sets the pointer to NULL.
        C.FramePointer = &C.Frame;
        Change(C);
        EXPECT_EQ(pw_marker_spread(C.FramePointer, C.Gap, C.Markers, C.Count, L.Priority.data(), ShownAs.data(), C.Work,
                                   C.WorkSize),
                  0)
            << Name;
        for (size_t i = 0; i < Markers.size(); ++i)
            EXPECT_TRUE(SameBits(Markers[i], L.Markers[i]) && ShownAs[i] == 77) << Name << ": marker " << i;
    }
    // NULL markers are refused only together with a count; with a count of 0 the same pointer is
    // accepted and the call returns 1.
    EXPECT_EQ(pw_marker_spread(&L.Frame, 10, nullptr, 0, nullptr, nullptr, Work.data(), Work.size()), 1)
        << "no markers at all";
}

// A border marker whose x or y is not finite is left as it is and shows no
// other: the rest are spread as if it were not on the border at all. The
// nearest targets get such points here, so that counted they would be shown.
TEST(MarkerSpread, ABorderMarkerWithoutAFinitePointIsLeftAsItIs)
{
    const Layout& L = NamedLayout("more markers than fit, the nearest shown");
    const std::vector<std::pair<float, float>> Points = {
        {NAN, 0}, {0, NAN}, {INFINITY, 0}, {0, -INFINITY}, {-INFINITY, INFINITY}};
    Layout Bad = L, Without = L;
    for (size_t k = 0; k < Points.size(); ++k) {
        // Every other marker from the nearest end: of 30 markers these are 29, 27, 25, 23 and 21,
        // all among the 14 that would be shown if they counted.
        const size_t i = L.Markers.size() - 1 - 2 * k;
        Bad.Markers[i].x = Points[k].first, Bad.Markers[i].y = Points[k].second;
        // The reference keeps the same indices and takes these markers off the border by their
        // state, so ShownAs can be compared entry by entry.
        Without.Markers[i].state = PW_MARKER_NONE;
    }
    const Spread S = RunSpread(Bad), Reference = RunSpread(Without);
    EXPECT_EQ(SpreadFault(Bad, S, BorderModel(Bad.Frame)), "");
    for (size_t i = 0; i < L.Markers.size(); ++i) {
        // The spoilt markers are compared with their own input, since their x and y differ from
        // the reference's; the others must match the reference to the bit.
        if (Without.Markers[i].state == PW_MARKER_NONE) {
            EXPECT_TRUE(SameBits(S.Markers[i], Bad.Markers[i])) << "marker " << i << " was changed";
        } else {
            EXPECT_TRUE(SameBits(S.Markers[i], Reference.Markers[i])) << "marker " << i;
        }
        EXPECT_EQ(S.ShownAs[i], Reference.ShownAs[i]) << "marker " << i;
    }
}

TEST(MarkerSpread, TheWorkMayLieAnywhereAndShownAsMayBeNull)
{
    const Layout& L = NamedLayout("more markers than fit, an ellipse");
    const Spread Expected = RunSpread(L);
    const size_t Need = pw_marker_spread_work_size(L.Markers.size());
    std::vector<unsigned char> Work(Need + 8);
    // Offsets 1, 4 and 7 keep the work off an 8-byte boundary when the buffer itself starts on
    // one; the 8 spare bytes leave room for Need bytes after each.
    for (size_t Offset = 1; Offset < 8; Offset += 3) {
        std::vector<pw_marker> Markers = L.Markers;
        ASSERT_EQ(pw_marker_spread(&L.Frame, L.Gap, Markers.data(), Markers.size(), nullptr, nullptr,
                                   Work.data() + Offset, Need),
                  1);
        for (size_t i = 0; i < Markers.size(); ++i)
            EXPECT_TRUE(SameBits(Markers[i], Expected.Markers[i])) << "offset " << Offset << ", marker " << i;
    }
}

// Two markers on a border whose length the model gives: both fit with a gap
// a millionth of a pixel below half of it, and one is hidden a millionth
// above. Small borders, so that a float gap can be that close.
TEST(MarkerSpread, TheBorderLengthToAMillionthOfAPixel)
{
    const pw_marker_frame Frames[] = {
        {2, 2, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
        {4, 2, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
        {6, 0.05F, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
        {0.5F, 6, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
        {9, 7, 1.25F, 0.5F, 0.75F, 3, PW_MARKER_ELLIPSE},
        {5, 3, 0.5F, 0.25F, 1, 0, PW_MARKER_RECTANGLE},
        {6, 0.0005F, 0, 0, 0, 0, PW_MARKER_ELLIPSE}, // too flat for the library's table
        {0.0005F, 6, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
    };
    for (const pw_marker_frame& F : Frames) {
        const BorderModel B(F);
        const double Half = static_cast<double>(B.Length) / 2;
        // Converting to float may round up past the bound, so one step towards 0 makes sure the
        // gap is below it; Above does the same the other way. For the 2 by 2 circle Half is pi,
        // where floats are about 2.4e-7 apart.
        const float Below = std::nextafter(static_cast<float>(Half - 1e-6), 0.0F);
        const float Above = std::nextafter(static_cast<float>(Half + 1e-6), FLT_MAX);
        ASSERT_LT(Above - Below, 4e-6);
        // Two markers fit as long as twice the gap is within the length. Without priorities the
        // smaller distance ranks first, so marker 1, at distance 2, is the one to be hidden.
        const pw_marker Two[2] = {{PW_MARKER_OFF_SCREEN, F.width / 2, 0, 0, 1}, {PW_MARKER_BEHIND, 0, F.height, 0, 2}};
        Layout L{"two", F, Below, {Two[0], Two[1]}, false, {}};
        const Spread Fit = RunSpread(L);
        L.Gap = Above;
        const Spread Over = RunSpread(L);
        EXPECT_NE(Fit.Markers[1].state, PW_MARKER_HIDDEN) << F.width << " by " << F.height << ", length " << Half * 2;
        EXPECT_EQ(Over.Markers[1].state, PW_MARKER_HIDDEN) << F.width << " by " << F.height << ", length " << Half * 2;
    }
}

// The spread is a projection onto a convex set: for two nearby views with
// the same order and the same markers shown, the spread places move no more
// than the places do (by the sum of squares; a few float roundings aside).
TEST(MarkerSpread, ANearbyViewMovesTheMarkersNoMoreThanItsPlaces)
{
    size_t Pairs = 0, Used = 0;
    for (uint64_t Seed = 0; Seed < 1500; ++Seed) {
        // Supplies the frame, the gap and whether there are priorities; the markers are replaced
        // below. Consecutive seeds share frames, so the seeds are taken in wide steps.
        Layout First = MakeLayout(Seed * 7919);
        Random R{Seed};
        // The targets behind the markers, then the camera turned a little about a random axis.
        const double Turn = std::exp(R.In(std::log(1e-6), std::log(1e-2)));
        double Axis[3] = {R.In(-1, 1), R.In(-1, 1), R.In(-1, 1)};
        const double Norm = std::sqrt(Axis[0] * Axis[0] + Axis[1] * Axis[1] + Axis[2] * Axis[2]);
        for (double& A : Axis)
            A /= Norm;
        const double C = std::cos(Turn), S = std::sin(Turn), V = 1 - C;
        const double X = Axis[0], Y = Axis[1], Z = Axis[2];
        // The rotation by Turn about the unit axis (Rodrigues' formula), written column by column:
        // the first four numbers are the image of the x axis. It is worked out in double and
        // rounded once.
        const float Turned[16] = {static_cast<float>(C + X * X * V),
                                  static_cast<float>(Y * X * V + Z * S),
                                  static_cast<float>(Z * X * V - Y * S),
                                  0,
                                  static_cast<float>(X * Y * V - Z * S),
                                  static_cast<float>(C + Y * Y * V),
                                  static_cast<float>(Z * Y * V + X * S),
                                  0,
                                  static_cast<float>(X * Z * V + Y * S),
                                  static_cast<float>(Y * Z * V - X * S),
                                  static_cast<float>(C + Z * Z * V),
                                  0,
                                  0,
                                  0,
                                  0,
                                  1};
        const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::vector<float> Targets;
        First.Markers.clear();
        for (size_t i = 0, N = 2 + R.Next() % 60; i < N; ++i) {
            // Targets lie 10 from the z axis in two bunches of angles, -0.6 to 0.6 and 1.4 to 2.6,
            // with z from -20 to 20.
            const double Angle = R.In(-0.6, 0.6) + (R.OneIn(2) ? 2 : 0);
            const float T[3] = {static_cast<float>(std::cos(Angle) * 10), static_cast<float>(-std::sin(Angle) * 10),
                                static_cast<float>(R.In(-20, 20))};
            Targets.insert(Targets.end(), T, T + 3);
        }
        const size_t N = Targets.size() / 3;
        First.Markers.resize(N);
        First.Priority.resize(N);
        // Copied after the resizing, so both views have the same frame, gap and priorities and
        // room for N markers. Priorities added by the resize are 0.
        Layout Second = First;
        pw_marker_place_many(Identity, nullptr, Targets.data(), N, &First.Frame, First.Markers.data());
        pw_marker_place_many(Turned, nullptr, Targets.data(), N, &First.Frame, Second.Markers.data());
        const BorderModel B(First.Frame);
        if (B.Degenerate())
            continue;
        const Spread A = RunSpread(First), Bs = RunSpread(Second);
        ASSERT_EQ(SpreadFault(First, A, B), "") << First.Name;
        ASSERT_EQ(SpreadFault(Second, Bs, B), "") << Second.Name << ", turned";
        ++Pairs;

        // The same markers shown, in the same cyclic order?
        std::vector<size_t> OrderA, OrderB;
        for (size_t i = 0; i < N; ++i)
            if (A.Markers[i].state != PW_MARKER_HIDDEN)
                OrderA.push_back(i);
        for (size_t i = 0; i < N; ++i)
            if (Bs.Markers[i].state != PW_MARKER_HIDDEN)
                OrderB.push_back(i);
        // Both lists are in index order here, so comparing them compares which markers are shown;
        // their order round the border is compared further down.
        if (OrderA != OrderB || OrderA.size() < 2)
            continue;
        // Orders by the places before the spread, since those are the points whose projection is
        // compared. Order is taken by value, so the caller's list is left alone until assigned.
        auto Sorted = [&](const Layout& L, std::vector<size_t> Order) {
            std::stable_sort(Order.begin(), Order.end(), [&](size_t a, size_t b) {
                return B.Place(L.Markers[a].x, L.Markers[a].y) < B.Place(L.Markers[b].x, L.Markers[b].y);
            });
            return Order;
        };
        OrderA = Sorted(First, OrderA);
        OrderB = Sorted(Second, OrderB);
        // The turn can carry a marker over the start point, which shifts the list without changing
        // the cycle: 1, 2, 3 against 3, 1, 2 becomes equal once rotated to begin with 3. OrderA[0]
        // is sure to be found, as both lists hold the same markers.
        std::rotate(OrderB.begin(), std::find(OrderB.begin(), OrderB.end(), OrderA[0]), OrderB.end());
        if (OrderA != OrderB)
            continue;
        ++Used;
        long double Places = 0, Spreads = 0;
        for (size_t i : OrderA) {
            // Measured the shorter way round, or a marker that crosses the start point would seem
            // to move by nearly the whole border.
            const long double Place = B.Apart(B.Place(First.Markers[i].x, First.Markers[i].y),
                                              B.Place(Second.Markers[i].x, Second.Markers[i].y));
            const long double Spreaded =
                B.Apart(B.Place(A.Markers[i].x, A.Markers[i].y), B.Place(Bs.Markers[i].x, Bs.Markers[i].y));
            Places += Place * Place;
            Spreads += Spreaded * Spreaded;
        }
        // About the spacing of floats at the frame's size: 1000 px gives 1.2e-4. An allowance of 4
        // Ulp for each marker adds up, as a root of summed squares, to 4 Ulp times the root of
        // their number.
        const double Ulp = std::ldexp(std::max(First.Frame.width, First.Frame.height), -23);
        EXPECT_LE(std::sqrt(static_cast<double>(Spreads)),
                  std::sqrt(static_cast<double>(Places)) + 4 * Ulp * std::sqrt(static_cast<double>(OrderA.size())))
            << First.Name << ", turned by " << Turn;
    }
    std::printf("spread stability: %zu pairs of views, %zu with the same order and markers shown\n", Pairs, Used);
    // Pairs with another order or other markers shown skip the comparison, so without this the
    // test could pass having compared next to nothing.
    EXPECT_GT(Used, Pairs / 2);
}

TEST(MarkerSpread, SeededLayoutsAgreeWithTheModel)
{
    std::vector<std::string> Examples;
    // Seeds 0 to 1499 on one thread and 1500 to 2999 on the other. Failed counts each failing
    // layout, including those for which no example was kept.
    const uint64_t Failed = CheckLayouts(0, 3000, 2, Examples);
    for (const std::string& Example : Examples)
        ADD_FAILURE() << Example;
    EXPECT_EQ(Failed, 0U);
}

} // namespace
