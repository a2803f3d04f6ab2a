/* Many border markers laid out along the inner area's border: no two closer
 * than a gap, in their order around it, moved as little as possible (an exact
 * least-squares solution, solve.c), and those that do not fit hidden behind
 * the nearest shown one. Places come from border.c and the order from sort.c,
 * so that every build gives the same bits. */
#include "arithmetic.h"

#include "pathwick/marker.h"

#include "border.h"
#include "common.h"
#include "solve.h"
#include "sort.h"
#include "spread.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

typedef char block_fits_an_entry[sizeof(block) == sizeof(entry) ? 1 : -1];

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
size_t pw_spread_representative(const double* t, const size_t* index, size_t n, double place, double length,
                                size_t* from)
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

/* The border markers' indices into items[0..n), in index order; returns n. */
static size_t border_markers(const pw_marker* markers, size_t count, entry* items)
{
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        if (pw_on_border(&markers[i]))
            items[n++].index = i;
    return n;
}

/* Marks in `shown` the k = floor(L / gap) (at least 1, fewer than n) of the
 * n border markers in `sorted` with the highest priority, ties to the lower
 * index; leaves `sorted` holding the border markers again in index order. */
static void choose_shown(const border* b, float gap, const pw_marker* markers, size_t count, const float* priority,
                         size_t n, entry* sorted, entry* spare, size_t* counters, unsigned char* shown)
{
    const double capacity = b->length / (double)gap;
    size_t k = capacity < (double)(n - 1) ? (size_t)capacity : n - 1;
    if (k < 1)
        k = 1;
    for (size_t i = 0; i < n; ++i) {
        const pw_marker* m = &markers[sorted[i].index];
        sorted[i].key = order_key(priority ? -(double)priority[sorted[i].index] : (double)m->distance);
    }
    pw_sort_choose_first(sorted, spare, n, k, counters, shown);
    border_markers(markers, count, sorted);
}

int pw_marker_spread(const pw_marker_frame* frame, float gap, pw_marker* markers, size_t count, const float* priority,
                     size_t* shown_as, void* work, size_t work_size)
{
    const size_t need = pw_marker_spread_work_size(count);
    if (!pw_spread_usable(frame, gap, markers, count, work, work_size, need))
        return 0;
    if (shown_as)
        for (size_t i = 0; i < count; ++i)
            shown_as[i] = i;
    arc_table* table = (arc_table*)pw_align8(work);
    border b;
    pw_border_prepare(frame, &b, table);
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

    const size_t n = border_markers(markers, count, sorted);
    if (n < 2)
        return 1;
    /* Which ones are shown: all that fit, else the first k by priority. */
    const int all_fit = (double)n * (double)gap <= b.length;
    if (!all_fit)
        choose_shown(&b, gap, markers, count, priority, n, sorted, spare, counters, shown);

    /* The border order: by place, ties by index; the shown ones' places laid
     * out in `places`. */
    for (size_t i = 0; i < n; ++i)
        sorted[i].key = order_key(pw_border_place(&b, &markers[sorted[i].index]));
    pw_sort_entries(sorted, spare, n, counters);
    size_t m = 0;
    for (size_t i = 0; i < n; ++i)
        if (all_fit || shown[sorted[i].index]) {
            places[m] = place_of_key(sorted[i].key);
            index[m++] = sorted[i].index;
        }
    if (m >= 2)
        pw_solve_cyclic(places, m, (double)gap, b.length, prefix, lower, upper, (block*)(void*)spare);

    /* Moved markers to their new places; the others keep their bits. */
    for (size_t i = 0, k = 0; i < n; ++i) {
        if (!all_fit && !shown[sorted[i].index])
            continue;
        const double place = pw_border_wrap(places[k], b.length);
        pw_marker* marker = &markers[index[k++]];
        if (place == place_of_key(sorted[i].key))
            continue;
        double x, y;
        pw_border_point(&b, place, &x, &y);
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
        const size_t at = pw_spread_representative(places, index, m, place_of_key(sorted[i].key), b.length, &from);
        pw_spread_hide(markers, hidden, index[at], shown_as);
    }
    return 1;
}
