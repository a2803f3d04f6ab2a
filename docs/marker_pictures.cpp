// marker-pictures OUTDIR: draws the README's pictures of the marker library
// with cairo, every marker where pw_marker_place puts it: the states on both
// shapes with insets (library-states.png), a target behind the camera that
// the usual divide-and-clamp mirrors (library-mirror.png), and 40 targets
// before and after pw_marker_spread, with count badges (library-spread.png),
// and a crowded phone view laid out by pw_marker_spread and by
// pw_marker_spread_within clear of the dots near the border (library-within.png).
#include "pathwick/marker.h"
#include "views/views.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The camera at the origin looking down -z, so that each target is its own
// eye-space position.
constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct Colour {
    double R, G, B;
};
constexpr Colour Page = {0.96, 0.96, 0.95}, Ink = {0.13, 0.13, 0.13}, Faint = {0.45, 0.45, 0.45};
constexpr Colour Screen = {0.40, 0.40, 0.40}, InsetBand = {0.30, 0.30, 0.30}, Border = {1.0, 0.8, 0.2};
constexpr Colour OnScreen = {0.30, 0.85, 0.35}, OffScreen = {0.25, 0.65, 1.0}, Behind = {1.0, 0.35, 0.25};
constexpr Colour Right = {0.30, 0.85, 0.35}, Wrong = {1.0, 0.30, 0.25};

void Use(cairo_t* Cr, Colour C, double Alpha = 1) { cairo_set_source_rgba(Cr, C.R, C.G, C.B, Alpha); }

// The pictures' projection, in float as glGetFloatv gives it: 60 degrees
// vertically, near 0.1, far 100.
Matrix4 PictureProjection(double Aspect) { return ToFloat(Perspective(60, Aspect, 0.1, 100)); }

// Where the divide puts an eye-space point, in pixels of a Width by Height
// viewport: what every method computes first, right only in front of the eye.
void Divided(const float P[16], const float Eye[3], double Width, double Height, double& X, double& Y)
{
    const double W = -double(Eye[2]);
    X = (P[0] * double(Eye[0]) / W + 1) * Width / 2;
    Y = (1 - P[5] * double(Eye[1]) / W) * Height / 2;
}

enum Align { Left, Centred, RightAligned };

// Draws one line of text from (X, Y) on the baseline, aligned there by `A`;
// returns where the line ends on the right.
double Text(cairo_t* Cr, double X, double Y, const std::string& Line, double Size, Colour C, Align A = Left,
            bool Bold = false)
{
    cairo_select_font_face(Cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, Size);
    cairo_text_extents_t Extents;
    cairo_text_extents(Cr, Line.c_str(), &Extents);
    const double Shift = A == Left ? 0 : A == Centred ? Extents.x_advance / 2 : Extents.x_advance;
    Use(Cr, C);
    cairo_move_to(Cr, X - Shift, Y);
    cairo_show_text(Cr, Line.c_str());
    cairo_new_path(Cr);
    return X - Shift + Extents.x_advance;
}

// An arrow sprite centred on (X, Y), pointing along `Angle` (radians, y down),
// as a program would draw one at a marker on the border.
void Arrow(cairo_t* Cr, double X, double Y, double Angle, Colour C)
{
    cairo_save(Cr);
    cairo_translate(Cr, X, Y);
    cairo_rotate(Cr, Angle);
    cairo_move_to(Cr, 12, 0);
    cairo_line_to(Cr, -9, 9);
    cairo_line_to(Cr, -4, 0);
    cairo_line_to(Cr, -9, -9);
    cairo_close_path(Cr);
    Use(Cr, C);
    cairo_fill_preserve(Cr);
    Use(Cr, Ink);
    cairo_set_line_width(Cr, 1);
    cairo_stroke(Cr);
    cairo_restore(Cr);
}

// A reticle on a target that is on screen.
void Reticle(cairo_t* Cr, double X, double Y, Colour C)
{
    Use(Cr, C);
    cairo_set_line_width(Cr, 2.5);
    cairo_arc(Cr, X, Y, 8, 0, 2 * M_PI);
    cairo_stroke(Cr);
    cairo_arc(Cr, X, Y, 2.5, 0, 2 * M_PI);
    cairo_fill(Cr);
}

