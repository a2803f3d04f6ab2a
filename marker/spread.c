/* Many border markers laid out along the inner area's border: no two closer
 * than a gap, in their order around it, moved as little as possible (an exact
 * least-squares solution), and those that do not fit hidden behind the nearest
 * shown one. Plain IEEE arithmetic and sqrt only, in a fixed order, and a sort
 * of our own, so that every build gives the same bits. */
#include "pathwick/marker.h"

#include "frame.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

/* Distances to shown markers within this many pixels of each other are a tie
 * when a hidden marker picks the one that shows it. */
#define TIE_PIXELS 1e-6

/* A marker to sort: its key (a double's order as an unsigned integer, see
 * order_key) and its index, which breaks ties. */
typedef struct entry {
    uint64_t key;
    size_t index;
} entry;

/* A block of pool-adjacent-violators: the sum of its values and where it ends
 * (exclusive). Lives in the sort's spare array, which has the same size. */
typedef struct block {
    double sum;
    size_t end;
} block;
typedef char block_fits_an_entry[sizeof(block) == sizeof(entry) ? 1 : -1];

/* The arc of a quarter of the ellipse as a function of its rational
 * parameter u in [0, 1] (see quarter_point), on panels: a Chebyshev
 * interpolant of degree NODES - 1 on each, kept as powers of t, the panel
 * scaled to [-1, 1]; and where to start looking for the panel of a parameter
 * or an arc. */
#define PANELS 64
#define NODES 12
#define GRID 512
typedef struct arc_table {
    size_t panels;
    double knot[PANELS + 1];              /* u at the panels' ends */
    double arc[PANELS + 1];               /* the arc there */
    double speed[PANELS + 1];             /* and how fast it grows with u */
    double middle[PANELS], scale[PANELS]; /* the panel's middle, and 2 / its width */
    double power[PANELS][NODES];
    unsigned char by_knot[GRID], by_arc[GRID]; /* the panel at each GRID-th of [0, 1] and of the quarter */
} arc_table;
typedef char table_arc_takes_twelve[NODES == 12 ? 1 : -1];

/* The inner area's border, as pw_marker_place sees it, and its arc length:
 * measured clockwise on screen (y down) from where the ray from the centre
 * towards the top-left corner meets the border. */
typedef struct border {
    inner_area area;
    double width, height; /* the rectangle's sides */
    int ellipse;
    double ratio2, k2;            /* the ellipse: (b / a)^2 and 1 - (b / a)^2, a and b its semi-axes */
    double per_width, per_height; /* 1 / a and 1 / b */
    double quarter, start;        /* a quarter's length; the arc from the start to the top vertex */
    double length;
    const arc_table* table; /* NULL: every arc from Carlson's integrals */
} border;

static double clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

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

static void prepare_border(const pw_marker_frame* frame, border* b, arc_table* table)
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
static double wrap(double place, double length)
{
    if (place < 0)
        place += length;
    if (place >= length)
        place -= length;
    return place < 0 ? 0 : place;
}

/* The place of (x, y), a point on the rectangle. A point off it (no output of
 * pw_marker_place) takes the place where its ray from the centre meets it;
 * the centre itself and non-finite points take 0. */
static double rectangle_place(const border* r, float fx, float fy)
{
    if (!isfinite(fx) || !isfinite(fy))
        return 0;
    double x = clamp(fx, r->area.left, r->area.right), y = clamp(fy, r->area.top, r->area.bottom);
    if (x > r->area.left && x < r->area.right && y > r->area.top && y < r->area.bottom) {
        const double dx = x - r->area.centre_x, dy = y - r->area.centre_y;
        if (dx == 0 && dy == 0)
            return 0;
        if (fabs(dx) * r->area.half_height >= fabs(dy) * r->area.half_width) {
            x = dx < 0 ? r->area.left : r->area.right;
            y = clamp(r->area.centre_y + r->area.half_width * (dy / fabs(dx)), r->area.top, r->area.bottom);
        } else {
            x = clamp(r->area.centre_x + r->area.half_height * (dx / fabs(dy)), r->area.left, r->area.right);
            y = dy < 0 ? r->area.top : r->area.bottom;
        }
    }
    /* Each corner belongs to the side that starts there, clockwise. */
    if (y == r->area.top && x < r->area.right)
        return x - r->area.left;
    if (x == r->area.right && y < r->area.bottom)
        return r->width + (y - r->area.top);
    if (y == r->area.bottom && x > r->area.left)
        return r->width + r->height + (r->area.right - x);
    return wrap(2 * r->width + r->height + (r->area.bottom - y), r->length);
}

