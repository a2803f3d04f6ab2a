// HandleKey's effect on the scene state, key by key, from known states.
#include "scene/keys.h"
#include "scene/scene_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Sets the global camera to a known state, sends bytes through HandleKey and compares the globals
// afterwards. Camera is a snapshot of those five globals, written by SetCamera and read back by
// Current. The tests share this global state, so the Keys fixture resets it before each one, and
// loops over several cases set it again for each case.
struct Camera {
    float X, Y, Z, Pitch, Yaw;
};

Camera Current() { return {CameraX, CameraY, CameraZ, CameraPitch, CameraYaw}; }

void SetCamera(const Camera& C)
{
    CameraX = C.X;
    CameraY = C.Y;
    CameraZ = C.Z;
    CameraPitch = C.Pitch;
    CameraYaw = C.Yaw;
}

void Press(unsigned char Key, int Times = 1)
{
    for (int i = 0; i < Times; ++i)
        HandleKey(Key, 0, 0);
}

// Positions get a tolerance because they come from rounded sines and cosines. Angles move in whole
// degrees, which a float holds exactly at this size, so they must match exactly.
void ExpectCamera(const Camera& Expected, float Tolerance, const std::string& What)
{
    EXPECT_NEAR(CameraX, Expected.X, Tolerance) << What;
    EXPECT_NEAR(CameraY, Expected.Y, Tolerance) << What;
    EXPECT_NEAR(CameraZ, Expected.Z, Tolerance) << What;
    EXPECT_EQ(CameraPitch, Expected.Pitch) << What;
    EXPECT_EQ(CameraYaw, Expected.Yaw) << What;
}

const Camera Initial = {0, 0, 60, 0, 0};

class Keys : public ::testing::Test {
protected:
    void SetUp() override { SetCamera(Initial); }
};

struct KeyCase {
    Camera From;
    unsigned char Key;
    Camera To;
};

TEST_F(Keys, EachKeyFromAKnownState)
{
    const float HalfRoot3 = 0.8660254F;
    // With w, x grows by sin(yaw), z falls by cos(yaw) and y falls by sin(pitch); s does the
    // reverse. From (2, 3, 4) at pitch 30 and yaw 60, s therefore gives x 2 - 0.866, y 3 + 0.5 and
    // z 4 + 0.5.
    const KeyCase Cases[] = {
        {Initial, 'q', {0, 0, 60, 1, 0}},
        {Initial, 'z', {0, 0, 60, -1, 0}},
        {Initial, 'd', {0, 0, 60, 0, 1}},
        {Initial, 'a', {0, 0, 60, 0, -1}},
        {Initial, 'w', {0, 0, 59, 0, 0}},
        {Initial, 's', {0, 0, 61, 0, 0}},
        {{0, 0, 59, 0, 0}, 's', Initial},
        {{0, 0, 60, 0, 90}, 'w', {1, 0, 60, 0, 90}},
        {{0, 0, 60, 0, -90}, 's', {1, 0, 60, 0, -90}},
        {{0, 0, 60, 0, 180}, 'w', {0, 0, 61, 0, 180}},
        // The pitch adds sin(pitch) vertically; the horizontal step stays 1.
        {{0, 0, 60, 30, 0}, 'w', {0, -0.5F, 59, 30, 0}},
        {{0, 0, 60, -60, 0}, 'w', {0, HalfRoot3, 59, -60, 0}},
        {{2, 3, 4, 30, 60}, 's', {2 - HalfRoot3, 3.5F, 4.5F, 30, 60}},
        // Fold-back is strict: 360 stays, the step past it folds to 1.
        {{0, 0, 60, 359, 0}, 'q', {0, 0, 60, 360, 0}},
        {{0, 0, 60, 360, 0}, 'q', {0, 0, 60, 1, 0}},
        {{0, 0, 60, -359, 0}, 'z', {0, 0, 60, -360, 0}},
        {{0, 0, 60, -360, 0}, 'z', {0, 0, 60, -1, 0}},
        {{0, 0, 60, 0, 360}, 'd', {0, 0, 60, 0, 1}},
        {{0, 0, 60, 0, -360}, 'a', {0, 0, 60, 0, -1}},
        {{0, 0, 60, 360, 0}, 'z', {0, 0, 60, 359, 0}},
        {{0, 0, 60, 0, -360}, 'd', {0, 0, 60, 0, -359}},
    };
    for (const KeyCase& Case : Cases) {
        SetCamera(Case.From);
        Press(Case.Key);
        ExpectCamera(Case.To, 1e-6F, std::string("key ") + static_cast<char>(Case.Key));
    }
}

TEST_F(Keys, NinetyTurnsRightThenAStepMovesAlongX)
{
    Press('d', 90);
    EXPECT_EQ(CameraYaw, 90);
    Press('w');
    ExpectCamera({1, 0, 60, 0, 90}, 1e-6F, "90 d then w");
}

TEST_F(Keys, FullTurnsFoldBack)
{
    const unsigned char Turns[] = {'q', 'z', 'd', 'a'};
    for (unsigned char Key : Turns) {
        SetCamera(Initial);
        // From 0, 360 presses land on the limit itself, which stays; the next press goes to 1 or
        // -1, not to 0 or 361.
        Press(Key, 360);
        const float Angle = Key == 'q' || Key == 'z' ? CameraPitch : CameraYaw;
        const float Sign = Key == 'q' || Key == 'd' ? 1 : -1;
        EXPECT_EQ(Angle, Sign * 360) << Key;
        Press(Key);
        EXPECT_EQ(Key == 'q' || Key == 'z' ? CameraPitch : CameraYaw, Sign * 1) << Key;
    }
}

TEST_F(Keys, EveryOtherByteChangesNothing)
{
    // No field is zero or at a folding limit, so a reset or a stray step would show.
    const Camera Start = {1.5F, -2.25F, 30, 45, -120};
    const char* Bound = "qzwsda\x1b";
    for (int Byte = 0; Byte < 256; ++Byte) {
        // strchr also finds the terminating zero, so without the first test byte 0 would be
        // skipped unchecked. Escape is left out because it ends the process.
        if (Byte != 0 && std::strchr(Bound, Byte))
            continue;
        SetCamera(Start);
        // Nonzero second and third arguments check that they do not move the camera either.
        HandleKey(static_cast<unsigned char>(Byte), 17, 42);
        const Camera After = Current();
        EXPECT_TRUE(After.X == Start.X && After.Y == Start.Y && After.Z == Start.Z && After.Pitch == Start.Pitch &&
                    After.Yaw == Start.Yaw)
            << "byte " << Byte;
    }
}

// EXPECT_EXIT runs the call in a child process, so the exit does not end the test run.
TEST(KeysDeathTest, EscapeExitsWithStatusZero) { EXPECT_EXIT(HandleKey(0x1B, 0, 0), ::testing::ExitedWithCode(0), ""); }

} // namespace
