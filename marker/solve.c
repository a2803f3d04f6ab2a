/* The exact least-squares layout of markers along a closed border: pool
 * adjacent violators on the gaps, with the constraint across the start of the
 * border found by its multiplier. Plain IEEE arithmetic in a fixed order. */
#include "solve.h"

#include <math.h>

static double clamp(double value, double low, double high) { return value < low ? low : value > high ? high : value; }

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
void pw_solve_cyclic(double* t, size_t n, double gap, double length, double* prefix, size_t* lower, size_t* upper,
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
