// The C library's own answers, for the JavaScript module's tests to match bit
// for bit: "marker_answers TABLE" for each case of the table (its numbers as
// the C tests read them), "marker_answers --random N" for N seeded random
// views, "marker_answers --views" for the views on its standard input, in
// the form it prints them without the marker, and "marker_answers --large N"
// for N seeded large-world views in double, placed by pw_marker_place_d. One
// view a line: the model-view (16 numbers), the projection (16, or -), the
// target (3), the frame (6 floats and its shape as a number), then the marker:
// its state as a number, x, y, angle and distance. Every float is printed as
// its 32 bits in hex, every double (the --large views' matrices and target)
// as its 64 bits.
//
// "marker_answers --spread N" gives pw_marker_spread's answers for N seeded
// layouts, "marker_answers --spread-named" for the named ones: one layout a
// line, the frame (6 floats and its shape), the gap, the count, P or - for
// priorities or none, each marker (state, x, y, angle, distance, and its
// priority after P), then "=", the return value, and each marker after it:
// state, x, y and shown_as. "marker_answers --layouts" gives them for the
// layouts on its standard input, in that form without the "=" and after it.
//
// "marker_answers --within N" and "--within-named" give
// pw_marker_spread_within's answers for the same layouts, with on-screen
// markers put beside the border and a max_move and flags for each: the lines
// of --spread with max_move (a float) and the flags (a number) after the gap;
// "marker_answers --within-layouts" gives them for the layouts on its
// standard input, in that form without the "=" and after it.
// "marker_answers --places N" and "--places-named" give each marker's place
// along the border (pw_border_places, what the JavaScript module's places()
// calls): the frame, the count, each marker's state, x and y, then "=", the
// return value and each place as a double's 64 bits.
#include "tests/marker/cases.h"
#include "tests/marker/properties.h"
#include "tests/marker/random_views.h"
#include "tests/marker/seeded_random.h"
#include "tests/marker/spread_layouts.h"
#include "tests/marker/spread_model.h"

#include <pathwick/marker.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

// The library's own places along the border (marker/border.h, C): what the
// JavaScript module's places() gives.
extern "C" size_t pw_border_places_work_size(void);
extern "C" int pw_border_places(const pw_marker_frame* frame, const pw_marker* markers, size_t count, double* places,
                                void* work, size_t work_size);

