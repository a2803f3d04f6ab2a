/* libFuzzer harness for pw_marker_spread_steady, in C so that
 * MemorySanitizer can build it with the library: a sequence of calls from
 * one input, the tracks kept from call to call, with the frame, the options,
 * dt and the priorities of each call, and the markers moving, entering and
 * leaving the view between calls (now and then a track forgotten or
 * overwritten). Each call must keep pw_marker_spread_within's rules (see
 * within_fuzz.c: refusals that change nothing, the tracks included; the
 * answer and the tracks the same whatever the work held; the bound, the gap
 * about the members, the representatives) and the steady layout's own, from
 * what the harness knows of each track (drawn or not in the last call, the
 * seconds since it turned, summed in float as the header says, and whether
 * it was an obstacle): obstacles judged with the margin; the tiers (each
 * hidden marker drawn in the last call forced out, each hidden one whose
 * hold has passed without a layout with the margin about it, none shown
 * again within its hold unless it is the one shown where it was); a first
 * call with every track new the spread within bounds' (its bits with pull
 * 0); a still view keeping its shown set and places; after motion stops,
 * no shown marker hidden, and while the shown set stays, each call's moves
 * no larger than the last's. */
#include "tests/fuzz/layout_checks.h"

static Border TheBorder; /* static: its knots are 64 KB */

/* What the harness knows of one target's track. */
typedef struct Target {
    int Known;    /* the fields below follow the header's rules */
    int New;      /* its track is all zero */
    int Drawn;    /* drawn in the last call */
    float Time;   /* seconds since it was first seen or last turned */
    int Obstacle; /* in the last call: 1, 0, or 2 (not known) */
} Target;

/* Seconds: a frame at 60 fps (past the input's end too), none, a frame at
 * 30 fps, a hold or half of one, any float. */
static float ReadSeconds(FuzzInput* In, float Hold)
{
    const uint8_t Kind = Byte(In);
    if (Kind < 96)
        return 1.0F / 60;
    if (Kind < 128)
        return 0;
    if (Kind < 160)
        return 1.0F / 30;
    if (Kind < 192)
        return Hold;
    if (Kind < 224)
        return Hold / 2;
    return ReadFloat(In);
}

/* Options: pw_marker_steady_defaults' for a gap, or each field its own (now and then one the layout refuses). */
static pw_marker_steady ReadOptions(FuzzInput* In, const Border* B, size_t Count)
{
    const float Gap = ReadGap(In, B, Count);
    if (Byte(In) < 128)
        return pw_marker_steady_defaults(Gap);
    pw_marker_steady S;
    S.gap = Gap;
    S.max_move = ReadMaxMove(In, Gap);
    S.hold = Byte(In) < 224 ? (float)Byte(In) / 120 : ReadFloat(In);
    S.margin = Byte(In) < 224 ? Gap * (float)(Byte(In) % 8) / 8 : ReadFloat(In);
    S.pull = Byte(In) < 224 ? (float)(Byte(In) % 16) / 2 : ReadFloat(In);
    const uint8_t Flags = Byte(In);
    S.flags = Flags < 192 ? PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN : Flags < 250 ? 0 : Word(In);
    return S;
}

static int UsableOptions(const pw_marker_steady* S)
{
    return S->gap >= 0 && isfinite(S->gap) && S->max_move >= 0 && S->hold >= 0 && isfinite(S->hold) && S->margin >= 0 &&
        isfinite(S->margin) && S->pull >= 0 && isfinite(S->pull) && !(S->flags & ~1u);
}

/* A marker moved between calls: a border one turned (placed again towards
 * its point moved), an on-screen one moved inside; by up to 8 px, or up to
 * half the gap, so that it crosses where it starts or stops being an
 * obstacle. */
