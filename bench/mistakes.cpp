// The usual ways of placing an off-screen marker against pw_marker_place, over
// seeded random views: how often each points the wrong way, leaves the true
// ray, leaves the border or gives a value that is not finite. The truth is
// worked out here in double from the same float inputs.
//
//   pathwick_mistakes [views [seed]]     prints two Markdown tables
#include "pathwick/marker.h"
#include "views/views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One random view: a camera, a target, a viewport and the inner area's insets.
struct View {
    Matrix4 ModelView, Projection;
    float Target[3];
    float Width, Height;
    float Left, Top, Right, Bottom; // the inner area, pixels, y down
};

enum ViewKind { General, Level, Grid };

// Most views look anywhere at a target anywhere; some are a level camera with
// the target at eye height (the horizon of a ground-level game), some an
// axis-aligned camera and target on an integer grid, where eye-space
// coordinates are exactly 0: on the axes, straight ahead, in the eye's plane.
View RandomView(std::mt19937_64& Random, ViewKind Kind)
{
    View V{};
    V.Width = std::floor(static_cast<float>(Uniform(Random, 320, 2561)));
    V.Height = std::floor(static_cast<float>(Uniform(Random, 240, 1601)));
    V.Projection = ToFloat(Perspective(Uniform(Random, 30, 110), static_cast<double>(V.Width) / V.Height, 0.1, 1000));
    // Half the views keep one margin all round, half a different inset on each side (a HUD, a safe area).
    float Inset[4];
    const float Margin = std::floor(static_cast<float>(Uniform(Random, 0, 0.1 * std::min(V.Width, V.Height))));
    const bool Even = Uniform(Random) < 0.5;
    for (int Side = 0; Side < 4; ++Side)
        Inset[Side] =
            Even ? Margin : std::floor(static_cast<float>(Uniform(Random, 0, 0.15)) * (Side % 2 ? V.Height : V.Width));
    V.Left = Inset[0];
    V.Top = Inset[1];
    V.Right = V.Width - Inset[2];
    V.Bottom = V.Height - Inset[3];

    Vector3 Eye, Target;
    if (Kind == Grid) {
        static constexpr double Cos[4] = {1, 0, -1, 0}, Sin[4] = {0, 1, 0, -1};
        const int Turn = static_cast<int>(Random() % 4);
        for (int i = 0; i < 3; ++i) {
            Eye[i] = static_cast<double>(Random() % 11) - 5;
            Target[i] = static_cast<double>(Random() % 11) - 5;
        }
        V.ModelView = ToFloat(ModelView(YawRotation(Cos[Turn], Sin[Turn]), Eye));
    } else {
        for (double& E : Eye)
            E = Uniform(Random, -100, 100);
        Vector3 Direction = RandomDirection(Random);
        if (Kind == Level) {
            const double Horizontal = std::hypot(Direction[0], Direction[2]);
            Direction = {Direction[0] / Horizontal, 0, Direction[2] / Horizontal};
        }
        const double Distance = std::exp(Uniform(Random, std::log(0.5), std::log(1000)));
        for (int i = 0; i < 3; ++i)
            Target[i] = Eye[i] + Distance * Direction[i];
        if (Kind == Level) {
            const double Yaw = Uniform(Random, 0, 2 * M_PI);
            V.ModelView = ToFloat(ModelView(YawRotation(std::cos(Yaw), std::sin(Yaw)), Eye));
        } else {
            V.ModelView = ToFloat(ModelView(RandomRotation(Random), Eye));
        }
    }
    for (int i = 0; i < 3; ++i)
        V.Target[i] = static_cast<float>(Target[i]);
    // A level camera's target at eye height: eye-space y exactly 0.
    if (Kind == Level)
        V.Target[1] = static_cast<float>(-V.ModelView[13]);
    return V;
}

// Where the target is, and which way a marker should point, in double.
enum Place { OnScreen, OffScreen, Behind, Nowhere };
struct Truth {
    Place Where;
    double X, Y;   // the projected point when OnScreen
    double Dx, Dy; // the true direction, pixels, y down
};

Truth TrueDirection(const View& V)
{
    double E[3];
    for (int Row = 0; Row < 3; ++Row)
        E[Row] = double{V.ModelView[12 + Row]} + V.ModelView[Row] * double{V.Target[0]} +
            V.ModelView[4 + Row] * double{V.Target[1]} + V.ModelView[8 + Row] * double{V.Target[2]};
    double Clip[4];
    for (int Row = 0; Row < 4; ++Row)
        Clip[Row] = double{V.Projection[12 + Row]} + V.Projection[Row] * E[0] + V.Projection[4 + Row] * E[1] +
            V.Projection[8 + Row] * E[2];
    const double Cx = (double{V.Left} + V.Right) / 2, Cy = (double{V.Top} + V.Bottom) / 2;
    if (E[2] < 0 && Clip[3] > 0) {
        const double X = (Clip[0] / Clip[3] + 1) * V.Width / 2, Y = (1 - Clip[1] / Clip[3]) * V.Height / 2;
        const bool Inside = X >= V.Left && X <= V.Right && Y >= V.Top && Y <= V.Bottom;
        return {Inside ? OnScreen : OffScreen, X, Y, X - Cx, Y - Cy};
    }
    // Behind: the way to turn is the eye's x and y (y up, so negated for pixels).
    if (E[0] == 0 && E[1] == 0)
        return {Nowhere, 0, 0, 0, 0};
    return {Behind, 0, 0, E[0], -E[1]};
}

