// Reads tests/marker/cases.txt, the library's table of cases (its first lines
// say the format), so that every test of the library shares one table.
#pragma once

#include <pathwick/marker.h>

#include <string>
#include <vector>

namespace marker_test {

struct Case {
    std::string Name;
    float ModelView[16];
    bool HasProjection;
    float Projection[16];
    float Target[3];
    pw_marker_frame Frame;
    pw_marker_state State;
    float X, Y, Angle, Distance;
    float Tolerance;
};

// The cases in `Path`; throws std::runtime_error naming the line on a fault.
std::vector<Case> ReadCases(const std::string& Path);

} // namespace marker_test
