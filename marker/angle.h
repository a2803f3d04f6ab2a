/* The marker library's own arctangent: the angle of a direction, correctly
 * rounded to float, from plain IEEE double operations alone, so that every
 * build on every platform gives the same bits. Internal to the library (not
 * installed); the tests and benchmarks include it to check and time it. */
#ifndef PATHWICK_MARKER_ANGLE_H
#define PATHWICK_MARKER_ANGLE_H

#ifdef __cplusplus
extern "C" {
#endif

/* The estimate's bound: |pw_angle_magnitude(dx, dy) - |angle|| is less than
 * PW_ANGLE_RELATIVE_SLACK times the estimate plus PW_ANGLE_ABSOLUTE_SLACK,
 * with a margin of more than 2 (angle.c proves it). */
#define PW_ANGLE_RELATIVE_SLACK 0x1p-49
#define PW_ANGLE_ABSOLUTE_SLACK 0x1p-1000

/* The float nearest the exact angle of (dx, dy) in (-pi, pi], for finite dx
 * and dy: atan2(dy + 0.0, dx + 0.0) correctly rounded (straight left is +pi,
 * (0, 0) gives 0). Plain double arithmetic, no call to the maths library. */
float pw_angle(double dx, double dy);

/* The common path, branch-free, for a version that runs it in SIMD lanes with
 * the same operations: the exact |angle| of (dx, dy) estimated in double. */
double pw_angle_magnitude(double dx, double dy);

/* The rare path, scalar: whether the exact |angle| of (dx, dy) lies above
 * (1) or below (-1) `midpoint`, a float rounding midpoint in (0, pi]; 0 only
 * if the two are within 2^-499 of each other, which no direction is known to
 * come (see angle.c). Integer arithmetic, exact but for that margin. */
int pw_angle_side(double dx, double dy, double midpoint);

/* For the tests: 1 where the estimate's bound holds a float rounding midpoint,
 * so that pw_angle decides the rounding with pw_angle_side, else 0. */
int pw_angle_near_midpoint(double dx, double dy);

#ifdef __cplusplus
}
#endif

#endif /* PATHWICK_MARKER_ANGLE_H */
