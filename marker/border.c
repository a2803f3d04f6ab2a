/* Places along the inner area's border: the rectangle's sides, and the
 * ellipse's arc length from Carlson's integrals, tabled as Chebyshev
 * interpolants, and back from a place to its point. Plain IEEE arithmetic
 * and sqrt only, in a fixed order, so that every build gives the same bits. */
#include "arithmetic.h"

#include "border.h"
#include "common.h"

#include <math.h>
#include <stdint.h>

/* Carlson's symmetric elliptic integrals R_F(x, y, z) and R_D(x, y, z) for
 * x, y >= 0 (not both 0) and z > 0, together, since they share the
 * duplication steps (Carlson 1995; DLMF 19.36.1-2). Each step takes every
 * argument a quarter of the way towards the others; once all three lie within
 * 1e-3 of their mean, the fifth-order series' remainder is of order
 * (1e-3)^6, far below a double's rounding. Arithmetic and sqrt alone. */
static void carlson(double x, double y, double z, double* rf, double* rd)
{
    double sum = 0, power = 1;
    for (int step = 0; step < 200; ++step) {
        const double mean = (x + y + z) / 3, near = 1e-3 * mean;
        if (fabs(x - mean) <= near && fabs(y - mean) <= near && fabs(z - mean) <= near)
            break;
        const double sx = sqrt(x), sy = sqrt(y), sz = sqrt(z);
        const double lambda = sx * (sy + sz) + sy * sz;
        sum += power / (sz * (z + lambda));
        power /= 4;
        x = (x + lambda) / 4;
        y = (y + lambda) / 4;
        z = (z + lambda) / 4;
    }
    const double mean_f = (x + y + z) / 3;
    const double fx = 1 - x / mean_f, fy = 1 - y / mean_f, fz = -(fx + fy);
    const double f2 = fx * fy - fz * fz, f3 = fx * fy * fz;
    *rf = (1 - f2 / 10 + f3 / 14 + f2 * f2 / 24 - 3 * f2 * f3 / 44) / sqrt(mean_f);
    const double mean_d = (x + y + 3 * z) / 5;
    const double dx = 1 - x / mean_d, dy = 1 - y / mean_d, dz = -(dx + dy) / 3;
    const double xy = dx * dy, z2 = dz * dz;
    const double e2 = xy - 6 * z2, e3 = (3 * xy - 8 * z2) * dz, e4 = 3 * (xy - z2) * z2, e5 = xy * z2 * dz;
    const double series = 1 - 3 * e2 / 14 + e3 / 6 + 9 * e2 * e2 / 88 - 3 * e4 / 22 - 9 * e2 * e3 / 52 + 3 * e5 / 26;
    *rd = 3 * sum + power * series / (mean_d * sqrt(mean_d));
}

/* The ellipse's arc from its top or bottom vertex to the point (a s, b c) of
 * the same quarter (s, c >= 0, s^2 + c^2 = 1): the integral of
 * sqrt(a^2 cos^2 t + b^2 sin^2 t) over [0, phi] with sin phi = s, which is
 * a E(phi, k), k^2 = 1 - (b / a)^2, written with Carlson's integrals as
 * a (s R_F(c^2, D, 1) - k^2 s^3 R_D(c^2, D, 1) / 3), D = c^2 + (b / a)^2 s^2
 * (DLMF 19.25.9; k^2 < 0 for a tall ellipse is fine). */
static double quarter_arc(const border* e, double s, double c)
{
    if (!(s > 0))
        return 0;
    const double c2 = c * c, s2 = s * s;
    double rf, rd;
    carlson(c2, c2 + e->ratio2 * s2, 1, &rf, &rd);
    return e->area.half_width * (s * rf - e->k2 * (s2 * s) * rd / 3);
}

/* cos((2k + 1) pi / 24), k = 0..5: the Chebyshev points of the first kind
 * on [-1, 1] for NODES = 12, with their negatives. */
static const double chebyshev_point[NODES / 2] = {0.9914448613738104, 0.9238795325112867, 0.7933533402912352,
                                                  0.6087614290087207, 0.3826834323650898, 0.1305261922200516};

/* The point of a quarter at the rational parameter u = tan(phi / 2):
 * s = sin phi = 2u / (1 + u^2), c = cos phi = (1 - u^2) / (1 + u^2). */
