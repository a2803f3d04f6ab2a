/* The frame as every call of the marker library reads it: whether it can be
 * used, and its inner area. Internal; not installed. */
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
 * at one coordinate. The sum in double can round down to the size (1e-14 and
 * 1920 on 1920): the difference from the size says so, and low > high never
 * comes out. */
static inline void inner_span(float size, float inset_low, float inset_high, double* low, double* high)
{
    const double first = (double)usable_inset(inset_low), second = (double)usable_inset(inset_high);
    const double sum = first + second;
    if (sum > (double)size || first > (double)size - second) {
        *low = *high = (double)(float)(first * ((double)size / sum));
        return;
    }
    *low = (double)(float)first;
    *high = (double)(float)((double)size - second);
}

/* The inner area: its sides (each a float value), its centre and its half
 * sizes, the ellipse's semi-axes. */
typedef struct inner_area {
    double left, top, right, bottom;
    double centre_x, centre_y;
    double half_width, half_height;
} inner_area;

static inline inner_area inner_area_of(const pw_marker_frame* frame)
{
    inner_area a;
    inner_span(frame->width, frame->inset_left, frame->inset_right, &a.left, &a.right);
    inner_span(frame->height, frame->inset_top, frame->inset_bottom, &a.top, &a.bottom);
    a.centre_x = (a.left + a.right) / 2;
    a.centre_y = (a.top + a.bottom) / 2;
    a.half_width = (a.right - a.left) / 2;
    a.half_height = (a.bottom - a.top) / 2;
    return a;
}

#endif
