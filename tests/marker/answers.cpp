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
// "marker_answers --steady N" gives pw_marker_spread_steady's answers for N
// seeded flights: a camera that turns (or stands still) over 2 to 12 calls,
// targets that come and go and change their order, and each call's tracks
// those of the last call moved with their targets. One call a line: the
// flight's number (tracks are new where it changes), the frame (6 floats and
// its shape), gap, max_move, hold, margin, pull (floats) and the flags, dt (a
// float), the count, P or - and the markers as for --spread, then R and for
// each marker the index its target had in the last call (-1: new), or - for
// the same index; then "=", the return value and each marker after it, as
// for --spread. "marker_answers --steady-layouts" gives them for the calls on
// its standard input, in that form without the "=" and after it.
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

// One call of a steady flight.
struct SteadyCall {
    unsigned long Flight;
    Layout L;
    pw_marker_steady Options;
    float Dt;
    bool Moved;                 // with Previous
    std::vector<long> Previous; // for each marker, its target's index in the last call, or -1
};

// Runs `C` with the flight's tracks, which it moves first, and prints the call and its answer.
void PrintSteady(const SteadyCall& C, std::vector<pw_marker_track>& Tracks)
{
    const Layout& L = C.L;
    const size_t Count = L.Markers.size();
    std::vector<pw_marker_track> Moved(Count, pw_marker_track{});
    for (size_t i = 0; i < Count; ++i) {
        const long From = C.Moved ? C.Previous[i] : static_cast<long>(i);
        if (From >= 0 && static_cast<size_t>(From) < Tracks.size())
            Moved[i] = Tracks[static_cast<size_t>(From)];
    }
    std::printf("%lu ", C.Flight);
    const float Numbers[12] = {L.Frame.width,       L.Frame.height,       L.Frame.inset_left, L.Frame.inset_top,
                               L.Frame.inset_right, L.Frame.inset_bottom, C.Options.gap,      C.Options.max_move,
                               C.Options.hold,      C.Options.margin,     C.Options.pull,     C.Dt};
    Bits(Numbers, 6);
    std::printf("%d ", static_cast<int>(L.Frame.shape));
    Bits(&Numbers[6], 5);
    std::printf("%u ", C.Options.flags);
    Bits(&Numbers[11], 1);
    std::printf("%zu %s ", Count, L.HasPriority ? "P" : "-");
    for (size_t i = 0; i < Count; ++i) {
        const pw_marker& M = L.Markers[i];
        const float Fields[4] = {M.x, M.y, M.angle, M.distance};
        std::printf("%d ", static_cast<int>(M.state));
        Bits(Fields, 4);
        if (L.HasPriority)
            Bits(&L.Priority[i], 1);
    }
    if (C.Moved) {
        std::printf("R");
        for (const long From : C.Previous)
            std::printf(" %ld", From);
        std::printf(" ");
    } else {
        std::printf("- ");
    }
    std::vector<pw_marker> Markers = L.Markers;
    std::vector<size_t> ShownAs(Count, SIZE_MAX);
    std::vector<unsigned char> Work(pw_marker_spread_steady_work_size(Count));
    const int Returned = pw_marker_spread_steady(&L.Frame, &C.Options, C.Dt, Markers.data(), Count,
                                                 L.HasPriority ? L.Priority.data() : nullptr, Moved.data(),
                                                 ShownAs.data(), Work.data(), Work.size());
    if (Returned)
        Tracks = Moved;
    std::printf("= %d", Returned);
    for (size_t i = 0; i < Count; ++i) {
        const float Fields[2] = {Markers[i].x, Markers[i].y};
        std::printf(" %d ", static_cast<int>(Markers[i].state));
        Bits(Fields, 2);
        std::printf("%zu", ShownAs[i]);
    }
    std::printf("\n");
}

