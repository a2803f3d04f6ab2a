// pathwick_flight: 40 targets seen from a camera flown along a scripted path
// for 300 frames, at 1280 by 720 and 390 by 844, their border markers laid out
// each frame by pw_marker_spread and by pw_marker_spread_within as a HUD uses
// it (a priority bonus for what it showed the frame before, a bound on the
// moves, clear of the dots on screen); prints how far the arrows move from
// their places, how often they flicker and jump, and how close they come to
// the dots, as Markdown tables.
//
//   pathwick_flight [--gap PX] [--max-move PX] [--bonus FACTOR] [--hold FRAMES] [--not-clear]
//
// The defaults give the figures in BENCHMARKS.md; the options are what else
// was tried: --hold keeps a marker hidden for that many frames once hidden (a
// program's own debounce), --not-clear spreads without
// PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN.
#include "pathwick/marker.h"
#include "views/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 300;

// What a HUD chooses: the gap along the border, the farthest an arrow may
// move from its place, and how much nearer than a shown marker a newcomer
// must be to take its room (priority = bonus / distance for a marker drawn
// in the frame before, 1 / distance for the others).
struct Settings {
    float Gap = 64, MaxMove = 96, Bonus = 2, Hold = 0;
    unsigned Flags = PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
};

// 40 targets in groups round the flight's start, as a HUD meets them: a squad
// close by on the left, contacts far off and high on the right, a column to
// the right, a few ahead and behind, and pins all round; seeded.
std::vector<float> FlightTargets()
{
    struct Group {
        double Bearing, Elevation, Distance, Scatter; // degrees right of ahead, up; units; degrees
        int Count;
    };
    constexpr Group Groups[] = {{-100, -5, 8, 20, 8}, {60, 40, 90, 12, 10}, {95, 0, 30, 8, 8},
                                {0, 0, 40, 25, 6},    {170, 10, 20, 30, 4}, {0, 0, 55, 180, 4}};
    std::mt19937_64 Random(20261230);
    std::vector<float> Targets;
    for (const Group& G : Groups)
        for (int k = 0; k < G.Count; ++k) {
            const double B = (G.Bearing + G.Scatter * Uniform(Random, -1, 1)) * M_PI / 180;
            const double E = (G.Elevation + std::min(G.Scatter, 30.0) * Uniform(Random, -1, 1)) * M_PI / 180;
            const double D = G.Distance * Uniform(Random, 0.6, 1.4);
            Targets.insert(Targets.end(),
                           {static_cast<float>(D * std::cos(E) * std::sin(B)), static_cast<float>(D * std::sin(E)),
                            static_cast<float>(-D * std::cos(E) * std::cos(B))});
        }
    return Targets;
}

// The camera at frame f: it drifts forward 30 units and sideways, turns right
// to 150 degrees, back and on to 150 left, and nods.
Matrix4 FlightModelView(int F)
{
    const double U = F / double(Frames - 1);
    const Vector3 Eye = {6 * std::sin(M_PI * U), 1.5 * std::sin(2 * M_PI * U), -30 * U};
    const double Yaw = 150 * std::sin(1.5 * M_PI * U) * M_PI / 180;
    const double Pitch = (5 + 12 * std::sin(4 * M_PI * U)) * M_PI / 180;
    const double Cy = std::cos(Yaw), Sy = std::sin(Yaw), Cp = std::cos(Pitch), Sp = std::sin(Pitch);
    // Rows: right, up, and backwards (the eye looks down -z).
    const Rotation3 Rows = {Vector3{Cy, 0, Sy}, Vector3{-Sy * Sp, Cp, Cy * Sp}, Vector3{-Sy * Cp, -Sp, Cy * Cp}};
    return ToFloat(ModelView(Rows, Eye));
}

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

// The shorter way round between two places.
double Along(const Border& B, double S, double T)
{
    const double D = std::fabs(S - T);
    return std::min(D, B.Length - D);
}

double Apart(const pw_marker& A, const pw_marker& B) { return std::hypot(double(A.x) - B.x, double(A.y) - B.y); }

