// The web build's <GL/freeglut.h>: Emscripten ships freeglut's standard API
// as <GL/glut.h> and implements most of it in JavaScript.
#pragma once

#include <GL/glut.h>
