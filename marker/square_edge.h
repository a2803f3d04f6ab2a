// Pure geometry of the target marker, free of OpenGL so that it can be tested
// and timed alone: the border point of the 500 by 500 overlay square in a given
// direction, and the marker vertex for a model-view matrix and a target.
#pragma once

#include <array>
#include <optional>

// The overlay: OverlaySize units square over the whole viewport, y down, its
// centre at (OverlayCentre, OverlayCentre). The marker is drawn on the square's
// border pulled in towards the centre by MarkerPullIn.
constexpr double OverlaySize = 500;
constexpr double OverlayCentre = OverlaySize / 2;
constexpr double MarkerPullIn = 1.1;

// Which border of the square [0, 500] x [0, 500] a point lies beyond.
enum SquareSide { Inside = 0, LowX = 1, HighX = 2, LowY = 3, HighY = 4 };

// Two single-precision components, first then second.
using Point2 = std::array<float, 2>;

// Beyond which border (x, y) lies; the y test wins over the x test, bounds
// count as inside and a NaN passes no test.
SquareSide ClassifySquareSide(double x, double y);

// Where the ray from the centre (250, 250) at `angle` radians (first component
// growing with cos, second with sin) meets the square's border. On an exact
// diagonal it is the corner the ray points at; for a non-finite angle, the centre.
Point2 SquareEdgePoint(double angle);

// `Point`, with w = 1, carried into eye space by the column-major model-view
// `Matrix`: x right, y up, z out of the screen (negative in front of the eye).
std::array<float, 3> EyePosition(const float Matrix[16], const float Point[3]);

// The marker's vertex in the overlay's centred frame for the column-major
// model-view `Matrix` and the world-space `Target`: on the border of the square
// of half-side 250 / 1.1, in the target's direction seen from the eye (up is
// negative y). Empty when no direction exists: the target on the line of sight,
// or a value that is not finite along the way.
std::optional<Point2> TargetMarkerVertex(const float Matrix[16], const float Target[3]);
