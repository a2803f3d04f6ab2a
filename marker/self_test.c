/* The library's known-answer check: its outputs on hard cases, digested and
 * compared with the reference build's. */
#include "arithmetic.h"

#include "pathwick/marker.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

/* The digest of every output bit of the cases below, from the reference
 * build; every correct build of these sources gives it. */
#define SELF_TEST_DIGEST UINT64_C(0x4e54e86a14862c06)

#define SELF_TEST_MARKERS 16

/* FNV-1a over a 32-bit value's bytes, low first, so that the digest does not
 * depend on the byte order. */
static uint64_t digest_word(uint64_t digest, uint32_t word)
{
    for (int i = 0; i < 4; ++i) {
        digest ^= (word >> (8 * i)) & 0xffu;
        digest *= UINT64_C(0x100000001b3);
    }
    return digest;
}

static uint64_t digest_float(uint64_t digest, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return digest_word(digest, bits);
}

static uint64_t digest_marker(uint64_t digest, const pw_marker* m)
{
    digest = digest_word(digest, (uint32_t)m->state);
    digest = digest_float(digest, m->x);
    digest = digest_float(digest, m->y);
    digest = digest_float(digest, m->angle);
    return digest_float(digest, m->distance);
}

/* A small generator of test values, the same on every platform. */
static uint32_t next_random(uint64_t* state)
{
    *state = *state * UINT64_C(6364136223846793005) + UINT64_C(1442695040888963407);
    return (uint32_t)(*state >> 32);
}

/* A float of either sign with 24 random bits and a binary exponent from
 * -span to span: directions from tiny to huge, near any angle. */
static float random_coordinate(uint64_t* state, int span)
{
    const uint32_t r = next_random(state);
    float value = (float)(r >> 8) / 16777216.0f + 1.0f;
    int exponent = (int)(next_random(state) % (uint32_t)(2 * span + 1)) - span;
    for (; exponent > 0; --exponent)
        value *= 2.0f;
    for (; exponent < 0; ++exponent)
        value *= 0.5f;
    return (r & 1u) ? -value : value;
}

/* Two layouts whose spreads a build that reassociates sums (clang's
 * -funsafe-math-optimizations) rounds otherwise: each is its frame (six
 * floats and the shape), the gap, the count, whether priorities follow, five
 * words a marker (state, x, y, angle, distance) and the priorities, as bits. */
static const uint32_t layout_a[] = {0x44ba8c66, 0x4409c7e0, 0x40b477b1, 0x430b2b13, 0x429a5dee, 0x00000000, 0x00000000,
                                    0x440b14fb, 0x00000005, 0x00000001, 0x00000000, 0x00000000, 0x00000000, 0x00000000,
                                    0x00000000, 0x00000002, 0x4413b7be, 0x4409c7e0, 0x40063016, 0x430ad2a7, 0x00000003,
                                    0x44319aff, 0x4409c7e0, 0x3fc90fdb, 0x42d1a142, 0x00000003, 0x44319aff, 0x4409c7e0,
                                    0x3fc90fdb, 0x42ef2807, 0x00000004, 0x444b85e4, 0x42ea8e9b, 0x3f800000, 0x40e00000,
                                    0x410eea18, 0xc1067691, 0x80000000, 0x00000000, 0x7fc00000};
