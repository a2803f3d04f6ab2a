// Border point of the overlay square and the marker arithmetic built on it.
#include "marker/square_edge.h"

#include <cmath>

namespace {
constexpr double CentreX = OverlayCentre;
constexpr double CentreY = OverlayCentre;
constexpr double HalfWidth = OverlaySize / 2;
constexpr double HalfHeight = OverlaySize / 2;
constexpr double Size = OverlaySize;
} // namespace

SquareSide ClassifySquareSide(double x, double y)
{
    SquareSide Side = Inside;
    if (x < 0)
        Side = LowX;
    else if (x > Size)
        Side = HighX;
    if (y < 0)
        Side = LowY;
    else if (y > Size)
        Side = HighY;
    return Side;
}

Point2 SquareEdgePoint(double angle)
{
    const float A = static_cast<float>(angle);
    if (!std::isfinite(A))
        return {static_cast<float>(CentreX), static_cast<float>(CentreY)};
    const double Cos = static_cast<float>(std::cos(static_cast<double>(A)));
    const double Sin = static_cast<float>(std::sin(static_cast<double>(A)));

    // A circle through the four corners lies outside the square on every other
    // direction, so the side it crosses is the side the ray leaves by.
    const double Radius = std::sqrt(HalfWidth * HalfWidth + HalfHeight * HalfHeight);
    const double Px = Cos * Radius + CentreX;
    const double Py = Sin * Radius + CentreY;
    const double Dx = Px - CentreX;
    const double Dy = Py - CentreY;

    double First = 0;
    double Second = 0;
    switch (ClassifySquareSide(Px, Py)) {
    case LowX:
        First = CentreX - HalfWidth;
        Second = CentreY - (Dy / Dx) * HalfWidth;
        break;
    case HighX:
        First = CentreX + HalfWidth;
        Second = CentreY + (Dy / Dx) * HalfWidth;
        break;
    case LowY:
        First = CentreX - (Dx / Dy) * HalfHeight;
        Second = CentreY - HalfHeight;
        break;
    case HighY:
        First = CentreX + (Dx / Dy) * HalfHeight;
        Second = CentreY + HalfHeight;
        break;
    case Inside:
        // Only the float angles nearest the diagonals land here, a hair short
        // of a corner: the ray points at that corner.
        First = Cos < 0 ? 0 : Size;
        Second = Sin < 0 ? 0 : Size;
        break;
    }
    return {static_cast<float>(First), static_cast<float>(Second)};
}

std::array<float, 3> EyePosition(const float Matrix[16], const float Point[3])
{
    std::array<float, 3> Eye;
    for (int i = 0; i < 3; ++i)
        Eye[i] = static_cast<float>(
            static_cast<double>(Point[0]) * Matrix[i] + static_cast<double>(Point[1]) * Matrix[4 + i] +
            static_cast<double>(Point[2]) * Matrix[8 + i] + static_cast<double>(Matrix[12 + i]) * 1.0);
    return Eye;
}

std::optional<Point2> TargetMarkerVertex(const float Matrix[16], const float Target[3])
{
    // Only the eye-space x and y make the direction; depth plays no part.
    const std::array<float, 3> TargetPosition = EyePosition(Matrix, Target);
    const float SumOfSquares = TargetPosition[0] * TargetPosition[0] + TargetPosition[1] * TargetPosition[1];
    const float Length = static_cast<float>(std::sqrt(static_cast<double>(SumOfSquares)));
    // Zero on the line of sight (no direction), NaN or infinite if the matrix is.
    if (!(Length > 0) || !std::isfinite(Length))
        return std::nullopt;
    const float NTargetPosition[2] = {TargetPosition[0] / Length, TargetPosition[1] / Length};

    // Measured from up towards the right, so the edge point's first component
    // follows eye-space y and its second eye-space x.
    const float Angle = static_cast<float>(
        std::atan2(static_cast<double>(NTargetPosition[0]), static_cast<double>(NTargetPosition[1])));
    const Point2 Edge = SquareEdgePoint(Angle);
    return Point2{static_cast<float>((static_cast<double>(Edge[1]) - CentreX) / MarkerPullIn),
                  static_cast<float>((CentreY - static_cast<double>(Edge[0])) / MarkerPullIn)};
}
