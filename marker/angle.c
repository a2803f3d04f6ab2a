/* The angle of a direction (dx, dy), the float nearest its exact value, from
 * plain IEEE double operations and integer arithmetic: an estimate in double
 * with a proven bound, and where that bound holds a float rounding midpoint,
 * an exact decision of the side the angle lies on. No contraction
 * (arithmetic.h), so that every operation is rounded where it is written.
 *
 * The problem. With x = dx and y = |dy|, the exact angle t = atan2(y, x) lies
 * in [0, pi]; the result is the float nearest t, negated when dy < 0
 * (rounding to nearest is symmetric). Below, eps = 2^-53.
 *
 * 1. Reduction, exact where it can be. a = |x|, b = y; l = max(a, b) and
 *    s = min(a, b) (exact). Both are scaled by 2^-8 when l > 2^1000, so that
 *    s + l cannot overflow, and by 2^600 when l < 2^-900, so that l * tan(pi/8)
 *    is a normal product. Scaling is exact, but for s * 2^-8 with s < 2^-1014:
 *    then s / l < 2^-2000, and its share of the angle lies below 2^-1074
 *    either way. If s > l * fl(tan(pi/8)), u = (s - l) / (s + l) and
 *    atan(s / l) = pi/4 + atan(u); otherwise u = s / l. Each of the difference,
 *    the sum and the quotient is rounded once, by at most eps relatively (a
 *    sum of subnormals is exact), so the computed u' = u (1 + h) with
 *    |h| <= 3 eps + 3 eps^2 after the fold and <= eps without it; a quotient
 *    that underflows is off by at most 2^-1075. Either way
 *    |u| <= tan(pi/8) (1 + 4 eps), inside the polynomial's interval. Then
 *    t = n pi/4 + sign * atan(u), n in 0..4 and sign = +-1 read off the octant.
 *
 * 2. The polynomial. atan(v) ~ v + v z Q(z), z = v^2, Q of degree 9 fitted by
 *    Remez for relative error on [0, tan(pi/8) (1 + 2^-40)] and evaluated by
 *    Estrin's scheme (pairs, then pairs of pairs, for a short chain of
 *    dependent operations where Horner's rule would chain 18): with its double
 *    coefficients the error is at most 2^-54.64 = 0.321 eps (marker/angle_fit.py
 *    evaluates it at 60 digits on 20,000 points and at each extremum). The
 *    roundings: z' = z (1 + d0); the scheme gives Q(z') (1 + hQ), |hQ| <= 5.07
 *    eps (the running bound of its 21 roundings at the interval's end, where
 *    every term is largest, against min |Q| = 0.3027, in angle_fit.py);
 *    |Q(z') - Q(z)| <= max |Q'| z eps <= 0.148 eps |Q(z)|; the products z Q
 *    and u' (z Q) add eps each. So the computed
 *    u' z Q(z) is off by at most 8.22 eps of itself, and |u' z Q(z)| <= 0.052 |u'|.
 *    With the final sum's eps and |v| <= 1.0548 |atan v| on the interval, the
 *    computed p is within (0.321 + 8.22 * 0.052 * 1.0548 + 1) eps = 1.77 eps of
 *    atan(u'). And |atan(u') - atan(u)| <= |u' - u| <= 1.0548 |h| |atan u|:
 *    3.17 eps after the fold, 1.06 eps without. In all, |p - atan u| <=
 *    4.94 eps |atan u| (2.83 eps without the fold), plus O(eps^2).
 *
 * 3. The octant's multiple of pi/4. The estimate is K_hi + (K_lo + sign * p),
 *    K_hi = n * fl(pi/4), exact (fl(pi/4) has 50 significant bits), and
 *    K_lo = n * fl(pi/4 - fl(pi/4)), within 2^-105 of n pi/4 - K_hi. For n = 0
 *    (no fold) the estimate is p itself: within 2.83 eps t. For n >= 1,
 *    t >= pi/8 >= |atan u|, and the two sums add eps (|atan u| + 2^-51) and
 *    eps t: within (4.94 + 1 + 1) eps t + 2^-104 <= 7 eps t. Underflow (of u'
 *    for a direction within 2^-1022 of an axis, of the powers of z for one
 *    within 2^-63 of it) adds at most 2^-1070. So |estimate - t| <= 7 eps
 *    estimate + 2^-1070 (t and the estimate differ by a factor 1 +- 8 eps).
 *
 * 4. The rounding. The slack e = estimate * 2^-49 + 2^-1000 = 16 eps estimate
 *    + 2^-1000 is more than twice that bound, with room for the roundings of
 *    lo = estimate - e and hi = estimate + e (eps estimate each): lo <= t <= hi.
 *    Rounding to float is monotone, so when float(lo) == float(hi) that is the
 *    float nearest t. Otherwise (about 2^-24 of random directions) the two are
 *    adjacent floats, 2 e being far below a float's ulp, and t is compared
 *    exactly with the one midpoint between them.
 *
 * 5. The exact side (pw_angle_side). For a midpoint m in (0, pi],
 *    D = y cos m - x sin m = r sin(t - m) with r = |(x, y)|, and |t - m| < pi,
 *    so D has the sign of t - m. sin m and cos m are summed from their Taylor
 *    series in fixed point with 512 fraction bits: m = M 2^-q with M < 2^53,
 *    each term m^k / k! from the one before by a product by M (exact), a
 *    shift by q and a division by k, each truncating by less than a unit, so
 *    the terms' errors obey e_k <= 2 + e_(k-1) m / k, at most 8 units for
 *    m <= pi; the sum stops at the first term that truncates to 0 (at k <= 131
 *    for m <= pi), the rest of the series then being below 16 units, so both
 *    are within 8 * 200 + 16 < 2^11 units, 2^-501. D is then formed exactly
 *    from the integer mantissas and exponents of x and y, off by at most
 *    (|x| + y) 2^-501 <= sqrt(2) r 2^-501, while |D| >= (2/pi) r |t - m|: the
 *    sign is certain when |t - m| > 2^-499. t is never m: tan m is irrational
 *    for a rational m != 0 (Lambert), while y / x is rational (and x = 0 gives
 *    pi/2). For the midpoints m < 2^-39, near the angle 0, |t - m| >= 2^-452
 *    is proven: if y / x != m, the two differ by at least m 2^-78 (their
 *    difference has a numerator that is a nonzero multiple of the smaller unit
 *    of the two and a denominator below 2^53 of it), and where y / x is that
 *    near m, atan(y / x) is within (y / x)^3 / 3 < m 2^-79 of it; if y / x = m,
 *    then m - atan(m) >= m^3 / 4 >= 2^-452, m being at least 2^-150, the
 *    smallest midpoint. For the other midpoints the margin is
 *    not proven: a ratio of 53-bit integers comes closer to tan m than about
 *    2^-106 of it only through a large partial quotient of tan m's continued
 *    fraction, and 2^-499 would take one above 2^390 among the first few dozen
 *    of one of 2^31 midpoints. An undecided case (none is known) would give the
 *    float nearest the estimate, within 1 ulp of t. */
