// The model of pw_marker_spread_within: the constraints of a member set, their
// feasibility by Bellman-Ford, the least-squares positions by a primal
// active-set method, the obstacles' geometry, the check of one layout against
// all of it, and the seeded layouts checked on threads.
#include "tests/marker/within_model.h"

#include "tests/marker/properties.h"
#include "tests/marker/seed_runner.h"
#include "tests/marker/seeded_random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace marker_test {

// Runs the library on a copy of the layout's markers, so that the input stays at hand for the
// comparison. ShownAs starts as SIZE_MAX, which is no marker's index, so an entry that the library
// leaves unwritten fails the later checks instead of passing as 0. The work buffer has exactly the
// size that the library asks for.
Spread RunWithin(const WithinLayout& L)
{
    const Layout& B = L.Base;
    Spread S{0, B.Markers, std::vector<size_t>(B.Markers.size(), SIZE_MAX)};
    std::vector<unsigned char> Work(pw_marker_spread_within_work_size(S.Markers.size()));
    S.Returned = pw_marker_spread_within(&B.Frame, B.Gap, L.MaxMove, L.Flags, S.Markers.data(), S.Markers.size(),
                                         B.HasPriority ? B.Priority.data() : nullptr, S.ShownAs.data(), Work.data(),
                                         Work.size());
    return S;
}

// Writes the layout's rules as rows a . t >= b over the markers' positions. Members must be sorted
// by place, since the gaps join neighbours in the vector. Places receives the wished positions,
// one for each variable, in member order without the obstacles. With markers at 10 and 12, a gap
// of 5 and a border of 100, the gap rows are t1 - t0 >= 5 and t0 - t1 >= -95. A positive Slack
// loosens the gaps, a negative one tightens them.
std::vector<Row> MemberRows(const std::vector<Member>& Members, long double Gap, long double MaxMove,
                            long double Length, long double Slack, std::vector<long double>& Places,
                            const std::vector<long double>* Extra)
{
    const size_t Count = Members.size();
    std::vector<size_t> Var(Count, SIZE_MAX);
    Places.clear();
    for (size_t k = 0; k < Count; ++k)
        if (!Members[k].Obstacle) {
            Var[k] = Places.size();
            Places.push_back(Members[k].Place);
        }
    std::vector<Row> Rows;
    Rows.reserve(Count + 2 * Places.size());
    // t_next - t_k >= gap, for the last with the first a lap on; an obstacle's t is its place.
    for (size_t k = 0; Count >= 2 && k < Count; ++k) {
        const size_t Next = k + 1 < Count ? k + 1 : 0;
        // Two obstacles are both fixed, so there is nothing to solve between them, and they may
        // well be closer than the gap. A row here would make such a layout infeasible for no
        // reason.
        if (Members[k].Obstacle && Members[Next].Obstacle)
            continue;
        // Extra is indexed by member, and the larger value of the two neighbours widens the gap
        // between them.
        const long double More = Extra ? std::max((*Extra)[k], (*Extra)[Next]) : 0;
        Row R{{0, 0}, {0, 0}, 0, Gap + More - Slack - (Next == 0 ? Length : 0), true};
        auto Term = [&](size_t Of, long double Coef) {
            if (Members[Of].Obstacle) {
                // An obstacle's position is a constant, so its term moves to the right-hand side.
                // With the obstacle at 30 as the next member and a gap of 5, 30 - t >= 5 becomes
                // -t >= -25, a row with one variable.
                R.Bound -= Coef * Members[Of].Place;
            } else {
                R.Var[R.Terms] = Var[Of], R.Coef[R.Terms] = Coef;
                ++R.Terms;
            }
        };
        Term(Next, 1);
        Term(k, -1);
        Rows.push_back(R);
    }
    // An infinite max_move gets no rows, as it would put infinities into the bounds. A finite one
    // gives two rows for each marker: a place of 10 and a max_move of 3 give t >= 7 and -t >= -13.
    if (std::isfinite(MaxMove))
        for (size_t v = 0; v < Places.size(); ++v) {
            Rows.push_back({{v, 0}, {1, 0}, 1, Places[v] - MaxMove, false});
            Rows.push_back({{v, 0}, {-1, 0}, 1, -(Places[v] + MaxMove), false});
        }
    return Rows;
}

// Decides whether the rows have any solution and, if asked, returns one. That solution is feasible
// but not the least-squares one; it serves as the start of SolveLeastMoves. Coefficients must be 1
// or -1, and two in a row must have opposite signs, else it throws; the scaled rows that
// Check::Solve builds therefore cannot come here.
bool Feasible(const std::vector<Row>& Rows, size_t Vars, std::vector<long double>* Solution)
{
    // Each row as an edge: t_to - t_from <= weight, with an origin fixed at 0
    // for the rows of one variable. A solution exists if and only if the graph
    // has no negative cycle; then the shortest distances from a source joined
    // to every node by 0 are one.
    struct Edge {
        size_t From, To;
        long double Weight;
    };
    const size_t Origin = Vars, Nodes = Vars + 1;
    std::vector<Edge> Edges;
    Edges.reserve(Rows.size());
    for (const Row& R : Rows) {
        // A row without variables reads 0 >= Bound, so it either holds for every layout or rules
        // all of them out.
        if (R.Terms == 0) {
            if (R.Bound > 0)
                return false;
        } else if (R.Terms == 1) {
            if (std::fabs(R.Coef[0]) != 1)
                throw std::logic_error("Feasible takes difference constraints only");
            // t >= 7 is the same as 0 - t <= -7, an edge from t to the origin of weight -7. The
            // other sign, -t >= -13, gives an edge from the origin to t of weight 13.
            if (R.Coef[0] > 0)
                Edges.push_back({R.Var[0], Origin, -R.Bound});
            else
                Edges.push_back({Origin, R.Var[0], -R.Bound});
        } else {
            if (std::fabs(R.Coef[0]) != 1 || R.Coef[1] != -R.Coef[0])
                throw std::logic_error("Feasible takes difference constraints only");
            // The edge runs from the variable with the positive coefficient to the other one: t1 -
            // t0 >= 5 becomes t0 - t1 <= -5, an edge from t1 to t0 of weight -5.
            const bool First = R.Coef[0] > 0;
            Edges.push_back({First ? R.Var[0] : R.Var[1], First ? R.Var[1] : R.Var[0], -R.Bound});
        }
    }
    // From the highest node down: a chain of gaps settles in one round.
    std::stable_sort(Edges.begin(), Edges.end(), [](const Edge& A, const Edge& B) { return A.From > B.From; });
    std::vector<long double> D(Nodes, 0);
    std::vector<size_t> Parent(Nodes, SIZE_MAX), Stamp(Nodes);
    constexpr long double Tau = 1e-12L; // improvements smaller than this are rounding
    bool Settled = false;
    // Without a negative cycle, exact arithmetic settles within Nodes rounds. The larger cap
    // leaves room for rounding, and the search for cycles below ends most infeasible cases long
    // before it.
    for (size_t Round = 0; Round < 2 * Nodes + 10 && !Settled; ++Round) {
        Settled = true;
        for (size_t e = 0; e < Edges.size(); ++e) {
            const Edge& E = Edges[e];
            if (D[E.From] + E.Weight < D[E.To] - Tau) {
                D[E.To] = D[E.From] + E.Weight;
                Parent[E.To] = e;
                Settled = false;
            }
        }
        if (Settled)
            break;
        // A cycle of parents is a negative cycle (its weight says so, whatever the rounding).
        std::fill(Stamp.begin(), Stamp.end(), SIZE_MAX);
        // Each walk up the parents stamps the nodes with its own start. Meeting its own stamp
        // means that it has closed a cycle; meeting an older one means that an earlier walk has
        // covered the rest. Each node is stamped once a round, so the search stays linear.
        for (size_t Start = 0; Start < Nodes; ++Start) {
            size_t v = Start;
            while (v != SIZE_MAX && Stamp[v] == SIZE_MAX) {
                Stamp[v] = Start;
                v = Parent[v] == SIZE_MAX ? SIZE_MAX : Edges[Parent[v]].From;
            }
            if (v == SIZE_MAX || Stamp[v] != Start)
                continue;
            long double Weight = 0;
            size_t u = v;
            do {
                Weight += Edges[Parent[u]].Weight;
                u = Edges[Parent[u]].From;
            } while (u != v);
            // A cycle whose weight is within 1e-9 of 0 passes as rounding, so gaps that fill the
            // border exactly still count as feasible.
            if (Weight < -1e-9L)
                return false;
        }
    }
    // With the rounds used up and no cycle found, the distances are accepted if they meet each
    // edge to within 1e-9; what is left is then only rounding.
    if (!Settled)
        for (const Edge& E : Edges)
            if (D[E.From] + E.Weight < D[E.To] - 1e-9L)
                return false;
    // The distances fix the positions only up to a common shift, and subtracting the origin's puts
    // the origin back at 0. For the single row t >= 7, relaxing gives D[t] = 0 and D[Origin] = -7,
    // hence t = 7.
    if (Solution) {
        Solution->resize(Vars);
        for (size_t v = 0; v < Vars; ++v)
            (*Solution)[v] = D[v] - D[Origin];
    }
    return true;
}

