/* Two small helpers of the border and the spreads: a value held within
 * bounds, and the next 8-byte boundary in a caller's work. Internal; not
 * installed. */
#ifndef PATHWICK_MARKER_COMMON_H
#define PATHWICK_MARKER_COMMON_H

#include <stdint.h>

static inline double pw_clamp(double value, double low, double high)
{
    return value < low ? low : value > high ? high : value;
}

static inline void* pw_align8(void* memory) { return (unsigned char*)memory + (8 - (uintptr_t)memory % 8) % 8; }

#endif
