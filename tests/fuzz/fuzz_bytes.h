/* The fuzzer's bytes read as the marker library's inputs, for the C
 * harnesses and (through fuzz_input.h) the C++ ones alike: often one of the
 * values where the library's rules change, otherwise any bits; bytes past
 * the end read as 0. C99 that C++ compiles too. */
#ifndef PATHWICK_TESTS_FUZZ_FUZZ_BYTES_H
#define PATHWICK_TESTS_FUZZ_FUZZ_BYTES_H

#include <pathwick/marker.h>

#include <float.h>
#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef struct FuzzInput {
    const uint8_t* Data;
    size_t Size;
} FuzzInput;

static inline uint8_t Byte(FuzzInput* In)
{
    if (In->Size == 0)
        return 0;
    --In->Size;
    return *In->Data++;
}

static inline uint32_t Word(FuzzInput* In)
{
    uint32_t W = 0;
    for (int i = 0; i < 4; ++i)
        W = W << 8 | Byte(In);
    return W;
}

/* A number below N (N > 0). */
static inline uint32_t Below(FuzzInput* In, uint32_t N) { return Word(In) % N; }
static inline int OneIn(FuzzInput* In, uint32_t N) { return Byte(In) % N == 0; }

/* A float: one of the values where the library's rules change, a small
 * integer or half, or any bits. */
static inline float ReadFloat(FuzzInput* In)
{
    static const float Special[] = {0.0F,       -0.0F,    1.0F,      -1.0F,   0.5F,        2.0F,    10.0F,
                                    100.0F,     1000.0F,  1920.0F,   1080.0F, 1e-3F,       1e-14F,  1e-20F,
                                    1e20F,      1e30F,    3.4e38F,   FLT_MAX, -FLT_MAX,    FLT_MIN, 0x1p-149F,
                                    -0x1p-149F, INFINITY, -INFINITY, NAN,     3.14159265F, 0.1F,    1.7320508F};
    const uint8_t Tag = Byte(In);
    const size_t Specials = sizeof Special / sizeof Special[0];
    if (Tag < Specials)
        return Special[Tag];
    if (Tag < 160)
        return (float)((int)Tag - 96) / 2;
    const uint32_t W = Word(In);
    float Value;
    memcpy(&Value, &W, sizeof Value);
    return Value;
}

/* A frame of any numbers, now and then a shape that is neither. */
static inline pw_marker_frame ReadFrame(FuzzInput* In)
{
    pw_marker_frame F;
    F.width = ReadFloat(In), F.height = ReadFloat(In);
    F.inset_left = ReadFloat(In), F.inset_top = ReadFloat(In);
    F.inset_right = ReadFloat(In), F.inset_bottom = ReadFloat(In);
    const uint8_t Shape = Byte(In);
    const int Code = Shape < 250 ? Shape % 2 : (int)Word(In);
    memcpy(&F.shape, &Code, sizeof Code);
    return F;
}

/* A frame of ordinary size (16 to 4096 px, an ellipse no flatter than 1:64
 * before its insets, so that the models' arc lengths stay quick), insets that
 * may meet. */
static inline pw_marker_frame OrdinaryFrame(FuzzInput* In)
{
    pw_marker_frame F;
    F.width = 16 + (float)Below(In, 4081 * 4) / 4;
    const float Low = fmaxf(16.0F, F.width / 64), High = fminf(4096.0F, F.width * 64);
    F.height = Low + (High - Low) * (float)Byte(In) / 255;
    float* Insets[4] = {&F.inset_left, &F.inset_top, &F.inset_right, &F.inset_bottom};
    for (int i = 0; i < 4; ++i) {
        const float Size = i % 2 ? F.height : F.width;
        const uint8_t Kind = Byte(In);
        *Insets[i] = Kind < 128 ? 0 : Kind < 250 ? Size * (float)(Kind - 128) / 400 : ReadFloat(In);
    }
    const int Shape = Byte(In) % 2;
    memcpy(&F.shape, &Shape, sizeof Shape);
    return F;
}

/* The marker pw_marker_place gives a target in the screen direction (Dx, Dy), in front or behind. */
static inline pw_marker Toward(const pw_marker_frame* Frame, float Dx, float Dy, float Depth, int Behind)
{
    static const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float Target[3] = {Dx, -Dy, Behind ? Depth : -Depth};
#ifdef __cplusplus
    return pw_marker_place(Identity, nullptr, Target, Frame);
#else
    return pw_marker_place(Identity, NULL, Target, Frame);
#endif
}

#endif /* PATHWICK_TESTS_FUZZ_FUZZ_BYTES_H */
