/*
 * Shows the current power as one sprite and, while marked full, pulses its opacity every frame;
 * switching the mark off restores full white.
 */
#include "player/power_bar.h"

#include "platform/render/render.h"

namespace qm {

void PowerBar::onCreate() { sr = object().GetComponent<SpriteRenderer>(); }

void PowerBar::SetPowerLevel(int power) {
  if (power < 0 || power >= int(PowerLevelImages.size())) {
    Log::Warning("player", "PowerBar has no image for this power level");
    return;
  }
  if (sr) sr->SetSprite(PowerLevelImages[size_t(power)]);
}

void PowerBar::SetAnimationState(bool state) {
  isFull = state;
  if (!state && sr) sr->SetColor(Color::White());
}

void PowerBar::onFrame() {
  if (!isFull || !sr) return;
  const float pulse = mathf::PingPong(blinkSpeed * engine().time(), 1);
  // Alpha eases between 1 and 0.5, so the bar never vanishes.
  sr->SetColor({1, 1, 1, mathf::SmoothStep(1, 0.5f, pulse)});
}

}  // namespace qm
