/* A C99 program on the installed marker library: each view's markers one at a
 * time with pw_marker_place, then markers spread along the border. */
#include "views.h"

#include <stdlib.h>

int main(void)
{
    for (size_t I = 0; I < ProjectedCount; ++I)
        PrintMarker(pw_marker_place(Identity, Perspective, &Projected[3 * I], &Frame));
    for (size_t I = 0; I < CompassCount; ++I)
        PrintMarker(pw_marker_place(Identity, NULL, &Compass[3 * I], &Frame));
    const size_t Size = pw_marker_spread_work_size(SpreadCount);
    void* Work = malloc(Size);
    for (size_t G = 0; G < 2; ++G) {
        pw_marker Markers[SpreadCount];
        size_t ShownAs[SpreadCount];
        for (size_t I = 0; I < SpreadCount; ++I)
            Markers[I] = pw_marker_place(Identity, NULL, &SpreadTargets[3 * I], &Frame);
        if (!Work || !pw_marker_spread(&Frame, SpreadGaps[G], Markers, SpreadCount, NULL, ShownAs, Work, Size))
            printf("pw_marker_spread refused\n");
        PrintSpread(Markers, ShownAs, SpreadCount);
    }
    free(Work);
    printf("version %s\n", pw_marker_version());
    return 0;
}
