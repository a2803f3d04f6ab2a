/* Sorting for the spread: a stable merge sort for short arrays and a radix
 * sort on the keys' bytes for long ones, and the choice of the first k
 * without a full sort. Integer keys only, so every build gives the same
 * order. */
#include "arithmetic.h"

#include "sort.h"

/* Sorts items by key, stably (equal keys keep their order): insertion sort on
 * short runs, then bottom-up merges between `items` and `spare`. */
static void merge_sort(entry* items, entry* spare, size_t count)
{
    enum { run = 16 };
    for (size_t start = 0; start < count; start += run) {
        const size_t end = count - start < run ? count : start + run;
        for (size_t i = start + 1; i < end; ++i) {
            const entry item = items[i];
            size_t j = i;
            for (; j > start && items[j - 1].key > item.key; --j)
                items[j] = items[j - 1];
            items[j] = item;
        }
    }
    entry *from = items, *to = spare;
    for (size_t width = run; width < count; width *= 2) {
        for (size_t left = 0; left < count; left += 2 * width) {
            const size_t middle = count - left < width ? count : left + width;
            const size_t right = count - left < 2 * width ? count : left + 2 * width;
            size_t i = left, j = middle, out = left;
            while (i < middle && j < right)
                to[out++] = from[j].key < from[i].key ? from[j++] : from[i++];
            while (i < middle)
                to[out++] = from[i++];
            while (j < right)
                to[out++] = from[j++];
        }
        entry* swap = from;
        from = to;
        to = swap;
    }
    if (from != items)
        memcpy(items, from, count * sizeof *items);
}

/* The same order as merge_sort: a least-significant-digit radix sort, a byte
 * a pass (each pass stable), skipping the bytes that all keys share. */
static void radix_sort(entry* items, entry* spare, size_t count, size_t* counters)
{
    memset(counters, 0, sizeof *counters * 256 * DIGITS);
    for (size_t i = 0; i < count; ++i)
        for (size_t d = 0; d < DIGITS; ++d)
            ++counters[256 * d + ((items[i].key >> (8 * d)) & 255)];
    entry *from = items, *to = spare;
    for (size_t d = 0; d < DIGITS; ++d) {
        size_t* place = counters + 256 * d;
        if (place[(from[0].key >> (8 * d)) & 255] == count)
            continue;
        for (size_t b = 0, sum = 0; b < 256; ++b) {
            const size_t here = place[b];
            place[b] = sum;
            sum += here;
        }
        for (size_t i = 0; i < count; ++i)
            to[place[(from[i].key >> (8 * d)) & 255]++] = from[i];
        entry* swap = from;
        from = to;
        to = swap;
    }
    if (from != items)
        memcpy(items, from, count * sizeof *items);
}

void pw_sort_entries(entry* items, entry* spare, size_t count, size_t* counters)
{
    if (count >= RADIX_FROM)
        radix_sort(items, spare, count, counters);
    else
        merge_sort(items, spare, count);
}

/* Marks in `chosen` the `k` of `count` items (in index order) that a stable
 * sort would put first, 0 < k < count, by finding the k-th key a byte at a
 * time from the top, keeping in `spare` only the keys still in question. */
void pw_sort_choose_first(entry* items, entry* spare, size_t count, size_t k, size_t* counters, unsigned char* chosen)
{
    memset(chosen, 0, items[count - 1].index + 1);
    if (count < RADIX_FROM) {
        merge_sort(items, spare, count);
        for (size_t i = 0; i < k; ++i)
            chosen[items[i].index] = 1;
        return;
    }
    const entry* candidates = items;
    size_t remaining = count, need = k; /* how many more to take among the candidates */
    uint64_t prefix = 0;
    for (size_t d = DIGITS; d-- > 0;) {
        memset(counters, 0, 256 * sizeof *counters);
        for (size_t i = 0; i < remaining; ++i)
            ++counters[(candidates[i].key >> (8 * d)) & 255];
        size_t b = 0;
        while (counters[b] < need)
            need -= counters[b++];
        prefix |= (uint64_t)b << (8 * d);
        if (counters[b] == need) { /* all of this byte's keys are in: the first k end with them */
            const uint64_t last = prefix >> (8 * d);
            for (size_t i = 0; i < count; ++i)
                chosen[items[i].index] = (items[i].key >> (8 * d)) <= last;
            return;
        }
        size_t kept = 0;
        for (size_t i = 0; i < remaining; ++i)
            if (((candidates[i].key >> (8 * d)) & 255) == b)
                spare[kept++] = candidates[i];
        candidates = spare;
        remaining = kept;
    }
    /* `prefix` is the k-th key; of the keys equal to it, the first `need`. */
    for (size_t i = 0; i < count; ++i)
        if (items[i].key < prefix || (items[i].key == prefix && need > 0 && need--))
            chosen[items[i].index] = 1;
}
