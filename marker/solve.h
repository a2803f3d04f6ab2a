/* Least-squares layouts along the border: the places nearest the markers'
 * own that keep them in order and apart. Internal; not installed. */
#ifndef PATHWICK_MARKER_SOLVE_H
#define PATHWICK_MARKER_SOLVE_H

#include <stddef.h>

/* A block of pool-adjacent-violators: the sum of its values and where it ends
 * (exclusive). Lives in the sort's spare array, which has the same size. */
typedef struct block {
    double sum;
    size_t end;
} block;

/* The places t_0..t_{n-1} (n >= 2; the sorted places before in t on entry)
 * nearest them in the least-squares sense with t_{i+1} - t_i >= gap and
 * t_0 + length - t_{n-1} >= gap, n gap <= length (solve.c says why it is the
 * optimum). `prefix` holds n + 1 doubles, `lower` and `upper` n each,
 * `blocks` n. */
void pw_solve_cyclic(double* t, size_t n, double gap, double length, double* prefix, size_t* lower, size_t* upper,
                     block* blocks);

#endif
