/* The placement's arithmetic, written once for every path: the scalar one
 * (one lane, plain double) and the SIMD ones (two or four lanes). Each path
 * defines `lane`, `lane_mask`, LANES and the lane_ functions below, then
 * includes this file. Both sides of every choice are computed and one is
 * selected, so no lane's branch decides another's, and each lane sees exactly
 * the operations, in exactly the order, that a single target does (a step
 * that no lane of a group needs is skipped; for one lane, a plain branch):
 * IEEE addition, multiplication, division and square root are correctly
 * rounded whatever the width, and selecting a value never changes its bits.
 *
 * A path provides, each lane by lane:
 *   lane lane_of(double)                  the value in every lane
 *   lane lane_select(lane_mask, lane a, lane b)   a where the mask is set, else b
 *   lane_mask lane_not(lane_mask), lane_and(lane_mask, lane_mask)
 *   lane lane_abs(lane), lane_sqrt(lane)
 *   lane lane_to_float(lane)              rounded to float, held in double
 *   lane lane_unit_scale(lane m)          unit_scale of view.h, from m's exponent bits
 *   lane_mask lane_finite(lane)
 *   int lane_any(lane_mask)               whether any lane is set
 *   double lane_get(lane, int)
 * and the scalar path also int lane_set_at(lane_mask, int); the SIMD paths
 *   int lane_bits(lane_mask)              the mask's lanes as bits, lane 0 lowest
 *   void lane_store_floats(lane, float[LANES])   each lane rounded to float
 * and the comparisons (<, >, <=, ==) and & and | of masks as operators
 * (lane_and where both sides are comparisons). */

/* A group of LANES markers before their rounding to float. */
typedef struct lane_markers {
    lane_mask usable, on_screen, in_front;
    lane x, y, dx, dy, distance;
} lane_markers;

/* The view's numbers as lanes, made once a batch, so that no operation
 * broadcasts them anew; the flags stay in the view. */
typedef struct lane_view {
    const view* v;
    lane mv[12], p[16];
    lane half_x, half_y; /* width / 2 and height / 2: pixels a unit of normalised x and y */
    lane centre_x, centre_y, left, top, right, bottom;
    lane half_width, half_height, corner_width, corner_height;
} lane_view;

static void lane_view_of(const view* v, lane_view* l)
{
    l->v = v;
    for (int i = 0; i < 12; ++i)
        l->mv[i] = lane_of(v->model_view[i]);
    for (int i = 0; i < 16; ++i)
        l->p[i] = lane_of(v->projection[i]);
    l->half_x = lane_of(v->width / 2), l->half_y = lane_of(v->height / 2);
    l->centre_x = lane_of(v->area.centre_x), l->centre_y = lane_of(v->area.centre_y);
    l->left = lane_of(v->area.left), l->top = lane_of(v->area.top), l->right = lane_of(v->area.right),
    l->bottom = lane_of(v->area.bottom);
    l->half_width = lane_of(v->area.half_width), l->half_height = lane_of(v->area.half_height);
    l->corner_width = lane_of((double)v->corner_width), l->corner_height = lane_of((double)v->corner_height);
}

static lane lane_clamp(lane value, lane low, lane high)
{
    return lane_select(value < low, low, lane_select(value > high, high, value));
}

/* Whether p lies inside the inner area's border, or on it. */
static lane_mask lane_inside(const lane_view* l, lane x, lane y)
{
    if (l->v->ellipse) {
        const lane ex = (x - l->centre_x) / l->half_width, ey = (y - l->centre_y) / l->half_height;
        return ex * ex + ey * ey <= lane_of(1);
    }
    return lane_and(lane_and(x >= l->left, x <= l->right), lane_and(y >= l->top, y <= l->bottom));
}

/* Where the ray from the inner centre along (dx, dy) meets the border, for
 * lanes whose direction is finite and not 0 (others get values never used).
 * The direction is scaled by a power of two (exactly) so that its larger
 * magnitude lies in [1, 2), and rounded to float, so that the corner test's
 * products are exact in double. Directions beyond 2^1000 or below 2^-1000
 * are first brought in by 2^600, which float input never needs (its
 * directions lie between 2^-597 and 2^958): a factor of 1 elsewhere. */
