/* What the spreads share: which shown marker shows a hidden one, and the
 * bounded spread that the steady layout drives.
 * Internal; not installed. */
#ifndef PATHWICK_MARKER_SPREAD_H
#define PATHWICK_MARKER_SPREAD_H

#include "pathwick/marker.h"

#include "frame.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>

/* Distances to shown markers within this many pixels of each other are a tie
 * when a hidden marker picks the one that shows it. */
#define TIE_PIXELS 1e-6

/* The position in t (the shown markers' new places, nondecreasing, spanning
 * less than `length`) of the one nearest to `place` round the border;
 * distances within TIE_PIXELS of the least are a tie, won by the lowest
 * marker index (`index`). `*from` is where the search for the previous place
 * ended (0 at first): places that come in order are found by walking on. */
size_t pw_spread_representative(const double* t, const size_t* index, size_t n, double place, double length,
                                size_t* from);

/* Whether the arguments every spread takes are usable: a frame that
 * pw_marker_place can use, markers unless there are none, a gap that is a
 * finite number >= 0, and `work_size` at least `need` (not SIZE_MAX). */
static inline int pw_spread_usable(const pw_marker_frame* frame, float gap, const pw_marker* markers, size_t count,
                                   const void* work, size_t work_size, size_t need)
{
    return frame_usable(frame) && (markers || count == 0) && gap >= 0 && isfinite(gap) && work && need != SIZE_MAX &&
        work_size >= need;
}

/* Marker `hidden` drawn as part of marker `shown`: at its point, HIDDEN. */
static inline void pw_spread_hide(pw_marker* markers, size_t hidden, size_t shown, size_t* shown_as)
{
    markers[hidden].x = markers[shown].x;
    markers[hidden].y = markers[shown].y;
    markers[hidden].state = PW_MARKER_HIDDEN;
    if (shown_as)
        shown_as[hidden] = shown;
}

/* What the steady layout tells the bounded spread of each marker, and what
 * it hears back (steady.c keeps it in the tracks between calls). */
typedef struct steady_marker {
    double before;          /* the place before, where the unbounded spread takes over */
    float pull_offset;      /* in: where it was drawn from its place, if pulled */
    float offset;           /* out: where it is drawn from its place, if a shown border marker */
    float time;             /* the track's time with this call's dt, for steady.c alone */
    unsigned char tier;     /* in: 0 drawn in the last call, 1 free to join, 2 waits */
    unsigned char margin;   /* in: joins only with the margin */
    unsigned char pulled;   /* in: drawn on the border in the last call */
    unsigned char sticky;   /* in: an obstacle in the last call */
    unsigned char obstacle; /* out: an obstacle in this call */
} steady_marker;

/* The steady layout's part of a bounded spread: a marker each, the margin
 * and the pull. */
typedef struct steady_context {
    steady_marker* marker;
    double margin, pull;
} steady_context;

/* pw_marker_spread_within, or with `steady` the steady layout's step of it:
 * tiers, margins, obstacles that stick and the pull (NULL: the plain one). */
int pw_spread_bounded(const pw_marker_frame* frame, float gap, float max_move, unsigned flags, pw_marker* markers,
                      size_t count, const float* priority, size_t* shown_as, void* work, size_t work_size,
                      const steady_context* steady);

#endif
