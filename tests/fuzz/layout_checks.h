/* What the C fuzz harnesses of the spreads within bounds share (C99, so that
 * MemorySanitizer can build them with the library and nothing uninstrumented
 * of C++'s): the fuzzer's bytes read as the library's inputs, the border's
 * places and nearest points worked out here from the geometry, an exact test
 * of whether members have a layout, and the checks every call's answer must
 * pass. A check that fails prints the rule and aborts, so that libFuzzer
 * keeps the input. */
#ifndef PATHWICK_TESTS_FUZZ_LAYOUT_CHECKS_H
#define PATHWICK_TESTS_FUZZ_LAYOUT_CHECKS_H

#include "tests/fuzz/fuzz_bytes.h"

#include <pathwick/marker.h>

#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#include <sanitizer/msan_interface.h>
#define LAYOUT_CHECKS_MSAN 1
#endif
#endif

/* Stops the run when a rule does not hold. */
static inline void Fail(const char* Format, ...)
{
    va_list Args;
    va_start(Args, Format);
    fputs("fuzz: a rule does not hold: ", stderr);
    vfprintf(stderr, Format, Args);
    fputc('\n', stderr);
    va_end(Args);
    abort();
}
#define CHECK(Holds, ...)                                                                                              \
    do {                                                                                                               \
        if (!(Holds))                                                                                                  \
            Fail(__VA_ARGS__);                                                                                         \
    } while (0)

static inline uint32_t FloatBits(float Value)
{
    uint32_t Out;
    memcpy(&Out, &Value, sizeof Out);
    return Out;
}

/* Equal bit for bit, so that -0 differs from +0 and a NaN from everything. */
static inline int SameMarker(const pw_marker* A, const pw_marker* B)
{
    return A->state == B->state && FloatBits(A->x) == FloatBits(B->x) && FloatBits(A->y) == FloatBits(B->y) &&
        FloatBits(A->angle) == FloatBits(B->angle) && FloatBits(A->distance) == FloatBits(B->distance);
}

static inline int ShapeOf(const pw_marker_frame* Frame)
{
    int Code;
    memcpy(&Code, &Frame->shape, sizeof Code);
    return Code;
}

/* Whether pw_marker_place can use the frame (a spread refuses one it cannot). */
static inline int UsableFrame(const pw_marker_frame* F)
{
    const int Shape = ShapeOf(F);
    return isfinite(F->width) && F->width > 0 && isfinite(F->height) && F->height > 0 &&
        (Shape == PW_MARKER_RECTANGLE || Shape == PW_MARKER_ELLIPSE);
}

/* A border marker the spreads move: one whose x or y is not finite stays as it is. */
static inline int OnTheBorder(const pw_marker* M)
{
    return (M->state == PW_MARKER_OFF_SCREEN || M->state == PW_MARKER_BEHIND) && isfinite(M->x) && isfinite(M->y);
}

/* ---- The border, from the geometry ---- */

enum { MaxPanels = 8192 };

/* The inner area as the header defines it, and the places along its border:
 * the arc length clockwise on screen from where the ray towards the inner
 * area's top-left corner meets it (the ellipse's by 8-point Gauss-Legendre
 * quadrature of its speed in the parametric angle, on panels that narrow as
 * it flattens). Modelled says whether the frame is one the checks can
 * follow: finite, not too flat, not so large that 1e-3 px is below a float
 * step. */
typedef struct Border {
    float Left, Top, Right, Bottom;
    double CentreX, CentreY, HalfWidth, HalfHeight;
    int Ellipse, Degenerate, Modelled;
    double Length, Step;
    size_t Panels;
    double Knots[MaxPanels + 1];
} Border;

static const double BorderPi = 3.14159265358979323846;
#define BORDER_START (-3 * BorderPi / 4) /* the parametric angle towards the top-left corner: (-a, -b) */

static inline void InnerSpan(float Size, float Low, float High, float* From, float* To)
{
    const double A = isfinite(Low) && Low > 0 ? Low : 0, B = isfinite(High) && High > 0 ? High : 0;
    /* Whether A + B exceeds the size exactly: their double sum and its rounding error (Knuth's two-sum). */
    const double Sum = A + B, Error = (A - (Sum - (Sum - A))) + (B - (Sum - A));
    if (Sum > Size || (Sum == Size && Error > 0)) {
        *From = *To = (float)(A * (Size / (A + B)));
        return;
    }
    *From = (float)A;
    *To = Size - (float)B;
}

/* The ellipse's arc over [From, To] of the parametric angle past the start. */
static inline double BorderArc(const Border* B, double From, double To)
{
    static const double Nodes[4] = {0.1834346424956498049, 0.5255324099163289858, 0.7966664774136267396,
                                    0.9602898564975362317};
    static const double Weights[4] = {0.3626837833783619830, 0.3137066458778872873, 0.2223810344533744706,
                                      0.1012285362903762591};
    const double Middle = (From + To) / 2, Half = (To - From) / 2;
    double Sum = 0;
    for (int i = 0; i < 4; ++i)
        for (int Side = -1; Side <= 1; Side += 2) {
            const double T = BORDER_START + Middle + Side * Half * Nodes[i];
            const double Sx = B->HalfWidth * sin(T), Cy = B->HalfHeight * cos(T);
            Sum += Weights[i] * sqrt(Sx * Sx + Cy * Cy);
        }
    return Sum * Half;
}