static void at_parameter(double u, double* s, double* c)
{
    const double denominator = 1 + u * u;
    *s = 2 * u / denominator;
    *c = (1 - u) * (1 + u) / denominator;
}

/* How fast the arc grows with u: sqrt(a^2 c^2 + b^2 s^2) 2 / (1 + u^2). */
static double arc_speed(const border* e, double u)
{
    const double denominator = 1 + u * u, across = e->area.half_width * ((1 - u) * (1 + u)),
                 along = 2 * e->area.half_height * u;
    return 2 * sqrt(across * across + along * along) / (denominator * denominator);
}

/* The table of the quarter's arc. As a function of u, the arc is analytic
 * but for the zeros of a^2 (1 - u^2)^2 + 4 b^2 u^2 and u = +-i; the nearest
 * to [0, 1] lie at (x, +-y): (sqrt(1 - r^2), r) for r = b / a <= 1, else
 * (0, 1 / (r + sqrt(r^2 - 1))). Each panel [p, q] is an eighth of the
 * distance from p to them wide, so that they lie at least 7 (q - p) from it,
 * outside the Bernstein ellipse of parameter rho = 15 + sqrt(224) > 29.9
 * about it: the interpolant's error is then below 4 M rho^-11 / (rho - 1)
 * < 1e-17 M, M the largest arc there, about the quarter's (Trefethen,
 * Approximation Theory and Approximation Practice, theorem 8.2). The values
 * at the points come from Carlson's integrals. Returns 0, leaving every arc
 * to Carlson, for an ellipse so flat (beyond about 1000 : 1 wide, 300 : 1
 * tall) that PANELS are too few. */
static int build_table(const border* e, arc_table* table)
{
    const double ratio = e->area.half_height / e->area.half_width;
    const double near_x = ratio <= 1 ? sqrt((1 - ratio) * (1 + ratio)) : 0;
    const double near_y = ratio <= 1 ? ratio : 1 / (ratio + sqrt((ratio - 1) * (ratio + 1)));
    size_t count = 0;
    table->knot[0] = 0;
    table->arc[0] = 0;
    for (double p = 0; p < 1; ++count) {
        if (count == PANELS)
            return 0;
        double q = p + sqrt((p - near_x) * (p - near_x) + near_y * near_y) / 8;
        if (q > 1)
            q = 1;
        double value[NODES];
        for (int k = 0; k < NODES; ++k) {
            const double x = k < NODES / 2 ? chebyshev_point[k] : -chebyshev_point[NODES - 1 - k];
            double s, c;
            at_parameter((p + q) / 2 + (q - p) / 2 * x, &s, &c);
            value[k] = quarter_arc(e, s, c);
        }
        /* c_j = (2 / N) sum over the points of value T_j(x), the first halved. */
        double coefficient[NODES] = {0};
        for (int k = 0; k < NODES; ++k) {
            const double x = k < NODES / 2 ? chebyshev_point[k] : -chebyshev_point[NODES - 1 - k];
            double before = 1, now = x;
            coefficient[0] += value[k];
            for (int j = 1; j < NODES; ++j) {
                coefficient[j] += value[k] * now;
                const double next = 2 * x * now - before;
                before = now;
                now = next;
            }
        }
        for (int j = 0; j < NODES; ++j)
            coefficient[j] = coefficient[j] * 2 / NODES;
        coefficient[0] /= 2;
        /* Into powers of t: T_{j+1} = 2t T_j - T_{j-1}, with integer
         * coefficients, exact in double. The powers' coefficients grow like
         * (1 + sqrt(2))^j, but the c_j fall faster (by rho > 29 a degree), so
         * the sum loses nothing to cancellation. */
        double before[NODES] = {1}, now[NODES] = {0, 1}, *power = table->power[count];
        for (int i = 0; i < NODES; ++i)
            power[i] = coefficient[0] * before[i] + coefficient[1] * now[i];
        for (int j = 2; j < NODES; ++j) {
            double next[NODES];
            for (int i = 0; i < NODES; ++i)
                next[i] = (i > 0 ? 2 * now[i - 1] : 0) - before[i];
            for (int i = 0; i < NODES; ++i) {
                power[i] += coefficient[j] * next[i];
                before[i] = now[i];
                now[i] = next[i];
            }
        }
        double s, c;
        at_parameter(q, &s, &c);
        table->knot[count + 1] = q;
        table->arc[count + 1] = q < 1 ? quarter_arc(e, s, c) : e->quarter;
        table->speed[count + 1] = arc_speed(e, q);
        table->middle[count] = (p + q) / 2;
        table->scale[count] = 2 / (q - p);
        p = q;
    }
    table->panels = count;
    table->speed[0] = arc_speed(e, 0);
    for (size_t c = 0, j = 0, k = 0; c < GRID; ++c) {
        while (j + 1 < count && table->knot[j + 1] <= (double)c / GRID)
            ++j;
        while (k + 1 < count && table->arc[k + 1] <= (double)c / GRID * e->quarter)
            ++k;
        table->by_knot[c] = (unsigned char)j;
        table->by_arc[c] = (unsigned char)k;
    }
    return 1;
}

