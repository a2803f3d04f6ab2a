// The model of pw_marker_spread_steady: one call's check against the model's
// own tracks, the seeded sequences of calls, and their runs on threads.
#include "tests/marker/steady_model.h"

#include "tests/marker/properties.h"
#include "tests/marker/seed_runner.h"
#include "tests/marker/seeded_random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

namespace marker_test {

// Makes one library call on a copy of the layout's markers, so the input stays as it was for the
// comparison in SteadyFault. Tracks is changed in place: passing the same vector to the next call
// is what makes the calls a sequence. It needs one entry per marker.
Spread RunSteady(const SteadyCall& Call, std::vector<pw_marker_track>& Tracks)
{
    const Layout& L = Call.Within.Base;
    // ShownAs starts at SIZE_MAX, which is no marker's index, so an entry the library leaves
    // unwritten cannot pass for a marker that stands for itself.
    Spread S{0, L.Markers, std::vector<size_t>(L.Markers.size(), SIZE_MAX)};
    std::vector<unsigned char> Work(pw_marker_spread_steady_work_size(S.Markers.size()));
    S.Returned = pw_marker_spread_steady(&L.Frame, &Call.Options, Call.Dt, S.Markers.data(), S.Markers.size(),
                                         L.HasPriority ? L.Priority.data() : nullptr, Tracks.data(), S.ShownAs.data(),
                                         Work.data(), Work.size());
    return S;
}

// Adds counter by counter. A field missing from this list would lose its count whenever tallies
// are combined.
SteadyTally& SteadyTally::operator+=(const SteadyTally& O)
{
    Sequences += O.Sequences, Calls += O.Calls, Checked += O.Checked, Ended += O.Ended;
    EndedEitherWay += O.EndedEitherWay, EndedOrder += O.EndedOrder, EndedLap += O.EndedLap, Renewed += O.Renewed;
    StayedDrawn += O.StayedDrawn, ForcedOut += O.ForcedOut, Returned += O.Returned;
    KeptOutByMargin += O.KeptOutByMargin, Waited += O.Waited, New += O.New, Fallbacks += O.Fallbacks;
    Pulled += O.Pulled, ObstaclesHeld += O.ObstaclesHeld, EdgeDecisions += O.EdgeDecisions;
    ExactHolds += O.ExactHolds;
    Within += O.Within;
    return *this;
}

std::string SteadyTally::Text() const
{
    auto N = [](uint64_t V) { return std::to_string(V); };
    return N(Sequences) + " sequences, " + N(Calls) + " calls, " + N(Checked) + " checked; " + N(Ended) +
        " sequences ended early (" + N(EndedEitherWay) + " at an obstacle within 1e-9 px of its reach, " +
        N(EndedOrder) + " at an unclear order, " + N(EndedLap) + " at an offset of half the border); " + N(Renewed) +
        " tracks renewed; border markers: " + N(New) + " new shown, " + N(StayedDrawn) + " drawn kept, " +
        N(ForcedOut) + " forced out, " + N(Returned) + " back after their hold, " + N(KeptOutByMargin) +
        " kept out by the margin alone, " + N(Waited) + " waiting (" + N(ExactHolds) +
        " candidates whose time was the hold exactly), " + N(Pulled) + " pulled; " + N(ObstaclesHeld) +
        " obstacles only by their margin, " + N(Fallbacks) + " calls with nothing shown, " + N(EdgeDecisions) +
        " decisions at the edge; " + N(Within.Layouts) + " layouts solved: " + N(Within.Shown) + " shown, " +
        N(Within.Hidden) + " hidden, " + N(Within.BoundByMaxMove) + " with a move held at max_move, at most " +
        N(Within.MaxIterations) + " iterations";
}

namespace {

// Edge is a layout that fits with the slack allowed but not with the slack taken away. Rounding
// may decide it either way, so the library's own choice is accepted there.
enum class Fit { No, Edge, Yes };

// Time as the track keeps it: in float, at most FLT_MAX.
float AddTime(float Time, float Dt)
{
    // The sum has to be rounded to float before it is kept: a wider type could put the time on the
    // other side of the hold. FLT_MAX + FLT_MAX gives infinity, which the next line brings back to
    // FLT_MAX.
    const float Sum = Time + Dt;
    return Sum > FLT_MAX ? FLT_MAX : Sum;
}

} // namespace

// Returns the fault as text, or an empty string. It rebuilds the obstacles, tries the border
// markers tier by tier, compares the result with Out, and then moves Tracks on to the next call.
// Where End is set on an early return, Tracks has not been moved on, so the caller must not check
// another call with it.
std::string SteadyFault(const SteadyCall& In, const Spread& Out, const BorderModel& B, std::vector<SteadyTrack>& Tracks,
                        SteadyTally& Tally, bool& End)
{
    End = false;
    ++Tally.Calls;
    const pw_marker_steady& O = In.Options;
    WithinLayout W = In.Within;
    // The options take the place of the gap, limit and flags in the copied layout, so that the
    // helpers given W or L work with the values in the options.
    W.Base.Gap = O.gap, W.MaxMove = O.max_move, W.Flags = O.flags;
    const Layout& L = W.Base;
    const size_t Count = L.Markers.size();
    if (Out.Returned != 1)
        return "returned " + std::to_string(Out.Returned);
    std::vector<size_t> Border;
    // Places along the border are found for border markers only; the others keep NaN.
    std::vector<long double> Before(Count, NAN);
    for (size_t i = 0; i < Count; ++i) {
        const pw_marker &Was = L.Markers[i], &Is = Out.Markers[i];
        // A result that is not finite is a fault only if the marker's point was finite on input. A
        // marker that came in with NaN or infinity may keep it.
        if (!std::isfinite(Is.x) || !std::isfinite(Is.y) || !std::isfinite(Is.angle) || !std::isfinite(Is.distance))
            if (std::isfinite(Was.x) && std::isfinite(Was.y))
                return "marker " + std::to_string(i) + " is not finite";
        if (OnTheBorder(Was)) {
            Border.push_back(i);
            Before[i] = B.Place(Was.x, Was.y);
            if (std::isnan(Before[i]))
                return "the model: border marker " + std::to_string(i) + " is off the border";
        } else if (!SameBits(Was, Is) || Out.ShownAs[i] != i) {
            return "marker " + std::to_string(i) + ", not one to spread, was changed";
        }
    }
    if (B.Degenerate()) { // the generator makes none; what the tracks learn there is not the model's
        End = true;
        return "";
    }

    // Each target's time after this call's dt, as the hold compares it (a new one has none).
    std::vector<float> Time(Count, 0);
    // The time is only worked out here. Tracks keeps the old one until the end, where it is either
    // taken over or set back to 0.
    for (size_t i = 0; i < Count; ++i)
        if (Tracks[i].Seen)
            Time[i] = AddTime(Tracks[i].Time, In.Dt);

    // The obstacles, with the margin added to the reach of those that were obstacles in the last call. The
    // reach may be the float sum or the exact one: the window takes in the difference.
    std::vector<long double> Reach(Count);
    // With a gap of 20 and a margin of 5, an obstacle of the last call counts up to 25 px from the
    // border, and one that was not counts up to 20. This keeps a marker that hovers near 20 from
    // switching at every call.
    for (size_t i = 0; i < Count; ++i)
        Reach[i] = static_cast<long double>(O.gap) + (Tracks[i].Obstacle ? static_cast<long double>(O.margin) : 0);
    const long double Sum = static_cast<long double>(O.gap) + O.margin;
    const long double Window = 1e-9L + std::fabs(static_cast<long double>(O.gap + O.margin) - Sum);
    std::vector<Member> Obstacles, Either;
    ObstaclesOf(W, B, Reach, Obstacles, Either, Window);
    // One such obstacle is enough to stop. The library may have counted it or not, each choice can
    // lead to another layout, and the tracks of later calls would then differ too.
    if (!Either.empty()) {
        End = true;
        ++Tally.EndedEitherWay;
        return "";
    }
    if (OrderUnclear(B, Obstacles, Border, Before)) {
        End = true;
        ++Tally.EndedOrder;
        return "";
    }
    // FitWith finds its insertion point by binary search, so the members must be in order of place
    // from the start. Its insertions keep that order.
    std::sort(Obstacles.begin(), Obstacles.end(), ByPlace);
    std::vector<char> IsObstacle(Count, 0);
    for (const Member& M : Obstacles) {
        IsObstacle[M.Index] = 1;
        // Farther away than the plain gap means that only the added margin made it an obstacle.
        if (NearestBorderPoint(B, L.Markers[M.Index].x, L.Markers[M.Index].y).Distance > O.gap)
            ++Tally.ObstaclesHeld;
    }

    // The tiers: drawn in the last call; the others once their hold has passed (or new); those that wait.
    std::vector<size_t> Drawn, Others, Waiting;
    // A time equal to the hold has passed it: with a hold of 0.5, a hidden marker at 0.5 goes to
    // Others and one at 0.49 to Waiting. With a hold of 0 none wait.
    for (const size_t i : Border) {
        const SteadyTrack& T = Tracks[i];
        if (T.Seen && T.Drawn)
            Drawn.push_back(i);
        else if (!T.Seen || Time[i] >= O.hold)
            Others.push_back(i);
        else
            Waiting.push_back(i);
        Tally.ExactHolds += T.Seen && !T.Drawn && Time[i] == O.hold;
    }
    // Priority orders the markers within a tier only. A drawn marker of low priority is still
    // tried before a returning one of high priority.
    Drawn = PriorityOrder(L, Drawn), Others = PriorityOrder(L, Others), Waiting = PriorityOrder(L, Waiting);
    Tally.Waited += Waiting.size();

    // This comes to 1.002e-6 for a rectangle and 3e-6 for an ellipse.
    const long double Slack = 1e-6L + 2 * (B.A.Ellipse ? 1e-6L : 1e-9L); // as the within model's check
    const long double Gap = O.gap, MaxMove = O.max_move;
    // The obstacles are in the list before any border marker is tried, so each candidate has to
    // fit around them as well as around those that joined earlier.
    std::vector<Member> Members = Obstacles;
    std::vector<char> Joined(Count, 0);
    size_t JoinedCount = 0;
    // Whether the members have a layout with i, the gaps on either side of it widened by `Extra`.
    auto FitWith = [&](size_t i, long double Extra, std::vector<Member>& Trial) {
        const Member New{Before[i], i, false};
        const auto At = std::lower_bound(Members.begin(), Members.end(), New, ByPlace) - Members.begin();
        Trial = Members;
        Trial.insert(Trial.begin() + At, New);
        std::vector<long double> More(Trial.size(), 0);
        // More runs parallel to Trial, so the extra width belongs to the newcomer's position in
        // the list and not to its marker index.
        More[static_cast<size_t>(At)] = Extra;
        if (MembersFit(Trial, Gap, MaxMove, B.Length, -Slack, nullptr, &More))
            return Fit::Yes;
        if (MembersFit(Trial, Gap, MaxMove, B.Length, Slack, nullptr, &More))
            return Fit::Edge;
        return Fit::No;
    };
    auto Name = [&](size_t i) {
        const pw_marker& M = L.Markers[i];
        return "border marker " + std::to_string(i) + " (place " + std::to_string(static_cast<double>(Before[i])) +
            ", at " + std::to_string(M.x) + ", " + std::to_string(M.y) + ", time " + std::to_string(Time[i]) + ")";
    };
    // The model's decision, which follows the library's where the layout is at the edge.
    std::vector<Fit> Decided(Count, Fit::No);
    // Decides one marker for good. If it joins, Trial becomes the new Members and later candidates
    // must fit beside it; if not, Members is as before. The result therefore depends on the order
    // of the calls.
    auto Consider = [&](size_t i, long double Extra) {
        std::vector<Member> Trial;
        Fit F = FitWith(i, Extra, Trial);
        Decided[i] = F;
        if (F == Fit::Edge) {
            ++Tally.EdgeDecisions;
            // Following the library here keeps the two in step, so an edge decision is not
            // reported as a mismatch below and later candidates are tried against the same
            // members.
            F = Out.Markers[i].state != PW_MARKER_HIDDEN ? Fit::Yes : Fit::No;
        }
        if (F != Fit::Yes)
            return false;
        Members.swap(Trial);
        Joined[i] = 1;
        ++JoinedCount;
        return true;
    };
    for (const size_t i : Drawn)
        ++(Consider(i, 0) ? Tally.StayedDrawn : Tally.ForcedOut);
    for (const size_t i : Others) {
        // A returning marker must fit with the margin added to its gaps, a new one with the plain
        // gap. With a gap of 20 and a margin of 5, a marker that could have 22 on each side is
        // shown if new, but stays hidden if it was hidden before.
        const bool New = !Tracks[i].Seen;
        if (Consider(i, New ? 0 : static_cast<long double>(O.margin))) {
            ++(New ? Tally.New : Tally.Returned);
        } else if (!New && O.margin > 0) {
            std::vector<Member> Trial;
            // A second trial without the margin, for the tally only: its Trial is dropped and the
            // marker stays out.
            Tally.KeptOutByMargin += FitWith(i, 0, Trial) == Fit::Yes;
        }
    }

    std::vector<long double> Model(Count, NAN);
    // Waiting markers were not tried, so this is also reached when all the border markers are
    // within their hold. It is the only way a waiting marker gets shown.
    if (!Border.empty() && JoinedCount == 0) {
        // Nothing shown: the first of the tiers' order is shown where it was and represents the others.
        std::vector<size_t> Order = Drawn;
        Order.insert(Order.end(), Others.begin(), Others.end());
        Order.insert(Order.end(), Waiting.begin(), Waiting.end());
        const std::string Why = ShownWhereItWasFault(W, Out, B, Before, Order[0], Order);
        if (!Why.empty())
            return "no border marker could be shown, but " + Why;
        ++Tally.Fallbacks;
        // The track update below reads Joined and Model, so the fallback marker must be entered in
        // both. It stays at its own place, which makes its offset 0.
        Joined[Order[0]] = 1;
        Model[Order[0]] = Before[Order[0]];
    } else if (!Border.empty()) {
        // Every border marker's shown state is compared before any position is, since a layout of
        // different members would have different positions throughout.
        for (const size_t i : Border) {
            const bool Shown = Out.Markers[i].state != PW_MARKER_HIDDEN;
            if (Shown == static_cast<bool>(Joined[i]))
                continue;
            const SteadyTrack& T = Tracks[i];
            const std::string Tier = !T.Seen ? "new"
                : T.Drawn                    ? "drawn in the last call"
                : Time[i] >= O.hold          ? "its hold passed"
                                             : "within its hold";
            // A waiting marker still has the initial Fit::No, so it is looked up in Waiting to
            // tell "not tried" from "does not fit".
            const std::string Fits = Decided[i] == Fit::Yes                     ? "have a layout"
                : std::find(Waiting.begin(), Waiting.end(), i) != Waiting.end() ? "were not tried"
                                                                                : "have no layout";
            std::string Why = Name(i);
            Why += " (" + Tier + ") is ";
            Why += Shown ? "shown" : "hidden";
            Why += ", but the members with it " + Fits;
            Why += " (" + std::to_string(Obstacles.size()) + " obstacles, " + std::to_string(JoinedCount) +
                " shown in the model)";
            return Why;
        }
        Pulls P{std::vector<long double>(Count, 0), std::vector<long double>(Count, 0)};
        // Only a marker that was shown on the border in the last call too has an offset to be
        // pulled towards. One that is new, was hidden or was on screen keeps weight 0 and is
        // placed without regard to the past.
        for (const size_t i : Border)
            if (Joined[i] && Tracks[i].Seen && Tracks[i].OnBorder) {
                P.Weight[i] = O.pull, P.Offset[i] = Tracks[i].Offset;
                Tally.Pulled += O.pull > 0;
            }
        // Also fills Model with the model's positions, from which the offsets kept in the tracks
        // are taken below.
        std::string Why = LayoutFault(W, Out, B, Border, Before, Members, Slack, &P, Tally.Within, &Model);
        if (!Why.empty())
            return Why;
    }

    // The tracks after this call, from the model's own decisions and positions.
    for (size_t i = 0; i < Count; ++i) {
        SteadyTrack& T = Tracks[i];
        // On-screen markers count as drawn without having joined. Border markers count only if the
        // model showed them.
        const bool OnBorder = OnTheBorder(L.Markers[i]) && Joined[i];
        const bool DrawnNow = L.Markers[i].state == PW_MARKER_ON_SCREEN || OnBorder;
        // Must come before the assignments below, as it compares with the last call's Seen and
        // Drawn. A marker hidden for 0.3 with a dt of 0.1 goes to 0.4 if it stays hidden, and to 0
        // if it is shown now.
        T.Time = !T.Seen || DrawnNow != T.Drawn ? 0 : Time[i];
        T.Seen = true;
        T.Drawn = DrawnNow;
        T.OnBorder = OnBorder;
        T.Obstacle = IsObstacle[i];
        T.Offset = OnBorder ? Model[i] - Before[i] : 0;
        // At half the border's length, the way round in one direction is as long as in the other,
        // so the offset's sign is unclear and the next call's pull could go either way. The
        // present call has passed, so it is still counted as checked.
        if (std::fabs(T.Offset) > B.Length / 2 - 1e-3L) {
            End = true;
            ++Tally.EndedLap;
        }
    }
    ++Tally.Checked;
    return "";
}

namespace {

constexpr double Pi = 3.14159265358979323846;

// A target's state in a sequence: its direction from the inner centre (or
// an exact corner), how far inside the border it is (negative: off screen, a
// border marker), and how it moves.
struct Target {
    // Angle and Spin are in radians. Spin is added to Angle in each call in which the target
    // moves, and Sink to Depth in some of them.
    double Angle, Depth, Spin, Sink, Distance;
    int Corner; // 0: none; 1 to 4: that corner of the inner area, exactly
    bool Behind, Gone;
    bool Odd; // a border marker with a point that is not finite, which is neither spread nor drawn
    float Priority;
};

// One in ten is NaN. Four in ten are whole numbers from 0 to 3, so that equal priorities are
// common, and the rest lie between -5 and 5.
float PriorityOf(Random& R)
{
    switch (R.Next() % 10) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1:
    case 2:
    case 3:
    case 4: return static_cast<float>(R.Next() % 4);
    default: return static_cast<float>(R.In(-5, 5));
    }
}

} // namespace

