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

/* A block of the bounded pooling: the sum of its moving members' values and
 * how many there are, the tightest of their bounds, and where it ends. */
typedef struct bounded_block {
    double sum, weight, low, high;
    size_t end;
} bounded_block;

/* The positions t_0..t_{m-1} (m >= 1; the members' sorted places s in t on
 * entry; fixed[k] nonzero for a member that must stay at s) that minimise the
 * sum of (t - s)^2 over the moving members, with t_{k+1} - t_k >= g_k (gap,
 * or 0 between two fixed members), t_{m-1} - t_0 <= length - g (g = gap, or 0
 * if both ends are fixed; no such constraint for m = 1) and |t - s| <=
 * max_move for the moving ones; the set must have a layout (solve.c says why
 * the result is the optimum). With `aim` and `weight` (both NULL, or both
 * m values), a moving member's cost is weight (t - aim)^2 instead, its bounds
 * still about s. `blocks` holds m. A moving member that nothing moves, aiming
 * at its place, keeps it exactly. */
void pw_solve_bounded(double* t, const unsigned char* fixed, const double* aim, const double* weight, size_t m,
                      double gap, double max_move, double length, bounded_block* blocks);

#endif
