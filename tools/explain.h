// The marker's construction drawn over a picture of the viewer's window: the
// inner square it lives on, the ray towards the target, the marker ringed,
// and a caption. Computed by the viewer's own frame and marker code.
#pragma once

#include "xdriver/image.h"

#include <string>

// The model-view matrix that RenderFrame leaves for the current scene state,
// from a frame drawn in a window of our own on `Display`; false if no GL
// window could be made there.
bool CameraModelView(const std::string& Display, float ModelView[16]);

// `Picture` with the construction for `ModelView` drawn over it; the overlay
// is stretched over the picture as the viewer stretches it over its window.
Image ExplainPicture(const Image& Picture, const float ModelView[16]);