/* The point at `place`, in [0, length): one coordinate is its side's exactly. */
static void rectangle_point(const border* r, double place, double* x, double* y)
{
    const double w = r->width, h = r->height;
    if (place < w) {
        *x = clamp(r->area.left + place, r->area.left, r->area.right);
        *y = r->area.top;
    } else if (place < w + h) {
        *x = r->area.right;
        *y = clamp(r->area.top + (place - w), r->area.top, r->area.bottom);
    } else if (place < 2 * w + h) {
        *x = clamp(r->area.right - (place - w - h), r->area.left, r->area.right);
        *y = r->area.bottom;
    } else {
        *x = r->area.left;
        *y = clamp(r->area.bottom - (place - 2 * w - h), r->area.top, r->area.bottom);
    }
}

/* The place of (x, y), a point on the ellipse; a point off it takes the place
 * of its ray from the centre, scaled to the unit circle; the centre and
 * non-finite points take 0. The quarters, clockwise from the top vertex:
 * top-right, bottom-right, bottom-left, top-left. */
static double ellipse_place(const border* e, float fx, float fy)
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
    const double q = e->quarter, from_top = wrap(place - e->start, e->length);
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
    quarter_point(e, clamp(arc, 0, q), &s, &c);
    const double ux = quarter < 2 ? s : -s, uy = quarter == 0 || quarter == 3 ? -c : c;
    *x = clamp(e->area.centre_x + e->area.half_width * ux, e->area.left, e->area.right);
    *y = clamp(e->area.centre_y + e->area.half_height * uy, e->area.top, e->area.bottom);
}

static double place_of(const border* b, const pw_marker* m)
{
    return b->ellipse ? ellipse_place(b, m->x, m->y) : rectangle_place(b, m->x, m->y);
}

/* A double's order as an unsigned integer: -0 and +0 alike, NaN after +inf. */
static uint64_t order_key(double value)
{
    if (isnan(value))
        return UINT64_MAX;
    value += 0.0;
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits >> 63 ? ~bits : bits | (UINT64_C(1) << 63);
}

