// What the fuzz harnesses share: the fuzzer's bytes read as the library's
// inputs (often one of the values where its rules change, otherwise any
// bits; bytes past the end read as 0), and a check that stops the run with
// what went wrong, so that libFuzzer keeps the input that broke a rule.
#pragma once

#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace fuzz {

// Stops the run (libFuzzer saves the input) when a rule does not hold.
inline void Check(bool Holds, const std::string& Rule)
{
    if (Holds)
        return;
    std::fprintf(stderr, "fuzz: a rule does not hold: %s\n", Rule.c_str());
    std::abort();
}

// Equality bit for bit, as the library's tests have it.
using marker_test::Bits;
using marker_test::SameBits;

struct Input {
    const uint8_t* Data;
    size_t Size;

    uint8_t Byte()
    {
        if (Size == 0)
            return 0;
        --Size;
        return *Data++;
    }
    uint32_t Word()
    {
        uint32_t W = 0;
        for (int i = 0; i < 4; ++i)
            W = W << 8 | Byte();
        return W;
    }
    uint64_t Long() { return uint64_t(Word()) << 32 | Word(); }
    // A number below N (N > 0).
    uint32_t Below(uint32_t N) { return Word() % N; }
    bool OneIn(uint32_t N) { return Byte() % N == 0; }

    // A float: one of the values where the library's rules change, a small
    // integer or half, or any bits.
    float Float()
    {
        static const float Special[] = {0.0F,
                                        -0.0F,
                                        1.0F,
                                        -1.0F,
                                        0.5F,
                                        2.0F,
                                        10.0F,
                                        100.0F,
                                        1000.0F,
                                        1920.0F,
                                        1080.0F,
                                        1e-3F,
                                        1e-14F,
                                        1e-20F,
                                        1e20F,
                                        1e30F,
                                        3.4e38F,
                                        FLT_MAX,
                                        -FLT_MAX,
                                        FLT_MIN,
                                        std::numeric_limits<float>::denorm_min(),
                                        -std::numeric_limits<float>::denorm_min(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        std::numeric_limits<float>::quiet_NaN(),
                                        3.14159265F,
                                        0.1F,
                                        1.7320508F};
        const uint8_t Tag = Byte();
        constexpr size_t Specials = sizeof Special / sizeof Special[0];
        if (Tag < Specials)
            return Special[Tag];
        if (Tag < 160)
            return static_cast<float>(static_cast<int>(Tag) - 96) / 2;
        const uint32_t W = Word();
        float Value;
        std::memcpy(&Value, &W, sizeof Value);
        return Value;
    }

    // A double: a float widened, one of the double range's ends, or any bits.
    double Double()
    {
        static const double Special[] = {1e300,  -1e300, 1e308,   DBL_MAX, -DBL_MAX, 1e154,    -1e154,   1e-300,
                                         1e-310, 5e-324, DBL_MIN, 1e15,    -5e307,   0x1p1000, 0x1p-1000};
        const uint8_t Tag = Byte();
        constexpr size_t Specials = sizeof Special / sizeof Special[0];
        if (Tag < Specials)
            return Special[Tag];
        if (Tag < 200)
            return Float();
        const uint64_t W = Long();
        double Value;
        std::memcpy(&Value, &W, sizeof Value);
        return Value;
    }

    // A frame of any numbers, now and then a shape that is neither.
    pw_marker_frame Frame()
    {
        pw_marker_frame F;
        F.width = Float(), F.height = Float();
        F.inset_left = Float(), F.inset_top = Float(), F.inset_right = Float(), F.inset_bottom = Float();
        const uint8_t Shape = Byte();
        const int Code = Shape < 250 ? Shape % 2 : static_cast<int>(Word());
        std::memcpy(&F.shape, &Code, sizeof Code);
        return F;
    }
};

} // namespace fuzz
