/*
 * Turns the main pixel camera's reference size and view rectangle and the screen's safe area into
 * a local position for one corner. Each frame takes a snapshot of the inputs and moves the object
 * only when it differs from the stored one. The position is then worked out afresh from the camera
 * and the input service. Without a pixel camera the object stays where it is.
 */
#include "ui/screen_corner_pin.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render.h"

namespace qm {
namespace {

const PixelPerfectCamera* MainPixelCamera(const Engine& engine) {
  const Camera* cam = Camera::main(engine);
  return cam ? cam->object().GetComponent<PixelPerfectCamera>() : nullptr;
}

}  // namespace

std::optional<ScreenCornerPin::Seen> ScreenCornerPin::Look() const {
  const PixelPerfectCamera* pixelCam = MainPixelCamera(engine());
  if (!pixelCam) return std::nullopt;
  Seen s;
  s.refX = pixelCam->refResolutionX();
  s.refY = pixelCam->refResolutionY();
  if (const Input* input = engine().GetService<Input>()) {
    s.screenW = input->screenWidth();
    s.screenH = input->screenHeight();
    s.safe = input->safeArea();
  }
  return s;
}

std::optional<Vec3> ScreenCornerPin::CornerPosition() const {
  const PixelPerfectCamera* pixelCam = MainPixelCamera(engine());
  if (!pixelCam) return std::nullopt;
  const float halfW = static_cast<float>(pixelCam->refResolutionX()) * 0.5f;
  const float halfH = static_cast<float>(pixelCam->refResolutionY()) * 0.5f;
  // How far the unsafe border reaches into the drawn view, in whole game pixels.
  float left = 0, right = 0, bottom = 0, top = 0;
  if (const Input* input = engine().GetService<Input>()) {
    const ViewRect view = pixelCam->pixelRect();
    const Rect safe = input->safeArea();
    const float ratio = static_cast<float>(std::max(1, pixelCam->pixelRatio()));
    // The border is measured in screen pixels, divided by the screen pixels per game pixel and
    // rounded up, so the corner clears it fully: safe.x 130, view.x 0 and ratio 4 give 32.5, so
    // 33. A safe area reaching beyond the view gives a negative difference, which counts as 0.
    left = std::ceil(std::max(0.0f, safe.x - view.x) / ratio);
    bottom = std::ceil(std::max(0.0f, safe.y - view.y) / ratio);
    right = std::ceil(std::max(0.0f, (view.x + view.width) - (safe.x + safe.width)) / ratio);
    top = std::ceil(std::max(0.0f, (view.y + view.height) - (safe.y + safe.height)) / ratio);
  }
  const bool isLeft = corner == ScreenCorner::TopLeft || corner == ScreenCorner::BottomLeft;
  const bool isTop = corner == ScreenCorner::TopLeft || corner == ScreenCorner::TopRight;
  // The view's middle is the origin: with a reference width of 320 and a left border of 33, the
  // corner is at -160 + 33 = -127 pixels before scaling to world units.
  const float x = isLeft ? (-halfW + left) * kWorldUnitsPerPixel + margin.x
                         : (halfW - right) * kWorldUnitsPerPixel - margin.x;
  const float y = isTop ? (halfH - top) * kWorldUnitsPerPixel - margin.y
                        : (-halfH + bottom) * kWorldUnitsPerPixel + margin.y;
  return Vec3{x, y, transform().localPosition().z};
}

void ScreenCornerPin::Place() {
  if (const auto p = CornerPosition()) transform().SetLocalPosition(*p);
}

void ScreenCornerPin::onStart() {
  if (const auto s = Look()) seen_ = *s;
  Place();
}

void ScreenCornerPin::onFrame() {
  const auto s = Look();
  if (!s || *s == seen_) return;
  seen_ = *s;
  Place();
}

}  // namespace qm
