/* libFuzzer harness for pw_marker_spread_within, in C so that MemorySanitizer
 * can build it with the library. On any frame, gap, max_move, flags, markers
 * and priorities it must keep the header's rules: 0 and nothing changed for
 * an argument it cannot use (a work one byte short among them), else 1;
 * markers not on the border untouched and shown by themselves; the answer
 * the same whatever the work held before, and no byte written outside it.
 * On a frame of ordinary size, with the border markers where
 * pw_marker_place puts them and the on-screen ones inside the inner area,
 * also: every shown marker within max_move of its place, the members (shown
 * markers and obstacles) the gap apart along the border, each hidden marker
 * shown by the nearest shown one, and the join rule (each hidden marker had
 * no layout with the obstacles and those before it in priority order; the
 * first shown where it was when none could join). With no limit and no
 * obstacles, pw_marker_spread's bits. */
#include "tests/fuzz/layout_checks.h"

static Border TheBorder; /* static: its knots are 64 KB */

int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzInput In = {Data, Size};
    const int Wild = OneIn(&In, 4);
    const pw_marker_frame Frame = Wild ? ReadFrame(&In) : OrdinaryFrame(&In);
    Border* B = &TheBorder;
    MakeBorder(&Frame, B);
    const size_t Count = OneIn(&In, 32) ? 1024 + Below(&In, 400) : Below(&In, 64);
    const float Gap = ReadGap(&In, B, Count);
    const float MaxMove = ReadMaxMove(&In, Gap);
    const uint8_t FlagKind = Byte(&In);
    const unsigned Flags = FlagKind < 160 ? PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN : FlagKind < 250 ? 0 : Word(&In);
    pw_marker* Markers = malloc(sizeof(pw_marker) * (Count + 1));
    float* Priority = malloc(sizeof(float) * (Count + 1));
    CHECK(Markers && Priority, "no memory");
    for (size_t i = 0; i < Count; ++i)
        Markers[i] = ReadMarker(&In, B, &Frame, Markers, i, Gap, Wild);
    const int HasPriority = OneIn(&In, 2);
    for (size_t i = 0; HasPriority && i < Count; ++i)
        Priority[i] = ReadFloat(&In);
    const float* Ranks = HasPriority ? Priority : NULL;
    const int WithShownAs = !OneIn(&In, 8);
    const size_t Offset = 1 + Byte(&In) % 7;
    const unsigned char Salt = Byte(&In);
    CheckWorkSizes(Count, &In);

    const size_t Need = pw_marker_spread_within_work_size(Count);
    Work W = MakeWork(Need, Offset);
    pw_marker* Out = malloc(sizeof(pw_marker) * (Count + 1));
    pw_marker* Again = malloc(sizeof(pw_marker) * (Count + 1));
    size_t* ShownAs = malloc(sizeof(size_t) * (Count + 1));
    size_t* ShownAgain = malloc(sizeof(size_t) * (Count + 1));
    int* Obstacle = malloc(sizeof(int) * (Count + 1));
    double* Places = malloc(sizeof(double) * (3 * Count + 1));
    size_t* Order = malloc(sizeof(size_t) * (Count + 1));
    double* Room = calloc(Count + 1, sizeof(double));
    CHECK(Out && Again && ShownAs && ShownAgain && Obstacle && Places && Order && Room, "no memory");
    const size_t MarkerBytes = sizeof(pw_marker) * Count, IndexBytes = sizeof(size_t) * Count;

    /* Refused: a work one byte short, no work, no markers. Nothing changes. */
    memcpy(Out, Markers, MarkerBytes);
    memset(ShownAs, 0xEE, IndexBytes);
    FillWork(&W, Data, Size, Salt, 0);
    CHECK(pw_marker_spread_within(&Frame, Gap, MaxMove, Flags, Out, Count, Ranks, ShownAs, WorkAt(&W), Need - 1) == 0,
          "a work one byte short was not refused");
    CHECK(pw_marker_spread_within(&Frame, Gap, MaxMove, Flags, Out, Count, Ranks, ShownAs, NULL, Need) == 0,
          "no work was not refused");
    CHECK(Count == 0 ||
              pw_marker_spread_within(&Frame, Gap, MaxMove, Flags, NULL, Count, Ranks, ShownAs, WorkAt(&W), Need) == 0,
          "no markers were not refused");
    CheckGuards(&W, "a refused call");
    for (size_t i = 0; i < Count; ++i)
        CHECK(SameMarker(&Out[i], &Markers[i]), "a refused call changed marker %zu", i);
    for (size_t i = 0; i < IndexBytes; ++i)
        CHECK(((unsigned char*)ShownAs)[i] == 0xEE, "a refused call wrote shown_as");

    const int Usable = UsableFrame(&Frame) && Gap >= 0 && isfinite(Gap) && MaxMove >= 0 && !(Flags & ~1u);
    memset(ShownAs, 0xEE, IndexBytes);
    const int Returned =
        pw_marker_spread_within(&Frame, Gap, MaxMove, Flags, Out, Count, Ranks, ShownAs, WorkAt(&W), Need);
    CheckGuards(&W, "pw_marker_spread_within");
    CHECK(Returned == Usable, "returned %d %s arguments it can use", Returned, Usable ? "for" : "against");
    if (!Returned) {
        for (size_t i = 0; i < Count; ++i)
            CHECK(SameMarker(&Out[i], &Markers[i]), "a refused call changed marker %zu", i);
        for (size_t i = 0; i < IndexBytes; ++i)
            CHECK(((unsigned char*)ShownAs)[i] == 0xEE, "a refused call wrote shown_as");
    } else {
        /* Again on other garbage (under MemorySanitizer, on bytes never
         * written), with shown_as now and then NULL: the same bytes. */
        memcpy(Again, Markers, MarkerBytes);
        memset(ShownAgain, 0xEE, IndexBytes);
        FillWork(&W, Data, Size, (unsigned char)(Salt ^ 0x5A), 1);
        CHECK(pw_marker_spread_within(&Frame, Gap, MaxMove, Flags, Again, Count, Ranks, WithShownAs ? ShownAgain : NULL,
                                      WorkAt(&W), Need) == 1,
              "a second call was refused");
        CheckGuards(&W, "pw_marker_spread_within");
        CHECK(memcmp(Again, Out, MarkerBytes) == 0 && (!WithShownAs || memcmp(ShownAgain, ShownAs, IndexBytes) == 0),
              "the answer depends on what the work held before (or on shown_as being NULL)");

        SpreadCall C = {
            "pw_marker_spread_within", B,      Gap,           MaxMove, Markers, Out, ShownAs, Count, Obstacle,
            Places + 2 * Count,        Places, Places + Count};
        CheckSound(&C);
        FindObstacles(&C, Flags, NULL, 0, Obstacle, Places + 2 * Count);
        if (!Wild && Count <= 96 && PlaceCall(&C)) { /* the join test is quadratic or worse */
            const size_t Lone = CheckLayout(&C);
            size_t N = 0;
            for (size_t i = 0; i < Count; ++i)
                if (OnTheBorder(&Markers[i]))
                    Order[N++] = i;
            PriorityOrder(Markers, Ranks, Order, N);
            if (Lone == SIZE_MAX) {
                CheckJoins(&C, Order, Room, N, "the priority order");
            } else {
                CHECK(Lone == Order[0], "marker %zu is shown where it was against an obstacle's gap, but %zu is first",
                      Lone, Order[0]);
                for (size_t r = 0; r < N; ++r)
                    CHECK(!FitsAlone(&C, Order[r], 0, 1e-5),
                          "marker %zu is shown where it was against an obstacle's gap, but %zu could join", Lone,
                          Order[r]);
            }
        }

        /* No limit and no obstacles: pw_marker_spread's bits. */
        int Obstacles = 0;
        for (size_t i = 0; i < Count; ++i)
            Obstacles |= Obstacle[i] != 0;
        if (MaxMove == INFINITY && !Obstacles) {
            const size_t SpreadNeed = pw_marker_spread_work_size(Count);
            Work S = MakeWork(SpreadNeed, Offset);
            FillWork(&S, Data, Size, Salt, 0);
            memcpy(Again, Markers, MarkerBytes);
            memset(ShownAgain, 0xEE, IndexBytes);
            CHECK(pw_marker_spread(&Frame, Gap, Again, Count, Ranks, ShownAgain, WorkAt(&S), SpreadNeed) == 1,
                  "pw_marker_spread refused what pw_marker_spread_within took");
            CheckGuards(&S, "pw_marker_spread");
            for (size_t i = 0; i < Count; ++i)
                CHECK(SameMarker(&Again[i], &Out[i]) && ShownAgain[i] == ShownAs[i],
                      "with no limit and no obstacles, marker %zu is not pw_marker_spread's", i);
            free(S.Block);
        }
    }
    free(W.Block);
    free(Markers), free(Priority), free(Out), free(Again), free(ShownAs), free(ShownAgain), free(Obstacle);
    free(Places), free(Order), free(Room);
    return 0;
}