#include "arithmetic.h"

#include "angle.h"
#include "scalar_lane.h"

/* After the lane it is written over. */
#include "angle_lanes.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

/* The estimate itself: angle_lanes.h's, which the SIMD batch paths run on
 * several directions at once. */
double pw_angle_magnitude(double dx, double dy) { return lane_angle_magnitude(dx, dy); }

/* The two floats around the estimate's bounds: equal when the rounding is certain. */
static void rounding_bounds(double magnitude, float* below, float* above)
{
    const double slack = magnitude * PW_ANGLE_RELATIVE_SLACK + PW_ANGLE_ABSOLUTE_SLACK;
    *below = (float)(magnitude - slack);
    *above = (float)(magnitude + slack);
}

float pw_angle(double dx, double dy)
{
    const double magnitude = pw_angle_magnitude(dx, dy);
    float below, above;
    rounding_bounds(magnitude, &below, &above);
    /* Equal bounds are the answer (above, never -0); otherwise the exact side decides. */
    float rounded = above;
    if (below != above) {
        const int side = pw_angle_side(dx, dy, ((double)below + (double)above) / 2);
        rounded = side > 0 ? above : side < 0 ? below : (float)magnitude;
    }
    /* The sign bit set for dy < 0 (rounded is +0 or more), with no branch on it. */
    uint32_t bits;
    memcpy(&bits, &rounded, sizeof bits);
    bits |= (uint32_t)(dy < 0) << 31;
    memcpy(&rounded, &bits, sizeof rounded);
    return rounded;
}

