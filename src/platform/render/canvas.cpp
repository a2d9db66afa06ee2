// The screen-space canvas: a layout rectangle as big as the main camera's view.
#include <algorithm>

#include "platform/render/render.h"

namespace qm {

// Keeps a LayoutRect the size of the main camera's view in world units, fitted on creation and
// checked again each late frame. Without a main camera the sizes are zero and the pixel ratio is
// 1.
ViewRect Canvas::pixelRect() const {
  const Camera* camera = Camera::main(engine());
  return camera ? camera->pixelRect() : ViewRect{};
}

Vec2 Canvas::viewSize() const {
  const Camera* camera = Camera::main(engine());
  if (!camera) return {};
  const ViewRect px = camera->pixelRect();
  const float height = 2 * camera->orthographicSize();
  // At size 0.9 a 1920x1080 viewport gives 3.2 by 1.8 units.
  return {px.height > 0 ? height * px.width / px.height : 0, height};
}

int Canvas::pixelRatio() const {
  const Camera* camera = Camera::main(engine());
  const PixelPerfectCamera* pixel =
      camera ? camera->object().GetComponent<PixelPerfectCamera>() : nullptr;
  return pixel ? std::max(1, pixel->pixelRatio()) : 1;
}

void Canvas::onCreate() { Fit(); }

void Canvas::onLateFrame() { Fit(); }

void Canvas::Fit() {
  const Vec2 size = viewSize();
  // An unchanged size stops here, so the layout is applied only when the view changes.
  if (size == fitted_) return;
  fitted_ = size;
  LayoutRect* rect = object().GetComponent<LayoutRect>();
  if (!rect) rect = &object().AddComponent<LayoutRect>();
  rect->sizeDelta = size;
  rect->Apply();
}

}  // namespace qm
