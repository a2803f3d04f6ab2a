// Initial values of the scene state: they are static data, in place before main.
#include "scene/scene_state.h"

float CameraX = 0;
float CameraY = 0;
float CameraZ = 60;
float CameraPitch = 0;
float CameraYaw = 0;

const float TargetWorldPosition[3] = {-1, 4, 2};
