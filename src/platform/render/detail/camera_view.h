// How a camera's view lies on the screen and in the frame this frame.
#pragma once

#include "platform/render/render.h"

namespace qm::detail {

struct CameraView {
  int frameWidth = 0;  // game pixels
  int frameHeight = 0;
  ViewRect viewport;          // screen pixels, origin lower left
  float pixelRatio = 1;       // screen pixels per game pixel
  float pixelsPerUnit = 100;  // game pixels per world unit
  Vec2 worldAtOrigin;         // the world point at the frame's lower-left corner, as drawn
  Vec2 subPixel;    // game pixels (0..1) the true view lies right of and above the drawn one
  Vec2 trueCenter;  // world units
};

CameraView ComputeView(const Camera& camera, int screenWidth, int screenHeight, int fallbackHeight);

}  // namespace qm::detail
