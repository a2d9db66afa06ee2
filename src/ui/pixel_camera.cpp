/*
 * Fits whole square panels into the screen with integer arithmetic and hands the resulting width
 * to the pixel-perfect camera once, at start. The point conversion is separate and reads the
 * camera's viewport on each call.
 */
#include "ui/pixel_camera.h"

namespace qm {

int PixelCamera::ReferenceWidth(int screenWidth, int screenHeight, int refResolutionY,
                                int verticalPanelCount, int pixelRatio) {
  // Zero divisors are outside what the scene data may hold; keep the arithmetic defined.
  if (refResolutionY <= 0 || verticalPanelCount <= 0 || pixelRatio <= 0) return 0;
  // For a 2000 by 1080 screen, reference height 180, 9 panels and ratio 6: scale 6, panel edge
  // 120, 16 columns, 1920 pixels, width 320. A screen lower than the reference height gives scale
  // 0 and so returns 0.
  const int scale = screenHeight / refResolutionY;
  const int panelEdge = (refResolutionY * scale) / verticalPanelCount;
  if (panelEdge <= 0) return 0;
  const int columns = screenWidth / panelEdge;
  return (columns * panelEdge) / pixelRatio;
}

void PixelCamera::onStart() {
  pixelCam = object().GetComponent<PixelPerfectCamera>();
  cam = object().GetComponent<Camera>();
  if (!pixelCam) {
    Log::Warning("ui", "PixelCamera: no pixel-perfect camera on " + object().name());
    return;
  }
  if (verticalPanelCount <= 0) {
    Log::Warning("ui", "PixelCamera: verticalPanelCount must be positive");
    return;
  }
  const Renderer* renderer = engine().GetService<Renderer>();
  const int screenWidth = renderer ? renderer->screenWidth() : 1920;
  const int screenHeight = renderer ? renderer->screenHeight() : 1080;
  const int ratio = pixelCam->pixelRatio();  // read before the change
  pixelCam->SetRefResolutionX(ReferenceWidth(screenWidth, screenHeight, pixelCam->refResolutionY(),
                                             verticalPanelCount, ratio));
}

Vec2 PixelCamera::CorrectScreenToWorldPoint(Vec2 position) const {
  if (!cam) return position;
  const ViewRect r = cam->rect();
  const ViewRect px = cam->pixelRect();
  // With a viewport 0.96 of the screen wide starting at pixel 40, x = 0 maps to 40 and x = 2000 to
  // 1960.
  const Vec3 screen{position.x * r.width + px.x, position.y * r.height + px.y, 0};
  return cam->ScreenToWorldPoint(screen).xy();
}

}  // namespace qm