static pw_marker Moved(FuzzInput* In, const Border* B, const pw_marker_frame* Frame, const pw_marker* M, float Gap)
{
    const float Step = Byte(In) < 160 ? 1.0F / 16 : Gap / 256;
    const float Dx = (float)(Byte(In) - 128) * Step, Dy = (float)(Byte(In) - 128) * Step;
    if (M->state == PW_MARKER_ON_SCREEN && isfinite(M->x) && isfinite(M->y)) {
        pw_marker Out = *M;
        Out.x = fminf(fmaxf(M->x + Dx, B->Left), B->Right), Out.y = fminf(fmaxf(M->y + Dy, B->Top), B->Bottom);
        if (B->Ellipse && !B->Degenerate) {
            const double Ex = (Out.x - B->CentreX) / B->HalfWidth, Ey = (Out.y - B->CentreY) / B->HalfHeight;
            if (Ex * Ex + Ey * Ey > 1)
                Out = *M;
        }
        return Out;
    }
    if (!OnTheBorder(M))
        return *M;
    return Toward(Frame, (float)(M->x - B->CentreX) + Dx, (float)(M->y - B->CentreY) + Dy, M->distance,
                  M->state == PW_MARKER_BEHIND);
}

/* The root of the sum of the squared moves along the border of the markers shown in both calls. */
static double Moves(const Border* B, const double* From, const double* To, size_t Count)
{
    double Sum = 0;
    for (size_t i = 0; i < Count; ++i)
        if (!isnan(From[i]) && !isnan(To[i]))
            Sum += Apart(B, From[i], To[i]) * Apart(B, From[i], To[i]);
    return sqrt(Sum);
}

static int SameShown(const pw_marker* A, const pw_marker* B, size_t Count)
{
    for (size_t i = 0; i < Count; ++i)
        if ((A[i].state == PW_MARKER_HIDDEN) != (B[i].state == PW_MARKER_HIDDEN))
            return 0;
    return 1;
}