// Joins MemberRows and Feasible. Positions has an entry for each member, with the obstacles at
// their own places, so that it can be indexed like Members. It is left untouched when the members
// do not fit.
bool MembersFit(const std::vector<Member>& Members, long double Gap, long double MaxMove, long double Length,
                long double Slack, std::vector<long double>* Positions, const std::vector<long double>* Extra)
{
    std::vector<long double> Places, Solution;
    const std::vector<Row> Rows = MemberRows(Members, Gap, MaxMove, Length, Slack, Places, Extra);
    if (!Feasible(Rows, Places.size(), Positions ? &Solution : nullptr))
        return false;
    if (Positions) {
        Positions->clear();
        for (size_t k = 0, v = 0; k < Members.size(); ++k)
            Positions->push_back(Members[k].Obstacle ? Members[k].Place : Solution[v++]);
    }
    return true;
}

namespace {

long double Dot(const Row& R, const std::vector<long double>& X)
{
    long double Sum = 0;
    for (int j = 0; j < R.Terms; ++j)
        Sum += R.Coef[j] * X[R.Var[j]];
    return Sum;
}

// Solves (A A^T) lambda = A g for the working rows A, whose normal matrix is
// banded once the rows are ordered by their variables and taken from both
// ends inwards (which turns a ring into a band of twice its width); a banded
// Cholesky factorisation of the width that the rows give. False if the rows
// are dependent (a pivot not above 1e-12).
bool WorkingMultipliers(const std::vector<Row>& Rows, const std::vector<size_t>& Working,
                        const std::vector<long double>& G, size_t Vars, std::vector<long double>& Lambda)
{
    const size_t K = Working.size();
    Lambda.assign(K, 0);
    if (K == 0)
        return true;
    // Sorts the rows along the border. A row between neighbouring variables goes by the lower one;
    // the row that closes the ring joins the first and the last variable and goes by the higher
    // one, which puts it at the end. With four variables the keys are 0, 1, 2 and 3 for the pairs
    // (0, 1), (1, 2), (2, 3) and (3, 0).
    auto Key = [&](size_t j) {
        const Row& R = Rows[Working[j]];
        if (R.Terms == 1)
            return R.Var[0];
        const size_t Low = std::min(R.Var[0], R.Var[1]), High = std::max(R.Var[0], R.Var[1]);
        return High - Low == 1 ? Low : High;
    };
    std::vector<size_t> ByKey(K), Position(K);
    std::iota(ByKey.begin(), ByKey.end(), 0);
    std::sort(ByKey.begin(), ByKey.end(), [&](size_t a, size_t b) {
        return std::make_pair(Key(a), Working[a]) < std::make_pair(Key(b), Working[b]);
    });
    // Takes the sorted rows alternately from the front and the back: five rows come in the order
    // 0, 4, 1, 3, 2. Neighbours round the ring, the pair 4 and 0 included, then lie at most two
    // positions apart, where the plain order would put that pair at opposite corners of the
    // matrix.
    for (size_t q = 0; q < K; ++q)
        Position[ByKey[q % 2 == 0 ? q / 2 : K - 1 - q / 2]] = q;
    // The rows through each variable, as (position, coefficient).
    std::vector<size_t> Start(Vars + 1, 0);
    // Counts go one slot up, so that the running sum turns Start[v] and Start[v + 1] into the
    // limits of variable v's slice of Through.
    for (size_t j = 0; j < K; ++j)
        for (int t = 0; t < Rows[Working[j]].Terms; ++t)
            ++Start[Rows[Working[j]].Var[t] + 1];
    for (size_t v = 0; v < Vars; ++v)
        Start[v + 1] += Start[v];
    std::vector<std::pair<size_t, long double>> Through(Start[Vars]);
    std::vector<size_t> Fill(Start.begin(), Start.end() - 1);
    for (size_t j = 0; j < K; ++j)
        for (int t = 0; t < Rows[Working[j]].Terms; ++t)
            Through[Fill[Rows[Working[j]].Var[t]]++] = {Position[j], Rows[Working[j]].Coef[t]};
    // Two rows have a non-zero product only if they share a variable, so the widest distance
    // within one variable's slice bounds the matrix's band. The factorisation fills in nothing
    // outside that band, which is why storing Band + 1 entries for each row is enough.
    size_t Band = 0;
    for (size_t v = 0; v < Vars; ++v)
        for (size_t a = Start[v]; a < Start[v + 1]; ++a)
            for (size_t b = Start[v]; b < Start[v + 1]; ++b)
                if (Through[a].first > Through[b].first)
                    Band = std::max(Band, Through[a].first - Through[b].first);
    const size_t Width = Band + 1;
    std::vector<long double> L(K * Width, 0); // L[i * Width + d]: entry (i, i - d)
    for (size_t v = 0; v < Vars; ++v)
        for (size_t a = Start[v]; a < Start[v + 1]; ++a)
            for (size_t b = Start[v]; b < Start[v + 1]; ++b)
                if (Through[a].first >= Through[b].first)
                    L[Through[a].first * Width + (Through[a].first - Through[b].first)] +=
                        Through[a].second * Through[b].second;
    for (size_t i = 0; i < K; ++i) {
        // Entries to the left of the band are 0 and have no storage, so each sum has to begin at
        // From. The same start serves row j: as j <= i, its band reaches at least as far to the
        // left.
        const size_t From = i >= Band ? i - Band : 0;
        for (size_t j = From; j <= i; ++j) {
            long double Sum = L[i * Width + (i - j)];
            for (size_t k = From; k < j; ++k)
                Sum -= L[i * Width + (i - k)] * L[j * Width + (j - k)];
            if (i == j) {
                // Written as a negated comparison so that a NaN pivot counts as a failure too.
                if (!(Sum > 1e-12L))
                    return false;
                L[i * Width] = std::sqrt(Sum);
            } else {
                L[i * Width + (i - j)] = Sum / L[j * Width];
            }
        }
    }
    // Solves in the order of Position: the right-hand side is placed there, then come the forward
    // and the backward substitution, both confined to the band.
    std::vector<long double> X(K);
    for (size_t j = 0; j < K; ++j)
        X[Position[j]] = Dot(Rows[Working[j]], G);
    for (size_t i = 0; i < K; ++i) {
        for (size_t k = i >= Band ? i - Band : 0; k < i; ++k)
            X[i] -= L[i * Width + (i - k)] * X[k];
        X[i] /= L[i * Width];
    }
    for (size_t i = K; i-- > 0;) {
        for (size_t k = i + 1; k < K && k <= i + Band; ++k)
            X[i] -= L[k * Width + (k - i)] * X[k];
        X[i] /= L[i * Width];
    }
    // Back to the order of Working, so that Lambda[j] belongs to the row Working[j], as the
    // callers assume.
    for (size_t j = 0; j < K; ++j)
        Lambda[j] = X[Position[j]];
    return true;
}

} // namespace

