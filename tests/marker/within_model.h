// An independent model of pw_marker_spread_within for the tests, in long
// double: obstacles from the ray through each on-screen marker, the shown set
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
// gap row's bound is lowered by `Slack` (a negative slack tightens).
std::vector<Row> MemberRows(const std::vector<Member>& Members, long double Gap, long double MaxMove,
                            long double Length, long double Slack, std::vector<long double>& Places);

// Whether difference constraints (every coefficient +1 or -1) over `Vars`
// variables have a solution, by Bellman-Ford on their graph; one in
// `*Solution` if so and it is not NULL. Each answer is checked: a negative
// cycle by its weight, a solution against every row.
bool Feasible(const std::vector<Row>& Rows, size_t Vars, std::vector<long double>* Solution);

// Whether the members have a layout, their gap rows lowered by `Slack`; one
// (a position a member, an obstacle's its place) in `*Positions` if so and it
// is not NULL.
bool MembersFit(const std::vector<Member>& Members, long double Gap, long double MaxMove, long double Length,
                long double Slack, std::vector<long double>* Positions = nullptr);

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

// The border point on the ray from the inner centre through (X, Y): its
// straight-line distance from (X, Y) and its place; none for the centre.
struct RayPoint {
    bool Exists;
    long double Distance, Place;
};
RayPoint BorderPointOnRay(const BorderModel& B, float X, float Y);

// What the checked layouts held, to show that the cases the rule has were met.
struct WithinTally {
    uint64_t Layouts = 0, WithObstacles = 0, Obstacles = 0, ObstaclesEitherWay = 0, BorderMarkers = 0, Shown = 0,
             Hidden = 0, HiddenThoughAllWouldFit = 0, BoundByMaxMove = 0, EdgeDecisions = 0, NoneCouldJoin = 0,
             OrderUnclear = 0, MaxIterations = 0;
    WithinTally& operator+=(const WithinTally& Other);
    std::string Text() const;
};

// Empty if `Out` is a right answer of pw_marker_spread_within for `In`, else
// what is wrong (expected and observed). Decisions within the contract's
// window at the edge of feasibility follow the library's; a layout where an
// obstacle and a border marker have places within 1e-9 px, but not equal, has
// no order the model can be sure of: it is only counted (OrderUnclear).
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
// centre), a few border markers with a non-finite point, max_move from 0 to
// past the border's length (and INFINITY), the flag in most.
WithinLayout MakeWithinLayout(uint64_t Seed);

// Checks the layouts of seeds First to First + Count - 1 on `Threads`
// threads; returns how many failed, with up to three examples a thread.
uint64_t CheckWithinLayouts(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples,
                            WithinTally& Tally);

} // namespace marker_test