/* The last panel whose `ends` value (knot or arc) is at most `value`, from
 * the panel at `share` (of [0, 1]) in `grid`: a step or none, mostly. */
static size_t panel_of(const arc_table* table, const double* ends, const unsigned char* grid, double value,
                       double share)
{
    const double cell = share * GRID;
    size_t j = grid[cell < GRID - 1 ? (size_t)cell : GRID - 1];
    while (j > 0 && ends[j] > value)
        --j;
    while (j + 1 < table->panels && ends[j + 1] <= value)
        ++j;
    return j;
}

/* The interpolant of panel j at u, by Estrin's scheme (pairs, then pairs of
 * pairs: a short chain of dependent operations). */
static double table_arc(const arc_table* table, size_t j, double u)
{
    const double t = (u - table->middle[j]) * table->scale[j], t2 = t * t, t4 = t2 * t2;
    const double* m = table->power[j];
    const double low = (m[0] + m[1] * t) + (m[2] + m[3] * t) * t2 + ((m[4] + m[5] * t) + (m[6] + m[7] * t) * t2) * t4;
    const double high = (m[8] + m[9] * t) + (m[10] + m[11] * t) * t2;
    return low + high * (t4 * t4);
}

void pw_border_prepare(const pw_marker_frame* frame, border* b, arc_table* table)
{
    b->area = inner_area_of(frame);
    b->width = b->area.right - b->area.left;
    b->height = b->area.bottom - b->area.top;
    b->ellipse = frame->shape == PW_MARKER_ELLIPSE;
    b->length = 2 * (b->width + b->height);
    b->table = NULL;
    if (b->ellipse && b->area.half_width > 0 && b->area.half_height > 0) {
        const double ratio = b->area.half_height / b->area.half_width;
        b->ratio2 = ratio * ratio;
        b->per_width = 1 / b->area.half_width;
        b->per_height = 1 / b->area.half_height;
        b->k2 = (1 - ratio) * (1 + ratio);
        b->quarter = quarter_arc(b, 1, 0);
        b->start = quarter_arc(b, sqrt(0.5), sqrt(0.5));
        b->length = 4 * b->quarter;
        b->table = build_table(b, table) ? table : NULL;
    }
}

/* A place taken into [0, length). */
double pw_border_wrap(double place, double length)
{
    /* More than a lap away (a steady layout pulled far, after a resize):
     * fmod is exact, and leaves the places within a lap as they were. */
    if (!(place >= -length && place < 2 * length) && isfinite(place) && length > 0)
        place = fmod(place, length);
    if (place < 0)
        place += length;
    if (place >= length)
        place -= length;
    return place < 0 ? 0 : place;
}

/* Where the ray from the centre through (x, y), not the centre, meets the
 * rectangle. */
static void rectangle_ray(const border* r, double x, double y, double* bx, double* by)
{
    const double dx = x - r->area.centre_x, dy = y - r->area.centre_y;
    if (fabs(dx) * r->area.half_height >= fabs(dy) * r->area.half_width) {
        *bx = dx < 0 ? r->area.left : r->area.right;
        *by = pw_clamp(r->area.centre_y + r->area.half_width * (dy / fabs(dx)), r->area.top, r->area.bottom);
    } else {
        *bx = pw_clamp(r->area.centre_x + r->area.half_height * (dx / fabs(dy)), r->area.left, r->area.right);
        *by = dy < 0 ? r->area.top : r->area.bottom;
    }
}

/* The place of (x, y), a point on the rectangle's sides. Each corner belongs
 * to the side that starts there, clockwise. */