// Start must satisfy all rows, since the method only keeps a layout feasible and never makes it
// so. The coefficients need not be 1 or -1. A failure is reported in Fault, with Working and
// Multipliers left empty. For places 10 and 12 with t1 - t0 >= 5 and a start of 8 and 14, the
// first step aims at 10 and 12 and stops after a quarter of the way, at 8.5 and 13.5, where the
// row joins. The next round finds a zero step and a multiplier of 1.5, and ends.
LeastMoves SolveLeastMoves(const std::vector<Row>& Rows, const std::vector<long double>& Places,
                           std::vector<long double> Start)
{
    // Minimise f(t) = sum (t - s)^2 / 2 subject to a_i . t >= b_i. From a
    // feasible t with working set W (rows held with equality, independent):
    // the step p minimising f(t + p) with a_i . p = 0 for i in W is
    // A^T lambda - g (g = t - s), where (A A^T) lambda = A g. If p is 0, t
    // minimises f on W's face; if every lambda >= 0 it is the KKT point, the
    // optimum of this strictly convex problem, else the row of the most
    // negative lambda leaves W (f then falls off that face). Otherwise t moves
    // along p as far as the first row it would break (which joins W; it is
    // independent of W since a_i . p < 0 while A p = 0). f falls at each step
    // that moves, so no working set repeats but through steps of length 0.
    const size_t N = Places.size(), R = Rows.size();
    LeastMoves Out;
    Out.T = std::move(Start);
    // The tolerances grow with the largest coordinate, since the rounding of the sums does too:
    // with places up to 2000, a step of up to 2e-9 counts as 0. Starting at 1 keeps them above 0
    // for tiny layouts.
    long double Scale = 1;
    for (size_t v = 0; v < N; ++v)
        Scale = std::max({Scale, std::fabs(Places[v]), std::fabs(Out.T[v])});
    const long double StepZero = 1e-12L * Scale, Blocks = 1e-13L * Scale, Negative = -1e-12L * Scale;
    std::vector<char> InW(R, 0);
    std::vector<size_t> W;
    std::vector<long double> G(N), P(N), Lambda;
    const size_t Cap = 50 * (R + N) + 100;
    for (Out.Iterations = 0; Out.Iterations < Cap; ++Out.Iterations) {
        for (size_t v = 0; v < N; ++v)
            G[v] = Out.T[v] - Places[v];
        if (!WorkingMultipliers(Rows, W, G, N, Lambda)) {
            Out.Fault = "dependent rows in the working set";
            return Out;
        }
        // The step to the minimum on the working rows' face: straight back towards the places,
        // corrected by the multipliers so that the held rows stay held.
        for (size_t v = 0; v < N; ++v)
            P[v] = -G[v];
        for (size_t j = 0; j < W.size(); ++j)
            for (int t = 0; t < Rows[W[j]].Terms; ++t)
                P[Rows[W[j]].Var[t]] += Lambda[j] * Rows[W[j]].Coef[t];
        long double Norm = 0;
        for (size_t v = 0; v < N; ++v)
            Norm = std::max(Norm, std::fabs(P[v]));
        if (Norm <= StepZero) {
            size_t Worst = SIZE_MAX;
            // Starting from Negative instead of 0 keeps a multiplier that is only rounding below 0
            // from releasing its row, which could otherwise leave and rejoin over and over.
            long double Least = Negative;
            for (size_t j = 0; j < W.size(); ++j)
                if (Lambda[j] < Least)
                    Least = Lambda[j], Worst = j;
            if (Worst == SIZE_MAX) {
                Out.Working = W;
                Out.Multipliers = Lambda;
                return Out;
            }
            // InW mirrors W for the quick test in the search below, so both change together here
            // and where a row joins.
            InW[W[Worst]] = 0;
            W.erase(W.begin() + static_cast<std::ptrdiff_t>(Worst));
            continue;
        }
        // An Alpha of 1 is the whole step to the face's minimum. If no row stops it, the next
        // round finds a zero step and looks at the multipliers.
        long double Alpha = 1;
        size_t Block = SIZE_MAX;
        for (size_t r = 0; r < R; ++r) {
            if (InW[r])
                continue;
            const long double Along = Dot(Rows[r], P);
            // Only a row whose left side shrinks along P can be broken. One that shrinks by no
            // more than rounding is passed over too, as the division below would turn it into a
            // meaningless limit.
            if (!(Along < -Blocks))
                continue;
            // Rounding can leave T a hair outside a row. Clamped to 0 this gives a step of length
            // 0 and lets the row join; a negative room would move T backwards.
            const long double Room = std::max(0.0L, Dot(Rows[r], Out.T) - Rows[r].Bound);
            // The strict comparison keeps the first of several rows that are reached together.
            // Only one joins in a round, and the others can join later through steps of length 0.
            if (Room / -Along < Alpha)
                Alpha = Room / -Along, Block = r;
        }
        for (size_t v = 0; v < N; ++v)
            Out.T[v] += Alpha * P[v];
        if (Block != SIZE_MAX) {
            InW[Block] = 1;
            W.push_back(Block);
        }
    }
    Out.Fault = "no optimum after " + std::to_string(Cap) + " iterations";
    return Out;
}

// Checks the solver's answer without relying on how it was found. Multipliers that are not
// negative, working rows held with equality, moves that equal the rows' weighted sum, and no row
// broken: for this strictly convex problem they prove the one optimum. In the example of 10 and
// 12, the moves of -1.5 and 1.5 are the multiplier 1.5 times the coefficients -1 and 1. An empty
// string means that all of this holds within Tolerance.
std::string KktFault(const std::vector<Row>& Rows, const std::vector<long double>& Places, const LeastMoves& Solution,
                     long double Tolerance)
{
    const size_t N = Places.size();
    if (!Solution.Fault.empty())
        return Solution.Fault;
    std::vector<long double> Residual(N);
    for (size_t v = 0; v < N; ++v)
        Residual[v] = Solution.T[v] - Places[v];
    for (size_t j = 0; j < Solution.Working.size(); ++j) {
        const Row& R = Rows[Solution.Working[j]];
        if (Solution.Multipliers[j] < -Tolerance)
            return "multiplier " + std::to_string(static_cast<double>(Solution.Multipliers[j])) + " of row " +
                std::to_string(Solution.Working[j]);
        if (std::fabs(Dot(R, Solution.T) - R.Bound) > Tolerance)
            return "working row " + std::to_string(Solution.Working[j]) + " not held with equality";
        for (int t = 0; t < R.Terms; ++t)
            Residual[R.Var[t]] -= Solution.Multipliers[j] * R.Coef[t];
    }
    for (size_t v = 0; v < N; ++v)
        if (std::fabs(Residual[v]) > Tolerance)
            return "stationarity off by " + std::to_string(static_cast<double>(Residual[v])) + " at " +
                std::to_string(v);
    // The rows outside the working set matter as well: the tests above would also pass for a
    // layout that ignores one of them.
    for (size_t r = 0; r < Rows.size(); ++r)
        if (Dot(Rows[r], Solution.T) < Rows[r].Bound - Tolerance)
            return "row " + std::to_string(r) + " broken by " +
                std::to_string(static_cast<double>(Rows[r].Bound - Dot(Rows[r], Solution.T)));
    return "";
}

// Finds the border point nearest to (X, Y), with its distance and its place along the border. The
// distance has no sign, so points inside and outside the border are treated alike by the callers.
// Where several points are equally near, the choice matters, because it decides the place at which
// an obstacle stands.
NearPoint NearestBorderPoint(const BorderModel& B, float X, float Y)
{
    const InnerArea& A = B.A;
    if (!A.Ellipse) {
        // Inside: the nearest of the four sides' feet, in the tie order (top, left, right, bottom: the smaller
        // y, then the smaller x, of two feet equally near); outside: the rectangle's point nearest, which is one.
        const long double Left = A.Left, Top = A.Top, Right = A.Right, Bottom = A.Bottom;
        if (X < Left || X > Right || Y < Top || Y > Bottom) {
            // Clamping each coordinate gives the nearest point of the rectangle for a point
            // outside it, and that point is on the border.
            const float Px = std::min(std::max(X, A.Left), A.Right), Py = std::min(std::max(Y, A.Top), A.Bottom);
            return {std::hypot((long double)X - Px, (long double)Y - Py), B.Place(Px, Py), Px, Py};
        }
        const long double Up = Y - Top, Back = X - Left, Ahead = Right - X, Down = Bottom - Y;
        // Begins with the top side and replaces it only for a strictly smaller distance, so the
        // order of the three tests is the tie order. At the middle of a square all four are equal
        // and the top stays.
        float Px = X, Py = A.Top;
        long double Best = Up;
        if (Back < Best)
            Best = Back, Px = A.Left, Py = Y;
        if (Ahead < Best)
            Best = Ahead, Px = A.Right, Py = Y;
        if (Down < Best)
            Best = Down, Px = X, Py = A.Bottom;
        return {Best, B.Place(Px, Py), Px, Py};
    }
    const long double Ax = A.HalfWidth, By = A.HalfHeight;
    const long double Dx = (long double)X - A.CentreX, Dy = (long double)Y - A.CentreY;
    // By symmetry the search needs only the quarter in which both coordinates are positive. The
    // signs are put back at the end.
    const long double U = std::fabs(Dx), V = std::fabs(Dy);
    constexpr long double Quarter = 1.570796326794896619231321691639751442L;
    // The squared distance from (U, V) to (a cos t, b sin t), and its derivative's half.
    const auto F = [&](long double T) {
        const long double Ex = Ax * std::cos(T) - U, Ey = By * std::sin(T) - V;
        return Ex * Ex + Ey * Ey;
    };
    long double T;
    if (U == 0 && V == 0 && Ax == By) {
        T = Quarter; // the centre of a circle: every point is as near, the top one wins
    } else {
        // A coarse scan of 257 angles picks the neighbourhood, and one step to either side of the
        // least sample becomes the bracket for the golden section. The bracket is clamped to the
        // quarter, as the nearest point may lie on an axis.
        constexpr int Samples = 256;
        int Best = 0;
        long double Least = INFINITY;
        for (int k = 0; k <= Samples; ++k) {
            const long double Value = F(Quarter * k / Samples);
            if (Value < Least)
                Least = Value, Best = k;
        }
        long double Low = Quarter * std::max(0, Best - 1) / Samples,
                    High = Quarter * std::min(Samples, Best + 1) / Samples;
        const long double Golden = 0.618033988749894848204586834365638118L;
        long double P = High - Golden * (High - Low), Q = Low + Golden * (High - Low), Fp = F(P), Fq = F(Q);
        for (int Round = 0; Round < 100 && High - Low > 1e-18L; ++Round) {
            if (Fp <= Fq) {
                // Each round keeps one of the two inner points with its value and computes just
                // one new point. The assignments must stay in this order: Q takes over the old P
                // before P is computed anew.
                High = Q, Q = P, Fq = Fp;
                P = High - Golden * (High - Low), Fp = F(P);
            } else {
                Low = P, P = Q, Fp = Fq;
                Q = Low + Golden * (High - Low), Fq = F(Q);
            }
        }
        T = (Low + High) / 2;
        // Newton's method on the derivative, where the golden section leaves the flat bottom's rounding.
        const auto G = [&](long double At) {
            return (By * By - Ax * Ax) * std::sin(At) * std::cos(At) + Ax * U * std::sin(At) - By * V * std::cos(At);
        };
        for (int Round = 0; Round < 6; ++Round) {
            const long double S = std::sin(T), C = std::cos(T);
            const long double Slope = (By * By - Ax * Ax) * (C * C - S * S) + Ax * U * C + By * V * S;
            // Near a minimum the derivative rises. Where it does not, a Newton step could head for
            // a maximum, so the golden section's answer stands.
            if (!(Slope > 0))
                break;
            const long double Next = std::min(Quarter, std::max(0.0L, T - G(T) / Slope));
            // A step is taken only if it brings the derivative closer to 0, so rounding cannot
            // make T worse.
            if (!(std::fabs(G(Next)) < std::fabs(G(T))))
                break;
            T = Next;
        }
        T = std::min(T, Quarter);
    }
    const long double Fx = Ax * std::cos(T), Fy = By * std::sin(T);
    // Back to the point's own quadrant; on an axis the mirror image is as near: the top, then the left, wins.
    const long double Sx = Dx < 0 || (Dx == 0 && Fx > 0) ? -1 : 1, Sy = Dy < 0 || (Dy == 0 && Fy > 0) ? -1 : 1;
    const long double Px = A.CentreX + Sx * Fx, Py = A.CentreY + Sy * Fy;
    // T is the ellipse's parameter, not the direction from the centre, so the angle handed on is
    // built from the sine and cosine of T before they are scaled by the half axes.
    return {std::sqrt(F(T)), B.PlaceOfAngle(std::atan2(Sy * std::sin(T), Sx * std::cos(T))), Px, Py};
}