static void lane_border_point(const lane_view* l, lane dx, lane dy, lane* x, lane* y)
{
    const lane ax = lane_abs(dx), ay = lane_abs(dy);
    lane m = lane_select(ax > ay, ax, ay);
    const lane_mask huge = m > lane_of(0x1p1000), tiny = m < lane_of(0x1p-1000);
    if (lane_any(huge | tiny)) {
        const lane first = lane_select(huge, lane_of(0x1p-600), lane_select(tiny, lane_of(0x1p600), lane_of(1)));
        dx = dx * first, dy = dy * first, m = m * first;
    }
    const lane scale = lane_unit_scale(m);
    const lane ux = lane_to_float(dx * scale), uy = lane_to_float(dy * scale);
    if (l->v->ellipse) {
        const lane sx = ux / l->half_width, sy = uy / l->half_height;
        const lane t = lane_of(1) / lane_sqrt(sx * sx + sy * sy);
        *x = lane_clamp(l->centre_x + ux * t, l->left, l->right);
        *y = lane_clamp(l->centre_y + uy * t, l->top, l->bottom);
        return;
    }
    const lane aux = lane_abs(ux), auy = lane_abs(uy);
    const lane across = aux * l->corner_height, along = auy * l->corner_width;
    const lane_mask sideways = across > along, upright = across < along; /* neither: a corner */
    const lane x_side = lane_select(ux < lane_of(0), l->left, l->right);
    const lane y_side = lane_select(uy < lane_of(0), l->top, l->bottom);
    /* One divide serves both: the other coordinate's step along the side left by. */
    const lane step = lane_select(sideways, uy, ux) / lane_select(sideways, aux, auy);
    *x = lane_select(upright, lane_clamp(l->centre_x + l->half_height * step, l->left, l->right), x_side);
    *y = lane_select(sideways, lane_clamp(l->centre_y + l->half_width * step, l->top, l->bottom), y_side);
}

#include "angle_lanes.h"

/* The markers of LANES finite targets through a prepared view: all but the
 * angle, which the caller takes from dx and dy. */
static lane_markers lane_place(const lane_view* l, lane tx, lane ty, lane tz)
{
    const view* v = l->v;
    const lane* mv = l->mv;
    const lane ex = tx * mv[0] + ty * mv[3] + tz * mv[6] + mv[9];
    const lane ey = tx * mv[1] + ty * mv[4] + tz * mv[7] + mv[10];
    const lane ez = tx * mv[2] + ty * mv[5] + tz * mv[8] + mv[11];
    lane_markers r;
    /* A target that is not finite makes its eye-space coordinates so too. */
    r.usable = lane_finite(ex) & lane_finite(ey) & lane_finite(ez);
    r.in_front = ez < lane_of(0);
    if (v->orthographic)
        r.in_front = lane_finite(lane_of(0));        /* every lane */
    r.on_screen = lane_not(lane_finite(lane_of(0))); /* none yet */
    r.x = r.y = lane_of(0);
    if (!v->has_projection) {
        r.dx = ex;
        r.dy = -ey;
    } else {
        const lane* p = l->p;
        const lane w = p[3] * ex + p[7] * ey + p[11] * ez + p[15];
        r.usable = r.usable & lane_finite(w);
        const lane_mask divided = lane_and(r.in_front, w > lane_of(0));
        r.dx = r.dy = lane_of(0);
        if (lane_any(divided)) {
            const lane cx = p[0] * ex + p[4] * ey + p[8] * ez + p[12];
            const lane cy = p[1] * ex + p[5] * ey + p[9] * ez + p[13];
            r.usable = r.usable & (lane_not(divided) | (lane_finite(cx) & lane_finite(cy)));
            const lane px = (cx / w + 1.0) * l->half_x, py = (1.0 - cy / w) * l->half_y;
            r.dx = px - l->centre_x;
            r.dy = py - l->centre_y;
            /* A tiny w sends p past the double range: the same direction, times w > 0, undivided. */
            const lane_mask beyond = lane_not(lane_finite(r.dx) & lane_finite(r.dy));
            if (lane_any(beyond & divided)) {
                r.dx = lane_select(beyond, (cx + w) * l->half_x - l->centre_x * w, r.dx);
                r.dy = lane_select(beyond, (w - cy) * l->half_y - l->centre_y * w, r.dy);
            }
            r.on_screen = divided & lane_not(beyond) & lane_inside(l, px, py);
            r.x = px;
            r.y = py;
        }
        /* No projected point to trust: the linear part alone, undivided
         * (cheap enough to need no branch). */
        const lane ldx = (p[0] * ex + p[4] * ey) * l->half_x, ldy = -(p[1] * ex + p[5] * ey) * l->half_y;
        r.dx = lane_select(divided, r.dx, ldx);
        r.dy = lane_select(divided, r.dy, ldy);
    }
    /* On the border: a direction that is finite and not 0, else no marker. */
    const lane_mask border = lane_not(r.on_screen);
    const lane_mask pointing =
        lane_finite(r.dx) & lane_finite(r.dy) & lane_not(lane_and(r.dx == lane_of(0), r.dy == lane_of(0)));
    r.usable = r.usable & (r.on_screen | pointing);
    if (lane_any(border & r.usable)) {
        lane bx, by;
        lane_border_point(l, r.dx, r.dy, &bx, &by);
        r.x = lane_select(border, bx, r.x);
        r.y = lane_select(border, by, r.y);
    }
    /* At most FLT_MAX, also where the squares overflow. */
    const lane distance = lane_sqrt(ex * ex + ey * ey + ez * ez);
    r.distance = lane_select(distance < lane_of((double)FLT_MAX), distance, lane_of((double)FLT_MAX));
    return r;
}