/* The value of a key of a place (a double >= 0). */
static double place_of_key(uint64_t key)
{
    const uint64_t bits = key & ~(UINT64_C(1) << 63);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* Sorts items by key, stably (equal keys keep their order): insertion sort on
 * short runs, then bottom-up merges between `items` and `spare`. */
static void merge_sort(entry* items, entry* spare, size_t count)
{
    enum { run = 16 };
    for (size_t start = 0; start < count; start += run) {
        const size_t end = count - start < run ? count : start + run;
        for (size_t i = start + 1; i < end; ++i) {
            const entry item = items[i];
            size_t j = i;
            for (; j > start && items[j - 1].key > item.key; --j)
                items[j] = items[j - 1];
            items[j] = item;
        }
    }
    entry *from = items, *to = spare;
    for (size_t width = run; width < count; width *= 2) {
        for (size_t left = 0; left < count; left += 2 * width) {
            const size_t middle = count - left < width ? count : left + width;
            const size_t right = count - left < 2 * width ? count : left + 2 * width;
            size_t i = left, j = middle, out = left;
            while (i < middle && j < right)
                to[out++] = from[j].key < from[i].key ? from[j++] : from[i++];
            while (i < middle)
                to[out++] = from[i++];
            while (j < right)
                to[out++] = from[j++];
        }
        entry* swap = from;
        from = to;
        to = swap;
    }
    if (from != items)
        memcpy(items, from, count * sizeof *items);
}

/* From this many markers on, the sorts go by the keys' bytes (their cost grows
 * with the count alone), with 8 x 256 counters in the work. */
#define RADIX_FROM 1024
#define DIGITS 8

/* The same order as merge_sort: a least-significant-digit radix sort, a byte
 * a pass (each pass stable), skipping the bytes that all keys share. */
static void radix_sort(entry* items, entry* spare, size_t count, size_t* counters)
{
    memset(counters, 0, sizeof *counters * 256 * DIGITS);
    for (size_t i = 0; i < count; ++i)
        for (size_t d = 0; d < DIGITS; ++d)
            ++counters[256 * d + ((items[i].key >> (8 * d)) & 255)];
    entry *from = items, *to = spare;
    for (size_t d = 0; d < DIGITS; ++d) {
        size_t* place = counters + 256 * d;
        if (place[(from[0].key >> (8 * d)) & 255] == count)
            continue;
        for (size_t b = 0, sum = 0; b < 256; ++b) {
            const size_t here = place[b];
            place[b] = sum;
            sum += here;
        }
        for (size_t i = 0; i < count; ++i)
            to[place[(from[i].key >> (8 * d)) & 255]++] = from[i];
        entry* swap = from;
        from = to;
        to = swap;
    }
    if (from != items)
        memcpy(items, from, count * sizeof *items);
}

static void sort_entries(entry* items, entry* spare, size_t count, size_t* counters)
{
    if (count >= RADIX_FROM)
        radix_sort(items, spare, count, counters);
    else
        merge_sort(items, spare, count);
}

/* Marks in `chosen` the `k` of `count` items (in index order) that a stable
 * sort would put first, 0 < k < count, by finding the k-th key a byte at a
 * time from the top, keeping in `spare` only the keys still in question. */
static void choose_first(entry* items, entry* spare, size_t count, size_t k, size_t* counters, unsigned char* chosen)
{
    memset(chosen, 0, items[count - 1].index + 1);
    if (count < RADIX_FROM) {
        merge_sort(items, spare, count);
        for (size_t i = 0; i < k; ++i)
            chosen[items[i].index] = 1;
        return;
    }
    const entry* candidates = items;
    size_t remaining = count, need = k; /* how many more to take among the candidates */
    uint64_t prefix = 0;
    for (size_t d = DIGITS; d-- > 0;) {
        memset(counters, 0, 256 * sizeof *counters);
        for (size_t i = 0; i < remaining; ++i)
            ++counters[(candidates[i].key >> (8 * d)) & 255];
        size_t b = 0;
        while (counters[b] < need)
            need -= counters[b++];
        prefix |= (uint64_t)b << (8 * d);
        if (counters[b] == need) { /* all of this byte's keys are in: the first k end with them */
            const uint64_t last = prefix >> (8 * d);
            for (size_t i = 0; i < count; ++i)
                chosen[items[i].index] = (items[i].key >> (8 * d)) <= last;
            return;
        }
        size_t kept = 0;
        for (size_t i = 0; i < remaining; ++i)
            if (((candidates[i].key >> (8 * d)) & 255) == b)
                spare[kept++] = candidates[i];
        candidates = spare;
        remaining = kept;
    }
    /* `prefix` is the k-th key; of the keys equal to it, the first `need`. */
    for (size_t i = 0; i < count; ++i)
        if (items[i].key < prefix || (items[i].key == prefix && need > 0 && need--))
            chosen[items[i].index] = 1;
}

/* Pools adjacent violators on a_i = s_i - i gap, with a_0 raised and a_{n-1}
 * lowered by mu (s in t): the blocks' sums and ends; returns how many. The
 * means are compared as cross products, without a division. */
static size_t pool(const double* t, size_t n, double gap, double mu, block* blocks)
{
    size_t size = 0;
    for (size_t k = 0; k < n; ++k) {
        double value = t[k] - (double)k * gap;
        if (k == 0)
            value += mu;
        if (k == n - 1)
            value -= mu;
        blocks[size].sum = value;
        blocks[size].end = k + 1;
        ++size;
        while (size >= 2) {
            const size_t start_last = blocks[size - 2].end, start_before = size >= 3 ? blocks[size - 3].end : 0;
            const double count_before = (double)(start_last - start_before);
            const double count_last = (double)(blocks[size - 1].end - start_last);
            if (!(blocks[size - 2].sum * count_last > blocks[size - 1].sum * count_before))
                break;
            blocks[size - 2].sum += blocks[size - 1].sum;
            blocks[size - 2].end = blocks[size - 1].end;
            --size;
        }
    }
    return size;
}

/* The sum C_k of the first k of a_0..a_{n-1} (reverse: of -a_{n-1}..-a_0),
 * from the prefix sums P of a (P_0 = 0). */
static double first_sum(const double* prefix, size_t n, int reverse, size_t k)
{
    return reverse ? prefix[n - k] - prefix[n] : prefix[k];
}

/* The lower convex hull of the points (k, C_k), k = 1..n-1 (n >= 2), left to
 * right; returns how many vertices. Cross products, no division. */
static size_t lower_hull(const double* prefix, size_t n, int reverse, size_t* hull)
{
    size_t size = 0;
    for (size_t k = 1; k < n; ++k) {
        const double ck = first_sum(prefix, n, reverse, k);
        while (size >= 2) {
            const size_t a = hull[size - 2], b = hull[size - 1];
            const double ca = first_sum(prefix, n, reverse, a), cb = first_sum(prefix, n, reverse, b);
            if ((double)(b - a) * (ck - ca) > (double)(k - a) * (cb - ca))
                break;
            --size;
        }
        hull[size++] = k;
    }
    return size;
}

/* One envelope, u_0(mu) forwards or -u_{n-1}(mu) in reverse: the least over
 * k < n of (C_k + mu) / k, which is the slope from (0, -mu) to the lower hull
 * of the points (k, C_k), touching it further right as mu grows; and C_n / n,
 * the mean, once that is less. */
typedef struct envelope {
    const double* prefix;
    size_t n;
    int reverse;
    const size_t* hull;
    size_t vertices, at; /* the vertex touched; at == vertices: the mean */
} envelope;

static double envelope_slope(const envelope* e) { return e->at < e->vertices ? 1.0 / (double)e->hull[e->at] : 0.0; }

static double envelope_value(const envelope* e) /* at mu = 0 */
{
    const size_t k = e->at < e->vertices ? e->hull[e->at] : e->n;
    return first_sum(e->prefix, e->n, e->reverse, k) / (double)k;
}

/* Where the envelope leaves its current line, or INFINITY. */
static double envelope_end(const envelope* e)
{
    if (e->at == e->vertices)
        return INFINITY;
    const size_t v = e->hull[e->at];
    const double cv = first_sum(e->prefix, e->n, e->reverse, v), cn = first_sum(e->prefix, e->n, e->reverse, e->n);
    const double to_mean = (double)v * cn / (double)e->n - cv;
    if (e->at + 1 == e->vertices)
        return to_mean;
    const size_t w = e->hull[e->at + 1];
    const double cw = first_sum(e->prefix, e->n, e->reverse, w);
    const double to_next = ((double)v * cw - (double)w * cv) / (double)(w - v);
    return to_next < to_mean ? to_next : to_mean;
}

/* Past its end: the next vertex, or the mean when that is less. */
static void envelope_advance(envelope* e)
{
    const size_t v = e->hull[e->at];
    const double cv = first_sum(e->prefix, e->n, e->reverse, v), cn = first_sum(e->prefix, e->n, e->reverse, e->n);
    const double to_mean = (double)v * cn / (double)e->n - cv;
    if (e->at + 1 < e->vertices) {
        const size_t w = e->hull[e->at + 1];
        const double cw = first_sum(e->prefix, e->n, e->reverse, w);
        if (((double)v * cw - (double)w * cv) / (double)(w - v) < to_mean) {
            ++e->at;
            return;
        }
    }
    e->at = e->vertices;
}

/* The places t_0..t_{n-1} (n >= 2; s, the places before, sorted, in t on
 * entry) that minimise sum (t_i - s_i)^2 subject to t_{i+1} - t_i >= gap and
 * t_0 + length - t_{n-1} >= gap (the cyclic order kept, neighbours gap apart
 * across the start too), with n gap <= length.
 *
 * Why this is the optimum. With u_i = t_i - i gap and a_i = s_i - i gap the
 * problem is: minimise sum (u_i - a_i)^2 with u nondecreasing and
 * u_{n-1} - u_0 <= R = length - n gap. Give the last constraint a multiplier
 * 2 mu >= 0: for fixed mu the Lagrangian is, up to a constant, sum of
 * (u_i - a'_i)^2 with a' = a but a'_0 = a_0 + mu and a'_{n-1} = a_{n-1} - mu,
 * minimised over nondecreasing u by isotonic regression (pool adjacent
 * violators, exact). Its ends are u_0(mu) = min over k of the mean of
 * a'_0..a'_{k-1} and u_{n-1}(mu) = max over k of the mean of the last k
 * values of a', so its range r(mu) is continuous, never grows with mu, and is
 * 0 once mu pools everything into one block. Take mu = 0 if r(0) <= R, else
 * the least mu with r(mu) = R: then u(mu) is feasible, complementary
 * slackness holds, and u(mu) minimises the Lagrangian, so by the KKT
 * conditions of this convex problem it is the optimum, and the only one, the
 * objective being strictly convex. u_0(mu) is min((P_k + mu) / k over k < n,
 * P_n / n), P the prefix sums of a: the slope from (0, -mu) to the lower
 * convex hull of the points (k, P_k), then the mean; -u_{n-1}(mu) is the same
 * for the reversed, negated values. Each hull takes one pass with a stack, and
 * the mu that gives r = R is found by walking both hulls' breakpoints: O(n),
 * after the sort.
 *
 * A place that pooling leaves alone (a block of one, unshifted) keeps its
 * value exactly. `prefix` holds n + 1 doubles, `lower` and `upper` n each,
 * `blocks` n. */
static void solve(double* t, size_t n, double gap, double length, double* prefix, size_t* lower, size_t* upper,
                  block* blocks)
{
    double range = length - (double)n * gap;
    if (range < 0)
        range = 0;
    double mu = 0;
    size_t size = pool(t, n, gap, 0, blocks);
    const size_t first_end = blocks[0].end, last_start = size >= 2 ? blocks[size - 2].end : 0;
    if (blocks[size - 1].sum / (double)(n - last_start) - blocks[0].sum / (double)first_end > range) {
        /* The cycle's constraint binds: the least mu >= 0 with r(mu) <= range,
         * that is low(mu) + high(mu) >= -range for the two envelopes. */
        prefix[0] = 0;
        for (size_t i = 0; i < n; ++i)
            prefix[i + 1] = prefix[i] + (t[i] - (double)i * gap);
        envelope low = {prefix, n, 0, lower, lower_hull(prefix, n, 0, lower), 0};
        envelope high = {prefix, n, 1, upper, lower_hull(prefix, n, 1, upper), 0};
        while (low.at < low.vertices && envelope_end(&low) <= 0)
            envelope_advance(&low);
        while (high.at < high.vertices && envelope_end(&high) <= 0)
            envelope_advance(&high);
        for (double from = 0;;) {
            const double slope = envelope_slope(&low) + envelope_slope(&high);
            const double value = envelope_value(&low) + envelope_value(&high);
            const double end_low = envelope_end(&low), end_high = envelope_end(&high);
            const double to = end_low < end_high ? end_low : end_high;
            if (value + slope * from >= -range) {
                mu = from;
                break;
            }
            if (to == INFINITY || value + slope * to >= -range) {
                mu = slope > 0 ? clamp((-range - value) / slope, from, to) : from;
                break;
            }
            from = to;
            if (end_low == to)
                envelope_advance(&low);
            if (end_high == to)
                envelope_advance(&high);
        }
        size = pool(t, n, gap, mu, blocks);
    }

    /* Each block's places gap apart from its mean. */
    size_t start = 0;
    for (size_t b = 0; b < size; ++b) {
        const size_t end = blocks[b].end;
        const int shifted = mu > 0 && (start == 0 || end == n);
        if (end - start > 1 || shifted) {
            const double mean = blocks[b].sum / (double)(end - start);
            for (size_t k = start; k < end; ++k)
                t[k] = mean + (double)k * gap;
        }
        start = end;
    }
}

/* The first position in the nondecreasing t[0..n) whose value is >= value. */
static size_t lower_bound(const double* t, size_t n, double value)
{
    size_t low = 0, high = n;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (t[middle] < value)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

/* The position in t (the shown markers' new places, nondecreasing, spanning
 * less than `length`) of the one nearest to `place` round the border;
 * distances within TIE_PIXELS of the least are a tie, won by the lowest
 * marker index. `*from` is where the search for the previous place ended:
 * places that come in order (but for one lap) are found by walking on. */
static size_t representative(const double* t, const size_t* index, size_t n, double place, double length, size_t* from)
{
    double q = place; /* the same place, within [t_0, t_0 + length) */
    if (q < t[0])
        q += length;
    if (q >= t[0] + length)
        q -= length;
    size_t at = *from; /* the first position whose value is >= q */
    if (at > 0 && !(t[at - 1] < q))
        at = lower_bound(t, n, q);
    while (at < n && t[at] < q)
        ++at;
    *from = at;
    const double before = at > 0 ? q - t[at - 1] : q - (t[n - 1] - length);
    const double after = at < n ? t[at] - q : t[0] + length - q;
    const double limit = (before < after ? before : after) + TIE_PIXELS;
    size_t best = n;
    /* Outwards from q both ways round, while within the limit. */
    double lap = 0;
    for (size_t j = at, steps = 0; steps < n; ++steps, ++j) {
        if (j == n)
            j = 0, lap = length;
        if (t[j] + lap - q > limit)
            break;
        if (best == n || index[j] < index[best])
            best = j;
    }
    lap = 0;
    for (size_t j = at, steps = 0; steps < n; ++steps) {
        if (j == 0)
            j = n, lap = length;
        --j;
        if (q - (t[j] - lap) > limit)
            break;
        if (best == n || index[j] < index[best])
            best = j;
    }
    return best;
}

static int on_border(const pw_marker* m) { return m->state == PW_MARKER_OFF_SCREEN || m->state == PW_MARKER_BEHIND; }

/* The work, from an 8-byte boundary: the ellipse's table, then arrays of
 * entries twice, doubles, size_t values and bytes, count of each (prefix one
 * more); from RADIX_FROM markers on, the radix sort's counters after the
 * doubles. */
#define PER_MARKER (2 * sizeof(entry) + 2 * sizeof(double) + 3 * sizeof(size_t) + 1)
#define WORK_EXTRA (sizeof(arc_table) + sizeof(double) + 8)
#define COUNTERS (sizeof(size_t) * 256 * DIGITS)

size_t pw_marker_spread_work_size(size_t count)
{
    const size_t extra = WORK_EXTRA + (count >= RADIX_FROM ? COUNTERS : 0);
    if (count > (SIZE_MAX - extra) / PER_MARKER)
        return SIZE_MAX;
    return count * PER_MARKER + extra;
}

int pw_marker_spread(const pw_marker_frame* frame, float gap, pw_marker* markers, size_t count, const float* priority,
                     size_t* shown_as, void* work, size_t work_size)
{
    const size_t need = pw_marker_spread_work_size(count);
    if (!frame_usable(frame) || (!markers && count > 0) || !(gap >= 0) || !isfinite(gap) || !work || need == SIZE_MAX ||
        work_size < need)
        return 0;
    if (shown_as)
        for (size_t i = 0; i < count; ++i)
            shown_as[i] = i;
    unsigned char* memory = (unsigned char*)work + (8 - (uintptr_t)work % 8) % 8;
    arc_table* table = (arc_table*)(void*)memory;
    border b;
    prepare_border(frame, &b, table);
    if (!(b.area.half_width > 0 && b.area.half_height > 0))
        return 1;

    entry* sorted = (entry*)(void*)(table + 1);
    entry* spare = sorted + count;
    double* places = (double*)(void*)(spare + count);
    double* prefix = places + count;
    size_t* counters = (size_t*)(void*)(prefix + count + 1);
    size_t* index = counters + (count >= RADIX_FROM ? (size_t)DIGITS * 256 : 0);
    size_t* lower = index + count;
    size_t* upper = lower + count;
    unsigned char* shown = (unsigned char*)(upper + count);

    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        if (on_border(&markers[i]))
            sorted[n++].index = i;
    if (n < 2)
        return 1;

    /* Which ones are shown: all that fit, else the first k by priority. */
    const int all_fit = (double)n * gap <= b.length;
    if (!all_fit) {
        const double capacity = b.length / gap;
        size_t k = capacity < (double)(n - 1) ? (size_t)capacity : n - 1;
        if (k < 1)
            k = 1;
        for (size_t i = 0; i < n; ++i) {
            const pw_marker* m = &markers[sorted[i].index];
            sorted[i].key = order_key(priority ? -(double)priority[sorted[i].index] : (double)m->distance);
        }
        choose_first(sorted, spare, n, k, counters, shown);
        n = 0;
        for (size_t i = 0; i < count; ++i)
            if (on_border(&markers[i]))
                sorted[n++].index = i;
    }

    /* The border order: by place, ties by index. */
    for (size_t i = 0; i < n; ++i)
        sorted[i].key = order_key(place_of(&b, &markers[sorted[i].index]));
    sort_entries(sorted, spare, n, counters);
    size_t m = 0;
    for (size_t i = 0; i < n; ++i)
        if (all_fit || shown[sorted[i].index]) {
            places[m] = place_of_key(sorted[i].key);
            index[m++] = sorted[i].index;
        }
    if (m >= 2)
        solve(places, m, gap, b.length, prefix, lower, upper, (block*)(void*)spare);

    /* Moved markers to their new places; the others keep their bits. */
    for (size_t i = 0, k = 0; i < n; ++i) {
        if (!all_fit && !shown[sorted[i].index])
            continue;
        const double place = wrap(places[k], b.length);
        pw_marker* marker = &markers[index[k++]];
        if (place == place_of_key(sorted[i].key))
            continue;
        double x, y;
        if (b.ellipse)
            ellipse_point(&b, place, &x, &y);
        else
            rectangle_point(&b, place, &x, &y);
        marker->x = (float)x;
        marker->y = (float)y;
    }
    if (all_fit)
        return 1;

    /* Each hidden marker where the shown one nearest its place is. */
    for (size_t i = 0, from = 0; i < n; ++i) {
        const size_t hidden = sorted[i].index;
        if (shown[hidden])
            continue;
        const size_t at = representative(places, index, m, place_of_key(sorted[i].key), b.length, &from);
        markers[hidden].x = markers[index[at]].x;
        markers[hidden].y = markers[index[at]].y;
        markers[hidden].state = PW_MARKER_HIDDEN;
        if (shown_as)
            shown_as[hidden] = index[at];
    }
    return 1;
}