// Counts add up, and MaxIterations takes the larger value. WithinFault merges each layout through
// this operator, so a new counter that is not added here stays at its initial value in the totals.
WithinTally& WithinTally::operator+=(const WithinTally& O)
{
    Layouts += O.Layouts, WithObstacles += O.WithObstacles, Obstacles += O.Obstacles;
    ObstaclesEitherWay += O.ObstaclesEitherWay, BorderMarkers += O.BorderMarkers, Shown += O.Shown;
    Hidden += O.Hidden, HiddenThoughAllWouldFit += O.HiddenThoughAllWouldFit, BoundByMaxMove += O.BoundByMaxMove;
    EdgeDecisions += O.EdgeDecisions, NoneCouldJoin += O.NoneCouldJoin, OrderUnclear += O.OrderUnclear;
    MaxIterations = std::max(MaxIterations, O.MaxIterations);
    return *this;
}

std::string WithinTally::Text() const
{
    auto N = [](uint64_t V) { return std::to_string(V); };
    return N(Layouts) + " layouts (" + N(WithObstacles) + " with obstacles, " + N(Obstacles) + " obstacles, " +
        N(ObstaclesEitherWay) + " within 1e-9 px of the gap), " + N(BorderMarkers) + " border markers: " + N(Shown) +
        " shown, " + N(Hidden) + " hidden; " + N(HiddenThoughAllWouldFit) +
        " layouts hid markers that would all fit without limits, " + N(BoundByMaxMove) +
        " had a move held at max_move, " + N(NoneCouldJoin) + " had no border marker that could join; " +
        N(EdgeDecisions) + " decisions at the edge of feasibility; " + N(OrderUnclear) +
        " layouts with an unclear order, not checked; the solver took at most " + N(MaxIterations) + " iterations";
}

// The most important marker comes first: the highest priority or, without priorities, the smallest
// distance. NaN ranks last; it is replaced by 0 inside the pair because comparing NaN would break
// the ordering that the sort relies on. Equal ranks keep the order in which they were passed.
// Priorities 1, NaN and 5 give the order 2, 0, 1.
std::vector<size_t> PriorityOrder(const Layout& L, std::vector<size_t> Order)
{
    auto Rank = [&](size_t i) {
        const double P = L.HasPriority ? -static_cast<double>(L.Priority[i]) : L.Markers[i].distance;
        return std::make_pair(std::isnan(P), std::isnan(P) ? 0.0 : P);
    };
    std::stable_sort(Order.begin(), Order.end(), [&](size_t a, size_t b) { return Rank(a) < Rank(b); });
    return Order;
}

// The index breaks ties, so that the order is the same wherever members are sorted, searched or
// inserted.
bool ByPlace(const Member& A, const Member& B)
{
    return std::make_pair(A.Place, A.Index) < std::make_pair(B.Place, B.Index);
}

// Appends to Sure and Either without clearing or sorting them, so the caller must sort before
// using them as members. An empty Reach means the layout's gap for every marker, otherwise each
// has its own. With a gap of 20, a marker 19 px from the border is a sure obstacle, one at exactly
// 20 may go either way, and one at 21 is none.
void ObstaclesOf(const WithinLayout& In, const BorderModel& B, const std::vector<long double>& Reach,
                 std::vector<Member>& Sure, std::vector<Member>& Either, long double Window)
{
    const Layout& L = In.Base;
    if (!(In.Flags & PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN))
        return;
    for (size_t i = 0; i < L.Markers.size(); ++i) {
        const pw_marker& M = L.Markers[i];
        if (M.state != PW_MARKER_ON_SCREEN || !std::isfinite(M.x) || !std::isfinite(M.y))
            continue;
        const NearPoint P = NearestBorderPoint(B, M.x, M.y);
        const long double Within = Reach.empty() ? L.Gap : Reach[i];
        // A distance of 0 is tested by itself, since with a gap of 0 a marker right on the border
        // would fail the comparison with the gap.
        if (P.Distance == 0 || P.Distance < Within - Window)
            Sure.push_back({P.Place, i, true});
        else if (P.Distance <= Within + Window)
            Either.push_back({P.Place, i, true});
    }
}

// If an obstacle and a border marker are within 1e-9 px along the border, rounding decides which
// comes first, and with it the side of the obstacle on which the marker must stay. Such a layout
// cannot be judged. On a rectangle an exact tie counts as clear, since ByPlace settles it by
// index; on an ellipse it does not.
bool OrderUnclear(const BorderModel& B, const std::vector<Member>& Obstacles, const std::vector<size_t>& Border,
                  const std::vector<long double>& Before)
{
    for (const Member& O : Obstacles)
        for (const size_t i : Border) {
            const long double Apart = B.Apart(O.Place, Before[i]);
            if ((Apart > 0 || B.A.Ellipse) && Apart <= 1e-9L)
                return true;
        }
    return false;
}

namespace {

// Edge stands for members that fit only once the gaps are loosened by the slack. There both of the
// library's decisions are accepted, while No and Yes each allow one.
enum class Fit { No, Edge, Yes };

// One layout's check, with the obstacles taken as given.
struct Check {
    const WithinLayout& In;
    const Spread& Out;
    const BorderModel& B;
    std::vector<size_t> Border;      // the markers to spread
    std::vector<long double> Before; // their places (NaN for the others)
    long double Gap, MaxMove, Slack;
    // Counts for this layout alone. WithinFault resets it before each attempt and adds it to the
    // caller's tally once the layout is accepted or skipped.
    WithinTally Tally;
    const Pulls* Pull = nullptr;               // towards where the markers were drawn, if any
    std::vector<long double>* Model = nullptr; // the model's positions, when asked for

    const pw_marker& Was(size_t i) const { return In.Base.Markers[i]; }
    const pw_marker& Is(size_t i) const { return Out.Markers[i]; }

    // Whether the members have a layout: with every gap tightened by the
    // slack (surely), only with them loosened by it (at the edge), or not.
    Fit FitOf(const std::vector<Member>& Members, std::vector<long double>* Positions = nullptr) const
    {
        // Positions is filled only when the tightened gaps fit, so after Edge or No the caller
        // must not use it.
        if (MembersFit(Members, Gap, MaxMove, B.Length, -Slack, Positions))
            return Fit::Yes;
        if (MembersFit(Members, Gap, MaxMove, B.Length, Slack))
            return Fit::Edge;
        return Fit::No;
    }

    static void Insert(std::vector<Member>& Members, const Member& M)
    {
        // Keeps the vector sorted by ByPlace, provided that it was sorted before.
        Members.insert(std::lower_bound(Members.begin(), Members.end(), M, ByPlace), M);
    }

    std::string Name(size_t i) const
    {
        const pw_marker& M = Was(i);
        return "marker " + std::to_string(i) + " (place " + std::to_string(static_cast<double>(Before[i])) + ", at " +
            std::to_string(M.x) + ", " + std::to_string(M.y) + ")";
    }