// --- The usual methods, in float, as they are commonly written. -------------

struct Spot {
    float X, Y;
};

// The target through both matrices and the divide, in pixels, y down, and w.
struct Projected {
    float X, Y, W;
};

Projected Project(const View& V)
{
    float Eye[4], Clip[4];
    for (int Row = 0; Row < 4; ++Row)
        Eye[Row] = V.ModelView[Row] * V.Target[0] + V.ModelView[4 + Row] * V.Target[1] +
            V.ModelView[8 + Row] * V.Target[2] + V.ModelView[12 + Row];
    for (int Row = 0; Row < 4; ++Row)
        Clip[Row] = V.Projection[Row] * Eye[0] + V.Projection[4 + Row] * Eye[1] + V.Projection[8 + Row] * Eye[2] +
            V.Projection[12 + Row] * Eye[3];
    return {(Clip[0] / Clip[3] + 1) * V.Width / 2, (1 - Clip[1] / Clip[3]) * V.Height / 2, Clip[3]};
}

// (a) Divide, and pull a point outside the inner area back to its border
// along the line from the centre.
Spot DivideAndPullIn(const View& V)
{
    const Projected P = Project(V);
    const float Cx = (V.Left + V.Right) / 2, Cy = (V.Top + V.Bottom) / 2;
    const float Dx = P.X - Cx, Dy = P.Y - Cy;
    const float Scale = std::max(std::fabs(Dx) / (V.Right - Cx), std::fabs(Dy) / (V.Bottom - Cy));
    if (Scale <= 1)
        return {P.X, P.Y};
    return {Cx + Dx / Scale, Cy + Dy / Scale};
}

// (b) Divide, turn a point behind the camera round about the centre, and clamp
// x and y each to the inner area.
Spot ClampEach(const View& V)
{
    const Projected P = Project(V);
    const float Cx = (V.Left + V.Right) / 2, Cy = (V.Top + V.Bottom) / 2;
    float X = P.X, Y = P.Y;
    if (P.W < 0) {
        X = 2 * Cx - X;
        Y = 2 * Cy - Y;
    }
    return {std::clamp(X, V.Left, V.Right), std::clamp(Y, V.Top, V.Bottom)};
}

// (c) Divide, take the angle from the centre (turned round when behind), and
// its tangent as the slope of the line to the side it meets.
Spot TangentSlope(const View& V)
{
    const Projected P = Project(V);
    if (P.W > 0 && P.X >= V.Left && P.X <= V.Right && P.Y >= V.Top && P.Y <= V.Bottom)
        return {P.X, P.Y};
    const float Cx = (V.Left + V.Right) / 2, Cy = (V.Top + V.Bottom) / 2;
    const float HalfWidth = V.Right - Cx, HalfHeight = V.Bottom - Cy;
    float Dx = P.X - Cx, Dy = P.Y - Cy;
    if (P.W < 0) {
        Dx = -Dx;
        Dy = -Dy;
    }
    const float Angle = std::atan2(Dy, Dx);
    const float Slope = std::tan(Angle);
    float X = std::cos(Angle) > 0 ? HalfWidth : -HalfWidth;
    float Y = X * Slope;
    if (Y > HalfHeight) {
        Y = HalfHeight;
        X = HalfHeight / Slope;
    } else if (Y < -HalfHeight) {
        Y = -HalfHeight;
        X = -HalfHeight / Slope;
    }
    return {Cx + X, Cy + Y};
}

// --- Judging a marker. -------------------------------------------------------

struct Tally {
    long Views = 0, WrongWay = 0, OffRay = 0, OffBorder = 0, NotFinite = 0, Missing = 0;
};

constexpr double DegreesPerRadian = 180 / M_PI;

