// PixelCamera: on the main camera, beside the pixel-perfect camera. Before its first frame it
// narrows the reference width to a whole number of square panels, and it turns full-screen
// pixel positions into world positions on the (possibly letterboxed) viewport.
#pragma once

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class PixelCamera : public Component {
 public:
  PixelCamera() = default;
  explicit PixelCamera(int verticalPanelCount) : verticalPanelCount(verticalPanelCount) {}

  PixelPerfectCamera* pixelCam = nullptr;
  Camera* cam = nullptr;
  int verticalPanelCount = 9;  // panels stacked vertically; must be positive

  // A position in full-screen pixels squeezed into the camera's viewport, then to world.
  Vec2 CorrectScreenToWorldPoint(Vec2 position) const;

  void onStart() override;

  // The set-up arithmetic on whole numbers (division truncating toward zero), for the screen
  // size and the pixel ratio read before the change; returns the new reference width.
  static int ReferenceWidth(int screenWidth, int screenHeight, int refResolutionY,
                            int verticalPanelCount, int pixelRatio);
};

}  // namespace qm