static inline void MakeBorder(const pw_marker_frame* Frame, Border* B)
{
    InnerSpan(Frame->width, Frame->inset_left, Frame->inset_right, &B->Left, &B->Right);
    InnerSpan(Frame->height, Frame->inset_top, Frame->inset_bottom, &B->Top, &B->Bottom);
    B->CentreX = ((double)B->Left + B->Right) / 2, B->CentreY = ((double)B->Top + B->Bottom) / 2;
    B->HalfWidth = ((double)B->Right - B->Left) / 2, B->HalfHeight = ((double)B->Bottom - B->Top) / 2;
    B->Degenerate = !(B->HalfWidth > 0 && B->HalfHeight > 0);
    B->Ellipse = ShapeOf(Frame) == PW_MARKER_ELLIPSE && !B->Degenerate;
    B->Modelled = UsableFrame(Frame) && !B->Degenerate && Frame->width <= 8192 && Frame->height <= 8192 &&
        fmin(B->HalfWidth, B->HalfHeight) >= 1;
    B->Panels = 0;
    B->Length = 2 * (((double)B->Right - B->Left) + ((double)B->Bottom - B->Top));
    if (!B->Ellipse || !B->Modelled)
        return;
    const double Flat = fmin(B->HalfWidth, B->HalfHeight) / fmax(B->HalfWidth, B->HalfHeight);
    const double Panels = fmax(256, ceil(20 / Flat));
    if (Panels > MaxPanels) {
        B->Modelled = 0;
        return;
    }
    B->Panels = (size_t)Panels;
    B->Step = 2 * BorderPi / (double)B->Panels;
    B->Knots[0] = 0;
    for (size_t j = 0; j < B->Panels; ++j)
        B->Knots[j + 1] = B->Knots[j] + BorderArc(B, B->Step * (double)j, B->Step * (double)(j + 1));
    B->Length = B->Knots[B->Panels];
}

/* The place on the ellipse of the point at parametric angle atan2(Ey, Ex). */
static inline double EllipsePlace(const Border* B, double Ex, double Ey)
{
    double From = atan2(Ey, Ex) - BORDER_START;
    while (From < 0)
        From += 2 * BorderPi;
    while (From >= 2 * BorderPi)
        From -= 2 * BorderPi;
    size_t j = (size_t)(From / B->Step);
    if (j > B->Panels - 1)
        j = B->Panels - 1;
    const double P = B->Knots[j] + BorderArc(B, B->Step * (double)j, From);
    return P >= B->Length ? P - B->Length : P;
}

/* The place of (X, Y) in [0, Length); NaN for a point off the rectangle's
 * border (on the ellipse any point off the centre has one). */
static inline double PlaceOf(const Border* B, double X, double Y)
{
    const double W = (double)B->Right - B->Left, H = (double)B->Bottom - B->Top;
    if (B->Ellipse)
        return EllipsePlace(B, (X - B->CentreX) / B->HalfWidth, (Y - B->CentreY) / B->HalfHeight);
    if (Y == B->Top && X >= B->Left && X < B->Right)
        return X - B->Left;
    if (X == B->Right && Y >= B->Top && Y < B->Bottom)
        return W + (Y - B->Top);
    if (Y == B->Bottom && X > B->Left && X <= B->Right)
        return W + H + (B->Right - X);
    if (X == B->Left && Y > B->Top && Y <= B->Bottom)
        return 2 * W + H + (B->Bottom - Y);
    return NAN;
}

/* How far the place of (X, Y) may move when each coordinate moves by half
 * its float spacing: what rounding a point to floats does to its place (on a
 * flat ellipse the short axis's rounding moves it along the curve by up to
 * the axes' ratio times as much). */
static inline double PlaceRounding(const Border* B, float X, float Y)
{
    const double HalfX = ((double)nextafterf(fabsf(X), INFINITY) - fabsf(X)) / 2;
    const double HalfY = ((double)nextafterf(fabsf(Y), INFINITY) - fabsf(Y)) / 2;
    if (!B->Ellipse)
        return HalfX + HalfY;
    const double Ex = (X - B->CentreX) / B->HalfWidth, Ey = (Y - B->CentreY) / B->HalfHeight;
    const double R2 = Ex * Ex + Ey * Ey;
    if (!(R2 > 0))
        return 0;
    const double Speed = sqrt((B->HalfWidth * B->HalfWidth * Ey * Ey + B->HalfHeight * B->HalfHeight * Ex * Ex) / R2);
    return Speed * (fabs(Ex) * HalfY / B->HalfHeight + fabs(Ey) * HalfX / B->HalfWidth) / R2;
}

/* The shortest way round from one place to another. */
static inline double Apart(const Border* B, double P, double Q)
{
    double D = fmod(fabs(P - Q), B->Length);
    return fmin(D, B->Length - D);
}

/* Whether a shown marker lies on the border: on a side exactly, or on the
 * ellipse to float precision. */
static inline int LiesOnBorder(const Border* B, const pw_marker* M)
{
    if (!B->Ellipse)
        return ((M->x == B->Left || M->x == B->Right) && M->y >= B->Top && M->y <= B->Bottom) ||
            ((M->y == B->Top || M->y == B->Bottom) && M->x >= B->Left && M->x <= B->Right);
    const double Ex = (M->x - B->CentreX) / B->HalfWidth, Ey = (M->y - B->CentreY) / B->HalfHeight;
    const double Slack = 2 *
            (fabs(Ex) * ldexp(fabs((double)M->x) + 1, -23) / B->HalfWidth +
             fabs(Ey) * ldexp(fabs((double)M->y) + 1, -23) / B->HalfHeight) +
        1e-12;
    return fabs(Ex * Ex + Ey * Ey - 1) <= Slack;
}