    // The rule's walk, following the library where a decision is at the edge.
    // Two shortcuts keep long layouts quick, each a proof: a marker that
    // can stay at its place beside a layout of the members with every gap
    // tightened fits (that layout and its place are one), and one whose gaps
    // round the border would add up to more than the border's length even
    // loosened does not.
    std::string Walk(const std::vector<Member>& Obstacles, const std::vector<size_t>& Order)
    {
        std::vector<Member> Members = Obstacles;
        std::vector<long double> Tight(Members.size()); // the members' positions with every gap tightened, when Sure
        for (size_t k = 0; k < Members.size(); ++k)
            Tight[k] = Members[k].Place;
        // Tight is a valid layout only while this is true. It holds at the start, since obstacles
        // alone have no gaps to keep between them.
        bool Sure = true;
        size_t Joined = 0;
        for (size_t r = 0; r < Order.size(); ++r) {
            const size_t i = Order[r];
            const Member New{Before[i], i, false};
            const size_t At =
                static_cast<size_t>(std::lower_bound(Members.begin(), Members.end(), New, ByPlace) - Members.begin());
            std::vector<Member> Trial = Members;
            Trial.insert(Trial.begin() + static_cast<std::ptrdiff_t>(At), New);
            const size_t M = Members.size();
            bool Beside = Sure;
            if (Sure && M > 0) {
                // The neighbours' positions in the tightened layout, taken a lap back or ahead at
                // the ends. With a border of 1000, members at 100 and 300 and a new marker at 50,
                // the previous one is 300 - 1000 = -700 and the next one is 100. If both gaps have
                // room for the gap plus the slack, the old layout and the new place together are a
                // solution.
                const long double Previous = At > 0 ? Tight[At - 1] : Tight[M - 1] - B.Length;
                const long double Next = At < M ? Tight[At] : Tight[0] + B.Length;
                Beside = New.Place - Previous >= Gap + Slack && Next - New.Place >= Gap + Slack;
            }
            // Counts the neighbouring pairs that need a gap; pairs of obstacles need none. With a
            // gap of 100, eleven such pairs take 1100 px and cannot go round a border of 1000.
            size_t Pairs = 0;
            for (size_t k = 0; Trial.size() >= 2 && k < Trial.size(); ++k)
                Pairs += !(Trial[k].Obstacle && Trial[(k + 1) % Trial.size()].Obstacle);
            std::vector<long double> Positions;
            const Fit F = Beside                                             ? Fit::Yes
                : static_cast<long double>(Pairs) * (Gap - Slack) > B.Length ? Fit::No
                                                                             : FitOf(Trial, &Positions);
            const bool Shown = Is(i).state != PW_MARKER_HIDDEN;
            Tally.EdgeDecisions += F == Fit::Edge;
            const std::string Context = ", " + std::to_string(r) + " in priority order, with " +
                std::to_string(Obstacles.size()) + " obstacles and " + std::to_string(Joined) + " joined before it";
            if (Shown && F == Fit::No)
                return Name(i) + " is shown, but the members with it have no layout" + Context;
            if (!Shown && F == Fit::Yes)
                return Name(i) + " is hidden, but the members with it have a layout" + Context;
            // Only a shown marker joins. A hidden one leaves the members as they were, so a marker
            // of lower priority may still find room after it.
            if (Shown) {
                Members.swap(Trial);
                ++Joined;
                // After a decision at the edge Tight no longer matches the members, so the
                // shortcut is off until a full solve with tightened gaps succeeds.
                Sure = F == Fit::Yes;
                if (Beside)
                    Tight.insert(Tight.begin() + static_cast<std::ptrdiff_t>(At), New.Place);
                else if (Sure)
                    Tight.swap(Positions);
            }
        }
        // Reported here because the comparison of positions would otherwise run on the obstacles
        // alone.
        if (Joined == 0)
            return "no border marker is shown";
        return Positions(Members);
    }

    // No border marker can join the obstacles: the first in priority order is shown where it was.
    std::string NoneJoin(const std::vector<Member>& Obstacles, const std::vector<size_t>& Order)
    {
        // Each marker is tried beside the obstacles alone. That is the whole walk when none joins,
        // since the members then never grow. Only a sure fit speaks against the library; a fit at
        // the edge is accepted.
        for (const size_t i : Order) {
            std::vector<Member> Trial = Obstacles;
            Insert(Trial, {Before[i], i, false});
            if (FitOf(Trial) == Fit::Yes)
                return Name(i) + " could join the obstacles";
        }
        const std::string Why = ShownWhereItWas(Order[0], Order);
        if (!Why.empty())
            return "none could join, but " + Why;
        ++Tally.NoneCouldJoin;
        Tally.Shown += 1;
        Tally.Hidden += Order.size() - 1;
        return "";
    }

    // `First` shown where it was, and the others of `Order` hidden behind it.
    std::string ShownWhereItWas(size_t First, const std::vector<size_t>& Order) const
    {
        // Compares bit patterns instead of values, so that equal NaNs pass and a change from 0 to
        // -0 is noticed. The hidden ones take over the position of First but keep their own angle
        // and distance.
        if (!SameBits(Was(First), Is(First)) || Out.ShownAs[First] != First)
            return "the first, " + Name(First) + ", was changed";
        for (const size_t i : Order)
            if (i != First &&
                (Is(i).state != PW_MARKER_HIDDEN || Bits(Is(i).angle) != Bits(Was(i).angle) ||
                 Bits(Is(i).distance) != Bits(Was(i).distance) || Out.ShownAs[i] != First ||
                 Bits(Is(i).x) != Bits(Is(First).x) || Bits(Is(i).y) != Bits(Is(First).y)))
                return Name(i) + " is not hidden behind the first, " + Name(First);
        return "";
    }

    // The least-squares positions of the rows' variables, with the pull if
    // there is one: sum w (t - c)^2, w = 1 + pull weight and c = s + weight o / w
    // (the same minimiser as sum (t - s)^2 + weight (t - s - o)^2), solved as
    // the unweighted problem in u = sqrt(w) t, whose rows are scaled to match.
    LeastMoves Solve(const std::vector<Row>& Rows, const std::vector<long double>& Places,
                     const std::vector<long double>& Start, const std::vector<size_t>& Who, std::string& Kkt) const
    {
        // Grows with the border, whose length sets the size of the places: about 2e-4 for a border
        // of 2000 px.
        const long double Tolerance = 1e-7L * (1 + B.Length);
        if (!Pull) {
            LeastMoves Best = SolveLeastMoves(Rows, Places, Start);
            Kkt = KktFault(Rows, Places, Best, Tolerance);
            return Best;
        }
        const size_t N = Places.size();
        std::vector<long double> Root(N), Targets(N), From(N);
        for (size_t v = 0; v < N; ++v) {
            // For a place of 100, a weight of 3 and an offset of 8, w is 4, the wished position is
            // 100 + 3 * 8 / 4 = 106 and the root is 2, so the scaled problem aims at 212. Who
            // turns a variable into the marker index that Pull is addressed by.
            const long double W = Pull->Weight[Who[v]];
            Root[v] = std::sqrt(1 + W);
            Targets[v] = Root[v] * (Places[v] + W * Pull->Offset[Who[v]] / (1 + W));
            From[v] = Root[v] * Start[v];
        }
        std::vector<Row> Scaled = Rows;
        // With u = root * t, dividing the coefficient by the root leaves the row's left side as it
        // was, so the bounds need no change.
        for (Row& R : Scaled)
            for (int t = 0; t < R.Terms; ++t)
                R.Coef[t] /= Root[R.Var[t]];
        LeastMoves Best = SolveLeastMoves(Scaled, Targets, From);
        // The optimum is checked before the positions are scaled back, because the scaled rows and
        // targets belong to the scaled positions.
        Kkt = KktFault(Scaled, Targets, Best, Tolerance);
        for (size_t v = 0; v < N; ++v)
            Best.T[v] /= Root[v];
        return Best;
    }

