// pathwick_flight: how steady a HUD's border markers are over time. 40 and 120
// targets in groups, seen from a camera flown along six paths (S-turns, yaw
// sweeps of 120 degrees, a fly-through, an orbit, a pitch loop, a slow drift)
// and held still, 300 frames each at 60 frames a second, on four screens and
// several seeds. Each frame the border markers are laid out twice, in the same
// run: by the recipe of the example page (pw_marker_spread_within with a
// priority bonus for what was drawn the frame before) and by
// pw_marker_spread_steady with its defaults; prints the flips, the flicker,
// the jumps, the moves, the hidden share, the arrows on dots, the crowded
// pairs and the cost of each, and whether the steady layout meets its goals,
// as Markdown tables.
//
//   pathwick_flight [--seeds N] [--paths NAME,NAME,...] [--steady HOLD,MARGIN,PULL]
//
// 3 seeds and every path by default; --steady tries other options for the
// steady layout than its defaults (max_move stays 60 px; the recipe's forced
// exits are counted with the same hold). The test command runs one seed, a
// smoke test of the contracts that do not depend on timing: the exit status
// is 1 when a layout moves an arrow past max_move, the steady layout changes
// anything under a still camera, or a call refuses its input.
#include "pathwick/marker.h"
#include "views/views.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 300;       // a flight: 5 s
constexpr double Rate = 60;       // frames a second
constexpr int FlickerFrames = 15; // a flip undone within a quarter of a second is flicker
constexpr float Gap = 40, MaxMove = 60, Bonus = 2;

enum Path { STurns, YawSweep, FlyThrough, Orbit, PitchLoop, Drift, Still, PathCount };
const char* const PathNames[PathCount] = {"s-turns",    "yaw-sweep", "fly-through", "orbit",
                                          "pitch-loop", "drift",     "still"};

enum Layout { Recipe, Steady, LayoutCount };
const char* const LayoutNames[LayoutCount] = {"recipe", "steady"};

struct Screen {
    const char* Name;
    pw_marker_frame Frame;
};
// A desktop with an even margin, a large one, and a phone held upright and on
// its side with its safe areas (the notch on the left when on its side).
const Screen Screens[] = {{"1280 x 720", {1280, 720, 24, 24, 24, 24, PW_MARKER_RECTANGLE}},
                          {"1920 x 1080", {1920, 1080, 32, 32, 32, 32, PW_MARKER_RECTANGLE}},
                          {"390 x 844", {390, 844, 16, 56, 16, 40, PW_MARKER_RECTANGLE}},
                          {"844 x 390", {844, 390, 56, 16, 40, 24, PW_MARKER_RECTANGLE}}};
constexpr int ScreenCount = sizeof Screens / sizeof Screens[0];
constexpr int TargetCounts[] = {40, 120};
constexpr int CountKinds = 2;

// Count targets in groups round the origin, as a HUD meets them: a squad close
// by on the left, contacts far off and high on the right, a column to the
// right, a few ahead and behind, and pins all round; each group's bearing and
// its members seeded.
std::vector<float> FlightTargets(int Count, std::mt19937_64& Random)
{
    struct Group {
        double Bearing, Elevation, Distance, Scatter; // degrees right of ahead, up; units; degrees
        int Count;                                    // of every 40 targets
    };
    constexpr Group Groups[] = {{-100, -5, 8, 20, 8}, {60, 40, 90, 12, 10}, {95, 0, 30, 8, 8},
                                {0, 0, 40, 25, 6},    {170, 10, 20, 30, 4}, {0, 0, 55, 180, 4}};
    std::vector<float> Targets;
    for (const Group& G : Groups) {
        const double Bearing = G.Bearing + Uniform(Random, -20, 20);
        for (int k = 0; k < G.Count * Count / 40; ++k) {
            const double B = (Bearing + G.Scatter * Uniform(Random, -1, 1)) * M_PI / 180;
            const double E = (G.Elevation + std::min(G.Scatter, 30.0) * Uniform(Random, -1, 1)) * M_PI / 180;
            const double D = G.Distance * Uniform(Random, 0.6, 1.4);
            Targets.insert(Targets.end(),
                           {static_cast<float>(D * std::cos(E) * std::sin(B)), static_cast<float>(D * std::sin(E)),
                            static_cast<float>(-D * std::cos(E) * std::cos(B))});
        }
    }
    return Targets;
}

