// Keyboard camera control, installed by main as GLUT's keyboard callback.
#pragma once

// q/z pitch, d/a yaw (one degree a press), w/s step forward/back, Escape
// exits with status 0; every other key is ignored. The mouse position is unused.
void HandleKey(unsigned char key, int x, int y);