namespace {

using namespace marker_test;

void Bits(const float* Values, int Count)
{
    for (int i = 0; i < Count; ++i) {
        uint32_t B;
        std::memcpy(&B, &Values[i], sizeof B);
        std::printf("%08x ", static_cast<unsigned>(B));
    }
}

void Bits(const double* Values, int Count)
{
    for (int i = 0; i < Count; ++i) {
        uint64_t B;
        std::memcpy(&B, &Values[i], sizeof B);
        std::printf("%016llx ", static_cast<unsigned long long>(B));
    }
}

pw_marker Place(const View& V)
{
    return pw_marker_place(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
}

pw_marker Place(const ViewD& V)
{
    return pw_marker_place_d(V.ModelView, V.HasProjection ? V.Projection : nullptr, V.Target, &V.Frame);
}

void PrintMarker(const pw_marker& M)
{
    const float Fields[4] = {M.x, M.y, M.angle, M.distance};
    std::printf("%d ", static_cast<int>(M.state));
    Bits(Fields, 4);
    std::printf("\n");
}

template <typename Number> void PrintView(const ViewOf<Number>& V)
{
    Bits(V.ModelView, 16);
    if (V.HasProjection)
        Bits(V.Projection, 16);
    else
        std::printf("- ");
    Bits(V.Target, 3);
    const float Frame[6] = {V.Frame.width,     V.Frame.height,      V.Frame.inset_left,
                            V.Frame.inset_top, V.Frame.inset_right, V.Frame.inset_bottom};
    Bits(Frame, 6);
    std::printf("%d ", static_cast<int>(V.Frame.shape));
    PrintMarker(Place(V));
}

// A spread within bounds: its max_move and flags.
struct Within {
    float MaxMove;
    unsigned Flags;
};

void PrintLayout(const Layout& L, const Within* W = nullptr)
{
    const float Frame[7] = {
        L.Frame.width,        L.Frame.height, L.Frame.inset_left, L.Frame.inset_top, L.Frame.inset_right,
        L.Frame.inset_bottom, L.Gap};
    Bits(Frame, 6);
    std::printf("%d ", static_cast<int>(L.Frame.shape));
    Bits(&Frame[6], 1);
    if (W) {
        Bits(&W->MaxMove, 1);
        std::printf("%u ", W->Flags);
    }
    std::printf("%zu %s ", L.Markers.size(), L.HasPriority ? "P" : "-");
    for (size_t i = 0; i < L.Markers.size(); ++i) {
        const pw_marker& M = L.Markers[i];
        const float Fields[4] = {M.x, M.y, M.angle, M.distance};
        std::printf("%d ", static_cast<int>(M.state));
        Bits(Fields, 4);
        if (L.HasPriority)
            Bits(&L.Priority[i], 1);
    }
    Spread S{0, L.Markers, std::vector<size_t>(L.Markers.size(), SIZE_MAX)};
    if (W) {
        std::vector<unsigned char> Work(pw_marker_spread_within_work_size(S.Markers.size()));
        S.Returned = pw_marker_spread_within(&L.Frame, L.Gap, W->MaxMove, W->Flags, S.Markers.data(), S.Markers.size(),
                                             L.HasPriority ? L.Priority.data() : nullptr, S.ShownAs.data(), Work.data(),
                                             Work.size());
    } else {
        S = RunSpread(L);
    }
    std::printf("= %d", S.Returned);
    for (size_t i = 0; i < S.Markers.size(); ++i) {
        const float Fields[2] = {S.Markers[i].x, S.Markers[i].y};
        std::printf(" %d ", static_cast<int>(S.Markers[i].state));
        Bits(Fields, 2);
        std::printf("%zu", S.ShownAs[i]);
    }
    std::printf("\n");
}

// Layout `L` made one for a spread within bounds, from `Seed`: on-screen
// markers put at and beside the border, some at the points of border markers
// (within the gap and past it, at the centre too), and a max_move from 0 to
// past the border's length, or none; the flag to keep clear of them, or not.
Within WithinOf(Layout& L, uint64_t Seed)
{
    Random R{Seed * 0x9E3779B97F4A7C15ULL + 1};
    const InnerArea A = AreaOf(L.Frame);
    std::vector<size_t> Border;
    for (size_t i = 0; i < L.Markers.size(); ++i)
        if (L.Markers[i].state == PW_MARKER_OFF_SCREEN || L.Markers[i].state == PW_MARKER_BEHIND)
            Border.push_back(i);
    for (size_t Extra = R.Next() % 11; Extra > 0 && !Border.empty(); --Extra) {
        const pw_marker& At = L.Markers[Border[R.Next() % Border.size()]];
        // Towards the centre by a part of the gap: none, within it, past it, or all the way.
        const double Parts[5] = {0, R.In(0, 1), R.In(0, 1), R.In(1, 3), -1};
        const double Part = Parts[R.Next() % 5];
        const double Dx = At.x - A.CentreX, Dy = At.y - A.CentreY, Out = std::sqrt(Dx * Dx + Dy * Dy);
        const double Pull = Part < 0 || Out == 0 ? 1 : std::fmin(1, Part * L.Gap / Out);
        const pw_marker Obstacle = {PW_MARKER_ON_SCREEN, static_cast<float>(At.x - Pull * Dx),
                                    static_cast<float>(At.y - Pull * Dy), 0.5F, static_cast<float>(R.In(1, 100))};
        const size_t Where = R.Next() % (L.Markers.size() + 1);
        L.Markers.insert(L.Markers.begin() + static_cast<std::ptrdiff_t>(Where), Obstacle);
        if (L.HasPriority)
            L.Priority.insert(L.Priority.begin() + static_cast<std::ptrdiff_t>(Where), static_cast<float>(R.In(-5, 5)));
        for (size_t& i : Border)
            i += i >= Where;
    }
    const double Length = RoughLength(L.Frame);
    float MaxMove;
    switch (R.Next() % 6) {
    case 0: MaxMove = INFINITY; break;
    case 1: MaxMove = 0; break;
    case 2: MaxMove = static_cast<float>(L.Gap * R.In(0, 1)); break;
    case 3: MaxMove = static_cast<float>(L.Gap * R.In(1, 10)); break;
    case 4: MaxMove = static_cast<float>(Length * R.In(1, 2)); break;
    default: MaxMove = static_cast<float>(R.In(0, 50)); break;
    }
    return {MaxMove, R.OneIn(4) ? 0U : PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN};
}

void PrintWithin(Layout L, uint64_t Seed)
{
    const Within W = WithinOf(L, Seed);
    PrintLayout(L, &W);
}

void PrintPlaces(const Layout& L)
{
    const float Frame[6] = {L.Frame.width,     L.Frame.height,      L.Frame.inset_left,
                            L.Frame.inset_top, L.Frame.inset_right, L.Frame.inset_bottom};
    Bits(Frame, 6);
    std::printf("%d %zu ", static_cast<int>(L.Frame.shape), L.Markers.size());
    for (const pw_marker& M : L.Markers) {
        std::printf("%d ", static_cast<int>(M.state));
        Bits(&M.x, 1);
        Bits(&M.y, 1);
    }
    std::vector<double> Places(L.Markers.size());
    std::vector<unsigned char> Work(pw_border_places_work_size());
    std::printf(
        "= %d",
        pw_border_places(&L.Frame, L.Markers.data(), L.Markers.size(), Places.data(), Work.data(), Work.size()));
    for (const double P : Places) {
        std::printf(" ");
        Bits(&P, 1);
    }
    std::printf("\n");
}

int Table(const char* Path)
{
    for (const Case& C : ReadCases(Path)) {
        View V{};
        std::memcpy(V.ModelView, C.ModelView, sizeof V.ModelView);
        std::memcpy(V.Projection, C.Projection, sizeof V.Projection);
        std::memcpy(V.Target, C.Target, sizeof V.Target);
        V.HasProjection = C.HasProjection;
        V.Frame = C.Frame;
        PrintView(V);
    }
    return 0;
}

int PrintViews(unsigned long Count, bool Large)
{
    constexpr uint64_t Seed = 20261223;
    for (unsigned long i = 0; i < Count; ++i) {
        if (Large)
            PrintView(MakeLargeWorldView(Seed * 0x100000001B3ULL + i));
        else
            PrintView(MakeView(Seed * 0x100000001B3ULL + i));
    }
    return 0;
}

// `Count` floats given as their bits in hex; false at the end of the input.
bool ReadBits(float* Values, int Count)
{
    for (int i = 0; i < Count; ++i) {
        unsigned B;
        if (std::scanf("%8x", &B) != 1)
            return false;
        const uint32_t Word = B;
        std::memcpy(&Values[i], &Word, sizeof Word);
    }
    return true;
}

int Views()
{
    for (View V{}; ReadBits(V.ModelView, 16); V = View{}) {
        char Dash[2];
        V.HasProjection = std::scanf(" %1[-]", Dash) != 1;
        float Frame[6];
        int Shape;
        if ((V.HasProjection && !ReadBits(V.Projection, 16)) || !ReadBits(V.Target, 3) || !ReadBits(Frame, 6) ||
            std::scanf("%d", &Shape) != 1)
            throw std::runtime_error("a view is 16 floats, 16 more or -, 3, 6 and a shape");
        V.Frame = {Frame[0], Frame[1], Frame[2], Frame[3], Frame[4], Frame[5], static_cast<pw_marker_shape>(Shape)};
        PrintView(V);
    }
    return 0;
}

// The layouts on standard input; `Bounded`, with a max_move and flags after the gap, spread within them.
int Layouts(bool Bounded)
{
    for (float Frame[6]; ReadBits(Frame, 6);) {
        Layout L{};
        Within W{};
        int Shape;
        size_t Count;
        char Priority[2];
        if (std::scanf("%d", &Shape) != 1 || !ReadBits(&L.Gap, 1) ||
            (Bounded && (!ReadBits(&W.MaxMove, 1) || std::scanf("%u", &W.Flags) != 1)) ||
            std::scanf("%zu %1[P-]", &Count, Priority) != 2)
            throw std::runtime_error("a layout is 6 floats, a shape, a gap (and a max_move and flags), a count and P "
                                     "or -, then its markers");
        L.Frame = {Frame[0], Frame[1], Frame[2], Frame[3], Frame[4], Frame[5], static_cast<pw_marker_shape>(Shape)};
        L.HasPriority = Priority[0] == 'P';
        L.Markers.resize(Count);
        L.Priority.resize(L.HasPriority ? Count : 0);
        for (size_t i = 0; i < Count; ++i) {
            pw_marker& M = L.Markers[i];
            int State;
            float Fields[4];
            if (std::scanf("%d", &State) != 1 || !ReadBits(Fields, 4) ||
                (L.HasPriority && !ReadBits(&L.Priority[i], 1)))
                throw std::runtime_error("a marker is its state, x, y, angle and distance, and its priority after P");
            M = {static_cast<pw_marker_state>(State), Fields[0], Fields[1], Fields[2], Fields[3]};
        }
        PrintLayout(L, Bounded ? &W : nullptr);
    }
    return 0;
}

} // namespace

int main(int Count, char** Arguments)
{
    try {
        if (Count == 2 && std::strcmp(Arguments[1], "--views") == 0)
            return Views();
        if (Count == 2 && std::strcmp(Arguments[1], "--layouts") == 0)
            return Layouts(false);
        if (Count == 2 && std::strcmp(Arguments[1], "--within-layouts") == 0)
            return Layouts(true);
        if (Count == 2 && std::strcmp(Arguments[1], "--spread-named") == 0) {
            for (const Layout& L : NamedLayouts())
                PrintLayout(L);
            return 0;
        }
        if (Count == 2 && std::strcmp(Arguments[1], "--within-named") == 0) {
            // Each named layout four times, with other obstacles, bounds and flags.
            const std::vector<Layout> Named = NamedLayouts();
            for (uint64_t i = 0; i < 4 * Named.size(); ++i)
                PrintWithin(Named[i % Named.size()], i);
            return 0;
        }
        if (Count == 2 && std::strcmp(Arguments[1], "--places-named") == 0) {
            for (const Layout& L : NamedLayouts())
                PrintPlaces(L);
            return 0;
        }
        constexpr uint64_t Seed = 20261224;
        const bool Within = Count == 3 && std::strcmp(Arguments[1], "--within") == 0;
        const bool Places = Count == 3 && std::strcmp(Arguments[1], "--places") == 0;
        if (Within || Places || (Count == 3 && std::strcmp(Arguments[1], "--spread") == 0)) {
            for (unsigned long i = 0, N = std::strtoul(Arguments[2], nullptr, 10); i < N; ++i) {
                if (Within)
                    PrintWithin(MakeLayout(Seed * 1000 + i), i);
                else if (Places)
                    PrintPlaces(MakeLayout(Seed * 1000 + i));
                else
                    PrintLayout(MakeLayout(Seed * 1000 + i));
            }
            return 0;
        }
        if (Count == 2)
            return Table(Arguments[1]);
        const bool Large = Count == 3 && std::strcmp(Arguments[1], "--large") == 0;
        if (Count == 3 && (Large || std::strcmp(Arguments[1], "--random") == 0))
            return PrintViews(std::strtoul(Arguments[2], nullptr, 10), Large);
    } catch (const std::exception& Fault) {
        std::fprintf(stderr, "marker_answers: %s\n", Fault.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: marker_answers TABLE | --random COUNT | --large COUNT | --views | --spread COUNT | --spread-named | "
        "--layouts | --within-layouts | --within COUNT | --within-named | --places COUNT | --places-named\n");
    return 2;
}
