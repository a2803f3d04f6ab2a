// The X option -geometry, made whole before GLUT reads it.
#pragma once

// A window's size and position on the screen, in pixels.
struct WindowPlacement {
    int Width, Height, X, Y;
};

// freeglut parses "-geometry" itself, but a part left out (a size in
// "+10+20") comes out as whatever was in memory, often a zero size that X
// refuses. This rewrites each -geometry value in `argv` to a complete one in
// which every part that is missing or out of X's range is taken from
// `Defaults`; negative offsets keep their meaning. Everything else is untouched.
void CompleteGeometryArgument(int argc, char** argv, const WindowPlacement& Defaults);
