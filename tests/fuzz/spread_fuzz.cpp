// libFuzzer harness for pw_marker_spread. On any frame and markers (border
// markers at any point, non-finite ones, states that are not on the border,
// any gap and priorities) it must keep the header's rules: 0 and nothing
// changed for an argument it cannot use, else 1; a marker not on the border
// (or whose x or y is not finite) untouched and shown by itself; a border
// marker's angle and distance kept, its state kept or HIDDEN; nothing
// non-finite; a hidden marker where the shown marker that shows it is; the
// work's bytes alone used. On a frame of ordinary size, with the markers
// where pw_marker_place puts them, the layout must also be the independent
// model's (tests/marker/spread_model.h): how many are shown and which, their
// order, the gaps, the least-squares places and the nearest representative.
#include "tests/fuzz/fuzz_input.h"
#include "tests/marker/spread_model.h"

#include <pathwick/marker.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzz::Check;
using marker_test::Layout;

// A direction from the bytes: often along an axis or to a corner, else any.
void Direction(fuzz::Input& In, const pw_marker_frame& F, float& Dx, float& Dy)
{
    switch (In.Byte() % 4) {
    case 0: Dx = static_cast<float>(In.Below(3)) - 1, Dy = static_cast<float>(In.Below(3)) - 1; break;
    case 1: // a corner of the inner area, as the corner test takes it
    {
        const marker_test::InnerArea A = marker_test::AreaOf(F);
        Dx = In.OneIn(2) ? A.CornerWidth : -A.CornerWidth, Dy = In.OneIn(2) ? A.CornerHeight : -A.CornerHeight;
        break;
    }
    default:
        Dx = static_cast<float>(static_cast<int32_t>(In.Word())),
        Dy = static_cast<float>(static_cast<int32_t>(In.Word()));
    }
}

// A marker: where pw_marker_place puts one, a copy of one before it (the same
// place), one moved a little; with `Wild`, a border marker at any point too.
// Now and then one the spread must leave alone: not on the border, or on it
// with an x or y that is not finite.
pw_marker Marker(fuzz::Input& In, const pw_marker_frame& F, const std::vector<pw_marker>& Before, bool Wild)
{
    const uint8_t Kind = In.Byte() % 16;
    if (Kind == 0 && !Before.empty())
        return Before[In.Below(static_cast<uint32_t>(Before.size()))];
    if (Kind == 1) {
        const pw_marker_state States[] = {PW_MARKER_NONE, PW_MARKER_ON_SCREEN, PW_MARKER_HIDDEN};
        return {States[In.Below(3)], In.Float(), In.Float(), In.Float(), In.Float()};
    }
    if (Kind == 2) {
        const float Odd[] = {NAN, INFINITY, -INFINITY};
        pw_marker M = {In.OneIn(2) ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND, 0, 0, In.Float(), In.Float()};
        const uint8_t Which = In.Byte();
        M.x = Which & 1 ? Odd[Which % 3] : In.Float();
        M.y = Which & 1 ? In.Float() : Odd[Which % 3];
        return M;
    }
    if (Kind == 3 && Wild)
        return {In.OneIn(2) ? PW_MARKER_OFF_SCREEN : PW_MARKER_BEHIND, In.Float(), In.Float(), In.Float(), In.Float()};
    float Dx, Dy;
    Direction(In, F, Dx, Dy);
    if (Kind == 4 && !Before.empty()) {
        const pw_marker& Near = Before[In.Below(static_cast<uint32_t>(Before.size()))];
        const marker_test::InnerArea A = marker_test::AreaOf(F);
        Dx = static_cast<float>(Near.x - A.CentreX) + static_cast<float>(In.Below(9)) * 1e-3F;
        Dy = static_cast<float>(Near.y - A.CentreY);
    }
    return Toward(&F, Dx, Dy, 1 + static_cast<float>(In.Byte()), In.OneIn(3));
}

