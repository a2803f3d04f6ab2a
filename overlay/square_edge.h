// The viewer's overlay on the marker library: the border point of the 500 by
// 500 square in a given direction, and the marker vertex for a model-view
// matrix and a target. Pure math, so tests and benchmarks link it alone.
#pragma once

#include "pathwick/marker.h"

#include <array>
#include <optional>

// The overlay: OverlaySize units square over the whole viewport, y down, its
// centre at (OverlayCentre, OverlayCentre). The marker is drawn on the square's
// border pulled in towards the centre by MarkerPullIn.
constexpr double OverlaySize = 500;
constexpr double OverlayCentre = OverlaySize / 2;
constexpr double MarkerPullIn = 1.1;

// The frame the viewer's marker is placed on: the overlay, less a margin on
// each side that leaves the square of half-side 250 / 1.1.
constexpr float MarkerInset = static_cast<float>(OverlayCentre - OverlayCentre / MarkerPullIn);
constexpr pw_marker_frame OverlayMarkerFrame = {static_cast<float>(OverlaySize),
                                                static_cast<float>(OverlaySize),
                                                MarkerInset,
                                                MarkerInset,
                                                MarkerInset,
                                                MarkerInset,
                                                PW_MARKER_RECTANGLE};

// Which border of the square [0, 500] x [0, 500] a point lies beyond.
enum SquareSide { Inside = 0, LowX = 1, HighX = 2, LowY = 3, HighY = 4 };

// Two single-precision components, first then second.
using Point2 = std::array<float, 2>;

// Beyond which border (x, y) lies; the y test wins over the x test, bounds
// count as inside and a NaN passes no test.
SquareSide ClassifySquareSide(double x, double y);

// Where the ray from the centre (250, 250) at `angle` radians (first component
// growing with cos, second with sin, each rounded to float) meets the square's
// border; a corner when the two are equal. For a non-finite angle, the centre.
Point2 SquareEdgePoint(double angle);

// The viewer's marker in overlay units for the column-major model-view
// `Matrix` and the world-space `Target`: on the square of half-side 250 / 1.1,
// in the target's direction seen from the eye, with no projection.
pw_marker OverlayMarker(const float Matrix[16], const float Target[3]);

// OverlayMarker's point in the overlay's centred frame (up is negative y), the
// vertex the viewer draws. Empty when no direction exists: the target on the
// line of sight, or a value that is not finite.
std::optional<Point2> TargetMarkerVertex(const float Matrix[16], const float Target[3]);
