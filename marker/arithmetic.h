/* How the library's arithmetic must be compiled, held in the sources so that a
 * copy built with other flags gets the same bits or does not build, where the
 * compiler says what its flags do (see below for clang's): each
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

/* Method 1 (float evaluated as double, s390x in ISO mode) and 16 (each type in
 * its own precision, _Float16 aside: aarch64 in GNU mode with FP16) give the
 * same bits: all the library's arithmetic is in double, floats are only
 * rounded to. Method 2 evaluates in long double (the x87 unit), negative
 * values leave it to the compiler. */
#if !defined(FLT_EVAL_METHOD)
#error "pathwick marker: <float.h> defines no FLT_EVAL_METHOD, so the precision of its arithmetic is unknown"
#elif FLT_EVAL_METHOD == 2 && (defined(__i386__) || defined(_M_IX86))
#error                                                                                                                 \
    "pathwick marker: this build computes with the x87 unit in extended precision (FLT_EVAL_METHOD 2), so the bits would differ from every other build; build with -msse2 -mfpmath=sse (a Pentium 4 or later)"
#elif FLT_EVAL_METHOD != 0 && FLT_EVAL_METHOD != 1 && FLT_EVAL_METHOD != 16
#error                                                                                                                 \
    "pathwick marker: this compiler evaluates double in extra precision or leaves the precision to itself (FLT_EVAL_METHOD is not 0, 1 or 16), so the bits would differ from every other build"
#endif

/* GCC says which of its value-changing flags are on; clang says so only for
 * -ffast-math and -ffinite-math-only, so its -funsafe-math-optimizations,
 * -fassociative-math, -freciprocal-math and -ffp-contract=fast (which ignores
 * the pragma above) build and may change bits: the CMake target turns them
 * off, a copy built by hand must leave them out. */
#if defined(__FAST_MATH__)
#error                                                                                                                 \
    "pathwick marker: built with -ffast-math, which reorders its arithmetic and drops its checks for infinities and NaN; build it without, or add -fno-fast-math for its files"
#elif defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error                                                                                                                 \
    "pathwick marker: built with -ffinite-math-only, which drops its checks for infinities and NaN; add -fno-finite-math-only for its files"
#elif defined(__ASSOCIATIVE_MATH__)
#error                                                                                                                 \
    "pathwick marker: built with -fassociative-math (part of -funsafe-math-optimizations), which reorders its sums; add -fno-unsafe-math-optimizations for its files"
#elif defined(__RECIPROCAL_MATH__)
#error                                                                                                                 \
    "pathwick marker: built with -freciprocal-math (part of -funsafe-math-optimizations), which turns divisions into products by a reciprocal; add -fno-reciprocal-math for its files"
#endif

#endif
