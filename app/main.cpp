// pathwick: a lit target cube in empty space, a keyboard-flown camera, and a
// marker on the window's border pointing the way to the target.
// Keys: q/z pitch, d/a yaw, w/s forward/back, Escape quits.
#include "viewer/frame.h"
#include "viewer/keys.h"

#include <GL/freeglut.h>

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(500, 500);
    glutInitWindowPosition(100, 100);
    glutCreateWindow("A Pathwick OpenGL Window");
    glutDisplayFunc(RenderFrame);
    glutIdleFunc(RenderFrame);
    glutReshapeFunc(ResizeView);
    glutKeyboardFunc(HandleKey);
    glutMainLoop();
    return 0;
}
