// The border point of the overlay square and the side classification behind it.
#include "overlay/square_edge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct SideCase {
    double X, Y;
    SquareSide Expected;
};

TEST(ClassifySquareSide, Table)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const SideCase Cases[] = {
        {250, 250, Inside}, {0, 500, Inside},  {500, 0, Inside},    {-1, 250, LowX},   {501, 250, HighX},
        {250, -1, LowY},    {250, 501, HighY}, {-1, -1, LowY},      {501, 600, HighY}, {-1, 501, HighY},
        {NaN, NaN, Inside}, {NaN, -1, LowY},   {-1e300, NaN, LowX},
    };
    for (const SideCase& Case : Cases)
        EXPECT_EQ(ClassifySquareSide(Case.X, Case.Y), Case.Expected) << "at (" << Case.X << ", " << Case.Y << ")";
}

struct EdgeCase {
    double Angle;
    float First, Second;
    float Tolerance;
};

TEST(SquareEdgePoint, Table)
{
    const double Pi = 3.14159265358979323846;
    const float Rounding = 1e-4F; // cos of the float nearest pi/2 is about -4e-8
    const EdgeCase Cases[] = {
        {0, 500, 250, 0},
        {Pi / 2, 250, 500, Rounding},
        {-Pi / 2, 250, 0, Rounding},
        {Pi, 0, 250, Rounding},
        {-Pi, 0, 250, Rounding},
        {0.5, 500, 386.5756F, 1e-3F},
        {-2.0, 135.5856F, 0, 1e-3F},
        // Exact diagonals: the corner the ray points at.
        {Pi / 4, 500, 500, 0},
        {3 * Pi / 4, 0, 500, 0},
        {-Pi / 4, 500, 0, 0},
        {-3 * Pi / 4, 0, 0, 0},
        // Far outside one turn: still on the border, on the side of the rounded angle.
        {2 * Pi * 1000 + 0.5, 500, 386.5756F, 0.5F},
        // No direction at all: the centre.
        {std::numeric_limits<double>::quiet_NaN(), 250, 250, 0},
        {std::numeric_limits<double>::infinity(), 250, 250, 0},
        {-std::numeric_limits<double>::infinity(), 250, 250, 0},
    };
    for (const EdgeCase& Case : Cases) {
        const Point2 P = SquareEdgePoint(Case.Angle);
        EXPECT_NEAR(P[0], Case.First, Case.Tolerance) << "angle " << Case.Angle;
        EXPECT_NEAR(P[1], Case.Second, Case.Tolerance) << "angle " << Case.Angle;
    }
}

TEST(SquareEdgePoint, FirstComponentOfQuarterTurnIsJustBelowCentre)
{
    // The float nearest pi/2 lies just past it, so its cosine is a hair negative.
    EXPECT_LT(SquareEdgePoint(3.14159265358979323846 / 2)[0], 250.0F);
}

TEST(SquareEdgePoint, NeighboursOfADiagonalLeaveByTheAdjacentSides)
{
    const float Diagonal = static_cast<float>(3.14159265358979323846 / 4);
    const Point2 Below = SquareEdgePoint(std::nextafter(Diagonal, 0.0F));
    const Point2 Above = SquareEdgePoint(std::nextafter(Diagonal, 1.0F));
    EXPECT_EQ(Below[0], 500.0F);
    EXPECT_LT(Below[1], 500.0F);
    EXPECT_LT(Above[0], 500.0F);
    EXPECT_EQ(Above[1], 500.0F);
}

} // namespace
