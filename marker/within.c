/* A HUD's layout of border markers: each within a bound of its own place,
 * clear of the on-screen markers at the border, the most important shown
 * first and the others hidden where there is no room near them. Who is shown
 * comes from an exact test of whether a set of members has a layout, kept in
 * a segment tree; where they go, from the bounded least-squares solver in
 * solve.c. O(n log n) for n markers: the sorts, and a walk up the tree for
 * each marker that is tested. Plain IEEE arithmetic in a fixed order, so
 * every build agrees. */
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

enum { NOT_MEMBER = 0, MOVING = 1, FIXED = 2 };

/* The layout test over a run of the members in border order (a node of the
 * tree). With G_k the gaps required from the run's first member up to member
 * k (gap, or 0 between two fixed members) and each member's interval
 * [lo_k, hi_k], A_k = lo_k - G_k and B_k = hi_k - G_k. */
typedef struct fit_node {
    double low;                /* the largest A_k */
    double high;               /* the smallest B_k */
    double forward;            /* the largest A_i - B_j over members i <= j */
    double backward;           /* the largest A_i - B_j over members j < i */
    uint32_t members, pairs;   /* how many members; how many consecutive pairs need the gap */
    unsigned char first, last; /* the kinds of the first and last member */
} fit_node;

static double larger(double a, double b) { return a > b ? a : b; }
static double smaller(double a, double b) { return a < b ? a : b; }

/* The run of `left` followed by the run of `right`, with `extra` pixels
 * more between their first members than the gaps (a margin, in a test). */
static fit_node join_apart(const fit_node* left, const fit_node* right, double gap, double extra)
{
    if (!left->members)
        return *right;
    if (!right->members)
        return *left;
    const uint32_t link = !(left->last == FIXED && right->first == FIXED);
    const double shift = (double)(left->pairs + link) * gap + extra;
    fit_node n;
    n.low = larger(left->low, right->low - shift);
    n.high = smaller(left->high, right->high - shift);
    n.forward = larger(larger(left->forward, right->forward), left->low - (right->high - shift));
    n.backward = larger(larger(left->backward, right->backward), (right->low - shift) - left->high);
    n.members = left->members + right->members;
    n.pairs = left->pairs + link + right->pairs;
    n.first = left->first;
    n.last = right->last;
    return n;
}

static fit_node join(const fit_node* left, const fit_node* right, double gap)
{
    return join_apart(left, right, gap, 0);
}

/* A member's bounds at `place`, and the gap it needs from its neighbour. */
static double low_of(unsigned char kind, double place, double max_move)
{
    return kind == FIXED ? place : place - max_move;
}

static double high_of(unsigned char kind, double place, double max_move)
{
    return kind == FIXED ? place : place + max_move;
}

static double gap_between(unsigned char a, unsigned char b, double gap) { return a == FIXED && b == FIXED ? 0 : gap; }

static fit_node leaf(unsigned char kind, double place, double max_move)
{
    fit_node n = {0, 0, 0, -(double)INFINITY, 0, 0, kind, kind};
    if (kind == NOT_MEMBER)
        return n;
    n.low = low_of(kind, place, max_move);
    n.high = high_of(kind, place, max_move);
    n.forward = n.low - n.high;
    n.members = 1;
    return n;
}

/* Whether the members of the whole border have a layout. Positions exist iff
 * the difference constraints t_j - t_i >= G(i..j), t_k in [lo_k, hi_k] and
 * the one across the start have no negative cycle: no member i whose earliest
 * position lo_i, pushed on by the gaps to a later member j, passes hi_j
 * (forward), nor pushed on across the start to an earlier j (backward, which
 * adds T = the gaps of the whole cycle less the length), and T <= 0 itself
 * (Bellman and Ford's condition; each cycle of the constraint graph is one of
 * these paths closed through the bounds, or the cycle of gaps). `slack`
 * takes in the roundings of the sums, so that a set that fits exactly, as
 * markers pressed together by max_move do, is not refused by one of them. */
