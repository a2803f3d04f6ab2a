// Views whose directions are tiny, built from normal floats: eye-space parts
// near FLT_MIN, an angle or a distance below FLT_MIN, a direction within
// 2^-500 of an axis (the square of its slope subnormal in the library's
// double arithmetic), and one target with a subnormal part. The markers are
// those of a program that keeps subnormals; the library's tests check them
// as they are, and the test built with -ffast-math (which flushes subnormals
// to 0) checks what must stay the same there.
#pragma once

#include <pathwick/marker.h>

namespace marker_test {

struct TinyView {
    const char* Name;
    float ModelView[16];
    float Projection[16]; // when HasProjection
    float Target[3];
    pw_marker_frame Frame;
    pw_marker Expected;
    bool HasProjection;
    bool SubnormalInput; // flushed to 0 on input, so that the direction is lost
};

constexpr pw_marker_frame TinyFrame = {640, 480, 0, 0, 0, 0, PW_MARKER_RECTANGLE};

const TinyView TinyViews[] = {
    {"an angle below FLT_MIN",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {},
     {1e30F, -1e-15F, -1},
     TinyFrame,
     {PW_MARKER_OFF_SCREEN, 640, 240, 0x1p-149F, 0x1.93e594p+99F},
     false,
     false},
    {"eye-space x and y near FLT_MIN, on the top side",
     {2e-38F, 0, 0, 0, 0, 2e-38F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {},
     {2e-38F, 4e-38F, -1},
     TinyFrame,
     {PW_MARKER_OFF_SCREEN, 440, 0, -0x1.1b6e1ap+0F, 1},
     false,
     false},
    {"eye-space x and y near FLT_MIN, behind, on an ellipse with insets",
     {2e-38F, 0, 0, 0, 0, 2e-38F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {},
     {-6e-38F, 4e-38F, 1},
     {640, 480, 10, 20, 30, 40, PW_MARKER_ELLIPSE},
     {PW_MARKER_BEHIND, 0x1.7308d4p+6F, 0x1.54b08ep+6F, -0x1.46dc0ap+1F, 1},
     false,
     false},
    {"a distance below FLT_MIN",
     {0.125F, 0, 0, 0, 0, 0.125F, 0, 0, 0, 0, 0.125F, 0, 0, 0, 0, 1},
     {},
     {2e-38F, 4e-38F, -2e-38F},
     TinyFrame,
     {PW_MARKER_OFF_SCREEN, 440, 0, -0x1.1b6e1ap+0F, 0x1.0ab9dp-127F},
     false,
     false},
    {"behind, within 2^-500 of the x axis through the projection",
     {1, 0, 0, 0, 0, 2e-38F, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {1e38F, 0, 0, 0, 0, 1.2e-38F, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0},
     {1e38F, -1e-6F, 1},
     TinyFrame,
     {PW_MARKER_BEHIND, 640, 240, 0, 0x1.2ced32p+126F},
     true,
     false},
    {"a subnormal x and no y",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     {},
     {1e-40F, 0, -1},
     TinyFrame,
     {PW_MARKER_OFF_SCREEN, 640, 240, 0, 1},
     false,
     true},
};

} // namespace marker_test