// A flight's own seeded choices: the heading it starts on and which way it turns.
struct Course {
    double Heading, Turn; // degrees right of -z; +1 or -1
};

// A camera turned `Yaw` degrees right and pitched `Pitch` degrees up. Rows:
// right, up, and backwards (the eye looks down -z); its forward is
// cos(pitch) (sin(yaw), 0, -cos(yaw)) + sin(pitch) (0, 1, 0).
Rotation3 YawPitch(double Yaw, double Pitch)
{
    const double Cy = std::cos(Yaw * M_PI / 180), Sy = std::sin(Yaw * M_PI / 180);
    const double Cp = std::cos(Pitch * M_PI / 180), Sp = std::sin(Pitch * M_PI / 180);
    return {Vector3{Cy, 0, Sy}, Vector3{-Sy * Sp, Cp, Cy * Sp}, Vector3{-Sy * Cp, -Sp, Cy * Cp}};
}

// The camera of path P at frame F.
Matrix4 FlightModelView(Path P, const Course& C, int F)
{
    const double U = F / double(Frames - 1), Pi = M_PI;
    const double H = C.Heading, Sh = std::sin(H * Pi / 180), Ch = std::cos(H * Pi / 180);
    // Along the heading, level, by D units.
    const auto Ahead = [&](double D, double Up) { return Vector3{D * Sh, Up, -D * Ch}; };
    switch (P) {
    case STurns: // two S-turns of 45 degrees either way, 40 units forward
        return ToFloat(ModelView(YawPitch(H + C.Turn * 45 * std::sin(4 * Pi * U), 3), Ahead(40 * U, 1)));
    case YawSweep: // from 60 degrees one way to 60 the other and back, twice, nodding a little
        return ToFloat(
            ModelView(YawPitch(H - C.Turn * 60 * std::cos(4 * Pi * U), 5 + 3 * std::sin(2 * Pi * U)), Ahead(5 * U, 0)));
    case FlyThrough: // 120 units straight through the groups, weaving a little
        return ToFloat(ModelView(YawPitch(H + 10 * C.Turn * std::sin(3 * Pi * U), 4 * std::sin(2 * Pi * U)),
                                 Ahead(-30 + 120 * U, 1 + 1.5 * std::sin(2 * Pi * U))));
    case Orbit: { // half a turn round the origin at 20 units, 5 up, looking at it
        const double A = (H + C.Turn * 180 * U) * Pi / 180;
        return ToFloat(LookAt({20 * std::sin(A), 5, 20 * std::cos(A)}, {0, 0, 0}, {0, 1, 0}));
    }
    case PitchLoop: { // a full loop up (or down) on a circle of 10 units
        const double Pitch = C.Turn * 360 * U, P0 = std::fabs(Pitch) * Pi / 180, R = 10;
        const Vector3 Eye = {R * std::sin(P0) * Sh, C.Turn * R * (1 - std::cos(P0)), -R * std::sin(P0) * Ch};
        return ToFloat(ModelView(YawPitch(H, Pitch), Eye));
    }
    case Drift: // 10 degrees of turn, 3 units sideways and 4 forward in the 5 s
        return ToFloat(ModelView(YawPitch(H + C.Turn * 10 * U, 4 + 2 * U),
                                 {3 * U * Ch + 4 * U * Sh, 0.5 * U, 3 * U * Sh - 4 * U * Ch}));
    default: return ToFloat(ModelView(YawPitch(H, 5), {0, 0, 0}));
    }
}

bool OnScreen(const pw_marker& M) { return M.state == PW_MARKER_ON_SCREEN; }
bool OnBorder(const pw_marker& M) { return M.state == PW_MARKER_OFF_SCREEN || M.state == PW_MARKER_BEHIND; }
bool Drawn(const pw_marker& M) { return M.state != PW_MARKER_NONE && M.state != PW_MARKER_HIDDEN; }

// The inner rectangle's border, and a point's arc length round it clockwise
// from the top-left corner (the library's places on the rectangle).
struct Border {
    double Left, Top, Right, Bottom, Length;
};

