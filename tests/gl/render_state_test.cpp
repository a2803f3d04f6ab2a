// The frame's contract with OpenGL, checked in-process in a GLUT window on a
// virtual X server of the test's own: the matrix mode and both matrix stacks
// are as they were after a frame, and no window size puts a NaN in the projection.
#include "render/frame.h"
#include "scene/scene_state.h"
#include "tests/oracle.h"
#include "xdriver/display.h"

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

// The camera transform left current by a frame, against one built from the
// oracle's geometry: column j is where the eye sees world axis j (minus the
// origin's image), column 3 where it sees the origin. Swapping the two turns,
// or a sign in either, shows here as an error of order one.
TEST_F(RenderState, ModelViewIsTheCameraSeenFromGeometry)
{
    const float Pitches[] = {0, 1, -25, 95, 200, -340, 360};
    const float Yaws[] = {0, 7, -60, 135, 190, -300};
    const float Positions[][3] = {{0, 0, 60}, {3.5F, -2, -17}, {-40, 12.25F, 5}};
    for (const auto& Position : Positions)
        for (float Pitch : Pitches)
            for (float Yaw : Yaws) {
                oracle::Camera Camera;
                Camera.X = Position[0], Camera.Y = Position[1], Camera.Z = Position[2];
                Camera.Pitch = Pitch, Camera.Yaw = Yaw;
                CameraX = Camera.X, CameraY = Camera.Y, CameraZ = Camera.Z;
                CameraPitch = Camera.Pitch, CameraYaw = Camera.Yaw;
                RenderFrame();
                const GlMatrix Actual = Current(GL_MODELVIEW_MATRIX);

                const oracle::Vec3 Origin = oracle::ToEye(Camera, {0, 0, 0});
                const double Reach = std::fabs(Camera.X) + std::fabs(Camera.Y) + std::fabs(Camera.Z);
                for (int Column = 0; Column < 4; ++Column) {
                    oracle::Vec3 Image = Origin;
                    if (Column < 3) {
                        oracle::Vec3 Axis = {0, 0, 0};
                        Axis[Column] = 1;
                        const oracle::Vec3 Moved = oracle::ToEye(Camera, Axis);
                        for (int Row = 0; Row < 3; ++Row)
                            Image[Row] = Moved[Row] - Origin[Row];
                    }
                    // GL turns in single precision: about 1e-6 in each rotation
                    // entry from the float sine and cosine of an angle up to a full
                    // turn, and that error times the camera's distance from the
                    // origin in the translation column.
                    const double Tolerance = Column < 3 ? 1e-5 : 1e-5 * (1 + Reach);
                    for (int Row = 0; Row < 4; ++Row) {
                        const double Expected = Row < 3 ? Image[Row] : (Column == 3 ? 1 : 0);
                        EXPECT_NEAR(Actual.M[4 * Column + Row], Expected, Tolerance)
                            << "row " << Row << ", column " << Column << " at pitch " << Pitch << ", yaw " << Yaw
                            << ", position (" << Camera.X << ", " << Camera.Y << ", " << Camera.Z << ")";
                    }
                }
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
