/* The angle's estimate over lanes, for the scalar path (angle.c) and the
 * SIMD batch paths (through lanes.h) alike: the same operations in the same
 * order in every lane. The includer defines `lane` and its operations first
 * (see lanes.h). Internal; not installed. */
#ifndef PATHWICK_MARKER_ANGLE_LANES_H
#define PATHWICK_MARKER_ANGLE_LANES_H

/* Remez fit of (atan(v) - v) / v^3 in z = v^2 on [0, tan(pi/8)^2 (1 + 2^-39)];
 * angle.c proves the estimate's error bound from it. */
static const double atan_q[10] = {
    -0.33333333333330151, 0.19999999999088963,   -0.14285714195261959, 0.1111110665361545,    -0.090907824131345391,
    0.07690068309805502,  -0.066411212676385584, 0.056925393562105395, -0.043590961997232489, 0.02125985465700778,
};
static const double tan_pi_8 = 0.41421356237309503;
static const double pi_4_high = 0x1.921fb54442d18p-1; /* 50 significant bits: n * pi_4_high is exact for n <= 7 */
static const double pi_4_low = 0x1.1a62633145c07p-55;

/* The exact |angle| of (dx, dy), finite, estimated in double (angle.c has the
 * bound): reduced to the first octant by exact operations, then atan by a
 * polynomial, every choice a select, so that a random mix of octants costs
 * no misprediction. */
static inline lane lane_angle_magnitude(lane dx, lane dy)
{
    const lane a = lane_abs(dx), b = lane_abs(dy);
    const lane_mask swap = b > a, left = dx < lane_of(0);
    lane large = lane_select(swap, b, a), small = lane_select(swap, a, b);
    const lane_mask huge = large > lane_of(0x1p1000), tiny = large < lane_of(0x1p-900);
    if (lane_any(huge | tiny)) {
        const lane scale = lane_select(huge, lane_of(0x1p-8), lane_select(tiny, lane_of(0x1p600), lane_of(1)));
        large = large * scale, small = small * scale;
    }
    const lane_mask fold = small > large * tan_pi_8;
    /* (0, 0) divides 0 by 1: the angle 0. */
    const lane u = lane_select(fold, small - large, small) /
        lane_select(fold, small + large, lane_select(large > lane_of(0), large, lane_of(1)));
    /* Q by Estrin's scheme: shorter chains of dependent operations than Horner's. */
    const lane z = u * u, z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const lane q01 = atan_q[0] + atan_q[1] * z, q23 = atan_q[2] + atan_q[3] * z, q45 = atan_q[4] + atan_q[5] * z;
    const lane q67 = atan_q[6] + atan_q[7] * z, q89 = atan_q[8] + atan_q[9] * z;
    const lane q = ((q01 + z2 * q23) + z4 * (q45 + z2 * q67)) + z8 * q89;
    const lane p = u + u * (z * q);
    /* The angle is n pi/4 + sign * p: the octant by the swap, the side and the fold. */
    const lane sign =
        lane_select(swap, lane_select(left, lane_of(1), lane_of(-1)), lane_select(left, lane_of(-1), lane_of(1)));
    const lane n = lane_select(left, lane_of(4), lane_of(0)) +
        lane_select(swap, lane_select(left, lane_of(-2), lane_of(2)), lane_of(0)) + lane_select(fold, sign, lane_of(0));
    return n * pi_4_high + (n * pi_4_low + sign * p);
}

#endif