static int has_layout(const fit_node* root, double gap, double length, double slack, double extra)
{
    if (root->members <= 1)
        return 1;
    const uint32_t across = !(root->first == FIXED && root->last == FIXED);
    const double excess = ((double)(root->pairs + across) * gap + extra) - length;
    return root->forward <= slack && excess <= slack && root->backward + excess <= slack;
}

/* Whether an on-screen marker keeps the border clear about it: its point
 * within `reach` of its nearest border point, whose place is its own. */
static int is_obstacle(const border* b, const pw_marker* m, double reach, double* place)
{
    if (m->state != PW_MARKER_ON_SCREEN || !isfinite(m->x) || !isfinite(m->y))
        return 0;
    double distance;
    *place = pw_border_nearest(b, (double)m->x, (double)m->y, &distance);
    return distance <= reach;
}

/* The tree over the `n` slots of the members to be (`leaves` leaves, a
 * power of two; node k joins 2k and 2k + 1), those with `in` set in. */
static void build_tree(fit_node* tree, size_t leaves, const unsigned char* kind, const double* places,
                       const unsigned char* in, size_t n, double max_move, double gap)
{
    for (size_t k = 0; k < leaves; ++k)
        tree[leaves + k] = k < n && in[k] ? leaf(kind[k], places[k], max_move) : leaf(NOT_MEMBER, 0, max_move);
    for (size_t k = leaves; k-- > 1;)
        tree[k] = join(&tree[2 * k], &tree[2 * k + 1], gap);
}

/* Whether slot k and the next one round the border can never come within
 * the gap, wherever their bounds let them go. */
static int breaks_after(const unsigned char* kind, const double* places, size_t n, size_t k, double max_move,
                        double gap, double length)
{
    const size_t next = k + 1 < n ? k + 1 : 0;
    const double after = next > k ? places[next] : places[next] + length;
    return high_of(kind[k], places[k], max_move) + gap_between(kind[k], kind[next], gap) <
        low_of(kind[next], after, max_move);
}

/* Which slots hold members: a bit a slot, and a bit a word of those, so
 * that the members nearest a slot on either side are found by a few words'
 * look. */
typedef struct slot_bits {
    uint64_t *word, *summary;
    size_t words, summaries;
} slot_bits;

static size_t bits_words(size_t leaves) { return leaves / 64 + 1; }
static size_t bits_summaries(size_t leaves) { return bits_words(leaves) / 64 + 1; }

static void bits_set(slot_bits* b, size_t k)
{
    b->word[k / 64] |= UINT64_C(1) << (k % 64);
    b->summary[k / 4096] |= UINT64_C(1) << (k / 64 % 64);
}

/* The highest and the lowest set bit of a nonzero word. */
static unsigned highest_bit(uint64_t w)
{
    unsigned at = 0;
    for (unsigned step = 32; step; step /= 2)
        if (w >> step) {
            w >>= step;
            at += step;
        }
    return at;
}

static unsigned lowest_bit(uint64_t w) { return highest_bit(w & (~w + 1)); }

/* The last word before word `w` (all of it) that has a bit, or SIZE_MAX. */
static size_t word_before(const slot_bits* b, size_t w)
{
    for (size_t s = w / 64 + 1; s-- > 0;) {
        uint64_t m = b->summary[s];
        if (s == w / 64)
            m &= (UINT64_C(1) << (w % 64)) - 1;
        if (m)
            return s * 64 + highest_bit(m);
    }
    return SIZE_MAX;
}

static size_t word_after(const slot_bits* b, size_t w)
{
    for (size_t s = w / 64; s < b->summaries; ++s) {
        uint64_t m = b->summary[s];
        if (s == w / 64)
            m &= w % 64 == 63 ? 0 : ~((UINT64_C(2) << (w % 64)) - 1);
        if (m)
            return s * 64 + lowest_bit(m);
    }
    return SIZE_MAX;
}

/* The member slots nearest below and above slot k, or SIZE_MAX. */
static size_t member_before(const slot_bits* b, size_t k)
{
    const uint64_t m = b->word[k / 64] & ((UINT64_C(1) << (k % 64)) - 1);
    if (m)
        return k / 64 * 64 + highest_bit(m);
    const size_t w = word_before(b, k / 64);
    return w == SIZE_MAX ? w : w * 64 + highest_bit(b->word[w]);
}

