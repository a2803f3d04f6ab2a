// What the web build puts in place of the few fixed-function pieces that
// Emscripten's GL emulation lacks or does differently. Included at the end of
// the web build's <GL/gl.h>, so the frame and marker code stay as they are.
#pragma once

// Emscripten's immediate mode keeps no current normal from before a glBegin,
// so a vertex given none inside the pair is lit as if it had no normal at all.
// The marker's point (the only 2-D vertex) gets the normal the desktop has
// current there: OpenGL's default (0, 0, 1), which freeglut's vertex-array
// cube leaves alone. The emulation packs each vertex's parts in the order
// they are called; with a lone vertex it reads the normal right only when
// the normal follows the position. A function-like macro does not expand
// inside itself, so this calls the real glVertex2f.
#define glVertex2f(X, Y) (glVertex2f(X, Y), glNormal3f(0, 0, 1))