void Dashed(cairo_t* Cr, double Width, double On, double Off)
{
    const double Dash[] = {On, Off};
    cairo_set_line_width(Cr, Width);
    cairo_set_dash(Cr, Dash, 2, 0);
}

// The viewport at (Left, Top), its insets shaded, the inner area's border
// dashed and its centre dotted.
void DrawViewport(cairo_t* Cr, double X0, double Y0, const pw_marker_frame& Frame)
{
    const double W = Frame.width, H = Frame.height;
    Use(Cr, InsetBand);
    cairo_rectangle(Cr, X0, Y0, W, H);
    cairo_fill(Cr);
    const double L = Frame.inset_left, T = Frame.inset_top;
    const double IW = W - Frame.inset_left - Frame.inset_right, IH = H - Frame.inset_top - Frame.inset_bottom;
    Use(Cr, Screen);
    cairo_rectangle(Cr, X0 + L, Y0 + T, IW, IH);
    cairo_fill(Cr);
    Dashed(Cr, 1.5, 6, 4);
    Use(Cr, Border);
    if (Frame.shape == PW_MARKER_ELLIPSE) {
        cairo_save(Cr);
        cairo_translate(Cr, X0 + L + IW / 2, Y0 + T + IH / 2);
        cairo_scale(Cr, IW / 2, IH / 2);
        cairo_arc(Cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(Cr);
    } else {
        cairo_rectangle(Cr, X0 + L, Y0 + T, IW, IH);
    }
    cairo_stroke(Cr);
    cairo_set_dash(Cr, nullptr, 0, 0);
    cairo_arc(Cr, X0 + L + IW / 2, Y0 + T + IH / 2, 3, 0, 2 * M_PI);
    cairo_fill(Cr);
    Use(Cr, Ink);
    cairo_set_line_width(Cr, 1);
    cairo_rectangle(Cr, X0 - 0.5, Y0 - 0.5, W + 1, H + 1);
    cairo_stroke(Cr);
}

// A point where a target is not: a hollow circle at (Px, Py), and a dotted
// line to it from (Fx, Fy). For a target in front but outside the inner area,
// its projected point, seen from the inner centre through the marker.
void Ghost(cairo_t* Cr, double Fx, double Fy, double Px, double Py)
{
    Use(Cr, Ink, 0.7);
    Dashed(Cr, 1, 2, 3);
    cairo_move_to(Cr, Fx, Fy);
    cairo_line_to(Cr, Px, Py);
    cairo_stroke(Cr);
    cairo_set_dash(Cr, nullptr, 0, 0);
    cairo_set_line_width(Cr, 1.5);
    cairo_arc(Cr, Px, Py, 5, 0, 2 * M_PI);
    cairo_stroke(Cr);
}

// One panel of the states picture: the same targets on one frame, drawn at
// (X0, Y0), with a caption above.
void StatesPanel(cairo_t* Cr, double X0, double Y0, const pw_marker_frame& Frame, const char* Title)
{
    const Matrix4 P = PictureProjection(double(Frame.width) / Frame.height);
    // Eye space, y up: ahead; ahead near the top right corner; in front but
    // left of the view; in front above it; behind on the right; behind, low and left.
    const float Targets[][3] = {{-0.3f, 0.2f, -4},  {3.7f, 1.73f, -5}, {-6.6f, -1.7f, -6},
                                {1.44f, 4.05f, -5}, {4, -1.5f, 3},     {-1, -2, 1.5f}};
    Text(Cr, X0, Y0 - 12, Title, 15, Ink, Left, true);
    DrawViewport(Cr, X0, Y0, Frame);
    const double Cx = X0 + (Frame.inset_left + Frame.width - Frame.inset_right) / 2;
    const double Cy = Y0 + (Frame.inset_top + Frame.height - Frame.inset_bottom) / 2;
    for (const float* Target : Targets) {
        const pw_marker M = pw_marker_place(Identity, P.data(), Target, &Frame);
        const double X = X0 + M.x, Y = Y0 + M.y;
        if (M.state == PW_MARKER_ON_SCREEN) {
            Reticle(Cr, X, Y, OnScreen);
        } else if (M.state == PW_MARKER_OFF_SCREEN) {
            double Px, Py;
            Divided(P.data(), Target, Frame.width, Frame.height, Px, Py);
            Ghost(Cr, Cx, Cy, X0 + Px, Y0 + Py);
            Arrow(Cr, X, Y, M.angle, OffScreen);
        } else if (M.state == PW_MARKER_BEHIND) {
            Arrow(Cr, X, Y, M.angle, Behind);
        }
    }
    Text(Cr, X0 + Frame.inset_left + 4, Y0 + Frame.inset_top - 6, "inset: kept clear", 11, {0.85, 0.85, 0.85});
}

// The states, on the rectangle and on the ellipse inscribed in it, with the
// same insets: a toolbar's worth at the top, a margin elsewhere.
void DrawStates(cairo_t* Cr)
{
    constexpr pw_marker_frame Rectangle = {300, 200, 14, 30, 14, 14, PW_MARKER_RECTANGLE};
    constexpr pw_marker_frame Ellipse = {300, 200, 14, 30, 14, 14, PW_MARKER_ELLIPSE};
    StatesPanel(Cr, 80, 70, Rectangle, "PW_MARKER_RECTANGLE");
    StatesPanel(Cr, 520, 70, Ellipse, "PW_MARKER_ELLIPSE");

    // The legend, one row a state.
    const double Y = 330;
    Reticle(Cr, 92, Y - 4, OnScreen);
    Text(Cr, 112, Y, "ON_SCREEN: in front and inside the inner area (dashed): at the target's projected point", 13,
         Ink);
    Arrow(Cr, 92, Y + 22, 0, OffScreen);
    const double End = Text(Cr, 112, Y + 26,
                            "OFF_SCREEN: in front but outside it: on its border, towards the projected point", 13, Ink);
    Ghost(Cr, End + 12, Y + 22, End + 12, Y + 22);
    Arrow(Cr, 92, Y + 48, M_PI, Behind);
    Text(Cr, 112, Y + 52, "BEHIND: on the border, on the side to turn towards, never mirrored", 13, Ink);
    Text(Cr, 112, Y + 82,
         "Both panels: the same six targets, a 60-degree perspective, insets of 30 pixels at the top and 14 elsewhere.",
         12, Faint);
    Text(Cr, 112, Y + 100,
         "The dot is the inner area's centre. Near the top right corner, one target is inside the "
         "rectangle but outside the ellipse.",
         12, Faint);
}

// A target behind the camera, on the left: seen from above, and on screen,
// where the library puts its marker and where dividing by w and clamping does.
void DrawMirror(cairo_t* Cr)
{
    constexpr pw_marker_frame Frame = {440, 280, 16, 16, 16, 16, PW_MARKER_RECTANGLE};
    const Matrix4 P = PictureProjection(double(Frame.width) / Frame.height);
    const float Target[3] = {-4, 0.8f, 2.5f}; // behind (z > 0), left, a little up
    const pw_marker M = pw_marker_place(Identity, P.data(), Target, &Frame);

    // The usual method: divide by w (negative behind the eye, so the point
    // comes out mirrored through the centre) and follow the ray from the
    // centre to it. Its border point is found by the library, given that
    // direction alone, so that the divide is the only difference.
    double Px, Py;
    Divided(P.data(), Target, Frame.width, Frame.height, Px, Py);
    const double Cx = Frame.width / 2.0, Cy = Frame.height / 2.0;
    const float Naive[3] = {float(Px - Cx), float(Cy - Py), -1};
    const pw_marker N = pw_marker_place(Identity, nullptr, Naive, &Frame);

    // Seen from above: forward is up the page, the right is to the right.
    const double Ex = 150, Ey = 200, Scale = 26;
    Text(Cr, 30, 40, "Seen from above", 15, Ink, Left, true);
    const double Half = std::atan(double(Frame.width) / Frame.height * std::tan(M_PI / 6));
    Use(Cr, Border, 0.25);
    cairo_move_to(Cr, Ex, Ey);
    cairo_line_to(Cr, Ex - 140 * std::tan(Half), Ey - 140);
    cairo_line_to(Cr, Ex + 140 * std::tan(Half), Ey - 140);
    cairo_close_path(Cr);
    cairo_fill(Cr);
    Text(Cr, Ex, Ey - 100, "what the camera sees", 12, Faint, Centred);
    // The camera: a small body with its lens forward.
    Use(Cr, Ink);
    cairo_rectangle(Cr, Ex - 9, Ey - 6, 18, 14);
    cairo_fill(Cr);
    cairo_move_to(Cr, Ex - 5, Ey - 6);
    cairo_line_to(Cr, Ex + 5, Ey - 6);
    cairo_line_to(Cr, Ex + 8, Ey - 13);
    cairo_line_to(Cr, Ex - 8, Ey - 13);
    cairo_close_path(Cr);
    cairo_fill(Cr);
    Text(Cr, Ex + 16, Ey + 8, "camera", 12, Ink);
    // The target, and the point the divide by a negative w stands for: the
    // target mirrored through the eye, in front and on the right.
    const double Tx = Ex + Target[0] * Scale, Ty = Ey + Target[2] * Scale;
    const double Mx = Ex - Target[0] * Scale, My = Ey - Target[2] * Scale;
    Ghost(Cr, Tx, Ty, Mx, My);
    Text(Cr, Mx + 10, My - 2, "dividing by w", 12, Wrong);
    Text(Cr, Mx + 10, My + 12, "puts it here", 12, Wrong);
    Use(Cr, Ink);
    cairo_rectangle(Cr, Tx - 6, Ty - 6, 12, 12);
    cairo_fill(Cr);
    Text(Cr, Tx + 12, Ty + 5, "target: behind, on the left", 12, Ink);
    Text(Cr, 30, 314, "Behind the eye w is negative, so x / w and y / w change sign:", 12, Faint);
    Text(Cr, 30, 330, "the divided point is the target mirrored through the eye.", 12, Faint);

    // On screen.
    const double X0 = 410, Y0 = 60;
    Text(Cr, X0, 40, "On screen", 15, Ink, Left, true);
    DrawViewport(Cr, X0, Y0, Frame);
    const double Lx = X0 + M.x, Ly = Y0 + M.y, Nx = X0 + N.x, Ny = Y0 + N.y;
    // Each marker's ray from the centre.
    cairo_set_line_width(Cr, 2);
    for (const auto& [X, Y, C] : {std::tuple{Lx, Ly, Right}, std::tuple{Nx, Ny, Wrong}}) {
        Use(Cr, C, 0.6);
        cairo_move_to(Cr, X0 + Cx, Y0 + Cy);
        cairo_line_to(Cr, X, Y);
        cairo_stroke(Cr);
    }
    Arrow(Cr, Lx, Ly, M.angle, Right);
    Arrow(Cr, Nx, Ny, N.angle, Wrong);
    Text(Cr, Lx + 18, Ly - 30, "pw_marker_place: BEHIND,", 13, Right, Left, true);
    Text(Cr, Lx + 18, Ly - 13, "on the left, the way to turn", 13, Right);
    Text(Cr, Nx - 18, Ny + 28, "divide and clamp:", 13, Wrong, RightAligned, true);
    Text(Cr, Nx - 18, Ny + 45, "on the right, mirrored", 13, Wrong, RightAligned);
}

// The spread picture's 40 targets in eye space, in groups as a HUD meets them:
// a squad behind on the left, contacts off the top right, a column off the
// right, a few ahead and a few behind on the right, each scattered by a seeded
// generator.
std::vector<float> SpreadTargets()
{
    struct Group {
        double X, Y, Z, Scatter;
        int Count;
    };
    constexpr Group Groups[] = {
        {-6, -1, 4, 1.5, 10}, {7, 6, -6, 2, 12}, {9, -1, -4, 1.5, 8}, {0, 0, -12, 3, 5}, {5, -3, 6, 2, 5}};
    std::mt19937_64 Random(20260423);
    std::vector<float> Targets;
    for (const Group& G : Groups)
        for (int i = 0; i < G.Count; ++i)
            for (const double Centre : {G.X, G.Y, G.Z})
                Targets.push_back(static_cast<float>(Centre + Uniform(Random, -G.Scatter, G.Scatter)));
    return Targets;
}

// A white badge centred on (X, Y) that reads `Label`.
void Badge(cairo_t* Cr, double X, double Y, const std::string& Label)
{
    cairo_new_sub_path(Cr);
    cairo_arc(Cr, X - 4, Y, 8, M_PI / 2, 3 * M_PI / 2);
    cairo_arc(Cr, X + 4, Y, 8, -M_PI / 2, M_PI / 2);
    cairo_close_path(Cr);
    Use(Cr, {1, 1, 1});
    cairo_fill_preserve(Cr);
    Use(Cr, Ink);
    cairo_set_line_width(Cr, 1);
    cairo_stroke(Cr);
    Text(Cr, X, Y + 4, Label, 11, Ink, Centred, true);
}

// The markers of one panel of the spread picture, drawn at (X0, Y0): a
// reticle on screen, an arrow on the border, nothing for a hidden one. With
// `Placed`, a faint line runs from where each marker was placed to where it
// is now; with `ShownAs`, a badge behind an arrow counts the hidden markers
// it shows.
void SpreadMarkers(cairo_t* Cr, double X0, double Y0, const std::vector<pw_marker>& Markers,
                   const std::vector<pw_marker>* Placed, const std::vector<size_t>* ShownAs)
{
    for (size_t i = 0; Placed && i < Markers.size(); ++i) {
        const pw_marker &From = (*Placed)[i], &To = Markers[i];
        if (From.x == To.x && From.y == To.y)
            continue;
        Use(Cr, Ink, 0.6);
        cairo_set_line_width(Cr, 1);
        cairo_move_to(Cr, X0 + From.x, Y0 + From.y);
        cairo_line_to(Cr, X0 + To.x, Y0 + To.y);
        cairo_stroke(Cr);
        cairo_arc(Cr, X0 + From.x, Y0 + From.y, 2, 0, 2 * M_PI);
        cairo_fill(Cr);
    }
    std::vector<int> Hidden(Markers.size());
    for (size_t i = 0; ShownAs && i < Markers.size(); ++i)
        Hidden[(*ShownAs)[i]] += (*ShownAs)[i] != i;
    for (size_t i = 0; i < Markers.size(); ++i) {
        const pw_marker& M = Markers[i];
        const double X = X0 + M.x, Y = Y0 + M.y;
        if (M.state == PW_MARKER_ON_SCREEN)
            Reticle(Cr, X, Y, OnScreen);
        else if (M.state == PW_MARKER_OFF_SCREEN || M.state == PW_MARKER_BEHIND)
            Arrow(Cr, X, Y, M.angle, M.state == PW_MARKER_BEHIND ? Behind : OffScreen);
        if (Hidden[i])
            Badge(Cr, X - 24 * std::cos(M.angle), Y - 24 * std::sin(M.angle), "+" + std::to_string(Hidden[i]));
    }
}

// The same 40 targets placed, spread with a gap that leaves room for all,
// and spread with one that does not, the nearest shown and the others
// counted in badges.
void DrawSpread(cairo_t* Cr)
{
    constexpr pw_marker_frame Frame = {400, 250, 16, 16, 16, 16, PW_MARKER_RECTANGLE};
    const Matrix4 P = PictureProjection(double(Frame.width) / Frame.height);
    const std::vector<float> Targets = SpreadTargets();
    const size_t Count = Targets.size() / 3;
    std::vector<pw_marker> Placed(Count);
    pw_marker_place_many(Identity, P.data(), Targets.data(), Count, &Frame, Placed.data());
    const auto Spread = [&](float Gap, std::vector<size_t>& ShownAs) {
        std::vector<pw_marker> Markers = Placed;
        std::vector<unsigned char> Work(pw_marker_spread_work_size(Count));
        ShownAs.assign(Count, 0);
        pw_marker_spread(&Frame, Gap, Markers.data(), Count, nullptr, ShownAs.data(), Work.data(), Work.size());
        return Markers;
    };
    constexpr int Roomy = 22, Tight = 44;
    std::vector<size_t> AllShown, SomeShown;
    const std::vector<pw_marker> Apart = Spread(Roomy, AllShown), Fewer = Spread(Tight, SomeShown);
    int OnTheBorder = 0, Hidden = 0;
    for (size_t i = 0; i < Count; ++i) {
        OnTheBorder += Placed[i].state == PW_MARKER_OFF_SCREEN || Placed[i].state == PW_MARKER_BEHIND;
        Hidden += Fewer[i].state == PW_MARKER_HIDDEN;
    }
    const auto Number = [](int N) { return std::to_string(N); };

    Text(Cr, 30, 40, "pw_marker_place: " + Number(OnTheBorder) + " on the border", 15, Ink, Left, true);
    DrawViewport(Cr, 30, 56, Frame);
    SpreadMarkers(Cr, 30, 56, Placed, nullptr, nullptr);
    Text(Cr, 450, 40, "pw_marker_spread, gap " + Number(Roomy) + ": room for all", 15, Ink, Left, true);
    DrawViewport(Cr, 450, 56, Frame);
    SpreadMarkers(Cr, 450, 56, Apart, &Placed, nullptr);
    Text(Cr, 30, 366,
         "gap " + Number(Tight) + ": " + Number(OnTheBorder - Hidden) + " shown, " + Number(Hidden) + " hidden", 15,
         Ink, Left, true);
    DrawViewport(Cr, 30, 382, Frame);
    SpreadMarkers(Cr, 30, 382, Fewer, nullptr, &SomeShown);

    // The legend, beside the last panel.
    const double X = 462;
    Arrow(Cr, X, 392, 0, OffScreen);
    Text(Cr, X + 20, 397, "OFF_SCREEN", 13, Ink);
    Arrow(Cr, X + 120, 392, M_PI, Behind);
    Text(Cr, X + 140, 397, "BEHIND", 13, Ink);
    Reticle(Cr, X + 230, 392, OnScreen);
    Text(Cr, X + 250, 397, "ON_SCREEN", 13, Ink);
    const std::string Lines[] = {
        "The same " + Number(static_cast<int>(Count)) + " targets, a 60-degree perspective.",
        "Placed, the markers of nearby targets pile up.",
        "Spread, no two are closer than the gap along",
        "the border, they keep their order round it, and",
        "they move as little as possible (a line runs",
        "from where each was placed). The gap is",
        "measured along the border: across a corner,",
        "markers a gap apart are gap / sqrt(2) apart.",
        "",
        "When " + Number(OnTheBorder) + " times the gap is more than the border,",
        "the nearest are shown. Each hidden marker takes",
        "the place of the shown one nearest it, which",
        "shown_as names: the badges count them.",
    };
    double Y = 432;
    for (const std::string& Line : Lines) {
        Text(Cr, X, Y, Line, 13, Ink);
        Y += 18;
    }
}

// The spread picture's targets seen on a phone held upright and turned left:
// the contacts ahead stand by the right side of the narrow view, just inside
// the border, among the arrows of the others.
void DrawWithin(cairo_t* Cr)
{
    constexpr pw_marker_frame Frame = {390, 844, 16, 56, 16, 40, PW_MARKER_RECTANGLE};
    constexpr float Gap = 64, MaxMove = 96;
    const Matrix4 P = PictureProjection(double(Frame.width) / Frame.height);
    const Matrix4 View = ToFloat(ModelView(YawRotation(std::cos(0.85), -std::sin(0.85)), {0, 0, 0}));
    const std::vector<float> Targets = SpreadTargets();
    const size_t Count = Targets.size() / 3;
    std::vector<pw_marker> Placed(Count);
    pw_marker_place_many(View.data(), P.data(), Targets.data(), Count, &Frame, Placed.data());
    std::vector<unsigned char> Work(
        std::max(pw_marker_spread_work_size(Count), pw_marker_spread_within_work_size(Count)));
    std::vector<pw_marker> Whole = Placed, Within = Placed;
    std::vector<size_t> WholeShownAs(Count), WithinShownAs(Count);
    pw_marker_spread(&Frame, Gap, Whole.data(), Count, nullptr, WholeShownAs.data(), Work.data(), Work.size());
    pw_marker_spread_within(&Frame, Gap, MaxMove, PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN, Within.data(), Count, nullptr,
                            WithinShownAs.data(), Work.data(), Work.size());
    const auto Number = [](double N) { return std::to_string(static_cast<int>(std::lround(N))); };
    // The figures of each layout: how many shown, the farthest move, the nearest arrow to a dot.
    const auto Sums = [&](const std::vector<pw_marker>& Out, int& Shown, double& Farthest, double& Nearest) {
        Shown = 0, Farthest = 0, Nearest = INFINITY;
        for (size_t i = 0; i < Count; ++i) {
            if (Out[i].state != PW_MARKER_OFF_SCREEN && Out[i].state != PW_MARKER_BEHIND)
                continue;
            ++Shown;
            Farthest = std::max(Farthest, std::hypot(double(Out[i].x) - Placed[i].x, double(Out[i].y) - Placed[i].y));
            for (const pw_marker& Dot : Out)
                if (Dot.state == PW_MARKER_ON_SCREEN)
                    Nearest = std::min(Nearest, std::hypot(double(Out[i].x) - Dot.x, double(Out[i].y) - Dot.y));
        }
    };
    int Shown[2];
    double Farthest[2], Nearest[2];
    Sums(Whole, Shown[0], Farthest[0], Nearest[0]);
    Sums(Within, Shown[1], Farthest[1], Nearest[1]);

    Text(Cr, 30, 34, "pw_marker_spread, gap " + Number(Gap), 15, Ink, Left, true);
    DrawViewport(Cr, 30, 50, Frame);
    SpreadMarkers(Cr, 30, 50, Whole, &Placed, &WholeShownAs);
    Text(Cr, 460, 34, "pw_marker_spread_within, max_move " + Number(MaxMove), 15, Ink, Left, true);
    DrawViewport(Cr, 460, 50, Frame);
    SpreadMarkers(Cr, 460, 50, Within, &Placed, &WithinShownAs);
    const std::string Lines[] = {
        "The same 40 targets on a phone, 390 by 844 pixels, a 60-degree perspective, turned left; a line runs from "
        "where",
        "each marker was placed. pw_marker_spread: " + Number(Shown[0]) + " arrows shown, moved up to " +
            Number(Farthest[0]) + " px, some over the dots (" + Number(Nearest[0]) + " px from one).",
        "pw_marker_spread_within, clear of the dots: " + Number(Shown[1]) + " shown, none more than " +
            Number(MaxMove) + " px along the border from its place, each a gap",
        "along the border from the dots by it (the nearest " + Number(Nearest[1]) +
            " px from one); the others hidden where no room is near them, and counted in badges.",
    };
    double Y = 922;
    for (const std::string& Line : Lines) {
        Text(Cr, 30, Y, Line, 12, Ink);
        Y += 18;
    }
}

bool WritePicture(const std::string& Path, int Width, int Height, void (*Draw)(cairo_t*))
{
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
    cairo_t* Cr = cairo_create(Surface);
    Use(Cr, Page);
    cairo_paint(Cr);
    Draw(Cr);
    cairo_destroy(Cr);
    const bool Written = cairo_surface_write_to_png(Surface, Path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(Surface);
    if (!Written)
        std::fprintf(stderr, "marker-pictures: cannot write %s\n", Path.c_str());
    return Written;
}

} // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr,
                     "usage: marker-pictures OUTDIR (writes library-states.png, library-mirror.png, "
                     "library-spread.png and library-within.png)\n");
        return 2;
    }
    const std::string Folder = Argv[1];
    const bool Written = WritePicture(Folder + "/library-states.png", 880, 440, DrawStates) &&
        WritePicture(Folder + "/library-mirror.png", 880, 360, DrawMirror) &&
        WritePicture(Folder + "/library-spread.png", 880, 660, DrawSpread) &&
        WritePicture(Folder + "/library-within.png", 880, 1000, DrawWithin);
    return Written ? 0 : 1;
}
