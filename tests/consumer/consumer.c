/* A C99 program on the installed marker library: each view's markers one at a
 * time with pw_marker_place. */
#include "views.h"

int main(void)
{
    for (size_t I = 0; I < ProjectedCount; ++I)
        PrintMarker(pw_marker_place(Identity, Perspective, &Projected[3 * I], &Frame));
    for (size_t I = 0; I < CompassCount; ++I)
        PrintMarker(pw_marker_place(Identity, NULL, &Compass[3 * I], &Frame));
    printf("version %s\n", pw_marker_version());
    return 0;
}