static double rectangle_side_place(const border* r, double x, double y)
{
    if (y == r->area.top && x < r->area.right)
        return x - r->area.left;
    if (x == r->area.right && y < r->area.bottom)
        return r->width + (y - r->area.top);
    if (y == r->area.bottom && x > r->area.left)
        return r->width + r->height + (r->area.right - x);
    return pw_border_wrap(2 * r->width + r->height + (r->area.bottom - y), r->length);
}

/* The place of (x, y), a point on the rectangle. A point inside it takes the
 * place where its ray from the centre meets it, a point outside that of the
 * nearest point on it (no output of pw_marker_place is either); the centre
 * itself and non-finite points take 0. */
static double rectangle_place(const border* r, float fx, float fy)
{
    if (!isfinite(fx) || !isfinite(fy))
        return 0;
    double x = pw_clamp((double)fx, r->area.left, r->area.right), y = pw_clamp((double)fy, r->area.top, r->area.bottom);
    if (x > r->area.left && x < r->area.right && y > r->area.top && y < r->area.bottom) {
        if (x == r->area.centre_x && y == r->area.centre_y)
            return 0;
        rectangle_ray(r, x, y, &x, &y);
    }
    return rectangle_side_place(r, x, y);
}

/* The point at `place`, in [0, length): one coordinate is its side's exactly. */
static void rectangle_point(const border* r, double place, double* x, double* y)
{
    const double w = r->width, h = r->height;
    if (place < w) {
        *x = pw_clamp(r->area.left + place, r->area.left, r->area.right);
        *y = r->area.top;
    } else if (place < w + h) {
        *x = r->area.right;
        *y = pw_clamp(r->area.top + (place - w), r->area.top, r->area.bottom);
    } else if (place < 2 * w + h) {
        *x = pw_clamp(r->area.right - (place - w - h), r->area.left, r->area.right);
        *y = r->area.bottom;
    } else {
        *x = r->area.left;
        *y = pw_clamp(r->area.bottom - (place - 2 * w - h), r->area.top, r->area.bottom);
    }
}

/* The place of (x, y), a point on the ellipse; a point off it takes the place
 * of its ray from the centre, scaled to the unit circle; the centre and
 * non-finite points take 0. The quarters, clockwise from the top vertex:
 * top-right, bottom-right, bottom-left, top-left. */
static double ellipse_place(const border* e, double fx, double fy)
{
    const double ux = (fx - e->area.centre_x) * e->per_width, uy = (fy - e->area.centre_y) * e->per_height;
    const double r = sqrt(ux * ux + uy * uy);
    if (!(r > 0) || !isfinite(r))
        return 0;
    double arc;
    if (e->table) {
        const double u = fabs(ux) / (r + fabs(uy)); /* tan(phi / 2) = s / (1 + c) */
        arc = table_arc(e->table, panel_of(e->table, e->table->knot, e->table->by_knot, u, u), u);
    } else {
        arc = quarter_arc(e, fabs(ux) / r, fabs(uy) / r);
    }
    const double q = e->quarter;
    /* arc, 2q - arc, 2q + arc or 4q - arc by quarter, chosen without a branch
     * (on the axes two quarters give the same place). */
    const int right = ux >= 0, below = uy >= 0;
    const double from_top = (below ? 2 * q : right ? 0 : 4 * q) + (below == right ? -arc : arc);
    const double place = from_top + e->start;
    return place >= e->length ? place - e->length : place;
}

/* The point of a quarter whose arc from its top or bottom vertex is `arc`, in
 * [0, quarter], as (s, c) of quarter_arc. Newton's method on the rational
 * parameter u = tan(phi / 2), on the table's interpolant within its panel
 * (else on Carlson's arc over all of [0, 1]); kept inside a bracket that every
 * step narrows, bisecting where Newton would leave it, until the step
 * vanishes. */
