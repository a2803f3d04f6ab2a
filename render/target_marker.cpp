// The target marker overlay: reads the camera transform back from OpenGL and
// draws the point under a temporary orthographic projection of the overlay.
#include "render/target_marker.h"

#include "overlay/square_edge.h"
#include "scene/scene_state.h"

#include <GL/gl.h>

void DrawTargetMarker()
{
    float Matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, Matrix);
    const std::optional<Point2> Vertex = TargetMarkerVertex(Matrix, TargetWorldPosition);
    if (!Vertex)
        return;

    // Overlay units over the whole viewport, y down, origin at the centre.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, OverlaySize, OverlaySize, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(static_cast<float>(OverlayCentre), static_cast<float>(OverlayCentre), 0);

    // Lighting stays on, so the default material, not this colour, shades the point.
    glColor3f(1, 1, 1);
    glPointSize(10);
    glBegin(GL_POINTS);
    glVertex2f((*Vertex)[0], (*Vertex)[1]);
    glEnd();

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