bool OnTheBorder(const pw_marker& M) { return marker_test::OnTheBorder(M); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    fuzz::Input In{Data, Size};
    const bool Wild = In.OneIn(4);
    const pw_marker_frame Frame = Wild ? In.Frame() : OrdinaryFrame(&In.Bytes);
    Layout L;
    L.Frame = Frame;
    const uint8_t GapKind = In.Byte();
    const double Length = Wild ? 0 : marker_test::RoughLength(Frame);
    const size_t Count = In.OneIn(32) ? 1024 + In.Below(400) : In.Below(80);
    // A gap near where the markers fill the border, or any.
    L.Gap = GapKind < 128 && Count > 0 && Length > 0
        ? static_cast<float>(Length / static_cast<double>(Count) * (GapKind / 64.0))
        : In.Float();
    for (size_t i = 0; i < Count; ++i)
        L.Markers.push_back(Marker(In, Frame, L.Markers, Wild));
    L.HasPriority = In.OneIn(2);
    if (L.HasPriority)
        for (size_t i = 0; i < Count; ++i)
            L.Priority.push_back(In.Float());
    const bool WithShownAs = !In.OneIn(8);
    const size_t Offset = In.Byte() % 8;

    // The work exactly as large as asked for, at any alignment, so that the
    // sanitizer sees any byte read or written beyond it.
    const size_t Need = pw_marker_spread_work_size(Count);
    std::vector<unsigned char> Work(Need + Offset);
    marker_test::Spread S{0, L.Markers, std::vector<size_t>(Count, SIZE_MAX)};
    const float* Priority = L.HasPriority ? L.Priority.data() : nullptr;
    // One byte short: refused, nothing changed.
    Check(pw_marker_spread(&Frame, L.Gap, S.Markers.data(), Count, Priority, S.ShownAs.data(), Work.data() + Offset,
                           Need - 1) == 0,
          "a work one byte short was not refused");
    for (size_t i = 0; i < Count; ++i)
        Check(fuzz::SameBits(S.Markers[i], L.Markers[i]) && S.ShownAs[i] == SIZE_MAX,
              "a refused call changed a marker");
    S.Returned = pw_marker_spread(&Frame, L.Gap, S.Markers.data(), Count, Priority,
                                  WithShownAs ? S.ShownAs.data() : nullptr, Work.data() + Offset, Need);

    const int Shape = marker_test::ShapeCode(Frame);
    const bool Usable = std::isfinite(Frame.width) && Frame.width > 0 && std::isfinite(Frame.height) &&
        Frame.height > 0 && (Shape == PW_MARKER_RECTANGLE || Shape == PW_MARKER_ELLIPSE) && L.Gap >= 0 &&
        std::isfinite(L.Gap);
    Check(S.Returned == (Usable ? 1 : 0),
          "returned " + std::to_string(S.Returned) + (Usable ? " for" : " against") + " arguments it can use");
    if (!S.Returned) {
        for (size_t i = 0; i < Count; ++i)
            Check(fuzz::SameBits(S.Markers[i], L.Markers[i]) && S.ShownAs[i] == SIZE_MAX,
                  "a refused call changed a marker");
        return 0;
    }
    if (!WithShownAs) { // the same call again, for the representatives
        const std::vector<pw_marker> Without = S.Markers;
        S.Markers = L.Markers;
        pw_marker_spread(&Frame, L.Gap, S.Markers.data(), Count, Priority, S.ShownAs.data(), Work.data() + Offset,
                         Need);
        for (size_t i = 0; i < Count; ++i)
            Check(fuzz::SameBits(S.Markers[i], Without[i]), "shown_as NULL changed the layout");
    }

    for (size_t i = 0; i < Count; ++i) {
        const pw_marker &Was = L.Markers[i], &Is = S.Markers[i];
        const std::string Name = "marker " + std::to_string(i);
        if (!OnTheBorder(Was)) {
            Check(fuzz::SameBits(Was, Is) && S.ShownAs[i] == i, Name + ", not on the border, was changed");
            continue;
        }
        Check(std::isfinite(Is.x) && std::isfinite(Is.y), Name + " is not finite");
        Check(fuzz::Bits(Is.angle) == fuzz::Bits(Was.angle) && fuzz::Bits(Is.distance) == fuzz::Bits(Was.distance),
              Name + ": its angle or distance changed");
        Check(Is.state == Was.state || Is.state == PW_MARKER_HIDDEN, Name + ": its state changed, but not to HIDDEN");
        const size_t By = S.ShownAs[i];
        if (Is.state != PW_MARKER_HIDDEN) {
            Check(By == i, Name + ", shown, is shown by another");
            continue;
        }
        Check(By < Count && By != i && OnTheBorder(Was) && OnTheBorder(L.Markers[By]) &&
                  S.Markers[By].state != PW_MARKER_HIDDEN && S.ShownAs[By] == By,
              Name + ", hidden, is shown by a marker that is not a shown border marker");
        Check(fuzz::Bits(Is.x) == fuzz::Bits(S.Markers[By].x) && fuzz::Bits(Is.y) == fuzz::Bits(S.Markers[By].y),
              Name + ", hidden, is not where the marker that shows it is");
    }
    if (!Wild) {
        const std::string Fault = marker_test::SpreadFault(L, S, marker_test::BorderModel(Frame));
        Check(Fault.empty(), "against the model: " + Fault);
    }
    return 0;
}
