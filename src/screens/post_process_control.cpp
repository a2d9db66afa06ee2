#include "screens/post_process_control.h"

#include "platform/render/render.h"

namespace qm {

void PostProcessControl::onCreate() {
  if (PostProcessVolume* volume = object().GetComponent<PostProcessVolume>()) {
    if (ColorAdjustments* effect = volume->colorAdjustments()) colorAdjustments = effect;
  }
  // The first flash after creation starts at the full shift and only runs back.
  timeLeft = 1;
}

void PostProcessControl::onFrame() {
  if (!active) return;
  const float step = engine().deltaTime() * speed;
  timeLeft += movingForward ? -step : step;
  const float h = mathf::Lerp(0, fullHueShift, timeLeft);
  if (h <= fullHueShift) {
    movingForward = true;
  } else if (h >= 0) {
    movingForward = false;
    active = false;
  }
  if (colorAdjustments) colorAdjustments->hueShift = h;
}

}  // namespace qm
