/* The inner area's border as the spread sees it: arc length along it, the
 * place of a marker's point and the point at a place. Internal; not
 * installed. */
#ifndef PATHWICK_MARKER_BORDER_H
#define PATHWICK_MARKER_BORDER_H

#include "frame.h"

#include <math.h>
#include <stddef.h>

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

/* Whether a marker is one to spread: OFF_SCREEN or BEHIND, at a finite point
 * (one whose x or y is not finite is left as it is, like a marker not on the
 * border). */
static inline int pw_on_border(const pw_marker* m)
{
    return (m->state == PW_MARKER_OFF_SCREEN || m->state == PW_MARKER_BEHIND) && isfinite(m->x) && isfinite(m->y);
}

/* The border of `frame` (usable), with the ellipse's table in `table`. */
void pw_border_prepare(const pw_marker_frame* frame, border* b, arc_table* table);

/* A place taken into [0, length). */
double pw_border_wrap(double place, double length);

/* The place of the marker's point, in [0, length): a point on the border
 * gives its arc length; a point off it, that of its ray from the centre; the
 * centre and non-finite points, 0. */
double pw_border_place(const border* b, const pw_marker* m);

/* The point at `place`, in [0, length), as pw_marker_place puts points on the
 * border (on the rectangle, one coordinate is its side's exactly). */
void pw_border_point(const border* b, double place, double* x, double* y);

/* Where the ray from the inner centre through (x, y) meets the border, and
 * that point's place; (x, y) finite and not the centre. */
double pw_border_ray(const border* b, double x, double y, double* bx, double* by);

/* The place of the border point nearest (x, y), a finite point, and in
 * `distance` how far it is. Where two are equally near, the one nearer the
 * top wins, then the one nearer the left; on the ellipse the point is found
 * to double precision. */
double pw_border_nearest(const border* b, double x, double y, double* distance);

/* The bytes of `work` that pw_border_places needs. */
size_t pw_border_places_work_size(void);

/* Each marker's place along the border of `frame` into `places` (NaN for a
 * marker that is not OFF_SCREEN or BEHIND, or whose point is not finite).
 * Returns 1, or 0 writing nothing for an unusable frame, NULL arrays with
 * `count` > 0, or too little `work`. */
int pw_border_places(const pw_marker_frame* frame, const pw_marker* markers, size_t count, double* places, void* work,
                     size_t work_size);

#endif
