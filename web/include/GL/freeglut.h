// The web build's <GL/freeglut.h>: Emscripten ships freeglut's standard API
// as <GL/glut.h> and implements most of it in JavaScript.
#pragma once

#include <GL/glut.h>
#include <emscripten.h>

// A browser shows a frame only at the display's refresh, so the page draws
// once per refresh (requestAnimationFrame, which also rests while the tab is
// hidden) instead of GLUT's idle timer, which would draw some 200 frames a
// second that are never seen. The callback is the viewer's own, unchanged.
#define glutIdleFunc(Callback) emscripten_set_main_loop(Callback, 0, 0)