/* The nearest border point to an on-screen point inside the inner area: its
 * straight-line distance and its place. Ties go to the point nearer the top,
 * then nearer the left. Unclear when the point is not inside, or when two
 * border points far apart are nearly (not exactly) as near, where 1e-3 px of
 * the library's search may pick either. */
typedef struct NearestPoint {
    double Distance, Place;
    int Unclear;
} NearestPoint;

static inline NearestPoint NearestOnBorder(const Border* B, float X, float Y)
{
    NearestPoint N = {0, 0, 1};
    if (!isfinite(X) || !isfinite(Y) || B->Degenerate)
        return N;
    const double W = (double)B->Right - B->Left, H = (double)B->Bottom - B->Top;
    if (!B->Ellipse) {
        if (X < B->Left || X > B->Right || Y < B->Top || Y > B->Bottom)
            return N;
        /* The sides in the tie order: top, left, right, bottom (for a point
         * inside, the top's foot is above every other, the left's left of
         * the right's, and the bottom's below the left's and the right's). */
        const double Px = X, Py = Y; /* a float difference would round */
        const double Distance[4] = {Py - B->Top, Px - B->Left, B->Right - Px, B->Bottom - Py};
        const double Place[4] = {Px - B->Left, 2 * W + H + (B->Bottom - Py), W + (Py - B->Top),
                                 W + H + (B->Right - Px)};
        int Best = 0;
        for (int k = 1; k < 4; ++k)
            if (Distance[k] < Distance[Best])
                Best = k;
        N.Distance = Distance[Best];
        N.Place = fmod(Place[Best], B->Length);
        N.Unclear = 0;
        for (int k = 0; k < 4; ++k)
            if (k != Best && Distance[k] != Distance[Best] && Distance[k] - Distance[Best] < 1e-6 &&
                Apart(B, Place[k], Place[Best]) > 1e-6)
                N.Unclear = 1;
        return N;
    }
    double U = X - B->CentreX, V = Y - B->CentreY;
    const double A = B->HalfWidth, Bh = B->HalfHeight;
    if ((U / A) * (U / A) + (V / Bh) * (V / Bh) > 1)
        return N;
    if (A == Bh && U == 0 && V == 0) { /* a circle's centre: every point is as near; the top one */
        N.Distance = A, N.Place = EllipsePlace(B, 0, -1), N.Unclear = 0;
        return N;
    }
    /* In the first quadrant with the long axis first (E0 >= E1), as Eberly's distance from a point to an ellipse. */
    const int Tall = Bh > A;
    const double E0 = Tall ? Bh : A, E1 = Tall ? A : Bh;
    const double Y0 = fabs(Tall ? V : U), Y1 = fabs(Tall ? U : V);
    double X0, X1;
    int Twin = 0; /* on the long axis inside the evolute: two nearest points, mirrored across it */
    if (Y1 > 0) {
        if (Y0 > 0) {
            /* F(t) = (E0 Y0 / (t + E0^2))^2 + (E1 Y1 / (t + E1^2))^2 - 1 falls from +inf at -E1^2 to at most 0 at 0. */
            double Low = -E1 * E1, High = 0;
            for (int k = 0; k < 200; ++k) {
                const double T = (Low + High) / 2;
                if (T == Low || T == High)
                    break;
                const double R0 = E0 * Y0 / (T + E0 * E0), R1 = E1 * Y1 / (T + E1 * E1);
                if (R0 * R0 + R1 * R1 - 1 > 0)
                    Low = T;
                else
                    High = T;
            }
            const double T = (Low + High) / 2;
            X0 = E0 * E0 * Y0 / (T + E0 * E0), X1 = E1 * E1 * Y1 / (T + E1 * E1);
        } else {
            X0 = 0, X1 = E1;
        }
        if (Y1 < 1e-3 && Y0 < (E0 * E0 - E1 * E1) / E0)
            N.Unclear = 1; /* nearly on the long axis: the mirrored point is nearly as near */
        else
            N.Unclear = 0;
    } else if (Y0 < (E0 * E0 - E1 * E1) / E0) {
        X0 = E0 * E0 * Y0 / (E0 * E0 - E1 * E1), X1 = E1 * sqrt(fmax(0, 1 - (X0 / E0) * (X0 / E0)));
        Twin = 1, N.Unclear = 0;
    } else {
        X0 = E0, X1 = 0, N.Unclear = 0;
    }
    N.Distance = hypot(X0 - Y0, X1 - Y1);
    const double Sign0 = (Tall ? V : U) < 0 ? -1 : 1;
    double Sign1 = (Tall ? U : V) < 0 ? -1 : 1;
    if (Twin)
        Sign1 = -1; /* the mirrored pair: the one above (wide) or to the left (tall) */
    const double Px = Tall ? Sign1 * X1 : Sign0 * X0, Py = Tall ? Sign0 * X0 : Sign1 * X1;
    N.Place = EllipsePlace(B, Px / A, Py / Bh);
    return N;
}

/* ---- Markers from the bytes ---- */