static size_t member_after(const slot_bits* b, size_t k)
{
    const uint64_t m = b->word[k / 64] & (k % 64 == 63 ? 0 : ~((UINT64_C(2) << (k % 64)) - 1));
    if (m)
        return k / 64 * 64 + lowest_bit(m);
    const size_t w = word_after(b, k / 64);
    return w == SIZE_MAX ? w : w * 64 + lowest_bit(b->word[w]);
}

/* How many levels up from slot k the tree first holds another member: the
 * height at which the paths of k and its nearest member meet. */
static size_t empty_levels(const slot_bits* b, size_t k, size_t leaves)
{
    size_t height = 0;
    for (size_t p = leaves; p > 1; p /= 2)
        ++height;
    const size_t neighbours[2] = {member_before(b, k), member_after(b, k)};
    size_t lowest = height;
    for (int i = 0; i < 2; ++i)
        if (neighbours[i] != SIZE_MAX) {
            const size_t meet = highest_bit(neighbours[i] ^ k); /* they part below level meet + 1 */
            lowest = meet < lowest ? meet : lowest;
        }
    return lowest;
}

/* The leaves of the tree: the smallest power of two at least `count`. */
static size_t leaves_for(size_t count)
{
    size_t p = 1;
    while (p < count)
        p *= 2;
    return p;
}

/* The work, from an 8-byte boundary: the ellipse's table, the entries twice,
 * the members' places and indices, their kinds and whether each marker is
 * shown, then the tree (2 P nodes, P leaves), whose memory later holds the
 * solver's blocks and the shown markers' places; from RADIX_FROM markers on,
 * the sort's counters. */
#define WITHIN_PER_MARKER (2 * sizeof(entry) + sizeof(double) + sizeof(size_t) + sizeof(uint32_t) + 2)
#define BITS_BYTES(leaves) (8 * (bits_words(leaves) + bits_summaries(leaves)) + 8)
#define WITHIN_EXTRA (sizeof(arc_table) + 24 + sizeof(size_t) * 256 * DIGITS)
/* The solver's arrays fit in the tree: places, indices, kinds, blocks, and
 * the steady layout's aims and weights, 73 bytes a member against 96. */
typedef char blocks_fit_in_the_tree[sizeof(fit_node) >= sizeof(bounded_block) ? 1 : -1];
typedef char solver_fits_in_the_tree
    [2 * sizeof(fit_node) >= 3 * sizeof(double) + sizeof(size_t) + sizeof(bounded_block) + 1 ? 1 : -1];

size_t pw_marker_spread_within_work_size(size_t count)
{
    /* The tree counts members in 32 bits; a marker's bytes are far below 512. */
    const size_t most =
        (SIZE_MAX - WITHIN_EXTRA) / 512 < UINT32_MAX / 2 ? (SIZE_MAX - WITHIN_EXTRA) / 512 : UINT32_MAX / 2;
    if (count > most)
        return SIZE_MAX;
    const size_t leaves = leaves_for(count);
    const size_t own = WITHIN_EXTRA + count * WITHIN_PER_MARKER + 2 * leaves * sizeof(fit_node) + BITS_BYTES(leaves);
    const size_t spread = pw_marker_spread_work_size(count);
    return spread > own ? spread : own;
}

/* One bounded spread: the call's arguments, the border, and the work's
 * arrays. Slot k is the k-th member to be in border order: places[k],
 * index[k] (the marker's), kind[k], shown[k]; run[k] once the border falls
 * into runs. */
typedef struct spread_call {
    border b;
    double gap, max_move, slack;
    pw_marker* markers;
    size_t count;
    const float* priority;
    size_t* shown_as;
    const steady_context* steady;
    int strict; /* some slot waits or needs the margin: no test can be skipped */
    size_t n, obstacles, leaves;
    entry *sorted, *spare;
    double* places;
    size_t *index, *counters;
    fit_node* tree;
    unsigned char *kind, *shown;
    uint32_t* run;
    uint64_t* bit_words;
} spread_call;

