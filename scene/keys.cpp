// Keyboard camera control: a table from key to action on the scene state.
#include "scene/keys.h"

#include "scene/scene_state.h"

#include <cmath>
#include <cstdlib>

namespace {

// The float nearest pi: the angles are single precision throughout.
constexpr float Pi = 3.1415927F;

// One degree per press, folded back by 360 only once strictly past +-360.
float Turned(float Angle, float By)
{
    Angle += By;
    if (Angle > 360)
        Angle -= 360;
    else if (Angle < -360)
        Angle += 360;
    return Angle;
}

float Radians(float Degrees)
{
    return static_cast<float>(static_cast<double>(Degrees) / 180 * static_cast<double>(Pi));
}
float Sin(float Angle) { return static_cast<float>(std::sin(static_cast<double>(Angle))); }
float Cos(float Angle) { return static_cast<float>(std::cos(static_cast<double>(Angle))); }

// A unit step horizontally along the yaw, plus sin(pitch) vertically on top.
void Step(float Direction)
{
    const float Yaw = Radians(CameraYaw);
    const float Pitch = Radians(CameraPitch);
    CameraX += Direction * Sin(Yaw);
    CameraZ -= Direction * Cos(Yaw);
    CameraY -= Direction * Sin(Pitch);
}

void PitchUp() { CameraPitch = Turned(CameraPitch, 1); }
void PitchDown() { CameraPitch = Turned(CameraPitch, -1); }
void YawRight() { CameraYaw = Turned(CameraYaw, 1); }
void YawLeft() { CameraYaw = Turned(CameraYaw, -1); }
void StepForward() { Step(1); }
void StepBack() { Step(-1); }
void Quit() { std::exit(0); }

struct KeyAction {
    unsigned char Key;
    void (*Action)();
};

const KeyAction KeyTable[] = {
    {'q', PitchUp},  {'z', PitchDown}, {'w', StepForward}, {'s', StepBack},
    {'d', YawRight}, {'a', YawLeft},   {0x1B, Quit},
};

} // namespace

void HandleKey(unsigned char key, int /*x*/, int /*y*/)
{
    for (const KeyAction& Entry : KeyTable)
        if (Entry.Key == key) {
            Entry.Action();
            return;
        }
}