#if LANES == 1
/* The one lane as the pw_marker it is, its angle given. */
static pw_marker lane_marker(const lane_markers* r, int i, float angle)
{
    pw_marker m = {PW_MARKER_NONE, 0, 0, 0, 0};
    if (!lane_set_at(r->usable, i))
        return m;
    m.state = lane_set_at(r->on_screen, i) ? PW_MARKER_ON_SCREEN
        : lane_set_at(r->in_front, i)      ? PW_MARKER_OFF_SCREEN
                                           : PW_MARKER_BEHIND;
    m.x = (float)lane_get(r->x, i);
    m.y = (float)lane_get(r->y, i);
    m.angle = angle;
    m.distance = (float)lane_get(r->distance, i);
    return m;
}
#endif

#if LANES > 1
/* `count` targets, a multiple of LANES, of a usable view; each marker equal
 * bit for bit to the scalar path's (lane_marker's, with pw_angle's angle).
 * Each field is rounded to float a vector at a time, an unusable lane's to 0. */
static void lane_place_batch(const view* v, const void* targets, int doubles, size_t count, pw_marker* out)
{
    lane_view l;
    lane_view_of(v, &l);
    for (size_t i = 0; i < count; i += LANES) {
        lane t[3];
        lane_load_targets(targets, doubles, i, t);
        const lane_markers r = lane_place(&l, t[0], t[1], t[2]);
        /* The angle as pw_angle gives it: the estimate rounded, unless its
         * bound holds a rounding midpoint (about 2^-24 of directions), which
         * pw_angle decides exactly. */
        const lane magnitude = lane_angle_magnitude(r.dx, r.dy);
        const lane slack = magnitude * PW_ANGLE_RELATIVE_SLACK + PW_ANGLE_ABSOLUTE_SLACK;
        const lane_mask near = lane_to_float(magnitude - slack) != lane_to_float(magnitude + slack);
        const lane rounded = lane_select(r.dy < lane_of(0), -lane_to_float(magnitude), lane_to_float(magnitude));
        float x[LANES], y[LANES], angle[LANES], distance[LANES];
        lane_store_floats(lane_select(r.usable, r.x, lane_of(0)), x);
        lane_store_floats(lane_select(r.usable, r.y, lane_of(0)), y);
        lane_store_floats(lane_select(r.usable, rounded, lane_of(0)), angle);
        lane_store_floats(lane_select(r.usable, r.distance, lane_of(0)), distance);
        const int usable = lane_bits(r.usable), on_screen = lane_bits(r.on_screen), in_front = lane_bits(r.in_front);
        const int decide = lane_bits(near & r.usable);
        for (int k = 0; k < LANES; ++k) {
            pw_marker* m = out + i + (size_t)k;
            /* On screen 1 (always in front), off screen 2, behind 3; none 0. */
            m->state = (pw_marker_state)(((usable >> k) & 1) * (3 - ((in_front >> k) & 1) - ((on_screen >> k) & 1)));
            m->x = x[k];
            m->y = y[k];
            m->angle = (decide >> k) & 1 ? pw_angle(lane_get(r.dx, k), lane_get(r.dy, k)) : angle[k];
            m->distance = distance[k];
        }
    }
}
#endif
