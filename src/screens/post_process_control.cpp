#include "screens/post_process_control.h"

#include "platform/render/render.h"

namespace qm {

namespace {
constexpr float kFullHueShift = -75;  // degrees
}

void PostProcessControl::onCreate() {
  if (PostProcessVolume* volume = gameObject().GetComponent<PostProcessVolume>()) {
    if (ColorAdjustments* effect = volume->colorAdjustments()) colorAdjustments = effect;
  }
  // The first flash after creation starts at the full shift and only runs back.
  timeLeft = 1;
}

void PostProcessControl::onFrame() {
  if (!active) return;
  const float step = engine().deltaTime() * speed;
  timeLeft += movingForward ? -step : step;
  const float h = mathf::Lerp(0, kFullHueShift, timeLeft);
  if (h <= kFullHueShift) {
    movingForward = true;
  } else if (h >= 0) {
    movingForward = false;
    active = false;
  }
  if (colorAdjustments) colorAdjustments->hueShift = h;
}

}  // namespace qm
