/* What the two spreads share: which shown marker shows a hidden one.
 * Internal; not installed. */
#ifndef PATHWICK_MARKER_SPREAD_H
#define PATHWICK_MARKER_SPREAD_H

#include <stddef.h>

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

#endif
