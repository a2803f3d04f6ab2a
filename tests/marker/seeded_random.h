// The marker tests' random numbers: splitmix64, the same on every machine and
// standard library. Each case seeds its own, so a case is the same on any
// number of threads.
#pragma once

#include <cstdint>

namespace marker_test {

struct Random {
    uint64_t State;
    uint64_t Next()
    {
        uint64_t Z = (State += 0x9E3779B97F4A7C15ULL);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBULL;
        return Z ^ (Z >> 31);
    }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double In(double Low, double High) { return Low + (High - Low) * Unit(); }
    bool OneIn(unsigned N) { return Next() % N == 0; }
};

} // namespace marker_test
