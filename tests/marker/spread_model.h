// An independent model of pw_marker_spread for the tests, in long double:
// places along the border from the geometry (the rectangle's sides, and the
// ellipse's arc by Gauss-Legendre quadrature of its speed in the angle, with
// the C library's atan2, sin and cos), the least-squares spacing by trying
// every cut of the cycle with a chain solver (pool adjacent violators), and
// the checks every spread layout must pass.
#pragma once

#include "tests/marker/properties.h"
#include "tests/marker/spread_layouts.h"

#include <pathwick/marker.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace marker_test {

// What pw_marker_spread gave for a layout.
struct Spread {
    int Returned;
    std::vector<pw_marker> Markers;
    std::vector<size_t> ShownAs;
};

inline Spread RunSpread(const Layout& L)
{
    Spread S{0, L.Markers, std::vector<size_t>(L.Markers.size(), SIZE_MAX)};
    std::vector<unsigned char> Work(pw_marker_spread_work_size(S.Markers.size()));
    S.Returned =
        pw_marker_spread(&L.Frame, L.Gap, S.Markers.data(), S.Markers.size(),
                         L.HasPriority ? L.Priority.data() : nullptr, S.ShownAs.data(), Work.data(), Work.size());
    return S;
}

// A border marker the spread moves: one whose x or y is not finite stays as it is.
inline bool OnTheBorder(const pw_marker& M)
{
    return (M.state == PW_MARKER_OFF_SCREEN || M.state == PW_MARKER_BEHIND) && std::isfinite(M.x) && std::isfinite(M.y);
}

// The border of a frame and the place of a point on it: the arc length
// clockwise on screen from where the ray towards the inner area's top-left
// corner meets it.
class BorderModel {
public:
    explicit BorderModel(const pw_marker_frame& Frame) : A(AreaOf(Frame))
    {
        if (!A.Ellipse) {
            Length = 2 * ((long double)A.Right - A.Left + ((long double)A.Bottom - A.Top));
            return;
        }
        const double Flat = std::min(A.HalfWidth, A.HalfHeight) / std::max(A.HalfWidth, A.HalfHeight);
        // Panels narrow beside the speed's complex zeros, which lie about Flat off the real axis.
        const size_t Panels = std::max<size_t>(256, static_cast<size_t>(std::ceil(20 / Flat)));
        Step = 2 * Pi / Panels;
        Knots.assign(Panels + 1, 0);
        for (size_t j = 0; j < Panels; ++j)
            Knots[j + 1] = Knots[j] + Arc(Step * j, Step * (j + 1));
        Length = Knots[Panels];
    }

    bool Degenerate() const { return !(A.HalfWidth > 0 && A.HalfHeight > 0); }

    // The place of (X, Y), in [0, Length); NaN for a point not on the
    // rectangle's border (on the ellipse, any point off the centre has one).
    long double Place(float X, float Y) const
    {
        const long double W = (long double)A.Right - A.Left, H = (long double)A.Bottom - A.Top;
        if (!A.Ellipse) {
            if (Y == A.Top && X >= A.Left && X < A.Right)
                return (long double)X - A.Left;
            if (X == A.Right && Y >= A.Top && Y < A.Bottom)
                return W + ((long double)Y - A.Top);
            if (Y == A.Bottom && X > A.Left && X <= A.Right)
                return W + H + ((long double)A.Right - X);
            if (X == A.Left && Y > A.Top && Y <= A.Bottom)
                return 2 * W + H + ((long double)A.Bottom - Y);
            return NAN;
        }
        return PlaceOfAngle(
            std::atan2((long double)((Y - A.CentreY) / A.HalfHeight), (long double)((X - A.CentreX) / A.HalfWidth)));
    }

