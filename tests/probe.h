// Reading a picture back the way the window tests judge it: where the marker's
// 10 by 10 block is, and the box around everything else that is not
// background. The shades are the tests' own literals, apart from the viewer's.
#pragma once

#include "tests/oracle.h"
#include "xdriver/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

// How GoogleTest shows a pixel in a failure message.
inline void PrintTo(const Rgb& C, std::ostream* Out)
{
    *Out << "(" << int(C.R) << ", " << int(C.G) << ", " << int(C.B) << ")";
}

namespace probe {

const Rgb Background = {102, 102, 102};
// Lighting stays on for the marker: the default material lit head-on.
const Rgb MarkerShade = {214, 214, 214};

inline bool Near(const Rgb& A, const Rgb& B, int Tolerance = 3)
{
    return std::abs(A.R - B.R) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.B - B.B) <= Tolerance;
}

// A located marker: centre of the block and its pixel count.
struct Found {
    bool Present = false;
    double X = 0, Y = 0;
    int Count = 0, Width = 0, Height = 0;
};

// Looks for the marker in the band around the square it lives on (half-side
// 250 / 1.1 of the 500-unit overlay, stretched to the window), where the cube
// does not reach in these tests: pixels within `Tolerance` levels of its shade.
inline Found LocateMarker(const Image& Picture, int Tolerance = 0)
{
    const double HalfX = Picture.Width * (0.5 / 1.1), HalfY = Picture.Height * (0.5 / 1.1), Band = 8;
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
    for (int Y = 0; Y < Picture.Height; ++Y)
        for (int X = 0; X < Picture.Width; ++X) {
            // Within `Band` pixels of the rectangle's outline, inside or out.
            const double Dx = std::fabs(X + 0.5 - Picture.Width / 2.0), Dy = std::fabs(Y + 0.5 - Picture.Height / 2.0);
            const bool InOuter = Dx <= HalfX + Band && Dy <= HalfY + Band;
            const bool InInner = Dx < HalfX - Band && Dy < HalfY - Band;
            if (!InOuter || InInner || !Near(Picture.At(X, Y), MarkerShade, Tolerance))
                continue;
            Left = std::min(Left, X), Right = std::max(Right, X), Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
            ++Count;
        }
    Found F;
    if (Count == 0)
        return F;
    F.Present = true;
    F.X = (Left + Right + 1) / 2.0;
    F.Y = (Top + Bottom + 1) / 2.0;
    F.Count = Count;
    F.Width = Right - Left + 1;
    F.Height = Bottom - Top + 1;
    return F;
}

// The box around every pixel that is not background, leaving out the marker's block.
inline bool DrawnBox(const Image& Picture, const Found& Marker, oracle::Box& Out)
{
    Out = {1e9, 1e9, -1e9, -1e9};
    bool Any = false;
    for (int Y = 0; Y < Picture.Height; ++Y)
        for (int X = 0; X < Picture.Width; ++X) {
            if (Marker.Present && std::fabs(X + 0.5 - Marker.X) < 6 && std::fabs(Y + 0.5 - Marker.Y) < 6)
                continue;
            if (Picture.At(X, Y) == Background)
                continue;
            Any = true;
            Out = {std::min(Out.Left, double(X)), std::min(Out.Top, double(Y)), std::max(Out.Right, X + 1.0),
                   std::max(Out.Bottom, Y + 1.0)};
        }
    return Any;
}

inline std::string Describe(const Found& F)
{
    std::ostringstream Text;
    if (!F.Present)
        return "no marker";
    Text << "marker at (" << F.X << ", " << F.Y << "), " << F.Width << " by " << F.Height << ", " << F.Count
         << " pixels";
    return Text.str();
}

inline std::string Describe(const oracle::Box& B)
{
    std::ostringstream Text;
    Text << "[" << B.Left << ", " << B.Top << "] to [" << B.Right << ", " << B.Bottom << "]";
    return Text.str();
}

} // namespace probe