    // The shown markers against the model's least-squares layout of the members.
    std::string Positions(const std::vector<Member>& Members)
    {
        // Solves for the given members and holds the library's output against the result: the
        // untouched fields, the positions, then the gaps and max_move on the library's own
        // numbers, and last which shown marker each hidden one refers to. The first disagreement
        // is returned.
        const Layout& L = In.Base;
        const long double Length = B.Length;
        std::vector<long double> Places, Start;
        std::vector<Row> Rows = MemberRows(Members, Gap, MaxMove, Length, 0, Places);
        if (!Feasible(Rows, Places.size(), &Start)) { // at the edge: the layout of the loosened gaps
            Rows = MemberRows(Members, Gap, MaxMove, Length, Slack, Places);
            if (!Feasible(Rows, Places.size(), &Start))
                return "the model: the members shown have no layout";
        }
        const size_t N = Places.size();
        // Who leads from a variable to its marker's index and VarOf from a member to its variable.
        // The run sorting below reorders Who together with U, while VarOf stays as it is.
        std::vector<size_t> Who(N), VarOf(Members.size(), SIZE_MAX);
        for (size_t k = 0, v = 0; k < Members.size(); ++k)
            if (!Members[k].Obstacle)
                VarOf[k] = v, Who[v++] = Members[k].Index;
        std::string Kkt;
        const LeastMoves Best = Solve(Rows, Places, Start, Who, Kkt);
        if (!Kkt.empty())
            return "the model's solver: " + Kkt;
        Tally.MaxIterations = std::max<uint64_t>(Tally.MaxIterations, Best.Iterations);
        // A positive multiplier means that the max_move row really holds the marker back; a row
        // that is merely touched has a multiplier of 0 and is not counted. One such row is enough,
        // as the tally counts layouts.
        for (size_t j = 0; j < Best.Working.size(); ++j)
            if (!Rows[Best.Working[j]].Gap && Best.Multipliers[j] > 1e-9L) {
                ++Tally.BoundByMaxMove;
                break;
            }
        if (Model) {
            Model->assign(L.Markers.size(), NAN);
            for (size_t v = 0; v < N; ++v)
                (*Model)[Who[v]] = Best.T[v];
        }

        // Each shown marker's place, unwrapped next to the model's; a run of
        // equal places (within 1e-9 px) may come in either order.
        std::vector<long double> U(N);
        for (size_t v = 0; v < N; ++v) {
            const size_t i = Who[v];
            if (Is(i).state != Was(i).state || Bits(Is(i).angle) != Bits(Was(i).angle) ||
                Bits(Is(i).distance) != Bits(Was(i).distance) || Out.ShownAs[i] != i)
                return "shown " + Name(i) + ": its state, angle, distance or shown_as changed";
            // The closer test is made for the ellipse only. For the rectangle, a place that comes
            // out as NaN shows that the point is off the border.
            const std::string Off =
                B.A.Ellipse ? BorderFault(Is(i), L.Frame, Is(i).x - B.A.CentreX, Is(i).y - B.A.CentreY) : "";
            const long double P = B.Place(Is(i).x, Is(i).y);
            if (std::isnan(P) || !Off.empty())
                return "shown " + Name(i) + " is off the border at (" + std::to_string(Is(i).x) + ", " +
                    std::to_string(Is(i).y) + ") " + Off;
            // The model's positions may run past either end of the border, while Place gives one
            // lap's value. With a length of 1000, a model position of 999 and a place of 1, the
            // remainder is 2 and U becomes 1001, 2 px away instead of 998.
            U[v] = Best.T[v] + std::remainder(P - Best.T[v], Length);
        }
        // Markers that began at one place are interchangeable, so the library may have put them in
        // another order than the model. Sorting a run's positions, each with its marker, matches
        // them to the model's rising order. An obstacle ends a run, because the markers on its two
        // sides cannot change places.
        for (size_t k = 0; k < Members.size();) {
            if (Members[k].Obstacle) {
                ++k;
                continue;
            }
            size_t End = k + 1;
            while (End < Members.size() && !Members[End].Obstacle &&
                   Members[End].Place - Members[End - 1].Place <= 1e-9L)
                ++End;
            std::vector<std::pair<long double, size_t>> Run;
            for (size_t v = VarOf[k]; v < VarOf[k] + (End - k); ++v)
                Run.emplace_back(U[v], Who[v]);
            std::sort(Run.begin(), Run.end());
            for (size_t v = VarOf[k], j = 0; j < Run.size(); ++v, ++j)
                U[v] = Run[j].first, Who[v] = Run[j].second;
            k = End;
        }
        // Indexed by marker, with NaN for those that are not shown; the check of the hidden ones
        // uses this to tell them apart. Filled after the runs are sorted, so that each marker has
        // the position it was matched with.
        std::vector<long double> Expected(L.Markers.size(), NAN);
        long double Deviation = 0;
        for (size_t v = 0; v < N; ++v) {
            Expected[Who[v]] = Best.T[v];
            Deviation = std::max(Deviation, std::fabs(U[v] - Best.T[v]));
            if (std::fabs(U[v] - Best.T[v]) > 1e-3L)
                return "shown " + Name(Who[v]) + " at place " + std::to_string(static_cast<double>(U[v])) +
                    ", the model's " + std::to_string(static_cast<double>(Best.T[v])) + " (max_move " +
                    std::to_string(static_cast<double>(MaxMove)) + ", gap " + std::to_string(L.Gap) + ", " +
                    std::to_string(Members.size()) + " members)";
        }

        // The constraints, on the library's own positions.
        const size_t M = Members.size();
        auto Position = [&](size_t k) { return Members[k].Obstacle ? Members[k].Place : U[VarOf[k]]; };
        // The gaps are measured between the library's positions, independently of the model's
        // optimum. The last pair goes a lap on: with a length of 1000, members at 990 and 5 are
        // 1005 - 990 = 15 apart. The allowance of 1e-3 px is the one used for the positions above.
        for (size_t k = 0; M >= 2 && k < M; ++k) {
            const size_t Next = k + 1 < M ? k + 1 : 0;
            if (Members[k].Obstacle && Members[Next].Obstacle)
                continue;
            const long double Apart = Position(Next) + (Next == 0 ? Length : 0) - Position(k);
            if (Apart < Gap - 1e-3L)
                return "members " + std::to_string(Members[k].Index) + " and " + std::to_string(Members[Next].Index) +
                    " are " + std::to_string(static_cast<double>(Apart)) + " apart along the border, the gap is " +
                    std::to_string(L.Gap);
        }
        for (size_t v = 0; v < N; ++v)
            if (std::fabs(U[v] - Places[v]) > MaxMove + 1e-3L)
                return "shown " + Name(Who[v]) + " moved " + std::to_string(static_cast<double>(U[v] - Places[v])) +
                    ", past max_move " + std::to_string(In.MaxMove);

        // Each hidden one shown by the nearest shown border marker (ties within 1e-6 px: the lowest index).
        const long double Tie = 1e-6L, Give = 1e-7L + Deviation;
        size_t Hidden = 0;
        for (const size_t i : Border) {
            if (!std::isnan(Expected[i]))
                continue;
            ++Hidden;
            if (Is(i).state != PW_MARKER_HIDDEN || Bits(Is(i).angle) != Bits(Was(i).angle) ||
                Bits(Is(i).distance) != Bits(Was(i).distance))
                return "hidden " + Name(i) + ": not HIDDEN, or its angle or distance changed";
            const size_t By = Out.ShownAs[i];
            // The range is tested before the index is used, which also catches an entry still at
            // SIZE_MAX.
            if (By >= L.Markers.size() || std::isnan(Expected[By]))
                return "hidden " + Name(i) + " is shown by " + std::to_string(By) + ", not a shown border marker";
            if (Bits(Is(i).x) != Bits(Is(By).x) || Bits(Is(i).y) != Bits(Is(By).y))
                return "hidden " + Name(i) + " is not where the marker that shows it is";
            long double Nearest = INFINITY;
            for (size_t v = 0; v < N; ++v)
                Nearest = std::min(Nearest, B.Apart(Expected[Who[v]], Before[i]));
            // Nearness is measured from the hidden marker's place before the call to the model's
            // positions. Give allows for the library having measured from its own positions, which
            // differ by up to Deviation.
            if (B.Apart(Expected[By], Before[i]) > Nearest + Tie + Give)
                return "hidden " + Name(i) + " is shown by " + std::to_string(By) + ", not the nearest";
            // A lower index must win only where the tie is certain, hence minus Give. If the
            // nearest is 5 px away and another is at 5.0000005, the two tie within 1e-6 and the
            // lower index has to be chosen.
            for (size_t v = 0; v < N; ++v)
                if (Who[v] < By && B.Apart(Expected[Who[v]], Before[i]) <= Nearest + Tie - Give)
                    return "hidden " + Name(i) + " is shown by " + std::to_string(By) + ", not by " +
                        std::to_string(Who[v]) + ", as near and of a lower index";
        }
        Tally.Shown += N;
        Tally.Hidden += Hidden;
        // The gaps of all border markers together would go round the border, so something other
        // than the sheer number, such as obstacles or max_move, made the library hide some.
        if (Hidden > 0 && static_cast<long double>(Border.size()) * L.Gap <= Length)
            ++Tally.HiddenThoughAllWouldFit;
        return "";
    }

    // Tries the ordinary walk first. If that fails while there are obstacles and the first in
    // priority order is the only marker shown, the output may instead be the case in which none
    // could join, and NoneJoin judges that. When both fail, the walk's reason is returned.
    std::string Run(const std::vector<Member>& Obstacles)
    {
        if (OrderUnclear(B, Obstacles, Border, Before)) {
            ++Tally.OrderUnclear;
            return "";
        }
        const std::vector<size_t> Order = PriorityOrder(In.Base, Border);
        // The walk may have added to the counts before it failed, so NoneJoin has to start from
        // the saved ones.
        const WithinTally Saved = Tally;
        std::string Why = Walk(Obstacles, Order);
        if (Why.empty())
            return "";
        size_t Shown = 0;
        for (const size_t i : Border)
            Shown += Is(i).state != PW_MARKER_HIDDEN;
        if (!Obstacles.empty() && Shown == 1 && Is(Order[0]).state != PW_MARKER_HIDDEN) {
            Tally = Saved;
            if (NoneJoin(Obstacles, Order).empty())
                return "";
        }
        return Why;
    }
};

} // namespace

