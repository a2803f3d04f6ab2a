/* Markers for four targets in a 640 by 480 window with a 20-pixel margin. */
#include <pathwick/marker.h>
#include <stdio.h>

int main(void)
{
    /* Column-major, as glGetFloatv returns them: the camera at the origin
     * looking down -z, and a 90-degree vertical field of view at 4:3. */
    const float model_view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float projection[16] = {0.75f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.002f, -1, 0, 0, -0.2002f, 0};
    const float targets[4 * 3] = {
        2, 1, -10,  /* ahead, a little up and right */
        30, 5, -10, /* far to the right */
        -5, -1, 5,  /* behind, on the left */
        0, 0, 5,    /* straight behind: no direction to turn */
    };
    const pw_marker_frame frame = {.width = 640, .height = 480, .inset_left = 20, .inset_top = 20,
                                   .inset_right = 20, .inset_bottom = 20, .shape = PW_MARKER_RECTANGLE};
    static const char *const names[] = {"none", "on screen", "off screen", "behind"};
    pw_marker markers[4];
    const size_t count = pw_marker_place_many(model_view, projection, targets, 4, &frame, markers);
    for (size_t i = 0; i < count; ++i)
        printf("%-10s x=%5.1f y=%5.1f angle=%5.2f distance=%4.1f\n", names[markers[i].state], markers[i].x,
               markers[i].y, markers[i].angle, markers[i].distance);
    return 0;
}
