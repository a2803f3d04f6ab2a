/* pathwick marker: where to draw an indicator for a target, on screen or off
 * it, in front of the camera or behind it. C99, usable unchanged from C++; no
 * allocation, no global state (safe from any thread), every input defined.
 *
 * OpenGL's conventions: matrices are column-major for column vectors (the
 * same memory as row vectors stored row-major), the eye looks down -z, clip
 * y points up. Other APIs convert their matrices first (the manual page and
 * the README give the recipes); clip z is never used, so its range and a
 * reversed depth need nothing. The eye-space target is the first three rows
 * of the model-view times (target, 1). Every function works in double: the
 * float ones widen their input and give the double ones' bits. Every output
 * is the float nearest its double value.
 *
 * Without a projection the direction is eye-space (x, -y) taken as pixels: the
 * marker is always on the border (OFF_SCREEN or BEHIND), as for a compass.
 * With one, clip = projection * (eye, 1) and the projected point p is
 * ((clip.x / w + 1) * width / 2, (1 - clip.y / w) * height / 2): inside the
 * inner area's border, or on it, the marker is ON_SCREEN at p; otherwise the
 * direction is p minus the inner centre. A perspective target is in front when
 * eye z < 0 and clip w > 0. Behind (eye z >= 0) or with w <= 0 the divide
 * would mirror p, so the direction is the eye's x and y through the
 * projection's linear part, undivided: ((P[0] x + P[4] y) * width / 2,
 * -(P[1] x + P[5] y) * height / 2). An orthographic projection (P[3], P[7]
 * and P[11] all 0) never mirrors: every target is in front, at p, whatever
 * its eye z, so the states say where a target projects, not whether the near
 * or far plane clips it; a constant w = P[15] <= 0 shows nothing (NONE). A
 * projection blended towards orthographic changes rule when P[11] reaches 0.
 * A zero direction (a target on the line of sight) has no marker: NONE.
 *
 * On the rectangle a border marker has one coordinate equal bit for bit to its
 * side's (inset_left, width - inset_right, inset_top or height - inset_bottom,
 * each a float) and the other within that side; a direction at a corner
 * (|dx| * half_height == |dy| * half_width, all four rounded to float) gives
 * the corner exactly. On the ellipse it satisfies the ellipse's equation to
 * float precision. `angle` is atan2(dy, dx) of the direction, or of p minus
 * the inner centre when ON_SCREEN (0 at the centre), in (-pi, pi] (straight
 * left is +pi): the float nearest its exact value, from the library's own
 * arctangent, so the same bits on every platform.
 *
 * The bits assume IEEE arithmetic that rounds to nearest and keeps subnormals.
 * A program that flushes them to 0 (-ffast-math's start-up does) gets the same
 * state and point for tiny directions too, but there any float below FLT_MIN
 * in magnitude, read or computed, is 0: an angle or a distance that small
 * comes out as 0, and a subnormal input value counts as 0. The library's own
 * files must be built without flags that change values: the sources stop
 * the build under -ffast-math and the parts of it the compiler announces,
 * but clang's -funsafe-math-optimizations, -fassociative-math,
 * -freciprocal-math and -ffp-contract=fast cannot be seen from the source,
 * and change a few outputs by up to an ulp; the CMake target turns them all
 * off for its files.
 *
 * NULL `model_view`, `target` or `frame`, a non-finite matrix or target value,
 * a width or height that is not a positive finite number, or an unknown shape
 * give NONE. So do double inputs so large that the eye-space target, clip w,
 * x or y, or the direction overflows the double range (near 1e308, or near
 * 1e154 for a product of two such values); float input never overflows. A w
 * so small that p overflows still gives the border marker towards p. No output
 * is ever NaN or infinite. */
#ifndef PATHWICK_MARKER_H
#define PATHWICK_MARKER_H

#include <stddef.h>

/* The version of this header, the same as pw_marker_version() gives for the
 * library built from it: a program can test it in #if. */
#define PW_MARKER_VERSION_MAJOR 1
#define PW_MARKER_VERSION_MINOR 5
#define PW_MARKER_VERSION_PATCH 0
#define PW_MARKER_VERSION_NUMBER                                                                                       \
    (PW_MARKER_VERSION_MAJOR * 10000 + PW_MARKER_VERSION_MINOR * 100 + PW_MARKER_VERSION_PATCH)