// Judges one output of the library, with an empty string for agreement. It first makes sure that
// markers which take no part are unchanged bit for bit, then settles the obstacles and lets Check
// compare the rest. The places come from B, which must have been built for this layout's frame.
std::string WithinFault(const WithinLayout& In, const Spread& Out, const BorderModel& B, WithinTally& Tally)
{
    const Layout& L = In.Base;
    const size_t Count = L.Markers.size();
    if (Out.Returned != 1)
        return "returned " + std::to_string(Out.Returned);
    Check C{In, Out, B, {}, std::vector<long double>(Count, NAN), L.Gap, In.MaxMove, 0, {}};
    C.Tally.Layouts = 1;
    for (size_t i = 0; i < Count; ++i) {
        const pw_marker &Was = L.Markers[i], &Is = Out.Markers[i];
        const bool Finite =
            std::isfinite(Was.x) && std::isfinite(Was.y) && std::isfinite(Was.angle) && std::isfinite(Was.distance);
        // Finite input must give finite output. Markers that came in with a NaN or an infinity are
        // exempt, but those with such a point still have to stay as they were.
        if (Finite &&
            !(std::isfinite(Is.x) && std::isfinite(Is.y) && std::isfinite(Is.angle) && std::isfinite(Is.distance)))
            return "marker " + std::to_string(i) + " is not finite";
        if (OnTheBorder(Was) && std::isfinite(Was.x) && std::isfinite(Was.y))
            C.Border.push_back(i);
        else if (!SameBits(Was, Is) || Out.ShownAs[i] != i)
            return "marker " + std::to_string(i) + ", not one to spread, was changed (state " +
                std::to_string(Is.state) + ", at " + std::to_string(Is.x) + ", " + std::to_string(Is.y) +
                ", shown_as " + std::to_string(Out.ShownAs[i]) + ")";
    }
    // Without a usable border there is nothing to spread along, so even the border markers must
    // come back unchanged, each with its own index in ShownAs.
    if (B.Degenerate() || C.Border.empty()) {
        for (const size_t i : C.Border)
            if (!SameBits(L.Markers[i], Out.Markers[i]) || Out.ShownAs[i] != i)
                return "marker " + std::to_string(i) + " changed, with no border to spread along";
        Tally += C.Tally;
        return "";
    }
    for (const size_t i : C.Border) {
        C.Before[i] = B.Place(L.Markers[i].x, L.Markers[i].y);
        if (std::isnan(C.Before[i]))
            return "the model: border marker " + std::to_string(i) + " is off the border";
    }
    // Comes to 1.002e-6 px for a rectangle and 3e-6 px for an ellipse; the places' error counts
    // twice because a gap lies between two places.
    C.Slack = 1e-6L + 2 * (B.A.Ellipse ? 1e-6L : 1e-9L); // the contract's window, and the library's places' error
    C.Tally.BorderMarkers = C.Border.size();

    // The obstacles, and those within 1e-9 px of the gap, which may go either way.
    std::vector<Member> Sure, Either;
    ObstaclesOf(In, B, {}, Sure, Either);
    C.Tally.WithObstacles = !Sure.empty() || !Either.empty();
    C.Tally.Obstacles = Sure.size();
    C.Tally.ObstaclesEitherWay = Either.size();
    // The attempts double with each undecided obstacle, so three give at most eight. A layout with
    // more of them is counted as unclear and passes without a check.
    if (Either.size() > 3) {
        ++C.Tally.OrderUnclear;
        Tally += C.Tally;
        return "";
    }
    std::string First;
    const WithinTally Start = C.Tally;
    // Each bit of Mask decides on one undecided obstacle: with three of them, a Mask of 5 takes
    // the first and the third. The output passes if it agrees with any of the choices.
    for (size_t Mask = 0; Mask < (size_t{1} << Either.size()); ++Mask) {
        std::vector<Member> Obstacles = Sure;
        for (size_t e = 0; e < Either.size(); ++e)
            if (Mask >> e & 1)
                Obstacles.push_back(Either[e]);
        std::sort(Obstacles.begin(), Obstacles.end(), ByPlace);
        // Each attempt starts from the same counts, so those of a rejected choice never reach the
        // totals.
        C.Tally = Start;
        const std::string Why = C.Run(Obstacles);
        if (Why.empty()) {
            Tally += C.Tally;
            return "";
        }
        // When all choices fail, the reason given is the one for the sure obstacles alone.
        if (Mask == 0)
            First = Why;
    }
    return First;
}

// Checks a layout whose members the caller has already chosen, without the walk in priority order.
// Members must be sorted by place, and Before must hold the places of the border markers,
// including the hidden ones. The counts are added even when a fault is returned. Model, if given,
// receives the solved positions, with NaN for markers that have none.
std::string LayoutFault(const WithinLayout& In, const Spread& Out, const BorderModel& B,
                        const std::vector<size_t>& Border, const std::vector<long double>& Before,
                        const std::vector<Member>& Members, long double Slack, const Pulls* Pull, WithinTally& Tally,
                        std::vector<long double>* Model)
{
    Check C{In, Out, B, Border, Before, In.Base.Gap, In.MaxMove, Slack, {}, Pull, Model};
    C.Tally.Layouts = 1;
    std::string Why = C.Positions(Members);
    Tally += C.Tally;
    return Why;
}

std::string ShownWhereItWasFault(const WithinLayout& In, const Spread& Out, const BorderModel& B,
                                 const std::vector<long double>& Before, size_t First, const std::vector<size_t>& Order)
{
    // The border list can stay empty here, as ShownWhereItWas goes by Order and needs Before only
    // for its messages.
    const Check C{In, Out, B, {}, Before, In.Base.Gap, In.MaxMove, 0, {}};
    return C.ShownWhereItWas(First, Order);
}

// Computes the layout from the rules alone, without any output of the library. The gaps have no
// slack, and undecided obstacles all count as obstacles, so near the edge of feasibility the
// answer is one of several acceptable ones. Place stays NaN for markers that are hidden or not on
// the border.
WithinAnswer ModelWithin(const WithinLayout& In, const BorderModel& B)
{
    const Layout& L = In.Base;
    WithinAnswer Out;
    Out.Place.assign(L.Markers.size(), NAN);
    std::vector<size_t> Border;
    std::vector<long double> Before(L.Markers.size(), NAN);
    for (size_t i = 0; i < L.Markers.size(); ++i)
        if (OnTheBorder(L.Markers[i]) && std::isfinite(L.Markers[i].x) && std::isfinite(L.Markers[i].y)) {
            Border.push_back(i);
            Before[i] = B.Place(L.Markers[i].x, L.Markers[i].y);
        }
    if (B.Degenerate() || Border.empty())
        return Out;
    std::vector<Member> Members, Either;
    ObstaclesOf(In, B, {}, Members, Either);
    Members.insert(Members.end(), Either.begin(), Either.end());
    std::sort(Members.begin(), Members.end(), ByPlace);
    const long double MaxMove = In.MaxMove;
    std::vector<long double> Places, Start;
    const std::vector<size_t> Order = PriorityOrder(L, Border);
    // Greedy in priority order: a marker that does not fit is dropped for good, and the ones after
    // it are tried without it.
    for (const size_t i : Order) {
        std::vector<Member> Trial = Members;
        const Member M{Before[i], i, false};
        Trial.insert(std::lower_bound(Trial.begin(), Trial.end(), M, ByPlace), M);
        if (MembersFit(Trial, L.Gap, MaxMove, B.Length, 0)) {
            Members.swap(Trial);
            Out.Shown.push_back(i);
        }
    }
    // When none fits beside the obstacles, the first in priority order is shown at its own place,
    // the same rule that NoneJoin checks.
    if (Out.Shown.empty()) {
        Out.Shown.push_back(Order[0]);
        Out.Place[Order[0]] = Before[Order[0]];
        Out.NoneCouldJoin = true;
        return Out;
    }
    const std::vector<Row> Rows = MemberRows(Members, L.Gap, MaxMove, B.Length, 0, Places);
    // Called for the start only: the members have already passed MembersFit with the same gap,
    // limit and slack.
    Feasible(Rows, Places.size(), &Start);
    const LeastMoves Best = SolveLeastMoves(Rows, Places, Start);
    Out.Fault = KktFault(Rows, Places, Best, 1e-7L * (1 + B.Length));
    for (size_t k = 0, v = 0; k < Members.size(); ++k)
        if (!Members[k].Obstacle) {
            const long double T = Best.T[v++];
            // Brings the position back into one lap: with a length of 1000, -5 becomes 995. The
            // floor handles negative positions, for which a plain remainder would stay negative.
            Out.Place[Members[k].Index] = T - B.Length * std::floor(T / B.Length);
        }
    return Out;
}

namespace {

constexpr double Pi = 3.14159265358979323846;

// An on-screen marker at (X, Y).
pw_marker OnScreen(Random& R, double X, double Y)
{
    // The braces evaluate from left to right, so the angle is drawn before the distance with every
    // compiler and a seed keeps giving the same marker.
    return {PW_MARKER_ON_SCREEN, static_cast<float>(X), static_cast<float>(Y), static_cast<float>(R.In(-3, 3)),
            static_cast<float>(R.In(1, 100))};
}

size_t BorderCount(const Layout& L)
{
    size_t N = 0;
    for (const pw_marker& M : L.Markers)
        N += OnTheBorder(M);
    return N;
}

} // namespace

pw_marker BorderMarkerToward(const pw_marker_frame& Frame, double Dx, double Dy)
{
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The y is negated because screen coordinates grow downwards and eye space grows upwards; a
    // positive Dy therefore leads to the lower part of the border.
    const float Target[3] = {static_cast<float>(Dx), static_cast<float>(-Dy), -10};
    return pw_marker_place(Identity, nullptr, Target, &Frame);
}