/* A direction: often along an axis or to a corner of the inner area, else any. */
static inline void ReadDirection(FuzzInput* In, const Border* B, float* Dx, float* Dy)
{
    switch (Byte(In) % 4) {
    case 0: *Dx = (float)Below(In, 3) - 1, *Dy = (float)Below(In, 3) - 1; break;
    case 1:
        *Dx = (float)(OneIn(In, 2) ? B->HalfWidth : -B->HalfWidth);
        *Dy = (float)(OneIn(In, 2) ? B->HalfHeight : -B->HalfHeight);
        break;
    default: *Dx = (float)(int32_t)Word(In), *Dy = (float)(int32_t)Word(In);
    }
}

/* An on-screen point inside the inner area: anywhere, at a fraction or a
 * multiple of `Near` from the border (where being an obstacle starts and
 * stops), on a corner's diagonal, on an axis, at the centre. */
static inline pw_marker OnScreen(FuzzInput* In, const Border* B, float Near)
{
    pw_marker M = {PW_MARKER_ON_SCREEN, 0, 0, ReadFloat(In), 1 + (float)Byte(In)};
    const double A = B->HalfWidth, Bh = B->HalfHeight;
    const double Along = (double)Byte(In) / 255, Depth = (double)Byte(In) / 255;
    const uint8_t Kind = Byte(In) % 6;
    double Inward = Kind == 1 ? (double)Near * Byte(In) / 64 : Kind == 2 ? Near + (double)Near / 4 : Near;
    if (Kind == 0 || Kind == 4 || Kind == 5)
        Inward = Depth * fmin(A, Bh);
    Inward = fmin(Inward, fmin(A, Bh));
    if (B->Ellipse) {
        const double T = Along * 2 * BorderPi;
        const double Cx = A * cos(T), Cy = Bh * sin(T), Nx = cos(T) / A, Ny = sin(T) / Bh;
        const double Norm = hypot(Nx, Ny);
        double Px = Cx - Inward * Nx / Norm, Py = Cy - Inward * Ny / Norm;
        if (Kind == 4)
            Px = 0, Py = (Along * 2 - 1) * Bh;
        if (Kind == 5)
            Px = (Along * 2 - 1) * A, Py = 0;
        M.x = (float)(B->CentreX + Px), M.y = (float)(B->CentreY + Py);
    } else {
        const double W = 2 * A, H = 2 * Bh, Round = 2 * (W + H), P = Along * Round;
        double X, Y;
        if (P < W)
            X = B->Left + P, Y = B->Top + Inward;
        else if (P < W + H)
            X = B->Right - Inward, Y = B->Top + (P - W);
        else if (P < 2 * W + H)
            X = B->Right - (P - W - H), Y = B->Bottom - Inward;
        else
            X = B->Left + Inward, Y = B->Bottom - (P - 2 * W - H);
        if (Kind == 4) /* on a corner's diagonal */
            X = (Along < 0.5 ? B->Left + Inward : B->Right - Inward), Y = B->Top + Inward;
        if (Kind == 5)
            X = B->CentreX, Y = B->CentreY;
        M.x = fminf(fmaxf((float)X, B->Left), B->Right), M.y = fminf(fmaxf((float)Y, B->Top), B->Bottom);
    }
    return M;
}

/* A marker: where pw_marker_place puts one (often a copy of one before it or
 * one moved a little from it), an on-screen one near the border; now and
 * then one the spread must leave alone (not on the border, or on it at a
 * point that is not finite) or, with `Wild`, a border marker at any point. */
static inline pw_marker ReadMarker(FuzzInput* In, const Border* B, const pw_marker_frame* Frame,
                                   const pw_marker* Before, size_t Count, float Near, int Wild)
{
    const uint8_t Kind = Byte(In) % 16;
    if (Kind == 0 && Count > 0)
        return Before[Below(In, (uint32_t)Count)];
    if (Kind == 1 || (Kind == 2 && Wild)) { /* on screen at any point only on a wild frame, where nothing is modelled */
        const pw_marker_state States[] = {PW_MARKER_NONE, PW_MARKER_HIDDEN, PW_MARKER_ON_SCREEN};
        pw_marker M = {States[Below(In, Wild ? 3 : 2)], 0, 0, 0, 0};
        M.x = ReadFloat(In), M.y = ReadFloat(In), M.angle = ReadFloat(In), M.distance = ReadFloat(In);
        return M;
    }
    if (Kind == 3) {
        const float Odd[] = {NAN, INFINITY, -INFINITY};
        pw_marker M = {OneIn(In, 2) ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND, 0, 0, 0, 0};
        M.angle = ReadFloat(In), M.distance = ReadFloat(In);
        const uint8_t Which = Byte(In);
        M.x = Which & 1 ? Odd[Which % 3] : ReadFloat(In);
        M.y = Which & 1 ? ReadFloat(In) : Odd[Which % 3];
        return M;
    }
    if (Kind == 4 && Wild) {
        pw_marker M = {OneIn(In, 2) ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND, 0, 0, 0, 0};
        M.x = ReadFloat(In), M.y = ReadFloat(In), M.angle = ReadFloat(In), M.distance = ReadFloat(In);
        return M;
    }
    if ((Kind == 5 || Kind == 6) && !B->Degenerate)
        return OnScreen(In, B, Near);
    float Dx, Dy;
    ReadDirection(In, B, &Dx, &Dy);
    if (Kind == 7 && Count > 0) {
        const pw_marker* Near = &Before[Below(In, (uint32_t)Count)];
        Dx = (float)(Near->x - B->CentreX) + (float)Below(In, 9) * 1e-3F;
        Dy = (float)(Near->y - B->CentreY);
    }
    return Toward(Frame, Dx, Dy, 1 + (float)Byte(In), OneIn(In, 3));
}