    // The place on the ellipse of the point (centre + a cos Angle, centre + b sin Angle), in [0, Length).
    long double PlaceOfAngle(long double Angle) const
    {
        long double From = Angle - Start;
        while (From < 0)
            From += 2 * Pi;
        while (From >= 2 * Pi)
            From -= 2 * Pi;
        const size_t j = std::min(static_cast<size_t>(From / Step), Knots.size() - 2);
        const long double P = Knots[j] + Arc(Step * j, From);
        return P >= Length ? P - Length : P;
    }

    // How far the place of (X, Y) may move when each coordinate moves by half
    // its float spacing: what rounding the point to floats can do to its
    // place. On a flat ellipse far from the origin the short axis's rounding,
    // seen from the centre, moves a point along the curve by up to the axes'
    // ratio times as much (2e-3 px on a 2400 by 40 px ellipse at y = 1000).
    long double Rounding(float X, float Y) const
    {
        const auto Half = [](float V) {
            return (static_cast<long double>(std::nextafter(std::fabs(V), INFINITY)) - std::fabs(V)) / 2;
        };
        if (!A.Ellipse)
            return Half(X) + Half(Y);
        const long double Ex = (X - A.CentreX) / A.HalfWidth, Ey = (Y - A.CentreY) / A.HalfHeight;
        const long double R2 = Ex * Ex + Ey * Ey;
        if (!(R2 > 0))
            return 0;
        const long double Speed =
            std::sqrt((A.HalfWidth * A.HalfWidth * Ey * Ey + A.HalfHeight * A.HalfHeight * Ex * Ex) / R2);
        return Speed * (std::fabs(Ex) * Half(Y) / A.HalfHeight + std::fabs(Ey) * Half(X) / A.HalfWidth) / R2;
    }

    // The shortest way round from one place to another (both within a few laps of the border).
    long double Apart(long double P, long double Q) const
    {
        long double D = std::fabs(P - Q);
        while (D >= Length)
            D -= Length;
        return std::min(D, Length - D);
    }

    InnerArea A;
    long double Length = 0;

private:
    static constexpr long double Pi = 3.141592653589793238462643383279502884L;
    static constexpr long double Start = -3 * Pi / 4; // towards the top-left corner: (-a, -b)

    // The arc over [From, To] of the angle past Start, by 8-point Gauss-Legendre.
    long double Arc(long double From, long double To) const
    {
        static const double Nodes[4] = {0.1834346424956498049, 0.5255324099163289858, 0.7966664774136267396,
                                        0.9602898564975362317};
        static const double Weights[4] = {0.3626837833783619830, 0.3137066458778872873, 0.2223810344533744706,
                                          0.1012285362903762591};
        const long double Middle = (From + To) / 2, Half = (To - From) / 2;
        long double Sum = 0;
        for (int i = 0; i < 4; ++i)
            for (int Side = -1; Side <= 1; Side += 2) {
                const double T = static_cast<double>(Start + Middle + Side * Half * Nodes[i]);
                const double Sx = A.HalfWidth * std::sin(T), Cy = A.HalfHeight * std::cos(T);
                Sum += Weights[i] * std::sqrt(Sx * Sx + Cy * Cy);
            }
        return Sum * Half;
    }

    long double Step = 0;
    std::vector<long double> Knots;
};

