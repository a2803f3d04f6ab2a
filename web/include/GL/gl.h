// The web build's <GL/gl.h>: Emscripten's own, followed by the substitutes
// for what its GL emulation lacks, so that every GL user gets them.
#pragma once

#include_next <GL/gl.h>

#include "web/gl_substitutes.h"