static void carve_work(spread_call* c, void* work, arc_table** table)
{
    const size_t count = c->count;
    *table = (arc_table*)pw_align8(work);
    c->sorted = (entry*)pw_align8(*table + 1);
    c->spare = c->sorted + count;
    c->places = (double*)(void*)(c->spare + count);
    c->index = (size_t*)(void*)(c->places + count);
    c->counters = c->index + count;
    c->tree = (fit_node*)pw_align8(c->counters + (size_t)256 * DIGITS);
    c->kind = (unsigned char*)(void*)(c->tree + 2 * leaves_for(count));
    c->shown = c->kind + count;
    c->run = (uint32_t*)pw_align8(c->shown + count);
    c->bit_words = (uint64_t*)pw_align8(c->run + count);
}

static steady_marker* steady_of(const spread_call* c, size_t slot) { return &c->steady->marker[c->index[slot]]; }

/* How far an on-screen marker may be from the border and be an obstacle:
 * the gap, and the margin more for one that was an obstacle already. */
static double obstacle_reach(const spread_call* c, size_t i)
{
    return c->steady && c->steady->marker[i].sticky ? c->gap + c->steady->margin : c->gap;
}

/* Whether some on-screen marker is an obstacle. */
static int any_obstacle(const spread_call* c, unsigned flags)
{
    if (!(c->b.area.half_width > 0 && c->b.area.half_height > 0) || !(flags & PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN))
        return 0;
    for (size_t i = 0; i < c->count; ++i) {
        double place;
        if (is_obstacle(&c->b, &c->markers[i], obstacle_reach(c, i), &place))
            return 1;
    }
    return 0;
}

/* Unbounded and with nothing in the way, a bounded spread is
 * pw_marker_spread, and so is a steady one that knows no target yet; the
 * steady layout then hears each shown marker's move from the places
 * before and after. Returns 0 if it does not apply. */
static int hand_over(const spread_call* c, const pw_marker_frame* frame, unsigned flags, void* work, size_t work_size)
{
    if (!isinf(c->max_move) || any_obstacle(c, flags))
        return 0;
    const steady_context* steady = c->steady;
    if (steady)
        for (size_t i = 0; i < c->count; ++i)
            if (steady->marker[i].tier != 1 || steady->marker[i].margin)
                return 0;
    const int has_border = c->b.area.half_width > 0 && c->b.area.half_height > 0;
    if (steady && has_border)
        for (size_t i = 0; i < c->count; ++i)
            steady->marker[i].before = pw_on_border(&c->markers[i]) ? pw_border_place(&c->b, &c->markers[i]) : 0;
    pw_marker_spread(frame, (float)c->gap, c->markers, c->count, c->priority, c->shown_as, work, work_size);
    if (steady && has_border) {
        const double length = c->b.length;
        for (size_t i = 0; i < c->count; ++i) {
            steady_marker* s = &steady->marker[i];
            if (!pw_on_border(&c->markers[i]))
                continue;
            double move = pw_border_place(&c->b, &c->markers[i]) - s->before;
            move = move > length / 2 ? move - length : move < -length / 2 ? move + length : move;
            s->offset = (float)move;
        }
    }
    return 1;
}

/* The members to be: border markers and, if asked, obstacles, each with its
 * place as its key, into `sorted`. */
static void collect_members(spread_call* c, unsigned flags)
{
    c->n = c->obstacles = 0;
    if (!(c->b.area.half_width > 0 && c->b.area.half_height > 0))
        return;
    for (size_t i = 0; i < c->count; ++i) {
        double place;
        if (pw_on_border(&c->markers[i])) {
            place = pw_border_place(&c->b, &c->markers[i]);
        } else if ((flags & PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN) &&
                   is_obstacle(&c->b, &c->markers[i], obstacle_reach(c, i), &place)) {
            ++c->obstacles;
            if (c->steady)
                c->steady->marker[i].obstacle = 1;
        } else {
            continue;
        }
        c->sorted[c->n].key = order_key(place);
        c->sorted[c->n++].index = i;
    }
}

