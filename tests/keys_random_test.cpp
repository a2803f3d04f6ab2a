// A million seeded random key presses over every byte but Escape, checked
// press by press against a model of the camera written here.
#include "app/scene_state.h"
#include "viewer/keys.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// The defaults must equal the camera globals the test sets before its first press, since the two
// are compared exactly from then on.
struct Model {
    float X = 0, Y = 0, Z = 60, Pitch = 0, Yaw = 0;
};

// The comparisons are strict, so exactly 360 or -360 stays as it is: 360 + 1 folds to 1, and -360
// - 1 to -1.
float Folded(float Angle, float Step)
{
    const float Next = Angle + Step;
    return Next > 360 ? Next - 360 : Next < -360 ? Next + 360 : Next;
}

void Apply(Model& M, unsigned char Key)
{
    // Each narrowing to float matters: the test compares with ==, so one rounding fewer here could
    // differ from the camera in the last bit.
    const double PiF = static_cast<double>(3.1415927F);
    const float Yaw = static_cast<float>(M.Yaw / 180.0 * PiF), Pitch = static_cast<float>(M.Pitch / 180.0 * PiF);
    const float Sy = static_cast<float>(std::sin(double(Yaw))), Cy = static_cast<float>(std::cos(double(Yaw)));
    const float Sp = static_cast<float>(std::sin(double(Pitch)));
    if (Key == 'q')
        M.Pitch = Folded(M.Pitch, 1);
    if (Key == 'z')
        M.Pitch = Folded(M.Pitch, -1);
    if (Key == 'd')
        M.Yaw = Folded(M.Yaw, 1);
    if (Key == 'a')
        M.Yaw = Folded(M.Yaw, -1);
    // At yaw 0 and pitch 0 the sines are 0 and the cosine 1, so a first 'w' takes Z from 60 to 59
    // and leaves X and Y alone.
    if (Key == 'w')
        M.X += Sy, M.Z -= Cy, M.Y -= Sp;
    if (Key == 's')
        M.X -= Sy, M.Z += Cy, M.Y += Sp;
}

TEST(KeysRandom, AMillionPressesMatchTheModel)
{
    CameraX = 0, CameraY = 0, CameraZ = 60, CameraPitch = 0, CameraYaw = 0;
    Model M;
    std::mt19937 Random(20261222);
    // Half the presses are camera keys, so the angles wander far and fold often.
    const char Camera[] = "qzwsda";
    // CameraKey stops at 5 to leave out the string's terminating null.
    std::uniform_int_distribution<int> AnyByte(0, 255), CameraKey(0, 5), Coin(0, 1);
    constexpr long Presses = 1000000;
    long Mismatches = 0, Ignored = 0;
    for (long i = 0; i < Presses; ++i) {
        unsigned char Key = static_cast<unsigned char>(Coin(Random) ? Camera[CameraKey(Random)] : AnyByte(Random));
        // The model ignores 'x', so the press still counts but must change nothing.
        if (Key == 0x1B)
            Key = 'x';
        const float X = CameraX, Y = CameraY, Z = CameraZ, P = CameraPitch, W = CameraYaw;
        HandleKey(Key, 0, 0);
        Apply(M, Key);
        const bool Same = X == CameraX && Y == CameraY && Z == CameraZ && P == CameraPitch && W == CameraYaw;
        Ignored += Same;
        // A unit step, give or take the rounding of the sum to a float.
        auto Stepped = [](float Before, float After) {
            return std::fabs(double(After) - Before) <= 1 + std::fabs(double(Before)) * FLT_EPSILON;
        };
        const bool Bounded = std::fabs(CameraPitch) <= 360 && std::fabs(CameraYaw) <= 360 && Stepped(X, CameraX) &&
            Stepped(Y, CameraY) && Stepped(Z, CameraZ);
        // The model is never reset to the camera, so one divergence can fail later presses too.
        const bool Matches =
            M.X == CameraX && M.Y == CameraY && M.Z == CameraZ && M.Pitch == CameraPitch && M.Yaw == CameraYaw;
        // The increment runs only on a failed press: all are counted, the first five reported.
        if ((!Bounded || !Matches) && Mismatches++ < 5)
            ADD_FAILURE() << "press " << i << " key " << int(Key) << ": camera (" << CameraX << ", " << CameraY << ", "
                          << CameraZ << ", " << CameraPitch << ", " << CameraYaw << ")";
    }
    std::printf("presses checked: %ld, of which changed nothing: %ld\n", Presses, Ignored);
    EXPECT_EQ(Mismatches, 0);
}

} // namespace
