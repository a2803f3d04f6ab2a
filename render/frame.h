// One frame of the scene and the projection that follows the window's size;
// installed by main as GLUT's display, idle and reshape callbacks.
#pragma once

// Clears, draws the target cube from the camera, draws the marker and swaps.
void RenderFrame();

// Viewport over the whole window and a 60-degree vertical perspective.
void ResizeView(int width, int height);