static void quarter_point(const border* e, double arc, double* s, double* c)
{
    if (!(arc > 0) || arc >= e->quarter) {
        at_parameter(arc > 0 ? 1 : 0, s, c);
        return;
    }
    /* The bracket: the table's panel that holds the arc, starting from the
     * cubic through its ends' parameters and slopes (the inverse's Hermite
     * interpolant); else all of [0, 1]. */
    const arc_table* table = e->table;
    size_t j = 0;
    double low = 0, high = 1, u = arc / e->quarter, close = 0x1p-52;
    if (table) {
        j = panel_of(table, table->arc, table->by_arc, arc, arc / e->quarter);
        low = table->knot[j];
        high = table->knot[j + 1];
        const double width = table->arc[j + 1] - table->arc[j], a = (arc - table->arc[j]) / width;
        const double a2 = a * a, a3 = a2 * a;
        u = (2 * a3 - 3 * a2 + 1) * low + (a3 - 2 * a2 + a) * (width / table->speed[j]) + (3 * a2 - 2 * a3) * high +
            (a3 - a2) * (width / table->speed[j + 1]);
        if (!(u >= low && u <= high))
            u = (low + high) / 2;
        /* Within a panel the arc's second derivative is at most about its
         * first over the panel's width, so a Newton step of less than
         * 2^-26 of the width leaves an error of order 2^-52 of it. */
        close = 0x1p-26 * (high - low);
    }
    for (int step = 0; step < 200; ++step) {
        double su, cu;
        at_parameter(u, &su, &cu);
        const double miss = (table ? table_arc(table, j, u) : quarter_arc(e, su, cu)) - arc;
        if (miss == 0)
            break;
        if (miss < 0)
            low = u;
        else
            high = u;
        double next = u - miss / arc_speed(e, u);
        if (!(next > low && next < high))
            next = (low + high) / 2;
        const double change = fabs(next - u);
        u = next;
        if (change <= close || high - low <= 0x1p-52)
            break;
    }
    at_parameter(u, s, c);
}

static void ellipse_point(const border* e, double place, double* x, double* y)
{
    const double q = e->quarter, from_top = pw_border_wrap(place - e->start, e->length);
    int quarter;
    double arc;
    if (from_top < q) {
        quarter = 0;
        arc = from_top;
    } else if (from_top < 2 * q) {
        quarter = 1;
        arc = 2 * q - from_top;
    } else if (from_top < 3 * q) {
        quarter = 2;
        arc = from_top - 2 * q;
    } else {
        quarter = 3;
        arc = e->length - from_top;
    }
    double s, c;
    quarter_point(e, pw_clamp(arc, 0, q), &s, &c);
    const double ux = quarter < 2 ? s : -s, uy = quarter == 0 || quarter == 3 ? -c : c;
    *x = pw_clamp(e->area.centre_x + e->area.half_width * ux, e->area.left, e->area.right);
    *y = pw_clamp(e->area.centre_y + e->area.half_height * uy, e->area.top, e->area.bottom);
}

double pw_border_place(const border* b, const pw_marker* m)
{
    return b->ellipse ? ellipse_place(b, (double)m->x, (double)m->y) : rectangle_place(b, m->x, m->y);
}

void pw_border_point(const border* b, double place, double* x, double* y)
{
    if (b->ellipse)
        ellipse_point(b, place, x, y);
    else
        rectangle_point(b, place, x, y);
}

size_t pw_border_places_work_size(void) { return sizeof(arc_table) + 8; }

int pw_border_places(const pw_marker_frame* frame, const pw_marker* markers, size_t count, double* places, void* work,
                     size_t work_size)
{
    if (!frame_usable(frame) || ((!markers || !places) && count > 0) || !work ||
        work_size < pw_border_places_work_size())
        return 0;
    arc_table* table = (arc_table*)(void*)((unsigned char*)work + (8 - (uintptr_t)work % 8) % 8);
    border b;
    pw_border_prepare(frame, &b, table);
    for (size_t i = 0; i < count; ++i) {
        const pw_marker* m = &markers[i];
        const int usable = pw_on_border(m) && b.area.half_width > 0 && b.area.half_height > 0;
        places[i] = usable ? pw_border_place(&b, m) : (double)NAN;
    }
    return 1;
}

double pw_border_ray(const border* b, double x, double y, double* bx, double* by)
{
    if (b->ellipse) {
        const double ux = (x - b->area.centre_x) * b->per_width, uy = (y - b->area.centre_y) * b->per_height;
        const double r = sqrt(ux * ux + uy * uy);
        *bx = pw_clamp(b->area.centre_x + b->area.half_width * (ux / r), b->area.left, b->area.right);
        *by = pw_clamp(b->area.centre_y + b->area.half_height * (uy / r), b->area.top, b->area.bottom);
        return ellipse_place(b, x, y);
    }
    /* A point on the sides is its own border point, as for rectangle_place. */
    const int inside = x >= b->area.left && x <= b->area.right && y >= b->area.top && y <= b->area.bottom;
    const int on_side = inside && (x == b->area.left || x == b->area.right || y == b->area.top || y == b->area.bottom);
    *bx = x;
    *by = y;
    if (!on_side)
        rectangle_ray(b, x, y, bx, by);
    return rectangle_side_place(b, *bx, *by);
}

