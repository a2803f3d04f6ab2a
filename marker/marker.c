/* The marker's placement: the target into eye space, its direction on screen
 * (never through a divide by a negative w), and that direction's point on the
 * inner area's border. One implementation in double: the float entry points
 * widen their input and call it. Built with -ffp-contract=off, so that every
 * product is rounded where it is written and all builds agree bit for bit. */
#include "pathwick/marker.h"

#include "frame.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#ifndef PW_MARKER_VERSION_STRING
#define PW_MARKER_VERSION_STRING "1.2.0"
#endif

/* What a batch shares: the matrices widened to double and the inner area.
 * Each side's coordinate is a float value, as the border's guarantees need. */
typedef struct view {
    double model_view[12]; /* the first three rows, column-major as given */
    double projection[16];
    int has_projection;
    int orthographic; /* w is the constant projection[15] > 0: every target is in front */
    double width, height;
    double left, top, right, bottom;
    double centre_x, centre_y;
    double half_width, half_height;    /* exact: the ellipse's semi-axes */
    float corner_width, corner_height; /* the half sizes in float, for the rectangle's corner test */
    int ellipse;
} view;

/* The marker for input that gives none: every field 0. */
static const pw_marker no_marker = {PW_MARKER_NONE, 0, 0, 0, 0};

static int all_finite(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!isfinite(values[i]))
            return 0;
    return 1;
}

static void widen(const float* values, int count, double* out)
{
    for (int i = 0; i < count; ++i)
        out[i] = values[i];
}

static int prepare_view(const double model_view[16], const double projection[16], const pw_marker_frame* frame, view* v)
{
    if (!model_view || !frame_usable(frame) || !all_finite(model_view, 16) ||
        (projection && !all_finite(projection, 16)))
        return 0;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            v->model_view[3 * column + row] = model_view[4 * column + row];
    v->has_projection = projection != NULL;
    for (int i = 0; i < 16; ++i)
        v->projection[i] = projection ? projection[i] : 0.0;
    /* A w that does not depend on the point never mirrors it; a constant w
     * that is not positive puts nothing in view. */
    v->orthographic = projection && projection[3] == 0 && projection[7] == 0 && projection[11] == 0;
    if (v->orthographic && !(projection[15] > 0))
        return 0;
    v->width = frame->width;
    v->height = frame->height;
    inner_span(frame->width, frame->inset_left, frame->inset_right, &v->left, &v->right);
    inner_span(frame->height, frame->inset_top, frame->inset_bottom, &v->top, &v->bottom);
    v->centre_x = (v->left + v->right) / 2;
    v->centre_y = (v->top + v->bottom) / 2;
    v->half_width = (v->right - v->left) / 2;
    v->half_height = (v->bottom - v->top) / 2;
    v->corner_width = (float)v->half_width;
    v->corner_height = (float)v->half_height;
    /* An ellipse with no width or height is the segment its rectangle is. */
    v->ellipse = frame->shape == PW_MARKER_ELLIPSE && v->half_width > 0 && v->half_height > 0;
    return 1;
}

/* The float matrices widened, then prepared as double ones. */
static int prepare_view_f(const float model_view[16], const float projection[16], const pw_marker_frame* frame, view* v)
{
    if (!model_view)
        return 0;
    double mv[16], p[16];
    widen(model_view, 16, mv);
    if (projection)
        widen(projection, 16, p);
    return prepare_view(mv, projection ? p : NULL, frame, v);
}

static double clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

/* Whether the point (x, y) lies inside the inner area's border, or on it. */
static int inside(const view* v, double x, double y)
{
    if (v->ellipse) {
        const double ex = (x - v->centre_x) / v->half_width, ey = (y - v->centre_y) / v->half_height;
        return ex * ex + ey * ey <= 1;
    }
    return x >= v->left && x <= v->right && y >= v->top && y <= v->bottom;
}

/* The power of two that takes m, a normal double from 2^-1000 to 2^1000,
 * into [1, 2), read off its exponent bits. */
static double unit_scale(double m)
{
    uint64_t bits;
    memcpy(&bits, &m, sizeof bits);
    const unsigned biased = (unsigned)(bits >> 52) & 0x7ff;
    bits = (uint64_t)(2046 - biased) << 52;
    double scale;
    memcpy(&scale, &bits, sizeof scale);
    return scale;
}

/* The direction (dx, dy), finite and not both 0, scaled by a power of two
 * (exactly, but for parts too small to reach a float) so that the larger
 * magnitude lies in [1, 2), and rounded to float. Directions beyond 2^1000
 * or below 2^-1000 are first brought in by 2^600, which float input never
 * needs: its directions lie between 2^-597 and 2^958. */
static void unit_direction(double dx, double dy, float* ux, float* uy)
{
    double m = fabs(dx) > fabs(dy) ? fabs(dx) : fabs(dy);
    if (m > 0x1p1000) {
        dx *= 0x1p-600, dy *= 0x1p-600, m *= 0x1p-600;
    } else if (m < 0x1p-1000) {
        dx *= 0x1p600, dy *= 0x1p600, m *= 0x1p600;
    }
    const double scale = unit_scale(m);
    *ux = (float)(dx * scale);
    *uy = (float)(dy * scale);
}

/* Where the ray from the inner centre along (dx, dy), not both 0, meets the
 * border. The direction is scaled by a power of two (exactly) into [1, 2) and
 * rounded to float, so that the corner test's products are exact in double. */
