// The marker library's header in C++17 (built with -Wpedantic, and -Werror in
// CI), linked with a C caller of it: its types and calls must mean the same in
// both languages, so a marker placed through C equals one placed here.
#include "pathwick/marker.h"

#include <cstdio>

extern "C" pw_marker place_from_c(const float model_view[16], const float projection[16], const float target[3],
                                  const pw_marker_frame* frame);
extern "C" size_t sizes_in_c();

int main()
{
    const float ModelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float Projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, -1, 0, 0, -0.2f, 0};
    const float Targets[][3] = {{0.5f, 0.25f, -2}, {3, -1, -2}, {-1, 2, 4}};
    const pw_marker_frame Frame = {640, 480, 10, 20, 30, 40, PW_MARKER_ELLIPSE};
    int Failures = 0;
    if (sizes_in_c() != sizeof(pw_marker) * 1000 + sizeof(pw_marker_frame)) {
        std::printf("pw_marker or pw_marker_frame has another size in C\n");
        ++Failures;
    }
    for (const float* Target : Targets) {
        const pw_marker FromC = place_from_c(ModelView, Projection, Target, &Frame);
        const pw_marker FromCxx = pw_marker_place(ModelView, Projection, Target, &Frame);
        const bool Same = FromC.state == FromCxx.state && FromC.x == FromCxx.x && FromC.y == FromCxx.y &&
            FromC.angle == FromCxx.angle && FromC.distance == FromCxx.distance;
        if (FromC.state == PW_MARKER_NONE || !Same) {
            std::printf("target (%g, %g, %g): C and C++ disagree\n", double(Target[0]), double(Target[1]),
                        double(Target[2]));
            ++Failures;
        }
    }
    std::printf("header: C99 and C++17 agree on %zu targets, version %s\n", sizeof Targets / sizeof Targets[0],
                pw_marker_version());
    return Failures == 0 ? 0 : 1;
}
