// pathwick: a lit target cube in empty space, a keyboard-flown camera, and a
// marker on the window's border pointing the way to the target.
// Keys: q/z pitch, d/a yaw, w/s forward/back, Escape quits.
#include "app/geometry.h"
#include "render/frame.h"
#include "scene/keys.h"

#include <GL/freeglut.h>

int main(int argc, char** argv)
{
    // Set before glutInit, so that a -geometry given by the user wins.
    const WindowPlacement Window = {500, 500, 100, 100};
    glutInitWindowSize(Window.Width, Window.Height);
    glutInitWindowPosition(Window.X, Window.Y);
    CompleteGeometryArgument(argc, argv, Window);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("A Pathwick OpenGL Window");
    glutDisplayFunc(RenderFrame);
    glutIdleFunc(RenderFrame);
    glutReshapeFunc(ResizeView);
    glutKeyboardFunc(HandleKey);
    glutMainLoop();
    return 0;
}