/* The root s of F(s) = (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 - 1 (z0,
 * z1 > 0): F falls from +inf at s = -1, and its root lies in [z1 - 1, 0] for
 * a point inside the ellipse, in [0, |(r0 z0, z1)| - 1] outside it.
 * Bisection until the midpoint equals an end, so that every build takes the
 * same steps to the same double. */
static double ellipse_root(double r0, double z0, double z1)
{
    const double n0 = r0 * z0;
    const int outside = z0 * z0 + z1 * z1 > 1;
    double low = outside ? 0 : z1 - 1, high = outside ? sqrt(n0 * n0 + z1 * z1) - 1 : 0;
    for (;;) {
        const double s = low + (high - low) / 2;
        if (s == low || s == high)
            return s;
        const double a = n0 / (s + r0), b = z1 / (s + 1);
        const double f = a * a + b * b - 1;
        if (f > 0)
            low = s;
        else if (f < 0)
            high = s;
        else
            return s;
    }
}

/* The nearest point of the ellipse with semi-axes e0 >= e1 to (y0, y1), both
 * >= 0: at the normal through the point, x = r0 y0 / (s + r0)
 * and y = y1 / (s + 1) scaled back, s the root above (Eberly's method). On
 * the major axis the nearest points are a pair (x0, +-x1), or the vertex. */
static void ellipse_nearest_quadrant(double e0, double e1, double y0, double y1, double* x0, double* x1)
{
    if (y1 > 0) {
        if (y0 > 0) {
            const double z0 = y0 / e0, z1 = y1 / e1, r0 = (e0 / e1) * (e0 / e1);
            const double s = ellipse_root(r0, z0, z1);
            *x0 = r0 * y0 / (s + r0);
            *x1 = y1 / (s + 1);
        } else {
            *x0 = 0;
            *x1 = e1;
        }
        return;
    }
    const double numerator = e0 * y0, denominator = e0 * e0 - e1 * e1;
    if (numerator < denominator) {
        const double ratio = numerator / denominator;
        *x0 = e0 * ratio;
        *x1 = e1 * sqrt(1 - ratio * ratio);
    } else {
        *x0 = e0;
        *x1 = 0;
    }
}

double pw_border_nearest(const border* b, double x, double y, double* distance)
{
    const inner_area* a = &b->area;
    double bx, by;
    if (!b->ellipse) {
        /* Outside, the nearest point is the clamped one; inside, the nearest
         * side's, ties to the top, then the left, the right, the bottom. */
        bx = pw_clamp(x, a->left, a->right);
        by = pw_clamp(y, a->top, a->bottom);
        if (bx == x && by == y) {
            const double top = y - a->top, left = x - a->left, right = a->right - x, bottom = a->bottom - y;
            if (top <= left && top <= right && top <= bottom)
                by = a->top;
            else if (left <= right && left <= bottom)
                bx = a->left;
            else if (right <= bottom)
                bx = a->right;
            else
                by = a->bottom;
        }
    } else {
        /* In the first quadrant about the major axis, the signs restored
         * after; where the nearest points are a pair across an axis, the one
         * above, or on the left. */
        const double dx = x - a->centre_x, dy = y - a->centre_y;
        const int wide = a->half_width >= a->half_height;
        const double e0 = wide ? a->half_width : a->half_height, e1 = wide ? a->half_height : a->half_width;
        const double along = wide ? dx : dy, across = wide ? dy : dx;
        double x0, x1;
        if (e0 == e1 && along == 0 && across == 0) {
            x0 = 0;
            x1 = e1;
        } else {
            ellipse_nearest_quadrant(e0, e1, fabs(along), fabs(across), &x0, &x1);
        }
        x0 = along < 0 ? -x0 : x0;
        x1 = across > 0 ? x1 : -x1;
        bx = a->centre_x + (wide ? x0 : x1);
        by = a->centre_y + (wide ? x1 : x0);
    }
    const double ex = bx - x, ey = by - y;
    *distance = sqrt(ex * ex + ey * ey);
    return b->ellipse ? ellipse_place(b, bx, by) : rectangle_side_place(b, bx, by);
}