// The flight of `Seed`: targets round an eye that turns by a random amount
// each call (none now and then: a still view), a frame and options of its
// own (the defaults or random ones), and targets leaving, coming back, new
// ones, and the order shuffled, now and then.
void PrintSteadyFlight(uint64_t Seed)
{
    Random R{Seed * 0x9E3779B97F4A7C15ULL + 7};
    const float Width = static_cast<float>(R.In(120, 1920)), Height = static_cast<float>(R.In(120, 1080));
    const float Inset = R.OneIn(3) ? 0 : static_cast<float>(R.In(0, 40));
    const pw_marker_frame Frame = {
        Width, Height, Inset, Inset, Inset, Inset, R.OneIn(4) ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE};
    const float Gap = static_cast<float>(R.OneIn(3) ? 40 : R.In(0, 90));
    pw_marker_steady Options = pw_marker_steady_defaults(Gap);
    if (!R.OneIn(3)) {
        const float Moves[4] = {INFINITY, 0, static_cast<float>(R.In(0, 3 * Gap)), static_cast<float>(R.In(0, 200))};
        Options.max_move = Moves[R.Next() % 4];
        Options.hold = R.OneIn(4) ? 0 : static_cast<float>(R.In(0, 1));
        Options.margin = R.OneIn(4) ? 0 : static_cast<float>(R.In(0, Gap));
        Options.pull = R.OneIn(4) ? 0 : static_cast<float>(R.In(0, 10));
        Options.flags = R.OneIn(3) ? 0U : PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
    }
    // The targets, each with an id; those in the view's list this call, in its order.
    const size_t Targets = 2 + R.Next() % (R.OneIn(5) ? 300 : 60);
    std::vector<float> World(3 * Targets);
    for (float& V : World)
        V = static_cast<float>(R.In(-50, 50));
    std::vector<size_t> Listed(Targets), Before;
    for (size_t i = 0; i < Targets; ++i)
        Listed[i] = i;
    const double Focal = 1 / std::tan(R.In(0.3, 1.2));
    const float Aspect = Width / Height;
    const float Projection[16] = {static_cast<float>(Focal / Aspect),
                                  0,
                                  0,
                                  0,
                                  0,
                                  static_cast<float>(Focal),
                                  0,
                                  0,
                                  0,
                                  0,
                                  -1.0002F,
                                  -1,
                                  0,
                                  0,
                                  -0.20002F,
                                  0};
    double Yaw = R.In(0, 6.3), Pitch = R.In(-0.5, 0.5);
    const double Turn = R.OneIn(5) ? 0 : R.In(-0.2, 0.2);
    std::vector<pw_marker_track> Tracks;
    const size_t Calls = 2 + R.Next() % 11;
    for (size_t Call = 0; Call < Calls; ++Call) {
        SteadyCall C{Seed, Layout{}, Options, 0, false, {}};
        const float Dts[4] = {0, 1.0F / 60, static_cast<float>(R.In(0, 0.6)), static_cast<float>(R.In(0, 0.05))};
        C.Dt = Dts[R.Next() % 4];
        if (Call > 0 && R.OneIn(3)) {
            // Some leave, some come back, and the order changes.
            Before = Listed;
            Listed.clear();
            for (size_t i = 0; i < Targets; ++i)
                if (!R.OneIn(6))
                    Listed.push_back(i);
            for (size_t i = Listed.size(); i > 1; --i)
                std::swap(Listed[i - 1], Listed[R.Next() % i]);
            C.Moved = true;
            for (const size_t Id : Listed) {
                long From = -1;
                for (size_t j = 0; j < Before.size(); ++j)
                    if (Before[j] == Id)
                        From = static_cast<long>(j);
                C.Previous.push_back(From);
            }
        }
        Yaw += Turn * R.Unit();
        const double Cy = std::cos(Yaw), Sy = std::sin(Yaw), Cp = std::cos(Pitch), Sp = std::sin(Pitch);
        const float ModelView[16] = {static_cast<float>(Cy),
                                     static_cast<float>(-Sy * Sp),
                                     static_cast<float>(-Sy * Cp),
                                     0,
                                     0,
                                     static_cast<float>(Cp),
                                     static_cast<float>(-Sp),
                                     0,
                                     static_cast<float>(Sy),
                                     static_cast<float>(Cy * Sp),
                                     static_cast<float>(Cy * Cp),
                                     0,
                                     0,
                                     0,
                                     0,
                                     1};
        std::vector<float> Points;
        for (const size_t Id : Listed)
            Points.insert(Points.end(), &World[3 * Id], &World[3 * Id + 3]);
        C.L.Frame = Frame;
        C.L.Gap = Gap;
        C.L.Markers.resize(Listed.size());
        pw_marker_place_many(ModelView, Projection, Points.data(), Listed.size(), &Frame, C.L.Markers.data());
        C.L.HasPriority = R.OneIn(2);
        for (size_t i = 0; C.L.HasPriority && i < Listed.size(); ++i)
            C.L.Priority.push_back(R.OneIn(20) ? NAN : static_cast<float>(Listed[i] % 7));
        PrintSteady(C, Tracks);
    }
}