/* A gap near where `Count` markers fill the border, or any float. */
static inline float ReadGap(FuzzInput* In, const Border* B, size_t Count)
{
    const uint8_t Kind = Byte(In);
    if (Kind < 128 && Count > 0 && B->Modelled)
        return (float)(B->Length / (double)Count * (Kind / 64.0));
    if (Kind < 200)
        return (float)(Kind % 16) * 8;
    return ReadFloat(In);
}

/* A max_move: none, 0, a multiple of an eighth of the gap, or any float. */
static inline float ReadMaxMove(FuzzInput* In, float Gap)
{
    const uint8_t Kind = Byte(In);
    if (Kind < 48)
        return INFINITY;
    if (Kind < 64)
        return 0;
    if (Kind < 224)
        return Gap * (float)(Kind % 32) / 8;
    return ReadFloat(In);
}

/* ---- The work, misaligned, between guard bytes, filled with garbage ---- */

enum { GuardBytes = 64 };

typedef struct Work {
    unsigned char* Block;
    size_t Size, Offset; /* the work is Block + GuardBytes + Offset, Size bytes */
} Work;

static inline unsigned char GuardByte(size_t k) { return (unsigned char)(0xA5 ^ (k * 29)); }

static inline Work MakeWork(size_t Size, size_t Offset)
{
    Work W = {NULL, Size, Offset};
    W.Block = malloc(Size + Offset + 2 * (size_t)GuardBytes);
    CHECK(W.Block != NULL, "no memory for a work of %zu bytes", Size);
    return W;
}

static inline void* WorkAt(const Work* W) { return W->Block + GuardBytes + W->Offset; }

/* Garbage from the input's bytes (all zero if it has none), the guards set
 * around it; under MemorySanitizer, `Poisoned` marks the work as never
 * written, so that any byte the library reads before writing it is found. */
static inline void FillWork(Work* W, const uint8_t* Data, size_t Size, unsigned char Salt, int Poisoned)
{
    unsigned char* Bytes = WorkAt(W);
    for (size_t k = 0; k < W->Size; ++k)
        Bytes[k] = (unsigned char)((Size ? Data[(k * 7 + Salt) % Size] : 0) ^ Salt ^ (k >> 8));
    const size_t Total = W->Size + W->Offset + 2 * (size_t)GuardBytes;
    for (size_t k = 0; k < GuardBytes + W->Offset; ++k)
        W->Block[k] = GuardByte(k);
    for (size_t k = GuardBytes + W->Offset + W->Size; k < Total; ++k)
        W->Block[k] = GuardByte(k);
#ifdef LAYOUT_CHECKS_MSAN
    if (Poisoned)
        __msan_allocated_memory(Bytes, W->Size);
#else
    (void)Poisoned;
#endif
}

static inline void CheckGuards(const Work* W, const char* Call)
{
    const size_t Total = W->Size + W->Offset + 2 * (size_t)GuardBytes;
    for (size_t k = 0; k < Total; ++k)
        if (k < GuardBytes + W->Offset || k >= GuardBytes + W->Offset + W->Size)
            CHECK(W->Block[k] == GuardByte(k), "%s wrote byte %zd outside its work of %zu bytes", Call,
                  (ptrdiff_t)k - (ptrdiff_t)(GuardBytes + W->Offset), W->Size);
}

/* ---- Priority order ---- */

/* Whether border marker a comes before b: the higher priority (NULL: the
 * nearer, by distance), NaN last, ties to the lower index. */
static inline int Earlier(const pw_marker* M, const float* Priority, size_t a, size_t b)
{
    const double Ka = Priority ? -(double)Priority[a] : M[a].distance;
    const double Kb = Priority ? -(double)Priority[b] : M[b].distance;
    if (isnan(Ka) != isnan(Kb))
        return isnan(Kb);
    if (!isnan(Ka) && Ka != Kb)
        return Ka < Kb;
    return a < b;
}

/* Sorts the indices in `Order` by Earlier (insertion sort: the counts are small). */
static inline void PriorityOrder(const pw_marker* M, const float* Priority, size_t* Order, size_t N)
{
    for (size_t i = 1; i < N; ++i)
        for (size_t j = i; j > 0 && Earlier(M, Priority, Order[j], Order[j - 1]); --j) {
            const size_t T = Order[j];
            Order[j] = Order[j - 1], Order[j - 1] = T;
        }
}

/* ---- Whether members have a layout ---- */

/* A member of a layout: a border marker that may move within max_move of
 * its place, or an obstacle fixed at its place; Room is what it needs beyond
 * the gap from each neighbour (the margin of a marker shown again). */
typedef struct Member {
    double Place, Room;
    size_t Index;
    int Obstacle;
} Member;

static inline int MemberBefore(const Member* A, const Member* B)
{
    return A->Place < B->Place || (A->Place == B->Place && A->Index < B->Index);
}

/* Whether the members (sorted here by place, ties by index) have positions
 * t_1 <= ... <= t_m along the border unwrapped with consecutive members
 * Gap (and the larger Room of the two) apart, none between two obstacles,
 * t_m - t_1 at most Length less the gap that closes the lap, each moving
 * member within MaxMove of its place and each obstacle at it: difference
 * constraints, feasible exactly when their graph has no negative cycle
 * (Bellman-Ford). Every gap grows and every bound shrinks by Tighten, so
 * that "no layout" is asked with room to spare for the library's rounding. */