/* The border order: by place, ties by index. */
static void order_slots(spread_call* c)
{
    pw_sort_entries(c->sorted, c->spare, c->n, c->counters);
    c->strict = 0;
    for (size_t k = 0; k < c->n; ++k) {
        c->places[k] = place_of_key(c->sorted[k].key);
        c->index[k] = c->sorted[k].index;
        c->kind[k] = pw_on_border(&c->markers[c->index[k]]) ? MOVING : FIXED;
        c->shown[k] = c->kind[k] == FIXED;
        if (c->steady && c->kind[k] == MOVING)
            c->strict = c->strict || steady_of(c, k)->tier == 2 || steady_of(c, k)->margin;
    }
}

/* The steady layout's first tier, the border markers drawn in the last
 * call, all shown at once if they all fit with the obstacles (then each
 * would join in its turn); the rest of the candidates wait for the tree. */
static void show_drawn_if_all_fit(spread_call* c)
{
    for (size_t k = 0; k < c->n; ++k)
        c->shown[k] = c->kind[k] == FIXED || steady_of(c, k)->tier == 0;
    build_tree(c->tree, c->leaves, c->kind, c->places, c->shown, c->n, c->max_move, c->gap);
    if (!has_layout(&c->tree[1], c->gap, c->b.length, c->slack, 0))
        for (size_t k = 0; k < c->n; ++k)
            c->shown[k] = c->kind[k] == FIXED;
}

/* Where even the widest moves cannot bring two neighbours within the gap,
 * the border falls into runs that do not meet: a run whose members all fit
 * has them all shown at once (the earliest positions, pushed on by the gaps,
 * stay within the bounds), and its slots get its number in `run`. Without
 * such a break, the whole border is one run, all shown if they all fit.
 * Where some slot waits or needs the margin, only the steady layout's first
 * tier may be shown at once. Returns a slot just after a break, or n if
 * there is none. */
static size_t mark_runs(spread_call* c, size_t moving)
{
    const size_t n = c->n;
    const double move = c->max_move, gap = c->gap, length = c->b.length;
    if (c->strict) {
        show_drawn_if_all_fit(c);
        return n;
    }
    size_t start = n;
    for (size_t k = 0; k < n && start == n; ++k)
        if (n > 1 && breaks_after(c->kind, c->places, n, k, move, gap, length))
            start = k + 1 < n ? k + 1 : 0;
    if (start < n) {
        for (size_t done = 0, k = start, r = 0; done < n; ++r) {
            /* The run from slot k to the next break, and whether it fits. */
            size_t members = 0;
            int fits = 1;
            double earliest = -(double)INFINITY, lap = 0;
            for (size_t j = k;; j = j + 1 < n ? j + 1 : 0) {
                if (j == 0 && members > 0)
                    lap = length;
                const double place = c->places[j] + lap;
                if (members > 0)
                    earliest += gap_between(c->kind[j == 0 ? n - 1 : j - 1], c->kind[j], gap);
                earliest = larger(earliest, low_of(c->kind[j], place, move));
                fits = fits && earliest <= high_of(c->kind[j], place, move) + c->slack;
                ++members;
                if (members == n || breaks_after(c->kind, c->places, n, j, move, gap, length))
                    break;
            }
            for (size_t i = 0, j = k; i < members; ++i, j = j + 1 < n ? j + 1 : 0) {
                c->shown[j] = c->shown[j] || fits;
                c->run[j] = (uint32_t)r;
            }
            done += members;
            k = (k + members) % n;
        }
    } else if (moving < 2 || (double)moving * gap <= length) {
        memset(c->shown, 1, n);
        build_tree(c->tree, c->leaves, c->kind, c->places, c->shown, n, move, gap);
        if (!has_layout(&c->tree[1], gap, length, c->slack, 0))
            for (size_t k = 0; k < n; ++k)
                c->shown[k] = c->kind[k] == FIXED;
    }
    return start;
}

/* The candidates, the border markers not yet shown, into `sorted` in the
 * order they are tried: by priority, ties to the lower marker index (a
 * stable sort of them taken in index order; `spare` maps a marker's index
 * to its slot meanwhile), then by tier; the first of them into *first.
 * Where the border falls into runs, run by run (the stable sort keeps the
 * order within each), so that the tests stay in one part of the tree: runs
 * do not meet, so the order between them does not matter. */
