// The marker vertex from a model-view matrix and a target, without OpenGL.
#include "overlay/square_edge.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const float Target[3] = {-1, 4, 2};

// Column-major translation by (x, y, z).
struct Matrix16 {
    float M[16];
};
Matrix16 Translation(float X, float Y, float Z) { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, X, Y, Z, 1}}; }

struct VertexCase {
    const char* Name;
    Matrix16 Matrix;
    float X, Y; // centred overlay frame, y down
};

TEST(TargetMarkerVertex, Table)
{
    const float Edge = 250 / 1.1F;
    const VertexCase Cases[] = {
        // The starting camera at (0, 0, 60): target up and a little left.
        {"initial camera", Translation(0, 0, -60), -56.818F, -227.273F},
        {"straight right", Translation(6, -4, -10), Edge, 0},
        {"straight below", Translation(1, -7, -10), 0, Edge},
        {"straight left", Translation(-3, -4, -10), -Edge, 0},
        {"straight above", Translation(1, 0, -10), 0, -Edge},
        {"diagonal up right", Translation(4, -1, -10), Edge, -Edge},
        // Turned half round about y, the target is behind: still drawn, on its side.
        {"behind the camera", {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 60, 1}}, 56.818F, -227.273F},
        // Only the direction counts, not the distance.
        {"far away", Translation(0, 0, -6000), -56.818F, -227.273F},
    };
    for (const VertexCase& Case : Cases) {
        const std::optional<Point2> Vertex = TargetMarkerVertex(Case.Matrix.M, Target);
        ASSERT_TRUE(Vertex.has_value()) << Case.Name;
        EXPECT_NEAR((*Vertex)[0], Case.X, 2e-3F) << Case.Name;
        EXPECT_NEAR((*Vertex)[1], Case.Y, 2e-3F) << Case.Name;
    }
}

TEST(TargetMarkerVertex, NoMarkerWithoutADirection)
{
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    const Matrix16 Cases[] = {
        Translation(1, -4, -7), // target on the line of sight
        Translation(NaN, 0, 0),
        Translation(Inf, 0, 0),
    };
    for (const Matrix16& Case : Cases)
        EXPECT_FALSE(TargetMarkerVertex(Case.M, Target).has_value()) << "x " << Case.M[12] << " y " << Case.M[13];
}

} // namespace
