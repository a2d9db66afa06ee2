/*
 * Turns a screen position into a world point, scaling before shifting: 300 at width 0.5 and offset
 * 100 converts as 250.
 */
#include "run/view_point.h"

#include "platform/render/render.h"

namespace qm {

Vec2 CorrectScreenToWorldPoint(const Camera& camera, Vec2 position) {
  const ViewRect rect = camera.rect();
  const ViewRect pixels = camera.pixelRect();
  const Vec3 screen{position.x * rect.width + pixels.x, position.y * rect.height + pixels.y, 0};
  return camera.ScreenToWorldPoint(screen).xy();
}

}  // namespace qm