int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzInput In = {Data, Size};
    const int Wild = OneIn(&In, 8);
    pw_marker_frame Frame = Wild ? ReadFrame(&In) : OrdinaryFrame(&In);
    Border* B = &TheBorder;
    MakeBorder(&Frame, B);
    const size_t Count = Below(&In, 41);
    pw_marker_steady Options = ReadOptions(&In, B, Count);
    const size_t Calls = 1 + Below(&In, 40);
    /* Still: every call the first one's. Settling: motion, then the last moving call's input again and again. */
    const uint8_t Mode = Byte(&In);
    const int Still = Mode < 64, Settling = Mode >= 64 && Mode < 128;
    const size_t StopsAt = Still ? 1 : Settling ? 1 + Below(&In, (uint32_t)Calls) : Calls;
    const size_t Offset = 1 + Byte(&In) % 7;
    CheckWorkSizes(Count, &In);

    const size_t N = Count + 1;
    pw_marker *Markers = malloc(sizeof(pw_marker) * N), *Out = malloc(sizeof(pw_marker) * N);
    pw_marker *Again = malloc(sizeof(pw_marker) * N), *First = malloc(sizeof(pw_marker) * N);
    pw_marker *Within = malloc(sizeof(pw_marker) * N), *Previous = malloc(sizeof(pw_marker) * N);
    pw_marker_track *Tracks = calloc(N, sizeof(pw_marker_track)), *TracksAgain = malloc(sizeof(pw_marker_track) * N);
    pw_marker_track* TracksBefore = malloc(sizeof(pw_marker_track) * N);
    size_t *ShownAs = malloc(sizeof(size_t) * N), *ShownAgain = malloc(sizeof(size_t) * N);
    float* Priority = malloc(sizeof(float) * N);
    Target* Targets = calloc(N, sizeof(Target));
    int *Obstacle = malloc(sizeof(int) * N), *Was = malloc(sizeof(int) * N);
    double *Places = malloc(sizeof(double) * 3 * N), *FirstAfter = malloc(sizeof(double) * N);
    double *LastAfter = malloc(sizeof(double) * N), *Room = malloc(sizeof(double) * N);
    size_t* Order = malloc(sizeof(size_t) * N);
    CHECK(Markers && Out && Again && First && Within && Previous && Tracks && TracksAgain && TracksBefore && ShownAs &&
              ShownAgain && Priority && Targets && Obstacle && Was && Places && FirstAfter && LastAfter && Room &&
              Order,
          "no memory");
    const size_t MarkerBytes = sizeof(pw_marker) * Count, IndexBytes = sizeof(size_t) * Count;
    const size_t TrackBytes = sizeof(pw_marker_track) * Count;
    for (size_t i = 0; i < Count; ++i) {
        Markers[i] = ReadMarker(&In, B, &Frame, Markers, i, Options.gap, Wild);
        Targets[i] = (Target){1, 1, 0, 0, 0};
    }
    int HasPriority = OneIn(&In, 2);
    for (size_t i = 0; i < Count; ++i)
        Priority[i] = ReadFloat(&In);

    int Modelled = 0;                   /* whether the last call's places (LastAfter) are known */
    int HaveFirst = 0, FirstPlaced = 0; /* a still view's first answer, and whether its places are known */
    size_t LastShown = SIZE_MAX;        /* the last call that was not refused (its answer in Previous) */
    double LastMoves = INFINITY;
    for (size_t Call = 0; Call < Calls; ++Call) {
        const int Moving = Call > 0 && Call < StopsAt;
        float Dt = ReadSeconds(&In, Options.hold);
        if (Moving) {
            if (OneIn(&In, 16)) { /* resized: each marker placed again towards where it was */
                const double CentreX = B->CentreX, CentreY = B->CentreY;
                Frame = OrdinaryFrame(&In);
                MakeBorder(&Frame, B);
                for (size_t i = 0; i < Count; ++i)
                    if (OnTheBorder(&Markers[i]) || Markers[i].state == PW_MARKER_ON_SCREEN)
                        Markers[i] = Toward(&Frame, (float)(Markers[i].x - CentreX), (float)(Markers[i].y - CentreY),
                                            Markers[i].distance, Markers[i].state == PW_MARKER_BEHIND);
            }
            if (OneIn(&In, 32))
                Options = ReadOptions(&In, B, Count);
            for (size_t i = 0; i < Count; ++i) {
                const uint8_t Kind = Byte(&In) % 16;
                if (Kind >= 8 && Kind < 11)
                    Markers[i] = Moved(&In, B, &Frame, &Markers[i], Options.gap);
                else if (Kind == 11)
                    Markers[i] = ReadMarker(&In, B, &Frame, Markers, Count, Options.gap, 0);
                else if (Kind == 12 && !B->Degenerate) /* into the view near the border, or out of it */
                    Markers[i] = Markers[i].state == PW_MARKER_ON_SCREEN
                        ? Toward(&Frame, (float)(Markers[i].x - B->CentreX), (float)(Markers[i].y - B->CentreY),
                                 Markers[i].distance, 0)
                        : OnScreen(&In, B, Options.gap);
                else if (Kind == 13) { /* forgotten: a new target */
                    memset(&Tracks[i], 0, sizeof Tracks[i]);
                    Targets[i] = (Target){1, 1, 0, 0, 0};
                } else if (Kind == 14) { /* a track the layout did not write */
                    for (size_t k = 0; k < sizeof Tracks[i]; ++k)
                        ((unsigned char*)&Tracks[i])[k] = Byte(&In);
                    Targets[i].Known = 0;
                }
            }
            HasPriority = Byte(&In) < 128;
            for (size_t i = 0; HasPriority && i < Count; ++i)
                if (OneIn(&In, 2))
                    Priority[i] = ReadFloat(&In);
        }
        const float* Ranks = HasPriority ? Priority : NULL;
        const size_t Need = pw_marker_spread_steady_work_size(Count);
        Work W = MakeWork(Need, Offset);
        const unsigned char Salt = Byte(&In);

        /* A refused call now and then: nothing changes, the tracks included. */
        if (OneIn(&In, 8)) {
            pw_marker_steady Bad = Options;
            float BadDt = Dt;
            const pw_marker_steady* Given = &Bad;
            pw_marker_track* GivenTracks = Tracks;
            size_t Short = Need;
            const float Odd[] = {-1e-30F, -1, NAN, INFINITY, -INFINITY};
            const float Value = Odd[Byte(&In) % 5];
            switch (Byte(&In) % 8) {
            case 0: Given = NULL; break;
            case 1: Bad.hold = Value; break;
            case 2: Bad.margin = Value; break;
            case 3: Bad.pull = Value; break;
            case 4: BadDt = Value; break;
            case 5: GivenTracks = NULL; break;
            case 6: Short = Need - 1; break;
            default: Bad.gap = Value;
            }
            const int Refused = Given == NULL || !UsableOptions(&Bad) || !(BadDt >= 0) || !isfinite(BadDt) ||
                (GivenTracks == NULL && Count > 0) || Short < Need || !UsableFrame(&Frame);
            if (Refused) {
                memcpy(Out, Markers, MarkerBytes);
                memcpy(TracksBefore, Tracks, TrackBytes);
                memset(ShownAs, 0xEE, IndexBytes);
                FillWork(&W, Data, Size, Salt, 0);
                CHECK(pw_marker_spread_steady(&Frame, Given, BadDt, Out, Count, Ranks, GivenTracks, ShownAs, WorkAt(&W),
                                              Short) == 0,
                      "call %zu: an argument it cannot use was not refused", Call);
                CheckGuards(&W, "a refused pw_marker_spread_steady");
                CHECK(memcmp(Out, Markers, MarkerBytes) == 0 && memcmp(TracksBefore, Tracks, TrackBytes) == 0,
                      "call %zu: a refused call changed a marker or a track", Call);
                for (size_t i = 0; i < IndexBytes; ++i)
                    CHECK(((unsigned char*)ShownAs)[i] == 0xEE, "call %zu: a refused call wrote shown_as", Call);
            }
        }

        const int Usable = UsableFrame(&Frame) && UsableOptions(&Options) && Dt >= 0 && isfinite(Dt);
        memcpy(Out, Markers, MarkerBytes);
        memcpy(TracksBefore, Tracks, TrackBytes);
        memset(ShownAs, 0xEE, IndexBytes);
        FillWork(&W, Data, Size, Salt, 0);
        const int Returned =
            pw_marker_spread_steady(&Frame, &Options, Dt, Out, Count, Ranks, Tracks, ShownAs, WorkAt(&W), Need);
        CheckGuards(&W, "pw_marker_spread_steady");
        CHECK(Returned == Usable, "call %zu: returned %d %s arguments it can use", Call, Returned,
              Usable ? "for" : "against");
        if (!Returned) {
            CHECK(memcmp(Out, Markers, MarkerBytes) == 0 && memcmp(TracksBefore, Tracks, TrackBytes) == 0,
                  "call %zu: a refused call changed a marker or a track", Call);
            free(W.Block);
            Modelled = 0;
            continue;
        }
        /* Again from the same tracks on other garbage (under MemorySanitizer, bytes never written): the same bytes. */
        memcpy(Again, Markers, MarkerBytes);
        memcpy(TracksAgain, TracksBefore, TrackBytes);
        memset(ShownAgain, 0xEE, IndexBytes);
        FillWork(&W, Data, Size, (unsigned char)(Salt ^ 0x5A), 1);
        CHECK(pw_marker_spread_steady(&Frame, &Options, Dt, Again, Count, Ranks, TracksAgain, ShownAgain, WorkAt(&W),
                                      Need) == 1,
              "call %zu: the same call again was refused", Call);
        CheckGuards(&W, "pw_marker_spread_steady");
        CHECK(memcmp(Again, Out, MarkerBytes) == 0 && memcmp(ShownAgain, ShownAs, IndexBytes) == 0 &&
                  memcmp(TracksAgain, Tracks, TrackBytes) == 0,
              "call %zu: the answer or the tracks depend on what the work held before", Call);
        free(W.Block);

        /* What the harness knows going in: the obstacles with the margin, each border marker's tier. */
        int AllNew = 1;
        for (size_t i = 0; i < Count; ++i) {
            const Target* T = &Targets[i];
            Was[i] = !T->Known ? 2 : T->New ? 0 : T->Obstacle;
            AllNew &= T->Known && T->New;
        }
        SpreadCall C = {
            "pw_marker_spread_steady", B,      Options.gap,   Options.max_move, Markers, Out, ShownAs, Count, Obstacle,
            Places + 2 * Count,        Places, Places + Count};
        CheckSound(&C);
        FindObstacles(&C, Options.flags, Was, Options.margin, Obstacle, Places + 2 * Count);
        const int Placed = !Wild && PlaceCall(&C);

        if (Placed) {
            const size_t Lone = CheckLayout(&C);
            /* Tier 1: drawn in the last call. Tier 2: new, or not drawn and past the hold (with the margin). Then those
             * that wait. */
            size_t Tier1 = 0, Tier2 = 0, Waiting = 0, Unknown = 0;
            for (size_t i = 0; i < Count; ++i) {
                if (!OnTheBorder(&Markers[i]))
                    continue;
                const Target* T = &Targets[i];
                const float Time = fminf(T->Time + Dt, FLT_MAX);
                if (!T->Known)
                    ++Unknown;
                else if (!T->New && T->Drawn)
                    ++Tier1;
                else if (T->New || Time >= Options.hold)
                    ++Tier2;
                else
                    ++Waiting;
            }
            if (Unknown == 0) {
                size_t K = 0;
                for (int Tier = 1; Tier <= 3; ++Tier) {
                    const size_t From = K;
                    for (size_t i = 0; i < Count; ++i) {
                        if (!OnTheBorder(&Markers[i]))
                            continue;
                        const Target* T = &Targets[i];
                        const float Time = fminf(T->Time + Dt, FLT_MAX);
                        const int Of = !T->New && T->Drawn ? 1 : T->New || Time >= Options.hold ? 2 : 3;
                        if (Of == Tier)
                            Order[K++] = i;
                    }
                    PriorityOrder(Markers, Ranks, Order + From, K - From);
                    for (size_t r = From; r < K; ++r)
                        Room[r] = Tier == 2 && !Targets[Order[r]].New ? Options.margin : 0;
                }
                /* None could join, so the first in that order is shown where it was: it breaks an obstacle's gap
                 * there, or none of tiers 1 and 2 fits alone with the obstacles, even with 1e-5 px given. */
                size_t Shown = 0, Single = SIZE_MAX;
                for (size_t i = 0; i < Count; ++i)
                    if (!isnan(C.After[i]))
                        ++Shown, Single = i;
                int NoneJoins = Lone != SIZE_MAX;
                if (!NoneJoins && Shown == 1 && Tier1 + Tier2 > 0 && SameMarker(&Out[Single], &Markers[Single])) {
                    NoneJoins = 1;
                    for (size_t r = 0; r < Tier1 + Tier2; ++r)
                        NoneJoins &= !FitsAlone(&C, Order[r], Room[r], -1e-5);
                }
                if (!NoneJoins) {
                    CheckJoins(&C, Order, Room, Tier1 + Tier2, "tier 1 forced out, or tier 2 with the margin");
                    for (size_t r = Tier1 + Tier2; r < K; ++r) {
                        const size_t i = Order[r];
                        if (isnan(C.After[i]))
                            continue;
                        CHECK(Tier1 + Tier2 == 0 && r == Tier1 + Tier2 && SameMarker(&Out[i], &Markers[i]),
                              "call %zu: marker %zu is shown again %.9g s after it turned, within its hold %.9g", Call,
                              i, (double)fminf(Targets[i].Time + Dt, FLT_MAX), (double)Options.hold);
                        for (size_t j = 0; j < Count; ++j)
                            CHECK(j == i || isnan(C.After[j]), "call %zu: marker %zu, which waits, is shown beside %zu",
                                  Call, i, j);
                    }
                } else {
                    CHECK(K > 0 && Single == Order[0],
                          "call %zu: marker %zu is shown where it was as none could join, but %zu is first", Call,
                          Single, K ? Order[0] : SIZE_MAX);
                    for (size_t r = 0; r < Tier1 + Tier2; ++r)
                        CHECK(
                            !FitsAlone(&C, Order[r], Room[r], 1e-5),
                            "call %zu: marker %zu is shown where it was against an obstacle's gap, but %zu could join",
                            Call, Single, Order[r]);
                }
            }
        }

        /* Every track new: pw_marker_spread_within's shown set, and with pull 0 its bits. */
        if (AllNew) {
            const size_t WithinNeed = pw_marker_spread_within_work_size(Count);
            Work V = MakeWork(WithinNeed, Offset);
            FillWork(&V, Data, Size, Salt, 0);
            memcpy(Within, Markers, MarkerBytes);
            memset(ShownAgain, 0xEE, IndexBytes);
            CHECK(pw_marker_spread_within(&Frame, Options.gap, Options.max_move, Options.flags, Within, Count, Ranks,
                                          ShownAgain, WorkAt(&V), WithinNeed) == 1,
                  "call %zu: pw_marker_spread_within refused what the steady layout took", Call);
            free(V.Block);
            CHECK(SameShown(Within, Out, Count),
                  "call %zu: every track new, the shown set is not pw_marker_spread_within's", Call);
            for (size_t i = 0; Options.pull == 0 && i < Count; ++i)
                CHECK(SameMarker(&Within[i], &Out[i]) && ShownAgain[i] == ShownAs[i],
                      "call %zu: every track new and pull 0, marker %zu is not pw_marker_spread_within's", Call, i);
            for (size_t i = 0; Placed && i < Count; ++i)
                if (!isnan(C.After[i]))
                    CHECK(Apart(B, C.After[i], PlaceOf(B, Within[i].x, Within[i].y)) <=
                              1e-3 + 2 * PlaceRounding(B, Out[i].x, Out[i].y),
                          "call %zu: every track new, marker %zu is not where pw_marker_spread_within puts it", Call,
                          i);
        }

        /* A still view: the first call's shown set and places. After motion stops: moves that only shrink. */
        if (Still && !HaveFirst) {
            memcpy(First, Out, MarkerBytes);
            memcpy(FirstAfter, C.After, sizeof(double) * Count);
            HaveFirst = 1, FirstPlaced = Placed;
        } else if (Still) {
            CHECK(SameShown(First, Out, Count), "call %zu of a still view: the shown set changed", Call);
            for (size_t i = 0; Placed && FirstPlaced && i < Count; ++i)
                if (!isnan(C.After[i]))
                    CHECK(Apart(B, C.After[i], FirstAfter[i]) <= 1e-3 + 2 * PlaceRounding(B, Out[i].x, Out[i].y),
                          "call %zu of a still view: marker %zu moved %.9g", Call, i,
                          Apart(B, C.After[i], FirstAfter[i]));
        }
        /* The moves are the layout's, unwrapped; seen as points, they are known only while no call can move a
         * marker half a lap (each moves at most 2 max_move: from its pull's offset to its place's bound). */
        if (Settling && Call >= StopsAt && Placed && Modelled && SameShown(Previous, Out, Count) &&
            4 * (double)Options.max_move < B->Length) {
            const double Now = Moves(B, LastAfter, C.After, Count);
            CHECK(Call == StopsAt || Now <= LastMoves + 1e-3,
                  "call %zu, after motion stopped: the markers moved %.9g, more than %.9g the call before", Call, Now,
                  LastMoves);
            LastMoves = Now;
        } else {
            LastMoves = Call >= StopsAt ? INFINITY : LastMoves;
        }
        /* Once nothing moves, no marker shown in the call before is hidden: each drawn one still has its layout. */
        if ((Still || Settling) && Call >= StopsAt && LastShown != SIZE_MAX && LastShown + 1 >= StopsAt)
            for (size_t i = 0; i < Count; ++i)
                CHECK(!OnTheBorder(&Markers[i]) || Previous[i].state == PW_MARKER_HIDDEN ||
                          Out[i].state != PW_MARKER_HIDDEN,
                      "call %zu: marker %zu, shown in the call before, is hidden though nothing moved", Call, i);
        LastShown = Call;
        Modelled = Placed;
        if (Placed)
            memcpy(LastAfter, C.After, sizeof(double) * Count);
        memcpy(Previous, Out, MarkerBytes);

        /* The tracks as the header keeps them. */
        for (size_t i = 0; i < Count; ++i) {
            Target* T = &Targets[i];
            const pw_marker* M = &Markers[i];
            const int Screen = M->state == PW_MARKER_ON_SCREEN && isfinite(M->x) && isfinite(M->y);
            const int Border = M->state == PW_MARKER_OFF_SCREEN || M->state == PW_MARKER_BEHIND;
            if (!Screen && !Border && M->state != PW_MARKER_NONE) {
                T->Known = 0; /* HIDDEN given, or on screen at no point: the header leaves its track to the library */
                continue;
            }
            /* Seen, as NONE or at a point that is not finite too; drawn if on screen or shown. */
            const int Drawn = Screen || (OnTheBorder(M) && Out[i].state != PW_MARKER_HIDDEN);
            if (T->New)
                T->Time = 0;
            else
                T->Time = Drawn != T->Drawn ? 0 : fminf(T->Time + Dt, FLT_MAX);
            T->New = 0, T->Drawn = Drawn, T->Obstacle = Obstacle[i];
        }
    }
    free(Markers), free(Out), free(Again), free(First), free(Within), free(Previous), free(Tracks), free(TracksAgain);
    free(TracksBefore), free(ShownAs), free(ShownAgain), free(Priority), free(Targets), free(Obstacle), free(Was);
    free(Places), free(FirstAfter), free(LastAfter), free(Room), free(Order);
    return 0;
}