int pw_angle_near_midpoint(double dx, double dy)
{
    float below, above;
    rounding_bounds(pw_angle_magnitude(dx, dy), &below, &above);
    return below != above;
}

/* Unsigned integers of 40 32-bit limbs, least significant first; fixed-point
 * values carry 512 fraction bits (the limb for 1 is the 16th). */
enum { limbs = 40, fraction_limbs = 16, fraction_bits = 32 * fraction_limbs };
typedef struct wide {
    uint32_t limb[limbs];
} wide;

static int is_zero(const wide* a)
{
    for (int i = 0; i < limbs; ++i)
        if (a->limb[i])
            return 0;
    return 1;
}

static int compare(const wide* a, const wide* b)
{
    for (int i = limbs - 1; i >= 0; --i)
        if (a->limb[i] != b->limb[i])
            return a->limb[i] < b->limb[i] ? -1 : 1;
    return 0;
}

static void add(wide* a, const wide* b)
{
    uint64_t carry = 0;
    for (int i = 0; i < limbs; ++i) {
        carry += (uint64_t)a->limb[i] + b->limb[i];
        a->limb[i] = (uint32_t)carry;
        carry >>= 32;
    }
}

/* a - b into r, for a >= b. */
static void subtract(wide* r, const wide* a, const wide* b)
{
    uint64_t borrow = 0;
    for (int i = 0; i < limbs; ++i) {
        const uint64_t difference = (uint64_t)a->limb[i] - b->limb[i] - borrow;
        r->limb[i] = (uint32_t)difference;
        borrow = difference >> 63;
    }
}

/* a * factor + addend, with no carry out of the top limb for the values here. */
static void multiply_add(wide* a, uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    for (int i = 0; i < limbs; ++i) {
        carry += (uint64_t)a->limb[i] * factor;
        a->limb[i] = (uint32_t)carry;
        carry >>= 32;
    }
}

/* a / divisor, truncated. */
static void divide(wide* a, uint32_t divisor)
{
    uint64_t remainder = 0;
    for (int i = limbs - 1; i >= 0; --i) {
        const uint64_t part = remainder << 32 | a->limb[i];
        a->limb[i] = (uint32_t)(part / divisor);
        remainder = part % divisor;
    }
}

/* a * 2^shift (shift >= 0, nothing carried out) or a * 2^shift truncated (shift < 0). */
static void scale(wide* a, int shift)
{
    wide r = {{0}};
    const int whole = (shift < 0 ? -shift : shift) / 32, part = (shift < 0 ? -shift : shift) % 32;
    for (int i = 0; i < limbs; ++i) {
        const int from = shift < 0 ? i + whole : i - whole;
        const uint64_t here = from >= 0 && from < limbs ? a->limb[from] : 0;
        if (shift < 0) {
            const uint64_t above = from + 1 < limbs ? a->limb[from + 1] : 0;
            r.limb[i] = from < limbs ? (uint32_t)((here | above << 32) >> part) : 0;
        } else {
            const uint64_t below = from >= 1 && from - 1 < limbs ? a->limb[from - 1] : 0;
            r.limb[i] = (uint32_t)((here << 32 | below) >> (32 - part));
        }
    }
    *a = r;
}

/* The integer n (below 2^64) as a wide number. */
static wide from_integer(uint64_t n)
{
    wide r = {{0}};
    r.limb[0] = (uint32_t)n;
    r.limb[1] = (uint32_t)(n >> 32);
    return r;
}