static const uint32_t layout_b[] = {
    0x44ef6000, 0x4411474a, 0x429b936d, 0x428cb326, 0x00000000, 0x00000000, 0x00000000, 0x444907c7, 0x00000010,
    0x00000001, 0x00000002, 0x429b936d, 0x4411474a, 0x4037b520, 0x446f05c3, 0x00000004, 0x44b133ee, 0x422a75e3,
    0x3f800000, 0x40e00000, 0x00000002, 0x44ef6000, 0x438e841b, 0xbd355bea, 0x42dd1051, 0x00000004, 0x431cdec5,
    0x43fe6403, 0x3f800000, 0x40e00000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000002,
    0x4499b2f2, 0x4411474a, 0x3f54ad76, 0x43078468, 0x00000002, 0x4475b7fc, 0x4411474a, 0x3fcfd4e3, 0x42cdf28c,
    0x00000002, 0x44744d06, 0x428cb326, 0xbfd2a990, 0x42d010d4, 0x00000001, 0x44adccd2, 0x44088b37, 0xc029e026,
    0x42c78259, 0x00000002, 0x4499b2f2, 0x4411474a, 0x3f54ad76, 0x43078468, 0x00000003, 0x44744e30, 0x428cb326,
    0xbfd2a73e, 0x4307ac21, 0x00000003, 0x44744d92, 0x428cb326, 0xbfd2a878, 0x42c9978a, 0x00000002, 0x446b3f54,
    0x4411474a, 0x3fe4684e, 0x42ccf1e2, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000000, 0x00000003,
    0x44210ec6, 0x4411474a, 0x4020e818, 0x42e748c8, 0x00000002, 0x44ef6000, 0x428cb326, 0xbe8ad5d8, 0x446e6eff,
    0x40e2c397, 0x3f800000, 0x80000000, 0x00000000, 0xc1070746, 0x3f8e5174, 0xc0aacc82, 0x00000000, 0x409123c7,
    0xc0b7bd55, 0x00000000, 0x00000000, 0xbf870437, 0xc0a55d1a, 0x80000000, 0x40be21d7};

static float float_of(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

/* Digests a layout's markers and their representatives after a call; 0 if
 * the call refused. */
static uint64_t digest_layout(uint64_t digest, int done, const pw_marker* markers, const size_t* shown_as, size_t count)
{
    if (!done)
        return 0;
    for (size_t i = 0; i < count; ++i) {
        digest = digest_marker(digest, &markers[i]);
        digest = digest_word(digest, (uint32_t)shown_as[i]);
    }
    return digest;
}

/* One stored layout spread, spread within no bound but clear of the markers
 * on screen and within 10 px, and laid out steadily over three calls (as it
 * comes, then each marker where the next one was, twice), its tracks
 * digested too; 0 if a call refused. */
static uint64_t digest_stored_layout(uint64_t digest, const uint32_t* words, void* work, size_t work_size)
{
    pw_marker_frame frame = {float_of(words[0]), float_of(words[1]), float_of(words[2]), float_of(words[3]),
                             float_of(words[4]), float_of(words[5]), PW_MARKER_RECTANGLE};
    const float gap = float_of(words[7]);
    const size_t count = words[8];
    pw_marker stored[SELF_TEST_MARKERS], markers[SELF_TEST_MARKERS];
    float priority[SELF_TEST_MARKERS];
    size_t shown_as[SELF_TEST_MARKERS];
    pw_marker_track track[SELF_TEST_MARKERS];
    static const float dt[3] = {0, 0.25f, 0.3f};

    if (count > SELF_TEST_MARKERS)
        return 0;
    frame.shape = words[6] ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t* m = &words[10 + 5 * i];
        stored[i].state = (pw_marker_state)m[0];
        stored[i].x = float_of(m[1]), stored[i].y = float_of(m[2]);
        stored[i].angle = float_of(m[3]), stored[i].distance = float_of(m[4]);
        priority[i] = words[9] ? float_of(words[10 + 5 * count + i]) : 0.0f;
    }
    const float* priorities = words[9] ? priority : NULL;

    memcpy(markers, stored, sizeof markers);
    digest = digest_layout(digest, pw_marker_spread(&frame, gap, markers, count, priorities, shown_as, work, work_size),
                           markers, shown_as, count);
    for (int bounded = 0; bounded < 2; ++bounded) {
        memcpy(markers, stored, sizeof markers);
        const int done = pw_marker_spread_within(&frame, gap, bounded ? 10.0f : INFINITY,
                                                 bounded ? 0u : PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN, markers, count,
                                                 priorities, shown_as, work, work_size);
        digest = digest_layout(digest, done, markers, shown_as, count);
    }
    const pw_marker_steady options = pw_marker_steady_defaults(gap);
    memset(track, 0, sizeof track);
    for (int call = 0; call < 3; ++call) {
        for (size_t i = 0; i < count; ++i)
            markers[i] = stored[call > 0 ? (i + 1) % count : i];
        const int done = pw_marker_spread_steady(&frame, &options, dt[call], markers, count, priorities, track,
                                                 shown_as, work, work_size);
        digest = digest_layout(digest, done, markers, shown_as, count);
        /* A track holds four 4-byte fields: read as such, they do not depend
         * on the byte order. */
        for (size_t i = 0; i < count; ++i)
            for (size_t f = 0; f < 4; ++f) {
                uint32_t field;
                memcpy(&field, track[i].internal + 4 * f, sizeof field);
                digest = digest_word(digest, field);
            }
    }
    return digest;
}

