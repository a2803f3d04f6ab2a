// The spreads' bits, digested layout by layout (same_bits.h), for the builds
// that the native library is compared with. The layouts come from the
// native build, written out as lines of hexadecimal words, so that every
// build spreads the very same markers: the layout generator calls the
// platform's maths library, whose last bits may differ from one to another.
#include "tests/same_bits/same_bits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

using marker_test::Layout;

uint32_t WordOf(float Value)
{
    uint32_t Word;
    std::memcpy(&Word, &Value, sizeof Word);
    return Word;
}

float FloatOf(uint32_t Word)
{
    float Value;
    std::memcpy(&Value, &Word, sizeof Value);
    return Value;
}

// The layout's words in line order: the frame (six floats, the shape), the
// gap, the count, whether there are priorities, each marker (state and four
// floats), then the priorities.
std::vector<uint32_t> WordsOf(const Layout& L)
{
    const pw_marker_frame& F = L.Frame;
    int Shape;
    std::memcpy(&Shape, &F.shape, sizeof Shape);
    std::vector<uint32_t> Words = {WordOf(F.width),        WordOf(F.height),      WordOf(F.inset_left),
                                   WordOf(F.inset_top),    WordOf(F.inset_right), WordOf(F.inset_bottom),
                                   uint32_t(Shape),        WordOf(L.Gap),         uint32_t(L.Markers.size()),
                                   uint32_t(L.HasPriority)};
    for (const pw_marker& M : L.Markers)
        Words.insert(Words.end(), {uint32_t(M.state), WordOf(M.x), WordOf(M.y), WordOf(M.angle), WordOf(M.distance)});
    if (L.HasPriority)
        for (const float P : L.Priority)
            Words.push_back(WordOf(P));
    return Words;
}

// A call's outcome: what it returned, the markers and shown_as.
void AddOutcome(std::vector<uint64_t>& Words, int Returned, const std::vector<pw_marker>& Markers,
                const std::vector<size_t>& ShownAs)
{
    Words.push_back(uint64_t(uint32_t(Returned)));
    for (size_t i = 0; i < Markers.size(); ++i) {
        const pw_marker& M = Markers[i];
        Words.push_back(uint64_t(M.state) | uint64_t(WordOf(M.x)) << 32);
        Words.push_back(uint64_t(WordOf(M.y)) | uint64_t(WordOf(M.angle)) << 32);
        Words.push_back(uint64_t(WordOf(M.distance)) | uint64_t(ShownAs[i]) << 32);
    }
}

} // namespace

std::vector<Layout> SameBitsLayouts(uint64_t First, uint64_t Count)
{
    const std::vector<Layout> Named = marker_test::NamedLayouts();
    std::vector<Layout> Out;
    for (uint64_t Item = First; Item < First + Count; ++Item)
        Out.push_back(Item < Named.size() ? Named[Item] : marker_test::MakeLayout(Item - Named.size()));
    return Out;
}

std::string SameBitsLayoutLine(const Layout& L)
{
    std::string Line;
    char Word[10];
    for (const uint32_t W : WordsOf(L)) {
        std::snprintf(Word, sizeof Word, Line.empty() ? "%08x" : " %08x", unsigned(W));
        Line += Word;
    }
    return Line;
}

bool SameBitsParseLayout(const std::string& Line, Layout& L)
{
    std::istringstream In(Line);
    std::vector<uint32_t> W;
    for (std::string Word; In >> Word;)
        W.push_back(static_cast<uint32_t>(std::strtoul(Word.c_str(), nullptr, 16)));
    if (W.size() < 10)
        return false;
    const size_t Count = W[8], Priorities = W[9] ? Count : 0;
    if (W.size() != 10 + 5 * Count + Priorities)
        return false;
    const int Shape = static_cast<int>(W[6]);
    L.Frame = {FloatOf(W[0]), FloatOf(W[1]), FloatOf(W[2]),      FloatOf(W[3]),
               FloatOf(W[4]), FloatOf(W[5]), PW_MARKER_RECTANGLE};
    std::memcpy(&L.Frame.shape, &Shape, sizeof Shape);
    L.Gap = FloatOf(W[7]);
    L.HasPriority = W[9] != 0;
    L.Markers.clear();
    for (size_t i = 0; i < Count; ++i) {
        const uint32_t* M = &W[10 + 5 * i];
        L.Markers.push_back(
            {static_cast<pw_marker_state>(M[0]), FloatOf(M[1]), FloatOf(M[2]), FloatOf(M[3]), FloatOf(M[4])});
    }
    L.Priority.clear();
    for (size_t i = 0; i < Priorities; ++i)
        L.Priority.push_back(FloatOf(W[10 + 5 * Count + i]));
    return true;
}