Border BorderOf(const pw_marker_frame& F)
{
    const double Left = F.inset_left, Top = F.inset_top, Right = F.width - F.inset_right;
    const double Bottom = F.height - F.inset_bottom;
    return {Left, Top, Right, Bottom, 2 * (Right - Left + Bottom - Top)};
}

double PlaceOn(const Border& B, double X, double Y)
{
    const double W = B.Right - B.Left, H = B.Bottom - B.Top;
    if (Y == B.Top && X < B.Right)
        return X - B.Left;
    if (X == B.Right && Y < B.Bottom)
        return W + (Y - B.Top);
    if (Y == B.Bottom && X > B.Left)
        return W + H + (B.Right - X);
    return 2 * W + H + (B.Bottom - Y);
}

// The side a border point is on: 0 top, 1 right, 2 bottom, 3 left, as PlaceOn counts them.
int SideOf(const Border& B, double X, double Y)
{
    const double S = PlaceOn(B, X, Y), W = B.Right - B.Left, H = B.Bottom - B.Top;
    return S < W ? 0 : S < W + H ? 1 : S < 2 * W + H ? 2 : 3;
}

// The side nearest a point inside: ties to the top, then the left, then the right (the library's rule).
int NearestSide(const Border& B, double X, double Y)
{
    const double Top = Y - B.Top, Left = X - B.Left, Right = B.Right - X, Bottom = B.Bottom - Y;
    const double Least = std::min({Top, Left, Right, Bottom});
    return Top == Least ? 0 : Left == Least ? 3 : Right == Least ? 1 : 2;
}

// The shorter way round between two places.
double Along(const Border& B, double S, double T)
{
    const double D = std::fabs(S - T);
    return std::min(D, B.Length - D);
}

double Apart(const pw_marker& A, const pw_marker& B) { return std::hypot(double(A.x) - B.x, double(A.y) - B.y); }

// What a viewer sees of one layout, summed over flights.
struct Tally {
    long Flips = 0;                     // a target turning between drawn (a dot or a shown arrow) and not
    long Flicker = 0;                   // a flip that undoes the target's last one within FlickerFrames
    long FlickerForced = 0;             // of which one of the two is a forced exit
    long FlickerReadmitted = 0;         // of those, a border marker shown again and forced out
    long FlickerView = 0;               // or, with none forced, the target entered or left the inner area
    long FlickerOwn = 0;                // or the layout showed a border marker again on its own
    long Forced = 0;                    // drawn, a border marker now, hidden, within the hold
    long ForcedAtStart = 0;             // of which the hold is the one from the first frame
    long Jumps = 0;                     // a shown arrow moved more than half the gap, its place under 2 px
    long JumpsCrossing = 0;             // of which a shown neighbour's place crossed its own
    long Moves = 0;                     // a shown arrow moved more than 1e-3 px (the still camera's figure)
    double LargestMove = 0;             // of a shown arrow from its place, along the border
    long PastMaxMove = 0;               // shown arrows further than max_move (and 1e-3 px) from their places
    long BorderMarkers = 0, Hidden = 0; // border markers, and hidden ones, over all frames
    long NearDot = 0;                   // frames with an arrow within half the gap of a dot
    long NearDotSide = 0;               // of which some arrow is on the dot's nearest side, not across a corner
    double Closest = INFINITY;          // the least distance from an arrow to a dot
    long ClosePairs = 0;                // two shown arrows closer than the gap on screen, in a frame
    long ClosePairsSide = 0;            // of which on one side (straight-line is along the border there)
    long Refused = 0;
    std::vector<double> Cost; // seconds a call

    void Add(const Tally& T)
    {
        Flips += T.Flips;
        Flicker += T.Flicker;
        FlickerForced += T.FlickerForced;
        FlickerReadmitted += T.FlickerReadmitted;
        FlickerView += T.FlickerView;
        FlickerOwn += T.FlickerOwn;
        Forced += T.Forced;
        ForcedAtStart += T.ForcedAtStart;
        Jumps += T.Jumps;
        JumpsCrossing += T.JumpsCrossing;
        Moves += T.Moves;
        LargestMove = std::max(LargestMove, T.LargestMove);
        PastMaxMove += T.PastMaxMove;
        BorderMarkers += T.BorderMarkers;
        Hidden += T.Hidden;
        NearDot += T.NearDot;
        NearDotSide += T.NearDotSide;
        Closest = std::min(Closest, T.Closest);
        ClosePairs += T.ClosePairs;
        ClosePairsSide += T.ClosePairsSide;
        Refused += T.Refused;
        Cost.insert(Cost.end(), T.Cost.begin(), T.Cost.end());
    }
};

