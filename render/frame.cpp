// Frame rendering: camera transform, lighting, the target cube, the marker;
// and the perspective projection kept in step with the window.
#include "render/frame.h"

#include "render/target_marker.h"
#include "scene/scene_state.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace {

// Pitch about the camera's own horizontal axis after yaw about the world's vertical.
void ApplyCamera()
{
    glRotatef(CameraPitch, 1, 0, 0);
    glRotatef(CameraYaw, 0, 1, 0);
    glTranslated(-static_cast<double>(CameraX), -static_cast<double>(CameraY), -static_cast<double>(CameraZ));
}

// Light 0 and the material keep OpenGL's defaults.
void EnableSceneState()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glShadeModel(GL_SMOOTH);
}

void DrawTargetCube()
{
    glPushMatrix();
    glTranslatef(TargetWorldPosition[0], TargetWorldPosition[1], TargetWorldPosition[2]);
    glutSolidCube(2.0);
    glPopMatrix();
}

} // namespace

void RenderFrame()
{
    glClearColor(0.4F, 0.4F, 0.4F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    ApplyCamera();
    EnableSceneState();
    DrawTargetCube();
    DrawTargetMarker();
    glutSwapBuffers();
}

void ResizeView(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window can be 0 pixels tall; treat that as 1 so the aspect stays finite.
    const double Aspect = static_cast<double>(width) / (height > 0 ? height : 1);
    gluPerspective(60.0, Aspect, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}