static size_t order_candidates(spread_call* c, size_t start, size_t* first)
{
    entry *sorted = c->sorted, *spare = c->spare;
    for (size_t i = 0; i < c->count; ++i)
        spare[i].key = 0;
    for (size_t k = 0; k < c->n; ++k) {
        spare[c->index[k]].key = c->kind[k] == MOVING && !c->shown[k];
        spare[c->index[k]].index = k;
    }
    size_t candidates = 0;
    for (size_t i = 0; i < c->count; ++i)
        if (spare[i].key) {
            sorted[candidates].key = order_key(c->priority ? -(double)c->priority[i] : (double)c->markers[i].distance);
            sorted[candidates++].index = spare[i].index;
        }
    pw_sort_entries(sorted, spare, candidates, c->counters);
    if (c->steady) {
        for (size_t j = 0; j < candidates; ++j)
            sorted[j].key = steady_of(c, sorted[j].index)->tier;
        pw_sort_entries(sorted, spare, candidates, c->counters);
    }
    *first = candidates ? sorted[0].index : 0;
    if (start < c->n) {
        for (size_t j = 0; j < candidates; ++j)
            sorted[j].key = c->run[sorted[j].index];
        pw_sort_entries(sorted, spare, candidates, c->counters);
    }
    return candidates;
}

/* The test of a slot at `place` with the members in the tree: the runs
 * along its path from the lowest up into `path` (`*levels` of them, from
 * node `from`, the lowest that holds another member's run beside it), and
 * the whole border's run into *root; whether that has a layout. The nodes
 * below `from` hold the slot alone; from there up, each joins the sibling's
 * run. With a margin, the slot needs that much more than the gap from each
 * neighbour (the path's nodes are then a test's only, not the tree's). A run
 * that already has no layout can only stay so: the walk stops early. */
static int test_slot(const spread_call* c, double place, double margin, fit_node* path, size_t* levels, size_t from,
                     fit_node* root)
{
    fit_node node = leaf(MOVING, place, c->max_move);
    int first = 1, last = 1; /* whether k is the first or last member of node's run */
    double inside = 0;       /* the margins within node's run */
    size_t at = from, level = 0;
    for (; at > 1 && node.forward <= c->slack; at /= 2) {
        path[level++] = node;
        if (at % 2) {
            const fit_node* left = &c->tree[at - 1];
            const double extra = left->members && first ? margin : 0;
            node = join_apart(left, &node, c->gap, extra);
            inside += extra;
            first = first && !left->members;
        } else {
            const fit_node* right = &c->tree[at + 1];
            const double extra = right->members && last ? margin : 0;
            node = join_apart(&node, right, c->gap, inside + extra);
            inside += extra;
            last = last && !right->members;
        }
    }
    *levels = level;
    *root = node;
    const double across = node.members > 1 ? inside + (first ? margin : 0) + (last ? margin : 0) : 0;
    return at <= 1 && has_layout(&node, c->gap, c->b.length, c->slack, across);
}

/* The border markers not yet shown, taken in priority order (tier by tier
 * for the steady layout; those that wait are never taken), each in if the
 * members still have a layout with it. Returns how many border markers are
 * shown in all; `first` is the first candidate. */
