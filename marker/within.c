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

/* The run of `left` followed by the run of `right`. */
static fit_node join(const fit_node* left, const fit_node* right, double gap)
{
    if (!left->members)
        return *right;
    if (!right->members)
        return *left;
    const uint32_t link = !(left->last == FIXED && right->first == FIXED);
    const double shift = (double)(left->pairs + link) * gap;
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
    fit_node n = {0, 0, 0, -INFINITY, 0, 0, kind, kind};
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
static int has_layout(const fit_node* root, double gap, double length, double slack)
{
    if (root->members <= 1)
        return 1;
    const uint32_t across = !(root->first == FIXED && root->last == FIXED);
    const double excess = (double)(root->pairs + across) * gap - length;
    return root->forward <= slack && excess <= slack && root->backward + excess <= slack;
}

/* Whether an on-screen marker keeps the border clear about it: its point
 * within `gap` of where its ray from the inner centre meets the border. Its
 * place is that point's. */
static int is_obstacle(const border* b, const pw_marker* m, double gap, double* place)
{
    if (m->state != PW_MARKER_ON_SCREEN || !isfinite(m->x) || !isfinite(m->y))
        return 0;
    if ((double)m->x == b->area.centre_x && (double)m->y == b->area.centre_y)
        return 0;
    double x, y;
    *place = pw_border_ray(b, m->x, m->y, &x, &y);
    const double dx = x - m->x, dy = y - m->y;
    return sqrt(dx * dx + dy * dy) <= gap;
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
typedef char blocks_fit_in_the_tree[sizeof(fit_node) >= sizeof(bounded_block) ? 1 : -1];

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

static void* align8(void* memory) { return (unsigned char*)memory + (8 - (uintptr_t)memory % 8) % 8; }

int pw_marker_spread_within(const pw_marker_frame* frame, float gap, float max_move, unsigned flags, pw_marker* markers,
                            size_t count, const float* priority, size_t* shown_as, void* work, size_t work_size)
{
    const size_t need = pw_marker_spread_within_work_size(count);
    if (!frame_usable(frame) || (!markers && count > 0) || !(gap >= 0) || !isfinite(gap) || !(max_move >= 0) ||
        (flags & ~PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN) || !work || need == SIZE_MAX || work_size < need)
        return 0;
    arc_table* table = (arc_table*)align8(work);
    border b;
    pw_border_prepare(frame, &b, table);

    entry* sorted = (entry*)align8(table + 1);
    entry* spare = sorted + count;
    double* places = (double*)(void*)(spare + count);
    size_t* index = (size_t*)(void*)(places + count);
    size_t* counters = index + count;
    fit_node* tree = (fit_node*)align8(counters + (size_t)256 * DIGITS);
    unsigned char* kind = (unsigned char*)(void*)(tree + 2 * leaves_for(count));
    unsigned char* shown = kind + count;
    uint32_t* run = (uint32_t*)align8(shown + count);
    uint64_t* bit_words = (uint64_t*)align8(run + count);

    /* Unbounded and with nothing in the way, this is pw_marker_spread. */
    if (isinf(max_move)) {
        int blocked = 0;
        if (b.area.half_width > 0 && b.area.half_height > 0 && (flags & PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN))
            for (size_t i = 0; i < count && !blocked; ++i) {
                double place;
                blocked = is_obstacle(&b, &markers[i], gap, &place);
            }
        if (!blocked)
            return pw_marker_spread(frame, gap, markers, count, priority, shown_as, work, work_size);
    }

    /* The members to be: border markers and, if asked, obstacles, each with
     * its place as its key. */
    size_t n = 0, obstacles = 0;
    if (b.area.half_width > 0 && b.area.half_height > 0)
        for (size_t i = 0; i < count; ++i) {
            double place;
            if (pw_on_border(&markers[i])) {
                place = pw_border_place(&b, &markers[i]);
            } else if ((flags & PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN) && is_obstacle(&b, &markers[i], gap, &place)) {
                ++obstacles;
            } else {
                continue;
            }
            sorted[n].key = order_key(place);
            sorted[n++].index = i;
        }
    if (shown_as)
        for (size_t i = 0; i < count; ++i)
            shown_as[i] = i;
    if (n == obstacles)
        return 1;

    /* The border order: by place, ties by index. Slot k of the tree is the
     * k-th member to be. */
    pw_sort_entries(sorted, spare, n, counters);
    for (size_t k = 0; k < n; ++k) {
        places[k] = place_of_key(sorted[k].key);
        index[k] = sorted[k].index;
        kind[k] = pw_on_border(&markers[index[k]]) ? MOVING : FIXED;
        shown[k] = kind[k] == FIXED;
    }

    /* Where even the widest moves cannot bring two neighbours within the gap,
     * the border falls into runs that do not meet: a run whose members all
     * fit has them all shown at once (the earliest positions, pushed on by
     * the gaps, stay within the bounds); the others' border markers are
     * taken in priority order, each in if the members still have a layout
     * with it. Without such a break, the whole border is one run, tested as
     * one in the tree. */
    const size_t leaves = leaves_for(n);
    const double move = max_move;
    /* Far below the 1e-6 px within which either answer may come, far above
     * the sums' roundings. */
    const double slack = 0x1p-40 * (2 * b.length + gap);
    size_t start = n; /* a slot just after a break, if any */
    for (size_t k = 0; k < n && start == n; ++k)
        if (n > 1 && breaks_after(kind, places, n, k, move, gap, b.length))
            start = k + 1 < n ? k + 1 : 0;
    size_t moving = 0;
    for (size_t k = 0; k < n; ++k)
        moving += kind[k] == MOVING;
    if (start < n) {
        for (size_t done = 0, k = start, r = 0; done < n; ++r) {
            /* The run from slot k to the next break, and whether it fits. */
            size_t length = 0;
            int fits = 1;
            double earliest = -INFINITY, lap = 0;
            for (size_t j = k;; j = j + 1 < n ? j + 1 : 0) {
                if (j == 0 && length > 0)
                    lap = b.length;
                const double place = places[j] + lap;
                if (length > 0)
                    earliest += gap_between(kind[j == 0 ? n - 1 : j - 1], kind[j], gap);
                earliest = larger(earliest, low_of(kind[j], place, move));
                fits = fits && earliest <= high_of(kind[j], place, move) + slack;
                ++length;
                if (length == n || breaks_after(kind, places, n, j, move, gap, b.length))
                    break;
            }
            for (size_t i = 0, j = k; i < length; ++i, j = j + 1 < n ? j + 1 : 0) {
                shown[j] = shown[j] || fits;
                run[j] = (uint32_t)r;
            }
            done += length;
            k = (k + length) % n;
        }
    } else if (moving < 2 || (double)moving * gap <= b.length) {
        /* One run: if every member to be fits, all are shown. */
        memset(shown, 1, n);
        build_tree(tree, leaves, kind, places, shown, n, move, gap);
        if (!has_layout(&tree[1], gap, b.length, slack))
            for (size_t k = 0; k < n; ++k)
                shown[k] = kind[k] == FIXED;
    }
    size_t taken = 0;
    for (size_t k = 0; k < n; ++k)
        taken += kind[k] == MOVING && shown[k];
    if (taken < moving) {
        build_tree(tree, leaves, kind, places, shown, n, move, gap);
        fit_node path[8 * sizeof(size_t)]; /* the runs along a path, from the lowest up */
        slot_bits bits = {bit_words, bit_words + bits_words(leaves), bits_words(leaves), bits_summaries(leaves)};
        memset(bits.word, 0, 8 * (bits.words + bits.summaries));
        for (size_t k = 0; k < n; ++k)
            if (shown[k])
                bits_set(&bits, k);
        /* The priority order, ties to the lower marker index: a stable sort
         * by priority of the candidates taken in index order (`spare` maps a
         * marker's index to its slot meanwhile). */
        for (size_t i = 0; i < count; ++i)
            spare[i].key = 0;
        for (size_t k = 0; k < n; ++k) {
            spare[index[k]].key = kind[k] == MOVING && !shown[k];
            spare[index[k]].index = k;
        }
        size_t candidates = 0;
        for (size_t i = 0; i < count; ++i)
            if (spare[i].key) {
                sorted[candidates].key = order_key(priority ? -(double)priority[i] : (double)markers[i].distance);
                sorted[candidates++].index = spare[i].index;
            }
        pw_sort_entries(sorted, spare, candidates, counters);
        const size_t first_choice = candidates ? sorted[0].index : 0;
        /* Runs do not meet, so the order between them does not matter: run
         * by run (a stable sort keeps the priority order within each), the
         * tests stay in one part of the tree. */
        if (start < n) {
            for (size_t c = 0; c < candidates; ++c)
                sorted[c].key = run[sorted[c].index];
            pw_sort_entries(sorted, spare, candidates, counters);
        }
        /* Their places gathered in that order first: a pass whose reads do
         * not wait on one another. */
        double* candidate_place = (double*)(void*)spare;
        for (size_t c = 0; c < candidates; ++c)
            candidate_place[c] = places[sorted[c].index];
        for (size_t c = 0; c < candidates; ++c) {
            const size_t k = sorted[c].index;
            const double place = candidate_place[c];
            /* Each moving member needs the gap to the next one round the
             * border: past that many, none has a layout (the test below would
             * find so too). */
            if (taken >= 1 && (double)(taken + 1) * gap > b.length + slack)
                continue;
            /* The path's nodes below the level where another member joins
             * hold k alone; from there up, each joins the sibling's run. A
             * run that already has no layout can only stay so: stop early. */
            const size_t from = (leaves + k) >> empty_levels(&bits, k, leaves);
            const fit_node alone = leaf(MOVING, place, move);
            fit_node node = alone;
            size_t at = from, level = 0;
            for (; at > 1 && node.forward <= slack; at /= 2) {
                path[level++] = node;
                node = at % 2 ? join(&tree[at - 1], &node, gap) : join(&node, &tree[at + 1], gap);
            }
            if (at > 1 || !has_layout(&node, gap, b.length, slack))
                continue;
            /* In: the path's nodes are the runs just joined, and those below
             * hold k alone. */
            shown[k] = 1;
            ++taken;
            bits_set(&bits, k);
            for (at = leaves + k; at > from; at /= 2)
                tree[at] = alone;
            for (size_t l = 0; l < level; ++l, at /= 2)
                tree[at] = path[l];
            tree[1] = node;
        }
        if (!taken) {
            /* No room anywhere: the first in priority order shows them all
             * from where it is. */
            const size_t first = first_choice, chosen = index[first];
            for (size_t k = 0; k < n; ++k)
                if (kind[k] == MOVING && k != first) {
                    pw_marker* hidden = &markers[index[k]];
                    hidden->x = markers[chosen].x;
                    hidden->y = markers[chosen].y;
                    hidden->state = PW_MARKER_HIDDEN;
                    if (shown_as)
                        shown_as[index[k]] = chosen;
                }
            return 1;
        }
    }

    /* The members' layout, in the tree's memory. */
    double* t = (double*)(void*)tree;
    size_t* member_index = (size_t*)(void*)(t + n);
    unsigned char* fixed = (unsigned char*)(void*)(member_index + n);
    bounded_block* blocks = (bounded_block*)align8(fixed + n);
    size_t m = 0;
    for (size_t k = 0; k < n; ++k)
        if (shown[k]) {
            t[m] = places[k];
            member_index[m] = index[k];
            fixed[m++] = kind[k] == FIXED;
        }
    pw_solve_bounded(t, fixed, m, gap, move, b.length, blocks);

    /* The moved markers to their new places; the shown border markers' new
     * places, for the hidden ones, in place of the fixed ones. */
    size_t shown_count = 0;
    for (size_t j = 0, k = 0; j < m; ++j) {
        while (!shown[k])
            ++k;
        if (!fixed[j]) {
            pw_marker* marker = &markers[member_index[j]];
            const double place = pw_border_wrap(t[j], b.length);
            if (place != places[k]) {
                double x, y;
                pw_border_point(&b, place, &x, &y);
                marker->x = (float)x;
                marker->y = (float)y;
            }
            t[shown_count] = t[j];
            member_index[shown_count++] = member_index[j];
        }
        ++k;
    }

    /* Each hidden marker where the shown border marker nearest its place is. */
    for (size_t k = 0, from = 0; k < n; ++k) {
        if (shown[k])
            continue;
        const size_t at = pw_spread_representative(t, member_index, shown_count, places[k], b.length, &from);
        pw_marker* hidden = &markers[index[k]];
        hidden->x = markers[member_index[at]].x;
        hidden->y = markers[member_index[at]].y;
        hidden->state = PW_MARKER_HIDDEN;
        if (shown_as)
            shown_as[index[k]] = member_index[at];
    }
    return 1;
}