// The places t_i that minimise sum (t_i - s_i)^2 for places `S` in their
// order round the border, with neighbours at least `Gap` apart and the cycle
// closing within `Length`. Dropping one neighbour constraint leaves a chain,
// solved exactly by pool adjacent violators; a chain solution that keeps the
// dropped constraint is the cycle's solution (it is optimal for a problem with
// fewer constraints, and feasible). So: the cuts one by one, the widest gap
// before first, until one is kept; if none is, every gap is tight, and each is
// `Gap`.
inline std::vector<long double> CyclicSpread(const std::vector<long double>& S, long double Gap, long double Length)
{
    const size_t N = S.size();
    if (N < 2)
        return S;
    std::vector<size_t> Cuts(N); // cut c drops the constraint between c and the one after it
    std::iota(Cuts.begin(), Cuts.end(), 0);
    auto Ahead = [&](size_t c) { return c + 1 < N ? S[c + 1] - S[c] : S[0] + Length - S[c]; };
    std::stable_sort(Cuts.begin(), Cuts.end(), [&](size_t a, size_t b) { return Ahead(a) > Ahead(b); });
    std::vector<long double> T(N), Sums(N);
    std::vector<size_t> Ends(N);
    for (const size_t Cut : Cuts) {
        const size_t First = (Cut + 1) % N;
        auto At = [&](size_t j) { return First + j < N ? First + j : First + j - N; };
        size_t Blocks = 0; // pool adjacent violators on s - j gap, along the chain from First
        for (size_t j = 0; j < N; ++j) {
            Sums[Blocks] = S[At(j)] + (At(j) < First ? Length : 0) - j * Gap, Ends[Blocks] = j + 1, ++Blocks;
            while (Blocks > 1) {
                const size_t Before = Blocks > 2 ? Ends[Blocks - 3] : 0, Mid = Ends[Blocks - 2];
                if (Sums[Blocks - 2] / (Mid - Before) <= Sums[Blocks - 1] / (Ends[Blocks - 1] - Mid))
                    break;
                Sums[Blocks - 2] += Sums[Blocks - 1], Ends[Blocks - 2] = Ends[Blocks - 1], --Blocks;
            }
        }
        for (size_t b = 0, j = 0; b < Blocks; ++b)
            for (const size_t From = j; j < Ends[b]; ++j)
                T[At(j)] = Sums[b] / (Ends[b] - From) + j * Gap - (At(j) < First ? Length : 0);
        const size_t Last = At(N - 1); // lifted by a lap unless the cut is at the end
        if (T[First] + Length - (T[Last] + (Last < First ? Length : 0)) >= Gap - 1e-9L)
            return T;
    }
    long double Mean = 0;
    for (size_t i = 0; i < N; ++i)
        Mean += S[i] - i * Gap;
    Mean /= N;
    for (size_t i = 0; i < N; ++i)
        T[i] = Mean + i * Gap;
    return T;
}

// How many border markers of n are shown for a border of `Length`.
inline size_t Shown(size_t N, double Gap, long double Length)
{
    if (static_cast<long double>(N) * Gap <= Length)
        return N;
    const long double K = std::floor(Length / Gap);
    return K < 1 ? 1 : K >= N ? N - 1 : static_cast<size_t>(K);
}