void SameBitsDigestLayouts(const Layout* Layouts, uint64_t First, uint32_t Count, uint64_t* Digests,
                           uint64_t* ItemDigests)
{
    std::fill(Digests, Digests + 3, 0);
    std::vector<unsigned char> Work;
    for (uint32_t i = 0; i < Count; ++i) {
        const Layout& L = Layouts[i];
        const uint64_t Item = First + i;
        const float* Priority = L.HasPriority ? L.Priority.data() : nullptr;
        const size_t N = L.Markers.size();
        uint64_t Parts[3];

        std::vector<uint64_t> Words;
        for (const uint32_t W : WordsOf(L))
            Words.push_back(W);
        Parts[0] = SameBitsHash(Item, Words.data(), Words.size());

        Words.clear();
        std::vector<pw_marker> Markers = L.Markers;
        std::vector<size_t> ShownAs(N);
        Work.resize(pw_marker_spread_work_size(N));
        const int Spread =
            pw_marker_spread(&L.Frame, L.Gap, Markers.data(), N, Priority, ShownAs.data(), Work.data(), Work.size());
        AddOutcome(Words, Spread, Markers, ShownAs);
        Parts[1] = SameBitsHash(Item, Words.data(), Words.size());

        // Within bounds: with no bound, clear of the markers on screen; and
        // within 10 px of each place.
        Words.clear();
        Work.resize(pw_marker_spread_within_work_size(N));
        const struct {
            float MaxMove;
            unsigned Flags;
        } Bounds[] = {{INFINITY, PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN}, {10, 0}};
        for (const auto& B : Bounds) {
            Markers = L.Markers;
            std::fill(ShownAs.begin(), ShownAs.end(), 0);
            const int Within = pw_marker_spread_within(&L.Frame, L.Gap, B.MaxMove, B.Flags, Markers.data(), N, Priority,
                                                       ShownAs.data(), Work.data(), Work.size());
            AddOutcome(Words, Within, Markers, ShownAs);
        }
        // The steady layout over three calls: the layout as it comes, then
        // each marker where the next one was (a sharp turn, no arithmetic
        // that a build could round otherwise), then the same again once the
        // hold has passed, so that the tiers, the margin and the pull all
        // take part; every output and every track digested.
        const pw_marker_steady Steady = pw_marker_steady_defaults(L.Gap);
        std::vector<pw_marker_track> Tracks(N);
        std::memset(Tracks.data(), 0, N * sizeof(pw_marker_track));
        Work.resize(pw_marker_spread_steady_work_size(N));
        const float Dt[] = {0, 0.25f, 0.3f};
        for (int Call = 0; Call < 3; ++Call) {
            Markers = L.Markers;
            if (Call > 0)
                std::rotate(Markers.begin(), Markers.begin() + (N > 0 ? 1 : 0), Markers.end());
            std::fill(ShownAs.begin(), ShownAs.end(), 0);
            const int Done = pw_marker_spread_steady(&L.Frame, &Steady, Dt[Call], Markers.data(), N, Priority,
                                                     Tracks.data(), ShownAs.data(), Work.data(), Work.size());
            AddOutcome(Words, Done, Markers, ShownAs);
            // A track holds four 4-byte fields: read as such, their values
            // do not depend on the byte order.
            for (const pw_marker_track& T : Tracks) {
                uint32_t Fields[4];
                std::memcpy(Fields, T.internal, sizeof Fields);
                Words.insert(
                    Words.end(),
                    {uint64_t(Fields[0]) | uint64_t(Fields[1]) << 32, uint64_t(Fields[2]) | uint64_t(Fields[3]) << 32});
            }
        }
        Parts[2] = SameBitsHash(Item, Words.data(), Words.size());

        for (int k = 0; k < 3; ++k) {
            Digests[k] += Parts[k];
            if (ItemDigests)
                ItemDigests[3 * i + k] = Parts[k];
        }
    }
}