/* How the functions are declared. Built with hidden visibility, the library
 * exports these functions alone. On Windows the DLL's users define
 * PW_MARKER_DLL (its CMake target does that for them) and import the
 * functions; the static library's define nothing. A project may define
 * PW_MARKER_API itself, before including this header, to declare them its own
 * way. */
#ifndef PW_MARKER_API
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(PW_MARKER_DLL) && defined(PW_MARKER_BUILDING)
#define PW_MARKER_API __declspec(dllexport)
#elif defined(PW_MARKER_DLL)
#define PW_MARKER_API __declspec(dllimport)
#else
#define PW_MARKER_API
#endif
#elif defined(__GNUC__) && defined(PW_MARKER_BUILDING)
#define PW_MARKER_API __attribute__((visibility("default")))
#else
#define PW_MARKER_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum pw_marker_state {
    PW_MARKER_NONE = 0,       /* no direction, or input not usable: every other field is 0 */
    PW_MARKER_ON_SCREEN = 1,  /* only with a projection: in front, inside the inner area, at its projected point */
    PW_MARKER_OFF_SCREEN = 2, /* in front of the eye (any target, orthographic), on the inner area's border */
    PW_MARKER_BEHIND = 3,     /* eye z >= 0, unless orthographic: on the border, on the side to turn towards */
    PW_MARKER_HIDDEN = 4      /* only from pw_marker_spread: no room on the border; drawn as part of shown_as[i] */
} pw_marker_state;

typedef enum pw_marker_shape { PW_MARKER_RECTANGLE = 0, PW_MARKER_ELLIPSE = 1 } pw_marker_shape;

/* The viewport and the inner area a marker stays within. The inner area is the
 * viewport less its insets; its border is that rectangle, or for
 * PW_MARKER_ELLIPSE the ellipse inscribed in it. Negative or non-finite insets
 * count as 0; two opposite insets that add up to more than the size are both
 * scaled by size / sum, so the area has no extent on that axis. */
typedef struct pw_marker_frame {
    float width, height;                                    /* the viewport, pixels */
    float inset_left, inset_top, inset_right, inset_bottom; /* pixels kept clear: margins, safe areas */
    pw_marker_shape shape; /* the inner area's border: the inset rectangle, or the ellipse inscribed in it */
} pw_marker_frame;

typedef struct pw_marker {
    pw_marker_state state;
    float x, y;     /* pixels from the viewport's top-left corner, y down */
    float angle;    /* radians, y down: the direction an arrow sprite should point */
    float distance; /* from the eye to the target, eye-space units, at most FLT_MAX */
} pw_marker;

/* The marker for world-space `target` seen through `model_view` and, unless
 * NULL, `projection` (see the top of this file); NONE for unusable input. */
PW_MARKER_API pw_marker pw_marker_place(const float model_view[16], const float projection[16], const float target[3],
                                        const pw_marker_frame* frame);

/* Writes the markers of `count` packed targets (x, y, z) to `out`, each equal bit for bit to
 * pw_marker_place's, and returns `count`; writes nothing and returns 0 if `targets` or `out` is NULL.
 * A group at a time with SIMD where there is some: SSE2 pairs on x86-64, AVX2 fours where the processor
 * reports it (asked each call), WebAssembly SIMD pairs in the module built for it; the same bits on each. */
PW_MARKER_API size_t pw_marker_place_many(const float model_view[16], const float projection[16], const float* targets,
                                          size_t count, const pw_marker_frame* frame, pw_marker* out);

/* pw_marker_place in double, for worlds whose coordinates a float would round (a camera at 50,000
 * units has a float spacing of 0.004): the float call is this one on its widened input. */
PW_MARKER_API pw_marker pw_marker_place_d(const double model_view[16], const double projection[16],
                                          const double target[3], const pw_marker_frame* frame);

/* pw_marker_place_many in double: each marker equal bit for bit to pw_marker_place_d's. */
PW_MARKER_API size_t pw_marker_place_many_d(const double model_view[16], const double projection[16],
                                            const double* targets, size_t count, const pw_marker_frame* frame,
                                            pw_marker* out);

