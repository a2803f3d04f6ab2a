// An independent model of pw_marker_spread_within for the tests, in long
// double: obstacles from each on-screen marker's nearest border point (found
// on the ellipse by its own search of the angle), the shown set
// by its rule with a Bellman-Ford test of the difference constraints, the
// positions from a primal active-set quadratic program over the explicit list
// of constraints (checked by its KKT certificate), seeded layouts with
// obstacles and limits, and the checks every layout must pass.
#pragma once

#include "tests/marker/spread_layouts.h"
#include "tests/marker/spread_model.h"

#include <pathwick/marker.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace marker_test {

struct WithinLayout {
    Layout Base; // the frame, the gap, the markers and their priorities
    float MaxMove;
    unsigned Flags;
};

// What pw_marker_spread_within gave for a layout (shown_as filled with SIZE_MAX before).
Spread RunWithin(const WithinLayout& L);

// One linear constraint: the sum of Coef[j] * t[Var[j]] over its Terms (1 or 2) is at least Bound.
struct Row {
    size_t Var[2];
    long double Coef[2];
    int Terms;
    long double Bound;
    bool Gap; // a gap between members (else a bound on one member's move)
};

// A member of a layout: a border marker that may move, or an obstacle fixed at its place.
struct Member {
    long double Place;
    size_t Index;
    bool Obstacle;
};

// The constraints on the positions of the moving members of `Members`
// (sorted by place, ties by index), one variable each in member order, their
// places in `Places`: consecutive members `Gap` apart (none between two
// obstacles), the last and the first a lap on likewise (for two or more
// members), and each within `MaxMove` (INFINITY: no row) of its place. Each
// gap row's bound is lowered by `Slack` (a negative slack tightens). With
// `Extra` (one a member), the gap on either side of member k is Gap plus the
// larger of its own and its neighbour's extra.
std::vector<Row> MemberRows(const std::vector<Member>& Members, long double Gap, long double MaxMove,
                            long double Length, long double Slack, std::vector<long double>& Places,
                            const std::vector<long double>* Extra = nullptr);

// Whether difference constraints (every coefficient +1 or -1) over `Vars`
// variables have a solution, by Bellman-Ford on their graph; one in
// `*Solution` if so and it is not NULL. Each answer is checked: a negative
// cycle by its weight, a solution against every row.
bool Feasible(const std::vector<Row>& Rows, size_t Vars, std::vector<long double>* Solution);

// Whether the members have a layout, their gap rows lowered by `Slack`; one
// (a position a member, an obstacle's its place) in `*Positions` if so and it
// is not NULL.
bool MembersFit(const std::vector<Member>& Members, long double Gap, long double MaxMove, long double Length,
                long double Slack, std::vector<long double>* Positions = nullptr,
                const std::vector<long double>* Extra = nullptr);

// The minimiser of the sum of (t - Places)^2 over the rows, from the feasible
// `Start`: a primal active-set method, each working set's equality problem
// solved through its normal equations (banded Cholesky), the blocking row
// added, the most negative multiplier dropped. `Fault` says why it stopped
// short, if it did.
struct LeastMoves {
    std::vector<long double> T;
    std::vector<size_t> Working;          // rows of the final working set
    std::vector<long double> Multipliers; // theirs
    size_t Iterations = 0;
    std::string Fault;
};
LeastMoves SolveLeastMoves(const std::vector<Row>& Rows, const std::vector<long double>& Places,
                           std::vector<long double> Start);

// Empty if `Solution` with its multipliers is a KKT certificate of the
// least-squares problem to `Tolerance` (feasible, multipliers at least 0,
// working rows held with equality, t - places = the rows weighted by their
// multipliers), else what fails.
std::string KktFault(const std::vector<Row>& Rows, const std::vector<long double>& Places, const LeastMoves& Solution,
                     long double Tolerance);

// The border point nearest (X, Y): its straight-line distance from (X, Y)
// and its place. Where two are as near (on a corner's diagonal, on an
// ellipse's axis, at the centre), the one nearer the top, then the one nearer
// the left. On the rectangle by the sides' distances, exactly; on the ellipse
// by a search of the angle in the point's own quadrant (where the nearest
// point lies, and the squared distance has one minimum): the best of 256
// samples, golden-section search between its neighbours, then Newton's method
// on the derivative.
struct NearPoint {
    long double Distance, Place;
    long double X, Y; // the point itself
};
NearPoint NearestBorderPoint(const BorderModel& B, float X, float Y);

