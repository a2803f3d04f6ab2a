// Layouts of markers for pw_marker_spread's tests: border markers placed by
// pw_marker_place from directions on screen, so that they are what a program
// hands over, in clusters, on corners and in copies, with markers off the
// border among them.
#include "tests/marker/spread_layouts.h"
#include "tests/marker/properties.h"
#include "tests/marker/seeded_random.h"

#include <cmath>
#include <limits>
#include <utility>

namespace marker_test {
namespace {

constexpr double Pi = 3.14159265358979323846;
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Infinity = std::numeric_limits<float>::infinity();

// The marker pw_marker_place gives a target in the screen direction (Dx, Dy)
// (y down) at `Depth`, in front of the eye or behind it.
pw_marker Toward(const pw_marker_frame& Frame, double Dx, double Dy, double Depth, bool Behind)
{
    const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float Target[3] = {static_cast<float>(Dx), static_cast<float>(-Dy),
                             static_cast<float>(Behind ? Depth : -Depth)};
    return pw_marker_place(Identity, nullptr, Target, &Frame);
}

pw_marker AtAngle(const pw_marker_frame& Frame, double Angle, double Depth, bool Behind)
{
    return Toward(Frame, 100 * std::cos(Angle), 100 * std::sin(Angle), Depth, Behind);
}

// A corner of the inner area: the direction the library's corner test takes
// as exactly that corner.
pw_marker AtCorner(const pw_marker_frame& Frame, int Corner, double Depth)
{
    const InnerArea A = AreaOf(Frame);
    return Toward(Frame, Corner % 3 == 0 ? -A.CornerWidth : A.CornerWidth,
                  Corner < 2 ? -A.CornerHeight : A.CornerHeight, Depth, false);
}

float Inset(Random& R, float Size)
{
    if (R.OneIn(3))
        return 0;
    return static_cast<float>(R.In(0, 0.3 * Size));
}

// A priority that often ties with another, now and then NaN or infinite.
float Priority(Random& R)
{
    switch (R.Next() % 12) {
    case 0: return NaN;
    case 1: return R.OneIn(2) ? Infinity : -Infinity;
    case 2: return R.OneIn(2) ? 0.0F : -0.0F;
    case 3:
    case 4:
    case 5: return static_cast<float>(R.Next() % 4);
    default: return static_cast<float>(R.In(-10, 10));
    }
}

// A marker that is not on the border, which the spread must leave alone.
pw_marker OffTheBorder(Random& R, const pw_marker_frame& Frame)
{
    const InnerArea A = AreaOf(Frame);
    switch (R.Next() % 3) {
    case 0: return {PW_MARKER_NONE, 0, 0, 0, 0};
    case 1:
        return {PW_MARKER_ON_SCREEN, static_cast<float>(R.In(A.Left, A.Right)),
                static_cast<float>(R.In(A.Top, A.Bottom)), static_cast<float>(R.In(-3, 3)),
                static_cast<float>(R.In(1, 100))};
    default: // from an earlier spread
        return {PW_MARKER_HIDDEN, static_cast<float>(R.In(0, Frame.width)), static_cast<float>(R.In(0, Frame.height)),
                1, 7};
    }
}

Layout Named(std::string Name, pw_marker_frame Frame, float Gap, std::vector<pw_marker> Markers,
             std::vector<float> Priority = {})
{
    const bool HasPriority = !Priority.empty();
    return {std::move(Name), Frame, Gap, std::move(Markers), HasPriority, std::move(Priority)};
}

} // namespace

double RoughLength(const pw_marker_frame& Frame)
{
    const InnerArea A = AreaOf(Frame);
    if (!A.Ellipse)
        return 4 * (A.HalfWidth + A.HalfHeight);
    const double H = std::pow((A.HalfWidth - A.HalfHeight) / (A.HalfWidth + A.HalfHeight), 2);
    return Pi * (A.HalfWidth + A.HalfHeight) * (1 + 3 * H / (10 + std::sqrt(4 - 3 * H)));
}

Layout MakeLayout(uint64_t Seed)
{
    // Eight seeds in a row share a frame, so that a test can reuse what it
    // worked out for the frame.
    Random FrameRandom{Seed / 8 * 0xD1B54A32D192ED03ULL};
    Random R{Seed};
    Layout L;
    L.Name = "layout " + std::to_string(Seed);
    pw_marker_frame& F = L.Frame;
    F.width =
        static_cast<float>(FrameRandom.OneIn(2) ? std::floor(FrameRandom.In(60, 3000)) : FrameRandom.In(60, 3000));
    F.height =
        static_cast<float>(FrameRandom.OneIn(2) ? std::floor(FrameRandom.In(60, 3000)) : FrameRandom.In(60, 3000));
    if (FrameRandom.OneIn(4)) {
        F.inset_left = F.inset_right = F.inset_top = F.inset_bottom = static_cast<float>(FrameRandom.In(0, 30));
    } else {
        F.inset_left = Inset(FrameRandom, F.width), F.inset_right = Inset(FrameRandom, F.width);
        F.inset_top = Inset(FrameRandom, F.height), F.inset_bottom = Inset(FrameRandom, F.height);
    }
    F.shape = FrameRandom.OneIn(2) ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE;

    // Clusters of directions: some of one place, some tight, some wide.
    // 2 to 200 border markers; one layout in 50 has 1024 to 2500, where the sorts go by bytes.
    const size_t Border = R.OneIn(50)
        ? 1024 + R.Next() % 1477
        : static_cast<size_t>(std::lround(std::exp(R.In(std::log(2.0), std::log(200.0)))));
    const size_t Clusters = 1 + R.Next() % 6;
    double Centre[6], Width[6];
    for (size_t c = 0; c < Clusters; ++c) {
        Centre[c] = R.In(-Pi, Pi);
        const double Widths[4] = {0, 1e-4, 0.05, 1.5};
        Width[c] = Widths[R.Next() % 4];
    }
    while (L.Markers.size() < Border) {
        const double Depth = R.In(1, 100);
        if (!L.Markers.empty() && R.OneIn(12))
            L.Markers.push_back(L.Markers[R.Next() % L.Markers.size()]); // a copy: the same place and distance
        else if (R.OneIn(12))
            L.Markers.push_back(AtCorner(F, static_cast<int>(R.Next() % 4), Depth));
        else if (R.OneIn(20))
            L.Markers.push_back(AtAngle(F, Pi / 2 * static_cast<double>(R.Next() % 4), Depth, R.OneIn(2)));
        else {
            const size_t c = R.Next() % Clusters;
            L.Markers.push_back(AtAngle(F, Centre[c] + Width[c] * R.In(-0.5, 0.5), Depth, R.OneIn(3)));
        }
    }
    for (size_t Extra = R.Next() % 6; Extra > 0; --Extra)
        L.Markers.insert(L.Markers.begin() + static_cast<std::ptrdiff_t>(R.Next() % (L.Markers.size() + 1)),
                         OffTheBorder(R, F));

    L.HasPriority = R.OneIn(2);
    if (L.HasPriority)
        for (size_t i = 0; i < L.Markers.size(); ++i)
            L.Priority.push_back(Priority(R));

    // A gap from none to past the capacity, often near where n of them fill the border.
    const double Length = RoughLength(F), N = static_cast<double>(Border);
    switch (R.Next() % 16) {
    case 0: L.Gap = 0; break;
    case 1: L.Gap = static_cast<float>(Length * R.In(1.01, 3)); break; // one shown
    case 2: L.Gap = R.OneIn(2) ? 1e30F : 1e-30F; break;
    case 3: L.Gap = static_cast<float>(Length / N * (1 + R.In(-1e-5, 1e-5))); break;
    default: L.Gap = static_cast<float>(Length / N * R.In(0, 2)); break;
    }
    return L;
}

std::vector<Layout> NamedLayouts()
{
    const pw_marker_frame Box = {400, 300, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    const pw_marker_frame Oval = {400, 300, 10, 10, 10, 10, PW_MARKER_ELLIPSE};
    const pw_marker_frame Square = {100, 100, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    const pw_marker Top = {PW_MARKER_OFF_SCREEN, 200, 0, -1.5F, 10};
    const pw_marker OnScreen = {PW_MARKER_ON_SCREEN, 120, 130, 0.5F, 4};
    std::vector<Layout> Layouts;
    Layouts.push_back(Named("count 0", Box, 10, {}));
    Layouts.push_back(Named("one border marker", Box, 50, {OnScreen, Top, {PW_MARKER_NONE, 0, 0, 0, 0}}));
    std::vector<pw_marker> Five(5, Top);
    Five[3].state = PW_MARKER_BEHIND;
    Layouts.push_back(Named("all markers at one place, rectangle", Box, 20, Five));
    std::vector<pw_marker> Vertex(6, Toward(Oval, 0, -1, 5, false));
    Layouts.push_back(Named("all markers at one place, ellipse", Oval, 20, Vertex));

    // Thirty in a fan, nearer as the index grows.
    auto Thirty = [](const pw_marker_frame& Frame) {
        std::vector<pw_marker> Markers;
        Markers.reserve(30);
        for (int i = 0; i < 30; ++i)
            Markers.push_back(AtAngle(Frame, -1 + 0.1 * i, 30 - i, i % 4 == 0));
        return Markers;
    };
    Layouts.push_back(Named("more markers than fit, the nearest shown", Box, 100, Thirty(Box)));
    std::vector<float> Ranks;
    Ranks.reserve(30);
    for (int i = 0; i < 30; ++i)
        Ranks.push_back(i % 7 == 0 ? NaN : static_cast<float>(i % 3));
    Layouts.push_back(Named("more markers than fit, priorities with ties and NaN", Box, 100, Thirty(Box), Ranks));
    Layouts.push_back(Named("more markers than fit, an ellipse", Oval, 60, Thirty(Oval)));
    Layouts.push_back(Named("gap 0", Box, 0, Thirty(Box)));

    std::vector<pw_marker> Fourteen;
    Fourteen.reserve(14);
    for (int i = 0; i < 14; ++i)
        Fourteen.push_back(AtAngle(Box, 0.2 * i, 10, false));
    Layouts.push_back(Named("a full border: n gaps make its length", Box, 100, Fourteen));

    std::vector<pw_marker> Wrap;
    Wrap.reserve(7);
    for (int i = 0; i < 7; ++i)
        Wrap.push_back(AtAngle(Oval, -Pi * 0.75 + 0.02 * (i - 3), 10, false));
    Layouts.push_back(Named("a cluster across the start point", Oval, 30, Wrap));

    std::vector<pw_marker> Corners;
    Corners.reserve(8);
    for (int c = 0; c < 4; ++c)
        Corners.push_back(AtCorner(Square, c, 5));
    for (int i = 0; i < 4; ++i)
        Corners.push_back(AtAngle(Square, -Pi / 4 + 0.01 * i, 5, false));
    Layouts.push_back(Named("corners, and a cluster round one", Square, 30, Corners));

    // Two shown, 8 apart on a 16 px border; one hidden 4.8e-7 px nearer the
    // second than the first (a tie: the first wins), one exactly halfway.
    const pw_marker_frame Small = {4, 4, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
    const std::vector<pw_marker> Between = {{PW_MARKER_OFF_SCREEN, 2, 4, 1.57F, 1},
                                            {PW_MARKER_OFF_SCREEN, 2, 0, -1.57F, 1},
                                            {PW_MARKER_BEHIND, 4, std::nextafter(2.0F, 0.0F), 0, 1},
                                            {PW_MARKER_OFF_SCREEN, 0, 2, 3.14F, 1}};
    Layouts.push_back(Named("hidden ones within a millionth of halfway", Small, 6, Between, {2, 2, 1, 1}));

    pw_marker_frame Met = Box;
    Met.inset_left = Met.inset_right = 300;
    std::vector<pw_marker> OnTheLine(4, Toward(Met, 1, 1, 5, false));
    Layouts.push_back(Named("insets that meet: no border", Met, 20, OnTheLine));
    Layouts.push_back(Named("a gap past the border's length: one shown", Oval, 5000, Thirty(Oval)));
    // Ellipses too flat for the library's table of arcs: every arc from Carlson's integrals.
    for (const pw_marker_frame Flat : {pw_marker_frame{4000, 0.5F, 0, 0, 0, 0, PW_MARKER_ELLIPSE},
                                       pw_marker_frame{0.5F, 4000, 0, 0, 0, 0, PW_MARKER_ELLIPSE}}) {
        std::vector<pw_marker> Markers = Thirty(Flat);
        for (int i = 0; i < 10; ++i)
            Markers.push_back(AtAngle(Flat, 1.5 + 0.01 * i, 5, i % 2 == 0));
        Layouts.push_back(
            Named(Flat.width > Flat.height ? "a very flat ellipse" : "a very tall ellipse", Flat, 40, Markers));
    }
    return Layouts;
}

} // namespace marker_test
