// A million seeded random key presses over every byte but Escape, checked
// press by press against the test's own model of the camera.
#include "scene/keys.h"
#include "scene/scene_state.h"
#include "tests/oracle.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

TEST(KeysRandom, AMillionPressesMatchTheModel)
{
    CameraX = 0, CameraY = 0, CameraZ = 60, CameraPitch = 0, CameraYaw = 0;
    oracle::Camera M;
    std::mt19937 Random(20261222);
    // Half the presses are camera keys, so the angles wander far and fold often.
    const char Camera[] = "qzwsda";
    std::uniform_int_distribution<int> AnyByte(0, 255), CameraKey(0, 5), Coin(0, 1);
    constexpr long Presses = 1000000;
    long Mismatches = 0, Ignored = 0;
    for (long i = 0; i < Presses; ++i) {
        unsigned char Key = static_cast<unsigned char>(Coin(Random) ? Camera[CameraKey(Random)] : AnyByte(Random));
        if (Key == 0x1B)
            Key = 'x';
        const float X = CameraX, Y = CameraY, Z = CameraZ, P = CameraPitch, W = CameraYaw;
        HandleKey(Key, 0, 0);
        oracle::Press(M, static_cast<char>(Key));
        const bool Same = X == CameraX && Y == CameraY && Z == CameraZ && P == CameraPitch && W == CameraYaw;
        Ignored += Same;
        // A unit step, give or take the rounding of the sum to a float.
        auto Stepped = [](float Before, float After) {
            return std::fabs(double(After) - Before) <= 1 + std::fabs(double(Before)) * FLT_EPSILON;
        };
        const bool Bounded = std::fabs(CameraPitch) <= 360 && std::fabs(CameraYaw) <= 360 && Stepped(X, CameraX) &&
            Stepped(Y, CameraY) && Stepped(Z, CameraZ);
        const bool Matches =
            M.X == CameraX && M.Y == CameraY && M.Z == CameraZ && M.Pitch == CameraPitch && M.Yaw == CameraYaw;
        if ((!Bounded || !Matches) && Mismatches++ < 5)
            ADD_FAILURE() << "press " << i << " key " << int(Key) << ": camera (" << CameraX << ", " << CameraY << ", "
                          << CameraZ << ", " << CameraPitch << ", " << CameraYaw << ")";
    }
    std::printf("presses checked: %ld, of which changed nothing: %ld\n", Presses, Ignored);
    EXPECT_EQ(Mismatches, 0);
}

} // namespace