// The seed in the sequence's name is enough to make it again. All values come from one generator,
// so adding, removing or moving a draw changes what follows it for the same seed.
SteadySequence MakeSteadySequence(uint64_t Seed)
{
    Random R{Seed * 0xD1B54A32D192ED03ULL + 0x5851F42D4C957F2DULL};
    SteadySequence S;
    S.Name = "steady sequence " + std::to_string(Seed);
    pw_marker_frame F{};
    const float Screens[5][2] = {{1280, 720}, {1920, 1080}, {390, 844}, {844, 390}, {400, 300}};
    if (R.OneIn(3)) {
        F.width = static_cast<float>(R.In(120, 2400)), F.height = static_cast<float>(R.In(100, 1600));
    } else {
        const size_t k = R.Next() % 5;
        F.width = Screens[k][0], F.height = Screens[k][1];
    }
    float* Insets[4] = {&F.inset_left, &F.inset_top, &F.inset_right, &F.inset_bottom};
    // Left and right insets are up to 15% of the width, top and bottom ones up to 15% of the
    // height: at most 192 at a width of 1280.
    for (int k = 0; k < 4; ++k)
        *Insets[k] = R.OneIn(2) ? 0.0F : static_cast<float>(R.In(0, 0.15 * (k % 2 ? F.height : F.width)));
    F.shape = R.OneIn(2) ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE;
    InnerArea A = AreaOf(F);
    const double Length = RoughLength(F);
    const size_t Count = R.OneIn(10) ? 40 + R.Next() % 61 : 1 + R.Next() % 40;

    // The options: from sparse to crowded, limits from none to all.
    pw_marker_steady O{};
    switch (R.Next() % 6) {
    case 0: O.gap = static_cast<float>(R.In(8, 80)); break;
    case 1: O.gap = R.OneIn(10) ? 0.0F : static_cast<float>(R.In(0, 20)); break;
    // Length / Count is the spacing if all markers were spread evenly. For a length of 3200 and 20
    // markers it is 160, so gaps run from 64, where there is room, to 400, where many must be
    // hidden.
    default: O.gap = static_cast<float>(Length / Count * R.In(0.4, 2.5)); break;
    }
    if (R.OneIn(4)) {
        O = pw_marker_steady_defaults(O.gap);
    } else {
        switch (R.Next() % 8) {
        case 0: O.max_move = INFINITY; break;
        case 1: O.max_move = 0; break;
        case 2:
        case 3: O.max_move = static_cast<float>(O.gap * std::vector<double>{0.5, 1, 1.5, 3}[R.Next() % 4]); break;
        default: O.max_move = static_cast<float>(R.In(0, 3 * O.gap + 1)); break;
        }
        // All entries are drawn even though one is used, so the number of draws does not depend on
        // the choice. A hold of 1e30 passes only with a huge dt, such as FLT_MAX or a quarter of
        // the hold itself.
        const double Hold[6] = {0, 0.5, 0.25, R.In(0, 1), R.In(0, 0.1), 1e30};
        O.hold = static_cast<float>(Hold[R.Next() % 6]);
        const double Margin[5] = {0, O.gap / 4.0, R.In(0, O.gap), R.In(0, 3 * O.gap), R.OneIn(5) ? Length : 1.0};
        O.margin = static_cast<float>(Margin[R.Next() % 5]);
        const double Pull[6] = {0, 4, 4, R.In(0, 20), R.In(0, 1), R.OneIn(4) ? 1000.0 : 2.0};
        O.pull = static_cast<float>(Pull[R.Next() % 6]);
        O.flags = R.OneIn(5) ? 0 : PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
    }
    const bool HasPriority = R.OneIn(2);
    // Taken from the first call's options and not updated when they change later. It only scales
    // how deep targets lie and move.
    const double Reach = O.gap + O.margin;

    // The targets.
    std::vector<Target> T(Count);
    auto Fresh = [&](Target& Tg) {
        Tg.Angle = R.In(-Pi, Pi);
        Tg.Corner = R.OneIn(15) ? 1 + static_cast<int>(R.Next() % 4) : 0;
        // Three in four start as border markers. The on-screen ones go down to twice the reach and
        // a little more, so that some are obstacles and some are too far inside to be.
        Tg.Depth = !R.OneIn(4) ? -1 : R.OneIn(4) ? 0 : R.In(0, 2 * Reach + 5); // 0: on screen, on the border
        Tg.Behind = R.OneIn(4);
        Tg.Gone = R.OneIn(40);
        Tg.Odd = R.OneIn(60);
        Tg.Distance = R.In(1, 100);
        Tg.Priority = PriorityOf(R);
    };
    for (size_t i = 0; i < Count; ++i) {
        Fresh(T[i]);
        if (i > 0 && R.OneIn(5)) { // a copy, or one close by
            // The same angle gives the same point on the border, which tests ties in place. The
            // corner is cleared because a corner takes precedence over the angle.
            T[i].Angle = T[R.Next() % i].Angle + (R.OneIn(2) ? 0 : R.In(-0.02, 0.02));
            T[i].Corner = 0;
        }
    }
    // How they move: not at all, slowly, faster, or in jumps.
    const int Motion = static_cast<int>(R.Next() % 4);
    const double Spins[4] = {0, 0.002, 0.03, 0.01};
    for (Target& Tg : T) {
        Tg.Spin = Spins[Motion] * R.In(-1, 1);
        Tg.Sink = R.OneIn(3) ? R.In(-3, 3) : 0;
    }
    // dt: 1/60, random, or a fraction of the hold so that sums meet it exactly; now and then 0 or long.
    const int Clock = static_cast<int>(R.Next() % 3);
    // With a hold of 0.5 the step is 0.125, and a marker hidden at time 0 reaches exactly 0.5
    // after four more calls.
    const float Step = Clock == 0 ? 1.0F / 60 : Clock == 1 ? static_cast<float>(R.In(0, 0.3)) : O.hold / 4;

    const size_t Calls = R.OneIn(2) ? 2 : 3 + R.Next() % 10;
    const bool Changing = R.OneIn(8);
    // One list per call. The first stays empty, as all tracks are new there anyway.
    S.Renew.resize(Calls);
    for (size_t c = 0; c < Calls; ++c) {
        if (c > 0 && Changing && R.OneIn(2)) {
            switch (R.Next() % 7) {
            case 0: // the window resized, or turned
                if (R.OneIn(4))
                    std::swap(F.width, F.height);
                else
                    F.width = std::max(60.0F, F.width + static_cast<float>(R.In(-40, 40)));
                break;
            case 1: O.gap = static_cast<float>(O.gap * R.In(0.8, 1.25)); break;
            case 2: O.hold = static_cast<float>(R.In(0, 1)); break;
            case 3: O.margin = static_cast<float>(R.In(0, O.gap)); break;
            case 4: O.pull = static_cast<float>(R.In(0, 10)); break;
            case 5: O.max_move = R.OneIn(3) ? INFINITY : static_cast<float>(R.In(0, 2 * O.gap)); break;
            default: O.flags ^= PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN; break;
            }
            // The corner directions and the centre used below come from A, so it has to follow any
            // change of the frame.
            A = AreaOf(F);
        }
        if (c > 0)
            for (size_t i = 0; i < Count; ++i) {
                Target& Tg = T[i];
                if (R.OneIn(40)) { // a new target at this index
                    Fresh(Tg);
                    // Tells the checker to clear the tracks at this index. Otherwise the new
                    // target would inherit the time, state and offset of the old one.
                    S.Renew[c].push_back(i);
                    continue;
                }
                const bool Still = R.OneIn(6);
                if (!Still) {
                    Tg.Angle += Tg.Spin;
                    if (Motion == 3 && R.OneIn(10))
                        Tg.Angle = R.In(-Pi, Pi), Tg.Corner = 0;
                    // A target off screen changes depth in only one call in twenty, so most border
                    // markers remain border markers long enough for holds and pulls to matter.
                    if (Tg.Depth >= 0 || R.OneIn(20))
                        Tg.Depth += Tg.Sink + (R.OneIn(3) ? R.In(-0.2, 0.2) * (Reach + 1) : 0);
                    // One in ten keeps its small negative depth, from which a small move can bring
                    // it back on screen.
                    if (Tg.Depth < 0 && !R.OneIn(10))
                        Tg.Depth = -1; // off screen: a border marker until it comes back in
                    else if (Tg.Depth >= 0 && R.OneIn(15))
                        Tg.Depth = 0;
                    Tg.Distance *= R.In(0.97, 1.03);
                }
                if (R.OneIn(25))
                    Tg.Gone = !Tg.Gone;
                Tg.Odd = R.OneIn(60);
                if (R.OneIn(12))
                    Tg.Priority = PriorityOf(R);
            }
        SteadyCall Call;
        Layout& L = Call.Within.Base;
        L.Name = S.Name + ", call " + std::to_string(c);
        L.Frame = F;
        L.Gap = O.gap;
        L.HasPriority = HasPriority;
        for (const Target& Tg : T) {
            pw_marker M{PW_MARKER_NONE, 0, 0, 0, 0};
            if (!Tg.Gone) {
                // The corners run from 1 at (-1, -1) through (1, -1) and (1, 1) to 4 at (-1, 1),
                // in signs of x and y with y pointing down.
                const double Sx = Tg.Corner == 1 || Tg.Corner == 4 ? -1 : 1, Sy = Tg.Corner <= 2 ? -1 : 1;
                M = Tg.Corner ? BorderMarkerToward(F, Sx * A.CornerWidth, Sy * A.CornerHeight)
                              : BorderMarkerToward(F, std::cos(Tg.Angle), std::sin(Tg.Angle));
                M.distance = static_cast<float>(Tg.Distance);
                if (Tg.Behind)
                    M.state = PW_MARKER_BEHIND;
                if (Tg.Depth >= 0) { // on screen, Depth inside the border along the ray
                    const double Dx = A.CentreX - M.x, Dy = A.CentreY - M.y, Far = std::hypot(Dx, Dy);
                    // A depth of 30 on a ray of 300 moves the point a tenth of the way to the
                    // centre. The limit of 0.98 stops it short of the centre, and a ray of length
                    // 0 is not divided by.
                    const double Along = Far > 0 ? std::min(Tg.Depth, 0.98 * Far) / Far : 0;
                    M.state = PW_MARKER_ON_SCREEN;
                    M.x = static_cast<float>(M.x + Dx * Along), M.y = static_cast<float>(M.y + Dy * Along);
                }
            }
            if (Tg.Odd && !Tg.Gone) {
                const float Odd[3] = {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY};
                (R.OneIn(2) ? M.x : M.y) = Odd[R.Next() % 3];
                // Replaces the on-screen state too, so a point that is not finite is not handed
                // over as an on-screen marker.
                M.state = R.OneIn(2) ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND;
            }
            L.Markers.push_back(M);
            if (HasPriority)
                L.Priority.push_back(Tg.Priority);
        }
        Call.Within.MaxMove = O.max_move;
        Call.Within.Flags = O.flags;
        Call.Options = O;
        // Now and then FLT_MAX, so that a track's time stops at FLT_MAX.
        const float Dts[5] = {0, Step, 10, static_cast<float>(R.In(0, 1)), R.OneIn(4) ? FLT_MAX : 1.0F};
        // The first call and four in five of the later ones use the regular step, so that times
        // build up to the hold. The rest take a dt from the list, which includes 0.
        Call.Dt = c == 0 || !R.OneIn(5) ? Step : Dts[R.Next() % 5];
        S.Calls.push_back(std::move(Call));
    }
    return S;
}