static inline int LayoutExists(Member* M, size_t N, double Gap, double MaxMove, double Length, double Tighten)
{
    for (size_t i = 1; i < N; ++i)
        for (size_t j = i; j > 0 && MemberBefore(&M[j], &M[j - 1]); --j) {
            const Member T = M[j];
            M[j] = M[j - 1], M[j - 1] = T;
        }
    if (N == 0)
        return 1;
    /* Edge u -> v of weight w: t_v - t_u <= w. Node N is the origin, t = 0. */
    typedef struct Edge {
        size_t From, To;
        double Weight;
    } Edge;
    Edge* Edges = malloc(sizeof(Edge) * (4 * N + 2));
    double* Reach = malloc(sizeof(double) * (N + 1));
    CHECK(Edges && Reach, "no memory for a layout test of %zu members", N);
    size_t E = 0;
    const double Move = fmax(MaxMove - Tighten, 0);
    for (size_t j = 0; j < N; ++j) {
        if (M[j].Obstacle) {
            Edges[E++] = (Edge){N, j, M[j].Place};
            Edges[E++] = (Edge){j, N, -M[j].Place};
        } else if (isfinite(MaxMove)) {
            Edges[E++] = (Edge){N, j, M[j].Place + Move};
            Edges[E++] = (Edge){j, N, Move - M[j].Place};
        }
        const size_t k = j + 1 < N ? j + 1 : 0;
        if (N < 2 || (M[j].Obstacle && M[k].Obstacle))
            continue;
        const double Need = Gap + fmax(M[j].Room, M[k].Room) + Tighten;
        if (k > 0)
            Edges[E++] = (Edge){k, j, -Need}; /* t_k - t_j >= Need */
        else
            Edges[E++] = (Edge){0, j, Length - Need}; /* t_0 + Length - t_last >= Need */
    }
    for (size_t v = 0; v <= N; ++v)
        Reach[v] = 0;
    int Changed = 1;
    for (size_t Round = 0; Changed && Round <= N + 1; ++Round) {
        Changed = 0;
        for (size_t e = 0; e < E; ++e) {
            const double Through = Reach[Edges[e].From] + Edges[e].Weight;
            if (Through < Reach[Edges[e].To] - 1e-9 * (1 + fabs(Reach[Edges[e].To]))) {
                Reach[Edges[e].To] = Through;
                Changed = 1;
            }
        }
    }
    free(Edges);
    free(Reach);
    return !Changed;
}

/* ---- The checks of one call ---- */

/* One call of a spread within bounds: its markers before and after, who
 * shows whom, and what the checks know of the obstacles: Obstacle[i] is 1 for
 * one, 0 for a marker that is not, 2 where it cannot be told (a point within
 * the library's precision of the gap); Before and After get each border
 * marker's place before and each shown one's after (NaN for the others). */
typedef struct SpreadCall {
    const char* Name;
    const Border* B;
    float Gap, MaxMove;
    const pw_marker *In, *Out;
    const size_t* ShownAs;
    size_t Count;
    const int* Obstacle;
    const double* ObstaclePlace;
    double *Before, *After;
} SpreadCall;

/* What every answer must be, whatever the frame: a marker not on the border
 * (or at a point that is not finite) untouched bit for bit and shown by
 * itself; a border marker finite, its angle and distance kept, its state
 * kept or HIDDEN; a shown one shown by itself; a hidden one shown by a shown
 * border marker that is not an obstacle, at its x and y. An inner area with
 * no width or height: nothing moves. */
static inline void CheckSound(const SpreadCall* C)
{
    for (size_t i = 0; i < C->Count; ++i) {
        const pw_marker *Was = &C->In[i], *Is = &C->Out[i];
        if (!OnTheBorder(Was) || C->B->Degenerate) {
            CHECK(SameMarker(Was, Is) && C->ShownAs[i] == i, "%s: marker %zu, %s, was changed", C->Name, i,
                  OnTheBorder(Was) ? "with no border to spread along" : "not on the border");
            continue;
        }
        CHECK(isfinite(Is->x) && isfinite(Is->y), "%s: border marker %zu is not at a finite point", C->Name, i);
        CHECK(FloatBits(Is->angle) == FloatBits(Was->angle) && FloatBits(Is->distance) == FloatBits(Was->distance),
              "%s: border marker %zu: its angle or distance changed", C->Name, i);
        CHECK(Is->state == Was->state || Is->state == PW_MARKER_HIDDEN,
              "%s: border marker %zu: its state changed, but not to HIDDEN", C->Name, i);
        const size_t By = C->ShownAs[i];
        if (Is->state != PW_MARKER_HIDDEN) {
            CHECK(By == i, "%s: shown marker %zu is shown by %zu", C->Name, i, By);
            continue;
        }
        CHECK(By < C->Count && By != i && OnTheBorder(&C->In[By]) && C->Out[By].state != PW_MARKER_HIDDEN &&
                  C->ShownAs[By] == By,
              "%s: hidden marker %zu is shown by %zu, not a shown border marker", C->Name, i, By);
        CHECK(FloatBits(Is->x) == FloatBits(C->Out[By].x) && FloatBits(Is->y) == FloatBits(C->Out[By].y),
              "%s: hidden marker %zu is not where %zu, which shows it, is", C->Name, i, By);
    }
}

