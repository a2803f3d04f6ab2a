// libFuzzer harness for the placements: pw_marker_place, pw_marker_place_d,
// pw_marker_place_many and pw_marker_place_many_d on the same view. Every
// marker must keep the header's rules: a known state; NONE with every field
// 0; nothing NaN or infinite; the angle in [-pi, pi] (as floats); on screen
// only with a projection and inside the inner area; never behind with an
// orthographic projection; a border marker on the border (a side's coordinate
// exactly, or the ellipse's equation); on a frame of ordinary size, the angle
// that of the marker seen from the inner centre. The float calls must give
// the double calls' bits on the widened input, and each batch the single
// calls' bits.
#include "tests/fuzz/fuzz_input.h"
#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz::Check;

const float Pi = 3.14159265358979F; // the float above pi, the largest angle's magnitude

// A matrix: the identity, a camera's (a rotation and a translation), a
// perspective or orthographic projection, or any numbers.
template <typename Number> void Matrix(fuzz::Input& In, Number (&M)[16], Number (*Next)(fuzz::Input&))
{
    for (int i = 0; i < 16; ++i)
        M[i] = i % 5 == 0 ? 1 : 0;
    switch (In.Byte() % 5) {
    case 0: break;
    case 1: { // a turn about z, then a translation
        const Number C = Next(In), S = Next(In);
        M[0] = C, M[1] = S, M[4] = -S, M[5] = C;
        M[12] = Next(In), M[13] = Next(In), M[14] = Next(In);
        break;
    }
    case 2: { // perspective: focal lengths, the depth row, w = -z
        M[0] = Next(In), M[5] = Next(In), M[10] = Next(In), M[14] = Next(In), M[11] = -1, M[15] = 0;
        break;
    }
    case 3: // orthographic: scales and offsets, w = 1
        M[0] = Next(In), M[5] = Next(In), M[10] = Next(In), M[12] = Next(In), M[13] = Next(In);
        break;
    default:
        for (Number& E : M)
            E = Next(In);
    }
}

float NextFloat(fuzz::Input& In) { return In.Float(); }
double NextDouble(fuzz::Input& In) { return In.Double(); }

