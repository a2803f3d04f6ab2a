/* The spread's own sorting, the same order in every build: entries by a
 * 64-bit key, ties by their order in the array. Internal; not installed. */
#ifndef PATHWICK_MARKER_SORT_H
#define PATHWICK_MARKER_SORT_H

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* A marker to sort: its key (a double's order as an unsigned integer, see
 * order_key) and its index, which breaks ties. */
typedef struct entry {
    uint64_t key;
    size_t index;
} entry;

/* From this many markers on, the sorts go by the keys' bytes (their cost grows
 * with the count alone), with 8 x 256 counters in the work. */
#define RADIX_FROM 1024
#define DIGITS 8

/* A double's order as an unsigned integer: -0 and +0 alike, NaN after +inf. */
static inline uint64_t order_key(double value)
{
    if (isnan(value))
        return UINT64_MAX;
    value += 0.0;
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits >> 63 ? ~bits : bits | (UINT64_C(1) << 63);
}

/* The value of a key of a place (a double >= 0). */
static inline double place_of_key(uint64_t key)
{
    const uint64_t bits = key & ~(UINT64_C(1) << 63);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* Sorts `count` items by key, stably, with `spare` (as many) and, from
 * RADIX_FROM items on, 256 * DIGITS counters. */
void pw_sort_entries(entry* items, entry* spare, size_t count, size_t* counters);

/* Marks in `chosen` (indexed by the items' indices) the `k` of `count` items,
 * 0 < k < count, that a stable sort would put first; reorders `items`. */
void pw_sort_choose_first(entry* items, entry* spare, size_t count, size_t k, size_t* counters, unsigned char* chosen);

#endif