/* Fills the places before and after and says whether the model checks can
 * follow this call: a frame they can measure, every border marker on the
 * border before, every shown one on it after, each obstacle known, and no
 * obstacle within 1e-6 px of a border marker's place (which of the two comes
 * first is then the library's rounding). */
static inline int PlaceCall(const SpreadCall* C)
{
    const Border* B = C->B;
    if (!B->Modelled)
        return 0;
    int Modelled = 1;
    for (size_t i = 0; i < C->Count; ++i) {
        C->Before[i] = C->After[i] = NAN;
        if (C->Obstacle[i] == 2)
            Modelled = 0;
        if (!OnTheBorder(&C->In[i]))
            continue;
        if (!LiesOnBorder(B, &C->In[i]) || isnan(C->Before[i] = PlaceOf(B, C->In[i].x, C->In[i].y)))
            Modelled = 0;
        if (C->Out[i].state == PW_MARKER_HIDDEN)
            continue;
        CHECK(LiesOnBorder(B, &C->Out[i]), "%s: shown marker %zu is off the border at (%.9g, %.9g)", C->Name, i,
              (double)C->Out[i].x, (double)C->Out[i].y);
        C->After[i] = PlaceOf(B, C->Out[i].x, C->Out[i].y);
        CHECK(!isnan(C->After[i]), "%s: shown marker %zu has no place at (%.9g, %.9g)", C->Name, i, (double)C->Out[i].x,
              (double)C->Out[i].y);
    }
    for (size_t i = 0; Modelled && i < C->Count; ++i)
        for (size_t j = 0; C->Obstacle[i] == 1 && j < C->Count; ++j)
            if (!isnan(C->Before[j]) && Apart(B, C->ObstaclePlace[i], C->Before[j]) <= 1e-6)
                Modelled = 0;
    return Modelled;
}

/* The tolerance of a place: the library's 1e-3 px and the rounding of a point to floats. */
static inline double Slack(const SpreadCall* C, size_t i)
{
    return 1e-3 + PlaceRounding(C->B, C->In[i].x, C->In[i].y) + PlaceRounding(C->B, C->Out[i].x, C->Out[i].y);
}

/* On a call PlaceCall can follow: each shown marker within max_move of its
 * place; the members (the shown border markers and the obstacles) at least
 * the gap apart round the border, none needed between two obstacles; each
 * hidden marker shown by the shown border marker nearest its place. Returns
 * the lone shown marker that breaks an obstacle's gap where it was (the one
 * shown when none could join), or SIZE_MAX. */
static inline size_t CheckLayout(const SpreadCall* C)
{
    const Border* B = C->B;
    size_t Lone = SIZE_MAX, Shown = 0;
    for (size_t i = 0; i < C->Count; ++i) {
        if (isnan(C->After[i]))
            continue;
        ++Shown, Lone = i;
        const double Moved = Apart(B, C->After[i], C->Before[i]);
        CHECK(Moved <= (double)C->MaxMove + Slack(C, i),
              "%s: shown marker %zu moved %.9g from its place, past max_move %.9g", C->Name, i, Moved,
              (double)C->MaxMove);
    }
    if (Shown != 1 || !SameMarker(&C->In[Lone], &C->Out[Lone]))
        Lone = SIZE_MAX;
    Member* M = malloc(sizeof(Member) * (C->Count + 1));
    CHECK(M != NULL, "no memory");
    size_t N = 0;
    for (size_t i = 0; i < C->Count; ++i)
        if (!isnan(C->After[i]) || C->Obstacle[i] == 1)
            M[N++] = (Member){C->Obstacle[i] == 1 ? C->ObstaclePlace[i] : C->After[i], 0, i, C->Obstacle[i] == 1};
    LayoutExists(M, N, 0, INFINITY, B->Length, 0); /* only to sort them */
    int Broken = 0;
    for (size_t j = 0; N >= 2 && j < N; ++j) {
        const Member *P = &M[j], *Q = &M[(j + 1) % N];
        if (P->Obstacle && Q->Obstacle)
            continue;
        const double Ahead = Q->Place - P->Place + (j + 1 == N ? B->Length : 0);
        const double Tolerance =
            (P->Obstacle ? 1.5e-3 : Slack(C, P->Index)) + (Q->Obstacle ? 1.5e-3 : Slack(C, Q->Index));
        if (Ahead >= (double)C->Gap - Tolerance)
            continue;
        if (Lone != SIZE_MAX && (P->Obstacle || Q->Obstacle)) {
            Broken = 1;
            continue;
        }
        Fail("%s: members %zu%s and %zu%s are %.9g apart along the border, less than the gap %.9g", C->Name, P->Index,
             P->Obstacle ? " (an obstacle)" : "", Q->Index, Q->Obstacle ? " (an obstacle)" : "", Ahead, (double)C->Gap);
    }
    free(M);
    for (size_t h = 0; h < C->Count; ++h) {
        if (isnan(C->Before[h]) || !isnan(C->After[h]))
            continue;
        const size_t By = C->ShownAs[h];
        double Nearest = INFINITY;
        for (size_t j = 0; j < C->Count; ++j)
            if (!isnan(C->After[j]))
                Nearest = fmin(Nearest, Apart(B, C->After[j], C->Before[h]));
        CHECK(Apart(B, C->After[By], C->Before[h]) <= Nearest + Slack(C, By) + 1e-6,
              "%s: hidden marker %zu is shown by %zu, %.9g from its place, not by one %.9g from it", C->Name, h, By,
              Apart(B, C->After[By], C->Before[h]), Nearest);
    }
    return Broken ? Lone : SIZE_MAX;
}

