// An independent model of pw_marker_spread_steady for the tests, in long
// double, on top of the within model's pieces: each target's track kept by
// the model itself (seen, drawn, its time in float, its offset, whether it was
// an obstacle), obstacles with their hysteresis, the two tiers with the hold
// and the margin's admission decided by Bellman-Ford on the difference
// constraints, the fallback when nothing is shown, and the places as the
// weighted least-squares layout with the pull; seeded sequences of calls with
// random motion, and their check against the library call by call.
#pragma once

#include "tests/marker/seed_runner.h"
#include "tests/marker/spread_model.h"
#include "tests/marker/within_model.h"

#include <pathwick/marker.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace marker_test {

// What the model remembers of a target from the last call: all false and 0
// for a target not seen before.
struct SteadyTrack {
    bool Seen = false;
    bool Drawn = false;    // on screen, or a shown border marker
    bool OnBorder = false; // drawn as a border marker, so that the pull applies
    bool Obstacle = false;
    float Time = 0;         // seconds since first seen or last turned between drawn and not
    long double Offset = 0; // where it was drawn less its place, when OnBorder
};

// One call: the frame, the markers and their priorities as for the within
// spread (its gap, max_move and flags taken from the options), the options,
// and the seconds since the last call.
struct SteadyCall {
    WithinLayout Within;
    pw_marker_steady Options;
    float Dt;
};

// What pw_marker_spread_steady gave for a call, with the library's tracks
// (updated in place; shown_as filled with SIZE_MAX before).
Spread RunSteady(const SteadyCall& Call, std::vector<pw_marker_track>& Tracks);

// What the checked calls held, to show that the rule's cases were met.
struct SteadyTally {
    uint64_t Sequences = 0, Calls = 0, Checked = 0, Ended = 0, EndedEitherWay = 0, EndedOrder = 0, EndedLap = 0,
             Renewed = 0, StayedDrawn = 0, ForcedOut = 0, Returned = 0, KeptOutByMargin = 0, Waited = 0, New = 0,
             Fallbacks = 0, Pulled = 0, ObstaclesHeld = 0, EdgeDecisions = 0, ExactHolds = 0;
    WithinTally Within;
    SteadyTally& operator+=(const SteadyTally& Other);
    std::string Text() const;
};

// Empty if `Out` is a right answer of pw_marker_spread_steady for `In` after
// the calls that left `Tracks`, else what is wrong; then `Tracks` are the
// model's after this call, from its own decisions (which follow the library's
// only where a layout is within the contract's 1e-6 px of the edge). `End`
// says that the model cannot follow the sequence past this call: an obstacle
// within 1e-9 px of its reach (whether it was one decides the next call's
// reach, and the library's answer need not show it), an obstacle and a border
// marker whose order is unclear (OrderUnclear), or a marker drawn more than
// half the border from its place (its offset could be taken either way round).
std::string SteadyFault(const SteadyCall& In, const Spread& Out, const BorderModel& B, std::vector<SteadyTrack>& Tracks,
                        SteadyTally& Tally, bool& End);

// A seeded sequence of calls for one set of targets: 2 calls in half of
// them, up to 12 in the others; the same frame and options throughout but in
// one in eight, where now and then the window is resized or an option (the
// gap too) or the flag changes between calls.
// Targets move round the border and across the view's edge (so that they
// turn between on screen and border markers), now slow, now in jumps, now not
// at all; some copies and corners; on-screen ones near the border to cross
// the obstacles' reach (some on it, at a border marker's point); now and then
// a target that leaves (NONE), one whose border marker's point is not finite
// (not spread, and not drawn), and one new at an index (its tracks zeroed, in
// `Renew`). Gaps from sparse to crowded, max_move from 0 to INFINITY, holds,
// margins and pulls from 0 up, dt from 0 (and sums that meet the hold
// exactly), priorities NULL or given.
struct SteadySequence {
    std::string Name;
    std::vector<SteadyCall> Calls;
    std::vector<std::vector<size_t>> Renew; // before each call, the indices whose tracks start anew
};
SteadySequence MakeSteadySequence(uint64_t Seed);

// Runs the sequence against the model, from all-zero tracks: empty if every
// call checked agrees, else the first call's fault. `Wrong`, unless empty,
// changes each call (or the library's tracks) before the library makes it,
// but not the model: to see that the check finds a layout made wrong.
using WrongCall = std::function<void(SteadyCall&, std::vector<pw_marker_track>&)>;
std::string CheckSteadySequence(const SteadySequence& S, FrameModels& Models, SteadyTally& Tally,
                                const WrongCall& Wrong = {});

// Checks the sequences of seeds First to First + Count - 1 on `Threads`
// threads; returns how many failed, with up to three examples a thread.
uint64_t CheckSteadySequences(uint64_t First, uint64_t Count, unsigned Threads, std::vector<std::string>& Examples,
                              SteadyTally& Tally);

} // namespace marker_test
