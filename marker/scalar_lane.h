/* The scalar path's lanes: one lane, plain double, for the placement
 * (marker.c) and the angle's estimate (angle.c). Internal; not installed. */
#ifndef PATHWICK_MARKER_SCALAR_LANE_H
#define PATHWICK_MARKER_SCALAR_LANE_H

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

typedef double lane;
typedef int lane_mask;
#define LANES 1
static inline lane lane_of(double value) { return value; }
/* Through a mask of bits, so that the compiler keeps it free of branches: a
 * random mix of directions would mispredict them. */
static inline lane lane_select(lane_mask mask, lane a, lane b)
{
    uint64_t bits_a, bits_b;
    memcpy(&bits_a, &a, sizeof bits_a);
    memcpy(&bits_b, &b, sizeof bits_b);
    const uint64_t all = (uint64_t)0 - (uint64_t)(mask != 0), bits = (bits_a & all) | (bits_b & ~all);
    double chosen;
    memcpy(&chosen, &bits, sizeof chosen);
    return chosen;
}
static inline lane_mask lane_not(lane_mask mask) { return !mask; }
static inline lane_mask lane_and(lane_mask a, lane_mask b) { return a & b; }
static inline lane lane_abs(lane value) { return fabs(value); }
static inline lane lane_sqrt(lane value) { return sqrt(value); }
static inline lane lane_to_float(lane value) { return (double)(float)value; }
static inline lane_mask lane_finite(lane value) { return fabs(value) <= DBL_MAX; }
static inline int lane_any(lane_mask mask) { return mask; }
static inline double lane_get(lane value, int i) { return (void)i, value; }
static inline int lane_set_at(lane_mask mask, int i) { return (void)i, mask; }

#endif