/* a * n for n below 2^64. */
static void multiply(wide* a, uint64_t n)
{
    wide high = *a;
    multiply_add(a, (uint32_t)n, 0);
    multiply_add(&high, (uint32_t)(n >> 32), 0);
    scale(&high, 32);
    add(a, &high);
}

/* v = integer * 2^exponent, the integer below 2^53 (v finite, >= 0 or -0). */
static uint64_t integer_of(double v, int* exponent)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    const int biased = (int)(bits >> 52) & 0x7ff;
    const uint64_t fraction = bits & (((uint64_t)1 << 52) - 1);
    *exponent = (biased ? biased : 1) - 1075;
    return biased ? fraction | (uint64_t)1 << 52 : fraction;
}

/* A signed fixed-point value: a magnitude and its sign. */
typedef struct signed_wide {
    wide magnitude;
    int negative;
} signed_wide;

static signed_wide difference_of(const wide* a, const wide* b)
{
    signed_wide r;
    r.negative = compare(a, b) < 0;
    subtract(&r.magnitude, r.negative ? b : a, r.negative ? a : b);
    return r;
}

/* sin m and cos m within 2^-501 each, from their Taylor series (see the top). */
static void sine_cosine(double m, signed_wide* sine, signed_wide* cosine)
{
    int exponent;
    uint64_t mantissa = integer_of(m, &exponent);
    while (!(mantissa & 1)) {
        mantissa >>= 1;
        ++exponent;
    }
    wide sums[4] = {{{0}}, {{0}}, {{0}}, {{0}}}; /* the terms k = 0, 1, 2, 3 mod 4 */
    wide term = {{0}};
    term.limb[fraction_limbs] = 1;
    sums[0] = term;
    for (uint32_t k = 1; k <= 200 && !is_zero(&term); ++k) {
        multiply(&term, mantissa);
        scale(&term, exponent);
        divide(&term, k);
        add(&sums[k % 4], &term);
    }
    *sine = difference_of(&sums[1], &sums[3]);
    *cosine = difference_of(&sums[0], &sums[2]);
}

int pw_angle_side(double dx, double dy, double midpoint)
{
    /* D = y cos m - x sin m, each product an integer times 2^(exponent - 512). */
    signed_wide sine, cosine;
    sine_cosine(midpoint, &sine, &cosine);
    int y_exponent, x_exponent;
    const uint64_t y = integer_of(fabs(dy), &y_exponent);
    const uint64_t x = integer_of(fabs(dx), &x_exponent);
    wide first = cosine.magnitude, second = sine.magnitude;
    multiply(&first, y);
    multiply(&second, x);
    const int first_negative = cosine.negative, second_negative = sine.negative != (dx < 0);
    /* Each product is off by less than its integer times 2^11 units. */
    wide first_error = from_integer(y), second_error = from_integer(x);
    scale(&first_error, 11);
    scale(&second_error, 11);
    const int shift = y_exponent - x_exponent;
    if (shift > 640 || shift < -640) {
        /* One product outweighs the other by more than 2^600, unless it is within its error of 0. */
        const int first_wins = shift > 0;
        if (compare(first_wins ? &first : &second, first_wins ? &first_error : &second_error) <= 0)
            return 0;
        return (first_wins ? first_negative : !second_negative) ? -1 : 1;
    }
    /* Both in units of 2^(min exponent - 512). */
    scale(shift > 0 ? &first : &second, shift > 0 ? shift : -shift);
    scale(shift > 0 ? &first_error : &second_error, shift > 0 ? shift : -shift);
    wide error = first_error;
    add(&error, &second_error);
    /* D = (first with its sign) - (second with its sign). */
    signed_wide d;
    if (first_negative != second_negative) {
        d.magnitude = first;
        add(&d.magnitude, &second);
        d.negative = first_negative;
    } else {
        d = difference_of(&first, &second);
        d.negative = d.negative != first_negative;
    }
    if (compare(&d.magnitude, &error) <= 0)
        return 0;
    return d.negative ? -1 : 1;
}