enum FlipKind : char { OtherFlip, ForcedExit, ShownAgain };

// One layout's memory of a flight: the frame before, and when each target
// last turned and last flipped, and how.
struct History {
    std::vector<pw_marker> Before;
    std::vector<int> LastTurn, LastFlip;
    std::vector<char> LastKind;
    explicit History(size_t Count) : LastTurn(Count, 0), LastFlip(Count, -1000), LastKind(Count, OtherFlip) { }
};

// The way from S to T round the border, between -L / 2 and L / 2.
double Towards(const Border& B, double S, double T)
{
    const double D = T - S;
    return D > B.Length / 2 ? D - B.Length : D < -B.Length / 2 ? D + B.Length : D;
}

// Whether a neighbour of marker i shown in both frames, within three gaps of it, had its place pass i's:
// the order kept by place then swaps the two, a jump of about the gap.
bool Crossed(const Border& B, size_t i, const std::vector<pw_marker>& Placed,
             const std::vector<pw_marker>& PlacedBefore, const std::vector<pw_marker>& After,
             const std::vector<pw_marker>& Before)
{
    const double S = PlaceOn(B, Placed[i].x, Placed[i].y), SBefore = PlaceOn(B, PlacedBefore[i].x, PlacedBefore[i].y);
    for (size_t j = 0; j < Placed.size(); ++j) {
        if (j == i || !OnBorder(Placed[j]) || !OnBorder(PlacedBefore[j]) || After[j].state == PW_MARKER_HIDDEN ||
            Before[j].state == PW_MARKER_HIDDEN)
            continue;
        const double Now = Towards(B, S, PlaceOn(B, Placed[j].x, Placed[j].y));
        const double Then = Towards(B, SBefore, PlaceOn(B, PlacedBefore[j].x, PlacedBefore[j].y));
        if (std::fabs(Now) < 3 * Gap && (Now > 0) != (Then > 0))
            return true;
    }
    return false;
}

