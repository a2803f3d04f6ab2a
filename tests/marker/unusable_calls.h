// The arguments that the spreads within bounds refuse, as a table of changes
// to a usable call: pw_marker_spread_within's, which pw_marker_spread_steady
// refuses too (its options' gap, max_move and flags in Gap, MaxMove, Flags),
// and the steady layout's own.
#pragma once

#include <pathwick/marker.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace marker_test {

// One call's arguments as plain data, so that a row can spoil one of them and leave the rest
// usable. Rows edit the struct in place, so each row needs a fresh usable call: after two rows on
// the same struct, a refusal no longer tells which argument caused it.
struct UnusableCall {
    pw_marker_frame Frame;
    // Copying the struct copies this pointer's value, so a copy still points at the Frame of the
    // struct it came from. It has to be set to the copy's own Frame before a row's change to the
    // width, height or shape can reach the call.
    const pw_marker_frame* FramePointer;
    float Gap, MaxMove;
    unsigned Flags;
    pw_marker* Markers;
    size_t Count;
    void* Work;
    size_t WorkSize;
    // The steady layout's alone.
    bool NoOptions;
    float Hold, Margin, Pull, Dt;
    pw_marker_track* Track;
};

using UnusableRows = std::vector<std::pair<std::string, std::function<void(UnusableCall&)>>>;

// The rows count on a usable call with Count and WorkSize above 0: a null Markers is listed as
// refused only with a count, and the decrement of a WorkSize of 0 would wrap round to SIZE_MAX.
inline UnusableRows WithinUnusableRows()
{
    return {
        {"frame NULL", [](UnusableCall& C) { C.FramePointer = nullptr; }},
        {"width 0", [](UnusableCall& C) { C.Frame.width = 0; }},
        {"height NaN", [](UnusableCall& C) { C.Frame.height = NAN; }},
        {"width infinite", [](UnusableCall& C) { C.Frame.width = INFINITY; }},
        {"no shape", [](UnusableCall& C) { C.Frame.shape = static_cast<pw_marker_shape>(2); }},
        {"markers NULL with a count", [](UnusableCall& C) { C.Markers = nullptr; }},
        {"gap negative", [](UnusableCall& C) { C.Gap = -1; }},
        {"gap NaN", [](UnusableCall& C) { C.Gap = NAN; }},
        {"gap infinite", [](UnusableCall& C) { C.Gap = INFINITY; }},
        {"max_move NaN", [](UnusableCall& C) { C.MaxMove = NAN; }},
        {"max_move negative", [](UnusableCall& C) { C.MaxMove = -1; }},
        {"max_move the least negative float", [](UnusableCall& C) { C.MaxMove = -FLT_TRUE_MIN; }},
        {"max_move minus infinity", [](UnusableCall& C) { C.MaxMove = -INFINITY; }},
        {"an unknown flag", [](UnusableCall& C) { C.Flags = 2; }},
        {"the top flag bit beside the known one",
         [](UnusableCall& C) { C.Flags = PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN | 0x80000000U; }},
        {"work NULL", [](UnusableCall& C) { C.Work = nullptr; }},
        {"work one byte short", [](UnusableCall& C) { --C.WorkSize; }},
        {"a count no work can hold", [](UnusableCall& C) { C.Count = SIZE_MAX, C.WorkSize = SIZE_MAX; }},
    };
}

inline UnusableRows SteadyUnusableRows()
{
    UnusableRows Rows = WithinUnusableRows();
    const std::pair<const char*, float> Odd[] = {
        {"negative", -1}, {"the least negative float", -FLT_TRUE_MIN}, {"NaN", NAN}, {"infinite", INFINITY}};
    for (const auto& [Name, Value] : Odd) {
        // Copied to a plain local because a lambda cannot capture a structured binding in C++17.
        // The rows capture V by value, since they are called after this loop's variables are gone.
        const float V = Value;
        Rows.push_back({std::string("hold ") + Name, [V](UnusableCall& C) { C.Hold = V; }});
        Rows.push_back({std::string("margin ") + Name, [V](UnusableCall& C) { C.Margin = V; }});
        Rows.push_back({std::string("pull ") + Name, [V](UnusableCall& C) { C.Pull = V; }});
        Rows.push_back({std::string("dt ") + Name, [V](UnusableCall& C) { C.Dt = V; }});
    }
    // Odd holds only the positive infinity, so the negative one gets a row of its own.
    Rows.push_back({"dt minus infinity", [](UnusableCall& C) { C.Dt = -INFINITY; }});
    Rows.push_back({"options NULL", [](UnusableCall& C) { C.NoOptions = true; }});
    Rows.push_back({"track NULL with a count", [](UnusableCall& C) { C.Track = nullptr; }});
    return Rows;
}

} // namespace marker_test