static size_t admit(spread_call* c, size_t start, size_t taken, size_t* first)
{
    const size_t n = c->n, leaves = c->leaves;
    const double gap = c->gap, length = c->b.length, slack = c->slack;
    build_tree(c->tree, leaves, c->kind, c->places, c->shown, n, c->max_move, gap);
    fit_node path[8 * sizeof(size_t)]; /* the runs along a path, from the lowest up */
    slot_bits bits = {c->bit_words, c->bit_words + bits_words(leaves), bits_words(leaves), bits_summaries(leaves)};
    memset(bits.word, 0, 8 * (bits.words + bits.summaries));
    for (size_t k = 0; k < n; ++k)
        if (c->shown[k])
            bits_set(&bits, k);
    const size_t candidates = order_candidates(c, start, first);
    /* Their places gathered in that order first: a pass whose reads do not
     * wait on one another. */
    double* candidate_place = (double*)(void*)c->spare;
    for (size_t j = 0; j < candidates; ++j)
        candidate_place[j] = c->places[c->sorted[j].index];
    for (size_t j = 0; j < candidates; ++j) {
        const size_t k = c->sorted[j].index;
        const double place = candidate_place[j];
        const steady_marker* s = c->steady ? steady_of(c, k) : NULL;
        if (s && s->tier == 2)
            continue;
        const double margin = s && s->margin ? c->steady->margin : 0;
        /* Each moving member needs the gap to the next one round the border
         * (and this one its margin on both sides): past that many, none has
         * a layout (the test below would find so too). */
        if (taken >= 1 && (double)(taken + 1) * gap + 2 * margin > length + slack)
            continue;
        const size_t from = (leaves + k) >> empty_levels(&bits, k, leaves);
        size_t levels;
        fit_node root;
        if (margin > 0 && !test_slot(c, place, margin, path, &levels, from, &root))
            continue;
        if (!test_slot(c, place, 0, path, &levels, from, &root))
            continue;
        /* In: the path's nodes are the runs just joined, and those below
         * hold k alone. */
        c->shown[k] = 1;
        ++taken;
        bits_set(&bits, k);
        const fit_node alone = leaf(MOVING, place, c->max_move);
        size_t at = leaves + k;
        for (; at > from; at /= 2)
            c->tree[at] = alone;
        for (size_t l = 0; l < levels; ++l, at /= 2)
            c->tree[at] = path[l];
        c->tree[1] = root;
    }
    return taken;
}

/* No room anywhere: the first candidate shows them all from where it is. */
static void show_first(const spread_call* c, size_t first)
{
    const size_t chosen = c->index[first];
    for (size_t k = 0; k < c->n; ++k)
        if (c->kind[k] == MOVING && k != first)
            pw_spread_hide(c->markers, c->index[k], chosen, c->shown_as);
}

/* Where a pulled marker was drawn from its place, held within max_move and
 * a lap: no layout drew one further, and a track from another frame, or
 * one the layout did not write, must not pull a marker laps away, where the
 * gaps would be lost to the roundings. */
static double pulled_offset(const spread_call* c, const steady_marker* s)
{
    const double reach = c->max_move < c->b.length ? c->max_move : c->b.length;
    return pw_clamp((double)s->pull_offset, -reach, reach);
}

/* The members' layout, in the tree's memory, and the moved markers to their
 * new places; leaves the shown border markers' new places in t and their
 * marker indices in member_index, for the hidden ones; returns how many. */
static size_t lay_out(const spread_call* c, double** t_out, size_t** index_out)
{
    const size_t n = c->n;
    double* t = (double*)(void*)c->tree;
    size_t* member_index = (size_t*)(void*)(t + n);
    double* aim = c->steady ? (double*)(void*)(member_index + n) : NULL;
    double* weight = c->steady ? aim + n : NULL;
    unsigned char* fixed = (unsigned char*)(void*)(c->steady ? weight + n : (double*)(void*)(member_index + n));
    bounded_block* blocks = (bounded_block*)pw_align8(fixed + n);
    size_t m = 0;
    for (size_t k = 0; k < n; ++k)
        if (c->shown[k]) {
            t[m] = c->places[k];
            member_index[m] = c->index[k];
            fixed[m] = c->kind[k] == FIXED;
            if (c->steady) {
                /* Pulled: (t - s)^2 + pull (t - s - o)^2 is (1 + pull) (t - aim)^2 and a constant. */
                const steady_marker* s = steady_of(c, k);
                const double pull = s->pulled && !fixed[m] ? c->steady->pull : 0;
                weight[m] = 1 + pull;
                aim[m] = pull > 0 ? c->places[k] + pull * pulled_offset(c, s) / (1 + pull) : c->places[k];
            }
            ++m;
        }
    pw_solve_bounded(t, fixed, aim, weight, m, c->gap, c->max_move, c->b.length, blocks);

    size_t shown_count = 0;
    for (size_t j = 0, k = 0; j < m; ++j) {
        while (!c->shown[k])
            ++k;
        if (!fixed[j]) {
            pw_marker* marker = &c->markers[member_index[j]];
            const double place = pw_border_wrap(t[j], c->b.length);
            if (place != c->places[k]) {
                double x, y;
                pw_border_point(&c->b, place, &x, &y);
                marker->x = (float)x;
                marker->y = (float)y;
            }
            if (c->steady)
                c->steady->marker[member_index[j]].offset = (float)(t[j] - c->places[k]);
            t[shown_count] = t[j];
            member_index[shown_count++] = member_index[j];
        }
        ++k;
    }
    /* The shown places a lap or more from the border's start (pulled far)
     * taken back by whole laps, as the representatives' search needs. */
    if (shown_count > 0 && !(t[0] >= -c->b.length && t[0] < 2 * c->b.length)) {
        const double laps = t[0] - pw_border_wrap(t[0], c->b.length);
        for (size_t j = 0; j < shown_count; ++j)
            t[j] -= laps;
    }
    *t_out = t;
    *index_out = member_index;
    return shown_count;
}