/* The join rule, for the border markers in `Order` (priority order, tier by
 * tier), each with the room it needs beyond the gap: each hidden one has no
 * layout with the obstacles and those shown before it in that order, even
 * with 1e-5 px to spare; each shown one that needs room has one with its
 * room, 1e-5 px given (without room, the answer itself is one). */
static inline void CheckJoins(const SpreadCall* C, const size_t* Order, const double* Room, size_t N, const char* Rule)
{
    Member* M = malloc(sizeof(Member) * (C->Count + 1));
    CHECK(M != NULL, "no memory");
    for (size_t r = 0; r < N; ++r) {
        const size_t h = Order[r];
        const int Shown = !isnan(C->After[h]);
        if (Shown && !(Room[r] > 0))
            continue;
        size_t K = 0;
        for (size_t i = 0; i < C->Count; ++i)
            if (C->Obstacle[i] == 1)
                M[K++] = (Member){C->ObstaclePlace[i], 0, i, 1};
        for (size_t q = 0; q < r; ++q)
            if (!isnan(C->After[Order[q]]))
                M[K++] = (Member){C->Before[Order[q]], 0, Order[q], 0};
        M[K++] = (Member){C->Before[h], Room[r], h, 0};
        if (Shown)
            CHECK(LayoutExists(M, K, C->Gap, C->MaxMove, C->B->Length, -1e-5),
                  "%s: marker %zu is shown, but it had no layout with its room %.9g and the %zu members before it (%s)",
                  C->Name, h, Room[r], K - 1, Rule);
        else
            CHECK(!LayoutExists(M, K, C->Gap, C->MaxMove, C->B->Length, 1e-5),
                  "%s: marker %zu is hidden, but it had a layout with the %zu members before it (%s)", C->Name, h,
                  K - 1, Rule);
    }
    free(M);
}

/* Whether marker h alone has a layout with the obstacles (with room to spare if Tighten > 0). */
static inline int FitsAlone(const SpreadCall* C, size_t h, double Room, double Tighten)
{
    Member* M = malloc(sizeof(Member) * (C->Count + 1));
    CHECK(M != NULL, "no memory");
    size_t K = 0;
    for (size_t i = 0; i < C->Count; ++i)
        if (C->Obstacle[i] == 1)
            M[K++] = (Member){C->ObstaclePlace[i], 0, i, 1};
    M[K++] = (Member){C->Before[h], Room, h, 0};
    const int Fits = LayoutExists(M, K, C->Gap, C->MaxMove, C->B->Length, Tighten);
    free(M);
    return Fits;
}

/* The obstacles of a call as the header has them: with the flag, an
 * on-screen marker within `Gap` (straight-line) of its nearest border point,
 * or within `Gap + Margin` where Was[i] says it was one in the last call (2:
 * not known); 2 where the point is within 1e-3 px of the line, or outside the
 * inner area, or nearly as near two far-apart border points. */
static inline void FindObstacles(const SpreadCall* C, unsigned Flags, const int* Was, float Margin, int* Obstacle,
                                 double* Place)
{
    for (size_t i = 0; i < C->Count; ++i) {
        Obstacle[i] = 0, Place[i] = NAN;
        if (!(Flags & PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN) || C->In[i].state != PW_MARKER_ON_SCREEN)
            continue;
        if (!isfinite(C->In[i].x) || !isfinite(C->In[i].y)) {
            Obstacle[i] = 2; /* left to the library: the header does not say */
            continue;
        }
        if (C->B->Degenerate)
            continue;
        const NearestPoint P = NearestOnBorder(C->B, C->In[i].x, C->In[i].y);
        const double Near = C->Gap, Far = (double)C->Gap + Margin, Window = 1e-3;
        Place[i] = P.Place;
        const int Before = Was ? Was[i] : 0;
        const int Within = P.Distance <= Near - Window || (Before == 1 && P.Distance <= Far - Window);
        const int Beyond = P.Distance > Far + Window || (Before == 0 && P.Distance > Near + Window);
        Obstacle[i] = P.Unclear || (!Within && !Beyond) ? 2 : Within;
    }
}

/* The work sizes: the steady layout's never below the spread within bounds',
 * and that never below pw_marker_spread's, for `Count` and for a count from
 * anywhere in size_t's range. */
static inline void CheckWorkSizes(size_t Count, FuzzInput* In)
{
    const size_t Counts[3] = {Count, (size_t)Word(In) << (Byte(In) % 40), SIZE_MAX - Byte(In)};
    for (int k = 0; k < 3; ++k) {
        const size_t Spread = pw_marker_spread_work_size(Counts[k]);
        const size_t Within = pw_marker_spread_within_work_size(Counts[k]);
        const size_t Steady = pw_marker_spread_steady_work_size(Counts[k]);
        CHECK(Within >= Spread && Steady >= Within,
              "work sizes for %zu markers: spread %zu, within %zu, steady %zu, not in that order", Counts[k], Spread,
              Within, Steady);
    }
}

#endif /* PATHWICK_TESTS_FUZZ_LAYOUT_CHECKS_H */