/* Spreading border markers (pw_marker_spread). The border markers are those
 * OFF_SCREEN or BEHIND; every other marker is left as it is, bit for bit, and
 * so is a border marker whose x or y is not finite (which pw_marker_place
 * never writes): it is not spread, as if it were not on the border, and never
 * shows another. Each
 * has a place: its arc length in pixels around the inner area's border (the
 * rectangle's, or the ellipse's to 1e-6 px), clockwise on screen (y down), from
 * where the ray from the inner centre towards the inner area's top-left corner
 * meets the border; their order is that of their places, ties by index. If n
 * times `gap` is at most the border's length L, all are shown; otherwise the
 * k = floor(L / gap) (at least 1) with the highest `priority` (NULL: the
 * nearest first, by `distance`; NaN counts as the lowest; ties to the lower
 * index), and the others become HIDDEN. The shown markers move along the
 * border to the places t that minimise the sum of (t - s)^2 (s their places
 * before) with their cyclic order kept and neighbours at least `gap` apart
 * (to 1e-3 px; a lone one stays), on the border as pw_marker_place puts them;
 * their angle, distance and state stay, so each arrow still points at its
 * target. A hidden marker takes the x and y of the shown marker whose new
 * place is nearest its old one (within 1e-6 px: the lower index), and loses
 * whether it was BEHIND: keep a copy if you need it. The gap is measured along
 * the border: across a rectangle's corner two markers `gap` apart along it are
 * gap / sqrt(2) apart on screen, and at the tip of a flat ellipse closer
 * still. The layout is a projection onto a convex set, so a small turn of the
 * camera never moves the markers more than it moves their places; but when
 * two targets cross, their markers swap places, a jump of about `gap`.
 * shown_as[i] is the index of the marker that shows marker i: a hidden one's
 * representative, or i (a program draws count badges from it). Unusable, so
 * that it returns 0 and changes nothing: a NULL `frame` or one that
 * pw_marker_place cannot use, NULL `markers` with `count` > 0, a negative or
 * non-finite `gap`, a NULL `work` or `work_size` below
 * pw_marker_spread_work_size(count). An inner area with no width or no height
 * has no border to spread along: every marker stays, and it returns 1.
 *
 * Each spreading function's `work` is any block of at least its work size in
 * bytes: it needs no alignment, and its contents do not matter before or
 * after. */

/* The bytes of `work` that pw_marker_spread needs for `count` markers: about 10 KB, 73 a marker, and 16 KB more
 * from 1024 markers on (61 and 8 KB where size_t has 32 bits); SIZE_MAX if a size_t cannot count them. */
PW_MARKER_API size_t pw_marker_spread_work_size(size_t count);

/* Spreads the border markers in place (see above); `shown_as`, unless NULL, gets for each marker the index of the
 * one that shows it. Returns 1, or 0 changing nothing for an argument it cannot use; `work` is its only memory. */
PW_MARKER_API int pw_marker_spread(const pw_marker_frame* frame, float gap, pw_marker* markers, size_t count,
                                   const float* priority, size_t* shown_as, void* work, size_t work_size);