// The border markers in priority order: higher priority first (NULL: the
// nearer first), NaN last, ties to the lower index.
std::vector<size_t> PriorityOrder(const Layout& L, std::vector<size_t> Order);

// Members by place, ties by index.
bool ByPlace(const Member& A, const Member& B);

// The obstacles of a layout (with the flag): the on-screen markers at most
// Reach[i] (empty: the gap) from their nearest border point, surely (by more
// than `Window` px, or on the border), and either way (within it).
void ObstaclesOf(const WithinLayout& In, const BorderModel& B, const std::vector<long double>& Reach,
                 std::vector<Member>& Sure, std::vector<Member>& Either, long double Window = 1e-9L);

// The border marker pw_marker_place gives a target in the screen direction (Dx, Dy), y down.
pw_marker BorderMarkerToward(const pw_marker_frame& Frame, double Dx, double Dy);

// What the checked layouts held, to show that the cases the rule has were met.
struct WithinTally {
    uint64_t Layouts = 0, WithObstacles = 0, Obstacles = 0, ObstaclesEitherWay = 0, BorderMarkers = 0, Shown = 0,
             Hidden = 0, HiddenThoughAllWouldFit = 0, BoundByMaxMove = 0, EdgeDecisions = 0, NoneCouldJoin = 0,
             OrderUnclear = 0, MaxIterations = 0;
    WithinTally& operator+=(const WithinTally& Other);
    std::string Text() const;
};

// Whether an obstacle and a border marker have places so near that their
// order is not sure: within 1e-9 px but not equal, or on the ellipse (where
// the obstacle's place comes from a search, and the border marker's from its
// ray) equal too.
bool OrderUnclear(const BorderModel& B, const std::vector<Member>& Obstacles, const std::vector<size_t>& Border,
                  const std::vector<long double>& Before);

// Empty if `Out` is a right answer of pw_marker_spread_within for `In`, else
// what is wrong (expected and observed). Decisions within the contract's
// window at the edge of feasibility follow the library's; a layout where the
// order of an obstacle and a border marker is unclear (OrderUnclear) is only
// counted.
std::string WithinFault(const WithinLayout& In, const Spread& Out, const BorderModel& B, WithinTally& Tally);

// The model's own answer: each shown border marker's place after the spread
// (NaN for every other marker), feasibility decided exactly (in long double),
// an on-screen marker within 1e-9 px of the gap an obstacle. `Fault` names the
// model's own trouble, if it had any.
struct WithinAnswer {
    std::vector<long double> Place;
    std::vector<size_t> Shown; // in priority order
    bool NoneCouldJoin = false;
    std::string Fault;
};
WithinAnswer ModelWithin(const WithinLayout& In, const BorderModel& B);

// The layout of `Seed`: one of MakeLayout's with at most 200 border markers,
// and up to 10 on-screen markers near the border (inside it, on it, at
// corners, on border markers' points, beyond the gap, past the border, at the
// centre, on a corner's diagonal or an axis of the ellipse), a few border
// markers with a non-finite point, max_move from 0 to past the border's length
// (and INFINITY), the flag in most.
WithinLayout MakeWithinLayout(uint64_t Seed);

// Pull towards where the shown markers were drawn: the weight of (t - s - o)^2
// and the offset o, one a marker (weight 0: none).
struct Pulls {
    std::vector<long double> Weight, Offset;
};

// Empty if the shown markers of `Out` are at the model's least-squares layout
// of `Members` (with `Pull` unless NULL) and the hidden ones of `Border` shown
// by the nearest shown one, else what is wrong; the feasibility test's gaps
// loosened by `Slack` where they have no layout without. The model's own
// positions (unwrapped, NaN for the markers not shown) in `*Model` unless NULL.
std::string LayoutFault(const WithinLayout& In, const Spread& Out, const BorderModel& B,
                        const std::vector<size_t>& Border, const std::vector<long double>& Before,
                        const std::vector<Member>& Members, long double Slack, const Pulls* Pull, WithinTally& Tally,
                        std::vector<long double>* Model);

// Empty if `First` is shown where it was, bit for bit, and every other marker
// of `Order` hidden behind it, else what is wrong.
std::string ShownWhereItWasFault(const WithinLayout& In, const Spread& Out, const BorderModel& B,
                                 const std::vector<long double>& Before, size_t First,
                                 const std::vector<size_t>& Order);

// Checks the layouts of seeds First to First + Count - 1 on `Threads`
// threads; returns how many failed, with up to three examples a thread.
uint64_t CheckWithinLayouts(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples,
                            WithinTally& Tally);

} // namespace marker_test
