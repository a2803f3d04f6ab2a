/* The views the consumer programs place markers in, from C and from C++, and
 * the one way both print the markers, so that their outputs can be compared
 * with expected.txt. The projected cases have answers worked out by hand: a
 * 640 by 480 viewport less insets of 10, 20, 30 and 40 (left, top, right,
 * bottom), whose inner centre is (310, 230), and a 90-degree perspective. */
#ifndef PATHWICK_CONSUMER_VIEWS_H
#define PATHWICK_CONSUMER_VIEWS_H

#include <pathwick/marker.h>

#include <math.h>
#include <stdio.h>

/* The camera at the origin looking down -z: eye space is world space. */
static const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
/* gluPerspective(90, 640 / 480.0, 1, 101), column-major. */
static const float Perspective[16] = {0.75F, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02F, -1, 0, 0, -2.02F, 0};
static const pw_marker_frame Frame = {640, 480, 10, 20, 30, 40, PW_MARKER_RECTANGLE};

enum { ProjectedCount = 6, CompassCount = 2 };
/* Through the perspective: straight ahead (on screen at the viewport's
 * centre); far right in front (right side); behind, up and left (top side);
 * at the eye itself (no direction); a NaN (unusable); behind towards the
 * inner area's corner, where |dx| * 210 == |dy| * 300 (the top-right corner). */
static const float Projected[ProjectedCount * 3] = {0, 0, -5, 20, 0, -5, -1, 2, 5, 0, 0, 3, NAN, 0, -5, 10, 7, 1};
/* Without a projection, as a compass: in front, up and right (top side);
 * behind, down and left (left side). */
static const float Compass[CompassCount * 3] = {1, 2, -5, -3, -1, 4};

enum { SpreadCount = 4 };
/* The compass targets again, the first three times over, spread along the
 * 2040 px border: 40 px apart, the three at x = 415 on the top side (place
 * 405) take 375, 415 and 455, about it, and the one on the left stays; 1500
 * px apart only one fits, the nearest (on the left), and the three are hidden
 * there. */
static const float SpreadTargets[SpreadCount * 3] = {1, 2, -5, 1, 2, -5, 1, 2, -5, -3, -1, 4};
static const float SpreadGaps[2] = {40, 1500};

static void PrintMarker(pw_marker Marker)
{
    static const char* const Names[] = {"none", "on-screen", "off-screen", "behind", "hidden"};
    const int State = (int)Marker.state;
    const char* Name = State >= 0 && State <= PW_MARKER_HIDDEN ? Names[State] : "?";
    /* Adding 0 prints a negative zero as 0. */
    printf("%-10s %9.3f %9.3f %8.4f %9.4f\n", Name, (double)Marker.x + 0.0, (double)Marker.y + 0.0,
           (double)Marker.angle + 0.0, (double)Marker.distance + 0.0);
}

/* The spread markers, each after the index of the marker that shows it. */
static void PrintSpread(const pw_marker* Markers, const size_t* ShownAs, size_t Count)
{
    for (size_t I = 0; I < Count; ++I) {
        printf("shown as %zu: ", ShownAs[I]);
        PrintMarker(Markers[I]);
    }
}

#endif /* PATHWICK_CONSUMER_VIEWS_H */