/* Each hidden marker where the shown border marker nearest its place is. */
static void hide_rest(const spread_call* c, const double* t, const size_t* member_index, size_t shown_count)
{
    for (size_t k = 0, from = 0; k < c->n; ++k) {
        if (c->shown[k])
            continue;
        const size_t at = pw_spread_representative(t, member_index, shown_count, c->places[k], c->b.length, &from);
        pw_spread_hide(c->markers, c->index[k], member_index[at], c->shown_as);
    }
}

int pw_spread_bounded(const pw_marker_frame* frame, float gap, float max_move, unsigned flags, pw_marker* markers,
                      size_t count, const float* priority, size_t* shown_as, void* work, size_t work_size,
                      const steady_context* steady)
{
    const size_t need = pw_marker_spread_within_work_size(count);
    if (!pw_spread_usable(frame, gap, markers, count, work, work_size, need) || !(max_move >= 0) ||
        (flags & ~PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN))
        return 0;
    spread_call c;
    memset(&c, 0, sizeof c);
    c.gap = (double)gap;
    c.max_move = (double)max_move;
    c.markers = markers;
    c.count = count;
    c.priority = priority;
    c.shown_as = shown_as;
    c.steady = steady;
    arc_table* table;
    carve_work(&c, work, &table);
    pw_border_prepare(frame, &c.b, table);
    if (steady)
        for (size_t i = 0; i < count; ++i) {
            steady->marker[i].offset = 0;
            steady->marker[i].obstacle = 0;
        }
    if (hand_over(&c, frame, flags, work, work_size))
        return 1;

    collect_members(&c, flags);
    if (shown_as)
        for (size_t i = 0; i < count; ++i)
            shown_as[i] = i;
    if (c.n == c.obstacles)
        return 1;
    order_slots(&c);

    size_t moving = 0;
    for (size_t k = 0; k < c.n; ++k)
        moving += c.kind[k] == MOVING;
    c.leaves = leaves_for(c.n);
    /* Far below the 1e-6 px within which either answer may come, far above
     * the sums' roundings. */
    c.slack = 0x1p-40 * (2 * c.b.length + c.gap);
    const size_t start = mark_runs(&c, moving);
    size_t taken = 0;
    for (size_t k = 0; k < c.n; ++k)
        taken += c.kind[k] == MOVING && c.shown[k];
    if (taken < moving) {
        size_t first;
        taken = admit(&c, start, taken, &first);
        if (!taken) {
            show_first(&c, first);
            return 1;
        }
    }
    double* t;
    size_t* member_index;
    const size_t shown_count = lay_out(&c, &t, &member_index);
    hide_rest(&c, t, member_index, shown_count);
    return 1;
}

int pw_marker_spread_within(const pw_marker_frame* frame, float gap, float max_move, unsigned flags, pw_marker* markers,
                            size_t count, const float* priority, size_t* shown_as, void* work, size_t work_size)
{
    return pw_spread_bounded(frame, gap, max_move, flags, markers, count, priority, shown_as, work, work_size, NULL);
}
