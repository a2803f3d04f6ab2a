// The target marker overlay, drawn by RenderFrame after the scene.
#pragma once

// Draws a 10-pixel point on the border of the overlay in the target's direction
// as seen through the current model-view matrix. Leaves both matrices and the
// matrix mode (model-view) as it found them.
void DrawTargetMarker();
