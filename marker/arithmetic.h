/* How the library's arithmetic must be compiled, held in the sources so that a
 * copy built with other flags gets the same bits or does not build: each
 * product rounded where it is written (no contraction into fused
 * multiply-adds), and double and float evaluated in their own precision.
 * Internal; every .c includes it first, before any function is declared. */
#ifndef PATHWICK_MARKER_ARITHMETIC_H
#define PATHWICK_MARKER_ARITHMETIC_H

/* GCC ignores the standard pragma and contracts by default outside ISO mode
 * (-std=c99); its own pragma sets -ffp-contract=off for every function after
 * it, those of the headers included later too. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#else
#pragma STDC FP_CONTRACT OFF
#endif

#include <float.h>

/* Method 1 (float evaluated as double, s390x in ISO mode) gives the same bits:
 * all the library's arithmetic is in double, floats are only rounded to. */
#if !defined(FLT_EVAL_METHOD) || (FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != 1)
#error                                                                                                                 \
    "pathwick marker: this compiler evaluates in extra precision (FLT_EVAL_METHOD is neither 0 nor 1, as with the x87 unit), so the bits would differ from every other build; on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error                                                                                                                 \
    "pathwick marker: built with -ffast-math (or -ffinite-math-only), which reorders its arithmetic and drops its checks for infinities and NaN; build it without"
#endif

#endif