/* Spreading within bounds (pw_marker_spread_within): a HUD's layout. Border
 * markers, places and their order are as for pw_marker_spread. The members
 * (below), sorted by place s, ties by index, get positions t along the border
 * unwrapped (a t below 0 or past the length L is the point at t mod L) with
 * t_1 <= t_2 <= ... <= t_m, consecutive members at least `gap` apart,
 * t_m - t_1 <= L - gap (unless m = 1), and each moving member within
 * `max_move` of its place (|t - s| <= max_move; INFINITY for no limit).
 *
 * With PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN in `flags`, an ON_SCREEN marker
 * whose point is at most `gap` (straight-line, pixels) from its nearest point
 * on the border is an obstacle: a member fixed at that nearest point's place,
 * never moved, hidden or changed. Where two border points are equally near
 * (a point on a corner's diagonal, on an ellipse's axis, at the centre) the
 * one nearer the top wins, then the one nearer the left; on the ellipse the
 * nearest point is found to double precision (within 1e-9 px), so that an
 * obstacle at a border marker's own point may come just before or after it
 * whatever their indices. Two obstacles need no gap between them, across the
 * start of the border neither.
 *
 * Who is shown: the members start as the obstacles; the border markers are
 * taken in priority order (higher `priority` first; NULL: the nearest first,
 * by `distance`; NaN last; ties to the lower index), and each joins the
 * members if the members with it still have a layout; otherwise it becomes
 * HIDDEN. If none can join, the first in priority order is shown where it was
 * (x and y unchanged bit for bit) and represents the hidden ones. Whether a
 * layout exists is decided in double (within 1e-6 px of the edge either
 * answer may come), in O(n log n) for n markers. The shown markers move to
 * the layout of the members that minimises the sum of their squared moves
 * (one solution, found exactly, to 1e-3 px).
 *
 * Hidden markers take the x and y of the nearest shown border marker (never
 * an obstacle), as in pw_marker_spread; angle, distance and the state of the
 * shown ones stay. A border marker whose x or y is not finite is not spread:
 * it is left as it is, like a marker that is not on the border. Unusable, so
 * that it returns 0 and changes nothing: the arguments pw_marker_spread
 * refuses, a `max_move` that is NaN or negative, or an unknown bit in `flags`.
 * With max_move INFINITY and no obstacles the result is pw_marker_spread's,
 * bit for bit. No shown marker is ever further than `max_move` from its own
 * place; for a layout that is steady from frame to frame too, see
 * pw_marker_spread_steady below. */
#define PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN 1u

/* The bytes of `work` that pw_marker_spread_within needs for `count` markers: about 26 KB and 150 to 250 a
 * marker, never less than pw_marker_spread_work_size(count); SIZE_MAX if a size_t cannot count them. */
PW_MARKER_API size_t pw_marker_spread_within_work_size(size_t count);

/* Spreads the border markers in place within `max_move` of their places, clear of the on-screen markers that
 * `flags` asks for (see above); `shown_as` as for pw_marker_spread. Returns 1, or 0 changing nothing. */
PW_MARKER_API int pw_marker_spread_within(const pw_marker_frame* frame, float gap, float max_move, unsigned flags,
                                          pw_marker* markers, size_t count, const float* priority, size_t* shown_as,
                                          void* work, size_t work_size);

/* A steady layout (pw_marker_spread_steady): pw_marker_spread_within from
 * frame to frame, remembering each target's last call in its track, so that
 * markers do not flicker between shown and hidden nor jump along the border.
 * The caller keeps one track per target, at the same index from call to call,
 * and passes dt, the seconds since the last call (0: none passed; it is still
 * a new call). Places, order, bounds, the gap and hidden markers are as for
 * pw_marker_spread_within.
 *
 * Drawn means ON_SCREEN, or a border marker that is shown. A track remembers
 * whether its target was drawn in the last call, for how long it has been
 * drawn or not, where along the border it was drawn relative to its own
 * place, and whether it was an obstacle.
 *
 * Obstacles (with PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN): an ON_SCREEN marker
 * whose point is at most `gap` (straight-line, pixels) from its nearest point
 * on the border, or `gap + margin` if it was an obstacle in the last call;
 * its place is that nearest point's, as in pw_marker_spread_within.
 *
 * Who is shown, in two tiers, each in priority order (higher `priority`
 * first; NULL: the nearest first, by `distance`; NaN last; ties to the lower
 * index), each marker joining the members (the obstacles and those already
 * in) if they still have a layout with it:
 *   1. the border markers drawn in the last call (on screen or on the
 *      border), at `gap`;
 *   2. the other border markers, once `hold` seconds have passed since they
 *      were last drawn (or first seen, if never drawn: a target seen as NONE
 *      or at a point that is not finite is seen too), each only if the
 *      members have a layout with `gap + margin` between it and its
 *      neighbours; once in, it is laid out at `gap` like the others. A
 *      target not seen before (an all-zero track) has no wait and needs no
 *      margin, so that a first call with every track new is
 *      pw_marker_spread_within's.
 * A track's time is the seconds since the call in which its target was
 * first seen or last turned between drawn and not drawn: each call adds `dt`
 * to it (in float, at most FLT_MAX) before it is compared with `hold` (the
 * hold has passed when the time is at least `hold`), and a call that turns
 * it, or sees it first, sets it to 0. A border marker whose point is not
 * finite is not drawn; one in an inner area with no width or no height is
 * left where it is, and drawn. If no border marker is
 * shown (none can join, or every one waits), the first of them in that order
 * (tier 1, tier 2, then those that wait, each in priority order) is shown
 * where it was and represents the others. So the layout never turns a marker from drawn to
 * hidden and back, nor back again, within `hold`, unless it is forced out: a
 * marker drawn in the last call that no layout holds with the markers of its
 * tier before it. (What the view decides, a target entering or leaving the
 * inner area, is the view's.)
 *
 * Where: the shown markers move to the layout that minimises the sum over
 * them of (t - s)^2, plus pull (t - s - o)^2 for each one drawn on the border
 * in the last call, o the offset from its place at which it was drawn then,
 * under pw_marker_spread_within's constraints (one solution, found exactly,
 * to 1e-3 px; o is the move t - s along the border, unwrapped, as the layout
 * made it). With `pull` 0 and every track new, the shown set and every bit
 * are pw_marker_spread_within's. A view that has stayed still since its
 * tracks were new keeps its shown set and its places (within 1e-3 px) call
 * after call, whatever `dt`. After motion stops, the shown set changes only
 * where a hold ends, and while it stays the markers settle towards the
 * layout without pull, each call's moves (the root of the sum of their
 * squares) no larger than the last's.
 *
 * Unusable, so that it returns 0 and changes nothing, the tracks included:
 * the arguments pw_marker_spread_within refuses (with the options' gap,
 * max_move and flags), a NULL `options`, a `hold`, `margin` or `pull` that is
 * negative or not finite, a `dt` that is negative or not finite, or NULL
 * `track` with `count` > 0. A track that this function did not write is read
 * as it is: a NaN or infinite field in it counts as 0. */
