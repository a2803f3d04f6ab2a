// An independent model of the marker's placement for the tests, in long
// double and written from the geometry (the ray's parameter at the nearest
// side, the ellipse's quadratic), not from the library's code.
#pragma once

#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace marker_test {

struct Expected {
    pw_marker_state State;
    double X, Y, Angle, Distance;
    double Dx, Dy; // the direction the border point lies in
};

template <typename Number> bool Finite(const Number* Values, int Count)
{
    return std::all_of(Values, Values + Count, [](Number V) { return std::isfinite(V); });
}

// The model for float or double input alike: the library's float calls are
// its double ones on widened input, so one model serves both.
template <typename Number>
Expected Model(const Number* ModelView, const Number* Projection, const Number* Target, const pw_marker_frame& Frame)
{
    const Expected None{PW_MARKER_NONE, 0, 0, 0, 0, 0, 0};
    if (!Finite(ModelView, 16) || (Projection && !Finite(Projection, 16)) || !Finite(Target, 3))
        return None;
    if (!(Frame.width > 0 && Frame.width <= FLT_MAX && Frame.height > 0 && Frame.height <= FLT_MAX))
        return None;
    if (ShapeCode(Frame) != PW_MARKER_RECTANGLE && ShapeCode(Frame) != PW_MARKER_ELLIPSE)
        return None;
    // w the same for every point: nothing is mirrored, and a w <= 0 shows nothing.
    const bool Orthographic = Projection && Projection[3] == 0 && Projection[7] == 0 && Projection[11] == 0;
    if (Orthographic && !(Projection[15] > 0))
        return None;
    long double Eye[4] = {0, 0, 0, 1};
    for (int Row = 0; Row < 3; ++Row)
        Eye[Row] = (long double)ModelView[12 + Row] + (long double)ModelView[Row] * Target[0] +
            (long double)ModelView[4 + Row] * Target[1] + (long double)ModelView[8 + Row] * Target[2];
    const InnerArea A = AreaOf(Frame);
    const long double Cx = A.CentreX, Cy = A.CentreY;
    const bool InFront = Orthographic || Eye[2] < 0;
    Expected E{InFront ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND, 0, 0, 0, 0, 0, 0};
    E.Distance = std::min<double>(std::sqrt(Eye[0] * Eye[0] + Eye[1] * Eye[1] + Eye[2] * Eye[2]), FLT_MAX);

    long double Dx = Eye[0], Dy = -Eye[1];
    if (Projection) {
        long double Clip[4];
        for (int Row = 0; Row < 4; ++Row) {
            Clip[Row] = 0;
            for (int Column = 0; Column < 4; ++Column)
                Clip[Row] += (long double)Projection[4 * Column + Row] * Eye[Column];
        }
        if (InFront && Clip[3] > 0) {
            const long double Px = (Clip[0] / Clip[3] + 1) * Frame.width / 2;
            const long double Py = (1 - Clip[1] / Clip[3]) * Frame.height / 2;
            Dx = Px - Cx, Dy = Py - Cy;
            const bool Within = A.Ellipse
                ? (Dx / A.HalfWidth) * (Dx / A.HalfWidth) + (Dy / A.HalfHeight) * (Dy / A.HalfHeight) <= 1
                : Px >= A.Left && Px <= A.Right && Py >= A.Top && Py <= A.Bottom;
            if (Within) {
                E.State = PW_MARKER_ON_SCREEN;
                E.X = Px, E.Y = Py, E.Angle = std::atan2(Dy, Dx), E.Dx = Dx, E.Dy = Dy;
                return E;
            }
        } else {
            Dx = ((long double)Projection[0] * Eye[0] + (long double)Projection[4] * Eye[1]) * Frame.width / 2;
            Dy = -((long double)Projection[1] * Eye[0] + (long double)Projection[5] * Eye[1]) * Frame.height / 2;
        }
    }
    if (Dx == 0 && Dy == 0)
        return None;
    // Stored by a power of two nearer 1, so that a direction past the double range survives.
    int Exponent;
    std::frexp(std::max(std::fabs(Dx), std::fabs(Dy)), &Exponent);
    E.Dx = std::ldexp(Dx, -Exponent), E.Dy = std::ldexp(Dy, -Exponent), E.Angle = std::atan2(Dy, Dx);
    long double T;
    if (A.Ellipse) {
        T = 1 / std::sqrt((Dx / A.HalfWidth) * (Dx / A.HalfWidth) + (Dy / A.HalfHeight) * (Dy / A.HalfHeight));
    } else {
        // The ray's parameter where it first meets a side; a zero-size axis stops it at once.
        const long double ToSideX = Dx != 0 ? A.HalfWidth / std::fabs(Dx) : INFINITY;
        const long double ToSideY = Dy != 0 ? A.HalfHeight / std::fabs(Dy) : INFINITY;
        T = std::min(ToSideX, ToSideY);
    }
    E.X = Cx + Dx * T, E.Y = Cy + Dy * T;
    return E;
}

} // namespace marker_test