struct Figures {
    double LargestMove = 0;       // of a shown arrow from its place, along the border
    long PastMaxMove = 0;         // shown arrows further than max_move (and 1e-3 px) from their places
    long Flips = 0;               // a border marker in two frames in a row, shown in one and hidden in the other
    long Jumps = 0;               // a shown arrow moved more than half the gap, its place less than 2 px
    int NearDot = 0;              // frames with an arrow within the gap of a dot
    int NearDotHalf = 0;          // and within half the gap
    double Closest = INFINITY;    // the least distance from an arrow to a dot
    double Shown = 0, Hidden = 0; // arrows shown and markers hidden, a frame on average
};

// One frame's comparison with the one before for a layout (`After`) of the placed markers.
void Measure(const Border& B, float Gap, float MaxMove, const std::vector<pw_marker>& Placed,
             const std::vector<pw_marker>& After, const std::vector<pw_marker>* PlacedBefore,
             const std::vector<pw_marker>* Before, Figures& Out)
{
    bool Near = false, NearHalf = false;
    for (size_t i = 0; i < Placed.size(); ++i) {
        if (!OnBorder(Placed[i]))
            continue;
        const bool Shown = After[i].state != PW_MARKER_HIDDEN;
        Out.Shown += Shown;
        Out.Hidden += !Shown;
        if (Shown) {
            const double Move = Along(B, PlaceOn(B, Placed[i].x, Placed[i].y), PlaceOn(B, After[i].x, After[i].y));
            Out.LargestMove = std::max(Out.LargestMove, Move);
            Out.PastMaxMove += Move > MaxMove + 1e-3;
            for (const pw_marker& Dot : After)
                if (Dot.state == PW_MARKER_ON_SCREEN) {
                    const double D = Apart(After[i], Dot);
                    Out.Closest = std::min(Out.Closest, D);
                    Near |= D <= Gap;
                    NearHalf |= D <= Gap / 2;
                }
        }
        if (!Before || !OnBorder((*PlacedBefore)[i]))
            continue;
        const bool WasShown = (*Before)[i].state != PW_MARKER_HIDDEN;
        Out.Flips += Shown != WasShown;
        if (Shown && WasShown && Apart(After[i], (*Before)[i]) > Gap / 2 && Apart(Placed[i], (*PlacedBefore)[i]) < 2)
            ++Out.Jumps;
    }
    Out.NearDot += Near;
    Out.NearDotHalf += NearHalf;
}

struct Flight {
    Figures Today, Within;
    int Refused = 0;
};

Flight Fly(const pw_marker_frame& Frame, const Settings& S)
{
    const std::vector<float> Targets = FlightTargets();
    const size_t Count = Targets.size() / 3;
    const Matrix4 Projection = ToFloat(Perspective(60, double(Frame.width) / Frame.height, 0.1, 1000));
    const Border B = BorderOf(Frame);
    std::vector<unsigned char> Work(
        std::max(pw_marker_spread_work_size(Count), pw_marker_spread_within_work_size(Count)));
    std::vector<size_t> ShownAs(Count);
    std::vector<float> Priority(Count);
    std::vector<pw_marker> Placed(Count), Today, Within, PlacedBefore, TodayBefore, WithinBefore;
    std::vector<int> HiddenAt(Count, -Frames);
    std::vector<char> Held(Count);
    Flight Result;
    for (int F = 0; F < Frames; ++F) {
        const Matrix4 View = FlightModelView(F);
        pw_marker_place_many(View.data(), Projection.data(), Targets.data(), Count, &Frame, Placed.data());
        Today = Placed;
        pw_marker_spread(&Frame, S.Gap, Today.data(), Count, nullptr, ShownAs.data(), Work.data(), Work.size());
        // Hysteresis: whatever was drawn the frame before, dot or arrow, counts as Bonus times nearer.
        for (size_t i = 0; i < Count; ++i)
            Priority[i] = (F > 0 && Drawn(WithinBefore[i]) ? S.Bonus : 1) / std::max(Placed[i].distance, 1e-6f);
        Within = Placed;
        for (size_t i = 0; i < Count; ++i) {
            Held[i] = OnBorder(Within[i]) && F - HiddenAt[i] <= S.Hold;
            if (Held[i])
                Within[i].state = PW_MARKER_NONE; // left out of the layout, and hidden after it
        }
        Result.Refused += !pw_marker_spread_within(&Frame, S.Gap, S.MaxMove, S.Flags, Within.data(), Count,
                                                   Priority.data(), ShownAs.data(), Work.data(), Work.size());
        for (size_t i = 0; i < Count; ++i) {
            if (Held[i])
                Within[i].state = PW_MARKER_HIDDEN;
            else if (Within[i].state == PW_MARKER_HIDDEN)
                HiddenAt[i] = F;
        }
        const bool First = F == 0;
        Measure(B, S.Gap, S.MaxMove, Placed, Today, First ? nullptr : &PlacedBefore, First ? nullptr : &TodayBefore,
                Result.Today);
        Measure(B, S.Gap, S.MaxMove, Placed, Within, First ? nullptr : &PlacedBefore, First ? nullptr : &WithinBefore,
                Result.Within);
        PlacedBefore = Placed;
        TodayBefore = Today;
        WithinBefore = Within;
    }
    for (Figures* Fig : {&Result.Today, &Result.Within}) {
        Fig->Shown /= Frames;
        Fig->Hidden /= Frames;
    }
    return Result;
}