static void border_point(const view* v, double dx, double dy, pw_marker* m)
{
    float ux, uy;
    unit_direction(dx, dy, &ux, &uy);
    double x, y;
    if (v->ellipse) {
        const double sx = ux / v->half_width, sy = uy / v->half_height;
        const double t = 1 / sqrt(sx * sx + sy * sy);
        x = clamp(v->centre_x + ux * t, v->left, v->right);
        y = clamp(v->centre_y + uy * t, v->top, v->bottom);
    } else {
        const double across = fabs((double)ux) * v->corner_height, along = fabs((double)uy) * v->corner_width;
        if (across > along) { /* leaves by the left or right side */
            x = ux < 0 ? v->left : v->right;
            y = clamp(v->centre_y + v->half_width * (uy / fabs((double)ux)), v->top, v->bottom);
        } else if (across < along) { /* by the top or the bottom */
            x = clamp(v->centre_x + v->half_height * (ux / fabs((double)uy)), v->left, v->right);
            y = uy < 0 ? v->top : v->bottom;
        } else { /* at a corner */
            x = ux < 0 ? v->left : v->right;
            y = uy < 0 ? v->top : v->bottom;
        }
    }
    m->x = (float)x;
    m->y = (float)y;
    /* Adding 0 turns a -0 into +0, so that straight left is pi, never -pi. */
    m->angle = (float)atan2(dy + 0.0, dx + 0.0);
}

/* The marker for one finite target through a prepared view; NONE where an
 * intermediate value overflows. */
static pw_marker place_in_view(const view* v, const double target[3])
{
    const double* mv = v->model_view;
    const double tx = target[0], ty = target[1], tz = target[2];
    const double ex = tx * mv[0] + ty * mv[3] + tz * mv[6] + mv[9];
    const double ey = tx * mv[1] + ty * mv[4] + tz * mv[7] + mv[10];
    const double ez = tx * mv[2] + ty * mv[5] + tz * mv[8] + mv[11];
    pw_marker m = no_marker;
    if (!isfinite(ex) || !isfinite(ey) || !isfinite(ez))
        return m;
    const int in_front = v->orthographic || ez < 0;

    double dx, dy;
    if (!v->has_projection) {
        dx = ex;
        dy = -ey;
    } else {
        const double* p = v->projection;
        const double w = p[3] * ex + p[7] * ey + p[11] * ez + p[15];
        if (!isfinite(w))
            return m;
        if (in_front && w > 0) {
            const double cx = p[0] * ex + p[4] * ey + p[8] * ez + p[12];
            const double cy = p[1] * ex + p[5] * ey + p[9] * ez + p[13];
            if (!isfinite(cx) || !isfinite(cy))
                return m;
            const double px = (cx / w + 1) * (v->width / 2), py = (1 - cy / w) * (v->height / 2);
            dx = px - v->centre_x;
            dy = py - v->centre_y;
            if (!isfinite(dx) || !isfinite(dy)) {
                /* A tiny w sent p past the double range: the same direction,
                 * times w > 0, undivided. */
                dx = (cx + w) * (v->width / 2) - v->centre_x * w;
                dy = (w - cy) * (v->height / 2) - v->centre_y * w;
            } else if (inside(v, px, py)) {
                m.state = PW_MARKER_ON_SCREEN;
                m.x = (float)px;
                m.y = (float)py;
                m.angle = (float)atan2(dy + 0.0, dx + 0.0);
            }
        } else {
            /* No projected point to trust: the linear part alone, undivided. */
            dx = (p[0] * ex + p[4] * ey) * (v->width / 2);
            dy = -(p[1] * ex + p[5] * ey) * (v->height / 2);
        }
    }
    if (m.state != PW_MARKER_ON_SCREEN) {
        if ((dx == 0 && dy == 0) || !isfinite(dx) || !isfinite(dy))
            return m;
        m.state = in_front ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND;
        border_point(v, dx, dy, &m);
    }
    /* At most FLT_MAX, also where the squares overflow: a comparison instead
     * of fmin's call. */
    const double distance = sqrt(ex * ex + ey * ey + ez * ez);
    m.distance = (float)(distance < FLT_MAX ? distance : FLT_MAX);
    return m;
}

pw_marker pw_marker_place_d(const double model_view[16], const double projection[16], const double target[3],
                            const pw_marker_frame* frame)
{
    view v;
    if (!target || !all_finite(target, 3) || !prepare_view(model_view, projection, frame, &v))
        return no_marker;
    return place_in_view(&v, target);
}

pw_marker pw_marker_place(const float model_view[16], const float projection[16], const float target[3],
                          const pw_marker_frame* frame)
{
    view v;
    if (!target || !prepare_view_f(model_view, projection, frame, &v))
        return no_marker;
    double t[3];
    widen(target, 3, t);
    return all_finite(t, 3) ? place_in_view(&v, t) : no_marker;
}

size_t pw_marker_place_many_d(const double model_view[16], const double projection[16], const double* targets,
                              size_t count, const pw_marker_frame* frame, pw_marker* out)
{
    if (!targets || !out)
        return 0;
    view v;
    const int usable = prepare_view(model_view, projection, frame, &v);
    for (size_t i = 0; i < count; ++i) {
        const double* target = targets + 3 * i;
        out[i] = usable && all_finite(target, 3) ? place_in_view(&v, target) : no_marker;
    }
    return count;
}

size_t pw_marker_place_many(const float model_view[16], const float projection[16], const float* targets, size_t count,
                            const pw_marker_frame* frame, pw_marker* out)
{
    if (!targets || !out)
        return 0;
    view v;
    const int usable = prepare_view_f(model_view, projection, frame, &v);
    for (size_t i = 0; i < count; ++i) {
        double t[3];
        widen(targets + 3 * i, 3, t);
        out[i] = usable && all_finite(t, 3) ? place_in_view(&v, t) : no_marker;
    }
    return count;
}

const char* pw_marker_version(void) { return PW_MARKER_VERSION_STRING; }
