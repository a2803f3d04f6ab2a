/* A steady layout of border markers: the bounded spread (within.c) from
 * frame to frame, each target's last call remembered in its track, so that
 * what was drawn stays drawn while it has room, what was hidden waits before
 * it comes back, and the shown markers keep to where they were drawn. The
 * tracks are the only state, and plain IEEE arithmetic in a fixed order
 * keeps every build's bits the same. */
#include "arithmetic.h"

#include "pathwick/marker.h"

#include "border.h"
#include "common.h"
#include "spread.h"

#include <float.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

/* What a track holds, in its 16 bytes. */
typedef struct track_fields {
    float offset;  /* where it was drawn from its own place, if drawn on the border */
    float time;    /* seconds since it was first seen or last turned between drawn and not */
    uint32_t bits; /* SEEN, DRAWN, ON_BORDER, OBSTACLE */
    uint32_t unused;
} track_fields;
typedef char track_fields_fit[sizeof(track_fields) == sizeof(pw_marker_track) ? 1 : -1];

enum { SEEN = 1, DRAWN = 2, ON_BORDER = 4, OBSTACLE = 8 };

pw_marker_steady pw_marker_steady_defaults(float gap)
{
    pw_marker_steady s;
    s.gap = gap;
    s.max_move = 1.5f * gap;
    s.hold = 0.5f;
    s.margin = gap / 4;
    s.pull = 4;
    s.flags = PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN;
    return s;
}

/* The bounded spread's work, then a steady_marker a marker from an 8-byte
 * boundary. */
size_t pw_marker_spread_steady_work_size(size_t count)
{
    const size_t within = pw_marker_spread_within_work_size(count);
    if (within == SIZE_MAX || count > (SIZE_MAX - within - 8) / sizeof(steady_marker))
        return SIZE_MAX;
    return within + 8 + count * sizeof(steady_marker);
}

static float finite_or_zero(float value) { return isfinite(value) ? value : 0.0f; }

static int usable_number(float value) { return value >= 0 && isfinite(value); }

/* A target's part in this call, from its track: its tier, whether it needs
 * the margin or is pulled, and its time with dt added (0 for a new one). */
static void read_track(const pw_marker_track* track, const pw_marker_steady* options, float dt, steady_marker* s)
{
    track_fields f;
    memcpy(&f, track, sizeof f);
    const int seen = (f.bits & SEEN) != 0, drawn = seen && (f.bits & DRAWN);
    float time = 0;
    if (seen) {
        time = finite_or_zero(f.time) + dt;
        time = time > FLT_MAX ? FLT_MAX : time;
    }
    memset(s, 0, sizeof *s);
    s->tier = drawn ? 0 : !seen || time >= options->hold ? 1 : 2;
    s->margin = seen && s->tier == 1 && options->margin > 0;
    s->pulled = drawn && (f.bits & ON_BORDER);
    s->pull_offset = s->pulled ? finite_or_zero(f.offset) : 0;
    s->sticky = seen && (f.bits & OBSTACLE);
    s->time = time;
}

/* The track after this call: what it drew, and the time reset where that
 * turned or the target is new. */
static void write_track(pw_marker_track* track, const pw_marker* m, const steady_marker* s)
{
    track_fields f;
    memcpy(&f, track, sizeof f);
    const int was_drawn = (f.bits & SEEN) && (f.bits & DRAWN), seen = (f.bits & SEEN) != 0;
    const int on_border = pw_on_border(m), drawn = on_border || m->state == PW_MARKER_ON_SCREEN;
    track_fields out;
    out.offset = on_border ? s->offset : 0;
    out.time = !seen || drawn != was_drawn ? 0 : s->time;
    out.bits = SEEN | (drawn ? DRAWN : 0) | (on_border ? ON_BORDER : 0) | (s->obstacle ? OBSTACLE : 0);
    out.unused = 0;
    memcpy(track, &out, sizeof out);
}

int pw_marker_spread_steady(const pw_marker_frame* frame, const pw_marker_steady* options, float dt, pw_marker* markers,
                            size_t count, const float* priority, pw_marker_track* track, size_t* shown_as, void* work,
                            size_t work_size)
{
    const size_t need = pw_marker_spread_steady_work_size(count);
    if (!options || !usable_number(options->hold) || !usable_number(options->margin) || !usable_number(options->pull) ||
        !usable_number(dt) || (!track && count > 0) ||
        !pw_spread_usable(frame, options->gap, markers, count, work, work_size, need) || !(options->max_move >= 0) ||
        (options->flags & ~PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN))
        return 0;
    const size_t within = pw_marker_spread_within_work_size(count);
    unsigned char* rest = (unsigned char*)work + within;
    steady_marker* marker = (steady_marker*)pw_align8(rest);
    for (size_t i = 0; i < count; ++i)
        read_track(&track[i], options, dt, &marker[i]);
    const steady_context context = {marker, (double)options->margin, (double)options->pull};
    pw_spread_bounded(frame, options->gap, options->max_move, options->flags, markers, count, priority, shown_as, work,
                      within, &context);
    for (size_t i = 0; i < count; ++i)
        write_track(&track[i], &markers[i], &marker[i]);
    return 1;
}