bool Number(const char* Text, float& Value)
{
    char* End = nullptr;
    const double V = std::strtod(Text, &End);
    if (End == Text || *End || !(V >= 0))
        return false;
    Value = static_cast<float>(V);
    return true;
}

std::string Fixed(double V, int Digits)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.*f", Digits, V);
    return Text;
}

} // namespace

int main(int Argc, char** Argv)
{
    Settings S;
    for (int i = 1; i < Argc; ++i) {
        if (std::strcmp(Argv[i], "--not-clear") == 0) {
            S.Flags = 0;
            continue;
        }
        float* Value = std::strcmp(Argv[i], "--gap") == 0 ? &S.Gap
            : std::strcmp(Argv[i], "--max-move") == 0     ? &S.MaxMove
            : std::strcmp(Argv[i], "--bonus") == 0        ? &S.Bonus
            : std::strcmp(Argv[i], "--hold") == 0         ? &S.Hold
                                                          : nullptr;
        if (!Value || i + 1 == Argc || !Number(Argv[i + 1], *Value)) {
            std::fprintf(stderr,
                         "usage: pathwick_flight [--gap PX] [--max-move PX] [--bonus FACTOR] [--hold FRAMES] "
                         "[--not-clear]\n");
            return 2;
        }
        ++i;
    }
    const pw_marker_frame Screens[] = {{1280, 720, 24, 24, 24, 24, PW_MARKER_RECTANGLE},
                                       {390, 844, 16, 56, 16, 40, PW_MARKER_RECTANGLE}};
    std::printf("40 targets, %d frames; gap %g px, max_move %g px, bonus %g for what was drawn the frame before, "
                "hidden ones held %g frames, %s\n\n",
                Frames, double(S.Gap), double(S.MaxMove), double(S.Bonus), double(S.Hold),
                S.Flags ? "clear of the dots" : "not clear of the dots");
    std::printf("| screen | layout | largest move from its place (past max_move) | shown / hidden flips | jumps over "
                "half the gap, "
                "place under 2 px | frames with an arrow within the gap of a dot (half the gap) | closest arrow to "
                "a dot | arrows shown, hidden, a frame |\n|---|---|---|---|---|---|---|---|\n");
    int Refused = 0;
    for (const pw_marker_frame& Frame : Screens) {
        const Flight Result = Fly(Frame, S);
        Refused += Result.Refused;
        const std::string Screen = Fixed(Frame.width, 0) + " x " + Fixed(Frame.height, 0);
        for (const auto& [Name, Fig] : {std::pair<const char*, const Figures&>{"`pw_marker_spread`", Result.Today},
                                        {"`pw_marker_spread_within`", Result.Within}})
            std::printf("| %s | %s | %s px (%ld) | %ld | %ld | %d (%d) | %s px | %s, %s |\n", Screen.c_str(), Name,
                        Fixed(Fig.LargestMove, 3).c_str(), Fig.PastMaxMove, Fig.Flips, Fig.Jumps, Fig.NearDot,
                        Fig.NearDotHalf, Fixed(Fig.Closest, 1).c_str(), Fixed(Fig.Shown, 1).c_str(),
                        Fixed(Fig.Hidden, 1).c_str());
    }
    if (Refused) {
        std::fprintf(stderr, "pathwick_flight: pw_marker_spread_within refused %d frames\n", Refused);
        return 1;
    }
    return 0;
}
