// The process-wide scene state: where the camera stands, how it is turned, and
// where the target cube is. HandleKey writes the camera; the frame reads it.
#pragma once

extern float CameraX; // camera position, world units
extern float CameraY;
extern float CameraZ;
extern float CameraPitch; // degrees about x, kept within -360..360
extern float CameraYaw;   // degrees about y, kept within -360..360

// Centre of the target cube; fixed for the whole run.
extern const float TargetWorldPosition[3];