// Frame F of a layout (`After`) of the placed markers, against the frame before.
void Measure(const Border& B, float Hold, int F, const std::vector<pw_marker>& Placed,
             const std::vector<pw_marker>& PlacedBefore, const std::vector<pw_marker>& After, History& H, Tally& Out)
{
    bool NearDot = false, NearDotSide = false;
    for (size_t i = 0; i < Placed.size(); ++i) {
        const bool Shown = OnBorder(Placed[i]) && After[i].state != PW_MARKER_HIDDEN;
        if (OnBorder(Placed[i])) {
            ++Out.BorderMarkers;
            Out.Hidden += !Shown;
        }
        if (Shown) {
            const double Move = Along(B, PlaceOn(B, Placed[i].x, Placed[i].y), PlaceOn(B, After[i].x, After[i].y));
            Out.LargestMove = std::max(Out.LargestMove, Move);
            Out.PastMaxMove += Move > MaxMove + 1e-3;
            const int Side = SideOf(B, After[i].x, After[i].y);
            for (size_t j = 0; j < Placed.size(); ++j)
                if (OnScreen(After[j])) {
                    const double D = Apart(After[i], After[j]);
                    Out.Closest = std::min(Out.Closest, D);
                    NearDot |= D <= Gap / 2;
                    NearDotSide |= D <= Gap / 2 && NearestSide(B, After[j].x, After[j].y) == Side;
                } else if (j > i && OnBorder(Placed[j]) && After[j].state != PW_MARKER_HIDDEN &&
                           Apart(After[i], After[j]) < Gap - 1e-3) {
                    ++Out.ClosePairs;
                    Out.ClosePairsSide += SideOf(B, After[j].x, After[j].y) == Side;
                }
        }
        if (F == 0)
            continue;
        const bool Now = Drawn(After[i]), Was = Drawn(H.Before[i]);
        if (Now != Was) {
            if (Placed[i].state != PW_MARKER_NONE && PlacedBefore[i].state != PW_MARKER_NONE) {
                const bool View = OnScreen(Placed[i]) != OnScreen(PlacedBefore[i]);
                const bool Forced = Was && OnBorder(Placed[i]) && (F - H.LastTurn[i]) / Rate < Hold;
                const bool Again = Now && OnBorder(Placed[i]) && OnBorder(PlacedBefore[i]);
                ++Out.Flips;
                Out.Forced += Forced;
                Out.ForcedAtStart += Forced && H.LastTurn[i] == 0;
                if (F - H.LastFlip[i] <= FlickerFrames) {
                    ++Out.Flicker;
                    // A border marker shown again so soon is the layout's own doing, whatever came before.
                    const bool Reshown = Now && OnBorder(Placed[i]);
                    if (!Reshown && (Forced || H.LastKind[i] == ForcedExit)) {
                        ++Out.FlickerForced;
                        Out.FlickerReadmitted += Forced && H.LastKind[i] == ShownAgain;
                    } else if (!Reshown && View)
                        ++Out.FlickerView;
                    else
                        ++Out.FlickerOwn;
                }
                H.LastFlip[i] = F;
                H.LastKind[i] = Forced ? ForcedExit : Again ? ShownAgain : OtherFlip;
            }
            H.LastTurn[i] = F;
        }
        if (Shown && OnBorder(PlacedBefore[i]) && H.Before[i].state != PW_MARKER_HIDDEN) {
            const double Moved = Apart(After[i], H.Before[i]);
            if (Moved > Gap / 2 && Apart(Placed[i], PlacedBefore[i]) < 2) {
                ++Out.Jumps;
                Out.JumpsCrossing += Crossed(B, i, Placed, PlacedBefore, After, H.Before);
            }
            Out.Moves += Moved > 1e-3;
        }
    }
    Out.NearDot += NearDot;
    Out.NearDotSide += NearDotSide;
    H.Before = After;
}

using Clock = std::chrono::steady_clock;

// One flight of path P: both layouts, frame by frame, measured into Out.
void Fly(const pw_marker_frame& Frame, const pw_marker_steady& Steadiness, const std::vector<float>& Targets, Path P,
         const Course& C, std::array<Tally, LayoutCount>& Out)
{
    const size_t Count = Targets.size() / 3;
    const Matrix4 Projection = ToFloat(Perspective(60, double(Frame.width) / Frame.height, 0.1, 1000));
    const Border B = BorderOf(Frame);
    pw_marker_steady Options = Steadiness;
    Options.max_move = MaxMove;
    const float Dt = static_cast<float>(1 / Rate);
    std::vector<unsigned char> RecipeWork(pw_marker_spread_within_work_size(Count));
    std::vector<unsigned char> SteadyWork(pw_marker_spread_steady_work_size(Count));
    std::vector<pw_marker_track> Tracks(Count, pw_marker_track{});
    std::vector<size_t> ShownAs(Count);
    std::vector<float> RecipePriority(Count), SteadyPriority(Count);
    std::vector<pw_marker> Placed(Count), PlacedBefore, Laid[LayoutCount];
    History Histories[LayoutCount] = {History(Count), History(Count)};
    for (int F = 0; F < Frames; ++F) {
        const Matrix4 View = FlightModelView(P, C, F);
        pw_marker_place_many(View.data(), Projection.data(), Targets.data(), Count, &Frame, Placed.data());
        // The recipe: whatever was drawn the frame before, dot or arrow, counts as Bonus times nearer.
        for (size_t i = 0; i < Count; ++i) {
            const float Near = 1 / std::max(Placed[i].distance, 1e-6f);
            RecipePriority[i] = (F > 0 && Drawn(Laid[Recipe][i]) ? Bonus : 1) * Near;
            SteadyPriority[i] = Near;
        }
        double Took[LayoutCount];
        // Each frame the other one goes first, so that neither always finds the caches warm.
        for (int k = 0; k < LayoutCount; ++k) {
            const Layout L = static_cast<Layout>((k + F) % LayoutCount);
            Laid[L] = Placed;
            const Clock::time_point Start = Clock::now();
            const int Done = L == Recipe
                ? pw_marker_spread_within(&Frame, Gap, MaxMove, PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN, Laid[L].data(),
                                          Count, RecipePriority.data(), ShownAs.data(), RecipeWork.data(),
                                          RecipeWork.size())
                : pw_marker_spread_steady(&Frame, &Options, F == 0 ? 0 : Dt, Laid[L].data(), Count,
                                          SteadyPriority.data(), Tracks.data(), ShownAs.data(), SteadyWork.data(),
                                          SteadyWork.size());
            Took[L] = std::chrono::duration<double>(Clock::now() - Start).count();
            Out[L].Refused += !Done;
        }
        for (int L = 0; L < LayoutCount; ++L) {
            Out[L].Cost.push_back(Took[L]);
            Measure(B, Options.hold, F, Placed, F == 0 ? Placed : PlacedBefore, Laid[L], Histories[L], Out[L]);
        }
        PlacedBefore = Placed;
    }
}

