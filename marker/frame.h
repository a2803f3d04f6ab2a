/* The frame as every call of the marker library reads it: whether it can be
 * used, and its inner area along each axis. Internal; not installed. */
#ifndef PATHWICK_MARKER_FRAME_H
#define PATHWICK_MARKER_FRAME_H

#include "pathwick/marker.h"

#include <math.h>

/* A size that is a positive finite number and one of the two shapes. */
static inline int frame_usable(const pw_marker_frame* frame)
{
    return frame && isfinite(frame->width) && frame->width > 0 && isfinite(frame->height) && frame->height > 0 &&
        ((int)frame->shape == PW_MARKER_RECTANGLE || (int)frame->shape == PW_MARKER_ELLIPSE);
}

static inline float usable_inset(float inset) { return isfinite(inset) && inset > 0 ? inset : 0.0f; }

/* The inner area along one axis: [low, high] within [0, size], each a float
 * value. Opposite insets that add up to more than the size are scaled to meet
 * at one coordinate. */
static inline void inner_span(float size, float inset_low, float inset_high, double* low, double* high)
{
    const double first = usable_inset(inset_low), second = usable_inset(inset_high);
    const double sum = first + second;
    if (sum > size) {
        *low = *high = (float)(first * ((double)size / sum));
        return;
    }
    *low = (float)first;
    *high = (float)((double)size - second);
}

#endif