// Counts what is wrong with a marker drawn at (X, Y) for the truth T; Missing
// when the method drew none.
void Judge(const View& V, const Truth& T, float X, float Y, bool Missing, Tally& Count)
{
    ++Count.Views;
    if (!std::isfinite(X) || !std::isfinite(Y)) {
        ++Count.NotFinite;
        return;
    }
    if (Missing) {
        ++Count.Missing;
        return;
    }
    const double Cx = (double{V.Left} + V.Right) / 2, Cy = (double{V.Top} + V.Bottom) / 2;
    const double Ux = X - Cx, Uy = Y - Cy;
    if (T.Where == OnScreen && std::hypot(T.Dx, T.Dy) < 0.5) {
        // Within half a pixel of the centre no direction is meant: only the position counts.
        if (std::hypot(X - T.X, Y - T.Y) >= 0.5)
            ++Count.OffRay;
    } else if (Ux == 0 && Uy == 0) {
        ++Count.WrongWay; // at the centre, pointing nowhere
        ++Count.OffRay;
    } else {
        const double Off = std::atan2(std::fabs(Ux * T.Dy - Uy * T.Dx), Ux * T.Dx + Uy * T.Dy) * DegreesPerRadian;
        Count.WrongWay += Off > 90;
        Count.OffRay += Off > 1;
    }
    if (T.Where != OnScreen) {
        const double Outside =
            std::hypot(std::max({V.Left - X, X - V.Right, 0.0F}), std::max({V.Top - Y, Y - V.Bottom, 0.0F}));
        const double Within = std::min({X - V.Left, V.Right - X, Y - V.Top, V.Bottom - Y});
        Count.OffBorder += std::max(Outside, Within) > 0.01;
    }
}

const char* const MethodNames[4] = {"(a) divide, pull in along the line", "(b) turn round behind, clamp x and y",
                                    "(c) angle, slope through its tangent", "`pw_marker_place`"};

std::string Share(long Part, long Whole)
{
    char Text[48];
    std::snprintf(Text, sizeof Text, "%ld (%.2f%%)", Part, 100.0 * static_cast<double>(Part) / std::max(Whole, 1L));
    return Text;
}

} // namespace

int main(int argc, char** argv)
{
    const long Views = argc > 1 ? std::atol(argv[1]) : 1000000;
    const unsigned long Seed = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16;
    std::mt19937_64 Random(Seed);

    Tally Count[4][3]; // method, then where the target is: on screen, off screen, behind
    long StraightBehind = 0, Kinds[3] = {};
    for (long i = 0; i < Views; ++i) {
        const double Draw = Uniform(Random);
        const ViewKind Kind = Draw < 0.7 ? General : Draw < 0.85 ? Level : Grid;
        ++Kinds[Kind];
        const View V = RandomView(Random, Kind);
        const Truth T = TrueDirection(V);
        if (T.Where == Nowhere) { // straight behind: no way to turn
            ++StraightBehind;
            continue;
        }
        const Spot Naive[3] = {DivideAndPullIn(V), ClampEach(V), TangentSlope(V)};
        for (int Method = 0; Method < 3; ++Method)
            Judge(V, T, Naive[Method].X, Naive[Method].Y, false, Count[Method][T.Where]);
        const pw_marker_frame Frame = {
            V.Width, V.Height, V.Left, V.Top, V.Width - V.Right, V.Height - V.Bottom, PW_MARKER_RECTANGLE};
        const pw_marker M = pw_marker_place(V.ModelView.data(), V.Projection.data(), V.Target, &Frame);
        Judge(V, T, M.x, M.y, M.state == PW_MARKER_NONE, Count[3][T.Where]);
    }

    std::printf("%ld views, seed %lu: %ld looking anywhere, %ld level at eye height, %ld on an integer grid; "
                "targets on screen %ld, off screen %ld, behind %ld; %ld straight behind (no way to turn) left out\n\n",
                Views, Seed, Kinds[General], Kinds[Level], Kinds[Grid], Count[3][OnScreen].Views,
                Count[3][OffScreen].Views, Count[3][Behind].Views, StraightBehind);
    std::printf("| method | wrong way (> 90°) | off the ray (> 1°) | off the border | not finite | no marker |\n"
                "|---|---|---|---|---|---|\n");
    for (int Method = 0; Method < 4; ++Method) {
        Tally All;
        for (const Tally& Part : Count[Method]) {
            All.Views += Part.Views;
            All.WrongWay += Part.WrongWay;
            All.OffRay += Part.OffRay;
            All.OffBorder += Part.OffBorder;
            All.NotFinite += Part.NotFinite;
            All.Missing += Part.Missing;
        }
        std::printf("| %s | %s | %s | %s | %s | %s |\n", MethodNames[Method], Share(All.WrongWay, All.Views).c_str(),
                    Share(All.OffRay, All.Views).c_str(), Share(All.OffBorder, All.Views).c_str(),
                    Share(All.NotFinite, All.Views).c_str(), Share(All.Missing, All.Views).c_str());
    }
    std::printf("\nwrong way / off the ray, by where the target is:\n\n"
                "| method | on screen | off screen, in front | behind |\n|---|---|---|---|\n");
    for (int Method = 0; Method < 4; ++Method) {
        std::printf("| %s", MethodNames[Method]);
        for (const Tally& Part : Count[Method])
            std::printf(" | %s / %s", Share(Part.WrongWay, Part.Views).c_str(), Share(Part.OffRay, Part.Views).c_str());
        std::printf(" |\n");
    }
    return 0;
}