double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::nth_element(V.begin(), V.begin() + V.size() / 2, V.end());
    return V[V.size() / 2];
}

double HiddenShare(const Tally& T) { return T.BorderMarkers ? 100.0 * T.Hidden / T.BorderMarkers : 0; }

std::string Fixed(double V, int Digits)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.*f", Digits, V);
    return Text;
}

std::string Number(long N) { return std::to_string(N); }

// A goal's cell: met or not, with the figures that decide it.
std::string Goal(bool Met, const std::string& Figures) { return (Met ? "met: " : "**not met**: ") + Figures; }

struct Options {
    int Seeds = 3;
    pw_marker_steady Steady = pw_marker_steady_defaults(Gap);
    bool Paths[PathCount] = {true, true, true, true, true, true, true};
};

// HOLD,MARGIN,PULL for the steady layout in place of its defaults' (max_move stays MaxMove).
bool ParseSteady(const char* List, Options& O)
{
    float Hold = 0, Margin = 0, Pull = 0;
    char End = 0;
    if (std::sscanf(List, "%f,%f,%f%c", &Hold, &Margin, &Pull, &End) != 3 || !(Hold >= 0) || !(Margin >= 0) ||
        !(Pull >= 0))
        return false;
    O.Steady.hold = Hold;
    O.Steady.margin = Margin;
    O.Steady.pull = Pull;
    return true;
}

bool ParsePaths(const char* List, Options& O)
{
    std::fill(std::begin(O.Paths), std::end(O.Paths), false);
    std::string Rest = List;
    while (!Rest.empty()) {
        const size_t Comma = Rest.find(',');
        const std::string Name = Rest.substr(0, Comma);
        const auto Found =
            std::find_if(std::begin(PathNames), std::end(PathNames), [&](const char* N) { return Name == N; });
        if (Found == std::end(PathNames))
            return false;
        O.Paths[Found - std::begin(PathNames)] = true;
        Rest = Comma == std::string::npos ? "" : Rest.substr(Comma + 1);
    }
    return true;
}

} // namespace

