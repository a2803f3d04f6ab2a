// glutSolidCube, which Emscripten's GLUT does not provide: the same cube as
// freeglut's, centred on the origin, six faces with their outward normals,
// every vertex given its face's normal.
#include <GL/glut.h>

void glutSolidCube(GLdouble Size)
{
    const float H = static_cast<float>(Size / 2);
    // Per face: the normal, then four corners counter-clockwise seen from outside.
    static const float Faces[6][5][3] = {
        {{1, 0, 0}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},
        {{-1, 0, 0}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
        {{0, 1, 0}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{0, -1, 0}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{0, 0, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{0, 0, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
    };
    glBegin(GL_QUADS);
    for (const auto& Face : Faces)
        for (int Corner = 1; Corner <= 4; ++Corner) {
            glNormal3fv(Face[0]);
            glVertex3f(Face[Corner][0] * H, Face[Corner][1] * H, Face[Corner][2] * H);
        }
    glEnd();
}
