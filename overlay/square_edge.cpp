// The overlay's border point and marker vertex, both placed by the marker
// library on a frame of the overlay's own.
#include "overlay/square_edge.h"

#include <cmath>

namespace {
constexpr float Size = static_cast<float>(OverlaySize);
constexpr float Centre = static_cast<float>(OverlayCentre);
// A model-view that leaves a target where it is: the target is the direction.
constexpr float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The square the marker is drawn on: the overlay less a pull-in on each side.
constexpr float PullIn = static_cast<float>(OverlayCentre - OverlayCentre / MarkerPullIn);
constexpr pw_marker_frame MarkerFrame = {Size, Size, PullIn, PullIn, PullIn, PullIn, PW_MARKER_RECTANGLE};
constexpr pw_marker_frame SquareFrame = {Size, Size, 0, 0, 0, 0, PW_MARKER_RECTANGLE};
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
        return {Centre, Centre};
    const float Cos = static_cast<float>(std::cos(static_cast<double>(A)));
    const float Sin = static_cast<float>(std::sin(static_cast<double>(A)));
    // Without a projection the library's direction is (x, -y): the first
    // component follows the cosine, the second, y down, the sine.
    const float Direction[3] = {Cos, -Sin, -1};
    const pw_marker Edge = pw_marker_place(Identity, nullptr, Direction, &SquareFrame);
    return {Edge.x, Edge.y};
}

pw_marker OverlayMarker(const float Matrix[16], const float Target[3])
{
    return pw_marker_place(Matrix, nullptr, Target, &MarkerFrame);
}

std::optional<Point2> TargetMarkerVertex(const float Matrix[16], const float Target[3])
{
    const pw_marker Marker = OverlayMarker(Matrix, Target);
    if (Marker.state == PW_MARKER_NONE)
        return std::nullopt;
    return Point2{Marker.x - Centre, Marker.y - Centre};
}