// The steady calls on standard input, the tracks of each flight kept from line to line.
int SteadyLayouts()
{
    std::vector<pw_marker_track> Tracks;
    unsigned long Last = 0;
    bool First = true;
    for (SteadyCall C{}; std::scanf("%lu", &C.Flight) == 1; C = SteadyCall{}) {
        float Numbers[12];
        int Shape;
        size_t Count;
        char Priority[2], Moved[2];
        if (!ReadBits(Numbers, 6) || std::scanf("%d", &Shape) != 1 || !ReadBits(&Numbers[6], 5) ||
            std::scanf("%u", &C.Options.flags) != 1 || !ReadBits(&Numbers[11], 1) ||
            std::scanf("%zu %1[P-]", &Count, Priority) != 2)
            throw std::runtime_error("a steady call is a flight, 6 floats, a shape, 5 floats, flags, dt, a count and "
                                     "P or -, then its markers and R or -");
        Layout& L = C.L;
        L.Frame = {Numbers[0],
                   Numbers[1],
                   Numbers[2],
                   Numbers[3],
                   Numbers[4],
                   Numbers[5],
                   static_cast<pw_marker_shape>(Shape)};
        C.Options = {Numbers[6], Numbers[7], Numbers[8], Numbers[9], Numbers[10], C.Options.flags};
        C.Dt = Numbers[11];
        L.Gap = Numbers[6];
        L.HasPriority = Priority[0] == 'P';
        L.Markers.resize(Count);
        L.Priority.resize(L.HasPriority ? Count : 0);
        for (size_t i = 0; i < Count; ++i) {
            int State;
            float Fields[4];
            if (std::scanf("%d", &State) != 1 || !ReadBits(Fields, 4) ||
                (L.HasPriority && !ReadBits(&L.Priority[i], 1)))
                throw std::runtime_error("a marker is its state, x, y, angle and distance, and its priority after P");
            L.Markers[i] = {static_cast<pw_marker_state>(State), Fields[0], Fields[1], Fields[2], Fields[3]};
        }
        if (std::scanf(" %1[R-]", Moved) != 1)
            throw std::runtime_error("after the markers, R and their last indices, or -");
        C.Moved = Moved[0] == 'R';
        C.Previous.resize(C.Moved ? Count : 0);
        for (long& From : C.Previous)
            if (std::scanf("%ld", &From) != 1)
                throw std::runtime_error("R is followed by one index a marker");
        if (First || C.Flight != Last)
            Tracks.clear();
        First = false;
        Last = C.Flight;
        PrintSteady(C, Tracks);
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
        if (Count == 2 && std::strcmp(Arguments[1], "--steady-layouts") == 0)
            return SteadyLayouts();
        if (Count == 3 && std::strcmp(Arguments[1], "--steady") == 0) {
            for (unsigned long i = 0, N = std::strtoul(Arguments[2], nullptr, 10); i < N; ++i)
                PrintSteadyFlight(20270105ULL * 1000 + i);
            return 0;
        }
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
        "--layouts | --within-layouts | --within COUNT | --within-named | --steady COUNT | --steady-layouts | "
        "--places COUNT | --places-named\n");
    return 2;
}