// Every rule a single marker keeps, on `Frame`, through a projection or not.
void CheckMarker(const pw_marker& M, const pw_marker_frame& Frame, const void* Projection, bool Orthographic,
                 const char* Call)
{
    // What broke, with the marker and the frame, in hexadecimal floats.
    const auto Rule = [&](bool Holds, const char* What) {
        if (Holds)
            return;
        char Text[400];
        std::snprintf(
            Text, sizeof Text,
            "%s: %s: state %d at (%a, %a), angle %a, distance %a; frame %a x %a, insets %a %a %a %a, shape %d", Call,
            What, static_cast<int>(M.state), M.x, M.y, M.angle, M.distance, Frame.width, Frame.height, Frame.inset_left,
            Frame.inset_top, Frame.inset_right, Frame.inset_bottom, marker_test::ShapeCode(Frame));
        Check(false, Text);
    };
    Rule(M.state >= PW_MARKER_NONE && M.state <= PW_MARKER_BEHIND, "a state no placement gives");
    const int Shape = marker_test::ShapeCode(Frame);
    const bool Usable = std::isfinite(Frame.width) && Frame.width > 0 && std::isfinite(Frame.height) &&
        Frame.height > 0 && (Shape == PW_MARKER_RECTANGLE || Shape == PW_MARKER_ELLIPSE);
    Rule(Usable || M.state == PW_MARKER_NONE, "a marker for a frame that cannot be used");
    if (M.state == PW_MARKER_NONE) {
        Rule(fuzz::Bits(M.x) == 0 && fuzz::Bits(M.y) == 0 && fuzz::Bits(M.angle) == 0 && fuzz::Bits(M.distance) == 0,
             "NONE with a field that is not 0");
        return;
    }
    Rule(std::isfinite(M.x) && std::isfinite(M.y) && std::isfinite(M.angle) && std::isfinite(M.distance),
         "a field that is NaN or infinite");
    Rule(M.distance >= 0, "a negative distance");
    Rule(M.angle >= -Pi && M.angle <= Pi, "an angle beyond pi");
    Rule(M.state != PW_MARKER_ON_SCREEN || Projection, "on screen without a projection");
    Rule(M.state != PW_MARKER_BEHIND || !Orthographic, "behind, through an orthographic projection");

    const marker_test::InnerArea A = marker_test::AreaOf(Frame);
    const double Ex = (M.x - A.CentreX) / A.HalfWidth, Ey = (M.y - A.CentreY) / A.HalfHeight;
    // Each coordinate within half a float step of the curve, as properties.h allows.
    const double Slack = 2 *
            (std::fabs(Ex) * std::ldexp(std::fabs(M.x) + 1, -23) / A.HalfWidth +
             std::fabs(Ey) * std::ldexp(std::fabs(M.y) + 1, -23) / A.HalfHeight) +
        1e-12;
    if (M.state == PW_MARKER_ON_SCREEN && A.Ellipse) {
        // Inside the ellipse as double arithmetic tells it: within its
        // rectangle but for the roundings of the centre and half sizes.
        const double Across = std::ldexp(std::fabs(A.Left) + std::fabs(A.Right), -50),
                     Down = std::ldexp(std::fabs(A.Top) + std::fabs(A.Bottom), -50);
        Rule(M.x >= A.Left - Across && M.x <= A.Right + Across && M.y >= A.Top - Down && M.y <= A.Bottom + Down,
             "on screen, outside the ellipse's rectangle");
        Rule(Ex * Ex + Ey * Ey <= 1 + Slack, "on screen, outside the ellipse");
    } else {
        Rule(M.x >= A.Left && M.x <= A.Right && M.y >= A.Top && M.y <= A.Bottom, "outside the inner rectangle");
        if (M.state != PW_MARKER_ON_SCREEN && A.Ellipse)
            Rule(std::fabs(Ex * Ex + Ey * Ey - 1) <= Slack, "on the border, off the ellipse");
        else if (M.state != PW_MARKER_ON_SCREEN)
            Rule(M.x == A.Left || M.x == A.Right || M.y == A.Top || M.y == A.Bottom,
                 "on the border, on no side of the rectangle");
    }

    // The angle points from the inner centre to the marker, where floats
    // hold both to a small part of a pixel and the marker is a pixel away.
    const double Dx = M.x - A.CentreX, Dy = M.y - A.CentreY;
    if (Frame.width <= 1e5F && Frame.height <= 1e5F && A.HalfWidth >= 1 && A.HalfHeight >= 1 && Dx * Dx + Dy * Dy >= 1)
        Rule(std::fabs(std::remainder(M.angle - std::atan2(Dy, Dx), 2 * M_PI)) <= 0.02,
             "the angle does not point at the marker from the inner centre");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::Input In{Data, Size};
    const pw_marker_frame Frame = In.Frame();
    const size_t Count = 1 + In.Below(9);

    // Float input, and the same widened.
    float ModelView[16], Projection[16];
    Matrix(In, ModelView, NextFloat);
    const bool HasProjection = In.OneIn(2);
    Matrix(In, Projection, NextFloat);
    const float* P = HasProjection ? Projection : nullptr;
    std::vector<float> Targets(3 * Count);
    for (float& T : Targets)
        T = In.Float();
    double WideModelView[16], WideProjection[16];
    std::vector<double> WideTargets(Targets.begin(), Targets.end());
    for (int i = 0; i < 16; ++i)
        WideModelView[i] = ModelView[i], WideProjection[i] = Projection[i];
    const bool Orthographic = HasProjection && Projection[3] == 0 && Projection[7] == 0 && Projection[11] == 0;
    std::vector<pw_marker> Singles(Count), Batch(Count + 1);
    for (size_t i = 0; i < Count; ++i) {
        Singles[i] = pw_marker_place(ModelView, P, &Targets[3 * i], &Frame);
        CheckMarker(Singles[i], Frame, P, Orthographic, "pw_marker_place");
        const pw_marker Wide =
            pw_marker_place_d(WideModelView, HasProjection ? WideProjection : nullptr, &WideTargets[3 * i], &Frame);
        Check(fuzz::SameBits(Wide, Singles[i]), "pw_marker_place_d on the widened input gave other bits");
    }
    const pw_marker Sentinel = {PW_MARKER_HIDDEN, 1, 2, 3, 4};
    Batch[Count] = Sentinel;
    Check(pw_marker_place_many(ModelView, P, Targets.data(), Count, &Frame, Batch.data()) == Count,
          "pw_marker_place_many did not return its count");
    Check(fuzz::SameBits(Batch[Count], Sentinel), "pw_marker_place_many wrote past its count");
    for (size_t i = 0; i < Count; ++i)
        Check(fuzz::SameBits(Batch[i], Singles[i]), "pw_marker_place_many gave other bits than pw_marker_place");

    // Double input of any size, where intermediate values may overflow.
    double ModelViewD[16], ProjectionD[16];
    Matrix(In, ModelViewD, NextDouble);
    const bool HasProjectionD = In.OneIn(2);
    Matrix(In, ProjectionD, NextDouble);
    const double* PD = HasProjectionD ? ProjectionD : nullptr;
    const bool OrthographicD = HasProjectionD && ProjectionD[3] == 0 && ProjectionD[7] == 0 && ProjectionD[11] == 0;
    std::vector<double> TargetsD(3 * Count);
    for (double& T : TargetsD)
        T = In.Double();
    for (size_t i = 0; i < Count; ++i) {
        Singles[i] = pw_marker_place_d(ModelViewD, PD, &TargetsD[3 * i], &Frame);
        CheckMarker(Singles[i], Frame, PD, OrthographicD, "pw_marker_place_d");
    }
    Batch[Count] = Sentinel;
    Check(pw_marker_place_many_d(ModelViewD, PD, TargetsD.data(), Count, &Frame, Batch.data()) == Count,
          "pw_marker_place_many_d did not return its count");
    Check(fuzz::SameBits(Batch[Count], Sentinel), "pw_marker_place_many_d wrote past its count");
    for (size_t i = 0; i < Count; ++i)
        Check(fuzz::SameBits(Batch[i], Singles[i]), "pw_marker_place_many_d gave other bits than pw_marker_place_d");
    return 0;
}