int main(int Argc, char** Argv)
{
    Options O;
    for (int i = 1; i < Argc; ++i) {
        char* End = nullptr;
        const bool Seeds = std::strcmp(Argv[i], "--seeds") == 0 && i + 1 < Argc &&
            (O.Seeds = static_cast<int>(std::strtol(Argv[i + 1], &End, 10))) > 0 && !*End;
        const bool Paths = std::strcmp(Argv[i], "--paths") == 0 && i + 1 < Argc && ParsePaths(Argv[i + 1], O);
        if (!Seeds && !Paths &&
            !(std::strcmp(Argv[i], "--steady") == 0 && i + 1 < Argc && ParseSteady(Argv[i + 1], O))) {
            std::fprintf(stderr,
                         "usage: pathwick_flight [--seeds N] [--paths NAME,NAME,...] [--steady HOLD,MARGIN,PULL]\n"
                         "paths: s-turns, yaw-sweep, fly-through, orbit, pitch-loop, drift, still\n");
            return 2;
        }
        ++i;
    }

    const pw_marker_steady Defaults = pw_marker_steady_defaults(Gap);
    std::printf("%d and %d targets, %d frames a flight at %g a second, %d seed%s; the recipe: "
                "pw_marker_spread_within, gap %g px, max_move %g px, clear of the dots, priority %g / distance for "
                "what was drawn the frame before, 1 / distance otherwise; the steady layout: "
                "pw_marker_steady_defaults(%g) (max_move %g px, hold %g s, margin %g px, pull %g, flags %u) with "
                "max_move %g px%s, priority 1 / distance, dt 1/%g s\n\n",
                TargetCounts[0], TargetCounts[1], Frames, Rate, O.Seeds, O.Seeds == 1 ? "" : "s", double(Gap),
                double(MaxMove), double(Bonus), double(Gap), double(Defaults.max_move), double(Defaults.hold),
                double(Defaults.margin), double(Defaults.pull), Defaults.flags, double(MaxMove),
                O.Steady.hold == Defaults.hold && O.Steady.margin == Defaults.margin && O.Steady.pull == Defaults.pull
                    ? ""
                    : (", hold " + Fixed(O.Steady.hold, 3) + " s, margin " + Fixed(O.Steady.margin, 3) + " px, pull " +
                       Fixed(O.Steady.pull, 3))
                          .c_str(),
                Rate);

    // [screen][target count][layout] over the moving paths, and the still camera's alone.
    static Tally Moving[ScreenCount][CountKinds][LayoutCount], Quiet[ScreenCount][CountKinds][LayoutCount];
    static Tally ByPath[PathCount][CountKinds][LayoutCount];
    for (int S = 0; S < ScreenCount; ++S)
        for (int N = 0; N < CountKinds; ++N)
            for (int Seed = 0; Seed < O.Seeds; ++Seed) {
                std::mt19937_64 Random(20261230 + 1000 * Seed + TargetCounts[N]);
                const std::vector<float> Targets = FlightTargets(TargetCounts[N], Random);
                for (int P = 0; P < PathCount; ++P) {
                    const Course C = {Uniform(Random, -180, 180), Uniform(Random) < 0.5 ? -1.0 : 1.0};
                    if (!O.Paths[P])
                        continue;
                    std::array<Tally, LayoutCount> Flight;
                    Fly(Screens[S].Frame, O.Steady, Targets, static_cast<Path>(P), C, Flight);
                    for (int L = 0; L < LayoutCount; ++L) {
                        (P == Still ? Quiet : Moving)[S][N][L].Add(Flight[L]);
                        ByPath[P][N][L].Add(Flight[L]);
                    }
                }
            }

    std::printf("| screen | targets | layout | flips | flicker (forced exit / the view / the layout's own) | flicker "
                "by a border marker shown again, then forced out | forced exits (in the first frame's hold) | jumps (a "
                "neighbour's place crossing its own) | largest move from its place (past max_move) | hidden share of "
                "border markers | "
                "frames with an arrow within half the gap of a dot (not across a corner; closest) | pairs of arrows "
                "closer than the gap (on one side) | "
                "cost a frame, median | still camera: flips, moves |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (int S = 0; S < ScreenCount; ++S)
        for (int N = 0; N < CountKinds; ++N) {
            const double RecipeCost = Median(Moving[S][N][Recipe].Cost);
            for (int L = 0; L < LayoutCount; ++L) {
                const Tally& T = Moving[S][N][L];
                const double Cost = Median(T.Cost);
                std::printf(
                    "| %s | %d | %s | %ld | %ld (%ld / %ld / %ld) | %ld | %ld (%ld) | %ld (%ld) | %s px (%ld) | %s%% | "
                    "%ld (%ld; %s px) | %ld (%ld) | %s us (%s) | %ld, %ld |\n",
                    Screens[S].Name, TargetCounts[N], LayoutNames[L], T.Flips, T.Flicker, T.FlickerForced,
                    T.FlickerView, T.FlickerOwn, T.FlickerReadmitted, T.Forced, T.ForcedAtStart, T.Jumps,
                    T.JumpsCrossing, Fixed(T.LargestMove, 3).c_str(), T.PastMaxMove, Fixed(HiddenShare(T), 1).c_str(),
                    T.NearDot, T.NearDotSide, Fixed(T.Closest, 1).c_str(), T.ClosePairs, T.ClosePairsSide,
                    Fixed(Cost * 1e6, 2).c_str(), Fixed(RecipeCost > 0 ? Cost / RecipeCost : 0, 2).c_str(),
                    Quiet[S][N][L].Flips, Quiet[S][N][L].Moves);
            }
        }

    std::printf("\nThe steady layout's goals, against the recipe in the same run:\n\n"
                "| screen | targets | flicker only by forced exits | flicker at most a twentieth | flips at most a "
                "third | jumps at most a third | hidden share at most 5 points more | no move past max_move | no "
                "arrow within half the gap of a dot | still camera: 0 flips, 0 moves | cost at most 1.5 times |\n"
                "|---|---|---|---|---|---|---|---|---|---|---|\n");
    bool Broken = false;
    for (int S = 0; S < ScreenCount; ++S)
        for (int N = 0; N < CountKinds; ++N) {
            const Tally &R = Moving[S][N][Recipe], &T = Moving[S][N][Steady];
            const Tally& Calm = Quiet[S][N][Steady];
            const double Ratio = Median(T.Cost) / std::max(Median(R.Cost), 1e-12);
            std::printf(
                "| %s | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", Screens[S].Name, TargetCounts[N],
                Goal(T.FlickerOwn == 0,
                     Number(T.FlickerForced) + " forced, " + Number(T.FlickerView) + " the view's, " +
                         Number(T.FlickerOwn) + " its own")
                    .c_str(),
                Goal(20 * T.Flicker <= R.Flicker, Number(T.Flicker) + " of " + Number(R.Flicker)).c_str(),
                Goal(3 * T.Flips <= R.Flips, Number(T.Flips) + " of " + Number(R.Flips)).c_str(),
                Goal(3 * T.Jumps <= R.Jumps, Number(T.Jumps) + " of " + Number(R.Jumps)).c_str(),
                Goal(HiddenShare(T) <= HiddenShare(R) + 5,
                     Fixed(HiddenShare(T), 1) + "% against " + Fixed(HiddenShare(R), 1) + "%")
                    .c_str(),
                Goal(T.PastMaxMove + Calm.PastMaxMove == 0, Fixed(std::max(T.LargestMove, Calm.LargestMove), 3) + " px")
                    .c_str(),
                Goal(T.NearDot == 0,
                     Number(T.NearDot) + (T.NearDot == 1 ? " frame" : " frames") + ", closest " + Fixed(T.Closest, 1) +
                         " px")
                    .c_str(),
                Goal(Calm.Flips == 0 && Calm.Moves == 0, Number(Calm.Flips) + ", " + Number(Calm.Moves)).c_str(),
                Goal(Ratio <= 1.5, Fixed(Ratio, 2)).c_str());
            for (int L = 0; L < LayoutCount; ++L)
                Broken |= Moving[S][N][L].PastMaxMove + Quiet[S][N][L].PastMaxMove + Moving[S][N][L].Refused +
                        Quiet[S][N][L].Refused >
                    0;
            Broken |= Calm.Flips + Calm.Moves > 0;
        }

    std::printf("\nBy path, over every screen and seed:\n\n"
                "| path | targets | layout | flips | flicker (forced exit / the view / the layout's own) | flicker by "
                "a border marker shown again, then forced out | forced exits (in the first frame's hold) | jumps (a "
                "neighbour's place crossing its own) | frames with an arrow within half the gap of a dot |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    for (int P = 0; P < PathCount; ++P)
        for (int N = 0; N < CountKinds && O.Paths[P]; ++N)
            for (int L = 0; L < LayoutCount; ++L) {
                const Tally& T = ByPath[P][N][L];
                std::printf("| %s | %d | %s | %ld | %ld (%ld / %ld / %ld) | %ld | %ld (%ld) | %ld (%ld) | %ld |\n",
                            PathNames[P], TargetCounts[N], LayoutNames[L], T.Flips, T.Flicker, T.FlickerForced,
                            T.FlickerView, T.FlickerOwn, T.FlickerReadmitted, T.Forced, T.ForcedAtStart, T.Jumps,
                            T.JumpsCrossing, T.NearDot);
            }

    if (Broken) {
        std::fprintf(stderr,
                     "pathwick_flight: a call refused its input, an arrow moved past max_move, or the steady "
                     "layout changed under a still camera\n");
        return 1;
    }
    return 0;
}