// Builds a random layout that depends on the seed alone, so a reported seed is enough to rebuild
// it. All choices come from one stream of draws: adding, removing or moving a draw changes what
// follows it, for every seed.
WithinLayout MakeWithinLayout(uint64_t Seed)
{
    WithinLayout W;
    W.Base = MakeLayout(Seed);
    Random R{~Seed * 0x2545F4914F6CDD1DULL};
    // MakeLayout's larger layouts (one in 50, 1024 to 2500 markers) give way
    // to another seed's but one in 20, to keep the run short.
    const bool Large = R.OneIn(20);
    // The attempt number goes into bits 44 and above, which keeps the replacement seeds apart from
    // the small ones that a run counts through.
    for (uint64_t Again = 1; BorderCount(W.Base) > (Large ? 2500 : 200); ++Again)
        W.Base = MakeLayout(Seed ^ (Again << 44));
    Layout& L = W.Base;
    L.Name = "within layout " + std::to_string(Seed);
    const pw_marker_frame& F = L.Frame;
    const InnerArea A = AreaOf(F);
    const double Length = RoughLength(F);
    // One seed in 25,000 has 4100 to 6000 border markers in clusters, on MakeLayout's frame.
    if (Seed % 25'000 == 24'999) {
        L.Markers.clear();
        L.Priority.clear();
        const size_t Count = 4100 + R.Next() % 1901;
        double Centre[8], Width[8];
        // Widths in radians: 0 puts a whole cluster on one point, 1e-4 makes nearly equal places,
        // and 1.5 spreads the cluster over a good part of the border.
        const double Widths[4] = {0, 1e-4, 0.05, 1.5};
        for (size_t c = 0; c < 8; ++c)
            Centre[c] = R.In(-Pi, Pi), Width[c] = Widths[R.Next() % 4];
        for (size_t i = 0; i < Count; ++i) {
            const size_t c = R.Next() % 8;
            const double Angle = Centre[c] + Width[c] * R.In(-0.5, 0.5);
            pw_marker M = BorderMarkerToward(F, std::cos(Angle), std::sin(Angle));
            M.distance = static_cast<float>(R.In(1, 100));
            M.state = R.OneIn(3) ? PW_MARKER_BEHIND : M.state;
            L.Markers.push_back(M);
            if (L.HasPriority)
                L.Priority.push_back(R.OneIn(8) ? NAN : static_cast<float>(R.Next() % 16));
        }
        // All the gaps together come to between 0.2 and 1.5 times the border's rough length, so
        // that some of these layouts have room for everything and others must hide markers.
        L.Gap = static_cast<float>(Length / Count * R.In(0.2, 1.5));
    }
    const double Gap = L.Gap;
    W.Flags = R.OneIn(5) ? 0 : PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;

    std::vector<std::pair<double, double>> Border; // the border markers' points
    for (const pw_marker& M : L.Markers)
        if (OnTheBorder(M))
            Border.emplace_back(M.x, M.y);
    // Inserts at a random index, so that markers of different kinds are mixed and index ties fall
    // both ways. Priority is parallel to Markers and has to grow at the same index.
    auto Insert = [&](const pw_marker& M) {
        const size_t At = R.Next() % (L.Markers.size() + 1);
        L.Markers.insert(L.Markers.begin() + static_cast<std::ptrdiff_t>(At), M);
        if (L.HasPriority) {
            const float Ranks[4] = {std::numeric_limits<float>::quiet_NaN(), 0, 1, 5};
            L.Priority.insert(L.Priority.begin() + static_cast<std::ptrdiff_t>(At),
                              R.OneIn(2) ? Ranks[R.Next() % 4] : static_cast<float>(R.In(-10, 10)));
        }
    };
    // A point on the border: a random direction's, or a border marker's.
    auto OnBorder = [&]() {
        // Needs at least one border marker, which holds because the number of obstacles is 0 when
        // Border is empty.
        if (R.OneIn(8))
            return Border[R.Next() % Border.size()];
        const double Angle = R.In(-Pi, Pi);
        const pw_marker M = BorderMarkerToward(F, std::cos(Angle), std::sin(Angle));
        return std::make_pair(static_cast<double>(M.x), static_cast<double>(M.y));
    };
    // A point Along the way from the border point towards the centre (negative: past the border).
    auto Pulled = [&](std::pair<double, double> P, double Along) {
        const double Dx = P.first - A.CentreX, Dy = P.second - A.CentreY, Reach = std::hypot(Dx, Dy);
        if (!(Reach > 0) || Along >= Reach) // past the centre: anywhere on the way instead
            return std::make_pair(A.CentreX + Dx * R.In(0.05, 0.95), A.CentreY + Dy * R.In(0.05, 0.95));
        return std::make_pair(P.first - Dx / Reach * Along, P.second - Dy / Reach * Along);
    };
    // One layout in five gets no obstacles, nor does one without border markers. Of the others,
    // half get 1 to 3 and half 4 to 10.
    const size_t Obstacles = R.OneIn(5) || Border.empty() ? 0 : R.OneIn(2) ? 1 + R.Next() % 3 : 4 + R.Next() % 7;
    for (size_t o = 0; o < Obstacles; ++o) {
        std::pair<double, double> P;
        switch (R.Next() % 21) {
        case 0:
        case 1:
        case 2:
        case 3: P = OnBorder(); break; // exactly on it
        case 4:
        case 5: { // at a corner: the rectangle's exactly, the ellipse's towards it, or the inner rectangle's
            const int Corner = static_cast<int>(R.Next() % 4);
            // Corners 0 to 3 run clockwise from the top left: 0 and 3 are on the left, 0 and 1 at
            // the top.
            const double Sx = Corner % 3 == 0 ? -1 : 1, Sy = Corner < 2 ? -1 : 1;
            if (R.OneIn(4)) {
                P = {Sx < 0 ? A.Left : A.Right, Sy < 0 ? A.Top : A.Bottom};
            } else {
                const pw_marker M = BorderMarkerToward(F, Sx * A.CornerWidth, Sy * A.CornerHeight);
                P = {M.x, M.y};
            }
            break;
        }
        case 6:
        case 7:
        case 8: P = Pulled(OnBorder(), Gap * R.In(1.02, 3)); break;  // beyond the gap
        case 9: P = Pulled(OnBorder(), -Gap * R.In(0, 0.98)); break; // past the border, within the gap
        case 10: P = {A.CentreX, A.CentreY}; break;
        case 11: { // where two border points are as near: a corner's diagonal, an axis of the ellipse
            const double Along = R.In(-1, 1);
            const bool Across = R.OneIn(2);
            if (A.Ellipse) {
                P = Across ? std::make_pair(A.CentreX + Along * A.HalfWidth, A.CentreY)
                           : std::make_pair(A.CentreX, A.CentreY + Along * A.HalfHeight);
            } else {
                // The same inset from two adjacent sides makes both equally near, which puts the
                // tie order of NearestBorderPoint to the test.
                const float In = static_cast<float>(Gap * R.In(0, 1.2));
                P = {Across ? A.Left + In : A.Right - In, R.OneIn(2) ? A.Top + In : A.Bottom - In};
            }
            break;
        }
        default: P = Pulled(OnBorder(), Gap * R.In(0, 0.98)); break; // inside, within the gap
        }
        Insert(OnScreen(R, P.first, P.second));
    }
    // Now and then a border marker with a point that is not finite, which stays as it is.
    if (R.OneIn(25)) {
        const float Odd[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
        // At least one coordinate ends up not finite: both if Both is set, otherwise the one that
        // OnX picks.
        const bool Both = R.OneIn(3), OnX = R.OneIn(2);
        const float X = Both || OnX ? Odd[R.Next() % 3] : 10, Y = Both || !OnX ? Odd[R.Next() % 3] : 0;
        Insert({R.OneIn(2) ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND, X, Y, 0.5F, 3});
    }

    // max_move from 0 to past the border's length, often a few gaps, now and then no limit.
    switch (R.Next() % 12) {
    case 0:
    case 1: W.MaxMove = INFINITY; break;
    case 2: W.MaxMove = 0; break;
    case 3:
    case 4: {
        const double Gaps[4] = {0.25, 0.5, 1, 2};
        W.MaxMove = static_cast<float>(Gap * Gaps[R.Next() % 4]);
        break;
    }
    case 5: W.MaxMove = static_cast<float>(Length * R.In(1, 2)); break;
    case 6:
    case 7:
    // Uniform in the logarithm, so limits of a hundredth of a gap come up as readily as limits of
    // several gaps. The default case does the same from 1e-3 px up to the border's length.
    case 8: W.MaxMove = static_cast<float>(Gap * std::exp(R.In(std::log(0.01), std::log(20)))); break;
    default: W.MaxMove = static_cast<float>(std::exp(R.In(std::log(1e-3), std::log(Length)))); break;
    }
    // An overflow to infinity or a NaN becomes "no limit", as a NaN max_move is an argument that
    // the library refuses.
    if (!std::isfinite(W.MaxMove))
        W.MaxMove = INFINITY;
    return W;
}

// Builds, runs and checks one layout for each seed. The callback runs on several threads and
// writes only to its own locals and to the models and tally it is handed, so it must not touch
// Examples or Tally itself. A failure's text begins with the layout's name, which contains the
// seed; passing that to MakeWithinLayout rebuilds the case.
uint64_t CheckWithinLayouts(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples,
                            WithinTally& Tally)
{
    return CheckSeeds(First, Count, Threads, Examples, Tally,
                      [](uint64_t Seed, FrameModels& Models, WithinTally& Mine) -> std::string {
                          const WithinLayout L = MakeWithinLayout(Seed);
                          const std::string Why = WithinFault(L, RunWithin(L), Models.Of(L.Base.Frame), Mine);
                          if (Why.empty())
                              return "";
                          return L.Base.Name + " (gap " + std::to_string(L.Base.Gap) + ", max_move " +
                              std::to_string(L.MaxMove) + ", flags " + std::to_string(L.Flags) + "): " + Why;
                      });
}

} // namespace marker_test
