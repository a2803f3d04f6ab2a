// What the fuzz harnesses share: the fuzzer's bytes read as the library's
// inputs (often one of the values where its rules change, otherwise any
// bits; bytes past the end read as 0), and a check that stops the run with
// what went wrong, so that libFuzzer keeps the input that broke a rule.
#pragma once

#include "tests/fuzz/fuzz_bytes.h"
#include "tests/marker/properties.h"

#include <pathwick/marker.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The bytes as fuzz_bytes.h reads them, which the C harnesses share.
struct Input {
    FuzzInput Bytes;

    Input(const uint8_t* Data, size_t Size) : Bytes{Data, Size} { }
    uint8_t Byte() { return ::Byte(&Bytes); }
    uint32_t Word() { return ::Word(&Bytes); }
    uint64_t Long() { return uint64_t(Word()) << 32 | Word(); }
    // A number below N (N > 0).
    uint32_t Below(uint32_t N) { return ::Below(&Bytes, N); }
    bool OneIn(uint32_t N) { return ::OneIn(&Bytes, N) != 0; }
    // A float: one of the values where the library's rules change, a small
    // integer or half, or any bits.
    float Float() { return ReadFloat(&Bytes); }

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
    pw_marker_frame Frame() { return ReadFrame(&Bytes); }
};

} // namespace fuzz