/* The digest of every case's output; 0 if a call refused its input. */
static uint64_t self_test_digest(void)
{
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    /* Perspective: a 60-degree vertical field, 16:9, near 0.1, far 1000. */
    static const float perspective[16] = {0.974278579f, 0, 0, 0,         0, 1.732050808f, 0, 0, 0, 0, -1.0002f,
                                          -1,           0, 0, -0.20002f, 0};
    /* A camera far from the origin (a large world), turned about y and x. */
    static const double far_view[16] = {0.8,  0.36, 0.48, 0, 0,      0.8,   -0.6,   0,
                                        -0.6, 0.48, 0.64, 0, -2.0e6, 5.0e5, -3.0e7, 1};
    pw_marker_frame frame = {1280, 720, 40, 30, 40, 30, PW_MARKER_RECTANGLE};
    pw_marker markers[SELF_TEST_MARKERS];
    size_t shown_as[SELF_TEST_MARKERS];
    pw_marker_track track[SELF_TEST_MARKERS];
    float targets[3 * SELF_TEST_MARKERS], priority[SELF_TEST_MARKERS];
    double perspective_d[16];
    unsigned char work[49152];
    uint64_t digest = UINT64_C(0xcbf29ce484222325), state = 37;

    if (pw_marker_spread_steady_work_size(SELF_TEST_MARKERS) > sizeof work)
        return 0;
    for (int i = 0; i < 16; ++i)
        perspective_d[i] = (double)perspective[i];

    for (int shape = 0; shape < 2; ++shape) {
        frame.shape = shape ? PW_MARKER_ELLIPSE : PW_MARKER_RECTANGLE;
        /* Compass directions at every scale, and the corners exactly. */
        for (int i = 0; i < 64; ++i) {
            float target[3] = {random_coordinate(&state, 40), random_coordinate(&state, 40), 0};
            if (i < 8) {
                const float scale = i < 4 ? 1e-30f : 1e30f;
                target[0] = (i & 1 ? -600.0f : 600.0f) * scale;
                target[1] = (i & 2 ? -330.0f : 330.0f) * scale;
            }
            const pw_marker m = pw_marker_place(identity, NULL, target, &frame);
            digest = digest_marker(digest, &m);
        }
        /* Targets around the far camera, in front of it and behind, in
         * double and as a float batch. */
        for (size_t i = 0; i < SELF_TEST_MARKERS; ++i) {
            double target[3];
            for (size_t c = 0; c < 3; ++c)
                target[c] = (double)random_coordinate(&state, 12);
            /* The camera's world position is -R^T t; the targets sit around it. */
            const double ex = -(far_view[0] * far_view[12] + far_view[1] * far_view[13] + far_view[2] * far_view[14]);
            const double ey = -(far_view[4] * far_view[12] + far_view[5] * far_view[13] + far_view[6] * far_view[14]);
            const double ez = -(far_view[8] * far_view[12] + far_view[9] * far_view[13] + far_view[10] * far_view[14]);
            target[0] += ex, target[1] += ey, target[2] += ez;
            const pw_marker m = pw_marker_place_d(far_view, perspective_d, target, &frame);
            digest = digest_marker(digest, &m);
            for (size_t c = 0; c < 3; ++c)
                targets[3 * i + c] = random_coordinate(&state, 6);
        }
        if (pw_marker_place_many(identity, perspective, targets, SELF_TEST_MARKERS, &frame, markers) !=
            SELF_TEST_MARKERS)
            return 0;
        for (size_t i = 0; i < SELF_TEST_MARKERS; ++i)
            digest = digest_marker(digest, &markers[i]);

        /* A crowd on one side, spread, then spread within a limit, then
         * three calls of the steady layout as the crowd turns. */
        for (int call = 0; call < 5; ++call) {
            for (size_t i = 0; i < SELF_TEST_MARKERS; ++i) {
                targets[3 * i] = 100.0f + (float)i * 3.0f + (float)call;
                targets[3 * i + 1] = (float)(i % 5) * 7.0f - 10.0f - 2.0f * (float)call;
                targets[3 * i + 2] = i % 3 == 0 ? 5.0f : -5.0f;
            }
            pw_marker_place_many(identity, call == 1 ? perspective : NULL, targets, SELF_TEST_MARKERS, &frame, markers);
            int done;
            if (call == 0) {
                done = pw_marker_spread(&frame, 24, markers, SELF_TEST_MARKERS, NULL, shown_as, work, sizeof work);
            } else if (call == 1) {
                done = pw_marker_spread_within(&frame, 24, 40, PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN, markers,
                                               SELF_TEST_MARKERS, NULL, shown_as, work, sizeof work);
                memset(track, 0, sizeof track);
            } else {
                const pw_marker_steady options = pw_marker_steady_defaults(24);
                done = pw_marker_spread_steady(&frame, &options, 0.1f, markers, SELF_TEST_MARKERS, NULL, track,
                                               shown_as, work, sizeof work);
            }
            if (!done)
                return 0;
            for (size_t i = 0; i < SELF_TEST_MARKERS; ++i) {
                digest = digest_marker(digest, &markers[i]);
                digest = digest_word(digest, (uint32_t)shown_as[i]);
            }
        }

        /* Random crowds all round the border, with priorities, each spread,
         * spread within a limit and laid out steadily, at random gaps. */
        for (int round = 0; round < 12; ++round) {
            const float gap = 4.0f + (float)(next_random(&state) % 76u);
            const float max_move = gap * (float)(1u + next_random(&state) % 3u);
            for (size_t i = 0; i < SELF_TEST_MARKERS; ++i) {
                targets[3 * i] = random_coordinate(&state, 3);
                targets[3 * i + 1] = random_coordinate(&state, 3);
                targets[3 * i + 2] = random_coordinate(&state, 2);
                priority[i] = (float)(next_random(&state) % 4u);
            }
            for (int call = 0; call < 3; ++call) {
                pw_marker_place_many(identity, round % 2 ? perspective : NULL, targets, SELF_TEST_MARKERS, &frame,
                                     markers);
                int done;
                if (call == 0) {
                    done = pw_marker_spread(&frame, gap, markers, SELF_TEST_MARKERS, priority, shown_as, work,
                                            sizeof work);
                } else if (call == 1) {
                    done = pw_marker_spread_within(&frame, gap, max_move, PW_MARKER_SPREAD_CLEAR_OF_ON_SCREEN, markers,
                                                   SELF_TEST_MARKERS, priority, shown_as, work, sizeof work);
                } else {
                    const pw_marker_steady options = pw_marker_steady_defaults(gap);
                    memset(track, 0, sizeof track);
                    done = pw_marker_spread_steady(&frame, &options, 0.25f, markers, SELF_TEST_MARKERS, priority, track,
                                                   shown_as, work, sizeof work);
                }
                if (!done)
                    return 0;
                for (size_t i = 0; i < SELF_TEST_MARKERS; ++i) {
                    digest = digest_marker(digest, &markers[i]);
                    digest = digest_word(digest, (uint32_t)shown_as[i]);
                }
            }
        }
    }
    digest = digest_stored_layout(digest, layout_a, work, sizeof work);
    return digest_stored_layout(digest, layout_b, work, sizeof work);
}

int pw_marker_self_test(void) { return self_test_digest() == SELF_TEST_DIGEST; }