typedef struct pw_marker_track {
    unsigned char internal[16]; /* the library's own; all zero for a target not seen before */
} pw_marker_track;

typedef struct pw_marker_steady {
    float gap, max_move; /* as for pw_marker_spread_within */
    float hold;          /* seconds a marker that was shown or hidden keeps that before it may change back */
    float margin;        /* px: the extra room a marker needs to be shown again, and an obstacle to stop being one */
    float pull;          /* >= 0: the weight of keeping the offset from its own place at which it was drawn */
    unsigned flags;      /* 0 or PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN */
} pw_marker_steady;

/* The options a HUD ships for `gap`: max_move 1.5 gap, hold 0.5 s, margin gap / 4, pull 4, and
 * PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN. A `gap` the spread refuses gives options it refuses. */
PW_MARKER_API pw_marker_steady pw_marker_steady_defaults(float gap);

/* The bytes of `work` that pw_marker_spread_steady needs for `count` markers, never less than
 * pw_marker_spread_within_work_size(count); SIZE_MAX if a size_t cannot count them. */
PW_MARKER_API size_t pw_marker_spread_steady_work_size(size_t count);

/* Spreads the border markers in place as a steady layout (see above), `dt` seconds after the last call, and
 * updates each target's `track`; `shown_as` as for pw_marker_spread. Returns 1, or 0 changing nothing. */
PW_MARKER_API int pw_marker_spread_steady(const pw_marker_frame* frame, const pw_marker_steady* options, float dt,
                                          pw_marker* markers, size_t count, const float* priority,
                                          pw_marker_track* track, size_t* shown_as, void* work, size_t work_size);

/* Whether this build of the library gives its reference bits: 1 if every
 * output on a built-in set of hard cases (compass directions at every scale
 * and exactly at the corners, targets around a camera 3e7 from the origin,
 * float batches, spreads, spreads within a limit and steady layouts on the
 * rectangle and the ellipse, and two stored layouts that a build which
 * reassociates sums rounds otherwise) has them, 0 if any differs. For a
 * program's own tests, to prove a copy built with its flags; it takes about
 * 50 KB of stack and under a millisecond. */
PW_MARKER_API int pw_marker_self_test(void);

/* The library's version, "MAJOR.MINOR.PATCH"; a static string. */
PW_MARKER_API const char* pw_marker_version(void);

#ifdef __cplusplus
}
#endif

#endif /* PATHWICK_MARKER_H */