// The library and the model each carry their own tracks through the sequence, so an error in the
// library's tracks shows up in a later call. Wrong, if given, changes what the library receives
// while the model still judges the unchanged call, which shows whether the model notices.
std::string CheckSteadySequence(const SteadySequence& S, FrameModels& Models, SteadyTally& Tally,
                                const WrongCall& Wrong)
{
    const size_t Count = S.Calls.empty() ? 0 : S.Calls[0].Within.Base.Markers.size();
    std::vector<pw_marker_track> Library(Count);
    std::vector<SteadyTrack> Model(Count);
    ++Tally.Sequences;
    for (size_t c = 0; c < S.Calls.size(); ++c) {
        // Both sides are cleared before the call, as one left with its old track would treat the
        // target as already seen.
        for (const size_t i : S.Renew[c]) {
            Library[i] = pw_marker_track{};
            Model[i] = SteadyTrack{};
            ++Tally.Renewed;
        }
        const SteadyCall& Call = S.Calls[c];
        Spread Out;
        if (Wrong) {
            // Wrong gets a copy of the call but the library's real tracks, so a change to the
            // tracks lasts into the following calls.
            SteadyCall Changed = Call;
            Wrong(Changed, Library);
            Out = RunSteady(Changed, Library);
        } else {
            Out = RunSteady(Call, Library);
        }
        bool End = false;
        const std::string Why = SteadyFault(Call, Out, Models.Of(Call.Within.Base.Frame), Model, Tally, End);
        if (!Why.empty()) {
            const pw_marker_steady& O = Call.Options;
            return S.Name + ", call " + std::to_string(c) + " (gap " + std::to_string(O.gap) + ", max_move " +
                std::to_string(O.max_move) + ", hold " + std::to_string(O.hold) + ", margin " +
                std::to_string(O.margin) + ", pull " + std::to_string(O.pull) + ", flags " + std::to_string(O.flags) +
                ", dt " + std::to_string(Call.Dt) + "): " + Why;
        }
        // The remaining calls are skipped, since the model's tracks can no longer be relied on to
        // match the library's. This is not a fault, and the result is still an empty string.
        if (End) {
            ++Tally.Ended;
            break;
        }
    }
    return "";
}

uint64_t CheckSteadySequences(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples,
                              SteadyTally& Tally)
{
    // The lambda captures nothing: each seed builds its own sequence and tracks, and changes only
    // the models and the tally it is handed.
    return CheckSeeds(First, Count, Threads, Examples, Tally,
                      [](uint64_t Seed, FrameModels& Models, SteadyTally& Mine) {
                          const SteadySequence S = MakeSteadySequence(Seed);
                          return CheckSteadySequence(S, Models, Mine);
                      });
}

} // namespace marker_test
