// What every marker on a frame must satisfy, whatever the view: finite
// outputs, and for a marker on the border, the border's exact coordinates
// (rectangle) or its equation (ellipse); and equality bit for bit. Shared by
// the library's tests.
#pragma once

#include <pathwick/marker.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace marker_test {

inline uint32_t Bits(float Value)
{
    uint32_t Out;
    std::memcpy(&Out, &Value, sizeof Out);
    return Out;
}

// The same frame, bit for bit.
inline bool SameFrame(const pw_marker_frame& A, const pw_marker_frame& B)
{
    return Bits(A.width) == Bits(B.width) && Bits(A.height) == Bits(B.height) &&
        Bits(A.inset_left) == Bits(B.inset_left) && Bits(A.inset_top) == Bits(B.inset_top) &&
        Bits(A.inset_right) == Bits(B.inset_right) && Bits(A.inset_bottom) == Bits(B.inset_bottom) &&
        A.shape == B.shape;
}

// Equal bit for bit, so that -0 differs from +0 and a NaN from everything.
inline bool SameBits(const pw_marker& A, const pw_marker& B)
{
    return A.state == B.state && Bits(A.x) == Bits(B.x) && Bits(A.y) == Bits(B.y) && Bits(A.angle) == Bits(B.angle) &&
        Bits(A.distance) == Bits(B.distance);
}

// The frame's shape as the int it is stored as, which may be no shape at all.
inline int ShapeCode(const pw_marker_frame& Frame)
{
    int Code;
    static_assert(sizeof Code == sizeof Frame.shape, "an enum is an int here");
    std::memcpy(&Code, &Frame.shape, sizeof Code);
    return Code;
}

// The inner area as the library's contract defines it, each side a float.
struct InnerArea {
    float Left, Top, Right, Bottom;
    double CentreX, CentreY;
    double HalfWidth, HalfHeight;    // exact, the ellipse's semi-axes
    float CornerWidth, CornerHeight; // rounded to float, for the rectangle's corner test
    bool Ellipse;
};

inline void InnerSpan(float Size, float Low, float High, float& From, float& To)
{
    const auto Usable = [](float Inset) { return std::isfinite(Inset) && Inset > 0 ? Inset : 0.0F; };
    const double A = Usable(Low), B = Usable(High);
    // Whether A + B exceeds the size exactly: their double sum and its
    // rounding error, from Knuth's two-sum.
    const double Sum = A + B, Error = (A - (Sum - (Sum - A))) + (B - (Sum - A));
    if (Sum > Size || (Sum == Size && Error > 0)) {
        From = To = static_cast<float>(A * (Size / (A + B)));
        return;
    }
    From = static_cast<float>(A);
    To = Size - static_cast<float>(B);
}

inline InnerArea AreaOf(const pw_marker_frame& Frame)
{
    InnerArea Area{};
    InnerSpan(Frame.width, Frame.inset_left, Frame.inset_right, Area.Left, Area.Right);
    InnerSpan(Frame.height, Frame.inset_top, Frame.inset_bottom, Area.Top, Area.Bottom);
    Area.CentreX = (double(Area.Left) + Area.Right) / 2;
    Area.CentreY = (double(Area.Top) + Area.Bottom) / 2;
    Area.HalfWidth = (double(Area.Right) - Area.Left) / 2;
    Area.HalfHeight = (double(Area.Bottom) - Area.Top) / 2;
    Area.CornerWidth = static_cast<float>(Area.HalfWidth);
    Area.CornerHeight = static_cast<float>(Area.HalfHeight);
    Area.Ellipse = ShapeCode(Frame) == PW_MARKER_ELLIPSE && Area.HalfWidth > 0 && Area.HalfHeight > 0;
    return Area;
}

// Whether M lies off the ray from the inner centre along (Dx, Dy) by more than
// a thousandth of a pixel and the rounding of its coordinates.
inline bool OffTheRay(const pw_marker& M, const InnerArea& A, double Dx, double Dy)
{
    const double Scale = std::fmax(std::fabs(Dx), std::fabs(Dy)); // so that no square overflows
    Dx /= Scale, Dy /= Scale;
    const double Length = std::sqrt(Dx * Dx + Dy * Dy);
    const double Ox = M.x - A.CentreX, Oy = M.y - A.CentreY;
    const double Across = std::fabs(Ox * Dy - Oy * Dx) / Length, Along = (Ox * Dx + Oy * Dy) / Length;
    const double Slack = 1e-3 + std::ldexp(std::fabs(M.x) + std::fabs(M.y), -22);
    return Across > Slack || Along < -Slack;
}

// Empty if `M` is sound for `Frame`, else what is wrong. The corner test takes
// the direction as the library rounds it: `Dx`, `Dy` scaled into [1, 2) by a
// power of two, then to float.
inline std::string BorderFault(const pw_marker& M, const pw_marker_frame& Frame, double Dx, double Dy)
{
    if (!std::isfinite(M.x) || !std::isfinite(M.y) || !std::isfinite(M.angle) || !std::isfinite(M.distance))
        return "an output is not finite";
    if (M.state != PW_MARKER_OFF_SCREEN && M.state != PW_MARKER_BEHIND)
        return "";
    const InnerArea A = AreaOf(Frame);
    if (M.x < A.Left || M.x > A.Right || M.y < A.Top || M.y > A.Bottom)
        return "outside the inner rectangle";
    if (A.Ellipse) {
        const double Ex = (M.x - A.CentreX) / A.HalfWidth, Ey = (M.y - A.CentreY) / A.HalfHeight;
        // Each coordinate is within half a float step of the curve.
        const double Slack = 2 *
                (std::fabs(Ex) * std::ldexp(std::fabs(M.x) + 1, -23) / A.HalfWidth +
                 std::fabs(Ey) * std::ldexp(std::fabs(M.y) + 1, -23) / A.HalfHeight) +
            1e-12;
        if (std::fabs(Ex * Ex + Ey * Ey - 1) > Slack) {
            char Text[96];
            std::snprintf(Text, sizeof Text, "%.3e (slack %.3e, Ex %.9f, Ey %.9f)", Ex * Ex + Ey * Ey - 1, Slack, Ex,
                          Ey);
            return "off the ellipse by " + std::string(Text) + " at (" + std::to_string(M.x) + ", " +
                std::to_string(M.y) + "), half sizes " + std::to_string(A.HalfWidth) + ", " +
                std::to_string(A.HalfHeight);
        }
        return OffTheRay(M, A, Dx, Dy) ? "off the ray from the inner centre" : "";
    }
    int Exponent;
    std::frexp(std::fmax(std::fabs(Dx), std::fabs(Dy)), &Exponent);
    const float Ux = static_cast<float>(std::ldexp(Dx, 1 - Exponent));
    const float Uy = static_cast<float>(std::ldexp(Dy, 1 - Exponent));
    const float SideX = Ux < 0 ? A.Left : A.Right, SideY = Uy < 0 ? A.Top : A.Bottom;
    if (std::fabs(double(Ux)) * A.CornerHeight == std::fabs(double(Uy)) * A.CornerWidth)
        return M.x == SideX && M.y == SideY ? "" : "not the corner the direction points at";
    const bool LeftOrRight = std::fabs(double(Ux)) * A.CornerHeight > std::fabs(double(Uy)) * A.CornerWidth;
    if (LeftOrRight ? M.x != SideX : M.y != SideY)
        return "not on the side the direction points at";
    return OffTheRay(M, A, Dx, Dy) ? "off the ray from the inner centre" : "";
}

} // namespace marker_test