// Empty if `Out` is a right spread of `In` (see spread_layouts.h), else what is wrong.
inline std::string SpreadFault(const Layout& In, const Spread& Out, const BorderModel& B)
{
    const size_t Count = In.Markers.size();
    if (Out.Returned != 1)
        return "returned " + std::to_string(Out.Returned);
    std::vector<size_t> Border;
    for (size_t i = 0; i < Count; ++i) {
        const pw_marker &Was = In.Markers[i], &Is = Out.Markers[i];
        if (OnTheBorder(Was)) {
            if (!std::isfinite(Is.x) || !std::isfinite(Is.y) || !std::isfinite(Is.angle) || !std::isfinite(Is.distance))
                return "marker " + std::to_string(i) + " is not finite";
            Border.push_back(i);
        } else if (!SameBits(Was, Is) || Out.ShownAs[i] != i)
            return "marker " + std::to_string(i) + ", not on the border, was changed";
    }
    const size_t N = Border.size();
    if (B.Degenerate() || N < 2) {
        for (size_t i : Border)
            if (!SameBits(In.Markers[i], Out.Markers[i]) || Out.ShownAs[i] != i)
                return "marker " + std::to_string(i) + " moved, with no border to spread along or alone on it";
        return "";
    }

    // The markers shown: the first K by priority, K as the border's length
    // says (either, where it is within 1e-6 px of the threshold).
    std::vector<size_t> Ranked = Border;
    auto Rank = [&](size_t i) {
        const double P = In.HasPriority ? -static_cast<double>(In.Priority[i]) : In.Markers[i].distance;
        return std::make_pair(std::isnan(P), std::isnan(P) ? 0.0 : P);
    };
    std::stable_sort(Ranked.begin(), Ranked.end(), [&](size_t a, size_t b) { return Rank(a) < Rank(b); });
    size_t Hidden = 0;
    for (size_t i : Border)
        Hidden += Out.Markers[i].state == PW_MARKER_HIDDEN;
    const size_t K = N - Hidden;
    if (K != Shown(N, In.Gap, B.Length - 1e-6L) && K != Shown(N, In.Gap, B.Length + 1e-6L))
        return "shows " + std::to_string(K) + " of " + std::to_string(N) + ", not " +
            std::to_string(Shown(N, In.Gap, B.Length));
    std::vector<bool> IsShown(Count, false);
    for (size_t r = 0; r < K; ++r)
        IsShown[Ranked[r]] = true;

    // The shown ones against the model's spacing of their places.
    std::vector<size_t> Order;
    std::vector<long double> Before(Count, NAN), After(Count, NAN);
    for (size_t i : Border) {
        Before[i] = B.Place(In.Markers[i].x, In.Markers[i].y);
        if (IsShown[i])
            Order.push_back(i);
    }
    std::stable_sort(Order.begin(), Order.end(), [&](size_t a, size_t b) { return Before[a] < Before[b]; });
    std::vector<long double> S(K);
    for (size_t r = 0; r < K; ++r)
        S[r] = Before[Order[r]];
    const std::vector<long double> T = CyclicSpread(S, In.Gap, B.Length);
    std::vector<long double> Expected(Count, NAN);
    for (size_t r = 0; r < K; ++r) {
        const size_t i = Order[r];
        const pw_marker &Was = In.Markers[i], &Is = Out.Markers[i];
        const std::string Name = "shown marker " + std::to_string(i);
        if (Is.state != Was.state || Bits(Is.angle) != Bits(Was.angle) || Bits(Is.distance) != Bits(Was.distance) ||
            Out.ShownAs[i] != i)
            return Name + ": its state, angle, distance or shown_as changed";
        // On a side exactly (Place says), or on the ellipse to float precision.
        const std::string Off = B.A.Ellipse ? BorderFault(Is, In.Frame, Is.x - B.A.CentreX, Is.y - B.A.CentreY) : "";
        After[i] = B.Place(Is.x, Is.y);
        if (std::isnan(After[i]) || !Off.empty())
            return Name + " is off the border at (" + std::to_string(Is.x) + ", " + std::to_string(Is.y) + ") " += Off;
    }
    // Each run of places within 1e-9 px of the next may come in either order
    // (the library's places and the model's differ by more than that): its
    // markers must take the model's places for the run, in some order.
    for (size_t First = 0, End; First < K; First = End) {
        for (End = First + 1; End < K && S[End] - S[End - 1] <= 1e-9L;)
            ++End;
        std::vector<std::pair<long double, size_t>> Got; // unwrapped about the run's middle, less than L / 2 away
        const long double Middle = (T[First] + T[End - 1]) / 2;
        for (size_t r = First; r < End; ++r)
            Got.emplace_back(Middle + std::remainder(After[Order[r]] - Middle, B.Length), Order[r]);
        std::stable_sort(Got.begin(), Got.end());
        for (size_t r = First; r < End; ++r) {
            const size_t i = Got[r - First].second;
            Expected[i] = T[r];
            const long double Rounded =
                B.Rounding(Out.Markers[i].x, Out.Markers[i].y) + B.Rounding(In.Markers[i].x, In.Markers[i].y);
            if (std::fabs(Got[r - First].first - T[r]) > 1e-3L + Rounded)
                return "shown marker " + std::to_string(i) + " at place " +
                    std::to_string(static_cast<double>(After[i])) + ", the model's " +
                    std::to_string(static_cast<double>(T[r])) + " (from " +
                    std::to_string(static_cast<double>(Before[i])) + ")";
        }
        // A marker the spread leaves where it was keeps its bits.
        const long double Prev = T[(First + K - 1) % K] - (First == 0 ? B.Length : 0);
        const long double Next = T[End % K] + (End == K ? B.Length : 0);
        const bool Free = K == 1 || (T[First] - Prev > In.Gap + 1e-6L && Next - T[First] > In.Gap + 1e-6L);
        const size_t i = Order[First];
        if (End == First + 1 && Free && std::fabs(T[First] - S[First]) <= 1e-12L * B.Length &&
            (Bits(Out.Markers[i].x) != Bits(In.Markers[i].x) || Bits(Out.Markers[i].y) != Bits(In.Markers[i].y)))
            return "shown marker " + std::to_string(i) + " was not to move, but its x or y changed";
    }
    // Neighbours round the border at least the gap apart.
    // Neighbours round the border at least the gap apart, to 1e-3 px and
    // what rounding their points to floats does to their places.
    std::vector<std::pair<long double, long double>> Places(K); // place, rounding
    for (size_t r = 0; r < K; ++r)
        Places[r] = {After[Order[r]], B.Rounding(Out.Markers[Order[r]].x, Out.Markers[Order[r]].y)};
    std::sort(Places.begin(), Places.end());
    for (size_t r = 0; K >= 2 && r < K; ++r) {
        const size_t Next = (r + 1) % K;
        const long double Ahead = Places[Next].first - Places[r].first + (Next == 0 ? B.Length : 0);
        if (Ahead < In.Gap - 1e-3L - Places[r].second - Places[Next].second)
            return "two shown markers are " + std::to_string(static_cast<double>(Ahead)) + " apart, at " +
                std::to_string(static_cast<double>(Places[r].first));
    }

    // Each hidden one shown by the nearest (ties within 1e-6 px: the lowest index).
    constexpr long double Tie = 1e-6L, Slack = 1e-7L;
    for (size_t i : Border) {
        if (IsShown[i])
            continue;
        const pw_marker &Was = In.Markers[i], &Is = Out.Markers[i];
        const std::string Name = "hidden marker " + std::to_string(i);
        if (Is.state != PW_MARKER_HIDDEN || Bits(Is.angle) != Bits(Was.angle) ||
            Bits(Is.distance) != Bits(Was.distance))
            return Name + ": not HIDDEN, or its angle or distance changed";
        const size_t By = Out.ShownAs[i];
        if (By >= Count || !IsShown[By])
            return Name + " shown by " + std::to_string(By) + ", which is not shown";
        if (Bits(Is.x) != Bits(Out.Markers[By].x) || Bits(Is.y) != Bits(Out.Markers[By].y))
            return Name + " is not where the marker that shows it is";
        long double Nearest = INFINITY;
        for (size_t j : Order)
            Nearest = std::min(Nearest, B.Apart(Expected[j], Before[i]));
        if (B.Apart(Expected[By], Before[i]) > Nearest + Tie + Slack)
            return Name + " shown by " + std::to_string(By) + ", not the nearest";
        for (size_t j : Order)
            if (j < By && B.Apart(Expected[j], Before[i]) <= Nearest + Tie - Slack)
                return Name + " shown by " + std::to_string(By) + ", not by " + std::to_string(j) +
                    ", as near and of a lower index";
    }
    return "";
}

// Checks the layouts of seeds First to First + Count - 1 on `Threads`
// threads, each a run of consecutive seeds (which share frames, and so the
// frame's model); returns how many failed, with up to three examples.
uint64_t CheckLayouts(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples);

} // namespace marker_test
