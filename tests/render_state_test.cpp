// The frame's contract with OpenGL, checked in-process in a GLUT window on a
// virtual X server of the test's own: the matrix mode and both matrix stacks
// are as they were after a frame, and no window size puts a NaN in the projection.
#include "app/scene_state.h"
#include "harness/xharness.h"
#include "viewer/frame.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

struct GlMatrix {
    float M[16];
    bool operator==(const GlMatrix& Other) const { return std::equal(M, M + 16, Other.M); }
};

GlMatrix Current(GLenum Which)
{
    GlMatrix Out;
    glGetFloatv(Which, Out.M);
    return Out;
}

GLint Integer(GLenum Which)
{
    GLint Value = 0;
    glGetIntegerv(Which, &Value);
    return Value;
}

bool Finite(const GlMatrix& Matrix)
{
    for (float Element : Matrix.M)
        if (!std::isfinite(Element))
            return false;
    return true;
}

class RenderState : public ::testing::Test {
protected:
    void SetUp() override
    {
        CameraX = 0, CameraY = 0, CameraZ = 60, CameraPitch = 0, CameraYaw = 0;
        ResizeView(500, 500);
    }
};

// Camera states worth a frame: the start, turned and pitched, the target
// behind, and the target dead ahead (no marker is drawn then).
struct CameraCase {
    const char* Name;
    float X, Y, Z, Pitch, Yaw;
};

TEST_F(RenderState, FrameLeavesMatricesAndModeAsFound)
{
    const CameraCase Cases[] = {
        {"start", 0, 0, 60, 0, 0},           {"turned and pitched", 3, -2, 40, 25, -70},
        {"target behind", 0, 0, 60, 0, 180}, {"target on the line of sight", -1, 4, 30, 0, 0},
        {"exact diagonal", 2, 7, 30, 0, 0},
    };
    for (const CameraCase& Case : Cases) {
        CameraX = Case.X, CameraY = Case.Y, CameraZ = Case.Z, CameraPitch = Case.Pitch, CameraYaw = Case.Yaw;
        const GlMatrix Projection = Current(GL_PROJECTION_MATRIX);
        RenderFrame();
        EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW) << Case.Name;
        EXPECT_TRUE(Current(GL_PROJECTION_MATRIX) == Projection) << Case.Name;
        EXPECT_EQ(Integer(GL_MODELVIEW_STACK_DEPTH), 1) << Case.Name;
        EXPECT_EQ(Integer(GL_PROJECTION_STACK_DEPTH), 1) << Case.Name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << Case.Name;
    }
}

TEST_F(RenderState, EveryWindowSizeGivesAFiniteProjection)
{
    const int Sizes[][2] = {{1, 1}, {500, 0}, {0, 0}, {4000, 100}, {100, 4000}, {500, 500}};
    for (const auto& Size : Sizes) {
        ResizeView(Size[0], Size[1]);
        EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW) << Size[0] << " by " << Size[1];
        EXPECT_TRUE(Finite(Current(GL_PROJECTION_MATRIX))) << Size[0] << " by " << Size[1];
        RenderFrame();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << Size[0] << " by " << Size[1];
    }
}

TEST_F(RenderState, ZeroHeightProjectsAsOnePixelHigh)
{
    ResizeView(640, 1);
    const GlMatrix OnePixel = Current(GL_PROJECTION_MATRIX);
    ResizeView(640, 0);
    EXPECT_TRUE(Current(GL_PROJECTION_MATRIX) == OnePixel);
}

TEST_F(RenderState, VerticalFieldIsSixtyDegreesAtAnyAspect)
{
    const int Sizes[][2] = {{500, 500}, {800, 400}, {300, 600}};
    for (const auto& Size : Sizes) {
        ResizeView(Size[0], Size[1]);
        const GlMatrix P = Current(GL_PROJECTION_MATRIX);
        const double Focal = 1 / std::tan(3.14159265358979 / 6);
        EXPECT_NEAR(P.M[5], Focal, 1e-5);
        EXPECT_NEAR(P.M[0], Focal * Size[1] / Size[0], 1e-5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A display of our own, so the test neither needs nor disturbs the user's.
    XServer Server = StartXServer();
    if (Server.Display.empty()) {
        std::fprintf(stderr, "render_state_tests: could not start Xvfb\n");
        return 1;
    }
    setenv("DISPLAY", Server.Display.c_str(), 1);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(500, 500);
    glutCreateWindow("render state");
    std::printf("GL_RENDERER: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Xvfb dies with this process; stopping it first would break GLUT's connection.
    return RUN_ALL_TESTS();
}
