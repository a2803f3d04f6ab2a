/* The exact least-squares layout of markers along a closed border: pool
 * adjacent violators on the gaps, with the constraint across the start of the
 * border found by its multiplier. Plain IEEE arithmetic in a fixed order. */
#include "arithmetic.h"

#include "common.h"
#include "solve.h"

#include <math.h>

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
        return (double)INFINITY;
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
            if (to == (double)INFINITY || value + slope * to >= -range) {
                mu = slope > 0 ? pw_clamp((-range - value) / slope, from, to) : from;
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

/* The value a block of the bounded pooling takes alone: the mean of its
 * moving members' values within its bounds; a block of one fixed member sits
 * at its place. */
static double block_value(const bounded_block* b)
{
    return b->weight > 0 ? pw_clamp(b->sum / b->weight, b->low, b->high) : b->low;
}

static void absorb(bounded_block* into, const bounded_block* from)
{
    into->sum += from->sum;
    into->weight += from->weight;
    into->low = into->low > from->low ? into->low : from->low;
    into->high = into->high < from->high ? into->high : from->high;
    into->end = from->end;
}

/* The back end block takes in the block before it. */
static void pool_back(const bounded_block* blocks, size_t* back, bounded_block* tail)
{
    bounded_block merged = blocks[--*back];
    absorb(&merged, tail);
    *tail = merged;
}

/* An end block's value as the multiplier lambda >= 0 of the constraint across
 * the start pulls it: the front's values raised by lambda (direction 1), the
 * back's lowered (direction -1), within its bounds; and how fast it changes
 * just above lambda. The breakpoints are where the shifted mean meets a
 * bound, so that value and slope agree on every piece. */
typedef struct pulled {
    double value, slope;
    double from, to; /* lambda's range over which the value follows the mean */
} pulled;

static pulled pull(const bounded_block* b, int direction, double lambda)
{
    pulled p = {b->low, 0, (double)INFINITY, (double)INFINITY};
    if (!(b->weight > 0))
        return p;
    if (direction > 0) {
        p.from = b->weight * b->low - b->sum;
        p.to = b->weight * b->high - b->sum;
        p.value = lambda < p.from ? b->low : lambda >= p.to ? b->high : (b->sum + lambda) / b->weight;
    } else {
        p.from = b->sum - b->weight * b->high;
        p.to = b->sum - b->weight * b->low;
        p.value = lambda < p.from ? b->high : lambda >= p.to ? b->low : (b->sum - lambda) / b->weight;
    }
    p.slope = lambda >= p.from && lambda < p.to ? 1 / b->weight : 0;
    return p;
}

/* The next breakpoint of an end block above lambda, or INFINITY. */
static double next_break(const pulled* p, double lambda)
{
    return p->from > lambda ? p->from : p->to > lambda ? p->to : (double)INFINITY;
}

/* The members of a block from `start` at `value` plus their gaps so far;
 * returns where the block ends. A lone moving member aiming at its own place
 * and left at its own value stays exactly where it was. */
static size_t settle(double* t, const unsigned char* fixed, const double* aim, size_t start, const bounded_block* b,
                     double value, double gap, size_t* pairs)
{
    const int alone =
        b->end - start == 1 && b->weight > 0 && value == b->sum / b->weight && (!aim || aim[start] == t[start]);
    for (size_t k = start; k < b->end; ++k) {
        if (k > 0 && !(fixed[k - 1] && fixed[k]))
            ++*pairs;
        if (!fixed[k] && !alone)
            t[k] = value + (double)*pairs * gap;
    }
    return b->end;
}

/* pw_solve_bounded. The problem: minimise sum over the moving members of
 * (t_k - s_k)^2 subject to t_{k+1} - t_k >= g_k, t_{m-1} - t_0 <= R (R the
 * length less the gap across the start) and l_k <= t_k <= h_k (s -+ max_move
 * for a moving member, s itself for a fixed one).
 *
 * With weights w_k > 0 and aims p_k (for a moving member whose cost is
 * w_k (t_k - p_k)^2 instead, up to a constant: the steady layout's pull) the
 * same holds with a_k = p_k - G_k, and a block's value is the weighted mean.
 *
 * Why this is the optimum. With G_k = g_0 + ... + g_{k-1} and u_k = t_k - G_k,
 * the gaps become u nondecreasing, and each member's cost is the convex
 * f_k(u) = w_k (u - a_k)^2 on [l_k - G_k, h_k - G_k] (a_k = s_k - G_k, w_k 1
 * if it moves, 0 if fixed, when its interval is a point). Without the
 * constraint across the start this is isotonic regression with separable
 * convex costs, which pool adjacent violators solves exactly (Best, Chakravarti
 * and Ubhaya, 2000): a block of pooled members takes the minimiser of the sum
 * of their costs, the mean of its moving members' a within the tightest of
 * their bounds, and adjacent blocks are pooled while their values decrease.
 * If that layout keeps t_{m-1} - t_0 <= R it is the optimum. Otherwise the
 * constraint binds; give it the multiplier 2 lambda >= 0: for fixed lambda the
 * Lagrangian is the same problem with the first member's a raised by
 * lambda / w and the last's lowered by as much, again solved by pooling, and
 * as lambda grows only the two end blocks change: the front's value rises
 * (and it pools the next block when it reaches that block's value), the
 * back's falls, each within its bounds, while the blocks between keep their
 * values. So u_{m-1}(lambda) - u_0(lambda) is continuous, piecewise linear and
 * nonincreasing; walking its pieces in order of lambda finds the least lambda
 * where it equals R - G_{m-1}, solved on its piece. There the layout
 * minimises the Lagrangian, is feasible and makes the constraint tight, so by
 * the KKT conditions of this convex problem it is the optimum, the only one
 * as the objective is strictly convex in the moving members. Each step of the
 * walk pools a block or passes one of an end block's two breakpoints: O(m). */
/* Pools adjacent violators over the members, each a block at first (a
 * fixed one at its place, a moving one at its aim within its bounds, gaps
 * taken off as u = t - G): the blocks' sums, weights, bounds and ends;
 * returns how many, and G_{m-1} in *last_shift. */
static size_t pool_bounded(const double* t, const unsigned char* fixed, const double* aim, const double* weight,
                           size_t m, double gap, double max_move, bounded_block* blocks, double* last_shift)
{
    size_t size = 0, pairs = 0;
    for (size_t k = 0; k < m; ++k) {
        if (k > 0 && !(fixed[k - 1] && fixed[k]))
            ++pairs;
        const double shift = (double)pairs * gap, a = t[k] - shift;
        bounded_block* b = &blocks[size++];
        if (fixed[k]) {
            b->sum = 0;
            b->weight = 0;
            b->low = b->high = a;
        } else {
            b->weight = weight ? weight[k] : 1;
            b->sum = aim ? b->weight * (aim[k] - shift) : a;
            b->low = (t[k] - max_move) - shift;
            b->high = (t[k] + max_move) - shift;
        }
        b->end = k + 1;
        while (size >= 2 && block_value(&blocks[size - 2]) > block_value(&blocks[size - 1])) {
            absorb(&blocks[size - 2], &blocks[size - 1]);
            --size;
        }
    }
    *last_shift = (double)pairs * gap;
    return size;
}

/* The end blocks as the multiplier lambda of the constraint across the start
 * pulls them together: blocks[0..front] pooled into head and
 * blocks[back..size) into tail. */
typedef struct end_blocks {
    size_t front, back;
    bounded_block head, tail;
    double lambda;
} end_blocks;

/* The next event above lambda, where the range stops falling as it does:
 * an end block's breakpoint, or an end block reaching its neighbour (into
 * *meeting: 1 the front, -1 the back, 0 neither). */
static double next_event(const bounded_block* blocks, const end_blocks* e, const pulled* p, const pulled* q,
                         int* meeting)
{
    double next = next_break(p, e->lambda);
    const double other = next_break(q, e->lambda);
    next = other < next ? other : next;
    *meeting = 0;
    if (e->front + 1 < e->back && p->slope > 0) {
        const double meets = e->head.weight * block_value(&blocks[e->front + 1]) - e->head.sum;
        if (meets < next) {
            next = meets > e->lambda ? meets : e->lambda;
            *meeting = 1;
        }
    }
    if (e->back - 1 > e->front && q->slope > 0) {
        const double meets = e->tail.sum - e->tail.weight * block_value(&blocks[e->back - 1]);
        if (meets < next) {
            next = meets > e->lambda ? meets : e->lambda;
            *meeting = -1;
        }
    }
    return next;
}

/* Walks lambda up from 0 until the end blocks' values are at most `reach`
 * apart, pooling into them the blocks they reach on the way. */
static void pull_ends(bounded_block* blocks, double reach, end_blocks* e)
{
    for (;;) {
        /* Pool into the end blocks what they have reached. */
        pulled p = pull(&e->head, 1, e->lambda), q = pull(&e->tail, -1, e->lambda);
        if (e->front + 1 < e->back && p.value >= block_value(&blocks[e->front + 1])) {
            absorb(&e->head, &blocks[++e->front]);
            continue;
        }
        if (e->back - 1 > e->front && q.value <= block_value(&blocks[e->back - 1])) {
            pool_back(blocks, &e->back, &e->tail);
            continue;
        }
        const double range = q.value - p.value, slope = p.slope + q.slope;
        if (range <= reach)
            return;
        int meeting;
        const double next = next_event(blocks, e, &p, &q, &meeting);
        const double at_next = next == (double)INFINITY
            ? -(double)INFINITY
            : pull(&e->tail, -1, next).value - pull(&e->head, 1, next).value;
        if (at_next <= reach) {
            /* On this piece the range falls linearly to the reach (past the
             * last event, on the piece that never ends). */
            if (slope > 0)
                e->lambda = pw_clamp(e->lambda + (range - reach) / slope, e->lambda, next);
            else if (next < (double)INFINITY)
                e->lambda = next;
            return;
        }
        /* Past the event: a neighbour met is pooled at once, even where a
         * rounding leaves its value a hair away. */
        e->lambda = next;
        if (meeting > 0)
            absorb(&e->head, &blocks[++e->front]);
        else if (meeting < 0)
            pool_back(blocks, &e->back, &e->tail);
    }
}

void pw_solve_bounded(double* t, const unsigned char* fixed, const double* aim, const double* weight, size_t m,
                      double gap, double max_move, double length, bounded_block* blocks)
{
    double last_shift;
    const size_t size = pool_bounded(t, fixed, aim, weight, m, gap, max_move, blocks, &last_shift);

    /* The constraint across the start, if the pooled layout breaks it. */
    end_blocks e = {0, size - 1, blocks[0], blocks[size - 1], 0};
    int pulled_ends = 0;
    if (m >= 2 && size >= 2) {
        const double across = fixed[0] && fixed[m - 1] ? 0 : gap;
        const double reach = (length - across) - last_shift; /* the most u_{m-1} - u_0 may be */
        if (block_value(&e.tail) - block_value(&e.head) > reach) {
            pulled_ends = 1;
            pull_ends(blocks, reach, &e);
        }
    }

    /* Each block's members at its value, their gaps added back: the front
     * end block, the blocks between, the back end block. */
    size_t start = 0, pairs = 0;
    if (!pulled_ends) {
        for (size_t b = 0; b < size; ++b)
            start = settle(t, fixed, aim, start, &blocks[b], block_value(&blocks[b]), gap, &pairs);
        return;
    }
    start = settle(t, fixed, aim, start, &e.head, pull(&e.head, 1, e.lambda).value, gap, &pairs);
    for (size_t b = e.front + 1; b < e.back; ++b)
        start = settle(t, fixed, aim, start, &blocks[b], block_value(&blocks[b]), gap, &pairs);
    settle(t, fixed, aim, start, &e.tail, pull(&e.tail, -1, e.lambda).value, gap, &pairs);
}
