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
#include "tests/marker/cases.h"
#include "tests/marker/random_views.h"
#include "tests/marker/spread_layouts.h"
#include "tests/marker/spread_model.h"

#include <pathwick/marker.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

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

void PrintLayout(const Layout& L)
{
    const float Frame[7] = {
        L.Frame.width,        L.Frame.height, L.Frame.inset_left, L.Frame.inset_top, L.Frame.inset_right,
        L.Frame.inset_bottom, L.Gap};
    Bits(Frame, 6);
    std::printf("%d ", static_cast<int>(L.Frame.shape));
    Bits(&Frame[6], 1);
    std::printf("%zu %s ", L.Markers.size(), L.HasPriority ? "P" : "-");
    for (size_t i = 0; i < L.Markers.size(); ++i) {
        const pw_marker& M = L.Markers[i];
        const float Fields[4] = {M.x, M.y, M.angle, M.distance};
        std::printf("%d ", static_cast<int>(M.state));
        Bits(Fields, 4);
        if (L.HasPriority)
            Bits(&L.Priority[i], 1);
    }
    const Spread S = RunSpread(L);
    std::printf("= %d", S.Returned);
    for (size_t i = 0; i < S.Markers.size(); ++i) {
        const float Fields[2] = {S.Markers[i].x, S.Markers[i].y};
        std::printf(" %d ", static_cast<int>(S.Markers[i].state));
        Bits(Fields, 2);
        std::printf("%zu", S.ShownAs[i]);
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

int Random(unsigned long Count, bool Large)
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

int Layouts()
{
    for (float Frame[6]; ReadBits(Frame, 6);) {
        Layout L{};
        int Shape;
        size_t Count;
        char Priority[2];
        if (std::scanf("%d", &Shape) != 1 || !ReadBits(&L.Gap, 1) || std::scanf("%zu %1[P-]", &Count, Priority) != 2)
            throw std::runtime_error("a layout is 6 floats, a shape, a gap, a count and P or -, then its markers");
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
        PrintLayout(L);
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
            return Layouts();
        if (Count == 2 && std::strcmp(Arguments[1], "--spread-named") == 0) {
            for (const Layout& L : NamedLayouts())
                PrintLayout(L);
            return 0;
        }
        if (Count == 3 && std::strcmp(Arguments[1], "--spread") == 0) {
            constexpr uint64_t Seed = 20261224;
            for (unsigned long i = 0, N = std::strtoul(Arguments[2], nullptr, 10); i < N; ++i)
                PrintLayout(MakeLayout(Seed * 1000 + i));
            return 0;
        }
        if (Count == 2)
            return Table(Arguments[1]);
        const bool Large = Count == 3 && std::strcmp(Arguments[1], "--large") == 0;
        if (Count == 3 && (Large || std::strcmp(Arguments[1], "--random") == 0))
            return Random(std::strtoul(Arguments[2], nullptr, 10), Large);
    } catch (const std::exception& Fault) {
        std::fprintf(stderr, "marker_answers: %s\n", Fault.what());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: marker_answers TABLE | --random COUNT | --large COUNT | --views | --spread COUNT | --spread-named | "
        "--layouts\n");
    return 2;
}
